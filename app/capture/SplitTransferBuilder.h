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
#pragma once

#include "app/capture/TraceBuildHelper.h"
#include "app/model/ItemNumbers.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <vector>

class CProtocolErrorRam;
class CSamplingRam;
class CUSBTransfer;
struct SCaptureBoard;
struct SCaptureParameters;
struct SCaptureSettings;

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
    SItemNumbers m_numbers;
};
