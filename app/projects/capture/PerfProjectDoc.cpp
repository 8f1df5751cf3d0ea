#include "app/projects/capture/PerfProjectDoc.h"

#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

CPerfProjectDoc::CPerfProjectDoc(const char* type, const char* version) : m_type(type), m_version(version)
{
    m_header.Initialize(type, version);
}

void CPerfProjectDoc::Serialize(CArchive& ar)
{
    m_bHeaderRead = FALSE;
    if (ar.IsStoring())
        m_header.Initialize(m_type, m_version);
    if (!m_header.Serialize(ar))
        return;
    m_bHeaderRead = TRUE;
    if (m_header.Check(m_type, m_version))
        GetProjectSettings().Serialize(ar);
}

BOOL CPerfProjectDoc::OnOpenDocument(const char* path)
{
    if (!LoadArchiveFile(path, [this](CArchive& ar) { Serialize(ar); })) {
        AfxMessageBox(kTextOpenFailed, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    if (!m_bHeaderRead)
        return FALSE;
    if (!m_header.CheckAndShowMessage(m_type, m_version))
        return FALSE;
    SetPathName(path);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CPerfProjectDoc::OnSaveDocument(const char* path)
{
    if (!platform::SaveArchiveFile(path, [this](CArchive& ar) { Serialize(ar); }))
        return FALSE;
    SetModifiedFlag(FALSE);
    if (m_pathListener)
        m_pathListener(path);
    return TRUE;
}

bool CPerfProjectDoc::OnNewDocument()
{
    return StartUntitled();
}

bool CPerfProjectDoc::OnOpenDocument(const wxString& path)
{
    return OpenThrough(path, [this](const char* p) { return OnOpenDocument(p); });
}

bool CPerfProjectDoc::OnSaveDocument(const wxString& path)
{
    return SaveThrough(path, [this](const char* p) { return OnSaveDocument(p); });
}

bool CPerfProjectDoc::OnSaveModified()
{
    return AskToSaveChanges(kSaveQuestion, "The project could not be written to",
                            [this](const char* p) { return OnSaveDocument(p); });
}
