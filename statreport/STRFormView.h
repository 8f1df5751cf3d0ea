// The statistical report form: one tab per page of its report data, each
// a grid of the page's columns with the totals row last. The owner fills
// the report data and calls OnInitialUpdate to show it.
#pragma once

#include "statreport/ReportData.h"

#include <memory>

#include <wx/grid.h>
#include <wx/panel.h>

class wxImageList;
class wxNotebook;

// Sent up from the form when the user picks a row's link cell: the report
// data's search selection names the page, the row and the object number.
wxDECLARE_EXPORTED_EVENT(, EVT_STR_GOTO, wxCommandEvent);

// The grid of one report page.
class CInPlaceGridCtrl : public wxGrid
{
public:
    CInPlaceGridCtrl(wxWindow* parent, wxWindowID id);
    // Shows a page: headers, the cells' texts (id names resolved), link
    // cells in blue and the totals row in its own colour.
    void ShowPage(CSTRReportDataItem& page);

    // The text a cell shows.
    static CString CellText(CCellData& cell);
};

class CSTRFormView : public wxPanel
{
public:
    explicit CSTRFormView(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~CSTRFormView() override;

    CSTRReportData& GetReportData() { return m_data; }
    // The tab icons; the form keeps the list.
    void SetImageList(wxImageList* images);
    // Rebuilds the tabs and grids from the report data.
    void OnInitialUpdate();

    wxNotebook* GetTabs() const { return m_tabs; }
    CInPlaceGridCtrl* GetGrid(int page) const;
    // A click on a cell of a page: a data row's link cell becomes the
    // search selection and the owner is told; FALSE for other cells.
    BOOL SelectCell(int page, int row, int column);

private:
    CSTRReportData m_data;
    wxNotebook* m_tabs = nullptr;
    std::unique_ptr<wxImageList> m_images;
};
