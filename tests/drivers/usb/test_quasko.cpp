// The USB device library as the system loads it by name, over the board
// simulator.
#include "QuaskoTestSupport.h"

#include "support/TempFolder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

using namespace quaskotest;

using Quasko = QuaskoFixture;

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

struct ReadCase
{
    const char* name;
    bool fx2, highSpeed;
    size_t reply;             // bytes the board sends
    std::vector<int> pieces;  // the reply cut into these transfers first
    int failTransfer;         // 0: none
    DWORD asked;
    int result;
    DWORD done;
    std::vector<size_t> transfers;  // the reads the board answered
};

class QuaskoReads : public QuaskoFixture, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(QuaskoReads, AReadIsWholeOrAFailure)
{
    const ReadCase& c = GetParam();
    void* device = nullptr;
    auto board = PlugAttached("3-4", Board(c.fx2, c.highSpeed), &device);
    Bytes reply(c.reply);
    for (size_t i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<std::uint8_t>(i * 7);
    if (!c.pieces.empty())
        board->SplitNextReply(c.pieces);
    board->SendData(reply);
    if (c.failTransfer)
        board->FailTransfer(c.failTransfer);
    Bytes buffer(c.asked, 0xEE);
    DWORD done = 12345;
    EXPECT_EQ(q.Read(device, 2, buffer.data(), c.asked, &done), c.result);
    EXPECT_EQ(done, c.done);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + c.done, reply.begin()));
    std::vector<size_t> transfers;
    for (const auto& t : board->Log())
        transfers.push_back(t.bytes.size());
    EXPECT_EQ(transfers, c.transfers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuaskoReads,
    ::testing::Values(
        ReadCase{"OtherWhole", false, false, 10, {}, 0, 10, 1, 10, {10}},
        ReadCase{"OtherOneTransferHoweverLong", false, false, 10000, {}, 0, 10000, 1, 10000, {10000}},
        // The transfer fell short: nothing is told.
        ReadCase{"OtherShortIsLost", false, false, 6, {}, 0, 10, 0, 0, {6}},
        ReadCase{"Usb2PiecesGathered", true, true, 1000, {512, 300}, 0, 1000, 1, 1000, {512, 300, 188}},
        ReadCase{"Usb2FullSpeedChunks", true, false, 10000, {}, 0, 10000, 1, 10000, {4096, 4096, 1808}},
        ReadCase{"Usb2HighSpeedChunks", true, true, 40000, {}, 0, 40000, 1, 40000, {32768, 7232}},
        // Short: a failure that still tells what came.
        ReadCase{"Usb2ShortFails", true, true, 6, {}, 0, 10, 0, 6, {6}},
        ReadCase{"Usb2FailedFirstChunk", true, true, 10, {}, 1, 10, 0, 0, {}},
        ReadCase{"Usb2FailedSecondChunk", true, true, 10, {4}, 2, 10, 0, 4, {4}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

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

// Why an attach failed is kept for the calling thread, in words a user
// acts on; a later attach that succeeds clears it.
TEST_F(Quasko, AFailedAttachSaysWhy)
{
    Plug("6-1", Board(true));
    Plug("6-2", Board(false));
    m_bus.DenyAccess("6-1");
    void* device = nullptr;
    EXPECT_EQ(q.AttachDevice(&device, "6-1", nullptr), 0);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(q.LastError(), std::make_pair(QUASKO_ERROR_ACCESS, "permission denied on " + m_bus.NodeOf("6-1")));
    EXPECT_EQ(m_bus.NodeOf("6-1"), "/dev/bus/usb/006/002");
    // By index too.
    ASSERT_EQ(q.Search(), 2);
    EXPECT_EQ(q.Attach(&device, 0, nullptr), 0);
    EXPECT_EQ(q.LastError().first, QUASKO_ERROR_ACCESS);
    EXPECT_EQ(q.Attach(&device, 2, nullptr), 0);
    EXPECT_EQ(q.LastError().first, QUASKO_ERROR_GONE);
    EXPECT_EQ(q.AttachDevice(&device, "6-9", nullptr), 0);
    EXPECT_EQ(q.LastError(), std::make_pair(QUASKO_ERROR_GONE, std::string("the board at 6-9 is no longer on the bus")));

    // Held by another open of the same board.
    void* first = nullptr;
    ASSERT_EQ(q.AttachDevice(&first, "6-2", nullptr), 1);
    EXPECT_EQ(q.LastError().first, QUASKO_ERROR_NONE);
    EXPECT_EQ(q.AttachDevice(&device, "6-2", nullptr), 0);
    EXPECT_EQ(q.LastError().first, QUASKO_ERROR_IN_USE);
    q.Detach(&first);

    // The reason belongs to the thread whose attach failed.
    std::pair<int, std::string> elsewhere;
    std::thread([&] { elsewhere = q.LastError(); }).join();
    EXPECT_EQ(elsewhere.first, QUASKO_ERROR_NONE);
    // A short buffer takes what fits.
    m_bus.DenyAccess("6-1");
    EXPECT_EQ(q.AttachDevice(&device, "6-1", nullptr), 0);
    char text[11] = {'x'};
    EXPECT_EQ(q.GetLastError(text, sizeof text), QUASKO_ERROR_ACCESS);
    EXPECT_STREQ(text, "permission");
    m_bus.DenyAccess("6-1", false);
    ASSERT_EQ(q.AttachDevice(&device, "6-1", nullptr), 1);
    EXPECT_EQ(q.LastError(), std::make_pair(QUASKO_ERROR_NONE, std::string()));
    q.Detach(&device);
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

TEST_F(Quasko, ResettingTheTableFreesOnlyBoardsWhoseHolderEnded)
{
    Plug("5-2", Board(true));
    Plug("5-3", Board(true));
    ASSERT_EQ(q.Search(), 2);
    // One holder ends without detaching; the other lives on.
    int stopEnded = -1, stopLiving = -1;
    const pid_t ended = HoldInChild(q, "5-2", &stopEnded);
    const pid_t living = HoldInChild(q, "5-3", &stopLiving);
    ASSERT_GT(ended, 0);
    ASSERT_GT(living, 0);
    const char byte = 1;
    (void)!write(stopEnded, &byte, 1);
    close(stopEnded);
    waitpid(ended, nullptr, 0);

    EXPECT_EQ(q.Reset(1, 0), 0);
    BYTE mac[6];
    WORD value = 0;
    EXPECT_EQ(q.GetBusyDeviceData("5-3", mac, &value), 1);
    void* device = nullptr;
    EXPECT_EQ(q.AttachDevice(&device, "5-3", nullptr), 0);
    ASSERT_EQ(q.AttachDevice(&device, "5-2", nullptr), 1);
    q.Detach(&device);

    // By its index a board's entry is freed whoever holds it.
    EXPECT_EQ(q.Reset(0, 1), 1);
    EXPECT_EQ(q.GetBusyDeviceData("5-3", mac, &value), 0);
    EXPECT_EQ(q.AttachDevice(&device, "5-3", nullptr), 1);
    q.Detach(&device);
    EXPECT_EQ(q.Reset(0, 2), 0);

    (void)!write(stopLiving, &byte, 1);
    close(stopLiving);
    waitpid(living, nullptr, 0);
}

TEST_F(Quasko, TheDeviceLockHasOneHolderThreadAtATime)
{
    ASSERT_EQ(q.LockDevice(nullptr), 0);
    ASSERT_EQ(q.LockDevice(nullptr), 0);  // the holder may take it again
    std::atomic<int> stage{0};
    std::thread other([&] {
        // Not this thread's to release.
        EXPECT_EQ(q.UnlockDevice(nullptr), 0);
        stage = 1;
        EXPECT_EQ(q.LockDevice(nullptr), 0);
        stage = 2;
        EXPECT_EQ(q.UnlockDevice(nullptr), 1);
    });
    while (stage < 1)
        std::this_thread::yield();
    EXPECT_EQ(q.UnlockDevice(nullptr), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(stage.load(), 1);  // still held once
    EXPECT_EQ(q.UnlockDevice(nullptr), 1);
    other.join();
    EXPECT_EQ(stage.load(), 2);
    EXPECT_EQ(q.UnlockDevice(nullptr), 0);
}

TEST_F(Quasko, TransferStatisticsGoToTheDebugLogWhenTheLibraryUnloads)
{
    testsupport::TempFolder temp;
    const std::string log = temp.Path("debug.log");
    const std::string out = temp.Path("stdout.txt");
    BYTE mac[6];
    q.GetBusyDeviceData("map-the-table-before-forking", mac, nullptr);
    std::fflush(stdout);  // nothing of the parent's is printed by the child
    const pid_t child = fork();
    if (child == 0) {
        // The child's standard output goes to a file; the library writes
        // its statistics when the child ends.
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        setenv("OSTRELVA_QUASKO_DEBUG_LOG", log.c_str(), 1);
        auto board = Plug("7-1", Board(false));
        void* device = nullptr;
        if (!q.AttachDevice(&device, "7-1", nullptr))
            _exit(3);
        board->ExpectRawLoad(true);
        const Bytes data(77777, 0x11);
        DWORD done = 0;
        q.Write(device, 2, data.data(), 77777, &done);
        Bytes reply(2);
        q.Read(device, 2, reply.data(), 2, &done);
        // A board of the USB 2.0 controller is not counted.
        auto other = Plug("7-2", Board(true));
        void* fx2 = nullptr;
        q.AttachDevice(&fx2, "7-2", nullptr);
        other->ExpectRawLoad(true);
        const Bytes big(99999, 0x22);
        q.Write(fx2, 2, big.data(), 99999, &done);
        std::exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(log);
    std::string first, second, rest;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_FALSE(std::getline(in, rest));
    // Reads and writes of earlier tests (copied into the child) count too;
    // none of them was as long.
    unsigned largestRead = 0, largestWrite = 0;
    unsigned long long totalRead = 0, totalWritten = 0;
    ASSERT_EQ(std::sscanf(first.c_str(), "Max Read Size %u; Max Write Size %u", &largestRead, &largestWrite), 2)
        << first;
    ASSERT_EQ(std::sscanf(second.c_str(), "Total Read %llu; Total Writen %llu", &totalRead, &totalWritten), 2)
        << second;
    EXPECT_EQ(largestWrite, 77777u);
    EXPECT_GE(largestRead, 2u);
    EXPECT_LT(largestRead, 77777u);
    EXPECT_GE(totalWritten, 77777ull);
    EXPECT_LT(totalWritten, 99999ull);
    EXPECT_GE(totalRead, 2ull);
    std::ifstream printed(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(printed), {}), "");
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
