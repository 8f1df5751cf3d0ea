// The link to a remote board server: a TCP connection carrying
// length-prefixed frames (a 32-bit little-endian length, then the body: one
// call byte and its arguments; answers: the call byte, a 32-bit result and
// the data).
//
// The security code is never sent: the server opens with a random
// challenge, the client answers with its own and an HMAC-SHA-256 over both
// keyed with the code, and the server proves the code the same way before
// any call is served. Until then a frame is at most kMaxHandshakeBody bytes.
// A refusal is a kAuth frame without a proof: the answer to a wrong code, or
// the first frame of a server that turns the client's address away for a
// while after a wrong code.
//
// Every later frame carries a 32-byte tag after its body: HMAC-SHA-256,
// keyed with a session key both sides derive from the code and the two
// challenges, over the direction, the number of frames sent that way before
// it and the body. A frame whose tag does not match (changed, replayed,
// reordered, left out, or sent by anyone who does not know the code) ends
// the link. The link is authenticated, not encrypted: what the frames carry
// can be read on the way.
//
// Every wait of the client has a deadline: a server that does not answer in
// time, or whose answer stops moving, counts as lost.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace remote {

constexpr int kNonceSize = 32;
constexpr int kProofSize = 32;
constexpr int kTagSize = 32;
// The largest body of a call or answer after the handshake.
constexpr std::uint32_t kMaxBody = 16 * 1024 * 1024 + 64;
// The largest frame of the handshake (the client's answer).
constexpr std::uint32_t kMaxHandshakeBody = 1 + kNonceSize + kProofSize;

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

// The moment a wait ends; Never() for none.
using Deadline = std::chrono::steady_clock::time_point;
inline Deadline Never()
{
    return Deadline::max();
}
inline Deadline After(std::uint64_t ms)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

// One frame over a socket: false when the link failed, the deadline passed,
// or a length is 0 or above `limit`. Nothing is allocated for a length that
// is refused. With idleMs, the deadline is for the first bytes (the head);
// after each piece that moves, the next must move within idleMs.
bool SendFrame(int socket, const std::vector<BYTE>& body, Deadline deadline = Never(), DWORD idleMs = 0);
bool ReceiveFrame(int socket, std::vector<BYTE>& body, std::uint32_t limit, Deadline deadline = Never(),
                  DWORD idleMs = 0);

// HMAC-SHA-256 of (label, first, second) keyed with the code.
std::vector<BYTE> Proof(const CString& code, const char* label, const std::vector<BYTE>& first,
                        const std::vector<BYTE>& second);
std::vector<BYTE> RandomNonce();
bool SameProof(const std::vector<BYTE>& a, const std::vector<BYTE>& b);

// The tags of one link's frames after the handshake, for one side.
class FrameSeal
{
public:
    FrameSeal() = default;
    // The session key from the code and the two challenges; `client` tells
    // which side this is.
    FrameSeal(const CString& code, const std::vector<BYTE>& serverNonce, const std::vector<BYTE>& clientNonce,
              bool client);
    bool IsSet() const { return m_set; }
    // Appends the tag of the next frame this side sends.
    void Sign(std::vector<BYTE>& body);
    // Checks the tag of the next frame the other side sent and takes it
    // off: false when it does not match (the frame is then not to be used).
    bool Check(std::vector<BYTE>& frame);

private:
    std::vector<BYTE> Tag(char direction, std::uint64_t number, const BYTE* body, size_t length) const;

    bool m_set = false;
    bool m_client = false;
    std::array<BYTE, 32> m_key{};
    std::uint64_t m_sent = 0;
    std::uint64_t m_received = 0;
};

// A tagged frame: the body and its tag, or the check of both.
bool SendSealed(int socket, FrameSeal& seal, std::vector<BYTE> body, Deadline deadline = Never(),
                DWORD idleMs = 0);
bool ReceiveSealed(int socket, FrameSeal& seal, std::vector<BYTE>& body, Deadline deadline = Never(),
                   DWORD idleMs = 0);

} // namespace remote

// The client side of a link.
class CZEMRemoteLink
{
public:
    enum class Result
    {
        Connected,
        NoServer,  // no connection, or the server broke off or stayed silent
        Refused,   // the code was refused, or the server did not prove it
    };

    // How long a connection and its handshake may take, and how long an
    // answer may take to begin beyond the wait the call itself asks of the
    // server, or may stand still once it has begun (10 s and 60 s; for every
    // link of the process).
    static void SetTimeouts(DWORD connectMs, DWORD answerMs);
    static DWORD ConnectTimeout();
    static DWORD AnswerTimeout();

    CZEMRemoteLink() = default;
    ~CZEMRemoteLink();
    CZEMRemoteLink(const CZEMRemoteLink&) = delete;
    CZEMRemoteLink& operator=(const CZEMRemoteLink&) = delete;

    Result Connect(const CString& server, LONG port, const CString& securityCode);
    void Close();
    bool IsConnected() const { return m_socket >= 0; }
    // One call and its answer; false (and the link closed) when the link
    // failed, the answer did not come in time or did not pass its check.
    // `serverWaitMs`: how long the call itself may keep the server busy.
    bool Call(BYTE call, const std::vector<BYTE>& args, DWORD& result, std::vector<BYTE>* data = nullptr,
              DWORD serverWaitMs = 0);

private:
    int m_socket = -1;
    remote::FrameSeal m_seal;
};
