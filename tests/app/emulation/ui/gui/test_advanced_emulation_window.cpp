// The advanced device-emulation window opened as a user opens it (Run and
// File > New in Advance Mode, Alt+F12), its Supported Commands page used by
// clicks and keys (Add through the Command name dialog, the traffic of a
// command kept while another is shown, the Edit menu reaching the traffic
// editor on that page alone, the traffic menu's data-toggle mode, the loop
// counter's range), and its Activate Device and the Device Structure page's
// Compile on the simulated board: refused with the faulty command shown
// when a command's loop markers do not match, else writing what the
// advanced compiler writes.
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmCommandRules.h"
#include "app/emulation/DevEmFormRules.h"
#include "app/emulation/ui/AnalAdvAdvDevModeFormView.h"
#include "app/emulation/ui/AnalAdvDevModeCmdResp.h"
#include "app/emulation/ui/AnalAdvDevModePage.h"
#include "app/emulation/ui/AnalAdvDevModeSheet.h"
#include "app/controls/EmulationStateEvent.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/capture/TransferList.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OperatingModes.h"
#include "app/shell/OstrelvaApp.h"
#include "app/viewer/ItemClipboard.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "app/shell/CaptureBoardFixture.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"
#include "../../../exerciser/board/DevEmFixture.h"
#include "EmulationWindowSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

using AdvancedEmulationBoard = devemguitest::CEmulationBoard;

// The transactions of a program, over its transfers and splits.
int ProgramTransactions(const CTransferList& program)
{
    int count = 0;
    for (int t = 0; t < program.GetCount(); ++t)
        for (int s = 0; s < program.GetAt(t)->GetSplitCount(); ++s)
            count += program.GetAt(t)->GetSplitAt(s)->GetTransactionCount();
    return count;
}

class AdvancedEmulationWindow : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        testsupport::CTraceShellTest::SetUp();
        boxes = std::make_unique<platform::ScriptedMessageBoxes>();
        devemform::SettingChanged(2) = 0;
    }
    void TearDown() override
    {
        boxes->SetFallbackAnswer(IDNO);
        CloseFrame();
        boxes.reset();
        testsupport::CTraceShellTest::TearDown();
    }
    COstrelvaApp& App() { return *m_app->GetApplication(); }
    fs::path CurrentSetting()
    {
        return fs::path(App().GetSettings().GetDeviceModeDir().str()) / "Advance Device Emulation.ade";
    }
    CAnalAdvAdvDevModeFormView* Window()
    {
        CAnalAdvAdvDevModeFormView* view = nullptr;
        PumpUntil([&] {
            view = dynamic_cast<CAnalAdvAdvDevModeFormView*>(
                m_frame->FindTemplateView(ostrelva::TemplateAdvancedDeviceEmulation));
            return view && view->GetSheet() && view->GetSheet()->IsShownOnScreen() &&
                   view->GetPanel()->GetActivateButton()->IsShownOnScreen();
        });
        PumpFor(200);
        return view;
    }
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& request : boxes->Requests())
            all += "[" + request.text + "] ";
        return all;
    }
    // Configuration > Advance Mode, then Run > Advanced Device Emulation.
    CAnalAdvAdvDevModeFormView* OpenFromRunMenu()
    {
        if (m_frame->GetOperatingMode() != modes::Advanced && !ChooseMenu(m_frame, {"Configuration", "Advance Mode"}))
            return nullptr;
        if (!ChooseMenu(m_frame, {"Run", "Advanced Device Emulation"}))
            return nullptr;
        return Window();
    }
    // The Supported Commands page brought to the front by a click on its
    // tab.
    CAnalAdvDevModeCmdResp* ShowCommands(CAnalAdvAdvDevModeFormView* view)
    {
        CAnalAdvDevModeSheet* sheet = view->GetSheet();
        CAnalAdvDevModeCmdResp* page = view->GetCommandsPage();
        if (!page)
            return nullptr;
        EXPECT_TRUE(testsupport::ClickBookTab(sheet, static_cast<size_t>(sheet->FindPage(page))));
        EXPECT_TRUE(PumpUntil([&] { return page->GetTree()->IsShownOnScreen(); }));
        PumpFor(150);
        return page;
    }
    // A real click on a command's row in the tree (0 the first command).
    void ClickCommand(CAnalAdvDevModeCmdResp* page, int index)
    {
        wxTreeCtrl* tree = page->GetTree();
        wxTreeItemIdValue cookie;
        wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie);
        for (int i = 0; i < index && item.IsOk(); ++i)
            item = tree->GetNextChild(tree->GetRootItem(), cookie);
        ASSERT_TRUE(item.IsOk());
        wxRect row;
        ASSERT_TRUE(tree->GetBoundingRect(item, row, true));
        testsupport::ClickAtScreen(tree->ClientToScreen(wxPoint(row.x + row.width / 2, row.y + row.height / 2)));
        PumpUntil([&] { return tree->GetSelection() == item; });
        PumpFor(100);
    }
    std::vector<std::string> CommandLabels(CAnalAdvDevModeCmdResp* page)
    {
        std::vector<std::string> labels;
        wxTreeCtrl* tree = page->GetTree();
        labels.push_back(tree->GetItemText(tree->GetRootItem()).ToStdString());
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
             item = tree->GetNextChild(tree->GetRootItem(), cookie))
            labels.push_back(tree->GetItemText(item).ToStdString());
        return labels;
    }
    // A real right click on the traffic editor below its rows: the popup's
    // entries as shown ("*" after a checked one, "(off)" after a disabled
    // one), and the entry of that text chosen by keys (none: Escape).
    std::map<std::string, std::string> RightClickTraffic(CExrProgramPane* pane, const std::string& choose)
    {
        std::map<std::string, std::string> shown;
        wxWindow* canvas = pane->GetCanvas();
        const wxSize size = canvas->GetClientSize();
        // A few pixels apart each time: two clicks on one point would be a
        // double click.
        m_nTrafficClicks = (m_nTrafficClicks + 1) % 4;
        const wxPoint below(size.x / 2 + 6 * m_nTrafficClicks, size.y - 12);
        testsupport::UseDropDownMenu(
            canvas, below,
            [&](wxMenu* menu) {
                std::vector<int> keys;
                bool found = false;
                for (wxMenuItem* item : menu ? menu->GetMenuItems() : wxMenuItemList()) {
                    if (item->IsSeparator())
                        continue;
                    const std::string text = item->GetItemLabelText().ToStdString();
                    shown[text] = std::string(item->IsCheckable() && item->IsChecked() ? "*" : "") +
                                  (item->IsEnabled() ? "" : "(off)");
                    if (found || !item->IsEnabled())
                        continue;
                    keys.push_back(WXK_DOWN);
                    found = text == choose;
                }
                if (!found)
                    return std::vector<int>{WXK_ESCAPE};
                keys.push_back(WXK_RETURN);
                return keys;
            },
            wxMOUSE_BTN_RIGHT);
        return shown;
    }
    // Export to a file of the folder by the window's button and the file
    // chooser; the file.
    std::string ExportTo(CAnalAdvAdvDevModeFormView* view, const testsupport::TempFolder& folder, const char* name)
    {
        wxTimer later;
        later.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            testsupport::WhenFileChooserOpen(
                [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.Root(), name); });
        });
        later.StartOnce(300);
        ClickControl(view->GetPanel()->GetButton(CAnalAdvDevModeFormPanel::ID_EXPORT));
        const std::string path = folder.Path(std::string(name) + ".ade");
        EXPECT_TRUE(PumpUntil([&] { return fs::exists(path); }, 15000)) << path;
        PumpFor(100);
        return path;
    }
    int m_nTrafficClicks = 0;

    // Pixels of the tree's text colour (dark blue) drawn on screen.
    int TreeTextPixels(CAnalAdvDevModeCmdResp* page)
    {
        wxTreeCtrl* tree = page->GetTree();
        const wxImage shot = testsupport::CaptureScreen(wxRect(tree->GetScreenPosition(), tree->GetSize()));
        int dark = 0;
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x)
                dark += shot.GetBlue(x, y) > 40 && shot.GetBlue(x, y) > shot.GetRed(x, y) + 30 &&
                        shot.GetRed(x, y) < 80 && shot.GetGreen(x, y) < 80;
        return dark;
    }

    std::unique_ptr<platform::ScriptedMessageBoxes> boxes;
};

TEST_F(AdvancedEmulationWindow, OpensFromTheMenusAndTheKeyWithItsFourPages)
{
    ASSERT_FALSE(fs::exists(CurrentSetting()));
    CAnalAdvAdvDevModeFormView* view = OpenFromRunMenu();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(fs::exists(CurrentSetting())) << "a new project is the kind's current setting";
    EXPECT_EQ(view->GetSheet()->GetPageKinds(),
              (std::vector<devemform::EPage>{devemform::PageDeviceStructure, devemform::PageClassRequests,
                                             devemform::PageSupportedCommands, devemform::PageSettings}));
    EXPECT_EQ(view->GetFrame()->GetLabel(), "Advanced Device Emulation");
    EXPECT_TRUE(PumpUntil([&] {
        return devemguitest::TabDrawsImage(m_frame, view->GetFrame(), CAnalAdvDevModeFormView::kAdvancedIcon);
    })) << "the window's tab draws its icon";
    EXPECT_FALSE(view->GetDocument()->IsModified());
    EXPECT_FALSE(view->GetPanel()->GetLoopCounter()->IsShownOnScreen()) << "only with the commands' page";

    // The Supported Commands tab: the tree drawn with its root and the
    // default command; the loop counter below the sheet.
    CAnalAdvDevModeCmdResp* page = ShowCommands(view);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(CommandLabels(page), (std::vector<std::string>{"Commands", "New Command"}));
    EXPECT_TRUE(PumpUntil([&] { return TreeTextPixels(page) > 30; })) << "the labels are drawn in dark blue";
    EXPECT_TRUE(view->GetPanel()->GetLoopCounter()->IsShownOnScreen());
    EXPECT_EQ(view->GetPanel()->GetLoopCounter()->GetValue(), "2");
    EXPECT_EQ(boxes->Count(), 0u) << AllBoxes();

    // File > New > Advanced Device Emulation asks before the default
    // device; Alt+F12 as well. The same window.
    boxes->Answer(IDCANCEL);
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Advanced Device Emulation"}));
    ASSERT_EQ(boxes->Count(), 1u) << AllBoxes();
    EXPECT_EQ(boxes->Last().text, devemform::kDefaultDeviceQuestion);
    boxes->Answer(IDOK);
    m_frame->Raise();
    m_frame->SetFocus();
    PumpFor(150);
    wxUIActionSimulator sim;
    sim.Char(WXK_F12, wxMOD_ALT);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 2; })) << AllBoxes();
    EXPECT_EQ(boxes->Last().text, devemform::kDefaultDeviceQuestion);
    EXPECT_TRUE(view->GetDocument()->IsModified());
    EXPECT_EQ(Window(), view);
}

TEST_F(AdvancedEmulationWindow, AddNamesACommandAndEachCommandKeepsItsTraffic)
{
    CAnalAdvAdvDevModeFormView* view = OpenFromRunMenu();
    ASSERT_NE(view, nullptr);
    CAnalAdvDevModeCmdResp* page = ShowCommands(view);
    ASSERT_NE(page, nullptr);

    // Add: the Command name dialog with its text selected; typing replaces it.
    bool selectedAll = false;
    const bool ran = testsupport::WithModalDialog<CCommandNameDlg>(
        [&](CCommandNameDlg& dialog) {
            EXPECT_EQ(dialog.GetTitle(), "Command name");
            PumpUntil([&] { return dialog.GetEdit()->HasFocus(); });
            long from = 0, to = 0;
            dialog.GetEdit()->GetSelection(&from, &to);
            selectedAll = from == 0 && to == 7;
            wxUIActionSimulator sim;
            sim.Text("Get Status");
            PumpUntil([&] { return dialog.GetEdit()->GetValue() == "Get Status"; });
            ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] { ClickControl(page->GetButton(CAnalAdvDevModeCmdResp::ID_ADD)); });
    ASSERT_TRUE(ran);
    EXPECT_TRUE(selectedAll);
    EXPECT_EQ(CommandLabels(page), (std::vector<std::string>{"Commands", "New Command", "Get Status"}));
    EXPECT_TRUE(view->GetDocument()->IsModified());

    // The first command's traffic: a transaction from the editor's popup.
    ClickCommand(page, 0);
    CExrProgramPane* pane = page->GetProgramPane();
    ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen(); }));
    wxWindow* popup = pane->GetControl(CExrProgramPane::IdTransactionPopup);
    const wxRect r = popup->GetRect();
    testsupport::UseDropDownMenu(pane, wxPoint(r.x + r.width / 2, r.y + r.height / 2),
                                 [](wxMenu*) { return std::vector<int>{WXK_DOWN, WXK_DOWN, WXK_RETURN}; });
    ASSERT_TRUE(PumpUntil([&] { return pane->GetProgramList()->GetCount() == 1; }));

    // Another command shows its own (empty) traffic; back, the edit is
    // there, and it went into the command.
    ClickCommand(page, 1);
    EXPECT_EQ(page->GetSelectedCommand()->GetName(), "Get Status");
    EXPECT_EQ(pane->GetProgramList()->GetCount(), 0);
    ClickCommand(page, 0);
    EXPECT_EQ(pane->GetProgramList()->GetCount(), 1);
    EXPECT_EQ(view->GetAdvancedDoc()->GetCommandList().GetAt(0)->GetProgram().m_transfers.GetCount(), 1);

    // The root: no editor; Delete names the root's refusal.
    testsupport::ClickAtScreen(page->GetTree()->ClientToScreen(wxPoint(40, 8)));
    ASSERT_TRUE(PumpUntil([&] { return page->GetSelectedCommand() == nullptr; }));
    EXPECT_FALSE(pane->IsShown());
    EXPECT_FALSE(page->GetButton(CAnalAdvDevModeCmdResp::ID_DELETE)->IsEnabled());
    EXPECT_EQ(boxes->Count(), 0u) << AllBoxes();
}

TEST_F(AdvancedEmulationWindow, TheEditMenuReachesTheTrafficOnTheCommandsPageAlone)
{
    CAnalAdvAdvDevModeFormView* view = OpenFromRunMenu();
    ASSERT_NE(view, nullptr);
    // Away from the commands' page the Edit and search commands do nothing.
    EXPECT_FALSE(ChooseMenu(m_frame, {"Edit", "Paste"}));
    EXPECT_FALSE(ChooseMenu(m_frame, {"Edit", "Undo"}));
    EXPECT_FALSE(ChooseMenu(m_frame, {"Edit", "Search"}));

    CAnalAdvDevModeCmdResp* page = ShowCommands(view);
    ASSERT_NE(page, nullptr);
    CExrProgramPane* pane = page->GetProgramPane();
    ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen(); }));
    wxWindow* popup = pane->GetControl(CExrProgramPane::IdTransactionPopup);
    const wxRect r = popup->GetRect();
    testsupport::UseDropDownMenu(pane, wxPoint(r.x + r.width / 2, r.y + r.height / 2),
                                 [](wxMenu*) { return std::vector<int>{WXK_DOWN, WXK_RETURN}; });
    ASSERT_TRUE(PumpUntil([&] { return pane->GetProgramList()->GetCount() == 1; }));

    // Copy the item at the cursor, paste it after it: the program holds it
    // twice; Undo takes the paste back.
    const int one = ProgramTransactions(*pane->GetProgramList());
    ASSERT_GT(one, 0);
    platform::ScopedClipboard clipboard;
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Copy"}));
    ASSERT_TRUE(itemclipboard::CanPaste(clipboard.Get())) << "Copy put the item on the clipboard";
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Paste"}));
    ASSERT_TRUE(PumpUntil([&] { return ProgramTransactions(*pane->GetProgramList()) == 2 * one; }))
        << ProgramTransactions(*pane->GetProgramList()) << " " << pane->GetProgramList()->GetCount() << AllBoxes();
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Undo"}));
    EXPECT_TRUE(PumpUntil([&] { return ProgramTransactions(*pane->GetProgramList()) == one; }));

    // Search is offered on the page; Next and Previous only after a match.
    wxMenuBar* bar = m_frame->GetMenuBar();
    m_frame->DoMenuUpdates(bar->GetMenu(bar->FindMenu("Edit")));
    wxMenuItem* search = testsupport::FindMenuPath(bar, {"Edit", "Search"});
    wxMenuItem* next = testsupport::FindMenuPath(bar, {"Edit", "Next Search"});
    ASSERT_TRUE(search && next);
    EXPECT_TRUE(search->IsEnabled());
    EXPECT_FALSE(next->IsEnabled());
    EXPECT_EQ(boxes->Count(), 0u) << AllBoxes();
}

// An ".ade" given to the program opens the advanced window, which imports
// it; an imported file of a kind the dialog does not offer is refused and
// leaves the title and the modified flag as they were.
TEST_F(AdvancedEmulationWindow, AnAdeFileGivenToTheProgramIsImportedAndAnotherKindIsRefused)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Path("Printer.ade");
    {
        CAnalAdvAdvDevModeDoc source;
        source.ResetToDefaultDevice();
        source.GetCommandList().AddCommand("Get Port Status");
        ASSERT_TRUE(source.SaveFile(path.c_str()));
    }
    ASSERT_TRUE(m_app->OpenDocumentFile(wxString::FromUTF8(path)));
    CAnalAdvAdvDevModeFormView* view = Window();
    ASSERT_NE(view, nullptr) << AllBoxes();
    EXPECT_EQ(view->GetEmulationDoc()->GetEmulationTitle(), "Printer");
    // The frame's title marks the modified project.
    EXPECT_EQ(view->GetFrame()->GetLabel(), "Printer*");
    EXPECT_TRUE(view->GetDocument()->IsModified());
    CAnalAdvDevModeCmdResp* page = ShowCommands(view);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(CommandLabels(page), (std::vector<std::string>{"Commands", "New Command", "Get Port Status"}));
    EXPECT_EQ(boxes->Count(), 0u) << AllBoxes();

    // Kept as the current setting (unmodified), then a ".bin" chosen in
    // the Import dialog.
    boxes->Answer(IDOK);
    ClickControl(view->GetPanel()->GetActivateButton());
    ASSERT_TRUE(PumpUntil([&] { return !view->GetDocument()->IsModified(); })) << AllBoxes();
    const size_t before = boxes->Count();
    const std::string other = folder.Write("notes.bin", "not a project");
    wxTimer later;
    later.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, other); });
    });
    later.StartOnce(300);
    ClickControl(view->GetPanel()->GetButton(CAnalAdvDevModeFormPanel::ID_IMPORT));
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == before + 1; })) << AllBoxes();
    EXPECT_EQ(boxes->Last().text, devemform::kCannotImport);
    EXPECT_EQ(boxes->Last().caption, "Warning");
    EXPECT_EQ(view->GetEmulationDoc()->GetEmulationTitle(), "Printer");
    EXPECT_EQ(view->GetFrame()->GetLabel(), "Printer");
    EXPECT_FALSE(view->GetDocument()->IsModified());
}

// The traffic editor's right-click menu shows the project's data-toggle
// mode and switches it: a new project answers with automatic toggles; Manual
// Toggle offers the toggle checks and goes into the project's file, which
// the next window shows; Auto Toggle takes it back.
TEST_F(AdvancedEmulationWindow, TheTrafficMenuShowsAndSwitchesTheProjectsToggleMode)
{
    if (m_frame->GetOperatingMode() != modes::Advanced) {
        ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Advance Mode"}));
    }
    // Alt+F12: a new project, after the default device's question.
    boxes->SetFallbackAnswer(IDOK);
    m_frame->Raise();
    m_frame->SetFocus();
    PumpFor(150);
    wxUIActionSimulator sim;
    sim.Char(WXK_F12, wxMOD_ALT);
    CAnalAdvAdvDevModeFormView* view = Window();
    ASSERT_NE(view, nullptr) << AllBoxes();
    boxes->SetFallbackAnswer(0);
    CAnalAdvAdvDevModeDoc* doc = view->GetAdvancedDoc();
    ASSERT_EQ(doc->GetResponseMode(), 1u) << "a new project toggles automatically";
    CAnalAdvDevModeCmdResp* page = ShowCommands(view);
    ASSERT_NE(page, nullptr);
    ClickCommand(page, 0);
    CExrProgramPane* pane = page->GetProgramPane();
    ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen(); }));

    auto shown = RightClickTraffic(pane, "Manual Toggle");
    EXPECT_EQ(shown["Auto Toggle"], "*");
    EXPECT_EQ(shown["Manual Toggle"], "");
    EXPECT_EQ(shown["Check Data Toggles"], "(off)");
    ASSERT_TRUE(PumpUntil([&] { return doc->GetResponseMode() == 0; })) << "Manual Toggle changed nothing";
    EXPECT_TRUE(view->GetDocument()->IsModified());
    shown = RightClickTraffic(pane, "");
    EXPECT_EQ(shown["Auto Toggle"], "");
    EXPECT_EQ(shown["Manual Toggle"], "*");
    EXPECT_EQ(shown["Check Data Toggles"], "");

    // Kept as the current setting when the window closes; the next window
    // reads it and its menu shows it.
    boxes->Answer(IDYES);
    ClickControl(view->GetPanel()->GetButton(CAnalAdvDevModeFormPanel::ID_CLOSE));
    ASSERT_TRUE(PumpUntil([&] { return !m_frame->FindTemplateView(ostrelva::TemplateAdvancedDeviceEmulation); }))
        << AllBoxes();
    {
        CAnalAdvAdvDevModeDoc kept;
        ASSERT_TRUE(kept.LoadFile(CurrentSetting().string().c_str()));
        EXPECT_EQ(kept.GetResponseMode(), 0u);
    }
    view = OpenFromRunMenu();
    ASSERT_NE(view, nullptr);
    page = ShowCommands(view);
    ASSERT_NE(page, nullptr);
    ClickCommand(page, 0);
    pane = page->GetProgramPane();
    ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen(); }));
    shown = RightClickTraffic(pane, "Auto Toggle");
    EXPECT_EQ(shown["Manual Toggle"], "*");
    doc = view->GetAdvancedDoc();
    ASSERT_TRUE(PumpUntil([&] { return doc->GetResponseMode() == 1; })) << "Auto Toggle changed nothing";
    shown = RightClickTraffic(pane, "");
    EXPECT_EQ(shown["Auto Toggle"], "*");
    EXPECT_EQ(shown["Check Data Toggles"], "(off)");
    testsupport::TempFolder folder;
    CAnalAdvAdvDevModeDoc exported;
    ASSERT_TRUE(exported.LoadFile(ExportTo(view, folder, "Toggles").c_str()));
    EXPECT_EQ(exported.GetResponseMode(), 1u);
}

TEST_F(AdvancedEmulationWindow, ALoopCounterOutOfRangeBecomesTwo)
{
    CAnalAdvAdvDevModeFormView* view = OpenFromRunMenu();
    ASSERT_NE(view, nullptr);
    CAnalAdvDevModeCmdResp* page = ShowCommands(view);
    ASSERT_NE(page, nullptr);
    wxTextCtrl* counter = view->GetPanel()->GetLoopCounter();
    ASSERT_TRUE(counter->IsEnabled());
    wxUIActionSimulator sim;
    for (const char* typed : {"1", "256", "17"}) {
        SCOPED_TRACE(typed);
        const size_t before = boxes->Count();
        // A real click into the edit, its text replaced, then a click on
        // the tree's empty part takes the focus away.
        ClickControl(counter);
        ASSERT_TRUE(PumpUntil([&] { return counter->HasFocus(); }));
        counter->SelectAll();
        sim.Text(typed);
        ASSERT_TRUE(PumpUntil([&] { return counter->GetValue() == typed; }));
        EXPECT_EQ(view->GetEmulationDoc()->GetSettings().m_dwLoopCounter, std::stoul(typed));
        wxTreeCtrl* tree = page->GetTree();
        testsupport::ClickAtScreen(tree->ClientToScreen(wxPoint(10, tree->GetClientSize().y - 10)));
        PumpUntil([&] { return !counter->HasFocus(); });
        PumpFor(150);
        if (std::string(typed) == "17") {
            EXPECT_EQ(boxes->Count(), before) << AllBoxes();
            EXPECT_EQ(counter->GetValue(), "17");
            continue;
        }
        ASSERT_EQ(boxes->Count(), before + 1) << AllBoxes();
        EXPECT_EQ(boxes->Last().text, "Please enter value between 2 to 255 for Host Loop Counter");
        EXPECT_EQ(counter->GetValue(), "2");
        EXPECT_EQ(view->GetEmulationDoc()->GetSettings().m_dwLoopCounter, 2u);
    }
}

// The window with the program's board: the bitstreams the run engine
// programs it with are installed.
class AdvancedEmulationOnBoard : public AdvancedEmulationWindow
{
protected:
    void SetUp() override
    {
        m_install = std::make_unique<boardrun::CInstalledDataCopy>();
        AdvancedEmulationWindow::SetUp();
        boardrun::InstallBitstreams(App());
    }
    void TearDown() override
    {
        AdvancedEmulationWindow::TearDown();
        m_install.reset();
    }
    // Three commands with a request each; the second's loop marker is
    // unmatched when asked.
    void ThreeCommands(CAnalAdvAdvDevModeFormView* view, bool unmatched)
    {
        CAnalAdvDevModeCmdsData& list = view->GetAdvancedDoc()->GetCommandList();
        list.RemoveAll();
        const char* requests[] = {"8006000100001200", "8000000000000200", "0009010000000000"};
        for (int i = 0; i < 3; ++i) {
            CAnalAdvDevModeCmdCellData* command = list.AddCommand(CString("Command ") + std::to_string(i + 1).c_str());
            command->GetProgram().SetExerciserSpeed(1);
            devemguitest::AppendSetupRequest(command->GetProgram(), requests[i], unmatched && i == 1);
        }
        view->RefreshPages();
        view->GetDocument()->Modify(true);
    }

    // The window with three commands, and the board accesses of the
    // project compiled and switched on by the compilers alone, on a board of
    // their own (golden).
    CAnalAdvAdvDevModeFormView* OpenThreeCommands(std::vector<std::string>& golden)
    {
        CAnalAdvAdvDevModeFormView* view = OpenFromRunMenu();
        if (!view)
            return nullptr;
        ThreeCommands(view, false);
        golden = devemguitest::GoldenAccesses<CAdvDevEmCompiler>(view->GetEmulationDoc());
        return view;
    }

    std::unique_ptr<boardrun::CInstalledDataCopy> m_install;
};

TEST_F(AdvancedEmulationOnBoard, AnUnmatchedLoopMarkerShowsItsCommandAndLeavesTheBoardAlone)
{
    CAnalAdvAdvDevModeFormView* view = OpenFromRunMenu();
    ASSERT_NE(view, nullptr);
    ThreeCommands(view, true);
    AdvancedEmulationBoard board(App());
    board.Core().ClearLog();
    ClickControl(view->GetPanel()->GetActivateButton());
    PumpFor(150);
    ASSERT_EQ(boxes->Count(), 1u) << AllBoxes();
    EXPECT_EQ(board.LogLines("write"), std::vector<std::string>{});
    EXPECT_EQ(board.Register(37, 0) & 1, 0);
    EXPECT_EQ(view->GetPanel()->GetActivateButton()->GetLabel(), devemform::kActivateCaption);
    ASSERT_TRUE(view->IsCommandsPageActive());
    ASSERT_NE(view->GetCommandsPage()->GetSelectedCommand(), nullptr);
    EXPECT_EQ(view->GetCommandsPage()->GetSelectedCommand()->GetName(), "Command 2");
    EXPECT_TRUE(view->GetDocument()->IsModified());
}

// Compile on the Device Structure page compiles and switches the device on
// as Activate Device does: the board's enable bit, the window's caption,
// the current setting and the next status ticks agree.
TEST_F(AdvancedEmulationOnBoard, CompileOnTheStructurePageActivatesAsTheWindowDoes)
{
    std::vector<std::string> golden;
    CAnalAdvAdvDevModeFormView* view = OpenThreeCommands(golden);
    ASSERT_NE(view, nullptr);
    ASSERT_GT(golden.size(), 20u);
    CAnalAdvDevModeSheet* sheet = view->GetSheet();
    auto* structure = dynamic_cast<CAnalAdvDevModePage*>(sheet->GetPageOf(devemform::PageDeviceStructure));
    ASSERT_NE(structure, nullptr);
    ASSERT_TRUE(testsupport::ClickBookTab(sheet, static_cast<size_t>(sheet->FindPage(structure))));
    wxButton* compile = structure->GetButton(CAnalAdvDevModePage::ID_COMPILE);
    ASSERT_TRUE(PumpUntil([&] { return compile->IsShownOnScreen(); }));

    AdvancedEmulationBoard board(App());
    board.Core().ClearLog();
    ClickControl(compile);
    PumpFor(150);
    ASSERT_EQ(boxes->Count(), 0u) << AllBoxes();
    EXPECT_EQ(board.Register(37, 0) & 1, 1);
    devemguitest::ExpectCompilersAccessesInOrder(board.Core().LogText(), golden);
    EXPECT_EQ(view->GetPanel()->GetActivateButton()->GetLabel(), devemform::kDeactivateCaption);
    EXPECT_EQ(structure->GetButton(CAnalAdvDevModePage::ID_ACTIVATE)->GetLabel(), devemform::kDeactivateCaption);
    EXPECT_FALSE(view->GetDocument()->IsModified());
    {
        CAnalAdvAdvDevModeDoc kept;
        ASSERT_TRUE(kept.LoadFile(CurrentSetting().string().c_str()));
        EXPECT_EQ(kept.GetCommandList().GetSize(), 3) << "what the board emulates is the current setting";
    }
    // The board's state, read on the next ticks, is what the window shows.
    ASSERT_TRUE(devemguitest::NextTick(view));
    EXPECT_EQ(view->GetPanel()->GetActivateButton()->GetLabel(), devemform::kDeactivateCaption);
    EXPECT_FALSE(view->GetPanel()->GetStatusLabel()->IsShown()) << view->GetPanel()->GetStatusLabel()->GetLabel();

    // Compiled again while on (the board's programming asks first, as the
    // emulation runs): still on; then Activate Device's caption switches it
    // off.
    boxes->Answer(IDOK);
    ClickControl(compile);
    PumpFor(150);
    ASSERT_EQ(boxes->Count(), 1u) << AllBoxes();
    EXPECT_EQ(boxes->Last().text.rfind("Hardware programming loses the Device Emulation settings.", 0), 0u);
    EXPECT_EQ(board.Register(37, 0) & 1, 1);
    EXPECT_EQ(view->GetPanel()->GetActivateButton()->GetLabel(), devemform::kDeactivateCaption);
    ClickControl(view->GetPanel()->GetActivateButton());
    EXPECT_EQ(board.Register(37, 0) & 1, 0);
    ASSERT_TRUE(devemguitest::NextTick(view));
    EXPECT_EQ(view->GetPanel()->GetActivateButton()->GetLabel(), devemform::kActivateCaption);
    EXPECT_EQ(boxes->Count(), 1u) << AllBoxes();
}

TEST_F(AdvancedEmulationOnBoard, ActivateWritesWhatTheAdvancedCompilerWrites)
{
    std::vector<std::string> golden;
    CAnalAdvAdvDevModeFormView* view = OpenThreeCommands(golden);
    ASSERT_NE(view, nullptr);
    ASSERT_GT(golden.size(), 20u);

    AdvancedEmulationBoard board(App());
    board.Core().ClearLog();
    ClickControl(view->GetPanel()->GetActivateButton());
    ASSERT_EQ(boxes->Count(), 0u) << AllBoxes();
    EXPECT_EQ(view->GetPanel()->GetActivateButton()->GetLabel(), devemform::kDeactivateCaption);
    EXPECT_EQ(board.Register(37, 0) & 1, 1);
    devemguitest::ExpectCompilersAccessesInOrder(board.Core().LogText(), golden);
    EXPECT_FALSE(view->GetDocument()->IsModified());
    // What the board emulates is kept as the current setting, commands and all.
    CAnalAdvAdvDevModeDoc kept;
    ASSERT_TRUE(kept.LoadFile(CurrentSetting().string().c_str()));
    ASSERT_EQ(kept.GetCommandList().GetSize(), 3);
    EXPECT_EQ(kept.GetCommandList().GetAt(2)->GetName(), "Command 3");
    EXPECT_EQ(kept.GetCommandList().GetAt(2)->GetProgram().m_transfers.GetCount(), 1);
}

} // namespace
