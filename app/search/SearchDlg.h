// The "Search" dialog: the user builds the trace search criterion (what to
// look for, where, in which direction and from where). Only what the trace
// holds can be chosen. What is listed, checked and stored is decided by
// searchdlg::CSearchChoices; the dialog shows it, one category beside
// "Search For" at a time, and passes the clicks on.
//
// Every list shows three-state check boxes (a choice kept from an earlier
// search whose items this trace lacks is shown partly checked), so each is
// a check tree without lines; a disabled entry is drawn grey and ignores
// clicks.
#pragma once

#include "app/search/SearchChoices.h"

#include <functional>
#include <map>
#include <memory>

#include <wx/dialog.h>
#include <wx/treebase.h>

class CCheckTreeCtrl;
class CMnemonicSet;
class CNumericEdit;
class CTraceInventory;
class CXMorvenalEdit;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxPanel;
class wxRadioButton;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

class CSearchDlg : public wxDialog
{
public:
    static constexpr int kDialogId = 697;

    // namesStyle: "In", "Out" and "SetUp" stand for their variants (the
    // only way the program opens the dialog).
    explicit CSearchDlg(wxWindow* parent, BOOL namesStyle = TRUE);
    ~CSearchDlg() override;

    // The criterion edited and the one that receives a copy on OK (neither
    // owned).
    void SetCriterion(CSearchPattern* criterion, CSearchPattern* copy)
    {
        m_pCriterion = criterion;
        m_pCopy = copy;
    }
    void SetInventory(const CTraceInventory* inventory) { m_pInventory = inventory; }
    // Whether every page of the trace is in the sample file, and whether a
    // trace engine stands behind the view.
    void SetTraceState(bool saved, bool engine)
    {
        m_bSaved = saved;
        m_bEngine = engine;
    }
    void SetMnemonicSet(const CMnemonicSet* mnemonics) { m_pMnemonics = mnemonics; }
    // The "&Mnemonics" button: opens the Mnemonics dialog over the given
    // window and answers its result (wxID_OK: the list takes the names again).
    std::function<int(wxWindow*)> m_openMnemonics;
    // In hardware-search mode OK hands the criterion to the board: 0
    // programmed, else the failure (kHardwareDataFailed,
    // kHardwarePatternFailed), which keeps the dialog open.
    std::function<int(const CSearchPattern&)> m_prepareHardware;
    static constexpr int kHardwareDataFailed = 1;
    static constexpr int kHardwarePatternFailed = 2;
    static constexpr const char* kHardwareNotFoundText = "Hardware not found.";
    static constexpr const char* kTooManyPatternsText =
        "Required packet count for checked search items\n is more than 8 packet.";
    // The settings values the dialog reads: board type and visible-level mask.
    void SetSettingsValues(int boardType, DWORD levelMask)
    {
        m_nBoardType = boardType;
        m_dwLevelMask = levelMask;
    }
    void SetPointerAvailability(BOOL x, BOOL y, BOOL trigger);
    // Whether the pane is a trace view: only there can a search start from
    // the trigger or Y cursor.
    void SetTraceView(bool traceView) { m_bTraceView = traceView; }

    // Fills the controls, then runs the dialog: wxID_OK once the criterion
    // and its copy were written, wxID_CANCEL otherwise.
    int ShowModal() override;

    CCheckTreeCtrl* GetList(int id) const;
    CCheckTreeCtrl* GetErrorTree() const { return m_tree; }
    wxCheckBox* GetBox(int id) const;
    wxRadioButton* GetRadio(int id) const;
    CXMorvenalEdit* GetPatternEdit() const { return m_pattern; }
    const searchdlg::CSearchChoices* GetChoices() const { return m_choices.get(); }
    // The panel that shows a category's group (its code).
    wxPanel* GetCategoryPanel(int category) const;

private:
    void OnInitDialog();
    void fillList(CCheckTreeCtrl* list, const std::vector<searchdlg::SEntry>& entries);
    void fillTree();
    void showStates();
    void showCategory();
    void showPacketFields(int entry);
    void onToggle(wxCommandEvent& event);
    void onCategorySelected();
    void onDirection(bool forward);
    void onRadix(int radix);
    void onMatchMode();
    void onResetAll();
    void onCheckAll();
    void onAdvance();
    void onMnemonics();
    void onOk();
    void leaveField(int id);
    static int indexOf(CCheckTreeCtrl& list, wxTreeItemId item);

    CSearchPattern* m_pCriterion = nullptr;
    CSearchPattern* m_pCopy = nullptr;
    const CTraceInventory* m_pInventory = nullptr;
    const CMnemonicSet* m_pMnemonics = nullptr;
    bool m_bSaved = true;
    bool m_bEngine = false;
    int m_nBoardType = 3;
    DWORD m_dwLevelMask = 15;
    bool m_bPointerX = false;
    bool m_bPointerY = false;
    bool m_bPointerTrigger = false;
    bool m_bTraceView = true;
    std::unique_ptr<searchdlg::CSearchChoices> m_choices;

    std::map<int, CCheckTreeCtrl*> m_lists;
    CCheckTreeCtrl* m_tree = nullptr;
    std::map<int, wxPanel*> m_panels;
    wxPanel* m_domain = nullptr;
    // The packet errors' group, shown in the advanced dialog only.
    wxSizer* m_errorsSizer = nullptr;
    wxSizer* m_errorsGroup = nullptr;
    wxPanel* m_fields = nullptr;
    std::map<int, wxCheckBox*> m_boxes;
    std::map<int, wxRadioButton*> m_radios;
    std::map<int, wxStaticText*> m_fieldLabels;
    std::map<int, CNumericEdit*> m_fieldEdits;
    CXMorvenalEdit* m_pattern = nullptr;
    wxChoice* m_match = nullptr;
    wxTextCtrl* m_length = nullptr;
    wxStaticText* m_notSaved = nullptr;
    wxStaticText* m_noItems = nullptr;
    wxButton* m_checkAll = nullptr;
    wxButton* m_advance = nullptr;
    wxButton* m_mnemonicsButton = nullptr;
    bool m_bFilling = false;
};
