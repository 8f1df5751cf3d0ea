/*
 * Lists protocol errors and shows the description of the selected one. SetErrors stores the
 * indices and tables, and TransferDataToWindow, which the toolkit calls as the dialog is shown,
 * fills the list from them. Errors and number offset must therefore be set before showing. A list
 * row is a position in m_indices, and the index found there selects both name and description.
 */
#include "app/sequencer/ProtocolErrorListDlg.h"

#include <cstdio>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

CProtocolErrorListDlg::CProtocolErrorListDlg(wxWindow* parent)
    : wxDialog(parent, kDialogId, "Protocol Errors", wxDefaultPosition, wxSize(460, 340),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The list over the description, the bar between them movable.
    m_splitter = new wxSplitterWindow(this, 998, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3DSASH);
    m_list = new wxListBox(m_splitter, kListId, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE | wxLB_HSCROLL);
    m_description = new wxTextCtrl(m_splitter, kDescriptionId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxTE_MULTILINE | wxTE_READONLY);
    m_splitter->SetMinimumPaneSize(40);
    m_splitter->SplitHorizontally(m_list, m_description, 160);
    top->Add(m_splitter, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 2);
    top->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizer(top);
    // There is no Cancel button, so Escape is made to act as OK.
    SetEscapeId(wxID_OK);
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { showDescription(event.GetSelection()); });
    m_list->Bind(wxEVT_MOTION, &CProtocolErrorListDlg::onMotion, this);
}

void CProtocolErrorListDlg::SetErrors(const std::vector<WORD>& indices, std::span<const char* const> names,
                                      std::span<const char* const> descriptions)
{
    // With either table empty, the errors from an earlier call stay in place.
    if (names.empty() || descriptions.empty())
        return;
    m_indices = indices;
    // Only the pointers are copied, so the texts must outlive their use by the dialog.
    m_names.assign(names.begin(), names.end());
    m_descriptions.assign(descriptions.begin(), descriptions.end());
}

CString CProtocolErrorListDlg::ItemText(int number, const char* name)
{
    char head[32];
    // The buffer takes just the number part, at most 22 characters for a 32-bit int; the name is
    // appended outside it and may have any length.
    std::snprintf(head, sizeof head, "Error # %d - ", number);
    return CString(head) + (name ? name : "");
}

bool CProtocolErrorListDlg::TransferDataToWindow()
{
    m_list->Clear();
    for (WORD index : m_indices) {
        // An index past the table still gets a line, with an empty name, so rows and m_indices
        // stay aligned. Index 2 with offset 43 is shown as error 45.
        const char* name = index < m_names.size() ? m_names[index] : "";
        m_list->Append(wxString(static_cast<const char*>(ItemText(index + m_nNumberOffset, name))));
    }
    if (!m_indices.empty()) {
        m_list->SetSelection(0);
        // SetSelection sends no selection event, so the first description is filled in directly.
        showDescription(0);
    }
    return wxDialog::TransferDataToWindow();
}

void CProtocolErrorListDlg::showDescription(int item)
{
    if (item < 0 || item >= static_cast<int>(m_indices.size()) || m_descriptions.empty())
        return;
    const WORD index = m_indices[static_cast<size_t>(item)];
    const char* text = index < m_descriptions.size() ? m_descriptions[index] : "";
    m_description->ChangeValue(wxString(kHeading) + wxString(text));
}

void CProtocolErrorListDlg::onMotion(wxMouseEvent& event)
{
    // Skipping lets the list go on with its own mouse handling.
    event.Skip();
    // The description of the error under the pointer as the list's tip.
    const int item = m_list->HitTest(event.GetPosition());
    // HitTest gives a negative result when the pointer is over no item; the tip is removed so that
    // the last error's text does not linger.
    if (item < 0 || item >= static_cast<int>(m_indices.size())) {
        m_list->UnsetToolTip();
        return;
    }
    const WORD index = m_indices[static_cast<size_t>(item)];
    if (index < m_descriptions.size())
        m_list->SetToolTip(wxString(m_descriptions[index]));
}
