/*
 * Holds a custom project template as two byte lists paired by index plus a few plain fields, and
 * moves it through a CArchive. Serialize handles both directions, so its reads must mirror its
 * writes in order and width. The Add methods extend each list separately, so the lengths can
 * differ.
 */
#include "app/projects/CustomPrjTemplateInfo.h"

#include "platform/Archive.h"

IMPLEMENT_SERIAL(CCustomPrjTemplateInfo, CObject, 0)

CCustomPrjTemplateInfo& CCustomPrjTemplateInfo::operator=(const CCustomPrjTemplateInfo& other)
{
    if (this != &other) {
        m_dwLaunchMode = other.m_dwLaunchMode;
        m_dwProjectKind = other.m_dwProjectKind;
        m_dwSource = other.m_dwSource;
        m_aComponentStates = other.m_aComponentStates;
        m_aComponentIds = other.m_aComponentIds;
        m_strName = other.m_strName;
        m_dwSelectedKind = other.m_dwSelectedKind;
    }
    return *this;
}

bool CCustomPrjTemplateInfo::IsComponentEnabled(BYTE id) const
{
    for (size_t i = 0; i < m_aComponentIds.size(); ++i) {
        // The first match decides: ids {5, 5} with states {2, 1} give false for 5.
        if (m_aComponentIds[i] == id)
            return i < m_aComponentStates.size() && m_aComponentStates[i] == 1;
    }
    return false;
}

void CCustomPrjTemplateInfo::AddComponentStates(const std::vector<BYTE>& states)
{
    m_aComponentStates.insert(m_aComponentStates.end(), states.begin(), states.end());
}

void CCustomPrjTemplateInfo::AddComponentIds(const std::vector<BYTE>& ids)
{
    m_aComponentIds.insert(m_aComponentIds.end(), ids.begin(), ids.end());
}

namespace {

void serializeBytes(CArchive& ar, std::vector<BYTE>& bytes)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(bytes.size());
        // An empty list is stored as its zero count alone.
        if (!bytes.empty())
            ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return;
    }
    DWORD count = 0;
    ar >> count;
    // This comes before assign because the count is read from the archive and sets how much memory
    // is allocated.
    ar.RequireRemaining(count, 1);
    bytes.assign(count, 0);
    if (count)
        ar.EnsureRead(bytes.data(), count);
}

} // namespace

void CCustomPrjTemplateInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_wVersion << m_dwSource << m_strName << m_dwProjectKind;
    } else {
        // Reading it moves the archive on to the source field; m_wVersion stays unchanged.
        WORD version = 0;  // read and not kept
        ar >> version >> m_dwSource >> m_strName >> m_dwProjectKind;
    }
    serializeBytes(ar, m_aComponentStates);
    serializeBytes(ar, m_aComponentIds);
    if (ar.IsStoring())
        ar << m_dwLaunchMode << m_dwSelectedKind;
    else
        ar >> m_dwLaunchMode >> m_dwSelectedKind;
}
