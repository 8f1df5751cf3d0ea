// The records of the payload report store and of its column descriptions.
//
// - CDataPayLoadInfo: one payload: where its bytes lie in the report file,
//   how many there are, and its sub-parameter values.
// - CDataPayLoadRpt: a group of payloads that share their parameter values,
//   kept sorted by sub-parameter values.
// - CItemType, CItemIDCaption, CParametesIdNameInfo: the captions and named
//   values of the parameters and sub-parameters.
//
// Parameter and sub-parameter values are 32-bit numbers ordered as unsigned
// values; the library does not know what they mean.
//
// Archive forms (little-endian):
//   CDataPayLoadInfo  DWORD 0 (version), DWORD length, DWORD offset,
//                     DWORD n, n DWORD values
//   CDataPayLoadRpt   DWORD 0 (version), DWORD total length, DWORD n,
//                     n DWORD parameter values, DWORD m, m payloads in the
//                     form above (no class tag)
//   CItemType         DWORD 0, DWORD named flag, caption string, the named
//                     values as an object array of CItemIDCaption
//   CItemIDCaption    int value, caption string
//   CParametesIdNameInfo  DWORD 0, parameters, sub-parameters (object
//                     arrays of CItemType)
// A count read from a file is checked against what the file still holds
// before anything is allocated for it.
#pragma once

#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CDataPayLoadInfo;
class CDataPayLoadRpt;

using CPayLoadArray = CTypedPtrArray<CObArray, CDataPayLoadInfo*>;
using CPayLoadRptArray = CTypedPtrArray<CObArray, CDataPayLoadRpt*>;

// Compares the new key a with an existing element's key b element by
// element, for as many elements as a holds, as unsigned values: +1 when a
// is greater at the first difference, -1 when smaller, 0 when equal over
// all of a (or a is empty). An element a holds beyond the end of b counts
// as greater than b's missing one.
int ComparePayLoadKeys(const CDWordArray& a, const CDWordArray& b);

// Places records in an array kept in ascending key order: after the last
// element whose key is less than or equal to the new key, so records with
// equal keys keep their arrival order. The key of a payload is its
// sub-parameter values, that of a group its parameter values.
class CSortedInserter
{
public:
    // The index the record went to.
    INT_PTR Insert(const CDWordArray& key, CPayLoadArray& target, CDataPayLoadInfo* record) const;
    INT_PTR Insert(const CDWordArray& key, CPayLoadRptArray& target, CDataPayLoadRpt* record) const;
};

class CDataPayLoadInfo : public CObject
{
    DECLARE_SERIAL(CDataPayLoadInfo)
public:
    CDataPayLoadInfo() = default;

    DWORD GetOffset() const { return m_dwOffset; }
    void SetOffset(DWORD offset) { m_dwOffset = offset; }
    DWORD GetLength() const { return m_dwLength; }
    void SetLength(DWORD length) { m_dwLength = length; }

    // Appends the values of ids.
    void AddSubParamIDs(const CDWordArray& ids) { m_subParamIDs.Append(ids); }
    const CDWordArray& GetSubParamIDs() const { return m_subParamIDs; }
    int GetSubParamCount() const { return static_cast<int>(m_subParamIDs.GetSize()); }
    // The value at index; -1 when there is none (a negative index too).
    int GetSubParamID(int index) const;

    // Positions in the view's row layout (written by the view, not stored).
    int GetSepFirstRow() const { return m_sepFirstRow; }
    void SetSepFirstRow(int row) { m_sepFirstRow = row; }
    int GetSepLastRow() const { return m_sepLastRow; }
    void SetSepLastRow(int row) { m_sepLastRow = row; }
    int GetContFirstRow() const { return m_contFirstRow; }
    void SetContFirstRow(int row) { m_contFirstRow = row; }
    int GetContLastRow() const { return m_contLastRow; }
    void SetContLastRow(int row) { m_contLastRow = row; }
    int GetContFirstCol() const { return m_contFirstCol; }
    void SetContFirstCol(int col) { m_contFirstCol = col; }
    int GetContLastCol() const { return m_contLastCol; }
    void SetContLastCol(int col) { m_contLastCol = col; }

    // Offset, length and values of other (not the layout words).
    void CopyFrom(const CDataPayLoadInfo& other);

    void Serialize(CArchive& ar) override;

private:
    DWORD m_dwOffset = 0;
    DWORD m_dwLength = 0;
    CDWordArray m_subParamIDs;
    int m_sepFirstRow = 0;
    int m_sepLastRow = 0;
    int m_contFirstRow = 0;
    int m_contLastRow = 0;
    int m_contFirstCol = 0;
    int m_contLastCol = 0;
};

class CDataPayLoadRpt : public CObject
{
    DECLARE_SERIAL(CDataPayLoadRpt)
public:
    CDataPayLoadRpt() = default;
    ~CDataPayLoadRpt() override;

    const CDWordArray& GetParamIDs() const { return m_paramIDs; }
    void AddParamIDs(const CDWordArray& ids) { m_paramIDs.Append(ids); }
    int GetParamCount() const { return static_cast<int>(m_paramIDs.GetSize()); }
    // The value at index; -1 when there is none (a negative index too).
    int GetParamID(int index) const;

    int GetPayLoadCount() const { return static_cast<int>(m_payLoads.GetSize()); }
    // The payload at index; null when the group is empty. Callers stay
    // inside the count.
    CDataPayLoadInfo* GetPayLoad(int index) const;
    const CPayLoadArray& GetPayLoads() const { return m_payLoads; }

    // A new payload record in its sorted place; its length counts to the
    // total.
    void AddPayLoad(const CDWordArray& subParamIDs, DWORD offset, DWORD length);
    // Takes an existing record into the sorted order (its length is not
    // counted: the record is a copy of one counted elsewhere).
    void InsertPayLoad(CDataPayLoadInfo* record);
    // Appends a record at the end, out of any sorting (the group becomes its
    // owner).
    void AppendPayLoad(CDataPayLoadInfo* record) { m_payLoads.Add(record); }
    // Replaces the payload order (the same records, rearranged).
    CPayLoadArray& PayLoadsForReordering() { return m_payLoads; }

    DWORD GetTotalLength() const { return m_dwTotalLength; }
    // Counts the length of a record taken in with AppendPayLoad.
    void AddToTotalLength(DWORD length) { m_dwTotalLength += length; }
    // Deletes every payload record and empties both arrays.
    void RemoveAll();

    void Serialize(CArchive& ar) override;

private:
    CPayLoadArray m_payLoads;
    CDWordArray m_paramIDs;
    DWORD m_dwTotalLength = 0;
    CSortedInserter m_inserter;
};

// One named value of a parameter or sub-parameter.
class CItemIDCaption : public CObject
{
    DECLARE_SERIAL(CItemIDCaption)
public:
    CItemIDCaption() = default;
    CItemIDCaption(int id, const CString& caption) : m_nID(id), m_strCaption(caption) {}

    int GetID() const { return m_nID; }
    void SetID(int id) { m_nID = id; }
    const CString& GetCaption() const { return m_strCaption; }
    void SetCaption(const CString& caption) { m_strCaption = caption; }

    void Serialize(CArchive& ar) override;

private:
    int m_nID = 0;
    CString m_strCaption;
};

using CItemIDCaptionArray = CTypedPtrArray<CObArray, CItemIDCaption*>;

// One parameter or sub-parameter: its caption and its named values.
class CItemType : public CObject
{
    DECLARE_SERIAL(CItemType)
public:
    CItemType() = default;
    ~CItemType() override;

    BOOL IsNamed() const { return m_bNamed; }
    void SetNamed(BOOL named) { m_bNamed = named; }
    const CString& GetCaption() const { return m_strCaption; }
    void SetCaption(const CString& caption) { m_strCaption = caption; }

    // Appends a named value (the type owns it).
    void AddIDCaption(int id, const CString& caption) { m_idCaptions.Add(new CItemIDCaption(id, caption)); }
    int GetIDCaptionCount() const { return static_cast<int>(m_idCaptions.GetSize()); }
    const CItemIDCaption* GetIDCaption(int index) const { return m_idCaptions.GetAt(index); }
    // The caption of the first named value with that id, or null.
    const CItemIDCaption* FindID(int id) const;
    void RemoveAll();

    void Serialize(CArchive& ar) override;

private:
    BOOL m_bNamed = FALSE;
    CItemIDCaptionArray m_idCaptions;
    CString m_strCaption;
};

using CItemTypeArray = CTypedPtrArray<CObArray, CItemType*>;

// The parameters and the sub-parameters of a report.
class CParametesIdNameInfo : public CObject
{
    DECLARE_SERIAL(CParametesIdNameInfo)
public:
    CParametesIdNameInfo() = default;
    ~CParametesIdNameInfo() override;

    CItemTypeArray& GetParams() { return m_params; }
    const CItemTypeArray& GetParams() const { return m_params; }
    CItemTypeArray& GetSubParams() { return m_subParams; }
    const CItemTypeArray& GetSubParams() const { return m_subParams; }
    void RemoveAll();

    void Serialize(CArchive& ar) override;

private:
    CItemTypeArray m_params;
    CItemTypeArray m_subParams;
};

// Fills the first width characters of buffer with '0' and writes the
// value's decimal text right-aligned into them (a minus sign included);
// writes no terminator. A text longer than width keeps its last width
// characters.
void IntToDecimalText(LONGLONG value, char* buffer, int width);
