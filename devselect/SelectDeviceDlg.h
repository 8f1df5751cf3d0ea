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

class CSelectDeviceDlg : public wxDialog
{
public:
    CSelectDeviceDlg(wxWindow* parent, CZEMDeviceManager& dm);
    ~CSelectDeviceDlg() override;

    void SetScanDuration(DWORD ms) { m_rescan.SetDuration(ms); }
    void SetSelectionFlags(BYTE flags);
    void SetLastDeviceId(LONGLONG id) { m_list.SetLastDeviceId(id); }
    // Shows the dialog modally: wxID_OK or wxID_CANCEL.
    int DoModal() { return ShowModal(); }

    const std::vector<BYTE>& GetChosen() const { return m_chosen; }
    BYTE GetSelectedIndex() const { return m_selectedIndex; }

    wxListCtrl* GetList() const { return m_listCtrl; }
    const CPlainDeviceList& GetModel() const { return m_list; }
    bool IsScanning() const { return m_rescan.IsScanning(); }
    int ScanRounds() const { return m_rescan.RoundsDone(); }

private:
    void Fill();
    void Preselect();
    void UpdateOk();
    void ShowScanning(bool scanning);
    void StartRescan();
    void OnRound(int progress, bool last);
    void OnOk();
    void OnCancel();
    std::vector<int> SelectedRows() const;

    CZEMDeviceManager& m_dm;
    CPlainDeviceList m_list;
    CRescanTimer m_rescan;
    BYTE m_flags = 0;
    BYTE m_selectedIndex = 0xFF;
    bool m_firstPaint = true;
    std::vector<BYTE> m_chosen;

    wxListCtrl* m_listCtrl = nullptr;
    wxStaticText* m_noDevice = nullptr;
    wxStaticText* m_finding = nullptr;
    wxGauge* m_progress = nullptr;
    wxStaticText* m_hint = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_rescanButton = nullptr;
};

} // namespace devselect
