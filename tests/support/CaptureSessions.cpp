#include "support/CaptureSessions.h"

#include <cstdint>

namespace capture_test {

namespace {

constexpr LONGLONG kMs = 60000;         // ticks in a millisecond
constexpr LONGLONG kMicroframe = 7500;  // ticks in 125 microseconds

// Deterministic bytes for payloads.
std::vector<BYTE> bytesFrom(unsigned seed, size_t n)
{
    std::vector<BYTE> out(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (BYTE& b : out) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<BYTE>(x >> 24);
    }
    return out;
}

std::vector<BYTE> slice(const std::vector<BYTE>& v, size_t from, size_t n)
{
    return std::vector<BYTE>(v.begin() + static_cast<ptrdiff_t>(from), v.begin() + static_cast<ptrdiff_t>(from + n));
}

// Full-speed frames: a SOF every millisecond.
class FullSpeedFrames
{
public:
    FullSpeedFrames(CCaptureBuilder& b, int frame) : m_b(b), m_frame(frame), m_next(b.Now()) {}
    void Next()
    {
        m_b.AdvanceTo(m_next);
        m_b.Sof(m_frame, kFull);
        m_frame = (m_frame + 1) & 0x7FF;
        m_next = m_b.Now() + kMs - 200;
    }

private:
    CCaptureBuilder& m_b;
    int m_frame;
    LONGLONG m_next;
};

// High-speed microframes: a SOF every 125 microseconds, the frame number
// advancing every eighth.
class HighSpeedFrames
{
public:
    HighSpeedFrames(CCaptureBuilder& b, int frame) : m_b(b), m_frame(frame), m_next(b.Now()) {}
    void Next()
    {
        m_b.AdvanceTo(m_next);
        m_b.Sof(m_frame, kHigh);
        if (++m_micro == 8) {
            m_micro = 0;
            m_frame = (m_frame + 1) & 0x7FF;
        }
        m_next = m_b.Now() + kMicroframe - 10;
    }

private:
    CCaptureBuilder& m_b;
    int m_frame;
    int m_micro = 0;
    LONGLONG m_next;
};

// Transaction types and split types the sessions declare.
constexpr int kTypeIn = 0, kTypeOut = 1, kTypeSetup = 4, kTypePing = 5, kTypeBulkInStart = 6, kTypeIsoOutStart = 9,
              kTypeBulkInComplete = 13, kTypeSofRun = 29, kTypeKeepAliveRun = 30, kTypeResetRun = 31;
constexpr int kSplitBulkIn = 0, kSplitIsoOut = 3;
constexpr int kControlTransfer = 0;

// A full-speed control read: SETUP stage, IN data stages of up to
// maxPacket bytes, OUT status stage (NAKed nakStatus times first); one
// control transfer.
void controlRead(CCaptureBuilder& b, int address, const std::vector<BYTE>& setup, const std::vector<BYTE>& data,
                 size_t maxPacket, int nakStatus)
{
    const int transfer = b.ExpectTransfer(kControlTransfer);
    b.BeginTransaction(kTypeSetup, -1, transfer);
    b.Token(kSetup, address, 0, kFull);
    b.Data(kData0, setup, kFull);
    b.Handshake(kAck, kFull);
    b.EndTransaction();
    BYTE toggle = kData1;
    for (size_t at = 0; at < data.size() || at == 0; at += maxPacket) {
        const size_t n = std::min(maxPacket, data.size() - at);
        b.Wait(300);
        b.BeginTransaction(kTypeIn, -1, transfer);
        b.Token(kIn, address, 0, kFull);
        b.Data(toggle, slice(data, at, n), kFull);
        b.Handshake(kAck, kFull);
        b.EndTransaction();
        toggle = toggle == kData1 ? kData0 : kData1;
        if (n < maxPacket)
            break;
    }
    for (int i = 0; i <= nakStatus; ++i) {
        b.Wait(300);
        b.BeginTransaction(kTypeOut, -1, transfer);
        b.Token(kOut, address, 0, kFull);
        b.Data(kData1, {}, kFull);
        b.Handshake(i < nakStatus ? kNak : kAck, kFull);
        b.EndTransaction();
    }
}

// A transaction of a type in a transfer of its own: its packets are
// written by the function given.
template <typename Write>
void transaction(CCaptureBuilder& b, int type, Write&& write, int split = -1, int transfer = -1)
{
    b.BeginTransaction(type, split, transfer);
    write();
    b.EndTransaction();
}

// A high-speed control transfer without a data stage: SETUP, then the IN
// status stage.
void controlNoData(CCaptureBuilder& b, HighSpeedFrames& hs, int address, const std::vector<BYTE>& setup)
{
    const int transfer = b.ExpectTransfer(kControlTransfer);
    transaction(b, kTypeSetup, [&] {
        b.Token(kSetup, address, 0, kHigh);
        b.Data(kData0, setup, kHigh);
        b.Handshake(kAck, kHigh);
    }, -1, transfer);
    hs.Next();
    transaction(b, kTypeIn, [&] {
        b.Token(kIn, address, 0, kHigh);
        b.Data(kData1, {}, kHigh);
        b.Handshake(kAck, kHigh);
    }, -1, transfer);
}

// A high-speed control read of 64-byte packets.
void controlReadHigh(CCaptureBuilder& b, HighSpeedFrames& hs, int address, const std::vector<BYTE>& setup,
                     const std::vector<BYTE>& data)
{
    const int transfer = b.ExpectTransfer(kControlTransfer);
    transaction(b, kTypeSetup, [&] {
        b.Token(kSetup, address, 0, kHigh);
        b.Data(kData0, setup, kHigh);
        b.Handshake(kAck, kHigh);
    }, -1, transfer);
    BYTE toggle = kData1;
    for (size_t at = 0; at < data.size(); at += 64) {
        const size_t n = std::min<size_t>(64, data.size() - at);
        hs.Next();
        transaction(b, kTypeIn, [&] {
            b.Token(kIn, address, 0, kHigh);
            b.Data(toggle, slice(data, at, n), kHigh);
            b.Handshake(kAck, kHigh);
        }, -1, transfer);
        toggle = toggle == kData1 ? kData0 : kData1;
    }
    hs.Next();
    transaction(b, kTypeOut, [&] {
        b.Token(kOut, address, 0, kHigh);
        b.Data(kData1, {}, kHigh);
        b.Handshake(kAck, kHigh);
    }, -1, transfer);
}

// A reset that brings the device up at high speed: SE0 seen at full speed,
// the device's chirp K, three K-J pairs of the hub, then SE0 to the end of
// the reset; one run.
void resetIntoHighSpeed(CCaptureBuilder& b)
{
    transaction(b, kTypeResetRun, [&] {
        b.Event(kKindReset, 0, kFull, 6000, false);
        b.Event(kKindChirp, 1, kHigh, 2 * kMs, false);
        for (int i = 0; i < 3; ++i) {
            b.Event(kKindChirp, 1, kHigh, 3000, false);
            b.Event(kKindChirp, 2, kHigh, 3000, false);
        }
        b.Event(kKindChirp, 4, kHigh, 8 * kMs);
    });
}

// A bulk IN split transaction through the hub at address 1 (port 2) to the
// full-speed device at address 7, endpoint 1: the start, a complete answered
// NYET, and the complete with the data; one split transaction.
void splitBulkIn(CCaptureBuilder& b, HighSpeedFrames& hs, const std::vector<BYTE>& data)
{
    const int bulkIn = b.ExpectSplit(kSplitBulkIn);
    transaction(b, kTypeBulkInStart, [&] {
        b.Split(1, false, 2, 0, 0, 2);
        b.Token(kIn, 7, 1, kHigh);
        b.Handshake(kAck, kHigh);
    }, bulkIn);
    hs.Next();
    transaction(b, kTypeBulkInComplete, [&] {
        b.Split(1, true, 2, 0, 0, 2);
        b.Token(kIn, 7, 1, kHigh);
        b.Handshake(kNyet, kHigh);
    }, bulkIn);
    hs.Next();
    transaction(b, kTypeBulkInComplete, [&] {
        b.Split(1, true, 2, 0, 0, 2);
        b.Token(kIn, 7, 1, kHigh);
        b.Data(kData0, data, kHigh);
    }, bulkIn);
}

} // namespace

void ScriptExampleSession(CCaptureBuilder& b)
{
    const std::vector<BYTE> device = {0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x34,
                                      0x12, 0x78, 0x56, 0x00, 0x01, 0x01, 0x02, 0x03, 0x01};
    // Configuration: one interface with a bulk OUT (0x02), a bulk IN (0x81)
    // and an interrupt IN (0x83) endpoint.
    const std::vector<BYTE> config = {0x09, 0x02, 0x27, 0x00, 0x01, 0x01, 0x00, 0x80, 0x32, 0x09, 0x04, 0x00, 0x00,
                                      0x03, 0xFF, 0x00, 0x00, 0x00, 0x07, 0x05, 0x02, 0x02, 0x00, 0x02, 0x00, 0x07,
                                      0x05, 0x81, 0x02, 0x00, 0x02, 0x00, 0x07, 0x05, 0x83, 0x03, 0x08, 0x00, 0x04};
    b.SetPort(1);
    b.Event(kKindConnect, 8, kFull, 2 * kMs);
    resetIntoHighSpeed(b);
    HighSpeedFrames hs(b, 0x100);
    hs.Next();

    // Enumeration at address 0, then at address 3.
    controlReadHigh(b, hs, 0, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00}, device);
    hs.Next();
    controlNoData(b, hs, 0, {0x00, 0x05, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00});
    hs.Next();
    controlReadHigh(b, hs, 3, {0x80, 0x06, 0x00, 0x02, 0x00, 0x00, 0xFF, 0x00}, config);
    hs.Next();
    b.MarkTrigger();
    controlNoData(b, hs, 3, {0x00, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
    hs.Next();

    // Bulk OUT of two packets on endpoint 2, the second PINGed first.
    transaction(b, kTypeOut, [&] {
        b.Token(kOut, 3, 2, kHigh);
        b.Data(kData0, bytesFrom(11, 512), kHigh);
        b.Handshake(kNyet, kHigh);
    });
    hs.Next();
    transaction(b, kTypePing, [&] {
        b.Token(kPing, 3, 2, kHigh);
        b.Handshake(kAck, kHigh);
    });
    transaction(b, kTypeOut, [&] {
        b.Token(kOut, 3, 2, kHigh);
        b.Data(kData1, bytesFrom(12, 100), kHigh);
        b.Handshake(kAck, kHigh);
    });
    hs.Next();

    // Interrupt IN polls on endpoint 3: two NAKs, then a report.
    for (int i = 0; i < 2; ++i) {
        transaction(b, kTypeIn, [&] {
            b.Token(kIn, 3, 3, kHigh);
            b.Handshake(kNak, kHigh);
        });
        hs.Next();
    }
    transaction(b, kTypeIn, [&] {
        b.Token(kIn, 3, 3, kHigh);
        b.Data(kData0, {0x01, 0x00, 0x20, 0x00}, kHigh);
        b.Handshake(kAck, kHigh);
    });
    hs.Next();

    // Bulk IN on endpoint 1: NAKed once, then 512 and 64 bytes.
    transaction(b, kTypeIn, [&] {
        b.Token(kIn, 3, 1, kHigh);
        b.Handshake(kNak, kHigh);
    });
    hs.Next();
    transaction(b, kTypeIn, [&] {
        b.Token(kIn, 3, 1, kHigh);
        b.Data(kData0, bytesFrom(13, 512), kHigh);
        b.Handshake(kAck, kHigh);
    });
    transaction(b, kTypeIn, [&] {
        b.Token(kIn, 3, 1, kHigh);
        b.Data(kData1, bytesFrom(14, 64), kHigh);
        b.Handshake(kAck, kHigh);
    });
    hs.Next();

    // A bulk IN split transaction to the full-speed device behind the hub.
    splitBulkIn(b, hs, bytesFrom(15, 32));
    hs.Next();
    hs.Next();
    b.Finish();
}

void ScriptEnumerationSession(CCaptureBuilder& b)
{
    const std::vector<BYTE> device = {0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x34,
                                      0x12, 0x78, 0x56, 0x00, 0x01, 0x01, 0x02, 0x03, 0x01};
    b.SetPort(1);
    b.Event(kKindConnect, 8, kFull, 2 * kMs);
    resetIntoHighSpeed(b);
    HighSpeedFrames hs(b, 0x100);
    hs.Next();
    controlReadHigh(b, hs, 0, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00}, device);
    hs.Next();
    controlNoData(b, hs, 0, {0x00, 0x05, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00});
    hs.Next();
    // The last transfer: its stages within one microframe, so no frame
    // follows its start.
    const int last = b.ExpectTransfer(kControlTransfer);
    transaction(b, kTypeSetup, [&] {
        b.Token(kSetup, 3, 0, kHigh);
        b.Data(kData0, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00}, kHigh);
        b.Handshake(kAck, kHigh);
    }, -1, last);
    transaction(b, kTypeIn, [&] {
        b.Token(kIn, 3, 0, kHigh);
        b.Data(kData1, device, kHigh);
        b.Handshake(kAck, kHigh);
    }, -1, last);
    transaction(b, kTypeOut, [&] {
        b.Token(kOut, 3, 0, kHigh);
        b.Data(kData1, {}, kHigh);
        b.Handshake(kAck, kHigh);
    }, -1, last);
    b.Finish();
}

void ScriptMixedSession(CCaptureBuilder& b)
{
    const std::vector<BYTE> device = {0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x08, 0x34,
                                      0x12, 0x78, 0x56, 0x00, 0x01, 0x01, 0x02, 0x03, 0x01};
    const std::vector<BYTE> config = {0x09, 0x02, 0x20, 0x00, 0x01, 0x01, 0x00, 0x80, 0x32};

    // --- port 1: a full-speed device --------------------------------------------------
    b.SetPort(1);
    b.Event(kKindConnect, 8, kFull, 2 * kMs);                 // Connect
    b.Event(3, 1, kFull, 600);                                // Session_A_Valid
    b.Event(kKindConnect, 2, kFull, 900);                     // Connect_B
    b.SkippedRecord(8, 8, kFull);                             // never an item
    b.Event(kKindReset, 0, kFull, 10 * kMs);                  // Bus_Reset
    FullSpeedFrames fs(b, 0x123);
    fs.Next();
    controlRead(b, 0, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00}, device, 8, 1);
    fs.Next();

    // SET_ADDRESS (5): the trigger; the status stage is NAKed once.
    int control = b.ExpectTransfer(kControlTransfer);
    transaction(b, kTypeSetup, [&] {
        b.MarkTrigger();
        b.Token(kSetup, 0, 0, kFull);
        b.Data(kData0, {0x00, 0x05, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00}, kFull);
        b.Handshake(kAck, kFull);
    }, -1, control);
    transaction(b, kTypeIn, [&] {
        b.Token(kIn, 0, 0, kFull);
        b.Handshake(kNak, kFull);
    }, -1, control);
    transaction(b, kTypeIn, [&] {
        b.Token(kIn, 0, 0, kFull);
        b.Data(kData1, {}, kFull);
        b.Handshake(kAck, kFull);
    }, -1, control);
    // Two frames without traffic: a run of SOFs.
    transaction(b, kTypeSofRun, [&] {
        fs.Next();
        fs.Next();
    });

    // GET_DESCRIPTOR (configuration) at address 5: the first data packet
    // arrives with a bad CRC16 and is not acknowledged; a token with a bad
    // CRC5 is ignored by the device. All of it one control transfer.
    control = b.ExpectTransfer(kControlTransfer);
    transaction(b, kTypeSetup, [&] {
        b.Token(kSetup, 5, 0, kFull);
        b.Data(kData0, {0x80, 0x06, 0x00, 0x02, 0x00, 0x00, 0x09, 0x00}, kFull);
        b.Handshake(kAck, kFull);
    }, -1, control);
    transaction(b, kTypeIn, [&] {
        b.Token(kIn, 5, 0, kFull);
        std::vector<BYTE> wire = DataBytes(kData1, slice(config, 0, 8));
        wire.back() ^= 0x40;
        SPacketOptions o;
        o.errors = kErrCrc16;
        b.Packet(wire, kFull, o);
    }, -1, control);
    b.Wait(1000);
    transaction(b, kTypeIn, [&] {
        std::vector<BYTE> wire = TokenBytes(kIn, 5, 0);
        wire[2] ^= 0x30;  // two bits of the CRC5
        SPacketOptions o;
        o.errors = kErrCrc5;
        b.Packet(wire, kFull, o);
    }, -1, control);
    b.Wait(1000);
    transaction(b, kTypeIn, [&] {
        b.Token(kIn, 5, 0, kFull);
        b.Data(kData1, slice(config, 0, 8), kFull);
        b.Handshake(kAck, kFull);
    }, -1, control);
    transaction(b, kTypeIn, [&] {
        b.Token(kIn, 5, 0, kFull);
        b.Data(kData0, slice(config, 8, 1), kFull);
        b.Handshake(kAck, kFull);
    }, -1, control);
    transaction(b, kTypeOut, [&] {
        b.Token(kOut, 5, 0, kFull);
        b.Data(kData1, {}, kFull);
        b.Handshake(kAck, kFull);
    }, -1, control);
    fs.Next();
    // A string descriptor, then the device's interrupt endpoint polled
    // once a frame: NAKed until it has a report.
    controlRead(b, 5, {0x80, 0x06, 0x02, 0x03, 0x09, 0x04, 0xFF, 0x00}, bytesFrom(7, 26), 8, 0);
    BYTE toggle = kData0;
    for (int frame = 0; frame < 12; ++frame) {
        fs.Next();
        b.BeginTransaction(kTypeIn);
        b.Token(kIn, 5, 1, kFull);
        if (frame % 3 != 2) {
            b.Handshake(kNak, kFull);
            b.EndTransaction();
            continue;
        }
        b.Data(toggle, bytesFrom(static_cast<unsigned>(frame), 4), kFull);
        b.Handshake(kAck, kFull);
        b.EndTransaction();
        toggle = toggle == kData0 ? kData1 : kData0;
    }
    fs.Next();

    // A low-speed device (address 6) behind a hub: every packet of the host
    // goes after a full-speed PRE. Its GET_DESCRIPTOR has no status stage.
    control = b.ExpectTransfer(kControlTransfer);
    transaction(b, kTypeSetup, [&] {
        b.Pre();
        b.Token(kSetup, 6, 0, kLow);
        b.Pre();
        b.Data(kData0, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x08, 0x00}, kLow);
        b.Handshake(kAck, kLow);
    }, -1, control);
    transaction(b, kTypeIn, [&] {
        b.Pre();
        b.Token(kIn, 6, 0, kLow);
        b.Data(kData1, slice(device, 0, 8), kLow);
        b.Pre();
        b.Handshake(kAck, kLow);
    }, -1, control);
    // A low-speed data packet over its speed's largest payload, after a PRE
    // without a token: each stands alone.
    b.Pre();
    b.Packet(DataBytes(kData0, bytesFrom(1, 9)), kLow, {}, kErrTooBig);
    fs.Next();

    // A token cut after one byte and a handshake with a stray byte: by their
    // PIDs an IN answered by an ACK.
    transaction(b, kTypeIn, [&] {
        b.Packet({kIn, 0x05}, kFull, {}, kErrTruncated);
        b.Wait(500);
        b.Packet({kAck, 0x00}, kFull, {}, kErrTooBig);
    });
    fs.Next();

    // Suspend, then resume from the host.
    b.Wait(3 * kMs);
    b.Event(kKindSuspend, 0, kFull, 5 * kMs, false);
    b.Event(kKindResume, 0, kFull, 20 * kMs);
    FullSpeedFrames fs2(b, 0x12B);
    transaction(b, kTypeSofRun, [&] {
        fs2.Next();
        fs2.Next();
    });

    // --- port 1: reset into high speed ---------------------------------------------------
    b.Wait(kMs);
    resetIntoHighSpeed(b);
    HighSpeedFrames hs(b, 0x200);
    hs.Next();

    // Bulk OUT with PING and NYET (address 9, endpoint 2).
    SPacketOptions trailer3;
    trailer3.trailer = 3;
    transaction(b, kTypePing, [&] {
        b.Token(kPing, 9, 2, kHigh);
        b.Handshake(kAck, kHigh, trailer3);
    });
    transaction(b, kTypeOut, [&] {
        b.Token(kOut, 9, 2, kHigh);
        SPacketOptions open;
        open.trailer = 2;
        open.closeTrailer = false;
        b.Data(kData0, bytesFrom(2, 512), kHigh, open);
        b.Handshake(kNyet, kHigh);
    });
    hs.Next();
    transaction(b, kTypePing, [&] {
        b.Token(kPing, 9, 2, kHigh);
        b.Handshake(kNak, kHigh);
    });
    hs.Next();
    transaction(b, kTypePing, [&] {
        b.Token(kPing, 9, 2, kHigh);
        b.Handshake(kAck, kHigh);
    });
    transaction(b, kTypeOut, [&] {
        b.Token(kOut, 9, 2, kHigh);
        SPacketOptions o;
        o.trailer = 5;
        b.Data(kData1, bytesFrom(3, 512), kHigh, o);
        b.Handshake(kAck, kHigh);
    });
    hs.Next();

    // Split transactions through the hub (address 1, port 2) to a
    // full-speed device (address 7): a bulk IN, start then completes, the
    // first answered NYET; one split transaction with SOFs between.
    splitBulkIn(b, hs, bytesFrom(4, 16));
    hs.Next();
    // An isochronous OUT in three parts: begin, middle, end; one split
    // transaction.
    const int isoOut = b.ExpectSplit(kSplitIsoOut);
    const std::vector<BYTE> iso = bytesFrom(5, 416);
    const int se[3][2] = {{1, 0}, {0, 0}, {0, 1}};
    size_t at = 0;
    for (int part = 0; part < 3; ++part) {
        const size_t n = part < 2 ? 188 : iso.size() - 376;
        transaction(b, kTypeIsoOutStart, [&] {
            b.Split(1, false, 2, se[part][0], se[part][1], 1);
            b.Token(kOut, 7, 3, kHigh);
            b.Data(kData0, slice(iso, at, n), kHigh);
        }, isoOut);
        at += n;
        hs.Next();
    }
    // An interrupt IN NAKed by the device, its handshake with an open
    // trailer run followed directly by the next SOF.
    transaction(b, kTypeIn, [&] {
        b.Token(kIn, 9, 1, kHigh);
        SPacketOptions o;
        o.trailer = 4;
        o.closeTrailer = false;
        o.idleAfter = false;
        b.Handshake(kNak, kHigh, o);
    });
    hs.Next();

    // The bulk IN endpoint polled in the following microframes.
    for (int i = 0; i < 8; ++i) {
        transaction(b, kTypeIn, [&] {
            b.Token(kIn, 9, 1, kHigh, trailer3);
            b.Handshake(kNak, kHigh);
        });
        hs.Next();
    }

    // A last reset and a disconnect.
    b.Wait(kMs);
    b.Event(kKindReset, 0, kHigh, 12 * kMs);
    b.Event(kKindDisconnect, 0, kFull, 3000);

    // --- port 2: a second high-speed link ------------------------------------------------
    b.SetPort(2);
    b.AdvanceTo(40 * kMs);
    HighSpeedFrames hs2(b, 0x40);
    hs2.Next();
    transaction(b, kTypeIn, [&] {
        b.Token(kIn, 3, 1, kHigh);
        SPacketOptions o;
        o.trailer = 200;  // within port 2's limit of 255
        b.Data(kData1, bytesFrom(6, 64), kHigh, o);
        b.Handshake(kAck, kHigh);
    });
    hs2.Next();
    transaction(b, kTypeIn, [&] {
        b.Token(kIn, 3, 1, kHigh);
        b.Handshake(kNak, kHigh);
    });
    // Keep-alives one after another: a run.
    transaction(b, kTypeKeepAliveRun, [&] {
        for (int i = 0; i < 3; ++i)
            b.Event(kKindKeepAlive, 0, kLow, 100);
    });
    hs2.Next();

    b.Finish();
}

void ScriptTraffic(CCaptureBuilder& b, size_t maxRecords, unsigned seed)
{
    b.SetPort(1);
    const std::vector<BYTE> payload512 = bytesFrom(seed, 512);
    const std::vector<BYTE> payload64 = bytesFrom(seed + 1, 64);
    const std::vector<BYTE> setup = {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00};
    // The largest block below writes about 1100 records.
    constexpr size_t kBlockRecords = 1200;
    int frame = static_cast<int>(seed & 0x7FF);
    std::uint32_t x = seed * 2654435761u + 7;
    while (b.Records(1).size() + kBlockRecords <= maxRecords) {
        x = x * 1664525u + 1013904223u;
        switch ((x >> 24) % 8) {
        case 0:  // a full-speed frame with a short control read
            b.Sof(frame, kFull);
            b.Token(kSetup, 3, 0, kFull);
            b.Data(kData0, setup, kFull);
            b.Handshake(kAck, kFull);
            b.Token(kIn, 3, 0, kFull);
            b.Data(kData1, std::vector<BYTE>(payload64.begin(), payload64.begin() + 8), kFull);
            b.Handshake(kAck, kFull);
            break;
        case 1:
        case 2:  // high-speed bulk OUT with PING and NYET
            b.Sof(frame, kHigh);
            b.Token(kPing, 9, 2, kHigh);
            b.Handshake(kAck, kHigh);
            b.Token(kOut, 9, 2, kHigh);
            b.Data(kData0, payload512, kHigh);
            b.Handshake(kNyet, kHigh);
            break;
        case 3:
        case 4: {  // high-speed bulk IN with trailers
            SPacketOptions t;
            t.trailer = 3;
            b.Sof(frame, kHigh);
            b.Token(kIn, 9, 1, kHigh);
            b.Data(kData1, payload512, kHigh, t);
            b.Handshake(kAck, kHigh);
            b.Token(kIn, 9, 1, kHigh);
            b.Handshake(kNak, kHigh, t);
            break;
        }
        case 5:  // a split interrupt IN
            b.Split(1, false, 2, 0, 0, 3);
            b.Token(kIn, 7, 1, kHigh);
            b.Split(1, true, 2, 0, 0, 3);
            b.Token(kIn, 7, 1, kHigh);
            b.Data(kData0, std::vector<BYTE>(payload64.begin(), payload64.begin() + 8), kHigh);
            break;
        case 6:  // SOFs only
            b.Sof(frame, kHigh);
            b.Sof(frame, kHigh);
            break;
        default:  // an isochronous OUT and an event
            b.Token(kOut, 9, 3, kHigh);
            b.Data(kData0, payload64, kHigh);
            b.Event(kKindKeepAlive, 0, kLow, 100);
            break;
        }
        frame = (frame + 1) & 0x7FF;
        b.Wait(50);
    }
    b.Finish();
}

void ScriptFullSpeedTraffic(CCaptureBuilder& b, size_t maxRecords, unsigned seed)
{
    b.SetPort(1);
    const std::vector<BYTE> payload64 = bytesFrom(seed, 64);
    const std::vector<BYTE> getStatus = {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00};
    // A frame writes at most about 1000 records.
    constexpr size_t kFrameRecords = 1100;
    FullSpeedFrames frames(b, static_cast<int>(seed & 0x7FF));
    std::uint32_t x = seed * 2654435761u + 11;
    BYTE toggle = kData0;
    for (unsigned n = 0; b.Records(1).size() + kFrameRecords <= maxRecords; ++n) {
        frames.Next();
        x = x * 1664525u + 1013904223u;
        // Firmware blocks going out: one 64-byte packet a frame, now and
        // then NAKed while the device writes its flash.
        if ((x >> 28) == 0) {
            b.Transaction(kOut, 4, 2, toggle, payload64, kNak, kFull);
        } else {
            b.Transaction(kOut, 4, 2, toggle, payload64, kAck, kFull);
            toggle = toggle == kData0 ? kData1 : kData0;
        }
        if (n % 32 == 5) {  // the host asks the device's status
            b.Transaction(kSetup, 4, 0, kData0, getStatus, kAck, kFull);
            b.Transaction(kIn, 4, 0, kData1, {0x01, 0x00}, kAck, kFull);
            b.Transaction(kOut, 4, 0, kData1, {}, kAck, kFull);
        }
        if (n % 8 == 3) {  // a keyboard behind a hub
            b.Pre();
            b.Token(kIn, 6, 1, kLow);
            b.Handshake(kNak, kLow);
        }
        // The rest of the frame: the host polls the device's status and
        // interrupt endpoints, which have nothing to say.
        const unsigned polls = 80 + ((x >> 20) & 31);
        for (unsigned i = 0; i < polls; ++i)
            b.Transaction(kIn, 4, (i & 1) ? 1 : 3, kNak, kFull);
    }
    b.Finish();
}

void ScriptHubTraffic(CCaptureBuilder& b, size_t maxRecords, unsigned seed, bool stall)
{
    b.SetPort(1);
    constexpr int kHub = 1, kDisk = 3, kMouse = 5, kKeyboard = 6, kHeadset = 7;
    constexpr int kHubPort = 2;
    constexpr int kEtIso = 1, kEtInterrupt = 3, kEtControl = 0;
    const std::vector<BYTE> getDescriptor = {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00};
    const std::vector<BYTE> commandBlock = bytesFrom(seed, 31);
    const std::vector<BYTE> samples = bytesFrom(seed + 7, 8);
    // A microframe writes at most about 400 records.
    constexpr size_t kMicroframeRecords = 420;
    HighSpeedFrames frames(b, static_cast<int>(seed & 0x7FF));
    std::uint32_t x = seed * 2246822519u + 11;
    BYTE diskToggle = kData0;
    for (unsigned n = 0; b.Records(1).size() + kMicroframeRecords <= maxRecords; ++n) {
        frames.Next();
        x = x * 1664525u + 1013904223u;
        const unsigned micro = n & 7;
        // The mouse is polled once a millisecond: start split, then complete
        // splits answered NYET until its report (or NAK) comes.
        if (micro == 0) {
            b.Split(kHub, false, kHubPort, 0, 0, kEtInterrupt);
            b.Transaction(kIn, kMouse, 1, kNoPid, kHigh);
        } else if (micro == 2 || micro == 3) {
            b.Split(kHub, true, kHubPort, 0, 0, kEtInterrupt);
            if (micro == 2 && (x >> 28) < 12) {
                b.Transaction(kIn, kMouse, 1, kNyet, kHigh);
            } else if ((x >> 27) & 1) {
                b.Transaction(kIn, kMouse, 1, (x & 1) ? kData1 : kData0,
                              {static_cast<BYTE>(x >> 8), static_cast<BYTE>(x >> 16), 0, 0}, kNoPid, kHigh);
            } else {
                b.Transaction(kIn, kMouse, 1, kNak, kHigh);
            }
        }
        // The keyboard every eighth millisecond, nearly always NAK.
        if (micro == 4 && ((n >> 3) & 7) == 1) {
            b.Split(kHub, false, kHubPort, 0, 0, kEtInterrupt);
            b.Transaction(kIn, kKeyboard, 1, kNoPid, kHigh);
            b.Split(kHub, true, kHubPort, 0, 0, kEtInterrupt);
            b.Transaction(kIn, kKeyboard, 1, kNak, kHigh);
        }
        // The headset's samples go out once a millisecond, unanswered.
        if (micro == 1) {
            b.Split(kHub, false, kHubPort, 1, 1, kEtIso);
            b.Transaction(kOut, kHeadset, 2, kData0, samples, kNoPid, kHigh);
        }
        // The disk: bulk IN polled (mostly NAK, now and then a short status),
        // a command block after a PING now and then.
        switch ((x >> 24) % 20) {
        case 0:
            b.Transaction(kPing, kDisk, 2, kAck, kHigh);
            b.Transaction(kOut, kDisk, 2, diskToggle, commandBlock, kAck, kHigh);
            diskToggle = diskToggle == kData0 ? kData1 : kData0;
            break;
        case 1:
            b.Transaction(kIn, kDisk, 1, kData1, {0x55, 0x53, 0x42, 0x53, static_cast<BYTE>(x), 0, 0, 0}, kAck,
                          kHigh);
            break;
        case 2:
        case 3:
            b.Transaction(kPing, kDisk, 2, kNak, kHigh);
            break;
        default:
            for (unsigned i = 0; i < 1 + ((x >> 16) & 3); ++i)
                b.Transaction(kIn, kDisk, 1, kNak, kHigh);
            break;
        }
        // Now and then a control read: of the hub at high speed, or of the
        // mouse through the hub's transaction translator.
        if (n % 97 == 41) {
            b.Transaction(kSetup, kHub, 0, kData0, getDescriptor, kAck, kHigh);
            b.Transaction(kIn, kHub, 0, kData1, {0x12, 0x01, 0x00, 0x02, 0x09, 0x00, 0x01, 0x40}, kAck, kHigh);
            b.Transaction(kOut, kHub, 0, kData1, {}, kAck, kHigh);
        } else if (n % 211 == 100) {
            b.Split(kHub, false, kHubPort, 0, 0, kEtControl);
            b.Transaction(kSetup, kMouse, 0, kData0, getDescriptor, kAck, kHigh);
            b.Split(kHub, true, kHubPort, 0, 0, kEtControl);
            b.Transaction(kSetup, kMouse, 0, kAck, kHigh);
            b.Split(kHub, false, kHubPort, 0, 0, kEtControl);
            b.Transaction(kIn, kMouse, 0, kNoPid, kHigh);
            b.Split(kHub, true, kHubPort, 0, 0, kEtControl);
            b.Transaction(kIn, kMouse, 0, kData1, {0x12, 0x01, 0x10, 0x01, 0x00, 0x00, 0x00, 0x08}, kNoPid, kHigh);
            b.Split(kHub, false, kHubPort, 0, 0, kEtControl);
            b.Transaction(kOut, kMouse, 0, kData1, {}, kAck, kHigh);
            b.Split(kHub, true, kHubPort, 0, 0, kEtControl);
            b.Transaction(kOut, kMouse, 0, kAck, kHigh);
        }
        if (stall && b.Records(1).size() > maxRecords / 2) {
            b.Transaction(kIn, 0x2A, 1, kStall, kHigh);
            b.Transaction(kOut, kMouse, 2, kData0, {0x5E, 0xA7, 0xC4, 0x11}, kAck, kHigh);
            stall = false;
        }
    }
    b.Finish();
}

} // namespace capture_test
