/*
 * Holds the settings as a list of entries, searched linearly by identifier. Setters go through
 * findOrAdd and may create an entry; getters go through find and answer with a default when there
 * is none, so merely drawing a field never enlarges the list or what Serialize writes.
 */
#include "app/hld/UDDScriptFieldFormats.h"

#include "platform/Archive.h"

const CUDDFieldFormat* CUDDScriptFieldFormats::find(const CString& id) const
{
    for (const auto& entry : m_entries)
        if (entry->m_strId == id)
            return entry.get();
    return nullptr;
}

CUDDFieldFormat& CUDDScriptFieldFormats::findOrAdd(const CString& id)
{
    // The cast only undoes the const that find adds; the entry itself is not const and belongs to
    // this object.
    if (const CUDDFieldFormat* entry = find(id))
        return const_cast<CUDDFieldFormat&>(*entry);
    // Each entry has its own heap allocation, so the reference stays valid when the vector grows
    // later.
    return *m_entries.emplace_back(std::make_unique<CUDDFieldFormat>(id));
}

void CUDDScriptFieldFormats::SetDisplayFormat(const CString& id, BYTE format)
{
    findOrAdd(id).m_nDisplayFormat = format;
}

BYTE CUDDScriptFieldFormats::GetDisplayFormat(const CString& id) const
{
    const CUDDFieldFormat* entry = find(id);
    // The fallback equals the initial value of a new entry, so creating an entry through another
    // setter does not change the format reported.
    return entry ? entry->m_nDisplayFormat : static_cast<BYTE>(CUDDFieldFormat::Hex);
}

void CUDDScriptFieldFormats::SetMsbFirst(const CString& id, BOOL msbFirst)
{
    // The entry stores the opposite sense: msbFirst TRUE is kept as m_bLsbFirst FALSE.
    findOrAdd(id).m_bLsbFirst = msbFirst ? FALSE : TRUE;
}

BOOL CUDDScriptFieldFormats::IsMsbFirst(const CString& id) const
{
    const CUDDFieldFormat* entry = find(id);
    // The condition groups as (no entry, or entry not LSB first), and only then picks TRUE or
    // FALSE.
    return !entry || !entry->m_bLsbFirst ? TRUE : FALSE;
}

void CUDDScriptFieldFormats::SetExpanded(const CString& id, BOOL expanded)
{
    findOrAdd(id).m_bExpanded = expanded ? TRUE : FALSE;
}

BOOL CUDDScriptFieldFormats::IsExpanded(const CString& id) const
{
    const CUDDFieldFormat* entry = find(id);
    return entry && entry->m_bExpanded ? TRUE : FALSE;
}

void CUDDScriptFieldFormats::SetTableShown(const CString& id, BOOL shown)
{
    findOrAdd(id).m_bTableShown = shown ? TRUE : FALSE;
}

BOOL CUDDScriptFieldFormats::IsTableShown(const CString& id) const
{
    const CUDDFieldFormat* entry = find(id);
    return entry && entry->m_bTableShown ? TRUE : FALSE;
}

void CUDDFieldFormat::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The casts fix the stored width of each value; order and widths must match the reading
        // branch below.
        ar << static_cast<DWORD>(m_dwReserved) << m_strId << m_nDisplayFormat << static_cast<DWORD>(m_crColour)
           << static_cast<int>(m_bExpanded) << static_cast<int>(m_bTableShown) << static_cast<int>(m_bLsbFirst);
        return;
    }
    DWORD reserved = 0;
    DWORD colour = 0;
    int expanded = 0;
    int shown = 0;
    int lsbFirst = 0;
    ar >> reserved >> m_strId >> m_nDisplayFormat >> colour >> expanded >> shown >> lsbFirst;
    m_dwReserved = reserved;
    m_crColour = colour;
    m_bExpanded = expanded;
    m_bTableShown = shown;
    m_bLsbFirst = lsbFirst;
}

void CUDDScriptFieldFormats::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_entries.size());
        for (const auto& entry : m_entries)
            entry->Serialize(ar);
        return;
    }
    DWORD count = 0;
    ar >> count;
    // Entries are read one by one: a count larger than the file ends in
    // the archive's end-of-file error, not in a large allocation.
    for (DWORD i = 0; i < count; ++i) {
        // An entry joins the list only after it has been read whole. Since find returns the first
        // match, an entry read for an identifier already held stays hidden behind the earlier one.
        auto entry = std::make_unique<CUDDFieldFormat>();
        entry->Serialize(ar);
        m_entries.push_back(std::move(entry));
    }
}
