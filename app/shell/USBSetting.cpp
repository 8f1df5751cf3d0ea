#include "app/shell/USBSetting.h"

#include "app/model/HeaderFile.h"
#include "app/shell/ConfigFiles.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/ReplaceFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string withSlash(const std::string& folder)
{
    return platform::PathWithTrailingSeparator(folder);
}

std::string made(const std::string& folder)
{
    platform::MakeDirectories(folder);
    return folder;
}

CString text(const std::string& s)
{
    return CString(s.c_str());
}

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

} // namespace

CUSBSetting::CUSBSetting()
{
    m_bDebugLog = platform::DirectoryExists(GetDebugLogDir()) ? TRUE : FALSE;
    m_displaySettings.SetFilterData(&m_viewFilter);
    m_mnemonics.SetDataBlocks(&m_dataBlocks);
}

CString CUSBSetting::GetDisplaySettingsPath() const
{
    return text(cfgPath(kDisplaySettingsFile));
}

CUSBSetting::~CUSBSetting()
{
    if (m_bStarted && m_bSaveAtExit)
        SaveConfigurationFiles();
}

CString CUSBSetting::GetDebugLogDir()
{
    const std::string folder = platform::PathJoin(platform::UserDataDir(), "Ostrelva-Logs");
    return CString(platform::PathWithTrailingSeparator(folder).c_str());
}

// --- start and exit ---------------------------------------------------------------

const std::vector<std::string>& CUSBSetting::DefaultFileSources()
{
    static const std::vector<std::string> sources = {
        "SystemData/Simulation/", "SystemData/DeviceMode/",  "SystemData/EasyRun/",
        "SystemData/Inf/",        "UserData/",               "SystemData/DataBlocks.dat",
        "SystemData/CD&TTemp.acp", "SystemData/Search.acp", "SystemData/ScanDescriptor/Scan.acp",
        "SystemData/Filtering/",  "SystemData/ULD Search/",
    };
    return sources;
}

std::vector<CUSBSetting::SConfigFile> CUSBSetting::configFiles()
{
    return {
        {kSettingsFile, [this](CArchive& ar) { Serialize(ar); }},
        {kDisplaySettingsFile, [this](CArchive& ar) { m_displaySettings.Serialize(ar); }},
        {kViewerFilterFile, [this](CArchive& ar) { m_viewFilter.Serialize(ar); }},
        {CTAViewerConfig::kFileName, [this](CArchive& ar) { m_taConfig.Serialize(ar); }},
        {CExrClassesData::kFileName, [this](CArchive& ar) { m_exrClasses.Serialize(ar); }},
    };
}

void CUSBSetting::Start(const std::string& installRoot, const std::string& userDataRoot)
{
    m_installRoot = withSlash(installRoot);
    m_userRoot = withSlash(userDataRoot);
    m_bStarted = true;

    // The user's folder tree.
    made(m_userRoot);
    GetUserDataDir();
    for (const char* folder : {"SystemData/", "SystemData/Cfg/", "SystemData/Simulation/", "SystemData/ScanDescriptor/",
                               "SystemData/DeviceMode/", "SystemData/EasyRun/", "SystemData/LogFiles/",
                               "SystemData/UDD Cfg/"})
        made(userFolder(folder));
    m_lastDir = userFolder("UserData/");
    copyDefaultFiles();

    std::vector<std::string> damaged;
    std::vector<std::string> keptIn;
    auto loadOrKeep = [&damaged, &keptIn](const std::string& path, const ostrelva::ArchiveSerializer& read) {
        std::string keptAs;
        if (ostrelva::LoadConfigFile(path, read, &keptAs) != ostrelva::ConfigLoad::Damaged)
            return true;
        const std::string name = platform::PathFileName(path);
        damaged.push_back(name + (keptAs.empty() ? "" : " (kept as " + platform::PathFileName(keptAs) + ")"));
        const std::string folder = platform::PathFolder(path);
        if (std::find(keptIn.begin(), keptIn.end(), folder) == keptIn.end())
            keptIn.push_back(folder);
        return false;
    };
    // The program-wide data blocks (the mnemonics refer to them); only the
    // data-blocks editor writes the file.
    loadOrKeep(GetDataBlocksFilePath().c_str(), [this](CArchive& ar) { m_dataBlocks.SerializeFile(ar); });
    // The mnemonics: a file cut short leaves the defaults, whatever part of
    // it was read. Only the mnemonics editor writes the file.
    if (!loadOrKeep(cfgPath("Mnemonics.cfg"), [this](CArchive& ar) { m_mnemonics.Serialize(ar); }))
        m_mnemonics.CreatePatterns();
    m_mnemonics.SetDataBlocks(&m_dataBlocks);
    for (const SConfigFile& file : configFiles())
        loadOrKeep(cfgPath(file.name), file.serialize);
    // The script registry: a damaged file leaves it empty.
    if (!loadOrKeep(std::string(GetUddScriptsFilePath()), [this](CArchive& ar) { m_uddScripts.Serialize(ar); }))
        m_uddScripts.RemoveAll();
    // The display settings ask the viewer filter, whatever they read.
    m_displaySettings.SetFilterData(&m_viewFilter);
    m_nCacheSizeNextStart = m_nCacheSizeAtStart;

    if (!damaged.empty()) {
        std::string message = "These settings files could not be read and the default settings are used instead:\n";
        for (const std::string& name : damaged)
            message += "\n" + name;
        message += "\n\nThe files are kept in ";
        for (size_t i = 0; i < keptIn.size(); ++i)
            message += (i == 0 ? "" : i + 1 == keptIn.size() ? " and " : ", ") + keptIn[i];
        message += ".";
        platform::ShowMessageBox(message.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    }
}

void CUSBSetting::SaveConfigurationFiles()
{
    if (!m_bStarted)
        return;
    made(userFolder("SystemData/Cfg/"));
    for (const SConfigFile& file : configFiles())
        ostrelva::SaveConfigFile(cfgPath(file.name), file.serialize);
    made(userFolder("SystemData/UDD Cfg/"));
    ostrelva::SaveConfigFile(std::string(GetUddScriptsFilePath()), [this](CArchive& ar) { m_uddScripts.Serialize(ar); });
    m_fieldFormats.SetFolder(GetUddCfgDir());
    m_fieldFormats.SaveAll();
}

void CUSBSetting::LoadUddScripts(bool showProgress)
{
    m_uddScripts.LoadFolder(GetUddScriptsDir(), showProgress);
    m_fieldFormats.RemoveAll();
    m_fieldFormats.SetScriptList(&m_uddScripts);
    m_fieldFormats.SetFolder(GetUddCfgDir());
    m_fieldFormats.SetFileFunctions(
        [](const std::string& path, const CUDDFieldFormatStore::Serializer& read, std::string& keptAs) {
            switch (ostrelva::LoadConfigFile(path, read, &keptAs)) {
            case ostrelva::ConfigLoad::Loaded:
                return CUDDFieldFormatStore::Load::Loaded;
            case ostrelva::ConfigLoad::Damaged:
                return CUDDFieldFormatStore::Load::Damaged;
            default:
                return CUDDFieldFormatStore::Load::Missing;
            }
        },
        [](const std::string& path, const CUDDFieldFormatStore::Serializer& write) {
            return ostrelva::SaveConfigFile(path, write);
        });
    const std::vector<CUDDFieldFormatStore::SDamaged> damaged = m_fieldFormats.RestoreAll();
    if (!damaged.empty()) {
        std::string message = "These field settings files could not be read and the default settings are used "
                              "instead:\n";
        for (const CUDDFieldFormatStore::SDamaged& file : damaged)
            message += "\n" + platform::PathFileName(file.path) +
                       (file.keptAs.empty() ? "" : " (kept as " + platform::PathFileName(file.keptAs) + ")");
        message += "\n\nThe files are kept in " + platform::PathFolder(damaged.front().path) + ".";
        platform::ShowMessageBox(message.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    }
}

// --- display-setting files ---------------------------------------------------------

void CUSBSetting::serializeDisplaySettingItems(CArchive& ar)
{
    m_displaySettings.Serialize(ar);
    m_viewFilter.Serialize(ar);
    m_taConfig.Serialize(ar);
    if (ar.IsLoading() && m_taConfig.WasLastReadRefused())
        // What follows the refused record cannot be read in its place.
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
    m_exrClasses.Serialize(ar);
    m_mnemonics.Serialize(ar);
    m_endpointConfig.Serialize(ar);
    m_decoderAssignments.Serialize(ar);
    if (ar.IsStoring())
        ar << m_dwProtocolErrorMask;
    else
        ar >> m_dwProtocolErrorMask;
}

BOOL CUSBSetting::SaveDisplaySettingsAs(const char* path)
{
    return platform::SaveArchiveFile(path, [this](CArchive& ar) { serializeDisplaySettingItems(ar); }) ? TRUE : FALSE;
}

BOOL CUSBSetting::LoadDisplaySettings(const char* path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return FALSE;
    // The settings as they are, to go back to when the file fails half way.
    CMemFile kept;
    {
        CArchive ar(&kept, CArchive::store);
        serializeDisplaySettingItems(ar);
        ar.Close();
    }
    bool read = true;
    try {
        CArchive ar(&file, CArchive::load, 4096);
        ar.m_strFileName = path;
        serializeDisplaySettingItems(ar);
    } catch (const CException&) {
        read = false;
        kept.SeekToBegin();
        CArchive ar(&kept, CArchive::load);
        serializeDisplaySettingItems(ar);
    }
    m_displaySettings.SetFilterData(&m_viewFilter);
    m_mnemonics.SetDataBlocks(&m_dataBlocks);
    return read ? TRUE : FALSE;
}

CString CUSBSetting::GetUddScriptsFilePath() const
{
    return GetUddCfgDir() + CUDDScriptList::kFileName;
}

std::string CUSBSetting::cfgPath(const char* name) const
{
    return userFolder("SystemData/Cfg/") + name;
}

std::string CUSBSetting::userFolder(const char* relative) const
{
    return m_userRoot + relative;
}

std::string CUSBSetting::installFolder(const char* relative) const
{
    return m_installRoot + relative;
}

void CUSBSetting::copyDefaultFiles()
{
    for (const std::string& source : DefaultFileSources())
        copyDefault(installFolder(source.c_str()), userFolder(source.c_str()));
}

// Copies what the installation holds into the same place under the user's
// root; a file already there is never overwritten. A source the
// installation does not ship is passed over.
void CUSBSetting::copyDefault(const std::string& source, const std::string& target)
{
    std::error_code ec;
    const fs::path from = platform::PathWithoutTrailingSeparator(source);
    const fs::path to = platform::PathWithoutTrailingSeparator(target);
    if (fs::is_directory(from, ec)) {
        platform::MakeDirectories(to.string());
        for (const fs::directory_entry& entry : fs::directory_iterator(from, ec))
            copyDefault(entry.path().string(), (to / entry.path().filename()).string());
        return;
    }
    if (!fs::is_regular_file(from, ec) || fs::exists(fs::symlink_status(to, ec)))
        return;
    platform::MakeDirectories(to.parent_path().string());
    if (!fs::copy_file(from, to, fs::copy_options::none, ec)) {
        const std::string message = "Error in copying file:\r\n" + from.string();
        platform::ShowMessageBox(message.c_str(), nullptr, MB_OK | MB_ICONSTOP);
    }
}

// --- the settings file ----------------------------------------------------------------

void CUSBSetting::Serialize(CArchive& ar)
{
    CString* const paths[] = {&m_strLastAdvancedCapture, &m_strLastAdvancedPerformance, &m_strSparePath1,
                              &m_strLastEasyCapture,     &m_strLastEasyPerformance,     &m_strSparePath2,
                              &m_strLastCustomProject};
    using Records = std::vector<std::unique_ptr<CCustomPrjTemplateInfo>>;

    if (ar.IsStoring()) {
        ostrelva::CHeaderFile header;
        header.Initialize(kFileType, kFileVersion);
        header.Serialize(ar);
        ar << m_wSettingsVersion;
        for (size_t i = 0; i < std::size(paths); ++i) {
            // A path read from the file and not changed since goes back as
            // the file held it: a drive or server this machine does not
            // have stays named.
            const SStoredPath& stored = m_storedPaths[i];
            if (!stored.text.IsEmpty() && *paths[i] == stored.value) {
                ar << stored.text;
                continue;
            }
            const std::string relative = MakeRelativeToUserDataRoot(*paths[i]).c_str();
            ar << CString(relative.empty() ? "" : platform::ToWindowsPath(relative).c_str());
        }
        ar << m_dwProtocolErrorMask << m_nAnalyzerSpeed;
        ar << m_nCacheSizeNextStart;
        for (Records* records : {&m_userTemplates, &m_selectionRecords}) {
            ar << static_cast<int>(records->size());
            for (const auto& record : *records)
                record->Serialize(ar);
        }
        ar << CString(platform::ToWindowsPath(m_lastDir).c_str());
        return;
    }

    // Read everything first, so a file that ends early changes nothing.
    // A refused header is a damaged settings file, which the caller reports.
    ostrelva::CQuietHeaderFile header;
    if (!header.Serialize(ar) || !header.Check(kFileType, kFileVersion))
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
    WORD version = 0;
    ar >> version;
    CString read[std::size(paths)];
    for (CString& path : read)
        ar >> path;
    DWORD mask = 0;
    int speed = 0;
    ar >> mask >> speed;
    int cacheSize = m_nCacheSizeAtStart;
    Records lists[2];
    CString lastDir;
    if (version >= 1) {
        ar >> cacheSize;
        for (Records& records : lists) {
            int count = 0;
            ar >> count;
            // The smallest record: version, source, empty name, kind, two
            // empty arrays, launch mode, selected kind.
            if (count < 0)
                AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
            ar.RequireRemaining(static_cast<ULONGLONG>(count), 27);
            for (int i = 0; i < count; ++i) {
                auto record = std::make_unique<CCustomPrjTemplateInfo>();
                record->Serialize(ar);
                records.push_back(std::move(record));
            }
        }
    }
    if (version >= 2)
        ar >> lastDir;

    for (size_t i = 0; i < std::size(paths); ++i) {
        *paths[i] = ExpandFromUserDataRoot(platform::FromWindowsPath(read[i].c_str()).c_str());
        m_storedPaths[i] = {read[i], *paths[i]};
    }
    m_dwProtocolErrorMask = mask & ~(DWORD{1} << 12);
    m_nAnalyzerSpeed = speed;
    if (version >= 1) {
        m_nCacheSizeAtStart = cacheSize;
        m_userTemplates = std::move(lists[0]);
        m_selectionRecords = std::move(lists[1]);
    }
    if (version >= 2)
        SetLastDir(platform::FromWindowsPath(lastDir.c_str()).c_str());
}

BOOL CUSBSetting::LoadFromFile(const char* path)
{
    const auto result = ostrelva::ReadArchiveFile(path ? path : "", [this](CArchive& ar) { Serialize(ar); });
    return result == ostrelva::ConfigLoad::Loaded ? TRUE : FALSE;
}

BOOL CUSBSetting::SaveToFile(const char* path)
{
    return ostrelva::SaveConfigFile(path, [this](CArchive& ar) { Serialize(ar); }) ? TRUE : FALSE;
}

void CUSBSetting::SetLastDir(const char* folder)
{
    const std::string dir = withSlash(folder ? folder : "");
    // A folder that is gone (or was never on this machine) falls back to
    // the user's data folder; nothing is created from the stored text.
    if (!dir.empty() && platform::DirectoryExists(dir))
        m_lastDir = dir;
    else
        m_lastDir = m_userRoot.empty() ? std::string() : userFolder("UserData/");
}

// --- folders --------------------------------------------------------------------------

CString CUSBSetting::GetInstallDir() const { return text(m_installRoot); }
CString CUSBSetting::GetUserDataRoot() const { return text(m_userRoot.empty() ? m_userRoot : made(m_userRoot)); }
CString CUSBSetting::GetUserDataDir() const { return text(made(userFolder("UserData/"))); }
CString CUSBSetting::GetTempDir() const
{
    if (!m_tempSessionDir.empty())
        return text(made(m_tempSessionDir));
    return GetTempRootDir();
}
CString CUSBSetting::GetTempRootDir() const { return text(made(userFolder("Temp/"))); }
CString CUSBSetting::GetInstallSystemDataDir() const { return text(installFolder("SystemData/")); }
CString CUSBSetting::GetUserSystemDataDir() const { return text(userFolder("SystemData/")); }
CString CUSBSetting::GetCfgDir() const { return text(userFolder("SystemData/Cfg/")); }
CString CUSBSetting::GetSimulationDir() const { return text(userFolder("SystemData/Simulation/")); }
CString CUSBSetting::GetScanDescriptorDir() const { return text(userFolder("SystemData/ScanDescriptor/")); }
CString CUSBSetting::GetDeviceModeDir() const { return text(userFolder("SystemData/DeviceMode/")); }
CString CUSBSetting::GetEasyRunDir() const { return text(userFolder("SystemData/EasyRun/")); }
CString CUSBSetting::GetLogDir() const { return text(userFolder("SystemData/LogFiles/")); }
CString CUSBSetting::GetUddCfgDir() const { return text(userFolder("SystemData/UDD Cfg/")); }
CString CUSBSetting::GetProjectDir() const { return text(installFolder("SystemData/PAProjects/")); }
CString CUSBSetting::GetExamplesDir() const { return text(installFolder("examples/")); }
CString CUSBSetting::GetUddScriptsDir() const { return text(installFolder("examples/UDD Scripts/")); }
CString CUSBSetting::GetSearchDir() const { return text(installFolder("SystemData/Search/")); }
CString CUSBSetting::GetFilteringDir() const { return text(installFolder("SystemData/Filtering/")); }
CString CUSBSetting::GetUldSearchDir() const { return text(installFolder("SystemData/ULD Search/")); }
CString CUSBSetting::GetUnconfiguredCurrentDir() const { return text(installFolder("SystemData/UnConfigCur/")); }
CString CUSBSetting::GetSuspendCurrentDir() const { return text(installFolder("SystemData/SuspendCur/")); }
CString CUSBSetting::GetLowLevelTestDir() const { return text(installFolder("SystemData/Tst Low Level/")); }
CString CUSBSetting::GetUMemDir() const { return text(installFolder("SystemData/UMem/")); }
CString CUSBSetting::GetEasyPerformanceDir() const { return text(installFolder("SystemData/Easy Performance/")); }
CString CUSBSetting::GetPicsDir() const { return text(installFolder("SystemData/Pics/")); }
CString CUSBSetting::GetHelpDir() const { return text(installFolder("help/")); }
SProjectEnvironment CUSBSetting::GetProjectEnvironment() const
{
    SProjectEnvironment environment;
    environment.analyzerSpeed = m_nAnalyzerSpeed;
    environment.fixedSpeedBoard = IsFixedSpeedBoard();
    environment.boardType = m_nBoardType;
    environment.userDataRoot = m_userRoot;
    // The exerciser program record takes its view options from the expand
    // states of the display settings the program editor draws with.
    const CDisplaySettings& display = m_displaySettings;
    environment.programView = {display.m_bDecodingRowsExpanded != 0, display.m_bSplitRowsExpanded != 0,
                               display.m_bTransactionRowsExpanded != 0, display.m_bPayloadRowsExpanded != 0,
                               display.m_bTransferRowsExpanded != 0};
    if (m_bStarted) {
        environment.userDataDir = GetUserDataDir().c_str();
        environment.dataBlocksFile = GetDataBlocksFilePath().c_str();
    }
    return environment;
}

CString CUSBSetting::GetDataBlocksFilePath() const { return text(userFolder("SystemData/DataBlocks.dat")); }
CString CUSBSetting::GetStsReportCfgPath() const { return text(cfgPath("STSReport.cfg")); }

// --- path conversions ---------------------------------------------------------------

CString CUSBSetting::MakeRelativeToInstallDir(const char* path) const
{
    return text(platform::MakeRelativeToRoot(path, m_installRoot));
}

CString CUSBSetting::MakeRelativeToUserDataRoot(const char* path) const
{
    return text(platform::MakeRelativeToRoot(path, m_userRoot));
}

CString CUSBSetting::ExpandFromInstallDir(const char* path) const
{
    return text(platform::ExpandFromRoot(path, m_installRoot));
}

CString CUSBSetting::ExpandFromUserDataRoot(const char* path) const
{
    return text(platform::ExpandFromRoot(path, m_userRoot));
}

CString CUSBSetting::MapInstallPathToUserData(const char* path) const
{
    return ExpandFromUserDataRoot(MakeRelativeToInstallDir(path));
}

CString CUSBSetting::MapUserPathToInstall(const char* path) const
{
    return ExpandFromInstallDir(MakeRelativeToUserDataRoot(path));
}

int CUSBSetting::CheckFilePathArgument(const char* path, const char* extension, BOOL mustExist)
{
    const std::string given = path ? path : "";
    if (upper(given).find("." + upper(extension ? extension : "")) == std::string::npos)
        return 14;
    const std::string file = platform::FromWindowsPath(given);
    if (mustExist)
        return platform::FileExists(file) ? 0 : 14;
    const size_t slash = file.find_last_of('/');
    if (slash == std::string::npos)
        return 14;
    return platform::DirectoryExists(slash == 0 ? std::string("/") : file.substr(0, slash)) ? 0 : 14;
}

