#include "app/capture/PageContentIndex.h"

#include <algorithm>
#include <array>

namespace {

// The handshake PIDs by kind.
constexpr std::array<int, 6> kContentIndexHandshakes = {2, 10, 14, 6, 12, 0};

} // namespace

CContentEndpointRecord::CContentEndpointRecord(BYTE endpoint, BYTE tokenKind, int length, BYTE handshakeKind)
    : m_nEndpoint(endpoint), m_nTokenKind(tokenKind), m_nLargestLength(length), m_handshakeKinds{handshakeKind}
{
}

void CContentEndpointRecord::Add(BYTE handshakeKind, int length)
{
    if (std::find(m_handshakeKinds.begin(), m_handshakeKinds.end(), handshakeKind) == m_handshakeKinds.end())
        m_handshakeKinds.push_back(handshakeKind);
    m_nLargestLength = std::max(m_nLargestLength, length);
}

const CContentEndpointRecord* CContentAddressRecord::GetAt(int i) const
{
    return i >= 0 && i < GetCount() ? m_endpoints[static_cast<size_t>(i)].get() : nullptr;
}

CContentEndpointRecord* CContentAddressRecord::Find(BYTE endpoint, BYTE tokenKind)
{
    for (auto& record : m_endpoints)
        if (record->GetEndpoint() == endpoint && record->GetTokenKind() == tokenKind)
            return record.get();
    return nullptr;
}

const CContentEndpointRecord* CContentAddressRecord::FindEndpoint(BYTE endpoint) const
{
    for (const auto& record : m_endpoints)
        if (record->GetEndpoint() == endpoint)
            return record.get();
    return nullptr;
}

CContentEndpointRecord& CContentAddressRecord::Append(BYTE endpoint, BYTE tokenKind, int length,
                                                      BYTE handshakeKind)
{
    m_endpoints.push_back(std::make_unique<CContentEndpointRecord>(endpoint, tokenKind, length, handshakeKind));
    return *m_endpoints.back();
}

BYTE CPageContentIndex::HandshakeKind(int handshake)
{
    for (size_t k = 0; k < kContentIndexHandshakes.size(); ++k)
        if (kContentIndexHandshakes[k] == handshake)
            return static_cast<BYTE>(k);
    return kOtherHandshake;
}

void CPageContentIndex::Add(BYTE address, BYTE endpoint, int handshake, BYTE tokenKind, int length)
{
    const BYTE kind = HandshakeKind(handshake);
    for (auto& record : m_addresses) {
        if (record->GetAddress() != address)
            continue;
        if (CContentEndpointRecord* found = record->Find(endpoint, tokenKind))
            found->Add(kind, length);
        else
            record->Append(endpoint, tokenKind, length, kind);
        return;
    }
    m_addresses.push_back(std::make_unique<CContentAddressRecord>(address));
    m_addresses.back()->Append(endpoint, tokenKind, length, kind);
}

const CContentAddressRecord* CPageContentIndex::GetAt(int i) const
{
    return i >= 0 && i < GetCount() ? m_addresses[static_cast<size_t>(i)].get() : nullptr;
}

BOOL CPageContentIndex::HasData() const
{
    for (const auto& address : m_addresses) {
        if (address->GetAddress() == kOutsideAddress)
            return TRUE;
        for (int e = 0; e < address->GetCount(); ++e)
            if (address->GetAt(e)->GetLargestLength() != 0)
                return TRUE;
    }
    return FALSE;
}

const CContentEndpointRecord* CPageContentIndex::findEndpoint(BYTE address, BYTE endpoint) const
{
    for (const auto& record : m_addresses)
        if (record->GetAddress() == address)
            return record->FindEndpoint(endpoint);
    return nullptr;
}

int CPageContentIndex::GetLargestLength(BYTE address, BYTE endpoint) const
{
    const CContentEndpointRecord* record = findEndpoint(address, endpoint);
    return record ? record->GetLargestLength() : 0;
}

BOOL CPageContentIndex::HasHandshake(BYTE address, BYTE endpoint) const
{
    const CContentEndpointRecord* record = findEndpoint(address, endpoint);
    if (!record)
        return FALSE;
    for (BYTE kind : record->GetHandshakeKinds())
        if (kind != kNoHandshake)
            return TRUE;
    return FALSE;
}
