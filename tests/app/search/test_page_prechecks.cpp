// The page pre-checks of the search: a page that either pre-check refuses
// (from the page's summary, or from its counted statistics) holds no match,
// for every kind of criterion, over generated traces; a search for what the
// statistics show absent builds no page. The searches run on pages with
// their flat facts and on pages without (walking every item), and find the
// same items, hit after hit, forward and back.
#include "app/capture/StatisticsCollection.h"
#include "app/capture/TraceContentSummary.h"
#include "app/model/USBPacket.h"
#include "app/search/TraceSearcher.h"
#include "app/tracedoc/TraceStatistics.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace capture_test;

namespace {

struct SCriterionCase
{
    std::string name;
    std::function<void(CSearchPattern&)> set;
};

// A mnemonic of a packet kind with the PID bits given (binary, 'X' for
// don't-care) and every other field don't-care; kept for the whole run.
const CUSBPacket* Mnemonic(int pid, const char* pidBits)
{
    static std::vector<std::unique_ptr<CUSBPacket>> kept;
    auto pattern = std::make_unique<CUSBPacket>();
    pattern->SetPid(pid);
    for (int id = CUSBPacket::FieldCheck; id <= CUSBPacket::FieldCRC16; ++id)
        if (id != CUSBPacket::FieldData && pattern->HasField(id))
            pattern->SetFieldText(id, "X", 4);
    pattern->SetFieldText(CUSBPacket::FieldPid, pidBits, 4);
    kept.push_back(std::move(pattern));
    return kept.back().get();
}

// One criterion of each kind the Search dialog builds, with the values
// that occur in the generated traces and some that do not.
std::vector<SCriterionCase> Criteria()
{
    std::vector<SCriterionCase> cases;
    for (int pid : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15}) {
        cases.push_back({"PID " + std::to_string(pid), [pid](CSearchPattern& c) {
                             c.m_bPids = TRUE;
                             c.m_pidSlots[0] = pid;
                         }});
    }
    for (const char* address : {"0X", "1X", "X5", "7F"}) {
        for (const char* endpoint : {"XXXX", "XX01", "0000"}) {
            cases.push_back({std::string("IN to ") + address + "/" + endpoint, [=](CSearchPattern& c) {
                                 c.m_bPids = TRUE;
                                 c.m_pidSlots[2] = 9;
                                 c.m_strAddress = address;
                                 c.m_strEndpoint = endpoint;
                             }});
            for (int type = 0; type < 32; type += 3) {
                cases.push_back({"transaction type " + std::to_string(type) + " to " + address + "/" + endpoint,
                                 [=](CSearchPattern& c) {
                                     c.m_bTransactionTypes = TRUE;
                                     c.m_transactionTypeSlots[static_cast<size_t>(type)] = type;
                                     c.m_strAddress = address;
                                     c.m_strEndpoint = endpoint;
                                 }});
            }
        }
    }
    for (int type = 0; type < 32; ++type) {
        cases.push_back({"transaction type " + std::to_string(type), [type](CSearchPattern& c) {
                             c.m_bTransactionTypes = TRUE;
                             c.m_transactionTypeSlots[static_cast<size_t>(type)] = type;
                         }});
    }
    for (const char* frame : {"XXX", "0XX", "7FF", "1X3"}) {
        cases.push_back({std::string("SOF ") + frame, [frame](CSearchPattern& c) {
                             c.m_bPids = TRUE;
                             c.m_pidSlots[1] = 5;
                             c.m_strFrame = frame;
                         }});
    }
    for (int type = 0; type < 10; ++type) {
        cases.push_back({"split type " + std::to_string(type), [type](CSearchPattern& c) {
                             c.m_bSplitTypes = TRUE;
                             c.m_splitTypeSlots[0] = type;
                         }});
    }
    for (int code : {4, 5, 6, 7, 11, 12, 13, 15, 26}) {
        cases.push_back({"event " + std::to_string(code), [code](CSearchPattern& c) {
                             c.m_bEvents = TRUE;
                             c.m_eventSlots[0] = code;
                         }});
    }
    for (int code : {17, 20, 22, 29}) {
        cases.push_back({"OTG event " + std::to_string(code), [code](CSearchPattern& c) {
                             c.m_bEvents = TRUE;
                             c.m_otgSlots[0] = code;
                         }});
    }
    for (int bit = 0; bit < 32; ++bit) {
        cases.push_back({"packet error bit " + std::to_string(bit), [bit](CSearchPattern& c) {
                             c.m_bPacketErrors = TRUE;
                             c.m_packetErrors[static_cast<size_t>(bit)] = TRUE;
                         }});
    }
    for (int i = 0; i < 7; ++i) {
        cases.push_back({"transaction error " + std::to_string(i), [i](CSearchPattern& c) {
                             c.m_bTransactionErrors = TRUE;
                             c.m_transactionErrors[static_cast<size_t>(i)] = TRUE;
                         }});
    }
    for (int i = 0; i < 4; ++i) {
        cases.push_back({"split error " + std::to_string(i), [i](CSearchPattern& c) {
                             c.m_bSplitErrors = TRUE;
                             c.m_splitErrors[static_cast<size_t>(i)] = TRUE;
                         }});
    }
    for (int i = 0; i < 5; ++i) {
        cases.push_back({"transfer error " + std::to_string(i), [i](CSearchPattern& c) {
                             c.m_bTransferErrors = TRUE;
                             c.m_transferErrors[static_cast<size_t>(i)] = TRUE;
                         }});
    }
    // Mnemonics whose PID bits are partly or wholly don't-care match the
    // packets of every PID those bits allow.
    for (const auto& [base, bits] : std::vector<std::pair<int, const char*>>{
             {CUSBPacket::PidIn, "1001"}, {CUSBPacket::PidOut, "X001"}, {CUSBPacket::PidIn, "X001"},
             {CUSBPacket::PidOut, "XX01"}, {CUSBPacket::PidAck, "X010"}, {CUSBPacket::PidAck, "XXXX"}}) {
        const CUSBPacket* pattern = Mnemonic(base, bits);
        cases.push_back({std::string("mnemonic PID ") + bits + " from " + std::to_string(base),
                         [pattern](CSearchPattern& c) {
                             c.m_bMnemonics = TRUE;
                             c.m_mnemonicSlots[3] = pattern;
                         }});
    }
    for (const char* pattern : {"12", "XX", "5EA7", "FFFFFFFFFFFF"}) {
        cases.push_back({std::string("data pattern ") + pattern,
                         [pattern](CSearchPattern& c) { c.SetDataPatternHex(pattern); }});
    }
    // Ports and speeds switched off, over a criterion that finds much.
    const size_t plain = cases.size();
    for (size_t i = 0; i < plain; i += 7) {
        const SCriterionCase base = cases[i];
        cases.push_back({base.name + ", port 1 only", [base](CSearchPattern& c) {
                             base.set(c);
                             c.m_bPort2 = FALSE;
                         }});
        cases.push_back({base.name + ", port 2 only", [base](CSearchPattern& c) {
                             base.set(c);
                             c.m_bPort1 = FALSE;
                         }});
        for (int speed = 0; speed < 3; ++speed) {
            cases.push_back({base.name + ", speed " + std::to_string(speed) + " only", [base, speed](CSearchPattern& c) {
                                 base.set(c);
                                 c.m_speeds = {FALSE, FALSE, FALSE};
                                 c.m_speeds[static_cast<size_t>(speed)] = TRUE;
                             }});
        }
    }
    return cases;
}

// A trace of a few pages: 0 the mixed session, else generated traffic of
// that seed.
void ScriptPrecheckTrace(CStoreFixture& fixture, int trace)
{
    if (trace == 0) {
        ScriptMixedSession(fixture.m_script);
        fixture.Place(1500);
    } else {
        fixture.Capture(40000, static_cast<unsigned>(trace), 4000);
    }
}

// The trace, and whether the pages keep their flat facts.
class PagePrecheckTest : public ::testing::TestWithParam<std::tuple<int, bool>>, public CStoreFixture
{
protected:
    void ScriptTrace() { ScriptPrecheckTrace(*this, std::get<0>(GetParam())); }
    // The page's transfers, without facts on the items' path.
    CTransferList* PageList(CTraceStore& store, int p)
    {
        CTransferList* list = store.GetPageTransfers(p);
        if (list && !std::get<1>(GetParam()))
            list->DropFacts();
        return list;
    }
};

TEST_P(PagePrecheckTest, APageEitherPrecheckRefusesHoldsNoMatch)
{
    ScriptTrace();
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    ASSERT_GT(store.GetPageCount(), 1);
    const std::vector<SCriterionCase> cases = Criteria();
    std::vector<int> refused(cases.size(), 0);
    std::vector<int> matched(cases.size(), 0);
    for (int p = 0; p < store.GetPageCount(); ++p) {
        ASSERT_TRUE(store.LoadPage(p, 2));
        store.ComputePageStatistics(p);
        CTransferList* list = PageList(store, p);
        CStatisticsCollection statistics;
        statistics.CollectPage(p, list);
        for (size_t i = 0; i < cases.size(); ++i) {
            CTraceSearcher searcher;
            cases[i].set(searcher.GetCriterion());
            const bool bySummary = searcher.PageMayMatch(store, p) != FALSE;
            const bool byStatistics = CTraceSearcher::PageStatisticsMayMatch(searcher.GetCriterion(), &statistics);
            searcher.GetCriterion().m_pPage = list;
            CTracePosition from = MakePosition(p, 0x1f, -1, -1, -1, -1);
            const bool found = searcher.MatchItem(from) != FALSE;
            if (found) {
                ++matched[i];
                EXPECT_TRUE(bySummary) << cases[i].name << ": page " << p << " refused by its summary";
                EXPECT_TRUE(byStatistics) << cases[i].name << ": page " << p << " refused by its statistics";
            }
            if (!byStatistics)
                ++refused[i];
        }
        store.GetPage(p)->Unlock(2);
        store.ReleasePage(p);
    }
    // The statistics refuse pages for many criteria, and many criteria
    // find something: the property is not met by accident.
    int refusing = 0, finding = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        refusing += refused[i] > 0;
        finding += matched[i] > 0;
    }
    EXPECT_GT(refusing, 20);
    EXPECT_GT(finding, 20);
    // Each mnemonic (on every port and speed) finds packets, so that its
    // pre-checks are put to the test.
    for (size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].name.rfind("mnemonic", 0) == 0 && cases[i].name.find(',') == std::string::npos) {
            EXPECT_GT(matched[i], 0) << cases[i].name << " found nothing";
        }
    }
}

class StatisticsSearchTest : public ::testing::Test, public CStoreFixture
{
};

TEST_F(StatisticsSearchTest, ASearchForWhatTheStatisticsShowAbsentBuildsNoPage)
{
    Capture(40000, 3, 4000);
    auto doc = FreshDocument();
    CTraceEngine& engine = doc->GetEngine();
    CTraceStore& store = doc->GetStore();
    // No transfer of the trace has protocol error 47; the page summaries
    // cannot tell.
    CTraceSearcher searcher;
    searcher.GetCriterion().m_bTransferErrors = TRUE;
    searcher.GetCriterion().m_transferErrors[4] = TRUE;
    auto search = [&]() {
        CTransferList* list = nullptr;
        CTracePosition pos = MakePosition(0, 0x1f, -1, -1, -1, -1);
        return engine.SearchPage(searcher, list, pos, {});
    };
    auto loadedPages = [&]() {
        int loaded = 0;
        for (int p = 0; p < store.GetPageCount(); ++p)
            loaded += store.GetPage(p)->GetTransfers() != nullptr;
        return loaded;
    };
    ASSERT_EQ(loadedPages(), 0);
    // Without statistics every page is a candidate: the last one is built.
    EXPECT_TRUE(search());
    engine.ReleaseSearchPage();
    engine.ReleaseAllUnheld();
    ASSERT_EQ(loadedPages(), 0);

    CTraceStatistics& statistics = doc->GetStatistics();
    statistics.Reset(store.GetPageCount());
    ASSERT_TRUE(statistics.Build(nullptr, nullptr, "", FALSE));
    ASSERT_TRUE(statistics.IsComplete());
    ASSERT_FALSE(statistics.GetTotal()->HasErrorIndex(4, CStatisticsCollection::LevelTransfer));
    engine.ReleaseAllUnheld();
    ASSERT_EQ(loadedPages(), 0);
    EXPECT_FALSE(search());
    EXPECT_EQ(loadedPages(), 0);
}

// Every hit of a criterion on a page, repeated from the page's start (or
// its end going back).
std::vector<std::tuple<int, int, int, int>> AllHits(CTraceSearcher& searcher, const SCriterionCase& criterion,
                                                    CTransferList* list, int page, bool forward)
{
    CSearchPattern& c = searcher.GetCriterion();
    c = CSearchPattern();
    criterion.set(c);
    c.m_bForward = forward ? TRUE : FALSE;
    c.m_pPage = list;
    const int start = forward ? -1 : list->GetCount();
    CTracePosition at = MakePosition(page, 0x1f, start, -1, -1, -1);
    std::vector<std::tuple<int, int, int, int>> hits;
    while (hits.size() < 5000 && searcher.MatchItem(at))
        hits.emplace_back(at.GetTransferIndex(), at.GetSplitIndex(), at.GetTransactionIndex(), at.GetPacketIndex());
    return hits;
}

class PageFactsMatchingTest : public ::testing::TestWithParam<int>, public CStoreFixture
{
};

TEST_P(PageFactsMatchingTest, MatchingWithThePageFactsFindsWhatTheItemWalkFinds)
{
    ScriptPrecheckTrace(*this, GetParam());
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    const std::vector<SCriterionCase> cases = Criteria();
    CTraceSearcher searcher;
    size_t hits = 0;
    for (int p = 0; p < store.GetPageCount(); ++p) {
        ASSERT_TRUE(store.LoadPage(p, 2));
        CTransferList* list = store.GetPageTransfers(p);
        ASSERT_NE(list->GetFacts(), nullptr);
        for (bool forward : {true, false}) {
            std::vector<std::vector<std::tuple<int, int, int, int>>> withFacts;
            for (const SCriterionCase& k : cases)
                withFacts.push_back(AllHits(searcher, k, list, p, forward));
            list->DropFacts();
            for (size_t i = 0; i < cases.size(); ++i) {
                EXPECT_EQ(withFacts[i], AllHits(searcher, cases[i], list, p, forward))
                    << cases[i].name << ", page " << p << (forward ? ", forward" : ", back");
                hits += withFacts[i].size();
            }
            list->AppendFacts();
        }
        store.GetPage(p)->Unlock(2);
        store.ReleasePage(p);
    }
    EXPECT_GT(hits, 1000u);
}

INSTANTIATE_TEST_SUITE_P(GeneratedTraces, PagePrecheckTest,
                         ::testing::Combine(::testing::Values(0, 3, 8), ::testing::Bool()));
INSTANTIATE_TEST_SUITE_P(GeneratedTraces, PageFactsMatchingTest, ::testing::Values(0, 3, 8));

} // namespace

namespace {

// The packets of a page in trace order, as positions (transfer, split,
// transaction, packet).
using SPacketAt = std::tuple<int, int, int, int>;

SPacketAt PacketAt(const CTracePosition& p)
{
    return {p.GetTransferIndex(), p.GetSplitIndex(), p.GetTransactionIndex(), p.GetPacketIndex()};
}

} // namespace

// The seed of the generated traffic, and whether the pages keep their flat
// facts.
class FieldPatternSearchTest : public ::testing::TestWithParam<std::tuple<unsigned, bool>>, public CStoreFixture
{
};

// Repeated matching from the start of each page reports exactly the tokens
// (or SOFs) whose field texts the criterion's texts pick, in order: the
// answers remembered per field value never stand in for another value's.
TEST_P(FieldPatternSearchTest, RepeatedMatchesAreThePacketsTheFieldTextsPick)
{
    Capture(30000, std::get<0>(GetParam()), 3000);
    auto doc = FreshDocument();
    CTraceStore& store = doc->GetStore();
    struct SCase
    {
        int pid;
        const char* address;
        const char* endpoint;
        const char* frame;
    };
    const SCase cases[] = {
        {CUSBPacket::PidIn, "0X", "XXXX", "XXX"},  {CUSBPacket::PidIn, "X3", "XX01", "XXX"},
        {CUSBPacket::PidIn, "2X", "0000", "XXX"},  {CUSBPacket::PidOut, "XX", "XX1X", "XXX"},
        {CUSBPacket::PidSetup, "0", "", "XXX"},    {CUSBPacket::PidSof, "XX", "XXXX", "1X"},
        {CUSBPacket::PidSof, "XX", "XXXX", "X0F"}, {CUSBPacket::PidSof, "XX", "XXXX", "7FF"},
    };
    // One searcher for all the cases, as the viewer keeps one.
    CTraceSearcher searcher;
    int found = 0;
    for (int p = 0; p < store.GetPageCount(); ++p) {
        ASSERT_TRUE(store.LoadPage(p, 2));
        CTransferList* list = store.GetPageTransfers(p);
        if (!std::get<1>(GetParam()))
            list->DropFacts();
        for (const SCase& k : cases) {
            std::vector<SPacketAt> expected;
            CStatisticsCollection::SItemVisitor visitor;
            visitor.packet = [&](const CUSBPacket* packet, const CTracePosition& at) {
                if (!packet->IsPacket() || packet->GetPid() != k.pid)
                    return;
                const bool picked =
                    k.pid == CUSBPacket::PidSof
                        ? CTraceSearcher::MatchMaskedText(k.frame, packet->GetFieldText(CUSBPacket::FieldFrame, 3))
                        : CTraceSearcher::MatchMaskedText(k.address, packet->GetFieldText(CUSBPacket::FieldAddress, 3)) &&
                              CTraceSearcher::MatchMaskedText(k.endpoint,
                                                              packet->GetFieldText(CUSBPacket::FieldEndpoint, 5));
                if (picked)
                    expected.push_back(PacketAt(at));
            };
            CStatisticsCollection::WalkPageItems(p, *list, nullptr, nullptr, visitor);

            CSearchPattern& c = searcher.GetCriterion();
            c = CSearchPattern();
            c.m_bPids = TRUE;
            c.m_pidSlots[0] = k.pid;
            c.m_strAddress = k.address;
            c.m_strEndpoint = k.endpoint;
            c.m_strFrame = k.frame;
            c.m_pPage = list;
            std::vector<SPacketAt> hits;
            CTracePosition at = MakePosition(p, 0x1f, -1, -1, -1, -1);
            while (searcher.MatchItem(at))
                hits.push_back(PacketAt(at));
            EXPECT_EQ(hits, expected) << "page " << p << ", PID " << k.pid << " " << k.address << "/" << k.endpoint
                                      << "/" << k.frame;
            found += static_cast<int>(expected.size());
        }
        store.GetPage(p)->Unlock(2);
        store.ReleasePage(p);
    }
    EXPECT_GT(found, 50);
}

INSTANTIATE_TEST_SUITE_P(GeneratedTraces, FieldPatternSearchTest,
                         ::testing::Combine(::testing::Values(1u, 7u), ::testing::Bool()));
