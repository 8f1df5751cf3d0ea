// Split transactions and transfers: start splits with their complete
// splits, isochronous OUT payloads in parts, the hub's downstream
// transaction on port 2, control transfers with their stages (plain and
// through a hub), item numbering, the trigger, and damaged memories.
#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/TraceBuildHelper.h"
#include "app/model/USBTransfer.h"
#include "GroupingCheck.h"

#include <gtest/gtest.h>

using namespace capture_test;

namespace {

constexpr int kFs = kFull;
constexpr int kHs = kHigh;
// Wait counts in ticks, so a gap in seconds is written as a multiple of this.
constexpr LONGLONG kSecond = kTicksPerSecond;

// Transaction, split and transfer types.
enum
{
    // These are the types a script declares for its transactions, so they must agree with the
    // numbers the builder gives. SplitStage also relies on their distances: ControlInStart 24 and
    // ControlOutStart 26 have their complete type one higher, while SetupStart 12 has
    // SetupComplete seven higher, at 19.
    In = 0,
    Out = 1,
    SetupTx = 4,
    Ping = 5,
    BulkInStart = 6,
    IsoInStart = 8,
    IsoOutStart = 9,
    IntInStart = 10,
    IntOutStart = 11,
    SetupStart = 12,
    BulkInComplete = 13,
    IsoInComplete = 15,
    IntInComplete = 17,
    IntOutComplete = 18,
    SetupComplete = 19,
    ControlInStart = 24,
    ControlInComplete = 25,
    ControlOutStart = 26,
    ControlOutComplete = 27,
    SofRun = 29
};
enum
{
    // This numbering is separate from the one above: In and SplitBulkIn are both 0. A value from
    // here belongs in ExpectSplit, one from above in Declare, whose int parameter accepts either
    // without a complaint from the compiler.
    SplitBulkIn = 0,
    SplitIsoIn = 2,
    SplitIsoOut = 3,
    SplitIntOut = 5,
    SplitSetup = 6,
    SplitControlIn = 7,
    SplitControlOut = 8,
    SplitPlain = 9
};
constexpr int kControl = 0;

// Writes one declared transaction: in a split (a plain split of its own
// when -1) of a transfer (one of its own when -1).
template <typename Write>
void Declare(CCaptureBuilder& b, int type, Write&& write, int split = -1, int transfer = -1)
{
    // The records must be written between the two calls to fall into the declared transaction. The
    // indexes come from ExpectSplit and ExpectTransfer. With split -1 and a transfer given, the
    // transaction has a plain split of its own inside that transfer, which is how Stage uses it.
    b.BeginTransaction(type, split, transfer);
    write();
    b.EndTransaction();
}

// Hub 1, port 2.
void StartSplit(CCaptureBuilder& b, int et, int s = 0, int e = 0)
{
    // The second argument tells a start split (false) from a complete split (true). The et values
    // follow USB's endpoint types: 0 control, 1 isochronous, 2 bulk, 3 interrupt. Only isochronous
    // OUT parts pass s and e other than 0.
    b.Split(1, false, 2, s, e, et);
}
void CompleteSplit(CCaptureBuilder& b, int et)
{
    b.Split(1, true, 2, 0, 0, et);
}

// A bulk IN start split to device 7, endpoint 1, that the hub acknowledges;
// declared in a split (a plain split of its own when -1).
void BulkInStartSplit(CCaptureBuilder& b, int split = -1)
{
    // The index is passed on unchanged, so a caller that expects a later complete split to join
    // must have taken it from ExpectSplit first.
    Declare(b, BulkInStart, [&] {
        StartSplit(b, 2);
        b.Transaction(kIn, 7, 1, kAck, kHs);
    }, split);
}

// One script serves twice: it writes the capture memory and, through its declarations, states the
// grouping expected of the builder. The text names the case in failure messages.
struct Case
{
    const char* what;
    CScriptedCapture::Script script;
};

// Runs the script, builds from the memory it wrote, and compares the result with the tree made
// from the script's own declarations. A failed ASSERT leaves only this function, so a loop over
// cases goes on with the next one. The default start numbers are those of an SNumbers made from
// empty braces.
void ExpectBuiltAsScripted(const Case& c, const SNumbers& start = {})
{
    SCOPED_TRACE(c.what);
    CScriptedCapture capture(c.script);
    ASSERT_TRUE(capture.IsInstalled());
    // The constructor takes the start numbers in the order control, split, transaction, event,
    // packet; all are plain numbers, so a swap would show only in the numbering of the items.
    CSplitTransferBuilder builder(start.control, start.split, start.transaction, start.event, start.packet);
    ASSERT_EQ(capture.Build(builder), 1);
    ExpectTransfers(capture.script, MakeExpectedTree(capture.script, start), builder, start);
}

// --- split transactions ---------------------------------------------------------------

TEST(SplitGrouping, StartSplitsWithTheirCompleteSplits)
{
    const Case cases[] = {
        {"a start split without its complete split stands alone",
         [](CCaptureBuilder& b) {
             BulkInStartSplit(b);
             b.Sof(1, kHs);
             Declare(b, In, [&] { b.Transaction(kIn, 9, 1, kNak, kHs); });
         }},
        {"complete splits answered NYET leave the split open",
         [](CCaptureBuilder& b) {
             // The index is taken once and shared by four transactions: the start split, two
             // complete splits answered NYET, and the one that brings data. NYET means the hub has
             // no result yet, so the search must continue across the SOFs.
             const int s = b.ExpectSplit(SplitBulkIn);
             BulkInStartSplit(b, s);
             b.Sof(1, kHs);
             for (int i = 0; i < 2; ++i)
                 Declare(b, BulkInComplete, [&] {
                     CompleteSplit(b, 2);
                     b.Transaction(kIn, 7, 1, kNyet, kHs);
                 }, s);
             b.Sof(2, kHs);
             Declare(b, BulkInComplete, [&] {
                 CompleteSplit(b, 2);
                 b.Transaction(kIn, 7, 1, kData0, {1, 2, 3, 4}, kNoPid, kHs);
             }, s);
             // The split is finished: a further complete split stands alone.
             Declare(b, BulkInComplete, [&] {
                 // This is the same pipe as before, but the data above has finished the split, so
                 // the transaction is declared without an index.
                 CompleteSplit(b, 2);
                 b.Transaction(kIn, 7, 1, kNak, kHs);
             });
         }},
        {"the pipe's next start split ends the search",
         [](CCaptureBuilder& b) {
             // Declared without an index, since the second start split on the same pipe comes
             // before any complete split. The index taken next belongs to that second one, and the
             // complete split with data {5} must join it, not this one.
             BulkInStartSplit(b);
             const int s = b.ExpectSplit(SplitBulkIn);
             BulkInStartSplit(b, s);
             Declare(b, BulkInComplete, [&] {
                 CompleteSplit(b, 2);
                 b.Transaction(kIn, 7, 1, kData1, {5}, kNoPid, kHs);
             }, s);
         }},
        {"complete splits of another pipe are left to their own",
         [](CCaptureBuilder& b) {
             const int s = b.ExpectSplit(SplitBulkIn);
             BulkInStartSplit(b, s);
             // Only the device address differs, 8 instead of 7; hub, port, endpoint number and
             // transfer type are the same. The builder must pass over this complete split and
             // still find device 7's after it.
             Declare(b, BulkInComplete, [&] {
                 CompleteSplit(b, 2);
                 b.Transaction(kIn, 8, 1, kNak, kHs);
             });
             Declare(b, BulkInComplete, [&] {
                 CompleteSplit(b, 2);
                 b.Transaction(kIn, 7, 1, kData1, {5}, kNoPid, kHs);
             }, s);
         }},
        {"isochronous IN complete splits go on after data",
         [](CCaptureBuilder& b) {
             // Each pass takes a new index, so the second frame's start split opens a second
             // split. Within a frame both complete splits join: unlike in the bulk case, the data
             // in the first does not finish the split, and DATA0 follows MDATA.
             for (int frame = 0; frame < 2; ++frame) {
                 const int s = b.ExpectSplit(SplitIsoIn);
                 Declare(b, IsoInStart, [&] {
                     StartSplit(b, 1);
                     b.Token(kIn, 7, 3, kHs);
                 }, s);
                 b.Sof(frame, kHs);
                 Declare(b, IsoInComplete, [&] {
                     CompleteSplit(b, 1);
                     b.Transaction(kIn, 7, 3, kMData, {1, 2}, kNoPid, kHs);
                 }, s);
                 Declare(b, IsoInComplete, [&] {
                     CompleteSplit(b, 1);
                     b.Transaction(kIn, 7, 3, kData0, {3}, kNoPid, kHs);
                 }, s);
             }
         }},
        {"an interrupt OUT split",
         [](CCaptureBuilder& b) {
             // For OUT the data travels with the start split, which gets no handshake here; the
             // complete split carries only the token and the device's ACK.
             const int s = b.ExpectSplit(SplitIntOut);
             Declare(b, IntOutStart, [&] {
                 StartSplit(b, 3);
                 b.Transaction(kOut, 7, 2, kData0, {9}, kNoPid, kHs);
             }, s);
             b.Sof(1, kHs);
             Declare(b, IntOutComplete, [&] {
                 CompleteSplit(b, 3);
                 b.Transaction(kOut, 7, 2, kAck, kHs);
             }, s);
         }},
        {"a complete split ten seconds after its start split is not its own",
         [](CCaptureBuilder& b) {
             Declare(b, IntInStart, [&] {
                 StartSplit(b, 3);
                 b.Token(kIn, 7, 1, kHs);
             });
             // Eleven seconds lie beyond the ten-second limit, so both halves are declared without
             // an index although hub, port, device and endpoint agree.
             b.Wait(11 * kSecond);
             Declare(b, IntInComplete, [&] {
                 CompleteSplit(b, 3);
                 b.Transaction(kIn, 7, 1, kNak, kHs);
             });
         }},
    };
    for (const Case& c : cases)
        ExpectBuiltAsScripted(c);
}

// An isochronous OUT start split: part code begin (S 1, E 0), middle (0,
// 0), end (0, 1), all (1, 1).
void IsoOutPart(CCaptureBuilder& b, int s, int e, int endpoint, int split)
{
    // The payload is filled with the endpoint number, so parts for endpoints 3 and 4 differ in
    // content as well as in address. Isochronous transactions have no handshake, hence kNoPid.
    Declare(b, IsoOutStart, [&] {
        StartSplit(b, 1, s, e);
        b.Transaction(kOut, 7, endpoint, kData0, std::vector<BYTE>(188, static_cast<BYTE>(endpoint)), kNoPid, kHs);
    }, split);
}

TEST(SplitGrouping, IsochronousOutPayloadsInParts)
{
    const Case cases[] = {
        {"begin, middle, middle and end with other pipes between",
         [](CCaptureBuilder& b) {
             // Four parts share this index. The IN to device 9, the SOF and the payload for
             // endpoint 4 lie between them and must neither end the gathering nor be drawn into
             // it.
             const int s = b.ExpectSplit(SplitIsoOut);
             IsoOutPart(b, 1, 0, 3, s);
             Declare(b, In, [&] { b.Transaction(kIn, 9, 1, kNak, kHs); });
             IsoOutPart(b, 0, 0, 3, s);
             b.Sof(1, kHs);
             IsoOutPart(b, 1, 1, 4, -1);  // another endpoint's whole payload
             IsoOutPart(b, 0, 0, 3, s);
             IsoOutPart(b, 0, 1, 3, s);
         }},
        {"a part coded all stands alone",
         [](CCaptureBuilder& b) {
             // Both parts are on one pipe and directly follow each other, yet each carries its
             // whole payload, so neither may join the other.
             IsoOutPart(b, 1, 1, 3, -1);
             IsoOutPart(b, 1, 1, 3, -1);
         }},
        {"a middle or end part without a begin stands alone",
         [](CCaptureBuilder& b) {
             // The end part directly follows a middle part of the same pipe, but gathering starts
             // only from a begin part, so the two stay apart.
             IsoOutPart(b, 0, 0, 3, -1);
             IsoOutPart(b, 0, 1, 3, -1);
         }},
        {"a new begin part leaves the payload before it unfinished",
         [](CCaptureBuilder& b) {
             // The first begin part is declared alone, and the index is taken only after it. The
             // end part therefore has to join the second begin part, the nearest one before it on
             // the pipe.
             IsoOutPart(b, 1, 0, 3, -1);
             const int s = b.ExpectSplit(SplitIsoOut);
             IsoOutPart(b, 1, 0, 3, s);
             IsoOutPart(b, 0, 1, 3, s);
         }},
    };
    for (const Case& c : cases)
        ExpectBuiltAsScripted(c);
}

// The hub's upstream side of a bulk IN split, on port 1, in a split of its
// own: the start split, and 1200 ticks later the complete split with the
// data {1, 2, 3}. Then port 2 from just after the start split's handshake.
// The split's index.
int UpstreamBulkInSplit(CCaptureBuilder& b)
{
    const int s = b.ExpectSplit(SplitBulkIn);
    // The port must be chosen before anything is written, as the records that follow go to that
    // port until the next SetPort.
    b.SetPort(1);
    BulkInStartSplit(b, s);
    // This gap leaves room on the time line for the downstream transaction that a caller writes on
    // port 2.
    b.Wait(1200);
    Declare(b, BulkInComplete, [&] {
        CompleteSplit(b, 2);
        b.Transaction(kIn, 7, 1, kData0, {1, 2, 3}, kNoPid, kHs);
    }, s);
    b.SetPort(2);
    // Item 2 on port 1 is the handshake, after the split token (0) and the IN token (1). Starting
    // 100 ticks after its end puts port 2's traffic ahead of the complete split, which comes 1200
    // ticks later, so time order places it between the two halves.
    b.AdvanceTo(b.Items(1)[2].end + 100);
    return s;
}

TEST(SplitGrouping, TheHubsDownstreamTransactionJoinsItsSplit)
{
    // Port 1 records the hub's high-speed upstream, port 2 its full-speed
    // downstream port: the full-speed transaction the hub performed goes
    // into the split transaction, in time order.
    const Case cases[] = {
        {"full-speed downstream",
         [](CCaptureBuilder& b) {
             // The returned index lets the port 2 transaction be declared into the split begun on
             // port 1. The later NAK from device 8 has another address and is expected in a split
             // of its own.
             const int s = UpstreamBulkInSplit(b);
             Declare(b, In, [&] { b.Transaction(kIn, 7, 1, kData0, {1, 2, 3}, kAck, kFs); }, s);
             b.Wait(3000);
             Declare(b, In, [&] { b.Transaction(kIn, 8, 1, kNak, kFs); });
         }},
        {"a high-speed second link is no hub's downstream",
         [](CCaptureBuilder& b) {
             // The index is dropped on purpose: device, endpoint and data match the split on port
             // 1, and only the speed differs from the case above. That alone must keep the
             // transaction out.
             UpstreamBulkInSplit(b);
             Declare(b, In, [&] { b.Transaction(kIn, 7, 1, kData0, {1, 2, 3}, kAck, kHs); });
         }},
        {"isochronous OUT parts are not gathered while port 2 has traffic after them",
         [](CCaptureBuilder& b) {
             b.SetPort(1);
             // These two parts would form one split if port 1 were alone, as the begin and end
             // parts of the test before do. Here both are declared alone because port 2 has a
             // transaction 60000 ticks after the last item of port 1.
             IsoOutPart(b, 1, 0, 3, -1);
             IsoOutPart(b, 0, 1, 3, -1);
             b.SetPort(2);
             b.AdvanceTo(b.Items(1).back().end + 60000);
             Declare(b, In, [&] { b.Transaction(kIn, 8, 1, kNak, kFs); });
         }},
    };
    for (const Case& c : cases)
        ExpectBuiltAsScripted(c);

    // The split read back holds the transactions of both ports.
    CScriptedCapture capture(cases[0].script);
    // The first case is run again to read the splits directly from the helper, without a transfer
    // builder on top. Two are expected: the joined split and device 8's NAK.
    CTraceBuildHelper helper;
    ASSERT_EQ(helper.AttachStored(nullptr, &capture.errors, &capture.port1, capture.Port2()), 1);
    ASSERT_EQ(helper.GetSplitCount(), 2u);
    CUSBSplit split;
    ASSERT_EQ(helper.GetSplit(0, &split), 1);
    ASSERT_EQ(split.GetTransactionCount(), 3);
    // The ports run 1, 2, 1: start split, the hub's full-speed transaction, complete split. This
    // shows that the transactions are merged by time and not appended port by port.
    EXPECT_EQ(split.GetTransactionAt(0)->GetPort(), 1);
    EXPECT_EQ(split.GetTransactionAt(1)->GetPort(), 2);
    EXPECT_EQ(split.GetTransactionAt(2)->GetPort(), 1);
    ASSERT_EQ(helper.GetSplit(1, &split), 1);
    EXPECT_EQ(split.GetType(), SplitPlain);
    EXPECT_EQ(split.GetPort(), 2);
    // Index 2 is one past the last split. The call returns 0 and also empties the object, which
    // still held the split read before; a caller reusing one object thus sees no stale
    // transactions.
    EXPECT_EQ(helper.GetSplit(2, &split), 0);
    EXPECT_EQ(split.GetTransactionCount(), 0);
}

TEST(SplitGrouping, TheFactsOfEveryHeadAreThoseOfItsBuiltTransaction)
{
    // Device data packets end transactions here (isochronous IN, an IN
    // without a handshake): their length counts no payload, as the built
    // transaction's does.
    CScriptedCapture capture([](CCaptureBuilder& b) {
        // The four transactions cover both ways of ending: the second closes with a handshake, the
        // others with their data packet. None is a split transaction, so each gives one plain
        // split and the count below is 4.
        b.Transaction(kIn, 3, 1, kData0, {1, 2, 3, 4, 5, 6, 7, 8}, kNoPid, kFs);
        b.Transaction(kIn, 3, 2, kData1, {9, 9}, kAck, kFs);
        b.Transaction(kOut, 3, 2, kData0, {1, 2, 3, 4}, kNoPid, kFs);
        b.Transaction(kIn, 4, 1, kData0, std::vector<BYTE>(40, 7), kNoPid, kHs);
    });
    ASSERT_TRUE(capture.IsInstalled());
    CTraceBuildHelper helper;
    ASSERT_EQ(helper.AttachStored(nullptr, &capture.errors, &capture.port1, nullptr), 1);
    ASSERT_EQ(helper.GetSplitCount(), 4u);
    for (DWORD n = 0; n < helper.GetSplitCount(); ++n) {
        CUSBSplit split;
        ASSERT_EQ(helper.GetSplit(static_cast<LONG>(n), &split), 1);
        const CUSBTransaction* built = split.GetTransactionAt(0);
        ASSERT_NE(built, nullptr);
        // The facts kept for a head are compared with the transaction built in full. If the two
        // ways of working out the end time drifted apart, grouping by the facts would disagree
        // with what is shown.
        const CTraceBuildHelper::STransactionFacts& facts = helper.GetHeadFacts(n);
        EXPECT_DOUBLE_EQ(facts.start, built->GetStartTime()) << "split " << n;
        EXPECT_DOUBLE_EQ(facts.end, built->GetEndTime()) << "split " << n;
    }
}

// --- transfers ---------------------------------------------------------------------------------

// A full-speed control stage transaction in transfer t.
void Stage(CCaptureBuilder& b, int t, int type, BYTE token, int address, std::vector<BYTE> data, BYTE handshake,
           bool withData = true)
{
    // SETUP data goes out as DATA0 and all other data as DATA1, without alternating, so the cases
    // do not depend on the toggle. An empty vector still writes a zero-length data packet; only
    // withData set to false leaves the packet out, as after a NAKed IN.
    Declare(b, type, [&] {
        b.Token(token, address, 0, kFs);
        if (withData)
            b.Data(token == kSetup ? kData0 : kData1, data, kFs);
        if (handshake)
            b.Handshake(handshake, kFs);
    }, -1, t);
}

// The cases use this setup data for reads, with IN data and an OUT status stage, and kSetReport
// for writes, with OUT data and an IN status stage.
const std::vector<BYTE> kSplitTransferGroupingGetDescriptor = {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00};
const std::vector<BYTE> kSetReport = {0x21, 0x09, 0x00, 0x02, 0x00, 0x00, 0x10, 0x00};

TEST(TransferGrouping, ControlTransfersGatherTheirStages)
{
    const Case cases[] = {
        {"a SETUP with nothing after it",
         [](CCaptureBuilder& b) {
             // ExpectTransfer is evaluated as an argument, so the transfer is announced before
             // Stage begins the transaction. The IN that follows is to endpoint 1 of the same
             // device and is no part of the control transfer.
             Stage(b, b.ExpectTransfer(kControl), SetupTx, kSetup, 5, kSplitTransferGroupingGetDescriptor, kAck);
             b.Sof(1, kFs);
             Declare(b, In, [&] { b.Transaction(kIn, 5, 1, kNak, kFs); });
         }},
        {"a read whose status stage is NAKed twice; the device's next transaction is not part of it",
         [](CCaptureBuilder& b) {
             // One index runs through the SETUP, three data INs and three status OUTs. A NAK
             // leaves the status stage open, even across an SOF; the ACK closes the transfer, so
             // the identical OUT after it is declared with -1.
             const int t = b.ExpectTransfer(kControl);
             Stage(b, t, SetupTx, kSetup, 5, kSplitTransferGroupingGetDescriptor, kAck);
             b.Sof(1, kFs);
             Stage(b, t, In, kIn, 5, std::vector<BYTE>(8, 1), kAck);
             Stage(b, t, In, kIn, 5, std::vector<BYTE>(8, 2), kAck);
             Stage(b, t, In, kIn, 5, {3, 4}, kAck);
             Stage(b, t, Out, kOut, 5, {}, kNak);
             b.Sof(2, kFs);
             Stage(b, t, Out, kOut, 5, {}, kNak);
             Stage(b, t, Out, kOut, 5, {}, kAck);
             Stage(b, -1, Out, kOut, 5, {}, kAck);
         }},
        {"a PING to any device ends the data stage of a read",
         [](CCaptureBuilder& b) {
             // The PING goes to another device, yet the IN after it no longer counts as data of
             // this read. The transfer itself stays open: the status OUT still joins it.
             const int t = b.ExpectTransfer(kControl);
             Stage(b, t, SetupTx, kSetup, 5, kSplitTransferGroupingGetDescriptor, kAck);
             Stage(b, t, In, kIn, 5, std::vector<BYTE>(8, 1), kAck);
             Declare(b, Ping, [&] { b.Transaction(kPing, 9, 2, kAck, kFs); });
             Stage(b, -1, In, kIn, 5, {3, 4}, kAck);
             Stage(b, t, Out, kOut, 5, {}, kAck);
         }},
        {"a write: OUT and PING data, IN status",
         [](CCaptureBuilder& b) {
             // The NAKed OUT, the PING and the repeated OUT all belong to the data stage. The
             // first status IN is NAKed and has no data packet; the second, with an empty packet
             // and an ACK, closes the transfer, so a third stays outside.
             const int t = b.ExpectTransfer(kControl);
             Stage(b, t, SetupTx, kSetup, 5, kSetReport, kAck);
             Stage(b, t, Out, kOut, 5, std::vector<BYTE>(8, 1), kAck);
             Stage(b, t, Out, kOut, 5, std::vector<BYTE>(8, 2), kNak);
             Declare(b, Ping, [&] { b.Transaction(kPing, 5, 0, kAck, kFs); }, -1, t);
             Stage(b, t, Out, kOut, 5, std::vector<BYTE>(8, 2), kAck);
             Stage(b, t, In, kIn, 5, {}, kNak, false);
             Stage(b, t, In, kIn, 5, {}, kAck);
             Stage(b, -1, In, kIn, 5, {}, kAck);
         }},
        {"another SETUP on the port ends a transfer",
         [](CCaptureBuilder& b) {
             // The second SETUP goes to device 6, so it is the shared port and not the address
             // that ends transfer t. Device 5's status OUT comes too late and stands alone, while
             // device 6's stages go on into u around it.
             const int t = b.ExpectTransfer(kControl);
             Stage(b, t, SetupTx, kSetup, 5, kSplitTransferGroupingGetDescriptor, kAck);
             Stage(b, t, In, kIn, 5, std::vector<BYTE>(8, 1), kAck);
             const int u = b.ExpectTransfer(kControl);
             Stage(b, u, SetupTx, kSetup, 6, kSplitTransferGroupingGetDescriptor, kAck);
             Stage(b, -1, Out, kOut, 5, {}, kAck);
             Stage(b, u, In, kIn, 6, std::vector<BYTE>(2, 1), kAck);
             Stage(b, u, Out, kOut, 6, {}, kAck);
         }},
        {"a SETUP without setup data is a transfer on its own",
         [](CCaptureBuilder& b) {
             // Without setup data the direction of the request is unknown, so no further stage can
             // be matched, and the IN to the same endpoint gets a transfer of its own.
             Stage(b, b.ExpectTransfer(kControl), SetupTx, kSetup, 5, {}, kAck, false);
             Stage(b, -1, In, kIn, 5, {1}, kAck);
         }},
        {"bulk, interrupt and isochronous traffic: a transfer for each split",
         [](CCaptureBuilder& b) {
             // No index is given, so each transaction is expected in its own split and its own
             // transfer, whatever its handshake: ACK, NYET or none.
             Declare(b, In, [&] { b.Transaction(kIn, 2, 1, kData0, std::vector<BYTE>(512, 7), kAck, kHs); });
             Declare(b, Out, [&] { b.Transaction(kOut, 2, 2, kData0, std::vector<BYTE>(512, 7), kNyet, kHs); });
             Declare(b, Out, [&] { b.Transaction(kOut, 2, 3, kData0, std::vector<BYTE>(192, 7), kNoPid, kHs); });
         }},
    };
    for (const Case& c : cases)
        ExpectBuiltAsScripted(c);
}

// A control stage through the hub: a start split and its complete split.
void SplitStage(CCaptureBuilder& b, int t, int splitType, BYTE token, std::vector<BYTE> data)
{
    // The split is tied to the transfer here, so the transactions below name only the split. With
    // t as -1 the split gets a transfer of its own.
    const int s = b.ExpectSplit(splitType, t);
    const int startType = splitType == SplitSetup ? SetupStart : splitType == SplitControlIn ? ControlInStart
                                                                                            : ControlOutStart;
    Declare(b, startType, [&] {
        StartSplit(b, 0);
        b.Token(token, 7, 0, kHs);
        // SETUP and OUT data travel to the hub in the start split; IN data comes back in the
        // complete split. The ACK that follows is the hub's, for accepting the start split.
        if (token != kIn)
            b.Data(token == kSetup ? kData0 : kData1, data, kHs);
        b.Handshake(kAck, kHs);
    }, s);
    b.Sof(1, kHs);
    // Works out the complete type from the start type: 24 + 1 = 25 for control IN, 26 + 1 = 27 for
    // control OUT, and 12 + 1 + 6 = 19 for setup.
    Declare(b, startType + 1 + (splitType == SplitSetup ? 6 : 0), [&] {
        CompleteSplit(b, 0);
        b.Token(token, 7, 0, kHs);
        if (token == kIn)
            b.Data(kData1, data, kHs);
        else
            b.Handshake(kAck, kHs);
    }, s);
}

TEST(TransferGrouping, ControlTransfersThroughAHub)
{
    const Case cases[] = {
        {"a read",
         [](CCaptureBuilder& b) {
             // Each stage is a split of two transactions, and four such splits make up the
             // transfer. The first completed OUT is the status stage, so the second is expected in
             // another transfer.
             const int t = b.ExpectTransfer(kControl);
             SplitStage(b, t, SplitSetup, kSetup, kSplitTransferGroupingGetDescriptor);
             SplitStage(b, t, SplitControlIn, kIn, std::vector<BYTE>(8, 1));
             SplitStage(b, t, SplitControlIn, kIn, std::vector<BYTE>(8, 2));
             SplitStage(b, t, SplitControlOut, kOut, {});
             SplitStage(b, -1, SplitControlOut, kOut, {});
         }},
        {"a write",
         [](CCaptureBuilder& b) {
             const int t = b.ExpectTransfer(kControl);
             SplitStage(b, t, SplitSetup, kSetup, kSetReport);
             SplitStage(b, t, SplitControlOut, kOut, std::vector<BYTE>(8, 1));
             SplitStage(b, t, SplitControlOut, kOut, std::vector<BYTE>(8, 2));
             SplitStage(b, t, SplitControlIn, kIn, {});
             SplitStage(b, -1, SplitControlIn, kIn, {});
         }},
        {"a new setup ends the transfer",
         [](CCaptureBuilder& b) {
             // This transfer consists of its setup split alone. The index for the next is taken
             // afterwards, so the data stage must go to the second setup although both address the
             // same device.
             SplitStage(b, b.ExpectTransfer(kControl), SplitSetup, kSetup, kSplitTransferGroupingGetDescriptor);
             const int t = b.ExpectTransfer(kControl);
             SplitStage(b, t, SplitSetup, kSetup, kSplitTransferGroupingGetDescriptor);
             SplitStage(b, t, SplitControlIn, kIn, std::vector<BYTE>(8, 1));
         }},
    };
    for (const Case& c : cases)
        ExpectBuiltAsScripted(c);
}

TEST(TransferGrouping, ItemsAreNumberedOnFromThePagesBefore)
{
    const Case sofs = {"three SOFs", [](CCaptureBuilder& b) {
                           // The three SOFs are declared as one transaction, which is why they are
                           // read back below as one run with a caption from first to last number.
                           Declare(b, SofRun, [&] {
                               for (int i = 0; i < 3; ++i)
                                   b.Sof(i, kHs);
                           });
                           Stage(b, b.ExpectTransfer(kControl), SetupTx, kSetup, 5, kSplitTransferGroupingGetDescriptor, kAck);
                           b.Event(kKindReset, 0, kFs, 6000);
                       }};
    // The order is control, split, transaction, event, packet. The values lie far apart, so an
    // item numbered from the wrong counter is noticed.
    const SNumbers start{4, 9, 20, 30, 100};
    ExpectBuiltAsScripted(sofs, start);

    // As the trace shows them.
    CScriptedCapture capture(sofs.script);
    CSplitTransferBuilder builder(start.control, start.split, start.transaction, start.event, start.packet);
    ASSERT_EQ(capture.Build(builder), 1);
    CUSBTransfer transfer;
    ASSERT_EQ(builder.GetTransfer(0, &transfer), 1);
    CUSBTransaction* run = transfer.GetSplitAt(0)->GetTransactionAt(0);
    CString caption;
    run->GetCaption(caption);
    EXPECT_STREQ(caption, "100 -> 102");
    EXPECT_STREQ(run->GetPacketAt(0)->GetName(), "100");
    EXPECT_STREQ(run->GetPacketAt(2)->GetName(), "102");
    ASSERT_EQ(builder.GetTransfer(1, &transfer), 1);
    EXPECT_STREQ(transfer.GetDefaultName(), "4");
    transfer.GetSplitAt(0)->GetTransactionAt(0)->GetCaption(caption);
    EXPECT_STREQ(caption, "20 ");
    ASSERT_EQ(builder.GetTransfer(2, &transfer), 1);
    // The reset is read back as a transfer with a single packet, named by the event counter, which
    // starts at 30, and not by the packet counter.
    EXPECT_STREQ(transfer.GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0)->GetName(), "30");
    // Three SOFs and the three packets of the SETUP transaction take packet numbers 100 to 105, so
    // 106 is next. One event, one transaction and one control transfer move their counters by one.
    // The SOF run takes no transaction number, and the split counter stays at 9 because plain
    // splits are not counted.
    EXPECT_EQ(builder.GetNextPacketNumber(), 106u);
    EXPECT_EQ(builder.GetNextEventNumber(), 31u);
    EXPECT_EQ(builder.GetNextTransactionNumber(), 21u);
    EXPECT_EQ(builder.GetNextControlNumber(), 5u);
    EXPECT_EQ(builder.GetNextSplitNumber(), 9u);

    // Past the last transfer: nothing, and the caller's transfer emptied.
    EXPECT_EQ(builder.GetTransfer(3, &transfer), 0);
    EXPECT_EQ(transfer.GetSplitCount(), 0);
    // A negative index is refused in the same way as one past the end.
    EXPECT_EQ(builder.GetTransfer(-1, &transfer), 0);
}

TEST(TransferGrouping, TheTriggerIsFoundInTransferOrder)
{
    // The trigger on the data stage's packet, after SOFs that come later in
    // time but earlier in no transfer.
    CScriptedCapture capture([](CCaptureBuilder& b) {
        const int t = b.ExpectTransfer(kControl);
        Stage(b, t, SetupTx, kSetup, 5, kSplitTransferGroupingGetDescriptor, kAck);
        b.Sof(1, kFs);
        b.Sof(2, kFs);
        // Written out instead of calling Stage, because the mark has to be set between the token
        // and the data packet it is meant for.
        Declare(b, In, [&] {
            b.Token(kIn, 5, 0, kFs);
            b.MarkTrigger();
            b.Data(kData1, {1, 2}, kFs);
            b.Handshake(kAck, kFs);
        }, -1, t);
        Stage(b, t, Out, kOut, 5, {}, kAck);
    });
    CSplitTransferBuilder builder(0, 0, 0, 0, 0);
    ASSERT_EQ(capture.Build(builder), 1);
    ASSERT_EQ(builder.GetTransferCount(), 2u);
    LONG where[4] = {-1, -1, -1, -1};
    // The outputs are transfer, split, transaction and packet. The result 0, 1, 0, 1 reads: the
    // control transfer, its second split (the IN after the SETUP), the only transaction there, and
    // the data packet after the token.
    ASSERT_TRUE(builder.FindTrigger(where[0], where[1], where[2], where[3]));
    EXPECT_EQ(where[0], 0);
    EXPECT_EQ(where[1], 1);
    EXPECT_EQ(where[2], 0);
    EXPECT_EQ(where[3], 1);

    // Without a trigger item the outputs stay as they are.
    CScriptedCapture plain([](CCaptureBuilder& b) {
        Stage(b, b.ExpectTransfer(kControl), SetupTx, kSetup, 5, kSplitTransferGroupingGetDescriptor, kAck);
    });
    CSplitTransferBuilder other(0, 0, 0, 0, 0);
    ASSERT_EQ(plain.Build(other), 1);
    // Values the search would hardly produce here, so any write to an output shows.
    LONG untouched[4] = {7, 8, 9, 10};
    EXPECT_FALSE(other.FindTrigger(untouched[0], untouched[1], untouched[2], untouched[3]));
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(untouched[3], 10);
}

// --- damaged and empty memories ---------------------------------------------------------

TEST(TraceBuildingBadMemories, DamagedRecordsGiveTheItemsTheRulesState)
{
    const Case cases[] = {
        {"a data run at the very end of the memory",
         [](CCaptureBuilder& b) {
             Declare(b, SetupTx, [&] {
                 b.Token(kSetup, 5, 0, kFs);
                 // With no end mark and no idle record after it, the data run is the last thing in
                 // the memory and the reader has to stop at the used size. The SETUP must still
                 // come out as a complete declaration says, inside a control transfer.
                 SPacketOptions cut;
                 cut.endMark = 0;
                 cut.idleAfter = false;
                 b.Data(kData0, kSplitTransferGroupingGetDescriptor, kFs, cut);
             }, -1, b.ExpectTransfer(kControl));
         }},
        {"an event where the data packet was expected",
         [](CCaptureBuilder& b) {
             // The SETUP has no setup data: a control transfer of its own.
             Declare(b, SetupTx, [&] { b.Token(kSetup, 5, 0, kFs); }, -1, b.ExpectTransfer(kControl));
             // The reset stands between the token and the data, so the SETUP transaction ends with
             // its token. The data packet and the handshake are written outside Declare and are
             // not expected in it.
             b.Event(kKindReset, 0, kFs, 6000);
             b.Data(kData0, kSplitTransferGroupingGetDescriptor, kFs);
             b.Handshake(kAck, kFs);
         }},
    };
    for (const Case& c : cases)
        ExpectBuiltAsScripted(c);
}

TEST(TraceBuildingBadMemories, ATrailerRunPastTheLimitEndsInEvents)
{
    // A high-speed handshake followed by 200 trailer records and an end
    // mark: the packet keeps 127, the others are events of their own.
    CScriptedCapture capture([](CCaptureBuilder& b) {
        // Built as raw records because the packet calls do not write such a run. The times rise by
        // one tick per trailer, from 100001 to 100200, and the end mark follows at 100201.
        std::vector<ULONGLONG> records = {MakeRecord(kKindData, kAck, 100000)};
        for (int i = 0; i < 200; ++i)
            records.push_back(MakeRecord(kKindTrailer, static_cast<BYTE>(i), 100001 + i));
        records.push_back(MakeRecord(kKindHighEnd, LineSpeedBits(kHs), 100201));
        records.push_back(MakeRecord(kKindIdle, LineSpeedBits(kHs), 100210));
        b.AppendRaw(records);
    });
    CSplitTransferBuilder builder(0, 0, 0, 0, 0);
    ASSERT_EQ(capture.Build(builder), 1);
    // One transfer for the handshake packet, 200 - 127 = 73 for the trailers beyond the limit, and
    // one for the end mark: 75 in all.
    ASSERT_EQ(builder.GetTransferCount(), 1u + 73u + 1u);
    CUSBTransfer transfer;
    ASSERT_EQ(builder.GetTransfer(0, &transfer), 1);
    const CUSBPacket* ack = transfer.GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0);
    EXPECT_EQ(ack->GetPid(), CUSBPacket::PidAck);
    // The raw count comes to two for each of the 127 trailers kept, that is 254.
    EXPECT_EQ(ack->GetRawCount(), 2 * 127);
    for (DWORD i = 1; i < builder.GetTransferCount(); ++i) {
        ASSERT_EQ(builder.GetTransfer(static_cast<LONG>(i), &transfer), 1);
        const CUSBTransaction* lone = transfer.GetSplitAt(0)->GetTransactionAt(0);
        EXPECT_EQ(lone->GetType(), 20);
        // Transfers 1 to 73 hold the leftover trailers, with event code 5; transfer 74 is the end
        // mark, with code 13.
        EXPECT_EQ(lone->GetPacketAt(0)->GetEventCode(), i < 74 ? 5 : 13) << i;
    }
    // The counters began at 0: one packet was built, and 73 trailers plus the end mark make 74
    // events.
    EXPECT_EQ(builder.GetNextPacketNumber(), 1u);
    EXPECT_EQ(builder.GetNextEventNumber(), 74u);
}

TEST(TraceBuildingBadMemories, EmptyMemoriesGiveNoTransfers)
{
    // Four kinds of emptiness are tried: allocated with no bytes used, holding one idle record,
    // not allocated at all, and a null pointer.
    CSamplingRam empty;
    ASSERT_TRUE(empty.Allocate());
    empty.SetUsedBytes(0);
    CSamplingRam idleOnly;
    ASSERT_TRUE(idleOnly.Allocate());
    const ULONGLONG idle = MakeRecord(kKindIdle, LineSpeedBits(kFs), 1000);
    // A record is stored as eight bytes, the lowest first, so the used size set below is exactly
    // one record.
    for (int b = 0; b < 8; ++b)
        idleOnly.GetBuffer()[b] = static_cast<BYTE>(idle >> (8 * b));
    idleOnly.SetUsedBytes(8);
    CSamplingRam unallocated;
    CSamplingRam* memories[] = {&empty, &idleOnly, &unallocated, nullptr};
    for (CSamplingRam* memory : memories) {
        CSplitTransferBuilder builder(1, 2, 3, 4, 5);
        // An empty memory counts as a successful build, so the result is 1 with no transfers and
        // not a failure.
        EXPECT_EQ(builder.BuildStored(nullptr, nullptr, memory, nullptr), 1);
        EXPECT_EQ(builder.GetTransferCount(), 0u);
        EXPECT_EQ(builder.GetSplitCount(), 0u);
        CUSBTransfer transfer;
        EXPECT_EQ(builder.GetTransfer(0, &transfer), 0);
        LONG where[4] = {7, 7, 7, 7};
        EXPECT_FALSE(builder.FindTrigger(where[0], where[1], where[2], where[3]));
        EXPECT_EQ(where[0], 7);
        // The builder started at packet number 5. With nothing built the counter must come back
        // unchanged, so that numbering can go on from it.
        EXPECT_EQ(builder.GetNextPacketNumber(), 5u);
    }
}

} // namespace
