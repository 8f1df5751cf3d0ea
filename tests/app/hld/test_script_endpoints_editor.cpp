// The script endpoints editor without its window: binding picked endpoints
// to a script's identifiers, the label exchange, and the rewritten
// ProtocolTransferRequirement block (the text around it kept byte for
// byte, the result compiling), the file written only when it should be.
#include "app/hld/ScriptEndpointsEditor.h"
#include "asl/generator/WeftworkData.h"
#include "platform/ReplaceFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace scriptendpoints;

namespace {

// Binary mode keeps the line ends as they are on disk, which the byte for byte comparisons rely
// on. A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Expects text with plain \n line ends: "a\nb" with end "\r\n" becomes "a\r\nb", but a \r already
// present would be doubled.
std::string WithLineEnds(std::string text, const std::string& end)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? end : std::string(1, c);
    return out;
}

// Vendor control transfer; the first declared endpoint goes OUT.
const std::string kVendorHead = "[ProductName = QELT]\n"
                                "ProtocolName = \"VendorPair\"\n";
// Starts at the keyword and ends with the line end after the closing brace, exactly the stretch
// that a rewrite replaces. Head and tail can therefore be compared unchanged on either side of it.
const std::string kVendorBlock =
    "ProtocolTransferRequirement\n"
    "{\n"
    "USBControlTransfer { ControlType = Vendor }\n"
    "Endpoint = Cmd { EndpointNumber = 1 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }\n"
    "Endpoint = Rsp { EndpointNumber = 2 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }\n"
    "}\n";
const std::string kVendorTail = "ProtocolTransferDefinition { ProtocolCommand = Cmd ProtocolData = Rsp }\n"
                                "End\n"
                                "[Decoding]\n"
                                "{\n"
                                "  Op = AddField(0, 8, \"Operation\", \"op\", \"OP\");\n"
                                "}\n"
                                "End\n";

// What the block becomes for the picks IN 5 (interrupt, 64) then OUT 6
// (isochronous, 1023): the OUT endpoint takes the first identifier and
// comes first.
const std::string kVendorRewritten = "ProtocolTransferRequirement \r\n"
                                     "{ \r\n"
                                     "\tUSBControlTransfer \r\n"
                                     "\t{ \r\n"
                                     "\t\tControlType = Vendor \r\n"
                                     "\t} \r\n"
                                     "\tEndpoint = Cmd \r\n"
                                     "\t{ \r\n"
                                     "\t\tEndpointNumber =6 \r\n"
                                     "\t\tEndpointType =Iso \r\n"
                                     "\t\tMaximumPacketSize =1023 \r\n"
                                     "\t\tDirection =Out \r\n"
                                     "\t} \r\n"
                                     "\tEndpoint = Rsp \r\n"
                                     "\t{ \r\n"
                                     "\t\tEndpointNumber =5 \r\n"
                                     "\t\tEndpointType =Interrupt \r\n"
                                     "\t\tMaximumPacketSize =64 \r\n"
                                     "\t\tDirection =In \r\n"
                                     "\t} \r\n"
                                     " \r\n"
                                     "} \r\n";

const std::string kOneEndpointScript = "[ProductName = QELT]\n"
                                       "ProtocolName = \"One\"\n"
                                       "ProtocolTransferRequirement\n"
                                       "{\n"
                                       "Endpoint = Data { EndpointNumber = 3 EndpointType = Bulk "
                                       "MaximumPacketSize = 64 Direction = In }\n"
                                       "}\n"
                                       "ProtocolTransferDefinition { ProtocolCommand = Data }\n"
                                       "End\n[Decoding]\n{ }\nEnd\n";

// One endpoint more than Bind can pair up, so the editor opens without rows for this script.
const std::string kThreeEndpointScript = "[ProductName = QELT]\n"
                                         "ProtocolName = \"Three\"\n"
                                         "ProtocolTransferRequirement\n"
                                         "{\n"
                                         "Endpoint = A { EndpointNumber = 1 EndpointType = Bulk "
                                         "MaximumPacketSize = 64 Direction = Out }\n"
                                         "Endpoint = B { EndpointNumber = 2 EndpointType = Bulk "
                                         "MaximumPacketSize = 64 Direction = In }\n"
                                         "Endpoint = C { EndpointNumber = 3 EndpointType = Bulk "
                                         "MaximumPacketSize = 64 Direction = In }\n"
                                         "}\n"
                                         "ProtocolTransferDefinition { ProtocolCommand = A ProtocolData = B }\n"
                                         "End\n[Decoding]\n{ }\nEnd\n";

// MakeRecord takes the number, the type code, the packet size and then the direction code, 1 for
// In and 2 for Out. The picks run against the vendor script, which declares its OUT endpoint
// first, so binding them has to swap the order.
std::vector<SEndpointRecord> PicksInThenOut()
{
    return {MakeRecord(5, 3, 64, 1), MakeRecord(6, 1, 1023, 2)};
}

// Answers the editor as a user would: the action runs on the binding, then
// the window closes with result.
struct SScriptedUi : IScriptEndpointsUi
{
    std::vector<std::string> messages;
    // One entry for each time the editor ran, copied before the action, so it shows the binding as
    // the user would first see it.
    std::vector<std::vector<SEndpointRecord>> shown;
    std::vector<std::string> captions;
    // May stay empty: the window then closes with nothing chosen.
    std::function<void(CEndpointsBinding&)> action;
    int result = kClose;

    void Message(const CString& text, const CString&) override { messages.emplace_back(text.c_str()); }
    // Finish runs after the action because it carries the chosen labels into the records. It runs
    // for a cancelled window too; only the returned result tells the editor to drop the changes.
    int RunEditor(CEndpointsBinding& binding, const CString& caption) override
    {
        shown.push_back(binding.Records());
        captions.emplace_back(caption.c_str());
        if (action)
            action(binding);
        binding.Finish();
        return result;
    }
};

// Compiles the script into the caller's model and returns the number of errors. The model stays
// filled, and callers go on to read its endpoints or pass it to WriteTransferRequirement.
int CompileErrors(const std::string& path, CWeftworkData& model)
{
    model.LoadAndCompileScript(CString(path), CString(), 0);
    model.UpdateAssignedEndpoints();
    return model.GetErrorHandler()->GetNumberOfErrors();
}

} // namespace

TEST(ScriptEndpointsBinding, PicksTakeTheDeclaredIdentifiers)
{
    // The fields are id, number, type, direction and packet size. Direction comes before size
    // here, the other way round from MakeRecord's arguments.
    const SEndpointRecord outOne{"Cmd", "1", "Bulk", "Out", "64"};
    const SEndpointRecord inTwo{"Rsp", "2", "Bulk", "In", "64"};
    const SEndpointRecord pickIn = MakeRecord(5, 2, 512, 1);
    const SEndpointRecord pickOut = MakeRecord(6, 2, 512, 2);
    auto with = [](SEndpointRecord r, const char* id) {
        r.id = id;
        return r;
    };
    struct SCase
    {
        const char* what;
        std::vector<SEndpointRecord> declared, picked, bound;
    };
    // Only the identifier comes from the declared record; number, type, direction and size come
    // from the pick. With one endpoint the directions are not compared: Rsp is declared In and
    // still takes the OUT pick. With two, the pick that matches the first declared direction goes
    // first: Cmd is Out, so OUT 6 takes it and IN 5 is left for Rsp.
    const SCase cases[] = {
        {"one endpoint", {inTwo}, {pickOut}, {with(pickOut, "Rsp")}},
        {"first declared OUT, picked IN then OUT", {outOne, inTwo}, {pickIn, pickOut},
         {with(pickOut, "Cmd"), with(pickIn, "Rsp")}},
        {"directions as declared", {inTwo, outOne}, {pickIn, pickOut}, {with(pickIn, "Rsp"), with(pickOut, "Cmd")}},
        {"no direction matches: in order", {outOne, with(outOne, "Two")}, {pickIn, pickIn},
         {with(pickIn, "Cmd"), with(pickIn, "Two")}},
        {"three endpoints: nothing bound", {outOne, inTwo, inTwo}, {pickIn, pickOut, pickIn}, {}},
        {"counts differ", {outOne}, {pickIn, pickOut}, {}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Bind(c.declared, c.picked), c.bound) << c.what;
}

TEST(ScriptEndpointsBinding, ChoosingTheOtherLabelExchangesTheDetailsUnderTheIdentifiers)
{
    // The second argument decides the data type texts: 0 makes row 0 "Command" and row 1 "Data", 1
    // makes row 0 "Data", and an index that fits no row, such as 7 below, leaves the text empty.
    CEndpointsBinding binding({{"Cmd", "6", "Iso", "Out", "1023"}, {"Rsp", "5", "Interrupt", "In", "64"}}, 0);
    EXPECT_EQ(binding.Labels(), (std::vector<CString>{"0x06 (Out)", "0x05 (In)"}));
    EXPECT_EQ(binding.DataType(0), "Command");
    EXPECT_EQ(binding.DataType(1), "Data");
    // The other row's cell changes at once, so the two rows cannot end up with the same endpoint.
    // The records are read only after Finish.
    binding.ChooseLabel(0, "0x05 (In)");
    EXPECT_EQ(binding.CellLabel(1), "0x06 (Out)");
    binding.Finish();
    ASSERT_TRUE(binding.IsModified());
    EXPECT_EQ(binding.Records()[0], (SEndpointRecord{"Cmd", "5", "Interrupt", "In", "64"}));
    EXPECT_EQ(binding.Records()[1], (SEndpointRecord{"Rsp", "6", "Iso", "Out", "1023"}));

    // Choosing a row's own label changes nothing.
    CEndpointsBinding same({{"A", "1", "Bulk", "Out", "8"}, {"B", "1", "Bulk", "Out", "8"}}, 1);
    // Both rows have number 1 and direction Out and so carry the same label; the label alone
    // cannot tell them apart.
    EXPECT_TRUE(same.HasSameEndpoints());
    EXPECT_EQ(same.DataType(0), "Data");
    same.ChooseLabel(1, same.CellLabel(1));
    same.Finish();
    EXPECT_FALSE(same.IsModified());
    EXPECT_EQ(CEndpointsBinding({{"A", "1", "Bulk", "Out", "8"}}, 7).DataType(0), "");
}

TEST(ScriptEndpointsRewrite, OffsetsFollowTheCompilersColumnsWhateverEndsTheLines)
{
    struct SCase
    {
        std::string text;
        int line, column, offset;
    };
    const SCase cases[] = {
        {"ab\ncd", 1, 2, 0},       {"ab\ncd", 2, 3, 4},   {"ab\r\ncd", 2, 2, 4}, {"ab\rcd", 2, 3, 4},
        {"ab\ncd", 3, 2, -1},      {"ab\ncd", 2, 9, -1},  {"ab", 0, 2, -1},      {"ab", 1, 1, -1},
        {"ab\n\ncd", 3, 2, 4},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(TextOffset(c.text, c.line, c.column), c.offset) << c.line << ":" << c.column;
}

class ScriptEndpointsFile : public ::testing::TestWithParam<const char*>
{
protected:
    // Takes the script with \n line ends and stores it with those of the current parameter, so
    // expected texts must go through WithLineEnds as well.
    std::string Write(const std::string& name, const std::string& lfText)
    {
        return folder.Write(name, WithLineEnds(lfText, GetParam()));
    }
    testsupport::TempFolder folder;
};

TEST_P(ScriptEndpointsFile, VendorPairIsRewrittenAroundUnchangedTextAndCompiles)
{
    const std::string head = WithLineEnds(kVendorHead, GetParam());
    const std::string tail = WithLineEnds(kVendorTail, GetParam());
    const std::string path = Write("vendor.asl", kVendorHead + kVendorBlock + kVendorTail);
    // Rewriting replaces the file, so its permissions have to be carried over; the check after the
    // edit looks for this mode.
    const mode_t mode = 0640;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);

    SScriptedUi ui;
    // The user picks the other label in row 1 and closes: the details
    // exchange back under the identifiers the binding gave.
    ui.action = [](CEndpointsBinding& b) { b.ChooseLabel(0, b.Labels()[1]); };
    std::vector<SEndpointRecord> picks = {MakeRecord(6, 1, 1023, 2), MakeRecord(5, 3, 64, 1)};
    // Picked OUT first: bound as picked, so the exchange puts IN 5 first.
    CScriptEndpointsEditor editor;
    editor.SetScriptPath(CString(path));
    // The editor gets a pointer to the picks, so the vector has to live until Edit returns.
    editor.SetEndpoints(&picks);
    EXPECT_EQ(editor.Edit(ui), kClose);
    EXPECT_EQ(editor.GetModifiedResult(), 1);
    EXPECT_EQ(ui.captions, std::vector<std::string>{"vendor Endpoints Editor"});
    ASSERT_EQ(ui.shown.size(), 1u);
    // Recorded before the exchange: Cmd still has OUT 6 here, although the file ends up with IN 5
    // under it.
    EXPECT_EQ(ui.shown[0][0].id, "Cmd");
    EXPECT_EQ(ui.shown[0][0].number, "6");

    // Rewritten with IN 5 under Cmd: exchange the golden block's bodies.
    std::string expected = kVendorRewritten;
    // A body runs from its EndpointNumber up to the closing brace, so the identifiers stay where
    // they are and only the details change places.
    const size_t cmd = expected.find("EndpointNumber =6");
    const size_t rsp = expected.find("EndpointNumber =5");
    const std::string cmdBody = expected.substr(cmd, expected.find("\t}", cmd) - cmd);
    const std::string rspBody = expected.substr(rsp, expected.find("\t}", rsp) - rsp);
    // The later body is replaced first. The two differ in length by 3 characters (Interrupt for
    // Iso, 64 for 1023, In for Out), so replacing the earlier one first would shift the text and
    // make rsp point to the wrong place.
    expected.replace(rsp, rspBody.size(), cmdBody);
    expected.replace(cmd, cmdBody.size(), rspBody);
    // The block has \r\n line ends in both parameter runs, even inside a file that otherwise uses
    // \n; head and tail keep their own.
    EXPECT_EQ(ReadAll(path), head + expected + tail);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode);

    CWeftworkData model;
    EXPECT_EQ(CompileErrors(path, model), 0);
    ASSERT_EQ(model.GetEndPointNo(), 2);
    EXPECT_EQ(model.GetEndPoint(0)->m_strId, "Cmd");
    EXPECT_EQ(model.GetEndPoint(0)->m_strNumber, "5");
    EXPECT_EQ(model.GetEndPoint(0)->m_strType, "Interrupt");
    EXPECT_EQ(model.GetEndPoint(1)->m_strType, "Iso");
    EXPECT_EQ(model.GetEndPoint(1)->m_strDirection, "Out");
    // The control type is read back from the rewritten block, so Vendor has survived the rewrite.
    EXPECT_EQ(model.m_nControlType, 2);
}

TEST_P(ScriptEndpointsFile, TheGoldenBlockReplacesTheOldOne)
{
    const std::string path = Write("vendor.asl", kVendorHead + kVendorBlock + kVendorTail);
    CWeftworkData model;
    ASSERT_EQ(CompileErrors(path, model), 0);
    // Rebuilds the declared endpoints from the compiled model, as Bind needs their identifiers and
    // directions in declaration order.
    std::vector<SEndpointRecord> declared;
    for (int i = 0; i < model.GetEndPointNo(); ++i) {
        const CEndPoint* e = model.GetEndPoint(i);
        declared.push_back({e->m_strId, e->m_strNumber, e->m_strType, e->m_strDirection, e->m_strMaxPacketSize});
    }
    const std::vector<SEndpointRecord> bound = Bind(declared, PicksInThenOut());
    SScriptedUi ui;
    // The result is 1 when the file was written, 2 when writing failed and the user was told, and
    // 0 when there was no file to write.
    EXPECT_EQ(CScriptEndpointsEditor::WriteTransferRequirement(CString(path), bound, model, ui), 1);
    EXPECT_EQ(ReadAll(path),
              WithLineEnds(kVendorHead, GetParam()) + kVendorRewritten + WithLineEnds(kVendorTail, GetParam()));
    EXPECT_TRUE(ui.messages.empty());
    CWeftworkData again;
    EXPECT_EQ(CompileErrors(path, again), 0);
}

TEST_P(ScriptEndpointsFile, NothingIsWrittenWithoutAChangedBinding)
{
    struct SCase
    {
        const char* what;
        std::string script;
        std::vector<SEndpointRecord> picks;
        bool exchange;
        int result;
        size_t rowsShown;
        std::vector<std::string> messages;
    };
    // In the first case the pick has another number than the script, 7 instead of 3, and the file
    // still stays as it was: without an exchange of labels the binding does not count as modified.
    // In the second there is an exchange, but cancelling drops it.
    const SCase cases[] = {
        {"one endpoint, closed", kOneEndpointScript, {MakeRecord(7, 2, 512, 1)}, false, kClose, 1, {}},
        {"exchanged, then cancelled", kVendorHead + kVendorBlock + kVendorTail, PicksInThenOut(), true, kCancel, 2, {}},
        {"three endpoints: an empty editor", kThreeEndpointScript,
         {MakeRecord(4, 2, 64, 2), MakeRecord(5, 2, 64, 1), MakeRecord(6, 2, 64, 1)}, false, kAssign, 0, {}},
        {"count differs", kOneEndpointScript, PicksInThenOut(), false, kCancel, 0,
         {"Please select 1 Endpoint from Endpoint list"}},
    };
    for (const SCase& c : cases) {
        const std::string path = Write("s.asl", c.script);
        // Read back from disk and not taken from c.script, because Write has converted the line
        // ends.
        const std::string before = ReadAll(path);
        SScriptedUi ui;
        ui.result = c.result;
        if (c.exchange)
            ui.action = [](CEndpointsBinding& b) { b.ChooseLabel(1, b.Labels()[0]); };
        std::vector<SEndpointRecord> picks = c.picks;
        CScriptEndpointsEditor editor;
        editor.SetScriptPath(CString(path));
        editor.SetEndpoints(&picks);
        EXPECT_EQ(editor.Edit(ui), c.result) << c.what;
        EXPECT_EQ(ui.messages, c.messages) << c.what;
        if (c.messages.empty()) {
            // Stops the test before shown[0] is read from an empty vector.
            ASSERT_EQ(ui.shown.size(), 1u) << c.what;
            EXPECT_EQ(ui.shown[0].size(), c.rowsShown) << c.what;
        }
        EXPECT_EQ(ReadAll(path), before) << c.what;
    }
}

TEST_P(ScriptEndpointsFile, AFileThatCannotBeWrittenKeepsItsContent)
{
    const std::string path = Write("vendor.asl", kVendorHead + kVendorBlock + kVendorTail);
    const std::string before = ReadAll(path);
    CWeftworkData model;
    ASSERT_EQ(CompileErrors(path, model), 0);
    const std::string readOnly = "File " + path + " is read only.\rFor edit Endpoints, Please remove read only attribute.";

    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    SScriptedUi ui;
    // The picks go in without identifiers; that does not matter, as nothing is written.
    EXPECT_EQ(CScriptEndpointsEditor::WriteTransferRequirement(CString(path), PicksInThenOut(), model, ui), 2);
    EXPECT_EQ(ui.messages, std::vector<std::string>{readOnly});
    EXPECT_EQ(ReadAll(path), before);

    // A writable file whose replacement fails on the way.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const platform::ReplaceFault previous =
        platform::SetReplaceFault([](platform::ReplaceStep step, const std::string&) {
            // A nonzero value makes the step fail with that error and 0 lets it go on. Only the
            // rename fails, so the new content never takes the place of the old file.
            return step == platform::ReplaceStep::Rename ? EIO : 0;
        });
    SScriptedUi failed;
    EXPECT_EQ(CScriptEndpointsEditor::WriteTransferRequirement(CString(path), PicksInThenOut(), model, failed), 2);
    // Put back right after the call, or later replacements, such as those of the \r\n run, would
    // fail as well.
    platform::SetReplaceFault(previous);
    EXPECT_EQ(failed.messages, std::vector<std::string>{readOnly});
    EXPECT_EQ(ReadAll(path), before);

    // A script that is gone is not written, silently.
    SScriptedUi gone;
    EXPECT_EQ(CScriptEndpointsEditor::WriteTransferRequirement(CString(folder.Path("gone.asl")), PicksInThenOut(),
                                                               model, gone),
              0);
    EXPECT_TRUE(gone.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(LineEnds, ScriptEndpointsFile, ::testing::Values("\n", "\r\n"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // line ends themselves cannot serve as names; the first character
                             // tells the two apart.
                             return std::string(info.param[0] == '\r' ? "CrLf" : "Lf");
                         });
