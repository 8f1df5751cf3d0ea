// Two small notices of the high-level decoding: the endpoint alert ("Alert"),
// which says that a device's endpoints must be defined first and runs the
// Endpoint Setting dialog on its own copies of the endpoint configuration
// and the decoder assignments (the opener takes back what changed), and
// the extra-descriptor notice, which says that some descriptors of a
// configuration will not be decoded until a script is assigned, with a box
// that stops further notices.
#pragma once

#include "app/exerciser/EndpointConfig.h"
#include "app/hld/HLDAssginProtocolsData.h"

#include <wx/dialog.h>

class CTraceInventory;
class CTransfersDoc;
class CUDDScriptList;
class wxCheckBox;
class wxStaticText;

class CEndpointAlertDlg : public wxDialog
{
public:
    enum
    {
        IDD = 1013,
        IDC_MESSAGE = 3216,
        IDC_EP_SETTING = 3217
    };
    static constexpr const char* kCaption = "Alert";
    static constexpr const char* kTemplateText = "Please define Endpoints in Endpoint Setting dialog.";

    explicit CEndpointAlertDlg(wxWindow* parent);

    void SetTraceDocument(CTransfersDoc* document) { m_pDocument = document; }
    // The trace inventory the endpoint setting reads.
    void SetTraceInventory(const CTraceInventory* inventory) { m_pInventory = inventory; }
    void SetScriptList(const CUDDScriptList* scripts) { m_pScripts = scripts; }
    void SetDeviceAddress(int address) { m_nAddress = address; }
    CEndpointConfig& GetEndpointConfig() { return m_config; }
    CHLDAssginProtocolsData& GetAssignments() { return m_assignments; }

    bool TransferDataToWindow() override;
    wxStaticText* GetMessageLabel() const { return m_pMessage; }

private:
    void onSetting();

    CEndpointConfig m_config;
    CHLDAssginProtocolsData m_assignments;
    CTransfersDoc* m_pDocument = nullptr;
    const CTraceInventory* m_pInventory = nullptr;
    const CUDDScriptList* m_pScripts = nullptr;
    int m_nAddress = 0;
    wxStaticText* m_pMessage = nullptr;
};

class CNotifyExtraDescriptorsDlg : public wxDialog
{
public:
    enum
    {
        IDD = 1006,
        IDC_DONT_SHOW = 2926
    };
    static constexpr const char* kCaption = "Notify Extra Descriptors";
    static constexpr const char* kText = "Some Extra descriptor won't be interpreted.\nPlease assign proper script.";
    static constexpr const char* kDontShow = "&Don't show this message again";

    // The application's notice flag (set: no more notices), in the
    // program's configuration; the View menu's "Show Notify Extra
    // Descriptor Message" shows it the other way round.
    static constexpr const char* kNoticeOffKey = "/Messages/ExtraDescriptorOff";

    explicit CNotifyExtraDescriptorsDlg(wxWindow* parent);
    // The box after the dialog closed.
    bool IsDontShowChecked() const;

    static bool IsNoticeOff();
    // Unless the flag is set or a notice is open already, runs the notice
    // once the current event (a paint) is through, and keeps a ticked box
    // in the flag.
    static void Offer();

private:
    wxCheckBox* m_pDontShow = nullptr;
};
