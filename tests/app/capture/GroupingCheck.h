// Checks of built transactions, split transactions and transfers against
// the grouping a capture script declared (CCaptureBuilder's expected
// transactions, splits and transfers).
//
// The declared groups are put in the order the trace builder gives them:
// transactions by their start (port 2 first on equal times), splits by the
// start of their first transaction (port 1 first), transfers by their first
// split; and numbered as a trace numbers them: control transfers, split
// transactions, transactions (runs of SOFs by their packets, runs of
// keep-alives and reset sequences by their events), packets and bus events,
// each counter going on from its starting number.
#pragma once

#include "app/capture/RawRecordDecoder.h"
#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/TransactionRecognizer.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "DecodeCheck.h"
#include "support/CaptureBuilder.h"
#include "support/ScriptedCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace capture_test {

struct STreeTransaction
{
    int port = 1;
    int type = 20;
    std::vector<size_t> items;
    LONGLONG start = 0;
    std::string caption;
};
struct STreeSplit
{
    int type = 9;
    std::vector<STreeTransaction> transactions;
    std::string caption;
};
struct STreeTransfer
{
    int type = 4;
    std::vector<STreeSplit> splits;
    std::string name;
};

// The starting numbers of a page, in the builder's constructor order.
struct SNumbers
{
    DWORD control = 0;
    DWORD split = 0;
    DWORD transaction = 0;
    DWORD event = 0;
    DWORD packet = 0;
};

struct SExpectedTree
{
    std::vector<STreeTransfer> transfers;
    // Every transaction in the recognizer's merged order.
    std::vector<STreeTransaction> merged;
    SNumbers end;  // the running numbers after the last transfer
    // Where the trigger item lies; -1 when the script has none.
    LONG trigger[4] = {-1, -1, -1, -1};
};

// Who sends a packet of a transaction, as the trace marks it: the host its
// tokens, SOFs, SPLITs and PREs and the data of OUT and SETUP
// transactions; the device the data of IN transactions; a handshake comes
// from the device, but for the host's acknowledgement of IN data (after the
// data, or after the host's PRE at low speed); the complete splits of
// isochronous IN and interrupt OUT mark the hub's answers as the host's. A
// lone item and a bus event count as the host's. previousPid is the PID of
// the packet before (-1 for none).
inline bool ExpectedHost(int transactionType, const CUSBPacket& p, int previousPid)
{
    if (!p.IsPacket() || transactionType == 20)
        return true;
    const int pid = p.GetPid();
    const bool splitType = transactionType >= 6 && transactionType <= 27 &&
                           (transactionType < 20 || transactionType > 23);
    const bool handshake = pid == 2 || pid == 6 || pid == 10 || pid == 14 || (pid == 12 && splitType);
    const bool data = pid == 3 || pid == 7 || pid == 11 || pid == 15;
    if (data) {
        static const int out[] = {1, 4, 7, 9, 11, 12, 26};
        return std::find(std::begin(out), std::end(out), transactionType) != std::end(out);
    }
    if (handshake) {
        if (transactionType == 0)
            return previousPid == 3 || previousPid == 7 || previousPid == 11 || previousPid == 15 || previousPid == 12;
        return transactionType == 15 || transactionType == 18;
    }
    return true;
}

inline SExpectedTree MakeExpectedTree(const CCaptureBuilder& b, const SNumbers& start = {})
{
    SExpectedTree tree;
    const std::vector<SExpectedTransaction>& declared = b.ExpectedTransactions();
    auto startOf = [&](const SExpectedTransaction& t) { return b.Items(t.port)[t.items.front()].start; };

    // Transactions of each split in time order; splits by their first
    // transaction, port 1 first on equal times.
    std::vector<STreeSplit> splits(b.ExpectedSplits().size());
    for (size_t i = 0; i < splits.size(); ++i)
        splits[i].type = b.ExpectedSplits()[i].type;
    for (const SExpectedTransaction& t : declared) {
        STreeTransaction x;
        x.port = t.port;
        x.type = t.type;
        x.items = t.items;
        x.start = startOf(t);
        splits[static_cast<size_t>(t.split)].transactions.push_back(x);
        tree.merged.push_back(x);
    }
    auto byTime = [](const STreeTransaction& a, const STreeTransaction& c, int firstPort) {
        if (a.start != c.start)
            return a.start < c.start;
        if (a.port != c.port)
            return a.port == firstPort;
        return a.items.front() < c.items.front();
    };
    for (STreeSplit& s : splits)
        std::sort(s.transactions.begin(), s.transactions.end(),
                  [&](const STreeTransaction& a, const STreeTransaction& c) { return byTime(a, c, 1); });
    std::sort(tree.merged.begin(), tree.merged.end(),
              [&](const STreeTransaction& a, const STreeTransaction& c) { return byTime(a, c, 2); });

    std::vector<size_t> splitOrder;
    for (size_t i = 0; i < splits.size(); ++i)
        if (!splits[i].transactions.empty())
            splitOrder.push_back(i);
    std::sort(splitOrder.begin(), splitOrder.end(), [&](size_t a, size_t c) {
        return byTime(splits[a].transactions.front(), splits[c].transactions.front(), 1);
    });

    // Transfers by their first split.
    std::vector<int> transferOf(b.ExpectedTransfers().size(), -1);
    for (size_t s : splitOrder) {
        const int declaredTransfer = b.ExpectedSplits()[s].transfer;
        int& index = transferOf[static_cast<size_t>(declaredTransfer)];
        if (index < 0) {
            index = static_cast<int>(tree.transfers.size());
            tree.transfers.emplace_back();
            tree.transfers.back().type = b.ExpectedTransfers()[static_cast<size_t>(declaredTransfer)].type;
        }
        tree.transfers[static_cast<size_t>(index)].splits.push_back(splits[s]);
    }

    // Numbers and the trigger.
    SNumbers n = start;
    for (size_t t = 0; t < tree.transfers.size(); ++t) {
        STreeTransfer& transfer = tree.transfers[t];
        if (transfer.type == 0)
            transfer.name = std::to_string(n.control++);
        for (size_t s = 0; s < transfer.splits.size(); ++s) {
            STreeSplit& split = transfer.splits[s];
            if (split.type != 9)
                split.caption = std::to_string(n.split++);
            for (size_t x = 0; x < split.transactions.size(); ++x) {
                STreeTransaction& transaction = split.transactions[x];
                const size_t count = transaction.items.size();
                if (transaction.type == 29)
                    transaction.caption = std::to_string(n.packet) + " -> " + std::to_string(n.packet + count - 1);
                else if (transaction.type == 30 || transaction.type == 31)
                    transaction.caption = std::to_string(n.event) + " -> " + std::to_string(n.event + count - 1);
                else if (transaction.type != 20)
                    transaction.caption = std::to_string(n.transaction++) + " ";
                for (size_t p = 0; p < count; ++p) {
                    const SBuiltItem& item = b.Items(transaction.port)[transaction.items[p]];
                    (item.isPacket ? n.packet : n.event)++;
                    if (item.trigger && tree.trigger[0] < 0) {
                        tree.trigger[0] = static_cast<LONG>(t);
                        tree.trigger[1] = static_cast<LONG>(s);
                        tree.trigger[2] = static_cast<LONG>(x);
                        tree.trigger[3] = static_cast<LONG>(p);
                    }
                }
            }
        }
    }
    tree.end = n;
    return tree;
}

// A built transaction against the declared one: type, packets as the
// capture holds them, who sent each; when named, the caption and the
// packets' numbers too, counting on from nextPacket and nextEvent.
inline void ExpectTransaction(const CCaptureBuilder& b, const STreeTransaction& want, CUSBTransaction& got,
                              const std::string& where, bool named, DWORD& nextPacket, DWORD& nextEvent)
{
    SCOPED_TRACE(where);
    ASSERT_EQ(got.GetType(), want.type);
    ASSERT_EQ(got.GetPacketCount(), static_cast<int>(want.items.size()));
    if (named) {
        CString caption;
        got.GetCaption(caption);
        EXPECT_EQ(std::string(caption.c_str()), want.caption);
    }
    for (size_t p = 0; p < want.items.size(); ++p) {
        const CUSBPacket& packet = *got.GetPacketAt(static_cast<int>(p));
        const SBuiltItem& item = b.Items(want.port)[want.items[p]];
        const std::string at = "packet " + std::to_string(p);
        // Without a trigger item the memory keeps the base time 0.
        ExpectItem(item, packet, b.GetBaseTime() >= 0 ? b.GetBaseTime() : 0, at);
        const CUSBPacket* previous = p > 0 ? got.GetPacketAt(static_cast<int>(p) - 1) : nullptr;
        EXPECT_EQ(packet.IsHostPacket() != 0,
                  ExpectedHost(want.type, packet, previous && previous->IsPacket() ? previous->GetPid() : -1))
            << at;
        if (named) {
            const DWORD number = item.isPacket ? nextPacket++ : nextEvent++;
            EXPECT_EQ(std::string(packet.GetName().c_str()), std::to_string(number)) << at;
        }
    }
}

// Every transaction of the recognizer, in merged order and by port.
inline void ExpectTransactions(const CCaptureBuilder& b, const SExpectedTree& tree, CTransactionRecognizer& r)
{
    ASSERT_EQ(r.GetTransactionCount(0), tree.merged.size());
    auto t = std::make_unique<CUSBTransaction>();
    DWORD unused = 0;
    DWORD perPort[3] = {0, 0, 0};
    for (size_t n = 0; n < tree.merged.size(); ++n) {
        ASSERT_EQ(r.GetTransaction(static_cast<LONG>(n), t.get(), 0), 1);
        ASSERT_NO_FATAL_FAILURE(
            ExpectTransaction(b, tree.merged[n], *t, "transaction " + std::to_string(n), false, unused, unused));
        // The port's own numbering reaches the same transaction.
        const int port = tree.merged[n].port;
        EXPECT_EQ(r.GetMergedNumber(perPort[port]++, port), static_cast<LONG>(n));
    }
    EXPECT_EQ(r.GetTransactionCount(1), perPort[1]);
    EXPECT_EQ(r.GetTransactionCount(2), perPort[2]);
}

// Every transfer of a built capture, named, against the declared tree.
inline void ExpectTransfers(const CCaptureBuilder& b, const SExpectedTree& tree, CSplitTransferBuilder& builder,
                            const SNumbers& start = {})
{
    ASSERT_EQ(builder.GetTransferCount(), tree.transfers.size());
    auto transfer = std::make_unique<CUSBTransfer>();
    DWORD nextPacket = start.packet;
    DWORD nextEvent = start.event;
    for (size_t t = 0; t < tree.transfers.size(); ++t) {
        const STreeTransfer& want = tree.transfers[t];
        const std::string where = "transfer " + std::to_string(t);
        SCOPED_TRACE(where);
        ASSERT_EQ(builder.GetTransfer(static_cast<LONG>(t), transfer.get()), 1);
        ASSERT_EQ(transfer->GetType(), want.type);
        EXPECT_EQ(std::string(transfer->GetDefaultName().c_str()), want.name);
        ASSERT_EQ(transfer->GetSplitCount(), static_cast<int>(want.splits.size()));
        for (size_t s = 0; s < want.splits.size(); ++s) {
            SCOPED_TRACE("split " + std::to_string(s));
            CUSBSplit& split = *transfer->GetSplitAt(static_cast<int>(s));
            const STreeSplit& wantSplit = want.splits[s];
            ASSERT_EQ(split.GetType(), wantSplit.type);
            EXPECT_EQ(std::string(split.GetCaption().c_str()), wantSplit.caption);
            ASSERT_EQ(split.GetTransactionCount(), static_cast<int>(wantSplit.transactions.size()));
            for (size_t x = 0; x < wantSplit.transactions.size(); ++x)
                ASSERT_NO_FATAL_FAILURE(ExpectTransaction(b, wantSplit.transactions[x],
                                                          *split.GetTransactionAt(static_cast<int>(x)),
                                                          "transaction " + std::to_string(x), true, nextPacket,
                                                          nextEvent));
        }
    }
    EXPECT_EQ(builder.GetNextControlNumber(), tree.end.control);
    EXPECT_EQ(builder.GetNextSplitNumber(), tree.end.split);
    EXPECT_EQ(builder.GetNextTransactionNumber(), tree.end.transaction);
    EXPECT_EQ(builder.GetNextPacketNumber(), tree.end.packet);
    EXPECT_EQ(builder.GetNextEventNumber(), tree.end.event);
}

} // namespace capture_test
