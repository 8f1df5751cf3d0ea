/*
 * Implements COM-style strings, one-dimensional safe arrays and variants on the C heap, with two
 * wrapper classes over them. The plain functions report failure by HRESULT, while COleVariant and
 * _variant_t turn it into exceptions. Ownership is deep: a variant owns its string or array, and
 * an array owns its strings and variants, so VariantCopy and SafeArrayCopy call each other for
 * nested values, as do VariantClear and SafeArrayDestroy. The exception is a VT_BYREF variant,
 * which owns nothing. Much of the code relies on all-zero storage being a valid empty value.
 */
#include "platform/Variant.h"

#include "platform/Exceptions.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// --- system strings ------------------------------------------------------
//
// Layout: a 32-bit byte count, the characters, a terminating zero
// character. The BSTR points at the first character.

namespace {

constexpr size_t kPrefix = sizeof(std::uint32_t);

// The text must be non-null and come from the allocators below, since the count is read from the
// bytes in front of it.
std::uint32_t byteLength(BSTR text)
{
    std::uint32_t n;
    std::memcpy(&n, reinterpret_cast<const char*>(text) - kPrefix, kPrefix);
    return n;
}

} // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // Keeps the prefix, the characters and the terminator together within 32 bits, so the byte
    // count cannot wrap.
    if (length > (UINT_MAX - kPrefix - sizeof(OLECHAR)) / sizeof(OLECHAR))
        return nullptr;
    const std::uint32_t bytes = length * static_cast<std::uint32_t>(sizeof(OLECHAR));
    // Three characters take 4 + 6 + 2 = 12 bytes, and the stored count is 6.
    auto* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    std::memcpy(block, &bytes, kPrefix);
    auto* chars = reinterpret_cast<OLECHAR*>(block + kPrefix);
    // A null text with a length gives a string of that many zero characters, for the caller to
    // fill.
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    // The length is found by searching for the zero character, so text with embedded zeros needs
    // SysAllocStringLen.
    return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<OLECHAR>::length(text)));
}

void SysFreeString(BSTR text)
{
    // The heap block starts at the prefix, not at the characters, so the pointer is moved back
    // before it is freed.
    if (text)
        std::free(reinterpret_cast<char*>(text) - kPrefix);
}

UINT SysStringLen(BSTR text)
{
    // The stored count decides, not the terminator, so embedded zeros are counted. A null string
    // has length 0, like an empty one.
    return text ? byteLength(text) / sizeof(OLECHAR) : 0;
}

UINT SysStringByteLen(BSTR text)
{
    return text ? byteLength(text) : 0;
}

namespace platform {

std::u16string Cp1252ToUtf16(TextArg arg)
{
    const std::string_view text = arg;
    std::u16string out;
    out.reserve(text.size());
    // Every Windows-1252 character lies in the basic plane.
    for (char c : text)
        out += static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf16ToCp1252(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // A pair stands for one character outside the basic plane,
            // which Windows-1252 has none of.
            ++i;
            out += '?';
            continue;
        }
        // Half of a pair standing alone is no character at all and becomes '?', as does any
        // character without a Windows-1252 code.
        const int byte = (c >= 0xD800 && c <= 0xDFFF) ? -1 : CodePointToCp1252(c);
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

} // namespace platform

BSTR SysAllocStringFromText(platform::TextArg text)
{
    const std::u16string wide = platform::Cp1252ToUtf16(text);
    // Empty text gives an empty string that is not null, so a null result means that the
    // allocation failed.
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

CString SysStringToText(BSTR text)
{
    if (!text)
        return CString();
    return CString(platform::Utf16ToCp1252(std::u16string_view(text, SysStringLen(text))));
}

// --- type checks -----------------------------------------------------------

namespace {

// Size of an element of this type in an array; 0 when it cannot be one.
ULONG elementSize(VARTYPE vt)
{
    // The type must be bare. One that carries VT_ARRAY or VT_BYREF matches no case and gets 0, so
    // arrays of arrays exist only as arrays of variants.
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
        return 8;
    case VT_BSTR:
        return sizeof(BSTR);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

// Accepts the types that the clear and copy code can handle. VT_VARIANT is valid only as an array
// element or by reference, and VT_EMPTY and VT_NULL only without flags.
bool isValidVariantType(VARTYPE vt)
{
    if (vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF))
        return false;
    const VARTYPE base = vt & VT_TYPEMASK;
    if (vt & VT_ARRAY)
        return elementSize(base) != 0;
    if (vt & VT_BYREF)
        return elementSize(base) != 0;
    return base == VT_EMPTY || base == VT_NULL || (base != VT_VARIANT && elementSize(base) != 0);
}

// The element at a one-dimensional index, or nullptr when outside.
void* elementAt(SAFEARRAY* array, const LONG* indices)
{
    // Worked out in 64 bits, because the difference of two 32-bit numbers can overflow. With lower
    // bound 1 and 3 elements, index 3 gives offset 2 and index 4 gives offset 3, which is refused.
    const LONGLONG offset = static_cast<LONGLONG>(indices[0]) - array->rgsabound[0].lLbound;
    if (offset < 0 || offset >= static_cast<LONGLONG>(array->rgsabound[0].cElements))
        return nullptr;
    return static_cast<BYTE*>(array->pvData) + static_cast<size_t>(offset) * array->cbElements;
}

// A null string copies to null with S_OK, so callers must test the result code and not the
// pointer.
BSTR copyString(BSTR s, HRESULT* hr)
{
    *hr = S_OK;
    if (!s)
        return nullptr;
    BSTR copy = SysAllocStringLen(s, SysStringLen(s));
    if (!copy)
        *hr = E_OUTOFMEMORY;
    return copy;
}

} // namespace

// --- safe arrays -----------------------------------------------------------

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds)
{
    const ULONG size = elementSize(vt);
    // Only one dimension is supported, and the rest of the array code reads rgsabound[0] alone.
    if (size == 0 || cDims != 1 || !bounds)
        return nullptr;
    auto* array = new (std::nothrow) SAFEARRAY{};
    if (!array)
        return nullptr;
    // Zeroed storage is a valid empty element of every type (null string,
    // VT_EMPTY variant); never null, even for no elements.
    array->pvData = std::calloc(bounds[0].cElements ? bounds[0].cElements : 1, size);
    if (!array->pvData) {
        delete array;
        return nullptr;
    }
    array->cDims = 1;
    array->fFeatures = FADF_HAVEVARTYPE;
    if (vt == VT_BSTR)
        array->fFeatures |= FADF_BSTR;
    else if (vt == VT_VARIANT)
        array->fFeatures |= FADF_VARIANT;
    array->cbElements = size;
    array->cLocks = 0;
    array->rgsabound[0] = bounds[0];
    // The element type is kept in the array, and the destroy, copy and element functions choose by
    // it how to treat each element.
    array->vt = vt;
    return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements)
{
    // The bound structure holds the element count first and the lower bound second, the reverse of
    // the parameters here.
    const SAFEARRAYBOUND bound{elements, lowerBound};
    return SafeArrayCreate(vt, 1, &bound);
}

// A null array counts as destroyed. A locked one is refused before anything is freed, so the
// caller still owns it whole.
HRESULT SafeArrayDestroy(SAFEARRAY* array)
{
    if (!array)
        return S_OK;
    if (array->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    const ULONG n = array->rgsabound[0].cElements;
    // Strings and variants own memory outside the element block, so they are released before the
    // block itself.
    if (array->vt == VT_BSTR) {
        auto* strings = static_cast<BSTR*>(array->pvData);
        for (ULONG i = 0; i < n; ++i)
            SysFreeString(strings[i]);
    } else if (array->vt == VT_VARIANT) {
        auto* variants = static_cast<VARIANT*>(array->pvData);
        for (ULONG i = 0; i < n; ++i)
            VariantClear(&variants[i]);
    }
    std::free(array->pvData);
    delete array;
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy)
{
    if (!copy)
        return E_INVALIDARG;
    *copy = nullptr;
    if (!array)
        return E_INVALIDARG;
    // The copy gets the same type, count and lower bound but starts unlocked, whatever the lock
    // count of the source.
    SAFEARRAY* result = SafeArrayCreate(array->vt, 1, array->rgsabound);
    if (!result)
        return E_OUTOFMEMORY;
    const ULONG n = array->rgsabound[0].cElements;
    HRESULT hr = S_OK;
    if (array->vt == VT_BSTR) {
        const auto* from = static_cast<const BSTR*>(array->pvData);
        auto* to = static_cast<BSTR*>(result->pvData);
        // The loop ends at the first failure, leaving the remaining elements zero.
        for (ULONG i = 0; i < n && SUCCEEDED(hr); ++i)
            to[i] = copyString(from[i], &hr);
    } else if (array->vt == VT_VARIANT) {
        const auto* from = static_cast<const VARIANT*>(array->pvData);
        auto* to = static_cast<VARIANT*>(result->pvData);
        for (ULONG i = 0; i < n && SUCCEEDED(hr); ++i)
            hr = VariantCopy(&to[i], &from[i]);
    } else if (n > 0) {
        std::memcpy(result->pvData, array->pvData, static_cast<size_t>(n) * array->cbElements);
    }
    if (FAILED(hr)) {
        // A partly filled copy can be destroyed like any other, since its untouched elements are
        // still empty values.
        SafeArrayDestroy(result);
        return hr;
    }
    *copy = result;
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array)
{
    if (!array)
        return E_INVALIDARG;
    // Locks are counted, so each needs its own unlock before the array can be destroyed. The
    // element functions do not look at the count.
    ++array->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array)
{
    if (!array)
        return E_INVALIDARG;
    // An unlock without a lock is refused, as the count would otherwise drop below zero.
    if (array->cLocks == 0)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data)
{
    if (!array || !data)
        return E_INVALIDARG;
    // The access counts as a lock, which keeps the returned pointer valid until
    // SafeArrayUnaccessData.
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array)
{
    return SafeArrayUnlock(array);
}

UINT SafeArrayGetDim(SAFEARRAY* array)
{
    return array ? array->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* array)
{
    return array ? array->cbElements : 0;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound)
{
    if (!array || !bound)
        return E_INVALIDARG;
    // Dimensions are numbered from 1, unlike the rgsabound index.
    if (dim != 1)
        return DISP_E_BADINDEX;
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound)
{
    if (!array || !bound)
        return E_INVALIDARG;
    if (dim != 1)
        return DISP_E_BADINDEX;
    // The upper bound is inclusive: lower bound 0 with 5 elements gives 4. An array without
    // elements gives one less than its lower bound.
    const LONGLONG upper =
        static_cast<LONGLONG>(array->rgsabound[0].lLbound) + array->rgsabound[0].cElements - 1;
    *bound = static_cast<LONG>(upper);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt)
{
    if (!array || !vt)
        return E_INVALIDARG;
    *vt = array->vt;
    return S_OK;
}

// Copies one element out. A string or variant is copied deeply, and the caller must free it.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value)
{
    if (!array || !indices || !value)
        return E_INVALIDARG;
    void* element = elementAt(array, indices);
    if (!element)
        return DISP_E_BADINDEX;
    if (array->vt == VT_BSTR) {
        HRESULT hr;
        BSTR copy = copyString(*static_cast<BSTR*>(element), &hr);
        // On failure the caller's string pointer is left as it was.
        if (SUCCEEDED(hr))
            *static_cast<BSTR*>(value) = copy;
        return hr;
    }
    if (array->vt == VT_VARIANT) {
        auto* dest = static_cast<VARIANT*>(value);
        // The destination is written over, not freed: it may be
        // uninitialised storage.
        VariantInit(dest);
        return VariantCopy(dest, static_cast<const VARIANT*>(element));
    }
    std::memcpy(value, element, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, void* value)
{
    // For a string array the value is the string itself, not a pointer to it as in
    // SafeArrayGetElement. Null is therefore allowed there and stores a null string.
    if (!array || !indices || (!value && array->vt != VT_BSTR))
        return E_INVALIDARG;
    void* element = elementAt(array, indices);
    if (!element)
        return DISP_E_BADINDEX;
    if (array->vt == VT_BSTR) {
        HRESULT hr;
        // The copy is made before the old string is freed, so a failure keeps the old element and
        // an element's own string can be put back into it.
        BSTR copy = copyString(static_cast<BSTR>(value), &hr);
        if (FAILED(hr))
            return hr;
        auto* slot = static_cast<BSTR*>(element);
        SysFreeString(*slot);
        *slot = copy;
        return S_OK;
    }
    if (array->vt == VT_VARIANT)
        return VariantCopy(static_cast<VARIANT*>(element), static_cast<const VARIANT*>(value));
    std::memcpy(element, value, array->cbElements);
    return S_OK;
}

// --- variants ------------------------------------------------------------

void VariantInit(VARIANT* v)
{
    // Writes over the contents without freeing them, so it is meant for new storage or for a value
    // whose ownership has moved elsewhere.
    if (v)
        std::memset(static_cast<void*>(v), 0, sizeof(VARIANT));
}

HRESULT VariantClear(VARIANT* v)
{
    if (!v)
        return E_INVALIDARG;
    // An unknown type is left untouched, because nothing tells what its value bits own.
    if (!isValidVariantType(v->vt))
        return DISP_E_BADVARTYPE;
    // A variant by reference only points at someone else's value, so it is emptied and the value
    // stays.
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            const HRESULT hr = SafeArrayDestroy(v->parray);
            // A locked array cannot be destroyed, and the variant then still holds it.
            if (FAILED(hr))
                return hr;
        } else if (v->vt == VT_BSTR) {
            SysFreeString(v->bstrVal);
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    if (dest == src)
        return S_OK;
    if (!isValidVariantType(src->vt))
        return DISP_E_BADVARTYPE;

    // Built apart first, so that a source inside the destination (an
    // element of its array) is still intact while it is copied.
    VARIANT copy = *src;
    // By reference, the plain copy of the bits is enough: both variants then point at the same
    // value.
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            // A null array pointer is already copied with the bits, and SafeArrayCopy would refuse
            // it.
            if (src->parray) {
                const HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
                if (FAILED(hr))
                    return hr;
            }
        } else if (src->vt == VT_BSTR) {
            HRESULT hr;
            copy.bstrVal = copyString(src->bstrVal, &hr);
            if (FAILED(hr))
                return hr;
        }
    }
    // Emptying the destination can fail, for instance on a locked array. The finished copy is then
    // released and the destination keeps its value.
    const HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

// --- _com_error ------------------------------------------------------------

_com_error::_com_error(HRESULT hr) noexcept : m_hr(hr)
{
    const char* name = nullptr;
    switch (hr) {
    case E_OUTOFMEMORY:
        name = "Out of memory";
        break;
    case E_INVALIDARG:
        name = "Invalid argument";
        break;
    case E_POINTER:
        name = "Invalid pointer";
        break;
    case DISP_E_BADVARTYPE:
        name = "Bad variable type";
        break;
    case DISP_E_TYPEMISMATCH:
        name = "Type mismatch";
        break;
    case DISP_E_ARRAYISLOCKED:
        name = "Array is locked";
        break;
    case DISP_E_BADINDEX:
        name = "Invalid index";
        break;
    default:
        name = "Error";
        break;
    }
    // The text is built in a buffer inside the object, so nothing is allocated even when memory
    // has run out. E_INVALIDARG gives "Invalid argument (0x80070057)".
    std::snprintf(m_message, sizeof(m_message), "%s (0x%08X)", name, static_cast<unsigned>(hr));
}

void _com_issue_error(HRESULT hr)
{
    throw _com_error(hr);
}

// --- wrappers ----------------------------------------------------------

namespace {

// Used by COleVariant, where lack of memory raises the memory exception instead of a _com_error.
void checkOle(HRESULT hr)
{
    if (hr == E_OUTOFMEMORY)
        AfxThrowMemoryException();
    if (FAILED(hr))
        throw _com_error(hr);
}

// Used by _variant_t, where every failure, lack of memory included, becomes a _com_error.
void checkCom(HRESULT hr)
{
    if (FAILED(hr))
        throw _com_error(hr);
}

// The value bits of a new scalar are zero beyond the value itself, so
// reading the 64-bit field gives the same result every time.
void setBool(VARIANT* v, bool value)
{
    VariantInit(v);
    v->vt = VT_BOOL;
    v->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

HRESULT setShort(VARIANT* v, SHORT value, VARTYPE vt)
{
    // Emptied first, so that a refused type leaves VT_EMPTY and nothing to free.
    VariantInit(v);
    if (vt == VT_BOOL) {
        // Any non-zero number becomes VARIANT_TRUE; the number itself is not kept.
        setBool(v, value != 0);
    } else if (vt == VT_I2) {
        v->vt = VT_I2;
        v->iVal = value;
    } else {
        return DISP_E_BADVARTYPE;
    }
    return S_OK;
}

HRESULT setLong(VARIANT* v, LONG value, VARTYPE vt)
{
    VariantInit(v);
    if (vt == VT_BOOL) {
        setBool(v, value != 0);
    } else if (vt == VT_I4 || vt == VT_ERROR) {
        v->vt = vt;
        v->lVal = value;
    } else {
        return DISP_E_BADVARTYPE;
    }
    return S_OK;
}

HRESULT setText(VARIANT* v, platform::TextArg text)
{
    VariantInit(v);
    BSTR s = SysAllocStringFromText(text);
    // The type is set only once the string exists, so a failed allocation leaves an empty variant.
    if (!s)
        return E_OUTOFMEMORY;
    v->vt = VT_BSTR;
    v->bstrVal = s;
    return S_OK;
}

// Returns its argument so that a constructor can set the type and the value in one statement. The
// field assigned must be the one that belongs to the type.
VARIANT* initAs(VARIANT* v, VARTYPE vt)
{
    VariantInit(v);
    v->vt = vt;
    return v;
}

} // namespace

COleVariant::COleVariant(const VARIANT& src)
{
    // VariantCopy clears its destination, so the new object must be a valid empty variant before
    // it is called.
    VariantInit(this);
    checkOle(VariantCopy(this, &src));
}

COleVariant::COleVariant(const COleVariant& src) : VARIANT()
{
    VariantInit(this);
    checkOle(VariantCopy(this, &src));
}

COleVariant::COleVariant(COleVariant&& src) noexcept : VARIANT(src)
{
    // The base has taken over the bits of the source. Emptying the source leaves a single owner of
    // the string or array.
    VariantInit(&src);
}

COleVariant::COleVariant(const char* text)
{
    checkOle(setText(this, text));
}

COleVariant::COleVariant(const CString& text)
{
    checkOle(setText(this, text));
}

COleVariant::COleVariant(BYTE value)
{
    initAs(this, VT_UI1)->bVal = value;
}

COleVariant::COleVariant(SHORT value, VARTYPE vt)
{
    checkOle(setShort(this, value, vt));
}

COleVariant::COleVariant(USHORT value)
{
    initAs(this, VT_UI2)->uiVal = value;
}

COleVariant::COleVariant(LONG value, VARTYPE vt)
{
    checkOle(setLong(this, value, vt));
}

COleVariant::COleVariant(ULONG value)
{
    initAs(this, VT_UI4)->ulVal = value;
}

COleVariant::COleVariant(LONGLONG value)
{
    initAs(this, VT_I8)->llVal = value;
}

COleVariant::COleVariant(ULONGLONG value)
{
    initAs(this, VT_UI8)->ullVal = value;
}

COleVariant::COleVariant(FLOAT value)
{
    initAs(this, VT_R4)->fltVal = value;
}

COleVariant::COleVariant(DOUBLE value)
{
    initAs(this, VT_R8)->dblVal = value;
}

COleVariant::~COleVariant()
{
    // Calls VariantClear rather than Clear, which throws on failure, and an exception leaving a
    // destructor would end the program.
    VariantClear(this);
}

COleVariant& COleVariant::operator=(const VARIANT& src)
{
    // The copy is complete before the old value is released, so a failure that throws here leaves
    // the old value in place.
    checkOle(VariantCopy(this, &src));
    return *this;
}

COleVariant& COleVariant::operator=(const COleVariant& src)
{
    checkOle(VariantCopy(this, &src));
    return *this;
}

COleVariant& COleVariant::operator=(COleVariant&& src) noexcept
{
    // Without this test, moving an object onto itself would free its value and leave it empty.
    if (this != &src) {
        VariantClear(this);
        static_cast<VARIANT&>(*this) = src;
        VariantInit(&src);
    }
    return *this;
}

void COleVariant::Clear()
{
    checkOle(VariantClear(this));
}

void COleVariant::Attach(VARIANT& src)
{
    // Throws before the source is touched when the old value cannot be released. After that the
    // value changes hands without being copied.
    Clear();
    static_cast<VARIANT&>(*this) = src;
    VariantInit(&src);
}

VARIANT COleVariant::Detach()
{
    VARIANT v = *this;
    VariantInit(this);
    // The caller now owns the value and must release it with VariantClear.
    return v;
}

_variant_t::_variant_t(const VARIANT& src)
{
    VariantInit(this);
    checkCom(VariantCopy(this, &src));
}

_variant_t::_variant_t(const VARIANT* src)
{
    VariantInit(this);
    // A null pointer is reported as E_POINTER here, before VariantCopy could answer E_INVALIDARG.
    if (!src)
        _com_issue_error(E_POINTER);
    checkCom(VariantCopy(this, src));
}

_variant_t::_variant_t(const _variant_t& src) : VARIANT()
{
    VariantInit(this);
    checkCom(VariantCopy(this, &src));
}

_variant_t::_variant_t(_variant_t&& src) noexcept : VARIANT(src)
{
    VariantInit(&src);
}

_variant_t::_variant_t(VARIANT& src, bool copy)
{
    VariantInit(this);
    // With copy FALSE the value is taken over and the source is left empty, so the caller must not
    // count on it afterwards.
    if (copy) {
        checkCom(VariantCopy(this, &src));
    } else {
        static_cast<VARIANT&>(*this) = src;
        VariantInit(&src);
    }
}

_variant_t::_variant_t(SHORT value, VARTYPE vt)
{
    checkCom(setShort(this, value, vt));
}

_variant_t::_variant_t(LONG value, VARTYPE vt)
{
    checkCom(setLong(this, value, vt));
}

_variant_t::_variant_t(FLOAT value)
{
    initAs(this, VT_R4)->fltVal = value;
}

_variant_t::_variant_t(DOUBLE value)
{
    initAs(this, VT_R8)->dblVal = value;
}

_variant_t::_variant_t(bool value)
{
    setBool(this, value);
}

_variant_t::_variant_t(BYTE value)
{
    initAs(this, VT_UI1)->bVal = value;
}

_variant_t::_variant_t(CHAR value)
{
    // The type follows the C++ type of the argument: CHAR is stored signed as VT_I1, BYTE unsigned
    // as VT_UI1.
    initAs(this, VT_I1)->cVal = value;
}

_variant_t::_variant_t(USHORT value)
{
    initAs(this, VT_UI2)->uiVal = value;
}

_variant_t::_variant_t(ULONG value)
{
    initAs(this, VT_UI4)->ulVal = value;
}

_variant_t::_variant_t(LONGLONG value)
{
    initAs(this, VT_I8)->llVal = value;
}

_variant_t::_variant_t(ULONGLONG value)
{
    initAs(this, VT_UI8)->ullVal = value;
}

_variant_t::_variant_t(const char* text)
{
    checkCom(setText(this, text));
}

_variant_t::_variant_t(const CString& text)
{
    checkCom(setText(this, text));
}

_variant_t::_variant_t(const OLECHAR* text)
{
    VariantInit(this);
    vt = VT_BSTR;
    // A null text gives a VT_BSTR variant with a null string, not an empty variant.
    if (text) {
        bstrVal = SysAllocString(text);
        if (!bstrVal)
            _com_issue_error(E_OUTOFMEMORY);
    }
}

_variant_t::~_variant_t()
{
    VariantClear(this);
}

_variant_t& _variant_t::operator=(const VARIANT& src)
{
    checkCom(VariantCopy(this, &src));
    return *this;
}

_variant_t& _variant_t::operator=(const _variant_t& src)
{
    checkCom(VariantCopy(this, &src));
    return *this;
}

_variant_t& _variant_t::operator=(_variant_t&& src) noexcept
{
    if (this != &src) {
        VariantClear(this);
        static_cast<VARIANT&>(*this) = src;
        VariantInit(&src);
    }
    return *this;
}

void _variant_t::Clear()
{
    // Throws when the variant holds a locked array or an unknown type, and the value then stays.
    checkCom(VariantClear(this));
}

void _variant_t::Attach(VARIANT& src)
{
    Clear();
    static_cast<VARIANT&>(*this) = src;
    VariantInit(&src);
}

VARIANT _variant_t::Detach()
{
    VARIANT v = *this;
    VariantInit(this);
    return v;
}

VARIANT* _variant_t::GetAddress()
{
    // The old value is released first, because a function that fills the variant through this
    // pointer may write over it without freeing it.
    Clear();
    return this;
}

// The new string is built in a temporary and then moved in, so the old value survives when the
// conversion throws.
void _variant_t::SetString(const char* text)
{
    *this = _variant_t(text);
}
