#include "app/hld/HLDAssignmentDlg.h"

#include "app/controls/MorvenalFileDialog.h"
#include "app/hld/EndpointAlertDlg.h"
#include "app/hld/EndpointHLDAssignmentDlg.h"
#include "app/hld/ScriptEndpointsDlg.h"
#include "app/hld/UDDScriptList.h"
#include "asl/UDDInterpreterEngine.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

using hldassign::SEndpointRow;
using hldassign::SMessages;

// The windows the rules open: message boxes, the Endpoints Editor and the
// endpoint alert over this dialog.
class CHLDAssignmentDlg::CUi : public hldolder::IOlderAssignmentUi
{
public:
    explicit CUi(CHLDAssignmentDlg& owner) : m_owner(owner), m_editor(&owner) {}
    void Message(const CString& text, const CString& caption) override { m_editor.Message(text, caption); }
    int RunEditor(scriptendpoints::CEndpointsBinding& binding, const CString& caption) override
    {
        return m_editor.RunEditor(binding, caption);
    }
    bool AskYesNo(const CString& text) override
    {
        return platform::ShowMessageBox(text.c_str(), nullptr, MB_YESNO | MB_ICONINFORMATION) == IDYES;
    }
    void RunAlert(int address, CEndpointConfig& config, CHLDAssginProtocolsData& assignments) override
    {
        CEndpointAlertDlg alert(&m_owner);
        alert.SetTraceDocument(m_owner.m_pDocument);
        alert.SetTraceInventory(m_owner.m_pInventory);
        alert.SetScriptList(m_owner.m_model.Base().GetScriptList());
        alert.SetDeviceAddress(address);
        alert.GetEndpointConfig().CopyFrom(config);
        alert.GetAssignments().CopyFrom(assignments);
        alert.ShowModal();
        config.CopyFrom(alert.GetEndpointConfig());
        assignments.CopyFrom(alert.GetAssignments());
    }

private:
    CHLDAssignmentDlg& m_owner;
    CScriptEndpointsWxUi m_editor;
};

namespace {

wxStaticBoxSizer* group(wxWindow* parent, const char* title)
{
    return new wxStaticBoxSizer(new wxStaticBox(parent, wxID_ANY, title), wxVERTICAL);
}

} // namespace

CHLDAssignmentDlg::CHLDAssignmentDlg(wxWindow* parent)
    : wxDialog(parent, IDD, kCaption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pUi(std::make_unique<CUi>(*this))
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* upper = new wxBoxSizer(wxHORIZONTAL);

    auto* devices = group(this, "Device Addr.(s)");
    m_pDevices = new wxListBox(devices->GetStaticBox(), IDC_DEVICE_LIST, wxDefaultPosition, wxSize(90, 170));
    devices->Add(m_pDevices, 1, wxEXPAND | wxALL, 4);
    upper->Add(devices, 0, wxEXPAND | wxALL, 4);

    auto* endpoints = group(this, "Endpoint(s)");
    m_pEndpoints = new wxListBox(endpoints->GetStaticBox(), IDC_ENDPOINT_LIST, wxDefaultPosition, wxSize(110, 170),
                                 0, nullptr, wxLB_EXTENDED);
    endpoints->Add(m_pEndpoints, 1, wxEXPAND | wxALL, 4);
    auto* hidden = new wxListBox(endpoints->GetStaticBox(), IDC_HIDDEN_LIST, wxDefaultPosition, wxSize(10, 10), 0,
                                 nullptr, wxLB_EXTENDED);
    hidden->Hide();
    upper->Add(endpoints, 0, wxEXPAND | wxALL, 4);

    auto* protocols = group(this, " Pre Defined Protocols ");
    m_pProtocols = new wxListBox(protocols->GetStaticBox(), IDC_PROTOCOL_LIST, wxDefaultPosition, wxSize(240, 140));
    protocols->Add(m_pProtocols, 1, wxEXPAND | wxALL, 4);
    protocols->Add(new wxButton(protocols->GetStaticBox(), IDC_ASSIGN_PREDEFINED, "Add To Assigned List"), 0,
                   wxEXPAND | wxALL, 4);
    upper->Add(protocols, 1, wxEXPAND | wxALL, 4);

    auto* scripts = group(this, "Modifiable Protocol(s)");
    m_pScripts = new wxListCtrl(scripts->GetStaticBox(), IDC_SCRIPT_LIST, wxDefaultPosition, wxSize(240, 110),
                                wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pScripts->AppendColumn("Protocol Name", wxLIST_FORMAT_LEFT, 170);
    m_pScripts->AppendColumn("Status", wxLIST_FORMAT_LEFT, 60);
    scripts->Add(m_pScripts, 1, wxEXPAND | wxALL, 4);
    auto* scriptButtons = new wxBoxSizer(wxHORIZONTAL);
    for (auto [id, label] : {std::pair{IDC_ADD_SCRIPT, "Add"}, std::pair{IDC_REMOVE_SCRIPT, "Remove"},
                             std::pair{IDC_REMOVE_ALL_SCRIPTS, "Remove All"}, std::pair{IDC_ENDPOINTS, "Endpoints"}})
        scriptButtons->Add(new wxButton(scripts->GetStaticBox(), id, label, wxDefaultPosition, wxDefaultSize,
                                        wxBU_EXACTFIT),
                           0, wxRIGHT, 2);
    scripts->Add(scriptButtons, 0, wxALL, 4);
    scripts->Add(new wxButton(scripts->GetStaticBox(), IDC_ASSIGN_SCRIPT, "Add To Assigned List"), 0,
                 wxEXPAND | wxALL, 4);
    upper->Add(scripts, 1, wxEXPAND | wxALL, 4);
    top->Add(upper, 1, wxEXPAND);

    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    auto* assigned = group(this, "Assigned Protocol(s)");
    m_pAssigned = new wxListCtrl(assigned->GetStaticBox(), IDC_ASSIGNED_LIST, wxDefaultPosition, wxSize(560, 120),
                                 wxLC_REPORT | wxLC_SINGLE_SEL);
    for (auto [title, width] : {std::pair{"Device Address", 90}, std::pair{"Endpoint(s)", 150},
                                std::pair{"Protocol(s)", 220}, std::pair{"Type", 90}})
        m_pAssigned->AppendColumn(title, wxLIST_FORMAT_LEFT, width);
    assigned->Add(m_pAssigned, 1, wxEXPAND | wxALL, 4);
    lower->Add(assigned, 1, wxEXPAND | wxALL, 4);
    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(new wxButton(this, IDC_REMOVE, "Remove"), 0, wxEXPAND | wxBOTTOM, 4);
    side->Add(new wxButton(this, IDC_REMOVE_ALL, "Remove All"), 0, wxEXPAND);
    lower->Add(side, 0, wxALL, 8);
    top->Add(lower, 1, wxEXPAND);

    auto* closing = new wxBoxSizer(wxHORIZONTAL);
    closing->Add(new wxButton(this, IDC_BUTTON1, "Button1"));
    closing->AddStretchSpacer();
    closing->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 6);
    closing->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    top->Add(closing, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    for (int type : hldassign::kProtocolOrder) {
        const int i = static_cast<int>(m_pProtocols->Append(hldassign::CEndpointAssignment::ProtocolName(type).c_str()));
        m_pProtocols->SetClientData(static_cast<unsigned>(i), reinterpret_cast<void*>(static_cast<intptr_t>(type)));
    }
    FindWindow(IDC_ENDPOINTS)->Disable();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onAddScript(); }, IDC_ADD_SCRIPT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onRemoveScript(); }, IDC_REMOVE_SCRIPT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onRemoveAllScripts(); }, IDC_REMOVE_ALL_SCRIPTS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onAssignPreDefined(); }, IDC_ASSIGN_PREDEFINED);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onAssignScript(); }, IDC_ASSIGN_SCRIPT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const long row = m_pAssigned->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (row < 0)
            return;
        m_model.Base().RemoveAssignedRow(static_cast<int>(row));
        fillAssignedList();
        const long count = m_pAssigned->GetItemCount();
        if (count > 0)
            m_pAssigned->SetItemState(std::min(row, count - 1), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }, IDC_REMOVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_model.Base().RemoveAllAssignments();
        fillAssignedList();
    }, IDC_REMOVE_ALL);
    Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { fillEndpointList(); }, IDC_DEVICE_LIST);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onEndpoints(); }, IDC_ENDPOINTS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onButton1(); }, IDC_BUTTON1);
    m_pScripts->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
        event.Skip();
        updateEndpointsButton(event.GetIndex());
    });
    m_pScripts->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& event) {
        event.Skip();
        updateEndpointsButton(-1);
    });
}

CHLDAssignmentDlg::~CHLDAssignmentDlg() = default;

void CHLDAssignmentDlg::SetAssignments(const CHLDAssginProtocolsData& assignments)
{
    m_model.Base().GetAssignments().CopyFrom(assignments);
}

void CHLDAssignmentDlg::SetScriptList(CUDDScriptList* scripts)
{
    m_model.SetScriptList(scripts);
}

bool CHLDAssignmentDlg::TransferDataToWindow()
{
    m_model.Collect(m_pInventory);
    m_pDevices->Clear();
    for (int d = 0; d < m_model.Base().GetDeviceCount(); ++d) {
        CString text;
        text.Format("0x%.2X", m_model.Base().GetDeviceAddress(d));
        m_pDevices->Append(text.c_str());
    }
    if (m_pDevices->GetCount() > 0)
        m_pDevices->SetSelection(0);
    fillEndpointList();
    if (m_pProtocols->GetCount() > 0)
        m_pProtocols->SetSelection(0);
    fillScriptList();
    m_model.Base().RebuildAssignedRows();
    fillAssignedList();
    return wxDialog::TransferDataToWindow();
}

int CHLDAssignmentDlg::currentDevice() const
{
    return m_pDevices->GetSelection() == wxNOT_FOUND ? -1 : m_pDevices->GetSelection();
}

int CHLDAssignmentDlg::markedScript() const
{
    return static_cast<int>(m_pScripts->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

std::vector<SEndpointRow> CHLDAssignmentDlg::selectedEndpoints() const
{
    wxArrayInt chosen;
    m_pEndpoints->GetSelections(chosen);
    std::sort(chosen.begin(), chosen.end());
    std::vector<SEndpointRow> rows;
    for (int i : chosen)
        if (i >= 0 && i < static_cast<int>(m_items.size()))
            rows.push_back(m_items[static_cast<size_t>(i)]);
    return rows;
}

void CHLDAssignmentDlg::fillEndpointList()
{
    m_pEndpoints->Clear();
    m_items = m_model.EndpointItems(currentDevice());
    for (const SEndpointRow& row : m_items)
        m_pEndpoints->Append(row.label.c_str());
    if (!m_items.empty())
        m_pEndpoints->SetSelection(0);
}

void CHLDAssignmentDlg::fillScriptList()
{
    const long marked = markedScript();
    m_pScripts->DeleteAllItems();
    const CUDDScriptList* scripts = m_model.Base().GetScriptList();
    for (int i = 0; scripts && i < scripts->GetCount(); ++i) {
        const CUDDScriptInfo* record = scripts->GetAt(i);
        const long row = m_pScripts->InsertItem(i, record->m_strProtocolName.c_str());
        m_pScripts->SetItem(row, 1, record->m_bCompiled ? "Ok" : "Error");
    }
    if (marked >= 0 && marked < m_pScripts->GetItemCount())
        m_pScripts->SetItemState(marked, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    updateEndpointsButton(markedScript());
}

void CHLDAssignmentDlg::fillAssignedList()
{
    m_pAssigned->DeleteAllItems();
    const auto& rows = m_model.Base().GetAssignedRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const long row = m_pAssigned->InsertItem(static_cast<long>(i), rows[i].addressText.c_str());
        m_pAssigned->SetItem(row, 1, rows[i].endpointsText.c_str());
        m_pAssigned->SetItem(row, 2, rows[i].protocol.c_str());
        m_pAssigned->SetItem(row, 3, m_model.KindText(static_cast<int>(i)).c_str());
    }
    if (!rows.empty())
        m_pAssigned->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void CHLDAssignmentDlg::updateEndpointsButton(long row)
{
    FindWindow(IDC_ENDPOINTS)->Enable(row >= 0 && m_model.CanFitEndpoints(static_cast<int>(row)));
}

void CHLDAssignmentDlg::onAssignPreDefined()
{
    const int chosen = m_pProtocols->GetSelection();
    const int type =
        chosen == wxNOT_FOUND ? -1
                              : static_cast<int>(reinterpret_cast<intptr_t>(m_pProtocols->GetClientData(static_cast<unsigned>(chosen))));
    const CString refusal = m_model.Base().AssignPreDefined(currentDevice(), type, selectedEndpoints());
    if (!refusal.IsEmpty()) {
        platform::ShowMessageBox(refusal.c_str());
        return;
    }
    fillAssignedList();
}

void CHLDAssignmentDlg::onAssignScript()
{
    m_model.AssignScript(currentDevice(), markedScript(), selectedEndpoints(), *m_pUi);
    fillScriptList();
    fillAssignedList();
}

void CHLDAssignmentDlg::onEndpoints()
{
    m_model.FitWithEditor(currentDevice(), markedScript(), selectedEndpoints(), *m_pUi);
    fillScriptList();
    fillAssignedList();
}

void CHLDAssignmentDlg::onAddScript()
{
    CMorvenalFileDialog chooser(TRUE, "*.asl", nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                                CEndpointHLDAssignmentDlg::kScriptFilter, this);
    chooser.SetTitle(CEndpointHLDAssignmentDlg::kScriptChooserTitle);
    if (chooser.DoModal() != IDOK)
        return;
    AddScriptFiles(chooser.GetPathNames());
}

void CHLDAssignmentDlg::AddScriptFiles(const std::vector<CString>& paths)
{
    if (!m_model.Base().GetScriptList())
        return;
    if (!m_pEngine)
        m_pEngine = std::make_unique<CUDDInterpreterEngine>(ZEMProductUSB);
    for (const CString& path : paths) {
        const hldassign::SScriptAdded added = m_model.Base().AddScript(*m_pEngine, path);
        if (added.record >= 0) {
            const CUDDScriptInfo* record = m_model.Base().GetScriptList()->GetAt(added.record);
            const long row = m_pScripts->InsertItem(m_pScripts->GetItemCount(), record->m_strProtocolName.c_str());
            m_pScripts->SetItem(row, 1, added.compiled ? "Ok" : "Error");
        }
        if (!added.message.IsEmpty())
            platform::ShowMessageBox(added.message.c_str());
    }
}

void CHLDAssignmentDlg::onRemoveScript()
{
    CUDDScriptList* scripts = m_model.Base().GetScriptList();
    const int record = markedScript();
    if (!scripts || record < 0 || !scripts->GetAt(record)) {
        platform::ShowMessageBox(hldolder::kSelectItemToRemove);
        return;
    }
    if (!m_model.Base().CollectScriptRows(scripts->GetAt(record)->m_strScriptPath).empty() &&
        platform::ShowMessageBox(SMessages::kRemoveUsedScript, nullptr, MB_OKCANCEL) != IDOK)
        return;
    m_model.Base().RemoveScript(record);
    m_pScripts->DeleteItem(record);
    const long count = m_pScripts->GetItemCount();
    if (count > 0)
        m_pScripts->SetItemState(std::min<long>(record, count - 1), wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    updateEndpointsButton(markedScript());
    fillAssignedList();
}

void CHLDAssignmentDlg::onRemoveAllScripts()
{
    CUDDScriptList* scripts = m_model.Base().GetScriptList();
    if (!scripts)
        return;
    bool used = false;
    for (int i = 0; i < scripts->GetCount() && !used; ++i)
        used = !m_model.Base().CollectScriptRows(scripts->GetAt(i)->m_strScriptPath).empty();
    if (used && platform::ShowMessageBox(SMessages::kRemoveAllUsed, nullptr, MB_OKCANCEL) != IDOK)
        return;
    m_model.Base().RemoveAllScripts();
    m_pScripts->DeleteAllItems();
    updateEndpointsButton(-1);
    fillAssignedList();
}

void CHLDAssignmentDlg::onButton1()
{
    CEndpointHLDAssignmentDlg dialog(this);
    dialog.SetAssignments(m_model.Base().GetAssignments());
    dialog.SetTraceInventory(m_pInventory);
    dialog.SetTraceDocument(m_pDocument);
    dialog.GetEndpointConfig().CopyFrom(m_model.Base().GetConfig());
    dialog.SetScriptList(m_model.Base().GetScriptList());
    dialog.SetShowProgress(false);
    dialog.ShowModal();
}
