// A page table read from a sample file keeps the pages' item words and
// groups in the file: the pages answer what the trace asks of them without
// the words as they do with them, read them back whole when asked, refuse
// bytes that no longer say what they said, and a table written again from
// them is the table that was read.
#include "app/capture/ItemGroups.h"
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TraceInventory.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/model/EndpointTable.h"
#include "platform/Archive.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace {

using capture_test::CStoreFixture;

// The groups of one kind as plain lists (a null slot as {0xFFFF}).
std::vector<std::vector<WORD>> Lists(const CItemGroups& groups)
{
    std::vector<std::vector<WORD>> out;
    for (INT_PTR i = 0; i < groups.GetSize(); ++i) {
        if (groups.IsNull(i)) {
            out.push_back({0xFFFF});
            continue;
        }
        const CItemGroups::CGroup g = groups.GetAt(i);
        out.emplace_back(g.GetData(), g.GetData() + g.GetSize());
    }
    return out;
}

class PageWordsInFile : public ::testing::Test, public CStoreFixture
{
protected:
    void SetUp() override
    {
        // Mixed traffic with control transfers and split transactions: its
        // pages have words, split groups and transfer groups.
        Capture(30000, 11, 6000);
        m_source = FreshDocument();
        ASSERT_TRUE(m_source->GetStore().SaveAll(nullptr, nullptr));
        m_offset = *m_source->GetNavigator().GetNextFreeDataOffset();
        ASSERT_TRUE(m_source->GetStore().WritePageTable(m_offset, nullptr));
        m_read = ReadDocument(m_offset);
    }
    CTraceStore& Source() { return m_source->GetStore(); }
    CTraceStore& Read() { return m_read->GetStore(); }

    std::unique_ptr<CTransfersDoc> m_source;
    std::unique_ptr<CTransfersDoc> m_read;
    DWORD m_offset = 0;
};

TEST_F(PageWordsInFile, PagesAnswerWithoutTheirWordsAsTheyDoWithThem)
{
    ASSERT_EQ(Read().GetPageCount(), Source().GetPageCount());
    ASSERT_GT(Read().GetPageCount(), 3);
    bool splits = false;
    bool transfers = false;
    for (int p = 0; p < Read().GetPageCount(); ++p) {
        const CTracePage& in = *Source().GetPage(p);
        const CTracePage& away = *Read().GetPage(p);
        ASSERT_FALSE(in.AreWordsInFile());
        ASSERT_TRUE(away.AreWordsInFile()) << p;
        EXPECT_EQ(away.GetItemWords().GetSize(), 0) << "nothing of them in memory";
        EXPECT_EQ(away.GetItemWordCount(), in.GetItemWordCount()) << p;
        EXPECT_EQ(away.GetSplitCount(), in.GetSplitCount()) << p;
        EXPECT_EQ(away.GetTopCount(), in.GetTopCount()) << p;
        splits = splits || !in.GetSplitGroups().IsEmpty();
        transfers = transfers || !in.GetTransferGroups().IsEmpty();
    }
    ASSERT_TRUE(splits && transfers) << "the capture must give both kinds of groups";

    // Filters hiding one thing each, and all of a page's traffic.
    const std::vector<std::pair<const char*, std::function<void(CSplitsFilterData&)>>> filters = {
        {"nothing", [](CSplitsFilterData&) {}},
        {"SOFs", [](CSplitsFilterData& f) { f.SetHideSOFs(1); }},
        {"NAKed", [](CSplitsFilterData& f) { f.SetHideNAKedTransactions(1); }},
        {"IN", [](CSplitsFilterData& f) { f.SetHideInTransactions(1); }},
        {"no data", [](CSplitsFilterData& f) { f.SetHideNonDataPackets(1); }},
        {"high speed", [](CSplitsFilterData& f) { f.SetSpeedFiltered(0, TRUE); }},
        {"full and high speed",
         [](CSplitsFilterData& f) {
             f.SetSpeedFiltered(0, TRUE);
             f.SetSpeedFiltered(1, TRUE);
         }},
        {"port 1", [](CSplitsFilterData& f) { f.SetPortFiltered(1, TRUE); }},
        {"device 9", [](CSplitsFilterData& f) { f.SetDeviceFiltered(9, TRUE); }},
    };
    for (const auto& [what, set] : filters) {
        CSplitsFilterData filter;
        set(filter);
        for (int p = 0; p < Read().GetPageCount(); ++p)
            EXPECT_EQ(Read().GetPage(p)->AnyVisible(filter), Source().GetPage(p)->AnyVisible(filter))
                << what << ", page " << p;
    }
}

TEST_F(PageWordsInFile, TheInventoryListsTheSameEndpointsInTheSameOrder)
{
    m_source->GetInventory().FillFromPages(Source());
    m_read->GetInventory().FillFromPages(Read());
    for (int a = 0; a < CTraceInventory::kAddressCount; ++a) {
        const CByteArray& want = m_source->GetInventory().GetEndpointList(a);
        const CByteArray& got = m_read->GetInventory().GetEndpointList(a);
        EXPECT_EQ(std::vector<BYTE>(got.begin(), got.end()), std::vector<BYTE>(want.begin(), want.end()))
            << "address " << a;
    }
}

TEST_F(PageWordsInFile, WordsHeldAreTheWordsThatWereWrittenAndGoAgain)
{
    for (int p = 0; p < Read().GetPageCount(); ++p) {
        const CTracePage& in = *Source().GetPage(p);
        CTracePage& away = *Read().GetPage(p);
        const size_t without = away.GetWordsMemoryBytes();
        ASSERT_TRUE(Read().HoldPageWords(p));
        ASSERT_FALSE(away.AreWordsInFile());
        const CByteArray& want = in.GetItemWords();
        const CByteArray& got = away.GetItemWords();
        EXPECT_EQ(std::vector<BYTE>(got.begin(), got.end()), std::vector<BYTE>(want.begin(), want.end())) << p;
        EXPECT_EQ(Lists(away.GetSplitGroups()), Lists(in.GetSplitGroups())) << p;
        EXPECT_EQ(Lists(away.GetTransferGroups()), Lists(in.GetTransferGroups())) << p;
        ULONGLONG a = 0;
        ULONGLONG b = 0;
        EXPECT_EQ(away.GetTopWord(0, a), in.GetTopWord(0, b));
        EXPECT_EQ(a, b);
        const size_t held = away.GetWordsMemoryBytes();
        Read().ReleasePageWords(p);
        EXPECT_TRUE(away.AreWordsInFile());
        EXPECT_EQ(away.GetWordsMemoryBytes(), without);
        EXPECT_LT(without, held) << p;
    }
}

TEST_F(PageWordsInFile, BytesThatNoLongerSayWhatTheySaidAreRefusedWhenHeld)
{
    CTracePage& page = *Read().GetPage(1);
    const ULONGLONG place = page.GetWordsPlace();
    ASSERT_NE(place, CTracePage::kNoPlace);
    CSplitsFilterData hideAll;
    for (BYTE speed = 0; speed < 3; ++speed)
        hideAll.SetSpeedFiltered(speed, TRUE);
    ASSERT_FALSE(Source().GetPage(1)->AnyVisible(hideAll));
    const std::vector<BYTE> kept(m_file.GetData(), m_file.GetData() + m_file.GetLength());
    const struct
    {
        const char* what;
        std::function<void(BYTE*)> damage;
    } cases[] = {
        // The word count says one word fewer.
        {"fewer words", [](BYTE* part) { part[0] = static_cast<BYTE>(part[0] - 8); }},
        // The page moved: its part starts somewhere else.
        {"another place", [](BYTE* part) { part[0] = 0xFF; part[1] = 0xFF; part[2] = 0xFF; part[3] = 0x7F; }},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> damaged = kept;
        c.damage(damaged.data() + place);
        m_file.SetLength(0);
        m_file.Write(damaged.data(), static_cast<UINT>(damaged.size()));
        EXPECT_THROW(Read().HoldPageWords(1), CArchiveException) << c.what;
        EXPECT_TRUE(page.AreWordsInFile()) << c.what;
        // A filter that hides all the page holds cannot learn so from these
        // bytes: the page is taken as showing something (its build then
        // says what is wrong), never as empty.
        EXPECT_TRUE(page.AnyVisible(hideAll)) << c.what;
    }
}

TEST_F(PageWordsInFile, APageWhoseWordsCannotBeReadIsReportedOnceAndLeftOut)
{
    const ULONGLONG place = Read().GetPage(1)->GetWordsPlace();
    ASSERT_NE(place, CTracePage::kNoPlace);
    BYTE count = 0;
    m_file.Seek(static_cast<LONGLONG>(place), CFile::begin);
    m_file.Read(&count, 1);
    count = static_cast<BYTE>(count - 8);
    m_file.Seek(static_cast<LONGLONG>(place), CFile::begin);
    m_file.Write(&count, 1);
    std::vector<std::pair<int, CString>> reports;
    Read().SetPageDamageReport([&](int page, const CString& reason) { reports.emplace_back(page, reason); });

    CTraceInventory& inventory = m_read->GetInventory();
    ASSERT_NO_THROW(inventory.BuildEndpointTables(m_read->GetEngine().GetStore()));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, 1);
    EXPECT_NE(reports[0].second.Find("trace.smp"), -1) << reports[0].second.c_str();
    ASSERT_EQ(inventory.GetEndpointTableCount(), Read().GetPageCount());
    EXPECT_EQ(inventory.GetEndpointTable(1)->GetCount(), 0);
    EXPECT_GT(inventory.GetEndpointTable(0)->GetCount(), 0);
    // The page is left out; the others still load.
    EXPECT_TRUE(Read().IsPageDamaged(1));
    EXPECT_FALSE(Read().LoadPage(1, 2));
    EXPECT_TRUE(Read().LoadPage(0, 2));
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(PageWordsInFile, ATableWrittenFromWordsInTheFileIsTheTableRead)
{
    const std::vector<BYTE> first(m_file.GetData(), m_file.GetData() + m_file.GetLength());
    // Written into another file, then into the file the words are read from.
    CMemFile other;
    other.Write(first.data(), static_cast<UINT>(m_offset));
    {
        CArchive ar(&other, CArchive::store);
        ASSERT_TRUE(Read().WritePageTable(m_offset, &ar));
        ar.Close();
    }
    EXPECT_EQ(std::vector<BYTE>(other.GetData(), other.GetData() + other.GetLength()), first);
    ASSERT_TRUE(Read().WritePageTable(m_offset, nullptr));
    EXPECT_EQ(std::vector<BYTE>(m_file.GetData(), m_file.GetData() + m_file.GetLength()), first);
}

} // namespace
