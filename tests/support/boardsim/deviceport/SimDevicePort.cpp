/*
 * Reads the exerciser program out of the simulated board's memory at each run start, replays its
 * bus resets and control requests against a simulated device tree, and lays the resulting traffic
 * back into the board as a finished capture. One of two readers, picked by link speed, turns the
 * program into three parallel results: scan steps for the tree, log lines, and the raw requests.
 * The tree's answers are then matched with those requests by position to build the packets, so the
 * readers must add to all three together or not at all. A mutex guards the log, the run count and
 * the tree, since the queries can come while a run starts.
 */
#include "support/boardsim/deviceport/SimDevicePort.h"

#include "support/boardsim/deviceport/HsLaneReader.h"

#include "app/capture/TracePage.h"
#include "support/BoardMemory.h"
#include "support/CaptureBuilder.h"
#include "support/ExrMemoryReader.h"

#include <array>
#include <cstdio>
#include <optional>

namespace boardsim {

namespace {

// The exerciser program memory: select code 3, 4-byte lines.
constexpr std::uint8_t kProgramSelect = 3;
// At four bytes a line, 0x20000 lines make 0x80000 bytes, and that whole range is read at each run
// start.
constexpr std::size_t kProgramLines = 0x20000;
// The ring of the capture (records) and where it starts.
constexpr DWORD kRing = 0x40000;
// Packets of a data stage the capture cuts the answer into.
constexpr std::size_t kStagePacket = 64;

// One control request gathered from several packets: SETUP gives the address and speed, DATA0 the
// eight setup bytes, and the IN tokens that follow raise the count until the request is closed.
struct SRequest
{
    bool low = false;  // sent behind a preamble to a low-speed device
    bool high = false; // read from the high-speed lane
    int address = 0;
    std::array<std::uint8_t, 8> setup{};
    // Stays 0 for a request that writes, because its only IN is the status stage and closes it.
    int inTokens = 0;
};

// Bit 7 of the first setup byte is the direction: 0x80, 0xA0 and 0xA3 read from the device, 0x00
// and 0x23 write to it.
bool reads(const SRequest& r) { return (r.setup[0] & 0x80) != 0; }

// The step the request stands for; false for a request the tree does not
// know.
bool stepOf(const SRequest& r, SScanStep& step)
{
    // Setup words come low byte first: 80 06 00 01 00 00 12 00 gives type 0x80, request 6 and
    // value 0x0100, whose high byte 1 selects the device descriptor below.
    const int type = r.setup[0];
    const int request = r.setup[1];
    const int value = r.setup[2] | (r.setup[3] << 8);
    const int index = r.setup[4] | (r.setup[5] << 8);
    const int packets = r.inTokens;
    // Close is only a filler kind, left in place when false is returned, so a caller must not use
    // the step then. The fields a case doesn't set stay 0.
    step = SScanStep{ScanStepKind::Close, r.address, 0, 0};
    if (type == 0x80 && request == 6) {
        switch (value >> 8) {
        case 1: step.kind = ScanStepKind::GetDeviceDescriptor; step.c = packets; return true;
        case 2:
            step.kind = ScanStepKind::GetConfigurationDescriptor;
            step.b = value & 0xFF;
            step.c = packets;
            return true;
        case 6: step.kind = ScanStepKind::GetDeviceQualifier; step.c = packets; return true;
        default: return false;
        }
    }
    // The hub descriptor is a class request, hence type 0xA0 instead of 0x80, with descriptor type
    // 0x29 in the value's high byte.
    if (type == 0xA0 && request == 6 && (value >> 8) == 0x29) {
        step.kind = ScanStepKind::GetHubDescriptor;
        step.b = value & 0xFF;
        step.c = packets;
        return true;
    }
    if (type == 0x80 && request == 8) {
        step.kind = ScanStepKind::GetConfiguration;
        return true;
    }
    // The request still travels to the device's present address, which is already in the step; the
    // new address is the value.
    if (type == 0 && request == 5) {
        step.kind = ScanStepKind::SetAddress;
        step.b = value;
        return true;
    }
    if (type == 0 && request == 9) {
        step.kind = ScanStepKind::SetConfiguration;
        step.b = value;
        return true;
    }
    // Type 0x23 is a class request to a hub port: the index names the port and the value the
    // feature, with request 3 setting and 1 clearing it.
    if (type == 0x23 && (request == 3 || request == 1)) {
        step.kind = request == 3 ? ScanStepKind::SetPortFeature : ScanStepKind::ClearPortFeature;
        step.b = index;
        step.c = value;
        return true;
    }
    if (type == 0xA3 && request == 0) {
        step.kind = ScanStepKind::GetPortStatus;
        step.b = index;
        return true;
    }
    return false;
}

std::string hex(const std::array<std::uint8_t, 8>& bytes)
{
    // Two upper-case digits a byte with no separators, so eight bytes give 16 characters; the
    // buffer has room for the digits and the terminating null.
    std::string out;
    char b[4];
    for (std::uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X", v);
        out += b;
    }
    return out;
}

// The capture of the requests and their answers: full-speed packets,
// grouped as a trace builder groups them.
void writeCapture(capture_test::CCaptureBuilder& b, const std::vector<SRequest>& requests,
                  const std::vector<SScanTransfer>& answers)
{
    using namespace capture_test;
    constexpr int kTypeIn = 0, kTypeOut = 1, kTypeSetup = 4, kControl = 0;
    // Request i belongs to answer i; the shorter list ends the capture.
    for (std::size_t i = 0; i < requests.size() && i < answers.size(); ++i) {
        const SRequest& r = requests[i];
        const SScanTransfer& a = answers[i];
        const int speed = r.high ? kHigh : r.low ? kLow : kFull;
        // The host's low-speed packets go behind a preamble.
        auto host = [&] {
            if (r.low)
                b.Pre();
        };
        b.Wait(600);
        const int transfer = b.ExpectTransfer(kControl);
        b.BeginTransaction(kTypeSetup, -1, transfer);
        // Called before each packet the host sends and never before one from the device, since
        // only the host announces low-speed packets with a preamble.
        host();
        b.Token(kSetup, r.address, 0, speed);
        host();
        b.Data(kData0, std::vector<BYTE>(r.setup.begin(), r.setup.end()), speed);
        if (a.setupAcked)
            b.Handshake(kAck, speed);
        b.EndTransaction();
        // Without an acknowledged SETUP there is no data or status stage, so the transfer ends
        // with this one transaction.
        if (!a.setupAcked)
            continue;
        if (reads(r)) {
            // SETUP's data is DATA0, so the data stage starts at DATA1 and alternates from there.
            BYTE toggle = kData1;
            // The test for 0 lets an empty answer still produce one IN transaction with an empty
            // packet. An answer of 100 bytes gives packets of 64 and 36; one of exactly 64 gives a
            // single packet and no empty one after it.
            for (std::size_t at = 0; at < a.data.size() || at == 0; at += kStagePacket) {
                const std::size_t n = std::min(kStagePacket, a.data.size() - at);
                b.Wait(300);
                b.BeginTransaction(kTypeIn, -1, transfer);
                host();
                b.Token(kIn, r.address, 0, speed);
                b.Data(toggle, std::vector<BYTE>(a.data.begin() + static_cast<long>(at),
                                                 a.data.begin() + static_cast<long>(at + n)),
                       speed);
                host();
                b.Handshake(kAck, speed);
                b.EndTransaction();
                toggle = toggle == kData1 ? kData0 : kData1;
                if (n < kStagePacket)
                    break;
            }
            // The status stage runs against the data direction: after a read the host sends an
            // empty DATA1 and the device acknowledges it.
            b.Wait(300);
            b.BeginTransaction(kTypeOut, -1, transfer);
            host();
            b.Token(kOut, r.address, 0, speed);
            host();
            b.Data(kData1, {}, speed);
            b.Handshake(kAck, speed);
            b.EndTransaction();
        } else {
            // A request that writes has no data stage here; its status stage is an IN that the
            // device answers with an empty DATA1 and the host acknowledges.
            b.Wait(300);
            b.BeginTransaction(kTypeIn, -1, transfer);
            host();
            b.Token(kIn, r.address, 0, speed);
            b.Data(kData1, {}, speed);
            host();
            b.Handshake(kAck, speed);
            b.EndTransaction();
        }
    }
    b.Finish();
}

void putLe32(std::uint8_t* at, DWORD v)
{
    // Low byte first whatever the host's byte order: 0x00012345 is stored as 45 23 01 00.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The board's header of a page: last-page mark, end address and the
// running totals.
std::array<std::uint8_t, 64> pageHeader(const CTracePage& page)
{
    std::array<std::uint8_t, 64> h{};
    h[0] = page.m_nEndPage ? 1 : 0;
    // The board wants the position after the page's last record, wrapped to the ring: an end of
    // 0x3FFFF becomes 0x40000 and is stored as 0.
    const DWORD end = static_cast<DWORD>(page.m_nPort1End) + 1;
    putLe32(&h[4], end == kRing ? 0 : end);
    putLe32(&h[0x10], static_cast<DWORD>(page.m_nEndPacket));
    putLe32(&h[0x14], static_cast<DWORD>(page.m_nEndEvent));
    putLe32(&h[0x18], static_cast<DWORD>(page.m_nEndTransaction));
    putLe32(&h[0x1C], static_cast<DWORD>(page.m_nEndTransfer));
    putLe32(&h[0x20], static_cast<DWORD>(page.m_nEndSplit));
    return h;
}

} // namespace

SimDevicePort::SimDevicePort(std::unique_ptr<scansim::SimDevice> root)
{
    // The tree takes over the root device. A null root is allowed for in the speed choice at run
    // start, where it counts as full speed.
    m_tree.root = std::move(root);
}

SimDevicePort::~SimDevicePort() = default;

void SimDevicePort::Attach(BoardCore& core)
{
    core.Edit([](CoreSpec& spec) {
        spec.captureRun.armed = true;
        spec.captureRun.statusReads = 4;
    });
    // The hook keeps a plain pointer to this port, so the port must outlive any run the board can
    // still start.
    core.SetRunStartHook([this](BoardCore& board) { OnRunStart(board); });
}

std::vector<std::string> SimDevicePort::Requests() const
{
    // The log is copied under the lock, so the caller's list does not change when a later run adds
    // to it.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int SimDevicePort::Runs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runs;
}

namespace {

// Walks the full/low-speed records as a small state machine: a SETUP token arms it, the next
// packet must be its DATA0, and IN and OUT tokens then count or close the open request. Both
// output lists may be null; entries are appended, not replaced.
CScanProgram readProgram(const std::vector<std::uint8_t>& image, std::vector<std::string>* lines,
                         std::vector<SRequest>* known)
{
    CScanProgram program;
    // No speed has the value -1, so the first known request always puts a target speed step ahead
    // of itself.
    int target = -1;
    const std::size_t count = image.size() / 4;
    const std::vector<uint16_t> lane = exrmem::Lane(image.data(), 0, static_cast<int>(count), false);
    const std::vector<exrmem::FsRecord> records = exrmem::ParseLower(lane, 3, 3);

    SRequest current;
    // Either null or pointing at current, which is overwritten for each new request; that is why
    // close copies the request out.
    SRequest* open = nullptr;
    bool setupNext = false;
    bool setupLow = false;
    int setupAddress = 0;
    // Ends the open request, if there is one. A request stepOf does not know adds no step, line or
    // entry, which keeps the lists in line with each other.
    auto close = [&] {
        if (!open)
            return;
        SScanStep step;
        if (stepOf(*open, step)) {
            // 2 is low and 1 full speed; a step is added only when the speed changes, so full,
            // full, low gives two of them.
            const int speed = open->low ? 2 : 1;
            if (speed != target)
                program.Add(ScanStepKind::TargetSpeed, speed);
            target = speed;
            program.steps.push_back(step);
            if (known)
                known->push_back(*open);
            if (lines)
                lines->push_back(hex(open->setup) + " " + std::to_string(open->address) + " " +
                                 std::to_string(open->inTokens) + (open->low ? " low" : ""));
        }
        open = nullptr;
    };
    for (const exrmem::FsRecord& record : records) {
        if (record.header == 0xFFFF)
            break;
        const int type = exrmem::HeaderType(record.header);
        // The low two bits of the last countdown word are the line state: a word ending in binary
        // 00 is a reset, one ending in 01 is not.
        if (type == 8 && (record.header & 3) != 2 && !record.words.empty() && (record.words.back() & 3) == 0) {
            // A line held at SE0: a bus reset.
            close();
            program.Add(ScanStepKind::BusReset, 10);
            if (lines)
                lines->push_back("reset");
            continue;
        }
        if (record.symbols.empty())
            continue;
        // A preamble, and the low-speed packet it announces after a few
        // idle symbols.
        bool low = false;
        exrmem::FsPacket packet;
        // The first 80 symbols must decode to exactly the sync byte and the PRE PID. Requiring
        // more than 80 keeps the slice in range and leaves something behind the preamble to
        // decode.
        if (record.symbols.size() > 80 &&
            exrmem::DecodeFs(std::vector<int>(record.symbols.begin(), record.symbols.begin() + 80)).bytes ==
                std::vector<std::uint8_t>{0x80, capture_test::kPre}) {
            std::size_t i = 80;
            while (i < record.symbols.size() && record.symbols[i] == exrmem::J)
                ++i;
            packet = exrmem::DecodeFs(std::vector<int>(record.symbols.begin() + static_cast<long>(i), record.symbols.end()));
            low = true;
        } else {
            packet = exrmem::DecodeFs(record.symbols);
        }
        // Byte 0 is the sync byte and byte 1 the PID, so anything shorter than two bytes cannot be
        // a packet.
        if (!packet.ok || packet.bytes.size() < 2 || packet.bytes[0] != 0x80)
            continue;
        const std::uint8_t pid = packet.bytes[1];
        // The address is the low seven bits; bit 7 already belongs to the endpoint number.
        const int address = packet.bytes.size() >= 3 ? packet.bytes[2] & 0x7F : 0;
        // A token is four bytes here: sync, PID, and two for address, endpoint and CRC. A new
        // SETUP also ends a request whose status stage never came.
        if (pid == capture_test::kSetup && packet.bytes.size() == 4) {
            close();
            setupNext = true;
            setupAddress = address;
            setupLow = low;
            continue;
        }
        // Only the packet directly after SETUP can supply the setup bytes. DATA0 must have 12
        // bytes: sync, PID, eight of setup and two of CRC; anything else drops the request.
        if (setupNext) {
            setupNext = false;
            if (pid == capture_test::kData0 && packet.bytes.size() == 12) {
                SRequest r;
                r.address = setupAddress;
                r.low = setupLow;
                std::copy(packet.bytes.begin() + 2, packet.bytes.begin() + 10, r.setup.begin());
                current = r;
                open = &current;
            }
            continue;
        }
        if (!open)
            continue;
        // For a read each IN token adds one to the count; for a write the first IN is the status
        // stage and ends it.
        if (pid == capture_test::kIn && packet.bytes.size() == 4 && address == open->address) {
            if (reads(*open))
                ++open->inTokens;
            else
                close();
        } else if (pid == capture_test::kOut && packet.bytes.size() == 4) {
            close();
        }
    }
    // A request still open where the program ends is counted too.
    close();
    return program;
}

// The requests of the high-speed lane: a SETUP token and its DATA0 open a
// request; the IN tokens to its address count its data stage; an OUT (or,
// for a request that writes, its IN) closes it.
CScanProgram readProgramHs(const std::vector<std::uint8_t>& image, std::vector<std::string>* lines,
                           std::vector<SRequest>* known)
{
    CScanProgram program;
    // This lane has a single speed, so one target speed step, with value 0, before the first known
    // request is enough.
    bool targetSet = false;
    std::optional<SRequest> open;
    bool setupNext = false;
    int setupAddress = 0;
    auto close = [&] {
        if (!open)
            return;
        SScanStep step;
        if (stepOf(*open, step)) {
            if (!targetSet)
                program.Add(ScanStepKind::TargetSpeed, 0);
            targetSet = true;
            program.steps.push_back(step);
            if (known)
                known->push_back(*open);
            if (lines)
                lines->push_back(hex(open->setup) + " " + std::to_string(open->address) + " " +
                                 std::to_string(open->inTokens) + " high");
        }
        open.reset();
    };
    for (const HsLaneItem& item : ReadHsLane(image)) {
        if (item.kind == HsLaneItem::Kind::BusReset) {
            close();
            // A SETUP cut off by a reset must not take a DATA0 that comes after it.
            setupNext = false;
            program.Add(ScanStepKind::BusReset, 10);
            if (lines)
                lines->push_back("reset");
            continue;
        }
        // Device packets and bad packets are passed over without touching the state, so one
        // between SETUP and DATA0 does not break the pair.
        if (item.kind != HsLaneItem::Kind::HostPacket || item.bytes.empty())
            continue;
        const std::uint8_t pid = item.bytes[0];
        // The lane reader leaves out the sync byte, so a token has three bytes here against four
        // in the full-speed reader.
        const bool token = item.bytes.size() == 3;
        const int address = token ? item.bytes[1] & 0x7F : 0;
        if (pid == capture_test::kSetup && token) {
            close();
            setupNext = true;
            setupAddress = address;
            continue;
        }
        if (setupNext) {
            setupNext = false;
            // PID and eight setup bytes; the CRC has already been removed from data packets.
            if (pid == capture_test::kData0 && item.bytes.size() == 9) {
                SRequest r;
                r.address = setupAddress;
                r.high = true;
                std::copy(item.bytes.begin() + 1, item.bytes.end(), r.setup.begin());
                open = r;
            }
            continue;
        }
        if (!open)
            continue;
        if (pid == capture_test::kIn && token && address == open->address) {
            if (reads(*open))
                ++open->inTokens;
            else
                close();
        } else if (pid == capture_test::kOut && token) {
            close();
        }
    }
    close();
    return program;
}

} // namespace

CScanProgram SimDevicePort::ReadHighSpeedProgram(const std::vector<std::uint8_t>& image,
                                                 std::vector<std::string>* lines)
{
    return readProgramHs(image, lines, nullptr);
}

CScanProgram SimDevicePort::ReadProgram(const std::vector<std::uint8_t>& image, std::vector<std::string>* lines)
{
    return readProgram(image, lines, nullptr);
}

// Runs one whole exchange inside the board's run-start hook: read the program, play it on the
// tree, build the capture, store samples and page headers, then report speed and completion.
void SimDevicePort::OnRunStart(BoardCore& core)
{
    const std::vector<std::uint8_t> image = core.Memory(kProgramSelect, 0, kProgramLines * 4);
    std::vector<std::string> lines;
    std::vector<SRequest> requests;
    // The link comes up at high speed when a high-speed root device meets a
    // high-speed program (the host answers its chirp); the board then plays
    // the upper lane. Otherwise it plays the full/low-speed lane.
    const BYTE rootSpeed = m_tree.root ? m_tree.root->speed : 1;
    // Speed codes are 0 for high, 1 for full and 2 for low; a high-speed root with an empty upper
    // lane falls back to the other reader.
    const bool highLink = rootSpeed == 0 && !ReadHsLane(image).empty();
    const CScanProgram program =
        highLink ? readProgramHs(image, &lines, &requests) : readProgram(image, &lines, &requests);

    std::vector<SScanTransfer> answers;
    {
        // Held while the tree plays as well as for the log, and released before the capture is
        // built and the board's memory written.
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_runs;
        // Marks the run even when the program holds no known request, so runs can be told apart in
        // the log.
        m_requests.push_back("run");
        m_requests.insert(m_requests.end(), lines.begin(), lines.end());
        m_tree.Play(program, answers);
    }

    capture_test::CCaptureBuilder b;
    writeCapture(b, requests, answers);
    capture_test::CBoardRunEngine layout;
    layout.SetCapture(b, 0, kRing);
    const auto pages = capture_test::MakeBoardPages(b, layout, 1u << 20);
    const std::vector<ULONGLONG>& records = b.Records(1);
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::vector<std::uint8_t> bytes(8);
        for (int k = 0; k < 8; ++k)
            bytes[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(records[i] >> (8 * k));
        // Each record is eight bytes, low byte first. The index wraps at the ring size, so record
        // 0x40000 goes to address 0 over the oldest one.
        core.SetMemory(0, (i % kRing) * 8, bytes);
    }
    core.Edit([&](CoreSpec& spec) {
        // The headers of an earlier run must go, or the board would offer its pages beside the new
        // ones.
        spec.pageDescriptors.clear();
        for (const auto& p : pages)
            spec.pageDescriptors.push_back(pageHeader(*p));
        spec.captureRun.armed = true;
        // The addresses and flags come from the same layout that cut the pages, so they agree with
        // the headers just stored.
        spec.captureRun.write = layout.m_nWriteAddress;
        spec.captureRun.trigger = layout.m_nTriggerAddress;
        spec.captureRun.triggered = layout.m_bTriggered != FALSE;
        spec.captureRun.rolledOver = layout.m_bRolledOver != FALSE;
    });
    // The link speed of the root device, and the exerciser done.
    const BYTE speed = highLink ? 0 : rootSpeed == 0 ? 1 : rootSpeed;
    // High speed is reported as 4, full as 2 and low as 0; a high-speed root that fell back to the
    // lower lane is therefore reported as 2.
    core.Poke(10, 1, {static_cast<std::uint8_t>(speed == 0 ? 4 : speed == 1 ? 2 : 0)});
    // The register is read first so that setting bit 1 keeps its other bits. This comes last, when
    // samples, headers and speed are already in place for whoever sees the exerciser done.
    std::uint8_t control = 0;
    core.Peek(11, 8, &control, 1);
    core.Poke(11, 8, {static_cast<std::uint8_t>(control | 2)});
}

} // namespace boardsim
