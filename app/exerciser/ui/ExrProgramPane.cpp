/*
 * Runs the exerciser's program editor: a canvas that edits the shown program through a builder and
 * an edit history, and a pane that owns the toolbar, the cursor and the rows. A command comes from
 * a button, a key or a menu, reaches the canvas's OnMenuCommand or a pane method, changes the
 * transfer list, and ends in FillRows, which rebuilds the row renderers from that list. Renderers
 * and transfers point at each other, so code that replaces or frees transfers calls ClearRows
 * first. The X cursor, the project settings and the list itself can be shared between panes, and
 * OnViewToggle therefore refreshes the other panes on the same list. Before the pane can edit,
 * OnInitDialog must have created the canvas and attached it.
 */
#include "app/exerciser/ui/ExrProgramPane.h"

#include "app/capture/TraceInventory.h"
#include "app/exerciser/ExrDialogRules.h"
#include "app/exerciser/ExrItemMarks.h"
#include "app/capture/TransferList.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/ExrProgram.h"
#include "app/render/TransferRowRenderer.h"
#include "app/tracedoc/TraceStatistics.h"
#include "app/tracedoc/TraceTextWriter.h"
#include "app/viewer/RowContextMenus.h"
#include "app/viewer/ViewerCommands.h"
#include "app/controls/NumericEdit.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

#include <algorithm>
#include <ctime>
#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/scrolbar.h>
#include <wx/spinctrl.h>
#include <wx/utils.h>

namespace {

using B = CExrProgramBuilder;

// Controls of the base that belong to the trace viewer only.
constexpr int kTraceOnlyControls[] = {2565, 2570, 2571, 2579, 2577, 2578, 2564, 2566, 2572,
                                      2574, 2580, 2581, 2567, 2582, 2584, 2575, 2576, 1098};

} // namespace

// Sent to the pane's parent by OnToggleMenuCommand; the event's int is 1 for automatic toggles and
// 0 for manual ones.
wxDEFINE_EVENT(EVT_EXR_TOGGLE_MODE, wxCommandEvent);

// --- the canvas -----------------------------------------------------------------------------

CExrProgramWnd::CExrProgramWnd() = default;
CExrProgramWnd::~CExrProgramWnd() = default;

// Points the builder and the history at the pane's present list and record. It runs when the
// canvas is created and again from AttachProgram, because both keep working on the list they were
// last given. A null pane only drops the link, after which GetProgramList returns null and the
// editing methods here do nothing.
void CExrProgramWnd::AttachProgramPane(CExrProgramPane* pane)
{
    m_pProgramPane = pane;
    if (!pane)
        return;
    AcceptItemDrops();
    // The editor kind doubles as the emulation flag: kind 1 is the device-emulation editor, as in
    // OnInitDialog.
    m_builder.SetEmulationFlag(pane->GetEditorKind());
    m_builder.SetTransferList(pane->GetProgramList());
    m_builder.SetProgram(pane->GetProgramRecord());
    if (pane->GetProgramRecord())
        m_builder.SetDataBlockList(pane->GetProgramRecord()->GetDataBlocks());
    m_history.Attach(pane->GetProgramList());
}

CTransferList* CExrProgramWnd::GetProgramList() const
{
    return m_pProgramPane ? m_pProgramPane->GetProgramList() : nullptr;
}

// Renders the whole program to text in memory before the file is touched, so the write is a single
// call. The error string is set only when false is returned, either for a missing program or for a
// failed write.
bool CExrProgramWnd::ExportToText(const CString& path, CString& error)
{
    CTransferList* program = GetProgramList();
    if (!program) {
        error = "There is no program to export.";
        return false;
    }
    // Stands in when the canvas has no display settings, so an export still works with default
    // formatting.
    static const CDisplaySettings defaults;
    const CDisplaySettings* settings = GetDisplaySettings();
    const std::string text = CTraceTextWriter(settings ? *settings : defaults).ListText(*program, std::time(nullptr));
    CFileException failure;
    if (platform::WriteFileReplacing(path.c_str(), text.data(), text.size(), &failure))
        return true;
    error.Format("The text file could not be written.\r\n%s", path.c_str());
    return false;
}

void CExrProgramWnd::markModified()
{
    if (wxDocument* doc = GetDocument())
        doc->Modify(true);
}

// Turns a menu command id into an item and puts it into the program as often as the repeat count
// says. Ids that are neither an add nor an insert are dropped before anything changes. The edit
// goes through the builder and the history in one target, and the document is marked modified only
// when the edit reports that it was done.
void CExrProgramWnd::AddOrInsert(int id)
{
    CExrProgramPane* pane = m_pProgramPane;
    CTransferList* list = GetProgramList();
    if (!pane || !list)
        return;
    const rowmenus::SItemCommand item = rowmenus::LookupItemCommand(id);
    if (item.action != rowmenus::kActionAdd && item.action != rowmenus::kActionInsert)
        return;
    // An open edit field is closed first, while the item it edits is still where the field expects
    // it.
    EndEditing();
    exreditor::SEditTarget target{list, &m_builder, &m_history, pane->GetExpandBits()};
    const int repeat = pane->GetRepeatCount();
    std::unique_ptr<wxBusyInfo> wait;
    // The wait window depends on the repeat count alone; the unique_ptr keeps it up for the length
    // of the edit.
    if (exreditor::ShowsWaitPopup(repeat))
        wait = std::make_unique<wxBusyInfo>(wxString(exreditor::kWaitText).Trim(false), this);
    wxBusyCursor busy;
    // Both ends of the marked range are reset, since the row keys they hold name rows as they
    // stood before the edit.
    m_markStart = viewer::SRowKey();
    m_markEnd = viewer::SRowKey();
    const exreditor::SAddResult result =
        exreditor::AddOrInsert(target, {item.action, item.family, item.code}, repeat, m_current);
    // Taken down before the result is examined, so the wait window is gone on the failure path as
    // well and does not cover the refresh.
    wait.reset();
    if (!result.done)
        return;
    markModified();
    pane->EnableUndoRedo();
    // The first item in an empty program gives the cursor something to stand on; in a program that
    // already had items the cursor stays where it was.
    if (result.becameNonEmpty) {
        pane->SetXCursor(result.cursor);
        m_current = result.cursor;
    }
    // Read again after the possible move above, so that the Delete button matches the final
    // cursor.
    const CTracePosition* x = pane->GetXCursor();
    pane->EnableDeleteButton(x && exreditor::CanDeleteAt(*list, *x) ? TRUE : FALSE);
    // After an Add the new items are brought into view.
    if (item.action == rowmenus::kActionAdd && m_pProgramPane->GetVScrollBar()) {
        wxScrollBar* bar = m_pProgramPane->GetVScrollBar();
        const int total = pane->GetTotalRowCount();
        const int page = std::max(1, exreditor::VisibleRowCount(GetClientSize().y, m_pSettings ? m_pSettings->m_nRowHeight : 35));
        // Scrolls only when rows lie below the window. With 40 rows, a thumb at 10 and a page of
        // 20, 40 > 30 holds and the bar is moved towards the end; with the thumb at 20, 40 > 40
        // fails and it stays. The position asked for is the total itself, left to
        // ClampScrollPosition to bring into range.
        if (total > bar->GetThumbPosition() + page)
            bar->SetScrollbar(exreditor::ClampScrollPosition(total, total, page), page, std::max(total + 1, page), page);
    }
    // FillRows takes its first row from the scroll bar's thumb, so the bar has to be set before
    // this call.
    pane->FillRows(TRUE, FALSE);
    SetFocus();
}

// Deletes the selected items or the one at the cursor and carries the outcome to the pane. It
// neither clears nor refills the rows: OnDeleteCommand does both around this call, and another
// caller would have to do the same because the rows hold pointers to the transfers.
void CExrProgramWnd::DeleteSelection()
{
    CExrProgramPane* pane = m_pProgramPane;
    CTransferList* list = GetProgramList();
    if (!pane || !list)
        return;
    wxBusyCursor busy;
    exreditor::SEditTarget target{list, &m_builder, &m_history, pane->GetExpandBits()};
    exreditor::SDeleteState state;
    state.current = m_current;
    // Mask 15 sets the four low level bits, the same mask SetXCursor puts on the pane's cursor, so
    // the two positions are given at the same depth.
    state.current.SetLevelMask(15);
    if (const CTracePosition* x = pane->GetXCursor())
        state.xCursor = *x;
    state.marked = exreditor::ProgramPosition(-1);
    // Only the index of each selected row key is handed on; the edit rules work without the
    // viewer's own types.
    for (const viewer::SRowKey& key : GetSelection())
        state.selection.push_back(key.index);
    const exreditor::SDeleteResult result = exreditor::DeleteSelection(target, state);
    if (!result.deleted)
        return;
    // The selection names items by index, and after a delete those indexes may belong to other
    // items or to none.
    m_selection.Clear();
    markModified();
    pane->SetXCursor(result.xCursor);
    m_current = result.current;
    pane->EnableDeleteButton(result.deleteEnabled ? TRUE : FALSE);
    pane->EnableUndoRedo();
    // The edit asks for Add mode itself, for instance when there is no longer an item to insert
    // before.
    if (result.switchToAdd)
        pane->SetAddMode(1);
}

// Works at the canvas's current position, the item under the last click or popup, and not at the X
// cursor. The CanInsertDataStage test comes first so that a refused command leaves the history and
// the modified mark alone.
void CExrProgramWnd::InsertDataStage()
{
    CExrProgramPane* pane = m_pProgramPane;
    CTransferList* list = GetProgramList();
    if (!pane || !list || !exreditor::CanInsertDataStage(*list, m_current))
        return;
    exreditor::SEditTarget target{list, &m_builder, &m_history, pane->GetExpandBits()};
    if (!exreditor::InsertDataStage(target, m_current, pane->GetRepeatCount()))
        return;
    markModified();
    pane->EnableUndoRedo();
    pane->FillRows(TRUE, FALSE);
}

// Returns TRUE when the toggles are right and also when there is no program to check. On a wrong
// toggle the cursor moves to the position the check reported and that position is scrolled into
// view, so the answer is visible even to callers that ignore the result.
BOOL CExrProgramWnd::CheckDataToggles()
{
    CTransferList* list = GetProgramList();
    if (!list || !m_pProgramPane)
        return TRUE;
    CTracePosition wrong = exreditor::ProgramPosition(-1);
    if (exreditor::CheckDataToggles(*list, wrong))
        return TRUE;
    m_pProgramPane->SetXCursor(wrong);
    m_pProgramPane->ShowPosition(wrong, 0);
    return FALSE;
}

void CExrProgramWnd::CorrectDataToggles(int mode)
{
    CTransferList* list = GetProgramList();
    if (!list || !m_pProgramPane)
        return;
    // Rows are refilled and the document marked only when the correction reports a change.
    if (exreditor::CorrectDataToggles(*list, mode)) {
        m_pProgramPane->FillRows(TRUE, FALSE);
        markModified();
    }
}

// Carries out one menu command and tells whether it was taken. Commands are tried in three stages:
// the cases named here, then the refresh commands, then the add and insert ids that
// LookupItemCommand recognises. False means that none of them applied and the caller may handle
// the command.
bool CExrProgramWnd::OnMenuCommand(int command)
{
    using namespace rowmenus;
    CExrProgramPane* pane = m_pProgramPane;
    if (!pane)
        return false;
    switch (command) {
    case kStartLoop:
    case kEndLoop:
    case kBookmarks:
    case kRetry:
    case kHasEOP:
    case kHasBitStuff:
        // The rows carried the option out; the program shows it.
        pane->FillRows(TRUE, FALSE);
        markModified();
        return true;
    case kDelete:
        pane->OnDeleteCommand();
        return true;
    case kViewFullScreen:
        pane->ToggleFullScreen();
        return true;
    case kAutoToggle:
    // The pane turns these two into an event for its parent, so the toggle mode changes outside
    // the canvas.
    case kManualToggle:
        // The device-emulation editor's toggle mode is its owner's to keep.
        if (pane->GetEditorKind() != 1)
            return false;
        pane->OnToggleMenuCommand(command);
        return true;
    case kCheckDataToggles:
        CheckDataToggles();
        return true;
    case kCorrectData0:
    case kCorrectData1:
    case kCorrectFirstData:
        // The mode is the command's distance from kCorrectData0, so the three correction ids must
        // stay in the order that CorrectDataToggles's modes expect.
        CorrectDataToggles(command - kCorrectData0);
        return true;
    case kInsertDataStage:
        InsertDataStage();
        return true;
    case kPaste:
        Paste(TRUE);
        return true;
    case kImportProgram:
        pane->ImportSampleFile();
        return true;
    case kBitWidth:
        EditBitWidth();
        return true;
    case kAdvancedRefresh:
        AdvancedRefresh();
        return true;
    case kUseDataBlock:
    case kIgnoreDataBlock:
        // The option belongs to a whole transfer, so only the transfer index of the current
        // position counts. The command is reported as taken even when no transfer is there.
        if (CTransferList* list = GetProgramList())
            if (CUSBTransfer* t = list->GetAt(m_current.GetTransferIndex())) {
                t->SetUseDataBlock(command == kUseDataBlock ? TRUE : FALSE);
                pane->FillRows(TRUE, FALSE);
            }
        return true;
    default:
        if (RunRefreshCommand(command))
            return true;
        break;
    }
    const SItemCommand item = LookupItemCommand(command);
    if (item.action == kActionAdd || item.action == kActionInsert) {
        AddOrInsert(command);
        return true;
    }
    return false;
}

const std::vector<int>& CExrProgramWnd::LaterCommands()
{
    static const std::vector<int> later;
    return later;
}

// Fills in the state of the cell menu or the background menu from the item at the current
// position, lets the menu rules apply it, and then adjusts single entries. Other menus are left
// untouched, as is the model when there is no program.
void CExrProgramWnd::PrepareOwnMenu(int menu, rowmenus::CMenuModel& model)
{
    using namespace rowmenus;
    CExrProgramPane* pane = m_pProgramPane;
    CTransferList* list = GetProgramList();
    if (!pane || !list)
        return;
    const CTracePosition& p = m_current;
    // Speed 0 is high speed; other values count as full or low speed throughout the editor.
    const bool notHigh = pane->GetProgramSpeed() != 0;
    if (menu == kProgramCellMenu) {
        SProgramCellState state;
        const CUSBTransfer* transfer = list->GetAt(p.GetTransferIndex());
        state.canCopyItem = transfer != nullptr;
        state.hasSelection = HasSelection() != FALSE;
        // An item counts as editable when the builder would allow it to be deleted.
        state.canEditItem = transfer && m_builder.IsCommandEnabled(p.GetTransferIndex(), p.GetSplitIndex(),
                                                                   p.GetTransactionIndex(), p.GetPacketIndex(),
                                                                   B::CommandDelete);
        state.notHighSpeed = notHigh;
        state.ownerMode = pane->GetEditorKind();
        state.fixedSpeedBoard = pane->IsFixedSpeedBoard() != FALSE;
        state.dataStage.packetLevel = p.GetPacketIndex() >= 0;
        state.dataStage.transferExists = transfer != nullptr;
        state.dataStage.transferKind = transfer ? transfer->GetType() : 0;
        state.dataStage.namesTransaction = p.GetTransactionIndex() >= 0;
        state.dataStage.namesSplit = p.GetSplitIndex() >= 0;
        state.dataStage.splitIndex = p.GetSplitIndex();
        // A split index below zero means the position names the transfer itself and not a part of
        // it; data blocks are offered only there.
        state.dataBlockTransfer = transfer && p.GetSplitIndex() < 0;
        state.usesDataBlock = transfer && transfer->GetDataPattern().UsesDataBlock();
        const exreditor::SItemMarks marks = exreditor::ItemMarksAt(*list, p);
        // Asks the builder whether a command is allowed at a position, with the position taken
        // apart into the four indexes the builder expects.
        auto isEnabledAt = [&](const CTracePosition& at, int command) {
            return m_builder.IsCommandEnabled(at.GetTransferIndex(), at.GetSplitIndex(), at.GetTransactionIndex(),
                                              at.GetPacketIndex(), command) != FALSE;
        };
        state.item.found = marks.found;
        state.item.bookmark = marks.bookmark;
        state.item.loopStart = marks.loopStart;
        state.item.loopEnd = marks.loopEnd;
        state.item.isTransaction = marks.transaction;
        state.item.retrySet = marks.retry;
        state.dataPacket = marks.packet;
        state.hostPacket = marks.hostPacket;
        state.hasEOP = marks.eop;
        state.hasBitStuff = marks.bitStuff;
        state.item.retryAllowed = isEnabledAt(p, B::CommandRetry);
        PrepareProgramCellMenu(model, state);
        // The program-editing options are the builder's to allow at the
        // item under the click; the loops only on an item.
        const bool onItem = marks.found;
        // These calls come after PrepareProgramCellMenu because they replace what it set for the
        // same entries; in the other order the builder's answer would be lost.
        model.Enable(kStartLoop, onItem && isEnabledAt(p, B::CommandStartLoop));
        model.Enable(kEndLoop, onItem && isEnabledAt(p, B::CommandEndLoop));
        model.Enable(kRetry, isEnabledAt(p, B::CommandRetry));
        model.Enable(kHasEOP, isEnabledAt(p, B::CommandHasEOP));
        model.Enable(kHasBitStuff, isEnabledAt(p, B::CommandHasBitStuff));
        model.Enable(kBitWidth, isEnabledAt(p, B::CommandBitWidth));
    } else if (menu == kProgramBackgroundMenu) {
        SProgramBackgroundState state;
        state.fullScreen = pane->IsFullScreen() != FALSE;
        state.expandFlags = pane->GetExpandFlags();
        state.notHighSpeed = notHigh;
        state.hasSelection = HasSelection() != FALSE;
        state.ownerMode = pane->GetEditorKind();
        state.autoToggle = pane->IsAutoToggle();
        state.fixedSpeedBoard = pane->IsFixedSpeedBoard() != FALSE;
        PrepareProgramBackgroundMenu(model, state);
    } else {
        return;
    }
    for (int id : LaterCommands())
        model.Enable(id, false);
    // Paste depends on what can be pasted now and not on the item clicked, so both menus share
    // this last step.
    model.Enable(kPaste, CanPasteItems());
}

// Gives the double click to the first row that contains the point. If the row's height in rows
// changed, the rows below must move and the pane is refilled; otherwise a repaint is enough.
void CExrProgramWnd::OnDoubleClick(UINT flags, const CPoint& point)
{
    if (!m_pPane)
        return;
    // A left double click with Ctrl held is ignored, leaving rows and selection as they are.
    if ((flags & viewer::kMouseLeft) && (flags & viewer::kMouseControl))
        return;
    for (auto& row : m_pPane->GetRows()) {
        if (!row)
            continue;
        CTraceRowRenderer* hit = nullptr;
        if (!row->HitTest(point.x, point.y, hit))
            continue;
        const int before = row->GetRowCount();
        row->OnRowDoubleClick(flags, point.x, point.y);
        if (row->GetRowCount() != before)
            m_pPane->FillRows(TRUE, FALSE);
        else
            Redraw();
        // The loop must end here: FillRows clears the rows, so neither the loop's iterator nor the
        // row may be used after it.
        return;
    }
    // Reached only when no row was hit; a double click on the empty background drops the
    // selection.
    m_selection.Clear();
    Redraw();
}

// --- the pane -------------------------------------------------------------------------------

namespace {

// The program panes alive: two pages may edit one project's program, and a
// page that puts other transfers in the program's place tells the others.
std::vector<CExrProgramPane*>& liveProgramPanes()
{
    // A function-local static is built on first use, so a pane can register whatever the order in
    // which static objects are initialised.
    static std::vector<CExrProgramPane*> panes;
    return panes;
}

} // namespace

// The pane keeps plain pointers to the program, the record and the endpoints and deletes none of
// them here; their owner must keep them alive or call ReleaseProgram. The canvas is not created
// until OnInitDialog, which is why the methods below test m_pCanvas.
CExrProgramPane::CExrProgramPane(wxDocument* document, CTransferList* program, CExrProgram* record,
                                 CEndpointTable* endpoints)
    : CViewerPane(document, nullptr, nullptr, 1), m_pProgram(program), m_pRecord(record), m_pEndpoints(endpoints)
{
    m_bAutoRefresh = TRUE;
    // An unset position, used as the cursor as long as the pane has no record to hold one.
    m_ownCursor = exreditor::ProgramPosition(-1);
    liveProgramPanes().push_back(this);
}

CExrProgramPane::~CExrProgramPane()
{
    // The pane leaves the registry first, so othersOnProgram in another pane can no longer return
    // it; then its rows go.
    auto& panes = liveProgramPanes();
    panes.erase(std::remove(panes.begin(), panes.end(), this), panes.end());
    ClearRows();
}

// Panes are matched by the address of the transfer list, so two panes with equal but separate
// programs do not count. Without a program the result is empty, which keeps two panes with null
// lists from matching.
std::vector<CExrProgramPane*> CExrProgramPane::othersOnProgram() const
{
    std::vector<CExrProgramPane*> others;
    if (m_pProgram)
        for (CExrProgramPane* pane : liveProgramPanes())
            if (pane != this && pane->m_pProgram == m_pProgram)
                others.push_back(pane);
    return others;
}

// Presents the program to the search as a one-page trace. The statistics and the inventory are
// created on first use and kept, and the pane owns the returned inventory: it stays valid until
// ReleaseProgram or the end of the pane.
CTraceInventory* CExrProgramPane::PrepareSearchInventory()
{
    if (!m_pProgram)
        return nullptr;
    if (!m_pStatistics) {
        m_pStatistics = std::make_unique<CTraceStatistics>();
        m_pSearchInventory = std::make_unique<CTraceInventory>();
    }
    // Refilled on each call, because the program may have been edited since the last search. The
    // program is page 0, the only page GetTransfer answers for.
    m_pStatistics->RemoveAll();
    m_pStatistics->Reset(1);
    m_pStatistics->AddPage(0, m_pProgram);
    m_pSearchInventory->SetDelegate(m_pStatistics.get());
    return m_pSearchInventory.get();
}

// Switches the pane to another program, with or without project settings. Without settings the
// record and endpoints stay as they are and the view flag falls back to the pane's own. Rows of
// the earlier program are not cleared here.
void CExrProgramPane::AttachProgram(CTransferList* list, CAnalPrjSettings* settings)
{
    m_pProgram = list;
    m_pPrjSettings = settings;
    // A pointer and not a copy: OnViewToggle writes through it, so toggling the view changes the
    // project's own setting. The settings must outlive the pane's use of them.
    m_pViewFlag = settings ? &settings->m_nTransferView : &m_nOwnTransferView;
    if (settings) {
        m_pRecord = &settings->m_exrProgram;
        m_pEndpoints = &settings->m_endpoints;
        AttachProjectSettings(settings);
    }
    // Before OnInitDialog there is no canvas yet; that method then attaches it to the program
    // stored here.
    if (m_pCanvas)
        m_pCanvas->AttachProgramPane(this);
}

// Lets go of the program and its settings. The rows and the statistics go first, because they were
// given the transfers that the pointers below lead to, and the view flag returns to the pane's own
// so that it no longer points into the settings.
void CExrProgramPane::ReleaseProgram()
{
    ClearRows();
    m_pSearchInventory.reset();
    m_pStatistics.reset();
    m_pProgram = nullptr;
    m_pRecord = nullptr;
    m_pEndpoints = nullptr;
    m_pPrjSettings = nullptr;
    m_pViewFlag = &m_nOwnTransferView;
    AttachProjectSettings(nullptr);
}

BOOL CExrProgramPane::IsDeviceEmulationProgram() const
{
    return m_pPrjSettings && m_pPrjSettings->m_bDeviceEmulation ? TRUE : FALSE;
}

void CExrProgramPane::SetDeviceEmulationProgram(BOOL on)
{
    if (m_pPrjSettings)
        m_pPrjSettings->m_bDeviceEmulation = on ? 1 : 0;
}

BYTE CExrProgramPane::GetProgramSpeed() const
{
    // Without a record the speed reads as 1, so the editor behaves as for full or low speed.
    return m_pRecord ? m_pRecord->GetSpeed() : 1;
}

int CExrProgramPane::GetRepeatCount() const
{
    // The value is clamped on reading as well as on writing, so callers get a count from 1 to
    // kMaxRepeat, and 1 before the spin control exists.
    return m_pRepeat ? std::clamp(m_pRepeat->GetValue(), 1, exreditor::kMaxRepeat) : 1;
}

void CExrProgramPane::SetRepeatCount(int count)
{
    if (m_pRepeat)
        m_pRepeat->SetValue(std::clamp(count, 1, exreditor::kMaxRepeat));
}

BOOL CExrProgramPane::IsFixedSpeedBoard() const
{
    return m_bFixedSpeedBoard;
}

void CExrProgramPane::enableButton(int id, bool on)
{
    if (wxWindow* w = GetControl(id))
        w->Enable(on);
}

// Builds the editor on top of the base pane. The base comes first because the code below uses its
// settings and looks up its controls; then the canvas, then the speed and repeat controls, and
// only then the editor setup, which reads and adjusts what was created before it.
bool CExrProgramPane::OnInitDialog()
{
    const bool result = CViewerPane::OnInitDialog();
    m_pSettings->SetViewerKind(kProgramEditor);
    m_pSettings->SetTraceMode(FALSE);
    m_pSettings->m_nVisibleLevels = 15;
    m_pSettings->MakePacketFieldsEditable();

    auto* canvas = new CExrProgramWnd;
    canvas->Create(this, IdRowWindow, wxPoint(0, 0), wxSize(50, 50), wxBORDER_SIMPLE | wxTAB_TRAVERSAL | wxWANTS_CHARS);
    m_pCanvas = canvas;
    SetRowWindow(canvas);
    canvas->AttachPane(this);
    canvas->CreateChildControls();
    // From here on the canvas's builder and history know the program; setupEditor and
    // ClearEditHistory below depend on that.
    canvas->AttachProgramPane(this);
    canvas->InstallBitWidthHook();

    m_pSpeed = new wxChoice(this, IdSpeedCombo);
    m_pSpeed->Append("High Speed");
    m_pSpeed->Append("Full/Low Speed");
    // Entry 0 is high speed and entry 1 covers the other speeds, the mapping OnSpeedChosen applies
    // in reverse.
    m_pSpeed->SetSelection(GetProgramSpeed() == 0 ? 0 : 1);
    m_pSpeed->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { OnSpeedChosen(e.GetSelection()); });
    m_pRepeat = new wxSpinCtrl(this, IdRepeat, "1", wxDefaultPosition, wxSize(70, -1), wxSP_ARROW_KEYS, 1,
                               exreditor::kMaxRepeat, 1);
    m_pRepeat->SetToolTip("Repeat Count");
    m_controls[IdSpeedCombo] = m_pSpeed;
    m_controls[IdRepeat] = m_pRepeat;

    const int ownButtons[] = {IdPacketPopup, IdEventPopup,       IdTransactionPopup, IdSplitPopup,
                              IdTransferPopup, IdUndo,           IdRedo,             IdViewToggle,
                              IdAddInsertToggle, IdDelete,       IdEndpoints,        kFullViewButton,
                              IdRefreshMenu};
    for (int id : ownButtons)
        if (wxWindow* w = GetControl(id))
            w->Bind(wxEVT_BUTTON, &CExrProgramPane::onToolButton, this);
    // The char hook sees a key before the focused child window does, so shortcuts work while the
    // canvas or a button has the focus. Keys the editor does not take are skipped on to that
    // child.
    Bind(wxEVT_CHAR_HOOK, &CExrProgramPane::onCharHook, this);
    // Labels of the editor's own buttons.
    const std::pair<int, const char*> labels[] = {{int(IdPacketPopup), "P"},   {IdEventPopup, "E"}, {IdTransactionPopup, "T"},
                                                  {IdSplitPopup, "S"},    {IdTransferPopup, "X"}, {IdUndo, "U"},
                                                  {IdRedo, "R"},          {IdViewToggle, "V"}, {IdAddInsertToggle, "A"},
                                                  {IdDelete, "D"},        {kFullViewButton, "F"}, {int(IdEndpoints), "EP"},
                                                  {int(IdRefreshMenu), "RF"}};
    // The cast leaves out missing controls and controls that are not wxButton.
    for (const auto& [id, label] : labels)
        if (auto* b = dynamic_cast<wxButton*>(GetControl(id)))
            b->SetLabel(label);
    if (auto* w = GetControl(IdUndo))
        w->SetToolTip("Undo(Ctrl+Z)");
    if (auto* w = GetControl(IdRedo))
        w->SetToolTip("Redo(Ctrl+Y)");

    if (m_nEditorKind == 1)
        SetupEmulationEditor();
    else
        SetupHostEditor();
    // Recorded steps are dropped and Undo and Redo start out disabled.
    ClearEditHistory();
    CalcLayout();
    MoveChildren();
    // Settings that say split view get the program expanded split by split.
    if (*m_pViewFlag == 0) {
        *m_pViewFlag = 1;
        // OnViewToggle flips the flag, so it was raised to 1 just before: a stored 0 becomes 1,
        // the toggle returns it to 0, and SetSplitView(FALSE) expands the program. Calling the
        // toggle with 0 would collapse it instead.
        OnViewToggle();
    }
    FillRows(TRUE, FALSE);
    return result;
}

// Must run again whenever buttons are shown or hidden, since hidden ones take no place in the row;
// setupEditor ends with it.
void CExrProgramPane::layoutToolbar()
{
    // One row: the shown buttons, the speed box and the repeat count, all
    // of the height of the tallest, so that the rows start below them.
    int height = 22;
    for (wxWindow* w : {static_cast<wxWindow*>(m_pSpeed), static_cast<wxWindow*>(m_pRepeat)})
        if (w)
            height = std::max(height, w->GetBestSize().y);
    int x = 0;
    for (const auto& [id, window] : m_controls) {
        (void)id;
        // Each shown button takes 40 pixels and a gap of 1, so three of them stand at 0, 41 and 82
        // and leave x at 123.
        if (window && dynamic_cast<wxButton*>(window) && window->IsShown()) {
            window->SetSize(x, 0, 40, height);
            x += 41;
        }
    }
    // The box gets 4 pixels of space on either side. With x at 123 and a box 100 wide it stands at
    // 127, and the repeat count follows at 231.
    if (m_pSpeed) {
        m_pSpeed->SetSize(x + 4, 0, -1, height);
        x += m_pSpeed->GetSize().x + 8;
    }
    if (m_pRepeat)
        m_pRepeat->SetSize(x, 0, -1, height);
    // The base's layout is computed again after the toolbar has its final height.
    CalcLayout();
    MoveChildren();
}

void CExrProgramPane::SetupHostEditor()
{
    setupEditor(false);
}

void CExrProgramPane::SetupEmulationEditor()
{
    // Set before setupEditor, which passes the flag on to the builder.
    m_bAutoRefresh = TRUE;
    setupEditor(true);
}

// Brings the builder, the buttons and the speed box in line with the program's speed and the kind
// of editor. It can be repeated, and it is: OnSpeedChosen and LoadCommandProgram run it after
// changing the speed, so the speed must be stored before the call.
void CExrProgramPane::setupEditor(bool emulationEditor)
{
    if (m_pCanvas) {
        CExrProgramBuilder& builder = m_pCanvas->GetBuilder();
        builder.SetAutoRefresh(m_bAutoRefresh ? 1 : 0);
        // The builder receives the address of the project's field, so both work on one value; the
        // settings have to stay alive while the builder holds it.
        if (m_pPrjSettings)
            builder.SetSpeedCodeTarget(&m_pPrjSettings->m_dwSpeedItemCode);
        if (m_pRecord)
            builder.SetDataBlockList(m_pRecord->GetDataBlocks());
    }
    for (int id : kTraceOnlyControls)
        if (wxWindow* w = GetControl(id))
            w->Hide();
    for (int id : {IdLabelXT, IdLabelYT, IdLabelXY})
        if (wxWindow* w = GetControl(id))
            w->Hide();
    const bool notHigh = GetProgramSpeed() != 0;
    // Splits exist only at high speed, so the split popup needs speed 0 and a program that is not
    // for device emulation. FillRows repeats this test at each refresh.
    enableButton(IdSplitPopup, !notHigh && !IsDeviceEmulationProgram());
    enableButton(IdEndpoints, !IsDeviceEmulationProgram());
    if (wxWindow* w = GetControl(IdRefreshMenu))
        w->Show(!IsDeviceEmulationProgram());
    // Two different questions are asked here: the kind of editor, and whether the project's
    // program is for device emulation. The second branch serves such a program opened in the
    // ordinary editor.
    if (emulationEditor) {
        // Items come from the transaction popup alone; button 2563 opens
        // the data-toggle menu.
        for (int id : {IdPacketPopup, IdEventPopup, IdSplitPopup, IdTransferPopup})
            enableButton(id, false);
        enableButton(IdTransactionPopup, true);
        enableButton(IdViewToggle, false);
        enableButton(kFullViewButton, true);
        if (auto* b = dynamic_cast<wxButton*>(GetControl(kFullViewButton))) {
            b->SetLabel("T");
            b->SetToolTip(kToggleTip);
        }
    } else if (IsDeviceEmulationProgram()) {
        enableButton(IdTransferPopup, false);
        enableButton(kFullViewButton, false);
        // Records the timing item that fits the speed, in the same field the builder was pointed
        // at above.
        if (m_pPrjSettings)
            m_pPrjSettings->m_dwSpeedItemCode =
                GetProgramSpeed() == 0 ? B::CommandHighSpeedTiming : B::CommandFullSpeedTiming;
    } else {
        enableButton(IdViewToggle, m_nEditorKind == 0);
    }
    // A fresh setup starts in Add mode, which needs no item at the cursor.
    SetAddMode(1);
    if (m_pSpeed) {
        m_pSpeed->SetSelection(GetProgramSpeed() == 0 ? 0 : 1);
        m_pSpeed->Show();
    }
    layoutToolbar();
}

// Any value but 0 means Add. The mode is read when a popup is prepared, where it decides between
// add and insert command ids.
void CExrProgramPane::SetAddMode(int mode)
{
    m_nAddMode = mode ? 1 : 0;
    if (auto* b = dynamic_cast<wxButton*>(GetControl(IdAddInsertToggle))) {
        b->SetLabel(m_nAddMode ? "A" : "I");
        b->SetToolTip(m_nAddMode ? "Add/Insert Toggle Button (Add)" : "Add/Insert Toggle Button (Insert)");
    }
}

// Going from Add to Insert needs an item at the cursor to insert before; going back to Add is
// always allowed, so the editor cannot get stuck in Insert mode when the cursor's item is gone.
void CExrProgramPane::ToggleAddMode()
{
    if (m_pCanvas)
        m_pCanvas->EndEditing();
    const CTracePosition* x = GetXCursor();
    const bool named = x && m_pProgram && exreditor::CanDeleteAt(*m_pProgram, *x);
    if (named || m_nAddMode == 0)
        SetAddMode(m_nAddMode ? 0 : 1);
}

void CExrProgramPane::EnableUndoRedo()
{
    if (!m_pCanvas)
        return;
    CExrEditHistory* history = m_pCanvas->GetEditHistory();
    enableButton(IdUndo, history->CanUndo() != FALSE);
    enableButton(IdRedo, history->CanRedo() != FALSE);
}

// Used where the program is replaced as a whole, since the recorded steps refer to transfers that
// are no longer in it.
void CExrProgramPane::ClearEditHistory()
{
    if (!m_pCanvas)
        return;
    CExrEditHistory* history = m_pCanvas->GetEditHistory();
    history->Clear(CExrEditHistory::UndoStack);
    history->Clear(CExrEditHistory::RedoStack);
    enableButton(IdUndo, false);
    enableButton(IdRedo, false);
}

// Puts the pane in step with the program after a step was undone or redone: buttons first, then
// timing, cursor, mode, rows and the modified mark. The rows were cleared by undoOrRedo and are
// filled again here.
void CExrProgramPane::afterUndoRedo(int stepAction)
{
    EnableUndoRedo();
    if (m_pCanvas) {
        CExrProgramBuilder& builder = m_pCanvas->GetBuilder();
        // Five times -1 names no insert position, so the item added below is not tied to the place
        // of an earlier insert.
        builder.SetInsertPosition(-1, -1, -1, -1, -1);
        if (exreditor::RetimeAfterUndo(stepAction)) {
            // Uses the stored speed code only when it lies in the range of timing commands; for
            // another value, such as 0 when it was never set, the program is renumbered instead.
            // The test relies on the timing commands being numbered from full speed up to high
            // speed.
            const DWORD code = builder.GetSpeedCode();
            builder.AddItem(code >= B::CommandFullSpeedTiming && code <= B::CommandHighSpeedTiming ? static_cast<int>(code)
                                                                                                    : B::CommandRenumber,
                            -1, -1);
        }
    }
    if (!m_pProgram)
        return;
    const exreditor::SCursorAfterUndo after =
        exreditor::CursorAfterUndoRedo(*m_pProgram, m_pCanvas->GetEditHistory()->GetCursor());
    SetXCursor(after.cursor);
    EnableDeleteButton(after.deleteEnabled ? TRUE : FALSE);
    if (after.switchToAdd)
        SetAddMode(1);
    // With Add mode requested the rows are simply refilled; otherwise ShowPosition scrolls to the
    // restored cursor and ends in FillRows itself.
    if (after.switchToAdd)
        FillRows(TRUE, FALSE);
    else
        ShowPosition(after.cursor, 0);
    if (wxDocument* doc = GetDocument())
        doc->Modify(true);
}

// Reads the newest step only to learn its action. The value is passed on by copy, so the step
// pointer is not needed once Execute has changed the stacks.
void CExrProgramPane::Undo()
{
    if (!m_pCanvas)
        return;
    m_pCanvas->EndEditing();
    CExrEditHistory* history = m_pCanvas->GetEditHistory();
    const CExrEditHistory::SStep* step = history->GetNewestStep();
    if (!step)
        return;
    undoOrRedo(CExrEditHistory::ActionUndo, step->action);
}

void CExrProgramPane::Redo()
{
    if (!m_pCanvas)
        return;
    CExrEditHistory* history = m_pCanvas->GetEditHistory();
    const CExrEditHistory::SStep* step = history->GetNextRedoStep();
    if (!step)
        return;
    undoOrRedo(CExrEditHistory::ActionRedo, step->action);
}

void CExrProgramPane::undoOrRedo(int historyAction, int stepAction)
{
    // The step puts other transfers in the program's place and frees those
    // the rows show: the rows let go of them first (each row detaches its
    // transfer as it goes), and come back when the step is refused.
    ClearRows();
    // A refused step leaves the cursor, the buttons and the modified mark alone; only the cleared
    // rows have to be brought back.
    if (!m_pCanvas->GetEditHistory()->Execute(historyAction, -1, -1, nullptr, m_ownCursor)) {
        FillRows(TRUE, FALSE);
        return;
    }
    afterUndoRedo(stepAction);
}

// Deletes the selection or, without one, the item at the cursor. On an empty program it just
// disables the Delete button.
void CExrProgramPane::OnDeleteCommand()
{
    if (!m_pCanvas || !m_pProgram)
        return;
    if (m_pProgram->GetCount() == 0) {
        EnableDeleteButton(FALSE);
        return;
    }
    m_pCanvas->EndEditing();
    const CTracePosition* x = GetXCursor();
    // Decided before the rows are cleared, while selection and cursor still describe what the user
    // sees.
    const bool canDelete = m_pCanvas->HasSelection() || (x && exreditor::CanDeleteAt(*m_pProgram, *x));
    // The deletion frees transfers that the rows point to, so the rows must be gone before it
    // starts.
    ClearRows();
    if (canDelete)
        m_pCanvas->DeleteSelection();
    else
        EnableDeleteButton(FALSE);
    // Runs whether or not something was deleted, because the rows were cleared in either case.
    FillRows(TRUE, FALSE);
}

// Rebuilds the program in its other form: TRUE collapses it to whole transfers, FALSE expands it
// split by split. The rows must already be cleared, which OnViewToggle does for this pane and for
// the others on the same list.
void CExrProgramPane::SetSplitView(BOOL transferView)
{
    if (!m_pCanvas || !m_pProgram || !m_pRecord)
        return;
    // Steps recorded in one form do not fit the transfers of the other.
    ClearEditHistory();
    CExrProgramBuilder& builder = m_pCanvas->GetBuilder();
    builder.SetTransferList(m_pProgram);
    if (transferView) {
        builder.CollapseToTransfers(&m_pRecord->GetTransfers());
    } else {
        // The unexpanded program is saved in the record before the expansion rewrites the list;
        // the record's transfers are also what the collapse is given later.
        m_pRecord->GetTransfers().Copy(*m_pProgram);
        builder.ExpandToSplits(&m_pRecord->GetTransfers());
    }
}

// Switches between transfer view (flag 1) and split view (flag 0). Rows are cleared in this pane
// and its companions before the rebuild and filled afterwards; the flag is flipped before
// SetSplitView because that call takes the new value.
void CExrProgramPane::OnViewToggle()
{
    wxBusyCursor busy;
    ClearRows();
    // The toggle rebuilds the program's transfers: other pages over the same
    // program let go of the rows that show the old ones, and show the new.
    const std::vector<CExrProgramPane*> others = othersOnProgram();
    for (CExrProgramPane* other : others)
        other->ClearRows();
    if (m_pCanvas)
        m_pCanvas->EndEditing();
    *m_pViewFlag = *m_pViewFlag ? 0 : 1;
    SetSplitView(*m_pViewFlag ? TRUE : FALSE);
    // Whole transfers can be added only in transfer view.
    enableButton(IdTransferPopup, *m_pViewFlag != 0);
    if (auto* b = dynamic_cast<wxButton*>(GetControl(IdViewToggle)))
        b->SetLabel(*m_pViewFlag ? "V" : "v");
    // The old cursor names an item by its indexes in the other form, so it is reset rather than
    // carried over.
    SetXCursor(exreditor::ProgramPosition(-1));
    FillRows(TRUE, FALSE);
    for (CExrProgramPane* other : others)
        other->FillRows(TRUE, FALSE);
}

// Builds the entries of one popup as pairs of command id and label, with id 0 for a separator. It
// also moves the canvas's current position to the place where the chosen command will act, so it
// has to run right before the choice and is more than a query.
std::vector<std::pair<int, CString>> CExrProgramPane::PreparePopupCommands(int button)
{
    std::vector<std::pair<int, CString>> commands;
    if (!m_pCanvas || !m_pProgram)
        return commands;
    m_pCanvas->EndEditing();
    exreditor::SPopupState state;
    state.speed = GetProgramSpeed();
    state.emulationProgram = IsDeviceEmulationProgram() != FALSE;
    state.insert = m_nAddMode == 0;
    state.editorKind = m_nEditorKind;
    state.fixedSpeedBoard = m_bFixedSpeedBoard != FALSE;
    // Copied, so later changes to the shared cursor do not affect the position used here.
    const CTracePosition x = GetXCursor() ? *GetXCursor() : exreditor::ProgramPosition(-1);
    const bool empty = m_pProgram->GetCount() == 0;
    const auto entries = exreditor::PreparePopup(button, state, &m_pCanvas->GetBuilder(), x, empty);
    // The chosen command works at the test position.
    m_pCanvas->GetCurrentPosition() = exreditor::PopupTestPosition(x, empty, state.insert);
    // Level 0 marks a separator. For other entries the id already encodes add or insert, so the
    // mode is fixed at the moment the popup is built.
    for (const auto& e : entries)
        commands.emplace_back(e.level ? rowmenus::ItemCommandId(e.level, e.code, state.insert) : 0, e.label);
    return commands;
}

// Shows the popup and runs the choice through the canvas, as if it came from a context menu. An
// empty list shows nothing.
void CExrProgramPane::ShowAddPopup(int button)
{
    const auto commands = PreparePopupCommands(button);
    if (commands.empty() || !m_pCanvas)
        return;
    int chosen = -1;
    if (m_choosePopup) {
        // When this callback is set it makes the choice in place of the real menu, and should
        // return a command id, or 0 or less for none.
        chosen = m_choosePopup(button, commands);
    } else {
        wxMenu menu;
        for (const auto& [command, label] : commands) {
            if (command == 0)
                menu.AppendSeparator();
            else
                menu.Append(viewer::CommandWxId(command), wxString(label.str()));
        }
        wxWindow* b = GetControl(button);
        const wxPoint at = b ? wxPoint(b->GetPosition().x, b->GetRect().GetBottom() + 1) : wxPoint(0, 0);
        // The call returns only after the menu has closed, so the local menu may be destroyed
        // afterwards. A dismissed menu gives wxID_NONE, which becomes -1.
        const int id = GetPopupMenuSelectionFromUser(menu, at);
        chosen = id == wxID_NONE ? -1 : viewer::CommandOfWxId(id);
    }
    // Leaves out both the dismissed menu (-1) and a separator (0).
    if (chosen > 0)
        m_pCanvas->OnMenuCommand(chosen);
}

// Changes the program's speed, which empties the program, so the user is asked first if there is
// anything to lose.
void CExrProgramPane::OnSpeedChosen(int selection)
{
    if (!m_pRecord)
        return;
    const BYTE old = GetProgramSpeed();
    const BYTE chosen = selection == 0 ? 0 : 1;
    // Compares only high speed against the rest. A stored speed of 2 with entry 1 chosen gives
    // false on both sides, so nothing happens and the 2 is kept instead of becoming 1.
    if ((old == 0) == (chosen == 0))
        return;
    if (m_pProgram && m_pProgram->GetCount() > 0) {
        if (platform::ShowMessageBox(kSpeedQuestion, nullptr, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
            // Puts the box back to the speed still in force. Setting the selection from code sends
            // no choice event, so this does not come back here.
            if (m_pSpeed)
                m_pSpeed->SetSelection(old == 0 ? 0 : 1);
            return;
        }
        // The rows let go of the transfers before RemoveAll takes them out of the list.
        ClearRows();
        m_pProgram->RemoveAll();
    }
    // With project settings the change goes through them; the record is set directly only when the
    // pane has none.
    if (m_pPrjSettings)
        m_pPrjSettings->SetExerciserSpeed(chosen);
    else
        m_pRecord->SetSpeed(chosen);
    ClearEditHistory();
    SetXCursor(exreditor::ProgramPosition(-1));
    // The buttons depend on the speed, so the setup runs after the new speed is stored.
    SetupHostEditor();
    if (wxDocument* doc = GetDocument())
        doc->Modify(true);
    FillRows(TRUE, FALSE);
}

// Handles the editor's shortcuts and returns true when the key is used up. False lets the key
// travel on, which is how text fields keep their normal keys.
bool CExrProgramPane::OnEditorKey(int keyCode, bool ctrl)
{
    if (!m_pCanvas)
        return false;
    // While a field or a drop-down is open, Delete and the Ctrl keys belong to it; Ctrl+Z there
    // must not undo a program step.
    const bool editing = (m_pCanvas->GetEditBox().GetControl() && m_pCanvas->GetEditBox().GetControl()->IsShown()) ||
                         m_pCanvas->GetComboList().IsShown();
    if (editing)
        return false;
    if (!ctrl && (keyCode == WXK_DELETE || keyCode == WXK_NUMPAD_DECIMAL || keyCode == WXK_NUMPAD_DELETE)) {
        OnDeleteCommand();
        return true;
    }
    if (!ctrl)
        return false;
    switch (keyCode) {
    case 'E':
        ShowAddPopup(IdEventPopup);
        return true;
    case 'K':
        ShowAddPopup(IdPacketPopup);
        return true;
    case 'L':
        // Ctrl+L is used up even when the split button is disabled, whereas Ctrl+Z and Ctrl+Y
        // below are passed on if their button is disabled.
        if (GetControl(IdSplitPopup) && GetControl(IdSplitPopup)->IsEnabled())
            ShowAddPopup(IdSplitPopup);
        return true;
    case 'T':
        ShowAddPopup(IdTransactionPopup);
        return true;
    case 'I':
        ToggleAddMode();
        return true;
    case 'Z':
        if (!GetControl(IdUndo) || !GetControl(IdUndo)->IsEnabled())
            return false;
        Undo();
        return true;
    case 'Y':
        if (!GetControl(IdRedo) || !GetControl(IdRedo)->IsEnabled())
            return false;
        Redo();
        return true;
    default:
        return false;
    }
}

void CExrProgramPane::onCharHook(wxKeyEvent& event)
{
    if (!OnEditorKey(event.GetKeyCode(), event.ControlDown()))
        event.Skip();
}

// Routes the toolbar. Skipped events go on to other handlers, such as those of the base pane.
void CExrProgramPane::onToolButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case IdPacketPopup:
    case IdEventPopup:
    case IdTransactionPopup:
    case IdSplitPopup:
    case IdTransferPopup:
        ShowAddPopup(event.GetId());
        return;
    case IdUndo:
        Undo();
        return;
    case IdRedo:
        Redo();
        return;
    case IdViewToggle:
        OnViewToggle();
        return;
    case IdAddInsertToggle:
        ToggleAddMode();
        return;
    case IdDelete:
        OnDeleteCommand();
        return;
    case kFullViewButton:
        // The device-emulation editor's data-toggle menu; elsewhere the
        // base's full-screen toggle.
        if (m_nEditorKind == 1) {
            ShowToggleMenu();
            return;
        }
        event.Skip();
        return;
    case IdEndpoints:
        EditEndpoints();
        return;
    case IdRefreshMenu:
        ShowRefreshMenu();
        return;
    default:
        event.Skip();
    }
}

// --- the device-emulation editor ---------------------------------------------------------------

bool CExrProgramPane::IsAutoToggle() const
{
    // Without project settings the toggles count as manual.
    return m_pPrjSettings && m_pPrjSettings->m_bAutoToggle;
}

// Describes the toggle menu as plain data, apart from the wxMenu that ShowToggleMenu builds from
// it. Command 0 is the separator, and the last field sends an entry to the correction submenu.
// Checking and correcting are enabled only in manual mode.
std::vector<CExrProgramPane::SToggleEntry> CExrProgramPane::ToggleMenuEntries() const
{
    using namespace rowmenus;
    const bool automatic = IsAutoToggle();
    std::vector<SToggleEntry> entries;
    entries.push_back({kAutoToggle, "Auto Toggle", true, automatic, false});
    entries.push_back({kManualToggle, "Manual Toggle", true, !automatic, false});
    entries.push_back({0, "", true, false, false});
    entries.push_back({kCheckDataToggles, "C&heck Data Toggles", !automatic, false, false});
    entries.push_back({kCorrectData0, "Data0", !automatic, false, true});
    entries.push_back({kCorrectData1, "Data1", !automatic, false, true});
    entries.push_back({kCorrectFirstData, "First Data Packet(s)", !automatic, false, true});
    return entries;
}

void CExrProgramPane::ShowToggleMenu()
{
    if (!m_pCanvas)
        return;
    const bool automatic = IsAutoToggle();
    wxMenu menu;
    // Allocated with new because AppendSubMenu hands it to the outer menu, which then deletes it.
    auto* correct = new wxMenu;
    for (const SToggleEntry& e : ToggleMenuEntries()) {
        wxMenu* into = e.inCorrectMenu ? correct : &menu;
        if (e.command == 0) {
            into->AppendSeparator();
            continue;
        }
        const int id = viewer::CommandWxId(e.command);
        // The two mode entries follow each other directly, so wxWidgets joins them into one radio
        // group in which checking one clears the other.
        const bool radio = e.command == rowmenus::kAutoToggle || e.command == rowmenus::kManualToggle;
        wxMenuItem* item = radio ? into->AppendRadioItem(id, wxString(e.label.str())) : into->Append(id, wxString(e.label.str()));
        if (radio && e.checked)
            item->Check(true);
        item->Enable(e.enabled);
    }
    wxMenuItem* sub = menu.AppendSubMenu(correct, "C&orrect Data Toggles Based On");
    sub->Enable(!automatic);
    wxWindow* b = GetControl(kFullViewButton);
    const wxPoint at = b ? wxPoint(b->GetPosition().x, b->GetRect().GetBottom() + 1) : wxPoint(0, 0);
    const int id = GetPopupMenuSelectionFromUser(menu, at);
    if (id != wxID_NONE)
        OnToggleMenuCommand(viewer::CommandOfWxId(id));
}

// Splits the toggle commands in two. A mode change is sent to the parent as an event and the pane
// changes no setting itself; the check and the corrections go to the canvas. The canvas sends mode
// commands back here, and the early return keeps that from going round in a circle.
void CExrProgramPane::OnToggleMenuCommand(int command)
{
    if (command == rowmenus::kAutoToggle || command == rowmenus::kManualToggle) {
        wxCommandEvent message(EVT_EXR_TOGGLE_MODE, kToggleModeMessage);
        message.SetInt(command == rowmenus::kAutoToggle ? 1 : 0);
        message.SetEventObject(this);
        // ProcessEvent runs the parent's handler before it returns, so a mode set there is already
        // in force afterwards.
        if (wxWindow* parent = GetParent())
            parent->GetEventHandler()->ProcessEvent(message);
        return;
    }
    // The check and the corrections are the canvas's; while the toggles are
    // set automatically they are not offered.
    if (IsAutoToggle())
        return;
    if (m_pCanvas)
        m_pCanvas->OnMenuCommand(command);
}

// Moves a program between the pane and one command entry. With writeBack the pane's transfers and
// speed are stored in the entry; without it the entry's replace those of the pane. FALSE means
// there was no entry or no program, and nothing was changed.
BOOL CExrProgramPane::LoadCommandProgram(CAnalPrjSettings* entry, BOOL writeBack)
{
    if (!entry || !m_pProgram)
        return FALSE;
    if (writeBack) {
        // A value still being typed is closed off first, so the copy is taken of a program with no
        // edit in progress.
        if (m_pCanvas)
            m_pCanvas->EndEditing();
        entry->m_transfers.RemoveAll();
        entry->m_transfers.Copy(*m_pProgram);
        entry->SetExerciserSpeed(m_pPrjSettings ? m_pPrjSettings->GetExerciserSpeed() : GetProgramSpeed());
        return TRUE;
    }
    // The rows go before their transfers are removed. The same list object is then refilled, so
    // the builder and the history stay attached to it.
    ClearRows();
    m_pProgram->RemoveAll();
    m_pProgram->Copy(entry->m_transfers);
    if (m_pPrjSettings)
        m_pPrjSettings->SetExerciserSpeed(entry->GetExerciserSpeed());
    else if (m_pRecord)
        m_pRecord->SetSpeed(entry->GetExerciserSpeed());
    // The steps recorded belong to the program of the entry left.
    ClearEditHistory();
    SetXCursor(exreditor::ProgramPosition(-1));
    // Comes after the speed was stored, because the setup derives buttons and the speed box from
    // it.
    SetupEmulationEditor();
    FillRows(TRUE, FALSE);
    // "Full/Low Speed" stands for speeds 1 and 2.
    if (m_pSpeed)
        m_pSpeed->SetSelection(entry->GetExerciserSpeed() == 0 ? 0 : 1);
    return TRUE;
}

// Refills the rows and, if asked, first has the builder apply the project's timing item to the
// program. Without project settings only the rows are refilled.
void CExrProgramPane::RetimeProgram(BOOL retime)
{
    if (!m_pCanvas)
        return;
    CExrProgramBuilder& builder = m_pCanvas->GetBuilder();
    builder.SetInsertPosition(-1, -1, -1, -1, -1);
    if (retime && m_pPrjSettings)
        builder.AddItem(static_cast<int>(m_pPrjSettings->m_dwSpeedItemCode), -1, -1);
    FillRows(TRUE, FALSE);
}

// --- what the base asks ---------------------------------------------------------------------

int CExrProgramPane::GetTotalCount()
{
    return m_pProgram ? m_pProgram->GetCount() : 0;
}

// Steps by whole transfers. At the last one the position comes back unchanged: with 5 transfers,
// index 4 returns itself and index 3 leads to 4.
CTracePosition CExrProgramPane::GetNextVisiblePosition(const CTracePosition& p)
{
    if (p.GetTransferIndex() >= GetTotalCount() - 1)
        return p;
    return exreditor::ProgramPosition(p.GetTransferIndex() + 1);
}

// The mirror of the step forward: index 0 or an unset position returns unchanged, so the result
// never becomes a new unset position.
CTracePosition CExrProgramPane::GetPrevVisiblePosition(const CTracePosition& p)
{
    if (p.GetTransferIndex() <= 0)
        return p;
    return exreditor::ProgramPosition(p.GetTransferIndex() - 1);
}

// Gives the packet number of the transfer before index, or 0 for the first one. The unnamed page
// arguments play no part, since a program has a single page.
int CExrProgramPane::GetNumberBefore(int, int, int index, BOOL)
{
    if (index <= 0 || !m_pProgram)
        return 0;
    return exreditor::PacketNumberFromPosition(*m_pProgram, exreditor::ProgramPosition(index - 1));
}

int CExrProgramPane::GetNumberAfter(int, int, int index, BOOL)
{
    if (!m_pProgram)
        return 0;
    // Held to the last transfer: with 5 transfers, index 4 gives min(5, 4) = 4. In an empty
    // program the inner max makes the bound 0 instead of -1.
    const int next = std::min(index + 1, std::max(GetTotalCount() - 1, 0));
    return exreditor::PacketNumberFromPosition(*m_pProgram, exreditor::ProgramPosition(next));
}

CTracePosition CExrProgramPane::GetLastPosition(int)
{
    // An empty program gives index -1, the unset position.
    return exreditor::ProgramPosition(GetTotalCount() - 1);
}

// The cursor lives in the record when there is one, so panes over the same record share it, and in
// the pane otherwise. The pointer leads to the live cursor; take a copy if the value must survive
// a SetXCursor.
CTracePosition* CExrProgramPane::GetXCursor()
{
    return m_pRecord ? m_pRecord->GetEditPosition() : &m_ownCursor;
}

// Works on a copy, so a caller may pass the cursor itself. The level mask is set to 15 whatever
// the caller had.
void CExrProgramPane::SetXCursor(const CTracePosition& position)
{
    CTracePosition p = position;
    p.SetLevelMask(15);
    *GetXCursor() = p;
}

int CExrProgramPane::GetTotalRowCount()
{
    // Counts directly from the program and not from m_rows, so the result is right after an edit
    // even before FillRows has renewed the stored counts.
    return m_pProgram ? exreditor::TotalRowCount(*m_pProgram, m_pSettings) : 0;
}

int CExrProgramPane::ConvertPositionToView(const CTracePosition& position)
{
    return m_pProgram ? exreditor::PacketNumberFromPosition(*m_pProgram, position) : 0;
}

CUSBTransfer* CExrProgramPane::GetTransfer(int page, int index, int)
{
    return page == 0 && m_pProgram ? m_pProgram->GetAt(index) : nullptr;
}

void CExrProgramPane::ExpandCloseTransfers()
{
    if (!m_pProgram)
        return;
    for (int t = 0; t < m_pProgram->GetCount(); ++t)
        m_pProgram->GetAt(t)->SetExpanded(m_pSettings->m_bTransferRowsExpanded, TRUE);
}

// Flips one bit of the pane's expansion flags and changes no transfer. Edit targets receive these
// bits through GetExpandBits.
void CExrProgramPane::ExpandCloseSplits()
{
    m_nExpandBits ^= exreditor::kSplitExpandBit;
}

void CExrProgramPane::ExpandCloseTransactions()
{
    m_nExpandBits ^= exreditor::kTransactionExpandBit;
}

void CExrProgramPane::GetSearchSource(CSearchPattern*, CTransferList*& list, CTracePosition& position)
{
    list = m_pProgram;
    position = *GetXCursor();
}

// Rebuilds the renderers for the part of the program that the scroll bar points at. It counts
// rows, clamps the thumb, finds the transfer at the top and creates renderers from there on. It
// does nothing until canvas, program and settings exist, and it creates the rows afresh at each
// call.
void CExrProgramPane::FillRows(BOOL redraw, BOOL)
{
    if (!m_pCanvas || !m_pProgram || !m_pSettings)
        return;
    ClearRows();
    m_nFirstRowOffset = 0;
    const int height = m_pCanvas->GetClientSize().y;
    const int visible = std::max(1, exreditor::VisibleRowCount(height, m_pSettings->m_nRowHeight));
    // A scroll changes no rows: the counts of the last refresh still hold.
    if (!m_bScrollRefresh)
        m_rows.Invalidate();
    // Counts only if the stored counts were invalidated above, which keeps scrolling through a
    // long program cheap.
    m_rows.EnsureCounted(*m_pProgram, m_pSettings);
    const int total = m_rows.Total();
    int position = m_pVScroll ? m_pVScroll->GetThumbPosition() : 0;
    // The program may have shrunk since the thumb was set, so the old position can lie past the
    // end.
    position = exreditor::ClampScrollPosition(position, total, visible);
    // The range is one more than the rows. With 30 rows and 10 visible it is 31, so the thumb can
    // reach 31 - 10 = 21, leaving one blank line below the last row.
    if (m_pVScroll)
        m_pVScroll->SetScrollbar(position, visible, std::max(total + 1, visible), visible);
    int offset = 0;
    // The top row may lie inside an expanded transfer; offset tells how many of that transfer's
    // rows are scrolled off above. A result below zero means there is no transfer to show.
    const int first = m_rows.TransferOfRow(position, offset);
    if (first >= 0) {
        m_nFirstRowOffset = offset;
        // The number of visible rows serves as the limit on transfers: with first 5, 10 visible
        // and 12 transfers, last is min(15, 12) = 12. Expanded transfers take more than one row,
        // so some renderers may end up below the window.
        const int last = std::min(first + visible, m_pProgram->GetCount());
        for (int t = first; t < last; ++t) {
            CUSBTransfer* transfer = m_pProgram->GetAt(t);
            // A control transfer names its class requests by its device's class.
            transfer->SetClassId(
                exrdialogs::ClassIdOfTransfer(transfer->GetType(), transfer->GetDeviceAddress(), m_pEndpoints));
            CTraceRowRenderer* row = CreateTransferRow();
            auto* transferRow = dynamic_cast<CTransferRowRenderer*>(row);
            if (!transferRow)
                continue;
            transferRow->SetViewWnd(m_pCanvas->GetRowLink());
            transferRow->SetDisplaySettings(m_pSettings);
            transferRow->SetPidFieldTable(&m_pidFields);
            transferRow->SetOwnerWnd(m_pCanvas->GetRowLink());
            transferRow->SetEditControl(m_pCanvas->GetEditControl());
            transferRow->SetComboBox(&m_pCanvas->GetComboList());
            transferRow->SetEndpointTable(m_pEndpoints);
            transferRow->m_pProgramBuilder = &m_pCanvas->GetBuilder();
            if (m_pRecord)
                transferRow->SetDataBlockList(m_pRecord->GetDataBlocks());
            transferRow->SetRecordIndex(t);
            transferRow->SetPage(0);
            // Given last, after the settings, tables and edit controls that the renderer works
            // with are in place.
            transferRow->SetTransfer(transfer);
            // The link back from transfer to row. Because of it, ClearRows has to run before a
            // transfer is freed or replaced.
            transfer->AttachRowRenderer(transferRow);
        }
    }
    enableButton(IdSplitPopup, GetProgramSpeed() == 0 && !IsDeviceEmulationProgram());
    if (redraw)
        RefreshRows();
}

// Translates a wxWidgets scroll event into the editor's own scroll code and moves the thumb by its
// rules. Scrolling is refused while the edit box is open, because the refill would remove the row
// being edited.
void CExrProgramPane::OnRowsVScroll(wxEventType type, int position)
{
    if (!m_pVScroll || !m_pCanvas)
        return;
    if (m_pCanvas->GetEditBox().GetControl() && m_pCanvas->GetEditBox().GetControl()->IsShown())
        return;
    m_pCanvas->HideDropDown();
    // Stays -1 for event types not listed below and is handed to ScrollTo as it is.
    int code = -1;
    if (type == wxEVT_SCROLL_LINEUP)
        code = exreditor::kLineUp;
    else if (type == wxEVT_SCROLL_LINEDOWN)
        code = exreditor::kLineDown;
    else if (type == wxEVT_SCROLL_PAGEUP)
        code = exreditor::kPageUp;
    else if (type == wxEVT_SCROLL_PAGEDOWN)
        code = exreditor::kPageDown;
    else if (type == wxEVT_SCROLL_TOP)
        code = exreditor::kTop;
    else if (type == wxEVT_SCROLL_BOTTOM)
        code = exreditor::kBottom;
    else if (type == wxEVT_SCROLL_THUMBTRACK || type == wxEVT_SCROLL_THUMBRELEASE)
        code = exreditor::kThumb;
    const int current = m_pVScroll->GetThumbPosition();
    // The highest thumb position: a range of 31 with a thumb of 10 gives 21. The outer max keeps
    // it from going below 0.
    const int maximum = std::max(m_pVScroll->GetRange() - m_pVScroll->GetThumbSize(), 0);
    const int next = exreditor::ScrollTo(code, current, 0, maximum, m_pVScroll->GetPageSize(), position);
    // A drag is let through even when the position is equal, because the bar can already have
    // moved its own thumb by the time the event arrives while the rows still show the old place.
    if (next == current && code != exreditor::kThumb)
        return;
    m_pVScroll->SetThumbPosition(next);
    scrollRefresh();
}

void CExrProgramPane::scrollRefresh()
{
    // While the flag is set FillRows keeps the stored row counts. It must be cleared again
    // straight after, or later edits would be drawn with outdated counts.
    m_bScrollRefresh = true;
    FillRows(TRUE, FALSE);
    m_bScrollRefresh = false;
}

// Opens the way to an item, scrolls to it and refills the rows. An unset position or a negative
// page is ignored, and in that case the rows are not refilled either.
void CExrProgramPane::ShowPosition(const CTracePosition& position, int)
{
    if (!m_pProgram || !m_pVScroll || position.GetPage() < 0 || exreditor::IsUnset(position))
        return;
    CTracePosition p = position;
    p.SetLevelMask(15);
    // Expanding changes how many rows the transfers take, so it has to come before the counting.
    ExpandPathTo(p);
    // Counted after the path was opened; the refresh then reuses the counts.
    m_rows.Count(*m_pProgram, m_pSettings);
    const int before = m_rows.RowsBefore(p.GetTransferIndex());
    const int within = GetRowOffsetOfPosition(p, FALSE);
    // Aims one row above the sum of the rows before the transfer and the offset within it: 12
    // before and 3 within give 14. The max covers the very top, where 0 and 0 would give -1;
    // FillRows clamps the lower end.
    m_pVScroll->SetThumbPosition(std::max(before + within - 1, 0));
    m_bScrollRefresh = true;
    FillRows(TRUE, TRUE);
    m_bScrollRefresh = false;
}
