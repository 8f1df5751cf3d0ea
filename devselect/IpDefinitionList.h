// The network addresses defined for Ethernet boards: how the boards get
// their addresses (automatically, or the listed ones) and one record per
// board MAC with the board's address and that of its second board.
#pragma once

#include "platform/Object.h"
#include "platform/Types.h"

#include <vector>

class CArchive;
class CZEMDeviceManager;

struct SIpDefinition
{
    BYTE mac[6] = {};
    DWORD first = 0;   // lowest byte = first number of the dotted form
    DWORD second = 0;  // the second board of a dual board; 0 when not required
};

class CIpDefinitionList : public CObject
{
public:
    // The address method under which the boards obtain their addresses
    // themselves; any other value means the listed addresses.
    static constexpr DWORD kAutomatic = 1;

    CIpDefinitionList() = default;
    ~CIpDefinitionList() override = default;

    DWORD GetMethod() const { return m_method; }
    void SetMethod(DWORD method) { m_method = method; }
    DWORD GetReserved() const { return m_reserved; }

    // The index of the record of mac (-1 when none) and its two addresses
    // (left as they were when none).
    int Find(const BYTE* mac, DWORD* first = nullptr, DWORD* second = nullptr) const;
    // Updates the record of mac (0) or appends one (1).
    int SetAddresses(const BYTE* mac, DWORD first, DWORD second);
    // The device manager's Ethernet search mode: 8 (automatic) or 0 (manual).
    void ApplySearchMode(CZEMDeviceManager& dm) const;
    // Whether one of the first n records holds address as its first or
    // second address.
    bool IsAddressListed(int n, DWORD address) const;

    int GetCount() const { return static_cast<int>(m_records.size()); }
    const SIpDefinition& GetAt(int i) const { return m_records[static_cast<size_t>(i)]; }
    void RemoveAll() { m_records.clear(); }

    // Method, reserved word, record count and the records (MAC, first and
    // second address; an address an earlier record holds is stored as 0).
    // Loading appends the records to those held.
    void Serialize(CArchive& ar) override;

private:
    DWORD m_method = 0;
    DWORD m_reserved = 0;
    std::vector<SIpDefinition> m_records;
};
