// What the device-emulation windows' tests share: the program's board made
// a simulated board of type 2 for a test's length, the wait for the status
// ticks, the status bar's Device menu used with the keyboard, a request in a program's traffic, the
// compilers' own host for the golden accesses, and the comparison of the
// window's board accesses with the golden ones.
#pragma once

#include "app/controls/EmulationStateEvent.h"
#include "app/controls/InPlaceEdits.h"
#include "app/capture/TransferList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/exerciser/DevEmCompiler.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ShellCommands.h"
#include "common/ResourceImages.h"
#include "common/XDropMenu.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TempFolder.h"
#include "../../../exerciser/board/DevEmFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <wx/aui/auibook.h>
#include <wx/aui/tabmdi.h>

namespace devemguitest {

// The program's board for a test's length: a simulated board of type 2
// with no emulated device running, the bitstreams it is programmed with in
// the folder its host names.
class CEmulationBoard
{
public:
    explicit CEmulationBoard(COstrelvaApp& app) : m_app(app)
    {
        m_board = std::make_unique<hwtest::HalBoard>(boardsim::CoreSpec{});
        for (const char* name : {"QELT15B4HE.bpf", "QELT15B4FE.bpf", "QELT15B4HS.bpf", "QELT15B4FS.bpf",
                                 "QELT20B2HE.bpf", "QELT20B2FE.bpf", "QELT20B2HS.bpf", "QELT20B2FS.bpf",
                                 "QELT30B2A.bpf", "QELT30B2P.bpf", "QELT30B4A.bpf", "QELT30B4P.bpf"})
            m_bitstreams.Write(name, std::string(1000, 'b'));
        m_board->Host().systemDataDir = (m_bitstreams.Root() + "/").c_str();
        m_board->Host().boardType = 2;
        m_board->Core().Poke(10, 8, {static_cast<std::uint8_t>(15 << 3)});
        m_board->Core().Poke(37, 0, {0});
        m_previous = app.GetAnalyzerHardware().GetInterface();
        app.GetAnalyzerHardware().SetInterface(&m_board->Interface());
        app.GetAnalyzerHardware().SetSimulationMode(FALSE);
    }
    ~CEmulationBoard()
    {
        m_app.GetAnalyzerHardware().SetSimulationMode(TRUE);
        m_app.GetAnalyzerHardware().SetInterface(m_previous);
    }
    CEmulationBoard(const CEmulationBoard&) = delete;
    CEmulationBoard& operator=(const CEmulationBoard&) = delete;

    boardsim::BoardCore& Core() { return m_board->Core(); }
    std::uint8_t Register(std::uint8_t group, std::uint32_t address)
    {
        std::uint8_t value = 0;
        Core().Peek(group, address, &value, 1);
        return value;
    }
    // The board's log lines that begin with prefix ("write" the writes,
    // "write (39, 18)" those to the OTG command register), in order.
    std::vector<std::string> LogLines(const std::string& prefix)
    {
        std::vector<std::string> lines;
        for (const std::string& line : Core().LogText())
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }

private:
    COstrelvaApp& m_app;
    testsupport::TempFolder m_bitstreams;
    std::unique_ptr<hwtest::HalBoard> m_board;
    CHwInterface* m_previous = nullptr;
};

// Waits until the main frame's status ticks have reached a window twice
// (the second one ran wholly after the call); false when none came in time.
inline bool NextTick(wxEvtHandler* window)
{
    int ticks = 0;
    auto count = [&](wxCommandEvent& e) {
        ++ticks;
        e.Skip();
    };
    window->Bind(EVT_EMULATION_STATE, count);
    const bool ticked = testsupport::PumpUntil([&] { return ticks >= 2; });
    window->Unbind(EVT_EMULATION_STATE, count);
    testsupport::PumpFor(100);
    return ticked;
}

// Whether the tab of a window in the main frame's documents area draws the
// image of a resource number (its opaque pixels, anywhere in the tab).
inline bool TabDrawsImage(CMainFrame* frame, wxWindow* window, unsigned imageId)
{
    const wxImage image = framlet::LoadImageResource(imageId);
    wxAuiNotebook* notebook = frame->GetClientWindow();
    wxAuiTabCtrl* tabs = nullptr;
    int index = -1;
    if (!image.IsOk() || !notebook || !notebook->FindTab(window, &tabs, &index) || !tabs)
        return false;
    // The tab: the points of the tab row that hit the window.
    wxRect tab;
    const wxSize size = tabs->GetClientSize();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            wxWindow* hit = nullptr;
            if (tabs->TabHitTest(x, y, &hit) && hit == window)
                tab = tab.IsEmpty() ? wxRect(x, y, 1, 1) : tab.Union(wxRect(x, y, 1, 1));
        }
    if (tab.IsEmpty())
        return false;
    const wxImage shot = testsupport::CaptureScreen(wxRect(tabs->ClientToScreen(tab.GetTopLeft()), tab.GetSize()));
    testsupport::SaveImageCapture(shot, ("devem-tab-" + std::to_string(imageId) + ".png").c_str());
    auto opaque = [&](int x, int y) { return !image.HasAlpha() || image.GetAlpha(x, y) == 255; };
    auto near = [](int a, int b) { return std::abs(a - b) <= 24; };
    for (int oy = 0; oy + image.GetHeight() <= shot.GetHeight(); ++oy)
        for (int ox = 0; ox + image.GetWidth() <= shot.GetWidth(); ++ox) {
            bool all = true;
            for (int y = 0; y < image.GetHeight() && all; ++y)
                for (int x = 0; x < image.GetWidth() && all; ++x)
                    all = !opaque(x, y) || (near(shot.GetRed(ox + x, oy + y), image.GetRed(x, y)) &&
                                            near(shot.GetGreen(ox + x, oy + y), image.GetGreen(x, y)) &&
                                            near(shot.GetBlue(ox + x, oy + y), image.GetBlue(x, y)));
            if (all)
                return true;
        }
    return false;
}

// Chooses an entry of the status bar's Device menu with the keyboard: Down
// through the enabled entries to it, then Return.
inline void ChooseDeviceMenuEntry(CMainFrame* frame, int command)
{
    CXDropMenuBtn* device = frame->GetDropMenuStatusBar()->GetButton();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return device->IsShownOnScreen(); }));
    const CRect arrow = device->GetArrowRect();
    testsupport::UseDropDownMenu(device, wxPoint((arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2),
                                 [&](wxMenu* menu) {
                                     std::vector<int> keys;
                                     for (wxMenuItem* item : menu ? menu->GetMenuItems() : wxMenuItemList()) {
                                         if (item->IsSeparator() || !item->IsEnabled())
                                             continue;
                                         keys.push_back(WXK_DOWN);
                                         if (item->GetId() == shellcmd::WxId(command))
                                             break;
                                     }
                                     keys.push_back(WXK_RETURN);
                                     return keys;
                                 });
    testsupport::PumpFor(200);
}

// A SETUP transaction in a program's traffic: its token, the eight request
// bytes and the device's ACK, at full speed; loopStart marks the token as a
// loop's start (with no end: unmatched).
inline void AppendSetupRequest(CAnalPrjSettings& program, const char* request, bool loopStart = false)
{
    CUSBTransfer* transfer = program.m_transfers.AddNew();
    CUSBSplit* split = transfer->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
    split->AddTransaction(CUSBTransaction::TypeSetup, FALSE);
    CUSBTransaction* x = split->GetTransactionAt(split->GetTransactionCount() - 1);
    for (int pid : {int(CUSBPacket::PidSetup), int(CUSBPacket::PidData0), int(CUSBPacket::PidAck)}) {
        x->AddPacket(pid, TRUE);
        CUSBPacket* p = x->GetPacketAt(x->GetPacketCount() - 1);
        p->SetSpeed(CUSBPacket::SpeedFull);
        p->SetHostPacket(pid != CUSBPacket::PidAck);
        if (pid == CUSBPacket::PidData0)
            p->SetDataText(request, 2);
        if (pid == CUSBPacket::PidSetup)
            p->SetLoopStart(loopStart ? TRUE : FALSE);
    }
}

// The compilers' host for a golden run: the advanced compile's matching
// dump goes into a folder of the test's.
struct CDumpingProgram : devemtest::Program
{
    testsupport::TempFolder folder;
    CString GetDeviceModeDir() const override { return CString(folder.Root().c_str()); }
};

// The board accesses of a project compiled and switched on by the
// compilers alone (Compiler's CompileAndActivate, then the device switched
// on), on a board of their own; empty when a step failed.
template <class Compiler>
std::vector<std::string> GoldenAccesses(CAnalAdvDevModeDoc* doc)
{
    hwtest::HalBoard other(boardsim::CoreSpec{});
    if (!other.Ready())
        return {};
    other.Core().Poke(37, 0, {0});
    devemtest::AnalyzerHost analyzerHost;
    CDumpingProgram program;
    CAnalyzerHardware hardware;
    hardware.SetInterface(&other.Interface());
    hardware.SetHost(&analyzerHost, &other.Clock());
    hardware.SetSimulationMode(FALSE);
    other.Core().ClearLog();
    Compiler compiler(hardware, program);
    compiler.SetSource(doc);
    if (!compiler.CompileAndActivate())
        return {};
    CDevEmCompiler own(hardware, program);
    if (!own.ActivateDevice(TRUE))
        return {};
    return other.Core().LogText();
}

// The lines of log besides golden's, golden's lines matched in log in
// order; matched: how many of them were found.
inline std::vector<std::string> LinesBesides(const std::vector<std::string>& log,
                                             const std::vector<std::string>& golden, size_t& matched)
{
    std::vector<std::string> extra;
    matched = 0;
    for (const std::string& line : log) {
        if (matched < golden.size() && line == golden[matched])
            ++matched;
        else
            extra.push_back(line);
    }
    return extra;
}

// A window's board log holds the compiler's accesses (golden) in order;
// between them the window only reads the board's state and programs it for
// the emulation (10, 0).
inline void ExpectCompilersAccessesInOrder(const std::vector<std::string>& log, const std::vector<std::string>& golden)
{
    size_t matched = 0;
    const std::vector<std::string> extra = LinesBesides(log, golden, matched);
    EXPECT_EQ(matched, golden.size()) << "the window's board accesses hold the compiler's " << golden.size()
                                      << " in order";
    for (const std::string& line : extra) {
        if (line.rfind("write", 0) == 0) {
            EXPECT_EQ(line.rfind("write (10, 0)", 0), 0u) << line;
        }
    }
}

} // namespace devemguitest
