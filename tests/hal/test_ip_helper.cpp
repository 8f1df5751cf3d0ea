// The IP helper's address questions over a given adapter list, and its
// choice of adapter among several.
#include "HalTestSupport.h"
#include "NetTestSupport.h"

#include <fstream>

using namespace haltest;

namespace {

TEST(IpHelper, ValidAddressesAndSubnets)
{
    // Two subnets on the adapter: 192.0.2.10/24 and 198.51.100.1/25.
    OneAdapter adapter("192.0.2.10", "255.255.255.0", {Ip("198.51.100.1")}, {Ip("255.255.255.128")});
    CZemIpHlpApi* h = CZemIpHlpApi::GetInstance();
    struct Row
    {
        const char* ip;
        int valid;
        int inSubnet;  // with mask 0: the adapter's own masks
    } rows[] = {
        {"192.0.2.77", 1, 1},     {"192.0.2.0", 0, 1},      {"192.0.2.255", 0, 1},
        {"198.51.100.127", 0, 1}, {"198.51.100.128", 1, 0}, {"203.0.113.5", 1, 0},
        {"0.0.0.0", 0, 0},        {"127.0.0.1", 0, 0},      {"224.0.0.1", 0, 0},
        {"255.255.255.255", 0, 0}, {"0.1.2.3", 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ip);
        EXPECT_EQ(h->IsIpValid(Ip(r.ip)), r.valid);
        // Rows with 0 in both columns are checked for validity only; the subnet question is not
        // put for them.
        if (r.valid || r.inSubnet) {
            EXPECT_EQ(h->IsIpInAValidSubnet(Ip(r.ip), 0), r.inSubnet);
        }
    }
    // A given mask must be the adapter's own for that subnet.
    EXPECT_EQ(h->IsIpInAValidSubnet(Ip("192.0.2.77"), Ip("255.255.255.0")), 1);
    EXPECT_EQ(h->IsIpInAValidSubnet(Ip("192.0.2.77"), Ip("255.255.0.0")), 0);
    EXPECT_EQ(h->GetSelectedAdapterIP(), "192.0.2.10");
    EXPECT_EQ(h->GetSelectedAdapterSubnetMaskDW(), Ip("255.255.255.0"));
    CDWordArray all;
    h->GetSelectedAdapterIPs(all);
    ASSERT_EQ(all.GetSize(), 2);
    // The adapter's further addresses follow its main one, which is the selected address.
    EXPECT_EQ(all[1], Ip("198.51.100.1"));
    EXPECT_EQ(CZemIpHlpApi::IpToString(Ip("10.1.2.3")), "10.1.2.3");
}

TEST(IpHelper, MacTexts)
{
    char mac[6];
    // Parsing returns 0 for success and -1 for failure, while the opposite conversion below
    // returns true or false. Lower-case digits are accepted, but text is produced in upper case.
    EXPECT_EQ(CZemIpHlpApi::StringToPhysAddr("00-0A-1b-2C-3D-4E", mac), 0);
    EXPECT_EQ(std::vector<BYTE>(mac, mac + 6), (std::vector<BYTE>{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}));
    // In turn: five groups only, colons for dashes, a digit that is not hex, and a trailing dash.
    for (const char* bad : {"00-0A-1B-2C-3D", "00:0A:1B:2C:3D:4E", "00-0A-1B-2C-3D-4G", "00-0A-1B-2C-3D-4E-"})
        EXPECT_EQ(CZemIpHlpApi::StringToPhysAddr(bad, mac), -1) << bad;
    // Twelve digits, five dashes and the closing zero make 18 characters.
    char text[18];
    const BYTE bytes[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    ASSERT_TRUE(CZemIpHlpApi::PhysAddrToString(bytes, 6, text));
    EXPECT_STREQ(text, "00-0A-1B-2C-3D-4E");
    EXPECT_FALSE(CZemIpHlpApi::PhysAddrToString(bytes, 0, text));
}

TEST(IpHelper, SeveralAdaptersNeedTheUsersChoice)
{
    testsupport::TempFolder temp;
    std::vector<SZemAdapter> adapters(2);
    const BYTE macs[2][6] = {{0x02, 0, 0, 0, 0, 1}, {0x02, 0, 0, 0, 0xAB, 2}};
    for (int i = 0; i < 2; ++i) {
        adapters[i].name = "eth" + std::to_string(i);
        adapters[i].macLength = 6;
        std::memcpy(adapters[i].mac, macs[i], 6);
        adapters[i].addresses = {Ip(i ? "198.51.100.9" : "192.0.2.9")};
        adapters[i].masks = {Ip("255.255.255.0")};
    }
    // The source refers to the local list, so it has to be removed before this test ends.
    CZemIpHlpApi::SetAdapterSource([&adapters](std::vector<SZemAdapter>& out) {
        out = adapters;
        return true;
    });
    CZemIpHlpApi::SetConfigFolder(temp.Root().c_str());
    // Drops the shared instance an earlier test may have left, so that GetInstance starts without
    // its state.
    CZemIpHlpApi::KillInstance();
    CZemIpHlpApi* h = CZemIpHlpApi::GetInstance();
    // No adapter.cfg: not initialized.
    EXPECT_EQ(h->Initialize(), ZEM_IPH_E_QUERY);
    EXPECT_FALSE(h->IsInitialized());
    std::vector<SZemAdapter> list;
    EXPECT_EQ(h->ZemGetAdaptersInfo(list), ZEM_IPH_E_NO_ADAPTER_CFG);

    std::ofstream(temp.Root() + "/adapter.cfg") << "02000000ab02\n";
    EXPECT_EQ(h->Initialize(), 0u);
    EXPECT_EQ(h->GetSelectedAdapterIP(), "198.51.100.9");

    std::ofstream(temp.Root() + "/adapter.cfg") << "020000000003\n";
    // This MAC belongs to neither adapter. The error also shows that the file is read again after
    // a successful Initialize.
    EXPECT_EQ(h->ZemGetAdaptersInfo(list), ZEM_IPH_E_NO_CHOSEN_ADAPTER);
    CZemIpHlpApi::KillInstance();
    CZemIpHlpApi::SetAdapterSource(nullptr);
    CZemIpHlpApi::SetConfigFolder("");
}

TEST(IpHelper, PurgeDiscardsEveryWaitingDatagram)
{
    OneAdapter adapter("127.0.0.1", "255.0.0.0");
    const int rx = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The port is left at zero, so the system picks a free one when binding. The getsockname call
    // then stores it in this structure, which serves as the destination of the sends.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = Ip("127.0.0.1");
    ::bind(rx, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(rx, reinterpret_cast<sockaddr*>(&a), &len);
    const int tx = ::socket(AF_INET, SOCK_DGRAM, 0);
    for (int i = 0; i < 3; ++i)
        ::sendto(tx, "abcdef", 6, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::usleep(20000);
    // One receive takes one datagram, so the purge has to repeat it until none of the three is
    // left.
    EXPECT_EQ(CZemIpHlpApi::GetInstance()->PurgeUDPReceiveBuffer(rx), 0u);
    char b;
    // Without MSG_DONTWAIT this would block on an empty socket; -1 means nothing was waiting.
    EXPECT_EQ(::recv(rx, &b, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(CZemIpHlpApi::GetInstance()->PurgeUDPReceiveBuffer(-1), ZEM_IPH_E_SOCKET);
    ::close(rx);
    ::close(tx);
}

} // namespace
