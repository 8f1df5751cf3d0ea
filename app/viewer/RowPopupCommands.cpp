/*
 * Models the row window's popup menus as plain data, adjusts them to the current state, and only
 * then turns them into toolkit menus. Items are built from the command table, nested under popups
 * and held by a menu model that finds, enables, checks and removes them by command id. The Prepare
 * functions take such a model, or one popup of it, with a state structure and set marks and
 * availability. BuildWxMenu comes last, since it copies texts and flags into the wxMenu and later
 * changes to the model do not reach it. The id map gives each command a toolkit id and translates
 * a chosen id back.
 */
#include "app/viewer/RowPopupCommands.h"

#include "platform/wx/Text.h"

#include <algorithm>
#include <cstdio>
#include <wx/menu.h>
#include <wx/window.h>

namespace rowmenus {

// --- commands ----------------------------------------------------------------------------

const std::vector<SCommand>& CommandTable()
{
    // Built once, on the first call. Different commands may share a label, as the several
    // "&Binary" entries do, so lookups must go by id. The ampersand marks the mnemonic letter.
    static const std::vector<SCommand> table = {
        {kStartLoop, "&Start Loop"},
        {kEndLoop, "&End Loop"},
        {kBookmarks, "&Bookmarks"},
        {kDelete, "&Delete"},
        {kBitWidth, "Bit &Width"},
        {kExpandAllSplits, "Expand All Splits"},
        {kExpandAllTransactions, "Expand All Transactions"},
        {kViewFullScreen, "View &Full Screen"},
        {kSetting, "Se&tting"},
        {kSearch, "Search"},
        {kNextSearch, "Next Search"},
        {kPreviousSearch, "Previous Search"},
        {kShowTransactions, "ShowTransactions"},
        {kShowSplits, "Show Splits"},
        {kSearchForBookmark, "Search For Bookmark"},
        {kCheckDataToggles, "C&heck Data Toggles"},
        {kExpandAllDataFields, "Expand All Data Fields"},
        {kSmpNotes, "SMP &Notes"},
        {kShowWave, "Show &Wave"},
        {kImportProgram, "&Import Program From .SMP File"},
        {kExpandAllTransfers, "Expand All Transfers"},
        {kShowTransfers, "Show Transfers"},
        {kRetry, "&Retry"},
        {kHasEOP, "&Has EOP"},
        {kSaveAsText, "Save As &Text"},
        {kCopy, "&Copy"},
        {kCut, "C&ut"},
        {kPaste, "&Paste"},
        {kCopyData, "Copy &Data"},
        {kHasBitStuff, "Has &Bit Stuff"},
        {kStatisticalReport, "&Statistical Report"},
        {kDataReport, "&Data Report"},
        {kViewerDataReport, "&Viewer Data Report..."},
        {kAllNakedTransactions, "All Nak'ed Transactions"},
        {kFilteringDialog, "Filtering Dialog"},
        {kPort1, "Port1"},
        {kPort2, "Port2"},
        {kAllKeepAlives, "All Keep Alives"},
        {kAllSofs, "All SOFs"},
        {kColor, "Co&lor"},
        {kFormatBinary, "&Binary"},
        {kFormatHex, "&Hex"},
        {kFormatDecimal, "&Decimal"},
        {kFormatAscii, "&ASCII"},
        {kExpandAllInterpretData, "Expand All Interpret Data"},
        {kFormatBit, "&Bit"},
        {kFormatTime, "&Time"},
        {kShowHeader, "Show Header"},
        {kFilterIdleTime, "Filter &Idle Time"},
        {kIdleColor, "&Color"},
        {kIdleFormatBit, "&Bit"},
        {kIdleFormatTime, "&Time"},
        {kShowAllHeaders, "Show All Headers"},
        {kHideAllHeaders, "Hide All Headers"},
        {kHideRepeatedHeaders, "Hide Repeated Headers"},
        {kFieldFormatBinary, "&Binary"},
        {kFieldFormatHex, "&Hex"},
        {kFieldFormatDecimal, "&Decimal"},
        {kFieldFormatAscii, "&ASCII"},
        {kFieldFormatUnicode, "&Unicode"},
        {kBitOrderMsb, "MSB --> LSB"},
        {kBitOrderLsb, "LSB --> MSB"},
        {kBitOrderAllMsb, "All Fileds MSB --> LSB"},
        {kBitOrderAllLsb, "All Fileds LSB --> MSB"},
        {kByteOrderMsb, "MSB --> LSB"},
        {kByteOrderLsb, "LSB --> MSB"},
        {kInsertDataStage, "Insert Data Stage Transaction(s)"},
        {kUseDataBlock, "Use Data BLock"},
        {kIgnoreDataBlock, "Ignore Data Block"},
        {kAdvancedRefresh, "Advanced Refresh"},
        {kCorrectData0, "Data0"},
        {kCorrectData1, "Data1"},
        {kCorrectFirstData, "First Data Packet(s)"},
        {kAutoToggle, "Auto Toggle"},
        {kManualToggle, "Manual Toggle"},
    };
    return table;
}

const char* CommandText(int id)
{
    for (const SCommand& command : CommandTable())
        if (command.id == id)
            return command.text;
    return nullptr;
}

int EndpointFilterId(int address, int endpoint)
{
    // Each address takes 17 ids: slots 0 to 15 for its endpoints and slot 16 for the whole device.
    // Address 2, endpoint 3 gives the first id + 37.
    return kFirstEndpointFilter + 17 * address + endpoint;
}

std::optional<std::pair<int, int>> EndpointOfFilterId(int id)
{
    if (id < kFirstEndpointFilter || id > kLastEndpointFilter)
        return std::nullopt;
    // Reverses EndpointFilterId: offset 37 gives 37 / 17 = 2 and 37 % 17 = 3. A second value of 16
    // means all endpoints of the device.
    const int n = id - kFirstEndpointFilter;
    return std::make_pair(n / 17, n % 17);
}

// --- the menu model -----------------------------------------------------------------------

SMenuItem Item(int id, const char* text)
{
    SMenuItem item;
    item.id = id;
    // A null text takes the table's label; an id the table does not know ends up with an empty
    // text instead of a null pointer.
    const char* t = text ? text : CommandText(id);
    item.text = t ? t : "";
    return item;
}

SMenuItem Separator()
{
    return SMenuItem();
}

SMenuItem Popup(const char* text, std::vector<SMenuItem> children)
{
    SMenuItem item;
    item.popup = true;
    item.text = text;
    item.children = std::move(children);
    return item;
}

namespace {

// Searches depth first in menu order. The one template serves both Find overloads, so a const
// model yields a const item.
template <typename Items>
auto* findIn(Items& items, int id)
{
    for (auto& item : items) {
        // Popups are never matched by id, only searched inside. This return also has to stand
        // before the recursive call: a function with a deduced return type can call itself only
        // once a return has fixed that type.
        if (!item.popup && item.id == id)
            return &item;
        if (item.popup)
            if (auto* found = findIn(item.children, id))
                return found;
    }
    // The items[0] inside decltype is never evaluated, so an empty list is fine here; it only
    // supplies the pointer type.
    return static_cast<decltype(&items[0])>(nullptr);
}

SMenuItem* findPopupIn(std::vector<SMenuItem>& items, const char* text)
{
    for (SMenuItem& item : items) {
        if (!item.popup)
            continue;
        // The whole text must match, ampersands included. A popup is compared before its children,
        // so an outer popup wins over a nested one with the same text.
        if (item.text == text)
            return &item;
        if (SMenuItem* found = findPopupIn(item.children, text))
            return found;
    }
    return nullptr;
}

void removeIn(std::vector<SMenuItem>& items, int id)
{
    // Popups stay even when their id matches, and id 0 removes nothing. The erase is finished
    // before the loop below walks the remaining items, so that loop never runs over a list being
    // changed.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [id](const SMenuItem& item) { return !item.popup && item.id == id && id != 0; }),
                items.end());
    for (SMenuItem& item : items)
        if (item.popup)
            removeIn(item.children, id);
}

} // namespace

// The result points into the model's own vectors: it must not be kept across adding or removing
// items or moving the list out.
SMenuItem* CMenuModel::Find(int id)
{
    return findIn(m_items, id);
}

const SMenuItem* CMenuModel::Find(int id) const
{
    return findIn(m_items, id);
}

SMenuItem* CMenuModel::FindPopup(const char* text)
{
    return findPopupIn(m_items, text);
}

int CMenuModel::FindItemByText(const std::vector<SMenuItem>& items, const char* text)
{
    // Looks at the given level only and accepts items as well as popups, unlike FindPopup, which
    // descends and accepts popups alone.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].text == text)
            return static_cast<int>(i);
    return -1;
}

void CMenuModel::Enable(int id, bool enabled)
{
    if (SMenuItem* item = Find(id))
        item->enabled = enabled;
}

void CMenuModel::Check(int id, bool checked)
{
    if (SMenuItem* item = Find(id)) {
        item->checked = checked;
        // A plain check replaces a radio mark that CheckRadio may have set.
        item->radio = false;
    }
}

void CMenuModel::CheckRadio(std::initializer_list<int> group, int id)
{
    // Clears every other member found, so at most one id of the group stays marked. An id outside
    // the group, such as 0, leaves them all unmarked.
    for (int member : group) {
        if (SMenuItem* item = Find(member)) {
            item->checked = member == id;
            item->radio = member == id;
        }
    }
}

void CMenuModel::Remove(int id)
{
    removeIn(m_items, id);
}

bool CMenuModel::IsEnabled(int id) const
{
    const SMenuItem* item = Find(id);
    // A command that is not in the menu counts as disabled.
    return item && item->enabled;
}

bool CMenuModel::IsChecked(int id) const
{
    const SMenuItem* item = Find(id);
    return item && item->checked;
}

void GrayPopup(SMenuItem& popup)
{
    popup.enabled = false;
    // Goes one level down only; items inside a nested popup keep their own flags.
    for (SMenuItem& child : popup.children)
        child.enabled = false;
}

// --- menu states ---------------------------------------------------------------------------

void PrepareFilteringMenu(SMenuItem& filtering, const SFilteringState& state)
{
    // The children are moved into a temporary model to use its lookups by id, and moved back at
    // the end. In between, the popup's own list must not be read.
    CMenuModel view(std::move(filtering.children));
    auto set = [&](int id, bool present, bool hidden) {
        // An entry is available only with filtering on and its traffic present, and its check mark
        // needs both of these as well as the hidden state.
        view.Enable(id, state.filteringOn && present);
        view.Check(id, state.filteringOn && present && hidden);
    };
    set(kPort1, state.port1Traffic, state.port1Hidden);
    set(kPort2, state.port2Traffic, state.port2Hidden);
    set(kAllNakedTransactions, state.otherKindPresent, state.nakHidden);
    set(kAllKeepAlives, state.keepAlivePresent, state.keepAliveHidden);
    set(kAllSofs, state.sofPresent, state.sofHidden);
    view.Enable(kFilteringDialog, state.filteringOn);

    bool first = true;
    for (const SFilteringState::SDevice& device : state.devices) {
        // Devices outside addresses 0 to 127 would leave the scheme of filter ids, and one without
        // endpoints would give an empty popup. The skip comes before the separator, so a list with
        // no usable device adds no separator.
        if (device.address < 0 || device.address > 127 || device.endpoints.empty())
            continue;
        if (first)
            view.Items().push_back(Separator());
        first = false;
        char text[64];
        std::snprintf(text, sizeof text, "Device (%03x) Transactions", device.address);
        SMenuItem sub = Popup(text, {});
        bool anyHidden = false;
        for (int endpoint : device.endpoints) {
            char name[32];
            std::snprintf(name, sizeof name, "Endpoint %02x", endpoint);
            SMenuItem item = Item(EndpointFilterId(device.address, endpoint), name);
            item.checked = std::find(device.hiddenEndpoints.begin(), device.hiddenEndpoints.end(), endpoint) !=
                           device.hiddenEndpoints.end();
            // Remembers whether at least one endpoint is hidden, for the partial mark of the
            // device's popup below.
            anyHidden = anyHidden || item.checked;
            item.enabled = state.filteringOn;
            sub.children.push_back(item);
        }
        // With a single endpoint an entry for all of them would only repeat it. With more, the
        // entry and a separator go in front of the endpoints already added.
        if (device.endpoints.size() >= 2) {
            SMenuItem all = Item(EndpointFilterId(device.address, 16), "All Endpoints");
            all.checked = device.wholeDeviceHidden;
            all.enabled = state.filteringOn;
            sub.children.insert(sub.children.begin(), {all, Separator()});
        }
        sub.checked = device.wholeDeviceHidden;
        // Full and partial marks exclude each other: with endpoint 1 of 0 and 1 hidden, the popup
        // is partial; once the whole device is hidden, it is checked instead.
        sub.partialMark = !device.wholeDeviceHidden && anyHidden;
        sub.enabled = state.filteringOn;
        view.Items().push_back(std::move(sub));
    }
    filtering.children = std::move(view.Items());
}

void CheckHeaderModeItems(CMenuModel& menu, int headerMode)
{
    const int ids[] = {kShowAllHeaders, kHideAllHeaders, kHideRepeatedHeaders};
    // The mode is the index into ids, so that array must keep the order of the modes: 2 marks Hide
    // Repeated Headers. A mode outside 0 to 2 passes 0 and clears all three.
    menu.CheckRadio({kShowAllHeaders, kHideAllHeaders, kHideRepeatedHeaders},
                    headerMode >= 0 && headerMode < 3 ? ids[headerMode] : 0);
}

void PrepareViewConfigurationMenu(CMenuModel& menu, const SViewConfigurationState& state)
{
    // Items are only ever disabled in this function, never enabled again, so it expects a model
    // whose items start out enabled.
    if (state.notHighSpeed) {
        menu.Enable(kExpandAllSplits, false);
        menu.Enable(kShowSplits, false);
    }
    // Each level has its own bit: flags of 0xA0 check the transfers and transactions entries and
    // clear the other three.
    menu.Check(kExpandAllSplits, (state.expandFlags & 0x40) != 0);
    menu.Check(kExpandAllTransactions, (state.expandFlags & 0x20) != 0);
    menu.Check(kExpandAllInterpretData, (state.expandFlags & 0x08) != 0);
    menu.Check(kExpandAllDataFields, (state.expandFlags & 0x10) != 0);
    menu.Check(kExpandAllTransfers, (state.expandFlags & 0x80) != 0);
    // A level mask of 7 checks splits and transactions but not transfers, and so also disables the
    // interpreted data entry below.
    menu.Check(kShowSplits, (state.levelMask & 4) != 0);
    menu.Check(kShowTransactions, (state.levelMask & 2) != 0);
    menu.Check(kShowTransfers, (state.levelMask & 8) != 0);
    if (!(state.levelMask & 8))
        menu.Enable(kExpandAllInterpretData, false);
    menu.Check(kViewFullScreen, state.fullScreen);
    CheckHeaderModeItems(menu, state.headerMode);
}

void PrepareFormatMenu(CMenuModel& menu, const SCellFormatState& state)
{
    // Only the top level is searched, and the text has to carry its ampersand to match.
    const int at = CMenuModel::FindItemByText(menu.Items(), "&Format");
    if (at < 0)
        return;
    SMenuItem& format = menu.Items()[static_cast<size_t>(at)];
    CMenuModel sub(std::move(format.children));
    // These two cells offer only the Bit and Time choices; the number formats are taken out for
    // them.
    if (state.cellId == 21 || state.cellId == 25) {
        // The children go back first because GrayPopup works on the popup's own list, which is
        // empty while the model holds them.
        format.children = std::move(sub.Items());
        // In the program editor (101) the popup stays visible but cannot be used.
        if (state.viewerKind == 101) {
            GrayPopup(format);
            return;
        }
        CMenuModel times(std::move(format.children));
        for (int id : {kFormatBinary, kFormatHex, kFormatDecimal, kFormatAscii})
            times.Remove(id);
        times.CheckRadio({kFormatBit, kFormatTime}, state.timeInBits ? kFormatBit : kFormatTime);
        format.children = std::move(times.Items());
        return;
    }
    // Cells in formats 1 and 6 have no choice of format, so the popup is grayed with its items
    // left in place.
    if (state.cellFormat == 1 || state.cellFormat == 6) {
        format.children = std::move(sub.Items());
        GrayPopup(format);
        return;
    }
    sub.Remove(kFormatBit);
    sub.Remove(kFormatTime);
    // Decimal and ASCII exclude each other: cell 7 at level 1 loses Decimal, all other cells
    // reaching this point lose ASCII.
    if (state.currentLevel == 1 && state.cellId == 7)
        sub.Enable(kFormatDecimal, false);
    else
        sub.Enable(kFormatAscii, false);
    int radio = 0;
    // Two format numbers share an entry for hex (2 and 3) and for binary (4 and 5). A format not
    // listed leaves radio at 0, so no entry is marked.
    switch (state.cellFormat) {
    case 0:
        radio = kFormatDecimal;
        break;
    case 2:
    case 3:
        radio = kFormatHex;
        break;
    case 4:
    case 5:
        radio = kFormatBinary;
        break;
    case 7:
        radio = kFormatAscii;
        break;
    default:
        break;
    }
    sub.CheckRadio({kFormatBinary, kFormatHex, kFormatDecimal, kFormatAscii}, radio);
    format.children = std::move(sub.Items());
}

void PrepareIdleTimeMenu(CMenuModel& menu, const SIdleTimeState& state)
{
    SMenuItem* idle = menu.FindPopup("Idle Time");
    if (!idle)
        return;
    CMenuModel sub(std::move(idle->children));
    sub.Check(kFilterIdleTime, state.idleFiltered);
    if (state.idleFiltered) {
        sub.Enable(kIdleColor, false);
        // The popup to gray is found by position, as the third entry. Adding or moving entries
        // ahead of it would make this miss it or gray another popup.
        if (sub.Items().size() > 2 && sub.Items()[2].popup)
            GrayPopup(sub.Items()[2]);
    }
    // Runs also when idle time is filtered, so the grayed entries still show the format in use.
    sub.CheckRadio({kIdleFormatBit, kIdleFormatTime}, state.timeInBits ? kIdleFormatBit : kIdleFormatTime);
    idle->children = std::move(sub.Items());
}

void PrepareFieldFormatMenu(CMenuModel& menu, const SFieldFormatState& state)
{
    int radio = 0;
    // Unlike in PrepareFormatMenu, format 6 has an entry of its own here, Unicode.
    switch (state.format) {
    case 0:
        radio = kFieldFormatDecimal;
        break;
    case 2:
    case 3:
        radio = kFieldFormatHex;
        break;
    case 4:
    case 5:
        radio = kFieldFormatBinary;
        break;
    case 6:
        radio = kFieldFormatUnicode;
        break;
    case 7:
        radio = kFieldFormatAscii;
        break;
    default:
        break;
    }
    menu.CheckRadio({kFieldFormatBinary, kFieldFormatHex, kFieldFormatDecimal, kFieldFormatAscii, kFieldFormatUnicode},
                    radio);
    // Without a byte order the popup is grayed and the marks of its two items are left as they
    // were.
    if (!state.hasByteOrder) {
        if (SMenuItem* order = menu.FindPopup("Byte Ordering"))
            GrayPopup(*order);
        return;
    }
    menu.Check(kByteOrderMsb, state.byteOrder == 1);
    // Any byte order other than 1 counts as LSB first, so exactly one of the two is checked.
    menu.Check(kByteOrderLsb, state.byteOrder != 1);
}

void PrepareInsertDataStageItem(CMenuModel& menu, const SDataStageState& state)
{
    SMenuItem* item = menu.Find(kInsertDataStage);
    if (!item)
        return;
    // Stays disabled unless a case below allows it: at packet level, without a transfer, and for
    // kinds 1 to 4 or above 17 nothing does.
    bool enabled = false;
    if (!state.packetLevel && state.transferExists) {
        const int kind = state.transferKind;
        if (kind == 0) {
            // Kind 0 needs a named transaction and a split index of at least 1, while kinds 5 to
            // 10 need only the transaction.
            enabled = state.namesTransaction && state.splitIndex >= 1;
        } else if (kind >= 5 && kind <= 10) {
            enabled = state.namesTransaction;
        } else if (kind == 11) {
            if (!state.namesTransaction && state.splitIndex >= 1) {
                enabled = true;
                // Kinds 11 to 17 insert splits, so the label changes along with enabling. The
                // former label is not put back by a later call on the same item.
                item->text = "Insert Data Stage Split(s)";
            }
        } else if (kind >= 12 && kind <= 17) {
            if (!state.namesTransaction && state.namesSplit) {
                enabled = true;
                item->text = "Insert Data Stage Split(s)";
            }
        }
    }
    item->enabled = enabled;
}

// --- building for the toolkit -------------------------------------------------------------

CCommandIdMap::~CCommandIdMap()
{
    // NewControlId reserves the ids it hands out, so they are given back when the map goes.
    for (const auto& [command, wxId] : m_toWx)
        wxWindow::UnreserveControlId(wxId);
}

int CCommandIdMap::ToWx(int command)
{
    const auto found = m_toWx.find(command);
    if (found != m_toWx.end())
        return found->second;
    // First use of this command: both directions are stored together, so ToCommand can reverse
    // each id given out here. Later calls return the same id, even for another menu.
    const int wxId = wxWindow::NewControlId();
    m_toWx.emplace(command, wxId);
    m_toCommand.emplace(wxId, command);
    return wxId;
}

int CCommandIdMap::ToCommand(int wxId) const
{
    const auto found = m_toCommand.find(wxId);
    // The answer is -1 for an id this map did not hand out.
    return found == m_toCommand.end() ? -1 : found->second;
}

namespace {

void fill(wxMenu& menu, const std::vector<SMenuItem>& items, CCommandIdMap& ids)
{
    for (const SMenuItem& item : items) {
        // Tested first, so that a separator never takes up a toolkit id.
        if (item.IsSeparator()) {
            menu.AppendSeparator();
            continue;
        }
        const wxString text = platform::wx::ToWx(item.text);
        if (item.popup) {
            auto* sub = new wxMenu;
            fill(*sub, item.children, ids);
            // The parent menu takes ownership of the submenu here, so nothing else may delete it.
            wxMenuItem* entry = menu.AppendSubMenu(sub, text);
            entry->Enable(item.enabled);
            continue;
        }
        const int id = ids.ToWx(item.id);
        // Only a checked item shows a check mark.
        wxMenuItem* entry = menu.Append(id, text, wxEmptyString, item.checked ? wxITEM_CHECK : wxITEM_NORMAL);
        // wxWidgets allows Check only on a checkable item, and the kind is fixed at Append, so the
        // call has to follow the same condition.
        if (item.checked)
            entry->Check(true);
        entry->Enable(item.enabled);
    }
}

} // namespace

// The caller owns the returned menu. The same id map is needed afterwards to turn the chosen
// toolkit id back into a command.
wxMenu* BuildWxMenu(const CMenuModel& model, CCommandIdMap& ids)
{
    auto* menu = new wxMenu;
    fill(*menu, model.Items(), ids);
    return menu;
}

} // namespace rowmenus
