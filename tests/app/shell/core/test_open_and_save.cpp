// Opening documents by kind, saving the active document and converting
// older projects, each through its interface.
#include "app/shell/DocumentSaving.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/OpenByKind.h"
#include "app/shell/ProjectConversion.h"
#include "platform/MessageBox.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace openbykind;

// Records what the dispatch asked for.
struct RecordingOpeners : IOpeners
{
    // One log shared by the recording methods, so a test checks the order of the calls as well as
    // which ones were made.
    std::vector<std::string> calls;
    // Set to false, Launch still logs its call and then reports failure, which lets a test follow
    // the fallback to LaunchDefault.
    bool launchWorks = true;
    std::string editor;

    bool OpenWithTemplate(int templateIndex, const std::string& path) override
    {
        calls.push_back("template " + std::to_string(templateIndex) + " " + path);
        return true;
    }
    std::optional<std::string> ConvertProject(EOldProject kind, const std::string& path) override
    {
        // The kind is logged as its number, so the expected "convert 0" to "convert 3" also pin
        // the order of the EOldProject values.
        calls.push_back("convert " + std::to_string(static_cast<int>(kind)) + " " + path);
        // A fixed path unlike the input: seeing it in the following "custom" call proves that the
        // converted file is opened, not the old one.
        return std::string("/p/new.cpr");
    }
    bool OpenCustomProject(const std::string& path) override
    {
        calls.push_back("custom " + path);
        return true;
    }
    bool Launch(const std::vector<std::string>& argv) override
    {
        std::string line = "launch";
        for (const std::string& a : argv)
            line += " [" + a + "]";
        calls.push_back(line);
        return launchWorks;
    }
    bool LaunchDefault(const std::string& path) override
    {
        calls.push_back("default [" + path + "]");
        return true;
    }
    std::string TextEditor() const override { return editor; }
    void SetScriptTempFolder() override { calls.push_back("script temp"); }
    void AfterSampleOpened() override { calls.push_back("after sample"); }
    void ReportUnknown(const std::string& path) override { calls.push_back("unknown " + path); }
    bool OpenEmulation(const std::string& path) override
    {
        calls.push_back("emulation " + path);
        return true;
    }
};

TEST(OpenByKind, EachExtensionGoesToItsOpener)
{
    using namespace ostrelva;
    // Upper-case extensions find the same opener, but "SMP" is expected without the "after sample"
    // call that "smp" gets. "smpx" shows that the extension must match as a whole.
    const struct
    {
        const char* path;
        const char* extension;
        std::vector<std::string> calls;
    } cases[] = {
        {"/t/a.smp", "smp", {"template 11 /t/a.smp", "after sample"}},
        {"/t/A.SMP", "SMP", {"template 11 /t/A.SMP"}},
        {"/t/a.tas", "tas", {"template 13 /t/a.tas"}},
        {"/t/a.irc", "irc", {"template 7 /t/a.irc"}},
        {"/t/a.vbd", "vbd", {"template 8 /t/a.vbd"}},
        {"/t/a.dat", "dat", {"template 2 /t/a.dat"}},
        {"/t/a.vdr", "vdr", {"template 18 /t/a.vdr"}},
        {"/t/a.sdv", "sdv", {"template 12 /t/a.sdv"}},
        {"/t/a.rpt", "rpt", {"template 1 /t/a.rpt"}},
        {"/t/a.asl", "asl", {"template 17 /t/a.asl", "script temp"}},
        {"/t/a.cpr", "cpr", {"custom /t/a.cpr"}},
        {"/t/a.ecp", "ecp", {"convert 0 /t/a.ecp", "custom /p/new.cpr"}},
        {"/t/a.acp", "acp", {"convert 1 /t/a.acp", "custom /p/new.cpr"}},
        {"/t/a.epp", "epp", {"convert 2 /t/a.epp", "custom /p/new.cpr"}},
        {"/t/a.app", "app", {"convert 3 /t/a.app", "custom /p/new.cpr"}},
        // Device-emulation projects open as the command line opens them.
        {"/t/a.adm", "adm", {"emulation /t/a.adm"}},
        {"/t/a.ADE", "ADE", {"emulation /t/a.ADE"}},
        {"/t/a.aoe", "aoe", {"emulation /t/a.aoe"}},
        {"/t/a.smpx", "smpx", {"unknown /t/a.smpx"}},
        {"/t/a", "", {"unknown /t/a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A new recorder for each case keeps the calls of one extension out of the next one's log.
        RecordingOpeners openers;
        // The third argument is the result of the open dialog: 1 goes on to open the file, while
        // 2, used below, stands for Cancel.
        OpenDocumentByExtension(c.path, c.extension, 1, openers);
        EXPECT_EQ(openers.calls, c.calls);
    }
    // A cancelled dialog opens nothing.
    RecordingOpeners openers;
    EXPECT_FALSE(OpenDocumentByExtension("/t/a.smp", "smp", 2, openers));
    EXPECT_TRUE(openers.calls.empty());
}

// Two kinds share "rpt": a file that starts with the signature header of a
// table report goes to the report template, anything else to the payload
// report's.
TEST(OpenByKind, ReportFilesGoByTheirContent)
{
    testsupport::TempFolder folder;
    // Builds 208 zero bytes and puts the family at offset 0, the type at 64 and "2" at 128. Each
    // replacement has the length of what it covers, so the size and the later offsets stay put,
    // and the zeros end each text.
    auto header = [](const char* family, const char* type) {
        std::string h(208, '\0');
        h.replace(0, std::string(family).size(), family);
        h.replace(64, std::string(type).size(), type);
        h.replace(128, 1, "2");
        return h;
    };
    // "newer.rpt" is the bare 208-byte header, which is already enough for a table report.
    // "Reports" must fail although it begins with "Report". The first bytes of "payload.rpt" are
    // given with a length because a C string would end at the first zero.
    const struct
    {
        const char* name;
        std::string bytes;  // "/": a folder
        int templateIndex;
    } cases[] = {
        {"table.rpt", header("USB", "Report") + std::string(60, '\0'), ostrelva::TemplateReport},
        {"newer.rpt", header("USB", "Report"), ostrelva::TemplateReport},
        {"payload.rpt", std::string("\x10\0\0\0", 4) + std::string(300, 'x'), ostrelva::TemplatePayloadReport},
        {"scan.rpt", header("USB", "Scan Descriptor"), ostrelva::TemplatePayloadReport},
        {"other-family.rpt", header("PCI", "Report"), ostrelva::TemplatePayloadReport},
        {"longer-type.rpt", header("USB", "Reports"), ostrelva::TemplatePayloadReport},
        {"short.rpt", "USB", ostrelva::TemplatePayloadReport},
        {"folder.rpt", "/", ostrelva::TemplatePayloadReport},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder.Path(c.name);
        // A folder cannot be read as a report, yet it must still reach the payload report template
        // rather than stop the dispatch.
        if (c.bytes == "/")
            fs::create_directory(path);
        else
            path = folder.Write(c.name, c.bytes);
        RecordingOpeners openers;
        EXPECT_TRUE(OpenDocumentByExtension(path, "rpt", 1, openers));
        EXPECT_EQ(openers.calls, (std::vector<std::string>{"template " + std::to_string(c.templateIndex) + " " + path}));
    }
    // Only "rpt" is looked into.
    const std::string table = folder.Write("table.dat", header("USB", "Report"));
    EXPECT_EQ(KindOfFile(table, "dat").templateIndex, ostrelva::TemplateDataBlocks);
}

TEST(OpenByKind, TextFilesGoToTheEditorAsOneArgumentThenToTheDesktop)
{
    // A name a shell would split or run: it stays one argument.
    const std::string path = "/t/my notes; rm -rf ~ $(x).txt";
    RecordingOpeners openers;
    openers.editor = "/usr/bin/gedit";
    EXPECT_TRUE(OpenDocumentByExtension(path, "txt", 1, openers));
    EXPECT_EQ(openers.calls, (std::vector<std::string>{"launch [/usr/bin/gedit] [" + path + "]"}));

    // The recorder is reused in this test, so its log is emptied before each further step.
    openers.calls.clear();
    openers.launchWorks = false;
    EXPECT_TRUE(OpenDocumentByExtension(path, "bin", 1, openers));
    // The failed editor launch stays in the log ahead of the default one: the desktop is tried
    // second, and the call as a whole still returns true.
    EXPECT_EQ(openers.calls, (std::vector<std::string>{"launch [/usr/bin/gedit] [" + path + "]", "default [" + path + "]"}));

    openers.calls.clear();
    // Without an editor, Launch is not called at all and the file goes straight to the desktop's
    // default program.
    openers.editor.clear();
    EXPECT_TRUE(OpenDocumentByExtension(path, "txt", 1, openers));
    EXPECT_EQ(openers.calls, (std::vector<std::string>{"default [" + path + "]"}));
    EXPECT_EQ(TextViewerCommand("", path), (std::vector<std::string>{"xdg-open", path}));
}

TEST(OpenByKind, OpenFilterListsThirteenEntriesEndingWithAllSupportedFiles)
{
    const std::string& filter = OpenFilter();
    std::vector<std::string> parts;
    std::stringstream in(filter);
    // getline yields no extra part after a final separator, so "a|b||" splits into "a", "b" and
    // one empty part. Thirteen pairs therefore give 13 * 2 + 1 = 27 parts.
    for (std::string part; std::getline(in, part, '|');)
        parts.push_back(part);
    // Thirteen text and pattern pairs, then the empty closing entry.
    ASSERT_EQ(parts.size(), 27u) << filter;
    EXPECT_EQ(parts[26], "");
    EXPECT_EQ(parts[0], "Analyzer/Host Exerciser Project File (*.cpr;*.ecp;*.epp;*.acp;*.app)");
    // Entry n, counted from one, has its text at index 2 * (n - 1), so the thirteenth is at 24.
    // kOpenFilterIndex counts from one in the same way.
    EXPECT_EQ(parts[24], "All Supported Files");
    EXPECT_EQ(filter.substr(filter.size() - 2), "||");
    EXPECT_EQ(kOpenFilterIndex, 13);
}

// A document that records what the saver did to it.
struct RecordingDocument : saving::ISaveDocument
{
    // The class names from the most derived to the base. This default is the easy capture
    // document, which is why the tests that leave it alone expect "ecp".
    std::vector<std::string> chain{"CAnalCapDoc"};
    std::string pathName;
    bool trace = false;
    int saveMode = 0;
    std::string tracePath;
    bool saveWorks = true;
    // What the document tells the user while it writes.
    std::string says;
    // The paths the document was asked to write, logged even when saveWorks is false. Empty means
    // the saver never got as far as SaveTo.
    std::vector<std::string> written;
    bool modified = true;
    int afterSave = 0;
    // Not owned; null means that no nested save is tried.
    saving::CDocumentSaver* saver = nullptr;  // saves again from inside its save

    std::vector<std::string> ClassChain() const override { return chain; }
    std::string GetPathName() const override { return pathName; }
    bool IsTrace() const override { return trace; }
    void SetTraceSaveMode(int mode) override { saveMode = mode; }
    int GetTraceSaveMode() const override { return saveMode; }
    std::string AskTracePath() override { return tracePath; }
    // Defined further down because its body needs RecordingHost, which is declared after this
    // class.
    bool SaveTo(const std::string& path) override;
    void SetPathName(const std::string& path) override { pathName = path; }
    bool IsModified() const override { return modified; }
    void SetModified(bool m) override { modified = m; }
    void AfterSave() override { ++afterSave; }
};

struct RecordingHost : saving::ISaveHost
{
    // An empty optional plays the user pressing Cancel in the save dialog.
    std::optional<std::string> answer;
    std::vector<std::string> asked;
    std::optional<std::string> AskSavePath(const std::string& filter, const std::string& extension) override
    {
        asked.push_back(filter + " " + extension);
        return answer;
    }
    void CommitEdits() override {}
    bool IsSimulation() const override { return true; }
    // The system's reason a path takes no file ("" where it does).
    std::string notWritable;
    std::string WhyNotWritable(const std::string&) override { return notWritable; }
};

bool RecordingDocument::SaveTo(const std::string& path)
{
    // The nested call must be turned away before it reaches SaveTo. If it got in, SaveTo would
    // call itself without end, since saver stays set.
    if (saver) {
        RecordingHost host;
        EXPECT_FALSE(saver->SaveDocument(this, path, host)) << "a save inside a save ran";
    }
    written.push_back(path);
    // Raised in the middle of the save, as a real document would do it, so the tests can check
    // what the saver makes of the message.
    if (!says.empty())
        AfxMessageBox(says.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return saveWorks;
}

TEST(DocumentSaving, FilterAndExtensionByClassTheDerivedRowWinning)
{
    EXPECT_STREQ(saving::SaveTypeOf({"CAnalAdvOTGDualRoleExrDoc", "CAnalAdvDevModeDoc"}).extension, "aoe");
    // Both names have a row of their own: CCurveDoc alone gives the "irc" filter below. The name
    // that stands first in the chain decides.
    EXPECT_STREQ(saving::SaveTypeOf({"CVBusDroopCurveDoc", "CCurveDoc"}).extension, "vbd");
    EXPECT_STREQ(saving::SaveTypeOf({"CCurveDoc"}).filter, "Inrush Current File (*.irc)|*.irc|");
    // The timing window's document saves as a tas file.
    EXPECT_STREQ(saving::SaveTypeOf({"CTADocument", "wxDocument"}).filter, "Timing Analyzer Sample File(*.tas)|*.tas|");
    EXPECT_STREQ(saving::SaveTypeOf({"CSomethingElse", "wxDocument"}).filter, "All (*.*)|*.*||");
    // A class without a row gets an empty extension, and PathWithExtension then leaves the path as
    // the user typed it.
    EXPECT_STREQ(saving::SaveTypeOf({"CSomethingElse"}).extension, "");
    EXPECT_STREQ(saving::SaveTypeOf({"CReportsDoc", "wxDocument"}).filter, "Report Files (*.rpt)|*.rpt|");
    EXPECT_STREQ(saving::SaveTypeOf({"CReportsDoc"}).extension, "rpt");
    EXPECT_FALSE(saving::IsNeverSaved({"CReportsDoc", "wxDocument"}));
    EXPECT_TRUE(saving::IsNeverSaved({"CChartDoc", "wxDocument"}));
    EXPECT_EQ(saving::PathWithExtension("/p/x", "ecp"), "/p/x.ecp");
    // Another extension is not replaced: the wanted one goes after it. One that is already there
    // counts in either case, so "/p/x.ECP" stays unchanged.
    EXPECT_EQ(saving::PathWithExtension("/p/x.txt", "ecp"), "/p/x.txt.ecp");
    EXPECT_EQ(saving::PathWithExtension("/p/x.ECP", "ecp"), "/p/x.ECP");
    EXPECT_EQ(saving::PathWithExtension("/p/x.bin", ""), "/p/x.bin");
}

TEST(DocumentSaving, SaveAsAsksWritesAndRenames)
{
    saving::CDocumentSaver saver;
    RecordingDocument doc;
    RecordingHost host;
    host.answer = "/p/easy";
    // An empty path is what makes the saver ask for one. The answer "/p/easy" has no extension, so
    // "ecp" from the document's row is added before the document writes and takes the new name.
    EXPECT_TRUE(saver.SaveDocument(&doc, "", host));
    EXPECT_EQ(host.asked, (std::vector<std::string>{"Easy Data Capture File (*.ecp)|*.ecp| ecp"}));
    EXPECT_EQ(doc.written, (std::vector<std::string>{"/p/easy.ecp"}));
    EXPECT_EQ(doc.pathName, "/p/easy.ecp");
    EXPECT_FALSE(doc.modified);

    // Cancel writes nothing; a chart is never saved here.
    RecordingDocument cancelled;
    host.answer.reset();
    EXPECT_FALSE(saver.SaveDocument(&cancelled, "", host));
    EXPECT_TRUE(cancelled.written.empty());
    RecordingDocument chart;
    chart.chain = {"CChartDoc"};
    // The chart comes with a usable path, so the refusal is due to its class and not to a missing
    // answer.
    EXPECT_FALSE(saver.SaveDocument(&chart, "/p/c.cht", host));
    EXPECT_TRUE(chart.written.empty());

    // A trace without a file asks through its own dialog.
    RecordingDocument trace;
    trace.chain = {"CTransfersDoc"};
    trace.trace = true;
    trace.tracePath = "/p/t.smp";
    // The saves above have already asked this host. With the log emptied, an empty list afterwards
    // proves that the trace used its own dialog instead.
    host.asked.clear();
    EXPECT_TRUE(saver.SaveDocument(&trace, "", host));
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(trace.saveMode, 1);
    EXPECT_EQ(trace.written, (std::vector<std::string>{"/p/t.smp"}));

    // Device-emulation projects get their title back.
    RecordingDocument emulation;
    emulation.chain = {"CAnalAdvAdvDevModeDoc"};
    EXPECT_TRUE(saver.SaveDocument(&emulation, "/p/e.ade", host));
    EXPECT_EQ(emulation.afterSave, 1);
}

// A save that fails is told once, naming the chosen path and the reason:
// the system's when the path takes no file (then the document is not asked
// to write), else what the document said on its way. The document keeps
// its file and its state, with or without changes.
TEST(DocumentSaving, AFailedSaveIsToldOnceAndLeavesTheDocumentAsItWas)
{
    const struct
    {
        const char* name;
        // Handed to the host as its reason; an empty text means the path can take a file, so the
        // document is asked to write.
        std::string notWritable;
        bool saveWorks;
        bool modified;
        bool written;
        std::vector<std::string> parts;  // of the one message
    } cases[] = {
        {"folder refuses, changes", "Permission denied", true, true, false,
         {"not saved", "/p/new.ecp", "It cannot be written there: Permission denied.", "changes are kept"}},
        {"folder refuses, no changes", "Not a directory", true, false, false,
         {"/p/new.ecp", "It cannot be written there: Not a directory."}},
        {"document refuses", "", false, false, true, {"/p/new.ecp", "Cannot write the file"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        saving::CDocumentSaver saver;
        RecordingDocument doc;
        doc.pathName = "/p/old.ecp";
        doc.saveWorks = c.saveWorks;
        doc.modified = c.modified;
        // Set for every case, but when the folder refuses, SaveTo is not reached and this text is
        // never raised. The message must then carry the system's reason.
        doc.says = "Cannot write the file\n/p/new.ecp.part";
        RecordingHost host;
        host.notWritable = c.notWritable;
        // Created inside the loop, so Count() covers the boxes of this case alone.
        platform::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(saver.SaveDocument(&doc, "/p/new.ecp", host));
        EXPECT_EQ(!doc.written.empty(), c.written);
        EXPECT_EQ(doc.modified, c.modified);
        EXPECT_EQ(doc.pathName, "/p/old.ecp");
        // When the document refuses, it raises a box of its own during the save. A count of one
        // shows that its words are merged into the saver's message instead of appearing
        // separately.
        ASSERT_EQ(boxes.Count(), 1u);
        for (const std::string& part : c.parts)
            EXPECT_NE(boxes.Last().text.find(part), std::string::npos) << part << " in " << boxes.Last().text;
        // With nothing modified there are no changes to keep, so the message must not speak of
        // them.
        if (!c.modified)
            EXPECT_EQ(boxes.Last().text.find("changes"), std::string::npos) << boxes.Last().text;
    }

    // A save that works says what the document said, after it.
    saving::CDocumentSaver saver;
    RecordingDocument doc;
    doc.says = "Saved with a note.";
    RecordingHost host;
    platform::ScriptedMessageBoxes boxes;
    EXPECT_TRUE(saver.SaveDocument(&doc, "/p/new.ecp", host));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Saved with a note.");
}

TEST(DocumentSaving, ASecondSaveWhileOneRunsIsRefusedOnce)
{
    saving::CDocumentSaver saver;
    RecordingDocument doc;
    doc.saver = &saver;
    RecordingHost host;
    platform::ScriptedMessageBoxes boxes;
    // The outer save still succeeds: refusing the nested one must not disturb the save that is
    // running.
    EXPECT_TRUE(saver.SaveDocument(&doc, "/p/x.ecp", host));
    EXPECT_EQ(doc.written.size(), 1u);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, saving::kSavingInProgress);
    // The running state has to end with the save, or each later save through this saver would be
    // refused as well.
    EXPECT_FALSE(saver.IsSaving());
}

// --- project conversion ------------------------------------------------------------------

using namespace projectconversion;

struct OldProject : IOldProject
{
    int speed = 1;
    bool timing = false;
    int GetAnalyzerSpeed() const override { return speed; }
    bool IsTimingAnalyzerSelected() const override { return timing; }
};

// Old projects as one line "speed timing"; custom projects as the
// template information's flags.
struct TextProjectFiles : IProjectFiles
{
    std::unique_ptr<IOldProject> Load(EOldProject, const std::string& path) override
    {
        std::ifstream in(path);
        auto project = std::make_unique<OldProject>();
        // Without boolalpha, a bool is read from 0 or 1. Text such as "garbage" already fails at
        // the speed, and null then stands for a project that cannot be read.
        if (!(in >> project->speed >> project->timing))
            return nullptr;
        return project;
    }
    // Writes the same "speed timing" line that Load reads, so a stored project can be loaded
    // again.
    bool Store(const IOldProject& project, const std::string& path) override
    {
        std::ofstream out(path);
        out << project.GetAnalyzerSpeed() << " " << project.IsTimingAnalyzerSelected();
        return static_cast<bool>(out);
    }
    bool WriteCustomProject(EOldProject, const IOldProject&, const CCustomPrjTemplateInfo& info,
                            const std::string& path) override
    {
        lastInfo = info;
        std::ofstream out(path);
        for (BYTE flag : info.m_aComponentStates)
            out << int(flag);
        // False when the path could not be opened, for example because a folder stands there. The
        // test of a failed conversion depends on this.
        return static_cast<bool>(out);
    }
    std::optional<int> ReadAnalyzerSpeed(int, const std::string&) override { return std::nullopt; }
    CCustomPrjTemplateInfo lastInfo;
};

struct Answer : IConversionQuestions
{
    EUpdateChoice choice;
    // Counts the questions, so a test can prove that the user was not asked at all.
    int asked = 0;
    explicit Answer(EUpdateChoice c) : choice(c) {}
    EUpdateChoice AskUpdate() override
    {
        ++asked;
        return choice;
    }
};

// Reads the bytes as they are, white space included. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ProjectConversion, ComponentTableOfEachOldKind)
{
    const struct
    {
        EOldProject kind;
        bool timing;
        // The two lists run in parallel: flags[i] is the state of component ids[i]. Performance
        // projects have five components instead of six, beginning with 6 and 7 and leaving out 4.
        std::vector<BYTE> flags, ids;
        DWORD value;
    } cases[] = {
        {EOldProject::EasyCapture, false, {0, 1, 0, 1, 2, 1}, {0, 1, 2, 3, 4, 5}, 0},
        {EOldProject::EasyCapture, true, {0, 1, 0, 1, 1, 1}, {0, 1, 2, 3, 4, 5}, 0},
        {EOldProject::AdvancedCapture, true, {1, 0, 1, 0, 2, 1}, {0, 1, 2, 3, 4, 5}, 0},
        {EOldProject::EasyPerformance, false, {0, 1, 0, 1, 1}, {6, 7, 2, 3, 5}, 1},
        {EOldProject::AdvancedPerformance, false, {1, 0, 1, 0, 1}, {6, 7, 2, 3, 5}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // For easy capture, the timing choice changes just the fifth flag: 2 without the timing
        // analyzer, 1 with it.
        const CCustomPrjTemplateInfo info = BuildTemplateInfo(c.kind, c.timing);
        EXPECT_EQ(info.m_aComponentStates, c.flags);
        EXPECT_EQ(info.m_aComponentIds, c.ids);
        EXPECT_EQ(info.m_dwProjectKind, c.value);
        EXPECT_EQ(info.m_dwLaunchMode, 0u);
    }
    EXPECT_EQ(CustomProjectPath("/p/X.ecp"), "/p/X.cpr");
}

TEST(ProjectConversion, HoldKeepsTheOldFileRemoveDeletesItOnlyAfterWriting)
{
    testsupport::TempFolder folder;
    const std::string temp = folder.Path("Temp");
    fs::create_directories(temp);
    TextProjectFiles files;
    // The first member says that the board's speed is set by the user, which matters for projects
    // with speed 3. The second is the folder for the temporary copy.
    SConversionContext context{true, temp};

    const std::string old = folder.Write("X.ecp", "1 1");
    Answer hold(EUpdateChoice::HoldOld);
    EXPECT_EQ(ConvertProject(EOldProject::EasyCapture, old, context, files, hold), folder.Path("X.cpr"));
    EXPECT_TRUE(fs::exists(old));
    // "1 1" is speed 1 with timing on, so the flags are those of the second row in the component
    // table test.
    EXPECT_EQ(readAll(folder.Path("X.cpr")), "010111");
    EXPECT_TRUE(fs::exists(temp + "/~$X.ecp")) << "the copy went through the Temp folder";

    // Remove: a read-only old file goes too, once the new one is written.
    const std::string ro = folder.Write("Y.app", "0 0");
    // Read-only on purpose: choosing Remove must delete the old file even when its own permissions
    // do not allow writing.
    fs::permissions(ro, fs::perms::owner_read);
    Answer remove(EUpdateChoice::RemoveOld);
    EXPECT_EQ(ConvertProject(EOldProject::AdvancedPerformance, ro, context, files, remove), folder.Path("Y.cpr"));
    EXPECT_FALSE(fs::exists(ro));
    EXPECT_EQ(readAll(folder.Path("Y.cpr")), "10101");

    // A custom project that cannot be written: the old file stays.
    const std::string kept = folder.Write("Z.epp", "1 0");
    fs::create_directories(folder.Path("Z.cpr"));  // a folder where the file would go
    platform::ScriptedMessageBoxes boxes;
    // Yes is ready in case the replace question comes up, so the failure comes from the write and
    // not from a refusal.
    boxes.Answer(IDYES);
    EXPECT_FALSE(ConvertProject(EOldProject::EasyPerformance, kept, context, files, remove));
    EXPECT_TRUE(fs::exists(kept));

    // Cancel writes nothing.
    fs::remove(folder.Path("X.cpr"));
    Answer cancel(EUpdateChoice::Cancel);
    EXPECT_FALSE(ConvertProject(EOldProject::EasyCapture, old, context, files, cancel));
    EXPECT_FALSE(fs::exists(folder.Path("X.cpr")));

    // A file that does not read is refused before anything is asked.
    const std::string garbage = folder.Write("G.ecp", "garbage");
    Answer unasked(EUpdateChoice::HoldOld);
    EXPECT_FALSE(ConvertProject(EOldProject::EasyCapture, garbage, context, files, unasked));
    // The project is loaded before the question, so an unreadable one ends the conversion without
    // bothering the user.
    EXPECT_EQ(unasked.asked, 0);
    EXPECT_FALSE(fs::exists(folder.Path("G.cpr")));
}

TEST(ProjectConversion, AnExistingCustomProjectIsReplacedOnlyWhenTheUserSaysSo)
{
    testsupport::TempFolder folder;
    TextProjectFiles files;
    SConversionContext context{true, folder.Root()};
    const std::string old = folder.Write("X.acp", "1 0");
    const std::string existing = folder.Write("X.cpr", "precious");
    // Remove is the harder choice here: it would delete the old file, so a No to replacing must
    // stop the conversion before that happens.
    Answer remove(EUpdateChoice::RemoveOld);

    platform::ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO);
    EXPECT_FALSE(ConvertProject(EOldProject::AdvancedCapture, old, context, files, remove));
    EXPECT_EQ(readAll(existing), "precious");
    EXPECT_TRUE(fs::exists(old)) << "the original went although nothing was converted";
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().buttons(), MB_YESNO);
    // The question has to name the file that would be lost, by its full path.
    EXPECT_NE(boxes.Last().text.find(existing), std::string::npos);

    boxes.Answer(IDYES);
    EXPECT_EQ(ConvertProject(EOldProject::AdvancedCapture, old, context, files, remove), existing);
    // The old project has timing off, yet the flags equal the advanced capture row with timing on:
    // for this kind the choice makes no difference.
    EXPECT_EQ(readAll(existing), "101021");
    EXPECT_FALSE(fs::exists(old));
}

TEST(ProjectConversion, AutoSpeedProjectsAreRefusedOnUserSpeedBoards)
{
    testsupport::TempFolder folder;
    TextProjectFiles files;
    const std::string old = folder.Write("A.ecp", "3 0");
    // Hold keeps A.ecp in place, so the same file can be tried on both sorts of board. The
    // accepted conversion leaves ~$A.ecp in the folder, which is why the next copy is named
    // ~$A[1].ecp.
    Answer hold(EUpdateChoice::HoldOld);
    platform::ScriptedMessageBoxes boxes;
    // Speed 3 together with true in the context is the refused pair. The user gets one message,
    // and no custom project is written.
    EXPECT_FALSE(ConvertProject(EOldProject::EasyCapture, old, {true, folder.Root()}, files, hold));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, kAutoSpeedRefusal);
    EXPECT_FALSE(fs::exists(folder.Path("A.cpr")));
    // A board that chooses its speed itself converts it.
    EXPECT_TRUE(ConvertProject(EOldProject::EasyCapture, old, {false, folder.Root()}, files, hold));
    // The second temporary copy takes a counter.
    EXPECT_EQ(TemporaryCopyPath(folder.Root(), old), folder.Path("~$A[1].ecp"));
}

} // namespace
