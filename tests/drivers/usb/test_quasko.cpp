// The USB device library as the system loads it by name, over the board
// simulator.
#include "drivers/usb/Quasko.h"

#include "support/boardsim/SimUsbBus.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

using boardsim::BoardSpec;
using boardsim::SimBoard;
using Bytes = std::vector<std::uint8_t>;

// The library's entry points, looked up by name.
struct Api
{
    explicit Api(void* library)
    {
#define OST_BIND(name) name = reinterpret_cast<decltype(name)>(dlsym(library, "Quasko" #name))
        OST_BIND(Search);
        OST_BIND(GetUSBDeviceFileName);
        OST_BIND(AttachDevice);
        OST_BIND(Attach);
        OST_BIND(Detach);
        OST_BIND(Read);
        OST_BIND(Write);
        OST_BIND(GetBusyDeviceData);
        OST_BIND(SetBusyDeviceData);
        OST_BIND(InterfaceIsUSB2);
        OST_BIND(InterfaceIsFX2Chip);
        OST_BIND(GetConfigSize);
        OST_BIND(GetDriverVersion);
        OST_BIND(SetBackend);
#undef OST_BIND
    }
    decltype(&QuaskoSearch) Search;
    decltype(&QuaskoGetUSBDeviceFileName) GetUSBDeviceFileName;
    decltype(&QuaskoAttachDevice) AttachDevice;
    decltype(&QuaskoAttach) Attach;
    decltype(&QuaskoDetach) Detach;
    decltype(&QuaskoRead) Read;
    decltype(&QuaskoWrite) Write;
    decltype(&QuaskoGetBusyDeviceData) GetBusyDeviceData;
    decltype(&QuaskoSetBusyDeviceData) SetBusyDeviceData;
    decltype(&QuaskoInterfaceIsUSB2) InterfaceIsUSB2;
    decltype(&QuaskoInterfaceIsFX2Chip) InterfaceIsFX2Chip;
    decltype(&QuaskoGetConfigSize) GetConfigSize;
    decltype(&QuaskoGetDriverVersion) GetDriverVersion;
    decltype(&QuaskoSetBackend) SetBackend;
};

BoardSpec Board(bool fx2, bool highSpeed = false, std::uint16_t vendor = 0x2408)
{
    BoardSpec spec;
    spec.bcdUSB = fx2 ? 0x0200 : 0x0110;
    spec.highSpeed = highSpeed;
    spec.vendorId = vendor;
    return spec;
}

class Quasko : public ::testing::Test
{
protected:
    Quasko() : m_scope(m_bus), q(m_scope.Library()) {}

    std::shared_ptr<SimBoard> Plug(const std::string& path, const BoardSpec& spec)
    {
        auto board = std::make_shared<SimBoard>(spec);
        m_bus.Plug(path, board);
        return board;
    }

    boardsim::SimUsbBus m_bus;
    boardsim::UsbSimulatorScope m_scope;
    Api q;
};

TEST_F(Quasko, BoardsAreNumberedUsb2ControllerFirstInBusPortOrder)
{
    Plug("2-1", Board(false));
    Plug("1-10", Board(true));
    Plug("1-5", Board(true));
    Plug("1-2", Board(false));
    Plug("1-3", Board(true, true, 0x04B4));  // not one of the boards
    ASSERT_EQ(q.Search(), 4);
    const char* expected[] = {"1-5", "1-10", "1-2", "2-1"};
    for (int i = 0; i < 4; ++i) {
        char name[1024] = {};
        ASSERT_EQ(q.GetUSBDeviceFileName(i, name), 1);
        EXPECT_STREQ(name, expected[i]) << i;
    }
    char name[1024];
    EXPECT_EQ(q.GetUSBDeviceFileName(4, name), 0);
    EXPECT_EQ(q.GetUSBDeviceFileName(-1, name), 0);

    // Attaching by index takes the same board as by its path.
    void* device = nullptr;
    ASSERT_EQ(q.Attach(&device, 2, nullptr), 1);
    EXPECT_EQ(q.InterfaceIsFX2Chip(device), 0);
    void* again = nullptr;
    EXPECT_EQ(q.AttachDevice(&again, "1-2", nullptr), 0);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(q.Detach(&device), 1);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(q.Detach(&device), 0);
}

TEST_F(Quasko, PipesReachTheEndpointsOfEachControllerKind)
{
    for (bool fx2 : {true, false}) {
        SCOPED_TRACE(fx2 ? "USB 2.0 controller" : "other controller");
        auto board = Plug("3-1", Board(fx2));
        void* device = nullptr;
        ASSERT_EQ(q.AttachDevice(&device, "3-1", nullptr), 1);
        // Attaching with a pointer that names an open board changes nothing.
        void* same = device;
        EXPECT_EQ(q.AttachDevice(&same, "3-1", nullptr), 1);
        EXPECT_EQ(same, device);

        DWORD done = 0;
        const BYTE command[4] = {0xF2, 0x3C, 0x00, 0x00};
        const BYTE identity[2] = {0x01, 0x01};
        if (fx2) {
            EXPECT_EQ(q.Write(device, 0, command, 4, &done), 1);
        }
        EXPECT_EQ(q.Write(device, 2, identity, 2, &done), 1);
        EXPECT_EQ(done, 2u);
        BYTE reply[64] = {};
        if (fx2) {
            EXPECT_EQ(q.Read(device, 1, reply, 64, &done), 1);
            EXPECT_EQ(done, 64u);
        }
        EXPECT_EQ(q.Read(device, 2, reply, 10, &done), 1);
        EXPECT_EQ(done, 10u);
        EXPECT_EQ(reply[3], board->Spec().boardId);

        // Pipes of the wrong direction are refused without a transfer.
        const size_t logged = board->Log().size();
        EXPECT_EQ(q.Write(device, 1, identity, 2, &done), 0);
        EXPECT_EQ(q.Read(device, 0, reply, 2, &done), 0);
        EXPECT_EQ(q.Read(device, 3, reply, 2, &done), 0);
        // A read of nothing succeeds without one.
        EXPECT_EQ(q.Read(device, 2, reply, 0, &done), 1);
        EXPECT_EQ(done, 0u);
        EXPECT_EQ(board->Log().size(), logged);

        std::vector<std::uint8_t> endpoints;
        for (const auto& t : board->Log())
            endpoints.push_back(t.endpoint);
        EXPECT_EQ(endpoints, fx2 ? Bytes({0x01, 0x02, 0x81, 0x86}) : Bytes({0x02, 0x82}));
        EXPECT_TRUE(board->ProtocolErrors().empty());
        EXPECT_EQ(q.Detach(&device), 1);
        m_bus.Unplug("3-1");
    }
}

TEST_F(Quasko, TheUsb2ControllersTransfersGoInChunksOfTheSpeed)
{
    for (bool highSpeed : {true, false}) {
        auto board = Plug("3-2", Board(true, highSpeed));
        void* device = nullptr;
        ASSERT_EQ(q.AttachDevice(&device, "3-2", nullptr), 1);
        EXPECT_EQ(q.InterfaceIsUSB2(device), highSpeed ? 1 : 0);
        DWORD size = 0;
        EXPECT_EQ(q.GetConfigSize(device, &size), 1);
        EXPECT_EQ(size, 9u);
        board->ExpectRawLoad(true);
        const Bytes data(40000, 0x11);
        DWORD done = 0;
        ASSERT_EQ(q.Write(device, 2, data.data(), 40000, &done), 1);
        EXPECT_EQ(done, 40000u);
        std::vector<size_t> chunks;
        for (const Bytes& w : board->Writes(boardsim::kDataOut))
            chunks.push_back(w.size());
        EXPECT_EQ(chunks, highSpeed ? std::vector<size_t>({32768, 7232})
                                    : std::vector<size_t>({4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 3136}));
        q.Detach(&device);
        m_bus.Unplug("3-2");
    }
}

TEST_F(Quasko, ASilentOrRemovedBoardFailsItsReads)
{
    auto board = Plug("3-3", Board(true));
    void* device = nullptr;
    ASSERT_EQ(q.AttachDevice(&device, "3-3", nullptr), 1);
    BYTE reply[10];
    DWORD done = 7;
    EXPECT_EQ(q.Read(device, 2, reply, 10, &done), 0);
    EXPECT_EQ(done, 0u);
    m_bus.Unplug("3-3");
    const BYTE identity[2] = {0x01, 0x01};
    EXPECT_EQ(q.Write(device, 2, identity, 2, &done), 0);
    EXPECT_EQ(q.Detach(&device), 1);
}

TEST_F(Quasko, ARemovalIsToldToTheTargetOfItsBoardOnly)
{
    struct Heard
    {
        std::vector<QuaskoBroadcastHandle> headers;
        std::vector<UINT> events;
    } heard;
    QuaskoNotifyTarget target{[](void* context, UINT event, const QuaskoBroadcastHandle* header) {
                                  auto* h = static_cast<Heard*>(context);
                                  h->events.push_back(event);
                                  h->headers.push_back(*header);
                              },
                              &heard};
    Plug("4-1", Board(true));
    Plug("4-2", Board(true));
    void* watched = nullptr;
    void* other = nullptr;
    ASSERT_EQ(q.AttachDevice(&watched, "4-1", &target), 1);
    ASSERT_EQ(q.AttachDevice(&other, "4-2", nullptr), 1);
    DWORD handle = 0;
    std::memcpy(&handle, watched, sizeof handle);

    m_bus.Unplug("4-2");
    EXPECT_TRUE(heard.events.empty());
    m_bus.Unplug("4-1");
    ASSERT_EQ(heard.events, std::vector<UINT>({QUASKO_DEVICE_REMOVE_COMPLETE}));
    EXPECT_EQ(heard.headers[0].deviceType, QUASKO_DEVTYP_HANDLE);
    EXPECT_EQ(heard.headers[0].handle, handle);

    // Once detached, a board is not heard of again.
    EXPECT_EQ(q.Detach(&watched), 1);
    Plug("4-1", Board(true));
    ASSERT_EQ(q.AttachDevice(&watched, "4-1", nullptr), 1);
    m_bus.Unplug("4-1");
    EXPECT_EQ(heard.events.size(), 1u);
    q.Detach(&watched);
    q.Detach(&other);
}

// A child process that attaches a board through the library and holds it.
pid_t HoldInChild(const Api& q, const char* path, int* stop)
{
    int ready[2], stopPipe[2];
    if (pipe(ready) != 0 || pipe(stopPipe) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        void* device = nullptr;
        char ok = q.AttachDevice(&device, path, nullptr) ? 1 : 0;
        const BYTE mac[6] = {9, 8, 7, 6, 5, 4};
        if (ok)
            ok = static_cast<char>(q.SetBusyDeviceData(path, mac, 0x0220));
        (void)!write(ready[1], &ok, 1);
        char byte;
        (void)!read(stopPipe[0], &byte, 1);
        _exit(0);
    }
    close(ready[1]);
    close(stopPipe[0]);
    char ok = 0;
    (void)!read(ready[0], &ok, 1);
    close(ready[0]);
    *stop = stopPipe[1];
    return ok ? pid : -1;
}

TEST_F(Quasko, ABoardHeldByALivingProcessIsBusyAndFreeOnceItEnds)
{
    Plug("5-1", Board(true));
    BYTE mac[6] = {1, 1, 1, 1, 1, 1};
    WORD value = 7;
    EXPECT_EQ(q.GetBusyDeviceData("5-1", mac, &value), 0);
    EXPECT_EQ(Bytes(mac, mac + 6), Bytes(6, 0));

    int stop = -1;
    const pid_t child = HoldInChild(q, "5-1", &stop);
    ASSERT_GT(child, 0);
    void* device = nullptr;
    EXPECT_EQ(q.AttachDevice(&device, "5-1", nullptr), 0);
    // Case does not matter in device paths.
    EXPECT_EQ(q.GetBusyDeviceData("5-1", mac, &value), 1);
    EXPECT_EQ(Bytes(mac, mac + 6), Bytes({9, 8, 7, 6, 5, 4}));
    EXPECT_EQ(value, 0x0220);

    // The holder ends without detaching: its entry is stale and reused.
    const char byte = 1;
    (void)!write(stop, &byte, 1);
    close(stop);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(q.GetBusyDeviceData("5-1", mac, &value), 0);
    EXPECT_EQ(q.AttachDevice(&device, "5-1", nullptr), 1);
    q.Detach(&device);
}

TEST_F(Quasko, AFullBusyTableRefusesTheNextBoard)
{
    std::vector<void*> devices;
    for (int i = 1; i <= 33; ++i)
        Plug("6-" + std::to_string(i), Board(true));
    for (int i = 1; i <= 32; ++i) {
        void* device = nullptr;
        ASSERT_EQ(q.AttachDevice(&device, ("6-" + std::to_string(i)).c_str(), nullptr), 1) << i;
        devices.push_back(device);
    }
    void* last = nullptr;
    EXPECT_EQ(q.AttachDevice(&last, "6-33", nullptr), 0);
    // The refused board was closed again: once a place is free it attaches.
    q.Detach(&devices.front());
    EXPECT_EQ(q.AttachDevice(&last, "6-33", nullptr), 1);
    q.Detach(&last);
    for (size_t i = 1; i < devices.size(); ++i)
        q.Detach(&devices[i]);
}

TEST(QuaskoOverLibusb, WithoutBoardsNothingIsFound)
{
    void* library = dlopen(OSTRELVA_DRIVER_DIR "/libquasko.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    Api q(library);
    q.SetBackend(nullptr);
    EXPECT_EQ(q.Search(), 0);
    void* device = nullptr;
    EXPECT_EQ(q.AttachDevice(&device, "1-1", nullptr), 0);
    DWORD a = 1, b = 1, c = 1;
    EXPECT_EQ(q.GetDriverVersion(nullptr, &a, &b, &c), 0);
    dlclose(library);
}

} // namespace
