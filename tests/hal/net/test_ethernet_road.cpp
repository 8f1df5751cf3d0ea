// The road of an Ethernet board in the namespaces: found by the device
// manager's scan, given its address, attached over TCP on port 2000 of that
// address by a command layer, long replies acknowledged buffer by buffer in
// both modes, a link that goes and the board attached again.
#include "NetFixture.h"

#include "hal/HalTestSupport.h"
#include "hal/ZEMTcpDevice.h"
#include "support/boardsim/SimDiscovery.h"
#include "support/boardsim/SimTcpBoard.h"

#include <memory>
#include <sstream>

using namespace nettest;

namespace {

using boardsim::SimBoard;
using Bytes = std::vector<BYTE>;

constexpr std::array<std::uint8_t, 6> kMac{0x00, 0x0A, 0x1B, 0x00, 0x00, 0x44};
const char* kBoardAddress = "192.0.2.60";

Bytes Numbered(size_t n)
{
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<BYTE>(i * 13 + i / 251);
    return bytes;
}

// An address with the namespaces' prefix length, as `ip` takes it.
std::string Prefix(std::uint32_t ip)
{
    return std::string(CZemIpHlpApi::IpToString(ip).c_str()) + "/24";
}

class EthernetRoad : public NetFixture
{
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        if (IsSkipped())
            return;
        m_temp.Write("Quasko.inf", haltest::BoardTypesFile());
        m_temp.Write("EMessages.cfg", haltest::MessagesFile());
        boardsim::BoardSpec spec = haltest::ScanBoard(haltest::kAnalyzer, kMac);
        m_board = std::make_shared<SimBoard>(spec);
        // The board's discovery responder and its command port, in the far
        // namespace; the address it is given goes onto its interface.
        netlab::InFar([this] {
            m_discovery = std::make_unique<boardsim::SimDiscovery>();
            m_front = std::make_unique<boardsim::SimTcpBoard>(m_board, "0.0.0.0", CZEMTcpDevice::kDefaultBoardPort);
        });
        ASSERT_TRUE(m_discovery->Listening());
        ASSERT_TRUE(m_front->Listening());
        boardsim::EthernetBoardSpec ethernet;
        ethernet.mac = kMac;
        ethernet.productId = haltest::kAnalyzer;
        m_discovery->AddBoard(ethernet);
        m_discovery->OnAddress([this](const std::array<std::uint8_t, 6>&, std::uint32_t ip) {
            if (m_given == 0 && netlab::RunFar({"ip", "addr", "add", Prefix(ip), "dev", "veth1"}) == 0)
                m_given = ip;
        });
    }
    void TearDown() override
    {
        CZEMDeviceManager::KillInstance();
        m_front.reset();
        m_discovery.reset();
        if (m_given != 0)
            netlab::RunFar({"ip", "addr", "del", Prefix(m_given), "dev", "veth1"});
        NetFixture::TearDown();
    }

    CZEMDeviceManager* Manager()
    {
        CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
        dm->SetInfFilePath(m_temp.Root().c_str());
        dm->SetEMessageFilePath(m_temp.Root().c_str());
        dm->SetSearchPortType(ZEM_PORT_ETHERNET);
        dm->SetEthernetSearchMode(0);
        EXPECT_EQ(dm->Initialize(), 0u);
        return dm;
    }

    // Reads back `size` bytes of the general space through the layer and
    // compares them with the board's.
    void ExpectGeneralRead(CZEMMAL& mal, DWORD group, DWORD size)
    {
        Bytes got(size);
        ASSERT_EQ(mal.GeneralRead(haltest::GeneralRequest(group, 0, size).data(), got.data(), size), 0u);
        EXPECT_EQ(got, m_board->General(group, 0, size));
    }
    void ExpectDump(CZEMMAL& mal, DWORD entries)
    {
        std::ostringstream memory;
        ASSERT_EQ(mal.DumpMemory(&memory, 0, entries - 1, 0, 0), 0u);
        const std::string bytes = memory.str();
        ASSERT_EQ(bytes.size(), entries * 16);
        for (size_t i = 0; i < bytes.size(); ++i)
            ASSERT_EQ(static_cast<BYTE>(bytes[i]), SimBoard::MemoryByte(i)) << i;
    }
    void ExpectHugeRead(CZEMMAL& mal, DWORD size)
    {
        const Bytes sent = Numbered(size);
        m_board->SendData(sent);
        Bytes got(size);
        DWORD done = 0;
        ASSERT_EQ(mal.HugeRead(got.data(), size, &done), 0u);
        EXPECT_EQ(done, size);
        EXPECT_EQ(got, sent);
    }

    std::shared_ptr<SimBoard> m_board;
    std::unique_ptr<boardsim::SimDiscovery> m_discovery;
    std::unique_ptr<boardsim::SimTcpBoard> m_front;
    std::uint32_t m_given = 0;
};

TEST_F(EthernetRoad, FromTheScanThroughLongRepliesInBothModesToALostLink)
{
    CZEMDeviceManager* dm = Manager();
    ASSERT_EQ(dm->ScanDevices(), 1);
    EXPECT_EQ(dm->GetPortType(0), ZEM_PORT_ETHERNET);
    EXPECT_EQ(dm->GetProductId(0), haltest::kAnalyzer);
    ASSERT_EQ(dm->SetManuallyIP(0, Ip(kBoardAddress)), 0u);
    ASSERT_EQ(dm->PrepareDevice(0, 0), 1);
    EXPECT_EQ(m_given, Ip(kBoardAddress));

    CZEMMAL mal;
    ASSERT_EQ(mal.Initialize(0, 1), 0u);
    ASSERT_EQ(dm->SetMAL(0, &mal), 1);
    ASSERT_EQ(mal.AttachDevice(1), 0u);
    // A board left waiting for an acknowledgement fails the read soon.
    ASSERT_EQ(mal.GetHAL()->SetRecvTimeOut(2000), 0u);
    EXPECT_EQ(mal.GetHAL()->GetRecvBufferSize(), 994u);
    EXPECT_EQ(m_front->Connections(), 1);

    // Normal mode: one packet a buffer. A general write whose data takes
    // three packets, read back (three full buffers and a rest), a dump of
    // 1,600 bytes (one), a raw read of 2,000 bytes (two).
    const Bytes data = Numbered(3000);
    ASSERT_EQ(mal.GeneralWrite(haltest::GeneralRequest(11, 0, 3000).data(), data.data(), 3000), 0u);
    ExpectGeneralRead(mal, 11, 3000);
    EXPECT_EQ(m_board->General(11, 0, 3000), data);
    ExpectDump(mal, 100);
    ExpectHugeRead(mal, 2000);
    EXPECT_EQ(m_front->Acknowledgements(), 3 + 1 + 2);

    // A board that announces the speed-up mode: fifteen packets a buffer.
    ASSERT_EQ(mal.DetachDevice(), 0u);
    m_board->Edit([](boardsim::BoardSpec& spec) { spec.featureByte = 1; });
    ASSERT_EQ(mal.AttachDevice(1), 0u);
    EXPECT_EQ(mal.GetHAL()->GetRecvBufferSize(), 21030u);
    ExpectGeneralRead(mal, 12, 50000);  // two full buffers
    ExpectDump(mal, 2000);              // 32,000 bytes: one
    ExpectHugeRead(mal, 30000);         // one
    EXPECT_EQ(m_front->Acknowledgements(), 6 + 2 + 1 + 1);
    EXPECT_EQ(m_front->Errors(), std::vector<std::string>());
    EXPECT_EQ(m_board->ProtocolErrors(), std::vector<std::string>());

    // The board's link goes: the command fails and the board is let go; the
    // next command finds it again at its address.
    m_front->DropConnection();
    WORD status = 0;
    const DWORD lost = mal.GetDeviceStatus(&status);
    EXPECT_TRUE((lost & 0xFFFF0000) == 0x40000 || (lost & 0xFFFF0000) == 0x50000) << std::hex << lost;
    EXPECT_EQ(dm->IsConnectable(0), 0);
    EXPECT_EQ(mal.IsAttached(), 0);
    ASSERT_EQ(mal.GetDeviceStatus(&status), 0u);
    EXPECT_EQ(status, 0x0002);
    EXPECT_EQ(dm->IsConnectable(0), 1);
    EXPECT_EQ(m_front->Connections(), 3);

    EXPECT_EQ(mal.DetachDevice(), 0u);
    mal.ShutDown();
    EXPECT_EQ(dm->ShutDown(), 0u);
}

} // namespace
