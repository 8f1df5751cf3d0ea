#include "app/projects/AnalAdvCapDoc.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

#include <filesystem>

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
    const auto failed = [] {
        AfxMessageBox(kTextOpenFailed, MB_OK | MB_ICONERROR);
        return FALSE;
    };
    // A project path may come from anywhere: only a plain file is read,
    // never a pipe or a device that would keep the reader waiting.
    std::error_code ec;
    if (path == nullptr || !std::filesystem::is_regular_file(path, ec))
        return failed();
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
            return failed();
        CArchive ar(&file, CArchive::load, 4096);
        ar.m_strFileName = path;
        Serialize(ar);
        // A file shorter than its header has been refused by the header.
        if (!m_bHeaderRead)
            return FALSE;
    } catch (const CArchiveException&) {
        return failed();
    } catch (const CFileException&) {
        return failed();
    }
    if (!m_header.CheckAndShowMessage(kType, kVersion))
        return FALSE;
    SetPathName(path);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CAnalAdvCapDoc::OnSaveDocument(const char* path)
{
    if (!platform::SaveArchiveFile(path, [this](CArchive& ar) { Serialize(ar); }))
        return FALSE;
    SetModifiedFlag(FALSE);
    return TRUE;
}
