/*
 * Carries the dialog's state between its public members and its controls. wxWidgets calls
 * TransferDataToWindow when the dialog opens and TransferDataFromWindow when OK closes it, so a
 * member changed while the dialog is open does not show by itself.
 */
#include "app/hardware/CaptureWarningDlg.h"

#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

using platform::wx::ToWx;

namespace {

// The text wraps at this width.
constexpr int kTextWidth = 380;

} // namespace

CCaptureWarningDlg::CCaptureWarningDlg(wxWindow* parent) : wxDialog(parent, IDD, kCaption)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_text = new wxStaticText(this, IDC_TEXT, "");
    top->Add(m_text, 0, wxALL | wxEXPAND, 12);
    m_check = new wxCheckBox(this, IDC_DONT_SHOW, "&Don't show this message again");
    top->Add(m_check, 0, wxLEFT | wxRIGHT, 12);
    top->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 12);
    SetSizerAndFit(top);
    CentreOnParent();
}

CString CCaptureWarningDlg::TextFor(int vbusState)
{
    switch (vbusState) {
    case 1:
    case 3: return "VBus less than 3.9V, Nothing will be captured except some events.";
    case 16: return "Ostrelva Board Failure, Nothing will be captured except some events.";
    default: return "";
    }
}

bool CCaptureWarningDlg::TransferDataToWindow()
{
    // Wrap breaks the label as it stands, so the text must be set first.
    m_text->SetLabel(ToWx(TextFor(m_nVBusState).c_str()));
    m_text->Wrap(kTextWidth);
    m_check->SetValue(m_bDontShowAgain != 0);
    // The constructor fitted the dialog to an empty text; the size has to be worked out again for
    // the wrapped one.
    GetSizer()->SetSizeHints(this);
    Fit();
    return true;
}

bool CCaptureWarningDlg::TransferDataFromWindow()
{
    m_bDontShowAgain = m_check->GetValue() ? 1 : 0;
    return true;
}
