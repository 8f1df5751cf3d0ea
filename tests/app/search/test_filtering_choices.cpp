// What the Filtering dialog lists, checks and enables for a trace, and what
// the user's clicks store in the filter settings it edits.
#include "app/search/FilteringChoices.h"
#include "support/InventoryFill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace filtering;

namespace {

// Devices 3 (endpoint 0), 5 (endpoints 0, 1, 2), 10 (endpoint 1) and 127
// (endpoint 0) at full speed; the trace's statistics are not merged yet.
class FilteringChoices : public ::testing::Test
{
protected:
    FilteringChoices()
    {
        testsupport::FillInventory(m_inventory, {{3, 0, false},
                                                 {5, 0, false},
                                                 {5, 1, true},
                                                 {5, 2, false},
                                                 {10, 1, true},
                                                 {127, 0, false}});
    }
    std::vector<std::string> DeviceTexts(const CFilteringChoices& c)
    {
        std::vector<std::string> texts;
        for (const SDeviceItem& d : c.Devices())
            texts.push_back(d.text.str());
        return texts;
    }
    std::vector<int> DeviceStates(const CFilteringChoices& c)
    {
        std::vector<int> states;
        for (const SDeviceItem& d : c.Devices())
            states.push_back(d.state);
        return states;
    }
    bool AllHidden(BYTE address, bool hidden)
    {
        for (BYTE ep = 0; ep < 16; ++ep)
            if ((m_filter.IsEndpointFiltered(address, ep) != 0) != hidden)
                return false;
        return true;
    }

    CTraceInventory m_inventory;
    CSplitsFilterData m_filter;
};

TEST_F(FilteringChoices, DevicesAreListedWithTheirStateAndTheFirstShowsItsEndpoints)
{
    m_filter.SetEndpointFiltered(5, 1, TRUE);
    m_filter.SetDeviceFiltered(10, TRUE);
    CFilteringChoices c(m_filter, &m_inventory);
    c.Open();
    EXPECT_EQ(DeviceTexts(c),
              (std::vector<std::string>{"Device ( 003 )", "Device ( 005 )", "Device ( 00a )", "Device ( 07f )"}));
    EXPECT_EQ(DeviceStates(c), (std::vector<int>{kUnchecked, kIndeterminate, kChecked, kUnchecked}));
    EXPECT_EQ(c.SelectedDevice(), 0);
    ASSERT_EQ(c.Endpoints().size(), 1u);
    EXPECT_STREQ(c.Endpoints()[0].text, "Endpoint 00");

    c.SelectDevice(1);
    ASSERT_EQ(c.Endpoints().size(), 3u);
    EXPECT_STREQ(c.Endpoints()[2].text, "Endpoint 02");
    EXPECT_EQ(c.Endpoints()[1].checked, true);
    // Choosing an indeterminate device leaves its endpoint flags.
    EXPECT_TRUE(m_filter.IsEndpointFiltered(5, 1));
    EXPECT_FALSE(m_filter.IsEndpointFiltered(5, 2));
}

TEST_F(FilteringChoices, AUserTogglesADeviceOnlyBetweenCheckedAndUnchecked)
{
    m_filter.SetEndpointFiltered(5, 1, TRUE);
    CFilteringChoices c(m_filter, &m_inventory);
    c.Open();
    const int expected[] = {kChecked, kUnchecked, kChecked};
    for (int state : expected) {
        c.ToggleDevice(1);
        EXPECT_EQ(c.Devices()[1].state, state);
        EXPECT_TRUE(AllHidden(5, state == kChecked));
        EXPECT_EQ(c.SelectedDevice(), 1);
        for (const SEndpointItem& e : c.Endpoints())
            EXPECT_EQ(e.checked, state == kChecked);
    }
}

TEST_F(FilteringChoices, EndpointChecksDecideTheDevicesState)
{
    m_filter.SetEndpointFiltered(5, 1, TRUE);
    m_filter.SetEndpointFiltered(5, 7, TRUE);  // an endpoint the trace lacks
    CFilteringChoices c(m_filter, &m_inventory);
    c.Open();
    c.SelectDevice(1);
    c.SetEndpointChecked(0, true);
    EXPECT_EQ(c.Devices()[1].state, kIndeterminate);
    EXPECT_TRUE(m_filter.IsEndpointFiltered(5, 7));
    c.SetEndpointChecked(2, true);
    EXPECT_EQ(c.Devices()[1].state, kChecked);
    EXPECT_TRUE(AllHidden(5, true));
    // Unchecking the last checked endpoint shows all 16, unlisted ones too.
    for (int i = 0; i < 3; ++i)
        c.SetEndpointChecked(i, false);
    EXPECT_EQ(c.Devices()[1].state, kUnchecked);
    EXPECT_TRUE(AllHidden(5, false));
}

TEST_F(FilteringChoices, SofsFollowNonDataPackets)
{
    m_filter.SetHideNonDataPackets(1);
    CFilteringChoices c(m_filter, &m_inventory);
    c.Open();
    EXPECT_TRUE(c.Box(kSofs)->checked);
    EXPECT_FALSE(c.SetBoxChecked(kSofs, false));
    EXPECT_TRUE(c.Box(kSofs)->checked);

    c.SetBoxChecked(kNonData, false);
    EXPECT_TRUE(c.SetBoxChecked(kSofs, false));
    c.SetBoxChecked(kNonData, true);
    EXPECT_TRUE(c.Box(kSofs)->checked);
    c.Take();
    EXPECT_TRUE(m_filter.GetHideSOFs());
    EXPECT_TRUE(m_filter.GetHideNonDataPackets());
}

TEST_F(FilteringChoices, FieldsAreListedInTheirOrderAndPidAndCheckHideBoth)
{
    m_filter.SetFieldHidden(0, 1);
    m_filter.SetFieldHidden(17, 1);
    m_filter.SetFieldHidden(22, 1);
    CFilteringChoices c(m_filter, &m_inventory);
    c.Open();
    std::vector<std::string> names;
    for (const SFieldItem& f : c.Fields())
        names.push_back(f.name.str());
    EXPECT_EQ(names, (std::vector<std::string>{"PID and Check", "Device Addr", "Endpoint", "Frame No.", "Data",
                                               "Hub Addr", "SC", "Hub Port", "S", "E", "ET", "CRC5", "CRC16",
                                               "Port", "Speed", "Start Time", "Duration Time", "EOP Duration Time",
                                               "Protocol Error", "Mnemonics", "HandShake", "Interpret Data",
                                               "Idle Time"}));
    EXPECT_TRUE(c.Fields()[18].checked);
    // Fields the list does not offer are shown.
    EXPECT_FALSE(m_filter.IsFieldHidden(0));
    EXPECT_FALSE(m_filter.IsFieldHidden(17));

    c.SetFieldChecked(0, true);
    c.Take();
    EXPECT_TRUE(m_filter.IsFieldHidden(2));
    EXPECT_TRUE(m_filter.IsFieldHidden(3));
    EXPECT_TRUE(m_filter.IsFieldHidden(22));
}

TEST_F(FilteringChoices, BoxesAreOfferedForWhatTheTraceHolds)
{
    // An incomplete index: the EOPs flag is dropped, and OK stores it as 0.
    m_filter.SetHideEOPs(1);
    m_filter.SetSpeedFiltered(2, TRUE);
    CFilteringChoices c(m_filter, &m_inventory);
    c.Open();
    EXPECT_FALSE(c.Box(kEops)->checked);
    EXPECT_FALSE(c.Box(kEops)->enabled);
    EXPECT_TRUE(c.Box(kFullSpeed)->enabled);
    EXPECT_FALSE(c.Box(kHighSpeed)->enabled);
    EXPECT_FALSE(c.Box(kLowSpeed)->enabled);
    EXPECT_TRUE(c.Box(kLowSpeed)->checked);
    c.Take();
    EXPECT_FALSE(m_filter.GetHideEOPs());
    EXPECT_TRUE(m_filter.IsSpeedFiltered(2));

    // Without a trace nothing is listed or offered.
    CSplitsFilterData alone;
    CFilteringChoices none(alone, nullptr);
    none.Open();
    EXPECT_TRUE(none.Devices().empty());
    for (const SBoxState& b : none.Boxes())
        EXPECT_FALSE(b.enabled) << b.id;
}

TEST_F(FilteringChoices, ResetAllShowsEveryEndpointButLeavesTheOtherFlagsUntilOk)
{
    m_filter.SetDeviceFiltered(3, TRUE);
    m_filter.SetDeviceFiltered(100, TRUE);
    m_filter.SetHideKeepAlives(1);
    m_filter.SetFieldHidden(5, 1);
    CFilteringChoices c(m_filter, &m_inventory);
    c.Open();
    c.ResetAll();
    EXPECT_TRUE(AllHidden(3, false));
    EXPECT_TRUE(AllHidden(100, false));
    EXPECT_TRUE(m_filter.GetHideKeepAlives());
    EXPECT_TRUE(m_filter.IsFieldHidden(5));
    EXPECT_EQ(DeviceStates(c), (std::vector<int>(4, kUnchecked)));
    c.Take();
    EXPECT_FALSE(m_filter.GetHideKeepAlives());
    EXPECT_FALSE(m_filter.IsFieldHidden(5));
}

} // namespace
