#include "statreport/STRFormView.h"

#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

using platform::wx::ToWx;

wxDEFINE_EVENT(EVT_STR_GOTO, wxCommandEvent);
wxDEFINE_EVENT(EVT_STR_CLOSE, wxCommandEvent);

namespace {

// The colours of link cells and of the totals row.
const wxColour kLinkColour(0, 0, 255);
const wxColour kTotalsBackground(255, 255, 192);

} // namespace

CInPlaceGridCtrl::CInPlaceGridCtrl(wxWindow* parent, wxWindowID id) : wxGrid(parent, id)
{
    CreateGrid(0, 0);
    EnableEditing(false);
    SetRowLabelSize(0);
    // A click on the current cell, or a double click, edits it.
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& event) {
        const bool current = event.GetRow() == GetGridCursorRow() && event.GetCol() == GetGridCursorCol();
        event.Skip();
        if (current && m_bEditable)
            CallAfter([this, row = event.GetRow(), col = event.GetCol()] { OnEditCell(row, col, 0); });
    });
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [this](wxGridEvent& event) {
        event.Skip();
        if (m_bEditable)
            CallAfter([this, row = event.GetRow(), col = event.GetCol()] { OnEditCell(row, col, 0); });
    });
    GetGridWindow()->Bind(EVT_INPLACE_END_EDIT, [this](CInPlaceEditEvent& event) {
        if (event.GetEventObject() == m_pList)
            m_pList = nullptr;
        OnEndEditCell(event.m_nRow, event.m_nColumn, event.m_strText, event.m_nItemData);
    });
}

void CInPlaceGridCtrl::OnEditCell(int nRow, int nCol, UINT)
{
    CStringArray texts;
    CDWordArray data;
    const char* choices[] = {"0<->1", "1->0", "0<-1"};
    for (DWORD i = 0; i < 3; ++i) {
        texts.Add(choices[i]);
        data.Add(i);
    }
    OpenList(nRow, nCol, texts, data);
}

void CInPlaceGridCtrl::OpenList(int nRow, int nCol, const CStringArray& texts, const CDWordArray& itemData)
{
    if (!m_bEditable || nRow < 0 || nCol < 0 || nRow >= GetNumberRows() || nCol >= GetNumberCols() ||
        IsReadOnly(nRow, nCol))
        return;
    MakeCellVisible(nRow, nCol);
    wxRect rect = CellToRect(nRow, nCol);
    if (rect.IsEmpty())
        return;
    rect.SetPosition(CalcScrolledPosition(rect.GetPosition()));
    if (m_pList)
        m_pList->EndEdit();
    m_pList = new CInPlaceList(GetGridWindow(), rect, nRow, nCol, texts, itemData,
                               CString(platform::wx::FromWx(GetCellValue(nRow, nCol))), 0, 0);
}

void CInPlaceGridCtrl::OnEndEditCell(int nRow, int nCol, const CString& text, long)
{
    if (nRow >= 0 && nCol >= 0 && nRow < GetNumberRows() && nCol < GetNumberCols())
        SetCellValue(nRow, nCol, ToWx(text));
}

CString CInPlaceGridCtrl::CellText(CCellData& cell)
{
    if (cell.GetCellType() == ctIdName && cell.GetCellValType() == vtInteger) {
        const CColumnData* column = cell.GetParent();
        return column ? column->GetIDName(cell.GetValue().m_nValue) : CString();
    }
    return cell.GetValueStr();
}

void CInPlaceGridCtrl::ShowPage(CSTRReportDataItem& page)
{
    const int columns = page.GetColsCount();
    const int rows = page.GetRowsCount();
    if (GetNumberCols() > 0)
        DeleteCols(0, GetNumberCols());
    if (GetNumberRows() > 0)
        DeleteRows(0, GetNumberRows());
    AppendCols(columns);
    AppendRows(rows);
    for (int c = 0; c < columns; ++c) {
        CColumnData* column = page.GetCloumnItem(c);
        SetColLabelValue(c, ToWx(column->m_strHeader));
        for (int r = 0; r < rows; ++r) {
            CCellData* cell = column->GetCell(r);
            if (!cell)
                continue;
            SetCellValue(r, c, ToWx(CellText(*cell)));
            if (cell->GetCellHasLink())
                SetCellTextColour(r, c, kLinkColour);
            if (cell->GetCellType() == ctTotal)
                SetCellBackgroundColour(r, c, kTotalsBackground);
        }
    }
    AutoSizeColumns(false);
}

CSTRFormView::CSTRFormView(wxWindow* parent, wxWindowID id) : wxPanel(parent, id)
{
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    const std::tuple<int, wxArtID, const char*> jumps[] = {
        {kPreviousId, wxART_GO_BACK, "Jump to previouse object on viewer (F4)"},
        {kNextId, wxART_GO_FORWARD, "Jump to next object on viewer (F3)"},
        {kGoToId, wxART_GOTO_LAST, "Jump to object on viewer (F5)"}};
    for (const auto& [jumpId, art, tip] : jumps) {
        auto* button = new wxBitmapButton(this, jumpId, wxArtProvider::GetBitmap(art, wxART_MENU), wxDefaultPosition, wxDefaultSize,
                                         wxBU_EXACTFIT);
        button->SetToolTip(tip);
        bar->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    }
    m_number = new wxTextCtrl(this, kObjectNumberId, "1", wxDefaultPosition, wxSize(60, -1),
                              wxTE_CENTRE | wxTE_PROCESS_ENTER, wxTextValidator(wxFILTER_DIGITS));
    bar->Add(m_number, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    m_linkText = new wxStaticText(this, kLinkTextId, wxEmptyString);
    bar->Add(m_linkText, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_moveLabel = new wxStaticText(this, kMoveLabelId, "Move");
    bar->Add(m_moveLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_cursor = new wxChoice(this, kCursorId);
    bar->Add(m_cursor, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    auto* close = new wxButton(this, kCloseId, "X", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    bar->Add(close, 0, wxALIGN_CENTER_VERTICAL);

    m_tabs = new wxNotebook(this, kTabsId);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(bar, 0, wxEXPAND | wxALL, 2);
    sizer->Add(m_tabs, 1, wxEXPAND);
    SetSizer(sizer);
    EnableLinkControls(FALSE);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrevious(); }, kPreviousId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNext(); }, kNextId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnGoTo(); }, kGoToId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTorviskClose(); }, kCloseId);
    m_number->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { updateButtons(); });
    m_cursor->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        CSTRReportItems& items = m_data.GetReportData();
        const int at = m_cursor->GetSelection();
        if (at >= 0 && at < items.m_cursorIds.GetSize())
            items.m_nSelectedCursor = items.m_cursorIds[at];
    });
    m_tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        event.Skip();
        EnableLinkControls(FALSE);
    });
    Bind(wxEVT_CHAR_HOOK, &CSTRFormView::onKey, this);
}

CSTRFormView::~CSTRFormView()
{
    m_tabs->SetImageList(nullptr);
}

void CSTRFormView::SetImageList(wxImageList* images)
{
    m_tabs->SetImageList(images);
    m_images.reset(images);
}

CInPlaceGridCtrl* CSTRFormView::GetGrid(int page) const
{
    if (page < 0 || page >= static_cast<int>(m_tabs->GetPageCount()))
        return nullptr;
    return dynamic_cast<CInPlaceGridCtrl*>(m_tabs->GetPage(static_cast<size_t>(page)));
}

BOOL CSTRFormView::SelectCell(int page, int row, int)
{
    CSTRReportItems& items = m_data.GetReportData();
    CSTRReportDataItem* item = items.GetPage(page);
    int linkColumn = -1;
    for (int c = 0; item && c < item->GetColsCount() && linkColumn < 0; ++c)
        if (CCellData* cell = items.GetCell(page, c, row); cell && cell->GetCellHasLink())
            linkColumn = c;
    if (linkColumn < 0) {
        EnableLinkControls(FALSE);
        return FALSE;
    }
    items.m_nSearchSelectedPage = page;
    items.m_nSelectedRowIndex = row;
    m_nLinkColumn = linkColumn;
    CCellData* link = items.GetCell(page, linkColumn, row);
    m_nLinkMax = link->GetValue().m_nValue;
    items.m_nSearchObjectNum = link->GetObjectNumber() > m_nLinkMax ? 1 : link->GetObjectNumber();

    // "of <count>", the row's name and the page's caption.
    CString text = "of " + link->GetValueStr();
    if (CCellData* first = items.GetCell(page, 0, row); first && first->GetCellType() == ctIdName)
        text += "  " + CInPlaceGridCtrl::CellText(*first);
    text += "  " + item->GetHeader();
    m_linkText->SetLabel(ToWx(text));
    EnableLinkControls(TRUE);
    showNumber(items.m_nSearchObjectNum);
    Layout();
    tellOwner();
    return TRUE;
}

void CSTRFormView::EnableLinkControls(BOOL enable)
{
    m_bLinkEnabled = enable;
    m_number->Enable(enable != FALSE);
    m_linkText->Enable(enable != FALSE);
    updateButtons();
}

int CSTRFormView::GetShownNumber() const
{
    long number = 0;
    return m_number->GetValue().ToLong(&number) ? static_cast<int>(number) : 0;
}

void CSTRFormView::updateButtons()
{
    const int number = GetShownNumber();
    if (wxWindow* next = FindWindow(kNextId))
        next->Enable(m_bLinkEnabled && number < m_nLinkMax);
    if (wxWindow* previous = FindWindow(kPreviousId))
        previous->Enable(m_bLinkEnabled && number > m_nLinkMin);
    if (wxWindow* goTo = FindWindow(kGoToId))
        goTo->Enable(m_bLinkEnabled != FALSE);
}

CCellData* CSTRFormView::linkCell() const
{
    const CSTRReportItems& items = m_data.GetReportData();
    return items.GetCell(items.m_nSearchSelectedPage, m_nLinkColumn, items.m_nSelectedRowIndex);
}

void CSTRFormView::showNumber(int number)
{
    m_number->ChangeValue(wxString::Format("%d", number));
    updateButtons();
}

void CSTRFormView::tellOwner()
{
    wxCommandEvent event(EVT_STR_GOTO, GetId());
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

BOOL CSTRFormView::OnNext()
{
    CCellData* link = linkCell();
    const int number = GetShownNumber();
    if (!m_bLinkEnabled || !link || number >= m_nLinkMax)
        return FALSE;
    showNumber(number + 1);
    link->SetObjectNumber(number + 1);
    m_data.GetReportData().m_nSearchObjectNum = number + 1;
    tellOwner();
    return TRUE;
}

BOOL CSTRFormView::OnPrevious()
{
    CCellData* link = linkCell();
    const int number = GetShownNumber();
    if (!m_bLinkEnabled || !link || number <= m_nLinkMin)
        return FALSE;
    showNumber(number - 1);
    link->SetObjectNumber(number - 1);
    m_data.GetReportData().m_nSearchObjectNum = number - 1;
    tellOwner();
    return TRUE;
}

BOOL CSTRFormView::OnGoTo()
{
    CCellData* link = linkCell();
    if (!m_bLinkEnabled || !link)
        return FALSE;
    const int number = GetShownNumber();
    m_data.GetReportData().m_nSearchObjectNum = number;
    m_nLinkMax = link->GetValue().m_nValue;
    if (number < m_nLinkMin || number > m_nLinkMax) {
        AfxMessageBox(kRangeText + link->GetValueStr(), MB_OK);
        showNumber(link->GetObjectNumber());
        return FALSE;
    }
    link->SetObjectNumber(number);
    tellOwner();
    if (CInPlaceGridCtrl* grid = GetGrid(m_tabs->GetSelection()))
        grid->SetFocus();
    return TRUE;
}

void CSTRFormView::OnTorviskClose()
{
    wxCommandEvent event(EVT_STR_CLOSE, GetId());
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

void CSTRFormView::onKey(wxKeyEvent& event)
{
    const CSTRReportItems& items = m_data.GetReportData();
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_F5:
        if (m_bLinkEnabled) {
            OnGoTo();
            return;
        }
        break;
    case WXK_ESCAPE:
        OnTorviskClose();
        return;
    case WXK_F3:
        // The keys compare the report's object number, the buttons the one
        // shown.
        if (m_bLinkEnabled && items.m_nSearchObjectNum < m_nLinkMax) {
            showNumber(items.m_nSearchObjectNum);
            OnNext();
            return;
        }
        break;
    case WXK_F4:
        if (m_bLinkEnabled && items.m_nSearchObjectNum > m_nLinkMin) {
            showNumber(items.m_nSearchObjectNum);
            OnPrevious();
            return;
        }
        break;
    default:
        break;
    }
    event.Skip();
}

void CSTRFormView::OnInitialUpdate()
{
    m_tabs->DeleteAllPages();
    // No row of the new report is picked yet: the bar keeps nothing of the
    // row picked in the report before.
    m_linkText->SetLabel(wxEmptyString);
    m_nLinkMax = 0;
    m_nLinkColumn = -1;
    showNumber(1);
    EnableLinkControls(FALSE);
    CSTRReportItems& items = m_data.GetReportData();
    // The cursor choice, or neither the box nor its label without cursors.
    m_cursor->Clear();
    for (int i = 0; i < items.m_cursorNames.GetSize(); ++i)
        m_cursor->Append(ToWx(items.m_cursorNames[i]));
    for (int i = 0; i < items.m_cursorIds.GetSize(); ++i)
        if (items.m_cursorIds[i] == items.m_nSelectedCursor)
            m_cursor->SetSelection(i);
    m_cursor->Show(!m_cursor->IsEmpty());
    m_moveLabel->Show(!m_cursor->IsEmpty());
    const int images = m_tabs->GetImageList() ? m_tabs->GetImageList()->GetImageCount() : 0;
    for (int p = 0; p < items.GetPageCount(); ++p) {
        CSTRReportDataItem* page = items.GetPage(p);
        auto* grid = new CInPlaceGridCtrl(m_tabs, wxID_ANY);
        grid->ShowPage(*page);
        grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this, p](wxGridEvent& event) {
            SelectCell(p, event.GetRow(), event.GetCol());
            event.Skip();
        });
        m_tabs->AddPage(grid, ToWx(page->GetHeader()), p == 0, p < images ? p : -1);
    }
    Layout();
}
