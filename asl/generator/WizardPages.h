// The five pages of the script generator's wizard: Protocol Definition
// (create or load a script), Protocol Extraction (endpoints, protocol
// command, control type), Define Options, Define Valid Ranges and Decoding
// Statements. Each page mirrors its state in its controls; the rules are
// in WizardRules.h and the texts are written by the form's writer.
#pragma once

#include "asl/generator/WizardRules.h"

#include <wx/panel.h>
#include <wx/treebase.h>

#include <string>

class CWeftworkForm;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxListBox;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;
class wxTreeCtrl;

namespace weftwork {

// Base of the five wizard pages, which all override both virtual functions. The empty bodies here
// let a further page leave out whichever step it has no use for.
class CWizardPage : public wxPanel
{
public:
    CWizardPage(wxWindow* parent, CWeftworkForm* form);
    // The page becomes the shown one.
    virtual void OnSetActive() {}
    // The page's controls filled again from the model (what the last
    // compile found).
    virtual void LoadFromModel() {}

protected:
    CWeftworkForm* m_pForm;
    CWeftworkData& model();
    // Sends the compile command to the form.
    void compile();
};

class CDefProtocolPage : public CWizardPage
{
public:
    // Control ids are unique within one page and not across the wizard: 1012 is the location here,
    // the endpoint number on the extraction page, the upper value on the options page and the
    // lower bound on the ranges page. An event handler or a lookup by id therefore has to be tied
    // to its own page.
    enum : int
    {
        IdCreate = 4016,
        IdLoad = 4017,
        IdNameLabel = 4018,
        IdName = 1005,
        IdLocation = 1012,
        IdBrowse = 1006
    };
    CDefProtocolPage(wxWindow* parent, CWeftworkForm* form);
    void OnSetActive() override;
    void LoadFromModel() override;
    // The check of Next: 1 to go on.
    int ValidateAndOpen();
    const SDefinitionFields& Fields() const { return m_fields; }

private:
    void read();
    void write();
    void onCreate();
    void onLoad();
    void onBrowse();

    // The mode kept in these fields guards the switch between creating and loading.
    // SwitchToCreate() and SwitchToLoad() return at once when the mode is already theirs, so a
    // repeated click does not split or join the path a second time.
    SDefinitionFields m_fields;
    wxRadioButton* m_pCreate;
    wxRadioButton* m_pLoad;
    wxStaticText* m_pNameLabel;
    wxTextCtrl* m_pName;
    wxTextCtrl* m_pLocation;
};

class CProExtractionPage : public CWizardPage
{
public:
    enum : int
    {
        IdType = 1013,
        IdDirection = 1016,
        IdCommand = 1017,
        IdSize = 1015,
        IdNumber = 1012,
        IdId = 1014,
        IdControlType = 6001,
        IdScriptType = 4020,
        IdCommandLabel = 4046,
        IdAdd = 4025,
        IdRemove = 4026,
        IdModify = 4047
    };
    CProExtractionPage(wxWindow* parent, CWeftworkForm* form);
    void OnSetActive() override;
    void LoadFromModel() override;
    int WriteOnNext();
    int LeavePage();
    void OnSelectEndpoint();
    // Gives out the page's own state for changing, not a copy. A caller that alters it leaves the
    // controls showing the old values until they are written again.
    CExtractionState& State() { return m_state; }

private:
    // The state indexes the type and direction texts without a range check, so typeIndex has to
    // stay within 0 to 2 and directionIndex within 0 to 1. With nothing chosen,
    // wxComboBox::GetSelection() gives wxNOT_FOUND, which is -1.
    void read();
    void write();
    void fillList();

    CExtractionState m_state;
    bool m_bInitialised = false;
    wxComboBox* m_pType;
    wxComboBox* m_pDirection;
    wxComboBox* m_pCommand;
    wxTextCtrl* m_pSize;
    wxTextCtrl* m_pNumber;
    wxTextCtrl* m_pId;
    wxListBox* m_pControlType;
    wxStaticBox* m_pScriptType;
    wxStaticText* m_pCommandLabel;
    wxButton* m_pAdd;
    wxButton* m_pRemove;
    wxButton* m_pModify;
};

class CDefOptionsPage : public CWizardPage
{
public:
    enum : int
    {
        IdFieldId = 1005,
        IdDescription = 1009,
        IdLow = 1011,
        IdHigh = 1012,
        IdValue = 1007,
        IdRangeValues = 1008,
        IdAdd = 1010,
        IdTree = 4029
    };
    CDefOptionsPage(wxWindow* parent, CWeftworkForm* form);
    void OnSetActive() override;
    void LoadFromModel() override;
    wxTreeCtrl* GetTree() const { return m_pTree; }
    int GetMode() const { return m_nMode; }

private:
    void fillTree();
    void onSelect();
    void onEdit();
    void onMode();
    void onAdd();

    wxTreeCtrl* m_pTree;
    wxTextCtrl* m_pFieldId;
    wxTextCtrl* m_pDescription;
    wxTextCtrl* m_pLow;
    wxTextCtrl* m_pHigh;
    wxRadioButton* m_pValue;
    wxRadioButton* m_pRangeValues;
    wxStaticText* m_pLowLabel;
    wxStaticText* m_pFromLabel;
    wxStaticText* m_pToLabel;
    wxButton* m_pAdd;
    // Handles into the tree, valid while their items exist. Once the tree is cleared, both need
    // new values before they are used again.
    wxTreeItemId m_newField, m_existing;
    int m_nMode = 3;
    bool m_bRefreshing = false;
};

class CValidRangesPage : public CWizardPage
{
public:
    enum : int
    {
        IdFieldId = 1005,
        IdLower = 1012,
        IdUpper = 1013,
        IdAdd = 4001,
        IdTree = 4029
    };
    CValidRangesPage(wxWindow* parent, CWeftworkForm* form);
    void OnSetActive() override;
    void LoadFromModel() override;
    wxTreeCtrl* GetTree() const { return m_pTree; }

private:
    void fillTree();
    void onSelect();
    void onEdit();
    void onAdd();

    wxTreeCtrl* m_pTree;
    wxTextCtrl* m_pFieldId;
    wxTextCtrl* m_pLower;
    wxTextCtrl* m_pUpper;
    wxButton* m_pAdd;
    // As on the options page, these handles do not outlive their tree items.
    wxTreeItemId m_newField, m_existing;
    int m_nMode = 3;
    bool m_bRefreshing = true;
};

class CDecodingStatementsPage : public CWizardPage
{
public:
    enum : int
    {
        IdFieldId = 4042,
        IdGroup = 4002,
        IdSeparated = 4010,
        IdValueList = 4008,
        IdBuild1 = 1006,
        IdBuild2 = 1007,
        IdCommand = 1013,
        IdAdd = 1001,
        IdString = 4011,
        IdFieldHeader = 4012
    };
    // The ids are not consecutive, so a slot cannot be worked out from an id by subtraction: slot
    // 0 has 1000 but slot 3 has 1009. StatementOf() takes the inputs by slot, which makes the
    // order of this table matter.
    static constexpr int kInputIds[6] = {1000, 1010, 1011, 1009, 1014, 1015};
    static constexpr int kLabelIds[6] = {4003, 4004, 4005, 4006, 4007, 4009};

    CDecodingStatementsPage(wxWindow* parent, CWeftworkForm* form);
    void OnSetActive() override;
    void LoadFromModel() override;
    // The command chosen by its text; -1 for none.
    int SelectedCommand() const;
    // Which slots carry a value depends on the command. StatementOf() reads slots 0 to 4 for
    // AddField, slot 1 alone for BitStuff and slot 0 alone for Repeat, so a text shown in another
    // slot would not reach the statement.
    void ApplyLayout();

private:
    void onBuild(int input);
    void onAdd();

    wxStaticBox* m_pGroup;
    wxChoice* m_pCommand;
    wxComboBox* m_pFieldId;
    wxStaticText* m_pFieldLabel;
    wxChoice* m_pValueList;
    wxStaticText* m_pValueLabel;
    wxStaticText* m_pLabels[6];
    wxTextCtrl* m_pInputs[6];
    wxButton* m_pBuild[2];
    wxCheckBox* m_pSeparated;
    wxRadioButton* m_pString;
    wxRadioButton* m_pFieldHeader;
    wxStaticText* m_pHeaderLabel;
    wxButton* m_pAdd;
};

} // namespace weftwork
