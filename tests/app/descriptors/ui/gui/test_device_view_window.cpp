// The device view as the user reaches it: Utility > View Scan Descriptors,
// a real click on FIND DEVICES without a board (the simulation's scan
// file), a real click on a device filling the descriptor tree (texts and
// what is drawn), File > Save into a file chooser and File > Open bringing
// the scan back; File > Print's dialog; and the printout's pages in a PDF.
#include "app/descriptors/USBDev.h"
#include "app/descriptors/ui/USBDeviceViewDoc.h"
#include "app/descriptors/ui/USBDeviceViewFormView.h"
#include "app/controls/SplitterBar.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/shell/GtkSupport.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/PrintToPdf.h"
#include "support/SystemPrintDialog.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <wx/aui/tabmdi.h>
#include <wx/button.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// Reads in binary so that two files can be compared byte for byte. A path that cannot be opened
// gives an empty string rather than an error, so the callers first make sure that the file is
// there.
std::string DeviceViewWindowReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tree's items in screen order, indented by two blanks a level.
std::vector<std::string> DeviceViewWindowTreeLines(const wxTreeCtrl& tree)
{
    std::vector<std::string> lines;
    // Held in a std::function because the lambda has to call itself by name. The root is left out
    // and its children have depth 0, so a device below a port below "Exerciser" has depth 2 and
    // starts with four blanks, the form kFoundTree is written in.
    std::function<void(const wxTreeItemId&, int)> walk = [&](const wxTreeItemId& item, int depth) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree.GetFirstChild(item, cookie); c.IsOk(); c = tree.GetNextChild(item, cookie)) {
            lines.push_back(std::string(2 * depth, ' ') + std::string(tree.GetItemText(c).utf8_str()));
            walk(c, depth + 1);
        }
    };
    walk(tree.GetRootItem(), 0);
    return lines;
}

// Searches depth first, each item before its children, and returns the first exact match, so of
// two items with the same text the upper one wins. The text is the bare label, without the
// indentation of the line lists. The item passed as `under` is not compared itself, and no match
// gives an invalid item.
wxTreeItemId DeviceViewWindowFindItem(const wxTreeCtrl& tree, const wxTreeItemId& under, const wxString& text)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree.GetFirstChild(under, cookie); c.IsOk(); c = tree.GetNextChild(under, cookie)) {
        if (tree.GetItemText(c) == text)
            return c;
        if (wxTreeItemId found = DeviceViewWindowFindItem(tree, c, text); found.IsOk())
            return found;
    }
    return wxTreeItemId();
}

// A real click on a tree item's text.
void ClickItem(wxTreeCtrl& tree, const wxTreeItemId& item)
{
    // The rectangle is asked for the text only, so its middle lies on the label and not on the
    // expander beside it. It comes in client coordinates and is converted because the click is
    // made at a screen position. A failed ASSERT here leaves only this helper; the calling test
    // goes on to its next check.
    wxRect rect;
    ASSERT_TRUE(tree.GetBoundingRect(item, rect, true));
    testsupport::ClickAtScreen(tree.ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
}

// Pixels of the trees' dark blue text (0, 0, 100) and its smoothing.
size_t DeviceViewWindowBluePixels(const wxImage& image)
{
    size_t blue = 0;
    const unsigned char* p = image.GetData();
    const size_t n = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    // The image is packed RGB, three bytes a pixel. A pixel counts when blue exceeds both red and
    // green by more than 40 and red is below 120. Full text colour (0, 0, 100) counts and white
    // does not; on a white ground, smoothing at 60 per cent gives about (102, 102, 162), which
    // counts, while 50 per cent gives red near 127, which does not.
    for (size_t i = 0; i < n; ++i, p += 3)
        blue += p[2] > p[0] + 40 && p[2] > p[1] + 40 && p[0] < 120;
    return blue;
}

// What the full-speed simulation scan shows, in screen order with two blanks a level. It is
// compared as a whole, so a missing, extra or moved item fails, and it serves both for the fresh
// search and for the scan opened from disk.
const std::vector<std::string> kFoundTree = {"Exerciser",      "  VID=451 PID=2046", "    Port1",
                                             "    VID=781 PID=5567", "    Port3", "    Port4",
                                             "    VID=46d PID=c05a"};

// Runs each test in the shell with scripted message boxes and the hardware in simulation mode, so
// searches need no board and messages can be read back as text. The tests find their windows
// through the document manager: Scans() lists the open scans and OpenView() waits for the only one
// to be ready.
class DeviceViewWindow : public testsupport::CTraceShellTest
{
protected:
    // The base set-up has to come first, since App() reaches the application through m_app.
    void SetUp() override
    {
        testsupport::CTraceShellTest::SetUp();
        boxes = std::make_unique<platform::ScriptedMessageBoxes>();
        App().GetAnalyzerHardware().SetSimulationMode(TRUE);
    }
    // The order matters: No becomes the answer to whatever is asked while the frame closes, such
    // as saving a modified scan, so the scripted boxes must still exist during CloseFrame(). The
    // base is torn down last.
    void TearDown() override
    {
        boxes->SetFallbackAnswer(IDNO);
        CloseFrame();
        boxes.reset();
        testsupport::CTraceShellTest::TearDown();
    }
    COstrelvaApp& App() { return *m_app->GetApplication(); }

    // Collects the open scan documents afresh at each call, passing over documents of other types.
    // The pointers are not owned and go stale when a scan is closed, so the tests call this again
    // after closing instead of keeping the list.
    std::vector<CUSBDeviceViewDoc*> Scans() const
    {
        std::vector<CUSBDeviceViewDoc*> found;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* scan = dynamic_cast<CUSBDeviceViewDoc*>(doc))
                found.push_back(scan);
        return found;
    }
    // Pumps events until exactly one scan is open and its panel is on screen and laid out; the
    // height of the find button tells that its final size has been given. With no scan, or with
    // two, the result is null, so a test has to close one scan and wait until it is gone before it
    // opens the next.
    CUSBDeviceViewFormView* OpenView()
    {
        CUSBDeviceViewFormView* view = nullptr;
        PumpUntil([&] {
            const auto scans = Scans();
            view = scans.size() == 1 ? dynamic_cast<CUSBDeviceViewFormView*>(scans[0]->GetFirstView()) : nullptr;
            return view && view->GetPanel() && view->GetPanel()->IsShownOnScreen() &&
                   view->GetFindButton()->GetSize().y > 100;
        });
        // Lets events still queued after the layout run before the caller clicks or measures.
        PumpFor(300);
        return view;
    }

    // The record of the messages shown during a test. Count() is checked before Last() is read, as
    // there may have been none.
    std::unique_ptr<platform::ScriptedMessageBoxes> boxes;
};

// One long session in which each step builds on the one before: the search fills the document, the
// save writes it, the reopened file must give the same tree, and the printout is made from that
// reopened view.
TEST_F(DeviceViewWindow, ASearchWithoutABoardIsShownSavedAndOpenedAgain)
{
    // Used twice: the search reads its result from this file, and the saved scan is later compared
    // with it.
    const fs::path shipped = fs::path(App().GetSettings().GetSimulationDir().str()) / "ScanFullSpeed.sdv";
    ASSERT_TRUE(fs::exists(shipped)) << "start-up copies the simulation files";

    ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "View Scan Descriptors"}));
    CUSBDeviceViewFormView* view = OpenView();
    ASSERT_NE(view, nullptr);
    CUSBDeviceViewDoc* doc = view->GetScanDocument();
    EXPECT_TRUE(DeviceViewWindowTreeLines(*view->GetDeviceTree()).empty()) << "a new scan shows no device";
    EXPECT_EQ(view->GetFindButton()->GetLabel(), CUSBDeviceViewFormView::kFindCaption);
    EXPECT_FALSE(doc->IsModified());

    // FIND DEVICES: the search asks for the cabling, then shows the tree.
    ClickControl(view->GetFindButton());
    // The tree was empty above, so its first line tells that the search has delivered. If none
    // comes, the failure shows the last message, or says that there was none.
    ASSERT_TRUE(PumpUntil([&] { return !DeviceViewWindowTreeLines(*view->GetDeviceTree()).empty(); }))
        << (boxes->Count() ? boxes->Last().text : "no message");
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().text, "Attach the exerciser and the device to Main Analyzer port.");
    EXPECT_EQ(DeviceViewWindowTreeLines(*view->GetDeviceTree()), kFoundTree);
    EXPECT_TRUE(doc->IsModified());
    // Written as a double negative: it passes for any nonzero BOOL, so the search must not have
    // switched simulation mode off.
    EXPECT_FALSE(App().GetAnalyzerHardware().IsSimulationMode() == FALSE);

    // A click on the mass-storage device fills the descriptor tree, drawn
    // in dark blue; a click on an empty port says so.
    CDescriptorTreeCtrl& descriptors = *view->GetDescriptorTree();
    // Taken before the click as the baseline, so that the later count measures only what the
    // descriptor texts add.
    const size_t blueBefore = DeviceViewWindowBluePixels(testsupport::CaptureScreen(descriptors.GetScreenRect()));
    ClickItem(*view->GetDeviceTree(), DeviceViewWindowFindItem(*view->GetDeviceTree(), view->GetDeviceTree()->GetRootItem(),
                                                "VID=781 PID=5567"));
    ASSERT_TRUE(PumpUntil([&] { return !DeviceViewWindowTreeLines(descriptors).empty(); }));
    const std::vector<std::string> lines = DeviceViewWindowTreeLines(descriptors);
    // Also keeps the fixed indexes 8 and 15 below within range.
    ASSERT_GE(lines.size(), 49u);
    // The values are hexadecimal: a length of 12 is the 18 bytes of a USB device descriptor.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"Device Descriptor", "  Length : 12", "  Descriptor Type : 01",
                                        "  USB Version : 0200"}));
    EXPECT_EQ(lines[8], "  Vendor ID : 0781");
    EXPECT_EQ(lines[15], "  Configuration Descriptor");
    EXPECT_EQ(lines.back(), "          Interval : 00");
    // Gives the filled tree time to be painted; the captures below read the screen, not the
    // control's items.
    PumpFor(300);
    testsupport::SaveWindowCapture(view->GetPanel(), "device-view.png");
    const size_t blueAfter = DeviceViewWindowBluePixels(testsupport::CaptureScreen(descriptors.GetScreenRect()));
    EXPECT_GT(blueAfter, blueBefore + 500) << "the descriptor texts are drawn";

    ClickItem(*view->GetDeviceTree(), DeviceViewWindowFindItem(*view->GetDeviceTree(), view->GetDeviceTree()->GetRootItem(), "Port3"));
    // Waits for the exact content, because the tree still holds the previous device's lines and is
    // not empty. Equality with a single line also shows that those lines were cleared.
    EXPECT_TRUE(PumpUntil([&] {
        return DeviceViewWindowTreeLines(descriptors) == std::vector<std::string>{"No Device Connected To This Hub Port"};
    }));
    // The first visible row is "Exerciser", the top line of kFoundTree.
    ClickItem(*view->GetDeviceTree(), view->GetDeviceTree()->GetFirstVisibleItem());
    EXPECT_TRUE(PumpUntil([&] { return DeviceViewWindowTreeLines(descriptors) == std::vector<std::string>{"Exerciser Port"}; }));

    // File > Save asks for a name; the file holds the search as the
    // simulation's file has it.
    const fs::path folder = m_home->Root() / "scans";
    fs::create_directories(folder);
    const fs::path file = folder / "found.sdv";
    // Set up before the menu command, so that it is in place when the chooser opens. It captures
    // by reference, so `folder` has to outlive the chooser.
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.string(), "found.sdv"); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save"}));
    // A file can exist before all of it is written, so the cleared modified flag is awaited too
    // before the contents are compared.
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(file) && !doc->IsModified(); }))
        << (boxes->Count() ? boxes->Last().text : "");
    EXPECT_EQ(DeviceViewWindowReadAll(file), DeviceViewWindowReadAll(shipped));

    // Closed, then File > Open: the same tree again.
    doc->GetFirstView()->GetFrame()->Close(true);
    // From here on `doc` and the old `view` must not be used. The wait matters because OpenView()
    // could otherwise pick up the scan that is closing.
    ASSERT_TRUE(PumpUntil([&] { return Scans().empty(); }));
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    view = OpenView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(DeviceViewWindowTreeLines(*view->GetDeviceTree()), kFoundTree);
    EXPECT_EQ(view->GetScanDocument()->GetPathName().str(), file.string());

    // File > Print (the view's), through the system's print dialog: the
    // descriptors of the device clicked in the tree, under its name.
    ClickItem(*view->GetDeviceTree(), DeviceViewWindowFindItem(*view->GetDeviceTree(),
                                                              view->GetDeviceTree()->GetRootItem(), "VID=781 PID=5567"));
    ASSERT_TRUE(PumpUntil([&] { return !DeviceViewWindowTreeLines(*view->GetDescriptorTree()).empty(); }, 3000));
    const fs::path pdf = m_home->Root() / "found.pdf";
    // The inner ASSERT leaves only the lambda, so the outer one is needed to stop the test when no
    // printout was made.
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"File", "Print..."})); }, pdf));
    const testsupport::SPrintedPages printed = testsupport::ReadPrintedPages(pdf);
    ASSERT_GE(printed.pages, 1);
    const std::string text = printed.Text(1);
    for (const char* line : {"Ostrelva Software", "VID=781 PID=5567", "Device Descriptor", "Vendor ID : 0781",
                             "Configuration Descriptor", "Page 1 of"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // The lines from below the title down the page.
    EXPECT_GT(printed.Page(1).DarkShare(0.05, 0.5), 0.002);
    EXPECT_GT(printed.Page(1).DarkShare(0.5, 0.9), 0.002);
}

// A file that is not a scan is refused by name and opens no window.
TEST_F(DeviceViewWindow, FileOpenRefusesWhatIsNotAScan)
{
    // The extension is that of a scan, so the refusal has to come from the contents.
    const fs::path file = m_home->Root() / "other.sdv";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the application opens it.
    std::ofstream(file) << std::string(300, 'x');
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() > 0; }, 60000));
    EXPECT_NE(boxes->Last().text.find(file.string()), std::string::npos) << boxes->Last().text;
    EXPECT_NE(boxes->Last().text.find("not a scan descriptors file"), std::string::npos) << boxes->Last().text;
    // Gives a window opened by mistake time to appear before the list of scans is checked.
    PumpFor(200);
    EXPECT_TRUE(Scans().empty());
    EXPECT_EQ(DeviceViewWindowReadAll(file), std::string(300, 'x'));
}

// 120 lines print as three pages of 55, 55 and 10; pages 2 to 3 print the
// lines of those pages, numbered 1 of 2 and 2 of 2.
TEST_F(DeviceViewWindow, ThePrintoutTakesTheLinesOfTheChosenPages)
{
    std::vector<devview::STreeLine> lines;
    for (int i = 1; i <= 120; ++i)
        lines.push_back({FormatString("Line %03d", i), i % 3});
    testsupport::TempFolder out;
    {
        CDescriptorTreePrintout all("VID=781 PID=5567", lines, 19, devview::PrintPageCount(120));
        const std::string pdf = out.Path("all.pdf");
        ASSERT_TRUE(testsupport::printToPdf(all, pdf));
        EXPECT_EQ(testsupport::pdfPages(pdf), 3);
        const std::string first = testsupport::pdfText(pdf, 1, 1);
        EXPECT_NE(first.find("VID=781 PID=5567"), std::string::npos);
        EXPECT_NE(first.find("Line 001"), std::string::npos);
        EXPECT_NE(first.find("Line 055"), std::string::npos) << first;
        EXPECT_EQ(first.find("Line 056"), std::string::npos);
        EXPECT_NE(first.find("Page 1 of 3"), std::string::npos);
        EXPECT_NE(first.find("Ostrelva Software"), std::string::npos);
        const std::string third = testsupport::pdfText(pdf, 3, 3);
        EXPECT_NE(third.find("Line 111"), std::string::npos);
        EXPECT_NE(third.find("Line 120"), std::string::npos);
        EXPECT_NE(third.find("Page 3 of 3"), std::string::npos);
    }
    CDescriptorTreePrintout range("VID=781 PID=5567", lines, 19, devview::PrintPageCount(120));
    const std::string pdf = out.Path("range.pdf");
    ASSERT_TRUE(testsupport::printToPdf(range, pdf, 2, 3));
    EXPECT_EQ(testsupport::pdfPages(pdf), 2);
    const std::string first = testsupport::pdfText(pdf, 1, 1);
    const std::string second = testsupport::pdfText(pdf, 2, 2);
    EXPECT_NE(first.find("Line 056"), std::string::npos) << first;
    EXPECT_NE(first.find("Line 110"), std::string::npos);
    EXPECT_EQ(first.find("Line 001"), std::string::npos) << "the range starts at its own page";
    EXPECT_NE(first.find("Page 1 of 2"), std::string::npos);
    EXPECT_NE(first.find("VID=781 PID=5567"), std::string::npos) << "the title heads the first printed page";
    EXPECT_NE(second.find("Line 111"), std::string::npos);
    EXPECT_NE(second.find("Line 120"), std::string::npos);
    EXPECT_NE(second.find("Page 2 of 2"), std::string::npos);
}

// Without a board the search reads the simulation's file of the analyzer's
// speed; without that file it finds nothing, says so and leaves the trees
// empty.
TEST_F(DeviceViewWindow, SearchesWithoutABoardReadTheFileOfTheSpeed)
{
    // One row is one search: the speed set, whether the scan file is removed first, the tree
    // expected and the text of the last message. An empty tree means that nothing is found.
    struct SCase
    {
        int analyzerSpeed;
        bool removeFile;
        std::vector<std::string> tree;
        const char* lastMessage;
    };
    // The row that removes its file stands last, since the file is not put back for a later row.
    const SCase cases[] = {
        {0, false, {"Exerciser", "  VID=781 PID=5581"}, "Attach the exerciser and the device to Main Analyzer port."},
        {1, true, {}, "Device not found"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.analyzerSpeed);
        App().GetSettings().SetAnalyzerSpeed(c.analyzerSpeed);
        if (c.removeFile)
            fs::remove(fs::path(App().GetSettings().GetSimulationDir().str()) / "ScanFullSpeed.sdv");
        ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "View Scan Descriptors"}));
        CUSBDeviceViewFormView* view = OpenView();
        ASSERT_NE(view, nullptr);
        // Messages add up over the rows, so the count has to grow during this search; otherwise
        // the last message could be left from the row before.
        const size_t before = boxes->Count();
        ClickControl(view->GetFindButton());
        // Waits on the modified flag and not on the tree, because a search that finds nothing
        // marks the document too but leaves the tree empty.
        ASSERT_TRUE(PumpUntil([&] { return view->GetScanDocument()->IsModified(); }));
        PumpFor(200);
        EXPECT_EQ(DeviceViewWindowTreeLines(*view->GetDeviceTree()), c.tree);
        ASSERT_GT(boxes->Count(), before);
        EXPECT_EQ(boxes->Last().text, c.lastMessage);
        if (!c.tree.empty()) {
            // A high-speed device shows its qualifier below its descriptor.
            ClickItem(*view->GetDeviceTree(),
                      DeviceViewWindowFindItem(*view->GetDeviceTree(), view->GetDeviceTree()->GetRootItem(), "VID=781 PID=5581"));
            ASSERT_TRUE(PumpUntil([&] { return !DeviceViewWindowTreeLines(*view->GetDescriptorTree()).empty(); }));
            const std::vector<std::string> lines = DeviceViewWindowTreeLines(*view->GetDescriptorTree());
            // The match is exact and has no leading blanks, so the qualifier must stand at the top
            // level and not inside another descriptor.
            EXPECT_NE(std::find(lines.begin(), lines.end(), "Device Qualifier Descriptor"), lines.end());
        }
        // With the flag cleared, closing has no changes to ask about. The wait below then makes
        // sure that the next row's OpenView() meets only its own scan.
        view->GetScanDocument()->Modify(false);
        view->GetFrame()->Close(true);
        ASSERT_TRUE(PumpUntil([&] { return Scans().empty(); }));
    }
}

// The text of the view's tab in the main frame.
std::string DeviceViewWindowTabText(CMainFrame* frame, CUSBDeviceViewFormView* view)
{
    // A frame of another type, a view without a frame and a frame without a page all end in "(no
    // tab)", so a missing tab shows up as a readable mismatch in the comparison.
    auto* parent = dynamic_cast<wxAuiMDIParentFrame*>(frame);
    wxAuiNotebook* notebook = parent ? parent->GetNotebook() : nullptr;
    const int index = notebook && view->GetFrame() ? notebook->GetPageIndex(view->GetFrame()) : wxNOT_FOUND;
    return index == wxNOT_FOUND ? std::string("(no tab)") : std::string(notebook->GetPageText(index).utf8_str());
}

// A new scan's tab shows the document type's name; a scan opened from a
// file shows the file's name.
TEST_F(DeviceViewWindow, TheTabShowsTheTypesNameThenTheFilesName)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "View Scan Descriptors"}));
    CUSBDeviceViewFormView* view = OpenView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(DeviceViewWindowTabText(m_frame, view), CUSBDeviceViewDoc::kNewTitle);
    view->GetFrame()->Close(true);
    ASSERT_TRUE(PumpUntil([&] { return Scans().empty(); }));

    const fs::path file = m_home->Root() / "bench.sdv";
    // Copied under another name, so that the tab text can only come from the file opened and not
    // from the simulation file.
    fs::copy_file(fs::path(App().GetSettings().GetSimulationDir().str()) / "ScanFullSpeed.sdv", file);
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    view = OpenView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(DeviceViewWindowTabText(m_frame, view), "bench.sdv");
}

// A splitter bar stands between the trees, in the middle at the start; a
// real drag gives the device tree the width it is dragged by, the
// descriptor tree keeps its right edge.
TEST_F(DeviceViewWindow, TheSplitterBetweenTheTreesIsDragged)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "View Scan Descriptors"}));
    CUSBDeviceViewFormView* view = OpenView();
    ASSERT_NE(view, nullptr);
    CSplitterBar* bar = view->GetSplitter();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsShownOnScreen());
    // Both rectangles are taken before the drag, as the baseline for the checks after it.
    const wxRect devices = view->GetDeviceTree()->GetRect();
    const wxRect descriptors = view->GetDescriptorTree()->GetRect();
    const int width = view->GetPanel()->GetClientSize().x;
    EXPECT_NEAR(bar->GetRect().x + bar->GetRect().width / 2, width / 2, 4) << "halves at the start";
    // Neither tree may reach past the far side of the bar.
    EXPECT_LE(devices.GetRight(), bar->GetRect().GetRight());
    EXPECT_GE(descriptors.x, bar->GetRect().x);

    const wxPoint start = bar->GetScreenRect().GetPosition() + wxPoint(bar->GetSize().x / 2, bar->GetSize().y / 2);
    wxUIActionSimulator sim;
    sim.MouseMove(start);
    // The press has to land on the bar, so the pointer must have arrived there first.
    PumpUntil([&] { return wxGetMousePosition() == start; });
    sim.MouseDown();
    PumpFor(100);
    // Moves in five steps, 30 to 150 pixels, pumping after each so that the bar receives a series
    // of motion events as in a drag by hand.
    for (int dx = 30; dx <= 150; dx += 30) {
        sim.MouseMove(start + wxPoint(dx, 0));
        PumpFor(30);
    }
    sim.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return !bar->IsDragging(); }));
    PumpFor(100);
    EXPECT_NEAR(view->GetDeviceTree()->GetRect().width, devices.width + 150, 3);
    EXPECT_NEAR(view->GetDescriptorTree()->GetRect().x, descriptors.x + 150, 3);
    // Exact, unlike the two checks above: the descriptor tree must give up on its left what the
    // device tree gains, without being shifted or pushed out of the panel.
    EXPECT_EQ(view->GetDescriptorTree()->GetRect().GetRight(), descriptors.GetRight());
    // What is drawn there now is the bar, not the descriptor tree's white.
    const wxImage drawn = testsupport::CaptureScreen(bar->GetScreenRect());
    const unsigned char* p = drawn.GetData();
    size_t white = 0;
    // The bar now lies where the descriptor tree was before the drag, so an area not redrawn would
    // still be mostly pure white. Only (255, 255, 255) counts, and it must stay below half of the
    // pixels.
    for (int i = 0; i < drawn.GetWidth() * drawn.GetHeight(); ++i, p += 3)
        white += p[0] == 255 && p[1] == 255 && p[2] == 255;
    EXPECT_LT(white, static_cast<size_t>(drawn.GetWidth() * drawn.GetHeight()) / 2) << "the bar is drawn where it was dropped";
}

} // namespace
