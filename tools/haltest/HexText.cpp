/*
 * Converts between the text of entry fields and numbers or bytes. The position checks and their
 * messages let a caller refuse bad text first; the readers themselves report no error and always
 * return some value. They differ in how they treat odd lengths, stray characters and numbers that
 * are too large, so they are not interchangeable.
 */
#include "tools/haltest/HexText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace brenlow {

// Formats twice: the first pass only measures, the second writes. The first pass uses up its
// argument list, hence the copy. A formatting error gives an empty string.
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool IsHexDigit(char c)
{
    return HexDigitValue(c) >= 0;
}

static bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Counts from 1 so that the result can go straight into NotHexMessage.
std::optional<size_t> FirstNonHexDigit(const std::string& text, bool allowBlanks)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (!IsHexDigit(text[i]) && !(allowBlanks && IsBlank(text[i])))
            return i + 1;
    return std::nullopt;
}

std::optional<size_t> FirstNonDecimalDigit(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return i + 1;
    return std::nullopt;
}

std::string NotHexMessage(size_t position, const char* fieldName)
{
    return Format("Character %zu of %s is not a hexadecimal digit.", position, fieldName);
}

std::string NotDecimalMessage(size_t position, const char* fieldName)
{
    return Format("Character %zu of %s is not a decimal digit.", position, fieldName);
}

std::string WithoutBlanks(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (!IsBlank(c))
            out += c;
    return out;
}

// "ABC" is padded to "0ABC" and reads as 0xABC. Beyond eight digits the first ones are shifted
// out, so "123456789" gives 0x23456789. A character that is no digit counts as 0.
DWORD ValueReading(const std::string& text)
{
    const std::string even = text.size() % 2 ? "0" + text : text;
    DWORD value = 0;
    for (char c : even)
        value = (value << 4) | static_cast<DWORD>(std::max(HexDigitValue(c), 0));
    return value;
}

// Padding comes before the first two characters are taken: "7" gives 0x07, but "ABC" becomes
// "0ABC" and gives 0x0A.
BYTE ByteReading(const std::string& text)
{
    if (text.empty())
        return 0;
    const std::string even = text.size() % 2 ? "0" + text : text;
    return static_cast<BYTE>((std::max(HexDigitValue(even[0]), 0) << 4) | std::max(HexDigitValue(even[1]), 0));
}

std::vector<BYTE> ConfigurationBytes(const std::string& text)
{
    std::vector<BYTE> bytes(8, 0);
    // The second test demands a whole pair, so "12345" fills 0x12 and 0x34 and drops the 5.
    for (size_t i = 0; i < 8 && 2 * i + 1 < text.size(); ++i)
        bytes[i] = ByteReading(text.substr(2 * i, 2));
    return bytes;
}

// The result is shorter than count when the text runs out; it is not filled up with zeros.
std::vector<BYTE> HexPairs(const std::string& text, size_t count)
{
    std::vector<BYTE> bytes;
    for (size_t i = 0; bytes.size() < count && i + 1 < text.size(); i += 2)
        bytes.push_back(ByteReading(text.substr(i, 2)));
    return bytes;
}

// The separator also follows the last byte: 0A and FF with a space give "0A FF ".
std::string BytesAsHex(const BYTE* bytes, size_t count, const char* separator)
{
    std::string text;
    text.reserve(count * 3);
    for (size_t i = 0; i < count; ++i)
        text += Format("%02X%s", bytes[i], separator);
    return text;
}

// "0x1F" gives 31 and "12G4" gives 0x12. Only leading blanks are skipped; a later one ends the
// number. Past eight digits the last eight remain.
DWORD ReadHexNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        i += 2;
    DWORD value = 0;
    for (; i < text.size() && IsHexDigit(text[i]); ++i)
        value = (value << 4) | static_cast<DWORD>(HexDigitValue(text[i]));
    return value;
}

DWORD ReadDecimal(const std::string& text)
{
    // strtoull sets errno on overflow but never clears it, so an old ERANGE would look like a new
    // one.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps the value round, so a text with a '-' anywhere reads
    // as 0.
    if (end == text.c_str() || (!text.empty() && text.find('-') != std::string::npos))
        return 0;
    // Too large a number is clamped: "5000000000" gives 4294967295.
    if (errno == ERANGE || value > std::numeric_limits<DWORD>::max())
        return std::numeric_limits<DWORD>::max();
    return static_cast<DWORD>(value);
}

// Unlike ReadDecimal this accepts negative numbers, and a value found outside the int range reads
// as 0 instead of being clamped.
int ReadInt(const std::string& text)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return 0;
    return static_cast<int>(value);
}

} // namespace brenlow
