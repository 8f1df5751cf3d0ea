// CEndpointConfig: the device and endpoint configuration of a trace: for
// each known endpoint its device address, number, type, maximum packet
// size, whether each interrupt transaction is a transfer of its own, its
// direction and whether it takes part in lookups; and the devices whose
// transfers are not broken on non-interrupt endpoints. Stored in the
// trace's sample file.
#pragma once

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CArchive;

class CEndpointConfig : public CObject
{
public:
    // The record version written.
    static constexpr WORD kVersion = 4;

    CEndpointConfig();
    ~CEndpointConfig() override;

    // The record: u16 version, then the address, endpoint and type byte
    // arrays, the maximum-packet-size word array, and the single-
    // transaction, no-break, direction and active byte arrays. Older
    // versions lack the arrays added after them: a version-0 record gives
    // every entry the single-transaction flag 1, versions below 3 have no
    // directions, versions below 4 make every entry active.
    void Serialize(CArchive& ar) override;

    // Empties every array.
    void RemoveAll();
    // Appends an entry.
    void Add(BYTE address, BYTE endpoint, BYTE type, WORD maxPacketSize, BYTE single, BYTE direction);
    int GetCount() const { return static_cast<int>(m_addresses.GetSize()); }
    // TRUE when entries exist but their directions were not stored (a
    // configuration read from a record older than version 3).
    BOOL LacksDirections() const;

    CByteArray m_addresses;
    CByteArray m_endpoints;
    CByteArray m_types;
    CWordArray m_maxPacketSizes;
    CByteArray m_singleFlags;
    CByteArray m_noBreak;
    CByteArray m_directions;
    CByteArray m_active;
};
