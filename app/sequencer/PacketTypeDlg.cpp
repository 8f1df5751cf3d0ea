/*
 * Shows a CPacketTypeSelection as a check list and turns the user's checks into a pattern. The
 * marks go from the selection to the list after loading, Check All or Reset All, and come back
 * only when OK is pressed. Until then single clicks live in the control alone. List positions and
 * selection items share one index, so both must keep the same order.
 */
#include "app/sequencer/PacketTypeDlg.h"

#include "platform/MessageBox.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/sizer.h>

CPacketTypeDlg::CPacketTypeDlg(wxWindow* parent, const CString& pattern, int speed)
    : wxDialog(parent, 1548, wxEmptyString)
{
    m_selection.SetPattern(pattern);
    m_selection.SetSpeed(speed);
    // LoadItems reads the pattern and speed, so both are set before it; the caption depends on the
    // kind it finds.
    m_selection.LoadItems();
    SetTitle(m_selection.GetCaption());

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    m_list = new wxCheckListBox(this, ID_LIST, wxDefaultPosition, wxSize(160, 120));
    for (int i = 0; i < m_selection.GetItemCount(); ++i)
        m_list->Append(m_selection.GetItemText(i));
    showChecks();
    top->Add(m_list, wxSizerFlags(1).Expand().Border(wxALL, 6));
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const auto flags = wxSizerFlags().Expand().Border(wxALL, 3);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), flags);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), flags);
    buttons->Add(new wxButton(this, ID_CHECK_ALL, "Check All"), flags);
    buttons->Add(new wxButton(this, ID_RESET_ALL, "Reset All"), flags);
    top->Add(buttons, wxSizerFlags().Border(wxALL, 6));
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, &CPacketTypeDlg::onOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_selection.CheckAll();
        showChecks();
    }, ID_CHECK_ALL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_selection.ResetAll();
        showChecks();
    }, ID_RESET_ALL);
}

void CPacketTypeDlg::showChecks()
{
    for (int i = 0; i < m_selection.GetItemCount(); ++i)
        m_list->Check(static_cast<unsigned>(i), m_selection.IsMarked(i) != FALSE);
}

void CPacketTypeDlg::takeChecks()
{
    for (int i = 0; i < m_selection.GetItemCount(); ++i)
        m_selection.SetMark(i, m_list->IsChecked(static_cast<unsigned>(i)) ? TRUE : FALSE);
}

// The event is not skipped, so the dialog's default OK handling does not run and the early returns
// keep the dialog open.
void CPacketTypeDlg::onOk(wxCommandEvent&)
{
    takeChecks();
    const CPacketTypeSelection::SConfirmation confirm = m_selection.Confirm();
    if (confirm.refused) {
        platform::ShowMessageBox(CPacketTypeSelection::kNoTypeMessage, nullptr, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (confirm.overlap &&
        platform::ShowMessageBox(confirm.warning.c_str(), CPacketTypeSelection::kOverlapCaption,
                                 MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
        // After a declined warning GetPattern is empty until a later OK succeeds. The checks stay,
        // and the next OK builds the pattern from them again.
        m_selection.SetPattern(CString());
        return;
    }
    m_selection.SetPattern(confirm.pattern);
    EndModal(wxID_OK);
}
