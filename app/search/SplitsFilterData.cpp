#include "app/search/SplitsFilterData.h"

#include "app/capture/TraceInventory.h"

#include <algorithm>

CSplitsFilterData::CSplitsFilterData() = default;

CSplitsFilterData::CSplitsFilterData(const CSplitsFilterData& other) : CObject()
{
    copyFrom(other);
}

CSplitsFilterData& CSplitsFilterData::operator=(const CSplitsFilterData& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

void CSplitsFilterData::copyFrom(const CSplitsFilterData& other)
{
    m_nVersion = other.m_nVersion;
    std::copy(&other.m_dwEndpoints[0][0], &other.m_dwEndpoints[0][0] + kAddressCount * kEndpointCount,
              &m_dwEndpoints[0][0]);
    std::copy(std::begin(other.m_dwFields), std::end(other.m_dwFields), m_dwFields);
    m_dwHighSpeed = other.m_dwHighSpeed;
    m_dwFullSpeed = other.m_dwFullSpeed;
    m_dwLowSpeed = other.m_dwLowSpeed;
    m_dwPort1 = other.m_dwPort1;
    m_dwPort2 = other.m_dwPort2;
    m_dwSofs = other.m_dwSofs;
    m_dwKeepAlives = other.m_dwKeepAlives;
    m_dwEops = other.m_dwEops;
    m_dwChirps = other.m_dwChirps;
    m_dwNonData = other.m_dwNonData;
    m_dwNaked = other.m_dwNaked;
    m_dwIn = other.m_dwIn;
    m_dwOut = other.m_dwOut;
    m_dwSetup = other.m_dwSetup;
    m_dwNonSplit = other.m_dwNonSplit;
    m_dwReserved = other.m_dwReserved;
}

DWORD CSplitsFilterData::IsEndpointFiltered(BYTE address, BYTE endpoint) const
{
    if (address >= kAddressCount || endpoint >= kEndpointCount)
        return 0;
    return m_dwEndpoints[address][endpoint];
}

DWORD CSplitsFilterData::IsDeviceFiltered(BYTE address, const CTraceInventory* inventory) const
{
    if (address >= kAddressCount)
        return 0;
    for (int ep = 0; ep < kEndpointCount; ++ep) {
        if (inventory && !inventory->IsEndpointPresent(address, ep))
            continue;
        if (m_dwEndpoints[address][ep] == 0)
            return 0;
    }
    return 1;
}

DWORD CSplitsFilterData::IsSpeedFiltered(BYTE speed) const
{
    switch (speed) {
    case 0:
        return m_dwHighSpeed;
    case 1:
        return m_dwFullSpeed;
    case 2:
        return m_dwLowSpeed;
    default:
        return 0;
    }
}

DWORD CSplitsFilterData::IsPortFiltered(BYTE port) const
{
    if (port == 1 && m_dwPort1)
        return 1;
    if (port == 2 && m_dwPort2)
        return 2;
    return 0;
}

void CSplitsFilterData::SetSpeedFiltered(BYTE speed, BOOL hide)
{
    const DWORD v = hide ? 1 : 0;
    switch (speed) {
    case 0:
        m_dwHighSpeed = v;
        break;
    case 1:
        m_dwFullSpeed = v;
        break;
    case 2:
        m_dwLowSpeed = v;
        break;
    default:
        break;
    }
}

void CSplitsFilterData::SetPortFiltered(BYTE port, BOOL hide)
{
    if (port == 1)
        m_dwPort1 = hide ? 1 : 0;
    else if (port == 2)
        m_dwPort2 = hide ? 1 : 0;
}

void CSplitsFilterData::SetEndpointFiltered(BYTE address, BYTE endpoint, BOOL hide)
{
    if (address < kAddressCount && endpoint < kEndpointCount)
        m_dwEndpoints[address][endpoint] = hide ? 1 : 0;
}

void CSplitsFilterData::SetDeviceFiltered(BYTE address, BOOL hide)
{
    if (address >= kAddressCount)
        return;
    for (int ep = 0; ep < kEndpointCount; ++ep)
        m_dwEndpoints[address][ep] = hide ? 1 : 0;
}
