// CMorvenalListbox: a list whose items can be enabled and disabled one by
// one, drawn by the library: every row shows its text from the row's left
// edge, opaquely, in the window's colours; a selected, enabled row in the
// highlight colours; a disabled row (or every row of a disabled list) in
// gray, also when selected. Items carry a text, a 32-bit item datum and a
// check state that callers may keep with them (it is not drawn).
#pragma once

#include "platform/CString.h"
#include "platform/Geometry.h"

#include <vector>
#include <wx/vlbox.h>

namespace framlet {

// How a row of the list looks.
struct ListItemLook
{
    enum class Text
    {
        Gray,          // RGB(128, 128, 128)
        WindowText,    // the window text colour
        HighlightText  // the highlight text colour
    } text = Text::WindowText;
    bool highlight = false;  // highlight background, else the window's
};

ListItemLook MorvenalListItemLook(bool listEnabled, bool itemEnabled, bool selected);

// Where the text of a row starts: at the row's left edge plus inset,
// vertically centred in the row and never above its top.
CPoint MorvenalListTextOrigin(const CRect& row, int textHeight, int inset);

} // namespace framlet

class CMorvenalListbox : public wxVListBox
{
public:
    CMorvenalListbox();
    CMorvenalListbox(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);
    ~CMorvenalListbox() override;

    // Rows. The indices returned are those of the new rows; -1 (the list's
    // error value) for an index out of range.
    int AddString(const CString& text);
    int InsertString(int index, const CString& text);
    // The number of rows left, or -1.
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const { return static_cast<int>(m_items.size()); }
    CString GetText(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;

    // The selected row, -1 for none; SetCurSel(-1) clears the selection.
    int GetCurSel() const { return GetSelection(); }
    int SetCurSel(int index);

    // Check state (0, 1, 2) kept with a row.
    void SetCheck(int index, int check);
    int GetCheck(int index) const;

    // Rows enabled and disabled one by one.
    void Enable(int index, BOOL enable = TRUE);
    BOOL IsEnabled(int index) const;
    using wxVListBox::Enable;
    using wxVListBox::IsEnabled;

    // Draws one row into rect (the row's full width).
    virtual void DrawItem(wxDC& dc, const wxRect& rect, size_t index) const;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t index) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t index) const override;
    wxCoord OnMeasureItem(size_t index) const override;

private:
    struct Item
    {
        CString text;
        DWORD_PTR data = 0;
        int check = 0;
        bool enabled = true;
    };

    bool Has(int index) const { return index >= 0 && index < GetCount(); }
    void Changed();

    std::vector<Item> m_items;
};
