/*
 * Holds the tables of one report with their total size and moves them to and from a file. A stored
 * report is a header with type and version, followed by the table set; StoreReport and ReadReport
 * must keep to the same order. Opening reads into a separate set, which the document takes over
 * only after the whole read succeeded, so a refused file leaves the present tables as they were.
 */
#include "app/reports/ReportsDoc.h"

#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

wxIMPLEMENT_DYNAMIC_CLASS(CReportsDoc, wxDocument);

namespace {

// Every report made in the program takes the next number.
int g_nextReportId = 0;

} // namespace

CReportsDoc::CReportsDoc() : m_nReportId(g_nextReportId++) {}

CReportsDoc::~CReportsDoc() = default;

void CReportsDoc::UpdateTotal(int& width, int& height)
{
    // GetTotalSize also pads narrower rows with filler cells, so this call changes the tables; it
    // belongs after the last one is built.
    m_tables.GetTotalSize(m_nTotalWidth, m_nTotalHeight);
    width = m_nTotalWidth;
    height = m_nTotalHeight;
}

void CReportsDoc::UpdateTotal()
{
    int width = 0;
    int height = 0;
    UpdateTotal(width, height);
}

void CReportsDoc::StoreReport(CArchive& ar, const CReportTableSet& tables)
{
    ostrelva::CHeaderFile header;
    header.Initialize(kType, kVersion);
    header.Serialize(ar);
    tables.Store(ar);
}

void CReportsDoc::Store(CArchive& ar) const
{
    StoreReport(ar, m_tables);
}

CString CReportsDoc::RefusalText(EReportLoad why, const char* path)
{
    const CString name(path ? path : "");
    const char* reason = "";
    switch (why) {
    case EReportLoad::Ok:
        return CString();
    case EReportLoad::NotAReport:
        reason = "is not a table report.";
        break;
    case EReportLoad::NewerVersion:
        reason = "was written in a newer report format than this program reads.";
        break;
    case EReportLoad::Damaged:
        reason = "cannot be read: it is no plain file, or it ends before its last table.";
        break;
    case EReportLoad::TooManyTables:
        reason = "is damaged: it declares more than 1000 tables.";
        break;
    case EReportLoad::TooManyRows:
        reason = "is damaged: a table of more than 100 rows.";
        break;
    case EReportLoad::BadCellCount:
    case EReportLoad::TrailingData:
        reason = "is damaged: its cells do not match its rows' cell counts.";
        break;
    case EReportLoad::BadVersion:
        reason = "is damaged: a table or cell of an unknown version.";
        break;
    case EReportLoad::BadRange:
        reason = "is damaged: a range of tables outside the report.";
        break;
    case EReportLoad::BadCellSize:
        reason = "is damaged: a cell wider or taller than a report can show.";
        break;
    }
    return CString("The report could not be opened:\n\n") + name + "\n\n" + reason;
}

EReportLoad CReportsDoc::ReadReport(CArchive& ar, CReportTableSet& into)
{
    ostrelva::CQuietHeaderFile header;
    // The version passed here is so high that in practice the type alone decides. A file that
    // passes this check and fails the next one is therefore a report of a newer format, not
    // another kind of file.
    if (!header.Serialize(ar) || !header.Check(kType, "999999999"))
        return EReportLoad::NotAReport;
    if (!header.Check(kType, kVersion))
        return EReportLoad::NewerVersion;
    return into.Load(ar);
}

bool CReportsDoc::ReadReportFile(const char* path, CString* whyNot)
{
    EReportLoad result = EReportLoad::Ok;
    auto read = std::make_unique<CReportTableSet>();
    const BOOL loaded = LoadArchiveFile(path, [&](CArchive& ar) { result = ReadReport(ar, *read); });
    // Reading can fail before or during ReadReport, which leaves result at its initial Ok; that
    // case becomes Damaged, while a refusal that ReadReport returned is kept.
    if (!loaded && result == EReportLoad::Ok)
        result = EReportLoad::Damaged;
    if (result != EReportLoad::Ok) {
        if (whyNot)
            *whyNot = RefusalText(result, path);
        return false;
    }
    // The page setup and tables of the file take the place of the
    // document's.
    m_tables.TakeFrom(*read);
    // Until this runs, the stored totals still describe the former tables.
    UpdateTotal();
    return true;
}

bool CReportsDoc::OnNewDocument()
{
    if (!StartUntitled())
        return false;
    // Only one report is open at a time: the one made before goes.
    wxDocTemplate* temp = GetDocumentTemplate();
    wxDocManager* manager = GetDocumentManager();
    if (temp && manager) {
        for (wxDocument* doc : manager->GetDocumentsVector()) {
            if (doc != this && doc->GetDocumentTemplate() == temp) {
                // The loop ends at the first other document of this template. Passing true forces
                // the close, so that report goes even when its own closing is refused.
                if (dynamic_cast<CReportsDoc*>(doc))
                    manager->CloseDocument(doc, true);
                break;
            }
        }
    }
    return true;
}

bool CReportsDoc::OnOpenDocument(const wxString& path)
{
    return OpenThrough(path, [this](const char* p) {
        CString why;
        if (!ReadReportFile(p, &why)) {
            AfxMessageBox(why.c_str(), MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        // Path and modified flag change only after a successful read.
        SetPathName(p);
        SetModifiedFlag(FALSE);
        return TRUE;
    });
}

BOOL CReportsDoc::OnSaveDocument(const char* path)
{
    if (!platform::SaveArchiveFile(path, [this](CArchive& ar) { Store(ar); }))
        return FALSE;
    // A failed write returns before this, so the document keeps its modified state.
    SetModifiedFlag(FALSE);
    return TRUE;
}

bool CReportsDoc::OnSaveDocument(const wxString& path)
{
    // Here p is a const char*, so the call picks the overload above and does not recurse.
    return SaveThrough(path, [this](const char* p) { return OnSaveDocument(p); });
}
