#include "app/search/FilteringDlg.h"

#include "app/capture/TraceInventory.h"
#include "app/controls/CheckControls.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

using platform::wx::ToWx;
using namespace filtering;

namespace {

// The item-kind boxes in the "All Packets Of " group, in the template's
// order; then the port and speed boxes of the second group.
constexpr int kKindBoxes[] = {kSofs, kKeepAlives, kEops, kChirps, kNonData, kNaked, kIn, kOut, kSetup, kNonSplit};
constexpr int kPortBoxes[] = {kPort1, kPort2, kHighSpeed, kFullSpeed, kLowSpeed};

const char* boxText(int id)
{
    for (const SBoxRow& row : kBoxes)
        if (row.id == id)
            return row.text;
    return "";
}

} // namespace

CFilteringDlg::CFilteringDlg(wxWindow* parent)
    : wxDialog(parent, kDialogId, "Filtering", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);

    auto* fields = new wxStaticBoxSizer(wxVERTICAL, this, "Fields");
    m_fields = new wxCheckListBox(fields->GetStaticBox(), kFieldsId, wxDefaultPosition, wxSize(160, 300), 0, nullptr,
                                  wxLB_HSCROLL);
    fields->Add(m_fields, 1, wxEXPAND | wxALL, 4);
    columns->Add(fields, 0, wxEXPAND | wxALL, 6);

    auto* packets = new wxStaticBoxSizer(wxVERTICAL, this, "All Packets Of ");
    wxWindow* box = packets->GetStaticBox();
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    m_devices = new CCheckTreeCtrl(box, kDevicesId, wxDefaultPosition, wxSize(150, 130),
                                   wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_SINGLE | wxTR_NO_BUTTONS);
    m_endpoints = new wxCheckListBox(box, kEndpointsId, wxDefaultPosition, wxSize(130, 130), 0, nullptr, wxLB_HSCROLL);
    lists->Add(m_devices, 1, wxEXPAND | wxRIGHT, 4);
    lists->Add(m_endpoints, 1, wxEXPAND);
    packets->Add(lists, 1, wxEXPAND | wxALL, 4);
    auto* kinds = new wxFlexGridSizer(2, 4, 12);
    for (int id : kKindBoxes) {
        m_boxes[id] = new wxCheckBox(box, id, boxText(id));
        kinds->Add(m_boxes[id]);
    }
    packets->Add(kinds, 0, wxALL, 4);
    columns->Add(packets, 1, wxEXPAND | wxALL, 6);

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* ports = new wxStaticBoxSizer(wxVERTICAL, this, "All Packets Of ");
    for (int id : kPortBoxes) {
        m_boxes[id] = new wxCheckBox(ports->GetStaticBox(), id, boxText(id));
        ports->Add(m_boxes[id], 0, wxALL, 3);
    }
    right->Add(ports, 0, wxEXPAND | wxALL, 6);
    right->Add(new wxButton(this, kResetAllId, "&Reset All"), 0, wxEXPAND | wxALL, 6);
    auto* advance = new wxButton(this, kAdvanceFilterId, "&Advance Filter");
    advance->Hide();
    advance->Disable();
    right->Add(advance, 0, wxEXPAND | wxALL, 6);
    right->AddStretchSpacer();
    right->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxEXPAND | wxALL, 6);
    right->Add(new wxButton(this, wxID_CANCEL, "&Cancel"), 0, wxEXPAND | wxALL, 6);
    columns->Add(right, 0, wxEXPAND);
    top->Add(columns, 1, wxEXPAND);
    SetSizerAndFit(top);

    m_fields->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) {
        const int i = event.GetInt();
        if (m_choices)
            m_choices->SetFieldChecked(i, m_fields->IsChecked(static_cast<unsigned>(i)));
    });
    Bind(EVT_CHECK_TREE_TOGGLE, [this](wxCommandEvent&) { onDeviceToggled(); });
    m_devices->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) { onDeviceSelected(); });
    m_devices->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent&) { onDeviceSelected(); });
    m_endpoints->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) {
        const int i = event.GetInt();
        if (!m_choices)
            return;
        m_choices->SetEndpointChecked(i, m_endpoints->IsChecked(static_cast<unsigned>(i)));
        const int device = m_choices->SelectedDevice();
        wxTreeItemIdValue cookie;
        wxTreeItemId item = m_devices->GetFirstChild(m_devices->GetRootItem(), cookie);
        for (int n = 0; item.IsOk() && n < device; ++n)
            item = m_devices->GetNextChild(m_devices->GetRootItem(), cookie);
        if (item.IsOk())
            m_devices->SetCheck(item, m_choices->Devices()[static_cast<size_t>(device)].state);
    });
    for (auto& [id, check] : m_boxes)
        check->Bind(wxEVT_CHECKBOX, [this, id = id](wxCommandEvent&) { onBox(id); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onResetAll(); }, kResetAllId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(wxID_OK); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(kAdvanceFilterId); }, kAdvanceFilterId);
}

CFilteringDlg::~CFilteringDlg() = default;

wxCheckBox* CFilteringDlg::GetBox(int id) const
{
    const auto it = m_boxes.find(id);
    return it == m_boxes.end() ? nullptr : it->second;
}

int CFilteringDlg::ShowModal()
{
    OnInitDialog();
    return wxDialog::ShowModal();
}

void CFilteringDlg::OnInitDialog()
{
    m_choices = std::make_unique<CFilteringChoices>(m_filter, m_pInventory);
    m_choices->Open();
    m_bFilling = true;
    m_fields->Clear();
    for (const SFieldItem& f : m_choices->Fields())
        m_fields->Append(ToWx(f.name));
    m_devices->DeleteAllItems();
    const wxTreeItemId root = m_devices->AddRoot(wxString());
    for (const SDeviceItem& d : m_choices->Devices())
        m_devices->InsertItem(ToWx(d.text), root);
    m_bFilling = false;
    showChoices();
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = m_devices->GetFirstChild(root, cookie);
    if (first.IsOk()) {
        m_bFilling = true;
        m_devices->SelectItem(first);
        m_bFilling = false;
    }
    showEndpoints();
}

void CFilteringDlg::showChoices()
{
    m_bFilling = true;
    const auto& fields = m_choices->Fields();
    for (size_t i = 0; i < fields.size(); ++i)
        m_fields->Check(static_cast<unsigned>(i), fields[i].checked);
    wxTreeItemIdValue cookie;
    wxTreeItemId item = m_devices->GetFirstChild(m_devices->GetRootItem(), cookie);
    for (const SDeviceItem& d : m_choices->Devices()) {
        if (!item.IsOk())
            break;
        m_devices->SetCheck(item, d.state);
        item = m_devices->GetNextChild(m_devices->GetRootItem(), cookie);
    }
    for (const SBoxState& b : m_choices->Boxes())
        if (wxCheckBox* check = GetBox(b.id)) {
            check->SetValue(b.checked);
            check->Enable(b.enabled);
        }
    m_bFilling = false;
}

void CFilteringDlg::showEndpoints()
{
    m_bFilling = true;
    m_endpoints->Clear();
    for (const SEndpointItem& e : m_choices->Endpoints()) {
        const int at = m_endpoints->Append(ToWx(e.text));
        m_endpoints->Check(static_cast<unsigned>(at), e.checked);
    }
    m_bFilling = false;
}

namespace {

// The index of a device item among the root's children; -1 when none.
int indexOf(CCheckTreeCtrl& tree, wxTreeItemId wanted)
{
    wxTreeItemIdValue cookie;
    int n = 0;
    for (wxTreeItemId item = tree.GetFirstChild(tree.GetRootItem(), cookie); item.IsOk();
         item = tree.GetNextChild(tree.GetRootItem(), cookie), ++n)
        if (item == wanted)
            return n;
    return -1;
}

} // namespace

void CFilteringDlg::onDeviceToggled()
{
    if (!m_choices || m_bFilling)
        return;
    const int index = indexOf(*m_devices, m_devices->GetHitItem());
    if (index < 0)
        return;
    m_choices->ToggleDevice(index);
    m_bFilling = true;
    m_devices->SetCheck(m_devices->GetHitItem(), m_choices->Devices()[static_cast<size_t>(index)].state);
    m_devices->SelectItem(m_devices->GetHitItem());
    m_bFilling = false;
    showEndpoints();
}

void CFilteringDlg::onDeviceSelected()
{
    if (!m_choices || m_bFilling)
        return;
    const int index = indexOf(*m_devices, m_devices->GetSelection());
    if (index < 0)
        return;
    m_choices->SelectDevice(index);
    showEndpoints();
}

void CFilteringDlg::onBox(int id)
{
    if (!m_choices || m_bFilling)
        return;
    wxCheckBox* check = GetBox(id);
    if (!m_choices->SetBoxChecked(id, check->GetValue()))
        AfxMessageBox(kSofsStayHidden, MB_OK);
    showChoices();
}

void CFilteringDlg::onResetAll()
{
    if (!m_choices)
        return;
    m_choices->ResetAll();
    showChoices();
    showEndpoints();
}

void CFilteringDlg::onOk(int result)
{
    if (m_choices)
        m_choices->Take();
    EndModal(result);
}

// --- the no-match alert ---------------------------------------------------------------------------

CNoMatchAlertDlg::CNoMatchAlertDlg(wxWindow* parent) : wxDialog(parent, kDialogId, "Filter Alert")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)), 0,
             wxALL, 8);
    row->Add(new wxStaticText(this, wxID_ANY, kText), 1, wxALL | wxALIGN_CENTER_VERTICAL, 8);
    top->Add(row, 0, wxEXPAND);
    m_check = new wxCheckBox(this, kDontShowId, "&Don't show this message again");
    top->Add(m_check, 0, wxLEFT | wxRIGHT, 8);
    top->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, wxID_OK);
}

void CNoMatchAlertDlg::Close()
{
    m_bDontShow = m_check->GetValue() ? TRUE : FALSE;
    if (IsModal())
        EndModal(wxID_OK);
}
