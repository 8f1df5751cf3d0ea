// The "Data Report Range Selection" dialog: the device addresses, the
// endpoints (one line per token kind) and the handshakes a payload report
// takes, in three lists of three-state checks, and the range (all
// samples, cursor to cursor, item number to item number). It shows a
// CDataReportRangeChoice, whose rules fill the lists and keep the checks;
// the choice is the caller's and outlives the dialog.
#pragma once

#include "app/controls/ReportRangeRows.h"

#include <array>

#include <wx/dialog.h>

class CCheckTreeCtrl;
class CDataReportRangeChoice;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;
class wxTreeEvent;

class CDataReportRangeDlg : public wxDialog, public reportrangerows::SIds
{
public:
    static constexpr int kDialogId = 976;
    static constexpr int kAddressListId = 3164;
    static constexpr int kEndpointListId = 3168;
    static constexpr int kHandshakeListId = 3170;
    static constexpr int kAddressSelectAllId = 3162;
    static constexpr int kAddressResetAllId = 3165;
    static constexpr int kEndpointSelectAllId = 3166;
    static constexpr int kEndpointResetAllId = 3163;
    static constexpr int kHandshakeSelectAllId = 3167;
    static constexpr int kHandshakeResetAllId = 3169;
    // The range rows' item lists are the levels.
    static constexpr int kFromLevelId = kFromItemId;
    static constexpr int kToLevelId = kToItemId;

    CDataReportRangeDlg(wxWindow* parent, CDataReportRangeChoice& choice);

    // Opens the choice (its lists and combos) and shows the dialog. Closing
    // it from the title bar is Cancel.
    int ShowModal() override;

    CCheckTreeCtrl* GetAddressList() const { return m_lists[0]; }
    CCheckTreeCtrl* GetEndpointList() const { return m_lists[1]; }
    CCheckTreeCtrl* GetHandshakeList() const { return m_lists[2]; }

private:
    void showChoice();
    // Puts a list's lines into its tree: the lines anew when they differ
    // from the tree's, else only their checks.
    void showList(int which);
    void onToggle(wxCommandEvent& event);
    void onSelection(int which, wxTreeEvent& event);
    void setMode(int mode);
    void readRange();
    void onOk();

    CDataReportRangeChoice& m_choice;
    std::array<CCheckTreeCtrl*, 3> m_lists{};
    // The levels are the rows' item lists.
    reportrangerows::SControls m_range;
    // Set while the lists are filled: their selection events are ours.
    bool m_bShowing = false;
};
