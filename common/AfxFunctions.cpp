/*
 * Copies framework arrays into safe arrays carried by variants and back again, with 64-bit hex
 * text, message lookup and a note dialog entry alongside. On the way out, a new array is held by a
 * smart pointer while it is filled, and putArray then hands it to the variant, so an early return
 * frees it and leaves the variant as it was. On the way in, arrayOf checks the type before
 * elements are copied, while takeVariantElements first takes ownership of the array. The messages
 * table is the one state kept between calls, loaded on first use.
 */
#include "common/AfxFunctions.h"

#include "common/ConvertBases.h"
#include "common/NoteDlg.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "platform/wx/DataExchange.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// A safe array that frees itself unless handed over.
struct SafeArrayDeleter
{
    // SafeArrayDestroy also releases what the elements own, such as the strings of a VT_BSTR
    // array, so a partly filled array needs no cleanup loop.
    void operator()(SAFEARRAY* array) const { SafeArrayDestroy(array); }
};
using SafeArrayPtr = std::unique_ptr<SAFEARRAY, SafeArrayDeleter>;

SafeArrayPtr makeVector(VARTYPE vt, INT_PTR count)
{
    // The bound is a 32-bit ULONG, so a larger count would be cut by the cast below: 0x100000000
    // would ask for 0 elements.
    if (count < 0 || static_cast<ULONGLONG>(count) > 0xFFFFFFFFull)
        return nullptr;
    return SafeArrayPtr(SafeArrayCreateVector(vt, 0, static_cast<ULONG>(count)));
}

// Fills a new array of plain elements (bytes, words, 32-bit values).
template <class T>
SafeArrayPtr makePlainVector(VARTYPE vt, const T* data, INT_PTR count)
{
    SafeArrayPtr array = makeVector(vt, count);
    // An empty source may have no data pointer, so the copy is skipped for a count of 0 and the
    // result is a valid array without elements.
    if (array && count > 0)
        std::memcpy(array->pvData, data, static_cast<size_t>(count) * sizeof(T));
    return array;
}

// Replaces the variant's value with the array (VT_ARRAY | its element type).
BOOL putArray(COleVariant* variant, SafeArrayPtr array)
{
    if (!variant || !array)
        return FALSE;
    // The old value is released only now, when the new array is certain to exist. The type is read
    // from the array before release() empties the smart pointer.
    variant->Clear();
    variant->vt = static_cast<VARTYPE>(VT_ARRAY | array->vt);
    variant->parray = array.release();
    return TRUE;
}

void putArray(_variant_t* variant, SafeArrayPtr array)
{
    // Unlike the overload above, failure raises an error here, and variant is used unchecked, so
    // callers must test it first.
    if (!array)
        _com_issue_error(E_OUTOFMEMORY);
    variant->Clear();
    variant->vt = static_cast<VARTYPE>(VT_ARRAY | VT_VARIANT);
    variant->parray = array.release();
}

// The array of a variant of exactly VT_ARRAY | vt whose elements are of
// that type; nullptr for anything else. elements is set to their count (0
// for a variant without an array).
const SAFEARRAY* arrayOf(const VARIANT* variant, VARTYPE vt, ULONG& elements, bool& accepted)
{
    elements = 0;
    // A variant with the right type but a null array pointer is accepted as having no elements.
    // That is why accepted is reported apart from the returned pointer, which is null in both
    // cases.
    accepted = variant && variant->vt == (VT_ARRAY | vt) &&
               (!variant->parray || (variant->parray->vt == vt && variant->parray->cDims == 1));
    if (!accepted || !variant->parray)
        return nullptr;
    elements = variant->parray->rgsabound[0].cElements;
    return variant->parray;
}

// Appends the plain elements of an array of VT_ARRAY | vt; FALSE for another
// type.
template <class Out, class Element>
BOOL appendPlain(Out& out, const VARIANT* variant, VARTYPE vt)
{
    ULONG n = 0;
    bool accepted = false;
    const SAFEARRAY* array = arrayOf(variant, vt, n, accepted);
    if (!accepted)
        return FALSE;
    // This also covers the accepted variant without an array, so array is not null below.
    if (n == 0)
        return TRUE;
    const auto* elements = static_cast<const Element*>(array->pvData);
    // The old size is taken before growing: with 3 values held and 2 arriving, the new ones go to
    // indexes 3 and 4.
    const INT_PTR start = out.GetSize();
    out.SetSize(start + static_cast<INT_PTR>(n));
    for (ULONG i = 0; i < n; ++i)
        out[start + static_cast<INT_PTR>(i)] = static_cast<typename Out::BASE_TYPE>(elements[i]);
    return TRUE;
}

// The elements of an array of variants that are VT_I2 or VT_UI1, after
// taking the array out of the variant.
template <class Out>
void takeVariantElements(Out& out, COleVariant* variant)
{
    out.RemoveAll();
    if (!variant || variant->vt != (VT_ARRAY | VT_VARIANT))
        return;
    // Detach leaves the caller's variant empty and makes this function the owner, so the array is
    // freed on each path out, including the type mismatch below.
    const VARIANT taken = variant->Detach();
    SafeArrayPtr array(taken.parray);
    if (!array || array->vt != VT_VARIANT)
        return;
    const auto* elements = static_cast<const VARIANT*>(array->pvData);
    const ULONG n = array->rgsabound[0].cElements;
    for (ULONG i = 0; i < n; ++i) {
        // The signed iVal is converted to the output's element type: -1 becomes 65535 in a word
        // array but 0xFFFFFFFF in an array of 32-bit unsigned values.
        if (elements[i].vt == VT_I2)
            out.Add(static_cast<typename Out::BASE_TYPE>(elements[i].iVal));
        else if (elements[i].vt == VT_UI1)
            out.Add(static_cast<typename Out::BASE_TYPE>(elements[i].bVal));
    }
}

} // namespace

// --- arrays to automation values ---------------------------------------------

BOOL AfxConvertByteStreamToVariant(COleVariant* variant, const BYTE* data, UINT n)
{
    if (!data && n > 0)
        return FALSE;
    return putArray(variant, makePlainVector(VT_UI1, data, static_cast<INT_PTR>(n)));
}

BOOL AfxConvertByteArrayToVariant(COleVariant* variant, const CByteArray& bytes)
{
    return putArray(variant, makePlainVector(VT_UI1, bytes.GetData(), bytes.GetSize()));
}

BOOL AfxConvertWordArrayToVariant(COleVariant* variant, const CWordArray& words)
{
    return putArray(variant, makePlainVector(VT_UI2, words.GetData(), words.GetSize()));
}

BOOL AfxConvertUINTArrayToVariant(COleVariant* variant, const CArray<UINT, UINT>& values)
{
    static_assert(sizeof(UINT) == 4);
    return putArray(variant, makePlainVector(VT_UI4, values.GetData(), values.GetSize()));
}

BOOL AfxConvertStringArrayToVariant(COleVariant* variant, const CStringArray& strings)
{
    SafeArrayPtr array = makeVector(VT_BSTR, strings.GetSize());
    if (!array)
        return FALSE;
    auto* elements = static_cast<BSTR*>(array->pvData);
    for (INT_PTR i = 0; i < strings.GetSize(); ++i) {
        // The array owns each string once it is stored. If an allocation fails, the return
        // destroys the array with the strings made so far, and the variant is not touched.
        elements[i] = SysAllocStringFromText(strings[i]);
        if (!elements[i])
            return FALSE;
    }
    return putArray(variant, std::move(array));
}

void AfxConvertByteArrayToVariantArray(_variant_t* variant, const CByteArray& bytes)
{
    if (!variant)
        _com_issue_error(E_POINTER);
    SafeArrayPtr array = makeVector(VT_VARIANT, bytes.GetSize());
    // A failed allocation is not handled here: the null array goes on to putArray, which raises
    // E_OUTOFMEMORY.
    if (array) {
        auto* elements = static_cast<VARIANT*>(array->pvData);
        for (INT_PTR i = 0; i < bytes.GetSize(); ++i) {
            elements[i].vt = VT_UI1;
            elements[i].bVal = bytes[i];
        }
    }
    putArray(variant, std::move(array));
}

void AfxConvertWordArrayToVariantArray(_variant_t* variant, const CWordArray& words)
{
    if (!variant)
        _com_issue_error(E_POINTER);
    SafeArrayPtr array = makeVector(VT_VARIANT, words.GetSize());
    if (array) {
        auto* elements = static_cast<VARIANT*>(array->pvData);
        for (INT_PTR i = 0; i < words.GetSize(); ++i) {
            elements[i].vt = VT_I2;
            // The bits are kept but read as signed, so the word 0xFFFF is stored as -1.
            // AfxConvertVariantArrayToWordArray turns it back into 0xFFFF.
            elements[i].iVal = static_cast<SHORT>(words[i]);
        }
    }
    putArray(variant, std::move(array));
}

// --- automation values to arrays ------------------------------------------------

BOOL AfxConvertVariantToByteStream(const COleVariant* variant, BYTE** data, UINT* n)
{
    if (!data || !n)
        return FALSE;
    ULONG count = 0;
    bool accepted = false;
    const SAFEARRAY* array = arrayOf(variant, VT_UI1, count, accepted);
    if (!accepted)
        return FALSE;
    // The caller's outputs are written only after the copy has succeeded, so a FALSE return leaves
    // both as they were.
    BYTE* block = nullptr;
    if (count > 0) {
        block = new (std::nothrow) BYTE[count];
        if (!block)
            return FALSE;
        std::memcpy(block, array->pvData, count);
    }
    *data = block;
    *n = count;
    return TRUE;
}

BOOL AfxConvertVariantToByteArray(CByteArray& bytes, const COleVariant* variant)
{
    return appendPlain<CByteArray, BYTE>(bytes, variant, VT_UI1);
}

BOOL AfxConvertVariantToWordArray(CWordArray& words, const COleVariant* variant)
{
    return appendPlain<CWordArray, USHORT>(words, variant, VT_UI2);
}

BOOL AfxConvertVariantToUINTArray(CArray<UINT, UINT>& values, const COleVariant* variant)
{
    return appendPlain<CArray<UINT, UINT>, ULONG>(values, variant, VT_UI4);
}

BOOL AfxConvertVariantToStringArray(CStringArray& strings, const COleVariant* variant)
{
    ULONG n = 0;
    bool accepted = false;
    const SAFEARRAY* array = arrayOf(variant, VT_BSTR, n, accepted);
    if (!accepted)
        return FALSE;
    // array is null for an accepted variant without an array, so it is dereferenced only when
    // there are elements.
    const auto* elements = static_cast<const BSTR*>(n ? array->pvData : nullptr);
    for (ULONG i = 0; i < n; ++i)
        strings.Add(SysStringToText(elements[i]));
    return TRUE;
}

void AfxConvertVariantToIntArray(CWordArray& words, const COleVariant* variant)
{
    // The elements are read as SHORT and stored as words, so -1 arrives as 65535. The result is
    // dropped, so a caller cannot tell a wrong type from an empty array.
    appendPlain<CWordArray, SHORT>(words, variant, VT_I2);
}

void AfxConvertVariantArrayToUIntArray(CUIntArray& values, COleVariant* variant)
{
    takeVariantElements(values, variant);
}

void AfxConvertVariantArrayToWordArray(CWordArray& words, COleVariant* variant)
{
    takeVariantElements(words, variant);
}

// --- 64-bit values ------------------------------------------------------------------

VARIANT AfxConvertInt64ToVariant(LONGLONG value)
{
    VARIANT variant;
    VariantInit(&variant);
    variant.vt = VT_I8;
    variant.llVal = value;
    return variant;
}

LONGLONG AfxConvertVariantToInt64(_variant_t variant)
{
    return variant.llVal;
}

CString AfxUInt64ToHexText(ULONGLONG value)
{
    return FormatString("%llX", value);
}

ULONGLONG AfxHexTextToUInt64(const CString& text)
{
    const CString decimal = CConvertBases::HexToDec(text);
    // The decimal text is read back over the whole unsigned range, also when
    // it is written as a negative number.
    const char* digits = decimal.c_str();
    // A negative text is read as signed and its bits are kept: "-1" gives 0xFFFFFFFFFFFFFFFF.
    if (*digits == '-')
        return static_cast<ULONGLONG>(std::strtoll(digits, nullptr, 10));
    return std::strtoull(digits, nullptr, 10);
}

void DDX_Text(CDataExchange* exchange, int controlId, ULONGLONG& value)
{
    if (!exchange)
        return;
    // Saving refuses no input: "1G" is taken as 0x10, since a character that is no hex digit
    // counts as 0.
    if (exchange->m_bSaveAndValidate)
        value = AfxHexTextToUInt64(exchange->GetControlText(controlId));
    else
        exchange->SetControlText(controlId, AfxUInt64ToHexText(value));
}

// --- the messages table ------------------------------------------------------------

CString CMessagesTable::GetString(UINT id)
{
    // Concurrent first callers wait here until the load is done. The map is not changed
    // afterwards, so the lookup below needs no lock; code that alters m_texts later would need
    // one.
    std::call_once(m_loaded, [this] { platform::ReadStringFile(m_path, m_texts); });
    auto it = m_texts.find(id);
    return it == m_texts.end() ? CString() : CString(it->second);
}

CMessagesTable& CMessagesTable::Suite()
{
    // The path is worked out once, at the first call, and the table then lives until the program
    // ends.
    static CMessagesTable table(platform::PathJoin(platform::InstalledDataDir(), "messages.txt"));
    return table;
}

CString AfxBTLoadString(UINT id)
{
    return CMessagesTable::Suite().GetString(id);
}

// --- the note dialog -------------------------------------------------------------------

void AfxDoNoteDlg(CString* text, CString* timeStamp, wxDocument* document)
{
    if (!text || !timeStamp)
        return;
    // The dialog gets the caller's own string pointers, so both strings must stay alive until
    // ShowModal returns.
    CNoteDlg dialog(nullptr, text, timeStamp, document);
    dialog.ShowModal();
}
