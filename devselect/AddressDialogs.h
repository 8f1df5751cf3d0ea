// The network address dialogs: the adapter choice, the window shown while
// boards obtain their addresses, the prompt for a second address, and the
// IP Definition dialog.
#pragma once

#include "devselect/AdapterChoice.h"
#include "devselect/DialogParts.h"
#include "devselect/IpDefinition.h"

#include <memory>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

class CZEMDeviceManager;

namespace devselect {

// The adapter through which Ethernet boards are searched, when the host has
// several: the user's choice is saved in "adapter.cfg".
class CSelectAdapterDlg : public wxDialog
{
public:
    explicit CSelectAdapterDlg(wxWindow* parent, CAdapterChoice::Reader reader = ReadHostAdapters);

    // Where the choice is kept (see CAdapterChoice); the dialog's notice
    // names that file.
    void SetConfigFolder(const CString& folder);
    // Nonzero when the dialog must be shown (see CAdapterChoice).
    int IsChoiceNeeded() { return m_choice.IsChoiceNeeded(); }
    int DoModal();

    const CAdapterChoice& GetChoice() const { return m_choice; }
    wxListCtrl* GetList() const { return m_list; }

    wxStaticText* GetNotice() const { return m_notice; }

private:
    void showNotice();

    CAdapterChoice m_choice;
    wxStaticText* m_notice = nullptr;
    wxListCtrl* m_list = nullptr;
    int m_selected = 0;
};

// A small window without caption shown while boards obtain their network
// addresses; the caller shows it modeless and destroys it.
class CAcquiringAddressDlg : public wxDialog
{
public:
    explicit CAcquiringAddressDlg(wxWindow* parent);
};

// Asks for the second address of a board that needs two.
class CAdditionalIpDlg : public wxDialog
{
public:
    CAdditionalIpDlg(wxWindow* parent, CZEMDeviceManager& dm);

    void SetFirstAddress(DWORD address);
    void SetSecondAddress(DWORD address);
    DWORD GetSecondAddress() const { return m_second; }
    CAddressCtrl* GetSecondControl() const { return m_secondCtrl; }

private:
    CZEMDeviceManager& m_dm;
    DWORD m_first = 0;
    DWORD m_second = 0;
    CAddressCtrl* m_firstCtrl = nullptr;
    CAddressCtrl* m_secondCtrl = nullptr;
};

class CAdditionalIpPrompt
{
public:
    explicit CAdditionalIpPrompt(CZEMDeviceManager& dm, wxWindow* parent = nullptr);
    ~CAdditionalIpPrompt();

    void SetFirstAddress(DWORD address);
    void SetSecondAddress(DWORD address);
    // Shows the dialog; after anything but OK the second address is 0.
    void Run();
    DWORD GetSecondAddress() const { return m_second; }
    CAdditionalIpDlg* GetDialog() const { return m_dialog; }

private:
    CAdditionalIpDlg* m_dialog;
    DWORD m_first = 0;
    DWORD m_second = 0;
};

// How the chosen Ethernet boards get their addresses, and the addresses
// typed in per board.
class CIpDefinitionDlg : public wxDialog
{
public:
    CIpDefinitionDlg(wxWindow* parent, CZEMDeviceManager& dm);

    void SetBoards(const CByteArray& boards) { m_logic.SetBoards(boards); }
    void SetMethod(int code) { m_logic.SetMethod(code); }
    int IsAutomatic() const { return m_logic.IsAutomatic(); }
    int DoModal() { return ShowModal(); }

    wxListCtrl* GetList() const { return m_list; }
    CAddressCtrl* GetFirst() const { return m_first; }
    CAddressCtrl* GetSecond() const { return m_second; }
    // "Set to List": 1 when the addresses were accepted.
    int SetToList();

private:
    void FillList(int row);
    void OnRowChanged(int row);
    void ShowMethod();

    CIpDefinition m_logic;
    wxRadioButton* m_automatic = nullptr;
    wxRadioButton* m_manual = nullptr;
    CAddressCtrl* m_first = nullptr;
    CAddressCtrl* m_second = nullptr;
    wxButton* m_setToList = nullptr;
    wxListCtrl* m_list = nullptr;
};

} // namespace devselect
