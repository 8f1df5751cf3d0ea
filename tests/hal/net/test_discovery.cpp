// Discovery of Ethernet boards and the address command, against simulated
// boards in the far namespace; tshark reads the frames on the wire.
#include "NetFixture.h"

#include "hal/ZEMEthernetScanner.h"
#include "support/boardsim/SimDiscovery.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

using namespace nettest;
using boardsim::EthernetBoardSpec;
using boardsim::SimDiscovery;

namespace {

class Discovery : public NetFixture
{
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        if (IsSkipped())
            return;
        netlab::InFar([this] { m_boards = std::make_unique<SimDiscovery>(); });
        ASSERT_TRUE(m_boards->Listening());
        m_scanner.SetSocketTimeout(100);
        ASSERT_EQ(m_scanner.Open(), 0u);  // search mode 0: no address assignment
    }
    void TearDown() override
    {
        m_scanner.Close();
        m_boards.reset();
        NetFixture::TearDown();
    }

    static EthernetBoardSpec Board(std::uint8_t last, std::uint16_t product)
    {
        EthernetBoardSpec b;
        b.mac[5] = last;
        b.productId = product;
        return b;
    }

    std::unique_ptr<SimDiscovery> m_boards;
    CZEMEthernetScanner m_scanner;
};

TEST_F(Discovery, SearchKeepsValidRepliesOnceEach)
{
    EthernetBoardSpec busy = Board(2, 0x0211);
    busy.busy = true;
    busy.alias = "Second";
    EthernetBoardSpec old = Board(3, 0x0212);
    old.shortReply = true;
    m_boards->AddBoard(Board(1, 0x0210));
    m_boards->AddBoard(busy);
    m_boards->AddBoard(old);
    // Datagrams that must be ignored: another adapter's search, a wrong
    // checksum, another vendor, an unknown type, a long reply cut short.
    const DWORD near = Ip(netlab::kNearAddress);
    std::vector<std::vector<std::uint8_t>> crafted;
    crafted.push_back(SimDiscovery::Reply(Board(9, 1), Ip("192.0.2.200"), 2));
    auto wrongSum = SimDiscovery::Reply(Board(10, 1), near, 2);
    wrongSum[74] ^= 1;
    crafted.push_back(wrongSum);
    auto vendor = SimDiscovery::Reply(Board(11, 1), near, 2);
    vendor[2] = 0x09;
    vendor[74] = vendor[75] = 0;
    const std::uint16_t sum = SimDiscovery::Sum(vendor.data(), 74);
    vendor[74] = static_cast<std::uint8_t>(sum);
    vendor[75] = static_cast<std::uint8_t>(sum >> 8);
    crafted.push_back(vendor);
    crafted.push_back(SimDiscovery::Reply(Board(12, 1), near, 5));
    auto cut = SimDiscovery::Reply(Board(13, 1), near, 2);
    cut.resize(60);
    crafted.push_back(cut);
    m_boards->SendFirst(crafted);

    netlab::FrameRecorder recorder(Capture("discovery"));
    ASSERT_EQ(m_scanner.Search(), 0u);
    recorder.Finish();

    // Three passes, every board answering each: one entry a board.
    ASSERT_EQ(m_scanner.GetCount(), 3);
    struct Row
    {
        std::uint8_t last;
        WORD product;
        int busy;
        const char* alias;
    } rows[] = {{1, 0x0210, 0, "Bench board"}, {2, 0x0211, 1, "Second"}, {3, 0x0212, 0, "Not Supported by HW!"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        BYTE mac[6];
        char alias[20];
        m_scanner.GetMacAddress(i, mac);
        m_scanner.GetAliasName(i, alias);
        EXPECT_EQ(mac[5], rows[i].last);
        EXPECT_EQ(m_scanner.GetProductId(i), rows[i].product);
        EXPECT_EQ(m_scanner.IsBusy(i), rows[i].busy);
        EXPECT_EQ(std::string(alias, strnlen(alias, 20)), rows[i].alias);
    }
    EXPECT_EQ(m_scanner.GetProductId(3), 0xFFFF);
    EXPECT_EQ(m_scanner.IsBusy(-1), 0);

    // What went on the wire: three 24-byte broadcast searches from the
    // adapter's port 30655, each with the adapter's address twice.
    const auto requests = m_boards->Requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::vector<std::uint8_t> expected = {0xF0, 0xE7, 0xC3, 0xA5, 1, 0, 1, 0, 192, 0, 2, 1,
                                                192,  0,    2,    1,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    EXPECT_EQ(requests[0], expected);
    if (!netlab::HaveTshark())
        GTEST_SKIP() << "tshark is not installed";
    const auto searches = netlab::Tshark(recorder.Path(), "udp.dstport == 30655",
                                         {"ip.src", "ip.dst", "udp.srcport", "udp.length"});
    EXPECT_EQ(searches, std::vector<std::string>(3, "192.0.2.1|255.255.255.255|30655|32"));
    const auto replies = netlab::Tshark(recorder.Path(), "udp.dstport == 30654 && udp.length == 84", {"ip.dst"});
    EXPECT_EQ(replies.size(), 3u * 6u);  // two long replies a pass, four crafted long ones
}

TEST_F(Discovery, OnlyTheAddressedBoardAcknowledgesItsAddress)
{
    EthernetBoardSpec silent = Board(2, 0x0210);
    silent.acknowledges = false;
    m_boards->AddBoard(Board(1, 0x0210));
    m_boards->AddBoard(silent);
    std::uint32_t given = 0;
    m_boards->OnAddress([&given](const std::array<std::uint8_t, 6>&, std::uint32_t ip) { given = ip; });
    ASSERT_EQ(m_scanner.Search(), 0u);
    ASSERT_EQ(m_scanner.GetCount(), 2);

    netlab::FrameRecorder recorder(Capture("address"));
    EXPECT_EQ(m_scanner.SetIpAddress(0, Ip("192.0.2.60")), 0u);
    recorder.Finish();
    EXPECT_EQ(given, Ip("192.0.2.60"));
    EXPECT_EQ(m_boards->SetAddressRequests(), 1);
    const auto request = m_boards->Requests().back();
    const std::vector<std::uint8_t> expected = {0xF0, 0xE7, 0xC3, 0xA5, 3,    0,    0,    0,    192,  0, 2, 1,
                                                192,  0,    2,    60,   0x00, 0x0A, 0x1B, 0x00, 0x00, 1};
    ASSERT_EQ(request.size(), 24u);
    EXPECT_EQ(std::vector<std::uint8_t>(request.begin(), request.begin() + 22), expected);
    EXPECT_EQ(request[22] | (request[23] << 8), SimDiscovery::Sum(request.data(), 22));

    // The other board never answers, and an acknowledgement from the first
    // one does not count for it: fifty requests, then 1.
    m_boards->SendFirst({SimDiscovery::Reply(Board(1, 0x0210), Ip(netlab::kNearAddress), 4)});
    m_scanner.SetSocketTimeout(10);
    EXPECT_EQ(m_scanner.SetIpAddress(1, Ip("192.0.2.61")), ZEM_ETH_E_SHORT_SEND);
    EXPECT_EQ(m_boards->SetAddressRequests(), 51);

    if (!netlab::HaveTshark())
        GTEST_SKIP() << "tshark is not installed";
    EXPECT_EQ(netlab::Tshark(recorder.Path(), "udp.dstport == 30655", {"udp.length", "data.len"}),
              std::vector<std::string>{"32|24"});
    EXPECT_EQ(netlab::Tshark(recorder.Path(), "udp.dstport == 30654", {"udp.length", "data.len"}),
              std::vector<std::string>{"84|76"});
}

// Datagrams to the reply port every 20 ms from the far side (junk that no
// check lets through), for at most five seconds.
class ReplyPortJunk
{
public:
    ReplyPortJunk()
    {
        netlab::InFar([this] { m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); });
        m_thread = std::thread([this] {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(CZEMEthernetScanner::kReplyPort);
            to.sin_addr.s_addr = Ip(netlab::kNearAddress);
            const std::vector<std::uint8_t> junk(76, 0x5A);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!m_stop && std::chrono::steady_clock::now() < end) {
                ::sendto(m_fd, junk.data(), junk.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            m_finished = true;
        });
    }
    ~ReplyPortJunk()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    // The five seconds are over.
    bool Finished() const { return m_finished; }

private:
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

TEST_F(Discovery, DatagramsThatKeepComingDoNotHoldTheWaits)
{
    EthernetBoardSpec silent = Board(2, 0x0210);
    silent.acknowledges = false;
    m_boards->AddBoard(Board(1, 0x0210));
    m_boards->AddBoard(silent);
    ReplyPortJunk junk;
    // Each pass waits its 100 ms however much arrives meanwhile: the search
    // ends long before the junk stops, with both boards.
    EXPECT_EQ(m_scanner.Search(), 0u);
    EXPECT_FALSE(junk.Finished());
    EXPECT_EQ(m_scanner.GetCount(), 2);
    // So does each attempt to give the silent board its address.
    m_scanner.SetAddressAttempts(3);
    EXPECT_EQ(m_scanner.SetIpAddress(1, Ip("192.0.2.61")), ZEM_ETH_E_SHORT_SEND);
    EXPECT_FALSE(junk.Finished());
    EXPECT_EQ(m_boards->SetAddressRequests(), 3);
}

TEST_F(Discovery, AClosedScannerSendsNothing)
{
    m_boards->AddBoard(Board(1, 0x0210));
    ASSERT_EQ(m_scanner.Close(), 0u);
    EXPECT_EQ(m_scanner.Search(), 0u);
    EXPECT_EQ(m_scanner.GetCount(), 0);
    EXPECT_EQ(m_scanner.SetIpAddress(0, Ip("192.0.2.60")), 0u);
    EXPECT_TRUE(m_boards->Requests().empty());
}

} // namespace
