// The exerciser program editor as the user reaches it in an advanced capture
// project: Configuration > Advance Mode, Alt+F9, the "Exerciser Program"
// tab; the transfer button's popup adds a CONTROL transfer to the project's
// program, which marks the project modified; Run on a simulated board
// writes the compiler's image of the program into the board's exerciser
// memory.
#include "app/shell/CaptureBoardFixture.h"
#include "app/exerciser/ExrCompiler.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/USBTransfer.h"
#include "app/sequencer/Sequencer.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/ui/AnalAdvCapFormView.h"
#include "app/projects/ui/AnalAdvCapSheet.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/exerciser/ui/AnalExrSplitsPage.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

using testsupport::ChooseMenu;
using testsupport::PumpFor;
using testsupport::PumpUntil;

class AdvCaptureProgramPage : public testsupport::CScriptedShellTest
{
protected:
    CAnalAdvCapFormView* OpenView()
    {
        CAnalAdvCapFormView* view = nullptr;
        PumpUntil([&] {
            view = nullptr;
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (auto* project = dynamic_cast<CAnalAdvCapDoc*>(doc))
                    view = dynamic_cast<CAnalAdvCapFormView*>(project->GetFirstView());
            return view && view->GetPanel() && view->GetPanel()->IsShownOnScreen() &&
                   view->GetPanel()->GetClientSize().y > 100;
        });
        PumpFor(300);
        return view;
    }
    // Advance Mode, Alt+F9, and the new project's window.
    CAnalAdvCapFormView* NewProject()
    {
        if (!ChooseMenu(m_frame, {"Configuration", "Advance Mode"}))
            return nullptr;
        m_frame->Raise();
        m_frame->SetFocus();
        PumpFor(150);
        wxUIActionSimulator sim;
        sim.Char(WXK_F9, wxMOD_ALT);
        PumpFor(300);
        return OpenView();
    }
    // The Exerciser Program tab shown and its pane drawn.
    CExrProgramPane* ShowProgramPage(CAnalAdvCapFormView* view)
    {
        CAnalAdvCapSheet* sheet = view->GetSheet();
        if (!sheet || !sheet->ShowPage(advcapsheet::PageExerciserProgram))
            return nullptr;
        auto* page = dynamic_cast<CAnalExrSplitsPage*>(sheet->GetPageWindow(advcapsheet::PageExerciserProgram));
        CExrProgramPane* pane = page ? page->GetPane() : nullptr;
        if (!pane || !PumpUntil([&] { return pane->GetCanvas()->IsShownOnScreen(); }))
            return nullptr;
        return pane;
    }
    // A real click on the transfer button, then keys into its popup.
    void UseTransferPopup(CExrProgramPane* pane, std::vector<int> keys)
    {
        wxWindow* button = pane->GetControl(CExrProgramPane::IdTransferPopup);
        ASSERT_NE(button, nullptr);
        const wxRect r = button->GetRect();
        testsupport::UseDropDownMenu(pane, wxPoint(r.x + r.width / 2, r.y + r.height / 2),
                                     [keys](wxMenu*) { return keys; });
    }
};

TEST_F(AdvCaptureProgramPage, AltF9ThenTheExerciserProgramTabEditsTheProjectsProgram)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Advance Mode"}));
    m_frame->Raise();
    m_frame->SetFocus();
    PumpFor(150);
    wxUIActionSimulator sim;
    sim.Char(WXK_F9, wxMOD_ALT);
    PumpFor(300);
    CAnalAdvCapFormView* view = OpenView();
    ASSERT_NE(view, nullptr) << "Alt+F9 opened no advanced capture window";
    CAnalAdvCapSheet* sheet = view->GetSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->HasPage(advcapsheet::PageExerciserProgram));
    auto* page = dynamic_cast<CAnalExrSplitsPage*>(sheet->GetPageWindow(advcapsheet::PageExerciserProgram));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(sheet->GetPageText(static_cast<size_t>(sheet->FindPage(page))), "Exerciser Program");
    ASSERT_TRUE(sheet->ShowPage(advcapsheet::PageExerciserProgram));
    CExrProgramPane* pane = page->GetPane();
    ASSERT_TRUE(PumpUntil([&] { return pane->GetCanvas()->IsShownOnScreen(); }));
    CAnalAdvCapDoc* doc = view->GetProject();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(pane->GetProgramList(), &doc->GetSettings().m_transfers) << "the editor edits the project's program";

    wxWindow* button = pane->GetControl(CExrProgramPane::IdTransferPopup);
    ASSERT_NE(button, nullptr);
    const wxRect r = button->GetRect();
    testsupport::UseDropDownMenu(pane, wxPoint(r.x + r.width / 2, r.y + r.height / 2),
                                 [](wxMenu*) { return std::vector<int>{WXK_DOWN, WXK_RETURN}; });
    ASSERT_TRUE(PumpUntil([&] { return doc->GetSettings().m_transfers.GetCount() == 1; }));
    EXPECT_EQ(doc->GetSettings().m_transfers.GetAt(0)->GetType(), 0) << "CONTROL";
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(pane->GetRows().size(), 1u);
    testsupport::SaveWindowCapture(view->GetPanel(), "adv-capture-program-page.png");
}

// The close box of a project whose program page shows rows: the project and
// its program go at once, the window only when the program is next idle; the
// page lets go of the program's rows before the program goes.
TEST_F(AdvCaptureProgramPage, ClosingTheProjectTakesTheProgramRowsDownWithIt)
{
    CAnalAdvCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    CExrProgramPane* shown = ShowProgramPage(view);
    ASSERT_NE(shown, nullptr);
    UseTransferPopup(shown, {WXK_DOWN, WXK_RETURN});
    ASSERT_TRUE(PumpUntil([&] { return shown->GetRows().size() == 1; }));
    wxWeakRef<CExrProgramPane> pane(shown);
    boxes->SetFallbackAnswer(IDNO);
    // The window's close box.
    view->GetFrame()->Close();
    bool projectOpen = false;
    for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
        projectOpen = projectOpen || dynamic_cast<CAnalAdvCapDoc*>(doc);
    ASSERT_FALSE(projectOpen);
    if (pane) {
        EXPECT_TRUE(pane->GetRows().empty()) << "rows left over the freed program";
        EXPECT_EQ(pane->GetProgramList(), nullptr);
    }
    EXPECT_TRUE(PumpUntil([&] { return !pane; })) << "the window goes when the program is idle";
}

// File > Save while the program is shown split by split writes the
// program's transfers, byte for byte what the project holds shown transfer
// by transfer; the editor shows the splits again afterwards, and the split
// view is the settings' flag.
TEST_F(AdvCaptureProgramPage, SavedWhileShownSplitBySplitTheFileHoldsTheTransfers)
{
    namespace fs = std::filesystem;
    CAnalAdvCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    CAnalAdvCapDoc* doc = view->GetProject();
    CAnalAdvCapSettings& settings = doc->GetSettings();
    CExrProgramPane* pane = ShowProgramPage(view);
    ASSERT_NE(pane, nullptr);
    UseTransferPopup(pane, {WXK_DOWN, WXK_RETURN});
    ASSERT_TRUE(PumpUntil([&] { return settings.m_transfers.GetCount() == 1; }));
    UseTransferPopup(pane, {WXK_DOWN, WXK_DOWN, WXK_RETURN});
    ASSERT_TRUE(PumpUntil([&] { return settings.m_transfers.GetCount() == 2; }));

    // The view button there and back (each resets the cursor), then the
    // project's bytes shown transfer by transfer.
    wxWindow* viewButton = pane->GetControl(CExrProgramPane::IdViewToggle);
    ASSERT_NE(viewButton, nullptr);
    testsupport::ClickControl(viewButton);
    ASSERT_TRUE(PumpUntil([&] { return settings.m_nTransferView == 0; }));
    testsupport::ClickControl(viewButton);
    ASSERT_TRUE(PumpUntil([&] { return settings.m_nTransferView == 1; }));
    ASSERT_EQ(settings.m_transfers.GetCount(), 2);
    const fs::path reference = m_home->Root() / "reference.acp";
    ASSERT_TRUE(platform::SaveArchiveFile(reference.c_str(), [&](CArchive& ar) { doc->Serialize(ar); }));

    testsupport::ClickControl(viewButton);
    ASSERT_TRUE(PumpUntil([&] { return settings.m_nTransferView == 0; }));
    const int splits = settings.m_transfers.GetCount();
    ASSERT_GT(splits, 2) << "one transfer a split";
    EXPECT_FALSE(pane->GetControl(CExrProgramPane::IdTransferPopup)->IsEnabled());

    const fs::path folder = m_home->Root() / "projects";
    fs::create_directories(folder);
    const fs::path file = folder / "program.acp";
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.string(), "program.acp"); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save"}));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(file) && !doc->IsModified(); }))
        << (boxes->Count() ? boxes->Last().text : "");
    PumpFor(200);
    EXPECT_EQ(boardrun::readText(file.string()), boardrun::readText(reference.string()))
        << "the file holds what the project holds shown transfer by transfer";
    EXPECT_EQ(settings.m_nTransferView, 0u) << "still shown split by split";
    EXPECT_EQ(settings.m_transfers.GetCount(), splits);
    EXPECT_FALSE(pane->GetControl(CExrProgramPane::IdTransferPopup)->IsEnabled());
    EXPECT_EQ(pane->GetCanvas()->GetRowSelection().GetSize(), 0);

    CAnalAdvCapDoc read;
    ASSERT_TRUE(read.OnOpenDocument(file.c_str()));
    ASSERT_EQ(read.GetSettings().m_transfers.GetCount(), 2);
    EXPECT_EQ(read.GetSettings().m_transfers.GetAt(0)->GetType(), CUSBTransfer::TypeControl);
    EXPECT_EQ(read.GetSettings().m_transfers.GetAt(1)->GetType(), CUSBTransfer::TypeBulkIn);
    EXPECT_EQ(read.GetSettings().m_nTransferView, 1u) << "a project opens shown transfer by transfer";
}

// --- a run of the program on the simulated board ---------------------------------------------

class AdvCaptureProgramRun : public AdvCaptureProgramPage
{
protected:
    void SetUp() override
    {
        m_install = std::make_unique<boardrun::CInstalledDataCopy>();
        AdvCaptureProgramPage::SetUp();
    }
    void TearDown() override
    {
        AdvCaptureProgramPage::TearDown();
        m_install.reset();
    }
    std::unique_ptr<boardrun::CInstalledDataCopy> m_install;
};

// A program made on the Exerciser Program tab (a CONTROL and a BULK OUT
// transfer from the transfer button's popup) and Run: the board's exerciser
// memory holds what the compiler makes of the project's program.
TEST_F(AdvCaptureProgramRun, RunWritesTheCompiledProgramIntoTheBoardsExerciserMemory)
{
    namespace fs = std::filesystem;
    COstrelvaApp& app = *m_app->GetApplication();
    boardrun::CaptureBoard board(app, capture_test::ScriptExampleSession, 0);
    ASSERT_TRUE(board.Ready());
    boardrun::InstallBitstreams(app);
    CAnalAdvCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr) << "Alt+F9 opened no advanced capture window";
    CAnalAdvCapSettings& settings = view->GetProject()->GetSettings();
    settings.m_bWholeMemory = TRUE;
    settings.m_dwSampleCount = static_cast<DWORD>(board.RecordCount());
    settings.m_dwPreTrigger = 0;
    // The sequencer's first state starts the exerciser.
    ASSERT_GT(settings.m_sequencer.GetStateCount(), 1);
    settings.m_sequencer.GetState(1)->SetAction(CSeqState::StartExerciser, 1);
    ASSERT_TRUE(settings.StartsExerciser());
    const fs::path output = m_home->Root() / "program-run.smp";
    auto* field = dynamic_cast<wxTextCtrl*>(view->GetPanel()->FindWindow(CAnalAdvCapFormPanel::ID_OUTPUT_FILE));
    ASSERT_NE(field, nullptr);
    testsupport::ClickControl(field);
    PumpUntil([&] { return wxWindow::FindFocus() == field; });
    field->SelectAll();
    wxUIActionSimulator sim;
    sim.Text(output.string().c_str());
    ASSERT_TRUE(PumpUntil([&] { return settings.m_strSampleOutput == CString(output.string()); }));

    CExrProgramPane* pane = ShowProgramPage(view);
    ASSERT_NE(pane, nullptr);
    UseTransferPopup(pane, {WXK_DOWN, WXK_RETURN});
    ASSERT_TRUE(PumpUntil([&] { return settings.m_transfers.GetCount() == 1; }));
    UseTransferPopup(pane, {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN});
    ASSERT_TRUE(PumpUntil([&] { return settings.m_transfers.GetCount() == 2; }));
    ASSERT_EQ(settings.m_transfers.GetAt(0)->GetType(), CUSBTransfer::TypeControl);
    ASSERT_EQ(settings.m_transfers.GetAt(1)->GetType(), CUSBTransfer::TypeBulkOut);

    // What the compiler makes of the same program, on a copy of the project.
    CAnalPrjSettings copy;
    copy = static_cast<const CAnalPrjSettings&>(settings);
    CTransferList expanded;
    CExrProgramBuilder builder;
    builder.SetProgram(&copy.m_exrProgram);
    builder.SetDataBlockList(&copy.m_dataBlocks);
    builder.SetSpeedCodeTarget(&copy.m_dwSpeedItemCode);
    builder.SetTransferList(&expanded);
    if (copy.m_dwProgramBuilder != 0)
        builder.ExpandWithFrameFill(&copy.m_transfers);
    else
        builder.ExpandToSplits(&copy.m_transfers);
    CExerciserProgramRam image;
    ASSERT_TRUE(image.Allocate() && image.Clear());
    CExrCompiler compiler(&image, &expanded, &copy.m_exrProgram, &copy.m_dataBlocks, FALSE);
    ASSERT_TRUE(compiler.Compile());
    const int used = image.GetUsedBytes();
    ASSERT_GT(used, 16);

    auto* run = dynamic_cast<wxButton*>(view->GetPanel()->FindWindow(CAnalAdvCapFormPanel::ID_RUN));
    ASSERT_NE(run, nullptr);
    testsupport::ClickControl(run);
    bool opened = PumpUntil(
        [&] {
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (doc->GetFilename() == wxString::FromUTF8(output.string()))
                    return true;
            return false;
        });
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    ASSERT_TRUE(opened) << "the run opened no trace";

    const std::vector<std::uint8_t> written = board.Board().Core().Memory(3, 0, static_cast<size_t>(used));
    const std::vector<std::uint8_t> compiled(image.GetBuffer(), image.GetBuffer() + used);
    EXPECT_EQ(written, compiled) << "the board's exerciser memory is not the compiled program";
}

} // namespace
