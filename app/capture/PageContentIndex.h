// CPageContentIndex: what one page of a trace holds, without building the
// page's items: the device addresses that occur and, for each, the
// endpoints with their token kinds, the handshake kinds seen and the
// largest data length. The trace inventory makes one per page from the
// page's capture records (BuildPageContentIndexes); the payload report
// offers only what occurs and skips pages that hold nothing selected.
//
// Address 128 and endpoint 16 stand for items outside transactions (lone
// data packets). Handshake kinds are positions in the handshake table
// (ACK, NAK, STALL, NYET, ERR, none: kinds 0 to 5); any other handshake
// value is kind 6.
#pragma once

#include "platform/Types.h"

#include <memory>
#include <vector>

// One endpoint with one token kind under an address.
class CContentEndpointRecord
{
public:
    CContentEndpointRecord(BYTE endpoint, BYTE tokenKind, int length, BYTE handshakeKind);

    BYTE GetEndpoint() const { return m_nEndpoint; }
    // 0 none, 1 SETUP, 2 IN, 3 OUT, 4 other.
    BYTE GetTokenKind() const { return m_nTokenKind; }
    int GetLargestLength() const { return m_nLargestLength; }
    // The handshake kinds seen, each once, in the order first seen.
    const std::vector<BYTE>& GetHandshakeKinds() const { return m_handshakeKinds; }

    // Lists the kind once and keeps the larger length.
    void Add(BYTE handshakeKind, int length);

private:
    BYTE m_nEndpoint;
    BYTE m_nTokenKind;
    int m_nLargestLength;
    std::vector<BYTE> m_handshakeKinds;
};

// One device address with its endpoint records, in the order first added.
class CContentAddressRecord
{
public:
    explicit CContentAddressRecord(BYTE address) : m_nAddress(address) {}

    BYTE GetAddress() const { return m_nAddress; }
    int GetCount() const { return static_cast<int>(m_endpoints.size()); }
    // nullptr outside 0 to count - 1.
    const CContentEndpointRecord* GetAt(int i) const;
    // The first record of the endpoint and token kind; nullptr when none.
    CContentEndpointRecord* Find(BYTE endpoint, BYTE tokenKind);
    // The first record of the endpoint, any token kind; nullptr when none.
    const CContentEndpointRecord* FindEndpoint(BYTE endpoint) const;
    CContentEndpointRecord& Append(BYTE endpoint, BYTE tokenKind, int length, BYTE handshakeKind);

private:
    BYTE m_nAddress;
    std::vector<std::unique_ptr<CContentEndpointRecord>> m_endpoints;
};

class CPageContentIndex
{
public:
    static constexpr BYTE kOutsideAddress = 128;
    static constexpr BYTE kOutsideEndpoint = 16;
    static constexpr BYTE kOtherHandshake = 6;
    static constexpr BYTE kNoHandshake = 5;
    static constexpr BYTE kOtherToken = 4;
    static constexpr int kHandshakeKinds = 7;

    // Records one transaction (or, under address 128 and endpoint 16, an
    // item outside transactions).
    void Add(BYTE address, BYTE endpoint, int handshake, BYTE tokenKind, int length);

    int GetCount() const { return static_cast<int>(m_addresses.size()); }
    // nullptr outside 0 to count - 1.
    const CContentAddressRecord* GetAt(int i) const;
    // TRUE when the page holds an item outside transactions or any data
    // length other than 0.
    BOOL HasData() const;
    // For the first record of the address and then of the endpoint (any
    // token kind): its largest length (0 when none), and whether it saw a
    // handshake other than none.
    int GetLargestLength(BYTE address, BYTE endpoint) const;
    BOOL HasHandshake(BYTE address, BYTE endpoint) const;

    // The handshake value's position in the table ACK 2, NAK 10, STALL 14,
    // NYET 6, ERR 12, none 0; 6 when it is not there.
    static BYTE HandshakeKind(int handshake);

private:
    const CContentEndpointRecord* findEndpoint(BYTE address, BYTE endpoint) const;

    std::vector<std::unique_ptr<CContentAddressRecord>> m_addresses;
};
