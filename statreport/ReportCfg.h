// The columns' choices a user makes in a statistical report (which are
// shown, in which number format) and the cursor chosen, kept per page in a
// small file (STSReport.cfg for the trace's report) and applied again the
// next time a report of the same pages is shown.
//
// The file, little-endian 32-bit words: a reserved 0, the selected cursor,
// the record count, then per record the page id, the column count and per
// column the visible flag and the display format.
#pragma once

#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Object.h"

#include <memory>
#include <vector>

class CArchive;
class CSTRReportItems;

// One page's choices.
class CSTRPageCfg : public CObject
{
public:
    CByteArray m_visible;
    CByteArray m_formats;
    int m_nPageId = 0;
};

class CSTRReportCfg : public CObject
{
public:
    // Storing writes every record. Loading replaces the records that
    // exist, in order, with the stored ones (records stored beyond them are
    // read and dropped) and the selected cursor; a damaged stream throws
    // and changes nothing.
    void Serialize(CArchive& ar) override;
    // FALSE, with the reason in error when given, when the file cannot be
    // opened or is damaged; nothing changes then.
    BOOL LoadFromFile(const char* path, CString* error = nullptr);
    // Written beside the file and renamed over it; FALSE when that fails.
    BOOL SaveToFile(const char* path);

    std::vector<std::unique_ptr<CSTRPageCfg>> m_records;
    int m_nSelectedCursor = 0;
};

namespace strcfg {

// Reads the report's configuration file into cfg (one record per page id
// made the first time) and applies it: the selected cursor, and per page
// matched in order by id and of the same column count the visible flags and
// formats (a format outside 0..3 becomes 4). FALSE when nothing was loaded.
BOOL LoadCfgData(CSTRReportCfg& cfg, CSTRReportItems& report);
// Copies the report's choices into the records matched to its pages.
void UpdateCfgData(CSTRReportCfg& cfg, const CSTRReportItems& report);
// UpdateCfgData, then writes the report's configuration file; FALSE for a
// report without pages or path, or when writing fails.
BOOL SaveCfgData(CSTRReportCfg& cfg, const CSTRReportItems& report);

} // namespace strcfg
