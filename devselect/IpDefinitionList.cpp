/*
 * Keeps one address pair per board MAC in a plain vector searched from the front, and saves or
 * loads it together with the address method. SetAddresses goes through Find, so it updates a known
 * MAC instead of adding it twice. Storing uses IsAddressListed to blank addresses that an earlier
 * record already holds.
 */
#include "devselect/IpDefinitionList.h"

#include "hal/ZEMDeviceManager.h"
#include "platform/Archive.h"

#include <algorithm>
#include <cstring>

namespace {

bool SameMac(const BYTE* a, const BYTE* b)
{
    return std::memcmp(a, b, 6) == 0;
}

} // namespace

int CIpDefinitionList::Find(const BYTE* mac, DWORD* first, DWORD* second) const
{
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (!SameMac(m_records[i].mac, mac))
            continue;
        if (first)
            *first = m_records[i].first;
        if (second)
            *second = m_records[i].second;
        return static_cast<int>(i);
    }
    return -1;
}

int CIpDefinitionList::SetAddresses(const BYTE* mac, DWORD first, DWORD second)
{
    // mac must point to at least six bytes, as both the comparison and the copy below take exactly
    // six.
    const int i = Find(mac);
    if (i >= 0) {
        m_records[static_cast<size_t>(i)].first = first;
        m_records[static_cast<size_t>(i)].second = second;
        return 0;
    }
    SIpDefinition record;
    std::memcpy(record.mac, mac, 6);
    record.first = first;
    record.second = second;
    m_records.push_back(record);
    return 1;
}

void CIpDefinitionList::ApplySearchMode(CZEMDeviceManager& dm) const
{
    dm.SetEthernetSearchMode(m_method == kAutomatic ? 8 : 0);
}

bool CIpDefinitionList::IsAddressListed(int n, DWORD address) const
{
    // Clamps n to the records held: with three records, -1 checks none and 10 checks three.
    const size_t count = std::min(m_records.size(), static_cast<size_t>(std::max(n, 0)));
    for (size_t i = 0; i < count; ++i) {
        if (m_records[i].first == address || m_records[i].second == address)
            return true;
    }
    return false;
}

void CIpDefinitionList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_method << m_reserved << static_cast<DWORD>(m_records.size());
        for (size_t i = 0; i < m_records.size(); ++i) {
            const SIpDefinition& r = m_records[i];
            // Only records before this one are compared, so the first holder keeps its address. If
            // record 0 holds A and record 1 holds A and B, record 1 is stored as 0 and B. The list
            // in memory is not changed.
            const int before = static_cast<int>(i);
            ar.Write(r.mac, 6);
            ar << (IsAddressListed(before, r.first) ? DWORD(0) : r.first);
            ar << (IsAddressListed(before, r.second) ? DWORD(0) : r.second);
        }
        return;
    }
    DWORD count = 0;
    ar >> m_method >> m_reserved >> count;
    // Records are taken one by one as they are read: a count larger than
    // the file runs into its end (CArchiveException) without anything
    // allocated for it beforehand.
    for (DWORD i = 0; i < count; ++i) {
        SIpDefinition r;
        ar.EnsureRead(r.mac, 6);
        ar >> r.first >> r.second;
        // No search for the MAC is made here, so loading into a filled list can leave two records
        // for one board, and Find then returns the earlier one.
        m_records.push_back(r);
    }
}
