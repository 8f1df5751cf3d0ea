// CTraceBuildHelper: groups the transactions of a capture into split
// transactions: a start split with the complete splits that finish it (and,
// in a two-port capture, the transaction the hub performed for it
// downstream), an isochronous OUT payload sent in several start-split
// parts, or a single transaction standing alone.
//
// It owns the transaction recognizer (and through it the capture record
// decoder), so attaching it to a capture runs the whole decoding chain.
// Afterwards only the links between transactions, the split heads and a few
// bit sets are kept; GetSplit rebuilds any split from the capture.
//
// While grouping, a table of the facts the rules test (type, address,
// endpoint, handshake, times...) is kept for every transaction, gathered
// by the recognizer as it builds its table, so that no transaction has to
// be rebuilt to be looked at; the transfer builder uses it too and releases
// it when it has grouped the transfers.
#pragma once

#include "app/capture/TransactionRecognizer.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <vector>

class CProtocolErrorRam;
class CSamplingRam;
class CUSBSplit;
struct SCaptureBoard;
struct SCaptureParameters;
struct SCaptureSettings;

class CTraceBuildHelper : public CObject
{
public:
    // What the grouping rules read of a transaction.
    using STransactionFacts = CTransactionRecognizer::SFacts;
    static constexpr BYTE kNone = CTransactionRecognizer::kNone;

    // Builds the recognizer; search window 21.3e-6 s.
    CTraceBuildHelper();
    ~CTraceBuildHelper() override;
    CTraceBuildHelper(const CTraceBuildHelper&) = delete;
    CTraceBuildHelper& operator=(const CTraceBuildHelper&) = delete;

    // Runs the decoding chain over a fresh capture recorded on the board
    // (port 2 may be absent) and groups the splits. 0, and no splits, when
    // the item indexes or the transaction table cannot be built (an empty
    // capture); else 1.
    int Attach(const SCaptureSettings& settings, const SCaptureBoard& board, CProtocolErrorRam* pErrors,
               CSamplingRam* pPort1, CSamplingRam* pPort2);
    // The same for a stored trace with its capture parameters.
    int AttachStored(const SCaptureParameters* pParameters, CProtocolErrorRam* pErrors, CSamplingRam* pPort1,
                     CSamplingRam* pPort2);

    DWORD GetSplitCount() const { return static_cast<DWORD>(m_heads.size()); }
    // Empties the caller's split and rebuilds split n: 1, or 0 when n is not
    // below the split count.
    int GetSplit(LONG n, CUSBSplit* pSplit);
    // Calls visit(index, port) for each transaction of split n in the order
    // GetSplit puts them (index: the transaction's number in its port);
    // nothing when n is not below the split count.
    template <class Visit>
    void ForEachTransaction(DWORD n, Visit&& visit) const;

    CTransactionRecognizer& GetRecognizer() { return m_recognizer; }

    // --- for the transfer builder, until ReleaseFacts -------------------------------

    // The split type (9 for a single transaction) and the facts of split
    // n's first transaction. Valid between Attach and ReleaseFacts.
    int GetSplitType(DWORD n) const;
    const STransactionFacts& GetHeadFacts(DWORD n) const;
    // The facts of a port's transaction n (1 or 2).
    const STransactionFacts& GetFacts(DWORD n, int port) const;
    // Lets the table of facts go.
    void ReleaseFacts();

    // The split type of a split whose first transaction has this type and
    // which holds more than one transaction.
    static int SplitTypeOf(int headType);

private:
    void clear();
    void groupSplits();
    // The chains a port-1 head starts.
    void chainCompleteSplits(DWORD head, DWORD port2Next);
    void chainIsoOutParts(DWORD head);
    // Two-port captures: the downstream transaction of a start split.
    void findDownstream(DWORD head, DWORD port2Next);
    int finish(int built);

    CTransactionRecognizer m_recognizer;
    DWORD m_nTransactions1 = 0;
    DWORD m_nTransactions2 = 0;
    DWORD m_nSplits = 0;
    double m_dWindow = 21.3e-6;
    // One bit per transaction of each port: taken into a split.
    std::vector<bool> m_taken1;
    std::vector<bool> m_taken2;
    // One bit per split: its head is a port-2 transaction.
    std::vector<bool> m_headOnPort2;
    // Two-port captures: a port-1 transaction whose next link names a
    // port-2 transaction, and a port-2 transaction whose next link names a
    // port-1 transaction.
    std::vector<bool> m_linkToPort2;
    std::vector<bool> m_linkToPort1;
    // The next transaction of each transaction's split, -1 at the end.
    std::vector<LONG> m_next1;
    std::vector<LONG> m_next2;
    // The first transaction of each split (a port-2 number when its head
    // bit is set).
    std::vector<DWORD> m_heads;
    // While grouping: the facts of every transaction, per port.
    std::vector<STransactionFacts> m_facts1;
    std::vector<STransactionFacts> m_facts2;
};

template <class Visit>
void CTraceBuildHelper::ForEachTransaction(DWORD n, Visit&& visit) const
{
    if (n >= m_nSplits)
        return;
    const DWORD head = m_heads[n];
    if (m_headOnPort2[n]) {
        visit(head, 2);
        return;
    }
    visit(head, 1);
    LONG current = m_next1[head];
    int port = m_linkToPort2[head] ? 2 : 1;
    for (DWORD guard = 0; current >= 0 && guard < m_nTransactions1 + m_nTransactions2; ++guard) {
        const DWORD index = static_cast<DWORD>(current);
        visit(index, port);
        if (port == 1) {
            current = m_next1[index];
            port = m_linkToPort2[index] ? 2 : 1;
        } else {
            current = m_next2[index];
            port = m_linkToPort1[index] ? 1 : 2;
        }
    }
}
