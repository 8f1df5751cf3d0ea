#include "fileinfo/HdrHeaderFileInfo.h"

#include "platform/Archive.h"

IMPLEMENT_SERIAL(CHdrHeaderFileInfo, CObject, 1)

namespace {

// The container's layout: version 1 adds the project-setting list.
constexpr DWORD kContainerVersion = 1;

} // namespace

CHdrHeaderFileInfo::CHdrHeaderFileInfo()
{
    SetDefaultValues();
}

CHdrHeaderFileInfo::~CHdrHeaderFileInfo() = default;

void CHdrHeaderFileInfo::Serialize(CArchive& ar)
{
    DWORD version = kContainerVersion;
    if (ar.IsStoring()) {
        ar << version;
    } else {
        ar >> version;
        if (version > kContainerVersion)
            AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
    }
    m_HostConnection.Serialize(ar);
    m_FileInfo.Serialize(ar);
    m_HardWare.Serialize(ar);
    m_General.Serialize(ar);
    m_OperatingEnviroment.Serialize(ar);
    // Headers of the older layout have no project settings: the list in
    // memory stays as it is.
    if (ar.IsStoring() || version > 0)
        m_ProjectSetting.Serialize(ar);
}

void CHdrHeaderFileInfo::GetUlvamets()
{
    m_OperatingEnviroment.GetCurUlvamets();
}
