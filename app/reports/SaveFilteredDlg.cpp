#include "app/reports/SaveFilteredDlg.h"

#include "app/capture/SplitsFilterData.h"
#include "app/capture/TraceInventory.h"

#include <cstdint>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/weakref.h>

namespace {

// The dialog whose controls are being made (the chooser calls the creator
// while its DoModal runs).
CSaveFilteredDlg* g_creating = nullptr;
wxWeakRef<wxWindow> g_openControls;

constexpr int kSofPid = 5;        // the filter's PID of SOF packets
constexpr int kKeepAlive = 5;     // the bus event code of keep-alives
constexpr int kSofItemIndex = 4;  // the inventory's PID index of SOF (PID minus one)

} // namespace

CSaveFilteredDlg::CSaveFilteredDlg(wxWindow* parent)
    : CMorvenalFileDialog(FALSE, "smp", "New", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Sample File (*.smp)|*.smp||",
                          parent, kTemplateId)
{
    SetTitle(kTitle);
    RegisterTemplate(kTemplateId, &CSaveFilteredDlg::createControls);
}

CSaveFilteredDlg::~CSaveFilteredDlg() = default;

CString CSaveFilteredDlg::DeviceEntry(unsigned address)
{
    CString text;
    text.Format("Device ( %03x )", address);
    return text;
}

INT_PTR CSaveFilteredDlg::DoModal()
{
    m_devices.clear();
    g_creating = this;
    const INT_PTR result = CMorvenalFileDialog::DoModal();
    g_creating = nullptr;
    return result;
}

wxWindow* CSaveFilteredDlg::createControls(wxWindow* parent)
{
    auto* panel = new wxPanel(parent);
    const CSaveFilteredDlg* dlg = g_creating;
    const CSplitsFilterData* filter = dlg ? dlg->m_pFilter : nullptr;
    const CTraceInventory* inventory = dlg ? dlg->m_pInventory : nullptr;

    // Each box shows the view filter's state and is offered when the trace
    // holds such items.
    auto box = [&](int id, const char* text, bool checked, bool present) {
        auto* check = new wxCheckBox(panel, id, text);
        check->SetValue(checked);
        check->Enable(present);
        return check;
    };
    auto* boxes = new wxBoxSizer(wxVERTICAL);
    boxes->Add(box(IDC_KEEP_ALIVES, "Filter All &Keep Alives From Data",
                   filter && filter->IsBusEventFiltered(kKeepAlive, 0),
                   inventory && inventory->IsEventPresent(kKeepAlive)),
               0, wxBOTTOM, 4);
    boxes->Add(box(IDC_SOFS, "Filter All &SOFs From Data", filter && filter->IsPacketFiltered(kSofPid),
                   inventory && inventory->IsPidPresent(kSofItemIndex)),
               0, wxBOTTOM, 4);
    boxes->Add(box(IDC_NAKED, "Filter All &Naked Transactions", filter && filter->GetHideNAKedTransactions(),
                   inventory && inventory->HasNakTransactions()));

    auto* group = new wxStaticBoxSizer(wxVERTICAL, panel, "Device Address");
    auto* list = new wxCheckListBox(group->GetStaticBox(), IDC_DEVICES, wxDefaultPosition, wxSize(180, 90));
    for (unsigned address = 0; inventory && address < 128; ++address) {
        if (!inventory->IsAddressPresent(static_cast<int>(address)))
            continue;
        const int at = list->Append(DeviceEntry(address).c_str(), reinterpret_cast<void*>(static_cast<uintptr_t>(address)));
        list->Check(static_cast<unsigned>(at),
                    filter && filter->IsDeviceFiltered(static_cast<BYTE>(address), inventory) != 0);
    }
    group->Add(list, 1, wxEXPAND | wxALL, 2);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(boxes, 0, wxALL, 6);
    top->Add(group, 1, wxEXPAND | wxALL, 6);
    panel->SetSizerAndFit(top);
    g_openControls = panel;
    return panel;
}

wxWindow* CSaveFilteredDlg::GetOpenControls()
{
    return g_openControls.get();
}

void CSaveFilteredDlg::OnFileNameOK(wxWindow* dialog)
{
    auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
    wxWindow* panel = chooser ? chooser->GetExtraControl() : nullptr;
    if (panel) {
        auto checked = [panel](int id) {
            auto* box = dynamic_cast<wxCheckBox*>(panel->FindWindow(id));
            return box && box->IsEnabled() && box->GetValue();
        };
        m_bHideKeepAlives = checked(IDC_KEEP_ALIVES);
        m_bHideSofs = checked(IDC_SOFS);
        m_bHideNaked = checked(IDC_NAKED);
        m_devices.clear();
        if (auto* list = dynamic_cast<wxCheckListBox*>(panel->FindWindow(IDC_DEVICES)))
            for (unsigned i = 0; i < list->GetCount(); ++i)
                if (list->IsChecked(i))
                    m_devices.push_back(static_cast<unsigned>(reinterpret_cast<uintptr_t>(list->GetClientData(i))));
    }
    CMorvenalFileDialog::OnFileNameOK(dialog);
}
