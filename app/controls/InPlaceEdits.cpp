#include "app/controls/InPlaceEdits.h"

#include "common/EntryFilters.h"
#include "common/XDropMenu.h"
#include "platform/wx/Text.h"

#include <wx/dcclient.h>

wxDEFINE_EVENT(EVT_GRID_END_LABEL_EDIT, CCellEditEvent);
wxDEFINE_EVENT(EVT_LIST_END_LABEL_EDIT, CCellEditEvent);

namespace inplace {

EStart StartOf(int c)
{
    if (c == kLeftButton || c == kEnter)
        return EStart::CaretAtEnd;
    if (c == kBackspace)
        return EStart::DeleteLast;
    if (c == kTab || (c >= 32 && c <= 40))
        return EStart::SelectAll;
    return EStart::ReplaceWithChar;
}

CString StartText(const CString& initial, int firstChar, int entryType)
{
    switch (StartOf(firstChar)) {
    case EStart::DeleteLast:
        return initial.Left(initial.GetLength() - 1);
    case EStart::ReplaceWithChar: {
        // Typed over the whole (selected) text, through the key filter.
        framlet::EntryTextState state{initial, 0, initial.GetLength()};
        framlet::EntryKey key{static_cast<char32_t>(firstChar), false};
        if (framlet::EntryTypeAdmitsKey(entryType, key, state, false))
            return CString(std::string(1, static_cast<char>(firstChar)).c_str());
        return initial;
    }
    case EStart::CaretAtEnd:
    case EStart::SelectAll:
        break;
    }
    return initial;
}

bool ExitsOnArrows(int firstChar)
{
    return firstChar != kLeftButton;
}

} // namespace inplace

// --- grid editor ------------------------------------------------------------------------

CGridInPlaceEdit::CGridInPlaceEdit(wxWindow* parent, const wxRect& rect, long style, int id, int row, int column,
                                   const CString& initialText, int firstChar, int entryType, int limit)
    : m_strInitial(initialText), m_nRow(row), m_nColumn(column), m_bExitOnArrows(inplace::ExitsOnArrows(firstChar))
{
    Create(parent, id, wxString(), rect.GetPosition(), rect.GetSize(),
           style | wxBORDER_SIMPLE | wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB);
    Initialize(entryType, limit);
    SetFont(parent->GetFont());
    ChangeValue(platform::wx::ToWx(inplace::StartText(initialText, firstChar, entryType)));
    SetFocus();
    if (inplace::StartOf(firstChar) == inplace::EStart::SelectAll) {
        SelectAll();
        // Once more when the edit is on screen: the toolkit's entry sets its
        // caret afresh when it first shows.
        CallAfter([this] {
            if (!m_bEnded)
                SelectAll();
        });
    } else {
        SetInsertionPointEnd();
    }
    ShowPosition(GetInsertionPoint());

    // Bound after the base class's filter, so these run first.
    Bind(wxEVT_KEY_DOWN, &CGridInPlaceEdit::OnKeyDown, this);
    Bind(wxEVT_CHAR, &CGridInPlaceEdit::OnChar, this);
    Bind(wxEVT_KILL_FOCUS, &CGridInPlaceEdit::OnKillFocus, this);
}

void CGridInPlaceEdit::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const bool leaves = key == WXK_PAGEUP || key == WXK_PAGEDOWN || key == WXK_LEFT || key == WXK_RIGHT ||
                        key == WXK_UP || key == WXK_DOWN;
    if (leaves && (m_bExitOnArrows || event.ControlDown())) {
        m_nLastKey = key;
        EndEdit();
        return;
    }
    if (key == WXK_TAB || key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE) {
        // Handled as characters, so a dialog around does not take them.
        wxKeyEvent ch(event);
        ch.SetEventType(wxEVT_CHAR);
        OnChar(ch);
        return;
    }
    event.Skip();
}

void CGridInPlaceEdit::OnChar(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_TAB || key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        m_nLastKey = key == WXK_TAB ? inplace::kTab : inplace::kEnter;
        EndEdit();
        return;
    }
    if (key == WXK_ESCAPE) {
        ChangeValue(platform::wx::ToWx(m_strInitial));
        m_nLastKey = inplace::kEscape;
        EndEdit();
        return;
    }
    event.Skip();
    CallAfter([this] { widen(); });
}

void CGridInPlaceEdit::widen()
{
    if (m_bEnded)
        return;
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const int wanted = dc.GetTextExtent(GetValue() + "  ").x;
    const wxRect rect = GetRect();
    if (wanted <= rect.width)
        return;
    const int limit = GetParent()->GetClientSize().x - rect.x;
    SetSize(std::min(wanted, limit), rect.height);
}

void CGridInPlaceEdit::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    EndEdit();
}

void CGridInPlaceEdit::EndEdit()
{
    if (m_bEnded)
        return;
    m_bEnded = true;
    CCellEditEvent done(EVT_GRID_END_LABEL_EDIT, GetId());
    done.SetEventObject(this);
    done.m_nRow = m_nRow;
    done.m_nColumn = m_nColumn;
    done.m_strText = platform::wx::FromWx(GetValue()).c_str();
    done.m_nLastKey = m_nLastKey;
    GetParent()->GetEventHandler()->ProcessEvent(done);
    if (m_nLastKey)
        GetParent()->SetFocus();
    CallAfter([this] { Destroy(); });
}

// --- list cell editor ---------------------------------------------------------------------

CCellEdit::CCellEdit(wxWindow* list, int id, const wxRect& rect, int item, int subItem, const CString& initialText)
    : wxTextCtrl(list, id, platform::wx::ToWx(initialText), rect.GetPosition(), rect.GetSize(),
                 wxBORDER_SIMPLE | wxTE_PROCESS_ENTER),
      m_nItem(item), m_nSubItem(subItem), m_strInitial(initialText)
{
    SetFont(list->GetFont());
    SetFocus();
    SetInsertionPoint(0);
    ShowPosition(0);
    Bind(wxEVT_KEY_DOWN, &CCellEdit::OnKeyDown, this);
    Bind(wxEVT_CHAR, &CCellEdit::OnChar, this);
    Bind(wxEVT_KILL_FOCUS, &CCellEdit::OnKillFocus, this);
}

void CCellEdit::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        m_bEscape = true;
        EndEdit();
        return;
    }
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        EndEdit();
        return;
    }
    event.Skip();
}

void CCellEdit::OnChar(wxKeyEvent& event)
{
    event.Skip();
    CallAfter([this] {
        if (m_bEnded)
            return;
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        const int wanted = dc.GetTextExtent(GetValue()).x + 5;
        const wxRect rect = GetRect();
        if (wanted > rect.width)
            SetSize(std::min(wanted, GetParent()->GetClientSize().x - rect.x), rect.height);
    });
}

void CCellEdit::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    EndEdit();
}

void CCellEdit::EndEdit()
{
    if (m_bEnded)
        return;
    m_bEnded = true;
    wxWindow* list = GetParent();
    CCellEditEvent done(EVT_LIST_END_LABEL_EDIT, list->GetId());
    done.SetEventObject(list);
    done.m_nRow = m_nItem;
    done.m_nColumn = m_nSubItem;
    done.m_bHasText = !m_bEscape;
    if (!m_bEscape)
        done.m_strText = platform::wx::FromWx(GetValue()).c_str();
    wxWindow* target = list->GetParent() ? list->GetParent() : list;
    target->GetEventHandler()->ProcessEvent(done);
    list->SetFocus();
    CallAfter([this] { Destroy(); });
}

// --- status bar ------------------------------------------------------------------------------

CDropMenuStatusBar::CDropMenuStatusBar(int paneId) : m_nPaneId(paneId) {}

bool CDropMenuStatusBar::Create(wxWindow* parent, int id, long style)
{
    if (!wxStatusBar::Create(parent, id, style))
        return false;
    m_button = new CXDropMenuBtn(this, 0, wxString(), wxDefaultPosition, wxSize(40, 15));
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        RepositionButton();
    });
    return true;
}

void CDropMenuStatusBar::SetIndicators(const std::vector<int>& ids, const std::vector<int>& widths)
{
    m_ids = ids;
    m_widths = widths;
    SetFieldsCount(static_cast<int>(widths.size()), widths.data());
    RepositionButton();
}

int CDropMenuStatusBar::CommandToIndex(int paneId) const
{
    for (size_t i = 0; i < m_ids.size(); ++i) {
        if (m_ids[i] == paneId && paneId != 0)
            return static_cast<int>(i);
    }
    return -1;
}

void CDropMenuStatusBar::SetPaneWidth(int index, int width)
{
    if (index < 0 || index >= static_cast<int>(m_widths.size()))
        return;
    m_widths[index] = width;
    SetStatusWidths(static_cast<int>(m_widths.size()), m_widths.data());
    RepositionButton();
}

int CDropMenuStatusBar::GetPaneWidth(int index) const
{
    return index >= 0 && index < static_cast<int>(m_widths.size()) ? m_widths[index] : 0;
}

void CDropMenuStatusBar::RepositionButton()
{
    const int index = CommandToIndex(m_nPaneId);
    if (index < 0 || !m_button)
        return;
    wxRect rect;
    // A pane of no width (a board without emulation) has no place for it.
    if (GetFieldRect(index, rect) && rect.width > 0 && rect.height > 0)
        m_button->SetSize(rect);
}
