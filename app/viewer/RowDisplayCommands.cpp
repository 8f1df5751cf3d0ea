#include "app/viewer/RowDisplayCommands.h"

#include "app/capture/SplitsFilterData.h"
#include "app/hld/UDDScriptFieldFormats.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/viewer/ItemClipboard.h"
#include "app/viewer/TracePaneFiltering.h"
#include "platform/MessageBox.h"

#include <functional>

namespace rowdisplay {

namespace {

using namespace rowmenus;

constexpr int kPacketField = CDisplayCell::PacketFieldFlag;
constexpr int kPacketType = CDisplayCell::PacketTypeFlag;
constexpr int kEventType = CDisplayCell::EventTypeFlag;
constexpr int kTransactionType = CDisplayCell::TransactionTypeFlag;
constexpr int kSplitType = CDisplayCell::SplitTypeFlag;
constexpr int kTransferField = CDisplayCell::TransferFieldFlag;

CDisplayCell* markName(CDisplayCell* cell)
{
    if (cell)
        cell->m_nDataFormat = CDisplayCell::Name;
    return cell;
}

// Transfer-field ids whose cell is the packet field of the same id.
bool takesPacketField(int id)
{
    switch (id) {
    case 16:
    case 18:
    case 20:
    case 22:
    case 23:
    case 40:
        return true;
    default:
        return false;
    }
}

CDisplayCell* resolveTransferField(CDisplaySettings& target, int id)
{
    CDisplayCell* cell = target.FindTransferFieldCell(id);
    if (cell && ((id == 4 && cell->m_strHeader == "Dev. Addr") || (id == 5 && cell->m_strHeader == "EndP")))
        return target.FindCell(id);
    if (id >= 3 && id <= 9)
        return cell;
    if (takesPacketField(id))
        return target.FindCell(id);
    return markName(cell);
}

template <class Item>
Item* childAt(int count, int index, const std::function<Item*(int)>& at)
{
    return index >= 0 && index < count ? at(index) : nullptr;
}

// The commands that write a cell's format.
struct SFormatCommand
{
    int id;
    int format;
};
constexpr SFormatCommand kCellFormats[] = {
    {kFormatBinary, CDisplayCell::BinaryDontCare},
    {kFormatHex, CDisplayCell::HexDontCare},
    {kFormatDecimal, CDisplayCell::Decimal},
    {kFormatAscii, CDisplayCell::String},
};
constexpr SFormatCommand kFieldFormats[] = {
    {kFieldFormatBinary, CUDDFieldFormat::Binary}, {kFieldFormatHex, CUDDFieldFormat::Hex},
    {kFieldFormatDecimal, CUDDFieldFormat::Decimal}, {kFieldFormatAscii, CUDDFieldFormat::Ascii},
    {kFieldFormatUnicode, CUDDFieldFormat::Unicode},
};

const SFormatCommand* findFormat(const SFormatCommand* first, const SFormatCommand* last, int id)
{
    for (const SFormatCommand* c = first; c != last; ++c)
        if (c->id == id)
            return c;
    return nullptr;
}

// Both settings objects, the application's only when it is another one.
template <class Fn>
void forBothSettings(IDisplayHost& host, Fn fn)
{
    fn(host.PaneSettings());
    CDisplaySettings* global = host.GlobalSettings();
    if (global && global != &host.PaneSettings())
        fn(*global);
}

// The new view of every viewer after a cell or unit change: the pane's
// header mode goes with the settings, the pane rebuilds its rows and every
// open viewer takes the application's settings.
void afterCellChange(IDisplayHost& host)
{
    if (CDisplaySettings* global = host.GlobalSettings())
        global->m_nHeaderMode = host.PaneSettings().m_nHeaderMode;
    host.FillRows(false);
    host.ApplyDisplaySettings();
}

// Writes a change into the clicked cell of the pane's settings and of the
// application's; false when the pane's settings hold no such cell.
bool changeCell(SClickState& click, IDisplayHost& host, const std::function<void(CDisplayCell&)>& change)
{
    if (!click.elementClicked)
        return false;
    CDisplayCell* cell = ResolveCurrentCell(host.PaneSettings(), click.clickedCell);
    if (!cell)
        return false;
    change(*cell);
    CDisplaySettings* global = host.GlobalSettings();
    if (global && global != &host.PaneSettings()) {
        if (CDisplayCell* other = ResolveCurrentCell(*global, click.clickedCell))
            change(*other);
    }
    return true;
}

void runCellColour(SClickState& click, IDisplayHost& host)
{
    if (!click.elementClicked)
        return;
    const CDisplayCell* cell = ResolveCurrentCell(host.PaneSettings(), click.clickedCell);
    if (!cell)
        return;
    const std::optional<COLORREF> colour = host.ChooseColour(cell->m_crText);
    if (!colour)
        return;
    changeCell(click, host, [&](CDisplayCell& c) { c.m_crText = *colour; });
    if (CDisplaySettings* global = host.GlobalSettings()) {
        if (CDisplayCell* resolved = ResolveCurrentCell(*global, click.clickedCell))
            if (CDisplayCell* linked = global->FindLinkedTransactionTypeCell(*resolved))
                linked->m_crText = *colour;
    }
    afterCellChange(host);
}

void runIdleColour(IDisplayHost& host)
{
    const CDisplayCell* idle = host.PaneSettings().FindCell(CDisplaySettings::IdleTimeId);
    if (!idle)
        return;
    const std::optional<COLORREF> colour = host.ChooseColour(idle->m_crText);
    if (!colour)
        return;
    forBothSettings(host, [&](CDisplaySettings& s) {
        if (CDisplayCell* cell = s.FindCell(CDisplaySettings::IdleTimeId))
            cell->m_crText = *colour;
    });
    afterCellChange(host);
}

void runFilterIdleTime(IDisplayHost& host)
{
    viewer::ToggleIdleTimeColumn(host.PaneFilter(), host.GlobalFilter());
    host.RefreshAllTraceViews();
}

void runTimeUnit(IDisplayHost& host, int unit)
{
    forBothSettings(host, [&](CDisplaySettings& s) { s.m_nDurationUnit = unit; });
    afterCellChange(host);
}

void runAllFieldsBitOrder(IDisplayHost& host, BYTE lsbFirst)
{
    forBothSettings(host, [&](CDisplaySettings& s) {
        s.m_bBitOrderingAll = 1;
        s.m_nBitOrdering = lsbFirst;
        s.SetBitOrderingAll(lsbFirst);
    });
    host.FillRows(false);
}

void runShowHeader(SClickState& click, IDisplayHost& host)
{
    SPositionItem item = ItemAtPosition(host.Items(), click.position);
    if (ToggleHeader(item))
        host.FillRows(true);
}

void runFieldCommand(SClickState& click, IDisplayHost& host, const std::function<void(CUDDScriptFieldFormats&)>& set)
{
    if (!click.field.formats)
        return;
    set(*click.field.formats);
    host.SetRedecodeOnce();
    host.FillRows(true);
}

} // namespace

// --- the clicked cell --------------------------------------------------------------------------

bool IsCellGroup(int idFlags)
{
    switch (idFlags) {
    case kPacketField:
    case kPacketType:
    case kEventType:
    case kTransactionType:
    case kSplitType:
    case kTransferField:
        return true;
    default:
        return false;
    }
}

CDisplayCell* ResolveCurrentCell(CDisplaySettings& target, CDisplayCell& clicked)
{
    const int id = clicked.GetId();
    switch (clicked.GetIdFlags()) {
    case kTransactionType:
        return target.FindTransactionTypeCell(id);
    case kPacketField:
        switch (id) {
        case CDisplaySettings::HandshakeId:
        case CDisplaySettings::InterpretedDataId:
        case CDisplaySettings::VBusValueId:
        case CDisplaySettings::OperatingCurrentId:
        case CDisplaySettings::DataPatternTriggeredId:
            return markName(target.FindCell(id));
        default:
            return target.FindCell(id);
        }
    case kPacketType:
        return markName(target.FindPacketTypeCell(id));
    case kEventType:
        return target.FindEventTypeCell(id);
    case kSplitType:
        return target.FindSplitTypeCell(id);
    case kTransferField:
        return resolveTransferField(target, id);
    default:
        return markName(&clicked);
    }
}

// --- the item at a position --------------------------------------------------------------------

int CurrentLevel(const CTracePosition& position)
{
    if (position.GetPacketIndex() >= 0)
        return 1;
    if (position.GetTransactionIndex() >= 0)
        return 3;
    if (position.GetSplitIndex() >= 0)
        return 7;
    return 15;
}

SPositionItem ItemAtPosition(itemclipboard::IItemSource& items, const CTracePosition& position)
{
    SPositionItem r;
    r.level = CurrentLevel(position);
    const int page = position.GetPage();
    const int t = position.GetTransferIndex();
    const int s = position.GetSplitIndex();
    const int x = position.GetTransactionIndex();
    const int p = position.GetPacketIndex();
    if (t >= 0 && !(r.transfer = items.GetTransfer(page, t)))
        return r;
    if (r.level == 15) {
        r.found = r.transfer != nullptr;
        return r;
    }
    if (s >= 0) {
        r.split = r.transfer ? childAt<CUSBSplit>(r.transfer->GetSplitCount(), s,
                                                  [&](int i) { return r.transfer->GetSplitAt(i); })
                             : items.GetSplit(page, s);
        if (!r.split)
            return r;
    }
    if (r.level == 7) {
        r.found = r.split != nullptr;
        return r;
    }
    if (x >= 0) {
        r.transaction = r.split ? childAt<CUSBTransaction>(r.split->GetTransactionCount(), x,
                                                           [&](int i) { return r.split->GetTransactionAt(i); })
                                : items.GetTransaction(page, x);
        if (!r.transaction)
            return r;
    }
    if (r.level == 3) {
        r.found = r.transaction != nullptr;
        return r;
    }
    r.packet = r.transaction ? childAt<CUSBPacket>(r.transaction->GetPacketCount(), p,
                                                   [&](int i) { return r.transaction->GetPacketAt(i); })
                             : items.GetPacket(page, p);
    r.found = r.packet != nullptr;
    return r;
}

namespace {

// The header flag of each item class: a packet's full-height row flag, the
// always-full-height state of the others.
BOOL headerOf(const CUSBPacket& packet)
{
    return packet.IsRowFullHeight();
}
template <class Item>
BOOL headerOf(const Item& item)
{
    return item.IsAlwaysFullHeight();
}
void setHeader(CUSBPacket& packet, BOOL on)
{
    packet.SetRowFullHeight(on);
}
template <class Item>
void setHeader(Item& item, BOOL on)
{
    item.SetAlwaysFullHeight(on);
}

// Calls fn on the item of the position's level; false when none was found.
template <class Fn>
bool onItem(const SPositionItem& item, Fn fn)
{
    if (!item.found)
        return false;
    switch (item.level) {
    case 1:
        return fn(*item.packet);
    case 3:
        return fn(*item.transaction);
    case 7:
        return fn(*item.split);
    default:
        return fn(*item.transfer);
    }
}

} // namespace

bool HasHeader(const SPositionItem& item)
{
    return onItem(item, [](auto& x) { return headerOf(x) != FALSE; });
}

bool HasBookmark(const SPositionItem& item)
{
    return onItem(item, [](auto& x) { return x.HasBookmark() != FALSE; });
}

bool ToggleHeader(SPositionItem& item)
{
    return onItem(item, [](auto& x) {
        setHeader(x, headerOf(x) ? FALSE : TRUE);
        return true;
    });
}

void SClickState::Clear()
{
    elementClicked = false;
    elementIsHeader = false;
    position.Reset();
    field = SDecodedField{};
}

// --- the commands ------------------------------------------------------------------------------

bool RunDisplayCommand(int id, SClickState& click, IDisplayHost& host)
{
    if (const SFormatCommand* c = findFormat(std::begin(kCellFormats), std::end(kCellFormats), id)) {
        if (changeCell(click, host, [&](CDisplayCell& cell) { cell.m_nDataFormat = c->format; }))
            afterCellChange(host);
        return true;
    }
    if (const SFormatCommand* c = findFormat(std::begin(kFieldFormats), std::end(kFieldFormats), id)) {
        runFieldCommand(click, host, [&](CUDDScriptFieldFormats& formats) {
            formats.SetDisplayFormat(click.field.name, static_cast<BYTE>(c->format));
        });
        return true;
    }
    switch (id) {
    case kColor:
        runCellColour(click, host);
        return true;
    case kFormatBit:
    case kIdleFormatBit:
        runTimeUnit(host, 1);
        return true;
    case kFormatTime:
    case kIdleFormatTime:
        runTimeUnit(host, 0);
        return true;
    case kBitOrderMsb:
    case kBitOrderLsb:
        if (changeCell(click, host, [&](CDisplayCell& cell) { cell.m_nBitOrdering = id == kBitOrderLsb ? 1 : 0; })) {
            forBothSettings(host, [](CDisplaySettings& s) { s.m_bBitOrderingAll = 0; });
            afterCellChange(host);
        }
        return true;
    case kBitOrderAllMsb:
        runAllFieldsBitOrder(host, 0);
        return true;
    case kBitOrderAllLsb:
        runAllFieldsBitOrder(host, 1);
        return true;
    case kShowHeader:
        runShowHeader(click, host);
        return true;
    case kFilterIdleTime:
        runFilterIdleTime(host);
        return true;
    case kIdleColor:
        runIdleColour(host);
        return true;
    case kShowAllHeaders:
        host.SetHeaderMode(0);
        return true;
    case kHideAllHeaders:
        host.SetHeaderMode(1);
        return true;
    case kHideRepeatedHeaders:
        host.SetHeaderMode(2);
        return true;
    case kByteOrderMsb:
    case kByteOrderLsb:
        runFieldCommand(click, host, [&](CUDDScriptFieldFormats& formats) {
            formats.SetMsbFirst(click.field.name, id == kByteOrderMsb ? TRUE : FALSE);
        });
        return true;
    default:
        return false;
    }
}

// --- the filter commands ---------------------------------------------------------------------------

bool RunFilterCommand(int id, IDisplayHost& host, const CTraceInventory* inventory)
{
    CSplitsFilterData& pane = host.PaneFilter();
    std::function<void(CSplitsFilterData&)> change;
    switch (id) {
    case kAllNakedTransactions: {
        const DWORD hide = pane.GetHideNAKedTransactions() ? 0 : 1;
        change = [hide](CSplitsFilterData& f) { f.SetHideNAKedTransactions(hide); };
        break;
    }
    case kPort1:
    case kPort2: {
        const BYTE port = id == kPort1 ? 1 : 2;
        const BOOL hide = pane.IsPortFiltered(port) ? FALSE : TRUE;
        change = [port, hide](CSplitsFilterData& f) { f.SetPortFiltered(port, hide); };
        break;
    }
    case kAllKeepAlives: {
        const DWORD hide = pane.GetHideKeepAlives() ? 0 : 1;
        change = [hide](CSplitsFilterData& f) { f.SetHideKeepAlives(hide); };
        break;
    }
    case kAllSofs: {
        if (pane.GetHideSOFs() && pane.GetHideNonDataPackets()) {
            AfxMessageBox("Non Data Packets are filtered, so SOFs will not be viewed", MB_OK);
            return true;
        }
        const DWORD hide = pane.GetHideSOFs() ? 0 : 1;
        change = [hide](CSplitsFilterData& f) { f.SetHideSOFs(hide); };
        break;
    }
    default: {
        const auto endpoint = EndpointOfFilterId(id);
        if (!endpoint)
            return false;
        const auto address = static_cast<BYTE>(endpoint->first);
        if (endpoint->second == 16) {
            const BOOL hide = pane.IsDeviceFiltered(address, inventory) ? FALSE : TRUE;
            change = [address, hide](CSplitsFilterData& f) { f.SetDeviceFiltered(address, hide); };
        } else {
            const auto number = static_cast<BYTE>(endpoint->second);
            const BOOL hide = pane.IsEndpointFiltered(address, number) ? FALSE : TRUE;
            change = [address, number, hide](CSplitsFilterData& f) { f.SetEndpointFiltered(address, number, hide); };
        }
        break;
    }
    }
    change(pane);
    if (CSplitsFilterData* global = host.GlobalFilter(); global && global != &pane)
        change(*global);
    host.RefreshAllTraceViews();
    return true;
}

// --- the cell popup's states ----------------------------------------------------------------------

SCellState CellMenuState(SClickState& click, IDisplayHost& host)
{
    SCellState state;
    CDisplaySettings& pane = host.PaneSettings();
    const CDisplayCell* cell = click.elementClicked ? ResolveCurrentCell(pane, click.clickedCell) : nullptr;
    state.formattableCell = cell && !click.elementIsHeader && IsCellGroup(click.clickedCell.GetIdFlags());
    state.format.viewerKind = pane.GetViewerKind();
    state.format.cellId = cell ? cell->GetId() : click.clickedCell.GetId();
    state.format.cellFormat = cell ? cell->m_nDataFormat : CDisplayCell::Name;
    state.format.currentLevel = CurrentLevel(click.position);
    state.format.timeInBits = pane.m_nDurationUnit != 0;
    // No setting of the program turns the header option off.
    state.documentHeaderOption = true;
    state.settingsHeaderOption = true;
    const SPositionItem item = ItemAtPosition(host.Items(), click.position);
    state.item.found = item.found;
    state.item.bookmark = HasBookmark(item);
    state.item.header = HasHeader(item);
    state.idle.idleFiltered = pane.IsIdleTimeHidden() != FALSE;
    state.idle.timeInBits = state.format.timeInBits;
    state.cellHasBitOrder = cell && CDisplaySettings::HasBitOrdering(cell->GetId(), cell->GetIdFlags());
    state.cellLsbFirst = cell && cell->m_nBitOrdering != 0;
    const CDisplaySettings* global = host.GlobalSettings() ? host.GlobalSettings() : &pane;
    state.allFieldsFlag = global->m_bBitOrderingAll != 0;
    state.allFieldsLsbFirst = global->m_nBitOrdering != 0;
    return state;
}

SFieldFormatState FieldFormatState(const SDecodedField& field)
{
    SFieldFormatState state;
    if (!field.formats)
        return state;
    state.format = field.formats->GetDisplayFormat(field.name);
    state.hasByteOrder = field.hasByteOrder;
    state.byteOrder = field.formats->IsMsbFirst(field.name) ? 1 : 0;
    return state;
}

} // namespace rowdisplay
