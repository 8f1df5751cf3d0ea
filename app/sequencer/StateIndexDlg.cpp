/*
 * Asks for one state number in a modal dialog and ends with wxID_OK only when the number is in
 * range. The OK button and Enter run the same check, which reads the start of the text as an
 * integer. A refused text brings a message and leaves the dialog open; an accepted number is
 * stored first, so the caller can read it after the dialog ends.
 */
#include "app/sequencer/StateIndexDlg.h"

#include "platform/MessageBox.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cctype>
#include <climits>

CStateIndexDlg::CStateIndexDlg(wxWindow* parent, int proposed)
    : wxDialog(parent, wxID_ANY, "State Index")
{
    auto* frame = new wxStaticBoxSizer(wxHORIZONTAL, this);
    frame->Add(new wxStaticText(frame->GetStaticBox(), wxID_ANY, "Enter State Index :"), 0,
               wxALIGN_CENTER_VERTICAL | wxALL, 6);
    m_edit = new wxTextCtrl(frame->GetStaticBox(), wxID_ANY, wxString::Format("%d", proposed), wxDefaultPosition,
                            wxSize(80, -1), wxTE_PROCESS_ENTER);
    frame->Add(m_edit, 1, wxALL, 6);
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, "OK"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(frame, 0, wxEXPAND | wxALL, 8);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(top);
    m_edit->SelectAll();
    m_edit->SetFocus();
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
    // The edit sends this event only because it was created with wxTE_PROCESS_ENTER.
    m_edit->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { onOk(); });
    CentreOnParent();
}

int CStateIndexDlg::LeadingNumber(const CString& source)
{
    const char* p = source.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    long long value = 0;
    // Digits stop being added once value reaches INT_MAX, so a long run of them cannot overflow
    // the long long: "99999999999" ends as INT_MAX, while "12ab" stops at the letter and gives 12.
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        if (value < INT_MAX)
            value = value * 10 + (*p - '0');
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(negative ? -value : value);
}

bool CStateIndexDlg::Accepts(const CString& text, int& index)
{
    const int number = LeadingNumber(text);
    if (number < 0 || number >= 32)
        return false;
    // Written only on success, so a refused text leaves the caller's previous index in place.
    index = number;
    return true;
}

void CStateIndexDlg::onOk()
{
    if (!Accepts(CString(m_edit->GetValue().ToStdString().c_str()), m_index)) {
        platform::ShowMessageBox(kRangeMessage, kRangeMessage, MB_OK | MB_ICONERROR);
        return;
    }
    EndModal(wxID_OK);
}
