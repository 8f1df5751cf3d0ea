/*
 * Decides which keys and pasted texts an entry field takes for its radix or entry type, and
 * converts between such text and a number. A key is judged before it enters the text: by the
 * character alone where that is enough, or, for floats, by the whole text that TextAfterKey says
 * it would give. A paste is judged by its whole result through CheckInitText. No state is kept
 * between calls, so the caller passes the current text and selection each time.
 */
#include "common/EntryFilters.h"

#include "common/AdvAnlzTools.h"
#include "platform/Encoding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace framlet {

namespace {

bool isDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char32_t c)
{
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool isX(char32_t c)
{
    return c == 'X' || c == 'x';
}

// The letters of the C run time's letter test.
bool isLetter(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

template <class Pred>
bool allOf(const CString& text, Pred pred)
{
    // Empty text passes. The cast to unsigned char keeps a byte such as 0xE9 at 233 where char is
    // signed, instead of letting it widen to a huge code point.
    const std::string& s = text.str();
    return std::all_of(s.begin(), s.end(), [&](char c) { return pred(static_cast<unsigned char>(c)); });
}

int clampIndex(int i, int length)
{
    return std::clamp(i, 0, length);
}

// The truncated 32-bit integer of a number; out-of-range values saturate
// and NaN is 0.
int truncatedInt(float value)
{
    // NaN must go first: it fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value))
        return 0;
    // The limit is 2^31, which a float holds exactly; the next float below it is 2147483520, which
    // fits an int.
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

std::optional<CString> TextAfterKey(const EntryTextState& state, const EntryKey& key)
{
    char32_t ch = key.ch;
    // The keypad's decimal key may send a comma, and IsFloatText counts only the point.
    if (key.keypad && (ch == ',' || ch == '.'))
        ch = '.';
    // The text holds one Windows-1252 byte per character, so a character without such a byte gives
    // no result, and the float checks refuse it.
    const int byte = platform::CodePointToCp1252(ch);
    if (byte < 0)
        return std::nullopt;
    const int length = state.text.GetLength();
    // The selection may run backwards or past the text. With "1234", a selection from 3 to 1 and
    // the key 9, the bytes 1 to 3 are replaced and the result is "194".
    const int start = clampIndex(std::min(state.selStart, state.selEnd), length);
    const int end = clampIndex(std::max(state.selStart, state.selEnd), length);
    std::string text = state.text.str();
    text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), 1, static_cast<char>(byte));
    return CString(std::move(text));
}

// --- radix entry ----------------------------------------------------------------

KeyVerdict RadixKeyVerdict(int radix, const EntryKey& key, const EntryTextState& state)
{
    const char32_t c = key.ch;
    // Typing a question mark is refused for every radix, although CheckDecimal and
    // CheckHexadecimalX let one stand in a text set or pasted whole.
    if (c == '?')
        return KeyVerdict::Refuse;
    bool accepted = false;
    switch (radix) {
    case RadixDec:
        accepted = isDigit(c);
        break;
    case RadixFloat: {
        // The character alone cannot decide here: a point is fine in "15", refused in "1.5", and
        // fine again when the selection it replaces holds the old point.
        const std::optional<CString> after = TextAfterKey(state, key);
        accepted = after && IsFloatText(*after, true);
        break;
    }
    case RadixHex:
        accepted = isHexDigit(c);
        break;
    case RadixHexX:
        accepted = isHexDigit(c) || isX(c);
        break;
    case RadixBin:
        accepted = c == '0' || c == '1';
        break;
    case RadixBinX:
        accepted = c == '0' || c == '1' || isX(c);
        break;
    case RadixName:
    case RadixASCII: {
        const int start = std::min(state.selStart, state.selEnd);
        // A keypad digit is refused when the caret or selection begins at the start of the text;
        // the same digit from the main keys is accepted there.
        accepted = platform::CodePointToCp1252(c) >= 0 && !(key.keypad && isDigit(c) && start <= 0);
        break;
    }
    default:
        return KeyVerdict::AcceptUnfiltered;
    }
    return accepted ? KeyVerdict::Accept : KeyVerdict::Refuse;
}

BOOL CheckDecimal(const CString& text)
{
    // Wider than the key filter, which lets only digits through for RadixDec: "12X?" passes here.
    return allOf(text, [](char32_t c) { return isDigit(c) || isX(c) || c == '?'; });
}

BOOL CheckFloat(const CString&)
{
    return TRUE;
}

BOOL CheckHexadecimal(const CString& text)
{
    return allOf(text, isHexDigit);
}

BOOL CheckHexadecimalX(const CString& text)
{
    return allOf(text, [](char32_t c) { return isHexDigit(c) || isX(c) || c == '?'; });
}

BOOL CheckBinary(const CString& text)
{
    return allOf(text, [](char32_t c) { return c == '0' || c == '1'; });
}

BOOL CheckBinaryX(const CString& text)
{
    return allOf(text, [](char32_t c) { return c == '0' || c == '1' || isX(c); });
}

BOOL CheckASCII(const CString& text)
{
    return text.Find('?') < 0;
}

BOOL CheckBCDX(const CString& text)
{
    return allOf(text, isDigit);
}

BOOL IsBCD(const EntryKey& key)
{
    return key.keypad && isDigit(key.ch) ? TRUE : FALSE;
}

BOOL CheckInitText(int radix, const CString& text)
{
    // Empty text passes before the radix is looked at, so even an unknown radix accepts it; any
    // other text with an unknown radix is refused.
    if (text.IsEmpty())
        return TRUE;
    switch (radix) {
    case RadixDec:
        return CheckDecimal(text);
    case RadixFloat:
    case RadixBCD:
        return CheckFloat(text);
    case RadixHex:
        return CheckHexadecimal(text);
    case RadixHexX:
        return CheckHexadecimalX(text);
    case RadixBin:
        return CheckBinary(text);
    case RadixBinX:
        return CheckBinaryX(text);
    case RadixName:
    case RadixASCII:
        return CheckASCII(text);
    default:
        return FALSE;
    }
}

std::optional<CString> PasteResult(int radix, const EntryTextState& state, const std::string& clip)
{
    // The clipboard text ends at its first null byte; whatever follows is not pasted.
    const std::string pasted = clip.substr(0, std::min(clip.size(), std::strlen(clip.c_str())));
    const int length = state.text.GetLength();
    const int start = clampIndex(std::min(state.selStart, state.selEnd), length);
    const int end = clampIndex(std::max(state.selStart, state.selEnd), length);
    std::string text = state.text.str();
    text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), pasted);
    CString result(std::move(text));
    // The result is tested, not the clip alone. Pasting "2F" over the 0 of "10" gives "12F", which
    // RadixHex accepts and RadixBin refuses; the caller then gets nullopt.
    if (!CheckInitText(radix, result))
        return std::nullopt;
    return result;
}

bool IsDecimalString(const CString& text)
{
    // Like CheckDecimal but without the question mark. Empty text passes, as in the other tests
    // built on allOf.
    return allOf(text, [](char32_t c) { return isDigit(c) || isX(c); });
}

bool IsHexString(const CString& text)
{
    return allOf(text, isHexDigit);
}

bool IsHexStringX(const CString& text, bool allowQuestion)
{
    return allOf(text, [&](char32_t c) { return isHexDigit(c) || isX(c) || (allowQuestion && c == '?'); });
}

bool IsBinaryString(const CString& text)
{
    return allOf(text, [](char32_t c) { return c == '0' || c == '1'; });
}

bool IsBinaryStringX(const CString& text)
{
    return allOf(text, [](char32_t c) { return c == '0' || c == '1' || isX(c); });
}

bool HasValidContent(const CString& text, int radix, bool allowQuestion)
{
    switch (radix) {
    case RadixDec:
        return IsDecimalString(text);
    case RadixHex:
        return IsHexString(text);
    case RadixHexX:
        return IsHexStringX(text, allowQuestion);
    case RadixBin:
        return IsBinaryString(text);
    case RadixBinX:
        return IsBinaryStringX(text);
    case RadixName:
    case RadixASCII:
        return true;
    // RadixFloat and RadixBCD have no case above and end here, unlike in CheckInitText.
    default:
        return false;
    }
}

UINT EditCharLimit(int radix, UINT bits)
{
    // Needed because the decimal formula below would give 1 for zero bits.
    if (bits == 0)
        return 0;
    switch (radix) {
    // For 8 bits, 2.4 rounds down to 2 and gives 3 digits, enough for 255; for 32 bits, 9.6 gives
    // 10, enough for 4294967295.
    case RadixDec:
        // The digits of 2^bits - 1: as many as 2^bits has, which is never a
        // power of ten.
        return static_cast<UINT>(std::floor(bits * 0.30102999566398119521)) + 1;
    case RadixHex:
    case RadixHexX:
        // Rounds up to whole hexadecimal digits of 4 bits: 9 bits need 3. The ASCII case does the
        // same with 8 bits, so 9 bits need 2 characters.
        return (bits + 3) / 4;
    case RadixASCII:
        return (bits + 7) / 8;
    default:
        return bits;
    }
}

const char* RadixIndicatorText(int radix)
{
    switch (radix) {
    case RadixDec:
        return "(D)";
    case RadixHex:
    case RadixHexX:
        return "(H)";
    case RadixBin:
    case RadixBinX:
        return "(B)";
    case RadixBCD:
    case RadixName:
    case RadixASCII:
        return "(T)";
    default:
        return "(?)";
    }
}

// --- numeric entry ----------------------------------------------------------------

bool IsFloatText(const CString& text, bool allowSpaces)
{
    int points = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c == '.') {
            // Only a second point fails. No digit is required, so an empty text and a lone point
            // pass, which lets the user start with the point; signs and exponents are refused.
            if (++points > 1)
                return false;
        } else if (!(isDigit(static_cast<unsigned char>(c)) || (allowSpaces && c == ' '))) {
            return false;
        }
    }
    return true;
}

bool EntryTypeAdmitsKey(int type, const EntryKey& key, const EntryTextState& state, bool comboBox)
{
    const char32_t c = key.ch;
    switch (type) {
    case 0:
        return isDigit(c);
    case 1: {
        const std::optional<CString> after = TextAfterKey(state, key);
        // A combo box allows no spaces, and as the whole text is tested, a space already in it
        // makes every further key fail unless the key replaces it.
        return after && IsFloatText(*after, !comboBox);
    }
    case 2:
        return isHexDigit(c);
    case 3:
        return isHexDigit(c) || isX(c);
    case 4:
        return c == '0' || c == '1';
    case 5:
        return c == '0' || c == '1' || isX(c);
    case 6:
        // The first character must be a letter and digits may follow; a combo box takes letters
        // only, at any position.
        if (comboBox || std::min(state.selStart, state.selEnd) <= 0)
            return isLetter(c);
        return isLetter(c) || isDigit(c);
    default:
        return true;
    }
}

// --- numbers ------------------------------------------------------------------------

std::optional<CString> NumberToEntryText(int radix, float value)
{
    const CBitWiseOperator bits;
    const int whole = truncatedInt(value);
    // Going through LONGLONG extends the sign, so -1 becomes sixteen F digits in hexadecimal,
    // while the decimal case passes it as the 32-bit 4294967295.
    const auto wide = static_cast<ULONGLONG>(static_cast<LONGLONG>(whole));
    switch (radix) {
    case RadixDec:
        return bits.DeleteZeroLeft(bits.IntToDec(static_cast<DWORD>(whole), 10));
    case RadixHex:
    case RadixHexX:
        return bits.DeleteZeroLeft(bits.IntToHex(wide, 16));
    case RadixBin:
    case RadixBinX:
        return bits.DeleteZeroLeft(bits.IntToBin(wide, 64));
    case RadixFloat:
        // Negative values end here as well as zero and NaN.
        if (std::isnan(value) || static_cast<double>(value) < 0.00001)
            return CString("0.00");
        // The small addition protects the two decimals that EntryTextToNumber reads back. A float
        // 0.29 is really 0.28999999; with the addition the text starts 0.29001 when rounded, so
        // cutting after two decimals gives 0.29 and not 0.28.
        return FormatString("%.10g", static_cast<double>(value) + 0.00001);
    default:
        return std::nullopt;
    }
}

float EntryTextToNumber(int radix, const CString& text)
{
    const CBitWiseOperator bits;
    switch (radix) {
    case RadixDec: {
        // Characters other than digits are skipped, so "1x2" gives 12. The sum is kept in double
        // and rounded once at the end; a float holds whole numbers exactly only up to 16777216, so
        // "16777217" comes back as 16777216.
        double value = 0;
        for (int i = 0; i < text.GetLength(); ++i)
            if (isDigit(static_cast<unsigned char>(text[i])))
                value = value * 10 + (text[i] - '0');
        return static_cast<float>(value);
    }
    case RadixFloat: {
        double value = 0;
        int i = 0;
        for (; i < text.GetLength() && text[i] != '.'; ++i)
            if (isDigit(static_cast<unsigned char>(text[i])))
                value = value * 10 + (text[i] - '0');
        double scale = 0.1;
        int fraction = 0;
        // The first step skips the point; without one, i is already past the end and the loop does
        // not run. Digits after the second are cut, not rounded: "3.149" gives 3.14.
        for (++i; i < text.GetLength() && fraction < 2; ++i)
            if (isDigit(static_cast<unsigned char>(text[i]))) {
                value += (text[i] - '0') * scale;
                scale /= 10;
                ++fraction;
            }
        return static_cast<float>(value);
    }
    case RadixHex:
        return static_cast<float>(bits.HexToInt(text));
    case RadixBin:
        return static_cast<float>(bits.BinToInt(text));
    default:
        return 0.0f;
    }
}

} // namespace framlet
