// The statistical report form: one tab per page of its report data, each
// a grid of the page's columns with the totals row last. The owner fills
// the report data and calls OnInitialUpdate to show it.
#pragma once

#include "statreport/InPlaceList.h"
#include "statreport/ReportCfg.h"
#include "statreport/ReportData.h"
#include "statreport/STRReportGrid.h"

#include <functional>
#include <memory>

#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/weakref.h>

class wxAuiToolBar;
class wxChoice;
class wxImageList;
class wxNotebook;
class wxPreviewFrame;
class wxPrintout;
class wxStaticText;
class wxTextCtrl;

// Sent up from the form when the user picks a row with a link cell, or
// moves to another of its objects: the report data's search selection names
// the page, the row and the object number.
wxDECLARE_EXPORTED_EVENT(, EVT_STR_GOTO, wxCommandEvent);
// Sent up from the form when the user closes it (its "X" button or Esc).
wxDECLARE_EXPORTED_EVENT(, EVT_STR_CLOSE, wxCommandEvent);

// The form: a toolbar (the outputs, the Setting dialog, and previous, next
// and go to, which lead from the picked row to its objects in the owner's
// view), the object number, what the row counts, the cursor to move, the
// close button, then one tab per page. The columns' choices are kept in the
// report's configuration file: loaded when the report is shown, saved when
// the form closes or goes.
class CSTRFormView : public wxPanel
{
public:
    // Control ids.
    static constexpr int kObjectNumberId = 1003;
    static constexpr int kLinkTextId = 1034;
    static constexpr int kMoveLabelId = 1059;
    static constexpr int kCursorId = 1057;
    static constexpr int kCloseId = 1055;
    static constexpr int kTabsId = 2002;
    static constexpr int kNextId = 1004;
    static constexpr int kPreviousId = 1005;
    static constexpr int kGoToId = 1031;
    static constexpr int kExportId = 32786;
    static constexpr int kSaveTextId = 32787;
    static constexpr int kPrintId = 32789;
    static constexpr int kPrintPreviewId = 32795;
    static constexpr int kSettingId = 32788;
    // The smallest client size the form lays itself out in.
    static constexpr int kMinWidth = 650;
    static constexpr const char* kRangeText = "Please enter a number between 1 and ";
    // The height below which the form's controls, tabs and first grid rows
    // no longer fit.
    static constexpr int kMinHeight = 170;

    explicit CSTRFormView(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~CSTRFormView() override;

    CSTRReportData& GetReportData() { return m_data; }
    // The tab icons; the form keeps the list.
    void SetImageList(wxImageList* images);
    // Rebuilds the tabs and grids from the report data.
    void OnInitialUpdate();

    wxNotebook* GetTabs() const { return m_tabs; }
    CSTRReportGrid* GetGrid(int page) const;
    wxAuiToolBar* GetToolBar() const { return m_toolbar; }
    // The page shown; -1 without pages.
    int GetCurrentPage() const;

    // The columns' choices in the report's configuration file.
    BOOL LoadCfgData() { return strcfg::LoadCfgData(m_cfg, m_data.GetReportData()); }
    void UpdateCfgData() { strcfg::UpdateCfgData(m_cfg, m_data.GetReportData()); }
    BOOL SaveCfgData() { return strcfg::SaveCfgData(m_cfg, m_data.GetReportData()); }
    // The Setting dialog; on OK the pages are drawn again, folded anew.
    void OnSetting();
    // A click on a row of a page: the row's first link cell becomes the
    // search selection, starting from the object last gone to in it, the
    // link controls are enabled and the owner is told; FALSE (links
    // disabled) for a row without a link cell. The column is not used.
    BOOL SelectCell(int page, int row, int column);

    // The link controls: the object number shown, and whether they are on.
    void EnableLinkControls(BOOL enable);
    BOOL IsLinkEnabled() const { return m_bLinkEnabled; }
    int GetLinkMaximum() const { return m_nLinkMax; }
    int GetShownNumber() const;
    // Next, Previous, Go To (the buttons, F3, F4, F5 and Enter): the owner is
    // told of the new object number; FALSE when it does not move. Go To
    // outside 1 to the row's count says so and shows the current number
    // again.
    BOOL OnNext();
    BOOL OnPrevious();
    BOOL OnGoTo();
    // The "X" button and Esc: the owner is told to close the form, and the
    // columns' choices are saved.
    void OnTorviskClose();

    // The outputs of the toolbar, each of every page as the user sees it:
    // the text table and the workbook into a file the user chooses
    // (starting in the report's user data folder), the print through the
    // print dialog, and the preview in a window of its own.
    void OnSaveAsText();
    void OnExportToSpreadsheet();
    void OnFilePrint();
    void OnPrintPreview();
    static constexpr const char* kTextTitle = "Save as text";
    static constexpr const char* kTextFilter = "Text File (*.txt)|*.txt";
    static constexpr const char* kSheetTitle = "Export to workbook";
    static constexpr const char* kSheetFilter = "Workbook (*.xlsx)|*.xlsx";
    static constexpr const char* kNewFileName = "New";
    // What a print job runs on: the toolkit's printer with its dialog, or
    // in tests a job that fails before any dialog (a printer that tells no
    // resolution). True when the job was printed.
    using PrintRunner = std::function<bool(wxPrintout& printout)>;
    void SetPrintRunner(PrintRunner runner) { m_print = std::move(runner); }
    // The preview window last opened; nullptr once it is closed.
    wxPreviewFrame* GetPreviewFrame() const;

private:
    void updateButtons();
    void onKey(wxKeyEvent& event);
    // The link cell of the search selection; nullptr when there is none.
    CCellData* linkCell() const;
    void showNumber(int number);
    void tellOwner();
    void onSize(wxSizeEvent& event);
    // The file the user chooses for an output; empty when cancelled.
    std::string chooseOutputFile(const char* title, const char* filter, const char* extension);
    bool printWithToolkit(wxPrintout& printout);

    CSTRReportData m_data;
    CSTRReportCfg m_cfg;
    wxAuiToolBar* m_toolbar = nullptr;
    wxNotebook* m_tabs = nullptr;
    std::unique_ptr<wxImageList> m_images;
    wxTextCtrl* m_number = nullptr;
    wxStaticText* m_linkText = nullptr;
    wxStaticText* m_moveLabel = nullptr;
    wxChoice* m_cursor = nullptr;
    BOOL m_bLinkEnabled = FALSE;
    int m_nLinkMax = 0;
    int m_nLinkMin = 1;
    int m_nLinkColumn = -1;
    PrintRunner m_print;
    wxWindowRef m_preview;
};
