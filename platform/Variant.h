// Automation values: system strings (BSTR), one-dimensional safe arrays and
// VARIANTs, with the COleVariant and _variant_t wrappers.
//
// Type codes keep the published automation numbering (VT_I8 is 20; 14 is
// VT_DECIMAL). Values this layer handles: VT_EMPTY, VT_NULL, VT_I1, VT_UI1,
// VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT, VT_UINT, VT_I8, VT_UI8, VT_R4,
// VT_R8, VT_BOOL, VT_ERROR, VT_BSTR; VT_ARRAY of any of these (from VT_I1
// on) or of VT_VARIANT; VT_BYREF of any of these or of VT_VARIANT. The other
// codes are rejected with DISP_E_BADVARTYPE.
//
// Ownership follows the automation rules:
// - A VARIANT of VT_BSTR owns its string, one of VT_ARRAY its array;
//   VariantClear frees them, VariantCopy copies them deeply. VT_BYREF
//   values own nothing.
// - A safe array of VT_BSTR or VT_VARIANT owns its elements.
//   SafeArrayPutElement stores a copy of the given string or variant
//   (freeing the element it replaces); SafeArrayGetElement hands out a new
//   copy that the caller frees, written over the destination without
//   freeing what it held. SafeArrayDestroy frees every element.
// - A locked array (SafeArrayAccessData, SafeArrayLock) cannot be
//   destroyed: DISP_E_ARRAYISLOCKED.
//
// A BSTR is a length-prefixed UTF-16 string; the suite's 8-bit text
// (Windows-1252) converts to and from it with SysAllocStringFromText and
// SysStringToText.
#pragma once

#include "platform/CString.h"
#include "platform/Encoding.h"
#include "platform/Types.h"

#include <exception>
#include <string>
#include <string_view>

using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using SCODE = LONG;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_CY = 6;
constexpr VARTYPE VT_DATE = 7;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_DECIMAL = 14;
constexpr VARTYPE VT_I1 = 16;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_UI2 = 18;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARTYPE VT_I8 = 20;
constexpr VARTYPE VT_UI8 = 21;
constexpr VARTYPE VT_INT = 22;
constexpr VARTYPE VT_UINT = 23;
constexpr VARTYPE VT_ARRAY = 0x2000;
constexpr VARTYPE VT_BYREF = 0x4000;
constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

// --- system strings ------------------------------------------------------

// A new string holding text up to its terminating zero; nullptr for a null
// text or when memory runs out.
BSTR SysAllocString(const OLECHAR* text);
// A new string of length characters copied from text (zeros when text is
// null); nullptr when memory runs out.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Frees a string; a null string is ignored.
void SysFreeString(BSTR text);
// Length in characters / bytes; 0 for a null string.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// A new string from 8-bit text (Windows-1252); nullptr when memory runs out.
BSTR SysAllocStringFromText(platform::TextArg text);
// The string as 8-bit text; characters with no Windows-1252 byte become '?'.
// A null string gives an empty text.
CString SysStringToText(BSTR text);

namespace platform {

std::u16string Cp1252ToUtf16(TextArg text);
// Characters (and unpaired surrogates) with no Windows-1252 byte become '?'.
std::string Utf16ToCp1252(std::u16string_view text);

} // namespace platform

// --- safe arrays -----------------------------------------------------------

struct SAFEARRAYBOUND
{
    ULONG cElements;
    LONG lLbound;
};

constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_VARIANT = 0x0800;

struct SAFEARRAY
{
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
    VARTYPE vt;  // element type
};

// Only one-dimensional arrays are made: cDims must be 1. nullptr for a type
// that cannot be an element, or when memory runs out.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
// Frees the array and its elements; a null array is ignored.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// A new array of the same type and bounds holding copies of the elements.
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);

HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
// Locks the array and gives the address of its first element.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);

UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
// Dimensions count from 1. The upper bound of an empty array is the lower
// bound less one.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);

// value points to storage of the element type: a BSTR* for string arrays,
// a VARIANT* for variant arrays (see above for the copies). An index
// outside the bounds gives DISP_E_BADINDEX.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value);
// value is the element itself for string arrays (a BSTR, may be null),
// else it points to one: a VARIANT* for variant arrays.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, void* value);

// --- variants ------------------------------------------------------------

struct VARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        ULONGLONG ullVal;
        LONG lVal;
        ULONG ulVal;
        BYTE bVal;
        CHAR cVal;
        SHORT iVal;
        USHORT uiVal;
        INT intVal;
        UINT uintVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        BSTR bstrVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        CHAR* pcVal;
        SHORT* piVal;
        USHORT* puiVal;
        LONG* plVal;
        ULONG* pulVal;
        LONGLONG* pllVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        BSTR* pbstrVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPCVARIANT = const VARIANT*;

// Empties the variant (VT_EMPTY, value bits zero) without freeing anything.
void VariantInit(VARIANT* v);
// Frees what the variant owns and empties it. DISP_E_BADVARTYPE for an
// unknown type and DISP_E_ARRAYISLOCKED for a locked array leave it as it
// was.
HRESULT VariantClear(VARIANT* v);
// Clears dest and makes it a deep copy of src. On failure dest is left as
// it was (or empty, when clearing it succeeded but copying did not).
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);

// --- exceptions and wrappers ----------------------------------------------

// The error of a failed variant operation.
class _com_error : public std::exception
{
public:
    explicit _com_error(HRESULT hr) noexcept;

    HRESULT Error() const noexcept { return m_hr; }
    const char* ErrorMessage() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_message; }

private:
    HRESULT m_hr;
    char m_message[48];
};

[[noreturn]] void _com_issue_error(HRESULT hr);

// The framework's variant. Out of memory raises CMemoryException, other
// failures _com_error.
class COleVariant : public VARIANT
{
public:
    COleVariant() noexcept { VariantInit(this); }
    COleVariant(const VARIANT& src);
    COleVariant(const COleVariant& src);
    COleVariant(COleVariant&& src) noexcept;
    COleVariant(const char* text);
    COleVariant(const CString& text);
    COleVariant(BYTE value);
    // VT_I2 or VT_BOOL.
    COleVariant(SHORT value, VARTYPE vt = VT_I2);
    COleVariant(USHORT value);
    // VT_I4, VT_ERROR or VT_BOOL.
    COleVariant(LONG value, VARTYPE vt = VT_I4);
    COleVariant(ULONG value);
    COleVariant(LONGLONG value);
    COleVariant(ULONGLONG value);
    COleVariant(FLOAT value);
    COleVariant(DOUBLE value);
    ~COleVariant();

    COleVariant& operator=(const VARIANT& src);
    COleVariant& operator=(const COleVariant& src);
    COleVariant& operator=(COleVariant&& src) noexcept;

    void Clear();
    // Takes over src's value; src is left empty.
    void Attach(VARIANT& src);
    // Hands the value over to the caller, leaving this variant empty.
    VARIANT Detach();
};

// The compiler support library's variant. Failures raise _com_error.
class _variant_t : public VARIANT
{
public:
    _variant_t() noexcept { VariantInit(this); }
    _variant_t(const VARIANT& src);
    _variant_t(const VARIANT* src);
    _variant_t(const _variant_t& src);
    _variant_t(_variant_t&& src) noexcept;
    // Copies src, or takes its value over (leaving src empty) when copy is
    // false.
    _variant_t(VARIANT& src, bool copy);
    // VT_I2 or VT_BOOL.
    _variant_t(SHORT value, VARTYPE vt = VT_I2);
    // VT_I4, VT_ERROR or VT_BOOL.
    _variant_t(LONG value, VARTYPE vt = VT_I4);
    _variant_t(FLOAT value);
    _variant_t(DOUBLE value);
    _variant_t(bool value);
    _variant_t(BYTE value);
    _variant_t(CHAR value);
    _variant_t(USHORT value);
    _variant_t(ULONG value);
    _variant_t(LONGLONG value);
    _variant_t(ULONGLONG value);
    _variant_t(const char* text);
    _variant_t(const CString& text);
    _variant_t(const OLECHAR* text);
    ~_variant_t();

    _variant_t& operator=(const VARIANT& src);
    _variant_t& operator=(const _variant_t& src);
    _variant_t& operator=(_variant_t&& src) noexcept;

    void Clear();
    void Attach(VARIANT& src);
    VARIANT Detach();
    VARIANT& GetVARIANT() noexcept { return *this; }
    // Clears the value and returns the variant, for functions that fill it.
    VARIANT* GetAddress();
    void SetString(const char* text);
};
