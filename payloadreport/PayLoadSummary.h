// The statistical summary of a payload report: the pages of the form below
// the payload rows, filled once from the document's page table and the
// statistics the row builder counts, and the way back from a summary row to
// the payload it counts (which rows to select, where the cursor goes and
// which row comes to the top). Plain logic: the view applies what it says.
#pragma once

#include "payloadreport/PayLoadRowBuilder.h"
#include "payloadreport/TallyraDoc.h"
#include "payloadreport/TallyraSetting.h"

#include "statreport/ReportData.h"

#include <optional>
#include <vector>

namespace tallyrasummary {

// The cursors the summary offers, with the ids the form hands back.
inline constexpr const char* kCursorNames[3] = {"X-Cursor", "Y-Cursor", "None"};
enum ECursor : int
{
    cursorX = 0,
    cursorY = 1,
    cursorNone = 2
};

// Fills report with one page per page of the document's table. firstBuild
// appends the "Payload size" (payload-counting pages) and "Count" columns
// to the document's page table; a second build finds them there. Returns
// the page table's icon ids in page order.
std::vector<DWORD> FillSummary(CSTRReportData& report, CTallyraDoc& doc, CPayLoadRowBuilder& builder, bool firstBuild);

// Where the view goes for the summary's selected row.
struct SGoTo
{
    CPayLoadPosition located;    // the rows and columns of the payload found
    bool select = false;         // select the located bytes (else clear)
    int cursor = cursorNone;     // which cursor moves
    int cursorRow = 0;
    int firstRow = 0;            // the first visible row
};

// What the summary's selected row asks for: nothing without a selected row
// or when no payload matches (the view then stays where it is).
// headerLines: lines of a group's header; the row counts are the view's.
std::optional<SGoTo> GoToSelectedRow(const CSTRReportData& report, const CTallyraDoc& doc,
                                     const CTallyraSetting& setting, CPayLoadRowBuilder& builder, int headerLines,
                                     int totalRows, int rowsPerPage);

} // namespace tallyrasummary
