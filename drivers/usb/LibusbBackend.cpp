// The USB device library's back end over libusb-1.0. Removals come from
// libusb's hotplug events, handled on an event thread that starts with the
// first opened device and lives as long as the process (the library is never
// unloaded).
#include "drivers/usb/QuaskoBackend.h"

#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace quasko {

namespace {

std::string BusPortPath(libusb_device* device)
{
    uint8_t ports[8];
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    if (depth <= 0)
        return {};  // a root hub
    std::string path = std::to_string(libusb_get_bus_number(device)) + "-";
    for (int i = 0; i < depth; ++i) {
        if (i)
            path += '.';
        path += std::to_string(ports[i]);
    }
    return path;
}

// The node through which the kernel serves a device, which a udev rule
// opens to a group.
std::string DeviceNode(libusb_device* device)
{
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", static_cast<unsigned>(libusb_get_bus_number(device)),
                  static_cast<unsigned>(libusb_get_device_address(device)));
    return node;
}

OpenError ErrorOf(int libusbError)
{
    switch (libusbError) {
    case LIBUSB_ERROR_ACCESS: return OpenError::Access;
    case LIBUSB_ERROR_BUSY: return OpenError::Busy;
    case LIBUSB_ERROR_NO_DEVICE: return OpenError::NotFound;
    default: return OpenError::Other;
    }
}

class LibusbBackend final : public UsbBackend
{
public:
    LibusbBackend()
    {
        if (libusb_init(&m_context) != 0) {
            m_context = nullptr;
            return;
        }
        if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
            libusb_hotplug_register_callback(m_context, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, LIBUSB_HOTPLUG_NO_FLAGS,
                                             LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                                             LIBUSB_HOTPLUG_MATCH_ANY, &LibusbBackend::OnHotplug, this,
                                             nullptr);
        }
    }

    std::vector<UsbDeviceEntry> Enumerate() override
    {
        std::vector<UsbDeviceEntry> entries;
        if (!m_context)
            return entries;
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(m_context, &list);
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor d{};
            if (libusb_get_device_descriptor(list[i], &d) != 0)
                continue;
            UsbDeviceEntry entry;
            entry.path = BusPortPath(list[i]);
            if (entry.path.empty())
                continue;
            entry.vendorId = d.idVendor;
            entry.productId = d.idProduct;
            entry.bcdUSB = d.bcdUSB;
            entries.push_back(entry);
        }
        if (count >= 0)
            libusb_free_device_list(list, 1);
        return entries;
    }

    DeviceHandle Open(const std::string& path, OpenFailure& failure) override
    {
        failure = OpenFailure{OpenError::Other, {}};
        if (!m_context)
            return 0;
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(m_context, &list);
        libusb_device_handle* handle = nullptr;
        libusb_device* found = nullptr;
        for (ssize_t i = 0; i < count && !found; ++i) {
            if (BusPortPath(list[i]) == path)
                found = list[i];
        }
        if (!found) {
            failure.error = OpenError::NotFound;
        } else {
            failure.node = DeviceNode(found);
            const int opened = libusb_open(found, &handle);
            if (opened != 0) {
                failure.error = ErrorOf(opened);
                handle = nullptr;
            } else {
                libusb_set_auto_detach_kernel_driver(handle, 1);
                const int claimed = libusb_claim_interface(handle, 0);
                if (claimed != 0) {
                    failure.error = ErrorOf(claimed);
                    libusb_close(handle);
                    handle = nullptr;
                }
            }
        }
        if (count >= 0)
            libusb_free_device_list(list, 1);
        if (!handle)
            return 0;
        failure = OpenFailure{};
        StartEvents();
        std::lock_guard<std::mutex> lock(m_mutex);
        const DeviceHandle id = ++m_nextId;
        m_open[id] = handle;
        return id;
    }

    void Close(DeviceHandle device) override
    {
        libusb_device_handle* handle = Take(device);
        if (!handle)
            return;
        libusb_release_interface(handle, 0);
        libusb_close(handle);
    }

    int GetDescriptor(DeviceHandle device, BYTE type, BYTE index, BYTE* buffer, int length) override
    {
        libusb_device_handle* handle = Find(device);
        if (!handle)
            return -1;
        const int rc = libusb_get_descriptor(handle, type, index, buffer, length);
        return rc < 0 ? -1 : rc;
    }

    int ControlTransfer(DeviceHandle device, BYTE requestType, BYTE request, WORD value, WORD index, BYTE* buffer,
                        WORD length, unsigned timeoutMs) override
    {
        libusb_device_handle* handle = Find(device);
        if (!handle)
            return -1;
        const int rc = libusb_control_transfer(handle, requestType, request, value, index, buffer, length, timeoutMs);
        return rc < 0 ? -1 : rc;
    }

    TransferStatus BulkTransfer(DeviceHandle device, BYTE endpoint, BYTE* buffer, int length, int* done,
                                unsigned timeoutMs) override
    {
        *done = 0;
        libusb_device_handle* handle = Find(device);
        if (!handle)
            return TransferStatus::NoDevice;
        const int rc = libusb_bulk_transfer(handle, endpoint, buffer, length, done, timeoutMs);
        switch (rc) {
        case 0:
            return TransferStatus::Ok;
        case LIBUSB_ERROR_TIMEOUT:
            return TransferStatus::TimedOut;
        case LIBUSB_ERROR_NO_DEVICE:
            return TransferStatus::NoDevice;
        default:
            return TransferStatus::Failed;
        }
    }

    bool Reset(DeviceHandle device) override
    {
        libusb_device_handle* handle = Find(device);
        return handle && libusb_reset_device(handle) == 0;
    }

    void SetRemovalHandler(std::function<void(DeviceHandle)> handler) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_onRemoved = std::move(handler);
    }

private:
    static int LIBUSB_CALL OnHotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event, void* self)
    {
        if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT)
            static_cast<LibusbBackend*>(self)->Removed(device);
        return 0;
    }

    void Removed(libusb_device* device)
    {
        std::vector<DeviceHandle> gone;
        std::function<void(DeviceHandle)> handler;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto& [id, handle] : m_open) {
                if (libusb_get_device(handle) == device)
                    gone.push_back(id);
            }
            handler = m_onRemoved;
        }
        if (handler) {
            for (DeviceHandle id : gone)
                handler(id);
        }
    }

    void StartEvents()
    {
        std::call_once(m_eventsStarted, [this] {
            std::thread([context = m_context] {
                for (;;)
                    libusb_handle_events(context);
            }).detach();
        });
    }

    libusb_device_handle* Find(DeviceHandle device)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_open.find(device);
        return it == m_open.end() ? nullptr : it->second;
    }

    libusb_device_handle* Take(DeviceHandle device)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_open.find(device);
        if (it == m_open.end())
            return nullptr;
        libusb_device_handle* handle = it->second;
        m_open.erase(it);
        return handle;
    }

    libusb_context* m_context = nullptr;
    std::mutex m_mutex;
    std::map<DeviceHandle, libusb_device_handle*> m_open;
    DeviceHandle m_nextId = 0;
    std::function<void(DeviceHandle)> m_onRemoved;
    std::once_flag m_eventsStarted;
};

} // namespace

UsbBackend& DefaultBackend()
{
    // Made once and kept for the process: the event thread uses it to the end.
    static LibusbBackend* backend = new LibusbBackend;
    return *backend;
}

} // namespace quasko
