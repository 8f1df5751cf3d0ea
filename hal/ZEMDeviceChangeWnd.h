// The device-change receiver of a USB board: the HAL object makes one when
// asked to, the USB transport registers it with the USB device library, and
// when the board's device is removed it detaches the transport.
//
// The library reports a removal on its own event thread; the receiver hands
// it to the thread that made it (the HAL object's thread), where
// OnDeviceChange runs: from that thread's event loop when it has one
// (platform/ThreadCalls.h), and at the latest when the HAL object is next
// used on it (DeliverPending).
#pragma once

#include "platform/ThreadCalls.h"
#include "platform/Types.h"

#include <memory>

class CZEMUsbDevice;
struct QuaskoBroadcastHandle;

class CZEMDeviceChangeWnd
{
public:
    explicit CZEMDeviceChangeWnd(void* parent = nullptr);
    ~CZEMDeviceChangeWnd();
    CZEMDeviceChangeWnd(const CZEMDeviceChangeWnd&) = delete;
    CZEMDeviceChangeWnd& operator=(const CZEMDeviceChangeWnd&) = delete;

    // Watches the transport; the target is then handed to its Initialize.
    void Create(CZEMUsbDevice* transport);
    // Where the USB device library sends this board's notifications.
    void* GetNotifyTarget();

    // One notification: a removal (0x8004) of the watched device, named by
    // a handle header (type 6), detaches the transport. Always TRUE.
    BOOL OnDeviceChange(UINT event, const QuaskoBroadcastHandle* header);

    // Runs the notifications that arrived, when called on the thread that
    // made the receiver; nothing on any other thread.
    void DeliverPending();

    struct Shared;

private:
    [[maybe_unused]] void* m_parent;  // kept as given; the receiver is never shown
    CZEMUsbDevice* m_transport = nullptr;
    std::shared_ptr<Shared> m_shared;
    platform::ThreadCallTarget m_owner;
};
