// The timing window's Search dialog: the items to look for in four lists
// (packets, packet fields, errors, events), the bus speeds, the direction
// and the start point. Its rules are CTASearchForm's; the window shows them.
#pragma once

#include "app/analysis/TASearchForm.h"

#include <wx/dialog.h>

#include <vector>

class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxStaticText;

class CTASearchDlg : public wxDialog
{
public:
    enum EId
    {
        IDD = 683,
        ID_FORWARD = 1850,
        ID_BACKWARD = 1851,
        ID_FULL = 1852,
        ID_HIGH = 1853,
        ID_LOW = 1854,
        ID_START = 1855,  // 1855 .. 1859: start point 0 .. 4
        ID_CHECK_ALL = 1860,  // 1860 .. 1863: one per list
        ID_RESET_ALL = 1864,
        ID_START_TEXT = 1865,
        ID_ITEM = 1900,  // items: 1900 + 20 x list + item
    };

    CTASearchDlg(CTASearchCriteria& criteria, const CTAReportData& report, wxWindow* parent);
    // Whether a previous match may be searched from; set before showing.
    void SetSearchPointerValid(bool valid);

    const CTASearchForm& GetForm() const { return m_form; }
    // The check box of an item of a list, for the tests' clicks.
    wxCheckBox* GetItemBox(int list, int item) const;

private:
    void build();
    void show();
    void onItem(wxCommandEvent& event);
    void onOk(wxCommandEvent& event);

    CTASearchCriteria& m_criteria;
    const CTAReportData& m_report;
    CTASearchForm m_form;
    std::vector<wxCheckBox*> m_items[CTASearchForm::kLists];
    wxCheckBox* m_checkAll[CTASearchForm::kLists] = {};
    wxCheckBox* m_speeds[CTASearchForm::kSpeedBoxes] = {};
    wxRadioButton* m_direction[2] = {};
    wxRadioButton* m_start[5] = {};
    wxStaticText* m_pStartText = nullptr;
    wxButton* m_pOk = nullptr;
};
