/*
 * Keeps the item records of a drop-menu button and builds them into a model of nested menus.
 * AddMenuItem gives each pop-up record a provisional handle, which the records of its children
 * name as their menu. BuildDropMenu walks the table in order, creates a real menu for each pop-up
 * and writes its handle into the later records that named the old one, so a pop-up must be added
 * before its children. The table keeps those handles, and RebuildDropMenu starts from them when it
 * moves the records to a new model.
 */
#include "common/DropMenuTable.h"

#include "platform/StringTable.h"

#include <algorithm>
#include <wx/windowid.h>

namespace {

constexpr UINT kNone = 0xFFFFFFFFu;

} // namespace

HMENU ReserveMenuHandle()
{
    // Automatic wx identifiers are negative, so the cast gives a large number: -2000 becomes
    // 4294965296. ReleaseMenuHandle casts it back to the same identifier.
    const wxWindowID id = wxIdManager::ReserveId(1);
    return id == wxID_NONE ? 0 : static_cast<HMENU>(id);
}

void ReleaseMenuHandle(HMENU handle)
{
    if (handle != 0)
        wxIdManager::UnreserveId(static_cast<wxWindowID>(handle), 1);
}

CDropMenuItem::~CDropMenuItem()
{
    // Releases m_hProvisional and not m_hSubMenu, because a build overwrites m_hSubMenu with a
    // handle that the model owns and releases.
    ReleaseMenuHandle(m_hProvisional);
}

// --- table ---------------------------------------------------------------------------------

CDropMenuTable::CDropMenuTable() = default;

CDropMenuTable::~CDropMenuTable()
{
    ClearMenuObjectElement();
}

HMENU CDropMenuTable::AddMenuItem(HMENU hMenu, UINT nPosition, UINT nID, UINT nStrID, UINT nFlags, UINT fMask,
                                  UINT fType, UINT fState, UINT nBitmap, UINT nBmpChecked, UINT nBmpUnChecked)
{
    auto* item = new CDropMenuItem;
    item->m_hMenu = hMenu;
    item->m_nPosition = nPosition;
    item->m_nID = nID;
    item->m_nStrID = nStrID;
    item->m_nFlags = nFlags;
    item->m_fMask = fMask;
    item->m_fType = fType;
    item->m_fState = fState;
    item->m_nBitmap = nBitmap;
    item->m_nBmpChecked = nBmpChecked;
    item->m_nBmpUnChecked = nBmpUnChecked;
    if (nFlags & MF_POPUP) {
        item->m_hProvisional = ReserveMenuHandle();
        item->m_hSubMenu = item->m_hProvisional;
    }
    m_items.Add(item);
    m_pLastItem = item;
    return item->m_hSubMenu;
}

void CDropMenuTable::ClearMenuObjectElement()
{
    // The array holds bare pointers to records the table owns, so they are deleted before the
    // array is emptied. Pointers got earlier from GetItem or GetLastItem are invalid afterwards.
    for (int i = 0; i < GetCount(); ++i)
        delete m_items[i];
    m_items.RemoveAll();
    m_pLastItem = nullptr;
}

UINT CDropMenuTable::ModifyMenuItem(UINT nID, UINT nStrID, UINT nFlags, UINT fMask, UINT fType, UINT fState,
                                    UINT nBitmap, UINT nBmpChecked, UINT nBmpUnChecked)
{
    // When several records share the identifier, only the first changes. An unknown identifier
    // changes nothing and still returns 1.
    if (CDropMenuItem* item = ItemById(nID)) {
        if (nStrID)
            item->m_nStrID = nStrID;
        if (nFlags)
            item->m_nFlags = nFlags;
        // Bits are added and never cleared: MIIM_STATE (0x0001) on a mask of 0x0012 gives 0x0013.
        if (fMask)
            item->m_fMask |= fMask;
        if (fType)
            item->m_fType |= fType;
        // Zero is a real state (enabled, unchecked), so it must replace too; callers pass the
        // whole state, not a change to it.
        item->m_fState = fState;
        if (nBitmap)
            item->m_nBitmap = nBitmap;
        if (nBmpChecked)
            item->m_nBmpChecked = nBmpChecked;
        if (nBmpUnChecked)
            item->m_nBmpUnChecked = nBmpUnChecked;
    }
    return 1;
}

BYTE CDropMenuTable::GetNumberMenuObjectElement() const
{
    // Counted up to the most a menu is built from, never wrapped round.
    return static_cast<BYTE>(std::min(GetCount(), kMaxItems));
}

CDropMenuItem* CDropMenuTable::GetItem(int index) const
{
    // The negative test also serves ItemById, which passes on the -1 of GetMenuItemIndex and so
    // gets null for an unknown identifier.
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_items[index];
}

int CDropMenuTable::GetMenuItemIndex(UINT nID) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_items[i]->m_nID == nID)
            return i;
    return -1;
}

CDropMenuItem* CDropMenuTable::ItemById(UINT nID) const
{
    return GetItem(GetMenuItemIndex(nID));
}

// The getters by index and by identifier are overloads that differ only in int against UINT, so
// the argument's type picks the lookup: 5 asks for the sixth record, 5u for the record with
// identifier 5.
#define OST_BY_INDEX(name, field, missing)                                                                    \
    UINT CDropMenuTable::name(int index) const                                                                \
    {                                                                                                         \
        const CDropMenuItem* item = GetItem(index);                                                           \
        return item ? item->field : (missing);                                                                \
    }

#define OST_BY_ID(name, field)                                                                                \
    UINT CDropMenuTable::name(UINT nID) const                                                                 \
    {                                                                                                         \
        const CDropMenuItem* item = ItemById(nID);                                                            \
        return item ? item->field : kNone;                                                                    \
    }

OST_BY_INDEX(GetMenuItemHandle, m_hMenu, kNone)
OST_BY_INDEX(GetSubMenuItemHandle, m_hSubMenu, kNone)
OST_BY_INDEX(GetMenuItemPosition, m_nPosition, kNone)
OST_BY_INDEX(GetMenuItemId, m_nID, kNone)
OST_BY_INDEX(GetMenuItemStrId, m_nStrID, kNone)
OST_BY_INDEX(GetMenuItemFlags, m_nFlags, kNone)
OST_BY_INDEX(GetMenuItemMask, m_fMask, kNone)
OST_BY_INDEX(GetMenuItemType, m_fType, kNone)
OST_BY_INDEX(GetMenuItemState, m_fState, kNone)
OST_BY_INDEX(GetMenuItemBitmap, m_nBitmap, 0u)
OST_BY_INDEX(GetMenuItemBmpChecked, m_nBmpChecked, 0u)
OST_BY_INDEX(GetMenuItemBmpUnChecked, m_nBmpUnChecked, 0u)

OST_BY_ID(GetMenuItemHandle, m_hMenu)
OST_BY_ID(GetMenuItemPosition, m_nPosition)
OST_BY_ID(GetMenuItemStrId, m_nStrID)
OST_BY_ID(GetMenuItemFlags, m_nFlags)
OST_BY_ID(GetMenuItemMask, m_fMask)
OST_BY_ID(GetMenuItemType, m_fType)
OST_BY_ID(GetMenuItemState, m_fState)
OST_BY_ID(GetMenuItemBitmap, m_nBitmap)
OST_BY_ID(GetMenuItemBmpChecked, m_nBmpChecked)
OST_BY_ID(GetMenuItemBmpUnChecked, m_nBmpUnChecked)

#undef OST_BY_INDEX
#undef OST_BY_ID

void CDropMenuTable::SetMenuItemHandle(HMENU hMenu)
{
    if (GetCount() > 0)
        m_items[0]->m_hMenu = hMenu;
}

void CDropMenuTable::SetMenuItemHandle(int index, HMENU hSub)
{
    CDropMenuItem* item = GetItem(index);
    if (!item)
        return;
    // The old handle is read before it is overwritten, since the children are found by it. If
    // record 2 has sub-menu 50 and records 3 and 4 name menu 50, passing 90 makes both name 90.
    // Records before the index are not searched for it.
    const HMENU old = item->m_hSubMenu;
    item->m_hSubMenu = hSub;
    if (item->m_hMenu == 0)
        for (int i = 0; i <= index; ++i)
            m_items[i]->m_hMenu = m_hControlMenu;
    for (int i = index + 1; i < GetCount(); ++i)
        if (m_items[i]->m_hMenu == old)
            m_items[i]->m_hMenu = hSub;
}

// --- model -----------------------------------------------------------------------------------

CDropMenuModel::CDropMenuModel()
{
    m_top = CreatePopupMenu();
}

CDropMenuModel::~CDropMenuModel()
{
    // A released number may be reserved again, so a handle kept from a destroyed model can come to
    // name another menu.
    for (const auto& [handle, items] : m_menus)
        ReleaseMenuHandle(handle);
}

HMENU CDropMenuModel::CreatePopupMenu()
{
    const HMENU handle = ReserveMenuHandle();
    // The lookup itself creates the empty item list, and from then on IsMenu accepts the handle.
    if (handle != 0)
        m_menus[handle];
    return handle;
}

const std::vector<DropMenuEntry>* CDropMenuModel::GetItems(HMENU menu) const
{
    // Map elements stay in place, so the pointer survives the creation of further menus; inserting
    // into this menu can move the entries it leads to.
    const auto it = m_menus.find(menu);
    return it == m_menus.end() || menu == 0 ? nullptr : &it->second;
}

bool CDropMenuModel::InsertByCommand(HMENU menu, UINT beforeId, const DropMenuEntry& entry)
{
    // Tested first because m_menus[menu] would otherwise create a menu under a handle that was
    // never reserved, and the destructor would release it.
    if (!IsMenu(menu))
        return false;
    std::vector<DropMenuEntry>& items = m_menus[menu];
    // Separators and pop-up items are passed over even when their identifier matches. Without a
    // match the search ends at end(), which makes the insert an append.
    const auto at = std::find_if(items.begin(), items.end(), [&](const DropMenuEntry& e) {
        return e.id == beforeId && !(e.type & MFT_SEPARATOR) && e.subMenu == 0;
    });
    items.insert(at, entry);
    return true;
}

bool CDropMenuModel::InsertByPosition(HMENU menu, UINT position, const DropMenuEntry& entry)
{
    if (!IsMenu(menu))
        return false;
    std::vector<DropMenuEntry>& items = m_menus[menu];
    // With three entries, position 1 makes the new entry the second, and 3 or more appends it.
    if (position >= items.size())
        items.push_back(entry);
    else
        items.insert(items.begin() + position, entry);
    return true;
}

// --- building ------------------------------------------------------------------------------

namespace {

// The item a record makes, with the fields its mask names.
DropMenuEntry entryFor(const CDropMenuItem& r, int index)
{
    DropMenuEntry e;
    e.record = index;
    e.flags = r.m_nFlags;
    // A field the mask does not name keeps its DropMenuEntry default, so a record without MIIM_ID
    // makes an entry with identifier 0.
    if (r.m_fMask & MIIM_ID)
        e.id = r.m_nID;
    if (r.m_fMask & (MIIM_TYPE | MIIM_FTYPE))
        e.type = r.m_fType;
    if (r.m_fMask & MIIM_STATE)
        e.state = r.m_fState;
    // The type has to be set before this test, which reads it to leave separators without text.
    // MIIM_TYPE brings in both type and text, MIIM_FTYPE the type alone. A failed lookup leaves
    // the text empty.
    if ((r.m_fMask & (MIIM_TYPE | MIIM_STRING)) && !(e.type & MFT_SEPARATOR)) {
        CString text;
        if (platform::LookupString(r.m_nStrID, text))
            e.text = text.Left(kDropMenuTextLength);
    }
    if (e.type & MFT_OWNERDRAW)
        e.bitmap = r.m_nBitmap;
    return e;
}

} // namespace

int BuildDropMenu(CDropMenuTable& table, CDropMenuModel& model)
{
    // Must come before the SetMenuItemHandle calls, which read the control menu when they move a
    // top-level record.
    table.SetControlMenuHandle(model.GetTop());
    // A plain record 0 starts with sub-menu 0, so this call moves the later records whose menu is
    // 0 to the top menu. It also leaves the top handle in that record's m_hSubMenu, where a
    // rebuild looks for it.
    table.SetMenuItemHandle(0, model.GetTop());
    const int count = table.GetNumberMenuObjectElement();
    for (int i = 0; i < count; ++i) {
        const CDropMenuItem* record = table.GetItem(i);
        if (!(record->m_nFlags & MF_POPUP)) {
            DropMenuEntry entry = entryFor(*record, i);
            // Check-mark bitmaps go with an item that is not checked yet.
            if (!(record->m_fState & MFS_CHECKED) && record->m_nBmpChecked != 0) {
                entry.bmpChecked = record->m_nBmpChecked;
                entry.bmpUnchecked = record->m_nBmpUnChecked;
            }
            // The record's own identifier marks the place. Normally no entry has it yet and the
            // item is appended; a second record with the same identifier lands before the first.
            model.InsertByCommand(record->m_hMenu, record->m_nID, entry);
        } else {
            const HMENU sub = model.CreatePopupMenu();
            // Done before the walk reaches the children, so that their m_hMenu already names the
            // real menu when they are inserted.
            table.SetMenuItemHandle(i, sub);
            DropMenuEntry entry = entryFor(*record, i);
            // Without MIIM_SUBMENU the new menu still exists and takes its children, but no entry
            // leads to it.
            if (record->m_fMask & MIIM_SUBMENU)
                entry.subMenu = sub;
            model.InsertByPosition(record->m_hMenu, record->m_nPosition, entry);
        }
    }
    return 1;
}

int RebuildDropMenu(CDropMenuTable& table, CDropMenuModel& model)
{
    table.SetControlMenuHandle(model.GetTop());
    // Record 0 gets the new top menu directly. The next call finds the other top-level records by
    // the old top handle that the last build left in a plain record 0.
    table.SetMenuItemHandle(model.GetTop());
    table.SetMenuItemHandle(0, model.GetTop());
    return BuildDropMenu(table, model);
}

int DropMenuBitmapWidth(int bitmapWidth)
{
    return bitmapWidth >= 1 && bitmapWidth <= 64 ? bitmapWidth : 16;
}
