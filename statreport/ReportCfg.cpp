/*
 * Stores and restores a report's column choices and links the stored records to the report's
 * pages. LoadCfgData creates the records, reads the file into them and applies them; UpdateCfgData
 * and SaveCfgData go the opposite way. Loading fills only records that already exist, so they have
 * to be created before a file is read. Records and pages are paired by one forward walk over both,
 * which makes their order matter as well as their ids.
 */
#include "statreport/ReportCfg.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/ReplaceFile.h"
#include "statreport/ReportData.h"

namespace {

// Per column: the visible flag and the format, a word each.
constexpr ULONGLONG kColumnBytes = 8;
// Per record at least its page id and column count.
constexpr ULONGLONG kRecordBytes = 8;

} // namespace

// Both directions live here and must keep the same order and width of fields, since nothing in the
// stream names them.
void CSTRReportCfg::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<int>(0) << m_nSelectedCursor << static_cast<int>(m_records.size());
        for (const auto& record : m_records) {
            ar << record->m_nPageId << static_cast<int>(record->m_visible.GetSize());
            for (INT_PTR c = 0; c < record->m_visible.GetSize(); ++c) {
                // The format list may be shorter than the visible list; 4 fills the gap so that
                // each column still writes its two words.
                const BYTE format = c < record->m_formats.GetSize() ? record->m_formats[c] : 4;
                ar << static_cast<int>(record->m_visible[c]) << static_cast<int>(format);
            }
        }
        return;
    }
    // Everything is read before anything changes, so a damaged file leaves
    // the records as they were.
    int reserved = 0;
    int cursor = 0;
    int count = 0;
    ar >> reserved >> cursor >> count;
    // Refused before the cast below, which would turn -1 into a huge unsigned count.
    if (count < 0)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    ar.RequireRemaining(static_cast<ULONGLONG>(count), kRecordBytes);
    std::vector<std::unique_ptr<CSTRPageCfg>> read;
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<CSTRPageCfg>();
        int columns = 0;
        ar >> record->m_nPageId >> columns;
        if (columns < 0)
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        ar.RequireRemaining(static_cast<ULONGLONG>(columns), kColumnBytes);
        for (int c = 0; c < columns; ++c) {
            int visible = 0;
            int format = 0;
            ar >> visible >> format;
            record->m_visible.Add(static_cast<BYTE>(visible));
            record->m_formats.Add(static_cast<BYTE>(format));
        }
        // Records beyond the pages known are read past and dropped.
        if (static_cast<size_t>(i) < m_records.size())
            read.push_back(std::move(record));
    }
    // read never grows past m_records, so the index is valid. With four records here and two in
    // the file, the last two keep their contents. Page ids are replaced too, so later matching
    // goes by the stored ids.
    for (size_t i = 0; i < read.size(); ++i) {
        m_records[i]->m_nPageId = read[i]->m_nPageId;
        m_records[i]->m_visible.Copy(read[i]->m_visible);
        m_records[i]->m_formats.Copy(read[i]->m_formats);
    }
    m_nSelectedCursor = cursor;
}

BOOL CSTRReportCfg::LoadFromFile(const char* path, CString* error)
{
    CFile file;
    if (!path || !*path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) {
        if (error)
            *error = CString("cannot open ") + (path ? path : "");
        return FALSE;
    }
    // Loaded into a copy first: a damaged file changes nothing.
    CSTRReportCfg copy;
    // The copy needs as many records as this object has, because Serialize drops stored records
    // beyond those present.
    for (const auto& record : m_records) {
        auto kept = std::make_unique<CSTRPageCfg>();
        kept->m_nPageId = record->m_nPageId;
        kept->m_visible.Copy(record->m_visible);
        kept->m_formats.Copy(record->m_formats);
        copy.m_records.push_back(std::move(kept));
    }
    copy.m_nSelectedCursor = m_nSelectedCursor;
    try {
        CArchive ar(&file, CArchive::load, 4096);
        // Exceptions raised while reading take the file name from here.
        ar.m_strFileName = path;
        copy.Serialize(ar);
        // A byte left after the last record means the file has another layout. Serialize has
        // already changed its object by this point, which is why it works on the copy.
        BYTE extra = 0;
        if (ar.Read(&extra, 1) != 0)
            AfxThrowArchiveException(CArchiveException::badSchema, path);
        ar.Close();
    } catch (const CException& e) {
        if (error)
            *error = e.GetErrorMessage();
        return FALSE;
    }
    // Reached only after a complete read. The old record objects are destroyed here, so pointers
    // to them do not survive a successful load.
    m_records = std::move(copy.m_records);
    m_nSelectedCursor = copy.m_nSelectedCursor;
    return TRUE;
}

BOOL CSTRReportCfg::SaveToFile(const char* path)
{
    if (!path || !*path)
        return FALSE;
    return platform::SaveArchiveFile(path, [this](CArchive& ar) { Serialize(ar); }) ? TRUE : FALSE;
}

namespace strcfg {

namespace {

// Walks the records and the pages together: a record whose id is the next
// page's belongs to it, any other is skipped.
template <typename Visit>
void matchRecords(CSTRReportCfg& cfg, const CSTRReportItems& report, size_t recordLimit, Visit visit)
{
    // With records 1, 2, 3, 5 and pages 2, 5, records 1 and 3 are skipped and the other two are
    // visited. A page whose id is not found holds the walk, so no page after it is matched either.
    int page = 0;
    for (size_t r = 0; r < cfg.m_records.size() && r < recordLimit && page < report.GetPageCount(); ++r) {
        CSTRPageCfg& record = *cfg.m_records[r];
        if (record.m_nPageId == report.GetPage(page)->GetPageID()) {
            visit(record, page);
            ++page;
        }
    }
}

} // namespace

BOOL LoadCfgData(CSTRReportCfg& cfg, CSTRReportItems& report)
{
    // One record for each defined page id, whether or not the report has that page now. They stay
    // in cfg when the load fails, so that a later save has records to fill.
    if (cfg.m_records.empty())
        for (INT_PTR i = 0; i < report.m_pageIds.GetSize(); ++i) {
            auto record = std::make_unique<CSTRPageCfg>();
            record->m_nPageId = report.m_pageIds[i];
            cfg.m_records.push_back(std::move(record));
        }
    if (!cfg.LoadFromFile(report.m_strCfgPath))
        return FALSE;
    report.m_nSelectedCursor = cfg.m_nSelectedCursor;
    matchRecords(cfg, report, cfg.m_records.size(), [&report](CSTRPageCfg& record, int p) {
        CSTRReportDataItem* page = report.GetPage(p);
        // With a different column count the stored flags cannot be assigned to columns, so the
        // page keeps its current settings.
        if (record.m_visible.GetSize() != page->GetColsCount() || record.m_formats.GetSize() != page->GetColsCount())
            return;
        for (int c = 0; c < page->GetColsCount(); ++c) {
            CColumnData* column = page->GetCloumnItem(c);
            column->m_nVisible = record.m_visible[c];
            const int format = record.m_formats[c];
            column->m_nDisplayFormat = format <= 3 ? format : 4;
        }
    });
    return TRUE;
}

void UpdateCfgData(CSTRReportCfg& cfg, const CSTRReportItems& report)
{
    cfg.m_nSelectedCursor = report.m_nSelectedCursor;
    // The limit is the number of page names, which DefinePagesId adds in step with the ids that
    // LoadCfgData makes records from. Without records only the cursor is copied.
    matchRecords(cfg, report, static_cast<size_t>(report.m_pageNames.GetSize()),
                 [&report](CSTRPageCfg& record, int p) {
                     const CSTRReportDataItem* page = report.GetPage(p);
                     // Rebuilt from nothing, so the record takes on the page's present column
                     // count.
                     record.m_visible.RemoveAll();
                     record.m_formats.RemoveAll();
                     for (int c = 0; c < page->GetColsCount(); ++c) {
                         const CColumnData* column = page->GetCloumnItem(c);
                         record.m_visible.Add(static_cast<BYTE>(column->m_nVisible));
                         record.m_formats.Add(static_cast<BYTE>(column->m_nDisplayFormat));
                     }
                 });
}

// Records that match no page are written back as they were, which keeps the choices for pages this
// report does not have.
BOOL SaveCfgData(CSTRReportCfg& cfg, const CSTRReportItems& report)
{
    if (report.GetPageCount() == 0 || report.m_strCfgPath.IsEmpty())
        return FALSE;
    UpdateCfgData(cfg, report);
    return cfg.SaveToFile(report.m_strCfgPath);
}

} // namespace strcfg
