// CDataReportView: the window of a viewer data report (CDataReportDoc):
// numbered lines, per block an address line, a label line with the two
// block jump icons and the data lines of payload bytes in hexadecimal,
// binary or ASCII. A new report starts building a second after its window
// first shows; the builder pumps, so the lines appear as they come. A
// click on a byte of a finished report built from a trace moves that
// trace's X cursor to the packet that carried it. The window searches,
// copies, exports and prints the report (the rules are
// app/reports/DataReportViewRules.h).
//
// CDataReportChildWnd is its frame: a child frame of the main frame with
// the report's own bar (Stop Report, Setting, Search, Previous, Next).
// Closing it stops a build first; a finished report not yet saved is
// offered for saving.
#pragma once

#include "app/controls/ChildFrame.h"
#include "app/reports/DataReportViewRules.h"

#include <wx/bitmap.h>
#include <wx/docview.h>
#include <wx/font.h>
#include <wx/timer.h>

#include <functional>
#include <memory>

class CDataReportDoc;
class CDataReportSettings;
class CTraceViewerPane;
class wxDC;
class wxMenu;
class wxMenuItem;
class wxPrintout;
class wxAuiToolBar;
class wxWindow;

// What the program lends the data report windows.
struct SDataReportHost
{
    CDataReportSettings* settings = nullptr;
    std::function<void()> beginBusy;
    std::function<void()> endBusy;
    // The main frame's "Data Report" bar: shown with a report window,
    // hidden after the last report (closing: the document that goes).
    std::function<void()> showReportBar;
    std::function<void(wxDocument* closing)> hideReportBar;
    // The File menu that Save As Text, Save As Binary and Print join while
    // a report window is active.
    std::function<wxMenu*()> fileMenu;
};

class CDataReportView : public wxView
{
    wxDECLARE_DYNAMIC_CLASS(CDataReportView);

public:
    // Commands of the report's bar and menus.
    static constexpr int kStopReport = 33473;
    static constexpr int kSetting = 33474;
    static constexpr int kSearch = 33475;
    static constexpr int kPrevious = 33476;
    static constexpr int kNext = 33477;
    static constexpr int kSaveAsText = 1003;
    static constexpr int kSaveAsBinary = 33540;
    static constexpr int kCopy = 57634;
    // The delay before a new report starts building (timer 4).
    static constexpr int kBuildDelayMs = 1000;
    static constexpr int kAutoScrollMs = 100;

    static void SetHost(SDataReportHost host);
    static const SDataReportHost& Host();

    CDataReportView() = default;
    ~CDataReportView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    void OnDraw(wxDC* dc) override;
    bool OnClose(bool deleteWindow) override;
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
    wxPrintout* OnCreatePrintout() override;

    CDataReportDoc* GetReportDoc() const;
    // The trace the report was built from; nullptr for an opened file or
    // once the trace's window closed.
    CTraceViewerPane* GetSourcePane() const;

    // Takes the shared settings (format, bytes per row, font) and shows
    // the report from its top.
    void ApplySettings();
    // Tiles the report beside its trace (timer 3), the trace's window in
    // front of the tabs the report leaves.
    void TileBesideTrace();

    // --- commands ----------------------------------------------------------------------
    void OnStopReport();
    void OnSetting();
    void OnSearch();
    void OnSearchNext();
    void OnSearchPrevious();
    void OnCopySelection();
    void OnSaveAsText();
    void OnSaveAsBinary();
    void OnFilePrint();
    bool IsStopEnabled() const;

    // --- what the window shows ----------------------------------------------------------
    wxWindow* GetCanvas() const { return m_pCanvas; }
    wxAuiToolBar* GetReportBar() const { return m_pBar; }
    int GetFirstLine() const { return m_nFirstLine; }
    int GetFirstColumn() const { return m_nFirstColumn; }
    int GetLinesPerPage() const { return m_nLinesPerPage; }
    int GetCharWidth() const { return m_nCharWidth; }
    int GetCharHeight() const { return m_nCharHeight; }
    const datareportview::SSelection& GetSelection() const { return m_selection; }
    const datareportview::CDataReportSearch& GetSearch() const { return m_search; }
    bool IsBuildStarted() const { return m_bBuildStarted; }
    bool IsBuildDone() const { return m_bBuildDone; }
    // The kinds of the rows last drawn (-1 for a row without a line).
    const std::vector<int>& GetRowKinds() const { return m_rowKinds; }
    // Draws rows of lines from first on dc, as the screen and the printer
    // show them; rowKinds (when given) records each row's kind.
    void DrawRows(wxDC& dc, int firstLine, int rows, bool print, std::vector<int>* rowKinds);

    void Scroll(datareportview::EScroll request, bool vertical, int position = 0);

private:
    void onPaint();
    void onKey(wxKeyEvent& event);
    void onWheel(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onContextMenu(wxMouseEvent& event);
    void onScrollWin(wxScrollWinEvent& event);
    void onBuildTimer();
    void onAutoScroll(bool down);
    void measure();
    void updateBars();
    void moveTraceCursor(int line, int byte);
    void showMatch();
    void exportTo(bool text);
    void bindCommands();
    void installFileItems(bool install);

    wxWindow* m_pCanvas = nullptr;
    wxAuiToolBar* m_pBar = nullptr;
    wxFont m_font;
    int m_nCharWidth = 7;
    int m_nCharHeight = 14;
    int m_nFirstLine = 0;
    int m_nFirstColumn = 0;
    int m_nLinesPerPage = 1;
    int m_nColumnsPerPage = 1;
    std::vector<int> m_rowKinds;
    datareportview::SSelection m_selection;
    bool m_bSelecting = false;
    int m_nMouseRow = 0;
    int m_nMouseByte = 0;
    int m_nHotIcon = 0;
    datareportview::CDataReportSearch m_search;
    wxTimer m_buildTimer;
    wxTimer m_downTimer;
    wxTimer m_upTimer;
    bool m_bInitialised = false;
    bool m_bBuildStarted = false;
    bool m_bBuildDone = false;
    bool m_bBuilding = false;
    std::vector<wxMenuItem*> m_fileItems;
};

class CDataReportChildWnd : public CChildFrame
{
public:
    static constexpr int kCloseDelayMs = 100;

    CDataReportChildWnd(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent);
    ~CDataReportChildWnd() override;

    static wxFrame* Make(wxDocument* doc, wxView* view);

private:
    void onClose(wxCloseEvent& event);

    wxTimer m_closeTimer;
    bool m_bClosing = false;
};
