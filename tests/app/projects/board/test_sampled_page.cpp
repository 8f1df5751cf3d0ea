// The hardware panel's page of sampled records, read by the run engine
// from the simulated board: at most the records asked for, from the
// capture window's first record on, running on from record 0 past the
// ring's end.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/MemoryImages.h"
#include "app/projects/RunEngine.h"

#include "../../hardware/HwTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace hwtest;

Bytes Record(std::uint32_t n)
{
    Bytes bytes(8, 0);
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    bytes[7] = 0xC5;
    return bytes;
}

TEST(SampledPage, AtMostTheAskedRecordsFromTheWindowsStartRunningOnPastTheRingsEnd)
{
    UsbBoard board;
    ASSERT_TRUE(board.Ready());
    CAnalyzerHardware hw;
    hw.SetInterface(&board.Interface());
    hw.SetHost(nullptr, &board.Clock());
    hw.SetSimulationMode(FALSE);
    CRunEngine engine(&hw);

    const std::uint32_t ring = 0x40000;
    for (std::uint32_t r : {0x3FFF0u, 0x3FFFFu, 0u, 0xFFEFu, 0xFFF0u})
        board.Core().SetMemory(0, static_cast<std::uint64_t>(r) * 8, Record(r));
    engine.m_nMemorySize = ring;
    engine.m_nTriggerAddress = 0x100;
    engine.m_nWriteAddress = 0x3FFEF;
    engine.m_bRolledOver = TRUE;
    engine.m_nWindowStart = 0x3FFF0;
    engine.m_nWindowCount = 0x20000;

    CSamplingRam* page = engine.ReadSampledPage(0x10000);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetUsedBytes(), 0x10000 * 8);
    auto at = [page](int i) { return Bytes(page->GetBuffer() + i * 8, page->GetBuffer() + i * 8 + 8); };
    EXPECT_EQ(at(0), Record(0x3FFF0));
    EXPECT_EQ(at(15), Record(0x3FFFF));
    EXPECT_EQ(at(16), Record(0));
    EXPECT_EQ(at(0xFFFF), Record(0xFFEF));

    // A window shorter than the page reads the window only.
    engine.m_nWindowStart = 0;
    engine.m_nWindowCount = 16;
    page = engine.ReadSampledPage(0x10000);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetUsedBytes(), 16 * 8);

    // Nothing captured, or a board that does not answer: no page.
    engine.m_nWindowCount = 0;
    EXPECT_EQ(engine.ReadSampledPage(0x10000), nullptr);
    engine.m_nWindowCount = 16;
    board.Core().StopAnswering(true);
    EXPECT_EQ(engine.ReadSampledPage(0x10000), nullptr);
}

} // namespace
