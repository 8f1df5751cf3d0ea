// The two questions between the user's request for the non-control
// transfers view and the view itself:
// - "Save Confirm": the view is built only for a saved trace; asks whether
//   to save an unsaved one, with "Don't show this message again" and
//   "Always save and show ZUV";
// - "ZUV Assignment Warning": no device of the trace has all its data
//   endpoints in the endpoint configuration; lists the device addresses
//   with data endpoints and whether each is complete.
#pragma once

#include "platform/Collections.h"
#include "platform/Types.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxListCtrl;
class wxStaticText;

class CNCXSaveConfirmDlg : public wxDialog
{
public:
    enum
    {
        IDD = 938,
        IDC_DONT_SHOW = 2926,
        IDC_ALWAYS_SAVE = 2927
    };
    static constexpr const char* kCaption = "Save Confirm";
    static constexpr const char* kText = "Non-control transfers will be shown after save.\nDo you want save the trace?";

    explicit CNCXSaveConfirmDlg(wxWindow* parent);
    // "&Yes" ends the dialog with wxID_YES, "&No" and the close box with
    // wxID_NO; both check boxes are read on the way out.
    BOOL GetDontShow() const { return m_bDontShow; }
    BOOL GetAlwaysSave() const { return m_bAlwaysSave; }

private:
    void readControls();
    // Always-save checks don't-show too; clearing don't-show clears
    // always-save.
    void onAlwaysSave();
    void onDontShow();

    BOOL m_bDontShow = FALSE;
    BOOL m_bAlwaysSave = FALSE;
    wxCheckBox* m_pDontShow = nullptr;
    wxCheckBox* m_pAlwaysSave = nullptr;
};

class CNCXAssignWarningDlg : public wxDialog
{
public:
    enum
    {
        IDD = 1002,
        IDC_LIST = 1000,
        IDC_LABEL = 2662,
        IDC_DONT_SHOW = 2926
    };
    static constexpr const char* kCaption = "ZUV Assignment Warning";
    static constexpr const char* kText = "In ZUV layer at least Endpoint(s) of one of the following Device Addresses "
                                         "have to be defined in Endpoint and High Level Interpretation Assignment "
                                         "dialog.";
    static constexpr const char* kTextNone = "No none control endpoints";
    static constexpr const char* kTextOk = "Ok";
    static constexpr const char* kTextIncomplete = "Endpoint(s) are not defined completely";

    explicit CNCXAssignWarningDlg(wxWindow* parent);
    // The addresses and one complete flag each (not owned); set before the
    // dialog is shown, which fills the list from them.
    void SetData(const CByteArray* addresses, const CByteArray* complete);
    // The check box as the dialog left it, however it was closed.
    BOOL GetDontShow() const { return m_bDontShow; }
    bool TransferDataToWindow() override;

    // The text of an address in the list: "0x", two hexadecimal digits and
    // a blank.
    static CString AddressText(int address);

private:
    BOOL m_bDontShow = FALSE;
    const CByteArray* m_pAddresses = nullptr;
    const CByteArray* m_pComplete = nullptr;
    wxStaticText* m_pLabel = nullptr;
    wxListCtrl* m_pList = nullptr;
    wxCheckBox* m_pDontShow = nullptr;
};
