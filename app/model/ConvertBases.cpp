#include "app/model/ConvertBases.h"

#include <array>
#include <cstring>

namespace ostrelva {

namespace {

bool isWildcard(char c)
{
    return c == 'X' || c == 'x' || c == '?';
}

unsigned char reverseByte(unsigned char b)
{
    unsigned char r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r = static_cast<unsigned char>(r | (0x80u >> i));
    return r;
}

} // namespace

BOOL CConvertBases::IsPatternInRange(const CString& pattern, ULONGLONG low, ULONGLONG high)
{
    const int n = pattern.GetLength();
    if (n == 0)
        return TRUE;
    if (low > high)
        return FALSE;
    // Digits above the sixteenth can only be 0 for a value of 64 bits.
    const int width = n < 16 ? n : 16;
    for (int i = 0; i < n - width; ++i)
        if (!isWildcard(pattern.GetAt(i)) && HexCharToInt(pattern.GetAt(i)) != 0)
            return FALSE;
    const ULONGLONG largest = width == 16 ? ~0ULL : (1ULL << (4 * width)) - 1;
    if (low > largest)
        return FALSE;
    if (high > largest)
        high = largest;

    // Walk the digits from the most significant, keeping which of the four
    // states (still equal to the low bound's digits, still equal to the high
    // bound's digits) some matching prefix can be in.
    std::array<bool, 4> reachable{};  // index: atLow * 2 + atHigh
    reachable[3] = true;
    for (int i = 0; i < width; ++i) {
        const int shift = 4 * (width - 1 - i);
        const int lowDigit = static_cast<int>((low >> shift) & 0xF);
        const int highDigit = static_cast<int>((high >> shift) & 0xF);
        const char c = pattern.GetAt(n - width + i);
        const bool any = isWildcard(c);
        const int fixed = HexCharToInt(c);
        std::array<bool, 4> next{};
        for (int state = 0; state < 4; ++state) {
            if (!reachable[static_cast<size_t>(state)])
                continue;
            const bool atLow = state & 2, atHigh = state & 1;
            const int from = atLow ? lowDigit : 0;
            const int to = atHigh ? highDigit : 15;
            for (int d = any ? from : fixed; d <= (any ? to : fixed); ++d) {
                if (d < from || d > to)
                    continue;
                next[static_cast<size_t>((atLow && d == lowDigit) * 2 + (atHigh && d == highDigit))] = true;
            }
        }
        reachable = next;
    }
    for (bool r : reachable)
        if (r)
            return TRUE;
    return FALSE;
}

BOOL CConvertBases::IsValidPattern(const CString& text, unsigned char radix, DWORD length)
{
    if (length != 0xFFFFFFFFu && static_cast<DWORD>(text.GetLength()) != length)
        return FALSE;
    for (char c : text.str()) {
        const bool hexDigit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        const bool dontCare = c == 'X' || c == 'x';
        switch (radix) {
        case 2:
            if (!hexDigit)
                return FALSE;
            break;
        case 3:
            if (!hexDigit && !dontCare)
                return FALSE;
            break;
        case 5:
            if (c != '0' && c != '1' && !dontCare)
                return FALSE;
            break;
        default:
            break;
        }
    }
    return TRUE;
}

void CConvertBases::ReverseBitsOfBytes(unsigned char* out, const unsigned char* in, int count)
{
    if (!out || !in)
        return;
    for (int i = 0; i < count; ++i)
        out[i] = reverseByte(in[i]);
}

void CConvertBases::ReverseBitString(unsigned char* out, const unsigned char* in, int bits)
{
    if (!out || !in || bits <= 0)
        return;
    std::memset(out, 0, static_cast<size_t>((bits + 7) / 8));
    for (int i = 0; i < bits; ++i) {
        if ((in[i / 8] >> (i % 8)) & 1) {
            const int o = bits - 1 - i;
            out[o / 8] = static_cast<unsigned char>(out[o / 8] | (1u << (o % 8)));
        }
    }
}

CString CConvertBases::ReverseByteOrderOfText(const CString& text, unsigned char radix)
{
    int group = 1;
    if (radix == 2 || radix == 3)
        group = 2;
    else if (radix == 4 || radix == 5)
        group = 8;
    const int length = text.GetLength();
    if (length % group != 0)
        return text;
    std::string reversed;
    reversed.reserve(static_cast<size_t>(length));
    for (int start = length - group; start >= 0; start -= group)
        reversed += text.str().substr(static_cast<size_t>(start), static_cast<size_t>(group));
    return CString(std::move(reversed));
}

CString CConvertBases::FitLength(const CString& s, int n)
{
    if (s.GetLength() >= n)
        return s.Left(n);
    return CString('0', n - s.GetLength()) + s;
}

void CConvertBases::PatternToValueAndMask(const CString& bin, DWORD* value, DWORD* mask)
{
    CString valueText(bin), maskText(bin);
    valueText.Replace('X', '0');
    valueText.Replace('x', '0');
    maskText.Replace('1', '0');
    maskText.Replace('X', '1');
    maskText.Replace('x', '1');
    if (value)
        *value = _btoi32(valueText);
    if (mask)
        *mask = _btoi32(maskText);
}

} // namespace ostrelva
