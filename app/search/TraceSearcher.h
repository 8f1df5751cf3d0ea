// The searcher that walks one loaded trace page for the next (or previous)
// item that satisfies a search criterion.
//
// CSearchPattern (app/model/SearchPattern.h) carries what the Search dialog
// and the Search For Data Pattern command ask for; CTraceSearcher holds one
// and tests the items of
// the page its criterion points at, in time order forward or in reverse,
// transfers, then their splits, transactions and packets. Its page test
// (PageMayMatch) lets the trace engine skip a page whose summary shows that
// nothing asked for can occur on it, without building the page.
//
// The criterion covers the port and speed filters, PIDs with device
// address, endpoint and frame number texts (wildcard X), bus and OTG
// events, transaction and split types, mnemonics (packet patterns), the
// protocol errors of packets, transactions, splits and transfers, and data
// patterns (found again and again in one payload).
//
// The searcher also finds the packets that carried a capture's data
// trigger (CollectTriggeringTransactions).
#pragma once

#include "app/model/SearchPattern.h"
#include "app/model/TracePosition.h"
#include "app/tracedoc/TraceEngine.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <functional>
#include <vector>

class CCapturePatternSettings;
class CDataPattern;
class CStatisticsCollection;
class CTraceContentSummary;
class CPageFacts;
class CTransferList;
class CTransactionLookahead;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;

class CTraceSearcher : public CTraceSearchDefinition
{
public:
    CTraceSearcher();

    CSearchPattern& GetCriterion() { return m_criterion; }
    const CSearchPattern& GetCriterion() const { return m_criterion; }
    void SetCriterion(const CSearchPattern& criterion) { m_criterion = criterion; }

    // Moves a full position of the criterion's page to the next match in
    // the search direction; FALSE, the position unchanged, when the page
    // holds none after (before) it.
    BOOL MatchItem(CTracePosition& position);
    // The payload criterion on one payload; updates the last found offset.
    BOOL MatchPayload(const CDataPattern& payload);
    // The payload length test of the criterion's operator: how the payload
    // length compares with the entered length (op 3, greater than, is TRUE
    // when the payload is longer). FALSE for an unknown operator.
    static BOOL CompareByOperator(int op, int enteredLength, int payloadLength);
    // Whether a non-empty mnemonic slot, in slot order, matches the packet;
    // FALSE for nullptr.
    BOOL MatchMnemonics(const CUSBPacket* packet) const;

    // The packets that carried the data pattern of a capture's trigger,
    // from the one in which the pattern begins up to the trigger item (a
    // full position of the whole trace): per packet the number its
    // transaction's caption shows, the number its name shows and its PID,
    // appended to the three arrays in trace order. Nothing is listed
    // without a pattern, when the pattern is not found on a byte boundary
    // of the packets' data, or when cancelled() (asked after each page)
    // answers true.
    void CollectTriggeringTransactions(const CTracePosition& trigger, CUIntArray& transactionNumbers,
                                       CUIntArray& packetNumbers, CUIntArray& packetTypes,
                                       const CCapturePatternSettings& settings, CTraceEngine& engine,
                                       const std::function<bool()>& cancelled = {});

    // Wildcard comparison over the shorter length, case-insensitive; an X
    // in the pattern matches anything.
    static BOOL MatchMaskedText(const CString& pattern, const CString& text);
    // The PIDs a mnemonic can match, one bit each: its PID with the bits it
    // does not care about taking any value. 0xFFFF for a bus event or a
    // pattern of no standard PID, which PID presence cannot rule out.
    static WORD MnemonicPids(const CUSBPacket& pattern);

    // CTraceSearchDefinition.
    BOOL IsForward() const override { return m_criterion.m_bForward; }
    BOOL PageMayMatch(const CTraceStore& store, int page) const override;
    // From the page's first item going forward, from past its last going
    // back, with no payload hit of the last step carried over.
    BOOL MaySkipUnmatchedPages(const CTracePosition& pos) const override;
    // Whether any item of the window matches the criterion (the direction
    // does not change whether one does).
    BOOL WindowMayMatch(const CTransferList& window) const override;
    // The same test on a summary.
    BOOL SummaryMayMatch(const CTraceContentSummary& summary) const;
    // Whether a page whose statistics are counted can hold a match of the
    // criterion: FALSE only when its records show that nothing the
    // criterion selects occurs on the page.
    static BOOL PageStatisticsMayMatch(const CSearchPattern& criterion, const CStatisticsCollection* page);
    BOOL StatisticsMayMatch(const CStatisticsCollection& page) const override
    {
        return PageStatisticsMayMatch(m_criterion, &page);
    }

    // State the viewer's search keeps in the searcher.
    int m_nStartPoint = 0;
    BOOL m_bLastPage = FALSE;
    BOOL m_bBeginningReached = FALSE;
    int m_nLastHitLevel = -1;

private:
    enum class EHit
    {
        None,
        Item,      // the item examined
        Parent     // the transaction holding it (HNP)
    };

    bool speedOn(int speed) const;
    bool portOn(int port) const;
    bool packetCriteria() const;
    EHit matchPacket(const CUSBPacket* packet, const CUSBTransaction* transaction, bool currentPacket,
                     bool currentTransaction);
    bool matchTransaction(const CUSBTransaction* transaction) const;
    template <size_t N>
    static bool matchErrorCodes(const WORD* codes, int count, const std::array<BOOL, N>& flags, int first);
    bool matchTransactionErrors(const CUSBTransaction* transaction) const;
    bool matchSplitErrors(const CUSBSplit* split) const;
    bool matchTransferErrors(const CUSBTransfer* transfer) const;
    bool matchSplit(const CUSBSplit* split) const;
    bool walkTransaction(const CUSBTransaction* transaction, bool first, bool current, const CTracePosition& start,
                         int& packetOut, bool& parentHit);
    bool walkSplit(const CUSBSplit* split, bool first, bool current, const CTracePosition& start, int& transactionOut,
                   int& packetOut);
    bool walkTransfer(const CUSBTransfer* transfer, bool first, const CTracePosition& start, int& splitOut,
                      int& transactionOut, int& packetOut);
    int childStart(int c, int n, bool& first) const;
    // Brings the per-walk answers below up to the criterion as it stands.
    void prepareWalk();
    // From the page's flat facts: false when nothing in transfer t can
    // match (a transfer the walk need not visit); true when something may,
    // or the facts cannot tell.
    bool transferMayMatch(const CPageFacts& facts, size_t t) const;
    // Whether packet k of the facts (a data packet) may be a payload hit
    // when the payload is searched from its start.
    bool payloadMayMatch(const CPageFacts& facts, size_t k) const;
    // Whether the data pattern occurs in the n bytes at data.
    bool patternIn(const BYTE* data, int n) const;
    // Whether an SOF of this frame number shows a text the frame pattern
    // matches.
    bool frameMayMatch(WORD frame) const { return ((frame ^ m_wFrameValue) & m_wFrameCare) == 0 && !m_bFrameNever; }

    // A field text pattern of the criterion on packets: a field without
    // don't-care bits shows one text per value, so the comparison is made
    // once per value met and remembered.
    class CFieldTest
    {
    public:
        void Prepare(const CString& pattern, int field, int format, int width);
        bool Matches(const CUSBPacket* packet);
        // Whether a packet whose field holds value may match: false only
        // when the answer for the value is known and no.
        bool MayMatch(int value) const
        {
            return m_bAny || value < 0 || static_cast<size_t>(value) >= m_known.size() ||
                   m_known[static_cast<size_t>(value)] != 0;
        }

    private:
        CString m_strPattern;
        int m_nField = -1;
        int m_nFormat = 0;
        bool m_bAny = true;
        bool m_bPrepared = false;
        // Per field value: -1 not met yet, else the answer.
        std::vector<signed char> m_known;
    };

    CSearchPattern m_criterion;
    BOOL m_bContinue = FALSE;
    // Both ports searched: the items' ports need not be asked.
    bool m_bAllPorts = false;
    // Every speed searched: the facts' speeds need not be asked.
    bool m_bAllSpeeds = false;
    // Asks ahead for the transactions a forward walk reaches next.
    CTransactionLookahead* m_pLookahead = nullptr;
    CFieldTest m_address;
    CFieldTest m_endpoint;
    CFieldTest m_frame;
    // What transferMayMatch tests, prepared with the walk: whether the facts
    // can tell at all, the PIDs (bits 0..15), transaction types (0..63),
    // split types (0..31) and packet error bits the criterion names.
    bool m_bFactsTell = false;
    DWORD m_dwPidBits = 0;
    ULONGLONG m_nTransactionTypeBits = 0;
    DWORD m_dwSplitTypeBits = 0;
    DWORD m_dwPacketErrorBits = 0;
    // The PIDs the mnemonic slots may match (0xFFFF: any packet).
    WORD m_wMnemonicPids = 0;
    // The PID codes (0..16) whose packets the PID, mnemonic or data tests
    // ask about; the others are asked their errors only.
    DWORD m_dwPacketAskBits = 0;
    // The frame pattern's digits other than X, as bits of the number the
    // three hex digits show; never met when a digit is no hex digit.
    WORD m_wFrameCare = 0;
    WORD m_wFrameValue = 0;
    bool m_bFrameNever = false;
    // The data pattern has no don't-care bits.
    bool m_bPatternPlain = false;
};
