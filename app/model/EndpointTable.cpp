#include "app/model/EndpointTable.h"

#include "platform/Archive.h"

void CEndpointTable::Add(BYTE address, BYTE endpoint, WORD maxPacketSize, WORD classCode)
{
    m_addresses.Add(address);
    m_endpoints.Add(endpoint);
    m_maxPacketSizes.Add(maxPacketSize);
    m_classCodes.Add(classCode);
}

void CEndpointTable::SetAt(int i, BYTE address, BYTE endpoint, WORD maxPacketSize, WORD classCode)
{
    if (!isValid(i))
        return;
    m_addresses.SetAt(i, address);
    m_endpoints.SetAt(i, endpoint);
    m_maxPacketSizes.SetAt(i, maxPacketSize);
    m_classCodes.SetAt(i, classCode);
}

void CEndpointTable::GetAt(int i, BYTE& address, BYTE& endpoint, WORD& maxPacketSize, WORD& classCode) const
{
    if (!isValid(i)) {
        address = 0xFF;
        endpoint = 0xFF;
        maxPacketSize = 0xFFFF;
        classCode = 0xFFFF;
        return;
    }
    address = m_addresses.GetAt(i);
    endpoint = m_endpoints.GetAt(i);
    maxPacketSize = m_maxPacketSizes.GetAt(i);
    classCode = m_classCodes.GetAt(i);
}

void CEndpointTable::RemoveAt(int i)
{
    if (!isValid(i))
        return;
    m_addresses.RemoveAt(i);
    m_endpoints.RemoveAt(i);
    m_maxPacketSizes.RemoveAt(i);
    m_classCodes.RemoveAt(i);
}

void CEndpointTable::RemoveAll()
{
    m_addresses.RemoveAll();
    m_endpoints.RemoveAll();
    m_maxPacketSizes.RemoveAll();
    m_classCodes.RemoveAll();
}

int CEndpointTable::Find(BYTE address, BYTE endpoint) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_addresses.GetAt(i) == address && m_endpoints.GetAt(i) == endpoint)
            return i;
    return -1;
}

WORD CEndpointTable::GetMaxPacketSize(BYTE address, BYTE endpoint) const
{
    const int i = Find(address, endpoint);
    return i < 0 ? kDefaultMaxPacketSize : m_maxPacketSizes.GetAt(i);
}

WORD CEndpointTable::GetClassCode(BYTE address) const
{
    const int i = Find(address, 0);
    return i < 0 ? kNoClass : m_classCodes.GetAt(i);
}

CEndpointTable& CEndpointTable::operator=(const CEndpointTable& other)
{
    if (this == &other)
        return *this;
    RemoveAll();
    for (int i = 0; i < other.GetCount(); ++i)
        Add(other.m_addresses.GetAt(i), other.m_endpoints.GetAt(i), other.m_maxPacketSizes.GetAt(i),
            other.m_classCodes.GetAt(i));
    return *this;
}

BOOL CEndpointTable::DiffersFrom(const CEndpointTable& other) const
{
    auto someEntryDiffers = [](const CEndpointTable& a, const CEndpointTable& b) {
        for (int i = 0; i < a.GetCount(); ++i)
            if (a.m_maxPacketSizes.GetAt(i) != b.GetMaxPacketSize(a.m_addresses.GetAt(i), a.m_endpoints.GetAt(i)))
                return true;
        return false;
    };
    return someEntryDiffers(*this, other) || someEntryDiffers(other, *this);
}

void CEndpointTable::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_dwLeading;
    } else {
        RemoveAll();
        ar >> m_dwLeading;
    }
    try {
        m_addresses.Serialize(ar);
        m_endpoints.Serialize(ar);
        m_maxPacketSizes.Serialize(ar);
        m_classCodes.Serialize(ar);
    } catch (...) {
        if (ar.IsLoading())
            RemoveAll();
        throw;
    }
    if (ar.IsLoading()) {
        const INT_PTR n = m_addresses.GetSize();
        if (m_endpoints.GetSize() != n || m_maxPacketSizes.GetSize() != n || m_classCodes.GetSize() != n) {
            RemoveAll();
            AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
        }
    }
}
