// The descriptor tables of standard requests as a user meets them: a trace
// with GET_DESCRIPTOR(CONFIGURATION) and GET_STATUS transfers opened with
// File > Open, a real click on a row's Interpreted Data cell opening the
// tables under it (looked at on screen), and the text export writing them.
#include "app/model/DisplayCell.h"
#include "app/model/USBTransfer.h"
#include "app/render/CellEditor.h"
#include "app/render/TransferRowRenderer.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TraceViewCommands.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TraceViewerPane.h"
#include "platform/MessageBox.h"
#include "support/CaptureBuilder.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/ScriptedTraceFile.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <wx/scrolbar.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

// Field number by which FindCell picks the cell in a transfer's row, together with the packet
// field flag.
constexpr int kInterpretedData = 26;

// A full-speed device at address 3 asked for its configuration (one
// interface, two bulk endpoints), then for its status (self powered).
void Script(capture_test::CCaptureBuilder& b)
{
    using namespace capture_test;
    // The two lists run in step: answers[i] is the reply to setups[i]. The loop below counts the
    // setups alone, so a new request needs an answer at the same position.
    const std::vector<std::vector<BYTE>> setups = {{0x80, 0x06, 0x00, 0x02, 0x00, 0x00, 0x20, 0x00},
                                                   {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00}};
    const std::vector<std::vector<BYTE>> answers = {
        {0x09, 0x02, 0x20, 0x00, 0x01, 0x01, 0x00, 0xC0, 0x32, 0x09, 0x04, 0x00, 0x00, 0x02, 0x08, 0x06,
         0x50, 0x00, 0x07, 0x05, 0x81, 0x02, 0x40, 0x00, 0x00, 0x07, 0x05, 0x02, 0x02, 0x40, 0x00, 0x00},
        {0x01, 0x00}};
    b.SetPort(1);
    b.Event(kKindReset, 0, kFull, 10 * 60000);
    // Each pass writes one control transfer in its three stages: SETUP with DATA0, IN with the
    // answer as DATA1, then OUT with an empty DATA1 as the status stage. The longest answer has 32
    // bytes, so one IN packet holds it.
    for (size_t i = 0; i < setups.size(); ++i) {
        b.Wait(600);
        b.Token(kSetup, 3, 0, kFull);
        b.Data(kData0, setups[i], kFull);
        b.Handshake(kAck, kFull);
        b.Wait(300);
        b.Token(kIn, 3, 0, kFull);
        b.Data(kData1, answers[i], kFull);
        b.Handshake(kAck, kFull);
        b.Wait(300);
        b.Token(kOut, 3, 0, kFull);
        b.Data(kData1, {}, kFull);
        b.Handshake(kAck, kFull);
        b.Wait(50000);
    }
    b.Finish();
}

// Counts pixels that match the accent colour exactly, so the blended edges of smoothed letters do
// not count. The rectangle is clipped to the image first, which lets a caller pass a row that
// reaches past the window.
int AccentPixels(const wxImage& image, const wxRect& rect)
{
    int n = 0;
    for (int y = std::max(0, rect.y); y < std::min(image.GetHeight(), rect.GetBottom()); ++y)
        for (int x = std::max(0, rect.x); x < std::min(image.GetWidth(), rect.GetRight()); ++x)
            if (image.GetRed(x, y) == 200 && image.GetGreen(x, y) == 100 && image.GetBlue(x, y) == 200)
                ++n;
    return n;
}

class DescriptorTables : public testsupport::CTraceShellTest
{
protected:
    // The name given here is not the trace the test opens; SetUp points m_trace at its own file.
    DescriptorTables() : CTraceShellTest("unused.smp") {}

    void SetUp() override
    {
        CTraceShellTest::SetUp();
        // A failed ASSERT in the base SetUp leaves just that function, so the failure has to be
        // asked for here before m_home and m_app are used.
        if (HasFatalFailure())
            return;
        m_trace = m_home->Root() / "descriptors.smp";
        ASSERT_FALSE(
            capture_test::WriteScriptedTrace(m_trace, Script, 4000, m_app->GetDocManager()->GetTraceHost()).empty());
    }
    void TearDown() override
    {
        // Clears the modified flag of the open documents so that closing them does not stop at a
        // question about saving. The application can be null when SetUp failed early.
        if (m_app)
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                doc->Modify(false);
        CTraceShellTest::TearDown();
    }

    CTraceViewerPane* Pane() const { return m_view->GetPane(); }

    void OpenTrace()
    {
        // The chooser's answer is set up before the menu is used, because the chooser keeps
        // control until it is answered and code after the menu call would come too late.
        testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
            testsupport::ChooseFileType(chooser, "Sample File");
            testsupport::AcceptFile(chooser, m_trace.string());
        });
        ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"File", "Open..."}));
        m_view = nullptr;
        const wxString name = wxString::FromUTF8(m_trace.string());
        // Finds the view by the file name of its document, then waits until the row window is on
        // screen and more than 200 pixels high, so that rows have been laid out before a test
        // looks for them.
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

    // Searches the rows the pane holds at the moment, not the whole trace, and gives null when no
    // caption matches. The pane owns the row, so look it up again after input that may rebuild the
    // rows instead of keeping the pointer.
    CTransferRowRenderer* RowOf(const char* caption) const
    {
        for (auto& row : Pane()->GetRows()) {
            auto* transfer = dynamic_cast<CTransferRowRenderer*>(row.get());
            if (transfer && transfer->GetTransfer() && transfer->GetTransfer()->GetDescriptorCaption() == caption)
                return transfer;
        }
        return nullptr;
    }

    // The yield lets the window see the pointer arrive before the button goes down.
    static void Click(wxWindow* window, const wxPoint& client)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(window->ClientToScreen(client));
        wxYield();
        sim.MouseClick();
    }
};

TEST_F(DescriptorTables, AClickOnTheInterpretedDataCellOpensTheTables)
{
    OpenTrace();
    // An ASSERT that fails inside OpenTrace returns from OpenTrace alone, so the test checks the
    // view itself.
    ASSERT_NE(m_view, nullptr);
    CTransferRowRenderer* row = RowOf("Configuration Descriptor");
    ASSERT_NE(row, nullptr) << "the configuration's row is on screen";
    ASSERT_NE(RowOf("Device Status"), nullptr);
    wxWindow* rows = Pane()->GetRowWindow();
    const int heightBefore = row->GetRect().Height();

    // The cell lies right of the window: the user pages right first.
    wxScrollBar* sideways = Pane()->GetHScrollBar();
    ASSERT_NE(sideways, nullptr);
    // Looks the row up afresh at every call, since scrolling moves the cell. A missing cell gives
    // an empty rectangle, which inView counts as not in view.
    auto cellRect = [&] {
        CCellEditor* cell = RowOf("Configuration Descriptor")->FindCell(kInterpretedData, CDisplayCell::PacketFieldFlag);
        return cell ? cell->GetCellRect() : CRect();
    };
    auto inView = [&] {
        const CRect cell = cellRect();
        return cell.Width() > 0 && cell.left >= 0 && cell.right <= rows->GetClientSize().x;
    };
    // Each click lands in the bar's trough near its right end and pages once. The limit of 30 ends
    // the loop when the cell does not come into view.
    for (int i = 0; i < 30 && !inView(); ++i) {
        const wxSize bar = sideways->GetClientSize();
        Click(sideways, wxPoint(bar.x - 24, bar.y / 2));
        PumpFor(150);
    }
    ASSERT_TRUE(inView()) << "scrolled to the cell";
    const CRect cell = cellRect();
    // The height is capped at that of the closed row, to keep the click on the row's own line: a
    // cell 18 high in a row 20 high is clicked 9 below its top.
    Click(rows, wxPoint((cell.left + cell.right) / 2, cell.top + std::min<int>(cell.Height(), heightBefore) / 2));
    PumpFor(400);
    row = RowOf("Configuration Descriptor");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->GetTransfer()->IsDecodingExpanded()) << "the click opened the tables";
    // Four tables: configuration, interface and two endpoints.
    EXPECT_GT(row->GetRect().Height(), heightBefore + 600);
    // Pages back to the left end so that the capture shows the rows from their beginning.
    for (int i = 0; i < 30 && sideways->GetThumbPosition() > 0; ++i) {
        const wxSize bar = sideways->GetClientSize();
        Click(sideways, wxPoint(24, bar.y / 2));
        PumpFor(150);
    }
    // Refresh marks the window for painting and Update paints it at once; the pump then gives the
    // screen time to show it before the capture.
    rows->Refresh();
    rows->Update();
    PumpFor(300);
    const wxImage image = testsupport::CaptureScreen(wxRect(rows->GetScreenPosition(), rows->GetClientSize()));
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        image.SaveFile(wxString::FromUTF8(dir) + "/descriptor-tables.png", wxBITMAP_TYPE_PNG);
    const int top = row->GetRect().top;
    // Starts 10 pixels below the row's top to leave out its own line, and stops at the image's
    // edge. With top 40, bottom 700 and an image 600 high, the height is 550.
    const wxRect under(0, top + 10, image.GetWidth(), std::min(row->GetRect().bottom, image.GetHeight()) - top - 10);
    EXPECT_GT(AccentPixels(image, under), 2000) << "titles and headings in the accent under the row";
    EXPECT_EQ(AccentPixels(image, wxRect(0, top, image.GetWidth(), 8)), 0) << "the row's own line stays clear";

    // Save As Text of the row's popup (the trace's text export) writes the
    // tables under the transfer.
    const std::filesystem::path folder = m_home->Root() / "exports";
    std::filesystem::create_directories(folder);
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.string(), "tables"); });
    wxCommandEvent exportEvent(wxEVT_MENU, viewer::MenuIdOfCommand(1003));
    exportEvent.SetEventObject(m_frame);
    m_frame->GetEventHandler()->ProcessEvent(exportEvent);
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(folder / "tables.txt"); }));
    // The file exists as soon as it is created, so the extra pump leaves time for the rest of the
    // text before it is read.
    PumpFor(300);
    // Binary mode keeps the carriage returns, which the expected texts below contain.
    std::ifstream in(folder / "tables.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string written = text.str();
    EXPECT_NE(written.find("Interpreted Data : Configuration Descriptor  \r\n\r\n------ Table Name = Configuration "
                           "Descriptor ------ \r\n------ Row 1 ------ \r\n"),
              std::string::npos)
        << written.substr(0, 2000);
    EXPECT_NE(written.find("------ Table Name = Bulk IN Endpoint 1 Descriptor------ "), std::string::npos);
    EXPECT_NE(written.find("------ Table Name = Device Status ------ "), std::string::npos);
}

} // namespace
