/*
 * Turns the text of the kernel's network tables, in the format of /proc/net/tcp, udp and snmp,
 * into the row and counter records of the IP helper. The table parsers walk the text line by line
 * and decode each local and remote endpoint; the counter parsers load one named group into a map
 * and copy it field by field. Everything works on text handed in by the caller, and no state is
 * kept between calls. A failed parse returns false and leaves the caller's rows or record as they
 * were. Sorting is a separate step on finished rows.
 */
#include "hal/ZemIpTables.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>
#include <tuple>

namespace zemiptables {
namespace {

// The kernel's TCP state numbers and the states of the records.
struct StateRow
{
    unsigned kernel;
    EZemTcpState state;
};
// 0x03 and 0x0C both become ZemTcpSynReceived, so a record state cannot be turned back into one
// kernel number. ParseTcp maps a number absent from here to ZemTcpClosed.
constexpr StateRow kStates[] = {
    {0x01, ZemTcpEstablished}, {0x02, ZemTcpSynSent},  {0x03, ZemTcpSynReceived}, {0x04, ZemTcpFinWait1},
    {0x05, ZemTcpFinWait2},    {0x06, ZemTcpTimeWait}, {0x07, ZemTcpClosed},      {0x08, ZemTcpCloseWait},
    {0x09, ZemTcpLastAck},     {0x0A, ZemTcpListen},   {0x0B, ZemTcpClosing},     {0x0C, ZemTcpSynReceived},
};

bool hexNumber(std::string_view text, unsigned long& out)
{
    // Eight digits at most keeps the value within 32 bits even where unsigned long is wider, so
    // the later casts to DWORD lose nothing.
    if (text.empty() || text.size() > 8)
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
    // The whole text must be consumed: "0035" gives 53, while "00G5" stops at the G and is
    // refused.
    return ec == std::errc() && end == text.data() + text.size();
}

// "0100007F:0035" (IPv4) or 32 hexadecimal digits and a port (IPv6): the
// IPv4 address as the kernel stores it and the port in network order; false
// for an IPv6 address that is not IPv4-mapped or text that is no address.
enum class Endpoint { Ok, NotV4, Bad };
// The port is decoded first and is written even when the host then turns out to be NotV4 or Bad;
// the address is written only for Ok. On a little-endian machine "0100007F:0035" gives 0x0100007F,
// whose bytes in memory are 127, 0, 0, 1, and port 53 stored as 0x3500.
Endpoint endpoint(std::string_view text, bool ipv6, DWORD& address, DWORD& port)
{
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return Endpoint::Bad;
    const std::string_view host = text.substr(0, colon);
    unsigned long value = 0;
    if (!hexNumber(text.substr(colon + 1), value) || value > 0xFFFF)
        return Endpoint::Bad;
    port = htons(static_cast<uint16_t>(value));
    if (!ipv6) {
        if (host.size() != 8 || !hexNumber(host, value))
            return Endpoint::Bad;
        address = static_cast<DWORD>(value);
        return Endpoint::Ok;
    }
    if (host.size() != 32)
        return Endpoint::Bad;
    unsigned long words[4];
    for (int i = 0; i < 4; ++i)
        if (!hexNumber(host.substr(static_cast<size_t>(i) * 8, 8), words[i]))
            return Endpoint::Bad;
    // ::ffff:a.b.c.d: bytes 0 to 9 zero, bytes 10 and 11 0xff.
    if (words[0] != 0 || words[1] != 0 || htonl(static_cast<uint32_t>(words[2])) != 0x0000FFFF)
        return Endpoint::NotV4;
    address = static_cast<DWORD>(words[3]);
    return Endpoint::Ok;
}

// Splits at runs of blanks and tabs, so padded columns give no empty fields. The results are views
// into the line and stay valid only while the underlying text lives.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        if (end > at)
            out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

// Calls take(fields) for each endpoint line after the header; false when
// the header or a line cannot be read.
template <class Take>
bool eachEndpointLine(const std::string& text, Take take)
{
    std::string_view rest(text);
    bool header = false;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // A last line without a newline is still processed: the line then takes all of the rest,
        // and the empty rest ends the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::vector<std::string_view> f = fields(line);
        if (f.empty())
            continue;
        if (!header) {
            // Only the first two headings are compared, so differences in the later column titles
            // do not matter.
            if (f.size() < 4 || f[0] != "sl" || f[1] != "local_address")
                return false;
            header = true;
            continue;
        }
        // Requiring four fields here lets the callbacks read f[1] to f[3] unchecked. The first
        // field is the slot number with its colon, such as "0:". A false from the callback ends
        // the walk at once.
        if (f.size() < 4 || f[0].empty() || f[0].back() != ':' || !take(f))
            return false;
    }
    // Empty text is a failure, but a header without rows is a valid empty table.
    return header;
}

// The named counters of one group of /proc/net/snmp ("Ip", "Tcp"...): the
// first line of the group names them, the second holds the values.
bool group(const std::string& snmp, const std::string& name, std::map<std::string, long long>& out)
{
    std::istringstream in(snmp);
    std::string line;
    std::vector<std::string> names;
    // The colon belongs to the prefix so that "Udp" does not also match the lines of "UdpLite:",
    // nor "Icmp" those of "IcmpMsg:".
    const std::string prefix = name + ":";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::istringstream words(line.substr(prefix.size()));
        std::vector<std::string> items;
        for (std::string w; words >> w;)
            items.push_back(w);
        if (names.empty()) {
            names = std::move(items);
            continue;
        }
        // Names and values are paired by position, so unequal counts would assign values to the
        // wrong names.
        if (items.size() != names.size())
            return false;
        for (size_t i = 0; i < items.size(); ++i) {
            long long value = 0;
            // The value is parsed as signed because the kernel may print -1, as it does for the
            // Tcp MaxConn. A bad value part way leaves the earlier ones in the map, so callers
            // must drop it on false.
            const auto [end, ec] = std::from_chars(items[i].data(), items[i].data() + items[i].size(), value);
            if (ec != std::errc() || end != items[i].data() + items[i].size())
                return false;
            out[names[i]] = value;
        }
        return true;
    }
    return false;
}

// A counter as the records keep it: its low 32 bits (-1 stays all ones); a
// counter the kernel does not have is 0.
DWORD counter(const std::map<std::string, long long>& g, const char* name)
{
    const auto it = g.find(name);
    // The cast keeps the value modulo 2^32: 4294967301 becomes 5.
    return it == g.end() ? 0 : static_cast<DWORD>(static_cast<unsigned long long>(it->second));
}

} // namespace

bool ParseTcp(const std::string& text, bool ipv6, std::vector<SZemTcpRow>& rows)
{
    // Rows gather here first and are appended only when the whole text was read, so a bad line
    // near the end adds nothing. Since existing rows are kept, the IPv4 and IPv6 tables can be
    // parsed into the same vector one after the other.
    std::vector<SZemTcpRow> found;
    const bool ok = eachEndpointLine(text, [&](const std::vector<std::string_view>& f) {
        SZemTcpRow row;
        const Endpoint local = endpoint(f[1], ipv6, row.dwLocalAddr, row.dwLocalPort);
        const Endpoint remote = endpoint(f[2], ipv6, row.dwRemoteAddr, row.dwRemotePort);
        unsigned long state = 0;
        if (local == Endpoint::Bad || remote == Endpoint::Bad || !hexNumber(f[3], state))
            return false;
        // A true IPv6 socket is skipped without failing the table. The Bad test comes first, so a
        // malformed line is refused even if its local address would be skipped.
        if (local == Endpoint::NotV4)
            return true;
        const auto* known = std::find_if(std::begin(kStates), std::end(kStates),
                                         [state](const StateRow& r) { return r.kernel == state; });
        row.dwState = known != std::end(kStates) ? known->state : ZemTcpClosed;
        found.push_back(row);
        return true;
    });
    if (ok)
        rows.insert(rows.end(), found.begin(), found.end());
    return ok;
}

bool ParseUdp(const std::string& text, bool ipv6, std::vector<SZemUdpRow>& rows)
{
    std::vector<SZemUdpRow> found;
    const bool ok = eachEndpointLine(text, [&](const std::vector<std::string_view>& f) {
        SZemUdpRow row;
        // The remote endpoint is decoded only to check the line; the UDP row does not keep it.
        DWORD remoteAddress = 0;
        DWORD remotePort = 0;
        const Endpoint local = endpoint(f[1], ipv6, row.dwLocalAddr, row.dwLocalPort);
        if (local == Endpoint::Bad || endpoint(f[2], ipv6, remoteAddress, remotePort) == Endpoint::Bad)
            return false;
        if (local == Endpoint::Ok)
            found.push_back(row);
        return true;
    });
    if (ok)
        rows.insert(rows.end(), found.begin(), found.end());
    return ok;
}

bool ParseIpStats(const std::string& snmp, SZemIpStats& out)
{
    std::map<std::string, long long> g;
    // InReceives must be present as proof of a usable group; other missing counters simply become
    // 0.
    if (!group(snmp, "Ip", g) || !g.count("InReceives"))
        return false;
    // The record is reset only after the checks, so a failure keeps its former content.
    out = SZemIpStats();
    out.dwForwarding = counter(g, "Forwarding");
    out.dwDefaultTTL = counter(g, "DefaultTTL");
    out.dwInReceives = counter(g, "InReceives");
    out.dwInHdrErrors = counter(g, "InHdrErrors");
    out.dwInAddrErrors = counter(g, "InAddrErrors");
    out.dwForwDatagrams = counter(g, "ForwDatagrams");
    out.dwInUnknownProtos = counter(g, "InUnknownProtos");
    out.dwInDiscards = counter(g, "InDiscards");
    out.dwInDelivers = counter(g, "InDelivers");
    out.dwOutRequests = counter(g, "OutRequests");
    out.dwOutDiscards = counter(g, "OutDiscards");
    out.dwOutNoRoutes = counter(g, "OutNoRoutes");
    out.dwReasmTimeout = counter(g, "ReasmTimeout");
    out.dwReasmReqds = counter(g, "ReasmReqds");
    // The lookup is case-sensitive and the kernel writes "OKs" in capitals here and in FragOKs; a
    // misspelt key would silently read as 0.
    out.dwReasmOks = counter(g, "ReasmOKs");
    out.dwReasmFails = counter(g, "ReasmFails");
    out.dwFragOks = counter(g, "FragOKs");
    out.dwFragFails = counter(g, "FragFails");
    out.dwFragCreates = counter(g, "FragCreates");
    return true;
}

bool ParseIcmpStats(const std::string& snmp, SZemIcmpStats& out)
{
    std::map<std::string, long long> g;
    if (!group(snmp, "Icmp", g) || !g.count("InMsgs") || !g.count("OutMsgs"))
        return false;
    out = SZemIcmpStats();
    // Both directions carry the same counters, so one body fills them by joining the side and the
    // counter name: "In" and "Msgs" give InMsgs.
    for (const auto& [side, counts] : {std::pair<const char*, SZemIcmpCounts*>{"In", &out.icmpInStats},
                                       std::pair<const char*, SZemIcmpCounts*>{"Out", &out.icmpOutStats}}) {
        const std::string s = side;
        counts->dwMsgs = counter(g, (s + "Msgs").c_str());
        counts->dwErrors = counter(g, (s + "Errors").c_str());
        counts->dwDestUnreachs = counter(g, (s + "DestUnreachs").c_str());
        counts->dwTimeExcds = counter(g, (s + "TimeExcds").c_str());
        counts->dwParmProbs = counter(g, (s + "ParmProbs").c_str());
        counts->dwSrcQuenchs = counter(g, (s + "SrcQuenchs").c_str());
        counts->dwRedirects = counter(g, (s + "Redirects").c_str());
        counts->dwEchos = counter(g, (s + "Echos").c_str());
        counts->dwEchoReps = counter(g, (s + "EchoReps").c_str());
        counts->dwTimestamps = counter(g, (s + "Timestamps").c_str());
        counts->dwTimestampReps = counter(g, (s + "TimestampReps").c_str());
        counts->dwAddrMasks = counter(g, (s + "AddrMasks").c_str());
        counts->dwAddrMaskReps = counter(g, (s + "AddrMaskReps").c_str());
    }
    return true;
}

bool ParseTcpStats(const std::string& snmp, SZemTcpStats& out)
{
    std::map<std::string, long long> g;
    if (!group(snmp, "Tcp", g) || !g.count("InSegs"))
        return false;
    out = SZemTcpStats();
    out.dwRtoAlgorithm = counter(g, "RtoAlgorithm");
    out.dwRtoMin = counter(g, "RtoMin");
    out.dwRtoMax = counter(g, "RtoMax");
    // A kernel value of -1 arrives here as 0xFFFFFFFF.
    out.dwMaxConn = counter(g, "MaxConn");
    out.dwActiveOpens = counter(g, "ActiveOpens");
    out.dwPassiveOpens = counter(g, "PassiveOpens");
    out.dwAttemptFails = counter(g, "AttemptFails");
    out.dwEstabResets = counter(g, "EstabResets");
    out.dwCurrEstab = counter(g, "CurrEstab");
    out.dwInSegs = counter(g, "InSegs");
    out.dwOutSegs = counter(g, "OutSegs");
    out.dwRetransSegs = counter(g, "RetransSegs");
    out.dwInErrs = counter(g, "InErrs");
    out.dwOutRsts = counter(g, "OutRsts");
    return true;
}

bool ParseUdpStats(const std::string& snmp, SZemUdpStats& out)
{
    std::map<std::string, long long> g;
    if (!group(snmp, "Udp", g) || !g.count("InDatagrams"))
        return false;
    out = SZemUdpStats();
    out.dwInDatagrams = counter(g, "InDatagrams");
    out.dwNoPorts = counter(g, "NoPorts");
    out.dwInErrors = counter(g, "InErrors");
    out.dwOutDatagrams = counter(g, "OutDatagrams");
    return true;
}

void Sort(std::vector<SZemTcpRow>& rows)
{
    auto key = [](const SZemTcpRow& r) {
        return std::make_tuple(ntohl(r.dwLocalAddr), ntohs(static_cast<uint16_t>(r.dwLocalPort)),
                               ntohl(r.dwRemoteAddr), ntohs(static_cast<uint16_t>(r.dwRemotePort)));
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const SZemTcpRow& a, const SZemTcpRow& b) { return key(a) < key(b); });
}

// UDP sockets may share a local address and port; the stable sort keeps such rows in the order
// they were parsed.
void Sort(std::vector<SZemUdpRow>& rows)
{
    auto key = [](const SZemUdpRow& r) {
        return std::make_tuple(ntohl(r.dwLocalAddr), ntohs(static_cast<uint16_t>(r.dwLocalPort)));
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const SZemUdpRow& a, const SZemUdpRow& b) { return key(a) < key(b); });
}

} // namespace zemiptables
