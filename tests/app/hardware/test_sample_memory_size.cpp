// The capture memory size the analyzer reports, without a board.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"

#include <gtest/gtest.h>

namespace {

TEST(SampleMemorySize, BySimulationAndSecondPortMode)
{
    struct Case
    {
        BOOL simulation;
        BOOL port2;
        int size;
        BYTE moduleCode;
    };
    // Without a back-end the module code cannot be read: -1, nothing kept.
    const Case cases[] = {
        {TRUE, FALSE, 0x2000000, 0}, {TRUE, TRUE, 0x20000, 0}, {FALSE, TRUE, 0x20000, 3}, {FALSE, FALSE, -1, 0}};
    for (const Case& c : cases) {
        CHwInterface board;
        CAnalyzerHardware hw;
        hw.SetInterface(&board);
        hw.SetSimulationMode(c.simulation);
        hw.SetPort2Mode(c.port2);
        EXPECT_EQ(hw.GetSampleMemorySize(0), c.size) << c.simulation << c.port2;
        EXPECT_EQ(hw.GetKeptMemoryModuleCode(), c.moduleCode) << c.simulation << c.port2;
        EXPECT_EQ(hw.GetKeptSampleMemorySize(), c.size < 0 ? 0x40000 : c.size) << c.simulation << c.port2;
    }
    // Another unit leaves the kept size alone.
    CAnalyzerHardware hw;
    hw.SetSimulationMode(TRUE);
    EXPECT_EQ(hw.GetSampleMemorySize(1), 0x2000000);
    EXPECT_EQ(hw.GetKeptSampleMemorySize(), 0x40000);
}

} // namespace
