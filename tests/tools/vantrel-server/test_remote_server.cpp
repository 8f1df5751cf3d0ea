// The remote board server on loopback with a simulated USB board behind it,
// reached by the remote scan and the remote transport: the security code,
// the board's identity through the link, the board lock of a client that
// goes, a server that goes, and a board attached again.
#include "hal/HalTestSupport.h"

#include "VantrelServer.h"
#include "hal/Vantrel.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMRemoteDevice.h"
#include "hal/ZEMRemoteScanner.h"

#include <thread>

using namespace haltest;

namespace {

const char* kCode = "bench code 7";

class RemoteServer : public ManagerFixture
{
protected:
    void SetUp() override
    {
        m_board = Plug("1-2", Fx2Board(true));
        CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
        ASSERT_EQ(dm->ScanDevices(), 1);
        m_server = std::make_unique<CVantrelServer>(kCode);
        ASSERT_TRUE(m_server->Listen("127.0.0.1", 0));
        m_thread = std::thread([this] { m_server->Run(); });
    }
    void TearDown() override { StopServer(); }
    void StopServer()
    {
        if (!m_server)
            return;
        m_server->Stop();
        m_thread.join();
        m_server.reset();
    }

    // A HAL object of a remote board, attached to the server's board 0.
    std::unique_ptr<CVantrel> Remote(const char* code, DWORD expected = 0)
    {
        auto hal = std::make_unique<CVantrel>();
        EXPECT_EQ(hal->Initialize(ZEM_PORT_REMOTE, 0, "127.0.0.1", m_server->Port(), 47, code), expected);
        hal->SetPortIdentity(MakePortId(0));
        return hal;
    }

    std::vector<BYTE> BoardMac() const
    {
        const auto mac = m_board->Mac();
        return std::vector<BYTE>(mac.begin(), mac.end());
    }

    std::shared_ptr<SimBoard> m_board;
    std::unique_ptr<CVantrelServer> m_server;
    std::thread m_thread;
};

TEST_F(RemoteServer, TheScanListsTheServersBoardsForTheRightCodeOnly)
{
    CZEMRemoteScanner scanner;
    EXPECT_EQ(scanner.Open("127.0.0.1", m_server->Port(), "wrong", 0), ZEM_REMOTE_E_LOGIN);
    EXPECT_EQ(scanner.IsConnected(), 0);
    EXPECT_EQ(scanner.Open("127.0.0.1", 1, kCode, 0), ZEM_REMOTE_E_NO_SERVER);
    ASSERT_EQ(scanner.Open("127.0.0.1", m_server->Port(), kCode, 0), 0u);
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
    auto hal = Remote(kCode);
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

TEST_F(RemoteServer, AClientThatGoesFreesTheBoardAndItsLock)
{
    auto first = Remote(kCode);
    ASSERT_EQ(first->AttachPort(), 0u);
    ASSERT_EQ(first->Lock(1000), 0u);
    EXPECT_EQ(first->IsLocked(), ZEM_E_LOCK_TIMEOUT);
    auto second = Remote(kCode);
    // Held by the first client.
    EXPECT_EQ(second->AttachPort(), ZEM_E_LOCK_TIMEOUT);
    EXPECT_EQ(second->IsAttached(), 0);
    // The first client goes without a word: the server frees the board.
    first.reset();
    bool attached = false;
    for (int i = 0; i < 50 && !attached; ++i) {
        attached = second->AttachPort() == 0;
        if (!attached)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(attached);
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

TEST(RemoteTransport, SizesFollowTheRemotePortType)
{
    CZEMRemoteDevice device;
    BYTE request[2];
    // No server: the sizes stay as they are, the identity request is {1, 2}.
    device.GetIdentityRequest(request);
    EXPECT_EQ(request[1], 2);
    int last = 5;
    EXPECT_EQ(device.CheckBinFile(nullptr, nullptr, 0, 0, nullptr, &last), 0u);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(device.LoadFpga(nullptr, nullptr, 0, 0, 1), 0u);
}

} // namespace
