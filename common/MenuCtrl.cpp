/*
 * Turns a menu model with numeric handles and command numbers into real wxMenu items, and lets
 * callers read and change items through MENUITEMINFO records. A build fills the model from the
 * owner table, then Realise discards the present items and Populate remakes them recursively,
 * noting which wxMenu stands for which handle. Commands too large to serve directly as item ids
 * get reserved ones, and the two id maps translate in both directions. The functions in namespace
 * framlet take those translations as optional callbacks, so they also work on a plain wxMenu.
 */
#include "common/MenuCtrl.h"

#include "common/ResourceImages.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <wx/artprov.h>
#include <wx/windowid.h>

using platform::wx::FromWx;
using platform::wx::ToWx;

CMenuCtrl::CMenuCtrl(CDropMenuTable* owner)
    : m_pOwner(owner)
    , m_model(std::make_unique<CDropMenuModel>())
{
    // Registers this menu under the top handle, so FromHandle and HandleOf already work before the
    // first build.
    m_menus[m_model->GetTop()] = this;
}

CMenuCtrl::~CMenuCtrl()
{
    for (const auto& [command, item] : m_itemIds)
        wxIdManager::UnreserveId(item, 1);
}

// Command 0x7FFE is used as it is, while 0x8003 gets a reserved id that ToCommand turns back into
// 0x8003. Reserved ids are negative in wx, so they do not clash with commands passed through. The
// id is remembered, so a rebuilt menu uses the same one for the same command.
int CMenuCtrl::ToItemId(UINT command)
{
    if (command < 0x7FFF)
        return static_cast<int>(command);
    const auto it = m_itemIds.find(command);
    if (it != m_itemIds.end())
        return it->second;
    const int item = wxIdManager::ReserveId(1);
    m_itemIds[command] = item;
    m_commands[item] = command;
    return item;
}

UINT CMenuCtrl::ToCommand(int itemId) const
{
    const auto it = m_commands.find(itemId);
    return it == m_commands.end() ? static_cast<UINT>(itemId) : it->second;
}

HMENU CMenuCtrl::GetSafeHmenu() const
{
    return m_model->GetTop();
}

// Knows only the menus made by the latest Realise, and this one; others give 0.
HMENU CMenuCtrl::HandleOf(const wxMenu* menu) const
{
    for (const auto& [handle, m] : m_menus)
        if (m == menu)
            return handle;
    return 0;
}

wxMenu* CMenuCtrl::FromHandle(HMENU handle) const
{
    const auto it = m_menus.find(handle);
    return it == m_menus.end() ? nullptr : it->second;
}

// A null owner keeps the one given earlier; with none at all the menu stays untouched and the
// result is 1.
int CMenuCtrl::BuildMenu(CDropMenuTable* owner)
{
    if (owner)
        m_pOwner = owner;
    if (!m_pOwner)
        return 1;
    const int result = BuildDropMenu(*m_pOwner, *m_model);
    Realise();
    return result;
}

int CMenuCtrl::RebuildMenu(CDropMenuTable* owner)
{
    if (owner)
        m_pOwner = owner;
    if (!m_pOwner)
        return 1;
    // The new handles are taken while the old ones are still held, so that
    // no new menu can carry the number of an old one that records still name.
    auto model = std::make_unique<CDropMenuModel>();
    const int result = RebuildDropMenu(*m_pOwner, *model);
    // The swap has to precede Realise, which reads the handles and entries from m_model.
    m_model = std::move(model);
    Realise();
    return result;
}

wxBitmap CMenuCtrl::ScaleToCheckMark(const wxBitmap& bitmap)
{
    if (!bitmap.IsOk())
        return wxBitmap();
    wxImage image = bitmap.ConvertToImage();
    // Keeps at most the top left 16 by 16 pixels, then scales that part to the platform's menu
    // icon size, or to 16 where the platform names none.
    image = image.GetSubImage(wxRect(0, 0, std::min(16, image.GetWidth()), std::min(16, image.GetHeight())));
    const wxSize check = wxArtProvider::GetSizeHint(wxART_MENU);
    image.Rescale(check.x > 0 ? check.x : 16, check.y > 0 ? check.y : 16, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(image);
}

void CMenuCtrl::Realise()
{
    // Destroying an item deletes its submenu as well, which leaves the pointers in m_menus stale;
    // the map is therefore cleared before anything looks a menu up again.
    while (GetMenuItemCount() > 0)
        Destroy(FindItemByPosition(0));
    m_menus.clear();
    m_menus[m_model->GetTop()] = this;
    Populate(this, m_model->GetTop());
}

void CMenuCtrl::Populate(wxMenu* menu, HMENU handle)
{
    const std::vector<DropMenuEntry>* items = m_model->GetItems(handle);
    if (!items)
        return;
    const wxSize iconSize = wxArtProvider::GetSizeHint(wxART_MENU);
    for (const DropMenuEntry& e : *items) {
        if (e.type & MFT_SEPARATOR) {
            menu->AppendSeparator();
            continue;
        }
        wxMenu* sub = nullptr;
        // An entry whose handle the model does not know becomes an ordinary item without a
        // submenu.
        if (e.subMenu != 0 && m_model->IsMenu(e.subMenu)) {
            sub = new wxMenu;
            m_menus[e.subMenu] = sub;
            Populate(sub, e.subMenu);
        }
        // wx fixes an item's kind when it is made, so this is decided first. An entry with its own
        // check bitmap stays a normal item and shows that bitmap instead of a tick.
        const bool checkable =
            !sub && e.bmpChecked == 0 && ((e.state & MFS_CHECKED) || (e.type & MFT_RADIOCHECK));
        auto* item = new wxMenuItem(menu, ToItemId(e.id), ToWx(e.text), wxString(),
                                    checkable ? wxITEM_CHECK : wxITEM_NORMAL, sub);
        if (!checkable) {
            if ((e.type & MFT_OWNERDRAW) && e.bitmap != 0) {
                // The item's bitmap, in a strip as wide as the bitmap (16
                // when it is wider than 64) and as high as a menu icon.
                const wxImage source = framlet::LoadImageResource(e.bitmap);
                if (source.IsOk()) {
                    const int w = DropMenuBitmapWidth(source.GetWidth());
                    const int h = iconSize.y > 0 ? iconSize.y : 16;
                    wxImage strip(w, h);
                    strip.InitAlpha();
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            // The source repeats where the strip is larger and is cut where it is
                            // smaller: a 16 by 16 bitmap in a strip 20 high shows its rows 0 to 3
                            // again in rows 16 to 19.
                            const int sx = x % source.GetWidth();
                            const int sy = y % source.GetHeight();
                            strip.SetRGB(x, y, source.GetRed(sx, sy), source.GetGreen(sx, sy), source.GetBlue(sx, sy));
                            strip.SetAlpha(x, y, source.HasAlpha() ? source.GetAlpha(sx, sy) : 255);
                        }
                    item->SetBitmap(wxBitmap(strip));
                }
            } else if (e.bmpChecked != 0) {
                m_bmpChecked = ScaleToCheckMark(framlet::LoadBitmapResource(e.bmpChecked));
                m_bmpUnchecked = ScaleToCheckMark(framlet::LoadBitmapResource(e.bmpUnchecked));
                if (m_bmpUnchecked.IsOk())
                    item->SetBitmap(m_bmpUnchecked);
            }
        }
        // From here on the menu owns the item, and the item owns its submenu.
        menu->Append(item);
        if (checkable)
            item->Check((e.state & MFS_CHECKED) != 0);
        // For owner-drawn entries flags must equal MF_GRAYED exactly; a combination with other
        // bits does not grey the item here.
        const bool greyed = (e.state & MFS_GRAYED) || ((e.type & MFT_OWNERDRAW) && e.flags == MF_GRAYED);
        if (greyed)
            item->Enable(false);
    }
}

// --- item information ----------------------------------------------------------------------

namespace framlet {

namespace {

wxMenuItem* findItem(wxMenu* menu, UINT item, BOOL byPosition, const MenuIdMap& ids)
{
    if (!menu)
        return nullptr;
    // A position counts only this menu's own items and is checked against their number; an id is
    // also searched for in submenus.
    if (byPosition)
        return item < menu->GetMenuItemCount() ? menu->FindItemByPosition(item) : nullptr;
    return menu->FindItem(ids.toItem ? ids.toItem(item) : static_cast<int>(item));
}

} // namespace

BOOL GetMenuItemInfo(wxMenu* menu, UINT item, MENUITEMINFO* info, BOOL byPosition, const MenuHandleFn& handleOf,
                     const MenuIdMap& ids)
{
    if (!info)
        return FALSE;
    *info = MENUITEMINFO();
    info->cbSize = 48;
    info->fMask = MIIM_ID | MIIM_SUBMENU | MIIM_TYPE | MIIM_DATA;
    info->fType = 0;
    // The record is reset whatever the caller put in it, even when no item is found. Check marks
    // and greying are not reported, which is why fMask leaves out MIIM_STATE.
    info->fState = MFS_DEFAULT;
    wxMenuItem* found = findItem(menu, item, byPosition, ids);
    if (!found)
        return FALSE;
    info->wID = ids.toCommand ? ids.toCommand(found->GetId()) : static_cast<UINT>(found->GetId());
    // Without a handleOf callback a submenu is reported as 0, the same as no submenu.
    info->hSubMenu = found->GetSubMenu() && handleOf ? handleOf(found->GetSubMenu()) : 0;
    if (found->IsSeparator()) {
        info->fType = MFT_SEPARATOR;
    } else {
        info->fType = found->GetKind() == wxITEM_RADIO ? MFT_RADIOCHECK : MFT_STRING;
        // The label comes with its & mnemonics and any accelerator after a tab, and cch counts
        // them too.
        info->dwTypeData = CString(FromWx(found->GetItemLabel()).c_str());
        info->cch = static_cast<UINT>(info->dwTypeData.GetLength());
    }
    info->dwItemData = 0;
    return TRUE;
}

// Changes only the parts that fMask names. The id is set first, so an item remade further down
// already carries the new one.
BOOL SetMenuItemInfo(wxMenu* menu, UINT item, const MENUITEMINFO* info, BOOL byPosition, const MenuIdMap& ids)
{
    if (!info)
        return FALSE;
    wxMenuItem* found = findItem(menu, item, byPosition, ids);
    if (!found)
        return FALSE;
    if (info->fMask & MIIM_ID)
        found->SetId(ids.toItem ? ids.toItem(info->wID) : static_cast<int>(info->wID));
    if ((info->fMask & (MIIM_TYPE | MIIM_STRING)) && !found->IsSeparator())
        found->SetItemLabel(ToWx(info->dwTypeData));
    if (info->fMask & MIIM_STATE) {
        const bool checked = (info->fState & MFS_CHECKED) != 0;
        if (checked && !found->IsCheckable() && !found->IsSeparator() && !found->IsSubMenu()) {
            // An item becomes checkable by being made again in its place.
            wxMenu* parent = found->GetMenu();
            size_t pos = 0;
            const wxMenuItemList& items = parent->GetMenuItems();
            for (auto it = items.begin(); it != items.end() && *it != found; ++it)
                ++pos;
            // Copies id, label and help while the old item still exists, because Destroy deletes
            // it. Pointers to the old item held elsewhere are invalid afterwards.
            auto* replacement = new wxMenuItem(parent, found->GetId(), found->GetItemLabel(), found->GetHelp(),
                                               wxITEM_CHECK);
            parent->Destroy(found);
            parent->Insert(pos, replacement);
            found = replacement;
        }
        if (found->IsCheckable())
            found->Check(checked);
        // MIIM_STATE sets check and greying together: a state of MFS_CHECKED alone also enables an
        // item that was grey.
        found->Enable(!(info->fState & MFS_GRAYED));
    }
    return TRUE;
}

} // namespace framlet
