/*
 * Checks the HAL object over USB on a simulated bus: its life from Initialize to ShutDown,
 * attaching, logging, locking, and above all what follows when a board is unplugged. The removal
 * does not detach the port at once. The detach waits for the HAL object's own thread and runs at
 * that thread's next call on the object, or from a posted call where the thread has an event loop.
 * The tests therefore compare two views: what the HAL object answers, and whether the board still
 * counts as held by a process.
 */
#include "hal/Vantrel.h"
#include "hal/ZEMRemoteScanner.h"

#include "drivers/usb/Quasko.h"
#include "hal/ZEMDeviceChangeWnd.h"
#include "hal/ZEMEEPROM.h"
#include "hal/ZEMUsbDevice.h"
#include "platform/ThreadCalls.h"

#include "HalTestSupport.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace haltest;

class HalObject : public UsbFixture
{
protected:
    // A HAL object of the board at `path`, attached.
    std::unique_ptr<CVantrel> AttachedHal(const std::string& path, int notifyWindow = 1)
    {
        auto hal = std::make_unique<CVantrel>();
        // A notifyWindow of 0 makes no device-change receiver, so the unplug tests rely on the
        // default of 1.
        EXPECT_EQ(hal->Initialize(ZEM_PORT_USB, notifyWindow), 0u);
        hal->SetDeviceFileName(path.c_str());
        EXPECT_EQ(hal->AttachPort(), 0u);
        return hal;
    }

    // Asks about the board without a call on the HAL object, because such a call would run a
    // waiting detach and so change the answer.
    bool HeldByAProcess(const std::string& path)
    {
        BYTE mac[6];
        WORD productId = 0;
        return BusyData(path, mac, &productId) == 1;
    }
};

TEST_F(HalObject, InitializeMakesTheTransportOnceAndTheReceiverWhenAsked)
{
    CVantrel withoutWindow;
    ASSERT_EQ(withoutWindow.Initialize(ZEM_PORT_USB, 0), 0u);
    EXPECT_EQ(withoutWindow.GetDeviceChangeWnd(), nullptr);
    CZEMEEPROM* record = withoutWindow.GetEEPROM();
    ASSERT_NE(record, nullptr);
    // A second Initialize changes nothing.
    EXPECT_EQ(withoutWindow.Initialize(ZEM_PORT_EPP, 1), 0u);
    // The second call returned 0 although it asked for EPP and a receiver, so a 0 from Initialize
    // does not prove that the requested transport is the one in use.
    EXPECT_EQ(withoutWindow.GetEEPROM(), record);
    EXPECT_EQ(withoutWindow.GetPortType(), ZEM_PORT_USB);
    EXPECT_EQ(withoutWindow.ShutDown(), 0u);
    EXPECT_EQ(withoutWindow.GetEEPROM(), nullptr);
    // Shutting down twice is allowed and again returns 0.
    EXPECT_EQ(withoutWindow.ShutDown(), 0u);

    CVantrel withWindow;
    ASSERT_EQ(withWindow.Initialize(ZEM_PORT_USB, 1), 0u);
    EXPECT_NE(withWindow.GetDeviceChangeWnd(), nullptr);
    withWindow.ShutDown();
    EXPECT_EQ(withWindow.GetDeviceChangeWnd(), nullptr);
}

TEST_F(HalObject, ATransportThatCannotStartLeavesNothing)
{
    struct
    {
        BYTE portType;
        DWORD code;
    } cases[] = {{ZEM_PORT_USB, ZEM_USB_E_LIBRARY}, {ZEM_PORT_REMOTE, ZEM_REMOTE_E_NO_OBJECT},
                 {0x40, ZEM_HAL_E_NO_TRANSPORT}};
    // The missing library makes only the USB row fail. The other two fail for reasons of their
    // own: no remote object has been given, and 0x40 matches no transport.
    CZEMUsbDevice::SetDriverLibraryName("libquasko-missing.so");
    for (const auto& c : cases) {
        CVantrel hal;
        EXPECT_EQ(hal.Initialize(c.portType, 1), c.code);
        EXPECT_EQ(hal.IsInitialized(), 0);
        EXPECT_EQ(hal.GetEEPROM(), nullptr);
        EXPECT_EQ(hal.GetDeviceChangeWnd(), nullptr);
        // Nothing to forward to.
        BYTE buffer[4];
        DWORD done = 0;
        EXPECT_EQ(hal.AttachPort(), ZEM_HAL_E_NOT_INITIALIZED);
        EXPECT_EQ(hal.Read(buffer, 4, &done), ZEM_HAL_E_NOT_INITIALIZED);
        // Calls that answer with a number instead of an error code give 0 when there is no
        // transport.
        EXPECT_EQ(hal.IsAttached(), 0);
        EXPECT_EQ(hal.GetSEEPROM(buffer, 4), 0);
    }
    CZEMUsbDevice::SetDriverLibraryName("libquasko.so");
}

TEST_F(HalObject, PortOperationsLogWhatTheyDo)
{
    Plug("1-2", Fx2Board(true));
    CVantrel hal;
    ASSERT_EQ(hal.Initialize(ZEM_PORT_USB, 0), 0u);
    hal.SetLogParameters(1, const_cast<char*>("board"), nullptr, 0);
    hal.SetDeviceFileName("1-2");

    // Raw data needs an attached port; the failure is logged to the file.
    BYTE buffer[4];
    DWORD done = 0;
    EXPECT_EQ(hal.Read(buffer, 4, &done), ZEM_HAL_E_NOT_ATTACHED);
    EXPECT_EQ(hal.Lock(0), ZEM_HAL_E_NOT_ATTACHED);
    std::ifstream file(hal.GetLogObject()->GetLogFile().c_str());
    std::stringstream text;
    text << file.rdbuf();
    // Codes are logged as eight hex digits, so the not-attached error shows up as 0X00000010.
    EXPECT_NE(text.str().find("HAL::Read --> ErrorCode=0X00000010"), std::string::npos) << text.str();

    // Attaching an attached port, and detaching a detached one, say nothing.
    EXPECT_EQ(hal.AttachPort(), 0u);
    EXPECT_EQ(hal.AttachPort(), 0u);
    // One line only: the second attach added nothing, and the two failures above are not among
    // these lines.
    EXPECT_EQ(hal.GetLogObject()->GetLines(), std::vector<std::string>({"HAL::AttachPort"}));
    EXPECT_EQ(hal.DetachPort(), 0u);
    EXPECT_EQ(hal.DetachPort(), 0u);
    EXPECT_EQ(hal.GetLogObject()->GetLines(), std::vector<std::string>({"HAL::AttachPort", "HAL::DetachPort"}));
    hal.ShutDown();
}

TEST_F(HalObject, TheMacAsTextIsTwelveHexDigits)
{
    Plug("1-3", Fx2Board(false));
    auto hal = AttachedHal("1-3", 0);
    CString text;
    // This getter returns 1 for success, whereas port operations such as Lock return 0.
    EXPECT_EQ(hal->GetMacAddress(text), 1);
    EXPECT_EQ(text, "000A1B2C3D4E");
    EXPECT_EQ(hal->GetSEEPROMSize(), 128);
    // The lock answers once the port is attached.
    EXPECT_EQ(hal->Lock(0), 0u);
    // IsLocked reports a held lock with the timeout code and a free one with 0. The lock does not
    // nest: a second Lock(0) times out even on the thread that holds it, and a single UnLock frees
    // it.
    EXPECT_EQ(hal->IsLocked(), ZEM_E_LOCK_TIMEOUT);
    EXPECT_EQ(hal->Lock(0), ZEM_E_LOCK_TIMEOUT);
    EXPECT_EQ(hal->UnLock(), 0u);
    EXPECT_EQ(hal->IsLocked(), 0u);
    hal->ShutDown();
}

TEST_F(HalObject, AnUnpluggedBoardIsDetachedOnTheHalObjectsThread)
{
    auto board = Plug("2-1", Fx2Board(true));
    auto hal = AttachedHal("2-1");
    ASSERT_TRUE(HeldByAProcess("2-1"));
    m_bus.Unplug("2-1");

    // The removal waits for the HAL object's thread: another thread's call
    // does not run it.
    int attachedElsewhere = -1;
    // The join makes sure the other thread has stored its answer before it is read.
    std::thread([&] { attachedElsewhere = hal->IsAttached(); }).join();
    EXPECT_EQ(attachedElsewhere, 1);
    EXPECT_TRUE(HeldByAProcess("2-1"));

    // The next call on the HAL object's own thread detaches it.
    EXPECT_EQ(hal->IsAttached(), 0);
    EXPECT_FALSE(HeldByAProcess("2-1"));

    // Plugged in again, it attaches again.
    m_bus.Plug("2-1", board);
    EXPECT_EQ(hal->AttachPort(), 0u);
    EXPECT_EQ(hal->IsAttached(), 1);
    hal->ShutDown();
}

TEST_F(HalObject, AThreadWithAnEventLoopDetachesFromTheLoop)
{
    std::vector<platform::PostedCall> loop;
    const platform::CallPoster previous =
        platform::SetThreadCallPoster([&](platform::PostedCall call) { loop.push_back(std::move(call)); });
    Plug("2-2", Fx2Board(true));
    auto hal = AttachedHal("2-2");
    m_bus.Unplug("2-2");
    // Unplugging queues exactly one call and does not run it, which is why the board is still held
    // on the next line.
    ASSERT_EQ(loop.size(), 1u);
    EXPECT_TRUE(HeldByAProcess("2-2"));
    // Nothing has been asked of the HAL object since the unplug, so the release can only come from
    // this call.
    loop.front()();  // the event loop runs the call
    EXPECT_FALSE(HeldByAProcess("2-2"));
    // The poster refers to the local loop, so the previous one is restored before the loop goes
    // out of scope.
    platform::SetThreadCallPoster(previous);
    EXPECT_EQ(hal->IsAttached(), 0);
    hal->ShutDown();
}

TEST_F(HalObject, OnlyTheRemovalOfItsOwnDeviceDetaches)
{
    Plug("3-1", Fx2Board(true));
    BoardSpec other = Fx2Board(false);
    other.mac = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x99};
    Plug("3-2", other);
    auto first = AttachedHal("3-1");
    auto second = AttachedHal("3-2");
    m_bus.Unplug("3-2");
    // Asking gives the object its chance to run a waiting detach, so 1 here shows that none was
    // meant for it.
    EXPECT_EQ(first->IsAttached(), 1);
    EXPECT_EQ(second->IsAttached(), 0);

    first->ShutDown();
    second->ShutDown();
}

TEST_F(HalObject, TheReceiverActsOnlyOnTheRemovalOfItsDevice)
{
    Plug("3-3", Fx2Board(true));
    struct
    {
        const char* name;
        UINT event;
        DWORD deviceType;
        DWORD handleOffset;  // from the watched device's handle
        bool detaches;
    } cases[] = {{"arrival", QUASKO_DEVICE_ARRIVAL, QUASKO_DEVTYP_HANDLE, 0, false},
                 {"not a handle header", QUASKO_DEVICE_REMOVE_COMPLETE, 5, 0, false},
                 {"another device", QUASKO_DEVICE_REMOVE_COMPLETE, QUASKO_DEVTYP_HANDLE, 1, false},
                 {"its device", QUASKO_DEVICE_REMOVE_COMPLETE, QUASKO_DEVTYP_HANDLE, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The receiver is created for the device before Initialize, which needs its notify target.
        // Being declared second, it is also destroyed first, while the device still exists.
        CZEMUsbDevice usb;
        usb.SetPortType(ZEM_PORT_USB);
        CZEMDeviceChangeWnd receiver;
        receiver.Create(&usb);
        ASSERT_EQ(usb.Initialize(receiver.GetNotifyTarget(), "", 0, 0, ""), 0u);
        usb.SetDeviceFileName("3-3");
        ASSERT_EQ(usb.AttachPort(), 0u);
        const QuaskoBroadcastHandle header{sizeof(QuaskoBroadcastHandle), c.deviceType, 0,
                                           usb.GetDeviceHandle() + c.handleOffset};
        // The result is TRUE in each row, ignored or not, so only the attach state shows whether
        // the event was acted on.
        EXPECT_EQ(receiver.OnDeviceChange(c.event, &header), TRUE);
        EXPECT_EQ(usb.IsAttached(), c.detaches ? 0 : 1);
        usb.ShutDown();
    }
}

TEST_F(HalObject, ABoardThatReturnsAsAnotherIsReadAfresh)
{
    Plug("4-1", Fx2Board(true));
    auto hal = AttachedHal("4-1");
    CString before;
    ASSERT_EQ(hal->GetMacAddress(before), 1);
    BoardSpec another = Fx2Board(true);
    another.mac = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x07};
    m_bus.Unplug("4-1");
    Plug("4-1", another);
    // A board is present at the path again, yet the answer is 0: the old attachment is not carried
    // over to the new board.
    EXPECT_EQ(hal->IsAttached(), 0);
    ASSERT_EQ(hal->AttachPort(), 0u);
    CString after;
    ASSERT_EQ(hal->GetMacAddress(after), 1);
    EXPECT_EQ(before, "000A1B2C3D4E");
    // Had the first board's data been kept across the detach, this would still read 000A1B2C3D4E.
    EXPECT_EQ(after, "000A00000007");
    hal->ShutDown();
}

} // namespace
