// The IP helper's snapshots of the system's TCP and UDP endpoints and of its
// IP, ICMP, TCP and UDP counters: read from kernel tables of a known text,
// from the running system (a listening socket of this test found, counters
// moved by traffic on the loopback), and refused when a table cannot be
// read or makes no sense.
#include "hal/ZemIpHlpApi.h"
#include "hal/ZemIpTables.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace {

DWORD Ip(const char* text)
{
    return inet_addr(text);
}

// The records hold a port as its 16 network-order bits in a DWORD with the upper half zero. On a
// little-endian machine 8080 is 0x1F90 and comes out as 0x901F.
DWORD Port(uint16_t port)
{
    return htons(port);
}

// The kernel's table texts, as they come (trailing columns cut short).
const char* const kTcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1\n"
    "   1: 0200000A:0016 0100000A:D431 01 00000000:00000000 02:0004B0D4 00000000     0        0 2 4\n"
    "   2: 0100007F:0035 00000000:0000 0A 00000000:00000000 00:00000000 00000000   101        0 3 1\n"
    "   3: 0100007F:A000 0100007F:1F90 06 00000000:00000000 03:00001000 00000000     0        0 0 3\n";
const char* const kTcp6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue\n"
    // ::ffff:192.0.2.7 port 443, established with ::ffff:192.0.2.9 port 50000
    "   0: 0000000000000000FFFF0000070200C0:01BB 0000000000000000FFFF0000090200C0:C350 01 00000000:00000000\n"
    // :: port 22, listening (an IPv6 socket: not in the IPv4 table)
    "   1: 00000000000000000000000000000000:0016 00000000000000000000000000000000:0000 0A 00000000:00000000\n";
const char* const kUdp =
    "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer drops\n"
    " 1234: 3500007F:0035 00000000:0000 07 00000000:00000000 00:00000000 00000000   101        0 9 2 0 0\n"
    " 2345: 00000000:0044 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 8 2 0 0\n";

TEST(IpTables, KernelTablesBecomeTheRecords)
{
    std::vector<SZemTcpRow> tcp;
    ASSERT_TRUE(zemiptables::ParseTcp(kTcp, false, tcp));
    // Parsing adds to the vector: the four IPv4 rows stay in front and the one mapped row of the
    // IPv6 table becomes the fifth.
    ASSERT_TRUE(zemiptables::ParseTcp(kTcp6, true, tcp));
    ASSERT_EQ(tcp.size(), 5u) << "the IPv6 listener is left out";
    // Expected rows in readable form, in the order of the texts; Ip and Port turn them into the
    // records' byte order. The ports are the hexadecimal ones of the table: D431 is 54321, A000 is
    // 40960.
    struct Row
    {
        DWORD state;
        const char* local;
        uint16_t localPort;
        const char* remote;
        uint16_t remotePort;
    } expected[] = {
        {ZemTcpListen, "127.0.0.1", 8080, "0.0.0.0", 0},
        {ZemTcpEstablished, "10.0.0.2", 22, "10.0.0.1", 54321},
        {ZemTcpListen, "127.0.0.1", 53, "0.0.0.0", 0},
        {ZemTcpTimeWait, "127.0.0.1", 40960, "127.0.0.1", 8080},
        {ZemTcpEstablished, "192.0.2.7", 443, "192.0.2.9", 50000},
    };
    // The ASSERT on the size above keeps i within the five expected rows.
    for (size_t i = 0; i < tcp.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tcp[i].dwState, expected[i].state);
        EXPECT_EQ(tcp[i].dwLocalAddr, Ip(expected[i].local));
        EXPECT_EQ(tcp[i].dwLocalPort, Port(expected[i].localPort));
        EXPECT_EQ(tcp[i].dwRemoteAddr, Ip(expected[i].remote));
        EXPECT_EQ(tcp[i].dwRemotePort, Port(expected[i].remotePort));
    }
    // Sorted by local address and port as numbers, then the remote end.
    zemiptables::Sort(tcp);
    EXPECT_EQ(tcp[0].dwLocalAddr, Ip("10.0.0.2"));
    EXPECT_EQ(tcp[1].dwLocalPort, Port(53));
    EXPECT_EQ(tcp[2].dwLocalPort, Port(8080));
    EXPECT_EQ(tcp[3].dwLocalPort, Port(40960));
    EXPECT_EQ(tcp[4].dwLocalAddr, Ip("192.0.2.7"));

    std::vector<SZemUdpRow> udp;
    ASSERT_TRUE(zemiptables::ParseUdp(kUdp, false, udp));
    // The size is asserted, not just expected, because the lines below index both rows.
    ASSERT_EQ(udp.size(), 2u);
    EXPECT_EQ(udp[0].dwLocalAddr, Ip("127.0.0.53"));
    EXPECT_EQ(udp[0].dwLocalPort, Port(53));
    EXPECT_EQ(udp[1].dwLocalAddr, Ip("0.0.0.0"));
    EXPECT_EQ(udp[1].dwLocalPort, Port(68));
}

TEST(IpTables, TextsThatAreNoTableAreRefused)
{
    const char* const bad[] = {
        "",
        "garbage\n",
        // a row whose address is cut short
        "  sl  local_address rem_address   st\n   0: 0100007:1F90 00000000:0000 0A\n",
        // a port beyond 16 bits, a state that is no number
        "  sl  local_address rem_address   st\n   0: 0100007F:11F90 00000000:0000 0A\n",
        "  sl  local_address rem_address   st\n   0: 0100007F:1F90 00000000:0000 ZZ\n",
        // a row with too few columns
        "  sl  local_address rem_address   st\n   0: 0100007F:1F90\n",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // Starts with one record in place, so that a parser which clears the vector on failure is
        // caught as well as one that leaves half-read rows behind.
        std::vector<SZemTcpRow> rows(1);
        EXPECT_FALSE(zemiptables::ParseTcp(text, false, rows));
        EXPECT_EQ(rows.size(), 1u) << "nothing added";
    }
    std::vector<SZemUdpRow> udp;
    EXPECT_FALSE(zemiptables::ParseUdp(kTcp6, false, udp)) << "IPv6 addresses in an IPv4 table";
    // A header alone is an empty table.
    std::vector<SZemTcpRow> none;
    EXPECT_TRUE(zemiptables::ParseTcp("  sl  local_address rem_address   st\n", false, none));
    EXPECT_TRUE(none.empty());
}

// A group is a pair of lines with the same prefix, names first and values second, and a value
// belongs to the name in the same column. Forwarding stands second here, so its value is the 2,
// not the 64 of DefaultTTL; reading by fixed position would swap them and would shift everything
// after NewColumn.
TEST(IpTables, CountersAreTakenByTheirNames)
{
    // Columns in another order than today's kernels, one unknown to us,
    // MaxConn at -1 (no fixed limit).
    const std::string snmp =
        "Ip: DefaultTTL Forwarding InReceives NewColumn InDelivers OutRequests ReasmOKs\n"
        "Ip: 64 2 1000 7 990 800 3\n"
        "Icmp: InMsgs InErrors InDestUnreachs InEchos OutMsgs OutEchoReps OutDestUnreachs\n"
        "Icmp: 12 1 4 6 9 6 3\n"
        "IcmpMsg: InType3 OutType3\n"
        "IcmpMsg: 4 3\n"
        "Tcp: RtoAlgorithm RtoMin RtoMax MaxConn ActiveOpens PassiveOpens InSegs OutSegs CurrEstab\n"
        "Tcp: 1 200 120000 -1 17 5 4000 3900 2\n"
        "Udp: InDatagrams NoPorts InErrors OutDatagrams RcvbufErrors\n"
        "Udp: 50 2 1 49 0\n";
    SZemIpStats ip;
    ASSERT_TRUE(zemiptables::ParseIpStats(snmp, ip));
    EXPECT_EQ(ip.dwForwarding, 2u);
    EXPECT_EQ(ip.dwDefaultTTL, 64u);
    EXPECT_EQ(ip.dwInReceives, 1000u);
    EXPECT_EQ(ip.dwInDelivers, 990u);
    EXPECT_EQ(ip.dwOutRequests, 800u);
    EXPECT_EQ(ip.dwReasmOks, 3u);
    EXPECT_EQ(ip.dwFragOks, 0u) << "a counter the kernel lacks is 0";
    SZemIcmpStats icmp;
    ASSERT_TRUE(zemiptables::ParseIcmpStats(snmp, icmp));
    // The prefix has to match as a whole: "IcmpMsg:" starts like "Icmp:" but is another group, and
    // its values 4 and 3 must not end up here.
    EXPECT_EQ(icmp.icmpInStats.dwMsgs, 12u);
    EXPECT_EQ(icmp.icmpInStats.dwErrors, 1u);
    // The incoming and outgoing counters come from one line and are told apart by the In and Out
    // of their names: InDestUnreachs is 4, OutDestUnreachs is 3.
    EXPECT_EQ(icmp.icmpInStats.dwDestUnreachs, 4u);
    EXPECT_EQ(icmp.icmpInStats.dwEchos, 6u);
    EXPECT_EQ(icmp.icmpOutStats.dwMsgs, 9u);
    EXPECT_EQ(icmp.icmpOutStats.dwEchoReps, 6u);
    EXPECT_EQ(icmp.icmpOutStats.dwDestUnreachs, 3u);
    SZemTcpStats tcp;
    ASSERT_TRUE(zemiptables::ParseTcpStats(snmp, tcp));
    EXPECT_EQ(tcp.dwRtoMax, 120000u);
    // The kernel writes this value signed; -1 is accepted as a number and kept as the DWORD with
    // all bits set.
    EXPECT_EQ(tcp.dwMaxConn, 0xFFFFFFFFu);
    EXPECT_EQ(tcp.dwActiveOpens, 17u);
    EXPECT_EQ(tcp.dwCurrEstab, 2u);
    EXPECT_EQ(tcp.dwOutSegs, 3900u);
    SZemUdpStats udp;
    ASSERT_TRUE(zemiptables::ParseUdpStats(snmp, udp));
    EXPECT_EQ(udp.dwInDatagrams, 50u);
    EXPECT_EQ(udp.dwNoPorts, 2u);
    EXPECT_EQ(udp.dwOutDatagrams, 49u);

    // A group missing, a value row that does not match its names, a value
    // that is no number.
    for (const std::string& text : {std::string("Ip: InReceives\nIp: 5\n"), std::string("Udp: InDatagrams NoPorts\nUdp: 5\n"),
                                    std::string("Udp: InDatagrams\nUdp: x5\n")}) {
        // Just the return value is checked here; udp still has the figures of the successful parse
        // above when the loop begins.
        SCOPED_TRACE(text);
        EXPECT_FALSE(zemiptables::ParseUdpStats(text, udp));
    }
}

// A socket closed at the end of the test.
struct Socket
{
    // Owned by this object and closed by the destructor, also when an ASSERT leaves the test
    // early. It is negative if the socket could not be made; bind then fails and BindLoopback
    // returns 0.
    int fd;
    explicit Socket(int type) : fd(::socket(AF_INET, type, 0)) {}
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Binds to 127.0.0.1 and a port the system picks; the port.
    uint16_t BindLoopback()
    {
        // Zeroed, so the port is 0, which asks the system for a free one. A fixed port could
        // collide with another program on the machine. A return of 0 can stand for failure because
        // a bound socket has a nonzero port.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = Ip("127.0.0.1");
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return 0;
        // getsockname reads the room available from n and fills in the address, now with the port
        // that was picked.
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }
};

// GoogleTest builds a new fixture object for each test, so h is fetched again every time, and
// TearDown drops the instance. No snapshot or initialized state carries over from one test to the
// next. The folder is set on the class instead of the instance and therefore has its own line in
// TearDown.
class IpSnapshots : public ::testing::Test
{
protected:
    void TearDown() override
    {
        CZemIpHlpApi::SetProcNetFolder("");
        CZemIpHlpApi::KillInstance();
    }
    CZemIpHlpApi* h = CZemIpHlpApi::GetInstance();
};

TEST_F(IpSnapshots, TheSystemsTablesHoldThisTestsSockets)
{
    Socket listener(SOCK_STREAM);
    const uint16_t tcpPort = listener.BindLoopback();
    ASSERT_NE(tcpPort, 0);
    // A TCP socket that is merely bound has no row in the kernel's table; it appears once it
    // listens. The backlog also lets the connect further down complete although this test never
    // calls accept.
    ASSERT_EQ(::listen(listener.fd, 4), 0);
    Socket receiver(SOCK_DGRAM);
    const uint16_t udpPort = receiver.BindLoopback();
    ASSERT_NE(udpPort, 0);

    const SZemTcpTable* tcp = nullptr;
    ASSERT_EQ(h->ZemGetTcpTable(tcp, true), 0u);
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->dwNumEntries, tcp->table.size());
    // The table also has the sockets of whatever else runs on the machine, so the row is searched
    // for by address, port and state instead of by position or count.
    bool listening = false;
    for (const SZemTcpRow& row : tcp->table)
        listening |= row.dwLocalAddr == Ip("127.0.0.1") && row.dwLocalPort == Port(tcpPort) &&
                     row.dwState == ZemTcpListen;
    EXPECT_TRUE(listening);
    const SZemUdpTable* udp = nullptr;
    ASSERT_EQ(h->ZemGetUdpTable(udp, true), 0u);
    bool bound = false;
    for (const SZemUdpRow& row : udp->table)
        bound |= row.dwLocalAddr == Ip("127.0.0.1") && row.dwLocalPort == Port(udpPort);
    EXPECT_TRUE(bound);
    // The shared information structure must point at the very snapshots the calls handed out, not
    // at copies.
    EXPECT_EQ(h->GetNetInfoStruct()->tcpTable, tcp);
    EXPECT_EQ(h->GetNetInfoStruct()->udpTable, udp);

    // Counters move with traffic on the loopback: datagrams out and in, a
    // connection opened.
    const SZemUdpStats* udpStats = nullptr;
    const SZemTcpStats* tcpStats = nullptr;
    const SZemIpStats* ipStats = nullptr;
    ASSERT_EQ(h->ZemGetUdpStatistics(udpStats), 0u);
    ASSERT_EQ(h->ZemGetTcpStatistics(tcpStats), 0u);
    ASSERT_EQ(h->ZemGetIpStatistics(ipStats), 0u);
    // Copies of the values, not of the pointers: a later call may refresh the same record in
    // place, and a comparison through the old pointer would then subtract a counter from itself.
    const SZemUdpStats udpBefore = *udpStats;
    const SZemTcpStats tcpBefore = *tcpStats;
    const SZemIpStats ipBefore = *ipStats;
    // Lower bounds, since other programs may have sockets too. This test's receiver and listener
    // are open already and the loopback interface is in use, so none of the three can be 0.
    EXPECT_GE(udpBefore.dwNumAddrs, 1u);
    EXPECT_GE(tcpBefore.dwNumConns, 1u);
    EXPECT_GE(ipBefore.dwNumIf, 1u);

    Socket sender(SOCK_DGRAM);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = Ip("127.0.0.1");
    to.sin_port = htons(udpPort);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(::sendto(sender.fd, "abc", 3, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 3);
    char buffer[8];
    // Receiving blocks until the datagrams are there, so the second reading of the counters can't
    // run ahead of their delivery.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(::recv(receiver.fd, buffer, sizeof buffer, 0), 3);
    Socket client(SOCK_STREAM);
    to.sin_port = htons(tcpPort);
    ASSERT_EQ(::connect(client.fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);

    ASSERT_EQ(h->ZemGetUdpStatistics(udpStats), 0u);
    ASSERT_EQ(h->ZemGetTcpStatistics(tcpStats), 0u);
    ASSERT_EQ(h->ZemGetIpStatistics(ipStats), 0u);
    // At least, not exactly, because other programs move the same system-wide counters. The
    // unsigned difference stays right even if a counter wraps between the two readings.
    EXPECT_GE(udpStats->dwOutDatagrams - udpBefore.dwOutDatagrams, 3u);
    EXPECT_GE(udpStats->dwInDatagrams - udpBefore.dwInDatagrams, 3u);
    EXPECT_GE(tcpStats->dwActiveOpens - tcpBefore.dwActiveOpens, 1u);
    EXPECT_GE(ipStats->dwOutRequests - ipBefore.dwOutRequests, 3u);
    EXPECT_EQ(h->GetNetInfoStruct()->udpStats, udpStats);

    // No ICMP traffic is made here, so the test asks just that the counters can be read.
    const SZemIcmpStats* icmp = nullptr;
    EXPECT_EQ(h->ZemGetIcmpStatistics(icmp), 0u);
    EXPECT_NE(icmp, nullptr);
}

TEST_F(IpSnapshots, UnreadableTablesAreErrorsNotEmptySnapshots)
{
    testsupport::TempFolder folder;
    CZemIpHlpApi::SetProcNetFolder(folder.Root().c_str());
    const SZemTcpTable* tcp = nullptr;
    // The new folder has no files yet, so opening the table fails and the system's own error
    // number comes back, with the pointer left null. An empty table would instead be a success
    // with no entries.
    EXPECT_EQ(h->ZemGetTcpTable(tcp, false), static_cast<DWORD>(ENOENT));
    EXPECT_EQ(tcp, nullptr);
    const SZemIpStats* ip = nullptr;
    EXPECT_EQ(h->ZemGetIpStatistics(ip), static_cast<DWORD>(ENOENT));
    EXPECT_EQ(ip, nullptr);
    EXPECT_NE(h->Initialize(), 0u);
    EXPECT_FALSE(h->IsInitialized());

    // Present but garbage: the text makes no sense.
    for (const char* name : {"tcp", "udp", "snmp"})
        folder.Write(name, "\x01\x02 not a table\n");
    // The file can be opened now, so the answer changes from the system's ENOENT to the helper's
    // own code for a text it can't parse.
    EXPECT_EQ(h->ZemGetTcpTable(tcp, false), ZEM_IPH_E_TABLE);
    const SZemUdpTable* udp = nullptr;
    EXPECT_EQ(h->ZemGetUdpTable(udp, false), ZEM_IPH_E_TABLE);
    EXPECT_EQ(h->ZemGetIpStatistics(ip), ZEM_IPH_E_TABLE);
    // Updating everything at once reports a failed query in general, not the code of the table
    // that failed.
    EXPECT_EQ(h->UpdateInformation(), ZEM_IPH_E_QUERY);

    // Valid tables (no tcp6 or udp6: a system without IPv6) read fine.
    folder.Write("tcp", kTcp);
    folder.Write("udp", kUdp);
    ASSERT_EQ(h->ZemGetTcpTable(tcp, true), 0u);
    // After the failures the same instance reads the new files. The four rows are those of the
    // IPv4 text alone: the missing IPv6 table counts as having no rows, not as an error.
    EXPECT_EQ(tcp->dwNumEntries, 4u);
    ASSERT_EQ(h->ZemGetUdpTable(udp, true), 0u);
    EXPECT_EQ(udp->dwNumEntries, 2u);
}

} // namespace
