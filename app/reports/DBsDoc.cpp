/*
 * Loads, saves and closes the data-block document. Reading fills a temporary collection first, so
 * a refused file leaves the current blocks alone. The wxString save and the save question both end
 * in the const char* overload, which also hands the blocks to the host when the path is the
 * default one.
 */
#include "app/reports/DBsDoc.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

wxIMPLEMENT_DYNAMIC_CLASS(CDBsDoc, wxDocument);

bool CDBsDoc::OnNewDocument()
{
    m_blocks.RemoveAll();
    return StartUntitled();
}

bool CDBsDoc::OnOpenDocument(const wxString& path)
{
    return OpenThrough(path, [this](const char* p) {
        CDataBlockList read;
        if (!read.LoadFile(p))
            return FALSE;
        m_blocks = read;
        // The version is carried over by its own statement, so the document keeps the file's
        // version however the list assignment treats it.
        m_blocks.m_dwVersion = read.m_dwVersion;
        SetPathName(p);
        SetModifiedFlag(FALSE);
        return TRUE;
    });
}

BOOL CDBsDoc::OnSaveDocument(const char* path)
{
    CFileException error;
    if (!platform::SaveArchiveFile(path, [this](CArchive& ar) { m_blocks.SerializeFile(ar); }, false, &error)) {
        AfxMessageBox(error.GetErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    if (m_pHost && IsDefaultPath(path, m_pHost->GetDefaultDataBlocksPath()))
        m_pHost->DefaultDataBlocksSaved(m_blocks);
    return TRUE;
}

bool CDBsDoc::OnSaveDocument(const wxString& path)
{
    return SaveThrough(path, [this](const char* p) { return OnSaveDocument(p); });
}

bool CDBsDoc::OnSaveModified()
{
    return AskToSaveChanges(kSaveQuestion, "The data blocks could not be written to",
                            [this](const char* p) { return OnSaveDocument(p); });
}

bool CDBsDoc::IsDefaultPath(const CString& path, const CString& defaultPath)
{
    // An empty path never matches, not even an empty default path.
    return !path.IsEmpty() && path.CompareNoCase(defaultPath.c_str()) == 0;
}
