#include "platform/HeldNotices.h"

namespace platform {

CHeldNotices::CHeldNotices() : m_previous(SetMessageBoxHandler(this)) {}

CHeldNotices::~CHeldNotices()
{
    if (m_installed)
        SetMessageBoxHandler(m_previous);
}

IMessageBoxHandler& CHeldNotices::previous()
{
    static ConsoleMessageBoxes console;
    return m_previous ? *m_previous : console;
}

int CHeldNotices::Show(const MessageBoxRequest& request)
{
    if (request.buttons() == MB_OK) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_notices.push_back(request);
        return IDOK;
    }
    return previous().Show(request);
}

std::vector<MessageBoxRequest> CHeldNotices::Notices() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_notices;
}

void CHeldNotices::Release()
{
    if (!m_installed)
        return;
    m_installed = false;
    SetMessageBoxHandler(m_previous);
    std::vector<MessageBoxRequest> held;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        held.swap(m_notices);
    }
    for (const MessageBoxRequest& request : held)
        previous().Show(request);
}

void CHeldNotices::Drop()
{
    if (!m_installed)
        return;
    m_installed = false;
    SetMessageBoxHandler(m_previous);
    std::lock_guard<std::mutex> guard(m_lock);
    m_notices.clear();
}

} // namespace platform
