#include "devselect/DeviceLists.h"
#include "devselect/RescanRounds.h"
#include "hal/ZEMDeviceGroup.h"

#include "SelectionLab.h"

#include <algorithm>

namespace {

using namespace devtest;
using devselect::CGroupDeviceList;
using devselect::CMultilinkDeviceList;
using devselect::CPlainDeviceList;

using PlainList = SelectionLab;
using MultilinkList = SelectionLab;
using GroupList = SelectionLab;

template <typename Rows>
int RowOf(const Rows& rows, LONGLONG id)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == id)
            return static_cast<int>(i);
    return -1;
}

std::vector<int> Indexes(const std::vector<BYTE>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

TEST_F(PlainList, ShowsTheScannedBoardsWithTheirUseConnectionAndType)
{
    PlugSingles();
    ConnectParallelBoard();
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB | ZEM_PORT_EPP);
    CPlainDeviceList list(*dm);
    list.Fill();
    const auto& rows = list.Rows();
    // Empty parallel ports are filtered: the board on LPT2 and the two USB
    // boards.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].connection, "LPT2");
    EXPECT_EQ(rows[0].deviceType, "Board 0120");
    const int freeRow = RowOf(rows, Id(ZEM_PORT_USB, kMacFree));
    const int heldRow = RowOf(rows, Id(ZEM_PORT_USB, kMacHeld));
    ASSERT_GE(freeRow, 0);
    ASSERT_GE(heldRow, 0);
    EXPECT_EQ(rows[freeRow].mac, "000A0000000A");
    EXPECT_STREQ(rows[freeRow].InUseText(), "No");
    EXPECT_EQ(rows[freeRow].Icon(), 0);
    EXPECT_EQ(rows[freeRow].connection, "USB");
    EXPECT_EQ(rows[freeRow].deviceType, "Board 0210");
    // Held by the other process: in use, selectable, but OK stays off.
    EXPECT_STREQ(rows[heldRow].InUseText(), "Yes");
    EXPECT_EQ(rows[heldRow].Icon(), 1);
    EXPECT_TRUE(list.OkEnabled(freeRow, 0));
    EXPECT_FALSE(list.OkEnabled(heldRow, 0));
    EXPECT_FALSE(list.OkEnabled(-1, 0));
    // Monitoring: only boards ready for monitoring, busy or not.
    EXPECT_FALSE(list.OkEnabled(freeRow, devselect::kSelectMonitoring));

    // Several rows come back in list order, whatever the clicks' order.
    EXPECT_EQ(Indexes(list.Choice({heldRow, 0, freeRow})),
              std::vector<int>({rows[0].index, rows[std::min(freeRow, heldRow)].index,
                                rows[std::max(freeRow, heldRow)].index}));

    // Once the other process ends, a rescan shows the board free.
    Release();
    dm->ScanDevices();
    list.Fill();
    EXPECT_FALSE(list.Rows()[RowOf(list.Rows(), Id(ZEM_PORT_USB, kMacHeld))].inUse);
}

TEST_F(PlainList, TheLastBoardIsPreselectedOnlyWhenListedAndFree)
{
    PlugSingles();
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB);
    CPlainDeviceList list(*dm);
    struct Case
    {
        LONGLONG last;
        bool preselected;
    } cases[] = {
        {Id(ZEM_PORT_USB, kMacFree), true},
        {Id(ZEM_PORT_USB, kMacHeld), false},   // in use
        {Id(ZEM_PORT_USB, kMacDual1), false},  // not listed
        {0, false},
    };
    for (const Case& c : cases) {
        list.SetLastDeviceId(c.last);
        list.Fill();
        if (c.preselected) {
            ASSERT_GE(list.PreselectRow(), 0);
            EXPECT_EQ(list.Rows()[list.PreselectRow()].id, c.last);
        } else {
            EXPECT_EQ(list.PreselectRow(), -1) << std::hex << c.last;
        }
    }
}

TEST_F(PlainList, BoardsOfAnotherSearchKindOrFilteredOrUnplugged)
{
    PlugSingles();
    ConnectParallelBoard();
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB | ZEM_PORT_EPP);
    CPlainDeviceList list(*dm);
    dm->SetSearchPortType(ZEM_PORT_EPP);  // the search kind now asked for
    list.Fill();
    ASSERT_EQ(list.Rows().size(), 1u);
    EXPECT_EQ(list.Rows()[0].connection, "LPT2");
    dm->SetSearchPortType(ZEM_PORT_USB | ZEM_PORT_EPP);
    m_bus.Unplug("1-1");
    dm->ScanDevices();
    list.Fill();
    EXPECT_EQ(RowOf(list.Rows(), Id(ZEM_PORT_USB, kMacFree)), -1);
}

TEST_F(PlainList, ConnectionTextsOfEveryPortKind)
{
    CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
    CArray<SDeviceManager, const SDeviceManager&> records;
    struct Case
    {
        BYTE portType;
        int remote;
        BYTE number;
        const char* text;
    } cases[] = {
        {ZEM_PORT_EPP, 0, 3, "LPT3"},        {ZEM_PORT_USB, 0, 0, "USB"},
        {ZEM_PORT_ETHERNET, 0, 0, "Ethernet"}, {ZEM_PORT_REMOTE, 34, 0, "Remote(USB)"},
        {ZEM_PORT_REMOTE, 36, 0, "Remote(Ethernet)"}, {ZEM_PORT_REMOTE, 40, 2, "Remote(LPT2)"},
        {ZEM_PORT_REMOTE, 47, 0, "Remote(USB2)"}, {ZEM_PORT_REMOTE, 99, 0, "Remote"},
        {ZEM_PORT_SIMULATED, 0, 0, "Simulation"}, {ZEM_PORT_SIMULATED2, 0, 0, "Simulation"},
    };
    LONGLONG id = 1;
    for (const Case& c : cases) {
        SDeviceManager r{};
        r.portType = c.portType;
        r.portNumber = c.number;
        r.remotePortType = c.remote;
        r.deviceId = id++;
        r.productId = 0x0999;
        records.Add(r);
    }
    dm->SetDeviceList(records);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        EXPECT_EQ(devselect::ConnectionText(*dm, i), cases[i].text) << i;
        EXPECT_EQ(devselect::DeviceTypeText(*dm, i), "Unknown");
    }
}

TEST(RescanRounds, RoundsRunUntilTheDurationHasPassed)
{
    DWORD now = 1000;
    devselect::CRescanRounds rounds([&now] { return now; });
    // No duration: one round, the progress full at once.
    rounds.SetDuration(0);
    rounds.Start();
    EXPECT_EQ(rounds.RoundDone(), 100);
    EXPECT_FALSE(rounds.WantsMore());

    rounds.SetDuration(1000);
    rounds.Start();
    std::vector<int> progress;
    do {
        now += 300;
        progress.push_back(rounds.RoundDone());
    } while (rounds.WantsMore());
    EXPECT_EQ(progress, std::vector<int>({30, 60, 90, 100}));

    // OK or Cancel stops the rounds at the next one.
    rounds.Start();
    rounds.RoundDone();
    rounds.Stop();
    EXPECT_FALSE(rounds.WantsMore());
}

TEST_F(MultilinkList, TwoFreeDualBoardsLinkInUnitOrder)
{
    PlugSingles();
    PlugDuals();
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB);
    CMultilinkDeviceList list(*dm);
    list.Build();
    const auto& entries = list.Entries();
    // The dual board without its second board is not listed.
    std::vector<LONGLONG> ids;
    for (const auto& e : entries)
        ids.push_back(e.row.id);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), Id(ZEM_PORT_USB, kMacDualAlone)), 0);
    ASSERT_TRUE(list.MultilinkAvailable());
    EXPECT_EQ(list.EligibleCount(), 2);

    int dual1 = -1, dual2 = -1, single = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].row.id == Id(ZEM_PORT_USB, kMacDual1))
            dual1 = static_cast<int>(i);
        if (entries[i].row.id == Id(ZEM_PORT_USB, kMacDual2))
            dual2 = static_cast<int>(i);
        if (entries[i].row.id == Id(ZEM_PORT_USB, kMacFree))
            single = static_cast<int>(i);
    }
    ASSERT_TRUE(dual1 >= 0 && dual2 >= 0 && single >= 0);
    // A board that cannot be linked offers "No Select" alone.
    ASSERT_EQ(list.OrderOptions(single).size(), 1u);
    EXPECT_EQ(list.OrderOptions(single)[0].first, "No Select");
    auto texts = [&](int row) {
        std::vector<std::string> out;
        for (const auto& o : list.OrderOptions(row))
            out.push_back(o.first.c_str());
        return out;
    };
    EXPECT_EQ(texts(dual1), std::vector<std::string>({"Unit 1", "Unit 2", "No Select"}));

    // The second dual board takes unit 1: the first offers unit 2 only.
    list.SetOrder(dual2, 1);
    EXPECT_EQ(texts(dual1), std::vector<std::string>({"Unit 2", "No Select"}));
    EXPECT_FALSE(list.OrdersComplete());  // one unit is no link
    list.SetOrder(dual1, 3);              // a gap
    EXPECT_FALSE(list.OrdersComplete());
    list.SetOrder(dual1, 1);              // twice the same unit
    EXPECT_FALSE(list.OrdersComplete());
    list.SetOrder(dual1, 2);
    EXPECT_TRUE(list.OrdersComplete());
    EXPECT_EQ(list.OrderText(dual1), "Unit 2");
    EXPECT_EQ(list.OrderText(single), "No Select");

    // Unit 1 first whatever the rows' order; the orders reach the manager.
    EXPECT_EQ(Indexes(list.DevicesInOrder()), std::vector<int>({entries[dual2].row.index, entries[dual1].row.index}));
    // A rescan round keeps the chosen units.
    dm->ScanDevices();
    list.Build();
    EXPECT_TRUE(list.OrdersComplete());
    list.WriteOrders();
    EXPECT_EQ(dm->GetMultiLinkOrder(Id(ZEM_PORT_USB, kMacDual2)), 1);
    EXPECT_EQ(dm->GetMultiLinkOrder(Id(ZEM_PORT_USB, kMacDual1)), 2);
    EXPECT_EQ(dm->GetMultiLinkOrder(Id(ZEM_PORT_USB, kMacFree)), 0);
}

TEST_F(MultilinkList, OneFreeDualBoardIsASingleChoice)
{
    PlugSingles();
    Plug("2-1", haltest::ScanBoard(haltest::kDualBoard, kMacDual1));
    Plug("2-2", haltest::ScanBoard(haltest::kAnalyzer, kMacDual1Second));
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB);
    CMultilinkDeviceList list(*dm);
    CArray<LONGLONG, LONGLONG> last;
    last.Add(Id(ZEM_PORT_USB, kMacHeld));
    list.SetLastDeviceIds(last);
    list.Build();
    EXPECT_FALSE(list.MultilinkAvailable());
    // The last board is in use: not made current; row 0 is.
    EXPECT_EQ(list.CurrentRow(), 0);
    for (int r = 0; r < static_cast<int>(list.Entries().size()); ++r) {
        list.SetCurrentRow(r);
        EXPECT_EQ(list.CurrentUsable(), !list.Entries()[r].row.inUse);
        EXPECT_EQ(list.CurrentDevice(), list.Entries()[r].row.index);
    }
    last.RemoveAll();
    last.Add(Id(ZEM_PORT_USB, kMacDual1));
    list.SetLastDeviceIds(last);
    list.SetCurrentRow(-1);
    list.Build();
    EXPECT_EQ(list.Entries()[list.CurrentRow()].row.id, Id(ZEM_PORT_USB, kMacDual1));
}

// The group row and member rows of a list, as (first column, top level).
std::vector<std::pair<std::string, bool>> Shape(const CGroupDeviceList& list)
{
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& r : list.Rows())
        out.emplace_back(r.FirstColumn().c_str(), r.topLevel);
    return out;
}

TEST_F(GroupList, CascadeBreakAndRename)
{
    PlugSingles();
    PlugDuals(false);
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB);
    CGroupDeviceList list(*dm);
    list.Fill();
    const int groups = dm->GetZEMGroupsNo();
    ASSERT_EQ(static_cast<int>(list.Rows().size()), groups);
    // The free board and two dual boards, selected: cascade and OK.
    std::vector<int> chosen;
    for (int r = 0; r < static_cast<int>(list.Rows().size()); ++r) {
        const LONGLONG id = list.Rows()[r].device.id;
        if (id == Id(ZEM_PORT_USB, kMacFree) || id == Id(ZEM_PORT_USB, kMacDual1) || id == Id(ZEM_PORT_USB, kMacDual2))
            chosen.push_back(r);
    }
    ASSERT_EQ(chosen.size(), 3u);
    auto b = list.Evaluate(chosen);
    EXPECT_TRUE(b.ok && b.cascade && !b.breakGroup && !b.rename);
    const LONGLONG targetId = list.Rows()[chosen[0]].device.id;
    list.Cascade(chosen, 1);

    // One group row with its three boards below, the others single.
    ASSERT_EQ(dm->GetZEMGroupsNo(), groups - 2);
    ASSERT_GE(list.LastGroupRow(), 0);
    const auto& head = list.Rows()[list.LastGroupRow()];
    EXPECT_TRUE(head.isGroup);
    EXPECT_EQ(head.name, "Group");
    EXPECT_EQ(head.DeviceTypeText(), head.device.deviceType + " , Cascaded");
    CZEMDeviceGroup* cascaded = dm->GetZEMDeviceGroup(head.group);
    ASSERT_EQ(cascaded->GetNumOfDevices(), 3);
    EXPECT_EQ(cascaded->GetZEMGroupDeviceID(0), targetId);
    EXPECT_EQ(cascaded->GetZEMGroupMode(), ZEM_GROUP_MODE_1);
    for (int k = 1; k <= 3; ++k)
        EXPECT_FALSE(list.Rows()[list.LastGroupRow() + k].topLevel);
    b = list.Evaluate({list.LastGroupRow()});
    EXPECT_TRUE(b.ok && !b.cascade && b.breakGroup && b.rename);
    // A member row chooses nothing.
    b = list.Evaluate({list.LastGroupRow() + 1});
    EXPECT_FALSE(b.ok || b.cascade || b.breakGroup || b.rename);
    EXPECT_EQ(Indexes(list.ChosenGroups({list.LastGroupRow(), list.LastGroupRow() + 1})),
              std::vector<int>({head.group}));

    // Renaming: an empty name is refused, a name is kept.
    EXPECT_FALSE(list.Rename(list.LastGroupRow(), ""));
    EXPECT_EQ(cascaded->GetZEMGroupName(), "Group");
    EXPECT_TRUE(list.Rename(list.LastGroupRow(), "Bench pair"));
    EXPECT_EQ(cascaded->GetZEMGroupName(), "Bench pair");

    // A rescan keeps the group the user made.
    list.Rescan();
    ASSERT_GE(list.LastGroupRow(), 0);
    EXPECT_EQ(list.Rows()[list.LastGroupRow()].name, "Bench pair");
    EXPECT_EQ(dm->GetZEMGroupsNo(), groups - 2);

    // Breaking gives three single groups named "Group" at the end.
    list.Break(list.LastGroupRow());
    ASSERT_EQ(dm->GetZEMGroupsNo(), groups);
    EXPECT_EQ(list.LastGroupRow(), -1);
    for (int g = groups - 3; g < groups; ++g) {
        EXPECT_EQ(dm->GetZEMDeviceGroup(g)->GetZEMGroupName(), "Group");
        EXPECT_EQ(dm->GetZEMDeviceGroup(g)->GetNumOfDevices(), 1);
    }
    EXPECT_EQ(dm->GetZEMDeviceGroup(groups - 3)->GetZEMGroupDeviceID(0), targetId);
}

TEST_F(GroupList, BreakingOneGroupLeavesAnotherOfTheSameName)
{
    PlugDuals(false);
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB);
    CGroupDeviceList list(*dm);
    list.Fill();
    list.Cascade({0, 1}, 0);
    list.Cascade({list.LastGroupRow() + 3, list.LastGroupRow() + 4}, 0);
    int groupRows = 0;
    for (const auto& r : list.Rows())
        groupRows += r.isGroup;
    ASSERT_EQ(groupRows, 2);
    list.Break(0);
    groupRows = 0;
    for (const auto& r : list.Rows())
        groupRows += r.isGroup;
    EXPECT_EQ(groupRows, 1);
}

TEST_F(GroupList, BusyBoardsAndUnlistedMembers)
{
    PlugSingles();
    CZEMDeviceManager* dm = Scanned(ZEM_PORT_USB);
    // A group of the held board (first) and a board never plugged, and a
    // group without a name.
    auto* held = new CZEMDeviceGroup;
    held->SetZEMGroupName("Held");
    held->SetZEMGroupDeviceID(Id(ZEM_PORT_USB, kMacHeld));
    held->SetZEMGroupDeviceID(Id(ZEM_PORT_USB, kMacDualAlone));
    dm->SetZEMDeviceGroup(held);
    auto* unnamed = new CZEMDeviceGroup;
    unnamed->SetZEMGroupDeviceID(Id(ZEM_PORT_USB, kMacFree));
    unnamed->SetZEMGroupDeviceID(Id(ZEM_PORT_USB, kMacHeld));
    dm->SetZEMDeviceGroup(unnamed);
    CGroupDeviceList list(*dm);
    list.Fill();
    EXPECT_EQ(unnamed->GetZEMGroupName(), "Group" + std::to_string(dm->GetZEMGroupsNo()));
    EXPECT_EQ(Shape(list), (std::vector<std::pair<std::string, bool>>{{"000A0000000A", true},
                                                                      {"000A0000000B", true},
                                                                      {"Held", true},
                                                                      {"000A0000000B", false},
                                                                      {unnamed->GetZEMGroupName().c_str(), true},
                                                                      {"000A0000000A", false},
                                                                      {"000A0000000B", false}}));
    // The held board alone: no OK, no cascade.
    auto b = list.Evaluate({1});
    EXPECT_FALSE(b.ok || b.cascade);
    // With a group whose first member is held: no OK, no cascade.
    b = list.Evaluate({0, 2});
    EXPECT_FALSE(b.ok || b.cascade);
    b = list.Evaluate({0, 1});
    EXPECT_FALSE(b.ok || b.cascade);
    b = list.Evaluate({0});
    EXPECT_TRUE(b.ok && !b.cascade);
    EXPECT_TRUE(list.Evaluate({}).ok == false);
}

} // namespace
