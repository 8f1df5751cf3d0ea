// Decoded fields of an ASL packet, and the options and valid ranges that a
// script declares for a field identifier.
//
// CField: one field of a decoded packet: where it lies in its parent's bits
// (in the packet's data for a top-level field), its names, bit order, data,
// display flags and the tree of its sub-fields. A field whose sub-fields
// tile it (they lie end to end from bit 0 and fill its length) keeps no
// data of its own: its data is its sub-fields' data joined in order. Any
// other field keeps its own data.
//
// CFieldLookUp: what a script's DefineOptions and ValidRanges sections say
// about one field identifier: named value ranges (options) and one valid
// range. Values compare as unsigned little-endian numbers of any width.
#pragma once

#include "common/AdvAnlzData.h"
#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <memory>
#include <optional>
#include <vector>

// How a field's data is shown: with its most significant bit left (the
// default) or its least significant bit left.
enum BitOrder : int
{
    lsbleft = 0,
    msbleft = 1
};

class CField;
using CFieldArray = std::vector<std::unique_ptr<CField>>;

class CField : public CObject
{
public:
    CField();
    CField(DWORD start, DWORD length, const CString& name, const CString& description, const CString& abbreviation,
           BitOrder order, const CString& id);
    // Deep copies: attributes, data and the whole sub-field tree.
    CField(const CField& other);
    CField& operator=(const CField& other);
    ~CField() override;

    // --- attributes ---------------------------------------------------------
    // The script identifier, possibly extended by the packet with "." and a
    // number to keep it unique.
    const CString& GetId() const { return m_strId; }
    void SetId(const CString& id) { m_strId = id; }
    // First bit within the parent's bits, and width, in bits.
    DWORD GetStartBit() const { return m_nStartBit; }
    void SetStartBit(DWORD start) { m_nStartBit = start; }
    DWORD GetLength() const { return m_nLength; }
    void SetLength(DWORD length) { m_nLength = length; }
    const CString& GetName() const { return m_strName; }
    void SetName(const CString& name) { m_strName = name; }
    const CString& GetAbbreviation() const { return m_strAbbreviation; }
    void SetAbbreviation(const CString& abbreviation) { m_strAbbreviation = abbreviation; }
    const CString& GetDescription() const { return m_strDescription; }
    void SetDescription(const CString& description) { m_strDescription = description; }
    BitOrder GetBitOrder() const { return m_BitOrder; }
    void SetBitOrder(BitOrder order) { m_BitOrder = order; }
    // The sub-fields are shown as a table of their own.
    int GetViewAsSeparatedTable() const { return m_nSeparatedTable; }
    void SetViewAsSeparatedTable(int flag) { m_nSeparatedTable = flag; }
    // The header text of the field's table.
    const CString& GetHeader() const { return m_strHeader; }
    void SetHeader(const CString& header) { m_strHeader = header; }

    // --- data and sub-fields ------------------------------------------------
    // Appends a sub-field made from bits [start, start + length) of the
    // field's whole data (cut at its end) and returns it. When the
    // sub-fields now tile the field, its own data is let go. Overlaps and
    // lengths beyond the field are the packet's to refuse.
    CField* AddSubField(DWORD start, DWORD length, const CString& name, const CString& description,
                        const CString& abbreviation, BitOrder order, const CString& id);
    // New data: a field without tiling sub-fields keeps it at its own
    // length (missing bits 0, further bits dropped); every sub-field gets
    // its bits [start, start + length) of it.
    void SetSubFieldData(const CAdvAnlzData& data);
    // The joined data of tiling sub-fields, else the field's own data.
    CAdvAnlzData GetSubFieldData() const;
    // Depth-first search of the sub-field tree for the identifier, without
    // regard to case. Found: 1, with the sub-field indices appended to path.
    // Not found: 0, path as it was. Only the first 256 sub-fields of a level
    // can be named by a path and are searched.
    int GetSubFieldIndex(const CString& id, CByteArray& path) const;
    // The sub-field that the elements of path from index from name; null
    // when an element lies beyond its level or from is past the path.
    CField* GetSubField(const CByteArray& path, INT_PTR from = 0) const;
    int GetNumberOfSubFileds() const { return static_cast<int>(m_SubFields.size()); }
    int HasSubField() const { return m_SubFields.empty() ? 0 : 1; }
    const CFieldArray& GetArrayOfSubfields() const { return m_SubFields; }
    void RemoveAllSubFields();
    // Empties the data of every leaf of the tree.
    void Clean();
    // 1 when the sub-fields tile the field: the first starts at bit 0, each
    // next one where the one before ends, and the last ends at the field's
    // length. Without sub-fields: 1 exactly when the length is 0.
    int SubFieldsCorrectnessRanges() const;
    // How many fields of the sub-field tree carry the identifier, or the
    // identifier followed by "." and anything (case counts).
    int FindFieldId(const CString& id) const;

private:
    void copyFrom(const CField& other);
    void swapWith(CField& other) noexcept;

    CString m_strId;
    DWORD m_nStartBit = 0;
    DWORD m_nLength = 0;
    CString m_strName;
    CString m_strAbbreviation;
    CString m_strDescription;
    BitOrder m_BitOrder = msbleft;
    int m_nSeparatedTable = 0;
    CString m_strHeader;
    CFieldArray m_SubFields;
    CAdvAnlzData m_Data;
};

// The identifier up to its first ".", or the whole identifier.
CString BaseFieldId(const CString& id);

struct SFieldLookUpOption
{
    CString strName;
    CAdvAnlzData low;
    CAdvAnlzData high;  // equal to low for a single value
};

struct SFieldValidRange
{
    CAdvAnlzData low;
    CAdvAnlzData high;
};

class CFieldLookUp
{
public:
    CFieldLookUp() = default;
    explicit CFieldLookUp(const CString& fieldId) : m_strFieldId(fieldId) {}
    virtual ~CFieldLookUp() = default;

    const CString& GetFieldId() const { return m_strFieldId; }

    void AddFieldOption(const CString& name, const CAdvAnlzData& low, const CAdvAnlzData& high);
    // The name of the first option with low <= value <= high; empty when
    // none.
    CString GetFieldOption(const CAdvAnlzData& value) const;
    const std::vector<SFieldLookUpOption>& GetOptions() const { return m_Options; }
    void RemoveAllFieldOption() { m_Options.clear(); }
    // 1 when two options share at least one value.
    int MultipleOption() const;

    // Sets the valid range, replacing the one set before.
    void SetFieldValidRanges(const CAdvAnlzData& low, const CAdvAnlzData& high);
    // Copies the valid range out; without one, low and high stay as they
    // are.
    void GetFieldValidRanges(CAdvAnlzData& low, CAdvAnlzData& high) const;
    // The valid range, or null.
    const SFieldValidRange* HasFieldValidRanges() const { return m_ValidRange ? &*m_ValidRange : nullptr; }

private:
    CString m_strFieldId;
    std::vector<SFieldLookUpOption> m_Options;
    std::optional<SFieldValidRange> m_ValidRange;
};

// The field look-up table of a compiled script: one entry per field
// identifier that its options or valid ranges name.
using CFieldLookUpTable = std::vector<std::unique_ptr<CFieldLookUp>>;
