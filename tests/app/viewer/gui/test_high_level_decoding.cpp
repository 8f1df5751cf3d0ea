// High-level decoding as a user meets it: a sample file of a hub and a
// communication device opened with File > Open, the decoders assigned in
// the Trace menu's assignment dialog by real clicks, the captions in the
// Interpreted Data cells, the decoded blocks under a row opened by a click
// on its cell (looked at on screen), the text export, and the assignments
// kept by the saved file. A mouse's report descriptor, opened the same way,
// shows one row per report item, held against tshark's usbhid reading.
#include "app/hld/EndpointHLDAssignmentDlg.h"
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/model/DisplayCell.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/USBTransfer.h"
#include "app/render/CellEditor.h"
#include "app/render/TransferRowRenderer.h"
#include "app/shell/ShellCommands.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TraceViewCommands.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TraceViewerPane.h"
#include "platform/MessageBox.h"
#include "support/ChildProcess.h"
#include "support/ClassSession.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/ScriptedTraceFile.h"
#include "support/TraceFiles.h"
#include "support/TraceShellFixture.h"
#include "support/TsharkPdml.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/scrolbar.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

constexpr int kHighLevelDecodingInterpretedData = 26;
constexpr int kAssignmentDialog = 33495;

class HighLevelDecoding : public testsupport::CTraceShellTest
{
protected:
    HighLevelDecoding() : CTraceShellTest("unused.smp") {}

    void SetUp() override
    {
        CTraceShellTest::SetUp();
        if (HasFatalFailure())
            return;
        m_trace = m_home->Root() / "serial.smp";
        ASSERT_FALSE(capture_test::WriteScriptedTrace(m_trace, classsession::Script, 4000,
                                                      m_app->GetDocManager()->GetTraceHost())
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

    // The user chooses File > Open, picks "Sample File" in the chooser's
    // file type list and the sample file in its folder.
    void OpenTrace()
    {
        bool typeListed = false;
        testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
            typeListed = testsupport::ChooseFileType(chooser, "Sample File");
            testsupport::AcceptFile(chooser, m_trace.string());
        });
        ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"File", "Open..."}));
        EXPECT_TRUE(typeListed);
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

    // The rows of transfers with a caption: their Interpreted Data texts.
    std::vector<std::string> ShownCaptions() const
    {
        std::vector<std::string> captions;
        for (auto& row : Pane()->GetRows()) {
            auto* transfer = dynamic_cast<CTransferRowRenderer*>(row.get());
            if (!transfer || !transfer->GetTransfer() || !transfer->GetTransfer()->GetDecodingResult())
                continue;
            if (CCellEditor* cell = transfer->FindCell(kHighLevelDecodingInterpretedData, CDisplayCell::PacketFieldFlag))
                captions.push_back(cell->GetValueText().c_str());
        }
        return captions;
    }

    CTransferRowRenderer* RowCaptioned(const char* caption) const
    {
        for (auto& row : Pane()->GetRows()) {
            auto* transfer = dynamic_cast<CTransferRowRenderer*>(row.get());
            const CHLDTransferInfo* info =
                transfer && transfer->GetTransfer() ? transfer->GetTransfer()->GetDecodingResult() : nullptr;
            if (info && info->GetCommand() == caption)
                return transfer;
        }
        return nullptr;
    }

    // One decoder assigned to one endpoint of a device.
    struct SAssign
    {
        BYTE device;
        BYTE endpoint;
        int direction;
        int protocol;
    };
    // The serial device's control endpoint and notifications, the hub's
    // control endpoint.
    static std::vector<SAssign> SerialAssignments()
    {
        return {{classsession::kSerial, 0, 0, 5},
                {classsession::kSerial, classsession::kNotifyEndpoint, 1, 6},
                {classsession::kHub, 0, 0, 2}};
    }

    // The user opens the dialog from the Trace menu (or the Viewer View
    // bar's button), assigns the decoders in it by clicks, one click a step
    // of the dialog's event loop, then presses OK (or Cancel).
    void AssignByClicks(int endWith, bool fromViewBar = false,
                        const std::vector<SAssign>& assignments = SerialAssignments())
    {
        std::vector<std::function<void(CEndpointHLDAssignmentDlg&)>> clicks;
        auto device = [&clicks](BYTE address) {
            clicks.push_back([address](CEndpointHLDAssignmentDlg& dialog) {
                auto* grid = dynamic_cast<wxGrid*>(dialog.FindWindow(CEndpointHLDAssignmentDlg::IDC_DEVICE_GRID));
                for (int d = 0; d < dialog.GetModel().GetDeviceCount(); ++d)
                    if (dialog.GetModel().GetDeviceAddress(d) == address) {
                        const wxRect cell = grid->CellToRect(d, 1);
                        Click(grid->GetGridWindow(), wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
                    }
            });
        };
        auto endpoint = [&clicks](BYTE number, int direction) {
            clicks.push_back([number, direction](CEndpointHLDAssignmentDlg& dialog) {
                auto* grid = dynamic_cast<wxGrid*>(dialog.FindWindow(CEndpointHLDAssignmentDlg::IDC_ENDPOINT_GRID));
                const auto rows = dialog.GetModel().EndpointRows(dialog.GetCurrentDevice());
                for (size_t r = 0; r < rows.size(); ++r)
                    if (rows[r].endpoint == number && (number == 0 || rows[r].direction == direction)) {
                        const wxRect cell = grid->CellToRect(static_cast<int>(r), 0);
                        Click(grid->GetGridRowLabelWindow(),
                              wxPoint(grid->GetRowLabelSize() / 2, cell.y + cell.height / 2));
                        return;
                    }
            });
        };
        auto protocol = [&clicks](int type) {
            clicks.push_back([type](CEndpointHLDAssignmentDlg& dialog) {
                auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow(CEndpointHLDAssignmentDlg::IDC_PROTOCOL_LIST));
                for (long i = 0; i < list->GetItemCount(); ++i)
                    if (static_cast<int>(list->GetItemData(i)) == type) {
                        list->EnsureVisible(i);
                        wxRect item;
                        list->GetItemRect(i, item);
                        Click(list, wxPoint(item.x + 20, item.y + item.height / 2));
                    }
            });
        };
        auto button = [&clicks](int id) {
            clicks.push_back([id](CEndpointHLDAssignmentDlg& dialog) {
                wxWindow* control = dialog.FindWindow(id);
                Click(control, wxPoint(control->GetClientSize().x / 2, control->GetClientSize().y / 2));
            });
        };
        int shownDevice = -1;
        for (const SAssign& a : assignments) {
            if (a.device != shownDevice)
                device(a.device);
            shownDevice = a.device;
            endpoint(a.endpoint, a.direction);
            protocol(a.protocol);
            button(CEndpointHLDAssignmentDlg::IDC_ADD_TO_ASSIGNED);
        }
        button(endWith);

        size_t next = 0;
        m_assignedRows = 0;
        testsupport::Stepper stepper([&] {
            auto* dialog = testsupport::ShownModal<CEndpointHLDAssignmentDlg>();
            if (!dialog)
                return next > 0;
            if (next == clicks.size() - 1) {
                m_assignedRows = dialog->GetModel().GetAssignedRows().size();
                testsupport::SaveWindowCapture(dialog, "hld_assignment.png");
            }
            if (next < clicks.size())
                clicks[next++](*dialog);
            return false;
        });
        if (fromViewBar)
            ASSERT_TRUE(testsupport::ClickTool(m_frame->GetBar(mainframe::ViewerViewBar), shellcmd::WxId(kAssignmentDialog)));
        else
            ASSERT_TRUE(
                testsupport::ChooseMenu(m_frame, {"Trace", "Endpoint and High Level Interpretation Assignment Dialog"}));
        PumpUntil([&] { return stepper.Done(); });
        EXPECT_EQ(next, clicks.size()) << "every click reached the dialog";
        PumpFor(300);
    }

    // The user pages right until the captioned row's Interpreted Data cell
    // is in view, clicks it on the row's own line and pages back left.
    CTransferRowRenderer* OpenBlocksByClick(const char* caption)
    {
        CTransferRowRenderer* row = RowCaptioned(caption);
        if (!row)
            return nullptr;
        const int heightBefore = row->GetRect().Height();
        wxWindow* rows = Pane()->GetRowWindow();
        wxScrollBar* sideways = Pane()->GetHScrollBar();
        if (!sideways)
            return nullptr;
        auto cellRect = [&] {
            CTransferRowRenderer* shown = RowCaptioned(caption);
            CCellEditor* cell = shown ? shown->FindCell(kInterpretedData, CDisplayCell::PacketFieldFlag) : nullptr;
            return cell ? cell->GetCellRect() : CRect();
        };
        auto inView = [&] {
            const CRect cell = cellRect();
            return cell.Width() > 0 && cell.left >= 0 && cell.right <= rows->GetClientSize().x;
        };
        auto page = [&](bool right) {
            const wxSize bar = sideways->GetClientSize();
            Click(sideways, wxPoint(right ? bar.x - 24 : 24, bar.y / 2));
            PumpFor(150);
        };
        for (int i = 0; i < 30 && !inView(); ++i)
            page(true);
        if (!inView())
            return nullptr;
        const CRect cell = cellRect();
        Click(rows, wxPoint((cell.left + cell.right) / 2, cell.top + std::min<int>(cell.Height(), heightBefore) / 2));
        PumpUntil([&] {
            CTransferRowRenderer* shown = RowCaptioned(caption);
            return shown && shown->GetTransfer()->IsDecodingExpanded();
        });
        for (int i = 0; i < 30 && sideways->GetThumbPosition() > 0; ++i)
            page(false);
        PumpFor(200);
        return RowCaptioned(caption);
    }

    static void Click(wxWindow* window, const wxPoint& client)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(window->ClientToScreen(client));
        wxYield();
        sim.MouseClick();
    }

    size_t m_assignedRows = 0;
};

// Pixels of the caption and header colour in a rectangle of the rows.
int HeaderPixels(const wxImage& image, const wxRect& rect)
{
    int n = 0;
    for (int y = std::max(0, rect.y); y < std::min(image.GetHeight(), rect.GetBottom()); ++y)
        for (int x = std::max(0, rect.x); x < std::min(image.GetWidth(), rect.GetRight()); ++x)
            if (image.GetRed(x, y) == 200 && image.GetGreen(x, y) == 100 && image.GetBlue(x, y) == 200)
                ++n;
    return n;
}

TEST_F(HighLevelDecoding, AssignedDecodersCaptionTheRowsAndDrawTheirFields)
{
    OpenTrace();
    ASSERT_NE(m_view, nullptr);
    EXPECT_TRUE(ShownCaptions().empty()) << "nothing is assigned yet";

    AssignByClicks(wxID_OK);
    EXPECT_EQ(m_assignedRows, 3u);
    const CHLDAssginProtocolsData& set = Doc()->GetDecoderAssignments();
    ASSERT_EQ(set.GetDeviceCount(), 2);
    // The captions show at once, in trace order.
    const std::vector<std::string> expected = {"GET_DESCRIPTOR",  "GET_STATUS",      "SET_FEATURE",
                                               "SET_LINE_CODING", "SET_CONTROL_LINE_STATE", "GET_LINE_CODING",
                                               "SEND_ENCAPSULATED_COMMAND", "SERIAL_STATE"};
    std::vector<std::string> shown = ShownCaptions();
    ASSERT_FALSE(shown.empty());
    const size_t first = std::find(expected.begin(), expected.end(), shown.front()) - expected.begin();
    ASSERT_LT(first, expected.size()) << shown.front();
    for (size_t i = 0; i < shown.size() && first + i < expected.size(); ++i)
        EXPECT_EQ(shown[i], expected[first + i]) << i;

    // A click on a row's Interpreted Data cell opens its blocks, a second
    // one shuts them. The cell lies right of the window: the user first
    // pages right in the horizontal scroll bar's trough, and back after.
    CTransferRowRenderer* row = RowCaptioned("GET_DESCRIPTOR");
    ASSERT_NE(row, nullptr) << "the row is on screen";
    wxWindow* rows = Pane()->GetRowWindow();
    const int heightBefore = row->GetRect().Height();
    wxScrollBar* sideways = Pane()->GetHScrollBar();
    ASSERT_NE(sideways, nullptr);
    auto cellRect = [&] {
        CCellEditor* cell = RowCaptioned("GET_DESCRIPTOR")->FindCell(kHighLevelDecodingInterpretedData, CDisplayCell::PacketFieldFlag);
        return cell ? cell->GetCellRect() : CRect();
    };
    auto inView = [&] {
        const CRect cell = cellRect();
        return cell.Width() > 0 && cell.left >= 0 && cell.right <= rows->GetClientSize().x;
    };
    auto pageSideways = [&](bool right) {
        const wxSize bar = sideways->GetClientSize();
        Click(sideways, wxPoint(right ? bar.x - 24 : 24, bar.y / 2));
        PumpFor(150);
    };
    for (int i = 0; i < 30 && !inView(); ++i)
        pageSideways(true);
    ASSERT_TRUE(inView()) << "scrolled to the cell";
    auto clickCell = [&] {
        const CRect cell = cellRect();
        // On the row's own line: with the blocks open the cell reaches down
        // beside them.
        Click(rows, wxPoint((cell.left + cell.right) / 2, cell.top + std::min<int>(cell.Height(), heightBefore) / 2));
        PumpFor(300);
    };
    clickCell();
    row = RowCaptioned("GET_DESCRIPTOR");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->GetTransfer()->IsDecodingExpanded()) << "the click opened the blocks";
    EXPECT_GT(row->GetRect().Height(), heightBefore + 40);
    PumpFor(500); // not a double click
    clickCell();
    row = RowCaptioned("GET_DESCRIPTOR");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->GetTransfer()->IsDecodingExpanded()) << "the second click shut them";
    EXPECT_EQ(row->GetRect().Height(), heightBefore);
    for (int i = 0; i < 30 && sideways->GetThumbPosition() > 0; ++i)
        pageSideways(false);
    EXPECT_EQ(sideways->GetThumbPosition(), 0);

    // Trace > Open\Close Interpret Data opens the blocks under the rows.
    // The enumeration's standard requests above the hub's GET_DESCRIPTOR
    // open their descriptor tables too, so the first open row on screen is
    // looked at.
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Trace", "Open\\Close Interpret Data"}));
    PumpFor(400);
    row = RowCaptioned("GET_DESCRIPTOR");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->GetTransfer()->IsDecodingExpanded());
    EXPECT_GT(row->GetRect().Height(), heightBefore + 40) << "the blocks take room under the row";
    rows->Refresh();
    rows->Update();
    PumpFor(200);
    const wxImage image = testsupport::CaptureScreen(wxRect(rows->GetScreenPosition(), rows->GetClientSize()));
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        image.SaveFile(wxString::FromUTF8(dir) + "/hld-blocks.png", wxBITMAP_TYPE_PNG);
    row = nullptr;
    for (auto& shown : Pane()->GetRows()) {
        auto* transfer = dynamic_cast<CTransferRowRenderer*>(shown.get());
        if (transfer && transfer->GetTransfer() && transfer->GetTransfer()->IsDecodingExpanded() &&
            transfer->GetRect().Height() > heightBefore + 40 && transfer->GetRect().top >= 0 &&
            transfer->GetRect().top + 60 < image.GetHeight()) {
            row = transfer;
            break;
        }
    }
    ASSERT_NE(row, nullptr) << "an open row on screen";
    const int top = row->GetRect().top;
    const wxRect under(0, top + 10, image.GetWidth(), row->GetRect().bottom - top - 10);
    EXPECT_GT(HeaderPixels(image, under), 500) << "caption and header drawn under the row";
    const wxRect own(0, top, image.GetWidth(), 8);
    EXPECT_EQ(HeaderPixels(image, own), 0) << "the row's own line stays clear";

    // Trace > Export To Text writes the captions.
    const std::filesystem::path folder = m_home->Root() / "exports";
    std::filesystem::create_directories(folder);
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.string(), "serial"); });
    wxCommandEvent exportEvent(wxEVT_MENU, viewer::MenuIdOfCommand(1003));
    exportEvent.SetEventObject(m_frame);
    m_frame->GetEventHandler()->ProcessEvent(exportEvent);
    PumpFor(300);
    std::ifstream in(folder / "serial.txt", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Interpreted Communication Class : SET_LINE_CODING"), std::string::npos);
    EXPECT_NE(text.str().find("Interpreted Hub Class : GET_STATUS"), std::string::npos);
    EXPECT_NE(text.str().find("Interpreted Communication Notification : SERIAL_STATE"), std::string::npos);

    // Saved and opened again, the trace keeps its assignments.
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"File", "Save"}));
    PumpFor(300);
    EXPECT_FALSE(Doc()->IsModified());
    {
        wxWeakRef<wxWindow> child(m_view->GetFrame());
        ASSERT_TRUE(child);
        child->Close();
        ASSERT_TRUE(PumpUntil([&] { return !child; }));
        PumpFor(100);
    }
    m_view = nullptr;
    OpenTrace();
    ASSERT_NE(m_view, nullptr);
    EXPECT_EQ(Doc()->GetDecoderAssignments().GetDeviceCount(), 2);
    EXPECT_FALSE(ShownCaptions().empty());
}

// The dialog opened from the Viewer View bar's button, the clicks then
// cancelled.
TEST_F(HighLevelDecoding, CancelInTheDialogChangesNothing)
{
    OpenTrace();
    ASSERT_NE(m_view, nullptr);
    CHLDAssginProtocolsData before;
    before.CopyFrom(Doc()->GetDecoderAssignments());
    const bool modified = Doc()->IsModified();
    const std::vector<std::string> captions = ShownCaptions();
    AssignByClicks(wxID_CANCEL, true);
    EXPECT_EQ(m_assignedRows, before.GetDeviceCount() == 0 ? 3u : m_assignedRows) << "the dialog took the clicks";
    EXPECT_TRUE(Doc()->GetDecoderAssignments().IsEqual(before));
    EXPECT_EQ(ShownCaptions(), captions);
    EXPECT_EQ(Doc()->IsModified(), modified);
}

// A capture not saved yet: the command asks to save it first; Cancel
// leaves it unsaved without the dialog, OK saves it and opens the dialog.
TEST_F(HighLevelDecoding, AnUnsavedCaptureIsSavedBeforeTheDialog)
{
    capture_test::CTraceFiles files;
    std::unique_ptr<CTransfersDoc> fresh = files.FreshCapture(classsession::Script, 8, "fresh.smp");
    ASSERT_TRUE(fresh);
    ASSERT_FALSE(fresh->IsTraceSaved());
    // The capture's window, as the program opens one when a run ends.
    wxDocManager* docs = m_app->GetDocManager();
    wxDocTemplate* temp = docs->FindTemplateForPath("fresh.smp");
    ASSERT_NE(temp, nullptr);
    CTransfersDoc* doc = fresh.release();
    doc->SetDocumentTemplate(temp);
    docs->AddDocument(doc);
    ASSERT_TRUE(temp->CreateView(doc, 0));
    doc->UpdateAllViews();
    m_view = dynamic_cast<CTransfersView*>(doc->GetFirstView());
    ASSERT_NE(m_view, nullptr);
    ASSERT_NE(Pane(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Pane()->GetRowWindow()->IsShownOnScreen(); }));
    PumpFor(300);
    // Pages of a few records each: those below the window stay on the
    // board, so the trace is not saved yet.
    ASSERT_FALSE(doc->IsTraceSaved());
    const std::filesystem::path saved = std::filesystem::path(std::string(files.Path("fresh.smp")));

    platform::ScriptedMessageBoxes boxes{IDCANCEL};
    {
        // A dialog that opens all the same is shut, not waited on.
        bool opened = false;
        testsupport::Stepper guard([&] {
            auto* dialog = testsupport::ShownModal<CEndpointHLDAssignmentDlg>();
            if (dialog)
                opened = true, dialog->EndModal(wxID_CANCEL);
            return dialog != nullptr;
        });
        ASSERT_TRUE(
            testsupport::ChooseMenu(m_frame, {"Trace", "Endpoint and High Level Interpretation Assignment Dialog"}));
        PumpFor(300);
        EXPECT_FALSE(opened) << "Cancel keeps the dialog shut";
    }
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, CString("Sample should be saved \nPress OK to save sample"));
    EXPECT_FALSE(doc->IsTraceSaved());
    EXPECT_FALSE(std::filesystem::exists(saved)) << "nothing saved";

    boxes.Answer(IDOK);
    AssignByClicks(wxID_CANCEL);
    EXPECT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(m_assignedRows, 3u) << "the dialog opened after the save";
    EXPECT_TRUE(doc->IsTraceSaved());
    EXPECT_TRUE(std::filesystem::exists(saved));

    // The window goes before the capture's folder does.
    doc->Modify(false);
    wxWeakRef<wxWindow> child(m_view->GetFrame());
    child->Close();
    ASSERT_TRUE(PumpUntil([&] { return !child; }));
    m_view = nullptr;
}

// The mouse session of the class sessions written as a sample file.
class HidReportDescriptor : public HighLevelDecoding
{
protected:
    void SetUp() override
    {
        HighLevelDecoding::SetUp();
        if (HasFatalFailure())
            return;
        m_trace = m_home->Root() / "mouse.smp";
        ASSERT_FALSE(capture_test::WriteScriptedTrace(m_trace, classsession::MouseScript, 4000,
                                                      m_app->GetDocManager()->GetTraceHost())
                         .empty());
    }
};

// One item of a report descriptor as tshark's usbhid reads it.
struct SShownItem
{
    int size = -1;
    int type = -1;
    int tag = -1;
    std::string name;  // the tag's name ("Usage Page")
};

// The report descriptor of the mouse session written as a usbmon capture
// and read by tshark: its items in order. Empty when tshark is missing.
std::vector<SShownItem> TsharkReportItems(const std::filesystem::path& folder, bool& found)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    found = !tshark.empty();
    if (!found)
        return {};
    testsupport::UsbmonPcapWriter writer;
    std::vector<int> frames;
    classsession::WriteMousePcap(writer, frames);
    const std::string pcap = (folder / "mouse.pcap").string();
    EXPECT_TRUE(writer.Save(pcap));
    const std::vector<testsupport::PdmlPacket> packets = testsupport::DissectPdml(tshark, pcap);
    // The report descriptor is the fourth transfer; its completion follows
    // its submission.
    const size_t answer = static_cast<size_t>(frames.at(3));
    std::vector<SShownItem> items;
    if (answer >= packets.size())
        return items;
    const testsupport::PdmlPacket& packet = packets[answer];
    auto all = [&](const char* name) {
        const auto it = packet.find(name);
        return it == packet.end() ? std::vector<testsupport::PdmlField>{} : it->second;
    };
    const auto sizes = all("usbhid.item.bSize");
    const auto types = all("usbhid.item.bType");
    const auto tags = all("usbhid.item.bTag");
    for (size_t i = 0; i < sizes.size() && i < types.size() && i < tags.size(); ++i) {
        SShownItem item;
        item.size = std::stoi(sizes[i].show, nullptr, 0);
        item.type = std::stoi(types[i].show, nullptr, 0);
        item.tag = std::stoi(tags[i].show, nullptr, 0);
        // "0000 .... = bTag: Usage Page (0x0)"
        const std::string& line = tags[i].showName;
        const size_t from = line.find("bTag: ");
        const size_t to = line.rfind(" (");
        if (from != std::string::npos && to != std::string::npos && to > from + 6)
            item.name = line.substr(from + 6, to - from - 6);
        items.push_back(item);
    }
    return items;
}

TEST_F(HidReportDescriptor, TheReportDescriptorCellOpensOneRowPerReportItem)
{
    OpenTrace();
    ASSERT_NE(m_view, nullptr);
    AssignByClicks(wxID_OK, false, {{classsession::kMouse, 0, 0, 13}});
    EXPECT_EQ(m_assignedRows, 1u);
    ASSERT_NE(RowCaptioned("Report Descriptor"), nullptr) << "HID Class captions the request";

    CTransferRowRenderer* row = OpenBlocksByClick("Report Descriptor");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->GetTransfer()->IsDecodingExpanded()) << "the click opened the blocks";
    CHLDFieldBlockList* blocks = row->GetDecodedBlocks();
    ASSERT_NE(blocks, nullptr);

    // The texts: one block under the request's name, the header, one row
    // per item of the descriptor.
    ASSERT_EQ(blocks->GetBlockCount(), 1);
    const CHLDFieldBlock& block = *blocks->GetBlock(0);
    EXPECT_EQ(std::string(block.GetCaptionCell().GetText().c_str()), "Report Descriptor");
    ASSERT_EQ(block.GetRowCount(), 28) << "27 items and the header";
    EXPECT_EQ(std::string(block.GetRow(0)->GetCell(0)->GetText().c_str()), " Item");
    EXPECT_EQ(std::string(block.GetRow(0)->GetCell(1)->GetText().c_str()), "Value(Hex)");
    std::vector<std::string> texts;
    std::vector<int> prefixes;
    for (int i = 1; i < block.GetRowCount(); ++i) {
        ASSERT_EQ(block.GetRow(i)->GetCellCount(), 2) << i;
        texts.push_back(block.GetRow(i)->GetCell(0)->GetText().c_str());
        const std::string value = block.GetRow(i)->GetCell(1)->GetText().c_str();
        ASSERT_GE(value.size(), 2u) << i;
        prefixes.push_back(std::stoi(value.substr(0, 2), nullptr, 16));
    }
    EXPECT_EQ(texts.front(), "Usage Page(Generic Desktop Controls)") << texts.front();
    EXPECT_EQ(texts.back(), "End Collection");

    // The same descriptor as tshark reads it: item by item, the prefix the
    // Value(Hex) column starts with and the tag the Item column names.
    bool found = false;
    const std::vector<SShownItem> shown = TsharkReportItems(m_home->Root(), found);
    if (found) {
        ASSERT_EQ(shown.size(), texts.size()) << "usbhid read every item";
        for (size_t k = 0; k < shown.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "item " << k << ": " << texts[k]);
            EXPECT_EQ(prefixes[k], shown[k].size | shown[k].type << 2 | shown[k].tag << 4);
            const size_t first = texts[k].find_first_not_of(' ');
            ASSERT_NE(first, std::string::npos);
            EXPECT_EQ(texts[k].compare(first, shown[k].name.size(), shown[k].name), 0) << shown[k].name;
        }
    }

    // What is drawn: the block 80 characters and two columns' 6 units
    // wide, its caption and header in the accent across that width and no
    // wider, the item rows below them written.
    wxWindow* rows = Pane()->GetRowWindow();
    rows->Refresh();
    rows->Update();
    PumpFor(200);
    const wxImage image = testsupport::CaptureScreen(wxRect(rows->GetScreenPosition(), rows->GetClientSize()));
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        image.SaveFile(wxString::FromUTF8(dir) + "/hid-report-items.png", wxBITMAP_TYPE_PNG);
    const CRect rect = blocks->GetRect();
    ASSERT_EQ((rect.Width() - 12) % 80, 0) << rect.Width();
    const int charWidth = (rect.Width() - 12) / 80;
    EXPECT_GE(charWidth, 4);
    ASSERT_GE(rect.left, 0);
    ASSERT_LT(rect.right, image.GetWidth()) << "the block lies in the window";
    ASSERT_LT(rect.top + 100, image.GetHeight()) << "the block's top lies in the window";
    int left = image.GetWidth();
    int right = -1;
    for (int y = std::max(0, static_cast<int>(rect.top)); y < std::min(image.GetHeight(), static_cast<int>(rect.bottom)); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) == 200 && image.GetGreen(x, y) == 100 && image.GetBlue(x, y) == 200) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0) << "caption and header drawn";
    EXPECT_LE(std::abs(left - rect.left), 2);
    EXPECT_LE(std::abs(right + 1 - rect.right), 2) << "accent to " << right << ", block to " << rect.right;
    // Text in the Item column: pixel lines with some dark pixels inside
    // the column, not the cells' outlines that cross it whole.
    const int from = rect.left + 4;
    const int to = std::min(image.GetWidth(), static_cast<int>(rect.left) + 69 * charWidth);
    int written = 0;
    for (int y = std::max(0, static_cast<int>(rect.top)); y < std::min(image.GetHeight(), static_cast<int>(rect.bottom)); ++y) {
        int dark = 0;
        for (int x = from; x < to; ++x)
            if (image.GetRed(x, y) < 80 && image.GetGreen(x, y) < 80 && image.GetBlue(x, y) < 80)
                ++dark;
        if (dark > 0 && dark < (to - from) / 2)
            ++written;
    }
    EXPECT_GT(written, 40) << "the item texts are written";

    // The items stand indented by their collections' nesting as the listing
    // says: the text lines of the Item column below the header, each with
    // the x of its first dark pixel; lines in a row at one x are one run.
    // The runs' x, ranked, follow the items' indents (three blanks a level),
    // run for run, as far as the window shows them.
    int header = -1;
    for (int y = std::max(0, static_cast<int>(rect.top)); y < std::min(image.GetHeight(), static_cast<int>(rect.bottom)); ++y)
        for (int x = from; x < to; ++x)
            if (image.GetRed(x, y) == 200 && image.GetGreen(x, y) == 100 && image.GetBlue(x, y) == 200)
                header = y;
    std::vector<int> starts;
    bool inLine = false;
    for (int y = header + 1; y < std::min(image.GetHeight(), static_cast<int>(rect.bottom)); ++y) {
        int first = -1;
        int dark = 0;
        for (int x = from; x < to; ++x)
            if (image.GetRed(x, y) < 80 && image.GetGreen(x, y) < 80 && image.GetBlue(x, y) < 80) {
                if (first < 0)
                    first = x;
                ++dark;
            }
        const bool text = dark > 0 && dark < (to - from) / 2;
        if (text && !inLine)
            starts.push_back(first);
        else if (text)
            starts.back() = std::min(starts.back(), first);
        inLine = text;
    }
    auto runs = [](const std::vector<int>& values, int tolerance) {
        std::vector<int> out;
        for (int v : values)
            if (out.empty() || std::abs(out.back() - v) > tolerance)
                out.push_back(v);
        return out;
    };
    std::vector<int> indents;
    for (const std::string& text : texts)
        indents.push_back(static_cast<int>(std::min(text.find_first_not_of(' '), text.size()) / 3));
    const std::vector<int> shownRuns = runs(starts, 1);
    const std::vector<int> wantedRuns = runs(indents, 0);
    std::string seen;
    for (size_t k = 0; k < shownRuns.size() && k < wantedRuns.size(); ++k)
        seen += std::to_string(shownRuns[k]) + "/" + std::to_string(wantedRuns[k]) + " ";
    ASSERT_GE(shownRuns.size(), 3u) << "the item lines start at one x: no indent drawn; " << seen;
    ASSERT_LE(shownRuns.size(), wantedRuns.size()) << seen;
    // One level's width is the step from the unindented items to the first
    // indented ones (three blanks of the rows' font).
    const int unindented = shownRuns[0];
    const int level = shownRuns[1] - unindented;
    EXPECT_GE(level, 4) << seen;
    for (size_t k = 0; k < shownRuns.size(); ++k)
        EXPECT_NEAR(shownRuns[k] - unindented, wantedRuns[k] * level, 1) << "run " << k << ": " << seen;
}

// The assignment dialog opened from the Trace menu on the mouse's trace:
// the mouse chosen by a click in the device grid, its interrupt IN
// endpoint is listed with the type its configuration descriptor gives,
// not as a bulk endpoint guessed from its handshakes.
TEST_F(HidReportDescriptor, TheEndpointGridShowsTheMousesInterruptEndpointAsInterrupt)
{
    OpenTrace();
    ASSERT_NE(m_view, nullptr);
    wxString type;
    wxString intXfer;
    const bool ran = testsupport::WithModalDialog<CEndpointHLDAssignmentDlg>(
        [&](CEndpointHLDAssignmentDlg& dialog) {
            auto* devices = dynamic_cast<wxGrid*>(dialog.FindWindow(CEndpointHLDAssignmentDlg::IDC_DEVICE_GRID));
            auto* endpoints = dynamic_cast<wxGrid*>(dialog.FindWindow(CEndpointHLDAssignmentDlg::IDC_ENDPOINT_GRID));
            ASSERT_NE(devices, nullptr);
            ASSERT_NE(endpoints, nullptr);
            int mouse = -1;
            for (int d = 0; d < dialog.GetModel().GetDeviceCount(); ++d)
                if (dialog.GetModel().GetDeviceAddress(d) == classsession::kMouse)
                    mouse = d;
            ASSERT_GE(mouse, 0) << "the mouse is listed";
            const wxRect cell = devices->CellToRect(mouse, 1);
            Click(devices->GetGridWindow(), wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
            ASSERT_TRUE(PumpUntil([&] { return dialog.GetCurrentDevice() == mouse; }));
            ASSERT_TRUE(PumpUntil([&] {
                for (int r = 0; r < endpoints->GetNumberRows(); ++r)
                    if (endpoints->GetCellValue(r, 0) == "0x01(IN)") {
                        type = endpoints->GetCellValue(r, 1);
                        intXfer = endpoints->GetCellValue(r, 3);
                        return true;
                    }
                return false;
            })) << "the mouse's endpoint 1 IN is listed";
            testsupport::SaveWindowCapture(&dialog, "hld_assignment_mouse.png");
        },
        [&] {
            ASSERT_TRUE(
                testsupport::ChooseMenu(m_frame, {"Trace", "Endpoint and High Level Interpretation Assignment Dialog"}));
        });
    ASSERT_TRUE(ran);
    EXPECT_EQ(type, "Interrupt");
    EXPECT_NE(intXfer, "---") << "an interrupt endpoint offers its transfer kind";
}

} // namespace
