// The program editor's dialogs: the class dialogs its rows ask for, the
// endpoints setting (button 1101), Bit Width (menu 769), the refresh
// drop-down (655) and the Advanced Refresh dialog.
#include "app/capture/TraceInventory.h"
#include "app/capture/TransferList.h"
#include "app/exerciser/AdvancedRefreshDlg.h"
#include "app/exerciser/BitWidthDlgs.h"
#include "app/exerciser/ExrClassDialogs.h"
#include "app/exerciser/ExrDialogRules.h"
#include "app/exerciser/ExrEndpointsDlg.h"
#include "app/model/EndpointTable.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/ExrProgram.h"
#include "app/viewer/ViewerHost.h"
#include "app/exerciser/ExrClassesData.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "app/viewer/PaneCommands.h"
#include "app/viewer/RowPopupCommands.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"

#include <algorithm>
#include <memory>
#include <wx/docview.h>
#include <wx/menu.h>

namespace {

using B = CExrProgramBuilder;

// The item counts of a program by the refresh dialog's kinds (events,
// packets, transactions, splits, transfers), leaving out the plain wrappers.
std::array<int, 5> countItems(const CTransferList& list)
{
    // A wrapper is skipped itself but its contents still count: a type 4 transfer holding one type
    // 9 split, one type 20 transaction and three packets gives 0, 3, 0, 0, 0.
    std::array<int, 5> counts{};
    for (int t = 0; t < list.GetCount(); ++t) {
        const CUSBTransfer* transfer = list.GetAt(t);
        if (transfer->GetType() != 4)
            ++counts[4];
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            if (split->GetType() != 9)
                ++counts[3];
            for (int x = 0; x < split->GetTransactionCount(); ++x) {
                const CUSBTransaction* transaction = split->GetTransactionAt(x);
                if (transaction->GetType() != 20)
                    ++counts[2];
                for (int p = 0; p < transaction->GetPacketCount(); ++p)
                    ++counts[transaction->GetPacketAt(p)->IsPacket() ? 1 : 0];
            }
        }
    }
    return counts;
}

} // namespace

// --- the canvas -----------------------------------------------------------------------------

BOOL CExrProgramWnd::AskRequestValue(const CString& caption, const CString& prompt, int& value)
{
    CRequestValueDlg dialog(this);
    dialog.SetTexts(prompt, caption);
    dialog.SetValue(value);
    if (dialog.ShowModal() != wxID_OK)
        return FALSE;
    value = dialog.GetValue();
    return TRUE;
}

BOOL CExrProgramWnd::AskClassId(int& classId, BOOL& classesChanged)
{
    if (!m_pProgramPane)
        return FALSE;
    // The dialog works on the class set from GetClasses. Both outputs are written on OK and left
    // untouched otherwise.
    CSelectClassDlg dialog(this, m_pProgramPane->GetClasses());
    if (dialog.ShowModal() != wxID_OK)
        return FALSE;
    classId = dialog.GetClassId();
    classesChanged = dialog.IsClassesChanged();
    return TRUE;
}

const CExrClassReqCodes* CExrProgramWnd::FindClassCodes(WORD classId)
{
    return m_pProgramPane ? m_pProgramPane->GetClasses().FindClassById(classId) : nullptr;
}

void CExrProgramWnd::InstallBitWidthHook()
{
    // The builder asks for a bit width through this callback and learns from the result whether OK
    // was chosen. The lambda holds this canvas, so the hook must not be called once the canvas is
    // gone.
    m_builder.SetBitWidthHook([this](CUSBPacket* packet) {
        CBitWidthFieldDlg dialog(this);
        dialog.SetPacket(packet);
        return dialog.ShowModal() == wxID_OK ? TRUE : FALSE;
    });
}

void CExrProgramWnd::EditBitWidth()
{
    CExrProgramPane* pane = m_pProgramPane;
    CTransferList* list = GetProgramList();
    if (!pane || !list || pane->GetProgramSpeed() == 0)
        return;
    EndEditing();
    const CTracePosition& p = m_current;
    // The position is walked level by level, and a negative index at one level makes that pointer
    // and those below it null. Transfer 2, split 0, transaction -1 therefore ends with no packet
    // and the method returns.
    CUSBTransfer* transfer = list->GetAt(p.GetTransferIndex());
    CUSBSplit* split = transfer && p.GetSplitIndex() >= 0 ? transfer->GetSplitAt(p.GetSplitIndex()) : nullptr;
    CUSBTransaction* transaction =
        split && p.GetTransactionIndex() >= 0 ? split->GetTransactionAt(p.GetTransactionIndex()) : nullptr;
    CUSBPacket* packet =
        transaction && p.GetPacketIndex() >= 0 ? transaction->GetPacketAt(p.GetPacketIndex()) : nullptr;
    // Only a packet the host sends has a bit width to set (the builder
    // decides, as it does for the menu entry).
    if (!packet || !packet->IsPacket() ||
        !m_builder.IsCommandEnabled(p.GetTransferIndex(), p.GetSplitIndex(), p.GetTransactionIndex(),
                                    p.GetPacketIndex(), B::CommandBitWidth))
        return;
    CBitWidthDlg dialog(this);
    dialog.SetPacket(packet);
    if (dialog.ShowModal() == wxID_OK)
        markModified();
}

// False means the command is none of these, or that there is no pane. The speed commands become
// builder codes and rewrite the program, while the auto and manual ones just switch a mode.
bool CExrProgramWnd::RunRefreshCommand(int command)
{
    CExrProgramPane* pane = m_pProgramPane;
    if (!pane)
        return false;
    int code = 0;
    switch (command) {
    case panecommands::kFullSpeedRefresh:
        code = B::CommandFullSpeedTiming;
        break;
    case panecommands::kLowSpeedRefresh:
        code = B::CommandLowSpeedTiming;
        break;
    case panecommands::kHighSpeedRefresh:
        code = B::CommandHighSpeedTiming;
        break;
    case panecommands::kAutoRefresh:
    case panecommands::kManualRefresh:
        // Pane and builder each keep the flag, and the builder gets the value read back from the
        // pane so that the two agree. The program is not touched, so nothing is marked or
        // refilled.
        pane->SetAutoRefresh(command == panecommands::kAutoRefresh ? TRUE : FALSE);
        m_builder.SetAutoRefresh(pane->IsAutoRefresh() ? 1 : 0);
        return true;
    default:
        return false;
    }
    EndEditing();
    // All five indexes go to -1, naming no item, so the command does not run at a place left by an
    // earlier insertion.
    m_builder.SetInsertPosition(-1, -1, -1, -1, -1);
    m_builder.AddItem(code, -1, -1);
    markModified();
    pane->FillRows(TRUE, FALSE);
    return true;
}

void CExrProgramWnd::AdvancedRefresh()
{
    CExrProgramPane* pane = m_pProgramPane;
    CTransferList* list = GetProgramList();
    if (!pane || !list)
        return;
    EndEditing();
    CAdvancedRefreshDlg dialog(this);
    // Editor kind 1 wins over the emulation test: kind 1 gives mode 1 whatever the program,
    // another kind gives 2 for a device emulation program and 0 otherwise.
    dialog.SetMode(pane->GetEditorKind() == 1 ? 1 : pane->IsDeviceEmulationProgram() ? 2 : 0);
    const std::array<int, 5> counts = countItems(*list);
    for (int k = 0; k < 5; ++k)
        dialog.SetItemCount(k, counts[k]);
    std::vector<int> selected;
    // The row keys' indexes serve as transfer indexes below, both for retiming and for the address
    // and endpoint rewrite.
    for (const viewer::SRowKey& key : GetSelection())
        selected.push_back(key.index);
    dialog.SetSelectionCount(static_cast<int>(selected.size()));
    const CTracePosition* x = pane->GetXCursor();
    // The cursor may be null or unset. The later reads of x stand behind xValid, so a new use
    // needs the same test.
    const bool xValid = x && !exreditor::IsUnset(*x) && x->GetTransferIndex() >= 0;
    dialog.SetXCursorValid(xValid);
    if (dialog.ShowModal() != wxID_OK)
        return;

    // The transfers of the sides the dialog names; -1 for a program end.
    int startTransfer = -1;
    int endTransfer = -1;
    if (dialog.m_nRange == exrdialogs::RangeByPosition) {
        // A side that is not the X cursor stays -1: starting at a cursor on transfer 4 and ending
        // at the program's end gives 4 and -1.
        if (dialog.m_nStartPosition == exrdialogs::kXCursorSide && xValid)
            startTransfer = x->GetTransferIndex();
        if (dialog.m_nEndPosition == exrdialogs::kXCursorSide && xValid)
            endTransfer = x->GetTransferIndex();
    } else if (dialog.m_nRange == exrdialogs::RangeByNumber) {
        // The number is looked up among items of the chosen kind, and just the transfer that holds
        // the item is kept. A range given by packet numbers thus covers whole transfers.
        startTransfer = list->FindItemByNumber(dialog.m_nStartKind, static_cast<int>(dialog.m_nStartNumber))
                            .GetTransferIndex();
        endTransfer =
            list->FindItemByNumber(dialog.m_nEndKind, static_cast<int>(dialog.m_nEndNumber)).GetTransferIndex();
    }
    if (dialog.m_bRefreshTiming) {
        const exrdialogs::STransferRange range =
            exrdialogs::RetimedTransfers(dialog.m_nRange, list->GetCount(), startTransfer, endTransfer, selected);
        if (range.first >= 0) {
            const CTracePosition from = exreditor::ProgramPosition(range.first);
            const CTracePosition to = exreditor::ProgramPosition(range.last);
            m_builder.RetimeRange(&from, &to);
        }
    }
    if (dialog.m_bChangeAddresses || dialog.m_bChangeEndpoints) {
        // The rewrite is program-wide, or the selected transfers.
        std::vector<int> transfers;
        // A range by position or number limits the retiming alone. In a program of 10 transfers
        // with the range 2 to 4, a new address still goes to all 10.
        if (dialog.m_nRange == exrdialogs::RangeSelected) {
            transfers = selected;
        } else {
            for (int t = 0; t < list->GetCount(); ++t)
                transfers.push_back(t);
        }
        for (int t : transfers) {
            CUSBTransfer* transfer = list->GetAt(t);
            if (!transfer)
                continue;
            if (dialog.m_bChangeAddresses)
                m_builder.SetTokenField(CUSBPacket::FieldAddress, dialog.m_nAddress, transfer);
            if (dialog.m_bChangeEndpoints)
                m_builder.SetTokenField(CUSBPacket::FieldEndpoint, dialog.m_nEndpoint, transfer);
        }
    }
    markModified();
    pane->FillRows(TRUE, FALSE);
}

// --- the pane -------------------------------------------------------------------------------

CExrClassesData& CExrProgramPane::GetClasses()
{
    // Class data set on the pane come first, then the viewer host's, then a set of the pane's own.
    // That last one is made when first needed and kept, so later calls that get this far return
    // the same object.
    if (m_pClasses)
        return *m_pClasses;
    if (IViewerHost* app = viewerhost::Get())
        return app->GetExrClasses();
    if (!m_pOwnClasses)
        m_pOwnClasses = std::make_unique<CExrClassesData>();
    return *m_pOwnClasses;
}

void CExrProgramPane::EditEndpoints()
{
    if (!m_pCanvas || !m_pProgram || !m_pEndpoints)
        return;
    m_pCanvas->EndEditing();
    CTraceInventory* inventory = PrepareSearchInventory();
    CExrEndpointsDlg dialog(this, GetClasses());
    // The dialog asks these callbacks which addresses and endpoints the inventory contains. They
    // hold the bare inventory pointer, which has to last until the dialog is done; without an
    // inventory the dialog gets no callbacks.
    if (inventory)
        dialog.SetInventory({[inventory](int a) { return inventory->IsAddressPresent(a) != FALSE; },
                             [inventory](int a, int e) { return inventory->IsEndpointPresent(a, e) != FALSE; }});
    dialog.SetEndpointTable(*m_pEndpoints);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The comparison has to come before the assignment below, after which both tables would be
    // equal. An unchanged table also skips the question.
    const bool changed = dialog.GetEndpointTable().DiffersFrom(*m_pEndpoints) != FALSE;
    const bool refit = changed && platform::ShowMessageBox(exrdialogs::kSizeChangedQuestion, nullptr,
                                                           MB_YESNO | MB_ICONQUESTION) == IDYES;
    // The table takes the dialog's entries whatever the answer.
    *m_pEndpoints = dialog.GetEndpointTable();
    if (refit) {
        // The refit alters the transfers, so their rows are dropped first; the FillRows at the end
        // brings them back.
        ClearRows();
        // Long programs show their progress and may be stopped part way.
        std::unique_ptr<platform::IProgress> progress;
        const int count = m_pProgram->GetCount();
        // A program of exactly the limit still runs without a progress window, and then cannot be
        // stopped.
        if (count > exrdialogs::kRefitProgressAbove)
            progress = platform::OpenProgress({exrdialogs::kUpdatingProgram, static_cast<UINT>(count), true});
        bool cancelled = false;
        exrdialogs::RefitTransfers(*m_pProgram, *m_pEndpoints, m_pRecord ? m_pRecord->GetDataBlocks() : nullptr,
                                   &m_pCanvas->GetBuilder(), [&](int i) {
                                       // Returning false ends the refit. The flag outside the
                                       // lambda remembers that, since the progress object is gone
                                       // when it is tested.
                                       if (!progress)
                                           return true;
                                       progress->SetPos(static_cast<UINT>(i));
                                       platform::PumpBusy();
                                       cancelled = progress->IsCancelled();
                                       return !cancelled;
                                   });
        progress.reset();
        if (cancelled)
            platform::ShowMessageBox(exrdialogs::kPartlyModified, nullptr, MB_OK | MB_ICONINFORMATION);
    }
    if (wxDocument* doc = GetDocument())
        doc->Modify(true);
    FillRows(TRUE, FALSE);
}

void CExrProgramPane::ShowRefreshMenu()
{
    if (!m_pCanvas)
        return;
    panecommands::SRefreshState state;
    state.notHighSpeed = GetProgramSpeed() != 0;
    const DWORD code = m_pCanvas->GetBuilder().GetSpeedCode();
    // A speed code that is set wins. With code 0 the default follows the speed: 100005 for speed
    // 0, 100003 for another speed such as 1.
    state.refreshMode = code ? static_cast<int>(code) : (state.notHighSpeed ? 100003 : 100005);
    state.autoRefresh = IsAutoRefresh() != FALSE;
    rowmenus::CMenuModel model = panecommands::RefreshMenu(state);
    int chosen = -1;
    if (m_chooseRefresh) {
        std::vector<std::pair<int, CString>> entries;
        for (const rowmenus::SMenuItem& item : model.Items())
            entries.emplace_back(item.id, item.text);
        chosen = m_chooseRefresh(entries);
    } else {
        rowmenus::CCommandIdMap ids;
        std::unique_ptr<wxMenu> menu(rowmenus::BuildWxMenu(model, ids));
        wxWindow* b = GetControl(IdRefreshMenu);
        // The menu opens just below the button: at y 4 with height 24 the bottom is 27 and the
        // menu starts at 28.
        const wxPoint at = b ? wxPoint(b->GetPosition().x, b->GetRect().GetBottom() + 1) : wxPoint(0, 0);
        const int id = GetPopupMenuSelectionFromUser(*menu, at);
        // The id returned is the menu's own and is translated back to a command through the map
        // filled while building; dismissing the menu gives -1 and nothing runs.
        chosen = id == wxID_NONE ? -1 : ids.ToCommand(id);
    }
    if (chosen > 0)
        m_pCanvas->OnMenuCommand(chosen);
}
