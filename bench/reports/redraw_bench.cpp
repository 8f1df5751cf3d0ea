// A screen of a table report redrawn as its view redraws it on every
// scroll: the rows that fit located below the header table, the columns
// laid out and the shown cells drawn into an off-screen picture of
// 1200 x 900 pixels in the report font, the texts through the view's text
// cache, which lives as long as the window. The report holds 1,000 tables,
// all it can: a header table and 999 tables of 100 rows of eleven cells (a
// fixed label and ten values). The screens: the same one redrawn at the
// top, in the middle and at the end, and one scrolled sideways (its texts
// laid out once); one row further down at each redraw (a row of new texts
// each time); a page further down at each redraw (every text new); and the
// middle screen drawn with the toolkit's own text drawing, without the
// cache. Goal: under 10 ms a screen.
//
// It draws with the toolkit, so it needs a display; without one it says so
// and ends.
#include "app/model/ViewerFont.h"
#include "app/reports/ReportPainter.h"
#include "app/reports/ReportViewRules.h"
#include "app/reports/ReportsDoc.h"
#include "app/reports/ui/ReportSurfaceDC.h"
#include "app/reports/ui/ReportTextCache.h"

#include "bench/support/GuiBenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/init.h>

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 900;

CReportsDoc& Report()
{
    static std::unique_ptr<CReportsDoc> doc = [] {
        auto d = std::make_unique<CReportsDoc>();
        CReportTableSet& set = d->GetTableSet();
        auto row = [&](const std::string& label, int r) {
            set.NewRow();
            set.AddCell(12, 1, 0, 0xE6FFFF);
            set.SetLastCellText(label.c_str(), 0x25, 0);
            set.FixLastCell();
            for (int c = 0; c < 10; ++c) {
                set.AddCell(10, 1, 0, 0xE6FFFF);
                set.SetLastCellText(std::to_string(r * 10 + c).c_str(), 0x25, 0);
            }
        };
        set.MarkFirstTable();
        set.BeginTable();
        row("Sample", 0);
        set.EndTable();
        set.MarkLastTable();
        for (int t = 0; t < 999; ++t) {
            set.BeginTable();
            for (int r = 0; r < 100; ++r)
                row("Counter " + std::to_string(r), t * 100 + r);
            set.EndTable();
        }
        d->UpdateTotal();
        return d;
    }();
    return *doc;
}

// Redraws: location, columns and the picture, from scrollRow on, moving on
// by step rows at each redraw; with or without the text cache.
void Redraw(benchmark::State& state, int scrollRow, int scrollColumn, int step = 0, bool cached = true)
{
    CReportsDoc& doc = Report();
    CReportTableSet& set = doc.GetTableSet();
    CViewerFont font;
    font.SetLogFont(set.GetPageSetup().m_font);
    wxBitmap picture(kWidth, kHeight);
    CReportPainter painter;
    CReportTextCache texts;
    int cells = 0;
    int row = scrollRow;
    const int lastRow = 999 * 100 - 60;
    for (auto _ : state) {
        wxMemoryDC dc(picture);
        dc.SetFont(font.GetFont());
        wxCoord cw = 0;
        wxCoord ch = 0;
        dc.GetTextExtent("B", &cw, &ch);
        const reportview::SRowLocation rows = reportview::LocateRows(set, kHeight, ch, row);
        if (!rows.fits) {
            state.SkipWithError("the window is too small");
            break;
        }
        reportview::LayOutColumns(set, scrollColumn, kWidth - set.GetPageSetup().m_nRightMargin, FALSE);
        dc.SetBackground(wxBrush(CDCReportSurface::Colour(set.GetPageSetup().m_backgroundColour)));
        dc.Clear();
        {
            CDCReportSurface surface(dc, cached ? &texts : nullptr);
            painter.DrawPage(surface, set, set.m_nFirstVisible, set.m_nLastVisible, 1, false);
        }
        cells = 0;
        for (int t = set.m_nFirstVisible; t <= set.m_nLastVisible; ++t)
            cells += (set.GetTable(t)->m_nEndRow - set.GetTable(t)->m_nFirstRow) * 11;
        dc.SelectObject(wxNullBitmap);
        row = row + step > lastRow ? scrollRow : row + step;
    }
    state.SetLabel(std::to_string(cells) + " cells of scrolled rows a screen");
}

void BM_ScreenAtTheTop(benchmark::State& state)
{
    Redraw(state, 0, 0);
}
BENCHMARK(BM_ScreenAtTheTop)->Unit(benchmark::kMillisecond);

void BM_ScreenInTheMiddle(benchmark::State& state)
{
    Redraw(state, 50 * 1000 + 37, 0);
}
BENCHMARK(BM_ScreenInTheMiddle)->Unit(benchmark::kMillisecond);

void BM_ScreenAtTheEnd(benchmark::State& state)
{
    Redraw(state, 999 * 100 - 40, 0);
}
BENCHMARK(BM_ScreenAtTheEnd)->Unit(benchmark::kMillisecond);

void BM_ScreenScrolledSideways(benchmark::State& state)
{
    Redraw(state, 50 * 1000, 45);
}
BENCHMARK(BM_ScreenScrolledSideways)->Unit(benchmark::kMillisecond);

void BM_ARowDownEachRedraw(benchmark::State& state)
{
    Redraw(state, 50 * 1000, 0, 1);
}
BENCHMARK(BM_ARowDownEachRedraw)->Unit(benchmark::kMillisecond);

void BM_APageDownEachRedraw(benchmark::State& state)
{
    Redraw(state, 0, 0, 55);
}
BENCHMARK(BM_APageDownEachRedraw)->Unit(benchmark::kMillisecond);

void BM_ScreenInTheMiddleWithoutTheTextCache(benchmark::State& state)
{
    Redraw(state, 50 * 1000 + 37, 0, 0, false);
}
BENCHMARK(BM_ScreenInTheMiddleWithoutTheTextCache)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunGuiBenchmarks(argc, argv, "reports_bench");
}
