#include "app/shell/USBSetting.h"

#include "platform/Paths.h"

CUSBSetting::CUSBSetting()
{
    m_bDebugLog = platform::DirectoryExists(GetDebugLogDir()) ? TRUE : FALSE;
    m_displaySettings.SetFilterData(&m_viewFilter);
}

CString CUSBSetting::GetDisplaySettingsPath()
{
    return CString(platform::PathJoin(platform::ConfigDir(), "Viewer.cfg").c_str());
}

void CUSBSetting::LoadDisplaySettings()
{
    m_displaySettings.LoadFromFile(GetDisplaySettingsPath().c_str());
}

void CUSBSetting::SaveDisplaySettings()
{
    platform::MakeDirectories(platform::ConfigDir());
    m_displaySettings.SaveToFile(GetDisplaySettingsPath().c_str());
}

CString CUSBSetting::GetDebugLogDir()
{
    const std::string folder = platform::PathJoin(platform::UserDataDir(), "Ostrelva-Logs");
    return CString(platform::PathWithTrailingSeparator(folder).c_str());
}

CUSBSetting::~CUSBSetting() = default;

CString CUSBSetting::GetVersionText()
{
    return OSTRELVA_VERSION;
}
