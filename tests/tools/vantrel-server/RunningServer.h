// A server of the remote link on a free loopback port, its loop on a
// thread of its own, as the tests start and stop it.
#pragma once

#include "VantrelServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace servertest {

class RunningServer
{
public:
    ~RunningServer() { Stop(); }

    // Stops a server running before; fails the test when the new one
    // cannot listen.
    void Start(const char* code, const SVantrelServerOptions& options)
    {
        Stop();
        m_server = std::make_unique<CVantrelServer>(code, options);
        ASSERT_TRUE(m_server->Listen("127.0.0.1", 0));
        m_thread = std::thread([this] { m_server->Run(); });
    }
    void Stop()
    {
        if (!m_server)
            return;
        m_server->Stop();
        if (m_thread.joinable())
            m_thread.join();
        m_server.reset();
    }

    CVantrelServer* operator->() const { return m_server.get(); }
    explicit operator bool() const { return m_server != nullptr; }

private:
    std::unique_ptr<CVantrelServer> m_server;
    std::thread m_thread;
};

} // namespace servertest
