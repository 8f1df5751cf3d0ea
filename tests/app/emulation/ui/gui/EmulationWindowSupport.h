// What the device-emulation windows' tests share: the program's board made
// a simulated board of type 2 for a test's length, and the status bar's
// Device menu used with the keyboard.
#pragma once

#include "app/controls/InPlaceEdits.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ShellCommands.h"
#include "common/XDropMenu.h"
#include "support/FrameCommands.h"
#include "support/TempFolder.h"
#include "../../../exerciser/board/DevEmFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

} // namespace devemguitest
