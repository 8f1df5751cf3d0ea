// Reading the capture memories: splitting a record range of a paged memory
// into per-page segments, images that view another image's records, images
// that grow for longer captures, and reads and the board access test that
// fail cleanly without a board.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/HwPort.h"
#include "app/hardware/MemoryImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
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

// A back-end that keeps the select code, byte start and byte count of every
// memory transfer and answers reads with 0x5A; nothing else is asked of it.
class TransferLog : public CHwPort
{
public:
    TransferLog() : CHwPort(0, nullptr, nullptr) {}

    std::vector<std::vector<DWORD>> transfers;

    int LoadFpga(const CString&, int) override { return kLoadNoBoard; }
    int LoadExpansionFpga(const CString&) override { return kLoadNoBoard; }
    BOOL WriteRam(BYTE select, DWORD start, DWORD count, const BYTE*, const CString&, BOOL, const CString&) override
    {
        transfers.push_back({select, start, count});
        return TRUE;
    }
    BOOL ReadRam(BYTE select, DWORD start, DWORD count, BYTE* data, const CString&, BOOL, const CString&) override
    {
        transfers.push_back({select, start, count});
        std::memset(data, 0x5A, count);
        return TRUE;
    }
    BOOL WriteRegister(BYTE, DWORD, BYTE) override { return FALSE; }
    BOOL ReadRegister(BYTE, DWORD, BYTE&) override { return FALSE; }
    BOOL ReadRegisterSlow(BYTE, DWORD, BYTE&) override { return FALSE; }
    BOOL WriteCommand(BYTE) override { return FALSE; }
    BOOL ReadStatus(BYTE&) override { return FALSE; }
    BOOL ReadBoardId(BYTE&) override { return FALSE; }
    BOOL LatchCaptureInfo() override { return FALSE; }
    BOOL Attach(int) override { return FALSE; }
    BOOL Detach() override { return FALSE; }
};

struct WindowCase
{
    const char* name;
    char memory;  // 'S' sample read, 'W' sample write, 'E' protocol-error read
    bool wrapped;
    int first;
    int count;
    bool ok;
    std::vector<std::vector<DWORD>> transfers;  // select, byte start, bytes
};

// Windows at both ends of the capture memories without a memory module
// (samples: two pages of 0x20000 records of 8 bytes; protocol errors: one
// page of 0x40000 words), wrapped and not. A read fetches one sample
// record more than asked while there is one behind the window. A window
// that runs past the end of a memory that has not wrapped is refused
// before anything moves; none of them succeeds without moving its records.
TEST(CaptureReads, WindowsAtBothEndsOfTheCaptureMemories)
{
    constexpr int kEnd = 0x40000;
    constexpr DWORD kPage = 0x20000 * 8;
    const WindowCase cases[] = {
        {"SamplesAtTheStart", 'S', false, 0, 0x10, true, {{0x00, 0, 0x11 * 8}}},
        {"SamplesEndingAtTheLastRecord", 'S', false, kEnd - 0x10, 0x10, true, {{0x10, kPage - 0x80, 0x80}}},
        {"SamplesEndingAtTheLastRecordWrapped", 'S', true, kEnd - 0x10, 0x10, true,
         {{0x10, kPage - 0x80, 0x80}, {0x00, 0, 8}}},
        {"TheLastSampleRecord", 'S', false, kEnd - 1, 1, true, {{0x10, kPage - 8, 8}}},
        {"TheWholeSampleMemory", 'S', false, 0, kEnd, true, {{0x00, 0, kPage}, {0x10, 0, kPage}}},
        {"TheWholeSampleMemoryWrapped", 'S', true, 0, kEnd, true, {{0x00, 0, kPage}, {0x10, 0, kPage}, {0x00, 0, 8}}},
        {"SamplesOverTheEndWrapped", 'S', true, kEnd - 8, 0x10, true, {{0x10, kPage - 0x40, 0x40}, {0x00, 0, 0x48}}},
        {"SamplesOverTheEnd", 'S', false, kEnd - 8, 0x10, false, {}},
        {"SamplesBehindTheEnd", 'S', true, kEnd, 1, false, {}},
        {"WrittenSamplesEndingAtTheLastRecord", 'W', false, kEnd - 0x10, 0x10, true, {{0x10, kPage - 0x80, 0x80}}},
        {"WrittenSamplesOverTheEndWrapped", 'W', true, kEnd - 8, 0x10, true, {{0x10, kPage - 0x40, 0x40}, {0x00, 0, 0x40}}},
        {"WrittenSamplesOverTheEnd", 'W', false, kEnd - 8, 0x10, false, {}},
        {"ErrorsAtTheStart", 'E', false, 0, 0x10, true, {{0x0C, 0, 0x40}}},
        {"ErrorsEndingAtTheLastRecord", 'E', false, kEnd - 0x10, 0x10, true, {{0x0C, (kEnd - 0x10) * 4, 0x40}}},
        {"TheWholeErrorMemory", 'E', false, 0, kEnd, true, {{0x0C, 0, kEnd * 4}}},
        {"TheWholeErrorMemoryWrapped", 'E', true, 0, kEnd, true, {{0x0C, 0, kEnd * 4}}},
        {"ErrorsOverTheEndWrapped", 'E', true, kEnd - 8, 0x10, true, {{0x0C, (kEnd - 8) * 4, 0x20}, {0x0C, 0, 0x20}}},
        {"ErrorsOverTheEnd", 'E', false, kEnd - 8, 0x10, false, {}},
        {"ErrorsBehindTheEnd", 'E', false, kEnd, 1, false, {}},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        TransferLog port;
        CHwInterface hw;
        hw.BindPorts(&port, nullptr, nullptr);
        hw.SetKind(CHwInterface::KindUsb);
        ASSERT_EQ(hw.GetMemoryModuleCode(), 3);
        std::unique_ptr<CHwRam> image;
        BOOL result = FALSE;
        if (c.memory == 'E') {
            auto errors = std::make_unique<CProtocolErrorRam>(kEnd);
            errors->SetInterface(&hw);
            errors->SetWrapped(c.wrapped);
            result = errors->ReadCapture(c.first, c.count);
            image = std::move(errors);
        } else {
            auto samples = std::make_unique<CSamplingRam>();
            samples->SetInterface(&hw);
            samples->SetDefaultBank();
            samples->SetWrapped(c.wrapped);
            ASSERT_TRUE(samples->Allocate());
            samples->SetUsedBytes(24);
            result = c.memory == 'S' ? samples->ReadCapture(c.first, c.count) : samples->WriteRange(c.first, c.count);
            image = std::move(samples);
        }
        EXPECT_EQ(result != FALSE, c.ok);
        EXPECT_EQ(port.transfers, c.transfers);
        const int used = c.memory == 'W' ? 24 : c.count * image->GetRecordSize();
        EXPECT_EQ(image->GetUsedBytes(), c.ok ? used : 0);
        // What a read reports as used came from the board.
        if (c.ok && c.memory != 'W') {
            EXPECT_EQ(image->GetBuffer()[used - 1], 0x5A);
        }
    }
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
