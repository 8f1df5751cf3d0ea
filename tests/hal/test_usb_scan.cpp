/*
 * Searches for USB boards among simulated ones plugged at named bus ports, and checks what the
 * scanner lists for free boards and for boards another process holds. The fixture hands the
 * scanner its table of board types; a test plugs its boards, calls Open, then Search, and reads
 * the results by index. For a held board a forked child attaches it and keeps it until told to
 * end. Parent and child talk through two pipes, one byte for "ready" and one for "stop", so a
 * search never runs before the child has tried to attach.
 */
#include "hal/ZEMUsbScanner.h"

#include "drivers/usb/Quasko.h"

#include "hal/ZEMBoardTypes.h"
#include "hal/ZEMUsbDevice.h"

#include "HalTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

using namespace haltest;
using Bytes = std::vector<std::uint8_t>;

constexpr WORD kIdentityProduct = 0x0210;  // reads its identity
constexpr WORD kPlainProduct = 0x0110;     // does not

// Another process that attaches a board and publishes its identity until
// told to end.
class OtherProcess
{
public:
    // Returns once the child has reported. If a pipe or the fork fails, m_attached stays false and
    // End has nothing to wait for.
    OtherProcess(const std::string& path, const BYTE mac[6], WORD productId, bool publish)
    {
        int ready[2], stop[2];
        if (pipe(ready) != 0 || pipe(stop) != 0)
            return;
        m_pid = fork();
        // The child never leaves this block except through _exit, so it can't return into the test
        // runner and run the remaining tests a second time.
        if (m_pid == 0) {
            CZEMUsbDevice usb;
            usb.SetPortType(ZEM_PORT_USB);
            usb.Initialize(nullptr, "", 0, 0, "");
            char ok = 0;
            if (publish) {
                usb.SetDeviceFileName(path.c_str());
                // The identity is published only after the attach succeeded; the parent sees one
                // result for both steps.
                ok = usb.AttachPort() == 0 && CZEMUsbDevice::LibrarySetBusyDeviceData(path.c_str(), mac, productId);
            } else {
                // A program that takes the board through the library
                // without publishing anything.
                void* library = dlopen(CZEMUsbDevice::DriverLibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
                // The function's type is taken from its declaration while its address comes from
                // the loaded library, so the test needs no link to the driver.
                auto attach = reinterpret_cast<decltype(&QuaskoAttachDevice)>(
                    dlsym(library, "QuaskoAttachDevice"));
                void* device = nullptr;
                ok = attach && attach(&device, path.c_str(), nullptr);
            }
            (void)!write(ready[1], &ok, 1);
            char byte;
            (void)!read(stop[0], &byte, 1);
            _exit(0);  // holding the board to the end, as a process that dies
        }
        // The parent closes the ends it doesn't use. With its own copy of the writing end gone, a
        // child that dies before reporting gives the read below an end of file, not an endless
        // wait.
        close(ready[1]);
        close(stop[0]);
        m_stop = stop[1];
        char ok = 0;
        m_attached = read(ready[0], &ok, 1) == 1 && ok == 1;
        close(ready[0]);
    }
    ~OtherProcess() { End(); }

    bool Attached() const { return m_attached; }
    void End()
    {
        // Makes a second call harmless: a test may call End itself and the destructor calls it
        // again.
        if (m_pid <= 0)
            return;
        // A byte, not the pipe's end: other children hold copies of it.
        const char stop = 1;
        (void)!write(m_stop, &stop, 1);
        close(m_stop);
        int status = 0;
        // Waits until the child is gone, and its hold on the board with it, so a search right
        // after End finds the board free.
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_stop = -1;
    bool m_attached = false;
};

class UsbScan : public UsbFixture
{
protected:
    UsbScan()
    {
        // The two products of the constants above, 0210 with HALTAG_KWT_SUPPORTED at 1 and 0110
        // with it at 0. The scanner is given the table's address, so m_types is declared before
        // m_scanner and outlives it.
        m_types.Parse("HALTAG_PID=0210\" HALTAG_DESC=Analyzer\" HALTAG_GROUP=1\" HALTAG_ISDUALBOARD=0\" "
                      "HALTAG_KWT_SUPPORTED=1\"\n"
                      "HALTAG_PID=0110\" HALTAG_DESC=Old\" HALTAG_GROUP=1\" HALTAG_ISDUALBOARD=0\" "
                      "HALTAG_KWT_SUPPORTED=0\"\n");
        m_scanner.SetBoardTypes(&m_types);
    }
    ~UsbScan() override { m_scanner.Close(); }

    Bytes Mac(int index) const
    {
        // Filled with a marker first: a MAC that comes back as six times 0xEE means the scanner
        // did not touch the buffer, as for an index without a board.
        BYTE mac[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        m_scanner.GetMacAddress(index, mac);
        return Bytes(mac, mac + 6);
    }

    CZEMBoardTypes m_types;
    CZEMUsbScanner m_scanner;
};

TEST_F(UsbScan, WithoutBoardsTheSearchFindsNone)
{
    EXPECT_EQ(m_scanner.Search(), 0u);  // not opened: nothing
    ASSERT_EQ(m_scanner.Open(), 0u);
    EXPECT_EQ(m_scanner.Search(), 0u);
    EXPECT_EQ(m_scanner.GetCount(), 0);
    // With no boards, index 0 is already out of range and gives all bits set, not 0, which is a
    // board id that occurs.
    EXPECT_EQ(m_scanner.GetProductId(0), 0xFFFF);
    EXPECT_EQ(m_scanner.GetBoardId(0), 0xFF);
    EXPECT_EQ(Mac(0), Bytes(6, 0xEE));
}

TEST_F(UsbScan, FreeBoardsAreReadAndLeftFree)
{
    Plug("1-1", ScanBoard(kIdentityProduct, {0x00, 0x0A, 0x00, 0x00, 0x00, 0x01}));
    Plug("1-2", ScanBoard(kPlainProduct, {0x00, 0x0A, 0x00, 0x00, 0x00, 0x02}));
    BoardSpec otherController = OtherBoard();
    // Shares its product id with the first board, so the two differ in their controller and not in
    // whether the identity is read.
    otherController.productId = kIdentityProduct;
    Plug("2-1", otherController);
    ASSERT_EQ(m_scanner.Open(), 0u);
    ASSERT_EQ(m_scanner.Search(), 0u);
    ASSERT_EQ(m_scanner.GetCount(), 3);

    // The USB 2.0 controller's boards first, in bus-port order.
    char name[1024];
    m_scanner.GetDeviceFileName(0, name);
    EXPECT_STREQ(name, "1-1");
    m_scanner.GetDeviceFileName(2, name);
    EXPECT_STREQ(name, "2-1");

    // A product that reads its identity: MAC, board id and alias.
    EXPECT_EQ(m_scanner.IsConnectable(0), 1);
    EXPECT_EQ(m_scanner.IsBusy(0), 0);
    EXPECT_EQ(m_scanner.IsZEMDevice(0), 1);
    EXPECT_EQ(m_scanner.GetProductId(0), kIdentityProduct);
    EXPECT_EQ(m_scanner.IsUSB2Device(0), 1);
    EXPECT_EQ(m_scanner.GetBoardId(0), 0x21);
    EXPECT_EQ(Mac(0), Bytes({0x00, 0x0A, 0x00, 0x00, 0x00, 0x01}));
    char alias[20];
    m_scanner.GetAliasName(0, alias);
    EXPECT_STREQ(alias, "Bench board");

    // One that does not: the MAC made of its scan index, board id 0.
    EXPECT_EQ(m_scanner.GetProductId(1), kPlainProduct);
    EXPECT_EQ(Mac(1), Bytes({1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m_scanner.GetBoardId(1), 0);

    EXPECT_EQ(m_scanner.IsUSB2Device(2), 0);
    EXPECT_EQ(Mac(2), Bytes({0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}));

    // Every board is free again afterwards.
    BYTE mac[6];
    WORD productId = 0;
    // The search has to attach a board to read its identity; this shows that it let go of it
    // again.
    EXPECT_EQ(BusyData("1-1", mac, &productId), 0);
    EXPECT_EQ(BusyData("2-1", mac, &productId), 0);
}

TEST_F(UsbScan, ABoardAnotherProcessHoldsIsListedByWhatItPublished)
{
    Plug("3-1", ScanBoard(kIdentityProduct, {0x00, 0x0A, 0x00, 0x00, 0x00, 0x31}));
    Plug("3-2", ScanBoard(kIdentityProduct, {0x00, 0x0A, 0x00, 0x00, 0x00, 0x32}));
    const BYTE published[6] = {0x00, 0x0A, 0x77, 0x77, 0x77, 0x77};
    // The published MAC and product id 0x0220 differ from the board's own 0x0210, so the checks
    // below can tell published data from data read off the board.
    OtherProcess publishing("3-1", published, 0x0220, true);
    OtherProcess silent("3-2", published, 0x0220, false);
    ASSERT_TRUE(publishing.Attached());
    ASSERT_TRUE(silent.Attached());

    ASSERT_EQ(m_scanner.Open(), 0u);
    ASSERT_EQ(m_scanner.Search(), 0u);
    ASSERT_EQ(m_scanner.GetCount(), 2);
    EXPECT_EQ(m_scanner.IsBusy(0), 1);
    EXPECT_EQ(m_scanner.IsConnectable(0), 1);
    EXPECT_EQ(m_scanner.GetProductId(0), 0x0220);
    EXPECT_EQ(Mac(0), Bytes(published, published + 6));
    // Held without published data: neither busy nor connectable.
    EXPECT_EQ(m_scanner.IsBusy(1), 0);
    EXPECT_EQ(m_scanner.IsConnectable(1), 0);

    // A board whose holder has ended is free again.
    publishing.End();
    // The same open scanner searches again, and the board's own MAC replaces the published one.
    // The other child still holds its board during this search.
    ASSERT_EQ(m_scanner.Search(), 0u);
    EXPECT_EQ(m_scanner.IsBusy(0), 0);
    EXPECT_EQ(m_scanner.IsConnectable(0), 1);
    EXPECT_EQ(Mac(0), Bytes({0x00, 0x0A, 0x00, 0x00, 0x00, 0x31}));
}

} // namespace
