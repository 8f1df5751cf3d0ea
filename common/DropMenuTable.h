// The table of menu items of a drop-menu button, and the menu it builds.
//
// The owner of a drop-menu button describes its menu as a table of item
// records; the button turns the table into a real pop-up menu when its
// arrow is first clicked. Menus are named by handles: 0 is the top level of
// the table (before the menu exists); a pop-up record gets a provisional
// handle that its children name as their menu until the real sub-menu
// exists. Every handle is a window identifier reserved for it, so no two
// handles alive at once are equal and none is 0. Nothing here needs a
// window: the button realises the built menu as a wx menu.
#pragma once

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <map>
#include <vector>

// A menu of a drop-menu button, by handle; 0 names none.
using HMENU = UINT;

// Record flags.
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_POPUP = 0x0010;

// Which fields of an item information record count.
constexpr UINT MIIM_STATE = 0x0001;
constexpr UINT MIIM_ID = 0x0002;
constexpr UINT MIIM_SUBMENU = 0x0004;
constexpr UINT MIIM_CHECKMARKS = 0x0008;
constexpr UINT MIIM_TYPE = 0x0010;
constexpr UINT MIIM_DATA = 0x0020;
constexpr UINT MIIM_STRING = 0x0040;
constexpr UINT MIIM_BITMAP = 0x0080;
constexpr UINT MIIM_FTYPE = 0x0100;

// Item types.
constexpr UINT MFT_STRING = 0x0000;
constexpr UINT MFT_BITMAP = 0x0004;
constexpr UINT MFT_OWNERDRAW = 0x0100;
constexpr UINT MFT_RADIOCHECK = 0x0200;
constexpr UINT MFT_SEPARATOR = 0x0800;

// Item states.
constexpr UINT MFS_ENABLED = 0x0000;
constexpr UINT MFS_GRAYED = 0x0003;
constexpr UINT MFS_DISABLED = MFS_GRAYED;
constexpr UINT MFS_CHECKED = 0x0008;
constexpr UINT MFS_UNCHECKED = 0x0000;
constexpr UINT MFS_HILITE = 0x0080;
constexpr UINT MFS_DEFAULT = 0x1000;

// Item information, as asked of and given to a menu. The text is the
// record's own copy.
struct MENUITEMINFO
{
    UINT cbSize = 0;
    UINT fMask = 0;
    UINT fType = 0;
    UINT fState = 0;
    UINT wID = 0;
    HMENU hSubMenu = 0;
    UINT hbmpChecked = 0;  // bitmap resource numbers
    UINT hbmpUnchecked = 0;
    ULONGLONG dwItemData = 0;
    CString dwTypeData;  // the item's text
    UINT cch = 0;        // its length
    UINT hbmpItem = 0;
};

// The most text a menu item shows from its string resource.
constexpr int kDropMenuTextLength = 79;

// A new handle, distinct from every other handle alive; 0 when none is left.
HMENU ReserveMenuHandle();
void ReleaseMenuHandle(HMENU handle);

// One record of the table.
class CDropMenuItem : public CObject
{
public:
    CDropMenuItem() = default;
    ~CDropMenuItem() override;

    HMENU m_hMenu = 0;     // the menu that holds the item; 0 for the top level
    HMENU m_hSubMenu = 0;  // a pop-up item's sub-menu (provisional until built)
    UINT m_nPosition = 0;  // where a pop-up item goes into its menu
    UINT m_nID = 0;
    UINT m_nStrID = 0;     // string resource of the text
    UINT m_nFlags = 0;     // MF_POPUP, MF_GRAYED
    UINT m_fMask = 0;
    UINT m_fType = 0;
    UINT m_fState = 0;
    UINT m_nBitmap = 0;    // drawn left of the text of an owner-drawn item
    UINT m_nBmpChecked = 0;
    UINT m_nBmpUnChecked = 0;

    // The provisional handle this record reserved (released with it).
    HMENU m_hProvisional = 0;
};

// The table of records, in the order added.
class CDropMenuTable
{
public:
    // The most records a menu is built from.
    static constexpr int kMaxItems = 255;

    CDropMenuTable();
    virtual ~CDropMenuTable();
    CDropMenuTable(const CDropMenuTable&) = delete;
    CDropMenuTable& operator=(const CDropMenuTable&) = delete;

    // Appends a record. A pop-up record (MF_POPUP) gets a provisional
    // sub-menu handle, which is returned for its children to name as their
    // menu; any other record returns 0.
    virtual HMENU AddMenuItem(HMENU hMenu, UINT nPosition, UINT nID, UINT nStrID, UINT nFlags, UINT fMask, UINT fType,
                              UINT fState, UINT nBitmap, UINT nBmpChecked, UINT nBmpUnChecked);
    // Deletes every record.
    virtual void ClearMenuObjectElement();
    // Updates the record of the identifier: nonzero nStrID, nFlags and
    // bitmaps replace theirs, nonzero fMask and fType are added to theirs,
    // fState always replaces. Returns 1.
    virtual UINT ModifyMenuItem(UINT nID, UINT nStrID, UINT nFlags, UINT fMask, UINT fType, UINT fState, UINT nBitmap,
                                UINT nBmpChecked, UINT nBmpUnChecked);

    // The record count, at most kMaxItems.
    BYTE GetNumberMenuObjectElement() const;
    int GetCount() const { return static_cast<int>(m_items.GetSize()); }
    CDropMenuItem* GetItem(int index) const;
    CDropMenuItem* GetLastItem() const { return m_pLastItem; }

    // Index of the first record of the identifier, or -1.
    int GetMenuItemIndex(UINT nID) const;

    // Fields by index: -1 (all bits set) outside the table; the bitmaps 0.
    HMENU GetMenuItemHandle(int index) const;
    HMENU GetSubMenuItemHandle(int index) const;
    UINT GetMenuItemPosition(int index) const;
    UINT GetMenuItemId(int index) const;
    UINT GetMenuItemStrId(int index) const;
    UINT GetMenuItemFlags(int index) const;
    UINT GetMenuItemMask(int index) const;
    UINT GetMenuItemType(int index) const;
    UINT GetMenuItemState(int index) const;
    UINT GetMenuItemBitmap(int index) const;
    UINT GetMenuItemBmpChecked(int index) const;
    UINT GetMenuItemBmpUnChecked(int index) const;

    // Fields by command identifier: -1 when no record has it.
    HMENU GetMenuItemHandle(UINT nID) const;
    UINT GetMenuItemPosition(UINT nID) const;
    UINT GetMenuItemStrId(UINT nID) const;
    UINT GetMenuItemFlags(UINT nID) const;
    UINT GetMenuItemMask(UINT nID) const;
    UINT GetMenuItemType(UINT nID) const;
    UINT GetMenuItemState(UINT nID) const;
    UINT GetMenuItemBitmap(UINT nID) const;
    UINT GetMenuItemBmpChecked(UINT nID) const;
    UINT GetMenuItemBmpUnChecked(UINT nID) const;

    // Sets the menu of record 0 (when there is one).
    void SetMenuItemHandle(HMENU hMenu);
    // Replaces the sub-menu of record `index` by hSub: when the record is at
    // the top level (menu 0), records 0 to index get the control's menu as
    // their menu; every later record whose menu was the old sub-menu gets
    // hSub. An index outside the table does nothing.
    void SetMenuItemHandle(int index, HMENU hSub);

    // The handle of the menu that the table's top level becomes.
    HMENU GetControlMenuHandle() const { return m_hControlMenu; }
    void SetControlMenuHandle(HMENU hMenu) { m_hControlMenu = hMenu; }

private:
    CDropMenuItem* ItemById(UINT nID) const;

    CTypedPtrArray<CObArray, CDropMenuItem*> m_items;
    CDropMenuItem* m_pLastItem = nullptr;
    HMENU m_hControlMenu = 0;
};

// One item of a built menu.
struct DropMenuEntry
{
    int record = -1;       // the table record it came from
    UINT id = 0;
    UINT type = MFT_STRING;
    UINT state = 0;
    CString text;
    HMENU subMenu = 0;     // a pop-up item's sub-menu
    UINT flags = 0;        // the record's flags
    UINT bitmap = 0;       // an owner-drawn item's bitmap
    UINT bmpChecked = 0;   // check-mark bitmaps, when the item shows them
    UINT bmpUnchecked = 0;
};

// The menus a table builds: each handle with its items in order.
class CDropMenuModel
{
public:
    // Creates the (empty) top menu.
    CDropMenuModel();
    ~CDropMenuModel();
    CDropMenuModel(const CDropMenuModel&) = delete;
    CDropMenuModel& operator=(const CDropMenuModel&) = delete;

    HMENU GetTop() const { return m_top; }
    HMENU CreatePopupMenu();
    bool IsMenu(HMENU menu) const { return menu != 0 && m_menus.count(menu) != 0; }
    // The items of a menu (nullptr for a handle that names none of these).
    const std::vector<DropMenuEntry>* GetItems(HMENU menu) const;

    // Inserts before the item with the identifier, or at the end when the
    // menu has none. False when the handle names no menu here.
    bool InsertByCommand(HMENU menu, UINT beforeId, const DropMenuEntry& entry);
    // Inserts at the position, or at the end when it is beyond the last.
    bool InsertByPosition(HMENU menu, UINT position, const DropMenuEntry& entry);

private:
    std::map<HMENU, std::vector<DropMenuEntry>> m_menus;
    HMENU m_top = 0;
};

// Builds the table into the model: the table's top level goes into the
// model's top menu; each record goes into the menu it names, a pop-up
// record with a new sub-menu, at most kMaxItems records. A record whose menu
// does not exist is left out. Returns 1.
int BuildDropMenu(CDropMenuTable& table, CDropMenuModel& model);

// Builds the table again into a new model whose top menu replaces the one
// the table built before.
int RebuildDropMenu(CDropMenuTable& table, CDropMenuModel& model);

// The width of an owner-drawn item's bitmap: its own when 1 to 64 pixels,
// else 16.
int DropMenuBitmapWidth(int bitmapWidth);
