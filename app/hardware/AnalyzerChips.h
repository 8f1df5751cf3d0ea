// The register blocks of the protocol analyzer proper: the port-1 analyzer
// chip (capture addresses, post-trigger counts, protocol-error mask, input
// modes, the hardware memory search), the port-2 analyzer chip (the same
// window registers of the second port), Chip2 (the timer and counter
// registers a run samples, replayed from recorded register sets without a
// board) and the register helper.
//
// Each chip keeps shadow copies of its registers: setters change the
// shadow, a write operation sends it to the board, a read-back operation
// refreshes it. Board operations return nonzero on success and 0 at the
// first failed register access (later registers are not touched); with the
// chip's simulation flag set they return 1 without touching the board.
#pragma once

#include "app/hardware/RegisterChip.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <vector>

class CArchive;
class CHwInterface;
class IAnalyzerHost;
class IHwClock;

// The capture-window registers both analyzer ports have: where the
// trigger and the oldest record lie, the records kept after the trigger,
// the memory size and the roll-over and first flags.
class CAnalyzerWindowChip : public CRegisterChip
{
public:
    DWORD GetTriggerAddress() const { return m_nTriggerAddress; }
    void SetTriggerAddress(DWORD v) { m_nTriggerAddress = v; }
    DWORD GetOffsetAddress() const { return m_nOffsetAddress; }
    void SetOffsetAddress(DWORD v) { m_nOffsetAddress = v; }
    DWORD GetPostTriggerCount() const { return m_nPostTriggerCount; }
    void SetPostTriggerCount(DWORD v) { m_nPostTriggerCount = v; }
    DWORD GetMemorySize() const { return m_nMemorySize; }
    void SetMemorySize(DWORD v) { m_nMemorySize = v; }
    DWORD GetRollOver() const { return m_nRollOver; }
    void SetRollOver(DWORD v) { m_nRollOver = v; }
    DWORD GetFlag1() const { return m_nFlag1; }
    void SetFlag1(DWORD v) { m_nFlag1 = v; }

protected:
    explicit CAnalyzerWindowChip(BOOL simulation) : CRegisterChip(simulation) {}
    ~CAnalyzerWindowChip() = default;

    DWORD m_nTriggerAddress = 0;
    DWORD m_nOffsetAddress = 0;
    DWORD m_nPostTriggerCount = 0;
    DWORD m_nMemorySize = 0x20000;
    DWORD m_nRollOver = 0;
    DWORD m_nFlag1 = 0;
};

class CPort1AnalyzerChip : public CAnalyzerWindowChip
{
public:
    CPort1AnalyzerChip();
    virtual ~CPort1AnalyzerChip();

    // The whole register block as the shadow holds it, the protocol-error
    // mask inverted at (10, 2..3) as the board takes it.
    BOOL WriteAll();
    // The four window values (26 bits each) and the flags of (4, 136).
    BOOL ReadBack();
    // (4, 140..143) := postTriggerCount, then the four registers read back.
    BOOL WritePostTriggerCount();
    BOOL WritePeFollowCount(DWORD value);
    // peMask := value; the board gets the inverted mask at (10, 2..3).
    BOOL WritePeMask(DWORD value);
    BOOL WriteMemorySize();
    BOOL WriteInputModes();
    // The 3-bit field of a channel: 5 for mode 1, 4 for 2, 7 for 3, 6 for 4,
    // 0 for any other.
    void SetInputMode(int channel, int mode);
    // The memory search's range: start to (4, 160..163), end to (4,
    // 140..143). In simulation nothing is stored.
    BOOL SetAddressRange(DWORD start, DWORD end);
    // searchStatus := (4, 138), searchResult := (4, 160..163) (30 bits).
    BOOL ReadSearchResult();
    DWORD IsSearchHit() const { return m_nSearchStatus & 16; }

    WORD GetInputModes() const { return m_nInputModes; }
    void SetInputModes(WORD v) { m_nInputModes = v; }
    DWORD GetPeFollowCount() const { return m_nPeFollowCount; }
    void SetPeFollowCount(DWORD v) { m_nPeFollowCount = v; }
    DWORD GetPeMask() const { return m_nPeMask; }
    void SetPeMask(DWORD v) { m_nPeMask = v; }
    // 0 or 8.
    DWORD GetTriggered() const { return m_nTriggered; }
    DWORD GetSearchStart() const { return m_nSearchStart; }
    DWORD GetSearchEnd() const { return m_nSearchEnd; }
    BYTE GetSearchStatus() const { return m_nSearchStatus; }
    DWORD GetSearchResult() const { return m_nSearchResult; }

private:
    WORD m_nInputModes = 0;
    DWORD m_nPeFollowCount = 0;
    DWORD m_nPeMask = 0;
    DWORD m_nTriggered = 0;
    DWORD m_nSearchStart = 0;
    DWORD m_nSearchEnd = 0;
    BYTE m_nSearchStatus = 0;
    DWORD m_nSearchResult = 0;
};

// The window registers of the second analyzer port (register group 8);
// values read back are kept to 20 bits.
class CPort2AnalyzerChip : public CAnalyzerWindowChip
{
public:
    CPort2AnalyzerChip();
    virtual ~CPort2AnalyzerChip();

    BOOL WriteAll();
    BOOL ReadBack();
    BOOL WritePostTriggerCount();
    BOOL WriteMemorySize();
};

// The timer and counter registers of register group 5: four 24-bit counts,
// four 30-bit times, the update interval and the control byte. Without a
// board the reads replay recorded register sets ("Chip2_<n>.reg" of the
// simulation folder).
class CChip2 : public CRegisterChip
{
public:
    // Sets of four counts and four times.
    static constexpr int kValues = 4;

    CChip2();
    virtual ~CChip2();

    CChip2(const CChip2&) = delete;
    CChip2& operator=(const CChip2&) = delete;

    // The program around the chip (progress, simulation folder) and the
    // clock of the sampling's polls; null for the defaults.
    void SetHost(IAnalyzerHost* host, IHwClock* clock);
    // The draw (0 to 32767) that picks a recorded file in simulation; by
    // default a generator seeded from the time.
    void SetDraw(std::function<int()> draw) { m_draw = std::move(draw); }

    // intervalRegister := trunc(3.75 x value) - 1.
    void SetInterval(DWORD value);
    void SetControlByte(BYTE value) { m_nControlByte = value; }
    BYTE GetControlByte() const { return m_nControlByte; }
    DWORD GetIntervalRegister() const { return m_nIntervalRegister; }
    // (5, 32..35) := intervalRegister, then (5, 63) := controlByte.
    BOOL WriteControl();
    // The counts and times from the board, or the next recorded set in
    // simulation (a recorded file is loaded first when none is).
    BOOL ReadRegisters();
    // Takes n sets, one each time the board's sample-ready flag is up:
    // command 180, then the registers. Gives up (0, keeping the sets taken)
    // when the flag stays down for the interface's poll limit, a read fails,
    // or the operation lock handed in is set. In simulation the rows replay
    // the recorded sets from their first (zeros when there is none) and the
    // recorded sets are kept for the runs that follow.
    BOOL Sample(DWORD n, const BYTE* operationLock = nullptr);
    // The rows of the last Sample, kValues per row.
    const std::vector<DWORD>& GetSampleCounts() const { return m_sampleCounts; }
    const std::vector<DWORD>& GetSampleTimes() const { return m_sampleTimes; }

    DWORD GetCount(int i) const { return m_count[i]; }
    DWORD GetTime(int i) const { return m_time[i]; }
    DWORD GetSetCount() const { return m_nSetCount; }
    DWORD GetCurrentSet() const { return m_nCurrentSet; }
    BOOL AreSetsLoaded() const { return m_bSetsLoaded; }
    // The kept sets' counts and times, kValues per set.
    const std::vector<DWORD>& GetCountSets() const { return m_countSets; }
    const std::vector<DWORD>& GetTimeSets() const { return m_timeSets; }

    // The register-set record: u32 n, n x 4 counts, n x 4 times. A record
    // whose count passes its bytes is refused (FALSE) and changes nothing.
    virtual BOOL LoadRegisterSets(CArchive& ar);
    // Opens a register-set file and loads it; FALSE, nothing changed, when
    // it cannot be opened or is refused.
    BOOL LoadRegisterFile(const char* path);
    // The kept sets as a register-set record.
    void StoreRegisterSets(CArchive& ar) const;

private:
    std::vector<DWORD> m_countSets;
    std::vector<DWORD> m_timeSets;
    std::vector<DWORD> m_sampleCounts;
    std::vector<DWORD> m_sampleTimes;
    BOOL m_bSetsLoaded = FALSE;
    DWORD m_nCurrentSet = 0;
    DWORD m_nSetCount = 0;
    IAnalyzerHost* m_pHost;
    IHwClock* m_pClock;
    BYTE m_nControlByte = 0;
    DWORD m_nIntervalRegister = 0;
    DWORD m_count[kValues] = {};
    DWORD m_time[kValues] = {};
    std::function<int()> m_draw;
};

// Holds the interface for the register dialogs; nothing of its own is
// stored.
class CChipRegisterHelper
{
public:
    CChipRegisterHelper() = default;
    virtual ~CChipRegisterHelper() = default;
    virtual void Serialize(CArchive&) {}

    void SetInterface(CHwInterface* hw) { m_pInterface = hw; }
    CHwInterface* GetInterface() const { return m_pInterface; }

private:
    CHwInterface* m_pInterface = nullptr;
};
