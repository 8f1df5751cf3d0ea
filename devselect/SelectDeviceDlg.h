// The plain Select Device dialog: the boards the last scan found, rescanned
// for a while after it opens, one board (or several with the multiple
// selection flag) chosen.
#pragma once

#include "devselect/DeviceLists.h"
#include "devselect/DialogParts.h"

#include <memory>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>

namespace devselect {

class CSelectDeviceDlg : public CRescanDialog
{
public:
    CSelectDeviceDlg(wxWindow* parent, CZEMDeviceManager& dm);
    ~CSelectDeviceDlg() override;

    void SetSelectionFlags(BYTE flags);
    void SetLastDeviceId(LONGLONG id) { m_list.SetLastDeviceId(id); }
    // Shows the dialog modally: wxID_OK or wxID_CANCEL.
    int DoModal() { return ShowModal(); }

    const std::vector<BYTE>& GetChosen() const { return m_chosen; }
    BYTE GetSelectedIndex() const { return m_selectedIndex; }

    wxListCtrl* GetList() const { return m_listCtrl; }
    const CPlainDeviceList& GetModel() const { return m_list; }

private:
    void Fill();
    void Preselect();
    void UpdateOk();
    void ShowScanning(bool scanning);
    void StartRescan() override;
    void OnRound(int progress, bool last) override;
    void OnOk();
    void OnCancel();
    std::vector<int> SelectedRows() const;

    CZEMDeviceManager& m_dm;
    CPlainDeviceList m_list;
    BYTE m_flags = 0;
    BYTE m_selectedIndex = 0xFF;
    std::vector<BYTE> m_chosen;

    wxListCtrl* m_listCtrl = nullptr;
    wxStaticText* m_noDevice = nullptr;
    wxStaticText* m_hint = nullptr;
    wxButton* m_ok = nullptr;
};

} // namespace devselect
