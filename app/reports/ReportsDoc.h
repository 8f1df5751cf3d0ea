// CReportsDoc: the document of a table report, and its ".rpt" file.
//
// The measuring projects create one through the report template, fill its
// table set, compute its total and update its views; they keep its report
// id and find it again through IReportFinder. A new report closes the
// report that was open before it. The file: the signature header (family
// "USB", type "Report", version "2"), then the table set
// (CReportTableSet::Store). A file that is not a table report the program
// can read is refused with a message naming it, and the document keeps
// what it had.
#pragma once

#include "app/model/HeaderFile.h"
#include "app/projects/DocumentCore.h"
#include "app/reports/ReportTables.h"

class CReportsDoc;

// The program's open reports, as the producers of reports reach them.
class IReportFinder
{
public:
    virtual ~IReportFinder() = default;
    // The open report whose GetReportId is reportId; nullptr when none.
    virtual CReportsDoc* FindReportDocument(int reportId) = 0;
};

class CReportsDoc : public CDocumentCore
{
    wxDECLARE_DYNAMIC_CLASS(CReportsDoc);

public:
    static constexpr const char* kType = "Report";
    static constexpr const char* kVersion = "2";

    CReportsDoc();
    ~CReportsDoc() override;

    int GetReportId() const { return m_nReportId; }
    CReportTableSet& GetTableSet() { return m_tables; }
    CReportPageSetup& GetPageSetup() { return m_tables.GetPageSetup(); }
    // Computes the total size (CReportTableSet::GetTotalSize), keeps it and
    // gives it.
    void UpdateTotal(int& width, int& height);
    void UpdateTotal();
    int GetTotalWidth() const { return m_nTotalWidth; }
    int GetTotalHeight() const { return m_nTotalHeight; }

    // Rows moved by one click on a vertical scroll arrow.
    int m_nLineStep = 1;
    // Set by a producer that made and filled a new report, cleared when it
    // refreshes one; the view lays columns out otherwise then.
    BYTE m_bFirstShow = 0;

    // Writes the header and the tables.
    void Store(CArchive& ar) const;
    // Writes a report: the header, then the tables.
    static void StoreReport(CArchive& ar, const CReportTableSet& tables);
    // Reads a stored report (header and tables) into an empty table set.
    static EReportLoad ReadReport(CArchive& ar, CReportTableSet& into);
    // Reads a file: the tables replace the document's only when the whole
    // file was read. The refusal's message (naming the file) in whyNot.
    bool ReadReportFile(const char* path, CString* whyNot);

    // A new report closes the report opened before it.
    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;
    // Writes the file beside the old one and puts it in its place, keeping
    // its mode; FALSE (the old file as it was) when it cannot be written.
    BOOL OnSaveDocument(const char* path);

    // The message of a file that is not a table report the program reads.
    static CString RefusalText(EReportLoad why, const char* path);

private:
    CReportTableSet m_tables;
    int m_nTotalWidth = 0;
    int m_nTotalHeight = 0;
    int m_nReportId;
};
