// CCurrentChip: the current and VBus measurement chip of the analyzer board
// (register group 17). It keeps shadow copies of its registers: the
// measurement mode, the status byte, the VBus and current thresholds, and
// the data-trigger record that a capture fills before a run that triggers
// on a data pattern or a payload length.
#pragma once

#include "platform/Object.h"
#include "platform/Types.h"

class CHwInterface;

// The settings of the board's data trigger.
class CDataTriggerRecord : public CObject
{
public:
    CDataTriggerRecord() = default;

    // Trigger kind set by the capture views (31: data pattern or payload
    // length).
    DWORD m_nKind = 0;
    // 0 data pattern, 1 payload length.
    DWORD m_nDataMode = 0;
    // The trigger uses the second address and endpoint.
    DWORD m_bMultipleTransaction = 0;
};

class CCurrentChip
{
public:
    CCurrentChip();
    virtual ~CCurrentChip();

    CCurrentChip(const CCurrentChip&) = delete;
    CCurrentChip& operator=(const CCurrentChip&) = delete;

    void SetInterface(CHwInterface* pInterface) { m_pInterface = pInterface; }
    void SetSimulationMode(BOOL b) { m_bSimulation = b; }

    // status := (17, 1). In simulation nothing is read; when bit 0 of the
    // mode is set the status gets bits 0 to 3. FALSE when the read fails.
    BOOL ReadStatus();
    BYTE GetStatusByte() const { return m_nStatus; }
    BYTE GetMode() const { return m_nMode; }

    // Thresholds in volts and in the current unit of the board.
    float GetVBusThreshold() const { return m_fVBusThreshold; }
    void SetVBusThreshold(float v) { m_fVBusThreshold = v; }
    float GetCurrentThreshold() const { return m_fCurrentThreshold; }
    void SetCurrentThreshold(float v) { m_fCurrentThreshold = v; }

    CDataTriggerRecord& GetTriggerRecord() { return m_trigger; }
    const CDataTriggerRecord& GetTriggerRecord() const { return m_trigger; }

private:
    CDataTriggerRecord m_trigger;
    CHwInterface* m_pInterface = nullptr;
    BOOL m_bSimulation = FALSE;
    BYTE m_nMode = 0;
    BYTE m_nStatus = 0;
    float m_fVBusThreshold = 5.0f;
    float m_fCurrentThreshold = 5.0f;
};
