// The table report of a performance run: the label column a new report
// starts with, and the column every shown sample adds. The report has seven
// tables: the time row and a separator (the header, which stays when the
// report scrolls down), the expressions, a separator, the counters, a
// separator and the timers. A separator is there only between two groups
// that both have rows.
#pragma once

#include "app/projects/capture/PerfSamplingRun.h"

class CReportsDoc;

namespace perfreport {

// The width of a sample's cells.
constexpr int kSampleCellWidth = 15;

// Builds the label column on an empty report: its width is that of the
// longest name taking part; the cells are fixed.
void LayoutRunReportHeader(CReportsDoc& doc, const perfrun::SReportShape& shape);
// Adds the sample's column to each table. An expression whose evaluation
// failed shows its error text.
void AddRunSampleColumn(CReportsDoc& doc, const perfrun::SReportShape& shape, const perfrun::SSample& sample);

} // namespace perfreport
