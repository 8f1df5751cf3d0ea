// The "Filtering" dialog: the user edits a copy of the trace filter
// settings for the trace a viewer pane shows: packet fields, devices and
// endpoints, item kinds, speeds and ports, each offered only when the trace
// holds such items. What is listed, checked and stored is decided by
// filtering::CFilteringChoices; the dialog shows it and passes the clicks
// on.
//
// CNoMatchAlertDlg: the "Filter Alert" notice that a search of the timing
// analyzer's link found no match, maybe because the sample is filtered.
#pragma once

#include "app/capture/SplitsFilterData.h"
#include "app/search/FilteringChoices.h"

#include <map>
#include <memory>

#include <wx/dialog.h>

class CCheckTreeCtrl;
class wxCheckBox;
class wxCheckListBox;
class CTraceInventory;

class CFilteringDlg : public wxDialog
{
public:
    static constexpr int kDialogId = 694;
    static constexpr int kFieldsId = 1002;
    static constexpr int kDevicesId = 1003;
    static constexpr int kEndpointsId = 1004;
    static constexpr int kResetAllId = 3;
    static constexpr int kAdvanceFilterId = 10;

    explicit CFilteringDlg(wxWindow* parent);
    ~CFilteringDlg() override;

    void SetFilterData(const CSplitsFilterData& filter) { m_filter = filter; }
    CSplitsFilterData* GetFilterData() { return &m_filter; }
    void SetInventory(const CTraceInventory* inventory) { m_pInventory = inventory; }

    // Fills the controls, then runs the dialog: wxID_OK after OK (the
    // edited settings taken), wxID_CANCEL after Cancel, 10 after Advance
    // Filter.
    int ShowModal() override;

    wxCheckListBox* GetFieldsList() const { return m_fields; }
    CCheckTreeCtrl* GetDeviceList() const { return m_devices; }
    wxCheckListBox* GetEndpointList() const { return m_endpoints; }
    wxCheckBox* GetBox(int id) const;
    const filtering::CFilteringChoices* GetChoices() const { return m_choices.get(); }

private:
    void OnInitDialog();
    void showChoices();
    void showEndpoints();
    void onDeviceToggled();
    void onDeviceSelected();
    void onBox(int id);
    void onResetAll();
    void onOk(int result);

    CSplitsFilterData m_filter;
    const CTraceInventory* m_pInventory = nullptr;
    std::unique_ptr<filtering::CFilteringChoices> m_choices;
    wxCheckListBox* m_fields = nullptr;
    CCheckTreeCtrl* m_devices = nullptr;
    wxCheckListBox* m_endpoints = nullptr;
    std::map<int, wxCheckBox*> m_boxes;
    bool m_bFilling = false;
};

class CNoMatchAlertDlg : public wxDialog
{
public:
    static constexpr int kDialogId = 913;
    static constexpr int kDontShowId = 2926;
    static constexpr const char* kText = "No match found, maybe desired sample has been filtered";

    explicit CNoMatchAlertDlg(wxWindow* parent);
    // Takes the check box into the flag and ends the dialog as OK.
    void Close();
    // The don't-show-again flag, read after the dialog ends.
    BOOL m_bDontShow = FALSE;

private:
    wxCheckBox* m_check = nullptr;
};
