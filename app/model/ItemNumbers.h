// The running numbers a trace names its items by, in tree order: the
// transfers counted as transfers (all but the lone-item wrappers), splits,
// transactions, packets and bus events. The trace builder numbers each
// page on from the numbers the pages before ended with; a range save
// numbers its copied transfers on in the same way (CUSBTransfer::Renumber).
//
// An item keeps the number it was given and makes its text ("%d", or
// "%d -> %d" for a run) only when something asks for the name, so that
// building a page formats nothing.
#pragma once

#include "app/model/RareText.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

struct SItemNumbers
{
    DWORD transfers = 0;
    DWORD splits = 0;
    DWORD transactions = 0;
    DWORD packets = 0;
    DWORD events = 0;
};

namespace itemnumbers {

// The number word of an item named by a text rather than a number.
inline constexpr DWORD kNone = 0xFFFFFFFFu;

// "%d" of a number; "%d " with a trailing blank.
inline CString Text(DWORD n, bool trailingBlank = false)
{
    char text[16];
    char* end = std::to_chars(text, text + 15, static_cast<int>(n)).ptr;
    if (trailingBlank)
        *end++ = ' ';
    return CString(text, static_cast<int>(end - text));
}

// "%d -> %d" of two numbers.
inline CString RangeText(DWORD first, DWORD last)
{
    char text[40];
    char* end = std::to_chars(text, text + 16, static_cast<int>(first)).ptr;
    std::memcpy(end, " -> ", 4);
    end = std::to_chars(end + 4, text + sizeof text, static_cast<int>(last)).ptr;
    return CString(text, static_cast<int>(end - text));
}

// Whether a transaction of this type takes a number of the transactions'
// count: all but lone items (type 20) and the runs of SOFs, keep-alives and
// resets (29 to 31), which are named by their items' numbers.
inline bool TakesTransactionNumber(int type)
{
    return type != 20 && type != 29 && type != 30 && type != 31;
}

// The leading decimal number of a name held as a number or, with the
// number kNone, as a text (atoi); -1 for an empty text.
inline int NameValue(DWORD number, const CString& text)
{
    if (number != kNone)
        return static_cast<int>(number);
    return text.IsEmpty() ? -1 : std::atoi(text.c_str());
}

} // namespace itemnumbers

// A name or caption held as the text set, as a number ("%d", or "%d " for
// an owner that wants the blank) or as a range of two numbers ("%d -> %d");
// the text of a number is made only when asked for.
class CNumberedText
{
public:
    // The text, made from the number or range when one is set.
    CString Get(bool trailingBlank = false) const
    {
        if (m_nFirst == itemnumbers::kNone)
            return m_text.Get();
        if (m_nLast == itemnumbers::kNone)
            return itemnumbers::Text(m_nFirst, trailingBlank);
        return itemnumbers::RangeText(m_nFirst, m_nLast);
    }
    void SetText(const CString& text)
    {
        m_text.Set(text);
        m_nFirst = itemnumbers::kNone;
    }
    // The text for a reader to fill in place (a stored record's string);
    // the number is dropped.
    CString& TextToFill()
    {
        m_nFirst = itemnumbers::kNone;
        return m_text.ForWrite();
    }
    // A number or range replaces the text (which is kept unread until a
    // text is set again or the holder is emptied).
    void SetNumber(DWORD n)
    {
        if (n == itemnumbers::kNone) {
            SetText(itemnumbers::Text(n));
            return;
        }
        m_nFirst = n;
        m_nLast = itemnumbers::kNone;
    }
    void SetRange(DWORD first, DWORD last)
    {
        if (first == itemnumbers::kNone || last == itemnumbers::kNone) {
            SetText(itemnumbers::RangeText(first, last));
            return;
        }
        m_nFirst = first;
        m_nLast = last;
    }
    void Empty()
    {
        m_text.Empty();
        m_nFirst = itemnumbers::kNone;
    }
    bool IsEmpty() const { return m_nFirst == itemnumbers::kNone && m_text.IsEmpty(); }
    // Set to a single number (not a text, not a range).
    bool IsNumber() const { return m_nFirst != itemnumbers::kNone && m_nLast == itemnumbers::kNone; }
    DWORD GetNumber() const { return m_nFirst; }
    // The leading decimal number of the text (atoi); -1 when it is empty.
    int Value() const { return itemnumbers::NameValue(m_nFirst, m_text.Get()); }
    bool SameAs(const CNumberedText& other, bool trailingBlank = false) const
    {
        if (m_nFirst != itemnumbers::kNone && other.m_nFirst != itemnumbers::kNone)
            return m_nFirst == other.m_nFirst && m_nLast == other.m_nLast;
        return Get(trailingBlank) == other.Get(trailingBlank);
    }

private:
    // Out of line: the items of a trace are named by numbers.
    CRareText m_text;
    DWORD m_nFirst = itemnumbers::kNone;
    DWORD m_nLast = itemnumbers::kNone;
};
