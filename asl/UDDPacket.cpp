#include "asl/UDDPacket.h"

#include "asl/ErrorTexts.h"

#include <algorithm>

namespace {

// A path element is one byte: only the first 256 fields of a level can be
// named by a path.
constexpr size_t kAddressable = 256;

// Whether the bits [start, start + length) share a bit with a field of the
// level. A field of length 0 has no bits and overlaps nothing.
bool overlapsAny(const CFieldArray& level, ULONGLONG start, ULONGLONG length)
{
    if (length == 0)
        return false;
    return std::any_of(level.begin(), level.end(), [&](const std::unique_ptr<CField>& f) {
        const ULONGLONG fStart = f->GetStartBit();
        const ULONGLONG fEnd = fStart + f->GetLength();
        return f->GetLength() > 0 && start < fEnd && fStart < start + length;
    });
}

} // namespace

CUDDPacket::CUDDPacket() : m_pErrors(&CErrorHandler::Shared()) {}

CUDDPacket::CUDDPacket(const CUDDPacket& other)
    : CObject(), m_ProtocolErrors(other.m_ProtocolErrors), m_pLookUp(other.m_pLookUp), m_pErrors(other.m_pErrors)
{
    appendCopiesOf(other);
}

CUDDPacket& CUDDPacket::operator=(const CUDDPacket& other)
{
    m_pLookUp = other.m_pLookUp;
    m_pErrors = other.m_pErrors;
    m_ProtocolErrors = other.m_ProtocolErrors;
    appendCopiesOf(other);
    return *this;
}

CUDDPacket::~CUDDPacket() = default;

void CUDDPacket::appendCopiesOf(const CUDDPacket& other)
{
    // Copied aside first, so that a packet assigned to itself doubles its
    // fields instead of copying the ones it is appending.
    CFieldArray copies;
    copies.reserve(other.m_Fields.size());
    for (const auto& field : other.m_Fields)
        copies.push_back(std::make_unique<CField>(*field));
    for (auto& copy : copies)
        m_Fields.push_back(std::move(copy));
}

void CUDDPacket::addError(UINT code, int line) const
{
    if (m_pErrors)
        m_pErrors->AddError(code, line);
}

// --- housekeeping ---------------------------------------------------------------

void CUDDPacket::Clean()
{
    for (const auto& field : m_Fields)
        field->Clean();
}

void CUDDPacket::CleanField(const CByteArray& path)
{
    if (CField* field = resolve(path))
        field->Clean();
}

void CUDDPacket::RemoveAllFields()
{
    m_Fields.clear();
}

// --- adding fields ----------------------------------------------------------------

CString CUDDPacket::uniqueId(const CString& id) const
{
    const int n = FindFieldId(id);
    if (n == 0)
        return id;
    CString unique;
    unique.Format("%s.%d", id.c_str(), n);
    return unique;
}

void CUDDPacket::AddField(DWORD start, DWORD length, const CString& name, const CString& description,
                          const CString& abbreviation, BitOrder order, const CString& id, const CAdvAnlzData& data,
                          int line)
{
    if (overlapsAny(m_Fields, start, length)) {
        addError(AslErrStartBitUsed, line);
        return;
    }
    auto field = std::make_unique<CField>(start, length, name, description, abbreviation, order, uniqueId(id));
    field->SetSubFieldData(data);
    m_Fields.push_back(std::move(field));
}

int CUDDPacket::AddSubField(DWORD start, DWORD length, const CString& name, const CString& description,
                            const CString& abbreviation, BitOrder order, const CString& id,
                            const CByteArray& parentPath, int line)
{
    CField* parent = resolve(parentPath, false);
    if (!parent) {
        addError(AslErrUndeclaredField, parentPath.GetSize() == 0 ? 0 : line);
        return 0;
    }
    if (overlapsAny(parent->GetArrayOfSubfields(), start, length)) {
        addError(AslErrStartBitUsed, line);
        return 0;
    }
    if (ULONGLONG{start} + length > parent->GetLength()) {
        addError(AslErrSubFieldLength, line);
        return 0;
    }
    parent->AddSubField(start, length, name, description, abbreviation, order, uniqueId(id));
    return 1;
}

int CUDDPacket::AddSubField(DWORD start, DWORD length, const CString& name, const CString& description,
                            const CString& abbreviation, BitOrder order, const CString& id, const CString& parentId,
                            int line)
{
    CByteArray path;
    if (!GetFieldIndex(parentId, path, 0)) {
        addError(AslErrUndeclaredField, line);
        return 0;
    }
    return AddSubField(start, length, name, description, abbreviation, order, id, path, line);
}

// --- finding fields -----------------------------------------------------------------

int CUDDPacket::GetFieldIndex(const CString& id, CByteArray& path, int exact) const
{
    CString wanted = id;
    if (!exact) {
        const int n = FindFieldId(id);
        if (n > 1)
            wanted.Format("%s.%d", id.c_str(), n - 1);
    }
    const size_t count = std::min(m_Fields.size(), kAddressable);
    for (size_t i = 0; i < count; ++i) {
        path.RemoveAll();
        path.Add(static_cast<BYTE>(i));
        if (m_Fields[i]->GetId().CompareNoCase(wanted) == 0 || m_Fields[i]->GetSubFieldIndex(wanted, path))
            return 1;
    }
    path.RemoveAll();
    return 0;
}

int CUDDPacket::FindFieldId(const CString& id) const
{
    int count = 0;
    for (const auto& field : m_Fields) {
        if (BaseFieldId(field->GetId()) == id)
            ++count;
        count += field->FindFieldId(id);
    }
    return count;
}

CField* CUDDPacket::GetField(BYTE index) const
{
    return index < m_Fields.size() ? m_Fields[index].get() : nullptr;
}

int CUDDPacket::GetSubFieldsCount(const CByteArray& path) const
{
    const CField* field = resolve(path);
    return field ? field->GetNumberOfSubFileds() : 0;
}

DWORD CUDDPacket::GetLength() const
{
    DWORD length = 0;
    for (const auto& field : m_Fields)
        length += field->GetLength();
    return length;
}

CField* CUDDPacket::resolve(const CByteArray& path, bool report) const
{
    CField* field = nullptr;
    if (path.GetSize() > 0 && path[0] < m_Fields.size()) {
        field = m_Fields[path[0]].get();
        if (path.GetSize() > 1)
            field = field->GetSubField(path, 1);
    }
    if (!field && report)
        addError(AslErrUndeclaredField, 0);
    return field;
}

CField* CUDDPacket::resolveId(const CString& id, bool report) const
{
    CByteArray path;
    GetFieldIndex(id, path, 0);
    return resolve(path, report);
}

// --- path accessors -------------------------------------------------------------------

void CUDDPacket::SetFieldData(const CAdvAnlzData& data, const CByteArray& path)
{
    if (CField* field = resolve(path))
        field->SetSubFieldData(data);
}

CAdvAnlzData CUDDPacket::GetFieldData(const CByteArray& path) const
{
    const CField* field = resolve(path);
    return field ? field->GetSubFieldData() : CAdvAnlzData();
}

void CUDDPacket::SetFieldId(const CString& id, const CByteArray& path)
{
    if (CField* field = resolve(path))
        field->SetId(id);
}

CString CUDDPacket::GetFieldId(const CByteArray& path) const
{
    const CField* field = resolve(path);
    return field ? field->GetId() : CString();
}

void CUDDPacket::SetFieldName(const CString& name, const CByteArray& path)
{
    if (CField* field = resolve(path))
        field->SetName(name);
}

CString CUDDPacket::GetFieldName(const CByteArray& path) const
{
    const CField* field = resolve(path);
    return field ? field->GetName() : CString();
}

void CUDDPacket::SetFieldAbbreviation(const CString& abbreviation, const CByteArray& path)
{
    if (CField* field = resolve(path))
        field->SetAbbreviation(abbreviation);
}

CString CUDDPacket::GetFieldAbbreviation(const CByteArray& path) const
{
    const CField* field = resolve(path);
    return field ? field->GetAbbreviation() : CString();
}

void CUDDPacket::SetFieldDescription(const CString& description, const CByteArray& path)
{
    if (CField* field = resolve(path))
        field->SetDescription(description);
}

CString CUDDPacket::GetFieldDescription(const CByteArray& path) const
{
    const CField* field = resolve(path);
    return field ? field->GetDescription() : CString();
}

void CUDDPacket::SetFieldStartBit(DWORD start, const CByteArray& path)
{
    if (CField* field = resolve(path))
        field->SetStartBit(start);
}

DWORD CUDDPacket::GetFieldStartBit(const CByteArray& path) const
{
    const CField* field = resolve(path);
    return field ? field->GetStartBit() : 0;
}

void CUDDPacket::SetFieldLength(DWORD length, const CByteArray& path)
{
    if (CField* field = resolve(path))
        field->SetLength(length);
}

DWORD CUDDPacket::GetFieldLength(const CByteArray& path) const
{
    const CField* field = resolve(path);
    return field ? field->GetLength() : 0;
}

void CUDDPacket::GetFieldBitOrder(BitOrder& order, const CByteArray& path) const
{
    if (const CField* field = resolve(path))
        order = field->GetBitOrder();
}

void CUDDPacket::SetFieldViewAsSepratedTable(const CByteArray& path, int flag)
{
    if (CField* field = resolve(path))
        field->SetViewAsSeparatedTable(flag);
}

int CUDDPacket::GetFieldViewAsSepratedTable(const CByteArray& path) const
{
    const CField* field = resolve(path);
    return field ? field->GetViewAsSeparatedTable() : 0;
}

CString CUDDPacket::GetFieldHeader(const CByteArray& path) const
{
    const CField* field = resolve(path, false);
    return field ? field->GetHeader() : CString();
}

CString CUDDPacket::GetFieldDataToString(BYTE radix, const CByteArray& path) const
{
    const CField* field = resolve(path);
    if (!field)
        return CString();
    return field->GetSubFieldData().ToString(radix, field->GetBitOrder() == msbleft ? BitTextMsbLeft : BitTextLsbLeft,
                                             0);
}

CString CUDDPacket::GetFieldOption(const CByteArray& path) const
{
    const CField* field = resolve(path);
    if (!field)
        return CString();
    const CFieldLookUp* entry = findLookUp(BaseFieldId(field->GetId()));
    return entry ? entry->GetFieldOption(field->GetSubFieldData()) : CString();
}

void CUDDPacket::GetFieldValidRanges(const CByteArray& path, CAdvAnlzData& low, CAdvAnlzData& high) const
{
    const CField* field = resolve(path);
    if (!field)
        return;
    if (const CFieldLookUp* entry = findLookUp(field->GetId()))
        entry->GetFieldValidRanges(low, high);
}

// --- identifier forms -------------------------------------------------------------------

CAdvAnlzData CUDDPacket::GetFieldData(const CString& id) const
{
    const CField* field = resolveId(id, true);
    return field ? field->GetSubFieldData() : CAdvAnlzData();
}

void CUDDPacket::SetFieldData(const CAdvAnlzData& data, const CString& id)
{
    if (CField* field = resolveId(id, true))
        field->SetSubFieldData(data);
}

CString CUDDPacket::GetFieldName(const CString& id) const
{
    const CField* field = resolveId(id, true);
    return field ? field->GetName() : CString();
}

CString CUDDPacket::GetFieldOption(const CString& id) const
{
    CByteArray path;
    if (!GetFieldIndex(id, path, 0))
        return CString();
    return GetFieldOption(path);
}

CString CUDDPacket::GetFieldHeader(const CString& id) const
{
    const CField* field = resolveId(id, false);
    return field ? field->GetHeader() : CString();
}

void CUDDPacket::SetFieldHeader(const CString& id, const CString& header)
{
    if (CField* field = resolveId(id, false))
        field->SetHeader(header);
}

// --- options and valid ranges -------------------------------------------------------------

CFieldLookUp* CUDDPacket::findLookUp(const CString& fieldId) const
{
    if (!m_pLookUp)
        return nullptr;
    for (const auto& entry : *m_pLookUp)
        if (entry->GetFieldId() == fieldId)
            return entry.get();
    return nullptr;
}

CFieldLookUp* CUDDPacket::findOrAddLookUp(const CString& fieldId)
{
    if (!m_pLookUp)
        return nullptr;
    if (CFieldLookUp* entry = findLookUp(fieldId))
        return entry;
    m_pLookUp->push_back(std::make_unique<CFieldLookUp>(fieldId));
    return m_pLookUp->back().get();
}

void CUDDPacket::AddFieldOption(const CString& fieldId, const CString& name, const CAdvAnlzData& low,
                                const CAdvAnlzData& high)
{
    if (CFieldLookUp* entry = findOrAddLookUp(fieldId))
        entry->AddFieldOption(name, low, high);
}

void CUDDPacket::AddFieldOption(const CString& fieldId, const CString& name, const CAdvAnlzData& value)
{
    AddFieldOption(fieldId, name, value, value);
}

void CUDDPacket::SetFieldValidRange(const CString& fieldId, const CAdvAnlzData& low, const CAdvAnlzData& high)
{
    if (CFieldLookUp* entry = findOrAddLookUp(fieldId))
        entry->SetFieldValidRanges(low, high);
}

void CUDDPacket::CheckValidRanges()
{
    if (!m_pLookUp)
        return;
    for (const auto& entry : *m_pLookUp) {
        const SFieldValidRange* range = entry->HasFieldValidRanges();
        if (!range)
            continue;
        const CField* field = resolveId(entry->GetFieldId(), false);
        if (!field)
            continue;
        const CAdvAnlzData value = field->GetSubFieldData();
        if (value < range->low || value > range->high)
            AddProtocolError(AslErrInvalidRange, field->GetName());
    }
}

// --- protocol errors ---------------------------------------------------------------------------

void CUDDPacket::AddProtocolError(UINT code, const CString& fieldName)
{
    m_ProtocolErrors.push_back({code, fieldName});
}

int CUDDPacket::GetProtocolErrorCode(int index) const
{
    if (index < 0 || index >= GetNumberOfProtocolError())
        return 0;
    return static_cast<int>(m_ProtocolErrors[static_cast<size_t>(index)].nCode);
}

CString CUDDPacket::GetProtocolErrorDescription(int index) const
{
    if (index < 0 || index >= GetNumberOfProtocolError())
        return CString();
    return CString(FindAslErrorText(m_ProtocolErrors[static_cast<size_t>(index)].nCode));
}

CString CUDDPacket::GetProtocolErrorFieldName(int index) const
{
    if (index < 0 || index >= GetNumberOfProtocolError())
        return CString();
    return m_ProtocolErrors[static_cast<size_t>(index)].strFieldName;
}

// --- text ---------------------------------------------------------------------------------------

CString CUDDPacket::GetPacketDataToString(BYTE radix, BitOrder /*order*/) const
{
    if (m_Fields.empty())
        return CString();
    CAdvAnlzData joined;
    for (const auto& field : m_Fields)
        joined += field->GetSubFieldData();
    return joined.ToString(radix, BitTextMsbLeft, 0);
}
