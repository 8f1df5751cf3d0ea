/*
 * Builds the fixed tables of a run's report with their labels, then widens them by one column per
 * sample. LayoutRunReportHeader must come first and on an empty report, since AddRunSampleColumn
 * finds the tables by their position. Both must get the same shape: its row counts decide which
 * groups and separators have rows, while a table without rows is still made so that the positions
 * never move.
 */
#include "app/reports/PerfRunReport.h"

#include "app/reports/PerfReportColumns.h"
#include "app/reports/ReportsDoc.h"

#include <algorithm>
#include <string>
#include <vector>

namespace perfreport {

namespace {

// The values are table positions and must follow the order of the table calls in
// LayoutRunReportHeader.
enum ETable : int
{
    TableTime = 0,
    TableHeaderSeparator,
    TableExpressions,
    TableSeparatorA,
    TableCounters,
    TableSeparatorB,
    TableTimers,
};

CString dashes(int width)
{
    return CString(std::string(static_cast<size_t>(std::max(width, 0)), '-'));
}

// With expressions and timers but no counters, this separator stands between the two and the
// second one stays away.
bool hasSeparatorA(const perfrun::SReportShape& s)
{
    return s.expressionRows > 0 && (s.counterRows > 0 || s.timerRows > 0);
}

bool hasSeparatorB(const perfrun::SReportShape& s)
{
    return s.counterRows > 0 && s.timerRows > 0;
}

} // namespace

void LayoutRunReportHeader(CReportsDoc& doc, const perfrun::SReportShape& shape)
{
    const perfrun::SNames& names = shape.names;
    const int expressions = std::min(shape.expressionRows, static_cast<int>(names.expressions.size()));
    // Four is also the size of the arrays AddRunSampleColumn fills for counters and timers.
    const int counters = std::min(shape.counterRows, 4);
    const int timers = std::min(shape.timerRows, 4);
    int width = 0;
    for (int i = 0; i < expressions; ++i)
        width = std::max(width, names.expressions[static_cast<size_t>(i)].GetLength());
    for (int i = 0; i < counters; ++i)
        width = std::max(width, names.counters[static_cast<size_t>(i)].GetLength());
    for (int i = 0; i < timers; ++i)
        width = std::max(width, names.timers[static_cast<size_t>(i)].GetLength());

    CReportTableSet& set = doc.GetTableSet();
    const CReportPageSetup& setup = set.GetPageSetup();
    // Makes one table with a single-cell row per text. An empty list gives a table without rows,
    // which still takes its position.
    auto table = [&](const std::vector<CString>& rows) {
        set.BeginTable(CString());
        for (size_t r = 0; r < rows.size(); ++r) {
            set.NewRow();
            set.AddCell(width, 1, setup.m_backgroundColour, setup.m_backgroundColour);
            set.SetLastCellText(rows[r], kCellFormat, setup.m_defaultTextColour);
            set.FixLastCell();
        }
        set.EndTable();
    };
    const std::vector<CString> separator{dashes(width)};
    set.MarkFirstTable();
    table({CString()});
    table(separator);
    set.MarkLastTable();
    table(std::vector<CString>(names.expressions.begin(), names.expressions.begin() + expressions));
    table(hasSeparatorA(shape) ? separator : std::vector<CString>());
    table(std::vector<CString>(names.counters.begin(), names.counters.begin() + counters));
    table(hasSeparatorB(shape) ? separator : std::vector<CString>());
    table(std::vector<CString>(names.timers.begin(), names.timers.begin() + timers));
}

void AddRunSampleColumn(CReportsDoc& doc, const perfrun::SReportShape& shape, const perfrun::SSample& sample)
{
    const int w = kSampleCellWidth;
    const CString separator = dashes(w);
    AddTextColumn(doc, TableTime, w, &sample.timeText, 1);
    AddTextColumn(doc, TableHeaderSeparator, w, &separator, 1);

    const int expressions = std::min(shape.expressionRows, static_cast<int>(sample.values.size()));
    std::vector<CString> values;
    for (int i = 0; i < expressions; ++i) {
        const size_t at = static_cast<size_t>(i);
        // The error and unit lists may be shorter than the values: a missing error counts as
        // success, a missing unit as no text.
        const bool failed = at < sample.errors.size() && !sample.errors[at].IsEmpty();
        values.push_back(failed ? sample.errors[at]
                                : ValueUnitText(sample.values[at], at < sample.units.size() ? sample.units[at] : CString()));
    }
    AddTextColumn(doc, TableExpressions, w, values.data(), expressions);
    // The condition is needed because addColumn gives a table without rows a new row; an
    // unconditional call would make a separator appear at the first sample.
    if (hasSeparatorA(shape))
        AddTextColumn(doc, TableSeparatorA, w, &separator, 1);

    double counts[4], times[4];
    for (size_t i = 0; i < 4; ++i) {
        counts[i] = static_cast<double>(sample.counts[i]);
        times[i] = static_cast<double>(sample.times[i]);
    }
    AddNumberColumn(doc, TableCounters, w, counts, std::min(shape.counterRows, 4), true);
    if (hasSeparatorB(shape))
        AddTextColumn(doc, TableSeparatorB, w, &separator, 1);
    // A group without rows passes a count of 0, which adds nothing, so its table stays empty.
    AddTimeColumn(doc, TableTimers, w, times, std::min(shape.timerRows, 4));
}

} // namespace perfreport
