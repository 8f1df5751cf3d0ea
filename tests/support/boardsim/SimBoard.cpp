/*
 * Plays a board at the level of its USB transfers, for tests. Out cuts a write to the data
 * endpoint into packets, OnDataPacket joins these into commands, and OnCommand changes the
 * BoardSpec or queues a Reply that In later hands out piece by piece. Writes to the command
 * endpoint go to OnControllerCommand instead, and a board with m_direct passes both endpoints on
 * to it. Protocol violations are mostly collected in m_errors while the transfer still succeeds,
 * so a test has to ask for them. The helpers behind Out, In and Control take no lock: they rely on
 * m_mutex being held by their caller.
 */
#include "support/boardsim/SimBoard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace boardsim {

using quasko::TransferStatus;

namespace {

constexpr std::uint8_t kOpIdentity = 0x01;
constexpr std::uint8_t kOpClockReset = 0x1F;
constexpr std::uint8_t kOpProductId = 0x5B;
constexpr std::uint8_t kOpBootRead = 0xF2;
constexpr std::uint8_t kOpBootWrite = 0xF1;
constexpr std::uint8_t kOpGeneralRead = 0x5D;
constexpr std::uint8_t kOpGeneralWrite = 0x5F;
// Means one byte or more: OnCommand refuses such a command when it comes without data.
constexpr int kAnySize = -1;

// What each opcode of the command protocol carries to the board: a fixed
// number of data bytes, none, or any number (kAnySize).
struct OpcodeRule
{
    std::uint8_t opcode;
    int send;
};
constexpr OpcodeRule kRules[] = {
    {0x01, 0},  {0x03, kAnySize}, {0x59, kAnySize}, {0x04, 2},  {0x05, kAnySize}, {0x57, kAnySize},
    {0x07, 0},  {0x09, 0},        {0x0B, 0},        {0x0D, 0},  {0x0F, 10},       {0x11, 0},
    {0x13, 8},  {0x15, 0},        {0x17, 128},      {0x55, 8},  {0x1B, 8},        {0x1D, 0},
    {0x6B, 0},  {0x6D, 0},        {0x1F, 0},        {0xFC, 8},  {0xFE, kAnySize}, {0x41, 2},
    {0x61, 2},  {0x43, 0},        {0x63, 0},        {0x45, 0},  {0x67, 0},        {0x47, 0},
    {0x69, 0},  {0x49, 2},        {0x4B, 0},        {0x4D, 6},  {0x51, 6},        {0x53, 0},
    {0x81, 0},  {0x65, 2},        {0x71, 0},        {0x30, 2},  {0x32, 2},        {0x34, 2},
    {0x36, kAnySize}, {0x21, 6},  {0x23, 0},        {0x25, 0},  {0x27, kAnySize}, {0x29, 8},
    {0x2B, kAnySize}, {0x2D, 8},  {0x5D, 14},       {0x5F, kAnySize}, {0x73, 0},  {0x83, 2},
};
// Adding an opcode means raising this count and giving OnCommand a case for it; without the case
// the command would be accepted and do nothing.
static_assert(sizeof kRules / sizeof kRules[0] == 54);

// Gives null for an opcode outside the table. The product id opcode is one of these, because
// OnDataPacket deals with it before the command protocol starts.
const OpcodeRule* RuleOf(std::uint8_t opcode)
{
    for (const OpcodeRule& rule : kRules) {
        if (rule.opcode == opcode)
            return &rule;
    }
    return nullptr;
}

std::string Hex(std::uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// Low byte first: 0x34 0x12 reads as 0x1234. The caller vouches for the two bytes.
std::uint16_t Get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t Get32(const std::uint8_t* p)
{
    // Each byte is widened before its shift, so that a top byte of 0x80 or more does not land in
    // the sign bit of an int.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::vector<std::uint8_t> Le16(std::uint16_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

std::vector<std::uint8_t> Le32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

template <size_t N>
std::vector<std::uint8_t> Bytes(const std::array<std::uint8_t, N>& a, size_t count = N)
{
    // A count above N gives the whole array; a smaller one cuts the answer short, as the RAM
    // status replies need.
    return std::vector<std::uint8_t>(a.begin(), a.begin() + static_cast<long>(std::min(count, N)));
}

} // namespace

// Makes up memory content from the offset alone, so a dump of any size needs no storage and a test
// can work out the byte expected at any place. Offset 1 gives 0x9E, offset 2 gives 0x3C.
std::uint8_t SimBoard::MemoryByte(std::uint64_t offset)
{
    return static_cast<std::uint8_t>((offset * 0x9E3779B1ull) >> 24);
}

// Writes payload bytes i to i + n - 1 to out. Only the first `real` bytes have content; what lies
// beyond them is filled with 0xEE, which is how the surplus asked for by AnswerLong becomes
// visible.
void SimBoard::Payload::Copy(const BoardSpec&, std::size_t i, std::size_t n, std::uint8_t* out) const
{
    // The test on i comes first because real - i is unsigned and would wrap to a huge number once
    // i has passed the real bytes.
    const std::size_t inside = i < real ? std::min(n, real - i) : 0;
    switch (kind) {
    case Kind::Bytes:
        std::memcpy(out, bytes.data() + i, inside);
        break;
    case Kind::Memory:
    case Kind::DebugMemory: {
        // The flip makes a debug dump differ from a memory dump in every byte at the same offset,
        // so mixing up the two shows.
        const std::uint8_t flip = kind == Kind::DebugMemory ? 0xA5 : 0x00;
        for (std::size_t k = 0; k < inside; ++k)
            out[k] = static_cast<std::uint8_t>(MemoryByte(base + i + k) ^ flip);
        break;
    }
    case Kind::General:
        // General data is fetched from the core only when In copies it out; the payload holds just
        // a pointer, group and address, so the core must outlive the queued reply.
        core->Peek(static_cast<std::uint8_t>(group), static_cast<std::uint32_t>(base + i), out, inside);
        break;
    }
    std::memset(out + inside, 0xEE, n - inside);
}

// Produces wire bytes from position `at` without ever building the whole reply. In packet form
// each packet starts with the opcode and a 0x00, followed by packetSize - 2 payload bytes, and a
// read may start or stop anywhere, even between the two header bytes.
void SimBoard::Reply::CopyWire(const BoardSpec& spec, int packetSize, std::size_t at, std::size_t n,
                               std::uint8_t* out) const
{
    if (!packets) {
        payload.Copy(spec, at, n, out);
        return;
    }
    const std::size_t p = static_cast<std::size_t>(packetSize);
    while (n > 0) {
        const std::size_t offset = at % p;
        std::size_t run;
        if (offset < 2) {
            *out = offset == 0 ? opcode : 0x00;
            run = 1;
        } else {
            run = std::min(n, p - offset);
            // Whole packets before this one hold p - 2 payload bytes each. With 512-byte packets,
            // wire position 514 is offset 2 of packet 1, thus payload byte 1 * 510 + 2 - 2 = 510.
            payload.Copy(spec, (at / p) * (p - 2) + offset - 2, run, out);
        }
        out += run;
        at += run;
        n -= run;
    }
}

// Whether m_direct exists is decided here once and for all; changing macInEeprom through Edit
// later neither creates nor removes it. The core has to be built first, since m_direct is given a
// reference to it.
SimBoard::SimBoard(BoardSpec spec, CoreSpec core)
    : m_spec(std::move(spec)), m_core(std::make_unique<BoardCore>(core))
{
    if (!m_spec.macInEeprom)
        m_direct = std::make_unique<SimDirectUsb>(*m_core);
}

BoardSpec DirectBoardSpec()
{
    BoardSpec spec;
    spec.macInEeprom = false;
    spec.highSpeed = false;
    return spec;
}

// Has no effect on a board without m_direct, for which ReadDepartures likewise returns an empty
// list.
void SimBoard::ExpectReadStart(std::uint8_t select, std::uint32_t start)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_direct)
        m_direct->ExpectReadStart(select, start);
}

std::vector<std::string> SimBoard::ReadDepartures() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_direct ? m_direct->ReadDepartures() : std::vector<std::string>{};
}

// Returns a copy taken under the lock, so the caller's view stays as it was when later commands
// change the board.
BoardSpec SimBoard::Spec() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_spec;
}

std::array<std::uint8_t, 128> SimBoard::Eeprom() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_spec.eeprom;
}

std::vector<std::uint8_t> SimBoard::BootEeprom() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_spec.bootEeprom;
}

std::array<std::uint8_t, 6> SimBoard::Mac() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_spec.mac;
}

// The change runs with m_mutex held. It must work on the spec it is given and not call back into a
// SimBoard method that locks, or the thread would block on itself.
void SimBoard::Edit(const std::function<void(BoardSpec&)>& change)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    change(m_spec);
}

std::vector<std::uint8_t> SimBoard::General(std::uint32_t group, std::uint32_t address, std::size_t count) const
{
    std::vector<std::uint8_t> bytes(count);
    m_core->Peek(static_cast<std::uint8_t>(group), address, bytes.data(), count);
    return bytes;
}

std::vector<SimBoard::Transfer> SimBoard::Log() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

// Filters the log by endpoint. In logs what it delivered under its own endpoint in the same list,
// so an input endpoint here would return reads.
std::vector<std::vector<std::uint8_t>> SimBoard::Writes(std::uint8_t endpoint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::vector<std::uint8_t>> writes;
    for (const Transfer& t : m_log) {
        if (t.endpoint == endpoint)
            writes.push_back(t.bytes);
    }
    return writes;
}

std::vector<SimBoard::Command> SimBoard::Commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

std::vector<std::string> SimBoard::ProtocolErrors() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errors;
}

std::vector<std::uint16_t> SimBoard::ProgrammedProductIds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_programmed;
}

int SimBoard::ClockManagerResets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dcmResets;
}

std::vector<std::uint8_t> SimBoard::LoadedBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loaded;
}

// Empties the logs and the error list only. Programmed product ids, clock manager resets, raw
// loaded bytes and the count of ended replies carry on.
void SimBoard::ClearLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.clear();
    m_controller.ClearLog();
    m_commands.clear();
    m_errors.clear();
    m_core->ClearLog();
}

// Turning the log off stops recording transfers and commands but keeps the entries made so far.
// Protocol errors are still collected.
void SimBoard::KeepLog(bool keep)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keepLog = keep;
    m_core->KeepLog(keep);
}

// Queues bytes on the data endpoint without a command having asked for them. They pass through
// Queue, so silence, shortening and splitting apply to them as to an answer.
void SimBoard::SendData(std::vector<std::uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ReplyBytes(m_dataIn, std::move(bytes));
}

int SimBoard::RepliesEnded() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_repliesEnded;
}

// Tells how many data bytes the next command with this opcode should carry, or nothing when the
// opcode is unknown or takes any number.
std::optional<std::size_t> SimBoard::CommandDataSize(std::uint8_t opcode) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A general write comes as two commands of the same opcode: a 14-byte request, then the data
    // padded to an even count. With 5 bytes announced, the second must carry 6.
    if (opcode == kOpGeneralWrite)
        return m_generalPending ? m_generalCount + (m_generalCount & 1) : 14;
    const OpcodeRule* rule = RuleOf(opcode);
    if (!rule || rule->send == kAnySize)
        return std::nullopt;
    return static_cast<std::size_t>(rule->send);
}

// Applies to the next reply that gets queued, on whichever input endpoint, and is used up by it.
void SimBoard::SplitNextReply(std::vector<int> pieces)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_split = std::move(pieces);
}

void SimBoard::AnswerShort(int missing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_short = missing;
}

// Counts payload bytes and is taken by the next reply in packet form; AnswerShort counts wire
// bytes, headers included.
void SimBoard::AnswerLong(int extra)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_long = extra;
}

void SimBoard::EchoWrongAddress(bool wrong)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wrongEcho = wrong;
}

void SimBoard::GoSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silent = silent;
}

// Counts Out, In and Control calls together: 1 fails the very next one, 0 turns the fault off.
void SimBoard::FailTransfer(int n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failIn = n;
}

// While on, writes to the data endpoint are not parsed as commands: they are appended to m_loaded
// as they come, and each one is answered with the two bytes of `answer`.
void SimBoard::ExpectRawLoad(bool on, std::uint16_t answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rawLoad = on;
    m_rawAnswer = answer;
}

// Drops what belongs to one connection: unread replies, a half-received command, an announced
// general write and a real-size question. The board's contents, the logs and the planned faults
// survive reopening.
void SimBoard::OnOpened()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dataIn.clear();
    m_responseIn.clear();
    m_open = false;
    m_openData.clear();
    m_generalPending = false;
    m_realAsked = false;
    m_jtag.Abandon();
    if (m_direct)
        m_direct->Reset();
}

// Built from the spec on each call, so an Edit shows in the next descriptor read.
std::vector<std::uint8_t> SimBoard::DeviceDescriptor() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return DeviceDescriptorOf(m_spec);
}

std::vector<std::uint8_t> SimBoard::ConfigurationDescriptor() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return ConfigurationDescriptorOf(m_spec);
}

std::vector<std::uint8_t> SimBoard::Ram() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_controller.Ram();
}

bool SimBoard::CpuHeld() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_controller.CpuHeld();
}

std::vector<std::uint8_t> SimBoard::CpuResetWrites() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_controller.CpuResetWrites();
}

std::vector<ControlRequest> SimBoard::ControlLog() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_controller.Log();
}

// Does not count towards FailTransfer, unlike Control.
int SimBoard::GetDescriptor(std::uint8_t type, std::uint8_t index, std::uint8_t* buffer, int length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_controller.GetDescriptor(m_spec, type, index, buffer, length);
}

int SimBoard::Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                      std::uint8_t* data, std::uint16_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A planned failure returns before the controller sees the request, so it leaves no trace in
    // the controller's state or log.
    if (TakeFault())
        return -1;
    return m_controller.Control(m_spec, requestType, request, value, index, data, length, m_errors);
}

bool SimBoard::TakeFault()
{
    // Counts down only while above 0. With 3 set, two calls pass (3 to 2, 2 to 1), the third
    // reaches 0 and fails, and the 0 leaves later calls alone.
    if (m_failIn > 0 && --m_failIn == 0)
        return true;
    return false;
}

// Puts a reply on the queue, first shortened, then cut up. A reply of 100 wire bytes with 10
// missing and pieces {40, 20} becomes three entries: 0 to 40, 40 to 60 and 60 to 90. In never
// joins entries, so each one ends a read.
void SimBoard::Queue(std::vector<Reply>& queue, Reply reply)
{
    // A silent board discards the reply but leaves a planned shortening or split in place for the
    // first reply after the silence.
    if (m_silent)
        return;
    if (m_short > 0) {
        // Takes off at most what is there, since `to` is unsigned; a reply shortened to nothing is
        // not queued, unless a split is planned.
        reply.to -= std::min(reply.to, static_cast<std::size_t>(m_short));
        m_short = 0;
    }
    std::size_t at = reply.from;
    for (int piece : m_split) {
        const std::size_t end = std::min(reply.to, at + static_cast<std::size_t>(piece));
        // Each piece keeps the complete payload and differs only in its range, so CopyWire still
        // finds packet headers at the right wire positions.
        Reply part = reply;
        part.from = at;
        part.to = end;
        // Marks the piece that reaches the end of the reply, so that In counts a split reply once
        // and not once a piece.
        part.last = end == reply.to;
        queue.push_back(std::move(part));
        at = end;
    }
    m_split.clear();
    if (at < reply.to) {
        reply.from = at;
        queue.push_back(std::move(reply));
    }
}

void SimBoard::ReplyBytes(std::vector<Reply>& queue, std::vector<std::uint8_t> bytes)
{
    Reply reply;
    // The size has to be read before the next line moves the bytes away.
    reply.payload.size = reply.payload.real = bytes.size();
    reply.payload.bytes = std::move(bytes);
    reply.to = reply.payload.size;
    Queue(queue, std::move(reply));
}

// Queues a command's answer in packet form on the data endpoint. Surplus bytes from AnswerLong
// enlarge the size but not the real part, and are used up here even when the board is silent.
void SimBoard::ReplyPackets(std::uint8_t opcode, Payload payload)
{
    payload.size = payload.real + static_cast<std::size_t>(m_long);
    m_long = 0;
    const std::size_t data = static_cast<std::size_t>(m_spec.ReplyPacketSize() - 2);
    Reply reply;
    reply.packets = true;
    reply.opcode = opcode;
    // Adds two header bytes for every packet begun. With 512-byte packets, 1020 payload bytes fill
    // two packets and make 1024 wire bytes; 1021 need a third and make 1027.
    reply.to = payload.size + 2 * ((payload.size + data - 1) / data);
    reply.payload = std::move(payload);
    if (reply.to > 0)
        Queue(m_dataIn, std::move(reply));
}

TransferStatus SimBoard::Out(std::uint8_t endpoint, const std::uint8_t* data, int length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tested before logging and parsing, so a transfer that fails on purpose neither appears in
    // the log nor reaches the board.
    if (TakeFault())
        return TransferStatus::Failed;
    if (m_keepLog)
        m_log.push_back(Transfer{endpoint, std::vector<std::uint8_t>(data, data + length)});
    // Comes before the raw load and the packet parser, which therefore play no part on a board
    // with m_direct.
    if (m_direct && (endpoint == kCommandOut || endpoint == kDataOut)) {
        return endpoint == kCommandOut ? m_direct->OnCommand(data, length, m_errors)
                                       : m_direct->OnData(data, length, m_errors);
    }
    if (endpoint == kDataOut) {
        if (m_rawLoad) {
            m_loaded.insert(m_loaded.end(), data, data + length);
            ReplyBytes(m_dataIn, {static_cast<std::uint8_t>(m_rawAnswer), static_cast<std::uint8_t>(m_rawAnswer >> 8)});
            return TransferStatus::Ok;
        }
        // Command packets back to back, every one but a command's last full.
        const int size = m_spec.CommandPacketSize();
        // One transfer can carry several commands, so the core's verdict is reset here and read
        // after the last packet. A later success does not cover up an earlier failure, because
        // OnCoreAnswer stores only the bad outcomes.
        m_coreAnswer = BoardCore::Answer::Done;
        for (int at = 0; at < length; at += size)
            OnDataPacket(data + at, std::min(size, length - at));
        if (m_coreAnswer == BoardCore::Answer::Failed)
            return TransferStatus::Failed;
        if (m_coreAnswer == BoardCore::Answer::Unanswered)
            return TransferStatus::TimedOut;
        return TransferStatus::Ok;
    }
    if (endpoint == kCommandOut) {
        // Even a command the board cannot take returns Ok: the mistake goes to the error list, not
        // into the transfer status.
        if (!m_spec.Fx2())
            Error("controller command to a board without the USB 2.0 controller");
        else
            OnControllerCommand(data, length);
        return TransferStatus::Ok;
    }
    Error("write to endpoint " + Hex(endpoint));
    return TransferStatus::Failed;
}

// Serves at most the entry at the front of the queue, even if more are waiting. An empty queue
// returns TimedOut at once, without waiting.
TransferStatus SimBoard::In(std::uint8_t endpoint, std::uint8_t* buffer, int length, int* done)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    *done = 0;
    if (TakeFault())
        return TransferStatus::Failed;
    const std::uint8_t dataIn = m_spec.DataIn();
    if (m_direct && (endpoint == dataIn || endpoint == kResponseIn)) {
        const TransferStatus status = endpoint == dataIn ? m_direct->ReadData(buffer, length, done)
                                                         : m_direct->ReadAnswer(buffer, length, done);
        if (m_keepLog && *done > 0)
            m_log.push_back(Transfer{endpoint, std::vector<std::uint8_t>(buffer, buffer + *done)});
        return status;
    }
    std::vector<Reply>* queue = endpoint == dataIn ? &m_dataIn : endpoint == kResponseIn ? &m_responseIn : nullptr;
    if (!queue) {
        Error("read from endpoint " + Hex(endpoint));
        return TransferStatus::Failed;
    }
    if (queue->empty())
        return TransferStatus::TimedOut;
    Reply& front = queue->front();
    const std::size_t want = static_cast<std::size_t>(std::max(length, 0));
    const std::size_t remaining = front.to - front.from;
    // With 512-byte packets and 600 bytes left, a read of 512 is fine and leaves 88, but a read of
    // 500 fails: the packet is larger than the room for it. Ethernet boards are exempt.
    const int packet = m_spec.ReplyPacketSize();
    // A USB packet that does not fit the rest of the read overflows it.
    if (!m_spec.ethernet && remaining > want && want % static_cast<std::size_t>(packet) != 0) {
        // The overflowing entry is lost as a whole, so the next read meets the entry behind it.
        queue->erase(queue->begin());
        return TransferStatus::Failed;
    }
    const std::size_t n = std::min(remaining, want);
    front.CopyWire(m_spec, packet, front.from, n, buffer);
    if (m_keepLog)
        m_log.push_back(Transfer{endpoint, std::vector<std::uint8_t>(buffer, buffer + n)});
    // A partly read entry stays at the front and the next read goes on from here.
    front.from += n;
    if (front.from == front.to) {
        // Counts replies on the data endpoint only, and only when the piece marked last has been
        // read to its end.
        if (front.last && queue == &m_dataIn)
            ++m_repliesEnded;
        queue->erase(queue->begin());
    }
    *done = static_cast<int>(n);
    return TransferStatus::Ok;
}

// Takes one packet of opcode, flag and data. Special requests are handled first, the rest is
// gathered in m_openData until flag 2 completes the command. Sequence errors are recorded here;
// some drop the packet, others let it count.
void SimBoard::OnDataPacket(const std::uint8_t* packet, int length)
{
    if (length < 2) {
        Error("command packet of " + std::to_string(length) + " byte");
        return;
    }
    const std::uint8_t op = packet[0];
    const std::uint8_t flag = packet[1];
    const std::uint8_t* data = packet + 2;
    const int n = length - 2;
    const int size = m_spec.CommandPacketSize();

    // The transport's own requests outside the command table.
    if (!m_open && op == kOpIdentity && flag == 1 && n == 0) {
        // A high-speed board notes this form of the request as an error, yet still answers it.
        if (m_spec.highSpeed)
            Error("identity request with flag 0x01");
        OnCommand(op, {});
        return;
    }
    // Only flag 1 outside an open command means the clock manager; the same opcode with flag 2
    // goes on to the command table and counts as a board reset.
    if (!m_open && op == kOpClockReset && flag == 1) {
        if (n != 0)
            Error("clock manager reset with data");
        ++m_dcmResets;
        return;
    }
    // Three steps told apart by the flag: 1 opens, 2 delivers the value, 3 closes and records it.
    // This has to stand before the check below, which refuses flags above 2.
    if (op == kOpProductId) {
        if (flag == 1) {
            m_productIdOpen = true;
        } else if (flag == 2 && n == 2 && m_productIdOpen) {
            m_productIdValue = static_cast<std::uint16_t>(data[0] | data[1] << 8);
        } else if (flag == 3 && m_productIdOpen) {
            m_productIdOpen = false;
            m_programmed.push_back(m_productIdValue);
        } else {
            Error("product id command with flag " + Hex(flag));
        }
        return;
    }

    // The command protocol: a command's packets carry one opcode, the first
    // flagged 0 (or 2 when it is the only one), middle ones 1, the last 2.
    if (flag > 2) {
        Error("packet of " + Hex(op) + " with flag " + Hex(flag));
        return;
    }
    if (m_open && op != m_openOpcode) {
        Error("packet of " + Hex(op) + " inside a command " + Hex(m_openOpcode));
        // Both the open command and the intruding packet are dropped; the next packet has to start
        // a command afresh.
        m_open = false;
        return;
    }
    if (!m_open && flag == 1) {
        Error("middle packet of " + Hex(op) + " without a first");
        return;
    }
    if (m_open && flag == 0) {
        Error("command " + Hex(op) + " restarted");
        // The data gathered so far is thrown away and this packet counts as the first of the
        // restarted command.
        m_openData.clear();
    }
    // Noted only: the data of an undersized packet is still added to the command.
    if (flag != 2 && length != size)
        Error("packet of " + std::to_string(length) + " bytes before the last of " + Hex(op));
    if (!m_open) {
        m_openOpcode = op;
        m_openData.clear();
    }
    m_openData.insert(m_openData.end(), data, data + n);
    m_open = flag != 2;
    if (!m_open)
        OnCommand(op, m_openData);
}

// Carries out one complete command: checks its size against the table, then reads or changes the
// spec. Commands that return data queue their reply before Out returns, so the next In finds it.
void SimBoard::OnCommand(std::uint8_t op, const std::vector<std::uint8_t>& data)
{
    // Recorded before the checks, so the command list includes those refused below.
    if (m_keepLog)
        m_commands.push_back(Command{op, data});
    const OpcodeRule* rule = RuleOf(op);
    if (!rule) {
        Error("unknown opcode " + Hex(op));
        return;
    }
    // The command still runs, and its reply queues up behind the unread one.
    if (!m_dataIn.empty())
        Error("command " + Hex(op) + " while a reply is unread");
    // The data must follow its request directly; another command in between cancels the announced
    // write.
    if (m_generalPending && op != kOpGeneralWrite) {
        Error("general write request without its data");
        m_generalPending = false;
    }
    const int n = static_cast<int>(data.size());
    // Past this check a fixed-size command has exactly its data bytes, which is what lets the
    // cases below read at fixed offsets without testing the length.
    if ((rule->send == kAnySize && n == 0) || (rule->send != kAnySize && n != rule->send)) {
        Error(Hex(op) + " with " + std::to_string(n) + " data bytes");
        return;
    }
    BoardSpec& s = m_spec;
    Payload reply;
    auto answer = [&](std::vector<std::uint8_t> bytes) {
        reply.kind = Payload::Kind::Bytes;
        reply.real = bytes.size();
        reply.bytes = std::move(bytes);
        ReplyPackets(op, std::move(reply));
    };
    switch (op) {
    case 0x01: {
        std::vector<std::uint8_t> identity = {s.featureByte, s.boardId};
        identity.insert(identity.end(), s.mac.begin(), s.mac.end());
        answer(identity);
        break;
    }
    case 0x03: s.fpga[0] = data; break;
    case 0x59: s.fpga[1] = data; break;
    case 0x04: std::copy(data.begin(), data.end(), s.virtexBus.begin()); break;
    case 0x05: s.program[0] = data; break;
    case 0x57: s.program[1] = data; break;
    case 0x07: s.running = true; break;
    case 0x09: s.running = false; break;
    case 0x0B:
    case 0x11: answer(Le16(s.deviceStatus)); break;
    case 0x0D: answer(Bytes(s.deviceConfig)); break;
    case 0x0F: std::copy(data.begin(), data.end(), s.deviceConfig.begin()); break;
    case 0x13: std::copy(data.begin(), data.end(), s.memorySetting.begin()); break;
    case 0x15: answer(Bytes(s.eeprom)); break;
    case 0x17: std::copy(data.begin(), data.end(), s.eeprom.begin()); break;
    // Reports how many bytes a dump of this range will have and remembers the range for the dump
    // that follows. Without a size set in the spec it is 8 bytes an entry: 0 to 9 gives 80.
    case 0x55: {
        const std::uint32_t start = Get32(data.data());
        const std::uint32_t end = Get32(data.data() + 4);
        m_realAsked = true;
        m_realStart = start;
        m_realEnd = end;
        m_realBytes = s.realDumpSize ? *s.realDumpSize : (end - start + 1) * 8;
        answer(Le32(m_realBytes));
        break;
    }
    case 0x1B:
    case 0xFC: {
        const std::uint32_t start = Get32(data.data());
        const std::uint32_t end = Get32(data.data() + 4);
        if (end < start) {
            Error("dump of " + std::to_string(start) + " to " + std::to_string(end));
            break;
        }
        // After the layer asked the real size of this range, the block is
        // that many bytes; otherwise 16 bytes an entry.
        const bool real = m_realAsked && m_realStart == start && m_realEnd == end;
        // The answer serves one dump only. The next dump, and one of another range, falls back to
        // 16 bytes an entry.
        m_realAsked = false;
        reply.kind = op == 0x1B ? Payload::Kind::Memory : Payload::Kind::DebugMemory;
        reply.base = static_cast<std::uint64_t>(start) * 16;
        // Entries 2 to 4 start at byte 32 and give 48 bytes. The range is widened before the 1 is
        // added so that 0 to 0xFFFFFFFF does not wrap to 0 where std::size_t has 64 bits.
        reply.real = real ? m_realBytes : (static_cast<std::size_t>(end) - start + 1) * 16;
        ReplyPackets(op, std::move(reply));
        break;
    }
    case 0x1D: answer(Bytes(s.memoryStatus)); break;
    case 0x6B: answer(Bytes(s.ramStatusR, static_cast<size_t>(s.ramStatusSize))); break;
    case 0x6D: answer(Bytes(s.ramStatusT, static_cast<size_t>(s.ramStatusSize))); break;
    case 0x1F: ++s.resets; break;
    case 0xFE: s.unusedLoad = data; break;
    case 0x41: s.fpgaId[0] = Get16(data.data()); break;
    case 0x61: s.fpgaId[1] = Get16(data.data()); break;
    case 0x43: answer(Le16(s.fpgaId[0])); break;
    case 0x63: answer(Le16(s.fpgaId[1])); break;
    case 0x45: answer(Bytes(s.upStream[0])); break;
    case 0x67: answer(Bytes(s.upStream[1])); break;
    case 0x47: answer(Bytes(s.downStream[0])); break;
    case 0x69: answer(Bytes(s.downStream[1])); break;
    case 0x49: s.controlRegister = Get16(data.data()); break;
    case 0x4B: answer(Le16(s.controlRegister)); break;
    case 0x4D: std::copy(data.begin(), data.end(), s.timeInterval.begin()); break;
    case 0x51: std::copy(data.begin(), data.end(), s.mac.begin()); break;
    case 0x53: answer(Le32(s.spartanVersion)); break;
    case 0x81: answer(Le16(s.mcsVersion)); break;
    case 0x65: s.frequency = Get16(data.data()); break;
    case 0x71: answer(Bytes(s.analyzerInfo)); break;
    case 0x30: {
        const std::uint8_t address = data[1];
        // The value comes first, then the address as an echo. Flipping all its bits guarantees a
        // wrong echo for every address.
        answer({s.exerciserMemory[address], static_cast<std::uint8_t>(m_wrongEcho ? address ^ 0xFF : address)});
        break;
    }
    case 0x32: s.exerciserMemory[data[1]] = data[0]; break;
    case 0x34: {
        const std::uint8_t count = data[0];
        const std::uint8_t address = data[1];
        if (count % 2 != 0 || count > 254)
            Error("burst read of " + std::to_string(count) + " bytes");
        std::vector<std::uint8_t> block = {count, static_cast<std::uint8_t>(m_wrongEcho ? address ^ 0xFF : address)};
        for (int i = 0; i < count; ++i)
            block.push_back(s.exerciserMemory[static_cast<std::uint8_t>(address + i)]);
        answer(block);
        break;
    }
    case 0x36: {
        const int count = data[0];
        // The table lets this command through with a single byte, so the address may be absent and
        // then counts as 0.
        const std::uint8_t address = data.size() > 1 ? data[1] : 0;
        if (count % 2 != 0 || n > 62 || n - 2 != count)
            Error("burst write of count " + std::to_string(count) + " with " + std::to_string(n - 2) + " bytes");
        // Stores the bytes that really arrived, whatever count the command claims; a mismatch has
        // been noted just above.
        for (int i = 0; i + 2 < n; ++i)
            s.exerciserMemory[static_cast<std::uint8_t>(address + i)] = data[static_cast<size_t>(i) + 2];
        break;
    }
    case 0x21: std::copy(data.begin(), data.end(), s.ptrnGenSetting.begin()); break;
    case 0x23: answer(Bytes(s.ptrnGenSetting)); break;
    case 0x25: answer(Le16(s.ptrnGenStatus)); break;
    case 0x27: s.ptrnGenHost = data; break;
    case 0x2B: s.ptrnGenDevice = data; break;
    case 0x29:
    case 0x2D: {
        const std::uint32_t start = Get32(data.data());
        const std::uint32_t end = Get32(data.data() + 4);
        if (end < start) {
            Error("pattern program dump of " + std::to_string(start) + " to " + std::to_string(end));
            break;
        }
        // Both dumps share this code and differ only in the program they read.
        const std::vector<std::uint8_t>& programBytes = op == 0x29 ? s.ptrnGenHost : s.ptrnGenDevice;
        const std::size_t row = static_cast<std::size_t>(s.ptrnGenRowSize);
        std::vector<std::uint8_t> rows((static_cast<std::size_t>(end) - start + 1) * row);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::size_t at = static_cast<std::size_t>(start) * row + i;
            // Rows beyond the loaded program read as 0, so the reply has its full size even when
            // nothing was loaded.
            rows[i] = at < programBytes.size() ? programBytes[at] : 0;
        }
        answer(std::move(rows));
        break;
    }
    case kOpGeneralRead: {
        if (Get16(data.data()) != 0 || Get32(data.data() + 10) != 0)
            Error("general read request with kind or reserved field set");
        // The low byte is the group, the upper 24 bits the address: 0x00012305 means group 0x05,
        // address 0x123.
        const std::uint32_t target = Get32(data.data() + 2);
        const std::uint32_t parameter = Get32(data.data() + 6);
        reply.kind = Payload::Kind::General;
        reply.group = target & 0xFF;
        reply.base = target >> 8;
        // An odd count is rounded up to even, so asking for 5 bytes returns 6.
        reply.real = parameter + (parameter & 1);
        reply.core = m_core.get();
        const BoardCore::Answer answer =
            m_core->Read(static_cast<std::uint8_t>(reply.group), static_cast<std::uint32_t>(reply.base), reply.real);
        OnCoreAnswer(answer);
        // A reply is queued only when the core took the read. Otherwise the outcome kept by
        // OnCoreAnswer becomes the status of the Out call that carried the command.
        if (answer == BoardCore::Answer::Done)
            ReplyPackets(op, std::move(reply));
        break;
    }
    case kOpGeneralWrite: OnGeneralWrite(data); break;
    case 0x73: answer(Le32(s.busInfo)); break;
    case 0x83: s.virtexSwitch = Get16(data.data()); break;
    default: break;
    }
}

void SimBoard::OnCoreAnswer(BoardCore::Answer answer)
{
    if (answer != BoardCore::Answer::Done)
        m_coreAnswer = answer;
}

// Called for both halves of a general write; m_generalPending tells which one this is. The request
// stores group, address and count, the data command uses them.
void SimBoard::OnGeneralWrite(const std::vector<std::uint8_t>& data)
{
    if (m_generalPending) {
        // The data of the request before: its count rounded up to even.
        m_generalPending = false;
        const std::size_t even = m_generalCount + (m_generalCount & 1);
        if (data.size() != even) {
            Error("general write of " + std::to_string(data.size()) + " bytes for " + std::to_string(m_generalCount));
            return;
        }
        OnCoreAnswer(m_core->Write(static_cast<std::uint8_t>(m_generalGroup), m_generalAddress, data.data(),
                                   m_generalCount));
        return;
    }
    if (data.size() != 14) {
        Error("general write request of " + std::to_string(data.size()) + " bytes");
        return;
    }
    if (Get16(data.data()) != 0 || Get32(data.data() + 10) != 0)
        Error("general write request with kind or reserved field set");
    const std::uint32_t target = Get32(data.data() + 2);
    m_generalGroup = target & 0xFF;
    m_generalAddress = target >> 8;
    m_generalCount = Get32(data.data() + 6);
    // A request for 0 bytes expects no data command, so the next general write is read as a
    // request again.
    m_generalPending = m_generalCount > 0;
}

Fx2JtagFirmware SimBoard::Jtag() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_jtag;
}

// Runs under the lock like Edit, with the same ban on calling back into the board.
void SimBoard::EditJtag(const std::function<void(Fx2JtagFirmware&)>& change)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    change(m_jtag);
}

// Handles the command endpoint, where a whole transfer is one command without packet flags. Its
// replies go to the response endpoint. The JTAG firmware is asked first, and what it takes never
// reaches the branches below.
void SimBoard::OnControllerCommand(const std::uint8_t* data, int length)
{
    if (m_jtag.Takes(data, length)) {
        std::vector<std::vector<std::uint8_t>> replies;
        m_jtag.Receive(data, length, replies, m_errors);
        for (auto& reply : replies)
            ReplyBytes(m_responseIn, std::move(reply));
        return;
    }
    // Here a single command programs the product id, without the opening and closing steps of the
    // data endpoint. The value has its low byte first, while the boot EEPROM addresses below have
    // the high byte first.
    if (length >= 4 && data[0] == kOpProductId && data[1] == 0x02) {
        m_programmed.push_back(static_cast<std::uint16_t>(data[2] | data[3] << 8));
        return;
    }
    if (length == 4 && data[0] == kOpBootRead) {
        const int count = data[1];
        const size_t address = static_cast<size_t>(data[2] << 8 | data[3]);
        // The reply repeats the four request bytes before the data; addresses past the end of the
        // EEPROM read as 0xFF.
        std::vector<std::uint8_t> reply = {data[0], data[1], data[2], data[3]};
        for (int i = 0; i < count; ++i) {
            const size_t at = address + static_cast<size_t>(i);
            reply.push_back(at < m_spec.bootEeprom.size() ? m_spec.bootEeprom[at] : 0xFF);
        }
        ReplyBytes(m_responseIn, reply);
        return;
    }
    // The length must match the announced count exactly: 3 data bytes make a command of 7. Testing
    // for 4 bytes first keeps data[1] within the transfer.
    if (length >= 4 && data[0] == kOpBootWrite && length == 4 + data[1]) {
        const size_t address = static_cast<size_t>(data[2] << 8 | data[3]);
        for (int i = 0; i < data[1]; ++i) {
            if (address + static_cast<size_t>(i) < m_spec.bootEeprom.size())
                m_spec.bootEeprom[address + static_cast<size_t>(i)] = data[4 + i];
            else
                Error("boot EEPROM write past its end");
        }
        // Acknowledged even if some bytes fell past the end; these are noted as errors and the
        // others are stored.
        ReplyBytes(m_responseIn, {kOpBootWrite, 0x00});
        return;
    }
    // An empty transfer has no first byte to show, hence the separate text.
    Error("controller command " + (length > 0 ? Hex(data[0]) : std::string("(empty)")));
}

} // namespace boardsim
