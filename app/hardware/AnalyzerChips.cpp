/*
 * Moves values between the shadow registers of three analyzer chips and the board, through
 * hw::ReadValue and hw::WriteValue on a register group and a byte address. A caller changes the
 * shadow first and then calls a write method; the read methods mask what comes back before they
 * store it. CChip2 has a second source: in simulation its ReadRegisters steps through register
 * sets loaded from a file, while on the board Sample collects such sets and keeps them for replay.
 * LoadRegisterSets and StoreRegisterSets share one archive layout, so the two have to change
 * together.
 */
#include "app/hardware/AnalyzerChips.h"

#include "app/hardware/AnalyzerHost.h"
#include "app/hardware/ChipRegisters.h"
#include "app/hardware/HwInterface.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <algorithm>
#include <ctime>

using hw::ReadValue;
using hw::WriteValue;

namespace {

// Port 1: the window and mode registers in group 4, the protocol-error
// mask in the board group 10.
constexpr BYTE kPort1Group = 4;
constexpr BYTE kBoardGroup = 10;
// A value of several bytes occupies consecutive addresses, starting at the one given here.
constexpr DWORD kTriggerAddress = 128;
constexpr DWORD kOffsetAddress = 132;
constexpr DWORD kFlags = 136;
constexpr DWORD kSearchStatus = 138;
// Used for two things: the post-trigger count of a capture and, in SetAddressRange, the end of a
// memory search.
constexpr DWORD kPostTrigger = 140;
constexpr DWORD kMemorySize = 144;
constexpr DWORD kPeFollow = 152;
constexpr DWORD kInputModes = 156;
// Written with the first address of a search and read afterwards for its result.
constexpr DWORD kSearchStart = 160;
// An address in kBoardGroup, unlike the group 4 addresses above, and not itself a bit mask.
constexpr DWORD kPeMask = 2;
constexpr DWORD kWindowMask = 0x3FFFFFF;
constexpr DWORD kSearchMask = 0x3FFFFFFF;

// Port 2.
constexpr BYTE kPort2Group = 8;
constexpr DWORD kPort2Trigger = 0;
constexpr DWORD kPort2Flags = 4;
constexpr DWORD kPort2PostTrigger = 8;
constexpr DWORD kPort2Offset = 20;
constexpr DWORD kPort2MemorySize = 24;
// This is 2 to the power of 20, so the remainder by it keeps the low 20 bits.
constexpr DWORD kPort2Modulo = 0x100000;

// Chip2.
constexpr BYTE kChip2Group = 5;
constexpr DWORD kCountFirst = 0;
constexpr DWORD kTimeFirst = 36;
constexpr DWORD kInterval = 32;
constexpr DWORD kControl = 63;
constexpr DWORD kCountMask = 0xFFFFFF;
constexpr DWORD kTimeMask = 0x3FFFFFFF;
constexpr BYTE kCommandSample = 180;
constexpr int kRecordedFiles = 9;
constexpr DWORD kSamplePause = 1;

// The input-mode field of a mode number.
BYTE InputModeField(int mode)
{
    switch (mode) {
    case 1: return 5;
    case 2: return 4;
    case 3: return 7;
    case 4: return 6;
    default: return 0;
    }
}

// A generator of draws 0 to 32767, seeded from the time.
class CTimeSeededDraw
{
public:
    CTimeSeededDraw() : m_state(static_cast<DWORD>(std::time(nullptr)) * 100u) {}
    int operator()()
    {
        m_state = m_state * 214013u + 2531011u;
        // Takes bits 16 to 30, because the lowest bits of such a multiply-and-add generator repeat
        // after few draws.
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

private:
    DWORD m_state;
};

} // namespace

// --- port 1 -------------------------------------------------------------------------------------

CPort1AnalyzerChip::CPort1AnalyzerChip() : CAnalyzerWindowChip(TRUE)
{
    SetInputMode(0, 0);
    SetInputMode(1, 0);
}

CPort1AnalyzerChip::~CPort1AnalyzerChip() = default;

// The chain of && ends at the first failed write, so FALSE can leave the board with some new and
// some old registers. The shadow is not changed in either case.
BOOL CPort1AnalyzerChip::WriteAll()
{
    if (m_bSimulation)
        return TRUE;
    CHwInterface* hw = m_pInterface;
    // The board takes the protocol-error mask inverted, as WritePeMask and
    // every run send it.
    const DWORD flags = (m_nFlag1 * 2 + m_nRollOver) & 255;
    return WriteValue(hw, kBoardGroup, kPeMask, ~m_nPeMask, 2) && WriteValue(hw, kBoardGroup, 4, 0, 2) &&
           WriteValue(hw, kPort1Group, kTriggerAddress, m_nTriggerAddress) &&
           WriteValue(hw, kPort1Group, kOffsetAddress, m_nOffsetAddress) &&
           WriteValue(hw, kPort1Group, kFlags, flags) &&
           WriteValue(hw, kPort1Group, kPostTrigger, m_nPostTriggerCount) &&
           WriteValue(hw, kPort1Group, kMemorySize, m_nMemorySize) &&
           WriteValue(hw, kPort1Group, kInputModes, m_nInputModes, 2);
}

// Refreshes the fields one by one, so after a failure the earlier ones already hold board values
// and the rest their former ones.
BOOL CPort1AnalyzerChip::ReadBack()
{
    if (m_bSimulation)
        return TRUE;
    CHwInterface* hw = m_pInterface;
    // Each pair ties a register address to the shadow field that it refreshes.
    for (auto [first, field] : {std::pair{kTriggerAddress, &m_nTriggerAddress}, std::pair{kOffsetAddress, &m_nOffsetAddress},
                                std::pair{kPostTrigger, &m_nPostTriggerCount}, std::pair{kMemorySize, &m_nMemorySize}}) {
        DWORD value = 0;
        if (!ReadValue(hw, kPort1Group, first, value))
            return FALSE;
        *field = value & kWindowMask;
    }
    BYTE flags = 0;
    if (!hw->ReadRegister(kPort1Group, kFlags, flags))
        return FALSE;
    m_nRollOver = flags & 1;
    m_nFlag1 = (flags >> 1) & 1;
    // Stays at its bit position, unlike the two flags above. It is only read: WriteAll builds its
    // flags without it.
    m_nTriggered = flags & 8;
    return TRUE;
}

BOOL CPort1AnalyzerChip::WritePostTriggerCount()
{
    if (m_bSimulation)
        return TRUE;
    // The value read back is dropped, yet a failed read makes the call return FALSE although the
    // count has been written.
    DWORD back = 0;
    return WriteValue(m_pInterface, kPort1Group, kPostTrigger, m_nPostTriggerCount) &&
           ReadValue(m_pInterface, kPort1Group, kPostTrigger, back);
}

BOOL CPort1AnalyzerChip::WritePeFollowCount(DWORD value)
{
    // Stored ahead of the simulation test, so that the getter reports the new value without a
    // board too.
    m_nPeFollowCount = value;
    if (m_bSimulation)
        return TRUE;
    return WriteValue(m_pInterface, kPort1Group, kPeFollow, value);
}

BOOL CPort1AnalyzerChip::WritePeMask(DWORD value)
{
    m_nPeMask = value;
    if (m_bSimulation)
        return TRUE;
    return WriteValue(m_pInterface, kBoardGroup, kPeMask, ~value, 2);
}

BOOL CPort1AnalyzerChip::WriteMemorySize()
{
    if (m_bSimulation)
        return TRUE;
    return WriteValue(m_pInterface, kPort1Group, kMemorySize, m_nMemorySize);
}

BOOL CPort1AnalyzerChip::WriteInputModes()
{
    if (m_bSimulation)
        return TRUE;
    return WriteValue(m_pInterface, kPort1Group, kInputModes, m_nInputModes);
}

void CPort1AnalyzerChip::SetInputMode(int channel, int mode)
{
    // Five channels of three bits fill bits 0 to 14 of the 16-bit word; any other channel is
    // ignored.
    if (channel < 0 || channel > 4)
        return;
    const int shift = channel * 3;
    // The old field is cleared before the new one is put in, and the other channels keep theirs.
    // For channel 1 and mode 3 the shift is 3: bits 3 to 5 are cleared and 7 << 3 = 0x38 is set.
    m_nInputModes = static_cast<WORD>((m_nInputModes & ~(7 << shift)) | (InputModeField(mode) << shift));
}

BOOL CPort1AnalyzerChip::SetAddressRange(DWORD start, DWORD end)
{
    if (m_bSimulation)
        return TRUE;
    // The start is stored before its write and the end only after that write succeeded, so a
    // failure here leaves a new start beside the old end.
    m_nSearchStart = start;
    if (!WriteValue(m_pInterface, kPort1Group, kSearchStart, start))
        return FALSE;
    m_nSearchEnd = end;
    // Overwrites the board's post-trigger count, while m_nPostTriggerCount still holds the
    // capture's value. WritePostTriggerCount or WriteAll has to send it again before a capture
    // relies on it.
    return WriteValue(m_pInterface, kPort1Group, kPostTrigger, end);
}

BOOL CPort1AnalyzerChip::ReadSearchResult()
{
    if (m_bSimulation)
        return TRUE;
    // The status byte goes straight into the shadow, so IsSearchHit can already see a new status
    // when the address read below fails.
    if (!m_pInterface || !m_pInterface->ReadRegister(kPort1Group, kSearchStatus, m_nSearchStatus))
        return FALSE;
    DWORD value = 0;
    if (!ReadValue(m_pInterface, kPort1Group, kSearchStart, value))
        return FALSE;
    m_nSearchResult = value & kSearchMask;
    return TRUE;
}

// --- port 2 -------------------------------------------------------------------------------------

CPort2AnalyzerChip::CPort2AnalyzerChip() : CAnalyzerWindowChip(FALSE) {}

CPort2AnalyzerChip::~CPort2AnalyzerChip() = default;

BOOL CPort2AnalyzerChip::WriteAll()
{
    if (m_bSimulation)
        return TRUE;
    CHwInterface* hw = m_pInterface;
    // Flag1 goes to bit 1 and roll-over to bit 0, so 1 and 1 give 3. Both have to be 0 or 1: they
    // are added, and a roll-over of 2 would land in the bit of Flag1.
    const DWORD flags = (m_nFlag1 * 2 + m_nRollOver) & 255;
    return WriteValue(hw, kPort2Group, kPort2Trigger, m_nTriggerAddress) &&
           WriteValue(hw, kPort2Group, kPort2Flags, flags) &&
           WriteValue(hw, kPort2Group, kPort2PostTrigger, m_nPostTriggerCount) &&
           WriteValue(hw, kPort2Group, kPort2Offset, m_nOffsetAddress) &&
           WriteValue(hw, kPort2Group, kPort2MemorySize, m_nMemorySize);
}

BOOL CPort2AnalyzerChip::ReadBack()
{
    if (m_bSimulation)
        return TRUE;
    CHwInterface* hw = m_pInterface;
    DWORD value = 0;
    if (!ReadValue(hw, kPort2Group, kPort2Trigger, value))
        return FALSE;
    // Keeps 20 of the 24 bits: 0x123456 becomes 0x23456.
    m_nTriggerAddress = (value & 0xFFFFFF) % kPort2Modulo;
    BYTE flags = 0;
    if (!hw->ReadRegister(kPort2Group, kPort2Flags, flags))
        return FALSE;
    m_nRollOver = flags & 1;
    m_nFlag1 = (flags >> 1) & 1;
    // The other three bytes of the flags register are read and dropped; if that read fails, the
    // three values below are not refreshed.
    DWORD unused = 0;
    if (!ReadValue(hw, kPort2Group, kPort2Flags + 1, unused, 3))
        return FALSE;
    for (auto [first, field] : {std::pair{kPort2PostTrigger, &m_nPostTriggerCount},
                                std::pair{kPort2Offset, &m_nOffsetAddress},
                                std::pair{kPort2MemorySize, &m_nMemorySize}}) {
        if (!ReadValue(hw, kPort2Group, first, value))
            return FALSE;
        *field = (value & 0xFFFFFF) % kPort2Modulo;
    }
    return TRUE;
}

BOOL CPort2AnalyzerChip::WritePostTriggerCount()
{
    if (m_bSimulation)
        return TRUE;
    return WriteValue(m_pInterface, kPort2Group, kPort2PostTrigger, m_nPostTriggerCount);
}

BOOL CPort2AnalyzerChip::WriteMemorySize()
{
    if (m_bSimulation)
        return TRUE;
    return WriteValue(m_pInterface, kPort2Group, kPort2MemorySize, m_nMemorySize);
}

// --- Chip2 --------------------------------------------------------------------------------------

CChip2::CChip2() : CRegisterChip(FALSE), m_pHost(&hw::DefaultAnalyzerHost()), m_pClock(&hw::SystemClock()) {}

CChip2::~CChip2() = default;

void CChip2::SetHost(IAnalyzerHost* host, IHwClock* clock)
{
    // Null selects the shared default, so both pointers can be used without a test elsewhere in
    // the class.
    m_pHost = host ? host : &hw::DefaultAnalyzerHost();
    m_pClock = clock ? clock : &hw::SystemClock();
}

void CChip2::SetInterval(DWORD value)
{
    // The complement of the truncated negative product: trunc(3.75 x value) - 1.
    const long long product = static_cast<long long>(static_cast<double>(value) * -3.75);
    // The complement of x is -x - 1. For a value of 10 the product -37.5 is truncated to -37, and
    // its complement is 36. A value of 0 gives 0xFFFFFFFF.
    m_nIntervalRegister = static_cast<DWORD>(~product);
}

BOOL CChip2::WriteControl()
{
    if (m_bSimulation)
        return TRUE;
    return WriteValue(m_pInterface, kChip2Group, kInterval, m_nIntervalRegister) &&
           WriteValue(m_pInterface, kChip2Group, kControl, m_nControlByte, 1);
}

BOOL CChip2::ReadRegisters()
{
    if (!m_bSimulation) {
        // Counts lie at addresses 0, 4, 8 and 12, times at 36, 40, 44 and 48. A failed read leaves
        // the entries before it already replaced.
        for (int i = 0; i < kValues; ++i) {
            DWORD value = 0;
            if (!ReadValue(m_pInterface, kChip2Group, kCountFirst + 4 * static_cast<DWORD>(i), value))
                return FALSE;
            m_count[i] = value & kCountMask;
        }
        for (int i = 0; i < kValues; ++i) {
            DWORD value = 0;
            if (!ReadValue(m_pInterface, kChip2Group, kTimeFirst + 4 * static_cast<DWORD>(i), value))
                return FALSE;
            m_time[i] = value & kTimeMask;
        }
        return TRUE;
    }
    if (!m_bSetsLoaded) {
        // The generator is created once and lives on inside m_draw, so later draws continue its
        // sequence. A function given to SetDraw takes precedence.
        if (!m_draw)
            m_draw = CTimeSeededDraw();
        const int r = m_draw();
        const int n = r * kRecordedFiles / 32767 + 1;
        CString path;
        path.Format("%sChip2_%d.reg", m_pHost->GetSimulationDir().c_str(), n);
        // The result is not needed: after a failed load m_bSetsLoaded stays FALSE, so the next
        // read draws a file again, and the test below covers the lack of sets.
        LoadRegisterFile(path.c_str());
    }
    // Without any set (no file could be loaded, nothing sampled) the
    // registers read zeros.
    if (m_nSetCount == 0 || m_countSets.size() < static_cast<size_t>(m_nSetCount) * kValues) {
        for (int i = 0; i < kValues; ++i) {
            m_count[i] = 0;
            m_time[i] = 0;
        }
        return TRUE;
    }
    if (m_nCurrentSet >= m_nSetCount)
        m_nCurrentSet = 0;
    for (int i = 0; i < kValues; ++i) {
        m_count[i] = m_countSets[m_nCurrentSet * kValues + static_cast<DWORD>(i)];
        m_time[i] = m_timeSets[m_nCurrentSet * kValues + static_cast<DWORD>(i)];
    }
    // Moves on to the next set and wraps after the last, so that reads cycle through the sets
    // without end.
    if (++m_nCurrentSet >= m_nSetCount)
        m_nCurrentSet = 0;
    return TRUE;
}

// Fills the sample rows and, on the board, also replaces the kept sets with them. With n of 0 the
// board path succeeds at once and leaves both empty.
BOOL CChip2::Sample(DWORD n, const BYTE* operationLock)
{
    m_pHost->ShowProgress(static_cast<int>(n), "Sampling...");
    if (m_bSimulation) {
        // The rows replay the recorded register sets from their first set;
        // the recorded sets stay for the reads and samples that follow.
        m_sampleCounts.assign(static_cast<size_t>(n) * kValues, 0);
        m_sampleTimes.assign(static_cast<size_t>(n) * kValues, 0);
        m_nCurrentSet = 0;
        for (DWORD row = 0; row < n; ++row) {
            // Cannot fail here, since each simulation path of ReadRegisters returns TRUE. It also
            // advances m_nCurrentSet: with three sets loaded, five rows take sets 0, 1, 2, 0, 1.
            ReadRegisters();
            for (int i = 0; i < kValues; ++i) {
                m_sampleCounts[row * kValues + static_cast<DWORD>(i)] = m_count[i];
                m_sampleTimes[row * kValues + static_cast<DWORD>(i)] = m_time[i];
            }
        }
        m_nCurrentSet = 0;
        m_pHost->HideProgress();
        return TRUE;
    }
    m_countSets.assign(static_cast<size_t>(n) * kValues, 0);
    m_timeSets.assign(static_cast<size_t>(n) * kValues, 0);
    m_nCurrentSet = 0;
    DWORD taken = 0;
    BOOL ok = TRUE;
    ULONGLONG since = m_pClock->Now();
    while (taken < n) {
        // Looked at on every pass, so a lock set during a long wait ends the sampling after one
        // pause at most.
        if (operationLock && *operationLock) {
            ok = FALSE;
            break;
        }
        int ready = 0;
        // A missing interface or a failed status read counts as not ready, so either one ends the
        // sampling only through the poll limit.
        if (m_pInterface && m_pInterface->GetStatusFlag(ready) && ready) {
            if (!m_pInterface->WriteCommand(kCommandSample) || !ReadRegisters()) {
                ok = FALSE;
                break;
            }
            for (int i = 0; i < kValues; ++i) {
                m_countSets[taken * kValues + static_cast<DWORD>(i)] = m_count[i];
                m_timeSets[taken * kValues + static_cast<DWORD>(i)] = m_time[i];
            }
            ++taken;
            m_pHost->StepProgress();
            // Restarts the limit, which therefore applies to the wait for one set and not to the
            // whole sampling.
            since = m_pClock->Now();
            continue;
        }
        if (m_pClock->Now() - since >= CHwInterface::kPollLimitMs) {
            ok = FALSE;
            break;
        }
        m_pClock->Wait(kSamplePause);
    }
    // Drops the zero rows reserved for sets that were not taken, so the arrays agree with the
    // count stored below.
    m_countSets.resize(static_cast<size_t>(taken) * kValues);
    m_timeSets.resize(static_cast<size_t>(taken) * kValues);
    m_sampleCounts = m_countSets;
    m_sampleTimes = m_timeSets;
    m_pHost->HideProgress();
    m_nCurrentSet = 0;
    m_nSetCount = taken;
    return ok;
}

BOOL CChip2::LoadRegisterSets(CArchive& ar)
{
    DWORD n = 0;
    // The count comes from the archive, so it is checked against the bytes left before memory is
    // reserved for it. For n = 3 there have to be 3 x 4 x 2 = 24 values, 96 bytes. The 64-bit
    // product cannot overflow for any 32-bit n.
    ar >> n;
    // Both arrays must be in the record before anything is replaced.
    const ULONGLONG values = static_cast<ULONGLONG>(n) * kValues * 2;
    const ULONGLONG remaining = ar.GetRemaining();
    // When the archive cannot tell how much is left, the check is skipped and running out of data
    // shows only in the reads below.
    if (remaining != CArchive::nUnknownRemaining && remaining < values * sizeof(DWORD))
        return FALSE;
    // Read into local arrays first: an exception from the archive then leaves the kept sets as
    // they were.
    std::vector<DWORD> counts(static_cast<size_t>(n) * kValues);
    std::vector<DWORD> times(static_cast<size_t>(n) * kValues);
    for (DWORD& v : counts)
        ar >> v;
    for (DWORD& v : times)
        ar >> v;
    m_countSets = std::move(counts);
    m_timeSets = std::move(times);
    m_nSetCount = n;
    m_nCurrentSet = 0;
    return TRUE;
}

void CChip2::StoreRegisterSets(CArchive& ar) const
{
    // The count comes from the shorter array and not from m_nSetCount, so the loops below stay
    // within both arrays.
    const DWORD n = static_cast<DWORD>(std::min(m_countSets.size(), m_timeSets.size()) / kValues);
    ar << n;
    for (DWORD i = 0; i < n * kValues; ++i)
        ar << m_countSets[i];
    for (DWORD i = 0; i < n * kValues; ++i)
        ar << m_timeSets[i];
}

BOOL CChip2::LoadRegisterFile(const char* path)
{
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead))
            return FALSE;
        // Declared after the file and therefore destroyed before it, while the file it refers to
        // still exists.
        CArchive ar(&file, CArchive::load, 4096);
        if (!LoadRegisterSets(ar))
            return FALSE;
    } catch (const CException&) {
        return FALSE;
    }
    // Only this method sets the flag, and only after a complete load; from then on ReadRegisters
    // picks no further file, even if the one loaded held no sets.
    m_bSetsLoaded = TRUE;
    return TRUE;
}
