#include "asl/Parser.h"

#include "asl/ErrorTexts.h"
#include "asl/PacketInterpreter.h"
#include "asl/UDDDescriptorTable.h"
#include "asl/UDDTransferRequirement.h"
#include "common/AdvAnlzTools.h"

namespace {

// The grammar and semantic errors the compiler raises.
enum : UINT
{
    ErrTypeMismatch = 15700,
    ErrAddFieldOrGetData = 15701,
    ErrBitOrder = 15702,
    ErrBeforeValidRanges = 15704,
    ErrBeforeMainBrace = 15705,
    ErrInvalidString = 15706,
    ErrInvalidStatement = 15707,
    ErrInvalidExpression = 15708,
    ErrRedefinition = 15709,
    ErrFindPattern = 15713,
    ErrSameOption = 15720,
    ErrKeywordAsIdentifier = 15721,
    ErrEndpointIdDefined = 15723,
    ErrClassOrVendor = 15724,
    ErrRequestNumber = 15725,
    ErrTooManyEndpoints = 15726,
    ErrEndpointNumber = 15727,
    ErrEndpointNumberAgain = 15728,
    ErrEndpointTypeMissing = 15729,
    ErrEndpointTypeAgain = 15730,
    ErrMaxPacketSize = 15731,
    ErrMaxPacketSizeAgain = 15732,
    ErrInOrOut = 15733,
    ErrDirectionAgain = 15734,
    ErrCommandStage = 15735,
    ErrEndpointType = 15736,
    ErrEndpointNumberMissing = 15737,
    ErrMaxPacketSizeMissing = 15738,
    ErrDirectionMissing = 15739,
    ErrNoControlTransfer = 15740,
    ErrCommandMissing = 15742,
    ErrRequestAgain = 15743,
    ErrSameEndpoint = 15745,
    ErrDescriptorType = 15746,
    ErrDescriptorTypeAgain = 15747,
    ErrControlTransferAgain = 15748,
    ErrControlTypeAgain = 15749,
    ErrControlRequestAgain = 15750,
    ErrAllMembersMissing = 15751,
    ErrCommandAgain = 15752,
    ErrDataAgain = 15753,
    ErrStatusAgain = 15754,
    ErrUndeclaredEndpoint = 15760,
    ErrAfterStatus = 15761,
    ErrAfterData = 15762,
    ErrAfterCommand = 15763,
    ErrToggleAgain = 15764,
    ErrToggleNumber = 15765,
    ErrToggleNumberAgain = 15766,
    ErrCommaOrClosePar = 15780,
    ErrInterfaceKeyword = 15781,
    ErrControlTypeMissing = 15782,
    ErrEndOrRequirement = 15783,
    ErrCloseOrRequest = 15784,
    ErrCloseOrDefinitionMember = 15785,
    ErrCloseOrRequirementMember = 15786,
    ErrFieldIdOrString = 15787,
};

// The error for an endpoint structure that lacks members, by the set of
// missing ones (bit 0 type, 1 number, 2 maximum packet size, 3 direction).
constexpr UINT kMissingMembers[16] = {
    0,
    ErrEndpointTypeMissing,      // type
    ErrEndpointNumberMissing,    // number
    15767,                       // type, number
    ErrMaxPacketSizeMissing,     // size
    15768,                       // type, size
    15770,                       // number, size
    15776,                       // type, number, size
    ErrDirectionMissing,         // direction
    15769,                       // type, direction
    15771,                       // number, direction
    15775,                       // type, number, direction
    15772,                       // size, direction
    15774,                       // type, size, direction
    15773,                       // number, size, direction
    ErrAllMembersMissing,        // all four
};


bool containsByte(const CByteArray& list, BYTE value)
{
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (list.GetAt(i) == value)
            return true;
    return false;
}

// The string token's text without its two quotes.
CString unquoted(const CString& text)
{
    return text.GetLength() >= 2 ? text.Mid(1, text.GetLength() - 2) : CString();
}

bool isKeyword(EnumTokenType type)
{
    return type >= TokAddField && type < TokNumber;
}

// The radix prefix of a number text: 'x', 'b' or 0 for decimal.
char prefixOf(const CString& text)
{
    if (text.GetLength() > 2) {
        const char c = text.GetAt(1);
        if (c == 'x' || c == 'X')
            return 'x';
        if (c == 'b' || c == 'B')
            return 'b';
    }
    return 0;
}

} // namespace

std::string CParser::CNameSet::lowered(const CString& id)
{
    std::string text = id.str();
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

CParser::CParser() : m_pErrors(&CErrorHandler::Shared())
{
    m_Token.m_Type = TokEndOfText;
}

CParser::~CParser() = default;

void CParser::SetErrorHandler(CErrorHandler* errors)
{
    m_pErrors = errors;
    m_Lexical.SetErrorHandler(errors);
}

int CParser::ReadyScriptFile(const CString& path)
{
    return m_Lexical.ReadyScriptFile(path);
}

void CParser::CloseScriptFile()
{
    m_Lexical.CloseScriptFile();
}

// --- numbers --------------------------------------------------------------------

CAdvAnlzData CParser::GetNumberValue(const CString& text)
{
    CAdvAnlzData value;
    CAdvAnlzTools tools;
    switch (prefixOf(text)) {
    case 'x':
        tools.ExtractData(text.Mid(2), 2, value, BitTextMsbLeft);
        break;
    case 'b':
        tools.ExtractData(text.Mid(2), 4, value, BitTextMsbLeft);
        break;
    default:
        tools.ExtractData(text, 0, value, BitTextMsbLeft);
        break;
    }
    return value;
}

bool CParser::IsNumberInRange(const CString& text, DWORD maximum)
{
    const bool small = maximum <= 999;
    const char prefix = prefixOf(text);
    const CString digits = prefix ? text.Mid(2) : text;
    int allowed = 0;
    unsigned radix = 10;
    switch (prefix) {
    case 'x':
        allowed = small ? 2 : 8;
        radix = 16;
        break;
    case 'b':
        allowed = small ? 8 : 32;
        radix = 2;
        break;
    default:
        allowed = small ? 3 : 10;
        break;
    }
    if (digits.IsEmpty() || digits.GetLength() > allowed)
        return false;
    ULONGLONG value = 0;
    for (int i = 0; i < digits.GetLength(); ++i) {
        const char c = digits.GetAt(i);
        unsigned d = 0;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        if (d >= radix)
            return false;
        value = value * radix + d;  // at most 10 decimal digits: no overflow
    }
    return value <= maximum;
}

// --- token discipline -------------------------------------------------------------

void CParser::advance()
{
    m_Token = m_Lexical.GetNextToken();
}

void CParser::error(UINT code, int line)
{
    if (m_pErrors)
        m_pErrors->AddError(code, line);
}

bool CParser::expect(EnumTokenType type)
{
    if (m_Token == type)
        return true;
    error(AslExpectedTokenError(type));
    return false;
}

bool CParser::skipAssignment()
{
    advance();
    if (!expect(TokEqual))
        return false;
    advance();
    return true;
}

bool CParser::expectAssigned(EnumTokenType type)
{
    return skipAssignment() && expect(type);
}

bool CParser::isAny(std::initializer_list<EnumTokenType> kinds) const
{
    for (EnumTokenType kind : kinds)
        if (m_Token == kind)
            return true;
    return false;
}

void CParser::skipTo(std::initializer_list<EnumTokenType> kinds)
{
    while (!is(TokEndOfText) && !isAny(kinds))
        advance();
}

// --- protocol part ------------------------------------------------------------------

int CParser::ParseHeader(CUDDUSBExtractionParameters* parameters)
{
    advance();
    bool ok = true;
    // [ProductName = QELT] ProtocolName = "name"
    static constexpr EnumTokenType kHead[] = {TokOpenBracket, TokProductName, TokEqual,     TokQelt,
                                              TokCloseBracket, TokProtocolName, TokEqual};
    for (EnumTokenType kind : kHead) {
        if (!expect(kind)) {
            ok = false;
            break;
        }
        advance();
    }
    if (ok && expect(TokConstantString)) {
        if (parameters)
            parameters->SetProtocolName(unquoted(m_Token.m_strText));
        advance();
        m_Layout.extractionStart = here();
    } else {
        ok = false;
    }

    bool requirement = false;
    if (ok && is(TokProtocolTransferRequirement)) {
        requirement = true;
        m_Layout.transferRequirement = here();
        advance();
        ok = parseRequirement(parameters ? parameters->GetTransferRequirment() : nullptr);
        if (ok)
            ok = parseDefinition(parameters ? parameters->GetTransferDefinition() : nullptr);
    }
    if (ok) {
        if (is(TokEnd)) {
            if (requirement)
                m_Layout.extractionEnd = {m_Token.m_nLine, m_Token.m_nColumn + m_Token.m_strText.GetLength()};
            advance();
        } else {
            error(ErrEndOrRequirement);
            ok = false;
        }
    }
    if (!is(TokEndOfText) && !is(TokOpenBracket)) {
        if (ok)
            error(ErrInvalidString);
        ok = false;
        skipTo({TokOpenBracket});
    }
    return ok ? 1 : 0;
}

bool CParser::parseRequirement(CUDDTransferRequirment* requirement)
{
    if (!expect(TokOpenBrace))
        return false;
    advance();
    bool ok = true;
    int endpoints = 0;
    while (ok && (is(TokEndPoint) || is(TokUsbControlTransfer))) {
        if (is(TokEndPoint)) {
            if (endpoints == 30) {
                error(ErrTooManyEndpoints);
                ok = false;
                break;
            }
            ok = parseEndpoint(requirement);
            ++endpoints;
        } else if (m_nControlTransfer) {
            error(ErrControlTransferAgain);
            ok = false;
        } else {
            ok = parseUsbControlTransfer(requirement);
            m_nControlTransfer = 1;
        }
    }
    if (!ok)
        return false;
    if (!is(TokCloseBrace)) {
        error(ErrCloseOrRequirementMember);
        return false;
    }
    advance();
    return true;
}

bool CParser::isEndpointId(const CString& id) const
{
    return m_EndpointIds.Contains(id);
}

bool CParser::parseEndpoint(CUDDTransferRequirment* requirement)
{
    const int index = requirement ? requirement->AddEndPoint() : -1;
    m_Layout.endpoints.emplace_back();
    if (!expectAssigned(TokIdentifier))
        return false;
    if (isEndpointId(m_Token.m_strText)) {
        error(ErrEndpointIdDefined);
        return false;
    }
    const CString id = m_Token.m_strText;
    m_EndpointIds.Add(id);
    m_Layout.endpoints.back().id = written();
    advance();
    if (!expect(TokOpenBrace))
        return false;
    advance();

    BYTE number = 0;
    BYTE type = 0;
    DWORD maxPacketSize = 0;
    BYTE direction = 0;
    if (!parseEndpointMembers(number, type, maxPacketSize, direction, m_Layout.endpoints.back()))
        return false;

    for (INT_PTR i = 0; i < m_EndpointNumbers.GetSize(); ++i) {
        if (m_EndpointNumbers.GetAt(i) == number && m_EndpointDirections.GetAt(i) == direction) {
            error(ErrSameEndpoint);
            return false;
        }
    }
    if (requirement)
        requirement->SetEndpoint(index, id, number, type, maxPacketSize, direction);
    m_EndpointNumbers.Add(number);
    m_EndpointDirections.Add(direction);
    return true;
}

bool CParser::parseEndpointMembers(BYTE& number, BYTE& type, DWORD& maxPacketSize, BYTE& direction,
                                   SAslEndpointLayout& layout)
{
    bool hasNumber = false, hasType = false, hasSize = false, hasDirection = false;
    for (;;) {
        if (is(TokEndPointNumber)) {
            if (hasNumber) {
                error(ErrEndpointNumberAgain);
                return false;
            }
            layout.numberKeyword = here();
            if (!expectAssigned(TokNumber))
                return false;
            if (!IsNumberInRange(m_Token.m_strText, 15) || GetNumberValue(m_Token.m_strText).Cast8Bits() == 0) {
                error(ErrEndpointNumber);
                return false;
            }
            number = GetNumberValue(m_Token.m_strText).Cast8Bits();
            layout.number = written();
            hasNumber = true;
            advance();
        } else if (is(TokEndPointType)) {
            if (hasType) {
                error(ErrEndpointTypeAgain);
                return false;
            }
            layout.typeKeyword = here();
            hasType = true;
            advance();
            if (!is(TokEqual)) {
                error(AslExpectedTokenError(TokEqual));
                type = 4;
                continue;
            }
            advance();
            if (is(TokBulk))
                type = 1;
            else if (is(TokInterrupt))
                type = 2;
            else if (is(TokIso))
                type = 3;
            else {
                error(ErrEndpointType);
                return false;
            }
            layout.type = written();
            advance();
        } else if (is(TokMaximumPacketSize)) {
            if (hasSize) {
                error(ErrMaxPacketSizeAgain);
                return false;
            }
            layout.maxPacketSizeKeyword = here();
            if (!expectAssigned(TokNumber))
                return false;
            if (!IsNumberInRange(m_Token.m_strText, 1024)) {
                error(ErrMaxPacketSize);
                return false;
            }
            maxPacketSize = GetNumberValue(m_Token.m_strText).Cast32Bits();
            layout.maxPacketSize = written();
            hasSize = true;
            advance();
        } else if (is(TokDirection)) {
            if (hasDirection) {
                error(ErrDirectionAgain);
                return false;
            }
            layout.directionKeyword = here();
            hasDirection = true;
            advance();
            if (!is(TokEqual)) {
                error(AslExpectedTokenError(TokEqual));
                direction = 4;
                continue;
            }
            advance();
            if (is(TokIn))
                direction = 1;
            else if (is(TokOut))
                direction = 2;
            else {
                error(ErrInOrOut);
                return false;
            }
            layout.direction = written();
            advance();
        } else {
            break;
        }
    }
    const unsigned missing = (hasType ? 0u : 1u) | (hasNumber ? 0u : 2u) | (hasSize ? 0u : 4u) |
                             (hasDirection ? 0u : 8u);
    if (missing) {
        error(kMissingMembers[missing]);
        return false;
    }
    if (!expect(TokCloseBrace))
        return false;
    advance();
    return true;
}

bool CParser::parseUsbControlTransfer(CUDDTransferRequirment* requirement)
{
    advance();
    if (!expect(TokOpenBrace))
        return false;
    advance();
    bool ok = true;
    bool hasType = false, hasRequest = false;
    while (is(TokControlType) || is(TokControlRequest)) {
        if (is(TokControlType)) {
            if (hasType) {
                error(ErrControlTypeAgain);
                ok = false;
            }
            hasType = true;
            advance();
            if (!expect(TokEqual)) {
                ok = false;
                continue;
            }
            advance();
            if (is(TokClass) || is(TokVendor)) {
                if (requirement)
                    requirement->SetControlTransferType(is(TokClass) ? 1 : 2);
                advance();
            } else {
                error(ErrClassOrVendor);
                ok = false;
            }
        } else {
            if (hasRequest) {
                error(ErrControlRequestAgain);
                ok = false;
            }
            hasRequest = true;
            advance();
            if (!expect(TokEqual)) {
                ok = false;
                continue;
            }
            advance();
            for (int position = 0;; ++position) {
                if (!expect(TokNumber)) {
                    ok = false;
                    break;
                }
                if (!IsNumberInRange(m_Token.m_strText, 255)) {
                    error(ErrRequestNumber);
                    ok = false;
                    break;
                }
                const BYTE request = GetNumberValue(m_Token.m_strText).Cast8Bits();
                if (containsByte(m_ControlRequests, request)) {
                    error(ErrRequestAgain);
                    ok = false;
                    break;
                }
                m_ControlRequests.Add(request);
                if (requirement)
                    requirement->SetControlTransferRequest(request, position);
                advance();
                if (!is(TokComma))
                    break;
                advance();
            }
        }
    }
    if (!ok)
        return false;
    if (!hasType) {
        error(ErrControlTypeMissing);
        return false;
    }
    if (!is(TokCloseBrace)) {
        error(ErrCloseOrRequest);
        return false;
    }
    advance();
    return true;
}

bool CParser::isDefinitionMember() const
{
    return isAny({TokProtocolCommand, TokProtocolData, TokProtocolStatus, TokToggleEndPoints});
}

bool CParser::parseDefinition(CProtocolTransferDefinition* definition)
{
    if (!expect(TokProtocolTransferDefinition))
        return false;
    m_Layout.transferDefinition = here();
    advance();
    if (!expect(TokOpenBrace))
        return false;
    advance();
    bool ok = true;
    bool hasCommand = false, hasData = false, hasStatus = false, hasToggle = false;
    while (ok && isDefinitionMember()) {
        if (is(TokProtocolCommand)) {
            if (hasCommand) {
                error(ErrCommandAgain);
                ok = false;
                break;
            }
            hasCommand = true;
            ok = parseProtocolCommand(definition);
        } else if (is(TokProtocolData)) {
            if (hasData) {
                error(ErrDataAgain);
                ok = false;
                break;
            }
            hasData = true;
            ok = parseProtocolData(definition);
        } else if (is(TokProtocolStatus)) {
            if (hasStatus) {
                error(ErrStatusAgain);
                ok = false;
                break;
            }
            hasStatus = true;
            ok = parseProtocolStatus(definition);
        } else {
            if (hasToggle) {
                error(ErrToggleAgain);
                ok = false;
                break;
            }
            hasToggle = true;
            ok = parseToggleEndpoints(definition);
        }
    }
    if (!hasCommand) {
        if (ok)
            error(ErrCommandMissing);
        return false;
    }
    if (!ok)
        return false;
    if (!is(TokCloseBrace)) {
        error(ErrCloseOrDefinitionMember);
        return false;
    }
    advance();
    return true;
}

bool CParser::parseProtocolCommand(CProtocolTransferDefinition* definition)
{
    if (!skipAssignment())
        return false;
    m_Layout.protocolCommand = here();
    if (is(TokIdentifier)) {
        if (!isEndpointId(m_Token.m_strText)) {
            error(ErrCommandStage);
            return false;
        }
        if (definition)
            definition->SetProtocolCommand(m_Token.m_strText);
    } else if (is(TokDataStageOfUsbControlTransfer) || is(TokUsbControlTransfer)) {
        if (!m_nControlTransfer) {
            error(ErrNoControlTransfer);
            return false;
        }
        const bool dataStage = is(TokDataStageOfUsbControlTransfer);
        if (definition)
            definition->SetProtocolCommand(dataStage ? kCommandInControlDataStage : kCommandInControlTransfer);
        m_Layout.strSecondCommandName = dataStage ? "DataStageOfUSBControlTransfer" : "USBControlTransfer";
    } else {
        error(ErrCommandStage);
        return false;
    }
    advance();
    if (is(TokMcs)) {
        if (!expectAssigned(TokNumber))
            return false;
        if (definition)
            definition->SetMaxCommandSize(GetNumberValue(m_Token.m_strText).Cast32Bits());
        advance();
    }
    if (!is(TokCloseBrace) && !isDefinitionMember()) {
        error(ErrAfterCommand);
        return false;
    }
    return true;
}

bool CParser::parseProtocolData(CProtocolTransferDefinition* definition)
{
    if (!expectAssigned(TokIdentifier))
        return false;
    if (!isEndpointId(m_Token.m_strText)) {
        error(ErrUndeclaredEndpoint);
        return false;
    }
    const CString first = m_Token.m_strText;
    if (definition)
        definition->SetProtocolData(0, first);
    advance();
    if (is(TokComma)) {
        advance();
        if (!expect(TokIdentifier))
            return false;
        if (!isEndpointId(m_Token.m_strText) || m_Token.m_strText.CompareNoCase(first) == 0) {
            error(ErrUndeclaredEndpoint);
            return false;
        }
        if (definition)
            definition->SetProtocolData(1, m_Token.m_strText);
        advance();
    }
    if (is(TokIsOptional)) {
        if (definition)
            definition->SetDataOptional(1);
        advance();
    }
    if (is(TokMds)) {
        if (!expectAssigned(TokNumber))
            return false;
        if (definition)
            definition->SetMaxDataSize(GetNumberValue(m_Token.m_strText).Cast32Bits());
        advance();
        if (is(TokIsOptional)) {
            if (definition)
                definition->SetDataOptional(1);
            advance();
        }
    }
    if (!is(TokCloseBrace) && !isDefinitionMember()) {
        error(ErrAfterData);
        return false;
    }
    return true;
}

bool CParser::parseProtocolStatus(CProtocolTransferDefinition* definition)
{
    if (!expectAssigned(TokIdentifier))
        return false;
    if (!isEndpointId(m_Token.m_strText)) {
        error(ErrUndeclaredEndpoint);
        return false;
    }
    if (definition)
        definition->SetProtocolStatus(m_Token.m_strText);
    advance();
    if (is(TokIsOptional)) {
        if (definition)
            definition->SetStatusOptional(1);
        advance();
    }
    if (is(TokMss)) {
        if (!expectAssigned(TokNumber))
            return false;
        if (definition)
            definition->SetMaxStatusSize(GetNumberValue(m_Token.m_strText).Cast32Bits());
        advance();
        if (is(TokIsOptional)) {
            if (definition)
                definition->SetStatusOptional(1);
            advance();
        }
    }
    if (!is(TokCloseBrace) && !isDefinitionMember()) {
        error(ErrAfterStatus);
        return false;
    }
    return true;
}

bool CParser::parseToggleEndpoints(CProtocolTransferDefinition* definition)
{
    if (!skipAssignment())
        return false;
    for (int position = 0;; ++position) {
        if (!expect(TokNumber))
            return false;
        if (!IsNumberInRange(m_Token.m_strText, 15)) {
            error(ErrToggleNumber);
            return false;
        }
        const BYTE endpoint = GetNumberValue(m_Token.m_strText).Cast8Bits();
        if (containsByte(m_ToggleEndpoints, endpoint)) {
            error(ErrToggleNumberAgain);
            return false;
        }
        m_ToggleEndpoints.Add(endpoint);
        if (definition)
            definition->SetToggleEndPoints(position, endpoint);
        advance();
        if (is(TokComma)) {
            advance();
            continue;
        }
        if (is(TokNumber)) {
            error(AslExpectedTokenError(TokComma));
            return false;
        }
        return true;
    }
}

// --- section headers --------------------------------------------------------------------

int CParser::ParseSectionKind(int* line)
{
    if (line)
        *line = m_Token.m_nLine;
    int kind = AslSectionEnd;
    if (is(TokEndOfText)) {
        kind = AslSectionEnd;
    } else if (!expect(TokOpenBracket)) {
        kind = AslSectionMalformed;
    } else {
        advance();
        if (is(TokDecoding)) {
            const SAslPosition start = here();
            advance();
            if (!expect(TokCloseBracket)) {
                kind = AslSectionMalformed;
            } else {
                m_Layout.decodingHeaderStart = start;
                m_Layout.decodingHeaderEnd = {m_Token.m_nLine, m_Token.m_nColumn + 1};
                advance();
                kind = AslSectionDecoding;
            }
        } else if (is(TokUsb)) {
            advance();
            if (!expect(TokDescriptors)) {
                kind = AslSectionMalformed;
            } else {
                advance();
                if (!expect(TokCloseBracket)) {
                    kind = AslSectionMalformed;
                } else {
                    advance();
                    kind = AslSectionDescriptors;
                }
            }
        } else {
            kind = AslSectionUnknown;
        }
    }
    if (m_Layout.nFirstSectionKind < 0)
        m_Layout.nFirstSectionKind = kind;
    return kind;
}

// --- option and range blocks ------------------------------------------------------------

CFieldLookUp* CParser::getFieldLookUp(CFieldLookUpTable& table, SAslSectionLayout& layout, const CString& id,
                                      SAslLookUpLayout*& entryLayout)
{
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i]->GetFieldId().CompareNoCase(id) == 0) {
            if (layout.lookUps.size() <= i)
                layout.lookUps.resize(i + 1);
            entryLayout = &layout.lookUps[i];
            return table[i].get();
        }
    }
    table.push_back(std::make_unique<CFieldLookUp>(id));
    layout.lookUps.resize(table.size());
    entryLayout = &layout.lookUps.back();
    return table.back().get();
}

bool CParser::parseDefineOptions(CFieldLookUpTable& table, SAslSectionLayout& layout)
{
    layout.optionsStart = here();
    advance();
    bool ok = true;
    if (!is(TokIdentifier)) {
        expect(TokIdentifier);
        skipTo({TokIdentifier, TokEndOptions, TokValidRanges, TokOpenBrace});
    }
    while (is(TokIdentifier)) {
        CFieldLookUp* entry = nullptr;
        if (!parseOptionDefinition(table, layout, entry)) {
            ok = false;
            skipTo({TokIdentifier, TokEndOptions, TokValidRanges, TokOpenBrace});
        } else if (entry && entry->MultipleOption()) {
            error(ErrSameOption, m_Token.m_nLine - 1);
        }
    }
    if (!expect(TokEndOptions))
        return false;
    layout.optionsEnd = here();
    advance();
    return ok;
}

bool CParser::parseOptionDefinition(CFieldLookUpTable& table, SAslSectionLayout& layout, CFieldLookUp*& entry)
{
    const SAslWritten fieldId = written();
    if (!expectAssigned(TokOpenPar))
        return false;
    advance();
    if (!expect(TokConstantString))
        return false;
    SAslLookUpLayout* entryLayout = nullptr;
    entry = getFieldLookUp(table, layout, fieldId.strText, entryLayout);
    entry->RemoveAllFieldOption();
    entryLayout->fieldId = fieldId;
    entryLayout->options.clear();
    while (is(TokConstantString)) {
        SAslOptionLayout option;
        option.name = written();
        option.name.strText = unquoted(m_Token.m_strText);
        advance();
        if (!expect(TokComma))
            return false;
        advance();
        if (!expect(TokNumber))
            return false;
        option.low = written();
        advance();
        bool range = false;
        if (is(TokMinus)) {
            advance();
            if (!expect(TokNumber))
                return false;
            option.high = written();
            range = true;
            advance();
        }
        const CAdvAnlzData low = GetNumberValue(option.low.strText);
        entry->AddFieldOption(option.name.strText, low, range ? GetNumberValue(option.high.strText) : low);
        entryLayout->options.push_back(option);
        if (is(TokClosePar))
            break;
        if (is(TokSemicolon)) {
            advance();
            if (!expect(TokConstantString))
                return false;
            continue;
        }
        error(AslExpectedTokenError(range ? TokSemicolon : TokClosePar));
        return false;
    }
    if (!expect(TokClosePar))
        return false;
    advance();
    if (!expect(TokSemicolon))
        return false;
    advance();
    if (!isAny({TokEndOptions, TokEndOfText, TokValidRanges, TokOpenBrace, TokCloseBrace}) &&
        !expect(TokIdentifier))
        return false;
    return true;
}

bool CParser::parseValidRanges(CFieldLookUpTable& table, SAslSectionLayout& layout)
{
    layout.rangesStart = here();
    advance();
    bool ok = true;
    if (!is(TokIdentifier)) {
        expect(TokIdentifier);
        skipTo({TokIdentifier, TokEndValidRanges, TokOpenBrace});
    }
    while (is(TokIdentifier)) {
        if (!parseRangeDefinition(table, layout)) {
            ok = false;
            skipTo({TokIdentifier, TokEndValidRanges, TokOpenBrace});
        }
    }
    if (!expect(TokEndValidRanges))
        return false;
    layout.rangesEnd = here();
    advance();
    return ok;
}

bool CParser::parseRangeDefinition(CFieldLookUpTable& table, SAslSectionLayout& layout)
{
    const SAslWritten fieldId = written();
    if (!expectAssigned(TokOpenPar))
        return false;
    advance();
    if (!expect(TokNumber))
        return false;
    const SAslWritten low = written();
    advance();
    if (!expect(TokComma))
        return false;
    advance();
    if (!expect(TokNumber))
        return false;
    const SAslWritten high = written();
    advance();
    if (!expect(TokClosePar))
        return false;
    advance();
    if (!expect(TokSemicolon))
        return false;
    advance();
    if (!isAny({TokEndValidRanges, TokEndOfText, TokOpenBrace, TokCloseBrace}) && !expect(TokIdentifier))
        return false;
    SAslLookUpLayout* entryLayout = nullptr;
    CFieldLookUp* entry = getFieldLookUp(table, layout, fieldId.strText, entryLayout);
    entry->SetFieldValidRanges(GetNumberValue(low.strText), GetNumberValue(high.strText));
    entryLayout->rangeFieldId = fieldId;
    entryLayout->rangeLow = low;
    entryLayout->rangeHigh = high;
    return true;
}

// --- decoding section ---------------------------------------------------------------------

int CParser::ParseDecodingSection(CPacketInterpreter* interpreter)
{
    CPacketInterpreter fallback;
    if (!interpreter)
        interpreter = &fallback;
    SAslSectionLayout& layout = m_Layout.decoding;
    m_pSectionLayout = &layout;
    CFieldLookUpTable& table = *interpreter->GetFieldLookupTable();
    const int firstLine = m_Token.m_nLine;
    bool optionsOk = true, rangesOk = true, blockOk = true, restOk = true;

    // 1. Anything before the blocks is reported once and skipped.
    if (!isAny({TokDefineOptions, TokValidRanges, TokOpenBrace, TokEnd, TokEndOfText})) {
        skipTo({TokDefineOptions, TokEndOptions, TokValidRanges, TokEndValidRanges, TokOpenBrace, TokCloseBrace,
                TokEnd, TokError});
        error(ErrInvalidString);
    }
    // 2. Options.
    if (is(TokDefineOptions)) {
        optionsOk = parseDefineOptions(table, layout);
    } else if (is(TokEndOptions)) {
        error(AslExpectedTokenError(TokDefineOptions), firstLine);
        advance();
        restOk = false;
    }
    // 3. Valid ranges.
    const int rangesLine = m_Token.m_nLine;
    if (is(TokValidRanges)) {
        rangesOk = parseValidRanges(table, layout);
    } else if (!is(TokOpenBrace)) {
        skipTo({TokEndValidRanges, TokValidRanges, TokOpenBrace, TokEnd, TokError});
        if (is(TokValidRanges)) {
            error(ErrBeforeValidRanges);
            parseValidRanges(table, layout);
            restOk = false;
        } else if (is(TokEndValidRanges)) {
            error(AslExpectedTokenError(TokValidRanges), rangesLine);
            advance();
        } else if (is(TokOpenBrace)) {
            error(ErrBeforeMainBrace);
            restOk = false;
        }
    }
    // 4. The main block, then End.
    blockOk = parseBlock(*interpreter->GetBlock(), true);
    if (blockOk) {
        if (expect(TokEnd))
            advance();
    }
    // 5. Nothing may follow but the next section.
    bool ok = optionsOk && rangesOk && blockOk && restOk;
    if (!is(TokEndOfText) && !is(TokOpenBracket)) {
        if (ok)
            error(ErrInvalidString);
        ok = false;
        skipTo({TokOpenBracket});
    }
    m_pSectionLayout = nullptr;
    if (m_bRefused)
        ok = false;
    m_bRefused = false;
    return ok ? 1 : 0;
}

// --- descriptor section --------------------------------------------------------------------

int CParser::ParseDescriptorsSection(CUDDDescriptorTable* table)
{
    CUDDDescriptorTable fallback;
    if (!table)
        table = &fallback;
    SAslSectionLayout& layout = m_Layout.descriptors;
    m_pSectionLayout = &layout;
    CFieldLookUpTable& lookUp = *table->GetFieldLookUpTable();
    m_FieldNames.RemoveAll();
    m_DataNames.RemoveAll();
    const int firstLine = m_Token.m_nLine;
    bool optionsOk = true, rangesOk = true, restOk = true;
    bool headOk = true;  // step 2, forgiven by a declaration
    bool blocksOk = true;

    if (!isAny({TokDefineOptions, TokValidRanges, TokDescriptor, TokIdentifier, TokEnd, TokEndOfText})) {
        skipTo({TokEndOptions, TokDefineOptions, TokValidRanges, TokEndValidRanges, TokDescriptor, TokEnd,
                TokError});
        error(ErrInvalidString);
        headOk = false;
    }
    if (is(TokDefineOptions)) {
        optionsOk = parseDefineOptions(lookUp, layout);
    } else if (is(TokEndOptions)) {
        error(AslExpectedTokenError(TokDefineOptions), firstLine);
        advance();
        restOk = false;
    }
    const int rangesLine = m_Token.m_nLine;
    if (is(TokValidRanges)) {
        rangesOk = parseValidRanges(lookUp, layout);
    } else if (!is(TokDescriptor) && !is(TokIdentifier)) {
        skipTo({TokEndValidRanges, TokValidRanges, TokDescriptor, TokIdentifier, TokEnd, TokError});
        if (is(TokValidRanges)) {
            error(ErrBeforeValidRanges);
            parseValidRanges(lookUp, layout);
            restOk = false;
        } else if (is(TokEndValidRanges)) {
            error(AslExpectedTokenError(TokValidRanges), rangesLine);
            advance();
        }
    }
    // 4. Interface parameters; their errors do not fail the section.
    if (!is(TokDescriptor)) {
        bool declared = false;
        while (!isAny({TokDescriptor, TokEnd, TokEndOfText})) {
            declared = true;
            if (!parseInterfaceParameter(table))
                skipTo({TokDescriptor});
        }
        if (declared)
            headOk = true;
    }
    // 5. Descriptor blocks; a failed one ends the section.
    while (is(TokDescriptor) && headOk && blocksOk)
        blocksOk = parseDescriptor(table);
    // 6. End, and nothing after it.
    if (headOk && blocksOk) {
        if (!expect(TokEnd)) {
            restOk = false;
        } else {
            advance();
            if (!is(TokEndOfText)) {
                error(ErrInvalidString);
                restOk = false;
            }
        }
    }
    m_pSectionLayout = nullptr;
    const bool refused = m_bRefused;
    m_bRefused = false;
    return optionsOk && rangesOk && restOk && headOk && blocksOk && !refused ? 1 : 0;
}

bool CParser::parseInterfaceParameter(CUDDDescriptorTable* table)
{
    if (!expect(TokIdentifier))
        return false;
    if (isInterfaceParameter(m_Token.m_strText)) {
        error(ErrRedefinition);
        return false;
    }
    const CString id = m_Token.m_strText;
    m_InterfaceParameters.Add(id);
    if (!skipAssignment())
        return false;
    BYTE kind = AslInterfaceClass;
    if (is(TokGetInterfaceClass))
        kind = AslInterfaceClass;
    else if (is(TokGetInterfaceSubClass))
        kind = AslInterfaceSubClass;
    else if (is(TokGetInterfaceProtocol))
        kind = AslInterfaceProtocol;
    else {
        error(ErrInterfaceKeyword);
        return false;
    }
    advance();
    const bool semicolon = expect(TokSemicolon);
    if (semicolon)
        advance();
    table->AddInterfaceParameter(id, kind);
    return semicolon;
}

bool CParser::parseDescriptor(CUDDDescriptorTable* table)
{
    m_FieldNames.RemoveAll();
    m_DataNames.RemoveAll();
    advance();
    if (!expect(TokOpenPar))
        return false;
    advance();
    if (!expect(TokNumber))
        return false;
    if (!IsNumberInRange(m_Token.m_strText, 255)) {
        error(ErrDescriptorType);
        return false;
    }
    const BYTE type = GetNumberValue(m_Token.m_strText).Cast8Bits();
    if (containsByte(m_DescriptorTypes, type)) {
        error(ErrDescriptorTypeAgain);
        return false;
    }
    m_DescriptorTypes.Add(type);
    advance();
    if (!expect(TokClosePar))
        return false;
    advance();
    CUDDDescriptorDefinition* definition = table->AddDescriptorDefinition();
    definition->SetDescriptorType(type);
    return parseBlock(*definition->GetBlock(), true);
}

// --- statements ----------------------------------------------------------------------------

bool CParser::isFieldName(const CString& id) const
{
    return m_FieldNames.Contains(id);
}

bool CParser::isDataName(const CString& id) const
{
    return m_DataNames.Contains(id);
}

bool CParser::isInterfaceParameter(const CString& id) const
{
    return m_InterfaceParameters.Contains(id);
}

bool CParser::parseBlock(CBlock& block, bool outermost)
{
    if (!expect(TokOpenBrace))
        return false;
    if (outermost && m_pSectionLayout)
        m_pSectionLayout->blockOpen = here();
    advance();
    ++m_nBlockNesting;
    bool ok = true;
    while (!is(TokCloseBrace) && !is(TokEndOfText)) {
        if (parseStatement(block))
            continue;
        ok = false;
        if (is(TokCloseBrace) && m_Token.m_nDepth == 1)
            break;
        while (!is(TokEndOfText)) {
            if (m_Token.m_nDepth <= 2 &&
                isAny({TokCloseBrace, TokIdentifier, TokIf, TokRepeat, TokSubFieldOf, TokBitStuff, TokSetTableHeader,
                       TokSetFieldTableHeader}))
                break;
            advance();
        }
    }
    --m_nBlockNesting;
    if (!expect(TokCloseBrace))
        return false;
    if (outermost && m_pSectionLayout)
        m_pSectionLayout->blockClose = here();
    advance();
    return ok;
}

bool CParser::expectSemicolon()
{
    if (!expect(TokSemicolon))
        return false;
    advance();
    return true;
}

bool CParser::append(CBlock& block, std::unique_ptr<CStatement>& node)
{
    block.AddStatement(std::move(node));
    return true;
}

bool CParser::parseStatement(CBlock& block)
{
    // The node joins the block only when the whole statement compiled.
    std::unique_ptr<CStatement> node;
    switch (m_Token.m_Type) {
    case TokIdentifier:
        return parseAssignment(node) && expectSemicolon() && append(block, node);
    case TokIf:
    case TokRepeat:
    case TokSubFieldOf:
        // A statement that opens a block deeper than the compiler follows
        // is refused at its line; the enclosing block skips it.
        if (m_nBlockNesting >= MaxBlockNesting) {
            refuseNestedStatement();
            return true;
        }
        return (is(TokIf) ? parseIf(node) : is(TokRepeat) ? parseRepeat(node) : parseSubFieldOf(node)) &&
               append(block, node);
    case TokBitStuff:
        return parseBitStuff(node) && expectSemicolon() && append(block, node);
    case TokSetTableHeader:
        return parseSetTableHeader(node) && expectSemicolon() && append(block, node);
    case TokSetFieldTableHeader:
        return parseSetFieldTableHeader(node) && expectSemicolon() && append(block, node);
    default:
        error(isKeyword(m_Token.m_Type) ? ErrKeywordAsIdentifier : ErrInvalidStatement);
        advance();
        return false;
    }
}

void CParser::refuseNestedStatement()
{
    // The statement is reported and passed over whole, without compiling
    // its blocks: up to the first token after the closing brace of its
    // last block that does not continue it (an else), or up to the end of
    // the enclosing block. The enclosing block then goes on as after a
    // compiled statement, so the refusal brings no further errors.
    error(ErrInvalidStatement);
    m_bRefused = true;
    const int depth = m_Token.m_nDepth;
    bool afterBlock = false;
    advance();
    while (!is(TokEndOfText)) {
        if (m_Token.m_nDepth <= depth) {
            if (is(TokCloseBrace) || (afterBlock && !is(TokElse)))
                break;
        }
        afterBlock = is(TokCloseBrace) && m_Token.m_nDepth == depth + 1;
        advance();
    }
}

bool CParser::parseAssignment(std::unique_ptr<CStatement>& out)
{
    const CString id = m_Token.m_strText;
    if (!skipAssignment())
        return false;
    if (is(TokAddField)) {
        if (isInterfaceParameter(id)) {
            error(ErrRedefinition);
            return false;
        }
        auto node = std::make_unique<CAddFieldStatement>(m_Token.m_nLine);
        node->m_strIdentifier = id;
        if (!parseAddField(*node))
            return false;
        m_FieldNames.Add(id);
        if (m_AddFieldSpellings.insert(id.str()).second)
            m_Layout.addFieldNames.Add(id);
        out = std::move(node);
        return true;
    }
    if (is(TokGetData)) {
        if (isFieldName(id) || isInterfaceParameter(id)) {
            error(ErrRedefinition);
            return false;
        }
        auto node = std::make_unique<CGetDataStatement>(m_Token.m_nLine);
        node->m_strIdentifier = id;
        if (!parseGetData(*node))
            return false;
        m_DataNames.Add(id);
        out = std::move(node);
        return true;
    }
    error(ErrAddFieldOrGetData);
    return false;
}

bool CParser::parseAddField(CAddFieldStatement& node)
{
    advance();
    if (!expect(TokOpenPar))
        return false;
    advance();
    if (!parseTypedExpression(node.m_Start, ExprType::Number))
        return false;
    if (!expect(TokComma))
        return false;
    advance();
    if (!parseTypedExpression(node.m_Length, ExprType::Number))
        return false;
    if (!expect(TokComma))
        return false;
    advance();
    CFormattedText* texts[] = {&node.m_Name, &node.m_Description, &node.m_Abbreviation};
    for (int i = 0; i < 3; ++i) {
        if (!parseFormat(*texts[i]))
            return false;
        // A format without placeholders leaves its string current.
        if (texts[i]->GetNumberOfExpressions() == 0)
            advance();
        if (i < 2) {
            if (!expect(TokComma))
                return false;
            advance();
        }
    }
    node.m_BitOrder = msbleft;
    if (is(TokComma)) {
        advance();
        if (is(TokMsbLeft))
            node.m_BitOrder = msbleft;
        else if (is(TokLsbLeft))
            node.m_BitOrder = lsbleft;
        else
            error(ErrBitOrder);
        advance();
    }
    if (!expect(TokClosePar))
        return false;
    advance();
    return true;
}

bool CParser::parseGetData(CGetDataStatement& node)
{
    advance();
    if (!expect(TokOpenPar))
        return false;
    advance();
    if (!parseTypedExpression(node.m_Start, ExprType::Number))
        return false;
    if (!expect(TokComma))
        return false;
    advance();
    if (!parseTypedExpression(node.m_Length, ExprType::Number))
        return false;
    const bool closed = expect(TokClosePar);
    advance();  // also past a token that is no closing parenthesis
    return closed;
}

bool CParser::parseFormat(CFormattedText& text)
{
    if (!expect(TokConstantString))
        return false;
    text.SetText(unquoted(m_Token.m_strText));
    const int placeholders = CFormattedText::CountPlaceholders(text.GetText());
    if (placeholders == 0)
        return true;
    advance();
    bool ok = true;
    for (int i = 0; i < placeholders; ++i) {
        if (!expect(TokComma)) {
            ok = false;
            continue;
        }
        advance();
        ok = parseTypedExpression(*text.AddExpression(), ExprType::Number);
    }
    return ok;
}

bool CParser::parseIf(std::unique_ptr<CStatement>& out)
{
    auto node = std::make_unique<CIfStatement>(m_Token.m_nLine);
    advance();
    CIfBranch* branch = node->AddBranch();
    if (!parseTypedExpression(branch->m_Condition, ExprType::Boolean))
        return false;
    if (!expect(TokThen))
        return false;
    advance();
    bool ok = parseBlock(branch->m_Block);
    while (is(TokElse)) {
        branch = node->AddBranch();
        advance();
        if (is(TokIf)) {
            advance();
            if (!parseTypedExpression(branch->m_Condition, ExprType::Boolean))
                return false;
            if (!expect(TokThen))
                return false;
            advance();
        }
        if (!parseBlock(branch->m_Block))
            ok = false;
    }
    if (ok)
        out = std::move(node);
    return ok;
}

bool CParser::parseRepeat(std::unique_ptr<CStatement>& out)
{
    auto node = std::make_unique<CRepeatStatement>(m_Token.m_nLine);
    advance();
    if (is(TokCount)) {
        node->m_nKind = CRepeatStatement::Counted;
        if (!skipAssignment())
            return false;
        if (!parseTypedExpression(node->m_Expression, ExprType::Number))
            return false;
    } else {
        node->m_nKind = CRepeatStatement::Conditional;
        if (!parseTypedExpression(node->m_Expression, ExprType::Boolean))
            return false;
    }
    if (!parseBlock(node->m_Block))
        return false;
    out = std::move(node);
    return true;
}

bool CParser::parseSubFieldOf(std::unique_ptr<CStatement>& out)
{
    auto node = std::make_unique<CSubFieldOfStatement>(m_Token.m_nLine);
    advance();
    if (!expect(TokOpenPar))
        return false;
    advance();
    if (!expect(TokIdentifier))
        return false;
    if (!isFieldName(m_Token.m_strText)) {
        error(AslErrUndeclaredIdentifier);
        return false;
    }
    node->m_strFieldId = m_Token.m_strText;
    advance();
    if (is(TokComma)) {
        advance();
        if (!expect(TokSeparated))
            return false;
        node->m_nSeparated = 1;
        advance();
        if (!expect(TokClosePar))
            return false;
    } else if (!is(TokClosePar)) {
        error(ErrCommaOrClosePar);
        return false;
    }
    advance();
    if (!parseBlock(node->m_Block))
        return false;
    out = std::move(node);
    return true;
}

bool CParser::parseBitStuff(std::unique_ptr<CStatement>& out)
{
    auto node = std::make_unique<CBitStuffStatement>(m_Token.m_nLine);
    advance();
    if (!expect(TokOpenPar))
        return false;
    advance();
    if (!expect(TokIdentifier))
        return false;
    if (!isFieldName(m_Token.m_strText)) {
        error(AslErrUndeclaredIdentifier);
        return false;
    }
    node->m_strFieldId = m_Token.m_strText;
    advance();
    if (!expect(TokComma))
        return false;
    advance();
    if (!expect(TokNumber))
        return false;
    node->m_strCount = m_Token.m_strText;
    advance();
    if (!expect(TokClosePar))
        return false;
    advance();
    out = std::move(node);
    return true;
}

bool CParser::parseSetTableHeader(std::unique_ptr<CStatement>& out)
{
    auto node = std::make_unique<CSetTableHeaderStatement>(m_Token.m_nLine);
    advance();
    if (!expect(TokOpenPar))
        return false;
    advance();
    if (is(TokConstantString)) {
        node->m_strText = unquoted(m_Token.m_strText);
    } else if (is(TokIdentifier)) {
        if (isFieldName(m_Token.m_strText))
            node->m_strFieldId = m_Token.m_strText;
    } else {
        error(ErrFieldIdOrString);
        return false;
    }
    advance();
    if (!expect(TokClosePar))
        return false;
    advance();
    out = std::move(node);
    return true;
}

bool CParser::parseSetFieldTableHeader(std::unique_ptr<CStatement>& out)
{
    auto node = std::make_unique<CSetFieldTableHeaderStatement>(m_Token.m_nLine);
    advance();
    if (!expect(TokOpenPar))
        return false;
    advance();
    if (!expect(TokIdentifier))
        return false;
    if (!isFieldName(m_Token.m_strText)) {
        error(AslErrUndeclaredIdentifier);
        return false;
    }
    node->m_strFieldId = m_Token.m_strText;
    advance();
    if (!expect(TokComma))
        return false;
    advance();
    if (is(TokConstantString)) {
        node->m_strText = unquoted(m_Token.m_strText);
    } else if (is(TokIdentifier)) {
        if (isFieldName(m_Token.m_strText))
            node->m_strSourceFieldId = m_Token.m_strText;
    } else {
        error(ErrFieldIdOrString);
        return false;
    }
    advance();
    if (!expect(TokClosePar))
        return false;
    advance();
    out = std::move(node);
    return true;
}

// --- expressions ------------------------------------------------------------------------------

void CParser::take(CExpression& expression)
{
    expression.AddToken(m_Token);
    advance();
}

bool CParser::expectIn(EnumTokenType type)
{
    if (m_bExpressionTooDeep)
        return is(type);
    return expect(type);
}

bool CParser::parseTypedExpression(CExpression& expression, ExprType wanted)
{
    const bool outermost = m_nExpressionNesting == 0;
    const int before = m_pErrors ? m_pErrors->GetNumberOfErrors() : 0;
    const ExprType type = parseRelation(expression);
    const bool tooDeep = m_bExpressionTooDeep;
    if (outermost)
        m_bExpressionTooDeep = false;
    if (type == ExprType::Invalid) {
        if (tooDeep)
            return false;
        const int after = m_pErrors ? m_pErrors->GetNumberOfErrors() : 0;
        if (after == before)
            error(ErrInvalidExpression);
        return false;
    }
    if (type != wanted) {
        error(ErrTypeMismatch);
        return false;
    }
    return true;
}

CParser::ExprType CParser::parseRelation(CExpression& expression)
{
    const ExprType left = parseSum(expression);
    if (left == ExprType::Invalid)
        return left;
    if (!isAny({TokLess, TokLessEqual, TokGreater, TokGreaterEqual, TokEqual, TokNotEqual}))
        return left;
    const bool ordering = !is(TokEqual) && !is(TokNotEqual);
    take(expression);
    const ExprType right = parseSum(expression);
    if (right == ExprType::Invalid || right != left)
        return ExprType::Invalid;
    if (ordering && left == ExprType::Boolean)
        return ExprType::Invalid;
    return ExprType::Boolean;
}

CParser::ExprType CParser::parseSum(CExpression& expression)
{
    ExprType type = parseProduct(expression);
    while (type != ExprType::Invalid && isAny({TokPlus, TokMinus, TokOr})) {
        take(expression);
        const ExprType right = parseProduct(expression);
        if (right == ExprType::Invalid || right != type)
            return ExprType::Invalid;
        // Two booleans: a number when a "+" or "-" follows, else boolean.
        if (type == ExprType::Boolean && (is(TokPlus) || is(TokMinus)))
            type = ExprType::Number;
    }
    return type;
}

CParser::ExprType CParser::parseProduct(CExpression& expression)
{
    ExprType type = parseFactor(expression);
    while (type != ExprType::Invalid && isAny({TokStar, TokSlash, TokAnd})) {
        take(expression);
        const ExprType right = parseFactor(expression);
        if (right == ExprType::Invalid || right != type)
            return ExprType::Invalid;
        // Two booleans: a number when a "*" or "/" follows, else boolean.
        if (type == ExprType::Boolean && (is(TokStar) || is(TokSlash)))
            type = ExprType::Number;
    }
    return type;
}

CParser::ExprType CParser::parseFactor(CExpression& expression)
{
    if (m_bExpressionTooDeep)
        return ExprType::Invalid;
    switch (m_Token.m_Type) {
    case TokNumber:
        take(expression);
        return ExprType::Number;
    case TokOpenPar:
    case TokNot:
    case TokStartOf:
    case TokValueOf:
    case TokLengthOf:
    case TokFind:
        break;
    case TokCurPos:
        take(expression);
        return ExprType::Number;
    case TokEod:
        take(expression);
        return ExprType::Boolean;
    default:
        return ExprType::Invalid;
    }
    // The nesting forms: refused beyond the depth the compiler follows.
    if (m_nExpressionNesting >= MaxExpressionNesting) {
        error(ErrInvalidExpression);
        m_bExpressionTooDeep = true;
        return ExprType::Invalid;
    }
    ++m_nExpressionNesting;
    ExprType type = ExprType::Invalid;
    if (is(TokOpenPar)) {
        take(expression);
        type = parseRelation(expression);
        if (type != ExprType::Invalid) {
            if (expectIn(TokClosePar))
                take(expression);
            else
                type = ExprType::Invalid;
        }
    } else if (is(TokNot)) {
        take(expression);
        type = parseFactor(expression);
    } else {
        type = parseBuiltIn(expression);
    }
    --m_nExpressionNesting;
    return type;
}

CParser::ExprType CParser::parseBuiltIn(CExpression& expression)
{
    const EnumTokenType builtIn = m_Token.m_Type;
    take(expression);
    if (!expectIn(TokOpenPar))
        return ExprType::Invalid;
    take(expression);
    if (builtIn == TokFind) {
        // Find(start, pattern): the pattern a hexadecimal or binary number.
        const ExprType type = parseRelation(expression);
        if (type != ExprType::Number)
            return ExprType::Invalid;
        if (!expectIn(TokComma))
            return ExprType::Invalid;
        take(expression);
        if (!expectIn(TokNumber))
            return ExprType::Invalid;
        if (!prefixOf(m_Token.m_strText)) {
            error(ErrFindPattern);
            return ExprType::Invalid;
        }
        take(expression);
    } else {
        if (builtIn == TokLengthOf && is(TokInputData)) {
            take(expression);
        } else {
            if (!expectIn(TokIdentifier))
                return ExprType::Invalid;
            const CString& id = m_Token.m_strText;
            bool known = isFieldName(id);
            if (builtIn == TokValueOf)
                known = known || isDataName(id) || isInterfaceParameter(id);
            else if (builtIn == TokLengthOf)
                known = known || isDataName(id);
            if (!known) {
                error(AslErrUndeclaredIdentifier);
                return ExprType::Invalid;
            }
            take(expression);
        }
    }
    if (!expectIn(TokClosePar))
        return ExprType::Invalid;
    take(expression);
    return ExprType::Number;
}
