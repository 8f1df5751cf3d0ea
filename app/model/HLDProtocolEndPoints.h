// CHLDProtocolEndPoints: one decoder assignment of a device: the decoder
// (a protocol type of the protocol table, or -1 for an ASL script) and the
// endpoints, with their directions, whose traffic it decodes.
#pragma once

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CArchive;

class CHLDProtocolEndPoints : public CObject
{
    DECLARE_SERIAL(CHLDProtocolEndPoints)
public:
    // Protocol type of a user-defined ASL script.
    static constexpr int kUserDefined = -1;

    // Type -1, no endpoints, no script path.
    CHLDProtocolEndPoints();
    ~CHLDProtocolEndPoints() override;

    int GetProtocolType() const { return m_nProtocolType; }
    void SetProtocolType(int type) { m_nProtocolType = type; }

    // Appends an endpoint number with its direction (0 either, 1 IN, 2 OUT);
    // the second form also appends the script endpoint identifier bound to
    // it.
    void AddEndpoint(BYTE endpoint, BYTE direction);
    void AddEndpoint(BYTE endpoint, BYTE direction, const CString& identifier);

    // Endpoint number i and its direction (callers pass 0 to count - 1).
    BYTE GetEndpoint(int i, BYTE& direction) const;
    int GetEndpointCount() const { return static_cast<int>(m_endpoints.GetSize()); }

    CByteArray& GetEndpoints() { return m_endpoints; }
    CByteArray& GetDirections() { return m_directions; }
    CStringArray& GetEndpointIds() { return m_endpointIds; }

    // For a user-defined assignment: the ASL script that decodes the traffic.
    const CString& GetScriptPath() const { return m_strScriptPath; }
    void SetScriptPath(const CString& path) { m_strScriptPath = path; }

    // Type, endpoints, directions and script path; the identifiers only for
    // a user-defined entry.
    void CopyFrom(const CHLDProtocolEndPoints& other);
    // Same type, endpoints, directions and script path; for a user-defined
    // entry also the same identifiers.
    BOOL IsEqual(const CHLDProtocolEndPoints& other) const;
    // Whether the entry decodes the endpoint in the direction (0: either).
    BOOL IsEndpointAssigned(BYTE endpoint, BYTE direction) const;
    // Whether an endpoint other than 0 waits for its script endpoint
    // identifier.
    BOOL HasUnboundEndpoint() const;

    // The entry's record (object schema 3): protocol type, endpoints,
    // script path, directions, endpoint identifiers. Records of older
    // schemas lack the later fields: no script path (schema 0), every
    // direction 0 (below 2), every identifier empty (below 3).
    void Serialize(CArchive& ar) override;

private:
    int m_nProtocolType = kUserDefined;
    CByteArray m_endpoints;
    CByteArray m_directions;
    CString m_strScriptPath;
    CStringArray m_endpointIds;
};
