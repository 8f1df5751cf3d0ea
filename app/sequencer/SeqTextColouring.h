// How the sequencer text is drawn: the style of each character (keywords,
// state names, the rule words, numbers, quoted items and the state
// markers) and the characters shown for the three marker bytes the text
// holds (0xC5 a collapsed state, 0x51 an expanded one, 0xBC the actions).
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <string>
#include <vector>

namespace seqpage {

enum Style : BYTE
{
    StylePlain = 0,
    StyleKeyword = 1,    // actions and capture words
    StyleStateName = 2,  // State0, State1, ...
    StyleRuleWord = 3,   // If, Else, Otherwise, Capturing, After, Before
    StyleComment = 4,
    StyleNumber = 5,
    StyleString = 6,  // a quoted item, quotes included
    StyleMarker = 7,
    StyleCount = 8
};

// Colour (red, green, blue) and weight of each style.
struct SStyleLook
{
    unsigned char red, green, blue;
    bool bold;
};
const SStyleLook& StyleLook(Style style);

// Whether the byte at index is a marker: 0xC5 and 0xBC anywhere, 0x51
// ("Q") only as the word a state's first line starts with.
bool IsMarkerAt(const CString& text, int index);

// One style a byte of the text. Keywords are found in any letter case.
std::vector<BYTE> ColourStyles(const CString& text, const std::vector<CString>& stateNames);

// The text as shown (UTF-8): each marker becomes its glyph (⊕, Θ, …) and
// every other byte the character of its Latin-1 value, so that each byte
// of the text is one character on screen.
std::string ToDisplay(const CString& text);
// Back from what is shown: glyphs to marker bytes, other characters above
// 255 to "?".
CString FromDisplay(const std::string& utf8);

} // namespace seqpage
