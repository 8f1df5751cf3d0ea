/*
 * Builds the dialog's controls and carries values between them and the model, which holds the data
 * and decides what may change. TransferDataToWindow fills the lists from the model, so the trace
 * inventory and the configuration have to be set before the dialog is shown. Selecting an address
 * rebuilds m_items and the endpoint list, which loads the type and size defined for the chosen
 * endpoint and then the detection radios. The buttons take the opposite path: readValues collects
 * the controls, the model accepts or refuses, and the assigned list is filled anew. Rows of the
 * assigned list match model rows, and rows of the endpoint list match m_items, by index.
 */
#include "app/hld/EndpointSettingDlg.h"

#include "platform/MessageBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

using namespace epsetting;

namespace {

// Sums the column widths so that the list can't be laid out narrower than its columns: the address
// list has 65 + 175 = 240, which gives a minimum width of 264.
wxListCtrl* makeList(wxWindow* parent, int id, const std::vector<std::pair<const char*, int>>& columns, int height)
{
    auto* list = new wxListCtrl(parent, id, wxDefaultPosition, wxSize(-1, height), wxLC_REPORT | wxLC_SINGLE_SEL);
    int width = 0;
    for (const auto& [title, w] : columns) {
        list->AppendColumn(title, wxLIST_FORMAT_LEFT, w);
        width += w;
    }
    list->SetMinSize(wxSize(width + 24, height));
    return list;
}

// Controls placed in the group take the sizer's GetStaticBox() as their parent, not the dialog.
// The id matters only where the box itself must be told apart, as for the detection group.
wxStaticBoxSizer* group(wxWindow* parent, const char* title, int id = wxID_ANY)
{
    return new wxStaticBoxSizer(new wxStaticBox(parent, id, title), wxVERTICAL);
}

} // namespace

// Only lays out controls and binds events; no model data is read yet. The windows belong to their
// wx parents, so the member pointers are plain references that nothing here deletes.
CEndpointSettingDlg::CEndpointSettingDlg(wxWindow* parent)
    : wxDialog(parent, IDD, kCaption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* assigned = group(this, "Assigned Endpoints");
    m_pAssigned = makeList(assigned->GetStaticBox(), IDC_ASSIGNED_LIST,
                           {{"Dev. Addr.", 70}, {"Endpoint No", 104}, {"Endpoint Type", 83}, {"Max Packet Size", 95},
                            {"Detection Type", 85}},
                           130);
    assigned->Add(m_pAssigned, 1, wxEXPAND | wxALL, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (auto [id, label] : {std::pair{IDC_ADD, "Add"}, std::pair{IDC_MODIFY, "Modify"},
                             std::pair{IDC_REMOVE, "Remove"}, std::pair{IDC_REMOVE_ALL, "Remove All"}})
        buttons->Add(new wxButton(assigned->GetStaticBox(), id, label), 0, wxRIGHT, 4);
    assigned->Add(buttons, 0, wxALL, 4);
    top->Add(assigned, 1, wxEXPAND | wxALL, 6);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    auto* addresses = group(this, "Device Addresses");
    m_pAddresses = makeList(addresses->GetStaticBox(), IDC_ADDRESS_LIST,
                            {{"Dev. Addr.", 65}, {"Transfer Detection Type", 175}}, 110);
    addresses->Add(m_pAddresses, 1, wxEXPAND | wxALL, 4);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(addresses, 1, wxEXPAND);
    auto* zuv = group(this, "ZUV Related");
    m_pNoBreak = new wxCheckBox(zuv->GetStaticBox(), IDC_NO_BREAK, "Do not break transfers on non interrupt endpoints");
    zuv->Add(m_pNoBreak, 0, wxALL, 4);
    left->Add(zuv, 0, wxEXPAND | wxTOP, 4);
    middle->Add(left, 1, wxEXPAND | wxRIGHT, 6);

    auto* endpoints = group(this, "Endpoints No");
    m_pEndpoints = new wxListBox(endpoints->GetStaticBox(), IDC_ENDPOINT_LIST, wxDefaultPosition, wxSize(110, 110));
    endpoints->Add(m_pEndpoints, 1, wxEXPAND | wxALL, 4);
    middle->Add(endpoints, 0, wxEXPAND | wxRIGHT, 6);

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* types = group(this, "Endpoint Type");
    m_pTypes = new wxListBox(types->GetStaticBox(), IDC_TYPE_LIST, wxDefaultPosition, wxSize(110, 60));
    types->Add(m_pTypes, 1, wxEXPAND | wxALL, 4);
    right->Add(types, 0, wxEXPAND);
    auto* size = group(this, "Max Packet Size");
    m_pSize = new wxTextCtrl(size->GetStaticBox(), IDC_MAX_PACKET_SIZE, "8");
    size->Add(m_pSize, 0, wxEXPAND | wxALL, 4);
    right->Add(size, 0, wxEXPAND | wxTOP, 4);
    auto* detection = group(this, "Show Interrupt Transfer as:", IDC_DETECTION_GROUP);
    m_pDetectionGroup = detection->GetStaticBox();
    // wxRB_GROUP starts a new radio group and the next button joins it, so setting either one
    // clears the other. updateDetectionControls relies on this and only ever sets one to true.
    m_pSingle = new wxRadioButton(m_pDetectionGroup, IDC_SINGLE, "Single Transaction", wxDefaultPosition,
                                  wxDefaultSize, wxRB_GROUP);
    m_pMultiple = new wxRadioButton(m_pDetectionGroup, IDC_MULTIPLE, "Multiple Transactions");
    detection->Add(m_pSingle, 0, wxALL, 2);
    detection->Add(m_pMultiple, 0, wxALL, 2);
    right->Add(detection, 0, wxEXPAND | wxTOP, 4);
    middle->Add(right, 0, wxEXPAND);
    top->Add(middle, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    auto* closing = new wxBoxSizer(wxHORIZONTAL);
    closing->AddStretchSpacer();
    closing->Add(new wxButton(this, wxID_OK, "Ok"), 0, wxRIGHT, 6);
    closing->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    top->Add(closing, 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(top);

    // Button, checkbox and list box events travel up to the dialog, so they are bound here and
    // told apart by control id.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onAdd(); }, IDC_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onModify(); }, IDC_MODIFY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onRemove(); }, IDC_REMOVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onRemoveAll(); }, IDC_REMOVE_ALL);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { onNoBreak(); }, IDC_NO_BREAK);
    Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { onEndpointSelChange(); }, IDC_ENDPOINT_LIST);
    Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { updateDetectionControls(); }, IDC_TYPE_LIST);
    // Bound on the list itself, so that each of the two report lists reaches its own handler. Skip
    // lets the control's default handling go on.
    m_pAddresses->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
        event.Skip();
        selectAddress(event.GetIndex());
    });
    m_pAssigned->Bind(wxEVT_LIST_ITEM_SELECTED, &CEndpointSettingDlg::onAssignedSelected, this);
}

void CEndpointSettingDlg::SetTraceInventory(const CTraceInventory* inventory)
{
    m_model.SetTraceInventory(inventory);
}

// wxWidgets calls this when the dialog is initialised for showing. Every list is emptied before it
// is filled, so a second run doesn't double the rows.
bool CEndpointSettingDlg::TransferDataToWindow()
{
    fillAssignedList();
    m_pAddresses->DeleteAllItems();
    for (int address : m_model.Addresses()) {
        CString text;
        text.Format("0x%.2X", address);
        const long row = m_pAddresses->InsertItem(m_pAddresses->GetItemCount(), text.c_str());
        m_pAddresses->SetItem(row, 1, m_model.DetectionText(address).c_str());
        // The address is kept as item data, so the handlers read the number back from the row
        // instead of parsing text such as "0x05".
        m_pAddresses->SetItemData(row, address);
    }
    // The type rows must exist before an address is selected below, because that selection can end
    // in setTypeSelection, which picks one of them.
    m_pTypes->Clear();
    for (const char* name : kTypeListNames)
        m_pTypes->Append(name);
    m_pTypes->SetSelection(0);
    if (m_pAddresses->GetItemCount() > 0) {
        // Selecting the row runs selectAddress through the list's event.
        m_pAddresses->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        // Running this a second time after the event does no harm: it replaces the items and
        // selections with the same ones.
        selectAddress(0);
    }
    updateDetectionControls();
    // The model lists only addresses with at least one endpoint, so an empty endpoint list means
    // the trace offers nothing to define. Entries already configured are still shown then, but
    // can't be edited.
    const bool any = m_pEndpoints->GetCount() > 0;
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pEndpoints, m_pAddresses, m_pAssigned, m_pTypes, m_pSize})
        w->Enable(any);
    for (int id : {IDC_ADD, IDC_MODIFY, IDC_REMOVE, IDC_REMOVE_ALL})
        FindWindow(id)->Enable(any);
    return wxDialog::TransferDataToWindow();
}

// Gives 0xFF when no row is selected, which is also the default address in SEndpointValues and
// lies outside the 0 to 127 a trace address can have.
int CEndpointSettingDlg::selectedAddress() const
{
    const long row = m_pAddresses->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return row < 0 ? 0xFF : static_cast<int>(m_pAddresses->GetItemData(row));
}

// Gives -1 without a selection, which callers must test before using it as a model row.
int CEndpointSettingDlg::selectedAssignedRow() const
{
    return static_cast<int>(m_pAssigned->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

// m_items has to be replaced before the list is filled from it, and the endpoint handler runs last
// because it reads both.
void CEndpointSettingDlg::selectAddress(long row)
{
    if (row < 0 || row >= m_pAddresses->GetItemCount())
        return;
    const int address = static_cast<int>(m_pAddresses->GetItemData(row));
    m_items = m_model.EndpointItems(address);
    fillEndpointList();
    // SetValue sends no checkbox event, so showing the mark doesn't run onNoBreak and write it
    // back.
    m_pNoBreak->SetValue(m_model.GetConfig().IsNoBreakAddress(address) != FALSE);
    // Selecting an entry from code sends no list box event either, so the handler is called
    // directly.
    onEndpointSelChange();
}

// Appends in the order of m_items, which lets the handlers use the list box selection as an index
// into it. The first endpoint becomes the selection, if there is one.
void CEndpointSettingDlg::fillEndpointList()
{
    m_pEndpoints->Clear();
    for (const SEndpointItem& item : m_items)
        m_pEndpoints->Append(item.label.c_str());
    if (!m_items.empty())
        m_pEndpoints->SetSelection(0);
}

// Rebuilding drops the selection, so callers that want to keep one must set it again afterwards.
void CEndpointSettingDlg::fillAssignedList()
{
    m_pAssigned->DeleteAllItems();
    for (int r = 0; r < m_model.GetRowCount(); ++r) {
        const auto texts = m_model.RowTexts(r);
        const long row = m_pAssigned->InsertItem(r, texts[0].c_str());
        // InsertItem has already set column 0, so only columns 1 to 4 are left.
        for (int c = 1; c < 5; ++c)
            m_pAssigned->SetItem(row, c, texts[static_cast<size_t>(c)].c_str());
    }
}

// Turns a type code into its list row, for example code 3 into row 1, "Interrupt". A code that
// isn't in the list, such as 0, leaves the selection as it was.
void CEndpointSettingDlg::setTypeSelection(int type)
{
    for (int i = 0; i < 3; ++i)
        if (kTypeListCodes[i] == type)
            m_pTypes->SetSelection(i);
}

void CEndpointSettingDlg::onEndpointSelChange()
{
    const int chosen = m_pEndpoints->GetSelection();
    if (chosen != wxNOT_FOUND && chosen < static_cast<int>(m_items.size())) {
        const SEndpointItem& item = m_items[static_cast<size_t>(chosen)];
        const int address = selectedAddress();
        const BYTE type = m_model.GetConfig().GetType(address, item.endpoint, item.direction);
        // An endpoint without a definition leaves type and size as they stand, so the same values
        // can be added to several endpoints in turn.
        if (type != CEndpointConfig::kTypeNone) {
            setTypeSelection(type);
            m_pSize->ChangeValue(wxString::Format(
                "%d", m_model.GetConfig().GetMaxPacketSize(address, item.endpoint, item.direction)));
        }
    }
    updateDetectionControls();
}

// The radios count only for interrupt endpoints and are disabled for the other types. For an
// interrupt type they show the flag stored for the selected address and endpoint, or "Multiple"
// when no endpoint is chosen.
void CEndpointSettingDlg::updateDetectionControls()
{
    const int t = m_pTypes->GetSelection();
    const int type = t == wxNOT_FOUND ? 0 : kTypeListCodes[t];
    const bool interrupt = type == CEndpointConfig::kTypeInterrupt;
    if (interrupt) {
        const int chosen = m_pEndpoints->GetSelection();
        bool single = false;
        if (chosen != wxNOT_FOUND && chosen < static_cast<int>(m_items.size())) {
            const SEndpointItem& item = m_items[static_cast<size_t>(chosen)];
            single = m_model.GetConfig().IsSingleTransaction(selectedAddress(), item.endpoint, item.direction) != FALSE;
        }
        (single ? m_pSingle : m_pMultiple)->SetValue(true);
    }
    m_pSingle->Enable(interrupt);
    m_pMultiple->Enable(interrupt);
    m_pDetectionGroup->Enable(interrupt);
}

// Checks the size before it writes anything: empty text, 0 or 1025 brings the message, puts the
// focus on the field and leaves values untouched. Without a chosen endpoint, endpoint and
// direction keep the caller's defaults.
bool CEndpointSettingDlg::readValues(SEndpointValues& values)
{
    long size = 0;
    if (!m_pSize->GetValue().ToLong(&size) || !CEndpointSettingModel::IsSizeValid(static_cast<int>(size))) {
        platform::ShowMessageBox(kInvalidSize);
        m_pSize->SetFocus();
        return false;
    }
    values.maxPacketSize = static_cast<int>(size);
    values.address = selectedAddress();
    const int chosen = m_pEndpoints->GetSelection();
    if (chosen != wxNOT_FOUND && chosen < static_cast<int>(m_items.size())) {
        values.endpoint = m_items[static_cast<size_t>(chosen)].endpoint;
        values.direction = m_items[static_cast<size_t>(chosen)].direction;
    }
    const int t = m_pTypes->GetSelection();
    values.type = t == wxNOT_FOUND ? 0 : kTypeListCodes[t];
    values.single = m_pSingle->GetValue();
    return true;
}

// Handed to the model as a callback, which asks only when a script assignment uses the endpoint.
// Anything but OK counts as a refusal.
bool CEndpointSettingDlg::confirm()
{
    return platform::ShowMessageBox(kEndpointUsed, nullptr, MB_OKCANCEL) == IDOK;
}

void CEndpointSettingDlg::onAdd()
{
    SEndpointValues values;
    if (!readValues(values))
        return;
    // The model answers with the message to show; an empty string means the entry was added.
    const CString refusal = m_model.Add(values);
    if (!refusal.IsEmpty()) {
        platform::ShowMessageBox(refusal);
        return;
    }
    fillAssignedList();
}

void CEndpointSettingDlg::onModify()
{
    const int row = selectedAssignedRow();
    if (row < 0)
        return;
    SEndpointValues values;
    if (!readValues(values))
        return;
    const CString refusal = m_model.Modify(row, values, [this] { return confirm(); });
    if (!refusal.IsEmpty()) {
        platform::ShowMessageBox(refusal);
        return;
    }
    fillAssignedList();
    // Filling the list lost the selection. Setting it again also runs onAssignedSelected, which
    // loads the controls from the stored entry.
    m_pAssigned->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void CEndpointSettingDlg::onRemove()
{
    const int row = selectedAssignedRow();
    if (row < 0 || !m_model.Remove(row, [this] { return confirm(); }))
        return;
    fillAssignedList();
    const int count = m_model.GetRowCount();
    // Selects the row that moved up into the gap, or the last one: after removing row 2 of three,
    // two remain and min(2, 1) selects row 1.
    if (count > 0)
        m_pAssigned->SetItemState(std::min(row, count - 1), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void CEndpointSettingDlg::onRemoveAll()
{
    if (m_model.RemoveAll([this] { return confirm(); }))
        fillAssignedList();
}

// Writes the mark to the dialog's own configuration at once and refreshes only the detection
// column of the selected address.
void CEndpointSettingDlg::onNoBreak()
{
    const long row = m_pAddresses->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0)
        return;
    const int address = static_cast<int>(m_pAddresses->GetItemData(row));
    m_model.SetNoBreak(address, m_pNoBreak->GetValue());
    m_pAddresses->SetItem(row, 1, m_model.DetectionText(address).c_str());
}

// Brings the address, endpoint, type, size and detection controls to the clicked entry. If the
// trace doesn't show the entry's address, no row matches and the controls stay as they are.
void CEndpointSettingDlg::onAssignedSelected(wxListEvent& event)
{
    event.Skip();
    const SEndpointValues values = m_model.RowValues(static_cast<int>(event.GetIndex()));
    for (long row = 0; row < m_pAddresses->GetItemCount(); ++row)
        if (static_cast<int>(m_pAddresses->GetItemData(row)) == values.address) {
            // The address must be selected first, because onEndpointSelChange looks the entry up
            // through selectedAddress. Selecting it can run selectAddress, which picks the first
            // endpoint, so the entry's own endpoint is chosen only after this.
            m_pAddresses->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            m_items = m_model.EndpointItems(values.address);
            fillEndpointList();
            for (size_t i = 0; i < m_items.size(); ++i)
                if (m_items[i].endpoint == values.endpoint && m_items[i].direction == values.direction)
                    m_pEndpoints->SetSelection(static_cast<int>(i));
            onEndpointSelChange();
            break;
        }
}
