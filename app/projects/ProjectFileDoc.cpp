/*
 * Opens and saves project files as a header followed by the derived class's stream. The wx hooks
 * pass through the base class to the 8-bit overloads, which run Serialize over an archive.
 * Serialize reports through m_bHeaderRead and m_header instead of a result, and opening inspects
 * both before it takes over the path.
 */
#include "app/projects/ProjectFileDoc.h"

#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

CProjectFileDoc::CProjectFileDoc(const char* type, const char* version, bool tellOpened)
    : m_type(type), m_version(version), m_tellOpened(tellOpened)
{
    m_header.Initialize(type, version);
}

void CProjectFileDoc::Serialize(CArchive& ar)
{
    // Cleared first, because a short header makes Serialize return without an exception and the
    // open would otherwise see the flag of an earlier load.
    m_bHeaderRead = FALSE;
    if (ar.IsStoring())
        m_header.Initialize(m_type, m_version);
    if (m_openWithoutMessages && !ar.IsStoring()) {
        // A short header reported by the caller's status, not on screen.
        ostrelva::CQuietHeaderFile quiet;
        // Copies the base part only. The result goes back to m_header after a whole read, so a
        // short header leaves m_header unchanged.
        static_cast<ostrelva::CHeaderFile&>(quiet) = m_header;
        if (!quiet.Serialize(ar))
            return;
        m_header = quiet;
    } else if (!m_header.Serialize(ar)) {
        return;
    }
    m_bHeaderRead = TRUE;
    // A mismatch skips the project's stream without an error; OnOpenDocument repeats the check and
    // refuses the file.
    if (m_header.Check(m_type, m_version))
        serializeProject(ar);
}

BOOL CProjectFileDoc::OnOpenDocument(const char* path)
{
    if (!LoadArchiveFile(path, [this](CArchive& ar) { Serialize(ar); })) {
        if (!m_openWithoutMessages)
            AfxMessageBox(kTextOpenFailed, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // A file shorter than its header has been refused by the header.
    if (!m_bHeaderRead)
        return FALSE;
    if (m_openWithoutMessages ? !m_header.Check(m_type, m_version) : !m_header.CheckAndShowMessage(m_type, m_version))
        return FALSE;
    SetPathName(path);
    SetModifiedFlag(FALSE);
    if (m_tellOpened)
        tellPath(path);
    return TRUE;
}

BOOL CProjectFileDoc::writeFile(const char* path)
{
    return platform::SaveArchiveFile(path, [this](CArchive& ar) { Serialize(ar); });
}

// Does not store the path itself: SaveThrough does that for the wx hook, and OnSaveModified passes
// the path the document already has.
BOOL CProjectFileDoc::OnSaveDocument(const char* path)
{
    if (!writeFile(path))
        return FALSE;
    SetModifiedFlag(FALSE);
    // Told only once written, so that the last saved project is never a
    // file that a failed save left missing.
    tellPath(path);
    return TRUE;
}

void CProjectFileDoc::tellPath(const CString& path)
{
    // Calling an empty std::function would throw, and a listener is optional.
    if (m_pathListener)
        m_pathListener(path);
}

bool CProjectFileDoc::OnNewDocument()
{
    return StartUntitled();
}

bool CProjectFileDoc::OnOpenDocument(const wxString& path)
{
    return OpenThrough(path, [this](const char* p) { return OnOpenDocument(p); });
}

bool CProjectFileDoc::OnSaveDocument(const wxString& path)
{
    return SaveThrough(path, [this](const char* p) { return OnSaveDocument(p); });
}

bool CProjectFileDoc::OnSaveModified()
{
    return AskToSaveChanges(kSaveQuestion, "The project could not be written to",
                            [this](const char* p) { return OnSaveDocument(p); });
}
