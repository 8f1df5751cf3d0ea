// "User Defined Packet Dialog": the user ticks the packet kinds a
// user-defined packet should match (and, for tokens, an address and an
// endpoint); OK merges their bit strings into the pattern text, warning
// first when the merge also matches kinds that were not ticked.
#pragma once

#include "app/search/UserDefinedPacket.h"

#include <wx/dialog.h>

class CNumericEdit;
class wxCheckListBox;

class CUserDefinedPacketDlg : public wxDialog
{
public:
    static constexpr int kDialogId = 556;
    static constexpr int kTokenListId = 1000;   // then Data, Handshake, Special
    static constexpr int kSelectAllId = 2609;   // one per list, in the same order
    static constexpr int kEndpointId = 1314;
    static constexpr int kAddressId = 2580;
    static constexpr int kResetAllId = 3;

    // The formatter gives the packet kinds' bit strings; it outlives the dialog.
    CUserDefinedPacketDlg(wxWindow* parent, CPacketBitFormatter& formatter);

    // The pattern: set before the dialog opens to pre-select, read after OK.
    CString m_strPattern;

    int ShowModal() override;

    // The merged pattern of a selection, the dialog unshown.
    void BuildMergedPattern(CString& out, const int selected[16]) { m_pattern.BuildMergedPattern(out, selected); }
    const int* GetSelection() const { return m_selected; }

private:
    void OnInitDialog();
    void OnListChanged(int list);
    void SelectAll(int list, bool check);
    void UpdateEditsEnabling();
    void NormaliseAddress();
    void OnOK();

    CUserDefinedPacketPattern m_pattern;
    wxCheckListBox* m_lists[4] = {};
    CNumericEdit* m_endpoint = nullptr;
    CNumericEdit* m_address = nullptr;
    int m_selected[16] = {};
};
