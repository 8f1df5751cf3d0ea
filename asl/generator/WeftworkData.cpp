/*
 * Compiles the generator's script with the interpreter engine and turns the parser's layout into
 * endpoint, option and range lists and line and column pairs that the script writer edits by.
 * LoadAndCompileScript comes first, then UpdateAssignedEndpoints and
 * UpdateDefineOptionAndValidRangeData, which rebuild the lists. The position getters for the
 * extraction section and transfer requirement return values stored by that refresh; the others
 * read the current engine's layout directly. A position that was not found is reported as -1 for
 * both line and column.
 */
#include "asl/generator/WeftworkData.h"

#include "asl/Parser.h"
#include "asl/ProtocolTransferDefinition.h"
#include "asl/UDDInterpreterEngine.h"
#include "asl/UDDTransferRequirement.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Line and column are set to -1 together, which PositionToOffset in the script writer turns into
// offset -1, its sign for an unknown place.
void Store(const SAslPosition& pos, int& line, int& column)
{
    line = pos.IsSet() ? pos.nLine : -1;
    column = pos.IsSet() ? pos.nColumn : -1;
}

// The list keeps ownership, so the returned pointer is good until the element is removed, for
// instance when the next refresh clears the list. An index out of range gives null.
template <class T>
T* At(const std::vector<std::unique_ptr<T>>& list, int index)
{
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].get() : nullptr;
}

const char* const kDirections[] = {"Control", "In", "Out"};
const char* const kTypes[] = {"Bulk", "Interrupt", "Iso"};

} // namespace

CWeftworkData::CWeftworkData() = default;

CWeftworkData::~CWeftworkData()
{
    // The temp copy lives as long as the model. A copy that was never written makes unlink fail,
    // which is harmless here.
    if (!m_strTempPath.IsEmpty())
        ::unlink(m_strTempPath.c_str());
}

// Paths, protocol command, recorded positions and the engine stay as they are, so the position
// getters still answer from the last compile.
void CWeftworkData::RemoveAllData()
{
    m_nControlType = 0;
    m_EndPoints.clear();
    m_DecodingFields.clear();
    m_PendingEndPoints.clear();
    m_OptionFields.clear();
    m_ValidRanges.clear();
}

// Takes ownership; a null pointer is dropped, which keeps the list free of empty entries.
void CWeftworkData::AddOptionsField(std::unique_ptr<COptionFields> field)
{
    if (field)
        m_OptionFields.push_back(std::move(field));
}

void CWeftworkData::AddValidRangeField(std::unique_ptr<CValidRange> range)
{
    if (range)
        m_ValidRanges.push_back(std::move(range));
}

void CWeftworkData::AddEndPoint(std::unique_ptr<CEndPoint> endpoint)
{
    if (endpoint)
        m_EndPoints.push_back(std::move(endpoint));
}

void CWeftworkData::AddSEndPoint(const SEndPoint& record)
{
    auto endpoint = std::make_unique<CEndPoint>();
    endpoint->m_strId = record.strId;
    endpoint->m_strNumber = CString(std::to_string(record.nNumber));
    endpoint->m_strMaxPacketSize = CString(std::to_string(record.dwMaxPacketSize));
    endpoint->m_nDirection = record.nDirection;
    if (record.nDirection < 3)
        endpoint->m_strDirection = kDirections[record.nDirection];
    endpoint->m_nType = record.nType;
    // Types in the record count from 1, directions from 0: type 2 with direction 1 gives
    // "Interrupt" and "In". An unknown number is still stored, but its text is left unset.
    if (record.nType >= 1 && record.nType <= 3)
        endpoint->m_strType = kTypes[record.nType - 1];
    m_EndPoints.push_back(std::move(endpoint));
}

CEndPoint* CWeftworkData::GetEndPoint(int index) const
{
    return At(m_EndPoints, index);
}

COptionFields* CWeftworkData::GetOptionField(int index) const
{
    return At(m_OptionFields, index);
}

CValidRange* CWeftworkData::GetValidRangeField(int index) const
{
    return At(m_ValidRanges, index);
}

int CWeftworkData::LoadAndCompileScript(const CString& scriptPath, const CString& logPath, int writeLog)
{
    // The old engine is destroyed before the new one is built, so two engines are not alive on the
    // same m_Context. Layout pointers taken earlier become invalid here.
    m_pEngine.reset();
    m_pEngine = std::make_unique<CUDDInterpreterEngine>(ZEMProductUSB, &m_Context);
    m_pEngine->RemoveAllErrors();
    return m_pEngine->LoadAndCompileScript(scriptPath, logPath, writeLog);
}

// Null until a script has been compiled or when the engine has no parser. The layout belongs to
// the engine, so the pointer must not be kept across LoadAndCompileScript.
const CAslScriptLayout* CWeftworkData::layout() const
{
    if (!m_pEngine || !m_pEngine->GetParser())
        return nullptr;
    return &m_pEngine->GetParser()->GetLayout();
}

const SAslSectionLayout* CWeftworkData::section() const
{
    const CAslScriptLayout* l = layout();
    if (!l)
        return nullptr;
    // The kind comes from the last UpdateAssignedEndpoints. Between a compile and that refresh, it
    // still describes the previous script.
    return m_nScriptKind == KindDescriptors ? &l->descriptors : &l->decoding;
}

void CWeftworkData::UpdateAssignedEndpoints()
{
    // Cleared before the layout check, so without a compiled script the list is empty while the
    // stored positions keep their old values.
    m_EndPoints.clear();
    const CAslScriptLayout* l = layout();
    if (!l)
        return;
    Store(l->extractionStart, m_nExtractStartLine, m_nExtractStartColumn);
    Store(l->extractionEnd, m_nExtractEndLine, m_nExtractEndColumn);
    Store(l->transferRequirement, m_nTransferLine, m_nTransferColumn);
    // A negative kind, meaning no section was found, becomes KindEnd, and section() then falls
    // back to the decoding layout.
    m_nScriptKind = l->nFirstSectionKind < 0 ? KindEnd : l->nFirstSectionKind;

    m_nControlType = 0;
    m_strProtocolCommand.Empty();
    // The engine needs no check of its own, since layout() returned non-null.
    const CUDDUSBExtractionParameters* parameters = m_pEngine->GetUDDUSBExtractionParameters();
    if (!parameters)
        return;
    if (const CUDDTransferRequirment* requirement = parameters->GetTransferRequirment()) {
        m_nControlType = requirement->GetControlTransferType();
        for (int i = 0; i < requirement->GetEndPointCount(); ++i) {
            SEndPoint record;
            record.strId = requirement->GetEndPointId(i);
            record.nNumber = requirement->GetEndPointAt(i);
            record.nType = requirement->GetEndPointType(record.strId);
            record.nDirection = requirement->GetEndPointDirection(record.strId);
            record.dwMaxPacketSize = requirement->GetMaximumPacketSize(record.strId);
            AddSEndPoint(record);
            // The requirement's endpoints and the layout's are matched by index. When the layout
            // has fewer entries, the remaining endpoints stay in the list without recorded
            // positions.
            if (static_cast<size_t>(i) < l->endpoints.size()) {
                const SAslEndpointLayout& written = l->endpoints[static_cast<size_t>(i)];
                CEndPoint& endpoint = *m_EndPoints.back();
                Store(written.id.pos, endpoint.m_nIdLine, endpoint.m_nIdColumn);
                // The order fixes the meaning of the index in m_nMemberLine and m_nMemberColumn: 0
                // number, 1 type, 2 maximum packet size, 3 direction.
                const SAslPosition* members[] = {&written.numberKeyword, &written.typeKeyword,
                                                 &written.maxPacketSizeKeyword, &written.directionKeyword};
                for (int m = 0; m < 4; ++m)
                    Store(*members[m], endpoint.m_nMemberLine[m], endpoint.m_nMemberColumn[m]);
            }
        }
    }
    // A second command name in the layout wins over the definition's endpoint id. With neither,
    // the command stays empty as set above.
    if (!l->strSecondCommandName.IsEmpty())
        m_strProtocolCommand = l->strSecondCommandName;
    else if (const CProtocolTransferDefinition* definition = parameters->GetTransferDefinition())
        m_strProtocolCommand = definition->GetProtocolCommandEndPointId();
}

void CWeftworkData::UpdateDefineOptionAndValidRangeData()
{
    m_DecodingFields.clear();
    m_OptionFields.clear();
    m_ValidRanges.clear();
    const CAslScriptLayout* l = layout();
    if (!l)
        return;
    // The decoding section's fields, or the descriptors section's when the
    // decoding section has none.
    const std::vector<SAslLookUpLayout>* entries = &l->decoding.lookUps;
    // The choice rests on which section has entries, not on m_nScriptKind as in section().
    if (entries->empty())
        entries = &l->descriptors.lookUps;
    // One entry can feed both lists: a range of 0 to 15 with two options gives one CValidRange and
    // one COptionFields holding two values.
    for (const SAslLookUpLayout& entry : *entries) {
        if (entry.rangeFieldId.pos.IsSet()) {
            auto range = std::make_unique<CValidRange>();
            range->m_strFieldId = entry.rangeFieldId.strText;
            range->m_strLow = entry.rangeLow.strText;
            range->m_strHigh = entry.rangeHigh.strText;
            Store(entry.rangeLow.pos, range->m_nLowLine, range->m_nLowColumn);
            Store(entry.rangeHigh.pos, range->m_nHighLine, range->m_nHighColumn);
            Store(entry.rangeFieldId.pos, range->m_nIdLine, range->m_nIdColumn);
            m_ValidRanges.push_back(std::move(range));
        }
        if (!entry.options.empty()) {
            auto field = std::make_unique<COptionFields>();
            field->m_strFieldId = entry.fieldId.strText;
            Store(entry.fieldId.pos, field->m_nLine, field->m_nColumn);
            for (const SAslOptionLayout& option : entry.options) {
                auto value = std::make_unique<COptionFieldValue>();
                value->m_strLow = option.low.strText;
                Store(option.low.pos, value->m_nLowLine, value->m_nLowColumn);
                value->m_strHigh = option.high.strText;
                // For a single value the high position is unset and stored as -1, by which
                // WriteOptionText recognises that there is no upper bound.
                Store(option.high.pos, value->m_nHighLine, value->m_nHighColumn);
                value->m_strName = option.name.strText;
                Store(option.name.pos, value->m_nNameLine, value->m_nNameColumn);
                // The raw owner pointer stays valid when the field is moved into the list, because
                // moving the unique_ptr does not move the object.
                value->m_pOwner = field.get();
                field->m_Values.push_back(std::move(value));
            }
            m_OptionFields.push_back(std::move(field));
        }
    }
    for (int i = 0; i < l->addFieldNames.GetSize(); ++i)
        m_DecodingFields.push_back(l->addFieldNames.GetAt(i));
}

void CWeftworkData::GetPosExtractSec(int& startLine, int& startColumn, int& endLine, int& endColumn) const
{
    startLine = m_nExtractStartLine;
    startColumn = m_nExtractStartColumn;
    endLine = m_nExtractEndLine;
    endColumn = m_nExtractEndColumn;
}

void CWeftworkData::GetPosTransferRequrmentSec(int& line, int& column) const
{
    line = m_nTransferLine;
    column = m_nTransferColumn;
}

// Read from the live layout, so it is right straight after a compile, even before the refresh that
// updates the stored extraction positions.
void CWeftworkData::GetStartPosTransferDefinitionSec(int& line, int& column) const
{
    line = column = -1;
    if (const CAslScriptLayout* l = layout())
        Store(l->transferDefinition, line, column);
}

void CWeftworkData::GetStartPosProtocolCommandStatement(int& line, int& column) const
{
    line = column = -1;
    if (const CAslScriptLayout* l = layout())
        Store(l->protocolCommand, line, column);
}

// All four values are -1 without a compile, and each pair is -1 when its keyword was not found.
// The end pair marks the beginning of the EndOptions keyword.
void CWeftworkData::GetPosDefOptionSec(int& startLine, int& startColumn, int& endLine, int& endColumn) const
{
    startLine = startColumn = endLine = endColumn = -1;
    if (const SAslSectionLayout* s = section()) {
        Store(s->optionsStart, startLine, startColumn);
        Store(s->optionsEnd, endLine, endColumn);
    }
}

void CWeftworkData::GetPosValidRangeSec(int& startLine, int& startColumn, int& endLine, int& endColumn) const
{
    startLine = startColumn = endLine = endColumn = -1;
    if (const SAslSectionLayout* s = section()) {
        Store(s->rangesStart, startLine, startColumn);
        Store(s->rangesEnd, endLine, endColumn);
    }
}

// Gives the opening and closing brace of the block, between which InsertStatement keeps its line.
void CWeftworkData::GetPosDecodingSec(int& startLine, int& startColumn, int& endLine, int& endColumn) const
{
    startLine = startColumn = endLine = endColumn = -1;
    if (const SAslSectionLayout* s = section()) {
        Store(s->blockOpen, startLine, startColumn);
        Store(s->blockClose, endLine, endColumn);
    }
}

void CWeftworkData::GetPosDecodingStatement(int& startLine, int& startColumn, int& endLine, int& endColumn) const
{
    startLine = startColumn = endLine = endColumn = -1;
    const CAslScriptLayout* l = layout();
    if (!l)
        return;
    // A descriptors script is placed by its block, so its braces stand in for the start and end of
    // the decoding header.
    if (m_nScriptKind == KindDescriptors) {
        GetPosDecodingSec(startLine, startColumn, endLine, endColumn);
        return;
    }
    Store(l->decodingHeaderStart, startLine, startColumn);
    Store(l->decodingHeaderEnd, endLine, endColumn);
}
