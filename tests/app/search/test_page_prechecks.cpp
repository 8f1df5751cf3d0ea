// The page pre-checks of the search: a page that either pre-check refuses
// (from the page's summary, or from its counted statistics) holds no match,
// for every kind of criterion, over generated traces; a search for what the
// statistics show absent builds no page. The searches run on pages with
// their flat facts and on pages without (walking every item), and find the
// same items, hit after hit, forward and back.
#include "app/capture/StatisticsCollection.h"
#include "app/capture/TraceContentSummary.h"
#include "app/model/DataPattern.h"
#include "app/model/ItemPools.h"
#include "app/model/USBPacket.h"
#include "app/search/TraceSearcher.h"
#include "app/tracedoc/TraceStatistics.h"
#include "support/ExampleTraceDoc.h"
#include "support/StoreFixture.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
    for (const char* frame : {"XXX", "0XX", "7FF", "1X3", "0", "", "x1x", "0a", "G00", "1XX0"}) {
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
    for (const char* pattern : {"12", "XX", "5EA7", "FFFFFFFFFFFF", "X0", "00X0", "4", "", "0G"}) {
        cases.push_back({std::string("data pattern ") + pattern,
                         [pattern](CSearchPattern& c) { c.SetDataPatternHex(pattern); }});
    }
    cases.push_back({"data pattern bits 1XXX0XX1", [](CSearchPattern& c) { c.SetDataPatternBits("1XXX0XX1"); }});
    // Payload lengths alone, and with a pattern both ways; a match mode
    // past the last finds nothing.
    for (int op : {1, 2, 3, 6, 9}) {
        cases.push_back({"payload length, operator " + std::to_string(op), [op](CSearchPattern& c) {
                             c.SetDataPatternHex("00");
                             c.m_nMatchMode = CSearchPattern::MatchLengthOnly;
                             c.m_nCompareOperator = op;
                             c.m_nLength = 8;
                         }});
    }
    for (int combination : {static_cast<int>(CSearchPattern::CombineAnd), static_cast<int>(CSearchPattern::CombineOr), 2}) {
        for (const char* pattern : {"0X", "12"}) {
            cases.push_back({std::string("data pattern ") + pattern + " and length, combined " +
                                 std::to_string(combination),
                             [combination, pattern](CSearchPattern& c) {
                                 c.SetDataPatternHex(pattern);
                                 c.m_nMatchMode = CSearchPattern::MatchPatternAndLength;
                                 c.m_nCombination = combination;
                                 c.m_nCompareOperator = 3;
                                 c.m_nLength = 40;
                             }});
        }
    }
    cases.push_back({"data pattern, match mode 3", [](CSearchPattern& c) {
                         c.SetDataPatternHex("0X");
                         c.m_nMatchMode = 3;
                     }});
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

// Bytes as hex digits, two a byte.
std::string HexOf(const BYTE* bytes, size_t n)
{
    CDataPattern pattern;
    pattern.SetBytes(bytes, static_cast<int>(n));
    return pattern.GetHexText().str();
}

// The first hit of a search resumed from the edge of each transfer (its
// last packet going forward, its first going back) with a payload hit
// carried over from an earlier packet: the carried offset applies to the
// next payload the search tests.
std::vector<std::tuple<int, int, int, int>> ResumedHits(CTraceSearcher& searcher, const SCriterionCase& criterion,
                                                        CTransferList* list, int page, bool forward)
{
    std::vector<std::tuple<int, int, int, int>> hits;
    for (int t = 0; t < list->GetCount(); ++t) {
        const CUSBTransfer* transfer = list->GetAt(t);
        const int s = forward ? transfer->GetSplitCount() - 1 : 0;
        const CUSBSplit* split = s >= 0 ? transfer->GetSplitAt(s) : nullptr;
        const int x = split && forward ? split->GetTransactionCount() - 1 : 0;
        const CUSBTransaction* transaction = split && x >= 0 ? split->GetTransactionAt(x) : nullptr;
        if (!transaction || transaction->GetPacketCount() == 0)
            continue;
        CSearchPattern& c = searcher.GetCriterion();
        c = CSearchPattern();
        criterion.set(c);
        c.m_bForward = forward ? TRUE : FALSE;
        c.m_pPage = list;
        c.m_nLastFoundOffset = 0;
        CTracePosition at =
            MakePosition(page, 0x1f, t, s, x, forward ? transaction->GetPacketCount() - 1 : 0);
        if (searcher.MatchItem(at))
            hits.emplace_back(at.GetTransferIndex(), at.GetSplitIndex(), at.GetTransactionIndex(), at.GetPacketIndex());
        else
            hits.emplace_back(-1, -1, -1, t);
    }
    return hits;
}

// Data and frame number patterns taken from a trace's own packets, so that
// they hit: the first bytes of a payload, bytes from the middle of one
// (with and without don't-care digits), a SETUP packet's data, a pattern
// longer than any payload, the frame number of an SOF; each named with
// whether it must find something.
std::vector<std::pair<SCriterionCase, bool>> TracePatternCases(CTraceStore& store)
{
    std::vector<BYTE> first, middle, setup;
    size_t longest = 0;
    int frame = -1;
    std::vector<std::vector<BYTE>> payloads;
    for (int p = 0; p < store.GetPageCount(); ++p) {
        if (!store.LoadPage(p, 2))
            continue;
        int previousPid = -1;
        CStatisticsCollection::SItemVisitor visitor;
        visitor.packet = [&](const CUSBPacket* packet, const CTracePosition&) {
            const int pid = packet->IsPacket() ? packet->GetPid() : -1;
            if (CUSBPacket::IsDataPid(pid)) {
                const CDataPattern& payload = packet->GetPayload();
                const std::vector<BYTE> bytes(payload.GetBytes(), payload.GetBytes() + payload.GetLength());
                longest = std::max(longest, bytes.size());
                if (bytes.size() >= 4)
                    payloads.push_back(bytes);
                if (previousPid == CUSBPacket::PidSetup && bytes.size() == 8 && setup.empty())
                    setup = bytes;
            }
            if (pid == CUSBPacket::PidSof && frame < 0)
                frame = packet->GetFieldValue(CUSBPacket::FieldFrame);
            previousPid = pid;
        };
        CStatisticsCollection::WalkPageItems(p, *store.GetPageTransfers(p), nullptr, nullptr, visitor);
        store.GetPage(p)->Unlock(2);
        store.ReleasePage(p);
    }
    std::vector<std::pair<SCriterionCase, bool>> cases;
    auto add = [&cases](const std::string& name, const std::string& hex, bool hits) {
        const std::string shown = hex.size() > 40 ? hex.substr(0, 16) + "..." : hex;
        cases.push_back({{name + " " + shown, [hex](CSearchPattern& c) { c.SetDataPatternHex(hex.c_str()); }}, hits});
    };
    if (!payloads.empty()) {
        const std::vector<BYTE>& a = payloads.front();
        const std::vector<BYTE>& b = payloads[payloads.size() / 2];
        const size_t mid = b.size() / 2 - 1;
        add("data at offset 0", HexOf(a.data(), 2), true);
        add("a whole payload", HexOf(a.data(), std::min<size_t>(a.size(), 64)), true);
        add("data in the middle", HexOf(b.data() + mid, 3), true);
        std::string wild = HexOf(b.data() + mid, 3);
        wild[2] = wild[3] = 'X';
        wild[5] = 'x';
        add("data with don't-care digits", wild, true);
        add("a byte in the middle", HexOf(b.data() + mid + 1, 1), true);
    }
    add("data longer than any payload", std::string(2 * (longest + 1), 'X'), false);
    if (!setup.empty()) {
        std::string hex = HexOf(setup.data(), setup.size());
        hex.replace(4, 4, "XXXX");
        add("SETUP data", hex, true);
        add("SETUP data's request", HexOf(setup.data(), 2), true);
    }
    if (frame >= 0) {
        char text[16];
        std::snprintf(text, sizeof(text), "%03X", frame);
        const std::string exact = text;
        std::snprintf(text, sizeof(text), "%03x", frame);
        const std::string lower = text;
        for (const auto& [framePattern, hits] : std::vector<std::pair<std::string, bool>>{
                 {exact, true}, {lower, true}, {exact.substr(0, 2), true}, {"X" + exact.substr(1, 1) + "X", true}}) {
            // A lambda takes a copy, not the structured binding itself.
            const std::string pattern = framePattern;
            cases.push_back({{"SOF " + pattern, [pattern](CSearchPattern& c) {
                                  c.m_bPids = TRUE;
                                  c.m_pidSlots[1] = CUSBPacket::PidSof;
                                  c.m_strFrame = pattern.c_str();
                              }},
                             hits});
        }
    }
    return cases;
}

// Every criterion finds the same items, hit after hit, forward and back, on
// pages with their flat facts and on pages without; the patterns taken from
// the trace find what they must.
void ExpectFactsMatchAsItems(CTraceStore& store, const std::string& trace)
{
    std::vector<SCriterionCase> cases = Criteria();
    const size_t fixed = cases.size();
    std::vector<bool> mustHit(fixed, false);
    for (auto& [k, hits] : TracePatternCases(store)) {
        cases.push_back(k);
        mustHit.push_back(hits);
    }
    std::vector<size_t> found(cases.size(), 0);
    CTraceSearcher searcher;
    size_t hits = 0;
    for (int p = 0; p < store.GetPageCount(); ++p) {
        ASSERT_TRUE(store.LoadPage(p, 2));
        CTransferList* list = store.GetPageTransfers(p);
        ASSERT_NE(list->GetFacts(), nullptr);
        for (bool forward : {true, false}) {
            std::vector<std::vector<std::tuple<int, int, int, int>>> withFacts, resumed;
            for (size_t i = 0; i < cases.size(); ++i) {
                withFacts.push_back(AllHits(searcher, cases[i], list, p, forward));
                if (i >= fixed)
                    resumed.push_back(ResumedHits(searcher, cases[i], list, p, forward));
            }
            list->DropFacts();
            for (size_t i = 0; i < cases.size(); ++i) {
                EXPECT_EQ(withFacts[i], AllHits(searcher, cases[i], list, p, forward))
                    << trace << ": " << cases[i].name << ", page " << p << (forward ? ", forward" : ", back");
                if (i >= fixed) {
                    EXPECT_EQ(resumed[i - fixed], ResumedHits(searcher, cases[i], list, p, forward))
                        << trace << ": " << cases[i].name << " resumed, page " << p
                        << (forward ? ", forward" : ", back");
                }
                hits += withFacts[i].size();
                found[i] += withFacts[i].size();
            }
            list->AppendFacts();
        }
        store.GetPage(p)->Unlock(2);
        store.ReleasePage(p);
    }
    EXPECT_GT(hits, 1000u) << trace;
    for (size_t i = 0; i < cases.size(); ++i) {
        if (mustHit[i]) {
            EXPECT_GT(found[i], 0u) << trace << ": " << cases[i].name << " found nothing";
        } else if (i >= fixed) {
            EXPECT_EQ(found[i], 0u) << trace << ": " << cases[i].name;
        }
    }
}

class PageFactsMatchingTest : public ::testing::TestWithParam<int>, public CStoreFixture
{
};

TEST_P(PageFactsMatchingTest, MatchingWithThePageFactsFindsWhatTheItemWalkFinds)
{
    ScriptPrecheckTrace(*this, GetParam());
    auto doc = FreshDocument();
    ExpectFactsMatchAsItems(doc->GetStore(), "trace " + std::to_string(GetParam()));
}

class FactsMatchingTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateItemPools(1); }
    void TearDown() override { ReleaseItemPools(); }
};

TEST_F(FactsMatchingTest, MatchingWithThePageFactsFindsWhatTheItemWalkFindsOnTheExampleTrace)
{
    testsupport::WithExampleTraceStore([](CTraceStore& store) { ExpectFactsMatchAsItems(store, "example"); });
}

// Packets whose data the facts do not hold as plain values (don't-care bits
// in a payload or in the fields) are left to the items: what the items
// match there is found with the facts as without them.
TEST_F(FactsMatchingTest, PacketsOfDontCareBitsAreLeftToTheItems)
{
    CTransferList list;
    // A transaction built with its default packets, as a trace holds them:
    // every field a value, none don't care.
    auto transaction = [&list](int type) {
        CUSBSplit* split = list.AddNew()->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
        split->AddTransaction(type, TRUE);
        CUSBTransaction* built = split->GetTransactionAt(0);
        for (int k = 0; k < built->GetPacketCount(); ++k) {
            CUSBPacket* packet = built->GetPacketAt(k);
            for (int id = CUSBPacket::FieldPid; id <= CUSBPacket::FieldCRC16; ++id)
                if (id != CUSBPacket::FieldData && packet->HasField(id))
                    packet->SetFieldValue(id, static_cast<DWORD>(packet->GetFieldValue(id)));
        }
        return built;
    };
    auto lonePacket = [&](int pid) {
        CUSBTransaction* sofs = transaction(CUSBTransaction::TypeSofs);
        while (sofs->GetPacketCount() > 0)
            sofs->RemovePacketAt(0);
        sofs->AddPacket(pid, TRUE);
        CUSBPacket* packet = sofs->GetPacketAt(0);
        if (packet->HasField(CUSBPacket::FieldCRC5))
            packet->SetFieldValue(CUSBPacket::FieldCRC5, 0);
        return packet;
    };
    const BYTE plain[] = {0x5E, 0xA7};
    testsupport::FirstDataPacket(transaction(CUSBTransaction::TypeAsyncOut))->GetPayload().SetBytes(plain, 2);
    testsupport::FirstDataPacket(transaction(CUSBTransaction::TypeAsyncOut))->GetPayload().SetHexText("5EXX");
    lonePacket(CUSBPacket::PidSof)->SetFieldValue(CUSBPacket::FieldFrame, 0x123);
    // Frame number text "1?0": the middle digit partly don't care.
    ASSERT_TRUE(lonePacket(CUSBPacket::PidSof)->SetFieldText(CUSBPacket::FieldFrame, "001XX000000", 5));
    // An ACK whose top PID bit is don't care: a NAK mnemonic matches it.
    ASSERT_TRUE(lonePacket(CUSBPacket::PidAck)->SetFieldText(CUSBPacket::FieldPid, "X010", 5));
    list.AppendFacts();
    ASSERT_NE(list.GetFacts(), nullptr);

    const CUSBPacket* nak = Mnemonic(CUSBPacket::PidNak, "1010");
    const std::vector<std::pair<SCriterionCase, size_t>> cases = {
        {{"data 5E12", [](CSearchPattern& c) { c.SetDataPatternHex("5E12"); }}, 1},
        // In the plain payload, and on the don't-care byte.
        {{"data A7", [](CSearchPattern& c) { c.SetDataPatternHex("A7"); }}, 2},
        {{"SOF 1?0", [](CSearchPattern& c) {
              c.m_bPids = TRUE;
              c.m_pidSlots[0] = CUSBPacket::PidSof;
              c.m_strFrame = "1?0";
          }},
         1},
        {{"SOF 123", [](CSearchPattern& c) {
              c.m_bPids = TRUE;
              c.m_pidSlots[0] = CUSBPacket::PidSof;
              c.m_strFrame = "123";
          }},
         1},
        {{"NAK mnemonic", [nak](CSearchPattern& c) {
              c.m_bMnemonics = TRUE;
              c.m_mnemonicSlots[0] = nak;
          }},
         1},
    };
    CTraceSearcher searcher;
    for (const auto& [k, expected] : cases) {
        for (bool forward : {true, false}) {
            const auto withFacts = AllHits(searcher, k, &list, 0, forward);
            list.DropFacts();
            EXPECT_EQ(withFacts, AllHits(searcher, k, &list, 0, forward)) << k.name << (forward ? ", forward" : ", back");
            EXPECT_EQ(withFacts.size(), expected) << k.name;
            list.AppendFacts();
        }
    }
    EXPECT_EQ(list.GetFacts()->packets.payloadLength[1 + list.GetFacts()->transactions.packets[1].first],
              CPageFacts::kOpaque);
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
