/*
 * Edits a private copy of an endpoint table through a list of its rows and three linked choice
 * lists. TransferDataToWindow fills everything from m_table and m_inventory, so both must be set
 * before the dialog is shown. Choosing an address refills the endpoints, and choosing an endpoint
 * loads its size and class. Row i on screen stands for entry i of m_table, so an edit must change
 * both in step. The class set is a reference to the caller's object, so changes accepted in
 * ModifyClasses stay even if this dialog is cancelled.
 */
#include "app/exerciser/ExrEndpointsDlg.h"

#include "app/exerciser/ExrClassDialogs.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

namespace {

using platform::wx::ToWx;

// Carries the number in the client-data pointer itself, so nothing is allocated or freed. Widening
// through intptr_t keeps the sign, and dataOf gets -1 back as -1.
void* itemData(int data)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(data));
}

wxListBox* boxedList(wxWindow* parent, wxSizer* into, const char* title, int id, wxSize size)
{
    // The list is a child of the static box, not of the dialog, as wxWidgets expects for controls
    // inside a wxStaticBoxSizer.
    auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, title);
    auto* list = new wxListBox(box->GetStaticBox(), id, wxDefaultPosition, size);
    box->Add(list, 1, wxEXPAND | wxALL, 4);
    into->Add(box, 1, wxEXPAND | wxALL, 4);
    return list;
}

} // namespace

CExrEndpointsDlg::CExrEndpointsDlg(wxWindow* parent, CExrClassesData& classes)
    : wxDialog(parent, wxID_ANY, kCaption), m_classes(classes)
{
    // Both tests answer no until SetInventory replaces them, so they can be called at any time.
    m_inventory = {[](int) { return false; }, [](int, int) { return false; }};
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_rows = new wxListCtrl(this, IdRows, wxDefaultPosition, wxSize(430, 160), wxLC_REPORT | wxLC_SINGLE_SEL);
    top->Add(m_rows, 1, wxEXPAND | wxALL, 8);

    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    m_addresses = boxedList(this, lists, "Device Addresses", IdAddresses, wxSize(120, 120));
    m_endpoints = boxedList(this, lists, "Endpoints No", IdEndpoints, wxSize(120, 120));
    m_classList = boxedList(this, lists, "Classes Name", IdClasses, wxSize(120, 120));
    top->Add(lists, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* sizeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Max Packet Size");
    m_size = new wxTextCtrl(sizeBox->GetStaticBox(), IdMaxPacketSize, "8", wxDefaultPosition, wxSize(80, -1));
    sizeBox->Add(m_size, 0, wxALL, 4);
    row->Add(sizeBox, 0, wxALL, 4);
    // A doubled ampersand in a label shows as one; a single one would mark a shortcut key.
    const std::pair<int, const char*> buttons[] = {{IdAdd, "Add"},
                                                   {IdRemove, "Remove"},
                                                   {IdRemoveAll, "Remove All"},
                                                   {IdModifyClasses, "Add && Modify Classes"}};
    for (const auto& [id, label] : buttons)
        row->Add(new wxButton(this, id, label), 0, wxALL | wxALIGN_BOTTOM, 4);
    top->Add(row, 0, wxLEFT | wxRIGHT, 4);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(top);

    m_rows->InsertColumn(0, "Device Address", wxLIST_FORMAT_LEFT, 90);
    m_rows->InsertColumn(1, "Endpoint No", wxLIST_FORMAT_LEFT, 90);
    m_rows->InsertColumn(2, "Max Packet Size", wxLIST_FORMAT_LEFT, 100);
    m_rows->InsertColumn(3, "Class Name", wxLIST_FORMAT_LEFT, 132);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Add(); }, IdAdd);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Remove(); }, IdRemove);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveAll(); }, IdRemoveAll);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ModifyClasses(); }, IdModifyClasses);
    // The event is not skipped, so the default OK handling does not run and the dialog stays open
    // while the size is not a number. A size typed here reaches m_table only through Add.
    Bind(wxEVT_BUTTON,
         [this](wxCommandEvent&) {
             if (readSize())
                 EndModal(wxID_OK);
         },
         wxID_OK);
    // These events come from the user alone: SetSelection sends none, which is why
    // TransferDataToWindow and OnAddressChanged call the next handler themselves.
    m_addresses->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        if (readSize())
            OnAddressChanged();
    });
    m_endpoints->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        if (readSize())
            OnEndpointChanged();
    });
}

// Gives -1 when nothing is selected. Callers that cut the result to a byte see that as 0xFF.
int CExrEndpointsDlg::dataOf(wxListBox* list)
{
    const int i = list->GetSelection();
    return i == wxNOT_FOUND ? -1 : static_cast<int>(reinterpret_cast<intptr_t>(list->GetClientData(i)));
}

bool CExrEndpointsDlg::readSize()
{
    long value = 0;
    const wxString t = m_size->GetValue().Trim().Trim(false);
    // ToLong succeeds only if the whole text is a number, so "8x" is refused. The range test
    // matters where long is wider than int. A negative number passes here and goes on to
    // AddEndpoint. On failure m_nMaxPacketSize keeps its old value.
    if (!t.ToLong(&value) || value < INT_MIN || value > INT_MAX) {
        platform::ShowMessageBox("Please enter an integer.", nullptr, MB_OK | MB_ICONEXCLAMATION);
        m_size->SetFocus();
        return false;
    }
    m_nMaxPacketSize = static_cast<int>(value);
    return true;
}

// Adds the row at the end, so entries must be passed in table order to keep row and entry numbers
// equal.
void CExrEndpointsDlg::appendRow(int entry)
{
    BYTE address, endpoint;
    WORD size, classId;
    m_table.GetAt(entry, address, endpoint, size, classId);
    const auto texts = exrdialogs::EndpointRowTexts(address, endpoint, size, classId, m_classes);
    const long row = m_rows->InsertItem(m_rows->GetItemCount(), ToWx(texts[0]));
    for (int c = 1; c < 4; ++c)
        m_rows->SetItem(row, c, ToWx(texts[c]));
}

void CExrEndpointsDlg::fillClasses()
{
    m_classList->Clear();
    for (const exrdialogs::SChoice& c : exrdialogs::ClassChoices(m_classes))
        m_classList->Append(ToWx(c.text), itemData(c.data));
    // Selects the last class. An empty list gives 0 - 1 = -1, which is wxNOT_FOUND and selects
    // nothing.
    m_classList->SetSelection(static_cast<int>(m_classList->GetCount()) - 1);
}

bool CExrEndpointsDlg::TransferDataToWindow()
{
    m_rows->DeleteAllItems();
    for (int i = 0; i < m_table.GetCount(); ++i)
        appendRow(i);
    m_addresses->Clear();
    for (const exrdialogs::SChoice& a : exrdialogs::OfferedAddresses(m_inventory))
        m_addresses->Append(ToWx(a.text), itemData(a.data));
    if (m_addresses->GetCount() > 0)
        m_addresses->SetSelection(0);
    // This size remains only when no address is offered; otherwise OnAddressChanged goes on to
    // replace it with the one from the table.
    m_size->ChangeValue(wxString::Format("%d", m_nMaxPacketSize));
    OnAddressChanged();
    fillClasses();
    return true;
}

void CExrEndpointsDlg::OnAddressChanged()
{
    m_endpoints->Clear();
    const int address = dataOf(m_addresses);
    // No selection gives -1, whose low byte is 0xFF. The endpoint list then stays empty, and size
    // and class are left as they were.
    if ((address & 0xFF) == 0xFF)
        return;
    for (const exrdialogs::SChoice& e : exrdialogs::OfferedEndpoints(m_inventory, address))
        m_endpoints->Append(ToWx(e.text), itemData(e.data));
    if (m_endpoints->GetCount() > 0)
        m_endpoints->SetSelection(0);
    OnEndpointChanged();
}

// The class belongs to the address and can be chosen only at endpoint 0. With no endpoint selected
// the byte is 0xFF, which is not 0, so the class list is disabled as well.
void CExrEndpointsDlg::OnEndpointChanged()
{
    const BYTE address = static_cast<BYTE>(dataOf(m_addresses));
    const BYTE endpoint = static_cast<BYTE>(dataOf(m_endpoints));
    const WORD classId = m_table.GetClassCode(address);
    if (endpoint != 0) {
        m_classList->SetSelection(wxNOT_FOUND);
        m_classList->Enable(false);
    } else {
        m_classList->Enable(true);
        // Falls back to the last entry when no class has the address's code; an empty list gives
        // -1 and no selection is made.
        int found = static_cast<int>(m_classList->GetCount()) - 1;
        for (unsigned i = 0; i < m_classList->GetCount(); ++i)
            if (static_cast<WORD>(reinterpret_cast<intptr_t>(m_classList->GetClientData(i))) == classId) {
                found = static_cast<int>(i);
                break;
            }
        if (found >= 0)
            m_classList->SetSelection(found);
    }
    WORD size = m_table.GetMaxPacketSize(address, endpoint);
    // 0xFFFF is taken to mean that the table has no size for this pair.
    if (size == 0xFFFF)
        size = CEndpointTable::kDefaultMaxPacketSize;
    m_nMaxPacketSize = size;
    m_size->ChangeValue(wxString::Format("%d", m_nMaxPacketSize));
}

void CExrEndpointsDlg::Add()
{
    if (!readSize())
        return;
    // A disabled class list passes -1, so an endpoint other than 0 is added without a class.
    const int classData = m_classList->IsEnabled() ? dataOf(m_classList) : -1;
    const exrdialogs::SAddEndpoint r =
        exrdialogs::AddEndpoint(m_table, dataOf(m_addresses), dataOf(m_endpoints), m_nMaxPacketSize, classData);
    if (!r.refusal.IsEmpty()) {
        platform::ShowMessageBox(r.refusal.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        if (r.focusSize)
            m_size->SetFocus();
        return;
    }
    // Once AddEndpoint accepts, the new entry is taken to be the last in the table, which matches
    // the row appended here.
    appendRow(m_table.GetCount() - 1);
}

void CExrEndpointsDlg::Remove()
{
    const long i = m_rows->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (i < 0)
        return;
    // The row number serves as the table index, so both removals must use the same i.
    m_table.RemoveAt(static_cast<int>(i));
    m_rows->DeleteItem(i);
    // The count is taken after the deletion. Selecting a row again lets the user press Remove
    // repeatedly.
    const int next = exrdialogs::SelectionAfterRemove(static_cast<int>(i), m_rows->GetItemCount());
    if (next >= 0)
        m_rows->SetItemState(next, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void CExrEndpointsDlg::RemoveAll()
{
    m_table.RemoveAll();
    m_rows->DeleteAllItems();
}

void CExrEndpointsDlg::ModifyClasses()
{
    CClassDefinitionDlg dialog(this);
    // The dialog is handed the current set and its result is taken over only after OK, so
    // cancelling it leaves m_classes unchanged.
    dialog.SetClassesData(m_classes);
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_classes = dialog.GetClassesData();
    fillClasses();
    // Must follow fillClasses, which rebuilds the list and selects its last entry.
    if (dialog.GetSelectedClassIndex() != -1)
        m_classList->SetSelection(dialog.GetSelectedClassIndex());
}
