// CUSBPacket: field, payload, trailer, time and type texts, and the row
// layout the viewers and renderers rely on.
#include "app/model/USBPacket.h"

#include "app/model/DataBlockList.h"
#include "app/model/DisplaySettings.h"
#include "app/model/ItemRowLayout.h"
#include "app/model/ModelHost.h"
#include "app/model/Vocabulary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Picoseconds per unit: seconds, milliseconds, microseconds, nanoseconds,
// picoseconds.
constexpr LONGLONG kPsPerUnit[] = {1000000000000LL, 1000000000LL, 1000000LL, 1000LL, 1LL};

// The row height of the settings (the default one without settings).
constexpr int kDefaultRowHeight = 35;

// Codes 0 to 5 go in pairs: two decimal, two hexadecimal, two binary. Code 7 belongs to none of
// these tests, so a method that accepts it compares for it separately.
bool isDecimalFormat(int format)
{
    return format == 0 || format == 1;
}

bool isHexFormat(int format)
{
    return format == 2 || format == 3;
}

bool isBinaryFormat(int format)
{
    return format == 4 || format == 5;
}

bool isDontCare(char c)
{
    return c == 'X' || c == 'x';
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// An empty text passes every test. Callers for which emptiness matters check it themselves, as
// textToBits, SetDataText and SetRawBytesText do.
bool allOf(const CString& text, bool (*test)(char))
{
    return std::all_of(text.str().begin(), text.str().end(), test);
}

bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBinaryDigitOrX(char c)
{
    return c == '0' || c == '1' || isDontCare(c);
}

bool isBinaryDigit(char c)
{
    return c == '0' || c == '1';
}

bool isHexDigitOrX(char c)
{
    return isHexDigit(c) || isDontCare(c);
}

// Left-pads a binary text with pad to whole bytes.
CString padToBytes(const CString& bin, char pad = '0')
{
    // Ten digits leave 10 % 8 = 2 over, so 8 - 2 = 6 pad characters go in front and the last digit
    // stays the lowest bit. A length that is already a multiple of 8, zero included, is returned
    // unchanged.
    const int partial = bin.GetLength() % 8;
    return partial ? CString(pad, 8 - partial) + bin : bin;
}

// The value of a binary text, don't-care bits read as 0.
ULONGLONG bitsValue(const CString& bits)
{
    // The first digit ends up highest: "101" gives 1, 2, 5. Past 64 digits the leading ones are
    // shifted out of the top.
    ULONGLONG value = 0;
    for (char c : bits.str())
        value = (value << 1) | (c == '1' ? 1u : 0u);
    return value;
}

// The text of a field in display format, from its binary digits.
CString convertBits(const ostrelva::CConvertBases& convert, const CString& bits, int format)
{
    if (isDecimalFormat(format)) {
        // A decimal number has no don't-care digit: a field wholly don't care
        // shows "X", one partly don't care "?".
        const int dontCare = static_cast<int>(std::count(bits.str().begin(), bits.str().end(), 'X'));
        // An empty text would match here as well, 0 of 0 digits, and come out as "X". GetFieldText
        // returns before converting one.
        if (dontCare == bits.GetLength())
            return "X";
        if (dontCare > 0)
            return "?";
        return convert.BinToDec(bits);
    }
    if (isHexFormat(format))
        return convert.BinToHex(bits);
    // Binary formats and unknown codes alike get the digits as they are.
    return bits;
}

// A field text in a display format as binary digits ('X' for don't care).
bool textToBits(const ostrelva::CConvertBases& convert, const CString& input, int format, CString& bits)
{
    // Works on a trimmed copy and reports failure by returning false, which SetFieldText passes on
    // before it changes the packet.
    CString text = input;
    text.Trim();
    if (text.IsEmpty())
        return false;
    if (isDecimalFormat(format)) {
        if (allOf(text, isDontCare)) {
            // One "X" stands for the whole field whatever its width. SetFieldText recognises a
            // text made only of 'X' and fills the remaining width with 'X' rather than '0'.
            bits = "X";
            return true;
        }
        if (!allOf(text, isDecimalDigit))
            return false;
        bits = convert.DecToBin(text.c_str());
        return true;
    }
    if (isHexFormat(format)) {
        if (!allOf(text, isHexDigitOrX))
            return false;
        bits.Empty();
        // A don't-care hex digit covers four bits, so "3X" becomes 0011XXXX. Partly known values
        // can therefore be entered in hex, while decimal takes them only as wholly unknown.
        for (char c : text.str())
            bits += isDontCare(c) ? CString("XXXX") : convert.Hex1ToBin4(c);
        return true;
    }
    if (isBinaryFormat(format)) {
        if (!allOf(text, isBinaryDigitOrX))
            return false;
        bits = text;
        // The don't-care tests that follow in SetFieldText compare with a capital 'X'; a small one
        // would be taken for a 0 bit.
        bits.MakeUpper();
        return true;
    }
    return false;
}

} // namespace

// --- fields ---------------------------------------------------------------------------

CString CUSBPacket::GetFieldText(int id, int format, BOOL reverse, BOOL crcOrder) const
{
    if (!IsPacket())
        return CString();
    switch (id) {
    // Port, name and type are answered before fieldBits is asked, so the format and both order
    // arguments have no effect on them.
    case FieldPort:
        return GetPort() == 2 ? "2" : "1";
    case FieldName:
        return GetName();
    case FieldType: {
        CString name;
        GetTypeName(name);
        return name;
    }
    default:
        break;
    }
    CString bits = fieldBits(id);
    if (bits.IsEmpty())
        return bits;
    const bool crc = id == FieldCRC5 || id == FieldCRC16;
    // With crcOrder set and reverse off, the CRC fields are turned round and the others are left
    // alone. With both set it is the other way about. With crcOrder off, the CRC fields stay as
    // stored and every other field is turned, whatever reverse says.
    const bool reversed = crc ? (!reverse && crcOrder) : (reverse || !crcOrder);
    if (reversed)
        bits.MakeReverse();
    return convertBits(ostrelva::CConvertBases(), bits, format);
}

// Turns the text into binary digits, widens them to the field, splits them into a value and a
// don't-care mask and hands both to putField. Text that does not fit the format returns FALSE with
// the packet unchanged. A name is taken as it is, though the format must still lie in 0 to 5.
BOOL CUSBPacket::SetFieldText(int id, const CString& text, int format)
{
    if (!IsPacket() || format < 0 || format > 5)
        return FALSE;
    if (id == FieldName) {
        SetName(text);
        return TRUE;
    }
    // The width stays 0 for port and speed, which are set and left before it is used. The payload
    // is refused here because it is not a header field of fixed width; SetDataText handles it.
    int width = 0;
    if (id == FieldHSynch)
        width = 32;
    else if (id == FieldSynch)
        width = 8;
    else if (id >= FieldPid && id <= FieldCRC16 && id != FieldData)
        width = GetFieldWidth(id);
    else if (id != FieldPort && id != FieldSpeed)
        return FALSE;

    CString bits;
    if (!textToBits(ostrelva::CConvertBases(), text, format, bits))
        return FALSE;
    if (id == FieldPort) {
        SetPort(static_cast<int>(bitsValue(bits)));
        return TRUE;
    }
    if (id == FieldSpeed) {
        // Only the low three bits are kept, so an entered 9 (1001) sets speed 1. A don't-care text
        // reads as 0.
        SetSpeed(static_cast<int>(bitsValue(bits) & 7u));
        return TRUE;
    }

    // Decided before the widening: a text made wholly of 'X' grows with 'X', any other with '0',
    // so that a short number keeps its value.
    const bool allDontCare = allOf(bits, [](char c) { return c == 'X'; });
    bits = ostrelva::CConvertBases::ExtendString(bits, allDontCare ? 'X' : '0', width, true);
    // The header keeps the CRC fields with their bits reversed.
    if (id == FieldCRC5 || id == FieldCRC16)
        bits.MakeReverse();
    // Value and mask are built in step, one bit per digit, and a don't-care bit is 0 in the value
    // and 1 in the mask. "1X0" gives value 100 (4) and mask 010 (2).
    DWORD value = 0;
    DWORD mask = 0;
    for (char c : bits.str()) {
        value = (value << 1) | (c == '1' ? 1u : 0u);
        mask = (mask << 1) | (c == 'X' ? 1u : 0u);
    }

    putField(id, value, mask);
    return TRUE;
}

// Strings the sync field and then each field the packet has together as binary digits, in the
// order of the field ids from FieldPid to FieldCRC16. That order decides the order of the bits, so
// renumbering the ids would change the result.
CString CUSBPacket::GetPacketBits(int syncKind, BOOL reverse) const
{
    if (!IsPacket())
        return CString();
    CString bits = GetFieldText(syncKind == 0 ? FieldSynch : FieldHSynch, 4, reverse);
    for (int id = FieldPid; id <= FieldCRC16; ++id) {
        if (!HasField(id))
            continue;
        // The payload lives in m_payload and not among the header fields, so it is asked for its
        // own text at its place in the sequence.
        if (id == FieldData) {
            bits += m_payload.GetDisplayText(CDataPattern::FormatBinary, reverse, dataBlocks());
            continue;
        }
        // The caller's reverse is not passed on for the CRC fields, because GetFieldText treats
        // their order by a rule of its own.
        const bool crc = id == FieldCRC5 || id == FieldCRC16;
        bits += GetFieldText(id, 4, crc ? FALSE : reverse);
    }
    return bits;
}

// --- payload ------------------------------------------------------------------------

CString CUSBPacket::GetDataText(int format) const
{
    // Format 1 is folded into 0, so both decimal codes ask the payload for the same text.
    return m_payload.GetDisplayText(format == 1 ? 0 : format, FALSE, dataBlocks());
}

// Each format is first brought to binary digits in bin, and the payload is replaced in one step at
// the end. A text that is refused therefore leaves the old payload in place.
BOOL CUSBPacket::SetDataText(const CString& text, int format)
{
    CString bin;
    if (text.IsEmpty()) {
        // An empty text makes an empty payload in every format.
    } else if (isDecimalFormat(format)) {
        if (!allOf(text, isDecimalDigit))
            return FALSE;
        bin = padToBytes(ostrelva::CConvertBases::DecToBin(text.c_str()));
    } else if (isHexFormat(format)) {
        // Here '?' is accepted beside 'X', and either one stands for four don't-care bits.
        if (!allOf(text, [](char c) { return isHexDigitOrX(c) || c == '?'; }))
            return FALSE;
        CString hex = text;
        // An odd count of digits would end in half a byte. The zero goes in front, so "F0F" is
        // stored as 0F 0F.
        if (hex.GetLength() % 2)
            hex.Insert(0, '0');
        for (char c : hex.str())
            bin += (isDontCare(c) || c == '?') ? CString("XXXX") : ostrelva::CConvertBases::Hex1ToBin4(c);
    } else if (isBinaryFormat(format)) {
        if (!allOf(text, isBinaryDigitOrX))
            return FALSE;
        bin = padToBytes(text);
    } else if (format == 7) {
        // Each character becomes one byte and no character is refused, so this format has no
        // failing input.
        for (char c : text.str())
            ostrelva::CConvertBases::ByteToBin(reinterpret_cast<const unsigned char*>(&c), nullptr, bin, 1);
    } else {
        return FALSE;
    }
    m_payload.SetBinText(bin);
    return TRUE;
}

int CUSBPacket::GetDataTextLength(int format) const
{
    // Works from the byte count without building the text: 3 bytes give 6 in hex, 24 in binary and
    // 3 in every other format.
    const int bytes = GetPayloadByteCount();
    if (isHexFormat(format))
        return bytes * 2;
    if (isBinaryFormat(format))
        return bytes * 8;
    return bytes;
}

// --- raw trailer -----------------------------------------------------------------------

CString CUSBPacket::GetRawBytesText(int format, BOOL reverse) const
{
    // m_nRawCount counts hex digits, two to a byte. The bytes are copied out before use, so
    // turning their bits round does not touch the stored trailer.
    const int n = m_nRawCount / 2;
    std::vector<BYTE> bytes(m_pRaw.get(), m_pRaw.get() + (m_pRaw ? n : 0));
    if (reverse && n > 0)
        ostrelva::CConvertBases::ReverseBitsOfBytes(bytes.data(), bytes.data(), n);
    CString text;
    if (format == 0) {
        // The first byte is the lowest: bytes 34 12 (hex) give 0x1234, shown as 4660. Bytes after
        // the eighth are left out, as the number has 64 bits.
        ULONGLONG value = 0;
        for (int i = 0; i < n && i < 8; ++i)
            value |= static_cast<ULONGLONG>(bytes[static_cast<size_t>(i)]) << (8 * i);
        text.Format("%llu", value);
    } else if (isHexFormat(format)) {
        ostrelva::CConvertBases::ByteToHex(bytes.data(), nullptr, text, n);
    } else if (isBinaryFormat(format)) {
        ostrelva::CConvertBases::ByteToBin(bytes.data(), nullptr, text, n);
    }
    return text;
}

BOOL CUSBPacket::SetRawBytesText(const CString& text, int format)
{
    // Every accepted format is brought to upper-case hex digits first, so one loop at the end
    // stores them all. All refusals come before replaceRaw, which keeps the old trailer when the
    // text is bad.
    CString hex = text;
    hex.MakeUpper();
    if (format == 0 || format == 7) {
        if (!allOf(hex, isDecimalDigit))
            return FALSE;
        hex = hex.IsEmpty() ? CString() : ostrelva::CConvertBases::BinToHex(ostrelva::CConvertBases::DecToBin(hex.c_str()));
    } else if (isBinaryFormat(format)) {
        // Don't-care digits are refused here, unlike in SetDataText: the bytes written below have
        // no place for a mask.
        if (!allOf(hex, isBinaryDigit))
            return FALSE;
        hex = hex.IsEmpty() ? CString() : ostrelva::CConvertBases::BinToHex(hex);
    } else if (isHexFormat(format)) {
        if (!allOf(hex, isHexDigit))
            return FALSE;
    } else {
        return FALSE;
    }
    // A last odd digit is dropped, so "ABC" stores the single byte AB. The largest even count that
    // passes is 254 digits, or 127 bytes.
    int count = hex.GetLength();
    if (count % 2)
        --count;
    // The count of digits is kept in one byte.
    if (count > 254)
        return FALSE;
    // Takes the count in digits, not bytes, and must run before the loop, which writes into
    // m_pRaw.
    replaceRaw(count);
    // Relies on the upper-casing above: 'A' is 65 and gives 10, whereas a small 'a' (97) would
    // give 42.
    auto digit = [](char c) { return c > '9' ? c - 55 : c - '0'; };
    for (int i = 0; i < count / 2; ++i)
        m_pRaw[static_cast<size_t>(i)] =
            static_cast<BYTE>((digit(hex.GetAt(2 * i)) << 4) | digit(hex.GetAt(2 * i + 1)));
    return TRUE;
}

// --- times -------------------------------------------------------------------------------

CString CUSBPacket::formatSeconds(double seconds, BOOL grouped) const
{
    // The sign is set aside so that the zeros are padded in behind it: -1.5 becomes
    // "-001.50000000".
    const bool negative = seconds < 0;
    CString text;
    text.Format("%.8f", std::fabs(seconds));
    // Twelve characters are three digits of seconds, the point and eight decimals. Longer values
    // are not cut.
    while (text.GetLength() < 12)
        text.Insert(0, '0');
    if (grouped) {
        // Counted from the end, so the groups stay right for any number of leading digits:
        // "001.23456789" becomes "001.234 567 89".
        const int at = text.GetLength() - 5;
        text.Insert(at, ' ');
        text.Insert(at + 4, ' ');
    }
    return negative ? "-" + text : text;
}

CString CUSBPacket::FormatTime(BOOL grouped) const
{
    return formatSeconds(GetTime(), grouped);
}

CString CUSBPacket::FormatDuration(BOOL grouped) const
{
    return formatSeconds(GetDuration(), grouped);
}

BOOL CUSBPacket::setSeconds(const CString& input, double& seconds) const
{
    CString text = input;
    // Blanks are dropped so that the grouped form made by formatSeconds can be read back.
    text.Remove(' ');
    if (text.IsEmpty())
        return FALSE;
    char* end = nullptr;
    // The whole text must be consumed and the number finite, so "1.5s" and "inf" fail. The output
    // argument is written even then, and callers must go by the result.
    seconds = std::strtod(text.c_str(), &end);
    return (end && *end == '\0' && std::isfinite(seconds)) ? TRUE : FALSE;
}

BOOL CUSBPacket::SetTimeText(const CString& text)
{
    double seconds = 0;
    if (!setSeconds(text, seconds))
        return FALSE;
    // The highest time that still fits the three-digit layout of formatSeconds; a larger one is
    // lowered to it, not refused. SetDurationText has no such limit.
    if (seconds > 999.99999999)
        seconds = 999.99999999;
    SetTime(seconds);
    return TRUE;
}

BOOL CUSBPacket::SetDurationText(const CString& text)
{
    double seconds = 0;
    if (!setSeconds(text, seconds))
        return FALSE;
    SetDuration(seconds);
    return TRUE;
}

CString CUSBPacket::GetEOPText() const
{
    CString text;
    // The length is kept in picoseconds. Divided by 1e12 and multiplied by the rate it gives bits:
    // 166667 ps at 12,000,000 per second shows "2.00". In sampling mode the sampling clock takes
    // the place of the bit rate.
    if (m_bEOPInBits) {
        const double rate = IsSamplingMode() ? static_cast<double>(m_nSamplingClock) : bitRate();
        text.Format("%.2f", static_cast<double>(m_nEOPLength) / 1e12 * rate);
    } else {
        // The result is used as an index into kPsPerUnit, so it must lie in 0 to 4. With 3,
        // nanoseconds, 166667 ps shows "166.667".
        const int unit = GetTimeUnit(1);
        text.Format("%.3f", static_cast<double>(m_nEOPLength) / static_cast<double>(kPsPerUnit[unit]));
    }
    return text;
}

CString CUSBPacket::GetIdleText() const
{
    CString text;
    if (m_bIdleInBits) {
        const double rate = IsSamplingMode() ? static_cast<double>(m_nSamplingClock) : bitRate();
        text.Format("Idle: %.2f Bit(s)", GetIdleTime() * rate);
        return text;
    }
    // The idle time in whole picoseconds, so that the choice of the unit
    // does not depend on rounding.
    const LONGLONG ps = std::llround(GetIdleTime() * 1e12);
    int unit = 0;
    // Picks the first unit the time exceeds, and the comparison is strict: 1001 ps shows as 1.001
    // nanoseconds, while exactly 1000 ps stays in picoseconds. Zero keeps unit 0, seconds.
    if (ps != 0) {
        unit = 4;
        for (int u = 0; u < 4; ++u)
            if (ps > kPsPerUnit[u]) {
                unit = u;
                break;
            }
    }
    text.Format("Idle: %.3f%s", static_cast<double>(ps) / static_cast<double>(kPsPerUnit[unit]),
                VocabularyText(g_szTimeUnitSuffixes, unit));
    return text;
}

CString CUSBPacket::GetVBusVoltageText() const
{
    CString text;
    text.Format("%.2f", static_cast<double>(GetVBusVoltage()));
    return text;
}

CString CUSBPacket::GetVBusCurrentText() const
{
    CString text;
    text.Format("%.2f", static_cast<double>(GetVBusCurrent()));
    return text;
}

// --- type name -------------------------------------------------------------------------

void CUSBPacket::GetTypeName(CString& text, BOOL brief) const
{
    if (!IsPacket()) {
        text = GetEventName(GetEventCode());
        return;
    }
    const int pid = GetPid();
    // The brief form puts handshake and data packets under a common word and leaves other non-host
    // packets blank. Host packets fall through to their full name even when the brief form is
    // asked for.
    if (brief && !IsHostPacket()) {
        if (pid == PidAck || pid == PidNyet || pid == PidNak || pid == PidPre || pid == PidStall)
            text = "Hand Shake";
        else if (pid == PidData0 || pid == PidData1 || pid == PidData2 || pid == PidMData)
            text = "Data";
        else
            text.Empty();
        return;
    }
    // With both flags set the PID is not named, except for PidNoResponse.
    if ((m_dwFlags & FlagNonStandard) && (m_dwFlags & FlagTrigger))
        text = pid == PidNoResponse ? GetPidName(PidNoResponse) : "";
    else
        text = GetPidName(pid);
}

// --- rows ----------------------------------------------------------------------------------

BOOL CUSBPacket::IsRowExpanded() const
{
    // Full height wins over both the row's own state and the view defaults.
    if (m_dwFlags & FlagFullHeight)
        return TRUE;
    return itemrows::ExplicitOrLevel(m_dwFlags, FlagRowStateSet, FlagRowExpanded, m_nViewDefaults, 0x04);
}

void CUSBPacket::SetRowExpanded(BOOL b)
{
    m_dwFlags = itemrows::SetExplicit(m_dwFlags, FlagRowStateSet, FlagRowExpanded, b);
}

void CUSBPacket::SetRowDefaults(BYTE defaults)
{
    // Drops the row's explicit state in either case, so that the row follows the defaults again,
    // with FlagRowExpanded set to match bit 0x04.
    m_nViewDefaults = defaults;
    if (defaults & 0x04) {
        m_dwFlags |= FlagRowExpanded;
        m_dwFlags &= ~static_cast<DWORD>(FlagRowStateSet);
    } else {
        m_dwFlags &= ~static_cast<DWORD>(FlagRowStateSet | FlagRowExpanded);
    }
}

BOOL CUSBPacket::IsDataExpanded() const
{
    return itemrows::ExplicitOrLevel(m_dwFlags, FlagDataStateSet, FlagDataExpanded, m_nViewDefaults, 0x10);
}

void CUSBPacket::SetDataExpanded(BOOL b)
{
    m_dwFlags = itemrows::SetExplicit(m_dwFlags, FlagDataStateSet, FlagDataExpanded, b);
}

void CUSBPacket::SetViewDefaults(BYTE defaults)
{
    // Replaces the same byte that SetRowDefaults stores, but resets just the data flags.
    // IsRowExpanded reads this byte too, so the row can be affected even though its own flags
    // stay.
    m_nViewDefaults = defaults;
    m_dwFlags = itemrows::ResetToLevel(m_dwFlags, FlagDataStateSet, FlagDataExpanded, defaults, 0x10);
}

namespace {

const CDisplaySettings* resolveSettings(const CDisplaySettings* pSettings)
{
    // Can still be null when the program has no settings; callers test the result.
    return pSettings ? pSettings : modelhost::ProgramDisplaySettings();
}

} // namespace

int CUSBPacket::rowHeight(const CDisplaySettings* pSettings)
{
    const CDisplaySettings* settings = resolveSettings(pSettings);
    return settings ? settings->m_nRowHeight : kDefaultRowHeight;
}

int CUSBPacket::firstRowHeight(const CDisplaySettings* pSettings, BOOL bFull) const
{
    // The 5 is added after halving, so a collapsed row of 35 takes 35 / 2 + 5 = 22 and a full one
    // 40.
    const int h = rowHeight(pSettings);
    // A collapsed row is half high, as the transaction and split rows are.
    return ((bFull || IsRowExpanded()) ? h : h / 2) + 5;
}

int CUSBPacket::GetDataRowCount(const CDisplaySettings* pSettings) const
{
    if (!IsDataExpanded())
        return 1;
    // The kind test applies to packets alone; an event whose data is expanded goes on to the count
    // below.
    if (IsPacket() && GetPidKind() != 1)
        return 1;
    const CDisplaySettings* settings = resolveSettings(pSettings);
    if (!settings)
        return 1;
    const CDisplayCell* cell = settings->FindCell(FieldData);
    const int format = cell ? cell->m_nDataFormat : CDisplayCell::Hex;
    // Characters per payload byte in the text: 8 in binary, 1 in format 7, otherwise 2.
    const int perByte = isBinaryFormat(format) ? 8 : format == 7 ? 1 : 2;
    const int perLine = std::max(1, settings->m_nDataBytesPerRow) * perByte;
    const int length = GetDataText(format).GetLength();
    // Rounds up to whole text lines, then sets two lines to each further row. With 16 bytes per
    // line in hex, a text of 80 characters fills 3 lines of 32 and gives 1 + 2 = 3 rows. An empty
    // text gives 1.
    const int lines = (length + perLine - 1) / perLine;
    return 1 + (lines + 1) / 2;
}

int CUSBPacket::GetRowsHeight(const CDisplaySettings* pSettings, BOOL bFull) const
{
    const int rows = GetDataRowCount(pSettings);
    return firstRowHeight(pSettings, bFull) + (rowHeight(pSettings) + 5) * (rows - 1);
}

BOOL CUSBPacket::HitTestRows(int& offset, int& rowCounter, const CDisplaySettings* pSettings, BOOL bFull) const
{
    // On a hit rowCounter ends at the row that was struck. On a miss offset and rowCounter have
    // moved past this packet, so the caller can go on with the next one.
    ++rowCounter;
    const int first = firstRowHeight(pSettings, bFull);
    if (offset <= first)
        return TRUE;
    offset -= first;
    const int pitch = rowHeight(pSettings) + 5;
    const int more = GetDataRowCount(pSettings) - 1;
    if (offset <= pitch * more) {
        // Rounds up, so an offset on a border belongs to the row above it. With a first row and
        // pitch of 40, offset 85 leaves 45 and (45 + 39) / 40 = 2 adds two rows: the third is hit.
        rowCounter += (offset + pitch - 1) / pitch;
        return TRUE;
    }
    offset -= pitch * more;
    rowCounter += more;
    return FALSE;
}

BOOL CUSBPacket::AdvanceRows(int& rows, int& position, const CDisplaySettings* pSettings, BOOL bFull) const
{
    // rows holds what is still to be advanced and position gathers the height passed. A count of
    // zero or less ends the walk at once and leaves position alone.
    if (rows <= 0)
        return TRUE;
    position += firstRowHeight(pSettings, bFull);
    if (--rows == 0)
        return TRUE;
    const int pitch = rowHeight(pSettings) + 5;
    const int more = GetDataRowCount(pSettings) - 1;
    if (rows < more) {
        position += pitch * rows;
        rows = 0;
        return TRUE;
    }
    position += pitch * more;
    rows -= more;
    return FALSE;
}

BOOL CUSBPacket::SkipRows(int& rows, const CDisplaySettings* pSettings, BOOL bFull) const
{
    // Uses the same walk as AdvanceRows with a position that is thrown away, so the two cannot
    // disagree on the row count.
    int position = 0;
    return AdvanceRows(rows, position, pSettings, bFull);
}

int CUSBPacket::GetRowHeightAt(const CDisplaySettings* pSettings, int row, int& counter) const
{
    // A hidden packet takes no height and does not move counter, so counter numbers the visible
    // rows alone.
    if (IsHidden())
        return 0;
    int height = 0;
    // Rows before the wanted one are counted but have height 0. From there on the height depends
    // on the view mode, not on whether the row is expanded.
    if (counter >= row) {
        const CDisplaySettings* settings = resolveSettings(pSettings);
        const int h = rowHeight(pSettings);
        const bool compact = settings && (settings->m_nViewMode == 1 || settings->m_nViewMode == 2);
        height = (compact ? h / 2 : h) + 5;
    }
    ++counter;
    return height;
}
