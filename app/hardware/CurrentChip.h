// CCurrentChip: the current and VBus measurement chip of the analyzer board
// (register group 17). It measures inrush, suspend and operating current
// and VBus, and triggers a capture on a VBus or current threshold or on a
// data pattern or payload length, whose settings the data-trigger record
// holds. Board operations return nonzero on success and 0 at the first
// failed register access; in simulation they return 1 without touching the
// board (the trigger programming excepted), and the readings keep their
// defaults.
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CHwInterface;
class IAnalyzerHost;

// The settings of the board's data trigger.
class CDataTriggerRecord : public CObject
{
public:
    CDataTriggerRecord() = default;

    // Back to the settings of a fresh data trigger of a run (the pattern,
    // address and endpoint are kept; the second address and endpoint go).
    void Reset();

    // The trigger is programmed only when nonzero.
    DWORD m_bEnabled = 0;
    // Trigger kind set by the capture views (31: data pattern or payload
    // length).
    DWORD m_nKind = 0;
    // PID of the data packet to trigger on (16 any); index of the data
    // block whose text gave the pattern (-1 typed). Kept for the views.
    DWORD m_nDataPid = 0;
    int m_nDataBlockIndex = 0;
    // Low bits of (17, 49).
    DWORD m_nLowBits = 1;
    // Payload-length condition: 1 less than, 2 equal, 4 greater than.
    DWORD m_nLengthCondition = 4;
    // Payload length in bytes.
    DWORD m_nLengthValue = 0;
    // 0 data pattern, 1 payload length.
    DWORD m_nDataMode = 0;
    // The trigger uses the second address and endpoint.
    DWORD m_bMultipleTransaction = 0;
    // Up to 8 bytes as '0', '1', 'X' characters, 8 per byte.
    CString m_strDataPattern;
    // Device address (7 characters) and endpoint (4), as bit texts.
    CString m_strAddress;
    CString m_strEndpoint;
    CString m_strSecondAddress;
    CString m_strSecondEndpoint;
    // High bits of (17, 49).
    DWORD m_nSelector = 16;
};

class CCurrentChip
{
public:
    // Measurement modes written to (17, 0).
    enum EMode : BYTE
    {
        ModeInrush = 7,
        ModeInrushWide = 3,
        ModeDischarge = 64,
        ModeOperatingCurrent = 11,
        ModeSuspendCurrent = 27,
        ModeSuspendCurrentMain = 155,
        ModeVBus = 43,
        ModeVBusDroop = 42,
    };

    CCurrentChip();
    virtual ~CCurrentChip();

    CCurrentChip(const CCurrentChip&) = delete;
    CCurrentChip& operator=(const CCurrentChip&) = delete;

    void SetInterface(CHwInterface* pInterface) { m_pInterface = pInterface; }
    // The program's settings, for the board type (null: none identified).
    void SetHost(IAnalyzerHost* host) { m_pHost = host; }
    void SetSimulationMode(BOOL b) { m_bSimulation = b; }
    BOOL IsSimulationMode() const { return m_bSimulation; }

    // (17, 0) := mode.
    BOOL WriteMode();
    void SetMode(BYTE mode) { m_nMode = mode; }
    BOOL StartInrushMeasurement() { return start(ModeInrush); }
    // The inrush capture in the range the flag names: mode 3 wide, 7
    // sensitive.
    BOOL StartInrush() { return start(m_nInrushRange ? ModeInrushWide : ModeInrush); }
    BOOL StartDischarge() { return start(ModeDischarge); }
    BOOL StartOperatingCurrent() { return start(ModeOperatingCurrent); }
    BOOL StartSuspendCurrent() { return start(ModeSuspendCurrent); }
    BOOL StartSuspendCurrentMain() { return start(ModeSuspendCurrentMain); }
    BOOL StartVBusMeasurement() { return start(ModeVBus); }
    BOOL StartVBusDroop() { return start(ModeVBusDroop); }

    // status := (17, 1). In simulation nothing is read; when bit 0 of the
    // mode is set the status gets bits 0 to 3. FALSE when the read fails.
    BOOL ReadStatus();
    // triggerValue := (17, 2..3).
    BOOL ReadTriggerValue();
    // The status, the trigger value, then the three readings by board type.
    BOOL ReadMeasurements();
    // Status bits 0 to 3 as read now; 0 when the status cannot be read.
    BOOL IsInrushReady();
    BOOL IsSuspendReady();
    BOOL IsOperatingReady();
    BOOL IsVBusReady();
    BOOL IsVBusDroopReady();
    // Status bit 0 for the inrush capture's poll; a status that cannot be
    // read counts as done, so that a board that stops answering ends the
    // poll (its capture address then cannot be read either).
    BOOL IsInrushDone();

    // The inrush input's measuring range: 0 sensitive (the start), 1 wide.
    // It lasts from one capture to the next while the program runs.
    int GetInrushRange() const { return m_nInrushRange; }
    void SetInrushRange(int range) { m_nInrushRange = range ? 1 : 0; }

    BYTE GetStatusByte() const { return m_nStatus; }
    BYTE GetMode() const { return m_nMode; }
    DWORD GetTriggerValue() const { return m_nTriggerValue; }
    WORD GetSuspendCurrent() const { return m_nSuspendCurrent; }
    WORD GetOperatingCurrent() const { return m_nOperatingCurrent; }
    WORD GetVBusValue() const { return m_nVBusValue; }
    // 23 in simulation, else the operating current.
    WORD GetUnconfiguredCurrent() const;

    // Thresholds in volts and in the current unit of the board.
    float GetVBusThreshold() const { return m_fVBusThreshold; }
    void SetVBusThreshold(float v) { m_fVBusThreshold = v; }
    float GetCurrentThreshold() const { return m_fCurrentThreshold; }
    void SetCurrentThreshold(float v) { m_fCurrentThreshold = v; }
    // trunc(threshold x 272) to (17, 4..5).
    BOOL WriteVBusThreshold();
    // threshold x 2.652, rounded at its first decimal, to (17, 4..5).
    BOOL WriteCurrentThreshold();
    // The data trigger from the record (done also in simulation); 0 when
    // the record is not enabled or a write fails.
    BOOL ProgramTrigger();

    CDataTriggerRecord& GetTriggerRecord() { return m_trigger; }
    const CDataTriggerRecord& GetTriggerRecord() const { return m_trigger; }

private:
    BOOL start(BYTE mode);
    BOOL writeThresholdCount(DWORD count);
    BOOL readStatusBits(BYTE bits, BOOL failed);
    BOOL writeAddressAndEndpoint(const CString& address, const CString& endpoint);
    BOOL writeSelector();
    int boardType() const;

    CDataTriggerRecord m_trigger;
    CHwInterface* m_pInterface = nullptr;
    BOOL m_bSimulation = FALSE;
    BYTE m_nMode = 0;
    BYTE m_nStatus = 0;
    DWORD m_nTriggerValue = 0;
    WORD m_nSuspendCurrent = 307;
    WORD m_nOperatingCurrent = 37;
    WORD m_nVBusValue = 173;
    int m_nInrushRange = 0;
    float m_fVBusThreshold = 5.0f;
    float m_fCurrentThreshold = 5.0f;
    IAnalyzerHost* m_pHost = nullptr;
};

namespace hw {

// A bit text ('0', '1', 'X' or 'x', most significant first) as its value
// (don't-care bits 0) and its mask (don't-care bits 1).
void BitTextValueAndMask(const char* text, int length, DWORD& value, DWORD& mask);

} // namespace hw
