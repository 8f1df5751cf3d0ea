#include "app/hld/HLDAssginProtocolsData.h"

#include "app/exerciser/EndpointConfig.h"
#include "platform/Archive.h"

IMPLEMENT_SERIAL(CHLDDeviceProtocols, CObject, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CHLDAssginProtocolsData, CObject, VERSIONABLE_SCHEMA | 0)

namespace {

// The objects of a record array: count, then one object record each. On
// loading every object read must be of the element class; the array is
// emptied (deleting what it held) first.
template <class T>
void serializeOwned(CArchive& ar, CTypedPtrArray<CObArray, T*>& items, const CRuntimeClass* itemClass)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(items.GetSize()));
        for (INT_PTR i = 0; i < items.GetSize(); ++i)
            ar.WriteObject(items[i]);
        return;
    }
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        delete items[i];
    items.RemoveAll();
    const DWORD_PTR count = ar.ReadCount();
    // An object record takes at least two bytes (its tag).
    ar.RequireRemaining(count, 2);
    for (DWORD_PTR i = 0; i < count; ++i) {
        CObject* object = ar.ReadObject(itemClass);
        if (object)
            items.Add(static_cast<T*>(object));
    }
}

} // namespace

CHLDDeviceProtocols::CHLDDeviceProtocols() = default;

CHLDDeviceProtocols::~CHLDDeviceProtocols()
{
    RemoveAll();
}

CHLDProtocolEndPoints* CHLDDeviceProtocols::GetProtocol(int i) const
{
    return i >= 0 && i < GetCount() ? m_entries[i] : nullptr;
}

void CHLDDeviceProtocols::Add(CHLDProtocolEndPoints* entry)
{
    m_entries.Add(entry);
}

void CHLDDeviceProtocols::RemoveAt(int i)
{
    if (i < 0 || i >= GetCount())
        return;
    delete m_entries[i];
    m_entries.RemoveAt(i);
}

void CHLDDeviceProtocols::RemoveAll()
{
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i)
        delete m_entries[i];
    m_entries.RemoveAll();
}

void CHLDDeviceProtocols::CopyFrom(const CHLDDeviceProtocols& other)
{
    if (&other == this)
        return;
    RemoveAll();
    m_nAddress = other.m_nAddress;
    for (int i = 0; i < other.GetCount(); ++i) {
        auto* copy = new CHLDProtocolEndPoints;
        copy->CopyFrom(*other.GetProtocol(i));
        m_entries.Add(copy);
    }
}

BOOL CHLDDeviceProtocols::IsEqual(const CHLDDeviceProtocols& other) const
{
    if (m_nAddress != other.m_nAddress || GetCount() != other.GetCount())
        return FALSE;
    for (int i = 0; i < GetCount(); ++i)
        if (!GetProtocol(i)->IsEqual(*other.GetProtocol(i)))
            return FALSE;
    return TRUE;
}

void CHLDDeviceProtocols::RemoveMatching(const CHLDProtocolEndPoints& entry)
{
    // The entry may be one of those removed: compare with a copy.
    CHLDProtocolEndPoints wanted;
    wanted.CopyFrom(entry);
    for (int i = GetCount() - 1; i >= 0; --i)
        if (GetProtocol(i)->IsEqual(wanted))
            RemoveAt(i);
}

void CHLDDeviceProtocols::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_nAddress;
    else
        ar >> m_nAddress;
    serializeOwned(ar, m_entries, RUNTIME_CLASS(CHLDProtocolEndPoints));
}

CHLDAssginProtocolsData::CHLDAssginProtocolsData() = default;

CHLDAssginProtocolsData::~CHLDAssginProtocolsData()
{
    RemoveAll();
}

CHLDDeviceProtocols* CHLDAssginProtocolsData::GetDevice(int i) const
{
    return i >= 0 && i < GetDeviceCount() ? m_devices[i] : nullptr;
}

CHLDDeviceProtocols* CHLDAssginProtocolsData::deviceOf(BYTE address)
{
    for (int i = 0; i < GetDeviceCount(); ++i)
        if (m_devices[i]->GetAddress() == address)
            return m_devices[i];
    auto* device = new CHLDDeviceProtocols;
    device->SetAddress(address);
    m_devices.Add(device);
    return device;
}

CHLDProtocolEndPoints* CHLDAssginProtocolsData::AddUserProtocol(BYTE address, const SUserAssignment& record)
{
    CHLDDeviceProtocols* device = deviceOf(address);
    auto* entry = new CHLDProtocolEndPoints;
    entry->SetProtocolType(CHLDProtocolEndPoints::kUserDefined);
    for (INT_PTR i = 0; i < record.endpoints.GetSize(); ++i)
        entry->AddEndpoint(record.endpoints[i], i < record.directions.GetSize() ? record.directions[i] : 0,
                           i < record.identifiers.GetSize() ? record.identifiers[i] : CString());
    entry->SetScriptPath(record.scriptPath);
    device->Add(entry);
    return entry;
}

CHLDProtocolEndPoints* CHLDAssginProtocolsData::AddProtocol(BYTE address, const CByteArray& endpoints,
                                                            const CByteArray& directions, int type)
{
    CHLDDeviceProtocols* device = deviceOf(address);
    auto* entry = new CHLDProtocolEndPoints;
    entry->SetProtocolType(type);
    for (INT_PTR i = 0; i < endpoints.GetSize(); ++i)
        entry->AddEndpoint(endpoints[i], i < directions.GetSize() ? directions[i] : 0);
    device->Add(entry);
    return entry;
}

void CHLDAssginProtocolsData::RemoveDevice(int i)
{
    if (i < 0 || i >= GetDeviceCount())
        return;
    delete m_devices[i];
    m_devices.RemoveAt(i);
}

int CHLDAssginProtocolsData::PurgeScriptAssignments(const std::function<bool(const CString& scriptPath)>& usable)
{
    int removed = 0;
    for (int d = GetDeviceCount() - 1; d >= 0; --d) {
        CHLDDeviceProtocols* device = GetDevice(d);
        for (int e = device->GetCount() - 1; e >= 0; --e) {
            const CHLDProtocolEndPoints* entry = device->GetProtocol(e);
            if (entry && entry->GetProtocolType() == CHLDProtocolEndPoints::kUserDefined &&
                !usable(entry->GetScriptPath())) {
                device->RemoveAt(e);
                ++removed;
            }
        }
        if (device->GetCount() == 0)
            RemoveDevice(d);
    }
    return removed;
}

int CHLDAssginProtocolsData::FitToEndpoints(const CEndpointConfig& config,
                                            const std::function<bool(const CString& scriptPath)>& usable)
{
    // Direction 0 takes the endpoint in either direction (1 IN, 2 OUT).
    auto known = [&config](BYTE address, BYTE endpoint, BYTE direction) {
        if (direction == 0)
            return config.Contains(address, endpoint, 1) || config.Contains(address, endpoint, 2);
        return config.Contains(address, endpoint, direction) != FALSE;
    };
    int removed = 0;
    for (int d = 0; d < GetDeviceCount(); ++d) {
        CHLDDeviceProtocols* device = GetDevice(d);
        const BYTE address = device->GetAddress();
        for (int e = device->GetCount() - 1; e >= 0; --e) {
            CHLDProtocolEndPoints* entry = device->GetProtocol(e);
            if (!entry || entry->GetProtocolType() != CHLDProtocolEndPoints::kUserDefined)
                continue;
            bool fits = usable(entry->GetScriptPath());
            const CByteArray& endpoints = entry->GetEndpoints();
            const CByteArray& directions = entry->GetDirections();
            for (INT_PTR i = 0; fits && i < endpoints.GetSize(); ++i) {
                const BYTE direction = i < directions.GetSize() ? directions[i] : 0;
                if (endpoints[i] != 0 && !known(address, endpoints[i], direction))
                    fits = false;
            }
            if (!fits) {
                device->RemoveAt(e);
                ++removed;
            }
        }
    }
    return removed;
}

void CHLDAssginProtocolsData::RemoveAll()
{
    for (INT_PTR i = 0; i < m_devices.GetSize(); ++i)
        delete m_devices[i];
    m_devices.RemoveAll();
}

void CHLDAssginProtocolsData::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_dwReserved;
    else
        ar >> m_dwReserved;
    serializeOwned(ar, m_devices, RUNTIME_CLASS(CHLDDeviceProtocols));
}

void CHLDAssginProtocolsData::CopyFrom(const CHLDAssginProtocolsData& other)
{
    if (&other == this)
        return;
    RemoveAll();
    for (int i = 0; i < other.GetDeviceCount(); ++i) {
        auto* copy = new CHLDDeviceProtocols;
        copy->CopyFrom(*other.GetDevice(i));
        m_devices.Add(copy);
    }
    m_dwReserved = other.m_dwReserved;
}

BOOL CHLDAssginProtocolsData::IsEqual(const CHLDAssginProtocolsData& other) const
{
    if (GetDeviceCount() != other.GetDeviceCount())
        return FALSE;
    for (int i = 0; i < GetDeviceCount(); ++i)
        if (!GetDevice(i)->IsEqual(*other.GetDevice(i)))
            return FALSE;
    return TRUE;
}

void CHLDAssginProtocolsData::RemoveProtocol(BYTE address, const CHLDProtocolEndPoints& entry)
{
    CHLDProtocolEndPoints wanted;
    wanted.CopyFrom(entry);
    for (int i = GetDeviceCount() - 1; i >= 0; --i)
        if (GetDevice(i)->GetAddress() == address)
            GetDevice(i)->RemoveMatching(wanted);
}
