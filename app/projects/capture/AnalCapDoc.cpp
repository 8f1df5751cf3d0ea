#include "app/projects/capture/AnalCapDoc.h"

#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

#include <cstdio>

wxIMPLEMENT_DYNAMIC_CLASS(CAnalCapDoc, wxDocument);

CAnalCapDoc::CAnalCapDoc(const SProjectEnvironment& environment) : m_settings(environment)
{
    m_header.Initialize(kType, kVersion);
}

CAnalCapDoc::~CAnalCapDoc() = default;

void CAnalCapDoc::Serialize(CArchive& ar)
{
    m_bHeaderRead = FALSE;
    if (ar.IsStoring())
        m_header.Initialize(kType, kVersion);
    if (!m_header.Serialize(ar))
        return;
    m_bHeaderRead = TRUE;
    if (m_header.Check(kType, kVersion))
        m_settings.Serialize(ar);
}

BOOL CAnalCapDoc::OnOpenDocument(const char* path)
{
    if (!LoadArchiveFile(path, [this](CArchive& ar) { Serialize(ar); })) {
        AfxMessageBox(kTextOpenFailed, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // A file shorter than its header has been refused by the header.
    if (!m_bHeaderRead)
        return FALSE;
    if (!m_header.CheckAndShowMessage(kType, kVersion))
        return FALSE;
    SetPathName(path);
    SetModifiedFlag(FALSE);
    tellPath(path);
    return TRUE;
}

BOOL CAnalCapDoc::OnSaveDocument(const char* path)
{
    if (!platform::SaveArchiveFile(path, [this](CArchive& ar) { Serialize(ar); }))
        return FALSE;
    SetModifiedFlag(FALSE);
    tellPath(path);
    return TRUE;
}

bool CAnalCapDoc::OnNewDocument()
{
    // The settings keep the defaults they were made with.
    return StartUntitled();
}

bool CAnalCapDoc::OnOpenDocument(const wxString& path)
{
    return OpenThrough(path, [this](const char* p) { return OnOpenDocument(p); });
}

bool CAnalCapDoc::OnSaveDocument(const wxString& path)
{
    return SaveThrough(path, [this](const char* p) { return OnSaveDocument(p); });
}

bool CAnalCapDoc::OnSaveModified()
{
    return AskToSaveChanges(kSaveQuestion, "The project could not be written to",
                            [this](const char* p) { return OnSaveDocument(p); });
}

void CAnalCapDoc::tellPath(const CString& path)
{
    if (m_pathListener)
        m_pathListener(path);
}
