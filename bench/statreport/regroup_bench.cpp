// Folding the rows of a statistical report page anew, as hiding a column or
// filtering does: 10,000 rows of three key and three value columns, with
// "Port" hidden so that rows fold (goal: under 100 ms on one core).
//
//   taskset -c 2 build/bin/statreport_bench --benchmark_min_time=1
#include "statreport/ReportGridModel.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;

void FillRegroupPage(CSTRReportData& data)
{
    data.AddPage(1);
    data.SetPageDimention(0, 6, kRows + 1);
    for (int r = 0; r < kRows; ++r) {
        const unsigned spread = static_cast<unsigned>(r) * 2654435761u;
        data.SetCellProperty(0, 0, r, ctIdName, 0, opAdd, "", unNone, 0);
        data.SetCellData(0, 0, r, CCellValue(static_cast<int>(spread % 12)), vtInteger);
        data.SetCellProperty(0, 1, r, ctPlain, 0, opAdd, "", unNone, 0);
        data.SetCellData(0, 1, r, CCellValue(static_cast<int>((spread >> 8) % 4)), vtInteger);
        data.SetCellProperty(0, 2, r, ctPlain, 0, opAdd, "", unNone, 0);
        data.SetCellData(0, 2, r, CCellValue(static_cast<int>((spread >> 12) % 128)), vtInteger);
        data.SetCellProperty(0, 3, r, ctComputed, 0, opAdd, "", unSeconds, 2);
        data.SetCellData(0, 3, r, CCellValue(0.001 * (r % 7)), vtDouble);
        data.SetCellProperty(0, 4, r, ctComputed, 1, opAdd, "", unNone, 0);
        data.SetCellData(0, 4, r, CCellValue(1 + r % 5), vtInteger);
        data.SetCellProperty(0, 5, r, ctComputed, 0, opPercent, "", unNone, 2);
        data.SetCellData(0, 5, r, CCellValue(0.0), vtDouble);
        data.SetReportItemCellIndex(0, 5, r, 0, 4, kRows);
        data.SetReportItemCellIndex(0, 5, r, 0, 4, r);
    }
    for (int c = 3; c < 6; ++c) {
        CCellData total;
        total.DeleteAll();
        total.SetCellType(ctTotal);
        total.SetCellValType(c == 4 ? vtInteger : vtDouble);
        data.SetCellPropertyDirect(0, c, kRows, total);
        for (int r = 0; r < kRows; ++r)
            data.SetReportItemCellIndex(0, c, kRows, 0, c, r);
    }
}

void BM_RegroupTenThousandRows(benchmark::State& state)
{
    CSTRReportData data;
    FillRegroupPage(data);
    CSTRReportItems& items = data.GetReportData();
    strgrid::InitializePage(*items.GetPage(0));
    items.GetPage(0)->GetCloumnItem(1)->m_nVisible = 0;
    for (auto _ : state) {
        strgrid::GroupEqualRows(items, 0);
        benchmark::DoNotOptimize(items.GetPage(0)->GetShowRowsCount());
    }
}
BENCHMARK(BM_RegroupTenThousandRows)->Unit(benchmark::kMillisecond);

} // namespace
