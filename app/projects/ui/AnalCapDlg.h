// The "Data Capture and Trigger" page of an easy capture project's window
// (CAnalCapDlg), the "Advanced Trigger setting" dialog it opens
// (CAdvTriggerDlg) and the "Transaction Window" dialog of the performance
// analyzer's options (CTransWindowDlg with its CStateListCtrl). The rules
// live in app/projects/capture/CaptureTriggerPage.h; these windows show the state
// kept there and hand it the user's clicks and keys.
#pragma once

#include "app/projects/capture/CaptureTriggerPage.h"
#include "app/render/CustomTransactionDlg.h"

#include <array>
#include <map>
#include <memory>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/panel.h>

class CAnalCapDoc;
class CDocumentCore;
class CAnalPrjSettings;
class CXMorvenalEdit;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxTextCtrl;

class CAnalCapDlg : public wxPanel, public capturepage::IPrompts
{
public:
    // doc: the project whose modified flag the page's changes set (an easy
    // capture project, or a custom project that holds the page).
    CAnalCapDlg(wxWindow* parent, CDocumentCore* doc, CAnalCapSettings* settings);
    ~CAnalCapDlg() override;

    // The page maker the easy capture sheet uses.
    static wxWindow* Make(wxWindow* parent, CAnalCapDoc* doc, CAnalPrjSettings* settings);
    static constexpr const char* kTitle = "Data Capture and Trigger";

    CCaptureTriggerPage& Model() { return *m_model; }
    // The page became the active one.
    void OnSetActive();
    void RefreshTriggerList();
    // Stores what the address fields show, even one that has the focus.
    void CommitAddressFields();
    // Reads the project's data-block file again: on success the fields
    // show the settings' texts again; the pattern box gets one row per
    // block and the first is chosen.
    void ReloadDataBlocks();
    // The custom transaction pattern pane (shown with "Custom Transaction").
    CCustomTransactionDlg* GetCustomPane() const { return m_pCustomPane; }

private:
    void initCustomPane();
    void Message(const CString& text, bool info, const char* title) override;
    bool AskOkCancel(const CString& text) override;
    bool RunAdvancedTrigger(CAnalCapSettings& settings) override;

    void build();
    void sync();
    void applyDisplayBases();
    // The VBus and current fields show their stored values.
    void showValueTexts();
    // The value fields' texts from the settings.
    void loadTexts();
    // The pattern box's data-block rows, item data the block's index.
    void fillDataBlocks();
    void fillChoice(wxChoice* box, const capturepage::SBox& rows);
    wxWindow* add(int id, wxWindow* window);
    CXMorvenalEdit* addressField(int id, int bits, bool withX);

    void onChoice(wxCommandEvent& event);
    void onCheck(wxCommandEvent& event);
    void onRadio(wxCommandEvent& event);
    void onButton(wxCommandEvent& event);
    void onText(wxCommandEvent& event);
    void onLeave(wxFocusEvent& event);
    void onPatternSelected(wxCommandEvent& event);

    CDocumentCore* m_pDoc;
    CAnalCapSettings* m_pSettings;
    std::unique_ptr<CCaptureTriggerPage> m_model;
    std::map<int, wxWindow*> m_controls;
    // The base each radix field was last shown in (255: not yet).
    std::map<int, int> m_appliedBase;
    // The VBus and current fields' texts before the change being typed.
    std::map<int, CString> m_lastText;
    bool m_bSyncing = false;
    CCustomTransactionDlg* m_pCustomPane = nullptr;
};

class CAdvTriggerDlg : public wxDialog
{
public:
    CAdvTriggerDlg(wxWindow* parent, CAnalCapSettings& settings);
    enum : int
    {
        ID_TRANSACTION_TYPE = 1006,
        ID_DATA_TYPE = 1008
    };

private:
    void onOk(wxCommandEvent& event);

    CAnalCapSettings& m_settings;
    CAdvTriggerChoice m_choice;
    wxListBox* m_transactions = nullptr;
    wxListBox* m_dataTypes = nullptr;
};

// The State column cycles a row's state on a click in its cell.
class CStateListCtrl : public wxListCtrl
{
public:
    CStateListCtrl(wxWindow* parent, wxWindowID id, CTransWindowStates& states);
    void ShowStates();
    // The window the rows are drawn in (cell positions are its client's).
    wxWindow* GetCellWindow() const;

private:
    void onLeftDown(wxMouseEvent& event);
    CTransWindowStates& m_states;
};

class CTransWindowDlg : public wxDialog
{
public:
    enum : int
    {
        ID_LIST = 1000,
        ID_ENABLE = 2719,
        ID_OK = 1249,
        ID_CANCEL = 2703
    };
    // names: the eight packets' names; states: their states and that of
    // "Others". OK hands back the states and the flag; Cancel nothing.
    CTransWindowDlg(wxWindow* parent, const std::array<CString, 8>& names, const std::array<BYTE, 9>& states,
                    bool enabled);
    const std::array<BYTE, 9>& GetStates() const { return m_states.States(); }
    bool IsWindowEnabled() const { return m_states.Enabled(); }
    CStateListCtrl* GetList() const { return m_list; }

private:
    CTransWindowStates m_states;
    CStateListCtrl* m_list = nullptr;
    wxCheckBox* m_enable = nullptr;
};
