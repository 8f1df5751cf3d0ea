/*
 * Holds the endpoints of one decoder assignment in parallel arrays of numbers, directions and
 * identifiers, and saves and loads them with the protocol type and script path. Loading accepts
 * older schemas and fills in what they did not store.
 */
#include "app/hld/HLDProtocolEndPoints.h"

#include "platform/Archive.h"

// Serialize's load branch depends on this number. A new field needs a higher one, a place at the
// end of the stream and a default for older data.
IMPLEMENT_SERIAL(CHLDProtocolEndPoints, CObject, VERSIONABLE_SCHEMA | 3)

CHLDProtocolEndPoints::CHLDProtocolEndPoints() = default;

CHLDProtocolEndPoints::~CHLDProtocolEndPoints() = default;

// Adds no identifier, so the identifiers stay in step with the other arrays only when the
// three-argument form is used throughout.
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
    // Schema 1 added the script path, 2 the directions and 3 the identifiers; -1 is treated like
    // 0. Loading a schema 1 entry with two endpoints reads the path, then sets two directions of 0
    // and two empty identifiers.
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
