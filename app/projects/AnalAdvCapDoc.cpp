#include "app/projects/AnalAdvCapDoc.h"

#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

wxIMPLEMENT_DYNAMIC_CLASS(CAnalAdvCapDoc, wxDocument);

CAnalAdvCapDoc::CAnalAdvCapDoc(const SProjectEnvironment& environment) : m_settings(environment)
{
    m_header.Initialize(kType, kVersion);
}

CAnalAdvCapDoc::~CAnalAdvCapDoc() = default;

void CAnalAdvCapDoc::Serialize(CArchive& ar)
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

BOOL CAnalAdvCapDoc::OnOpenDocument(const char* path)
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
    if (m_pathListener)
        m_pathListener(path);
    return TRUE;
}

BOOL CAnalAdvCapDoc::OnSaveDocument(const char* path)
{
    if (m_saveViewHook)
        m_saveViewHook(true);
    const BOOL written = platform::SaveArchiveFile(path, [this](CArchive& ar) { Serialize(ar); });
    if (m_saveViewHook)
        m_saveViewHook(false);
    if (!written)
        return FALSE;
    SetModifiedFlag(FALSE);
    if (m_pathListener)
        m_pathListener(path);
    return TRUE;
}

bool CAnalAdvCapDoc::OnNewDocument()
{
    // The settings keep the defaults they were made with.
    return StartUntitled();
}

bool CAnalAdvCapDoc::OnOpenDocument(const wxString& path)
{
    return OpenThrough(path, [this](const char* p) { return OnOpenDocument(p); });
}

bool CAnalAdvCapDoc::OnSaveDocument(const wxString& path)
{
    return SaveThrough(path, [this](const char* p) { return OnSaveDocument(p); });
}

bool CAnalAdvCapDoc::OnSaveModified()
{
    return AskToSaveChanges(kSaveQuestion, "The project could not be written to",
                            [this](const char* p) { return OnSaveDocument(p); });
}
