#include "app/controls/CheckControls.h"

#include <gtk/gtk.h>

#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>

wxDEFINE_EVENT(EVT_CHECK_TREE_TOGGLE, wxCommandEvent);

// --- check list box -------------------------------------------------------------------

CCheckListBoxEx::CCheckListBoxEx(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxCheckListBox(parent, id, pos, size)
{
    Bind(wxEVT_LEFT_DOWN, &CCheckListBoxEx::OnLeftDown, this);
    Bind(wxEVT_KEY_DOWN, &CCheckListBoxEx::OnKeyDown, this);
    Bind(wxEVT_CHECKLISTBOX, &CCheckListBoxEx::OnToggled, this);
}

void CCheckListBoxEx::OnLeftDown(wxMouseEvent& event)
{
    // Only a toggle of a check box (reported below) counts; a click on an
    // item's text that merely selects it does not.
    m_bCheckChanged = FALSE;
    m_statesBefore.clear();
    for (unsigned i = 0; i < GetCount(); ++i)
        m_statesBefore.push_back(IsChecked(i));
    event.Skip();
}

namespace {

// Draws a disabled line greyed, its check box and its text: the toolkit's
// list knows no disabled lines, so each cell's renderer is told per row.
void checkCellData(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model, GtkTreeIter* iter, gpointer data)
{
    auto* list = static_cast<CCheckListBoxEx*>(data);
    GtkTreePath* path = gtk_tree_model_get_path(model, iter);
    const int row = path ? gtk_tree_path_get_indices(path)[0] : -1;
    if (path)
        gtk_tree_path_free(path);
    g_object_set(cell, "sensitive", row < 0 || list->IsLineEnabled(unsigned(row)) ? TRUE : FALSE, nullptr);
}

} // namespace

void CCheckListBoxEx::EnableLine(unsigned line, bool enable)
{
    if (line >= m_disabled.size())
        m_disabled.resize(line + 1, false);
    if (m_disabled[line] == !enable)
        return;
    m_disabled[line] = !enable;
    if (!m_bGreyHooked && m_treeview)
        hookGreying(true);
    Refresh();
}

CCheckListBoxEx::~CCheckListBoxEx()
{
    if (m_bGreyHooked && m_treeview)
        hookGreying(false);
}

void CCheckListBoxEx::hookGreying(bool on)
{
    // The check boxes' column and the texts' column.
    GtkTreeView* tree = GTK_TREE_VIEW(m_treeview);
    for (guint n = 0; n < gtk_tree_view_get_n_columns(tree); ++n) {
        GtkTreeViewColumn* column = gtk_tree_view_get_column(tree, static_cast<int>(n));
        GList* cells = column ? gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column)) : nullptr;
        for (GList* cell = cells; cell; cell = cell->next)
            if (GTK_IS_CELL_RENDERER_TOGGLE(cell->data) || GTK_IS_CELL_RENDERER_TEXT(cell->data))
                gtk_tree_view_column_set_cell_data_func(column, GTK_CELL_RENDERER(cell->data),
                                                        on ? &checkCellData : nullptr, on ? this : nullptr, nullptr);
        g_list_free(cells);
    }
    m_bGreyHooked = on;
}

void CCheckListBoxEx::DoClear()
{
    m_disabled.clear();
    wxCheckListBox::DoClear();
}

void CCheckListBoxEx::OnToggled(wxCommandEvent& event)
{
    const int item = event.GetInt();
    if (item >= 0 && !IsLineEnabled(unsigned(item))) {
        // A disabled line keeps its mark; its owner hears nothing.
        const bool before = size_t(item) < m_statesBefore.size() ? m_statesBefore[size_t(item)]
                                                                 : !IsChecked(unsigned(item));
        Check(unsigned(item), before);
        m_bCheckChanged = FALSE;
        return;
    }
    const bool before = item >= 0 && size_t(item) < m_statesBefore.size() ? m_statesBefore[size_t(item)]
                                                                          : !IsChecked(unsigned(item));
    m_bCheckChanged = item >= 0 && unsigned(item) < GetCount() && IsChecked(unsigned(item)) != before ? TRUE : FALSE;
    if (item >= 0 && size_t(item) < m_statesBefore.size())
        m_statesBefore[size_t(item)] = IsChecked(unsigned(item));
    event.Skip();
}

void CCheckListBoxEx::OnKeyDown(wxKeyEvent& event)
{
    m_statesBefore.clear();
    for (unsigned i = 0; i < GetCount(); ++i)
        m_statesBefore.push_back(IsChecked(i));
    if (event.GetKeyCode() != WXK_SPACE) {
        event.Skip();
        return;
    }
    // The space bar toggles the selected item's check box (the list's own
    // handling would toggle the row under its keyboard cursor, which need
    // not be the selected one), and the parent hears of it as of a click.
    const int selection = GetSelection();
    m_bCheckChanged = FALSE;
    if (selection != wxNOT_FOUND && IsLineEnabled(unsigned(selection))) {
        Check(unsigned(selection), !IsChecked(unsigned(selection)));
        m_bCheckChanged = TRUE;
        wxCommandEvent toggled(wxEVT_CHECKLISTBOX, GetId());
        toggled.SetEventObject(this);
        toggled.SetInt(selection);
        GetEventHandler()->ProcessEvent(toggled);
    }
    wxCommandEvent selChange(wxEVT_LISTBOX, GetId());
    selChange.SetEventObject(this);
    selChange.SetInt(selection);
    wxQueueEvent(GetEventHandler(), selChange.Clone());
}

// --- check tree -----------------------------------------------------------------------

namespace {

// A 16 by 16 check box of the toolkit's look: unchecked, checked, or partly
// checked.
wxBitmap CheckImage(wxWindow* window, int flags)
{
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    wxRendererNative::Get().DrawCheckBox(window, dc, wxRect(1, 1, 14, 14), flags);
    dc.SelectObject(wxNullBitmap);
    bitmap.SetMask(new wxMask(bitmap, *wxWHITE));
    return bitmap;
}

} // namespace

CCheckTreeCtrl::CCheckTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxTreeCtrl(parent, id, pos, size, style)
{
    m_checkImages = std::make_unique<wxImageList>(16, 16, true, 6);
    m_checkImages->Add(CheckImage(this, 0));
    m_checkImages->Add(CheckImage(this, wxCONTROL_CHECKED));
    m_checkImages->Add(CheckImage(this, wxCONTROL_UNDETERMINED));
    Bind(wxEVT_LEFT_DOWN, &CCheckTreeCtrl::OnLeftDown, this);
    Bind(wxEVT_KEY_DOWN, &CCheckTreeCtrl::OnKeyDown, this);
}

CCheckTreeCtrl::~CCheckTreeCtrl()
{
    // The tree does not own the list; it must not use it once it is gone.
    SetImageList(nullptr);
}

wxTreeItemId CCheckTreeCtrl::InsertItem(const wxString& text, wxTreeItemId parent, wxTreeItemId insertAfter)
{
    if (m_bImagesNotAttached) {
        SetImageList(m_checkImages.get());
        m_bImagesNotAttached = FALSE;
    }
    if (!parent.IsOk()) {
        parent = GetRootItem();
        if (!parent.IsOk())
            parent = AddRoot(wxString());
    }
    const wxTreeItemId item = insertAfter.IsOk() ? wxTreeCtrl::InsertItem(parent, insertAfter, text, kUnchecked, kUnchecked)
                                                 : AppendItem(parent, text, kUnchecked, kUnchecked);
    return item;
}

void CCheckTreeCtrl::SetCheck(wxTreeItemId item, int state)
{
    SetItemImage(item, state, wxTreeItemIcon_Normal);
    SetItemImage(item, state, wxTreeItemIcon_Selected);
}

int CCheckTreeCtrl::GetCheck(wxTreeItemId item) const
{
    return GetItemImage(item, wxTreeItemIcon_Normal);
}

void CCheckTreeCtrl::ToggleCheck()
{
    if (!m_hitItem.IsOk())
        return;
    SetCheck(m_hitItem, GetCheck(m_hitItem) == kUnchecked ? kChecked : kUnchecked);
    if (wxWindow* parent = GetParent()) {
        wxCommandEvent toggled(EVT_CHECK_TREE_TOGGLE, kToggleCommandId);
        toggled.SetEventObject(this);
        parent->GetEventHandler()->ProcessEvent(toggled);
    }
}

void CCheckTreeCtrl::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    m_hitItem = item;
    if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEMICON) != 0)
        ToggleCheck();
}

void CCheckTreeCtrl::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_SPACE) {
        m_hitItem = GetFocusedItem().IsOk() ? GetFocusedItem() : GetSelection();
        if (m_hitItem.IsOk())
            ToggleCheck();
        return;
    }
    // Other keys move the selection first; the hit item follows it.
    event.Skip();
    CallAfter([this] { m_hitItem = GetSelection(); });
}
