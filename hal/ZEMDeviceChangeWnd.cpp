/*
 * Carries device notifications from the USB library's thread to the thread that made the receiver,
 * and detaches the transport when its own device is removed. Notify queues a copy and posts a
 * call; DeliverPending empties the queue on the owning thread and passes each entry to
 * OnDeviceChange.
 */
#include "hal/ZEMDeviceChangeWnd.h"

#include "drivers/usb/Quasko.h"
#include "hal/ZEMUsbDevice.h"

#include <deque>
#include <mutex>

// Held apart from the receiver so that a posted call can outlive it. The mutex guards pending and
// window; the other members are set during construction and only read afterwards.
struct CZEMDeviceChangeWnd::Shared
{
    std::mutex mutex;
    std::deque<std::pair<UINT, QuaskoBroadcastHandle>> pending;
    CZEMDeviceChangeWnd* window = nullptr;  // null once the receiver is gone
    platform::ThreadCallTarget owner = platform::ThreadCallTarget::Current();
    QuaskoNotifyTarget target{};
    std::weak_ptr<Shared> self;
};

namespace {

// Called by the USB device library on its event thread.
void Notify(void* context, UINT event, const QuaskoBroadcastHandle* header)
{
    // The raw context keeps nothing alive, so the registration must end before the receiver is
    // destroyed.
    auto* shared = static_cast<CZEMDeviceChangeWnd::Shared*>(context);
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->pending.emplace_back(event, header ? *header : QuaskoBroadcastHandle{});
    }
    shared->owner.Post([weak = shared->self] {
        const std::shared_ptr<CZEMDeviceChangeWnd::Shared> alive = weak.lock();
        if (!alive)
            return;
        CZEMDeviceChangeWnd* window = nullptr;
        {
            std::lock_guard<std::mutex> lock(alive->mutex);
            // The lock ends before delivery because DeliverPending takes the same non-recursive
            // mutex.
            window = alive->window;
        }
        if (window)
            window->DeliverPending();
    });
}

} // namespace

CZEMDeviceChangeWnd::CZEMDeviceChangeWnd(void* parent)
    : m_parent(parent), m_shared(std::make_shared<Shared>()), m_owner(platform::ThreadCallTarget::Current())
{
    m_shared->window = this;
    m_shared->self = m_shared;
    m_shared->target.notify = &Notify;
    m_shared->target.context = m_shared.get();
}

// Calls already posted then find either an expired Shared or a null window, and do nothing.
CZEMDeviceChangeWnd::~CZEMDeviceChangeWnd()
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->window = nullptr;
    m_shared->pending.clear();
}

void CZEMDeviceChangeWnd::Create(CZEMUsbDevice* transport)
{
    m_transport = transport;
}

void* CZEMDeviceChangeWnd::GetNotifyTarget()
{
    return &m_shared->target;
}

BOOL CZEMDeviceChangeWnd::OnDeviceChange(UINT event, const QuaskoBroadcastHandle* header)
{
    if (event == QUASKO_DEVICE_REMOVE_COMPLETE && header && header->deviceType == QUASKO_DEVTYP_HANDLE &&
        m_transport && m_transport->MatchesDeviceHandle(header->handle))
        m_transport->DetachPort();
    return TRUE;
}

void CZEMDeviceChangeWnd::DeliverPending()
{
    if (!m_owner.IsCurrentThread())
        return;
    for (;;) {
        std::pair<UINT, QuaskoBroadcastHandle> next;
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            if (m_shared->pending.empty())
                return;
            next = m_shared->pending.front();
            m_shared->pending.pop_front();
        }
        // Runs unlocked, so the library's thread can go on queueing during a detach.
        OnDeviceChange(next.first, &next.second);
    }
}
