// What the compiler builds from a script that uses every construct: the
// protocol part, the option and range entries, the statement trees with
// their lines and expression tokens, the descriptor definitions and
// interface declarations, the names' scopes and the recorded positions;
// and the number rules of the compiler.
#include "asl/CompileScripts.h"
#include "asl/PacketInterpreter.h"
#include "asl/UDDDescriptorTable.h"
#include "asl/UDDTransferRequirement.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

const char* const kFullScript = R"([ProductName = QELT]
ProtocolName = "Full demo"
ProtocolTransferRequirement
{
  Endpoint = CmdOut { EndpointNumber = 0x01 EndpointType = Bulk MaximumPacketSize = 512 Direction = Out }
  Endpoint = DataIn { Direction = In EndpointType = Interrupt EndpointNumber = 2 MaximumPacketSize = 0b1000000 }
  Endpoint = StsIn { EndpointNumber = 3 EndpointType = ISO MaximumPacketSize = 1024 Direction = In }
  USBControlTransfer { ControlRequest = 0xFE, 1, 0b101 ControlType = Class }
}
ProtocolTransferDefinition
{
  ProtocolCommand = CmdOut MCS = 31
  ProtocolData = DataIn, cmdout IsOptional MDS = 0x1000
  ProtocolStatus = StsIn MSS = 13 IsOptional
  ToggleEndpoints = 1, 0x2, 15
}
End
[Decoding]
DefineOptions
  Op = ("Read", 0x28; "Write", 0x2A; "Vendor", 0xC0 - 0xFF);
  Flag = ("off", 0; "on", 1);
EndOptions
ValidRanges
  Len = (1, 0x40);
  Op = (0, 255);
EndValidRanges
{
  Op = AddField(0, 8, "Operation", "Code %X at %d", 7, CurPos, "OP");
  Len = AddField(8, 8 * 2, "Length", "len", "LEN", LSBLEFT);
  n = GetData(24, ValueOf(Len) - 1);
  if (ValueOf(Op) = 0x28) or (ValueOf(Op) = 0x2A) then
  {
    Body = AddField(CurPos, LengthOf(InputData) - CurPos, "Body", "b", "B");
  }
  else if EOD then { SetTableHeader("Empty"); }
  else { SetTableHeader(Op); }
  repeat Count = ValueOf(n) { Item = AddField(CurPos, 8, "Item%d", CurPos / 8, "i", "I"); }
  repeat not EOD { Tail = AddField(CurPos, 1, "T", "t", "t", MSBLEFT); }
  SubFieldOf(Op, Separated) { Flag = AddField(0, 1, "Flag", "f", "F"); Rest = AddField(1, 7, "Rest", "r", "R"); }
  BitStuff(Body, 5);
  SetFieldTableHeader(Op, "Ops");
  SetFieldTableHeader(Body, Op);
  Op = AddField(Find(0, 0xFF), 8, "Again", "a", "A");
}
End
[USB Descriptors]
Cls = GetInterfaceClass;
Proto = GetInterfaceProtocol;
Descriptor(0x24)
{
  Op = AddField(0, 8, "Sub", "s", "S");
}
Descriptor(33)
{
  Kind = AddField(0, ValueOf(Cls), "Kind", "k", "K");
}
End
)";

// The expression's tokens joined by blanks.
std::string Tokens(const CExpression& expression)
{
    std::string text;
    for (const CToken& token : expression.GetTokens())
        text += (text.empty() ? "" : " ") + token.m_strText.str();
    return text;
}

unsigned Value(const CAdvAnlzData& data)
{
    return data.Cast32Bits();
}

// The (line, column) of the first occurrence of word on the line that
// holds marker (both taken from the script's text).
SAslPosition PositionOf(const std::string& text, const std::string& marker, const std::string& word)
{
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.find(marker) != std::string::npos)
            return {number, static_cast<int>(line.find(word)) + 2};
    }
    return {};
}

class CompiledScriptTest : public ::testing::Test
{
protected:
    testsupport::TempFolder m_folder;
};

TEST_F(CompiledScriptTest, TheProtocolPartFillsEndpointsRequestsAndTheTransferDefinition)
{
    asltest::CompiledScript script(m_folder, kFullScript);
    ASSERT_EQ(script.Errors(), asltest::ErrorList{});
    EXPECT_EQ(script.Result(), 1);
    const CUDDUSBExtractionParameters* parameters = script.Engine().GetUDDUSBExtractionParameters();
    EXPECT_EQ(parameters->GetProtocolName(), CString("Full demo"));

    const CUDDTransferRequirment* requirement = parameters->GetTransferRequirment();
    ASSERT_EQ(requirement->GetEndPointCount(), 3);
    struct Row
    {
        const char* id;
        BYTE number, type, direction;
        DWORD size;
    };
    const Row rows[] = {{"CmdOut", 1, 1, 2, 512}, {"DataIn", 2, 2, 1, 64}, {"StsIn", 3, 3, 1, 1024}};
    for (int i = 0; i < 3; ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(requirement->GetEndPointId(i), CString(row.id));
        EXPECT_EQ(requirement->GetEndPointAt(i), row.number) << row.id;
        EXPECT_EQ(requirement->GetEndPointType(row.id), row.type) << row.id;
        EXPECT_EQ(requirement->GetEndPointDirection(row.id), row.direction) << row.id;
        EXPECT_EQ(requirement->GetMaximumPacketSize(row.id), row.size) << row.id;
    }
    EXPECT_EQ(requirement->GetControlTransferType(), 1);
    ASSERT_EQ(requirement->GetNumberOfControlTransferRequests(), 3);
    EXPECT_EQ(requirement->GetControlTransferRequest(0), 0xFE);
    EXPECT_EQ(requirement->GetControlTransferRequest(1), 1);
    EXPECT_EQ(requirement->GetControlTransferRequest(2), 5);

    const CProtocolTransferDefinition* definition = parameters->GetTransferDefinition();
    EXPECT_EQ(definition->GetProtocolCommandType(), CommandOnEndpoint);
    EXPECT_EQ(definition->GetProtocolCommandEndPointId(), CString("CmdOut"));
    ASSERT_EQ(definition->GetNumberOfProtocolDataEndPointIds(), 2);
    EXPECT_EQ(definition->GetProtocolDataEndPointId(0), CString("DataIn"));
    EXPECT_EQ(definition->GetProtocolDataEndPointId(1), CString("cmdout"));  // as written
    EXPECT_EQ(definition->GetProtocolStatusEndPointId(), CString("StsIn"));
    EXPECT_EQ(definition->IsDataOptional(), 1);
    EXPECT_EQ(definition->IsStatusOptional(), 1);
    EXPECT_EQ(definition->GetMaxCommandSize(), 31u);
    EXPECT_EQ(definition->GetMaxDataSize(), 0x1000u);
    EXPECT_EQ(definition->GetMaxStatusSize(), 13u);
    CByteArray toggles;
    definition->GetToggleEndPoints(toggles);
    ASSERT_EQ(toggles.GetSize(), 3);
    EXPECT_EQ(toggles.GetAt(0), 1);
    EXPECT_EQ(toggles.GetAt(1), 2);
    EXPECT_EQ(toggles.GetAt(2), 15);
}

TEST_F(CompiledScriptTest, ControlTransferCommandsAreStoredWithTheGeneratorsSecondName)
{
    const std::string head = "[ProductName = QELT]\nProtocolName = \"C\"\nProtocolTransferRequirement\n"
                             "{ USBControlTransfer { ControlType = Vendor } }\nProtocolTransferDefinition { ";
    const std::string tail = " }\nEnd\n[Decoding]\n{ }\nEnd\n";
    struct Case
    {
        const char* command;
        const char* stored;
        const char* second;
        unsigned char type;
    };
    const Case cases[] = {
        {"usbcontroltransfer", "ControlTransfer", "USBControlTransfer", CommandInControlTransfer},
        {"DataStageOfUSBControlTransfer", "DataStageOfControlTransfer", "DataStageOfUSBControlTransfer",
         CommandInControlDataStage},
    };
    for (const Case& c : cases) {
        asltest::CompiledScript script(m_folder, head + "ProtocolCommand = " + c.command + tail);
        ASSERT_EQ(script.Errors(), asltest::ErrorList{}) << c.command;
        const CProtocolTransferDefinition* definition =
            script.Engine().GetUDDUSBExtractionParameters()->GetTransferDefinition();
        EXPECT_EQ(definition->GetProtocolCommandEndPointId(), CString(c.stored));
        EXPECT_EQ(definition->GetProtocolCommandType(), c.type);
        EXPECT_EQ(script.Layout().strSecondCommandName, CString(c.second));
        EXPECT_EQ(script.Engine().GetUDDUSBExtractionParameters()->GetTransferRequirment()->GetControlTransferType(),
                  2);
    }
}

TEST_F(CompiledScriptTest, OptionAndRangeBlocksFillTheLookUpTable)
{
    asltest::CompiledScript script(m_folder, kFullScript);
    const CFieldLookUpTable& table = *script.Engine().GetPacketInterpreter()->GetFieldLookupTable();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0]->GetFieldId(), CString("Op"));
    EXPECT_EQ(table[1]->GetFieldId(), CString("Flag"));
    EXPECT_EQ(table[2]->GetFieldId(), CString("Len"));

    const auto& options = table[0]->GetOptions();
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].strName, CString("Read"));
    EXPECT_EQ(Value(options[0].low), 0x28u);
    EXPECT_EQ(Value(options[0].high), 0x28u);  // a single value: high is low
    EXPECT_EQ(options[2].strName, CString("Vendor"));
    EXPECT_EQ(Value(options[2].low), 0xC0u);
    EXPECT_EQ(Value(options[2].high), 0xFFu);
    ASSERT_EQ(table[1]->GetOptions().size(), 2u);
    EXPECT_EQ(table[1]->HasFieldValidRanges(), nullptr);

    ASSERT_NE(table[2]->HasFieldValidRanges(), nullptr);
    EXPECT_EQ(Value(table[2]->HasFieldValidRanges()->low), 1u);
    EXPECT_EQ(Value(table[2]->HasFieldValidRanges()->high), 0x40u);
    ASSERT_NE(table[0]->HasFieldValidRanges(), nullptr);  // the range joins the option entry
    EXPECT_EQ(Value(table[0]->HasFieldValidRanges()->high), 255u);
    EXPECT_TRUE(table[2]->GetOptions().empty());
}

TEST_F(CompiledScriptTest, StatementsBecomeNodesWithTheirLinesTokensAndFormats)
{
    asltest::CompiledScript script(m_folder, kFullScript);
    const CBlock& main = *script.Engine().GetPacketInterpreter()->GetBlock();
    ASSERT_EQ(main.GetNumberOfStatements(), 11);
    const AslStatementKind kinds[] = {AslStmtAddField,   AslStmtAddField,           AslStmtGetData,
                                      AslStmtIf,         AslStmtRepeat,             AslStmtRepeat,
                                      AslStmtSubFieldOf, AslStmtBitStuff,           AslStmtSetFieldTableHeader,
                                      AslStmtSetFieldTableHeader, AslStmtAddField};
    const int lines[] = {28, 29, 30, 31, 37, 38, 39, 40, 41, 42, 43};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(main.GetStatement(i)->GetKind(), kinds[i]) << i;
        EXPECT_EQ(main.GetStatement(i)->GetLine(), lines[i]) << i;
    }

    const auto& op = static_cast<const CAddFieldStatement&>(*main.GetStatement(0));
    EXPECT_EQ(op.m_strIdentifier, CString("Op"));
    EXPECT_EQ(Tokens(op.m_Start), "0");
    EXPECT_EQ(Tokens(op.m_Length), "8");
    EXPECT_EQ(op.m_Name.GetText(), CString("Operation"));
    EXPECT_EQ(op.m_Name.GetNumberOfExpressions(), 0);
    EXPECT_EQ(op.m_Description.GetText(), CString("Code %X at %d"));
    ASSERT_EQ(op.m_Description.GetNumberOfExpressions(), 2);
    EXPECT_EQ(Tokens(*op.m_Description.GetExpression(0)), "7");
    EXPECT_EQ(Tokens(*op.m_Description.GetExpression(1)), "CurPos");
    EXPECT_EQ(op.m_Abbreviation.GetText(), CString("OP"));
    EXPECT_EQ(op.m_BitOrder, msbleft);

    const auto& len = static_cast<const CAddFieldStatement&>(*main.GetStatement(1));
    EXPECT_EQ(Tokens(len.m_Length), "8 * 2");
    EXPECT_EQ(len.m_BitOrder, lsbleft);

    const auto& n = static_cast<const CGetDataStatement&>(*main.GetStatement(2));
    EXPECT_EQ(n.m_strIdentifier, CString("n"));
    EXPECT_EQ(Tokens(n.m_Length), "ValueOf ( Len ) - 1");

    const auto& choice = static_cast<const CIfStatement&>(*main.GetStatement(3));
    ASSERT_EQ(choice.GetNumberOfBranches(), 3);
    EXPECT_EQ(Tokens(choice.GetBranch(0)->m_Condition), "( ValueOf ( Op ) = 0x28 ) or ( ValueOf ( Op ) = 0x2A )");
    ASSERT_EQ(choice.GetBranch(0)->m_Block.GetNumberOfStatements(), 1);
    const auto& body = static_cast<const CAddFieldStatement&>(*choice.GetBranch(0)->m_Block.GetStatement(0));
    EXPECT_EQ(body.GetLine(), 33);
    EXPECT_EQ(Tokens(body.m_Length), "LengthOf ( InputData ) - CurPos");
    EXPECT_EQ(Tokens(choice.GetBranch(1)->m_Condition), "EOD");
    const auto& empty =
        static_cast<const CSetTableHeaderStatement&>(*choice.GetBranch(1)->m_Block.GetStatement(0));
    EXPECT_EQ(empty.m_strText, CString("Empty"));
    EXPECT_TRUE(empty.m_strFieldId.IsEmpty());
    EXPECT_TRUE(choice.GetBranch(2)->m_Condition.IsEmpty());  // the plain else
    const auto& byField =
        static_cast<const CSetTableHeaderStatement&>(*choice.GetBranch(2)->m_Block.GetStatement(0));
    EXPECT_EQ(byField.m_strFieldId, CString("Op"));
    EXPECT_TRUE(byField.m_strText.IsEmpty());

    const auto& counted = static_cast<const CRepeatStatement&>(*main.GetStatement(4));
    EXPECT_EQ(counted.m_nKind, CRepeatStatement::Counted);
    EXPECT_EQ(Tokens(counted.m_Expression), "ValueOf ( n )");
    const auto& item = static_cast<const CAddFieldStatement&>(*counted.m_Block.GetStatement(0));
    ASSERT_EQ(item.m_Name.GetNumberOfExpressions(), 1);
    EXPECT_EQ(Tokens(*item.m_Name.GetExpression(0)), "CurPos / 8");
    const auto& conditional = static_cast<const CRepeatStatement&>(*main.GetStatement(5));
    EXPECT_EQ(conditional.m_nKind, CRepeatStatement::Conditional);
    EXPECT_EQ(Tokens(conditional.m_Expression), "not EOD");

    const auto& sub = static_cast<const CSubFieldOfStatement&>(*main.GetStatement(6));
    EXPECT_EQ(sub.m_strFieldId, CString("Op"));
    EXPECT_EQ(sub.m_nSeparated, 1);
    EXPECT_EQ(sub.m_Block.GetNumberOfStatements(), 2);

    const auto& stuff = static_cast<const CBitStuffStatement&>(*main.GetStatement(7));
    EXPECT_EQ(stuff.m_strFieldId, CString("Body"));  // named inside a branch, known after it
    EXPECT_EQ(stuff.m_strCount, CString("5"));
    const auto& byText = static_cast<const CSetFieldTableHeaderStatement&>(*main.GetStatement(8));
    EXPECT_EQ(byText.m_strText, CString("Ops"));
    EXPECT_TRUE(byText.m_strSourceFieldId.IsEmpty());
    const auto& bySource = static_cast<const CSetFieldTableHeaderStatement&>(*main.GetStatement(9));
    EXPECT_EQ(bySource.m_strFieldId, CString("Body"));
    EXPECT_EQ(bySource.m_strSourceFieldId, CString("Op"));
    EXPECT_EQ(Tokens(static_cast<const CAddFieldStatement&>(*main.GetStatement(10)).m_Start),
              "Find ( 0 , 0xFF )");
}

TEST_F(CompiledScriptTest, AStatementThatFailsAnywhereLeavesNoNode)
{
    asltest::CompiledScript script(
        m_folder, "[ProductName = QELT]\nProtocolName = \"T\"\nEnd\n[Decoding]\n{\n"
                  "a = GetData(0, 8)\nb = GetData(8, 8);\nSetTableHeader(\"x\")\nif EOD then { } else { 5; }\n"
                  "c = AddField(0, 8, \"C\", \"c\", \"c\")\n}\nEnd\n");
    EXPECT_EQ(script.Errors(), (asltest::ErrorList{{15533, 7}, {15533, 9}, {15707, 9}, {15533, 11}}));
    const CBlock& main = *script.Engine().GetPacketInterpreter()->GetBlock();
    ASSERT_EQ(main.GetNumberOfStatements(), 1);
    EXPECT_EQ(main.GetStatement(0)->GetLine(), 7);
}

TEST_F(CompiledScriptTest, TheDescriptorSectionHasItsDefinitionsDeclarationsAndOwnNames)
{
    asltest::CompiledScript script(m_folder, kFullScript);
    const CUDDDescriptorTable& table = *script.Engine().GetDescriptorTable();
    ASSERT_EQ(table.GetNumberOfDefinitions(), 2);
    EXPECT_EQ(table.GetDefinition(0)->GetDescriptorType(), 0x24);
    EXPECT_EQ(table.GetDefinition(1)->GetDescriptorType(), 33);
    EXPECT_EQ(script.Engine().IsDescriptorTypeDefined(0x24), 1);
    EXPECT_EQ(script.Engine().IsDescriptorTypeDefined(0x22), 0);
    EXPECT_EQ(script.Engine().GetDescriptorTransferType(0x22), 0xFFFF);
    // Op of the decoding section is named anew in the first block.
    const auto& sub = static_cast<const CAddFieldStatement&>(*table.GetDefinition(0)->GetBlock()->GetStatement(0));
    EXPECT_EQ(sub.m_Name.GetText(), CString("Sub"));
    EXPECT_EQ(sub.GetLine(), 51);
    const auto& kind = static_cast<const CAddFieldStatement&>(*table.GetDefinition(1)->GetBlock()->GetStatement(0));
    EXPECT_EQ(Tokens(kind.m_Length), "ValueOf ( Cls )");

    const auto& parameters = table.GetInterfaceParameters();
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0].strId, CString("Cls"));
    EXPECT_EQ(parameters[0].nKind, AslInterfaceClass);
    EXPECT_EQ(parameters[1].strId, CString("Proto"));
    EXPECT_EQ(parameters[1].nKind, AslInterfaceProtocol);
    EXPECT_TRUE(table.GetFieldLookUpTable()->empty());
}

TEST_F(CompiledScriptTest, PositionsAndNamesForTheGeneratorWithEitherLineEnd)
{
    const std::string lf = kFullScript;
    for (bool crlf : {false, true}) {
        asltest::CompiledScript script(m_folder, asltest::WithLineEnds(lf, crlf));
        ASSERT_EQ(script.Errors(), asltest::ErrorList{});
        const CAslScriptLayout& layout = script.Layout();
        EXPECT_EQ(layout.extractionStart, PositionOf(lf, "ProtocolTransferRequirement", "Protocol"));
        EXPECT_EQ(layout.transferRequirement, (SAslPosition{3, 2}));
        EXPECT_EQ(layout.transferDefinition, (SAslPosition{10, 2}));
        EXPECT_EQ(layout.protocolCommand, PositionOf(lf, "ProtocolCommand", "CmdOut"));
        EXPECT_EQ(layout.extractionEnd, (SAslPosition{17, 5}));  // just after End
        EXPECT_EQ(layout.nFirstSectionKind, AslSectionDecoding);
        EXPECT_EQ(layout.decodingHeaderStart, (SAslPosition{18, 3}));
        EXPECT_EQ(layout.decodingHeaderEnd, (SAslPosition{18, 12}));
        EXPECT_EQ(layout.decoding.optionsStart, (SAslPosition{19, 2}));
        EXPECT_EQ(layout.decoding.optionsEnd, (SAslPosition{22, 2}));
        EXPECT_EQ(layout.decoding.rangesStart, (SAslPosition{23, 2}));
        EXPECT_EQ(layout.decoding.rangesEnd, (SAslPosition{26, 2}));
        EXPECT_EQ(layout.decoding.blockOpen, (SAslPosition{27, 2}));
        EXPECT_EQ(layout.decoding.blockClose, (SAslPosition{44, 2}));
        EXPECT_EQ(layout.descriptors.blockOpen, (SAslPosition{54, 2}));  // the last Descriptor block

        ASSERT_EQ(layout.endpoints.size(), 3u);
        const SAslEndpointLayout& dataIn = layout.endpoints[1];
        EXPECT_EQ(dataIn.id.strText, CString("DataIn"));
        EXPECT_EQ(dataIn.id.pos, PositionOf(lf, "Endpoint = DataIn", "DataIn"));
        EXPECT_EQ(dataIn.directionKeyword, PositionOf(lf, "Endpoint = DataIn", "Direction"));
        EXPECT_EQ(dataIn.maxPacketSize.strText, CString("0b1000000"));  // as written
        EXPECT_EQ(dataIn.maxPacketSize.pos, PositionOf(lf, "Endpoint = DataIn", "0b1000000"));
        EXPECT_EQ(layout.endpoints[0].number.strText, CString("0x01"));

        ASSERT_EQ(layout.decoding.lookUps.size(), 3u);
        const SAslLookUpLayout& opEntry = layout.decoding.lookUps[0];
        EXPECT_EQ(opEntry.fieldId.pos, PositionOf(lf, "\"Read\"", "Op"));
        ASSERT_EQ(opEntry.options.size(), 3u);
        EXPECT_EQ(opEntry.options[2].name.pos, PositionOf(lf, "\"Vendor\"", "\"Vendor\""));
        EXPECT_EQ(opEntry.options[2].low.strText, CString("0xC0"));
        EXPECT_EQ(opEntry.options[2].high.strText, CString("0xFF"));
        EXPECT_EQ(opEntry.options[2].high.pos, PositionOf(lf, "\"Vendor\"", "0xFF"));
        EXPECT_TRUE(opEntry.options[0].high.strText.IsEmpty());
        EXPECT_EQ(layout.decoding.lookUps[2].rangeHigh.strText, CString("0x40"));
        EXPECT_EQ(layout.decoding.lookUps[2].rangeHigh.pos, PositionOf(lf, "Len = (1", "0x40"));

        const char* names[] = {"Op", "Len", "Body", "Item", "Tail", "Flag", "Rest", "Kind"};
        ASSERT_EQ(layout.addFieldNames.GetSize(), 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(layout.addFieldNames.GetAt(i), CString(names[i]));
    }
}

TEST(AslTokenColumns, ColumnsCountFromEachLineStartWhateverEndsTheLines)
{
    testsupport::TempFolder folder;
    for (const char* end : {"\n", "\r\n", "\r"}) {
        const std::string text = std::string("ab  cd") + end + "  \"s t\" 12" + end + end + "\t(";
        CErrorHandler errors;
        CLexical lexer;
        lexer.SetErrorHandler(&errors);
        ASSERT_EQ(lexer.ReadyScriptFile(folder.Write("columns.asl", text).c_str()), 1);
        const std::pair<int, int> expected[] = {{1, 2}, {1, 6}, {2, 4}, {2, 10}, {4, 3}};
        for (const auto& [line, column] : expected) {
            const CToken token = lexer.GetNextToken();
            EXPECT_EQ(token.m_nLine, line) << token.m_strText.str();
            EXPECT_EQ(token.m_nColumn, column) << token.m_strText.str();
        }
        EXPECT_EQ(lexer.GetNextToken().m_Type, TokEndOfText);
    }
}

TEST(AslNumbers, RangeChecksCountDigitsByTheMaximumsWidth)
{
    struct Case
    {
        const char* text;
        DWORD maximum;
        bool inRange;
    };
    const Case cases[] = {
        {"15", 15, true},           {"16", 15, false},          {"015", 15, true},
        {"0015", 15, false},        {"0x0F", 15, true},         {"0x00F", 15, false},
        {"0b1111", 15, true},       {"0b00001111", 15, true},   {"0b000001111", 15, false},
        {"255", 255, true},         {"256", 255, false},        {"0xFF", 255, true},
        {"1024", 1024, true},       {"1025", 1024, false},      {"0000001024", 1024, true},
        {"00000001024", 1024, false}, {"0x00000400", 1024, true}, {"0x000000400", 1024, false},
        {"0b10000000000", 1024, true},
        {"0b00000000000000000000010000000000", 1024, true},
        {"0b000000000000000000000010000000000", 1024, false},
        {"9999999999", 1024, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CParser::IsNumberInRange(c.text, c.maximum), c.inRange) << c.text << " max " << c.maximum;
}

TEST(AslNumbers, NumberTextsConvertByTheirPrefix)
{
    struct Case
    {
        const char* text;
        ULONGLONG value;
        DWORD bits;
    };
    const Case cases[] = {
        {"0x1F", 0x1F, 8}, {"0X001", 1, 12}, {"0b101", 5, 3}, {"0B0", 0, 1}, {"300", 300, 9}, {"0", 0, 1},
    };
    for (const Case& c : cases) {
        const CAdvAnlzData value = CParser::GetNumberValue(c.text);
        EXPECT_EQ(value.Cast64Bits(), c.value) << c.text;
        EXPECT_EQ(value.GetLength(), c.bits) << c.text;
    }
}

} // namespace
