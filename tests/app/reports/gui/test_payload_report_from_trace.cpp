// A payload report built from the example trace as the user builds it:
// Report > Data Report, the "Data Report Range Selection" dialog with every
// combination selected, OK, and the payload window that opens; then again
// with one device unchecked by a real click on its check box, and the new
// window holding no payload of that device while its rows are drawn.
#include "app/controls/CheckControls.h"
#include "app/reports/DataReportRangeDlg.h"
#include "app/reports/QELTTallyraDoc.h"
#include "app/shell/DocManager.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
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
#include <string>

#include <wx/uiaction.h>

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
    // opened (nullptr when none).
    CTallyraView* BuildReport(const std::function<void(CDataReportRangeDlg&)>& steps)
    {
        const std::set<CTallyraView*> before = PayloadViews();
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
                if (!before.count(view))
                    opened = view;
            return opened && opened->IsInitialised() && opened->GetCanvas()->IsShownOnScreen();
        }, 20000);
        PumpFor(300);
        return opened;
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
        PumpUntil([&] { return list->GetCheck(line) == CCheckTreeCtrl::kUnchecked; }, 3000);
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
