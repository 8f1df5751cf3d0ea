// The bytes of a table report file (.rpt) as the layout gives them, field by
// field, for golden-byte tests and for files the window tests open.
#pragma once

#include "support/ArchiveBytes.h"

#include <string>

namespace reporttest {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;

// A text in a zero-padded field of the signature header.
inline Bytes Field(const char* text, size_t size)
{
    Bytes b(text, text + std::string(text).size());
    b.resize(size, 0);
    return b;
}

// The signature header: family, type and version, then 64 reserved bytes.
inline Bytes Header(const char* type = "Report", const char* version = "2")
{
    return Concat({Field("USB", 64), Field(type, 64), Field(version, 16), Bytes(64, 0)});
}

inline Bytes Int(int v)
{
    return Le32(static_cast<DWORD>(v));
}

// The eleven words of the default page setup, in their stored order: word
// A, word B, extent width and height, top row, left column, right margin,
// the reserved word, background colour, default text colour, word C.
inline Bytes PageSetup()
{
    return Concat({Le32(1), Le32(1), Int(798), Int(1128), Int(0), Int(0), Int(5), Le32(0), Le32(0xE6FFFF), Le32(4),
                   Le32(1)});
}

// A text as the archive stores it: a length byte under 255 characters.
inline Bytes Text(const std::string& text)
{
    Bytes b(text.begin(), text.end());
    b.insert(b.begin(), static_cast<BYTE>(text.size()));
    return b;
}

// A stored cell: version, fixed, fill, text colour, outline, nominal
// width, height, format, text.
inline Bytes Cell(int width, int height, const std::string& text, DWORD fixed = 0, DWORD textColour = 4,
                  DWORD fill = 0xE6FFFF, DWORD format = 0x25)
{
    return Concat({Le32(1), Le32(fixed), Le32(fill), Le32(textColour), Le32(0), Int(width), Int(height), Le32(format),
                   Text(text)});
}

inline std::string AsString(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

} // namespace reporttest
