#include "hal/ZEMRemoteLink.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/core_names.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace remote {

void PutU32(std::vector<BYTE>& out, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void PutText(std::vector<BYTE>& out, const char* text)
{
    const size_t n = text ? std::strlen(text) : 0;
    PutU32(out, static_cast<DWORD>(n));
    out.insert(out.end(), text, text + n);
}

bool Reader::U32(DWORD& v)
{
    if (m_at > m_bytes.size() || m_bytes.size() - m_at < 4)
        return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
        v |= DWORD(m_bytes[m_at + static_cast<size_t>(i)]) << (8 * i);
    m_at += 4;
    return true;
}

bool Reader::U16(WORD& v)
{
    if (m_at + 2 > m_bytes.size())
        return false;
    v = static_cast<WORD>(m_bytes[m_at] | (m_bytes[m_at + 1] << 8));
    m_at += 2;
    return true;
}

bool Reader::U8(BYTE& v)
{
    if (m_at + 1 > m_bytes.size())
        return false;
    v = m_bytes[m_at++];
    return true;
}

bool Reader::Text(std::string& out)
{
    DWORD n = 0;
    if (!U32(n) || n > m_bytes.size() - m_at)
        return false;
    out.assign(m_bytes.begin() + static_cast<long>(m_at), m_bytes.begin() + static_cast<long>(m_at + n));
    m_at += n;
    return true;
}

std::vector<BYTE> Reader::Rest()
{
    std::vector<BYTE> rest(m_bytes.begin() + static_cast<long>(std::min(m_at, m_bytes.size())), m_bytes.end());
    m_at = m_bytes.size();
    return rest;
}

namespace {

// Waits until the socket is ready for `events` or the deadline passes.
bool WaitFor(int socket, short events, Deadline deadline)
{
    for (;;) {
        int timeout = -1;
        if (deadline != Never()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0)
                return false;
            timeout = left > 60000 ? 60000 : static_cast<int>(left);
        }
        pollfd p{socket, events, 0};
        const int n = ::poll(&p, 1, timeout);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n > 0)
            return true;  // ready, or an error the next call reports
        if (deadline == Never())
            continue;
    }
}

bool SendAll(int socket, const BYTE* data, size_t length, Deadline deadline, DWORD idleMs)
{
    while (length > 0) {
        if (!WaitFor(socket, POLLOUT, deadline))
            return false;
        const ssize_t n = ::send(socket, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
        if (idleMs)
            deadline = After(idleMs);
    }
    return true;
}

bool ReceiveAll(int socket, BYTE* data, size_t length, Deadline deadline, DWORD idleMs)
{
    while (length > 0) {
        if (!WaitFor(socket, POLLIN, deadline))
            return false;
        const ssize_t n = ::recv(socket, data, length, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
        if (idleMs)
            deadline = After(idleMs);
    }
    return true;
}

} // namespace

bool SendFrame(int socket, const std::vector<BYTE>& body, Deadline deadline, DWORD idleMs)
{
    if (body.size() > kMaxBody + kTagSize)
        return false;
    std::vector<BYTE> frame;
    frame.reserve(body.size() + 4);
    PutU32(frame, static_cast<DWORD>(body.size()));
    frame.insert(frame.end(), body.begin(), body.end());
    return SendAll(socket, frame.data(), frame.size(), deadline, idleMs);
}

bool ReceiveFrame(int socket, std::vector<BYTE>& body, std::uint32_t limit, Deadline deadline, DWORD idleMs)
{
    BYTE head[4];
    if (!ReceiveAll(socket, head, 4, deadline, idleMs))
        return false;
    const DWORD length = DWORD(head[0]) | DWORD(head[1]) << 8 | DWORD(head[2]) << 16 | DWORD(head[3]) << 24;
    if (length == 0 || length > limit)
        return false;
    body.resize(length);
    return ReceiveAll(socket, body.data(), length, idleMs ? After(idleMs) : deadline, idleMs);
}

std::vector<BYTE> Proof(const CString& code, const char* label, const std::vector<BYTE>& first,
                        const std::vector<BYTE>& second)
{
    std::vector<BYTE> message(label, label + std::strlen(label));
    message.insert(message.end(), first.begin(), first.end());
    message.insert(message.end(), second.begin(), second.end());
    std::vector<BYTE> out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    HMAC(EVP_sha256(), code.c_str(), code.GetLength(), message.data(), message.size(), out.data(), &length);
    out.resize(length);
    return out;
}

std::vector<BYTE> RandomNonce()
{
    std::vector<BYTE> nonce(kNonceSize);
    if (RAND_bytes(nonce.data(), kNonceSize) != 1)
        nonce.clear();
    return nonce;
}

bool SameProof(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
    return a.size() == b.size() && a.size() == kProofSize && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

FrameSeal::FrameSeal(const CString& code, const std::vector<BYTE>& serverNonce, const std::vector<BYTE>& clientNonce,
                     bool client)
    : m_set(true), m_client(client)
{
    const std::vector<BYTE> key = Proof(code, "vantrel session", serverNonce, clientNonce);
    std::memcpy(m_key.data(), key.data(), std::min(key.size(), m_key.size()));
}

std::vector<BYTE> FrameSeal::Tag(char direction, std::uint64_t number, const BYTE* body, size_t length) const
{
    BYTE head[9];
    head[0] = static_cast<BYTE>(direction);
    for (int i = 0; i < 8; ++i)
        head[1 + i] = static_cast<BYTE>(number >> (8 * i));
    // HMAC-SHA-256 over the head and the body, without copying the body.
    static EVP_MAC* const hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    char digest[] = "SHA256";
    const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
    std::vector<BYTE> tag(EVP_MAX_MD_SIZE);
    size_t size = 0;
    EVP_MAC_CTX* ctx = hmac ? EVP_MAC_CTX_new(hmac) : nullptr;
    const bool ok = ctx && EVP_MAC_init(ctx, m_key.data(), m_key.size(), parameters) == 1 &&
                    EVP_MAC_update(ctx, head, sizeof head) == 1 && EVP_MAC_update(ctx, body, length) == 1 &&
                    EVP_MAC_final(ctx, tag.data(), &size, tag.size()) == 1;
    EVP_MAC_CTX_free(ctx);
    tag.resize(ok ? size : 0);
    return tag;
}

void FrameSeal::Sign(std::vector<BYTE>& body)
{
    const std::vector<BYTE> tag = Tag(m_client ? 'C' : 'S', m_sent++, body.data(), body.size());
    body.insert(body.end(), tag.begin(), tag.end());
}

bool FrameSeal::Check(std::vector<BYTE>& frame)
{
    if (!m_set || frame.size() <= static_cast<size_t>(kTagSize))
        return false;
    const size_t length = frame.size() - kTagSize;
    const std::vector<BYTE> tag = Tag(m_client ? 'S' : 'C', m_received, frame.data(), length);
    if (tag.size() != static_cast<size_t>(kTagSize) || CRYPTO_memcmp(tag.data(), frame.data() + length, kTagSize) != 0)
        return false;
    ++m_received;
    frame.resize(length);
    return true;
}

bool SendSealed(int socket, FrameSeal& seal, std::vector<BYTE> body, Deadline deadline, DWORD idleMs)
{
    if (body.size() > kMaxBody)
        return false;
    seal.Sign(body);
    return SendFrame(socket, body, deadline, idleMs);
}

bool ReceiveSealed(int socket, FrameSeal& seal, std::vector<BYTE>& body, Deadline deadline, DWORD idleMs)
{
    return ReceiveFrame(socket, body, kMaxBody + kTagSize, deadline, idleMs) && seal.Check(body);
}

} // namespace remote

namespace {

std::atomic<DWORD> g_connectMs{10000};
std::atomic<DWORD> g_answerMs{60000};

// A connection to one of the addresses, within the deadline.
int ConnectWithin(const addrinfo* a, remote::Deadline deadline)
{
    const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (s < 0)
        return -1;
    if (::connect(s, a->ai_addr, a->ai_addrlen) != 0) {
        int error = 0;
        socklen_t length = sizeof error;
        if (errno != EINPROGRESS) {
            ::close(s);
            return -1;
        }
        pollfd p{s, POLLOUT, 0};
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            const int n = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
            if (n < 0 && errno == EINTR)
                continue;
            if (n != 1 || ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
                ::close(s);
                return -1;
            }
            break;
        }
    }
    // Blocking again: every wait of the link goes through its own deadline.
    ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) & ~O_NONBLOCK);
    return s;
}

} // namespace

void CZEMRemoteLink::SetTimeouts(DWORD connectMs, DWORD answerMs)
{
    g_connectMs = connectMs;
    g_answerMs = answerMs;
}

DWORD CZEMRemoteLink::ConnectTimeout()
{
    return g_connectMs;
}

DWORD CZEMRemoteLink::AnswerTimeout()
{
    return g_answerMs;
}

CZEMRemoteLink::~CZEMRemoteLink()
{
    Close();
}

void CZEMRemoteLink::Close()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    m_seal = remote::FrameSeal();
}

CZEMRemoteLink::Result CZEMRemoteLink::Connect(const CString& server, LONG port, const CString& securityCode)
{
    Close();
    const remote::Deadline deadline = remote::After(g_connectMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(server.IsEmpty() ? "localhost" : server.c_str(), service.c_str(), &hints, &found) != 0)
        return Result::NoServer;
    for (addrinfo* a = found; a && m_socket < 0; a = a->ai_next)
        m_socket = ConnectWithin(a, deadline);
    ::freeaddrinfo(found);
    if (m_socket < 0)
        return Result::NoServer;
    const int on = 1;
    ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    // The server's challenge, our answer, the server's proof; no frame of
    // the handshake is longer than the client's answer.
    std::vector<BYTE> hello;
    if (!remote::ReceiveFrame(m_socket, hello, remote::kMaxHandshakeBody, deadline)) {
        Close();
        return Result::NoServer;
    }
    // A server still waiting out a wrong code of this address refuses at
    // once, before any challenge.
    if (hello.size() == 1 && hello[0] == remote::kAuth) {
        Close();
        return Result::Refused;
    }
    if (hello.size() != 1 + remote::kNonceSize || hello[0] != remote::kHello) {
        Close();
        return Result::NoServer;
    }
    const std::vector<BYTE> serverNonce(hello.begin() + 1, hello.end());
    const std::vector<BYTE> clientNonce = remote::RandomNonce();
    std::vector<BYTE> auth = {remote::kAuth};
    auth.insert(auth.end(), clientNonce.begin(), clientNonce.end());
    const std::vector<BYTE> proof = remote::Proof(securityCode, "vantrel client", serverNonce, clientNonce);
    auth.insert(auth.end(), proof.begin(), proof.end());
    std::vector<BYTE> answer;
    if (clientNonce.empty() || !remote::SendFrame(m_socket, auth, deadline) ||
        !remote::ReceiveFrame(m_socket, answer, remote::kMaxHandshakeBody, deadline) || answer[0] != remote::kAuth) {
        Close();
        return Result::NoServer;
    }
    // A refusal carries no proof.
    const std::vector<BYTE> serverProof(answer.begin() + 1, answer.end());
    if (!remote::SameProof(serverProof, remote::Proof(securityCode, "vantrel server", clientNonce, serverNonce))) {
        Close();
        return Result::Refused;
    }
    m_seal = remote::FrameSeal(securityCode, serverNonce, clientNonce, true);
    return Result::Connected;
}

bool CZEMRemoteLink::Call(BYTE call, const std::vector<BYTE>& args, DWORD& result, std::vector<BYTE>* data,
                          DWORD serverWaitMs)
{
    result = 0;
    if (m_socket < 0)
        return false;
    // The answer's first bytes within the call's own wait and the answer
    // time; after that, the answer time without progress (a long answer
    // over a slow network takes as long as it takes).
    const DWORD answerMs = g_answerMs;
    std::vector<BYTE> body = {call};
    body.insert(body.end(), args.begin(), args.end());
    std::vector<BYTE> answer;
    if (!remote::SendSealed(m_socket, m_seal, std::move(body), remote::After(answerMs), answerMs) ||
        !remote::ReceiveSealed(m_socket, m_seal, answer, remote::After(std::uint64_t(answerMs) + serverWaitMs),
                               answerMs) ||
        answer[0] != call) {
        Close();
        return false;
    }
    remote::Reader reader(answer, 1);
    if (!reader.U32(result)) {
        Close();
        return false;
    }
    if (data)
        *data = reader.Rest();
    return true;
}
