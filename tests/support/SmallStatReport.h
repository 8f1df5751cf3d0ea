// A small statistical report page filled the way the trace's report fills
// its pages: "Type" (id names), "Port" (plain), "Duration Time" (computed
// seconds), "Count" (computed, the link to the row's objects) and a percent
// column, with a totals row last.
//
//   row 0: OUT, port 1, 0.5 s, 3      row 2: IN,  port 1, 1.0 s, 5
//   row 1: OUT, port 2, 0.25 s, 2     row 3: totals (1.75 s, 10, 100 %)
#pragma once

#include "statreport/ReportData.h"

#include <initializer_list>
#include <utility>

namespace testsupport {

// Names the report's pages by their ids, as the trace's report does before
// it fills them.
inline void NamePages(CSTRReportData& report, std::initializer_list<std::pair<const char*, BYTE>> pages)
{
    CStringArray names;
    CByteArray ids;
    for (const auto& [name, id] : pages) {
        names.Add(name);
        ids.Add(id);
    }
    report.DefinePagesId(&names, &ids);
}

inline void FillPortPage(CSTRReportData& report, int pageId = 1)
{
    const int page = report.GetReportData().GetPageCount();
    report.AddPage(pageId);
    const int rows = 3;
    report.SetPageDimention(page, 5, rows + 1);
    report.AddColumnIDName(page, 0, 1, "OUT");
    report.AddColumnIDName(page, 0, 2, "IN");
    CByteArray formats;
    for (BYTE f = 0; f < 4; ++f)
        formats.Add(f);
    report.SetColumnHeader(page, 0, "Type", 1, "Token type", 1, nullptr);
    report.SetColumnHeader(page, 1, "Port", 1, "Root port", 1, &formats);
    report.SetColumnHeader(page, 2, "Duration Time", 1, "", 1, nullptr);
    report.SetColumnHeader(page, 3, "Count", 1, "", 1, nullptr);
    report.SetColumnHeader(page, 4, "Percent", 1, "", 1, nullptr);
    const int types[] = {1, 1, 2};
    const int ports[] = {1, 2, 1};
    const double durations[] = {0.5, 0.25, 1.0};
    const int counts[] = {3, 2, 5};
    for (int r = 0; r < rows; ++r) {
        report.SetCellProperty(page, 0, r, ctIdName, 0, opAdd, "", unNone, 0);
        report.SetCellData(page, 0, r, CCellValue(types[r]), vtInteger);
        report.SetCellProperty(page, 1, r, ctPlain, 0, opAdd, "", unNone, 0);
        report.SetCellData(page, 1, r, CCellValue(ports[r]), vtInteger);
        report.SetCellProperty(page, 2, r, ctComputed, 0, opAdd, "", unSeconds, 2);
        report.SetCellData(page, 2, r, CCellValue(durations[r]), vtDouble);
        report.SetCellProperty(page, 3, r, ctComputed, 1, opAdd, "", unNone, 0);
        report.SetCellData(page, 3, r, CCellValue(counts[r]), vtInteger);
        report.SetCellProperty(page, 4, r, ctComputed, 0, opPercent, "", unNone, 2);
        report.SetCellData(page, 4, r, CCellValue(0.0), vtDouble);
        report.SetReportItemCellIndex(page, 4, r, page, 3, rows);
        report.SetReportItemCellIndex(page, 4, r, page, 3, r);
    }
    // The totals row: no key, the sums of the value columns.
    const struct
    {
        int column;
        ValueType type;
        Units unit;
        int length;
        const char* comment;
    } totals[] = {{2, vtDouble, unSeconds, 2, "Total Duration Time"},
                  {3, vtInteger, unNone, 0, "Total Count"},
                  {4, vtDouble, unNone, 2, "Total Percent"}};
    // Its key cells stay as made: id-name cells of no name.
    for (const auto& t : totals) {
        CCellData total;
        total.DeleteAll();
        total.SetCellValType(t.type);
        total.SetCellData(t.type == vtInteger ? CCellValue(0) : CCellValue(0.0));
        total.SetCellType(ctTotal);
        total.SetCellUnit(t.unit);
        total.SetBitFracLen(t.length);
        total.SetCommentString(t.comment);
        report.SetCellPropertyDirect(page, t.column, rows, total);
        for (int r = 0; r < rows; ++r)
            report.SetReportItemCellIndex(page, t.column, rows, page, t.column == 4 ? 4 : t.column, r);
    }
}

} // namespace testsupport
