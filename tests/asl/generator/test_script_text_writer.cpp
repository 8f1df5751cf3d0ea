// The generator's texts, byte for byte, where they go, and that each
// compiles and reads back.
#include "GeneratorTestSupport.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using weftworktest::Generator;

namespace {

// The nine lines at the head of a new script named N. The blanks before each line end, and those
// around the name, belong to the expected bytes.
const char* const kHeaderN = "/*=============================*/ \r\n"
                             "/*  N*/   \r\n"
                             "/*=============================*/ \r\n"
                             " \r\n"
                             "/*=============================*/ \r\n"
                             "/* Protocol Extraction Section */ \r\n"
                             "/*=============================*/ \r\n"
                             "[ProductName = QELT] \r\n"
                             "ProtocolName = \" N \"  \r\n";

// The nine lines from the decoding title to the end. "End" has no line end after it, and the blank
// line between the braces is where the statement tests insert.
const char* const kSkeleton = "/*=============================*/ \r\n"
                              "/*==== Decoding Section ======*/ \r\n"
                              "[Decoding] \r\n"
                              " \r\n"
                              "/*========= Main Block ===========*/ \r\n"
                              "{ \r\n"
                              " \r\n"
                              "} \r\n"
                              "End";

// The worked example: Vendor, Endpoint1 (1, Bulk, 64, In), USBControlTransfer.
const std::string kVendorScript = std::string(kHeaderN) +
                                  "ProtocolTransferRequirement \r\n"
                                  "{ \r\n"
                                  "\tUSBControlTransfer \r\n"
                                  "\t{ \r\n"
                                  "\t\tControlType = Vendor \r\n"
                                  "\t} \r\n"
                                  "\tEndpoint = Endpoint1 \r\n"
                                  "\t{ \r\n"
                                  "\t\tEndpointNumber =1 \r\n"
                                  "\t\tEndpointType =Bulk \r\n"
                                  "\t\tMaximumPacketSize =64 \r\n"
                                  "\t\tDirection =In \r\n"
                                  "\t} \r\n"
                                  " \r\n"
                                  "} \r\n"
                                  "ProtocolTransferDefinition \r\n"
                                  "{ \r\n"
                                  "\tProtocolCommand = USBControlTransfer \r\n"
                                  "} \r\n"
                                  "End \r\n"
                                  " \r\n" +
                                  kSkeleton;

// Makes an endpoint as the writer takes it: type 0 is written as Bulk and 1 as Interrupt,
// direction 1 as In and 2 as Out. Number and size stay text and are copied into the script as they
// are. The caller moves the result into the model's pending list.
std::unique_ptr<CEndPoint> Pending(const char* id, const char* number, int type, const char* size, int direction)
{
    auto endpoint = std::make_unique<CEndPoint>();
    endpoint->m_strId = id;
    endpoint->m_strNumber = number;
    endpoint->m_nType = type;
    endpoint->m_strMaxPacketSize = size;
    endpoint->m_nDirection = direction;
    return endpoint;
}

// A new script written by the wizard's first extraction write.
void WriteNew(Generator& g, int control, const char* command, bool withEndpoint)
{
    // The flag has to be set before OpenScript, which goes by it whether a script is to be created
    // or read.
    g.model.m_bNewScript = 1;
    // A failed ASSERT leaves this helper but not the test that called it; the test then goes on
    // and fails on its own checks.
    ASSERT_EQ(g.writer.OpenScript(), 1);
    // 2 is written as Vendor, 1 as Class, and 0 leaves the control block out.
    g.model.m_nControlType = control;
    g.model.SetProtocolCommand(command);
    if (withEndpoint)
        g.model.PendingEndPoints().push_back(Pending("Endpoint1", "1", 0, "64", 1));
    // The argument is empty as no command has been written yet; the test that rewrites a script
    // passes the command the script already holds.
    g.writer.WriteExtractionSection("");
}

// The text compiles in the model, without errors.
void ExpectCompiles(Generator& g)
{
    // A true result means that the text was saved and compiled, not that it was free of errors, so
    // the list of errors is checked as well.
    ASSERT_TRUE(g.writer.SaveToTempAndRecompile());
    EXPECT_EQ(g.Errors(), std::vector<std::string>{}) << g.Text();
}

// The new script without control type, endpoints and command: both blocks keep their braces but
// have nothing to say in them.
const std::string kDecodingBody = std::string(kHeaderN) +
                                  "ProtocolTransferRequirement \r\n{ \r\n \r\n} \r\n"
                                  "ProtocolTransferDefinition \r\n{ \r\n} \r\nEnd \r\n \r\n" + kSkeleton;

} // namespace

TEST(ScriptTextWriter, NewVendorScriptIsTheWorkedExampleAndReadsBack)
{
    Generator g;
    WriteNew(g, 2, "USBControlTransfer", true);
    EXPECT_EQ(g.Text(), kVendorScript);
    // Writing turns the new script into an ordinary one and uses up the pending endpoints, which
    // are text from here on.
    EXPECT_EQ(g.model.m_bNewScript, 0);
    EXPECT_TRUE(g.model.PendingEndPoints().empty());
    // The working copy lies beside the script, with "~" before its name.
    EXPECT_EQ(g.model.m_strTempPath, CString(g.folder.Path("~N.asl")));

    ExpectCompiles(g);
    // These values are read after the compile, so they come from the text and show that what was
    // written is understood again.
    EXPECT_EQ(g.model.m_nControlType, 2);
    EXPECT_EQ(g.model.GetProtocolCommand(), CString("USBControlTransfer"));
    ASSERT_EQ(g.model.GetEndPointNo(), 1);
    EXPECT_EQ(g.model.GetEndPoint(0)->m_strId, CString("Endpoint1"));
    EXPECT_EQ(g.model.GetEndPoint(0)->m_strMaxPacketSize, CString("64"));
    // Pending gave Bulk as 0, and the compile reports it as 1: the two numberings differ, so a
    // type read back must not be compared with the one put in.
    EXPECT_EQ(g.model.GetEndPoint(0)->m_nType, 1);       // the engine's Bulk
    EXPECT_EQ(g.model.GetEndPoint(0)->m_nDirection, 1);  // In
}

TEST(ScriptTextWriter, ControlTypeNoneAndEmptyCommandLeaveTheirBlocksOut)
{
    Generator g;
    WriteNew(g, 0, "", false);
    EXPECT_EQ(g.Text(), kDecodingBody);
    // The language wants a protocol command: the compile says so, at the
    // definition's closing brace, and reads the rest.
    ASSERT_TRUE(g.writer.SaveToTempAndRecompile());
    // An error is noted as its number and its line. Nine header lines, the requirement block on 10
    // to 13, then the definition on 14 with its braces on 15 and 16.
    EXPECT_EQ(g.Errors(), std::vector<std::string>{"15742 16"});
    EXPECT_EQ(g.model.m_nControlType, 0);
    EXPECT_EQ(g.model.GetEndPointNo(), 0);
    EXPECT_TRUE(g.model.GetProtocolCommand().IsEmpty());
}

TEST(ScriptTextWriter, ExistingScriptGetsItsExtractionSectionAndCommandRewritten)
{
    Generator g;
    WriteNew(g, 2, "USBControlTransfer", true);
    // Saved first, so that the rewriting starts from a script that exists as a file.
    ASSERT_TRUE(g.writer.SaveToScriptFile());
    // The page reloads the endpoints and edits them: a class request and
    // two endpoints, the command on the first.
    g.writer.Recompile(1);
    g.model.m_nControlType = 1;
    g.model.SetProtocolCommand("CmdOut");
    g.model.PendingEndPoints().push_back(Pending("CmdOut", "2", 0, "512", 2));
    g.model.PendingEndPoints().push_back(Pending("Events", "3", 1, "8", 1));
    // The argument is the command the script holds up to now, while the model already carries the
    // new one, CmdOut.
    g.writer.WriteExtractionSection("USBControlTransfer");

    // The whole extraction section is replaced: Endpoint1 is gone and the two pending endpoints
    // stand in the order they were added. The header before it and the skeleton after it must come
    // out byte for byte as they were.
    const std::string expected = std::string(kHeaderN) +
                                 "ProtocolTransferRequirement \r\n{ \r\n"
                                 "\tUSBControlTransfer \r\n\t{ \r\n\t\tControlType = Class \r\n\t} \r\n"
                                 "\tEndpoint = CmdOut \r\n\t{ \r\n\t\tEndpointNumber =2 \r\n"
                                 "\t\tEndpointType =Bulk \r\n\t\tMaximumPacketSize =512 \r\n\t\tDirection =Out \r\n"
                                 "\t} \r\n"
                                 "\tEndpoint = Events \r\n\t{ \r\n\t\tEndpointNumber =3 \r\n"
                                 "\t\tEndpointType =Interrupt \r\n\t\tMaximumPacketSize =8 \r\n\t\tDirection =In \r\n"
                                 "\t} \r\n \r\n} \r\n"
                                 "ProtocolTransferDefinition \r\n{ \r\n\tProtocolCommand = CmdOut \r\n} \r\nEnd \r\n \r\n" +
                                 kSkeleton;
    EXPECT_EQ(g.Text(), expected);
    ExpectCompiles(g);
    EXPECT_EQ(g.model.GetEndPointNo(), 2);
    EXPECT_EQ(g.model.GetProtocolCommand(), CString("CmdOut"));
    EXPECT_EQ(g.model.m_nControlType, 1);
}

TEST(ScriptTextWriter, RewriteWithoutTransferDefinitionInsertsAndKeepsTheSelectedText)
{
    // No ProtocolTransferDefinition: its position is absent. The section
    // goes in at the extraction start; what the user had selected stays.
    const std::string script = "[ProductName = QELT]\r\nProtocolName = \"P\"\r\nEnd\r\n[Decoding]\r\n{\r\n"
                               "  A = AddField(0, 8, \"a\", \"a\", \"a\");\r\n}\r\nEnd\r\n";
    Generator g("P");
    g.Load(script);
    ASSERT_TRUE(g.Errors().empty());
    // The selection runs from the AddField line to the closing brace. Were the section written
    // over the selection instead of at its own position, this line would be lost.
    const size_t body = script.find("  A = AddField");
    g.editor.SelectRange(static_cast<int>(body), static_cast<int>(script.find("}\r\nEnd")));
    g.writer.WriteExtractionSection("");
    const std::string text = g.Text();
    EXPECT_NE(text.find("A = AddField(0, 8"), std::string::npos) << text;
    // The new section begins exactly where the End of the extraction part stood in the script as
    // loaded.
    EXPECT_EQ(text.find("ProtocolTransferRequirement"), script.find("End\r\n[Decoding]"));
    // From that End on, the old script must follow unchanged, so the last bytes of the new text
    // are compared with the same number of bytes of the old.
    EXPECT_EQ(text.substr(text.size() - (script.size() - script.find("End\r\n[Decoding]"))),
              script.substr(script.find("End\r\n[Decoding]")));
}

TEST(ScriptTextWriter, FirstOptionFieldCreatesItsBlockAfterTheDecodingHeader)
{
    Generator g;
    WriteNew(g, 2, "USBControlTransfer", false);
    // The compile tells the model where the sections lie in the present text. Every write moves
    // what comes after it, which is why each one in these tests is followed by a compile before
    // the next.
    ExpectCompiles(g);
    const std::string before = g.Text();
    // An entry is the quoted name, a comma and the value, here "Read" , 0x28. A third argument
    // gives the upper end of a range.
    const std::string entry = scripttext::OptionEntry("Read", "0x28");
    ASSERT_TRUE(g.writer.WriteOptionText(CScriptTextWriter::NewField, scripttext::NewOptionFieldText("Op", entry),
                                         nullptr));
    // "[Decoding]" has 10 characters, so this is the place directly after the bracket, still
    // before the blank and the line end of that line.
    const size_t header = before.find("[Decoding]") + 10;
    // The block starts with the rest of the header's line and stops after EndOptions without a
    // line end; the blank and line end that followed the header now finish it.
    const std::string block = " \r\n/*==== DefineOptions block ====*/ \r\nDefineOptions \r\n"
                              "Op = ( \r\n\"Read\" , 0x28); \r\n \r\nEndOptions";
    EXPECT_EQ(g.Text(), before.substr(0, header) + block + before.substr(header));
    ExpectCompiles(g);
    ASSERT_EQ(g.model.GetOptionFieldsNo(), 1);

    // A second field goes in before EndOptions; a further value after the
    // last one; a modified value replaces name to value.
    ASSERT_TRUE(g.writer.WriteOptionText(CScriptTextWriter::NewField,
                                         scripttext::NewOptionFieldText("Len", scripttext::OptionEntry("Short", "1", "4")),
                                         nullptr));
    ExpectCompiles(g);
    ASSERT_EQ(g.model.GetOptionFieldsNo(), 2);
    // Points into the model's option fields, which the next compile fills anew. It is therefore
    // fetched after one compile and used before the next, as shortValue is below.
    const COptionFieldValue* read = g.model.GetOptionField(0)->m_Values[0].get();
    ASSERT_TRUE(g.writer.WriteOptionText(CScriptTextWriter::NewValue,
                                         scripttext::FurtherOptionValueText(scripttext::OptionEntry("Write", "0x2A")),
                                         read));
    ExpectCompiles(g);
    ASSERT_EQ(g.model.GetOptionField(0)->m_Values.size(), 2u);
    // The new value goes in front of the closing bracket: "Read" is now followed by a semicolon,
    // and ");" stands after "Write".
    EXPECT_NE(g.Text().find("\"Read\" , 0x28; \r\n\t\t\t\"Write\" , 0x2A);"), std::string::npos) << g.Text();
    const COptionFieldValue* shortValue = g.model.GetOptionField(1)->m_Values[0].get();
    ASSERT_TRUE(g.writer.WriteOptionText(CScriptTextWriter::ModifyValue, scripttext::OptionEntry("Any", "0", "9"),
                                         shortValue));
    ExpectCompiles(g);
    // Name and both bounds of Short (1 to 4) are replaced in one go, and are checked as the
    // compile reads them back.
    const COptionFieldValue& any = *g.model.GetOptionField(1)->m_Values[0];
    EXPECT_EQ(any.m_strName, CString("Any"));
    EXPECT_EQ(any.m_strLow, CString("0"));
    EXPECT_EQ(any.m_strHigh, CString("9"));
}

TEST(ScriptTextWriter, FirstValidRangeGoesAfterEndOptionsOrAfterTheHeader)
{
    const std::string block = " \r\n/*==== ValidRanges block ===*/ \r\nValidRanges \r\nLen = (1 , 4); \r\n \r\n"
                              "EndValidRanges";
    // Both places for the first range are tried: behind the options block if there is one,
    // otherwise behind the section's header.
    for (bool withOptions : {false, true}) {
        SCOPED_TRACE(withOptions ? "after EndOptions" : "after [Decoding]");
        Generator g;
        WriteNew(g, 2, "USBControlTransfer", false);
        ExpectCompiles(g);
        if (withOptions) {
            ASSERT_TRUE(g.writer.WriteOptionText(
                CScriptTextWriter::NewField, scripttext::NewOptionFieldText("Op", scripttext::OptionEntry("R", "1")),
                nullptr));
            ExpectCompiles(g);
        }
        const std::string before = g.Text();
        ASSERT_TRUE(g.writer.WriteNewValidRange("Len", "1", "4"));
        // Ten characters fit both cases, since "EndOptions" is as long as "[Decoding]".
        const size_t at = withOptions ? before.find("EndOptions") + 10 : before.find("[Decoding]") + 10;
        EXPECT_EQ(g.Text(), before.substr(0, at) + block + before.substr(at));
        ExpectCompiles(g);
        ASSERT_EQ(g.model.GetValidRangeFieldsNo(), 1);

        // The next range goes before EndValidRanges; a modified range gets
        // its new bounds.
        ASSERT_TRUE(g.writer.WriteNewValidRange("Op", "0", "0x7F"));
        ExpectCompiles(g);
        ASSERT_EQ(g.model.GetValidRangeFieldsNo(), 2);
        // Finds the range by its field's name, so the test does not depend on the order in the
        // model. It looks again at each call because a compile comes between the uses, and a
        // missing range throws, which fails the test instead of following a null pointer.
        auto len = [&]() -> const CValidRange& {
            for (int i = 0; i < g.model.GetValidRangeFieldsNo(); ++i)
                if (g.model.GetValidRangeField(i)->m_strFieldId == CString("Len"))
                    return *g.model.GetValidRangeField(i);
            throw std::runtime_error("no range of Len");
        };
        ASSERT_TRUE(g.writer.ModifyValidRange(len(), "2", "0x10"));
        ExpectCompiles(g);
        EXPECT_EQ(len().m_strLow, CString("2"));
        EXPECT_EQ(len().m_strHigh, CString("0x10"));
        // The bounds are replaced as they were typed; 0x10 stays hexadecimal in the text.
        EXPECT_NE(g.Text().find("Len = (2 , 0x10); \r\n"), std::string::npos);
    }
}

TEST(ScriptTextWriter, StatementsArePlacedByTheCaretsLineInsideTheMainBlock)
{
    // The skeleton's main block: "{" on line 29, "}" on line 31.
    struct Case
    {
        int caretLine;      // from 1
        int insertedAfter;  // the statement follows this line
    } cases[] = {{1, 29}, {29, 29}, {30, 30}, {31, 30}, {32, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE("caret on line " + std::to_string(c.caretLine));
        Generator g;
        WriteNew(g, 2, "USBControlTransfer", false);
        ExpectCompiles(g);
        const std::string before = g.Text();
        ASSERT_EQ(before.compare(static_cast<size_t>(ScriptLineStart(before, 28)), 2, "{ "), 0);
        // An empty selection sets the caret to the start of the line.
        g.editor.SelectRange(ScriptLineStart(before, c.caretLine - 1), ScriptLineStart(before, c.caretLine - 1));
        const std::string statement = scripttext::GetDataStatement("Len", "0", "8");
        ASSERT_TRUE(g.writer.InsertStatement(statement));
        const size_t at = static_cast<size_t>(ScriptLineStart(before, c.insertedAfter));
        EXPECT_EQ(g.Text(), before.substr(0, at) + "Len = GetData(0 , 8);\r\n" + before.substr(at));
        ExpectCompiles(g);
    }
}

TEST(ScriptTextWriter, EveryStatementTextCompilesInTheMainBlock)
{
    // The first statement adds the field Op, which several of the later ones name, so the order
    // matters for the script that grows here.
    const std::string statements[] = {
        scripttext::AddFieldStatement({"Op", "0", "8", "Operation", "op", "OP"}),
        scripttext::BitStuffStatement("Op", "5"),
        scripttext::ConditionStatement(1, "ValueOf(Op) = 1"),
        scripttext::GetDataStatement("Len", "0", "8"),
        scripttext::RepeatStatement("ValueOf(Op) = 2"),
        scripttext::RepeatCountStatement("2"),
        scripttext::SetFieldTableHeaderStatement("Op", "Ops", true),
        scripttext::SetTableHeaderStatement("Table", true),
        scripttext::SubFieldOfStatement("Op", true),
    };
    // Statements with a body bring their own empty braces, while the table header is a single line
    // ended by a semicolon.
    EXPECT_EQ(statements[2], "if (ValueOf(Op) = 1) then  \r\n{ \r\n} \r\n");
    EXPECT_EQ(statements[7], "SetTableHeader(\" Table\" );");
    EXPECT_EQ(statements[8], "SubFieldOf(Op, Separated) \r\n{ \r\n} \r\n");
    Generator g;
    WriteNew(g, 2, "USBControlTransfer", false);
    ExpectCompiles(g);
    // Each goes in below the last: the caret stays on the closing brace.
    for (const std::string& statement : statements) {
        int sl, sc, el, ec;
        // The section grows with each insertion, so its end is asked for again on every pass. The
        // line counts from 1, hence the el - 1 below.
        g.model.GetPosDecodingSec(sl, sc, el, ec);
        const int close = ScriptLineStart(g.Text(), el - 1);
        g.editor.SelectRange(close, close);
        ASSERT_TRUE(g.writer.InsertStatement(statement));
        ExpectCompiles(g);
    }
    // Op is listed once, however many statements name it, and the Len read by GetData is not among
    // the fields.
    EXPECT_EQ(g.model.GetDecodingFieldsArray(), std::vector<CString>{CString("Op")});
}

TEST(ScriptTextWriter, NewScriptFileIsWrittenOnlyWhenSavedAndKeepsItsMode)
{
    Generator g;
    const std::string path = g.folder.Write("N.asl", "old text");
    // 0640 differs from what a newly created file gets under the usual umask, so a save that lost
    // the old mode would be seen.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    WriteNew(g, 2, "USBControlTransfer", true);
    ExpectCompiles(g);
    {
        std::ifstream in(path, std::ios::binary);
        // Opening, writing and compiling have worked on the editor and the temporary copy; the
        // script's own file still has its old bytes. Binary mode keeps the line ends comparable.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old text");
    }
    ASSERT_TRUE(g.writer.SaveToScriptFile());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kVendorScript);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the bits for the kind of file and leaves the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(ScriptTextWriter, OpenScriptRefusesWhatItCannotReadOrWrite)
{
    Generator g;
    // A folder that does not exist, a folder in place of a script, a script
    // too large to be one.
    g.model.m_bNewScript = 1;
    g.model.m_strScriptPath = CString(g.folder.Path("missing/N.asl"));
    EXPECT_EQ(g.writer.OpenScript(), 0);
    g.model.m_bNewScript = 0;
    // The path exists but is a folder, so checking that something is there would not be enough.
    std::filesystem::create_directory(g.folder.Path("dir.asl"));
    g.model.m_strScriptPath = CString(g.folder.Path("dir.asl"));
    EXPECT_EQ(g.writer.OpenScript(), 0);
    const std::string big = g.folder.Path("big.asl");
    // The file is stretched to one byte over the limit without writing that much content, which
    // tests the border itself.
    std::filesystem::resize_file(g.folder.Write("big.asl", ""), CScriptTextWriter::MaxScriptSize + 1);
    g.model.m_strScriptPath = CString(big);
    g.editor.SetScriptText("kept");
    EXPECT_EQ(g.writer.OpenScript(), 0);
    // A refused script leaves the editor's text alone, and after all three refusals no temporary
    // path has been set.
    EXPECT_EQ(g.Text(), "kept");
    EXPECT_TRUE(g.model.m_strTempPath.IsEmpty());
}

TEST(ScriptTextWriter, PositionsBecomeOffsetsWhateverEndsTheLines)
{
    Generator g;
    // A lone CR ends a line as well as LF and CR LF do, and the offset must count the one or two
    // characters really there.
    for (const char* end : {"\n", "\r\n", "\r"}) {
        g.editor.SetScriptText(std::string("ab") + end + "  cd" + end + "e");
        // The line counts from 1, and the first character of a line is column 2. So (1, 2) is
        // offset 0, and (2, 4) is two characters into the second line, at the c: 2 + 2 + 2 = 6
        // with CR LF.
        EXPECT_EQ(g.writer.PositionToOffset(1, 2), 0);
        EXPECT_EQ(g.writer.PositionToOffset(2, 4), 2 + static_cast<int>(strlen(end)) + 2);
        // A position the model does not have is -1 and stays -1, so a caller can tell an absent
        // block from one at the start of the text.
        EXPECT_EQ(g.writer.PositionToOffset(-1, 5), -1);
        EXPECT_EQ(g.writer.PositionToOffset(9, 2), -1);  // past the text
    }
}
