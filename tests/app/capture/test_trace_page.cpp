// The trace page: its record in every version, the board's page descriptor
// and the page report, holding and releasing its items.
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TraceContentStatistics.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/capture/TransferList.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "platform/Archive.h"
#include "support/ArchiveBytes.h"
#include "support/CaptureBuilder.h"
#include "support/PageRecords.h"
#include "support/TestHosts.h"
#include "support/TransferFixtures.h"
#include "support/UserDataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le16;
using testsupport::Le32;
using testsupport::PageRecord;
using testsupport::Text;
using testsupport::kWord0;
using testsupport::kWord1;

namespace {

void AddGroup(CItemGroups& groups, std::initializer_list<WORD> members)
{
    groups.Add(std::vector<WORD>(members));
}

void SetValues(CTracePage& p)
{
    p.m_nPageIndex = 2;
    p.m_nFirstItemIndex = 100;
    p.m_nLastItemIndex = 199;
    p.m_nPacketsBefore = 10;
    p.m_nEventsBefore = 11;
    p.m_nTransfersBefore = 12;
    p.m_nSplitsBefore = 13;
    p.m_nTransactionsBefore = 14;
    p.m_nState = CTracePage::StateReleased;
    p.m_dwDataOffset = 0x1000;
    p.m_nPending = CTracePage::kPendingViewFilter;
    p.m_nPort1Start = 0x40;
    p.m_nPort1End = 0x7F;
    p.m_nFilterMatch = 1;
    p.m_nFilterMatchValid = 1;
    p.m_nEndPacket = 20;
    p.m_nEndEvent = 21;
    p.m_nEndTransaction = 22;
    p.m_nEndTransfer = 23;
    p.m_nEndSplit = 24;
    p.m_nPacketCount = 30;
    p.m_nIdleEventCount = 31;
    p.m_nEndIdleEvent = 32;
    p.m_dwPort1Bytes = 0x200;
    p.m_dwPort2Bytes = 0x80;
    p.m_dwErrorBytes = 0x100;
    p.m_dwDecoderFlags = 3;
    p.m_nStoredBaseTime = -5;
    p.m_nStartRecord = 7;
    p.m_nHasErrors = 1;
    p.m_nRecordFormat = 0;
    p.m_dwPort1ExpandedSize = 0x1C0;
    p.m_dwErrorExpandedSize = 0x40;
    p.m_dwWalkEvents = 4;
    p.m_dwWalkPackets = 9;
    p.GetItemWords().SetSize(16);
    std::memcpy(p.GetItemWords().GetData(), &kWord0, 8);
    std::memcpy(p.GetItemWords().GetData() + 8, &kWord1, 8);
    AddGroup(p.GetSplitGroups(), {0, 1});
    AddGroup(p.GetSplitGroups(), {1});
    AddGroup(p.GetTransferGroups(), {0, 1});
}

Bytes Store(CTracePage& page)
{
    return testsupport::StoreBytes([&](CArchive& ar) { page.Serialize(ar); });
}

// Loads a record; the archive exception's cause, or -1 when it loads.
int LoadCause(const Bytes& bytes, CTracePage& page)
{
    try {
        testsupport::LoadBytes(bytes, [&](CArchive& ar) { page.Serialize(ar); });
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return -1;
}

TEST(TracePage, ConstructedDefaults)
{
    CTracePage page;
    EXPECT_EQ(page.GetVersion(), 5u);
    EXPECT_EQ(page.m_nPageIndex, -1);
    EXPECT_EQ(page.m_nState, CTracePage::StateOnBoard);
    EXPECT_EQ(page.m_nRecordFormat, 1);
    EXPECT_EQ(page.m_nStartRecord, -1);
    EXPECT_EQ(page.GetTransfers(), nullptr);
    EXPECT_EQ(page.GetStatistics(), nullptr);
    EXPECT_EQ(page.GetFlaggedPositions().GetCount(), 0);
    EXPECT_EQ(page.GetDecoder().GetPage(), &page);
    EXPECT_EQ(page.GetTopCount(), 0);
    EXPECT_FALSE(page.IsLocked());
}

TEST(TracePage, TheRecordOfEveryVersionRoundTripsByteForByte)
{
    // A page written now is the version-5 record.
    CTracePage written;
    SetValues(written);
    EXPECT_EQ(Store(written), PageRecord(5));

    for (DWORD v = 0; v <= 5; ++v) {
        const Bytes record = PageRecord(v);
        CTracePage page;
        ULONGLONG left = 1;
        ASSERT_NO_THROW(left = testsupport::LoadBytes(record, [&](CArchive& ar) { page.Serialize(ar); }))
            << "version " << v;
        EXPECT_EQ(left, 0u) << "version " << v;
        EXPECT_EQ(page.GetVersion(), v);
        EXPECT_EQ(page.m_nPageIndex, 2);
        EXPECT_EQ(page.m_nState, CTracePage::StateReleased);
        EXPECT_EQ(page.m_nTransactionsBefore, 14);
        // The cached filter answer is computed afresh after loading.
        EXPECT_EQ(page.m_nFilterMatchValid, 0);
        // A page read from an older file is written back in its version.
        EXPECT_EQ(Store(page), record) << "version " << v;
    }
}

TEST(TracePage, AnInvalidatedFilterAnswerIsWrittenAsInvalid)
{
    // Read as valid, the answer is written back as it was read...
    auto* page = new CTracePage;
    ASSERT_EQ(LoadCause(PageRecord(5, 1, 0), *page), -1);
    CTraceStore store;
    store.AddPage(page);
    EXPECT_EQ(Store(*page), PageRecord(5, 1, 0));
    // ...until it is invalidated.
    store.InvalidateFilterMatch(0);
    EXPECT_EQ(Store(*page), PageRecord(5, 0, 0));
    store.SetFilterMatch(0, 1);
    EXPECT_EQ(Store(*page), PageRecord(5, 1, 0));
}

TEST(TracePage, FieldsOfLaterVersionsKeepTheirConstructedValues)
{
    CTracePage v1;
    ASSERT_EQ(LoadCause(PageRecord(1), v1), -1);
    EXPECT_EQ(v1.m_nFilterMatch, 1);
    EXPECT_EQ(v1.m_nFilterMatchValid, 0);
    EXPECT_EQ(v1.m_nEndPacket, 0);

    // A page that held later values forgets them when an older record is
    // read into it.
    CTracePage v3;
    SetValues(v3);
    ASSERT_EQ(LoadCause(PageRecord(3), v3), -1);
    EXPECT_EQ(v3.m_nEndIdleEvent, 32);
    EXPECT_EQ(v3.m_nRecordFormat, 1);
    EXPECT_EQ(v3.m_nStartRecord, -1);
    EXPECT_EQ(v3.m_dwPort1Bytes, 0u);
    EXPECT_EQ(v3.GetItemWordCount(), 0);
    EXPECT_TRUE(v3.GetSplitGroups().IsEmpty());

    CTracePage v5;
    ASSERT_EQ(LoadCause(PageRecord(5), v5), -1);
    EXPECT_EQ(v5.m_nRecordFormat, 0);
    EXPECT_EQ(v5.m_nStoredBaseTime, -5);
    EXPECT_EQ(v5.GetStoredBaseTime(), -5);
    EXPECT_EQ(v5.m_dwWalkPackets, 9);
    ASSERT_EQ(v5.GetItemWordCount(), 2);
    ULONGLONG w = 0;
    v5.GetItemWord(1, w);
    EXPECT_EQ(w, kWord1);
    EXPECT_EQ(v5.GetTopCount(), 1);
}

// A page of a two-port capture stays one when its record is read back: the
// record names the ports its board reported and the second port's bytes
// written with it.
TEST(TracePage, ARecordReadBackKeepsTheSecondPort)
{
    struct Case
    {
        const char* name;
        BOOL boardTwoPorts;
        DWORD port2Bytes;
        int twoPorts;
    };
    const Case cases[] = {
        {"one port", FALSE, 0, 0},
        {"two ports still on the board", TRUE, 0, 1},
        {"second port's records written", FALSE, 0x80, 1},
    };
    for (const Case& c : cases) {
        CTracePage written;
        BYTE descriptor[CTracePage::kBoardPageRecordSize] = {};
        descriptor[4] = 0x10;
        ASSERT_TRUE(written.SetFromBoardPage(descriptor, sizeof descriptor, c.boardTwoPorts));
        written.m_nTwoPorts = c.boardTwoPorts;
        written.m_dwPort2Bytes = c.port2Bytes;
        CTracePage read;
        read.m_nTwoPorts = 1;
        ASSERT_EQ(LoadCause(Store(written), read), -1) << c.name;
        EXPECT_EQ(read.m_nTwoPorts, c.twoPorts) << c.name;
        EXPECT_EQ(Store(read), Store(written)) << c.name;
    }
}

TEST(TracePage, DamagedRecordsGiveAClearErrorAndNoOverflow)
{
    const Bytes good = PageRecord(5);
    // Where the item words begin: after the fields and the summary.
    const size_t wordsAt = PageRecord(5).size() - (2 + 16) - (2 + 2 + 2 + 2 + 10 + 6 + 6) - (2 + 2 + 6);
    ASSERT_EQ(Bytes(good.begin() + static_cast<std::ptrdiff_t>(wordsAt),
                    good.begin() + static_cast<std::ptrdiff_t>(wordsAt + 2)),
              Le16(16));
    const Bytes head(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(wordsAt));
    Bytes words(16, 0);
    const Bytes classRecord = Concat({Le16(0xFFFF), Le16(0), Le16(10), Text("CWordArray")});

    struct Case
    {
        const char* what;
        Bytes record;
        int cause;
    };
    const Case cases[] = {
        {"a later version", Concat({Le32(6), Bytes(good.begin() + 4, good.end())}), CArchiveException::badSchema},
        {"cut short", Bytes(good.begin(), good.begin() + 60), CArchiveException::endOfFile},
        {"an item-word count beyond the record", Concat({head, Le16(0xFFFF), Le32(0x7FFFFFF0), Bytes(8, 0)}),
         CArchiveException::endOfFile},
        {"a group count beyond the record", Concat({head, Le16(16), words, Le16(0xFFFF), Le32(0x10000000)}),
         CArchiveException::endOfFile},
        {"a group given twice",
         Concat({head, Le16(16), words, Le16(2), classRecord, Le16(1), Le16(0), Le16(0x0002), Le16(0)}),
         CArchiveException::badIndex},
        {"a group of another class",
         Concat({head, Le16(16), words, Le16(1), Le16(0xFFFF), Le16(0), Le16(10), Text("CByteArray"), Le16(0),
                 Le16(0)}),
         CArchiveException::badClass},
        {"a group longer than the record",
         Concat({head, Le16(16), words, Le16(1), classRecord, Le16(0xFFFF), Le32(0x40000000)}),
         CArchiveException::endOfFile},
        // Members of a group rise and name words of the page (two here).
        {"a member repeated", Concat({head, Le16(16), words, Le16(1), classRecord, Le16(2), Le16(0), Le16(0), Le16(0)}),
         CArchiveException::badIndex},
        {"members falling", Concat({head, Le16(16), words, Le16(1), classRecord, Le16(2), Le16(1), Le16(0), Le16(0)}),
         CArchiveException::badIndex},
        {"a member past the words",
         Concat({head, Le16(16), words, Le16(1), classRecord, Le16(2), Le16(0), Le16(2), Le16(0)}),
         CArchiveException::badIndex},
        {"a transfer member past the split groups",
         Concat({head, Le16(16), words, Le16(2), classRecord, Le16(1), Le16(0), Le16(0x8001), Le16(1), Le16(1),
                 Le16(1), Le16(0x8001), Le16(2), Le16(1), Le16(2)}),
         CArchiveException::badIndex},
        {"a transfer member repeated, without split groups",
         Concat({head, Le16(16), words, Le16(0), Le16(1), classRecord, Le16(3), Le16(0), Le16(1), Le16(1)}),
         CArchiveException::badIndex},
    };
    for (const Case& c : cases) {
        CTracePage page;
        EXPECT_EQ(LoadCause(c.record, page), c.cause) << c.what;
    }

    // Split groups {0} and {1} under one transfer group {0, 1} read back.
    CTracePage grouped;
    ASSERT_EQ(LoadCause(Concat({head, Le16(16), words, Le16(2), classRecord, Le16(1), Le16(0), Le16(0x8001), Le16(1),
                                Le16(1), Le16(1), Le16(0x8001), Le16(2), Le16(0), Le16(1)}),
                        grouped),
              -1);
    EXPECT_EQ(grouped.GetTopCount(), 1);

    // A crafted group repeating one member many times is refused at once.
    Bytes repeated = Concat({head, Le16(16), words, Le16(1), classRecord, Le16(30000)});
    repeated.insert(repeated.end(), 2 * 30000 + 2, 0);  // member 0 each time, then no transfer groups
    CTracePage crafted;
    EXPECT_EQ(LoadCause(repeated, crafted), CArchiveException::badIndex);

    // A null group reads as nothing, and answers as no item.
    CTracePage page;
    ASSERT_EQ(LoadCause(Concat({head, Le16(16), words, Le16(1), Le16(0), Le16(1), Le16(0)}), page), -1);
    ULONGLONG w = 0;
    EXPECT_EQ(page.GetTopCount(), 1);
    EXPECT_EQ(page.GetTopWord(0, w), CPageMemoryDecoder::ClassNone);
    EXPECT_FALSE(page.IsHidden(0, CSplitsFilterData()));
}

TEST(TracePage, ABuiltPageReadsBackWithItsWordsAndGroups)
{
    using namespace capture_test;
    CCaptureBuilder b;
    b.Split(1, false, 2, 0, 0, 2);
    b.Transaction(kIn, 5, 2, kAck, kHigh);
    b.Split(1, true, 2, 0, 0, 2);
    b.Transaction(kIn, 5, 2, kData0, {1, 2, 3}, kNoPid, kHigh);
    b.Transaction(kSetup, 3, 0, kData0, {0x00, 0x09, 0x01, 0, 0, 0, 0, 0}, kAck, kFull);
    b.Transaction(kIn, 3, 0, kData1, {}, kAck, kFull);
    for (int i = 0; i < 120; ++i)
        b.Sof(i, kFull);
    b.Finish();
    CSamplingRam ram;
    ASSERT_TRUE(b.Install(ram, 1));
    CTracePage built;
    built.SetPort1Memory(&ram);
    built.Build();
    ASSERT_EQ(built.GetTopCount(), 4);

    const Bytes record = Store(built);
    CTracePage read;
    ASSERT_EQ(LoadCause(record, read), -1);
    ASSERT_EQ(read.GetTopCount(), built.GetTopCount());
    for (int n = 0; n < built.GetTopCount(); ++n) {
        ULONGLONG a = 0;
        ULONGLONG c = 0;
        EXPECT_EQ(read.GetTopWord(n, a), built.GetTopWord(n, c));
        EXPECT_EQ(a, c) << n;
    }
    EXPECT_EQ(read.GetSummary().GetLowestFrame(), 0);
    EXPECT_EQ(read.GetSummary().GetHighestFrame(), 119);
    EXPECT_EQ(Store(read), record);
}

// --- the board's page descriptor -------------------------------------------------------------

Bytes BoardRecord(DWORD port1EndPlusOne)
{
    Bytes r(CTracePage::kBoardPageRecordSize, 0);
    auto put = [&](size_t at, const Bytes& v) { std::copy(v.begin(), v.end(), r.begin() + static_cast<std::ptrdiff_t>(at)); };
    r[0x00] = 1;
    put(0x04, Le32(port1EndPlusOne));
    put(0x10, Concat({Le32(101), Le32(102), Le32(103), Le32(104), Le32(105)}));
    r[0x24] = 3;
    put(0x26, Le16(0x0103));  // OTG events 17, 18 and 29
    put(0x28, {5, 2, 127});
    put(0x30, Le16(0x401D));  // SOF, IN, OUT, SETUP, PRE
    put(0x32, Le16(0x4101));  // PID 0; events 12 and 1
    put(0x34, Le16(0x004A));  // data PIDs errant at full speed, others at high; SOF at high only
    put(0x36, {0x8E, 0x18});  // full and high speed; directions 0x01 and 0x10; plain; types 6 and 13
    r[0x38] = 0x91;           // types 10, 17, 26, 27; idle bit 24
    put(0x39, {0x02, 0x01, 0x00});
    return r;
}

TEST(TracePage, ThePageDescriptorFillsTheEndNumbersAndTheSummary)
{
    const Bytes r = BoardRecord(0x1235);
    CTracePage page;
    ASSERT_TRUE(page.SetFromBoardPage(r.data(), r.size(), TRUE));
    EXPECT_EQ(page.m_nEndPage, 1);
    EXPECT_EQ(page.m_nPort1End, 0x1234);
    EXPECT_EQ(page.m_nEndPacket, 101);
    EXPECT_EQ(page.m_nEndEvent, 102);
    EXPECT_EQ(page.m_nEndTransaction, 103);
    EXPECT_EQ(page.m_nEndTransfer, 104);
    EXPECT_EQ(page.m_nEndSplit, 105);
    EXPECT_EQ(page.m_nEndIdleEvent, 0x1000102);

    const CTraceContentSummary& s = page.GetSummary();
    ASSERT_EQ(s.GetAddressList().GetSize(), 3);
    EXPECT_EQ(s.GetAddressList().GetAt(0), 2);
    EXPECT_EQ(s.GetAddressList().GetAt(1), 5);
    EXPECT_EQ(s.GetAddressList().GetAt(2), 127);
    const WORD pids = (1u << 9) | (1u << 1) | (1u << 13) | (1u << 12) | (1u << 0);
    EXPECT_EQ(s.GetPidMask(0), pids | (1u << 5));  // SOF at high speed only
    EXPECT_EQ(s.GetPidMask(1), pids);
    EXPECT_EQ(s.GetPidMask(2), pids);
    EXPECT_EQ(s.GetErrantMask(0), 0x7777);
    EXPECT_EQ(s.GetErrantMask(1), 0x8888);
    EXPECT_EQ(s.GetErrantMask(2), 0);
    EXPECT_EQ(s.GetEventMask(), (1u << 12) | (1u << 1) | (1u << 17) | (1u << 18) | (1u << 29));
    EXPECT_EQ(s.GetSpeeds(), 0x3);
    for (int speed = 0; speed < 3; ++speed) {
        EXPECT_EQ(s.GetDirectionByte(speed), 0x11);
        EXPECT_EQ(s.GetTypeMask(speed), (1u << 0) | (1u << 1) | (1u << 4) | (1u << 6) | (1u << 13) | (1u << 10) |
                                            (1u << 17) | (1u << 26) | (1u << 27));
    }
    EXPECT_EQ(s.GetPlainTransactions(), 1u);
    EXPECT_EQ(s.GetPorts(), 0x3);
}

TEST(TracePage, ThePort1EndAddressOfTheDescriptor)
{
    const Bytes end0 = BoardRecord(0);
    const Bytes end5 = BoardRecord(5);
    CTracePage page;
    // 0 stands for the end of the memory, which the analyzer reports.
    ASSERT_TRUE(page.SetFromBoardPage(end0.data(), end0.size(), FALSE));
    EXPECT_EQ(page.m_nPort1End, 0);  // no host: no memory size
    {
        testsupport::CTraceHost host;
        host.hardware.SetSimulationMode(TRUE);
        page.SetCaptureHost(&host);
        page.SetFromBoardPage(end0.data(), end0.size(), FALSE);
        EXPECT_EQ(page.m_nPort1End, 0x2000000);
        host.hardware.SetPort2Mode(TRUE);
        page.SetFromBoardPage(end0.data(), end0.size(), FALSE);
        EXPECT_EQ(page.m_nPort1End, 0x20000);
        page.SetCaptureHost(nullptr);
    }
    page.SetFromBoardPage(end5.data(), end5.size(), FALSE);
    EXPECT_EQ(page.m_nPort1End, 4);
    EXPECT_EQ(page.GetSummary().GetPorts(), 0x1);
}

TEST(TracePage, ADescriptorIsReadWithinItsBounds)
{
    Bytes r = BoardRecord(0x1235);
    CTracePage page;
    // Too short: refused, nothing read.
    EXPECT_FALSE(page.SetFromBoardPage(r.data(), r.size() - 1, FALSE));
    EXPECT_FALSE(page.SetFromBoardPage(nullptr, r.size(), FALSE));
    EXPECT_EQ(page.m_nEndPacket, 0);
    // An address count beyond the room for eight addresses reads eight.
    r[0x24] = 200;
    r[0x2B] = 9;
    r[0x2F] = 100;
    ASSERT_TRUE(page.SetFromBoardPage(r.data(), r.size(), FALSE));
    const CByteArray& list = page.GetSummary().GetAddressList();
    EXPECT_EQ(list.GetSize(), 6);  // 0, 2, 5, 9, 100, 127
    EXPECT_TRUE(page.GetSummary().IsAddressSet(100));
}

using testsupport::CUserDataFolder;
using testsupport::ReadFile;

TEST(TracePage, ThePageReportIsAppendedWhenTheUserHasTheLogFolder)
{
    CUserDataFolder folder;
    std::filesystem::create_directories(folder.Logs());
    testsupport::CTraceHost host;
    host.hardware.SetSimulationMode(TRUE);
    host.debugLogDir = CString((folder.Logs().string() + "/").c_str());

    const Bytes r = BoardRecord(0x1235);
    CTracePage page;
    page.SetCaptureHost(&host);
    page.m_nPageIndex = 3;
    page.m_nPort1Start = 0x40;
    page.m_nEndIdleEvent = 7;
    page.SetFromBoardPage(r.data(), r.size(), FALSE);
    page.SetFromBoardPage(r.data(), r.size(), FALSE);

    auto report = [](int idleBefore) {
        return "\r\n--------------- Report of Page 3 ---------------\r\n"
               "Is this page end page = TRUE\r\n"
               "Start Address of port 1 in this page = 64\r\n"
               "Event Line count of port 1 in this page = " +
               std::to_string(idleBefore) +
               "\r\n"
               "End index of port 1 in this page = 4660\r\n"
               "End packet number of this page = 101\r\n"
               "End event number of this page = 102\r\n"
               "End transaction number of this page = 103\r\n"
               "End transfer number of this page = 104\r\n"
               "End split number of this page = 105\r\n"
               "Device address number exist in this page = 3\r\n"
               "Device Address0 = 5\r\n"
               "Device Address1 = 2\r\n"
               "Device Address2 = 127\r\n"
               "Packets exist flags = 0x401D\r\n"
               "Events exist flags = 0x4101\r\n"
               "Errant packets exist flags = 0x4A\r\n"
               "Transactions exist flags = 0x91188E\r\n"
               "Other transactions exist flags = 0x291\r\n"
               "OTG events exist flags = 0x103\r\n"
               "End events number with Idle in this page = 16777474\r\n";
    };
    EXPECT_EQ(ReadFile(folder.Logs() / "PagesReportLog.txt"), report(7) + report(0x1000102));
}

TEST(TracePage, NoReportWithoutTheLogFolder)
{
    CUserDataFolder folder;
    testsupport::CTraceHost host;  // no log folder
    const Bytes r = BoardRecord(0x1235);
    CTracePage page;
    page.SetCaptureHost(&host);
    ASSERT_TRUE(page.SetFromBoardPage(r.data(), r.size(), FALSE));
    EXPECT_FALSE(std::filesystem::exists(folder.Root() / "ostrelva"));
}

// --- holding and releasing the items ------------------------------------------------------------

TEST(TracePage, Port1SpanAddsTheRingOnceWhenTheRangeWraps)
{
    struct Case
    {
        int start;
        int end;
        LONG ring;
        LONG span;
    };
    const Case cases[] = {{10, 50, 1000, 40}, {900, 100, 1001, 201}, {7, 7, 1000, 0}};
    for (const Case& c : cases) {
        CTracePage page;
        page.m_nPort1Start = c.start;
        page.m_nPort1End = c.end;
        EXPECT_EQ(page.GetPort1Span(c.ring), c.span) << c.start << " " << c.end;
    }
}

// Creates the four item pools for the test's lifetime.
class CItemPoolsForTest
{
public:
    CItemPoolsForTest()
    {
        CUSBPacket::GetPool().Create(2000, sizeof(CUSBPacket));
        CUSBTransaction::GetPool().Create(500, sizeof(CUSBTransaction));
        CUSBSplit::GetPool().Create(200, sizeof(CUSBSplit));
        CUSBTransfer::GetPool().Create(100, sizeof(CUSBTransfer));
    }
    ~CItemPoolsForTest()
    {
        CUSBPacket::GetPool().Destroy();
        CUSBTransaction::GetPool().Destroy();
        CUSBSplit::GetPool().Destroy();
        CUSBTransfer::GetPool().Destroy();
    }
    static DWORD Used()
    {
        return CUSBPacket::GetPool().GetUsedCount() + CUSBTransaction::GetPool().GetUsedCount() +
               CUSBSplit::GetPool().GetUsedCount() + CUSBTransfer::GetPool().GetUsedCount();
    }
};

CTransferList* NewTransfers(int count)
{
    auto* list = new CTransferList;
    for (int i = 0; i < count; ++i)
        list->Add(testsupport::MakeControlTransfer({0x80, 6, 0, 1, 0, 0, 18, 0}, testsupport::ByteVector(18, 1))
                      .release());
    return list;
}

TEST(TracePage, LockedItemsStayUntilTheLastLockIsGone)
{
    CItemPoolsForTest pools;
    {
        CTracePage page;
        CTransferList* list = NewTransfers(5);
        page.SetTransfers(list);
        ASSERT_GT(CItemPoolsForTest::Used(), 0u);
        page.Lock(CTracePage::kLockNumbering | 0x4);
        EXPECT_FALSE(page.Unload());
        EXPECT_EQ(page.GetTransfers(), list);
        page.Unlock(CTracePage::kLockNumbering);
        EXPECT_TRUE(page.IsLocked());
        EXPECT_FALSE(page.Unload());
        page.Unlock(0x4);
        EXPECT_TRUE(page.Unload());
        EXPECT_EQ(page.GetTransfers(), nullptr);
        // Releasing gives every item back to its pool.
        EXPECT_EQ(CItemPoolsForTest::Used(), 0u);

        // ReleaseTransfers releases whatever the locks say, and clears them.
        page.SetTransfers(NewTransfers(3));
        page.Lock(0x8);
        page.ReleaseTransfers();
        EXPECT_EQ(page.GetTransfers(), nullptr);
        EXPECT_FALSE(page.IsLocked());
        EXPECT_EQ(CItemPoolsForTest::Used(), 0u);

        // What a page owns goes with it.
        page.SetTransfers(NewTransfers(2));
        page.SetPort2Memory(new CSamplingRam);
        page.CreateStatistics();
    }
    EXPECT_EQ(CItemPoolsForTest::Used(), 0u);
}

TEST(TracePage, TheStoresMemoriesAreOnlyReferredTo)
{
    CSamplingRam port1;
    CProtocolErrorRam errors;
    CTracePage page;
    page.SetPort1Memory(&port1);
    page.SetErrorMemory(&errors);
    page.SetPort2Memory(new CSamplingRam);
    page.DetachPort1Memory();
    page.DetachErrorMemory();
    page.DeletePort2Memory();
    EXPECT_EQ(page.GetPort1Memory(), nullptr);
    EXPECT_EQ(page.GetErrorMemory(), nullptr);
    EXPECT_EQ(page.GetPort2Memory(), nullptr);
    CTraceContentStatistics& stats = page.CreateStatistics();
    EXPECT_EQ(&page.CreateStatistics(), &stats);
    page.DeleteStatistics();
    EXPECT_EQ(page.GetStatistics(), nullptr);
}

TEST(TracePage, StatesFiveAndThreeAreBothBuiltAndUnwritten)
{
    for (BYTE state = 0; state <= 9; ++state) {
        const bool unwritten = state == 3 || state == 5;
        EXPECT_EQ(CTracePage::IsBuiltUnwrittenState(state) != FALSE, unwritten) << int(state);
        EXPECT_EQ(CTracePage::IsInMemoryState(state) != FALSE, unwritten || state == 7) << int(state);
    }
}

} // namespace
