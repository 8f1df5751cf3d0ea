// The timing-analyzer chip (register group 33: line states and speed
// changes of the recorded bus) and the low-level test chip (register group
// 4, addresses 176 to 255), which the self-test drives. Board operations
// return nonzero on success and 0 at the first failed register access.
#pragma once

#include "app/hardware/RegisterChip.h"
#include "platform/Types.h"

class CArchive;
class CHwInterface;

class CTimingAnalyzerChip : public CRegisterChip
{
public:
    static constexpr int kTriggerBytes = 10;

    CTimingAnalyzerChip() : CRegisterChip(FALSE) {}
    virtual ~CTimingAnalyzerChip() = default;
    // triggerMode, speed (bytes), triggerAddress, postTrigger,
    // offsetAddress, rolledOver, triggerEnabled (u32 each), the ten trigger
    // bytes, both change positions (u32 each), clockRatio (u16).
    virtual void Serialize(CArchive& ar);

    // The post-trigger count, then (when enabled) the trigger registers the
    // trigger mode selects. 1 in simulation.
    BOOL WriteTrigger();
    // Addresses, speed at the offset, flags, speed-change positions and the
    // clock ratio from the board. 1 in simulation.
    BOOL ReadBack();
    // 1 when speed is the speed field; else 1 when speed is 0 or 1 and a
    // speed change was seen; else 0.
    BOOL MatchesSpeed(int speed) const;

    void SetTriggerByte(int i, BYTE v) { m_triggerBytes[i] = v; }
    BYTE GetTriggerByte(int i) const { return m_triggerBytes[i]; }
    WORD GetClockRatio() const { return m_nClockRatio; }
    DWORD GetTriggerAddress() const { return m_nTriggerAddress; }
    void SetTriggerAddress(DWORD v) { m_nTriggerAddress = v; }
    DWORD GetPostTrigger() const { return m_nPostTrigger; }
    void SetPostTrigger(DWORD v) { m_nPostTrigger = v; }
    DWORD GetOffsetAddress() const { return m_nOffsetAddress; }
    void SetOffsetAddress(DWORD v) { m_nOffsetAddress = v; }
    DWORD GetRolledOver() const { return m_nRolledOver; }
    void SetRolledOver(DWORD v) { m_nRolledOver = v; }
    DWORD GetStopped() const { return m_nStopped; }
    void SetStopped(DWORD v) { m_nStopped = v; }
    DWORD GetTriggerEnabled() const { return m_nTriggerEnabled; }
    void SetTriggerEnabled(DWORD v) { m_nTriggerEnabled = v; }
    BYTE GetTriggerMode() const { return m_nTriggerMode; }
    void SetTriggerMode(BYTE v) { m_nTriggerMode = v; }
    BYTE GetSpeed() const { return m_nSpeed; }
    void SetSpeed(BYTE v) { m_nSpeed = v; }
    int GetFullToHighChange() const { return m_nFullToHighChange; }
    void SetFullToHighChange(int v) { m_nFullToHighChange = v; }
    int GetHighToFullChange() const { return m_nHighToFullChange; }
    void SetHighToFullChange(int v) { m_nHighToFullChange = v; }

private:
    BYTE m_nTriggerMode = 1;
    BYTE m_nSpeed = 1;
    DWORD m_nTriggerAddress = 0;
    DWORD m_nPostTrigger = 0;
    DWORD m_nOffsetAddress = 0;
    DWORD m_nRolledOver = 0;
    DWORD m_nStopped = 0;
    DWORD m_nTriggerEnabled = 0;
    BYTE m_triggerBytes[kTriggerBytes] = {};
    int m_nFullToHighChange = -1;
    int m_nHighToFullChange = -1;
    WORD m_nClockRatio = 0;
};

// The self-test's register block; it runs only with a board, so nothing
// here looks at a simulation flag.
class CLowLevelTestChip
{
public:
    static constexpr int kResults = 16;

    CLowLevelTestChip() = default;
    virtual ~CLowLevelTestChip() = default;
    // The sixteen result words.
    virtual void Serialize(CArchive& ar);

    void SetInterface(CHwInterface* hw) { m_pInterface = hw; }

    // (4, 176) := 0 / 1.
    BOOL Stop();
    BOOL Start();
    // (4, 180); failed := 1 and 0 when it cannot be read.
    BYTE ReadState(BOOL& failed);
    // valueA (4, 188..191), valueB (4, 184..187), then the sixteen results
    // from (4, 192) on.
    BOOL ReadResults();
    DWORD GetResult(int k) const { return m_results[k]; }
    DWORD GetValueA() const { return m_nValueA; }
    DWORD GetValueB() const { return m_nValueB; }

private:
    CHwInterface* m_pInterface = nullptr;
    DWORD m_results[kResults] = {};
    DWORD m_nValueA = 0;
    DWORD m_nValueB = 0;
};
