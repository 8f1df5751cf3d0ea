/*
 * Converts numbers between binary, hexadecimal, decimal and character texts, one character or one
 * group of four at a time. Binary to hex pads the text to whole groups and maps each through
 * Bin4ToHex1char; hex to binary maps each digit through Hex1ToBin4. Conversions to a number go
 * through binaryValue or HexCharToInt. Input that cannot be converted raises no error: it shows up
 * in the result as '?', 0 or an empty text, so callers that must tell the difference test with
 * IsBin or IsHex first. Nothing is kept between calls.
 */
#include "common/ConvertBases.h"

#include <cstdlib>
#include <cstring>

namespace {

const char* const kBinaryNibbles[16] = {"0000", "0001", "0010", "0011", "0100", "0101", "0110", "0111",
                                        "1000", "1001", "1010", "1011", "1100", "1101", "1110", "1111"};

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool isDontCare(char c)
{
    return c == 'X' || c == 'x';
}

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The value of a binary text of only '0' and '1'; false for any other
// character. Bits above 64 are lost.
bool binaryValue(const CString& bin, ULONGLONG& value)
{
    // An empty text succeeds with 0. On failure value holds the digits read so far, so callers
    // must look at the return value before using it.
    value = 0;
    for (char c : bin.str()) {
        if (c != '0' && c != '1')
            return false;
        value = (value << 1) | static_cast<ULONGLONG>(c == '1');
    }
    return true;
}

// The text extended at its front to whole groups of four: with 'X' when the
// characters of the incomplete first group are all 'X', else with '0'.
CString extendToGroups(const CString& text, bool zerosOnly)
{
    // Only an upper-case 'X' is recognised, so callers upper-case the text first. "X0110" becomes
    // "XXXX0110", while "X10110" becomes "00X10110" because its first group is mixed.
    const int partial = text.GetLength() % 4;
    if (partial == 0)
        return text;
    char fill = '0';
    if (!zerosOnly) {
        fill = 'X';
        for (int i = 0; i < partial; ++i) {
            if (text.GetAt(i) != 'X') {
                fill = '0';
                break;
            }
        }
    }
    return CString(fill, 4 - partial) + text;
}

// "XX1010" is extended to "XXXX1010" and gives "XA"; with zerosOnly it becomes "00XX1010" and
// gives "?A", since the first group is then mixed.
CString binToHexGroups(const CString& bin, bool zerosOnly)
{
    CString upperBin(bin);
    upperBin.MakeUpper();
    const CString full = extendToGroups(upperBin, zerosOnly);
    std::string hex;
    hex.reserve(static_cast<size_t>(full.GetLength() / 4));
    for (int i = 0; i < full.GetLength(); i += 4)
        hex += CConvertBases::Bin4ToHex1char(full.Mid(i, 4));
    return CString(std::move(hex));
}

} // namespace

// --- digits and groups ----------------------------------------------------------

int CConvertBases::HexCharToInt(char c)
{
    // '0' is left to the final return, which also serves every character that is no hex digit. A
    // caller that must tell them apart needs isHexDigit.
    if (c >= '1' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

CString CConvertBases::Hex1ToBin4(char c)
{
    // Tested before the lookup because HexCharToInt gives 0 for a bad character, which would
    // otherwise read as "0000".
    if (isHexDigit(c))
        return kBinaryNibbles[HexCharToInt(c)];
    if (c == 'X')
        return "XXXX";
    if (c == 'x')
        return "xxxx";
    return "????";
}

CString CConvertBases::Hex1ToBin4(const CString& digit)
{
    if (digit.GetLength() != 1)
        return "????";
    const char c = digit.GetAt(0);
    // Folds 'x' to upper case here, as the overload for a single character keeps its case.
    return isDontCare(c) ? CString("XXXX") : Hex1ToBin4(c);
}

CString CConvertBases::Bin4ToHex1(const CString& group)
{
    return CString(Bin4ToHex1char(group));
}

char CConvertBases::Bin4ToHex1char(const CString& group)
{
    if (group.GetLength() != 4)
        return '?';
    int allX = 0;
    for (int i = 0; i < 4; ++i)
        allX += isDontCare(group.GetAt(i)) ? 1 : 0;
    // Four don't-care digits make one 'X'. A mixed group such as "1X00" fails in binaryValue below
    // and gives '?'.
    if (allX == 4)
        return 'X';
    ULONGLONG value = 0;
    if (!binaryValue(group, value))
        return '?';
    // Four binary digits give at most 15, so the index stays within the text.
    return "0123456789ABCDEF"[value];
}

CString CConvertBases::_i8ToHex(unsigned char value)
{
    return FormatString("%02X", value);
}

// --- whole texts --------------------------------------------------------------------

CString CConvertBases::BinToHex(const CString& bin, bool /*flag*/)
{
    return binToHexGroups(bin, false);
}

CString CConvertBases::BinToHex2(const CString& bin, int digits, bool zeros)
{
    const CString hex = binToHexGroups(bin, zeros);
    if (digits == -1)
        return hex;
    // "10110" gives "16": fitted to 4 digits it is "0016", to 1 digit "6". The filling is '0' even
    // before a leading 'X'.
    return ExtendString(hex, '0', digits, true);
}

CString CConvertBases::HexToBin(const CString& hex, int bits)
{
    std::string bin;
    bin.reserve(static_cast<size_t>(hex.GetLength()) * 4);
    for (char c : hex.str())
        bin += Hex1ToBin4(c).str();
    if (bits == -1)
        return CString(std::move(bin));
    // Cutting drops the most significant digits: "1F" is "00011111", and 5 bits of it are "11111".
    return ExtendString(CString(std::move(bin)), '0', bits, true);
}

CString CConvertBases::HexToBin(const CString& hex, const CString& current)
{
    CString upperCurrent(current);
    upperCurrent.MakeUpper();
    // Grouped just as BinToHex groups, so that digit i of its hex text stands for characters 4i to
    // 4i + 3 here. Current "1X0110" becomes "001X0110" and is shown as "?6". If that is edited to
    // "?7", the '?' takes back "001X" and the '7' adds "0111".
    const CString groups = extendToGroups(upperCurrent, false);
    std::string bin;
    bin.reserve(static_cast<size_t>(hex.GetLength()) * 4);
    for (int i = 0; i < hex.GetLength(); ++i) {
        const char c = hex.GetAt(i);
        if (c == '?' && 4 * i + 4 <= groups.GetLength())
            bin += groups.Mid(4 * i, 4).str();
        else
            bin += Hex1ToBin4(c).str();
    }
    CString result(std::move(bin));
    // Takes off the digits the grouping added: "001X0111" is cut back to the six of the current
    // pattern, "1X0111".
    if (current.GetLength() < result.GetLength())
        result = result.Right(current.GetLength());
    return result;
}

CString CConvertBases::Base1ToBase2(NumBaseEnum from, NumBaseEnum to, const CString& text)
{
    if (from == Binary && to == Hexadecimal)
        return BinToHex(text);
    if (from == Hexadecimal && to == Binary)
        return HexToBin(text, -1);
    return text;
}

CString CConvertBases::BinToDec(const CString& bin)
{
    // A text with a don't-care digit or with more than 64 digits gives "0".
    return FormatString("%llu", _btoi64(bin));
}

CString CConvertBases::DecToBin(const char* dec)
{
    if (!dec)
        return IntToBin(0LL);
    const char* p = dec;
    // White space is skipped here, although strtoll and strtoull skip it too, because the sign has
    // to be seen to choose between them.
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    // Signed parsing makes a too large negative number stop at the lowest 64-bit value. The result
    // is two's complement, so "-1" gives 64 ones.
    if (*p == '-')
        return IntToBin(std::strtoll(p, nullptr, 10));
    // Unsigned, so that every 64-bit value can be typed; too large saturates.
    const unsigned long long value = std::strtoull(p, nullptr, 10);
    // The cast keeps the bit pattern, and IntToBin reads it as unsigned again, so values above the
    // signed range come out right.
    return IntToBin(static_cast<LONGLONG>(value));
}

CString CConvertBases::DecToBin(const CString& dec, int n)
{
    // Cutting keeps the low digits without notice: "300" in 8 digits is "00101100", which is 44.
    // "-1" gives "11111111".
    return ExtendString(DecToBin(dec.c_str()), '0', n, true);
}

CString CConvertBases::HexToDec(const CString& hex)
{
    ULONGLONG value = 0;
    // 'X' and '?' count as the digit 0, so "1X" gives 16. Past 16 significant digits the value
    // wraps and only the last 16 count.
    for (char c : hex.str())
        value = value * 16 + static_cast<ULONGLONG>(HexCharToInt(c));
    return FormatString("%llu", value);
}

CString CConvertBases::IntToDec(LONGLONG value)
{
    return FormatString("%lld", value);
}

CString CConvertBases::IntToBin(LONGLONG value)
{
    // Unsigned, so that the shift brings in zeros and the loop ends for negative values too.
    ULONGLONG v = static_cast<ULONGLONG>(value);
    // The loop below writes no digit for 0.
    if (v == 0)
        return "0";
    char digits[64];
    int n = 0;
    while (v) {
        // Filled from the end, as the lowest digit comes first: 6 writes '0', '1', '1' at places
        // 63, 62 and 61, and the text "110" starts at 64 - 3. At most 64 digits are written, so
        // the array suffices and needs no terminator.
        digits[63 - n++] = (v & 1) ? '1' : '0';
        v >>= 1;
    }
    return CString(digits + 64 - n, n);
}

CString CConvertBases::IntToBin(ULONGLONG value, int n)
{
    if (n <= 0)
        return CString();
    std::string bin(static_cast<size_t>(n), '0');
    // Stops at 64 because a shift by the full width or more is undefined; places further left keep
    // their '0'.
    for (int i = 0; i < n && i < 64; ++i)
        if ((value >> i) & 1)
            bin[static_cast<size_t>(n - 1 - i)] = '1';
    return CString(std::move(bin));
}

CString CConvertBases::IntToHex(LONGLONG value, int n)
{
    if (n <= 0)
        return CString();
    const ULONGLONG v = static_cast<ULONGLONG>(value);
    std::string hex(static_cast<size_t>(n), '0');
    // Sixteen digits hold all 64 bits. With a larger n the extra front digits stay '0' even for a
    // negative value; with a smaller one the front is lost, so 0x1A3 in two digits is "a3".
    for (int i = 0; i < n && i < 16; ++i)
        hex[static_cast<size_t>(n - 1 - i)] = "0123456789abcdef"[(v >> (4 * i)) & 0xF];
    return CString(std::move(hex));
}

void CConvertBases::IntToString(LONGLONG value, char* buffer, int n)
{
    if (!buffer)
        return;
    const ULONGLONG v = static_cast<ULONGLONG>(value);
    // The caller provides room for n characters. Places from 64 up get '0', also for a negative
    // value, and testing i first keeps the shift in range.
    for (int i = 0; i < n; ++i)
        buffer[n - 1 - i] = (i < 64 && ((v >> i) & 1)) ? '1' : '0';
}

CString CConvertBases::BinToTxt(const CString& bin)
{
    std::string text;
    // A group holding a don't-care digit becomes the character '?', as _btoi8 returns that for it.
    // A group of eight zeros puts a null character into the text.
    for (int i = 0; i + 8 <= bin.GetLength(); i += 8)
        text += static_cast<char>(_btoi8(bin.Mid(i, 8)));
    return CString(std::move(text));
}

CString CConvertBases::TxtToHex(const CString& text)
{
    std::string hex;
    hex.reserve(static_cast<size_t>(text.GetLength()) * 2);
    for (char c : text.str()) {
        // Plain char may be signed; without the cast a byte from 0x80 up could give a negative
        // index.
        const auto b = static_cast<unsigned char>(c);
        hex += "0123456789ABCDEF"[b >> 4];
        hex += "0123456789ABCDEF"[b & 0xF];
    }
    return CString(std::move(hex));
}

CString CConvertBases::HexToTxt(const CString& hex)
{
    std::string text;
    // A lone last digit is a group of its own: its value is the character.
    for (int i = 0; i < hex.GetLength(); i += 2)
        text += static_cast<char>(htoi(hex.Mid(i, 2)));
    return CString(std::move(text));
}

void CConvertBases::HexToByte(const CString& hex, unsigned char* data, unsigned char* mask)
{
    // The caller's buffers must hold this many bytes. An odd last digit is ignored, unlike in
    // HexToTxt.
    const int count = hex.GetLength() / 2;
    if (count == 0 || !data)
        return;
    // Needed because the loop only sets bits and never clears one.
    std::memset(data, 0, static_cast<size_t>(count));
    if (mask)
        std::memset(mask, 0, static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char high = hex.GetAt(2 * i);
        const char low = hex.GetAt(2 * i + 1);
        // "1X" gives data 0x10 and mask 0x0F. Without a mask an 'X' reads as 0, and '?' reads as 0
        // with its mask bits left clear.
        if (isDontCare(high)) {
            if (mask)
                mask[i] |= 0xF0;
        } else {
            data[i] |= static_cast<unsigned char>(HexCharToInt(high) << 4);
        }
        if (isDontCare(low)) {
            if (mask)
                mask[i] |= 0x0F;
        } else {
            data[i] |= static_cast<unsigned char>(HexCharToInt(low));
        }
    }
}

void CConvertBases::ByteToHex(const unsigned char* data, const unsigned char* mask, CString& out, int count)
{
    if (!data || count <= 0)
        return;
    std::string& text = out.str();
    text.reserve(text.size() + static_cast<size_t>(count) * 2);
    // Data 0xA5 with mask 0x0F gives "AX", with mask 0x0C "A?": a hex digit cannot show which of
    // its bits are don't-care. ByteToBin keeps that detail.
    auto digit = [](unsigned value, unsigned maskNibble) {
        if (maskNibble == 0xF)
            return 'X';
        if (maskNibble != 0)
            return '?';
        return "0123456789ABCDEF"[value];
    };
    for (int i = 0; i < count; ++i) {
        const unsigned m = mask ? mask[i] : 0;
        text += digit(data[i] >> 4, m >> 4);
        text += digit(data[i] & 0xF, m & 0xF);
    }
}

void CConvertBases::ByteToBin(const unsigned char* data, const unsigned char* mask, CString& out, int count)
{
    if (!data || count <= 0)
        return;
    std::string& text = out.str();
    text.reserve(text.size() + static_cast<size_t>(count) * 8);
    for (int i = 0; i < count; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            // The mask wins over the data bit: data 0x81 with mask 0x01 gives "1000000X".
            if (mask && ((mask[i] >> bit) & 1))
                text += 'X';
            else
                text += ((data[i] >> bit) & 1) ? '1' : '0';
        }
    }
}

void CConvertBases::BinToByte(const CString& bin, unsigned char* data, unsigned char* mask)
{
    const int count = bin.GetLength() / 8;
    if (count == 0 || !data)
        return;
    std::memset(data, 0, static_cast<size_t>(count));
    if (mask)
        std::memset(mask, 0, static_cast<size_t>(count));
    for (int i = 0; i < count * 8; ++i) {
        const char c = bin.GetAt(i);
        // Digit 10 falls in byte 1 with the bit 0x80 >> 2 = 0x20. Any character but '1' and the
        // don't-care ones leaves both bits 0.
        const auto bit = static_cast<unsigned char>(0x80 >> (i % 8));
        if (c == '1')
            data[i / 8] |= bit;
        else if (isDontCare(c) && mask)
            mask[i / 8] |= bit;
    }
}

CString CConvertBases::ExtendString(const CString& s, char c, int n, bool left)
{
    // Cutting keeps the right end whichever side is padded: "10110" cut to 3 is "110", while "101"
    // padded on the right to 5 with '0' is "10100".
    if (s.GetLength() > n)
        return s.Right(n);
    const CString fill(c, n - s.GetLength());
    return left ? fill + s : s + fill;
}

CString CConvertBases::ExtendZeroLeft(const CString& s)
{
    const int partial = s.GetLength() % 4;
    return partial ? CString('0', 4 - partial) + s : s;
}

CString CConvertBases::Complement(const CString& bin)
{
    std::string result;
    result.reserve(static_cast<size_t>(bin.GetLength()));
    for (char c : bin.str()) {
        if (c == '0')
            result += '1';
        else if (c == '1')
            result += '0';
        else if (isDontCare(c))
            result += 'X';
        else
            return CString();
    }
    // One bad character drops the whole result, and an empty text also gives an empty one, so the
    // caller cannot tell the two apart by the result.
    return CString(std::move(result));
}

// --- tests and numbers ------------------------------------------------------------

BOOL CConvertBases::IsBin(const CString& text, int allowX)
{
    for (char c : text.str())
        if (c != '0' && c != '1' && !(allowX && isDontCare(c)))
            return FALSE;
    return TRUE;
}

BOOL CConvertBases::IsHex(const CString& text)
{
    for (char c : text.str())
        if (!isHexDigit(c) && !isDontCare(c) && c != '?')
            return FALSE;
    return TRUE;
}

int CConvertBases::btoi(const CString& bin)
{
    ULONGLONG value = 0;
    if (!binaryValue(bin, value))
        return 0;
    // The length is not limited here: "100000001" keeps its low 8 bits and gives 1, where _btoi8
    // gives 0 for nine digits.
    return static_cast<int>(value & 0xFF);
}

unsigned char CConvertBases::_btoi8(const CString& bin)
{
    // Length is checked first, so a text that is too long gives 0 even if it also has a bad
    // character.
    if (bin.GetLength() > 8)
        return 0;
    ULONGLONG value = 0;
    if (!binaryValue(bin, value))
        return '?';
    return static_cast<unsigned char>(value);
}

DWORD CConvertBases::_btoi32(const CString& bin)
{
    ULONGLONG value = 0;
    // The length limit ensures that the cast below loses no bits.
    if (bin.GetLength() > 32 || !binaryValue(bin, value))
        return 0;
    return static_cast<DWORD>(value);
}

ULONGLONG CConvertBases::_btoi64(const CString& bin)
{
    ULONGLONG value = 0;
    if (bin.GetLength() > 64 || !binaryValue(bin, value))
        return 0;
    return value;
}

int CConvertBases::htoi(const CString& hex)
{
    // Unsigned, so that a long text wraps without undefined behaviour and keeps its last eight
    // digits. "FFFFFFFF" is returned as -1.
    DWORD value = 0;
    for (char c : hex.str())
        value = value * 16 + static_cast<DWORD>(HexCharToInt(c));
    return static_cast<int>(value);
}

int CConvertBases::GetDigitsNo(int value)
{
    // Wider than int, because negating the lowest int would overflow; that value has 10 digits.
    long long v = value;
    if (v < 0)
        v = -v;
    int digits = 1;
    while (v >= 10) {
        v /= 10;
        ++digits;
    }
    return digits;
}

BOOL CConvertBases::Match(const CString& a, const CString& b)
{
    if (a.GetLength() != b.GetLength())
        return FALSE;
    for (int i = 0; i < a.GetLength(); ++i) {
        const char x = a.GetAt(i), y = b.GetAt(i);
        // Apart from 'X' and 'x' the case counts, so 'a' does not match 'A'. A '?' matches only
        // itself or a don't-care.
        if (x != y && !isDontCare(x) && !isDontCare(y))
            return FALSE;
    }
    return TRUE;
}

BOOL CConvertBases::MatchExt(const CString& text, const CString& pattern)
{
    if (text.GetLength() < pattern.GetLength())
        return FALSE;
    for (int i = 0; i < pattern.GetLength(); ++i) {
        // Upper-casing both sides ignores case and leaves a single form of 'X' to test for.
        const char x = upper(text.GetAt(i)), y = upper(pattern.GetAt(i));
        if (x != y && x != 'X' && y != 'X')
            return FALSE;
    }
    // A final 'X' stands for all that follows: "12AB" matches "1X" but not "12".
    if (text.GetLength() > pattern.GetLength())
        return upper(pattern.GetAt(pattern.GetLength() - 1)) == 'X' ? TRUE : FALSE;
    return TRUE;
}
