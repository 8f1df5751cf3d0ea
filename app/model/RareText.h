// CRareText: a text most items leave empty (a bookmark comment, a caption
// named by a number), held out of line: an empty text takes one pointer and
// no heap block, and items are made and let go without touching one.
#pragma once

#include "platform/CString.h"

#include <memory>

class CRareText
{
public:
    CRareText() = default;
    CRareText(const CRareText& other) : m_p(other.m_p ? std::make_unique<CString>(*other.m_p) : nullptr) {}
    CRareText(CRareText&&) noexcept = default;
    CRareText& operator=(const CRareText& other)
    {
        if (&other != this)
            Set(other.Get());
        return *this;
    }
    CRareText& operator=(CRareText&&) noexcept = default;
    CRareText& operator=(const CString& text)
    {
        Set(text);
        return *this;
    }

    const CString& Get() const { return m_p ? *m_p : empty(); }
    // Stores the text; an empty text on an item without one makes no block.
    void Set(const CString& text)
    {
        if (m_p)
            *m_p = text;
        else if (!text.IsEmpty())
            m_p = std::make_unique<CString>(text);
    }
    // The text for a reader to fill in place.
    CString& ForWrite()
    {
        if (!m_p)
            m_p = std::make_unique<CString>();
        return *m_p;
    }
    // Empties the text and gives its block back.
    void Empty() { m_p.reset(); }
    bool IsEmpty() const { return !m_p || m_p->IsEmpty(); }
    int GetLength() const { return m_p ? m_p->GetLength() : 0; }

    friend bool operator==(const CRareText& a, const CRareText& b) { return a.Get() == b.Get(); }

private:
    static const CString& empty()
    {
        static const CString text;
        return text;
    }

    std::unique_ptr<CString> m_p;
};
