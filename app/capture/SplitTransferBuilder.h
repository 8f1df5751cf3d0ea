// CSplitTransferBuilder: the entry to building a trace from a capture.
//
// Given the board memories of a fresh capture, or a stored capture with its
// parameter record, it runs the whole decoding chain (capture records to
// packets, transactions and splits, CTraceBuildHelper), then groups the
// splits into transfers: a control transfer gathers its setup, data and
// status stages; every other split is a transfer of its own. It hands out
// each transfer as a complete CUSBTransfer, numbering the items as it goes
// on from the numbers the pages before ended with, and finds the packet
// that carries the trigger mark.
//
//   CSplitTransferBuilder builder(transfers, splits, transactions, events, packets);
//   builder.BuildStored(&params, &errors, &port1, nullptr);
//   list.AllocateTransfers(builder.GetTransferCount());
//   for (DWORD i = 0; i < builder.GetTransferCount(); ++i)
//       builder.GetTransfer(i, list.GetAt(i));
//   builder.FindTrigger(transfer, split, transaction, packet);
//   // builder.GetNext...Number(): where the next page's numbers start
//
// A caller that only reads what each transaction is (a report) walks the
// transactions instead, no item built:
//
//   builder.SetWalkOnly(true);
//   builder.BuildStored(&params, &errors, &port1, nullptr);
//   builder.WalkTransactions([&](const STransactionVisit& v) { ... });
#pragma once

#include "app/capture/TraceBuildHelper.h"
#include "app/model/ItemNumbers.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <functional>
#include <vector>

class CDataPattern;
class CProtocolErrorRam;
class CSamplingRam;
class CUSBPacket;
class CUSBTransfer;
struct SCaptureBoard;
struct SCaptureParameters;
struct SCaptureSettings;

// One transaction of a walk (CSplitTransferBuilder::WalkTransactions):
// where it lies among the transfers, its numbers as the built items carry
// them, and what it is.
struct STransactionVisit
{
    int transfer = 0;     // its transfer's index among the transfers
    int split = 0;        // its split's index in the transfer
    int transaction = 0;  // its index in the split
    // Its transfer's number; -1 for a transfer that is not a control
    // transfer (type 4).
    int transferNumber = -1;
    // Its caption as a number (CUSBTransaction::GetCaptionNumber): -1 for
    // a lone item, a run, and a suspend run named by its records.
    int captionNumber = -1;
    DWORD index = 0;  // its number among its port's transactions
    int port = 1;
    // Its split's type (CUSBSplit::GetType).
    int splitType = 0;
    const CTransactionRecognizer::SFacts* facts = nullptr;
    // The facts of its packets and bus events (facts->items of them), after
    // a build that gathered them; nullptr otherwise.
    const CTransactionRecognizer::SItemFacts* items = nullptr;
};

class CSplitTransferBuilder : public CObject
{
public:
    // The running numbers start where the pages before ended: control
    // transfers, splits, transactions, bus events and packets before.
    CSplitTransferBuilder(DWORD transfersBefore, DWORD splitsBefore, DWORD transactionsBefore, DWORD eventsBefore,
                          DWORD packetsBefore);
    ~CSplitTransferBuilder() override;
    // Starts the running numbers again, for a builder used on another page
    // (its tables keep their memory from one page to the next).
    void SetNumbersBefore(DWORD transfersBefore, DWORD splitsBefore, DWORD transactionsBefore, DWORD eventsBefore,
                          DWORD packetsBefore);
    CSplitTransferBuilder(const CSplitTransferBuilder&) = delete;
    CSplitTransferBuilder& operator=(const CSplitTransferBuilder&) = delete;

    // Runs the chain over a fresh capture recorded on the board (port 2 may
    // be absent) and groups the transfers. Returns 1; a capture without
    // transactions gives no transfers.
    int Build(const SCaptureSettings& settings, const SCaptureBoard& board, CProtocolErrorRam* pErrors,
              CSamplingRam* pPort1, CSamplingRam* pPort2);
    // The same for a stored trace with its capture parameters.
    int BuildStored(const SCaptureParameters* pParameters, CProtocolErrorRam* pErrors, CSamplingRam* pPort1,
                    CSamplingRam* pPort2);

    // Keeps the packets the table pass decoded for the first transactions
    // only, up to about this many, for a caller that takes the transfers a
    // window at a time (the others are decoded again as they are handed
    // out). Set before building.
    void LimitKeptPackets(size_t packets) { m_helper.GetRecognizer().LimitKeptPackets(packets); }

    // For a caller that walks the transactions (WalkTransactions) instead of
    // taking the transfers: the grouping pass keeps no packets, and the
    // facts of every transaction stay until the next build. Set before
    // building. With itemFacts the walk also gives the facts of each
    // transaction's packets and bus events.
    void SetWalkOnly(bool walkOnly, bool itemFacts = false);
    using TransactionVisitor = std::function<void(const STransactionVisit&)>;
    // Visits every transaction of every split of every transfer, in the
    // order and with the numbers GetTransfer gives them, without building
    // an item; advances the running transfer, split and transaction numbers
    // as handing out every transfer does (not those of packets and events).
    // Only after a build with SetWalkOnly.
    void WalkTransactions(const TransactionVisitor& visit);
    // The payload of a visited transaction's first data packet, read into
    // the caller's packet: nullptr when it has none.
    const CDataPattern* ReadPayload(const STransactionVisit& visit, CUSBPacket& packet);

    DWORD GetTransferCount() const { return m_nTransfers; }
    // Empties the caller's transfer and fills it with transfer n, numbering
    // its items: 1, or 0 when n is not below the transfer count.
    int GetTransfer(LONG n, CUSBTransfer* pTransfer);
    // The indices of the first packet with the trigger mark among the
    // port-1 splits, in transfer order: transfer, split within it,
    // transaction within the split, packet within the transaction. The
    // outputs stay as they are when no packet has the mark. It rebuilds the
    // transfers through GetTransfer, so it advances the running numbers:
    // number the transfers before calling it. TRUE when it found one.
    BOOL FindTrigger(LONG& transfer, LONG& split, LONG& transaction, LONG& packet);

    // The running numbers: after every transfer was handed out once, where
    // the next page's numbers start.
    DWORD GetNextControlNumber() const { return m_numbers.transfers; }
    DWORD GetNextSplitNumber() const { return m_numbers.splits; }
    DWORD GetNextPacketNumber() const { return m_numbers.packets; }
    DWORD GetNextTransactionNumber() const { return m_numbers.transactions; }
    DWORD GetNextEventNumber() const { return m_numbers.events; }

    DWORD GetSplitCount() const { return m_nSplits; }
    // The transactions and the packet-level items (packets and bus events)
    // of both ports the built capture holds.
    DWORD GetTransactionCount();
    DWORD GetPacketLevelCount();
    CTraceBuildHelper& GetHelper() { return m_helper; }

private:
    void groupTransfers();
    void clear();
    void append(DWORD& tail, DWORD split);
    // The stages of a control transfer headed by a split.
    void groupSplitControl(DWORD head, DWORD& tail, bool deviceToHost);
    void groupPlainControl(DWORD head, DWORD& tail, bool deviceToHost);

    CTraceBuildHelper m_helper;
    std::vector<LONG> m_next;
    std::vector<DWORD> m_heads;
    std::vector<bool> m_taken;
    std::vector<bool> m_controlPart;
    DWORD m_nSplits = 0;
    DWORD m_nTransfers = 0;
    bool m_bWalkOnly = false;
    SItemNumbers m_numbers;
};
