// CUDDPacket: what an ASL script decodes from one transfer or descriptor: a
// tree of named fields (asl/Field.h), the packet's name, and the protocol
// errors found when the fields are checked against the script's valid
// ranges.
//
// A field is addressed by an index path (a byte array: the index of a
// top-level field, then the index among that field's sub-fields, and so on)
// or by its identifier. Adding a field whose identifier the packet already
// holds extends it with "." and the count of those fields: VALUE, VALUE.1,
// VALUE.2. An identifier lookup without regard to case finds the field
// added last with the identifier.
//
// Fields of one level never overlap: AddField and AddSubField refuse a field
// whose bits overlap one added before it at its level (15758), and
// AddSubField a sub-field that ends past its parent (15759). Fields may
// leave gaps and be added in any order.
//
// Failures of the path accessors (an empty path, or one naming no field)
// and of the adds are records in the error list that the packet is given
// (the process-wide list until set): the accessor then gives an empty
// result and the packet stays as it was. Valid-range violations are the
// packet's own protocol errors.
//
// The options and valid ranges come from the field look-up table of the
// compiled script, which the packet refers to (SetFieldLookUpTablePtr) and
// may extend; without a table, options and ranges are empty and nothing is
// checked.
#pragma once

#include "asl/ErrorHandler.h"
#include "asl/Field.h"
#include "common/AdvAnlzData.h"
#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <vector>

struct SProtocolError
{
    UINT nCode = 0;         // error code (asl/ErrorTexts.h)
    CString strFieldName;   // the name of the field it concerns
};

class CUDDPacket : public CObject
{
public:
    CUDDPacket();
    // Copies the look-up table reference, the error list, the protocol
    // errors and deep copies of the fields (not the name).
    CUDDPacket(const CUDDPacket& other);
    // The same, replacing this packet's protocol errors and appending the
    // copied fields to those it holds.
    CUDDPacket& operator=(const CUDDPacket& other);
    ~CUDDPacket() override;

    // The list that failures are recorded in; not owned.
    void SetErrorHandler(CErrorHandler* errors) { m_pErrors = errors; }

    // --- housekeeping --------------------------------------------------------
    // Empties the data of every field; the tree stays.
    void Clean();
    void CleanField(const CByteArray& path);
    void RemoveAllFields();

    // --- adding fields -------------------------------------------------------
    // A top-level field at [start, start + length) of the packet's data,
    // holding data. Refused (15758 at line) when it overlaps a top-level
    // field.
    void AddField(DWORD start, DWORD length, const CString& name, const CString& description,
                  const CString& abbreviation, BitOrder order, const CString& id, const CAdvAnlzData& data,
                  int line);
    // A sub-field of the field that parentPath names, made from the parent's
    // bits. 1 when added; 0 when refused: no such parent (15779), an
    // overlap with one of the parent's sub-fields (15758) or an end past
    // the parent's length (15759), recorded at line.
    int AddSubField(DWORD start, DWORD length, const CString& name, const CString& description,
                    const CString& abbreviation, BitOrder order, const CString& id, const CByteArray& parentPath,
                    int line);
    // The same, the parent found by identifier (GetFieldIndex, exact 0).
    int AddSubField(DWORD start, DWORD length, const CString& name, const CString& description,
                    const CString& abbreviation, BitOrder order, const CString& id, const CString& parentId,
                    int line);

    // --- finding fields ------------------------------------------------------
    // Searches the fields depth first, in order, without regard to case. With
    // exact 0 an identifier that several fields share finds the one added
    // last; otherwise the identifier is looked for as given. Found: 1 and the
    // field's path. Not found: 0 and an empty path.
    int GetFieldIndex(const CString& id, CByteArray& path, int exact) const;
    // How many fields of the whole tree have the identifier as their base
    // identifier (case counts).
    int FindFieldId(const CString& id) const;
    // The top-level field at index, or null.
    CField* GetField(BYTE index) const;
    const CFieldArray& GetArrayOfFields() const { return m_Fields; }
    int GetNumberOfFileds() const { return static_cast<int>(m_Fields.size()); }
    int GetSubFieldsCount(const CByteArray& path) const;
    // The sum of the lengths of the top-level fields.
    DWORD GetLength() const;

    // --- path accessors -------------------------------------------------------
    void SetFieldData(const CAdvAnlzData& data, const CByteArray& path);
    // The joined data of tiling sub-fields, else the field's own data.
    CAdvAnlzData GetFieldData(const CByteArray& path) const;
    void SetFieldId(const CString& id, const CByteArray& path);
    CString GetFieldId(const CByteArray& path) const;
    void SetFieldName(const CString& name, const CByteArray& path);
    CString GetFieldName(const CByteArray& path) const;
    void SetFieldAbbreviation(const CString& abbreviation, const CByteArray& path);
    CString GetFieldAbbreviation(const CByteArray& path) const;
    void SetFieldDescription(const CString& description, const CByteArray& path);
    CString GetFieldDescription(const CByteArray& path) const;
    void SetFieldStartBit(DWORD start, const CByteArray& path);
    DWORD GetFieldStartBit(const CByteArray& path) const;
    void SetFieldLength(DWORD length, const CByteArray& path);
    DWORD GetFieldLength(const CByteArray& path) const;
    // order is left as it was when the path names no field.
    void GetFieldBitOrder(BitOrder& order, const CByteArray& path) const;
    void SetFieldViewAsSepratedTable(const CByteArray& path, int flag);
    int GetFieldViewAsSepratedTable(const CByteArray& path) const;
    // Empty, without a record, when the path names no field.
    CString GetFieldHeader(const CByteArray& path) const;
    // The field's data as text in the radix (CAdvAnlzData::ToString), its
    // bit order deciding the digits' direction.
    CString GetFieldDataToString(BYTE radix, const CByteArray& path) const;
    // The name of the option that the field's value falls in, from the
    // look-up entry of the field's base identifier; empty when none.
    CString GetFieldOption(const CByteArray& path) const;
    // The valid range of the look-up entry of the field's full identifier;
    // low and high stay as they were without one.
    void GetFieldValidRanges(const CByteArray& path, CAdvAnlzData& low, CAdvAnlzData& high) const;

    // --- identifier forms: the field added last with the identifier ----------
    // A missing field: an empty result and one 15779 record for data and
    // name; silence for option and header.
    CAdvAnlzData GetFieldData(const CString& id) const;
    void SetFieldData(const CAdvAnlzData& data, const CString& id);
    CString GetFieldName(const CString& id) const;
    CString GetFieldOption(const CString& id) const;
    CString GetFieldHeader(const CString& id) const;
    void SetFieldHeader(const CString& id, const CString& header);

    // --- options and valid ranges --------------------------------------------
    // The script's table; not owned.
    void SetFieldLookUpTablePtr(CFieldLookUpTable* table) { m_pLookUp = table; }
    CFieldLookUpTable* GetFieldLookUpTablePtr() const { return m_pLookUp; }
    // Adds an option to the entry of the field identifier (compared
    // exactly), making the entry when the table has none.
    void AddFieldOption(const CString& fieldId, const CString& name, const CAdvAnlzData& low,
                        const CAdvAnlzData& high);
    void AddFieldOption(const CString& fieldId, const CString& name, const CAdvAnlzData& value);
    void SetFieldValidRange(const CString& fieldId, const CAdvAnlzData& low, const CAdvAnlzData& high);

    // --- protocol errors -------------------------------------------------------
    void AddProtocolError(UINT code, const CString& fieldName);
    int GetNumberOfProtocolError() const { return static_cast<int>(m_ProtocolErrors.size()); }
    // 0 / empty for an index outside the list.
    int GetProtocolErrorCode(int index) const;
    CString GetProtocolErrorDescription(int index) const;
    CString GetProtocolErrorFieldName(int index) const;
    // Checks every valid range of the table against the field added last
    // with its identifier: a value outside it is protocol error 15716 with
    // the field's name. A range naming a field the packet lacks (one in a
    // branch that did not run) is passed over.
    void CheckProtocolErrors() { CheckValidRanges(); }

    // --- name and text -----------------------------------------------------------
    void SetPacketName(const CString& name) { m_strPacketName = name; }
    const CString& GetPacketName() const { return m_strPacketName; }
    // The top-level fields' data joined in order, as text in the radix, most
    // significant digit left; empty without fields. order does not change it.
    CString GetPacketDataToString(BYTE radix, BitOrder order) const;

protected:
    void CheckValidRanges();

private:
    // The field the path names, or null after recording 15779 (when report).
    CField* resolve(const CByteArray& path, bool report = true) const;
    // The field added last with the identifier, or null (recording 15779
    // when report).
    CField* resolveId(const CString& id, bool report) const;
    void addError(UINT code, int line) const;
    // The look-up entry of the identifier (compared exactly), or null.
    CFieldLookUp* findLookUp(const CString& fieldId) const;
    CFieldLookUp* findOrAddLookUp(const CString& fieldId);
    // id, or id + "." + n when n fields already carry it.
    CString uniqueId(const CString& id) const;
    void appendCopiesOf(const CUDDPacket& other);

    CFieldArray m_Fields;
    std::vector<SProtocolError> m_ProtocolErrors;
    CFieldLookUpTable* m_pLookUp = nullptr;
    CString m_strPacketName;
    CErrorHandler* m_pErrors;
};
