// Snapshots of the system's TCP and UDP endpoints and of its IP, ICMP, TCP
// and UDP counters, in the record forms the IP helper hands to its callers.
//
// They are read from the kernel's own tables under /proc/net: "tcp", "udp"
// and the IPv4-mapped entries of "tcp6" and "udp6" for the endpoint tables,
// "snmp" for the counters. Counters are taken by their column names, so a
// kernel that adds or moves a column changes nothing here.
//
// Addresses are in network byte order (first octet in the lowest byte);
// ports are in network byte order in the low 16 bits of their word.
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

// Result of a table or counter read whose source cannot be read or makes no
// sense.
constexpr DWORD ZEM_IPH_E_TABLE = 13;

// TCP connection states.
enum EZemTcpState : DWORD
{
    ZemTcpClosed = 1,
    ZemTcpListen = 2,
    ZemTcpSynSent = 3,
    ZemTcpSynReceived = 4,
    ZemTcpEstablished = 5,
    ZemTcpFinWait1 = 6,
    ZemTcpFinWait2 = 7,
    ZemTcpCloseWait = 8,
    ZemTcpClosing = 9,
    ZemTcpLastAck = 10,
    ZemTcpTimeWait = 11,
    ZemTcpDeleteTcb = 12
};

struct SZemTcpRow
{
    DWORD dwState = 0;
    DWORD dwLocalAddr = 0;
    DWORD dwLocalPort = 0;
    DWORD dwRemoteAddr = 0;
    DWORD dwRemotePort = 0;
};

struct SZemTcpTable
{
    DWORD dwNumEntries = 0;
    std::vector<SZemTcpRow> table;
};

struct SZemUdpRow
{
    DWORD dwLocalAddr = 0;
    DWORD dwLocalPort = 0;
};

struct SZemUdpTable
{
    DWORD dwNumEntries = 0;
    std::vector<SZemUdpRow> table;
};

struct SZemIpStats
{
    DWORD dwForwarding = 0;  // 1 forwarding, 2 not
    DWORD dwDefaultTTL = 0;
    DWORD dwInReceives = 0;
    DWORD dwInHdrErrors = 0;
    DWORD dwInAddrErrors = 0;
    DWORD dwForwDatagrams = 0;
    DWORD dwInUnknownProtos = 0;
    DWORD dwInDiscards = 0;
    DWORD dwInDelivers = 0;
    DWORD dwOutRequests = 0;
    DWORD dwRoutingDiscards = 0;
    DWORD dwOutDiscards = 0;
    DWORD dwOutNoRoutes = 0;
    DWORD dwReasmTimeout = 0;
    DWORD dwReasmReqds = 0;
    DWORD dwReasmOks = 0;
    DWORD dwReasmFails = 0;
    DWORD dwFragOks = 0;
    DWORD dwFragFails = 0;
    DWORD dwFragCreates = 0;
    DWORD dwNumIf = 0;
    DWORD dwNumAddr = 0;
    DWORD dwNumRoutes = 0;
};

struct SZemIcmpCounts
{
    DWORD dwMsgs = 0;
    DWORD dwErrors = 0;
    DWORD dwDestUnreachs = 0;
    DWORD dwTimeExcds = 0;
    DWORD dwParmProbs = 0;
    DWORD dwSrcQuenchs = 0;
    DWORD dwRedirects = 0;
    DWORD dwEchos = 0;
    DWORD dwEchoReps = 0;
    DWORD dwTimestamps = 0;
    DWORD dwTimestampReps = 0;
    DWORD dwAddrMasks = 0;
    DWORD dwAddrMaskReps = 0;
};

struct SZemIcmpStats
{
    SZemIcmpCounts icmpInStats;
    SZemIcmpCounts icmpOutStats;
};

struct SZemTcpStats
{
    DWORD dwRtoAlgorithm = 0;
    DWORD dwRtoMin = 0;
    DWORD dwRtoMax = 0;
    DWORD dwMaxConn = 0;  // 0xFFFFFFFF: no fixed limit
    DWORD dwActiveOpens = 0;
    DWORD dwPassiveOpens = 0;
    DWORD dwAttemptFails = 0;
    DWORD dwEstabResets = 0;
    DWORD dwCurrEstab = 0;
    DWORD dwInSegs = 0;
    DWORD dwOutSegs = 0;
    DWORD dwRetransSegs = 0;
    DWORD dwInErrs = 0;
    DWORD dwOutRsts = 0;
    DWORD dwNumConns = 0;
};

struct SZemUdpStats
{
    DWORD dwInDatagrams = 0;
    DWORD dwNoPorts = 0;
    DWORD dwInErrors = 0;
    DWORD dwOutDatagrams = 0;
    DWORD dwNumAddrs = 0;
};

namespace zemiptables {

// The endpoint lines of /proc/net/tcp (ipv6 false) or tcp6 (ipv6 true)
// appended to rows; IPv6 lines count only for IPv4-mapped addresses. False
// when the text is not such a table (no header, a line that cannot be read).
bool ParseTcp(const std::string& text, bool ipv6, std::vector<SZemTcpRow>& rows);
bool ParseUdp(const std::string& text, bool ipv6, std::vector<SZemUdpRow>& rows);

// The counters of /proc/net/snmp. False when a group the record needs is
// missing or malformed.
bool ParseIpStats(const std::string& snmp, SZemIpStats& out);
bool ParseIcmpStats(const std::string& snmp, SZemIcmpStats& out);
bool ParseTcpStats(const std::string& snmp, SZemTcpStats& out);
bool ParseUdpStats(const std::string& snmp, SZemUdpStats& out);

// Sorts by local address, local port, remote address, remote port (each as
// the number it stands for).
void Sort(std::vector<SZemTcpRow>& rows);
void Sort(std::vector<SZemUdpRow>& rows);

} // namespace zemiptables
