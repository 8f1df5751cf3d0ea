// A payload report built from the example trace as the user builds it:
// Report > Data Report, the "Data Report Range Selection" dialog with every
// combination selected, OK, and the payload window that opens; then again
// with one device unchecked by a real click on its check box, and the new
// window holding no payload of that device while its rows are drawn; and
// a packet number range, from the first packet's shown number to the
// last's, the count itself refused; and the endpoint lines shown whole.
#include "app/capture/TraceStore.h"
#include "app/controls/CheckControls.h"
#include "app/reports/DataReportRangeDlg.h"
#include "app/reports/QELTTallyraDoc.h"
#include "app/shell/DocManager.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TransfersView.h"
#include "payloadreport/DataReportEngine.h"
#include "payloadreport/PayLoadRecords.h"
#include "payloadreport/PayLoadStatusBar.h"
#include "payloadreport/TallyraView.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <algorithm>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

namespace {

using testsupport::ChooseMenu;
using testsupport::PumpFor;
using testsupport::PumpUntil;

class PayloadReportFromTrace : public testsupport::CScriptedShellTest
{
protected:
    // The payload windows open now.
    std::set<CTallyraView*> PayloadViews() const
    {
        std::set<CTallyraView*> views;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* report = dynamic_cast<CQELTTallyraDoc*>(doc))
                if (auto* view = dynamic_cast<CTallyraView*>(report->GetFirstView()))
                    views.insert(view);
        return views;
    }
    // Report > Data Report with the dialog steps; the payload window that
    // opened (nullptr when none). A build replaces the window of an earlier
    // build of the same file, and the new one may take the old one's
    // address: the windows open before are followed by weak references.
    CTallyraView* BuildReport(const std::function<void(CDataReportRangeDlg&)>& steps)
    {
        std::vector<wxWeakRef<CTallyraView>> before;
        for (CTallyraView* view : PayloadViews())
            before.emplace_back(view);
        auto openBefore = [&before](CTallyraView* view) {
            return std::any_of(before.begin(), before.end(), [view](const wxWeakRef<CTallyraView>& w) {
                return w.get() == view;
            });
        };
        const bool ran = testsupport::WithModalDialog<CDataReportRangeDlg>(
            [&](CDataReportRangeDlg& dialog) {
                EXPECT_EQ(dialog.GetTitle(), "Data Report Range Selection");
                steps(dialog);
                testsupport::ClickControl(dialog.FindWindow(wxID_OK));
            },
            [this] { EXPECT_TRUE(ChooseMenu(m_frame, {"Report", "Data Report"})); });
        EXPECT_TRUE(ran);
        CTallyraView* opened = nullptr;
        PumpUntil([&] {
            for (CTallyraView* view : PayloadViews())
                if (!openBefore(view))
                    opened = view;
            return opened && opened->IsInitialised() && opened->GetCanvas()->IsShownOnScreen();
        });
        PumpFor(300);
        return opened;
    }
    // The number range as a user chooses it: a click on its "From" radio,
    // a level in both level lists, the two numbers typed.
    static void ChooseNumbers(CDataReportRangeDlg& dialog, const wxString& level, int from, int to)
    {
        testsupport::ClickControl(dialog.FindWindow(CDataReportRangeDlg::kNumberRangeId));
        for (const int id : {CDataReportRangeDlg::kFromLevelId, CDataReportRangeDlg::kToLevelId}) {
            auto* levels = dynamic_cast<wxChoice*>(dialog.FindWindow(id));
            ASSERT_NE(levels, nullptr);
            const int line = levels->FindString(level);
            ASSERT_NE(line, wxNOT_FOUND);
            levels->SetSelection(line);
            testsupport::SendCommand(levels, wxEVT_CHOICE, line);
        }
        EXPECT_TRUE(testsupport::TypeIntoField(
            dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CDataReportRangeDlg::kFromNumberId)), std::to_string(from)));
        EXPECT_TRUE(testsupport::TypeIntoField(
            dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CDataReportRangeDlg::kToNumberId)), std::to_string(to)));
    }
    // The payloads a report holds, over all its groups.
    static int Payloads(CTallyraView* view)
    {
        auto* doc = dynamic_cast<CTallyraDoc*>(view->GetDocument());
        CDataReportEngine* engine = doc ? doc->GetDataReportEnginePtr() : nullptr;
        CPayLoadRptArray* table = engine ? engine->GetDataPayLoadTable() : nullptr;
        int n = 0;
        for (INT_PTR g = 0; table && g < table->GetSize(); ++g)
            n += table->GetAt(g)->GetPayLoadCount();
        return n;
    }
    // The device addresses of the report's groups, as the document read
    // them from the file.
    static std::set<int> Devices(CTallyraView* view)
    {
        std::set<int> devices;
        auto* doc = dynamic_cast<CTallyraDoc*>(view->GetDocument());
        CDataReportEngine* engine = doc ? doc->GetDataReportEnginePtr() : nullptr;
        CPayLoadRptArray* table = engine ? engine->GetDataPayLoadTable() : nullptr;
        for (INT_PTR g = 0; table && g < table->GetSize(); ++g)
            if (table->GetAt(g)->GetPayLoadCount() > 0)
                devices.insert(table->GetAt(g)->GetParamID(0));
        return devices;
    }
    // The line of the address list that names a device.
    static wxTreeItemId AddressLine(CCheckTreeCtrl* list, int address)
    {
        const wxString text = wxString::Format("Device Addr. %d", address);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = list->GetFirstChild(list->GetRootItem(), cookie); item.IsOk();
             item = list->GetNextChild(list->GetRootItem(), cookie))
            if (list->GetItemText(item) == text)
                return item;
        return wxTreeItemId();
    }
    // Dark pixels of the first rows of the window's data (the payload's
    // digits).
    static size_t DigitPixels(CTallyraView* view)
    {
        view->GetCanvas()->Refresh();
        PumpFor(200);
        const wxImage shown = testsupport::CaptureScreen(view->GetCanvas()->GetScreenRect());
        size_t n = 0;
        for (int y = 0; y < shown.GetHeight(); ++y)
            for (int x = 0; x < shown.GetWidth(); ++x) {
                const int r = shown.GetRed(x, y), g = shown.GetGreen(x, y), b = shown.GetBlue(x, y);
                n += r < 120 && g < 120 && b < 120;
            }
        return n;
    }
};

} // namespace

TEST_F(PayloadReportFromTrace, ReportMenuBuildsTheReportOfTheDevicesLeftChecked)
{
    ASSERT_NE(Open(), nullptr);
    const std::filesystem::path report = std::filesystem::path(m_trace).replace_extension(".rpt");

    // Everything selected: the report holds the payloads of every device.
    CTallyraView* all = BuildReport([](CDataReportRangeDlg& dialog) {
        EXPECT_GT(dialog.GetAddressList()->GetCount(), 0u);
    });
    ASSERT_NE(all, nullptr) << (boxes->Count() ? boxes->Last().text : "no payload window");
    EXPECT_TRUE(std::filesystem::exists(report)) << "written beside the trace";
    const std::set<int> devices = Devices(all);
    ASSERT_FALSE(devices.empty());
    const int dropped = *devices.rbegin();
    ASSERT_GE(dropped, 0) << "a device with an address";

    // Back to the trace's window, and that device unchecked by a click on
    // its check box.
    m_view->GetFrame()->Raise();
    m_view->Activate(true);
    PumpFor(150);
    int checkAfterClick = -1;
    CTallyraView* some = BuildReport([&](CDataReportRangeDlg& dialog) {
        CCheckTreeCtrl* list = dialog.GetAddressList();
        const wxTreeItemId line = AddressLine(list, dropped);
        ASSERT_TRUE(line.IsOk());
        EXPECT_EQ(list->GetCheck(line), CCheckTreeCtrl::kChecked);
        wxRect text;
        ASSERT_TRUE(list->GetBoundingRect(line, text, true));
        testsupport::ClickAtScreen(list->ClientToScreen(wxPoint(text.x - 9, text.y + text.height / 2)));
        PumpUntil([&] { return list->GetCheck(line) == CCheckTreeCtrl::kUnchecked; });
        checkAfterClick = list->GetCheck(line);
        // The endpoint list shows that device's endpoints, all unchecked.
        CCheckTreeCtrl* endpoints = dialog.GetEndpointList();
        wxTreeItemIdValue cookie;
        const wxTreeItemId first = endpoints->GetFirstChild(endpoints->GetRootItem(), cookie);
        ASSERT_TRUE(first.IsOk());
        EXPECT_EQ(endpoints->GetCheck(first), CCheckTreeCtrl::kUnchecked);
    });
    EXPECT_EQ(checkAfterClick, CCheckTreeCtrl::kUnchecked);
    ASSERT_NE(some, nullptr) << (boxes->Count() ? boxes->Last().text : "no payload window");
    std::set<int> expected = devices;
    expected.erase(dropped);
    EXPECT_EQ(Devices(some), expected);
    if (!expected.empty()) {
        EXPECT_GT(DigitPixels(some), 50u) << "the payload rows are drawn";
    }
}

// The number range takes the numbers the trace shows its packets by: 0 for
// the first, the count minus 1 for the last. The count itself names no
// packet: refused with a message, the dialog stays open.
TEST_F(PayloadReportFromTrace, TheNumberRangeTakesTheFirstAndLastPacketsShownNumbers)
{
    ASSERT_NE(Open(), nullptr);
    CTransfersDoc* trace = m_view->GetTraceDocument();
    CTraceStore& store = trace->GetStore();
    const int count = trace->GetEngine().GetItemCount(CTraceStore::LevelPacket);
    const int lastPage = store.FindPageWithLevelBackward(store.GetPageCount() - 1, CTraceStore::LevelPacket);
    ASSERT_EQ(store.GetFirstNumberOnPage(store.FindPageWithLevelForward(0, CTraceStore::LevelPacket),
                                         CTraceStore::LevelPacket),
              0);
    const int last = store.GetLastNumberOnPage(lastPage, CTraceStore::LevelPacket);
    ASSERT_EQ(last, count - 1);

    // The count: the message names it, and OK leaves the dialog open with
    // the To number to mend.
    const std::set<CTallyraView*> before = PayloadViews();
    bool open = false;
    bool toFocused = false;
    const bool ran = testsupport::WithModalDialog<CDataReportRangeDlg>(
        [&](CDataReportRangeDlg& dialog) {
            ChooseNumbers(dialog, "Packet", 0, count);
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
            PumpUntil([&] { return boxes->Count() > 0; });
            PumpFor(100);
            open = dialog.IsModal() && dialog.IsShown();
            toFocused = wxWindow::FindFocus() == dialog.FindWindow(CDataReportRangeDlg::kToNumberId);
            testsupport::ClickControl(dialog.FindWindow(wxID_CANCEL));
        },
        [this] { EXPECT_TRUE(ChooseMenu(m_frame, {"Report", "Data Report"})); });
    ASSERT_TRUE(ran);
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().text, "Enter a non zero number smaller than " + std::to_string(count));
    EXPECT_TRUE(open) << "the dialog stays open";
    EXPECT_TRUE(toFocused);
    PumpFor(200);
    EXPECT_EQ(PayloadViews(), before) << "no report without a valid range";

    // 0 to the last packet's number: every packet, so every payload of an
    // all-samples report, and no message.
    CTallyraView* numbered = BuildReport([&](CDataReportRangeDlg& dialog) { ChooseNumbers(dialog, "Packet", 0, last); });
    ASSERT_NE(numbered, nullptr) << (boxes->Count() ? boxes->Last().text : "no payload window");
    EXPECT_EQ(boxes->Count(), 1u) << boxes->Last().text;
    const int numberedPayloads = Payloads(numbered);
    EXPECT_GT(numberedPayloads, 0);
    m_view->GetFrame()->Raise();
    m_view->Activate(true);
    PumpFor(150);
    CTallyraView* all = BuildReport([](CDataReportRangeDlg&) {});
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(numberedPayloads, Payloads(all));
}

// The range dialog's endpoint lines ("Endpoint No: 0 ( SETUP )") show
// whole: chosen by a click on each device in turn, every line of the
// endpoint list ends inside the list, which needs no horizontal scrolling.
TEST_F(PayloadReportFromTrace, TheRangeDialogShowsEveryEndpointLineWhole)
{
    ASSERT_NE(Open(), nullptr);
    int measured = 0;
    const bool ran = testsupport::WithModalDialog<CDataReportRangeDlg>(
        [&](CDataReportRangeDlg& dialog) {
            CCheckTreeCtrl* addresses = dialog.GetAddressList();
            CCheckTreeCtrl* endpoints = dialog.GetEndpointList();
            std::vector<wxTreeItemId> devices;
            wxTreeItemIdValue cookie;
            for (wxTreeItemId item = addresses->GetFirstChild(addresses->GetRootItem(), cookie); item.IsOk();
                 item = addresses->GetNextChild(addresses->GetRootItem(), cookie))
                devices.push_back(item);
            ASSERT_FALSE(devices.empty());
            for (const wxTreeItemId& device : devices) {
                SCOPED_TRACE(addresses->GetItemText(device).utf8_string());
                wxRect text;
                ASSERT_TRUE(addresses->GetBoundingRect(device, text, true));
                testsupport::ClickAtScreen(addresses->ClientToScreen(wxPoint(text.x + text.width / 2, text.y + text.height / 2)));
                ASSERT_TRUE(PumpUntil([&] { return addresses->GetSelection() == device; }));
                PumpFor(100);
                const int width = endpoints->GetClientSize().x;
                EXPECT_LE(endpoints->GetVirtualSize().x, width) << "no horizontal scrolling";
                for (wxTreeItemId line = endpoints->GetFirstChild(endpoints->GetRootItem(), cookie); line.IsOk();
                     line = endpoints->GetNextChild(endpoints->GetRootItem(), cookie)) {
                    wxRect shown;
                    ASSERT_TRUE(endpoints->GetBoundingRect(line, shown, true));
                    EXPECT_LE(shown.GetRight(), width) << endpoints->GetItemText(line).utf8_string();
                    ++measured;
                }
            }
        },
        [this] { EXPECT_TRUE(ChooseMenu(m_frame, {"Report", "Data Report"})); });
    ASSERT_TRUE(ran);
    EXPECT_GT(measured, 0) << "endpoint lines were shown";
}
