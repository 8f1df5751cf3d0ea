// The application object of the main program: what the program keeps for
// its whole run. It holds no window, so the logic that reads it runs in
// tests without a display; the wx application (GuiApp.h) creates and drives
// it in the program.
//
// The layers below the shell never ask it for anything: they are handed
// what they read when they are made. It is the host of the trace documents
// the program makes (TraceDocumentHost.h, and through it of their stores,
// CaptureHost.h), and the traffic model's host for the program-wide
// fallbacks (ModelHost.h), installed for its lifetime, and the host of the
// hardware interface and its back-ends (HwHost.h).
#pragma once

#include "app/automation/AutomationHost.h"
#include "app/controls/FileDialogMemory.h"
#include "app/analysis/ChartDoc.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/AttachHost.h"
#include "app/hardware/HwHalPort.h"
#include "app/hardware/HwHost.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/HwLptPort.h"
#include "app/hardware/HwPortSelector.h"
#include "app/hardware/HwUsbPort.h"
#include "app/shell/AnalyzerHostOfApp.h"
#include "app/shell/RunHostOfApp.h"
#include "app/exerciser/RunProgramMaker.h"
#include "app/projects/RunEngine.h"
#include "app/reports/ReportsDoc.h"
#include "app/search/HwTraceSearch.h"
#include "app/shell/UsbPortHost.h"
#include "app/model/ModelHost.h"
#include "app/shell/ContextHelp.h"
#include "app/tracedoc/TraceDocumentHost.h"
#include "app/viewer/ViewerHost.h"
#include "app/analysis/ui/MeasureWindowHost.h"
#include "app/shell/USBSetting.h"
#include "platform/App.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMorvenalProgressCtrl;
namespace devselect {
class ISelectionUi;
}

class COstrelvaApp : public CWinApp,
                     public IModelHost,
                     public ITraceDocumentHost,
                     public IHwHost,
                     public IAttachHost,
                     public IFileDialogMemory,
                     public IViewerHost,
                     public IMeasureWindowHost,
                     public IReportFinder,
                     public IAutomationHost
{
public:
    // Texts of the program.
    static constexpr const char* kVersionText = CUSBSetting::kVersionText;
    static constexpr const char* kGuestRefusal = "You don't have permission to run Ostrelva Suite by this account.";

    COstrelvaApp();
    ~COstrelvaApp() override;

    // The running program's application object, or nullptr (in tests that
    // make none, or while another CWinApp is current).
    static COstrelvaApp* Get();

    // Start-up: refuses a user of the restricted group (with a message) and
    // wires the hardware. FALSE ends the program.
    BOOL InitInstance() override;
    // The hardware step of an interactive start: the user chooses the board
    // (the board of the last start is taken quietly when it is all that is
    // found), which is attached, or simulation. FALSE ends start-up.
    BOOL ConnectHardware();
    // The hardware step of a start for automation: no board yet
    // (simulation) until a client attaches one by its device identifier.
    void ConnectForAutomation();
    // The windows of that choice (null, the default: the wx dialogs). Not
    // owned.
    void SetSelectionUi(devselect::ISelectionUi* ui) { m_pSelectionUi = ui; }
    int ExitInstance() override;

    // The group whose members may not run the program ("" none, the
    // default); set from the configuration before InitInstance.
    void SetRestrictedGroup(const std::string& group) { m_restrictedGroup = group; }
    // Whether the user running the program is a member of the group (by
    // name; its primary group or one of its supplementary groups).
    static bool IsUserInGroup(const std::string& group);

    // Whether the command line asks only for registration: an argument that
    // is, as a whole and in any case, "/regserver", "-regserver" or
    // "--regserver", or "--register-file-types". A file name that merely
    // contains the word is a file to open.
    static bool IsRegistrationRequest(const std::vector<std::string>& arguments);

    // --- busy counter and operation lock ------------------------------------

    // Long operations call BeginBusy before and EndBusy after; commands stay
    // disabled while the count is not 0. EndBusy never goes below 0 and
    // clears the operation lock. The busy-change handler (the main frame's
    // toolbar refresh) runs after each change.
    void BeginBusy() override;
    void EndBusy() override;
    int GetBusyCount() const override { return m_nBusyCount; }
    BYTE LockOperation() override;
    BYTE IsOperationLocked() const override { return m_bOperationLock; }
    void ReleaseOperationLock() override { m_bOperationLock = 0; }
    void SetBusyChangeHandler(std::function<void()> handler) { m_onBusyChange = std::move(handler); }

    // --- windows of the GUI ------------------------------------------------------

    // The main frame's status-bar progress control (nullptr without a main
    // frame); the GUI installs the provider.
    CMorvenalProgressCtrl* GetProgressCtrl() const override { return m_progressProvider ? m_progressProvider() : nullptr; }
    void SetProgressProvider(std::function<CMorvenalProgressCtrl*()> provider)
    {
        m_progressProvider = std::move(provider);
    }
    // Enables or disables the Run buttons of the running project's view, or
    // else the start buttons (1001 to 1003) of the active window (the run
    // engine calls it); the GUI installs the handler.
    void EnableRunButtons(BOOL enable)
    {
        if (m_enableRunButtons)
            m_enableRunButtons(enable);
    }
    void SetRunButtonsHandler(std::function<void(BOOL)> handler) { m_enableRunButtons = std::move(handler); }

    // Context help: a request's help identifier (a command's number plus
    // 0x10000, a window's plus 0x20000) after the rewrites by board type and
    // active view goes to the help handler, which shows its topic. The GUI
    // installs the handler and tells the kind of the active view.
    void WinHelp(DWORD data, UINT command = 0x000F);
    void SetHelpHandler(std::function<void(DWORD)> handler) { m_showHelp = std::move(handler); }
    void SetActiveViewProbe(std::function<contexthelp::EView()> probe) { m_activeView = std::move(probe); }

    // --- texts -----------------------------------------------------------------

    static CString GetVersionText() { return kVersionText; }
    // "Simulated Device" in simulation; otherwise the title of the board's
    // product id.
    CString GetProductTitle() const;
    // The 16 unit identifier bytes as 32 upper-case hexadecimal digits.
    CString GetUnitIdentifierText() const;
    // The information text of the About box: the version, the product and,
    // unless simulated, the unit identifier.
    CString GetAboutInformation() const;

    // Checks a project's analyzer speed against the program's before the
    // project opens: 1 lets it open, 2 stops it. A different speed asks
    // whether to switch (which first closes the open projects through the
    // handler given; its refusal stops the open); an automatic speed is
    // refused with a message.
    int CheckProjectSpeed(int projectSpeed);
    // Saves and closes the open project documents (the GUI installs it);
    // FALSE when the user cancelled. Without a handler nothing is open.
    void SetCloseProjectsHandler(std::function<BOOL()> handler) { m_closeProjects = std::move(handler); }
    BOOL CloseProjectDocuments();

    // --- members ----------------------------------------------------------------

    // The board's chips and memory images, and the interface through which
    // they reach the board.
    CAnalyzerHardware& GetAnalyzerHardware() override { return m_hardware; }
    // The engine that runs projects on the board, bound to the hardware.
    CRunEngine& GetRunEngine() override { return m_runEngine; }
    CRunHostOfApp& GetRunHost() { return m_runHost; }
    // What the analyzer hardware object asks of the program.
    CAnalyzerHostOfApp& GetAnalyzerHost() { return m_analyzerHost; }
    CHwInterface& GetHwInterface() { return m_interface; }
    // The settings and folders object.
    CUSBSetting& GetSettings() { return m_settings; }
    // What the trace windows read and change of the settings, and of the
    // board (IViewerHost).
    CExrClassesData& GetExrClasses() override { return m_settings.GetExrClasses(); }
    CEndpointConfig& GetEndpointConfig() override { return m_settings.GetEndpointConfig(); }
    CHLDAssginProtocolsData& GetDecoderAssignments() override { return m_settings.GetDecoderAssignments(); }
    CUDDScriptList& GetUddScripts() override { return m_settings.GetUddScripts(); }
    CUDDFieldFormatStore& GetFieldFormats() override { return m_settings.GetFieldFormats(); }
    CMnemonicSet& GetMnemonics() override { return m_settings.GetMnemonics(); }
    ITraceDocumentHost* GetTraceDocumentHost() override { return this; }
    int GetHwInterfaceKind() const override { return m_interface.GetKind(); }
    BOOL TestBoardAccess() override { return m_hardware.TestBoardAccess(); }
    void SetLongOperation(BOOL on) override { m_bLongOperation = on; }
    // What the project windows read and set of the settings, and the scan
    // host of their device searches (IProjectWindowHost).
    DWORD GetRequiredHardwareMode() const override { return m_settings.GetRequiredHardwareMode(); }
    void SetRequiredHardwareMode(DWORD mode) override { m_settings.SetRequiredHardwareMode(mode); }
    DWORD GetBoardStateWord() const override { return m_settings.m_dwBoardStateWord; }
    CString GetSimulationDir() const override { return m_settings.GetSimulationDir(); }
    std::shared_ptr<IProjectScanHost> MakeScanHost() override;
    // The data blocks of the running program (held by the settings object).
    CDataBlockList& GetDataBlocks() { return m_settings.GetDataBlocks(); }

    CString GetUserDataDir() const override { return m_settings.GetUserDataDir(); }
    // What the measurement windows ask beyond the project windows' host.
    CString GetSuspendCurrentDir() const override { return m_settings.GetSuspendCurrentDir(); }
    CString GetUnconfiguredCurrentDir() const override { return m_settings.GetUnconfiguredCurrentDir(); }
    BOOL IsFixedSpeedBoard() const override { return m_settings.IsFixedSpeedBoard(); }
    void SetRunFlag(BOOL on) override { m_settings.SetRunFlag(on); }
    wxDocTemplate* GetMeasureTemplate(EMeasureDocument kind) const override;
    wxDocument* OpenMeasureDocument(EMeasureDocument kind, const wxString& path, long flags) override;
    CString GetInstallSystemDataDir() const override { return m_settings.GetInstallSystemDataDir(); }
    CString GetUserSystemDataDir() const override { return m_settings.GetUserSystemDataDir(); }
    CString GetEasyPerformanceDir() const override { return m_settings.GetEasyPerformanceDir(); }
    CString GetCfgDir() const override { return m_settings.GetCfgDir(); }
    // The README of the installation (of the source tree when the program
    // runs from its build folder), as a file address.
    CString GetDownloadAddress() const override;

    // Results of the hardware connection.
    const CString& GetDeviceIdText() const { return m_strDeviceId; }
    void SetDeviceIdText(const CString& id) override { m_strDeviceId = id; }
    BYTE GetPortType() const { return m_nPortType; }
    void SetPortType(BYTE type) override { m_nPortType = type; }
    void SetDeviceIndex(int index) override { m_nDeviceIndex = index; }
    int GetDeviceIndex() const { return m_nDeviceIndex; }
    int GetPortNumber() const override { return m_nPortNumber; }
    void SetPortNumber(int number) override { m_nPortNumber = number; }
    void SetBoardProductId(WORD id) override { m_settings.SetBoardProductId(id); }
    void SetBoardTypeAndVariant(int type, int variant) override
    {
        m_settings.m_nBoardType = type;
        m_settings.m_nBoardVariant = variant;
    }
    int GetHardwareRevision() const { return m_nHardwareRevision; }
    void SetHardwareRevision(int revision) { m_nHardwareRevision = revision; }
    // The back-end over the hardware access layer.
    CHwHalPort& GetHalPort() { return m_halPort; }
    // The direct USB back-end and what it keeps of the program.
    CHwUsbPort& GetUsbPort() { return m_usbPort; }
    CUsbPortHost& GetUsbPortHost() { return m_usbHost; }
    // The parallel-port back-end and start-up detection of directly
    // attached boards.
    CHwLptPort& GetLptPort() { return m_lptPort; }
    CHwPortSelector& GetPortSelector() { return m_portSelector; }
    std::array<BYTE, 16>& GetUnitIdentifier() { return m_unitIdentifier; }

    // --- the model host ----------------------------------------------------------

    CDataBlockList* GetProgramDataBlocks() override { return &GetDataBlocks(); }
    const CDisplaySettings& GetProgramDisplaySettings() override { return m_settings.GetDisplaySettings(); }
    // Quiet for the model and the trace documents alike.
    bool IsQuiet() const override { return m_bQuiet != FALSE; }
    void NoteHeaderFailure() override { m_bHeaderFailure = 1; }

    // --- the file dialogs' memory ----------------------------------------------------

    CString GetRememberedFolder() const override { return m_settings.GetLastDir(); }
    DWORD GetRememberedFilterIndex() const override { return m_settings.m_dwFileDialogFilterIndex; }
    void Remember(const CString& folder, DWORD filterIndex) override
    {
        m_settings.SetLastDir(folder);
        m_settings.m_dwFileDialogFilterIndex = filterIndex;
    }

    // --- the open table reports -------------------------------------------------------

    // The open document of the report template whose report id is reportId.
    CReportsDoc* FindReportDocument(int reportId) override;

    // --- the open charts ----------------------------------------------------------------

    // The open document of the chart template whose chart id is chartId;
    // nullptr when the user closed it.
    CChartDoc* FindChartDocument(int chartId) override;
    // The ids of the charts made in this run: 0, 1, 2, ...
    CChartIdCounter& GetChartIds() { return m_chartIds; }

    // --- the host of the trace documents and their stores ----------------------

    CAnalyzerHardware* GetAnalyzer() override { return &m_hardware; }
    int GetAnalyzerSpeed() const override { return m_settings.GetAnalyzerSpeed(); }
    BOOL IsViewerFilteringOn() const override;
    // The log folder only when the user made it.
    CString GetDebugLogDir() const override;
    // Silent while running as an automation server.
    BOOL IsStorageSilent() const override { return m_bAutomationStart ? TRUE : FALSE; }
    void ClearIdleFlag() override { m_bIdle = FALSE; }
    CDisplaySettings* GetDisplaySettings() override { return &m_settings.GetDisplaySettings(); }
    CSplitsFilterData* GetViewFilter() override { return &m_settings.GetViewFilter(); }
    // The settings' temporary folder once the folders are placed.
    CString GetTempDir() const override;
    void FillHeaderSources(SHeaderFillSources& sources) override;
    CUDDScriptList* GetScriptRegistry() override { return &m_settings.GetUddScripts(); }
    // Over the application's hardware object and run engine, with the
    // user's system-data folder (made on first use).
    ITraceHwSearch* GetHardwareSearch() override;
    CString GetStsReportCfgPath() const override { return m_settings.GetStsReportCfgPath(); }
    CString GetUserDataFolder() const override { return m_settings.GetUserDataDir(); }

    // --- the host of the hardware interface -----------------------------------------

    int GetBoardType() const override { return m_settings.m_nBoardType; }
    int GetBoardVariant() const override { return m_settings.m_nBoardVariant; }
    int GetOtgSelector() const override { return m_settings.m_nOtgSelector; }
    void SetOtgSelector(int selector) override { m_settings.m_nOtgSelector = selector; }
    int GetHardwareVersion() const override { return m_nHardwareRevision; }
    void SetLastBitstreamName(const CString& name) override { m_strLastBitstream = name; }
    const CString& GetLastBitstreamName() const { return m_strLastBitstream; }
    void CloseSampleFileBeforeProgramming(const CString& path) override;
    void ClearBoardDetachedMark() override { m_bBoardDetached = FALSE; }
    BOOL IsAutomationMode() const override { return m_bAutomationStart; }
    void ShowProgress(const char* text) override;
    void HideProgress() override;
    void BeginWaitCursor() override { CWinApp::BeginWaitCursor(); }
    void EndWaitCursor() override { CWinApp::EndWaitCursor(); }
    // What the main frame does before the board is programmed: close an
    // open sample file of that path.
    void SetCloseSampleFileHandler(std::function<void(const CString&)> closeSampleFile)
    {
        m_closeSampleFile = std::move(closeSampleFile);
    }
    // --- the host of the automation objects ---------------------------------------

    BOOL IsHardwareModeLoaded() const override { return m_settings.GetLoadedHardwareMode() != 0 ? TRUE : FALSE; }
    DWORD GetProtocolErrorMask() const override { return m_settings.GetProtocolErrorMask(); }
    void SetProtocolErrorMask(DWORD mask) override { m_settings.SetProtocolErrorMask(mask); }
    SProjectEnvironment GetProjectEnvironment() const override { return m_settings.GetProjectEnvironment(); }
    int CheckFilePath(const char* path, const char* extension, BOOL mustExist) const override
    {
        return CUSBSetting::CheckFilePathArgument(path, extension, mustExist);
    }
    void ClearHeaderFailure() override { m_bHeaderFailure = FALSE; }
    BOOL HasHeaderFailure() const override { return m_bHeaderFailure; }
    std::shared_ptr<IScanHost> MakeDeviceScanHost() override { return MakeScanHost(); }
    CString GetDeviceModeDir() const override { return m_settings.GetDeviceModeDir(); }
    BOOL CloseWindowsShowing(const CString& path) override
    {
        return !m_closeWindowsShowing || m_closeWindowsShowing(path) ? TRUE : FALSE;
    }
    void QuitAfter(unsigned milliseconds) override
    {
        if (m_quitAfter)
            m_quitAfter(milliseconds);
    }
    void EmulationSwitched() override
    {
        if (m_emulationSwitched)
            m_emulationSwitched();
    }
    // The GUI's side: the main window reads the emulated device's state.
    void SetEmulationSwitchedHandler(std::function<void()> handler) { m_emulationSwitched = std::move(handler); }
    // The GUI's side of those two: the frame closes the trace and timing
    // windows of a file; the wx application ends the program.
    void SetAutomationHandlers(std::function<bool(const CString&)> closeWindowsShowing,
                               std::function<void(unsigned)> quitAfter)
    {
        m_closeWindowsShowing = std::move(closeWindowsShowing);
        m_quitAfter = std::move(quitAfter);
    }

    // Set while the board is detached; cleared by a bitstream load.
    BOOL m_bBoardDetached = FALSE;

    // Set when the program was started as an automation server.
    BOOL m_bAutomationStart = FALSE;
    // Nonzero while the program must not open message boxes.
    BOOL m_bQuiet = FALSE;
    // Set to 1 when a file signature header fails to load while quiet; the
    // caller reports the failure in its own way. Never cleared.
    BOOL m_bHeaderFailure = FALSE;
    // Cleared by long storage operations.
    BOOL m_bIdle = FALSE;
    // Set while the trace viewer loads a long window of rows (with its
    // progress shown), cleared when the load ends.
    BOOL m_bLongOperation = FALSE;
    // The Filter Alert notice is shown after a filtered trace opens only
    // while this is set; its "Don't show this message again" clears it.
    BOOL m_bShowFilterAlert = TRUE;

private:
    std::function<bool(const CString&)> m_closeWindowsShowing;
    std::function<void(unsigned)> m_quitAfter;
    std::function<void()> m_emulationSwitched;
    CAnalyzerHardware m_hardware;
    CAnalyzerHostOfApp m_analyzerHost{*this};
    CHwHalPort m_halPort{this};
    CHwInterface m_interface{this};
    CUsbPortHost m_usbHost{*this};
    CHwUsbPort m_usbPort{&m_usbHost, this};
    CHwLptPort m_lptPort{&m_usbHost, this};
    // Binds the three back-ends into the interface.
    CHwPortSelector m_portSelector{m_interface, m_hardware, &m_lptPort, &m_usbPort, &m_halPort};
    CRunHostOfApp m_runHost{*this};
    CRunProgramMaker m_programMaker;
    CRunEngine m_runEngine{&m_hardware};
    std::unique_ptr<CHwTraceSearch> m_pHwTraceSearch;
    CChartIdCounter m_chartIds;
    CString m_strLastBitstream;
    devselect::ISelectionUi* m_pSelectionUi = nullptr;
    std::function<void(const CString&)> m_closeSampleFile;
    CUSBSetting m_settings;
    int m_nBusyCount = 0;
    BYTE m_bOperationLock = 0;
    CString m_strDeviceId = "000000000000";
    BYTE m_nPortType = 0;
    int m_nDeviceIndex = 0;
    int m_nPortNumber = 0;
    int m_nHardwareRevision = 0;
    // Which demo sample the sampling image reads next without a board, for
    // the whole run of the program.
    int m_nSamplingDemoCounter = 1;
    std::array<BYTE, 16> m_unitIdentifier{};
    std::string m_restrictedGroup;
    std::function<void()> m_onBusyChange;
    std::function<BOOL()> m_closeProjects;
    std::function<CMorvenalProgressCtrl*()> m_progressProvider;
    std::function<void(BOOL)> m_enableRunButtons;
    std::function<void(DWORD)> m_showHelp;
    std::function<contexthelp::EView()> m_activeView;
    // The model host and the file dialogs' memory installed before this
    // object, put back when it goes.
    IModelHost* m_previousModelHost = nullptr;
    IFileDialogMemory* m_previousFileDialogMemory = nullptr;
};
