/*
 * Lists the transactions that fired a trigger beside the condition they met, and tells another
 * window which packet the user picked. The owner calls Create, then SetLists and SetTriggerInfo,
 * and then Fill, which moves the stored data into the controls. Selecting or activating a row goes
 * through ChooseRow, which sends the packet number as an event to m_pNotify. Closing only hides
 * the window, so its rows and texts remain for the next time it is shown.
 */
#include "app/sequencer/TriggeringTransactionsDlg.h"

#include "common/XMorvenalEdit.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Carries the packet number in GetInt and the dialog in GetEventObject.
wxDEFINE_EVENT(EVT_TRIGGERING_PACKET_CHOSEN, wxCommandEvent);

using platform::wx::ToWx;

namespace triggeringtransactions {

namespace {

struct SName
{
    int code;
    const char* text;
};

// Rows are found by code and not by position, so their order is free, but the codes must match
// those the callers pass: data type 2 is "Data1" and 1 is "Data2".
constexpr SName kTransactionTypes[] = {{2, "In"}, {0, "Out"}, {3, "Setup"}, {1, "Any Transaction"}};
constexpr SName kDataTypes[] = {{0, "Data0"}, {2, "Data1"}, {1, "Data2"}, {3, "MData"}, {4, "Any Data"}};
constexpr SName kPacketTypes[] = {{5, "SOF"},   {8, "Split"},  {9, "Token In"}, {1, "Token Out"},
                                  {13, "Setup"}, {4, "Ping"},  {3, "Data0"},    {11, "Data1"},
                                  {7, "Data2"},  {15, "MData"}, {2, "ACK"},     {10, "NAK"},
                                  {6, "NYet"},   {14, "Stall"}, {12, "Preamble"}, {16, "User Defined"}};

// Returns null for an unknown code, which lets each caller choose its own fallback: an empty text
// for the transaction and data types, a numbered name for packets.
template <size_t N>
const char* lookUp(const SName (&table)[N], int code)
{
    for (const SName& row : table)
        if (row.code == code)
            return row.text;
    return nullptr;
}

} // namespace

const char* TransactionTypeText(int code)
{
    const char* text = lookUp(kTransactionTypes, code);
    return text ? text : "";
}

const char* DataTypeText(int code)
{
    const char* text = lookUp(kDataTypes, code);
    return text ? text : "";
}

CString PacketTypeName(int pid)
{
    if (const char* text = lookUp(kPacketTypes, pid))
        return text;
    CString name;
    name.Format("PID %d", pid);
    return name;
}

// For example, pid 9 and number 42 give "Token In #    42"; a pid missing from the table, such as
// 0, gives "PID 0" in place of the name.
CString PacketColumnText(int pid, UINT number)
{
    CString text;
    text.Format("%s #    %u", PacketTypeName(pid).c_str(), number);
    return text;
}

} // namespace triggeringtransactions

bool CTriggeringTransactionsDlg::Create(wxWindow* parent)
{
    // The window is built here and not in a constructor, so a failure can be returned before any
    // control is made.
    if (!wxDialog::Create(parent, kDialogId, "Triggering Transactions", wxDefaultPosition, wxDefaultSize,
                          wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP))
        return false;
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_list = new wxListCtrl(this, kListId, wxDefaultPosition, wxSize(360, 160), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_list->AppendColumn("Transcation No.", wxLIST_FORMAT_LEFT, 100);
    m_list->AppendColumn("Packet (Type , No.)", wxLIST_FORMAT_LEFT, 240);
    top->Add(m_list, 1, wxEXPAND | wxALL, 8);

    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Trigged On");
    wxWindow* box = group->GetStaticBox();
    auto* types = new wxFlexGridSizer(2, 4, 4);
    types->Add(new wxStaticText(box, wxID_ANY, "Data Type"), 0, wxALIGN_CENTER_VERTICAL);
    m_dataType = new wxTextCtrl(box, kDataTypeId, wxEmptyString, wxDefaultPosition, wxSize(160, -1), wxTE_READONLY);
    types->Add(m_dataType, 1, wxEXPAND);
    types->Add(new wxStaticText(box, wxID_ANY, "Transaction Type"), 0, wxALIGN_CENTER_VERTICAL);
    m_transactionType =
        new wxTextCtrl(box, kTransactionTypeId, wxEmptyString, wxDefaultPosition, wxSize(160, -1), wxTE_READONLY);
    types->Add(m_transactionType, 1, wxEXPAND);
    group->Add(types, 0, wxEXPAND | wxALL, 4);
    group->Add(new wxStaticText(box, wxID_ANY, "Data Pattern "), 0, wxLEFT | wxTOP, 4);
    m_pattern = new CXMorvenalEdit(box, kPatternId, wxEmptyString, wxDefaultPosition, wxSize(340, 60),
                                   wxTE_MULTILINE | wxTE_READONLY);
    group->Add(m_pattern, 0, wxEXPAND | wxALL, 4);
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a new radio group and the next two buttons join it, so they must be
    // created right after this one.
    radios->Add(new wxRadioButton(box, kHexId, "Hex", wxDefaultPosition, wxDefaultSize, wxRB_GROUP), 0, wxRIGHT, 12);
    m_binary = new wxRadioButton(box, kBinaryId, "Binary");
    radios->Add(m_binary, 0, wxRIGHT, 12);
    radios->Add(new wxRadioButton(box, kAsciiId, "ASCII"));
    group->Add(radios, 0, wxALL, 4);
    top->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(new wxButton(this, wxID_CANCEL, "Close"), 0, wxALIGN_CENTER | wxALL, 8);
    SetSizerAndFit(top);

    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &CTriggeringTransactionsDlg::onSelected, this);
    // Activation is handled like selection, so a double click or Enter on a row that is already
    // selected sends its packet again.
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CTriggeringTransactionsDlg::onSelected, this);
    // Radio button events are command events and travel up from the static box, so one handler on
    // the dialog serves all three.
    Bind(wxEVT_RADIOBUTTON, &CTriggeringTransactionsDlg::onFormat, this);
    Bind(wxEVT_BUTTON, &CTriggeringTransactionsDlg::onClose, this, wxID_CANCEL);
    return true;
}

// Keeps the pointers and copies nothing. The arrays must outlive their use here, since ChooseRow
// reads the packet numbers again at each selection, long after Fill.
void CTriggeringTransactionsDlg::SetLists(const CUIntArray* transactionNumbers, const CUIntArray* packetNumbers,
                                          const CUIntArray* packetTypes)
{
    m_pTransactionNumbers = transactionNumbers;
    m_pPacketNumbers = packetNumbers;
    m_pPacketTypes = packetTypes;
}

// Only stores the texts; they reach the controls in Fill, so this has to be called before it.
void CTriggeringTransactionsDlg::SetTriggerInfo(const CString& pattern, int dataType, int transactionType)
{
    m_strPattern = pattern;
    m_strDataType = triggeringtransactions::DataTypeText(dataType);
    m_strTransactionType = triggeringtransactions::TransactionTypeText(transactionType);
}

void CTriggeringTransactionsDlg::Fill()
{
    // Once the list has rows, further calls do nothing, which keeps rows from being added twice.
    // It also means that the texts and the pattern format are set up only by a call that finds the
    // list empty.
    if (!m_list || m_list->GetItemCount() > 0)
        return;
    if (m_pTransactionNumbers && m_pPacketNumbers && m_pPacketTypes) {
        // The three arrays are parallel, one entry per row. Taking the shortest length keeps every
        // index valid: sizes 5, 5 and 4 give four rows.
        const INT_PTR n = std::min({m_pTransactionNumbers->GetSize(), m_pPacketNumbers->GetSize(),
                                    m_pPacketTypes->GetSize()});
        for (INT_PTR i = 0; i < n; ++i) {
            CString number;
            number.Format("%i", static_cast<int>((*m_pTransactionNumbers)[i]));
            const long row = m_list->InsertItem(static_cast<long>(i), ToWx(number));
            m_list->SetItem(row, 1,
                            ToWx(triggeringtransactions::PacketColumnText(static_cast<int>((*m_pPacketTypes)[i]),
                                                                          (*m_pPacketNumbers)[i])));
        }
    }
    // ChangeValue sets the text without sending a text event, as SetValue would.
    m_transactionType->ChangeValue(ToWx(m_strTransactionType));
    m_dataType->ChangeValue(ToWx(m_strDataType));
    // The edit is set to binary and given its length before it receives the pattern text.
    m_pattern->Initialize(RadixBinX, 0, 0, FALSE, BitTextMsbLeft);
    m_pattern->SetEditLenght(RadixBinX, kPatternChars);
    m_pattern->SetWindowTextA(m_strPattern.c_str());
    // Matches the binary format chosen above. Setting a radio button from code sends no event, so
    // onFormat does not run.
    m_binary->SetValue(true);
}

// Rows are inserted in array order, so the row number is also the index into the packet numbers.
// Without a window to notify, without numbers or with a row out of range, nothing is sent.
void CTriggeringTransactionsDlg::ChooseRow(long row)
{
    if (!m_pNotify || !m_pPacketNumbers || row < 0 || row >= m_pPacketNumbers->GetSize())
        return;
    // The whole packet number: a trace may hold more than 65535 packets.
    wxCommandEvent chosen(EVT_TRIGGERING_PACKET_CHOSEN, GetId());
    chosen.SetInt(static_cast<int>((*m_pPacketNumbers)[row]));
    chosen.SetEventObject(this);
    // ProcessEvent runs the receiver's handler at once, before this call returns.
    m_pNotify->GetEventHandler()->ProcessEvent(chosen);
}

void CTriggeringTransactionsDlg::onSelected(wxListEvent& event)
{
    // The first selected row; the clicked one when none is selected.
    const long selected = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    ChooseRow(selected >= 0 ? selected : event.GetIndex());
}

// Each radio button converts the pattern display in place through the edit, with the same
// kPatternChars length that Fill gave it.
void CTriggeringTransactionsDlg::onFormat(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case kHexId:
        m_pattern->ChangeFormatToHex(kPatternChars);
        break;
    case kBinaryId:
        m_pattern->ChangeFormatToBin(kPatternChars);
        break;
    case kAsciiId:
        m_pattern->ChangeFormatToAscii(kPatternChars);
        break;
    default:
        // Other radio buttons are passed on, so that a handler further up can still see the event.
        event.Skip();
        break;
    }
}

// The event is not skipped, so wxDialog's own handling of Cancel does not run as well.
void CTriggeringTransactionsDlg::onClose(wxCommandEvent&)
{
    // The owner keeps the window and shows it again later.
    Hide();
}
