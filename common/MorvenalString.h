// CMorvenalString: the suite's string class, a CString with a virtual
// destructor whose concatenations give CMorvenalStrings. The radix entry
// controls pass their texts as this type.
#pragma once

#include "platform/CString.h"

// The base's overloads are declared again here because an assignment operator in a derived class
// hides those of CString.
class CMorvenalString : public CString
{
public:
    CMorvenalString() = default;
    CMorvenalString(const CMorvenalString&) = default;
    // The user-declared destructor would keep the compiler from making the moves by itself;
    // without these defaults, temporaries would be copied instead.
    CMorvenalString(CMorvenalString&&) noexcept = default;
    CMorvenalString(const CString& s) : CString(s) {}
    CMorvenalString(const char* text) : CString(text) {}
    CMorvenalString(const char* text, int length) : CString(text, length) {}
    CMorvenalString(char ch, int repeat) : CString(ch, repeat) {}
    virtual ~CMorvenalString() = default;

    CMorvenalString& operator=(const CMorvenalString&) = default;
    CMorvenalString& operator=(CMorvenalString&&) noexcept = default;
    // Returns the derived type, so a chained assignment stays a CMorvenalString.
    CMorvenalString& operator=(const CString& s)
    {
        CString::operator=(s);
        return *this;
    }
    CMorvenalString& operator=(const char* text)
    {
        CString::operator=(text);
        return *this;
    }

    // The casts to CString pick the base's operator+. Without them the sum of two CMorvenalStrings
    // would call this same operator and recurse without end. The overloads for char and const
    // char* below spare such operands a conversion to a whole string first.
    friend CMorvenalString operator+(const CMorvenalString& a, const CMorvenalString& b)
    {
        return CMorvenalString(static_cast<const CString&>(a) + static_cast<const CString&>(b));
    }
    friend CMorvenalString operator+(const CMorvenalString& a, char b)
    {
        return CMorvenalString(static_cast<const CString&>(a) + b);
    }
    friend CMorvenalString operator+(char a, const CMorvenalString& b)
    {
        return CMorvenalString(a + static_cast<const CString&>(b));
    }
    friend CMorvenalString operator+(const CMorvenalString& a, const char* b)
    {
        return CMorvenalString(static_cast<const CString&>(a) + b);
    }
    friend CMorvenalString operator+(const char* a, const CMorvenalString& b)
    {
        return CMorvenalString(a + static_cast<const CString&>(b));
    }
};
