/*
 * Classifies the trigger and capture codes of an easy capture project, condenses them into a
 * settings key, and reads or writes the project stream. Serialize is one routine for both
 * directions: the version number gates each later group, and values an old stream lacks are
 * derived or left alone. The recipe methods map codes to short texts, which GetSettingsKey joins
 * after sorting the captures. The last part checks that an exerciser program opens with a bus
 * reset and a start-of-frame packet when the speed calls for it.
 */
#include "app/projects/capture/AnalCapSettings.h"

#include "app/model/USBPacket.h"
#include "app/model/USBTransfer.h"
#include "common/ConvertBases.h"
#include "platform/Archive.h"

#include <utility>

namespace {

CString padLeft(const CString& text, int width)
{
    // Longer text is returned whole, never cut. With width 7, "101" becomes "0000101" and an empty
    // text becomes seven zeros.
    if (text.GetLength() >= width)
        return text;
    return CString(std::string(static_cast<size_t>(width - text.GetLength()), '0').c_str()) + text;
}

} // namespace

CAnalCapSettings::CAnalCapSettings(const SProjectEnvironment& environment)
    : CAnalPrjSettings(environment),
      m_ExrCommandList(environment.fixedSpeedBoard ? static_cast<BYTE>(environment.analyzerSpeed) : BYTE{0})
{
    m_nDataTriggerKind = dataKindPacket;
    m_strCustomPattern = "00000000";
}

CAnalCapSettings::~CAnalCapSettings() = default;

// --- classification -------------------------------------------------------------------

BOOL CAnalCapSettings::IsSplitTrigger(int code) const
{
    // Takes the code as an argument, so a trigger other than the current one can be tested. Manual
    // triggering rules out a split trigger whatever the code.
    return !m_bManualTrig && code >= 12 && code <= 18;
}

BOOL CAnalCapSettings::IsSplitCaptureType(int code)
{
    // Capture codes have their own numbering: the split kinds are 8 to 14 here but 12 to 18 among
    // the triggers.
    return code >= 8 && code <= 14;
}

BOOL CAnalCapSettings::IsPreambleTrigger() const
{
    return m_nTriggerType >= 19 && m_nTriggerType <= 21;
}

BOOL CAnalCapSettings::IsPreambleCapture(int i) const
{
    // An index outside the three capture slots answers FALSE instead of reaching into the arrays.
    if (i < 0 || i > 2)
        return FALSE;
    const int code = m_nDataCaptureType[static_cast<size_t>(i)];
    // The code alone is not enough: a slot that is switched off does not count as a preamble
    // capture.
    return m_bDataCaptureOn[static_cast<size_t>(i)] && code >= 15 && code <= 17;
}

BOOL CAnalCapSettings::HasPreambleCapture() const
{
    return IsPreambleCapture(0) || IsPreambleCapture(1) || IsPreambleCapture(2);
}

BOOL CAnalCapSettings::UsesPreamble() const
{
    return IsPreambleTrigger() || HasPreambleCapture();
}

BOOL CAnalCapSettings::IsSplitTriggerOfCapture1Kind() const
{
    if (m_bManualTrig)
        return FALSE;
    const int capture = m_nDataCaptureType[0];
    // A trigger code minus 4 gives the matching capture code, but 13 to 18 match in pairs. Trigger
    // 13 therefore accepts capture 9 or 10, while 12 accepts only 8. Only the first capture slot
    // is compared.
    switch (m_nTriggerType) {
    case 12:
        return capture == 8;
    case 13:
    case 14:
        return capture == 9 || capture == 10;
    case 15:
    case 16:
        return capture == 11 || capture == 12;
    case 17:
    case 18:
        return capture == 13 || capture == 14;
    default:
        return FALSE;
    }
}

BOOL CAnalCapSettings::NeedsHighSpeed() const
{
    // Looks at the trigger code alone, so the manual trigger flag and the capture slots do not
    // affect the answer.
    return (m_nTriggerType >= 12 && m_nTriggerType <= 18) || m_nTriggerType == triggerData;
}

BOOL CAnalCapSettings::IsPlainTransactionTrigger() const
{
    return (m_nTriggerType >= 6 && m_nTriggerType <= 11) || (m_nTriggerType >= 19 && m_nTriggerType <= 21);
}

int CAnalCapSettings::GetTriggerBusEvent() const
{
    switch (m_nTriggerType) {
    case 1:
        return 6; // Bus_Reset
    case 2:
        return 4; // Resume
    case 3:
        return 15; // Suspend
    case 24:
        return 7; // Chirp
    case 25:
        return 29; // HNP
    case 26:
        return 8; // SRP
    case 27:
        return 3; // Session
    default:
        // -1 stands for a trigger that is not one of these bus events, so callers must test for it
        // before using the result as an event code.
        return -1;
    }
}

CString CAnalCapSettings::GetTriggerRecipe() const
{
    // Manual triggering overrides the stored trigger type and shares its text with the default
    // case below.
    if (m_bManualTrig)
        return "1";
    switch (m_nTriggerType) {
    case 0:
        return "8";
    case 1:
    case 2:
    case 3:
    case 4:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
        return "0";
    case 6:
    case 7:
    case 8:
        return "3";
    case 9:
    case 10:
        return "2";
    case 11:
    case 20:
        return "4";
    case 12:
    case 14:
    case 19:
    case 21:
        return "5";
    case 13:
        return "9";
    case 15:
        return "7";
    case 16:
        return "A";
    case 17:
    case 18:
        return "6";
    default:
        // 5, 22 (snap shot), 28 and above, and every code not listed.
        return "1";
    }
}

CString CAnalCapSettings::GetCaptureRecipe(int i) const
{
    // A bad index gives the same text as a code with no recipe. The slot's on flag is not
    // consulted, so a switched-off slot still yields the recipe of its code.
    if (i < 0 || i > 2)
        return "0";
    switch (m_nDataCaptureType[static_cast<size_t>(i)]) {
    case 1:
        return "1";
    case 2:
    case 3:
    case 4:
        return "3";
    case 5:
    case 6:
        return "2";
    case 7:
    case 16:
        return "4";
    case 8:
    case 10:
    case 15:
    case 17:
        return "5";
    case 9:
        return "8";
    case 11:
        return "7";
    case 12:
        return "9";
    case 13:
    case 14:
        return "6";
    case 18:
        return "10";
    case 19:
        return "11";
    default:
        return "0";
    }
}

CString CAnalCapSettings::GetSettingsKey() const
{
    // The recipes are sorted so that the same three captures give the same key whichever slots
    // they occupy.
    CString captures[3] = {GetCaptureRecipe(0), GetCaptureRecipe(1), GetCaptureRecipe(2)};
    // Byte-wise text order: "10" sorts before "2".
    auto order = [](CString& a, CString& b) {
        if (a.Compare(b) > 0) {
            std::swap(a, b);
            return true;
        }
        return false;
    };
    order(captures[0], captures[1]);
    // A swap here may bring a smaller text into the middle, so the first pair is checked once
    // more. "10", "2", "0" becomes "10", "0", "2" and then "0", "10", "2".
    if (order(captures[1], captures[2]))
        order(captures[0], captures[1]);
    // The order of the parts is fixed. Trigger type 7 without preamble or manual trigger, with NAK
    // excluded, NYET kept and the captures sorted above, gives "0", "0", "3", "0", "1", "0", "10",
    // "2", that is "003010102".
    CString key = "0";
    key += UsesPreamble() ? "1" : "0";
    key += GetTriggerRecipe();
    key += m_bExcludeNYET ? "1" : "0";
    key += m_bExcludeNAK ? "1" : "0";
    key += captures[0];
    key += captures[1];
    key += captures[2];
    return key;
}

void CAnalCapSettings::PadAddressTexts()
{
    // Seven binary digits hold a USB device address and four hold an endpoint number. Padding
    // twice changes nothing.
    for (CString& address : m_strAddress)
        address = padLeft(address, 7);
    for (CString& endpoint : m_strEndpoint)
        endpoint = padLeft(endpoint, 4);
}

// --- copies -------------------------------------------------------------------------------

void CAnalCapSettings::CopyFrom(const CAnalCapSettings& other)
{
    if (this == &other)
        return;
    // The fields are copied one by one, so a setting added to this class needs its own line here
    // to travel with a copy.
    m_strEndpoint = other.m_strEndpoint;
    m_strAddress = other.m_strAddress;
    m_nDataCaptureType = other.m_nDataCaptureType;
    m_nTriggerType = other.m_nTriggerType;
    m_bDataCaptureOn = other.m_bDataCaptureOn;
    m_bExcludeNAK = other.m_bExcludeNAK;
    m_bExcludeNYET = other.m_bExcludeNYET;
    m_bExcludeSOF = other.m_bExcludeSOF;
    m_bExcludeKeepAlive = other.m_bExcludeKeepAlive;
    m_bManualTrig = other.m_bManualTrig;
    m_bAutoRun = other.m_bAutoRun;
    m_nAutoRunCount = other.m_nAutoRunCount;
    m_bRunExerciser = other.m_bRunExerciser;
    m_nAddressRadix = other.m_nAddressRadix;
    m_nEndpointRadix = other.m_nEndpointRadix;
    m_nPatternRadix = other.m_nPatternRadix;
    m_nLengthCondition = other.m_nLengthCondition;
    m_nLengthValue = other.m_nLengthValue;
    m_bMultipleTransaction = other.m_bMultipleTransaction;
    m_nDataTriggerKind = other.m_nDataTriggerKind;
    m_nKeptDataTriggerKind = other.m_nKeptDataTriggerKind;
    m_nDataOption1 = other.m_nDataOption1;
    m_nDataOption2 = other.m_nDataOption2;
    m_strSecondEndpoint = other.m_strSecondEndpoint;
    m_strSecondAddress = other.m_strSecondAddress;
    m_nSecondEndpointRadix = other.m_nSecondEndpointRadix;
    m_nSecondAddressRadix = other.m_nSecondAddressRadix;
    m_strCustomPattern = other.m_strCustomPattern;
    m_CustomTransaction = other.m_CustomTransaction;
    m_ExrCommandList = other.m_ExrCommandList;
    m_strDataBlockFile = other.m_strDataBlockFile;
    m_strTimingOutput = other.m_strTimingOutput;
    // The qualified call runs the base assignment for the shared settings.
    CAnalPrjSettings::operator=(other);
}

void CAnalCapSettings::CopyFromPerformance(const CAnalPrjSettings& other)
{
    // Only the auto-run pair is taken from an easy source, and any other kind leaves it alone. The
    // base settings are copied in both cases.
    if (const auto* easy = dynamic_cast<const CAnalCapSettings*>(&other)) {
        m_bAutoRun = easy->m_bAutoRun;
        m_nAutoRunCount = easy->m_nAutoRunCount;
    }
    CAnalPrjSettings::operator=(other);
}

// --- the stream ---------------------------------------------------------------------------

void CAnalCapSettings::ioInt(CArchive& ar, int& value)
{
    // Signed values pass through an unsigned 32-bit word, so -1 travels as 0xFFFFFFFF and comes
    // back as -1. When storing, the value is simply put back.
    DWORD word = static_cast<DWORD>(value);
    io(ar, word);
    value = static_cast<int>(word);
}

// Groups 3 to 17: the base values the easy stream has always carried
// itself (the only copy of them before the base record was embedded).
void CAnalCapSettings::serializeBaseCopies(CArchive& ar)
{
    // From version 12 on these follow the embedded base record, so on loading the copies read here
    // have the last word. The order is part of the file format.
    io(ar, m_dwOptions);
    io(ar, m_bWholeMemory);
    io(ar, m_dwSampleCount);
    serializePath(ar, m_strSampleOutput);
    io(ar, m_dwPreTrigger);
    serializeClockCopies(ar);
    io(ar, m_bTimingAnalyzer);
    serializeProjectCopies(ar);
}

// Group 35. A board of type 0 or 1 has only the plain packet trigger: the
// stored kind counts as 2 there, but is kept and written back unchanged
// while the settings still hold 2, so that the file loses nothing.
void CAnalCapSettings::serializeDataTrigger(CArchive& ar, int version)
{
    const bool olderBoard = GetEnvironment().boardType < 2;
    if (ar.IsStoring()) {
        DWORD kind = m_nDataTriggerKind;
        if (olderBoard && kind == dataKindPacket)
            kind = m_nKeptDataTriggerKind;
        ar << kind;
    } else if (version >= 11) {
        DWORD kind = 0;
        ar >> kind;
        // Remembered before the board adjustment below, since storing needs the kind as the file
        // had it.
        m_nKeptDataTriggerKind = kind;
        if (olderBoard)
            kind = dataKindPacket;
        // Any other value, including the packet kind substituted for an older board, leaves the
        // current kind unchanged.
        if (kind == dataKindPattern || kind == dataKindLength)
            m_nDataTriggerKind = kind;
    }
}

void CAnalCapSettings::Serialize(CArchive& ar)
{
    const bool storing = ar.IsStoring();
    int v = m_nVersion;
    if (storing) {
        // Saving thus changes the settings in memory too: short address and endpoint texts come
        // out padded.
        PadAddressTexts();
        ar << static_cast<DWORD>(m_nVersion);
    } else {
        DWORD stored = 0;
        ar >> stored;
        // From here on v, not m_nVersion, describes the layout being read. Each group must keep
        // its place and its version test, or everything after it is read from the wrong position.
        v = static_cast<int>(stored);
        m_nStoredVersion = v;
    }

    if (v >= 12)
        CAnalPrjSettings::Serialize(ar);
    serializeBaseCopies(ar);

    io(ar, m_bAutoRun);
    io(ar, m_nAutoRunCount);
    io(ar, m_bRunExerciser);
    for (CString& endpoint : m_strEndpoint)
        io(ar, endpoint);
    for (CString& address : m_strAddress) {
        io(ar, address);
        // Streams before version 9 hold addresses in hexadecimal; they become seven binary digits
        // on loading, the form used in memory.
        if (!storing && v < 9)
            address = CConvertBases::HexToBin(address, 7);
    }
    for (int& code : m_nDataCaptureType)
        ioInt(ar, code);
    ioInt(ar, m_nTriggerType);
    // The data pattern code is folded into the data trigger on loading only, so the rest of the
    // class has one code to handle.
    if (!storing && m_nTriggerType == triggerDataPattern)
        m_nTriggerType = triggerData;
    for (DWORD& on : m_bDataCaptureOn)
        io(ar, on);
    io(ar, m_bExcludeNAK);
    io(ar, m_bExcludeNYET);
    io(ar, m_bManualTrig);

    m_ExrCommandList.Serialize(ar);
    // The scanner is told the version before its own part is streamed, since that part is read or
    // written in the next call.
    m_DevScanner.SetFileVersion(v);
    m_DevScanner.Serialize(ar);
    m_secondPortCondition.Serialize(ar);

    if (v >= 2) {
        io(ar, m_bExcludeKeepAlive);
        io(ar, m_bExcludeSOF);
    }
    if (v >= 3) {
        ioInt(ar, m_nTriggerDataPid);
        ioInt(ar, m_nTriggerDataBlock);
        // The pattern is in the stream only when the block number is negative, so the number must
        // be streamed first. Testing it on both paths keeps reader and writer in step.
        if (m_nTriggerDataBlock < 0) {
            io(ar, m_strTriggerDataPattern);
            if (!storing && v < 9)
                m_strTriggerDataPattern = CConvertBases::HexToBin(m_strTriggerDataPattern, -1);
        }
    }
    if (v >= 4)
        io(ar, m_bHighSpeedTestMode);
    if (v >= 5) {
        io(ar, m_bProtocolAnalyzer);
        io(ar, m_dwTimingOption);
        for (CString& pattern : m_timingPatterns)
            io(ar, pattern);
        serializePath(ar, m_strTimingOutput);
    }
    if (v >= 6) {
        // Streamed through a local because the speed is reached only by getter and setter; when
        // storing, the same value is set again.
        BYTE speed = GetAnalyzerSpeed();
        io(ar, speed);
        SetAnalyzerSpeed(speed);
    } else {
        // Older streams have no speed of their own, so it comes from the command list, which has
        // already been read above.
        SetAnalyzerSpeed(m_ExrCommandList.GetSpeed());
    }
    if (v >= 7) {
        for (CString& pattern : m_highSpeedTimingPatterns)
            io(ar, pattern);
    }
    if (v >= 8) {
        io(ar, m_bVBusMeasurement);
        io(ar, m_fVBusThreshold);
    }
    // Group 33 comes before group 34 in the stream though it came later.
    if (v >= 10) {
        io(ar, m_bCurrentMeasurement);
        io(ar, m_fCurrentThreshold);
        io(ar, m_bKeepAliveAtEnd);
        io(ar, m_nBusSpeedCode);
    } else {
        // Relies on the analyzer speed settled above, either from the stream or from the command
        // list.
        m_nBusSpeedCode = GetAnalyzerSpeed();
    }
    if (v >= 9) {
        // The radixes alternate in the stream, address then endpoint for each of the four entries,
        // so two separate loops would not read the same layout.
        for (size_t i = 0; i < 4; ++i) {
            io(ar, m_nAddressRadix[i]);
            io(ar, m_nEndpointRadix[i]);
        }
        io(ar, m_nPatternRadix);
    }
    if (v >= 11) {
        serializeDataTrigger(ar, v);
        io(ar, m_bMultipleTransaction);
        ioInt(ar, m_nLengthCondition);
        ioInt(ar, m_nLengthValue);
        ioInt(ar, m_nDataOption1);
        ioInt(ar, m_nDataOption2);
        io(ar, m_strSecondEndpoint);
        io(ar, m_strSecondAddress);
        io(ar, m_nSecondEndpointRadix);
        io(ar, m_nSecondAddressRadix);
    }
    if (v >= 12) {
        m_CustomTransaction.Serialize(ar);
        io(ar, m_bExcludeCustom);
        // An exact match, unlike the other tests: only a version 12 stream has this text here, and
        // from 13 on it is left out.
        if (v == 12)
            io(ar, m_strCustomPattern);
        ioInt(ar, m_nTriggerSource);
        io(ar, m_bPartialPayload);
        io(ar, m_dwPartialListIndex);
        io(ar, m_strPartialAddress);
        io(ar, m_strPartialEndpoint);
        io(ar, m_dwPartialByteCount);
        io(ar, m_dwPartialOffset);
        io(ar, m_dwNakRetry);
        io(ar, m_dwErrorRetry);
    }
    if (v >= 13) {
        io(ar, m_bCustomExcludeSOF);
        io(ar, m_bCustomExcludeKeepAlive);
    }
}

// --- the exerciser program's start ------------------------------------------------------

namespace {

// A wrapper transfer (type 4) with a split of type 9 whose first
// transaction has type 20 and starts with the item: the bus event of that
// code, or the packet of that PID.
bool startsWith(const CUSBTransfer* transfer, bool event, int code)
{
    if (transfer == nullptr || transfer->GetType() != CUSBTransfer::TypeNone)
        return false;
    for (int s = 0; s < transfer->GetSplitCount(); ++s) {
        const CUSBSplit* split = transfer->GetSplitAt(s);
        // An unsuitable split is passed over rather than ending the search, so a later split can
        // still match.
        if (split == nullptr || split->GetType() != 9 || split->GetTransactionCount() < 1)
            continue;
        const CUSBTransaction* transaction = split->GetTransactionAt(0);
        if (transaction == nullptr || transaction->GetType() != 20 || transaction->GetPacketCount() < 1)
            continue;
        const CUSBPacket* item = transaction->GetPacketAt(0);
        if (item == nullptr)
            continue;
        // Bus events and packets are told apart by IsPacket, so an event code equal to the wanted
        // PID cannot match by accident, nor the reverse.
        if (event ? (!item->IsPacket() && item->GetEventCode() == code) : (item->IsPacket() && item->GetPid() == code))
            return true;
    }
    return false;
}

} // namespace

BOOL CAnalCapSettings::CheckHighSpeedProgramStart()
{
    // The easy exerciser's speed is its command list's.
    return ProgramStartsRightForSpeed(*this, m_ExrCommandList.GetSpeed());
}

BOOL ProgramStartsRightForSpeed(const CAnalPrjSettings& settings, int exerciserSpeed)
{
    // Only a program that is started with the capture and runs at speed 0 is checked; everything
    // else passes.
    if (!settings.StartsExerciser() || exerciserSpeed != 0)
        return TRUE;
    const CTransferList& transfers = settings.m_transfers;
    // The rule needs two transfers, so an empty or one-entry program fails before either is
    // fetched.
    if (transfers.GetCount() < 2)
        return FALSE;
    constexpr int busReset = 6;
    constexpr int sofPid = 5;
    // Order matters: the reset must be in the first transfer and the start-of-frame packet in the
    // second. Further transfers are not looked at.
    return startsWith(transfers.GetAt(0), true, busReset) && startsWith(transfers.GetAt(1), false, sofPid) ? TRUE
                                                                                                         : FALSE;
}
