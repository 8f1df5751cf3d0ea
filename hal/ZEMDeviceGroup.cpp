#include "hal/ZEMDeviceGroup.h"

#include "platform/Archive.h"

IMPLEMENT_DYNCREATE(CZEMDeviceGroup, CObject)

LONGLONG CZEMDeviceGroup::GetZEMGroupDeviceID(int index) const
{
    return index >= 0 && index < m_ids.GetSize() ? m_ids[index] : -1;
}

void CZEMDeviceGroup::RemoveDevice(int index)
{
    if (index >= 0 && index < m_ids.GetSize())
        m_ids.RemoveAt(index);
}

void CZEMDeviceGroup::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        m_storedCount = GetNumOfDevices();
        ar << static_cast<DWORD>(0) << m_name << static_cast<DWORD>(m_storedCount);
        for (INT_PTR i = 0; i < m_ids.GetSize(); ++i) {
            const ULONGLONG id = static_cast<ULONGLONG>(m_ids[i]);
            ar << static_cast<DWORD>(id >> 32) << static_cast<DWORD>(id);
        }
        return;
    }
    DWORD zero = 0;
    DWORD count = 0;
    ar >> zero >> m_name >> count;
    // The count comes from the file: it must fit in what is left.
    ar.RequireRemaining(count, 8);
    m_storedCount = static_cast<int>(count);
    for (DWORD i = 0; i < count; ++i) {
        DWORD high = 0;
        DWORD low = 0;
        ar >> high >> low;
        m_ids.Add(static_cast<LONGLONG>(static_cast<ULONGLONG>(high) << 32 | low));
    }
}
