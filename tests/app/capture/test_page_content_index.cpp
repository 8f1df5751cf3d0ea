// The page content index: what Add records for a run of transactions
// (records, handshake kinds, largest length, the questions asked of it),
// and the indexes the trace inventory builds from a capture's item words,
// only while the board still holds the capture.
#include "app/capture/PageContentIndex.h"
#include "app/capture/TraceInventory.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A text of the index: per address record "a:" then per endpoint record
// "e/token[kinds]max".
std::string ContentIndexText(const CPageContentIndex& index)
{
    std::ostringstream out;
    for (int a = 0; a < index.GetCount(); ++a) {
        const CContentAddressRecord* address = index.GetAt(a);
        out << int(address->GetAddress()) << ":";
        for (int e = 0; e < address->GetCount(); ++e) {
            const CContentEndpointRecord* endpoint = address->GetAt(e);
            out << int(endpoint->GetEndpoint()) << "/" << int(endpoint->GetTokenKind()) << "[";
            for (BYTE k : endpoint->GetHandshakeKinds())
                out << int(k);
            out << "]" << endpoint->GetLargestLength() << " ";
        }
        out << ";";
    }
    return out.str();
}

constexpr int kContentAckPid = 2, kContentNakPid = 10, kContentStallPid = 14, kContentNyetPid = 6, kContentErrPid = 12;
constexpr BYTE kContentSetupToken = 1, kContentInToken = 2, kContentOutToken = 3;

TEST(PageContentIndex, AddedTransactionsGiveTheirRecords)
{
    using Added = std::tuple<int, int, int, BYTE, int>;  // address, endpoint, handshake, token, length
    struct Case
    {
        const char* what;
        std::vector<Added> added;
        const char* text;
        BOOL hasData;
    } cases[] = {
        {"one endpoint: kinds once each, the largest length kept",
         {{5, 1, kContentAckPid, kContentInToken, 64}, {5, 1, kContentNakPid, kContentInToken, 0}, {5, 1, kContentAckPid, kContentInToken, 512}},
         "5:1/2[01]512 ;", TRUE},
        {"kinds in the order first seen", {{5, 1, kContentNakPid, kContentInToken, 0}, {5, 1, kContentAckPid, kContentInToken, 64}},
         "5:1/2[10]64 ;", TRUE},
        {"one endpoint with two token kinds gives two records",
         {{5, 0, kContentAckPid, kContentSetupToken, 8}, {5, 0, kContentAckPid, kContentOutToken, 0}}, "5:0/1[0]8 0/3[0]0 ;", TRUE},
        {"a handshake outside the table is kind 6", {{7, 2, 19, kContentOutToken, 0}}, "7:2/3[6]0 ;", FALSE},
        {"the whole table",
         {{1, 1, kContentAckPid, kContentInToken, 0}, {1, 1, kContentNakPid, kContentInToken, 0}, {1, 1, kContentStallPid, kContentInToken, 0},
          {1, 1, kContentNyetPid, kContentInToken, 0}, {1, 1, kContentErrPid, kContentInToken, 0}, {1, 1, 0, kContentInToken, 0}},
         "1:1/2[012345]0 ;", FALSE},
        {"addresses in the order first added",
         {{9, 3, kContentAckPid, kContentInToken, 0}, {4, 3, kContentAckPid, kContentInToken, 0}, {9, 4, kContentAckPid, kContentOutToken, 0}},
         "9:3/2[0]0 4/3[0]0 ;4:3/2[0]0 ;", FALSE},
        {"an item outside transactions alone has data", {{128, 16, -1, 4, 0}}, "128:16/4[6]0 ;", TRUE},
        {"nothing", {}, "", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPageContentIndex index;
        for (const auto& [a, e, h, t, n] : c.added)
            index.Add(static_cast<BYTE>(a), static_cast<BYTE>(e), h, t, n);
        EXPECT_EQ(ContentIndexText(index), c.text);
        EXPECT_EQ(index.HasData(), c.hasData);
        EXPECT_EQ(index.GetAt(index.GetCount()), nullptr);
        EXPECT_EQ(index.GetAt(-1), nullptr);
    }
}

TEST(PageContentIndex, LengthAndHandshakeQuestionsTakeTheFirstRecords)
{
    CPageContentIndex index;
    index.Add(5, 0, kContentAckPid, kContentSetupToken, 8);
    index.Add(5, 0, kContentAckPid, kContentInToken, 64);  // a later record of endpoint 0
    index.Add(5, 2, 0, kContentOutToken, 32);        // only "no handshake"
    EXPECT_EQ(index.GetLargestLength(5, 0), 8) << "the first record of endpoint 0";
    EXPECT_EQ(index.GetLargestLength(5, 2), 32);
    EXPECT_EQ(index.GetLargestLength(5, 3), 0);
    EXPECT_EQ(index.GetLargestLength(6, 0), 0);
    EXPECT_TRUE(index.HasHandshake(5, 0));
    EXPECT_FALSE(index.HasHandshake(5, 2)) << "kind 5 is no handshake";
    EXPECT_FALSE(index.HasHandshake(6, 0));
}

// A capture of device 3 and 4 and a data packet without its token, cut
// into pages of a few transactions.
class PageContentIndexesOfATrace : public ::testing::Test, public capture_test::CStoreFixture
{
protected:
    void SetUp() override
    {
        using namespace capture_test;
        CCaptureBuilder& b = m_script;
        for (int i = 0; i < 4; ++i) {
            b.Transaction(kIn, 3, 1, kData0, std::vector<BYTE>(size_t(10 + i), 0x5A), kAck, kFull);
            b.Transaction(kIn, 3, 1, kNak, kFull);
            b.Transaction(kOut, 4, 2, kData1, std::vector<BYTE>(8, 1), kAck, kFull);
        }
        b.Data(kData0, {1, 2, 3}, kFull);
        b.Finish();
    }
};

TEST_F(PageContentIndexesOfATrace, EachPageIsIndexedFromItsWordsWhileTheBoardHoldsTheCapture)
{
    m_engine.SetHeld(true);
    Place(10);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    ASSERT_GT(store.GetPageCount(), 1);
    // The pages as the save before a report leaves them: written, with
    // their item words.
    for (int p = 0; p < store.GetPageCount(); ++p)
        ASSERT_TRUE(store.LoadPage(p, 2)) << "page " << p;
    CTraceInventory& inventory = doc->GetInventory();
    ASSERT_TRUE(inventory.BuildPageContentIndexes(&store));
    std::string all;
    for (int p = 0; p < store.GetPageCount(); ++p) {
        const CPageContentIndex* index = inventory.GetPageContentIndex(p);
        ASSERT_NE(index, nullptr) << "page " << p;
        all += ContentIndexText(*index) + "|";
    }
    EXPECT_EQ(inventory.GetPageContentIndex(store.GetPageCount()), nullptr);
    // Device 3's IN endpoint, NAKed too, device 4's OUT endpoint with its
    // 8 bytes; the lone data packet is filed under 128 and 16.
    EXPECT_NE(all.find("3:1/2["), std::string::npos) << all;
    EXPECT_NE(all.find("3:1/2[1]0"), std::string::npos) << all;
    EXPECT_NE(all.find("4:2/3["), std::string::npos) << all;
    EXPECT_NE(all.find("]8 "), std::string::npos) << all;
    EXPECT_NE(all.find("128:16/4[6]0"), std::string::npos) << all;
    size_t longest = 0;
    for (size_t at = all.find("]13 "); at != std::string::npos; at = all.find("]13 ", at + 1))
        ++longest;
    EXPECT_EQ(longest, 1u) << "the longest payload lies on one page: " << all;

    // Built once: a second call keeps them even when the board let go.
    const CPageContentIndex* first = inventory.GetPageContentIndex(0);
    m_engine.SetHeld(false);
    EXPECT_TRUE(inventory.BuildPageContentIndexes(&store));
    EXPECT_EQ(inventory.GetPageContentIndex(0), first);
}

// A split transaction of three packets (SPLIT, token, handshake) leaves its
// handshake out of the item word; the index still files it under its kind,
// and the words stay as the page record stores them.
TEST(PageContentIndexOfSplits, AThreePacketSplitIsIndexedUnderTheHandshakeItSaw)
{
    using namespace capture_test;
    struct Case
    {
        const char* what;
        bool complete;
        int endpointType;  // 0 control, 1 isochronous, 2 bulk, 3 interrupt
        BYTE token;
        BYTE handshake;
        const char* text;  // endpoint/token kind[handshake kind]
    } cases[] = {
        {"start split bulk IN answered by ACK", false, 2, kIn, kAck, "2/2[0]0 "},
        {"start split bulk OUT answered by NAK", false, 2, kOut, kNak, "2/3[1]0 "},
        {"start split control SETUP answered by ACK", false, 0, kSetup, kAck, "2/1[0]0 "},
        {"complete split bulk IN answered by STALL", true, 2, kIn, kStall, "2/2[2]0 "},
        {"complete split interrupt IN answered by NYET", true, 3, kIn, kNyet, "2/2[3]0 "},
        {"complete split interrupt IN answered by ERR", true, 3, kIn, kPre, "2/2[4]0 "},
        {"complete split bulk OUT answered by NYET", true, 2, kOut, kNyet, "2/3[3]0 "},
        {"complete split control SETUP answered by NAK", true, 0, kSetup, kNak, "2/1[1]0 "},
    };
    constexpr int kFirstAddress = 10;
    CStoreFixture fixture;
    CCaptureBuilder& b = fixture.m_script;
    for (size_t i = 0; i < std::size(cases); ++i) {
        b.Split(1, cases[i].complete, 2, 0, 0, cases[i].endpointType);
        b.Transaction(cases[i].token, kFirstAddress + int(i), 2, cases[i].handshake, kHigh);
    }
    // A split with data records its handshake in the word.
    b.Split(1, true, 2, 0, 0, 2);
    b.Transaction(kIn, 30, 2, kData0, {1, 2, 3}, kNak, kHigh);
    b.Finish();
    fixture.m_engine.SetHeld(true);
    fixture.Place(100000);
    auto doc = fixture.FreshDocument();
    CTraceStore& store = doc->GetStore();
    ASSERT_EQ(store.GetPageCount(), 1);
    ASSERT_TRUE(store.LoadPage(0, 2));
    const CTracePage& page = *store.GetPage(0);
    ASSERT_EQ(page.GetItemWordCount(), int(std::size(cases)) + 1);
    for (int n = 0; n < page.GetItemWordCount(); ++n) {
        ULONGLONG word = 0;
        ASSERT_EQ(page.GetItemWord(n, word), CPageMemoryDecoder::ClassTransaction);
        EXPECT_EQ(CPageMemoryDecoder::WordHandshake(word), n < int(std::size(cases)) ? 0 : 10)
            << "word " << n << ": the handshake field as the page record keeps it";
        EXPECT_EQ(word >> 50, 0u) << "word " << n;
    }
    CTraceInventory& inventory = doc->GetInventory();
    ASSERT_TRUE(inventory.BuildPageContentIndexes(&store));
    const CPageContentIndex* index = inventory.GetPageContentIndex(0);
    ASSERT_NE(index, nullptr);
    std::string expected;
    for (size_t i = 0; i < std::size(cases); ++i)
        expected += std::to_string(kFirstAddress + int(i)) + ":" + cases[i].text + ";";
    expected += "30:2/2[1]3 ;";
    EXPECT_EQ(ContentIndexText(*index), expected);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(index->HasHandshake(BYTE(kFirstAddress + int(i)), 2)) << cases[i].what;
}

TEST_F(PageContentIndexesOfATrace, NoIndexesAreBuiltForACaptureTheBoardNoLongerHolds)
{
    Place(10);
    auto doc = FreshDocument();
    ASSERT_TRUE(doc->GetStore().LoadPage(0, 2));
    CTraceInventory& inventory = doc->GetInventory();
    EXPECT_FALSE(inventory.BuildPageContentIndexes(&doc->GetStore()));
    EXPECT_FALSE(inventory.HasPageContentIndexes());
    EXPECT_EQ(inventory.GetPageContentIndex(0), nullptr);
    EXPECT_FALSE(inventory.BuildPageContentIndexes(nullptr));
}

} // namespace
