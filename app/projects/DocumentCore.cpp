/*
 * Turns the framework's wide-text paths into UTF-8 and runs the path actions that derived
 * documents supply for opening and saving. Loading goes through an archive over a checked file,
 * with archive and file exceptions turned into FALSE. The stored path name links the steps: a
 * successful save sets it, and while it is empty, answering Yes to the closing question leads to
 * Save As.
 */
#include "app/projects/DocumentCore.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <cstdio>
#include <filesystem>
#include <string>

BOOL CDocumentCore::LoadArchiveFile(const char* path, const std::function<void(CArchive&)>& serialize)
{
    std::error_code ec;
    if (path == nullptr || !std::filesystem::is_regular_file(path, ec))
        return FALSE;
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
            return FALSE;
        // Declared after the file, so it is destroyed first, while the file it reads from still
        // exists.
        CArchive ar(&file, CArchive::load, 4096);
        ar.m_strFileName = path;
        serialize(ar);
    } catch (const CArchiveException&) {
        return FALSE;
    } catch (const CFileException&) {
        return FALSE;
    }
    return TRUE;
}

bool CDocumentCore::OpenThrough(const wxString& path, const PathAction& open)
{
    // The converted text is a temporary that lives until the end of this statement, so the action
    // must not keep the pointer.
    return open(static_cast<const char*>(path.utf8_str())) != FALSE;
}

bool CDocumentCore::SaveThrough(const wxString& path, const PathAction& save)
{
    const std::string target(path.utf8_str());
    if (!save(target.c_str()))
        return false;
    SetPathName(CString(target));
    SetDocumentSaved(true);
    return true;
}

bool CDocumentCore::StartUntitled()
{
    SetDocumentSaved(false);
    if (wxDocManager* manager = GetDocumentManager())
        wxDocument::SetTitle(manager->MakeNewDocumentName());
    SetModifiedFlag(FALSE);
    return true;
}

bool CDocumentCore::AskToSaveChanges(const char* question, const char* failure, const PathAction& save)
{
    if (!IsModified())
        return true;
    const std::string name(GetUserReadableName().utf8_str());
    char text[4200];
    // A very long name is cut to fit the buffer; the text stays terminated.
    std::snprintf(text, sizeof text, question, name.c_str());
    const int answer = platform::ShowMessageBox(text, nullptr, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES) {
        if (GetPathName().IsEmpty())
            return SaveAs();
        if (!save(GetPathName().c_str())) {
            AfxMessageBox((std::string(failure) + "\n\n" + GetPathName().str()).c_str(), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        return true;
    }
    // Clears only the modified flag; the edited contents stay in memory.
    Modify(false);
    return true;
}
