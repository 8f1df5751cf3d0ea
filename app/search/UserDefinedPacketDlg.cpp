#include "app/search/UserDefinedPacketDlg.h"

#include "app/controls/NumericEdit.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

using platform::wx::FromWx;
using platform::wx::ToWx;

namespace {

struct SListItem
{
    const char* text;
    int pid;
};

struct SListRow
{
    const char* group;
    SListItem items[4];
    int count;
};

const SListRow kLists[4] = {
    {"Token", {{"Token Out", 1}, {"Token In", 9}, {"SOF", 5}, {"Setup", 13}}, 4},
    {"Data", {{"Data0", 3}, {"Data1", 11}, {"Data2", 7}, {"MData", 15}}, 4},
    {"Handshake", {{"ACK", 2}, {"NAK", 10}, {"STALL", 14}, {"NYET", 6}}, 4},
    {"Special", {{"Err,Preamble", 12}, {"Split", 8}, {"Ping", 4}, {"", 0}}, 3},
};

constexpr int kTokenList = 0;

} // namespace

CUserDefinedPacketDlg::CUserDefinedPacketDlg(wxWindow* parent, CPacketBitFormatter& formatter)
    : wxDialog(parent, kDialogId, "User Defined Packet Dialog"), m_pattern(formatter)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    for (int l = 0; l < 4; ++l) {
        auto* group = new wxStaticBoxSizer(wxVERTICAL, this, kLists[l].group);
        m_lists[l] = new wxCheckListBox(group->GetStaticBox(), kTokenListId + l, wxDefaultPosition, wxSize(120, 104));
        for (int i = 0; i < kLists[l].count; ++i)
            m_lists[l]->Append(kLists[l].items[i].text);
        m_lists[l]->Bind(wxEVT_CHECKLISTBOX, [this, l](wxCommandEvent&) { OnListChanged(l); });
        group->Add(m_lists[l], 1, wxEXPAND | wxALL, 4);
        auto* all = new wxButton(group->GetStaticBox(), kSelectAllId + l, "Select All");
        all->Bind(wxEVT_BUTTON, [this, l](wxCommandEvent&) { SelectAll(l, true); });
        group->Add(all, 0, wxEXPAND | wxALL, 4);
        lists->Add(group, 1, wxEXPAND | wxALL, 4);
    }
    top->Add(lists, 1, wxEXPAND | wxALL, 4);

    auto* edits = new wxBoxSizer(wxHORIZONTAL);
    edits->Add(new wxStaticText(this, wxID_ANY, "Device Addr:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_address = new CNumericEdit(this, kAddressId, wxEmptyString, wxDefaultPosition, wxSize(50, -1));
    edits->Add(m_address, 0, wxRIGHT, 16);
    edits->Add(new wxStaticText(this, wxID_ANY, "End Point:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_endpoint = new CNumericEdit(this, kEndpointId, wxEmptyString, wxDefaultPosition, wxSize(60, -1));
    edits->Add(m_endpoint, 0);
    top->Add(edits, 0, wxALL, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* reset = new wxButton(this, kResetAllId, "Reset All");
    buttons->Add(reset, 0, wxRIGHT, 16);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    m_address->Initialize(3, 2);
    m_endpoint->Initialize(5, 4);
    m_address->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_pattern.SetAddress(CString(FromWx(m_address->GetValue()))); });
    m_endpoint->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_pattern.SetEndpoint(CString(FromWx(m_endpoint->GetValue()))); });
    m_address->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        NormaliseAddress();
        event.Skip();
    });
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        for (int l = 0; l < 4; ++l)
            SelectAll(l, false);
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

int CUserDefinedPacketDlg::ShowModal()
{
    OnInitDialog();
    return wxDialog::ShowModal();
}

void CUserDefinedPacketDlg::OnInitDialog()
{
    std::fill(std::begin(m_selected), std::end(m_selected), 0);
    if (m_strPattern.GetLength() >= 8)
        for (int pid : CUserDefinedPacketPattern::CoveredPids(m_strPattern))
            m_selected[pid] = 1;
    for (int l = 0; l < 4; ++l)
        for (int i = 0; i < kLists[l].count; ++i)
            m_lists[l]->Check(i, m_selected[kLists[l].items[i].pid] != 0);
    UpdateEditsEnabling();
    CString address = "XX";
    CString endpoint = "XXXX";
    if (m_address->IsEnabled() && !CUserDefinedPacketPattern::ReadAddressAndEndpoint(m_strPattern, address, endpoint)) {
        address = "XX";
        endpoint = "XXXX";
    }
    // The edits' change handlers give the token templates these texts.
    m_address->ChangeValue(ToWx(static_cast<const char*>(address)));
    m_endpoint->ChangeValue(ToWx(static_cast<const char*>(endpoint)));
    m_pattern.SetAddress(address);
    m_pattern.SetEndpoint(endpoint);
}

void CUserDefinedPacketDlg::OnListChanged(int list)
{
    for (int i = 0; i < kLists[list].count; ++i) {
        const int pid = kLists[list].items[i].pid;
        m_selected[pid] = m_lists[list]->IsChecked(i) ? 1 : 0;
    }
    if (list == kTokenList) {
        m_pattern.SetAddress(CString(FromWx(m_address->GetValue())));
        m_pattern.SetEndpoint(CString(FromWx(m_endpoint->GetValue())));
    }
    UpdateEditsEnabling();
}

void CUserDefinedPacketDlg::SelectAll(int list, bool check)
{
    for (int i = 0; i < kLists[list].count; ++i)
        m_lists[list]->Check(i, check);
    OnListChanged(list);
}

void CUserDefinedPacketDlg::UpdateEditsEnabling()
{
    const bool enable = CUserDefinedPacketPattern::AddressAndEndpointApply(m_selected) != FALSE;
    m_address->Enable(enable);
    m_endpoint->Enable(enable);
}

void CUserDefinedPacketDlg::NormaliseAddress()
{
    const CString address = CUserDefinedPacketPattern::NormaliseAddress(CString(FromWx(m_address->GetValue())));
    m_address->ChangeValue(ToWx(static_cast<const char*>(address)));
    m_pattern.SetAddress(address);
}

void CUserDefinedPacketDlg::OnOK()
{
    NormaliseAddress();
    m_pattern.BuildMergedPattern(m_strPattern, m_selected);
    if (m_strPattern.GetLength() >= 8) {
        const std::vector<int> covered = CUserDefinedPacketPattern::CoveredPids(m_strPattern);
        int chosen = 0;
        for (int pid = 1; pid <= 15; ++pid)
            chosen += m_selected[pid] ? 1 : 0;
        if (static_cast<int>(covered.size()) != chosen) {
            for (int pid : covered)
                m_selected[pid] = 1;
            const CString text = CUserDefinedPacketPattern::OverlapWarning(covered);
            if (platform::ShowMessageBox(text, "Overlap Warning", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
                return;
            m_pattern.BuildMergedPattern(m_strPattern, m_selected);
        }
    }
    EndModal(wxID_OK);
}
