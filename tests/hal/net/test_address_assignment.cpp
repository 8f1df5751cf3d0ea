// Addresses for Ethernet boards in the namespaces: the DHCP client against
// dnsmasq (checked on the wire by tshark) and against a server of the
// test's own (replies that are not its own, renewal and release), the
// broadcast flag, the probe of one address, the privilege for the DHCP
// ports, the table and the picker.
#include "NetFixture.h"

#include "hal/ZEMDeviceManager.h"

#include <linux/capability.h>
#include <netinet/in.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

using namespace nettest;

namespace {

const BYTE kBoard[6] = {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x01};

// The far namespace's MAC on veth1.
std::array<BYTE, 6> FarMac()
{
    std::array<BYTE, 6> mac{};
    netlab::InFar([&mac] {
        const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        ifreq request{};
        std::strcpy(request.ifr_name, "veth1");
        if (::ioctl(s, SIOCGIFHWADDR, &request) == 0)
            std::memcpy(mac.data(), request.ifr_hwaddr.sa_data, 6);
        ::close(s);
    });
    return mac;
}

using AddressAssignment = NetFixture;
using Bytes = std::vector<BYTE>;

DWORD Be32(const BYTE* p)
{
    return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | p[3];
}

// A DHCP server of the test's own in the far namespace: each request it
// receives is kept and answered with the datagrams the test's script gives,
// sent to the subnet's broadcast address, port 68.
class ScriptedDhcp
{
public:
    struct Request
    {
        BYTE type = 0;
        DWORD xid = 0;
        std::array<BYTE, 6> mac{};
        DWORD ciaddr = 0;     // network order
        DWORD requested = 0;  // option 50, network order
        DWORD serverId = 0;   // option 54, network order
    };
    using Script = std::function<std::vector<Bytes>(const Request&)>;

    explicit ScriptedDhcp(Script script) : m_script(std::move(script))
    {
        netlab::InFar([this] {
            m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            const int on = 1;
            ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(67);
            if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(m_fd);
                m_fd = -1;
            }
        });
        if (m_fd >= 0)
            m_thread = std::thread([this] { Loop(); });
    }
    ~ScriptedDhcp()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Listening() const { return m_fd >= 0; }
    std::vector<Request> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    // The types of the requests so far, in order.
    std::vector<int> Types() const
    {
        std::vector<int> types;
        for (const Request& r : Requests())
            types.push_back(r.type);
        return types;
    }

    // A reply of this message type to the request: the offered address,
    // options 53, 54 (the far address), 51, 1 and the end.
    static Bytes Reply(const Request& r, BYTE type, const char* offered, DWORD leaseSeconds)
    {
        Bytes p(300, 0);
        p[0] = 2;
        p[1] = 1;
        p[2] = 6;
        for (int i = 0; i < 4; ++i)
            p[4 + i] = static_cast<BYTE>(r.xid >> (24 - 8 * i));
        const DWORD yiaddr = Ip(offered);
        std::memcpy(&p[16], &yiaddr, 4);
        std::memcpy(&p[28], r.mac.data(), 6);
        const BYTE cookie[4] = {0x63, 0x82, 0x53, 0x63};
        std::memcpy(&p[236], cookie, 4);
        const DWORD server = Ip(netlab::kFarAddress);
        const DWORD mask = Ip("255.255.255.0");
        size_t at = 240;
        auto option = [&](BYTE code, const void* value, BYTE length) {
            p[at++] = code;
            p[at++] = length;
            std::memcpy(&p[at], value, length);
            at += length;
        };
        const BYTE lease[4] = {BYTE(leaseSeconds >> 24), BYTE(leaseSeconds >> 16), BYTE(leaseSeconds >> 8),
                               BYTE(leaseSeconds)};
        option(53, &type, 1);
        option(54, &server, 4);
        option(51, lease, 4);
        option(1, &mask, 4);
        p[at] = 255;
        return p;
    }

private:
    void Loop()
    {
        BYTE packet[1500];
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            const ssize_t n = ::recv(m_fd, packet, sizeof packet, 0);
            if (n < 241 || packet[0] != 1)
                continue;
            Request r;
            r.xid = Be32(packet + 4);
            std::memcpy(&r.ciaddr, packet + 12, 4);
            std::memcpy(r.mac.data(), packet + 28, 6);
            for (ssize_t at = 240; at + 1 < n && packet[at] != 255;) {
                if (packet[at] == 0) {
                    ++at;
                    continue;
                }
                const BYTE code = packet[at];
                const BYTE length = packet[at + 1];
                const BYTE* value = packet + at + 2;
                if (code == 53)
                    r.type = value[0];
                else if (code == 50)
                    std::memcpy(&r.requested, value, 4);
                else if (code == 54)
                    std::memcpy(&r.serverId, value, 4);
                at += 2 + length;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(r);
            }
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(68);
            to.sin_addr.s_addr = Ip("192.0.2.255");
            for (const Bytes& reply : m_script(r))
                ::sendto(m_fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
    }

    Script m_script;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
};

// Waits (at most 5 s) until the condition holds; whether it did.
template <typename Condition>
bool Eventually(Condition condition)
{
    for (int i = 0; i < 500 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

TEST_F(AddressAssignment, DhcpLeaseForTheBoardOnTheWire)
{
    netlab::DhcpServer server;
    ASSERT_TRUE(server.Running()) << server.Failure();
    CZEMIpAddressProvider* provider = CZEMIpAddressProvider::GetInstance();
    ASSERT_EQ(provider->Init(), 0u);
    netlab::FrameRecorder recorder(Capture("dhcp"));
    ASSERT_EQ(provider->Start(1), 0u);
    ASSERT_NE(provider->GetDhcpClient(), nullptr) << provider->GetNote().c_str();
    DWORD ip = 0;
    DWORD serverId = 0;
    int leased = 0;
    ASSERT_EQ(provider->GetAddress(&ip, kBoard, &leased, &serverId), 0u);
    EXPECT_EQ(leased, 1);
    EXPECT_EQ(serverId, Ip(netlab::kFarAddress));
    const DWORD host = ntohl(ip);
    EXPECT_GE(host, ntohl(Ip("192.0.2.100")));
    EXPECT_LE(host, ntohl(Ip("192.0.2.150")));
    SZemDhcpLease lease;
    ASSERT_TRUE(provider->GetDhcpClient()->GetLease(kBoard, lease));
    EXPECT_EQ(lease.LeaseSeconds(), 120u);
    // The server knows the board by its client identifier: type 1, the MAC,
    // ":" and the word.
    const auto leases = server.Leases();
    ASSERT_EQ(leases.size(), 1u);
    EXPECT_NE(leases[0].find("00:0a:1b:00:00:01 " + std::string(CZemIpHlpApi::IpToString(ip).c_str())),
              std::string::npos)
        << leases[0];
    EXPECT_NE(leases[0].find("01:00:0a:1b:00:00:01:3a:4d:4f:52:56:45:4e:41:4c"), std::string::npos) << leases[0];

    // Renewal reads its acknowledgement; the release gives the lease back.
    EXPECT_EQ(provider->GetDhcpClient()->Renew(kBoard), 0u);
    EXPECT_EQ(provider->GetDhcpClient()->Release(ip, kBoard, serverId), 1);
    EXPECT_FALSE(provider->GetDhcpClient()->GetLease(kBoard, lease));
    recorder.Finish();

    if (!netlab::HaveTshark())
        GTEST_SKIP() << "tshark is not installed";
    const std::string hostName = "Morvenal Board:0400000A1B000001";
    const auto sent = netlab::Tshark(recorder.Path(), "udp.srcport == 67 && udp.dstport == 67",
                                     {"dhcp.option.dhcp", "dhcp.flags.bc", "dhcp.cookie", "dhcp.hw.mac_addr",
                                      "dhcp.option.hostname", "dhcp.option.end", "udp.length"});
    ASSERT_EQ(sent.size(), 4u);
    const std::string common = "|1|99.130.83.99|00:0a:1b:00:00:01|" + hostName + "|255|";
    EXPECT_EQ(sent[0].substr(0, 2), "1|");
    EXPECT_NE(sent[0].find(common), std::string::npos) << sent[0];
    EXPECT_EQ(sent[1].substr(0, 2), "3|");
    EXPECT_EQ(sent[2].substr(0, 2), "3|");  // the renewal
    EXPECT_EQ(sent[3].substr(0, 2), "7|");
    for (const std::string& line : sent) {
        EXPECT_NE(line.find("|255|"), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - 4), "|556") << line;  // 548 bytes
    }
    // Options in their order: DISCOVER 53, 61, 12, 51, 55; REQUEST with 50
    // and 54 after the host name (the end option is checked above; the
    // padding after it is listed as 0).
    const auto options = netlab::Tshark(recorder.Path(), "udp.srcport == 67 && udp.dstport == 67",
                                        {"dhcp.option.type"});
    EXPECT_EQ(options[0], "53,61,12,51,55,0");
    EXPECT_EQ(options[1], "53,61,12,50,54,51,55,0");
    EXPECT_EQ(options[3], "53,54,61,0");
    // The server's answers are broadcast with the request's transaction id.
    const auto answers = netlab::Tshark(recorder.Path(), "udp.srcport == 67 && udp.dstport == 68",
                                        {"dhcp.option.dhcp", "ip.dst", "dhcp.id"});
    ASSERT_GE(answers.size(), 3u);
    const auto ids = netlab::Tshark(recorder.Path(), "udp.srcport == 67 && udp.dstport == 67", {"dhcp.id"});
    EXPECT_EQ(answers[0], "2|255.255.255.255|" + ids[0]);
    EXPECT_EQ(answers[1], "5|255.255.255.255|" + ids[1]);
    EXPECT_EQ(answers[2], "5|255.255.255.255|" + ids[2]);
}

// A DISCOVER written out here, with or without the broadcast flag.
std::vector<BYTE> Discover(bool broadcast)
{
    std::vector<BYTE> p(300, 0);
    p[0] = 1;
    p[1] = 1;
    p[2] = 6;
    p[4] = 0x12;
    p[5] = 0x34;
    p[6] = 0x56;
    p[7] = broadcast ? 0x79 : 0x78;
    p[10] = broadcast ? 0x80 : 0;
    std::memcpy(&p[28], kBoard, 6);
    const BYTE tail[] = {0x63, 0x82, 0x53, 0x63, 53, 1, 1, 255};
    std::memcpy(&p[236], tail, sizeof tail);
    return p;
}

TEST_F(AddressAssignment, WithoutTheBroadcastFlagTheOfferNeverComesHere)
{
    netlab::DhcpServer server;
    ASSERT_TRUE(server.Running()) << server.Failure();
    // Sent from the adapter's address; answers to port 68 are waited for.
    const int tx = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    ::setsockopt(tx, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = Ip(netlab::kNearAddress);
    ASSERT_EQ(::bind(tx, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(68);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(67);
    to.sin_addr.s_addr = INADDR_BROADCAST;
    auto offered = [s] {
        pollfd p{s, POLLIN, 0};
        return ::poll(&p, 1, 1000) == 1;
    };
    netlab::FrameRecorder recorder(Capture("flags"));
    const auto unicast = Discover(false);
    ::sendto(tx, unicast.data(), unicast.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    EXPECT_FALSE(offered());
    const auto broadcast = Discover(true);
    ::sendto(tx, broadcast.data(), broadcast.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    EXPECT_TRUE(offered());
    ::close(s);
    ::close(tx);
    recorder.Finish();
    if (!netlab::HaveTshark())
        GTEST_SKIP() << "tshark is not installed";
    // Flags 0: the offer goes to the board's MAC and offered address.
    const auto offers = netlab::Tshark(recorder.Path(), "dhcp.option.dhcp == 2", {"dhcp.id", "eth.dst", "ip.dst"});
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0].substr(0, 28), "0x12345678|00:0a:1b:00:00:01");
    EXPECT_EQ(offers[1], "0x12345679|ff:ff:ff:ff:ff:ff|255.255.255.255");
}

TEST_F(AddressAssignment, RepliesThatAreNotThisExchangesAreIgnored)
{
    // Before the right answer to each request, answers it must not take
    // (each offering another address).
    auto spoiled = [](const ScriptedDhcp::Request& r, BYTE type) {
        const Bytes good = ScriptedDhcp::Reply(r, type, "192.0.2.130", 120);
        const Bytes other = ScriptedDhcp::Reply(r, type, "192.0.2.131", 60);
        std::vector<Bytes> bad;
        Bytes b = other;
        b[7] ^= 1;  // another transaction
        bad.push_back(b);
        b = other;
        b[33] ^= 1;  // another board
        bad.push_back(b);
        b = other;
        b[0] = 1;  // a request, not a reply
        bad.push_back(b);
        b = other;
        b[236] = 0;  // no DHCP cookie
        bad.push_back(b);
        b = other;
        b.resize(240 + 3 + 3);  // the server identifier runs past the end
        bad.push_back(b);
        b = ScriptedDhcp::Reply(r, type == 2 ? 5 : 2, "192.0.2.131", 120);  // the other message
        bad.push_back(b);
        b = other;
        b.resize(200);  // shorter than the header and cookie
        bad.push_back(b);
        bad.push_back(good);
        return bad;
    };
    ScriptedDhcp server([&](const ScriptedDhcp::Request& r) {
        return spoiled(r, r.type == 1 ? 2 : 5);
    });
    ASSERT_TRUE(server.Listening());
    CZEMIpAddressProvider* provider = CZEMIpAddressProvider::GetInstance();
    ASSERT_EQ(provider->Init(), 0u);
    ASSERT_EQ(provider->Start(1), 0u);
    CZEMDhcpClient* dhcp = provider->GetDhcpClient();
    ASSERT_NE(dhcp, nullptr) << provider->GetNote().c_str();
    DWORD ip = 0;
    DWORD serverId = 0;
    int leased = 0;
    ASSERT_EQ(dhcp->GetAddress(&ip, kBoard, &leased, &serverId), 0u);
    EXPECT_EQ(ip, Ip("192.0.2.130"));
    EXPECT_EQ(serverId, Ip(netlab::kFarAddress));
    SZemDhcpLease lease;
    ASSERT_TRUE(dhcp->GetLease(kBoard, lease));
    EXPECT_EQ(lease.LeaseSeconds(), 120u);
    EXPECT_EQ(lease.messageType, 5);
    EXPECT_EQ(server.Types(), (std::vector<int>{1, 3}));
    EXPECT_EQ(dhcp->Release(ip, kBoard, serverId), 1);
}

TEST_F(AddressAssignment, ARefusedRequestEndsTheExchange)
{
    ScriptedDhcp server([](const ScriptedDhcp::Request& r) {
        return std::vector<Bytes>{ScriptedDhcp::Reply(r, r.type == 1 ? 2 : 6, "192.0.2.130", 120)};
    });
    ASSERT_TRUE(server.Listening());
    CZEMIpAddressProvider* provider = CZEMIpAddressProvider::GetInstance();
    ASSERT_EQ(provider->Init(), 0u);
    ASSERT_EQ(provider->Start(1), 0u);
    ASSERT_NE(provider->GetDhcpClient(), nullptr);
    DWORD ip = 1;
    DWORD serverId = 1;
    int leased = 0;
    EXPECT_EQ(provider->GetDhcpClient()->GetAddress(&ip, kBoard, &leased, &serverId), ZEM_IPA_E_DHCP_FAILED);
    EXPECT_EQ(ip, 0u);
    SZemDhcpLease lease;
    EXPECT_FALSE(provider->GetDhcpClient()->GetLease(kBoard, lease));
    EXPECT_EQ(server.Types(), (std::vector<int>{1, 3}));
}

TEST_F(AddressAssignment, ALeaseIsRenewedUntilItIsReleased)
{
    // Leases of two seconds: the renewal comes after one.
    ScriptedDhcp server([](const ScriptedDhcp::Request& r) {
        if (r.type == 7)
            return std::vector<Bytes>{};
        return std::vector<Bytes>{ScriptedDhcp::Reply(r, r.type == 1 ? 2 : 5, "192.0.2.120", 2)};
    });
    ASSERT_TRUE(server.Listening());
    CZEMIpAddressProvider* provider = CZEMIpAddressProvider::GetInstance();
    ASSERT_EQ(provider->Init(), 0u);
    ASSERT_EQ(provider->Start(1), 0u);
    CZEMDhcpClient* dhcp = provider->GetDhcpClient();
    ASSERT_NE(dhcp, nullptr) << provider->GetNote().c_str();
    DWORD ip = 0;
    DWORD serverId = 0;
    int leased = 0;
    ASSERT_EQ(dhcp->GetAddress(&ip, kBoard, &leased, &serverId), 0u);
    const auto given = std::chrono::steady_clock::now();
    ASSERT_EQ(ip, Ip("192.0.2.120"));
    // The renewal thread asks for the same address again, of the same
    // server, once, at seven eighths of the lease (at least a second).
    ASSERT_TRUE(Eventually([&] { return server.Types().size() >= 3; }));
    EXPECT_GE(std::chrono::steady_clock::now() - given, std::chrono::milliseconds(900));
    std::vector<ScriptedDhcp::Request> requests = server.Requests();
    EXPECT_LE(requests.size(), 4u);
    EXPECT_EQ(requests[2].type, 3);
    EXPECT_EQ(requests[2].requested, ip);
    EXPECT_EQ(requests[2].serverId, Ip(netlab::kFarAddress));
    EXPECT_NE(requests[2].xid, requests[1].xid);

    EXPECT_EQ(dhcp->Release(ip, kBoard, serverId), 1);
    ASSERT_TRUE(Eventually([&] { return server.Types().back() == 7; }));
    const ScriptedDhcp::Request release = server.Requests().back();
    EXPECT_EQ(release.ciaddr, ip);
    EXPECT_EQ(release.serverId, Ip(netlab::kFarAddress));
    EXPECT_EQ(release.mac, (std::array<BYTE, 6>{0x00, 0x0A, 0x1B, 0x00, 0x00, 0x01}));
    // Past the time its renewal was due: a released lease is not renewed.
    const size_t released = server.Requests().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(server.Requests().size(), released);
    SZemDhcpLease lease;
    EXPECT_FALSE(dhcp->GetLease(kBoard, lease));
}

TEST_F(AddressAssignment, TheTableIsReadFromTheFolderSetAfterTheMode)
{
    // The order the device manager's callers use: the search mode first,
    // then the folder of the messages file (and of IpTable.cfg).
    std::ofstream(m_temp.Root() + "/IpTable.cfg") << "000A1B000001-192.0.2.40-bench\n";
    CZEMIpAddressProvider::SetTableFolder("");
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    {
        WithoutCapability unprivileged(CAP_NET_BIND_SERVICE);  // no DHCP to fall back on
        dm->SetEthernetSearchMode(8);
    }
    dm->SetEMessageFilePath(m_temp.Root().c_str());
    DWORD ip = 0;
    DWORD serverId = 0;
    int leased = 1;
    EXPECT_EQ(CZEMIpAddressProvider::GetInstance()->GetAddress(&ip, kBoard, &leased, &serverId), 0u);
    EXPECT_EQ(ip, Ip("192.0.2.40"));
    EXPECT_EQ(leased, 0);
    CZEMDeviceManager::KillInstance();
}

TEST_F(AddressAssignment, TheProbeAsksForOneAddress)
{
    const auto far = FarMac();
    CZemIpHlpApi* h = CZemIpHlpApi::GetInstance();
    for (bool raw : {true, false}) {
        SCOPED_TRACE(raw ? "ARP request" : "neighbour entry");
        std::unique_ptr<WithoutCapability> unprivileged;
        if (!raw)
            unprivileged = std::make_unique<WithoutCapability>(CAP_NET_RAW);
        EXPECT_EQ(h->HasIpConflict(Ip(netlab::kFarAddress), nullptr), 1);
        EXPECT_EQ(h->HasIpConflict(Ip(netlab::kFarAddress), far.data()), 0);
        EXPECT_EQ(h->HasIpConflict(Ip(netlab::kFarAddress), kBoard), 1);
        EXPECT_EQ(h->HasIpConflict(Ip("192.0.2.77"), nullptr), 0);
        EXPECT_EQ(h->HasIpConflict(0, nullptr), 0);
    }
}

TEST_F(AddressAssignment, WithoutThePrivilegeTheTableAndThePickerGoOn)
{
    std::ofstream(m_temp.Root() + "/IpTable.cfg") << "000A1B000001-192.0.2.40-bench\n"
                                                     "000A1B000002-192.0.2.2-taken\n"
                                                     "000A1B000003--skipped\n";
    CZEMIpAddressProvider* provider = CZEMIpAddressProvider::GetInstance();
    ASSERT_EQ(provider->Init(), 0u);
    {
        WithoutCapability unprivileged(CAP_NET_BIND_SERVICE);
        ASSERT_EQ(provider->Start(8), 0u);
    }
    EXPECT_EQ(provider->GetDhcpClient(), nullptr);
    EXPECT_NE(std::string(provider->GetNote().c_str()).find("cap_net_bind_service"), std::string::npos);

    DWORD ip = 0;
    DWORD serverId = 0;
    int leased = 1;
    // The table's address for the first board.
    EXPECT_EQ(provider->GetAddress(&ip, kBoard, &leased, &serverId), 0u);
    EXPECT_EQ(ip, Ip("192.0.2.40"));
    EXPECT_EQ(leased, 0);
    // The table gives the second board an address another station holds.
    const BYTE second[6] = {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x02};
    EXPECT_EQ(provider->GetAddress(&ip, second, &leased, &serverId), ZEM_IPA_E_IN_USE);
    // The third has no usable line: a free address of the subnet.
    const BYTE third[6] = {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x03};
    EXPECT_EQ(provider->GetAddress(&ip, third, &leased, &serverId), 0u);
    EXPECT_EQ(leased, 0);
    EXPECT_EQ(serverId, 0u);
    EXPECT_EQ(ip & Ip("255.255.255.0"), Ip("192.0.2.0"));
    EXPECT_NE(ip, Ip(netlab::kNearAddress));
    EXPECT_NE(ip, Ip(netlab::kFarAddress));
    EXPECT_EQ(CZemIpHlpApi::GetInstance()->IsIpValid(ip), 1);
}

TEST_F(AddressAssignment, ThePickerNeverOffersAnAddressInUse)
{
    // A /30: the computer holds .1, the far side .2; .0 and .3 are not hosts.
    netlab::RunFar({"ip", "addr", "add", "192.0.2.6/30", "dev", "veth1"});
    std::vector<SZemAdapter> adapters;
    CZemIpHlpApi::ReadSystemAdapters(adapters);
    ASSERT_EQ(adapters.size(), 1u);
    adapters[0].addresses = {Ip("192.0.2.5")};
    adapters[0].masks = {Ip("255.255.255.252")};
    CZemIpHlpApi::SetAdapterSource([adapters](std::vector<SZemAdapter>& out) {
        out = adapters;
        return true;
    });
    CZemIpHlpApi::KillInstance();
    ASSERT_EQ(CZemIpHlpApi::GetInstance()->Initialize(), 0u);
    CZemIpHlpApi::GetInstance()->SetProbeTimeout(200);
    CZEMFreeIpPicker picker;
    ASSERT_EQ(picker.Init(CZemIpHlpApi::GetInstance()), 0u);
    DWORD ip = 0;
    DWORD serverId = 0;
    int leased = 0;
    EXPECT_EQ(picker.GetAddress(&ip, kBoard, &leased, &serverId), ZEM_IPA_E_NO_FREE_ADDRESS);
    const auto& unusable = picker.Unusable();
    for (const char* a : {"192.0.2.4", "192.0.2.5", "192.0.2.6", "192.0.2.7"})
        EXPECT_EQ(std::count(unusable.begin(), unusable.end(), Ip(a)), 1) << a;
    netlab::RunFar({"ip", "addr", "del", "192.0.2.6/30", "dev", "veth1"});
    CZemIpHlpApi::SetAdapterSource(nullptr);
}

} // namespace
