#include "VantrelServer.h"

#include "hal/Vantrel.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMPortControl.h"
#include "hal/ZEMRemoteLink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

struct CVantrelServer::Session
{
    int id = 0;
    int board = -1;  // the board index this session attached
};

CVantrelServer::CVantrelServer(CString securityCode) : m_code(std::move(securityCode)) {}

CVantrelServer::~CVantrelServer()
{
    Stop();
}

bool CVantrelServer::Listen(const char* address, WORD port)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return false;
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::inet_pton(AF_INET, address, &a.sin_addr) != 1 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listen, 8) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return false;
    }
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    return true;
}

void CVantrelServer::Run()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 100) != 1)
            continue;
        const int s = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (s < 0)
            continue;
        const int on = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sockets.push_back(s);
        const int id = m_nextId++;
        m_threads.emplace_back([this, s, id] { Serve(s, id); });
    }
}

void CVantrelServer::Stop()
{
    m_stop = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int s : m_sockets)
            ::shutdown(s, SHUT_RDWR);
    }
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
    m_threads.clear();
    if (m_listen >= 0)
        ::close(m_listen);
    m_listen = -1;
}

bool CVantrelServer::Authenticate(int socket)
{
    const std::vector<BYTE> nonce = remote::RandomNonce();
    if (nonce.empty())
        return false;
    std::vector<BYTE> hello = {remote::kHello};
    hello.insert(hello.end(), nonce.begin(), nonce.end());
    std::vector<BYTE> auth;
    if (!remote::SendFrame(socket, hello) || !remote::ReceiveFrame(socket, auth) ||
        auth.size() != 1 + remote::kNonceSize + remote::kProofSize || auth[0] != remote::kAuth)
        return false;
    const std::vector<BYTE> clientNonce(auth.begin() + 1, auth.begin() + 1 + remote::kNonceSize);
    const std::vector<BYTE> proof(auth.begin() + 1 + remote::kNonceSize, auth.end());
    if (!remote::SameProof(proof, remote::Proof(m_code, "vantrel client", nonce, clientNonce))) {
        remote::SendFrame(socket, {remote::kAuth});  // refused: no proof
        return false;
    }
    std::vector<BYTE> answer = {remote::kAuth};
    const std::vector<BYTE> ours = remote::Proof(m_code, "vantrel server", clientNonce, nonce);
    answer.insert(answer.end(), ours.begin(), ours.end());
    return remote::SendFrame(socket, answer);
}

void CVantrelServer::Serve(int socket, int id)
{
    Session session;
    session.id = id;
    if (Authenticate(socket)) {
        std::vector<BYTE> body;
        bool end = false;
        while (!end && !m_stop && remote::ReceiveFrame(socket, body)) {
            std::vector<BYTE> data;
            const DWORD result = Handle(session, body[0], body, data, end);
            std::vector<BYTE> answer = {body[0]};
            remote::PutU32(answer, result);
            answer.insert(answer.end(), data.begin(), data.end());
            if (!remote::SendFrame(socket, answer))
                break;
        }
    }
    // A client that goes frees what it held.
    Release(session);
    std::lock_guard<std::mutex> lock(m_mutex);
    ::close(socket);
    m_sockets.erase(std::remove(m_sockets.begin(), m_sockets.end(), socket), m_sockets.end());
}

CVantrel* CVantrelServer::Hal(Session& s)
{
    auto b = m_boards.find(s.board);
    return b != m_boards.end() && b->second.holder == s.id ? b->second.hal.get() : nullptr;
}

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

DWORD CVantrelServer::Attach(Session& s, int index, bool monitor)
{
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!dm->IsDeviceIndexValid(index))
        return ZEM_HAL_E_NOT_ATTACHED;
    Board& board = m_boards[index];
    if (board.holder != 0 && board.holder != s.id)
        return ZEM_E_LOCK_TIMEOUT;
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
    board.holder = s.id;
    s.board = index;
    return monitor ? board.hal->MonitorPort() : board.hal->AttachPort();
}

DWORD CVantrelServer::Handle(Session& s, BYTE call, const std::vector<BYTE>& body, std::vector<BYTE>& data,
                             bool& end)
{
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    remote::Reader args(body, 1);
    DWORD a = 0;
    DWORD b = 0;
    auto index = [&]() { return args.U32(a) ? static_cast<int>(a) : -1; };
    switch (call) {
    case remote::kConnected:
        return 1;
    case remote::kLogout:
        end = true;
        return 0;
    case remote::kSetSearchPortType:
        return 0;
    case remote::kSearch: {
        std::lock_guard<std::mutex> lock(m_mutex);
        dm->ScanDevices();
        return 0;
    }
    case remote::kCount:
        return static_cast<DWORD>(dm->GetMaxDevices());
    case remote::kProductId:
        return dm->GetProductId(index());
    case remote::kBusy: {
        const int i = index();
        std::lock_guard<std::mutex> lock(m_mutex);
        auto held = m_boards.find(i);
        return dm->IsBusy(i) || (held != m_boards.end() && held->second.holder != 0) ? 1 : 0;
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
        auto free = [&] { return board.lockHolder == 0 || board.lockHolder == s.id; };
        if (!m_lockFreed.wait_for(lock, std::chrono::milliseconds(a), free))
            return ZEM_E_LOCK_TIMEOUT;
        board.lockHolder = s.id;
        return 0;
    }
    case remote::kUnLock: {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto board = m_boards.find(s.board);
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
        std::lock_guard<std::mutex> lock(m_mutex);
        hal = Hal(s);
    }
    if (!hal)
        return ZEM_HAL_E_NOT_ATTACHED;
    switch (call) {
    case remote::kDetachPort: {
        const DWORD result = hal->DetachPort();
        Release(s);
        return result;
    }
    case remote::kReset:
        return hal->Reset();
    case remote::kRead: {
        if (!args.U32(a) || a > remote::kMaxBody - 64)
            return ZEM_HAL_E_NOT_ATTACHED;
        data.resize(a);
        const DWORD result = hal->Read(data.data(), a, &b);
        data.resize(std::min(a, b));
        return result;
    }
    case remote::kWrite: {
        std::vector<BYTE> bytes = args.Rest();
        const DWORD result = hal->Write(bytes.data(), static_cast<DWORD>(bytes.size()), &b);
        remote::PutU32(data, b);
        return result;
    }
    case remote::kForceAck:
        return hal->ForceAck();
    case remote::kSetLogParameters: {
        std::string boardId;
        std::string folder;
        DWORD lines = 0;
        if (!args.U32(a) || !args.Text(boardId) || !args.Text(folder) || !args.U32(lines))
            return 0;
        return hal->SetLogParameters(static_cast<int>(a), boardId.data(), nullptr, static_cast<int>(lines));
    }
    default:
        return ZEM_HAL_E_NOT_ATTACHED;
    }
}
