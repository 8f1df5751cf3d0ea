// The statistical summary of a payload report: the pages filled from the
// document's page table and the builder's counts (columns, cells, the
// total), and the way back from a summary row to its payload (selection,
// cursor and first row per count base; hidden columns and header items
// that do not narrow the search; an occurrence that does not exist).
#include "payloadreport/PayLoadSummary.h"
#include "payloadreport/PayLoadStatistics.h"

#include "PayLoadReportFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using tallyratest::CReportUnderTest;
using tallyratest::PatternBytes;
using tallyratest::SPayLoadSpec;

namespace {

// Transaction type (named: IN 0, OUT 1), device address, endpoint;
// sub-parameters transfer and transaction. Page 0 counts payloads by type,
// address and endpoint; page 1 counts transfers by address and endpoint.
class PayLoadSummaryTest : public ::testing::Test
{
protected:
    PayLoadSummaryTest()
        : m_report({{{0, 1, 2}, {5, 10}, PatternBytes(1, 8)},
                    {{0, 1, 2}, {5, 11}, PatternBytes(2, 8)},
                    {{0, 1, 2}, {6, 12}, PatternBytes(3, 20)},
                    {{1, 1, 3}, {7, 13}, PatternBytes(4, 8)},
                    {{1, 1, 3}, {8, 14}, PatternBytes(5, 8)}})
    {
        CTallyraDoc& doc = m_report.Doc();
        doc.SetParamCaption(0, "Transaction Type");
        doc.SetParamCaption(1, "Device Address");
        doc.SetParamCaption(2, "Endpoint");
        doc.SetSubParamCaption(0, "Transfer");
        doc.SetSubParamCaption(1, "Transaction");
        doc.AddParamIDTypeName(0, "IN", 0);
        doc.AddParamIDTypeName(0, "OUT", 1);
        doc.SetSTRPageNumbers(2);
        doc.SetPageInfo(0, "Transactions", 923);
        for (int p = 0; p < 3; ++p)
            doc.SetPageColInfo(0, p, ptParam, p);
        doc.SetPageCountBase(0, ptPayloadSize, -1);
        doc.SetPageInfo(1, "Transfers", 925);
        doc.SetPageColInfo(1, 0, ptParam, 1);
        doc.SetPageColInfo(1, 1, ptParam, 2);
        doc.SetPageCountBase(1, ptSubParam, 0);
        m_setting.m_nHexBytesPerRow = 16;
        for (int p = 0; p < 3; ++p)
            m_setting.m_paramFlags.Add(1);
        m_builder.Attach(&doc);
        m_builder.Setup(m_setting, 1);
        m_rows = m_builder.CountRows(FALSE);
    }

    CSTRReportItems& Items() { return m_data.GetReportData(); }
    CString Header(int page, int column) { return Items().GetPage(page)->GetCloumnItem(column)->m_strHeader; }
    int Value(int page, int column, int row) { return Items().GetCell(page, column, row)->GetCellData().m_nValue; }

    // The user picks a row of a page, as the grid records it.
    void Pick(int page, int row, int occurrence, int cursor)
    {
        CSTRReportItems& items = Items();
        items.m_nSearchSelectedPage = page;
        items.m_nSelectedRowIndex = row;
        items.m_nSearchObjectNum = occurrence;
        items.m_nSelectedCursor = cursor;
        items.m_searchSelectedRow.clear();
        for (int c = 0; c < items.GetPage(page)->GetColsCount(); ++c)
            items.m_searchSelectedRow.push_back(std::make_unique<CCellData>(*items.GetCell(page, c, row)));
    }
    std::optional<tallyrasummary::SGoTo> GoTo(int rowsPerPage = 10)
    {
        return tallyrasummary::GoToSelectedRow(m_data, m_report.Doc(), m_setting, m_builder, 1, m_rows, rowsPerPage);
    }

    CReportUnderTest m_report;
    CTallyraSetting m_setting;
    CPayLoadRowBuilder m_builder;
    CSTRReportData m_data;
    int m_rows = 0;
};

} // namespace

TEST_F(PayLoadSummaryTest, PagesGetTheirColumnsCountsAndATotal)
{
    const std::vector<DWORD> icons = tallyrasummary::FillSummary(m_data, m_report.Doc(), m_builder, true);
    EXPECT_EQ(icons, (std::vector<DWORD>{923, 925}));
    ASSERT_EQ(Items().GetPageCount(), 2);
    EXPECT_EQ(Items().GetPageName(0), "Transactions");
    EXPECT_EQ(Items().m_cursorNames.GetSize(), 3);

    // Payloads: type, address, endpoint, then their size and count.
    CSTRReportDataItem* transactions = Items().GetPage(0);
    ASSERT_EQ(transactions->GetColsCount(), 5);
    const std::vector<std::string> headers = {"Transaction Type", "Device Address", "Endpoint", "Payload size", "Count"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(Header(0, c).str(), headers[static_cast<size_t>(c)]) << c;
    // Items: (IN 1 2 size 8) x2, (IN 1 2 size 20), (OUT 1 3 size 8) x2, and the total.
    ASSERT_EQ(transactions->GetRowsCount(), 4);
    struct SRow { int type, address, endpoint, size, count; };
    const SRow rows[] = {{0, 1, 2, 8, 2}, {0, 1, 2, 20, 1}, {1, 1, 3, 8, 2}};
    for (int r = 0; r < 3; ++r) {
        const SRow& want = rows[r];
        EXPECT_EQ(Value(0, 0, r), want.type) << r;
        EXPECT_EQ(Value(0, 1, r), want.address) << r;
        EXPECT_EQ(Value(0, 2, r), want.endpoint) << r;
        EXPECT_EQ(Value(0, 3, r), want.size) << r;
        EXPECT_EQ(Value(0, 4, r), want.count) << r;
    }
    // Named values show their names, numbers stay plain; counts lead back.
    EXPECT_EQ(Items().GetCell(0, 0, 0)->GetCellType(), ctIdName);
    EXPECT_EQ(Items().GetPage(0)->GetCloumnItem(0)->GetIDName(1), "OUT");
    EXPECT_EQ(Items().GetCell(0, 1, 0)->GetCellType(), ctPlain);
    EXPECT_EQ(Items().GetCell(0, 4, 0)->GetCellType(), ctComputed);
    EXPECT_EQ(Items().GetCell(0, 4, 0)->GetCellHasLink(), 1);
    CCellData* total = Items().GetCell(0, 4, 3);
    EXPECT_EQ(total->GetCellType(), ctTotal);
    EXPECT_EQ(total->GetCommentSring(), "Total Count");
    EXPECT_EQ(total->GetCellIndexesSize(), 3);
    EXPECT_EQ(total->GetValue().m_nValue, 5) << "every payload once";

    // Transfers of each address and endpoint: no size column.
    ASSERT_EQ(Items().GetPage(1)->GetColsCount(), 3);
    EXPECT_EQ(Header(1, 2), "Count");
    EXPECT_EQ(Value(1, 2, 0), 2) << "transfers 5 and 6";
    EXPECT_EQ(Value(1, 2, 1), 2) << "transfers 7 and 8";

    // A second build finds the added columns in the page table.
    CSTRReportData again;
    tallyrasummary::FillSummary(again, m_report.Doc(), m_builder, false);
    EXPECT_EQ(again.GetReportData().GetPage(0)->GetColsCount(), 5);
}

TEST_F(PayLoadSummaryTest, APageWithoutItemsHasOnlyItsTotal)
{
    CReportUnderTest empty({});
    CTallyraDoc& doc = empty.Doc();
    doc.SetSTRPageNumbers(1);
    doc.SetPageInfo(0, "Transfers", 925);
    doc.SetPageColInfo(0, 0, ptParam, 1);
    doc.SetPageCountBase(0, ptSubParam, 0);
    CPayLoadRowBuilder builder;
    builder.Attach(&doc);
    builder.Setup(m_setting, 1);
    CSTRReportData data;
    tallyrasummary::FillSummary(data, doc, builder, true);
    ASSERT_EQ(data.GetReportData().GetPage(0)->GetRowsCount(), 1);
    CCellData* total = data.GetReportData().GetCell(0, 1, 0);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->GetCommentSring(), "Total Count");
    EXPECT_EQ(total->GetValue().m_nValue, 0);
}

TEST_F(PayLoadSummaryTest, ARowLeadsToItsPayloadAsItsCountBaseSays)
{
    tallyrasummary::FillSummary(m_data, m_report.Doc(), m_builder, true);
    // Where the builder places the payloads (separate layout).
    CPayLoadStatItem second;
    CPayLoadStatRequest payloads;
    payloads.m_paramFlags.SetSize(3);
    payloads.m_subParamFlags.SetSize(2);
    for (int p = 0; p < 3; ++p)
        payloads.m_paramFlags[p] = 1;
    payloads.m_countBaseKind = ptPayloadSize;
    second.m_paramValues.Add(0), second.m_paramValues.Add(1), second.m_paramValues.Add(2);
    second.m_dwPayLoadSize = 8;
    second.m_nCount = 2;
    const std::unique_ptr<CPayLoadPosition> secondEight = m_builder.LocateStatItem(second, payloads, TRUE);
    ASSERT_GT(secondEight->m_nRow, 0);

    // The second 8-byte IN payload, X-cursor: its bytes selected, the
    // cursor on its row, two rows above it on top.
    Pick(0, 0, 2, tallyrasummary::cursorX);
    std::optional<tallyrasummary::SGoTo> to = GoTo(2);
    ASSERT_TRUE(to);
    EXPECT_TRUE(to->select);
    EXPECT_EQ(to->located.m_nRow, secondEight->m_nRow);
    EXPECT_EQ(to->located.m_nEndCol, secondEight->m_nEndCol);
    EXPECT_EQ(to->cursor, tallyrasummary::cursorX);
    EXPECT_EQ(to->cursorRow, secondEight->m_nRow);
    EXPECT_EQ(to->firstRow, std::max(secondEight->m_nRow - 2, 0));

    // The second transfer of address 1, endpoint 2 (transfer 6), Y-cursor:
    // nothing selected, the cursor on the row above (its sub-header).
    Pick(1, 0, 2, tallyrasummary::cursorY);
    to = GoTo(2);
    ASSERT_TRUE(to);
    EXPECT_FALSE(to->select);
    EXPECT_EQ(to->cursor, tallyrasummary::cursorY);
    EXPECT_EQ(to->cursorRow, to->located.m_nRow - 1);

    // With a page of rows as tall as the report, only the last first row.
    Pick(0, 2, 2, tallyrasummary::cursorNone);
    to = GoTo(m_rows - 1);
    ASSERT_TRUE(to);
    EXPECT_EQ(to->cursor, tallyrasummary::cursorNone);
    EXPECT_EQ(to->firstRow, 1);
}

TEST_F(PayLoadSummaryTest, HiddenColumnsAndHeaderItemsDoNotNarrowAndAMissingOccurrenceGoesNowhere)
{
    tallyrasummary::FillSummary(m_data, m_report.Doc(), m_builder, true);
    // A third 8-byte IN payload on endpoint 2 does not exist...
    Pick(0, 0, 3, tallyrasummary::cursorX);
    EXPECT_FALSE(GoTo());
    // ...but without the type and the endpoint there are four 8-byte
    // payloads of address 1: the type column hidden in the form, the
    // endpoint hidden among the rows' header items.
    Items().m_searchSelectedRow[0]->SetFilterPass(0);
    m_setting.m_paramFlags[2] = 0;
    const std::optional<tallyrasummary::SGoTo> to = GoTo();
    ASSERT_TRUE(to);
    EXPECT_EQ(to->located.m_nStatus, CPayLoadPosition::statusFound);

    // No row picked: nothing.
    Items().m_searchSelectedRow.clear();
    EXPECT_FALSE(GoTo());
}

TEST_F(PayLoadSummaryTest, EveryCountLeadsToThatManyPayloadsAndNoMore)
{
    tallyrasummary::FillSummary(m_data, m_report.Doc(), m_builder, true);
    for (int page = 0; page < Items().GetPageCount(); ++page) {
        const int last = Items().GetPage(page)->GetColsCount() - 1;
        const int items = Items().GetPage(page)->GetRowsCount() - 1;
        for (int row = 0; row < items; ++row) {
            const int n = Value(page, last, row);
            ASSERT_GT(n, 0) << page << " " << row;
            std::vector<int> rows;
            for (int k = 1; k <= n + 1; ++k) {
                Pick(page, row, k, tallyrasummary::cursorX);
                const std::optional<tallyrasummary::SGoTo> to = GoTo();
                if (k > n) {
                    EXPECT_FALSE(to) << "page " << page << " row " << row << " occurrence " << k;
                    continue;
                }
                ASSERT_TRUE(to) << "page " << page << " row " << row << " occurrence " << k;
                EXPECT_EQ(to->located.m_nStatus, CPayLoadPosition::statusFound);
                rows.push_back(to->located.m_nRow);
            }
            // Each occurrence is a payload of its own, found in report order.
            EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end())) << page << " " << row;
            EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end()) << page << " " << row;
        }
    }
}
