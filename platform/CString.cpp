/*
 * Implements a byte string over one std::string member, m_str, with int positions and forgiving
 * arguments: out-of-range positions are clamped or reported as not found, and the null text
 * pointers tested here count as empty text or no operation. Searches and cuts work on m_str
 * directly, and the editing methods change it in place. Formatting, whether the pattern is passed
 * in or looked up by id, runs through vformat, which first passes the pattern to translateFormat.
 * Callers that write into the characters themselves take a pointer from GetBuffer or
 * GetBufferSetLength, then call ReleaseBuffer to settle the length again.
 */
#include "platform/CString.h"

#include "platform/StringTable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace {

// Both ends are allowed: len itself is a valid result, meaning the insertion point after the last
// character or the start of an empty tail.
int clampIndex(int i, int len)
{
    return i < 0 ? 0 : (i > len ? len : i);
}

bool isSpace(char c)
{
    // Space, tab, newline, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Maps ASCII letters only and ignores the locale, so bytes above 127 pass through unchanged.
char toUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char toLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Rewrites the "%I64" and "%I32" length prefixes to their standard forms.
// Returns nullptr when the format needs no rewriting.
const char* translateFormat(const char* format, std::string& buffer)
{
    // A cheap first test that may pass on ordinary text such as "I6"; the changed flag below gives
    // the final answer.
    if (!format || (!std::strstr(format, "I6") && !std::strstr(format, "I3")))
        return nullptr;
    buffer.clear();
    bool changed = false;
    for (const char* p = format; *p;) {
        if (*p != '%') {
            buffer += *p++;
            continue;
        }
        buffer += *p++;
        // An escaped percent is copied as a pair, otherwise its second half would be taken as the
        // start of a conversion: "%%I64" must stay as it is.
        if (*p == '%') {
            buffer += *p++;
            continue;
        }
        // flags, width and precision
        while (*p && std::strchr("-+ #0123456789.*'", *p))
            buffer += *p++;
        // "%I64d" becomes "%lld", while "%I32u" becomes plain "%u" because int is already 32 bits
        // wide. The tests run left to right, so they stop at the terminator of a format that ends
        // early.
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            buffer += "ll";
            p += 3;
            changed = true;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            p += 3;
            changed = true;
        }
    }
    // The result points into the caller's buffer, which must stay alive and unmodified while the
    // format is in use.
    return changed ? buffer.c_str() : nullptr;
}

// Formats into a stack buffer first and goes to the heap only when the result is too long. A null
// format or a formatting error gives an empty string.
std::string vformat(const char* format, va_list args)
{
    if (!format)
        return {};
    std::string translated;
    if (const char* t = translateFormat(format, translated))
        format = t;
    char stackBuf[512];
    va_list copy;
    // The first pass consumes its argument list, so it works on a copy and leaves args intact for
    // a possible second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(stackBuf, sizeof stackBuf, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    // n excludes the terminator: 511 characters still fit in the 512 bytes, while 512 were cut
    // short and need the second pass.
    if (static_cast<size_t>(n) < sizeof stackBuf)
        return std::string(stackBuf, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n), '\0');
    // The size passed includes the terminator, which lands on the one the string already keeps
    // after its last character.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

} // namespace

// Takes exactly length bytes, embedded zeros included, so text must have that many readable. A
// null text or a length of zero or less gives an empty string.
CString::CString(const char* text, int length)
    : m_str(text && length > 0 ? std::string_view(text, static_cast<size_t>(length)) : std::string_view())
{
}

CString::CString(char ch, int repeat)
{
    if (repeat > 0)
        m_str.assign(static_cast<size_t>(repeat), ch);
}

CString& CString::operator=(const char* text)
{
    if (!text)
        m_str.clear();
    else
        m_str = text;  // assignment from a pointer into our own buffer is safe
    return *this;
}

CString& CString::operator=(char ch)
{
    m_str.assign(1, ch);
    return *this;
}

CString& CString::operator=(const std::string& s)
{
    m_str = s;
    return *this;
}

// Reading at the length itself or anywhere outside the text gives 0 rather than failing.
char CString::GetAt(int index) const
{
    if (index < 0 || index >= GetLength())
        return 0;
    return m_str[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch)
{
    if (index >= 0 && index < GetLength())
        m_str[static_cast<size_t>(index)] = ch;
}

// The comparison ends at the first zero byte, so text after an embedded zero is ignored. The
// result is reduced to exactly -1, 0 or 1.
int CString::Compare(const char* text) const
{
    int r = std::strcmp(m_str.c_str(), text ? text : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Compares byte by byte after folding to lower case, so '_' sorts before the letters. The bytes
// are taken as unsigned, which puts those above 127 after ASCII.
int CString::CompareNoCase(const char* text) const
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(m_str.c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text ? text : "");
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(toLower(static_cast<char>(*a)));
        int cb = static_cast<unsigned char>(toLower(static_cast<char>(*b)));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    int len = GetLength();
    first = clampIndex(first, len);
    if (count < 0)
        count = 0;
    // Comparing with len - first avoids the overflow that first + count could cause for a huge
    // count. For "abcdef", first 4 and count 10 give count 2, hence "ef".
    if (count > len - first)
        count = len - first;
    return CString(m_str.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const
{
    return Mid(0, count);
}

CString CString::Right(int count) const
{
    int len = GetLength();
    count = clampIndex(count, len);
    return CString(m_str.substr(static_cast<size_t>(len - count)));
}

CString CString::SpanIncluding(const char* set) const
{
    size_t n = std::strspn(m_str.c_str(), set ? set : "");
    return CString(m_str.substr(0, n));
}

CString CString::SpanExcluding(const char* set) const
{
    // A null set stops nothing, so the text up to its first zero byte is returned; in
    // SpanIncluding a null set matches nothing and gives an empty string.
    size_t n = std::strcspn(m_str.c_str(), set ? set : "");
    return CString(m_str.substr(0, n));
}

CString& CString::MakeUpper()
{
    for (char& c : m_str)
        c = toUpper(c);
    return *this;
}

CString& CString::MakeLower()
{
    for (char& c : m_str)
        c = toLower(c);
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

int CString::Replace(char oldCh, char newCh)
{
    int n = 0;
    if (oldCh == newCh)
        return 0;
    for (char& c : m_str) {
        if (c == oldCh) {
            c = newCh;
            ++n;
        }
    }
    return n;
}

// Replaces from left to right without overlap and doesn't search the inserted text again: "aaa"
// with "aa" replaced by "b" becomes "ba" and returns 1. The result is built in a separate string,
// so both arguments may point into this one.
int CString::Replace(const char* oldText, const char* newText)
{
    if (!oldText || !*oldText)
        return 0;
    std::string_view from(oldText);
    std::string_view to(newText ? newText : "");
    std::string out;
    int n = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = m_str.find(from, pos);
        if (hit == std::string::npos)
            break;
        out.append(m_str, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
        ++n;
    }
    if (n) {
        out.append(m_str, pos, std::string::npos);
        m_str.swap(out);
    }
    return n;
}

int CString::Remove(char ch)
{
    size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

// A negative index inserts at the front and one past the end appends; the new length is returned.
int CString::Insert(int index, char ch)
{
    index = clampIndex(index, GetLength());
    m_str.insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* text)
{
    index = clampIndex(index, GetLength());
    if (text)
        m_str.insert(static_cast<size_t>(index), text);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    int len = GetLength();
    // A negative index moves to 0 without shortening count, so Delete(-2, 3) removes the first
    // three characters.
    if (index < 0)
        index = 0;
    if (count > 0 && index < len) {
        if (count > len - index)
            count = len - index;
        m_str.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    }
    return GetLength();
}

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_str.size() && isSpace(m_str[i]))
        ++i;
    m_str.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(char target)
{
    size_t i = 0;
    while (i < m_str.size() && m_str[i] == target)
        ++i;
    m_str.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(const char* targets)
{
    if (!targets || !*targets)
        return *this;
    size_t i = m_str.find_first_not_of(targets);
    // No hit means the whole text consists of target characters, so all of it goes.
    m_str.erase(0, i == std::string::npos ? m_str.size() : i);
    return *this;
}

CString& CString::TrimRight()
{
    size_t n = m_str.size();
    while (n > 0 && isSpace(m_str[n - 1]))
        --n;
    m_str.resize(n);
    return *this;
}

CString& CString::TrimRight(char target)
{
    size_t n = m_str.size();
    while (n > 0 && m_str[n - 1] == target)
        --n;
    m_str.resize(n);
    return *this;
}

CString& CString::TrimRight(const char* targets)
{
    if (!targets || !*targets)
        return *this;
    size_t i = m_str.find_last_not_of(targets);
    m_str.resize(i == std::string::npos ? 0 : i + 1);
    return *this;
}

int CString::Find(char ch, int start) const
{
    if (start < 0)
        start = 0;
    if (start >= GetLength())
        return -1;
    size_t hit = m_str.find(ch, static_cast<size_t>(start));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::Find(const char* text, int start) const
{
    if (!text)
        return -1;
    if (start < 0)
        start = 0;
    // Unlike the single-character search, a start equal to the length is let through, so an empty
    // text can be found at the very end.
    if (start > GetLength())
        return -1;
    size_t hit = m_str.find(text, static_cast<size_t>(start));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::ReverseFind(char ch) const
{
    size_t hit = m_str.rfind(ch);
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::FindOneOf(const char* set) const
{
    if (!set || !*set)
        return -1;
    size_t hit = m_str.find_first_of(set);
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

// The caller keeps start between calls, beginning at 0, and stops once it becomes -1. Runs of
// delimiters are skipped, so an empty result occurs only at the end. For "a,b" with "," the calls
// give "a" with start 2, "b" with start 4, then an empty string with start -1.
CString CString::Tokenize(const char* delimiters, int& start) const
{
    int len = GetLength();
    if (start < 0 || start >= len) {
        start = -1;
        return CString();
    }
    if (!delimiters || !*delimiters) {
        // No delimiters: the rest is one token.
        CString rest = Mid(start);
        // Lies past the end, so the next call reports that no tokens are left.
        start = len + 1;
        return rest;
    }
    size_t from = m_str.find_first_not_of(delimiters, static_cast<size_t>(start));
    if (from == std::string::npos) {
        start = -1;
        return CString();
    }
    size_t to = m_str.find_first_of(delimiters, from);
    if (to == std::string::npos)
        to = m_str.size();
    start = static_cast<int>(to) + 1;
    return CString(m_str.substr(from, to - from));
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is complete before m_str is replaced, so an argument may point into this string's
    // own text.
    m_str = vformat(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args)
{
    m_str = vformat(format, args);
}

void CString::AppendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_str += vformat(format, args);
    va_end(args);
}

void CString::AppendFormatV(const char* format, va_list args)
{
    m_str += vformat(format, args);
}

void CString::FormatId(UINT formatId, ...)
{
    CString format;
    // An id that isn't found leaves the string empty, and the arguments are not touched.
    if (!platform::LookupString(formatId, format)) {
        m_str.clear();
        return;
    }
    va_list args;
    va_start(args, formatId);
    m_str = vformat(format.c_str(), args);
    va_end(args);
}

BOOL CString::LoadString(UINT id)
{
    // Cleared first so that the previous text can't outlast a failed lookup.
    m_str.clear();
    return platform::LookupString(id, *this) ? TRUE : FALSE;
}

// Grows the text with zero bytes to minLength but never shrinks it, and the length stays that
// large until ReleaseBuffer. After GetBuffer(260) and writing "abc", ReleaseBuffer(-1) brings the
// length back to 3. The pointer is good only until the string is next resized or reassigned.
char* CString::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        m_str.resize(static_cast<size_t>(minLength));
    return m_str.data();
}

char* CString::GetBufferSetLength(int length)
{
    m_str.resize(static_cast<size_t>(length < 0 ? 0 : length));
    return m_str.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        newLength = static_cast<int>(std::strlen(m_str.c_str()));
    // A length beyond the current size is cut back to it, so releasing can shorten the text but
    // not extend it.
    if (static_cast<size_t>(newLength) > m_str.size())
        newLength = GetLength();
    m_str.resize(static_cast<size_t>(newLength));
}

CString FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString s(vformat(format, args));
    va_end(args);
    return s;
}
