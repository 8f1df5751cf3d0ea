// The protocol assignment sheet: a host dialog with the assignment list and
// Add, Remove and Remove All, over a sheet of two pages: "Pre-Defined
// Protocols" (a device address, its endpoints and one of the built-in
// decoders) and "User-Defined Protocols" (the script list with Add, Remove
// and Remove All, and a device address). It works on a copy of the
// assignments that the opener takes back after OK; the script registry
// changes at once. The rules are uliassign::CULIAssignment's.
#pragma once

#include "app/hld/ULIAssignment.h"

#include <memory>
#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/panel.h>

class CTraceInventory;
class CUDDInterpreterEngine;
class wxCheckListBox;
class wxListBox;
class wxListCtrl;
class CULIAssignmentDlg;

class CULIPreDefinePage : public wxPanel
{
public:
    enum
    {
        IDD = 874,
        IDC_ADDRESS_LIST = 3010,
        IDC_ENDPOINT_LIST = 1002,
        IDC_PROTOCOL_LIST = 10000
    };
    static constexpr const char* kTitle = "Pre-Defined Protocols";

    CULIPreDefinePage(wxWindow* parent, uliassign::CULIAssignment& model);
    void Fill();
    void FillEndpointList();
    int SelectedAddress() const;
    int SelectedProtocol() const;
    std::vector<int> SelectedEndpoints() const;

private:
    uliassign::CULIAssignment& m_model;
    wxListBox* m_pAddresses = nullptr;
    wxListBox* m_pEndpoints = nullptr;
    wxCheckListBox* m_pProtocols = nullptr;
};

class CULIUserDefinePage : public wxPanel
{
public:
    enum
    {
        IDD = 903,
        IDC_ADD = 3068,
        IDC_REMOVE = 3069,
        IDC_REMOVE_ALL = 3070,
        IDC_SCRIPT_LIST = 1000,
        IDC_ADDRESS_LIST = 3010
    };
    static constexpr const char* kTitle = "User-Defined Protocols";

    CULIUserDefinePage(wxWindow* parent, uliassign::CULIAssignment& model, CULIAssignmentDlg& host);
    ~CULIUserDefinePage() override;
    void Fill();
    void FillScriptList();
    int SelectedAddress() const;
    // The record of the first selected row; -1 when none.
    int GetSelectedScript() const;
    // Compiles and registers a script file as Add does after its chooser.
    void AddScriptFile(const CString& path);

private:
    void onAdd();
    void onRemove();
    void onRemoveAll();

    uliassign::CULIAssignment& m_model;
    CULIAssignmentDlg& m_host;
    wxListCtrl* m_pScripts = nullptr;
    wxListBox* m_pAddresses = nullptr;
    std::unique_ptr<CUDDInterpreterEngine> m_pEngine;
};

class CULIAssignmentSheet : public wxNotebook
{
public:
    CULIAssignmentSheet(wxWindow* parent, uliassign::CULIAssignment& model, CULIAssignmentDlg& host);
    CULIPreDefinePage* GetPreDefinePage() const { return m_pPreDefine; }
    CULIUserDefinePage* GetUserDefinePage() const { return m_pUserDefine; }

private:
    CULIPreDefinePage* m_pPreDefine = nullptr;
    CULIUserDefinePage* m_pUserDefine = nullptr;
};

class CULIAssignmentDlg : public wxDialog
{
public:
    enum
    {
        IDC_ASSIGNMENT_LIST = 1290,
        IDC_ADD = 1282,
        IDC_REMOVE = 3013,
        IDC_REMOVE_ALL = 2632
    };
    static constexpr const char* kCaption = "Protocol Assignment";

    explicit CULIAssignmentDlg(wxWindow* parent);
    ~CULIAssignmentDlg() override;

    void SetAssignments(const CHLDAssginProtocolsData& assignments);
    const CHLDAssginProtocolsData& GetAssignments() { return m_model.Base().GetAssignments(); }
    void SetTraceInventory(const CTraceInventory* inventory) { m_pInventory = inventory; }
    void SetScriptList(CUDDScriptList* scripts) { m_model.SetScriptList(scripts); }
    CULIAssignmentSheet* GetSheet() const { return m_pSheet; }

    bool TransferDataToWindow() override;
    // The user-defined page's requests.
    void OnRemoveRecords();
    void OnPurgeScripts();

private:
    void fillAssignmentList();
    void onAdd();
    void onRemove();

    uliassign::CULIAssignment m_model;
    const CTraceInventory* m_pInventory = nullptr;
    CULIAssignmentSheet* m_pSheet = nullptr;
    wxListCtrl* m_pAssigned = nullptr;
};
