// The statistical report of counted statistics: the pages a range gives,
// their columns, id names, cells and the references from which the report
// computes totals and percentages; worked out by hand for a small set of
// records, and checked on the example trace against tshark's count of its
// packets.
#include "app/capture/RawRecordDecoder.h"
#include "app/capture/StatisticsCollection.h"
#include "app/search/StatisticalReport.h"
#include "app/tracedoc/TraceStatistics.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "statreport/ReportData.h"
#include "support/CaptureSessions.h"
#include "support/ChildProcess.h"
#include "support/ExampleTrace.h"
#include "support/ScriptedCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace statreport;

namespace {

// Statistics with records of our choosing.
class CHandMadeStatistics : public CPageStatistics
{
public:
    void Add(const CEventStatistic& r) { appendCopy(r); }
    void Add(const CPacketStatistic& r) { appendCopy(r); }
    void Add(const CTransactionStatistic& r) { appendCopy(r); }
    void Add(const CTransferStatistic& r) { appendCopy(r); }
    void Add(const CErrorStatistic& r) { appendCopy(r); }
    void Times(double start, double end)
    {
        m_dStartTime = start;
        m_dEndTime = end;
    }
    void FullSpeedFrames(DWORD frames, DWORD bytes)
    {
        m_dwFullSpeedFrames = frames;
        m_dwFullSpeedBytes = bytes;
    }
};

CTransactionStatistic::Keys Transaction(BYTE type, BYTE address, BYTE endpoint, BYTE handshake, BYTE packets,
                                        WORD length)
{
    CTransactionStatistic::Keys k;
    k.type = type;
    k.port = 1 | CTransactionStatistic::kDataFlag;
    k.speed = 1;
    k.address = address;
    k.endpoint = endpoint;
    k.handshake = handshake;
    k.packets = packets;
    k.dataLength = length;
    return k;
}

// Two keep-alive and EOP kinds, SOF and IN packets, IN transactions
// answered with ACK and with NAK at device 3, a SETUP at device 0, a
// GET_DESCRIPTOR transfer and two protocol errors, over 2 ms with two
// full-speed frames of 44 bytes.
class ReportOfRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_stats.Add(CEventStatistic(12, 1, 3, 3e-7));
        m_stats.Add(CEventStatistic(1, 1, 1, 1e-7));
        m_stats.Add(CPacketStatistic(5, 1, 1, 2, 2e-6));
        m_stats.Add(CPacketStatistic(9, 1, 1, 6, 6e-6));
        m_stats.Add(CTransactionStatistic(Transaction(0, 3, 1, 2, 3, 8), 2, 1e-5, -1.0));
        m_stats.Add(CTransactionStatistic(Transaction(0, 3, 1, 10, 2, 0), 4, 4e-6, -4.0));
        m_stats.Add(CTransactionStatistic(Transaction(4, 0, 0, 2, 3, 8), 1, 3e-6, 2e-7));
        CTransferStatistic::Keys t;
        t.requestType = 0x80;
        t.request = 6;
        t.port = 1;
        t.speed = 1;
        t.address = 0;
        t.status = 0;
        m_stats.Add(CTransferStatistic(t, 1, 18, 1e-4));
        m_stats.Add(CErrorStatistic(4, 0, 1));
        m_stats.Add(CErrorStatistic(1, 1, 3));
        m_stats.Times(0.001, 0.003);
        m_stats.FullSpeedFrames(2, 44);
        m_pages = FillStatisticalReport(m_report, m_stats, true);
    }
    CSTRReportItems& Items() { return m_report.GetReportData(); }
    CCellData& Cell(int page, int column, int row) { return *Items().GetCell(page, column, row); }
    CColumnData& Column(int page, int column) { return *Items().GetPage(page)->GetCloumnItem(column); }
    // What a cell shows, id names resolved as the form resolves them.
    std::string Shown(int page, int column, int row)
    {
        CCellData& cell = Cell(page, column, row);
        if (cell.GetCellType() == ctIdName)
            return Column(page, column).GetIDName(cell.GetValue().m_nValue).str();
        return cell.GetValueStr().str();
    }
    std::vector<std::string> Row(int page, int row)
    {
        std::vector<std::string> texts;
        for (int c = 0; c < Items().GetPage(page)->GetColsCount(); ++c)
            texts.push_back(Shown(page, c, row));
        return texts;
    }
    std::vector<std::string> Headers(int page)
    {
        std::vector<std::string> texts;
        for (int c = 0; c < Items().GetPage(page)->GetColsCount(); ++c)
            texts.push_back(Column(page, c).m_strHeader.str());
        return texts;
    }

    CHandMadeStatistics m_stats;
    CSTRReportData m_report;
    std::vector<int> m_pages;
};

using ReportTexts = std::vector<std::string>;

TEST_F(ReportOfRecords, PagesFollowTheRecordKindsPresent)
{
    EXPECT_EQ(m_pages, (std::vector<int>{0, 1, 2, 4, 5, 6, 7}));
    const char* captions[] = {"Events", "Packets", "Transactions", "Control Transfers", "Protocol Errors",
                              "Performance", "Others"};
    const int dims[][2] = {{5, 3}, {6, 3}, {12, 4}, {12, 2}, {5, 3}, {8, 2}, {2, 5}};
    ASSERT_EQ(Items().GetPageCount(), 7);
    for (int p = 0; p < 7; ++p) {
        EXPECT_STREQ(m_report.GetPageCaption(p), captions[p]);
        EXPECT_EQ(Items().GetPage(p)->GetColsCount(), dims[p][0]) << p;
        EXPECT_EQ(Items().GetPage(p)->GetRowsCount(), dims[p][1]) << p;
    }
    EXPECT_EQ(Items().m_cursorNames.GetSize(), 3);
    EXPECT_STREQ(Items().m_cursorNames[2], "None");
    EXPECT_EQ(m_report.GetSelectedCursor(), 0);
    std::vector<int> icons;
    for (int id : m_pages)
        icons.push_back(PageIcon(id));
    EXPECT_EQ(icons, (std::vector<int>{921, 922, 923, 925, 930, 927, 932}));

    // Without a trace document the performance page is left out; without
    // records only the summary remains.
    CSTRReportData other;
    EXPECT_EQ(FillStatisticalReport(other, m_stats, false), (std::vector<int>{0, 1, 2, 4, 5, 7}));
    CPageStatistics empty;
    EXPECT_EQ(FillStatisticalReport(other, empty, true), (std::vector<int>{7}));
    EXPECT_EQ(other.GetReportData().GetPageCount(), 1);
}

TEST_F(ReportOfRecords, RowsShowTheRecordsAndTheTotals)
{
    EXPECT_EQ(Headers(0), (ReportTexts{"Type", "Port", "Duration Time", "Count", "%"}));
    EXPECT_EQ(Row(0, 0), (ReportTexts{"Keep_Alive", "1", "300.00 ns ", "3", "75.00"}));
    EXPECT_EQ(Row(0, 1), (ReportTexts{"FS EOP", "1", "100.00 ns ", "1", "25.00"}));
    EXPECT_EQ(Row(0, 2), (ReportTexts{"", "", "400.00 ns ", "4", "100.00"}));

    EXPECT_EQ(Row(1, 0), (ReportTexts{"SOF", "1", "Full", "2.00 us ", "2", "25.00"}));
    EXPECT_EQ(Row(1, 1), (ReportTexts{"Token In", "1", "Full", "6.00 us ", "6", "75.00"}));

    EXPECT_EQ(Headers(2), (ReportTexts{"Type", "Port", "Speed", "Dev.Addr", "Endpoint", "Handshake", "Packets No.",
                                 "Payload Size", "Duration Time", "Intr.Pkt.Delay", "Count", "%"}));
    // An IN transaction has no inter-packet delay: "--".
    EXPECT_EQ(Row(2, 0), (ReportTexts{"In", "1", "Full", "3", "1", "ACK", "3", "8", "10.00 us ", "--", "2", "28.57"}));
    EXPECT_EQ(Row(2, 1), (ReportTexts{"In", "1", "Full", "3", "1", "NAK", "2", "0", "4.00 us ", "--", "4", "57.14"}));
    EXPECT_EQ(Row(2, 2),
              (ReportTexts{"SetUp", "1", "Full", "0", "0", "ACK", "3", "8", "3.00 us ", "200.00 ns ", "1", "14.29"}));
    EXPECT_EQ(Row(2, 3)[10], "7");

    EXPECT_EQ(Row(3, 0), (ReportTexts{"Standard", "1", "Full", "0", "Device", "D To H", "6", "Successful",
                                "100.00 us ", "18", "1", "100.00"}));
    EXPECT_EQ(Row(3, 1)[9], "18");

    // Error codes: a packet error by its index, a transaction error as
    // 32 + index; the percentages with three decimals.
    EXPECT_EQ(Headers(4), (ReportTexts{"Error Type", "Error No.", "Error Level", "Count", "%"}));
    EXPECT_EQ(Row(4, 0), (ReportTexts{"CRC5 Error", "ERR04", "Packet", "1", "25.000"}));
    EXPECT_EQ(Row(4, 1), (ReportTexts{"Timeout after packet", "ERR33", "Transaction", "3", "75.000"}));
}

TEST_F(ReportOfRecords, TotalsAndPercentagesReferToTheCountCells)
{
    // The "%" cell of a row: the totals row's Count cell, then its own.
    CCellData& percent = Cell(0, 4, 1);
    EXPECT_EQ(percent.GetCellType(), ctComputed);
    EXPECT_EQ(percent.GetCellOperation(), opPercent);
    ASSERT_EQ(percent.GetCellIndexesSize(), 2);
    EXPECT_EQ(percent.GetCellIndex(0)->m_nColumn, 3);
    EXPECT_EQ(percent.GetCellIndex(0)->m_nRow, 2);
    EXPECT_EQ(percent.GetCellIndex(1)->m_nRow, 1);
    EXPECT_EQ(Cell(0, 3, 0).GetCellHasLink(), 1);
    EXPECT_EQ(Cell(0, 2, 0).GetCellHasLink(), 0);

    const struct
    {
        int page, column;
        const char* comment;
        ValueType type;
        Units unit;
        int length;
    } totals[] = {
        {0, 2, "Total Duration Time", vtDouble, unSeconds, 2},
        {0, 3, "Total Count", vtInteger, unNone, 8},
        {0, 4, "Total Percent", vtDouble, unNone, 2},
        {2, 9, "Total Inter Packet Delay Time", vtDouble, unSeconds, 2},
        {3, 8, "Total Completion Time", vtDouble, unSeconds, 2},
        {3, 9, "Total Transferred Bytes", vtInteger, unNone, 8},
    };
    for (const auto& t : totals) {
        const int rows = Items().GetPage(t.page)->GetRowsCount() - 1;
        CCellData& cell = Cell(t.page, t.column, rows);
        EXPECT_EQ(cell.GetCellType(), ctTotal) << t.comment;
        EXPECT_STREQ(cell.GetCommentSring(), t.comment);
        EXPECT_EQ(cell.GetCellValType(), t.type) << t.comment;
        EXPECT_EQ(cell.GetCellUnit(), t.unit) << t.comment;
        EXPECT_EQ(cell.GetBitFracLen(), t.length) << t.comment;
        EXPECT_EQ(cell.GetCellIndexesSize(), rows) << t.comment;
    }
    // Address, endpoint and request columns carry the byte list 0, 1, 3.
    EXPECT_EQ(Column(2, 3).m_allowedFormats.GetSize(), 3);
    EXPECT_EQ(Column(3, 6).m_allowedFormats.GetSize(), 3);
    EXPECT_EQ(Column(2, 0).m_allowedFormats.GetSize(), 0);
    EXPECT_EQ(Column(2, 0).m_nFilterable, 1);
    EXPECT_EQ(Column(2, 8).m_nFilterable, 0);
}

TEST_F(ReportOfRecords, PerformanceAndSummaryPages)
{
    EXPECT_EQ(Headers(5), (ReportTexts{"Dev Addr.", "Endpoint", "Port", "Speed", "Bandwidth(Byte/Second)",
                                 "Bus Utilization", "Efficiency(%)", "Ack/Nak Ratio"}));
    EXPECT_STREQ(Column(5, 6).m_strTip,
                 "Formula: (ACK + NYET + (No handshake for ISO endpoints)) / All Handshake Types");
    EXPECT_EQ(Column(5, 0).m_nHideable, 0);
    EXPECT_EQ(Column(5, 4).m_nHideable, 1);
    // Device 3 endpoint 1: 16 bytes in 2 ms, 2 of 6 transactions ACKed, 2
    // ACKs to 4 NAKs; device 0: no NAK.
    EXPECT_EQ(Row(5, 0), (ReportTexts{"3", "1", "1", "Full", "8000.00", "14.00 us ", "33.33", "0.50"}));
    EXPECT_EQ(Row(5, 1), (ReportTexts{"0", "0", "1", "Full", "4000.00", "3.00 us ", "100.00", "No NAK Exists"}));

    EXPECT_EQ(Row(6, 0), (ReportTexts{"Sample Time", "2.000000 ms "}));
    EXPECT_EQ(Row(6, 2), (ReportTexts{"Total Traffic Time", "8.400000 us "}));
    EXPECT_EQ(Row(6, 3), (ReportTexts{"Average bytes per frame", "22.00"}));
}

TEST(StatisticalReport, NoSofNoSampleTimeAndAnEndpointOnTwoPortsAndSpeeds)
{
    CHandMadeStatistics stats;
    CTransactionStatistic::Keys k = Transaction(0, 5, 2, 2, 3, 4);
    stats.Add(CTransactionStatistic(k, 1, 1e-6, -1.0));
    k.port = 2;
    stats.Add(CTransactionStatistic(k, 1, 1e-6, -1.0));
    k.speed = 0;
    stats.Add(CTransactionStatistic(k, 1, 1e-6, -1.0));
    CSTRReportData report;
    EXPECT_EQ(FillStatisticalReport(report, stats, true), (std::vector<int>{2, 6, 7}));
    CSTRReportItems& items = report.GetReportData();
    // One performance row per port and speed; without sample time the
    // bandwidth is "--" rather than a division by 0.
    ASSERT_EQ(items.GetPage(1)->GetRowsCount(), 3);
    const int ports[] = {1, 2, 2};
    const int speeds[] = {1, 0, 1};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(items.GetCell(1, 2, row)->GetValue().m_nValue, ports[row]);
        EXPECT_EQ(items.GetCell(1, 3, row)->GetValue().m_nValue, speeds[row]);
        EXPECT_STREQ(items.GetCell(1, 4, row)->GetValueStr(), "--");
    }
    EXPECT_STREQ(items.GetCell(2, 1, 3)->GetValueStr(), "No SOF Exists");
}

// The example trace, opened and counted whole.
class ReportOfExampleTrace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsOk());
        const std::filesystem::path example = testsupport::CopyExampleTrace(m_folder.Root());
        ASSERT_FALSE(example.empty());
        ASSERT_TRUE(m_doc.OnOpenDocument(example.c_str()));
        CTraceStatistics& statistics = m_doc.GetStatistics();
        statistics.SetTraceEngine(&m_doc.GetEngine());
        ASSERT_TRUE(statistics.Build(nullptr, nullptr, "", FALSE));
        ASSERT_NE(statistics.GetResult(), nullptr);
        m_pages = FillStatisticalReport(m_report, *statistics.GetResult(), true);
    }
    void TearDown() override { m_doc.OnCloseDocument(); }

    int PageIndex(int id)
    {
        for (size_t i = 0; i < m_pages.size(); ++i)
            if (m_pages[i] == id)
                return static_cast<int>(i);
        return -1;
    }

    testsupport::TempFolder m_folder;
    platform::ScriptedMessageBoxes m_boxes;
    CTransfersDoc m_doc;
    CSTRReportData m_report;
    std::vector<int> m_pages;
};

TEST_F(ReportOfExampleTrace, EveryPagesPercentagesAddUpTo100)
{
    EXPECT_EQ(m_pages.back(), PageOthers);
    ASSERT_NE(PageIndex(PagePackets), -1);
    ASSERT_NE(PageIndex(PageTransactions), -1);
    ASSERT_NE(PageIndex(PageTransfers), -1);
    CSTRReportItems& items = m_report.GetReportData();
    for (int p = 0; p < items.GetPageCount(); ++p) {
        if (m_pages[static_cast<size_t>(p)] > PageErrors)
            continue;
        CSTRReportDataItem* page = items.GetPage(p);
        const int percent = page->GetColsCount() - 1;
        const int rows = page->GetRowsCount() - 1;
        double sum = 0;
        for (int row = 0; row < rows; ++row)
            sum += items.GetCell(p, percent, row)->GetValue().m_dValue;
        EXPECT_NEAR(sum, 100.0, 1e-6) << m_report.GetPageCaption(p).str();
        EXPECT_NEAR(items.GetCell(p, percent, rows)->GetValue().m_dValue, 100.0, 1e-3);
    }
}

// Packets per PID and port, SETUP transactions per device address.
struct SCounts
{
    std::map<std::pair<int, int>, long> pids;
    std::map<int, long> setups;
};

TEST_F(ReportOfExampleTrace, PacketsPerPidAndSetupsPerDeviceAgreeWithTshark)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check is skipped";

    SCounts ours;
    CSTRReportItems& items = m_report.GetReportData();
    const int packets = PageIndex(PagePackets);
    for (int row = 0; row + 1 < items.GetPage(packets)->GetRowsCount(); ++row)
        ours.pids[{items.GetCell(packets, 1, row)->GetValue().m_nValue,
                   items.GetCell(packets, 0, row)->GetValue().m_nValue}] +=
            items.GetCell(packets, 4, row)->GetValue().m_nValue;
    const int transactions = PageIndex(PageTransactions);
    for (int row = 0; row + 1 < items.GetPage(transactions)->GetRowsCount(); ++row) {
        const int type = items.GetCell(transactions, 0, row)->GetValue().m_nValue;
        if (type == 4 || type == 23)
            ours.setups[items.GetCell(transactions, 3, row)->GetValue().m_nValue] +=
                items.GetCell(transactions, 10, row)->GetValue().m_nValue;
    }

    // The example session's wire packets, as tshark reads them.
    capture_test::CScriptedCapture session(capture_test::ScriptExampleSession);
    ASSERT_TRUE(session.IsInstalled());
    SCounts theirs;
    for (int port : {1, 2}) {
        if (session.script.Records(port).empty())
            continue;
        const std::string pcap = (std::filesystem::path(m_folder.Root()) / ("port" + std::to_string(port) + ".pcap")).string();
        ASSERT_TRUE(session.script.WritePcap(pcap, port));
        std::string out;
        ASSERT_EQ(testsupport::RunProgram({tshark, "-n", "-r", pcap, "-T", "fields", "-E", "separator=,", "-E",
                                           "occurrence=f", "-e", "usbll.pid", "-e", "usbll.device_addr"},
                                          out),
                  0);
        std::stringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty())
                continue;
            const size_t comma = line.find(',');
            const int pid = static_cast<int>(std::strtol(line.substr(0, comma).c_str(), nullptr, 0)) & 0x0F;
            theirs.pids[{port, pid}]++;
            if (pid == 13)
                theirs.setups[static_cast<int>(std::strtol(line.substr(comma + 1).c_str(), nullptr, 0))]++;
        }
    }
    EXPECT_EQ(ours.pids, theirs.pids);
    EXPECT_EQ(ours.setups, theirs.setups);
    EXPECT_FALSE(theirs.setups.empty());
}

} // namespace
