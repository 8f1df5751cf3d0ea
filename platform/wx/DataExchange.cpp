/*
 * Finds dialog controls by id and moves their text to and from the suite's 8-bit strings. The
 * direction flag is not consulted here, so the caller picks the reading or the writing method.
 */
#include "platform/wx/DataExchange.h"

#include "platform/wx/Text.h"

#include <stdexcept>
#include <string>
#include <wx/textentry.h>
#include <wx/window.h>

wxWindow* CDataExchange::PrepareCtrl(int id)
{
    // A null dialog counts as a missing control and throws too, so callers never get a null
    // pointer.
    wxWindow* control = m_pDlgWnd ? m_pDlgWnd->FindWindow(id) : nullptr;
    if (!control)
        throw std::invalid_argument("data exchange: the dialog has no control " + std::to_string(id));
    return control;
}

wxWindow* CDataExchange::PrepareEditCtrl(int id)
{
    return PrepareCtrl(id);
}

CString CDataExchange::GetControlText(int id)
{
    wxWindow* control = PrepareCtrl(id);
    // wxTextEntry is not derived from wxWindow, so only a run-time cast can tell.
    if (auto* entry = dynamic_cast<wxTextEntry*>(control))
        return CString(platform::wx::FromWx(entry->GetValue()));
    return CString(platform::wx::FromWx(control->GetLabel()));
}

void CDataExchange::SetControlText(int id, const CString& text)
{
    wxWindow* control = PrepareCtrl(id);
    const wxString value = platform::wx::ToWx(text);
    // Only a changed text is set, so a control's change handlers run only
    // when it really changes.
    if (auto* entry = dynamic_cast<wxTextEntry*>(control)) {
        if (entry->GetValue() != value)
            entry->SetValue(value);
    } else if (control->GetLabel() != value) {
        control->SetLabel(value);
    }
}
