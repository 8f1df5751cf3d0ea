#include "statreport/STRFormView.h"

#include "platform/wx/Text.h"

#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

using platform::wx::ToWx;

wxDEFINE_EVENT(EVT_STR_GOTO, wxCommandEvent);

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
    m_tabs = new wxNotebook(this, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tabs, 1, wxEXPAND);
    SetSizer(sizer);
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

BOOL CSTRFormView::SelectCell(int page, int row, int column)
{
    CSTRReportItems& items = m_data.GetReportData();
    CSTRReportDataItem* item = items.GetPage(page);
    CCellData* cell = items.GetCell(page, column, row);
    // The totals row is not a row of items.
    if (!item || !cell || !cell->GetCellHasLink() || row >= item->GetRowsCount() - 1)
        return FALSE;
    items.m_nSearchSelectedPage = page;
    items.m_nSelectedRowIndex = row;
    items.m_nSearchObjectNum = 1;
    wxCommandEvent event(EVT_STR_GOTO, GetId());
    event.SetEventObject(this);
    ProcessWindowEvent(event);
    return TRUE;
}

void CSTRFormView::OnInitialUpdate()
{
    m_tabs->DeleteAllPages();
    CSTRReportItems& items = m_data.GetReportData();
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
