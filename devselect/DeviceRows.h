// What the Select Device lists show of one board of the device manager, and
// the dotted text of a network address. Shared by the plain, multilink and
// group lists and the address dialogs.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class CZEMDeviceManager;

namespace devselect {

// One board as a list row shows it.
struct SDeviceRow
{
    int index = -1;          // device manager index
    LONGLONG id = 0;
    CString mac;             // twelve upper-case hexadecimal digits
    bool inUse = false;      // busy or not connectable
    bool readyForMonitoring = false;
    CString connection;      // "USB", "LPT2", "Remote(USB)" ...
    CString deviceType;      // "Unknown" or the board-type description
    CString alias;

    // Icons of the plain list: 0 free, 1 in use, 2 ready for monitoring.
    int Icon() const { return readyForMonitoring ? 2 : inUse ? 1 : 0; }
    const char* InUseText() const { return inUse ? "Yes" : "No"; }
};

// "LPT%d", "USB", "Ethernet", "Remote(...)" or "Simulation".
CString ConnectionText(const CZEMDeviceManager& dm, int index);
// "Unknown" unless the manager knows the board's product.
CString DeviceTypeText(const CZEMDeviceManager& dm, int index);
SDeviceRow MakeDeviceRow(const CZEMDeviceManager& dm, int index);
// Whether the list shows the slot at all: not filtered, of the search kind,
// seen by the last scan.
bool IsListed(const CZEMDeviceManager& dm, int index);

// "%d.%d.%d.%d" of the bytes from the lowest up.
CString AddressText(DWORD address);
// The four numbers of an address control, lowest byte first.
DWORD MakeAddress(BYTE b0, BYTE b1, BYTE b2, BYTE b3);

// The text of a message id of the hardware layer's messages file, with its
// placeholders filled by the values (never used as a printf format).
CString MessageWithAddress(CZEMDeviceManager& dm, const char* id, DWORD address);

} // namespace devselect
