// The remote board server: it serves the boards its device manager finds to
// clients on other computers over the remote link (length-prefixed frames,
// the security code proved by HMAC-SHA-256 challenge and response and never
// sent, logged or shown). Each client is served on a thread of its own; a
// board is held by one client at a time, and the command lock of a board is
// freed when the client holding it goes.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CVantrel;

class CVantrelServer
{
public:
    // The device manager must be set up and initialized by the caller.
    explicit CVantrelServer(CString securityCode);
    ~CVantrelServer();

    // Listens on address:port (port 0: one the system chooses): false when
    // the socket cannot be had.
    bool Listen(const char* address, WORD port);
    WORD Port() const { return m_port; }
    // Serves clients until Stop.
    void Run();
    void Stop();

private:
    struct Board
    {
        std::unique_ptr<CVantrel> hal;
        int holder = 0;      // the session attached to it (0: none)
        int lockHolder = 0;  // the session holding its command lock
    };
    struct Session;

    void Serve(int socket, int id);
    bool Authenticate(int socket);
    // One call of a session: the answer's result and data.
    DWORD Handle(Session& s, BYTE call, const std::vector<BYTE>& body, std::vector<BYTE>& data, bool& end);
    DWORD Attach(Session& s, int index, bool monitor);
    void Release(Session& s);
    CVantrel* Hal(Session& s);

    CString m_code;
    int m_listen = -1;
    WORD m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_lockFreed;
    std::map<int, Board> m_boards;
    std::vector<std::thread> m_threads;
    std::vector<int> m_sockets;
    int m_nextId = 1;
};
