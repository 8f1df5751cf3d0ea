#include "asl/Statements.h"

#include "asl/AslContext.h"
#include "asl/ErrorTexts.h"
#include "asl/UDDPacket.h"

#include <vector>

CBlock::~CBlock()
{
    // Statements go from the last to the first.
    while (!m_Statements.empty())
        m_Statements.pop_back();
}

void CBlock::AddStatement(std::unique_ptr<CStatement> statement)
{
    m_Statements.push_back(std::move(statement));
}

CIfBranch* CIfStatement::AddBranch()
{
    m_Branches.push_back(std::make_unique<CIfBranch>());
    return m_Branches.back().get();
}

// --- running ----------------------------------------------------------------------------------

namespace {

constexpr UINT kLoopLimit = 15714;
constexpr UINT kSubFieldsMismatch = 15717;
constexpr UINT kNegativeField = 15777;
constexpr UINT kFieldTooLong = 15778;

// The field that a path of the packet names, or null.
CField* fieldAt(const CUDDPacket& packet, const CByteArray& path)
{
    if (path.GetSize() == 0)
        return nullptr;
    CField* field = packet.GetField(path[0]);
    if (field && path.GetSize() > 1)
        field = field->GetSubField(path, 1);
    return field;
}

} // namespace

int CBlock::Execute(const CAdvAnlzData& data, CUDDPacket* packet, const CString& parent, DWORD* position,
                    CAslContext& context) const
{
    for (const auto& statement : m_Statements)
        if (const int result = statement->Execute(data, packet, parent, position, context))
            return result;
    return 0;
}

int CAddFieldStatement::Execute(const CAdvAnlzData& data, CUDDPacket* packet, const CString& parent,
                                DWORD* position, CAslContext& context) const
{
    const LONG start = m_Start.EvaluateInt(packet, position, context);
    const LONG length = m_Length.EvaluateInt(packet, position, context);
    const CString name = m_Name.Format(packet, position, context);
    const CString description = m_Description.Format(packet, position, context);
    const CString abbreviation = m_Abbreviation.Format(packet, position, context);
    if (start < 0 || length < 0) {
        context.Errors().AddError(kNegativeField, GetLine());
        return 0;
    }
    if (length > MaxFieldBits) {
        context.Errors().AddError(kFieldTooLong, GetLine());
        return 0;
    }
    const DWORD first = static_cast<DWORD>(start);
    const DWORD width = static_cast<DWORD>(length);
    const CAdvAnlzData fieldData = data.GetBits(first, width);
    int result = 0;
    if (parent.IsEmpty()) {
        packet->AddField(first, width, name, description, abbreviation, m_BitOrder, m_strIdentifier, fieldData,
                         GetLine());
    } else if (packet->AddSubField(first, width, name, description, abbreviation, m_BitOrder, m_strIdentifier,
                                   parent, GetLine())) {
        packet->SetFieldData(fieldData, m_strIdentifier);
    } else {
        // A refused sub-field stops its block; the data goes to no field.
        result = 1;
    }
    *position = first + width;
    return result;
}

int CGetDataStatement::Execute(const CAdvAnlzData& data, CUDDPacket* packet, const CString& /*parent*/,
                               DWORD* position, CAslContext& context) const
{
    const LONG start = m_Start.EvaluateInt(packet, position, context);
    const LONG length = m_Length.EvaluateInt(packet, position, context);
    if (start < 0 || length < 0) {
        context.Errors().AddError(kNegativeField, GetLine());
        return 0;
    }
    context.SetMemValue(m_strIdentifier, data.GetBits(static_cast<DWORD>(start), static_cast<DWORD>(length)));
    return 0;
}

int CIfStatement::Execute(const CAdvAnlzData& data, CUDDPacket* packet, const CString& parent, DWORD* position,
                          CAslContext& context) const
{
    for (const auto& branch : m_Branches) {
        if (branch->m_Condition.IsEmpty() || branch->m_Condition.EvaluateInt(packet, position, context) != 0) {
            // A stop inside the branch ends only the branch.
            branch->m_Block.Execute(data, packet, parent, position, context);
            break;
        }
    }
    return 0;
}

int CRepeatStatement::Execute(const CAdvAnlzData& data, CUDDPacket* packet, const CString& parent,
                              DWORD* position, CAslContext& context) const
{
    int result = 0;
    if (m_nKind == Counted) {
        const LONG count = m_Expression.EvaluateInt(packet, position, context);
        if (count < 1)
            return 0;
        int pass = 0;
        while (pass < count && pass < MaxPasses && result == 0) {
            result = m_Block.Execute(data, packet, parent, position, context);
            ++pass;
        }
        if (count > MaxPasses && pass == MaxPasses && result == 0)
            context.Errors().AddError(kLoopLimit, GetLine());
        return result;
    }
    if (m_Expression.EvaluateInt(packet, position, context) == 0)
        return 0;
    int pass = 0;
    bool holds = true;
    while (holds && result == 0 && pass < MaxPasses) {
        result = m_Block.Execute(data, packet, parent, position, context);
        ++pass;
        holds = m_Expression.EvaluateInt(packet, position, context) != 0;
    }
    if (pass == MaxPasses && holds && result == 0)
        context.Errors().AddError(kLoopLimit, GetLine());
    return result;
}

int CSubFieldOfStatement::Execute(const CAdvAnlzData& /*data*/, CUDDPacket* packet, const CString& /*parent*/,
                                  DWORD* position, CAslContext& context) const
{
    const DWORD saved = *position;
    *position = 0;
    CByteArray path;
    CAdvAnlzData fieldData;
    DWORD fieldLength = 0;
    const bool found = packet->GetFieldIndex(m_strFieldId, path, 0) != 0;
    if (found) {
        fieldLength = packet->GetFieldLength(path);
        fieldData = packet->GetFieldData(path);
        packet->SetFieldViewAsSepratedTable(path, m_nSeparated);
    } else {
        context.Errors().AddError(AslErrUndeclaredField, GetLine());
    }
    const int result = m_Block.Execute(fieldData, packet, m_strFieldId, position, context);
    if (found && result == 0) {
        const CField* field = fieldAt(*packet, path);
        if (field && field->HasSubField()) {
            const CField& last = *field->GetArrayOfSubfields().back();
            if (ULONGLONG{last.GetStartBit()} + last.GetLength() != fieldLength)
                context.Errors().AddError(kSubFieldsMismatch, GetLine());
        }
    }
    *position = saved;
    return result;
}

CAdvAnlzData CBitStuffStatement::RemoveStuffedBits(const CAdvAnlzData& data, int runLength)
{
    if (runLength <= 0)
        return data;
    CAdvAnlzData out;
    out.Resize(data.GetLength());
    DWORD kept = 0;
    int run = 0;
    for (DWORD i = 0; i < data.GetLength(); ++i) {
        const int bit = data.GetBit(i);
        if (bit == 0 && run == runLength) {
            run = 0;  // the stuffed bit: dropped
            continue;
        }
        run = bit ? run + 1 : 0;
        if (bit)
            out.SetBits(1, kept, kept + 1);
        ++kept;
    }
    out.Resize(kept);
    return out;
}

int CBitStuffStatement::Execute(const CAdvAnlzData& /*data*/, CUDDPacket* packet, const CString& /*parent*/,
                                DWORD* /*position*/, CAslContext& context) const
{
    CByteArray path;
    if (!packet->GetFieldIndex(m_strFieldId, path, 0)) {
        context.Errors().AddError(AslErrUndeclaredField, GetLine());
        return 0;
    }
    // The count is read as a decimal number up to its first other
    // character, so 0x5 reads as 0.
    int count = 0;
    for (const char c : m_strCount.str()) {
        if (c < '0' || c > '9')
            break;
        count = count * 10 + (c - '0');
        if (count > 1000000)
            break;
    }
    const CAdvAnlzData before = packet->GetFieldData(path);
    const CAdvAnlzData after = RemoveStuffedBits(before, count);
    if (after.GetLength() == before.GetLength()) {
        packet->SetFieldData(after, path);
        return 0;
    }
    // A field whose sub-fields would reach past its shortened length is
    // left as it was, as AddSubField refuses a sub-field past its field;
    // the block goes on.
    if (const CField* field = fieldAt(*packet, path))
        for (const auto& sub : field->GetArrayOfSubfields())
            if (ULONGLONG{sub->GetStartBit()} + sub->GetLength() > after.GetLength()) {
                context.Errors().AddError(AslErrSubFieldLength, GetLine());
                return 0;
            }
    // A sub-field that gets shorter stops tiling its parent, which then
    // shows data of its own: the bits it had, kept for every ancestor.
    std::vector<CAdvAnlzData> ancestors;
    CByteArray prefix;
    for (INT_PTR k = 0; k + 1 < path.GetSize(); ++k) {
        prefix.Add(path[k]);
        ancestors.push_back(packet->GetFieldData(prefix));
    }
    packet->SetFieldLength(after.GetLength(), path);
    packet->SetFieldData(after, path);
    prefix.RemoveAll();
    for (size_t k = 0; k < ancestors.size(); ++k) {
        prefix.Add(path[static_cast<INT_PTR>(k)]);
        CField* ancestor = fieldAt(*packet, prefix);
        if (ancestor && !ancestor->SubFieldsCorrectnessRanges())
            ancestor->SetOwnData(ancestors[k]);
    }
    return 0;
}

int CSetTableHeaderStatement::Execute(const CAdvAnlzData& /*data*/, CUDDPacket* packet, const CString& /*parent*/,
                                      DWORD* /*position*/, CAslContext& /*context*/) const
{
    if (!m_strFieldId.IsEmpty())
        packet->SetPacketName(packet->GetFieldOption(m_strFieldId));
    else
        packet->SetPacketName(m_strText.IsEmpty() ? CString("No Name") : m_strText);
    return 0;
}

int CSetFieldTableHeaderStatement::Execute(const CAdvAnlzData& /*data*/, CUDDPacket* packet,
                                           const CString& /*parent*/, DWORD* /*position*/,
                                           CAslContext& context) const
{
    CByteArray path;
    if (!packet->GetFieldIndex(m_strFieldId, path, 0)) {
        context.Errors().AddError(AslErrUndeclaredField, GetLine());
        return 0;
    }
    packet->SetFieldHeader(m_strFieldId, m_strText.IsEmpty() ? packet->GetFieldOption(m_strSourceFieldId) : m_strText);
    return 0;
}
