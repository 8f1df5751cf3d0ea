// The content statistics of a page: counting a built page, rebuilding its
// summary, adding pages together and the statistics record.
#include "app/capture/TraceContentStatistics.h"
#include "app/capture/TransferList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "platform/Exceptions.h"
#include "support/ArchiveBytes.h"
#include "support/RecordWriter.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

using testsupport::Bytes;
using testsupport::LoadBytes;
using testsupport::RecordWriter;
using testsupport::StoreBytes;

namespace {

using Dev = CTraceDeviceStatistics;

CUSBTransaction* lastTransaction(CUSBTransfer* transfer)
{
    CUSBSplit* split = transfer->GetSplitAt(transfer->GetSplitCount() - 1);
    return split->GetTransactionAt(split->GetTransactionCount() - 1);
}

CUSBPacket* sofPacket(int frame)
{
    auto* sof = new CUSBPacket(CUSBPacket::PidSof, TRUE);
    CString text;
    text.Format("%d", frame);
    sof->SetFieldText(CUSBPacket::FieldFrame, text, 0);
    return sof;
}

// A page as the builders leave it:
//   0 a high-speed GET_DESCRIPTOR control transfer of device 3 (SETUP, IN
//     data, OUT status, each answered with ACK);
//   1 two full-speed OUTs to device 3 endpoint 2, the first NAKed, the
//     second ACKed, one with a packet error;
//   2 a high-speed bulk IN split transaction of device 4 endpoint 1;
//   3 two lone SOFs, frames 100 and 50;
//   4 an event sequence of two keep-alives on port 2.
class PageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto control = testsupport::MakeControlTransfer({0x80, 0x06, 0x00, 0x01, 0, 0, 0x12, 0},
                                                        testsupport::ByteVector(18, 0xAB));
        for (int s = 0; s < control->GetSplitCount(); ++s)
            control->GetSplitAt(s)->SetDeviceAddress(3);
        list.Add(control.release());

        CUSBTransfer* bulk = list.AddNew();
        bulk->SetType(CUSBTransfer::TypeBulkOut, FALSE);
        testsupport::AppendPlain(*bulk, CUSBTransaction::TypeAsyncOut, {1, 2}, CUSBPacket::SpeedFull);
        lastTransaction(bulk)->GetPacketAt(2)->SetPid(CUSBPacket::PidNak);
        testsupport::AppendPlain(*bulk, CUSBTransaction::TypeAsyncOut, {1, 2}, CUSBPacket::SpeedFull);
        lastTransaction(bulk)->GetPacketAt(1)->AddErrors(1u << 3);
        for (int s = 0; s < bulk->GetSplitCount(); ++s) {
            bulk->GetSplitAt(s)->SetDeviceAddress(3);
            bulk->GetSplitAt(s)->SetEndpoint(2);
        }

        CUSBTransfer* split = list.AddNew();
        split->SetType(CUSBTransfer::TypeSplitBulkIn, FALSE);
        CUSBSplit* bulkIn = split->AppendNewSplit(CUSBSplit::TypeBulkIn, TRUE);
        bulkIn->SetDeviceAddress(4);
        bulkIn->SetEndpoint(1);

        CUSBTransfer* sofs = list.AddNew();
        sofs->SetType(CUSBTransfer::TypeNone, FALSE);
        for (int frame : {100, 50}) {
            CUSBSplit* plain = sofs->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
            plain->AddTransaction(CUSBTransaction::TypeSingle, FALSE);
            plain->GetTransactionAt(0)->GetPackets().Add(sofPacket(frame));
        }

        CUSBTransfer* events = list.AddNew();
        events->SetType(CUSBTransfer::TypeNone, FALSE);
        CUSBSplit* sequence = events->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
        sequence->AddTransaction(CUSBTransaction::TypeKeepAlives, FALSE);
        CUSBTransaction* keepAlives = sequence->GetTransactionAt(0);
        for (int i = 0; i < 2; ++i) {
            keepAlives->AddPacket(12, FALSE);
            keepAlives->GetPacketAt(i)->SetPort(2);
            keepAlives->GetPacketAt(i)->SetDuration(1e-6);
        }
    }

    CTransferList list;
    CTraceStatisticsBuilder builder;
    CTraceContentStatistics stats;
};

} // namespace

TEST_F(PageFixture, ComputeCountsPacketsByPortSpeedAndPid)
{
    builder.Compute(&list, stats);
    // Port 1 at high speed: 9 packets of the control transfer, 6 of the
    // split transaction and the 2 SOFs.
    EXPECT_EQ(17u, stats.GetPortPacketCount(1, 0));
    EXPECT_EQ(6u, stats.GetPortPacketCount(1, 1));
    EXPECT_EQ(0u, stats.GetPortPacketCount(2, 0));
    EXPECT_EQ(2u, stats.GetPacketCount(1, 0, CUSBPacket::PidSof));
    EXPECT_EQ(2u, stats.GetPacketCount(1, 0, CUSBPacket::PidSplit));
    EXPECT_EQ(1u, stats.GetPacketCount(1, 1, CUSBPacket::PidNak));
    EXPECT_EQ(4u, stats.GetPacketCount(1, 0, CUSBPacket::PidData0));
    EXPECT_GT(stats.GetPacketTime(1, 1, CUSBPacket::PidOut), 0.0);
    EXPECT_EQ(50, stats.GetLowestFrame());
    EXPECT_EQ(100, stats.GetHighestFrame());
}

TEST_F(PageFixture, ComputeCountsEventsOfASequence)
{
    builder.Compute(&list, stats);
    const int keepAlive = CTraceContentStatistics::EventIndexOf(12);
    EXPECT_EQ(2u, stats.GetEventCount(keepAlive, 2));
    EXPECT_DOUBLE_EQ(2e-6, stats.GetEventTime(keepAlive, 2));
    // The sequence itself counts once under code 29, outside the port total.
    EXPECT_EQ(1u, stats.GetEventCount(CTraceContentStatistics::EventIndexOf(29), 2));
    EXPECT_EQ(2u, stats.GetPortEventCount(2));
    EXPECT_EQ(0u, stats.GetPortEventCount(1));
}

TEST_F(PageFixture, ComputeKeepsOneRecordPerDeviceAndHandshakeClass)
{
    builder.Compute(&list, stats);
    const Dev* out = stats.FindDevice(Dev::KindTransaction, 3, 2);
    ASSERT_NE(nullptr, out);
    // Both OUTs share the record: one NAKed (class 1), one ACKed (class 0).
    EXPECT_EQ(1u, out->GetTransactionCount(CUSBTransaction::TypeAsyncOut, 1, 1));
    EXPECT_EQ(1u, out->GetTransactionCount(CUSBTransaction::TypeAsyncOut, 1, 0));

    const Dev* control = stats.FindDevice(Dev::KindTransaction, 3, 0);
    ASSERT_NE(nullptr, control);
    EXPECT_EQ(1u, control->GetTransactionCount(CUSBTransaction::TypeSetup, 0, 0));
    EXPECT_EQ(1u, control->GetTransactionCount(CUSBTransaction::TypeAsyncIn, 0, 0));

    // The complete split has no handshake of its own and keeps the class of
    // the start split's ACK.
    const Dev* splitDevice = stats.FindDevice(Dev::KindTransaction, 4, 1);
    ASSERT_NE(nullptr, splitDevice);
    EXPECT_EQ(1u, splitDevice->GetTransactionCount(CUSBTransaction::TypeBulkInCSplit, 0, 0));

    // Only real splits get split records, only control transfers transfer
    // records.
    ASSERT_EQ(1, stats.GetDevices(Dev::KindSplit).GetSize());
    EXPECT_EQ(1u, stats.FindDevice(Dev::KindSplit, 4, 1)->GetSplitCount(CUSBSplit::TypeBulkIn, TRUE));
    EXPECT_EQ(1u, stats.GetSplitCount());
    ASSERT_EQ(1, stats.GetDevices(Dev::KindTransfer).GetSize());
    EXPECT_EQ(1u, stats.FindDevice(Dev::KindTransfer, 3, 0)->GetSpeedCount(0));
    EXPECT_EQ(1u, stats.GetControlTransferCount(0));
    EXPECT_EQ(2u, stats.GetTransactionCount(1));

    EXPECT_TRUE(stats.HasNakTransactions());
    EXPECT_TRUE(stats.HasErrorKind(1u << 3, 0));
    EXPECT_FALSE(stats.HasErrorKind(1u << 4, 0));
    EXPECT_FALSE(stats.HasErrorKind(3, 0));  // not a single bit
    EXPECT_TRUE(stats.IsAddressPresent(4));
    EXPECT_TRUE(stats.IsPortPresent(2));
    EXPECT_FALSE(stats.IsSpeedPresent(2));
    EXPECT_TRUE(stats.IsPidPresent(CUSBPacket::PidSof - 1));
}

TEST_F(PageFixture, RefreshSummaryRebuildsPresenceFromTheCounts)
{
    builder.Compute(&list, stats);
    CTraceContentSummary summary;
    summary.SetAddress(99);  // dropped: the summary starts afresh
    builder.RefreshSummary(stats, summary);

    EXPECT_FALSE(summary.IsAddressSet(99));
    EXPECT_TRUE(summary.IsAddressSet(3));
    EXPECT_TRUE(summary.IsAddressSet(4));
    EXPECT_EQ(3, summary.GetPorts());
    EXPECT_EQ(3, summary.GetSpeeds());
    const DWORD hsTypes = (1u << 0) | (1u << 1) | (1u << 4) | (1u << 6) | (1u << 13);
    EXPECT_EQ(hsTypes, summary.GetTypeMask(0) & hsTypes);
    EXPECT_EQ(1u << 1, summary.GetTypeMask(1));
    EXPECT_EQ(0x02 | 0x20, summary.GetDirectionByte(1));  // OUT plain and NAKed
    EXPECT_EQ(0x01 | 0x02 | 0x08, summary.GetDirectionByte(0));
    EXPECT_TRUE((summary.GetPidMask(0) >> CUSBPacket::PidSof) & 1u);
    EXPECT_TRUE((summary.GetPidMask(1) >> CUSBPacket::PidNak) & 1u);
    EXPECT_TRUE((summary.GetEventMask() >> 12) & 1u);
    EXPECT_EQ(1u << 3, summary.GetErrorMask());
    EXPECT_EQ(50, summary.GetLowestFrame());
    EXPECT_EQ(100, summary.GetHighestFrame());

    // The traffic keys come from the counting, NAKed OUT of device 3 among
    // them.
    const DWORD nakedOut = CTraceContentSummary::MakeKeyKind(1, TRUE, TRUE) | (1u << 6) | (3u << 8) | (2u << 16);
    bool found = false;
    for (int i = 0; i < summary.GetKeyCount(); ++i)
        found = found || summary.GetKey(i) == nakedOut;
    EXPECT_TRUE(found);
}

TEST(TraceContentStatistics, APageWithoutSofsSaysSoAtBothEnds)
{
    CTransferList list;
    auto control = testsupport::MakeControlTransfer({0x00, 0x09, 0x01, 0, 0, 0, 0, 0});
    list.Add(control.release());
    CTraceContentStatistics stats;
    CTraceStatisticsBuilder builder;
    builder.Compute(&list, stats);
    EXPECT_EQ(0xFFFF, stats.GetLowestFrame());
    EXPECT_EQ(0xFFFF, stats.GetHighestFrame());

    CTraceContentStatistics untouched;
    builder.Compute(nullptr, untouched);
    EXPECT_EQ(0xEFFF, untouched.GetLowestFrame());
}

TEST_F(PageFixture, StatisticsRecordRoundTripsByteForByte)
{
    builder.Compute(&list, stats);
    stats.GetGroupArray(0, 1)->Add(5);  // kept in memory only
    const Bytes bytes = StoreBytes([&](CArchive& ar) { stats.Serialize(ar); });

    // Fixed part, then three device lists and 32 error lists.
    ULONGLONG expected = 24 + 32 * 2 * 12 + 3 * (48 + 16 * 2 * 12) + 12;
    const ULONGLONG transactionRecord = 6 + 3 * (12 + 32 * 6 * 12);
    const ULONGLONG splitRecord = 6 + 10 * 24;
    const ULONGLONG transferRecord = 6 + 3 * 12;
    expected += 4 + splitRecord * stats.GetDevices(Dev::KindSplit).GetSize();
    expected += 4 + transactionRecord * stats.GetDevices(Dev::KindTransaction).GetSize();
    expected += 32 * 4 + 4;  // one error list with one value
    expected += 4 + transferRecord * stats.GetDevices(Dev::KindTransfer).GetSize();
    EXPECT_EQ(expected, bytes.size());
    // The port-1 event count leads, the port-2 count follows.
    EXPECT_EQ(Bytes({0, 0, 0, 0, 2, 0, 0, 0}), Bytes(bytes.begin(), bytes.begin() + 8));

    CTraceContentStatistics back;
    EXPECT_EQ(0u, LoadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); }));
    EXPECT_EQ(bytes, StoreBytes([&](CArchive& ar) { back.Serialize(ar); }));
    EXPECT_EQ(stats.GetPortPacketCount(1, 0), back.GetPortPacketCount(1, 0));
    EXPECT_TRUE(back.GetGroupArray(0, 1)->IsEmpty());
    EXPECT_EQ(1u, back.FindDevice(Dev::KindTransaction, 3, 2)->GetTransactionCount(1, 1, 1));
}

TEST(TraceDeviceStatistics, TransactionRecordRepeatsTheTimeAfterEachClass)
{
    Dev device(Dev::KindTransaction, 9, 1);
    device.AddTransaction(4, 1, 1, 0.5);
    const Bytes bytes = StoreBytes([&](CArchive& ar) { device.Serialize(ar); });
    ASSERT_EQ(6u + 3 * (12 + 32 * 6 * 12), bytes.size());
    EXPECT_EQ(Bytes({2, 0, 0, 1, 9, 1}), Bytes(bytes.begin(), bytes.begin() + 6));

    const size_t typeStart = 6 + (12 + 32 * 72) + 12 + 4 * 72;  // speed 1, type 4
    RecordWriter expected;
    for (int h = 0; h < 6; ++h)
        expected.u32(h == 1 ? 1 : 0).f64(0.5);
    EXPECT_EQ(expected.bytes, Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(typeStart),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(typeStart + 72)));
}

TEST(TraceDeviceStatistics, OlderRecordsHoldFewerTypes)
{
    struct Case
    {
        BYTE version;
        BYTE kind;
        size_t body;
    } cases[] = {
        {0, Dev::KindSplit, 8 * 24},
        {1, Dev::KindSplit, 10 * 24},
        {0, Dev::KindTransaction, 3 * (12 + 24 * 72)},
        {1, Dev::KindTransaction, 3 * (12 + 28 * 72)},
        {0, Dev::KindTransfer, 3 * 12},
    };
    for (const Case& c : cases) {
        RecordWriter w;
        w.u8(c.version).u8(1).u8('a').u8(0).u8(7).u8(5).u8(c.kind);
        RecordWriter body;
        for (size_t i = 0; i < c.body; i += 12)
            body.u32(static_cast<DWORD>(i / 12 + 1)).f64(1.0);
        w.append(body.bytes);

        Dev device;
        EXPECT_EQ(0u, LoadBytes(w.bytes, [&](CArchive& ar) { device.Serialize(ar); }))
            << "version " << int(c.version) << " kind " << int(c.kind);
        EXPECT_EQ(c.version, device.GetVersion());
        EXPECT_EQ(CString("a"), device.GetText(0));
        EXPECT_EQ(w.bytes, StoreBytes([&](CArchive& ar) { device.Serialize(ar); }));
    }

    // Version 0: split types 8 and 9 stay empty.
    RecordWriter v0;
    v0.u8(0).u8(0).u8(0).u8(1).u8(2).u8(Dev::KindSplit);
    for (int t = 0; t < 8; ++t)
        v0.u32(t + 1).f64(0.25).u32(0).f64(0.25);
    Dev split;
    LoadBytes(v0.bytes, [&](CArchive& ar) { split.Serialize(ar); });
    EXPECT_EQ(8u, split.GetSplitCount(7, TRUE));
    EXPECT_EQ(0u, split.GetSplitCount(8, TRUE));
}

TEST(TraceContentStatistics, AddingMergesCountsRecordsAndValueLists)
{
    CTraceContentStatistics a;
    a.CountPacket(1, 0, 5, 1.0);
    a.FindOrAddDevice(Dev::KindTransaction, 3, 1)->AddTransaction(0, 0, 0, 0.1);
    a.GetErrorList(2).Add(5);
    a.GetErrorList(2).Add(1);

    CTraceContentStatistics b;
    b.CountPacket(1, 0, 5, 2.0);
    b.FindOrAddDevice(Dev::KindTransaction, 3, 1)->AddTransaction(0, 0, 0, 0.2);
    b.FindOrAddDevice(Dev::KindTransaction, 4, 0)->AddTransaction(4, 0, 0, 0.3);
    b.GetErrorList(2).Add(3);
    b.GetErrorList(2).Add(9);

    a.Add(b);
    EXPECT_EQ(2u, a.GetPacketCount(1, 0, 5));
    EXPECT_DOUBLE_EQ(3.0, a.GetPacketTime(1, 0, 5));
    ASSERT_EQ(2, a.GetDevices(Dev::KindTransaction).GetSize());
    EXPECT_EQ(2u, a.FindDevice(Dev::KindTransaction, 3, 1)->GetTransactionCount(0, 0, 0));
    EXPECT_EQ(1u, a.FindDevice(Dev::KindTransaction, 4, 0)->GetTransactionCount(4, 0, 0));
    // Every value of the other list goes before the first value smaller
    // than the other's first value.
    const CDWordArray& list = a.GetErrorList(2);
    ASSERT_EQ(4, list.GetSize());
    EXPECT_EQ(5u, list[0]);
    EXPECT_EQ(3u, list[1]);
    EXPECT_EQ(9u, list[2]);
    EXPECT_EQ(1u, list[3]);
}

TEST(TraceContentStatistics, DamagedCountsAreRefused)
{
    CTraceContentStatistics empty;
    const Bytes good = StoreBytes([&](CArchive& ar) { empty.Serialize(ar); });
    const size_t splitCountAt = 24 + 32 * 2 * 12 + 3 * (48 + 16 * 2 * 12) + 12;
    const size_t firstErrorCountAt = splitCountAt + 8;

    for (size_t at : {splitCountAt, firstErrorCountAt}) {
        Bytes bad = good;
        bad[at + 3] = 0x7F;
        CTraceContentStatistics stats;
        try {
            LoadBytes(bad, [&](CArchive& ar) { stats.Serialize(ar); });
            ADD_FAILURE() << "count at " << at << " accepted";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(CArchiveException::endOfFile, e.m_cause);
        }
    }

    // A device record in a list of another kind: the split list's first
    // record (version, two empty texts, endpoint, address, kind).
    CTraceContentStatistics withDevice;
    withDevice.FindOrAddDevice(CTraceDeviceStatistics::KindSplit, 3, 1);
    const Bytes one = StoreBytes([&](CArchive& ar) { withDevice.Serialize(ar); });
    const size_t kindAt = splitCountAt + 4 + 5;
    ASSERT_EQ(one[kindAt], CTraceDeviceStatistics::KindSplit);
    for (BYTE kind : {0, 3, 9, 200, int(CTraceDeviceStatistics::KindTransfer)}) {
        Bytes bad = one;
        bad[kindAt] = kind;
        CTraceContentStatistics stats;
        try {
            LoadBytes(bad, [&](CArchive& ar) { stats.Serialize(ar); });
            ADD_FAILURE() << "a device of kind " << int(kind) << " in the split list was accepted";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(CArchiveException::badIndex, e.m_cause) << int(kind);
        }
    }
}
