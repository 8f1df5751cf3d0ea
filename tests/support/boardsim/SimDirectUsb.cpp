/*
 * Answers direct USB packets on behalf of a simulated board, passing register, memory, bitstream
 * and command work to the shared BoardCore. OnCommand decodes a packet and then queues a one-byte
 * answer, opens an input stream, or sets what the following OnData bytes carry; ReadAnswer and
 * ReadData drain what it left. Protocol departures go to the error list while the exchange carries
 * on, whereas a refusal by the core comes back as the transfer status. One stream at most is
 * pending, and memory data is fetched from the core while it is being read.
 */
#include "support/boardsim/SimDirectUsb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace boardsim {

namespace {

using quasko::TransferStatus;

constexpr int kPacket = 11;
constexpr std::uint64_t kStreamPacket = 64;
constexpr std::uint8_t kLeadingByte = 0x5C;
constexpr std::uint32_t kIdentityAddress = 180;
// Same number as kIdentityAddress, but this one is a command code and that one an address.
constexpr std::uint8_t kLatchCommand = 180;
// Counts the block without its leading byte, so 63 bytes go over the wire.
constexpr std::size_t kCaptureInfoSent = 62;

// Builds the value byte by byte, so neither alignment nor host byte order matters: 01 3F 00 00
// gives 0x3F01. The casts come before the shifts because p[3] << 24 could overflow an int.
std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string Number(const char* format, unsigned value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

// Only Done returns true. Callers that go on to fetch or queue data test this result; the others
// need just the status.
bool SimDirectUsb::Admit(BoardCore::Answer answer, TransferStatus& status)
{
    status = answer == BoardCore::Answer::Failed       ? TransferStatus::Failed
             : answer == BoardCore::Answer::Unanswered ? TransferStatus::TimedOut
                                                       : TransferStatus::Ok;
    return answer == BoardCore::Answer::Done;
}

// Read positions, an expected read start, the recorded departures and the streamed byte count
// survive a reset.
void SimDirectUsb::Reset()
{
    m_answers.clear();
    m_stream.reset();
    m_slowOpen = false;
    m_out = Out::None;
    m_bitstream.clear();
}

TransferStatus SimDirectUsb::OnCommand(const std::uint8_t* data, int length, std::vector<std::string>& errors)
{
    // Fields reach up to data[10], so a packet of another size is reported and left undecoded. The
    // transfer itself still counts as Ok.
    if (length != kPacket) {
        errors.push_back("packet of " + std::to_string(length) + " bytes");
        return TransferStatus::Ok;
    }
    const std::uint32_t address = Le32(data);
    const std::uint32_t value = Le32(data + 4);
    const std::uint8_t group = data[8];
    const unsigned op = data[9] | data[10] << 8;
    // Only reported: the operation still runs, and its answer queues behind the unread one.
    if (!m_answers.empty())
        errors.push_back(Number("operation 0x%04X while an answer is unread", op));
    if (m_slowOpen && op != 0x0020)
        errors.push_back(Number("operation 0x%04X inside a slow read", op));
    // An open bitstream survives a stray operation, so its collected bytes are kept. In other
    // states each command ends a memory write, and data after it needs a new 0x0400.
    if (m_out == Out::BoardBitstream || m_out == Out::ExpansionBitstream) {
        if (op != 0x0200)
            errors.push_back(Number("operation 0x%04X inside a bitstream", op));
    } else {
        m_out = Out::None;
    }

    TransferStatus status = TransferStatus::Ok;
    std::uint8_t byte = 0;
    switch (op) {
    case 0x0001:
        if (address != kIdentityAddress || value != 0 || group != 0)
            errors.push_back("identity read with other fields");
        Answer(m_core.IdentityByte());
        break;
    case 0x0002:
        // Read only tells whether the core answers; the byte itself comes from Peek.
        if (Admit(m_core.Read(group, address, 1), status)) {
            m_core.Peek(group, address, &byte, 1);
            Answer(byte);
        }
        break;
    case 0x0004:
        byte = static_cast<std::uint8_t>(value);
        if (value > 0xFF)
            errors.push_back("register write of a value above a byte");
        Admit(m_core.Write(group, address, &byte, 1), status);
        break;
    // The first packet just notes the target. The core is read, and the answer queued, when 0x0020
    // repeats the same group and address.
    case 0x0010:
        m_slowOpen = true;
        m_slowGroup = group;
        m_slowAddress = address;
        break;
    case 0x0020:
        if (!m_slowOpen || m_slowGroup != group || m_slowAddress != address)
            errors.push_back("slow read ended without its beginning");
        m_slowOpen = false;
        if (Admit(m_core.Read(group, address, 1), status)) {
            m_core.Peek(group, address, &byte, 1);
            Answer(byte);
        }
        break;
    // The address field carries the guard value here. With an unknown guard m_out stays None, so
    // the bytes that follow are reported as data without a command.
    case 0x0100: {
        const std::uint32_t guard = address;
        if (guard == kDirectBoardGuard) {
            m_out = Out::BoardBitstream;
        } else if (guard == kDirectExpansionGuard) {
            m_out = Out::ExpansionBitstream;
        } else {
            errors.push_back(Number("bitstream behind the guard value 0x%X", guard));
            m_out = Out::None;
        }
        m_bitstream.clear();
        break;
    }
    case 0x0200:
        if (m_out != Out::BoardBitstream && m_out != Out::ExpansionBitstream) {
            errors.push_back("bitstream end without its beginning");
            break;
        }
        // The core sees the bitstream as one write at offset 0, made only when the end packet
        // arrives. The collected bytes are dropped afterwards even if the core refuses them.
        Admit(m_core.Write(m_out == Out::BoardBitstream ? BoardCore::kBoardBitstreamGroup
                                                        : BoardCore::kExpansionBitstreamGroup,
                           0, m_bitstream.data(), m_bitstream.size()),
              status);
        m_out = Out::None;
        m_bitstream.clear();
        break;
    // Sets the write address and the read position together. OnData advances only the write
    // address, so a read after writing 100 bytes from 0 starts at 0 again.
    case 0x0400:
        m_out = Out::Memory;
        m_memory = group;
        m_memoryAt = address;
        m_readPosition[group] = address;
        break;
    // The address field is the number of data bytes here, not a place. A select code that was not
    // positioned before reads from 0, the map's default.
    case 0x0800: {
        if (m_stream)
            errors.push_back("memory read while a stream is unread");
        const std::uint32_t position = m_readPosition[group];
        std::uint32_t from = position;
        if (m_expected) {
            if (m_expected->select != group)
                errors.push_back("memory read of another select code than the caller's");
            else if (m_expected->start != position)
                m_departures.push_back("read of select " + std::to_string(group) + " from " +
                                       std::to_string(m_expected->start) + " while the stream stands at " +
                                       std::to_string(position));
            // An expectation serves one memory read, even one of another select code or one the
            // core then refuses. With 8 expected and the position at 1, the data comes from 8 and
            // the position moves on from 8.
            from = m_expected->start;
            m_expected.reset();
        }
        if (!Admit(m_core.Read(group, from, address), status))
            break;
        Stream s;
        s.lead = kLeadingByte;
        s.group = group;
        s.start = from;
        s.data = address;
        // Rounds the leading byte plus the data up to whole packets: 63 data bytes take 64 on the
        // wire, 64 take 128, and 100 take 128.
        s.total = (address + 1 + kStreamPacket - 1) / kStreamPacket * kStreamPacket;
        m_stream = std::move(s);
        m_readPosition[group] = from + address;
        break;
    }
    case 0x2000: {
        if (address != 0 || value != 0x3F01 || group != BoardCore::kCaptureInfoGroup)
            errors.push_back("capture information with other fields");
        if (m_core.IsUploadMode()) {
            // Asked for an upload, the firmware sends the block it holds
            // (the live information, which the caller drops) and latches the
            // first page descriptor behind it: every later read of the data
            // pipe gets the block and latches the next (ReadData).
            if (!Admit(m_core.Read(BoardCore::kCaptureInfoGroup, 0, kCaptureInfoSent), status))
                break;
            m_stream = CaptureInfoStream();
            Admit(m_core.Command(kLatchCommand), status);
            break;
        }
        // The latch must come first, as CaptureInfoStream copies the block as it stands at that
        // moment. A refused latch skips the read and opens no stream.
        if (!Admit(m_core.Command(kLatchCommand), status) ||
            !Admit(m_core.Read(BoardCore::kCaptureInfoGroup, 0, kCaptureInfoSent), status))
            break;
        m_stream = CaptureInfoStream();
        break;
    }
    case 0x4000:
        if (address > 0xFF)
            errors.push_back("command above a byte");
        Admit(m_core.Command(static_cast<std::uint8_t>(address)), status);
        break;
    case 0x8000:
        if (Admit(m_core.Read(BoardCore::kControlGroup, BoardCore::kStatusAddress, 1), status)) {
            m_core.Peek(BoardCore::kControlGroup, BoardCore::kStatusAddress, &byte, 1);
            Answer(byte);
        }
        break;
    default: errors.push_back(Number("unknown operation 0x%04X", op)); break;
    }
    return status;
}

// Bitstream bytes are only collected, so a refusal by the core shows at the end packet. Memory
// writes reach the core at once, and the address advances even when one is refused.
TransferStatus SimDirectUsb::OnData(const std::uint8_t* data, int length, std::vector<std::string>& errors)
{
    TransferStatus status = TransferStatus::Ok;
    switch (m_out) {
    case Out::Memory:
        Admit(m_core.Write(m_memory, m_memoryAt, data, static_cast<std::size_t>(length)), status);
        m_memoryAt += static_cast<std::uint32_t>(length);
        break;
    case Out::BoardBitstream:
    case Out::ExpansionBitstream: m_bitstream.insert(m_bitstream.end(), data, data + length); break;
    case Out::None: errors.push_back("data of " + std::to_string(length) + " bytes without a command"); break;
    }
    return status;
}

TransferStatus SimDirectUsb::ReadAnswer(std::uint8_t* buffer, int length, int* done)
{
    *done = 0;
    if (m_answers.empty())
        return TransferStatus::TimedOut;
    // A short read takes the oldest answers and leaves the rest for the next one.
    const int n = std::min<int>(length, static_cast<int>(m_answers.size()));
    std::memcpy(buffer, m_answers.data(), static_cast<std::size_t>(n));
    m_answers.erase(m_answers.begin(), m_answers.begin() + n);
    *done = n;
    return TransferStatus::Ok;
}

// Takes a copy, unlike a memory stream; the non-empty bytes vector is how ReadData tells the two
// apart. Callers get the core's consent through Admit first.
SimDirectUsb::Stream SimDirectUsb::CaptureInfoStream() const
{
    Stream s;
    s.bytes.assign(1 + kCaptureInfoSent, kLeadingByte);
    m_core.Peek(BoardCore::kCaptureInfoGroup, 0, s.bytes.data() + 1, kCaptureInfoSent);
    s.total = s.bytes.size();
    return s;
}

TransferStatus SimDirectUsb::ReadData(std::uint8_t* buffer, int length, int* done)
{
    *done = 0;
    // During an upload each read of the capture information's size is
    // answered with the block, the core's read moving on to the next page
    // descriptor.
    if (!m_stream && length >= static_cast<int>(1 + kCaptureInfoSent) && m_core.IsUploading()) {
        TransferStatus status = TransferStatus::Ok;
        if (!Admit(m_core.Read(BoardCore::kCaptureInfoGroup, 0, kCaptureInfoSent), status))
            return status;
        m_stream = CaptureInfoStream();
    }
    if (!m_stream)
        return TransferStatus::TimedOut;
    Stream& s = *m_stream;
    const std::uint64_t want = static_cast<std::uint64_t>(std::max(length, 0));
    const std::uint64_t remaining = s.total - s.at;
    // A packet that does not fit the rest of the read overflows it.
    if (remaining > want && want % kStreamPacket != 0) {
        // With 128 bytes left, a read of 100 fails and drops the stream, while a read of 64 gets
        // the first packet and leaves the second.
        m_stream.reset();
        return TransferStatus::Failed;
    }
    const std::uint64_t n = std::min(remaining, want);
    if (!s.bytes.empty()) {
        std::memcpy(buffer, s.bytes.data() + s.at, n);
    } else {
        // Leading byte, data from the core, padding of the last packet.
        std::uint64_t i = 0;
        if (s.at == 0 && n > 0)
            buffer[i++] = s.lead;
        // Data offsets lag wire offsets by the leading byte. For 100 data bytes read 64 at a time,
        // the first read gives the lead and 63 bytes, the second the remaining 37 from offset 63
        // and 27 zeros.
        const std::uint64_t dataAt = s.at == 0 ? 0 : s.at - 1;
        const std::uint64_t dataN = std::min(n - i, s.data > dataAt ? s.data - dataAt : 0);
        if (dataN > 0)
            m_core.Peek(s.group, static_cast<std::uint32_t>(s.start + dataAt), buffer + i, dataN);
        std::memset(buffer + i + dataN, 0, n - i - dataN);
    }
    s.at += n;
    m_streamed += n;
    *done = static_cast<int>(n);
    // Closing the finished stream lets the next read during an upload fetch a new block.
    if (s.at == s.total)
        m_stream.reset();
    return TransferStatus::Ok;
}

} // namespace boardsim
