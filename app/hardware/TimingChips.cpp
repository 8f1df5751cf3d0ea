/*
 * Moves trigger settings, recorded positions and test results between two chip objects and the
 * board's registers, and between those objects and an archive. The timing analyzer works on shadow
 * fields: WriteTrigger sends the settings, ReadBack fetches what the board recorded, and
 * MatchesSpeed and Serialize use the fields without touching the board. In simulation its board
 * methods succeed at once; otherwise an interface must have been set. The test chip has no
 * simulation case, and its start, stop and state calls report failure when there is no interface.
 */
#include "app/hardware/TimingChips.h"

#include "app/hardware/ChipRegisters.h"
#include "app/hardware/HwInterface.h"
#include "platform/Archive.h"

using hw::ReadValue;
using hw::WriteValue;

namespace {

constexpr BYTE kTimingGroup = 33;
constexpr DWORD kTriggerAddress = 0;
constexpr DWORD kOffsetAddress = 4;
constexpr DWORD kFlags = 8;
constexpr DWORD kPostTrigger = 12;
constexpr DWORD kLineTrigger1 = 16;
constexpr DWORD kLineTrigger2 = 18;
constexpr DWORD kSpeedChange = 32;
constexpr DWORD kClockRatio = 48;
// Where trigger bytes 0 to 5 go.
constexpr DWORD kTriggerRegisters[6] = {20, 21, 24, 25, 28, 29};
// Addresses take the low 30 bits; in the offset word the two bits above them carry the speed.
constexpr DWORD kAddressMask = 0x3FFFFFFF;
constexpr DWORD kChangeSeen = 1u << 29;
constexpr DWORD kChangeMask = 0x1FFFFFFF;

constexpr BYTE kTestGroup = 4;
constexpr DWORD kTestControl = 176;
constexpr DWORD kTestState = 180;
constexpr DWORD kValueB = 184;
constexpr DWORD kValueA = 188;
constexpr DWORD kResultsFirst = 192;

} // namespace

// --- timing analyzer ------------------------------------------------------------------------------

BOOL CTimingAnalyzerChip::WriteTrigger()
{
    if (m_bSimulation)
        return TRUE;
    CHwInterface* hw = m_pInterface;
    if (!WriteValue(hw, kTimingGroup, kPostTrigger, m_nPostTrigger))
        return FALSE;
    // The post-trigger count has gone out by now even with the trigger disabled; only the trigger
    // registers are left alone.
    if (!m_nTriggerEnabled)
        return TRUE;
    // Mode 0 sends only the packed line bytes below, mode 3 sends both sets, and other modes send
    // only these six.
    if (m_nTriggerMode != 0) {
        for (int i = 0; i < 6; ++i) {
            if (!hw->WriteRegister(kTimingGroup, kTriggerRegisters[i], m_triggerBytes[i]))
                return FALSE;
        }
    }
    if (m_nTriggerMode == 0 || m_nTriggerMode == 3) {
        // Packs two four-bit values into one register, the odd-numbered byte on top: 0x0A in byte
        // 7 and 0x05 in byte 6 give 0xA5. The cast drops whatever byte 7 holds above its low four
        // bits.
        const BYTE first = static_cast<BYTE>(m_triggerBytes[7] * 16 + (m_triggerBytes[6] & 15));
        const BYTE second = static_cast<BYTE>(m_triggerBytes[9] * 16 + (m_triggerBytes[8] & 15));
        if (!hw->WriteRegister(kTimingGroup, kLineTrigger1, first) ||
            !hw->WriteRegister(kTimingGroup, kLineTrigger2, second))
            return FALSE;
    }
    return TRUE;
}

BOOL CTimingAnalyzerChip::ReadBack()
{
    if (m_bSimulation)
        return TRUE;
    CHwInterface* hw = m_pInterface;
    DWORD v = 0;
    if (!ReadValue(hw, kTimingGroup, kTriggerAddress, v))
        return FALSE;
    m_nTriggerAddress = v & kAddressMask;
    if (!ReadValue(hw, kTimingGroup, kOffsetAddress, v))
        return FALSE;
    m_nOffsetAddress = v & kAddressMask;
    // The board's code is turned into the speed field's own: 0x40001000 has code 1, so the speed
    // becomes 1 and the address 0x1000. Code 2 leaves the speed as it was.
    switch (v >> 30) {
    case 0: m_nSpeed = 2; break;
    case 1: m_nSpeed = 1; break;
    case 3: m_nSpeed = 0; break;
    default: break;
    }
    // The flags are taken as read, without a failure check.
    BYTE flags = 0;
    hw->ReadRegister(kTimingGroup, kFlags, flags);
    m_nRolledOver = flags & 1;
    m_nStopped = (flags >> 1) & 1;
    // The first read gives the full-to-high change, the second the
    // high-to-full one.
    for (int* change : {&m_nFullToHighChange, &m_nHighToFullChange}) {
        if (!ReadValue(hw, kTimingGroup, kSpeedChange, v))
            return FALSE;
        // Bit 29 marks a valid position: 0x20000400 stores 0x400. With the bit clear the field is
        // left alone, so a new object keeps its -1.
        if (v & kChangeSeen)
            *change = static_cast<int>(v & kChangeMask);
    }
    if (!ReadValue(hw, kTimingGroup, kClockRatio, v, 2))
        return FALSE;
    m_nClockRatio = static_cast<WORD>(v);
    return TRUE;
}

BOOL CTimingAnalyzerChip::MatchesSpeed(int speed) const
{
    if (speed == m_nSpeed)
        return TRUE;
    // Once a change was seen, the recording holds both speeds 0 and 1, so either matches whatever
    // the speed field says; speed 2 matches only through the field.
    return (speed == 0 || speed == 1) && (m_nFullToHighChange != -1 || m_nHighToFullChange != -1);
}

void CTimingAnalyzerChip::Serialize(CArchive& ar)
{
    // The signed positions travel as DWORDs; -1 is stored as 0xFFFFFFFF and turns back into -1 on
    // loading.
    DWORD full = static_cast<DWORD>(m_nFullToHighChange);
    DWORD high = static_cast<DWORD>(m_nHighToFullChange);
    // Both branches must keep the same order and widths, since no field is tagged. The stopped
    // flag is not stored, so loading leaves it unchanged.
    if (ar.IsStoring()) {
        ar << m_nTriggerMode << m_nSpeed << m_nTriggerAddress << m_nPostTrigger << m_nOffsetAddress << m_nRolledOver
           << m_nTriggerEnabled;
        ar.Write(m_triggerBytes, kTriggerBytes);
        ar << full << high << m_nClockRatio;
    } else {
        ar >> m_nTriggerMode >> m_nSpeed >> m_nTriggerAddress >> m_nPostTrigger >> m_nOffsetAddress >>
            m_nRolledOver >> m_nTriggerEnabled;
        ar.EnsureRead(m_triggerBytes, kTriggerBytes);
        ar >> full >> high >> m_nClockRatio;
        m_nFullToHighChange = static_cast<int>(full);
        m_nHighToFullChange = static_cast<int>(high);
    }
}

// --- low-level test chip ----------------------------------------------------------------------------

BOOL CLowLevelTestChip::Stop()
{
    return m_pInterface && m_pInterface->WriteRegister(kTestGroup, kTestControl, 0);
}

BOOL CLowLevelTestChip::Start()
{
    return m_pInterface && m_pInterface->WriteRegister(kTestGroup, kTestControl, 1);
}

BYTE CLowLevelTestChip::ReadState(BOOL& failed)
{
    BYTE state = 0;
    if (!m_pInterface || !m_pInterface->ReadRegister(kTestGroup, kTestState, state)) {
        // A returned 0 can also be a real state, so callers have to look at failed to tell them
        // apart.
        failed = TRUE;
        return 0;
    }
    failed = FALSE;
    return state;
}

BOOL CLowLevelTestChip::ReadResults()
{
    if (!ReadValue(m_pInterface, kTestGroup, kValueA, m_nValueA) ||
        !ReadValue(m_pInterface, kTestGroup, kValueB, m_nValueB))
        return FALSE;
    for (int k = 0; k < kResults; ++k) {
        // Each result takes four addresses: the last, k = 15, starts at 192 + 60 = 252. A failure
        // here leaves the earlier results new and the later ones old.
        if (!ReadValue(m_pInterface, kTestGroup, kResultsFirst + 4 * static_cast<DWORD>(k), m_results[k]))
            return FALSE;
    }
    return TRUE;
}

void CLowLevelTestChip::Serialize(CArchive& ar)
{
    // Going by reference lets one loop both store and load. Values A and B are not archived.
    for (DWORD& r : m_results) {
        if (ar.IsStoring())
            ar << r;
        else
            ar >> r;
    }
}
