// Mass-storage and Bluetooth HCI decoding as a user meets it: a sample file
// of a storage device and a Bluetooth controller opened with File > Open,
// the decoders assigned in the Trace menu's assignment dialog by real
// clicks, the captions in the Interpreted Data cells drawn on screen, the
// decoded packets of a command, and the text export.
#include "app/hld/EndpointHLDAssignmentDlg.h"
#include "app/model/DisplayCell.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/USBTransfer.h"
#include "app/render/CellEditor.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TraceViewCommands.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TraceViewerPane.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/ScriptedTraceFile.h"
#include "support/StorageSession.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

// FindCell gets this number together with PacketFieldFlag, so CaptionCell is given the Interpreted
// Data cell of a transaction line and no other cell of that line.
constexpr int kStorageHciDecodingInterpretedData = 26;

// Takes a point in the window's client coordinates and converts it, because wxUIActionSimulator
// moves the real pointer in screen coordinates. The window therefore has to be visible at that
// point.
void StorageHciDecodingClick(wxWindow* window, const wxPoint& client)
{
    wxUIActionSimulator sim;
    sim.MouseMove(window->ClientToScreen(client));
    // Lets the motion event be handled before the button goes down, so the window under the
    // pointer already knows where the pointer is.
    wxYield();
    sim.MouseClick();
}

class StorageAndHciDecoding : public testsupport::CTraceShellTest
{
protected:
    // The name only satisfies the base constructor; the trace that OpenTrace opens is the
    // storage.smp written in SetUp.
    StorageAndHciDecoding() : CTraceShellTest("unused.smp") {}

    void SetUp() override
    {
        // The base set-up has to run first, since m_home and m_app are used just below.
        CTraceShellTest::SetUp();
        // A fatal assertion returns only from the function it stands in, so a failure in the base
        // set-up has to be checked here before going on.
        if (HasFatalFailure())
            return;
        m_trace = m_home->Root() / "storage.smp";
        // An empty result counts as failure to write the trace, and the test body is then not run.
        ASSERT_FALSE(capture_test::WriteScriptedTrace(m_trace, storagesession::Script, 4000,
                                                      m_app->GetDocManager()->GetTraceHost())
                         .empty());
    }
    void TearDown() override
    {
        // The documents are marked unmodified before the base closes things down, because
        // wxWidgets asks whether to save a modified document and nobody would answer that prompt.
        // m_app may be null if set-up failed early.
        if (m_app)
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                doc->Modify(false);
        CTraceShellTest::TearDown();
    }

    // Valid only once m_view is set, so tests call OpenTrace first and check the view.
    CTraceViewerPane* Pane() const { return m_view->GetPane(); }

    void OpenTrace()
    {
        // The answer to the file chooser is prepared before the menu command, as the chooser is
        // modal and has to be answered while it is open.
        testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
            testsupport::ChooseFileType(chooser, "Sample File");
            testsupport::AcceptFile(chooser, m_trace.string());
        });
        ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"File", "Open..."}));
        // Cleared so that the wait below can end only on a view found for this trace, not on one
        // left from before.
        m_view = nullptr;
        const wxString name = wxString::FromUTF8(m_trace.string());
        PumpUntil([&] {
            // Matching both the document type and the full file name picks out the document just
            // opened from others the manager may hold.
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (dynamic_cast<CTransfersDoc*>(doc) && doc->GetFilename() == name)
                    m_view = dynamic_cast<CTransfersView*>(doc->GetFirstView());
            // Finding the view is not enough: later steps click in the row window and read its
            // pixels, so it must be on screen and more than 200 pixels high.
            return m_view && m_view->GetPane() && m_view->GetPane()->GetRowWindow()->IsShownOnScreen() &&
                   m_view->GetPane()->GetRowWindow()->GetClientSize().y > 200;
        });
        ASSERT_NE(m_view, nullptr) << "the trace opened";
        PumpFor(300);
    }

    // The Interpreted Data cell of the row (or of its split or transaction
    // lines) showing the caption, and the item that holds the caption.
    struct SCaptionCell
    {
        // Both pointers are borrowed, and both are null when the caption was not found. Look the
        // cell up again after an action that may lay out the rows anew.
        CCellEditor* cell = nullptr;
        CUSBTransaction* transaction = nullptr;
    };
    // Walks the pane's rows down through splits to transaction lines and returns the first whose
    // decoded command equals the caption. Rows of another type give a null cast and are skipped by
    // the loop condition.
    SCaptionCell CaptionCell(const char* caption) const
    {
        for (auto& row : Pane()->GetRows()) {
            auto* transfer = dynamic_cast<CTransferRowRenderer*>(row.get());
            for (int s = 0; transfer && s < transfer->GetSubRowCount(); ++s) {
                CSplitRowRenderer* split = transfer->GetSubRow(s);
                for (int t = 0; split && t < split->GetSubRowCount(); ++t) {
                    CTransactionRowRenderer* line = split->GetSubRow(t);
                    CUSBTransaction* x = line ? line->GetTransaction() : nullptr;
                    if (!x || !x->GetDecodingResult() || x->GetDecodingResult()->GetCommand() != caption)
                        continue;
                    // A matching line without this cell does not end the search; a later line may
                    // still supply it.
                    if (CCellEditor* cell = line->FindCell(kStorageHciDecodingInterpretedData, CDisplayCell::PacketFieldFlag))
                        return {cell, x};
                }
            }
        }
        return {};
    }

    // What the rows window shows now.
    wxImage Screen() const
    {
        // Refresh marks the window dirty, Update paints it at once, and the pause gives the result
        // time to reach the screen. The capture starts at the window's corner, so the test can use
        // cell rectangles directly as image coordinates.
        wxWindow* rows = Pane()->GetRowWindow();
        rows->Refresh();
        rows->Update();
        PumpFor(200);
        return testsupport::CaptureScreen(wxRect(rows->GetScreenPosition(), rows->GetClientSize()));
    }

    // One assignment: the device's endpoint row (number, direction) and
    // the protocol, added by clicks.
    struct SAssign
    {
        BYTE device;
        BYTE endpoint;
        // Compared with the direction in the dialog's endpoint rows, except for endpoint 0, where
        // it is ignored.
        int direction;
        // Matched against the item data of the protocol list, not against a position in the list.
        int protocol;
    };

    // Queues four clicks per assignment (device, endpoint, protocol, add) and a last one on OK,
    // then lets a stepper play them while the dialog is open. Four assignments thus make 4 x 4 + 1
    // = 17 clicks.
    void AssignByClicks(const std::vector<SAssign>& assignments)
    {
        std::vector<std::function<void(CEndpointHLDAssignmentDlg&)>> clicks;
        for (const SAssign& a : assignments) {
            // The assignment is captured by value, so the queued step does not depend on the
            // loop's reference.
            clicks.push_back([a](CEndpointHLDAssignmentDlg& dialog) {
                auto* grid = dynamic_cast<wxGrid*>(dialog.FindWindow(CEndpointHLDAssignmentDlg::IDC_DEVICE_GRID));
                for (int d = 0; d < dialog.GetModel().GetDeviceCount(); ++d)
                    if (dialog.GetModel().GetDeviceAddress(d) == a.device) {
                        const wxRect cell = grid->CellToRect(d, 1);
                        StorageHciDecodingClick(grid->GetGridWindow(), wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
                    }
            });
            clicks.push_back([a](CEndpointHLDAssignmentDlg& dialog) {
                auto* grid = dynamic_cast<wxGrid*>(dialog.FindWindow(CEndpointHLDAssignmentDlg::IDC_ENDPOINT_GRID));
                // Read when the step runs, not when it is queued, because the rows belong to the
                // device chosen by the preceding click.
                const auto rows = dialog.GetModel().EndpointRows(dialog.GetCurrentDevice());
                for (size_t r = 0; r < rows.size(); ++r)
                    if (rows[r].endpoint == a.endpoint && (a.endpoint == 0 || rows[r].direction == a.direction)) {
                        const wxRect cell = grid->CellToRect(static_cast<int>(r), 0);
                        // Clicking the row label selects the whole endpoint row in a wxGrid. The
                        // height comes from the row's cell, the horizontal position from the
                        // middle of the label.
                        StorageHciDecodingClick(grid->GetGridRowLabelWindow(),
                              wxPoint(grid->GetRowLabelSize() / 2, cell.y + cell.height / 2));
                        return;
                    }
            });
            clicks.push_back([a](CEndpointHLDAssignmentDlg& dialog) {
                auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow(CEndpointHLDAssignmentDlg::IDC_PROTOCOL_LIST));
                for (long i = 0; i < list->GetItemCount(); ++i)
                    if (static_cast<int>(list->GetItemData(i)) == a.protocol) {
                        // Scrolls the item into view before its rectangle is read, since scrolling
                        // changes where the item lies.
                        list->EnsureVisible(i);
                        wxRect item;
                        list->GetItemRect(i, item);
                        StorageHciDecodingClick(list, wxPoint(item.x + 20, item.y + item.height / 2));
                    }
            });
            clicks.push_back([](CEndpointHLDAssignmentDlg& dialog) {
                wxWindow* control = dialog.FindWindow(CEndpointHLDAssignmentDlg::IDC_ADD_TO_ASSIGNED);
                StorageHciDecodingClick(control, wxPoint(control->GetClientSize().x / 2, control->GetClientSize().y / 2));
            });
        }
        clicks.push_back([](CEndpointHLDAssignmentDlg& dialog) {
            wxWindow* control = dialog.FindWindow(wxID_OK);
            StorageHciDecodingClick(control, wxPoint(control->GetClientSize().x / 2, control->GetClientSize().y / 2));
        });
        size_t next = 0;
        // Plays one click per call. Returning true ends the stepping: with no dialog and next
        // still 0 it has not opened yet, while with next above 0 it has been closed.
        testsupport::Stepper stepper([&] {
            auto* dialog = testsupport::ShownModal<CEndpointHLDAssignmentDlg>();
            if (!dialog)
                return next > 0;
            if (next < clicks.size())
                clicks[next++](*dialog);
            return false;
        });
        // The stepper already exists here, because the modal dialog opened by this command is
        // operated by it.
        ASSERT_TRUE(
            testsupport::ChooseMenu(m_frame, {"Trace", "Endpoint and High Level Interpretation Assignment Dialog"}));
        PumpUntil([&] { return stepper.Done(); }, 30000);
        // A dialog that closed early would also end the wait, so the count shows whether the whole
        // queue was played.
        EXPECT_EQ(next, clicks.size()) << "every click reached the dialog";
        PumpFor(300);
    }
};

TEST_F(StorageAndHciDecoding, CaptionsBlocksAndExport)
{
    OpenTrace();
    // The assertion inside OpenTrace leaves only that function, so the view is checked again
    // before it is used.
    ASSERT_NE(m_view, nullptr);
    using namespace storagesession;
    AssignByClicks({{kStorage, kBulkOut, 2, 0},
                    {kStorage, kBulkIn, 1, 0},
                    {kBluetooth, 0, 0, 9},
                    {kBluetooth, kBulkOut, 2, 11}});
    // The INQUIRY caption is drawn in its row's Interpreted Data cell:
    // dark text pixels on screen inside the cell.
    PumpUntil([&] { return CaptionCell("INQUIRY").cell != nullptr; });
    const SCaptionCell inquiry = CaptionCell("INQUIRY");
    ASSERT_NE(inquiry.cell, nullptr) << "the INQUIRY caption is on screen";
    EXPECT_EQ(std::string(inquiry.cell->GetValueText().c_str()), "INQUIRY");
    const wxImage image = Screen();
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        image.SaveFile(wxString::FromUTF8(dir) + "/hld-storage-captions.png", wxBITMAP_TYPE_PNG);
    // Also serves as the click target below, so it is taken from the same layout as the image.
    const CRect cell = inquiry.cell->GetCellRect();
    int dark = 0;
    // The cell is clipped to the image, as part of it may lie outside the visible area; right and
    // bottom are exclusive.
    for (int y = std::max<int>(0, cell.top); y < std::min<int>(image.GetHeight(), cell.bottom); ++y)
        for (int x = std::max<int>(0, cell.left); x < std::min<int>(image.GetWidth(), cell.right); ++x)
            if (image.GetRed(x, y) < 90 && image.GetGreen(x, y) < 90 && image.GetBlue(x, y) < 90)
                ++dark;
    EXPECT_GT(dark, 20) << "the caption's letters";
    // A click on the cell marks the command's blocks open.
    StorageHciDecodingClick(Pane()->GetRowWindow(), wxPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    PumpFor(400);
    // Looked up afresh, since the click may have changed the rows.
    ASSERT_NE(CaptionCell("INQUIRY").transaction, nullptr);
    EXPECT_TRUE(CaptionCell("INQUIRY").transaction->IsDecodingExpanded());
    CUSBTransaction* command = CaptionCell("INQUIRY").transaction;
    // The click built the command's packets and the row draws their blocks
    // under its line: the blocks' purple headers appear below the cell,
    // where none were before.
    EXPECT_EQ(command->GetDecodedItems().GetSize(), 2) << "decoded by the click";
    // Counts pixels from the given line down whose channels are each less than 12 away from (200,
    // 100, 200); red, for instance, may run from 189 to 211.
    const auto headerPixels = [](const wxImage& shot, int top) {
        int count = 0;
        for (int y = std::max(0, top); y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x)
                if (std::abs(shot.GetRed(x, y) - 200) < 12 && std::abs(shot.GetGreen(x, y) - 100) < 12 &&
                    std::abs(shot.GetBlue(x, y) - 200) < 12)
                    ++count;
        return count;
    };
    // Uses the image taken before the click as the baseline, so header pixels found later must
    // come from opening the blocks.
    EXPECT_EQ(headerPixels(image, 0), 0) << "no blocks before the click";
    const wxImage opened = Screen();
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        opened.SaveFile(wxString::FromUTF8(dir) + "/hld-storage-blocks.png", wxBITMAP_TYPE_PNG);
    const CRect after = CaptionCell("INQUIRY").cell->GetCellRect();
    EXPECT_GT(headerPixels(opened, after.bottom), 200) << "the blocks under the INQUIRY row";
    // Equal counts for the whole image and for the part below the cell mean that no header pixel
    // lies above that edge.
    EXPECT_EQ(headerPixels(opened, 0), headerPixels(opened, after.bottom)) << "nothing drawn above the row";
    // The packets exist already from the click, so asking again must leave the count at 2 rather
    // than add them twice.
    command->DecodeIfNeeded();
    EXPECT_EQ(command->GetDecodedItems().GetSize(), 2) << "the wrapper and the command with its data stage "
                                                       << command->GetStartPosition().GetLevelMask() << " "
                                                       << command->GetStartPosition().GetTransactionIndex();

    // Trace > Export To Text writes the captions with their protocols.
    const std::filesystem::path folder = m_home->Root() / "exports";
    std::filesystem::create_directories(folder);
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.string(), "storage"); });
    // The command goes straight to the frame's event handler, with its number translated to the
    // menu id the frame uses.
    wxCommandEvent exportEvent(wxEVT_MENU, viewer::MenuIdOfCommand(1003));
    exportEvent.SetEventObject(m_frame);
    m_frame->GetEventHandler()->ProcessEvent(exportEvent);
    PumpFor(300);
    // The name was entered without an extension, so finding storage.txt also shows that the export
    // added one.
    std::ifstream in(folder / "storage.txt", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::ostringstream text;
    text << in.rdbuf();
    // The four captions cover both devices: the storage command and its status, then the Bluetooth
    // endpoint 0 and bulk-out assignments.
    EXPECT_NE(text.str().find("Interpreted Mass Storage - SCSI (SPC-2) : INQUIRY"), std::string::npos);
    EXPECT_NE(text.str().find("Interpreted Mass Storage - SCSI (SPC-2) : Status: Command Passed"), std::string::npos);
    EXPECT_NE(text.str().find("Interpreted Bluetooth HCI Command : Reset"), std::string::npos);
    EXPECT_NE(text.str().find("Interpreted Bluetooth ACL Packet : HCI ACL Data Packet"), std::string::npos);
}

} // namespace
