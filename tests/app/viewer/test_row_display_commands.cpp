// The display commands of the row popups: which settings cell a clicked
// cell stands for, what each command changes in the pane's and the
// application's settings and filters, what it asks of the pane and the main
// frame, and the cell popup's states that follow from the click.
#include "app/capture/SplitsFilterData.h"
#include "app/hld/UDDScriptFieldFormats.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/viewer/ItemClipboard.h"
#include "app/viewer/RowDisplayCommands.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace rowdisplay;
using namespace rowmenus;

// One page of transfers, each a plain split with one IN transaction of
// three packets; the levels below the transfer are reached by index on the
// page through the first transfer.
class CPageItems : public itemclipboard::IItemSource
{
public:
    CPageItems()
    {
        for (int i = 0; i < 2; ++i) {
            auto transfer = std::make_unique<CUSBTransfer>();
            CUSBSplit* split = transfer->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
            split->AddTransaction(CUSBTransaction::TypeAsyncIn, FALSE);
            CUSBTransaction* transaction = split->GetTransactionAt(0);
            for (int code : {9, 3, 2})
                transaction->AddPacket(code, FALSE);
            transfers.push_back(std::move(transfer));
        }
    }
    int GetViewerKind() const override { return 100; }
    DWORD GetLevelMask() const override { return 15; }
    CUSBTransfer* GetTransfer(int page, int index) override
    {
        return page == 0 && index >= 0 && index < static_cast<int>(transfers.size()) ? transfers[index].get()
                                                                                    : nullptr;
    }
    CUSBSplit* GetSplit(int page, int index) override
    {
        CUSBTransfer* t = GetTransfer(page, 0);
        return t && index >= 0 && index < t->GetSplitCount() ? t->GetSplitAt(index) : nullptr;
    }
    CUSBTransaction* GetTransaction(int page, int index) override
    {
        CUSBSplit* s = GetSplit(page, 0);
        return s && index >= 0 && index < s->GetTransactionCount() ? s->GetTransactionAt(index) : nullptr;
    }
    CUSBPacket* GetPacket(int page, int index) override
    {
        CUSBTransaction* t = GetTransaction(page, 0);
        return t && index >= 0 && index < t->GetPacketCount() ? t->GetPacketAt(index) : nullptr;
    }
    bool NextTransferPosition(CTracePosition&) override { return false; }

    std::vector<std::unique_ptr<CUSBTransfer>> transfers;
};

// What the commands ask of the pane and the main frame, counted.
class CFakeHost : public IDisplayHost
{
public:
    CFakeHost()
    {
        pane.SetFilterData(&paneFilter);
        global.SetFilterData(&globalFilter);
    }
    CDisplaySettings& PaneSettings() override { return pane; }
    CDisplaySettings* GlobalSettings() override { return withGlobal ? &global : nullptr; }
    CSplitsFilterData& PaneFilter() override { return paneFilter; }
    CSplitsFilterData* GlobalFilter() override { return withGlobal ? &globalFilter : nullptr; }
    itemclipboard::IItemSource& Items() override { return items; }
    std::optional<COLORREF> ChooseColour(COLORREF initial) override
    {
        offered = initial;
        return chosen;
    }
    void FillRows(bool keepOffset) override { (keepOffset ? fillsKeepingOffset : fills)++; }
    void SetHeaderMode(int mode) override { headerMode = mode; }
    void SetRedecodeOnce() override { redecode = true; }
    void ApplyDisplaySettings() override { ++applied; }
    void RefreshAllTraceViews() override { ++refreshed; }

    CDisplaySettings pane;
    CDisplaySettings global;
    CSplitsFilterData paneFilter;
    CSplitsFilterData globalFilter;
    CPageItems items;
    bool withGlobal = true;
    std::optional<COLORREF> chosen;
    COLORREF offered = 0;
    int fills = 0;
    int fillsKeepingOffset = 0;
    int headerMode = -1;
    bool redecode = false;
    int applied = 0;
    int refreshed = 0;
};

// A click on a cell of an id word.
struct SClickOn : SClickState
{
    explicit SClickOn(int idWord)
    {
        elementClicked = true;
        clickedCell.SetIdWord(idWord);
    }
};

CTracePosition Pos(int transfer, int split, int transaction, int packet)
{
    CTracePosition p;
    p.SetLevelMask(15);
    p.SetPage(0);
    p.SetTransferIndex(transfer);
    p.SetSplitIndex(split);
    p.SetTransactionIndex(transaction);
    p.SetPacketIndex(packet);
    return p;
}

// --- resolving the clicked cell ------------------------------------------------------------------

TEST(RowDisplayCell, EachGroupFindsItsSettingsCellAndTextCellsAreMarked)
{
    enum Expect
    {
        PacketField,
        PacketType,
        EventType,
        TransactionType,
        SplitType,
        TransferField,
        Self,
        None
    };
    struct Case
    {
        int idWord;
        Expect where;
        int id;           // the id of the cell found in its group
        bool markedName;  // comes back with the Name format
    };
    const Case cases[] = {
        {0x0104, PacketField, 4, false},       // Dev. Addr keeps its radix
        {0x0118, PacketField, 24, true},       // Handshake
        {0x011A, PacketField, 26, true},       // Interpreted Data
        {0x011C, PacketField, 28, true},       // VBus Value
        {0x0205, PacketType, 5, true},         // SOF
        {0x040C, EventType, 12, false},        // Keep_Alive
        {0x0801, TransactionType, 1, false},
        {0x1003, SplitType, 3, false},
        {0x2004, TransferField, 4, false},     // ids 3 to 9 keep the transfer field
        {0x2014, PacketField, 20, false},      // the start time is the packet field's
        {0x2013, TransferField, 19, true},     // "Control Transfer": a name
        {0x2077, None, 0, false},              // no such transfer field
        {CDisplaySettings::IdleTimeId, Self, 27, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.idWord);
        CDisplaySettings target;
        CDisplayCell clicked;
        clicked.SetIdWord(c.idWord);
        CDisplayCell* want = nullptr;
        switch (c.where) {
        case PacketField:
            want = target.FindCell(c.id);
            break;
        case PacketType:
            want = target.FindPacketTypeCell(c.id);
            break;
        case EventType:
            want = target.FindEventTypeCell(c.id);
            break;
        case TransactionType:
            want = target.FindTransactionTypeCell(c.id);
            break;
        case SplitType:
            want = target.FindSplitTypeCell(c.id);
            break;
        case TransferField:
            want = target.FindTransferFieldCell(c.id);
            break;
        case Self:
            want = &clicked;
            break;
        case None:
            break;
        }
        const int before = want ? want->m_nDataFormat : -1;
        CDisplayCell* found = ResolveCurrentCell(target, clicked);
        ASSERT_EQ(found, want);
        if (found) {
            EXPECT_EQ(found->m_nDataFormat, c.markedName ? int(CDisplayCell::Name) : before);
        }
    }
}

TEST(RowDisplayCell, AnAddressOrEndpointTransferFieldStandsForThePacketField)
{
    for (const auto& [id, name] : {std::pair{4, "Dev. Addr"}, std::pair{5, "EndP"}}) {
        CDisplaySettings target;
        target.FindTransferFieldCell(id)->m_strHeader = name;
        CDisplayCell clicked;
        clicked.SetIdWord(CDisplayCell::TransferFieldFlag | id);
        EXPECT_EQ(ResolveCurrentCell(target, clicked), target.FindCell(id)) << name;
    }
}

// --- cell commands ---------------------------------------------------------------------------------

TEST(RowDisplayCommands, FormatCommandsWriteTheCellOfBothSettingsAndRefreshEveryViewer)
{
    const std::pair<int, int> cases[] = {
        {kFormatBinary, CDisplayCell::BinaryDontCare},
        {kFormatHex, CDisplayCell::HexDontCare},
        {kFormatDecimal, CDisplayCell::Decimal},
        {kFormatAscii, CDisplayCell::String},
    };
    for (const auto& [command, format] : cases) {
        SCOPED_TRACE(command);
        CFakeHost host;
        host.pane.m_nHeaderMode = 2;
        SClickOn click(0x0104);
        ASSERT_TRUE(RunDisplayCommand(command, click, host));
        EXPECT_EQ(host.pane.FindCell(4)->m_nDataFormat, format);
        EXPECT_EQ(host.global.FindCell(4)->m_nDataFormat, format);
        EXPECT_EQ(host.global.m_nHeaderMode, 2) << "the pane's header mode goes with the settings";
        EXPECT_EQ(host.fills, 1);
        EXPECT_EQ(host.applied, 1);
    }
}

TEST(RowDisplayCommands, ACellCommandWithoutACellChangesNothing)
{
    CFakeHost host;
    SClickState nothing;
    EXPECT_TRUE(RunDisplayCommand(kFormatDecimal, nothing, host));
    SClickOn unknown(0x2077);
    EXPECT_TRUE(RunDisplayCommand(kBitOrderLsb, unknown, host));
    host.chosen = 0x123456;
    EXPECT_TRUE(RunDisplayCommand(kColor, unknown, host));
    EXPECT_EQ(host.fills + host.applied, 0);
    EXPECT_FALSE(RunDisplayCommand(kCopy, nothing, host)) << "not a display command";
}

TEST(RowDisplayCommands, WithoutApplicationSettingsOnlyThePaneChanges)
{
    CFakeHost host;
    host.withGlobal = false;
    SClickOn click(0x0104);
    RunDisplayCommand(kFormatDecimal, click, host);
    EXPECT_EQ(host.pane.FindCell(4)->m_nDataFormat, CDisplayCell::Decimal);
    EXPECT_EQ(host.global.FindCell(4)->m_nDataFormat, CDisplayCell::HexDontCare);
}

TEST(RowDisplayCommands, ColourOfferedIsTheCellsAndALinkedTransactionTypeFollowsInTheApplicationSettings)
{
    CFakeHost host;
    const COLORREF sof = host.pane.FindPacketTypeCell(5)->m_crText;
    SClickOn click(0x0205);
    RunDisplayCommand(kColor, click, host);  // cancelled
    EXPECT_EQ(host.offered, sof);
    EXPECT_EQ(host.pane.FindPacketTypeCell(5)->m_crText, sof);
    EXPECT_EQ(host.fills + host.applied, 0);

    host.chosen = 0x00AA55;
    RunDisplayCommand(kColor, click, host);
    EXPECT_EQ(host.pane.FindPacketTypeCell(5)->m_crText, 0x00AA55u);
    EXPECT_EQ(host.global.FindPacketTypeCell(5)->m_crText, 0x00AA55u);
    EXPECT_EQ(host.global.FindTransactionTypeCell(29)->m_crText, 0x00AA55u);
    EXPECT_NE(host.pane.FindTransactionTypeCell(29)->m_crText, 0x00AA55u);
    EXPECT_EQ(host.applied, 1);
}

TEST(RowDisplayCommands, BitOrderOfOneCellClearsTheAllFieldsOrder)
{
    CFakeHost host;
    for (CDisplaySettings* s : {&host.pane, &host.global})
        s->m_bBitOrderingAll = 1;
    SClickOn click(0x0105);
    RunDisplayCommand(kBitOrderLsb, click, host);
    for (CDisplaySettings* s : {&host.pane, &host.global}) {
        EXPECT_EQ(s->FindCell(5)->m_nBitOrdering, 1);
        EXPECT_EQ(s->m_bBitOrderingAll, 0);
    }
    RunDisplayCommand(kBitOrderMsb, click, host);
    EXPECT_EQ(host.global.FindCell(5)->m_nBitOrdering, 0);
}

TEST(RowDisplayCommands, AllFieldsBitOrderGoesToEveryFieldOfBothSettings)
{
    CFakeHost host;
    SClickState click;
    RunDisplayCommand(kBitOrderAllLsb, click, host);
    for (CDisplaySettings* s : {&host.pane, &host.global}) {
        EXPECT_EQ(s->m_bBitOrderingAll, 1);
        EXPECT_EQ(s->m_nBitOrdering, 1);
        EXPECT_EQ(s->FindCell(4)->m_nBitOrdering, 1);
        EXPECT_EQ(s->FindTransferFieldCell(3)->m_nBitOrdering, 1);
    }
    EXPECT_EQ(host.fills, 1);
    RunDisplayCommand(kBitOrderAllMsb, click, host);
    EXPECT_EQ(host.pane.FindCell(4)->m_nBitOrdering, 0);
    EXPECT_EQ(host.global.m_nBitOrdering, 0);
}

TEST(RowDisplayCommands, TimeUnitOfTheFormatAndIdleTimeMenus)
{
    const std::pair<int, int> cases[] = {
        {kFormatBit, 1}, {kIdleFormatBit, 1}, {kFormatTime, 0}, {kIdleFormatTime, 0}};
    for (const auto& [command, unit] : cases) {
        CFakeHost host;
        host.pane.m_nDurationUnit = host.global.m_nDurationUnit = 1 - unit;
        SClickState click;
        RunDisplayCommand(command, click, host);
        EXPECT_EQ(host.pane.m_nDurationUnit, unit) << command;
        EXPECT_EQ(host.global.m_nDurationUnit, unit) << command;
        EXPECT_EQ(host.applied, 1);
    }
}

TEST(RowDisplayCommands, IdleTimeFilterFollowsThePanesStateAndIdleColourGoesToBothCells)
{
    CFakeHost host;
    host.globalFilter.SetFieldHidden(CDisplaySettings::IdleTimeId, 1);  // the application's differs
    SClickState click;
    RunDisplayCommand(kFilterIdleTime, click, host);
    EXPECT_NE(host.paneFilter.IsFieldHidden(CDisplaySettings::IdleTimeId), 0u);
    EXPECT_NE(host.globalFilter.IsFieldHidden(CDisplaySettings::IdleTimeId), 0u);
    EXPECT_TRUE(host.pane.IsIdleTimeHidden());
    EXPECT_EQ(host.refreshed, 1);
    RunDisplayCommand(kFilterIdleTime, click, host);
    EXPECT_EQ(host.paneFilter.IsFieldHidden(CDisplaySettings::IdleTimeId), 0u);
    EXPECT_EQ(host.globalFilter.IsFieldHidden(CDisplaySettings::IdleTimeId), 0u);

    host.chosen = 0x0000FF;
    RunDisplayCommand(kIdleColor, click, host);
    EXPECT_EQ(host.pane.GetIdleTimeCell()->m_crText, 0x0000FFu);
    EXPECT_EQ(host.global.GetIdleTimeCell()->m_crText, 0x0000FFu);
    EXPECT_EQ(host.applied, 1);
}

TEST(RowDisplayCommands, HeaderModes)
{
    const std::pair<int, int> cases[] = {{kShowAllHeaders, 0}, {kHideAllHeaders, 1}, {kHideRepeatedHeaders, 2}};
    for (const auto& [command, mode] : cases) {
        CFakeHost host;
        SClickState click;
        RunDisplayCommand(command, click, host);
        EXPECT_EQ(host.headerMode, mode);
    }
}

TEST(RowDisplayCommands, ShowHeaderInvertsTheHeaderFlagOfTheItemAtItsLevel)
{
    CFakeHost host;
    CUSBTransfer& transfer = *host.items.transfers[1];
    CUSBSplit& split = *transfer.GetSplitAt(0);
    CUSBTransaction& transaction = *split.GetTransactionAt(0);
    CUSBPacket& packet = *transaction.GetPacketAt(2);
    struct Case
    {
        CTracePosition position;
        std::function<BOOL()> flag;
    };
    const Case cases[] = {
        {Pos(1, -1, -1, -1), [&] { return transfer.IsAlwaysFullHeight(); }},
        {Pos(1, 0, -1, -1), [&] { return split.IsAlwaysFullHeight(); }},
        {Pos(1, 0, 0, -1), [&] { return transaction.IsAlwaysFullHeight(); }},
        {Pos(1, 0, 0, 2), [&] { return packet.IsRowFullHeight(); }},
    };
    for (const Case& c : cases) {
        SClickState click;
        click.position = c.position;
        EXPECT_FALSE(c.flag());
        RunDisplayCommand(kShowHeader, click, host);
        EXPECT_TRUE(c.flag());
        EXPECT_TRUE(HasHeader(ItemAtPosition(host.items, c.position)));
        RunDisplayCommand(kShowHeader, click, host);
        EXPECT_FALSE(c.flag());
    }
    EXPECT_EQ(host.fillsKeepingOffset, 8);
    // A missing link: nothing is toggled and nothing rebuilt.
    SClickState missing;
    missing.position = Pos(1, 0, 3, -1);
    RunDisplayCommand(kShowHeader, missing, host);
    missing.position = Pos(5, 0, 0, 0);
    RunDisplayCommand(kShowHeader, missing, host);
    EXPECT_EQ(host.fillsKeepingOffset, 8);
}

TEST(RowDisplayCommands, ItemsBelowAnUnnamedLevelAreTakenFromThePage)
{
    CPageItems items;
    const SPositionItem packet = ItemAtPosition(items, Pos(-1, -1, -1, 1));
    ASSERT_TRUE(packet.found);
    EXPECT_EQ(packet.level, 1);
    EXPECT_EQ(packet.packet, items.transfers[0]->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(1));
    const SPositionItem transaction = ItemAtPosition(items, Pos(-1, 0, 0, -1));
    ASSERT_TRUE(transaction.found);
    EXPECT_EQ(transaction.split, items.transfers[0]->GetSplitAt(0));
}

// --- decoded fields ------------------------------------------------------------------------------

TEST(RowDisplayCommands, DecodedFieldFormatAndByteOrderGoToTheScriptsFieldSettings)
{
    CFakeHost host;
    CUDDScriptFieldFormats formats;
    SClickState click;
    click.field = {&formats, "Header.Length", true};
    const std::pair<int, int> cases[] = {{kFieldFormatBinary, 4}, {kFieldFormatHex, 2}, {kFieldFormatDecimal, 0},
                                         {kFieldFormatAscii, 7}, {kFieldFormatUnicode, 6}};
    for (const auto& [command, format] : cases) {
        RunDisplayCommand(command, click, host);
        EXPECT_EQ(formats.GetDisplayFormat("Header.Length"), format);
        EXPECT_EQ(FieldFormatState(click.field).format, format);
    }
    EXPECT_EQ(formats.GetDisplayFormat("header.length"), 2) << "names compare exactly";
    RunDisplayCommand(kByteOrderLsb, click, host);
    EXPECT_FALSE(formats.IsMsbFirst("Header.Length"));
    EXPECT_EQ(FieldFormatState(click.field).byteOrder, 0);
    RunDisplayCommand(kByteOrderMsb, click, host);
    EXPECT_TRUE(formats.IsMsbFirst("Header.Length"));
    EXPECT_EQ(formats.GetCount(), 1);
    EXPECT_TRUE(host.redecode);
    EXPECT_EQ(host.fillsKeepingOffset, 7);

    CFakeHost other;
    SClickState none;
    RunDisplayCommand(kFieldFormatHex, none, other);
    EXPECT_EQ(other.fillsKeepingOffset + other.fills, 0);
}

// --- the cell popup -------------------------------------------------------------------------------

TEST(RowDisplayMenu, APacketTypeCellIsMarkedAndItsFormatSubmenuGrayed)
{
    CFakeHost host;
    SClickOn click(0x0205);
    click.position = Pos(0, 0, 0, 0);
    CMenuModel menu = LoadMenu(kTraceCellMenu);
    PrepareCellMenu(menu, CellMenuState(click, host));
    EXPECT_EQ(host.pane.FindPacketTypeCell(5)->m_nDataFormat, CDisplayCell::Name);
    for (int id : {kFormatBinary, kFormatHex, kFormatDecimal, kFormatAscii})
        EXPECT_FALSE(menu.IsEnabled(id)) << id;
    EXPECT_TRUE(menu.IsEnabled(kColor));
    EXPECT_TRUE(menu.IsEnabled(kShowHeader));
}

TEST(RowDisplayMenu, ARadixCellShowsItsFormatBitOrderAndTheItemsHeader)
{
    CFakeHost host;
    host.pane.FindCell(4)->m_nDataFormat = CDisplayCell::Decimal;
    host.pane.FindCell(4)->m_nBitOrdering = 1;
    host.items.transfers[0]->SetAlwaysFullHeight(TRUE);
    SClickOn click(0x0104);
    click.position = Pos(0, -1, -1, -1);
    CMenuModel menu = LoadMenu(kTraceCellMenu);
    PrepareCellMenu(menu, CellMenuState(click, host));
    EXPECT_TRUE(menu.IsChecked(kFormatDecimal));
    EXPECT_FALSE(menu.IsChecked(kFormatHex));
    EXPECT_TRUE(menu.IsChecked(kBitOrderLsb));
    EXPECT_TRUE(menu.IsChecked(kShowHeader));
    // The header cell of a row is no formattable cell.
    click.elementIsHeader = true;
    CMenuModel header = LoadMenu(kTraceCellMenu);
    PrepareCellMenu(header, CellMenuState(click, host));
    EXPECT_FALSE(header.IsEnabled(kColor));
}

// --- filter commands ----------------------------------------------------------------------------------

TEST(RowDisplayFilters, EachFilterCommandInvertsThePanesStateInBothFilters)
{
    struct Case
    {
        int command;
        std::function<bool(const CSplitsFilterData&)> hidden;
    };
    const Case cases[] = {
        {kPort1, [](const CSplitsFilterData& f) { return f.IsPortFiltered(1) != 0; }},
        {kPort2, [](const CSplitsFilterData& f) { return f.IsPortFiltered(2) != 0; }},
        {kAllNakedTransactions, [](const CSplitsFilterData& f) { return f.GetHideNAKedTransactions() != 0; }},
        {kAllKeepAlives, [](const CSplitsFilterData& f) { return f.GetHideKeepAlives() != 0; }},
        {kAllSofs, [](const CSplitsFilterData& f) { return f.GetHideSOFs() != 0; }},
        {EndpointFilterId(3, 2), [](const CSplitsFilterData& f) { return f.IsEndpointFiltered(3, 2) != 0; }},
        {EndpointFilterId(127, 15), [](const CSplitsFilterData& f) { return f.IsEndpointFiltered(127, 15) != 0; }},
        {EndpointFilterId(127, 16), [](const CSplitsFilterData& f) { return f.IsDeviceFiltered(127, nullptr) != 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        CFakeHost host;
        ASSERT_TRUE(RunFilterCommand(c.command, host, nullptr));
        EXPECT_TRUE(c.hidden(host.paneFilter));
        EXPECT_TRUE(c.hidden(host.globalFilter));
        EXPECT_EQ(host.refreshed, 1);
        RunFilterCommand(c.command, host, nullptr);
        EXPECT_FALSE(c.hidden(host.paneFilter));
        EXPECT_FALSE(c.hidden(host.globalFilter));
    }
    CFakeHost host;
    EXPECT_FALSE(RunFilterCommand(kLastEndpointFilter + 1, host, nullptr));
    EXPECT_FALSE(RunFilterCommand(kFilteringDialog, host, nullptr));
}

TEST(RowDisplayFilters, SofsStayHiddenWhileNonDataPacketsAre)
{
    platform::ScriptedMessageBoxes boxes;
    CFakeHost host;
    host.paneFilter.SetHideSOFs(1);
    host.paneFilter.SetHideNonDataPackets(1);
    EXPECT_TRUE(RunFilterCommand(kAllSofs, host, nullptr));
    EXPECT_EQ(host.paneFilter.GetHideSOFs(), 1u);
    EXPECT_EQ(host.refreshed, 0);
    ASSERT_EQ(boxes.Count(), 1u);
}

} // namespace
