#include "devselect/AdapterChoice.h"

#include "devselect/DeviceRows.h"
#include "platform/Paths.h"
#include "platform/ReplaceFile.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <net/if_arp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace devselect {

std::vector<SAdapter> ReadHostAdapters()
{
    struct Found
    {
        SAdapter adapter;
        bool hasIp = false;
    };
    std::map<int, Found> byIndex;
    std::map<std::string, int> indexOf;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    // Hardware addresses first: they decide which interfaces are adapters.
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        if (ll->sll_hatype != ARPHRD_ETHER || ll->sll_halen == 0)
            continue;
        Found& f = byIndex[ll->sll_ifindex];
        f.adapter.description = a->ifa_name;
        f.adapter.mac.assign(ll->sll_addr, ll->sll_addr + ll->sll_halen);
        indexOf[a->ifa_name] = ll->sll_ifindex;
    }
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        auto it = indexOf.find(a->ifa_name);
        if (it == indexOf.end())
            continue;
        Found& f = byIndex[it->second];
        if (f.hasIp)
            continue;
        f.hasIp = true;
        f.adapter.ip = AddressText(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
    }
    freeifaddrs(list);
    std::vector<SAdapter> out;
    for (auto& [index, f] : byIndex) {
        if (!f.hasIp)
            f.adapter.ip = "0.0.0.0";
        out.push_back(f.adapter);
    }
    return out;
}

CString AdapterAddressText(const SAdapter& adapter)
{
    std::string text;
    char digits[3];
    for (BYTE b : adapter.mac) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text.c_str();
}

void CAdapterChoice::SetConfigFolder(const CString& folder)
{
    std::string dir = folder.IsEmpty() ? platform::PathJoin(platform::InstalledDataDir(), "System/Config")
                                       : std::string(folder.c_str());
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    m_path = (dir + "/adapter.cfg").c_str();
}

int CAdapterChoice::IsChoiceNeeded()
{
    if (m_path.IsEmpty())
        SetConfigFolder("");
    m_adapters = m_reader();
    // No adapter: the remembered choice is kept for when the adapter is back.
    if (m_adapters.empty())
        return 0;
    if (m_adapters.size() == 1) {
        Save(0);
        return 0;
    }
    std::ifstream file(m_path.c_str());
    if (!file)
        return 1;
    std::string line;
    std::getline(file, line);
    if (line.size() > 254)
        line.resize(254);
    for (const SAdapter& a : m_adapters)
        if (line == AdapterAddressText(a).c_str())
            return 0;
    return 1;
}

bool CAdapterChoice::Save(int i)
{
    if (i < 0 || i >= static_cast<int>(m_adapters.size()))
        return false;
    // Written beside the old file, flushed and renamed over it: a failed
    // write leaves the old choice. A read-only file becomes writable.
    const std::string text = AdapterAddressText(m_adapters[static_cast<size_t>(i)]).c_str();
    if (!platform::WriteFileReplacing(m_path.c_str(), text.data(), text.size()))
        return false;
    struct stat st;
    if (::stat(m_path.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR))
        ::chmod(m_path.c_str(), (st.st_mode & 07777) | S_IWUSR);
    return true;
}

} // namespace devselect
