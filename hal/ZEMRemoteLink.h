// The link to a remote board server: a TCP connection carrying
// length-prefixed frames (a 32-bit little-endian length, then the body: one
// call byte and its arguments; answers: the call byte, a 32-bit result and
// the data). Bodies are at most kMaxBody bytes; a longer length ends the
// link.
//
// The security code is never sent: the server opens with a random
// challenge, the client answers with its own and an HMAC-SHA-256 over both
// keyed with the code, and the server proves the code the same way before
// any call is served. The link is authenticated, not encrypted.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace remote {

constexpr std::uint32_t kMaxBody = 16 * 1024 * 1024 + 64;
constexpr int kNonceSize = 32;
constexpr int kProofSize = 32;

// Calls of the scanner's (control) client and of the device client.
enum Call : BYTE
{
    kHello = 0x00,
    kAuth = 0x01,
    kLogout = 0x10,
    kSearch = 0x11,
    kCount = 0x12,
    kProductId = 0x13,
    kMac = 0x14,
    kRemotePortType = 0x15,
    kSetSearchPortType = 0x16,
    kReadyForMonitoring = 0x17,
    kConnected = 0x18,
    kBusy = 0x19,
    kInitialize = 0x20,
    kShutDown = 0x21,
    kReset = 0x22,
    kAttachPort = 0x23,
    kDetachPort = 0x24,
    kRead = 0x25,
    kWrite = 0x26,
    kForceAck = 0x27,
    kMonitorPort = 0x28,
    kLock = 0x29,
    kUnLock = 0x2A,
    kIsLocked = 0x2B,
    kSetLockTimeout = 0x2C,
    kSetDedicatedAccess = 0x2D,
    kSetLogParameters = 0x2E,
};

// Building and reading call arguments.
void PutU32(std::vector<BYTE>& out, DWORD v);
void PutText(std::vector<BYTE>& out, const char* text);
class Reader
{
public:
    Reader(const std::vector<BYTE>& bytes, size_t from = 0) : m_bytes(bytes), m_at(from) {}
    bool U32(DWORD& v);
    bool U16(WORD& v);
    bool U8(BYTE& v);
    bool Text(std::string& out);
    // The rest of the bytes.
    std::vector<BYTE> Rest();

private:
    const std::vector<BYTE>& m_bytes;
    size_t m_at;
};

// One frame over a socket: false when the link failed or a length is out of
// bounds.
bool SendFrame(int socket, const std::vector<BYTE>& body);
bool ReceiveFrame(int socket, std::vector<BYTE>& body);

// HMAC-SHA-256 of (label, first, second) keyed with the code.
std::vector<BYTE> Proof(const CString& code, const char* label, const std::vector<BYTE>& first,
                        const std::vector<BYTE>& second);
std::vector<BYTE> RandomNonce();
bool SameProof(const std::vector<BYTE>& a, const std::vector<BYTE>& b);

} // namespace remote

// The client side of a link.
class CZEMRemoteLink
{
public:
    enum class Result
    {
        Connected,
        NoServer,  // no connection, or the server broke off
        Refused,   // the code was refused, or the server did not prove it
    };

    CZEMRemoteLink() = default;
    ~CZEMRemoteLink();
    CZEMRemoteLink(const CZEMRemoteLink&) = delete;
    CZEMRemoteLink& operator=(const CZEMRemoteLink&) = delete;

    Result Connect(const CString& server, LONG port, const CString& securityCode);
    void Close();
    bool IsConnected() const { return m_socket >= 0; }
    // One call and its answer; false (and the link closed) when the link
    // failed.
    bool Call(BYTE call, const std::vector<BYTE>& args, DWORD& result, std::vector<BYTE>* data = nullptr);

private:
    int m_socket = -1;
};
