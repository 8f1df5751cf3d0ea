// CPageFacts: what the walks over a page read of its items, in flat arrays.
//
// A page's items are objects of their own (transfer -> splits ->
// transactions -> packets), and a walk that counts or tests them spends its
// time waiting for each next one. The facts hold the same answers one
// column per value, each level in tree order, every item naming the range
// of its children in the level below: counting reads them front to back.
//
// They are taken from the items right after the items are built (Append per
// transfer), in memory only. Clear keeps the arrays' room, so a list reused
// for page after page (or window after window) builds them again without
// asking the heap. Values are those the items' own functions answer; the
// counting of an item walk and of the facts give the same records.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CTracePosition;
class CUSBPacket;
class CUSBTransfer;

class CPageFacts
{
public:
    // A range of children in the level below: first index and count.
    struct SRange
    {
        uint32_t first = 0;
        uint32_t count = 0;
    };

    // Packets and bus events (packet-level items), tree order.
    struct SPackets
    {
        std::vector<BYTE> isPacket;   // 1 a packet, 0 a bus event
        std::vector<BYTE> code;       // PID of a packet (16 when unknown), counted code of an event
        std::vector<BYTE> port;
        std::vector<BYTE> speed;
        std::vector<BYTE> address;    // 0xFF without the field or with don't-care bits
        std::vector<BYTE> endpoint;   // 0xFF without the field or with don't-care bits
        std::vector<WORD> frame;      // frame number of an SOF, else 0
        std::vector<DWORD> errors;
        // The payload of a data packet, payloadLength bytes at payloadOffset
        // in CPageFacts::payloads (0 bytes for other items), or kOpaque.
        std::vector<uint32_t> payloadOffset;
        std::vector<WORD> payloadLength;
        std::vector<double> time;
        std::vector<double> duration;
        std::vector<double> idle;
    };

    struct STransactions
    {
        std::vector<BYTE> type;
        std::vector<BYTE> tokenKind;
        std::vector<BYTE> port;        // the first packet's; 0xFF without packets
        std::vector<BYTE> speed;
        std::vector<BYTE> address;     // 0xFF when no packet has the field
        std::vector<BYTE> endpoint;
        std::vector<BYTE> handshake;   // PID of the handshake, 0 without
        std::vector<BYTE> hasData;
        std::vector<WORD> realPackets;
        std::vector<int32_t> dataLength;
        std::vector<int32_t> byteCount;
        std::vector<double> duration;  // bus and idle time of its packets
        std::vector<double> interPacketDelay;
        std::vector<SRange> errorCodes;  // in CPageFacts::errorCodes
        std::vector<SRange> packets;
    };

    struct SSplits
    {
        std::vector<BYTE> type;
        std::vector<BYTE> port;
        std::vector<BYTE> address;
        std::vector<BYTE> endpoint;
        std::vector<SRange> errorCodes;
        std::vector<SRange> transactions;
    };

    // A packet whose data the facts do not hold as plain values: one with
    // don't-care bits (in its fields or its payload), one of a non-standard
    // type (whose header need not hold its PID), or a payload longer than
    // the column holds.
    static constexpr WORD kOpaque = 0xFFFF;

    // Keys, bytes and duration only of the transfers that get a record
    // (defaults for the others).
    struct STransfers
    {
        std::vector<BYTE> type;
        std::vector<BYTE> requestType;  // setup bytes 0 and 1 (255 and 0 without)
        std::vector<BYTE> request;
        std::vector<BYTE> port;
        std::vector<BYTE> speed;
        std::vector<BYTE> address;
        std::vector<BYTE> incomplete;
        std::vector<int32_t> bytes;     // bytes transferred
        std::vector<double> duration;
        std::vector<SRange> errorCodes;
        std::vector<SRange> splits;
    };

    // Empties every array, keeping its room.
    void Clear();
    // Makes room for as many items of each level (a page's counts, known
    // before its transfers are built), so that the arrays grow only once.
    void Reserve(size_t transfers, size_t splits, size_t transactions, size_t packets);
    // Appends a built transfer with everything below it. An item tree with
    // a missing child (which the walks skip, shifting no index) cannot be
    // told by index: the facts are then incomplete and not to be read.
    void Append(const CUSBTransfer& transfer);
    bool IsComplete() const { return m_bComplete; }

    size_t GetTransferCount() const { return transfers.type.size(); }
    size_t GetSplitCount() const { return splits.type.size(); }
    size_t GetTransactionCount() const { return transactions.type.size(); }
    size_t GetPacketCount() const { return packets.code.size(); }
    // Heap bytes the arrays hold (their room, not only what is in use).
    size_t GetMemoryBytes() const;

    // Times as the items answer them: a transaction's start (its first
    // packet's time) and end (its last packet's end), -1.0 without packets;
    // a split's from its first and last transaction.
    double TransactionStart(size_t x) const;
    double TransactionEnd(size_t x) const;
    double SplitStart(size_t s) const;
    double SplitEnd(size_t s) const;
    // The start and end time of transfer t, or of the item inside it a
    // position names (as CUSBTransfer::GetItemStartTime/GetItemEndTime).
    double ItemStartTime(size_t t, const CTracePosition* position) const;
    double ItemEndTime(size_t t, const CTracePosition* position) const;

    SPackets packets;
    STransactions transactions;
    SSplits splits;
    STransfers transfers;
    // The protocol error codes of every level, each item naming its range.
    std::vector<WORD> errorCodes;
    // The payload bytes of the data packets, in tree order.
    std::vector<BYTE> payloads;

private:
    // The payload columns of a packet-level item (its bytes when isData).
    void appendPayload(const CUSBPacket& item, bool isData);

    bool m_bComplete = true;
};
