// The data-blocks editor as a user meets it: opened from File > New and
// File > Open of a .dat, a block made with the New button, filled by the
// Generate menu's four generators, typed into with real keys, edited in the
// Binary Format dialog by a double click, its cells deleted and cut, the
// grid reshaped by Bin/Hex and the two drop-downs (headings of long cells
// shown whole), exported as hex and
// binary text, imported from a text file, copied and pasted through the
// Edit menu, renamed through the list's context menu, Ctrl+V opening Import
// From Clipboard, and Close&Save of the default file reaching the open
// easy, advanced and custom projects.
#include "app/controls/BinaryFormatDlg.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/controls/NumericEdit.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/capture/AnalCapDoc.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/projects/ui/AnalAdvCapFormView.h"
#include "app/projects/ui/CustomPrjFormView.h"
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
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    // A generator of the Generate menu below the button, chosen by its key;
    // steps answer its dialog. Whether the dialog came.
    template <class Dlg>
    static bool Generate(CDBsFormView* view, int key, const std::function<void(Dlg&)>& steps)
    {
        wxWindow* generate = view->GetPanel()->FindWindow(CDBsFormView::IDC_GENERATE);
        return testsupport::WithModalDialog<Dlg>(
            [&](Dlg& dialog) {
                steps(dialog);
                testsupport::ClickControl(dialog.FindWindow(wxID_OK));
                PumpUntil([&] { return !dialog.IsShown(); });
            },
            [&] {
                testsupport::UseDropDownMenu(generate, wxPoint(generate->GetSize().x / 2, generate->GetSize().y / 2),
                                             [key](wxMenu* menu) {
                                                 EXPECT_NE(menu, nullptr);
                                                 return std::vector<int>{key};
                                             },
                                             wxMOUSE_BTN_LEFT, view->GetPanel());
            });
    }
    static wxTextCtrl* Edit(wxDialog& dialog, int id) { return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id)); }
    // Generate > Counter, with `bytes` bytes from `initial`.
    void GenerateCounter(CDBsFormView* view, const char* bytes, const char* initial)
    {
        const bool ran = Generate<CCounterPatternDlg>(view, 'c', [&](CCounterPatternDlg& dialog) {
            TypeInto(Edit(dialog, CDataPatternDlg::IDC_COUNT), bytes);
            TypeInto(Edit(dialog, CDataPatternDlg::IDC_INITIAL), initial);
        });
        EXPECT_TRUE(ran) << "the Counter Pattern dialog";
    }
    // The editor with one new block of `bytes` counting bytes from 0x41.
    CDBsFormView* EditorWithCountingBlock(const char* bytes)
    {
        if (!ChooseMenu(m_frame, {"File", "New", "Data Blocks"}))
            return nullptr;
        CDBsFormView* view = OpenedEditor();
        if (!view)
            return nullptr;
        ClickButton(view, CDBsFormView::IDC_NEW);
        if (!PumpUntil([&] { return view->GetList()->GetItemCount() == 1; }))
            return nullptr;
        GenerateCounter(view, bytes, "65");
        return view;
    }
    static std::string BlockHex(CDBsFormView* view) { return view->GetDBsDoc()->GetBlocks().GetBlockHex(0).str(); }
    // The grid's shape drop-downs: IDC_LENGTH (cell length), IDC_CELLS.
    static wxChoice* ShapeChoice(CDBsFormView* view, int id)
    {
        return dynamic_cast<wxChoice*>(view->GetPanel()->FindWindow(id));
    }
    // A real double click on a cell.
    static void DoubleClickCell(wxGrid* grid, int row, int col)
    {
        const wxRect cell = grid->CellToRect(row, col);
        const wxPoint at = grid->CalcScrolledPosition(cell.GetPosition()) + wxPoint(cell.width / 2, cell.height / 2);
        wxUIActionSimulator sim;
        sim.MouseMove(grid->GetGridWindow()->ClientToScreen(at));
        PumpFor(40);
        sim.MouseDblClick();
    }
    // Cells first to last of a row selected as the user does: a click on
    // the first, a shift-click on the last.
    static void SelectCells(wxGrid* grid, int row, int first, int last)
    {
        ClickCell(grid, row, first);
        wxUIActionSimulator sim;
        sim.KeyDown(WXK_SHIFT);
        PumpFor(40);
        ClickCell(grid, row, last);
        sim.KeyUp(WXK_SHIFT);
        PumpUntil([&] { return grid->IsInSelection(row, last) && grid->IsInSelection(row, first); });
    }
    // An entry of a drop-down list chosen with the arrow keys, the list
    // focused as a user tabbing onto it has it.
    static void ChooseByKeys(wxChoice* choice, const wxString& text)
    {
        const int target = choice->FindString(text);
        ASSERT_NE(target, wxNOT_FOUND) << text;
        wxUIActionSimulator sim;
        for (int step = 0; step < 8 && choice->GetSelection() != target; ++step) {
            const int from = choice->GetSelection();
            choice->SetFocus();
            PumpFor(100);
            sim.Char(target > from ? WXK_DOWN : WXK_UP);
            PumpUntil([&] { return choice->GetSelection() != from; });
        }
        PumpFor(200);
        EXPECT_EQ(choice->GetSelection(), target) << text;
    }
    // A real click on the Bin or Hex button; waits for the grid to follow.
    static void ClickView(CDBsFormView* view, int button, int mode)
    {
        testsupport::ClickControl(view->GetPanel()->FindWindow(button));
        EXPECT_TRUE(PumpUntil([&] { return view->GetShape().viewMode == mode; }));
        PumpFor(100);
    }
    // Export with a name typed into the save chooser; the path written.
    static std::string ExportAs(CDBsFormView* view, const testsupport::TempFolder& folder, const std::string& typed,
                                const std::string& written)
    {
        testsupport::WhenFileChooserOpen(
            [root = folder.Root(), typed](GtkWidget* chooser) { testsupport::AcceptName(chooser, root, typed); });
        ClickButton(view, CDBsFormView::IDC_EXPORT);
        const std::string path = folder.Path(written);
        EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(path); })) << written;
        PumpFor(200);
        return path;
    }
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Import > From Text File: the file picked in the chooser, read in the
    // Format chosen below its files.
    static void ImportTextFile(CDBsFormView* view, const std::string& path, const std::string& format = "ASCII")
    {
        testsupport::WhenFileChooserOpen([path, format](GtkWidget* chooser) {
            EXPECT_TRUE(testsupport::ChooseExtraRadio(chooser, format)) << format;
            testsupport::AcceptFile(chooser, path);
        });
        wxWindow* import = view->GetPanel()->FindWindow(CDBsFormView::IDC_IMPORT);
        // The menu's last entry: From Text File.
        testsupport::UseDropDownMenu(import, wxPoint(import->GetSize().x / 2, import->GetSize().y / 2),
                                     [](wxMenu* menu) {
                                         EXPECT_NE(menu, nullptr);
                                         return std::vector<int>{WXK_END, WXK_RETURN};
                                     },
                                     wxMOUSE_BTN_LEFT, view->GetPanel());
    }
    static void TypeInto(wxTextCtrl* edit, const char* text)
    {
        ASSERT_NE(edit, nullptr);
        testsupport::ClickIntoField(edit);
        wxUIActionSimulator sim;
        sim.Char(WXK_HOME);
        PumpFor(20);
        sim.Char(WXK_END, wxMOD_SHIFT);
        PumpFor(20);
        sim.Text(text);
        PumpUntil([&] { return edit->GetValue() == text; });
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
    ASSERT_TRUE(PumpUntil([&] { return view->GetList()->GetItemCount() == 1; }));
    EXPECT_EQ(view->GetList()->GetItemText(0), "DataBlock [1]");
    EXPECT_EQ(doc->GetBlocks().GetBlockName(0), "DataBlock [1]");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(generate->IsEnabled());

    // Twenty counting bytes from 0x41 ("A"): two rows of 16 columns.
    GenerateCounter(view, "20", "65");
    ASSERT_EQ(doc->GetBlocks().GetAt(0)->GetBitLength(), 160u);
    wxGrid* grid = view->GetGrid();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 2; }));
    EXPECT_EQ(grid->GetCellValue(0, 0), "41");
    EXPECT_EQ(grid->GetCellValue(1, 3), "54");
    EXPECT_EQ(grid->GetCellValue(0, 16), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(grid->GetRowLabelValue(1), "16");
    EXPECT_EQ(grid->GetColLabelValue(1), "1");

    // "F" "F" typed into the first cell: the byte is 0xFF and the cursor
    // moves to the next cell; the cell's picture changes with its text.
    const wxImage before = CellPicture(grid, 0, 0);
    ClickCell(grid, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetGridCursorRow() == 0 && grid->GetGridCursorCol() == 0; }));
    wxUIActionSimulator sim;
    sim.Char('F');
    PumpFor(80);
    sim.Char('f');
    ASSERT_TRUE(PumpUntil([&] { return grid->GetCellValue(0, 0) == "FF"; }));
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
    EXPECT_TRUE(PumpUntil([&] { return !OpenedEditorExists(); }));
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
    ASSERT_TRUE(PumpUntil([&] { return view->GetList()->GetItemCount() == 1; }));
    GenerateCounter(view, "3", "65");
    ASSERT_EQ(doc->GetBlocks().GetBlockHex(0), "414243");

    wxListCtrl* list = view->GetList();
    auto itemCentre = [&](int item) {
        wxRect r;
        list->GetItemRect(item, r);
        return list->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2));
    };
    testsupport::ClickAtScreen(itemCentre(0));
    ASSERT_TRUE(PumpUntil([&] { return list->HasFocus(); }));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Copy"}));
    EXPECT_TRUE(platform::GetClipboard().HasFormat(CDataBlock::kClipboardFormat));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Paste"}));
    ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() == 2; }));
    EXPECT_EQ(list->GetItemText(1), "DataBlock [1]");
    EXPECT_EQ(doc->GetBlocks().GetBlockName(1), "DataBlock [1]");
    EXPECT_EQ(doc->GetBlocks().GetBlockHex(1), "414243");
    EXPECT_EQ(view->GetCurrentBlock(), 1);

    // Rena&me of the context menu, on the pasted block.
    testsupport::ClickAtScreen(itemCentre(1));
    ASSERT_TRUE(PumpUntil([&] { return list->HasFocus(); }));
    const bool renamed = testsupport::WithModalDialog<CRenameDataBlockDlg>(
        [&](CRenameDataBlockDlg& dialog) {
            EXPECT_EQ(dialog.GetNameEdit()->GetValue(), "DataBlock [1]");
            TypeInto(dialog.GetNameEdit(), "  ");
            EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled()) << "a blank name";
            TypeInto(dialog.GetNameEdit(), " Setup ");
            EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
            PumpUntil([&] { return !dialog.IsShown(); });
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
    ASSERT_TRUE(PumpUntil([&] { return list->HasFocus(); }));
    wxString offered;
    const bool imported = testsupport::WithModalDialog<CImportClipboardDlg>(
        [&](CImportClipboardDlg& dialog) {
            offered = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CImportClipboardDlg::IDC_NAME))->GetValue();
            EXPECT_TRUE(dynamic_cast<wxRadioButton*>(dialog.FindWindow(CImportClipboardDlg::IDC_HEX))->GetValue());
            testsupport::ClickControl(dialog.FindWindow(wxID_CANCEL));
            PumpUntil([&] { return !dialog.IsShown(); });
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
    ASSERT_TRUE(PumpUntil([&] { return view->GetList()->GetItemCount() == 1; }));

    boxes->Answer(IDYES);
    ClickButton(view, CDBsFormView::IDC_CLOSE_SAVE);
    ASSERT_TRUE(PumpUntil([&] { return !OpenedEditorExists(); }));
    ASSERT_GE(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Requests()[0].text, "Save changes to " + defaultPath + "?");
    EXPECT_TRUE(std::filesystem::exists(defaultPath));
    EXPECT_EQ(m_app->GetApplication()->GetDataBlocks().GetSize(), 1);
    ASSERT_TRUE(PumpUntil([&] { return box->GetCount() == 1u; })) << "the page reloads the blocks";
    EXPECT_EQ(box->GetString(0), "[DataBlock [1]]");
}

// Export in the binary and the hex view, two one-byte cells a row: the
// files hold two bytes a line, a byte with don't-care bits written bit by
// bit; a name without an extension takes the view's, one with an
// extension keeps it.
TEST_F(DataBlocksEditorWindow, ExportWritesTheBlockAsBinaryOrHexText)
{
    CDBsFormView* view = EditorWithCountingBlock("3");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(BlockHex(view), "414243");
    wxGrid* grid = view->GetGrid();
    ChooseByKeys(dynamic_cast<wxChoice*>(view->GetPanel()->FindWindow(CDBsFormView::IDC_CELLS)), "2   Column");
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberCols() == 3 && grid->GetNumberRows() == 2; }));

    // The third byte typed bit by bit in the binary view: 01X0 0011.
    ClickView(view, CDBsFormView::IDC_BIN, dbseditor::ViewBinary);
    ASSERT_EQ(grid->GetCellValue(1, 0), "01000011");
    ClickCell(grid, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetGridCursorRow() == 1 && grid->GetGridCursorCol() == 0; }));
    wxUIActionSimulator sim;
    for (const char key : {'0', '1', 'x', '0'}) {
        sim.Char(key);
        PumpFor(60);
    }
    ASSERT_TRUE(PumpUntil([&] { return grid->GetCellValue(1, 0) == "01X00011"; })) << grid->GetCellValue(1, 0);

    testsupport::TempFolder folder;
    EXPECT_EQ(ReadAll(ExportAs(view, folder, "abc", "abc.btx")), "01000001\t01000010\r\n01X00011\t");

    ClickView(view, CDBsFormView::IDC_HEX, dbseditor::ViewHex);
    EXPECT_EQ(grid->GetCellValue(1, 0), "?3");
    const std::string hex = "41              42\r\n?(01X0)3        ";
    EXPECT_EQ(ReadAll(ExportAs(view, folder, "abc", "abc.htx")), hex);
    EXPECT_EQ(ReadAll(ExportAs(view, folder, "kept.txt", "kept.txt")), hex);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("kept.txt.htx")));
    EXPECT_EQ(boxes->Count(), 0u);
}

// Import > From Text File (ASCII, the Format the chooser offers first, then
// Hex and Bin chosen below its files)
// adds a block of the file's bytes named after the file and shows it.
TEST_F(DataBlocksEditorWindow, ImportFromATextFileAddsABlock)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Data Blocks"}));
    CDBsFormView* view = OpenedEditor();
    ASSERT_NE(view, nullptr);
    testsupport::TempFolder folder;
    const std::string good = folder.Write("data.txt", "AB?");

    ImportTextFile(view, good);
    wxListCtrl* list = view->GetList();
    ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() == 1; })) << (boxes->Count() ? boxes->Last().text : "");
    EXPECT_EQ(list->GetItemText(0), "data.txt");
    EXPECT_EQ(list->GetItemState(0, wxLIST_STATE_SELECTED), static_cast<int>(wxLIST_STATE_SELECTED));
    const CDataBlockList& blocks = view->GetDBsDoc()->GetBlocks();
    EXPECT_EQ(blocks.GetAt(0)->GetDataString(), "010000010100001000111111");
    EXPECT_TRUE(view->GetDBsDoc()->IsModified());
    wxGrid* grid = view->GetGrid();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 1; }));
    EXPECT_EQ(grid->GetCellValue(0, 0), "41");
    EXPECT_EQ(grid->GetCellValue(0, 2), "3F");
    EXPECT_EQ(grid->GetCellValue(0, 16), "AB?");
    EXPECT_GT(DarkPixels(CellPicture(grid, 0, 2)), 5u) << "the cell is drawn";
    EXPECT_EQ(boxes->Count(), 0u);

    // The Hex and Bin formats read the file's digits as bits.
    const struct
    {
        const char* format;
        const char* name;
        const char* text;
        const char* bits;
    } formats[] = {
        {"Hex", "hex.txt", "a F ; comment\r\n?(01X0)", "1010111101X0"},
        {"Bin", "bin.txt", "0110 1001", "01101001"},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        const int count = list->GetItemCount();
        ImportTextFile(view, folder.Write(f.name, f.text), f.format);
        ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() == count + 1; }))
            << (boxes->Count() ? boxes->Last().text : "");
        EXPECT_EQ(list->GetItemText(count), f.name);
        EXPECT_EQ(blocks.GetAt(count)->GetDataString(), f.bits);
    }
}

// A double click on a data cell opens the Binary Format dialog with the
// cell's text; its OK writes the value, padded to the cell's width.
TEST_F(DataBlocksEditorWindow, ADoubleClickEditsTheCellInTheBinaryFormatDialog)
{
    CDBsFormView* view = EditorWithCountingBlock("3");
    ASSERT_NE(view, nullptr);
    wxGrid* grid = view->GetGrid();
    ASSERT_EQ(grid->GetCellValue(0, 1), "42");
    const wxImage before = CellPicture(grid, 0, 1);
    wxString shown;
    const bool ran = testsupport::WithModalDialog<CBinaryFormatDlg>(
        [&](CBinaryFormatDlg& dialog) {
            shown = dialog.GetField().GetValue();
            EXPECT_TRUE(testsupport::TypeIntoField(&dialog.GetField(), "7"));
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
            PumpUntil([&] { return !dialog.IsShown(); });
        },
        [&] { DoubleClickCell(grid, 0, 1); });
    ASSERT_TRUE(ran) << "the Binary Format dialog";
    EXPECT_EQ(shown, "42");
    ASSERT_TRUE(PumpUntil([&] { return grid->GetCellValue(0, 1) == "07"; })) << grid->GetCellValue(0, 1);
    EXPECT_EQ(BlockHex(view), "410743");
    EXPECT_EQ(grid->GetCellValue(0, 16), "A.C");
    EXPECT_TRUE(view->GetDBsDoc()->IsModified());
    PumpFor(300);
    const wxImage after = CellPicture(grid, 0, 1);
    EXPECT_NE(std::string(before.GetData(), before.GetData() + before.GetWidth() * before.GetHeight() * 3),
              std::string(after.GetData(), after.GetData() + after.GetWidth() * after.GetHeight() * 3));
}

// Delete with cells selected removes their bytes after the question, No
// keeps them; Edit > Cut of a cell puts the block on the clipboard and
// removes the cell's byte.
TEST_F(DataBlocksEditorWindow, DeleteAndCutRemoveTheSelectedCells)
{
    CDBsFormView* view = EditorWithCountingBlock("20");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(BlockHex(view), "4142434445464748494A4B4C4D4E4F5051525354");
    wxGrid* grid = view->GetGrid();
    const wxImage before = CellPicture(grid, 0, 1);

    SelectCells(grid, 0, 1, 2);
    boxes->Answer(IDYES);
    ClickButton(view, CDBsFormView::IDC_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return BlockHex(view) == "41444546474849" "4A4B4C4D4E4F5051525354"; }))
        << BlockHex(view);
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().text, dbseditor::kDeleteCellsQuestion);
    EXPECT_EQ(grid->GetCellValue(0, 1), "44");
    EXPECT_EQ(grid->GetCellValue(1, 1), "54");
    EXPECT_EQ(grid->GetCellValue(1, 2), "") << "the last row ends with the block";
    PumpFor(300);
    const wxImage after = CellPicture(grid, 0, 1);
    EXPECT_NE(std::string(before.GetData(), before.GetData() + before.GetWidth() * before.GetHeight() * 3),
              std::string(after.GetData(), after.GetData() + after.GetWidth() * after.GetHeight() * 3));

    // No keeps the bytes.
    ClickCell(grid, 0, 0);
    boxes->Answer(IDNO);
    ClickButton(view, CDBsFormView::IDC_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 2; }));
    EXPECT_EQ(BlockHex(view).size(), 36u);

    // Edit > Cut of the cell of byte 16 (0x53).
    ClickCell(grid, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetGridCursorRow() == 1 && grid->GetGridCursorCol() == 0; }));
    platform::GetClipboard().Clear();
    boxes->Answer(IDYES);
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Cut"}));
    ASSERT_TRUE(PumpUntil([&] { return BlockHex(view).size() == 34u; }));
    EXPECT_TRUE(BlockHex(view).ends_with("5254")) << BlockHex(view);
    EXPECT_EQ(grid->GetCellValue(1, 0), "54");
    EXPECT_EQ(boxes->Last().text, dbseditor::kDeleteCellsQuestion);
    EXPECT_TRUE(platform::GetClipboard().HasFormat(CDataBlock::kClipboardFormat));

    // A click on the block's entry in the list, then Delete: the question
    // names the block, and Yes removes it with its entry.
    wxListCtrl* list = view->GetList();
    wxRect entry;
    ASSERT_TRUE(list->GetItemRect(0, entry));
    testsupport::ClickAtScreen(list->ClientToScreen(wxPoint(entry.x + 12, entry.y + entry.height / 2)));
    PumpFor(200);
    const size_t asked = boxes->Count();
    boxes->Answer(IDYES);
    ClickButton(view, CDBsFormView::IDC_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == asked + 1; }));
    EXPECT_EQ(boxes->Last().text, "Are you sure you want to delete \"DataBlock [1]\"?");
    EXPECT_TRUE(PumpUntil([&] { return list->GetItemCount() == 0; })) << list->GetItemCount();
}

// The cell length and cells per row drop-downs reshape the grid; Bin
// takes "16 Byte" away (8 bytes then) and shows bits, Hex offers it again.
TEST_F(DataBlocksEditorWindow, BinHexAndTheDropDownsReshapeTheGrid)
{
    CDBsFormView* view = EditorWithCountingBlock("20");
    ASSERT_NE(view, nullptr);
    wxGrid* grid = view->GetGrid();
    wxChoice* length = ShapeChoice(view, CDBsFormView::IDC_LENGTH);
    wxChoice* cells = ShapeChoice(view, CDBsFormView::IDC_CELLS);
    ASSERT_NE(length, nullptr);
    ASSERT_NE(cells, nullptr);

    ChooseByKeys(length, "16 Byte");
    ASSERT_TRUE(PumpUntil([&] { return grid->GetColLabelValue(0) == "Bytes(0-15)"; })) << grid->GetColLabelValue(0);
    EXPECT_EQ(grid->GetCellValue(0, 0), "4142434445464748494A4B4C4D4E4F50");
    EXPECT_EQ(grid->GetCellValue(0, 1), "51525354");
    EXPECT_EQ(grid->GetColLabelValue(1), "Bytes(16-31)");

    ClickView(view, CDBsFormView::IDC_BIN, dbseditor::ViewBinary);
    EXPECT_EQ(length->GetCount(), 4u);
    EXPECT_EQ(length->FindString("16 Byte"), wxNOT_FOUND);
    EXPECT_EQ(length->GetStringSelection(), "8   Byte");
    EXPECT_EQ(grid->GetColLabelValue(0), "Bytes(0-7)");
    EXPECT_EQ(grid->GetCellValue(0, 0), "0100000101000010010000110100010001000101010001100100011101001000");
    const int binaryWidth = grid->GetColSize(0);
    PumpFor(300);
    const size_t binaryInk = DarkPixels(CellPicture(grid, 0, 0));

    ClickView(view, CDBsFormView::IDC_HEX, dbseditor::ViewHex);
    EXPECT_EQ(length->GetCount(), 5u);
    EXPECT_NE(length->FindString("16 Byte"), wxNOT_FOUND);
    EXPECT_EQ(length->GetStringSelection(), "8   Byte");
    EXPECT_EQ(grid->GetCellValue(0, 0), "4142434445464748");
    EXPECT_LT(grid->GetColSize(0) * 3, binaryWidth) << "a hex cell is a quarter as wide";
    PumpFor(300);
    const size_t hexInk = DarkPixels(CellPicture(grid, 0, 0));
    EXPECT_GT(binaryInk, hexInk * 2) << "64 bits drawn against 16 digits";

    // One cell of 8 bytes a row: 20 bytes in three rows.
    ChooseByKeys(cells, "1   Column");
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberCols() == 2 && grid->GetNumberRows() == 3; }));
    EXPECT_EQ(grid->GetRowLabelValue(1), "8");
    EXPECT_EQ(grid->GetRowLabelValue(2), "16");
    EXPECT_EQ(grid->GetCellValue(2, 0), "51525354");
    EXPECT_EQ(grid->GetCellValue(2, 1), "QRST");
    EXPECT_EQ(grid->GetColLabelValue(1), "Text");
}

// Cells of four bytes in the hex view are narrower than their headings
// ("Bytes(12-15)"): the columns are widened, so each heading shows whole,
// its letters clear of its column's edges.
TEST_F(DataBlocksEditorWindow, HeadingsOfFourByteCellsShowWhole)
{
    CDBsFormView* view = EditorWithCountingBlock("20");
    ASSERT_NE(view, nullptr);
    wxGrid* grid = view->GetGrid();
    wxChoice* length = ShapeChoice(view, CDBsFormView::IDC_LENGTH);
    wxChoice* cells = ShapeChoice(view, CDBsFormView::IDC_CELLS);
    ASSERT_NE(length, nullptr);
    ASSERT_NE(cells, nullptr);
    ChooseByKeys(cells, "4   Column");
    ChooseByKeys(length, "4   Byte");
    ASSERT_TRUE(PumpUntil([&] { return grid->GetColLabelValue(3) == "Bytes(12-15)"; }, 3000))
        << grid->GetColLabelValue(3);
    wxWindow* labels = grid->GetGridColLabelWindow();
    // The headings drawn now, with the widths the new shape gave.
    labels->Refresh();
    labels->Update();
    for (int col = 0; col < 4; ++col) {
        // The heading's cell less its border lines, as the screen shows it.
        const int left = grid->CalcScrolledPosition(grid->CellToRect(0, col).GetPosition()).x;
        const wxRect cell(labels->ClientToScreen(wxPoint(left, 0)), wxSize(grid->GetColSize(col), grid->GetColLabelSize()));
        const wxImage image = testsupport::CaptureScreen(cell.Deflate(2, 2));
        int first = image.GetWidth();
        int last = -1;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (image.GetRed(x, y) < 100 && image.GetGreen(x, y) < 100 && image.GetBlue(x, y) < 100) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        ASSERT_GE(last, 0) << "column " << col << ": no heading drawn";
        EXPECT_GE(first, 2) << grid->GetColLabelValue(col) << " cut on the left";
        EXPECT_LE(last, image.GetWidth() - 3) << grid->GetColLabelValue(col) << " cut on the right";
    }
}

// Generate > Walking Bit, Pattern and Random through the button's menu:
// each fills the block at the current cell's byte (the block's end when no
// cell holds text).
TEST_F(DataBlocksEditorWindow, WalkingBitPatternAndRandomGenerateAtTheCurrentCell)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Data Blocks"}));
    CDBsFormView* view = OpenedEditor();
    ASSERT_NE(view, nullptr);
    ClickButton(view, CDBsFormView::IDC_NEW);
    ASSERT_TRUE(PumpUntil([&] { return view->GetList()->GetItemCount() == 1; }));

    EXPECT_TRUE(Generate<CWalkingBitDlg>(view, 'w', [&](CWalkingBitDlg& dialog) {
        TypeInto(Edit(dialog, CDataPatternDlg::IDC_REPEAT), "3");
    })) << "the Walking Bit dialog";
    ASSERT_EQ(BlockHex(view), "FEFDFB");

    wxGrid* grid = view->GetGrid();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 1; }));
    ClickCell(grid, 0, 1);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetGridCursorCol() == 1; }));
    wxString address;
    EXPECT_TRUE(Generate<CDefinePatternDlg>(view, 'p', [&](CDefinePatternDlg& dialog) {
        address = Edit(dialog, CDataPatternDlg::IDC_ADDRESS)->GetValue();
        TypeInto(Edit(dialog, CDataPatternDlg::IDC_HEX), "A5");
        EXPECT_EQ(Edit(dialog, CDataPatternDlg::IDC_BIN)->GetValue(), "10100101");
        TypeInto(Edit(dialog, CDataPatternDlg::IDC_REPEAT), "2");
    })) << "the Define Pattern dialog";
    EXPECT_EQ(address, "1");
    ASSERT_EQ(BlockHex(view), "FEA5A5FDFB");
    EXPECT_EQ(grid->GetCellValue(0, 2), "A5");

    EXPECT_TRUE(Generate<CRandomPatternDlg>(view, 'r', [&](CRandomPatternDlg& dialog) {
        TypeInto(Edit(dialog, CDataPatternDlg::IDC_COUNT), "4");
    })) << "the Random Pattern dialog";
    const CDataBlock* block = view->GetDBsDoc()->GetBlocks().GetAt(0);
    ASSERT_EQ(block->GetBitLength(), 72u);
    EXPECT_FALSE(block->HasDontCare());
    EXPECT_TRUE(BlockHex(view).starts_with("FE")) << BlockHex(view);
    EXPECT_TRUE(BlockHex(view).ends_with("A5A5FDFB")) << BlockHex(view);
    EXPECT_EQ(grid->GetCellValue(0, 8), "FB");
}

// File > Open of a .dat file opens the editor on its blocks, titled with
// the file's path.
TEST_F(DataBlocksEditorWindow, FileOpenOfADatFileShowsItsBlocks)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Path("bench.dat");
    {
        CDBsDoc doc;
        CDataBlockList& blocks = doc.GetBlocks();
        blocks.AddNew();
        blocks.GetAt(0)->SetName("Setup");
        blocks.GetAt(0)->InsertBits("0100000101000010", 16, 0);
        blocks.AddNew();
        ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    }
    testsupport::WhenFileChooserOpen([path](GtkWidget* chooser) { testsupport::AcceptFile(chooser, path); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    CDBsFormView* view = OpenedEditor();
    ASSERT_NE(view, nullptr) << (boxes->Count() ? boxes->Last().text : "no editor");
    wxListCtrl* list = view->GetList();
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0), "Setup");
    EXPECT_EQ(list->GetItemText(1), "DataBlock [1]");
    EXPECT_EQ(view->GetDBsDoc()->GetTitle(), wxString::FromUTF8(path));
    EXPECT_FALSE(view->GetDBsDoc()->IsModified());
    wxGrid* grid = view->GetGrid();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 1; }));
    EXPECT_EQ(grid->GetCellValue(0, 0), "41");
    EXPECT_EQ(grid->GetCellValue(0, 16), "AB");
    EXPECT_GT(DarkPixels(CellPicture(grid, 0, 0)), 5u);
    EXPECT_EQ(boxes->Count(), 0u);
}

// Close&Save of the default file makes an open advanced capture project
// and an open custom project read their data blocks again.
TEST_F(DataBlocksEditorWindow, SavingTheDefaultFileReloadsAdvancedAndCustomProjects)
{
    testsupport::TempFolder folder;
    const std::string customFile = folder.Path("blocks.cpr");
    const std::string defaultPath = m_app->GetApplication()->GetSettings().GetDataBlocksFilePath().str();
    {
        CCustomPrjDoc doc;
        CCustomPrjTemplateInfo& info = doc.GetData().GetTemplateInfo();
        info.SetName("Blocks");
        info.AddComponentIds({0, 1, 2, 3, 4, 5, 6, 7});
        info.AddComponentStates({1, 2, 2, 2, 2, 1, 2, 2});
        doc.GetData().GetSettings()->m_strDataBlockFile = defaultPath.c_str();
        ASSERT_TRUE(doc.OnSaveDocument(customFile.c_str()));
    }
    auto projectView = [&]<class View>(View*& found) {
        return PumpUntil([&] {
            found = nullptr;
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (auto* view = dynamic_cast<View*>(doc->GetFirstView()))
                    found = view;
            return found && found->GetPanel() && found->GetPanel()->IsShownOnScreen();
        });
    };
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Advance Mode"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Advanced Data Capture Project"}));
    CAnalAdvCapFormView* advanced = nullptr;
    ASSERT_TRUE(projectView(advanced));
    testsupport::WhenFileChooserOpen([customFile](GtkWidget* chooser) { testsupport::AcceptFile(chooser, customFile); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    CCustomPrjFormView* custom = nullptr;
    ASSERT_TRUE(projectView(custom));
    PumpFor(300);
    CAnalPrjSettings& advancedSettings = advanced->GetProject()->GetSettings();
    CAnalPrjSettings& customSettings = *custom->GetProject()->GetData().GetSettings();
    ASSERT_EQ(advancedSettings.m_strDataBlockFile.str(), defaultPath);
    ASSERT_EQ(customSettings.m_strDataBlockFile.str(), defaultPath);
    ASSERT_EQ(advancedSettings.m_dataBlocks.GetSize(), 0);
    ASSERT_EQ(customSettings.m_dataBlocks.GetSize(), 0);

    ASSERT_TRUE(ChooseMenu(m_frame, {"Setting", "Data Blocks"}));
    CDBsFormView* view = OpenedEditor();
    ASSERT_NE(view, nullptr) << (boxes->Count() ? boxes->Last().text : "no editor");
    ClickButton(view, CDBsFormView::IDC_NEW);
    ASSERT_TRUE(PumpUntil([&] { return view->GetList()->GetItemCount() == 1; }));
    boxes->Answer(IDYES);
    ClickButton(view, CDBsFormView::IDC_CLOSE_SAVE);
    ASSERT_TRUE(PumpUntil([&] { return !OpenedEditorExists(); }));
    ASSERT_TRUE(std::filesystem::exists(defaultPath));
    EXPECT_TRUE(PumpUntil([&] { return advancedSettings.m_dataBlocks.GetSize() == 1; }))
        << "the advanced capture project reads the file again";
    EXPECT_TRUE(PumpUntil([&] { return customSettings.m_dataBlocks.GetSize() == 1; }))
        << "the custom project reads the file again";
    EXPECT_EQ(customSettings.m_dataBlocks.GetBlockName(0), "DataBlock [1]");
}

} // namespace
