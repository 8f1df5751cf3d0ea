// The statistical report form's two dialogs: "Setting", which shows and
// hides whole columns page by page (a page must keep an item and a report
// column), and "Custom Filter", which ticks the values of one column that
// the grid keeps.
#pragma once

#include "platform/Collections.h"
#include "statreport/ReportGridModel.h"

#include <memory>
#include <vector>

#include <wx/dialog.h>

class wxCheckListBox;
class wxListBox;

class CSTRSettingDlg : public wxDialog
{
public:
    static constexpr int kPagesId = 1046;
    static constexpr int kItemsId = 1051;
    static constexpr int kReportsId = 1052;
    static constexpr int kCheckAllId = 1053;
    static constexpr int kResetAllId = 1054;

    // On OK the report's columns take the choice; Cancel changes nothing.
    CSTRSettingDlg(wxWindow* parent, CSTRReportItems& report, int currentPage);

    wxListBox* GetPages() const { return m_pages; }
    wxCheckListBox* GetItems() const { return m_items; }
    wxCheckListBox* GetReports() const { return m_reports; }

private:
    void showPage(int page);
    void onTick(wxCommandEvent& event, bool reports);
    void onOk();

    CSTRReportItems& m_report;
    strgrid::CSettingChoices m_choices;
    int m_nShownPage = -1;
    std::vector<int> m_itemColumns;
    std::vector<int> m_reportColumns;
    wxListBox* m_pages = nullptr;
    wxCheckListBox* m_items = nullptr;
    wxCheckListBox* m_reports = nullptr;
};

class CSTRCustomFilterDlg : public wxDialog
{
public:
    static constexpr int kListId = 1044;
    static constexpr int kCheckAllId = 1060;
    static constexpr int kResetAllId = 1061;

    // Lists the values by their zero-padded text; on OK their ticks go into
    // checks.
    CSTRCustomFilterDlg(wxWindow* parent, const CStringArray& values, CByteArray& checks);

    wxCheckListBox* GetList() const { return m_list; }

private:
    CByteArray& m_checks;
    std::vector<int> m_order;
    wxCheckListBox* m_list = nullptr;
};
