// The protocol checks of a transaction: its packet sequence and the gaps
// between the packets' start times, judged by type and speed against the
// USB rules. They give the transaction-level error codes 32 to 38 of the
// error numbering that packets (below 32), splits (39 to 42) and transfers
// (43 to 47) share.
#include "app/model/ProtocolErrorTexts.h"
#include "app/model/USBTransaction.h"

namespace {

constexpr int kInvalidIdle = 32;
constexpr int kTimeout = 33;
constexpr int kData0NotFound = 34;
constexpr int kAckNotFound = 35;
constexpr int kPayloadError = 36;
constexpr int kData01NotFound = 37;
constexpr int kHandshakeNotFound = 38;

// Gap limits in seconds: the idle and turnaround times each gap of a
// transaction is held against. The digits are kept exactly as written here
// (166.6 ns is 1.666e-07, not a sixth of a microsecond): a gap lying at a
// limit is judged by these exact values.
constexpr double kLimit16ns = 1.66666e-08;
constexpr double kLimit183ns = 1.833333e-07;
constexpr double kLimit166ns = 1.666e-07;
constexpr double kLimit1330ns = 1.33e-06;
constexpr double kTimeoutLimit = 100.0;

// Collects the codes of one transaction.
class CChecker
{
public:
    CChecker(const CUSBTransaction& t, WORD* codes, WORD& count) : m_t(t), m_codes(codes), m_count(count)
    {
        m_count = 0;
    }

    void add(int code) { m_codes[m_count++] = static_cast<WORD>(code); }

    // 32 when the gap between the starts of packets i and j is positive and
    // below the limit; with bTimeout 33 when it exceeds the timeout limit.
    // A missing packet gives -1.0, which triggers neither.
    void gap(int i, int j, double limit, bool bTimeout)
    {
        const double g = m_t.GetPacketGap(i, j);
        if (g > 0.0 && g < limit)
            add(kInvalidIdle);
        else if (bTimeout && g > kTimeoutLimit)
            add(kTimeout);
    }

    int count() const { return m_t.GetPacketCount(); }
    const CUSBPacket* packet(int i) const { return m_t.GetPacketAt(i); }
    int pid(int i) const
    {
        const CUSBPacket* p = packet(i);
        return p && p->IsPacket() ? p->GetPid() : -1;
    }
    bool has(int pidValue, bool bDeviceOnly = false) const { return m_t.FindPid(pidValue, bDeviceOnly) >= 0; }
    // Fewer than 2 packets, or no second packet.
    bool tooShort() const { return count() < 2 || !packet(1); }
    int payloadLength(int i) const
    {
        const CUSBPacket* p = packet(i);
        return p ? p->GetPayloadByteCount() : 0;
    }
    bool isData01(int i) const { return pid(i) == CUSBPacket::PidData0 || pid(i) == CUSBPacket::PidData1; }
    bool isAckNakStall(int i) const
    {
        const int p = pid(i);
        return p == CUSBPacket::PidAck || p == CUSBPacket::PidNak || p == CUSBPacket::PidStall;
    }
    // No DATA0, no DATA1, no NAK and no STALL from the device.
    bool noInAnswer() const
    {
        return !has(CUSBPacket::PidData0) && !has(CUSBPacket::PidData1) && !has(CUSBPacket::PidNak, true) &&
               !has(CUSBPacket::PidStall, true);
    }

    // code when packet i is there but is not what it must be.
    void answerAt(int i, BOOL (*isExpected)(const CUSBPacket*), int code)
    {
        if (count() > i && packet(i) && !isExpected(packet(i)))
            add(code);
    }

    // The gap after an OUT token, its DATA0/1 and the gap to the handshake.
    void outData()
    {
        gap(0, 1, kLimit166ns, true);
        if (!isData01(1))
            add(kData01NotFound);
        gap(1, 2, kLimit1330ns, true);
    }

    // A low-speed SETUP from its token: the gap after it, a DATA0 of eight
    // bytes at data (when there), the gap to the handshake and an ACK after
    // the data.
    void lowSpeedSetup(int token, int data)
    {
        gap(token, token + 1, kLimit166ns, true);
        if (count() > data && packet(data)) {
            if (pid(data) != CUSBPacket::PidData0)
                add(kData0NotFound);
            if (payloadLength(data) != 8)
                add(kPayloadError);
        }
        gap(data, data + 1, kLimit1330ns, true);
        if (count() > data + 1 && pid(data + 1) != CUSBPacket::PidAck)
            add(kAckNotFound);
    }

    // An IN, OUT or SETUP transaction without a second packet: only its
    // data packet is reported missing (DATA0 for SETUP, DATA0/1 else), at
    // every speed. TRUE when so.
    bool missingAnswer(int type)
    {
        if (!tooShort())
            return false;
        switch (type) {
        case CUSBTransaction::TypeAsyncIn:
        case CUSBTransaction::TypeAsyncOut:
            add(kData01NotFound);
            return true;
        case CUSBTransaction::TypeSetup:
            add(kData0NotFound);
            return true;
        default:
            return false;
        }
    }

    void fullSpeed(int type);
    void lowSpeed(int type);
    void lowSpeedPreamble(int type);
    void highSpeed(int type);

private:
    const CUSBTransaction& m_t;
    WORD* m_codes;
    WORD& m_count;
};

void CChecker::fullSpeed(int type)
{
    if (missingAnswer(type))
        return;
    switch (type) {
    case CUSBTransaction::TypeAsyncIn:
        gap(0, 1, kLimit166ns, false);
        if (noInAnswer())
            add(kData01NotFound);
        if (count() >= 3 && packet(1) && packet(2) && !IsHandshakePacket(packet(1)))
            gap(1, 2, kLimit1330ns, true);
        break;
    case CUSBTransaction::TypeAsyncOut:
        outData();
        break;
    case CUSBTransaction::TypeSetup: {
        gap(0, 1, kLimit166ns, true);
        const int data0 = m_t.FindPid(CUSBPacket::PidData0, FALSE);
        if (data0 < 0)
            add(kData0NotFound);
        else if (payloadLength(data0) != 8)
            add(kPayloadError);
        gap(1, 2, kLimit166ns, true);
        if (has(CUSBPacket::PidAck, true))
            return;
        if (has(CUSBPacket::PidNak) || has(CUSBPacket::PidStall))
            add(kAckNotFound);
        break;
    }
    default:
        break;
    }
}

void CChecker::lowSpeed(int type)
{
    if (missingAnswer(type))
        return;
    if (pid(0) == CUSBPacket::PidPre) {
        lowSpeedPreamble(type);
        return;
    }
    switch (type) {
    case CUSBTransaction::TypeAsyncIn:
        gap(0, 1, kLimit1330ns, true);
        if (noInAnswer())
            add(kData01NotFound);
        gap(1, 2, kLimit1330ns, true);
        break;
    case CUSBTransaction::TypeAsyncOut:
        outData();
        if (count() >= 3 && packet(2) && !isAckNakStall(2))
            add(kHandshakeNotFound);
        break;
    case CUSBTransaction::TypeSetup:
        // The answer after missingAnswer() holds a second packet.
        lowSpeedSetup(0, 1);
        break;
    default:
        break;
    }
}

// Low-speed traffic behind a full-speed preamble: the PRE packets shift the
// packets that are checked.
void CChecker::lowSpeedPreamble(int type)
{
    switch (type) {
    case CUSBTransaction::TypeAsyncIn:
        gap(1, 2, kLimit1330ns, false);
        if (noInAnswer())
            add(kData01NotFound);
        gap(2, 3, kLimit1330ns, true);
        break;
    case CUSBTransaction::TypeAsyncOut:
        gap(1, 2, kLimit166ns, true);
        if (count() > 3 && packet(3) && !isData01(3))
            add(kData01NotFound);
        gap(3, 4, kLimit1330ns, true);
        if (count() >= 4 && !has(CUSBPacket::PidAck) && !has(CUSBPacket::PidNak) && !has(CUSBPacket::PidStall))
            add(kHandshakeNotFound);
        break;
    case CUSBTransaction::TypeSetup:
        lowSpeedSetup(1, 3);
        break;
    default:
        break;
    }
}

// The high-speed split transactions that are judged alike: the gap from
// the split token to the token (183 ns), the gap from the token to the next
// packet (not judged without a limit), and the packet that must be a
// handshake or a data packet (none: -1).
struct SSplitTransactionCheck
{
    int type;
    double tokenGap;
    int answer;
    bool handshake;
};

constexpr SSplitTransactionCheck kSplitTransactionChecks[] = {
    {CUSBTransaction::TypeBulkInSSplit, kLimit16ns, 2, true},
    {CUSBTransaction::TypeBulkOutSSplit, kLimit183ns, 3, true},
    {CUSBTransaction::TypeIsoInSSplit, 0.0, -1, false},
    {CUSBTransaction::TypeIntInSSplit, 0.0, -1, false},
    {CUSBTransaction::TypeIsoOutSSplit, kLimit183ns, 2, false},
    {CUSBTransaction::TypeIntOutSSplit, kLimit183ns, 2, false},
    {CUSBTransaction::TypeBulkOutCSplit, kLimit16ns, 2, true},
    {CUSBTransaction::TypeSetupCSplit, kLimit16ns, 2, true},
    {CUSBTransaction::TypeIsoInCSplit, kLimit16ns, 2, false},
    // The complete split of an interrupt OUT ends with the device's
    // handshake, as that of a bulk OUT does.
    {CUSBTransaction::TypeIntOutCSplit, kLimit183ns, 2, true},
};

void CChecker::highSpeed(int type)
{
    if (missingAnswer(type))
        return;
    for (const SSplitTransactionCheck& split : kSplitTransactionChecks) {
        if (split.type != type)
            continue;
        gap(0, 1, kLimit183ns, true);
        if (split.tokenGap > 0.0)
            gap(1, 2, split.tokenGap, true);
        if (split.answer >= 0) {
            if (split.handshake)
                answerAt(split.answer, IsHandshakePacket, kHandshakeNotFound);
            else
                answerAt(split.answer, IsDataPacket, kData01NotFound);
        }
        return;
    }
    switch (type) {
    case CUSBTransaction::TypeAsyncIn:
        gap(0, 1, kLimit16ns, true);
        if (!has(CUSBPacket::PidData0) && !has(CUSBPacket::PidData1) && !has(CUSBPacket::PidData2) &&
            !has(CUSBPacket::PidMData) && !has(CUSBPacket::PidNak) && !has(CUSBPacket::PidNyet) &&
            !has(CUSBPacket::PidStall) && !has(CUSBPacket::PidPre))
            add(kData01NotFound);
        gap(1, 2, kLimit16ns, true);
        break;
    case CUSBTransaction::TypeAsyncOut:
        gap(0, 1, kLimit183ns, true);
        if (!IsDataPacket(packet(1)))
            add(kData01NotFound);
        gap(1, 2, kLimit16ns, true);
        break;
    case CUSBTransaction::TypeSetup:
        gap(0, 1, kLimit183ns, true);
        if (pid(1) != CUSBPacket::PidData0)
            add(kData0NotFound);
        gap(1, 2, kLimit16ns, true);
        if (count() >= 3 && pid(2) != CUSBPacket::PidAck)
            add(kHandshakeNotFound);
        break;
    case CUSBTransaction::TypePing:
        gap(0, 1, kLimit16ns, true);
        break;
    case CUSBTransaction::TypeSetupSSplit:
        gap(0, 1, kLimit183ns, true);
        gap(1, 2, kLimit183ns, true);
        if (count() < 3 || !packet(2) || pid(2) != CUSBPacket::PidData0)
            add(kData0NotFound);
        gap(2, 3, kLimit16ns, true);
        answerAt(3, IsHandshakePacket, kHandshakeNotFound);
        break;
    case CUSBTransaction::TypeBulkInCSplit:
    case CUSBTransaction::TypeIntInCSplit: {
        gap(0, 1, kLimit183ns, true);
        gap(1, 2, kLimit16ns, true);
        const int handshake = m_t.GetHandshakePid() & 0xFF;
        if (count() >= 3 && packet(2) && handshake != CUSBPacket::PidNak && handshake != CUSBPacket::PidNyet &&
            handshake != CUSBPacket::PidStall && !IsDataPacket(packet(2)))
            add(kData01NotFound);
        break;
    }
    default:
        break;
    }
}

} // namespace

void CUSBTransaction::GetErrorCodes(WORD* codes, WORD& count) const
{
    CChecker checker(*this, codes, count);
    switch (GetSpeed()) {
    case CUSBPacket::SpeedFull:
        checker.fullSpeed(m_nType);
        break;
    case CUSBPacket::SpeedLow:
        checker.lowSpeed(m_nType);
        break;
    case CUSBPacket::SpeedHigh:
        checker.highSpeed(m_nType);
        break;
    default:
        break;
    }
}

const char* CUSBTransaction::GetErrorName(int code)
{
    return ProtocolErrorName(ErrorLevel::Transaction, code);
}

const char* CUSBTransaction::GetErrorDescription(int code)
{
    return ProtocolErrorDescription(ErrorLevel::Transaction, code);
}
