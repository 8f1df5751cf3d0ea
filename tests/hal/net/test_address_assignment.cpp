// Addresses for Ethernet boards in the namespaces: the DHCP client against
// dnsmasq (checked on the wire by tshark), the broadcast flag, the probe of
// one address, the privilege for the DHCP ports, the table and the picker.
#include "NetFixture.h"

#include <linux/capability.h>
#include <netinet/in.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstring>
#include <fstream>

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
