/*
 * Carries the framework's open, save and close requests to the timing record. The wxString
 * overrides hand their path to a helper, which gets a lambda calling the const char* overload
 * where the archive work is done.
 */
#include "app/analysis/ui/TAFileDoc.h"

#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

wxIMPLEMENT_DYNAMIC_CLASS(CTADocument, wxDocument);

CTADocument::CTADocument(CTAViewerConfig* config) : m_pConfig(config), m_pRecord(std::make_unique<CTADoc>(config)) {}

CTADocument::~CTADocument() = default;

BOOL CTADocument::OnOpenDocument(const char* path)
{
    auto fresh = std::make_unique<CTADoc>(m_pConfig);
    if (!LoadArchiveFile(path, [&](CArchive& ar) { fresh->Serialize(ar); })) {
        AfxMessageBox(kTextOpenFailed, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // The old record is destroyed here, so a reference taken earlier from GetRecord must be
    // fetched again. A failed read returns before this line and leaves record, path and modified
    // flag as they were.
    m_pRecord = std::move(fresh);
    SetPathName(path);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CTADocument::OnSaveDocument(const char* path)
{
    if (!platform::SaveArchiveFile(path, [this](CArchive& ar) { m_pRecord->Serialize(ar); }))
        return FALSE;
    SetModifiedFlag(FALSE);
    return TRUE;
}

bool CTADocument::OnNewDocument()
{
    return StartUntitled();
}

bool CTADocument::OnOpenDocument(const wxString& path)
{
    return OpenThrough(path, [this](const char* p) { return OnOpenDocument(p); });
}

bool CTADocument::OnSaveDocument(const wxString& path)
{
    return SaveThrough(path, [this](const char* p) { return OnSaveDocument(p); });
}

bool CTADocument::OnSaveModified()
{
    return AskToSaveChanges(kSaveQuestion, "The timing file could not be written to",
                            [this](const char* p) { return OnSaveDocument(p); });
}
