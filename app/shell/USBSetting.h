// The settings and folders object of the main program: a member of the
// application object, built with it.
//
// It decides where the program's data lives. Two roots hold everything:
// the installation root (the installed data folder, read only) and the
// user-data root ($XDG_DATA_HOME/ostrelva). Under the user-data root it
// keeps the user's folder tree, copies the shipped default files into it
// the first time they are missing, and loads and saves the program-wide
// configuration files of its "SystemData/Cfg" folder.
//
// Built, the object holds the defaults and touches no file: the wx
// application calls Start (folders, default files, configuration files)
// before the application object's InitInstance, so objects made by tests
// and tools never write to the user's folders. Folder texts end with '/'.
// Paths stored inside the settings file keep the stored "..\" form relative
// to the user-data root.
#pragma once

#include "app/analysis/TADocument.h"
#include "app/capture/SplitsFilterData.h"
#include "app/exerciser/EndpointConfig.h"
#include "app/exerciser/ExrClassesData.h"
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/hld/UDDFieldFormatStore.h"
#include "app/hld/UDDScriptList.h"
#include "app/model/DataBlockList.h"
#include "app/model/DisplaySettings.h"
#include "app/projects/CustomPrjTemplateInfo.h"
#include "app/projects/ProjectEnvironment.h"
#include "app/projects/RunSummary.h"
#include "app/reports/DataReportSettings.h"
#include "app/sequencer/MnemonicSet.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CArchive;

class CUSBSetting
{
public:
    // The settings file's signature: type and version of its header.
    static constexpr const char* kFileType = "USB_Setting";
    static constexpr const char* kFileVersion = "1";
    // The settings version this object writes.
    static constexpr WORD kSettingsVersion = 2;
    static constexpr const char* kSettingsFile = "USBSetting.cfg";
    static constexpr const char* kViewerFilterFile = "ViewerFilter.cfg";
    static constexpr const char* kDisplaySettingsFile = "Viewer.cfg";

    CUSBSetting();
    // Saves the configuration files when Start ran and saving at exit is on.
    virtual ~CUSBSetting();

    CUSBSetting(const CUSBSetting&) = delete;
    CUSBSetting& operator=(const CUSBSetting&) = delete;

    // --- start and exit -------------------------------------------------------

    // Places the settings under the two roots, makes the user's folders,
    // copies the shipped default files that are missing and loads the
    // configuration files. A configuration file that cannot be read is
    // kept beside as NAME.bad, its defaults stay, and one message names
    // every such file.
    void Start(const std::string& installRoot, const std::string& userDataRoot);
    bool IsStarted() const { return m_bStarted; }
    // Whether the destructor saves (off for a run started for automation).
    void SetSaveAtExit(bool save) { m_bSaveAtExit = save; }
    // Writes every configuration file whose content changed; a file that
    // cannot be written is skipped.
    void SaveConfigurationFiles();
    // The last step of start-up: registers the shipped example scripts that
    // the script registry does not list yet (a progress window names each
    // unless showProgress is off, as under automation).
    void LoadUddScripts(bool showProgress);
    // The registry of decoding scripts, read from and saved to
    // GetUddScriptsFilePath().
    CUDDScriptList& GetUddScripts() { return m_uddScripts; }
    const CUDDScriptList& GetUddScripts() const { return m_uddScripts; }
    CString GetUddScriptsFilePath() const;
    // The field settings of the scripts: those of the compiled scripts are
    // restored by LoadUddScripts, all are saved with the configuration
    // files. A damaged settings file is kept as NAME.bad and named in a
    // message.
    CUDDFieldFormatStore& GetFieldFormats() { return m_fieldFormats; }

    // "USBSetting.cfg": the signature header, the settings version, the
    // last project paths, the protocol-error mask, the analyzer speed, the
    // cache size, the two record lists and the last folder. Loading reads
    // versions 0 to 2; a file that ends early, holds counts past its end or
    // has another signature throws CArchiveException and changes nothing.
    virtual void Serialize(CArchive& ar);
    // Whole-file forms of Serialize (4096-byte archive buffer). Loading:
    // false when the file cannot be opened or read (the settings stay as
    // they were); saving: false when it cannot be written.
    BOOL LoadFromFile(const char* path);
    BOOL SaveToFile(const char* path);

    // --- owned settings ---------------------------------------------------------

    // The program-wide data blocks: payloads and patterns that refer to a
    // block by index and have no collection of their own take it from here.
    // Read from "DataBlocks.dat" in the user's system-data folder at start
    // (a file that cannot be read leaves none and is kept beside as
    // DataBlocks.dat.bad); written only by the data-blocks editor.
    CDataBlockList& GetDataBlocks() { return m_dataBlocks; }
    // The program-wide mnemonics, bound to the data blocks: read from
    // "Mnemonics.cfg" in the configuration folder at start (a file that
    // cannot be read to its end leaves the defaults and is kept beside as
    // Mnemonics.cfg.bad) and written back only by the mnemonics editor.
    CMnemonicSet& GetMnemonics() { return m_mnemonics; }
    // The user-defined device classes of the exerciser and the trace rows:
    // "ExrClsInfo.cfg" in the configuration folder, read at start (a
    // damaged file leaves the fresh set and is kept beside as
    // ExrClsInfo.cfg.bad) and saved at exit with the configuration files.
    CExrClassesData& GetExrClasses() { return m_exrClasses; }
    // The viewer's display settings.
    CDisplaySettings& GetDisplaySettings() { return m_displaySettings; }
    const CDisplaySettings& GetDisplaySettings() const { return m_displaySettings; }
    // "Viewer.cfg" in the configuration folder: the display settings read
    // at start and written at exit with the other configuration files.
    CString GetDisplaySettingsPath() const;
    // The program-wide view filter: what the trace views hide.
    CSplitsFilterData& GetViewFilter() { return m_viewFilter; }
    // The display configuration every timing window shows with: "TA.cfg"
    // in the configuration folder, read at start (a configuration whose
    // signal count is out of range is named "Invalid Sample file" and the
    // rest kept; a damaged file is kept beside as TA.cfg.bad) and saved at
    // exit with the configuration files.
    CTAViewerConfig& GetTAViewerConfig() { return m_taConfig; }
    // The view settings every data report shares (never stored).
    CDataReportSettings& GetDataReportSettings() { return m_dataReportSettings; }

    // A display-setting file (any name the user gives): the display
    // settings, the view filter, the timing display configuration, the
    // exerciser classes, the mnemonics, the endpoint configuration, the
    // decoder assignments and the protocol-error mask, in one archive
    // without a signature header. Saving replaces the file only when the
    // whole file was written; FALSE when it could not be. Loading takes
    // every item only when the whole file was read (the mask as stored, bit
    // 12 included); FALSE, with the settings as they were, when the file
    // cannot be opened or read.
    BOOL SaveDisplaySettingsAs(const char* path);
    BOOL LoadDisplaySettings(const char* path);

    // The endpoint configuration and decoder assignments that a trace
    // takes when its own are empty (the last ones the user confirmed).
    CEndpointConfig& GetEndpointConfig() { return m_endpointConfig; }
    CHLDAssginProtocolsData& GetDecoderAssignments() { return m_decoderAssignments; }

    // The two record lists of the settings file: the user templates and the
    // records of the project-selection pane.
    std::vector<std::unique_ptr<CCustomPrjTemplateInfo>>& GetUserTemplates() { return m_userTemplates; }
    std::vector<std::unique_ptr<CCustomPrjTemplateInfo>>& GetProjectSelectionRecords() { return m_selectionRecords; }
    void ClearUserTemplates() { m_userTemplates.clear(); }
    void ClearProjectSelectionRecords() { m_selectionRecords.clear(); }

    // What a new project's settings take from the program: the analyzer
    // speed, the board kind, the user-data root and folder and the default
    // data-block file (the folders only once Start placed them).
    SProjectEnvironment GetProjectEnvironment() const;

    // --- settings -------------------------------------------------------------------

    // The analyzer speed: 0 high speed, 1 full/low speed.
    int GetAnalyzerSpeed() const { return m_nAnalyzerSpeed; }
    void SetAnalyzerSpeed(int speed) { m_nAnalyzerSpeed = speed; }
    // Bit n set: protocol error n is checked (bit 12 off by default).
    DWORD GetProtocolErrorMask() const { return m_dwProtocolErrorMask; }
    void SetProtocolErrorMask(DWORD mask) { m_dwProtocolErrorMask = mask; }
    // The attached board's product id (not stored).
    WORD GetBoardProductId() const { return m_wBoardProductId; }
    void SetBoardProductId(WORD id) { m_wBoardProductId = id; }
    DWORD GetRequiredHardwareMode() const { return m_dwRequiredHardwareMode; }
    void SetRequiredHardwareMode(DWORD mode) { m_dwRequiredHardwareMode = mode; }
    DWORD GetLoadedHardwareMode() const { return m_dwLoadedHardwareMode; }
    void SetLoadedHardwareMode(DWORD mode) { m_dwLoadedHardwareMode = mode; }
    DWORD IsHardwareProgramming() const { return m_dwProgramming; }
    void SetHardwareProgramming(DWORD on) { m_dwProgramming = on; }
    void SetRunFlag(DWORD on) { m_dwRunFlag = on; }
    // Board types 0 and 1 are the fixed-speed boards (the user chooses the
    // analyzer speed); 2 and 3 choose it themselves.
    BOOL IsFixedSpeedBoard() const { return m_nBoardType < 2 ? TRUE : FALSE; }
    BOOL IsFirstBoardType() const { return m_nBoardType == 0 ? TRUE : FALSE; }

    // The last folder the shared file dialog used (ends with '/').
    CString GetLastDir() const { return CString(m_lastDir.c_str()); }
    void SetLastDir(const char* folder);

    // The diagnostic log folder: "Ostrelva-Logs" in the user's data folder,
    // with a trailing '/'. Diagnostic files (the page report) are written
    // there only when the user made that folder: IsDebugLogEnabled is TRUE
    // when it existed when the settings were built.
    static CString GetDebugLogDir();
    BOOL IsDebugLogEnabled() const { return m_bDebugLog; }

    // --- folders ----------------------------------------------------------------------
    // The user's folders are created when asked for; folders of the
    // installation are read only and never created.

    CString GetInstallDir() const;
    CString GetUserDataRoot() const;
    CString GetUserDataDir() const;         // user root + "UserData/", created
    // The folder of this run's temporary files: the run's own folder when
    // the main frame set one, else the Temp folder itself (created).
    CString GetTempDir() const;
    CString GetTempRootDir() const;         // user root + "Temp/", created
    void SetTempSessionDir(const std::string& folder) { m_tempSessionDir = folder; }
    CString GetInstallSystemDataDir() const;
    CString GetUserSystemDataDir() const;
    CString GetCfgDir() const;
    CString GetSimulationDir() const;
    CString GetScanDescriptorDir() const;
    CString GetDeviceModeDir() const;
    CString GetEasyRunDir() const;
    CString GetLogDir() const;
    CString GetUddCfgDir() const;
    CString GetProjectDir() const;
    CString GetExamplesDir() const;
    CString GetUddScriptsDir() const;
    CString GetSearchDir() const;
    CString GetFilteringDir() const;
    CString GetUldSearchDir() const;
    CString GetUnconfiguredCurrentDir() const;
    CString GetSuspendCurrentDir() const;
    CString GetLowLevelTestDir() const;
    CString GetUMemDir() const;
    CString GetEasyPerformanceDir() const;
    CString GetPicsDir() const;
    CString GetHelpDir() const;
    CString GetDataBlocksFilePath() const;
    CString GetStsReportCfgPath() const;

    // --- path conversions ----------------------------------------------------------
    // A path under a root (longer than it, starting with it) becomes "../"
    // and the rest; any other path is given back unchanged. Expanding turns
    // a path starting with '.' into the root and the path without its first
    // three characters; other paths (and "") stay as they are.
    CString MakeRelativeToInstallDir(const char* path) const;
    CString MakeRelativeToUserDataRoot(const char* path) const;
    CString ExpandFromInstallDir(const char* path) const;
    CString ExpandFromUserDataRoot(const char* path) const;
    CString MapInstallPathToUserData(const char* path) const;
    CString MapUserPathToInstall(const char* path) const;

    // The check of a file-path argument given by an automation client:
    // 14 when the path does not hold "." and the extension (any case);
    // with mustExist, 0 when the file exists, else 14; otherwise 0 when the
    // path's folder exists, else 14. Nothing is created.
    static int CheckFilePathArgument(const char* path, const char* extension, BOOL mustExist);

    // The file names the user's folders hold and the files and folders of
    // the installation copied to the user's side, relative to the roots.
    static const std::vector<std::string>& DefaultFileSources();

    // The kind of analyzer board, 0 to 3 (3 until a board is identified).
    int m_nBoardType = 3;
    // Set by the hardware identification and the bitstream choice.
    int m_nBoardModelCode = 3;
    DWORD m_dwEmulationWord = 0;

    // The last project of each kind (absolute paths; "" none) and two spare
    // paths stored with them.
    CString m_strLastAdvancedCapture;
    CString m_strLastEasyCapture;
    CString m_strLastAdvancedPerformance;
    CString m_strLastEasyPerformance;
    CString m_strSparePath1;
    CString m_strSparePath2;
    CString m_strLastCustomProject;

    // The cache size in megabytes in force in this run, from which the item
    // pools are sized at start-up.
    int m_nCacheSizeAtStart = 60;
    // What the Cache Memory dialog chose; takes effect at the next start.
    int m_nCacheSizeNextStart = 60;

    // The filter index the shared file dialog remembers.
    DWORD m_dwFileDialogFilterIndex = 1;
    // Run word 1 (run engine), 2 (show the hardware panel), 3 (the
    // non-standard clock alert).
    DWORD m_dwRunWord1 = 1;
    DWORD m_dwRunWord2 = 1;
    DWORD m_dwRunWord3 = 1;
    // The exerciser-generating-SOFs flag.
    DWORD m_dwBoardStateWord = 0;
    DWORD m_dwRunStateWord = 0;
    DWORD m_dwUploadWord1 = 1;
    DWORD m_dwUploadWord2 = 0;
    DWORD m_dwDeviceViewWord1 = 0;
    DWORD m_dwDeviceViewWord2 = 0;
    // The name of the FPGA file last programmed.
    CString m_strLoadedBitstream = "No Binary File  Loaded";
    DWORD m_dwSelfTestWord = 0;
    DWORD m_dwPacketPageWord = 0;
    // The board's variant, 0 to 3.
    int m_nBoardVariant = 0;
    // The OTG dual-role selector the bitstream choice reads: 1 while an OTG
    // dual-role device emulation is active, 0 for the others, -1 until one
    // is chosen. Not stored.
    int m_nOtgSelector = -1;
    // The operating mode: 0 advanced, 1 easy, 2 custom.
    int m_nOperatingMode = 0;
    // Whether the Standard and Attach-Detach toolbars show at start, and
    // the Search, Viewer View and Filtering toolbars while a trace is open
    // (the main frame keeps them in the program's configuration).
    BOOL m_bShowStandardToolbar = TRUE;
    BOOL m_bShowAttachDetachToolbar = FALSE;
    BOOL m_bShowSearchToolbar = TRUE;
    BOOL m_bShowViewerViewToolbar = TRUE;
    BOOL m_bShowFilteringToolbar = TRUE;
    // Whether the exerciser's keep-alive bar shows while it generates SOFs
    // or keep-alives.
    BOOL m_bShowKeepAliveToolbar = TRUE;
    // Set while the default project is in use.
    BOOL m_bProjectDefault = FALSE;
    // What the capture run pages recorded of the last run.
    SRunSummary m_lastRun;
    // The program's version text: shown in the About box and written into
    // the information header of the traces it saves.
    static constexpr const char* kVersionText = "Version 7.45 Build 19";
    static CString GetVersionText() { return kVersionText; }

private:
    // One configuration file of the Cfg folder: its name, how its object
    // reads and writes it, and how it goes back to its defaults.
    struct SConfigFile
    {
        const char* name;
        std::function<void(CArchive&)> serialize;
    };
    std::vector<SConfigFile> configFiles();
    // The items of a display-setting file, written or read in order.
    void serializeDisplaySettingItems(CArchive& ar);
    std::string cfgPath(const char* name) const;
    std::string userFolder(const char* relative) const;
    std::string installFolder(const char* relative) const;
    void copyDefaultFiles();
    void copyDefault(const std::string& source, const std::string& target);

    std::string m_installRoot;
    std::string m_userRoot;
    bool m_bStarted = false;
    bool m_bSaveAtExit = true;
    CExrClassesData m_exrClasses;

    int m_nAnalyzerSpeed = 1;
    DWORD m_dwProtocolErrorMask = 0xFFFFEFFF;
    WORD m_wSettingsVersion = kSettingsVersion;
    WORD m_wBoardProductId = 4615;
    DWORD m_dwRequiredHardwareMode = 0;
    DWORD m_dwLoadedHardwareMode = 0;
    DWORD m_dwProgramming = 0;
    DWORD m_dwRunFlag = 0;
    std::string m_lastDir;
    std::string m_tempSessionDir;
    // The seven project paths as the settings file held them and as they
    // were read (in the order of the file).
    struct SStoredPath
    {
        CString text;
        CString value;
    };
    std::array<SStoredPath, 7> m_storedPaths;
    BOOL m_bDebugLog = FALSE;

    CDataBlockList m_dataBlocks;
    CMnemonicSet m_mnemonics;
    CDisplaySettings m_displaySettings;
    CUDDScriptList m_uddScripts;
    CUDDFieldFormatStore m_fieldFormats;
    CSplitsFilterData m_viewFilter;
    CTAViewerConfig m_taConfig;
    CDataReportSettings m_dataReportSettings;
    CEndpointConfig m_endpointConfig;
    CHLDAssginProtocolsData m_decoderAssignments;
    std::vector<std::unique_ptr<CCustomPrjTemplateInfo>> m_userTemplates;
    std::vector<std::unique_ptr<CCustomPrjTemplateInfo>> m_selectionRecords;
};
