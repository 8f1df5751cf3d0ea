// CParser: the compiler of one ASL script. It pulls tokens from its lexer,
// checks them against the grammar, reports every error it finds into its
// error list (never stopping at the first), and builds the compiled script:
// the protocol part into the extraction parameters (asl/
// UDDTransferRequirement.h), the decoding section into a packet
// interpreter (asl/PacketInterpreter.h), the USB descriptors section into
// a descriptor table (asl/UDDDescriptorTable.h).
//
// One parser compiles one script: the engine creates it, opens the file,
// calls ParseHeader, then ParseSectionKind and the section compilers, and
// discards it with the compiled parts.
//
// Besides the compiled script the parser records where things stand in the
// text (CAslScriptLayout), for the script generator, which rewrites
// sections in place: every position is a token's line and column as the
// lexer gives them (CToken::m_nColumn), -1 while absent.
//
// Scripts are outside input: blocks nested deeper than MaxBlockNesting and
// expressions nested deeper than MaxExpressionNesting (parentheses, not,
// built-ins) are refused at their line, so that no script exhausts the
// stack of the compiler or of the decoding.
#pragma once

#include "asl/ErrorHandler.h"
#include "asl/Expression.h"
#include "asl/Field.h"
#include "asl/Lexical.h"
#include "asl/Statements.h"
#include "common/AdvAnlzData.h"
#include "platform/Collections.h"
#include "platform/CString.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class CPacketInterpreter;
class CUDDDescriptorTable;
class CUDDUSBExtractionParameters;
class CUDDTransferRequirment;
class CProtocolTransferDefinition;

// A place in the script: the token's first character lies column - 2
// characters after the start of its line. Absent while the line is -1.
struct SAslPosition
{
    int nLine = -1;
    int nColumn = -1;

    bool IsSet() const { return nLine >= 0; }
    bool operator==(const SAslPosition&) const = default;
};

// A value as the script wrote it, and where.
struct SAslWritten
{
    CString strText;
    SAslPosition pos;
};

// An endpoint structure as written.
struct SAslEndpointLayout
{
    SAslWritten id;
    // The members as written: the keyword's position, the value's text and
    // position. Absent members keep empty texts and absent positions.
    SAslPosition numberKeyword, typeKeyword, maxPacketSizeKeyword, directionKeyword;
    SAslWritten number, type, maxPacketSize, direction;
};

struct SAslOptionLayout
{
    SAslWritten name;  // without quotes; the position is the opening quote's
    SAslWritten low;
    SAslWritten high;  // empty for a single value
};

// What an option or range block says of one field, as written.
struct SAslLookUpLayout
{
    SAslWritten fieldId;       // at its (last) option definition
    std::vector<SAslOptionLayout> options;
    SAslWritten rangeFieldId;  // at its (last) range definition
    SAslWritten rangeLow, rangeHigh;
};

// The positions of one section's blocks.
struct SAslSectionLayout
{
    SAslPosition optionsStart;     // DefineOptions
    SAslPosition optionsEnd;       // EndOptions
    SAslPosition rangesStart;      // ValidRanges
    SAslPosition rangesEnd;        // EndValidRanges
    SAslPosition blockOpen;        // the last outermost block's "{"
    SAslPosition blockClose;       // its "}"
    // The fields of the option and range blocks, in order of the look-up
    // table.
    std::vector<SAslLookUpLayout> lookUps;
};

struct CAslScriptLayout
{
    // The first token after the ProtocolName statement, and just after the
    // End that closes the protocol part (only with a transfer requirement).
    SAslPosition extractionStart;
    SAslPosition extractionEnd;
    SAslPosition transferRequirement;  // the ProtocolTransferRequirement keyword
    SAslPosition transferDefinition;   // the ProtocolTransferDefinition keyword
    SAslPosition protocolCommand;      // the value of ProtocolCommand
    // For ProtocolCommand = USBControlTransfer or
    // DataStageOfUSBControlTransfer, that keyword as the generator writes
    // it; empty otherwise.
    CString strSecondCommandName;
    std::vector<SAslEndpointLayout> endpoints;  // in order of the structures

    // What ParseSectionKind answered first, and the [Decoding] header: the
    // word Decoding, and just after its "]".
    int nFirstSectionKind = -1;
    SAslPosition decodingHeaderStart;
    SAslPosition decodingHeaderEnd;
    SAslSectionLayout decoding;
    SAslSectionLayout descriptors;

    // Every identifier an AddField statement assigns, each spelling once,
    // in order of first appearance.
    CStringArray addFieldNames;
};

// The kinds ParseSectionKind answers.
enum AslSectionKind : int
{
    AslSectionEnd = 0,
    AslSectionDescriptors = 1,
    AslSectionDecoding = 2,
    AslSectionMalformed = 3,
    AslSectionUnknown = 50
};

class CParser
{
public:
    static constexpr int MaxBlockNesting = 64;
    static constexpr int MaxExpressionNesting = 64;

    CParser();
    virtual ~CParser();

    CParser(const CParser&) = delete;
    CParser& operator=(const CParser&) = delete;

    // The list errors go into, also the lexer's; not owned.
    void SetErrorHandler(CErrorHandler* errors);
    // The lexer's ReadyScriptFile: 1, or 0 with the error in the list.
    int ReadyScriptFile(const CString& path);
    void CloseScriptFile();

    // Reads the first token and compiles the protocol part. 1 or 0.
    int ParseHeader(CUDDUSBExtractionParameters* parameters);
    // Reads one section header (AslSectionKind); line receives the line of
    // the token at which it starts.
    int ParseSectionKind(int* line);
    // Compile a section after its header. 1 or 0.
    int ParseDecodingSection(CPacketInterpreter* interpreter);
    int ParseDescriptorsSection(CUDDDescriptorTable* table);

    const CAslScriptLayout& GetLayout() const { return m_Layout; }

    // A number token's text as a value: 0b... binary, 0x... hexadecimal,
    // else decimal.
    static CAdvAnlzData GetNumberValue(const CString& text);
    // Whether the number has at most the allowed digits after its prefix
    // (leading zeros counted: 3 decimal, 2 hexadecimal or 8 binary for a
    // maximum below 1000; 10, 8 or 32 above) and does not exceed maximum.
    static bool IsNumberInRange(const CString& text, DWORD maximum);

private:
    enum class ExprType
    {
        Invalid,
        Number,
        Boolean
    };

    // --- token discipline ---------------------------------------------------
    void advance();
    bool is(EnumTokenType type) const { return m_Token == type; }
    // The current token is of the kind; otherwise the expected-token error
    // at its line. Never advances.
    bool expect(EnumTokenType type);
    // Steps over a keyword and the '=' that must follow it; false (the
    // error given) without the '='.
    bool skipAssignment();
    // As skipAssignment, and the token after the '=' must be of `type`.
    bool expectAssigned(EnumTokenType type);
    void error(UINT code, int line);
    void error(UINT code) { error(code, m_Token.m_nLine); }
    // Advances until the current token is one of the kinds (or the end of
    // the text).
    void skipTo(std::initializer_list<EnumTokenType> kinds);
    bool isAny(std::initializer_list<EnumTokenType> kinds) const;
    SAslPosition here() const { return {m_Token.m_nLine, m_Token.m_nColumn}; }
    SAslWritten written() const { return {m_Token.m_strText, here()}; }

    // --- protocol part -------------------------------------------------------
    bool parseRequirement(CUDDTransferRequirment* requirement);
    bool parseEndpoint(CUDDTransferRequirment* requirement);
    bool parseEndpointMembers(BYTE& number, BYTE& type, DWORD& maxPacketSize, BYTE& direction,
                              SAslEndpointLayout& layout);
    bool parseUsbControlTransfer(CUDDTransferRequirment* requirement);
    bool parseDefinition(CProtocolTransferDefinition* definition);
    bool parseProtocolCommand(CProtocolTransferDefinition* definition);
    bool parseProtocolData(CProtocolTransferDefinition* definition);
    bool parseProtocolStatus(CProtocolTransferDefinition* definition);
    bool parseToggleEndpoints(CProtocolTransferDefinition* definition);
    bool isEndpointId(const CString& id) const;
    bool isDefinitionMember() const;

    // --- sections --------------------------------------------------------------
    bool parseDefineOptions(CFieldLookUpTable& table, SAslSectionLayout& layout);
    bool parseOptionDefinition(CFieldLookUpTable& table, SAslSectionLayout& layout, CFieldLookUp*& entry);
    bool parseValidRanges(CFieldLookUpTable& table, SAslSectionLayout& layout);
    bool parseRangeDefinition(CFieldLookUpTable& table, SAslSectionLayout& layout);
    CFieldLookUp* getFieldLookUp(CFieldLookUpTable& table, SAslSectionLayout& layout, const CString& id,
                                 SAslLookUpLayout*& entryLayout);
    bool parseInterfaceParameter(CUDDDescriptorTable* table);
    bool parseDescriptor(CUDDDescriptorTable* table);

    // --- statements ------------------------------------------------------------
    // outermost: the block of a section (its positions are recorded).
    bool parseBlock(CBlock& block, bool outermost = false);
    bool parseStatement(CBlock& block);
    bool append(CBlock& block, std::unique_ptr<CStatement>& node);
    bool parseAssignment(std::unique_ptr<CStatement>& out);
    bool parseAddField(CAddFieldStatement& node);
    bool parseGetData(CGetDataStatement& node);
    bool parseFormat(CFormattedText& text);
    bool parseIf(std::unique_ptr<CStatement>& out);
    bool parseRepeat(std::unique_ptr<CStatement>& out);
    bool parseSubFieldOf(std::unique_ptr<CStatement>& out);
    bool parseBitStuff(std::unique_ptr<CStatement>& out);
    bool parseSetTableHeader(std::unique_ptr<CStatement>& out);
    bool parseSetFieldTableHeader(std::unique_ptr<CStatement>& out);
    bool expectSemicolon();
    // Reports a statement that would open a block deeper than
    // MaxBlockNesting and passes over it.
    void refuseNestedStatement();

    // --- expressions -----------------------------------------------------------
    // Compiles a relation into expression and checks its type (15708 for
    // an invalid one that reported nothing, 15700 for another type).
    bool parseTypedExpression(CExpression& expression, ExprType wanted);
    ExprType parseRelation(CExpression& expression);
    ExprType parseSum(CExpression& expression);
    ExprType parseProduct(CExpression& expression);
    ExprType parseFactor(CExpression& expression);
    ExprType parseBuiltIn(CExpression& expression);
    // Appends the current token and advances.
    void take(CExpression& expression);
    // expect() inside an expression: silent once the expression was
    // refused for its depth.
    bool expectIn(EnumTokenType type);

    bool isFieldName(const CString& id) const;
    bool isDataName(const CString& id) const;
    bool isInterfaceParameter(const CString& id) const;

    CErrorHandler* m_pErrors;
    CLexical m_Lexical;
    CToken m_Token;

    // Identifiers, compared without regard to case.
    class CNameSet
    {
    public:
        bool Contains(const CString& id) const { return m_names.count(lowered(id)) != 0; }
        void Add(const CString& id) { m_names.insert(lowered(id)); }
        void RemoveAll() { m_names.clear(); }

    private:
        static std::string lowered(const CString& id);
        std::unordered_set<std::string> m_names;
    };

    CNameSet m_FieldNames;
    CNameSet m_DataNames;
    CNameSet m_EndpointIds;
    CNameSet m_InterfaceParameters;
    std::unordered_set<std::string> m_AddFieldSpellings;  // of the layout's list
    CByteArray m_ControlRequests;
    CByteArray m_EndpointNumbers;
    CByteArray m_EndpointDirections;  // beside the numbers: which pairs are taken
    CByteArray m_ToggleEndpoints;
    int m_nControlTransfer = 0;
    CByteArray m_DescriptorTypes;

    int m_nBlockNesting = 0;
    int m_nExpressionNesting = 0;
    bool m_bExpressionTooDeep = false;
    bool m_bRefused = false;  // a statement of the section was refused for its depth
    SAslSectionLayout* m_pSectionLayout = nullptr;  // of the section being compiled

    CAslScriptLayout m_Layout;
};
