// CPacketTypeDlg: the dialog that builds a PID pattern by checking packet
// types in a list ("Data Packet Types" or "Handshake Packet Types"), over
// the rules of CPacketTypeSelection. OK refuses an empty choice and warns
// ("Overlap Warning") when the pattern takes further types than the checked
// ones; Cancel on that warning keeps the dialog open.
#pragma once

#include "app/sequencer/PacketTypeSelection.h"

#include <wx/dialog.h>

class wxCheckListBox;

class CPacketTypeDlg : public wxDialog
{
public:
    enum : int
    {
        ID_LIST = 1000,
        ID_CHECK_ALL = 2842,
        ID_RESET_ALL = 3171
    };

    // The pattern the packet has (binary text with don't-care) and its
    // speed code; after OK GetPattern gives the chosen pattern.
    CPacketTypeDlg(wxWindow* parent, const CString& pattern, int speed);

    const CString& GetPattern() const { return m_selection.GetPattern(); }
    CPacketTypeSelection& Selection() { return m_selection; }
    wxCheckListBox* GetList() const { return m_list; }

private:
    void takeChecks();
    void showChecks();
    void onOk(wxCommandEvent& event);

    CPacketTypeSelection m_selection;
    wxCheckListBox* m_list = nullptr;
};
