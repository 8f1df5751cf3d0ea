/*
 * Shows a memory image page by page in a grid, lets single cells be edited, and moves data between
 * the image, the board and files. The page model holds the columns, radixes, current page and cell
 * texts; the dialog copies them into widgets, with Rebuild for the columns and fillGrid for the
 * rows. Editing uses three number fields laid over the grid, at most one of them open, tracked by
 * m_open, m_pendingRow and m_pendingCol. Model rows count from 1 and grid rows from 0, while model
 * pages count from 0 and the displayed ones from 1. Anything that changes the page or columns
 * first closes the open editor.
 */
#include "app/hardware/RamEditorDlg.h"

#include "app/controls/EscapeKey.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/controls/NumericEdit.h"
#include "app/hardware/HwRam.h"
#include "platform/MessageBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

// Grid sizes are kept in twips; a pixel is 15 of them.
constexpr int kTwipsPerPixel = 15;

} // namespace

CRamEditorDlg* CRamEditorDlg::Create(wxWindow* parent, CHwRam& image)
{
    // The dialog is shown modeless and owns itself: the close handler destroys it, so the caller
    // must not delete the returned pointer.
    auto* dialog = new CRamEditorDlg(parent, image, image.GetName().c_str());
    dialog->Show();
    return dialog;
}

CRamEditorDlg::CRamEditorDlg(wxWindow* parent, CHwRam& image, const wxString& title)
    : wxDialog(parent, IDD, title.empty() ? wxString(kCaption) : title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(image)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    m_grid = new wxGrid(this, IDC_GRID, wxDefaultPosition, wxSize(560, 420));
    // The grid starts empty; the Rebuild at the end of the constructor adds columns and rows from
    // the model.
    m_grid->CreateGrid(0, 0);
    // The grid's own editing stays off because values go through the overlaid fields, which check
    // the input for the column's radix and commit through the model.
    m_grid->EnableEditing(false);
    m_grid->SetRowLabelSize(0);
    m_grid->DisableDragRowSize();
    top->Add(m_grid, 1, wxEXPAND | wxALL, 8);

    auto* side = new wxBoxSizer(wxVERTICAL);
    auto* pages = new wxBoxSizer(wxHORIZONTAL);
    pages->Add(new wxStaticText(this, wxID_ANY, "Page:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_pageText = new wxStaticText(this, IDC_PAGE, "1", wxDefaultPosition, wxSize(50, -1));
    pages->Add(m_pageText, 0, wxALIGN_CENTER_VERTICAL);
    pages->Add(new wxStaticText(this, wxID_ANY, "from"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_pageCountText = new wxStaticText(this, IDC_PAGE_COUNT, "1", wxDefaultPosition, wxSize(50, -1));
    pages->Add(m_pageCountText, 0, wxALIGN_CENTER_VERTICAL);
    side->Add(pages, 0, wxBOTTOM, 4);
    m_slider = new wxSlider(this, IDC_SLIDER, 1, 1, 2);
    side->Add(m_slider, 0, wxEXPAND | wxBOTTOM, 4);
    auto* steps = new wxBoxSizer(wxHORIZONTAL);
    steps->Add(new wxButton(this, IDC_PREVIOUS, "&Previous"), 0, wxRIGHT, 4);
    steps->Add(new wxButton(this, IDC_NEXT, "&Next"));
    side->Add(steps, 0, wxBOTTOM, 8);
    auto* size = new wxBoxSizer(wxHORIZONTAL);
    size->Add(new wxStaticText(this, wxID_ANY, "Page Size:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_pageSize = new CNumericEdit(this, IDC_PAGE_SIZE, "256", wxDefaultPosition, wxSize(60, -1));
    static_cast<CNumericEdit*>(m_pageSize)->Initialize(0, 4);
    size->Add(m_pageSize, 0, wxRIGHT, 4);
    size->Add(new wxButton(this, IDC_REFRESH, "&Refresh"));
    side->Add(size, 0, wxBOTTOM, 8);
    m_addressFields = new wxCheckBox(this, IDC_ADDRESS_FIELDS, "Address Fields");
    m_dataFields = new wxCheckBox(this, IDC_DATA_FIELDS, "Data Fields");
    m_addressFields->SetValue(true);
    m_dataFields->SetValue(true);
    side->Add(m_addressFields, 0, wxBOTTOM, 4);
    side->Add(m_dataFields, 0, wxBOTTOM, 8);
    auto* range = new wxFlexGridSizer(2, wxSize(4, 4));
    range->Add(new wxStaticText(this, wxID_ANY, "From"), 0, wxALIGN_CENTER_VERTICAL);
    m_from = new CNumericEdit(this, IDC_FROM, "0", wxDefaultPosition, wxSize(90, -1));
    static_cast<CNumericEdit*>(m_from)->Initialize(0, 10);
    range->Add(m_from);
    range->Add(new wxStaticText(this, wxID_ANY, "To"), 0, wxALIGN_CENTER_VERTICAL);
    m_to = new CNumericEdit(this, IDC_TO, "0", wxDefaultPosition, wxSize(90, -1));
    static_cast<CNumericEdit*>(m_to)->Initialize(0, 10);
    range->Add(m_to);
    side->Add(range, 0, wxBOTTOM, 4);
    m_all = new wxCheckBox(this, IDC_ALL, "All");
    m_all->SetValue(true);
    m_from->Enable(false);
    m_to->Enable(false);
    side->Add(m_all, 0, wxBOTTOM, 8);
    auto* transfer = new wxBoxSizer(wxHORIZONTAL);
    transfer->Add(new wxButton(this, IDC_PROGRAM, "&Program"), 0, wxRIGHT, 4);
    transfer->Add(new wxButton(this, IDC_DUMP, "&Dump"));
    side->Add(transfer, 0, wxBOTTOM, 4);
    auto* files = new wxBoxSizer(wxHORIZONTAL);
    files->Add(new wxButton(this, IDC_SAVE, "&Save"), 0, wxRIGHT, 4);
    files->Add(new wxButton(this, IDC_LOAD, "&Load"));
    side->Add(files);
    top->Add(side, 0, wxALL, 8);
    SetSizerAndFit(top);

    // The cell editors live on the grid's cell window, over the cell.
    const int ids[3] = {IDC_BIN_EDIT, IDC_DEC_EDIT, IDC_HEX_EDIT};
    // Index i means the same in ids, types and m_editors: 0 binary, 1 decimal, 2 hexadecimal.
    // openEditor picks the field by this order.
    const int types[3] = {4, 0, 2};
    for (int i = 0; i < 3; ++i) {
        auto* edit = new CNumericEdit(m_grid->GetGridWindow(), ids[i], "", wxDefaultPosition, wxDefaultSize,
                                      wxBORDER_NONE);
        edit->Initialize(types[i], 0);
        edit->Hide();
        edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
            e.Skip();
            // The focus is gone once the event is through; the cell left is
            // committed unless an arrow key has already moved the editor on.
            const int row = m_pendingRow;
            const int col = m_pendingCol;
            // Row and column are captured by value, so the deferred call can tell whether the
            // editor still stands where it lost the focus. If it has moved from row 3 to row 4
            // meanwhile, the call made for row 3 finds 4 pending and does nothing.
            CallAfter([this, row, col] {
                if (m_open && m_pendingRow == row && m_pendingCol == col && !m_open->HasFocus())
                    commitEditor();
            });
        });
        edit->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
            // Keys handled here are not skipped, so the number field never sees them; all others
            // go on to it as normal typing.
            switch (e.GetKeyCode()) {
            case WXK_DOWN:
                moveEditor(true);
                return;
            case WXK_UP:
                moveEditor(false);
                return;
            case WXK_RETURN:
            case WXK_NUMPAD_ENTER:
                commitEditor();
                m_grid->SetFocus();
                return;
            default:
                e.Skip();
            }
        });
        // Escape drops the edit; taken in the key hook, before the dialog
        // would close on it.
        edit->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
            if (e.GetKeyCode() != WXK_ESCAPE) {
                e.Skip();
                return;
            }
            hideEditors();
            m_grid->SetFocus();
        });
        m_editors[i] = edit;
    }

    m_grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& e) {
        // The cell being left is committed before the click moves on, because openEditor starts by
        // dropping whatever is still open.
        commitEditor();
        // Once the grid has taken the click (and the focus) the editor
        // takes it over.
        const int row = e.GetRow() + 1;
        const int col = e.GetCol();
        CallAfter([this, row, col] { openEditor(row, col); });
    });
    // Shared by double clicks on cells and on column labels. An open editor is dropped, since its
    // text is in the old radix. A column below 0 means the click was not on a column. The whole
    // page is refilled because every cell of that column changes its text.
    auto cycle = [this](wxGridEvent& e) {
        hideEditors();
        if (e.GetCol() < 0)
            return;
        m_model.CycleRadix(e.GetCol());
        fillGrid();
    };
    m_grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, cycle);
    m_grid->Bind(wxEVT_GRID_LABEL_LEFT_DCLICK, cycle);
    // Scrolling leaves an editor behind its cell: it goes without a commit.
    m_grid->GetGridWindow()->Bind(wxEVT_SCROLLWIN_THUMBTRACK, [this](wxScrollWinEvent& e) {
        hideEditors();
        e.Skip();
    });
    // Line steps drop the editor just as thumb tracking does; Skip then lets the grid do the
    // scrolling itself.
    m_grid->Bind(wxEVT_SCROLLWIN_LINEDOWN, [this](wxScrollWinEvent& e) {
        hideEditors();
        e.Skip();
    });
    m_grid->Bind(wxEVT_SCROLLWIN_LINEUP, [this](wxScrollWinEvent& e) {
        hideEditors();
        e.Skip();
    });

    // The step may lead past the first or last page; ShowPage leaves the grid as it is when the
    // model refuses the number.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowPage(m_model.CurrentPage() + 1); }, IDC_NEXT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowPage(m_model.CurrentPage() - 1); }, IDC_PREVIOUS);
    // The slider counts from 1 and the model from 0, so slider value 1 shows page 0.
    Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { ShowPage(m_slider->GetValue() - 1); }, IDC_SLIDER);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        long size = 0;
        // SetPageSize runs only when the text parses as a number. If either step fails, the field
        // goes back to the size still in force, so it does not show a value the model is not
        // using.
        if (!m_pageSize->GetValue().ToLong(&size) || !m_model.SetPageSize(static_cast<int>(size))) {
            message(wxString::Format("Please enter an integer between %d and %d.", CRamPageModel::kMinPageSize,
                                     CRamPageModel::kMaxPageSize));
            m_pageSize->ChangeValue(wxString::Format("%d", m_model.PageSize()));
            return;
        }
        // The rebuild also runs when the size is unchanged, which makes this button the way to
        // display data just read from the board.
        Rebuild();
    }, IDC_REFRESH);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Rebuild(); }, IDC_ADDRESS_FIELDS);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Rebuild(); }, IDC_DATA_FIELDS);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_from->Enable(!m_all->GetValue());
        m_to->Enable(!m_all->GetValue());
    }, IDC_ALL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnProgramOrDump(true); }, IDC_PROGRAM);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnProgramOrDump(false); }, IDC_DUMP);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, IDC_SAVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnLoad(); }, IDC_LOAD);
    // The event is not skipped, so the default dialog handling does not run. A modal dialog only
    // ends its loop and is left to its creator, while a modeless one must destroy itself. Text
    // still in an editor is dropped, not committed.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        hideEditors();
        if (IsModal())
            EndModal(wxID_CANCEL);
        else
            Destroy();
        (void)e;
    });
    escapekey::CloseOnEscape(this);

    // Must come last: it reads the check boxes and fills the slider, labels and grid created
    // above.
    Rebuild();
}

CNumericEdit* CRamEditorDlg::OpenEditor() const
{
    return m_open;
}

void CRamEditorDlg::message(const wxString& text)
{
    // A handler in m_message takes the text in place of the message box, so no box waits for the
    // user.
    if (m_message)
        m_message(text);
    else
        platform::ShowMessageBox(text.utf8_str(), GetTitle().utf8_str());
}

// Rebuilds the columns from the two field check boxes and the model, then refills the rows. Needed
// whenever the page size, the visible fields or the loaded data change; for a mere page change
// fillGrid is enough.
void CRamEditorDlg::Rebuild()
{
    hideEditors();
    m_model.Build(m_addressFields->GetValue(), m_dataFields->GetValue());
    const int pages = std::max(m_model.PageCount(), 1);
    // The slider gets a range of at least 1 to 2, because its maximum must lie above its minimum.
    // With a single page it therefore has a second position, and disabling it keeps the user from
    // reaching that.
    m_slider->SetRange(1, std::max(pages, 2));
    m_slider->Enable(pages > 1);
    m_slider->SetPageSize(10);
    m_pageCountText->SetLabel(wxString::Format("%d", m_model.PageCount()));
    m_grid->BeginBatch();
    // All columns are removed rather than adjusted, so no width, label or attribute of the former
    // layout survives.
    if (m_grid->GetNumberCols() > 0)
        m_grid->DeleteCols(0, m_grid->GetNumberCols());
    m_grid->AppendCols(m_model.ColumnCount());
    for (int c = 0; c < m_model.ColumnCount(); ++c) {
        const CRamPageModel::SColumn& column = m_model.Column(c);
        m_grid->SetColLabelValue(c, column.header);
        // The model's width is in twips: 600 become 40 pixels. Narrow one-bit columns are held at
        // 16 pixels, so 150 twips give 16 and not 10.
        m_grid->SetColSize(c, std::max(column.widthTwips / kTwipsPerPixel, 16));
        auto* attr = new wxGridCellAttr;
        attr->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
        // Address columns come first and take the label colour, which marks them as not editable;
        // openEditor refuses them. SetColAttr takes over the attribute, so it is not released
        // here.
        if (c < m_model.AddressColumns())
            attr->SetBackgroundColour(m_grid->GetLabelBackgroundColour());
        m_grid->SetColAttr(c, attr);
    }
    m_grid->EndBatch();
    fillGrid();
}

void CRamEditorDlg::ShowPage(int page)
{
    // The editor closes before the model changes page; otherwise its row and column would point at
    // a record of the new page.
    hideEditors();
    if (!m_model.ShowPage(page))
        return;
    fillGrid();
}

void CRamEditorDlg::fillGrid()
{
    m_grid->BeginBatch();
    const int rows = m_model.Rows();
    // Only the difference in rows is added or removed. Going from 256 rows to a page of 100
    // deletes 156 rows starting at grid row 100.
    if (m_grid->GetNumberRows() > rows)
        m_grid->DeleteRows(rows, m_grid->GetNumberRows() - rows);
    else if (m_grid->GetNumberRows() < rows)
        m_grid->AppendRows(rows - m_grid->GetNumberRows());
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < m_model.ColumnCount(); ++c)
            m_grid->SetCellValue(r - 1, c, m_model.Cell(r, c));
    m_grid->EndBatch();
    m_pageText->SetLabel(wxString::Format("%d", m_model.CurrentPage() + 1));
    // Keeps the slider in step when the page was changed by a button. SetValue sends no slider
    // event, so this does not lead back into ShowPage.
    m_slider->SetValue(m_model.CurrentPage() + 1);
}

void CRamEditorDlg::openEditor(int row, int col)
{
    hideEditors();
    // Address columns and positions outside the page get no editor. The check also covers a
    // deferred click whose row no longer exists by the time it is handled.
    if (row < 1 || row > m_model.Rows() || col < m_model.AddressColumns() || col >= m_model.ColumnCount())
        return;
    const int radix = m_model.Column(col).radix;
    CNumericEdit* edit = m_editors[radix == 2 ? 0 : radix == 10 ? 1 : 2];
    // Scrolling the cell into view has to come before its rectangle is taken, as it changes the
    // scroll offset used below.
    m_grid->MakeCellVisible(row - 1, col);
    m_grid->SetGridCursor(row - 1, col);
    wxRect rect = m_grid->CellToRect(row - 1, col);
    // CellToRect gives a position in the whole grid, but the editor is a child of the visible cell
    // window. With the grid scrolled down by 300 pixels, a cell at 500 needs its editor at 200.
    rect.SetPosition(m_grid->CalcScrolledPosition(rect.GetPosition()));
    edit->SetSize(rect);
    edit->ChangeValue(m_model.Cell(row, col));
    // The pending cell and m_open are set before the focus moves, so focus events raised by
    // SetFocus already find the new state.
    m_pendingRow = row;
    m_pendingCol = col;
    m_open = edit;
    edit->Show();
    edit->SetFocus();
    edit->SelectAll();
}

// Writes the open editor's text to the model and closes the editor. Without an open editor it does
// nothing, so any action can call it first.
void CRamEditorDlg::commitEditor()
{
    if (!m_open || m_pendingRow < 0)
        return;
    // Position and text are copied out first because hideEditors resets them.
    const int row = m_pendingRow;
    const int col = m_pendingCol;
    const std::string typed = m_open->GetValue().ToStdString();
    hideEditors();
    // The cell is read back from the model, so the grid shows the stored value in the column's
    // format and not the raw typing. When SetCell refuses the text, the grid keeps the old one.
    if (m_model.SetCell(row, col, typed))
        m_grid->SetCellValue(row - 1, col, m_model.Cell(row, col));
}

void CRamEditorDlg::hideEditors()
{
    // The state is cleared before the fields are hidden. Hiding a focused field can raise its
    // kill-focus event, and the commit deferred from there must not find this cell still pending,
    // or a dropped edit would be written after all.
    m_open = nullptr;
    m_pendingRow = -1;
    m_pendingCol = -1;
    for (CNumericEdit* edit : m_editors)
        if (edit && edit->IsShown())
            edit->Hide();
}

void CRamEditorDlg::moveEditor(bool next)
{
    if (!m_open || m_pendingRow < 0)
        return;
    // The target is worked out from the pending cell before the commit, which resets it to -1.
    // Then the old cell is stored and the editor opens on the new one, perhaps as a different
    // field if the radix differs.
    int row = m_pendingRow;
    int col = m_pendingCol;
    if (next)
        m_model.NextCell(row, col);
    else
        m_model.PreviousCell(row, col);
    commitEditor();
    openEditor(row, col);
}

bool CRamEditorDlg::readRange(int& from, int& to)
{
    long f = 0, t = 0;
    // Both fields must parse before either output is written; on failure the caller's values stay
    // unchanged. Order and limits of the range are left to the model.
    if (!m_from->GetValue().ToLong(&f) || !m_to->GetValue().ToLong(&t))
        return false;
    from = static_cast<int>(f);
    to = static_cast<int>(t);
    return true;
}

void CRamEditorDlg::OnProgramOrDump(bool program)
{
    // An edit still open is stored first, so that programming sends it to the board too.
    commitEditor();
    const bool all = m_all->GetValue();
    int from = 0, to = 0;
    // With "All" ticked the two range fields are not even parsed, so leftover text in them cannot
    // stop the transfer.
    if (!all && !readRange(from, to)) {
        message("Invalid range");
        return;
    }
    // The clock starts after the range check and covers the transfer alone. The message gives
    // seconds with three decimals: 1500 ms show as "1.500".
    wxStopWatch clock;
    if (program)
        m_model.Program(all, from, to);
    else
        m_model.Dump(all, from, to);
    // The grid is not refreshed: "&Refresh" shows what was read.
    message(wxString::Format("%3.3f", clock.Time() / 1000.0));
}

void CRamEditorDlg::OnSave()
{
    commitEditor();
    std::string path;
    bool textDump = false;
    // A handler in m_chooseFile replaces the file dialog; its argument is true for saving and
    // false for loading. An empty path from either source means that nothing was chosen.
    if (m_chooseFile) {
        path = m_chooseFile(true);
    } else {
        // A RAM file (what Load reads back) or, as an export, the text dump.
        CMorvenalFileDialog dialog(FALSE, "*.ram", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                                   "RAM (*.ram)|*.ram|Text Dump (*.txt)|*.txt||", this);
        if (dialog.DoModal() == IDOK) {
            path = dialog.GetPathName().str();
            // Filter indexes count from 1, so 2 is the text dump entry.
            textDump = dialog.GetFilterIndex() == 2;
        }
    }
    if (path.empty())
        return;
    std::string report;
    // The name can also select the text dump, which is the only way to it when m_chooseFile
    // supplied the path. The range fields play no part in a text export.
    if (textDump || CRamPageModel::IsTextDumpName(path)) {
        m_model.ExportText(path, report);
    } else {
        int from = 0, to = 0;
        const bool all = m_all->GetValue();
        if (!all && !readRange(from, to)) {
            message("Invalid range");
            return;
        }
        m_model.Save(path, all, from, to, report);
    }
    // What the file holds, or why there is none; a failed write has shown
    // its reason already.
    if (!report.empty())
        message(wxString::FromUTF8(report));
}

void CRamEditorDlg::OnLoad()
{
    // Closing the editor before the load keeps an edit of the old contents from being written over
    // the loaded data later.
    commitEditor();
    std::string path;
    if (m_chooseFile) {
        path = m_chooseFile(false);
    } else {
        CMorvenalFileDialog dialog(TRUE, "*.ram", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                                   "RAM and samples (*.ram;*.smp_)|*.ram;*.smp_|RAM (*.ram)|*.ram|SMP_ (*.smp_)|*.smp_|"
                                   "All Files (*.*)|*.*||",
                                   this);
        if (dialog.DoModal() == IDOK)
            path = dialog.GetPathName().str();
    }
    if (path.empty())
        return;
    int from = 0, to = 0;
    const bool all = m_all->GetValue();
    if (!all && !readRange(from, to)) {
        message("Invalid range");
        return;
    }
    std::string error;
    // On failure the message shows the model's reason and the grid is not redrawn. After a
    // successful load Rebuild runs the model's Build again and shows the new contents.
    if (!m_model.Load(path, all, from, error)) {
        message(error);
        return;
    }
    Rebuild();
}
