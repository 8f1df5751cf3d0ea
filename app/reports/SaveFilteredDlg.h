// The "Save Filtered Data As..." dialog: the system's save chooser for a
// sample file with the filtered save's options below it: SOFs, keep-alives
// and NAKed transactions left out, and the device addresses whose traffic
// is left out.
#pragma once

#include "app/controls/MorvenalFileDialog.h"

#include <vector>

class CSplitsFilterData;
class CTraceInventory;

class CSaveFilteredDlg : public CMorvenalFileDialog
{
public:
    // The template of the dialog's own controls.
    static constexpr int kTemplateId = 754;
    enum
    {
        IDC_DEVICES = 1000,
        IDC_KEEP_ALIVES = 2920,
        IDC_SOFS = 2921,
        IDC_NAKED = 2922
    };
    static constexpr const char* kTitle = "Save Filtered Data As...";

    explicit CSaveFilteredDlg(wxWindow* parent = nullptr);
    ~CSaveFilteredDlg() override;

    // What the options start from: the view's filter and what the trace
    // holds (neither owned; both given before DoModal).
    void SetFilter(const CSplitsFilterData* filter) { m_pFilter = filter; }
    void SetInventory(const CTraceInventory* inventory) { m_pInventory = inventory; }

    INT_PTR DoModal() override;

    // The options chosen, read after a confirmed DoModal.
    bool m_bHideKeepAlives = false;
    bool m_bHideSofs = false;
    bool m_bHideNaked = false;
    std::vector<unsigned> m_devices;

    // The option controls of the chooser open now; nullptr when none is.
    static wxWindow* GetOpenControls();
    // The text of a device address's entry: "Device ( 00a )".
    static CString DeviceEntry(unsigned address);

protected:
    void OnFileNameOK(wxWindow* dialog) override;

private:
    static wxWindow* createControls(wxWindow* parent);

    const CSplitsFilterData* m_pFilter = nullptr;
    const CTraceInventory* m_pInventory = nullptr;
};
