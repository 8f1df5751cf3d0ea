/*
 * Shows the mask as a check list and keeps m_dwMask in step with it: fill rebuilds the rows from
 * the mask, takeChecks reads them back. The caller sets the mask and the read-only flag before the
 * dialog is shown, because TransferDataToWindow applies both. Toggles reach m_dwMask at once and
 * Cancel does not roll them back, so the mask is meant to be read only after OK.
 */
#include "app/sequencer/ProtocolErrorMaskDlg.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

using namespace protocolerrormask;

CProtocolErrorMaskDlg::CProtocolErrorMaskDlg(wxWindow* parent)
    : wxDialog(parent, kDialogId, kCaption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    m_list = new wxCheckListBox(this, kListId, wxDefaultPosition, wxSize(340, 420), 0, nullptr,
                                wxLB_SINGLE | wxLB_HSCROLL);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxEXPAND | wxBOTTOM, 4);
    m_cancel = new wxButton(this, wxID_CANCEL, "&Cancel");
    buttons->Add(m_cancel, 0, wxEXPAND | wxBOTTOM, 12);
    m_disableAll = new wxButton(this, kDisableAllId, "&Disable All Protocol Errors");
    buttons->Add(m_disableAll, 0, wxEXPAND | wxBOTTOM, 4);
    m_enableAll = new wxButton(this, kEnableAllId, "&Enable All Protocol Errors");
    buttons->Add(m_enableAll, 0, wxEXPAND);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_list, 1, wxEXPAND);
    left->Add(new wxStaticText(this, wxID_ANY, "Disabling protocol errors can make post-processing more efficient."),
              0, wxTOP, 6);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 1, wxEXPAND | wxALL, 8);
    top->Add(buttons, 0, wxTOP | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(top);

    m_list->Bind(wxEVT_CHECKLISTBOX, &CProtocolErrorMaskDlg::onToggled, this);
    m_list->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        takeChecks();
        event.Skip();
    });
    m_disableAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_dwMask = 0;
        fill();
    });
    m_enableAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The default has bit 12 clear, so the ERR12 row stays unchecked here too.
        m_dwMask = kDefaultMask;
        fill();
    });
    // Skip passes the click on to the dialog's own OK handling; without it the button would not
    // close the dialog.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        if (!m_bReadOnly)
            takeChecks();
        event.Skip();
    }, wxID_OK);
}

bool CProtocolErrorMaskDlg::TransferDataToWindow()
{
    m_cancel->Show(!m_bReadOnly);
    m_disableAll->Show(!m_bReadOnly);
    m_enableAll->Show(!m_bReadOnly);
    // Cancel is hidden in read-only mode, so Escape has to act through OK instead.
    SetEscapeId(m_bReadOnly ? wxID_OK : wxID_CANCEL);
    Layout();
    fill();
    return wxDialog::TransferDataToWindow();
}

void CProtocolErrorMaskDlg::fill()
{
    m_list->Clear();
    for (const SItem& item : Items(m_dwMask, m_bReadOnly)) {
        // Check sends no toggle event, so filling the list does not run onToggled.
        const int at = m_list->Append(wxString(static_cast<const char*>(item.text)));
        m_list->Check(static_cast<unsigned>(at), item.checked);
    }
}

void CProtocolErrorMaskDlg::onToggled(wxCommandEvent& event)
{
    const int n = event.GetInt();
    // Built from the mask before takeChecks runs, so it still holds the state from before this
    // click.
    const auto items = Items(m_dwMask, m_bReadOnly);
    if (n < 0 || n >= static_cast<int>(items.size()))
        return;
    // A disabled item cannot change: its box goes back to what the mask says.
    if (!items[static_cast<size_t>(n)].enabled) {
        m_list->Check(static_cast<unsigned>(n), items[static_cast<size_t>(n)].checked);
        return;
    }
    takeChecks();
}

void CProtocolErrorMaskDlg::takeChecks()
{
    // Until fill has run the list has no rows to read. In read-only mode the mask must stay as the
    // caller set it.
    if (m_bReadOnly || m_list->GetCount() != static_cast<unsigned>(kItemCount))
        return;
    std::array<bool, kItemCount> checks{};
    for (int n = 0; n < kItemCount; ++n)
        checks[static_cast<size_t>(n)] = m_list->IsChecked(static_cast<unsigned>(n));
    // Row 12 is taken like the others; its bit survives because onToggled has already put its box
    // back.
    m_dwMask = MaskFromChecks(checks, m_dwMask);
}
