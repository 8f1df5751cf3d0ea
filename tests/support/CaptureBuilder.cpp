/*
 * Turns scripted bus traffic into 64-bit port records, an error word beside each, and the items a
 * decoder should read back. Helpers such as TokenBytes supply the bytes for Packet; Packet and
 * Event turn the port's clock into record stamps, first calling follow so that an item written
 * without an idle record takes its end from the next one, then passing their item to addItem.
 * SetPort picks the clock and records in use, while the trigger flag and the open transaction are
 * shared by both ports. Finish must run before items and grouping are compared; Install and the
 * pcap writers only copy out.
 */
#include "support/CaptureBuilder.h"

#include "app/hardware/MemoryImages.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace capture_test {

namespace {

// --- the bus model ----------------------------------------------------------------

// Ticks from a packet's start to the stamp of its PID record (sync and PID
// on the bus), per speed code.
constexpr LONGLONG kPidLatency[3] = {5, 77, 620};
// Ticks of one byte on the bus: 8 bits of 1/8, 5 and 40 ticks.
constexpr LONGLONG kByteTicks[3] = {1, 40, 320};
// Ticks of the sync field before the PID.
constexpr LONGLONG kSyncTicks[3] = {4, 40, 320};
// Ticks of an end of packet on the bus: 8 high-speed bits; two bits of SE0
// and one of J at full and low speed.
constexpr LONGLONG kEopTicks[3] = {1, 15, 120};
// The stamp of an end mark lags the start of the EOP by these ticks.
constexpr LONGLONG kMarkLatency[3] = {1, 7, 56};
// The EOP length given to a full- or low-speed packet whose end mark is the
// last record of a memory.
constexpr LONGLONG kLastEop[3] = {0, 40, 320};

// The lag of an idle record behind the end of the item before it, by the
// idle record's speed, the item's event code (a packet: the kind of its
// last record) and the item's speed.
LONGLONG idleLatency(int speed, int code, int otherSpeed)
{
    // High-speed idle records have their own short table; full and low speed share the switch
    // below, where an unlisted code lags 0 ticks.
    if (speed == kHigh) {
        if (code == 4)
            return 3;
        if (code == 5 || code == 13)
            return 4;
        return 0;
    }
    switch (code) {
    case 0:
    case 11:
        return 122;
    case 1:
    case 5:
    case 9:
    case 13:
        return 4;
    // The one case that looks at the item's speed: 65 ticks behind a full- or low-speed item, 0
    // behind a high-speed one.
    case 2:
        return otherSpeed != 0 ? 65 : 0;
    case 4:
    case 6:
        return 7;
    case 12:
        return 12;
    default:
        return 0;
    }
}

// The lag of an event record behind the event's start on the bus.
LONGLONG eventLatency(int code, int speed)
{
    // Any speed other than kHigh and kFull, kUnknown included, takes the third, low-speed value.
    auto bySpeed = [speed](LONGLONG h, LONGLONG f, LONGLONG l) { return speed == kHigh ? h : speed == kFull ? f : l; };
    switch (code) {
    case 4:
        return bySpeed(77, 77, 619);
    case 6:
        return bySpeed(198888, 1152, 1152);
    case 11:
        return 400;
    case 12:
        return bySpeed(16, 16, 86);
    // A negative lag puts the stamp before the start: an event starting at tick 1000 is stamped
    // 969.
    case 15:
        return -31;
    case 20:
        return bySpeed(16320, 408, 51);
    case 21:
        return bySpeed(32640, 816, 102);
    case 26:
    case 27:
    case 28:
        return 480;
    default:
        return 0;
    }
}

// The event code the board's kind and sub-code stand for.
int eventCodeOf(int kind, int sub)
{
    // Sub-codes are compared whole, not tested as bit masks: kind 7 with sub 2 gives 27, but with
    // sub 3 it stays 7.
    switch (kind) {
    case 3:
        return sub == 1 ? 17 : sub == 2 ? 18 : sub == 4 ? 19 : 3;
    case 7:
        return sub == 1 ? 26 : sub == 2 ? 27 : sub == 4 ? 28 : 7;
    case 8:
        return sub == 1 ? 22 : sub == 2 ? 23 : sub == 4 ? 24 : sub == 8 ? 25 : 8;
    case 14:
        return (sub == 1 || sub == 4) ? 20 : sub == 2 ? 21 : 14;
    default:
        return kind;
    }
}

// Appends the low bytes of v, least significant first, whatever the host's byte order: 0x1234 in 2
// bytes goes out as 34 12. More than 8 bytes would shift past the width of v.
void putLE(std::vector<BYTE>& out, ULONGLONG v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

} // namespace

// --- CRCs -------------------------------------------------------------------------------

BYTE UsbCrc5(const BYTE* data, size_t nBits)
{
    // Reflected CRC-5: polynomial x^5 + x^2 + 1 (0x05, reflected 0x14),
    // register preset to ones, result inverted.
    unsigned crc = 0x1F;
    for (size_t i = 0; i < nBits; ++i) {
        // Bits are taken from the low end of each byte up, the order in which USB sends them, so a
        // bit count that is not a multiple of 8 (11 for a token, 19 for a split) uses just the low
        // bits of the last byte.
        const unsigned bit = (data[i / 8] >> (i % 8)) & 1u;
        crc = ((crc ^ bit) & 1u) ? (crc >> 1) ^ 0x14u : crc >> 1;
    }
    return static_cast<BYTE>(crc ^ 0x1Fu);
}

BYTE UsbCrc5(DWORD value, int nBits)
{
    // Laying the value out low byte first makes bit i of the value the i-th bit the byte version
    // reads; nBits can be at most 32.
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 24)};
    return UsbCrc5(bytes, static_cast<size_t>(nBits));
}

WORD UsbCrc16(const BYTE* data, size_t n)
{
    // Reflected CRC-16: polynomial 0x8005 (reflected 0xA001), preset to
    // ones, result inverted.
    unsigned crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        // In the reflected form the whole byte goes into the low end of the register, and the
        // eight shifts then consume it lowest bit first.
        crc ^= data[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
    }
    return static_cast<WORD>(crc ^ 0xFFFFu);
}

// --- wire bytes -------------------------------------------------------------------------

std::vector<BYTE> TokenBytes(BYTE pid, int address, int endpoint)
{
    // Address in bits 0-6, endpoint in bits 7-10, CRC in bits 11-15. Address 0, endpoint 0 has CRC
    // 0x02, so the word is 0x1000 and the bytes after the PID are 00 10.
    const DWORD field = (static_cast<DWORD>(address) & 0x7F) | ((static_cast<DWORD>(endpoint) & 0x0F) << 7);
    const DWORD word = field | (static_cast<DWORD>(UsbCrc5(field, 11)) << 11);
    return {pid, static_cast<BYTE>(word), static_cast<BYTE>(word >> 8)};
}

std::vector<BYTE> SofBytes(int frame)
{
    const DWORD field = static_cast<DWORD>(frame) & 0x7FF;
    const DWORD word = field | (static_cast<DWORD>(UsbCrc5(field, 11)) << 11);
    return {kSof, static_cast<BYTE>(word), static_cast<BYTE>(word >> 8)};
}

std::vector<BYTE> DataBytes(BYTE pid, const std::vector<BYTE>& payload)
{
    std::vector<BYTE> out;
    out.reserve(payload.size() + 3);
    out.push_back(pid);
    out.insert(out.end(), payload.begin(), payload.end());
    // The CRC covers the payload but not the PID. With an empty payload the preset register is
    // inverted straight away, so the CRC bytes are 00 00.
    putLE(out, UsbCrc16(payload.data(), payload.size()), 2);
    return out;
}

std::vector<BYTE> SplitBytes(int hubAddress, bool complete, int hubPort, int s, int e, int et)
{
    // The 19 bits under the CRC: hub address 0-6, complete flag 7, port 8-14, s 15, e 16, et
    // 17-18. With the 5 CRC bits on top they fill exactly three bytes.
    const DWORD field = (static_cast<DWORD>(hubAddress) & 0x7F) | ((complete ? 1u : 0u) << 7) |
                        ((static_cast<DWORD>(hubPort) & 0x7F) << 8) | ((static_cast<DWORD>(s) & 1) << 15) |
                        ((static_cast<DWORD>(e) & 1) << 16) | ((static_cast<DWORD>(et) & 3) << 17);
    const DWORD word = field | (static_cast<DWORD>(UsbCrc5(field, 19)) << 19);
    std::vector<BYTE> out{kSplit};
    putLE(out, word, 3);
    return out;
}

// Packs low in bits 0-7, kind in 8-11, trigger in 12-15, the tick in 16-55 and second in 56-63.
// Kind 2, low 1, tick 5 gives 0x50201. The tick is cut to 40 bits, so a later stamp wraps instead
// of spilling into second.
ULONGLONG MakeRecord(int kind, BYTE low, LONGLONG tick, BYTE trigger, BYTE second)
{
    return static_cast<ULONGLONG>(low) | (static_cast<ULONGLONG>(kind & 0x0F) << 8) |
           (static_cast<ULONGLONG>(trigger & 0x0F) << 12) |
           ((static_cast<ULONGLONG>(tick) & 0xFFFFFFFFFFull) << 16) | (static_cast<ULONGLONG>(second) << 56);
}

BYTE LineSpeedBits(int speed)
{
    // kLow and kUnknown both give 0, so the bits alone cannot tell them apart.
    return speed == kHigh ? 3 : speed == kFull ? 1 : 0;
}

LONGLONG TicksToPs(LONGLONG ticks)
{
    // 10^12 / 60,000,000 = 50,000 / 3 picoseconds a tick, truncated.
    return ticks * 50000 / 3;
}

// --- the builder ------------------------------------------------------------------------------

CCaptureBuilder::CCaptureBuilder(LONGLONG startTick)
{
    m_ports[0].now = startTick;
    m_ports[1].now = startTick;
}

void CCaptureBuilder::SetPort(int p)
{
    // The port number less one indexes m_ports, so any other value has to be refused here.
    if (p != 1 && p != 2)
        throw std::invalid_argument("port must be 1 or 2");
    m_nPort = p;
}

LONGLONG CCaptureBuilder::Now() const
{
    return port().now;
}

void CCaptureBuilder::Wait(LONGLONG ticks)
{
    port().now += ticks;
}

void CCaptureBuilder::AdvanceTo(LONGLONG tick)
{
    // A tick already passed is ignored, so this call cannot turn the port's clock back.
    if (tick > port().now)
        port().now = tick;
}

void CCaptureBuilder::SetGap(LONGLONG highTicks, LONGLONG fullTicks, LONGLONG lowTicks)
{
    m_gap[kHigh] = highTicks;
    m_gap[kFull] = fullTicks;
    m_gap[kLow] = lowTicks;
}

LONGLONG CCaptureBuilder::gap(int speed) const
{
    return m_gap[speed];
}

DWORD CCaptureBuilder::append(ULONGLONG record, DWORD errors)
{
    SPort& p = port();
    p.records.push_back(record);
    // A word is pushed for every record, on port 2 a zero, so that records and errors keep the
    // same indices.
    p.errors.push_back(m_nPort == 1 ? errors : 0);
    return static_cast<DWORD>(p.records.size() - 1);
}

// Both Packet and Event call this before writing their own records. Only an item written without
// an idle record is pending; its end becomes the start of the next item on the bus, any gap
// between them included.
void CCaptureBuilder::follow(LONGLONG nextStamp, LONGLONG nextBusStart)
{
    SPort& p = port();
    if (p.pending < 0)
        return;
    SBuiltItem& item = p.items[static_cast<size_t>(p.pending)];
    const SEnd& end = p.ends[static_cast<size_t>(p.pending)];
    item.end = nextBusStart;
    switch (end.kind) {
    case EndKind::Mark:
    case EndKind::HighMark:
        // The next record's stamp less 4 ticks is taken as the end of the EOP, as Packet does with
        // an idle stamp. A full-speed handshake written at tick 60000 without idle has its EOP at
        // 60120; if another full-speed packet follows, stamped 60252, the length becomes 128.
        item.eop = nextStamp - 4 - end.eopStart;
        break;
    case EndKind::Trailer:
        item.eop = nextBusStart + 1 - end.eopStart;
        break;
    default:
        break;
    }
    p.pending = -1;
}

// Gives a pending item its end from its own records, as no later stamp exists. An unclosed run of
// 3 trailer records is stamped up to eopStart + 3, so its EOP is 4 ticks long and it ends at
// eopStart + 2.
void CCaptureBuilder::finishAtEnd(SBuiltItem& item, const SEnd& end)
{
    switch (end.kind) {
    case EndKind::Event:
        item.end = item.start;
        break;
    case EndKind::NoMark:
        item.eop = 0;
        item.end = end.lastStamp;
        break;
    case EndKind::Mark:
        item.eop = kLastEop[item.speed];
        item.end = end.eopStart + item.eop;
        break;
    case EndKind::HighMark:
        item.eop = 0;
        item.end = end.lastStamp - 1;
        break;
    case EndKind::Trailer:
        item.eop = end.lastStamp + 1 - end.eopStart;
        item.end = end.lastStamp - 1;
        break;
    // The EOP length was already fixed in Packet from the closing record, so only the end is set.
    case EndKind::ClosedTrailer:
        item.end = end.lastStamp - 1;
        break;
    }
}

void CCaptureBuilder::Finish()
{
    for (SPort& p : m_ports) {
        if (p.pending >= 0) {
            finishAtEnd(p.items[static_cast<size_t>(p.pending)], p.ends[static_cast<size_t>(p.pending)]);
            p.pending = -1;
        }
    }
    // A transaction still open is closed here without the error EndTransaction would raise for an
    // empty one.
    m_nOpen = -1;
    // Every item outside a declared transaction stands alone.
    for (int port = 1; port <= 2; ++port) {
        // Flags are kept per port because item indices start at 0 on each. The added transactions
        // come after all declared ones, port 1 before port 2, so the list is not in time order. A
        // second call finds every item taken and adds nothing.
        std::vector<bool> declared(Items(port).size(), false);
        for (const SExpectedTransaction& t : m_transactions)
            if (t.port == port)
                for (size_t item : t.items)
                    declared[item] = true;
        for (size_t i = 0; i < declared.size(); ++i) {
            if (declared[i])
                continue;
            SExpectedTransaction t;
            t.port = port;
            t.items.push_back(i);
            t.split = ExpectSplit(9);
            m_transactions.push_back(t);
        }
    }
}

int CCaptureBuilder::ExpectTransfer(int type)
{
    m_transfers.push_back({type});
    return static_cast<int>(m_transfers.size() - 1);
}

int CCaptureBuilder::ExpectSplit(int type, int transfer)
{
    // Without a transfer given, the split gets one of its own, so its index always refers to an
    // entry in m_transfers.
    if (transfer < 0)
        transfer = ExpectTransfer(4);
    m_splits.push_back({type, transfer});
    return static_cast<int>(m_splits.size() - 1);
}

void CCaptureBuilder::BeginTransaction(int type, int split, int transfer)
{
    if (m_nOpen >= 0)
        throw std::logic_error("a declared transaction is still open");
    SExpectedTransaction t;
    t.port = m_nPort;
    t.type = type;
    // A given split already belongs to a transfer, so the transfer argument counts only when a new
    // split is made.
    t.split = split >= 0 ? split : ExpectSplit(9, transfer);
    m_transactions.push_back(t);
    m_nOpen = static_cast<int>(m_transactions.size() - 1);
}

void CCaptureBuilder::EndTransaction()
{
    if (m_nOpen < 0 || m_transactions[static_cast<size_t>(m_nOpen)].items.empty())
        throw std::logic_error("no declared transaction with items is open");
    m_nOpen = -1;
}

// The item's records must be in place first, since the trigger time is read back from them. Items
// and ends are pushed together to stay parallel, and the index returned counts items on the
// current port only.
size_t CCaptureBuilder::addItem(SBuiltItem item, const SEnd& end, bool pending)
{
    SPort& p = port();
    item.port = m_nPort;
    // The board's trigger belongs to port 1, so a mark set while port 2 is written waits for the
    // next port-1 item.
    if (m_bTriggerNext && m_nPort == 1) {
        m_bTriggerNext = false;
        item.trigger = true;
        // Times count from the trigger record's own stamp.
        m_nBaseTime = static_cast<LONGLONG>((p.records[item.firstRecord] >> 16) & 0xFFFFFFFFFFull);
        m_nTriggerRecord = item.firstRecord;
    }
    p.items.push_back(std::move(item));
    p.ends.push_back(end);
    if (m_nOpen >= 0) {
        SExpectedTransaction& open = m_transactions[static_cast<size_t>(m_nOpen)];
        // The transaction keeps the port it was begun on, because its item indices mean nothing on
        // the other one.
        if (open.port != m_nPort)
            throw std::logic_error("a declared transaction spans two ports");
        open.items.push_back(p.items.size() - 1);
    }
    if (pending)
        p.pending = static_cast<ptrdiff_t>(p.items.size() - 1);
    return p.items.size() - 1;
}

size_t CCaptureBuilder::Packet(const std::vector<BYTE>& wire, int speed, const SPacketOptions& o, DWORD parserErrors)
{
    // The speed indexes the three-entry timing tables, so kUnknown is refused. An empty packet
    // would have no record for firstRecord to point to.
    if (wire.empty() || speed < kHigh || speed > kLow)
        throw std::invalid_argument("a packet needs bytes and a speed");
    SPort& p = port();
    const LONGLONG start = p.now + gap(speed);
    const LONGLONG firstStamp = start + kPidLatency[speed];
    // Has to come before any record or item of this packet is added: it closes the previous item
    // with this packet's first stamp and bus start.
    follow(firstStamp, start);

    SBuiltItem item;
    item.isPacket = true;
    item.wire = wire;
    item.busStart = start;
    item.start = start;
    item.firstRecord = static_cast<DWORD>(p.records.size());
    const size_t n = wire.size();
    LONGLONG stamp = firstStamp;
    for (size_t i = 0; i < n; ++i) {
        stamp = firstStamp + static_cast<LONGLONG>(i) * kByteTicks[speed];
        append(MakeRecord(kKindData, wire[i], stamp));
    }
    // The EOP begins after the sync field and all bytes. A full-speed handshake written at tick
    // 60000 with the default gap starts at 60040, is stamped 60117, reaches its EOP at 60120, has
    // its end mark at 60127 and leaves the bus at 60135.
    const LONGLONG eopStart = start + kSyncTicks[speed] + static_cast<LONGLONG>(n) * kByteTicks[speed];
    const int mark = o.endMark < 0 ? (speed == kHigh ? kKindHighEnd : speed == kFull ? kKindFullEnd : kKindLowEnd)
                                   : o.endMark;
    const int limit = m_nPort == 1 ? 127 : 255;
    if (o.trailer > limit)
        throw std::invalid_argument("trailer run past the port's limit: write it with AppendRaw");

    SEnd end;
    end.eopStart = eopStart;
    LONGLONG busEnd = eopStart;
    int code = 0;  // the kind of the packet's last record
    DWORD errors = m_nPort == 1 ? o.errors : 0;
    if (o.trailer > 0) {
        item.speed = kHigh;
        for (int j = 0; j < o.trailer; ++j) {
            // The low nibble counts the records and wraps after 16, so j = 17 gives 0xF1 again.
            const BYTE raw = static_cast<BYTE>(0xF0 | (j & 0x0F));
            stamp = eopStart + 1 + j;
            // The errors go on the packet's last record, which is the final trailer record only if
            // no closing record follows.
            const bool last = j == o.trailer - 1 && !o.closeTrailer;
            append(MakeRecord(kKindTrailer, raw, stamp), last ? o.errors : 0);
            item.trailer.push_back(raw);
        }
        if (o.closeTrailer) {
            stamp = eopStart + 1 + o.trailer;
            append(MakeRecord(kKindHighEnd, LineSpeedBits(kHigh), stamp), o.errors);
            item.trailer.push_back(LineSpeedBits(kHigh));
            end.kind = EndKind::ClosedTrailer;
            item.eop = stamp - eopStart;
            busEnd = stamp;
            code = kKindHighEnd;
        } else {
            end.kind = EndKind::Trailer;
            busEnd = stamp + 1;
            code = kKindTrailer;
        }
        // Trims the expected bytes, not the records: 127 trailer records plus the closing one make
        // 128 bytes, and the closing byte is dropped.
        if (item.trailer.size() > 127)
            item.trailer.resize(127);
    } else if (mark != 0) {
        stamp = eopStart + kMarkLatency[speed];
        append(MakeRecord(mark, LineSpeedBits(speed), stamp), o.errors);
        // The decoded speed follows the mark, not the speed argument, so a packet timed at full
        // speed but given a high-speed end mark is expected back as high speed.
        item.speed = mark == kKindHighEnd ? kHigh : mark == kKindFullEnd ? kFull : kLow;
        end.kind = mark == kKindHighEnd ? EndKind::HighMark : EndKind::Mark;
        busEnd = eopStart + kEopTicks[speed];
        item.eop = kEopTicks[speed];
        code = mark;
        if (mark == kKindHighEnd)
            item.trailer.push_back(LineSpeedBits(kHigh));
    } else {
        // No end mark: the last data record carries the errors. The decoder
        // cannot know the packet's speed, so it takes the first record's
        // stamp for its start.
        p.errors.back() |= errors;
        item.speed = kUnknown;
        item.start = firstStamp;
        end.kind = EndKind::NoMark;
        code = 0;
    }
    end.lastStamp = stamp;
    // Counted before the idle record is appended, which keeps that record out of the item.
    item.recordCount = static_cast<DWORD>(p.records.size()) - item.firstRecord;
    item.errors = errors | parserErrors;

    if (o.idleAfter) {
        // With an idle record everything is known at once, so the item is not left pending. For
        // the handshake above the idle stamp is 60135 + 4 = 60139 and the EOP 60139 - 4 - 60120 =
        // 15 ticks, the same as kEopTicks.
        const LONGLONG idleStamp = busEnd + idleLatency(speed, code, item.speed);
        append(MakeRecord(kKindIdle, LineSpeedBits(speed), idleStamp));
        item.end = busEnd;
        if (end.kind == EndKind::Mark || end.kind == EndKind::HighMark)
            item.eop = idleStamp - 4 - eopStart;
        else if (end.kind == EndKind::Trailer)
            item.eop = idleStamp + 1 - 4 - eopStart;
    }
    p.now = busEnd;
    return addItem(std::move(item), end, !o.idleAfter);
}

size_t CCaptureBuilder::Token(BYTE pid, int address, int endpoint, int speed, const SPacketOptions& o)
{
    return Packet(TokenBytes(pid, address, endpoint), speed, o);
}

size_t CCaptureBuilder::Sof(int frame, int speed, const SPacketOptions& o)
{
    return Packet(SofBytes(frame), speed, o);
}

size_t CCaptureBuilder::Data(BYTE pid, const std::vector<BYTE>& payload, int speed, const SPacketOptions& o)
{
    return Packet(DataBytes(pid, payload), speed, o);
}

size_t CCaptureBuilder::Handshake(BYTE pid, int speed, const SPacketOptions& o)
{
    return Packet({pid}, speed, o);
}

void CCaptureBuilder::Transaction(BYTE token, int address, int endpoint, BYTE dataPid,
                                  const std::vector<BYTE>& payload, BYTE handshake, int speed)
{
    Token(token, address, endpoint, speed);
    if (dataPid != kNoPid)
        Data(dataPid, payload, speed);
    if (handshake != kNoPid)
        Handshake(handshake, speed);
}

void CCaptureBuilder::Transaction(BYTE token, int address, int endpoint, BYTE handshake, int speed)
{
    Transaction(token, address, endpoint, kNoPid, {}, handshake, speed);
}

size_t CCaptureBuilder::Split(int hubAddress, bool complete, int hubPort, int s, int e, int et, const SPacketOptions& o)
{
    // Split tokens exist only at high speed, so the speed is not a parameter.
    return Packet(SplitBytes(hubAddress, complete, hubPort, s, e, et), kHigh, o);
}

size_t CCaptureBuilder::Pre()
{
    SPacketOptions o;
    // Left pending, the preamble takes its end from the low-speed packet after it. Written at tick
    // 60000 with default gaps, its EOP starts at 60120 and the next packet is stamped 61075, so
    // the expected length is 61075 - 4 - 60120 = 951 ticks.
    o.idleAfter = false;
    return Packet({kPre}, kFull, o);
}

size_t CCaptureBuilder::Event(int kind, int subCode, int speed, LONGLONG lengthTicks, bool idleAfter)
{
    SPort& p = port();
    const int code = eventCodeOf(kind, subCode);
    // Unlike a packet, an event starts at the current tick with no gap added.
    const LONGLONG start = p.now;
    const LONGLONG stamp = start + eventLatency(code, speed);
    follow(stamp, start);

    SBuiltItem item;
    item.isPacket = false;
    item.speed = speed;
    item.eventCode = code;
    item.busStart = start;
    item.start = start;
    // The low byte holds the sub-code above the two line-speed bits: sub 2 at high speed gives 8 |
    // 3 = 11.
    item.firstRecord = append(MakeRecord(kind, static_cast<BYTE>((subCode << 2) | LineSpeedBits(speed)), stamp));
    item.recordCount = 1;
    SEnd end;
    end.kind = EndKind::Event;
    end.lastStamp = stamp;
    const LONGLONG busEnd = start + lengthTicks;
    if (idleAfter) {
        append(MakeRecord(kKindIdle, LineSpeedBits(speed), busEnd + idleLatency(speed, code, speed)));
        item.end = busEnd;
    }
    p.now = busEnd;
    return addItem(std::move(item), end, !idleAfter);
}

// Adds no item, leaves the clock where it is and does not finish a pending item, which goes on
// waiting for the next packet or event.
void CCaptureBuilder::SkippedRecord(int kind, int subCode, int speed)
{
    append(MakeRecord(kind, static_cast<BYTE>((subCode << 2) | LineSpeedBits(speed)), port().now));
}

DWORD CCaptureBuilder::AppendRaw(const std::vector<ULONGLONG>& records)
{
    SPort& p = port();
    const DWORD first = static_cast<DWORD>(p.records.size());
    // Each raw record gets a zero error word. No items are made, so what a decoder should read
    // from them is not in Items.
    for (ULONGLONG r : records)
        append(r);
    return first;
}

const std::vector<ULONGLONG>& CCaptureBuilder::Records(int p) const
{
    return m_ports[p == 2 ? 1 : 0].records;
}

const std::vector<SBuiltItem>& CCaptureBuilder::Items(int p) const
{
    return m_ports[p == 2 ? 1 : 0].items;
}

// --- output --------------------------------------------------------------------------------------

bool CCaptureBuilder::Install(CSamplingRam& ram, int p, size_t first, size_t count) const
{
    const std::vector<ULONGLONG>& records = Records(p);
    if (first > records.size())
        return false;
    // The default count of SIZE_MAX becomes all records from first on; first equal to the size is
    // allowed and installs an empty image.
    count = std::min(count, records.size() - first);
    if (count > static_cast<size_t>(ram.GetDepth()) || !ram.Allocate())
        return false;
    BYTE* out = ram.GetBuffer();
    for (size_t i = 0; i < count; ++i)
        for (int b = 0; b < 8; ++b)
            out[i * 8 + b] = static_cast<BYTE>(records[first + i] >> (8 * b));
    ram.SetUsedBytes(static_cast<int>(count * 8));
    ram.SetBaseRecord(0);
    ram.SetTriggerRecord(-1);
    if (p == 1 && m_nTriggerRecord >= 0 && static_cast<size_t>(m_nTriggerRecord) >= first &&
        static_cast<size_t>(m_nTriggerRecord) < first + count) {
        // The board's trigger record may lie on the idle record before the
        // trigger item: the decoder moves on to the item.
        size_t trigger = static_cast<size_t>(m_nTriggerRecord);
        // With the trigger item at record 7 and an idle record at 6, the image's trigger is 6
        // while the trigger time stays the stamp of record 7. An idle record before first is
        // outside the image and is not used.
        if (trigger > first && ((records[trigger - 1] >> 8) & 0x0F) == kKindIdle)
            --trigger;
        ram.SetTriggerRecord(static_cast<int>(trigger - first));
        ram.SetTriggerTime(m_nBaseTime);
    }
    return true;
}

bool CCaptureBuilder::InstallErrors(CProtocolErrorRam& ram, size_t first, size_t count) const
{
    // The words run parallel to the port-1 records, so the same first and count as in Install give
    // a matching pair of images.
    const std::vector<DWORD>& words = m_ports[0].errors;
    if (first > words.size())
        return false;
    count = std::min(count, words.size() - first);
    if (count > static_cast<size_t>(ram.GetDepth()) || !ram.Allocate())
        return false;
    BYTE* out = ram.GetBuffer();
    for (size_t i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b)
            out[i * 4 + b] = static_cast<BYTE>(words[first + i] >> (8 * b));
    ram.SetUsedBytes(static_cast<int>(count * 4));
    return true;
}

void CCaptureBuilder::AppendPcapHeader(std::vector<BYTE>& out)
{
    // Nanosecond magic, version 2.4, zone 0, accuracy 0, snapshot length,
    // link type 288 (USB 2.0 packets).
    putLE(out, 0xA1B23C4Du, 4);
    putLE(out, 2, 2);
    putLE(out, 4, 2);
    putLE(out, 0, 4);
    putLE(out, 0, 4);
    putLE(out, 65535, 4);
    putLE(out, 288, 4);
}

size_t CCaptureBuilder::AppendPcapRecords(std::vector<BYTE>& out, int p, int speed, LONGLONG tickOffset) const
{
    size_t count = 0;
    for (const SBuiltItem& item : Items(p)) {
        // The filter uses the decoded speed: a packet without an end mark is kUnknown and is left
        // out when one of the three known speeds is asked for.
        if (!item.isPacket || (speed != -1 && item.speed != speed))
            continue;
        // A tick is 50/3 ns, so 60,000,000 ticks make exactly 1,000,000,000 ns. The cast is
        // unsigned, so tickOffset must not take the start below zero.
        const ULONGLONG ns = static_cast<ULONGLONG>(item.busStart + tickOffset) * 50 / 3;
        putLE(out, ns / 1000000000u, 4);
        putLE(out, ns % 1000000000u, 4);
        // Captured and original length are equal, as packets are written whole.
        putLE(out, item.wire.size(), 4);
        putLE(out, item.wire.size(), 4);
        out.insert(out.end(), item.wire.begin(), item.wire.end());
        ++count;
    }
    return count;
}

bool CCaptureBuilder::WritePcap(const std::string& path, int p, int speed) const
{
    // The deleter closes the file on each way out of the function.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    std::vector<BYTE> out;
    AppendPcapHeader(out);
    AppendPcapRecords(out, p, speed);
    return std::fwrite(out.data(), 1, out.size(), file.get()) == out.size();
}

} // namespace capture_test
