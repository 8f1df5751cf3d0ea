// The program around the automation objects, as the tests give it: a
// simulated analyzer board with the network identity on the simulated USB
// bus, the analyzer hardware object and run engine over it, and a host
// that keeps the settings, the busy count and what the objects asked of
// the windows and the program.
#pragma once

#include "../hardware/HwTestSupport.h"
#include "app/automation/AutomationHost.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwPortSelector.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"
#include "app/shell/USBSetting.h"
#include "hal/HalTypes.h"
#include "hal/Vantrel.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMLog.h"
#include "hal/ZEMMAL.h"
#include "hal/ZEMMessages.h"
#include "support/ScriptedSelectionUi.h"
#include "support/TempFolder.h"
#include "support/TestHosts.h"
#include "support/boardsim/SimBoard.h"
#include "support/boardsim/SimParallelPort.h"
#include "support/boardsim/SimUsbBus.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace automationtest {

// The MAC of the simulated board, and its device identifier on USB.
inline const std::array<std::uint8_t, 6> kBoardMac = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
constexpr const char* kBoardId = "0200000A1B2C3D4E";

class CBoardHost : public IAutomationHost
{
public:
    CBoardHost(CAnalyzerHardware& hardware, CRunEngine& engine, ITraceDocumentHost& traces)
        : m_hardware(hardware), m_engine(engine), m_traces(traces)
    {
    }

    CAnalyzerHardware& GetAnalyzerHardware() override { return m_hardware; }
    CRunEngine& GetRunEngine() override { return m_engine; }
    ITraceDocumentHost* GetTraceDocumentHost() override { return &m_traces; }
    int GetBoardType() const override { return boardType; }
    int GetAnalyzerSpeed() const override { return analyzerSpeed; }
    BOOL IsHardwareModeLoaded() const override { return modeLoaded; }
    DWORD GetProtocolErrorMask() const override { return errorMask; }
    void SetProtocolErrorMask(DWORD mask) override { errorMask = mask; }
    SProjectEnvironment GetProjectEnvironment() const override { return environment; }
    int CheckFilePath(const char* path, const char* extension, BOOL mustExist) const override
    {
        return CUSBSetting::CheckFilePathArgument(path, extension, mustExist);
    }
    void ClearHeaderFailure() override { headerFailure = FALSE; }
    BOOL HasHeaderFailure() const override { return headerFailure; }
    int GetBusyCount() const override { return busy; }
    void EndBusy() override
    {
        if (busy > 0)
            --busy;
    }
    void CloseWindowsShowing(const CString& path) override { closed.push_back(path.c_str()); }
    void QuitAfter(unsigned milliseconds) override { quits.push_back(milliseconds); }

    int boardType = 2;
    int analyzerSpeed = 0;
    BOOL modeLoaded = TRUE;
    DWORD errorMask = 0xFFFFEFFF;
    int busy = 0;
    BOOL headerFailure = FALSE;
    SProjectEnvironment environment;
    std::vector<std::string> closed;
    std::vector<unsigned> quits;

private:
    CAnalyzerHardware& m_hardware;
    CRunEngine& m_engine;
    ITraceDocumentHost& m_traces;
};

// The device manager goes after everything that holds a command layer.
struct CManagerEnd
{
    ~CManagerEnd()
    {
        CZEMDeviceManager::KillInstance();
        CZEMLog::SetDataRoot(nullptr);
    }
};

// A program in simulation (as one started for automation) with a board on
// the simulated USB bus that it can attach.
class CAutomationBoard
{
public:
    CAutomationBoard() : m_usbScope(m_bus), m_portScope(m_ports)
    {
        m_previousPause = vantrel::SetPauseHandler([](DWORD) {});
        CZEMLog::SetDataRoot(m_temp.Root().c_str());
        CZEMMessageTable::KillInstance();
        hwtest::MakeUserSystemData(m_temp.Root(), m_attachHost);
        hardware.SetInterface(&m_interface);
        hardware.SetHost(nullptr, &m_clock);
        hardware.SetAttachParts(&m_attachHost, &m_selector, &m_usb, &m_ui);
        hardware.SetSimulationMode(TRUE);
        engine.SetHardware(&hardware);
        boardsim::BoardSpec spec;
        spec.productId = 4615;
        spec.mac = kBoardMac;
        spec.eeprom[116] = 0x01;
        spec.eeprom[117] = 0x01;
        board = std::make_shared<boardsim::SimBoard>(spec);
        m_bus.Plug("1-1", board);
    }
    ~CAutomationBoard()
    {
        if (CZEMMAL* layer = m_hal.GetCommandLayer())
            layer->ShutDown();
        m_hal.SetCommandLayer(nullptr);
        vantrel::SetPauseHandler(std::move(m_previousPause));
    }
    CAutomationBoard(const CAutomationBoard&) = delete;
    CAutomationBoard& operator=(const CAutomationBoard&) = delete;

    const testsupport::TempFolder& Temp() const { return m_temp; }

private:
    hwtest::TestAttachHost m_attachHost;
    CManagerEnd m_end;
    testsupport::TempFolder m_temp;
    boardsim::SimUsbBus m_bus;
    boardsim::UsbSimulatorScope m_usbScope;
    boardsim::SimParallelPort m_ports;
    boardsim::PortSimulatorScope m_portScope;
    hwtest::RecordingHost m_hwHost;
    hwtest::FakeClock m_clock;
    hwtest::RecordingUsbHost m_portHost;
    CHwUsbPort m_usb{&m_portHost, &m_hwHost, &m_clock};
    CHwLptPort m_lpt{&m_portHost, &m_hwHost, &m_clock};
    CHwHalPort m_hal{&m_hwHost, &m_clock};
    CHwInterface m_interface{&m_hwHost, &m_clock};
    devtest::ScriptedSelectionUi m_ui;
    std::function<void(DWORD)> m_previousPause;

public:
    CAnalyzerHardware hardware;
    CRunEngine engine;
    testsupport::CTraceHost traces;
    CBoardHost host{hardware, engine, traces};
    std::shared_ptr<boardsim::SimBoard> board;

private:
    CHwPortSelector m_selector{m_interface, hardware, &m_lpt, &m_usb, &m_hal};
};

} // namespace automationtest
