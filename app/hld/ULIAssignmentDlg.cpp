/*
 * Builds the assignment dialog and passes the user's choices to uliassign::CULIAssignment, then
 * redraws the lists from what the model holds. The dialog, the sheet and both pages share one
 * model, owned by the dialog. The pages only report selections for the dialog's Add button, while
 * the user-defined page also edits the script registry itself and then calls back into the dialog,
 * because such an edit can remove assignments. List rows carry their meaning either as client data
 * (addresses, endpoints, protocol types) or by position (scripts, assignments), so the positional
 * lists must keep the model's order.
 */
#include "app/hld/ULIAssignmentDlg.h"

#include "app/controls/MorvenalFileDialog.h"
#include "app/hld/EndpointHLDAssignmentDlg.h"
#include "app/hld/UDDScriptList.h"
#include "asl/UDDInterpreterEngine.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

using hldassign::SMessages;

namespace {

wxStaticBoxSizer* group(wxWindow* parent, const char* title)
{
    return new wxStaticBoxSizer(new wxStaticBox(parent, wxID_ANY, title), wxVERTICAL);
}

// Address 5 is shown as "Dev Addr 0x05" and stored as the number 5 in the row's client data, so no
// text has to be parsed back. Selecting the first row from code sends no wxEVT_LISTBOX, so a
// caller with lists that depend on the address must refresh them itself.
void fillAddresses(wxListBox* list, const std::vector<int>& addresses)
{
    list->Clear();
    for (int address : addresses) {
        CString text;
        text.Format("Dev Addr 0x%.2X", address);
        const int i = list->Append(text.c_str());
        list->SetClientData(static_cast<unsigned>(i), reinterpret_cast<void*>(static_cast<intptr_t>(address)));
    }
    if (list->GetCount() > 0)
        list->SetSelection(0);
}

// Undoes the integer-to-pointer cast made when the row was filled; the pointer is never followed.
// The index must be a real row, so callers test for wxNOT_FOUND first.
int clientValue(const wxListBox* list, int i)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(list->GetClientData(static_cast<unsigned>(i))));
}

} // namespace

// --- the pre-defined page ------------------------------------------------------------------

CULIPreDefinePage::CULIPreDefinePage(wxWindow* parent, uliassign::CULIAssignment& model)
    : wxPanel(parent, IDD), m_model(model)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* addresses = group(this, "Device Addresses");
    m_pAddresses = new wxListBox(addresses->GetStaticBox(), IDC_ADDRESS_LIST, wxDefaultPosition, wxSize(120, 160));
    addresses->Add(m_pAddresses, 1, wxEXPAND | wxALL, 4);
    row->Add(addresses, 0, wxEXPAND | wxALL, 4);
    auto* endpoints = group(this, "Endpoints");
    m_pEndpoints = new wxListBox(endpoints->GetStaticBox(), IDC_ENDPOINT_LIST, wxDefaultPosition, wxSize(120, 160), 0,
                                 nullptr, wxLB_EXTENDED);
    endpoints->Add(m_pEndpoints, 1, wxEXPAND | wxALL, 4);
    row->Add(endpoints, 0, wxEXPAND | wxALL, 4);
    auto* protocols = group(this, "Protocols");
    m_pProtocols = new wxCheckListBox(protocols->GetStaticBox(), IDC_PROTOCOL_LIST, wxDefaultPosition, wxSize(250, 160));
    protocols->Add(m_pProtocols, 1, wxEXPAND | wxALL, 4);
    row->Add(protocols, 1, wxEXPAND | wxALL, 4);
    SetSizer(row);
    // The protocol and endpoint lists send the same event type, so the handler is limited to the
    // address list's id. Otherwise choosing endpoints would refill their own list and lose the
    // selection.
    Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { FillEndpointList(); }, IDC_ADDRESS_LIST);
}

// The addresses go in first because the endpoint list is read for the address selected there.
// Protocols appear in the order of kProtocolOrder, so a row number is not a protocol type; the
// type travels as client data.
void CULIPreDefinePage::Fill()
{
    fillAddresses(m_pAddresses, m_model.Addresses());
    FillEndpointList();
    m_pProtocols->Clear();
    for (int type : hldassign::kProtocolOrder) {
        const int i = m_pProtocols->Append(hldassign::CEndpointAssignment::ProtocolName(type).c_str());
        m_pProtocols->SetClientData(static_cast<unsigned>(i), reinterpret_cast<void*>(static_cast<intptr_t>(type)));
    }
    m_pProtocols->SetSelection(0);
}

// With no address selected, SelectedAddress() gives -1, the model returns no endpoints and the
// list stays empty. Otherwise the first endpoint is preselected, so Add has something to work with
// at once.
void CULIPreDefinePage::FillEndpointList()
{
    m_pEndpoints->Clear();
    const int address = SelectedAddress();
    for (int e : m_model.Endpoints(address)) {
        CString text;
        text.Format("Endpoint 0x%.2X", e);
        const int i = m_pEndpoints->Append(text.c_str());
        m_pEndpoints->SetClientData(static_cast<unsigned>(i), reinterpret_cast<void*>(static_cast<intptr_t>(e)));
    }
    if (m_pEndpoints->GetCount() > 0)
        m_pEndpoints->SetSelection(0);
}

int CULIPreDefinePage::SelectedAddress() const
{
    const int i = m_pAddresses->GetSelection();
    return i == wxNOT_FOUND ? -1 : clientValue(m_pAddresses, i);
}

// The highlighted row decides the protocol; the check marks of the list are not read.
int CULIPreDefinePage::SelectedProtocol() const
{
    const int i = m_pProtocols->GetSelection();
    return i == wxNOT_FOUND ? -1 : static_cast<int>(reinterpret_cast<intptr_t>(m_pProtocols->GetClientData(static_cast<unsigned>(i))));
}

std::vector<int> CULIPreDefinePage::SelectedEndpoints() const
{
    wxArrayInt chosen;
    m_pEndpoints->GetSelections(chosen);
    // The order in which selected rows are reported is not relied on. Rows were filled from
    // endpoint 0 upwards, so sorting row numbers also sorts the endpoints: rows 2 and 0 become 0
    // and 2, the ascending order AddPreDefined() expects.
    std::sort(chosen.begin(), chosen.end());
    std::vector<int> out;
    for (int i : chosen)
        out.push_back(clientValue(m_pEndpoints, i));
    return out;
}

// --- the user-defined page -----------------------------------------------------------------

CULIUserDefinePage::CULIUserDefinePage(wxWindow* parent, uliassign::CULIAssignment& model, CULIAssignmentDlg& host)
    : wxPanel(parent, IDD), m_model(model), m_host(host)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (auto [id, label] : {std::pair{IDC_ADD, "Add"}, std::pair{IDC_REMOVE, "Remove"},
                             std::pair{IDC_REMOVE_ALL, "Remove All"}})
        buttons->Add(new wxButton(this, id, label), 0, wxRIGHT, 4);
    left->Add(buttons, 0, wxALL, 4);
    m_pScripts = new wxListCtrl(this, IDC_SCRIPT_LIST, wxDefaultPosition, wxSize(260, 130), wxLC_REPORT);
    m_pScripts->AppendColumn("ProtocolName", wxLIST_FORMAT_LEFT, 188);
    m_pScripts->AppendColumn("Status", wxLIST_FORMAT_LEFT, 50);
    left->Add(m_pScripts, 1, wxEXPAND | wxALL, 4);
    row->Add(left, 1, wxEXPAND);
    auto* addresses = group(this, "Device Addresses");
    m_pAddresses = new wxListBox(addresses->GetStaticBox(), IDC_ADDRESS_LIST, wxDefaultPosition, wxSize(120, 160));
    addresses->Add(m_pAddresses, 1, wxEXPAND | wxALL, 4);
    row->Add(addresses, 0, wxEXPAND | wxALL, 4);
    SetSizer(row);
    // Button events travel up to the parent windows, and the dialog has its own Add, Remove and
    // Remove All. The two sets use different ids, which keeps a click here from reaching the
    // dialog's handlers; keep them distinct.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onAdd(); }, IDC_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onRemove(); }, IDC_REMOVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onRemoveAll(); }, IDC_REMOVE_ALL);
}

// Defined here, where CUDDInterpreterEngine is a complete type. The header only declares that
// class, and the unique_ptr member needs the full definition to delete it.
CULIUserDefinePage::~CULIUserDefinePage() = default;

void CULIUserDefinePage::Fill()
{
    fillAddresses(m_pAddresses, m_model.Addresses());
    FillScriptList();
}

// Rows are inserted in registry order, so a row number is also the record number that
// GetSelectedScript() returns. Refilling drops the selection. Without a script list the control is
// just emptied.
void CULIUserDefinePage::FillScriptList()
{
    m_pScripts->DeleteAllItems();
    const CUDDScriptList* scripts = m_model.GetScriptList();
    for (int i = 0; scripts && i < scripts->GetCount(); ++i) {
        const long row = m_pScripts->InsertItem(i, scripts->GetAt(i)->m_strProtocolName.c_str());
        m_pScripts->SetItem(row, 1, scripts->GetAt(i)->m_bCompiled ? "Ok" : "Error");
    }
}

int CULIUserDefinePage::SelectedAddress() const
{
    const int i = m_pAddresses->GetSelection();
    return i == wxNOT_FOUND ? -1 : clientValue(m_pAddresses, i);
}

// The list allows several selected rows, and the search from the top takes the first, so Remove
// and the dialog's Add act on one script at a time.
int CULIUserDefinePage::GetSelectedScript() const
{
    return static_cast<int>(m_pScripts->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void CULIUserDefinePage::onAdd()
{
    CMorvenalFileDialog chooser(TRUE, "*.asl", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                                CEndpointHLDAssignmentDlg::kScriptFilter, this);
    chooser.SetTitle(CEndpointHLDAssignmentDlg::kScriptChooserTitle);
    if (chooser.DoModal() != IDOK)
        return;
    AddScriptFile(chooser.GetPathName());
}

void CULIUserDefinePage::AddScriptFile(const CString& path)
{
    // The engine is created with the first script and kept for later ones; AddScript() resets it
    // before each compile.
    if (!m_pEngine)
        m_pEngine = std::make_unique<CUDDInterpreterEngine>(ZEMProductUSB);
    const hldassign::SScriptAdded added = m_model.AddScript(*m_pEngine, path);
    // Both steps can apply to one file: a script with errors gets a record, which must show up as
    // "Error", and also a message. A duplicate name gives a message but no record, so the list is
    // left alone.
    if (added.record >= 0)
        FillScriptList();
    if (!added.message.IsEmpty())
        platform::ShowMessageBox(added.message.c_str());
}

// Asks for confirmation only when rows of the assignment list use the script, since those
// assignments are removed with it. Cancelling leaves both the registry and the assignments as they
// were.
void CULIUserDefinePage::onRemove()
{
    const int row = GetSelectedScript();
    CUDDScriptList* scripts = m_model.GetScriptList();
    if (row < 0 || !scripts || !scripts->GetAt(row)) {
        platform::ShowMessageBox(uliassign::kSelectItemToRemove);
        return;
    }
    if (!m_model.CollectScriptUses(scripts->GetAt(row)->m_strScriptPath).empty() &&
        platform::ShowMessageBox(SMessages::kRemoveUsedScript, nullptr, MB_OKCANCEL) != IDOK)
        return;
    m_model.RemoveScript(row);
    FillScriptList();
    const long count = m_pScripts->GetItemCount();
    // Refilling cleared the selection, so the row that moved into the gap is selected, or the last
    // one if the end was removed. Removing row 2 of three leaves a count of 2, and min(2, 1)
    // selects row 1.
    if (count > 0)
        m_pScripts->SetItemState(std::min<long>(row, count - 1), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The model has already dropped the assignments, but the dialog's list control still shows the
    // old rows until the host redraws it.
    m_host.OnRemoveRecords();
}

void CULIUserDefinePage::onRemoveAll()
{
    CUDDScriptList* scripts = m_model.GetScriptList();
    if (!scripts)
        return;
    // One script in use is enough to ask, so the search stops at the first. When none is in use,
    // all records are removed without a question.
    bool used = false;
    for (int i = 0; i < scripts->GetCount() && !used; ++i)
        used = !m_model.CollectScriptUses(scripts->GetAt(i)->m_strScriptPath).empty();
    if (used && platform::ShowMessageBox(SMessages::kRemoveAllUsed, nullptr, MB_OKCANCEL) != IDOK)
        return;
    m_model.RemoveAllScripts();
    FillScriptList();
    m_host.OnRemoveRecords();
}

// --- the sheet and its host ----------------------------------------------------------------

CULIAssignmentSheet::CULIAssignmentSheet(wxWindow* parent, uliassign::CULIAssignment& model, CULIAssignmentDlg& host)
    : wxNotebook(parent, wxID_ANY)
{
    m_pPreDefine = new CULIPreDefinePage(this, model);
    m_pUserDefine = new CULIUserDefinePage(this, model, host);
    AddPage(m_pPreDefine, CULIPreDefinePage::kTitle);
    AddPage(m_pUserDefine, CULIUserDefinePage::kTitle);
    // Bound after both pages are added, so page changes caused by building the sheet do not run
    // it. Skip() lets the notebook do its own handling of the event as well.
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this, &host, &model](wxBookCtrlEvent& event) {
        event.Skip();
        if (GetCurrentPage() != m_pUserDefine)
            return;
        // The user-defined page becomes active: the registry is brought up
        // to date and the host drops what it no longer allows.
        if (CUDDScriptList* scripts = model.GetScriptList())
            scripts->Refresh();
        m_pUserDefine->FillScriptList();
        // Must follow Refresh(), because the purge asks the registry which scripts are still
        // usable. A script that no longer compiles after the refresh loses its assignments here.
        host.OnPurgeScripts();
    });
}

CULIAssignmentDlg::CULIAssignmentDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, kCaption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The dialog is still being built at this point. The sheet and its pages may keep the
    // references to the model and the host but must not call the host from their constructors, as
    // m_pAssigned does not exist yet.
    m_pSheet = new CULIAssignmentSheet(this, m_model, *this);
    top->Add(m_pSheet, 1, wxEXPAND | wxALL, 6);
    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    // Single selection, because onRemove() handles one row and then moves the selection to its
    // neighbour.
    m_pAssigned = new wxListCtrl(this, IDC_ASSIGNMENT_LIST, wxDefaultPosition, wxSize(520, 120),
                                 wxLC_REPORT | wxLC_SINGLE_SEL);
    for (auto [title, width] : {std::pair{"Device Address", 90}, std::pair{"Endpoint(s)", 130},
                                std::pair{"Protocol(s)", 200}, std::pair{"Type", 90}})
        m_pAssigned->AppendColumn(title, wxLIST_FORMAT_LEFT, width);
    lower->Add(m_pAssigned, 1, wxEXPAND | wxALL, 6);
    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(new wxButton(this, IDC_ADD, "Add"), 0, wxEXPAND | wxBOTTOM, 4);
    side->Add(new wxButton(this, IDC_REMOVE, "Remove"), 0, wxEXPAND | wxBOTTOM, 4);
    side->Add(new wxButton(this, IDC_REMOVE_ALL, "Remove All"), 0, wxEXPAND);
    lower->Add(side, 0, wxALL, 6);
    top->Add(lower, 0, wxEXPAND);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onAdd(); }, IDC_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onRemove(); }, IDC_REMOVE);
    // Clears all assignments without asking. The registered scripts stay, unlike with the button
    // of the same label on the user-defined page.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_model.RemoveAll();
        fillAssignmentList();
    }, IDC_REMOVE_ALL);
}

CULIAssignmentDlg::~CULIAssignmentDlg() = default;

void CULIAssignmentDlg::SetAssignments(const CHLDAssginProtocolsData& assignments)
{
    m_model.Base().GetAssignments().CopyFrom(assignments);
}

// wxWidgets calls this when the dialog is initialised for showing, so the inventory, script list
// and assignments must be set before then. Collect() comes first because both pages read their
// addresses from the collected devices.
bool CULIAssignmentDlg::TransferDataToWindow()
{
    m_model.Collect(m_pInventory);
    m_pSheet->GetPreDefinePage()->Fill();
    m_pSheet->GetUserDefinePage()->Fill();
    m_model.FillAssignmentList();
    fillAssignmentList();
    return wxDialog::TransferDataToWindow();
}

// Copies the model's rows one to one, without sorting, so row i of the control is Rows()[i].
// onRemove() depends on this when it passes the selected row number on. The model's rows must be
// up to date before the call.
void CULIAssignmentDlg::fillAssignmentList()
{
    m_pAssigned->DeleteAllItems();
    const auto& rows = m_model.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const long row = m_pAssigned->InsertItem(static_cast<long>(i), rows[i].texts[0].c_str());
        for (int c = 1; c < 4; ++c)
            m_pAssigned->SetItem(row, c, rows[i].texts[c].c_str());
    }
}

// The active page decides which kind of assignment is made; a selection on the other page is
// ignored. Missing selections arrive as -1 or an empty list, and the model answers them with a
// message. After a refusal nothing has changed, so the list is not redrawn.
void CULIAssignmentDlg::onAdd()
{
    CString refusal;
    if (m_pSheet->GetCurrentPage() == m_pSheet->GetPreDefinePage()) {
        CULIPreDefinePage* page = m_pSheet->GetPreDefinePage();
        refusal = m_model.AddPreDefined(page->SelectedAddress(), page->SelectedProtocol(), page->SelectedEndpoints());
    } else {
        CULIUserDefinePage* page = m_pSheet->GetUserDefinePage();
        refusal = m_model.AddUserDefined(page->SelectedAddress(), page->GetSelectedScript());
    }
    if (!refusal.IsEmpty()) {
        platform::ShowMessageBox(refusal.c_str());
        return;
    }
    fillAssignmentList();
}

void CULIAssignmentDlg::onRemove()
{
    const long row = m_pAssigned->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0)
        return;
    m_model.Remove(static_cast<int>(row));
    fillAssignmentList();
    const long count = m_pAssigned->GetItemCount();
    // Keeps a row selected so that repeated clicks remove one entry after another. With four rows
    // and row 3 removed, the count is 3 and min(3, 2) selects the new last row.
    if (count > 0)
        m_pAssigned->SetItemState(std::min(row, count - 1), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// Rebuilds the model's rows before drawing them, so the list is right whatever the caller changed
// in the assignments.
void CULIAssignmentDlg::OnRemoveRecords()
{
    m_model.FillAssignmentList();
    fillAssignmentList();
}

// PurgeScripts() refills the model's rows itself, so only the control is left to redraw.
void CULIAssignmentDlg::OnPurgeScripts()
{
    m_model.PurgeScripts();
    fillAssignmentList();
}
