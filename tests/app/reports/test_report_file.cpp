// The table report's file (.rpt): golden bytes laid out field by field,
// what reading gives back, the files a stranger may hand over (each refused
// by name, the open report kept), the save beside the old file that keeps
// its mode.
#include "ReportBuilding.h"
#include "ReportFileBytes.h"
#include "ReportFileChecks.h"
#include "app/reports/ReportViewRules.h"
#include "app/reports/ReportsDoc.h"
#include "platform/Archive.h"
#include "platform/ReplaceFile.h"
#include "support/ArchiveBytes.h"
#include "support/KeptInputs.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

using reporttest::AddTable;
using reporttest::Cell;
using reporttest::Header;
using reporttest::Int;
using reporttest::PageSetup;
using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;

// The header table "Ab" (fixed, three columns), then a table of a label
// and a line above a box two rows high: every row three columns wide.
void BuildSample(CReportTableSet& set)
{
    // The two marks enclose the header tables. Set around table 0 here, they give the header range
    // [0, 1) that the golden bytes hold.
    set.MarkFirstTable();
    AddTable(set, {{{3, 1, "Ab", true}}});
    set.MarkLastTable();
    // Both rows add up to three columns (2 + 1, and 3), as the header row does, so computing the
    // total finds no narrow row to fill. A filler cell would be stored as well and would change
    // the golden bytes.
    AddTable(set, {{{2, 1, "x"}, {1, 0}}, {{3, 2}}});
}

// The expected bytes are put together without calling Store, so a change of the stored layout
// shows up as a difference. A table is its version, its row count, the cell count of each row,
// then the cells of all rows in one run: the second table has rows of 2 and 1 cells, hence three
// cells.
Bytes SampleFile()
{
    return Concat({Header(), Le32(1), PageSetup(),
                   // header range [0, 1), no bottom range, visible tables 0 and 0
                   Int(0), Int(1), Int(-1), Int(-1), Int(0), Int(0),
                   Int(2),
                   Le32(1), Int(1), Int(1), Cell(3, 1, "Ab", 1),
                   Le32(1), Int(2), Int(2), Int(1), Cell(2, 1, "x"), Cell(1, 0, ""), Cell(3, 2, "")});
}

std::string Text(const Bytes& b)
{
    return reporttest::AsString(b);
}

std::string ReadAll(const std::string& path)
{
    // Binary mode keeps the bytes untranslated for the comparison with the expected text. A file
    // that does not open reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Cells by what the file keeps of them.
std::vector<std::string> Kept(const CReportTableSet& set)
{
    std::vector<std::string> out;
    for (int t = 0; t < set.GetTableCount(); ++t) {
        const CReportTable& table = *set.GetTable(t);
        // The cells of a table are one flat list, so a cell that slipped into the neighbouring row
        // would go unseen without the rows' own counts.
        for (int r = 0; r < table.GetRowCount(); ++r)
            out.push_back("table " + std::to_string(t) + " row " + std::to_string(r) + ": " +
                          std::to_string(table.GetRowCellCount(r)) + " cells");
        // The nominal width is compared, not m_nWidth, which the column layout may cut. Validity
        // and the rectangle are layout results too and stay out.
        for (const CReportCell& c : table.Cells())
            out.push_back(c.m_strText.str() + " " + std::to_string(c.m_nNominalWidth) + "x" +
                          std::to_string(c.m_nHeight) + (c.m_bFixed ? " fixed" : "") + " format " +
                          std::to_string(c.m_nFormat) + " colours " + std::to_string(c.m_fillColour) + "/" +
                          std::to_string(c.m_textColour) + "/" + std::to_string(c.m_outlineColour));
    }
    return out;
}

TEST(ReportFile, AReportIsStoredAsTheGoldenBytesAndReadBack)
{
    CReportsDoc built;
    BuildSample(built.GetTableSet());
    built.UpdateTotal();
    EXPECT_EQ(built.GetTotalWidth(), 3);
    // One row for the header, one for "x" beside the line (a line cell counts as one row, so the
    // tallest is 1), two for the box.
    EXPECT_EQ(built.GetTotalHeight(), 1 + 1 + 2);
    const Bytes file = SampleFile();
    ASSERT_EQ(testsupport::StoreBytes([&](CArchive& ar) { built.Store(ar); }), file);

    testsupport::TempFolder folder;
    const std::string path = folder.Write("sample.rpt", Text(file));
    CReportsDoc read;
    CString why;
    ASSERT_TRUE(read.ReadReportFile(path.c_str(), &why)) << why.str();
    CReportTableSet& set = read.GetTableSet();
    EXPECT_EQ(Kept(set), Kept(built.GetTableSet()));
    EXPECT_EQ(set.m_nHeaderFirst, 0);
    EXPECT_EQ(set.m_nHeaderEnd, 1);
    EXPECT_EQ(set.m_nBottomFirst, -1);
    EXPECT_EQ(set.m_nBottomEnd, -1);
    EXPECT_EQ(read.GetTotalWidth(), 3) << "the total is computed after reading";
    EXPECT_EQ(read.GetTotalHeight(), 4);
    EXPECT_EQ(std::string(set.GetPageSetup().m_font.lfFaceName), "Times New Roman");
    // AddCell gives a cell m_bValid 1, while a cell read from a file starts at 0. The two reports
    // differ here although Kept finds them equal.
    for (const CReportCell& cell : set.GetTable(1)->Cells())
        EXPECT_EQ(cell.m_bValid, 0) << "no cell is shown before the first layout";

    // Storing the report just read also covers what Kept does not list, such as the page setup and
    // the range of visible tables.
    EXPECT_EQ(testsupport::StoreBytes([&](CArchive& ar) { read.Store(ar); }), file);

    // After the first layout, the widths are those of the report built.
    for (CReportsDoc* doc : {&built, &read}) {
        // 400 pixels at 16 a row make 25 rows, more than the report's four, so both tables are in
        // view when the columns are laid out.
        reportview::LocateRows(doc->GetTableSet(), 400, 16, 0);
        reportview::LayOutColumns(doc->GetTableSet(), 0, 200, FALSE);
    }
    for (int t = 0; t < 2; ++t)
        EXPECT_EQ(reporttest::Widths(*set.GetTable(t)), reporttest::Widths(*built.GetTableSet().GetTable(t)));

    // A report without tables: the header, the set's words and a count of 0.
    CReportsDoc empty;
    // No table was marked, so the header range is stored as -1, -1 just like the bottom range.
    EXPECT_EQ(testsupport::StoreBytes([&](CArchive& ar) { empty.Store(ar); }),
              Concat({Header(), Le32(1), PageSetup(), Int(-1), Int(-1), Int(-1), Int(-1), Int(0), Int(0), Int(0)}));
}

TEST(ReportFile, WhatIsNotAReadableReportIsRefusedByNameAndChangesNothing)
{
    testsupport::TempFolder folder;
    const Bytes set = Concat({Le32(1), PageSetup()});
    const Bytes ranges = Concat({Int(-1), Int(-1), Int(-1), Int(-1), Int(0), Int(0)});
    // Everything in front of the table is well formed, so a refusal can come only from the table's
    // own bytes.
    auto oneTable = [&](Bytes table) { return Concat({Header(), set, ranges, Int(1), table}); };
    // All 101 cell counts and all 101 cells are really there. The row limit is thus the one rule
    // broken, and the file does not end early.
    Bytes manyRows = Concat({Le32(1), Int(101)});
    for (int r = 0; r < 101; ++r)
        manyRows = Concat({manyRows, Int(1)});
    for (int r = 0; r < 101; ++r)
        manyRows = Concat({manyRows, Cell(1, 1, "")});
    struct Case
    {
        const char* what;
        Bytes bytes;
        // A fragment of the expected message. It tells the refusals apart, so a case cannot pass
        // by being refused for another reason.
        const char* said;
    };
    // Neighbouring cases separate a limit from a short file: 1001 tables break the limit, while
    // 1000 are allowed and fail because no table follows. Likewise rows of 1 and 2 cells promise
    // three cells where one is stored, and a row of one cell is followed by two.
    const Case cases[] = {
        {"another kind of file", Concat({Header("Scan Descriptor", "3"), Bytes(40, 0)}), "is not a table report."},
        {"shorter than a header", Bytes(100, 'U'), "is not a table report."},
        {"a newer report format", Concat({Header("Report", "3"), set, ranges, Int(0)}), "newer report format"},
        {"a table of more than 100 rows", oneTable(manyRows), "more than 100 rows"},
        {"a negative cell count", oneTable(Concat({Le32(1), Int(1), Int(-1)})), "cell counts"},
        {"fewer cells than the rows count", oneTable(Concat({Le32(1), Int(2), Int(1), Int(2), Cell(1, 1, "a")})),
         "ends before"},
        {"more cells than the rows count", oneTable(Concat({Le32(1), Int(1), Int(1), Cell(1, 1, "a"), Cell(1, 1, "b")})),
         "cell counts"},
        {"a cell count the file cannot hold", oneTable(Concat({Le32(1), Int(1), Int(0x7FFFFFFF)})), "ends before"},
        {"more than 1000 tables", Concat({Header(), set, ranges, Int(1001)}), "more than 1000 tables"},
        {"a table count the file cannot hold", Concat({Header(), set, ranges, Int(1000)}), "ends before"},
        {"a range past the tables", Concat({Header(), set, Int(0), Int(2), Int(-1), Int(-1), Int(0), Int(0), Int(0)}),
         "range"},
        {"a text longer than the file", oneTable(Concat({Le32(1), Int(1), Int(1), Le32(1), Le32(0), Le32(0), Le32(0),
                                                        Le32(0), Int(1), Int(1), Le32(0x25), Bytes{0xFF, 0xFF, 0xFF},
                                                        Le32(0x7FFFFFF0)})),
         "ends before"},
        {"a table of an unknown version", oneTable(Concat({Le32(2), Int(0)})), "unknown version"},
        {"a cell wider than a report shows", oneTable(Concat({Le32(1), Int(1), Int(1), Cell(200000, 1, "")})),
         "wider or taller"},
        {"a cell of a negative height", oneTable(Concat({Le32(1), Int(1), Int(1), Cell(1, -1, "")})),
         "wider or taller"},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Write("bad.rpt", Text(c.bytes));
        CReportsDoc doc;
        // The good report is opened first in the same document, so that the refused read has
        // something it could damage.
        ASSERT_TRUE(doc.ReadReportFile(folder.Write("good.rpt", Text(SampleFile())).c_str(), nullptr));
        CString why;
        EXPECT_FALSE(doc.ReadReportFile(path.c_str(), &why)) << c.what;
        EXPECT_NE(why.str().find(path), std::string::npos) << c.what << ": " << why.str();
        EXPECT_NE(why.str().find(c.said), std::string::npos) << c.what << ": " << why.str();
        // Two is the sample's count. The table counts written in the bad files are 0, 1, 1000 and
        // 1001, so none of them could leave two tables behind.
        EXPECT_EQ(doc.GetTableSet().GetTableCount(), 2) << c.what << ": the open report stays";
    }
    // No plain file at all.
    CReportsDoc doc;
    CString why;
    // The folder itself is handed over: the path exists but cannot be read as a file, and the
    // message must still name it.
    EXPECT_FALSE(doc.ReadReportFile(folder.Root().c_str(), &why));
    EXPECT_NE(why.str().find(folder.Root()), std::string::npos);
}

TEST(ReportFile, SavingReplacesTheFileKeepingItsModeAndAFailureKeepsTheOldOne)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Write("kept.rpt", "old content");
    // The mode is set explicitly because the one a new file gets depends on the umask. With the
    // common 022 a plain new file would end up 0644, not 0640.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    CReportsDoc doc;
    BuildSample(doc.GetTableSet());
    doc.UpdateTotal();
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    EXPECT_EQ(ReadAll(path), Text(SampleFile()));
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode carries beside the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(std::filesystem::exists(platform::ReplacementName(path)));

    // The rename fails: the file holds what it held.
    folder.Write("other.rpt", "earlier report");
    const std::string other = folder.Path("other.rpt");
    // The hook returns an errno value to make a step fail and 0 to let it go on. Only the rename
    // fails, so the new content gets as far as the file beside the old one.
    platform::ReplaceFault before = platform::SetReplaceFault(
        [](platform::ReplaceStep step, const std::string&) { return step == platform::ReplaceStep::Rename ? EIO : 0; });
    EXPECT_FALSE(doc.OnSaveDocument(other.c_str()));
    // The hook outlives this document, so the earlier one is put back. The check above is an
    // EXPECT, which does not leave the test early and skip this.
    platform::SetReplaceFault(before);
    EXPECT_EQ(ReadAll(other), "earlier report");
    EXPECT_FALSE(std::filesystem::exists(platform::ReplacementName(other)));
}

// The fuzz target's rules over the sample, each byte of it cut off or
// turned, and the inputs kept from fuzzing.
TEST(ReportFile, DamagedBytesKeepTheReadersRules)
{
    const Bytes sample = SampleFile();
    reportchecks::CheckInput(sample.data(), sample.size());
    // The first cut is at 0, so empty input is covered as well. The later ones fall on every
    // seventh length, inside fields as well as between them.
    for (size_t cut = 0; cut < sample.size(); cut += 7)
        reportchecks::CheckInput(sample.data(), cut);
    // Bytes before offset 208 keep their values; from there on, one byte at a time is turned in a
    // fresh copy.
    for (size_t at = 208; at < sample.size(); ++at) {
        Bytes turned = sample;
        // Turning all eight bits changes the byte whatever it held: 0x01 becomes 0xFE, and 0x00
        // becomes 0xFF.
        turned[at] ^= 0xFF;
        reportchecks::CheckInput(turned.data(), turned.size());
    }
    const int kept = testsupport::ForEachKeptInput("report-file-regressions",
                                                   [](const std::filesystem::path&, const std::vector<BYTE>& bytes) {
                                                       reportchecks::CheckInput(bytes.data(), bytes.size());
                                                   });
    // An empty or misplaced input folder would otherwise pass unnoticed, with nothing checked.
    EXPECT_GE(kept, 1);
}

} // namespace
