// Documents as a user meets them: every kind opened from File > Open with
// the system's file chooser, a refused file told once with its name and
// its reason while nothing is open for it and nothing is written; the tab
// of every window titled by one rule; a Save As that cannot write; the
// Report menu by what is in front; a mode switch with a device emulation
// open.
#include "DocumentKindFiles.h"

#include "app/controls/ChildFrame.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/reports/DataReportDlgs.h"
#include "app/reports/DataReportRangeDlg.h"
#include "app/search/ReportRangeDlg.h"
#include "app/shell/DocManager.h"
#include "app/shell/MainFrame.h"
#include "app/analysis/ui/MeterDialogs.h"
#include "app/shell/OperatingModes.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ShellCommands.h"
#include "app/shell/UpdateOldProjectDlg.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/OtherUser.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <wx/aui/tabmdi.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::PumpFor;
using testsupport::PumpUntil;
using testsupport::SDocumentKindFile;

// Every message box the program shows, with what was open while it was on
// screen: the documents and the windows' tabs. The first box also gives the
// test its own file access back (a file made unreadable has done its part
// once the program spoke of it). Questions are answered No, notices OK.
class CBoxesSeen : public platform::IMessageBoxHandler
{
public:
    struct SSeen
    {
        std::string text;
        UINT type = 0;
        size_t documents = 0;
        size_t tabs = 0;
    };

    CBoxesSeen(CMainFrame* frame, wxDocManager* docs)
        : m_frame(frame), m_docs(docs), m_previous(platform::SetMessageBoxHandler(this))
    {
    }
    ~CBoxesSeen() override { platform::SetMessageBoxHandler(m_previous); }

    int Show(const platform::MessageBoxRequest& request) override
    {
        if (m_access)
            m_access->Restore();
        m_seen.push_back({request.text, request.type, m_docs->GetDocumentsVector().size(), Tabs(m_frame)});
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.erase(m_answers.begin());
            return answer;
        }
        const std::vector<int> buttons = platform::MessageBoxButtons(request.type);
        return std::find(buttons.begin(), buttons.end(), IDNO) != buttons.end() ? IDNO
                                                                                  : platform::MessageBoxDefaultAnswer(request.type);
    }

    static size_t Tabs(CMainFrame* frame)
    {
        wxAuiNotebook* notebook = frame->GetNotebook();
        return notebook ? notebook->GetPageCount() : 0;
    }

    void Answer(int id) { m_answers.push_back(id); }
    void RestoreAccessAtNextBox(testsupport::CAccessAsOtherUser* access) { m_access = access; }
    const std::vector<SSeen>& Seen() const { return m_seen; }
    void Clear() { m_seen.clear(); }

private:
    CMainFrame* m_frame;
    wxDocManager* m_docs;
    IMessageBoxHandler* m_previous;
    testsupport::CAccessAsOtherUser* m_access = nullptr;
    std::vector<SSeen> m_seen;
    std::vector<int> m_answers;
};

// A folder's files and their bytes.
std::map<std::string, std::string> FolderContents(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder))
        contents[entry.path().filename().string()] =
            entry.is_regular_file() ? testsupport::KindFileBytes(entry.path()) : std::string("(folder)");
    return contents;
}

class DocumentsAsUser : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        CTraceShellTest::SetUp();
        // Another user reaches the test's folders (and is refused what
        // their permission bits refuse).
        fs::permissions(m_home->Root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
        boxes = std::make_unique<CBoxesSeen>(m_frame, Docs());
    }
    void TearDown() override
    {
        CloseAll();
        CloseFrame();
        boxes.reset();
        CTraceShellTest::TearDown();
    }

    CUSBSetting& Settings() { return m_app->GetApplication()->GetSettings(); }
    COstrelvaDocManager* Docs() { return m_app->GetDocManager(); }
    size_t DocumentCount() { return Docs()->GetDocumentsVector().size(); }

    // Closes every document (questions answered No) and waits for the
    // windows to go.
    void CloseAll()
    {
        if (!m_frame)
            return;
        Docs()->CloseDocuments(true);
        EXPECT_TRUE(PumpUntil([&] { return DocumentCount() == 0 && CBoxesSeen::Tabs(m_frame) == 0; }));
        PumpFor(50);
    }

    // The document of a template opened last (nullptr for none).
    wxDocument* OpenedOf(size_t templateIndex)
    {
        wxDocument* found = nullptr;
        for (wxDocument* doc : Docs()->GetDocumentsVector())
            if (doc->GetDocumentTemplate() == Docs()->GetTemplate(templateIndex))
                found = doc;
        return found;
    }

    // The text of a document's tab.
    std::string TabText(wxDocument* doc)
    {
        wxAuiNotebook* notebook = m_frame->GetNotebook();
        wxView* view = doc ? doc->GetFirstView() : nullptr;
        const int index = notebook && view && view->GetFrame() ? notebook->GetPageIndex(view->GetFrame()) : wxNOT_FOUND;
        return index == wxNOT_FOUND ? std::string("(no tab)") : std::string(notebook->GetPageText(index).utf8_str());
    }

    // File > Open of a file, the chooser answered with it; an older
    // project's Updating Old Project dialog, when it comes, answered OK.
    void OpenWithChooser(const fs::path& file, std::optional<testsupport::CAccessAsOtherUser>* asOther = nullptr)
    {
        testsupport::WhenFileChooserOpen([this, asOther, file](GtkWidget* chooser) {
            if (asOther) {
                asOther->emplace();
                boxes->RestoreAccessAtNextBox(&**asOther);
            }
            testsupport::AcceptFile(chooser, file.string());
        });
        updateAsked = false;
        testsupport::Stepper update([&] {
            if (auto* dialog = testsupport::ShownModal<CUpdateOldProjectDlg>()) {
                updateAsked = true;
                dialog->EndModal(wxID_OK);
                return true;
            }
            return false;
        });
        ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    }

    std::unique_ptr<CBoxesSeen> boxes;
    // The last File > Open offered to update an older project.
    bool updateAsked = false;
};

// The template a kind's file is opened with directly (an older project as
// itself, not converted).
size_t OwnTemplateOf(const SDocumentKindFile& kind)
{
    return ostrelva::TemplateForFile(std::string("x.") + kind.extension).value_or(kind.templateIndex);
}

class OpenEveryKind : public DocumentsAsUser, public testing::WithParamInterface<SDocumentKindFile>
{
};

// Good, cut, flipped, another kind's and an unreadable file of each kind,
// opened from File > Open with the system's chooser. A refused file is told
// in one message naming it and its reason, before any question (an older
// project is not offered an update); while the message is on screen no
// window of it is open, and after it neither a window nor a file is left.
TEST_P(OpenEveryKind, GoodFilesOpenOthersAreRefusedOnceWithTheirReasonAndLeaveNothing)
{
    const SDocumentKindFile& kind = GetParam();
    const fs::path folder = m_home->Root() / "open";
    fs::create_directories(folder);
    const fs::path file = folder / (std::string("file.") + kind.extension);
    ASSERT_TRUE(kind.write(file, Settings())) << kind.name;
    const std::string good = testsupport::KindFileBytes(file);
    ASSERT_GT(good.size(), kind.flipAt + 4);
    // Another kind's file: a data-blocks file (an inrush curve for the data
    // blocks themselves).
    const fs::path otherFile = folder / "other";
    ASSERT_TRUE(kind.templateIndex == ostrelva::TemplateDataBlocks
                    ? testsupport::WriteCopy(testsupport::SimulationFile(Settings(), "InrushDemo.irc"), otherFile)
                    : testsupport::WriteDataBlocks(otherFile, Settings()));
    const std::string other = testsupport::KindFileBytes(otherFile);
    fs::remove(otherFile);
    std::string flipped = good;
    for (size_t i = kind.flipAt; i < kind.flipAt + 4; ++i)
        flipped[i] = static_cast<char>(~flipped[i]);
    const std::string kindName = ostrelva::DocumentTypes()[OwnTemplateOf(kind)].kindName;
    // A ".rpt" that is no table report is read as a payload report.
    const std::string otherReason = kind.templateIndex == ostrelva::TemplateReport
                                        ? "It is not a payload data report: it is a data blocks file."
                                    : kind.templateIndex == ostrelva::TemplateDataBlocks
                                        ? "It is not a data blocks file: it is an inrush current file."
                                        : "It is not " +
                                              std::string(std::strchr("aeioAEIO", kindName[0]) ? "an " : "a ") +
                                              kindName + ": it is a data blocks file.";

    const struct
    {
        const char* name;
        std::string bytes;
        bool unreadable;
        bool opens;
        std::string reason;
    } cases[] = {
        {"good", good, false, true, ""},
        {"cut", good.substr(0, good.size() / 2), false, kind.damagedStillOpens, "It is damaged"},
        {"flipped", flipped, false, kind.damagedStillOpens, "It is damaged"},
        {"another kind's", other, false, false, otherReason},
        {"unreadable", good, true, false, "It cannot be read: Permission denied."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove_all(entry.path());
        testsupport::WriteKindFileBytes(file, c.bytes);
        if (c.unreadable)
            fs::permissions(file, fs::perms::none);
        const std::map<std::string, std::string> before = FolderContents(folder);
        boxes->Clear();

        std::optional<testsupport::CAccessAsOtherUser> asOther;
        OpenWithChooser(file, c.unreadable ? &asOther : nullptr);
        if (c.opens) {
            const bool opened = PumpUntil([&] {
                wxDocument* doc = OpenedOf(kind.templateIndex);
                return doc && doc->GetFirstView() && doc->GetFirstView()->GetFrame();
            }, 30000);
            EXPECT_TRUE(opened) << (boxes->Seen().empty() ? "no window" : boxes->Seen().back().text);
            for (const CBoxesSeen::SSeen& seen : boxes->Seen())
                ADD_FAILURE() << "said: " << seen.text;
            // An older project that reads is offered its update.
            EXPECT_EQ(updateAsked, kind.templateIndex == ostrelva::TemplateCustomProject &&
                                       std::string(kind.extension) != "cpr");
            // The tab: the file's whole path (the custom project an older one
            // became); a device emulation's own name.
            wxDocument* doc = OpenedOf(kind.templateIndex);
            std::string title = kind.templateIndex == ostrelva::TemplateCustomProject
                                    ? (folder / "file.cpr").string()
                                    : file.string();
            if (auto* emulation = dynamic_cast<CAnalAdvDevModeDoc*>(doc))
                title = emulation->GetEmulationTitle().str();
            EXPECT_TRUE(PumpUntil([&] { return TabText(doc) == title + (doc->IsModified() ? "*" : ""); }))
                << TabText(doc) << " for " << title;
            CloseAll();
            continue;
        }
        ASSERT_TRUE(PumpUntil([&] { return !boxes->Seen().empty(); })) << "no message";
        PumpFor(100);
        asOther.reset();
        ASSERT_EQ(boxes->Seen().size(), 1u) << boxes->Seen().back().text;
        const CBoxesSeen::SSeen& seen = boxes->Seen()[0];
        const std::string head = std::string("Failed to open document.\n\n") + file.string() + "\n\n";
        EXPECT_EQ(seen.text.substr(0, head.size()), head) << seen.text;
        EXPECT_NE(seen.text.find(c.reason, head.size()), std::string::npos) << seen.text;
        EXPECT_EQ(seen.type & MB_ICONMASK, MB_ICONERROR);
        EXPECT_EQ(seen.documents, 0u) << "a document was open behind the message";
        EXPECT_EQ(seen.tabs, 0u) << "a window was open behind the message";
        EXPECT_FALSE(updateAsked) << "a file that does not read was offered an update";
        EXPECT_EQ(DocumentCount(), 0u);
        EXPECT_EQ(CBoxesSeen::Tabs(m_frame), 0u);
        EXPECT_EQ(FolderContents(folder), before) << "something was written";
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OpenEveryKind, testing::ValuesIn(testsupport::DocumentKindFiles()),
                         testsupport::DocumentKindFileName);

class SaveEveryKind : public DocumentsAsUser, public testing::WithParamInterface<SDocumentKindFile>
{
};

// File > Save As of a document into a folder that takes no new file (the
// folder's permission bits refuse the user, as root too through
// CAccessAsOtherUser): one message names the path chosen and the system's
// reason; the document keeps its file, its tab and its state, and closes
// without a question.
TEST_P(SaveEveryKind, AFolderThatTakesNoFileIsToldOnceAndTheDocumentStaysAsItWas)
{
    const SDocumentKindFile& kind = GetParam();
    const fs::path file = m_home->Root() / (std::string("kept.") + kind.extension);
    ASSERT_TRUE(kind.write(file, Settings()));
    wxDocument* doc = Docs()->OpenWithTemplate(OwnTemplateOf(kind), wxString::FromUTF8(file.string()), 0);
    ASSERT_NE(doc, nullptr) << (boxes->Seen().empty() ? "" : boxes->Seen().back().text);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->DocumentInFront() == doc; }));
    PumpFor(200);
    const bool modified = doc->IsModified();
    const wxString name = doc->GetFilename();
    const std::string tab = TabText(doc);
    const fs::path readOnly = m_home->Root() / "read-only";
    fs::create_directories(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
    const std::string chosen = "saved." + std::string(kind.extension);
    boxes->Clear();

    std::optional<testsupport::CAccessAsOtherUser> asOther;
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
        asOther.emplace();
        boxes->RestoreAccessAtNextBox(&*asOther);
        testsupport::AcceptName(chooser, readOnly.string(), chosen);
    });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save As..."}));
    ASSERT_TRUE(PumpUntil([&] { return !boxes->Seen().empty(); })) << "nothing said";
    PumpFor(200);
    asOther.reset();
    ASSERT_EQ(boxes->Seen().size(), 1u) << boxes->Seen().back().text;
    EXPECT_EQ(boxes->Seen()[0].text, "The document was not saved.\n\n" + (readOnly / chosen).string() +
                                         "\n\nIt cannot be written there: Permission denied." +
                                         (modified ? "\n\nIts changes are kept in its window." : ""));
    EXPECT_TRUE(fs::is_empty(readOnly));
    EXPECT_EQ(doc->IsModified(), modified);
    EXPECT_EQ(doc->GetFilename(), name);
    EXPECT_EQ(TabText(doc), tab);
    fs::permissions(readOnly, fs::perms::owner_all);

    // A document without changes closes without a question.
    if (!modified) {
        wxWeakRef<wxWindow> window(doc->GetFirstView()->GetFrame());
        window->Close();
        EXPECT_TRUE(PumpUntil([&] { return !window; }));
        EXPECT_EQ(boxes->Seen().size(), 1u) << boxes->Seen().back().text;
    }
}

std::vector<SDocumentKindFile> SavedKinds()
{
    std::vector<SDocumentKindFile> kinds;
    // The script generator writes its script itself.
    for (const SDocumentKindFile& kind : testsupport::DocumentKindFiles())
        if (kind.templateIndex != ostrelva::TemplateScriptGenerator)
            kinds.push_back(kind);
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(Kinds, SaveEveryKind, testing::ValuesIn(SavedKinds()), testsupport::DocumentKindFileName);

// The recent-file list opens a file as File > Open does: a device
// emulation in the window of its kind, a damaged file refused once by name
// with nothing left open.
TEST_F(DocumentsAsUser, TheRecentFileListOpensAndRefusesAsFileOpenDoes)
{
    const fs::path emulation = m_home->Root() / "recent.adm";
    const fs::path timing = m_home->Root() / "recent.tas";
    ASSERT_TRUE(testsupport::WriteEmulation<CAnalAdvDevModeDoc>(emulation, Settings()));
    ASSERT_TRUE(testsupport::WriteCopy(testsupport::SimulationFile(Settings(), "Timing1.tas"), timing));
    const std::string whole = testsupport::KindFileBytes(timing);
    testsupport::WriteKindFileBytes(timing, whole.substr(0, whole.size() / 2));
    Docs()->AddFileToHistory(wxString::FromUTF8(timing.string()));
    Docs()->AddFileToHistory(wxString::FromUTF8(emulation.string()));

    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "1 recent.adm"}));
    wxDocument* doc = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (doc = OpenedOf(ostrelva::TemplateDeviceEmulation)) && doc->GetFirstView(); },
                          20000));
    EXPECT_TRUE(boxes->Seen().empty()) << boxes->Seen().back().text;
    CloseAll();
    boxes->Clear();

    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "2 recent.tas"}));
    ASSERT_TRUE(PumpUntil([&] { return !boxes->Seen().empty(); }));
    PumpFor(100);
    ASSERT_EQ(boxes->Seen().size(), 1u) << boxes->Seen().back().text;
    const CBoxesSeen::SSeen& seen = boxes->Seen()[0];
    EXPECT_EQ(seen.text.rfind("Failed to open document.\n\n" + timing.string() + "\n\nIt is damaged", 0), 0u)
        << seen.text;
    EXPECT_EQ(seen.tabs, 0u) << "a window was open behind the message";
    EXPECT_EQ(DocumentCount(), 0u);
    EXPECT_EQ(CBoxesSeen::Tabs(m_frame), 0u);
}

// The Report menu's entries name the trace they act on: with any other
// window in front they are greyed, and choosing them does nothing; with the
// trace in front each opens its dialog.
TEST_F(DocumentsAsUser, TheReportEntriesActOnTheTraceInFrontAndAreGreyedOtherwise)
{
    ASSERT_NE(Open(), nullptr);
    wxMenuBar* bar = m_frame->GetMenuBar();
    const std::vector<wxString> entries = {"Statistical Report", "Data Report", "Viewer Data Report..."};
    auto enabled = [&](const wxString& entry) {
        m_frame->DoMenuUpdates(bar->GetMenu(bar->FindMenu("Report")));
        wxMenuItem* item = testsupport::FindMenuPath(bar, {"Report", entry});
        return item && item->IsEnabled();
    };
    for (const wxString& entry : entries)
        EXPECT_TRUE(enabled(entry)) << entry;

    for (const SDocumentKindFile& kind : testsupport::DocumentKindFiles()) {
        if (kind.templateIndex == ostrelva::TemplateTrace)
            continue;
        SCOPED_TRACE(kind.name);
        const fs::path file = m_home->Root() / (std::string("front.") + kind.extension);
        ASSERT_TRUE(kind.write(file, Settings()));
        // A device emulation opens as the program opens its files, in the
        // window of its kind.
        wxDocument* doc = kind.templateIndex == OwnTemplateOf(kind) && !ostrelva::TemplateForFile(file.string())
                              ? (m_app->OpenDocumentFile(wxString::FromUTF8(file.string())), OpenedOf(kind.templateIndex))
                              : Docs()->OpenWithTemplate(OwnTemplateOf(kind), wxString::FromUTF8(file.string()), 0);
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return m_frame->DocumentInFront() == doc; }));
        boxes->Clear();
        for (const wxString& entry : entries) {
            EXPECT_FALSE(enabled(entry)) << entry;
            EXPECT_FALSE(ChooseMenu(m_frame, {"Report", entry})) << entry;
        }
        PumpFor(100);
        EXPECT_FALSE(testsupport::ShownModal<CReportRangeDlg>());
        EXPECT_FALSE(testsupport::ShownModal<CDataReportRangeDlg>());
        EXPECT_TRUE(boxes->Seen().empty()) << boxes->Seen().back().text;
        wxWeakRef<wxWindow> window(doc->GetFirstView()->GetFrame());
        window->Close(true);
        ASSERT_TRUE(PumpUntil([&] { return !window; }));
    }
    // The trace in front again, by a click on its tab.
    ASSERT_TRUE(testsupport::ClickNotebookTab(m_frame->GetNotebook(), m_view->GetFrame()));
    ASSERT_TRUE(PumpUntil([&] { return m_frame->DocumentInFront() == m_view->GetDocument(); }));
    for (const wxString& entry : entries)
        EXPECT_TRUE(enabled(entry)) << entry;
    // Each entry then opens its dialog on the trace (cancelled here), and
    // says nothing else.
    boxes->Clear();
    auto cancel = [](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); };
    EXPECT_TRUE(testsupport::WithModalDialog<CReportRangeDlg>(
        cancel, [&] { EXPECT_TRUE(ChooseMenu(m_frame, {"Report", "Statistical Report"})); }));
    EXPECT_TRUE(testsupport::WithModalDialog<CDataReportRangeDlg>(
        cancel, [&] { EXPECT_TRUE(ChooseMenu(m_frame, {"Report", "Data Report"})); }));
    EXPECT_TRUE(testsupport::WithModalDialog<CSelectReportTypeDlg>(
        cancel, [&] { EXPECT_TRUE(ChooseMenu(m_frame, {"Report", "Viewer Data Report..."})); }));
    EXPECT_TRUE(boxes->Seen().empty()) << boxes->Seen().back().text;
}

// New documents are titled by what they are, never "unnamed"; a change
// marks the title; a project reopened from the Run menu shows its whole
// path, as after Save As.
TEST_F(DocumentsAsUser, NewAndReopenedDocumentsShowTheirTitleOnTheirTab)
{
    auto newest = [&] {
        const wxDocVector docs = Docs()->GetDocumentsVector();
        return docs.empty() ? nullptr : docs.back();
    };
    const struct
    {
        const char* mode;  // the Configuration menu's entry chosen first, or none
        std::vector<wxString> menu;
        std::string tab;
    } made[] = {
        {nullptr, {"File", "New", "Data Blocks"}, "Data Blocks"},
        {nullptr, {"File", "New", "Advanced Data Capture Project"}, "Advanced Data Capture Project"},
        {nullptr, {"File", "New", "Advanced Performance Analyzer Project"}, "Advanced Performance Analyzer Project"},
        {"Easy Mode", {"File", "New", "Easy Data Capture Project"}, "Easy Data Capture Project"},
        {nullptr, {"File", "New", "Easy Performance Analyzer Project"}, "Easy Performance Analyzer Project"},
    };
    for (const auto& m : made) {
        SCOPED_TRACE(m.tab);
        if (m.mode) {
            CloseAll();
            ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", m.mode}));
        }
        const size_t before = DocumentCount();
        ASSERT_TRUE(ChooseMenu(m_frame, m.menu));
        ASSERT_TRUE(PumpUntil([&] { return DocumentCount() == before + 1 && newest()->GetFirstView(); }));
        wxDocument* doc = newest();
        EXPECT_TRUE(PumpUntil([&] { return TabText(doc) == m.tab; })) << TabText(doc);
        // Changed, the same title marked.
        doc->Modify(true);
        EXPECT_TRUE(PumpUntil([&] { return TabText(doc) == m.tab + "*"; })) << TabText(doc);
        doc->Modify(false);
    }

    // A meter's chart takes the meter's title.
    const struct
    {
        const char* entry;
        meter::EKind kind;
        std::string tab;
    } meters[] = {
        {"Operating Current Measurement", meter::EKind::OperatingCurrent, "Operating Current"},
        {"UnConfigured Current Measurement", meter::EKind::UnconfiguredCurrent, "Unconfigured Current"},
        {"Suspend Current Measurement", meter::EKind::SuspendCurrent, "Suspend Current"},
        {"VBus Measurement", meter::EKind::VBus, "VBus Current"},
    };
    for (const auto& m : meters) {
        SCOPED_TRACE(m.entry);
        ASSERT_TRUE(ChooseMenu(m_frame, {"Run", m.entry}));
        CMeterDlg* meter = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            meter = m_frame->GetMeter(m.kind);
            return meter && meter->IsShownOnScreen();
        }));
        const size_t beforeChart = DocumentCount();
        testsupport::ClickControl(meter->GetShowChart());
        ASSERT_TRUE(PumpUntil([&] { return DocumentCount() == beforeChart + 1; }));
        wxDocument* chart = newest();
        EXPECT_TRUE(PumpUntil([&] { return TabText(chart) == m.tab; })) << TabText(chart);
        wxWeakRef<wxWindow> window(meter);
        meter->Close();
        ASSERT_TRUE(PumpUntil([&] { return !window; }));
    }

    // A project saved earlier, reopened by Run > Advanced Performance
    // Analyzer Project: its whole path.
    CloseAll();
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Advance Mode"}));
    const fs::path project = m_home->Root() / "perf1.app";
    {
        CAnalAdvPADoc saved(Settings().GetProjectEnvironment());
        ASSERT_TRUE(testsupport::WriteSaved(saved, project));
    }
    Settings().m_strLastAdvancedPerformance = project.string().c_str();
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Advanced Performance Analyzer Project"}));
    wxDocument* reopened = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (reopened = OpenedOf(ostrelva::TemplateAdvancedPerformance)) != nullptr; }));
    EXPECT_TRUE(PumpUntil([&] { return TabText(reopened) == project.string(); })) << TabText(reopened);
    EXPECT_TRUE(boxes->Seen().empty()) << boxes->Seen().back().text;
}

// A new viewer data report is titled as its close question names it.
TEST_F(DocumentsAsUser, ANewViewerDataReportIsTitledDataReport)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(testsupport::WithModalDialog<CSelectReportTypeDlg>(
        [](CSelectReportTypeDlg& dialog) { dialog.EndModal(wxID_OK); },
        [&] { ASSERT_TRUE(ChooseMenu(m_frame, {"Report", "Viewer Data Report..."})); }));
    wxDocument* report = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (report = OpenedOf(ostrelva::TemplateDataReport)) != nullptr; }));
    EXPECT_TRUE(PumpUntil([&] { return TabText(report) == "Data Report"; })) << TabText(report);
}

// A payload report built again from its trace, while the window of the
// earlier build is open: that window shows the new build, and no second
// window of the same file opens.
TEST_F(DocumentsAsUser, APayloadReportBuiltAgainReplacesItsOpenWindow)
{
    ASSERT_NE(Open(), nullptr);
    const fs::path report = fs::path(m_trace).replace_extension(".rpt");
    auto build = [&] {
        ASSERT_TRUE(testsupport::WithModalDialog<CDataReportRangeDlg>(
            [](CDataReportRangeDlg& dialog) { dialog.EndModal(wxID_OK); },
            [&] { ASSERT_TRUE(ChooseMenu(m_frame, {"Report", "Data Report"})); }));
    };
    auto reports = [&] {
        std::vector<wxDocument*> found;
        for (wxDocument* doc : Docs()->GetDocumentsVector())
            if (doc->GetDocumentTemplate() == Docs()->GetTemplate(ostrelva::TemplatePayloadReport))
                found.push_back(doc);
        return found;
    };
    build();
    ASSERT_TRUE(PumpUntil([&] { return reports().size() == 1; }));
    wxWeakRef<wxDocument> first(reports()[0]);
    EXPECT_TRUE(PumpUntil([&] { return TabText(first.get()) == report.string(); })) << TabText(first.get());

    // Back to the trace (the tabs' row moves as the report's bar comes),
    // built again.
    static_cast<wxAuiMDIChildFrame*>(m_view->GetFrame())->Activate();
    ASSERT_TRUE(PumpUntil([&] { return m_frame->DocumentInFront() == m_view->GetDocument(); }));
    build();
    ASSERT_TRUE(PumpUntil([&] { return !first && reports().size() == 1; }))
        << "the window of the earlier build stayed";
    EXPECT_TRUE(PumpUntil([&] { return TabText(reports()[0]) == report.string(); })) << TabText(reports()[0]);
    size_t tabs = 0;
    for (size_t i = 0; i < m_frame->GetNotebook()->GetPageCount(); ++i)
        tabs += m_frame->GetNotebook()->GetPageText(i) == wxString::FromUTF8(report.string());
    EXPECT_EQ(tabs, 1u);
    EXPECT_TRUE(boxes->Seen().empty()) << boxes->Seen().back().text;
}

// "Switching mode will close any open projects!": the device emulation
// closes with the projects, asked about its changes as its own window asks;
// Cancel keeps everything.
TEST_F(DocumentsAsUser, AModeSwitchClosesTheDeviceEmulationWithTheProjects)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Easy Mode"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Easy Device Emulation"}));
    wxDocument* emulation = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (emulation = OpenedOf(ostrelva::TemplateDeviceEmulation)) != nullptr; }));
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Easy Data Capture Project"}));
    wxDocument* project = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (project = OpenedOf(ostrelva::TemplateEasyCapture)) != nullptr; }));
    emulation->Modify(true);
    PumpFor(100);
    boxes->Clear();

    // Cancel: nothing closes, the mode stays.
    boxes->Answer(IDCANCEL);
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Advance Mode"}));
    ASSERT_EQ(boxes->Seen().size(), 1u);
    EXPECT_EQ(boxes->Seen()[0].text, modes::kSwitchQuestion);
    EXPECT_EQ(m_frame->GetOperatingMode(), modes::Easy);
    EXPECT_TRUE(OpenedOf(ostrelva::TemplateDeviceEmulation));
    EXPECT_TRUE(OpenedOf(ostrelva::TemplateEasyCapture));

    // OK: the emulation asks about its changes (No keeps the setting as it
    // was), and both windows go.
    boxes->Clear();
    boxes->Answer(IDOK);
    boxes->Answer(IDNO);
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Advance Mode"}));
    ASSERT_EQ(boxes->Seen().size(), 2u);
    EXPECT_EQ(boxes->Seen()[0].text, modes::kSwitchQuestion);
    EXPECT_EQ(boxes->Seen()[1].text, CDevEmChildFrame::kSaveDefaultQuestion);
    EXPECT_TRUE(PumpUntil([&] { return DocumentCount() == 0 && CBoxesSeen::Tabs(m_frame) == 0; }));
    EXPECT_EQ(m_frame->GetOperatingMode(), modes::Advanced);
}

} // namespace
