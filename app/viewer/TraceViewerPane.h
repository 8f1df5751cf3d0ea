// CTraceViewerPane: the viewer pane of a trace document. It answers the
// pane's virtual operations from the document's trace engine, navigator
// and trace store, which belong to the document and outlive the pane. It
// creates its row window (CViewerTransfersBorder) when it initialises and
// loads the rows that fit the window (TraceRowLoading.cpp).
#pragma once

#include "app/render/PacketBitStream.h"
#include "app/reports/DataReportDoc.h"
#include "app/render/RowControls.h"
#include "app/viewer/TraceCursors.h"
#include "app/viewer/TraceHeaderRows.h"
#include "app/viewer/TraceItemAccess.h"
#include "app/viewer/TraceScroll.h"
#include "app/viewer/ViewerPane.h"

#include <memory>
#include <vector>

class CBitViewDlg;
class CTracePaneTriggers;
class CTraceNavigator;
class CTraceStore;
class CTransfersDoc;
class CViewerTransfersBorder;

// What row loading reports while it works and the application flag it
// raises: the status bar's progress control in the program, nothing in a
// test that passes none.
class CRowLoadingProgress
{
public:
    virtual ~CRowLoadingProgress() = default;
    // The long work begins: the application's long-operation flag is set and
    // the progress shows "Loading Data..." with a maximum.
    virtual void Begin(int maximum) = 0;
    virtual void Step() = 0;
    // The work is over: the progress hides and the flag is cleared.
    virtual void End() = 0;
};

// Shows a long load's progress for its whole length: Begin when made (with
// a reporter), End when it goes, on every way out of the load, an
// exception's included.
class CRowLoadingScope
{
public:
    CRowLoadingScope(CRowLoadingProgress* progress, int maximum) : m_pProgress(progress)
    {
        if (m_pProgress)
            m_pProgress->Begin(maximum);
    }
    ~CRowLoadingScope()
    {
        if (m_pProgress)
            m_pProgress->End();
    }
    CRowLoadingScope(const CRowLoadingScope&) = delete;
    CRowLoadingScope& operator=(const CRowLoadingScope&) = delete;
    void Step()
    {
        if (m_pProgress)
            m_pProgress->Step();
    }

private:
    CRowLoadingProgress* m_pProgress;
};

// The program's reporter: the application's long-operation flag and the
// status bar's progress control ("Loading Data..." and a step per item
// while the load runs; the status line without a main window's control).
class CAppLoadingProgress : public CRowLoadingProgress
{
public:
    void Begin(int maximum) override;
    void Step() override;
    void End() override;
    // Steps taken of the maximum (what a progress control would show).
    int GetPosition() const { return m_nPosition; }
    int GetMaximum() const { return m_nMaximum; }

private:
    int m_nPosition = 0;
    int m_nMaximum = 0;
};

// What the rows tell of their edits reaches the trace document: a changed
// item marks it modified; a changed view of the rows (an item expanded,
// decoding rows opened, a comment) sets its row-change flag.
class CTraceRowEdits : public CRowEditListener
{
public:
    explicit CTraceRowEdits(CTransfersDoc* document) : m_pDoc(document) {}
    void OnRowEdited(BOOL changed) override;
    void SetRowChanged() override;

private:
    CTransfersDoc* m_pDoc;
};

class CHLDInterpreter;
class CHLDInterpreterList;

// The pane is the source of the data reports built from its trace: they
// read its navigator, and the pane clears itself from them when it goes.
class CTraceViewerPane : public CViewerPane, public IDataReportSource
{
public:
    // The progress text of a long load.
    static constexpr const char* kLoadingText = "Loading Data...";

    CTraceViewerPane(CTransfersDoc* document, CTraceNavigator* navigator, CTraceStore* store, CTraceEngine* engine,
                     CString* notes, CString* notesTime, int creation);
    ~CTraceViewerPane() override;

    CTransfersDoc* GetTraceDocument() const { return m_pTraceDoc; }
    CTraceNavigator* GetNavigator() const { return m_pNavigator; }
    ILevelNavigator* GetLevelNavigator() override;
    CTraceStore* GetStore() const { return m_pStore; }
    CViewerTransfersBorder* GetTraceRowWindow() const;
    // The display settings of the application (the level commands write
    // the visible levels into them too); nullptr without an application.
    CDisplaySettings* GetAppDisplaySettings() const { return m_pAppSettings; }

    // Puts the display settings and the controls into trace mode.
    void SetUpTraceDisplay();

    // --- row loading (TraceRowLoading.cpp) -------------------------------------------

    void FillRows(BOOL redraw, BOOL keepOffset) override;
    // Rebuilds the renderers of the rows that fit the window.
    void LoadRows(BOOL redraw, BOOL keepOffset, BOOL headers);
    // Gives the packets of the item at a position their successors (for the
    // idle-time column).
    void LinkFollowingPackets(const CTracePosition& position);
    void MarkSearchMatch(CTraceRowRenderer* renderer) override;
    void SetRedecodeOnce(BOOL on) { m_bRedecodeOnce = on; }
    static constexpr const char* kTextSaveBeforeAssignment = "Sample should be saved \nPress OK to save sample";
    // The interpreters of the trace's decoder assignments; nullptr before
    // the pane is set up.
    CHLDInterpreterList* GetInterpreters() const { return m_pInterpreters.get(); }
    // The interpreter of the item at the position (mask 15, 7 or 3);
    // nullptr when none decodes it or in the non-control transfer view.
    CHLDInterpreter* InterpreterOf(const CTracePosition& position) const;
    // The interpreters made again from the trace's assignments, and every
    // transfer of the loaded pages decoded again with them.
    void RebuildInterpreters();
    // The search match that MarkSearchMatch hands to the matched packet's
    // row: first and last data byte, -1 when none.
    void SetSearchMatch(BOOL found, int firstByte, int lastByte);
    // The reporter of long loads (not owned; nullptr: none). The program's
    // own reporter by default.
    void SetLoadingProgress(CRowLoadingProgress* progress) { m_pProgress = progress; }
    // The scroll position of the first row (an item number of the view).
    int GetFirstItem() const;
    void SetFirstItem(int item);

    // --- levels, cursors, scrolling and header rows (TracePaneViewing.cpp) ----------------------

    // The level commands (2583, 2572, 2574) and one applied by id.
    void OnShowHideTransfers();
    void OnShowHideSplits();
    void OnShowHideTransactions();
    void ApplyLevelCommand(int command);
    // The three time-difference labels (X-T, Y-T, X-Y).
    void UpdateCursorTexts();
    void UpdateXTText();
    void UpdateYTText();
    void UpdateXYText();
    // The wave form of the packet at the X cursor (Ctrl+W): shown or hidden
    // below the rows.
    void OnToggleWaveForm();
    void ShowWaveForm();
    BOOL IsWaveFormShown() const { return m_bWaveFormShown; }
    CBitViewDlg* GetWaveForm() const { return m_pBitView; }
    // The wave form takes the packet at the X cursor again (Up and Down).
    void ReloadWaveForm();
    const CPacketBitStream& GetWaveFormBits() const { return m_bitStream; }
    // The X cursor to the next (previous) shown packet, shown; FALSE at the
    // end (start) of the trace.
    BOOL OnWaveFormNextPacket();
    BOOL OnWaveFormPrevPacket();
    // Stores a header mode (0, 1, 2) and applies it to the rows.
    void SetHeaderMode(int mode);
    void ApplyHeaderMode();
    // Header mode 2: hides the headers that repeat the row above.
    void MarkRepeatedHeaders();
    // The items a position names at a level mask (15, 7, 3 or 1): its item
    // and those above it down from the mask's top level; nullptr where none.
    struct SItemsAt
    {
        CUSBTransfer* transfer = nullptr;
        CUSBSplit* split = nullptr;
        CUSBTransaction* transaction = nullptr;
        CUSBPacket* packet = nullptr;
    };
    SItemsAt ItemsAt(const CTracePosition& at, DWORD mask);
    // Brings the trace's bookmark list in line with the bookmark of the item
    // at a position of the view: its comment listed, or its entry gone.
    void SyncBookmark(const CTracePosition& position);
    // Header mode 2: the row on the window's top line, inside a first item
    // scrolled part-way, shows its header.
    void RestoreTopHeaders();
    // Header mode 2, one row at a time (printing), with state words that
    // ResetPrintedHeaders puts back as at the top of a page.
    void MarkRepeatedHeaderOfRow(CTraceRowRenderer* renderer);
    void ResetPrintedHeaders() { m_printedHeaders.Reset(); }
    // The scroll state; nullptr before the pane is initialised.
    CTraceScroller* GetScroller();
    CTraceCursors* GetCursors();
    // Items by page, index and window; nullptr without an engine.
    CTraceItemAccess* GetItemAccess();
    // The triggering transactions, go-to-item-number and purge messages
    // (TriggeringTransactions.cpp); nullptr before the pane is initialised.
    CTracePaneTriggers* GetTriggers() const { return m_pTriggers.get(); }

    // --- filtering, idle time, non-control transfers (TracePaneFiltering.cpp) --------------

    // Filtering on or off (button 2567, view commands 33357 and 33377).
    void OnToggleFiltering();
    // The idle-time column shown or hidden in every trace view (33512).
    void OnToggleIdleTime();
    // The quick filters of the Filtering toolbar and the Trace menu: every
    // SOF (33328, 33381), every NAKed transaction (33329, 33382), every
    // keep-alive (33330, 33383) hidden or shown again in every trace view.
    void OnFilterSofs();
    void OnFilterNaks();
    void OnFilterKeepAlives();
    // The non-control transfers view built, kept or dropped after its
    // switch, the endpoint configuration or the level changed.
    void ApplyNonControlTransfers();
    // After a capture: save first, then build the view (or switch it off).
    void PrepareNonControlTransfersAfterCapture();
    // The application's endpoint configuration and decoder assignments for
    // a trace that has none (when a view of it opens).
    void TakeApplicationSetup();
    // The document's switch inverted, then applied (33646).
    void OnToggleNonControlTransfers();
    // The endpoint and decoder assignment dialog (33495).
    void OnAssignmentDialog();
    // The Filtering dialog (button 2566, view commands 33327 and 33376,
    // the row popup's Filtering Dialog) over the display settings' filter;
    // after OK the pane's, the display settings' and the application's
    // filter take the result and every trace view refreshes.
    void OnFilteringDialog();
    // Takes the application's filter again and rebuilds the rows.
    void RefreshAfterFilterChange();
    // The icon that button 2567 shows (662 filtering on, 663 off).
    int GetFilteringIcon() const { return m_nFilteringIcon; }

    // --- the pane's operations, answered from the engine -----------------------------------

    int MapToViewNumber(int number) override;
    int MapToTraceNumber(int number) override;
    int GetTotalCount() override;
    CTracePosition GetNextVisiblePosition(const CTracePosition& position) override;
    CTracePosition GetPrevVisiblePosition(const CTracePosition& position) override;
    void UnloadCurrentPage() override;
    int GetNumberBefore(int mask, int page, int index, BOOL useFilter) override;
    int GetNumberAfter(int mask, int page, int index, BOOL useFilter) override;
    int GetItemCountForMask(int mask) override;
    CTracePosition GetLastPosition(int mask) override;
    BOOL IsNotHighSpeed() override;
    CTracePosition* GetTriggerCursor() override;
    CTracePosition* GetXCursor() override;
    CTracePosition* GetYCursor() override;
    BYTE GetVisibleLevels() override;
    void SetVisibleLevels(int mask) override;
    int GetTotalRowCount() override;
    void SetXCursor(const CTracePosition& position) override;
    void SetYCursor(const CTracePosition& position) override;
    int GetEditOption() override { return 0; }
    void SetEditOption(int) override {}
    int FindItems(int first, int rows, int& workEstimate, int mask, BOOL headersHidden) override;
    CUSBTransfer* FindTransferAt(int i, int& page, int& index) override;
    CUSBSplit* FindSplitAt(int i, int& page, int& index) override;
    CUSBTransaction* FindTransactionAt(int i, int& page, int& index) override;
    CUSBPacket* FindPacketAt(int i, int& page, int& index) override;
    int ConvertPositionToView(const CTracePosition& position) override;
    CUSBTransfer* GetTransfer(int page, int index, int loadMode) override;
    CUSBSplit* GetSplit(int page, int index, int loadMode) override;
    CUSBTransaction* GetTransaction(int page, int index, int loadMode) override;
    CUSBPacket* GetPacket(int page, int index, int loadMode) override;
    int GetPageCount() override;
    int GetTransferCount(int page) override;
    int GetSplitCount(int page) override;
    int GetTransactionCount(int page) override;
    int GetPacketCount(int page) override;
    int GetPageFirstNumber(int page) override;
    void SetPageLoadMode(int) override {}
    BOOL IsTransferFilteredOut(const CUSBTransfer* item) override;
    BOOL IsPacketFilteredOut(const CUSBPacket* item) override;
    BOOL IsSplitFilteredOut(const CUSBSplit* item) override;
    BOOL IsTransactionFilteredOut(const CUSBTransaction* item) override;
    BOOL IsPositionHidden(const CTracePosition& position, int loadMode, BOOL useFilteredView) override;
    void ShowPosition(const CTracePosition& position, int select) override;
    void SyncTimingAnalyzer(const CTracePosition& position) override;
    void ExpandCloseTransfers() override;
    void ExpandCloseSplits() override;
    void ExpandCloseTransactions() override;
    void ExpandCloseDataFields() override;
    void ExpandCloseInterpretedData() override;
    BYTE GetExpandFlags() override;
    void SetExpandFlags(BYTE flags) override;
    void PrepareSearchDialog(wxWindow*) override {}
    BOOL IsTraceSaved() override;
    void GetSearchSource(CSearchPattern* criterion, CTransferList*& list, CTracePosition& position) override;
    CTraceEngine* GetTraceEngine() override { return m_pEngine; }
    CBookmarkList* GetBookmarks() override;
    void OnRowsVScroll(wxEventType type, int position) override;

    // Decodes an item of the shown view at its position as the screen's
    // rows are decoded (the print of the non-control view makes its own).
    void DecodeShownTransfer(CUSBTransfer* transfer, const CTracePosition& position)
    {
        decodeItem(transfer, position);
    }

protected:
    bool OnInitDialog() override;
    void SetUpDisplay() override { SetUpTraceDisplay(); }

private:
    // Marks every page to take the new expansion state of a level (pages
    // in memory at once, the others when they load).
    void applyPendingExpand(BYTE pending);
    // The item metrics and scroll state over the pane's settings, made once
    // the settings exist; the range taken from the trace.
    CTraceScroller* scroller();
    // After every load of the rows: the scroll state takes the window's
    // place, and the rows their header state.
    void afterRowsLoaded();
    // Puts the header state of each row on screen for the header mode.
    void applyHeaderRows();
    void updateLevelButtons(BYTE mask);
    void setLabel(int id, const CString& text);
    void layOutLabels();
    BOOL stepXCursor(BOOL forward);
    // The keys of the trace pane and the wave form's N and P messages.
    void bindViewingEvents();
    void onCharHook(wxKeyEvent& event);
    // The packet at the X cursor into the wave form.
    void loadWaveFormPacket();
    void destroyWaveForm();
    void expandClose(int operation);
    void bindFilteringEvents();
    // ApplyNonControlTransfers, with the X and Y cursors taken into the view
    // when it came.
    void applyAndFollow();
    // Every trace view takes the filter again (the main frame's refresh).
    void refreshAllTraceViews();
    // After a quick filter changed in the pane's filter: the application's
    // filter takes the change, the last search's Next and Previous no
    // longer apply, every trace view shows the filter.
    void quickFilterChanged(void (*copy)(const CSplitsFilterData& from, CSplitsFilterData& to));

    // Runs the item's high-level decoding when its interpreter changed (or
    // once after the assignments changed).
    template <class Item>
    void decodeItem(Item* item, const CTracePosition& position);
    // A transfer of the non-control view at its view position: its splits
    // decode at their places in the trace, and the transfer as the message
    // its first split starts.
    void decodeGathered(CUSBTransfer* transfer, const CTracePosition& position);
    // The interpreter of the trace's item at a position of the trace (not
    // of the non-control view), whichever view is shown.
    CHLDInterpreter* traceInterpreterOf(const CTracePosition& position) const;
    void setUpInterpreters();
    // The transfers of the loaded pages let go of the interpreters.
    void dropInterpreters();

    CTransfersDoc* m_pTraceDoc = nullptr;
    std::unique_ptr<CHLDInterpreterList> m_pInterpreters;
    CTraceRowEdits m_rowEdits{nullptr};
    CDisplaySettings* m_pAppSettings = nullptr;
    CTraceNavigator* m_pNavigator = nullptr;
    CTraceStore* m_pStore = nullptr;
    CTraceEngine* m_pEngine = nullptr;
    BOOL m_bRedecodeOnce = FALSE;
    CAppLoadingProgress m_appProgress;
    CRowLoadingProgress* m_pProgress = &m_appProgress;
    BOOL m_bSearchMatch = FALSE;
    int m_nMatchFirst = -1;
    int m_nMatchLast = -1;
    std::unique_ptr<CEngineScrollItems> m_pScrollItems;
    std::unique_ptr<CTraceScroller> m_pScroller;
    std::unique_ptr<CTraceCursors> m_pCursors;
    std::unique_ptr<CTraceItemAccess> m_pItemAccess;
    headerrows::CRepeatedHeaderState m_printedHeaders;
    // The sub-row whose header RestoreTopHeaders showed, and the header
    // state it had; nullptr when none (the rows were built again).
    CTraceRowRenderer* m_pRestoredHeaderRow = nullptr;
    BOOL m_bRestoredHeaderShown = FALSE;
    // The wave form (a window of the pane's; nullptr until first shown) and
    // the bit decomposition it draws.
    CPacketBitStream m_bitStream;
    CBitViewDlg* m_pBitView = nullptr;
    std::unique_ptr<CTracePaneTriggers> m_pTriggers;
    int m_nFilteringIcon = 662;
};

class CTransfersView;
// The trace view's header-mode commands (Show All Headers, Hide All
// Headers, Hide Repeated Headers), handed to the view's pane
// (TracePaneViewing.cpp). The level commands go through the view's command
// table (TraceViewMenus).
void BindTraceHeaderCommands(CTransfersView& view);
// The filtering, idle-time, non-control and assignment commands of the
// trace view, with their Trace menu items (TracePaneFiltering.cpp).
void BindTraceFilteringCommands(CTransfersView& view);
// The command ids of those Trace menu items, in menu order (after a
// separator below the menu's own items).
std::vector<int> TraceFilteringMenuItems();
// The Statistical Report command on the trace view (TraceStatisticalReport.cpp).
void BindStatisticalReportCommand(CTransfersView& view);
// The Viewer Data Report command on the trace view (TraceDataReport.cpp):
// "Select Report Type", then a new data report window beside the trace.
void BindViewerDataReportCommand(CTransfersView& view);
// The Data Report command on the trace view (TracePayloadReport.cpp): "Data
// Report Range Selection", then the payload report built and opened.
void BindPayloadReportCommand(CTransfersView& view);
