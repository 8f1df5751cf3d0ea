// Conversion between the suite's 8-bit text and UTF-8.
//
// Stored texts, string tables and CString contents are 8-bit, Windows-1252
// where not ASCII. They are converted once, where they meet the display
// (platform/wx/Text.h) or another UTF-8 interface.
//
// Windows-1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D unassigned; they map
// to the C1 control of the same value (U+0081 ...) and back, so every 8-bit
// text survives a round trip unchanged. On the way back, a code point with
// no Windows-1252 byte, and every malformed UTF-8 sequence, becomes '?'.
#pragma once

#include "platform/CString.h"

#include <string>
#include <string_view>

namespace platform {

// A read-only text argument that accepts every string type of the suite.
class TextArg
{
public:
    TextArg(const char* s) : m_view(s ? std::string_view(s) : std::string_view()) {}
    TextArg(std::string_view s) : m_view(s) {}
    TextArg(const std::string& s) : m_view(s) {}
    TextArg(const CString& s) : m_view(s.str()) {}

    std::string_view view() const { return m_view; }
    operator std::string_view() const { return m_view; }

private:
    std::string_view m_view;
};

// The Unicode code point of one Windows-1252 byte.
char32_t Cp1252ToCodePoint(unsigned char byte);

// The Windows-1252 byte of a code point, or -1 when it has none.
int CodePointToCp1252(char32_t codePoint);

// Windows-1252 text to UTF-8.
std::string Cp1252ToUtf8(TextArg text);

// UTF-8 to Windows-1252 text; see above for what cannot be converted.
std::string Utf8ToCp1252(TextArg text);

// True when the text is well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool IsValidUtf8(TextArg text);

// True when every byte is below 0x80.
bool IsAscii(TextArg text);

} // namespace platform
