// The item table of a drop-menu button and the menus it builds.
#include "common/DropMenuTable.h"

#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Asks for identifier, type, state and sub-menu together. Tests that want an item to take fewer
// fields pass a smaller mask.
constexpr UINT kMask = MIIM_ID | MIIM_TYPE | MIIM_STATE | MIIM_SUBMENU;

// Menu records hold only these identifiers; the expected lists in the tests use the texts.
const platform::StringEntry kTexts[] = {
    {61001, "&Open"},     {61002, "Recent"},    {61003, "First file"}, {61004, "Second file"},
    {61005, "E&xit"},     {61006, "Renamed"},   {61007, "Tools"},
};
// Built at namespace scope so that the texts are registered before the tests run. It is declared
// after kTexts because it reads that array.
const platform::StringTableRegistrar kRegistrar(kTexts);

// Text and identifier of every item of a menu, "-" for a separator, ">"
// before a pop-up item's text.
std::vector<std::string> itemsOf(const CDropMenuModel& model, HMENU menu)
{
    std::vector<std::string> out;
    // An unknown menu gives a null pointer, which the helper turns into an empty list, so a
    // comparison fails instead of crashing.
    const std::vector<DropMenuEntry>* items = model.GetItems(menu);
    if (!items)
        return out;
    for (const DropMenuEntry& e : *items) {
        if (e.type & MFT_SEPARATOR)
            out.push_back("-");
        else {
            std::string item = e.subMenu ? ">" : "";
            item += e.text.c_str();
            item += '#';
            item += std::to_string(e.id);
            out.push_back(item);
        }
    }
    return out;
}

HMENU subMenuOf(const CDropMenuModel& model, HMENU menu, size_t index)
{
    // The menu must be known to the model, since the pointer is not checked. An index past the end
    // throws and fails the test.
    return model.GetItems(menu)->at(index).subMenu;
}

// A file menu: Open, a Recent pop-up with two files, a separator, Exit.
HMENU fillFileMenu(CDropMenuTable& table)
{
    // The arguments are the parent menu, position, identifier, text identifier, flags, mask, type,
    // state and three bitmaps. A parent of 0 stands for the top menu.
    table.AddMenuItem(0, 0, 1, 61001, 0, kMask, MFT_STRING, 0, 0, 0, 0);
    // Adding a pop-up record returns a handle, and its children name it as their parent. The
    // handle is provisional until a build puts the real menu in its place.
    const HMENU recent = table.AddMenuItem(0, 1, 2, 61002, MF_POPUP, kMask, MFT_STRING, 0, 0, 0, 0);
    table.AddMenuItem(recent, 0, 3, 61003, 0, kMask, MFT_STRING, 0, 0, 0, 0);
    table.AddMenuItem(recent, 0, 4, 61004, 0, kMask, MFT_STRING, 0, 0, 0, 0);
    // The separator asks for its type alone, since it has neither identifier nor text.
    table.AddMenuItem(0, 0, 0, 0, 0, MIIM_TYPE, MFT_SEPARATOR, 0, 0, 0, 0);
    table.AddMenuItem(0, 0, 5, 61005, 0, kMask, MFT_STRING, 0, 0, 0, 0);
    return recent;
}

TEST(DropMenuTable, PopUpRecordsGetDistinctProvisionalHandles)
{
    CDropMenuTable table;
    // Only pop-up records get a handle; an ordinary item answers 0.
    EXPECT_EQ(table.AddMenuItem(0, 0, 1, 61001, 0, kMask, 0, 0, 0, 0, 0), 0u);
    std::set<HMENU> handles;
    for (int i = 0; i < 50; ++i) {
        const HMENU h = table.AddMenuItem(0, 0, 100 + i, 61002, MF_POPUP, kMask, 0, 0, 0, 0, 0);
        EXPECT_NE(h, 0u);
        // This value is what the getters return outside the table, so a handle equal to it could
        // not be told from a failed lookup.
        EXPECT_NE(h, 0xFFFFFFFFu);
        handles.insert(h);
    }
    EXPECT_EQ(handles.size(), 50u) << "two pop-up records share a provisional handle";
    // The last of the fifty records has identifier 100 + 49 = 149.
    EXPECT_EQ(table.GetLastItem()->m_nID, 149u);

    // A model's menus never take a handle that a record still holds.
    CDropMenuModel model;
    EXPECT_EQ(handles.count(model.GetTop()), 0u);
    EXPECT_EQ(handles.count(model.CreatePopupMenu()), 0u);
}

TEST(DropMenuTable, GettersAnswerMinusOneOrZeroOutsideTheTable)
{
    CDropMenuTable table;
    fillFileMenu(table);
    const int n = table.GetCount();
    ASSERT_EQ(n, 6);
    EXPECT_EQ(table.GetNumberMenuObjectElement(), 6);

    const UINT none = 0xFFFFFFFFu;
    // n is the first index past the end. Both values are int, which selects the getters that work
    // by index.
    for (int index : {n, -1}) {
        EXPECT_EQ(table.GetMenuItemHandle(index), none);
        EXPECT_EQ(table.GetSubMenuItemHandle(index), none);
        EXPECT_EQ(table.GetMenuItemPosition(index), none);
        EXPECT_EQ(table.GetMenuItemId(index), none);
        EXPECT_EQ(table.GetMenuItemStrId(index), none);
        EXPECT_EQ(table.GetMenuItemFlags(index), none);
        EXPECT_EQ(table.GetMenuItemMask(index), none);
        EXPECT_EQ(table.GetMenuItemType(index), none);
        EXPECT_EQ(table.GetMenuItemState(index), none);
        EXPECT_EQ(table.GetMenuItemBitmap(index), 0u);
        EXPECT_EQ(table.GetMenuItemBmpChecked(index), 0u);
        EXPECT_EQ(table.GetMenuItemBmpUnChecked(index), 0u);
    }
    // Being unsigned, this selects the getters that search by identifier. No record carries 999.
    const UINT missing = 999;
    EXPECT_EQ(table.GetMenuItemIndex(missing), -1);
    EXPECT_EQ(table.GetMenuItemHandle(missing), none);
    EXPECT_EQ(table.GetMenuItemPosition(missing), none);
    EXPECT_EQ(table.GetMenuItemStrId(missing), none);
    EXPECT_EQ(table.GetMenuItemFlags(missing), none);
    EXPECT_EQ(table.GetMenuItemMask(missing), none);
    EXPECT_EQ(table.GetMenuItemType(missing), none);
    EXPECT_EQ(table.GetMenuItemState(missing), none);
    // By identifier the bitmap getters answer all ones for a missing record, whereas by index they
    // answer 0 outside the table.
    EXPECT_EQ(table.GetMenuItemBitmap(missing), none);
    EXPECT_EQ(table.GetMenuItemBmpChecked(missing), none);
    EXPECT_EQ(table.GetMenuItemBmpUnChecked(missing), none);

    // Inside the table, by index and by identifier alike.
    EXPECT_EQ(table.GetMenuItemStrId(5u), 61005u);
    EXPECT_EQ(table.GetMenuItemFlags(1), MF_POPUP);
    // Identifier 4 belongs to the fourth record, index 3, so identifiers and indexes must not be
    // mixed.
    EXPECT_EQ(table.GetMenuItemIndex(4u), 3);
}

TEST(DropMenuBuild, PopUpChildrenGoToTheSubMenuAndLaterItemsToTheTop)
{
    CDropMenuTable table;
    fillFileMenu(table);
    CDropMenuModel model;
    EXPECT_EQ(BuildDropMenu(table, model), 1);

    EXPECT_EQ(itemsOf(model, model.GetTop()),
              (std::vector<std::string>{"&Open#1", ">Recent#2", "-", "E&xit#5"}));
    // The pop-up is the second top-level item, so its sub-menu is read from index 1.
    const HMENU recent = subMenuOf(model, model.GetTop(), 1);
    EXPECT_TRUE(model.IsMenu(recent));
    EXPECT_EQ(itemsOf(model, recent), (std::vector<std::string>{"First file#3", "Second file#4"}));
    // The records now name the real menus.
    EXPECT_EQ(table.GetSubMenuItemHandle(1), recent);
    // Record 2 was added under the provisional handle. The build must change the parent of the
    // children along with the pop-up's own record, or the two would no longer agree.
    EXPECT_EQ(table.GetMenuItemHandle(2), recent);
    EXPECT_EQ(table.GetMenuItemHandle(5), model.GetTop());
}

TEST(DropMenuBuild, TableStartingWithAPopUpLosesItsLaterTopLevelItems)
{
    CDropMenuTable table;
    const HMENU tools = table.AddMenuItem(0, 0, 7, 61007, MF_POPUP, kMask, MFT_STRING, 0, 0, 0, 0);
    table.AddMenuItem(tools, 0, 3, 61003, 0, kMask, MFT_STRING, 0, 0, 0, 0);
    table.AddMenuItem(0, 0, 5, 61005, 0, kMask, MFT_STRING, 0, 0, 0, 0);
    CDropMenuModel model;
    BuildDropMenu(table, model);
    EXPECT_EQ(itemsOf(model, model.GetTop()), (std::vector<std::string>{">Tools#7"}));
    EXPECT_EQ(itemsOf(model, subMenuOf(model, model.GetTop(), 0)), (std::vector<std::string>{"First file#3"}));
}

TEST(DropMenuBuild, ItemsGoBeforeAnItemOfTheSameCommandAndPopUpsToTheirPosition)
{
    CDropMenuTable table;
    table.AddMenuItem(0, 0, 1, 61001, 0, kMask, MFT_STRING, 0, 0, 0, 0);
    table.AddMenuItem(0, 0, 5, 61005, 0, kMask, MFT_STRING, 0, 0, 0, 0);
    table.AddMenuItem(0, 0, 1, 61006, 0, kMask, MFT_STRING, 0, 0, 0, 0);  // before "&Open"
    table.AddMenuItem(0, 1, 7, 61007, MF_POPUP, kMask, MFT_STRING, 0, 0, 0, 0);
    table.AddMenuItem(0, 99, 8, 61002, MF_POPUP, kMask, MFT_STRING, 0, 0, 0, 0);  // beyond: at the end
    CDropMenuModel model;
    BuildDropMenu(table, model);
    // Plain items are added at the end unless their command exists, giving Renamed, Open, Exit.
    // Tools then goes in at position 1, ahead of Open, and position 99 puts Recent last. The
    // positions of plain items play no part here.
    EXPECT_EQ(itemsOf(model, model.GetTop()),
              (std::vector<std::string>{"Renamed#1", ">Tools#7", "&Open#1", "E&xit#5", ">Recent#8"}));
}

TEST(DropMenuBuild, MaskDecidesWhichFieldsAnItemTakes)
{
    CDropMenuTable table;
    // The two state bits must both reach the menu, which shows that states are combined and not
    // chosen from.
    table.AddMenuItem(0, 0, 1, 61001, 0, kMask, MFT_STRING, MFS_GRAYED | MFS_CHECKED, 0, 0, 0);
    // With MIIM_STRING alone the identifier, the radio type and the checked state given here must
    // not reach the menu.
    table.AddMenuItem(0, 0, 2, 61002, 0, MIIM_STRING, MFT_RADIOCHECK, MFS_CHECKED, 0, 0, 0);
    // Three different numbers for the bitmap, checked mark and unchecked mark show whether each
    // lands in its own field.
    table.AddMenuItem(0, 0, 3, 61003, 0, kMask, MFT_OWNERDRAW, 0, 501, 502, 503);
    CDropMenuModel model;
    BuildDropMenu(table, model);
    const std::vector<DropMenuEntry>& items = *model.GetItems(model.GetTop());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].state, MFS_GRAYED | MFS_CHECKED);
    EXPECT_EQ(items[0].bmpChecked, 0u) << "a checked item keeps the system's check mark";
    // Only the text was asked for.
    EXPECT_EQ(items[1].id, 0u);
    EXPECT_EQ(items[1].type, MFT_STRING);
    EXPECT_EQ(items[1].state, 0u);
    EXPECT_STREQ(items[1].text.c_str(), "Recent");
    // An owner-drawn item keeps its bitmap; an unchecked item its check marks.
    EXPECT_EQ(items[2].bitmap, 501u);
    EXPECT_EQ(items[2].bmpChecked, 502u);
    EXPECT_EQ(items[2].bmpUnchecked, 503u);
}

TEST(DropMenuBuild, LongTextsAreCutTo79Characters)
{
    // The string is a named variable because the entry below keeps only a pointer to its
    // characters, which must stay valid while the table is used.
    const std::string longText(120, 'x');
    // This identifier is not among the shared texts, so the long text does not replace one that
    // other tests expect.
    const platform::StringEntry entry[] = {{61099, longText.c_str()}};
    platform::RegisterStrings(entry);
    CDropMenuTable table;
    table.AddMenuItem(0, 0, 1, 61099, 0, kMask, MFT_STRING, 0, 0, 0, 0);
    CDropMenuModel model;
    BuildDropMenu(table, model);
    EXPECT_EQ(model.GetItems(model.GetTop())->at(0).text.GetLength(), 79);
}

TEST(DropMenuBuild, ModifiedItemShowsAfterRebuildAndSubMenusKeepTheirChildren)
{
    CDropMenuTable table;
    fillFileMenu(table);
    CDropMenuModel first;
    BuildDropMenu(table, first);

    // The record is found by identifier 1, which is index 0 in the checks below. The text and
    // state change, while the mask passed as 0 leaves the stored mask whole.
    table.ModifyMenuItem(1, 61006, 0, 0, 0, MFS_GRAYED, 0, 0, 0);
    EXPECT_EQ(table.GetMenuItemState(0), MFS_GRAYED);
    EXPECT_EQ(table.GetMenuItemMask(0), kMask) << "a zero mask adds nothing";
    // Modifying an identifier no record has changes nothing.
    table.ModifyMenuItem(999, 61006, MF_GRAYED, 0, 0, 0, 0, 0, 0);

    CDropMenuModel second;
    // The first build left real handles in the records. The rebuild has to carry the children from
    // those to the new sub-menu, otherwise Recent would be empty in the second model.
    RebuildDropMenu(table, second);
    EXPECT_EQ(itemsOf(second, second.GetTop()),
              (std::vector<std::string>{"Renamed#1", ">Recent#2", "-", "E&xit#5"}));
    EXPECT_EQ(second.GetItems(second.GetTop())->at(0).state, MFS_GRAYED);
    const HMENU recent = subMenuOf(second, second.GetTop(), 1);
    EXPECT_EQ(itemsOf(second, recent), (std::vector<std::string>{"First file#3", "Second file#4"}));
    // A different handle shows that the second model made its own sub-menu and did not reuse the
    // first one's.
    EXPECT_NE(recent, subMenuOf(first, first.GetTop(), 1));
}

TEST(DropMenuTable, SetMenuItemHandleOutsideTheTableDoesNothing)
{
    CDropMenuTable table;
    fillFileMenu(table);
    // Six records end at index 5, so 6 is just past the end. The loop below checks that no record
    // took the value as its parent or its sub-menu.
    table.SetMenuItemHandle(6, 1234u);
    table.SetMenuItemHandle(-1, 1234u);
    for (int i = 0; i < table.GetCount(); ++i) {
        EXPECT_NE(table.GetMenuItemHandle(i), 1234u);
        EXPECT_NE(table.GetSubMenuItemHandle(i), 1234u);
    }
    table.ClearMenuObjectElement();
    EXPECT_EQ(table.GetCount(), 0);
    // An empty table has no last record and answers null, so callers must check before using the
    // pointer.
    EXPECT_EQ(table.GetLastItem(), nullptr);
    table.SetMenuItemHandle(1234u);  // no record 0: nothing
}

TEST(DropMenuTable, MoreThan255RecordsBuild255InsteadOfNone)
{
    CDropMenuTable table;
    // The identifiers run from 1000 to 1255 without repeats, so no item is placed before another
    // of the same command.
    for (int i = 0; i < 256; ++i)
        table.AddMenuItem(0, 0, 1000 + i, 61001, 0, kMask, MFT_STRING, 0, 0, 0, 0);
    // The count stops at 255. In eight bits 256 would read as 0 and the menu would come out empty.
    EXPECT_EQ(table.GetNumberMenuObjectElement(), 255);
    CDropMenuModel model;
    BuildDropMenu(table, model);
    EXPECT_EQ(model.GetItems(model.GetTop())->size(), 255u);
}

TEST(DropMenuTable, BitmapWidthOfOwnerDrawnItems)
{
    // Widths from 1 to 64 are used as given, with both ends included. Anything outside, such as 0,
    // 65 or -3, falls back to 16.
    const std::pair<int, int> cases[] = {{0, 16}, {1, 1}, {20, 20}, {64, 64}, {65, 16}, {-3, 16}};
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(DropMenuBitmapWidth(given), expected) << given;
}

} // namespace
