// The easy exerciser page with a simulated board whose exerciser port has
// devices behind it: Find Dev. searches the bus through the board's runs
// and offers what it found; commands written on the page are what the
// project's Run sends, and the device's answers come back in the trace.
#include "app/shell/GtkSupport.h"
#include "app/projects/capture/AnalCapDoc.h"
#include "app/projects/ui/AnalExrPage.h"
#include "app/exerciser/ExrCommand.h"
#include "app/projects/ui/AnalCapFormView.h"
#include "app/projects/ui/AnalCapSheet.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/ScanSimulationFiles.h"
#include "support/SimDeviceTree.h"
#include "support/TraceShellFixture.h"
#include "support/boardsim/deviceport/SimDevicePort.h"
#include "app/shell/CaptureBoardFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickAtScreen;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// The program's board for a test's length, with devices behind its
// exerciser port.
class ExerciserPortBoard
{
public:
    // The steps run in a fixed order: firmware files, host data, register values and the device
    // port come first, and the program's hardware is switched to this board last, so the program
    // never holds a half-prepared board.
    ExerciserPortBoard(COstrelvaApp& app, std::unique_ptr<scansim::SimDevice> root) : m_app(app), m_port(std::move(root))
    {
        m_board = std::make_unique<hwtest::HalBoard>(boardsim::CoreSpec{});
        // Twelve files go into the temporary folder, each 1000 bytes of the letter b; the host's
        // systemDataDir is pointed at that folder just below.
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
        // Must be read before SetInterface replaces it, because the destructor puts this pointer
        // back.
        m_previous = app.GetAnalyzerHardware().GetInterface();
        app.GetAnalyzerHardware().SetInterface(&m_board->Interface());
        app.GetAnalyzerHardware().SetSimulationMode(FALSE);
    }
    // The body runs before the members are destroyed, so the program has let go of m_board's
    // interface by the time the board goes away. Simulation mode is set to TRUE outright, not
    // restored from a saved value.
    ~ExerciserPortBoard()
    {
        m_app.GetAnalyzerHardware().SetSimulationMode(TRUE);
        m_app.GetAnalyzerHardware().SetInterface(m_previous);
    }
    bool Ready() const { return m_board->Ready(); }
    boardsim::BoardCore& Core() { return m_board->Core(); }
    boardsim::SimDevicePort& Port() { return m_port; }
    // Joins the requests the port has seen, one to a line, both for searching and as failure text.
    // The line break keeps a search for request bytes from matching across two neighbouring
    // requests.
    std::string Asked() const
    {
        std::string asked;
        for (const std::string& line : m_port.Requests())
            asked += line + "\n";
        return asked;
    }

private:
    COstrelvaApp& m_app;
    // Declared before m_board on purpose: members are destroyed in reverse order, so the board's
    // core, to which this port is attached, goes first and the port outlives it. The same holds
    // for the folder of bitstreams.
    boardsim::SimDevicePort m_port;
    testsupport::TempFolder m_bitstreams;
    std::unique_ptr<hwtest::HalBoard> m_board;
    CHwInterface* m_previous = nullptr;
};

// Fixture that runs the real main frame with scripted message boxes. A test makes its
// ExerciserPortBoard as a local, so the board is already detached and simulation mode is back on
// when TearDown closes the frame.
class ExerciserPageOnBoard : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        // Made before the base SetUp and released after the base TearDown, so the data copy is
        // there for as long as the shell is.
        m_install = std::make_unique<boardrun::CInstalledDataCopy>();
        testsupport::CTraceShellTest::SetUp();
        boxes = std::make_unique<platform::ScriptedMessageBoxes>();
    }
    void TearDown() override
    {
        // Closing the frame with a modified project can raise a save question; the fallback No
        // answers it, so boxes has to live until CloseFrame is done.
        boxes->SetFallbackAnswer(IDNO);
        CloseFrame();
        boxes.reset();
        testsupport::CTraceShellTest::TearDown();
        m_install.reset();
    }
    COstrelvaApp& App() { return *m_app->GetApplication(); }

    CAnalCapFormView* NewEasyProject()
    {
        if (!ChooseMenu(m_frame, {"Configuration", "Easy Mode"}))
            return nullptr;
        // The simulated Alt+F1 goes to whichever window has the keyboard focus, so the frame is
        // brought to the front and given time to take it.
        m_frame->Raise();
        m_frame->SetFocus();
        PumpFor(150);
        wxUIActionSimulator sim;
        sim.Char(WXK_F1, wxMOD_ALT);
        CAnalCapFormView* view = nullptr;
        // The view is looked up afresh at each poll, since the document appears before its window
        // is laid out. The height check waits for a panel with real room in it, not just one that
        // exists. With several projects open, the last in the document list would win.
        PumpUntil([&] {
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (dynamic_cast<CAnalCapDoc*>(doc))
                    view = dynamic_cast<CAnalCapFormView*>(doc->GetFirstView());
            return view && view->GetSheet() && view->GetSheet()->IsShownOnScreen() &&
                   view->GetPanel()->GetClientSize().y > 100;
        });
        PumpFor(300);
        return view;
    }

    // Brings up the page by a real click on its tab. The page's position in GetPageKinds serves as
    // the tab index, so kinds and tabs must stay in the same order. Null comes back when the
    // project has no such page or no point of the tab was hit.
    CAnalExrPage* ShowPage(CAnalCapFormView* view)
    {
        CAnalCapSheet* sheet = view->GetSheet();
        const auto& kinds = sheet->GetPageKinds();
        const auto at = std::find(kinds.begin(), kinds.end(), capsheet::PageExerciserProgram);
        if (at == kinds.end())
            return nullptr;
        const int index = static_cast<int>(at - kinds.begin());
        const wxSize size = sheet->GetSize();
        // Probes the top 60 pixels in steps of 4 across and 3 down until HitTest names the tab.
        // The first hit lies near the tab's upper left edge, so the click moves inward: a hit at
        // (2, 2) clicks at (14, 6).
        for (int y = 2; y < std::min(size.y, 60); y += 3)
            for (int x = 2; x < size.x; x += 4) {
                long flags = 0;
                if (sheet->HitTest(wxPoint(x, y), &flags) == index) {
                    ClickAtScreen(sheet->ClientToScreen(wxPoint(x + 12, y + 4)));
                    PumpUntil([&] { return sheet->GetActivePageKind() == capsheet::PageExerciserProgram; });
                    PumpFor(200);
                    return dynamic_cast<CAnalExrPage*>(sheet->GetPageWindow(capsheet::PageExerciserProgram));
                }
            }
        return nullptr;
    }

    // Chooses an entry by its text, matching case, and returns false if the field is no drop-down
    // list, is hidden or lacks the entry.
    static bool Pick(CAnalExrPage* page, int id, const char* text)
    {
        auto* box = dynamic_cast<wxChoice*>(page->GetField(id));
        if (!box || !box->IsShown())
            return false;
        const int row = box->FindString(text, true);
        if (row == wxNOT_FOUND)
            return false;
        box->SetSelection(row);
        // SetSelection sends no event in wxWidgets, so the page would not notice the choice; the
        // event is built and processed here by hand.
        wxCommandEvent changed(wxEVT_CHOICE, id);
        changed.SetEventObject(box);
        changed.SetInt(row);
        box->GetEventHandler()->ProcessEvent(changed);
        PumpFor(100);
        return true;
    }

    // Returns copies, so a list read earlier can still be compared after the page refills the
    // field. A field that is no drop-down list gives an empty result, just like an empty list.
    static std::vector<wxString> Entries(CAnalExrPage* page, int id)
    {
        std::vector<wxString> entries;
        if (auto* box = dynamic_cast<wxChoice*>(page->GetField(id)))
            for (unsigned i = 0; i < box->GetCount(); ++i)
                entries.push_back(box->GetString(i));
        return entries;
    }

    std::unique_ptr<boardrun::CInstalledDataCopy> m_install;
    std::unique_ptr<platform::ScriptedMessageBoxes> boxes;
};

// A full-speed hub with a mass-storage device and a low-speed mouse behind
// the exerciser port: Find Dev. runs the search and the configuration
// reads on the board and offers the three devices and "User Def."; the
// storage device offers its endpoints; the start mode is free at full
// speed.
TEST_F(ExerciserPageOnBoard, FindDevicesOffersTheDevicesOnTheBus)
{
    COstrelvaApp& app = App();
    ExerciserPortBoard board(app, capture_test::FullSpeedSimulationTree());
    ASSERT_TRUE(board.Ready());
    boardrun::InstallBitstreams(app);
    CAnalCapFormView* view = NewEasyProject();
    ASSERT_NE(view, nullptr);
    CAnalCapDoc* doc = view->GetProject();
    CAnalExrPage* page = ShowPage(view);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(board.Port().Runs(), 0) << "showing the page runs nothing";

    ClickControl(page->FindWindow(CAnalExrPage::ID_FIND));
    // Four entries are the three devices plus "User Def."; the search gets up to 60 seconds, and
    // on failure the requests made so far are printed.
    ASSERT_TRUE(PumpUntil([&] { return Entries(page, CAnalExrPage::ID_DEVICE).size() == 4; }, 60000))
        << board.Asked();
    EXPECT_EQ(Entries(page, CAnalExrPage::ID_DEVICE),
              (std::vector<wxString>{"VID=451 PID=2046", "VID=781 PID=5567", "VID=46d PID=c05a", "User Def."}));
    ASSERT_GE(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Requests().front().text, "Attach the exerciser and the device to Main Analyzer port.");
    // Each busy state begun during the search must have been ended again.
    EXPECT_EQ(app.GetBusyCount(), 0);
    EXPECT_TRUE(doc->IsModified());
    // The configurations were read: the storage device's request for its
    // configuration went out.
    EXPECT_NE(board.Asked().find("80060002"), std::string::npos) << board.Asked();

    ASSERT_TRUE(Pick(page, CAnalExrPage::ID_DEVICE, "VID=781 PID=5567"));
    const std::vector<wxString> endpoints = Entries(page, CAnalExrPage::ID_ENDPOINT_TYPE);
    ASSERT_GE(endpoints.size(), 2u) << "its endpoints, then Control";
    EXPECT_EQ(endpoints.back(), "Control");
    ASSERT_TRUE(Pick(page, CAnalExrPage::ID_ENDPOINT_TYPE, "Control"));
    EXPECT_EQ(Entries(page, CAnalExrPage::ID_COMMAND).size(), 6u) << "a device that is no hub: standard requests";
    // Choosing another device changes what the later fields offer, so Control is picked again
    // before the commands are counted: 6 before, 16 for the hub.
    ASSERT_TRUE(Pick(page, CAnalExrPage::ID_DEVICE, "VID=451 PID=2046"));
    ASSERT_TRUE(Pick(page, CAnalExrPage::ID_ENDPOINT_TYPE, "Control"));
    EXPECT_EQ(Entries(page, CAnalExrPage::ID_COMMAND).size(), 16u) << "the hub adds its requests";

    auto* resume = dynamic_cast<wxRadioButton*>(page->FindWindow(CAnalExrPage::ID_RESUME));
    ASSERT_NE(resume, nullptr);
    EXPECT_TRUE(resume->IsEnabled());
    EXPECT_EQ(doc->GetSettings().m_ExrCommandList.GetSpeed(), 1);
    testsupport::SaveWindowCapture(page, "easy-exerciser-board-devices.png");
}

// A device alone on the bus; on the page a user-defined Get Descriptor for
// the device descriptor at address 0 after a bus reset; Run Exerciser and
// Run: the board's exerciser sends it, the device answers, and the trace
// holds the control transfer with the device's bytes.
TEST_F(ExerciserPageOnBoard, RunSendsThePagesCommandsAndTheTraceHoldsTheAnswer)
{
    COstrelvaApp& app = App();
    // These numbers are checked at the end in the trace: 64 comes back as bMaxPacketSize0 0x40,
    // beside the two ids.
    auto device = scansim::MakeDevice(1, scansim::DeviceDescriptor(0, 64, 0x1234, 0x5678),
                                      {scansim::SimpleConfiguration(1, 8)});
    ExerciserPortBoard board(app, std::move(device));
    ASSERT_TRUE(board.Ready());
    boardrun::InstallBitstreams(app);
    CAnalCapFormView* view = NewEasyProject();
    ASSERT_NE(view, nullptr);
    CAnalCapSettings& settings = view->GetProject()->GetSettings();
    CAnalExrPage* page = ShowPage(view);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Pick(page, CAnalExrPage::ID_COMMAND, "Get Descriptor"));
    // The reset is ticked before Add; the list's start mode is then expected to be 1.
    ClickControl(page->FindWindow(CAnalExrPage::ID_BUS_RESET));
    ClickControl(page->FindWindow(CAnalExrPage::ID_ADD));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_ExrCommandList.GetCount() == 1; }));
    EXPECT_EQ(settings.m_ExrCommandList.GetStartMode(), 1u);

    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN_EXERCISER));
    // Run is clicked only once this flag has reached the settings, otherwise the project could
    // start without the exerciser.
    ASSERT_TRUE(PumpUntil([&] { return settings.m_bRunExerciser == 1; }));
    const fs::path output = m_home->Root() / "exerciser.smp";
    settings.m_strSampleOutput = output.string();
    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
    CTransfersDoc* trace = nullptr;
    const bool opened = PumpUntil(
        [&] {
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (auto* t = dynamic_cast<CTransfersDoc*>(doc))
                    trace = t;
            return trace != nullptr;
        },
        30000);
    // Placed before the assertion on opened, so that a message which kept the trace from opening
    // is reported too. Any message box at all fails the test.
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    ASSERT_TRUE(opened) << board.Asked();
    // The setup packet in bus order: 80 06 is Get Descriptor, 00 01 the value 0x0100 for the
    // device descriptor, 00 00 the index, and 12 00 the length 0x0012, which is 18 bytes.
    EXPECT_NE(board.Asked().find("8006000100001200 0"), std::string::npos) << board.Asked();

    const std::string text = boardrun::traceText(*trace, (m_home->Root() / "trace.txt").string());
    // The transfer and the device's descriptor as it answered.
    for (const char* line : {"Transfer Name : Get Descriptor", "Device Address : 0", "Descriptor Type : Device"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text.substr(0, 3000);
    // Finds the field's line, then the first value line after it, and returns the rest of that
    // line; 14 is the length of the "Value       : " label. A missing field gives an empty string,
    // so the comparison fails without an exception.
    auto valueOf = [&](const std::string& field) {
        const size_t at = text.find("Field       : " + field);
        const size_t value = at == std::string::npos ? at : text.find("Value       : ", at);
        return value == std::string::npos ? std::string() : text.substr(value + 14, text.find_first_of("\r\n", value) - value - 14);
    };
    EXPECT_EQ(valueOf("idVendor"), "0x1234");
    EXPECT_EQ(valueOf("idProduct"), "0x5678");
    EXPECT_EQ(valueOf("bMaxPacketSize0"), "0x40");
}

} // namespace
