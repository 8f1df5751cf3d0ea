// The row window's popups without a display: the command and item tables,
// which menu a right click opens, and the rules that prepare each popup.
#include "app/viewer/RowContextMenus.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace rowmenus;

// Flattens one level of a menu for comparison with a literal list. Separators become "-", so a
// single EXPECT_EQ checks the labels, their order and the grouping. Children of a popup are not
// visited; pass their own list for that.
std::vector<std::string> Texts(const std::vector<SMenuItem>& items)
{
    std::vector<std::string> out;
    for (const SMenuItem& item : items)
        out.push_back(item.IsSeparator() ? "-" : item.text.c_str());
    return out;
}

// Looks only at the top level and needs the label exactly as stored, including the "&" of the
// access key. The result points into the menu's own item list, so it is good only while that model
// lives and its items stay put. A label that matches no popup gives nullptr, which callers use to
// show that a popup was removed.
const SMenuItem* Child(const CMenuModel& menu, const char* popup)
{
    for (const SMenuItem& item : menu.Items())
        if (item.popup && item.text == popup)
            return &item;
    return nullptr;
}

// Checks the two tables for duplicate ids and for lookups that agree in both directions.
TEST(RowMenuTables, EveryCommandAndItemOnce)
{
    std::set<int> ids;
    for (const SCommand& command : CommandTable()) {
        // insert() reports false in second when the id was already in the set, so a command listed
        // twice fails here with its id printed.
        EXPECT_TRUE(ids.insert(command.id).second) << command.id;
        EXPECT_NE(std::string(command.text), "");
    }
    EXPECT_STREQ(CommandText(kBitOrderAllMsb), "All Fileds MSB --> LSB");
    EXPECT_STREQ(CommandText(kShowTransactions), "ShowTransactions");
    // An id outside the table must give nullptr rather than an empty string, so callers can tell
    // an unknown command from a text.
    EXPECT_EQ(CommandText(12345), nullptr);

    // Every Add and Insert id names exactly one item, and back.
    std::set<int> itemIds;
    // Sweeps 5 families, 32 codes and both actions, 320 combinations in all. Not every one has a
    // command, so the gaps are skipped below instead of being counted as failures.
    for (int family = 1; family <= 5; ++family)
        for (int code = 0; code < 32; ++code)
            for (bool insert : {false, true}) {
                const int id = ItemCommandId(family, code, insert);
                // A negative id means the combination has no command; looking it up would test
                // nothing.
                if (id < 0)
                    continue;
                // Two combinations sharing an id would make the reverse lookup ambiguous, since an
                // id can decode to only one action, family and code.
                EXPECT_TRUE(itemIds.insert(id).second) << id;
                const SItemCommand found = LookupItemCommand(id);
                EXPECT_EQ(found.action, insert ? kActionInsert : kActionAdd);
                EXPECT_EQ(found.family, family);
                EXPECT_EQ(found.code, code);
            }
    EXPECT_EQ(ItemCommandId(1, 0, false), -1) << "packet code 0 has no command";
    // The loop above would still pass if both functions shifted their numbering together. These
    // fixed ids pin the actual values: 33039 is code 9, and 33528 is family 2, code 29.
    EXPECT_EQ(LookupItemCommand(33039).code, 9);
    EXPECT_EQ(LookupItemCommand(33528).family, 2);
    EXPECT_EQ(LookupItemCommand(33528).code, 29);
    // An id that belongs to no item leaves both action and family at -1, so either field can serve
    // as the test for "not an item command".
    EXPECT_EQ(LookupItemCommand(1).action, -1);
    EXPECT_EQ(LookupItemCommand(1).family, -1);
}

TEST(RowMenuTables, CommandHook)
{
    EXPECT_EQ(LookupHook(kCopy).action, EHookAction::Copy);
    EXPECT_EQ(LookupHook(kSearch).paneCommand, 2565);
    EXPECT_EQ(LookupHook(kExpandAllTransfers).paneCommand, 2584);
    EXPECT_EQ(LookupHook(kBookmarks).action, EHookAction::ItemCommand);
    // A command with a high word comes from a control: not the hook's.
    EXPECT_EQ(LookupHook(0x10000u | kCopy).action, EHookAction::None);
    EXPECT_EQ(LookupHook(kColor).action, EHookAction::None);
    // Each device takes 17 consecutive ids from 34132 on: one for each of the 16 endpoints and a
    // last one, index 16, for all endpoints. Device 127, endpoint 15 is 34132 + 17 * 127 + 15 =
    // 36306, and index 16 gives 36307, the end of the range.
    EXPECT_EQ(EndpointFilterId(127, 15), 36306);
    EXPECT_EQ(EndpointFilterId(127, 16), kLastEndpointFilter);
    // The way back divides by the same 17: 34132 + 85 + 2 is 34219, which is device 5, endpoint 2.
    EXPECT_EQ(EndpointOfFilterId(34132 + 17 * 5 + 2), (std::pair<int, int>(5, 2)));
    // One past the last filter id; the result must be empty, not a device 128.
    EXPECT_FALSE(EndpointOfFilterId(36308));
}

// One SRightClick is changed step by step, so each case inherits the fields set before it. Moving
// or removing a case changes what the later ones test.
TEST(RowMenuChoice, WhichMenuARightClickOpens)
{
    SRightClick c;
    c.clientRight = 800;
    // On a row's decoded field.
    c.positionNull = false;
    c.rowItemHit = true;
    c.decodedField = true;
    // The client area is 800 wide and not scrolled, so its middle is at 400. This click lies in
    // the left half, yet the hit on a decoded field decides the menu.
    c.x = 300;
    EXPECT_EQ(ChooseContextMenu(c).menu, kDecodedFieldMenu);
    // On a cell: the trace's cell menu; the program editor's moves X.
    c.decodedField = false;
    c.elementHit = true;
    EXPECT_EQ(ChooseContextMenu(c).menu, kTraceCellMenu);
    // Only the viewer kind changes: the same cell hit now gives the program editor's menu and also
    // asks the caller to move the X cursor.
    c.viewerKind = 101;
    SClickOutcome program = ChooseContextMenu(c);
    EXPECT_EQ(program.menu, kProgramCellMenu);
    EXPECT_TRUE(program.moveXCursor);
    // On a row but no cell (the left margin): the trace viewer only moves Y.
    c.viewerKind = 100;
    c.elementHit = false;
    // The row hit is still set from the first case, so this is a click beside a row's cells, not
    // between rows.
    c.x = 10;
    SClickOutcome margin = ChooseContextMenu(c);
    EXPECT_EQ(margin.menu, kNoMenu);
    EXPECT_TRUE(margin.moveYCursor);
    // Between rows in the left half, not near any row's cells: Y moves.
    c.rowItemHit = false;
    c.x = 200;
    SClickOutcome between = ChooseContextMenu(c);
    EXPECT_EQ(between.menu, kNoMenu);
    EXPECT_TRUE(between.moveYCursor);
    EXPECT_TRUE(between.resetPosition);
    // In the right half: the background menu.
    c.x = 500;
    EXPECT_EQ(ChooseContextMenu(c).menu, kTraceBackgroundMenu);
    // Below every row: the background menu, but never in the margin.
    c.positionNull = true;
    // An x of 100 is in the left half, where a click between rows opened nothing. With a null
    // position the half no longer matters, only the margin does, and 28 still counts as margin.
    c.x = 100;
    EXPECT_EQ(ChooseContextMenu(c).menu, kTraceBackgroundMenu);
    c.x = 28;
    EXPECT_EQ(ChooseContextMenu(c).menu, kNoMenu);
    // Scrolled sideways, the half moves left.
    c.positionNull = false;
    // The same x of 200 opened no menu between rows while the view was unscrolled. The row and
    // cell hits are still off, so the scroll alone makes the difference.
    c.x = 200;
    c.horizontalScroll = 20;
    EXPECT_EQ(ChooseContextMenu(c).menu, kTraceBackgroundMenu);
}

TEST(RowMenuFiltering, DevicesAndEndpoints)
{
    CMenuModel menu = LoadMenu(kTraceBackgroundMenu);
    SBackgroundState state;
    state.filtering.port1Traffic = true;
    state.filtering.port1Hidden = true;
    state.filtering.sofPresent = true;
    // The braces hold the device address, its endpoints, and the endpoints whose filter is on.
    // Device 0 has just endpoint 0; device 127 has 0 and 15, with 15 filtered.
    state.filtering.devices = {{0, {0}, {}, false}, {127, {0, 15}, {15}, false}};
    PrepareBackgroundMenu(menu, state);
    const SMenuItem* filtering = Child(menu, "&Filtering");
    ASSERT_TRUE(filtering);
    // A model made from the popup's children restricts the checks below to the Filtering popup.
    CMenuModel f(filtering->children);
    // A check mark on a port means its traffic is hidden, not shown.
    EXPECT_TRUE(f.IsChecked(kPort1));
    EXPECT_FALSE(f.IsEnabled(kPort2)) << "no port-2 traffic";
    EXPECT_TRUE(f.IsEnabled(kAllSofs));
    EXPECT_FALSE(f.IsEnabled(kAllKeepAlives));
    const std::vector<SMenuItem>& items = filtering->children;
    // Everything below indexes into this list, so a wrong count has to stop the test. Eight
    // entries come first, then a separator at 8 and one popup per device at 9 and 10.
    ASSERT_EQ(items.size(), 11u);
    EXPECT_TRUE(items[8].IsSeparator());
    EXPECT_EQ(items[9].text, CString("Device (000) Transactions"));
    // A device with a single endpoint gets no "All Endpoints" entry and no separator, since that
    // entry would do the same as the endpoint's own.
    EXPECT_EQ(Texts(items[9].children), (std::vector<std::string>{"Endpoint 00"}));
    // Addresses and endpoints are shown in hex: 127 appears as 07f and endpoint 15 as 0f.
    EXPECT_EQ(items[10].text, CString("Device (07f) Transactions"));
    EXPECT_EQ(Texts(items[10].children),
              (std::vector<std::string>{"All Endpoints", "-", "Endpoint 00", "Endpoint 0f"}));
    // "All Endpoints" comes first in the popup but has the device's highest id, 34132 + 17 * 127 +
    // 16 = 36307. Position and id order differ, so the id cannot be derived from the position.
    EXPECT_EQ(items[10].children[0].id, 36307);
    EXPECT_EQ(items[10].children[3].id, 36306);
    EXPECT_TRUE(items[10].children[3].checked);
    // One of the two endpoints is filtered, so the device shows the partial mark. The full check
    // must stay off, as the two marks exclude each other here.
    EXPECT_TRUE(items[10].partialMark);
    EXPECT_FALSE(items[10].checked);

    // Filtering switched off: every filter item and device grayed.
    CMenuModel off = LoadMenu(kTraceBackgroundMenu);
    state.filtering.filteringOn = false;
    PrepareBackgroundMenu(off, state);
    // The devices are still in the state and still listed; they are grayed along with the fixed
    // items, and only separators are exempt.
    for (const SMenuItem& item : Child(off, "&Filtering")->children) {
        if (!item.IsSeparator()) {
            EXPECT_FALSE(item.enabled) << item.text.c_str();
        }
    }
}

TEST(RowMenuBackground, SearchCopyAndHeaders)
{
    CMenuModel menu = LoadMenu(kTraceBackgroundMenu);
    SBackgroundState state;
    state.nextSearchEnabled = true;
    state.view.headerMode = 2;
    // Mask 3 sets the two lowest bits, which is enough to mark Show Transactions but not Show
    // Transfers.
    state.view.levelMask = 3;
    state.view.notHighSpeed = true;
    PrepareBackgroundMenu(menu, state);
    EXPECT_FALSE(menu.IsEnabled(kCopy));
    EXPECT_TRUE(menu.IsEnabled(kNextSearch));
    EXPECT_FALSE(menu.IsEnabled(kPreviousSearch));
    EXPECT_TRUE(menu.IsChecked(kHideRepeatedHeaders));
    EXPECT_FALSE(menu.IsChecked(kHideAllHeaders));
    EXPECT_TRUE(menu.IsChecked(kShowTransactions));
    EXPECT_FALSE(menu.IsChecked(kShowTransfers));
    EXPECT_FALSE(menu.IsEnabled(kExpandAllInterpretData));
    EXPECT_FALSE(menu.IsEnabled(kExpandAllSplits));
    EXPECT_FALSE(menu.IsEnabled(kShowSplits));

    CMenuModel running = LoadMenu(kTraceBackgroundMenu);
    // The state still has nextSearchEnabled set, so this shows that a running search overrides it.
    // Copy depends on the selection alone and becomes available during the search.
    state.searchRunning = true;
    state.hasSelection = true;
    PrepareBackgroundMenu(running, state);
    EXPECT_FALSE(running.IsEnabled(kSearch));
    EXPECT_FALSE(running.IsEnabled(kNextSearch));
    EXPECT_TRUE(running.IsEnabled(kCopy));
}

TEST(RowMenuCell, FormatsBitOrderAndCopy)
{
    struct Case
    {
        const char* name;
        int kind;
        int cellId;
        int format;
        int level;
        // The labels expected to remain in the Format popup, in order. A radio value of 0 means
        // that no check mark is tested.
        std::vector<std::string> items;
        bool grayed;
        int radio;
    };
    // Two outcomes are told apart: a cell with a choice keeps only the formats that suit it, while
    // a cell without one keeps all six entries under a grayed popup. The time cell, for example,
    // is cut down to Bit and Time with Time marked, but the program's time cell is grayed whole.
    const Case cases[] = {
        {"PacketType", 100, 3, 6, 15, {"&Binary", "&Hex", "&Decimal", "&ASCII", "&Bit", "&Time"}, true, 0},
        {"TimeCell", 100, 21, 0, 15, {"&Bit", "&Time"}, false, kFormatTime},
        {"ProgramTimeCell", 101, 25, 0, 15, {"&Binary", "&Hex", "&Decimal", "&ASCII", "&Bit", "&Time"}, true, 0},
        {"HexCell", 100, 4, 3, 15, {"&Binary", "&Hex", "&Decimal", "&ASCII"}, false, kFormatHex},
        {"DataAtPacketLevel", 100, 7, 5, 1, {"&Binary", "&Hex", "&Decimal", "&ASCII"}, false, kFormatBinary},
    };
    for (const Case& c : cases) {
        CMenuModel menu = LoadMenu(kTraceCellMenu);
        SCellState state;
        state.format = {c.kind, c.cellId, c.format, c.level, false};
        PrepareCellMenu(menu, state);
        const SMenuItem* format = Child(menu, "&Format");
        ASSERT_TRUE(format) << c.name;
        EXPECT_EQ(Texts(format->children), c.items) << c.name;
        EXPECT_EQ(!format->enabled, c.grayed) << c.name;
        if (c.radio) {
            EXPECT_TRUE(CMenuModel(format->children).IsChecked(c.radio)) << c.name;
        }
    }
    // Decimal is grayed for the data cell at packet level, ASCII elsewhere.
    CMenuModel data = LoadMenu(kTraceCellMenu);
    SCellState state;
    state.format = {100, 7, 5, 1, false};
    PrepareCellMenu(data, state);
    EXPECT_FALSE(data.IsEnabled(kFormatDecimal));
    EXPECT_TRUE(data.IsEnabled(kFormatAscii));
    // Not copyable and nothing selected: Copy grayed; an item that cannot
    // be fetched ends the preparation before the bookmark mark.
    EXPECT_FALSE(data.IsEnabled(kCopy));
    EXPECT_FALSE(data.IsChecked(kBookmarks));

    CMenuModel order = LoadMenu(kTraceCellMenu);
    // The state still describes the data cell from above. Now that its item is found, the
    // preparation goes on to the marks it did not reach before.
    state.item.found = true;
    state.item.bookmark = true;
    state.hasSelection = true;
    state.cellHasBitOrder = true;
    state.allFieldsFlag = true;
    state.allFieldsLsbFirst = true;
    state.idle.idleFiltered = true;
    PrepareCellMenu(order, state);
    EXPECT_TRUE(order.IsEnabled(kCopy));
    EXPECT_TRUE(order.IsChecked(kBookmarks));
    // With allFieldsFlag set, the mark lands on the command for all fields and not on the one for
    // a single field.
    EXPECT_TRUE(order.IsChecked(kBitOrderAllLsb));
    EXPECT_FALSE(order.IsChecked(kBitOrderMsb));
    EXPECT_TRUE(order.IsChecked(kFilterIdleTime));
    // Idle time that is filtered out is not displayed, so choosing its color or format would have
    // no effect.
    EXPECT_FALSE(order.IsEnabled(kIdleColor));
    EXPECT_FALSE(order.IsEnabled(kIdleFormatBit));

    CMenuModel noOrder = LoadMenu(kTraceCellMenu);
    state.cellHasBitOrder = false;
    PrepareCellMenu(noOrder, state);
    EXPECT_FALSE(Child(noOrder, "Bit Order")->enabled);
}

TEST(RowMenuDecodedField, FormatAndByteOrder)
{
    CMenuModel menu = LoadMenu(kDecodedFieldMenu);
    // The values are the format, whether the field has a byte order, and the order itself. Without
    // a byte order the 1 at the end is ignored and the popup is grayed; in the second state the 0
    // selects LSB.
    PrepareFieldFormatMenu(menu, {3, false, 1});
    EXPECT_TRUE(menu.IsChecked(kFieldFormatHex));
    EXPECT_FALSE(Child(menu, "Byte Ordering")->enabled);
    CMenuModel ordered = LoadMenu(kDecodedFieldMenu);
    PrepareFieldFormatMenu(ordered, {6, true, 0});
    EXPECT_TRUE(ordered.IsChecked(kFieldFormatUnicode));
    EXPECT_TRUE(ordered.IsChecked(kByteOrderLsb));
    EXPECT_FALSE(ordered.IsChecked(kByteOrderMsb));
}

TEST(RowMenuProgram, OwnerModeOneKeepsOnlyTransactions)
{
    CMenuModel menu = LoadMenu(kProgramBackgroundMenu);
    SProgramBackgroundState state;
    state.ownerMode = 1;
    state.autoToggle = true;
    PrepareProgramBackgroundMenu(menu, state);
    const SMenuItem* add = Child(menu, "&Add");
    ASSERT_TRUE(add);
    // With owner mode 1 the other Add popups are removed, not grayed, so the transactions move to
    // index 0. In other modes they are at index 2.
    ASSERT_EQ(add->children.size(), 1u);
    EXPECT_EQ(Texts(add->children[0].children),
              (std::vector<std::string>{"BULK IN", "BULK OUT", "ISO IN", "ISO OUT", "SETUP", "PING"}));
    EXPECT_TRUE(menu.IsChecked(kAutoToggle));
    EXPECT_FALSE(menu.IsEnabled(kCheckDataToggles));
    EXPECT_FALSE(menu.IsEnabled(kImportProgram));
    EXPECT_EQ(menu.Find(kSaveAsText), nullptr);
    EXPECT_FALSE(menu.IsEnabled(kPaste));
    EXPECT_FALSE(menu.IsEnabled(kCopy));

    // Full speed: PING goes too.
    CMenuModel full = LoadMenu(kProgramBackgroundMenu);
    state.notHighSpeed = true;
    state.canPaste = true;
    PrepareProgramBackgroundMenu(full, state);
    // The six transactions listed above less PING leave five.
    EXPECT_EQ(Child(full, "&Add")->children[0].children.size(), 5u);
    EXPECT_TRUE(full.IsEnabled(kPaste));

    // Another owner: the toggle items and their separator are gone.
    CMenuModel other = LoadMenu(kProgramBackgroundMenu);
    SProgramBackgroundState plain;
    plain.splitLevelLocked = true;
    PrepareProgramBackgroundMenu(other, plain);
    EXPECT_EQ(other.Find(kAutoToggle), nullptr);
    EXPECT_FALSE(other.IsEnabled(kViewFullScreen));
    // Checks the seam left by the removal: exactly one separator stands before Check Data Toggles,
    // not two in a row.
    EXPECT_EQ(Texts(other.Items())[7], "C&heck Data Toggles");
    EXPECT_EQ(Texts(other.Items())[6], "-");
}

TEST(RowMenuProgram, FullSpeedAddMenuLosesSplitsAndPing)
{
    CMenuModel menu = LoadMenu(kProgramBackgroundMenu);
    SProgramBackgroundState state;
    state.notHighSpeed = true;
    PrepareProgramBackgroundMenu(menu, state);
    const SMenuItem* add = Child(menu, "&Add");
    EXPECT_EQ(Texts(add->children[2].children),
              (std::vector<std::string>{"BULK IN", "BULK OUT", "ISO IN", "ISO OUT", "SETUP", "-", "BULK IN PREAMBLE",
                                        "BULK OUT PREAMBLE", "SETUP PREAMBLE"}));
    // Split is grayed where PING is removed, so the popup keeps its place at index 3.
    EXPECT_FALSE(add->children[3].enabled) << "Split";
    // HNP only in program mode; CONNECT and DISCONNECT stay.
    EXPECT_EQ(Texts(add->children[1].children),
              (std::vector<std::string>{"BUS IDLE", "RESUME", "BUS RESET", "KEEP ALIVE", "CONNECT", "DISCONNECT"}));
}

TEST(RowMenuProgram, CellMenuRules)
{
    CMenuModel menu = LoadMenu(kProgramCellMenu);
    SProgramCellState state;
    state.canEditItem = true;
    state.item.found = true;
    state.item.isTransaction = true;
    state.item.retryAllowed = true;
    state.item.retrySet = true;
    state.dataBlockTransfer = false;
    PrepareProgramCellMenu(menu, state);
    EXPECT_FALSE(menu.IsEnabled(kCopy));
    EXPECT_FALSE(menu.IsEnabled(kCut));
    // Delete needs only an item that can be edited. Copy and Cut stay gray in the same state, so
    // they must not be tied to that flag.
    EXPECT_TRUE(menu.IsEnabled(kDelete));
    EXPECT_TRUE(menu.IsChecked(kRetry));
    EXPECT_FALSE(menu.IsEnabled(kHasEOP)) << "no data packet";
    EXPECT_FALSE(menu.IsEnabled(kBitWidth));
    // For a transfer without data blocks the popup is taken out altogether, so Child finds
    // nothing. The second menu has to be loaded afresh to get it back.
    EXPECT_EQ(Child(menu, "Transfer Data Block"), nullptr);

    CMenuModel block = LoadMenu(kProgramCellMenu);
    state.dataBlockTransfer = true;
    state.usesDataBlock = true;
    state.standalone = false;
    PrepareProgramCellMenu(block, state);
    ASSERT_NE(Child(block, "Transfer Data Block"), nullptr);
    EXPECT_TRUE(block.IsChecked(kUseDataBlock));
    EXPECT_FALSE(Child(block, "&Insert")->enabled);
    EXPECT_FALSE(block.IsEnabled(kStartLoop));
}

TEST(RowMenuProgram, InsertDataStageItem)
{
    struct Case
    {
        SDataStageState state;
        bool enabled;
        const char* text;
    };
    // The third value is the transfer kind. For kind 0 the last value decides: 1 enables the item
    // and 0 grays it. Kinds 7 and 14 are enabled even with 0. The last two rows each differ from
    // the kind 7 row in one flag, and either flag alone is enough to gray the item.
    const Case cases[] = {
        {{false, true, 0, true, true, 1}, true, "Insert Data Stage Transaction(s)"},
        {{false, true, 0, true, true, 0}, false, "Insert Data Stage Transaction(s)"},
        {{false, true, 7, true, true, 0}, true, "Insert Data Stage Transaction(s)"},
        {{false, true, 11, false, true, 2}, true, "Insert Data Stage Split(s)"},
        {{false, true, 14, false, true, 0}, true, "Insert Data Stage Split(s)"},
        {{true, true, 7, true, true, 0}, false, "Insert Data Stage Transaction(s)"},
        {{false, false, 7, true, true, 0}, false, "Insert Data Stage Transaction(s)"},
    };
    for (const Case& c : cases) {
        CMenuModel menu = LoadMenu(kProgramCellMenu);
        PrepareInsertDataStageItem(menu, c.state);
        EXPECT_EQ(menu.IsEnabled(kInsertDataStage), c.enabled) << c.state.transferKind;
        // The label is checked for grayed items too, so the text has to be set before or
        // regardless of the decision to enable.
        EXPECT_EQ(menu.Find(kInsertDataStage)->text, CString(c.text));
    }
}

} // namespace
