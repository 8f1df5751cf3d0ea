/*
 * Implements a list control that stores its rows itself and paints them on request. The base
 * wxVListBox knows only the row count and the selection, so calls that add or remove rows change
 * m_items first and then go through Changed to bring the base in step. Painting runs the other
 * way: the base asks for a row by index, and DrawItem reads the item, gets its look and text
 * position from the two framlet functions, and draws it.
 */
#include "common/MorvenalListbox.h"

#include "platform/wx/Text.h"

#include <algorithm>
#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>

namespace framlet {

ListItemLook MorvenalListItemLook(bool listEnabled, bool itemEnabled, bool selected)
{
    ListItemLook look;
    const bool enabled = listEnabled && itemEnabled;
    // Disabled is tested before selected, so a selected row that is disabled gets gray text and no
    // highlight.
    if (!enabled) {
        look.text = ListItemLook::Text::Gray;
    } else if (selected) {
        look.text = ListItemLook::Text::HighlightText;
        look.highlight = true;
    }
    return look;
}

CPoint MorvenalListTextOrigin(const CRect& row, int textHeight, int inset)
{
    // A 14-pixel text in a 20-pixel row at top 40 starts at 40 + 6 / 2 = 43. A 24-pixel text would
    // give a negative offset, which max turns into 0, so its first line of pixels stays visible.
    return CPoint(row.left + inset, row.top + std::max(0, (row.Height() - textHeight) / 2));
}

} // namespace framlet

namespace {

// The gap between a row's left edge and its text.
constexpr int kTextInset = 2;

} // namespace

CMorvenalListbox::CMorvenalListbox() = default;

CMorvenalListbox::CMorvenalListbox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                   long style)
{
    Create(parent, id, pos, size, style);
}

bool CMorvenalListbox::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    if (!wxVListBox::Create(parent, id, pos, size, style))
        return false;
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    return true;
}

CMorvenalListbox::~CMorvenalListbox() = default;

void CMorvenalListbox::Changed()
{
    SetItemCount(m_items.size());
    Refresh();
}

int CMorvenalListbox::AddString(const CString& text)
{
    m_items.push_back(Item{text});
    Changed();
    return GetCount() - 1;
}

int CMorvenalListbox::InsertString(int index, const CString& text)
{
    if (index == -1)
        return AddString(text);
    if (index < 0 || index > GetCount())
        return -1;
    // The base keeps the selection as an index, so it must move by one when a row goes in at or
    // before it: with row 3 selected, inserting at 1 selects row 4. No selection is -1, below any
    // valid index, and stays as it is.
    const int selected = GetSelection();
    m_items.insert(m_items.begin() + index, Item{text});
    Changed();
    if (selected >= index)
        SetSelection(selected + 1);
    return index;
}

int CMorvenalListbox::DeleteString(int index)
{
    if (!Has(index))
        return -1;
    // Read before the count shrinks, because the base may pull its current row back into range in
    // Changed. With row 3 selected, deleting row 1 selects row 2; deleting row 3 itself clears the
    // selection.
    const int selected = GetSelection();
    m_items.erase(m_items.begin() + index);
    Changed();
    if (selected == index)
        SetSelection(wxNOT_FOUND);
    else if (selected > index)
        SetSelection(selected - 1);
    return GetCount();
}

void CMorvenalListbox::ResetContent()
{
    m_items.clear();
    SetSelection(wxNOT_FOUND);
    Changed();
}

CString CMorvenalListbox::GetText(int index) const
{
    return Has(index) ? m_items[static_cast<size_t>(index)].text : CString();
}

int CMorvenalListbox::SetItemData(int index, DWORD_PTR data)
{
    if (!Has(index))
        return -1;
    m_items[static_cast<size_t>(index)].data = data;
    return 0;
}

DWORD_PTR CMorvenalListbox::GetItemData(int index) const
{
    // The error value has all bits set, so a stored datum of that value looks the same as a bad
    // index.
    return Has(index) ? m_items[static_cast<size_t>(index)].data : static_cast<DWORD_PTR>(-1);
}

int CMorvenalListbox::SetCurSel(int index)
{
    if (!Has(index)) {
        // Any index out of range clears the selection, not only -1.
        SetSelection(wxNOT_FOUND);
        return -1;
    }
    SetSelection(index);
    return index;
}

void CMorvenalListbox::SetCheck(int index, int check)
{
    // No repaint is needed, since the check state is not drawn.
    if (Has(index))
        m_items[static_cast<size_t>(index)].check = check;
}

int CMorvenalListbox::GetCheck(int index) const
{
    return Has(index) ? m_items[static_cast<size_t>(index)].check : -1;
}

void CMorvenalListbox::Enable(int index, BOOL enable)
{
    if (!Has(index))
        return;
    m_items[static_cast<size_t>(index)].enabled = enable != FALSE;
    // Only the row's look changes, so this row alone is repainted. The selection is left alone
    // even when the selected row is disabled.
    RefreshRow(static_cast<size_t>(index));
}

BOOL CMorvenalListbox::IsEnabled(int index) const
{
    return Has(index) && m_items[static_cast<size_t>(index)].enabled ? TRUE : FALSE;
}

void CMorvenalListbox::DrawItem(wxDC& dc, const wxRect& rect, size_t index) const
{
    // The base's count can briefly exceed m_items, as in ResetContent, where the rows are gone
    // before Changed runs.
    if (index >= m_items.size())
        return;
    const Item& item = m_items[index];
    const framlet::ListItemLook look =
        framlet::MorvenalListItemLook(wxVListBox::IsEnabled(), item.enabled, IsSelected(index));

    wxColour text;
    switch (look.text) {
    case framlet::ListItemLook::Text::Gray:
        text = wxColour(128, 128, 128);
        break;
    case framlet::ListItemLook::Text::HighlightText:
        text = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
        break;
    case framlet::ListItemLook::Text::WindowText:
        text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
        break;
    }
    const wxColour back = look.highlight ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)
                                         : wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX);

    // Without a pen the rectangle has no outline, so the background colour fills the row to its
    // edges. This fill also replaces what was drawn there before, since OnDrawBackground paints
    // nothing.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(back));
    dc.DrawRectangle(rect);

    const wxString label = platform::wx::ToWx(item.text);
    dc.SetFont(GetFont());
    dc.SetTextForeground(text);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // CRect takes right and bottom edges where wxRect has width and height: y 20 with height 18
    // becomes top 20, bottom 38.
    const CRect row(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
    const CPoint origin = framlet::MorvenalListTextOrigin(row, dc.GetTextExtent(label).y, kTextInset);
    // Keeps a label wider or taller than the row from running over its neighbours.
    wxDCClipper clip(dc, rect);
    dc.DrawText(label, origin.x, origin.y);

    // The renderer takes a non-const window, while this method is const.
    if (HasFocus() && IsCurrent(index))
        wxRendererNative::Get().DrawFocusRect(const_cast<CMorvenalListbox*>(this), dc, rect, 0);
}

void CMorvenalListbox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t index) const
{
    DrawItem(dc, rect, index);
}

void CMorvenalListbox::OnDrawBackground(wxDC&, const wxRect&, size_t) const
{
    // Each row paints its whole rectangle itself.
}

wxCoord CMorvenalListbox::OnMeasureItem(size_t) const
{
    // All rows get the same height: a character height of 13 gives 17, and one of 10 gives the
    // minimum of 16.
    return std::max(16, GetCharHeight() + 4);
}
