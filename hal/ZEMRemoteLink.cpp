#include "hal/ZEMRemoteLink.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>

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
    if (m_bytes.size() - m_at < 4 || m_at > m_bytes.size())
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

bool SendAll(int socket, const BYTE* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::send(socket, data, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool ReceiveAll(int socket, BYTE* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::recv(socket, data, length, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool SendFrame(int socket, const std::vector<BYTE>& body)
{
    if (body.size() > kMaxBody)
        return false;
    std::vector<BYTE> frame;
    frame.reserve(body.size() + 4);
    PutU32(frame, static_cast<DWORD>(body.size()));
    frame.insert(frame.end(), body.begin(), body.end());
    return SendAll(socket, frame.data(), frame.size());
}

bool ReceiveFrame(int socket, std::vector<BYTE>& body)
{
    BYTE head[4];
    if (!ReceiveAll(socket, head, 4))
        return false;
    const DWORD length = DWORD(head[0]) | DWORD(head[1]) << 8 | DWORD(head[2]) << 16 | DWORD(head[3]) << 24;
    if (length == 0 || length > kMaxBody)
        return false;
    body.resize(length);
    return ReceiveAll(socket, body.data(), length);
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

} // namespace remote

CZEMRemoteLink::~CZEMRemoteLink()
{
    Close();
}

void CZEMRemoteLink::Close()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

CZEMRemoteLink::Result CZEMRemoteLink::Connect(const CString& server, LONG port, const CString& securityCode)
{
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(server.IsEmpty() ? "localhost" : server.c_str(), service.c_str(), &hints, &found) != 0)
        return Result::NoServer;
    for (addrinfo* a = found; a && m_socket < 0; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0)
            continue;
        if (::connect(s, a->ai_addr, a->ai_addrlen) == 0)
            m_socket = s;
        else
            ::close(s);
    }
    ::freeaddrinfo(found);
    if (m_socket < 0)
        return Result::NoServer;
    const int on = 1;
    ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    // The server's challenge, our answer, the server's proof.
    std::vector<BYTE> hello;
    if (!remote::ReceiveFrame(m_socket, hello) || hello.size() != 1 + remote::kNonceSize || hello[0] != remote::kHello) {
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
    if (clientNonce.empty() || !remote::SendFrame(m_socket, auth) || !remote::ReceiveFrame(m_socket, answer) ||
        answer[0] != remote::kAuth) {
        Close();
        return Result::NoServer;
    }
    // A refusal carries no proof.
    const std::vector<BYTE> serverProof(answer.begin() + 1, answer.end());
    if (!remote::SameProof(serverProof, remote::Proof(securityCode, "vantrel server", clientNonce, serverNonce))) {
        Close();
        return Result::Refused;
    }
    return Result::Connected;
}

bool CZEMRemoteLink::Call(BYTE call, const std::vector<BYTE>& args, DWORD& result, std::vector<BYTE>* data)
{
    result = 0;
    if (m_socket < 0)
        return false;
    std::vector<BYTE> body = {call};
    body.insert(body.end(), args.begin(), args.end());
    std::vector<BYTE> answer;
    if (!remote::SendFrame(m_socket, body) || !remote::ReceiveFrame(m_socket, answer) || answer[0] != call) {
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
