/*
 * Shows the document's data blocks as a list beside a grid of their bytes, and turns buttons,
 * menus, typing and dialogs into changes of those blocks. OnCreate builds the controls, binds the
 * events and fills both panes. One index, m_nCurrent, serves the list and the collection, so
 * entries and blocks must keep the same order. m_shape says how a block's bits are cut into cells;
 * RedrawGrid rebuilds the grid from the two. m_bGridFlag tells whether the grid or the list was
 * used last, which decides what Delete and Cut remove.
 */
#include "app/reports/DBsFormView.h"

#include "app/controls/BinaryFormatDlg.h"
#include "app/controls/CommandIds.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/controls/NumericEdit.h"
#include "app/reports/DBsDoc.h"
#include "app/reports/DataBlockNameDlgs.h"
#include "app/reports/DataPatternDlgs.h"
#include "common/ConvertBases.h"
#include "platform/Clipboard.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"
#include "platform/wx/Text.h"
#include "platform/wx/ViewFrame.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <iterator>
#include <memory>

wxIMPLEMENT_DYNAMIC_CLASS(CDBsFormView, wxView);

using platform::wx::FromWx;
using platform::wx::ToWx;

namespace {

// The maker is a function-local static, constructed on first use, so SetFrameMaker may be called
// even during static initialization. One maker serves all views.
CDBsFormView::FrameMaker& dbsFrameMaker()
{
    static CDBsFormView::FrameMaker maker;
    return maker;
}

// A byte of the Text column as the grid shows it: control characters,
// which the toolkit cannot draw, as '.'; the others as Latin-1 characters.
wxString DbsRowText(const std::string& bytes)
{
    wxString text;
    for (const char c : bytes) {
        // char may be signed: without the cast a byte such as 0xE9 would be negative, compare
        // below 0x20 and show as a dot.
        const auto code = static_cast<unsigned char>(c);
        text += code < 0x20 || code == 0x7F ? wxUniChar('.') : wxUniChar(static_cast<unsigned int>(code));
    }
    return text;
}

} // namespace

// Affects only views created afterwards. With an empty maker, or one that returns nullptr,
// OnCreate makes a plain wxDocChildFrame.
void CDBsFormView::SetFrameMaker(FrameMaker maker)
{
    dbsFrameMaker() = std::move(maker);
}

CDBsDoc* CDBsFormView::GetDBsDoc() const
{
    // The cast gives nullptr when the view has no document or one of another class; callers test
    // for it.
    return dynamic_cast<CDBsDoc*>(GetDocument());
}

// Looks the block up by index on each call instead of keeping a pointer, because commands add and
// remove blocks and move m_nCurrent.
CDataBlock* CDBsFormView::currentBlock() const
{
    CDBsDoc* doc = GetDBsDoc();
    return doc ? doc->GetBlocks().GetAt(m_nCurrent) : nullptr;
}

bool CDBsFormView::OnCreate(wxDocument* doc, long)
{
    // A document of another class is refused before any window is made.
    if (!dynamic_cast<CDBsDoc*>(doc))
        return false;
    wxFrame* frame = dbsFrameMaker() ? dbsFrameMaker()(doc, this) : nullptr;
    if (!frame)
        frame = new wxDocChildFrame(doc, this, wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame), wxID_ANY,
                                    doc->GetUserReadableName(), wxDefaultPosition, wxSize(900, 560));
    SetFrame(frame);
    // The controls must exist before bindCommands, which attaches handlers directly to them, and
    // before fillList writes to the list.
    makeForm(frame);
    bindCommands(frame);
    // The first update: the lists at their defaults (16 columns of 1 byte,
    // hex), the blocks listed and the first selected.
    fillList();
    if (m_pList->GetItemCount() > 0)
        selectEntry(0);
    // Needed even after selectEntry: that call sets m_nCurrent before the selection event arrives,
    // so the event's handler sees no change and does not draw. With no blocks it still sets up the
    // headings.
    RedrawGrid();
    refreshButtons();
    frame->Show(true);
    return true;
}

void CDBsFormView::makeForm(wxWindow* frame)
{
    m_pPanel = new wxPanel(frame, wxID_ANY);
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* shapeRow = new wxBoxSizer(wxHORIZONTAL);
    shapeRow->Add(new wxStaticText(m_pPanel, wxID_ANY, "Number Of Data Cells :"), 0, wxALIGN_CENTER_VERTICAL);
    // Each entry carries its cell count as client data, the number itself cast to a pointer. The
    // handler reads it back without parsing the label, and there is nothing to free.
    m_pCells = new wxChoice(m_pPanel, IDC_CELLS);
    for (const int cells : dbseditor::kCellsPerRowChoices)
        m_pCells->Append(ToWx(dbseditor::CellsPerRowLabel(cells)), reinterpret_cast<void*>(static_cast<intptr_t>(cells)));
    // SetSelection sends no event, so the last choice has to agree with the cell count m_shape
    // starts with.
    m_pCells->SetSelection(m_pCells->GetCount() - 1);
    shapeRow->Add(m_pCells, 0, wxLEFT | wxRIGHT, 6);
    shapeRow->Add(new wxStaticText(m_pPanel, wxID_ANY, "Cell Length :"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
    m_pLength = new wxChoice(m_pPanel, IDC_LENGTH);
    shapeRow->Add(m_pLength, 0, wxLEFT | wxRIGHT, 6);
    // wxRB_GROUP starts a new group and the Hex button created next joins it, so choosing one
    // clears the other.
    m_pBin = new wxRadioButton(m_pPanel, IDC_BIN, "Bin", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pHex = new wxRadioButton(m_pPanel, IDC_HEX, "Hex");
    // Like the cell count, this must agree with the initial m_shape.viewMode, because SetValue
    // sends no event.
    m_pHex->SetValue(true);
    shapeRow->Add(m_pBin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
    shapeRow->Add(m_pHex, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    top->Add(shapeRow, 0, wxALL, 10);
    fillCellLengths();

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(m_pPanel, wxID_ANY, "Data Block Name"), 0, wxBOTTOM, 4);
    m_pList = new wxListCtrl(m_pPanel, IDC_LIST, wxDefaultPosition, wxSize(220, -1),
                             wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_EDIT_LABELS);
    m_pList->InsertColumn(0, "Item", wxLIST_FORMAT_LEFT, 300);
    left->Add(m_pList, 1, wxEXPAND);
    middle->Add(left, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(m_pPanel, wxID_ANY, "Data"), 0, wxEXPAND | wxBOTTOM, 4);
    m_pGrid = new wxGrid(m_pPanel, IDC_GRID);
    // The shape counts the address column too, but wxGrid shows addresses as row labels, hence one
    // column fewer.
    m_pGrid->CreateGrid(0, m_shape.ColumnCount() - 1);
    // The grid's own cell editor stays off: keys go through onGridChar and double clicks through a
    // dialog, so that each edit also reaches the block's bits.
    m_pGrid->EnableEditing(false);
    m_pGrid->DisableDragRowSize();
    m_pGrid->SetRowLabelSize(wxGRID_AUTOSIZE);
    right->Add(m_pGrid, 1, wxEXPAND);
    middle->Add(right, 1, wxEXPAND | wxRIGHT, 10);
    top->Add(middle, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // The rows fill m_pButtons in this order, so that array needs a slot for each of them. A
    // doubled ampersand in a label shows as a single one.
    const struct
    {
        int id;
        const char* text;
    } buttonRows[] = {{IDC_NEW, "&New"},          {IDC_DELETE, "&Delete"},       {IDC_GENERATE, "&Generate \u25BE"},
                      {IDC_IMPORT, "&Import \u25BE"}, {IDC_EXPORT, "E&xport"},   {IDC_CLOSE_SAVE, "Close&&Save "},
                      {IDC_CANCEL, "Cancel"}};
    for (size_t i = 0; i < std::size(buttonRows); ++i) {
        // Two labels contain an arrow outside ASCII, so the text is converted as UTF-8 and does
        // not depend on the locale.
        m_pButtons[i] = new wxButton(m_pPanel, buttonRows[i].id, wxString::FromUTF8(buttonRows[i].text));
        buttons->Add(m_pButtons[i], 0, wxRIGHT, 6);
    }
    top->Add(buttons, 0, wxALL, 10);
    m_pPanel->SetSizer(top);

    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(m_pPanel, 1, wxEXPAND);
    frame->SetSizer(frameSizer);
    frame->Layout();
}

// Connects the controls made by makeForm to the commands. Menu commands are bound to the panel and
// main menu commands to the frame, since those are the windows where the events arrive.
void CDBsFormView::bindCommands(wxWindow* frame)
{
    m_pPanel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNew(); }, IDC_NEW);
    m_pPanel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, IDC_DELETE);
    m_pPanel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowButtonMenu(IDC_GENERATE); }, IDC_GENERATE);
    m_pPanel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowButtonMenu(IDC_IMPORT); }, IDC_IMPORT);
    m_pPanel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnExport(); }, IDC_EXPORT);
    m_pPanel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCloseAndSave(); }, IDC_CLOSE_SAVE);
    m_pPanel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, IDC_CANCEL);

    // The menus' commands (the buttons' drop-down menus and the list's
    // context menu are popped up on the panel).
    m_pPanel->Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnNew(); }, ID_POPUP_NEW);
    m_pPanel->Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnDelete(); }, ID_POPUP_DELETE);
    m_pPanel->Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnRename(); }, ID_RENAME);
    for (const int command : {ID_RANDOM, ID_PATTERN, ID_COUNTER, ID_WALKING_BIT})
        m_pPanel->Bind(wxEVT_MENU, [this, command](wxCommandEvent&) { OnGenerate(command); }, command);
    m_pPanel->Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnImportFromClipboard(); }, ID_FROM_CLIPBOARD);
    m_pPanel->Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnImportFromTextFile(); }, ID_FROM_TEXT_FILE);
    // Import in the context menu opens a second menu, the one of the Import button, at that
    // button.
    m_pPanel->Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowButtonMenu(IDC_IMPORT); }, ID_POPUP_IMPORT);
    m_pPanel->Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnExport(); }, ID_POPUP_EXPORT);

    m_pCells->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        // Only the shape changes here; the block's data stays as it is and is cut into rows anew
        // by RedrawGrid.
        m_shape.cellsPerRow = static_cast<int>(reinterpret_cast<intptr_t>(m_pCells->GetClientData(m_pCells->GetSelection())));
        RedrawGrid();
    });
    m_pLength->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        m_shape.cellLength = static_cast<int>(reinterpret_cast<intptr_t>(m_pLength->GetClientData(m_pLength->GetSelection())));
        RedrawGrid();
    });
    m_pBin->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { setViewMode(dbseditor::ViewBinary); });
    m_pHex->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { setViewMode(dbseditor::ViewHex); });

    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
        const int index = static_cast<int>(event.GetIndex());
        // selectEntry has already set m_nCurrent when its own selection event gets here, so only a
        // selection made by the user redraws the grid.
        if (index != m_nCurrent) {
            m_nCurrent = index;
            RedrawGrid();
        }
    });
    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
        // OnRename works on m_nCurrent, so the activated entry is made current first.
        selectEntry(static_cast<int>(event.GetIndex()));
        OnRename();
    });
    m_pList->Bind(wxEVT_LIST_END_LABEL_EDIT, [this](wxListEvent& event) {
        // A cancelled edit leaves the old label in the list, and the block was not touched yet.
        if (event.IsEditCancelled())
            return;
        CString name(FromWx(event.GetLabel()));
        name.Trim();
        CDBsDoc* doc = GetDBsDoc();
        CDataBlock* block = doc ? doc->GetBlocks().GetAt(static_cast<int>(event.GetIndex())) : nullptr;
        // A name of blanks only is empty after trimming. The veto makes the list put the old label
        // back, so list and block keep the same name.
        if (name.IsEmpty() || !block) {
            event.Veto();
            return;
        }
        block->SetName(name);
        modified();
    });
    // The list's rows are drawn by a window inside it, which takes the
    // focus; the toolkit does not always tell the list of it, so the focus
    // is watched on the list and on each of its windows.
    m_pList->Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& event) {
        // From here on Delete and Cut mean the whole block, until the grid is used again.
        m_bGridFlag = false;
        event.Skip();
    });
    const auto listFocused = [this](wxFocusEvent& event) {
        m_bGridFlag = false;
        event.Skip();
    };
    m_pList->Bind(wxEVT_SET_FOCUS, listFocused);
    for (wxWindow* child : m_pList->GetChildren())
        child->Bind(wxEVT_SET_FOCUS, listFocused);
    // A right click selects the entry below it and opens the context menu;
    // the keyboard's menu key opens it too.
    m_pList->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
        // The menu key sends wxDefaultPosition. There is no point to test then, and the current
        // entry stays selected.
        if (event.GetPosition() != wxDefaultPosition) {
            // A right click focuses the list, as a click does.
            m_pList->SetFocus();
            int flags = 0;
            const long item = m_pList->HitTest(m_pList->ScreenToClient(event.GetPosition()), flags);
            // A click below the last entry gives a negative item and keeps the current block. The
            // redraw is explicit because selectEntry does not cause one.
            if (item >= 0 && item != m_nCurrent) {
                selectEntry(static_cast<int>(item));
                RedrawGrid();
            }
        }
        onListContextMenu(event.GetPosition() != wxDefaultPosition);
    });

    // Keys go to the window inside the grid that draws the cells, so the handler is bound there
    // and not to the wxGrid itself.
    m_pGrid->GetGridWindow()->Bind(wxEVT_CHAR, &CDBsFormView::onGridChar, this);
    m_pGrid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &CDBsFormView::onGridDoubleClick, this);
    m_pGrid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& event) {
        // Delete and Cut now mean cells. Skip lets the grid go on to move its cursor to the
        // clicked cell.
        m_bGridFlag = true;
        event.Skip();
    });
    m_pGrid->Bind(wxEVT_GRID_RANGE_SELECTED, [this](wxGridRangeSelectEvent& event) {
        m_bGridFlag = true;
        event.Skip();
    });

    // Ctrl+V in the editor pastes the clipboard's text as a new block.
    m_pPanel->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // The hook sees the key before the focused control does, so this works from the list and
        // the grid alike. Ctrl must be the only modifier: Ctrl+Shift+V is passed on.
        if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'V') {
            OnImportFromClipboard();
            return;
        }
        event.Skip();
    });

    // Edit > Copy, Cut and Paste of the main menu, while the editor is the
    // active window.
    const struct
    {
        int id;
        void (CDBsFormView::*run)();
    } editRows[] = {{commandids::WxId(commandids::ID_EDIT_COPY), &CDBsFormView::OnCopy},
                    {commandids::WxId(commandids::ID_EDIT_CUT), &CDBsFormView::OnCut},
                    {commandids::WxId(commandids::ID_EDIT_PASTE), &CDBsFormView::OnPaste}};
    // The lambda copies row.run, because the table is local and gone by the time a command
    // arrives.
    for (const auto& row : editRows)
        frame->Bind(wxEVT_MENU, [this, run = row.run](wxCommandEvent&) { (this->*run)(); }, row.id);
    frame->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(m_pList->GetSelectedItemCount() > 0); },
                commandids::WxId(commandids::ID_EDIT_COPY));
    frame->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(m_pList->GetSelectedItemCount() > 0); },
                commandids::WxId(commandids::ID_EDIT_CUT));
    frame->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) {
        // Paste asks for the data-block clipboard format only. Plain text does not enable it; that
        // comes in through the clipboard import.
        e.Enable(platform::GetClipboard().HasFormat(CDataBlock::kClipboardFormat));
    }, commandids::WxId(commandids::ID_EDIT_PASTE));
}

// Refills the length choice for the current view mode and selects the length that
// CellLengthForView gives for the old one. Clear and SetSelection send no choice event, so the
// length is stored in m_shape here and drawing is left to the caller.
void CDBsFormView::fillCellLengths()
{
    const int kept = dbseditor::CellLengthForView(m_shape.cellLength, m_shape.viewMode);
    m_pLength->Clear();
    for (const int length : dbseditor::CellLengths(m_shape.viewMode)) {
        m_pLength->Append(ToWx(dbseditor::CellLengthLabel(length)), reinterpret_cast<void*>(static_cast<intptr_t>(length)));
        if (length == kept)
            m_pLength->SetSelection(m_pLength->GetCount() - 1);
    }
    m_shape.cellLength = kept;
}

void CDBsFormView::setViewMode(int mode)
{
    if (mode == m_shape.viewMode)
        return;
    // The mode is set first because fillCellLengths reads it. The grid comes last, since the cell
    // length may have changed with the mode.
    m_shape.viewMode = mode;
    fillCellLengths();
    RedrawGrid();
}

// Makes entry i stand for block i again. Emptying the list drops its selection while m_nCurrent
// stays as it was, so callers select an entry afterwards.
void CDBsFormView::fillList()
{
    m_pList->DeleteAllItems();
    CDBsDoc* doc = GetDBsDoc();
    if (!doc)
        return;
    const CDataBlockList& blocks = doc->GetBlocks();
    for (int i = 0; i < blocks.GetSize(); ++i)
        m_pList->InsertItem(i, ToWx(blocks.GetBlockName(i)));
}

// Makes an entry current, selected and visible. An index outside the list is ignored, including
// the -1 that callers compute for an empty list. m_nCurrent is set before SetItemState because
// that call sends the selection event, whose handler would otherwise redraw; the caller draws once
// itself.
void CDBsFormView::selectEntry(int index)
{
    if (index < 0 || index >= m_pList->GetItemCount())
        return;
    m_nCurrent = index;
    m_pList->SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pList->EnsureVisible(index);
}

// Delete, Export and Generate need a block and are greyed without one. The other buttons stay
// enabled, since New and Import are the way out of an empty document.
void CDBsFormView::refreshButtons()
{
    CDBsDoc* doc = GetDBsDoc();
    const bool any = doc && doc->GetBlocks().GetSize() > 0;
    for (wxButton* button : m_pButtons)
        if (button && (button->GetId() == IDC_DELETE || button->GetId() == IDC_EXPORT || button->GetId() == IDC_GENERATE))
            button->Enable(any);
}

void CDBsFormView::modified()
{
    if (CDBsDoc* doc = GetDBsDoc())
        doc->SetModifiedFlag(TRUE);
}

// The editor's shape functions count rows and columns from 1, while wxGrid counts cells from 0:
// grid row 2 is row 3 here. Without a cursor wxGrid gives -1, which becomes 0 and so names no data
// row.
int CDBsFormView::currentRow() const
{
    return m_pGrid->GetGridCursorRow() + 1;
}

int CDBsFormView::currentCol() const
{
    return m_pGrid->GetGridCursorCol() + 1;
}

// Takes 1-based coordinates and ignores a cell the grid does not have. Callers can therefore ask
// for (1, 1) even when the grid has no rows.
void CDBsFormView::setCurrentCell(int row, int col)
{
    if (row >= 1 && col >= 1 && row - 1 < m_pGrid->GetNumberRows() && col - 1 < m_pGrid->GetNumberCols())
        m_pGrid->SetGridCursor(row - 1, col - 1);
}

// Brings the whole grid in line with the current block and m_shape: column and row counts first,
// then headings and widths, then the cell texts. The cursor is kept as near as possible to its old
// place.
void CDBsFormView::RedrawGrid()
{
    // There is no grid before makeForm and after OnClose.
    if (!m_pGrid)
        return;
    const CDataBlock* block = currentBlock();
    // Read before rows and columns are removed, because removing them can move the cursor.
    const int row = m_pGrid->GetGridCursorRow();
    const int col = m_pGrid->GetGridCursorCol();
    // Holds back painting until the matching EndBatch. A return between the two would leave the
    // grid frozen.
    m_pGrid->BeginBatch();
    const int columns = m_shape.ColumnCount() - 1;
    // Only the difference is added or removed. With 17 columns shown and 9 wanted, 8 are deleted
    // from index 9 on.
    if (m_pGrid->GetNumberCols() > columns)
        m_pGrid->DeleteCols(columns, m_pGrid->GetNumberCols() - columns);
    else if (m_pGrid->GetNumberCols() < columns)
        m_pGrid->AppendCols(columns - m_pGrid->GetNumberCols());
    const std::vector<dbseditor::SGridRow> rows = dbseditor::Rows(block, m_shape);
    const int rowCount = static_cast<int>(rows.size());
    if (m_pGrid->GetNumberRows() > rowCount)
        m_pGrid->DeleteRows(rowCount, m_pGrid->GetNumberRows() - rowCount);
    else if (m_pGrid->GetNumberRows() < rowCount)
        m_pGrid->AppendRows(rowCount - m_pGrid->GetNumberRows());

    // Heading 0 belongs to the address column and goes into the corner, so heading k labels grid
    // column k - 1.
    const std::vector<CString> headings = dbseditor::ColumnHeadings(m_shape);
    m_pGrid->SetCornerLabelValue(ToWx(headings.front()));
    // The data columns are widened to their widest heading.
    int widestHeading = 0;
    // The headings are drawn in the label font, so they are measured in it and not in the font of
    // the cells.
    const wxFont labelFont = m_pGrid->GetLabelFont();
    for (int k = 1; k <= m_shape.cellsPerRow; ++k) {
        int width = 0;
        int height = 0;
        m_pGrid->GetTextExtent(ToWx(headings[static_cast<size_t>(k)]), &width, &height, nullptr, nullptr, &labelFont);
        widestHeading = std::max(widestHeading, width);
    }
    const int dataWidth = dbseditor::DataColumnPixels(m_shape, widestHeading);
    for (int k = 1; k < columns + 1; ++k) {
        m_pGrid->SetColLabelValue(k - 1, ToWx(headings[static_cast<size_t>(k)]));
        const bool text = k == m_shape.TextColumn();
        m_pGrid->SetColSize(k - 1, text ? dbseditor::TwipsToPixels(dbseditor::TextColumnTwips(m_shape)) : dataWidth);
        // SetColAttr takes over the reference, so each column gets an attribute of its own and
        // nothing is released here.
        auto* attr = new wxGridCellAttr;
        attr->SetAlignment(text ? wxALIGN_LEFT : wxALIGN_CENTRE, wxALIGN_TOP);
        m_pGrid->SetColAttr(k - 1, attr);
    }
    for (int r = 0; r < rowCount; ++r) {
        const dbseditor::SGridRow& shown = rows[static_cast<size_t>(r)];
        m_pGrid->SetRowLabelValue(r, ToWx(shown.address));
        for (size_t k = 0; k < shown.cells.size(); ++k)
            m_pGrid->SetCellValue(r, static_cast<int>(k), ToWx(shown.cells[k]));
        // The text column follows the data cells: with 16 cells these are columns 0 to 15 and the
        // text is column 16.
        m_pGrid->SetCellValue(r, m_shape.cellsPerRow, DbsRowText(shown.text));
    }
    m_pGrid->EndBatch();
    // Without rows the upper bound would be -1, below the lower bound 0, which std::clamp does not
    // allow. A missing cursor (-1) moves to the first cell.
    if (rowCount > 0)
        m_pGrid->SetGridCursor(std::clamp(row, 0, rowCount - 1), std::clamp(col, 0, columns - 1));
    m_pGrid->ForceRefresh();
}

// Renews the Text column of one row after a cell edit, which is cheaper on the grid than a full
// redraw. The row counts from 1; one that the block or the grid does not have is ignored.
void CDBsFormView::showRowText(int row)
{
    const CDataBlock* block = currentBlock();
    const std::vector<dbseditor::SGridRow> rows = dbseditor::Rows(block, m_shape);
    if (row >= 1 && row <= static_cast<int>(rows.size()) && row - 1 < m_pGrid->GetNumberRows())
        m_pGrid->SetCellValue(row - 1, m_shape.cellsPerRow, DbsRowText(rows[static_cast<size_t>(row - 1)].text));
}

// Called when the document tells its views to update. It rebuilds everything, as the blocks may
// have been replaced as a whole.
void CDBsFormView::OnUpdate(wxView*, wxObject*)
{
    if (!m_pList)
        return;
    fillList();
    // If the list has become shorter, the last entry is taken: current 5 with 3 entries left gives
    // 2. An empty list gives -1, which selectEntry ignores.
    selectEntry(std::min(m_nCurrent, m_pList->GetItemCount() - 1));
    RedrawGrid();
    refreshButtons();
}

bool CDBsFormView::OnClose(bool deleteWindow)
{
    // The base class closes the document, which may ask about unsaved changes. When that is
    // cancelled, the window and the pointers stay as they are.
    if (!wxView::OnClose(deleteWindow))
        return false;
    platform::wx::CloseViewFrame(*this, deleteWindow);
    // The controls belong to the frame being closed. With the pointers cleared, a late OnUpdate or
    // RedrawGrid returns at once.
    m_pPanel = nullptr;
    m_pList = nullptr;
    m_pGrid = nullptr;
    return true;
}

// --- commands -------------------------------------------------------------------

void CDBsFormView::OnNew()
{
    CDBsDoc* doc = GetDBsDoc();
    if (!doc)
        return;
    const int index = doc->GetBlocks().AddNew();
    // The entry goes in at the index AddNew returned, which keeps list and collection in step.
    m_pList->InsertItem(index, ToWx(doc->GetBlocks().GetBlockName(index)));
    selectEntry(index);
    m_nCurrent = index;
    modified();
    RedrawGrid();
    // Comes after the redraw, because setCurrentCell ignores cells the grid does not have yet.
    setCurrentCell(1, 1);
    refreshButtons();
}

void CDBsFormView::removeCurrentBlock()
{
    CDBsDoc* doc = GetDBsDoc();
    // The document goes first: if it refuses the index, the list is left alone and the two still
    // match.
    if (!doc || !doc->GetBlocks().RemoveAt(m_nCurrent))
        return;
    m_pList->DeleteItem(m_nCurrent);
    // After a removal the next block moves up into the same index, so m_nCurrent changes only when
    // the last one went: removing index 2 of 3 gives 1. Removing the only block gives -1, raised
    // to 0 below, and selectEntry then does nothing on the empty list.
    if (m_nCurrent >= doc->GetBlocks().GetSize())
        m_nCurrent = doc->GetBlocks().GetSize() - 1;
    m_nCurrent = std::max(m_nCurrent, 0);
    selectEntry(m_nCurrent);
    modified();
    RedrawGrid();
    setCurrentCell(1, 1);
    refreshButtons();
}

// Removes cells from the current block, not the block itself. OnDelete and OnCut come here when
// the grid was used last.
void CDBsFormView::deleteSelectedCells()
{
    CDataBlock* block = currentBlock();
    if (!block)
        return;
    dbseditor::SSelection selection;
    const wxGridCellCoordsArray topLeft = m_pGrid->GetSelectionBlockTopLeft();
    const wxGridCellCoordsArray bottomRight = m_pGrid->GetSelectionBlockBottomRight();
    // Only the first selected rectangle counts. It is turned into 1-based coordinates: grid cells
    // (0, 2) to (1, 4) become rows 1 to 2, columns 3 to 5.
    if (topLeft.GetCount() > 0 && bottomRight.GetCount() > 0) {
        selection = {topLeft[0].GetRow() + 1, topLeft[0].GetCol() + 1, bottomRight[0].GetRow() + 1,
                     bottomRight[0].GetCol() + 1};
    } else {
        // Without a selected rectangle the cell under the cursor is taken alone.
        selection = {currentRow(), currentCol(), currentRow(), currentCol()};
    }
    // The question is passed as a callback, so DeleteSelectedCells decides whether and when to
    // ask. If it returns false, neither the modified flag nor the grid is touched.
    const bool removed = dbseditor::DeleteSelectedCells(*block, m_shape, selection, [] {
        return AfxMessageBox(dbseditor::kDeleteCellsQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES;
    });
    if (!removed)
        return;
    // Cleared before the redraw, since the old rectangle may cover rows that are about to go.
    m_pGrid->ClearSelection();
    modified();
    RedrawGrid();
    if (block->GetBitLength() == 0 || m_pGrid->GetNumberRows() == 0)
        setCurrentCell(1, 1);
    refreshButtons();
}

void CDBsFormView::OnDelete()
{
    CDataBlock* block = currentBlock();
    if (!block)
        return;
    // The last used pane decides: cells of the block after work in the grid, the whole block after
    // work in the list.
    if (m_bGridFlag) {
        deleteSelectedCells();
        return;
    }
    CString question;
    question.Format(kDeleteBlockQuestion, block->GetName().c_str());
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES)
        removeCurrentBlock();
}

void CDBsFormView::OnRename()
{
    CDataBlock* block = currentBlock();
    if (!block)
        return;
    CRenameDataBlockDlg dialog(m_pPanel, CString(FromWx(m_pList->GetItemText(m_nCurrent))));
    if (dialog.ShowModal() != wxID_OK)
        return;
    block->SetName(dialog.GetBlockName());
    // The name is kept twice, in the block and as the list's label, so both are set.
    m_pList->SetItemText(m_nCurrent, ToWx(dialog.GetBlockName()));
    modified();
}

void CDBsFormView::ShowButtonMenu(int button)
{
    wxWindow* place = m_pPanel->FindWindow(button);
    if (!place)
        return;
    wxMenu menu;
    if (button == IDC_GENERATE) {
        // Generating needs a block to write into, while importing makes its own and has no such
        // check.
        if (!currentBlock()) {
            AfxMessageBox(kNoBlockText, MB_OK);
            return;
        }
        menu.Append(ID_RANDOM, "&Random");
        menu.Append(ID_PATTERN, "&Pattern");
        menu.Append(ID_COUNTER, "&Counter");
        menu.Append(ID_WALKING_BIT, "&Walking Bit");
    } else {
        menu.Append(ID_FROM_CLIPBOARD, "From Clipboard");
        menu.Append(ID_FROM_TEXT_FILE, "From Text File");
        menu.Enable(ID_FROM_CLIPBOARD, platform::GetClipboard().HasText());
    }
    const wxRect r = place->GetRect();
    // The menu opens at the button's lower left corner. It is popped up on the panel, where its
    // commands are bound, and PopupMenu returns only once it is closed, so a local menu is enough.
    m_pPanel->PopupMenu(&menu, r.GetLeft(), r.GetBottom());
}

void CDBsFormView::onListContextMenu(bool clicked)
{
    // Opened from the keyboard only while the list has the focus; a right
    // click on the list gives it the focus.
    if (!clicked && !m_pList->HasFocus())
        return;
    const bool any = currentBlock() != nullptr;
    wxMenu menu("_POPUP_");
    menu.Append(ID_POPUP_NEW, "&New");
    menu.AppendSeparator();
    menu.Append(ID_RANDOM, "&Random");
    menu.Append(ID_PATTERN, "&Pattern");
    menu.Append(ID_COUNTER, "Counter");
    menu.Append(ID_WALKING_BIT, "&Walking Bit");
    menu.AppendSeparator();
    menu.Append(ID_POPUP_IMPORT, "&Import");
    menu.Append(ID_POPUP_EXPORT, "E&xport");
    menu.AppendSeparator();
    menu.Append(ID_POPUP_DELETE, "&Delete");
    menu.Append(ID_RENAME, "Rena&me");
    // New, Import and Export are left enabled without a block; OnExport then returns without doing
    // anything.
    for (const int id : {ID_RANDOM, ID_PATTERN, ID_COUNTER, ID_WALKING_BIT, ID_POPUP_DELETE, ID_RENAME})
        menu.Enable(id, any);
    const wxPoint mouse = m_pPanel->ScreenToClient(wxGetMousePosition());
    const wxRect inside(wxPoint(0, 0), m_pPanel->GetClientSize());
    // The menu key may be pressed while the mouse is elsewhere. A mouse position outside the panel
    // is replaced by a point near its upper left corner.
    m_pPanel->PopupMenu(&menu, inside.Contains(mouse) ? mouse : wxPoint(5, 5));
}

void CDBsFormView::OnGenerate(int command)
{
    CDBsDoc* doc = GetDBsDoc();
    if (!doc)
        return;
    // Walking Bit works on the block of the list's selected entry, the
    // others on the current block.
    const int selected = static_cast<int>(m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    CDataBlock* block = command == ID_WALKING_BIT ? doc->GetBlocks().GetAt(selected) : currentBlock();
    if (!block) {
        AfxMessageBox(kNoBlockText, MB_OK);
        return;
    }
    const int row = currentRow();
    const int col = currentCol();
    // The order of the tests matters: GetCellValue is reached only for an existing data cell,
    // never with the index -1 that a missing cursor would give.
    const bool hasText = m_pGrid->GetNumberRows() > 0 && m_shape.IsDataCell(row, col) &&
                         !m_pGrid->GetCellValue(row - 1, col - 1).empty();
    const DWORD address = dbseditor::DefaultAddress(block, m_shape, row, col, hasText);
    std::unique_ptr<CDataPatternDlg> dialog;
    switch (command) {
    case ID_RANDOM:
        // Each dialog gets the block by reference. After OK this method writes no data itself; it
        // only marks the document and redraws.
        dialog = std::make_unique<CRandomPatternDlg>(m_pPanel, *block);
        break;
    case ID_PATTERN:
        dialog = std::make_unique<CDefinePatternDlg>(m_pPanel, *block);
        break;
    case ID_COUNTER:
        dialog = std::make_unique<CCounterPatternDlg>(m_pPanel, *block);
        break;
    default:
        dialog = std::make_unique<CWalkingBitDlg>(m_pPanel, *block);
        break;
    }
    // Has to be set before ShowModal, so that the dialog opens with the address of the current
    // cell.
    dialog->SetAddress(address);
    if (dialog->ShowModal() != wxID_OK)
        return;
    modified();
    RedrawGrid();
    refreshButtons();
}

void CDBsFormView::OnImportFromClipboard()
{
    CDBsDoc* doc = GetDBsDoc();
    if (!doc)
        return;
    CDataBlockList& blocks = doc->GetBlocks();
    // The proposed name is made unique among the blocks already present.
    CImportClipboardDlg dialog(m_pPanel, blocks.MakeUniqueName("DataBlock"));
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxBusyCursor wait;
    // PasteIntoLast works on the last block of the collection, so the new one is added before it.
    const int index = blocks.AddNew();
    if (!blocks.PasteIntoLast(dialog.GetKind()))
        return;
    blocks.GetAt(index)->SetName(dialog.GetBlockName());
    m_pList->InsertItem(index, ToWx(dialog.GetBlockName()));
    selectEntry(index);
    m_nCurrent = index;
    RedrawGrid();
    setCurrentCell(1, 1);
    modified();
    refreshButtons();
}

void CDBsFormView::OnImportFromTextFile()
{
    CDBsDoc* doc = GetDBsDoc();
    if (!doc)
        return;
    CTextFormatFileDialog dialog(TRUE, "*.txt", nullptr, OFN_HIDEREADONLY,
                                 "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", m_pPanel);
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    wxBusyCursor wait;
    CDataBlockList& blocks = doc->GetBlocks();
    try {
        CFile file;
        CFileException error;
        // A failed Open reports through error, while later read errors are thrown. Both end in a
        // message, and no list entry is added.
        if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite, &error)) {
            AfxMessageBox(error.GetErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        const std::string& whole = path.str();
        // The import gets the file name without its folders: "/data/in/a.txt" gives "a.txt", and a
        // path without a slash is used whole.
        const size_t slash = whole.find_last_of('/');
        if (!blocks.ImportFile(file, dialog.m_nFormat, CString(slash == std::string::npos ? whole : whole.substr(slash + 1))))
            return;
    } catch (const CFileException& e) {
        AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The imported block is the last of the collection, and its label is taken from there and not
    // from the path.
    const int index = blocks.GetSize() - 1;
    m_pList->InsertItem(index, ToWx(blocks.GetBlockName(index)));
    selectEntry(index);
    m_nCurrent = index;
    modified();
    RedrawGrid();
    refreshButtons();
}

void CDBsFormView::OnExport()
{
    CDBsDoc* doc = GetDBsDoc();
    if (!doc || !currentBlock())
        return;
    // The view mode also chooses the format written: hexadecimal text in the Hex view, binary text
    // in the Bin view.
    const bool hex = m_shape.viewMode == dbseditor::ViewHex;
    CMorvenalFileDialog dialog(FALSE, "*.txt", "New", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                               hex ? "Hex Text Files (*.txt)|*.txt||" : "Binary Text Files (*.txt)|*.txt||", m_pPanel);
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dbseditor::ExportFileName(dialog.GetPathName(), m_shape.viewMode);
    // Each line of the exported text holds as many bytes as a row of the grid, so the file is laid
    // out like the screen.
    const int perLine = m_shape.BytesPerRow();
    try {
        platform::CReplacementFile out(path.c_str());
        if (hex)
            doc->GetBlocks().ExportHexText(out.File(), m_nCurrent, perLine);
        else
            doc->GetBlocks().ExportBinaryText(out.File(), m_nCurrent, perLine);
        // A write error throws before this line, so an incomplete export is not committed.
        out.Commit();
    } catch (const CFileException& e) {
        AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
    }
}

// Copies the whole current block, whatever cells are selected in the grid.
void CDBsFormView::OnCopy()
{
    if (m_pList->GetSelectedItemCount() == 0)
        return;
    if (const CDataBlock* block = currentBlock())
        block->CopyToClipboard();
}

void CDBsFormView::OnCut()
{
    // Copying comes first, because the removal below destroys the data.
    OnCopy();
    if (!currentBlock())
        return;
    if (m_bGridFlag)
        deleteSelectedCells();
    else
        removeCurrentBlock();
}

void CDBsFormView::OnPaste()
{
    CDBsDoc* doc = GetDBsDoc();
    if (!doc || !platform::GetClipboard().HasFormat(CDataBlock::kClipboardFormat))
        return;
    // Makes an empty block, lists it and makes it current, so currentBlock below is the block to
    // fill.
    OnNew();
    CDataBlock* block = currentBlock();
    if (!block)
        return;
    block->PasteFromClipboard();
    // OnNew listed the block under its initial name and drew it empty, so after the paste both the
    // label and the grid are renewed.
    m_pList->SetItemText(m_nCurrent, ToWx(block->GetName()));
    modified();
    RedrawGrid();
}

void CDBsFormView::OnCloseAndSave()
{
    CDBsDoc* doc = GetDBsDoc();
    // Asks whether to save. Cancel, or a save that did not succeed, keeps the editor open.
    if (!doc || !doc->OnSaveModified())
        return;
    // After the answer No the document still counts as modified; clearing that keeps the close
    // from asking a second time.
    doc->Modify(false);
    if (wxWindow* frame = GetFrame())
        frame->Close(true);
}

void CDBsFormView::OnCancel()
{
    // Drops the changes without a question: an unmodified document closes silently.
    if (CDBsDoc* doc = GetDBsDoc())
        doc->Modify(false);
    if (wxWindow* frame = GetFrame())
        frame->Close(true);
}

// --- the grid ---------------------------------------------------------------------

void CDBsFormView::onGridChar(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    // Only printable ASCII is taken as cell input. Arrow keys, Tab and combinations with Ctrl or
    // Alt go on to the grid; Shift does not count as a modifier here, so capital hex digits get
    // through.
    if (event.HasModifiers() || code < 0x20 || code > 0x7E) {
        event.Skip();
        return;
    }
    m_bGridFlag = true;
    if (m_pGrid->GetNumberRows() == 0)
        return;
    // The cell typed into is the end of the grid's selection (its cursor).
    const int row = currentRow();
    const int col = currentCol();
    CDBsDoc* doc = GetDBsDoc();
    const int selected = static_cast<int>(m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    CDataBlock* block = doc ? doc->GetBlocks().GetAt(selected) : nullptr;
    const CString text(FromWx(m_pGrid->GetCellValue(row - 1, col - 1)));
    // Counted before the key is applied, since Key works on the block and may lengthen it.
    const int rowsBefore = dbseditor::RowCount(block, m_shape);
    // Rows count from 1 here, with the heading as row 0, so the row count passed is one more than
    // the grid's.
    const auto result = m_typing.Key(row, col, static_cast<char>(code), text, m_shape,
                                     m_pGrid->GetNumberRows() + 1, block);
    if (result.changed) {
        m_pGrid->SetCellValue(row - 1, col - 1, ToWx(result.text));
        modified();
        // Most of the grid is left alone while typing; it is rebuilt only when the block gains or
        // loses a row.
        if (dbseditor::RowCount(block, m_shape) != rowsBefore)
            RedrawGrid();
        showRowText(row);
    }
    // Comes after any redraw, so that the cursor can move into a row this key has just created.
    if (result.row != row || result.col != col)
        setCurrentCell(result.row, result.col);
}

void CDBsFormView::onGridDoubleClick(wxGridEvent& event)
{
    const int row = event.GetRow() + 1;
    const int col = event.GetCol() + 1;
    // A double click outside the data cells, as in the Text column, is left to the grid.
    if (!m_shape.IsDataCell(row, col)) {
        event.Skip();
        return;
    }
    const bool hex = m_shape.viewMode == dbseditor::ViewHex;
    const int width = m_shape.CellWidth();
    CBinaryFormatDlg dialog(m_pPanel);
    dialog.m_bConvert = FALSE;
    dialog.m_bHexadecimal = hex ? TRUE : FALSE;
    dialog.m_nLength = width;
    dialog.m_strInitialText = CString(FromWx(m_pGrid->GetCellValue(row - 1, col - 1)));
    // Hex digits and X, or binary digits and X.
    dialog.GetField().Initialize(hex ? 3 : 5, width);
    if (dialog.ShowModal() != wxID_OK)
        return;
    CString text = dialog.m_strResultText;
    if (text.IsEmpty())
        return;
    // A short entry is filled with zeros on the left: "A" in a cell of 4 digits becomes "000A".
    while (text.GetLength() < width)
        text = "0" + text;
    m_pGrid->SetCellValue(row - 1, col - 1, ToWx(text));
    CDBsDoc* doc = GetDBsDoc();
    const int selected = static_cast<int>(m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    if (CDataBlock* block = doc ? doc->GetBlocks().GetAt(selected) : nullptr) {
        const DWORD byte = m_shape.CellByte(row, col);
        // The data string holds one character per bit, so byte 3 starts at position 24. The size
        // test below keeps substr from throwing when the cell starts beyond the block's end;
        // CellBits then gets an empty string.
        const std::string all = block->GetDataString().str();
        std::string bits = dbseditor::CellBits(text, m_shape.viewMode, 8u * byte < all.size() ? all.substr(8u * byte) : "");
        // Cut to the cell's own size, at most 16 bits for a length of 2, so that the cells after
        // it are not overwritten.
        bits.resize(std::min(bits.size(), static_cast<size_t>(8 * m_shape.cellLength)));
        block->OverwriteBits(bits.data(), static_cast<DWORD>(bits.size()), byte);
        showRowText(row);
    }
    modified();
}
