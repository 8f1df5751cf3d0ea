/*
 * A text control that filters typing in two stages. A key press first meets the key table in
 * OnKeyDown; if it passes, the resulting character reaches OnChar, which applies the length limit
 * and turns letters into capitals. Text set by the program or pasted goes through neither stage.
 */
#include "tools/haltest/HexEdit.h"

#include "tools/haltest/HexKeys.h"

#include <wx/settings.h>

namespace brenlow {

CHexEdit::CHexEdit(wxWindow* parent, int id, bool capitals, int limit, long style)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style),
      m_capitals(capitals),
      m_limit(limit)
{
    Bind(wxEVT_KEY_DOWN, &CHexEdit::OnKeyDown, this);
    Bind(wxEVT_CHAR, &CHexEdit::OnChar, this);
    // No context menu: the right button's press goes nowhere.
    Bind(wxEVT_RIGHT_DOWN, [](wxMouseEvent&) {});
    Bind(wxEVT_RIGHT_UP, [](wxMouseEvent&) {});
    Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
    ApplyColours();
}

// The background depends on both the enabled and the read-only state, so this and SetEditable each
// recompute it after the base class has changed.
bool CHexEdit::Enable(bool enable)
{
    const bool changed = wxTextCtrl::Enable(enable);
    ApplyColours();
    return changed;
}

void CHexEdit::SetEditable(bool editable)
{
    wxTextCtrl::SetEditable(editable);
    ApplyColours();
}

void CHexEdit::ApplyColours()
{
    SetForegroundColour(*wxBLACK);
    SetBackgroundColour(IsEnabled() && IsEditable() ? *wxWHITE : wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
}

// A press that is not skipped ends here and produces no character event.
void CHexEdit::OnKeyDown(wxKeyEvent& event)
{
    if (HexKeyPasses(event.GetKeyCode()))
        event.Skip();
}

void CHexEdit::OnChar(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const bool printable = key >= 0x20 && key < 0x7F && !event.ControlDown() && !event.AltDown();
    if (!printable) {
        event.Skip();
        return;
    }
    long from = 0;
    long to = 0;
    GetSelection(&from, &to);
    // Selected characters will be replaced, so they don't count: with a limit of 8, a full field
    // with 2 selected gives 6 and the key is accepted. A limit of 0 means none.
    if (m_limit > 0 && GetLastPosition() - (to - from) >= m_limit)
        return;
    // The capital is written here and the event is not skipped, otherwise the small letter would
    // be inserted too.
    if (m_capitals && key >= 'a' && key <= 'z') {
        WriteText(wxString(static_cast<wxChar>(key - 'a' + 'A')));
        return;
    }
    event.Skip();
}

} // namespace brenlow
