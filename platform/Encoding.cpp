/*
 * Converts text between Windows-1252 and UTF-8 through single code points. One direction looks up
 * each byte's code point and appends its UTF-8 form; the other decodes a sequence, then searches
 * the same table backwards. The decoder moves the caller's position forward even on failure, so
 * the loops over it end. Validation runs that decoder too, and so rejects exactly what conversion
 * treats as malformed.
 */
#include "platform/Encoding.h"

#include <array>
#include <optional>

namespace platform {
namespace {

// Code points of 0x80..0x9F; the unassigned bytes keep their C1 value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Does not check cp: callers must pass a valid code point.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at pos. On success advances pos past it; on a
// malformed sequence advances pos by one byte and returns nothing.
std::optional<char32_t> decodeUtf8(std::string_view s, size_t& pos)
{
    // Reads s[pos] unchecked, so pos must be below s.size().
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int extra;
    char32_t cp;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ++pos;
        return std::nullopt;
    }
    // The remaining length counts the lead byte: E2 82 at the end leaves 2 bytes with extra = 2,
    // so it is cut short.
    if (s.size() - pos <= static_cast<size_t>(extra)) {
        ++pos;
        return std::nullopt;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + static_cast<size_t>(i)]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return std::nullopt;
        }
        // E2 82 AC builds 0x2, 0x82, then 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // min catches overlong forms: C0 80 yields 0, below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return std::nullopt;
    }
    pos += static_cast<size_t>(extra) + 1;
    return cp;
}

} // namespace

char32_t Cp1252ToCodePoint(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHigh[byte - 0x80];
    return byte;
}

int CodePointToCp1252(char32_t cp)
{
    // 0x80..0x9F must go through the table: U+0081 is found there, but U+0080 is not and gives -1.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp)
            return static_cast<int>(0x80 + i);
    return -1;
}

std::string Cp1252ToUtf8(TextArg arg)
{
    const std::string_view text = arg;
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text)
        appendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1252(TextArg arg)
{
    const std::string_view text = arg;
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const auto cp = decodeUtf8(text, pos);
        // Tests whether a value is present, not whether it is nonzero, so U+0000 stays a zero
        // byte.
        const int byte = cp ? CodePointToCp1252(*cp) : -1;
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

bool IsValidUtf8(TextArg arg)
{
    const std::string_view text = arg;
    size_t pos = 0;
    while (pos < text.size())
        if (!decodeUtf8(text, pos))
            return false;
    return true;
}

bool IsAscii(TextArg arg)
{
    // The cast matters where char is signed, as bytes from 0x80 up would compare as negative.
    for (char c : arg.view())
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace platform
