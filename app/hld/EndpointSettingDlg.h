// The "Endpoint Setting" dialog: the endpoints a trace shows per device
// address, defined one by one with type, maximum packet size and (for
// interrupt endpoints) single or multiple transactions, and the no-break
// mark per address. It works on its own copies of the endpoint
// configuration and the decoder assignments; the opener copies both back
// after OK. The rules are epsetting::CEndpointSettingModel's.
#pragma once

#include "app/hld/EndpointSetting.h"

#include <vector>
#include <wx/dialog.h>

class CTraceInventory;
class CTransfersDoc;
class wxListBox;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;
class wxRadioButton;
class wxCheckBox;
class wxStaticBox;

class CEndpointSettingDlg : public wxDialog
{
public:
    enum
    {
        IDD = 995,
        IDC_ASSIGNED_LIST = 3091,
        IDC_ADDRESS_LIST = 3010,
        IDC_ENDPOINT_LIST = 1002,
        IDC_TYPE_LIST = 3090,
        IDC_MAX_PACKET_SIZE = 1000,
        IDC_SINGLE = 3094,
        IDC_MULTIPLE = 3095,
        IDC_DETECTION_GROUP = 3096,
        IDC_NO_BREAK = 3129,
        IDC_ADD = 1282,
        IDC_MODIFY = 1285,
        IDC_REMOVE = 3013,
        IDC_REMOVE_ALL = 2632
    };
    static constexpr const char* kCaption = "Endpoint Setting";

    explicit CEndpointSettingDlg(wxWindow* parent);

    void SetTraceInventory(const CTraceInventory* inventory);
    void SetTraceDocument(CTransfersDoc* document) { m_pDocument = document; }
    void SetEndpointConfig(const CEndpointConfig& config) { m_model.SetEndpointConfig(config); }
    void SetScriptList(const CUDDScriptList* scripts) { m_model.SetScriptList(scripts); }
    CEndpointConfig& GetEndpointConfig() { return m_model.GetConfig(); }
    CHLDAssginProtocolsData& GetAssignments() { return m_model.GetAssignments(); }
    epsetting::CEndpointSettingModel& GetModel() { return m_model; }

    bool TransferDataToWindow() override;

private:
    int selectedAddress() const;
    int selectedAssignedRow() const;
    void selectAddress(long row);
    void fillEndpointList();
    void fillAssignedList();
    void onEndpointSelChange();
    void updateDetectionControls();
    bool readValues(epsetting::SEndpointValues& values);
    void onAdd();
    void onModify();
    void onRemove();
    void onRemoveAll();
    void onNoBreak();
    void onAssignedSelected(wxListEvent& event);
    void setTypeSelection(int type);
    bool confirm();

    epsetting::CEndpointSettingModel m_model;
    CTransfersDoc* m_pDocument = nullptr;
    std::vector<epsetting::SEndpointItem> m_items;
    wxListCtrl* m_pAssigned = nullptr;
    wxListCtrl* m_pAddresses = nullptr;
    wxListBox* m_pEndpoints = nullptr;
    wxListBox* m_pTypes = nullptr;
    wxTextCtrl* m_pSize = nullptr;
    wxRadioButton* m_pSingle = nullptr;
    wxRadioButton* m_pMultiple = nullptr;
    wxStaticBox* m_pDetectionGroup = nullptr;
    wxCheckBox* m_pNoBreak = nullptr;
};
