// The remote board server: it serves the boards its device manager finds to
// clients on other computers over the remote link (length-prefixed frames,
// the security code proved by HMAC-SHA-256 challenge and response and never
// sent, logged or shown; every later frame tagged, hal/ZEMRemoteLink.h).
// Each client is served on a thread of its own; a board is held by one
// client at a time, and the command lock of a board is freed when the
// client holding it goes. A client's search asks for some of the families
// served; its sessions number the boards of those families in the server's
// list order (a session that asked for none, such as a device session,
// follows what its computer last asked for).
//
// Against strangers: at most maxConnections clients at once (a connection
// beyond is closed at once), of which one address holds at most
// maxUnprovedPerAddress that have not proved the code yet; the handshake
// has a deadline and frames of the handshake's size only; a wrong code is
// logged with the peer's address and refused at once, and that address's
// next connections are refused at once, before a thread is started for
// them, for a wait that doubles with every failure of that peer (up to a
// bound); the failures are forgotten after a good login. Finished sessions
// are joined as they end.
#pragma once

#include "hal/ZEMRemoteLink.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CVantrel;

struct SVantrelServerOptions
{
    // The port families served: 2 USB, 4 Ethernet, 8 parallel port, added
    // up. A client's search asks for some of them.
    BYTE ports = 2;
    // Clients served at once; a connection beyond them is closed at once.
    int maxConnections = 8;
    // Connections of one address that have not proved the code yet; one
    // beyond them is closed at once.
    int maxUnprovedPerAddress = 2;
    // How long a client may take to connect and prove the code.
    DWORD handshakeMs = 5000;
    // How long a peer's connections are refused after a wrong code: the
    // first wait, then doubled for each further failure, at most the bound.
    DWORD failedLoginDelayMs = 500;
    DWORD failedLoginDelayMaxMs = 16000;
    // Where the server's log lines go (failed logins, links dropped for a
    // frame that failed its check); standard error when empty.
    std::function<void(const std::string&)> log;
};

class CVantrelServer
{
public:
    // The shortest security code the program accepts unless told otherwise.
    static constexpr int kDefaultMinCodeLength = 8;
    // Why a code may not be used (empty when it may).
    static std::string CodeProblem(const std::string& code, int minLength);

    // The device manager must be set up and initialized by the caller.
    explicit CVantrelServer(CString securityCode, SVantrelServerOptions options = {});
    ~CVantrelServer();

    // Listens on address:port (port 0: one the system chooses): false when
    // the socket cannot be had.
    bool Listen(const char* address, WORD port);
    WORD Port() const { return m_port; }
    // Serves clients until Stop (or RequestStop).
    void Run();
    // Ends Run and every session and waits for them.
    void Stop();
    // Only asks Run to end (safe in a signal handler).
    void RequestStop() { m_stop = true; }

    // Sessions running, and session threads not yet joined.
    int Sessions() const;
    int KeptThreads() const;

private:
    struct Board
    {
        std::unique_ptr<CVantrel> hal;
        int holder = 0;      // the session attached to it (0: none)
        int lockHolder = 0;  // the session holding its command lock
    };
    struct Session;
    struct Peer
    {
        int failures = 0;
        std::chrono::steady_clock::time_point last;
        // Connections of the peer are refused until then.
        std::chrono::steady_clock::time_point refusedUntil;
    };

    void Serve(int socket, int id, std::string peer);
    bool Authenticate(Session& s);
    // A wrong code from the peer: logged, and the peer's wait begins.
    void FailedLogin(const std::string& peer);
    // Whether a new connection of the peer is turned away at once (m_mutex
    // held): the peer is waiting after a wrong code, or holds as many
    // connections as it may that have not proved the code.
    bool TurnedAway(const std::string& peer, int socket);
    // A connection of the peer has proved the code or failed (m_mutex held).
    void Unproved(const std::string& peer, int change);
    void Log(const std::string& text);
    // Joins the sessions that have ended; `all`: every session.
    void Reap(bool all);
    // The port families a session sees: those its client asked for, or
    // those its computer last asked for, or all that are served.
    BYTE SearchType(const Session& s) const;
    // The device manager's indexes of the boards the session's search type
    // shows, in list order; the session's own index i is the i-th.
    std::vector<int> View(const Session& s);
    int BoardOf(const Session& s, DWORD index);
    // One call of a session: the answer's result and data.
    DWORD Handle(Session& s, BYTE call, const std::vector<BYTE>& body, std::vector<BYTE>& data, bool& end);
    DWORD Attach(Session& s, int index, bool monitor);
    void Release(Session& s);
    CVantrel* Hal(Session& s);

    CString m_code;
    SVantrelServerOptions m_options;
    int m_listen = -1;
    WORD m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_lockFreed;
    std::condition_variable m_changed;  // a session ended, Run ended, or Stop
    bool m_running = false;
    std::map<int, Board> m_boards;
    // Session threads by id; the ids of those that have ended.
    std::map<int, std::thread> m_threads;
    std::vector<int> m_ended;
    std::map<int, int> m_sockets;  // socket of each running session
    std::map<std::string, Peer> m_peers;
    // Connections of each address that have not proved the code yet (only
    // addresses with some).
    std::map<std::string, int> m_unproved;
    // The search type a client computer last asked for: the view of its
    // sessions that asked for none (its device sessions follow its scan).
    std::map<std::string, BYTE> m_peerSearchTypes;
    int m_nextId = 1;
};
