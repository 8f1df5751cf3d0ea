/*
 * Puts a trace on screen by joining the document's engine, navigator and store to the general
 * viewer pane. Opening runs in a fixed order: display settings go to the engine and navigator,
 * then come the row window, the filter, the interpreters, the cursors and at last the rows. Most
 * later calls are short forwards to the engine, the navigator or the item access, with a neutral
 * answer when that part is absent. The level mask and the expansion flags are each held in two
 * places, which their setters write together. The engine, the navigator and the document keep
 * pointers or callbacks into the pane, so the destructor has to take these back.
 */
#include "app/viewer/TraceViewerPane.h"

#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/hld/HLDInterpreterList.h"
#include "app/model/ColourRef.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/viewer/ViewerHost.h"
#include "app/model/DisplaySettings.h"
#include "app/capture/SplitsFilterData.h"
#include "app/hld/UDDFieldFormatStore.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/RowLayout.h"
#include "app/viewer/TraceLevels.h"
#include "app/viewer/TriggeringTransactions.h"
#include "app/viewer/ViewerTransfersBorder.h"

#include <type_traits>
#include <wx/docview.h>

#include <wx/scrolbar.h>
#include <wx/stattext.h>

namespace {

// The label of the cursor times: blue text.
constexpr COLORREF kLabelColour = 0xFF0000;

// Level codes of the store's item counts.
constexpr int kLevelEvents = 0;
// These codes run from 0 to 4 and are not the level masks 1, 3, 7 and 15; GetItemCountForMask
// turns a mask into a code.
constexpr int kLevelPackets = 1;
constexpr int kLevelTransactions = 2;
constexpr int kLevelSplits = 3;
constexpr int kLevelTransfers = 4;

} // namespace

// The document, navigator, store and engine are borrowed, not owned. Nothing is handed to the
// engine or navigator here; that waits for OnInitDialog, when the pane's settings are ready.
CTraceViewerPane::CTraceViewerPane(CTransfersDoc* document, CTraceNavigator* navigator, CTraceStore* store,
                                   CTraceEngine* engine, CString* notes, CString* notesTime, int creation)
    : CViewerPane(document, notes, notesTime, creation), m_pTraceDoc(document), m_rowEdits(document),
      m_pNavigator(navigator),
      m_pStore(store), m_pEngine(engine)
{
    // Without an application the pointer stays null, so each use of the application's settings has
    // to test it.
    if (IViewerHost* app = viewerhost::Get())
        m_pAppSettings = app->GetDisplaySettings();
}

CTraceViewerPane::~CTraceViewerPane()
{
    // The data reports built from this trace keep their lines but no longer
    // reach the trace.
    if (wxDocManager* docs = wxDocManager::GetDocumentManager())
        for (wxDocument* doc : docs->GetDocumentsVector())
            if (auto* report = dynamic_cast<CDataReportDoc*>(doc); report && report->GetSource() == this)
                report->SetSource(nullptr);
    destroyWaveForm();
    // The rows go while the document's items still exist; the engine stops
    // reading the pane's settings.
    ClearRows();
    // The document outlives the pane and holds a lookup that captures it, so the lookup must be
    // withdrawn here, after the rows that show the decoded items are gone.
    dropInterpreters();
    // The engine would otherwise keep a pointer to a member about to be destroyed. The comparison
    // leaves alone any settings that are not this pane's own.
    if (m_pEngine && m_pEngine->GetDisplaySettings() == &m_ownSettings)
        m_pEngine->SetDisplaySettings(nullptr);
    if (m_pNavigator)
        m_pNavigator->SetDisplaySettings(nullptr);
}

// --- high-level decoding ---------------------------------------------------------------------------

void CTraceViewerPane::setUpInterpreters()
{
    // Without a document or an engine no list is made, and traceInterpreterOf then answers nullptr
    // for every position.
    if (!m_pTraceDoc || !m_pEngine)
        return;
    m_pInterpreters = std::make_unique<CHLDInterpreterList>();
    m_pInterpreters->SetEndpointConfig(&m_pTraceDoc->GetEndpointConfig());
    m_pInterpreters->SetTrace(m_pEngine);
    m_pInterpreters->SetAssignments(&m_pTraceDoc->GetDecoderAssignments());
    // The scripts' field settings are the program's, kept across restarts.
    if (IViewerHost* app = viewerhost::Get())
        m_pInterpreters->SetScriptSettingsStore(&app->GetFieldFormats());
    // The function captures the pane itself, so it is valid only while the pane lives;
    // dropInterpreters replaces it with an empty one.
    m_pTraceDoc->SetInterpreterLookup([this](const CTracePosition& position) { return InterpreterOf(position); });
}

// The order matters: first the document loses its way to the interpreters, then the loaded
// transfers let go of them, and only then is the list freed. Items remember their interpreter by
// pointer, so freeing the list first would leave them pointing at destroyed objects.
void CTraceViewerPane::dropInterpreters()
{
    // A call before the set-up, or a second one, does nothing.
    if (!m_pInterpreters)
        return;
    if (m_pTraceDoc)
        m_pTraceDoc->SetInterpreterLookup({});
    if (m_pEngine)
        m_pEngine->DecodeRememberedPages({});
    m_pInterpreters.reset();
}

CHLDInterpreter* CTraceViewerPane::InterpreterOf(const CTracePosition& position) const
{
    // In the non-control view a position counts the view's own items, so looking it up in the
    // trace would find the interpreter of some other item.
    if (m_pEngine && m_pEngine->IsZuvViewActive())
        return nullptr;
    return traceInterpreterOf(position);
}

CHLDInterpreter* CTraceViewerPane::traceInterpreterOf(const CTracePosition& position) const
{
    if (!m_pInterpreters)
        return nullptr;
    // The mask tells the list which level the position's item belongs to, since a transfer, a
    // split and a transaction may share the same page and index.
    return m_pInterpreters->FindInterpreter(position, static_cast<int>(position.GetLevelMask()));
}

// Serves as first set-up too: when no list exists yet it is made, otherwise the existing one is
// rebuilt in place. The remembered pages are decoded at once, while items that pass through
// decodeItem follow when their rows are loaded.
void CTraceViewerPane::RebuildInterpreters()
{
    if (!m_pInterpreters) {
        setUpInterpreters();
    } else {
        m_pInterpreters->Rebuild();
    }
    // The remembered pages are the trace's own, in the non-control view too.
    if (m_pEngine)
        m_pEngine->DecodeRememberedPages(
            [this](const CTracePosition& position) { return traceInterpreterOf(position); });
    // decodeItem normally skips an item whose interpreter pointer is unchanged; the flag forces it
    // to decode even then, as the assignments behind an equal pointer may differ.
    m_bRedecodeOnce = TRUE;
}

// Decodes only when the interpreter found for the position differs from the one the item
// remembers, so loading the same rows again costs no new decoding. Transfers and the lower levels
// remember their interpreter through different getters, hence the choice at compile time.
template <class Item>
void CTraceViewerPane::decodeItem(Item* item, const CTracePosition& position)
{
    if constexpr (std::is_same_v<Item, CUSBTransfer>) {
        if (m_pEngine && m_pEngine->IsZuvViewActive()) {
            decodeGathered(item, position);
            return;
        }
    }
    CHLDInterpreter* interpreter = InterpreterOf(position);
    if constexpr (std::is_same_v<Item, CUSBTransfer>) {
        if (m_bRedecodeOnce || item->GetDecodingInterpreter() != interpreter)
            item->DecodeHighLevel(interpreter, position, TRUE);
    } else if (m_bRedecodeOnce || item->GetInterpreter() != interpreter) {
        item->SetInterpreter(position, interpreter, TRUE);
    }
}

// Handles a transfer that the non-control view put together from splits lying at separate places
// in the trace. If its splits come from trace transfers 4, 9 and 12, each split looks up the
// interpreter at its own place, and the transfer as a whole then decodes with the one found for
// transfer 4.
void CTraceViewerPane::decodeGathered(CUSBTransfer* transfer, const CTracePosition& position)
{
    // Entry k is the trace position of the transfer's split k; the loop below relies on this
    // pairing.
    const std::vector<CTracePosition> at =
        m_pEngine->StorePositionsOfZuvSplits(position.GetPage(), transfer);
    // The first position decides the interpreter of the whole transfer, so without it nothing is
    // decoded.
    if (at.empty() || at.front().IsNull())
        return;
    const CTracePosition& first = at.front();
    // A transfer the view keeps as the trace has it decodes as there.
    if (m_pEngine->GetTransfer(first.GetPage(), first.GetTransferIndex(), CTraceEngine::HoldBrowse) == transfer) {
        // The same object in the view and in the trace means that nothing was gathered, so it gets
        // the ordinary test and decoding, but at its trace position instead of the view's.
        CHLDInterpreter* interpreter = traceInterpreterOf(first);
        if (m_bRedecodeOnce || transfer->GetDecodingInterpreter() != interpreter)
            transfer->DecodeHighLevel(interpreter, first, TRUE);
        return;
    }
    for (size_t k = 0; k < at.size(); ++k) {
        CUSBSplit* split = transfer->GetSplitAt(static_cast<int>(k));
        // A split that is missing or has no known place is passed over, and the rest still decode.
        if (!split || at[k].IsNull())
            continue;
        CHLDInterpreter* interpreter = traceInterpreterOf(at[k]);
        // For a plain split the interpreter is read from its one transaction, for other types from
        // the split itself. Reading the wrong one could make the comparison below decode again on
        // each load, or miss a change.
        const CUSBTransaction* lone = split->GetType() == CUSBSplit::TypePlain ? split->GetTransactionAt(0) : nullptr;
        const CHLDInterpreter* had = lone ? lone->GetInterpreter() : split->GetInterpreter();
        if (m_bRedecodeOnce || had != interpreter)
            split->SetInterpreter(at[k], interpreter, TRUE);
    }
    // The transfer comes after its splits and is tested by its own remembered interpreter, so it
    // can be decoded again even when no split changed.
    CHLDInterpreter* interpreter = traceInterpreterOf(first);
    if (m_bRedecodeOnce || transfer->GetInterpreter() != interpreter)
        transfer->DecodeGathered(interpreter, first, TRUE);
}

// The template's body is in this source file, but the inline DecodeShownTransfer in the header
// calls it from wherever it is used. These instantiations give the linker the code; a further item
// type needs its own line here.
template void CTraceViewerPane::decodeItem(CUSBTransfer*, const CTracePosition&);
template void CTraceViewerPane::decodeItem(CUSBSplit*, const CTracePosition&);
template void CTraceViewerPane::decodeItem(CUSBTransaction*, const CTracePosition&);

// The cast is unchecked. It holds because OnInitDialog passes a CViewerTransfersBorder to
// SetRowWindow; before that there is no trace row window to return.
CViewerTransfersBorder* CTraceViewerPane::GetTraceRowWindow() const
{
    return static_cast<CViewerTransfersBorder*>(m_pRowWindow);
}

bool CTraceViewerPane::OnInitDialog()
{
    // The base class goes first, since the lines below already use the pane's settings. Its result
    // is kept and returned at the end, whatever the trace set-up does.
    const bool result = CViewerPane::OnInitDialog();
    if (m_pTraceDoc)
        m_pInventory = &m_pTraceDoc->GetInventory();
    // The engine and the navigator read the pane's settings from now on.
    if (m_pEngine) {
        m_pEngine->SetDisplaySettings(m_pSettings);
        // The navigator holds the expansion flags; the engine gets its copy here, and
        // SetExpandFlags keeps the two equal afterwards.
        m_pEngine->SetLevelFlagsByte(GetExpandFlags());
    }
    if (m_pNavigator)
        m_pNavigator->SetDisplaySettings(m_pSettings);
    if (m_pAppSettings)
        m_pSettings->m_nViewerFiltering = m_pAppSettings->m_nViewerFiltering;

    // The row window.
    auto* rows = new CViewerTransfersBorder;
    // The 50 by 50 size is only provisional; the layout calls further down place the window.
    rows->Create(this, IdRowWindow, wxPoint(0, 0), wxSize(50, 50), wxBORDER_SIMPLE | wxCLIP_CHILDREN | wxTAB_TRAVERSAL);
    SetRowWindow(rows);
    rows->AttachPane(this);
    rows->CreateChildControls();

    if (wxWindow* parent = GetParent()) {
        const wxSize size = parent->GetClientSize();
        // The pane fills its parent but for one pixel of height: a client area of 800 by 600 gives
        // 800 by 599, and a height of 0 stays 0 instead of becoming negative.
        SetSize(0, 0, size.x, std::max(0, size.y - 1));
    }
    SetResizeRefresh(TRUE);
    SetUpTraceDisplay();
    m_pTriggers = std::make_unique<CTracePaneTriggers>(*this);

    // The view filter: the application's viewer filter, the pane's own copy
    // without an application.
    if (m_pEngine) {
        IViewerHost* app = viewerhost::Get();
        // The engine gets a pointer, to the application's filter if there is one, so that trace
        // views can share it.
        m_pEngine->SetViewFilter(app ? app->GetViewFilter() : &m_filter);
    }
    TakeApplicationSetup();
    // This follows TakeApplicationSetup because that call may supply the decoder assignments from
    // which the interpreters are made.
    setUpInterpreters();

    // The trigger on the first packet of the first transfer when the trace
    // has none, the cursors carried into the filtered view when it is shown,
    // the X and Y cursors on the trigger when they have no place.
    const int mask = m_pSettings->m_nVisibleLevels;
    if (CTraceCursors* cursors = GetCursors())
        cursors->PlaceOnOpen(GetTotalRowCount());

    CalcLayout();
    MoveChildren();
    // Page -1 means that the trigger has no place, as in a trace without items; the rows are then
    // simply filled from the current scroll position.
    if (m_pNavigator && GetTriggerCursor()->GetPage() != -1) {
        const int total = GetTotalRowCount();
        // With a thumb of 1 the last reachable position is one less than the range, so 500 rows
        // allow 0 to 499. The range is kept at 1 or more for an empty view.
        m_pVScroll->SetScrollbar(0, 1, std::max(total, 1), 1);
        // The level mask was read before the cursors were placed and is set again here, so the
        // trigger is shown at the level the view opened with.
        SetVisibleLevels(mask);
        ShowPosition(*GetTriggerCursor(), 0);
    } else {
        FillRows(TRUE, FALSE);
    }
    m_bWaveFormShown = FALSE;
    // Events are bound last, when the settings, row window, interpreters and rows that handlers
    // may use are in place.
    bindViewingEvents();
    bindFilteringEvents();
    return result;
}

void CTraceViewerPane::SetUpTraceDisplay()
{
    CDisplaySettings& s = *m_pSettings;
    // Transfer rows need the transfer row renderer; without it the trace
    // opens at the split level.
    BYTE levels = GetVisibleLevels();
    if (levels == 15 && !TransferRowsAvailable()) {
        levels = 7;
        SetVisibleLevels(levels);
    }
    // SetVisibleLevels ran only in the fallback above, so the mask taken from the navigator is
    // copied into the settings here for the other case.
    s.m_nVisibleLevels = levels;
    if (m_pNavigator) {
        SetYCursor(*GetTriggerCursor());
        SetXCursor(*GetTriggerCursor());
    }
    s.SetTraceMode(TRUE);
    s.SetViewerKind(kTraceViewer);

    // Everything is switched on first and the exceptions follow, so the order counts: run later,
    // this loop would show field cells 0 and 1 again.
    for (int i = 0; i < s.GetPacketFieldCellCount(); ++i)
        s.GetPacketFieldCell(i)->m_bVisible = TRUE;
    for (int i = 0; i < s.GetPacketTypeCellCount(); ++i) {
        s.GetPacketTypeCell(i)->m_bVisible = TRUE;
        s.GetPacketTypeCell(i)->m_nDrawKind = 0;
    }
    for (int i = 0; i < s.GetEventTypeCellCount(); ++i)
        s.GetEventTypeCell(i)->m_bVisible = TRUE;
    for (int i = 0; i < s.GetTransactionTypeCellCount(); ++i)
        s.GetTransactionTypeCell(i)->m_bVisible = TRUE;
    for (int i = 0; i < s.GetSplitTypeCellCount(); ++i)
        s.GetSplitTypeCell(i)->m_bVisible = TRUE;
    for (int i : {0, 1})
        if (CDisplayCell* cell = s.GetPacketFieldCell(i))
            cell->m_bVisible = FALSE;
    if (CDisplayCell* in = s.GetTransactionTypeCell(0))
        in->m_strTip = "In";
    if (CDisplayCell* out = s.GetTransactionTypeCell(1))
        out->m_strTip = "Out";
    for (int i : {1, 5, 13, 9})
        if (CDisplayCell* cell = s.GetEventTypeCell(i))
            cell->m_nGapSize = 5;
    for (int i : {20, 21})
        if (CDisplayCell* cell = s.GetPacketFieldCell(i)) {
            cell->m_bVisible = TRUE;
            cell->m_nGapSize = 5;
        }
    s.GetProtocolErrorCell()->m_bVisible = TRUE;
    s.GetProtocolErrorCell()->m_nGapSize = 5;

    // The pane's own buttons are hidden: their commands reach the trace
    // pane from the trace view's menus.
    for (auto& [id, control] : m_controls) {
        // The three cursor time labels are the only controls of the pane that stay visible.
        if (id == IdLabelXT || id == IdLabelYT || id == IdLabelXY)
            continue;
        control->Hide();
    }
    auto* yt = static_cast<wxStaticText*>(GetControl(IdLabelYT));
    auto* xt = static_cast<wxStaticText*>(GetControl(IdLabelXT));
    auto* xy = static_cast<wxStaticText*>(GetControl(IdLabelXY));
    // Each label's place depends on the widths of those before it, so they are moved only when all
    // three exist.
    if (yt && xt && xy) {
        // A COLORREF keeps red in its lowest byte and blue in its third, so 0xFF0000 gives red 0,
        // green 0 and blue 255.
        const wxColour blue(GetRValue(kLabelColour), GetGValue(kLabelColour), GetBValue(kLabelColour));
        for (wxStaticText* label : {yt, xt, xy})
            label->SetForegroundColour(blue);
        yt->Move(0, 0);
        // Labels are set in a row with gaps of 2 pixels: with widths of 80 and 90 the second
        // starts at 82 and the third at 174.
        xt->Move(yt->GetSize().x + 2, 0);
        xy->Move(yt->GetSize().x + xt->GetSize().x + 4, 0);
    }
}

// --- scrolling and showing a position ---------------------------------------------------------

int CTraceViewerPane::GetFirstItem() const
{
    return m_pVScroll ? m_pVScroll->GetThumbPosition() : 0;
}

void CTraceViewerPane::SetFirstItem(int item)
{
    // Negative items become 0; an upper limit is not applied here.
    if (m_pVScroll)
        m_pVScroll->SetThumbPosition(std::max(item, 0));
}

// --- answers from the engine ---------------------------------------------------------------------

int CTraceViewerPane::GetTotalCount()
{
    return GetItemCountForMask(m_pSettings ? m_pSettings->m_nVisibleLevels : 15);
}

CTracePosition CTraceViewerPane::GetNextVisiblePosition(const CTracePosition& position)
{
    if (!m_pEngine)
        return position;
    CTracePosition out;
    m_pEngine->NextVisibleItem(out, position.GetLevelMask(), position.GetPage(), position.GetIndex());
    // When the engine finds no further item the starting position comes back, so a caller stepping
    // through the trace recognises the end by an unchanged position.
    return out.IsNull() ? position : out;
}

CTracePosition CTraceViewerPane::GetPrevVisiblePosition(const CTracePosition& position)
{
    if (!m_pEngine)
        return position;
    CTracePosition out;
    m_pEngine->PreviousVisibleItem(out, position.GetLevelMask(), position.GetPage(), position.GetIndex());
    return out.IsNull() ? position : out;
}

void CTraceViewerPane::UnloadCurrentPage()
{
    if (m_pEngine)
        m_pEngine->ReleaseSearchPage();
}

int CTraceViewerPane::GetNumberBefore(int mask, int page, int index, BOOL useFilter)
{
    return m_pEngine ? m_pEngine->GetPreviousItemRow(static_cast<DWORD>(mask), page, index, useFilter) : 0;
}

int CTraceViewerPane::GetNumberAfter(int mask, int page, int index, BOOL useFilter)
{
    return m_pEngine ? m_pEngine->GetNextItemRow(static_cast<DWORD>(mask), page, index, useFilter) : 0;
}

// The masks add levels from the bottom up, and the count is that of the highest level in the mask.
// At mask 1 packets and events are both counted: 900 packets and 100 events give 1000. Any mask
// other than 1, 3 or 7 counts transfers.
int CTraceViewerPane::GetItemCountForMask(int mask)
{
    if (!m_pEngine)
        return 0;
    switch (mask) {
    case 1:
        return m_pEngine->GetItemCount(kLevelPackets) + m_pEngine->GetItemCount(kLevelEvents);
    case 3:
        return m_pEngine->GetItemCount(kLevelTransactions);
    case 7:
        return m_pEngine->GetItemCount(kLevelSplits);
    default:
        return m_pEngine->GetItemCount(kLevelTransfers);
    }
}

CTracePosition CTraceViewerPane::GetLastPosition(int mask)
{
    CTracePosition out;
    if (m_pEngine)
        m_pEngine->GetLastVisibleItem(out, static_cast<DWORD>(mask));
    return out;
}

BOOL CTraceViewerPane::IsNotHighSpeed()
{
    // Only a speed value of 0 counts as high speed; without a navigator the answer is FALSE as
    // well.
    return m_pNavigator && m_pNavigator->GetAnalyzerSpeed() != 0 ? TRUE : FALSE;
}

CTracePosition* CTraceViewerPane::GetTriggerCursor()
{
    // Without a navigator the caller still gets a pointer it can dereference. The object is
    // static, thus shared by all panes in that state and tied to no trace.
    static CTracePosition none;
    return m_pNavigator ? m_pNavigator->GetTriggerCursor() : &none;
}

CTracePosition* CTraceViewerPane::GetXCursor()
{
    static CTracePosition none;
    return m_pNavigator ? m_pNavigator->GetXCursor() : &none;
}

CTracePosition* CTraceViewerPane::GetYCursor()
{
    static CTracePosition none;
    return m_pNavigator ? m_pNavigator->GetYCursor() : &none;
}

BYTE CTraceViewerPane::GetVisibleLevels()
{
    return m_pNavigator ? m_pNavigator->GetLevelMask() : static_cast<BYTE>(15);
}

// The navigator answers GetVisibleLevels while the row total is computed from the settings, so
// both must take the mask together or the count and the level shown would disagree.
void CTraceViewerPane::SetVisibleLevels(int mask)
{
    if (m_pNavigator)
        m_pNavigator->SetLevelMask(static_cast<BYTE>(mask));
    if (m_pSettings)
        m_pSettings->m_nVisibleLevels = mask;
}

// More than a query: each call also sets the scroller's range to the last row number, so 500 rows
// give 499 and an empty view gives -1. Call it after a change of level or filter to bring the
// scrolling in line.
int CTraceViewerPane::GetTotalRowCount()
{
    const int total =
        m_pEngine && m_pSettings ? m_pEngine->GetTotalRows(static_cast<DWORD>(m_pSettings->m_nVisibleLevels)) : 0;
    // The scroll bar's numbering follows the trace's (TracePaneViewing.cpp).
    if (CTraceScroller* s = GetScroller())
        s->SetRange(static_cast<LONGLONG>(total) - 1);
    return total;
}

ILevelNavigator* CTraceViewerPane::GetLevelNavigator()
{
    return m_pNavigator;
}

void CTraceViewerPane::SetXCursor(const CTracePosition& position)
{
    if (m_pNavigator)
        m_pNavigator->SetXCursor(position);
}

void CTraceViewerPane::SetYCursor(const CTracePosition& position)
{
    if (m_pNavigator)
        m_pNavigator->SetYCursor(position);
}

// Item access goes through CTraceItemAccess (TraceItemAccess.cpp).

int CTraceViewerPane::FindItems(int first, int rows, int& workEstimate, int mask, BOOL headersHidden)
{
    // Cleared first, so the caller reads a defined estimate even when there is no item access.
    workEstimate = 0;
    CTraceItemAccess* a = GetItemAccess();
    return a ? a->FindItems(first, rows, workEstimate, static_cast<DWORD>(mask), headersHidden) : 0;
}

// Without item access the result is nullptr and page and index keep the caller's values, so test
// the result before using them; the other Find...At methods behave alike.
CUSBTransfer* CTraceViewerPane::FindTransferAt(int i, int& page, int& index)
{
    CTraceItemAccess* a = GetItemAccess();
    return a ? a->FindTransferAt(i, page, index) : nullptr;
}

CUSBSplit* CTraceViewerPane::FindSplitAt(int i, int& page, int& index)
{
    CTraceItemAccess* a = GetItemAccess();
    return a ? a->FindSplitAt(i, page, index) : nullptr;
}

CUSBTransaction* CTraceViewerPane::FindTransactionAt(int i, int& page, int& index)
{
    CTraceItemAccess* a = GetItemAccess();
    return a ? a->FindTransactionAt(i, page, index) : nullptr;
}

CUSBPacket* CTraceViewerPane::FindPacketAt(int i, int& page, int& index)
{
    CTraceItemAccess* a = GetItemAccess();
    return a ? a->FindPacketAt(i, page, index) : nullptr;
}

int CTraceViewerPane::ConvertPositionToView(const CTracePosition& position)
{
    CTraceItemAccess* a = GetItemAccess();
    return a ? a->ConvertPositionToView(position) : 0;
}

CUSBTransfer* CTraceViewerPane::GetTransfer(int page, int index, int loadMode)
{
    CTraceItemAccess* a = GetItemAccess();
    return a ? a->GetTransfer(page, index, loadMode) : nullptr;
}

CUSBSplit* CTraceViewerPane::GetSplit(int page, int index, int loadMode)
{
    CTraceItemAccess* a = GetItemAccess();
    return a ? a->GetSplit(page, index, loadMode) : nullptr;
}

CUSBTransaction* CTraceViewerPane::GetTransaction(int page, int index, int loadMode)
{
    CTraceItemAccess* a = GetItemAccess();
    return a ? a->GetTransaction(page, index, loadMode) : nullptr;
}

CUSBPacket* CTraceViewerPane::GetPacket(int page, int index, int loadMode)
{
    CTraceItemAccess* a = GetItemAccess();
    return a ? a->GetPacket(page, index, loadMode) : nullptr;
}

int CTraceViewerPane::GetPageCount()
{
    CTraceItemAccess* a = GetItemAccess();
    return a ? a->GetPageCount() : 0;
}

int CTraceViewerPane::GetTransferCount(int page)
{
    CTraceItemAccess* a = GetItemAccess();
    return a ? a->GetTransferCount(page) : 0;
}

int CTraceViewerPane::GetSplitCount(int page)
{
    CTraceItemAccess* a = GetItemAccess();
    return a ? a->GetSplitCount(page) : 0;
}

int CTraceViewerPane::GetTransactionCount(int page)
{
    CTraceItemAccess* a = GetItemAccess();
    return a ? a->GetTransactionCount(page) : 0;
}

int CTraceViewerPane::GetPacketCount(int page)
{
    CTraceItemAccess* a = GetItemAccess();
    return a ? a->GetPacketCount(page) : 0;
}

int CTraceViewerPane::GetPageFirstNumber(int page)
{
    CTraceItemAccess* a = GetItemAccess();
    // The missing case is -1 here, not 0 as for the counts above, so callers need a different
    // test.
    return a ? a->GetPageFirstNumber(page) : -1;
}

BOOL CTraceViewerPane::IsTransferFilteredOut(const CUSBTransfer* item)
{
    // A static test on the item alone; the pane's own settings are not passed in.
    return CDisplaySettings::IsFilteredOut(item);
}

BOOL CTraceViewerPane::IsPacketFilteredOut(const CUSBPacket* item)
{
    return CDisplaySettings::IsPacketFilteredOut(item);
}

BOOL CTraceViewerPane::IsSplitFilteredOut(const CUSBSplit* item)
{
    return CDisplaySettings::IsSplitFilteredOut(item);
}

BOOL CTraceViewerPane::IsTransactionFilteredOut(const CUSBTransaction* item)
{
    return CDisplaySettings::IsFilteredOut(item);
}

// --- expansion ------------------------------------------------------------------------------------

BYTE CTraceViewerPane::GetExpandFlags()
{
    return m_pNavigator ? m_pNavigator->GetViewFlags() : 0;
}

// Both copies are written, as the engine does not read the flags from the navigator here; setting
// only one would let them drift apart.
void CTraceViewerPane::SetExpandFlags(BYTE flags)
{
    if (m_pNavigator)
        m_pNavigator->SetViewFlags(flags);
    if (m_pEngine)
        m_pEngine->SetLevelFlagsByte(flags);
}

void CTraceViewerPane::applyPendingExpand(BYTE pending)
{
    // Pages in memory take the new state now, the others when they load.
    if (!m_pStore)
        return;
    for (int p = 0; p < m_pStore->GetPageCount(); ++p) {
        CTracePage* page = m_pStore->GetPage(p);
        if (!page)
            continue;
        // The bit is added to those already waiting, so several expand commands given before a
        // page loads all take effect. Bits 1 and 4, for example, leave 5 pending.
        page->m_nPending = static_cast<BYTE>(page->m_nPending | pending);
        // Only a page in memory has items to change now; for the others the mark alone is left.
        if (CTracePage::IsInMemoryState(page->m_nState))
            m_pStore->ApplyPendingExpand(page);
    }
}

// The operation runs first and the pages are marked after it, so they take the state it leaves.
// The four methods below follow the same order, each with its own operation and pending bit.
void CTraceViewerPane::ExpandCloseTransfers()
{
    expandClose(tracelevels::kExpandCloseTransfers);
    applyPendingExpand(CTracePage::kPendingTransferExpand);
}

void CTraceViewerPane::ExpandCloseSplits()
{
    expandClose(tracelevels::kExpandCloseSplits);
    applyPendingExpand(CTracePage::kPendingSplitExpand);
}

void CTraceViewerPane::ExpandCloseTransactions()
{
    expandClose(tracelevels::kExpandCloseTransactions);
    applyPendingExpand(CTracePage::kPendingTransactionExpand);
}

// Data fields belong to packets, so the packet bit is the one marked.
void CTraceViewerPane::ExpandCloseDataFields()
{
    expandClose(tracelevels::kExpandCloseDataFields);
    applyPendingExpand(CTracePage::kPendingPacketExpand);
}

void CTraceViewerPane::ExpandCloseInterpretedData()
{
    expandClose(tracelevels::kExpandCloseInterpretedData);
    applyPendingExpand(CTracePage::kPendingTransferDataExpand);
}

// --- the rest -------------------------------------------------------------------------------------

BOOL CTraceViewerPane::IsTraceSaved()
{
    // With no engine there is no trace that could be lost, so it counts as saved.
    return m_pEngine ? m_pEngine->IsTraceSaved() : TRUE;
}

// The pattern is ignored and the position is only read, for its page. The list is that page's
// transfers, asked for under the search hold, or nullptr without an engine.
void CTraceViewerPane::GetSearchSource(CSearchPattern*, CTransferList*& list, CTracePosition& position)
{
    list = m_pEngine ? m_pEngine->GetPageTransfers(position.GetPage(), CTraceEngine::HoldSearch, TRUE) : nullptr;
}

CBookmarkList* CTraceViewerPane::GetBookmarks()
{
    // Unlike the cursor getters this can return nullptr, so callers have to test it.
    return m_pNavigator ? m_pNavigator->GetBookmarks() : nullptr;
}
