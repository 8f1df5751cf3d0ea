#include "app/sequencer/ListCellCombo.h"

#include <algorithm>
#include <wx/dcclient.h>

CListCellCombo::CListCellCombo(int item, int subItem, const std::vector<CString>& choices)
    : m_nItem(item), m_nSubItem(subItem), m_choices(choices)
{
}

bool CListCellCombo::Create(wxListCtrl* list, const wxRect& cell, const CString& current)
{
    m_pList = list;
    wxArrayString entries;
    for (const CString& choice : m_choices)
        entries.Add(wxString::FromUTF8(static_cast<const char*>(choice)));
    if (!wxOwnerDrawnComboBox::Create(list, kControlId, wxEmptyString, cell.GetPosition(),
                                      wxSize(cell.width, wxDefaultCoord), entries, wxCB_READONLY))
        return false;
    SetFont(list->GetFont());
    // The drop-down as wide as the longest choice.
    int widest = cell.width;
    {
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        for (const wxString& entry : entries)
            widest = std::max(widest, dc.GetTextExtent(entry).GetWidth() + 24);
    }
    SetPopupMinWidth(widest);
    const int at = FindString(wxString::FromUTF8(static_cast<const char*>(current)), true);
    if (at != wxNOT_FOUND)
        SetSelection(at);

    // Enter and Escape are the combo's, whatever dialog it is in.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) {
            m_bEscape = true;
            backToList();
            return;
        }
        if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
            backToList();
            return;
        }
        event.Skip();
    });
    Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent& event) {
        event.Skip();
        CallAfter([this] { backToList(); });
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        // Focus moving into the combo's own parts is not an end.
        wxWindow* to = event.GetWindow();
        for (wxWindow* w = to; w; w = w->GetParent())
            if (w == this)
                return;
        if (IsPopupShown())
            return;
        endEdit();
    });
    SetFocus();
    CallAfter([this] {
        if (!m_bEnded)
            Popup();
    });
    return true;
}

void CListCellCombo::backToList()
{
    if (IsPopupShown())
        Dismiss();
    if (m_pList)
        m_pList->SetFocus();
    // Where the focus does not move (no window manager), the edit ends here.
    endEdit();
}

void CListCellCombo::endEdit()
{
    if (m_bEnded)
        return;
    m_bEnded = true;
    const int selected = GetSelection();
    if (selected != wxNOT_FOUND && m_pList) {
        wxListEvent event(wxEVT_LIST_END_LABEL_EDIT, m_pList->GetId());
        event.SetEventObject(m_pList);
        event.m_itemIndex = m_nItem;
        event.m_col = m_nSubItem;
        event.m_item.SetId(m_nItem);
        event.m_item.SetColumn(m_nSubItem);
        event.m_item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_DATA);
        if (!m_bEscape)
            event.m_item.SetText(GetString(static_cast<unsigned>(selected)));
        if (HasClientUntypedData())
            event.m_item.SetData(reinterpret_cast<wxUIntPtr>(GetClientData(static_cast<unsigned>(selected))));
        event.SetEditCanceled(m_bEscape);
        if (wxWindow* parent = m_pList->GetParent())
            parent->GetEventHandler()->ProcessEvent(event);
        // The cell takes the choice unless the parent refused it.
        if (!m_bEscape && event.IsAllowed())
            m_pList->SetItem(m_nItem, m_nSubItem, event.m_item.GetText());
    }
    // The combo goes once the events of this moment are through.
    CallAfter([this] { Destroy(); });
}

CCellChoiceList::CCellChoiceList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxListCtrl(parent, id, pos, size, wxLC_REPORT | wxLC_SINGLE_SEL)
{
}

CListCellCombo* CCellChoiceList::EditCellWithChoices(int item, int subItem, const std::vector<CString>& choices)
{
    if (item < 0 || item >= GetItemCount() || subItem < 0 || subItem >= GetColumnCount())
        return nullptr;
    EnsureVisible(item);
    wxRect cell;
    if (!GetSubItemRect(item, subItem, cell))
        return nullptr;
    if (subItem == 0) {
        // Column 0's rectangle is the whole row: keep to the column.
        cell.width = GetColumnWidth(0);
    }
    auto* combo = new CListCellCombo(item, subItem, choices);
    const CString current(GetItemText(item, subItem).utf8_str().data());
    if (!combo->Create(this, cell, current)) {
        delete combo;
        return nullptr;
    }
    m_pCombo = combo;
    combo->Bind(wxEVT_DESTROY, [this, combo](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetWindow() == combo && m_pCombo == combo)
            m_pCombo = nullptr;
    });
    return combo;
}
