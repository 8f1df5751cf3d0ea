// The data-blocks editor as a user meets it: opened from File > New, a
// block made with the New button, filled by Generate > Counter, typed into
// with real keys, copied and pasted through the Edit menu, renamed through
// the list's context menu, Ctrl+V opening Import From Clipboard, and
// Close&Save of the default file reaching an open project.
#include "app/projects/capture/AnalCapDoc.h"
#include "app/projects/ui/AnalCapDlg.h"
#include "app/projects/ui/AnalCapFormView.h"
#include "app/projects/ui/AnalCapSheet.h"
#include "app/reports/DBsDoc.h"
#include "app/reports/DBsFormView.h"
#include "app/reports/DataBlockNameDlgs.h"
#include "app/reports/DataPatternDlgs.h"
#include "app/shell/DocManager.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/Clipboard.h"
#include "common/XMorvenalEdit.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

using testsupport::ChooseMenu;
using testsupport::PumpFor;
using testsupport::PumpUntil;

class DataBlocksEditorWindow : public testsupport::CScriptedShellTest
{
protected:
    // The editor once its grid is on screen.
    CDBsFormView* OpenedEditor()
    {
        CDBsFormView* view = nullptr;
        PumpUntil([&] {
            view = nullptr;
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (dynamic_cast<CDBsDoc*>(doc))
                    view = dynamic_cast<CDBsFormView*>(doc->GetFirstView());
            return view && view->GetGrid() && view->GetGrid()->IsShownOnScreen();
        });
        PumpFor(200);
        return view;
    }
    bool OpenedEditorExists() const
    {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (dynamic_cast<CDBsDoc*>(doc))
                return true;
        return false;
    }
    static void ClickButton(CDBsFormView* view, int id)
    {
        testsupport::ClickControl(view->GetPanel()->FindWindow(id));
    }
    // A real click on cell (row, col) of the grid's data (0-based, below the
    // headings and right of the addresses).
    static void ClickCell(wxGrid* grid, int row, int col)
    {
        const wxRect cell = grid->CellToRect(row, col);
        const wxPoint at = grid->CalcScrolledPosition(cell.GetPosition()) + wxPoint(cell.width / 2, cell.height / 2);
        testsupport::ClickAtScreen(grid->GetGridWindow()->ClientToScreen(at));
    }
    static wxImage CellPicture(wxGrid* grid, int row, int col)
    {
        const wxRect cell = grid->CellToRect(row, col);
        const wxPoint at = grid->GetGridWindow()->ClientToScreen(grid->CalcScrolledPosition(cell.GetPosition()));
        return testsupport::CaptureScreen(wxRect(at, cell.GetSize()).Deflate(2));
    }
    static size_t DarkPixels(const wxImage& image)
    {
        size_t n = 0;
        const unsigned char* p = image.GetData();
        for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, p += 3)
            n += p[0] < 100 && p[1] < 100 && p[2] < 100;
        return n;
    }
    // Generate > Counter below the button, with `bytes` bytes from `initial`.
    void GenerateCounter(CDBsFormView* view, const char* bytes, const char* initial)
    {
        wxWindow* generate = view->GetPanel()->FindWindow(CDBsFormView::IDC_GENERATE);
        const bool ran = testsupport::WithModalDialog<CCounterPatternDlg>(
            [&](CCounterPatternDlg& dialog) {
                TypeInto(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CDataPatternDlg::IDC_COUNT)), bytes);
                TypeInto(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CDataPatternDlg::IDC_INITIAL)), initial);
                testsupport::ClickControl(dialog.FindWindow(wxID_OK));
                PumpUntil([&] { return !dialog.IsShown(); }, 3000);
            },
            [&] {
                testsupport::UseDropDownMenu(generate, wxPoint(generate->GetSize().x / 2, generate->GetSize().y / 2),
                                             [](wxMenu* menu) {
                                                 EXPECT_NE(menu, nullptr);
                                                 return std::vector<int>{'c'};
                                             },
                                             wxMOUSE_BTN_LEFT, view->GetPanel());
            });
        EXPECT_TRUE(ran) << "the Counter Pattern dialog";
    }
    static void TypeInto(wxTextCtrl* edit, const char* text)
    {
        ASSERT_NE(edit, nullptr);
        testsupport::ClickControl(edit);
        PumpUntil([&] { return edit->HasFocus(); }, 2000);
        wxUIActionSimulator sim;
        sim.Char(WXK_HOME);
        PumpFor(20);
        sim.Char(WXK_END, wxMOD_SHIFT);
        PumpFor(20);
        sim.Text(text);
        PumpUntil([&] { return edit->GetValue() == text; }, 3000);
    }
};

TEST_F(DataBlocksEditorWindow, ANewBlockIsGeneratedAndTypedInto)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Data Blocks"}));
    CDBsFormView* view = OpenedEditor();
    ASSERT_NE(view, nullptr) << (boxes->Count() ? boxes->Last().text : "no editor");
    CDBsDoc* doc = view->GetDBsDoc();
    wxWindow* generate = view->GetPanel()->FindWindow(CDBsFormView::IDC_GENERATE);
    EXPECT_FALSE(generate->IsEnabled()) << "nothing to generate into yet";

    ClickButton(view, CDBsFormView::IDC_NEW);
    ASSERT_TRUE(PumpUntil([&] { return view->GetList()->GetItemCount() == 1; }, 3000));
    EXPECT_EQ(view->GetList()->GetItemText(0), "DataBlock [1]");
    EXPECT_EQ(doc->GetBlocks().GetBlockName(0), "DataBlock [1]");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(generate->IsEnabled());

    // Twenty counting bytes from 0x41 ("A"): two rows of 16 columns.
    GenerateCounter(view, "20", "65");
    ASSERT_EQ(doc->GetBlocks().GetAt(0)->GetBitLength(), 160u);
    wxGrid* grid = view->GetGrid();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 2; }, 3000));
    EXPECT_EQ(grid->GetCellValue(0, 0), "41");
    EXPECT_EQ(grid->GetCellValue(1, 3), "54");
    EXPECT_EQ(grid->GetCellValue(0, 16), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(grid->GetRowLabelValue(1), "16");
    EXPECT_EQ(grid->GetColLabelValue(1), "1");

    // "F" "F" typed into the first cell: the byte is 0xFF and the cursor
    // moves to the next cell; the cell's picture changes with its text.
    const wxImage before = CellPicture(grid, 0, 0);
    ClickCell(grid, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetGridCursorRow() == 0 && grid->GetGridCursorCol() == 0; }, 2000));
    wxUIActionSimulator sim;
    sim.Char('F');
    PumpFor(80);
    sim.Char('f');
    ASSERT_TRUE(PumpUntil([&] { return grid->GetCellValue(0, 0) == "FF"; }, 3000));
    EXPECT_EQ(grid->GetGridCursorCol(), 1);
    EXPECT_EQ(doc->GetBlocks().GetBlockHex(0).Left(4), "FF42");
    PumpFor(300);
    const wxImage after = CellPicture(grid, 0, 0);
    testsupport::SaveWindowCapture(view->GetPanel(), "data-blocks-editor.png");
    EXPECT_GT(DarkPixels(before), 5u) << "the text \"41\" is drawn";
    EXPECT_GT(DarkPixels(after), 5u);
    EXPECT_NE(std::string(before.GetData(), before.GetData() + before.GetWidth() * before.GetHeight() * 3),
              std::string(after.GetData(), after.GetData() + after.GetWidth() * after.GetHeight() * 3))
        << "the cell shows the typed text";

    // Cancel closes the window without a question.
    ClickButton(view, CDBsFormView::IDC_CANCEL);
    EXPECT_TRUE(PumpUntil([&] { return !OpenedEditorExists(); }, 5000));
    EXPECT_EQ(boxes->Count(), 0u);
}

// Edit > Copy and Paste add a block of the same name and bytes; Rename
// through the list's context menu; Ctrl+V opens Import From Clipboard
// instead of pasting the copied block.
TEST_F(DataBlocksEditorWindow, CopyPasteRenameAndCtrlV)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Data Blocks"}));
    CDBsFormView* view = OpenedEditor();
    ASSERT_NE(view, nullptr) << (boxes->Count() ? boxes->Last().text : "no editor");
    CDBsDoc* doc = view->GetDBsDoc();
    ClickButton(view, CDBsFormView::IDC_NEW);
    ASSERT_TRUE(PumpUntil([&] { return view->GetList()->GetItemCount() == 1; }, 3000));
    GenerateCounter(view, "3", "65");
    ASSERT_EQ(doc->GetBlocks().GetBlockHex(0), "414243");

    wxListCtrl* list = view->GetList();
    auto itemCentre = [&](int item) {
        wxRect r;
        list->GetItemRect(item, r);
        return list->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2));
    };
    testsupport::ClickAtScreen(itemCentre(0));
    ASSERT_TRUE(PumpUntil([&] { return list->HasFocus(); }, 2000));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Copy"}));
    EXPECT_TRUE(platform::GetClipboard().HasFormat(CDataBlock::kClipboardFormat));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Paste"}));
    ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() == 2; }, 3000));
    EXPECT_EQ(list->GetItemText(1), "DataBlock [1]");
    EXPECT_EQ(doc->GetBlocks().GetBlockName(1), "DataBlock [1]");
    EXPECT_EQ(doc->GetBlocks().GetBlockHex(1), "414243");
    EXPECT_EQ(view->GetCurrentBlock(), 1);

    // Rena&me of the context menu, on the pasted block.
    testsupport::ClickAtScreen(itemCentre(1));
    ASSERT_TRUE(PumpUntil([&] { return list->HasFocus(); }, 2000));
    const bool renamed = testsupport::WithModalDialog<CRenameDataBlockDlg>(
        [&](CRenameDataBlockDlg& dialog) {
            EXPECT_EQ(dialog.GetNameEdit()->GetValue(), "DataBlock [1]");
            TypeInto(dialog.GetNameEdit(), "  ");
            EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled()) << "a blank name";
            TypeInto(dialog.GetNameEdit(), " Setup ");
            EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
            PumpUntil([&] { return !dialog.IsShown(); }, 3000);
        },
        [&] {
            const wxPoint at = list->ScreenToClient(itemCentre(1));
            testsupport::UseDropDownMenu(list, at,
                                         [](wxMenu* menu) {
                                             EXPECT_NE(menu, nullptr);
                                             return std::vector<int>{'m'};
                                         },
                                         wxMOUSE_BTN_RIGHT, view->GetPanel());
        });
    EXPECT_TRUE(renamed) << "the Rename Data Block dialog";
    EXPECT_EQ(list->GetItemText(1), "Setup");
    EXPECT_EQ(doc->GetBlocks().GetBlockName(1), "Setup");

    // Ctrl+V in the editor: the dialog offers the next default name;
    // Cancel adds nothing.
    testsupport::ClickAtScreen(itemCentre(0));
    ASSERT_TRUE(PumpUntil([&] { return list->HasFocus(); }, 2000));
    wxString offered;
    const bool imported = testsupport::WithModalDialog<CImportClipboardDlg>(
        [&](CImportClipboardDlg& dialog) {
            offered = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CImportClipboardDlg::IDC_NAME))->GetValue();
            EXPECT_TRUE(dynamic_cast<wxRadioButton*>(dialog.FindWindow(CImportClipboardDlg::IDC_HEX))->GetValue());
            testsupport::ClickControl(dialog.FindWindow(wxID_CANCEL));
            PumpUntil([&] { return !dialog.IsShown(); }, 3000);
        },
        [&] { wxUIActionSimulator().Char('v', wxMOD_CONTROL); });
    EXPECT_TRUE(imported) << "Ctrl+V opens Import From Clipboard";
    EXPECT_EQ(offered, "DataBlock [2]");
    EXPECT_EQ(list->GetItemCount(), 2);
}

// Close&Save of the default data blocks writes DataBlocks.dat, makes its
// blocks the program's and an open easy capture project's trigger page
// offers them.
TEST_F(DataBlocksEditorWindow, CloseAndSaveOfTheDefaultFileReachesAnOpenProject)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Easy Mode"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Easy Data Capture Project"}));
    CAnalCapDlg* page = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* view = dynamic_cast<CAnalCapFormView*>(doc->GetFirstView()); view && view->GetSheet())
                page = dynamic_cast<CAnalCapDlg*>(view->GetSheet()->GetPageWindow(capsheet::PageTrigger));
        return page && page->IsShownOnScreen();
    }));
    PumpFor(300);
    auto* triggers = dynamic_cast<wxChoice*>(page->FindWindow(capturepage::idTriggerList));
    ASSERT_NE(triggers, nullptr);
    const int data = triggers->FindString("Data", true);
    ASSERT_NE(data, wxNOT_FOUND);
    triggers->SetSelection(data);
    wxCommandEvent picked(wxEVT_CHOICE, capturepage::idTriggerList);
    picked.SetEventObject(triggers);
    picked.SetInt(data);
    triggers->GetEventHandler()->ProcessEvent(picked);
    PumpFor(150);
    testsupport::ClickControl(page->FindWindow(capturepage::idPattern));
    auto* box = dynamic_cast<CXMorvenalComboBox*>(page->FindWindow(capturepage::idPatternBox));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetCount(), 0u) << "no data blocks yet";

    const std::string defaultPath = m_app->GetApplication()->GetSettings().GetDataBlocksFilePath().str();
    ASSERT_FALSE(std::filesystem::exists(defaultPath));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Setting", "Data Blocks"}));
    CDBsFormView* view = OpenedEditor();
    ASSERT_NE(view, nullptr) << (boxes->Count() ? boxes->Last().text : "no editor");
    ClickButton(view, CDBsFormView::IDC_NEW);
    ASSERT_TRUE(PumpUntil([&] { return view->GetList()->GetItemCount() == 1; }, 3000));

    boxes->Answer(IDYES);
    ClickButton(view, CDBsFormView::IDC_CLOSE_SAVE);
    ASSERT_TRUE(PumpUntil([&] { return !OpenedEditorExists(); }, 5000));
    ASSERT_GE(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Requests()[0].text, "Save changes to " + defaultPath + "?");
    EXPECT_TRUE(std::filesystem::exists(defaultPath));
    EXPECT_EQ(m_app->GetApplication()->GetDataBlocks().GetSize(), 1);
    ASSERT_TRUE(PumpUntil([&] { return box->GetCount() == 1u; }, 3000)) << "the page reloads the blocks";
    EXPECT_EQ(box->GetString(0), "[DataBlock [1]]");
}

} // namespace
