// CEndpointConfig: what the program knows about the endpoints of a trace's
// devices, so that the non-control transfers of the trace can be assembled:
// per (device address, endpoint, direction) the endpoint's type (1
// isochronous, 2 bulk, 3 interrupt), maximum packet size, whether each
// interrupt transaction is a transfer of its own, and whether the entry
// takes part in lookups; plus the devices whose transfers are not broken
// by traffic on their other non-interrupt endpoints.
//
// Lookups use the first entry that matches address, endpoint and
// direction; entries may repeat a key.
#pragma once

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CArchive;
class CTraceInventory;

class CEndpointConfig : public CObject
{
public:
    static constexpr BYTE kTypeIsochronous = 1;
    static constexpr BYTE kTypeBulk = 2;
    static constexpr BYTE kTypeInterrupt = 3;
    static constexpr BYTE kTypeNone = 255;
    static constexpr WORD kSchemaVersion = 4;

    CEndpointConfig() = default;
    ~CEndpointConfig() override = default;
    CEndpointConfig(const CEndpointConfig&) = delete;
    CEndpointConfig& operator=(const CEndpointConfig&) = delete;

    void RemoveAll();
    void AddEntry(BYTE address, BYTE endpoint, BYTE direction, BYTE type, WORD maxPacketSize, BOOL single,
                  BOOL active);
    int GetCount() const { return static_cast<int>(m_addresses.GetSize()); }
    // TRUE when entries exist but their directions were not stored (a
    // configuration read from a record older than version 3).
    BOOL LacksDirections() const
    {
        return m_addresses.GetSize() > 0 && m_directions.GetSize() == 0 ? TRUE : FALSE;
    }

    // Type of the first matching active entry; 255 when none.
    BYTE GetType(int address, int endpoint, int direction) const;
    // Maximum packet size of the first matching active entry; 255 when none.
    int GetMaxPacketSize(int address, int endpoint, int direction) const;
    // Single-transaction flag of the first matching entry, active or not.
    BOOL IsSingleTransaction(int address, int endpoint, int direction) const;
    // Whether any entry, active or not, matches the key.
    BOOL Contains(int address, int endpoint, int direction) const;
    // Active flag of the first matching entry; FALSE when none.
    BOOL IsActive(int address, int endpoint, int direction) const;
    // Type of the first matching entry, active or not; -1 when none.
    int FindType(int address, int endpoint, int direction) const;
    // Maximum packet size of the first matching entry, active or not; 255
    // when none.
    int FindMaxPacketSize(int address, int endpoint, int direction) const;
    // Set the field of the first matching entry; TRUE when one was found.
    BOOL SetType(int address, int endpoint, int direction, BYTE type);
    BOOL SetMaxPacketSize(int address, int endpoint, int direction, WORD size);
    BOOL SetSingleTransaction(int address, int endpoint, int direction, BOOL single);
    // Sets the active flag of every entry of the address; the entry count.
    int SetActiveForAddress(int address, BOOL active);
    // Removes entry i (the no-break list stays); nothing out of range.
    void RemoveAt(int i);
    // Overwrites entry i (its active flag stays); nothing out of range.
    void SetEntry(int i, BYTE address, BYTE endpoint, BYTE direction, BYTE type, WORD maxPacketSize, BOOL single);
    // Entry i. Out of range: address, endpoint and type 255, size 0xFFFF,
    // single and active 0, the direction left as it was.
    void GetEntry(int i, BYTE& address, BYTE& endpoint, BYTE& direction, BYTE& type, WORD& maxPacketSize,
                  BOOL& single, BOOL& active) const;
    // The transfer kind of the first matching entry of type 1 to 3, as the
    // decoding language names it: 3 isochronous, 1 bulk, 2 interrupt; -1
    // when none.
    int GetTransferKind(int address, int endpoint, int direction) const;
    // TRUE when the inventory does not hold the endpoint (address, endpoint)
    // or an active entry gives it a type.
    BOOL IsEndpointAssigned(int address, int endpoint, int direction) const;

    // Replaces every array by a copy of the other configuration's and takes
    // over its inventory.
    void CopyFrom(const CEndpointConfig& other);
    // TRUE when both hold the same entries (same count; every entry of
    // other finds here the same type and size among the active entries and
    // the same single and active flags) and the same no-break addresses.
    BOOL Compare(const CEndpointConfig& other) const;
    BOOL IsDifferent(const CEndpointConfig& other) const { return Compare(other) ? FALSE : TRUE; }

    // On: appends the address (no duplicate test); off: removes every
    // occurrence.
    void SetNoBreakAddress(BYTE address, BOOL on);
    BOOL IsNoBreakAddress(int address) const;

    // The inventory whose endpoints decide which devices are complete (not
    // owned).
    void SetInventory(const CTraceInventory* inventory)
    {
        m_pInventory = inventory;
        m_bCompleteValid = FALSE;
    }
    const CTraceInventory* GetInventory() const { return m_pInventory; }
    // An address is complete when the inventory holds at least one endpoint
    // 1 to 15 of it in direction IN or OUT and each such endpoint has an
    // active entry.
    BOOL IsCompleteDevice(int address) const;
    // Whether the address of any entry is complete; cached until a change.
    BOOL HasCompleteDevice() const;
    // For each address of the list appends 1 when it is complete, else 0;
    // TRUE when at least one is complete (FALSE for an empty list).
    BOOL CheckAddresses(const CByteArray& addresses, CByteArray& complete) const;
    // Removes, last entry first, every entry whose endpoint the inventory
    // does not hold in the entry's direction.
    void RemoveAbsentEndpoints();

    // Version 4: addresses, endpoints, types (byte arrays), maximum packet
    // sizes (word array), single flags, no-break list, directions, active
    // flags (byte arrays).
    void Serialize(CArchive& ar) override;

private:
    // The first entry matching the key (only active ones with activeOnly);
    // -1 when none.
    int find(int address, int endpoint, int direction, bool activeOnly) const;
    // Entries that every entry array holds.
    int entryCount() const;
    void changed() { m_bCompleteValid = FALSE; }
    // Sets entry i of one of the entry arrays; FALSE for no entry.
    template <typename Array, typename Value>
    BOOL setField(int i, Array& values, Value value)
    {
        if (i < 0)
            return FALSE;
        values[i] = value;
        changed();
        return TRUE;
    }

    CByteArray m_addresses;
    CByteArray m_endpoints;
    CByteArray m_types;
    CWordArray m_maxPacketSizes;
    CByteArray m_single;
    CByteArray m_directions;
    CByteArray m_active;
    CByteArray m_noBreak;
    const CTraceInventory* m_pInventory = nullptr;
    mutable BOOL m_bComplete = FALSE;
    mutable BOOL m_bCompleteValid = FALSE;
};
