// Bytes transferred of captured transfers: the payload bytes of the data
// packets that got through, counted by the trace builder for every
// transfer it hands out (control data stages, bulk with NAKs and retries,
// high-speed OUT with NYET, isochronous, real split transactions).
#include "app/capture/RawRecordDecoder.h"
#include "app/capture/SplitTransferBuilder.h"
#include "app/model/CapturedPayload.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransfer.h"
#include "support/ScriptedCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace capture_test;

namespace {

// Fills the payload with consecutive values from first, so Bytes(8, 8) gives 8 to 15 and carries
// on where Bytes(8) ended. The cast wraps past 255: Bytes(512) runs through 0 to 255 twice.
std::vector<BYTE> Bytes(size_t n, BYTE first = 0)
{
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<BYTE>(first + i);
    return v;
}

// What the tests compare of a transfer. EXPECT_EQ on two vectors of these needs the operator==
// below, and it also compares their lengths, so a missing or extra transfer fails a case too.
struct SCountedTransfer
{
    int type;
    int bytes;
    bool operator==(const SCountedTransfer& o) const { return type == o.type && bytes == o.bytes; }
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// SCountedTransfer; without it a failed comparison would print raw bytes.
void PrintTo(const SCountedTransfer& t, std::ostream* out)
{
    *out << "{type " << t.type << ", " << t.bytes << " bytes}";
}

// Installs the script as a capture, lets a fresh builder work through it and reads the transfers
// back in index order, one entry each. The checks are EXPECT because ASSERT cannot be used in a
// function that returns a value; after a failure it still returns whatever the builder holds.
std::vector<SCountedTransfer> BuildCounts(const CScriptedCapture::Script& script)
{
    CScriptedCapture capture(script);
    EXPECT_TRUE(capture.IsInstalled());
    CSplitTransferBuilder builder(0, 0, 0, 0, 0);
    EXPECT_EQ(capture.Build(builder), 1);
    std::vector<SCountedTransfer> counts;
    auto transfer = std::make_unique<CUSBTransfer>();
    for (DWORD i = 0; i < builder.GetTransferCount(); ++i) {
        // The same object is filled again on each pass, so type and count are copied out before
        // the next call.
        builder.GetTransfer(static_cast<LONG>(i), transfer.get());
        counts.push_back({transfer->GetType(), transfer->GetBytesTransferred()});
    }
    return counts;
}

constexpr int kControl = CUSBTransfer::TypeControl;
// The type expected of each transfer here that is not a control transfer, the assembled split
// included.
constexpr int kSingle = CUSBTransfer::TypeNone;
constexpr int kTransferByteCountsHs = kHigh;
constexpr int kTransferByteCountsFs = kFull;

struct TransferByteCountsCase
{
    const char* what;
    CScriptedCapture::Script script;
    std::vector<SCountedTransfer> expected;
};

// A control read of 18 bytes in 8-byte packets, one data packet NAKed
// before it came.
void DescriptorRead(CCaptureBuilder& b, int address)
{
    // The last two setup bytes hold the length of the data stage, low byte first: 18, which the
    // packets of 8, 8 and 2 bytes below fill. Counting the setup packet as well would give 26.
    b.Transaction(kSetup, address, 0, kData0, {0x80, 6, 0, 1, 0, 0, 18, 0}, kAck, kTransferByteCountsFs);
    b.Transaction(kIn, address, 0, kData1, Bytes(8), kAck, kTransferByteCountsFs);
    b.Transaction(kIn, address, 0, kNak, kTransferByteCountsFs);
    // The NAK carried no data, so the toggle goes on from the DATA1 before it to DATA0, and the
    // payload from byte 8.
    b.Transaction(kIn, address, 0, kData0, Bytes(8, 8), kAck, kTransferByteCountsFs);
    b.Transaction(kIn, address, 0, kData1, Bytes(2, 16), kAck, kTransferByteCountsFs);
    // The empty packet in the opposite direction is the status stage; it ends the control read and
    // adds nothing to the 18.
    b.Transaction(kOut, address, 0, kData1, {}, kAck, kTransferByteCountsFs);
}

TEST(TransferByteCounts, CapturedTransfersCountTheDataThatGotThrough)
{
    const TransferByteCountsCase cases[] = {
        {"a control read counts its data stage, not the setup packet nor the NAK",
         [](CCaptureBuilder& b) { DescriptorRead(b, 3); },
         {{kControl, 18}}},
        {"a control write counts the retried data packet once",
         [](CCaptureBuilder& b) {
             b.Transaction(kSetup, 3, 0, kData0, {0x21, 9, 0, 2, 0, 0, 4, 0}, kAck, kTransferByteCountsFs);
             // The retry repeats DATA1 and the same four bytes because the NAK refused them.
             // Adding up both packets would give 8 instead of 4.
             b.Transaction(kOut, 3, 0, kData1, {1, 2, 3, 4}, kNak, kTransferByteCountsFs);
             b.Transaction(kOut, 3, 0, kData1, {1, 2, 3, 4}, kAck, kTransferByteCountsFs);
             b.Transaction(kIn, 3, 0, kData1, {}, kAck, kTransferByteCountsFs);
         },
         {{kControl, 4}}},
        {"a control transfer without data stage moves no byte",
         [](CCaptureBuilder& b) {
             // With a length of zero the IN status stage follows the setup packet directly, so the
             // result is 0 and not the 8 setup bytes.
             b.Transaction(kSetup, 3, 0, kData0, {0, 9, 1, 0, 0, 0, 0, 0}, kAck, kTransferByteCountsFs);
             b.Transaction(kIn, 3, 0, kData1, {}, kAck, kTransferByteCountsFs);
         },
         {{kControl, 0}}},
        {"bulk IN: a NAK moves nothing, a damaged data packet comes again and counts once",
         [](CCaptureBuilder& b) {
             // Outside control transfers each attempt is a transfer of its own, even one that only
             // met a NAK or STALL. The five attempts here therefore give five entries: 0, 64, 0,
             // 12, 0.
             b.Transaction(kIn, 5, 1, kNak, kTransferByteCountsFs);
             b.Transaction(kIn, 5, 1, kData0, Bytes(64), kAck, kTransferByteCountsFs);
             // Token and data are written one by one so that the data packet can carry the CRC16
             // error and no handshake follows it. This attempt is the third entry, with 0 bytes.
             b.Token(kIn, 5, 1, kTransferByteCountsFs);
             SPacketOptions damaged;
             damaged.errors = kErrCrc16;
             b.Data(kData1, Bytes(12), kTransferByteCountsFs, damaged);
             b.Transaction(kIn, 5, 1, kData1, Bytes(12), kAck, kTransferByteCountsFs);
             b.Transaction(kIn, 5, 1, kStall, kTransferByteCountsFs);
         },
         {{kSingle, 0}, {kSingle, 64}, {kSingle, 0}, {kSingle, 12}, {kSingle, 0}}},
        {"bulk OUT: NAKed data moves nothing, the retry counts",
         [](CCaptureBuilder& b) {
             b.Transaction(kOut, 5, 2, kData0, Bytes(64), kNak, kTransferByteCountsFs);
             b.Transaction(kOut, 5, 2, kData0, Bytes(64), kAck, kTransferByteCountsFs);
             // A STALL refuses the data just as a NAK does: the 7 bytes were on the wire but count
             // as 0.
             b.Transaction(kOut, 5, 2, kData1, Bytes(7), kStall, kTransferByteCountsFs);
         },
         {{kSingle, 0}, {kSingle, 64}, {kSingle, 0}}},
        {"high-speed OUT: NYET takes the data, PING moves none",
         [](CCaptureBuilder& b) {
             // NYET to a high-speed OUT accepts this packet but says there is no room for the
             // next, hence the PING. The ACK to the PING only reports room, so the middle entry
             // stays 0 although it was acknowledged.
             b.Transaction(kOut, 6, 1, kData0, Bytes(512), kNyet, kTransferByteCountsHs);
             b.Transaction(kPing, 6, 1, kAck, kTransferByteCountsHs);
             b.Transaction(kOut, 6, 1, kData1, Bytes(512), kAck, kTransferByteCountsHs);
         },
         {{kSingle, 512}, {kSingle, 0}, {kSingle, 512}}},
        {"isochronous: data without handshake counts in both directions",
         [](CCaptureBuilder& b) {
             b.Transaction(kIn, 7, 3, kData0, Bytes(192), kNoPid, kTransferByteCountsFs);
             b.Transaction(kOut, 7, 4, kData0, Bytes(100), kNoPid, kTransferByteCountsFs);
         },
         {{kSingle, 192}, {kSingle, 100}}},
        {"a real split counts the complete split's data once it came",
         [](CCaptureBuilder& b) {
             // One start split and two complete splits make a single transfer. Here NYET means
             // that the hub has no result yet, unlike the NYET to an OUT above, so only the 40
             // bytes of the last complete split count.
             b.Split(1, false, 2, 0, 0, 2);
             b.Transaction(kIn, 9, 1, kAck, kTransferByteCountsHs);
             b.Split(1, true, 2, 0, 0, 2);
             b.Transaction(kIn, 9, 1, kNyet, kTransferByteCountsHs);
             b.Split(1, true, 2, 0, 0, 2);
             b.Transaction(kIn, 9, 1, kData0, Bytes(40), kNoPid, kTransferByteCountsHs);
         },
         {{kSingle, 40}}},
    };
    for (const TransferByteCountsCase& c : cases) {
        // Also names the case in failures raised inside BuildCounts.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BuildCounts(c.script), c.expected);
    }
}

// Where the view knows the endpoint's kind, a data packet nobody answered
// delivers on an isochronous endpoint only; an acknowledged one on every
// kind.
TEST(TransferByteCounts, TheEndpointKindDecidesAboutUnansweredData)
{
    CScriptedCapture capture([](CCaptureBuilder& b) {
        b.Transaction(kIn, 5, 1, kData0, Bytes(10), kNoPid, kTransferByteCountsFs);
        b.Transaction(kIn, 5, 1, kData1, Bytes(20), kAck, kTransferByteCountsFs);
        b.Transaction(kOut, 5, 2, kData0, Bytes(30), kNyet, kTransferByteCountsHs);
    });
    ASSERT_TRUE(capture.IsInstalled());
    CSplitTransferBuilder builder(0, 0, 0, 0, 0);
    ASSERT_EQ(capture.Build(builder), 1);
    // The loop below reads transfers 0 to 2, so any other count has to end the test here.
    ASSERT_EQ(builder.GetTransferCount(), 3u);
    // Each row gives an endpoint kind and the bytes expected of the three transfers. Only the
    // first, unanswered one depends on the kind: 10 bytes for kinds 0 and 1, none for 2 and 3. The
    // ACK and the NYET deliver their 20 and 30 bytes in every row.
    struct
    {
        int kind;
        int bytes[3];
    } const rows[] = {{0, {10, 20, 30}}, {1, {10, 20, 30}}, {2, {0, 20, 30}}, {3, {0, 20, 30}}};
    auto transfer = std::make_unique<CUSBTransfer>();
    for (const auto& row : rows) {
        for (int t = 0; t < 3; ++t) {
            builder.GetTransfer(t, transfer.get());
            // Guards the dereference of split 0 in the next line.
            ASSERT_EQ(transfer->GetSplitCount(), 1);
            EXPECT_EQ(capturedpayload::OfSplit(*transfer->GetSplitAt(0), row.kind), row.bytes[t])
                << "kind " << row.kind << " transfer " << t;
        }
    }
}

} // namespace
