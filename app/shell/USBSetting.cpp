#include "app/shell/USBSetting.h"

CUSBSetting::CUSBSetting() = default;

CUSBSetting::~CUSBSetting() = default;
