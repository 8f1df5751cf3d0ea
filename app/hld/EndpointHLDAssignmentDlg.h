// The "Endpoint & High Level Interpretation Assignment" dialog of a trace:
// the device grid (ZUV mark, address, BreakOnNoneInt), the endpoint grid
// of the current device (type, maximum packet size, interrupt transfers),
// the built-in decoders and the assigned list. It works on copies (the
// opener copies the trace's endpoint configuration in and hands it the
// decoder assignments); only OK hands them back. The rules are those of
// hldassign::CEndpointAssignment.
#pragma once

#include "app/hld/EndpointAssignment.h"

#include <memory>
#include <vector>
#include <wx/dialog.h>

class CTraceInventory;
class CUDDInterpreterEngine;
class CTransfersDoc;
class wxGrid;
class CEndpointGridCtrl;
class wxGridEvent;
class wxListCtrl;

class CEndpointHLDAssignmentDlg : public wxDialog
{
public:
    enum
    {
        IDD = 1034,
        IDC_DEVICE_GRID = 3222,
        IDC_ENDPOINT_GRID = 1041,
        IDC_PROTOCOL_LIST = 1003,
        IDC_ADD_TO_ASSIGNED = 3223,
        IDC_ASSIGNED_LIST = 3011,
        IDC_REMOVE = 3013,
        IDC_REMOVE_ALL = 2632,
        IDC_ADD_SCRIPT = 3068,
        IDC_REMOVE_SCRIPT = 3069,
        IDC_REMOVE_ALL_SCRIPTS = 3070,
        // The script buttons' pictures.
        IDB_ADD_SCRIPT = 21068,
        IDB_REMOVE_SCRIPT = 21069,
        IDB_REMOVE_ALL_SCRIPTS = 21070
    };
    // The protocol list shows the built-in protocols first, then from this
    // row on the registry's scripts in its order.
    static constexpr int kFirstScriptRow = 15;
    static constexpr const char* kScriptChooserTitle = "Select Script File";
    static constexpr const char* kScriptFilter = "Script Files (*.asl)|*.asl||";
    static constexpr const char* kCaption = "Endpoint & High Level Interpretation Assignment";

    explicit CEndpointHLDAssignmentDlg(wxWindow* parent);
    ~CEndpointHLDAssignmentDlg() override;

    // Set-up before the dialog runs.
    void SetAssignments(const CHLDAssginProtocolsData& assignments);
    void SetTraceInventory(const CTraceInventory* inventory) { m_pInventory = inventory; }
    void SetTraceDocument(CTransfersDoc* document) { m_pDocument = document; }
    // The endpoints the trace's configuration descriptors describe, whose
    // types the endpoint grid proposes.
    void SetDescribedEndpoints(const std::vector<hldassign::SDescribedEndpoint>& endpoints)
    {
        m_model.SetDescribedEndpoints(endpoints);
    }
    // The program's script registry (not owned), which Add and Remove of
    // scripts change at once.
    void SetScriptList(CUDDScriptList* scripts);
    // Off under automation: adding scripts opens no progress window.
    void SetShowProgress(bool show) { m_bShowProgress = show; }
    // The dialog's configuration: the opener copies the trace's in before,
    // and reads it after OK.
    CEndpointConfig& GetEndpointConfig() { return m_model.GetConfig(); }
    const CHLDAssginProtocolsData& GetAssignments() { return m_model.GetAssignments(); }
    // After OK: whether any device's ZUV mark is on.
    BOOL GetShowNonControl() const { return m_bShowNonControl; }

    bool TransferDataToWindow() override;
    hldassign::CEndpointAssignment& GetModel() { return m_model; }
    // The device of the device grid's current row (-1 for none).
    int GetCurrentDevice() const;
    void SelectDevice(int device);
    // Runs "Add To Assigned List" as the button does; the refusal's text
    // (empty when assigned).
    CString AddToAssignedList();
    // Compiles and registers script files as the Add button does after
    // its file chooser, showing each message.
    void AddScriptFiles(const std::vector<CString>& paths);

private:
    void fillDeviceGrid();
    void fillEndpointGrid();
    void fillAssignedList();
    void fillProtocolList();
    void selectProtocolRow(long row);
    long protocolSelection() const;
    void onAddScript();
    void onRemoveScript();
    void onRemoveAllScripts();
    void updateScriptButtons();
    void onDeviceCell(wxGridEvent& event);
    void onDeviceChanged(wxGridEvent& event);
    void onEndpointCell(wxGridEvent& event);
    void onOk();
    // Widens the columns of the grids and lists where a header or a text
    // they may show would be cut in the controls' fonts, and the controls
    // and the dialog so that every column shows at once.
    void fitColumns();

    hldassign::CEndpointAssignment m_model;
    const CTraceInventory* m_pInventory = nullptr;
    CTransfersDoc* m_pDocument = nullptr;
    BOOL m_bShowNonControl = FALSE;
    std::vector<hldassign::SEndpointRow> m_endpointRows;
    CEndpointGridCtrl* m_pDevices = nullptr;
    CEndpointGridCtrl* m_pEndpoints = nullptr;
    wxListCtrl* m_pProtocols = nullptr;
    wxListCtrl* m_pAssigned = nullptr;
    std::unique_ptr<CUDDInterpreterEngine> m_pEngine;
    bool m_bShowProgress = true;
};
