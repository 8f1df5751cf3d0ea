// The trace pane's triggering transactions, its go-to-item-number message
// and the purge of its document's script assignments.
//
// A click on a packet row's trigger-pattern mark posts
// EVT_SHOW_TRIGGERING_TRANSACTIONS to the pane: when the trigger cursor's
// page holds the trigger, the searcher lists the packets that carried the
// trigger's data pattern and the Triggering Transactions window shows them,
// above the pane at its top right corner. Choosing a row there puts the X
// cursor on that packet (OnGoToItemNumber). EVT_PURGE_SCRIPT_ASSIGNMENTS
// makes the document drop its assignments of scripts that cannot be used.
#pragma once

#include "app/controls/SearchProgressDlg.h"
#include "platform/CString.h"
#include "platform/Collections.h"

#include <functional>
#include <wx/event.h>
#include <wx/weakref.h>

class CTraceViewerPane;
class CTriggeringTransactionsDlg;

wxDECLARE_EVENT(EVT_SHOW_TRIGGERING_TRANSACTIONS, wxCommandEvent);
wxDECLARE_EVENT(EVT_PURGE_SCRIPT_ASSIGNMENTS, wxCommandEvent);

namespace triggeringtransactions {

// Pixels between the window's right edge and the pane's.
constexpr int kRightMargin = 18;
// Where the window goes: at the pane's top edge, kRightMargin in from its
// right edge (screen coordinates), its own size kept.
wxPoint PlaceAtPane(const wxRect& paneOnScreen, const wxSize& window);
// Whether an assigned script can decode: the program's script registry
// holds it, compiled without errors (false without a program).
bool IsScriptUsable(const CString& path);

} // namespace triggeringtransactions

class CTracePaneTriggers
{
public:
    // Binds the pane's messages.
    explicit CTracePaneTriggers(CTraceViewerPane& pane);
    ~CTracePaneTriggers();
    CTracePaneTriggers(const CTracePaneTriggers&) = delete;
    CTracePaneTriggers& operator=(const CTracePaneTriggers&) = delete;

    // Shows the window when it is not shown and the trigger's packets are
    // found; whether it was shown.
    bool ShowTriggeringTransactions();
    // Shows the packet of an item number (a number of the packets) and puts
    // the X cursor on it.
    int OnGoToItemNumber(int number);
    // Drops the document's assignments of scripts that cannot be used, and
    // devices left without assignments; marks the document modified when
    // anything went.
    int OnPurgeScriptAssignments();

    // The window (nullptr until first shown).
    CTriggeringTransactionsDlg* GetDialog() const { return m_pDialog; }
    const CUIntArray& GetTransactionNumbers() const { return m_transactionNumbers; }
    const CUIntArray& GetPacketNumbers() const { return m_packetNumbers; }
    const CUIntArray& GetPacketTypes() const { return m_packetTypes; }
    // Whether a script assignment stays (IsScriptUsable unless set).
    std::function<bool(const CString&)> m_isScriptUsable;
    // How long the listing runs before its progress window shows (ms).
    static constexpr UINT kProgressDelay = 2000;
    UINT m_nProgressDelay = kProgressDelay;
    // The "Search is in progress ..." window, made on first use.
    CSearchProgressDlg* GetProgressDialog() const { return m_progress.get(); }

private:
    CTriggeringTransactionsDlg* dialog();
    CSearchProgressDlg& progressDialog();

    CTraceViewerPane& m_pane;
    CUIntArray m_transactionNumbers;
    CUIntArray m_packetNumbers;
    CUIntArray m_packetTypes;
    // A window of the pane's window tree, which destroys it.
    CTriggeringTransactionsDlg* m_pDialog = nullptr;
    wxWeakRef<CSearchProgressDlg> m_progress;
};
