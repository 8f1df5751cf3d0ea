// CViewerPane: the pane that fills the client area of a trace view and of
// the exerciser's program editor. It owns the row window (CViewerTransfers)
// that draws the item rows, the row renderers of the rows on screen, the
// scroll bars, the three cursor-time labels, a row of small buttons along
// its top edge, the tool tips, and its own copies of the display and
// filter settings.
//
// It is abstract: what it needs of the items (counts, items, cursors,
// conversions between the whole trace and the filtered view, expansion
// state, the rows that fill the window) it asks through the virtual
// operations below, which a derived pane answers: CTraceViewerPane from a
// trace document's engine and navigator, the program editor's pane from an
// exerciser program. Nothing here knows a trace document.
//
// The pane keeps the rows, clears them, tells the row window to redraw,
// runs the horizontal scroll bar and the mouse wheel, runs the four
// expand/close buttons, and offers the row arithmetic that ties rows to
// item positions. What fills the rows (FillRows) and what a vertical scroll
// step does (OnRowsVScroll) belong to the derived pane.
#pragma once

#include "app/capture/SplitsFilterData.h"
#include "app/model/DisplaySettings.h"
#include "app/model/PidFieldTable.h"
#include "app/model/TracePosition.h"
#include "platform/CString.h"
#include "platform/Geometry.h"
#include "platform/Types.h"

#include <map>
#include <memory>
#include <vector>
#include <wx/gdicmn.h>
#include <wx/panel.h>

class CAnalPrjSettings;
class CBookmarkList;
class CSearchPattern;
class CTraceEngine;
class CTraceInventory;
class CTraceRowRenderer;
class CTransferList;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;
class CViewerTransfers;
class wxButton;
class wxDocument;
class wxFrame;
class wxScrollBar;
class wxScrollEvent;
class wxStaticText;
class wxWindow;

class CViewerPane : public wxPanel
{
public:
    // Control ids of the pane (they are the wx ids of its children).
    enum ControlId
    {
        IdVScroll = 1211,
        IdHScroll = 1001,
        IdRowWindow = 2552,
        IdLabelXT = 2665,
        IdLabelYT = 2666,
        IdLabelXY = 2667,
        IdAddInsertToggle = 1002,
        IdDelete = 1014,
        IdEditBox = 1000,
        IdSpin = 1073,
        IdSpeedCombo = 1061
    };
    // Viewer kinds (the display settings' word).
    static constexpr int kTraceViewer = 100;
    static constexpr int kProgramEditor = 101;
    // View > Full Screen.
    static constexpr int kFullScreenCommand = 33103;
    // The toolbar's Full View and Display Configuration buttons.
    static constexpr int kFullViewButton = 2563;
    static constexpr int kDisplayConfigurationButton = 2564;
    // Load mode of an ordinary item request for viewing.
    static constexpr int kLoadView = 2;

    // The row renderers on screen, in row order; owned by the pane.
    using RowArray = std::vector<std::unique_ptr<CTraceRowRenderer>>;

    // Constructs the pane's members; the window is made by Create.
    // creation: 0 the trace pane, 1 the program editor.
    CViewerPane(wxDocument* document, CString* notes, CString* notesTime, int creation);
    ~CViewerPane() override;
    CViewerPane(const CViewerPane&) = delete;
    CViewerPane& operator=(const CViewerPane&) = delete;

    // Creates the pane's window under parent and initialises it (the
    // dialog initialisation of the pane: controls, settings copies, tips).
    // The template id is not used: every pane has one layout.
    virtual bool Create(int templateId, wxWindow* parent);

    // --- settings and owner ------------------------------------------------------------

    void SetViewerKind(int kind);
    CDisplaySettings* GetDisplaySettings() const { return m_pSettings; }
    CSplitsFilterData& GetFilterSettings() { return m_filter; }
    CPidFieldTable& GetPidFieldTable() { return m_pidFields; }
    wxDocument* GetDocument() const { return m_pDocument; }
    CViewerTransfers* GetRowWindow() const { return m_pRowWindow; }
    RowArray& GetRows() { return m_rows; }
    wxScrollBar* GetVScrollBar() const { return m_pVScroll; }
    wxScrollBar* GetHScrollBar() const { return m_pHScroll; }
    // The button or label of a control id; nullptr when the pane has none.
    wxWindow* GetControl(int id) const;
    void EnableDeleteButton(BOOL enable);
    // The exerciser's project settings (nullptr in the trace viewer).
    void AttachProjectSettings(CAnalPrjSettings* settings) { m_pProjectSettings = settings; }
    CAnalPrjSettings* GetProjectSettings() const { return m_pProjectSettings; }
    void SetOwnerMode(int mode) { m_nOwnerMode = mode; }
    int GetOwnerMode() const { return m_nOwnerMode; }
    // Lines of the first row scrolled above the window.
    int GetFirstRowOffset() const { return m_nFirstRowOffset; }
    void SetFirstRowOffset(int lines) { m_nFirstRowOffset = lines; }
    // How many rows the row window shows (written by its drawing).
    int GetVisibleRowCount() const { return m_nVisibleRows; }
    void SetVisibleRowCount(int rows) { m_nVisibleRows = rows; }
    const CRect& GetRowsRect() const { return m_rcRows; }
    const CRect& GetLeftMarginRect() const { return m_rcLeftMargin; }
    BOOL IsSearchCommandRunning() const { return m_bSearchRunning; }
    // The document's notes text and its time stamp (nullptr in the program
    // editor).
    CString* GetNotes() const { return m_pNotes; }
    CString* GetNotesTime() const { return m_pNotesTime; }
    void SetSearchCommandRunning(BOOL running) { m_bSearchRunning = running; }
    BOOL IsInitialised() const { return m_bInitialised; }
    void SetResizeRefresh(BOOL on) { m_bResizeRefresh = on; }

    // --- rows ---------------------------------------------------------------------------

    // Detaches every item from its renderer and deletes the renderers.
    virtual void ClearRows();
    // Takes the application's display settings again (after they changed)
    // and rebuilds the rows.
    virtual void ReloadDisplaySettings();
    // The cells' visibility from the filter, then the row window's drawing.
    void RefreshRows();
    // Moves the rows sideways to a position of the horizontal bar (0 to
    // viewer::kHorizontalMax) and draws them there.
    void ScrollSideways(int position);
    void UpdateCellVisibility();
    // Creates a renderer of a level, appends it to the rows and returns it.
    virtual CTraceRowRenderer* CreatePacketRow();
    virtual CTraceRowRenderer* CreateTransactionRow();
    virtual CTraceRowRenderer* CreateSplitRow();
    virtual CTraceRowRenderer* CreateTransferRow();
    // Creates the renderer of the visible-level mask (nullptr for another).
    CTraceRowRenderer* CreateRowForMask(int mask);
    // Whether transfer rows can be drawn (the transfer row is a trace row).
    static bool TransferRowsAvailable();

    // Opens the parents of the item at a position.
    void ExpandPathTo(const CTracePosition& position);
    // The 0-based row of an item among the rows of its top-level item.
    int GetRowOffsetOfPosition(const CTracePosition& position, BOOL withHit);
    // The view number of the item shown nRow rows into the first row's item.
    int GetItemNumberAtRow(int row);
    // 15, 7, 3 or 1 by the deepest index a position sets.
    static int GetPositionLevel(const CTracePosition& position);
    // A packet the device sent in answer (ACK, DATA0/1/2, MDATA, NYET, NAK,
    // STALL).
    static BOOL IsDeviceResponsePacket(const CUSBPacket* packet);

    // --- expand/close ---------------------------------------------------------------------

    // One press of a level's expand/close command (2584 transfers, 2575
    // splits, 2576 transactions, 2581 data fields).
    void OnExpandCommand(int command);
    void OnOpenCloseInterpretedData();

    // --- what the derived pane answers --------------------------------------------------------

    virtual BOOL IsSplitLevelLocked() { return FALSE; }
    virtual int MapToViewNumber(int number) = 0;
    virtual int MapToTraceNumber(int number) = 0;
    virtual int GetTotalCount() = 0;
    virtual CTracePosition GetNextVisiblePosition(const CTracePosition& position) = 0;
    virtual CTracePosition GetPrevVisiblePosition(const CTracePosition& position) = 0;
    virtual void UnloadCurrentPage() = 0;
    virtual int GetNumberBefore(int mask, int page, int index, BOOL useFilter) = 0;
    virtual int GetNumberAfter(int mask, int page, int index, BOOL useFilter) = 0;
    virtual int GetItemCountForMask(int mask) = 0;
    virtual CTracePosition GetLastPosition(int mask) = 0;
    virtual BOOL IsNotHighSpeed() = 0;
    virtual CTracePosition* GetTriggerCursor() = 0;
    virtual CTracePosition* GetXCursor() = 0;
    virtual CTracePosition* GetYCursor() = 0;
    virtual BYTE GetVisibleLevels() = 0;
    virtual void SetVisibleLevels(int mask) = 0;
    virtual int GetTotalRowCount() = 0;
    virtual void SetXCursor(const CTracePosition& position) = 0;
    virtual void SetYCursor(const CTracePosition& position) = 0;
    virtual int GetEditOption() = 0;
    virtual void SetEditOption(int option) = 0;
    // How many items fill the row window from a first item; prepares the
    // walk of the Find...At operations.
    virtual int FindItems(int first, int rows, int& workEstimate, int mask, BOOL headersHidden) = 0;
    virtual CUSBTransfer* FindTransferAt(int i, int& page, int& index) = 0;
    virtual CUSBSplit* FindSplitAt(int i, int& page, int& index) = 0;
    virtual CUSBTransaction* FindTransactionAt(int i, int& page, int& index) = 0;
    virtual CUSBPacket* FindPacketAt(int i, int& page, int& index) = 0;
    virtual int ConvertPositionToView(const CTracePosition& position) = 0;
    virtual CUSBTransfer* GetTransfer(int page, int index, int loadMode) = 0;
    virtual CUSBSplit* GetSplit(int page, int index, int loadMode) = 0;
    virtual CUSBTransaction* GetTransaction(int page, int index, int loadMode) = 0;
    virtual CUSBPacket* GetPacket(int page, int index, int loadMode) = 0;
    virtual int GetPageCount() = 0;
    virtual int GetTransferCount(int page) = 0;
    virtual int GetSplitCount(int page) = 0;
    virtual int GetTransactionCount(int page) = 0;
    virtual int GetPacketCount(int page) = 0;
    virtual void SetPageLoadMode(int mode) = 0;
    virtual int GetPageFirstNumber(int) { return 0; }
    virtual BOOL IsTransferFilteredOut(const CUSBTransfer* item) = 0;
    virtual BOOL IsPacketFilteredOut(const CUSBPacket* item) = 0;
    virtual BOOL IsSplitFilteredOut(const CUSBSplit* item) = 0;
    virtual BOOL IsTransactionFilteredOut(const CUSBTransaction* item) = 0;
    virtual BOOL IsPositionHidden(const CTracePosition& position, int loadMode, BOOL useFilteredView) = 0;
    // Brings an item into view and selects it (search hits pass 1).
    virtual void ShowPosition(const CTracePosition&, int) {}
    // A press put the X cursor on a packet or bus event: a timing-analyzer
    // view linked to the trace moves to it (nothing outside a trace).
    virtual void SyncTimingAnalyzer(const CTracePosition&) {}
    // Moves the pane into a frame of its own that fills the screen, or back
    // into its place.
    virtual void ToggleFullScreen();
    BOOL IsFullScreen() const { return m_bFullScreen; }
    // The Display Setting dialog over the pane's settings; on OK they
    // become the application's and every viewer takes them.
    void OnDisplayConfiguration();
    virtual void ExpandCloseTransfers() = 0;
    virtual void ExpandCloseSplits() = 0;
    virtual void ExpandCloseTransactions() = 0;
    virtual void ExpandCloseDataFields() = 0;
    virtual void ExpandCloseInterpretedData() = 0;
    virtual BYTE GetExpandFlags() = 0;
    virtual void SetExpandFlags(BYTE flags) = 0;
    // Rebuilds the renderers for the rows that fit the row window.
    virtual void FillRows(BOOL redraw, BOOL keepOffset) = 0;
    virtual void PrepareSearchDialog(wxWindow* dialog) = 0;
    virtual BOOL IsTraceSaved() = 0;
    virtual void GetSearchSource(CSearchPattern* criterion, CTransferList*& list, CTracePosition& position) = 0;
    virtual CTraceEngine* GetTraceEngine() = 0;
    virtual CBookmarkList* GetBookmarks() = 0;
    // Vertical scrolling: a wxScrollEvent type (line, page, thumb, top,
    // bottom) and the thumb position.
    virtual void OnRowsVScroll(wxEventType type, int position) = 0;
    virtual void OnSpeedChanged() {}
    // Marks the rows that show the last search match (no effect here).
    virtual void MarkSearchMatch(CTraceRowRenderer*) {}
    // What the Search dialog offers is taken from: a pane without a trace
    // document builds it from its items here (nullptr: none).
    virtual CTraceInventory* PrepareSearchInventory() { return nullptr; }

protected:
    // The pane's initialisation after its window exists; the derived pane
    // extends it (its row window, its settings) and calls this first.
    virtual bool OnInitDialog();
    // The derived pane's set-up of settings in trace mode (after a reload).
    virtual void SetUpDisplay() {}
    // Computes the rows rectangle and the margin band from the client size.
    void CalcLayout();
    // Moves the scroll bars, the row window and the wave form onto the
    // rectangles of CalcLayout.
    void MoveChildren();
    // The row window of the derived pane, created and attached by it.
    void SetRowWindow(CViewerTransfers* window);
    // Gives an expand/close button the icon of its state.
    void SetExpandButtonState(int command, bool expanded);

    void OnSize(wxSizeEvent& event);
    void OnHScroll(wxScrollEvent& event);
    void OnVScroll(wxScrollEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnButton(wxCommandEvent& event);

    // Flags of the pane.
    BOOL m_bAutoRefresh = FALSE;
    BOOL m_bFullScreen = FALSE;
    // While full screen: the frame holding the pane, and where it came from.
    wxFrame* m_pFullScreenFrame = nullptr;
    wxWindow* m_pHomeParent = nullptr;
    wxRect m_homeRect;
    BOOL m_bNextSearchEnabled = FALSE;
    BOOL m_bPrevSearchEnabled = FALSE;
    BOOL m_bSearchRunning = FALSE;
    BOOL m_bSubRowWindowing = TRUE;
    // The wave-form window (a child of the pane; nullptr until made) and
    // its panel height.
    wxWindow* m_pWaveForm = nullptr;
    int m_nWaveFormHeight = 0;
    BOOL m_bWaveFormShown = FALSE;
    CRect m_rcWaveForm;
    // The trace inventory the search and the filter dialog read (not owned).
    CTraceInventory* m_pInventory = nullptr;
    // The notes text and its time stamp (the document's; not owned).
    CString* m_pNotes = nullptr;
    CString* m_pNotesTime = nullptr;
    int m_nOwnerMode = 0;
    RowArray m_rows;
    CDisplaySettings* m_pSettings = nullptr;
    wxDocument* m_pDocument = nullptr;
    CRect m_rcClient;
    CRect m_rcRows;
    CRect m_rcLeftMargin;
    // The horizontal position the rows were last drawn at.
    int m_nHorizontalShown = 0;
    int m_nFirstRowOffset = 0;
    int m_nVisibleRows = 1;
    BOOL m_bInitialised = FALSE;
    int m_nCreation = 0;
    CDisplaySettings m_ownSettings;
    CPidFieldTable m_pidFields;
    CAnalPrjSettings* m_pProjectSettings = nullptr;
    CSplitsFilterData m_filter;
    BOOL m_bResizeRefresh = FALSE;
    BOOL m_bSpeedSelectable = FALSE;

    // Children (owned by the window tree).
    CViewerTransfers* m_pRowWindow = nullptr;
    wxScrollBar* m_pVScroll = nullptr;
    wxScrollBar* m_pHScroll = nullptr;
    std::map<int, wxWindow*> m_controls;
};
