#include "app/model/HLDProtocolEndPoints.h"

#include "platform/Archive.h"

IMPLEMENT_SERIAL(CHLDProtocolEndPoints, CObject, VERSIONABLE_SCHEMA | 3)

CHLDProtocolEndPoints::CHLDProtocolEndPoints() = default;

CHLDProtocolEndPoints::~CHLDProtocolEndPoints() = default;

void CHLDProtocolEndPoints::AddEndpoint(BYTE endpoint, BYTE direction)
{
    m_endpoints.Add(endpoint);
    m_directions.Add(direction);
}

void CHLDProtocolEndPoints::AddEndpoint(BYTE endpoint, BYTE direction, const CString& identifier)
{
    AddEndpoint(endpoint, direction);
    m_endpointIds.Add(identifier);
}

void CHLDProtocolEndPoints::CopyFrom(const CHLDProtocolEndPoints& other)
{
    if (&other == this)
        return;
    m_nProtocolType = other.m_nProtocolType;
    m_endpoints.Copy(other.m_endpoints);
    m_directions.Copy(other.m_directions);
    m_endpointIds.RemoveAll();
    if (m_nProtocolType == kUserDefined)
        m_endpointIds.Copy(other.m_endpointIds);
    m_strScriptPath = other.m_strScriptPath;
}

BOOL CHLDProtocolEndPoints::IsEqual(const CHLDProtocolEndPoints& other) const
{
    if (m_nProtocolType != other.m_nProtocolType || m_endpoints.GetSize() != other.m_endpoints.GetSize() ||
        m_directions.GetSize() != other.m_directions.GetSize() || m_strScriptPath != other.m_strScriptPath)
        return FALSE;
    for (INT_PTR i = 0; i < m_endpoints.GetSize(); ++i)
        if (m_endpoints[i] != other.m_endpoints[i])
            return FALSE;
    for (INT_PTR i = 0; i < m_directions.GetSize(); ++i)
        if (m_directions[i] != other.m_directions[i])
            return FALSE;
    if (m_nProtocolType == kUserDefined) {
        if (m_endpointIds.GetSize() != other.m_endpointIds.GetSize())
            return FALSE;
        for (INT_PTR i = 0; i < m_endpointIds.GetSize(); ++i)
            if (m_endpointIds[i] != other.m_endpointIds[i])
                return FALSE;
    }
    return TRUE;
}

BOOL CHLDProtocolEndPoints::IsEndpointAssigned(BYTE endpoint, BYTE direction) const
{
    if (m_directions.GetSize() == 0)
        return FALSE;
    for (INT_PTR i = 0; i < m_endpoints.GetSize() && i < m_directions.GetSize(); ++i) {
        if (m_endpoints[i] == endpoint && (m_directions[i] == 0 || direction == 0 || m_directions[i] == direction))
            return TRUE;
    }
    return FALSE;
}

BOOL CHLDProtocolEndPoints::HasUnboundEndpoint() const
{
    // A built-in decoder's entry has no identifiers: nothing waits there.
    for (INT_PTR i = 0; i < m_endpoints.GetSize() && i < m_endpointIds.GetSize(); ++i)
        if (m_endpoints[i] != 0 && m_endpointIds[i].IsEmpty())
            return TRUE;
    return FALSE;
}

BYTE CHLDProtocolEndPoints::GetEndpoint(int i, BYTE& direction) const
{
    direction = i >= 0 && i < m_directions.GetSize() ? m_directions[i] : 0;
    return i >= 0 && i < m_endpoints.GetSize() ? m_endpoints[i] : 0xFF;
}

void CHLDProtocolEndPoints::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nProtocolType;
        m_endpoints.Serialize(ar);
        ar << m_strScriptPath;
        m_directions.Serialize(ar);
        m_endpointIds.Serialize(ar);
        return;
    }
    const UINT schema = ar.GetObjectSchema();
    ar >> m_nProtocolType;
    m_endpoints.Serialize(ar);
    if (schema > 0 && schema != static_cast<UINT>(-1))
        ar >> m_strScriptPath;
    else
        m_strScriptPath.Empty();
    if (schema > 1 && schema != static_cast<UINT>(-1)) {
        m_directions.Serialize(ar);
    } else {
        m_directions.SetSize(m_endpoints.GetSize());
        for (INT_PTR i = 0; i < m_directions.GetSize(); ++i)
            m_directions[i] = 0;
    }
    if (schema > 2 && schema != static_cast<UINT>(-1)) {
        m_endpointIds.Serialize(ar);
    } else {
        m_endpointIds.RemoveAll();
        m_endpointIds.SetSize(m_endpoints.GetSize());
    }
}
