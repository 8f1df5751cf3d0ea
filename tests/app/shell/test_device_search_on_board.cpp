// A device search on a simulated board, as the user makes it: Utility >
// View Scan Descriptors, a real click on FIND DEVICES. Every pass of the
// search is a run of the board's exerciser: the devices simulated behind
// its exerciser port answer the program the board was given, and the
// capture of their answers is uploaded and read back.
#include "app/exerciser/USBDeviceViewDoc.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/projects/RunEngine.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/USBDeviceViewFormView.h"
#include "app/hardware/HwTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/FrameCommands.h"
#include "support/SimDeviceTree.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"
#include "support/boardsim/deviceport/SimDevicePort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// A five-port full-speed hub with a mass-storage device on port 2 and a
// mouse on port 5.
std::unique_ptr<scansim::SimDevice> HubWithTwoDevices()
{
    auto hub = scansim::MakeHub(1, 5);
    hub->ports[1] = scansim::MakeDevice(1, scansim::DeviceDescriptor(0, 64, 0x0781, 0x5567),
                                        {scansim::SimpleConfiguration(1, 8)});
    hub->ports[4] = scansim::MakeDevice(1, scansim::DeviceDescriptor(0, 8, 0x046D, 0xC05A),
                                        {scansim::SimpleConfiguration(1, 3)});
    return hub;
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
        boxes = std::make_unique<platform::ScriptedMessageBoxes>();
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
    std::unique_ptr<platform::ScriptedMessageBoxes> boxes;
};

TEST_F(DeviceSearchOnBoard, FindDevicesWalksTheHubOnTheBoard)
{
    COstrelvaApp& app = App();
    DeviceBoard board(app, HubWithTwoDevices());
    ASSERT_TRUE(board.Ready());
    InstallBitstreams();
    board.Core().ClearLog();

    ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "View Scan Descriptors"}));
    CUSBDeviceViewFormView* view = OpenView();
    ASSERT_NE(view, nullptr);
    ClickControl(view->GetFindButton());
    const bool found = PumpUntil([&] { return !TreeLines(*view->GetDeviceTree()).empty(); }, 30000);
    for (const auto& request : boxes->Requests())
        std::cout << "shown: " << request.text << "\n";
    for (const std::string& line : board.Port().Requests())
        std::cout << line << "\n";
    ASSERT_TRUE(found);
    EXPECT_EQ(TreeLines(*view->GetDeviceTree()),
              (std::vector<std::string>{"Exerciser", "  VID=451 PID=2046", "    Port1", "    VID=781 PID=5567",
                                        "    Port3", "    Port4", "    VID=46d PID=c05a"}));
}

} // namespace
