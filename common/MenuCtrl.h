// The pop-up menu of a drop-menu button, built from its item table.
//
// CMenuCtrl is the wx menu that the button drops down. BuildMenu turns the
// button's table into menus (common/DropMenuTable.h) and then into menu
// items: owner-drawn items show their bitmap left of the text, items with
// check-mark bitmaps show the unchecked one, greyed items are disabled.
// RebuildMenu starts again from an empty menu after the table changed.
#pragma once

#include "common/DropMenuTable.h"

#include <functional>
#include <map>
#include <memory>
#include <wx/bitmap.h>
#include <wx/menu.h>

class CDropMenuTable;

class CMenuCtrl : public wxMenu
{
public:
    // An empty pop-up menu for the owner's table.
    explicit CMenuCtrl(CDropMenuTable* owner);
    ~CMenuCtrl() override;

    // Builds the owner's table into this menu. Returns 1.
    int BuildMenu(CDropMenuTable* owner);
    // Empties this menu and builds the owner's table into it again.
    int RebuildMenu(CDropMenuTable* owner);

    // The handle of this menu, and of the sub-menus it built.
    HMENU GetSafeHmenu() const;
    HMENU HandleOf(const wxMenu* menu) const;
    wxMenu* FromHandle(HMENU handle) const;
    const CDropMenuModel& GetModel() const { return *m_model; }

    // Menu items carry identifiers below 0x7FFF; a command at or above it
    // (the framework's command range starts at 0x8000) gets a reserved
    // identifier of its own for its item, the same for as long as the menu
    // lives.
    int ToItemId(UINT command);
    UINT ToCommand(int itemId) const;

    // The top-left 16 x 16 pixels of a bitmap, scaled to the size of a
    // menu's check mark.
    static wxBitmap ScaleToCheckMark(const wxBitmap& bitmap);

private:
    void Realise();
    void Populate(wxMenu* menu, HMENU handle);

    CDropMenuTable* m_pOwner = nullptr;
    std::unique_ptr<CDropMenuModel> m_model;
    std::map<HMENU, wxMenu*> m_menus;
    std::map<UINT, int> m_itemIds;    // commands that needed another identifier
    std::map<int, UINT> m_commands;   // and back
    wxBitmap m_bmpChecked;    // the check-mark bitmaps last made
    wxBitmap m_bmpUnchecked;
    DWORD m_dwReserved1 = 0;
    DWORD m_dwReserved2 = 0;
};

namespace framlet {

// The handle of a wx menu, for item information.
using MenuHandleFn = std::function<HMENU(wxMenu*)>;

// How command identifiers map to menu item identifiers (none: the same).
struct MenuIdMap
{
    std::function<int(UINT command)> toItem;
    std::function<UINT(int item)> toCommand;
};

// Fills the caller's record with the identifier, sub-menu, type, text and
// data of an item of `menu` (by position in `menu`, or by command anywhere
// below it). The record is overwritten first: mask MIIM_ID | MIIM_SUBMENU |
// MIIM_TYPE | MIIM_DATA, type 0, state MFS_DEFAULT. FALSE when there is no
// such item.
BOOL GetMenuItemInfo(wxMenu* menu, UINT item, MENUITEMINFO* info, BOOL byPosition, const MenuHandleFn& handleOf,
                     const MenuIdMap& ids = MenuIdMap());

// Changes an item as the record's mask says: MIIM_STATE (greyed, checked),
// MIIM_ID, MIIM_TYPE or MIIM_STRING (text). FALSE when there is no such item.
BOOL SetMenuItemInfo(wxMenu* menu, UINT item, const MENUITEMINFO* info, BOOL byPosition,
                     const MenuIdMap& ids = MenuIdMap());

} // namespace framlet
