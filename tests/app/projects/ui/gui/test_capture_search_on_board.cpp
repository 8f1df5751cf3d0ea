// A capture searched by the board that recorded it, the way a user gets
// there: Easy Mode, Alt+F1, Run and Stop against the simulated board, then
// Ctrl+R in the fresh trace, a packet chosen with a click and OK. The board
// answers its scans through its status and result registers; what the
// program sent is read back from the board's access log.
#include "app/controls/CheckControls.h"
#include "app/projects/capture/AnalCapDoc.h"
#include "app/projects/capture/EasyCaptureRun.h"
#include "app/model/SearchPattern.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/RunEngine.h"
#include "app/search/FilteringChoices.h"
#include "app/search/FilteringDlg.h"
#include "app/search/SearchDlg.h"
#include "app/projects/ui/AnalCapFormView.h"
#include "app/shell/OstrelvaApp.h"
#include "app/controls/SearchProgressDlg.h"
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TracePage.h"
#include "app/viewer/TraceViewMenus.h"
#include "platform/MessageBox.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"
#include "app/shell/CaptureBoardFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using boardrun::CaptureBoard;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;
using Lines = std::vector<std::string>;

class EasyCaptureSearchOnBoard : public testsupport::CScriptedShellTest
{
protected:
    COstrelvaApp& App() { return *m_app->GetApplication(); }

    // Easy Mode, Alt+F1, and the new project's window once it is drawn.
    CAnalCapFormView* NewProject()
    {
        if (!ChooseMenu(m_frame, {"Configuration", "Easy Mode"}))
            return nullptr;
        m_frame->Raise();
        m_frame->SetFocus();
        PumpFor(150);
        wxUIActionSimulator().Char(WXK_F1, wxMOD_ALT);
        CAnalCapFormView* view = nullptr;
        PumpUntil([&] {
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (dynamic_cast<CAnalCapDoc*>(doc))
                    view = dynamic_cast<CAnalCapFormView*>(doc->GetFirstView());
            return view && view->GetPanel() && view->GetPanel()->IsShownOnScreen() &&
                   view->GetPanel()->GetClientSize().y > 100;
        });
        PumpFor(300);
        return view;
    }
    void TypeInto(wxTextCtrl* field, const std::string& text)
    {
        ClickControl(field);
        PumpUntil([&] { return wxWindow::FindFocus() == field; });
        field->SelectAll();
        wxUIActionSimulator().Text(text.c_str());
        PumpFor(200);
    }
    CTransfersDoc* TraceOf(const fs::path& path)
    {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* trace = dynamic_cast<CTransfersDoc*>(doc))
                if (doc->GetFilename() == wxString::FromUTF8(path.string()))
                    return trace;
        return nullptr;
    }

    // Run, then Stop while the board still records: the capture is opened
    // and saved as the run's sample file. The board's capture run is then
    // disarmed, so that command 180 starts the scans the test answers.
    CTransfersDoc* RunAndStop(CaptureBoard& board, const fs::path& output)
    {
        boardrun::InstallBitstreams(App());
        board.Board().Core().Edit([](boardsim::CoreSpec& s) { s.captureRun.statusReads = 1000000; });
        CAnalCapFormView* view = NewProject();
        if (!view)
            return nullptr;
        CAnalCapSettings& settings = view->GetProject()->GetSettings();
        settings.m_bWholeMemory = TRUE;
        settings.m_dwSampleCount = static_cast<DWORD>(board.RecordCount());
        settings.m_dwPreTrigger = 0;
        TypeInto(dynamic_cast<wxTextCtrl*>(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_PROTOCOL_FILE)),
                 output.string());
        auto* run = dynamic_cast<wxButton*>(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
        ClickControl(run);
        if (!PumpUntil([&] { return run->GetLabel() == "&Stop"; }))
            return nullptr;
        PumpFor(300);
        ClickControl(run);
        CTransfersDoc* trace = nullptr;
        if (!PumpUntil([&] { return (trace = TraceOf(output)) != nullptr && !trace->IsModified(); }))
            return nullptr;
        board.Board().Core().Edit([](boardsim::CoreSpec& s) { s.captureRun.armed = false; });
        m_view = dynamic_cast<CTransfersView*>(trace->GetFirstView());
        PumpFor(300);
        return trace;
    }

    CTraceViewerPane* Pane() const { return m_view ? m_view->GetPane() : nullptr; }

    // The board ends its next scans with a hit at the record address (it
    // reports the address plus one, bits 30 and 31 set), or never ends them.
    static void AnswerScan(CaptureBoard& board, std::uint32_t address)
    {
        boardsim::BoardCore& core = board.Board().Core();
        core.Edit([](boardsim::CoreSpec& s) { s.status = static_cast<std::uint8_t>(s.status | 0x02); });
        core.QueueReads(4, 138, {0x10});
        const std::uint32_t value = (address + 1) | 0xC0000000u;
        for (int i = 0; i < 4; ++i)
            core.QueueReads(4, 160 + static_cast<std::uint32_t>(i), {static_cast<std::uint8_t>(value >> (8 * i))});
    }
    static void AnswerNoHit(CaptureBoard& board)
    {
        boardsim::BoardCore& core = board.Board().Core();
        core.Edit([](boardsim::CoreSpec& s) { s.status = static_cast<std::uint8_t>(s.status | 0x02); });
        core.QueueReads(4, 138, {0x00});
    }
    static void NeverEnd(CaptureBoard& board)
    {
        board.Board().Core().Edit(
            [](boardsim::CoreSpec& s) { s.status = static_cast<std::uint8_t>(s.status & ~0x02); });
    }
    static Lines Pick(CaptureBoard& board, const std::vector<std::string>& prefixes)
    {
        Lines out;
        for (const std::string& line : board.Board().Core().LogText())
            for (const std::string& p : prefixes)
                if (line.rfind(p, 0) == 0) {
                    out.push_back(line);
                    break;
                }
        return out;
    }
    static Lines RangeWrites(DWORD start, DWORD end)
    {
        Lines lines;
        auto hex = [](DWORD v, int i) {
            char text[8];
            std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>((v >> (8 * i)) & 0xFF));
            return std::string(text);
        };
        for (int i = 0; i < 4; ++i)
            lines.push_back("write (4, " + std::to_string(160 + i) + ") " + hex(start, i));
        for (int i = 0; i < 4; ++i)
            lines.push_back("write (4, " + std::to_string(140 + i) + ") " + hex(end, i));
        return lines;
    }

    // A click on the check box of the list's entry with that text.
    static bool ClickCheckOf(CCheckTreeCtrl* list, const wxString& text)
    {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = list->GetFirstChild(list->GetRootItem(), cookie); item.IsOk();
             item = list->GetNextChild(list->GetRootItem(), cookie)) {
            if (list->GetItemText(item) != text)
                continue;
            list->EnsureVisible(item);
            PumpFor(50);
            wxRect rect;
            if (!list->GetBoundingRect(item, rect, true))
                return false;
            testsupport::ClickAtScreen(list->ClientToScreen(wxPoint(rect.x - 9, rect.y + rect.height / 2)));
            return true;
        }
        return false;
    }

    // Ctrl+R in the rows; steps runs in the dialog.
    bool SearchDialog(const std::function<void(CSearchDlg&)>& steps)
    {
        return testsupport::WithModalDialog<CSearchDlg>(steps, [&] {
            Pane()->GetRowWindow()->SetFocus();
            PumpFor(50);
            wxUIActionSimulator().Char('R', wxMOD_CONTROL);
        });
    }
    void Key(int key)
    {
        Pane()->GetRowWindow()->SetFocus();
        PumpFor(50);
        wxUIActionSimulator().Char(key);
        PumpFor(300);
    }
    const CUSBPacket* PacketAt(const CTracePosition& at)
    {
        CUSBTransfer* transfer = Pane()->GetTransfer(at.GetPage(), at.GetTransferIndex(), 2);
        if (!transfer || at.GetSplitIndex() < 0 || at.GetTransactionIndex() < 0 || at.GetPacketIndex() < 0)
            return nullptr;
        return transfer->GetSplitAt(at.GetSplitIndex())
            ->GetTransactionAt(at.GetTransactionIndex())
            ->GetPacketAt(at.GetPacketIndex());
    }
    CTracePosition Hit() { return Pane()->GetRowWindow()->GetSearchHit(); }

    // Every IN token of the trace in its order, read from the pane's pages.
    struct SAt
    {
        int page, transfer, split, transaction, packet;
        bool operator==(const SAt&) const = default;
    };
    std::vector<SAt> InTokens()
    {
        std::vector<SAt> found;
        for (int page = 0; page < Pane()->GetPageCount(); ++page)
            for (int t = 0;; ++t) {
                CUSBTransfer* transfer = Pane()->GetTransfer(page, t, 2);
                if (!transfer)
                    break;
                for (int s = 0; s < transfer->GetSplitCount(); ++s) {
                    CUSBSplit* split = transfer->GetSplitAt(s);
                    for (int x = 0; x < split->GetTransactionCount(); ++x) {
                        CUSBTransaction* transaction = split->GetTransactionAt(x);
                        for (int k = 0; k < transaction->GetPacketCount(); ++k)
                            if (transaction->GetPacketAt(k)->GetPid() == 9)
                                found.push_back({page, t, s, x, k});
                    }
                }
            }
        return found;
    }
    static SAt AtOf(const CTracePosition& p)
    {
        return {p.GetPage(), p.GetTransferIndex(), p.GetSplitIndex(), p.GetTransactionIndex(), p.GetPacketIndex()};
    }

    static void AppFilterReset() { COstrelvaApp::Get()->GetSettings().GetViewFilter() = CSplitsFilterData(); }

    fs::path Output() const { return m_home->Root() / "board.smp"; }

    boardrun::CInstalledDataCopy m_install;
};

// Ctrl+R over the fresh capture, Token In ticked with a click, OK: the
// board is programmed and scans its memory from the first page's start to
// the last page's end, and the hit is an IN token of the page that holds
// the address the board found, not the trace's first IN token.
TEST_F(EasyCaptureSearchOnBoard, CtrlRAndOkSearchTheBoardAndTheHitIsOnTheFoundPage)
{
    CaptureBoard board(App(), capture_test::ScriptExampleSession, 0);
    ASSERT_TRUE(board.Ready());
    CTransfersDoc* trace = RunAndStop(board, Output());
    ASSERT_NE(trace, nullptr) << "no saved trace after Run and Stop";
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    ASSERT_NE(Pane(), nullptr);
    CTraceEngine& engine = trace->GetEngine();
    ASSERT_TRUE(engine.IsTraceSaved()) << "the run's save reads every page";
    ASSERT_TRUE(engine.IsHeldByBoard()) << "the board still holds the capture";
    CTraceStore& store = trace->GetStore();
    const int pages = store.GetPageCount();
    ASSERT_GE(pages, 3);

    // The board finds its hit on the last page.
    const int target = pages - 1;
    const DWORD found = static_cast<DWORD>(store.GetPageStartAddress(target)) + 3;
    AnswerScan(board, found);
    board.Board().Core().ClearLog();
    bool ticked = false;
    ASSERT_TRUE(SearchDialog([&](CSearchDlg& dialog) {
        ticked = ClickCheckOf(dialog.GetList(searchdlg::kPacketsList), "Token In");
        ClickControl(dialog.FindWindow(wxID_OK));
    }));
    ASSERT_TRUE(ticked);
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;

    const CSearchPattern& criterion = Pane()->GetDisplaySettings()->GetSearchCriterion();
    EXPECT_TRUE(criterion.m_bPids) << "the click took the IN token";
    const CTracePosition hit = Hit();
    EXPECT_EQ(hit.GetPage(), store.FindPageOfAddress(static_cast<int>(found)));
    const CUSBPacket* packet = PacketAt(hit);
    ASSERT_NE(packet, nullptr) << "no hit on a packet";
    EXPECT_EQ(packet->GetPid(), 9);

    // OK programmed the board (the run-control word in search mode), and
    // the search scanned the whole trace's range.
    const Lines log = board.Board().Core().LogText();
    const Lines commands = Pick(board, {"command 1"});
    for (const char* c : {"command 150", "command 165", "command 180"})
        EXPECT_NE(std::find(commands.begin(), commands.end(), c), commands.end()) << c;
    EXPECT_FALSE(Pick(board, {"write (15, 0) 08"}).empty()) << "no run-control word in search mode";
    const Lines range = Pick(board, {"write (4, 16", "write (4, 14"});
    const Lines expected = RangeWrites(static_cast<DWORD>(store.GetPageStartAddress(0)),
                                       static_cast<DWORD>(store.GetPageEndAddress(pages - 1)));
    EXPECT_NE(std::search(range.begin(), range.end(), expected.begin(), expected.end()), range.end())
        << "the scan's range is not the trace's";
    EXPECT_FALSE(Pick(board, {"read (4, 138)"}).empty()) << "the status was never read";
}

// F3 and F4 go on from the hit: within its page without the board, past
// it where the board's scan says, the new page searched from its first
// item. Cancel in the progress window of a scan that never ends stops the
// board (command 165) and leaves the hit where it was.
TEST_F(EasyCaptureSearchOnBoard, F3AndF4FollowTheBoardAndCancelStopsItsScan)
{
    CaptureBoard board(App(), capture_test::ScriptExampleSession, 0);
    ASSERT_TRUE(board.Ready());
    CTransfersDoc* trace = RunAndStop(board, Output());
    ASSERT_NE(trace, nullptr) << "no saved trace after Run and Stop";
    ASSERT_NE(Pane(), nullptr);
    CTraceStore& store = trace->GetStore();
    const std::vector<SAt> ins = InTokens();
    // Pages with IN tokens: the search starts on the first, and the board
    // sends F3 from its last IN token past the next one to a later page.
    std::vector<int> inPages;
    for (const SAt& at : ins)
        if (inPages.empty() || inPages.back() != at.page)
            inPages.push_back(at.page);
    ASSERT_GE(inPages.size(), 3u) << "the capture's IN tokens lie on too few pages";
    auto firstOn = [&](int page) {
        return *std::find_if(ins.begin(), ins.end(), [&](const SAt& a) { return a.page == page; });
    };
    auto answerPage = [&](int page) {
        AnswerScan(board, static_cast<DWORD>(store.GetPageStartAddress(page)) + 1);
    };

    answerPage(inPages[0]);
    ASSERT_TRUE(SearchDialog([&](CSearchDlg& dialog) {
        ClickCheckOf(dialog.GetList(searchdlg::kPacketsList), "Token In");
        ClickControl(dialog.FindWindow(wxID_OK));
    }));
    ASSERT_EQ(AtOf(Hit()).page, inPages[0]);
    EXPECT_TRUE(AtOf(Hit()) == firstOn(inPages[0]));

    // F3 through the page's IN tokens: the board finds the same page each
    // time, which is searched on from the hit.
    const size_t onFirst = static_cast<size_t>(
        std::count_if(ins.begin(), ins.end(), [&](const SAt& a) { return a.page == inPages[0]; }));
    for (size_t i = 1; i < onFirst; ++i) {
        answerPage(inPages[0]);
        Key(WXK_F3);
        const SAt h = AtOf(Hit());
        EXPECT_TRUE(h == ins[i]) << i << ": page " << h.page << " transfer " << h.transfer << " split " << h.split
                                 << " transaction " << h.transaction << " packet " << h.packet << " expected transfer "
                                 << ins[i].transfer << " packet " << ins[i].packet;
    }

    // The next F3 asks the board, which answers a page past the next.
    const int skipTo = inPages[2];
    answerPage(skipTo);
    board.Board().Core().ClearLog();
    Key(WXK_F3);
    EXPECT_TRUE(AtOf(Hit()) == firstOn(skipTo)) << "page " << AtOf(Hit()).page << " transfer " << AtOf(Hit()).transfer;
    const Lines range = Pick(board, {"write (4, 16", "write (4, 14"});
    const Lines expected = RangeWrites(static_cast<DWORD>(store.GetPageStartAddress(inPages[0])),
                                       static_cast<DWORD>(store.GetPageEndAddress(store.GetPageCount() - 1)));
    EXPECT_NE(std::search(range.begin(), range.end(), expected.begin(), expected.end()), range.end())
        << "F3's scan does not run from the hit's page to the end";

    // F4 from there: backwards, the board's scans narrow down to the
    // last page before with a hit.
    answerPage(inPages[1]);
    board.Board().Core().ClearLog();
    Key(WXK_F4);
    EXPECT_EQ(AtOf(Hit()).page, inPages[1]);
    EXPECT_FALSE(Pick(board, {"command 180"}).empty()) << "F4 did not ask the board";

    // A scan that never ends: the progress window shows, and its Cancel,
    // clicked, stops the board; the hit stays.
    const SAt before = AtOf(Hit());
    NeverEnd(board);
    board.Board().Core().ClearLog();
    int shown = 0;
    auto cancelOnShow = [&](wxShowEvent& event) {
        event.Skip();
        auto* window = dynamic_cast<CSearchProgressDlg*>(event.GetEventObject());
        if (!event.IsShown() || !window || shown > 0)
            return;
        ++shown;
        wxWindow* cancel = window->FindWindow(wxID_CANCEL);
        wxTheApp->CallAfter([cancel] { ClickControl(cancel); });
    };
    wxTheApp->Bind(wxEVT_SHOW, cancelOnShow);
    Key(WXK_F4);
    PumpUntil([&] { return shown > 0 && !Pick(board, {"command 165"}).empty(); });
    PumpFor(300);
    wxTheApp->Unbind(wxEVT_SHOW, cancelOnShow);
    EXPECT_EQ(shown, 1) << "no progress window";
    const Lines commands = Pick(board, {"command 1"});
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "command 165");
    EXPECT_TRUE(AtOf(Hit()) == before) << "the cancelled search moved the hit";
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
}

// Trace > Filtering Dialog, SOFs hidden with a click, OK: the pages of the
// capture that are not in memory are judged by the board's filter scan
// (the filter programmed, the scan from the first such page to the trace's
// end); where the board finds nothing they leave the view, though they
// hold packets besides SOFs.
TEST_F(EasyCaptureSearchOnBoard, TheFilteringDialogsOkHasTheBoardJudgeThePages)
{
    CaptureBoard board(App(), capture_test::ScriptExampleSession, 0);
    ASSERT_TRUE(board.Ready());
    CTransfersDoc* trace = RunAndStop(board, Output());
    ASSERT_NE(trace, nullptr) << "no saved trace after Run and Stop";
    ASSERT_NE(Pane(), nullptr);
    CTraceEngine& engine = trace->GetEngine();
    CTraceStore& store = trace->GetStore();
    const int pages = store.GetPageCount();
    ASSERT_GE(pages, 3);
    // The pages the board judges: those not in memory now.
    std::vector<int> unloaded;
    for (int p = 0; p < pages; ++p)
        if (engine.GetPage(p) && !engine.GetPage(p)->GetTransfers())
            unloaded.push_back(p);
    ASSERT_FALSE(unloaded.empty()) << "every page is in memory";
    // The board finds nothing the filter lets through there.
    AnswerNoHit(board);
    board.Board().Core().ClearLog();

    ASSERT_TRUE(testsupport::WithModalDialog<CFilteringDlg>(
        [&](CFilteringDlg& dialog) {
            ClickControl(dialog.GetBox(filtering::kSofs));
            ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] {
            wxCommandEvent event(wxEVT_MENU, viewer::MenuIdOfCommand(33376));
            event.SetEventObject(m_frame);
            m_frame->ProcessWindowEvent(event);
        }));
    PumpFor(300);
    EXPECT_TRUE(Pane()->GetFilterSettings().GetHideSOFs());
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;

    // The filter went to the board and it scanned from the first page it
    // judges to the end of the trace.
    EXPECT_FALSE(Pick(board, {"write (4, 164) 00"}).empty()) << "no filter programmed";
    EXPECT_FALSE(Pick(board, {"write (15, 0) 08"}).empty()) << "no run-control word in search mode";
    const Lines range = Pick(board, {"write (4, 16", "write (4, 14"});
    const Lines expected = RangeWrites(static_cast<DWORD>(store.GetPageStartAddress(unloaded.front())),
                                       static_cast<DWORD>(store.GetPageEndAddress(pages - 1)));
    EXPECT_NE(std::search(range.begin(), range.end(), expected.begin(), expected.end()), range.end())
        << "the filter scan's range is not from the first unjudged page to the end";
    for (int p : unloaded)
        EXPECT_EQ(engine.IsPageRelevant(p), 0) << "page " << p;
    AppFilterReset();
}

} // namespace
