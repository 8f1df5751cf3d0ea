// Small table reports built the way the measuring projects build them, for
// the table report's tests.
#pragma once

#include "app/reports/ReportTables.h"

#include <initializer_list>
#include <vector>

namespace reporttest {

// A cell as a test writes it: width, height, text, fixed.
struct SCell
{
    int width;
    int height;
    const char* text = "";
    bool fixed = false;
};
using SRow = std::vector<SCell>;

// One table of these rows: cells black on the default fill, their text
// centred on one line in the page's default text colour.
inline void AddTable(CReportTableSet& set, std::initializer_list<SRow> rows)
{
    set.BeginTable();
    bool first = true;
    for (const SRow& row : rows) {
        (void)first;
        set.NewRow();
        for (const SCell& cell : row) {
            set.AddCell(cell.width, cell.height, 0x000000, 0xE6FFFF);
            if (*cell.text)
                set.SetLastCellText(cell.text, drawtext::DT_CENTER | drawtext::DT_VCENTER | drawtext::DT_SINGLELINE,
                                    set.GetPageSetup().m_defaultTextColour);
            if (cell.fixed)
                set.FixLastCell();
        }
        first = false;
    }
    set.EndTable();
}

// The widths of a table's cells, in order.
inline std::vector<int> Widths(const CReportTable& table)
{
    std::vector<int> widths;
    for (const CReportCell& cell : table.Cells())
        widths.push_back(cell.m_nWidth);
    return widths;
}

} // namespace reporttest
