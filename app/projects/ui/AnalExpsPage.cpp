/*
 * Lets the user edit a project's list of named expressions in a grid and print it. The list inside
 * the settings is the real data and the grid mirrors it. Edits to a cell change the grid first and
 * then copy the whole row to the list with writeRow; adding, inserting, pasting and deleting
 * change the list first and then refill the grid with fillGrid. The cursor row of the grid decides
 * what most commands act on. The variable names come from the settings and are taken over again by
 * OnSetActive.
 */
#include "app/projects/ui/AnalExpsPage.h"

#include "app/projects/ui/ProjectPages.h"
#include "app/analysis/PAExpressionList.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/capture/PerfPageRules.h"
#include "app/projects/capture/SettingPageRules.h"
#include "app/projects/ui/PAExpressionDlgs.h"
#include "app/projects/ui/ProjectPagePrint.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/docview.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <array>
#include <algorithm>

namespace {

using platform::wx::FromWx;
using platform::wx::ToWx;

// A COLORREF holds red in its lowest byte, then green, then blue, so 0x0000FF becomes (255, 0, 0),
// pure red.
wxColour colourOf(DWORD colorref)
{
    return wxColour(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

// The unit must stay the last column: AppendToken ignores any column above it.
constexpr int kNameColumn = 0;
constexpr int kTextColumn = 1;
constexpr int kUnitColumn = 2;

// The printed page, in page units: the frame's right edge, the top of the
// first row, the name's and the text's columns and the line between them.
constexpr int kPageWidth = 4500;
constexpr int kFirstRow = 500;
constexpr int kNameX = 200;
constexpr int kTextX = 900;
constexpr int kColumnLine = 700;

// Holds its own copy of the rows, so it does not depend on the page or the list while printing.
class CExpressionsPrintout : public CProjectPagePrintout
{
public:
    explicit CExpressionsPrintout(std::vector<std::pair<CString, CString>> rows) : m_rows(std::move(rows)) {}

    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override
    {
        // One row more than there are expressions goes into the page count. HasPage uses the same
        // sum, and the two must agree or the offered range would name pages that are refused.
        const int count = expspage::PrintedPageCount(static_cast<int>(m_rows.size()) + 1);
        *minPage = 1;
        *maxPage = count;
        *pageFrom = 1;
        *pageTo = count;
    }
    bool HasPage(int page) override
    {
        return page >= 1 && page <= expspage::PrintedPageCount(static_cast<int>(m_rows.size()) + 1);
    }
    // Only the pages the print dialog's range names come here.
    bool OnPrintPage(int page) override
    {
        // Returning false from here makes wxWidgets cancel the print job.
        if (!BeginPage())
            return false;
        wxDC* dc = GetDC();
        Text(0, 0, settingpage::PrintHeader(CTime::GetCurrentTime()));
        // The text height in page units is rounded to the nearest whole number and 10 units are
        // added as spacing: 49.6 gives 50, and a row height of 60.
        const int h = static_cast<int>(UnitsOf(dc->GetTextExtent("X").y) + 0.5) + 10;
        const int right = kPageWidth - 100;
        Text(50, 400, "New Performance Analyzer Expressions : ");
        HorizontalLine(kFirstRow, 50, right);
        // Pages count from 1 and rows from 0, so page 1 starts at row 0 and page 2 at row
        // kRowsPerPage.
        const int first = expspage::kRowsPerPage * (page - 1);
        const int total = static_cast<int>(m_rows.size());
        int y = kFirstRow;
        int printed = 0;
        for (int k = first; k < total && printed < expspage::kRowsPerPage; ++k, ++printed, y += h) {
            Frame(50, y, right, y + h);
            Text(kNameX, y + 5, m_rows[static_cast<size_t>(k)].first);
            Text(kTextX, y + 5, m_rows[static_cast<size_t>(k)].second);
        }
        dc->DrawLine(X(right), Y(kFirstRow), X(right), Y(kFirstRow + printed * h));
        // The line between name and text runs down the rows left to print.
        const int left = total + 1 - first;
        const int bottom = left < expspage::kRowsPerPage ? h * left + 398 : PageHeightUnits();
        dc->DrawLine(X(kColumnLine), Y(kFirstRow), X(kColumnLine), Y(bottom));
        return true;
    }

private:
    std::vector<std::pair<CString, CString>> m_rows;
};

} // namespace

// The settings must not be null and must outlive the page, which keeps a pointer to the expression
// list inside them. The document may be null; changes are then not reported to anyone.
CAnalExpsPage::CAnalExpsPage(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings)
    : wxPanel(parent, 324, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "CAnalExpsPage"), m_pDoc(doc),
      m_pSettings(settings), m_pList(&settings->m_expressions)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* operators = new wxBoxSizer(wxVERTICAL);
    const std::array<std::pair<int, const char*>, 6> tokens{
        {{ID_PLUS, "+"}, {ID_MINUS, "-"}, {ID_TIMES, "*"}, {ID_DIVIDE, "/"}, {ID_OPEN, "("}, {ID_CLOSE, ")"}}};
    for (const auto& [id, token] : tokens) {
        operators->Add(new wxButton(this, id, token, wxDefaultPosition, wxSize(36, -1)), 0, wxALL, 1);
        // The text is copied for the lambda, which runs long after the loop variable is gone.
        // Column -1 sends the token to the expression column, wherever the cursor stands in the
        // row.
        const CString text = token;
        Bind(wxEVT_BUTTON, [this, text](wxCommandEvent&) {
            AppendToken(text, -1);
            markModified();
        }, id);
    }
    operators->Add(new wxButton(this, ID_BACKSPACE, "<-", wxDefaultPosition, wxSize(36, -1)), 0, wxALL, 1);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBackspace(); }, ID_BACKSPACE);
    top->Add(operators, 0, wxALL, 4);

    auto* names = new wxStaticBoxSizer(wxVERTICAL, this, "Variables");
    m_pNames = new wxListBox(names->GetStaticBox(), ID_NAMES, wxDefaultPosition, wxSize(120, -1));
    names->Add(m_pNames, 1, wxEXPAND);
    top->Add(names, 0, wxEXPAND | wxALL, 4);
    m_pNames->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        const int selection = m_pNames->GetSelection();
        if (selection == wxNOT_FOUND)
            return;
        AppendToken(FromWx(m_pNames->GetString(static_cast<unsigned>(selection))), -1);
        markModified();
    });

    m_pGrid = new wxGrid(this, ID_GRID);
    // The grid starts without rows; fillGrid adds as many as the list has.
    m_pGrid->CreateGrid(0, 3);
    m_pGrid->SetColLabelValue(kNameColumn, "Name");
    m_pGrid->SetColLabelValue(kTextColumn, "Expression");
    m_pGrid->SetColLabelValue(kUnitColumn, "Unit");
    m_pGrid->SetColSize(kNameColumn, 120);
    m_pGrid->SetColSize(kTextColumn, 400);
    m_pGrid->SetColSize(kUnitColumn, 80);
    m_pGrid->SetRowLabelSize(0);
    m_pGrid->SetDefaultCellAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
    // Cells change by the page's keys and buttons only, a token at a time.
    m_pGrid->EnableEditing(false);
    top->Add(m_pGrid, 1, wxEXPAND | wxALL, 4);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const std::array<std::pair<int, const char*>, 3> commands{
        {{ID_ADD, "Add"}, {ID_DELETE, "Delete"}, {ID_INSERT, "Insert"}}};
    const std::array<const char*, 3> tips{"Add(Ctrl+A)", "Delete(Del)", "Insert(Ctrl+I)"};
    for (size_t i = 0; i < commands.size(); ++i) {
        auto* button = new wxButton(this, commands[i].first, commands[i].second);
        button->SetToolTip(tips[i]);
        buttons->Add(button, 0, wxALL, 2);
    }
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, ID_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, ID_DELETE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnInsert(); }, ID_INSERT);
    top->Add(buttons, 0, wxALL, 4);
    SetSizer(top);

    // Character events do not climb to parent windows, so the handler is bound to the inner window
    // that takes the grid's keys.
    m_pGrid->GetGridWindow()->Bind(wxEVT_CHAR, &CAnalExpsPage::onChar, this);
    m_pGrid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [this](wxGridEvent& event) {
        // EditRow works on the cursor row, so the cursor is first moved to the cell that was
        // clicked.
        m_pGrid->SetGridCursor(event.GetRow(), event.GetCol());
        EditRow();
    });
    // The hook sees a key before the focused control does, so these shortcuts work whichever child
    // of the page has the focus. A handled key is not skipped and so never reaches the grid as a
    // character. The decimal key of the number pad counts as Delete.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if (key == WXK_DELETE || key == WXK_NUMPAD_DECIMAL || key == WXK_NUMPAD_DELETE) {
            OnDelete();
            return;
        }
        // The modifiers must be exactly Ctrl; Ctrl+Shift+A is passed on.
        if (event.GetModifiers() == wxMOD_CONTROL && (key == 'A' || key == 'I')) {
            if (key == 'A')
                OnAdd();
            else
                OnInsert();
            return;
        }
        event.Skip();
    });
    // Fills the page once now; the callback repeats it later, so that variable names changed in
    // the settings meanwhile are taken over.
    OnSetActive();
    projectpages::CallWhenShown(this, parent, [this] { OnSetActive(); });
}

CAnalExpsPage::~CAnalExpsPage() = default;

void CAnalExpsPage::markModified()
{
    if (m_pDoc)
        m_pDoc->Modify(true);
}

// Gives -1 when the grid has no cursor or the cursor lies outside the rows, and the callers then
// do nothing or fall back to position 0.
int CAnalExpsPage::currentRow() const
{
    const int row = m_pGrid->GetGridCursorRow();
    return row >= 0 && row < m_pGrid->GetNumberRows() ? row : -1;
}

void CAnalExpsPage::OnSetActive()
{
    std::array<CString, 4> counters, timers;
    // Slots 0 to 3 are the counters and 4 to 7 the timers, so timer 2 is slot 6. The arrays start
    // with the present names, so whatever the settings leave untouched is written back unchanged.
    for (int i = 0; i < 4; ++i) {
        counters[static_cast<size_t>(i)] = m_pList->GetVariableName(i);
        timers[static_cast<size_t>(i)] = m_pList->GetVariableName(i + 4);
    }
    m_pSettings->GetCounterNames(counters);
    m_pSettings->GetTimerNames(timers);
    for (int i = 0; i < 4; ++i) {
        m_pList->SetVariableName(i, counters[static_cast<size_t>(i)]);
        m_pList->SetVariableName(i + 4, timers[static_cast<size_t>(i)]);
    }
    fillNameList();
}

void CAnalExpsPage::fillNameList()
{
    m_pNames->Clear();
    // Nine slots are listed: the four counters, the four timers and slot 8, whose name OnSetActive
    // does not touch.
    for (int slot = 0; slot < 9; ++slot)
        m_pNames->Append(ToWx(m_pList->GetVariableName(slot)));
    // The colour of an expression is worked out from the list, which holds the names, so the grid
    // is refilled after they change.
    fillGrid();
}

// Has to be called whenever the expression text of a row changes, as the colour depends on that
// text.
void CAnalExpsPage::setTextColour(int row, const CString& text)
{
    m_pGrid->SetCellTextColour(row, kTextColumn, colourOf(expspage::TextColour(*m_pList, text)));
}

void CAnalExpsPage::fillGrid()
{
    // The cursor is read before rows go, since deleting them can move it.
    const int row = m_pGrid->GetGridCursorRow();
    const int column = m_pGrid->GetGridCursorCol();
    const int count = m_pList->GetExpressionCount();
    // Only the difference is removed or added: with five rows and three expressions, two rows go
    // from index 3.
    if (m_pGrid->GetNumberRows() > count)
        m_pGrid->DeleteRows(count, m_pGrid->GetNumberRows() - count);
    else if (m_pGrid->GetNumberRows() < count)
        m_pGrid->AppendRows(count - m_pGrid->GetNumberRows());
    for (int i = 0; i < count; ++i) {
        const CString text = m_pList->GetExpressionText(i);
        m_pGrid->SetCellValue(i, kNameColumn, ToWx(m_pList->GetExpressionName(i)));
        m_pGrid->SetCellValue(i, kTextColumn, ToWx(text));
        setTextColour(i, text);
        m_pGrid->SetCellValue(i, kUnitColumn, ToWx(m_pList->GetExpressionUnit(i)));
    }
    // The old row is cut to the last one left: a cursor on row 4 goes to row 2 when three rows
    // remain. An empty grid gets no cursor.
    if (count > 0 && row >= 0)
        m_pGrid->SetGridCursor(std::min(row, count - 1), std::max(column, 0));
    m_pGrid->ForceRefresh();
}

// Takes all three cells from the grid, so each must hold its new value before the call; a cell not
// yet updated would put its old text back into the list.
void CAnalExpsPage::writeRow(int row)
{
    m_pList->ReplaceExpression(FromWx(m_pGrid->GetCellValue(row, kNameColumn)),
                               FromWx(m_pGrid->GetCellValue(row, kTextColumn)),
                               FromWx(m_pGrid->GetCellValue(row, kUnitColumn)), row);
}

// A negative column means the expression column. Without a current row nothing happens.
void CAnalExpsPage::AppendToken(const CString& token, int column)
{
    const int row = currentRow();
    if (row < 0)
        return;
    if (column < 0)
        column = kTextColumn;
    if (column > kUnitColumn)
        return;
    const CString text = FromWx(m_pGrid->GetCellValue(row, column)) + token;
    if (column == kTextColumn)
        setTextColour(row, text);
    m_pGrid->SetCellValue(row, column, ToWx(text));
    writeRow(row);
    m_pGrid->SetGridCursor(row, column);
}

void CAnalExpsPage::OnBackspace()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const int column = m_pGrid->GetGridCursorCol();
    CString text = FromWx(m_pGrid->GetCellValue(row, column));
    // Names and units lose one character, so "ms" becomes "m" and an empty cell stays empty. An
    // expression loses its whole last token instead, matching how the buttons and the variable
    // list add to it.
    if (column == kNameColumn || column == kUnitColumn) {
        text = text.Left(std::max(0, text.GetLength() - 1));
    } else if (column == kTextColumn) {
        text = perfpage::RemoveLastToken(text);
        setTextColour(row, text);
    } else {
        return;
    }
    m_pGrid->SetCellValue(row, column, ToWx(text));
    writeRow(row);
    m_pGrid->SetGridCursor(row, column);
    markModified();
}

void CAnalExpsPage::onChar(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_BACK) {
        OnBackspace();
        return;
    }
    const wxChar typed = event.GetUnicodeKey();
    // Keys without a character, such as the arrows, give a code below 32 and are passed on so that
    // the grid can still move its cursor. Code 127 is the delete character.
    if (typed < 32 || typed == 127 || event.ControlDown() || event.AltDown()) {
        event.Skip();
        return;
    }
    // Typing goes into the column under the cursor, unlike the operator buttons, which always
    // write to the expression.
    AppendToken(FromWx(wxString(typed)), m_pGrid->GetGridCursorCol());
    markModified();
}

void CAnalExpsPage::OnAdd()
{
    // When the list refuses the new entry, the grid and the document's modified state stay as they
    // are.
    if (!m_pList->AddExpression(expspage::kTextNewExpr, "", ""))
        return;
    fillGrid();
    m_pGrid->SetGridCursor(m_pGrid->GetNumberRows() - 1, kNameColumn);
    m_pGrid->MakeCellVisible(m_pGrid->GetNumberRows() - 1, kNameColumn);
    markModified();
}

void CAnalExpsPage::OnInsert()
{
    // Without a current row, as in an empty list, the new entry goes to position 0.
    const int position = std::max(0, currentRow());
    if (!m_pList->InsertExpression("", "", "", position))
        return;
    fillGrid();
    markModified();
}

void CAnalExpsPage::OnDelete()
{
    // The flag is read and cleared before any return, so it holds for one call only. Otherwise a
    // cut that ended early would let the next ordinary delete pass without its question.
    const bool quiet = m_bQuietDelete;
    m_bQuietDelete = false;
    const int row = currentRow();
    if (row < 0)
        return;
    if (!quiet) {
        CString question;
        question.Format(expspage::kTextDeleteQuestion, FromWx(m_pGrid->GetCellValue(row, kNameColumn)).c_str());
        if (platform::ShowMessageBox(question, expspage::kTextDeleteCaption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
    }
    // The list shrinks first; fillGrid then drops the surplus row and keeps the cursor within
    // those left.
    if (!m_pList->DeleteExpression(row))
        return;
    fillGrid();
    markModified();
}

void CAnalExpsPage::EditRow()
{
    const int row = currentRow();
    if (row < 0)
        return;
    CPAExpressionDlg dialog(this, FromWx(m_pGrid->GetCellValue(row, kNameColumn)),
                            FromWx(m_pGrid->GetCellValue(row, kTextColumn)),
                            FromWx(m_pGrid->GetCellValue(row, kUnitColumn)));
    // Cancelling leaves both the grid and the list as they were.
    if (dialog.ShowModal() != wxID_OK)
        return;
    markModified();
    m_pGrid->SetCellValue(row, kNameColumn, ToWx(dialog.GetExprName()));
    m_pGrid->SetCellValue(row, kUnitColumn, ToWx(dialog.GetUnit()));
    m_pGrid->SetCellValue(row, kTextColumn, ToWx(dialog.GetText()));
    setTextColour(row, dialog.GetText());
    // Comes last because it reads the three cells just set.
    writeRow(row);
}

void CAnalExpsPage::Copy()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // The record carries the name and the text but not the unit, so a pasted expression arrives
    // with an empty unit.
    platform::GetClipboard().SetData(expspage::kClipboardFormat,
                                     expspage::EncodeRecord(m_pList->GetExpressionName(row),
                                                            m_pList->GetExpressionText(row)));
}

void CAnalExpsPage::Cut()
{
    if (currentRow() < 0)
        return;
    // Copies before deleting, as both work on the same cursor row. The delete that follows asks no
    // question.
    Copy();
    m_bQuietDelete = true;
    OnDelete();
}

void CAnalExpsPage::Paste()
{
    const auto block = platform::GetClipboard().GetData(expspage::kClipboardFormat);
    if (!block)
        return;
    CString name, text;
    // Data with another tag is ignored without a word, while a damaged record is reported. In both
    // cases the list is not touched.
    switch (expspage::DecodeRecord(*block, name, text)) {
    case expspage::ERecord::otherTag:
        return;
    case expspage::ERecord::damaged:
        AfxMessageBox(expspage::kTextBadRecord);
        return;
    case expspage::ERecord::ok:
        break;
    }
    if (!m_pList->InsertExpression(name, text, "", std::max(0, currentRow())))
        return;
    fillGrid();
    markModified();
}

// Copies names and texts, without units, so later edits do not reach a printout already made. The
// object is created with new, so whoever receives it must take it over.
wxPrintout* CAnalExpsPage::MakePrintout()
{
    std::vector<std::pair<CString, CString>> rows;
    for (int i = 0; i < m_pList->GetExpressionCount(); ++i)
        rows.emplace_back(m_pList->GetExpressionName(i), m_pList->GetExpressionText(i));
    return new CExpressionsPrintout(std::move(rows));
}

void CAnalExpsPage::Print()
{
    PrintProjectPage(this, MakePrintout());
}
