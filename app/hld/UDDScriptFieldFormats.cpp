#include "app/hld/UDDScriptFieldFormats.h"

const CUDDFieldFormat* CUDDScriptFieldFormats::find(const CString& id) const
{
    for (const auto& entry : m_entries)
        if (entry->m_strId == id)
            return entry.get();
    return nullptr;
}

CUDDFieldFormat& CUDDScriptFieldFormats::findOrAdd(const CString& id)
{
    if (const CUDDFieldFormat* entry = find(id))
        return const_cast<CUDDFieldFormat&>(*entry);
    return *m_entries.emplace_back(std::make_unique<CUDDFieldFormat>(id));
}

void CUDDScriptFieldFormats::SetDisplayFormat(const CString& id, BYTE format)
{
    findOrAdd(id).m_nDisplayFormat = format;
}

BYTE CUDDScriptFieldFormats::GetDisplayFormat(const CString& id) const
{
    const CUDDFieldFormat* entry = find(id);
    return entry ? entry->m_nDisplayFormat : static_cast<BYTE>(CUDDFieldFormat::Hex);
}

void CUDDScriptFieldFormats::SetMsbFirst(const CString& id, BOOL msbFirst)
{
    findOrAdd(id).m_bLsbFirst = msbFirst ? FALSE : TRUE;
}

BOOL CUDDScriptFieldFormats::IsMsbFirst(const CString& id) const
{
    const CUDDFieldFormat* entry = find(id);
    return !entry || !entry->m_bLsbFirst ? TRUE : FALSE;
}
