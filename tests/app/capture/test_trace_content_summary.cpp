// The content summary: traffic keys, presence masks, the filter test and the
// summary record of every version.
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TraceContentSummary.h"
#include "platform/Exceptions.h"
#include "support/ArchiveBytes.h"
#include "support/RecordWriter.h"

#include <gtest/gtest.h>

using testsupport::Bytes;
using testsupport::LoadBytes;
using testsupport::RecordWriter;
using testsupport::StoreBytes;

namespace {

Bytes store(CTraceContentSummary& s)
{
    return StoreBytes([&](CArchive& ar) { s.Serialize(ar); });
}

// A summary with something in every field.
void fill(CTraceContentSummary& s)
{
    s.AddEndpoint(2);
    s.AddEndpoint(0);
    s.SetAddress(5);
    s.SetAddress(2);
    s.RebuildAddressList();
    s.SetPorts(3);
    s.SetSpeeds(5);
    s.SetDirections(1);
    s.SetPlainTransactions(1);
    s.SetTypeMask(0, 0x11);
    s.SetTypeMask(1, 0x22);
    s.SetTypeMask(2, 0x44);
    s.SetPidMask(0, 0x0221);
    s.SetPidMask(1, 0x0020);
    s.SetPidMask(2, 0x0008);
    s.SetErrantMask(1, 0x8888);
    s.SetEventMask(0x20001002);
    s.SetErrorMask(0x80000001);
    s.SetDirectionByte(0, 0x11);
    s.SetDirectionByte(2, 0x08);
    s.SetLowestFrame(17);
    s.SetHighestFrame(1900);
    s.AddKey(CTraceContentSummary::MakeKeyKind(0, TRUE, FALSE), 0, 5, 2);
    s.AddKey(CTraceContentSummary::MakeKeyKind(4, TRUE, FALSE), 0, 2, 0);
    s.SetExtraValue(0, 10);
    s.SetExtraValue(4, 14);
    s.GetExtraWords().Add(0xBEEF);
}

// The fields every version has, as fill() sets them, up to the SOF range.
RecordWriter commonFields(DWORD version)
{
    RecordWriter w;
    w.u32(version).u32(2).u8(2).u8(0).u32(2).u8(2).u8(5);
    w.u8(3).u8(5).u8(1);
    w.u32(0x11).u32(0x22).u32(0x44);
    w.u16(0x0221).u16(0x0020).u16(0x0008);
    w.u16(0).u16(0x8888).u16(0);
    if (version < 5)
        w.u16(0x1002);
    else
        w.u32(0x20001002);
    w.u32(0x80000001);
    // Address set: addresses 2 and 5 in byte 0.
    w.u8(0x24).fill(15);
    w.u8(0x11).u8(0).u8(0x08);
    w.u16(1900).u16(17);
    return w;
}

} // namespace

TEST(TraceContentSummary, NewSummaryIsVersion7AndEmpty)
{
    CTraceContentSummary s;
    EXPECT_EQ(7u, s.GetVersion());
    EXPECT_EQ(0, s.GetKeyCount());
    EXPECT_EQ(0xEFFF, s.GetLowestFrame());
    EXPECT_EQ(0, s.GetHighestFrame());
    EXPECT_FALSE(s.SofSeenAtAnySpeed());
}

TEST(TraceContentSummary, KeyKindsFollowTheClassTable)
{
    struct Case
    {
        int type;
        BOOL payload;
        BOOL nak;
        BYTE kind;
    } cases[] = {
        {0, TRUE, FALSE, 0x02},          // IN with data
        {1, TRUE, TRUE, 0x08 | 0x03},     // OUT, NAKed
        {4, TRUE, FALSE, 0x10 | 0x02},    // SETUP
        {5, TRUE, FALSE, 0x18},           // PING never carries the payload bit
        {6, FALSE, FALSE, 0x04},          // bulk IN start split
        {14, TRUE, FALSE, 0x08 | 0x06},   // bulk OUT complete split
        {19, FALSE, TRUE, 0x10 | 0x05},   // SETUP complete split
        {21, TRUE, FALSE, 0x02},          // IN with preamble: not a split
        {23, FALSE, FALSE, 0x10},
        {24, TRUE, FALSE, 0x00},          // control split types have no class
        {20, TRUE, TRUE, 0x01},           // only the NAK bit survives
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kind, CTraceContentSummary::MakeKeyKind(c.type, c.payload, c.nak)) << "type " << c.type;
}

TEST(TraceContentSummary, KeysAreKeptOnceWithSpeedAddressAndEndpoint)
{
    CTraceContentSummary s;
    s.AddKey(0x02, 1, 0x45, 0xA);
    s.AddKey(0x02, 1, 0x45, 0xA);
    s.AddKey(0x03, 1, 0x45, 0xA);
    ASSERT_EQ(2, s.GetKeyCount());
    EXPECT_EQ(0x000A4542u, s.GetKey(0));
    EXPECT_EQ(0u, s.GetKey(2));

    CTraceContentSummary other;
    other.CopyKeys(s);
    EXPECT_EQ(2, other.GetKeyCount());
}

TEST(TraceContentSummary, AddressListIsRebuiltAscendingFromTheSet)
{
    CTraceContentSummary s;
    s.SetAddress(5);
    s.SetAddress(2);
    s.SetAddress(200);  // no such device address
    s.RebuildAddressList();
    ASSERT_EQ(2, s.GetAddressList().GetSize());
    EXPECT_EQ(2, s.GetAddressList()[0]);
    EXPECT_EQ(5, s.GetAddressList()[1]);
    s.AddEndpoint(3);
    s.AddEndpoint(3);
    EXPECT_EQ(1, s.GetEndpointList().GetSize());
}

TEST(TraceContentSummary, NotedTransactionsSetTypeAndDirectionBits)
{
    CTraceContentSummary s;
    s.NoteTransaction(0, 1, FALSE);   // IN
    s.NoteTransaction(5, 1, TRUE);    // PING, NAKed
    s.NoteTransaction(19, 0, FALSE);  // SETUP complete split
    s.NoteTransaction(1, 2, TRUE);    // OUT, NAKed
    s.NoteTransaction(25, 3, FALSE);  // no such speed
    EXPECT_EQ(0x21u, s.GetTypeMask(1));
    EXPECT_EQ(1u << 19, s.GetTypeMask(0));
    EXPECT_EQ(0x01 | 0x40, s.GetDirectionByte(1));
    EXPECT_EQ(0x08, s.GetDirectionByte(0));
    EXPECT_EQ(0x20, s.GetDirectionByte(2));
    // Only IN, OUT and PING without NAK count as directions present.
    EXPECT_EQ(0x01, s.GetDirections());
}

TEST(TraceContentSummary, DataAndDirectionalTraffic)
{
    CTraceContentSummary s;
    s.AddKey(CTraceContentSummary::MakeKeyKind(0, TRUE, FALSE), 0, 7, 1);  // IN data, ep 1
    s.AddKey(CTraceContentSummary::MakeKeyKind(1, TRUE, TRUE), 0, 7, 2);   // OUT data but NAKed
    s.AddKey(CTraceContentSummary::MakeKeyKind(4, TRUE, FALSE), 0, 9, 0);  // SETUP of device 9

    EXPECT_TRUE(s.HasDataTraffic(7, 255));
    EXPECT_TRUE(s.HasDataTraffic(7, 1));
    EXPECT_FALSE(s.HasDataTraffic(7, 2));
    EXPECT_FALSE(s.HasDataTraffic(8, 255));

    EXPECT_TRUE(s.HasDirectionalTraffic(1, 7, FALSE));
    EXPECT_FALSE(s.HasDirectionalTraffic(2, 7, FALSE));  // the OUT key is NAKed
    EXPECT_TRUE(s.HasDirectionalTraffic(2, 7, TRUE));    // the other direction counts
    EXPECT_FALSE(s.HasDirectionalTraffic(1, 9, FALSE));
    EXPECT_TRUE(s.HasDirectionalTraffic(1, 9, TRUE));    // SETUP counts with alsoOther
}

TEST(TraceContentSummary, AnyKeyVisibleAppliesEveryHideRule)
{
    CSplitsFilterData shown;
    CTraceContentSummary empty;
    EXPECT_FALSE(empty.AnyKeyVisible(shown));

    struct Case
    {
        const char* name;
        BYTE kind;
        int speed;
        void (*hide)(CSplitsFilterData&);
        bool visible;
    } cases[] = {
        {"nothing hidden", 0x02, 0, [](CSplitsFilterData&) {}, true},
        {"IN hidden", 0x02, 0, [](CSplitsFilterData& f) { f.SetHideInTransactions(1); }, false},
        {"OUT hidden, IN key", 0x02, 0, [](CSplitsFilterData& f) { f.SetHideOutTransactions(1); }, true},
        {"SETUP hidden", 0x12, 0, [](CSplitsFilterData& f) { f.SetHideSetupTransactions(1); }, false},
        {"PING unaffected by directions", 0x18, 0,
         [](CSplitsFilterData& f) {
             f.SetHideInTransactions(1);
             f.SetHideOutTransactions(1);
             f.SetHideSetupTransactions(1);
         },
         true},
        {"NAKed hidden", 0x03, 0, [](CSplitsFilterData& f) { f.SetHideNAKedTransactions(1); }, false},
        {"non-data hidden", 0x00, 0, [](CSplitsFilterData& f) { f.SetHideNonDataPackets(1); }, false},
        {"non-split hidden", 0x02, 0, [](CSplitsFilterData& f) { f.SetHideNonSplitTransactions(1); }, false},
        {"split key, non-split hidden", 0x06, 0, [](CSplitsFilterData& f) { f.SetHideNonSplitTransactions(1); },
         true},
        {"endpoint hidden", 0x02, 0, [](CSplitsFilterData& f) { f.SetEndpointFiltered(5, 2, TRUE); }, false},
        {"other endpoint hidden", 0x02, 0, [](CSplitsFilterData& f) { f.SetEndpointFiltered(5, 3, TRUE); }, true},
        {"speed hidden", 0x02, 1, [](CSplitsFilterData& f) { f.SetSpeedFiltered(1, TRUE); }, false},
        {"unknown speed, full hidden", 0x02, 3, [](CSplitsFilterData& f) { f.SetSpeedFiltered(1, TRUE); }, true},
        {"unknown speed, full and low hidden", 0x02, 3,
         [](CSplitsFilterData& f) {
             f.SetSpeedFiltered(1, TRUE);
             f.SetSpeedFiltered(2, TRUE);
         },
         false},
    };
    for (const Case& c : cases) {
        CTraceContentSummary s;
        s.AddKey(c.kind, c.speed, 5, 2);
        CSplitsFilterData filter;
        c.hide(filter);
        EXPECT_EQ(c.visible, s.AnyKeyVisible(filter) != FALSE) << c.name;
    }
}

TEST(TraceContentSummary, AnyKeyVisibleShowsSofsUnlessHidden)
{
    CTraceContentSummary s;
    s.SetErrantMask(2, 1u << 5);
    CSplitsFilterData filter;
    filter.SetHideInTransactions(1);
    EXPECT_TRUE(s.AnyKeyVisible(filter));
    filter.SetHideSOFs(1);
    EXPECT_FALSE(s.AnyKeyVisible(filter));
}

TEST(TraceContentSummary, KeysOfVersion5RecordsAreFilteredByDevice)
{
    // A version-5 key has no endpoint: hiding endpoint 0 alone does not hide
    // it, hiding the whole device does.
    CTraceContentSummary s;
    s.SetVersion(5);
    s.AddKey(0x02, 0, 5, 0);
    CSplitsFilterData filter;
    filter.SetEndpointFiltered(5, 0, TRUE);
    EXPECT_TRUE(s.AnyKeyVisible(filter));
    filter.SetDeviceFiltered(5, TRUE);
    EXPECT_FALSE(s.AnyKeyVisible(filter));
}

TEST(TraceContentSummary, Version7RecordIsWrittenFieldByField)
{
    CTraceContentSummary s;
    fill(s);
    RecordWriter w = commonFields(7);
    w.u32(1);                       // plain transactions
    w.u32(2).u32(0x00020502).u32(0x00000212);  // the two keys
    w.u32(10).u32(0).u32(0).u32(0).u32(14);
    w.u16(1).u16(0xBEEF);           // the word array
    EXPECT_EQ(w.bytes, store(s));

    CTraceContentSummary back;
    EXPECT_EQ(0u, LoadBytes(w.bytes, [&](CArchive& ar) { back.Serialize(ar); }));
    EXPECT_EQ(w.bytes, store(back));
    EXPECT_EQ(2, back.GetKeyCount());
    EXPECT_EQ(0x24, back.GetAddressSet()[0]);
    EXPECT_EQ(14u, back.GetExtraValue(4));
}

TEST(TraceContentSummary, OlderRecordsKeepTheirVersionAndLayout)
{
    for (DWORD version : {1u, 2u, 3u, 4u, 5u, 6u}) {
        RecordWriter w = commonFields(version);
        if (version >= 3)
            w.u32(1);
        if (version == 4 || version == 5)
            w.u16(2).u16(0x0502).u16(0x0212);  // keys cut to 16 bits
        if (version == 6)
            w.u32(2).u32(0x00020502).u32(0x00000212);

        CTraceContentSummary s;
        EXPECT_EQ(0u, LoadBytes(w.bytes, [&](CArchive& ar) { s.Serialize(ar); })) << "version " << version;
        EXPECT_EQ(version, s.GetVersion());
        EXPECT_EQ(w.bytes, store(s)) << "version " << version;
        EXPECT_EQ(version >= 5 ? 0x20001002u : 0x1002u, s.GetEventMask());
        EXPECT_EQ(version >= 3 ? 1u : 0u, s.GetPlainTransactions());
        const int keys = version >= 4 ? 2 : 0;
        ASSERT_EQ(keys, s.GetKeyCount()) << "version " << version;
        if (keys) {
            EXPECT_EQ(version == 6 ? 0x00020502u : 0x0502u, s.GetKey(0));
        }
    }
}

TEST(TraceContentSummary, DamagedCountsAreRefusedBeforeAllocating)
{
    // The endpoint count, the version-6 key count and the version-5 word
    // count, each far beyond what the record holds.
    Bytes endpoints = RecordWriter().u32(7).u32(0xFFFFFFF0u).fill(8).bytes;

    RecordWriter v6 = commonFields(6);
    v6.u32(1).u32(0x40000000u).u32(1);

    RecordWriter v5 = commonFields(5);
    v5.u32(1).u16(0xFFFF).u32(0x7FFFFFFFu).u16(1);

    for (const Bytes& bytes : {endpoints, v6.bytes, v5.bytes}) {
        CTraceContentSummary s;
        try {
            LoadBytes(bytes, [&](CArchive& ar) { s.Serialize(ar); });
            ADD_FAILURE() << "a damaged count was accepted";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(CArchiveException::endOfFile, e.m_cause);
        }
    }
}

TEST(TraceContentSummary, ALaterVersionIsRefused)
{
    // A whole current record that says it is of the next version.
    CTraceContentSummary current;
    Bytes later = StoreBytes([&](CArchive& ar) { current.Serialize(ar); });
    later[0] = CTraceContentSummary::kCurrentVersion + 1;
    CTraceContentSummary s;
    try {
        LoadBytes(later, [&](CArchive& ar) { s.Serialize(ar); });
        ADD_FAILURE() << "a later version was read as the current one";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(CArchiveException::badSchema, e.m_cause);
    }
}

TEST(TraceContentSummary, MergeOrsPresenceButNotKeysOrFrames)
{
    CTraceContentSummary a;
    a.SetAddress(1);
    a.SetTypeMask(0, 1);
    a.SetPorts(1);
    CTraceContentSummary b;
    fill(b);
    a.MergeFrom(b);
    EXPECT_TRUE(a.IsAddressSet(1));
    EXPECT_TRUE(a.IsAddressSet(5));
    EXPECT_EQ(0x11u, a.GetTypeMask(0));
    EXPECT_EQ(3, a.GetPorts());
    EXPECT_EQ(0x8888, a.GetErrantMask(1));
    EXPECT_EQ(1u, a.GetPlainTransactions());
    EXPECT_EQ(0, a.GetKeyCount());
    EXPECT_EQ(0xEFFF, a.GetLowestFrame());
    EXPECT_EQ(0u, a.GetErrorMask());
}
