// The maximum packet size of each endpoint of the emulated or driven
// devices, and a class code per device. An analyzer project's settings hold
// one; the exerciser edits it and cuts program transfers into transactions
// by it.
//
// Entries are kept in the order they were added; a second entry for the
// same address and endpoint is allowed, and lookups take the first.
#pragma once

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CEndpointTable : public CObject
{
public:
    // The maximum packet size of an endpoint the table does not know.
    static constexpr WORD kDefaultMaxPacketSize = 8;
    // The class code of a device without one.
    static constexpr WORD kNoClass = 0xFFFF;

    CEndpointTable() = default;
    ~CEndpointTable() override = default;

    void Add(BYTE address, BYTE endpoint, WORD maxPacketSize, WORD classCode);
    // Replaces entry i; ignored outside the table.
    void SetAt(int i, BYTE address, BYTE endpoint, WORD maxPacketSize, WORD classCode);
    // Entry i; outside the table 0xFF, 0xFF, 0xFFFF, 0xFFFF.
    void GetAt(int i, BYTE& address, BYTE& endpoint, WORD& maxPacketSize, WORD& classCode) const;
    // Removes entry i; ignored outside the table.
    void RemoveAt(int i);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_addresses.GetSize()); }

    // The index of the first entry for the endpoint, or -1.
    int Find(BYTE address, BYTE endpoint) const;
    BOOL Contains(BYTE address, BYTE endpoint) const { return Find(address, endpoint) != -1; }
    // The entry's maximum packet size; 8 when there is none.
    WORD GetMaxPacketSize(BYTE address, BYTE endpoint) const;
    // The class code of the device's endpoint-0 entry; 0xFFFF when none.
    WORD GetClassCode(BYTE address) const;

    // Empties this table and appends copies of every entry of the other
    // (the leading word is not copied).
    CEndpointTable& operator=(const CEndpointTable& other);
    // TRUE when some entry of either table has a maximum packet size
    // different from what the other table answers for the same endpoint.
    BOOL DiffersFrom(const CEndpointTable& other) const;

    // u32 leading word, then the addresses, endpoints, maximum packet sizes
    // and class codes, each in the array form (count, elements). Loading
    // arrays of different lengths throws CArchiveException and leaves the
    // table empty.
    void Serialize(CArchive& ar) override;

    // Kept with the table and not interpreted by it.
    DWORD m_dwLeading = 0;

private:
    BOOL isValid(int i) const { return i >= 0 && i < GetCount(); }

    CByteArray m_addresses;
    CByteArray m_endpoints;
    CWordArray m_maxPacketSizes;
    CWordArray m_classCodes;
};
