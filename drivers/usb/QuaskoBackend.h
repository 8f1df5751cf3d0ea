// The narrow seam under the USB device library: what it asks of the USB
// stack. The library runs over libusb-1.0 (LibusbBackend.cpp); tests put a
// board simulator here through QuaskoSetBackend.
#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quasko {

// One USB device present on the bus.
struct UsbDeviceEntry
{
    std::string path;  // bus-port path, "1-4.2"
    WORD vendorId = 0;
    WORD productId = 0;
    WORD bcdUSB = 0;
};

// Result of a bulk transfer.
enum class TransferStatus
{
    Ok,        // the transfer ended; `done` bytes moved (a short reply ends it)
    TimedOut,  // the endpoint did not complete within the time-out; `done` tells what moved
    NoDevice,  // the device has gone
    Failed,    // any other error
};

// A device opened by the back end; 0 is none.
using DeviceHandle = std::uintptr_t;

// Why a device could not be opened.
enum class OpenError
{
    None,
    NotFound,  // no longer on the bus
    Access,    // the device node refuses this user
    Busy,      // another program or kernel driver holds the device or its interface
    Other,
};

struct OpenFailure
{
    OpenError error = OpenError::None;
    std::string node;  // the device node, "/dev/bus/usb/001/004", when known
};

class UsbBackend
{
public:
    virtual ~UsbBackend() = default;

    // The devices present, in any order.
    virtual std::vector<UsbDeviceEntry> Enumerate() = 0;
    // Opens the device at `path` and claims its first interface; 0, with the
    // reason in failure, when it is missing, refused or held elsewhere.
    virtual DeviceHandle Open(const std::string& path, OpenFailure& failure) = 0;
    virtual void Close(DeviceHandle device) = 0;
    // A standard GET_DESCRIPTOR request: the bytes the device answered into
    // buffer, or -1.
    virtual int GetDescriptor(DeviceHandle device, BYTE type, BYTE index, BYTE* buffer, int length) = 0;
    // A control transfer on endpoint 0 (bit 7 of requestType set: device to
    // host): the bytes moved, or -1 when the device stalled it or it failed.
    virtual int ControlTransfer(DeviceHandle device, BYTE requestType, BYTE request, WORD value, WORD index,
                                BYTE* buffer, WORD length, unsigned timeoutMs) = 0;
    // A bulk transfer on the endpoint (bit 7 set: device to host).
    virtual TransferStatus BulkTransfer(DeviceHandle device, BYTE endpoint, BYTE* buffer, int length, int* done,
                                        unsigned timeoutMs) = 0;
    virtual bool Reset(DeviceHandle device) = 0;
    // Who hears that an opened device was removed; called on any thread.
    virtual void SetRemovalHandler(std::function<void(DeviceHandle)> handler) = 0;
};

// The libusb-1.0 back end (one per process).
UsbBackend& DefaultBackend();

} // namespace quasko
