// The "High Level Interpretation Assignment" dialog: an older form of the
// assignment dialog with plain lists. Built-in decoders and decoding
// scripts are assigned from lists of their own; a script is fitted to the
// chosen endpoints by rewriting its endpoint declarations ("Endpoints", the
// Endpoints Editor) and compiling it again. Endpoints the configuration
// does not define open the endpoint alert, and from it the Endpoint
// Setting dialog. "Button1" opens the newer assignment dialog.
//
// It works on copies as the newer dialog does: the opener copies the
// trace's assignments and endpoint configuration in and takes them back
// after OK; the script registry changes at once. The rules are
// hldolder::COlderAssignment's.
#pragma once

#include "app/hld/OlderAssignment.h"

#include <memory>
#include <vector>
#include <wx/dialog.h>

class CTraceInventory;
class CTransfersDoc;
class CUDDInterpreterEngine;
class wxListBox;
class wxListCtrl;

class CHLDAssignmentDlg : public wxDialog
{
public:
    enum
    {
        IDD = 937,
        IDC_DEVICE_LIST = 3010,
        IDC_ENDPOINT_LIST = 1006,
        IDC_HIDDEN_LIST = 1002,
        IDC_PROTOCOL_LIST = 1003,
        IDC_ASSIGN_PREDEFINED = 3097,
        IDC_SCRIPT_LIST = 1000,
        IDC_ASSIGN_SCRIPT = 1004,
        IDC_ADD_SCRIPT = 3068,
        IDC_REMOVE_SCRIPT = 3069,
        IDC_REMOVE_ALL_SCRIPTS = 3070,
        IDC_ENDPOINTS = 1005,
        IDC_ASSIGNED_LIST = 3011,
        IDC_REMOVE = 3013,
        IDC_REMOVE_ALL = 2632,
        IDC_BUTTON1 = 1001
    };
    static constexpr const char* kCaption = "High Level Interpretation Assignment";

    explicit CHLDAssignmentDlg(wxWindow* parent);
    ~CHLDAssignmentDlg() override;

    void SetAssignments(const CHLDAssginProtocolsData& assignments);
    void SetTraceInventory(const CTraceInventory* inventory) { m_pInventory = inventory; }
    void SetTraceDocument(CTransfersDoc* document) { m_pDocument = document; }
    void SetScriptList(CUDDScriptList* scripts);
    CEndpointConfig& GetEndpointConfig() { return m_model.Base().GetConfig(); }
    const CHLDAssginProtocolsData& GetAssignments() { return m_model.Base().GetAssignments(); }
    hldolder::COlderAssignment& GetModel() { return m_model; }

    bool TransferDataToWindow() override;
    // Compiles and registers script files as the Add button does after its
    // file chooser.
    void AddScriptFiles(const std::vector<CString>& paths);

private:
    class CUi;

    int currentDevice() const;
    int markedScript() const;
    std::vector<hldassign::SEndpointRow> selectedEndpoints() const;
    void fillEndpointList();
    void fillScriptList();
    void fillAssignedList();
    void updateEndpointsButton(long row);
    void onAssignPreDefined();
    void onAssignScript();
    void onEndpoints();
    void onAddScript();
    void onRemoveScript();
    void onRemoveAllScripts();
    void onButton1();

    hldolder::COlderAssignment m_model;
    std::unique_ptr<CUi> m_pUi;
    const CTraceInventory* m_pInventory = nullptr;
    CTransfersDoc* m_pDocument = nullptr;
    std::vector<hldassign::SEndpointRow> m_items;
    std::unique_ptr<CUDDInterpreterEngine> m_pEngine;
    wxListBox* m_pDevices = nullptr;
    wxListBox* m_pEndpoints = nullptr;
    wxListBox* m_pProtocols = nullptr;
    wxListCtrl* m_pScripts = nullptr;
    wxListCtrl* m_pAssigned = nullptr;
};
