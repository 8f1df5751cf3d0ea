// The generator's model: what it takes from a compiled script, and the
// positions it reports.
#include "GeneratorTestSupport.h"

#include "asl/ErrorHandler.h"

using weftworktest::Generator;

namespace {

// The offset that a reported (line, column) names in text.
int OffsetIn(const std::string& text, int line, int column)
{
    if (line < 0)
        return -1;
    return ScriptLineStart(text, line - 1) + column - 2;
}

bool At(const std::string& text, int line, int column, const std::string& word)
{
    const int offset = OffsetIn(text, line, column);
    return offset >= 0 && text.compare(static_cast<size_t>(offset), word.size(), word) == 0;
}

} // namespace

TEST(WeftworkData, PositionsBeforeAnyCompileAreAbsent)
{
    CWeftworkData model;
    int a = 0, b = 0, c = 0, d = 0;
    model.GetPosDefOptionSec(a, b, c, d);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{-1, -1, -1, -1}));
    model.GetPosValidRangeSec(a, b, c, d);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{-1, -1, -1, -1}));
    model.GetPosDecodingSec(a, b, c, d);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{-1, -1, -1, -1}));
    model.GetPosDecodingStatement(a, b, c, d);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{-1, -1, -1, -1}));
    model.GetStartPosTransferDefinitionSec(a, b);
    EXPECT_EQ(a, -1);
    model.UpdateAssignedEndpoints();
    model.UpdateDefineOptionAndValidRangeData();
    EXPECT_EQ(model.GetEndPointNo(), 0);
    EXPECT_EQ(model.GetEndPoint(0), nullptr);
}

TEST(WeftworkData, ScriptWithoutTransferDefinitionHasNoCommandAndAbsentPositions)
{
    Generator g;
    g.Compile("[ProductName = QELT]\nProtocolName = \"P\"\nEnd\n[Decoding]\n{\n}\nEnd\n");
    EXPECT_TRUE(g.Errors().empty());
    EXPECT_TRUE(g.model.GetProtocolCommand().IsEmpty());
    int line = 0, column = 0;
    g.model.GetStartPosTransferDefinitionSec(line, column);
    EXPECT_EQ(line, -1);
    g.model.GetStartPosProtocolCommandStatement(line, column);
    EXPECT_EQ(line, -1);
    g.model.GetPosTransferRequrmentSec(line, column);
    EXPECT_EQ(line, -1);
    int sl, sc, el, ec;
    g.model.GetPosExtractSec(sl, sc, el, ec);
    EXPECT_EQ(sl, 3);  // End, the first token after the name
    EXPECT_EQ(el, -1);  // only a transfer requirement records the end
    EXPECT_EQ(g.model.m_nScriptKind, CWeftworkData::KindDecoding);
}

TEST(WeftworkData, EndpointsControlTypeAndCommandOfACompiledScript)
{
    const std::string text = "[ProductName = QELT]\r\nProtocolName = \"P\"\r\n"
                             "ProtocolTransferRequirement\r\n{\r\n"
                             "  USBControlTransfer { ControlType = Class }\r\n"
                             "  Endpoint = Frames { EndpointNumber = 0x03 EndpointType = ISO\r\n"
                             "    MaximumPacketSize = 1023 Direction = In }\r\n"
                             "  Endpoint = Cmd { EndpointNumber = 2 EndpointType = Bulk MaximumPacketSize = 64 "
                             "Direction = Out }\r\n}\r\n"
                             "ProtocolTransferDefinition\r\n{\r\n  ProtocolCommand = Cmd\r\n}\r\nEnd\r\n"
                             "[Decoding]\r\n{\r\n}\r\nEnd\r\n";
    Generator g;
    g.Compile(text);
    ASSERT_TRUE(g.Errors().empty()) << g.Errors()[0];
    EXPECT_EQ(g.model.m_nControlType, 1);
    EXPECT_EQ(g.model.GetProtocolCommand(), CString("Cmd"));
    ASSERT_EQ(g.model.GetEndPointNo(), 2);
    const CEndPoint& iso = *g.model.GetEndPoint(0);
    EXPECT_EQ(iso.m_strId, CString("Frames"));
    EXPECT_EQ(iso.m_strNumber, CString("3"));
    EXPECT_EQ(iso.m_nType, 3);
    EXPECT_EQ(iso.m_strType, CString("Iso"));
    EXPECT_EQ(iso.m_strMaxPacketSize, CString("1023"));
    EXPECT_EQ(iso.m_nDirection, 1);
    EXPECT_EQ(iso.m_strDirection, CString("In"));
    EXPECT_TRUE(At(text, iso.m_nIdLine, iso.m_nIdColumn, "Frames"));
    EXPECT_TRUE(At(text, iso.m_nMemberLine[2], iso.m_nMemberColumn[2], "MaximumPacketSize"));
    const CEndPoint& bulk = *g.model.GetEndPoint(1);
    EXPECT_EQ(bulk.m_strType, CString("Bulk"));
    EXPECT_EQ(bulk.m_strDirection, CString("Out"));

    int line, column;
    g.model.GetStartPosProtocolCommandStatement(line, column);
    EXPECT_TRUE(At(text, line, column, "Cmd\r\n}"));
    g.model.GetStartPosTransferDefinitionSec(line, column);
    EXPECT_TRUE(At(text, line, column, "ProtocolTransferDefinition"));
    int sl, sc, el, ec;
    g.model.GetPosExtractSec(sl, sc, el, ec);
    EXPECT_TRUE(At(text, sl, sc, "ProtocolTransferRequirement"));
    EXPECT_TRUE(At(text, el, ec, "\r\n[Decoding]"));  // just after End
}

TEST(WeftworkData, SecondCommandNameIsSpelledAsTheGeneratorWritesIt)
{
    Generator g;
    g.Compile("[ProductName = QELT]\nProtocolName = \"P\"\nProtocolTransferRequirement\n{\n"
              " USBControlTransfer { ControlType = Vendor }\n}\n"
              "ProtocolTransferDefinition\n{\n ProtocolCommand = usbcontroltransfer\n}\nEnd\n"
              "[Decoding]\n{\n}\nEnd\n");
    ASSERT_TRUE(g.Errors().empty()) << g.Errors()[0];
    EXPECT_EQ(g.model.GetProtocolCommand(), CString("USBControlTransfer"));
    EXPECT_EQ(g.model.m_nControlType, 2);
}

TEST(WeftworkData, DescriptorScriptReadsItsSectionsOptionsAndRanges)
{
    const std::string text = "[ProductName = QELT]\nProtocolName = \"T\"\nEnd\n[USB Descriptors]\n"
                             "DefineOptions\nT = (\"iface\", 4; \"span\", 5 - 7);\nEndOptions\n"
                             "ValidRanges\nL = (2, 9);\nEndValidRanges\n"
                             "Descriptor(4) { T = AddField(8, 8, \"T\", \"t\", \"t\"); }\nEnd\n";
    Generator g;
    g.Compile(text);
    ASSERT_TRUE(g.Errors().empty()) << g.Errors()[0];
    EXPECT_EQ(g.model.m_nScriptKind, CWeftworkData::KindDescriptors);

    ASSERT_EQ(g.model.GetOptionFieldsNo(), 1);
    const COptionFields& field = *g.model.GetOptionField(0);
    EXPECT_EQ(field.m_strFieldId, CString("T"));
    ASSERT_EQ(field.m_Values.size(), 2u);
    const COptionFieldValue& span = *field.m_Values[1];
    EXPECT_EQ(span.m_strName, CString("span"));
    EXPECT_EQ(span.m_strLow, CString("5"));
    EXPECT_EQ(span.m_strHigh, CString("7"));
    EXPECT_EQ(span.m_pOwner, &field);
    EXPECT_TRUE(At(text, span.m_nNameLine, span.m_nNameColumn, "\"span\""));
    EXPECT_TRUE(At(text, span.m_nHighLine, span.m_nHighColumn, "7);"));
    EXPECT_TRUE(field.m_Values[0]->m_strHigh.IsEmpty());

    ASSERT_EQ(g.model.GetValidRangeFieldsNo(), 1);
    const CValidRange& range = *g.model.GetValidRangeField(0);
    EXPECT_EQ(range.m_strFieldId, CString("L"));
    EXPECT_EQ(range.m_strLow, CString("2"));
    EXPECT_EQ(range.m_strHigh, CString("9"));
    EXPECT_TRUE(At(text, range.m_nHighLine, range.m_nHighColumn, "9)"));

    int sl, sc, el, ec;
    g.model.GetPosDefOptionSec(sl, sc, el, ec);
    EXPECT_TRUE(At(text, sl, sc, "DefineOptions"));
    EXPECT_TRUE(At(text, el, ec, "EndOptions"));
    g.model.GetPosValidRangeSec(sl, sc, el, ec);
    EXPECT_TRUE(At(text, el, ec, "EndValidRanges"));
    // The descriptor block stands for the main block and for the header.
    g.model.GetPosDecodingSec(sl, sc, el, ec);
    EXPECT_TRUE(At(text, sl, sc, "{ T ="));
    int hl, hc, hel, hec;
    g.model.GetPosDecodingStatement(hl, hc, hel, hec);
    EXPECT_EQ((std::vector<int>{hl, hc, hel, hec}), (std::vector<int>{sl, sc, el, ec}));
    EXPECT_EQ(g.model.GetDecodingFieldsArray(), std::vector<CString>{CString("T")});
}

TEST(WeftworkData, UnknownSectionHeaderIsKeptAsTheCompilerAnswers)
{
    Generator g;
    g.Compile("[ProductName = QELT]\nProtocolName = \"P\"\nEnd\n[Sections]\n");
    EXPECT_FALSE(g.Errors().empty());
    EXPECT_EQ(g.model.m_nScriptKind, CWeftworkData::KindUnknown);
}

TEST(WeftworkData, CompileErrorsStayInTheModelsOwnList)
{
    CErrorHandler::Shared().RemoveAllErrors();
    Generator g;
    g.Compile("[ProductName = QELT]\nProtocolName = 5\n");
    EXPECT_FALSE(g.Errors().empty());
    EXPECT_EQ(CErrorHandler::Shared().GetNumberOfErrors(), 0);
    // A second compile starts from an empty list.
    g.Compile("[ProductName = QELT]\nProtocolName = \"P\"\nEnd\n[Decoding]\n{\n}\nEnd\n");
    EXPECT_TRUE(g.Errors().empty());
}

TEST(WeftworkData, TheTempCopyGoesWithTheModel)
{
    testsupport::TempFolder folder;
    const std::string temp = folder.Write("~N.asl", "x");
    {
        CWeftworkData model;
        model.m_strTempPath = CString(temp);
    }
    EXPECT_FALSE(std::filesystem::exists(temp));
}
