// The library's plain functions for the suite's automation and dialog code:
// the framework's arrays to and from automation values (one-dimensional safe
// arrays with lower bound 0), 64-bit integers to and from automation values,
// the dialog data exchange of unsigned 64-bit numbers shown in hexadecimal,
// the loader of the suite's messages table and the entry to the note dialog.
// The length-prefixed stream strings are in common/StreamString.h.
#pragma once

#include "common/StreamString.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Types.h"
#include "platform/Variant.h"

#include <mutex>
#include <string>
#include <unordered_map>

class CDataExchange;
class wxDocument;

// --- arrays to automation values ---------------------------------------------
// Each replaces the variant with a new array and returns TRUE; FALSE, with
// the variant left as it was, when the array cannot be made.

// n bytes: an array of VT_UI1.
BOOL AfxConvertByteStreamToVariant(COleVariant* variant, const BYTE* data, UINT n);
// The bytes: VT_UI1.
BOOL AfxConvertByteArrayToVariant(COleVariant* variant, const CByteArray& bytes);
// The words: VT_UI2.
BOOL AfxConvertWordArrayToVariant(COleVariant* variant, const CWordArray& words);
// The values: VT_UI4.
BOOL AfxConvertUINTArrayToVariant(COleVariant* variant, const CArray<UINT, UINT>& values);
// The strings as system strings: VT_BSTR.
BOOL AfxConvertStringArrayToVariant(COleVariant* variant, const CStringArray& strings);

// Arrays of VT_VARIANT: each byte a VT_UI1 element, each word a VT_I2
// element. Failures raise _com_error.
void AfxConvertByteArrayToVariantArray(_variant_t* variant, const CByteArray& bytes);
void AfxConvertWordArrayToVariantArray(_variant_t* variant, const CWordArray& words);

// --- automation values to arrays ------------------------------------------------
// Only an array of exactly the named element type is accepted; nothing is
// converted between types.

// VT_ARRAY|VT_UI1: *data becomes a new block of *n bytes, which the caller
// frees with delete[] (nullptr for no bytes). FALSE for another type or when
// memory runs out.
BOOL AfxConvertVariantToByteStream(const COleVariant* variant, BYTE** data, UINT* n);
// These append the elements to the array and return TRUE; FALSE (the array
// unchanged) for another type.
BOOL AfxConvertVariantToByteArray(CByteArray& bytes, const COleVariant* variant);      // VT_UI1
BOOL AfxConvertVariantToWordArray(CWordArray& words, const COleVariant* variant);      // VT_UI2
BOOL AfxConvertVariantToUINTArray(CArray<UINT, UINT>& values, const COleVariant* variant);  // VT_UI4
// VT_BSTR, each string as 8-bit text.
BOOL AfxConvertVariantToStringArray(CStringArray& strings, const COleVariant* variant);
// VT_ARRAY|VT_I2: appends every element; another type leaves the array as
// it was.
void AfxConvertVariantToIntArray(CWordArray& words, const COleVariant* variant);

// VT_ARRAY|VT_VARIANT: the output is emptied, the array is taken out of the
// variant (which is left empty) and freed afterwards; every element of type
// VT_I2 (its value) or VT_UI1 (its byte) is appended, others are skipped.
// Another type leaves the output empty and the variant as it was.
void AfxConvertVariantArrayToUIntArray(CUIntArray& values, COleVariant* variant);
void AfxConvertVariantArrayToWordArray(CWordArray& words, COleVariant* variant);

// --- 64-bit values ------------------------------------------------------------------

// A variant of type VT_I8 holding the value.
VARIANT AfxConvertInt64ToVariant(LONGLONG value);
// The variant's 64-bit value field as it stands, whatever its type.
LONGLONG AfxConvertVariantToInt64(_variant_t variant);

// The text of a 64-bit value in an edit control: upper-case hexadecimal
// digits without prefix or leading zeros ("0" for 0).
CString AfxUInt64ToHexText(ULONGLONG value);
// The value of such a text, read digit by digit as the radix conversions
// read hexadecimal text (a character that is no hex digit counts as 0);
// digits beyond the 16th push the first ones out.
ULONGLONG AfxHexTextToUInt64(const CString& text);

// Dialog data exchange of an edit control showing value in hexadecimal:
// saving reads the control's text with AfxHexTextToUInt64, loading shows
// AfxUInt64ToHexText(value).
void DDX_Text(CDataExchange* exchange, int controlId, ULONGLONG& value);

// --- the messages table ------------------------------------------------------------

// A table of texts by id, read from a file of "<id><TAB><text>" lines
// (platform/StringTable.h) the first time a text is asked for, and kept.
class CMessagesTable
{
public:
    explicit CMessagesTable(std::string path) : m_path(std::move(path)) {}
    CMessagesTable(const CMessagesTable&) = delete;
    CMessagesTable& operator=(const CMessagesTable&) = delete;

    // The text of id; empty when the file or the id is missing (a malformed
    // file keeps the entries before the bad line).
    CString GetString(UINT id);
    const std::string& GetPath() const { return m_path; }

    // The suite's own messages: "messages.txt" in the installed data folder.
    static CMessagesTable& Suite();

private:
    std::string m_path;
    std::once_flag m_loaded;
    std::unordered_map<UINT, std::string> m_texts;
};

// The text of id in the suite's messages table; empty when it is missing.
CString AfxBTLoadString(UINT id);

// --- the note dialog -------------------------------------------------------------------

// Shows the note dialog (common/NoteDlg.h) modally on a document's note:
// the text and its time stamp are edited in place (an empty stamp becomes
// the current time at once; a changed text is stamped anew) and the
// document, when given, is marked modified when the text changed. Does
// nothing unless both strings are given.
void AfxDoNoteDlg(CString* text, CString* timeStamp, wxDocument* document);
