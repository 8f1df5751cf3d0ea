// The exerciser program editor on its "Exerciser Program" page, as a user
// meets it in a small sheet of the test's own: the transfer button's popup
// adds a CONTROL transfer, Ctrl+T offers the transactions, a right click on
// a row inserts a transaction before it, Delete removes the row at the
// cursor, Ctrl+Z and Ctrl+Y take the program back and forth, Ctrl+I and
// the add/insert button switch the mode, the speed box asks before it
// empties the program, the view button shows the program split by split and
// back, and the full-screen button takes the pane out and back.
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrEditHistory.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/controls/NumericEdit.h"
#include "app/model/USBPacket.h"
#include "app/render/PacketRowRenderer.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"
#include "app/search/SearchDlg.h"
#include "app/model/SearchPattern.h"
#include "app/exerciser/ui/AnalExrSplitsPage.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "app/exerciser/ui/ExrProgramPrinting.h"
#include "app/viewer/RowContextMenus.h"
#include "app/viewer/RowEditControls.h"
#include "app/model/DisplayCell.h"
#include "common/MorvenalEdit.h"
#include "app/viewer/ViewerWiring.h"
#include "platform/MessageBox.h"
#include "app/exerciser/ui/ExrProgramImporting.h"
#include "app/tracedoc/TransfersDoc.h"
#include "support/CaptureSessions.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/PrintToPdf.h"
#include "support/ScriptedTraceFile.h"
#include "support/TempFolder.h"
#include "support/TestHosts.h"
#include "support/MessageAnswers.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/scrolbar.h>
#include <wx/uiaction.h>

namespace {

using B = CExrProgramBuilder;

using CAnswers = testsupport::CMessageAnswers;

// Copies of a program's transfers, to compare programs before and after.
std::vector<std::unique_ptr<CUSBTransfer>> Snapshot(const CTransferList& list)
{
    std::vector<std::unique_ptr<CUSBTransfer>> copies;
    for (int i = 0; i < list.GetCount(); ++i) {
        copies.push_back(std::make_unique<CUSBTransfer>());
        copies.back()->Assign(*list.GetAt(i));
    }
    return copies;
}
bool Same(const CTransferList& list, const std::vector<std::unique_ptr<CUSBTransfer>>& copies)
{
    if (list.GetCount() != static_cast<int>(copies.size()))
        return false;
    for (int i = 0; i < list.GetCount(); ++i)
        if (!(*list.GetAt(i) == *copies[static_cast<size_t>(i)]))
            return false;
    return true;
}

class ProgramEditorPage : public testing::Test
{
protected:
    void SetUp() override
    {
        m_settings = std::make_unique<CAnalPrjSettings>();
        m_settings->SetExerciserSpeed(1);
        m_frame = new wxFrame(nullptr, wxID_ANY, "Program Sheet", wxPoint(30, 30), wxSize(1100, 640));
        auto* sheet = new wxNotebook(m_frame, wxID_ANY);
        m_page = MakeExerciserProgramPage(sheet, nullptr, m_settings.get());
        sheet->AddPage(m_page, CAnalExrSplitsPage::kTitle);
        m_frame->Show();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return Canvas().IsShownOnScreen(); }));
        m_page->OnSetActive();
        testsupport::PumpFor(150);
        m_previous = platform::SetMessageBoxHandler(&m_answers);
    }
    void TearDown() override
    {
        platform::SetMessageBoxHandler(m_previous);
        if (m_frame) {
            EXPECT_TRUE(testsupport::DestroyAndWait(m_frame));
        }
    }

    CExrProgramPane& Pane() { return *m_page->GetPane(); }
    CExrProgramWnd& Canvas() { return *Pane().GetCanvas(); }
    CTransferList& Program() { return m_settings->m_transfers; }
    std::vector<int> Types()
    {
        std::vector<int> types;
        for (int i = 0; i < Program().GetCount(); ++i)
            types.push_back(Program().GetAt(i)->GetType());
        return types;
    }
    // A real click on a toolbar button of the pane.
    void ClickButton(int id)
    {
        wxWindow* button = Pane().GetControl(id);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->IsShownOnScreen()) << id;
        testsupport::ClickControl(button);
    }
    // A real click on a popup button, then the keys into its menu.
    void UsePopupButton(int id, const std::vector<int>& keys, std::vector<std::string>* shown = nullptr)
    {
        wxWindow* button = Pane().GetControl(id);
        ASSERT_NE(button, nullptr);
        const wxRect r = button->GetRect();
        testsupport::UseDropDownMenu(&Pane(), wxPoint(r.x + r.width / 2, r.y + r.height / 2), [&](wxMenu* menu) {
            if (menu && shown)
                for (wxMenuItem* item : menu->GetMenuItems())
                    shown->push_back(item->IsSeparator() ? "-" : item->GetItemLabelText().ToStdString());
            return keys;
        });
    }
    // A real key to the canvas.
    void Key(int key, int modifiers = wxMOD_NONE)
    {
        Canvas().SetFocus();
        testsupport::PumpUntil([&] { return Canvas().HasFocus(); });
        wxUIActionSimulator sim;
        sim.Char(key, modifiers);
        testsupport::PumpFor(200);
    }
    // A real click at a point of the rows.
    void ClickRows(const wxPoint& at, int button = wxMOUSE_BTN_LEFT)
    {
        wxUIActionSimulator sim;
        const wxPoint screen = Canvas().ClientToScreen(at);
        sim.MouseMove(screen);
        testsupport::PumpUntil([&] { return wxGetMousePosition() == screen; });
        sim.MouseClick(button);
        testsupport::PumpFor(200);
    }
    // The middle of the n-th row on screen.
    wxPoint RowPoint(int n)
    {
        Canvas().LayoutRows();
        const auto boxes = Canvas().GetRowBoxes();
        EXPECT_GT(static_cast<int>(boxes.size()), n);
        if (static_cast<int>(boxes.size()) <= n)
            return wxPoint(40, 10);
        const CRect& r = boxes[static_cast<size_t>(n)].rect;
        return wxPoint(r.left + 60, (r.top + r.bottom) / 2);
    }
    void AddTransfer(int type)
    {
        CTracePosition none = exreditor::ProgramPosition(-1);
        Canvas().GetCurrentPosition() = none;
        Canvas().OnMenuCommand(rowmenus::ItemCommandId(5, type, false));
        testsupport::PumpFor(50);
    }

    CTransferRowRenderer* TransferRow()
    {
        return Pane().GetRows().empty() ? nullptr : dynamic_cast<CTransferRowRenderer*>(Pane().GetRows().front().get());
    }
    // The first transaction row of the first transfer, opened by clicks on
    // the expand boxes of the transfer and of the transaction.
    CTransactionRowRenderer* OpenFirstTransaction()
    {
        auto centre = [](const CRect& r) { return wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
        if (!TransferRow())
            return nullptr;
        ClickRows(centre(TransferRow()->GetExpandBox()));
        testsupport::PumpUntil([&] { return TransferRow() && TransferRow()->GetSubRowCount() >= 1; });
        auto transaction = [&]() -> CTransactionRowRenderer* {
            auto* split = TransferRow() ? dynamic_cast<CSplitRowRenderer*>(TransferRow()->GetSubRow(0)) : nullptr;
            return split ? split->GetSubRowOf(0) : nullptr;
        };
        if (!transaction())
            return nullptr;
        ClickRows(centre(transaction()->GetExpandBox()));
        testsupport::PumpUntil([&] { return transaction() && transaction()->GetSubRowOf(0) != nullptr; });
        return transaction();
    }
    // A real right click at a point of the rows: the entries of the item
    // menu that are enabled and checked, then the command chosen (-1: none).
    struct SItemMenu
    {
        std::set<int> enabled;
        std::set<int> checked;
    };
    SItemMenu RightClickItemMenu(const wxPoint& at, int choose = -1)
    {
        SItemMenu read;
        auto* controller = viewerwiring::RowControllerOf(Canvas());
        EXPECT_NE(controller, nullptr);
        if (!controller)
            return read;
        controller->m_chooseCommand = [&](const rowmenus::CMenuModel& menu) {
            for (int id : kItemOptions) {
                if (menu.IsEnabled(id))
                    read.enabled.insert(id);
                if (menu.IsChecked(id))
                    read.checked.insert(id);
            }
            return choose;
        };
        // A few pixels apart each time: two clicks on one point would be
        // taken for a double click.
        m_nMenuClicks = (m_nMenuClicks + 1) % 4;
        ClickRows(at + wxPoint(6 * m_nMenuClicks, 0), wxMOUSE_BTN_RIGHT);
        controller->m_chooseCommand = nullptr;
        return read;
    }
    int m_nMenuClicks = 0;
    // A choice made in the rows' drop-down list as its user makes it: real
    // arrow keys from the entry shown to the one with the text, then Enter.
    bool ChooseInList(const wxString& text)
    {
        CMorvenalComboBox* combo = Canvas().GetComboList().GetControl();
        const int n = combo ? combo->FindString(text) : wxNOT_FOUND;
        if (n == wxNOT_FOUND)
            return false;
        const int from = combo->GetSelection() == wxNOT_FOUND ? 0 : combo->GetSelection();
        wxUIActionSimulator sim;
        for (int i = from; i != n; i += n > from ? 1 : -1) {
            sim.Char(n > from ? WXK_DOWN : WXK_UP);
            testsupport::PumpFor(60);
        }
        sim.Char(WXK_RETURN);
        testsupport::PumpFor(200);
        return true;
    }
    // A click on the rows' empty part ends the choice in the list.
    void EndListChoice()
    {
        ClickRows(wxPoint(30, Canvas().GetClientSize().y - 12));
        testsupport::PumpUntil([&] { return !Canvas().GetComboList().IsShown(); });
    }
    static constexpr int kItemOptions[] = {rowmenus::kStartLoop, rowmenus::kEndLoop,   rowmenus::kBookmarks,
                                           rowmenus::kRetry,     rowmenus::kBitWidth,  rowmenus::kHasBitStuff,
                                           rowmenus::kHasEOP};

    std::unique_ptr<CAnalPrjSettings> m_settings;
    wxFrame* m_frame = nullptr;
    CAnalExrSplitsPage* m_page = nullptr;
    CAnswers m_answers;
    platform::IMessageBoxHandler* m_previous = nullptr;
};

TEST_F(ProgramEditorPage, TransferPopupAddsAControlTransferAndUndoRedoTakeItBackAndForth)
{
    std::vector<std::string> shown;
    UsePopupButton(CExrProgramPane::IdTransferPopup, {WXK_DOWN, WXK_RETURN}, &shown);
    // At full speed the split transfers are not offered.
    EXPECT_EQ(shown, (std::vector<std::string>{"CONTROL", "BULK IN", "BULK OUT", "INT IN", "INT OUT", "ISO IN", "ISO OUT"}));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Program().GetCount() == 1; })) << "CONTROL was chosen";
    EXPECT_EQ(Types(), std::vector<int>{CUSBTransfer::TypeControl});
    EXPECT_EQ(Pane().GetRows().size(), 1u) << "the new transfer is on screen";
    EXPECT_TRUE(Pane().GetControl(CExrProgramPane::IdUndo)->IsEnabled());
    EXPECT_FALSE(Pane().GetControl(CExrProgramPane::IdRedo)->IsEnabled());
    EXPECT_EQ(Pane().GetXCursor()->GetTransferIndex(), 0);
    const auto after = Snapshot(Program());

    // The rows are drawn: the canvas is no longer all background.
    const wxImage image = testsupport::CaptureScreen(
        wxRect(Canvas().GetScreenPosition(), wxSize(Canvas().GetClientSize().x, 40)));
    int other = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) != 0xF0 || image.GetGreen(x, y) != 0xF0)
                ++other;
    EXPECT_GT(other, 200) << "the transfer's row is drawn";

    Key('Z', wxMOD_CONTROL);
    EXPECT_EQ(Program().GetCount(), 0) << "the program before the add";
    EXPECT_TRUE(Pane().GetControl(CExrProgramPane::IdRedo)->IsEnabled());
    EXPECT_FALSE(Pane().GetControl(CExrProgramPane::IdUndo)->IsEnabled());
    EXPECT_EQ(Pane().GetAddMode(), 1);
    Key('Y', wxMOD_CONTROL);
    EXPECT_TRUE(Same(Program(), after)) << "the program after the add";
    // With Undo disabled by now nothing more happens.
    Key('Y', wxMOD_CONTROL);
    EXPECT_TRUE(Same(Program(), after));
}

// The program's printout begun as the toolkit's preview begins it (page 0,
// no range named) numbers its first page 1, as a print does.
TEST_F(ProgramEditorPage, APreviewedPrintoutNumbersItsFirstPageOne)
{
    UsePopupButton(CExrProgramPane::IdTransferPopup, {WXK_DOWN, WXK_RETURN});
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Program().GetCount() == 1; }));
    testsupport::TempFolder folder;
    for (const testsupport::EPdfBegin begin : {testsupport::EPdfBegin::AsPrinter, testsupport::EPdfBegin::AsPreview}) {
        SCOPED_TRACE(begin == testsupport::EPdfBegin::AsPreview ? "preview" : "printer");
        CExrProgramPrintout printout(&Pane());
        const std::string pdf = folder.Path("program.pdf");
        ASSERT_TRUE(testsupport::printToPdf(printout, pdf, 0, 0, begin));
        const std::string text = testsupport::pdfText(pdf, 1, 1);
        EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
        EXPECT_EQ(text.find("Page 2"), std::string::npos) << text;
    }
}

TEST_F(ProgramEditorPage, CtrlTOffersTheTransactionsAndSetupIsAdded)
{
    std::vector<std::string> offered;
    Pane().m_choosePopup = [&](int button, const std::vector<std::pair<int, CString>>& entries) {
        EXPECT_EQ(button, CExrProgramPane::IdTransactionPopup);
        int setup = -1;
        for (const auto& [command, label] : entries) {
            offered.push_back(command ? label.str() : "-");
            if (label.str() == std::string("SETUP"))
                setup = command;
        }
        return setup;
    };
    Key('T', wxMOD_CONTROL);
    Pane().m_choosePopup = nullptr;
    ASSERT_FALSE(offered.empty()) << "Ctrl+T opened the transaction popup";
    EXPECT_EQ(offered.front(), "BULK IN");
    ASSERT_EQ(Program().GetCount(), 1);
    const CUSBTransfer* t = Program().GetAt(0);
    ASSERT_EQ(t->GetSplitCount(), 1);
    EXPECT_EQ(t->GetSplitAt(0)->GetTransactionAt(0)->GetType(), CUSBTransaction::TypeSetup);
}

TEST_F(ProgramEditorPage, RightClickInsertsBeforeTheRowAndDeleteRemovesTheCursorRow)
{
    AddTransfer(CUSBTransfer::TypeBulkIn);
    AddTransfer(CUSBTransfer::TypeBulkOut);
    Pane().FillRows(TRUE, FALSE);
    testsupport::PumpFor(100);
    ASSERT_EQ(Pane().GetRows().size(), 2u);

    // A right click on the second row, "&Insert" > "&Transaction" > "BULK IN".
    auto* controller = viewerwiring::RowControllerOf(Canvas());
    ASSERT_NE(controller, nullptr);
    const int insertBulkIn = rowmenus::ItemCommandId(3, 0, true);
    bool offered = false;
    bool laterDisabled = false;
    controller->m_chooseCommand = [&](const rowmenus::CMenuModel& menu) {
        const rowmenus::SMenuItem* insert = nullptr;
        for (const auto& item : menu.Items())
            if (item.popup && item.text.str() == std::string("&Insert"))
                insert = &item;
        if (insert)
            for (const auto& sub : insert->children)
                if (sub.popup && sub.text.str() == std::string("&Transaction"))
                    for (const auto& entry : sub.children)
                        offered = offered || entry.id == insertBulkIn;
        laterDisabled = !menu.IsEnabled(rowmenus::kPaste);
        return offered ? insertBulkIn : -1;
    };
    ClickRows(RowPoint(1), wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(laterDisabled) << "Paste has nothing to take: disabled";
    controller->m_chooseCommand = nullptr;
    ASSERT_TRUE(offered) << "the row's popup offers Insert > Transaction > BULK IN";
    ASSERT_EQ(Program().GetCount(), 3);
    EXPECT_EQ(Program().GetAt(0)->GetType(), CUSBTransfer::TypeBulkIn);
    EXPECT_EQ(Program().GetAt(1)->GetType(), CUSBTransfer::TypeNone) << "the new transaction, before the row";
    EXPECT_EQ(Program().GetAt(2)->GetType(), CUSBTransfer::TypeBulkOut);

    // A click on the last row puts the cursor there; Delete removes it.
    ClickRows(RowPoint(2));
    ASSERT_EQ(Pane().GetXCursor()->GetTransferIndex(), 2);
    Key(WXK_DELETE);
    EXPECT_EQ(Types(), (std::vector<int>{CUSBTransfer::TypeBulkIn, CUSBTransfer::TypeNone}));
    // The keypad's point deletes too.
    ClickRows(RowPoint(1));
    Key(WXK_NUMPAD_DECIMAL);
    EXPECT_EQ(Types(), std::vector<int>{CUSBTransfer::TypeBulkIn});
    // Undo twice brings both back in their places.
    Key('Z', wxMOD_CONTROL);
    Key('Z', wxMOD_CONTROL);
    EXPECT_EQ(Types(), (std::vector<int>{CUSBTransfer::TypeBulkIn, CUSBTransfer::TypeNone, CUSBTransfer::TypeBulkOut}));
}

TEST_F(ProgramEditorPage, AddInsertModeFollowsTheCursorAndSurvivesLeavingThePage)
{
    // Without an item under the cursor the button does nothing.
    ClickButton(CViewerPane::IdAddInsertToggle);
    EXPECT_EQ(Pane().GetAddMode(), 1);
    AddTransfer(CUSBTransfer::TypeBulkIn);
    Pane().FillRows(TRUE, FALSE);
    ClickRows(RowPoint(0));
    Key('I', wxMOD_CONTROL);
    EXPECT_EQ(Pane().GetAddMode(), 0);
    // Insert mode: the transfer popup inserts before the cursor's transfer.
    UsePopupButton(CExrProgramPane::IdTransferPopup, {WXK_DOWN, WXK_RETURN});
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Program().GetCount() == 2; }));
    EXPECT_EQ(Types(), (std::vector<int>{CUSBTransfer::TypeControl, CUSBTransfer::TypeBulkIn}));
    // Leaving the page and coming back keeps the choice.
    m_page->OnKillActive();
    m_page->OnSetActive();
    EXPECT_EQ(Pane().GetAddMode(), 0);
    ClickButton(CViewerPane::IdAddInsertToggle);
    EXPECT_EQ(Pane().GetAddMode(), 1);
}

TEST_F(ProgramEditorPage, SpeedBoxAsksBeforeItEmptiesTheProgram)
{
    AddTransfer(CUSBTransfer::TypeBulkIn);
    auto* speed = dynamic_cast<wxChoice*>(Pane().GetControl(CViewerPane::IdSpeedCombo));
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->GetStringSelection(), "Full/Low Speed");
    auto choose = [&](int selection) {
        speed->SetSelection(selection);
        wxCommandEvent event(wxEVT_CHOICE, speed->GetId());
        event.SetEventObject(speed);
        event.SetInt(selection);
        speed->ProcessWindowEvent(event);
        testsupport::PumpFor(100);
    };
    m_answers.answer = IDCANCEL;
    choose(0);
    ASSERT_EQ(m_answers.texts, std::vector<std::string>{CExrProgramPane::kSpeedQuestion});
    EXPECT_EQ(Program().GetCount(), 1) << "Cancel keeps the program";
    EXPECT_EQ(speed->GetSelection(), 1);
    EXPECT_EQ(m_settings->GetExerciserSpeed(), 1);

    m_answers.answer = IDOK;
    choose(0);
    EXPECT_EQ(Program().GetCount(), 0);
    EXPECT_EQ(m_settings->GetExerciserSpeed(), 0);
    EXPECT_EQ(m_settings->m_dwSpeedItemCode, static_cast<DWORD>(B::CommandHighSpeedTiming));
    EXPECT_FALSE(Pane().GetControl(CExrProgramPane::IdUndo)->IsEnabled()) << "the history went with the program";
    // At high speed the split popup is offered.
    EXPECT_TRUE(Pane().GetControl(CExrProgramPane::IdSplitPopup)->IsEnabled());
}

TEST_F(ProgramEditorPage, ViewButtonShowsTheProgramSplitBySplitAndBack)
{
    m_settings->SetExerciserSpeed(0);
    m_page->OnSetActive();
    AddTransfer(CUSBTransfer::TypeControl);
    AddTransfer(CUSBTransfer::TypeBulkIn);
    const auto before = Snapshot(Program());
    int splits = 0;
    for (int i = 0; i < Program().GetCount(); ++i)
        splits += Program().GetAt(i)->GetSplitCount();
    ASSERT_GT(splits, 2);

    ClickButton(CExrProgramPane::IdViewToggle);
    EXPECT_EQ(Program().GetCount(), splits) << "one row per split";
    EXPECT_FALSE(Pane().IsTransferView());
    EXPECT_FALSE(Pane().GetControl(CExrProgramPane::IdTransferPopup)->IsEnabled());
    // Saving shows it transfer by transfer and then split by split again.
    m_page->SetSaveView(true);
    EXPECT_TRUE(Same(Program(), before));
    m_page->SetSaveView(false);
    EXPECT_EQ(Program().GetCount(), splits);
    EXPECT_FALSE(Pane().IsTransferView());

    ClickButton(CExrProgramPane::IdViewToggle);
    EXPECT_TRUE(Pane().IsTransferView());
    EXPECT_TRUE(Same(Program(), before));
    EXPECT_TRUE(Pane().GetControl(CExrProgramPane::IdTransferPopup)->IsEnabled());
}

// The split view is the settings': a page made on settings that say split
// view shows their program split by split, and its view button writes the
// flag back.
TEST_F(ProgramEditorPage, APageOnSettingsInSplitViewShowsTheProgramSplitBySplit)
{
    AddTransfer(CUSBTransfer::TypeControl);
    ASSERT_EQ(Program().GetCount(), 1);
    const auto before = Snapshot(Program());
    const int splits = Program().GetAt(0)->GetSplitCount();
    ASSERT_GT(splits, 1);
    auto* sheet = dynamic_cast<wxNotebook*>(m_page->GetParent());
    ASSERT_NE(sheet, nullptr);
    sheet->SetSelection(0);
    m_settings->m_nTransferView = 0;
    CAnalExrSplitsPage* second = MakeExerciserProgramPage(sheet, nullptr, m_settings.get());
    sheet->AddPage(second, "Second");
    sheet->SetSelection(1);
    testsupport::PumpFor(150);
    CExrProgramPane& pane = *second->GetPane();
    EXPECT_FALSE(pane.IsTransferView());
    EXPECT_EQ(m_settings->m_nTransferView, 0u);
    EXPECT_EQ(Program().GetCount(), splits) << "one transfer a split";
    EXPECT_FALSE(pane.GetControl(CExrProgramPane::IdTransferPopup)->IsEnabled());

    wxWindow* button = pane.GetControl(CExrProgramPane::IdViewToggle);
    ASSERT_TRUE(button && button->IsShownOnScreen());
    testsupport::ClickControl(button);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return m_settings->m_nTransferView == 1; }));
    EXPECT_TRUE(Same(Program(), before));
    EXPECT_TRUE(Pane().IsTransferView()) << "both pages read the settings' flag";
    sheet->DeletePage(1);
    testsupport::PumpFor(50);
}

TEST_F(ProgramEditorPage, FullScreenButtonAndMenuTakeThePaneOutAndBack)
{
    AddTransfer(CUSBTransfer::TypeBulkIn);
    ClickButton(CViewerPane::kFullViewButton);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Pane().IsFullScreen() != FALSE; }));
    EXPECT_NE(wxGetTopLevelParent(&Pane()), m_frame);
    // The background popup's "View &Full Screen" brings it back.
    auto* controller = viewerwiring::RowControllerOf(Canvas());
    ASSERT_NE(controller, nullptr);
    bool offered = false;
    controller->m_chooseCommand = [&](const rowmenus::CMenuModel& menu) {
        offered = menu.Find(rowmenus::kViewFullScreen) != nullptr;
        return offered ? int(rowmenus::kViewFullScreen) : -1;
    };
    testsupport::PumpFor(300);
    ClickRows(wxPoint(Canvas().GetClientSize().x - 12, Canvas().GetClientSize().y - 12), wxMOUSE_BTN_RIGHT);
    controller->m_chooseCommand = nullptr;
    EXPECT_TRUE(offered);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Pane().IsFullScreen() == FALSE; }));
    EXPECT_EQ(wxGetTopLevelParent(&Pane()), m_frame);
    // The page's own full-screen command (the sheet's View > Full Screen).
    m_page->ToggleFullScreen();
    EXPECT_TRUE(Pane().IsFullScreen());
    m_page->ToggleFullScreen();
    EXPECT_FALSE(Pane().IsFullScreen());
}

TEST_F(ProgramEditorPage, DeviceEmulationProgramAtHighSpeedIsTimedAtHighSpeed)
{
    m_settings->SetExerciserSpeed(0);
    m_settings->m_dwSpeedItemCode = B::CommandFullSpeedTiming;
    Pane().SetDeviceEmulationProgram(TRUE);
    m_page->OnSetActive();
    EXPECT_EQ(m_settings->m_dwSpeedItemCode, static_cast<DWORD>(B::CommandHighSpeedTiming));
    EXPECT_FALSE(Pane().GetControl(CExrProgramPane::IdTransferPopup)->IsEnabled());
    m_settings->SetExerciserSpeed(1);
    m_page->OnSetActive();
    EXPECT_EQ(m_settings->m_dwSpeedItemCode, static_cast<DWORD>(B::CommandFullSpeedTiming));
}

TEST_F(ProgramEditorPage, AFieldCommittedByEnterIsOneStepThatUndoTakesBack)
{
    AddTransfer(CUSBTransfer::TypeControl);
    Pane().FillRows(TRUE, FALSE);
    testsupport::PumpFor(100);
    auto transferRow = [&]() -> CTransferRowRenderer* {
        return Pane().GetRows().empty() ? nullptr : dynamic_cast<CTransferRowRenderer*>(Pane().GetRows().front().get());
    };
    auto centre = [](const CRect& r) { return wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    ASSERT_NE(transferRow(), nullptr);
    // Clicks on the expand boxes open the transfer, then its setup stage.
    ClickRows(centre(transferRow()->GetExpandBox()));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return transferRow() && transferRow()->GetSubRowCount() >= 2; }));
    auto setupRow = [&]() -> CTransactionRowRenderer* {
        auto* split = transferRow() ? dynamic_cast<CSplitRowRenderer*>(transferRow()->GetSubRow(0)) : nullptr;
        return split ? split->GetSubRowOf(0) : nullptr;
    };
    ASSERT_NE(setupRow(), nullptr);
    ClickRows(centre(setupRow()->GetExpandBox()));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return setupRow() && setupRow()->GetSubRowOf(0) != nullptr; }));
    CPacketRowRenderer* token = setupRow()->GetSubRowOf(0);
    CCellEditor* address = token->FindOwnCell(CUSBPacket::FieldAddress);
    ASSERT_NE(address, nullptr);
    const auto before = Snapshot(Program());

    ClickRows(centre(address->GetValueRect()));
    CNumericEdit* box = Canvas().GetEditBox().GetControl();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return box && box->IsShown(); }));
    box->SelectAll();
    wxUIActionSimulator sim;
    sim.Text("1A");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return box->GetValue() == "1A"; }));
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !box->IsShown(); }));
    EXPECT_EQ(Program().GetAt(0)->GetDeviceAddress(), 0x1A);
    CExrEditHistory& history = *Canvas().GetEditHistory();
    ASSERT_EQ(history.GetUndoCount(), 2) << "the add and the one modify step";
    EXPECT_EQ(history.GetNewestStep()->action, CExrEditHistory::ActionModify);

    Key('Z', wxMOD_CONTROL);
    ASSERT_EQ(Program().GetCount(), 1);
    EXPECT_EQ(Program().GetAt(0)->GetDeviceAddress(), 0) << "Undo takes the edit back";
    EXPECT_EQ(Program().GetAt(0)->GetSetupDataText(2), before.front()->GetSetupDataText(2));
    EXPECT_EQ(history.GetUndoCount(), 1);
}

TEST_F(ProgramEditorPage, ScrollBarMovesThroughALongProgram)
{
    Pane().SetRepeatCount(60);
    AddTransfer(CUSBTransfer::TypeBulkIn);
    ASSERT_EQ(Program().GetCount(), 60);
    wxScrollBar* bar = Pane().GetVScrollBar();
    ASSERT_NE(bar, nullptr);
    // An Add brings the end of the program into view.
    EXPECT_GT(bar->GetThumbPosition(), 0);
    EXPECT_EQ(Pane().GetRows().back()->GetRecordIndex(), 59);
    // Back to the top, then a real click on the bar's lower arrow: one row.
    bar->SetThumbPosition(0);
    Pane().FillRows(TRUE, FALSE);
    EXPECT_EQ(Pane().GetRows().front()->GetRecordIndex(), 0);
    const wxRect r = bar->GetScreenRect();
    testsupport::ClickAtScreen(wxPoint(r.x + r.width / 2, r.GetBottom() - 5));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return bar->GetThumbPosition() > 0; }));
    EXPECT_EQ(Pane().GetRows().front()->GetRecordIndex(), bar->GetThumbPosition()) << "one row per transfer";
}

// The rows the bar scrolls through follow a transfer opened by a click and
// transfers added afterwards.
TEST_F(ProgramEditorPage, ScrollingFollowsAnOpenedTransferAndAddedOnes)
{
    Pane().SetRepeatCount(40);
    AddTransfer(CUSBTransfer::TypeControl);
    ASSERT_EQ(Program().GetCount(), 40);
    wxScrollBar* bar = Pane().GetVScrollBar();
    bar->SetThumbPosition(0);
    Pane().FillRows(TRUE, FALSE);
    auto firstRow = [&]() -> CTransferRowRenderer* {
        return Pane().GetRows().empty() ? nullptr : dynamic_cast<CTransferRowRenderer*>(Pane().GetRows().front().get());
    };
    ASSERT_NE(firstRow(), nullptr);
    const CRect box = firstRow()->GetExpandBox();
    ClickRows(wxPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return firstRow() && firstRow()->GetSubRowCount() >= 2; }));
    const int open = Program().GetAt(0)->GetRowCount(Pane().GetDisplaySettings(), nullptr);
    ASSERT_GT(open, 2);
    const int range = bar->GetRange();
    ASSERT_EQ(bar->GetThumbPosition(), 0);

    // A click low on the bar scrolls down; the row on top is the one the
    // counts give, the opened transfer's rows included (one row each for
    // the closed transfers after it).
    const wxRect r = bar->GetScreenRect();
    testsupport::ClickAtScreen(wxPoint(r.x + r.width / 2, r.GetBottom() - 5));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return bar->GetThumbPosition() > 0; }));
    const int top = bar->GetThumbPosition();
    ASSERT_NE(firstRow(), nullptr);
    EXPECT_EQ(firstRow()->GetRecordIndex(), top < open ? 0 : 1 + top - open) << "scrolled to row " << top;
    EXPECT_EQ(Pane().GetFirstRowOffset(), top < open ? top : 0);

    // Ten more transfers: the bar's range grows by their rows.
    Pane().SetRepeatCount(10);
    AddTransfer(CUSBTransfer::TypeBulkIn);
    ASSERT_EQ(Program().GetCount(), 50);
    EXPECT_EQ(bar->GetRange(), range + 10);
    EXPECT_EQ(Pane().GetRows().back()->GetRecordIndex(), 49);
}

TEST_F(ProgramEditorPage, SearchFromTheBackgroundPopupFindsAnItemOfTheProgram)
{
    AddTransfer(CUSBTransfer::TypeControl);
    AddTransfer(CUSBTransfer::TypeBulkIn);
    Pane().FillRows(TRUE, FALSE);
    testsupport::PumpFor(100);
    // The criterion the dialog starts from: an IN token.
    CSearchPattern& criterion = Pane().GetDisplaySettings()->GetSearchCriterion();
    criterion = CSearchPattern();
    criterion.m_bPids = TRUE;
    criterion.m_pidSlots[2] = CUSBPacket::PidIn;
    auto* controller = viewerwiring::RowControllerOf(Canvas());
    ASSERT_NE(controller, nullptr);
    bool offered = false;
    controller->m_chooseCommand = [&](const rowmenus::CMenuModel& menu) {
        offered = menu.IsEnabled(rowmenus::kSearch);
        return offered ? int(rowmenus::kSearch) : -1;
    };
    bool opened = false;
    ASSERT_TRUE(testsupport::WithModalDialog<CSearchDlg>(
        [&](CSearchDlg& dialog) {
            opened = true;
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] { ClickRows(wxPoint(Canvas().GetClientSize().x - 12, Canvas().GetClientSize().y - 12), wxMOUSE_BTN_RIGHT); }));
    controller->m_chooseCommand = nullptr;
    EXPECT_TRUE(offered) << "the background popup offers Search";
    ASSERT_TRUE(opened);
    // The search went through the program and found its first IN token.
    const CTracePosition hit = Canvas().GetSearchHit();
    const CUSBTransfer* transfer = Program().GetAt(hit.GetTransferIndex());
    ASSERT_NE(transfer, nullptr) << "a hit in the program";
    const CUSBSplit* split = transfer->GetSplitAt(hit.GetSplitIndex());
    ASSERT_NE(split, nullptr);
    const CUSBTransaction* transaction = split->GetTransactionAt(hit.GetTransactionIndex());
    ASSERT_NE(transaction, nullptr);
    const CUSBPacket* packet = transaction->GetPacketAt(hit.GetPacketIndex());
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->GetPid(), CUSBPacket::PidIn);
    criterion = CSearchPattern();
}

// The item menu follows the item under the click: the options the builder
// allows there are enabled (a device's handshake has no bit width, EOP or
// bit stuffing; Bit Width only below high speed), and the item's marks are
// checked once set.
TEST_F(ProgramEditorPage, ItemMenuFollowsTheItemUnderTheClick)
{
    using namespace rowmenus;
    struct SSpeedCase
    {
        int speed;
        std::set<int> tokenEnabled;
    };
    const SSpeedCase cases[] = {
        {1, {kStartLoop, kEndLoop, kBookmarks, kBitWidth, kHasBitStuff, kHasEOP}},
        {0, {kStartLoop, kEndLoop, kBookmarks, kHasBitStuff, kHasEOP}},
    };
    for (const SSpeedCase& c : cases) {
        SCOPED_TRACE(c.speed ? "full speed" : "high speed");
        Pane().ClearRows();
        Program().RemoveAll();
        Pane().ClearEditHistory();
        m_settings->SetExerciserSpeed(c.speed);
        m_page->OnSetActive();
        AddTransfer(CUSBTransfer::TypeBulkOut);
        Pane().FillRows(TRUE, FALSE);
        testsupport::PumpFor(100);
        ASSERT_NE(OpenFirstTransaction(), nullptr);
        // The rows are made again after each command: found anew each time.
        auto transaction = [&]() -> CTransactionRowRenderer* {
            auto* split = TransferRow() ? dynamic_cast<CSplitRowRenderer*>(TransferRow()->GetSubRow(0)) : nullptr;
            return split ? split->GetSubRowOf(0) : nullptr;
        };
        CUSBTransaction* stage = Program().GetAt(0)->GetSplitAt(0)->GetTransactionAt(0);
        const int last = stage->GetPacketCount() - 1;
        CUSBPacket* token = stage->GetPacketAt(0);
        CUSBPacket* handshake = stage->GetPacketAt(last);
        ASSERT_EQ(token->GetPid(), CUSBPacket::PidOut);
        ASSERT_EQ(handshake->GetPid(), CUSBPacket::PidAck);
        ASSERT_FALSE(handshake->IsHostPacket()) << "the device sends the handshake";
        auto pointOf = [&](int packet) {
            CPacketRowRenderer* row = transaction() ? transaction()->GetSubRowOf(packet) : nullptr;
            EXPECT_NE(row, nullptr) << "packet row " << packet;
            const CRect box = row ? row->GetRect() : CRect();
            return wxPoint(box.left + 80, (box.top + box.bottom) / 2);
        };

        // The device's handshake: only the loops and the bookmark; its
        // options are shown as they stand.
        const SItemMenu onHandshake = RightClickItemMenu(pointOf(last));
        EXPECT_EQ(onHandshake.enabled, (std::set<int>{kStartLoop, kEndLoop, kBookmarks}));
        std::set<int> handshakeMarks;
        if (handshake->HasEOP())
            handshakeMarks.insert(kHasEOP);
        if (handshake->HasBitStuff())
            handshakeMarks.insert(kHasBitStuff);
        EXPECT_EQ(onHandshake.checked, handshakeMarks);

        // The host's token: Start Loop is checked afterwards, and Has EOP
        // follows the packet's option both ways.
        const SItemMenu onToken = RightClickItemMenu(pointOf(0), kStartLoop);
        EXPECT_EQ(onToken.enabled, c.tokenEnabled);
        ASSERT_TRUE(token->IsLoopStart()) << "Start Loop set the loop on the token";
        const bool eopBefore = token->HasEOP() != FALSE;
        const SItemMenu afterLoop = RightClickItemMenu(pointOf(0), kHasEOP);
        EXPECT_EQ(afterLoop.checked.count(kStartLoop), 1u);
        EXPECT_EQ(afterLoop.checked.count(kHasEOP), eopBefore ? 1u : 0u);
        ASSERT_NE(token->HasEOP() != FALSE, eopBefore);
        const SItemMenu afterEop = RightClickItemMenu(pointOf(0));
        EXPECT_EQ(afterEop.checked.count(kHasEOP), eopBefore ? 0u : 1u);

        // The transaction's own line, on its name: Retry enabled and checked
        // by the transaction's option (a new transaction retries), toggled
        // by the command. (Between the expand box and the name lies the
        // tree's arrow, no cell of the item: a right click there gives the
        // background menu.)
        ASSERT_NE(transaction(), nullptr);
        const CRect name = transaction()->GetHeaderCell().GetCellRect();
        ASSERT_GT(name.Width(), 40);
        const wxPoint line(name.left + 10, (name.top + name.bottom) / 2);
        const bool retryBefore = stage->GetOptionFlag() != FALSE;
        auto marks = [](bool retry) {
            // Its token starts the loop.
            return retry ? std::set<int>{kStartLoop, kRetry} : std::set<int>{kStartLoop};
        };
        const SItemMenu onTransaction = RightClickItemMenu(line, kRetry);
        EXPECT_EQ(onTransaction.enabled.count(kRetry), 1u);
        EXPECT_EQ(onTransaction.enabled.count(kBitWidth), 0u);
        EXPECT_EQ(onTransaction.checked, marks(retryBefore));
        ASSERT_NE(stage->GetOptionFlag() != FALSE, retryBefore) << "Retry toggled the transaction's option";
        EXPECT_EQ(RightClickItemMenu(line).checked, marks(!retryBefore));
    }
}

// A Type chosen in its drop-down list is one modify step, as a field typed
// and committed by Enter is: Ctrl+Z gives the transfer as it was (the
// transfer added before stays), Ctrl+Y the choice. The list is as tall as
// its field: the row below stays readable.
TEST_F(ProgramEditorPage, ATypeChosenInItsListIsOneStepThatUndoAndRedoTakeBackAndForth)
{
    AddTransfer(CUSBTransfer::TypeControl);
    AddTransfer(CUSBTransfer::TypeBulkIn);
    Pane().FillRows(TRUE, FALSE);
    testsupport::PumpFor(100);
    ASSERT_EQ(Pane().GetRows().size(), 2u);
    auto typeCell = [&]() -> CCellEditor* {
        CCellEditor* cell = TransferRow() ? TransferRow()->FindCell(34, CDisplayCell::TransferFieldFlag) : nullptr;
        return cell && cell->IsVisible() ? cell : nullptr;
    };
    ASSERT_NE(typeCell(), nullptr) << "the control transfer shows its Type cell";
    ASSERT_EQ(Program().GetAt(0)->GetSetupType(), 0) << "a standard request";
    const auto before = Snapshot(Program());
    CExrEditHistory& history = *Canvas().GetEditHistory();
    const int steps = history.GetUndoCount();

    const CRect field = typeCell()->GetValueRect();
    ClickRows(wxPoint((field.left + field.right) / 2, (field.top + field.bottom) / 2));
    CRowComboList& list = Canvas().GetComboList();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list.IsShown(); }));
    const CRect shown = list.GetRect();
    EXPECT_EQ(shown.top, field.top);
    EXPECT_LE(shown.Height(), field.Height()) << "the list's box is as tall as its field";
    const CRect next = Pane().GetRows()[1]->GetRect();
    EXPECT_LT(shown.bottom, next.top) << "the row below is not covered";

    ASSERT_TRUE(ChooseInList("Vendor"));
    EndListChoice();
    ASSERT_EQ(Program().GetAt(0)->GetSetupType(), 2) << "a vendor request";
    const auto after = Snapshot(Program());
    ASSERT_EQ(history.GetUndoCount(), steps + 1) << "one step for the choice";
    EXPECT_EQ(history.GetNewestStep()->action, CExrEditHistory::ActionModify);

    Key('Z', wxMOD_CONTROL);
    EXPECT_TRUE(Same(Program(), before)) << "Undo gives the transfer as it was";
    EXPECT_EQ(Program().GetCount(), 2);
    Key('Y', wxMOD_CONTROL);
    EXPECT_TRUE(Same(Program(), after)) << "Redo gives the choice again";
}

// Importing a trace that a window holds open: the import asks the user to
// close it (Retry, Cancel); Cancel leaves the program as it was.
TEST_F(ProgramEditorPage, ImportOfATraceHeldOpenAsksToCloseItAndCancelKeepsTheProgram)
{
    testsupport::TempFolder dir;
    testsupport::CTraceHost host;
    host.hardware.SetSimulationMode(TRUE);
    host.quiet = true;
    const std::string path = dir.Path("held.smp");
    ASSERT_FALSE(capture_test::WriteScriptedTrace(path, capture_test::ScriptExampleSession, 200, &host).empty());
    CTransfersDoc holder(&host);
    ASSERT_TRUE(holder.OnOpenDocument(path.c_str())) << "the trace is open as in its window";

    AddTransfer(CUSBTransfer::TypeBulkIn);
    const auto before = Snapshot(Program());
    m_answers.answer = IDCANCEL;
    auto* controller = viewerwiring::RowControllerOf(Canvas());
    ASSERT_NE(controller, nullptr);
    bool offered = false;
    controller->m_chooseCommand = [&](const rowmenus::CMenuModel& menu) {
        offered = menu.IsEnabled(rowmenus::kImportProgram);
        return offered ? int(rowmenus::kImportProgram) : -1;
    };
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, path); });
    ClickRows(wxPoint(Canvas().GetClientSize().x - 12, Canvas().GetClientSize().y - 12), wxMOUSE_BTN_RIGHT);
    controller->m_chooseCommand = nullptr;
    ASSERT_TRUE(offered) << "the background popup offers the import";
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !m_answers.texts.empty(); })) << "nothing was said";
    EXPECT_EQ(m_answers.texts, std::vector<std::string>{exrimporting::kFileHeld});
    EXPECT_TRUE(Same(Program(), before)) << "Cancel keeps the program";
    EXPECT_TRUE(Pane().GetControl(CExrProgramPane::IdUndo)->IsEnabled()) << "and its history";
    holder.CloseSampleFile();
}

} // namespace
