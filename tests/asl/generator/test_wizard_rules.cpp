// The wizard's rules without a window: what each step shows, the first
// step's fields and its checks before a script opens, the endpoint rows of
// the extraction step, the compile-result pane and its jumps, the
// statements by command name, and the expression builder's inserts.
#include "asl/ErrorHandler.h"
#include "asl/ErrorTexts.h"
#include "asl/generator/ExpressionBuilderDlg.h"
#include "asl/generator/WizardRules.h"
#include "platform/MessageBox.h"

#include "GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace weftwork;

namespace {

TEST(WizardSteps, EachStepShowsItsControls)
{
    struct Row
    {
        int step;
        bool intro, toolbar, editor, endpoints, back;
        const char* next;
    };
    const Row rows[] = {
        {0, true, false, false, false, false, nullptr},
        {1, false, false, false, true, false, nullptr},
        {2, false, true, true, false, true, nullptr},
        {3, false, true, true, false, true, "&Next >>"},
        {4, false, true, true, false, true, "&Finish"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.step);
        SStepControls c;
        ASSERT_TRUE(StepControlsOf(r.step, c));
        EXPECT_EQ(c.intro, r.intro);
        EXPECT_EQ(c.toolbar, r.toolbar);
        EXPECT_EQ(c.editor, r.editor);
        EXPECT_EQ(c.endpoints, r.endpoints);
        EXPECT_EQ(c.back, r.back);
        EXPECT_EQ(c.nextText ? std::string(c.nextText) : std::string("-"), r.next ? r.next : "-");
    }
    SStepControls c;
    EXPECT_FALSE(StepControlsOf(-1, c));
    EXPECT_FALSE(StepControlsOf(5, c));
}

TEST(DefinitionFields, TheModeSwitchesSplitAndJoinThePath)
{
    CWeftworkData model;
    model.m_bNewScript = 1;
    model.m_strScriptName = CString("New.asl");
    model.m_strScriptPath = CString("/data/scripts/New.asl");
    SDefinitionFields f = DefinitionFieldsOf(model);
    EXPECT_EQ(f.mode, CreateNew);
    EXPECT_EQ(f.location, "/data/scripts/");
    EXPECT_EQ(f.name, "New");

    SwitchToLoad(f);
    EXPECT_EQ(f.mode, LoadExisting);
    EXPECT_EQ(f.location, "/data/scripts/New.asl");
    SwitchToLoad(f);  // only from the other mode
    EXPECT_EQ(f.location, "/data/scripts/New.asl");
    SwitchToCreate(f);
    EXPECT_EQ(f.mode, CreateNew);
    EXPECT_EQ(f.location, "/data/scripts/");
    EXPECT_EQ(f.name, "New");

    // A folder without the final slash, and a path without a name.
    f = {CreateNew, "Probe", "/data"};
    SwitchToLoad(f);
    EXPECT_EQ(f.location, "/data/Probe.asl");
    f = {LoadExisting, "kept", "/data/"};
    SwitchToCreate(f);
    EXPECT_EQ(f.name, "kept");
    EXPECT_EQ(f.location, "/data/");

    model.m_bNewScript = 0;
    f = DefinitionFieldsOf(model);
    EXPECT_EQ(f.mode, LoadExisting);
    EXPECT_EQ(f.location, "/data/scripts/New.asl");
}

struct OpenFixture : public testing::Test
{
    weftworktest::Generator g;
    platform::ScriptedMessageBoxes boxes;
    std::string title;

    int Open(SDefinitionFields f) { return ValidateAndOpen(f, g.model, g.writer, title); }
};

TEST_F(OpenFixture, ANewScriptsFolderIsCheckedAndMadeOnlyWhenTheUserAgrees)
{
    EXPECT_EQ(Open({CreateNew, "Probe", ""}), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Please specify proper path.");

    const std::string missing = g.folder.Path("sub/deeper");
    boxes.Answer(IDNO);
    EXPECT_EQ(Open({CreateNew, "Probe", missing}), 0);
    EXPECT_EQ(boxes.Last().text, "The directory does not exist. Do you want to create the directory?");
    EXPECT_EQ(boxes.Last().caption, "Warning");
    EXPECT_FALSE(std::filesystem::exists(missing));

    boxes.Answer(IDYES);
    ASSERT_EQ(Open({CreateNew, "Probe", missing + "/"}), 1);
    EXPECT_TRUE(std::filesystem::is_directory(missing));
    EXPECT_EQ(title, "Probe.asl");
    EXPECT_EQ(g.model.m_strScriptPath.str(), missing + "/Probe.asl");
    EXPECT_EQ(g.model.m_strScriptName.str(), "Probe");
    EXPECT_EQ(std::filesystem::path(g.model.m_strErrorLogPath.str()).filename(), "Probe.txt");
    EXPECT_EQ(g.model.m_bNewScript, 1);
    EXPECT_FALSE(std::filesystem::exists(missing + "/Probe.asl")) << "created before it was saved";

    // A file where the folder should be.
    const std::string file = g.folder.Write("plain", "x");
    EXPECT_EQ(Open({CreateNew, "Probe", file}), 0);
    EXPECT_EQ(boxes.Last().text, "Cannot create directory.");
}

TEST_F(OpenFixture, AnExistingFileIsNeverEmptiedBeforeTheScriptIsSaved)
{
    const std::string path = g.folder.Write("Kept.asl", "/* the user's script */\r\n");
    boxes.Answer(IDNO);
    EXPECT_EQ(Open({CreateNew, "Kept", g.folder.Root()}), 0);
    EXPECT_EQ(boxes.Last().text, "File already exists, replace it?");
    boxes.Answer(IDYES);
    ASSERT_EQ(Open({CreateNew, "Kept.ASL", g.folder.Root()}), 1);
    EXPECT_EQ(g.model.m_strScriptPath.str(), g.folder.Root() + "/Kept.ASL");
    boxes.Answer(IDYES);
    ASSERT_EQ(Open({CreateNew, "Kept", g.folder.Root()}), 1);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "/* the user's script */\r\n");
}

TEST_F(OpenFixture, LoadingReadsTheScriptOrSaysItIsMissing)
{
    EXPECT_EQ(Open({LoadExisting, "", g.folder.Path("Absent.asl")}), 0);
    EXPECT_EQ(boxes.Last().text, "Can not find the script file.");
    EXPECT_EQ(boxes.Last().caption, "Error");

    const std::string text = "[ProductName = QELT]\r\nProtocolName = \"T\"\r\nProtocolTransferRequirement\r\n{\r\n"
                             "\tEndpoint = Ep\r\n\t{\r\n\t\tEndpointNumber = 1\r\n\t\tEndpointType = Bulk\r\n"
                             "\t\tMaximumPacketSize = 64\r\n\t\tDirection = In\r\n\t}\r\n}\r\n"
                             "ProtocolTransferDefinition\r\n{\r\n\tProtocolCommand = Ep\r\n}\r\nEnd\r\n";
    const std::string path = g.folder.Write("Given.v2.asl", text);
    ASSERT_EQ(Open({LoadExisting, "", path}), 1);
    EXPECT_EQ(title, "Given.v2");
    EXPECT_EQ(g.model.m_bNewScript, 0);
    EXPECT_EQ(g.Text(), text);
    EXPECT_EQ(g.model.GetEndPointNo(), 1);
}

// The extraction step over a compiled script with two endpoints.
struct ExtractionFixture : public testing::Test
{
    weftworktest::Generator g;
    platform::ScriptedMessageBoxes boxes;
    CExtractionState state{g.model};

    void SetUp() override
    {
        g.Load("[ProductName = QELT]\r\nProtocolName = \"T\"\r\nProtocolTransferRequirement\r\n{\r\n"
               "\tEndpoint = Cmd\r\n\t{\r\n\t\tEndpointNumber = 1\r\n\t\tEndpointType = Bulk\r\n"
               "\t\tMaximumPacketSize = 64\r\n\t\tDirection = Out\r\n\t}\r\n"
               "\tEndpoint = Data\r\n\t{\r\n\t\tEndpointNumber = 2\r\n\t\tEndpointType = Interrupt\r\n"
               "\t\tMaximumPacketSize = 8\r\n\t\tDirection = In\r\n\t}\r\n}\r\n"
               "ProtocolTransferDefinition\r\n{\r\n\tProtocolCommand = Cmd\r\n}\r\nEnd\r\n"
               "[Decoding]\r\n{\r\n}\r\nEnd");
        ASSERT_TRUE(g.Errors().empty()) << g.Errors()[0];
        state.Init();
        state.ReloadFromModel();
    }
};

TEST_F(ExtractionFixture, RowsAndCommandsComeFromTheCompile)
{
    ASSERT_EQ(state.rows.size(), 2u);
    EXPECT_EQ(state.rows[1].type, "Interrupt");
    EXPECT_EQ(state.rows[0].direction, "Out");
    EXPECT_EQ(state.commands, (std::vector<std::string>{kControlTransfer, kDataStageOfControlTransfer, "Cmd", "Data"}));
    EXPECT_EQ(state.commandIndex, 2);
    EXPECT_FALSE(state.controlTypeShown);
    ASSERT_EQ(g.model.PendingEndPoints().size(), 2u);
    EXPECT_EQ(g.model.PendingEndPoints()[1]->m_nType, 1);
}

TEST_F(ExtractionFixture, ClashingEndpointsAreRefusedWithTheirMessage)
{
    struct Case
    {
        const char* id;
        const char* number;
        int direction;  // 0 In, 1 Out
        const char* message;
    };
    const Case cases[] = {
        {"Cmd", "9", 0, kIdTakenMessage},
        {"Other", "2", 0, kRedefinitionMessage},
        {"Other", "2", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id + std::string(" ") + c.number);
        const size_t before = boxes.Count();
        state.id = c.id;
        state.number = c.number;
        state.directionIndex = c.direction;
        const bool added = state.Add();
        EXPECT_EQ(added, c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(boxes.Count(), before + 1);
            EXPECT_EQ(boxes.Last().text, c.message);
        }
    }
    EXPECT_EQ(state.rows.size(), 3u);
    EXPECT_EQ(g.model.PendingEndPoints().size(), 3u);
    EXPECT_EQ(state.commands.back(), "Other");
}

TEST_F(ExtractionFixture, RemovingTheCommandsEndpointFallsBackToTheControlTransfer)
{
    state.SelectRow(0);
    EXPECT_EQ(state.id, "Cmd");
    EXPECT_EQ(state.directionIndex, 1);
    state.Remove();
    EXPECT_EQ(state.commandIndex, 0);
    EXPECT_TRUE(state.controlTypeShown);
    EXPECT_EQ(state.commands, (std::vector<std::string>{kControlTransfer, kDataStageOfControlTransfer, "Data"}));
    ASSERT_EQ(g.model.PendingEndPoints().size(), 1u);
    EXPECT_EQ(g.model.PendingEndPoints()[0]->m_strId.str(), "Data");
}

TEST_F(ExtractionFixture, ModifyKeepsTheRowsPlaceAndTheProtocolCommand)
{
    state.SelectRow(0);
    state.size = "512";
    ASSERT_TRUE(state.Modify());
    ASSERT_EQ(state.rows.size(), 2u);
    EXPECT_EQ(state.rows[0].id, "Cmd");
    EXPECT_EQ(state.rows[0].size, "512");
    EXPECT_EQ(state.commands[state.commandIndex], "Cmd");
    // Modify checks the other rows only.
    state.SelectRow(0);
    state.id = "Data";
    EXPECT_FALSE(state.Modify());
    EXPECT_EQ(boxes.Last().text, kIdTakenMessage);

    state.WriteOnNext(g.writer);
    EXPECT_NE(g.Text().find("MaximumPacketSize =512"), std::string::npos) << g.Text();
    EXPECT_NE(g.Text().find("ProtocolCommand = Cmd"), std::string::npos);
    EXPECT_TRUE(g.model.PendingEndPoints().empty());
}

TEST_F(ExtractionFixture, AnEndpointAsCommandWritesControlTypeNone)
{
    g.model.m_nControlType = 1;
    state.SelectCommand(3);
    EXPECT_FALSE(state.controlTypeShown);
    state.WriteOnNext(g.writer);
    EXPECT_EQ(g.model.m_nControlType, 0);
    EXPECT_EQ(g.model.GetProtocolCommand().str(), "Data");
    EXPECT_NE(g.Text().find("ProtocolCommand = Data"), std::string::npos) << g.Text();
}

TEST(Extraction, ADescriptorScriptWritesNothingOnNext)
{
    weftworktest::Generator g;
    const std::string text = "[ProductName = QELT]\nProtocolName = \"T\"\nEnd\n[USB Descriptors]\n"
                             "Descriptor(4) { T = AddField(8, 8, \"T\", \"t\", \"t\"); }\nEnd\n";
    g.Load(text);
    ASSERT_EQ(g.model.m_nScriptKind, CWeftworkData::KindDescriptors);
    CExtractionState state(g.model);
    state.Init();
    state.ReloadFromModel();
    EXPECT_TRUE(state.IsDescriptorScript());
    state.changed = 1;
    EXPECT_EQ(state.WriteOnNext(g.writer), 1);
    EXPECT_EQ(g.Text(), text);
}

TEST(CompileResult, ThreeErrorsMakeFiveLinesAndOnlyErrorLinesJump)
{
    CErrorHandler errors;
    errors.AddError(15700, 12);
    errors.AddError(15701, 30);
    errors.AddError(15702, 7);
    const std::string text = CompileResultText(&errors, "Probe");
    const std::string expected = std::string("------------- Compile result -------------") + "\r\nLine 12: " +
                                 FindAslErrorText(15700) + "\r\nLine 30: " + FindAslErrorText(15701) + "\r\nLine 7: " +
                                 FindAslErrorText(15702) + "\r\n\"Probe\" - 3 Error(s)";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(CompileResultText(nullptr, "X"), "------------- Compile result -------------\r\n\"X\" - 0 Error(s)");

    const std::pair<int, int> jumps[] = {{0, 0}, {1, 12}, {2, 30}, {3, 7}, {4, 0}, {5, 0}, {-1, 0}};
    for (const auto& [line, target] : jumps)
        EXPECT_EQ(CompileResultJump(text, line), target) << line;
    // Lines that name no line.
    const char* const odd[] = {"title\nLine x: no\nend", "title\nLine 4 no colon\nend", "title\nLines: 4\nend",
                               "title\nLine 0: zero\nend", "title\nLine 99999999999999: big\nend"};
    for (const char* pane : odd)
        EXPECT_EQ(CompileResultJump(pane, 1), 0) << pane;

    int scrollTo = -1, select = -1;
    EXPECT_FALSE(ShowLineTargets(0, scrollTo, select));
    ASSERT_TRUE(ShowLineTargets(12, scrollTo, select));
    EXPECT_EQ(scrollTo, 7);
    EXPECT_EQ(select, 11);
    ASSERT_TRUE(ShowLineTargets(3, scrollTo, select));
    EXPECT_EQ(scrollTo, 0);
}

TEST(Statements, EachCommandIsChosenByItsTextAndComposesItsStatement)
{
    SStatementInputs in;
    in.fieldId = "Op";
    in.inputs[0] = "A";
    in.inputs[1] = "B";
    in.inputs[2] = "Name";
    in.inputs[3] = "Desc";
    in.inputs[4] = "N";
    const std::pair<const char*, std::string> rows[] = {
        {"AddField", "Op = AddField(A , B , \"Name\" , \"Desc\" , \"N\");"},
        {"BitStuff", "BitStuff(Op , B);"},
        {"Conditions", "(A) then  \r\n{ \r\n} \r\n"},
        {"GetData", "Op = GetData(A , B);"},
        {"Repeat", "Repeat A \r\n{ \r\n} \r\n"},
        {"RepeatCount", "Repeat Count = A \r\n{ \r\n} \r\n"},
        {"SetFieldTableHeader", "SetFieldTableHeader(Op,\"B\");"},
        {"SetTableHeader", "SetTableHeader(\" A\" );"},
        {"SubFieldOf", "SubFieldOf(Op) \r\n{ \r\n} \r\n"},
    };
    for (const auto& [name, statement] : rows) {
        SCOPED_TRACE(name);
        const int command = StatementCommandIndex(name);
        ASSERT_GE(command, 0);
        EXPECT_EQ(StatementOf(command, in), statement);
    }
    EXPECT_EQ(StatementCommandIndex("Conditions "), StatementCommandIndex("Conditions"));
    EXPECT_EQ(StatementCommandIndex("Repeat Count"), 5);
    EXPECT_EQ(StatementCommandIndex("Nothing"), -1);
    EXPECT_EQ(StatementOf(9, in), "");

    SStatementInputs branch;
    branch.conditionType = 2;
    EXPECT_EQ(StatementOf(2, branch), "else  then  \r\n{ \r\n} \r\n");
    branch.conditionType = 1;
    branch.inputs[0] = "x";
    EXPECT_EQ(StatementOf(2, branch), "else if (x) then  \r\n{ \r\n} \r\n");
    SStatementInputs header;
    header.fieldId = "Op";
    header.inputs[1] = "Other";
    header.headerIsString = false;
    header.separated = true;
    EXPECT_EQ(StatementOf(6, header), "SetFieldTableHeader(Op,Other);");
    EXPECT_EQ(StatementOf(8, header), "SubFieldOf(Op, Separated) \r\n{ \r\n} \r\n");
}

TEST(ExpressionBuilder, ItemsGoInAtTheRunningOffsetSeparatedByASpace)
{
    std::string text = "typed";
    int offset = 0;
    InsertExpressionItem(text, offset, FunctionItem("ValueOf"));
    InsertExpressionItem(text, offset, "=");
    InsertExpressionItem(text, offset, FunctionItem("Find"));
    EXPECT_EQ(text, "ValueOf( ) = Find( , ) typed");
    EXPECT_EQ(offset, 23);
    offset = 100;
    InsertExpressionItem(text, offset, "and");
    EXPECT_EQ(text, "ValueOf( ) = Find( , ) typedand ");
}

} // namespace
