// Which rows of the trace viewer carry a header line: the view flags of the
// three header modes, and in Hide Repeated Headers the row-by-row rule over
// windows of transfers, splits, transactions, packets and bus events.
#include "app/model/USBPacket.h"
#include "app/viewer/TraceHeaderRows.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace headerrows;

namespace {

SHeaderRowFacts Transfer(int requestType, int request, BOOL expanded = FALSE)
{
    SHeaderRowFacts row;
    row.kind = kTransferRow;
    row.requestKey = requestType * 256 + request;
    row.requestClass = (requestType & 0x60) ? kClassOrVendorRequest : kStandardRequest;
    row.expanded = expanded;
    return row;
}

SHeaderRowFacts SingleItem()
{
    SHeaderRowFacts row;
    row.kind = kTransferRow;
    row.requestClass = kSingleItem;
    return row;
}

SHeaderRowFacts Split(int type, BOOL expanded = FALSE)
{
    SHeaderRowFacts row;
    row.kind = kSplitRow;
    row.code = type;
    row.expanded = expanded;
    return row;
}

SHeaderRowFacts Transaction(int type, BOOL expanded = FALSE)
{
    SHeaderRowFacts row;
    row.kind = kTransactionRow;
    row.code = type;
    row.expanded = expanded;
    return row;
}

SHeaderRowFacts Packet(int pid)
{
    SHeaderRowFacts row;
    row.kind = kPacketRow;
    row.code = pid;
    row.pidClass = PidClassOf(pid);
    return row;
}

SHeaderRowFacts Event(int code)
{
    SHeaderRowFacts row;
    row.kind = kEventRow;
    row.code = code;
    return row;
}

// "H" for a row with its header, "-" for one without.
std::string Marks(const std::vector<SHeaderRowFacts>& rows, int offset = 0)
{
    std::string text;
    for (BOOL shown : MarkRepeatedHeaders(rows, offset))
        text += shown ? 'H' : '-';
    return text;
}

constexpr int kOut = CUSBPacket::PidOut, kIn = CUSBPacket::PidIn, kSof = CUSBPacket::PidSof,
              kData0 = CUSBPacket::PidData0, kData1 = CUSBPacket::PidData1, kAck = CUSBPacket::PidAck,
              kNak = CUSBPacket::PidNak, kPre = CUSBPacket::PidPre, kSplitPid = CUSBPacket::PidSplit;

struct SWindowCase
{
    const char* name;
    std::vector<SHeaderRowFacts> rows;
    const char* marks;
};

class RepeatedHeaderWindows : public ::testing::TestWithParam<SWindowCase>
{
};

TEST_P(RepeatedHeaderWindows, HideExactlyTheRepeatedHeaders)
{
    EXPECT_EQ(Marks(GetParam().rows), GetParam().marks);
}

INSTANTIATE_TEST_SUITE_P(
    HeaderRows, RepeatedHeaderWindows,
    ::testing::Values(
        // Two GET_DESCRIPTOR requests share captions; SET_ADDRESS does not.
        SWindowCase{"StandardRequests", {Transfer(0x80, 6), Transfer(0x80, 6), Transfer(0x00, 5)}, "H-H"},
        // Class requests compare no request word.
        SWindowCase{"ClassRequests", {Transfer(0x21, 0x0A), Transfer(0xA1, 0x01), Transfer(0x80, 6)}, "H-H"},
        // An expanded transfer puts its splits between two headers.
        SWindowCase{"ExpandedTransfer", {Transfer(0x80, 6, TRUE), Transfer(0x80, 6), Transfer(0x80, 6)}, "HH-"},
        SWindowCase{"SingleItemTransfers", {SingleItem(), SingleItem(), Transfer(0x80, 6)}, "H-H"},
        SWindowCase{"Splits", {Split(1), Split(2), Split(1, TRUE), Split(1)}, "H--H"},
        // Types 28 to 31 lay out captions of their own.
        SWindowCase{"Transactions",
                    {Transaction(5), Transaction(6), Transaction(28), Transaction(28), Transaction(29),
                     Transaction(5), Transaction(5, TRUE), Transaction(6)},
                    "H-H-HH-H"},
        // One header for a run of SOFs; a token after a token, a handshake
        // after a handshake (PRE counts as one) share captions.
        SWindowCase{"Packets",
                    {Packet(kSof), Packet(kSof), Packet(kSof), Packet(kOut), Packet(kIn), Packet(kData0),
                     Packet(kData1), Packet(kAck), Packet(kNak), Packet(kPre), Packet(kSplitPid), Packet(kSof)},
                    "H--H-H-H--HH"},
        SWindowCase{"EventsAndPackets", {Event(3), Event(4), Packet(kIn), Event(3)}, "H-HH"},
        SWindowCase{"KindsAlternate", {Transfer(0x80, 6), Split(1), Transfer(0x80, 6), Transaction(5)}, "HHHH"}),
    [](const ::testing::TestParamInfo<SWindowCase>& info) { return std::string(info.param.name); });

TEST(HeaderRows, AFirstItemAboveTheWindowIsNotTheRowAboveTheSecond)
{
    const std::vector<SHeaderRowFacts> rows = {Transfer(0x80, 6), Transfer(0x80, 6), Transfer(0x80, 6)};
    EXPECT_EQ(Marks(rows, 0), "H--");
    EXPECT_EQ(Marks(rows, 2), "HH-");
    EXPECT_EQ(Marks({}, 0), "");
}

TEST(HeaderRows, PrintedPagesStartWithAHeaderAfterAReset)
{
    CRepeatedHeaderState state;
    const SHeaderRowFacts sof = Packet(kSof);
    EXPECT_TRUE(state.Judge(sof));
    state.Follow(sof);
    EXPECT_FALSE(state.Judge(sof));
    state.Follow(sof);
    // A new page: the state words as printing sets them.
    state.Reset();
    EXPECT_EQ(state.previousCode, -1);
    EXPECT_EQ(state.previousRequestKey, -1);
    EXPECT_EQ(state.previousKind, kNoRow);
    EXPECT_EQ(state.previousPidClass, 3);
    EXPECT_EQ(state.previousRequestClass, 3);
    EXPECT_TRUE(state.previousExpandedOrFirst);
    EXPECT_TRUE(state.Judge(sof));
}

TEST(HeaderRows, ModesSetOrClearTheHeaderViewFlag)
{
    EXPECT_EQ(ViewFlagsForHeaderMode(0xF0, kShowAllHeaders), 0xF4);
    EXPECT_EQ(ViewFlagsForHeaderMode(0xF4, kHideAllHeaders), 0xF0);
    EXPECT_EQ(ViewFlagsForHeaderMode(0xFF, kHideRepeatedHeaders), 0xFB);
    EXPECT_EQ(ViewFlagsForHeaderMode(0x84, 7), 0x84);
}

TEST(HeaderRows, FactsComeFromTheItems)
{
    auto getDescriptor = testsupport::MakeControlTransfer({0x80, 0x06, 0x00, 0x01, 0, 0, 0x12, 0});
    const SHeaderRowFacts standard = DescribeTransfer(*getDescriptor);
    EXPECT_EQ(standard.kind, kTransferRow);
    EXPECT_EQ(standard.requestKey, 0x8006);
    EXPECT_EQ(standard.requestClass, kStandardRequest);

    auto classRequest = testsupport::MakeControlTransfer({0x21, 0x0A, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(DescribeTransfer(*classRequest).requestClass, kClassOrVendorRequest);

    CUSBTransfer single;
    single.SetType(CUSBTransfer::TypeBulkIn, FALSE);
    EXPECT_EQ(DescribeTransfer(single).requestClass, kSingleItem);
    EXPECT_EQ(DescribeTransfer(single).requestKey, -1);

    CUSBTransaction* setup = getDescriptor->GetSplitAt(0)->GetTransactionAt(0);
    const SHeaderRowFacts token = DescribePacket(*setup->GetPacketAt(0));
    EXPECT_EQ(token.kind, kPacketRow);
    EXPECT_EQ(token.code, CUSBPacket::PidSetup);
    EXPECT_EQ(token.pidClass, kTokenPid);
    EXPECT_EQ(DescribeTransaction(*setup).code, CUSBTransaction::TypeSetup);
}

} // namespace
