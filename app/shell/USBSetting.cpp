#include "app/shell/USBSetting.h"

#include "platform/Paths.h"

CUSBSetting::CUSBSetting()
{
    m_bDebugLog = platform::DirectoryExists(GetDebugLogDir()) ? TRUE : FALSE;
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
