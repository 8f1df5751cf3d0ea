#include "app/exerciser/EndpointConfig.h"

#include "platform/Archive.h"

CEndpointConfig::CEndpointConfig() = default;

CEndpointConfig::~CEndpointConfig() = default;

void CEndpointConfig::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion;
        m_addresses.Serialize(ar);
        m_endpoints.Serialize(ar);
        m_types.Serialize(ar);
        m_maxPacketSizes.Serialize(ar);
        m_singleFlags.Serialize(ar);
        m_noBreak.Serialize(ar);
        m_directions.Serialize(ar);
        m_active.Serialize(ar);
        return;
    }
    WORD version = 0;
    ar >> version;
    m_addresses.Serialize(ar);
    m_endpoints.Serialize(ar);
    m_types.Serialize(ar);
    m_maxPacketSizes.Serialize(ar);
    if (version != 0) {
        m_singleFlags.Serialize(ar);
    } else {
        m_singleFlags.SetSize(m_maxPacketSizes.GetSize());
        for (BYTE& flag : m_singleFlags)
            flag = 1;
    }
    if (version > 1)
        m_noBreak.Serialize(ar);
    else
        m_noBreak.RemoveAll();
    if (version > 2)
        m_directions.Serialize(ar);
    else
        m_directions.RemoveAll();
    if (version > 3) {
        m_active.Serialize(ar);
    } else {
        m_active.SetSize(m_addresses.GetSize());
        for (BYTE& flag : m_active)
            flag = 1;
    }
}

void CEndpointConfig::RemoveAll()
{
    m_addresses.RemoveAll();
    m_endpoints.RemoveAll();
    m_types.RemoveAll();
    m_maxPacketSizes.RemoveAll();
    m_singleFlags.RemoveAll();
    m_noBreak.RemoveAll();
    m_directions.RemoveAll();
    m_active.RemoveAll();
}

void CEndpointConfig::Add(BYTE address, BYTE endpoint, BYTE type, WORD maxPacketSize, BYTE single, BYTE direction)
{
    m_addresses.Add(address);
    m_endpoints.Add(endpoint);
    m_types.Add(type);
    m_maxPacketSizes.Add(maxPacketSize);
    m_singleFlags.Add(single);
    m_directions.Add(direction);
    m_active.Add(1);
}

BOOL CEndpointConfig::LacksDirections() const
{
    return m_addresses.GetSize() > 0 && m_directions.GetSize() == 0 ? TRUE : FALSE;
}
