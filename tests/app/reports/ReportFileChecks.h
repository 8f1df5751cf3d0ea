// The rules a table report read from any bytes keeps: the fuzz target
// (tests/fuzz/report_file_fuzz.cpp) reads every input through them, and the
// file tests replay inputs kept in tests/data/report-file-regressions.
//
// A report that is read holds at most 1000 tables of at most 100 rows, its
// cells are those its rows count, what it is stored as reads back and is
// stored as the same bytes, and laying it out and drawing it stays inside
// its tables.
#pragma once

#include "app/reports/ReportPainter.h"
#include "app/reports/ReportViewRules.h"
#include "app/reports/ReportsDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace reportchecks {

// A surface that draws nothing; its font has cells of 7 x 15 pixels.
class CNullSurface : public IReportSurface
{
public:
    SIZE TextExtent(const CString& text) override { return {static_cast<LONG>(7 * text.GetLength()), 15}; }
    void SetColours(COLORREF, COLORREF, COLORREF) override {}
    void DrawLine(int, int, int, int) override {}
    void DrawRectangle(const RECT&) override {}
    void DrawTextAt(const CString&, int, int, const RECT*) override {}
};

// A broken rule says which one before it stops the program.
inline void RequireAt(bool rule, int line)
{
    if (!rule) {
        std::fprintf(stderr, "report rule broken at ReportFileChecks.h:%d\n", line);
        std::abort();
    }
}
#define Require(rule) RequireAt((rule), __LINE__)

inline void CheckInput(const uint8_t* data, size_t size)
{
    CMemFile file;
    if (size)
        file.Write(data, static_cast<UINT>(size));
    file.SeekToBegin();
    CReportTableSet set;
    EReportLoad result = EReportLoad::Ok;
    {
        CArchive ar(&file, CArchive::load);
        result = CReportsDoc::ReadReport(ar, set);
    }
    if (result != EReportLoad::Ok) {
        Require(set.GetTableCount() == 0);
        return;
    }
    Require(set.GetTableCount() <= CReportTableSet::kMaxTables);
    for (int t = 0; t < set.GetTableCount(); ++t) {
        const CReportTable& table = *set.GetTable(t);
        Require(table.GetRowCount() <= CReportTable::kMaxRows);
        Require(table.GetRowStart(table.GetRowCount()) == table.GetCellCount());
    }
    // Stored, read back and stored again: the same bytes.
    auto store = [](const CReportTableSet& tables) {
        CMemFile out;
        {
            CArchive ar(&out, CArchive::store);
            CReportsDoc::StoreReport(ar, tables);
            ar.Close();
        }
        return std::vector<BYTE>(out.GetData(), out.GetData() + out.GetLength());
    };
    const std::vector<BYTE> stored = store(set);
    CMemFile again;
    again.Write(stored.data(), static_cast<UINT>(stored.size()));
    again.SeekToBegin();
    CReportTableSet reread;
    {
        CArchive ar(&again, CArchive::load);
        Require(CReportsDoc::ReadReport(ar, reread) == EReportLoad::Ok);
    }
    Require(store(reread) == stored);

    // Laid out and drawn at a few scroll positions.
    CNullSurface surface;
    CReportPainter painter;
    for (const int scroll : {0, 1, 57}) {
        const reportview::SRowLocation rows = reportview::LocateRows(set, 600, 15, scroll);
        if (!rows.fits)
            continue;
        Require(set.m_nLastVisible < set.GetTableCount());
        reportview::LayOutColumns(set, scroll, 800, scroll == 1);
        painter.DrawPage(surface, set, set.m_nFirstVisible, set.m_nLastVisible, 1, false);
    }
    int width = 0;
    int height = 0;
    set.GetTotalSize(width, height);
}

} // namespace reportchecks
