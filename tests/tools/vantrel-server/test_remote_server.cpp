// The remote board server on loopback with a simulated USB board behind it,
// reached by the remote scan and the remote transport: the security code,
// the board's identity through the link, the board lock of a client that
// goes, a server that goes, and a board attached again.
#include "hal/HalTestSupport.h"

#include "LinkPeers.h"
#include "RunningServer.h"
#include "VantrelServer.h"
#include "hal/Vantrel.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMRemoteDevice.h"
#include "hal/ZEMRemoteScanner.h"

#include <mutex>
#include <thread>

using namespace haltest;

namespace {

const char* kRemoteServerCode = "bench code 7";

class RemoteServer : public ManagerFixture
{
protected:
    void SetUp() override
    {
        m_board = Plug("1-2", Fx2Board(true));
        CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
        ASSERT_EQ(dm->ScanDevices(), 1);
        StartServer(Options());
    }
    void TearDown() override { StopServer(); }

    // Short waits, and the log kept.
    SVantrelServerOptions Options()
    {
        SVantrelServerOptions options;
        options.handshakeMs = 2000;
        options.failedLoginDelayMs = 20;
        options.failedLoginDelayMaxMs = 80;
        options.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_logMutex);
            m_log.push_back(line);
        };
        return options;
    }
    void StartServer(const SVantrelServerOptions& options)
    {
        StopServer();
        m_server.Start(kRemoteServerCode, options);
    }
    void StopServer()
    {
        m_server.Stop();
    }
    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        return m_log;
    }

    // A HAL object of a remote board, attached to the server's board 0.
    std::unique_ptr<CVantrel> Remote(const char* code, DWORD expected = 0, int remotePortType = 47)
    {
        auto hal = std::make_unique<CVantrel>();
        EXPECT_EQ(hal->Initialize(ZEM_PORT_REMOTE, 0, "127.0.0.1", m_server->Port(), remotePortType, code), expected);
        hal->SetPortIdentity(MakePortId(0));
        return hal;
    }

    // After a wrong code the server refuses this address for the first
    // wait (20 ms); past it, the right code is served.
    static void PastTheWait() { std::this_thread::sleep_for(std::chrono::milliseconds(40)); }

    std::vector<BYTE> BoardMac() const
    {
        const auto mac = m_board->Mac();
        return std::vector<BYTE>(mac.begin(), mac.end());
    }

    std::shared_ptr<SimBoard> m_board;
    servertest::RunningServer m_server;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

TEST_F(RemoteServer, TheScanListsTheServersBoardsForTheRightCodeOnly)
{
    CZEMRemoteScanner scanner;
    EXPECT_EQ(scanner.Open("127.0.0.1", m_server->Port(), "wrong", 0), ZEM_REMOTE_E_LOGIN);
    EXPECT_EQ(scanner.IsConnected(), 0);
    EXPECT_EQ(scanner.Open("127.0.0.1", 1, kRemoteServerCode, 0), ZEM_REMOTE_E_NO_SERVER);
    PastTheWait();
    ASSERT_EQ(scanner.Open("127.0.0.1", m_server->Port(), kRemoteServerCode, 0), 0u);
    EXPECT_EQ(scanner.SetSearchPortType(ZEM_PORT_USB), 0u);
    EXPECT_EQ(scanner.Search(), 0u);
    ASSERT_EQ(scanner.GetCount(), 1);
    EXPECT_EQ(scanner.GetProductId(0), 0x0210);
    EXPECT_EQ(scanner.GetRemotePortType(0), 47);
    EXPECT_EQ(scanner.IsBusy(0), 0);
    EXPECT_EQ(scanner.IsReadyForMonitoring(0), 1);
    BYTE mac[6] = {};
    scanner.GetMacAddress(0, mac);
    EXPECT_EQ(std::vector<BYTE>(mac, mac + 6), BoardMac());
    EXPECT_EQ(scanner.Close(), 0u);
    // Without a server every answer is the failure value.
    EXPECT_EQ(scanner.Search(), ZEM_REMOTE_E_NO_SERVER);
    EXPECT_EQ(scanner.IsBusy(0), 1);
}

TEST_F(RemoteServer, MacTextsBecomeMacs)
{
    const struct
    {
        const char* text;
        std::vector<BYTE> mac;
    } rows[] = {{"000A1B2C3D4E", {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}},
                {"a1b2c3d4e5f6", {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}},
                {"000A1B2C3D4G", {0, 0, 0, 0, 0, 0}}};
    for (const auto& r : rows) {
        BYTE mac[6];
        CZEMRemoteScanner::MacFromText(r.text, mac);
        EXPECT_EQ(std::vector<BYTE>(mac, mac + 6), r.mac) << r.text;
    }
}

TEST_F(RemoteServer, TheBoardAnswersThroughTheLink)
{
    Remote("not the code", ZEM_REMOTE_E_REFUSED);
    PastTheWait();
    auto hal = Remote(kRemoteServerCode);
    EXPECT_EQ(hal->GetSendBufferSize(), 8388608u);
    EXPECT_EQ(hal->GetRecvPacketDataSize(), 510u);
    ASSERT_EQ(hal->AttachPort(), 0u);
    BYTE mac[6] = {};
    ASSERT_EQ(hal->GetMacAddress(mac), 1);
    EXPECT_EQ(std::vector<BYTE>(mac, mac + 6), BoardMac());
    BYTE image[128] = {};
    ASSERT_EQ(hal->GetSEEPROM(image, 128), 1);
    EXPECT_EQ(image[5], 5);
    // Detached, the board can be attached again.
    EXPECT_EQ(hal->DetachPort(), 0u);
    EXPECT_EQ(hal->IsAttached(), 0);
    EXPECT_EQ(hal->AttachPort(), 0u);
    EXPECT_EQ(hal->IsAttached(), 1);
    EXPECT_EQ(hal->ShutDown(), 0u);
}

TEST_F(RemoteServer, AClientThatDropsFreesTheBoardAndItsLock)
{
    // The first client attaches the board and takes its lock, then its
    // connection goes without a word.
    servertest::RawClient first(m_server->Port());
    ASSERT_TRUE(first.Login(kRemoteServerCode));
    DWORD result = 1;
    std::vector<BYTE> board;
    remote::PutU32(board, 0);
    ASSERT_TRUE(first.Call(remote::kAttachPort, board, result));
    ASSERT_EQ(result, 0u);
    std::vector<BYTE> lock;
    remote::PutU32(lock, 1000);
    remote::PutU32(lock, 0);
    ASSERT_TRUE(first.Call(remote::kLock, lock, result));
    ASSERT_EQ(result, 0u);
    auto second = Remote(kRemoteServerCode);
    EXPECT_EQ(second->AttachPort(), ZEM_E_LOCK_TIMEOUT);
    EXPECT_EQ(second->IsAttached(), 0);
    first.Close();
    // The server frees the board and its lock.
    EXPECT_TRUE(servertest::Eventually([&] { return second->AttachPort() == 0; }));
    EXPECT_EQ(second->Lock(100), 0u);
    EXPECT_EQ(second->UnLock(), 0u);

    // The server goes: calls answer 0x4201 from then on.
    StopServer();
    BYTE buffer[8];
    DWORD done = 7;
    EXPECT_EQ(second->Read(buffer, 8, &done), ZEM_REMOTE_E_NO_OBJECT);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(second->Lock(10), ZEM_HAL_E_NOT_ATTACHED);
    CZEMRemoteDevice device;
    EXPECT_EQ(device.Read(buffer, 8, &done), ZEM_REMOTE_E_NO_OBJECT);
}

TEST_F(RemoteServer, TransfersAreSizedForTheRemotePortType)
{
    struct Row
    {
        int type;
        int speedUp;
        DWORD sendPacket, sendPacketData, sendBuffer, sendData, recvPacket, recvPacketData, recvBuffer, recvData;
        BYTE identity;
    };
    const Row rows[] = {
        {34, 0, 64, 62, 1048576, 1015808, 64, 62, 1048576, 1015808, 0x01},
        {36, 0, 1408, 1406, 140800, 140600, 994, 992, 99400, 99200, 0x02},
        {36, 1, 1408, 1406, 140800, 140600, 1402, 1400, 2103000, 2100000, 0x02},
        {40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02},
        {47, 0, 512, 510, 8388608, 8355840, 512, 510, 8388608, 8355840, 0x02},
        // Only an Ethernet board has a speed-up mode.
        {47, 1, 512, 510, 8388608, 8355840, 512, 510, 8388608, 8355840, 0x02},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.type) + (r.speedUp ? " speed-up" : ""));
        CZEMRemoteDevice device;
        ASSERT_EQ(device.Initialize(nullptr, "127.0.0.1", m_server->Port(), r.type, kRemoteServerCode), 0u);
        if (r.speedUp)
            device.AdjustBufferSize(1);
        EXPECT_EQ(device.GetRemotePortType(), r.type);
        EXPECT_EQ(device.GetSendPacketSize(), r.sendPacket);
        EXPECT_EQ(device.GetSendPacketBufferSize(), r.sendPacket);
        EXPECT_EQ(device.GetSendPacketDataSize(), r.sendPacketData);
        EXPECT_EQ(device.GetSendBufferSize(), r.sendBuffer);
        EXPECT_EQ(device.GetSendDataSize(), r.sendData);
        EXPECT_EQ(device.GetRecvPacketSize(), r.recvPacket);
        EXPECT_EQ(device.GetRecvPacketBufferSize(), r.recvPacket);
        EXPECT_EQ(device.GetRecvPacketDataSize(), r.recvPacketData);
        EXPECT_EQ(device.GetRecvBufferSize(), r.recvBuffer);
        EXPECT_EQ(device.GetRecvDataSize(), r.recvData);
        BYTE request[2] = {};
        device.GetIdentityRequest(request);
        EXPECT_EQ(request[0], 0x01);
        EXPECT_EQ(request[1], r.identity);
        EXPECT_EQ(device.ShutDown(), 0u);
    }
}

// A server of USB boards and parallel ports searches and lists only the
// families a client asks for; the client's device sessions number the
// boards as its scan did, whatever another computer's client asked for.
class TwoFamilyServer : public RemoteServer
{
protected:
    void SetUp() override
    {
        m_ports.Connect(2, boardsim::EppBoardSpec{0xA8, boardsim::Handshake::First});
        m_board = Plug("1-2", Fx2Board(true));
        CZEMDeviceManager* dm = Manager(ZEM_PORT_USB | ZEM_PORT_EPP);
        ASSERT_EQ(dm->ScanDevices(), 4);  // LPT1 to LPT3, then the USB board
        SVantrelServerOptions options = Options();
        options.ports = ZEM_PORT_USB | ZEM_PORT_EPP;
        StartServer(options);
    }
};

TEST_F(TwoFamilyServer, TheClientsSearchPortTypeChoosesTheFamilies)
{
    CZEMRemoteScanner scanner;
    ASSERT_EQ(scanner.Open("127.0.0.1", m_server->Port(), kRemoteServerCode, 0), 0u);
    struct Row
    {
        BYTE asked;
        std::vector<int> remoteTypes;
    };
    const Row rows[] = {
        {ZEM_PORT_USB, {47}},
        {ZEM_PORT_EPP, {40, 40, 40}},
        {ZEM_PORT_ETHERNET, {}},  // not served
        {ZEM_PORT_USB | ZEM_PORT_ETHERNET | ZEM_PORT_EPP, {40, 40, 40, 47}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.asked));
        ASSERT_EQ(scanner.SetSearchPortType(r.asked), 0u);
        ASSERT_EQ(scanner.Search(), 0u);
        std::vector<int> types;
        for (int i = 0; i < scanner.GetCount(); ++i)
            types.push_back(scanner.GetRemotePortType(i));
        EXPECT_EQ(types, r.remoteTypes);
    }
    // A board plugged in meanwhile is found by a search of its family only.
    Plug("1-3", ScanBoard(kAnalyzer, {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x77}));
    ASSERT_EQ(scanner.SetSearchPortType(ZEM_PORT_EPP), 0u);
    ASSERT_EQ(scanner.Search(), 0u);
    EXPECT_EQ(CZEMDeviceManager::GetInstance()->GetMaxDevices(), 4);
    ASSERT_EQ(scanner.SetSearchPortType(ZEM_PORT_USB), 0u);
    ASSERT_EQ(scanner.Search(), 0u);
    ASSERT_EQ(scanner.GetCount(), 2);
    BYTE mac[6] = {};
    scanner.GetMacAddress(0, mac);
    EXPECT_EQ(std::vector<BYTE>(mac, mac + 6), BoardMac());

    // Another computer's client asks for the parallel ports meanwhile.
    servertest::RawClient other(m_server->Port(), "127.0.0.2");
    ASSERT_TRUE(other.Login(kRemoteServerCode));
    DWORD result = 1;
    std::vector<BYTE> type;
    remote::PutU32(type, ZEM_PORT_EPP);
    ASSERT_TRUE(other.Call(remote::kSetSearchPortType, type, result));
    // A device session of the client attaches the board its scan listed
    // first: the first USB board, not the first parallel port.
    auto hal = Remote(kRemoteServerCode);
    ASSERT_EQ(hal->AttachPort(), 0u);
    ASSERT_EQ(hal->GetMacAddress(mac), 1);
    EXPECT_EQ(std::vector<BYTE>(mac, mac + 6), BoardMac());
    EXPECT_EQ(hal->ShutDown(), 0u);
    EXPECT_EQ(scanner.Close(), 0u);
}

TEST(RemoteTransport, WithoutAServerNothingIsAsked)
{
    CZEMRemoteDevice device;
    BYTE request[2];
    // No server: the identity request is {1, 2}.
    device.GetIdentityRequest(request);
    EXPECT_EQ(request[1], 2);
    int last = 5;
    EXPECT_EQ(device.CheckBinFile(nullptr, nullptr, 0, 0, nullptr, &last), 0u);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(device.LoadFpga(nullptr, nullptr, 0, 0, 1), 0u);
    BYTE buffer[8];
    DWORD done = 7;
    EXPECT_EQ(device.Read(buffer, 8, &done), ZEM_REMOTE_E_NO_OBJECT);
    EXPECT_EQ(device.AttachPort(), ZEM_REMOTE_E_NO_OBJECT);
}

} // namespace
