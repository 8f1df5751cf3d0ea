// Discovery of the boards on the local network: a small UDP protocol of the
// boards. A search request is broadcast from the chosen adapter to port
// 30655; boards answer on port 30654 with their product id, MAC, alias and
// busy state. A board is later sent the address chosen for it (set-address
// request, acknowledged by the board).
//
// Everything a datagram says is checked before it is used: the length of its
// form, its checksum, the vendor, the requesting adapter's address it
// echoes, its type, and for an acknowledgement the MAC of the board that was
// addressed. The protocol has no authentication: boards are to be used on
// trusted networks only.
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

class CZEMIpAddressProvider;

// Result codes of discovery.
constexpr DWORD ZEM_ETH_E_SHORT_SEND = 1;   // also: no acknowledgement / a wait that saw no socket
constexpr DWORD ZEM_ETH_E_PROVIDER = 8;     // the address assignment could not start
constexpr DWORD ZEM_ETH_E_MODE = 11;        // a search mode above 254
constexpr DWORD ZEM_ETH_E_SOCKET = 12;

class CZEMEthernetScanner
{
public:
    static constexpr WORD kRequestPort = 30655;
    static constexpr WORD kReplyPort = 30654;
    static constexpr int kRequestSize = 24;
    static constexpr int kReplySize = 76;
    static constexpr int kShortReplySize = 24;

    struct Board
    {
        BYTE mac[6] = {};
        WORD productId = 0;
        BYTE state = 0;  // 0 free, 1 busy
        char alias[20] = {};
    };

    CZEMEthernetScanner();
    ~CZEMEthernetScanner();
    CZEMEthernetScanner(const CZEMEthernetScanner&) = delete;
    CZEMEthernetScanner& operator=(const CZEMEthernetScanner&) = delete;

    // Starts the address assignment with the search mode: 0, 8 or 11.
    DWORD Open();
    DWORD Close();
    int IsOpen() const { return m_open; }
    DWORD Search();
    int GetCount() const { return static_cast<int>(m_boards.size()); }
    WORD GetProductId(int index) const;
    int IsBusy(int index) const;
    void GetMacAddress(int index, BYTE mac[6]) const;
    void GetAliasName(int index, char alias[20]) const;
    // Sends the board of the last search its address: 0 acknowledged, 1
    // never acknowledged, 12 a socket error.
    DWORD SetIpAddress(int index, DWORD ip);
    // Stores the mode and starts the address assignment again with it.
    DWORD SetEthernetSearchMode(BYTE mode);
    BYTE GetEthernetSearchMode() const { return m_searchMode; }

    // The wait for the answers of each search pass and of each set-address
    // attempt (200 ms, however many datagrams arrive meanwhile), and the
    // set-address attempts (50).
    void SetSocketTimeout(DWORD ms) { m_timeoutMs = ms; }
    void SetAddressAttempts(int attempts) { m_addressAttempts = attempts; }

    // The checksum of the discovery packets: 16-bit little-endian words
    // added, folded twice, not complemented.
    static WORD Checksum(const BYTE* bytes, int length);

private:
    DWORD OpenSockets();
    void CloseSockets();
    // Receives datagrams for one socket time-out; keeps the valid ones that
    // `keep` accepts. 0, 1 or 12; `keep` answering true ends the wait early.
    template <typename Keep>
    DWORD ReceiveValid(Keep keep);
    bool IsValid(BYTE* packet, int length) const;
    DWORD SendRequest(const BYTE* request);
    void RemoveDuplicates();

    int m_open = 0;
    std::vector<Board> m_boards;
    DWORD m_timeoutMs = 200;
    int m_addressAttempts = 50;
    int m_send = -1;
    int m_receive = -1;
    CZEMIpAddressProvider* m_provider = nullptr;
    BYTE m_searchMode = 0;
    std::vector<std::vector<BYTE>> m_replies;
    int m_socketsOpen = 0;
    DWORD m_adapterIp = 0;
};
