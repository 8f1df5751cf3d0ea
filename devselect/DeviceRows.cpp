#include "devselect/DeviceRows.h"

#include "hal/HalTypes.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMMessages.h"

#include <cstdio>

namespace devselect {

CString ConnectionText(const CZEMDeviceManager& dm, int index)
{
    char text[32];
    switch (dm.GetPortType(index)) {
    case ZEM_PORT_EPP:
        std::snprintf(text, sizeof text, "LPT%d", dm.GetPortNumber(index));
        return text;
    case ZEM_PORT_USB:
        return "USB";
    case ZEM_PORT_ETHERNET:
        return "Ethernet";
    case ZEM_PORT_REMOTE:
        switch (dm.GetRemotePortType(index)) {
        case 34:
            return "Remote(USB)";
        case 36:
            return "Remote(Ethernet)";
        case 40:
            std::snprintf(text, sizeof text, "Remote(LPT%d)", dm.GetPortNumber(index));
            return text;
        case 47:
            return "Remote(USB2)";
        default:
            // A remote kind this version does not know.
            return "Remote";
        }
    default:
        return "Simulation";
    }
}

CString DeviceTypeText(const CZEMDeviceManager& dm, int index)
{
    char description[1024] = {};
    if (dm.GetBoardTypeString(dm.GetProductId(index), description))
        return description;
    return "Unknown";
}

SDeviceRow MakeDeviceRow(const CZEMDeviceManager& dm, int index)
{
    SDeviceRow row;
    row.index = index;
    row.id = dm.GetDeviceId(index);
    dm.GetMacAddress(index, row.mac);
    row.inUse = dm.IsBusy(index) || !dm.IsConnectable(index);
    row.readyForMonitoring = dm.IsReadyForMonitoring(index) != 0;
    row.connection = ConnectionText(dm, index);
    row.deviceType = DeviceTypeText(dm, index);
    char alias[21] = {};
    if (dm.GetAliasName(index, alias))
        row.alias = alias;
    return row;
}

bool IsListed(const CZEMDeviceManager& dm, int index)
{
    return !dm.IsFiltered(index) && dm.IsMatchWithSearchPortType(index) && dm.IsFreshScanned(index);
}

CString AddressText(DWORD address)
{
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF,
                  (address >> 24) & 0xFF);
    return text;
}

DWORD MakeAddress(BYTE b0, BYTE b1, BYTE b2, BYTE b3)
{
    return DWORD(b0) | (DWORD(b1) << 8) | (DWORD(b2) << 16) | (DWORD(b3) << 24);
}

CString MessageWithAddress(CZEMDeviceManager& dm, const char* id, DWORD address)
{
    return FillPlaceholders(dm.GetErrorMessage(id), {std::string(AddressText(address).c_str())});
}

} // namespace devselect
