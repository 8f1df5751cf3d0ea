// CSplitsFilterData: the trace filter settings. Hide flags per device
// address (0 to 127) and endpoint (0 to 15), per packet field, per bus speed
// and analyzer port, and per item kind (SOFs, non-data packets, keep-alive,
// end-of-packet and chirp or SE0 events, NAKed, IN, OUT, SETUP and
// non-split transactions), with the tests the trace applies.
//
// Every flag is a 32-bit word: 0 shown, any other value hidden; the setters
// store what they are given.
#pragma once

#include "app/model/ViewFilter.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CArchive;
class CTraceInventory;

class CSplitsFilterData : public CObject, public IViewFilter
{
    DECLARE_DYNCREATE(CSplitsFilterData)
public:
    static constexpr int kAddressCount = 128;
    static constexpr int kEndpointCount = 16;
    static constexpr int kFieldCount = 28;
    // The version this object writes, and the size of its stored form.
    static constexpr int kVersion = 2;
    static constexpr UINT kStoredSize = 8380;

    // Version 2, every flag 0 but the reserved word (1), no inventory.
    CSplitsFilterData();
    ~CSplitsFilterData() override = default;
    CSplitsFilterData(const CSplitsFilterData& other);
    // Copies the version and every flag; the inventory is not copied.
    CSplitsFilterData& operator=(const CSplitsFilterData& other);

    // The trace whose contents the filter consults (not owned).
    void SetInventory(CTraceInventory* inventory) { m_pInventory = inventory; }
    CTraceInventory* GetInventory() const { return m_pInventory; }

    // --- stored form ---------------------------------------------------------------

    // Storing writes version 2: the version, 128, the 2048 endpoint flags,
    // the EOPs flag, 28, the field flags, then the speed, port and kind
    // flags. Loading reads versions 0 to 2 (above 2 as 2, below 0 as 0);
    // when the non-data flag comes back set the SOFs flag is set too. A form
    // that ends early or whose counts go past the flags this object holds
    // throws CArchiveException and leaves the object unchanged.
    void Serialize(CArchive& ar) override;

    // Outcome of reading a settings file.
    enum class LoadResult
    {
        Loaded,
        NotOpened,  // missing or unreadable: the object is unchanged
        Damaged,    // short or malformed: the object is unchanged
    };
    // Read and write the stored form as a whole file (4096-byte archive
    // buffer). Saving gives false when the file cannot be written.
    LoadResult LoadFromFile(const char* path);
    bool SaveToFile(const char* path) const;

    // --- tests (0: not hidden) ----------------------------------------------------

    // The flag word; 0 for an address above 127 or an endpoint above 15.
    DWORD IsEndpointFiltered(BYTE address, BYTE endpoint) const;
    // 1 when every endpoint of the address is hidden; with an inventory only
    // the endpoints it holds count (none held gives 1). 0 for an address
    // above 127.
    DWORD IsDeviceFiltered(BYTE address, const CTraceInventory* inventory) const;
    // 1 as soon as one endpoint of the address (present in the inventory,
    // when one is given) is hidden. 0 for an address above 127.
    DWORD IsAnyEndpointFiltered(BYTE address, const CTraceInventory* inventory) const;
    // The flag word of speed 0, 1 or 2; 0 for any other value.
    DWORD IsSpeedFiltered(BYTE speed) const;
    // 1 or 2 when that port is hidden; 0 otherwise and for other ports.
    DWORD IsPortFiltered(BYTE port) const;
    // 1 when packets of the PID are hidden: the data PIDs (3, 7, 11, 15)
    // never; SOF by the SOF or the non-data flag; every other value by the
    // non-data flag.
    DWORD IsPacketFiltered(int pid) const;
    // The flag that hides a bus event: chirps and SE0 (7, 26, 27, 28),
    // keep-alives (12), end of packet (1, 5, 9, 13); 0 for other codes.
    // With isKind the argument is an event kind (0 end of packet, 5
    // keep-alive, 7 chirp; other kinds are never hidden).
    DWORD IsBusEventFiltered(int code, BOOL isKind = FALSE) const;
    // 1 when transactions of the type (0 to 27) are hidden by the IN, OUT,
    // SETUP or non-split flags; 0 for 20 (a lone item) and above 27. NAKed
    // transactions are tested apart (GetHideNAKedTransactions).
    DWORD IsTransactionTypeFiltered(UINT type) const;
    // The flag word that hides a packet field (0 to 27; 22 the protocol
    // errors, 27 the idle time); 0 for other ids.
    DWORD IsFieldHidden(int id) const { return id >= 0 && id < kFieldCount ? m_dwFields[id] : 0; }
    // The view settings' questions (IViewFilter).
    BOOL HidesField(int id) const override { return IsFieldHidden(id) ? TRUE : FALSE; }
    BOOL HidesBusEvent(int code) const override { return IsBusEventFiltered(code) ? TRUE : FALSE; }
    void SetFieldHidden(int id, DWORD hide)
    {
        if (id >= 0 && id < kFieldCount)
            m_dwFields[id] = hide;
    }
    // 1 when these settings hide something the trace of the inventory holds
    // (with includeFields also when a packet field is hidden).
    DWORD HidesAnythingPresent(BOOL includeFields, const CTraceInventory* inventory) const;
    // 1 when both settings hide the same things within the trace of this
    // object's inventory (which must be set): only the flags of what that
    // trace holds are compared, field flags not at all.
    DWORD IsSameEffect(const CSplitsFilterData& other) const;
    DWORD DiffersInEffect(const CSplitsFilterData& other) const { return IsSameEffect(other) ? 0 : 1; }

    // --- flags --------------------------------------------------------------------

    DWORD GetHideSOFs() const { return m_dwSofs; }
    void SetHideSOFs(DWORD v) { m_dwSofs = v; }
    DWORD GetHideKeepAlives() const { return m_dwKeepAlives; }
    void SetHideKeepAlives(DWORD v) { m_dwKeepAlives = v; }
    DWORD GetHideEOPs() const { return m_dwEops; }
    void SetHideEOPs(DWORD v) { m_dwEops = v; }
    DWORD GetHideChirps() const { return m_dwChirps; }
    void SetHideChirps(DWORD v) { m_dwChirps = v; }
    DWORD GetHideNonDataPackets() const { return m_dwNonData; }
    void SetHideNonDataPackets(DWORD v) { m_dwNonData = v; }
    DWORD GetHideNAKedTransactions() const { return m_dwNaked; }
    void SetHideNAKedTransactions(DWORD v) { m_dwNaked = v; }
    DWORD GetHideInTransactions() const { return m_dwIn; }
    void SetHideInTransactions(DWORD v) { m_dwIn = v; }
    DWORD GetHideOutTransactions() const { return m_dwOut; }
    void SetHideOutTransactions(DWORD v) { m_dwOut = v; }
    DWORD GetHideSetupTransactions() const { return m_dwSetup; }
    void SetHideSetupTransactions(DWORD v) { m_dwSetup = v; }
    DWORD GetHideNonSplitTransactions() const { return m_dwNonSplit; }
    void SetHideNonSplitTransactions(DWORD v) { m_dwNonSplit = v; }

    // TRUE when any hide flag differs from the other filter's (the
    // inventory link is not compared).
    BOOL IsDifferent(const CSplitsFilterData& other) const;

    // Speeds 0 to 2 and ports 1 and 2; other values are ignored.
    void SetSpeedFiltered(BYTE speed, BOOL hide);
    void SetPortFiltered(BYTE port, BOOL hide);
    // Addresses 0 to 127, endpoints 0 to 15; others are ignored.
    void SetEndpointFiltered(BYTE address, BYTE endpoint, BOOL hide);
    // All 16 endpoints of the address.
    void SetDeviceFiltered(BYTE address, BOOL hide);

private:
    void copyFrom(const CSplitsFilterData& other);

    int m_nVersion = 2;
    DWORD m_dwEndpoints[kAddressCount][kEndpointCount] = {};
    DWORD m_dwFields[kFieldCount] = {};
    DWORD m_dwHighSpeed = 0;
    DWORD m_dwFullSpeed = 0;
    DWORD m_dwLowSpeed = 0;
    DWORD m_dwPort1 = 0;
    DWORD m_dwPort2 = 0;
    DWORD m_dwSofs = 0;
    DWORD m_dwKeepAlives = 0;
    DWORD m_dwEops = 0;
    DWORD m_dwChirps = 0;
    DWORD m_dwNonData = 0;
    DWORD m_dwNaked = 0;
    DWORD m_dwIn = 0;
    DWORD m_dwOut = 0;
    DWORD m_dwSetup = 0;
    DWORD m_dwNonSplit = 0;
    DWORD m_dwReserved = 1;
    CTraceInventory* m_pInventory = nullptr;
};
