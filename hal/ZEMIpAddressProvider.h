// Address assignment for Ethernet boards: before a connection the computer
// chooses an IPv4 address for the board, which the discovery protocol then
// sends to the board. The provider (a process-wide singleton) combines up to
// three strategies: a fixed table file (IpTable.cfg), a DHCP client that asks
// the network's DHCP server for a lease on the board's behalf, and a picker
// of free addresses in the adapter's subnet. Every candidate is probed for a
// conflict (another station answering for it).
//
// Modes: 0 manual (no strategy), 1, 2 and 4 (DHCP client, then the picker),
// 8 (the table first, then as 1). Addresses are in network byte order.
//
// The DHCP client needs the privilege for UDP ports 67 and 68: without it the
// provider says so once (GetNote) and the table and picker go on alone.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

class CZemIpHlpApi;

// Result codes of address assignment.
constexpr DWORD ZEM_IPA_E_NOT_INITIALIZED = 80;  // also an unknown mode
constexpr DWORD ZEM_IPA_E_ADAPTER = 81;          // the adapter information cannot be read
constexpr DWORD ZEM_IPA_E_NO_FREE_ADDRESS = 82;
constexpr DWORD ZEM_IPA_E_DHCP_SOCKETS = 14;
constexpr DWORD ZEM_IPA_E_DHCP_NO_ADDRESS = 15;  // acknowledged without an address
constexpr DWORD ZEM_IPA_E_DHCP_FAILED = 16;      // no offer or acknowledgement in time
constexpr DWORD ZEM_IPA_E_IN_USE = 18;           // another MAC answers for the address

class CZEMIpAssignStrategy
{
public:
    virtual ~CZEMIpAssignStrategy() = default;
    virtual DWORD Init(CZemIpHlpApi* helper) = 0;
    virtual DWORD Stop() = 0;
    virtual DWORD GetAddress(DWORD* ip, const BYTE* mac, int* leased, DWORD* leaseServer) = 0;
};

// IpTable.cfg of a folder, read when an address is first asked for. Lines
// "MAC-address-anything": the MAC as 12 upper-case hexadecimal digits.
class CZEMIpTableStrategy : public CZEMIpAssignStrategy
{
public:
    // folder(): the file's folder at the time (empty: none yet).
    explicit CZEMIpTableStrategy(std::function<std::string()> folder) : m_folder(std::move(folder)) {}
    DWORD Init(CZemIpHlpApi* helper) override;
    DWORD Stop() override;
    // ip 0xFFFFFFFF when no line names the board.
    DWORD GetAddress(DWORD* ip, const BYTE* mac, int* leased, DWORD* leaseServer) override;

private:
    void Load();

    std::function<std::string()> m_folder;
    bool m_initialized = false;
    bool m_loaded = false;
    std::vector<std::string> m_macs;
    std::vector<std::string> m_addresses;
};

class CZEMFreeIpPicker : public CZEMIpAssignStrategy
{
public:
    DWORD Init(CZemIpHlpApi* helper) override;
    DWORD Stop() override { return 0; }
    DWORD GetAddress(DWORD* ip, const BYTE* mac, int* leased, DWORD* leaseServer) override;
    // The addresses found unusable so far.
    const std::vector<DWORD>& Unusable() const { return m_unusable; }

private:
    bool Accept(DWORD hostOrder, const BYTE* mac);

    bool m_initialized = false;
    CZemIpHlpApi* m_helper = nullptr;
    std::vector<DWORD> m_unusable;  // network order
    std::mt19937 m_random{std::random_device{}()};
};

// What a DHCP server gave one board.
struct SZemDhcpLease
{
    DWORD xid = 0;
    DWORD yiaddr = 0;
    DWORD siaddr = 0;
    BYTE subnetMask[4] = {};
    BYTE router[4] = {};
    BYTE dns[4] = {};
    char domainName[255] = {};
    BYTE leaseTime[4] = {};  // network order
    BYTE messageType = 0;
    BYTE serverId[4] = {};

    DWORD LeaseSeconds() const;
    DWORD ServerId() const;
};

// One client serves every board, one exchange at a time; the leases are
// kept per board and renewed by a thread of the client before they run out.
class CZEMDhcpClient : public CZEMIpAssignStrategy
{
public:
    CZEMDhcpClient();
    ~CZEMDhcpClient() override;

    // Opens the sockets: 0, or 14 (the note tells why).
    DWORD Init(CZemIpHlpApi* helper) override;
    // Ends the renewal thread; the sockets stay open until the client goes.
    DWORD Stop() override;
    // A lease for the board: 0 (leased 1, the server identifier), 15 or 16.
    DWORD GetAddress(DWORD* ip, const BYTE* mac, int* leased, DWORD* leaseServer) override;
    // Renews the board's lease (asks the server again and reads its answer);
    // without a kept lease a whole exchange runs.
    DWORD Renew(const BYTE* mac);
    // Gives the lease back: 1 when the whole message was sent, else 0.
    int Release(DWORD ip, const BYTE* mac, DWORD leaseServer);

    // The lease kept for a board; false when there is none.
    bool GetLease(const BYTE* mac, SZemDhcpLease& out) const;
    // Why Init failed, in the user's words (empty when it did not).
    CString GetNote() const { return m_note; }
    // How long each reply is waited for (3000 ms).
    void SetReplyTimeout(DWORD ms) { m_replyTimeoutMs = ms; }
    // The pauses between attempts (1000 ms) and before taking an empty
    // acknowledgement again (300 ms) go through vantrel::Pause.

    static constexpr int kPacketSize = 548;

private:
    struct Kept
    {
        SZemDhcpLease lease;
        std::chrono::steady_clock::time_point renewAt;
    };

    // One lease acquisition (DISCOVER, REQUEST; DECLINE of a conflicting
    // address). 0, 16, or -1 when the address was declined (try again).
    int RunExchange(const BYTE* mac, bool renewMode, SZemDhcpLease& lease);
    // REQUEST of the kept lease and its acknowledgement.
    bool RenewLease(const BYTE* mac, SZemDhcpLease& lease);
    void Build(BYTE type, const BYTE* mac, DWORD xid, const SZemDhcpLease* lease, DWORD ciaddr);
    bool Send();
    // Waits for the reply of the current xid and type for mac.
    bool Receive(BYTE expectedType, const BYTE* mac, SZemDhcpLease& lease);
    DWORD NewXid();
    void StartRenewals();
    void RenewalLoop();

    CZemIpHlpApi* m_helper = nullptr;
    int m_rx = -1;
    int m_tx = -1;
    bool m_initialized = false;
    CString m_note;
    DWORD m_replyTimeoutMs = 3000;
    DWORD m_xid = 0;
    BYTE m_send[kPacketSize] = {};
    std::mt19937 m_random{std::random_device{}()};

    // One exchange at a time.
    std::mutex m_exchangeMutex;
    // The leases, by the board's MAC.
    mutable std::mutex m_leaseMutex;
    std::condition_variable m_wake;
    std::map<std::string, Kept> m_leases;
    bool m_stop = false;
    std::thread m_renewal;
};

class CZEMIpAddressProvider
{
public:
    static CZEMIpAddressProvider* GetInstance();
    static void DestroyInstance();
    static bool IsStarted();

    // The folder of IpTable.cfg (the device manager's configuration folder).
    static void SetTableFolder(const CString& folder);

    DWORD Init();
    // 0, or 80 for an unknown mode; a DHCP client that cannot open its
    // sockets is left out with a note.
    DWORD Start(BYTE mode);
    DWORD Stop();
    // The address for a board: 0, 18 (another station answers for it), or
    // the strategies' failure.
    DWORD GetAddress(DWORD* ip, const BYTE* mac, int* leased, DWORD* leaseServer);
    BYTE GetMode() const { return m_mode; }
    // Null when the mode has none or it could not open its sockets.
    CZEMDhcpClient* GetDhcpClient() const { return m_dhcpEnabled ? m_dhcp.get() : nullptr; }
    CZEMFreeIpPicker* GetPicker() const { return m_picker.get(); }
    // A note for the user about a strategy left out (empty when none).
    CString GetNote() const { return m_note; }
    DWORD GetAdapterIp() const { return m_adapterIp; }

private:
    CZEMIpAddressProvider() = default;

    DWORD m_adapterIp = 0;
    BYTE m_mode = 8;
    CZemIpHlpApi* m_helper = nullptr;
    std::unique_ptr<CZEMFreeIpPicker> m_picker;
    std::unique_ptr<CZEMDhcpClient> m_dhcp;
    bool m_dhcpEnabled = false;
    std::unique_ptr<CZEMIpTableStrategy> m_table;
    CString m_note;
};
