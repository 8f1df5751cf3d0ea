#include "app/controls/InPlaceListCombo.h"

wxDEFINE_EVENT(EVT_INPLACE_LIST_CHOICE, wxCommandEvent);

CInPlaceListCombo::CInPlaceListCombo(int row, int column, const std::vector<wxString>& choices)
    : m_nRow(row), m_nColumn(column), m_choices(choices)
{
}

bool CInPlaceListCombo::Create(wxWindow* parent, wxWindowID id, const wxRect& rect, long style)
{
    wxArrayString items;
    for (const wxString& choice : m_choices)
        items.Add(choice);
    if (!wxComboBox::Create(parent, id, wxString(), rect.GetPosition(), rect.GetSize(), items, style | wxCB_READONLY))
        return false;
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
        m_bChosen = true;
        Notify(kChanged);
    });
    // A choice made in the drop-down ends the edit when the list closes.
    Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent& e) {
        e.Skip();
        // The choice itself is reported after the list has closed; a list
        // closed without one (Escape, a click elsewhere) cancels.
        CallAfter([this] { End(m_bChosen ? kFinal : kCancelled); });
    });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        const int key = e.GetKeyCode();
        const bool move = key == WXK_LEFT || key == WXK_RIGHT || key == WXK_UP || key == WXK_DOWN ||
                          key == WXK_PAGEUP || key == WXK_PAGEDOWN || key == WXK_HOME || key == WXK_END;
        if (key == WXK_ESCAPE) {
            m_nEndKey = key;
            End(kCancelled);
        } else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_TAB ||
                   (m_bCtrlMovesEnd && move && e.ControlDown())) {
            m_nEndKey = key;
            End(kFinal);
        } else {
            e.Skip();
        }
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        // The drop-down holds the keyboard while it is open (no window has
        // the focus then); another window taking the focus ends the choice.
        CallAfter([this] {
            wxWindow* focus = wxWindow::FindFocus();
            if (!m_bEnded && focus && focus != this)
                End(kFinal);
        });
    });
    return true;
}

void CInPlaceListCombo::Notify(int mode)
{
    if (wxWindow* parent = GetParent()) {
        wxCommandEvent event(EVT_INPLACE_LIST_CHOICE, GetId());
        event.SetEventObject(this);
        event.SetInt(mode);
        event.SetString(GetStringSelection());
        parent->GetEventHandler()->ProcessEvent(event);
    }
}

void CInPlaceListCombo::End(int mode)
{
    if (m_bEnded)
        return;
    m_bEnded = true;
    Notify(mode);
    // The keyboard goes back to the window the list opened over.
    if (wxWindow* parent = GetParent())
        parent->CallAfter([parent] { parent->SetFocus(); });
    Destroy();
}
