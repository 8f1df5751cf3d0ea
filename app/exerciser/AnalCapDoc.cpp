#include "app/exerciser/AnalCapDoc.h"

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
    // The settings keep the defaults they were made with. A new project is
    // titled by the framework's counter but has no file yet: its first save
    // asks for one (the framework's own new document would take the title
    // as its file name and be written into the working folder).
    SetDocumentSaved(false);
    if (wxDocManager* manager = GetDocumentManager())
        wxDocument::SetTitle(manager->MakeNewDocumentName());
    SetModifiedFlag(FALSE);
    return true;
}

bool CAnalCapDoc::OnOpenDocument(const wxString& path)
{
    return OnOpenDocument(static_cast<const char*>(path.utf8_str())) != FALSE;
}

bool CAnalCapDoc::OnSaveDocument(const wxString& path)
{
    // The caller says why a save failed.
    const std::string target(path.utf8_str());
    if (!OnSaveDocument(target.c_str()))
        return false;
    SetPathName(CString(target));
    SetDocumentSaved(true);
    return true;
}

bool CAnalCapDoc::OnSaveModified()
{
    if (!IsModified())
        return true;
    const std::string name(GetUserReadableName().utf8_str());
    char text[4200];
    std::snprintf(text, sizeof text, kSaveQuestion, name.c_str());
    const int answer = platform::ShowMessageBox(text, nullptr, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES) {
        if (GetPathName().IsEmpty())
            return SaveAs();
        if (!OnSaveDocument(GetPathName().c_str())) {
            AfxMessageBox(("The project could not be written to\n\n" + GetPathName().str()).c_str(),
                          MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        return true;
    }
    Modify(false);
    return true;
}

void CAnalCapDoc::tellPath(const CString& path)
{
    if (m_pathListener)
        m_pathListener(path);
}
