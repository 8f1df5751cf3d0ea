// CTriggeringTransactionsDlg: the small window that lists the transactions
// that met a capture's data trigger, with the packet of each that carried
// the pattern, the trigger's transaction and data types and its data
// pattern (shown in hex, binary or ASCII). Choosing a row tells the notify
// window (the trace pane) to go to that packet.
//
// The owner creates it hidden, gives it three parallel lists it keeps
// (transaction numbers, packet numbers, packet PIDs) and the trigger's
// description, refills the lists before showing it and calls Fill; the
// list is filled only the first time.
#pragma once

#include "platform/CString.h"
#include "platform/Collections.h"

#include <wx/dialog.h>

class CXMorvenalEdit;
class wxListCtrl;
class wxListEvent;
class wxRadioButton;
class wxTextCtrl;

// A row chosen in the list: the event reaches the notify window with the
// row's packet number as its integer.
wxDECLARE_EVENT(EVT_TRIGGERING_PACKET_CHOSEN, wxCommandEvent);

namespace triggeringtransactions {

// The names of the trigger's transaction type (0 Out, 1 any, 2 In, 3
// Setup) and data type (0 Data0, 1 Data2, 2 Data1, 3 MData, 4 any); empty
// for a code not in the tables.
const char* TransactionTypeText(int code);
const char* DataTypeText(int code);
// The name of a packet by its PID code; "PID n" for a code without one.
CString PacketTypeName(int pid);
// The second column of a row: the packet's type name and number.
CString PacketColumnText(int pid, UINT number);

} // namespace triggeringtransactions

class CTriggeringTransactionsDlg : public wxDialog
{
public:
    static constexpr int kDialogId = 1547;
    static constexpr int kListId = 1009;
    static constexpr int kDataTypeId = 1011;
    static constexpr int kTransactionTypeId = 3166;
    static constexpr int kPatternId = 1000;
    static constexpr int kHexId = 3003;
    static constexpr int kBinaryId = 3004;
    static constexpr int kAsciiId = 3005;
    // Characters the pattern edit shows.
    static constexpr int kPatternChars = 80;

    CTriggeringTransactionsDlg() = default;
    // Creates the window, hidden, as a pop-up of parent that stays above it.
    bool Create(wxWindow* parent);

    void SetNotifyWindow(wxWindow* window) { m_pNotify = window; }
    // The owner's lists (not owned; kept alive and refilled by it).
    void SetLists(const CUIntArray* transactionNumbers, const CUIntArray* packetNumbers,
                  const CUIntArray* packetTypes);
    // The trigger's data pattern ('0', '1', 'X' a bit) and the codes of its
    // data and transaction types.
    void SetTriggerInfo(const CString& pattern, int dataType, int transactionType);
    const CString& GetDataTypeText() const { return m_strDataType; }
    const CString& GetTransactionTypeText() const { return m_strTransactionType; }
    // Fills the window from the lists (the list only when it is empty).
    void Fill();

    wxListCtrl& GetList() const { return *m_list; }
    CXMorvenalEdit& GetPatternEdit() const { return *m_pattern; }
    // Tells the notify window about row i (as a click on it does).
    void ChooseRow(long row);

private:
    void onSelected(wxListEvent& event);
    void onFormat(wxCommandEvent& event);
    void onClose(wxCommandEvent& event);

    wxListCtrl* m_list = nullptr;
    CXMorvenalEdit* m_pattern = nullptr;
    wxTextCtrl* m_dataType = nullptr;
    wxTextCtrl* m_transactionType = nullptr;
    wxRadioButton* m_binary = nullptr;
    const CUIntArray* m_pTransactionNumbers = nullptr;
    const CUIntArray* m_pPacketNumbers = nullptr;
    const CUIntArray* m_pPacketTypes = nullptr;
    CString m_strPattern;
    CString m_strDataType;
    CString m_strTransactionType;
    wxWindow* m_pNotify = nullptr;
};
