/*
 * Keeps the endpoint table as parallel arrays, where one index across all of them makes up one
 * entry, and answers questions by address, endpoint and direction. Key lookups stop at
 * entryCount(), so arrays of unequal length are not read past the shortest one. Each edit ends in
 * changed(), which drops the cached answer of HasCompleteDevice(). Completeness and assignment
 * combine the table with the inventory pointer, which is borrowed and may be null. Serialize()
 * reads the older record layouts too and fills in flags they did not store.
 */
#include "app/exerciser/EndpointConfig.h"

#include "app/capture/TraceInventory.h"
#include "platform/Archive.h"

// The inventory pointer stays, so a configuration that Serialize() clears and reloads keeps its
// inventory.
void CEndpointConfig::RemoveAll()
{
    m_addresses.RemoveAll();
    m_endpoints.RemoveAll();
    m_types.RemoveAll();
    m_maxPacketSizes.RemoveAll();
    m_single.RemoveAll();
    m_directions.RemoveAll();
    m_active.RemoveAll();
    m_noBreak.RemoveAll();
    changed();
}

// One element goes onto each entry array, so that an index keeps meaning the same entry in all of
// them. A repeated key is accepted; where both entries qualify for a lookup, the earlier one wins.
void CEndpointConfig::AddEntry(BYTE address, BYTE endpoint, BYTE direction, BYTE type, WORD maxPacketSize,
                               BOOL single, BOOL active)
{
    m_addresses.Add(address);
    m_endpoints.Add(endpoint);
    m_types.Add(type);
    m_maxPacketSizes.Add(maxPacketSize);
    m_single.Add(single ? 1 : 0);
    m_directions.Add(direction);
    m_active.Add(active ? 1 : 0);
    changed();
}

int CEndpointConfig::entryCount() const
{
    // The arrays of a configuration read from an old file may be shorter
    // than the address array: only entries every array holds are looked at.
    INT_PTR n = m_addresses.GetSize();
    // With 4 addresses and an empty direction array the minimum is 0: every key lookup misses
    // although GetCount() still answers 4.
    for (const INT_PTR size : {m_endpoints.GetSize(), m_types.GetSize(), m_maxPacketSizes.GetSize(),
                               m_single.GetSize(), m_directions.GetSize(), m_active.GetSize()})
        n = size < n ? size : n;
    return static_cast<int>(n);
}

// With activeOnly an inactive match is passed over and the scan goes on. If entries 0 and 1 share
// a key and only entry 1 is active, the result is 1 with activeOnly and 0 without.
int CEndpointConfig::find(int address, int endpoint, int direction, bool activeOnly) const
{
    const INT_PTR n = entryCount();
    for (INT_PTR i = 0; i < n; ++i) {
        if (m_addresses[i] == address && m_endpoints[i] == endpoint && m_directions[i] == direction &&
            (!activeOnly || m_active[i]))
            return static_cast<int>(i);
    }
    return -1;
}

BYTE CEndpointConfig::GetType(int address, int endpoint, int direction) const
{
    const int i = find(address, endpoint, direction, true);
    return i < 0 ? kTypeNone : m_types[i];
}

// A stored size of 255 looks the same as the answer for no entry. Contains() tells whether the key
// exists, but it counts inactive entries as well.
int CEndpointConfig::GetMaxPacketSize(int address, int endpoint, int direction) const
{
    const int i = find(address, endpoint, direction, true);
    return i < 0 ? 255 : m_maxPacketSizes[i];
}

BOOL CEndpointConfig::IsSingleTransaction(int address, int endpoint, int direction) const
{
    const int i = find(address, endpoint, direction, false);
    return i >= 0 && m_single[i] ? TRUE : FALSE;
}

BOOL CEndpointConfig::Contains(int address, int endpoint, int direction) const
{
    return find(address, endpoint, direction, false) >= 0 ? TRUE : FALSE;
}

BOOL CEndpointConfig::IsActive(int address, int endpoint, int direction) const
{
    const int i = find(address, endpoint, direction, false);
    return i >= 0 && m_active[i] ? TRUE : FALSE;
}

// The result is an int so that -1 stays distinct from every stored byte, including 255.
int CEndpointConfig::FindType(int address, int endpoint, int direction) const
{
    const int i = find(address, endpoint, direction, false);
    return i < 0 ? -1 : m_types[i];
}

int CEndpointConfig::FindMaxPacketSize(int address, int endpoint, int direction) const
{
    const int i = find(address, endpoint, direction, false);
    return i < 0 ? 255 : m_maxPacketSizes[i];
}

// Changes the entry that FindType() reads. GetType() skips inactive entries, so with a repeated
// key it may read a later one.
BOOL CEndpointConfig::SetType(int address, int endpoint, int direction, BYTE type)
{
    return setField(find(address, endpoint, direction, false), m_types, type);
}

BOOL CEndpointConfig::SetMaxPacketSize(int address, int endpoint, int direction, WORD size)
{
    return setField(find(address, endpoint, direction, false), m_maxPacketSizes, size);
}

BOOL CEndpointConfig::SetSingleTransaction(int address, int endpoint, int direction, BOOL single)
{
    return setField(find(address, endpoint, direction, false), m_single, static_cast<BYTE>(single ? 1 : 0));
}

int CEndpointConfig::SetActiveForAddress(int address, BOOL active)
{
    // Only the two arrays used here bound the loop, so entries without a stored direction are
    // switched too.
    for (INT_PTR i = 0; i < m_addresses.GetSize() && i < m_active.GetSize(); ++i) {
        if (m_addresses[i] == address)
            m_active[i] = active ? 1 : 0;
    }
    changed();
    return GetCount();
}

void CEndpointConfig::SetEntry(int i, BYTE address, BYTE endpoint, BYTE direction, BYTE type, WORD maxPacketSize,
                               BOOL single)
{
    if (i < 0 || i >= entryCount())
        return;
    m_addresses[i] = address;
    m_endpoints[i] = endpoint;
    m_directions[i] = direction;
    m_types[i] = type;
    m_maxPacketSizes[i] = maxPacketSize;
    m_single[i] = single ? 1 : 0;
    changed();
}

void CEndpointConfig::GetEntry(int i, BYTE& address, BYTE& endpoint, BYTE& direction, BYTE& type,
                               WORD& maxPacketSize, BOOL& single, BOOL& active) const
{
    if (i < 0 || i >= entryCount()) {
        address = 255;
        endpoint = 255;
        type = 255;
        maxPacketSize = 0xFFFF;
        single = FALSE;
        active = FALSE;
        return;
    }
    address = m_addresses[i];
    endpoint = m_endpoints[i];
    direction = m_directions[i];
    type = m_types[i];
    maxPacketSize = m_maxPacketSizes[i];
    single = m_single[i] ? TRUE : FALSE;
    active = m_active[i] ? TRUE : FALSE;
}

// Does not use find(), because a match whose type is outside 1 to 3 must not end the search. If
// the first match has type 255 and the second type 2, the result is 1. Inactive entries count.
int CEndpointConfig::GetTransferKind(int address, int endpoint, int direction) const
{
    const int n = entryCount();
    for (int i = 0; i < n; ++i) {
        if (m_addresses[i] != address || m_endpoints[i] != endpoint || m_directions[i] != direction)
            continue;
        switch (m_types[i]) {
        case kTypeIsochronous:
            return 3;
        case kTypeBulk:
            return 1;
        case kTypeInterrupt:
            return 2;
        default:
            break;
        }
    }
    return -1;
}

BOOL CEndpointConfig::IsEndpointAssigned(int address, int endpoint, int direction) const
{
    // Without an inventory there is no endpoint to ask about, so the answer is TRUE as well.
    if (!m_pInventory || !m_pInventory->IsEndpointPresent(address, endpoint))
        return TRUE;
    return GetType(address, endpoint, direction) != kTypeNone ? TRUE : FALSE;
}

void CEndpointConfig::RemoveAt(int i)
{
    if (i < 0 || i >= GetCount())
        return;
    // The range check above uses the address count, so a shorter array may not reach entry i; each
    // one is tested by itself. The word array has another type and is handled after the loop.
    for (CByteArray* a : {&m_addresses, &m_endpoints, &m_types, &m_single, &m_directions, &m_active}) {
        if (i < a->GetSize())
            a->RemoveAt(i);
    }
    if (i < m_maxPacketSizes.GetSize())
        m_maxPacketSizes.RemoveAt(i);
    changed();
}

void CEndpointConfig::CopyFrom(const CEndpointConfig& other)
{
    if (&other == this)
        return;
    m_addresses.Copy(other.m_addresses);
    m_endpoints.Copy(other.m_endpoints);
    m_types.Copy(other.m_types);
    m_maxPacketSizes.Copy(other.m_maxPacketSizes);
    m_single.Copy(other.m_single);
    m_directions.Copy(other.m_directions);
    m_active.Copy(other.m_active);
    m_noBreak.Copy(other.m_noBreak);
    m_pInventory = other.m_pInventory;
    changed();
}

// Entries are matched by key and not by index, so with unique keys a different order still
// compares equal.
BOOL CEndpointConfig::Compare(const CEndpointConfig& other) const
{
    if (GetCount() != other.GetCount() || m_noBreak.GetSize() != other.m_noBreak.GetSize())
        return FALSE;
    for (int i = 0; i < other.GetCount() && i < other.m_directions.GetSize(); ++i) {
        const int a = other.m_addresses[i];
        const int e = other.m_endpoints[i];
        const int d = other.m_directions[i];
        // Contains() catches an inactive entry of other without the single flag that is absent
        // here: the other four questions then give 255, 255, FALSE and FALSE on both sides.
        if (GetType(a, e, d) != other.GetType(a, e, d) || GetMaxPacketSize(a, e, d) != other.GetMaxPacketSize(a, e, d) ||
            IsSingleTransaction(a, e, d) != other.IsSingleTransaction(a, e, d) ||
            IsActive(a, e, d) != other.IsActive(a, e, d) || !Contains(a, e, d))
            return FALSE;
    }
    for (INT_PTR i = 0; i < other.m_noBreak.GetSize(); ++i) {
        if (!IsNoBreakAddress(other.m_noBreak[i]))
            return FALSE;
    }
    return TRUE;
}

void CEndpointConfig::SetNoBreakAddress(BYTE address, BOOL on)
{
    if (on) {
        m_noBreak.Add(address);
    } else {
        // Runs backwards because RemoveAt() moves the later elements down; going forwards would
        // skip the second of two adjacent occurrences.
        for (INT_PTR i = m_noBreak.GetSize() - 1; i >= 0; --i) {
            if (m_noBreak[i] == address)
                m_noBreak.RemoveAt(i);
        }
    }
    changed();
}

BOOL CEndpointConfig::IsNoBreakAddress(int address) const
{
    for (INT_PTR i = 0; i < m_noBreak.GetSize(); ++i) {
        if (m_noBreak[i] == address)
            return TRUE;
    }
    return FALSE;
}

BOOL CEndpointConfig::IsCompleteDevice(int address) const
{
    if (!m_pInventory || address < 0 || address > 127)
        return FALSE;
    bool any = false;
    // Endpoint 0 is left out: it is the control endpoint in USB, and this table serves non-control
    // transfers.
    for (int e = 1; e <= 15; ++e) {
        for (int direction = 1; direction <= 2; ++direction) {
            // The inventory's kinds: 2 IN, 3 OUT.
            if (!m_pInventory->IsEndpointDirectionPresent(address, e, direction + 1))
                continue;
            any = true;
            if (GetType(address, e, direction) == kTypeNone)
                return FALSE;
        }
    }
    // An address with no such endpoint in the inventory is not complete, though no endpoint of it
    // lacks an entry.
    return any ? TRUE : FALSE;
}

BOOL CEndpointConfig::HasCompleteDevice() const
{
    // Edits of the table and SetInventory() clear the valid flag. The inventory's own contents are
    // not watched, so a change there shows only after one of these.
    if (!m_bCompleteValid) {
        m_bComplete = FALSE;
        for (INT_PTR i = 0; i < m_addresses.GetSize() && !m_bComplete; ++i)
            m_bComplete = IsCompleteDevice(m_addresses[i]);
        m_bCompleteValid = TRUE;
    }
    return m_bComplete;
}

BOOL CEndpointConfig::CheckAddresses(const CByteArray& addresses, CByteArray& complete) const
{
    BOOL any = FALSE;
    for (INT_PTR i = 0; i < addresses.GetSize(); ++i) {
        const BOOL ok = IsCompleteDevice(addresses[i]);
        // Appends without clearing, so the flags line up with the addresses only if the caller
        // passes an empty array.
        complete.Add(ok ? 1 : 0);
        any = any || ok;
    }
    return any;
}

void CEndpointConfig::RemoveAbsentEndpoints()
{
    if (!m_pInventory)
        return;
    // Last entry first, so that RemoveAt() moves only entries already examined. Entries without a
    // stored direction are kept.
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (i >= m_directions.GetSize())
            continue;
        // The inventory's kinds: 2 IN, 3 OUT.
        const int kind = m_directions[i] == 1 ? 2 : 3;
        if (!m_pInventory->IsEndpointDirectionPresent(m_addresses[i], m_endpoints[i], kind))
            RemoveAt(i);
    }
}

void CEndpointConfig::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The order of the writes is the record format. The reading branch must follow it, and a
        // new field needs a higher version and its own test there.
        ar << kSchemaVersion;
        m_addresses.Serialize(ar);
        m_endpoints.Serialize(ar);
        m_types.Serialize(ar);
        m_maxPacketSizes.Serialize(ar);
        m_single.Serialize(ar);
        m_noBreak.Serialize(ar);
        m_directions.Serialize(ar);
        m_active.Serialize(ar);
        return;
    }
    // Clears first, so that an array the record does not hold ends up empty and keeps nothing from
    // the previous contents.
    RemoveAll();
    WORD version = 0;
    ar >> version;
    m_addresses.Serialize(ar);
    m_endpoints.Serialize(ar);
    m_types.Serialize(ar);
    m_maxPacketSizes.Serialize(ar);
    if (version != 0) {
        m_single.Serialize(ar);
    } else {
        // Version 0 has no single flags; each entry gets 1, one flag per stored packet size.
        m_single.SetSize(m_maxPacketSizes.GetSize());
        for (INT_PTR i = 0; i < m_single.GetSize(); ++i)
            m_single[i] = 1;
    }
    // The version tests add up: a version 2 record brings the no-break list but no directions, so
    // LacksDirections() is TRUE for it if it has entries.
    if (version > 1)
        m_noBreak.Serialize(ar);
    if (version > 2)
        m_directions.Serialize(ar);
    if (version > 3) {
        m_active.Serialize(ar);
    } else {
        // Records before version 4 have no active flags, so all their entries take part in
        // lookups.
        m_active.SetSize(m_addresses.GetSize());
        for (INT_PTR i = 0; i < m_active.GetSize(); ++i)
            m_active[i] = 1;
    }
    changed();
}
