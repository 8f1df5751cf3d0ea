// The viewer's search over a trace of several pages: every hit in order
// forward and backward without wrapping, the pages without a candidate left
// unbuilt, hidden hits passed over, cancellation, data patterns found again
// inside one payload, and the flags of Next Search and Previous Search.
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TransferList.h"
#include "app/model/DisplaySettings.h"
#include "app/model/ItemPools.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/viewer/ViewerSearch.h"
#include "platform/MessageBox.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace capture_test;
using namespace viewersearch;

using Hit = std::tuple<int, int, int, int, int>;  // page, transfer, split, transaction, packet

Hit HitOf(const CTracePosition& p)
{
    return {p.GetPage(), p.GetTransferIndex(), p.GetSplitIndex(), p.GetTransactionIndex(), p.GetPacketIndex()};
}

// A view over the engine that records what the search did to it.
class RecordingView : public CEngineSearchView
{
public:
    using CEngineSearchView::CEngineSearchView;
    int noMatch = 0;
    std::vector<Hit> shown;
    int betweenPages = 0;
    int cancelAfterPages = -1;  // cancels once this many pages were passed
    std::function<bool(const CTracePosition&)> hidden;

    void ReportNoMatch() override { ++noMatch; }
    void ShowHit(const CTracePosition& position, int) override { shown.push_back(HitOf(position)); }
    void BetweenPages() override { ++betweenPages; }
    bool IsCancelled() override { return cancelAfterPages >= 0 && betweenPages >= cancelAfterPages; }
    bool IsPositionHidden(const CTracePosition& position) override { return hidden && hidden(position); }
};

// A view whose filtered view numbers its pages from 1000: a position of the
// view lies 1000 pages after the same item of the whole trace.
class ShiftedView : public RecordingView
{
public:
    using RecordingView::RecordingView;
    static constexpr int kShift = 1000;
    bool filterActive = true;
    int toWhole = 0;
    int toView = 0;
    bool IsFilterActive() override { return filterActive; }
    void ToWholeTrace(CTracePosition& position) override
    {
        ++toWhole;
        if (filterActive)
            position.SetPage(position.GetPage() - kShift);
    }
    void ToFilteredView(CTracePosition& position) override
    {
        ++toView;
        position.SetPage(position.GetPage() + kShift);
    }
};

// A view with what the warnings read set by the test.
class WarningView : public RecordingView
{
public:
    using RecordingView::RecordingView;
    bool engine = true;
    bool saved = true;
    bool effective = true;
    bool filteringOn = true;
    int switchedOff = 0;
    bool HasEngine() override { return engine; }
    bool IsTraceSaved() override { return saved; }
    bool IsFilterEffective() override { return effective; }
    bool IsFilteringOn() override { return filteringOn; }
    void SwitchFilteringOff() override
    {
        ++switchedOff;
        filteringOn = false;
    }
};

class ViewerSearchTest : public ::testing::Test, public CStoreFixture
{
protected:
    // Full-speed frames of IN transactions to address 3 and OUT with data
    // to address 5; a STALL from address 0x2A only in the frames listed.
    void Open(int frames, std::vector<int> stallFrames, size_t perPage)
    {
        CCaptureBuilder& b = m_script;
        b.SetPort(1);
        for (int f = 0; f < frames; ++f) {
            b.Sof(f & 0x7FF, kFull);
            b.Transaction(kIn, 3, 1, kNak, kFull);
            b.Transaction(kOut, 5, 2, (f & 1) ? kData1 : kData0,
                          {static_cast<BYTE>(f), 0xCA, 0xFE, 0xCA, 0xFE}, kAck, kFull);
            for (int s : stallFrames)
                if (s == f)
                    b.Transaction(kIn, 0x2A, 1, kStall, kFull);
            b.Wait(50);
        }
        b.Finish();
        Place(perPage);
        m_doc = FreshDocument();
        Engine().SetViewFilter(&m_filter);
        Engine().SetDisplaySettings(&m_settings);
        // The pages' summaries as the capture leaves them, then every page
        // out of memory again.
        CTraceStore& store = m_doc->GetStore();
        for (int p = 0; p < store.GetPageCount(); ++p) {
            ASSERT_TRUE(store.LoadPage(p, 2));
            store.ComputePageStatistics(p);
            store.RefreshPageSummary(p);
            store.GetPage(p)->Unlock(2);
            store.ReleasePage(p);
        }
    }
    CTraceEngine& Engine() { return m_doc->GetEngine(); }

    // Every packet of a PID in tree order, by brute force over the pages.
    std::vector<Hit> AllPackets(int pid)
    {
        std::vector<Hit> hits;
        for (int p = 0; p < Engine().GetPageCount(); ++p) {
            CTransferList* list = Engine().GetPageTransfers(p, CTraceEngine::HoldBrowse, TRUE);
            for (int t = 0; list && t < list->GetCount(); ++t) {
                const CUSBTransfer* transfer = list->GetAt(t);
                for (int s = 0; s < transfer->GetSplitCount(); ++s) {
                    const CUSBSplit* split = transfer->GetSplitAt(s);
                    for (int x = 0; x < split->GetTransactionCount(); ++x) {
                        const CUSBTransaction* tr = split->GetTransactionAt(x);
                        for (int k = 0; k < tr->GetPacketCount(); ++k)
                            if (tr->GetPacketAt(k)->IsPacket() && tr->GetPacketAt(k)->GetPid() == pid)
                                hits.emplace_back(p, t, s, x, k);
                    }
                }
            }
            Engine().ReleasePage(p, CTraceEngine::HoldBrowse);
        }
        return hits;
    }

    int LoadedPages()
    {
        int n = 0;
        for (int p = 0; p < Engine().GetPageCount(); ++p)
            n += m_doc->GetStore().GetPage(p)->GetTransfers() ? 1 : 0;
        return n;
    }

    static void AskForPid(CSearchPattern& criterion, int pid, bool forward = true)
    {
        criterion.m_bPids = TRUE;
        criterion.m_pidSlots[0] = pid;
        criterion.m_bForward = forward ? TRUE : FALSE;
    }

    CSplitsFilterData m_filter;
    CDisplaySettings m_settings;
    std::unique_ptr<CTransfersDoc> m_doc;
};

TEST_F(ViewerSearchTest, VisitsEveryHitInOrderBothWaysWithoutWrapping)
{
    Open(300, {}, 400);
    ASSERT_GT(Engine().GetPageCount(), 3);
    const std::vector<Hit> expected = AllPackets(CUSBPacket::PidIn);
    ASSERT_EQ(expected.size(), 300u);

    RecordingView view(Engine(), 15);
    CViewerSearch search(view);
    AskForPid(search.GetDialogCriterion(), CUSBPacket::PidIn);
    EXPECT_EQ(search.OnNextKey(), -1) << "F3 does nothing before the first search";
    EXPECT_EQ(search.Start(kFromEnd, nullptr, nullptr, nullptr), kFoundForward);
    EXPECT_TRUE(search.IsNextEnabled());
    EXPECT_FALSE(search.IsPreviousEnabled());
    while (search.OnNextKey() == kFoundForward) {
    }
    EXPECT_EQ(view.shown, expected);
    EXPECT_EQ(view.noMatch, 1);
    EXPECT_FALSE(search.IsNextEnabled());
    EXPECT_EQ(search.GetSearchPosition().GetPage(), Engine().GetPageCount() - 1)
        << "the walk ends on the last page, not back at the first";

    // Backward from the end of the trace: the same hits in reverse.
    RecordingView back(Engine(), 15);
    CViewerSearch backward(back);
    AskForPid(backward.GetDialogCriterion(), CUSBPacket::PidIn, false);
    EXPECT_EQ(backward.Start(kFromEnd, nullptr, nullptr, nullptr), kFoundBackward);
    while (backward.Previous() == kFoundBackward) {
    }
    EXPECT_EQ(back.shown, std::vector<Hit>(expected.rbegin(), expected.rend()));
    EXPECT_TRUE(backward.GetSearcher().m_bBeginningReached);
    EXPECT_FALSE(backward.IsPreviousEnabled());
}

TEST_F(ViewerSearchTest, PagesWithoutACandidateAreNotBuilt)
{
    Open(300, {290}, 400);
    const int pages = Engine().GetPageCount();
    ASSERT_EQ(LoadedPages(), 0);
    RecordingView view(Engine(), 15);
    CViewerSearch search(view);
    AskForPid(search.GetDialogCriterion(), CUSBPacket::PidStall);
    EXPECT_EQ(search.Start(kFromEnd, nullptr, nullptr, nullptr), kFoundForward);
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0], AllPackets(CUSBPacket::PidStall).at(0));
    EXPECT_EQ(search.GetPagesSearched(), 1);
    ASSERT_GT(pages, 10);
    EXPECT_LE(LoadedPages(), 1);
    EXPECT_EQ(search.Next(), kNothingForward);
    EXPECT_EQ(view.noMatch, 1);
}

TEST_F(ViewerSearchTest, AddressTextNarrowsTheTokens)
{
    Open(40, {5, 30}, 400);
    RecordingView view(Engine(), 15);
    CViewerSearch search(view);
    CSearchPattern& c = search.GetDialogCriterion();
    AskForPid(c, CUSBPacket::PidIn);
    c.m_strAddress = "2X";  // only 0x20 to 0x2F: the stalled IN tokens
    EXPECT_EQ(search.Start(kFromEnd, nullptr, nullptr, nullptr), kFoundForward);
    EXPECT_EQ(search.Next(), kFoundForward);
    EXPECT_EQ(search.Next(), kNothingForward);
    ASSERT_EQ(view.shown.size(), 2u);
    const std::vector<Hit> stalls = AllPackets(CUSBPacket::PidStall);
    ASSERT_EQ(stalls.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // The token just before its stall handshake.
        Hit token = stalls[static_cast<size_t>(i)];
        std::get<4>(token) -= 1;
        EXPECT_EQ(view.shown[static_cast<size_t>(i)], token);
    }
}

TEST_F(ViewerSearchTest, HiddenHitsArePassedOver)
{
    Open(60, {}, 400);
    const std::vector<Hit> all = AllPackets(CUSBPacket::PidIn);
    RecordingView view(Engine(), 15);
    // The view hides the first three hits.
    view.hidden = [&](const CTracePosition& p) {
        const Hit h = HitOf(p);
        return h == all[0] || h == all[1] || h == all[2];
    };
    CViewerSearch search(view);
    AskForPid(search.GetDialogCriterion(), CUSBPacket::PidIn);
    EXPECT_EQ(search.Start(kFromEnd, nullptr, nullptr, nullptr), kFoundForward);
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0], all[3]);
}

TEST_F(ViewerSearchTest, CancelLeavesTheFlagsAsTheyWere)
{
    Open(300, {299}, 400);
    RecordingView view(Engine(), 15);
    CViewerSearch search(view);
    AskForPid(search.GetDialogCriterion(), CUSBPacket::PidIn);
    ASSERT_EQ(search.Start(kFromEnd, nullptr, nullptr, nullptr), kFoundForward);
    const bool next = search.IsNextEnabled();
    const bool previous = search.IsPreviousEnabled();
    // Now a pattern no payload holds, so that every page is walked; the
    // user cancels after the second page.
    CSearchPattern& criterion = search.GetSearcher().GetCriterion();
    criterion.m_bPids = FALSE;
    criterion.SetDataPatternHex("0102030405");
    view.cancelAfterPages = view.betweenPages + 2;
    view.shown.clear();
    EXPECT_EQ(search.Next(), kCancelled);
    EXPECT_TRUE(view.shown.empty());
    EXPECT_EQ(view.noMatch, 0);
    EXPECT_EQ(search.IsNextEnabled(), next);
    EXPECT_EQ(search.IsPreviousEnabled(), previous);
}

TEST_F(ViewerSearchTest, DataPatternFoundAgainInTheSamePayload)
{
    Open(20, {}, 400);
    RecordingView view(Engine(), 15);
    CViewerSearch search(view);
    // CA FE occurs twice in every OUT payload (offsets 1 and 3).
    EXPECT_EQ(search.StartDataPattern("CAFE", 0), kFoundForward);
    EXPECT_EQ(search.GetSearcher().GetCriterion().m_nLastFoundOffset, 1);
    EXPECT_FALSE(search.IsPreviousEnabled());
    EXPECT_TRUE(search.IsNextEnabled());
    EXPECT_EQ(search.Next(), kFoundForward);
    EXPECT_EQ(search.GetSearcher().GetCriterion().m_nLastFoundOffset, 3);
    EXPECT_EQ(search.Next(), kFoundForward);
    EXPECT_EQ(search.GetSearcher().GetCriterion().m_nLastFoundOffset, 1);
    ASSERT_EQ(view.shown.size(), 3u);
    EXPECT_EQ(view.shown[0], view.shown[1]);
    EXPECT_NE(view.shown[1], view.shown[2]);
    EXPECT_TRUE(search.IsPreviousEnabled());

    // A pattern with a don't-care digit.
    RecordingView masked(Engine(), 15);
    CViewerSearch other(masked);
    EXPECT_EQ(other.StartDataPattern("XAFE", 0), kFoundForward);
    EXPECT_EQ(other.GetSearcher().GetCriterion().m_nLastFoundOffset, 1);
    EXPECT_EQ(other.StartDataPattern("0102", 0), kNothingForward);
    EXPECT_EQ(masked.noMatch, 1);
}

TEST_F(ViewerSearchTest, SearchFromTheXCursor)
{
    Open(60, {}, 400);
    const std::vector<Hit> all = AllPackets(CUSBPacket::PidIn);
    RecordingView view(Engine(), 15);
    CViewerSearch search(view);
    AskForPid(search.GetDialogCriterion(), CUSBPacket::PidIn);
    const Hit& from = all[10];
    CTracePosition x = MakePosition(std::get<0>(from), 15, std::get<1>(from), std::get<2>(from), std::get<3>(from),
                                    std::get<4>(from));
    EXPECT_EQ(search.Start(kFromX, nullptr, &x, nullptr), kFoundForward);
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0], all[11]) << "the cursor's own item is not reported";
    EXPECT_TRUE(search.IsNextEnabled());
    EXPECT_TRUE(search.IsPreviousEnabled()) << "a search from a cursor can go back";
    // No Y cursor: nothing to start from.
    EXPECT_EQ(search.Start(kFromY, nullptr, &x, nullptr), kNothingForward);
}

TEST_F(ViewerSearchTest, FilteredSamplesWarningAndItsAnswers)
{
    Open(20, {}, 400);
    struct SCase
    {
        const char* what;
        bool engine, effective, filteringOn;
        int answer;  // 0: no box expected
        int result;
        int switchedOff;
    };
    const SCase cases[] = {
        {"no filter in effect", true, false, true, 0, kFoundForward, 0},
        {"filtering switched off", true, true, false, 0, kFoundForward, 0},
        {"no engine behind the view", false, true, true, 0, kFoundForward, 0},
        {"No: search with the filter", true, true, true, IDNO, kFoundForward, 0},
        {"Yes: filtering off, then search", true, true, true, IDYES, kFoundForward, 1},
        {"Cancel: nothing searched", true, true, true, IDCANCEL, kCancelled, 0},
    };
    for (const SCase& c : cases) {
        for (bool dataPattern : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (dataPattern ? " (data pattern)" : " (search)"));
            WarningView view(Engine(), 15);
            view.engine = c.engine;
            view.effective = c.effective;
            view.filteringOn = c.filteringOn;
            CViewerSearch search(view);
            AskForPid(search.GetDialogCriterion(), CUSBPacket::PidIn);
            platform::ScriptedMessageBoxes boxes;
            if (c.answer)
                boxes.Answer(c.answer);
            const int result = dataPattern ? search.StartDataPattern("CAFE", 2)
                                           : search.Start(kFromEnd, nullptr, nullptr, nullptr);
            EXPECT_EQ(result, c.result);
            ASSERT_EQ(boxes.Count(), c.answer ? 1u : 0u);
            if (c.answer) {
                EXPECT_EQ(boxes.Last().text, kFilteredSamplesText);
                EXPECT_EQ(boxes.Last().caption, "Warning");
                EXPECT_EQ(boxes.Last().buttons(), MB_YESNOCANCEL);
                EXPECT_EQ(boxes.Last().icon(), MB_ICONQUESTION);
            }
            EXPECT_EQ(view.switchedOff, c.switchedOff);
            EXPECT_EQ(view.shown.empty(), c.result == kCancelled);
        }
    }

    // Over the engine. While the trace's inventory is unknown, any hidden
    // item counts (a hidden column does not). (The statistics of the pages
    // read from the board, which would answer for it, are dropped.)
    m_doc->GetStatistics().RemoveAll();
    CEngineSearchView plain(Engine(), 15);
    EXPECT_FALSE(plain.IsFilterEffective());
    m_filter.SetFieldHidden(27, TRUE);
    EXPECT_FALSE(plain.IsFilterEffective()) << "the idle-time column hides no item";
    m_filter.SetHideKeepAlives(TRUE);
    EXPECT_TRUE(plain.IsFilterEffective());
    // Known: only what the trace holds counts.
    m_doc->GetInventory().SetPageCount(Engine().GetPageCount());
    for (int p = 0; p < Engine().GetPageCount(); ++p)
        m_doc->GetInventory().MergePageSummary(m_doc->GetStore().GetPage(p)->GetSummary());
    EXPECT_FALSE(plain.IsFilterEffective()) << "the trace holds no keep-alive";
    m_filter.SetHideSOFs(TRUE);
    Engine().SetFilterDirty(TRUE);
    EXPECT_TRUE(plain.IsFilterEffective());
    EXPECT_TRUE(plain.IsFilteringOn());
    m_settings.m_nViewerFiltering = 0;
    EXPECT_FALSE(plain.IsFilteringOn());
}

TEST_F(ViewerSearchTest, TheAnalyzersSearchRefusesAPatternItCannotTake)
{
    Open(20, {}, 400);
    const CString tooLong(std::string(1026 * 2, 'A').c_str());
    WarningView view(Engine(), 15);
    view.effective = false;
    view.saved = false;
    CViewerSearch search(view);
    platform::ScriptedMessageBoxes boxes;
    EXPECT_EQ(search.StartDataPattern(tooLong, 2), kCancelled);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Required packet count for checked search items\n is more than 8 packet.");
    EXPECT_EQ(boxes.Last().icon(), MB_ICONEXCLAMATION);
    EXPECT_EQ(view.noMatch, 0) << "refused, not searched";
    EXPECT_FALSE(search.IsPreviousEnabled());
    // A pattern that fits is searched.
    EXPECT_EQ(search.StartDataPattern("CAFE", 2), kFoundForward);
    EXPECT_EQ(boxes.Count(), 1u);
    // A saved trace is searched by the program whatever the length.
    view.saved = true;
    EXPECT_EQ(search.StartDataPattern(tooLong, 2), kNothingForward);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(view.noMatch, 1);
}

TEST_F(ViewerSearchTest, ViewPositionsAreConvertedOnceAndHitsShownInTheFilteredView)
{
    Open(60, {}, 400);
    std::vector<Hit> all = AllPackets(CUSBPacket::PidIn);
    auto inView = [](Hit h) {
        std::get<0>(h) += ShiftedView::kShift;
        return h;
    };

    // From the X cursor, a position of the filtered view.
    ShiftedView view(Engine(), 15);
    CViewerSearch search(view);
    AskForPid(search.GetDialogCriterion(), CUSBPacket::PidIn);
    const Hit from = inView(all[10]);
    CTracePosition x = MakePosition(std::get<0>(from), 15, std::get<1>(from), std::get<2>(from), std::get<3>(from),
                                    std::get<4>(from));
    ASSERT_EQ(search.Start(kFromX, nullptr, &x, nullptr), kFoundForward);
    EXPECT_EQ(search.Next(), kFoundForward);
    EXPECT_EQ(search.Previous(), kFoundBackward);
    EXPECT_EQ(view.shown, std::vector<Hit>({inView(all[11]), inView(all[12]), inView(all[11])}));
    EXPECT_EQ(view.toWhole, 3) << "the cursor and each hit shown, converted once each";
    EXPECT_TRUE(search.IsViewPosition());
    EXPECT_FALSE(search.BeganFiltered());

    // Backward from the end while filtered: the search's own position is a
    // whole-trace one from the start.
    ShiftedView back(Engine(), 15);
    CViewerSearch backward(back);
    AskForPid(backward.GetDialogCriterion(), CUSBPacket::PidIn, false);
    ASSERT_EQ(backward.Start(kFromEnd, nullptr, nullptr, nullptr), kFoundBackward);
    EXPECT_TRUE(backward.BeganFiltered());
    EXPECT_EQ(back.toWhole, 0);
    ASSERT_EQ(back.shown.size(), 1u);
    EXPECT_EQ(back.shown[0], inView(all.back()));

    // A data-pattern search starts at the trace's first page, not at a
    // page of the view; after "No match found" the position is the
    // search's own again.
    ShiftedView data(Engine(), 15);
    CViewerSearch pattern(data);
    ASSERT_EQ(pattern.StartDataPattern("CAFE", 2), kFoundForward);
    EXPECT_EQ(data.toWhole, 0);
    EXPECT_EQ(std::get<0>(data.shown.at(0)), ShiftedView::kShift);
    while (pattern.Next() == kFoundForward) {
    }
    EXPECT_EQ(data.noMatch, 1);
    EXPECT_FALSE(pattern.IsViewPosition());
    const int converted = data.toWhole;
    EXPECT_EQ(pattern.Previous(), kFoundBackward);
    EXPECT_EQ(data.toWhole, converted);

    // Without the filtered view nothing is shifted.
    ShiftedView whole(Engine(), 15);
    whole.filterActive = false;
    CViewerSearch unfiltered(whole);
    AskForPid(unfiltered.GetDialogCriterion(), CUSBPacket::PidIn);
    ASSERT_EQ(unfiltered.Start(kFromEnd, nullptr, nullptr, nullptr), kFoundForward);
    EXPECT_EQ(whole.shown, std::vector<Hit>({all[0]}));
    EXPECT_EQ(whole.toView, 0);
}

} // namespace

// The search that tests the pages ahead a window at a time on the store's
// walk, over a sample file on disk (so that worker threads build them),
// against the page-by-page search on the same trace.
class WalkedSearchTest : public ViewerSearchTest
{
protected:
    void SetUp() override { CreateItemPools(1); }
    void TearDown() override
    {
        m_doc.reset();
        m_disk.Close();
        std::remove(m_path.c_str());
        ReleaseItemPools();
    }

    // Open, then the trace saved and read back from a file on disk.
    void OpenOnDisk(int frames)
    {
        Open(frames, {}, 400);
        const DWORD table = *m_doc->GetNavigator().GetNextFreeDataOffset();
        ASSERT_TRUE(m_doc->GetStore().WritePageTable(table, nullptr));
        m_doc.reset();
        m_path = (std::filesystem::temp_directory_path() /
                  ("ostrelva-search-" + std::to_string(getpid()) + ".smp"))
                     .string();
        const std::vector<BYTE> bytes = FileBytes();
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(m_disk.Open(m_path.c_str(), CFile::modeReadWrite));
        m_doc = std::make_unique<CTransfersDoc>();
        m_doc->SetSampleFile(&m_disk);
        ASSERT_TRUE(m_doc->GetStore().ReadPageTable(table, nullptr));
        Engine().SetViewFilter(&m_filter);
        Engine().SetDisplaySettings(&m_settings);
    }

    // What a user sees of a search run to its end: every step's result,
    // hit, flags and where the search stands, the pages it built.
    struct SRun
    {
        std::vector<std::tuple<int, Hit, bool, bool, Hit, int>> steps;
        int noMatch = 0;
        bool beginningReached = false;
        int pagesSearched = 0;
    };
    SRun Run(int threads, const CString& pattern, bool forward, const std::function<bool(const Hit&)>& hidden = {},
             int windowPackets = 0)
    {
        // Every page out of memory, as a fresh search finds them.
        for (int p = 0; p < Engine().GetPageCount(); ++p)
            m_doc->GetStore().ReleasePage(p);
        Engine().ReleaseSearchPage();
        Engine().SetSearchThreads(threads);
        Engine().SetSearchWindowPackets(windowPackets);
        RecordingView view(Engine(), 15);
        if (hidden)
            view.hidden = [&](const CTracePosition& p) { return hidden(HitOf(p)); };
        CViewerSearch search(view);
        CSearchPattern& criterion = search.GetDialogCriterion();
        criterion.SetDataPatternHex(pattern);
        criterion.m_bForward = forward ? TRUE : FALSE;
        SRun run;
        int result = search.Start(kFromEnd, nullptr, nullptr, nullptr);
        for (;;) {
            run.pagesSearched += search.GetPagesSearched();
            run.steps.emplace_back(result, view.shown.empty() ? Hit{} : view.shown.back(), search.IsNextEnabled(),
                                   search.IsPreviousEnabled(), HitOf(search.GetSearchPosition()),
                                   search.GetSearcher().GetCriterion().m_nLastFoundOffset);
            if (result != kFoundForward && result != kFoundBackward)
                break;
            result = forward ? search.Next() : search.Previous();
        }
        run.noMatch = view.noMatch;
        run.beginningReached = search.GetSearcher().m_bBeginningReached != FALSE;
        return run;
    }

    std::string m_path;
    CFile m_disk;
};

TEST_F(WalkedSearchTest, FindsThePageByPageHitsBothWaysOnAnyThreads)
{
    // The OUT payloads start with the frame's low byte: 10 CA FE in frames
    // 16, 272 and 528, pages apart, with data packets on every page between.
    OpenOnDisk(600);
    ASSERT_GT(Engine().GetPageCount(), 8);
    const std::function<bool(const Hit&)> none;
    for (bool forward : {true, false}) {
        const SRun serial = Run(CTraceEngine::kSearchPageByPage, "10CAFE", forward);
        ASSERT_EQ(serial.steps.size(), 4u) << "three hits, then the end";
        const Hit first = std::get<1>(serial.steps[0]);
        const auto hideFirst = [first](const Hit& h) { return h == first; };
        const SRun serialHidden = Run(CTraceEngine::kSearchPageByPage, "10CAFE", forward, hideFirst);
        ASSERT_EQ(serialHidden.steps.size(), 3u);
        const SRun serialAbsent = Run(CTraceEngine::kSearchPageByPage, "0102CAFE", forward);
        // Whole pages a window, and windows of a few packets.
        for (auto [threads, window] : {std::pair{1, 0}, std::pair{3, 0}, std::pair{3, 7}}) {
            SCOPED_TRACE(testing::Message() << (forward ? "forward" : "backward") << ", threads " << threads
                                            << ", window " << window);
            const SRun walked = Run(threads, "10CAFE", forward, none, window);
            EXPECT_EQ(walked.steps, serial.steps);
            EXPECT_EQ(walked.noMatch, serial.noMatch);
            EXPECT_EQ(walked.beginningReached, serial.beginningReached);
            EXPECT_LT(walked.pagesSearched, serial.pagesSearched) << "pages without a match are not built whole";
            const SRun hidden = Run(threads, "10CAFE", forward, hideFirst, window);
            EXPECT_EQ(hidden.steps, serialHidden.steps);
            const SRun absent = Run(threads, "0102CAFE", forward, none, window);
            EXPECT_EQ(absent.steps, serialAbsent.steps);
            EXPECT_EQ(absent.noMatch, 1);
            EXPECT_EQ(absent.beginningReached, serialAbsent.beginningReached);
            EXPECT_EQ(absent.pagesSearched, 1) << "only the last page is searched whole";
        }
    }
}

TEST_F(WalkedSearchTest, CancelWhileThePagesAheadAreWalked)
{
    OpenOnDisk(600);
    Engine().SetSearchThreads(1);
    RecordingView view(Engine(), 15);
    view.cancelAfterPages = 1;
    CViewerSearch search(view);
    EXPECT_EQ(search.StartDataPattern("0102CAFE", 0), kCancelled);
    EXPECT_EQ(view.noMatch, 0);
    EXPECT_TRUE(view.shown.empty());
    EXPECT_EQ(search.GetPagesSearched(), 0);
}

// One criterion and the plain filter that picks what it asks for, row by
// row (a transfer, split, transaction or packet row of the trace).
struct SRowFilter
{
    const char* name;
    std::function<void(CSearchPattern&)> ask;
    std::function<bool(const CUSBSplit*)> split;
    std::function<bool(const CUSBTransaction*)> transaction;
    std::function<bool(const CUSBPacket*)> packet;
};

class NextMatchTest : public ViewerSearchTest
{
protected:
    // The benchmarks' mixed traffic: control transfers, bulk with PING and
    // NYET, splits, SOFs, isochronous data and events, over many pages.
    void OpenTraffic()
    {
        ScriptTraffic(m_script, 40000, 7);
        Place(2500);
        m_doc = FreshDocument();
        Engine().SetViewFilter(&m_filter);
        Engine().SetDisplaySettings(&m_settings);
        CTraceStore& store = m_doc->GetStore();
        for (int p = 0; p < store.GetPageCount(); ++p) {
            ASSERT_TRUE(store.LoadPage(p, 2));
            store.ComputePageStatistics(p);
            store.RefreshPageSummary(p);
            store.GetPage(p)->Unlock(2);
            store.ReleasePage(p);
        }
    }

    // Every row the filter picks, in trace order, by brute force.
    std::vector<Hit> Picked(const SRowFilter& f)
    {
        std::vector<Hit> hits;
        for (int p = 0; p < Engine().GetPageCount(); ++p) {
            CTransferList* list = Engine().GetPageTransfers(p, CTraceEngine::HoldBrowse, TRUE);
            for (int t = 0; list && t < list->GetCount(); ++t) {
                const CUSBTransfer* transfer = list->GetAt(t);
                for (int s = 0; s < transfer->GetSplitCount(); ++s) {
                    const CUSBSplit* split = transfer->GetSplitAt(s);
                    if (f.split && f.split(split))
                        hits.emplace_back(p, t, s, -1, -1);
                    for (int x = 0; x < split->GetTransactionCount(); ++x) {
                        const CUSBTransaction* tr = split->GetTransactionAt(x);
                        if (f.transaction && f.transaction(tr))
                            hits.emplace_back(p, t, s, x, -1);
                        for (int k = 0; k < tr->GetPacketCount(); ++k)
                            if (f.packet && f.packet(tr->GetPacketAt(k)))
                                hits.emplace_back(p, t, s, x, k);
                    }
                }
            }
            Engine().ReleasePage(p, CTraceEngine::HoldBrowse);
        }
        return hits;
    }
};

TEST_F(NextMatchTest, NextMatchFromTheStartReportsWhatAPlainFilterPicksInOrder)
{
    OpenTraffic();
    ASSERT_GT(Engine().GetPageCount(), 5);
    auto pidIs = [](std::vector<int> pids) {
        return [pids](const CUSBPacket* p) {
            return p->IsPacket() && std::find(pids.begin(), pids.end(), p->GetPid()) != pids.end();
        };
    };
    auto typeIs = [](std::vector<int> types) {
        return [types](const CUSBTransaction* x) {
            return std::find(types.begin(), types.end(), x->GetType()) != types.end();
        };
    };
    const std::vector<SRowFilter> filters = {
        {"handshakes", [](CSearchPattern& c) {
             c.m_bPids = TRUE;
             c.m_pidSlots = {CUSBPacket::PidAck, CUSBPacket::PidNak, CUSBPacket::PidStall, CUSBPacket::PidNyet,
                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
         },
         {}, {}, pidIs({CUSBPacket::PidAck, CUSBPacket::PidNak, CUSBPacket::PidStall, CUSBPacket::PidNyet})},
        {"data packets at full speed", [](CSearchPattern& c) {
             c.m_bPids = TRUE;
             c.m_pidSlots[0] = CUSBPacket::PidData0;
             c.m_pidSlots[1] = CUSBPacket::PidData1;
             c.m_speeds = {FALSE, TRUE, FALSE};
         },
         {}, {},
         [&](const CUSBPacket* p) {
             return pidIs({CUSBPacket::PidData0, CUSBPacket::PidData1})(p) && p->GetSpeed() == 1;
         }},
        {"IN and OUT transactions", [](CSearchPattern& c) {
             c.m_bTransactionTypes = TRUE;
             c.m_transactionTypeSlots[0] = 0;
             c.m_transactionTypeSlots[1] = 1;
         },
         {}, typeIs({0, 1}), {}},
        {"SETUP transactions and their tokens", [](CSearchPattern& c) {
             c.m_bTransactionTypes = TRUE;
             c.m_transactionTypeSlots[0] = 4;
             c.m_bPids = TRUE;
             c.m_pidSlots[0] = CUSBPacket::PidSetup;
         },
         {}, typeIs({4}), pidIs({CUSBPacket::PidSetup})},
        {"splits", [](CSearchPattern& c) {
             c.m_bSplitTypes = TRUE;
             c.m_splitTypeSlots = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10};
         },
         [](const CUSBSplit* s) { return s->GetType() != 9 && s->GetType() <= 10; }, {}, {}},
    };
    for (const SRowFilter& f : filters) {
        const std::vector<Hit> expected = Picked(f);
        ASSERT_FALSE(expected.empty()) << f.name;
        RecordingView view(Engine(), 15);
        CViewerSearch search(view);
        CSearchPattern& c = search.GetDialogCriterion();
        f.ask(c);
        int result = search.Start(kFromEnd, nullptr, nullptr, nullptr);
        while (result == kFoundForward)
            result = search.Next();
        EXPECT_EQ(result, kNothingForward) << f.name;
        EXPECT_EQ(view.noMatch, 1) << f.name;
        EXPECT_EQ(view.shown.size(), expected.size()) << f.name;
        EXPECT_TRUE(view.shown == expected) << f.name;
    }
}
