// CTallyraView: the payload view. A picture of the report's rows (each
// group's header lines, each run's sub-header, the payload bytes in rows
// of W) drawn once per change into an off-screen bitmap and copied on
// every paint; scrolled by rows and by horizontal units of 20, zoomed by
// the logical width that spans the screen; moved by the keys, the wheel,
// the bars and a drag past the window's edges.
//
// The window is CTallyraPanel: the view's canvas above, the statistical
// report form below (hidden at first, 30 % of the height when shown), and
// the status panes at the bottom. Its frame comes from the frame maker the
// program sets; without one, a plain document frame.
#pragma once

#include "payloadreport/MultiLineToolTip.h"
#include "payloadreport/PayLoadCommandRules.h"
#include "payloadreport/PayLoadDataWriter.h"
#include "payloadreport/PayLoadHeaderPainter.h"
#include "payloadreport/PayLoadRowBuilder.h"
#include "payloadreport/PayLoadSearch.h"
#include "payloadreport/PayLoadViewRules.h"
#include "payloadreport/TallyraPrint.h"
#include "payloadreport/TallyraSetting.h"

#include <functional>
#include <memory>
#include <optional>

#include <wx/bitmap.h>
#include <wx/docview.h>
#include <wx/panel.h>
#include <wx/timer.h>

class CPayLoadGotoHeadersDlg;
class CPayLoadStatusBar;
class CSTRFormView;
class CTallyraDoc;
class CTallyraView;
class wxImageList;
class wxMenu;
class wxSplitterWindow;

// The window the rows are drawn in.
class CTallyraCanvas : public wxWindow
{
public:
    CTallyraCanvas(wxWindow* parent, CTallyraView& view);

private:
    CTallyraView& m_view;
};

// The two rows and the status panes.
class CTallyraPanel : public wxPanel
{
public:
    CTallyraPanel(wxWindow* parent, CTallyraView& view);

    CTallyraCanvas* GetCanvas() const { return m_pCanvas; }
    CSTRFormView* GetForm() const { return m_pForm; }
    CPayLoadStatusBar* GetStatusBar() const { return m_pStatus; }
    wxSplitterWindow* GetSplitter() const { return m_pSplitter; }
    // Shows the form in the lower row at 30 % of the height, or hides it.
    void ShowForm(bool show);
    bool IsFormShown() const;
    // What the form's go-to asks for (nothing until the view serves it).
    void SetGoToHandler(std::function<void()> handler) { m_goTo = std::move(handler); }

private:
    wxSplitterWindow* m_pSplitter = nullptr;
    CTallyraCanvas* m_pCanvas = nullptr;
    CSTRFormView* m_pForm = nullptr;
    CPayLoadStatusBar* m_pStatus = nullptr;
    std::function<void()> m_goTo;
};

class CTallyraView : public wxView
{
    wxDECLARE_DYNAMIC_CLASS(CTallyraView);

public:
    using FrameMaker = std::function<wxFrame*(wxDocument* doc, wxView* view)>;
    static void SetFrameMaker(FrameMaker maker);
    // The command number of a window id that the frame's report bar sends
    // (0 for another); without one, ids are the numbers themselves.
    using CommandOf = std::function<int(int wxId)>;
    static void SetCommandOf(CommandOf commandOf);
    // Where a drop-down menu of a bar command opens, in screen coordinates
    // (below its button); nullopt: at the mouse.
    using MenuPlace = std::function<std::optional<wxPoint>(int command)>;
    static void SetMenuPlace(MenuPlace place);

    // Left-column width of the separate layout, in logical units.
    static constexpr int kLeftColumnWidth = 67;
    // Drag-scroll timer period.
    static constexpr int kDragScrollMs = 30;

    CTallyraView();
    ~CTallyraView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    void OnDraw(wxDC* dc) override;
    bool OnClose(bool deleteWindow) override;
    // While a payload view is the active one, the program's File menu shows
    // no accelerator that the view takes for a command of its own.
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;

    CTallyraDoc* GetTallyraDoc() const;
    CTallyraPanel* GetPanel() const { return m_pPanel; }
    CTallyraCanvas* GetCanvas() const;
    const wxBitmap& GetPicture() const { return m_picture; }

    // The settings' path (the document's configuration folder).
    std::string SettingPath() const;
    const CTallyraSetting& GetSetting() const { return m_setting; }
    CPayLoadDataWriter& GetWriter() { return m_writer; }
    CPayLoadRowBuilder& GetBuilder() { return m_builder; }
    CPayLoadItemTip& GetItemTip() { return m_tip; }
    int GetFirstVisibleRow() const { return m_nFirstRow; }
    int GetRowsPerPage() const { return m_nRowsPerPage; }
    int GetTotalRows() const { return m_nTotalRows; }
    int GetHorizontalPosition() const { return m_nHPos; }
    int GetHeaderLines() const { return m_nHeaderLines; }
    // The parameter columns of the group header.
    int GetHeaderPainterColumns() const { return m_paramPainter.GetColumnCount(); }
    bool IsInitialised() const { return m_bInitialised; }
    // Logical units per pixel of the picture (the zoom).
    double GetScale() const;
    // The logical width that spans the screen (the zoom).
    void SetLogicalWidth(int width);

    // Moves the first visible row and redraws.
    void ScrollToRow(int row);
    // Draws the picture again and shows it.
    void Redraw();

    // --- what the canvas hands on ---
    void OnPaintCanvas();
    void OnSizeCanvas();
    // True when the key goes no further.
    bool OnKey(int key, bool ctrl);
    void OnWheel(int delta);
    void OnScrollBar(int orientation, payloadview::EBar action, int thumb);
    void OnLeftDown(const wxPoint& pixel);
    void OnLeftUp();
    void OnMotion(const wxPoint& pixel);
    void OnRightDown(const wxPoint& pixel);
    bool IsContextMenuAllowed() const { return m_bContextMenu; }

    // --- commands (TallyraViewCommands.cpp) ---
    // Runs a command by number; false when the view does not take it or
    // it is not enabled now.
    bool RunCommand(int command);
    bool IsCommandEnabled(int command) const;
    std::optional<bool> IsCommandChecked(int command) const;
    payloadcmd::SViewState CommandState() const;
    int GetLogicalWidth() const { return m_nLogicalWidth; }
    int GetDesktopWidth() const { return m_nScreenWidth; }
    // Opens the context menu at a point of the canvas (when the last right
    // click allowed it).
    void ShowContextMenu(const wxPoint& pixel);
    // The menu opened last (its commands' ids are their numbers) while it
    // is open; tests read it.
    static wxMenu* OpenMenu();
    // The go-to header list (null until first shown).
    CPayLoadGotoHeadersDlg* GetGoToHeaders() const;
    // Save As Text: the report, or a range of it, as a text or binary file
    // (the save dialog, then the export); "No Data To Save." without rows.
    void SaveAsTextFile();

    // --- printing (TallyraPrint.cpp) ---
    // Lays the report out on pages of pageWidth x pageHeight logical units.
    payloadprint::SLayout PrintLayout(int pageWidth, int pageHeight) const;
    // Draws printed page n (from 0) of the layout: the header band, the
    // band of rows, the footer.
    void PrintPage(wxDC& dc, int n, const payloadprint::SLayout& layout, int pageWidth, int pageHeight);
    // The screen's rows again after printing.
    void EndPrinting();

    // --- the statistical summary ---
    // Builds the summary's pages into the form (once: when first shown).
    void InitializeSTSReport(bool show);
    void ShowSTSReport(bool show);
    bool IsSTSReportShown() const;
    // Goes to the payload of the summary's selected row.
    void OnSTSGoTO();

private:
    void bindCommands();
    void runZoom(int logicalWidth);
    void zoomFitWidth();
    void goToRow(int row);
    void settingChanged();
    void onSettingDialog();
    void toggleHeaderItem(int index);
    void popUp(wxMenu& menu, int command);
    void showGoToHeaders();
    void onSearchPattern();
    void onNextSearch(bool forward);
    // Takes a search's result: the hit selected and brought into view, or
    // "Pattern not found". True when found.
    bool takeSearchResult(const CPayLoadPosition& found, CPayLoadSearchRequest& request);
    void bringIntoView(int row, int column);
    void initialise();
    void prepareDrawItems();
    // Draws the picture, or only the band of it from bandTop to bandBottom.
    void updateOffScreen(int bandTop = 0, int bandBottom = 0);
    // Moves the picture by delta rows and draws the rows that come in;
    // false when the rows must all be drawn again.
    bool shiftPicture(int delta);
    // The rows of the page list, placed and drawn over width x height
    // (only those in the band when band is set); no markers.
    void drawRows(wxDC& dc, int width, int height, int right, bool band, int bandTop, int bandBottom);
    void computeBasePoints(int x, int y);
    int endDataRowX() const;
    void setHorizontalScrollInfo();
    // Lays the header and sub-header out over content, the sub-header's
    // caption centred in its first captionWidth units.
    void arrangeHeaders(int content, int captionWidth);
    void setVerticalScrollInfo();
    void setSelectedFont();
    void configDataWriter();
    void readClient();
    wxPoint logical(const wxPoint& pixel) const;
    void dragStep(bool down);

    CTallyraPanel* m_pPanel = nullptr;
    CTallyraSetting m_setting;
    CPayLoadRowBuilder m_builder;
    CPayLoadDataWriter m_writer;
    CPayLoadParamHeaderPainter m_paramPainter;
    CPayLoadSubHeaderPainter m_subPainter;
    CPayLoadLeftColumnPainter m_leftPainter;
    CPayLoadItemTip m_tip;
    wxBitmap m_picture;
    wxTimer m_dragDown;
    wxTimer m_dragUp;
    bool m_bInitialised = false;
    bool m_bDragging = false;
    bool m_bContextMenu = false;
    int m_nLogicalWidth = 0;
    int m_nScreenWidth = 0;
    int m_nClientWidth = 0;   // logical
    int m_nClientHeight = 0;  // logical
    int m_nRowsPerPage = 0;
    int m_nFirstRow = 0;
    int m_nTotalRows = 0;
    int m_nLastColumn = 0;
    int m_nHPos = 0;
    int m_nHeaderLines = 1;
    int m_nBaseX = 0;
    int m_nBaseY = 0;
    BOOL m_bContinuous = FALSE;
    int m_nBytesPerRow = 0;
    wxPoint m_dragPoint;
    bool m_bNextAllowed = false;
    bool m_bPreviousAllowed = false;
    bool m_bSummaryBuilt = false;
    CPayLoadSearchRequest m_lastSearch;
    CPayLoadGotoHeadersDlg* m_pGoToHeaders = nullptr;  // a child of the canvas
};
