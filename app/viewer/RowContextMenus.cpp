/*
 * Builds the context menus of the trace and program viewers, picks the one a right click opens,
 * and adapts it to the current state. A click goes through ChooseContextMenu to a menu id,
 * LoadMenu makes a new model for that id, and the matching prepare function then ticks, greys or
 * removes entries. The command ids for adding and inserting items come from one table, which
 * serves menu building, preparing and the lookup of a picked id alike. Popups are found by their
 * label, so a label has to be spelled identically, ampersand included, where it is built and where
 * it is prepared.
 */
#include "app/viewer/RowContextMenus.h"

#include <algorithm>
#include <array>

namespace rowmenus {

namespace {

// --- the item command table ----------------------------------------------------------------

struct SItemRow
{
    // Family and code together are the key: family 1 is packets, 2 events, 3 transactions, 4
    // splits and 5 transfers. The text can't serve as a key, since "SETUP" occurs in families 1
    // and 3.
    int family;
    int code;
    const char* text;
    // The same item has separate ids for Add and Insert, so the id alone tells LookupItemCommand
    // which action was picked.
    int addId;
    int insertId;
};

// One row per item: family, code, text and its Add and Insert ids.
const std::vector<SItemRow>& ItemRows()
{
    // Built on first use and not changed afterwards, so the row pointers itemRow hands out remain
    // valid.
    static const std::vector<SItemRow> rows = {
        {1, 1, "TOKEN OUT", 33031, 33079},
        {1, 2, "ACK", 33032, 33080},
        {1, 3, "DATA0", 33033, 33081},
        {1, 4, "PING", 33034, 33082},
        {1, 5, "SOF", 33035, 33083},
        {1, 6, "NYET", 33036, 33084},
        {1, 7, "DATA2", 33037, 33085},
        {1, 8, "SPLIT", 33038, 33086},
        {1, 9, "TOKEN IN", 33039, 33087},
        {1, 10, "NAK", 33040, 33088},
        {1, 11, "DATA1", 33041, 33089},
        {1, 12, "Preamble", 33043, 33091},
        {1, 13, "SETUP", 33044, 33092},
        {1, 14, "STALL", 33045, 33093},
        {1, 15, "MDATA", 33046, 33094},
        {1, 16, "User Defined", 33189, 33190},
        {2, 2, "BUS IDLE", 33048, 33096},
        {2, 4, "RESUME", 33049, 32996},
        {2, 6, "BUS RESET", 33050, 32997},
        {2, 11, "DISCONNECT", 33622, 33624},
        {2, 12, "KEEP ALIVE", 33051, 32998},
        {2, 14, "CONNECT", 33621, 33623},
        {2, 29, "HNP", 33527, 33528},
        {3, 0, "BULK IN", 33052, 32999},
        {3, 1, "BULK OUT", 33053, 33000},
        {3, 2, "ISO IN", 33054, 33001},
        {3, 3, "ISO OUT", 33055, 33002},
        {3, 4, "SETUP", 33097, 33099},
        {3, 5, "PING", 33098, 33158},
        {3, 6, "START SPLIT BULK IN", 33056, 33006},
        {3, 7, "START SPLIT BULK OUT", 33057, 33007},
        {3, 8, "START SPLIT ISO IN", 33058, 33008},
        {3, 9, "START SPLIT ISO OUT", 33059, 33009},
        {3, 10, "START SPLIT INT IN", 33060, 33010},
        {3, 11, "START SPLIT INT OUT", 33061, 33011},
        {3, 12, "START SPLIT SETUP", 33062, 33012},
        {3, 13, "COMPLETE SPLIT BULK IN", 33063, 33013},
        {3, 14, "COMPLETE SPLIT BULK OUT", 33064, 33014},
        {3, 15, "COMPLETE SPLIT ISO IN", 33065, 33015},
        {3, 16, "COMPLETE SPLIT ISO OUT", 33066, 33016},
        {3, 17, "COMPLETE SPLIT INT IN", 33067, 33017},
        {3, 18, "COMPLETE SPLIT INT OUT", 33068, 33018},
        {3, 19, "COMPLETE SPLIT SETUP", 33069, 33019},
        {3, 21, "BULK IN PREAMBLE", 33109, 33110},
        {3, 22, "BULK OUT PREAMBLE", 33113, 33111},
        {3, 23, "SETUP PREAMBLE", 33114, 33112},
        {3, 24, "START SPLIT CTRL IN", 33478, 33484},
        {3, 25, "COMPLETE SPLIT CTRL IN", 33480, 33486},
        {3, 26, "START SPLIT CTRL OUT", 33479, 33485},
        {3, 27, "COMPLETE SPLIT CTRL OUT", 33481, 33487},
        {4, 0, "SPLIT BULK IN", 33071, 33021},
        {4, 1, "SPLIT BULK OUT", 33072, 33022},
        {4, 2, "SPLIT ISO IN", 33073, 33023},
        {4, 3, "SPLIT ISO OUT", 33074, 33024},
        {4, 4, "SPLIT INT IN", 33075, 33025},
        {4, 5, "SPLIT INT OUT", 33076, 33026},
        {4, 6, "SPLIT SETUP", 33077, 33027},
        {4, 7, "SPLIT CTRL IN", 33482, 33488},
        {4, 8, "SPLIT CTRL OUT", 33483, 33489},
        {5, 0, "CONTROL", 33573, 33588},
        {5, 5, "ISO IN", 33580, 33593},
        {5, 6, "ISO OUT", 33579, 33594},
        {5, 7, "BULK IN", 33574, 33589},
        {5, 8, "BULK OUT", 33575, 33590},
        {5, 9, "INT IN", 33578, 33591},
        {5, 10, "INT OUT", 33576, 33592},
        {5, 11, "SPLIT CONTROL", 33581, 33595},
        {5, 12, "SPLIT ISO IN", 33586, 33600},
        {5, 13, "SPLIT ISO OUT", 33587, 33601},
        {5, 14, "SPLIT BULK IN", 33582, 33596},
        {5, 15, "SPLIT BULK OUT", 33583, 33597},
        {5, 16, "SPLIT INT IN", 33584, 33598},
        {5, 17, "SPLIT INT OUT", 33585, 33599},
    };
    return rows;
}

// Codes have gaps within a family, so the rows are searched rather than indexed; a pair without a
// row gives null.
const SItemRow* itemRow(int family, int code)
{
    for (const SItemRow& row : ItemRows())
        if (row.family == family && row.code == code)
            return &row;
    return nullptr;
}

// The pair must have a row, because the result is used without a test. The code lists in
// itemPopups may therefore name only codes present in the table.
SMenuItem itemEntry(int family, int code, bool insert)
{
    const SItemRow* row = itemRow(family, code);
    return Item(insert ? row->insertId : row->addId, row->text);
}

// The Add (or Insert) popups: packet, event, transaction, split, transfer.
std::vector<SMenuItem> itemPopups(bool insert)
{
    // Turns a list of codes into menu entries in the order given; a negative code stands for a
    // separator.
    auto entries = [&](int family, std::initializer_list<int> codes) {
        std::vector<SMenuItem> out;
        for (int code : codes)
            out.push_back(code < 0 ? Separator() : itemEntry(family, code, insert));
        return out;
    };
    // The order matters beyond display: PrepareAddMenu and keepTransactionsOnly cut the
    // transaction list to its first six entries, which are codes 0 to 5, BULK IN to PING. Moving
    // an entry or separator in that list changes what those cuts keep.
    return {
        Popup("&Packet", entries(1, {5, 12, 16})),
        Popup("&Event", entries(2, {2, 4, 6, 12, 29, 14, 11})),
        Popup("&Transaction", entries(3, {0, 1, 2, 3, 4, 5, -1, 24, 26, 6, 7, 8, 9, 10, 11, 12, -1, 25, 27, 13, 14,
                                          15, 16, 17, 18, 19, -1, 21, 22, 23})),
        Popup("Split", entries(4, {7, 8, 0, 1, 2, 3, 4, 5, 6})),
        Popup(insert ? "Transfer" : "Trans&fer",
              entries(5, {0, 7, 8, 9, 10, 5, 6, -1, 11, 14, 15, 16, 17, 12, 13})),
    };
}

std::vector<SMenuItem> searchPopup()
{
    return {Item(kSearch), Item(kNextSearch), Item(kPreviousSearch), Item(kSearchForBookmark)};
}

// The bit and time formats are offered for the trace cell menu only; the program cell menu asks
// for the four number and text formats.
std::vector<SMenuItem> formatPopup(bool withTimes)
{
    std::vector<SMenuItem> items = {Item(kFormatBinary), Item(kFormatHex), Item(kFormatDecimal), Item(kFormatAscii)};
    if (withTimes) {
        items.push_back(Item(kFormatBit));
        items.push_back(Item(kFormatTime));
    }
    return items;
}

// Returns a pointer into the menu's own item list, or null when no entry has that label. Erasing
// or adding entries at the top level can leave the pointer invalid, so look it up again
// afterwards.
SMenuItem* popupAt(CMenuModel& menu, const char* text)
{
    const int at = CMenuModel::FindItemByText(menu.Items(), text);
    return at < 0 ? nullptr : &menu.Items()[static_cast<size_t>(at)];
}

// Keeps only the Transaction popup of an Add or Insert popup, with its
// first six items (five without PING at full or low speed).
void keepTransactionsOnly(SMenuItem& add, bool notHighSpeed)
{
    // The wanted popup is moved out first, because assigning children at the end discards whatever
    // is still in the old list.
    std::vector<SMenuItem> kept;
    for (SMenuItem& child : add.children)
        if (child.popup && child.text == "&Transaction")
            kept.push_back(std::move(child));
    for (SMenuItem& transaction : kept) {
        if (transaction.children.size() > 6)
            transaction.children.resize(6);
        // Leaves BULK IN to SETUP, both when PING is still sixth and when PrepareAddMenu has
        // already taken it out. The minimum stops a shorter list from being padded with blank
        // entries.
        if (notHighSpeed)
            transaction.children.resize(std::min<size_t>(transaction.children.size(), 5));
    }
    add.children = std::move(kept);
}

} // namespace

// Turns a picked menu id back into action, family and code. Id 33080 matches no Add id in family 1
// but is the Insert id of code 2, so it gives kActionInsert, 1, 2. An id not in the table gives a
// default-constructed result.
SItemCommand LookupItemCommand(int id)
{
    // Add before Insert, family by family, as the table is searched.
    for (int family = 1; family <= 5; ++family) {
        for (bool insert : {false, true}) {
            for (const SItemRow& row : ItemRows()) {
                if (row.family == family && (insert ? row.insertId : row.addId) == id)
                    return {insert ? kActionInsert : kActionAdd, row.family, row.code};
            }
        }
    }
    return {};
}

// The reverse of LookupItemCommand: family 3, code 5 gives 33098 for Add and 33158 for Insert. A
// pair without a row gives -1.
int ItemCommandId(int family, int code, bool insert)
{
    const SItemRow* row = itemRow(family, code);
    return row ? (insert ? row->insertId : row->addId) : -1;
}

// --- the menus -----------------------------------------------------------------------------

CMenuModel LoadMenu(int menu)
{
    // Each call builds a new model, so what a prepare function removes or greys doesn't carry over
    // to the next click. An unknown id gives an empty menu.
    switch (menu) {
    case kTraceCellMenu:
        return CMenuModel({
            Item(kBookmarks),
            Separator(),
            Item(kCopy),
            Item(kCopyData),
            Separator(),
            Item(kColor),
            Popup("&Format", formatPopup(true)),
            Popup("Bit Order", {Item(kBitOrderMsb), Item(kBitOrderLsb), Item(kBitOrderAllMsb), Item(kBitOrderAllLsb)}),
            Item(kShowHeader),
            Popup("Idle Time", {Item(kFilterIdleTime), Item(kIdleColor),
                                Popup("&Format", {Item(kIdleFormatBit), Item(kIdleFormatTime)})}),
        });
    case kTraceBackgroundMenu:
        // PrepareBackgroundMenu finds the filtering popup by the label "&Filtering", so a changed
        // label would silently skip its preparation.
        return CMenuModel({
            Item(kViewFullScreen),
            Item(kSetting),
            Popup("&Filtering", {Item(kFilteringDialog), Separator(), Item(kPort1), Item(kPort2), Separator(),
                                 Item(kAllNakedTransactions), Item(kAllKeepAlives), Item(kAllSofs)}),
            Popup("&Search", searchPopup()),
            Popup("View &Configuration",
                  {Item(kShowTransfers), Item(kShowSplits), Item(kShowTransactions), Separator(),
                   Item(kExpandAllTransfers), Item(kExpandAllSplits), Item(kExpandAllTransactions),
                   Item(kExpandAllInterpretData), Separator(), Item(kExpandAllDataFields)}),
            Item(kSmpNotes),
            Item(kShowWave),
            Popup("Hide/Show Headers", {Item(kShowAllHeaders), Item(kHideAllHeaders), Item(kHideRepeatedHeaders)}),
            Separator(),
            Item(kSaveAsText),
            Popup("&Report", {Item(kStatisticalReport), Item(kDataReport), Item(kViewerDataReport)}),
            Separator(),
            Item(kCopy),
        });
    case kProgramCellMenu:
        // Holds the entries for every state; PrepareProgramCellMenu later removes the ones that
        // don't apply, such as the data block popup for items that aren't such a transfer.
        return CMenuModel({
            Popup("&Insert", itemPopups(true)),
            Item(kInsertDataStage),
            Separator(),
            Item(kStartLoop),
            Item(kEndLoop),
            Item(kRetry),
            Item(kBitWidth),
            Item(kHasBitStuff),
            Item(kHasEOP),
            Item(kBookmarks),
            Separator(),
            Item(kCut),
            Item(kCopy),
            Item(kCopyData),
            Item(kDelete),
            Item(kPaste),
            Separator(),
            Item(kColor),
            Popup("&Format", formatPopup(false)),
            Popup("Transfer Data Block", {Item(kUseDataBlock), Item(kIgnoreDataBlock)}),
            Separator(),
            Item(kAdvancedRefresh),
        });
    case kProgramBackgroundMenu:
        // The automatic and manual toggle entries and the separator after them must stay adjacent,
        // because PrepareProgramBackgroundMenu erases them as one run.
        return CMenuModel({
            Popup("&Add", itemPopups(false)),
            Separator(),
            Item(kViewFullScreen),
            Item(kSetting),
            Popup("&Search", searchPopup()),
            Popup("View &Configuration", {Item(kExpandAllTransactions), Item(kExpandAllSplits)}),
            Separator(),
            Item(kAutoToggle),
            Item(kManualToggle),
            Separator(),
            Item(kCheckDataToggles),
            Popup("C&orrect Data Toggles Based On",
                  {Item(kCorrectData0), Item(kCorrectData1), Item(kCorrectFirstData)}),
            Separator(),
            Item(kImportProgram),
            Item(kSaveAsText),
            Separator(),
            Item(kCut),
            Item(kCopy),
            Item(kPaste),
            Item(kDelete),
            Separator(),
            Item(kAdvancedRefresh),
        });
    case kDecodedFieldMenu:
        return CMenuModel({
            Popup("&Field Format", {Item(kFieldFormatBinary), Item(kFieldFormatHex), Item(kFieldFormatDecimal),
                                    Item(kFieldFormatAscii), Item(kFieldFormatUnicode)}),
            Popup("Byte Ordering", {Item(kByteOrderMsb), Item(kByteOrderLsb)}),
        });
    default:
        return CMenuModel();
    }
}

// --- which menu -----------------------------------------------------------------------------

SClickOutcome ChooseContextMenu(const SRightClick& c)
{
    constexpr int kViewerTrace = 100;
    constexpr int kViewerProgram = 101;
    constexpr int kMarginRight = 28;
    SClickOutcome out;
    // A click on a row's item is settled in this block, with a decoded field taking precedence
    // over an ordinary cell. It returns before resetPosition is set.
    if (!c.positionNull && c.rowItemHit) {
        if (c.decodedField) {
            out.menu = kDecodedFieldMenu;
        } else if (c.elementHit) {
            out.resolveCell = true;
            if (c.viewerKind == kViewerTrace) {
                out.menu = kTraceCellMenu;
            } else if (c.viewerKind == kViewerProgram) {
                out.menu = kProgramCellMenu;
                out.moveXCursor = true;
            }
        } else {
            // On a row but beside its elements the click places the Y cursor; the program viewer
            // opens its background menu as well, while the trace viewer shows none.
            out.moveYCursor = true;
            if (c.viewerKind == kViewerProgram)
                out.menu = kProgramBackgroundMenu;
        }
        return out;
    }
    if (c.viewerKind == kViewerProgram) {
        out.menu = kProgramBackgroundMenu;
    } else if (c.viewerKind == kViewerTrace) {
        // The dividing point moves left as the view is scrolled. With a client area from 0 to 1000
        // it lies at 500 unscrolled, but a horizontalScroll of 20 puts it at 500 - 300 = 200, so a
        // click at 250 then counts as the right half.
        const bool rightHalf = c.x > (c.clientLeft + c.clientRight) / 2 - 15 * c.horizontalScroll;
        // A click at 28 or less never opens the menu here. With a position it moves the Y cursor
        // instead, as does a left-half click away from the rows; without one it does nothing more.
        if ((c.positionNull || rightHalf || c.nearRows) && c.x > kMarginRight)
            out.menu = kTraceBackgroundMenu;
        else if (!c.positionNull)
            out.moveYCursor = true;
    }
    // Reached by every click that missed a row's item, whatever the viewer kind.
    out.resetPosition = true;
    return out;
}

// --- preparing ------------------------------------------------------------------------------

void PrepareBackgroundMenu(CMenuModel& menu, const SBackgroundState& s)
{
    menu.Check(kViewFullScreen, s.fullScreen);
    PrepareViewConfigurationMenu(menu, s.view);
    menu.Check(kShowWave, s.waveShown);
    // The popup is prepared through its own pointer; a menu without it is simply left alone.
    if (SMenuItem* filtering = popupAt(menu, "&Filtering"))
        PrepareFilteringMenu(*filtering, s.filtering);
    menu.Check(kStatisticalReport, s.reportShown);
    menu.Enable(kCopy, s.hasSelection);
    // The checks after this block only disable, so they can't switch a search entry back on while
    // a search is running. The bookmark search stays available.
    if (s.searchRunning) {
        menu.Enable(kSearch, false);
        menu.Enable(kNextSearch, false);
        menu.Enable(kPreviousSearch, false);
    }
    if (!s.nextSearchEnabled)
        menu.Enable(kNextSearch, false);
    if (!s.previousSearchEnabled)
        menu.Enable(kPreviousSearch, false);
    CheckHeaderModeItems(menu, s.view.headerMode);
}

// Works in two stages: the copy, colour, format and header entries are set from the state alone,
// and the ticks that describe the item follow only if the item was found.
void PrepareCellMenu(CMenuModel& menu, const SCellState& s)
{
    menu.Enable(kCopyData, s.canCopyData);
    // Copy works on a selection too, so it can be enabled when the clicked item itself can't be
    // copied.
    menu.Enable(kCopy, s.canCopyItem || s.hasSelection);
    menu.Enable(kColor, s.formattableCell);
    PrepareFormatMenu(menu, s.format);
    menu.Enable(kShowHeader, s.documentHeaderOption && s.settingsHeaderOption);
    // Without an item there are no bookmark, header, idle-time or bit-order values to show, so
    // those entries stay as loaded.
    if (!s.item.found)
        return;
    menu.Check(kBookmarks, s.item.bookmark);
    menu.Check(kShowHeader, s.item.header);
    PrepareIdleTimeMenu(menu, s.idle);
    if (s.cellHasBitOrder) {
        // The setting for all fields overrides the cell's own. With allFieldsFlag set and
        // allFieldsLsbFirst clear the mark is kBitOrderAllMsb, even if cellLsbFirst is set.
        const int mark = s.allFieldsFlag ? (s.allFieldsLsbFirst ? kBitOrderAllLsb : kBitOrderAllMsb)
                                         : (s.cellLsbFirst ? kBitOrderLsb : kBitOrderMsb);
        menu.CheckRadio({kBitOrderMsb, kBitOrderLsb, kBitOrderAllMsb, kBitOrderAllLsb}, mark);
    } else if (SMenuItem* order = popupAt(menu, "Bit Order")) {
        GrayPopup(*order);
    }
}

// Shapes the popup for bus speed, program mode, board and project settings. It serves both Add and
// Insert; the insert flag selects the ids and the differing transfer label.
void PrepareAddMenu(SMenuItem& add, const SAddMenuState& s, bool insert)
{
    // The children are moved into a temporary model so they can be found and removed by command
    // id. They are handed back on the last line, so an early return in between would leave the
    // popup empty.
    CMenuModel m(std::move(add.children));
    // These pointers refer to the popups themselves. The ids removed below belong to entries
    // inside the popups, so the list the pointers lead into keeps its length.
    SMenuItem* transactions = popupAt(m, "&Transaction");
    SMenuItem* splits = popupAt(m, "Split");
    SMenuItem* transfers = popupAt(m, insert ? "Transfer" : "Trans&fer");
    const int preamble = ItemCommandId(1, 12, insert);
    const int keepAlive = ItemCommandId(2, 12, insert);
    // At high speed the preamble and keep-alive entries are greyed, not removed, so the popups
    // keep their layout.
    if (!s.notHighSpeed) {
        m.Enable(preamble, false);
        m.Enable(keepAlive, false);
        // Cuts the list just before its first separator, leaving BULK IN to PING, and so drops the
        // split and preamble transactions in one step.
        if (s.programMode) {
            if (transactions && transactions->children.size() > 6)
                transactions->children.resize(6);
            if (splits)
                GrayPopup(*splits);
            if (transfers)
                GrayPopup(*transfers);
        }
    } else {
        // Outside high speed PING and the start and complete split transactions are taken out;
        // codes 6 to 19 and 24 to 27 are exactly those split rows.
        m.Remove(ItemCommandId(3, 5, insert));
        for (int code : {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 24, 25, 26, 27})
            m.Remove(ItemCommandId(3, code, insert));
        if (transactions) {
            // The two separators that follow SETUP.
            std::vector<SMenuItem>& items = transactions->children;
            // With PING and the split rows gone, the list's three separators stand together behind
            // SETUP. Erasing two leaves one in front of the preamble transactions. If SETUP isn't
            // found, the loop doesn't run.
            const int setup = CMenuModel::FindItemByText(items, "SETUP");
            for (int k = 0; k < 2 && setup >= 0 && setup + 1 < static_cast<int>(items.size()) &&
                            items[static_cast<size_t>(setup) + 1].IsSeparator();
                 ++k)
                items.erase(items.begin() + setup + 1);
        }
        if (splits)
            GrayPopup(*splits);
        if (s.programMode) {
            m.Enable(preamble, false);
            m.Enable(keepAlive, false);
            for (int code : {21, 22, 23})
                m.Remove(ItemCommandId(3, code, insert));
            // With the preamble transactions removed, the remaining separator would end the Insert
            // list with a bare line.
            if (insert && transactions && !transactions->children.empty() &&
                transactions->children.back().IsSeparator())
                transactions->children.pop_back();
            if (transfers)
                GrayPopup(*transfers);
        }
    }
    // HNP is offered in program mode only.
    if (!s.programMode)
        m.Remove(ItemCommandId(2, 29, insert));
    // CONNECT and DISCONNECT need both a board without a fixed speed and a menu outside program
    // mode.
    if (s.programMode || s.fixedSpeedBoard) {
        m.Remove(ItemCommandId(2, 14, insert));
        m.Remove(ItemCommandId(2, 11, insert));
    }
    // Applies at either speed and in either mode, so transfers are greyed here even where the
    // branches above left them alone.
    if (!s.projectSettings && (transfers = popupAt(m, insert ? "Transfer" : "Trans&fer")))
        GrayPopup(*transfers);
    add.children = std::move(m.Items());
}

// Later steps deliberately override earlier ones: entries are first set from the item, then
// restricted by standalone and finally by ownerMode, so the order of the blocks matters.
void PrepareProgramCellMenu(CMenuModel& menu, const SProgramCellState& s)
{
    menu.Enable(kCopyData, s.canCopyData);
    const bool copy = s.canCopyItem || s.hasSelection;
    menu.Enable(kCopy, copy);
    menu.Enable(kCut, copy);
    // Delete is wider than Cut: an item that can be edited may be deleted even if it can't be
    // copied and nothing is selected.
    menu.Enable(kDelete, copy || s.canEditItem);
    if (SMenuItem* insert = popupAt(menu, "&Insert")) {
        // When not standalone the Insert popup is greyed as a whole, so its contents aren't
        // tailored.
        if (!s.standalone) {
            GrayPopup(*insert);
        } else {
            SAddMenuState add;
            add.notHighSpeed = s.notHighSpeed;
            // Either condition gives the reduced program-mode list; ownerMode 1 is narrowed
            // further below, once the popup has been prepared.
            add.programMode = s.splitLevelLocked || s.ownerMode == 1;
            add.fixedSpeedBoard = s.fixedSpeedBoard;
            PrepareAddMenu(*insert, add, true);
        }
    }
    PrepareInsertDataStageItem(menu, s.dataStage);
    // What follows describes the item, so without one only the copy, edit, insert and data-stage
    // entries have been prepared.
    if (!s.item.found)
        return;
    menu.Check(kBookmarks, s.item.bookmark);
    menu.Check(kStartLoop, s.item.loopStart);
    menu.Check(kEndLoop, s.item.loopEnd);
    if (s.item.isTransaction) {
        menu.Enable(kRetry, s.item.retryAllowed);
        // Ticked only if a retry is both allowed and set, so a leftover setting on an item that
        // may not retry doesn't show.
        menu.Check(kRetry, s.item.retryAllowed && s.item.retrySet);
    } else {
        menu.Enable(kRetry, false);
    }
    if (s.dataPacket) {
        menu.Check(kHasBitStuff, s.hasBitStuff);
        menu.Check(kHasEOP, s.hasEOP);
        // A data packet that isn't the host's still shows its bit-stuff and EOP ticks, but its bit
        // width and bit stuffing can't be changed.
        if (!s.hostPacket) {
            menu.Enable(kBitWidth, false);
            menu.Enable(kHasBitStuff, false);
        }
    } else {
        menu.Enable(kHasBitStuff, false);
        menu.Enable(kHasEOP, false);
    }
    // Together with the block above, bit width stays enabled only for a host data packet outside
    // high speed.
    if (!(s.dataPacket && s.notHighSpeed))
        menu.Enable(kBitWidth, false);
    // Has to follow the retry handling above, whose Enable call could otherwise turn the entry
    // back on.
    if (!s.standalone) {
        menu.Enable(kStartLoop, false);
        menu.Enable(kEndLoop, false);
        menu.Enable(kRetry, false);
    }
    menu.Enable(kColor, s.formattableCell);
    if (s.ownerMode == 1) {
        // Removed after their ticks and enabling are done, since those calls need the entries to
        // be present.
        for (int id : {kBitWidth, kHasBitStuff, kHasEOP, kRetry})
            menu.Remove(id);
        if (SMenuItem* insert = popupAt(menu, "&Insert"))
            keepTransactionsOnly(*insert, s.notHighSpeed);
    }
    PrepareFormatMenu(menu, s.format);
    // Looked up after the removals above, because an index taken earlier would point at the wrong
    // entry once items before it are gone.
    const int block = CMenuModel::FindItemByText(menu.Items(), "Transfer Data Block");
    if (block >= 0) {
        if (s.dataBlockTransfer) {
            menu.CheckRadio({kUseDataBlock, kIgnoreDataBlock}, s.usesDataBlock ? kUseDataBlock : kIgnoreDataBlock);
        } else {
            // Drops the whole popup when the item has no data block, instead of showing two
            // entries without a mark.
            menu.Items().erase(menu.Items().begin() + block);
        }
    }
}

// Prepares the common entries first and then branches on ownerMode: mode 1 keeps the toggle choice
// and narrows the Add popup, while other modes lose the toggle choice.
void PrepareProgramBackgroundMenu(CMenuModel& menu, const SProgramBackgroundState& s)
{
    menu.Check(kViewFullScreen, s.fullScreen);
    // Each bit drives one tick: expandFlags 0x60 ticks both entries, 0x20 the transactions alone.
    menu.Check(kExpandAllSplits, (s.expandFlags & 0x40) != 0);
    menu.Check(kExpandAllTransactions, (s.expandFlags & 0x20) != 0);
    if (SMenuItem* add = popupAt(menu, "&Add")) {
        SAddMenuState state;
        state.notHighSpeed = s.notHighSpeed;
        state.programMode = s.splitLevelLocked;
        state.fixedSpeedBoard = s.fixedSpeedBoard;
        state.projectSettings = s.projectSettings;
        PrepareAddMenu(*add, state, false);
    }
    // Disabling leaves the tick set above in place, so the entry still shows the stored flag.
    if (s.notHighSpeed)
        menu.Enable(kExpandAllSplits, false);
    if (!s.hasSelection) {
        menu.Enable(kCut, false);
        menu.Enable(kCopy, false);
        menu.Enable(kDelete, false);
    }
    // Paste depends on canPaste alone, so it can be available without a selection.
    menu.Enable(kPaste, s.canPaste);
    if (!s.nextSearchEnabled)
        menu.Enable(kNextSearch, false);
    if (!s.previousSearchEnabled)
        menu.Enable(kPreviousSearch, false);
    if (s.ownerMode == 1) {
        menu.Enable(kImportProgram, false);
        menu.Enable(kViewFullScreen, false);
        // Runs after PrepareAddMenu, so it cuts a list from which unsuitable entries have already
        // been taken; reversed, the later removals would shorten that list again.
        if (SMenuItem* add = popupAt(menu, "&Add"))
            keepTransactionsOnly(*add, s.notHighSpeed);
        menu.CheckRadio({kAutoToggle, kManualToggle}, s.autoToggle ? kAutoToggle : kManualToggle);
        // With automatic toggling on, checking and correcting the data toggles by hand are both
        // unavailable.
        if (s.autoToggle) {
            menu.Enable(kCheckDataToggles, false);
            if (SMenuItem* correct = popupAt(menu, "C&orrect Data Toggles Based On"))
                GrayPopup(*correct);
        }
    } else {
        if (s.splitLevelLocked)
            menu.Enable(kViewFullScreen, false);
        // Outside ownerMode 1 the toggle choice is taken out as a run starting at the automatic
        // entry.
        const int at = CMenuModel::FindItemByText(menu.Items(), CommandText(kAutoToggle));
        if (at >= 0) {
            auto begin = menu.Items().begin() + at;
            // Covers the automatic and manual entries, then takes the separator after them as
            // well, so that two separators don't end up side by side.
            auto end = begin + 2;
            if (end != menu.Items().end() && end->IsSeparator())
                ++end;
            menu.Items().erase(begin, end);
        }
    }
    // Taken out in every state, although LoadMenu puts the entry in this menu.
    menu.Remove(kSaveAsText);
}

// --- the command hook -----------------------------------------------------------------------

const std::vector<SHookEntry>& CommandHookTable()
{
    // Pairs a menu id with the kind of handling it gets. The last number is the command passed on
    // for PaneCommand entries and is 0 for the other actions.
    static const std::vector<SHookEntry> table = {
        {kStartLoop, EHookAction::ItemCommand, 0},
        {kEndLoop, EHookAction::ItemCommand, 0},
        {kBookmarks, EHookAction::ItemCommand, 0},
        {kExpandAllSplits, EHookAction::PaneCommand, 2575},
        {kExpandAllTransactions, EHookAction::PaneCommand, 2576},
        {kSetting, EHookAction::PaneCommand, 2564},
        {kSearch, EHookAction::PaneCommand, 2565},
        {kNextSearch, EHookAction::PaneCommand, 2571},
        {kPreviousSearch, EHookAction::PaneCommand, 2570},
        {kSearchForBookmark, EHookAction::GoToBookmark, 0},
        {kExpandAllDataFields, EHookAction::PaneCommand, 2581},
        {kSmpNotes, EHookAction::Notes, 0},
        {kExpandAllTransfers, EHookAction::PaneCommand, 2584},
        {kRetry, EHookAction::ItemCommand, 0},
        {kHasEOP, EHookAction::ItemCommand, 0},
        {kSaveAsText, EHookAction::SaveAsText, 0},
        {kCopy, EHookAction::Copy, 0},
        {kCopyData, EHookAction::CopyData, 0},
        {kHasBitStuff, EHookAction::ItemCommand, 0},
        {kAutoToggle, EHookAction::AutoToggle, 0},
        {kManualToggle, EHookAction::ManualToggle, 0},
    };
    return table;
}

// kExpandAllSplits gives PaneCommand with 2575. An id that isn't in the table comes back unchanged
// with the action None, so a caller can tell that the hook doesn't handle it.
SHookEntry LookupHook(UINT id)
{
    for (const SHookEntry& entry : CommandHookTable())
        if (static_cast<UINT>(entry.id) == id)
            return entry;
    return {static_cast<int>(id), EHookAction::None, 0};
}

} // namespace rowmenus
