// CPayloadReportBuilder: turns a range of a trace into a payload report.
// The user chooses the range and the device addresses, endpoints and
// handshakes to take (CDataReportRangeChoice, shown by the chooser the
// command hands in); the builder walks the chosen pages and adds the data
// bytes of every selected transaction that carries data to the report
// document. A page not in memory is read through its transactions alone
// (CTraceStore::WalkPageTransactions), no item built; a page held built is
// read through its items.
//
// While the trace view shows the non-control transfer view, the range's
// numbers and cursors name that view's items (level mask 31): the builder
// then walks the view's pages, each over the store pages it covers, so the
// report holds exactly the transactions of the view's items in the range.
//
// What the trace holds is learnt on one of two routes: while the board
// still holds the capture, from the pages' content indexes (built from the
// capture's item words, no page built); otherwise from the trace
// statistics, built for the whole trace. Both offer the same combinations
// and give the same report. A transaction without a device address or
// endpoint (a lone data packet) is looked up as address 128, endpoint 16,
// token kind 4 and handshake kind 6, where the content index files it.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <memory>

class CDataReportRangeChoice;
class CPageTransactionWalk;
class CStatisticsCollection;
class CTallyraDoc;
class CTraceEngine;
class CTransfersDoc;
class CUSBTransaction;

namespace payloadreport {

inline constexpr const char* kSaveFirstQuestion = "Sample should be saved before report\nPress OK to save sample";
inline constexpr const char* kAnalyzingText = "Analyzing sample file...";
inline constexpr const char* kPreparingText = "Preparing Data Report...";
// Covered pages above this many show a progress window.
constexpr int kProgressAbovePages = 10;

// The combination a transaction is selected by.
struct SCombination
{
    BYTE address = 128;
    BYTE endpoint = 16;
    BYTE tokenKind = 4;
    BYTE handshakeKind = 6;
};
SCombination CombinationOf(int address, int endpoint, int tokenKind, int handshakePid);

// The report file of a sample file: its path with "rpt" for the last three
// characters.
CString ReportPathOf(const CString& samplePath);

} // namespace payloadreport

class CPayloadReportBuilder
{
public:
    // Shows the choice to the user; true when the user pressed OK.
    using Chooser = std::function<bool(CDataReportRangeChoice&)>;
    // Saves the trace under its path; false when that failed.
    using Saver = std::function<bool()>;

    CPayloadReportBuilder();
    ~CPayloadReportBuilder();
    CPayloadReportBuilder(const CPayloadReportBuilder&) = delete;
    CPayloadReportBuilder& operator=(const CPayloadReportBuilder&) = delete;

    // The trace and the report document being filled (its file set with
    // SetTallyraFilePathName).
    void Setup(CTraceEngine& engine, CTransfersDoc& trace, CTallyraDoc& report);
    void SetChooser(Chooser chooser) { m_chooser = std::move(chooser); }
    // The default saves the trace document under its file name.
    void SetSaver(Saver saver) { m_saver = std::move(saver); }

    // Builds the report: TRUE on success (the caller opens it), FALSE when
    // the user cancelled or a message was shown. A cancel during the walk
    // leaves a finished report of the pages walked. The report's file
    // exceptions reach the caller.
    BOOL Run();

    // Whether the content-index route was taken by the last Run.
    bool UsedContentIndex() const { return m_bContentIndex; }
    // Whether the last Run walked the pages of the non-control transfer view
    // (the view the trace view showed).
    bool UsedFilteredView() const { return m_bFiltered; }
    // The choice of the last Run (nullptr before it).
    const CDataReportRangeChoice* GetChoice() const { return m_pChoice.get(); }

    // Whether page may hold a selected payload; covered gets the number of
    // store pages it covers: in the non-control transfer view the store
    // pages from the view page's first to its last, else 1.
    BOOL PageHasSelectedPayload(int page, int& covered) const;

private:
    bool saveFirst();
    bool markAvailable();
    bool readRange();
    BOOL storePageHasSelectedPayload(int page) const;
    // Adds the selected payloads of a page between the range's ends: a
    // store page read back from the sample file through its transactions
    // alone, any other page through its items.
    void walkPage(int page);
    bool walkStoredTransactions(int page);
    void addTransaction(CUSBTransaction& transaction, int transferNumber);
    // Adds the payload of a transaction that carries data when the choice
    // selects it; bytes gives its payload, asked only then.
    template <class Bytes>
    void addPayload(int address, int endpoint, int handshakePid, int type, int transferNumber, int captionNumber,
                    Bytes&& bytes);

    CTraceEngine* m_pEngine = nullptr;
    CTransfersDoc* m_pTrace = nullptr;
    CTallyraDoc* m_pReport = nullptr;
    bool m_bFiltered = false;
    Chooser m_chooser;
    Saver m_saver;
    std::unique_ptr<CDataReportRangeChoice> m_pChoice;
    // The walk of pages' transactions, kept from page to page.
    std::unique_ptr<CPageTransactionWalk> m_pWalk;
    bool m_bContentIndex = false;
    CTracePosition m_start;
    CTracePosition m_end;
};
