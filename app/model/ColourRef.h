// COLORREF words (0x00BBGGRR) to and from toolkit colours.
#pragma once

#include "platform/Types.h"

#include <wx/colour.h>

inline wxColour ToWxColour(COLORREF c)
{
    return wxColour(static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>((c >> 8) & 0xFF),
                    static_cast<unsigned char>((c >> 16) & 0xFF));
}

inline COLORREF FromWxColour(const wxColour& c)
{
    return static_cast<COLORREF>(c.Red()) | (static_cast<COLORREF>(c.Green()) << 8) |
           (static_cast<COLORREF>(c.Blue()) << 16);
}
