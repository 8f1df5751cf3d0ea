// Reading the capture memories: splitting a record range of a paged memory
// into per-page segments, images that view another image's records, images
// that grow for longer captures, and reads and the board access test that
// fail cleanly without a board.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/MemoryImages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Segments = std::vector<std::vector<int>>;

Segments Split(CHwRam& ram, int from, int to)
{
    std::vector<CHwRam::SSegment> out(static_cast<size_t>(ram.GetPageCount()) + 1);
    const int n = ram.SplitRange(from, to, out.data());
    Segments s;
    for (int i = 0; i < n; ++i)
        s.push_back({out[static_cast<size_t>(i)].page, out[static_cast<size_t>(i)].offset,
                     out[static_cast<size_t>(i)].count});
    return s;
}

TEST(CaptureReads, ARangeOfAPagedMemoryIsSplitPerPage)
{
    CSamplingRam ram;
    ram.SetPaging(0x20000, 2);
    EXPECT_EQ(Split(ram, 0x1FFF0, 0x20005), (Segments{{0, 0x1FFF0, 0x10}, {1, 0, 6}}));
    EXPECT_EQ(Split(ram, 0x10, 0x20), (Segments{{0, 0x10, 0x11}}));
    EXPECT_EQ(Split(ram, 0x20, 0x10), Segments{});  // not wrapped: nothing
    ram.SetPaging(0x100, 4);
    EXPECT_EQ(Split(ram, 0x80, 0x320), (Segments{{0, 0x80, 0x80}, {1, 0, 0x100}, {2, 0, 0x100}, {3, 0, 0x21}}));
    // A wrapped memory runs over its end and on from page 0.
    ram.SetWrapped(TRUE);
    EXPECT_EQ(Split(ram, 0x2F0, 0x110),
              (Segments{{2, 0xF0, 0x10}, {3, 0, 0x100}, {0, 0, 0x100}, {1, 0, 0x11}}));
    EXPECT_EQ(Split(ram, 0x380, 0x20), (Segments{{3, 0x80, 0x80}, {0, 0, 0x21}}));
    // No paging, or a range outside the memory: nothing.
    CSamplingRam none;
    EXPECT_EQ(Split(none, 0, 10), Segments{});
    EXPECT_EQ(Split(ram, 0x500, 0x600), Segments{});
}

TEST(CaptureReads, AViewReadsAnotherImagesRecordsWithoutOwningThem)
{
    CSamplingRam window(16);
    ASSERT_TRUE(window.Allocate());
    for (int i = 0; i < 16 * 8; ++i)
        window.GetBuffer()[i] = static_cast<BYTE>(i);
    CSamplingRam view;
    view.AttachBuffer(window.GetBuffer() + 4 * 8, 12 * 8);
    EXPECT_TRUE(view.IsView());
    EXPECT_TRUE(view.IsAllocated());
    EXPECT_EQ(view.GetBuffer()[0], 32);
    view.SetUsedBytes(3 * 8);
    EXPECT_EQ(view.GetRecordCount(), 3);
    view.SetUsedBytes(100 * 8);  // kept within the viewed bytes
    EXPECT_EQ(view.GetUsedBytes(), 12 * 8);
    // Allocate and Clear stay within the view.
    ASSERT_TRUE(view.Allocate());
    EXPECT_EQ(view.GetUsedBytes(), 12 * 8);
    ASSERT_TRUE(view.Clear());
    EXPECT_EQ(window.GetBuffer()[4 * 8 - 1], 31);
    EXPECT_EQ(window.GetBuffer()[4 * 8], 0);
    EXPECT_EQ(window.GetBuffer()[16 * 8 - 1], 0);
    view.DetachBuffer();
    EXPECT_FALSE(view.IsAllocated());
    EXPECT_EQ(view.GetUsedBytes(), 0);
}

TEST(CaptureReads, AnImageGrowsForALongerCapture)
{
    CSamplingRam ram(4);
    ASSERT_TRUE(ram.Allocate());
    ram.SetDepth(2);  // smaller: the buffer is kept
    EXPECT_TRUE(ram.IsAllocated());
    EXPECT_EQ(ram.GetUsedBytes(), 16);
    ram.SetDepth(100);  // larger: a buffer of the new size on the next Allocate
    EXPECT_FALSE(ram.IsAllocated());
    ASSERT_TRUE(ram.Allocate());
    EXPECT_EQ(ram.GetMemorySize(), 800);
    ram.GetBuffer()[800 + 10 * 8 - 1] = 1;  // with its slack
}

TEST(CaptureReads, WithoutABoardReadsAndTheAccessTestFail)
{
    // An interface with no back-end bound, and none at all.
    CHwInterface unbound;
    for (CHwInterface* board : {&unbound, static_cast<CHwInterface*>(nullptr)}) {
        CSamplingRam samples(64);
        CProtocolErrorRam errors(64);
        samples.SetInterface(board);
        errors.SetInterface(board);
        EXPECT_FALSE(samples.ReadCapture(0, 10));
        EXPECT_FALSE(errors.ReadCapture(0, 10));
        // Windows outside the memory, and an empty one.
        EXPECT_FALSE(samples.ReadCapture(-1, 10));
        EXPECT_FALSE(samples.ReadCapture(0, 65));  // more than the image holds
        EXPECT_TRUE(samples.ReadCapture(0, 0));
        EXPECT_EQ(samples.GetUsedBytes(), 0);
        EXPECT_FALSE(samples.ReadRange(0, 10));
        // In simulation ReadRange leaves the image as it is.
        samples.SetSimulationMode(TRUE);
        EXPECT_TRUE(samples.ReadRange(0, 10));
    }

    CAnalyzerHardware hw;
    hw.SetInterface(&unbound);
    EXPECT_FALSE(hw.TestBoardAccess());
    EXPECT_FALSE(hw.TestRegisterAccess());
    // Attach and detach of the device under test fail cleanly, whether the
    // register (10, 2) is read first or not.
    for (BOOL fixedSpeed : {FALSE, TRUE}) {
        EXPECT_FALSE(hw.AttachDeviceUnderTest(fixedSpeed));
        EXPECT_FALSE(hw.DetachDeviceUnderTest(fixedSpeed));
    }
    hw.SetSimulationMode(TRUE);
    EXPECT_TRUE(hw.TestBoardAccess());
    EXPECT_TRUE(hw.TestRegisterAccess());
    EXPECT_TRUE(hw.AttachDeviceUnderTest(FALSE));
    EXPECT_TRUE(hw.DetachDeviceUnderTest(FALSE));
}

TEST(CaptureReads, PageSelectCodes)
{
    CSamplingRam ram;
    ram.Reset(1, FALSE);
    EXPECT_EQ(ram.PageSelectCode(0), 0x00);
    EXPECT_EQ(ram.PageSelectCode(15), 0xF0);
    EXPECT_EQ(ram.PageSelectCode(17), 0x1E);
    EXPECT_EQ(ram.PageSelectCode(31), 0xFE);
    ram.Reset(0, TRUE);
    EXPECT_EQ(ram.PageSelectCode(3), 0x10);
    ram.Reset(1, TRUE);
    EXPECT_EQ(ram.PageSelectCode(3), 0x00);
}

} // namespace
