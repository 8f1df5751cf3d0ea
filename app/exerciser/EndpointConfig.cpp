#include "app/exerciser/EndpointConfig.h"

#include "app/capture/TraceInventory.h"
#include "platform/Archive.h"

void CEndpointConfig::RemoveAll()
{
    m_addresses.RemoveAll();
    m_endpoints.RemoveAll();
    m_types.RemoveAll();
    m_maxPacketSizes.RemoveAll();
    m_single.RemoveAll();
    m_directions.RemoveAll();
    m_active.RemoveAll();
    m_noBreak.RemoveAll();
    changed();
}

void CEndpointConfig::AddEntry(BYTE address, BYTE endpoint, BYTE direction, BYTE type, WORD maxPacketSize,
                               BOOL single, BOOL active)
{
    m_addresses.Add(address);
    m_endpoints.Add(endpoint);
    m_types.Add(type);
    m_maxPacketSizes.Add(maxPacketSize);
    m_single.Add(single ? 1 : 0);
    m_directions.Add(direction);
    m_active.Add(active ? 1 : 0);
    changed();
}

int CEndpointConfig::find(int address, int endpoint, int direction, bool activeOnly) const
{
    // The arrays of a configuration read from an old file may be shorter
    // than the address array: only entries every array holds are looked at.
    INT_PTR n = m_addresses.GetSize();
    for (const INT_PTR size : {m_endpoints.GetSize(), m_types.GetSize(), m_maxPacketSizes.GetSize(),
                               m_single.GetSize(), m_directions.GetSize(), m_active.GetSize()})
        n = size < n ? size : n;
    for (INT_PTR i = 0; i < n; ++i) {
        if (m_addresses[i] == address && m_endpoints[i] == endpoint && m_directions[i] == direction &&
            (!activeOnly || m_active[i]))
            return static_cast<int>(i);
    }
    return -1;
}

BYTE CEndpointConfig::GetType(int address, int endpoint, int direction) const
{
    const int i = find(address, endpoint, direction, true);
    return i < 0 ? kTypeNone : m_types[i];
}

int CEndpointConfig::GetMaxPacketSize(int address, int endpoint, int direction) const
{
    const int i = find(address, endpoint, direction, true);
    return i < 0 ? 255 : m_maxPacketSizes[i];
}

BOOL CEndpointConfig::IsSingleTransaction(int address, int endpoint, int direction) const
{
    const int i = find(address, endpoint, direction, false);
    return i >= 0 && m_single[i] ? TRUE : FALSE;
}

void CEndpointConfig::SetNoBreakAddress(BYTE address, BOOL on)
{
    if (on) {
        m_noBreak.Add(address);
    } else {
        for (INT_PTR i = m_noBreak.GetSize() - 1; i >= 0; --i) {
            if (m_noBreak[i] == address)
                m_noBreak.RemoveAt(i);
        }
    }
    changed();
}

BOOL CEndpointConfig::IsNoBreakAddress(int address) const
{
    for (INT_PTR i = 0; i < m_noBreak.GetSize(); ++i) {
        if (m_noBreak[i] == address)
            return TRUE;
    }
    return FALSE;
}

BOOL CEndpointConfig::IsCompleteDevice(int address) const
{
    if (!m_pInventory || address < 0 || address > 127)
        return FALSE;
    bool any = false;
    for (int e = 1; e <= 15; ++e) {
        for (int direction = 1; direction <= 2; ++direction) {
            // The inventory's kinds: 2 IN, 3 OUT.
            if (!m_pInventory->IsEndpointDirectionPresent(address, e, direction + 1))
                continue;
            any = true;
            if (GetType(address, e, direction) == kTypeNone)
                return FALSE;
        }
    }
    return any ? TRUE : FALSE;
}

BOOL CEndpointConfig::HasCompleteDevice() const
{
    if (!m_bCompleteValid) {
        m_bComplete = FALSE;
        for (INT_PTR i = 0; i < m_addresses.GetSize() && !m_bComplete; ++i)
            m_bComplete = IsCompleteDevice(m_addresses[i]);
        m_bCompleteValid = TRUE;
    }
    return m_bComplete;
}

void CEndpointConfig::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchemaVersion;
        m_addresses.Serialize(ar);
        m_endpoints.Serialize(ar);
        m_types.Serialize(ar);
        m_maxPacketSizes.Serialize(ar);
        m_single.Serialize(ar);
        m_noBreak.Serialize(ar);
        m_directions.Serialize(ar);
        m_active.Serialize(ar);
        return;
    }
    RemoveAll();
    WORD version = 0;
    ar >> version;
    m_addresses.Serialize(ar);
    m_endpoints.Serialize(ar);
    m_types.Serialize(ar);
    m_maxPacketSizes.Serialize(ar);
    if (version != 0) {
        m_single.Serialize(ar);
    } else {
        m_single.SetSize(m_maxPacketSizes.GetSize());
        for (INT_PTR i = 0; i < m_single.GetSize(); ++i)
            m_single[i] = 1;
    }
    if (version > 1)
        m_noBreak.Serialize(ar);
    if (version > 2)
        m_directions.Serialize(ar);
    if (version > 3) {
        m_active.Serialize(ar);
    } else {
        m_active.SetSize(m_addresses.GetSize());
        for (INT_PTR i = 0; i < m_active.GetSize(); ++i)
            m_active[i] = 1;
    }
    changed();
}
