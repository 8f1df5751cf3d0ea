/*
 * Shows the rows of m_list in a report list and turns the user's selection into device indices.
 * Opening the dialog fills the list and preselects a row; each rescan round refills it, and the
 * last round preselects again. Selection events record the device index in m_selectedIndex, and
 * UpdateOk uses it to decide whether OK is available. OK stores the choice in m_chosen before
 * closing, while Cancel leaves m_chosen alone.
 */
#include "devselect/SelectDeviceDlg.h"

#include "hal/ZEMDeviceManager.h"

#include <wx/sizer.h>

namespace devselect {

// The scan callback reaches the manager through m_dm, which is bound only after the base class is
// constructed, so the callback must not run during the base constructor.
CSelectDeviceDlg::CSelectDeviceDlg(wxWindow* parent, CZEMDeviceManager& dm)
    : CRescanDialog(parent, [this] { m_dm.ScanDevices(); }),
      m_dm(dm),
      m_list(dm)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_noDevice = new wxStaticText(this, kIdNoDevice, "");
    top->Add(m_noDevice, 0, wxLEFT | wxRIGHT | wxTOP, 12);
    m_listCtrl = new wxListCtrl(this, kIdDeviceList, wxDefaultPosition, wxSize(440, 155),
                                wxLC_REPORT | wxBORDER_SUNKEN | wxLC_HRULES | wxLC_VRULES);
    top->Add(m_listCtrl, 1, wxEXPAND | wxALL, 12);
    m_hint = MakeHint(this, kIdHint, "Please hold Ctrl + Left button of mouse for multi selection");
    top->Add(m_hint, 0, wxLEFT | wxRIGHT, 12);
    auto* scanRow = new wxBoxSizer(wxHORIZONTAL);
    m_finding = new wxStaticText(this, kIdFinding, "Finding Device(s)...");
    m_progress = new wxGauge(this, kIdProgress, 100, wxDefaultPosition, wxSize(200, -1));
    scanRow->Add(m_finding, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    scanRow->Add(m_progress, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(scanRow, 0, wxEXPAND | wxALL, 12);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_rescanButton = new wxButton(this, kIdRescan, "Rescan Devices");
    m_ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(m_rescanButton, 0, wxRIGHT, 8);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);

    // AssignImageList hands the image list to the control, which deletes it; it must not be
    // deleted here.
    m_listCtrl->AssignImageList(MakeDeviceImages(), wxIMAGE_LIST_SMALL);
    // Each column wide enough for its longest text in the toolkit's font.
    m_listCtrl->AppendColumn("Device ID", wxLIST_FORMAT_LEFT, 135);
    m_listCtrl->AppendColumn("In Use", wxLIST_FORMAT_LEFT, 60);
    m_listCtrl->AppendColumn("Connection Type", wxLIST_FORMAT_LEFT, 125);
    m_listCtrl->AppendColumn("Device Type", wxLIST_FORMAT_LEFT, 110);

    // The item data holds the device index, which can differ from the row number, so the event's
    // row is translated before it is stored.
    m_listCtrl->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
        m_selectedIndex = static_cast<BYTE>(m_listCtrl->GetItemData(e.GetIndex()));
        UpdateOk();
    });
    m_listCtrl->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateOk(); });
    m_listCtrl->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) {
        m_selectedIndex = static_cast<BYTE>(m_listCtrl->GetItemData(e.GetIndex()));
        UpdateOk();
        // Double-click or Enter on a row acts as OK, but only for a row that UpdateOk accepts.
        if (m_ok->IsEnabled())
            OnOk();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartRescan(); }, kIdRescan);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    // Closing the window takes the Cancel path, so a running rescan is stopped here too.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        e.Skip();
        Fill();
        Preselect();
        ShowScanning(false);
        m_noDevice->SetLabel(wxString::FromUTF8(m_dm.GetErrorMessage("IDS_NO_DEVICE_FOUND").c_str()));
        m_noDevice->Show(m_list.Rows().empty());
        Layout();
    });
    SetSelectionFlags(0);
    CentreOnParent();
}

CSelectDeviceDlg::~CSelectDeviceDlg() = default;

// Switches the list between single and multiple selection and shows the Ctrl hint only for the
// latter. The flags are also kept for OkEnabled. The constructor calls this with 0, so single
// selection is the default.
void CSelectDeviceDlg::SetSelectionFlags(BYTE flags)
{
    m_flags = flags;
    const bool multi = (flags & kSelectMulti) != 0;
    m_listCtrl->SetSingleStyle(wxLC_SINGLE_SEL, !multi);
    m_hint->Show(multi);
    Layout();
}

// Rebuilds the control from a fresh model. The new items start unselected, so the closing UpdateOk
// turns OK off until a row is selected again; Preselect therefore has to come after Fill. Freeze
// and Thaw keep the rebuild from being drawn row by row.
void CSelectDeviceDlg::Fill()
{
    m_list.Fill();
    m_listCtrl->Freeze();
    m_listCtrl->DeleteAllItems();
    const auto& rows = m_list.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const SDeviceRow& r = rows[i];
        const long item = m_listCtrl->InsertItem(static_cast<long>(i), wxString(r.mac.c_str()), r.Icon());
        m_listCtrl->SetItem(item, 1, r.InUseText());
        m_listCtrl->SetItem(item, 2, wxString::FromUTF8(r.connection.c_str()));
        m_listCtrl->SetItem(item, 3, wxString::FromUTF8(r.deviceType.c_str()));
        m_listCtrl->SetItemData(item, r.index);
    }
    // Row 0 gets the keyboard focus only; it is not selected.
    if (!rows.empty())
        m_listCtrl->SetItemState(0, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    m_listCtrl->Thaw();
    UpdateOk();
}

void CSelectDeviceDlg::Preselect()
{
    m_ok->Enable(false);
    const int row = m_list.PreselectRow();
    // A negative row means there is nothing to preselect, and OK stays off.
    if (row >= 0) {
        m_listCtrl->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_selectedIndex = static_cast<BYTE>(m_list.Rows()[static_cast<size_t>(row)].index);
        m_ok->Enable(true);
    }
}

std::vector<int> CSelectDeviceDlg::SelectedRows() const
{
    std::vector<int> rows;
    for (long item = m_listCtrl->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = m_listCtrl->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(static_cast<int>(item));
    return rows;
}

void CSelectDeviceDlg::UpdateOk()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        m_ok->Enable(false);
        return;
    }
    // The row last selected decides.
    int row = rows.front();
    // Finds the row whose device index was recorded last. With rows 0, 2 and 4 selected for
    // devices 5, 7 and 9 and m_selectedIndex 7, row 2 decides. If that device is no longer
    // selected, the first selected row decides.
    for (int r : rows)
        if (static_cast<BYTE>(m_list.Rows()[static_cast<size_t>(r)].index) == m_selectedIndex)
            row = r;
    m_ok->Enable(m_list.OkEnabled(row, m_flags));
}

void CSelectDeviceDlg::ShowScanning(bool scanning)
{
    m_progress->Show(scanning);
    m_finding->Show(scanning);
    m_rescanButton->Enable(!scanning);
    Layout();
}

void CSelectDeviceDlg::StartRescan()
{
    // A second request during a scan is ignored, so the running one keeps its start time and
    // progress.
    if (m_rescan.IsScanning())
        return;
    m_progress->SetRange(100);
    m_progress->SetValue(0);
    ShowScanning(true);
    m_rescan.Start();
}

void CSelectDeviceDlg::OnRound(int progress, bool last)
{
    Fill();
    m_progress->SetValue(progress);
    if (!last)
        return;
    // The last round hides the progress controls, then refills and preselects, which replaces
    // whatever selection the earlier rounds left.
    ShowScanning(false);
    Fill();
    Preselect();
    m_noDevice->Show(m_list.Rows().empty());
    Layout();
    Refresh();
}

void CSelectDeviceDlg::OnOk()
{
    // The rescan is stopped first so that no further round is wanted. The rows are read while the
    // list still holds the user's selection.
    m_rescan.Stop();
    m_chosen = m_list.Choice(SelectedRows());
    // EndModal is valid only for a dialog run by ShowModal; one shown modelessly is just hidden.
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}

void CSelectDeviceDlg::OnCancel()
{
    m_rescan.Stop();
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}

} // namespace devselect
