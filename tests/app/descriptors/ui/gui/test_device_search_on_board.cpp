// A device search on a simulated board, as the user makes it: Utility >
// View Scan Descriptors, a real click on FIND DEVICES. Every pass of the
// search is a run of the board's exerciser: the devices simulated behind
// its exerciser port answer the program the board was given, and the
// capture of their answers is uploaded and read back.
#include "app/descriptors/ui/USBDeviceViewDoc.h"
#include "app/descriptors/ui/USBDeviceViewFormView.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/projects/RunEngine.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/hardware/HwTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/ScanSimulationFiles.h"
#include "support/SimDeviceTree.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"
#include "support/boardsim/deviceport/SimDevicePort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <wx/button.h>
#include <wx/treectrl.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

std::vector<std::string> TreeLines(const wxTreeCtrl& tree)
{
    std::vector<std::string> lines;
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

std::string DeviceSearchOnBoardReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

wxTreeItemId FindItem(const wxTreeCtrl& tree, const wxTreeItemId& under, const wxString& text)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree.GetFirstChild(under, cookie); c.IsOk(); c = tree.GetNextChild(under, cookie)) {
        if (tree.GetItemText(c) == text)
            return c;
        if (wxTreeItemId found = FindItem(tree, c, text); found.IsOk())
            return found;
    }
    return wxTreeItemId();
}

// Pixels of the trees' dark blue text (0, 0, 100) and its smoothing.
size_t BluePixels(const wxImage& image)
{
    size_t blue = 0;
    const unsigned char* p = image.GetData();
    const size_t n = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    for (size_t i = 0; i < n; ++i, p += 3)
        blue += p[2] > p[0] + 40 && p[2] > p[1] + 40 && p[0] < 120;
    return blue;
}

// The values the board's exerciser control register (11, 8) was written
// with, in order.
std::vector<int> ExerciserControlWrites(const boardsim::BoardCore& core)
{
    std::vector<int> values;
    for (const boardsim::BoardCore::Access& a : core.Log())
        if (a.op == boardsim::BoardCore::Op::Write && a.group == 11 && a.address == 8 && a.count == 1)
            values.push_back(a.data.at(0));
    return values;
}

// The program's board for the length of a test, with devices behind its
// exerciser port.
class DeviceBoard
{
public:
    DeviceBoard(COstrelvaApp& app, std::unique_ptr<scansim::SimDevice> root) : m_app(app), m_port(std::move(root))
    {
        m_board = std::make_unique<hwtest::HalBoard>(boardsim::CoreSpec{});
        for (const char* name : {"QELT15B4HE.bpf", "QELT15B4FE.bpf", "QELT15B4HS.bpf", "QELT15B4FS.bpf",
                                 "QELT20B2HE.bpf", "QELT20B2FE.bpf", "QELT20B2HS.bpf", "QELT20B2FS.bpf",
                                 "QELT30B2A.bpf", "QELT30B2P.bpf", "QELT30B4A.bpf", "QELT30B4P.bpf"})
            m_bitstreams.Write(name, std::string(1000, 'b'));
        m_board->Host().systemDataDir = (m_bitstreams.Root() + "/").c_str();
        m_board->Host().boardType = 2;
        // A good link, no device emulation running.
        m_board->Core().Poke(10, 8, {static_cast<std::uint8_t>(15 << 3)});
        m_board->Core().Poke(37, 0, {0});
        m_port.Attach(m_board->Core());
        m_previous = app.GetAnalyzerHardware().GetInterface();
        app.GetAnalyzerHardware().SetInterface(&m_board->Interface());
        app.GetAnalyzerHardware().SetSimulationMode(FALSE);
    }
    ~DeviceBoard()
    {
        m_app.GetAnalyzerHardware().SetSimulationMode(TRUE);
        m_app.GetAnalyzerHardware().SetInterface(m_previous);
    }
    bool Ready() const { return m_board->Ready(); }
    boardsim::BoardCore& Core() { return m_board->Core(); }
    boardsim::SimDevicePort& Port() { return m_port; }

private:
    COstrelvaApp& m_app;
    boardsim::SimDevicePort m_port;
    testsupport::TempFolder m_bitstreams;
    std::unique_ptr<hwtest::HalBoard> m_board;
    CHwInterface* m_previous = nullptr;
};

// The scripted answers, noting at each box whether the probe held (what
// the frame showed while the search asked).
class DeviceSearchBoxes : public platform::ScriptedMessageBoxes
{
public:
    int Show(const platform::MessageBoxRequest& request) override
    {
        if (probe)
            held.push_back(probe());
        return ScriptedMessageBoxes::Show(request);
    }

    std::function<bool()> probe;
    std::vector<bool> held;
};

class DeviceSearchOnBoard : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        m_install = std::make_unique<testsupport::TempFolder>();
        fs::copy(platform::InstalledDataDir(), m_install->Root(), fs::copy_options::recursive);
        const char* old = std::getenv("OSTRELVA_DATA_DIR");
        m_oldDataDir = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("OSTRELVA_DATA_DIR", m_install->Root().c_str(), 1);
        testsupport::CTraceShellTest::SetUp();
        boxes = std::make_unique<DeviceSearchBoxes>();
    }
    void TearDown() override
    {
        boxes->SetFallbackAnswer(IDNO);
        CloseFrame();
        boxes.reset();
        testsupport::CTraceShellTest::TearDown();
        if (m_oldDataDir)
            setenv("OSTRELVA_DATA_DIR", m_oldDataDir->c_str(), 1);
        else
            unsetenv("OSTRELVA_DATA_DIR");
        m_install.reset();
    }
    COstrelvaApp& App() { return *m_app->GetApplication(); }

    // Every bitstream the board may ask for.
    void InstallBitstreams()
    {
        COstrelvaApp& app = App();
        app.GetSettings().m_nBoardType = 2;
        app.GetSettings().m_nBoardVariant = 0;
        app.GetSettings().SetLoadedHardwareMode(0);
        app.GetSettings().SetRequiredHardwareMode(0);
        const fs::path folder = app.GetSettings().GetInstallSystemDataDir().str();
        fs::create_directories(folder);
        for (int speed : {0, 1, 2, 3})
            for (int mode : {0, 1, 2}) {
                const CString name = CRunEngine::BitstreamName(2, 0, 0, app.GetHardwareRevision(), speed, mode);
                if (!name.IsEmpty())
                    std::ofstream(folder / name.str(), std::ios::binary) << std::string(600, 'b') << name.str();
            }
    }

    CUSBDeviceViewFormView* OpenView()
    {
        CUSBDeviceViewFormView* view = nullptr;
        PumpUntil([&] {
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (auto* scan = dynamic_cast<CUSBDeviceViewDoc*>(doc))
                    view = dynamic_cast<CUSBDeviceViewFormView*>(scan->GetFirstView());
            return view && view->GetPanel() && view->GetPanel()->IsShownOnScreen() &&
                   view->GetFindButton()->GetSize().y > 100;
        });
        PumpFor(300);
        return view;
    }

    std::unique_ptr<testsupport::TempFolder> m_install;
    std::optional<std::string> m_oldDataDir;
    std::unique_ptr<DeviceSearchBoxes> boxes;
};

// The full-speed hub of the simulation's scan file, with its mass-storage
// device on port 2 and its low-speed mouse on port 5, behind the board's
// exerciser port: a real click on FIND DEVICES finds them through the
// board's runs (the scan bit set around them), a click on the mass-storage
// device shows its descriptors, and File > Save writes what the
// simulation's file holds.
TEST_F(DeviceSearchOnBoard, FindDevicesWalksTheHubOnTheBoard)
{
    COstrelvaApp& app = App();
    DeviceBoard board(app, capture_test::FullSpeedSimulationTree());
    ASSERT_TRUE(board.Ready());
    InstallBitstreams();
    board.Core().ClearLog();

    ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "View Scan Descriptors"}));
    CUSBDeviceViewFormView* view = OpenView();
    ASSERT_NE(view, nullptr);
    ClickControl(view->GetFindButton());
    const bool found = PumpUntil([&] { return !TreeLines(*view->GetDeviceTree()).empty(); }, 60000);
    std::string asked;
    for (const std::string& line : board.Port().Requests())
        asked += line + "\n";
    ASSERT_TRUE(found) << asked;
    EXPECT_EQ(TreeLines(*view->GetDeviceTree()),
              (std::vector<std::string>{"Exerciser", "  VID=451 PID=2046", "    Port1", "    VID=781 PID=5567",
                                        "    Port3", "    Port4", "    VID=46d PID=c05a"}));
    ASSERT_EQ(boxes->Count(), 1u) << boxes->Last().text;
    EXPECT_EQ(boxes->Last().text, "Attach the exerciser and the device to Main Analyzer port.");
    EXPECT_EQ(app.GetBusyCount(), 0);

    // The runs: the speed probe, two passes for the hub, the hub's walk, two
    // passes for each device, the hub's configurations and each device's
    // (two passes each); the mouse's requests went behind preambles.
    EXPECT_EQ(board.Port().Runs(), 1 + 2 + 1 + 2 * 2 + 2 * 3) << asked;
    EXPECT_NE(asked.find("8006000100001200 0 1 low"), std::string::npos) << asked;
    EXPECT_NE(asked.find("0005040000000000 0 0 low"), std::string::npos) << asked;

    // The scan bit (value 4) of the exerciser's control register is set
    // before the first run and cleared after the last.
    const std::vector<int> writes = ExerciserControlWrites(board.Core());
    ASSERT_GE(writes.size(), 2u);
    EXPECT_NE(writes.front() & 4, 0) << "the scan bit was not set first";
    EXPECT_EQ(writes.back() & 4, 0) << "the scan bit was not cleared last";
    const std::vector<std::string> log = board.Core().LogText();
    const auto firstRun = std::find(log.begin(), log.end(), "command 180");
    const auto setAt = std::find_if(log.begin(), log.end(), [](const std::string& l) {
        return l.rfind("write (11, 8) ", 0) == 0;
    });
    EXPECT_TRUE(setAt < firstRun) << "the bit is set before the first run";

    // The scratch samples are gone; the scan project and its numbered
    // copies stay.
    const fs::path scratch(app.GetSettings().GetScanDescriptorDir().str());
    EXPECT_TRUE(fs::exists(scratch / "Scan.acp"));
    EXPECT_TRUE(fs::exists(scratch / "Scan0.acp"));
    for (const auto& entry : fs::directory_iterator(scratch))
        EXPECT_EQ(entry.path().extension().string().find(".smp"), std::string::npos) << entry.path();

    // A click on the mass-storage device shows its descriptors.
    CDescriptorTreeCtrl& descriptors = *view->GetDescriptorTree();
    const size_t blueBefore = BluePixels(testsupport::CaptureScreen(descriptors.GetScreenRect()));
    wxTreeCtrl& devices = *view->GetDeviceTree();
    const wxTreeItemId storage = FindItem(devices, devices.GetRootItem(), "VID=781 PID=5567");
    ASSERT_TRUE(storage.IsOk());
    wxRect rect;
    ASSERT_TRUE(devices.GetBoundingRect(storage, rect, true));
    testsupport::ClickAtScreen(devices.ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
    ASSERT_TRUE(PumpUntil([&] { return !TreeLines(descriptors).empty(); }));
    const std::vector<std::string> lines = TreeLines(descriptors);
    ASSERT_GT(lines.size(), 15u);
    EXPECT_EQ(lines[0], "Device Descriptor");
    EXPECT_EQ(lines[8], "  Vendor ID : 0781");
    EXPECT_EQ(lines[15], "  Configuration Descriptor");
    PumpFor(300);
    testsupport::SaveWindowCapture(view->GetPanel(), "device-search-on-board.png");
    EXPECT_GT(BluePixels(testsupport::CaptureScreen(descriptors.GetScreenRect())), blueBefore + 500);

    // Saved, the search is what the simulation's scan file holds.
    const fs::path file = m_home->Root() / "board.sdv";
    CUSBDeviceViewDoc* doc = view->GetScanDocument();
    ASSERT_TRUE(doc->OnSaveDocument(wxString::FromUTF8(file.string())));
    EXPECT_EQ(DeviceSearchOnBoardReadAll(file), DeviceSearchOnBoardReadAll(fs::path(app.GetSettings().GetSimulationDir().str()) / "ScanFullSpeed.sdv"));
}

// A high-speed mass-storage device (the simulation's high-speed scan file's)
// behind the board's exerciser port: the probe run brings the link up at
// high speed, so every pass runs a high-speed program that the board plays
// from the memory's high-speed lane; the device answers it, the trees show
// it, and File > Save writes what the simulation's high-speed file holds.
TEST_F(DeviceSearchOnBoard, FindDevicesOnAHighSpeedLink)
{
    COstrelvaApp& app = App();
    DeviceBoard board(app, capture_test::HighSpeedSimulationTree());
    ASSERT_TRUE(board.Ready());
    InstallBitstreams();
    board.Core().ClearLog();

    ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "View Scan Descriptors"}));
    CUSBDeviceViewFormView* view = OpenView();
    ASSERT_NE(view, nullptr);
    ClickControl(view->GetFindButton());
    const bool found = PumpUntil([&] { return !TreeLines(*view->GetDeviceTree()).empty(); }, 60000);
    std::string asked;
    for (const std::string& line : board.Port().Requests())
        asked += line + "\n";
    ASSERT_TRUE(found) << asked;
    EXPECT_EQ(TreeLines(*view->GetDeviceTree()), (std::vector<std::string>{"Exerciser", "  VID=781 PID=5581"}))
        << asked;
    ASSERT_EQ(boxes->Count(), 1u) << boxes->Last().text;
    EXPECT_EQ(app.GetBusyCount(), 0);

    // Every request went out at high speed: none was read from the
    // full/low-speed lane.
    size_t requests = 0;
    for (const std::string& line : board.Port().Requests()) {
        if (line == "run" || line == "reset")
            continue;
        ++requests;
        EXPECT_NE(line.find(" high"), std::string::npos) << line;
    }
    EXPECT_GT(requests, 3u) << asked;
    EXPECT_NE(asked.find("8006000100001200 0 1 high"), std::string::npos) << asked;
    EXPECT_NE(asked.find("8006000600000A00 "), std::string::npos) << "the device qualifier was asked\n" << asked;
    const std::vector<int> writes = ExerciserControlWrites(board.Core());
    ASSERT_GE(writes.size(), 2u);
    EXPECT_NE(writes.front() & 4, 0);
    EXPECT_EQ(writes.back() & 4, 0);

    // A click on the device shows its descriptors.
    CDescriptorTreeCtrl& descriptors = *view->GetDescriptorTree();
    const size_t blueBefore = BluePixels(testsupport::CaptureScreen(descriptors.GetScreenRect()));
    wxTreeCtrl& devices = *view->GetDeviceTree();
    const wxTreeItemId device = FindItem(devices, devices.GetRootItem(), "VID=781 PID=5581");
    ASSERT_TRUE(device.IsOk());
    wxRect rect;
    ASSERT_TRUE(devices.GetBoundingRect(device, rect, true));
    testsupport::ClickAtScreen(devices.ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
    ASSERT_TRUE(PumpUntil([&] { return !TreeLines(descriptors).empty(); }));
    const std::vector<std::string> lines = TreeLines(descriptors);
    ASSERT_GT(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Device Descriptor");
    EXPECT_EQ(lines[8], "  Vendor ID : 0781");
    PumpFor(300);
    testsupport::SaveWindowCapture(view->GetPanel(), "device-search-on-board-high-speed.png");
    EXPECT_GT(BluePixels(testsupport::CaptureScreen(descriptors.GetScreenRect())), blueBefore + 500);

    const fs::path file = m_home->Root() / "board-high.sdv";
    ASSERT_TRUE(view->GetScanDocument()->OnSaveDocument(wxString::FromUTF8(file.string())));
    EXPECT_EQ(DeviceSearchOnBoardReadAll(file), DeviceSearchOnBoardReadAll(fs::path(app.GetSettings().GetSimulationDir().str()) / "ScanHighSpeed.sdv"));
}

// Nothing behind the exerciser port, and a scan project that is no
// project: the search names the project once and goes on with a new one,
// finds no device, says so, and leaves the trees empty, the program idle and
// the scan bit cleared. The exerciser's keep-alive bar is gone while the
// search runs and back after it.
TEST_F(DeviceSearchOnBoard, ASearchThatFindsNothingEndsCleanly)
{
    COstrelvaApp& app = App();
    DeviceBoard board(app, nullptr);
    ASSERT_TRUE(board.Ready());
    InstallBitstreams();
    const fs::path project = fs::path(app.GetSettings().GetScanDescriptorDir().str()) / "Scan.acp";
    std::ofstream(project, std::ios::binary) << std::string(300, 'x');
    board.Core().ClearLog();

    ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "View Scan Descriptors"}));
    CUSBDeviceViewFormView* view = OpenView();
    ASSERT_NE(view, nullptr);
    m_frame->ShowKeepAliveToolBar(TRUE);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsKeepAliveBarShown(); }));
    boxes->probe = [&] { return m_frame->IsKeepAliveBarShown(); };
    ClickControl(view->GetFindButton());
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() >= 3; }, 30000)) << boxes->Count();
    PumpFor(300);
    const auto shown = boxes->Requests();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "Attach the exerciser and the device to Main Analyzer port.");
    EXPECT_EQ(shown[1].text, "The scan project " + project.string() +
                                 " cannot be read (Invalid file format.); a new scan project is used.");
    EXPECT_EQ(shown[2].text, "Device not found");
    EXPECT_TRUE(TreeLines(*view->GetDeviceTree()).empty());
    EXPECT_TRUE(TreeLines(*view->GetDescriptorTree()).empty());
    EXPECT_TRUE(view->GetScanDocument()->IsModified());
    EXPECT_EQ(app.GetBusyCount(), 0);
    EXPECT_GE(board.Port().Runs(), 2) << "the probe and the first device's pass ran";
    const std::vector<int> writes = ExerciserControlWrites(board.Core());
    ASSERT_GE(writes.size(), 2u);
    EXPECT_NE(writes.front() & 4, 0);
    EXPECT_EQ(writes.back() & 4, 0);
    EXPECT_EQ(boxes->held, std::vector<bool>(3, false)) << "the keep-alive bar stayed during the search";
    EXPECT_TRUE(m_frame->IsKeepAliveBarShown());
    boxes->probe = nullptr;

    // The window closed, the run engine keeps no pointer to its scan
    // project.
    const CAnalPrjSettings* scanSettings = app.GetRunEngine().GetSettings();
    ASSERT_NE(scanSettings, nullptr);
    boxes->SetFallbackAnswer(IDNO);
    view->GetFrame()->Close(true);
    ASSERT_TRUE(PumpUntil([&] {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (dynamic_cast<CUSBDeviceViewDoc*>(doc))
                return false;
        return true;
    }));
    EXPECT_NE(app.GetRunEngine().GetSettings(), scanSettings);
}

} // namespace
