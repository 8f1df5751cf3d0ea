// The statistical report of a counted range: up to eight pages written
// into the report data (one per kind of record the range holds, a
// performance page per device endpoint, port and speed, and a summary
// page), with the references from which the report computes totals and
// percentages.
#pragma once

#include "platform/CString.h"

#include <vector>

class CSTRReportData;
class CStatisticsCollection;

namespace statreport {

// Page ids (also their order).
enum ReportPage
{
    PageEvents = 0,
    PagePackets = 1,
    PageTransactions = 2,
    PageSplits = 3,
    PageTransfers = 4,
    PageErrors = 5,
    PagePerformance = 6,
    PageOthers = 7
};

// The tab caption of a page id.
const char* PageCaption(int pageId);
// The icon resource of a page id.
int PageIcon(int pageId);

// Empties the report and fills it from the result of a build. The
// performance page comes only for a trace document's view. The ids of the
// pages added, in order.
std::vector<int> FillStatisticalReport(CSTRReportData& report, const CStatisticsCollection& result,
                                       bool performancePage);

} // namespace statreport
