// CDataReportBuilder: fills a new data report (CDataReportDoc) from the
// trace of a trace window, on the user-interface thread.
//
// Mode 0 reports the transactions inside the rows selected in the trace's
// window (only transfer rows hold any); modes 1 and 2 search the trace with
// a CTraceSearcher (mode 2 only the addresses chosen) for transactions that
// carry a data payload, and end with one block of the lone data packets
// that belong to no transaction. Every address and endpoint that gives a
// payload makes one block, in address and endpoint order. A saved trace is
// searched in one walk whose pages are built on worker threads; a trace
// not saved yet in one walk on this thread; a trace the board searches, an
// address and endpoint at a time.
//
// While it works it pumps the user interface through platform::PumpBusy
// (painting and the report's own window; no user input elsewhere) every 20
// reported transactions (every one while the trace is not saved yet, and at
// every page change then) and every 30 pages of the last pass, so that the
// report's lines show as they come and Stop Report is heard. The viewer's
// filtering flag is off for the build, so that the report covers every
// item, and is given back on every way out.
#pragma once

#include "app/viewer/RowLayout.h"
#include "platform/Types.h"

#include <functional>
#include <vector>

class CDataReportDoc;
class CDataReportSpool;
class CUSBTransaction;
class CDisplaySettings;
class CSearchPattern;
class CTraceEngine;
class CTraceViewerPane;

// What the builder reads of the trace window it reports.
struct SDataReportTrace
{
    CTraceEngine* engine = nullptr;
    // The viewer's display settings: visible levels and filtering flag.
    CDisplaySettings* settings = nullptr;
    // The selected rows, in the order they were selected.
    std::vector<viewer::SRowKey> selection;
};

// The trace of a trace window, with the program's display settings.
SDataReportTrace DataReportTraceOf(CTraceViewerPane& pane, CDisplaySettings* settings);

class CDataReportBuilder
{
public:
    // Reported transactions between two pumps of a saved trace.
    static constexpr int kPumpInterval = 20;
    // Pages of the lone packets' pass between two pumps.
    static constexpr int kErrantPumpPages = 30;
    // The order in which the search lists the transaction types.
    static const std::vector<int>& TransactionTypeOrder();

    explicit CDataReportBuilder(CDataReportDoc& doc);
    virtual ~CDataReportBuilder() = default;

    void SetTrace(SDataReportTrace trace) { m_trace = std::move(trace); }
    // The program's busy state (begun once, ended once unless a Stop Report
    // ended it already), and the report's window told that lines were
    // added.
    void SetBusyCalls(std::function<void()> begin, std::function<void()> end)
    {
        m_beginBusy = std::move(begin);
        m_endBusy = std::move(end);
    }
    void SetLinesAdded(std::function<void()> linesAdded) { m_linesAdded = std::move(linesAdded); }

    // Builds the report. TRUE when built (or when stop was requested before
    // it began); FALSE without a trace, when the report file cannot be
    // made, when a trace not yet saved refuses the board's search, or when
    // stopped (the blocks written so far stay).
    BOOL Build(BOOL unused = TRUE, BYTE levels = 0);

    // Transactions reported, and the times the builder pumped.
    int GetReportedCount() const { return m_nReported; }
    int GetPumpCount() const { return m_nPumps; }

private:
    BOOL buildSelection();
    // The search the report's modes 1 and 2 make: transactions of every
    // type that carry a payload, forward.
    static void prepareReportSearch(CSearchPattern& criterion);
    BOOL buildSearched();
    BOOL buildInOnePass();
    // The one walk of a saved trace: pages built and searched on worker
    // threads (the trace store's walk), their entries taken into the spool
    // here in page order. wanted: per address x 16 + endpoint.
    BOOL gatherOnWorkers(const bool* wanted, int loneBlock, CDataReportSpool& spool);
    BOOL addErrantPackets();
    // Calls take for each data packet of page p that belongs to no
    // transaction, with its transfer index, in the page's order.
    void forEachLoneDataPacket(int p, const std::function<void(int transfer, CUSBTransaction*)>& take);
    bool stopped() const;
    void pump();
    void endBusy();
    void linesAdded();

    CDataReportDoc& m_doc;
    SDataReportTrace m_trace;
    std::function<void()> m_beginBusy;
    std::function<void()> m_endBusy;
    std::function<void()> m_linesAdded;
    int m_nReported = 0;
    int m_nPumps = 0;
    int m_nPumpInterval = kPumpInterval;
    bool m_bSaved = true;
};
