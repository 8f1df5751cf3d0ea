// CTAView: the timing diagram of a timing-analyzer document. Time runs left
// to right in sample columns, each displayed signal is a row; the heading
// columns hold the names and, optionally, every signal's value at the X or
// Y cursor; the top rows hold the time axis, the cursor markers and,
// optionally, the sampling clock. Over the diagram lies the control bar,
// under and right of it the two scroll-bar panels.
//
// A frame is composed off screen in a bitmap of the window's own size
// through a drawing table rebuilt for the visible cells only, and copied to
// the window in one block, so scrolling does not flicker.
#pragma once

#include "app/analysis/TACellTable.h"
#include "app/analysis/TAPrinting.h"
#include "app/analysis/TAViewRules.h"

#include <wx/bitmap.h>
#include <wx/docview.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <functional>
#include <vector>

class CTADoc;
class CTADocument;
class CTAControlBar;
class CTAHorzScrollDlg;
class CTASampleDisplayer;
class CTAVertScrollDlg;
class CTAViewerConfig;
class wxDC;
class wxMenuItem;

class CTAView : public wxView
{
    wxDECLARE_DYNAMIC_CLASS(CTAView);

public:
    // The marker bitmap and the cursor and bookmark icons.
    enum EImage : UINT
    {
        IDI_BOOKMARK = 155,
        IDB_MARKER = 319,
        IDI_CURSOR_S = 451,
        IDI_CURSOR_T = 452,
        IDI_CURSOR_X = 469,
        IDI_CURSOR_Y = 470,
    };

    // The view's command numbers (their wx ids: commandids::WxId).
    enum ECommand
    {
        ID_DELETE_SIGNAL = 32956,
        ID_INSERT_SIGNAL = 32957,
        ID_INSERT_BLANK_LINE = 33538,
        ID_GOTO_X = 33448,
        ID_GOTO_Y = 33449,
        ID_GOTO_TRIGGER = 33450,
        ID_GOTO_NUMBER = 33451,
        ID_SET_NEW_BOOKMARK = 32962,
    };
    // The drag pointer.
    static constexpr UINT IDC_DRAG = 324;
    // The go-to commands, as the control bar's Go menu and Edit > Go To
    // offer them.
    struct SGoToEntry
    {
        int command;
        const char* text;
    };
    static constexpr SGoToEntry kGoToEntries[] = {{ID_GOTO_TRIGGER, "To Trigger Cursor"},
                                                  {ID_GOTO_X, "To X- Cursor"},
                                                  {ID_GOTO_Y, "To Y- Cursor"},
                                                  {ID_GOTO_NUMBER, "To Sample Number"}};

    using FrameMaker = std::function<wxFrame*(wxDocument* doc, wxView* view)>;
    static void SetFrameMaker(FrameMaker maker);
    // Where the X cursor's moves go: the trace views of the run with this
    // link identifier are moved to the time (seconds from the link
    // reference) and the item code. Set by the program's frame.
    using TraceLinkSink = std::function<void(const BYTE linkId[16], double time, int itemCode)>;
    static void SetTraceLinkSink(TraceLinkSink sink);

    CTAView() = default;
    ~CTAView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    void OnDraw(wxDC*) override {}
    bool OnClose(bool deleteWindow) override;

    // The window the diagram is drawn in.
    wxWindow* GetDiagram() const;
    CTAControlBar* GetControlBar() const { return m_pBar; }
    CTAHorzScrollDlg* GetHorzScrollDlg() const { return m_pHorz; }
    CTAVertScrollDlg* GetVertScrollDlg() const { return m_pVert; }
    CTADoc& GetRecord() const;
    CTADocument* GetTADocument() const;
    CTAViewerConfig& GetConfig() const;
    CTASampleDisplayer& GetDisplayer() const;

    // --- cursors ---
    int GetXCursor() const { return m_nXCursor; }
    int GetYCursor() const { return m_nYCursor; }
    int GetSearchMatch() const { return m_nSearchMatch; }
    void SetXCursor(int position) { m_nXCursor = position; }
    void SetYCursor(int position) { m_nYCursor = position; }
    // The selected signal (a position in the displayed list) and the one
    // being dragged (-1: none).
    int GetSelected() const { return m_nSelected; }
    int GetDragged() const { return m_nDragged; }
    // The trigger cursor T: the display trigger less 1.
    int GetTriggerCursor() const;

    // --- layout ---
    int GetFirstDataRow() const;
    int GetFirstDataColumn() const;
    int GetVisibleRows() const { return m_nVisibleRows; }
    int GetVisibleColumns() const { return m_nVisibleColumns; }
    const CTACellTable& GetDrawingTable() const { return m_drawTable; }
    const CTACellTable& GetLayoutTable() const { return m_layoutTable; }
    // Sizes the layout table for the whole document, recomputes the
    // visible cells and sets the scroll ranges.
    void RecalcLayout();
    void ComputeVisibleCells();
    // Before a paint: the visible rows and columns again, and the whole
    // layout when an option it depends on changed since it was made.
    void LayOutForPaint();
    // Repaints the diagram and the bars.
    void Redraw();
    // The program's display options were replaced (a display setting file
    // was loaded): the bar's icons and zoom, the layout and the drawing
    // follow them, the scroll positions kept.
    void ReloadOptions();

    // --- scrolling (wxHORIZONTAL, wxVERTICAL) ---
    int GetScrollPosition(int orient) const;
    void SetScrollPosition(int orient, int position);
    int GetScrollLimitOf(int orient) const;
    // The horizontal scroll code in the low byte, the vertical in the high
    // one (0xFF: none); a changed position redraws when redraw is set.
    void OnScroll(UINT codes, int position, bool redraw = true);
    // Moves each position by its difference within 0 .. its limit; the
    // bars follow when scroll is set.
    bool OnScrollBy(int dx, int dy, bool scroll = true);
    void OnHScroll(int code, int position) { OnScroll(static_cast<UINT>(code) | 0xFF00u, position); }
    void OnVScroll(int code, int position) { OnScroll(0xFFu | (static_cast<UINT>(code) << 8), position); }
    void ScrollByCells(int dx, int dy);
    // A wheel turn: one column per 120 units, right for a negative delta.
    void OnMouseWheelDelta(int delta);
    // A key pressed in the diagram or relayed from the control bar: the
    // scrolling keys move the view; FALSE for a key the view leaves alone.
    bool OnKeyDown(int keyCode);

    // --- the control bar's commands ---
    // Moves the working cursor (option word 1: X when 1, else Y) by one
    // position and keeps it in view.
    void NextSample();
    void PreviousSample();
    // Scrolls the position's column to the middle of the view; FALSE and
    // "Invalid Jump Value" outside the capture.
    BOOL MakeSampleVisible(int position);
    // A zoom bar position: the new column width or samples per column, then
    // the view scrolled by the zoom mode.
    void ApplyZoomThumb(int thumb);
    void SetZoomMode(int mode);

    // Brings a position into view and moves the cursors the bookmark
    // options name there; "Pattern not found." for no position.
    void GoToSample(int position);

    // --- mouse ---
    // A press in the diagram (client point): a sample column moves the X
    // cursor (the Y cursor for the right button) and selects the row's
    // signal; a signal's name starts a drag.
    void OnButtonDown(const wxPoint& point, bool right);
    void OnButtonUp(const wxPoint& point, bool right);
    // A double click on a signal row in the data area: the Bookmark dialog
    // for the position under the pointer.
    void OnDoubleClick(const wxPoint& point);
    // The pointer moved with the buttons given held: past the data area's
    // edges the view scrolls by itself, inside it the cursor follows.
    void OnMouseMove(const wxPoint& point, bool left, bool right);
    int GetAutoScroll() const { return m_nAutoScroll; }
    // The 1 ms timer of the automatic scroll, and one tick of it.
    wxTimer& GetScrollTimer() { return m_scrollTimer; }
    void OnScrollTimer();
    // The signal menu at a client point (wxDefaultPosition: opened from
    // the keyboard).
    void ShowContextMenu(const wxPoint& point);

    // --- commands ---
    // Runs one of the view's commands (ECommand, the zoom modes); false
    // for a number the view does not serve.
    bool RunCommand(int command);
    void DeleteSignal();
    void InsertSignal();
    void InsertBlankLine();
    void GoToTrigger();
    void GoToX();
    void GoToY();
    void GoToSampleNumber();
    // The Bookmark dialog for a display position (-1: none, the control
    // bar's "Bookmarks"); "Set New Bookmark" opens it at the Y cursor.
    void OpenBookmarkDialog(int position);
    void SetNewBookmark();
    // The control bar's Search, and F3 / F4.
    void OnSearch();
    void OnSearchNext();
    void OnSearchPrevious();

    // --- the link with the trace of the same run ---
    void NotifyTraceLink();
    // The trace moved to a time and item: the X cursor follows.
    void GoToLinkedTime(double time, int itemCode);

    // --- printing ---
    // File > Print: the popup saying what the selection means, for 3000 ms
    // (its timer), then the print dialog and the pages.
    void OnFilePrint();
    wxTimer& GetPrintHintTimer() { return m_printHintTimer; }
    wxWindow* GetPrintHint() const { return m_pPrintHint.get(); }
    // The print dialog and the pages, once the popup has gone.
    void PrintNow();
    // The pages of the whole diagram or of the columns between the
    // cursors, at a usable size in screen pixels.
    std::vector<taprint::SPage> Paginate(int usableWidth, int usableHeight, bool selection) const;
    // One page's diagram drawn on a printer's context at a point of the
    // page, in the screen's pixels as the context's scale gives them: the
    // printer's fonts, no heading fills, grid or selection mark, the
    // cursors as markers.
    void DrawPage(wxDC& dc, const taprint::SPage& page, const wxPoint& at);
    bool IsPrinting() const { return m_bPrinting; }
    // While the window is active the File menu holds Print and Print
    // Preview (greyed: the diagram has no preview).
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;

    // Paints one frame of the given client size into the back buffer and
    // returns it (what the window shows from its row 50 down).
    const wxBitmap& ComposeFrame(const wxSize& client);

private:
    class CWindow;
    friend class CWindow;
    class CPrintout;
    void installFileItems(bool install);
    // Edit > Go To while the window is active.
    void installGoToItems(bool install);

    void onFirstShow();
    void createPens();
    void drawAll(wxDC& dc, const wxSize& client);
    void drawHeadingsAndGrid(wxDC& dc, const wxSize& area);
    void drawTimeAxis(wxDC& dc);
    void drawValues(wxDC& dc);
    void drawSamplingClock(wxDC& dc);
    void drawSignalRow(wxDC& dc, int row, int signalPosition, const wxSize& area);
    void drawCursor(wxDC& dc, tarules::ECursor cursor, int position, const wxSize& client);
    void finishFrame(wxDC& dc, const wxSize& client);
    void redrawGridIn(wxDC& dc, int left, int right, int top, int bottom);
    // Selects the pen, brush and text colour of a configured colour number.
    void selectColour(wxDC& dc, int colourNumber);
    int valueCursor();
    // Lays the view out again keeping its scroll positions, and redraws.
    void relayout();
    void searchAgain(bool backward);
    void bindCommands();
    int linkReference();
    static TraceLinkSink& linkSink();
    int samplesPerColumn() const;
    std::vector<int> layoutKey() const;
    wxSize pageFrameSize(const taprint::SPage& page) const;
    int sampleColumns() const;

    CWindow* m_pWindow = nullptr;
    CTAControlBar* m_pBar = nullptr;
    CTAHorzScrollDlg* m_pHorz = nullptr;
    CTAVertScrollDlg* m_pVert = nullptr;
    bool m_bBarsReady = false;

    int m_nVisibleRows = 0;
    int m_nVisibleColumns = 0;
    int m_nXCursor = 0;
    int m_nYCursor = 0;
    int m_nSearchMatch = -1;
    int m_nSelected = 0;
    int m_nDragged = -1;
    bool m_bInData = false;
    // The last right press hit a sample column at or below the marker row.
    bool m_bRightInSamples = false;
    // A double click's position, for the Bookmark dialog once the button
    // is released (-1: none).
    int m_nBookmarkOnRelease = -1;
    bool m_bMoving = false;
    bool m_bPainted = false;
    // A page is being drawn for the printer.
    bool m_bPrinting = false;
    int m_nAutoScroll = 0;
    int m_nLinkReference = -1;
    bool m_bLinkReferenceKnown = false;
    wxTimer m_scrollTimer;
    wxTimer m_printHintTimer;
    wxWeakRef<wxWindow> m_pPrintHint;
    wxMenuItem* m_pPrintItem = nullptr;
    wxMenuItem* m_pPreviewItem = nullptr;
    wxMenuItem* m_pFileSeparator = nullptr;
    wxMenuItem* m_pGoToItem = nullptr;
    wxMenuItem* m_pGoToSeparator = nullptr;
    int m_nHorz = 0;  // scroll positions of the frame being drawn
    int m_nVert = 0;

    // What the layout table was last made from (LayOutForPaint).
    std::vector<int> m_layoutKey;
    CTACellTable m_layoutTable;
    int m_nLayoutColumns = 0;
    CTACellTable m_drawTable;
    wxBitmap m_backBuffer;
    wxColour m_window;
    wxColour m_face;
};
