#include "app/hld/HLDProtocolEndPoints.h"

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
