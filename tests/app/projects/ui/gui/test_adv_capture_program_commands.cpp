// The program editor's paste, import and printing as the user reaches them
// in an advanced capture project: rows copied in a trace window with a
// click and Ctrl+C, pasted by Edit > Paste and by the canvas popup's
// "&Paste" on the "Exerciser Program" tab; a refused record's warning;
// File > Import Program From .SMP File with its file chooser; File >
// Print to a PDF file read back; rows dropped on the canvas.
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrEditHistory.h"
#include "app/exerciser/ExrProgramImport.h"
#include "app/exerciser/ExrProgramPaste.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/sequencer/ProjectPageCommands.h"
#include "app/projects/ui/AnalAdvCapFormView.h"
#include "app/projects/ui/AnalAdvCapSheet.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/exerciser/ui/AnalExrSplitsPage.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "app/exerciser/ui/ExrProgramPrinting.h"
#include "app/viewer/ItemClipboard.h"
#include "app/viewer/RowPopupCommands.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/ViewerWiring.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/PrintToPdf.h"
#include "support/SystemPrintDialog.h"
#include "support/ScriptedTraceFile.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/print.h>
#include <wx/uiaction.h>

namespace {

using testsupport::ChooseMenu;

using testsupport::PumpFor;
using testsupport::PumpUntil;

class AdvCaptureProgramCommands : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        testsupport::CTraceShellTest::SetUp();
        if (HasFatalFailure())
            return;
        boxes = std::make_unique<platform::ScriptedMessageBoxes>();
        clipboard.emplace();
    }
    void TearDown() override
    {
        boxes->SetFallbackAnswer(IDNO);
        CloseFrame();
        clipboard.reset();
        boxes.reset();
        testsupport::CTraceShellTest::TearDown();
    }
    CAnalAdvCapFormView* OpenNewProject()
    {
        if (!ChooseMenu(m_frame, {"Configuration", "Advance Mode"}))
            return nullptr;
        m_frame->Raise();
        m_frame->SetFocus();
        PumpFor(150);
        wxUIActionSimulator sim;
        sim.Char(WXK_F9, wxMOD_ALT);
        CAnalAdvCapFormView* view = nullptr;
        PumpUntil([&] {
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (auto* project = dynamic_cast<CAnalAdvCapDoc*>(doc))
                    view = dynamic_cast<CAnalAdvCapFormView*>(project->GetFirstView());
            return view && view->GetPanel() && view->GetPanel()->IsShownOnScreen() &&
                   view->GetPanel()->GetClientSize().y > 100;
        });
        PumpFor(300);
        return view;
    }
    std::unique_ptr<platform::ScriptedMessageBoxes> boxes;
    std::optional<platform::ScopedClipboard> clipboard;
};

TEST_F(AdvCaptureProgramCommands, PasteImportAndPrintFromTheMenus)
{
    // Rows of the trace: a click on the first row, then Ctrl+C.
    CTransfersView* trace = Open();
    ASSERT_NE(trace, nullptr);
    CViewerTransfers* rows = trace->GetPane()->GetRowWindow();
    const std::vector<viewer::SRowBox> boxesOfRows = rows->GetRowBoxes();
    ASSERT_GE(boxesOfRows.size(), 2u);
    const CRect& first = boxesOfRows[0].rect;
    testsupport::ClickAtScreen(rows->ClientToScreen(wxPoint(first.left + 40, (first.top + first.bottom) / 2)));
    PumpFor(200);
    wxUIActionSimulator sim;
    sim.Char('c', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return itemclipboard::CanPaste(clipboard->Get()); })) << "Ctrl+C copied the row";
    const itemclipboard::SReadResult copied = itemclipboard::ReadItems(*clipboard->Get().GetData(itemclipboard::kFormatName));
    ASSERT_TRUE(copied.ok);
    ASSERT_FALSE(copied.items.empty());
    int speed = CUSBPacket::SpeedFull;
    if (const auto& item = copied.items[0]; item.transfer)
        speed = item.transfer->GetSpeed();
    else if (item.split)
        speed = item.split->GetSpeed();
    else if (item.transaction)
        speed = item.transaction->GetSpeed();
    else if (item.packet)
        speed = item.packet->GetSpeed();

    // The project's Exerciser Program tab, at the copied rows' speed.
    CAnalAdvCapFormView* view = OpenNewProject();
    ASSERT_NE(view, nullptr);
    CAnalAdvCapSheet* sheet = view->GetSheet();
    ASSERT_TRUE(sheet->ShowPage(advcapsheet::PageExerciserProgram));
    auto* page = dynamic_cast<CAnalExrSplitsPage*>(sheet->GetPageWindow(advcapsheet::PageExerciserProgram));
    ASSERT_NE(page, nullptr);
    CExrProgramPane* pane = page->GetPane();
    ASSERT_TRUE(PumpUntil([&] { return pane->GetCanvas()->IsShownOnScreen(); }));
    CAnalAdvCapDoc* doc = view->GetProject();
    CTransferList& program = doc->GetSettings().m_transfers;
    doc->GetSettings().SetExerciserSpeed(static_cast<BYTE>(speed == CUSBPacket::SpeedHigh ? 0 : 1));
    page->OnApply();
    EXPECT_FALSE(view->CanDoPageCommand(pagecmd::Print)) << "an empty program offers nothing to print";

    // Edit > Paste.
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Paste"}));
    ASSERT_TRUE(PumpUntil([&] { return program.GetCount() >= 1; }))
        << (boxes->Count() ? boxes->Last().text : std::string("no message"));
    const int afterMenu = program.GetCount();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(pane->GetRows().empty()) << "the pasted rows are shown";
    EXPECT_TRUE(pane->GetCanvas()->GetEditHistory()->CanUndo());

    // The canvas popup's "&Paste", by a right click below the rows.
    auto* controller = viewerwiring::RowControllerOf(*pane->GetCanvas());
    ASSERT_NE(controller, nullptr);
    bool offered = false;
    controller->m_chooseCommand = [&](const rowmenus::CMenuModel& menu) {
        offered = menu.IsEnabled(rowmenus::kPaste);
        return offered ? static_cast<int>(rowmenus::kPaste) : -1;
    };
    const wxSize size = pane->GetCanvas()->GetClientSize();
    const wxPoint below = pane->GetCanvas()->ClientToScreen(wxPoint(size.x / 2, size.y - 10));
    sim.MouseMove(below);
    PumpUntil([&] { return wxGetMousePosition() == below; });
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    PumpFor(300);
    controller->m_chooseCommand = nullptr;
    EXPECT_TRUE(offered) << "the popup offers Paste while the clipboard holds items";
    EXPECT_EQ(program.GetCount(), 2 * afterMenu);

    // A record the program refuses: the warning names why.
    itemclipboard::CImageWriter writer;
    CUSBPacket in(CUSBPacket::PidIn, TRUE);
    in.SetSpeed(speed);
    writer.Add(in);
    clipboard->Get().SetData(itemclipboard::kFormatName, writer.Finish());
    const size_t shown = boxes->Count();
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Paste"}));
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() > shown; }));
    EXPECT_EQ(boxes->Last().caption, exrpaste::kWarningTitle);
    EXPECT_EQ(boxes->Last().text, "Some Objects did not paste due to:\n - Not supported Packet");
    EXPECT_EQ(program.GetCount(), 2 * afterMenu);

    // File > Print, through the system's print dialog: the program's rows
    // on PDF pages.
    testsupport::TempFolder folder;
    const std::string pdf = folder.Path("program.pdf");
    const int rowHeight = pane->GetDisplaySettings()->m_nRowHeight;
    ASSERT_TRUE(view->CanDoPageCommand(pagecmd::Print));
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"File", "Print..."})); }, pdf));
    const testsupport::SPrintedPages pasted = testsupport::ReadPrintedPages(pdf);
    ASSERT_GE(pasted.pages, 1);
    const std::string printed = pasted.Text();
    EXPECT_NE(printed.find("Tarvenel"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Ostrelva Software"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Page 1"), std::string::npos) << printed;
    EXPECT_GT(pasted.Page(1).DarkShare(0, 0.06), 0) << "the header";
    EXPECT_GT(pasted.Page(1).DarkShare(0.03, 0.5), 0.001) << "the rows";
    EXPECT_EQ(pane->GetDisplaySettings()->m_nRowHeight, rowHeight) << "the screen's rows are as before";

    // File > Print Preview: the preview window shows the program's first
    // page as it prints.
    ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"File", "Print Preview"}));
    wxPreviewFrame* preview = testsupport::ShownPreviewFrame();
    ASSERT_NE(preview, nullptr);
    const testsupport::CRenderedPage previewed = testsupport::ReadPreviewPage(preview);
    EXPECT_GT(previewed.DarkShare(0, 0.06), 0) << "the header";
    EXPECT_GT(previewed.DarkShare(0.03, 0.5), 0.001) << "the rows";
    testsupport::SaveWindowCapture(preview, "adv-capture-program-preview.png");
    EXPECT_TRUE(testsupport::ClosePreview(preview));

    // File > Import Program From .SMP File into a full-speed program: the
    // recording becomes the program, which cannot be undone.
    const std::filesystem::path sample = folder.Path("bulk.smp");
    ASSERT_TRUE(capture_test::WriteFullSpeedBulkSample(sample));
    doc->GetSettings().SetExerciserSpeed(1);
    page->OnApply();
    boxes->SetFallbackAnswer(IDOK);
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, sample.string()); });
    const int before = program.GetCount();
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Import Program From .SMP File"}));
    ASSERT_TRUE(PumpUntil([&] { return program.GetCount() != before && !pane->GetRows().empty(); }))
        << (boxes->Count() ? boxes->Last().text : std::string("no message"));
    ASSERT_EQ(program.GetCount(), 60) << "20 SOFs, 20 INs, 20 OUTs";
    const CUSBTransfer* imported = program.GetAt(1);
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->GetSplitAt(0)->GetTransactionAt(0)->GetPacketCount(), 3) << "IN, DATA0 from the device, ACK";
    EXPECT_FALSE(pane->GetCanvas()->GetEditHistory()->CanUndo()) << "an import cannot be undone";
    EXPECT_TRUE(doc->IsModified());
    testsupport::SaveWindowCapture(view->GetPanel(), "adv-capture-program-imported.png");

    // File > Print of the imported program: its pages in order, each with
    // the header and its number, the rows' texts on them. Pages go across
    // first: the rows' left ends (the transfers' names) begin each band of
    // pages, every so many pages.
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Print..."})); }, pdf));
    const testsupport::SPrintedPages all = testsupport::ReadPrintedPages(pdf);
    const int pages = all.pages;
    ASSERT_GT(pages, 1) << "60 transfers take more than a page";
    std::vector<int> bandStarts;
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        const std::string text = all.Text(p);
        EXPECT_NE(text.find("Tarvenel"), std::string::npos) << text;
        EXPECT_NE(text.find("Page " + std::to_string(p)), std::string::npos) << text;
        if (text.find("Bulk OUT") != std::string::npos)
            bandStarts.push_back(p);
        // The first IN of the program starts at 7.81 us: on the first page only.
        EXPECT_EQ(text.find("000.000 007 81") != std::string::npos, p == 1) << text;
    }
    ASSERT_GE(bandStarts.size(), 2u);
    const int across = bandStarts[1] - bandStarts[0];
    EXPECT_EQ(bandStarts[0], 1);
    EXPECT_EQ(pages % across, 0) << "whole bands of " << across << " pages";
    for (size_t i = 0; i < bandStarts.size(); ++i)
        EXPECT_EQ(bandStarts[i], 1 + static_cast<int>(i) * across);

    // Pages 2 and 3 of the printout print as pages 1 and 2, the rows of
    // pages 2 and 3 of the whole (the printout alone: the window's print
    // offers all pages).
    ASSERT_GE(pages, 3);
    CExrProgramPrintout range(pane);
    const std::string some = folder.Path("range.pdf");
    ASSERT_TRUE(testsupport::printToPdf(range, some, 2, 3));
    ASSERT_EQ(testsupport::pdfPages(some), 2);
    const std::string printedFirst = testsupport::pdfText(some, 1, 1);
    EXPECT_NE(printedFirst.find("Page 1"), std::string::npos);
    EXPECT_NE(testsupport::pdfText(some, 2, 2).find("Page 2"), std::string::npos);
}

// Rows dragged out of a trace window arrive at the canvas's drop target in
// the item format: dropped below the canvas's top edge they go after the
// current transfer, on the top edge at the program's head; the clipboard is
// not read.
TEST_F(AdvCaptureProgramCommands, RowsDroppedOnTheCanvasArePasted)
{
    CTransfersView* trace = Open();
    ASSERT_NE(trace, nullptr);
    CViewerTransfers* rows = trace->GetPane()->GetRowWindow();
    const std::vector<viewer::SRowBox> boxesOfRows = rows->GetRowBoxes();
    ASSERT_GE(boxesOfRows.size(), 2u);
    const CRect& first = boxesOfRows[0].rect;
    testsupport::ClickAtScreen(rows->ClientToScreen(wxPoint(first.left + 40, (first.top + first.bottom) / 2)));
    PumpFor(200);
    wxUIActionSimulator sim;
    sim.Char('c', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return itemclipboard::CanPaste(clipboard->Get()); }));
    const platform::ClipboardBytes dragged = *clipboard->Get().GetData(itemclipboard::kFormatName);
    clipboard->Get().Clear();
    const itemclipboard::SReadResult copied = itemclipboard::ReadItems(dragged);
    ASSERT_TRUE(copied.ok);
    ASSERT_FALSE(copied.items.empty());
    const auto& item = copied.items[0];
    const int speed = item.transfer      ? item.transfer->GetSpeed()
                      : item.split       ? item.split->GetSpeed()
                      : item.transaction ? item.transaction->GetSpeed()
                                         : item.packet->GetSpeed();

    CAnalAdvCapFormView* view = OpenNewProject();
    ASSERT_NE(view, nullptr);
    CAnalAdvCapSheet* sheet = view->GetSheet();
    ASSERT_TRUE(sheet->ShowPage(advcapsheet::PageExerciserProgram));
    auto* page = dynamic_cast<CAnalExrSplitsPage*>(sheet->GetPageWindow(advcapsheet::PageExerciserProgram));
    ASSERT_NE(page, nullptr);
    CExrProgramPane* pane = page->GetPane();
    CExrProgramWnd* canvas = pane->GetCanvas();
    ASSERT_TRUE(PumpUntil([&] { return canvas->IsShownOnScreen(); }));
    CTransferList& program = view->GetProject()->GetSettings().m_transfers;
    view->GetProject()->GetSettings().SetExerciserSpeed(static_cast<BYTE>(speed == CUSBPacket::SpeedHigh ? 0 : 1));
    page->OnApply();

    wxDropTarget* target = canvas->GetDropTarget();
    ASSERT_NE(target, nullptr) << "the canvas takes dropped rows";
    ASSERT_NE(target->GetDataObject(), nullptr);
    EXPECT_TRUE(target->GetDataObject()->IsSupported(wxDataFormat(itemclipboard::kFormatName)));

    // Below the top edge: after the current transfer (none yet: appended).
    canvas->DropItems(dragged, canvas->GetClientSize().y / 2);
    ASSERT_TRUE(PumpUntil([&] { return program.GetCount() >= 1; }))
        << (boxes->Count() ? boxes->Last().text : std::string("no message"));
    const int fromTrace = program.GetCount();
    EXPECT_TRUE(canvas->GetEditHistory()->CanUndo());
    EXPECT_FALSE(pane->GetRows().empty());
    EXPECT_FALSE(itemclipboard::CanPaste(clipboard->Get())) << "the drop leaves the clipboard alone";

    // On the top edge: an SOF dropped goes to the program's head.
    itemclipboard::CImageWriter writer;
    CUSBPacket sof(CUSBPacket::PidSof, TRUE);
    sof.SetSpeed(speed == CUSBPacket::SpeedHigh ? CUSBPacket::SpeedHigh : CUSBPacket::SpeedFull);
    writer.Add(sof);
    canvas->DropItems(writer.Finish(), 0);
    ASSERT_TRUE(PumpUntil([&] { return program.GetCount() == fromTrace + 1; }))
        << (boxes->Count() ? boxes->Last().text : std::string("no message"));
    const CUSBPacket* head = program.GetAt(0)->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->GetPid(), CUSBPacket::PidSof);

    // Dropped bytes that are not items: refused with the reader's message,
    // the program as it was.
    const size_t shown = boxes->Count();
    canvas->DropItems(std::vector<BYTE>{5, 0, 0, 0, 1}, 10);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() > shown; }));
    EXPECT_EQ(program.GetCount(), fromTrace + 1);
}

} // namespace
