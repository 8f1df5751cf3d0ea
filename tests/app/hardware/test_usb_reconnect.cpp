// The direct USB back-end keeps its board across unplugging: the library's
// removal event reaches the thread that attached the board and detaches it,
// and the next transfer reconnects to the board with the stored identity,
// asking which board to take when there are several.
#include "app/hardware/HwUsbPort.h"

#include "HwTestSupport.h"
#include "drivers/usb/Quasko.h"
#include "platform/MessageBox.h"
#include "platform/ThreadCalls.h"

#include <gtest/gtest.h>

namespace {

using namespace hwtest;
using boardsim::CoreSpec;

CoreSpec OfType(int type)
{
    CoreSpec core;
    core.boardType = type;
    return core;
}

class UsbReconnect : public ::testing::Test
{
protected:
    void Make(int boards, int type = 2)
    {
        board.reset();
        board = std::make_unique<UsbBoard>(OfType(type), boards);
        ASSERT_TRUE(board->Ready());
        usb().onRemoved = [this] { board->Interface().DetachBoard(); };
    }
    RecordingUsbHost& usb() { return board->UsbHost(); }
    // Unplugs a board and runs what the removal posted to this thread.
    void Unplug(int i)
    {
        board->Bus().Unplug(UsbBoard::PathOf(i));
        platform::RunPostedCalls();
    }
    void Replug(int i, std::shared_ptr<boardsim::SimBoard> sim) { board->Bus().Plug(UsbBoard::PathOf(i), sim); }
    // Register (11, 2) written on the board and read back through the port.
    bool WriteAndRead(BYTE value)
    {
        BYTE back = 0;
        return board->Interface().WriteRegister(11, 2, value) && board->Interface().ReadRegister(11, 2, back) &&
               back == value;
    }

    platform::ScriptedMessageBoxes boxes;
    std::unique_ptr<UsbBoard> board;
};

TEST_F(UsbReconnect, ARepluggedBoardIsFoundByItsIdentityAndTheStatusTimerRestarts)
{
    Make(1);
    auto sim = board->BoardPtr(0);
    Unplug(0);
    EXPECT_FALSE(usb().attached);
    EXPECT_FALSE(board->Port().IsDeviceOpen());
    EXPECT_EQ(usb().Told(), Lines{"board removed"});
    usb().events.clear();

    Replug(0, sim);
    EXPECT_TRUE(WriteAndRead(0x3C));
    EXPECT_TRUE(usb().attached);
    EXPECT_EQ(usb().Told(), (Lines{"status timer stopped", "run armed cleared", "identity stored",
                                   "status timer started 500"}));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(sim->ProtocolErrors(), Lines{});
}

TEST_F(UsbReconnect, AnotherBoardInItsPlaceIsRefused)
{
    Make(1);
    Unplug(0);
    Replug(0, UsbBoard::MakeBoard(OfType(2), 5));
    usb().events.clear();
    BYTE record[64] = {};
    EXPECT_FALSE(board->Interface().ReadCaptureInfo(record));
    EXPECT_FALSE(usb().attached);
    EXPECT_FALSE(board->Port().IsDeviceOpen());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "USB Port Interface Command failed.");
    EXPECT_EQ(usb().Told(), (Lines{"status timer stopped", "run armed cleared", "status timer stopped",
                                   "run armed cleared"}));
    // In automation mode nothing is shown.
    board->Host().automation = TRUE;
    EXPECT_FALSE(board->Interface().ReadCaptureInfo(record));
    EXPECT_EQ(boxes.Count(), 1u);
}

// The status timer runs for board types 2 and 3 only, and is left alone
// while the self-test dialog is open.
TEST_F(UsbReconnect, TheStatusTimerIsLeftAloneForSmallBoardsAndDuringTheSelfTest)
{
    for (const auto& [type, selfTest] : {std::pair{1, false}, std::pair{0, false}, std::pair{3, true}}) {
        SCOPED_TRACE(type);
        Make(1, type);
        usb().selfTestOpen = selfTest;
        auto sim = board->BoardPtr(0);
        Unplug(0);
        Replug(0, sim);
        usb().events.clear();
        EXPECT_TRUE(WriteAndRead(0x11));
        EXPECT_EQ(usb().Told(), (Lines{"run armed cleared", "identity stored"}));
    }
}

// With more than one board the user is asked, even when the board attached
// before is among them.
TEST_F(UsbReconnect, WithSeveralBoardsTheUserChooses)
{
    Make(3);
    auto first = board->BoardPtr(0);
    Unplug(0);
    Replug(0, first);
    usb().choice = 2;
    usb().events.clear();
    EXPECT_TRUE(board->Interface().WriteRegister(11, 2, 0x44));
    EXPECT_EQ(board->Port().GetPortIndex(), 2);
    EXPECT_EQ(usb().Told(), (Lines{"status timer stopped", "run armed cleared", "choose of 3", "identity stored",
                                   "status timer started 500"}));
    BYTE value = 0;
    board->Board(2).Core().Peek(11, 2, &value, 1);
    EXPECT_EQ(value, 0x44);
    // The identity stored is the chosen board's from now on.
    std::array<BYTE, 16> third{};
    auto words = board->Board(2).Core().Spec().eeprom;
    std::copy(words.begin(), words.begin() + 16, third.begin());
    EXPECT_EQ(usb().identity, third);
}

TEST_F(UsbReconnect, GivingUpTheChoiceAttachesNothing)
{
    Make(2);
    auto first = board->BoardPtr(0);
    Unplug(0);
    Replug(0, first);
    usb().choice = -1;
    EXPECT_FALSE(board->Interface().WriteRegister(11, 2, 0x44));
    EXPECT_FALSE(usb().attached);
    EXPECT_FALSE(board->Port().IsDeviceOpen());
    // A later attach still takes the attach lock.
    EXPECT_TRUE(board->Port().Attach(1));
    EXPECT_TRUE(board->Port().Detach());
}

// With several boards but none the one attached before, nobody is asked.
TEST_F(UsbReconnect, SeveralBoardsButNoneMatchingFails)
{
    Make(2);
    Unplug(0);
    Replug(0, UsbBoard::MakeBoard(OfType(2), 7));
    usb().events.clear();
    EXPECT_FALSE(board->Interface().WriteRegister(11, 2, 0x44));
    EXPECT_EQ(usb().Told(), (Lines{"status timer stopped", "run armed cleared"}));
}

// Attaching the board that is attached keeps it, and the library keeps
// telling its removal to the same target: the removal is heard.
TEST_F(UsbReconnect, AttachingTheAttachedBoardAgainKeepsItsRemoval)
{
    Make(1);
    ASSERT_TRUE(board->Port().IsDeviceOpen());
    const QuaskoNotifyTarget* target = board->Port().GetRemovalTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(board->Port().Attach(board->Port().GetPortIndex()));
    EXPECT_EQ(board->Port().GetRemovalTarget(), target);
    EXPECT_TRUE(WriteAndRead(0x6B));
    Unplug(0);
    EXPECT_EQ(usb().Told(), Lines{"board removed"});
    EXPECT_FALSE(board->Port().IsDeviceOpen());
    EXPECT_FALSE(usb().attached);
}

TEST_F(UsbReconnect, ARemovalOfAnotherDeviceIsIgnored)
{
    Make(2);
    Unplug(1);
    EXPECT_TRUE(usb().attached);
    EXPECT_TRUE(board->Port().IsDeviceOpen());
    EXPECT_EQ(usb().Told(), Lines{});
    // Events of another kind or naming another handle.
    board->Port().OnDeviceChange(QUASKO_DEVICE_REMOVE_COMPLETE, QUASKO_DEVTYP_HANDLE, 0x7FFF);
    board->Port().OnDeviceChange(QUASKO_DEVICE_ARRIVAL, QUASKO_DEVTYP_HANDLE, 0);
    EXPECT_TRUE(usb().attached);
    EXPECT_TRUE(WriteAndRead(0x5A));
    EXPECT_EQ(usb().Told(), Lines{});
}

} // namespace
