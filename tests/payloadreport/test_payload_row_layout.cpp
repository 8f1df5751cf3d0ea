// The payload row layout: the rows of both layouts worked out by hand,
// windows of rows, the way from rows to bytes and back, and properties over
// generated reports (every byte shown once and in order; a selection gives
// the bytes between its ends).
#include "payloadreport/PayLoadRowBuilder.h"

#include "PayLoadReportFixture.h"

#include "payloadreport/PayLoadRecords.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

using tallyratest::CReportUnderTest;
using tallyratest::PatternBytes;
using tallyratest::SPayLoadSpec;

namespace {

// Two groups: 20 and 16 bytes of one transfer, then 3 bytes of another.
std::vector<SPayLoadSpec> TwoGroupPayLoads()
{
    // The first two payloads share the first sub-parameter value 7 and so fall into one run; the
    // second value only orders them. The first argument of PatternBytes equals the payload's
    // number, which the fetch test uses to work out the expected bytes.
    return {
        {{1, 1, 0}, {7, 1}, PatternBytes(1, 20)},
        {{1, 1, 0}, {7, 2}, PatternBytes(2, 16)},
        {{2, 1, 0}, {9, 3}, PatternBytes(3, 3)},
    };
}

// One flag per parameter value of the test payloads, all set to shown; the property test clears
// one to merge groups.
CTallyraSetting RowLayoutSetting(int bytesPerRow, BOOL continuous, int params = 3)
{
    CTallyraSetting setting;
    setting.m_nHexBytesPerRow = bytesPerRow;
    setting.m_bContinuousView = continuous;
    for (int i = 0; i < params; ++i)
        setting.m_paramFlags.Add(1);
    return setting;
}

// Header and sub-header rows report one more than the bytes per row, 17 at 16 to a row, while data
// rows report the bytes they hold.
std::vector<int> RowWidths(CPayLoadRowBuilder& builder, BOOL continuous)
{
    std::vector<int> widths;
    const int rows = builder.CountRows(continuous);
    for (int r = 0; r < rows; ++r)
        widths.push_back(builder.GetRowWidth(r));
    return widths;
}

// What the items of a window are: kind, payload number, offset, count.
using RowLayoutItem = std::tuple<int, int, int, int>;
// The last two places of the tuple depend on the kind. A group header (1) keeps its first and last
// header line in m_nCount and m_nLength; sub-headers (2) and data (3) give the offset and the byte
// count.
std::vector<RowLayoutItem> WindowItems(const CPayLoadDrawItemList& items)
{
    std::vector<RowLayoutItem> out;
    for (const auto& item : items)
        out.emplace_back(item->m_nKind, item->m_nPayLoadNumber, item->m_nKind == 1 ? item->m_nCount : item->m_nOffset,
                         item->m_nKind == 1 ? item->m_nLength : item->m_nCount);
    return out;
}

class PayLoadRowLayoutTest : public ::testing::Test
{
protected:
    // Declared before the builder, so it is destroyed after it: the builder is attached to the
    // document inside this report.
    CReportUnderTest m_report{TwoGroupPayLoads()};
    CPayLoadRowBuilder m_builder;

    // Only attaches. Each test calls Setup itself before asking for rows, because the bytes per
    // row, the layout and the header line count differ between cases.
    void SetUp() override { m_builder.Attach(&m_report.Doc()); }
};

} // namespace

TEST_F(PayLoadRowLayoutTest, TheRowsOfBothLayoutsAreAsWorkedOutByHand)
{
    struct Case
    {
        BOOL continuous;
        std::vector<int> widths;
        int lastColumn;
    };
    // Rows 0 and 1 are the header and sub-header. The separate layout breaks after each payload:
    // 16, 4, 16. The continuous one lets the second payload fill up the row: 16, 16, 4. Both need
    // three data rows for the 36 bytes, so the second group starts at row 5. The last column is 2,
    // counted from 0 in a row of 3 bytes.
    const Case cases[] = {
        {FALSE, {17, 17, 16, 4, 16, 17, 17, 3}, 2},
        {TRUE, {17, 17, 16, 16, 4, 17, 17, 3}, 2},
    };
    for (const Case& c : cases) {
        m_builder.Setup(RowLayoutSetting(16, c.continuous), 1);
        int lastColumn = -1;
        EXPECT_EQ(m_builder.CountRows(c.continuous, &lastColumn), 8);
        EXPECT_EQ(lastColumn, c.lastColumn);
        EXPECT_EQ(RowWidths(m_builder, c.continuous), c.widths) << "continuous " << c.continuous;
        ASSERT_EQ(m_builder.GetGroupHeaders().size(), 2u);
        EXPECT_EQ(m_builder.GetGroupHeaders()[1]->m_nFirstRow, 5);
        EXPECT_EQ(m_builder.GetGroupHeaders()[1]->m_paramIDs[0], 2u);
    }

    // The layout fields of the payloads (1-based), both layouts.
    const CDataPayLoadRpt* first = m_report.Engine().GetDataPayLoadRpt(0);
    // Read after the loop has counted rows in both layouts, as each layout fills its own set of
    // fields. The first payload lies in rows 2 and 3 counted from 0, hence 3 and 4 here.
    const CDataPayLoadInfo* a = first->GetPayLoad(0);
    const CDataPayLoadInfo* b = first->GetPayLoad(1);
    const CDataPayLoadInfo* c = m_report.Engine().GetDataPayLoadRpt(1)->GetPayLoad(0);
    EXPECT_EQ(std::make_tuple(a->GetSepFirstRow(), a->GetSepLastRow()), std::make_tuple(3, 4));
    EXPECT_EQ(std::make_tuple(b->GetSepFirstRow(), b->GetSepLastRow()), std::make_tuple(5, 5));
    EXPECT_EQ(std::make_tuple(c->GetSepFirstRow(), c->GetSepLastRow()), std::make_tuple(8, 8));
    EXPECT_EQ(std::make_tuple(a->GetContFirstRow(), a->GetContFirstCol(), a->GetContLastRow(), a->GetContLastCol()),
              std::make_tuple(3, 1, 4, 4));
    // The second payload begins in row 3 at column 4 (1-based: 4 and 5) and
    // ends in row 4.
    EXPECT_EQ(std::make_tuple(b->GetContFirstRow(), b->GetContFirstCol(), b->GetContLastRow(), b->GetContLastCol()),
              std::make_tuple(4, 5, 5, 4));
    // A new group starts on a row of its own, so the third payload begins at column 1 again even
    // in the continuous layout.
    EXPECT_EQ(std::make_tuple(c->GetContFirstRow(), c->GetContFirstCol(), c->GetContLastRow(), c->GetContLastCol()),
              std::make_tuple(8, 1, 8, 3));
}

TEST_F(PayLoadRowLayoutTest, WindowsTakeHeaderLinesRunsAndPartialRowsAsTheyFall)
{
    struct Case
    {
        const char* what;
        BOOL continuous;
        int headerLines;
        int first;
        int count;
        std::vector<RowLayoutItem> items;  // kind, payload number, offset / first line, count / last line
    };
    // A payload is one item however many of its rows the window shows, cut to the part inside it.
    // In the shared row 3 the first payload gives its last 4 bytes and the second its first 12; a
    // window from row 4 then picks the second up at offset 12. Header lines count as rows, so a
    // window can start at the second of them.
    const Case cases[] = {
        {"three header lines", FALSE, 3, 0, 3, {{1, 0, 0, 2}}},
        {"from the second header line", FALSE, 3, 1, 1, {{1, 0, 1, 1}}},
        {"the whole separate report", FALSE, 1, 0, 8,
         {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 1, 0, 20}, {3, 2, 0, 16}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 3, 0, 3}}},
        {"inside a payload", FALSE, 1, 3, 2, {{3, 1, 16, 4}, {3, 2, 0, 16}}},
        {"ending inside the first payload", FALSE, 1, 0, 3, {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 1, 0, 16}}},
        {"ending on a run's first row", TRUE, 1, 0, 3, {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 1, 0, 16}}},
        {"a row shared by two payloads", TRUE, 1, 3, 1, {{3, 1, 16, 4}, {3, 2, 0, 12}}},
        {"across the groups", TRUE, 1, 4, 4, {{3, 2, 12, 4}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 3, 0, 3}}},
        {"past the end", TRUE, 1, 7, 10, {{3, 3, 0, 3}}},
    };
    for (const Case& c : cases) {
        // The same builder is set up anew for each case, so nothing of the previous window or
        // layout may remain in the items.
        m_builder.Setup(RowLayoutSetting(16, c.continuous), c.headerLines);
        m_builder.LoadRows(c.first, c.count);
        EXPECT_EQ(WindowItems(m_builder.GetPageItems()), c.items) << c.what;
    }

    // Stream offsets restart with each group; payload numbers go on.
    m_builder.Setup(RowLayoutSetting(16, TRUE), 1);
    m_builder.LoadRows(3, 5);
    const CPayLoadDrawItemList& items = m_builder.GetPageItems();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0]->m_nStreamOffset, 16u);
    // The stream offset counts bytes from the start of the group: the second payload follows the
    // 20 bytes of the first. Its own offset would be 0 here.
    EXPECT_EQ(items[1]->m_nStreamOffset, 20u);
    EXPECT_EQ(items[1]->m_nCount, 16) << "over two rows";
    EXPECT_EQ(items[4]->m_nStreamOffset, 0u) << "the next group's first byte";
    EXPECT_EQ(items[4]->m_nPayLoadNumber, 3);
    EXPECT_EQ(items[1]->m_pBytes[0], PatternBytes(2, 1)[0]);
    EXPECT_EQ(items[3]->m_subParamIDs[0], 9u) << "the sub-header of the second run";
}

TEST_F(PayLoadRowLayoutTest, ARunGoesOnWhereTheWindowEndsInsideItsPartialLastRow)
{
    // 20 + 4 + 30 bytes of one run, 16 to a row: the second data row holds
    // the first payload's last 4 bytes, the second payload and 8 of the third.
    CReportUnderTest report({{{1, 1, 0}, {5, 1}, PatternBytes(1, 20)},
                             {{1, 1, 0}, {5, 2}, PatternBytes(2, 4)},
                             {{1, 1, 0}, {5, 3}, PatternBytes(3, 30)}});
    CPayLoadRowBuilder builder;
    builder.Attach(&report.Doc());
    builder.Setup(RowLayoutSetting(16, TRUE), 1);
    // Row 3 is the second data row: 4 + 4 + 8 = 16 bytes. The third payload still has 22 bytes to
    // come, so the window ends in the middle of it and the item must be cut to 8.
    builder.LoadRows(3, 1);
    EXPECT_EQ(WindowItems(builder.GetPageItems()),
              (std::vector<RowLayoutItem>{{3, 1, 16, 4}, {3, 2, 0, 4}, {3, 3, 0, 8}}));
    EXPECT_EQ(builder.GetLoadedRowCount(), 1);
}

TEST_F(PayLoadRowLayoutTest, FetchingARowFindsTheByteAtEitherEndOfARange)
{
    struct Case
    {
        const char* what;
        BOOL continuous;
        CPayLoadPosition range;  // row, column, end row, end column
        BOOL forward;
        int kind;
        int payLoad;
        int offset;
    };
    // Going forward the search begins at the first pair, going backward at the second; the
    // backward cases leave the first pair at 0, 0.
    auto range = [](int row, int col, int endRow, int endCol) {
        CPayLoadPosition p;
        p.m_nRow = row, p.m_nCol = col, p.m_nEndRow = endRow, p.m_nEndCol = endCol;
        return p;
    };
    // Kind 3 means a byte was found, 4 that the range holds none. Row 3 of the separate layout has
    // 4 bytes, so column 4 moves on to row 4. Going back from row 6 skips the header in row 5 and
    // lands on byte 15 of the second payload. In the shared row 3, column 6 is 6 - 4 = byte 2 of
    // the second payload.
    const Case cases[] = {
        {"forward from a header row", FALSE, range(0, 5, 7, 0), TRUE, 3, 1, 0},
        {"forward past a row's end", FALSE, range(3, 4, 7, 0), TRUE, 3, 2, 0},
        {"backward from a sub-header row", FALSE, range(0, 0, 6, 3), FALSE, 3, 2, 15},
        {"backward before a row's start", FALSE, range(0, 0, 4, -1), FALSE, 3, 1, 19},
        {"a column clamped to the row", FALSE, range(0, 0, 7, 40), FALSE, 3, 3, 2},
        {"a shared row's second payload", TRUE, range(3, 6, 7, 0), TRUE, 3, 2, 2},
        {"the last byte and a column past it", TRUE, range(7, 3, 7, 3), TRUE, 4, 0, 0},
        {"headers up to the range's end", FALSE, range(5, 0, 6, 0), TRUE, 4, 0, 0},
        {"outside the rows", FALSE, range(8, 0, 9, 0), TRUE, 4, 0, 0},
    };
    for (const Case& c : cases) {
        m_builder.Setup(RowLayoutSetting(16, c.continuous), 1);
        CPayLoadDrawItem item;
        EXPECT_EQ(m_builder.FetchRowAt(c.range, c.forward, item), c.kind) << c.what;
        // With nothing found there is no payload or offset to compare, and the remaining checks
        // would read an item that was not filled.
        if (c.kind != 3)
            continue;
        EXPECT_EQ(item.m_nPayLoadNumber, c.payLoad) << c.what;
        EXPECT_EQ(item.m_nOffset, c.offset) << c.what;
        ASSERT_NE(item.m_pBytes, nullptr) << c.what;
        // The item's bytes start at the byte found, not at the payload's first. The pattern is
        // built one longer than the offset so that its last byte is the expected one.
        EXPECT_EQ(item.m_pBytes[0], PatternBytes(c.payLoad, c.offset + 1)[static_cast<size_t>(c.offset)]) << c.what;
    }
}

TEST_F(PayLoadRowLayoutTest, AnEmptyReportHasNoRows)
{
    CReportUnderTest empty({});
    CPayLoadRowBuilder builder;
    builder.Attach(&empty.Doc());
    builder.Setup(RowLayoutSetting(16, FALSE), 1);
    int lastColumn = -1;
    EXPECT_EQ(builder.CountRows(FALSE, &lastColumn), 0);
    EXPECT_EQ(builder.CountRows(TRUE), 0);
    builder.LoadRows(0, 10);
    EXPECT_TRUE(builder.GetPageItems().empty());
    SPayLoadSelection selection;
    // With no byte to move the ends to, the call reports failure instead of an empty selection.
    EXPECT_FALSE(builder.RowsToSelection(selection, FALSE));

    // Counting before Attach is allowed and gives 0 rows.
    CPayLoadRowBuilder unattached;
    EXPECT_EQ(unattached.CountRows(FALSE), 0);
}

TEST_F(PayLoadRowLayoutTest, ASelectionGivesTheBytesBetweenItsEnds)
{
    m_builder.Setup(RowLayoutSetting(16, TRUE), 1);
    SPayLoadSelection selection;
    // From row 3, column 2 (first payload, byte 18) to row 7, column 1
    // (third payload, byte 1): 2 + 16 + 2 bytes.
    selection.m_nStartRow = 3, selection.m_nStartCol = 2, selection.m_nEndRow = 7, selection.m_nEndCol = 1;
    // TRUE asks for the count alone and leaves the byte pointer null; FALSE also fills in the
    // bytes, which the selection then owns.
    ASSERT_TRUE(m_builder.RowsToSelection(selection, TRUE));
    EXPECT_EQ(selection.m_nByteCount, 20u);
    EXPECT_EQ(selection.m_pBytes, nullptr);
    ASSERT_TRUE(m_builder.RowsToSelection(selection, FALSE));
    std::vector<BYTE> expected = PatternBytes(1, 20);
    // Row 3 starts at byte 16 of the first payload, so column 2 is byte 18 and the first 18 bytes
    // fall away.
    expected.erase(expected.begin(), expected.begin() + 18);
    const std::vector<BYTE> second = PatternBytes(2, 16);
    expected.insert(expected.end(), second.begin(), second.end());
    expected.push_back(PatternBytes(3, 2)[0]);
    expected.push_back(PatternBytes(3, 2)[1]);
    EXPECT_EQ(std::vector<BYTE>(selection.m_pBytes.get(), selection.m_pBytes.get() + 20), expected);

    // Ends on header rows move inward to the nearest data bytes.
    selection.m_nStartRow = 0, selection.m_nStartCol = 9, selection.m_nEndRow = 6, selection.m_nEndCol = 0;
    ASSERT_TRUE(m_builder.RowsToSelection(selection, TRUE));
    EXPECT_EQ(selection.m_nByteCount, 36u);
    // Between two header rows there is no byte.
    selection.m_nStartRow = 5, selection.m_nEndRow = 6;
    // The start would move down to row 7 and the end up to row 4; the ends have crossed, so there
    // is nothing to select.
    EXPECT_FALSE(m_builder.RowsToSelection(selection, TRUE));
}

// Generated reports: groups of payloads with and without sub-parameters,
// some empty, at random widths and header line counts, in both layouts,
// some with a parameter hidden (the groups merge).
TEST(PayLoadRowLayoutProperty, WindowsShowEveryByteOnceInOrderAndSelectionsTakeTheBytesBetweenTheirEnds)
{
    // The fixed seed gives the same reports on every run, so the round named in a failure message
    // can be repeated.
    std::mt19937 random(172);
    for (int round = 0; round < 24; ++round) {
        std::vector<SPayLoadSpec> payloads;
        const int count = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            SPayLoadSpec p;
            p.params = {static_cast<DWORD>(random() % 3), static_cast<DWORD>(random() % 2), 0};
            // About a quarter of the payloads get no sub-parameters. The others draw their first
            // value from three, so that runs of several payloads occur.
            if (random() % 4)
                p.subParams = {static_cast<DWORD>(random() % 3), static_cast<DWORD>(i)};
            p.bytes = PatternBytes(i, static_cast<int>(random() % 45));
            payloads.push_back(p);
        }
        CReportUnderTest report(payloads);
        CPayLoadRowBuilder builder;
        builder.Attach(&report.Doc());
        const BOOL continuous = round % 2;
        CTallyraSetting setting = RowLayoutSetting(1 + static_cast<int>(random() % 20), continuous);
        // Every third round is hidden and every second continuous, so hiding meets both layouts:
        // rounds 0, 6, 12, 18 are separate and 3, 9, 15, 21 continuous.
        if (round % 3 == 0)
            setting.m_paramFlags[1] = 0;
        const int headerLines = 1 + static_cast<int>(random() % 3);
        builder.Setup(setting, headerLines);
        const std::vector<BYTE> all = report.AllBytes();
        const int rows = builder.CountRows(continuous);
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << rows << " rows");

        // Windows of any size, one after another, show every byte once.
        std::vector<BYTE> shown;
        // The windows follow each other without gap or overlap, so a byte lost or shown twice at a
        // window's edge makes the collected bytes differ from the report's.
        for (int first = 0; first < rows;) {
            const int n = 1 + static_cast<int>(random() % 7);
            builder.LoadRows(first, n);
            int header = 0;
            for (const auto& item : builder.GetPageItems()) {
                if (item->m_nKind == 3)
                    shown.insert(shown.end(), item->m_pBytes.get(), item->m_pBytes.get() + item->m_nCount);
                if (item->m_nKind == 1)
                    header += item->m_nLength - item->m_nCount + 1;
            }
            // The header lines shown cannot outnumber the rows asked for, even where a header of
            // up to three lines is cut by the window.
            EXPECT_LE(header, n);
            // The last window may reach beyond the report; only the rows that exist count as
            // loaded.
            EXPECT_EQ(builder.GetLoadedRowCount(), std::min(n, rows - first));
            first += n;
        }
        ASSERT_EQ(shown, all);

        // Every byte's place, row by row, from the one-row windows.
        std::vector<std::pair<int, int>> places;  // row, column of each byte
        for (int r = 0; r < rows; ++r) {
            builder.LoadRows(r, 1);
            // The column runs on across the items of a row, because a continuous row can hold the
            // ends of several payloads.
            int column = 0;
            for (const auto& item : builder.GetPageItems())
                for (int k = 0; item->m_nKind == 3 && k < item->m_nCount; ++k)
                    places.emplace_back(r, column++);
            // Rows without bytes are left out, since a header row's width does not count bytes.
            if (column) {
                EXPECT_EQ(column, builder.GetRowWidth(r));
            }
        }
        // From here on one index serves both the bytes and their places, so a difference in size
        // has to stop the test.
        ASSERT_EQ(places.size(), all.size());

        // A selection between two bytes gives the bytes between them.
        for (int k = 0; k < 20 && !all.empty(); ++k) {
            // The loop condition has already excluded a report without bytes, where this remainder
            // would divide by zero.
            size_t a = random() % all.size(), b = random() % all.size();
            if (a > b)
                std::swap(a, b);
            SPayLoadSelection selection;
            selection.m_nStartRow = places[a].first, selection.m_nStartCol = places[a].second;
            selection.m_nEndRow = places[b].first, selection.m_nEndCol = places[b].second;
            ASSERT_TRUE(builder.RowsToSelection(selection, FALSE));
            // Stops the test on a wrong count, as the comparison below reads b - a + 1 bytes from
            // the selection's buffer.
            ASSERT_EQ(selection.m_nByteCount, b - a + 1);
            EXPECT_TRUE(std::equal(all.begin() + static_cast<std::ptrdiff_t>(a),
                                   all.begin() + static_cast<std::ptrdiff_t>(b) + 1, selection.m_pBytes.get()));
        }
    }
}
