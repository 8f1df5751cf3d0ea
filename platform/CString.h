// CString: an 8-bit character string with the semantics the suite's code
// relies on: clamped Left/Mid/Right, Find answering -1, printf-style Format,
// trimming, case-insensitive comparison, GetBuffer/ReleaseBuffer and strings
// loaded by id from the string table.
//
// Text is kept as stored (8-bit, Windows-1252 where not ASCII); conversion to
// the display's encoding happens at the GUI boundary.
#pragma once

#include "platform/Types.h"

#include <compare>
#include <concepts>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

class CString
{
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const char* text) : m_str(text ? text : "") {}
    CString(const char* text, int length);
    CString(char ch, int repeat = 1);
    CString(const unsigned char* text) : CString(reinterpret_cast<const char*>(text)) {}
    CString(const std::string& s) : m_str(s) {}
    CString(std::string&& s) noexcept : m_str(std::move(s)) {}
    explicit CString(std::string_view s) : m_str(s) {}
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* text);
    CString& operator=(char ch);
    CString& operator=(const std::string& s);

    // --- size and access ---------------------------------------------------
    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    // Character at index; an index outside the string gives 0.
    char GetAt(int index) const;
    // Sets the character at index; an index outside the string is ignored.
    void SetAt(int index, char ch);
    template <std::integral I>
    char operator[](I index) const
    {
        return GetAt(static_cast<int>(index));
    }
    operator const char*() const { return m_str.c_str(); }
    const char* c_str() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }
    std::string& str() { return m_str; }

    // --- concatenation -----------------------------------------------------
    CString& operator+=(const CString& s)
    {
        m_str += s.m_str;
        return *this;
    }
    CString& operator+=(const char* text)
    {
        if (text)
            m_str += text;
        return *this;
    }
    CString& operator+=(char ch)
    {
        m_str += ch;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_str + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_str); }
    friend CString operator+(const CString& a, char b) { return CString(a.m_str + b); }
    friend CString operator+(char a, const CString& b) { return CString(std::string(1, a) + b.m_str); }

    // --- comparison (byte-wise, as strcmp) ---------------------------------
    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;
    int Collate(const char* text) const { return Compare(text); }
    int CollateNoCase(const char* text) const { return CompareNoCase(text); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b)
    {
        return a.Compare(b.m_str.c_str()) <=> 0;
    }
    friend std::strong_ordering operator<=>(const CString& a, const char* b) { return a.Compare(b) <=> 0; }

    // --- extraction (positions and counts are clamped to the string) -------
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    // Leading characters that are all in / none in the set.
    CString SpanIncluding(const char* set) const;
    CString SpanExcluding(const char* set) const;

    // --- changes -------------------------------------------------------------
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    // Replaces every occurrence; returns how many were replaced.
    int Replace(char oldCh, char newCh);
    int Replace(const char* oldText, const char* newText);
    // Removes every occurrence of ch; returns how many were removed.
    int Remove(char ch);
    // Inserts before index (clamped); returns the new length.
    int Insert(int index, char ch);
    int Insert(int index, const char* text);
    // Deletes count characters from index (clamped); returns the new length.
    int Delete(int index, int count = 1);

    CString& TrimLeft();
    CString& TrimLeft(char target);
    CString& TrimLeft(const char* targets);
    CString& TrimRight();
    CString& TrimRight(char target);
    CString& TrimRight(const char* targets);
    CString& Trim() { return TrimRight().TrimLeft(); }
    CString& Trim(char target) { return TrimRight(target).TrimLeft(target); }
    CString& Trim(const char* targets) { return TrimRight(targets).TrimLeft(targets); }

    // --- search: positions are 0-based, -1 when not found -------------------
    int Find(char ch) const { return Find(ch, 0); }
    int Find(char ch, int start) const;
    int Find(const char* text) const { return Find(text, 0); }
    int Find(const char* text, int start) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* set) const;

    // Next token after start, skipping leading delimiters. When no token
    // is left, start becomes -1 and the result is empty.
    CString Tokenize(const char* delimiters, int& start) const;

    // --- formatting ------------------------------------------------------
    // printf formatting. "%I64" and "%I32" length prefixes are accepted too.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormatV(const char* format, va_list args);
    // Format with a format string loaded from the string table.
    void FormatId(UINT formatId, ...);

    // Loads the string of the given id from the string table. Returns FALSE
    // (and leaves the string empty) when the id is not in the table.
    BOOL LoadString(UINT id);

    // --- raw buffer ------------------------------------------------------
    // A writable buffer of at least minLength characters plus a terminator,
    // holding the current text. ReleaseBuffer ends the writing: with -1 the
    // length is taken up to the first zero character.
    char* GetBuffer(int minLength = 0);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    char* LockBuffer() { return GetBuffer(0); }
    void UnlockBuffer() {}
    void FreeExtra() { m_str.shrink_to_fit(); }
    void Preallocate(int length)
    {
        if (length > 0)
            m_str.reserve(static_cast<size_t>(length));
    }

private:
    std::string m_str;
};

// Formats into a new string.
CString FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

template <>
struct std::hash<CString>
{
    size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
