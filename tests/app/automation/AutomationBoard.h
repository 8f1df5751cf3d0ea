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
#include "support/RunHosts.h"
#include "app/tracedoc/ExtractionDocument.h"
#include "support/BoardMemory.h"
#include "support/CaptureBuilder.h"
#include "support/ScriptedSelectionUi.h"
#include "support/SimDeviceTree.h"
#include "../projects/extraction/ExtractionBoard.h"
#include "support/TempFolder.h"
#include "support/TestHosts.h"
#include "support/boardsim/SimBoard.h"
#include "support/boardsim/SimParallelPort.h"
#include "support/boardsim/SimUsbBus.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace automationtest {

// The MAC of the simulated board, and its device identifier on USB.
inline const std::array<std::uint8_t, 6> kBoardMac = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
constexpr const char* kBoardId = "0200000A1B2C3D4E";

class CBoardHost;

// The device search behind the exerciser port of the simulated board: the
// request programs are played over the host's device tree, the board
// answers the link speed; the host can make the runs fail or have a file
// header refused while the capture is read.
class CExerciserScanHost : public scansim::CSimScanHost
{
public:
    CExerciserScanHost(CBoardHost& owner, CAnalyzerHardware& hardware) : m_owner(owner), m_hardware(hardware) {}
    BYTE GetLinkSpeed() override { return m_hardware.GetBusSpeed(); }
    BOOL StartRun() override;
    BOOL LoadSampleTransfers(const CString& path, std::vector<SScanTransfer>& transfers) override;

private:
    CBoardHost& m_owner;
    CAnalyzerHardware& m_hardware;
};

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
    void BeginBusy() override { ++busy; }
    // As the program's: the operation lock goes with the busy mark.
    void EndBusy() override
    {
        if (busy > 0)
            --busy;
        locked = 0;
    }
    BYTE LockOperation() override
    {
        const BYTE previous = locked;
        locked = 1;
        return previous;
    }
    void ReleaseOperationLock() override { locked = 0; }
    void SetRequiredHardwareMode(DWORD mode) override { requiredMode = static_cast<int>(mode); }
    CString GetUserSystemDataDir() const override { return userSystemData; }
    BOOL CloseWindowsShowing(const CString& path) override
    {
        closed.push_back(path.c_str());
        return windowBeingSaved ? FALSE : TRUE;
    }
    void QuitAfter(unsigned milliseconds) override { quits.push_back(milliseconds); }
    std::shared_ptr<IScanHost> MakeDeviceScanHost() override
    {
        auto scan = std::make_shared<CExerciserScanHost>(*this, m_hardware);
        scan->root = deviceTree ? deviceTree() : nullptr;
        scan->boardType = boardType;
        scan->automation = TRUE;
        ++scanHostsMade;
        return scan;
    }
    BOOL IsAutomationMode() const override { return automationMode; }
    void SetOtgSelector(int selector) override { otgSelector = selector; }
    void EmulationSwitched() override { ++emulationSwitches; }
    CString GetDeviceModeDir() const override { return deviceModeDir; }
    void BeginWaitCursor() override { ++waitCursor; }
    void EndWaitCursor() override { --waitCursor; }

    int boardType = 2;
    int analyzerSpeed = 0;
    BOOL modeLoaded = TRUE;
    DWORD errorMask = 0xFFFFEFFF;
    int busy = 0;
    BYTE locked = 0;
    int requiredMode = 0;
    CString userSystemData;
    BOOL headerFailure = FALSE;
    SProjectEnvironment environment;
    std::vector<std::string> closed;
    // Whether a window showing the file is a trace still being saved.
    bool windowBeingSaved = false;
    std::vector<unsigned> quits;
    // The devices behind the exerciser port (none when unset).
    std::function<std::unique_ptr<scansim::SimDevice>()> deviceTree;
    int scanHostsMade = 0;
    // The search's runs fail; a file header is refused while it reads.
    bool failSearch = false;
    bool refuseHeader = false;
    BOOL automationMode = TRUE;
    int otgSelector = -1;
    int emulationSwitches = 0;
    CString deviceModeDir;
    // Shown minus removed.
    int waitCursor = 0;

private:
    CAnalyzerHardware& m_hardware;
    CRunEngine& m_engine;
    ITraceDocumentHost& m_traces;
};

inline BOOL CExerciserScanHost::StartRun()
{
    return m_owner.failSearch ? FALSE : scansim::CSimScanHost::StartRun();
}

inline BOOL CExerciserScanHost::LoadSampleTransfers(const CString& path, std::vector<SScanTransfer>& transfers)
{
    if (m_owner.refuseHeader)
        m_owner.headerFailure = TRUE;
    return scansim::CSimScanHost::LoadSampleTransfers(path, transfers);
}

// What a run asks of the program started for automation: quiet, without a
// main frame; the board configuration the project asked for is loaded once.
class CAutomationRunHost : public testsupport::CRecordingRunHost
{
public:
    explicit CAutomationRunHost(const CBoardHost& host) : m_host(host)
    {
        quiet = TRUE;
        mainFrame = FALSE;
        keepShowing = FALSE;
    }

    int GetRequiredHardwareMode() const override { return m_host.requiredMode; }
    int GetBoardType() const override { return m_host.boardType; }
    WORD GetProtocolErrorMask() const override { return static_cast<WORD>(m_host.errorMask); }

private:
    const CBoardHost& m_host;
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
        host.userSystemData = (m_temp.Root() + "/SystemData/").c_str();
        // The configurations a run loads lie in the installation's folder.
        const std::string installed = m_temp.Root() + "/Installed";
        std::filesystem::create_directories(installed);
        for (int speed : {0, 1, 2, 3}) {
            const CString name = CRunEngine::BitstreamName(2, 0, 0, 0, speed, 1);
            std::ofstream(installed + "/" + name.c_str(), std::ios::binary) << std::string(1000, 'b');
        }
        m_hwHost.systemDataDir = (installed + "/").c_str();
        engine.SetRunHost(&runHost, &m_clock);
        engine.SetCaptureHost(&traces);
        engine.SetSampleDocumentMaker([this] { return std::make_unique<CExtractionDocument>(&traces); });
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

    // Records a capture in the board's sample memory: the next run's
    // command 180 starts it, it ends after a few status reads, and the
    // upload hands out its pages. The number of its records.
    size_t RecordCapture(void (*script)(capture_test::CCaptureBuilder&))
    {
        constexpr DWORD kRing = 0x40000;
        capture_test::CCaptureBuilder capture;
        script(capture);
        capture_test::CBoardRunEngine layout;
        layout.SetCapture(capture, 0, kRing);
        const auto pages = capture_test::MakeBoardPages(capture, layout, 400);
        board->Core().Edit([&](boardsim::CoreSpec& core) {
            core.moduleCode = 3;
            core.pageDescriptors.clear();
            for (const auto& p : pages)
                core.pageDescriptors.push_back(extraction_test::MakeHeader(*p, kRing));
            core.captureRun.armed = true;
            core.captureRun.statusReads = 4;
            core.captureRun.write = layout.m_nWriteAddress;
            core.captureRun.trigger = layout.m_nTriggerAddress;
            core.captureRun.triggered = layout.m_bTriggered != FALSE;
            core.captureRun.rolledOver = layout.m_bRolledOver != FALSE;
        });
        const std::vector<ULONGLONG>& records = capture.Records(1);
        for (size_t i = 0; i < records.size(); ++i) {
            std::vector<std::uint8_t> bytes(8);
            for (int k = 0; k < 8; ++k)
                bytes[static_cast<size_t>(k)] = static_cast<std::uint8_t>(records[i] >> (8 * k));
            board->Core().SetMemory(0, i * 8, bytes);
        }
        return records.size();
    }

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
    CAutomationRunHost runHost{host};
    std::shared_ptr<boardsim::SimBoard> board;

private:
    CHwPortSelector m_selector{m_interface, hardware, &m_lpt, &m_usb, &m_hal};
};

} // namespace automationtest
