// The exports of the trace window: the RAM image's prompts and file
// handling, the header text's file name, and the NRZI command's inputs.
#include "app/viewer/TraceExports.h"

#include "app/projects/RunEngine.h"
#include "app/tracedoc/TransfersDoc.h"
#include "fileinfo/HdrHeaderFileInfo.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"
#include "platform/Time.h"
#include "support/ScriptedSystemFacts.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <vector>

using viewer::CTraceExports;
using viewer::SSavePrompt;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Answers the save prompts with the queued paths (an empty one cancels)
// and keeps what each prompt showed.
class CScriptedChooser
{
public:
    CScriptedChooser()
    {
        m_previous = viewer::SetSavePathChooser([this](const SSavePrompt& prompt, CString& path) {
            prompts.push_back(prompt);
            if (answers.empty() || answers.front().empty()) {
                if (!answers.empty())
                    answers.erase(answers.begin());
                return false;
            }
            path = answers.front().c_str();
            answers.erase(answers.begin());
            return true;
        });
    }
    ~CScriptedChooser() { viewer::SetSavePathChooser(m_previous); }

    std::vector<std::string> answers;
    std::vector<SSavePrompt> prompts;

private:
    viewer::SavePathChooser m_previous;
};

// The steps of a RAM save: board answers as scripted, the save writes the
// bytes given and then succeeds or fails.
struct SRamScript
{
    std::vector<BOOL> boardAnswers{TRUE, TRUE};
    std::string bytes = "RAMIMAGE";
    BOOL result = TRUE;
    std::vector<std::string> savedTo;

    viewer::SRamSaveSteps Steps()
    {
        viewer::SRamSaveSteps steps;
        steps.testBoardAccess = [this] {
            const BOOL answer = boardAnswers.empty() ? TRUE : boardAnswers.front();
            if (!boardAnswers.empty())
                boardAnswers.erase(boardAnswers.begin());
            return answer;
        };
        steps.save = [this](const char* path) {
            savedTo.push_back(path);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
            return result;
        };
        return steps;
    }
};

} // namespace

TEST(TraceExports, TheRamImageReplacesTheChosenFileOnlyWhenComplete)
{
    testsupport::TempFolder folder;
    CScriptedChooser chooser;
    platform::ScriptedMessageBoxes boxes;
    CTraceExports exports(nullptr);

    // Written in full: the chosen name, as typed, holds the image.
    const std::string target = folder.Path("Run.RAM");
    chooser.answers = {target};
    SRamScript ok;
    exports.SaveAsRamFormat(ok.Steps());
    ASSERT_EQ(chooser.prompts.size(), 1u);
    EXPECT_EQ(chooser.prompts[0].title, CString("Save As Ram Format"));
    EXPECT_EQ(chooser.prompts[0].filter, CString("RAM Files (*.ram)|*.ram|"));
    EXPECT_EQ(chooser.prompts[0].initialName, CString("New.ram"));
    EXPECT_TRUE(chooser.prompts[0].defaultExtension.IsEmpty());
    EXPECT_EQ(readFile(target), "RAMIMAGE");
    EXPECT_EQ(filesIn(folder.Root()), std::vector<std::string>{"Run.RAM"});
    EXPECT_EQ(boxes.Count(), 0u);

    // A failed or cancelled save leaves the earlier file as it was, no
    // partial file, and says so.
    chooser.answers = {target};
    SRamScript failing;
    failing.bytes = "PART";
    failing.result = FALSE;
    exports.SaveAsRamFormat(failing.Steps());
    ASSERT_EQ(failing.savedTo.size(), 1u);
    EXPECT_NE(failing.savedTo[0], target);
    EXPECT_EQ(readFile(target), "RAMIMAGE");
    EXPECT_EQ(filesIn(folder.Root()), std::vector<std::string>{"Run.RAM"});
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find(target), std::string::npos);
    EXPECT_EQ(boxes.Last().caption, "Warning");

    // Written again over a private file: the file keeps its mode. A
    // rename that fails leaves it as it was and says so.
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    chooser.answers = {target};
    SRamScript again;
    again.bytes = "SECOND";
    exports.SaveAsRamFormat(again.Steps());
    EXPECT_EQ(readFile(target), "SECOND");
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    boxes.Clear();
    {
        platform::ReplaceFault previous = platform::SetReplaceFault(
            [](platform::ReplaceStep step, const std::string&) { return step == platform::ReplaceStep::Rename ? EIO : 0; });
        chooser.answers = {target};
        SRamScript renameFails;
        exports.SaveAsRamFormat(renameFails.Steps());
        platform::SetReplaceFault(previous);
    }
    EXPECT_EQ(readFile(target), "SECOND");
    EXPECT_EQ(filesIn(folder.Root()), std::vector<std::string>{"Run.RAM"});
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Failed to create output file");

    // A new name that fails leaves nothing behind.
    chooser.answers = {folder.Path("second.ram")};
    SRamScript failingNew;
    failingNew.result = FALSE;
    exports.SaveAsRamFormat(failingNew.Steps());
    EXPECT_EQ(filesIn(folder.Root()), std::vector<std::string>{"Run.RAM"});

    // A folder that takes no file.
    boxes.Clear();
    chooser.answers = {folder.Path("missing/x.ram")};
    SRamScript unused;
    exports.SaveAsRamFormat(unused.Steps());
    EXPECT_TRUE(unused.savedTo.empty());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Failed to create output file");
}

TEST(TraceExports, ALostBoardStopsTheRamSaveAndItsCommand)
{
    testsupport::TempFolder folder;
    CScriptedChooser chooser;
    platform::ScriptedMessageBoxes boxes;
    CTransfersDoc doc;
    CRunEngine engine;
    CTraceExports exports(&doc);
    EXPECT_FALSE(exports.CanSaveRamFormat());  // a trace read from a file
    doc.GetStore().SetRunEngine(&engine);
    EXPECT_TRUE(exports.CanSaveRamFormat());

    // Cancelled at the prompt: nothing.
    SRamScript cancelled;
    exports.SaveAsRamFormat(cancelled.Steps());
    EXPECT_EQ(chooser.prompts.size(), 1u);
    EXPECT_TRUE(cancelled.savedTo.empty());
    EXPECT_EQ(boxes.Count(), 0u);

    // The board went while the prompt was open.
    chooser.answers = {folder.Path("a.ram")};
    SRamScript gone;
    gone.boardAnswers = {TRUE, FALSE};
    exports.SaveAsRamFormat(gone.Steps());
    EXPECT_TRUE(gone.savedTo.empty());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Invalid Data To Save");
    EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_FALSE(exports.CanSaveRamFormat());
    EXPECT_TRUE(filesIn(folder.Root()).empty());
    doc.GetStore().SetRunEngine(nullptr);
}

TEST(TraceExports, TheHeaderTextIsNamedAfterTheSampleFile)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/traces/run1.smp", "/traces/run1HeaderInfo.txt"},
        {"/traces/RUN2.SMP", "/traces/RUN2HeaderInfo.txt"},
        {"/traces/capture", "/traces/captureHeaderInfo.txt"},
        {"/traces.smp/x", "/traces.smp/xHeaderInfo.txt"},
        {"", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(CTraceExports::HeaderTextName(path), CString(name)) << path;
}

TEST(TraceExports, FileInformationWritesBesideTheSampleFileAndNeverOverAnotherFile)
{
    testsupport::TempFolder folder;
    testsupport::CScriptedSystemFacts facts;
    CScriptedChooser chooser;
    std::vector<CString> opened;
    const auto launcher = garnice::SetDocumentLauncher([&](const CString& path) {
        opened.push_back(path);
        return true;
    });

    const std::string sample = folder.Write("x.smp", "sample");
    CTransfersDoc doc;
    doc.SetPathName(sample.c_str());
    CTraceExports exports(&doc);
    const CString written = exports.ShowFileInformation();
    EXPECT_EQ(written, CString(folder.Path("xHeaderInfo.txt").c_str()));
    EXPECT_TRUE(chooser.prompts.empty());
    ASSERT_NE(doc.GetInformationHeader(), nullptr);
    const std::string text = readFile(folder.Path("xHeaderInfo.txt"));
    EXPECT_NE(text.find("x.smp"), std::string::npos);
    // Stamped with the file's creation time.
    const auto created = CTraceExports::FileCreationTime(sample.c_str());
    ASSERT_TRUE(created);
    EXPECT_NE(text.find(CTime(*created).Format("%A, %B %d, %Y , %I:%M%p").c_str()), std::string::npos);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], written);

    // The name is taken now: the user is asked, and a cancel writes nothing.
    std::ofstream(folder.Path("xHeaderInfo.txt")) << "the user's notes";
    EXPECT_TRUE(exports.ShowFileInformation().IsEmpty());
    ASSERT_EQ(chooser.prompts.size(), 1u);
    EXPECT_EQ(chooser.prompts[0].initialName, CString("xHeaderInfo.txt"));
    EXPECT_EQ(chooser.prompts[0].initialFolder, CString((folder.Root() + "/").c_str()));
    EXPECT_NE(chooser.prompts[0].flags & 2u, 0u);  // the overwrite prompt
    EXPECT_EQ(readFile(folder.Path("xHeaderInfo.txt")), "the user's notes");

    // A trace without a file asks where to write, starting from
    // "HeaderInfo.txt".
    CTransfersDoc unnamed;
    CTraceExports unnamedExports(&unnamed);
    chooser.answers = {folder.Path("chosen.txt")};
    EXPECT_EQ(unnamedExports.ShowFileInformation(), CString(folder.Path("chosen.txt").c_str()));
    EXPECT_EQ(chooser.prompts.back().initialName, CString("HeaderInfo.txt"));
    EXPECT_FALSE(readFile(folder.Path("chosen.txt")).empty());
    EXPECT_FALSE(std::filesystem::exists("HeaderInfo.txt"));
    garnice::SetDocumentLauncher(launcher);
}

TEST(TraceExports, SaveAsNrziRunsTheRegisteredExporterAndKeepsWhatItsDialogLeft)
{
    CTransfersDoc doc;
    CTraceExports exports(&doc);
    EXPECT_FALSE(viewer::HasNrziExporter());
    exports.SaveAsNrzi(0);  // nothing to run

    // The exporter's dialog: OK writes the choices back, Cancel leaves them;
    // the export after OK may finish or not.
    struct SRun
    {
        bool ok;
        bool exported;
    };
    const std::vector<SRun> runs = {{true, true}, {true, false}, {false, false}, {true, false}, {true, true}};
    std::vector<int> seen;
    const auto previous = viewer::RegisterNrziExporter(
        [&](CTransfersDoc&, const viewer::SNrziExportRequest& request, std::any& options) {
            seen.push_back(options.has_value() ? std::any_cast<int>(options) : 0);
            EXPECT_FALSE(request.xCursorSet);
            EXPECT_EQ(request.levelMask, 15);
            const SRun run = runs[seen.size() - 1];
            if (run.ok)
                options = static_cast<int>(seen.size());
            return run.exported;
        });
    EXPECT_TRUE(viewer::HasNrziExporter());
    for (int i = 0; i < 4; ++i)
        exports.SaveAsNrzi(0);
    exports.SaveAsNrzi(std::vector<std::pair<int, int>>{});
    // An export that did not finish keeps its choices too (run 2); a
    // cancelled dialog leaves those before it (run 3).
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 2, 4}));
    EXPECT_TRUE(exports.MakeNrziRequest(3).hasSelection);
    EXPECT_FALSE(exports.MakeNrziRequest(0).hasSelection);
    viewer::RegisterNrziExporter(previous);
}
