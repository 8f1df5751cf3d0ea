/*
 * Connects a viewer pane and its row window to the search, selection, clipboard and menu code.
 * Small adapters answer that code in pages, indices and the visible level mask. One controller
 * hangs on the pane as its client object and runs buttons, keys, searches, zooming, notes and
 * bookmarks; another hangs on the row window and runs the selection band, dragging, copying and
 * the popup menus. Popup commands find the pane's controller through that client object, so the
 * pane has to be attached for them to search or open bookmarks. The level mask is read anew from
 * the display settings at each use, so a level change takes effect at once.
 */
#include "app/viewer/ViewerWiring.h"

#include "app/capture/SplitsFilterData.h"
#include "app/capture/TraceInventory.h"
#include "app/model/DisplaySettings.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/ItemRows.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TraceRowRenderer.h"
#include "app/search/HwTraceSearch.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"
#include "app/search/SearchDataPatternDlg.h"
#include "app/search/SearchDlg.h"
#include "app/viewer/ViewerHost.h"
#include "app/sequencer/MnemonicSet.h"
#include "app/controls/NotePopup.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/BookmarkDlgs.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/ViewerPane.h"
#include "app/viewer/ViewerTransfers.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <wx/app.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/scrolbar.h>
#include <wx/utils.h>

namespace viewerwiring {

namespace {

constexpr int kLoadView = CViewerPane::kLoadView;

// The mask names the topmost visible level and decides what an item index counts: 15 transfers, 7
// splits, 3 transactions, and 1 packets. Without display settings the answer is 15, so indices are
// then read as transfer indices.
DWORD levelMaskOf(const CViewerPane& pane)
{
    const CDisplaySettings* settings = pane.GetDisplaySettings();
    return settings ? static_cast<DWORD>(settings->m_nVisibleLevels) : 15;
}

} // namespace

// --- the pane's items -----------------------------------------------------------------------

int CPaneItems::GetViewerKind() const
{
    // A pane without settings is treated as a trace viewer.
    const CDisplaySettings* settings = m_pane.GetDisplaySettings();
    return settings ? settings->GetViewerKind() : itemclipboard::kTraceViewer;
}

DWORD CPaneItems::GetLevelMask() const
{
    return levelMaskOf(m_pane);
}

// A negative index means that there is no such item; it is answered here with a null pointer and
// the pane is not asked to load anything. The three getters below keep the same rule.
CUSBTransfer* CPaneItems::GetTransfer(int page, int index)
{
    return index < 0 ? nullptr : m_pane.GetTransfer(page, index, kLoadView);
}

CUSBSplit* CPaneItems::GetSplit(int page, int index)
{
    return index < 0 ? nullptr : m_pane.GetSplit(page, index, kLoadView);
}

CUSBTransaction* CPaneItems::GetTransaction(int page, int index)
{
    return index < 0 ? nullptr : m_pane.GetTransaction(page, index, kLoadView);
}

CUSBPacket* CPaneItems::GetPacket(int page, int index)
{
    return index < 0 ? nullptr : m_pane.GetPacket(page, index, kLoadView);
}

// The pane signals the end by handing back the position it was given. In that case the result is
// false and the caller's position stays as it was; otherwise it is moved on, so a caller can loop
// until false.
bool CPaneItems::NextTransferPosition(CTracePosition& position)
{
    const CTracePosition next = m_pane.GetNextVisiblePosition(position);
    if (!(next != position))
        return false;
    position = next;
    return true;
}

int CPaneItems::GetPageCount()
{
    return m_pane.GetPageCount();
}

// Counts the items of a page at the visible level: with mask 7 the splits, with mask 3 the
// transactions. The default branch takes mask 1 and also any other value, so an unexpected mask is
// read as the packet level. IsSelected, SetSelected and IsFilteredOut branch in the same way and
// have to stay in step with this one, or an index would be applied to the wrong kind of item.
int CPaneItems::GetItemCount(int page)
{
    switch (GetLevelMask()) {
    case 15:
        return m_pane.GetTransferCount(page);
    case 7:
        return m_pane.GetSplitCount(page);
    case 3:
        return m_pane.GetTransactionCount(page);
    default:
        return m_pane.GetPacketCount(page);
    }
}

// An empty result means that the item could not be fetched, which is different from false, an item
// that is there and not selected. The breaks lead to that empty result at the end.
std::optional<bool> CPaneItems::IsSelected(int page, int index)
{
    switch (GetLevelMask()) {
    case 15:
        if (const CUSBTransfer* t = GetTransfer(page, index))
            return t->IsSelected() != FALSE;
        break;
    case 7:
        if (const CUSBSplit* s = GetSplit(page, index))
            return s->IsSelected() != FALSE;
        break;
    case 3:
        if (const CUSBTransaction* t = GetTransaction(page, index))
            return t->IsSelected() != FALSE;
        break;
    default:
        if (const CUSBPacket* p = GetPacket(page, index))
            return p->IsSelected() != FALSE;
        break;
    }
    return std::nullopt;
}

// Sets the flag on the item itself at the visible level; an item that cannot be fetched is passed
// over without a sign to the caller.
void CPaneItems::SetSelected(int page, int index, bool on)
{
    const BOOL value = on ? TRUE : FALSE;
    switch (GetLevelMask()) {
    case 15:
        if (CUSBTransfer* t = GetTransfer(page, index))
            t->SetSelected(value);
        break;
    case 7:
        if (CUSBSplit* s = GetSplit(page, index))
            s->SetSelected(value);
        break;
    case 3:
        if (CUSBTransaction* t = GetTransaction(page, index))
            t->SetSelected(value);
        break;
    default:
        if (CUSBPacket* p = GetPacket(page, index))
            p->SetSelected(value);
        break;
    }
}

// The fetched item goes to the pane without a check, so for a negative index the pane's test
// receives a null pointer and has to accept it.
bool CPaneItems::IsFilteredOut(int page, int index)
{
    switch (GetLevelMask()) {
    case 15:
        return m_pane.IsTransferFilteredOut(GetTransfer(page, index)) != FALSE;
    case 7:
        return m_pane.IsSplitFilteredOut(GetSplit(page, index)) != FALSE;
    case 3:
        return m_pane.IsTransactionFilteredOut(GetTransaction(page, index)) != FALSE;
    default:
        return m_pane.IsPacketFilteredOut(GetPacket(page, index)) != FALSE;
    }
}

// --- the search -------------------------------------------------------------------------------

CPaneSearchView::CPaneSearchView(CViewerPane& pane)
    : m_pane(pane)
{
}

// EndProgress comes first so that a busy cursor still showing is taken back. The dialog is
// destroyed by hand because its parent is the top-level window, not the pane, and it would
// otherwise stay until that window closes.
CPaneSearchView::~CPaneSearchView()
{
    EndProgress();
    if (m_progress)
        m_progress->Destroy();
}

DWORD CPaneSearchView::GetLevelMask() const
{
    return levelMaskOf(m_pane);
}

int CPaneSearchView::GetPageCount()
{
    return m_pane.GetPageCount();
}

// Gets the next list to search and its position. With an engine the engine picks the page and a
// null result means that it found none or was stopped; without one the pane supplies the list
// itself.
CTransferList* CPaneSearchView::GetSearchSource(CTraceSearcher& searcher, CTracePosition& position)
{
    CTransferList* list = nullptr;
    if (CTraceEngine* engine = m_pane.GetTraceEngine()) {
        // The engine passes over the pages whose summary rules a match out;
        // while it builds pages ahead, the progress dialog runs.
        const auto progress = [this] {
            BetweenPages();
            return !IsCancelled();
        };
        // A scan of the board's memory waits with the same window.
        auto* hardware = dynamic_cast<CHwTraceSearch*>(engine->GetHardwareSearch());
        // This object is lent to the hardware search as its wait for one call, and the earlier one
        // is put back right after, so no pointer to this view is left behind in the engine. The
        // cast gives null both when there is no hardware search and when it is of another kind,
        // and then nothing is lent.
        IHwScanWait* before = hardware ? hardware->Parts().wait : nullptr;
        if (hardware)
            hardware->Parts().wait = this;
        const BOOL got = engine->SearchPage(searcher, list, position, progress);
        if (hardware)
            hardware->Parts().wait = before;
        return got ? list : nullptr;
    }
    // A pane without an engine has no pages to rule out and no board to wait for, so no progress
    // callback is passed.
    m_pane.GetSearchSource(&searcher.GetCriterion(), list, position);
    return list;
}

void CPaneSearchView::CriterionChanged()
{
    if (CTraceEngine* engine = m_pane.GetTraceEngine())
        engine->InvalidateHardwareSearch();
}

// Finds the packet that a position names, or null when a step on the way is missing. The topmost
// index of the mask counts within the page, the lower ones within their parent. With mask 7, for
// example, the split is fetched from the page, the transaction index counts inside that split and
// the packet index inside that transaction; with mask 1 the packet index itself counts within the
// page.
CUSBPacket* CPaneSearchView::packetAt(const CTracePosition& position)
{
    const int page = position.GetPage();
    // A position without a packet index stands for a whole transaction, split or transfer, so
    // there is no packet to return.
    if (position.GetPacketIndex() == -1)
        return nullptr;
    CUSBTransaction* transaction = nullptr;
    switch (position.GetLevelMask()) {
    case 1:
        return m_pane.GetPacket(page, position.GetPacketIndex(), kLoadView);
    case 3:
        transaction = m_pane.GetTransaction(page, position.GetTransactionIndex(), kLoadView);
        break;
    case 7:
        if (CUSBSplit* split = m_pane.GetSplit(page, position.GetSplitIndex(), kLoadView))
            transaction = split->GetTransactionAt(position.GetTransactionIndex());
        break;
    default:
        if (CUSBTransfer* transfer = m_pane.GetTransfer(page, position.GetTransferIndex(), kLoadView))
            if (CUSBSplit* split = transfer->GetSplitAt(position.GetSplitIndex()))
                transaction = split->GetTransactionAt(position.GetTransactionIndex());
        break;
    }
    return transaction ? transaction->GetPacketAt(position.GetPacketIndex()) : nullptr;
}

// A position with mask 0x1f has one bit above the four levels used here, so it is asked about as a
// transfer position with mask 15. The change is made on a copy; the caller's position keeps its
// mask.
bool CPaneSearchView::IsPositionHidden(const CTracePosition& position)
{
    CTracePosition item = position;
    if (item.GetLevelMask() == 0x1f)
        item.SetLevelMask(15);
    return m_pane.IsPositionHidden(item, 4, FALSE) != FALSE;
}

// A negative first byte clears the marking. Other kinds of pane do not mark matched bytes, so for
// them the call does nothing.
void CPaneSearchView::MarkMatchedBytes(int firstByte, int lastByte)
{
    if (auto* trace = dynamic_cast<CTraceViewerPane*>(&m_pane))
        trace->SetSearchMatch(firstByte >= 0 ? TRUE : FALSE, firstByte, lastByte);
}

// Brings a match on screen. The mask is reduced as in IsPositionHidden, then the packet's data is
// opened and the hit stored in the row window, both before ShowPosition, so that they are in place
// when the pane is told to show the item. A hit level of -1 leaves the packet's data as it is.
void CPaneSearchView::ShowHit(const CTracePosition& position, int hitLevel)
{
    CTracePosition shown = position;
    if (shown.GetLevelMask() == 0x1f)
        shown.SetLevelMask(15);
    // A hit inside a packet's data opens the packet's data field.
    if (hitLevel != -1)
        if (CUSBPacket* packet = packetAt(shown))
            packet->SetDataExpanded(TRUE);
    if (CViewerTransfers* window = m_pane.GetRowWindow())
        window->GetSearchHit() = shown;
    m_pane.ShowPosition(shown, 1);
}

// The dialog is made on first use and then kept for later searches; only the destructor destroys
// it.
CSearchProgressDlg& CPaneSearchView::GetProgressDialog()
{
    if (!m_progress)
        m_progress = new CSearchProgressDlg(wxGetTopLevelParent(&m_pane));
    return *m_progress;
}

// Starts a search's waiting state: the cancel mark of the last search is cleared and the pump time
// is set back to zero, which lets the first BetweenPages call pump at once. The dialog is only
// scheduled, so a search that ends within the delay need not show it.
void CPaneSearchView::BeginProgress()
{
    m_bCancelled = false;
    m_lastPump = {};
    GetProgressDialog().ShowDelayed(m_nProgressDelay);
    // wxWidgets counts busy cursors, so each begin needs one end. The flag keeps a second
    // BeginProgress from adding another that EndProgress would not take back.
    if (!m_busy) {
        wxBeginBusyCursor();
        m_busy = true;
    }
}

void CPaneSearchView::BetweenPages()
{
    // The progress window's delay, its Cancel and the repaints get through
    // now and then; other input is dropped.
    const auto now = std::chrono::steady_clock::now();
    // Pumping is limited to once in 20 ms so that short pages are not slowed down by it. With
    // calls at 0, 5, 12 and 21 ms, events are pumped at 0 and 21.
    if (now - m_lastPump >= std::chrono::milliseconds(20)) {
        m_lastPump = now;
        platform::PumpBusy();
    }
    // Cancel is looked at on every call, pumped or not, and once seen it stays noted until the
    // next BeginProgress, even if the dialog is hidden in between.
    if (m_progress && m_progress->IsCancelled())
        m_bCancelled = true;
}

// May be called more than once for one search, as ReportNoMatch and the destructor do: hiding
// again changes nothing, and the busy cursor is ended only if it was begun here.
void CPaneSearchView::EndProgress()
{
    if (m_progress)
        m_progress->Hide();
    if (m_busy) {
        wxEndBusyCursor();
        m_busy = false;
    }
}

// The progress window and the busy cursor have to go before the message box opens, because the box
// waits for the user.
void CPaneSearchView::ReportNoMatch()
{
    EndProgress();
    AfxMessageBox("No match found", MB_ICONEXCLAMATION);
}

bool CPaneSearchView::IsFilterActive()
{
    CTraceEngine* engine = m_pane.GetTraceEngine();
    return engine && viewersearch::engineview::IsFilterActive(*engine);
}

void CPaneSearchView::ToWholeTrace(CTracePosition& position)
{
    if (CTraceEngine* engine = m_pane.GetTraceEngine())
        viewersearch::engineview::ToWholeTrace(*engine, position);
}

void CPaneSearchView::ToFilteredView(CTracePosition& position)
{
    if (CTraceEngine* engine = m_pane.GetTraceEngine())
        viewersearch::engineview::ToFilteredView(*engine, position);
}

bool CPaneSearchView::HasEngine()
{
    return m_pane.GetTraceEngine() != nullptr;
}

bool CPaneSearchView::IsTraceSaved()
{
    return m_pane.IsTraceSaved() != FALSE;
}

// An unsaved trace counts as held by the board even when the engine does not say so; a saved one
// counts only while the engine still reports it. Without an engine the answer is false.
bool CPaneSearchView::IsHeldByBoard()
{
    const CTraceEngine* engine = m_pane.GetTraceEngine();
    return engine && (!IsTraceSaved() || engine->IsHeldByBoard());
}

bool CPaneSearchView::IsFilterEffective()
{
    CTraceEngine* engine = m_pane.GetTraceEngine();
    return engine && viewersearch::engineview::IsFilterEffective(*engine);
}

// Without settings filtering counts as off here, whereas PrepareContextMenu starts from on for the
// menu's state.
bool CPaneSearchView::IsFilteringOn()
{
    const CDisplaySettings* settings = m_pane.GetDisplaySettings();
    return settings && settings->m_nViewerFiltering != 0;
}

void CPaneSearchView::SwitchFilteringOff()
{
    // The pane's filtering on/off button (2567) carries the switch out.
    wxCommandEvent toggle(wxEVT_BUTTON, viewersearch::kFilteringToggleCommand);
    // The command is a toggle, so it switches filtering off only if it is on when this is called.
    // ProcessEvent runs at once, so the switch is done on return. onButton is bound to the same
    // pane but has no case for this id and skips it, which lets the event go on to the handler
    // that does the work.
    toggle.SetEventObject(&m_pane);
    m_pane.GetEventHandler()->ProcessEvent(toggle);
}

void CPaneSearchView::EndEditing()
{
    if (CViewerTransfers* window = m_pane.GetRowWindow())
        window->EndEditing();
}

void CPaneSearchView::RefillRows()
{
    m_pane.FillRows(FALSE, TRUE);
}

// --- the pane ---------------------------------------------------------------------------------

namespace {

// These numbers are the ids of the pane's buttons. runViewerCommand compares the search, next and
// previous commands with the same numbers written out (2565, 2571, 2570), so a change here has to
// be made there too.
constexpr int kButtonSearch = 2565;
constexpr int kButtonNext = 2571;
constexpr int kButtonPrevious = 2570;
constexpr int kButtonZoomIn = 2577;
constexpr int kButtonZoomOut = 2578;
constexpr int kButtonGoToBookmark = 2579;
constexpr int kButtonNotes = 2580;

// Reduces wxWidgets key codes to the keys that DecideKey knows. The number pad's Enter, plus and
// minus count as the main ones, and '=' counts as plus because on many keyboards it is the same
// key without Shift. Letters are compared in upper case, which is how key events deliver them.
// Keys not listed become kKeyOther, which OnKey leaves alone.
panecommands::EKey keyOf(int code)
{
    using namespace panecommands;
    switch (code) {
    case WXK_ESCAPE:
        return kKeyEscape;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        return kKeyEnter;
    case WXK_PAGEUP:
        return kKeyPageUp;
    case WXK_PAGEDOWN:
        return kKeyPageDown;
    case WXK_END:
        return kKeyEnd;
    case WXK_HOME:
        return kKeyHome;
    case WXK_LEFT:
        return kKeyLeft;
    case WXK_RIGHT:
        return kKeyRight;
    case WXK_UP:
        return kKeyUp;
    case WXK_DOWN:
        return kKeyDown;
    case WXK_F3:
        return kKeyF3;
    case WXK_F4:
        return kKeyF4;
    case 'R':
        return kKeyR;
    case 'U':
        return kKeyU;
    case '+':
    case '=':
    case WXK_ADD:
    case WXK_NUMPAD_ADD:
        return kKeyPlus;
    case '-':
    case WXK_SUBTRACT:
    case WXK_NUMPAD_SUBTRACT:
        return kKeyMinus;
    default:
        return kKeyOther;
    }
}

// Moves by one scroll unit from the present thumb position. The target is not limited here: with
// the thumb at 0, a step to the left asks the pane for -1. A pane without a horizontal bar does
// not move.
void scrollSideways(CViewerPane& pane, bool right)
{
    if (wxScrollBar* bar = pane.GetHScrollBar())
        pane.ScrollSideways(bar->GetThumbPosition() + (right ? 1 : -1));
}

} // namespace

CPaneController::CPaneController(CViewerPane& pane)
    : m_pane(pane), m_view(pane), m_search(m_view)
{
    m_pane.Bind(wxEVT_BUTTON, &CPaneController::onButton, this);
    // The char hook event starts at the focused window and travels up through its parents, so the
    // pane gets its keys whichever of its children has the focus.
    m_pane.Bind(wxEVT_CHAR_HOOK, &CPaneController::onCharHook, this);
}

// Runs after each search command so that Next and Previous follow the state of the search. A pane
// that lacks one of the buttons is passed over.
void CPaneController::updateMatchButtons()
{
    const bool on = m_search.AreMatchButtonsEnabled();
    for (int id : {kButtonNext, kButtonPrevious})
        if (wxWindow* button = m_pane.GetControl(id))
            button->Enable(on);
}

// Runs the search dialog and then the search. An open editor is committed first, since the dialog
// and the search look at the items and the edit may still change one. The result is that of the
// search, or 0 when the dialog is cancelled.
int CPaneController::OnSearch()
{
    if (CViewerTransfers* window = m_pane.GetRowWindow())
        window->EndEditing();
    // The dialog edits the criterion of the pane's display settings, which
    // a new view copies from the program's settings: it starts from the
    // last search.
    CDisplaySettings* settings = m_pane.GetDisplaySettings();
    // The dialog gets a pointer to this criterion and edits it in place. A pane without settings
    // uses the search's own dialog criterion, so there is an object to edit in both cases.
    CSearchPattern& criterion = settings ? settings->GetSearchCriterion() : m_search.GetDialogCriterion();
    const DWORD levelMask = levelMaskOf(m_pane);
    // The stored criterion may come from a search made at another level, so its mask is replaced
    // by the present one before the dialog opens. The level masks used here, up to 15, fit into
    // the byte.
    criterion.m_nLevelMask = static_cast<BYTE>(levelMask);

    IViewerHost* app = viewerhost::Get();
    CSearchDlg dialog(&m_pane, TRUE);
    dialog.SetCriterion(&criterion, &m_search.GetDialogCriterion());
    auto* trace = dynamic_cast<CTraceViewerPane*>(&m_pane);
    if (trace && trace->GetTraceDocument())
        dialog.SetInventory(&trace->GetTraceDocument()->GetInventory());
    else if (CTraceInventory* inventory = m_pane.PrepareSearchInventory())
        dialog.SetInventory(inventory);
    // The board searches a trace it still holds, saved or not.
    const CTraceEngine* traceEngine = m_pane.GetTraceEngine();
    // The first value is true only for a trace that is saved and no longer on the board. A saved
    // trace that the board still holds gives false, just as an unsaved one does.
    dialog.SetTraceState(m_pane.IsTraceSaved() && !(traceEngine && traceEngine->IsHeldByBoard()),
                         traceEngine != nullptr);
    if (app)
        dialog.SetMnemonicSet(&app->GetMnemonics());
    dialog.m_openMnemonics = [](wxWindow* parent) {
        IViewerFrame* frame = viewerhost::Frame();
        return frame ? frame->OpenMnemonics(parent) : static_cast<int>(wxID_CANCEL);
    };
    dialog.SetSettingsValues(app ? app->GetBoardType() : 3, levelMask);
    // A cursor may be missing as a pointer or be there without a position; both count as absent.
    // The test is made for the dialog and again for Start, which gets a null pointer for an absent
    // cursor. The pointers are kept across the dialog and lead to the pane's own cursors.
    auto exists = [](const CTracePosition* p) { return p && !p->IsNull(); };
    const CTracePosition* x = m_pane.GetXCursor();
    const CTracePosition* y = m_pane.GetYCursor();
    const CTracePosition* trigger = m_pane.GetTriggerCursor();
    dialog.SetPointerAvailability(exists(x), exists(y), exists(trigger));
    dialog.SetTraceView(trace != nullptr);
    if (CTraceEngine* engine = m_pane.GetTraceEngine()) {
        // Lets the dialog try out whether the board can take the criterion. The result 0 means
        // that it can, or that there is no hardware search to ask. Otherwise the code tells which
        // kind failed: a criterion with a data pattern that cannot be prepared gives
        // kHardwareDataFailed, one without gives kHardwarePatternFailed. The engine is held by
        // pointer, which is enough because the dialog lives only inside this function.
        dialog.m_prepareHardware = [engine](const CSearchPattern& c) {
            if (!engine->GetHardwareSearch())
                return 0;
            CTraceSearcher probe;
            probe.SetCriterion(c);
            const bool data = c.m_bDataPattern != FALSE;
            const int ok = data ? engine->PrepareHardwareSearchVariant(probe) : engine->PrepareHardwareSearch(probe);
            // The search itself programs its own searcher again.
            engine->InvalidateHardwareSearch();
            return ok ? 0 : data ? CSearchDlg::kHardwareDataFailed : CSearchDlg::kHardwarePatternFailed;
        };
    }
    if (dialog.ShowModal() != wxID_OK)
        return 0;
    m_pane.Refresh();
    // The criterion is copied to the program's settings only after OK, so a cancelled dialog does
    // not change what new views start from.
    if (app)
        app->GetDisplaySettings()->GetSearchCriterion() = criterion;

    // The flag stays up just for the search. Events are pumped while it runs, so a popup may be
    // prepared in the meantime, and PrepareContextMenu passes the flag to the background menu.
    m_pane.SetSearchCommandRunning(TRUE);
    const int result = m_search.Start(criterion.m_nSearchFrom, exists(trigger) ? trigger : nullptr,
                                      exists(x) ? x : nullptr, exists(y) ? y : nullptr);
    m_pane.SetSearchCommandRunning(FALSE);
    updateMatchButtons();
    return result;
}

int CPaneController::OnSearchNext()
{
    const int result = m_search.Next();
    updateMatchButtons();
    return result;
}

int CPaneController::OnSearchPrevious()
{
    const int result = m_search.Previous();
    updateMatchButtons();
    return result;
}

// Searches for a typed data pattern without the full search dialog. The text and its entry type
// are kept in the controller and offered again next time; they are replaced only after OK.
// Cancelling returns 0 and leaves the last search and the buttons as they were.
int CPaneController::OnSearchDataPattern()
{
    if (CViewerTransfers* window = m_pane.GetRowWindow())
        window->EndEditing();
    CSearchDataPatternDlg dialog(&m_pane);
    dialog.m_strHexPattern = m_strPatternHex;
    dialog.SetEntryType(m_nPatternRadix);
    if (dialog.ShowModal() != wxID_OK)
        return 0;
    m_strPatternHex = dialog.GetPatternHex();
    m_nPatternRadix = dialog.GetEntryType();
    m_pane.SetSearchCommandRunning(TRUE);
    const int result = m_search.StartDataPattern(m_strPatternHex, static_cast<BYTE>(m_nPatternRadix));
    m_pane.SetSearchCommandRunning(FALSE);
    updateMatchButtons();
    return result;
}

// The dialog writes straight into the pane's notes and their time through the two pointers, so
// nothing is copied back afterwards. A pane that lacks either has no notes and nothing opens.
void CPaneController::OnSmpNotes()
{
    CString* notes = m_pane.GetNotes();
    CString* stamp = m_pane.GetNotesTime();
    if (!notes || !stamp)
        return;
    if (CViewerTransfers* window = m_pane.GetRowWindow())
        window->EndEditing();
    const CString before = *notes;
    CNotePopupDlg dialog(&m_pane);
    dialog.SetNote(notes, stamp);
    dialog.SetDocument(m_pane.GetDocument());
    dialog.ShowModal();
    // How the dialog was closed does not matter, only whether the text differs from the copy taken
    // before. A new time with the same text does not mark the document as changed.
    if (*notes != before && m_pane.GetDocument())
        m_pane.GetDocument()->Modify(true);
}

void CPaneController::OnGoToBookmark()
{
    if (CViewerTransfers* window = m_pane.GetRowWindow())
        window->EndEditing();
    CGoToBookmarkDlg dialog(&m_pane, m_pane.GetBookmarks());
    dialog.m_pDisplaySettings = m_pane.GetDisplaySettings();
    if (dialog.ShowModal() != wxID_OK)
        return;
    const CTracePosition& chosen = dialog.m_posSelected;
    // With none of the four indices set, the dialog returned no bookmark to go to, and the X
    // cursor stays where it is.
    if (chosen.GetTransferIndex() == -1 && chosen.GetSplitIndex() == -1 && chosen.GetTransactionIndex() == -1 &&
        chosen.GetPacketIndex() == -1) {
        AfxMessageBox("No match found");
        return;
    }
    // The bookmark may have been set at another level than the one now visible, so a trace's
    // navigator converts it to the present mask. The position starts as a copy of the bookmark, so
    // a pane without a navigator uses it unconverted.
    CTracePosition position = chosen;
    if (auto* trace = dynamic_cast<CTraceViewerPane*>(&m_pane); trace && trace->GetNavigator())
        trace->GetNavigator()->ConvertLevel(position, chosen, levelMaskOf(m_pane));
    // The cursor is set first and then read back from the pane, so the rows are brought to where
    // the X cursor stands and not to the local copy.
    m_pane.SetXCursor(position);
    if (CTracePosition* x = m_pane.GetXCursor())
        m_pane.ShowPosition(*x, 0);
}

// Changes only the height of the font; its other properties are kept. The new font goes to the
// pane's settings and to the program's, from which new views copy theirs. Without settings on the
// pane there is no font to change.
void CPaneController::OnZoom(bool in)
{
    CDisplaySettings* settings = m_pane.GetDisplaySettings();
    if (!settings)
        return;
    LOGFONT font = settings->GetLogFont();
    const panecommands::SZoom zoom = in ? panecommands::ZoomIn(font.lfHeight) : panecommands::ZoomOut(font.lfHeight);
    font.lfHeight = zoom.height;
    settings->SetLogFont(font);
    if (IViewerHost* app = viewerhost::Get())
        app->GetDisplaySettings()->SetLogFont(font);
    // The font decides the row height, and with it how many rows fit, so the rows have to be
    // filled again. After that the two zoom buttons are set from the same zoom step.
    m_pane.FillRows(TRUE, FALSE);
    if (wxWindow* button = m_pane.GetControl(kButtonZoomIn))
        button->Enable(zoom.zoomInEnabled);
    if (wxWindow* button = m_pane.GetControl(kButtonZoomOut))
        button->Enable(zoom.zoomOutEnabled);
}

// Sends a command the way the trace view's menus do. False means that the pane is not a trace pane
// and nothing was sent; true means only that the command was sent, not that a handler took it.
bool SendToTraceView(CViewerPane& pane, int command)
{
    if (!dynamic_cast<CTraceViewerPane*>(&pane))
        return false;
    wxCommandEvent event(wxEVT_MENU, viewer::MenuIdOfCommand(command));
    event.SetEventObject(&pane);
    // The view that shows this pane first; what it leaves goes to the main
    // frame (the reports).
    if (wxDocument* doc = pane.GetDocument())
        for (wxView* view : doc->GetViewsVector())
            if (auto* trace = dynamic_cast<CTransfersView*>(view); trace && trace->GetPane() == &pane)
                if (trace->ProcessEventLocally(event))
                    return true;
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr)
        top->GetEventHandler()->ProcessEvent(event);
    return true;
}

void CPaneController::onButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case kButtonSearch:
        OnSearch();
        return;
    case kButtonNext:
        OnSearchNext();
        return;
    case kButtonPrevious:
        OnSearchPrevious();
        return;
    case kButtonZoomIn:
        OnZoom(true);
        return;
    case kButtonZoomOut:
        OnZoom(false);
        return;
    case kButtonGoToBookmark:
        OnGoToBookmark();
        return;
    case kButtonNotes:
        OnSmpNotes();
        return;
    default:
        // Ids without a case must be skipped, or the pane's other buttons, the filtering toggle
        // among them, would not reach their handlers.
        event.Skip();
    }
}

// Collects the state that DecideKey needs and carries out its decision. True means that the key is
// used up; on false onCharHook skips the event, so the focused window still gets the key.
bool CPaneController::OnKey(int keyCode, bool ctrl)
{
    using namespace panecommands;
    SKeyState state;
    state.key = keyOf(keyCode);
    state.ctrl = ctrl;
    if (const CDisplaySettings* settings = m_pane.GetDisplaySettings())
        state.viewerKind = settings->GetViewerKind();
    state.ownerMode = m_pane.GetOwnerMode();
    state.fullScreen = m_pane.IsFullScreen() != FALSE;
    state.nextMatchEnabled = m_search.AreMatchButtonsEnabled();
    state.previousMatchEnabled = m_search.AreMatchButtonsEnabled();
    state.verticalScrollPosition = m_pane.GetVScrollBar() ? m_pane.GetVScrollBar()->GetThumbPosition() : 0;
    // Ordinary typing leaves here, before any decision is made, so text fields get their
    // characters.
    if (state.key == kKeyOther)
        return false;
    const SKeyDecision decision = DecideKey(state);
    switch (decision.action) {
    case EKeyAction::PageUp:
        m_pane.OnRowsVScroll(wxEVT_SCROLL_PAGEUP, 0);
        break;
    case EKeyAction::PageDown:
        m_pane.OnRowsVScroll(wxEVT_SCROLL_PAGEDOWN, 0);
        break;
    case EKeyAction::Bottom:
        m_pane.OnRowsVScroll(wxEVT_SCROLL_BOTTOM, 0);
        break;
    case EKeyAction::Top:
        m_pane.OnRowsVScroll(wxEVT_SCROLL_TOP, 0);
        break;
    case EKeyAction::LineLeft:
        scrollSideways(m_pane, false);
        break;
    case EKeyAction::LineRight:
        scrollSideways(m_pane, true);
        break;
    case EKeyAction::LineUp:
    case EKeyAction::LineDown:
        if (decision.refreshFirst)
            m_pane.RefreshRows();
        // In a trace the wave form follows the X cursor's packet.
        if (auto* trace = dynamic_cast<CTraceViewerPane*>(&m_pane); trace && decision.loadWaveForm)
            trace->ReloadWaveForm();
        // One call serves both line keys: LineUp scrolls up, and the only other action of this
        // branch, LineDown, scrolls down. Refreshing the rows and loading the wave form come
        // before the scroll.
        m_pane.OnRowsVScroll(decision.action == EKeyAction::LineUp ? wxEVT_SCROLL_LINEUP : wxEVT_SCROLL_LINEDOWN, 0);
        break;
    case EKeyAction::Search:
        OnSearch();
        break;
    case EKeyAction::NextMatch:
        // Match and zoom keys count as used whatever their outcome, so a search without a result
        // does not pass the key on. The other actions return the handled flag of the decision.
        OnSearchNext();
        return true;
    case EKeyAction::PreviousMatch:
        OnSearchPrevious();
        return true;
    case EKeyAction::LeaveFullScreen:
        m_pane.ToggleFullScreen();
        break;
    case EKeyAction::ZoomIn:
        OnZoom(true);
        return true;
    case EKeyAction::ZoomOut:
        OnZoom(false);
        return true;
    case EKeyAction::HideEditBox:
    case EKeyAction::CloseDropDown:
    case EKeyAction::CommitEdit:
        // All three editing actions end the editing through the row window and then return false
        // whatever the decision says, so the key also goes on to the window that has the focus.
        if (CViewerTransfers* window = m_pane.GetRowWindow())
            window->EndEditing();
        return false;
    default:
        break;
    }
    return decision.handled;
}

void CPaneController::onCharHook(wxKeyEvent& event)
{
    // Keys typed into a text field of a dialog on top are the field's.
    if (!OnKey(event.GetKeyCode(), event.ControlDown()))
        event.Skip();
}

// --- the row window -------------------------------------------------------------------------------

CRowWindowController::CRowWindowController(CViewerPane& pane, CViewerTransfers& window)
    : m_pane(pane), m_window(window), m_items(pane), m_display(pane, m_items, &window)
{
    // The three left-button and motion handlers and the right press skip their events, so the
    // window's own handling of the same press, such as moving the cursor, still runs beside the
    // selection.
    m_window.Bind(wxEVT_LEFT_DOWN, &CRowWindowController::onLeftDown, this);
    m_window.Bind(wxEVT_MOTION, &CRowWindowController::onMotion, this);
    m_window.Bind(wxEVT_LEFT_UP, &CRowWindowController::onLeftUp, this);
    m_window.Bind(wxEVT_RIGHT_DOWN, &CRowWindowController::onRightDown, this);
    m_window.Bind(wxEVT_CONTEXT_MENU, &CRowWindowController::onContextMenu, this);
    m_window.Bind(wxEVT_KEY_DOWN, &CRowWindowController::onKeyDown, this);
    // When another window takes the mouse, no button release will arrive. The band therefore ends
    // here without selecting anything, and the timer stops so that the rows do not go on
    // scrolling.
    m_window.Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        m_banding = false;
        m_timer.Stop();
        eraseBand();
    });
    m_timer.Bind(wxEVT_TIMER, &CRowWindowController::onAutoScroll, this);
}

// The overlay keeps the picture under the band, and clearing it removes the band drawn last before
// the new one is drawn. A band without width or height is empty: after a press at (10,10) and a
// move to (50,10) nothing is drawn.
void CRowWindowController::drawBand()
{
    wxClientDC dc(&m_window);
    wxDCOverlay overlay(m_overlay, &dc);
    overlay.Clear();
    if (m_band.IsEmpty())
        return;
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(m_band);
}

// Resetting drops the saved picture without painting it back, so the repaint is needed to take the
// band off the rows.
void CRowWindowController::eraseBand()
{
    m_overlay.Reset();
    m_window.Refresh(false);
}

// Runs every 25 ms while a band is open and scrolls by one line while the pointer is above or
// below the window.
void CRowWindowController::onAutoScroll(wxTimerEvent&)
{
    if (!m_banding || m_autoScroll == 0)
        return;
    const int rowHeight = m_pane.GetDisplaySettings() ? m_pane.GetDisplaySettings()->m_nRowHeight : 16;
    // The band's start moves with the rows it began on.
    if (m_autoScroll == 1) {
        // Scrolling up moves the rows down the window, so the start point goes down with them:
        // with a row height of 16, a start at y 100 becomes 116, and on scrolling down it becomes
        // 84. Without this the band would slide off the row it began on.
        m_start.y += rowHeight;
        m_pane.OnRowsVScroll(wxEVT_SCROLL_LINEUP, 0);
    } else {
        m_start.y -= rowHeight;
        m_pane.OnRowsVScroll(wxEVT_SCROLL_LINEDOWN, 0);
    }
    // The picture saved under the band shows the rows before the scroll. It has to be dropped, or
    // the next drawBand would paint the old rows back.
    m_overlay.Reset();
}

SRowKey CRowWindowController::keyAt(int x, int y) const
{
    return m_window.RowKeyAt(x, y);
}

// Compares the point with the rows as they were laid out last, so it follows what is on screen.
// The cast is there because the window gives out its selection only through a non-const method;
// the selection is just read.
bool CRowWindowController::isRowSelectedAt(const wxPoint& point) const
{
    const CRowSelection& selection = const_cast<CViewerTransfers&>(m_window).GetRowSelection();
    for (const viewer::SRowBox& box : m_window.GetRowBoxes())
        if (box.rect.PtInRect(CPoint(point.x, point.y)) && selection.Contains(box.key.index, box.key.page))
            return true;
    return false;
}

// A press goes one of two ways. On a selected row it leaves the selection as it is and, without
// Ctrl, arms a drag. Anywhere else it opens a band, and without Ctrl it first clears the old
// selection; with Ctrl the old one stays and the band adds to it.
void CRowWindowController::onLeftDown(wxMouseEvent& event)
{
    event.Skip();
    const wxPoint point = event.GetPosition();
    m_pressOnSelection = isRowSelectedAt(point);
    m_dragArmed = m_pressOnSelection && !event.ControlDown();
    m_dragFrom = point;
    if (!m_pressOnSelection) {
        if (!event.ControlDown() && m_window.HasSelection()) {
            rowselection::ClearSelection(m_items, m_window.GetRowSelection());
            m_window.Refresh(false);
        }
        // This key may be none when the press misses the rows; onMotion then fills it with the
        // first row the pointer comes to.
        m_markStart = keyAt(point.x, point.y);
        m_band = wxRect();
        m_start = point;
        m_dragDirection = 0;
        m_banding = true;
        m_autoScroll = 0;
        m_timer.Start(25);
        // The capture brings moves and the release here even when the pointer leaves the window,
        // which scrolling by a band depends on.
        if (!m_window.HasCapture())
            m_window.CaptureMouse();
    }
}

void CRowWindowController::onMotion(wxMouseEvent& event)
{
    event.Skip();
    // A press on a selected row becomes a drag only after more than 4 pixels in one direction: a
    // move by (4,3) is still a click, one by (5,0) starts the drag. The return keeps such a press
    // from drawing a band.
    if (m_dragArmed && !m_banding && event.LeftIsDown()) {
        const wxPoint moved = event.GetPosition() - m_dragFrom;
        if (std::abs(moved.x) > 4 || std::abs(moved.y) > 4)
            dragSelection();
        return;
    }
    if (!m_banding || !event.LeftIsDown())
        return;
    m_copySingle = false;
    const wxPoint point = event.GetPosition();
    const int left = std::min(m_start.x, point.x);
    const int right = std::max(m_start.x, point.x);
    // The value 2 means downwards and 1 upwards; a pointer level with the start counts as upwards.
    // The value 0, set by the press, means that the pointer has not moved yet, and the release
    // treats it as downwards.
    m_dragDirection = m_start.y < point.y ? 2 : 1;
    const int top = std::min(m_start.y, point.y);
    const int bottom = std::max(m_start.y, point.y);
    m_band = wxRect(left, top, right - left, bottom - top);
    if (m_markStart.IsNone())
        m_markStart = keyAt(point.x, point.y);
    const int height = m_window.GetClientSize().y;
    // The value 1 scrolls up and 2 scrolls down, as onAutoScroll reads them. A pointer exactly at
    // the window's height does not scroll yet.
    m_autoScroll = point.y < 0 ? 1 : point.y > height ? 2 : 0;
    drawBand();
}

// Copies the selected items and offers them as a drag in the clipboard's item format. DoDragDrop
// returns only when the drag is over, so the arming is taken back first; otherwise a later move
// could start a second drag. Nothing starts when no item could be copied.
void CRowWindowController::dragSelection()
{
    m_dragArmed = false;
    // A program's own rows are edited in place, not dragged.
    if (m_window.GetEditHistory())
        return;
    const itemclipboard::SCopyResult copy =
        itemclipboard::CopyItems(m_items, m_window.GetRowSelection(), m_window.GetCurrentPosition(), false);
    if (copy.count == 0 || copy.data.empty())
        return;
    wxCustomDataObject data{wxDataFormat(itemclipboard::kFormatName)};
    data.SetData(copy.data.size(), copy.data.data());
    wxDropSource source(data, &m_window);
    source.DoDragDrop(wxDrag_CopyOnly);
    // The button came up inside the drag: the press is over.
    m_pressOnSelection = true;
    m_copySingle = false;
}

void CRowWindowController::onLeftUp(wxMouseEvent& event)
{
    event.Skip();
    m_dragArmed = false;
    // After a plain click a copy is meant for the current item alone. The band branch below sets
    // this back to false, because a band makes a selection and the copy then takes that.
    m_copySingle = true;
    const wxPoint point = event.GetPosition();
    CRowSelection& selection = m_window.GetRowSelection();
    m_timer.Stop();
    m_autoScroll = 0;
    if (m_banding) {
        m_banding = false;
        if (m_window.HasCapture())
            m_window.ReleaseMouse();
        eraseBand();
        m_copySingle = false;
        m_pressOnSelection = true;
        rowselection::SReleasePoint release;
        release.y = point.y;
        release.clientTop = 0;
        release.clientBottom = m_window.GetClientSize().y;
        release.draggingDown = m_dragDirection != 1;
        m_window.GetVisibleRowKeys(release.firstVisible, release.lastVisible);
        release.atPoint = keyAt(point.x, point.y);
        // Besides the release point, a point 10 pixels back towards the start is looked up, which
        // can find a row when the release fell just past one. A release at y 205 after dragging
        // down also asks for y 195, after dragging up for y 215.
        release.nearPoint = keyAt(point.x, release.draggingDown ? point.y - 10 : point.y + 10);
        const int lastPage = m_items.GetPageCount() - 1;
        // The key holds the index first and then the page. With 3 pages, the last holding 120
        // items at the visible level, the last item of the trace is {119, 2}. Without pages the
        // key keeps its default.
        if (lastPage >= 0)
            release.lastOfTrace = SRowKey{m_items.GetItemCount(lastPage) - 1, lastPage};
        const SRowKey end = rowselection::ReleaseEndKey(release);
        m_dragDirection = 0;
        // A band too small to count is a click and goes on to the click handling below. With Ctrl
        // the range is selected in either case, so that a Ctrl click on an unselected row adds
        // that row.
        if (event.ControlDown() || !rowselection::IsClickRelease(m_band.width, m_band.height, false)) {
            rowselection::SelectRange(m_items, selection, m_markStart, end);
            m_markStart = SRowKey{};
            m_band = wxRect();
            m_window.Refresh(false);
            return;
        }
        m_band = wxRect();
    }
    // A click: with Ctrl the rows hit toggle, without it the selection
    // clears.
    if (event.ControlDown()) {
        // A Ctrl release gets here only when no band was open, as after a press on a selected row;
        // the toggle then takes that row out again if the pointer is still on it. A release away
        // from the rows changes nothing.
        const SRowKey key = keyAt(point.x, point.y);
        if (!key.IsNone())
            rowselection::ToggleItem(m_items, selection, key);
    } else {
        rowselection::ClearSelection(m_items, selection);
    }
    m_window.Refresh(false);
}

// The point is kept for menus opened from the keyboard and for copying a field's data. A row
// outside the selection is copied alone; one inside it stands for the whole selection.
void CRowWindowController::onRightDown(wxMouseEvent& event)
{
    event.Skip();
    m_rightClick = event.GetPosition();
    const SRowKey key = keyAt(m_rightClick.x, m_rightClick.y);
    m_copySingle = !m_window.GetRowSelection().Contains(key.index, key.page);
}

void CRowWindowController::onContextMenu(wxContextMenuEvent& event)
{
    wxPoint point = event.GetPosition();
    // A menu asked for by the keyboard comes without a position, so the last right click serves,
    // which is already in client coordinates. A position that does come is in screen coordinates
    // and has to be converted.
    point = point == wxDefaultPosition ? m_rightClick : m_window.ScreenToClient(point);
    ShowContextMenu(point);
}

void CRowWindowController::onKeyDown(wxKeyEvent& event)
{
    if (event.ControlDown() && (event.GetKeyCode() == 'C' || event.GetKeyCode() == WXK_INSERT)) {
        // Returning without Skip uses up the key, so the window's own key handling does not see
        // the copy shortcut.
        CopySelection();
        return;
    }
    event.Skip();
}

// The single-item mark holds for one copy only. It is cleared afterwards, so another Copy without
// a new click takes the selection.
bool CRowWindowController::Copy()
{
    const bool copied = itemclipboard::CopyToClipboard(platform::GetClipboard(), m_items, m_window.GetRowSelection(),
                                                       m_window.GetCurrentPosition(), m_copySingle);
    m_copySingle = false;
    return copied;
}

bool CRowWindowController::CopySelection()
{
    m_copySingle = false;
    return Copy();
}

// Takes the first row hit at the last right click and no other. When the field there has no text,
// the clipboard keeps what it holds.
void CRowWindowController::copyData()
{
    for (const auto& row : m_pane.GetRows()) {
        CTraceRowRenderer* hit = nullptr;
        if (!row || !row->HitTest(m_rightClick.x, m_rightClick.y, hit))
            continue;
        const CString text = row->GetDataText(m_rightClick.x, m_rightClick.y, TRUE);
        if (!text.IsEmpty())
            platform::GetClipboard().SetText(text);
        return;
    }
}

// Finds out what lies under the point, lets ChooseContextMenu pick the menu and sets the state of
// its entries. It also stores the clicked cell or field, the menu point, the menu's number and the
// window's current position. RunCommand works from these, so this has to run before it.
int CRowWindowController::PrepareContextMenu(const wxPoint& point, rowmenus::CMenuModel& menu)
{
    using namespace rowmenus;
    m_menuPoint = point;
    const DWORD mask = levelMaskOf(m_pane);
    // This is a reference to the window's own current position, so each change below, the reset at
    // the end included, takes effect in the window.
    CTracePosition& current = m_window.GetCurrentPosition();
    current = m_window.PositionAt(point.x, point.y);
    current.SetLevelMask(mask);

    SRightClick click;
    click.viewerKind = m_items.GetViewerKind();
    click.x = point.x;
    click.y = point.y;
    click.clientRight = m_window.GetClientSize().x;
    click.horizontalScroll = m_pane.GetHScrollBar() ? m_pane.GetHScrollBar()->GetThumbPosition() : 0;
    click.positionNull = current.IsNull() != FALSE;
    CTraceRowRenderer* row = m_window.RowAt(point.y);
    CTraceRowRenderer* hit = nullptr;
    click.rowItemHit = row && row->HitTest(point.x, point.y, hit);
    // The cell is asked of the row or sub-row hit: a packet, transaction or
    // split inside an open transfer has cells of its own.
    CTraceRowRenderer* owner = hit ? hit : row;
    CCellEditor* cell = nullptr;
    // The row hit has to be tested first: without a row it is false, and the owner is then a null
    // pointer that must not be used.
    click.elementHit = click.rowItemHit && owner->GetCellAt(point.x, point.y, cell);
    m_click.Clear();
    m_click.position = current;
    // A field of a script's decoded tables under the point: its formats.
    // The tables hang under the row or under a split or transaction line
    // of an open transfer.
    std::vector<CTraceRowRenderer*> owners = {hit, row};
    if (auto* transfer = dynamic_cast<CTransferRowRenderer*>(row))
        for (int s = 0; s < transfer->GetSubRowCount(); ++s)
            if (CSplitRowRenderer* split = transfer->GetSubRow(s)) {
                owners.push_back(split);
                for (int t = 0; t < split->GetSubRowCount(); ++t)
                    owners.push_back(split->GetSubRow(t));
            }
    // The list may hold null pointers and the same row twice. The cast turns a null into a null,
    // which is passed over, and the search stops at the first field found, so neither does harm.
    for (CTraceRowRenderer* r : owners) {
        auto* rows = dynamic_cast<IItemRows*>(r);
        CHLDFieldBlockList* blocks = rows ? rows->GetDecodedBlocks() : nullptr;
        CString fieldId;
        CUDDScriptFieldFormats* formats = nullptr;
        BOOL multiByte = FALSE;
        if (blocks && blocks->FieldAtPoint(point.x, point.y, fieldId, formats, multiByte)) {
            click.decodedField = true;
            // A decoded field counts as a hit on the row even where HitTest found nothing. The
            // cell test has been made already, so this does not turn the field into a cell.
            click.rowItemHit = true;
            m_click.field.formats = formats;
            m_click.field.name = fieldId;
            m_click.field.hasByteOrder = multiByte != FALSE;
            break;
        }
    }
    if (click.elementHit && cell) {
        m_click.elementClicked = true;
        // The header may be that of the top row or that of the split, transaction or packet line
        // hit inside it, so the cell is compared with both.
        m_click.elementIsHeader = cell == &row->GetHeaderCell() || cell == &owner->GetHeaderCell();
        m_click.SetClickedCell(cell->GetCell());
    }
    // True only when there are rows both 10 pixels above and 10 pixels below: for a click at y
    // 100, rows at 90 and at 110.
    click.nearRows = m_window.RowAt(point.y - 10) && m_window.RowAt(point.y + 10);
    const SClickOutcome outcome = ChooseContextMenu(click);
    m_lastMenu = outcome.menu;
    if (outcome.moveYCursor) {
        m_window.SetYCursor(current);
        m_window.Redraw();
    }
    if (outcome.moveXCursor) {
        m_window.SetXCursor(current);
        m_window.Redraw();
    }
    menu = LoadMenu(outcome.menu);
    const bool selection = m_window.HasSelection() != FALSE;
    CPaneController* pane = PaneControllerOf(m_pane);
    switch (outcome.menu) {
    case kTraceBackgroundMenu: {
        SBackgroundState state;
        state.view.notHighSpeed = m_pane.IsNotHighSpeed() != FALSE;
        state.view.expandFlags = m_pane.GetExpandFlags();
        state.view.levelMask = static_cast<int>(mask);
        if (const CDisplaySettings* settings = m_pane.GetDisplaySettings())
            state.view.headerMode = settings->m_nHeaderMode;
        bool filteringOn = true;
        if (const CDisplaySettings* settings = m_pane.GetDisplaySettings())
            filteringOn = settings->m_nViewerFiltering != 0;
        // Port, address and endpoint entries need the trace's inventory. A pane without a trace
        // document passes on just whether filtering is on.
        if (auto* trace = dynamic_cast<CTraceViewerPane*>(&m_pane); trace && trace->GetTraceDocument())
            state.filtering =
                FilteringStateOf(trace->GetTraceDocument()->GetInventory(), m_pane.GetFilterSettings(), filteringOn);
        else
            state.filtering.filteringOn = filteringOn;
        state.hasSelection = selection;
        state.searchRunning = m_pane.IsSearchCommandRunning() != FALSE;
        state.nextSearchEnabled = pane && pane->GetSearch().IsNextEnabled();
        state.previousSearchEnabled = pane && pane->GetSearch().IsPreviousEnabled();
        PrepareBackgroundMenu(menu, state);
        break;
    }
    case kTraceCellMenu: {
        SCellState state = rowdisplay::CellMenuState(m_click, m_display);
        state.canCopyData = row && row->IsDataFieldAt(point.x, point.y, TRUE);
        state.canCopyItem = itemclipboard::CanCopyItem(m_items, current);
        state.hasSelection = selection;
        PrepareCellMenu(menu, state);
        break;
    }
    case kDecodedFieldMenu:
        PrepareFieldFormatMenu(menu, rowdisplay::FieldFormatState(m_click.field));
        break;
    default:
        m_window.PrepareOwnMenu(outcome.menu, menu);
        break;
    }
    // The reset comes last because the cursor moves and the cell menu's copy test above still need
    // the position.
    if (outcome.resetPosition) {
        current.Reset();
    }
    return outcome.menu;
}

// Shows the menu and runs the chosen command at once, while the details stored by
// PrepareContextMenu still belong to this click. A chooser function, when one is set, takes the
// place of the popup. Closing the popup without a choice gives -1, and only commands above 0 are
// run.
void CRowWindowController::ShowContextMenu(const wxPoint& point)
{
    rowmenus::CMenuModel menu;
    if (PrepareContextMenu(point, menu) == rowmenus::kNoMenu)
        return;
    int command = -1;
    if (m_chooseCommand) {
        command = m_chooseCommand(menu);
    } else {
        rowmenus::CCommandIdMap ids;
        std::unique_ptr<wxMenu> popup(rowmenus::BuildWxMenu(menu, ids));
        const int chosen = m_window.GetPopupMenuSelectionFromUser(*popup, point);
        command = chosen == wxID_NONE ? -1 : ids.ToCommand(chosen);
    }
    if (command > 0)
        RunCommand(command);
}

bool CRowWindowController::runAsViewCommand(int command)
{
    // Popup items that are the trace view's commands: carried out as the
    // view's menu command, so that the popup and the menus share one way.
    static constexpr std::pair<int, int> kViewCommands[] = {
        {rowmenus::kSaveAsText, 1003},          {rowmenus::kViewFullScreen, 33353},
        {rowmenus::kStatisticalReport, 33220}, {rowmenus::kDataReport, 33221},
        {rowmenus::kFilteringDialog, 33327},   {rowmenus::kShowWave, 33306},
        {rowmenus::kViewerDataReport, 33230},
    };
    // In each pair the first number is the popup's command and the second the view's own. On a
    // pane that is not a trace pane the result is false, and runViewerCommand goes on to its hook
    // table.
    for (const auto& [popup, own] : kViewCommands)
        if (popup == command)
            return SendToTraceView(m_pane, own);
    return false;
}

bool CRowWindowController::RunCommand(int command)
{
    // The viewer's handling first, then the window's own (the program
    // editor's editing commands).
    const bool viewer = runViewerCommand(command);
    // Both calls are made whatever the first returns. Joined in one expression with ||, the window
    // would no longer get a command that the viewer has already taken.
    const bool own = m_window.OnMenuCommand(command);
    return viewer || own;
}

bool CRowWindowController::runViewerCommand(int command)
{
    using namespace rowmenus;
    // An open drop-down list closes; its last choice stays applied.
    m_window.HideDropDown();
    // The handlers below are tried in order and the first that takes the command ends the search:
    // copy, display, filtering, levels, settings, view commands and last the hook table. The
    // pane's controller may be missing; its commands then do nothing but still count as taken.
    CPaneController* pane = PaneControllerOf(m_pane);
    if (command == kEditCopy)
        return Copy();
    if (rowdisplay::RunDisplayCommand(command, m_click, m_display)) {
        m_window.Refresh(false);
        return true;
    }
    if (auto* trace = dynamic_cast<CTraceViewerPane*>(&m_pane);
        trace && rowdisplay::RunFilterCommand(command, m_display,
                                              trace->GetTraceDocument() ? &trace->GetTraceDocument()->GetInventory()
                                                                        : nullptr)) {
        m_window.Refresh(false);
        return true;
    }
    // View Configuration's level items: the trace pane's level commands.
    if (auto* trace = dynamic_cast<CTraceViewerPane*>(&m_pane)) {
        switch (command) {
        case rowmenus::kShowTransfers:
            trace->OnShowHideTransfers();
            return true;
        case rowmenus::kShowSplits:
            trace->OnShowHideSplits();
            return true;
        case rowmenus::kShowTransactions:
            trace->OnShowHideTransactions();
            return true;
        default:
            break;
        }
    }
    if (command == kSetting) {
        m_pane.OnDisplayConfiguration();
        return true;
    }
    if (runAsViewCommand(command))
        return true;
    const SHookEntry entry = LookupHook(static_cast<UINT>(command));
    switch (entry.action) {
    case EHookAction::Copy:
        // The cell popup copies its row alone when the row is not selected;
        // the background popup names no row: it copies the selection.
        if (m_lastMenu == rowmenus::kTraceBackgroundMenu)
            CopySelection();
        else
            Copy();
        return true;
    case EHookAction::CopyData:
        copyData();
        return true;
    case EHookAction::GoToBookmark:
        if (pane)
            pane->OnGoToBookmark();
        return true;
    case EHookAction::Notes:
        if (pane)
            pane->OnSmpNotes();
        return true;
    case EHookAction::PaneCommand:
        // The numbers are the ids of the pane's buttons, so the popup and the buttons end in the
        // same methods. The four expand commands go to the pane unchanged.
        switch (entry.paneCommand) {
        case 2565:
            if (pane)
                pane->OnSearch();
            return true;
        case 2571:
            if (pane)
                pane->OnSearchNext();
            return true;
        case 2570:
            if (pane)
                pane->OnSearchPrevious();
            return true;
        case 2575:
        case 2576:
        case 2581:
        case 2584:
            m_pane.OnExpandCommand(entry.paneCommand);
            return true;
        default:
            return false;
        }
    case EHookAction::ItemCommand: {
        // Every row showing the current item carries the command out at
        // the menu point.
        const int index = viewer::TopIndexOf(m_window.GetCurrentPosition(), levelMaskOf(m_pane));
        for (const auto& row : m_pane.GetRows())
            if (row && row->GetRecordIndex() == index)
                row->OnContextCommand(command, m_menuPoint.x, m_menuPoint.y);
        // A bookmark set or removed goes into the trace's bookmark list.
        if (auto* trace = dynamic_cast<CTraceViewerPane*>(&m_pane); trace && command == rowmenus::kBookmarks)
            trace->SyncBookmark(m_window.GetCurrentPosition());
        m_window.Redraw();
        return true;
    }
    default:
        return false;
    }
}

// --- the filtering submenu ----------------------------------------------------------------------

rowmenus::SFilteringState FilteringStateOf(const CTraceInventory& inventory, const CSplitsFilterData& filter,
                                           bool filteringOn)
{
    constexpr int kKeepAliveEvent = 5;  // the inventory's event index of keep-alives
    constexpr int kSofPid = 4;          // the inventory's PID index of SOF (PID minus one)
    rowmenus::SFilteringState state;
    state.filteringOn = filteringOn;
    state.port1Traffic = inventory.IsPortPresent(1) != FALSE;
    state.port2Traffic = inventory.IsPortPresent(2) != FALSE;
    state.port1Hidden = filter.IsPortFiltered(1) != 0;
    state.port2Hidden = filter.IsPortFiltered(2) != 0;
    // This field of the menu state is filled from the NAKed transactions and belongs together with
    // nakHidden in the next line.
    state.otherKindPresent = inventory.HasNakTransactions() != FALSE;
    state.nakHidden = filter.GetHideNAKedTransactions() != 0;
    state.keepAlivePresent = inventory.IsEventPresent(kKeepAliveEvent) != FALSE;
    state.keepAliveHidden = filter.GetHideKeepAlives() != 0;
    state.sofPresent = inventory.IsPidPresent(kSofPid) != FALSE;
    state.sofHidden = filter.GetHideSOFs() != 0;
    // USB has 7-bit device addresses and 4-bit endpoint numbers, hence 128 and 16. Devices and
    // endpoints that do not occur in the trace get no entry. If device 3 has traffic on endpoints
    // 0 and 2 and the filter hides 2, its endpoints are {0, 2} and its hidden ones {2}.
    for (int address = 0; address < 128; ++address) {
        if (!inventory.IsAddressPresent(address))
            continue;
        rowmenus::SFilteringState::SDevice device;
        device.address = address;
        for (int endpoint = 0; endpoint < 16; ++endpoint) {
            if (!inventory.IsEndpointPresent(address, endpoint))
                continue;
            device.endpoints.push_back(endpoint);
            if (filter.IsEndpointFiltered(static_cast<BYTE>(address), static_cast<BYTE>(endpoint)))
                device.hiddenEndpoints.push_back(endpoint);
        }
        device.wholeDeviceHidden = filter.IsDeviceFiltered(static_cast<BYTE>(address), &inventory) != 0;
        // A device recorded without any endpoint is left out, since its submenu would have nothing
        // to list.
        if (!device.endpoints.empty())
            state.devices.push_back(std::move(device));
    }
    return state;
}

// --- attaching ---------------------------------------------------------------------------------

void AttachPane(CViewerPane& pane)
{
    // wxWidgets owns a client object: it is deleted with the pane, and also when another one is
    // set, so attaching a pane again replaces its controller and loses the last search pattern
    // kept there.
    pane.SetClientObject(new CPaneController(pane));
}

void AttachRowWindow(CViewerPane& pane, CViewerTransfers& window)
{
    // Owned by the window in the same way. The controller keeps references to both pane and
    // window, so the pane has to exist as long as the window is in use.
    window.SetClientObject(new CRowWindowController(pane, window));
}

// Null when no client object is set or when it is of another type, so callers have to test the
// result, as the popup commands do.
CPaneController* PaneControllerOf(CViewerPane& pane)
{
    return dynamic_cast<CPaneController*>(pane.GetClientObject());
}

CRowWindowController* RowControllerOf(CViewerTransfers& window)
{
    return dynamic_cast<CRowWindowController*>(window.GetClientObject());
}

} // namespace viewerwiring
