/*
 * Builds two modal dialogs that collect ticks and hand them over only on OK. In the Setting dialog
 * the ticks live in m_choices: showPage fills both lists from it, onTick writes each change back
 * to it, and onOk validates it before applying it to the report. The Custom Filter dialog keeps
 * its ticks in the list control itself and copies them into the caller's array at the end. Both
 * hold references, to the report and to the array, which must therefore outlive the dialog.
 */
#include "statreport/STRDialogs.h"

#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

using platform::wx::ToWx;

// --- Setting ----------------------------------------------------------------------------------------

CSTRSettingDlg::CSTRSettingDlg(wxWindow* parent, CSTRReportItems& report, int currentPage)
    : wxDialog(parent, wxID_ANY, "Setting"), m_report(report), m_choices(report)
{
    auto* pagesBox = new wxStaticBoxSizer(wxVERTICAL, this, "Pages");
    m_pages = new wxListBox(pagesBox->GetStaticBox(), kPagesId, wxDefaultPosition, wxSize(140, 220));
    for (int p = 0; p < report.GetPageCount(); ++p)
        m_pages->Append(ToWx(report.GetPage(p)->GetHeader()));
    pagesBox->Add(m_pages, 1, wxEXPAND | wxALL, 2);
    auto* pageButtons = new wxBoxSizer(wxVERTICAL);
    pageButtons->Add(new wxButton(pagesBox->GetStaticBox(), kCheckAllId, "Check All"), 0, wxALIGN_CENTER | wxALL, 2);
    pageButtons->Add(new wxButton(pagesBox->GetStaticBox(), kResetAllId, "Reset All"), 0, wxALIGN_CENTER | wxALL, 2);
    pagesBox->Add(pageButtons, 0, wxEXPAND);

    auto* columnsBox = new wxStaticBoxSizer(wxVERTICAL, this, "Show\\Hide Columns");
    columnsBox->Add(new wxStaticText(columnsBox->GetStaticBox(), wxID_ANY, "Items:"), 0, wxLEFT | wxTOP, 2);
    m_items = new wxCheckListBox(columnsBox->GetStaticBox(), kItemsId, wxDefaultPosition, wxSize(170, 140));
    columnsBox->Add(m_items, 1, wxEXPAND | wxALL, 2);
    columnsBox->Add(new wxStaticText(columnsBox->GetStaticBox(), wxID_ANY, "Reports:"), 0, wxLEFT, 2);
    m_reports = new wxCheckListBox(columnsBox->GetStaticBox(), kReportsId, wxDefaultPosition, wxSize(170, 100));
    columnsBox->Add(m_reports, 1, wxEXPAND | wxALL, 2);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(pagesBox, 0, wxEXPAND | wxALL, 4);
    top->Add(columnsBox, 1, wxEXPAND | wxALL, 4);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 1, wxEXPAND);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER | wxALL, 6);
    SetSizerAndFit(sizer);

    m_pages->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { showPage(event.GetSelection()); });
    m_items->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) { onTick(event, false); });
    m_reports->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) { onTick(event, true); });
    // Both buttons change m_choices and then refill the lists from it, so the ticks on screen
    // always come from the stored choice. They reach only the page shown; the choices of other
    // pages stay.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_choices.CheckAll(m_nShownPage);
        showPage(m_nShownPage);
    }, kCheckAllId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_choices.ResetAll(m_nShownPage);
        showPage(m_nShownPage);
    }, kResetAllId);
    // The handler does not skip the event, so the dialog's own OK handling does not run and a
    // refused choice can keep the window open.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);

    if (currentPage >= 0 && currentPage < report.GetPageCount()) {
        // SetSelection sends no wxEVT_LISTBOX, so the page has to be shown by hand here.
        m_pages->SetSelection(currentPage);
        showPage(currentPage);
    }
}

void CSTRSettingDlg::showPage(int page)
{
    m_nShownPage = page;
    m_items->Clear();
    m_reports->Clear();
    // The column vectors run parallel to the lists: row i of m_items stands for column
    // m_itemColumns[i]. With key columns 0 and 2, a tick in row 1 is about column 2. Lists and
    // vectors must be refilled together, or onTick would change the wrong column.
    m_itemColumns = m_choices.KeyColumns(page);
    m_reportColumns = m_choices.ValueColumns(page);
    const CSTRReportDataItem* item = m_report.GetPage(page);
    if (!item)
        return;
    for (int c : m_itemColumns) {
        const unsigned at = m_items->Append(ToWx(item->GetCloumnItem(c)->m_strHeader));
        // Check sends no event, so filling the list does not run onTick.
        m_items->Check(at, m_choices.IsShown(page, c));
    }
    for (int c : m_reportColumns) {
        const unsigned at = m_reports->Append(ToWx(item->GetCloumnItem(c)->m_strHeader));
        m_reports->Check(at, m_choices.IsShown(page, c));
    }
}

void CSTRSettingDlg::onTick(wxCommandEvent& event, bool reports)
{
    wxCheckListBox* list = reports ? m_reports : m_items;
    const std::vector<int>& columns = reports ? m_reportColumns : m_itemColumns;
    const int at = event.GetInt();
    if (at < 0 || at >= static_cast<int>(columns.size()))
        return;
    // The box has already changed when the event arrives, so IsChecked gives the state the user
    // wants, not the old one.
    const CString refusal = m_choices.SetShown(m_nShownPage, columns[static_cast<size_t>(at)], list->IsChecked(at));
    if (!refusal.IsEmpty()) {
        // A refused change puts the tick back, so that the list agrees with m_choices again.
        list->Check(at, true);
        AfxMessageBox(refusal, MB_OK);
    }
}

void CSTRSettingDlg::onOk()
{
    const CString refusal = m_choices.Validate();
    // A message from Validate leaves the dialog open with the choices as they are, and the report
    // has not been touched yet.
    if (!refusal.IsEmpty()) {
        AfxMessageBox(refusal, MB_OK);
        return;
    }
    m_choices.Apply(m_report);
    EndModal(wxID_OK);
}

// --- Custom Filter ----------------------------------------------------------------------------------

CSTRCustomFilterDlg::CSTRCustomFilterDlg(wxWindow* parent, const CStringArray& values, CByteArray& checks)
    : wxDialog(parent, wxID_ANY, "Custom Filter"), m_checks(checks), m_order(strgrid::CustomFilterOrder(values))
{
    m_list = new wxCheckListBox(this, kListId, wxDefaultPosition, wxSize(180, 170));
    // List row i shows values[m_order[i]], so the list has its own order while checks stays
    // indexed like values.
    for (int index : m_order) {
        const unsigned at = m_list->Append(ToWx(values[index]));
        // A value that has no entry in checks yet starts without a tick.
        m_list->Check(at, index < checks.GetSize() && checks[index] != 0);
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kCheckAllId, "Check All"), 1, wxALL, 2);
    buttons->Add(new wxButton(this, kResetAllId, "Reset All"), 1, wxALL, 2);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 6);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER | wxALL, 6);
    SetSizerAndFit(sizer);

    // Changes the list only; checks waits for OK. The handlers below copy this lambda, since the
    // local one is gone when the constructor returns.
    auto tickAll = [this](bool tick) {
        for (unsigned i = 0; i < m_list->GetCount(); ++i)
            m_list->Check(i, tick);
    };
    Bind(wxEVT_BUTTON, [tickAll](wxCommandEvent&) { tickAll(true); }, kCheckAllId);
    Bind(wxEVT_BUTTON, [tickAll](wxCommandEvent&) { tickAll(false); }, kResetAllId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The array is grown before any write because the loop goes in list order, not index
        // order: with m_order {2, 0, 1} and an empty array, the first write is to checks[2]. The
        // added ones are only fillers that the ticks replace.
        while (m_checks.GetSize() < static_cast<INT_PTR>(m_order.size()))
            m_checks.Add(1);
        for (size_t i = 0; i < m_order.size(); ++i)
            m_checks[m_order[i]] = m_list->IsChecked(static_cast<unsigned>(i)) ? 1 : 0;
        EndModal(wxID_OK);
    }, wxID_OK);
}
