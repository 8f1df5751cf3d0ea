// The grid of one statistical report page: a header row, a filter row, then
// the rows shown (filtered, folded, in the sorted order), one grid column
// per visible report column and a filler column last. A header click
// sorts, a filter cell opens the column's filter list ("All", "Custom", its
// values), a right click offers Hide, Unhide and Format, and a click on a
// data row (or Down, Tab and Up) picks it for the form. The rules live in
// ReportGridModel.h; the grid draws what they leave in the report.
#pragma once

#include "statreport/InPlaceList.h"
#include "statreport/ReportData.h"

#include <vector>

#include <wx/grid.h>
#include <wx/timer.h>

class CSTRFormView;
class wxPopupWindow;

// The grid of the program's own in-place lists: an editable grid lets the
// user choose a cell's value from a list opened over the cell (a click on
// the current cell or a double click); grids of the program derive from it
// and offer their own choices.
class CInPlaceGridCtrl : public wxGrid
{
public:
    CInPlaceGridCtrl(wxWindow* parent, wxWindowID id);

    void SetInPlaceEditing(bool editable) { m_bEditable = editable; }
    bool IsInPlaceEditing() const { return m_bEditable; }
    // Opens the in-place list over a cell of an editable grid: the
    // direction choices "0<->1", "1->0" and "0<-1" (item data 0, 1, 2),
    // on the cell's text. nChar is the key that started editing (0 for a
    // click).
    virtual void OnEditCell(int nRow, int nCol, UINT nChar);
    // The list closed on a text: the cell shows it.
    virtual void OnEndEditCell(int nRow, int nCol, const CString& text, long itemData);
    // The in-place list open now; nullptr when none is.
    CInPlaceList* GetInPlaceList() const { return m_pList; }

    // The text a cell shows.
    static CString CellText(CCellData& cell);

protected:
    // Opens a list of these choices over the cell (list-only); editable
    // grids only unless forced.
    void OpenList(int nRow, int nCol, const CStringArray& texts, const CDWordArray& itemData, bool force = false);

private:
    bool m_bEditable = false;
    CInPlaceList* m_pList = nullptr;
};

class CSTRReportGrid : public CInPlaceGridCtrl
{
public:
    // Menu commands of the column's context menu (menu ids stay below
    // 0x7fff).
    static constexpr int kHideId = 29773;
    static constexpr int kUnhideAllId = 29775;
    static constexpr int kHexId = 29790;
    static constexpr int kBinaryId = 29791;
    static constexpr int kAsciiId = 29792;
    static constexpr int kDecimalId = 29793;
    // "Unhide" entries: this plus the column's index.
    static constexpr int kUnhideFirstId = 28400;
    // Header, filter, data rows and the comment's delay.
    static constexpr int kHeaderRow = 0;
    static constexpr int kFilterRow = 1;
    static constexpr int kFirstDataRow = 2;
    static constexpr int kTipDelayMs = 300;

    CSTRReportGrid(wxWindow* parent, CSTRFormView* form, CSTRReportItems* report, int page);
    ~CSTRReportGrid() override;

    int GetPageIndex() const { return m_nPage; }
    // Draws the page again; with regroup the rows are folded anew first.
    void RefreshPage(bool regroup);
    // The report column of a grid column (-1 for the filler) and the data
    // row of a grid row (-1 for the fixed rows and below the rows shown).
    int ColumnAt(int gridCol) const;
    int DataRowAt(int gridRow) const;
    // The grid row showing a data row; -1 when it is not shown.
    int GridRowOf(int dataRow) const;
    int GridColOf(int column) const;
    // The rows shown but the last (the totals row).
    int GetShownRowCount() const { return m_nShownRows; }

    void OnEditCell(int nRow, int nCol, UINT nChar) override;
    void OnEndEditCell(int nRow, int nCol, const CString& text, long itemData) override;

    // The comment window shown over a data cell (or a column's tip over its
    // header); nullptr while none shows.
    wxPopupWindow* GetTipWindow() const;
    wxString GetTipText() const { return m_tipText; }

private:
    CSTRReportDataItem* page() const { return m_pReport->GetPage(m_nPage); }
    void onLeftClick(wxGridEvent& event);
    void onRightClick(wxGridEvent& event);
    void onKey(wxKeyEvent& event);
    void onMotion(wxMouseEvent& event);
    void pickRow(int gridRow);
    void openFilterList(int gridCol);
    void applyFilterChoice(int column, long itemData);
    void runCustomFilter(int column);
    void showContextMenu(int gridRow, int gridCol, const wxPoint& at);
    void showTip();
    void hideTip();

    CSTRFormView* m_pForm;
    CSTRReportItems* m_pReport;
    int m_nPage;
    std::vector<int> m_columns;   // report column per grid column
    std::vector<int> m_rows;      // data row per grid row from kFirstDataRow
    int m_nShownRows = 0;
    int m_nContextColumn = -1;
    int m_nListEndKey = 0;
    // The comment under the mouse, shown once it rests there.
    wxTimer m_tipTimer;
    wxPoint m_tipPoint;
    wxString m_tipText;
    wxPopupWindow* m_pTip = nullptr;
};
