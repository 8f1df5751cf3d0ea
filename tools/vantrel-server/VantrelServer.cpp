/*
 * Lets clients use the device manager's boards over TCP. Run accepts connections and gives each
 * its own thread, where Serve has both sides prove the security code and then answers sealed
 * requests one by one through Handle, until logout, a failure or a stop. The maps of sockets,
 * threads, peers and boards are shared by these threads under m_mutex; m_changed tells of ended
 * sessions and of Run leaving, m_lockFreed of board locks given back. Listen has to succeed before
 * Run, which otherwise returns at once, and Stop waits for Run and the sessions to finish.
 */
#include "VantrelServer.h"

#include "hal/Vantrel.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMPortControl.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Peers whose failed logins are remembered at once; the one that failed
// longest ago makes room for a new one.
constexpr size_t kRememberedPeers = 1024;

std::string Now()
{
    char text[32];
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    // The variant with a caller's buffer, since session threads log at the same time and localtime
    // shares one result between them.
    localtime_r(&t, &local);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The text leaves out the port, so connections from one address share one count of failed logins
// and of open handshakes. Peers whose address cannot be had share an entry as well.
std::string PeerOf(int socket)
{
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return "an unknown address";
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&a)->sin_addr, text, sizeof text);
    else if (a.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&a)->sin6_addr, text, sizeof text);
    return text[0] ? text : "an unknown address";
}

} // namespace

// One connection's state, living on the stack of its thread in Serve. The id must not be 0,
// because a board's holder and lockHolder use 0 for nobody.
struct CVantrelServer::Session
{
    int id = 0;
    int socket = -1;
    std::string peer;
    int board = -1;        // the device manager's index of the board this session attached
    int searchType = -1;   // the port families the client asked for (-1: none yet)
    remote::FrameSeal seal;
};

// Returns an empty text when the code will do. A code of 5 characters against a minimum of 8 gives
// a text that names both numbers.
std::string CVantrelServer::CodeProblem(const std::string& code, int minLength)
{
    if (code.empty())
        return "no security code";
    if (static_cast<int>(code.size()) < minLength)
        return "the security code has " + std::to_string(code.size()) + " characters; it needs at least " +
               std::to_string(minLength);
    return {};
}

CVantrelServer::CVantrelServer(CString securityCode, SVantrelServerOptions options)
    : m_code(std::move(securityCode)), m_options(std::move(options))
{
    // A cap of 0 would refuse every connection, as Run compares the number of open sockets with it
    // by "at least".
    if (m_options.maxConnections < 1)
        m_options.maxConnections = 1;
    if (m_options.maxUnprovedPerAddress < 1)
        m_options.maxUnprovedPerAddress = 1;
}

CVantrelServer::~CVantrelServer()
{
    // Session threads use this object and must be joined before its members go; destroying a
    // thread that is still joinable ends the program.
    Stop();
}

bool CVantrelServer::Listen(const char* address, WORD port)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return false;
    // Allows a restart on the same port while connections of the last run are still timing out in
    // the system.
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    // inet_pton takes a numeric IPv4 address only; a host name fails here like a port in use.
    if (::inet_pton(AF_INET, address, &a.sin_addr) != 1 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listen, 16) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return false;
    }
    // With port 0 the system picks one, so the real number is read back from the socket.
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    return true;
}

// Called by session threads without m_mutex, so a log function in the options has to stand calls
// from several threads at once.
void CVantrelServer::Log(const std::string& text)
{
    const std::string line = Now() + " " + text;
    if (m_options.log) {
        m_options.log(line);
    } else {
        std::fprintf(stderr, "vantrel-server: %s\n", line.c_str());
        std::fflush(stderr);
    }
}

void CVantrelServer::Run()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Tested under the lock that also sets m_running. Stop sets m_stop before it takes this
        // lock, so either Run sees the stop here or Stop sees Run running and waits for it.
        if (m_stop || m_listen < 0)
            return;
        m_running = true;
    }
    while (!m_stop) {
        Reap(false);
        pollfd p{m_listen, POLLIN, 0};
        // The time limit lets the loop notice m_stop and join ended threads about every 100 ms
        // even when nobody connects.
        if (::poll(&p, 1, 100) != 1)
            continue;
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const int s = ::accept4(m_listen, reinterpret_cast<sockaddr*>(&from), &fromLength, SOCK_CLOEXEC);
        if (s < 0)
            continue;
        std::string peer = PeerOf(s);
        // Held until the thread is in m_threads. A session that ends at once needs this lock to
        // report its end, so it cannot do so before it is registered.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Beyond the cap, stopping, or a peer turned away: closed at once,
        // before anything is read or allocated for it.
        if (m_stop || static_cast<int>(m_sockets.size()) >= m_options.maxConnections || TurnedAway(peer, s)) {
            ::close(s);
            continue;
        }
        // Sends short answers at once instead of holding them back to be joined with later data.
        const int on = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const int id = m_nextId++;
        m_sockets[id] = s;
        // Counts the connection as being in its handshake; Serve takes it off again once
        // Authenticate returns.
        Unproved(peer, 1);
        m_threads.emplace(id, std::thread([this, s, id, peer = std::move(peer)] { Serve(s, id, peer); }));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Shutdown wakes a thread blocked on its socket but keeps the descriptor; Serve closes it,
        // so the number cannot be reused while the session still has it.
        for (const auto& [id, socket] : m_sockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    m_changed.notify_all();
    // Sessions waiting for a board lock sit on this condition, not on a socket, and need their own
    // wake-up.
    m_lockFreed.notify_all();
    Reap(true);
    std::lock_guard<std::mutex> lock(m_mutex);
    ::close(m_listen);
    m_listen = -1;
    // Cleared last, after the sessions have ended and the listening socket is closed, because Stop
    // goes on as soon as it sees this.
    m_running = false;
    m_changed.notify_all();
}

// Must not be called from a session's thread or from Run's, for instance out of the log function:
// it waits for both to finish and would wait for itself.
void CVantrelServer::Stop()
{
    m_stop = true;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (const auto& [id, socket] : m_sockets)
        ::shutdown(socket, SHUT_RDWR);
    m_changed.notify_all();
    m_lockFreed.notify_all();
    m_changed.wait(lock, [this] { return !m_running; });
    // Reap takes the mutex itself, so it must be free here.
    lock.unlock();
    Reap(true);
    lock.lock();
    // Run closes the socket when it leaves; one is still open here when Listen succeeded but Run
    // never got going.
    if (m_listen >= 0)
        ::close(m_listen);
    m_listen = -1;
}

void CVantrelServer::Reap(bool all)
{
    std::vector<std::thread> done;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Serve removes its socket and adds its id to m_ended under one lock, so once m_sockets is
        // empty the loop below finds the ids of the sessions not yet joined.
        if (all)
            m_changed.wait(lock, [this] { return m_sockets.empty(); });
        for (int id : m_ended) {
            auto t = m_threads.find(id);
            if (t != m_threads.end()) {
                done.push_back(std::move(t->second));
                m_threads.erase(t);
            }
        }
        m_ended.clear();
    }
    // Joined without the lock so other sessions can go on. A thread listed in m_ended has only to
    // return, so the wait is short.
    for (std::thread& t : done)
        t.join();
}

int CVantrelServer::Sessions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_sockets.size());
}

// Can exceed Sessions: a thread that has ended counts until Reap joins it.
int CVantrelServer::KeptThreads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_threads.size());
}

void CVantrelServer::FailedLogin(const std::string& peer)
{
    DWORD delay;
    int failures;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Room is made only for a peer not yet in a full table. The entry dropped loses its
        // failure count and its wait.
        if (m_peers.find(peer) == m_peers.end() && m_peers.size() >= kRememberedPeers) {
            auto oldest = std::min_element(m_peers.begin(), m_peers.end(),
                                           [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
            m_peers.erase(oldest);
        }
        Peer& p = m_peers[peer];
        failures = ++p.failures;
        p.last = Clock::now();
        // Doubles with each failure in a row: with a delay of 1000 and a maximum of 10000 the
        // waits are 1000, 2000, 4000, 8000, then 10000. The loop stops at the maximum, so in 64
        // bits the doubling cannot overflow however many failures there are.
        std::uint64_t wait = m_options.failedLoginDelayMs;
        for (int i = 1; i < failures && wait < m_options.failedLoginDelayMaxMs; ++i)
            wait *= 2;
        delay = static_cast<DWORD>(std::min<std::uint64_t>(wait, m_options.failedLoginDelayMaxMs));
        // The wait is the peer's, not the session's: the session ends now
        // and gives its place back, and the peer's connections are refused
        // until the wait has passed.
        p.refusedUntil = p.last + std::chrono::milliseconds(delay);
    }
    // Logged after the lock is released, so a slow log function does not hold up the other
    // sessions.
    Log("failed login from " + peer + " (" + std::to_string(failures) + " in a row); its connections are refused for " +
        std::to_string(delay) + " ms");
}

// The caller holds m_mutex. True means the connection is to be closed, either because its address
// is still waiting after a failed login or because it has too many handshakes open.
bool CVantrelServer::TurnedAway(const std::string& peer, int socket)
{
    auto waiting = m_peers.find(peer);
    if (waiting != m_peers.end() && Clock::now() < waiting->second.refusedUntil) {
        // A refusal its client can tell from a lost server; a full socket
        // buffer drops it, as the connection is closed anyway.
        std::vector<BYTE> refusal;
        // A frame with a body of one byte, the same refusal Authenticate sends for a wrong proof.
        remote::PutU32(refusal, 1);
        refusal.push_back(remote::kAuth);
        ::send(socket, refusal.data(), refusal.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        return true;
    }
    auto unproved = m_unproved.find(peer);
    // The new connection is not counted yet: with a limit of 4, a fifth is turned away while four
    // are in their handshake. It gets no refusal frame.
    return unproved != m_unproved.end() && unproved->second >= m_options.maxUnprovedPerAddress;
}

void CVantrelServer::Unproved(const std::string& peer, int change)
{
    int& count = m_unproved[peer];
    count += change;
    // Needs m_mutex held, like the rest of the function. Dropping entries at zero keeps the map to
    // addresses with a handshake open.
    if (count <= 0)
        m_unproved.erase(peer);
}

bool CVantrelServer::Authenticate(Session& s)
{
    // The whole handshake within its deadline, in frames no longer than
    // the client's answer.
    const remote::Deadline deadline = remote::After(m_options.handshakeMs);
    // Fresh for each connection, so a proof recorded on one does not fit another.
    const std::vector<BYTE> nonce = remote::RandomNonce();
    if (nonce.empty())
        return false;
    std::vector<BYTE> hello = {remote::kHello};
    hello.insert(hello.end(), nonce.begin(), nonce.end());
    std::vector<BYTE> auth;
    // The answer must have exactly the full length: the call byte, the client's nonce and its
    // proof. The slices below rely on that.
    if (!remote::SendFrame(s.socket, hello, deadline) ||
        !remote::ReceiveFrame(s.socket, auth, remote::kMaxHandshakeBody, deadline) ||
        auth.size() != remote::kMaxHandshakeBody || auth[0] != remote::kAuth)
        return false;
    const std::vector<BYTE> clientNonce(auth.begin() + 1, auth.begin() + 1 + remote::kNonceSize);
    const std::vector<BYTE> proof(auth.begin() + 1 + remote::kNonceSize, auth.end());
    if (!remote::SameProof(proof, remote::Proof(m_code, "vantrel client", nonce, clientNonce))) {
        // Entered before the refusal goes out, so the wait is in force by the time the client
        // learns of it. Only a wrong proof counts as a failure; a timeout or a malformed answer
        // does not.
        FailedLogin(s.peer);
        remote::SendFrame(s.socket, {remote::kAuth}, deadline);  // refused: no proof
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A success clears the count, so the next failure starts again from the shortest wait.
        m_peers.erase(s.peer);
    }
    std::vector<BYTE> answer = {remote::kAuth};
    // The label differs and the nonces are swapped against the client's proof, so neither side can
    // pass by sending the other's proof back.
    const std::vector<BYTE> ours = remote::Proof(m_code, "vantrel server", clientNonce, nonce);
    answer.insert(answer.end(), ours.begin(), ours.end());
    // Set up from both nonces for the frames that follow; this answer itself still goes out
    // unsealed.
    s.seal = remote::FrameSeal(m_code, nonce, clientNonce, false);
    return remote::SendFrame(s.socket, answer, deadline);
}

void CVantrelServer::Serve(int socket, int id, std::string peer)
{
    Session session;
    session.id = id;
    session.socket = socket;
    session.peer = std::move(peer);
    const bool proved = Authenticate(session);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Done whether or not the proof held, to balance the count made in Run.
        Unproved(session.peer, -1);
    }
    if (proved) {
        std::vector<BYTE> body;
        bool end = false;
        while (!end && !m_stop) {
            body.clear();
            // The limit leaves room for the tag on top of the largest body. The shutdown in Run or
            // Stop ends this wait.
            if (!remote::ReceiveFrame(socket, body, remote::kMaxBody + remote::kTagSize))
                break;
            // Comes before Handle, so a frame that fails the check is never acted on.
            if (!session.seal.Check(body)) {
                Log("dropped the link of " + session.peer + ": a frame failed its check");
                break;
            }
            std::vector<BYTE> data;
            const DWORD result = Handle(session, body[0], body, data, end);
            // An answer is the call byte, the 32-bit result and then the call's data, if it has
            // some.
            std::vector<BYTE> answer = {body[0]};
            remote::PutU32(answer, result);
            answer.insert(answer.end(), data.begin(), data.end());
            // A client that stops taking its answer loses its link.
            const DWORD idleMs = CZEMRemoteLink::AnswerTimeout();
            if (!remote::SendSealed(socket, session.seal, std::move(answer), remote::After(idleMs), idleMs))
                break;
        }
    }
    // A client that goes frees what it held.
    Release(session);
    // Taken only after Release, which locks the same mutex. Closing and erasing under one lock
    // keeps Run and Stop from shutting down a descriptor number that already belongs to something
    // else.
    std::lock_guard<std::mutex> lock(m_mutex);
    ::close(socket);
    m_sockets.erase(id);
    m_ended.push_back(id);
    m_changed.notify_all();
}

// The caller holds m_mutex. The pointer stays good after unlocking, because a held board's object
// is taken away only by its holder's own Release.
CVantrel* CVantrelServer::Hal(Session& s)
{
    auto b = m_boards.find(s.board);
    return b != m_boards.end() && b->second.holder == s.id ? b->second.hal.get() : nullptr;
}

// Finds boards and locks by the session's id, so it does nothing for a session that holds none and
// may run twice, as after a detach and again at the end of Serve. The object is moved out under
// the lock and shut down outside it, so slow hardware does not block other sessions.
void CVantrelServer::Release(Session& s)
{
    std::unique_ptr<CVantrel> hal;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [index, board] : m_boards) {
            if (board.lockHolder == s.id)
                board.lockHolder = 0;
            if (board.holder == s.id) {
                board.holder = 0;
                hal = std::move(board.hal);
            }
        }
        s.board = -1;
    }
    m_lockFreed.notify_all();
    if (hal) {
        hal->DetachPort();
        hal->ShutDown();
    }
}

// The session's own choice comes first, then the last one made from the same address, then the
// families served. It locks m_mutex, so callers must not hold it.
BYTE CVantrelServer::SearchType(const Session& s) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (s.searchType >= 0)
        return static_cast<BYTE>(s.searchType);
    auto asked = m_peerSearchTypes.find(s.peer);
    return asked != m_peerSearchTypes.end() ? asked->second : m_options.ports;
}

std::vector<int> CVantrelServer::View(const Session& s)
{
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    const BYTE families = SearchType(s) & m_options.ports;
    std::vector<int> view;
    for (int i = 0; i < dm->GetMaxDevices(); ++i)
        if (dm->GetPortType(i) & families)
            view.push_back(i);
    return view;
}

// A client's board number is a position in its view, not the manager's index. If devices 0 and 2
// are of the families asked for and 1 is not, the view is {0, 2}: number 1 means device 2, and
// number 2 gives -1.
int CVantrelServer::BoardOf(const Session& s, DWORD index)
{
    const std::vector<int> view = View(s);
    return index < view.size() ? view[index] : -1;
}

DWORD CVantrelServer::Attach(Session& s, int index, bool monitor)
{
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!dm->IsDeviceIndexValid(index))
        return ZEM_HAL_E_NOT_ATTACHED;
    Board& board = m_boards[index];
    // Held by another session: refused at once, without waiting.
    if (board.holder != 0 && board.holder != s.id)
        return ZEM_E_LOCK_TIMEOUT;
    // Built on the first attach and given the device's identity from the manager; the same session
    // attaching again reuses it. If Initialize fails the object is dropped and the board stays
    // free.
    if (!board.hal) {
        auto hal = std::make_unique<CVantrel>();
        const DWORD result = hal->Initialize(dm->GetPortType(index), 0);
        if (result != 0)
            return result;
        char file[1028] = {};
        dm->GetDeviceFileName(index, file);
        BYTE mac[6] = {};
        dm->GetMacAddress(index, mac);
        hal->SetPortIdentity(dm->GetPortIdentity(index));
        hal->SetDeviceFileName(file);
        hal->SetOfflineMacAddress(mac);
        hal->SetProductId(dm->GetProductId(index));
        board.hal = std::move(hal);
    }
    // From here the board is the session's until Release, whatever the port call returns.
    board.holder = s.id;
    s.board = index;
    return monitor ? board.hal->MonitorPort() : board.hal->AttachPort();
}

// Works in two stages: the first switch answers calls that need no attached board, the second
// those that go to the board this session holds. The return value is the result code sent to the
// client, and `data` goes after it.
DWORD CVantrelServer::Handle(Session& s, BYTE call, const std::vector<BYTE>& body, std::vector<BYTE>& data,
                             bool& end)
{
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    // Starts at 1 to skip the call byte.
    remote::Reader args(body, 1);
    DWORD a = 0;
    DWORD b = 0;
    // The device manager's index of the session's board index argument.
    auto index = [&]() { return args.U32(a) ? BoardOf(s, a) : -1; };
    switch (call) {
    case remote::kConnected:
        return 1;
    case remote::kLogout:
        end = true;
        return 0;
    case remote::kSetSearchPortType: {
        if (!args.U32(a))
            return ZEM_HAL_E_NOT_ATTACHED;
        std::lock_guard<std::mutex> lock(m_mutex);
        s.searchType = static_cast<BYTE>(a);
        // A full table loses its first entry in map order, not its oldest; that address falls back
        // to the families served.
        if (m_peerSearchTypes.size() >= kRememberedPeers && m_peerSearchTypes.count(s.peer) == 0)
            m_peerSearchTypes.erase(m_peerSearchTypes.begin());
        m_peerSearchTypes[s.peer] = static_cast<BYTE>(a);
        return 0;
    }
    case remote::kSearch: {
        // Asked before the lock, which SearchType takes itself.
        const BYTE type = SearchType(s);
        // Only the families asked for, of those served.
        std::lock_guard<std::mutex> lock(m_mutex);
        dm->ScanFamilies(type & m_options.ports);
        return 0;
    }
    case remote::kCount:
        return static_cast<DWORD>(View(s).size());
    case remote::kProductId:
        return dm->GetProductId(index());
    case remote::kBusy: {
        const int i = index();
        std::lock_guard<std::mutex> lock(m_mutex);
        auto held = m_boards.find(i);
        // The condition covers the whole chain: a number outside the view, a device the manager
        // calls busy and a board held by a session, this one included, all give 1.
        return i < 0 || dm->IsBusy(i) || (held != m_boards.end() && held->second.holder != 0) ? 1 : 0;
    }
    case remote::kMac: {
        CString text;
        dm->GetMacAddress(index(), text);
        data.assign(text.c_str(), text.c_str() + text.GetLength());
        return 0;
    }
    case remote::kRemotePortType: {
        const int i = index();
        const BYTE type = dm->GetPortType(i);
        if (type == ZEM_PORT_USB)
            return dm->IsUSB2Device(i) ? 47 : 34;
        return type == 0xFF ? 0 : 32u + type;
    }
    case remote::kReadyForMonitoring:
        return static_cast<DWORD>(dm->IsConnectable(index()));
    // Answered with 0 and no work, as Attach initializes the board's object itself.
    case remote::kInitialize:
    case remote::kSetDedicatedAccess:
    case remote::kSetLockTimeout:
        return 0;
    case remote::kShutDown:
        Release(s);
        return 0;
    case remote::kAttachPort:
        return Attach(s, index(), false);
    case remote::kMonitorPort:
        return Attach(s, index(), true);
    case remote::kLock: {
        if (!args.U32(a))
            return ZEM_E_LOCK_TIMEOUT;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (s.board < 0)
            return ZEM_HAL_E_NOT_ATTACHED;
        Board& board = m_boards[s.board];
        // A session that has the lock gets it again at once. Nothing is counted, so a single
        // unlock frees it.
        auto free = [&] { return m_stop || board.lockHolder == 0 || board.lockHolder == s.id; };
        // The wait lets go of the mutex, so the holder can unlock meanwhile. m_stop is tested
        // again because it also ends the wait, and then no lock may be handed out.
        if (!m_lockFreed.wait_for(lock, std::chrono::milliseconds(a), free) || m_stop)
            return ZEM_E_LOCK_TIMEOUT;
        board.lockHolder = s.id;
        return 0;
    }
    case remote::kUnLock: {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto board = m_boards.find(s.board);
            // Only the session holding the lock frees it; for others the call changes nothing and
            // still returns 0.
            if (board != m_boards.end() && board->second.lockHolder == s.id)
                board->second.lockHolder = 0;
        }
        m_lockFreed.notify_all();
        return 0;
    }
    case remote::kIsLocked: {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto board = m_boards.find(s.board);
        return board != m_boards.end() && board->second.lockHolder != 0 ? ZEM_E_LOCK_TIMEOUT : 0;
    }
    default:
        break;
    }
    // The board operations of the session's board.
    CVantrel* hal;
    {
        // Locked for the lookup only, so a long read or write on one board does not stop the other
        // sessions.
        std::lock_guard<std::mutex> lock(m_mutex);
        hal = Hal(s);
    }
    if (!hal)
        return ZEM_HAL_E_NOT_ATTACHED;
    switch (call) {
    case remote::kDetachPort: {
        // The result is fetched first, because Release destroys the object behind this pointer.
        const DWORD result = hal->DetachPort();
        Release(s);
        return result;
    }
    case remote::kReset:
        return hal->Reset();
    case remote::kRead: {
        // Checked before the buffer is sized, so a request cannot make it larger than an answer
        // may carry.
        if (!args.U32(a) || a > remote::kMaxBody - 64)
            return ZEM_HAL_E_NOT_ATTACHED;
        data.resize(a);
        const DWORD result = hal->Read(data.data(), a, &b);
        // Only what was read goes back: 512 asked for and 100 read sends 100 bytes. The minimum
        // keeps a larger count from growing the buffer.
        data.resize(std::min(a, b));
        return result;
    }
    case remote::kWrite: {
        std::vector<BYTE> bytes = args.Rest();
        const DWORD result = hal->Write(bytes.data(), static_cast<DWORD>(bytes.size()), &b);
        // The number of bytes written travels as data, apart from the result code, so the client
        // gets both.
        remote::PutU32(data, b);
        return result;
    }
    case remote::kForceAck:
        return hal->ForceAck();
    case remote::kSetLogParameters: {
        std::string boardId;
        std::string folder;
        DWORD lines = 0;
        // The folder has to be read to reach the line count behind it, but it is not passed on:
        // the call below gets a null pointer in its place.
        if (!args.U32(a) || !args.Text(boardId) || !args.Text(folder) || !args.U32(lines))
            return 0;
        return hal->SetLogParameters(static_cast<int>(a), boardId.data(), nullptr, static_cast<int>(lines));
    }
    default:
        return ZEM_HAL_E_NOT_ATTACHED;
    }
}
