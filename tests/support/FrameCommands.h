// Reaching a frame's commands the way a user does: a menu item by the
// labels of its path in the menu bar, chosen as the toolkit chooses it
// (the menu's update handlers run first and a disabled item does nothing),
// a menu item by real clicks on the menu bar and the opened menus, a
// toolbar button by a real click, and the labels a menu shows.
#pragma once

#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/bookctrl.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace testsupport {

// The menu bar's item at a path of labels ("View", "Toolbars", "Main
// Toolbar"), labels compared without their mnemonics and accelerators;
// nullptr when the path does not exist.
inline wxMenuItem* FindMenuPath(wxMenuBar* bar, const std::vector<wxString>& path)
{
    if (!bar || path.size() < 2)
        return nullptr;
    const int top = bar->FindMenu(path[0]);
    if (top == wxNOT_FOUND)
        return nullptr;
    wxMenu* menu = bar->GetMenu(top);
    wxMenuItem* found = nullptr;
    for (size_t i = 1; i < path.size(); ++i) {
        if (!menu)
            return nullptr;
        found = nullptr;
        for (wxMenuItem* item : menu->GetMenuItems())
            if (!item->IsSeparator() && item->GetItemLabelText() == path[i])
                found = item;
        if (!found)
            return nullptr;
        menu = found->GetSubMenu();
    }
    return found;
}

// Chooses the item at a path of the frame's menu bar: the update handlers
// run as when the menu opens, then the toolkit's menu event goes out from
// the item's menu. False when the item is missing or disabled.
inline bool ChooseMenu(wxFrame* frame, const std::vector<wxString>& path)
{
    wxMenuBar* bar = frame->GetMenuBar();
    wxMenuItem* item = FindMenuPath(bar, path);
    if (!item)
        return false;
    frame->DoMenuUpdates(bar->GetMenu(bar->FindMenu(path[0])));
    if (!item->IsEnabled())
        return false;
    int checked = -1;
    if (item->IsCheckable()) {
        item->Check(!item->IsChecked());
        checked = item->IsChecked() ? 1 : 0;
    }
    item->GetMenu()->SendEvent(item->GetId(), checked);
    return true;
}

// The centre of a shown menu widget (the menu bar's title or an item of an
// open menu) on the screen; false while it is not on screen.
inline bool MenuWidgetCentre(GtkWidget* widget, wxPoint& centre)
{
    if (!widget || !gtk_widget_get_mapped(widget))
        return false;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* window = top ? gtk_widget_get_window(top) : nullptr;
    int x = 0, y = 0, originX = 0, originY = 0;
    if (!window || !gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y))
        return false;
    gdk_window_get_origin(window, &originX, &originY);
    GtkAllocation size;
    gtk_widget_get_allocation(widget, &size);
    if (size.width < 2 || size.height < 2)
        return false;
    centre = wxPoint(originX + x + size.width / 2, originY + y + size.height / 2);
    return true;
}

// Chooses the item at a path of the frame's menu bar with the mouse: a real
// click on the menu's title, then on each item of the path once its menu is
// on screen (a submenu opens under its item). False when an item is missing
// or its menu did not open.
inline bool ClickMenuPath(wxFrame* frame, const std::vector<wxString>& path)
{
    wxMenuBar* bar = frame->GetMenuBar();
    const int top = bar && !path.empty() ? bar->FindMenu(path[0]) : wxNOT_FOUND;
    if (top == wxNOT_FOUND)
        return false;
    wxMenu* menu = bar->GetMenu(top);
    wxUIActionSimulator sim;
    // An item that opens a submenu opens it under the resting pointer; the
    // others are clicked.
    auto click = [&](GtkWidget* widget, wxMenu* submenu) {
        wxPoint at;
        if (!PumpUntil([&] { return MenuWidgetCentre(widget, at); }))
            return false;
        sim.MouseMove(at);
        PumpFor(80);
        if (submenu && submenu->GetMenuItemCount() > 0) {
            GtkWidget* first = submenu->FindItemByPosition(0)->GetMenuItem();
            wxPoint shown;
            if (PumpUntil([&] { return MenuWidgetCentre(first, shown); }, 10000))
                return true;
        }
        sim.MouseClick();
        PumpFor(150);
        return true;
    };
    if (!click(menu->m_owner, nullptr)) {
        ADD_FAILURE() << "the menu bar's \"" << path[0] << "\" is not on screen";
        return false;
    }
    for (size_t i = 1; i < path.size(); ++i) {
        wxMenuItem* item = nullptr;
        for (wxMenuItem* candidate : menu->GetMenuItems())
            if (!candidate->IsSeparator() && candidate->GetItemLabelText() == path[i])
                item = candidate;
        if (!item || !click(item->GetMenuItem(), item->GetSubMenu())) {
            ADD_FAILURE() << "\"" << path[i] << "\" is " << (item ? "not on screen" : "not in its menu");
            if (GtkWidget* shell = gtk_widget_get_parent(bar->GetMenu(top)->m_owner))
                gtk_menu_shell_cancel(GTK_MENU_SHELL(shell));
            return false;
        }
        menu = item->GetSubMenu();
    }
    return true;
}

// The labels of a menu of the menu bar, or of the submenu at a path,
// without mnemonics ("-" for a separator).
inline std::vector<wxString> MenuLabels(wxMenuBar* bar, const std::vector<wxString>& path)
{
    std::vector<wxString> labels;
    wxMenu* menu = nullptr;
    if (path.size() == 1) {
        const int top = bar->FindMenu(path[0]);
        menu = top == wxNOT_FOUND ? nullptr : bar->GetMenu(top);
    } else if (wxMenuItem* item = FindMenuPath(bar, path)) {
        menu = item->GetSubMenu();
    }
    if (menu)
        for (wxMenuItem* item : menu->GetMenuItems())
            labels.push_back(item->IsSeparator() ? wxString("-") : item->GetItemLabelText());
    return labels;
}

// The titles of the menu bar's menus, without mnemonics.
inline std::vector<wxString> MenuTitles(wxMenuBar* bar)
{
    std::vector<wxString> titles;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        titles.push_back(bar->GetMenuLabelText(i));
    return titles;
}

// A real click on a toolbar button; false when the button is not on the
// bar or the bar is not on screen.
inline bool ClickTool(wxAuiToolBar* bar, int id)
{
    if (!bar || !PumpUntil([&] { return bar->IsShownOnScreen(); }))
        return false;
    PumpFor(100);
    const wxRect rect = bar->GetToolRect(id);
    if (rect.IsEmpty())
        return false;
    wxUIActionSimulator sim;
    sim.MouseMove(bar->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
    PumpFor(50);
    sim.MouseClick();
    PumpFor(150);
    return true;
}

// A real left click at a screen point, and time for what it does.
inline void ClickAtScreen(const wxPoint& screen)
{
    wxUIActionSimulator sim;
    sim.MouseMove(screen);
    PumpFor(40);
    sim.MouseClick();
    PumpFor(150);
}

// A real left click at the centre of a control.
inline void ClickControl(wxWindow* control)
{
    ClickAtScreen(ScreenCentre(control));
}

// A real left click into a text field. Returns once the field has taken
// the click: the click was handled and the field is the focus of its
// window, where the keys the user types next go. Without a window manager
// no click makes a window active, so the toolkit may never report the field
// as focused (a modal dialog opened over the active main frame): the keys
// reach it all the same. False when the click was not taken in time.
inline bool ClickIntoField(wxTextCtrl* field, int timeoutMs = kEventLimitMs)
{
    int released = 0;
    auto count = [&](wxMouseEvent& event) {
        ++released;
        event.Skip();
    };
    field->Bind(wxEVT_LEFT_UP, count);
    ClickControl(field);
    const bool taken = PumpUntil(
        [&] { return released > 0 && (wxWindow::FindFocus() == field || gtk_widget_is_focus(field->m_focusWidget)); },
        timeoutMs);
    field->Unbind(wxEVT_LEFT_UP, count);
    return taken;
}

// Types into a text field as the user does: a real click into it, its text
// selected, the keys (Delete for an empty text). The keys come back through
// the display, slowly on a loaded machine: waits until the field shows
// `shown` (the text typed unless the field limits or changes it). False
// when it never does.
inline bool TypeIntoField(wxTextCtrl* field, const std::string& text, const std::string& shown)
{
    if (!field)
        return false;
    // A window that opens late (a run's trace, a progress window) may take
    // the focus while the keys go out on a loaded desktop: the typing is
    // done again, at most three times, until the field shows the text.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ClickIntoField(field);
        field->SelectAll();
        wxUIActionSimulator sim;
        if (text.empty())
            sim.Char(WXK_DELETE);
        else
            sim.Text(text.c_str());
        // The keys are handled in the pump's first round: a field that does
        // not show them soon after lost them to another window.
        if (PumpUntil([&] { return field->GetValue().utf8_string() == shown; }, 5000))
            return true;
    }
    return false;
}

inline bool TypeIntoField(wxTextCtrl* field, const std::string& text)
{
    return TypeIntoField(field, text, text);
}

// A real left click on the tab of a notebook's page (a document window's
// tab in the main frame's documents area); false when the tab is not
// shown.
inline bool ClickNotebookTab(wxAuiNotebook* notebook, wxWindow* page)
{
    wxAuiTabCtrl* tabs = nullptr;
    int index = -1;
    if (!notebook || !notebook->FindTab(page, &tabs, &index) || !tabs)
        return false;
    const wxSize size = tabs->GetClientSize();
    for (int y = 2; y < size.y; y += 3)
        for (int x = 2; x < size.x; x += 4) {
            wxWindow* hit = nullptr;
            if (tabs->TabHitTest(x, y, &hit) && hit == page) {
                ClickAtScreen(tabs->ClientToScreen(wxPoint(x + 8, y + 2)));
                return true;
            }
        }
    return false;
}

// A real left click on the tab of a book control's page (a wxNotebook of a
// dialog or a form); false when the tab is not shown.
inline bool ClickBookTab(wxBookCtrlBase* book, size_t page)
{
    if (!book || page >= book->GetPageCount())
        return false;
    const wxSize size = book->GetClientSize();
    for (int y = 2; y < size.y; y += 3)
        for (int x = 2; x < size.x; x += 4) {
            long flags = 0;
            if (book->HitTest(wxPoint(x, y), &flags) == static_cast<int>(page) &&
                (flags & (wxBK_HITTEST_ONLABEL | wxBK_HITTEST_ONICON | wxBK_HITTEST_ONITEM))) {
                ClickAtScreen(book->ClientToScreen(wxPoint(x + 6, y + 2)));
                return true;
            }
        }
    return false;
}

// A menu that open() makes appear (by a real click or a real key) on owner,
// the window it pops up on: once it is on screen, look reads it (nullptr
// when none opened) and returns the keys the user then types into it. A
// menu still open 20 s after the keys (they went astray), or one that opens
// only after look was called, is taken down and the test fails: an open
// menu holds the program in a loop of its own.
inline void UseMenuOpenedBy(wxWindow* owner, const std::function<void()>& open,
                            const std::function<std::vector<int>(wxMenu* menu)>& look)
{
    constexpr int kMenuKeysLimitMs = 20000;
    wxMenu* menu = nullptr;
    bool open_ = false;
    auto record = [&](wxMenuEvent& event) {
        if (!menu)
            menu = event.GetMenu();
        if (event.GetMenu() == menu)
            open_ = true;
        event.Skip();
    };
    auto recordClose = [&](wxMenuEvent& event) {
        if (menu && event.GetMenu() == menu)
            open_ = false;
        event.Skip();
    };
    // The menu tells the window it popped up from that it opens and closes.
    owner->Bind(wxEVT_MENU_OPEN, record);
    owner->Bind(wxEVT_MENU_CLOSE, recordClose);
    wxUIActionSimulator sim;
    const wxLongLong menuDeadline = wxGetLocalTimeMillis() + kEventLimitMs;
    wxLongLong typedAt = 0;
    Stepper user([&] {
        // A loaded machine may take seconds to show the menu; keys typed
        // before it is on screen would go to a window not yet shown.
        const bool shown = menu && gtk_widget_get_mapped(GTK_WIDGET(menu->m_menu));
        if (!shown && wxGetLocalTimeMillis() < menuDeadline)
            return false;
        for (int key : look(menu)) {
            sim.Char(key);
            PumpFor(50);
        }
        typedAt = wxGetLocalTimeMillis();
        return true;
    });
    Stepper rescue([&] {
        if (!user.Done() || !open_ || wxGetLocalTimeMillis() < typedAt + kMenuKeysLimitMs)
            return user.Done() && !open_ && wxGetLocalTimeMillis() >= typedAt + kMenuKeysLimitMs;
        ADD_FAILURE() << "the menu stayed open after the user's keys";
        gtk_menu_popdown(GTK_MENU(menu->m_menu));
        return true;
    });
    open();
    PumpUntil([&] { return user.Done(); }, kEventLimitMs + 10000);
    PumpFor(300);
    owner->Unbind(wxEVT_MENU_OPEN, record);
    owner->Unbind(wxEVT_MENU_CLOSE, recordClose);
}

// A real click at a point of a window that drops a menu (a toolbar's
// drop-down button or its arrow, a drop-menu button; with the right button,
// a window's context menu); once the menu it
// opens is on screen, look reads it (nullptr when none opened) and returns
// the keys the user then types into it. A menu still open 20 s after the
// keys (they went astray), or one that opens only after look was called, is
// taken down and the test fails: an open menu holds the program in a loop
// of its own. menuOwner: the window the menu pops up on,
// when not the one clicked.
inline void UseDropDownMenu(wxWindow* bar, const wxPoint& click,
                            const std::function<std::vector<int>(wxMenu* menu)>& look,
                            int button = wxMOUSE_BTN_LEFT, wxWindow* menuOwner = nullptr)
{
    UseMenuOpenedBy(menuOwner ? menuOwner : bar,
                    [&] {
                        wxUIActionSimulator sim;
                        ASSERT_TRUE(PumpUntil([&] { return bar->IsShownOnScreen(); }));
                        PumpFor(100);
                        sim.MouseMove(bar->ClientToScreen(click));
                        PumpFor(50);
                        sim.MouseClick(button);
                    },
                    look);
}

} // namespace testsupport
