/*
 * Keeps a chain of application objects whose newest member answers AfxGetApp(), and counts nested
 * wait cursor requests. Each object remembers the one it replaced and puts it back on destruction
 * if still current. The cursor is drawn by an installed handler, held under a mutex.
 */
#include "platform/App.h"

#include <mutex>

namespace {

CWinApp* g_currentApp = nullptr;

std::mutex& handlerLock()
{
    static std::mutex m;
    return m;
}

platform::WaitCursorHandler& waitCursorHandler()
{
    static platform::WaitCursorHandler h;
    return h;
}

void showWaitCursor(bool busy)
{
    // Copies the handler under the lock but calls it after release, so a handler may itself call
    // SetWaitCursorHandler without deadlocking.
    platform::WaitCursorHandler h;
    {
        std::lock_guard<std::mutex> guard(handlerLock());
        h = waitCursorHandler();
    }
    if (h)
        h(busy);
}

} // namespace

CWinApp::CWinApp(const char* appName) : m_strAppName(appName), m_previous(g_currentApp)
{
    g_currentApp = this;
}

CWinApp::~CWinApp()
{
    if (m_nWaitCursorCount > 0)
        showWaitCursor(false);
    if (g_currentApp == this)
        g_currentApp = m_previous;
}

void CWinApp::DoWaitCursor(int code)
{
    // Calls with 1, 1, -1, -1 reach the handler twice: true at the first, false at the last.
    if (code > 0) {
        if (m_nWaitCursorCount++ == 0)
            showWaitCursor(true);
    } else if (code < 0) {
        if (m_nWaitCursorCount > 0 && --m_nWaitCursorCount == 0)
            showWaitCursor(false);
    } else if (m_nWaitCursorCount > 0) {
        showWaitCursor(true);
    }
}

CWinApp* AfxGetApp()
{
    return g_currentApp;
}

namespace platform {

WaitCursorHandler SetWaitCursorHandler(WaitCursorHandler handler)
{
    std::lock_guard<std::mutex> guard(handlerLock());
    WaitCursorHandler old = std::move(waitCursorHandler());
    waitCursorHandler() = std::move(handler);
    return old;
}

} // namespace platform
