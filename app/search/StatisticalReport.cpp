#include "app/search/StatisticalReport.h"

#include "app/capture/StatisticsCollection.h"
#include "statreport/ReportData.h"

#include <cmath>
#include <utility>

namespace statreport {

namespace {

struct SPageInfo
{
    const char* caption;
    int icon;
};

constexpr SPageInfo kPages[] = {
    {"Events", 921},  {"Packets", 922},         {"Transactions", 923}, {"Splits", 924},
    {"Control Transfers", 925}, {"Protocol Errors", 930}, {"Performance", 927}, {"Others", 932},
};

using SIdName = std::pair<int, const char*>;

constexpr const char* kEventNames[] = {
    "Packet", "FS EOP", "Bus_Idle", "Unknown", "Resume", "HS EOP", "Bus_Reset", "Unknown", "Unknown", "LS EOP",
    "Unknown", "Disconnect", "Keep_Alive", "HS EOP", "Unknown", "Suspend", "Unknown", "Session_A_Valid",
    "Session_B_Valid", "Session_End", "Connect_A", "Connect_B", "SRP_DPlus", "SRP_DMinus", "SRP_VBus", "",
    "Chirp_K", "Chirp_J", "SE0", "HNP"};

// The fifteen USB PIDs as the report names them.
constexpr SIdName kPidNames[] = {{5, "SOF"},    {8, "Split"},  {9, "Token In"}, {1, "Token Out"}, {13, "Setup"},
                                 {4, "Ping"},   {3, "Data0"},  {11, "Data1"},   {7, "Data2"},     {15, "MData"},
                                 {2, "ACK"},    {10, "NAK"},   {6, "NYet"},     {14, "Stall"},    {12, "Preamble"}};

constexpr const char* kSpeedNames[] = {"High", "Full", "Low", "Unknown Speed"};

constexpr SIdName kTransactionTypeNames[] = {
    {0, "In"},
    {1, "Out"},
    {2, "In"},
    {3, "Out"},
    {4, "SetUp"},
    {21, "In"},
    {22, "Out"},
    {23, "SetUp"},
    {5, "PING"},
    {6, "Bulk IN SSplit"},
    {7, "Bulk OUT SSplit"},
    {8, "Iso IN SSplit"},
    {9, "Iso OUT SSplit"},
    {10, "Int IN SSplit"},
    {11, "Int OUT SSplit"},
    {12, "SetUp SSplit"},
    {13, "Bulk IN CSplit"},
    {14, "Bulk OUT CSplit"},
    {15, "Iso IN CSplit"},
    {16, "Iso OUT CSplit"},
    {17, "Int IN CSplit"},
    {18, "Int OUT CSplit"},
    {19, "SetUp CSplit"},
    {24, "Control IN SSplit"},
    {25, "Control IN CSplit"},
    {26, "Control OUT SSplit"},
    {27, "Control OUT CSplit"},
    {29, "SOFs"},
    {28, "KeepAlives"},
    {30, "High Speed Reset"},
    {31, "User Defined"},
    {20, ""},
};

constexpr const char* kSplitTypeNames[] = {"Bulk IN Split",   "Bulk OUT Split",   "Iso IN Split",    "Iso OUT Split",
                                           "Int IN Split",    "Int OUT Split",    "SetUp Split",     "Control IN Split",
                                           "Control OUT Split", "User Defined"};

constexpr const char* kTransferKindNames[] = {"Standard", "Class", "Vendor", "Reserved"};
constexpr const char* kRecipientNames[] = {"Device", "Interface", "Endpoint", "Other", "Reserved"};
constexpr const char* kDirectionNames[] = {"H To D", "D To H"};
constexpr const char* kStatusNames[] = {"Successful", "Unsuccessful"};
constexpr const char* kLevelNames[] = {"Packet", "Transaction", "Split", "Transfer"};

constexpr const char* kPacketErrorNames[] = {
    "Bit Stuff", "PID Error", "PID Unknown", "Sync Error", "CRC5 Error", "CRC16 Error", "Frame Len",
    "Babble", "Data Toggle", "EOP Error", "Loss of Activity", "Timeout", "Bus Error (SE1)",
    "Short Inter Packet Delay", "Truncated Transaction", "Reserved", "SOF at low speed", "Packet Size Too Big",
    "Truncated Packet", "Invalid speed"};
constexpr const char* kSplitErrorNames[] = {"Start Split has Smash", "Complete Split has Smash",
                                            "Endpoint Halt has occurred", "Full/Low Speed side Smash"};
constexpr const char* kTransactionErrorNames[] = {"Invalid Idle after packet", "Timeout after packet",
                                                  "DATA0 not found", "ACK not found", "Data payload Error",
                                                  "DATA0/1 not found", "Handshake not found"};
constexpr const char* kTransferErrorNames[] = {"Invalid Data payload", "Error in Status Stage", "No Status Stage",
                                               "Data Payload Speed Error", "Status Stage Speed Error"};

// The error names in the report's order: packet errors 0-31, split errors
// 39-42, transaction errors 32-38, transfer errors 43-47.
std::vector<std::pair<int, CString>> errorNames()
{
    std::vector<std::pair<int, CString>> names;
    for (int id = 0; id < 32; ++id)
        names.emplace_back(id, id < 20 ? kPacketErrorNames[id] : "Reserved");
    for (int i = 0; i < 4; ++i)
        names.emplace_back(39 + i, kSplitErrorNames[i]);
    for (int i = 0; i < 7; ++i)
        names.emplace_back(32 + i, kTransactionErrorNames[i]);
    for (int i = 0; i < 5; ++i)
        names.emplace_back(43 + i, kTransferErrorNames[i]);
    return names;
}

// How one data cell is made.
struct SCell
{
    CellType type = ctPlain;
    int link = 0;
    Units unit = unNone;
    int length = 8;
};

constexpr SCell kPlain{};
constexpr SCell kNamed{ctIdName, 0, unNone, 8};
constexpr SCell kAddress{ctPlain, 0, unNone, 7};
constexpr SCell kEndpointCell{ctPlain, 0, unNone, 4};
constexpr SCell kTime{ctComputed, 0, unSeconds, 2};
constexpr SCell kCount{ctComputed, 1, unNone, 8};
constexpr SCell kMeasure{ctComputed, 0, unNone, 8};

class CPageWriter
{
public:
    CPageWriter(CSTRReportData& report, int page) : m_report(report), m_page(page) {}

    void Header(int column, const char* caption, bool key, int flag, bool byteList, const char* comment = "")
    {
        CByteArray bytes;
        for (BYTE b : {0, 1, 3})
            bytes.Add(b);
        m_report.SetColumnHeader(m_page, column, caption, key ? 1 : 0, comment, flag, byteList ? &bytes : nullptr);
    }
    void Names(int column, int id, const CString& name) { m_report.AddColumnIDName(m_page, column, id, name); }
    template <size_t N>
    void Names(int column, const char* const (&names)[N])
    {
        for (size_t i = 0; i < N; ++i)
            Names(column, static_cast<int>(i), names[i]);
    }
    void Integer(int column, int row, const SCell& cell, int value)
    {
        property(column, row, cell, opAdd);
        m_report.SetCellData(m_page, column, row, CCellValue(value), vtInteger);
    }
    void Double(int column, int row, const SCell& cell, double value)
    {
        property(column, row, cell, opAdd);
        m_report.SetCellData(m_page, column, row, CCellValue(value), vtDouble);
    }
    void Text(int column, int row, const SCell& cell, const char* text)
    {
        property(column, row, cell, opAdd);
        m_report.SetCellData(m_page, column, row, CCellValue(text), vtString);
    }
    // The row's share of the page's count: the totals row's Count cell,
    // then the row's own.
    void Percent(int column, int row, int countColumn, int totalsRow, int length = 2)
    {
        property(column, row, SCell{ctComputed, 0, unNone, length}, opPercent);
        m_report.SetCellData(m_page, column, row, CCellValue(0.0), vtDouble);
        m_report.SetReportItemCellIndex(m_page, column, row, m_page, countColumn, totalsRow);
        m_report.SetReportItemCellIndex(m_page, column, row, m_page, countColumn, row);
    }
    // A cell of the totals row, referring to the column's cell of every
    // data row.
    void Total(int column, int rows, const char* comment, ValueType type, Units unit, int length)
    {
        CCellData cell;
        cell.DeleteAll();
        cell.SetCellValType(type);
        cell.SetCellData(type == vtInteger ? CCellValue(0) : CCellValue(0.0));
        cell.SetCellType(ctTotal);
        cell.SetCellUnit(unit);
        cell.SetBitFracLen(length);
        cell.SetCommentString(comment);
        m_report.SetCellPropertyDirect(m_page, column, rows, cell);
        for (int row = 0; row < rows; ++row)
            m_report.SetReportItemCellIndex(m_page, column, rows, m_page, column, row);
    }
    void CountTotals(int countColumn, int rows)
    {
        Total(countColumn, rows, "Total Count", vtInteger, unNone, 8);
        Total(countColumn + 1, rows, "Total Percent", vtDouble, unNone, 2);
    }

private:
    void property(int column, int row, const SCell& cell, Operation op)
    {
        m_report.SetCellProperty(m_page, column, row, cell.type, cell.link, op, CString(), cell.unit, cell.length);
    }

    CSTRReportData& m_report;
    int m_page;
};

int addPage(CSTRReportData& report, std::vector<int>& pages, int id, int columns, int rows)
{
    const int index = static_cast<int>(pages.size());
    pages.push_back(id);
    report.AddPage(id);
    report.SetPageDimention(index, columns, rows);
    return index;
}

void pidNames(CPageWriter& w, int column, bool handshake)
{
    if (!handshake)
        w.Names(column, 0, "Unknown");
    for (const auto& [id, name] : kPidNames)
        w.Names(column, id, name);
    w.Names(column, 16, handshake ? "User Defined" : "Unknown");
    if (handshake)
        w.Names(column, 0, "No Handshake");
}

void eventsPage(CSTRReportData& report, std::vector<int>& pages, const CStatisticsCollection& r)
{
    const int rows = r.GetEventCount();
    CPageWriter w(report, addPage(report, pages, PageEvents, 5, rows + 1));
    w.Header(0, "Type", true, 1, false);
    w.Header(1, "Port", true, 1, false);
    w.Header(2, "Duration Time", false, 1, false);
    w.Header(3, "Count", false, 1, false);
    w.Header(4, "%", false, 1, false);
    w.Names(0, kEventNames);
    for (int i = 0; i < rows; ++i) {
        const CEventStatistic& e = *r.GetEventAt(i);
        w.Integer(0, i, kNamed, e.GetEventCode());
        w.Integer(1, i, kPlain, e.GetPort());
        w.Double(2, i, kTime, e.GetTime());
        w.Integer(3, i, kCount, static_cast<int>(e.GetCount()));
        w.Percent(4, i, 3, rows);
    }
    w.Total(2, rows, "Total Duration Time", vtDouble, unSeconds, 2);
    w.CountTotals(3, rows);
}

void packetsPage(CSTRReportData& report, std::vector<int>& pages, const CStatisticsCollection& r)
{
    const int rows = r.GetPacketCount();
    CPageWriter w(report, addPage(report, pages, PagePackets, 6, rows + 1));
    w.Header(0, "Type", true, 1, false);
    w.Header(1, "Port", true, 1, false);
    w.Header(2, "Speed", true, 1, false);
    w.Header(3, "Duration Time", false, 1, false);
    w.Header(4, "Count", false, 1, false);
    w.Header(5, "%", false, 1, false);
    pidNames(w, 0, false);
    w.Names(2, kSpeedNames);
    for (int i = 0; i < rows; ++i) {
        const CPacketStatistic& p = *r.GetPacketAt(i);
        w.Integer(0, i, kNamed, p.GetPid());
        w.Integer(1, i, kPlain, p.GetPort());
        w.Integer(2, i, kNamed, p.GetSpeed());
        w.Double(3, i, kTime, p.GetTime());
        w.Integer(4, i, kCount, static_cast<int>(p.GetCount()));
        w.Percent(5, i, 4, rows);
    }
    w.Total(3, rows, "Total Duration Time", vtDouble, unSeconds, 2);
    w.CountTotals(4, rows);
}

void transactionsPage(CSTRReportData& report, std::vector<int>& pages, const CStatisticsCollection& r)
{
    const int rows = r.GetTransactionCount();
    CPageWriter w(report, addPage(report, pages, PageTransactions, 12, rows + 1));
    w.Header(0, "Type", true, 1, false);
    w.Header(1, "Port", true, 1, false);
    w.Header(2, "Speed", true, 1, false);
    w.Header(3, "Dev.Addr", true, 1, true);
    w.Header(4, "Endpoint", true, 1, true);
    w.Header(5, "Handshake", true, 1, false);
    w.Header(6, "Packets No.", true, 1, false);
    w.Header(7, "Payload Size", true, 1, false);
    w.Header(8, "Duration Time", false, 1, false);
    w.Header(9, "Intr.Pkt.Delay", false, 1, false);
    w.Header(10, "Count", false, 1, false);
    w.Header(11, "%", false, 1, false);
    for (const auto& [id, name] : kTransactionTypeNames)
        w.Names(0, id, name);
    w.Names(2, kSpeedNames);
    pidNames(w, 5, true);
    for (int i = 0; i < rows; ++i) {
        const CTransactionStatistic& t = *r.GetTransactionAt(i);
        w.Integer(0, i, kNamed, t.GetType());
        w.Integer(1, i, kPlain, t.GetPort());
        w.Integer(2, i, kNamed, t.GetSpeed());
        w.Integer(3, i, kAddress, t.GetDeviceAddress());
        w.Integer(4, i, kEndpointCell, t.GetEndpoint());
        w.Integer(5, i, kNamed, t.GetHandshake());
        w.Integer(6, i, kPlain, t.GetPacketCount());
        w.Integer(7, i, kPlain, t.GetDataLength());
        w.Double(8, i, kTime, t.GetDuration());
        if (t.GetInterPacketDelay() < 0)
            w.Text(9, i, kTime, "--");
        else
            w.Double(9, i, kTime, t.GetInterPacketDelay());
        w.Integer(10, i, kCount, static_cast<int>(t.GetCount()));
        w.Percent(11, i, 10, rows);
    }
    w.Total(8, rows, "Total Duration Time", vtDouble, unSeconds, 2);
    w.Total(9, rows, "Total Inter Packet Delay Time", vtDouble, unSeconds, 2);
    w.CountTotals(10, rows);
}

void splitsPage(CSTRReportData& report, std::vector<int>& pages, const CStatisticsCollection& r)
{
    const int rows = r.GetSplitCount();
    CPageWriter w(report, addPage(report, pages, PageSplits, 6, rows + 1));
    w.Header(0, "Type", true, 1, false);
    w.Header(1, "Port", true, 1, false);
    w.Header(2, "Dev.Addr", true, 1, true);
    w.Header(3, "Endpoint", true, 1, true);
    w.Header(4, "Count", false, 1, false);
    w.Header(5, "%", false, 1, false);
    w.Names(0, kSplitTypeNames);
    for (int i = 0; i < rows; ++i) {
        const CSplitStatistic& s = *r.GetSplitAt(i);
        w.Integer(0, i, kNamed, s.GetSplitType());
        w.Integer(1, i, kPlain, s.GetPort());
        w.Integer(2, i, kAddress, s.GetDeviceAddress());
        w.Integer(3, i, kEndpointCell, s.GetEndpoint());
        w.Integer(4, i, kCount, static_cast<int>(s.GetCount()));
        w.Percent(5, i, 4, rows);
    }
    w.CountTotals(4, rows);
}

void transfersPage(CSTRReportData& report, std::vector<int>& pages, const CStatisticsCollection& r)
{
    const int rows = r.GetTransferCount();
    CPageWriter w(report, addPage(report, pages, PageTransfers, 12, rows + 1));
    w.Header(0, "CT Type", true, 1, false);
    w.Header(1, "Port", true, 1, false);
    w.Header(2, "Speed", true, 1, false);
    w.Header(3, "Dev.Addr", true, 1, true);
    w.Header(4, "Recipient", true, 1, false);
    w.Header(5, "Direction", true, 1, false);
    w.Header(6, "Request", true, 1, true);
    w.Header(7, "Status", true, 1, false);
    w.Header(8, "Completion Time", false, 1, false);
    w.Header(9, "Transferred Bytes", false, 1, false);
    w.Header(10, "Count", false, 1, false);
    w.Header(11, "%", false, 1, false);
    w.Names(0, kTransferKindNames);
    w.Names(2, kSpeedNames);
    w.Names(4, kRecipientNames);
    w.Names(5, kDirectionNames);
    w.Names(7, kStatusNames);
    for (int i = 0; i < rows; ++i) {
        const CTransferStatistic& t = *r.GetTransferAt(i);
        const CTransferStatistic::Keys& k = t.GetKeys();
        w.Integer(0, i, kNamed, (k.requestType >> 5) & 3);
        w.Integer(1, i, kPlain, k.port);
        w.Integer(2, i, kNamed, k.speed);
        w.Integer(3, i, kAddress, k.address);
        w.Integer(4, i, kNamed, k.requestType & 0x1F);
        w.Integer(5, i, kNamed, (k.requestType >> 7) & 1);
        w.Integer(6, i, kPlain, k.request);
        w.Integer(7, i, kNamed, k.status);
        w.Double(8, i, kTime, t.GetCompletionTime());
        w.Integer(9, i, kMeasure, static_cast<int>(t.GetTransferredBytes()));
        w.Integer(10, i, kCount, static_cast<int>(t.GetCount()));
        w.Percent(11, i, 10, rows);
    }
    w.Total(8, rows, "Total Completion Time", vtDouble, unSeconds, 2);
    w.Total(9, rows, "Total Transferred Bytes", vtInteger, unNone, 8);
    w.CountTotals(10, rows);
}

void errorsPage(CSTRReportData& report, std::vector<int>& pages, const CStatisticsCollection& r)
{
    const int rows = r.GetErrorCount();
    CPageWriter w(report, addPage(report, pages, PageErrors, 5, rows + 1));
    w.Header(0, "Error Type", true, 1, false);
    w.Header(1, "Error No.", true, 1, false);
    w.Header(2, "Error Level", true, 1, false);
    w.Header(3, "Count", false, 1, false);
    w.Header(4, "%", false, 1, false);
    const auto names = errorNames();
    for (const auto& [id, name] : names)
        w.Names(0, id, name);
    for (const auto& entry : names) {
        CString number;
        number.Format("ERR%.2d", entry.first);
        w.Names(1, entry.first, number);
    }
    w.Names(2, kLevelNames);
    static constexpr int kLevelBase[] = {0, 32, 39, 43};
    for (int i = 0; i < rows; ++i) {
        const CErrorStatistic& e = *r.GetErrorAt(i);
        const int code = kLevelBase[e.GetLevel() & 3] + e.GetErrorIndex();
        w.Integer(0, i, kNamed, code);
        w.Integer(1, i, kNamed, code);
        w.Integer(2, i, kNamed, e.GetLevel());
        w.Integer(3, i, kCount, static_cast<int>(e.GetCount()));
        w.Percent(4, i, 3, rows, 3);
    }
    w.CountTotals(3, rows);
}

struct SPerformanceRow
{
    int address, endpoint, port, speed;
    DWORD count, bytes, ack, nak, nyet, none;
    double duration;
};

std::vector<SPerformanceRow> performanceRows(const CStatisticsCollection& r)
{
    std::vector<SPerformanceRow> rows;
    CByteArray addresses;
    r.GetDeviceAddresses(addresses);
    for (INT_PTR a = 0; a < addresses.GetSize(); ++a) {
        CByteArray endpoints;
        r.GetEndpoints(endpoints, addresses[a]);
        for (INT_PTR e = 0; e < endpoints.GetSize(); ++e)
            for (int port = 1; port <= 2; ++port)
                for (int speed = 0; speed <= 2; ++speed) {
                    SPerformanceRow row{addresses[a], endpoints[e], port, speed, 0, 0, 0, 0, 0, 0, 0.0};
                    auto sum = [&](int handshake, DWORD& count, DWORD* bytes, double* duration) {
                        double d = 0, ipd = 0;
                        DWORD b = 0, packets = 0;
                        r.SumTransactions(-1, port, speed, row.address, row.endpoint, handshake, count, d, ipd, b,
                                          packets);
                        if (bytes)
                            *bytes = b;
                        if (duration)
                            *duration = d;
                    };
                    sum(2, row.ack, nullptr, nullptr);
                    sum(10, row.nak, nullptr, nullptr);
                    sum(6, row.nyet, nullptr, nullptr);
                    if (row.ack == 0 && row.nak == 0)
                        sum(0, row.none, nullptr, nullptr);
                    sum(-1, row.count, &row.bytes, &row.duration);
                    if (row.count)
                        rows.push_back(row);
                }
    }
    return rows;
}

void performancePage(CSTRReportData& report, std::vector<int>& pages, const CStatisticsCollection& r)
{
    const std::vector<SPerformanceRow> rows = performanceRows(r);
    CPageWriter w(report, addPage(report, pages, PagePerformance, 8, static_cast<int>(rows.size())));
    w.Header(0, "Dev Addr.", true, 0, true);
    w.Header(1, "Endpoint", true, 0, true);
    w.Header(2, "Port", true, 0, false);
    w.Header(3, "Speed", true, 0, false);
    w.Header(4, "Bandwidth(Byte/Second)", false, 1, false, "Formula: Transferred data / Sample time");
    w.Header(5, "Bus Utilization", false, 1, false, "Formula: Duration Time");
    w.Header(6, "Efficiency(%)", false, 1, false,
             "Formula: (ACK + NYET + (No handshake for ISO endpoints)) / All Handshake Types");
    w.Header(7, "Ack/Nak Ratio", false, 1, false, "Formula: ACK'ed Transactions / NAK'ed Transactions");
    w.Names(3, kSpeedNames);
    const double sampleTime = r.GetEndTime() - r.GetStartTime();
    constexpr SCell measure2{ctComputed, 0, unNone, 2};
    for (size_t i = 0; i < rows.size(); ++i) {
        const SPerformanceRow& p = rows[i];
        const int row = static_cast<int>(i);
        w.Integer(0, row, kAddress, p.address);
        w.Integer(1, row, kEndpointCell, p.endpoint);
        w.Integer(2, row, kPlain, p.port);
        w.Integer(3, row, kNamed, p.speed);
        // A range without sample time has no bandwidth (no division by 0).
        if (sampleTime == 0.0)
            w.Text(4, row, measure2, "--");
        else
            w.Double(4, row, measure2, p.bytes / sampleTime);
        w.Double(5, row, kTime, p.duration);
        const DWORD good = (p.ack == 0 && p.nak == 0) ? p.none : p.ack + p.nyet;
        w.Double(6, row, measure2, static_cast<double>(good) / p.count * 100.0);
        if (p.nak == 0)
            w.Text(7, row, kMeasure, "No NAK Exists");
        else
            w.Double(7, row, measure2, static_cast<double>(p.ack) / p.nak);
    }
}

void othersPage(CSTRReportData& report, std::vector<int>& pages, const CStatisticsCollection& r)
{
    CPageWriter w(report, addPage(report, pages, PageOthers, 2, 5));
    w.Header(0, "Item", false, 1, false);
    w.Header(1, "Report", false, 1, false);
    const double sample = std::fabs(r.GetEndTime() - r.GetStartTime());
    const double traffic = r.GetTrafficTime();
    constexpr SCell textTime{ctPlain, 0, unSeconds, 8};
    constexpr SCell report6{ctComputed, 0, unSeconds, 6};
    w.Text(0, 0, textTime, "Sample Time");
    w.Double(1, 0, report6, sample);
    w.Text(0, 1, textTime, "Total Idle Time");
    w.Double(1, 1, report6, std::fabs(sample - traffic));
    w.Text(0, 2, textTime, "Total Traffic Time");
    w.Double(1, 2, report6, traffic);
    w.Text(0, 3, kPlain, "Average bytes per frame");
    const double frames = r.GetFrameCount(1) + 0.125 * r.GetFrameCount(0);
    if (frames == 0.0)
        w.Text(1, 3, kMeasure, "No SOF Exists");
    else
        w.Double(1, 3, SCell{ctComputed, 0, unNone, 2},
                 (static_cast<double>(r.GetFrameBytes(0)) + r.GetFrameBytes(1)) / frames);
}

} // namespace

const char* PageCaption(int pageId)
{
    return pageId >= 0 && pageId < 8 ? kPages[pageId].caption : "";
}

int PageIcon(int pageId)
{
    return pageId >= 0 && pageId < 8 ? kPages[pageId].icon : 0;
}

std::vector<int> FillStatisticalReport(CSTRReportData& report, const CStatisticsCollection& result,
                                       bool performance)
{
    report.EmptySTRData();
    CStringArray cursorNames;
    CByteArray cursorIds;
    for (const char* name : {"X-Cursor", "Y-Cursor", "None"}) {
        cursorIds.Add(static_cast<BYTE>(cursorNames.GetSize()));
        cursorNames.Add(name);
    }
    report.DefineCursor(&cursorNames, &cursorIds, 0);
    CStringArray pageNames;
    CByteArray pageIds;
    for (int id = 0; id < 8; ++id) {
        pageNames.Add(kPages[id].caption);
        pageIds.Add(static_cast<BYTE>(id));
    }
    report.DefinePagesId(&pageNames, &pageIds);

    std::vector<int> pages;
    if (result.GetEventCount())
        eventsPage(report, pages, result);
    if (result.GetPacketCount())
        packetsPage(report, pages, result);
    if (result.GetTransactionCount())
        transactionsPage(report, pages, result);
    if (result.GetSplitCount())
        splitsPage(report, pages, result);
    if (result.GetTransferCount())
        transfersPage(report, pages, result);
    if (result.GetErrorCount())
        errorsPage(report, pages, result);
    if (result.GetTransactionCount() && performance)
        performancePage(report, pages, result);
    othersPage(report, pages, result);
    return pages;
}

} // namespace statreport
