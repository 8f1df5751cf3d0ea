// Decoder assignments: which high-level decoder interprets the traffic of
// which device and endpoint. The set holds one record per device address
// (CHLDDeviceProtocols), each device record its assignments
// (CHLDProtocolEndPoints). Every record owns what it holds.
#pragma once

#include "app/model/HLDProtocolEndPoints.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <functional>

class CArchive;

class CHLDDeviceProtocols : public CObject
{
    DECLARE_SERIAL(CHLDDeviceProtocols)
public:
    // Address 0xFF (none), no entries.
    CHLDDeviceProtocols();
    ~CHLDDeviceProtocols() override;

    BYTE GetAddress() const { return m_nAddress; }
    void SetAddress(BYTE address) { m_nAddress = address; }
    int GetCount() const { return static_cast<int>(m_entries.GetSize()); }
    // Entry i; nullptr at or beyond the count.
    CHLDProtocolEndPoints* GetProtocol(int i) const;
    // Appends an entry, owned from then on.
    void Add(CHLDProtocolEndPoints* entry);
    // Deletes entry i; nothing outside the list.
    void RemoveAt(int i);
    void RemoveAll();
    // Address and deep copies of the other device's entries.
    void CopyFrom(const CHLDDeviceProtocols& other);
    BOOL IsEqual(const CHLDDeviceProtocols& other) const;
    // Deletes every entry equal to the given one (as it was on entry).
    void RemoveMatching(const CHLDProtocolEndPoints& entry);

    // Device address (u8), then the entries: count, one object record of
    // class "CHLDProtocolEndPoints" each.
    void Serialize(CArchive& ar) override;

private:
    BYTE m_nAddress = 0xFF;
    CTypedPtrArray<CObArray, CHLDProtocolEndPoints*> m_entries;
};

class CEndpointConfig;

// What a user-defined assignment names: its endpoints with their
// directions, the script endpoint identifier bound to each (empty: not
// bound yet) and the script.
struct SUserAssignment
{
    CByteArray endpoints;
    CByteArray directions;
    CStringArray identifiers;
    CString scriptPath;
};

class CHLDAssginProtocolsData : public CObject
{
    DECLARE_SERIAL(CHLDAssginProtocolsData)
public:
    CHLDAssginProtocolsData();
    ~CHLDAssginProtocolsData() override;

    int GetDeviceCount() const { return static_cast<int>(m_devices.GetSize()); }
    // Device record i; nullptr at or beyond the count.
    CHLDDeviceProtocols* GetDevice(int i) const;
    // The new entry of a built-in decoder (protocol type) for the endpoints
    // of a device; the first device record of that address takes it, or a
    // new one appended.
    CHLDProtocolEndPoints* AddProtocol(BYTE address, const CByteArray& endpoints, const CByteArray& directions,
                                       int type);
    // The new entry of a user-defined script (type -1) for the device: the
    // record's endpoints, directions and identifiers and its script path;
    // the device record is found or made as for AddProtocol.
    CHLDProtocolEndPoints* AddUserProtocol(BYTE address, const SUserAssignment& record);
    // Deletes device record i; nothing outside the list.
    void RemoveDevice(int i);
    void RemoveAll();
    // Removes every user-defined entry whose script cannot be used (usable
    // answers false for its path), then every device left without entries.
    // The number of entries removed.
    int PurgeScriptAssignments(const std::function<bool(const CString& scriptPath)>& usable);
    // Fits the set to a trace's endpoint configuration: every user-defined
    // entry whose script cannot be used, or one of whose endpoints (number
    // not 0) the configuration does not know for its device and direction,
    // is removed (devices left empty stay). The number of entries removed.
    int FitToEndpoints(const CEndpointConfig& config, const std::function<bool(const CString& scriptPath)>& usable);
    // Deep copies of the other set's devices and its reserved word.
    void CopyFrom(const CHLDAssginProtocolsData& other);
    // Same devices in the same order (the reserved word is not compared).
    BOOL IsEqual(const CHLDAssginProtocolsData& other) const;
    bool operator!=(const CHLDAssginProtocolsData& other) const { return !IsEqual(other); }
    // Every device of the address loses the entries equal to the given
    // one; devices left empty stay.
    void RemoveProtocol(BYTE address, const CHLDProtocolEndPoints& entry);

    // The reserved word (u32), then the devices: count, one object record
    // of class "CHLDDeviceProtocols" each.
    void Serialize(CArchive& ar) override;

    // Nothing interprets it; it is kept and stored.
    DWORD m_dwReserved = 0;

private:
    // The first device record of the address, or a new one appended.
    CHLDDeviceProtocols* deviceOf(BYTE address);

    CTypedPtrArray<CObArray, CHLDDeviceProtocols*> m_devices;
};
