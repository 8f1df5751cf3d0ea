/*
 * Wraps CFile's open with optional error reporting to the user, and creates folder paths given in
 * Windows form.
 */
#include "common/MorvenalFile.h"

#include "platform/MessageBox.h"
#include "platform/Paths.h"

CMorvenalFile::CMorvenalFile() = default;

CMorvenalFile::~CMorvenalFile() = default;

BOOL CMorvenalFile::Open(const char* fileName, UINT openFlags, BOOL report, CFileException* error)
{
    CFileException local(CFileException::none, -1, nullptr);
    // The caller's exception object is filled when there is one; otherwise the local one receives
    // the cause, so a message can be built either way.
    CFileException* e = error ? error : &local;
    if (CFile::Open(fileName, openFlags, e))
        return TRUE;
    if (report) {
        char message[256];
        e->GetErrorMessage(message, sizeof message);
        AfxMessageBox(message, MB_OK, 0);
    }
    return FALSE;
}

BOOL CMorvenalFile::CreateDir(const CString& path)
{
    const std::string folder = platform::FromWindowsPath(path);
    if (folder.empty())
        return FALSE;
    if (platform::DirectoryExists(folder))
        return TRUE;
    return platform::MakeDirectories(folder) ? TRUE : FALSE;
}
