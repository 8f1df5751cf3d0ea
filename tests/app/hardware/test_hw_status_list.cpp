// The hardware status panel's lines as the board's registers give them:
// the trigger flag, the bus speed and the VBus state, and what happens to
// the lines when the board does not answer.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwStatusList.h"

#include "HwTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace hwtest;
using boardsim::CoreSpec;

class HwStatusListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CoreSpec core;
        core.boardType = 3;
        core.boardVariant = 1;
        board = std::make_unique<HalBoard>(core);
        ASSERT_TRUE(board->Ready());
        board->Host().boardType = 3;
        board->Host().boardVariant = 1;
        analyzer.SetInterface(&board->Interface());
        analyzer.SetHost(nullptr, &board->Clock());
        analyzer.SetSimulationMode(FALSE);
        list.SetHardware(&analyzer);
    }
    // The board's registers: the port-1 flags (bit 3 triggered), the speed
    // bits and the VBus bits (3 to 6).
    void Board(std::uint8_t flags, std::uint8_t speed, std::uint8_t vbus)
    {
        board->Core().Poke(4, 136, {flags});
        board->Core().Poke(10, 1, {speed});
        board->Core().Poke(10, 8, {static_cast<std::uint8_t>(vbus << 3)});
    }
    std::vector<std::string> Values()
    {
        std::vector<std::string> values;
        for (int i = 0; i < list.GetCount(); ++i)
            values.push_back(list.GetValue(i).c_str());
        return values;
    }

    std::unique_ptr<HalBoard> board;
    CAnalyzerHardware analyzer;
    CHwStatusList list;
};

TEST_F(HwStatusListTest, LinesFollowTheTriggerTheSpeedAndTheVBusState)
{
    struct SRow
    {
        std::uint8_t flags, speed, vbus;
        std::vector<std::string> values;
    };
    const SRow rows[] = {
        {0x08, 0x04, 15, {"Triggered", "High", "OK"}},
        {0x00, 0x02, 7, {"Not Triggered", "FULL", "OK"}},
        {0x00, 0x00, 1, {"Not Triggered", "Low", " < 3.9V "}},
        {0x08, 0x02, 3, {"Triggered", "FULL", " < 3.9V "}},
        // No VBus: no speed either.
        {0x00, 0x04, 0, {"Not Triggered", "Unknown", "0 V"}},
        // A state the board does not define is a board failure.
        {0x00, 0x02, 5, {"Not Triggered", "FULL", " Board Failure "}},
    };
    for (const SRow& row : rows) {
        Board(row.flags, row.speed, row.vbus);
        ASSERT_TRUE(list.Refresh());
        EXPECT_EQ(Values(), row.values) << int(row.vbus);
    }
    EXPECT_EQ(list.GetName(0), "Status");
    EXPECT_EQ(list.GetName(1), "Speed");
    EXPECT_EQ(list.GetName(2), "VBUS");
}

TEST_F(HwStatusListTest, NoHardwareKeepsTheLinesAFailedStatusReadEmptiesThem)
{
    Board(0x08, 0x04, 15);
    ASSERT_TRUE(list.Refresh());
    board->Core().StopAnswering(true);
    EXPECT_FALSE(list.Refresh());
    EXPECT_EQ(Values(), std::vector<std::string>({"Triggered", "High", "OK"}));
    board->Core().StopAnswering(false);

    // The board answers its identity, then the first status read fails.
    board->Core().ClearLog();
    ASSERT_TRUE(analyzer.IsHardwarePresent());
    const size_t identity = board->Core().Log().size();
    board->Core().FailAccess(static_cast<int>(identity) + 1);
    EXPECT_FALSE(list.Refresh());
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace
