#include "asl/Field.h"

#include <algorithm>
#include <utility>

namespace {

// A path element is one byte: only the first 256 entries of a level can be
// named by a path.
constexpr size_t kAddressable = 256;

} // namespace

CString BaseFieldId(const CString& id)
{
    const int dot = id.Find('.');
    return dot < 0 ? id : id.Left(dot);
}

CField::CField() = default;

CField::CField(DWORD start, DWORD length, const CString& name, const CString& description,
               const CString& abbreviation, BitOrder order, const CString& id)
    : m_strId(id), m_nStartBit(start), m_nLength(length), m_strName(name), m_strAbbreviation(abbreviation),
      m_strDescription(description), m_BitOrder(order)
{
}

CField::CField(const CField& other) : CObject()
{
    copyFrom(other);
}

CField& CField::operator=(const CField& other)
{
    if (this != &other) {
        // Built aside first: other may lie in this field's own tree.
        CField copy(other);
        swapWith(copy);
    }
    return *this;
}

CField::~CField()
{
    RemoveAllSubFields();
}

void CField::copyFrom(const CField& other)
{
    m_strId = other.m_strId;
    m_nStartBit = other.m_nStartBit;
    m_nLength = other.m_nLength;
    m_strName = other.m_strName;
    m_strAbbreviation = other.m_strAbbreviation;
    m_strDescription = other.m_strDescription;
    m_BitOrder = other.m_BitOrder;
    m_nSeparatedTable = other.m_nSeparatedTable;
    m_strHeader = other.m_strHeader;
    m_Data = other.m_Data;
    m_SubFields.clear();
    m_SubFields.reserve(other.m_SubFields.size());
    for (const auto& sub : other.m_SubFields)
        m_SubFields.push_back(std::make_unique<CField>(*sub));
}

void CField::swapWith(CField& other) noexcept
{
    using std::swap;
    swap(m_strId, other.m_strId);
    swap(m_nStartBit, other.m_nStartBit);
    swap(m_nLength, other.m_nLength);
    swap(m_strName, other.m_strName);
    swap(m_strAbbreviation, other.m_strAbbreviation);
    swap(m_strDescription, other.m_strDescription);
    swap(m_BitOrder, other.m_BitOrder);
    swap(m_nSeparatedTable, other.m_nSeparatedTable);
    swap(m_strHeader, other.m_strHeader);
    swap(m_SubFields, other.m_SubFields);
    CAdvAnlzData data(std::move(m_Data));
    m_Data = std::move(other.m_Data);
    other.m_Data = std::move(data);
}

CField* CField::AddSubField(DWORD start, DWORD length, const CString& name, const CString& description,
                            const CString& abbreviation, BitOrder order, const CString& id)
{
    const CAdvAnlzData whole = GetSubFieldData();
    auto sub = std::make_unique<CField>(start, length, name, description, abbreviation, order, id);
    sub->SetSubFieldData(whole.GetBits(start, length));
    m_SubFields.push_back(std::move(sub));
    // Tiling sub-fields hold the field's whole data now.
    if (SubFieldsCorrectnessRanges())
        m_Data.Clean();
    return m_SubFields.back().get();
}

void CField::SetSubFieldData(const CAdvAnlzData& data)
{
    const bool tiles = !m_SubFields.empty() && SubFieldsCorrectnessRanges();
    if (!tiles) {
        CByteArray bytes;
        data.GetStream(bytes);
        m_Data.SetData(bytes, m_nLength);
    }
    for (const auto& sub : m_SubFields)
        sub->SetSubFieldData(data.GetBits(sub->m_nStartBit, sub->m_nLength));
}

CAdvAnlzData CField::GetSubFieldData() const
{
    if (m_SubFields.empty() || !SubFieldsCorrectnessRanges())
        return m_Data;
    CAdvAnlzData joined;
    for (const auto& sub : m_SubFields)
        joined += sub->GetSubFieldData();
    return joined;
}

int CField::SubFieldsCorrectnessRanges() const
{
    ULONGLONG end = 0;
    for (const auto& sub : m_SubFields) {
        if (sub->m_nStartBit != end)
            return 0;
        end += sub->m_nLength;
    }
    return end == m_nLength ? 1 : 0;
}

int CField::GetSubFieldIndex(const CString& id, CByteArray& path) const
{
    const size_t count = std::min(m_SubFields.size(), kAddressable);
    for (size_t i = 0; i < count; ++i) {
        path.Add(static_cast<BYTE>(i));
        if (m_SubFields[i]->m_strId.CompareNoCase(id) == 0 || m_SubFields[i]->GetSubFieldIndex(id, path))
            return 1;
        path.RemoveAt(path.GetSize() - 1);
    }
    return 0;
}

CField* CField::GetSubField(const CByteArray& path, INT_PTR from) const
{
    const CField* field = this;
    if (from < 0 || from >= path.GetSize())
        return nullptr;
    for (INT_PTR k = from; k < path.GetSize(); ++k) {
        const size_t index = path[k];
        if (index >= field->m_SubFields.size())
            return nullptr;
        field = field->m_SubFields[index].get();
    }
    return const_cast<CField*>(field);
}

void CField::RemoveAllSubFields()
{
    m_SubFields.clear();
}

void CField::Clean()
{
    if (m_SubFields.empty()) {
        m_Data.Clean();
        return;
    }
    for (const auto& sub : m_SubFields)
        sub->Clean();
}

int CField::FindFieldId(const CString& id) const
{
    int count = 0;
    for (const auto& sub : m_SubFields) {
        if (BaseFieldId(sub->m_strId) == id)
            ++count;
        count += sub->FindFieldId(id);
    }
    return count;
}

void CFieldLookUp::AddFieldOption(const CString& name, const CAdvAnlzData& low, const CAdvAnlzData& high)
{
    m_Options.push_back({name, low, high});
}

CString CFieldLookUp::GetFieldOption(const CAdvAnlzData& value) const
{
    for (const auto& option : m_Options)
        if (option.low <= value && value <= option.high)
            return option.strName;
    return CString();
}

int CFieldLookUp::MultipleOption() const
{
    for (size_t i = 0; i < m_Options.size(); ++i)
        for (size_t j = i + 1; j < m_Options.size(); ++j)
            if (m_Options[i].low <= m_Options[j].high && m_Options[j].low <= m_Options[i].high)
                return 1;
    return 0;
}

void CFieldLookUp::SetFieldValidRanges(const CAdvAnlzData& low, const CAdvAnlzData& high)
{
    m_ValidRange = SFieldValidRange{low, high};
}

void CFieldLookUp::GetFieldValidRanges(CAdvAnlzData& low, CAdvAnlzData& high) const
{
    if (!m_ValidRange)
        return;
    low = m_ValidRange->low;
    high = m_ValidRange->high;
}
