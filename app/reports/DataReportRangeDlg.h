// The "Data Report Range Selection" dialog: the device addresses, the
// endpoints (one line per token kind) and the handshakes a payload report
// takes, in three lists of three-state checks, and the range (all
// samples, cursor to cursor, item number to item number). It shows a
// CDataReportRangeChoice, whose rules fill the lists and keep the checks;
// the choice is the caller's and outlives the dialog.
#pragma once

#include <array>

#include <wx/dialog.h>

class CCheckTreeCtrl;
class CDataReportRangeChoice;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;
class wxTreeEvent;

class CDataReportRangeDlg : public wxDialog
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
    static constexpr int kAllSamplesId = 2928;
    static constexpr int kCursorRangeId = 1250;
    static constexpr int kNumberRangeId = 1251;
    static constexpr int kFromCursorId = 1052;
    static constexpr int kToCursorId = 1053;
    static constexpr int kFromLevelId = 1054;
    static constexpr int kToLevelId = 1055;
    static constexpr int kFromNumberId = 1001;
    static constexpr int kToNumberId = 1002;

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
    std::array<wxRadioButton*, 3> m_radios{};
    wxChoice* m_fromCursor = nullptr;
    wxChoice* m_toCursor = nullptr;
    wxChoice* m_fromLevel = nullptr;
    wxChoice* m_toLevel = nullptr;
    wxTextCtrl* m_fromNumber = nullptr;
    wxTextCtrl* m_toNumber = nullptr;
    // Set while the lists are filled: their selection events are ours.
    bool m_bShowing = false;
};
