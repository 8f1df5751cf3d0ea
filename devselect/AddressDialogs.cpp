#include "devselect/AddressDialogs.h"

#include "devselect/DeviceRows.h"
#include "hal/ZEMDeviceManager.h"
#include "platform/MessageBox.h"

#include <wx/artprov.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace devselect {

namespace {

void ShowMessage(const CString& text)
{
    platform::ShowMessageBox(text.c_str(), nullptr, MB_OK);
}

} // namespace

// --- adapter choice ------------------------------------------------------------------

CSelectAdapterDlg::CSelectAdapterDlg(wxWindow* parent, CAdapterChoice::Reader reader)
    : wxDialog(parent, 24014, "Select Network Adapter"), m_choice(std::move(reader))
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_notice = new wxStaticText(this, wxID_ANY, wxEmptyString);
    top->Add(m_notice, 0, wxALL, 12);
    m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(485, 140), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_list->AppendColumn("No.", wxLIST_FORMAT_LEFT, 30);
    m_list->AppendColumn("Adapter Description", wxLIST_FORMAT_LEFT, 225);
    m_list->AppendColumn("IP", wxLIST_FORMAT_LEFT, 100);
    m_list->AppendColumn("MAC", wxLIST_FORMAT_LEFT, 125);
    top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 12);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 12);
    showNotice();
    SetSizerAndFit(top);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { m_selected = static_cast<int>(e.GetIndex()); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_choice.Save(m_selected);
        EndModal(wxID_OK);
    }, wxID_OK);
}

void CSelectAdapterDlg::SetConfigFolder(const CString& folder)
{
    m_choice.SetConfigFolder(folder);
    showNotice();
}

// The notice names the file the choice is written to.
void CSelectAdapterDlg::showNotice()
{
    CString text = "Your machine is using multi network adapter.\nIt is highly recomended to select an adapter from "
                   "below list.\nWe will save your selection in ";
    text += m_choice.GetFilePath().IsEmpty() ? CString("adapter.cfg") : m_choice.GetFilePath();
    text += " file for future using.";
    m_notice->SetLabel(wxString::FromUTF8(text.c_str()));
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
}

int CSelectAdapterDlg::DoModal()
{
    showNotice();
    m_list->DeleteAllItems();
    const auto& adapters = m_choice.Adapters();
    for (size_t i = 0; i < adapters.size(); ++i) {
        const long item = m_list->InsertItem(static_cast<long>(i), wxString::Format("%d", static_cast<int>(i + 1)));
        m_list->SetItem(item, 1, wxString::FromUTF8(adapters[i].description.c_str()));
        m_list->SetItem(item, 2, wxString(adapters[i].ip.c_str()));
        m_list->SetItem(item, 3, wxString(AdapterAddressText(adapters[i]).c_str()));
    }
    m_selected = 0;
    if (!adapters.empty())
        m_list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    return ShowModal();
}

// --- the wait window -------------------------------------------------------------------

CAcquiringAddressDlg::CAcquiringAddressDlg(wxWindow* parent)
    : wxDialog(parent, 24021, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE)
{
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this);
    box->Add(new wxStaticBitmap(box->GetStaticBox(), wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION)), 0,
             wxALL | wxALIGN_CENTER_VERTICAL, 8);
    box->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, "Acquiring Network Address..."), 0,
             wxALL | wxALIGN_CENTER_VERTICAL, 8);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(box, 1, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    Centre();
}

// --- second address ------------------------------------------------------------------------

CAdditionalIpDlg::CAdditionalIpDlg(wxWindow* parent, CZEMDeviceManager& dm)
    : wxDialog(parent, 24010, "Additonal Required IPs"), m_dm(dm)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Selected board requires more  than one IP, Specify required IPs."), 0,
             wxALL, 12);
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    m_firstCtrl = new CAddressCtrl(this, wxID_ANY);
    m_firstCtrl->Enable(false);
    m_secondCtrl = new CAddressCtrl(this, wxID_ANY);
    grid->Add(new wxStaticText(this, wxID_ANY, "First Assigned IP:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_firstCtrl);
    grid->Add(new wxStaticText(this, wxID_ANY, "Second Required IP:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_secondCtrl);
    top->Add(grid, 0, wxLEFT | wxRIGHT, 12);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "&Cancel"));
    top->Add(buttons, 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_second = m_secondCtrl->GetAddress();
        if (m_second != m_first) {
            EndModal(wxID_OK);
            return;
        }
        ShowMessage(MessageWithAddress(m_dm, "IDE_EQUAL_FIRST_SECOND_IP", m_first));
    }, wxID_OK);
}

void CAdditionalIpDlg::SetFirstAddress(DWORD address)
{
    m_first = address;
    m_firstCtrl->SetAddress(address);
}

void CAdditionalIpDlg::SetSecondAddress(DWORD address)
{
    m_second = address;
    m_secondCtrl->SetAddress(address);
}

CAdditionalIpPrompt::CAdditionalIpPrompt(CZEMDeviceManager& dm, wxWindow* parent)
    : m_dialog(new CAdditionalIpDlg(parent, dm))
{
}

CAdditionalIpPrompt::~CAdditionalIpPrompt()
{
    m_dialog->Destroy();
}

void CAdditionalIpPrompt::SetFirstAddress(DWORD address)
{
    m_first = address;
    m_dialog->SetFirstAddress(address);
}

void CAdditionalIpPrompt::SetSecondAddress(DWORD address)
{
    m_second = address;
    m_dialog->SetSecondAddress(address);
}

void CAdditionalIpPrompt::Run()
{
    m_second = m_dialog->ShowModal() == wxID_OK ? m_dialog->GetSecondAddress() : 0;
}

// --- IP definition ---------------------------------------------------------------------------

CIpDefinitionDlg::CIpDefinitionDlg(wxWindow* parent, CZEMDeviceManager& dm)
    : wxDialog(parent, 24020, "IP Definition"), m_logic(dm, ShowMessage)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* method = new wxStaticBoxSizer(wxVERTICAL, this, "IP Method");
    m_automatic = new wxRadioButton(method->GetStaticBox(), 24008, "Obtain IP addresses automatically",
                                    wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_manual = new wxRadioButton(method->GetStaticBox(), 24009, "Use the following IP addresses");
    method->Add(m_automatic, 0, wxALL, 4);
    method->Add(m_manual, 0, wxALL, 4);
    top->Add(method, 0, wxEXPAND | wxALL, 12);
    auto* manual = new wxStaticBoxSizer(wxVERTICAL, this, "Manual IPs");
    auto* fields = new wxFlexGridSizer(3, 8, 8);
    m_first = new CAddressCtrl(manual->GetStaticBox(), 24037);
    m_second = new CAddressCtrl(manual->GetStaticBox(), 24038);
    m_setToList = new wxButton(manual->GetStaticBox(), 24039, "Set to List");
    fields->Add(new wxStaticText(manual->GetStaticBox(), wxID_ANY, "First IP:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_first);
    fields->Add(m_setToList, 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(new wxStaticText(manual->GetStaticBox(), wxID_ANY, "Second IP:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_second);
    manual->Add(fields, 0, wxALL, 4);
    m_list = new wxListCtrl(manual->GetStaticBox(), 24036, wxDefaultPosition, wxSize(400, 140),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    m_list->AppendColumn("Device ID", wxLIST_FORMAT_LEFT, 125);
    m_list->AppendColumn("First IP", wxLIST_FORMAT_LEFT, 135);
    m_list->AppendColumn("Second IP", wxLIST_FORMAT_LEFT, 135);
    manual->Add(m_list, 1, wxEXPAND | wxALL, 4);
    top->Add(manual, 1, wxEXPAND | wxLEFT | wxRIGHT, 12);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"));
    top->Add(buttons, 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);
    m_setToList->SetDefault();

    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { OnRowChanged(static_cast<int>(e.GetIndex())); });
    m_automatic->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        m_logic.SetManual(false);
        ShowMethod();
    });
    m_manual->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        m_logic.SetManual(true);
        ShowMethod();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetToList(); }, 24039);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const auto result = m_logic.Ok(m_first->GetAddress(), m_second->GetAddress());
        if (result.close) {
            EndModal(wxID_OK);
            return;
        }
        if (result.refillRow >= 0)
            FillList(result.refillRow);
    }, wxID_OK);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        e.Skip();
        FillList(0);
        ShowMethod();
    });
}

void CIpDefinitionDlg::FillList(int row)
{
    row = m_logic.Fill(row);
    m_list->DeleteAllItems();
    const auto& rows = m_logic.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const long item = m_list->InsertItem(static_cast<long>(i), wxString(rows[i].device.c_str()));
        m_list->SetItem(item, 1, wxString(rows[i].first.c_str()));
        m_list->SetItem(item, 2, wxString(rows[i].second.c_str()));
        m_list->SetItemData(item, rows[i].board);
    }
    if (row < static_cast<int>(rows.size())) {
        m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        OnRowChanged(row);
    }
    m_list->SetFocus();
}

void CIpDefinitionDlg::OnRowChanged(int row)
{
    m_logic.SelectRow(row);
    m_first->SetAddress(m_logic.FirstAddress());
    m_second->SetAddress(m_logic.SecondAddress());
    m_second->Enable(m_logic.IsManual() && m_logic.IsDual());
}

void CIpDefinitionDlg::ShowMethod()
{
    const bool manual = m_logic.IsManual();
    m_manual->SetValue(manual);
    m_automatic->SetValue(!manual);
    m_first->Enable(manual);
    m_second->Enable(manual && m_logic.IsDual());
    m_setToList->Enable(manual);
    m_list->Enable(manual);
}

int CIpDefinitionDlg::SetToList()
{
    const int result = m_logic.SetToList(m_first->GetAddress(), m_second->GetAddress());
    // The cells show what the list now holds for the row.
    const int row = m_logic.SelectedRow();
    if (row >= 0 && row < static_cast<int>(m_logic.Rows().size())) {
        m_list->SetItem(row, 1, wxString(m_logic.Rows()[static_cast<size_t>(row)].first.c_str()));
        m_list->SetItem(row, 2, wxString(m_logic.Rows()[static_cast<size_t>(row)].second.c_str()));
    }
    return result;
}

} // namespace devselect
