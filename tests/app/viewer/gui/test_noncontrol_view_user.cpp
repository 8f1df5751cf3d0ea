// The non-control transfer view as a user meets it: a sample file of bulk
// and interrupt traffic opened with File > Open, its device's endpoints
// assigned in the Trace menu's assignment dialog, the view switched with the
// Filtering toolbar's "Show/Hide Non-Control Transfers" button (the bar shown
// again from View > Toolbars), then moved through with the scroll bar, the wheel,
// Home and End. At every stop the rows drawn are a run of the assembled view
// pages' items in order: the same transfers (number, device, endpoint,
// packets), their texts read back from the row cells and their pixels on
// screen. Report > Data Report over one transfer of the view, chosen by its
// number in the range dialog, reports the payloads that transfer gathered.
#include "app/hld/EndpointHLDAssignmentDlg.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/reports/DataReportRangeDlg.h"
#include "app/reports/QELTTallyraDoc.h"
#include "app/render/CellEditor.h"
#include "app/render/TransferRowRenderer.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ShellCommands.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/ViewerTransfers.h"
#include "payloadreport/DataReportEngine.h"
#include "payloadreport/PayLoadRecords.h"
#include "payloadreport/TallyraView.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/RealInput.h"
#include "support/ScriptedTraceFile.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/scrolbar.h>
#include <wx/uiaction.h>

using namespace capture_test;

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

constexpr int kNonControlButton = 33646;
constexpr int kDevice = 5;
// The assignment dialog's endpoint grid: the maximum packet size column.
constexpr int kSizeColumn = 2;

// Full-speed traffic of one device between SOFs: bulk IN 1 reads of full
// packets ending short (NAKs between), bulk OUT 2 writes, interrupt IN 3
// reports, now and then a control read on endpoint 0.
void ScriptBulkAndInterrupt(CCaptureBuilder& b)
{
    b.SetPort(1);
    std::uint32_t x = 12345;
    auto next = [&] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    auto payload = [](int n) { return std::vector<BYTE>(static_cast<size_t>(n), static_cast<BYTE>(n)); };
    BYTE toggle = kData0;
    auto flip = [&] {
        const BYTE t = toggle;
        toggle = toggle == kData0 ? kData1 : kData0;
        return t;
    };
    int frame = 0;
    while (b.Records(1).size() + 100 <= 20000) {
        b.Sof(frame++ & 0x7FF, kFull);
        switch (next() % 8) {
        case 0:
            b.Transaction(kSetup, kDevice, 0, kData0, {0x80, 6, 0, 1, 0, 0, 18, 0}, kAck, kFull);
            b.Transaction(kIn, kDevice, 0, kData1, payload(18), kAck, kFull);
            b.Transaction(kOut, kDevice, 0, kData1, {}, kAck, kFull);
            break;
        case 1:
            b.Transaction(kIn, kDevice, 3, flip(), payload(8), kAck, kFull);
            break;
        case 2:
        case 3: {
            const int n = 1 + static_cast<int>(next() % 3);
            for (int i = 0; i < n; ++i)
                b.Transaction(kOut, kDevice, 2, flip(), payload(i + 1 == n ? 20 : 64), kAck, kFull);
            break;
        }
        default: {
            const int n = 1 + static_cast<int>(next() % 4);
            for (int i = 0; i < n; ++i) {
                if (next() % 4 == 0)
                    b.Transaction(kIn, kDevice, 1, kNak, kFull);
                b.Transaction(kIn, kDevice, 1, flip(), payload(i + 1 == n ? 10 : 64), kAck, kFull);
            }
            break;
        }
        }
    }
    b.Finish();
}

// One item of the assembled view pages, as the user sees it.
struct SItem
{
    int page;
    int index;
    int number;
    int address;
    int endpoint;
    int packets;
    bool operator==(const SItem&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SItem& i)
{
    return os << "{page " << i.page << " index " << i.index << " #" << i.number << " dev " << i.address << " ep "
              << i.endpoint << " packets " << i.packets << "}";
}

SItem ItemOf(int page, int index, const CUSBTransfer& t)
{
    return {page, index, t.GetNumber(), t.GetDeviceAddress(), t.GetEndpoint(), t.GetPacketCount()};
}

class NonControlViewUser : public testsupport::CTraceShellTest
{
protected:
    NonControlViewUser() : CTraceShellTest("unused.smp") {}

    void SetUp() override
    {
        CTraceShellTest::SetUp();
        if (HasFatalFailure())
            return;
        m_trace = m_home->Root() / "bulk.smp";
        ASSERT_FALSE(WriteScriptedTrace(m_trace, ScriptBulkAndInterrupt, 1000, m_app->GetDocManager()->GetTraceHost())
                         .empty());
    }
    void TearDown() override
    {
        if (m_app)
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                doc->Modify(false);
        CTraceShellTest::TearDown();
    }

    CTraceViewerPane* Pane() const { return m_view->GetPane(); }
    CTransfersDoc* Doc() const { return m_view->GetTraceDocument(); }
    CTraceEngine& Engine() const { return Doc()->GetEngine(); }
    CViewerTransfers* RowWindow() const { return Pane()->GetRowWindow(); }

    // File > Open, the sample file chosen in the system's chooser.
    void OpenTrace()
    {
        testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, m_trace.string()); });
        ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"File", "Open..."}));
        m_view = nullptr;
        const wxString name = wxString::FromUTF8(m_trace.string());
        PumpUntil([&] {
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (dynamic_cast<CTransfersDoc*>(doc) && doc->GetFilename() == name)
                    m_view = dynamic_cast<CTransfersView*>(doc->GetFirstView());
            return m_view && m_view->GetPane() && m_view->GetPane()->GetRowWindow()->IsShownOnScreen() &&
                   m_view->GetPane()->GetRowWindow()->GetClientSize().y > 200;
        });
        ASSERT_NE(m_view, nullptr) << "the trace opened";
        PumpFor(300);
    }

    // The Trace menu's assignment dialog: the device's ZUV mark ticked in
    // the device grid, its data endpoints' maximum packet size typed as 64
    // in the endpoint grid, then a real click on OK.
    void AssignDeviceEndpoints()
    {
        bool ticked = false;
        bool pressed = false;
        testsupport::Stepper stepper([&] {
            auto* dialog = testsupport::ShownModal<CEndpointHLDAssignmentDlg>();
            if (!dialog)
                return pressed;
            if (!ticked) {
                auto* devices = dynamic_cast<wxGrid*>(dialog->FindWindow(CEndpointHLDAssignmentDlg::IDC_DEVICE_GRID));
                const hldassign::CEndpointAssignment& model = dialog->GetModel();
                for (int d = 0; d < model.GetDeviceCount(); ++d)
                    if (model.GetDeviceAddress(d) == kDevice && model.HasDataEndpoints(d)) {
                        dialog->SelectDevice(d);
                        devices->SetCellValue(d, 0, "1");
                        wxGridEvent changed(devices->GetId(), wxEVT_GRID_CELL_CHANGED, devices, d, 0);
                        devices->GetEventHandler()->ProcessEvent(changed);
                        auto* endpoints =
                            dynamic_cast<wxGrid*>(dialog->FindWindow(CEndpointHLDAssignmentDlg::IDC_ENDPOINT_GRID));
                        for (int r = 0; r < endpoints->GetNumberRows(); ++r) {
                            if (endpoints->IsReadOnly(r, kSizeColumn))
                                continue;
                            m_proposed[endpoints->GetCellValue(r, 0).ToStdString()] =
                                endpoints->GetCellValue(r, kSizeColumn).ToStdString();
                            endpoints->SetCellValue(r, kSizeColumn, "64");
                            wxGridEvent typed(endpoints->GetId(), wxEVT_GRID_CELL_CHANGED, endpoints, r, kSizeColumn);
                            endpoints->GetEventHandler()->ProcessEvent(typed);
                        }
                        ticked = true;
                    }
                testsupport::SaveWindowCapture(dialog, "noncontrol_assignment.png");
                if (!ticked)
                    dialog->EndModal(wxID_CANCEL);
                return !ticked;
            }
            if (!pressed) {
                testsupport::ClickControl(dialog->FindWindow(wxID_OK));
                pressed = true;
            }
            return false;
        });
        ASSERT_TRUE(
            testsupport::ChooseMenu(m_frame, {"Trace", "Endpoint and High Level Interpretation Assignment Dialog"}));
        PumpUntil([&] { return stepper.Done(); });
        ASSERT_TRUE(ticked) << "the dialog lists the device with its data endpoints";
        PumpFor(300);
    }

    // What the endpoint grid proposed as maximum packet size before the
    // user typed: by the row's endpoint label.
    std::map<std::string, std::string> m_proposed;

    wxAuiToolBar* FilteringBar() const { return m_frame->GetBar(mainframe::FilteringBar); }

    // Every shown item of the assembled view pages, in order, each page
    // held and let go again as an export does.
    std::vector<SItem> AssembledItems()
    {
        std::vector<SItem> items;
        for (int p = 0; p < Engine().GetZuvPageCount(); ++p) {
            CTransferList* list = Engine().LoadZuvPageTransient(p, CTraceEngine::HoldSave);
            for (int i = 0; list && i < list->GetCount(); ++i)
                if (!list->GetAt(i)->IsHidden())
                    items.push_back(ItemOf(p, i, *list->GetAt(i)));
            Engine().UnloadZuvPage(p, CTraceEngine::HoldSave);
        }
        return items;
    }

    // The rows the window shows now, as items.
    std::vector<SItem> ShownItems() const
    {
        std::vector<SItem> shown;
        for (auto& row : Pane()->GetRows()) {
            auto* transfer = dynamic_cast<CTransferRowRenderer*>(row.get());
            if (!transfer || !transfer->GetTransfer()) {
                ADD_FAILURE() << "a row of the view is no transfer";
                continue;
            }
            shown.push_back(ItemOf(row->GetPage(), row->GetRecordIndex(), *transfer->GetTransfer()));
        }
        return shown;
    }

    // Where the shown rows start in the assembled items; -1 when they are
    // no run of them.
    static int RunStart(const std::vector<SItem>& all, const std::vector<SItem>& shown)
    {
        if (shown.empty())
            return -1;
        const auto at = std::find(all.begin(), all.end(), shown.front());
        if (at == all.end() || static_cast<size_t>(all.end() - at) < shown.size())
            return -1;
        return std::equal(shown.begin(), shown.end(), at) ? static_cast<int>(at - all.begin()) : -1;
    }

    // The rows' texts and pixels: each bulk transfer row reads the device's
    // address in its Dev. Addr cell, and the cell's area on screen holds
    // drawn text.
    void ExpectRowsDrawn(const char* where)
    {
        RowWindow()->Redraw();
        PumpFor(150);
        const wxImage image = testsupport::CaptureScreen(wxRect(RowWindow()->GetScreenPosition(), RowWindow()->GetClientSize()));
        if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
            image.SaveFile(wxString::FromUTF8(dir) + "/noncontrol-" + where + ".png", wxBITMAP_TYPE_PNG);
        int checked = 0;
        for (auto& row : Pane()->GetRows()) {
            auto* transfer = dynamic_cast<CTransferRowRenderer*>(row.get());
            const int type = transfer && transfer->GetTransfer() ? transfer->GetTransfer()->GetType() : -1;
            if (type != CUSBTransfer::TypeBulkIn && type != CUSBTransfer::TypeBulkOut)
                continue;
            const CCellEditor* cell = nullptr;
            for (int c = 0; c < transfer->GetCellCount() && !cell; ++c)
                if (transfer->GetCell(c)->GetValueText() == "05")
                    cell = transfer->GetCell(c);
            EXPECT_NE(cell, nullptr) << where << ": a cell of row " << checked << " reads the device address";
            if (!cell)
                continue;
            const CRect& r = cell->GetValueRect();
            if (r.bottom > image.GetHeight() || r.top < 0)
                continue;
            int dark = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(image.GetWidth(), static_cast<int>(r.right)); ++x)
                    dark += image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 100;
            EXPECT_GT(dark, 0) << where << ": the address of row " << checked << " is drawn";
            // Bytes transferred: the payloads its transactions got through.
            int bytes = 0;
            std::string parts;
            const CUSBTransfer& t = *transfer->GetTransfer();
            for (int sp = 0; sp < t.GetSplitCount(); ++sp)
                for (int x = 0; x < t.GetSplitAt(sp)->GetTransactionCount(); ++x) {
                    const CUSBTransaction* tr = t.GetSplitAt(sp)->GetTransactionAt(x);
                    parts += " " + std::to_string(tr->GetHandshakePid()) + "/" + std::to_string(tr->GetDataLength());
                    if ((tr->GetHandshakePid() & 0xFF) == CUSBPacket::PidAck)
                        bytes += tr->GetDataLength();
                }
            EXPECT_GT(bytes, 0) << where;
            const CCellEditor* bytesCell = nullptr;
            for (int c = 0; c < transfer->GetCellCount() && !bytesCell; ++c)
                if (std::string(transfer->GetCell(c)->GetHeaderText().c_str()).rfind("Bytes Transferred", 0) == 0)
                    bytesCell = transfer->GetCell(c);
            EXPECT_NE(bytesCell, nullptr) << where << ": row " << checked << " has a Bytes Transferred cell";
            if (bytesCell) {
                EXPECT_STREQ(bytesCell->GetHeaderText().c_str(), "Bytes Transferred(Dec)");
                EXPECT_STREQ(bytesCell->GetValueText().c_str(), std::to_string(bytes).c_str())
                    << where << ": row " << checked << " transactions" << parts << " now " << t.GetBytesTransferred();
            }
            ++checked;
        }
        EXPECT_GT(checked, 0) << where;
    }

    void Key(int code)
    {
        RowWindow()->SetFocus();
        PumpFor(30);
        wxUIActionSimulator sim;
        sim.Char(code);
        PumpFor(300);
    }
    void Wheel(int notches)
    {
        const wxRect rows = RowWindow()->GetScreenRect();
        ASSERT_TRUE(testsupport::WheelAt(wxPoint(rows.x + rows.width / 2, rows.y + rows.height / 2), notches));
        PumpFor(300);
    }
    // The vertical thumb dragged from its place to a fraction of the bar.
    void DragThumbTo(double fraction)
    {
        wxScrollBar* bar = Pane()->GetVScrollBar();
        const wxRect v = bar->GetScreenRect();
        wxUIActionSimulator sim;
        sim.MouseMove(v.x + v.width / 2, v.y + 20);
        PumpFor(50);
        sim.MouseDown();
        PumpFor(50);
        const int target = v.y + static_cast<int>(v.height * fraction);
        for (int y = v.y + 20; y < target; y += std::max(1, (target - v.y) / 6)) {
            sim.MouseMove(v.x + v.width / 2, y);
            PumpFor(60);
        }
        sim.MouseMove(v.x + v.width / 2, target);
        PumpFor(60);
        sim.MouseUp();
        PumpFor(300);
    }
};

TEST_F(NonControlViewUser, TheFilteringButtonShowsTheAssembledTransfersWhereverTheUserScrolls)
{
    OpenTrace();
    ASSERT_NE(m_view, nullptr);
    // The Filtering bar shows with a trace; the user who hid it brings it
    // back from View > Toolbars.
    if (m_frame->IsBarShown(mainframe::FilteringBar)) {
        ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"View", "Toolbars", "Filtering"}));
        PumpFor(200);
        ASSERT_FALSE(m_frame->IsBarShown(mainframe::FilteringBar));
    }
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"View", "Toolbars", "Filtering"}));
    ASSERT_TRUE(PumpUntil([&] { return FilteringBar() && FilteringBar()->IsShownOnScreen(); }));

    platform::ScriptedMessageBoxes boxes;
    AssignDeviceEndpoints();
    // The dialog proposed sizes from the largest payload each endpoint
    // carried at full speed: 64 for the bulk endpoints, 8 for the
    // interrupt reports.
    EXPECT_EQ(m_proposed, (std::map<std::string, std::string>{
                              {"0x01(IN)", "64"}, {"0x02(OUT)", "64"}, {"0x03(IN)", "8"}}));
    EXPECT_TRUE(Doc()->GetEndpointConfig().IsCompleteDevice(kDevice));
    for (auto [endpoint, direction] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 1}})
        EXPECT_EQ(Doc()->GetEndpointConfig().FindMaxPacketSize(kDevice, endpoint, direction), 64);
    // The button switches the view off and on again, by real clicks.
    const int button = shellcmd::WxId(kNonControlButton);
    if (Doc()->GetShowNonControlTransfers()) {
        ASSERT_TRUE(testsupport::ClickTool(FilteringBar(), button));
        PumpFor(300);
        EXPECT_FALSE(Doc()->GetShowNonControlTransfers());
        EXPECT_FALSE(Engine().IsZuvViewActive());
    }
    ASSERT_TRUE(testsupport::ClickTool(FilteringBar(), button));
    PumpFor(300);
    ASSERT_TRUE(Doc()->GetShowNonControlTransfers());
    ASSERT_TRUE(Engine().IsZuvViewActive());
    EXPECT_TRUE(boxes.Requests().empty());

    // The sample file's store pages keep their item words: the view is
    // drawn and moved through from them, assembling no view page (the
    // assembled items below are made and let go again, as an export does).
    ASSERT_TRUE(Engine().GetZuvBuilder().IsIndexMode());
    EXPECT_EQ(Engine().GetLoadedZuvPageCount(), 0) << "switching the view on";
    const std::vector<SItem> all = AssembledItems();
    ASSERT_GT(all.size(), 300u) << "the view holds many transfers";
    // The device's bulk transfers gather several transactions.
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const SItem& i) {
        return i.address == kDevice && i.endpoint == 1 && i.packets > 3;
    }));

    // Home: the first items.
    Key(WXK_HOME);
    std::vector<SItem> shown = ShownItems();
    ASSERT_GT(shown.size(), 5u);
    EXPECT_EQ(RunStart(all, shown), 0) << shown.front();
    ExpectRowsDrawn("home");
    const wxImage top = testsupport::CaptureScreen(RowWindow()->GetScreenRect());

    // The wheel: a notch down moves the rows on by whole items, in order.
    Wheel(-1);
    shown = ShownItems();
    const int afterWheel = RunStart(all, shown);
    EXPECT_GT(afterWheel, 0) << shown.front();
    Wheel(1);
    EXPECT_EQ(RunStart(all, ShownItems()), 0) << "a notch up comes back to the top";
    EXPECT_EQ(Engine().GetLoadedZuvPageCount(), 0) << "the wheel";

    // The scroll bar's thumb dragged to the middle: a run from the middle.
    DragThumbTo(0.5);
    shown = ShownItems();
    const int middle = RunStart(all, shown);
    EXPECT_GT(middle, static_cast<int>(all.size()) / 4) << shown.front();
    EXPECT_LT(middle, static_cast<int>(all.size()) * 3 / 4) << shown.front();
    ExpectRowsDrawn("middle");
    EXPECT_EQ(Engine().GetLoadedZuvPageCount(), 0) << "the thumb";

    // End: the last items, the last one at the bottom.
    Key(WXK_END);
    shown = ShownItems();
    const int end = RunStart(all, shown);
    ASSERT_GE(end, 0) << shown.front();
    EXPECT_EQ(shown.back(), all.back());
    ExpectRowsDrawn("end");
    EXPECT_EQ(Engine().GetLoadedZuvPageCount(), 0) << "End";
    const wxImage bottom = testsupport::CaptureScreen(RowWindow()->GetScreenRect());
    EXPECT_FALSE(top.GetSize() == bottom.GetSize() &&
                 std::equal(top.GetData(), top.GetData() + top.GetWidth() * top.GetHeight() * 3, bottom.GetData()))
        << "the end looks like the top";

    // Home again from the end.
    Key(WXK_HOME);
    EXPECT_EQ(RunStart(all, ShownItems()), 0);

    // Switched off, the whole trace comes back.
    ASSERT_TRUE(testsupport::ClickTool(FilteringBar(), button));
    PumpFor(300);
    EXPECT_FALSE(Engine().IsZuvViewActive());
    EXPECT_FALSE(Pane()->GetRows().empty());
}


TEST_F(NonControlViewUser, ADataReportOfAViewTransferHoldsThePayloadsItGathered)
{
    OpenTrace();
    ASSERT_NE(m_view, nullptr);
    if (!m_frame->IsBarShown(mainframe::FilteringBar)) {
        ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"View", "Toolbars", "Filtering"}));
    }
    ASSERT_TRUE(PumpUntil([&] { return FilteringBar() && FilteringBar()->IsShownOnScreen(); }));
    platform::ScriptedMessageBoxes boxes;
    AssignDeviceEndpoints();
    if (!Doc()->GetShowNonControlTransfers()) {
        ASSERT_TRUE(testsupport::ClickTool(FilteringBar(), shellcmd::WxId(kNonControlButton)));
        PumpFor(300);
    }
    ASSERT_TRUE(Engine().IsZuvViewActive());

    // A bulk read of the view that gathered several data packets: its
    // number and the payloads of its transactions, in order.
    int number = -1;
    std::vector<std::vector<BYTE>> gathered;
    for (int p = 0; p < Engine().GetZuvPageCount() && number < 0; ++p) {
        CTransferList* list = Engine().LoadZuvPageTransient(p, CTraceEngine::HoldSave);
        for (int i = 0; list && i < list->GetCount() && number < 0; ++i) {
            CUSBTransfer* t = list->GetAt(i);
            if (t->GetEndpoint() != 1 || t->GetSplitCount() < 3 || Engine().GetZuvPage(p)->GetEntryNumber(i) < 0)
                continue;
            number = Engine().GetZuvPage(p)->GetEntryNumber(i);
            for (int s = 0; s < t->GetSplitCount(); ++s)
                for (int x = 0; x < t->GetSplitAt(s)->GetTransactionCount(); ++x) {
                    int length = 0;
                    const BYTE* data = t->GetSplitAt(s)->GetTransactionAt(x)->GetData(length);
                    if (data && length > 0)
                        gathered.emplace_back(data, data + length);
                }
        }
        Engine().UnloadZuvPage(p, CTraceEngine::HoldSave);
    }
    ASSERT_GE(number, 0);
    ASSERT_GE(gathered.size(), 3u);

    // Report > Data Report: "From" Transfer number to the same number, OK.
    std::set<wxDocument*> before;
    for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
        before.insert(doc);
    const bool ran = testsupport::WithModalDialog<CDataReportRangeDlg>(
        [&](CDataReportRangeDlg& dialog) {
            testsupport::ClickControl(dialog.FindWindow(CDataReportRangeDlg::kNumberRangeId));
            for (const int id : {CDataReportRangeDlg::kFromLevelId, CDataReportRangeDlg::kToLevelId}) {
                auto* level = dynamic_cast<wxChoice*>(dialog.FindWindow(id));
                ASSERT_NE(level, nullptr);
                const int line = level->FindString("Transfer");
                ASSERT_NE(line, wxNOT_FOUND);
                level->SetSelection(line);
                testsupport::SendCommand(level, wxEVT_CHOICE, line);
            }
            for (const int id : {CDataReportRangeDlg::kFromNumberId, CDataReportRangeDlg::kToNumberId})
                EXPECT_TRUE(testsupport::TypeIntoField(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id)),
                                                       std::to_string(number)));
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
        },
        [this] { EXPECT_TRUE(testsupport::ChooseMenu(m_frame, {"Report", "Data Report"})); });
    ASSERT_TRUE(ran);
    CTallyraDoc* report = nullptr;
    PumpUntil([&] {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (!before.count(doc))
                if (auto* payloads = dynamic_cast<CQELTTallyraDoc*>(doc))
                    if (auto* view = dynamic_cast<CTallyraView*>(payloads->GetFirstView()))
                        if (view->IsInitialised())
                            report = payloads;
        return report != nullptr;
    });
    ASSERT_NE(report, nullptr) << (boxes.Count() ? boxes.Last().text : "no payload window");
    std::vector<std::vector<BYTE>> reported;
    CDataReportEngine* engine = report->GetDataReportEnginePtr();
    CPayLoadRptArray* table = engine ? engine->GetDataPayLoadTable() : nullptr;
    for (INT_PTR g = 0; table && g < table->GetSize(); ++g) {
        const CDataPayLoadRpt* group = table->GetAt(g);
        EXPECT_EQ(group->GetParamID(0), kDevice);
        EXPECT_EQ(group->GetParamID(1), 1);
        for (int i = 0; i < group->GetPayLoadCount(); ++i) {
            const CDataPayLoadInfo* payload = group->GetPayLoad(i);
            const auto bytes = engine->GetDataPayLoadRecordData(payload->GetOffset(), int(payload->GetLength()));
            reported.emplace_back(bytes.get(), bytes.get() + payload->GetLength());
        }
    }
    EXPECT_EQ(reported, gathered);
}

} // namespace
