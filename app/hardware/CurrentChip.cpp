/*
 * Keeps a copy of the chip's mode, status and readings and exchanges them with the board's
 * registers. A measurement runs in steps: a start call writes the mode, the ready calls poll the
 * status afresh, then ReadMeasurements fetches the values the getters return. Thresholds and the
 * data trigger are written separately, from settings stored beforehand. Outside simulation the
 * interface must be set first, or register access fails.
 */
#include "app/hardware/CurrentChip.h"

#include "app/hardware/AnalyzerHost.h"
#include "app/hardware/ChipRegisters.h"
#include "app/hardware/HwInterface.h"

#include <algorithm>
#include <cmath>

using hw::ReadValue;
using hw::WriteValue;

namespace {

constexpr BYTE kGroup = 17;
constexpr DWORD kModeRegister = 0;
constexpr DWORD kStatusRegister = 1;
constexpr DWORD kTriggerValue = 2;
// Address 4 has two uses: the threshold is written there, and board types below 2 return their
// one-byte suspend reading there.
constexpr DWORD kThreshold = 4;
constexpr DWORD kSmallSuspend = 4;
constexpr DWORD kSmallOperating = 5;
constexpr DWORD kSuspend = 8;
constexpr DWORD kOperatingOffset = 10;
constexpr DWORD kVBus = 12;
// Data trigger: pattern values, masks, control, selector, address,
// endpoint and payload length.
constexpr DWORD kPatternValues = 32;
// The masks follow the eight value registers, 32 to 39, and end just before the control register
// at 48.
constexpr DWORD kPatternMasks = 40;
constexpr DWORD kTriggerControl = 48;
constexpr DWORD kTriggerSelector = 49;
constexpr DWORD kTriggerAddress = 50;
constexpr DWORD kTriggerAddressMask = 51;
constexpr DWORD kTriggerEndpoint = 52;
constexpr DWORD kLengthValue = 53;
constexpr int kPatternBytes = 8;

constexpr BYTE kInrushReady = 1;
constexpr BYTE kSuspendReady = 2;
constexpr BYTE kOperatingReady = 4;
constexpr BYTE kVBusReady = 8;
constexpr WORD kSimulatedUnconfiguredCurrent = 23;

} // namespace

namespace hw {

// Each character shifts both results left by one: "1X0" gives value 4 (100) and mask 2 (010).
// Characters other than '1' and 'X' count as 0, and beyond 32 characters the first ones are
// shifted out.
void BitTextValueAndMask(const char* text, int length, DWORD& value, DWORD& mask)
{
    value = 0;
    mask = 0;
    for (int k = 0; k < length; ++k) {
        const char c = text[k];
        const bool dontCare = c == 'X' || c == 'x';
        value = (value << 1) | (c == '1' ? 1u : 0u);
        mask = (mask << 1) | (dontCare ? 1u : 0u);
    }
}

} // namespace hw

// Not the same as a new record: the data PID becomes 16 and the selector 4, where the member
// defaults are 0 and 16.
void CDataTriggerRecord::Reset()
{
    m_bEnabled = 0;
    m_nKind = 0;
    m_nDataPid = 16;
    m_nDataBlockIndex = 0;
    m_nLowBits = 1;
    m_nLengthCondition = 4;
    m_nLengthValue = 0;
    m_nDataMode = 0;
    m_bMultipleTransaction = 0;
    m_strSecondAddress.Empty();
    m_strSecondEndpoint.Empty();
    m_nSelector = 4;
}

CCurrentChip::CCurrentChip() = default;

CCurrentChip::~CCurrentChip() = default;

// Without a host the type is 3, which selects the two-byte readings in ReadMeasurements.
int CCurrentChip::boardType() const
{
    return m_pHost ? m_pHost->GetBoardType() : 3;
}

BOOL CCurrentChip::WriteMode()
{
    if (m_bSimulation)
        return TRUE;
    return m_pInterface && m_pInterface->WriteRegister(kGroup, kModeRegister, m_nMode);
}

// The mode is stored even if the write fails or is skipped; in simulation ReadStatus depends on
// it.
BOOL CCurrentChip::start(BYTE mode)
{
    m_nMode = mode;
    return WriteMode();
}

BOOL CCurrentChip::ReadStatus()
{
    if (m_bSimulation) {
        // Mode 7 has bit 0 set and raises all four ready bits; mode 64 leaves the status as it
        // was.
        if (m_nMode & 1)
            m_nStatus |= 15;
        return TRUE;
    }
    // Read into a local, so a failed read keeps the previous status.
    BYTE value = 0;
    if (!m_pInterface || !m_pInterface->ReadRegister(kGroup, kStatusRegister, value))
        return FALSE;
    m_nStatus = value;
    return TRUE;
}

BOOL CCurrentChip::ReadTriggerValue()
{
    if (m_bSimulation)
        return TRUE;
    return ReadValue(m_pInterface, kGroup, kTriggerValue, m_nTriggerValue, 2);
}

// Outside simulation a successful ReadStatus proves the interface is there, so the direct calls
// below need no check. A failure part way leaves the readings already fetched in place.
BOOL CCurrentChip::ReadMeasurements()
{
    if (!ReadStatus())
        return FALSE;
    if (m_bSimulation)
        return TRUE;
    if (!ReadTriggerValue())
        return FALSE;
    // These boards return before the VBus read, so m_nVBusValue keeps its earlier value.
    if (boardType() < 2) {
        // A one-byte register holds the whole reading: keeping the high
        // byte of the value before (the suspend default's 1) would add 256
        // counts to every reading of these boards.
        BYTE b = 0;
        if (!m_pInterface->ReadRegister(kGroup, kSmallSuspend, b))
            return FALSE;
        m_nSuspendCurrent = b;
        if (!m_pInterface->ReadRegister(kGroup, kSmallOperating, b))
            return FALSE;
        m_nOperatingCurrent = b;
        return TRUE;
    }
    DWORD value = 0;
    if (!ReadValue(m_pInterface, kGroup, kSuspend, value, 2))
        return FALSE;
    m_nSuspendCurrent = static_cast<WORD>(value);
    BYTE operating[2] = {};
    if (!m_pInterface->ReadRam(kGroup, kOperatingOffset, 2, operating, "", FALSE, ""))
        return FALSE;
    // Low byte first: 0x34, 0x12 becomes 0x1234.
    m_nOperatingCurrent = static_cast<WORD>(operating[0] | (operating[1] << 8));
    if (!ReadValue(m_pInterface, kGroup, kVBus, value, 2))
        return FALSE;
    m_nVBusValue = static_cast<WORD>(value);
    return TRUE;
}

// The caller chooses through failed what an unreadable status means; this is all that separates
// IsInrushDone from IsInrushReady.
BOOL CCurrentChip::readStatusBits(BYTE bits, BOOL failed)
{
    if (!ReadStatus())
        return failed;
    return (m_nStatus & bits) ? TRUE : FALSE;
}

// A status that cannot be read is no measurement ready, for the inrush
// current too: its pollers end by their own time limit.
BOOL CCurrentChip::IsInrushReady()
{
    return readStatusBits(kInrushReady, FALSE);
}

BOOL CCurrentChip::IsInrushDone()
{
    return readStatusBits(kInrushReady, TRUE);
}

BOOL CCurrentChip::IsSuspendReady()
{
    return readStatusBits(kSuspendReady, FALSE);
}

BOOL CCurrentChip::IsOperatingReady()
{
    return readStatusBits(kOperatingReady, FALSE);
}

BOOL CCurrentChip::IsVBusReady()
{
    return readStatusBits(kVBusReady, FALSE);
}

// Droop shares status bit 0 with the inrush measurement, so the mode started last decides what the
// bit refers to.
BOOL CCurrentChip::IsVBusDroopReady()
{
    return readStatusBits(kInrushReady, FALSE);
}

WORD CCurrentChip::GetUnconfiguredCurrent() const
{
    return m_bSimulation ? kSimulatedUnconfiguredCurrent : m_nOperatingCurrent;
}

// Both thresholds go to the same two registers, so the one written last replaces the other.
BOOL CCurrentChip::writeThresholdCount(DWORD count)
{
    if (m_bSimulation)
        return TRUE;
    return WriteValue(m_pInterface, kGroup, kThreshold, count, 2);
}

BOOL CCurrentChip::WriteVBusThreshold()
{
    // The default of 5.0 gives 1360, or 0x0550: 0x50 goes to register 4 and 0x05 to register 5.
    return writeThresholdCount(static_cast<DWORD>(static_cast<double>(m_fVBusThreshold) * 272.0));
}

BOOL CCurrentChip::WriteCurrentThreshold()
{
    // A threshold of 5.0 gives 13.26, whose first decimal 2 keeps 13; 6.0 gives 15.912, whose 9
    // rounds up to 16.
    const double p = static_cast<double>(m_fCurrentThreshold) * 2.652;
    DWORD count = static_cast<DWORD>(p);
    const float f = static_cast<float>(p);
    if (static_cast<int>((f - std::trunc(f)) * 10.0) >= 5)
        ++count;
    return writeThresholdCount(count);
}

// The address mask has its own register, while the endpoint's sits in the high four bits: "00X1"
// gives value 1 and mask 2, written as 0x21. The caller must have checked the interface.
BOOL CCurrentChip::writeAddressAndEndpoint(const CString& address, const CString& endpoint)
{
    DWORD aValue = 0, aMask = 0, eValue = 0, eMask = 0;
    hw::BitTextValueAndMask(address.c_str(), address.GetLength(), aValue, aMask);
    hw::BitTextValueAndMask(endpoint.c_str(), endpoint.GetLength(), eValue, eMask);
    return m_pInterface->WriteRegister(kGroup, kTriggerAddress, static_cast<BYTE>(aValue)) &&
           m_pInterface->WriteRegister(kGroup, kTriggerAddressMask, static_cast<BYTE>(aMask)) &&
           m_pInterface->WriteRegister(kGroup, kTriggerEndpoint, static_cast<BYTE>(eValue | (eMask * 16)));
}

BOOL CCurrentChip::writeSelector()
{
    // Selector 4 is a special case; others are shifted by two bits, so selector 2 with low bits 1
    // writes 9.
    const DWORD high = m_trigger.m_nSelector == 4 ? 0x30 : m_trigger.m_nSelector * 4;
    return m_pInterface->WriteRegister(kGroup, kTriggerSelector, static_cast<BYTE>(m_trigger.m_nLowBits | high));
}

BOOL CCurrentChip::ProgramTrigger()
{
    const CDataTriggerRecord& t = m_trigger;
    if (!t.m_bEnabled)
        return FALSE;
    // Other modes succeed without writing, even when no interface is set.
    if (t.m_nDataMode > 1)
        return TRUE;
    if (!m_pInterface)
        return FALSE;
    const bool second = t.m_bMultipleTransaction != 0;
    const CString& address = second ? t.m_strSecondAddress : t.m_strAddress;
    const CString& endpoint = second ? t.m_strSecondEndpoint : t.m_strEndpoint;
    if (t.m_nDataMode == 1) {
        // The doubled condition goes to the board; the record keeps its own,
        // so every run writes the same.
        return WriteValue(m_pInterface, kGroup, kLengthValue, t.m_nLengthValue, 2) &&
               writeAddressAndEndpoint(address, endpoint) &&
               m_pInterface->WriteRegister(kGroup, kTriggerControl, static_cast<BYTE>(t.m_nLengthCondition * 2)) &&
               writeSelector();
    }
    // Whole bytes of the pattern, byte 0 its last 8 characters; at most the
    // 8 value registers.
    const int length = t.m_strDataPattern.GetLength() & 255;
    // Bytes are counted from the end, so 20 characters give 2 bytes and the first 4 characters are
    // not used.
    const int n = std::min(length / 8, kPatternBytes);
    DWORD masks[kPatternBytes] = {};
    for (int i = 0; i < kPatternBytes; ++i) {
        // Registers beyond the pattern get 0xFF here and in the mask, which marks all their bits
        // as don't-care.
        BYTE value = 0xFF;
        if (i < n) {
            DWORD v = 0;
            hw::BitTextValueAndMask(t.m_strDataPattern.c_str() + length - 8 * (i + 1), 8, v, masks[i]);
            value = static_cast<BYTE>(v);
        }
        if (!m_pInterface->WriteRegister(kGroup, kPatternValues + static_cast<DWORD>(i), value))
            return FALSE;
    }
    for (int i = 0; i < kPatternBytes; ++i) {
        const BYTE mask = i < n ? static_cast<BYTE>(masks[i]) : BYTE{0xFF};
        if (!m_pInterface->WriteRegister(kGroup, kPatternMasks + static_cast<DWORD>(i), mask))
            return FALSE;
    }
    // The control byte holds the byte count above bit 0, the second-address flag: 2 bytes with the
    // second address give 5.
    return writeAddressAndEndpoint(address, endpoint) &&
           m_pInterface->WriteRegister(kGroup, kTriggerControl, static_cast<BYTE>((n * 2) | (second ? 1 : 0))) &&
           writeSelector();
}
