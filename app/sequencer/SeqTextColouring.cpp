/*
 * Colours the sequencer's 8-bit text and converts it to and from the UTF-8 shown on screen.
 * ColourStyles scans once from left to right and gives every byte a style, which StyleLook turns
 * into a colour and weight. IsMarkerAt decides for both the colouring and ToDisplay whether a byte
 * is a marker, so the two agree on an ambiguous one. Styles are indexed by the 8-bit text, not by
 * the longer UTF-8 string.
 */
#include "app/sequencer/SeqTextColouring.h"

#include <cctype>

namespace seqpage {

namespace {

const char* const kFirstList[] = {"Tag_Event",     "Discard",        "Set_Trigger",  "Start_Exerciser",
                                  "While",         "Stop",           "External_Bits", "Set_Timer1",
                                  "Set_Counter1",  "Enable_Counter1", "Enable_Timer1", "Set_Timer2",
                                  "Set_Counter2",  "Enable_Counter2", "Enable_Timer2"};
const char* const kThirdList[] = {"If", "Else", "Otherwise", "Capturing", "After", "Before"};

// Takes an unsigned char because isalnum is undefined for negative values, which bytes above 0x7F
// would be as plain char.
bool isWordChar(unsigned char c)
{
    return std::isalnum(c) || c == '_';
}

// Stops at three bytes, enough for single text bytes and the glyphs below: 0x2295 becomes E2 8A
// 95.
void appendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

constexpr unsigned kCollapsedGlyph = 0x2295;  // ⊕
constexpr unsigned kExpandedGlyph = 0x0398;   // Θ
constexpr unsigned kActionsGlyph = 0x2026;    // …

} // namespace

const SStyleLook& StyleLook(Style style)
{
    // Colours as red, green, blue.
    static const SStyleLook kLooks[StyleCount] = {
        {0, 0, 0, false},     // plain
        {9, 1, 250, false},   // keyword
        {0, 0, 128, true},    // state name
        {0, 0, 0, true},      // rule word
        {132, 132, 132, false},  // comment
        {9, 1, 250, false},   // number
        {9, 1, 250, false},   // string
        {43, 26, 255, true},  // marker
    };
    // A style out of range looks like plain text.
    return kLooks[style < StyleCount ? style : StylePlain];
}

bool IsMarkerAt(const CString& text, int index)
{
    if (index < 0 || index >= text.GetLength())
        return false;
    const unsigned char c = static_cast<unsigned char>(text[index]);
    if (c == 0xC5 || c == 0xBC)
        return true;
    if (c != 0x51)
        return false;
    // 0x51 is also the letter Q, so it counts as a marker only with a space after it and either at
    // the very start of the text or behind a single space that begins a line. The Q of a name such
    // as "Queue" fails the test.
    const bool before = index == 0 || text[index - 1] == ' ';
    const bool lineStart = index <= 1 || text[index - 2] == '\n' || text[index - 2] == '\r';
    const bool after = index + 1 < text.GetLength() && text[index + 1] == ' ';
    return before && lineStart && after;
}

std::vector<BYTE> ColourStyles(const CString& text, const std::vector<CString>& stateNames)
{
    const int n = text.GetLength();
    // Bytes that no branch below claims, such as spaces and punctuation, keep this plain style.
    std::vector<BYTE> styles(static_cast<size_t>(n), StylePlain);
    auto fill = [&](int from, int to, Style style) {
        for (int i = from; i < to && i < n; ++i)
            styles[static_cast<size_t>(i)] = style;
    };
    auto lineEnd = [&](int from) {
        while (from < n && text[from] != '\n' && text[from] != '\r')
            ++from;
        return from;
    };
    int i = 0;
    // Each branch moves i forward by at least one byte, so the scan ends. Comments and strings are
    // consumed whole, which keeps words and digits inside them from being coloured on their own.
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\'') {
            const int end = lineEnd(i);
            fill(i, end, StyleComment);
            i = end;
        } else if (c == '"') {
            int end = i + 1;
            // A string without its closing quote stops at the line end, so it cannot colour the
            // following lines.
            while (end < n && text[end] != '"' && text[end] != '\n' && text[end] != '\r')
                ++end;
            if (end < n && text[end] == '"')
                ++end;
            fill(i, end, StyleString);
            i = end;
        } else if (std::isdigit(c)) {
            int end = i;
            // Takes any run of digits and dots as one number. Digits inside a word, as in
            // Set_Timer1, do not get here because the word branch consumes them.
            while (end < n && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
                ++end;
            fill(i, end, StyleNumber);
            i = end;
        } else if (IsMarkerAt(text, i)) {
            // Must be tested before words, since an expanded marker is a letter and would be taken
            // for one.
            fill(i, i + 1, StyleMarker);
            ++i;
        } else if (std::isalpha(c) || c == '_') {
            int end = i;
            while (end < n && isWordChar(static_cast<unsigned char>(text[end])))
                ++end;
            const CString word = text.Mid(i, end - i);
            Style style = StylePlain;
            for (const char* key : kFirstList)
                if (word.CompareNoCase(key) == 0)
                    style = StyleKeyword;
            // The lists are tried in order and the first match wins: a state named "Stop" is still
            // coloured as a keyword, while one named "Else" gets the state-name style. A state
            // name containing a space never matches, because a word ends there.
            if (style == StylePlain)
                for (const CString& name : stateNames)
                    if (word.CompareNoCase(name) == 0)
                        style = StyleStateName;
            if (style == StylePlain)
                for (const char* key : kThirdList)
                    if (word.CompareNoCase(key) == 0)
                        style = StyleRuleWord;
            fill(i, end, style);
            i = end;
        } else {
            ++i;
        }
    }
    return styles;
}

std::string ToDisplay(const CString& text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.GetLength()) + 16);
    for (int i = 0; i < text.GetLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsMarkerAt(text, i))
            appendUtf8(out, c == 0xC5 ? kCollapsedGlyph : c == 0xBC ? kActionsGlyph : kExpandedGlyph);
        else
            appendUtf8(out, c);
    }
    return out;
}

// Undoes ToDisplay, but turns the three glyphs back into marker bytes wherever they stand, without
// asking IsMarkerAt.
CString FromDisplay(const std::string& utf8)
{
    CString out;
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned code = c;
        size_t length = 1;
        // A four-byte character is stepped over as one unit, so U+1F600 gives a single '?'. A lead
        // byte at the very end of the text has nothing to combine with and is kept as its own
        // value.
        if (c >= 0xE0 && i + 2 < utf8.size()) {
            code = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            length = c >= 0xF0 ? 4 : 3;
        } else if (c >= 0xC0 && i + 1 < utf8.size()) {
            code = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            length = 2;
        }
        i += length;
        if (code == kCollapsedGlyph)
            out += static_cast<char>(0xC5);
        else if (code == kActionsGlyph)
            out += static_cast<char>(0xBC);
        else if (code == kExpandedGlyph)
            out += static_cast<char>(0x51);
        else
            out += code <= 0xFF ? static_cast<char>(code) : '?';
    }
    return out;
}

} // namespace seqpage
