/*
 * Turns typed decimal, hex, binary or character text into bit strings, with a don't-care mask
 * where asked, and converts between integers and their digit text. The public extract methods trim
 * the text and choose a reader by radix. Hex and character text is first spelled out as a string
 * of 0, 1 and X, shortened by dropLeading where that applies, and then handed to the binary
 * readers, which alone decide which character becomes which bit. Decimal text goes through a
 * 64-bit number instead. The readers return 1 when the text was accepted and 0 when it was
 * refused.
 */
#include "common/AdvAnlzTools.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// The bit count of a pattern: n bits given by the text, fitted to the
// minimum m and maximum M.
DWORD fitBits(DWORD n, DWORD m, DWORD M)
{
    // A zero minimum means no lower limit, and a zero maximum with it means no limit at all: (12,
    // 0, 0) gives 12 and (12, 0, 8) gives 8.
    if (m == 0) {
        if (M != 0 && M < n)
            n = M;
        return n;
    }
    // A maximum below the minimum, including 0, is raised to it, so the result is then exactly the
    // minimum: (12, 8, 0) gives 8, and so does (3, 8, 0).
    if (M < m)
        M = m;
    if (n < m)
        n = m;
    else if (n > M)
        n = M;
    return n;
}

CString trimmedUpper(const CString& text)
{
    // Works on a copy, so the caller's text stays as typed. The upper case matters to
    // hexToBinaryText, which knows the don't-care digit only as a capital X.
    CString t(text);
    t.Trim();
    t.MakeUpper();
    return t;
}

bool allOf(const std::string& s, const char* set)
{
    // Empty text passes for every set, so a reader that treats empty text specially has to test
    // for it separately.
    return s.find_first_not_of(set) == std::string::npos;
}

// A signed 64-bit decimal number of digits only (the run time's reading: a
// number too large for 64 bits gives the largest one).
LONGLONG readDecimal(const std::string& digits)
{
    // Empty text counts as 0, which makes an empty decimal entry a valid zero.
    if (digits.empty())
        return 0;
    errno = 0;
    return std::strtoll(digits.c_str(), nullptr, 10);
}

const char* const kNibbles[16] = {"0000", "0001", "0010", "0011", "0100", "0101", "0110", "0111",
                                  "1000", "1001", "1010", "1011", "1100", "1101", "1110", "1111"};

int hexDigitValue(char c)
{
    // Both letter cases are accepted because HexToInt passes its text on without changing the
    // case.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The four binary characters of each hex digit, most significant first; X
// becomes XXXX, and, when allowed, ? becomes ????. False on any other
// character.
bool hexToBinaryText(const std::string& hex, bool allowX, bool allowQuestion, std::string& bin)
{
    // On a refused character bin is left partly filled; callers must not use it after false.
    bin.clear();
    bin.reserve(hex.size() * 4);
    for (char c : hex) {
        const int v = hexDigitValue(c);
        if (v >= 0)
            bin += kNibbles[v];
        else if (c == 'X' && allowX)
            bin += "XXXX";
        else if (c == '?' && allowQuestion)
            bin += "????";
        else
            return false;
    }
    return true;
}

// With order 0, a bit count below the bits the digits give drops the
// leading 4 - (n mod 4) binary characters.
void dropLeading(std::string& bin, DWORD digitBits, BitTextOrder order, DWORD minBits, DWORD maxBits)
{
    // Three hex digits give 12 characters; with a limit of 10 bits, 4 - (10 mod 4) = 2 characters
    // go and 10 stay. With a limit of 8 a whole digit of 4 goes. At most four characters are ever
    // dropped here, so a much smaller limit is met only by the cut in ExtractBinMaskedData. The
    // other order is left alone, as that cut already takes its surplus from the left.
    const DWORD n = fitBits(digitBits, minBits, maxBits);
    if (n < digitBits && order == BitTextLsbLeft) {
        const size_t drop = std::min<size_t>(4 - (n % 4), bin.size());
        bin.erase(0, drop);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Pattern parsers

int CAdvAnlzTools::ExtractData(const CString& text, unsigned char radix, CAdvAnlzData& out, BitTextOrder order,
                               DWORD minBits, DWORD maxBits) const
{
    // A radix not listed below returns 0 and leaves the output untouched.
    const CString t = trimmedUpper(text);
    switch (radix) {
    case 0:
        return ExtractDecData(t, out, minBits, maxBits);
    case 2:
        return ExtractHexData(t, out, order, minBits, maxBits);
    case 4:
        return ExtractBinData(t, out, order);
    default:
        return 0;
    }
}

int CAdvAnlzTools::ExtractMaskedData(const CString& text, unsigned char radix, CAdvAnlzData& data,
                                     CAdvAnlzData& mask, BitTextOrder order, DWORD minBits, DWORD maxBits) const
{
    const CString t = trimmedUpper(text);
    switch (radix) {
    case 0:
        return ExtractDecMaskedData(t, data, mask, minBits, maxBits);
    case 2:
    case 3:
        return ExtractHexMaskedData(t, data, mask, order, minBits, maxBits);
    case 4:
    case 5:
        return ExtractBinMaskedData(t, data, mask, order, minBits, maxBits);
    default:
        return 0;
    }
}

int CAdvAnlzTools::ExtractMaskedData(const CString& text, unsigned char radix, CAdvAnlzMaskedField& out,
                                     const CAdvAnlzMaskedField& current, BitTextOrder order, DWORD minBits,
                                     DWORD maxBits) const
{
    // The decimal and binary forms do not need the current value; the hex and character forms use
    // it to fill in each ? of the text.
    switch (radix) {
    case 0:
    case 4:
    case 5: {
        const CString t = trimmedUpper(text);
        CAdvAnlzData data, mask;
        const int ok = radix == 0 ? ExtractDecMaskedData(t, data, mask, minBits, maxBits)
                                  : ExtractBinMaskedData(t, data, mask, order, minBits, maxBits);
        if (!ok) {
            // Refused text empties the output field, where the hex reader instead leaves minBits
            // don't-care bits.
            out.SetData(CAdvAnlzData());
            return 0;
        }
        // The data must go in before the mask: SetMask sizes the mask to the data already in the
        // field, and only a mask of that same length replaces the old one outright.
        out.SetData(data);
        out.SetMask(mask);
        return ok;
    }
    case 2:
    case 3:
        return ExtractHexMaskedData(trimmedUpper(text), out, current, order, minBits, maxBits);
    case 7:
    case 8: {
        // Trimmed but not upper-cased, because here each character stands for its own code and a
        // change of case would change the bits.
        CString t(text);
        t.Trim();
        return ExtractASCIIMaskedData(t, out, current, order, minBits, maxBits);
    }
    default:
        return 0;
    }
}

int CAdvAnlzTools::ExtractBinData(const CString& text, CAdvAnlzData& out, BitTextOrder order) const
{
    const std::string& s = text.str();
    if (!allOf(s, "01"))
        return 0;
    const DWORD n = static_cast<DWORD>(s.size());
    // Reached only after the character check, so refused text leaves the output as it was. Empty
    // text passes the check and gives an empty bit string.
    out.Clean();
    out.Resize(n);
    for (DWORD p = 0; p < n; ++p)
        if (s[p] == '1') {
            // With BitTextLsbLeft the leftmost character is bit 0, otherwise it is the top bit:
            // "100" sets bit 0 in the first case and bit 2 in the second. Only the 1 characters
            // are written; the other bits rely on Resize supplying zeros after Clean.
            const DWORD bit = order == BitTextLsbLeft ? p : n - 1 - p;
            out.SetBits(1, bit, bit + 1);
        }
    return 1;
}

int CAdvAnlzTools::ExtractBinMaskedData(const CString& text, CAdvAnlzData& data, CAdvAnlzData& mask,
                                        BitTextOrder order, DWORD minBits, DWORD maxBits) const
{
    std::string s = text.str();
    if (!allOf(s, "01Xx"))
        return 0;
    const DWORD length = static_cast<DWORD>(s.size());
    // Empty text is not a special case here: with a minimum of 8 it is padded to eight zeros, all
    // significant, whereas empty hex text gives don't-care bits.
    const DWORD n = fitBits(length, minBits, maxBits);
    if (n > length) {
        // Padding is significant zeros, not X. With the top bit on the left, "101" and a minimum
        // of 8 become "00000101", which is still 5.
        s.insert(0, n - length, '0');
    } else if (n < length) {
        // Drop the characters that would become bits n and above.
        if (order == BitTextLsbLeft)
            s.resize(n);
        else
            s.erase(0, length - n);
    }
    data.Clean();
    mask.Clean();
    data.Resize(n);
    mask.Resize(n);
    // An X sets only the mask bit and leaves the data bit 0, so data and mask always have the same
    // length n and a don't-care bit never carries a 1 in the data.
    for (DWORD p = 0; p < n; ++p) {
        const DWORD bit = order == BitTextLsbLeft ? p : n - 1 - p;
        if (s[p] == '1')
            data.SetBits(1, bit, bit + 1);
        else if (s[p] == 'X' || s[p] == 'x')
            mask.SetBits(1, bit, bit + 1);
    }
    return 1;
}

int CAdvAnlzTools::ExtractHexData(const CString& text, CAdvAnlzData& out, BitTextOrder order, DWORD minBits,
                                  DWORD maxBits) const
{
    const std::string& s = text.str();
    if (s.empty()) {
        out.Clean();
        return 1;
    }
    std::string bin;
    if (!hexToBinaryText(s, false, false, bin))
        return 0;
    // The binary reader called next takes no limits, so this is the only place where minBits and
    // maxBits affect the result.
    dropLeading(bin, static_cast<DWORD>(4 * s.size()), order, minBits, maxBits);
    return ExtractBinData(CString(std::move(bin)), out, order);
}

int CAdvAnlzTools::ExtractHexMaskedData(const CString& text, CAdvAnlzData& data, CAdvAnlzData& mask,
                                        BitTextOrder order, DWORD minBits, DWORD maxBits) const
{
    const std::string& s = text.str();
    // Empty text means "anything": minBits zero bits, all marked don't-care. With minBits 0 both
    // outputs are empty.
    if (s.empty()) {
        data.Clean();
        data.Resize(minBits);
        mask.Clean();
        mask.Resize(minBits);
        mask.SetBits(1, 0, minBits);
        return 1;
    }
    std::string bin;
    // The ? digit is refused in this form, since there is no current value to take its bits from.
    // Refusal leaves data and mask unchanged.
    if (!hexToBinaryText(s, true, false, bin))
        return 0;
    dropLeading(bin, static_cast<DWORD>(4 * s.size()), order, minBits, maxBits);
    return ExtractBinMaskedData(CString(std::move(bin)), data, mask, order, minBits, maxBits);
}

int CAdvAnlzTools::ExtractHexMaskedData(const CString& text, CAdvAnlzMaskedField& out,
                                        const CAdvAnlzMaskedField& current, BitTextOrder order, DWORD minBits,
                                        DWORD maxBits) const
{
    // Shared result for empty and refused text: minBits bits, all don't-care. Only the return
    // value tells the two cases apart.
    const auto emptyValue = [&] {
        CAdvAnlzData data;
        data.Resize(minBits);
        out.SetData(data);
        out.ResetMask();
    };
    const std::string& s = text.str();
    if (s.empty()) {
        emptyValue();
        return 1;
    }
    std::string bin;
    if (!hexToBinaryText(s, true, true, bin)) {
        emptyValue();
        return 0;
    }
    if (s.find('?') != std::string::npos) {
        // A ? takes the bits under the k-th partly masked digit of the
        // current value.
        const std::string H = current.ToString(2, order, 0).str();
        // The current value is read out in full before the output is written. Each hex digit at
        // index q of H must line up with the four characters at 4 * q of B, so an incomplete
        // leading group is filled up with X.
        std::string B = current.ToString(4, order, 0).str();
        if (B.size() % 4 != 0)
            B.insert(0, 4 - B.size() % 4, 'X');
        size_t h = 0;
        for (size_t p = 0; p < s.size(); ++p) {
            if (s[p] != '?')
                continue;
            // Pairing goes by count, not by position. With a current value of "A?3", whose binary
            // text is "10101X010011", the text "B?" pairs its ? with the digit at index 1, takes
            // "1X01" and becomes "10111X01". A ? with no partner stays XXXX.
            std::string bits = "XXXX";
            const size_t q = h < H.size() ? H.find('?', h) : std::string::npos;
            if (q != std::string::npos) {
                // Searching on from the next digit makes each ? of the text consume one partly
                // masked digit of the current value.
                h = q + 1;
                if (4 * q + 4 <= B.size())
                    bits = B.substr(4 * q, 4);
            } else {
                // Moves past the end so that the remaining ? characters skip the search and also
                // become XXXX.
                h = H.size();
            }
            bin.replace(4 * p, 4, bits);
        }
    }
    dropLeading(bin, static_cast<DWORD>(4 * s.size()), order, minBits, maxBits);
    CAdvAnlzData data, mask;
    if (!ExtractBinMaskedData(CString(std::move(bin)), data, mask, order, minBits, maxBits)) {
        emptyValue();
        return 0;
    }
    // Data before mask, since SetMask measures the mask against the field's data.
    out.SetData(data);
    out.SetMask(mask);
    return 1;
}

int CAdvAnlzTools::ExtractASCIIMaskedData(const CString& text, CAdvAnlzMaskedField& out,
                                          const CAdvAnlzMaskedField& current, BitTextOrder order, DWORD minBits,
                                          DWORD maxBits) const
{
    const std::string& s = text.str();
    // As with hex, empty text gives minBits don't-care bits rather than a zero-length value.
    if (s.empty()) {
        CAdvAnlzData data;
        data.Resize(minBits);
        out.SetData(data);
        out.ResetMask();
        return 1;
    }
    std::string bin;
    bin.reserve(8 * s.size());
    // Each character becomes its eight-bit code, so X is an ordinary character here, not a
    // don't-care mark. A ? first gets its own code, 00111111, and may be replaced below.
    for (char c : s) {
        const auto v = static_cast<unsigned char>(c);
        bin += kNibbles[v >> 4];
        bin += kNibbles[v & 0x0F];
    }
    if (s.find('?') != std::string::npos) {
        // A ? takes the eight bits of the character under the k-th partly
        // masked digit of the current value.
        const std::string H = current.ToString(2, order, 0).str();
        std::string B = current.ToString(4, order, 0).str();
        if (B.size() % 4 != 0)
            B.insert(0, 4 - B.size() % 4, 'X');
        // Tells whether the whole current value is shown as one character; its bits then start at
        // the beginning of B whichever hex digit held the ?.
        const bool singleCharacter = current.ToString(8, order, 0).GetLength() == 1;
        size_t h = 0;
        bool pairing = true;
        for (size_t p = 0; p < s.size() && pairing; ++p) {
            if (s[p] != '?')
                continue;
            const size_t found = h < H.size() ? H.find('?', h) : std::string::npos;
            if (found == std::string::npos) {
                // The first ? without a partner is 0; later ones stay the
                // character's own code.
                bin.replace(8 * p, 8, "00000000");
                pairing = false;
                continue;
            }
            h = found + 1;
            // Two hex digits make one character, so the index is rounded down to the first digit
            // of its pair: a ? found at index 3 gives q = 2 and takes the eight binary characters
            // from 8 on.
            const size_t q = singleCharacter ? 0 : found & ~static_cast<size_t>(1);
            std::string bits;
            // A current value of a single hex digit has only four binary characters; it is widened
            // to a full character with zeros on the left.
            if (B.size() == 4)
                bits = "0000" + B;
            else if (4 * q < B.size())
                bits = B.substr(4 * q, 8);
            // Keeps the replacement exactly eight characters long, so the offsets 8 * p of later
            // characters stay right.
            if (bits.size() < 8)
                bits.insert(0, 8 - bits.size(), '0');
            bin.replace(8 * p, 8, bits);
        }
    }
    dropLeading(bin, static_cast<DWORD>(8 * s.size()), order, minBits, maxBits);
    CAdvAnlzData data, mask;
    ExtractBinMaskedData(CString(std::move(bin)), data, mask, order, minBits, maxBits);
    out.SetData(data);
    out.SetMask(mask);
    return 1;
}

// The number of bits needed to write v without leading zeros, at least 1: 0 gives 1, 5 gives 3 and
// 255 gives 8. A negative value has its top bit set, hence 64.
DWORD CAdvAnlzTools::GetDecimalLength(LONGLONG v)
{
    if (v < 0)
        return 64;
    DWORD n = 1;
    for (auto u = static_cast<ULONGLONG>(v) >> 1; u != 0; u >>= 1)
        ++n;
    return n;
}

int CAdvAnlzTools::ExtractDecData(const CString& text, CAdvAnlzData& out, DWORD /*minBits*/, DWORD maxBits) const
{
    const std::string& s = text.str();
    if (!allOf(s, "0123456789"))
        return 0;
    const LONGLONG v = readDecimal(s);
    // A nonzero maxBits is the width itself, not just a ceiling: "5" gives 8 bits with maxBits 8
    // but 3 bits with maxBits 0. Empty text is read as 0.
    const DWORD n = maxBits != 0 ? maxBits : GetDecimalLength(v);
    out.SetData(static_cast<ULONGLONG>(v), static_cast<unsigned char>(n));
    return 1;
}

int CAdvAnlzTools::ExtractDecMaskedData(const CString& text, CAdvAnlzData& data, CAdvAnlzData& mask,
                                        DWORD /*minBits*/, DWORD maxBits) const
{
    const std::string& s = text.str();
    if (allOf(s, "0123456789")) {
        const LONGLONG v = readDecimal(s);
        const DWORD n = maxBits != 0 ? maxBits : GetDecimalLength(v);
        data.SetData(static_cast<ULONGLONG>(v), static_cast<unsigned char>(n));
        // A plain number has no don't-care bits, so the mask is all zeros and as long as the data.
        mask.Clean();
        mask.Resize(data.GetLength());
        return 1;
    }
    // Decimal digits do not map to separate bits, so only text made wholly of X can be masked; a
    // mix such as "1X" is refused. Empty text never gets here, as it already passed the digit
    // test.
    if (allOf(s, "X")) {
        // Without a maximum, the width is what the largest number of that many digits needs: "XX"
        // stands for up to 99 and gives 7 bits, "XXX" for up to 999 and gives 10.
        const DWORD n = maxBits != 0 ? maxBits : GetDecimalLength(readDecimal(std::string(s.size(), '9')));
        data.Clean();
        data.Resize(n);
        mask.Clean();
        mask.Resize(n);
        mask.SetBits(1, 0, n);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Integer text helpers

int CAdvAnlzTools::Char2Int(char c) const
{
    // Meant for 0 to 9 and capital A to F; there is no check, and any other character yields just
    // its distance from '0'.
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return c - '0';
}

CString CAdvAnlzTools::Int2Str(int v) const
{
    // Four digits is the minimum width, not a limit: 31 gives "001f", while 0x12345 gives all five
    // digits.
    CString text;
    text.Format("%04x", static_cast<unsigned>(v));
    return text;
}

int CAdvAnlzTools::Str2Int(const CString& text) const
{
    // Reads at most the first four characters, leftmost most significant: "001F" gives 31. Empty
    // text gives 0.
    int v = 0;
    for (int i = 0; i < text.GetLength() && i < 4; ++i)
        v = v * 16 + Char2Int(text[i]);
    return v;
}

// ---------------------------------------------------------------------------
// CBitWiseOperator

CString CBitWiseOperator::IntToHex(ULONGLONG v, int n) const
{
    // Catches negative widths too, which would turn into a huge size in the cast below.
    if (n < 1)
        return CString();
    std::string text(static_cast<size_t>(n), '0');
    // Fills from the right; stopping at 16 digits keeps the shift below 64. A larger n leaves
    // zeros on the left, a smaller one loses the high digits: 0x1AB with n = 2 gives "AB".
    for (int i = 0; i < n && i < 16; ++i)
        text[static_cast<size_t>(n - 1 - i)] = "0123456789ABCDEF"[(v >> (4 * i)) & 0xF];
    return CString(std::move(text));
}

CString CBitWiseOperator::IntToBin(ULONGLONG v, int n) const
{
    if (n < 1)
        return CString();
    std::string text(static_cast<size_t>(n), '0');
    // The limit of 64 keeps the shift within the width of the value; positions beyond it stay '0'.
    for (int i = 0; i < n && i < 64; ++i)
        if ((v >> i) & 1)
            text[static_cast<size_t>(n - 1 - i)] = '1';
    return CString(std::move(text));
}

CString CBitWiseOperator::IntToDec(ULONGLONG v, int n) const
{
    if (n < 1)
        return CString();
    std::string text(static_cast<size_t>(n), '0');
    // Takes digits from the low end until the value or the room runs out, so 1234 with n = 3 gives
    // "234" and 7 with n = 3 gives "007".
    for (int i = n - 1; i >= 0 && v != 0; --i) {
        text[static_cast<size_t>(i)] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    return CString(std::move(text));
}

DWORD CBitWiseOperator::BinToInt(const CString& text) const
{
    // Keeps the low 32 bits of the 64-bit result.
    return static_cast<DWORD>(BinToInt64(text));
}

ULONGLONG CBitWiseOperator::BinToInt64(const CString& text) const
{
    ULONGLONG v = 0;
    // Any character other than '1' counts as a 0 bit, an X included. Past 64 characters the
    // earliest ones are shifted out and the last 64 decide the value.
    for (int i = 0; i < text.GetLength(); ++i)
        v = v * 2 + (text[i] == '1' ? 1 : 0);
    return v;
}

DWORD CBitWiseOperator::DecToInt(const CString& text) const
{
    DWORD v = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        // A character that is not a digit still takes up a decimal place, as 0: "1x2" gives 102.
        // Values too large for 32 bits wrap around.
        v = v * 10 + ((c >= '0' && c <= '9') ? static_cast<DWORD>(c - '0') : 0);
    }
    return v;
}

DWORD CBitWiseOperator::HexToInt(const CString& text) const
{
    DWORD v = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const int d = hexDigitValue(text[i]);
        // A character that is not a hex digit counts as 0 but keeps its place; past eight digits
        // only the last eight remain.
        v = v * 16 + static_cast<DWORD>(d < 0 ? 0 : d);
    }
    return v;
}

DWORD CBitWiseOperator::HexToInt(const CString& text, int n) const
{
    const DWORD v = HexToInt(text);
    if (n <= 0)
        return 0;
    // Handled apart because shifting a 32-bit value by 32 or more is undefined. Below that the low
    // n bits are kept: "FF" with n = 5 gives 31.
    if (n >= 32)
        return v;
    return v & ((DWORD(1) << n) - 1);
}

BYTE CBitWiseOperator::Reverse(BYTE v) const
{
    BYTE r = 0;
    // Bit i moves to bit 7 - i, so 0x01 becomes 0x80 and 0x16 becomes 0x68.
    for (int i = 0; i < 8; ++i)
        if (v & (1u << i))
            r = static_cast<BYTE>(r | (0x80u >> i));
    return r;
}

WORD CBitWiseOperator::Reverse16(WORD v) const
{
    // Mirroring 16 bits means mirroring each byte and also swapping the two: 0x0001 becomes
    // 0x8000.
    return static_cast<WORD>((Reverse(static_cast<BYTE>(v)) << 8) | Reverse(static_cast<BYTE>(v >> 8)));
}

CString CBitWiseOperator::ExtendZeroLeft(const CString& text, int n) const
{
    // Text that already has n or more characters yields an empty string, not the text itself, so a
    // caller has to tell that case apart.
    if (text.GetLength() >= n)
        return CString();
    return CString('0', n - text.GetLength()) + text;
}

CString CBitWiseOperator::DeleteZeroLeft(const CString& text) const
{
    CString t(text);
    // Text made only of zeros becomes empty; no last zero is kept.
    t.TrimLeft('0');
    return t;
}
