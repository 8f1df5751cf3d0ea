#include "support/boardsim/BoardCore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace boardsim {

namespace {

constexpr int kChunkBits = 16;
constexpr std::uint64_t kChunkSize = std::uint64_t{1} << kChunkBits;
constexpr std::uint32_t kMemorySpaces = 256;
constexpr std::uint64_t kRegisterRoom = std::uint64_t{1} << 32;

// Identity bytes by [board type][variant].
constexpr std::uint8_t kIdentity[4][4] = {
    {0xEE, 0xEE, 0xEE, 0x00}, {0x6D, 0x65, 0x75, 0x00}, {0x6F, 0x67, 0x77, 0x00}, {0xEE, 0xEE, 0xEE, 0x00}};

std::uint64_t ChunkKey(std::uint32_t space, std::uint64_t offset)
{
    return (static_cast<std::uint64_t>(space) << 40) | (offset >> kChunkBits);
}

} // namespace

BoardCore::Paging BoardCore::SamplingPaging(std::uint8_t moduleCode)
{
    switch (moduleCode & 3) {
    case 0: return {8, 0x200000};
    case 1: return {16, 0x200000};
    case 2: return {32, 0x200000};
    default: return {2, 0x20000};
    }
}

BoardCore::Paging BoardCore::ErrorPaging(std::uint8_t moduleCode)
{
    switch (moduleCode & 3) {
    case 0: return {8, 0x400000};
    case 1: return {16, 0x400000};
    case 2: return {32, 0x400000};
    default: return {1, 0x40000};
    }
}

std::vector<BoardCore::MemoryInfo> BoardCore::Memories(std::uint8_t moduleCode)
{
    const Paging s = SamplingPaging(moduleCode);
    const Paging e = ErrorPaging(moduleCode);
    return {
        {kSamplingSelect, "Sampling", s.pages * s.pageRecords, 8, 21},
        {1, "Packet", 0x80000, 1, 19},
        {2, "Sequencer Event", 0x40000, 1, 18},
        {3, "Exerciser", 0x20000, 4, 18},
        {4, "Sequencer State", 32, 4, 5},
        {6, "Analyzer2 Packets", 0x20000, 1, 17},
        {7, "Analyzer2 Sequencer", 8192, 1, 13},
        {kErrorSelect, "Protocol Error", e.pages * e.pageRecords, 4, 17},
        {18, "Inrush Current", 0x10000, 2, 16},
        {20, "Performance Analyzer Event", 32, 2, 5},
        {21, "Performance Analyzer Packet", 256, 2, 8},
        {23, "Performance Analyzer Transaction", 256, 4, 8},
        {34, "Timing Analyzer", 0x40000, 4, 18},
        {36, "Device Mode Exerciser", 0x20000, 4, 18},
    };
}

std::uint8_t BoardCore::IdentityByte(int boardType, int boardVariant)
{
    if (boardType < 0 || boardType > 3 || boardVariant < 0 || boardVariant > 3)
        return 0;
    return kIdentity[boardType][boardVariant];
}

std::uint8_t BoardCore::FreshByte(std::uint32_t group, std::uint32_t address)
{
    return static_cast<std::uint8_t>(group * 29u + address * 7u + (address >> 8) * 3u);
}

BoardCore::BoardCore(CoreSpec spec) : m_spec(spec), m_memories(Memories(spec.moduleCode))
{
    m_faults.resize(m_memories.size());
}

// --- where bytes lie ----------------------------------------------------------------------

int BoardCore::MemoryIndex(std::uint8_t select) const
{
    for (size_t i = 0; i < m_memories.size(); ++i) {
        if (m_memories[i].select == select)
            return static_cast<int>(i);
    }
    return -1;
}

BoardCore::Place BoardCore::Locate(std::uint8_t group, std::uint32_t address) const
{
    const int low = group & 0x0F;
    if (low == 0x00 || low == 0x0E) {
        const Paging s = SamplingPaging(m_spec.moduleCode);
        const int page = (group >> 4) + (low == 0x0E ? 16 : 0);
        const std::uint64_t pageBytes = s.pageRecords * 8;
        if (page < s.pages && address < pageBytes)
            return {MemoryIndex(kSamplingSelect), page * pageBytes + address, pageBytes - address};
    }
    if (low == 0x0C) {
        const Paging e = ErrorPaging(m_spec.moduleCode);
        const int page = group >> 4;
        const std::uint64_t pageBytes = e.pageRecords * 4;
        if (page < e.pages && address < pageBytes)
            return {MemoryIndex(kErrorSelect), page * pageBytes + address, pageBytes - address};
    }
    for (size_t i = 0; i < m_memories.size(); ++i) {
        const MemoryInfo& m = m_memories[i];
        if (m.select == kSamplingSelect || m.select == kErrorSelect || m.select != group)
            continue;
        const std::uint64_t size = m.depth * static_cast<std::uint64_t>(m.width);
        if (address < size)
            return {static_cast<int>(i), address, size - address};
    }
    return {-1, address, kRegisterRoom - address};
}

std::uint64_t BoardCore::Cell(int memory, std::uint64_t offset) const
{
    const Fault& f = m_faults[static_cast<size_t>(memory)];
    if (f.tiedLine < 0)
        return offset;
    const std::uint64_t width = static_cast<std::uint64_t>(m_memories[static_cast<size_t>(memory)].width);
    std::uint64_t record = offset / width;
    const std::uint64_t line = std::uint64_t{1} << f.tiedLine;
    record = f.tiedLevel ? (record | line) : (record & ~line);
    return record * width + offset % width;
}

std::uint8_t BoardCore::Stuck(int memory, std::uint64_t offset, std::uint8_t value) const
{
    const Fault& f = m_faults[static_cast<size_t>(memory)];
    const std::uint64_t width = static_cast<std::uint64_t>(m_memories[static_cast<size_t>(memory)].width);
    if (f.stuckBit < 0 || offset % width != static_cast<std::uint64_t>(f.stuckBit / 8))
        return value;
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << (f.stuckBit % 8));
    return f.stuckLevel ? static_cast<std::uint8_t>(value | mask) : static_cast<std::uint8_t>(value & ~mask);
}

std::uint8_t BoardCore::FreshOf(std::uint32_t space, std::uint64_t offset) const
{
    if (space < kMemorySpaces)
        return FreshByte(space, static_cast<std::uint32_t>(offset));
    return FreshByte(m_memories[space - kMemorySpaces].select, static_cast<std::uint32_t>(offset));
}

void BoardCore::Load(std::uint32_t space, std::uint64_t offset, std::uint8_t* out, std::size_t count) const
{
    while (count > 0) {
        const std::uint64_t within = offset & (kChunkSize - 1);
        const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(count, kChunkSize - within));
        const auto it = m_chunks.find(ChunkKey(space, offset));
        if (it != m_chunks.end()) {
            std::memcpy(out, it->second.get() + within, run);
        } else {
            for (std::size_t k = 0; k < run; ++k)
                out[k] = FreshOf(space, offset + k);
        }
        out += run;
        offset += run;
        count -= run;
    }
}

void BoardCore::Store(std::uint32_t space, std::uint64_t offset, const std::uint8_t* data, std::size_t count)
{
    while (count > 0) {
        const std::uint64_t within = offset & (kChunkSize - 1);
        const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(count, kChunkSize - within));
        std::unique_ptr<std::uint8_t[]>& chunk = m_chunks[ChunkKey(space, offset)];
        if (!chunk) {
            chunk = std::make_unique<std::uint8_t[]>(kChunkSize);
            const std::uint64_t base = offset - within;
            for (std::uint64_t k = 0; k < kChunkSize; ++k)
                chunk[k] = FreshOf(space, base + k);
        }
        std::memcpy(chunk.get() + within, data, run);
        data += run;
        offset += run;
        count -= run;
    }
}

void BoardCore::PeekLocked(std::uint8_t group, std::uint32_t address, std::uint8_t* out, std::size_t count) const
{
    std::uint64_t at = address;
    while (count > 0) {
        const Place place = Locate(group, static_cast<std::uint32_t>(at));
        const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(count, place.room));
        if (place.memory < 0) {
            Load(group, at, out, run);
            auto special = [&](std::uint8_t g, std::uint64_t a, std::uint8_t value) {
                if (group == g && a >= at && a < at + run)
                    out[a - at] = value;
            };
            special(kControlGroup, kStatusAddress, StatusByte());
            special(kModuleGroup, kRunControlReadFirst, m_runControl[0]);
            special(kModuleGroup, kRunControlReadFirst + 1, m_runControl[1]);
            special(kModuleGroup, kModuleAddress,
                    static_cast<std::uint8_t>((m_runControl[2] & ~3) | (m_spec.moduleCode & 3)));
            if (m_view == View::Eeprom && (group == kEepromHighGroup || group == kEepromLowGroup)) {
                const int high = group == kEepromHighGroup ? 1 : 0;
                for (std::uint64_t word = at; word < at + run && word < m_spec.eeprom.size() / 2; ++word)
                    out[word - at] = m_spec.eeprom[static_cast<size_t>(2 * word + high)];
            }
        } else if (!m_faults[static_cast<size_t>(place.memory)].Any()) {
            Load(kMemorySpaces + static_cast<std::uint32_t>(place.memory), place.offset, out, run);
        } else {
            const std::uint32_t space = kMemorySpaces + static_cast<std::uint32_t>(place.memory);
            for (std::size_t k = 0; k < run; ++k) {
                std::uint8_t value = 0;
                Load(space, Cell(place.memory, place.offset + k), &value, 1);
                out[k] = Stuck(place.memory, place.offset + k, value);
            }
        }
        out += run;
        at += run;
        count -= run;
    }
}

void BoardCore::StoreRun(std::uint8_t group, std::uint32_t address, const std::uint8_t* data, std::size_t count)
{
    std::uint64_t at = address;
    while (count > 0) {
        const Place place = Locate(group, static_cast<std::uint32_t>(at));
        const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(count, place.room));
        if (place.memory < 0) {
            Store(group, at, data, run);
        } else if (!m_faults[static_cast<size_t>(place.memory)].Any()) {
            Store(kMemorySpaces + static_cast<std::uint32_t>(place.memory), place.offset, data, run);
        } else {
            const std::uint32_t space = kMemorySpaces + static_cast<std::uint32_t>(place.memory);
            for (std::size_t k = 0; k < run; ++k) {
                const std::uint8_t value = Stuck(place.memory, place.offset + k, data[k]);
                Store(space, Cell(place.memory, place.offset + k), &value, 1);
            }
        }
        data += run;
        at += run;
        count -= run;
    }
}

// --- accesses -----------------------------------------------------------------------------

BoardCore::Answer BoardCore::Admit()
{
    if (m_stopped)
        return Answer::Unanswered;
    if (m_failIn > 0 && --m_failIn == 0)
        return Answer::Failed;
    return Answer::Done;
}

void BoardCore::Note(Op op, std::uint8_t group, std::uint32_t address, std::size_t count, const std::uint8_t* data,
                     Answer answer)
{
    if (!m_keepLog)
        return;
    Access a{op, group, address, count, {}, answer};
    if (data)
        a.data.assign(data, data + count);
    m_log.push_back(std::move(a));
}

void BoardCore::OnCommand(std::uint8_t command)
{
    // The EEPROM is selected by its three commands in a row.
    static constexpr std::uint8_t kEepromSelect[] = {150, 165, 120};
    // Command 165 stops a running capture, whatever it selects besides.
    if (command == 165 && m_running)
        EndCaptureRun();
    // The commands before a read: 165 latches the chip's next readings; 0,
    // which leaves a running capture alone (the unconfigured-current meter
    // reads while its measurement project runs), shows the ones the series
    // stands at.
    if (command == 165)
        LatchCurrentReading(true);
    else if (command == 0)
        LatchCurrentReading(false);
    if (command == kEepromSelect[m_eepromSteps]) {
        if (++m_eepromSteps == 3) {
            m_view = View::Eeprom;
            m_eepromSteps = 0;
        }
        return;
    }
    m_eepromSteps = command == kEepromSelect[0] ? 1 : 0;
    if (m_view == View::Eeprom)
        m_view = View::Plain;
    switch (command) {
    case 0: m_view = View::Plain; break;
    case 135: m_view = View::Config; break;
    case 225: m_view = View::Identity; break;
    case 180:
        if (UploadMode() && !m_spec.pageDescriptors.empty()) {
            if (!m_uploading) {
                m_uploading = true;
                m_uploadNext = 0;
                m_uploadAdvance = false;
                StoreDescriptor(0);
            }
            break;
        }
        if (m_spec.captureRun.armed && !m_running) {
            m_running = true;
            m_runReads = m_spec.captureRun.statusReads;
            const std::uint8_t bits = m_spec.captureRun.parallelPort ? 0x42 : 0x02;
            m_spec.status = static_cast<std::uint8_t>(m_spec.status & ~bits);
        }
        Store(kCaptureInfoGroup, 0, m_spec.captureInfo.data(), m_spec.captureInfo.size());
        if (m_spec.sampleReadyAfter > 0) {
            ++m_samples;
            for (int i = 0; i < 4; ++i) {
                const std::uint32_t count = Chip2Count(m_samples, i);
                const std::uint32_t time = Chip2Time(m_samples, i);
                const std::uint8_t c[4] = {std::uint8_t(count), std::uint8_t(count >> 8), std::uint8_t(count >> 16),
                                           std::uint8_t(count >> 24)};
                const std::uint8_t t[4] = {std::uint8_t(time), std::uint8_t(time >> 8), std::uint8_t(time >> 16),
                                           std::uint8_t(time >> 24)};
                Store(kChip2Group, 4u * i, c, 4);
                Store(kChip2Group, 36u + 4u * i, t, 4);
            }
            m_sampleWait = m_spec.sampleReadyAfter;
            m_spec.status = static_cast<std::uint8_t>(m_spec.status & ~kSampleReady);
        }
        break;
    default: break;
    }
}

BoardCore::Answer BoardCore::Write(std::uint8_t group, std::uint32_t address, const std::uint8_t* data,
                                   std::size_t count)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const Answer answer = Admit();
    const bool done = answer == Answer::Done;
    if (group == kControlGroup && address == kCommandAddress && count == 1) {
        Note(Op::Command, group, address, count, data, answer);
        const bool runStart = done && data[0] == 180 && !UploadMode() && m_runStartHook;
        if (done) {
            Store(group, address, data, 1);
            OnCommand(data[0]);
        }
        if (runStart) {
            const auto hook = m_runStartHook;
            lock.unlock();
            hook(*this);
        }
        return answer;
    }
    if ((group == kBoardBitstreamGroup || group == kExpansionBitstreamGroup) && address == 0) {
        const bool board = group == kBoardBitstreamGroup;
        Note(board ? Op::BoardBitstream : Op::ExpansionBitstream, group, address, count, nullptr, answer);
        if (done) {
            (board ? m_boardBitstream : m_expansionBitstream).assign(data, data + count);
            ++m_loads;
            const std::uint8_t bit = board ? kBoardConfigured : kExpansionConfigured;
            m_spec.status = static_cast<std::uint8_t>(m_refuseBitstreams ? m_spec.status & ~bit : m_spec.status | bit);
        }
        return answer;
    }
    Note(Op::Write, group, address, count, data, answer);
    if (done) {
        StoreRun(group, address, data, count);
        for (std::size_t k = 0; k < count; ++k) {
            if (group == kRunControlGroup && address + k < m_runControl.size()) {
                m_runControl[address + k] = data[k];
                if (!UploadMode())
                    m_uploading = false;
            }
            OnSelfTestWrite(group, static_cast<std::uint32_t>(address + k), data[k]);
            if (group == kCurrentChipGroup && address + k == 0)
                OnCurrentChipMode(data[k]);
        }
    }
    return answer;
}

BoardCore::Answer BoardCore::Read(std::uint8_t group, std::uint32_t address, std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Answer answer = Admit();
    const bool status = group == kControlGroup && address == kStatusAddress;
    Note(status ? Op::Status : Op::Read, group, address, count, nullptr, answer);
    // The next sample is ready after its count of status reads.
    if (status && answer == Answer::Done && m_sampleWait > 0 && --m_sampleWait == 0)
        m_spec.status = static_cast<std::uint8_t>(m_spec.status | kSampleReady);
    // A running capture ends after its count of status reads.
    if (status && answer == Answer::Done && m_running && --m_runReads <= 0)
        EndCaptureRun();
    if (answer == Answer::Done && m_uploading && group == kCaptureInfoGroup) {
        if (address == 0 && m_uploadAdvance) {
            m_uploadAdvance = false;
            if (m_uploadNext + 1 < m_spec.pageDescriptors.size())
                StoreDescriptor(++m_uploadNext);
        }
        if (address <= kDescriptorLast && address + count > kDescriptorLast)
            m_uploadAdvance = true;
    }
    if (answer == Answer::Done && group == kCurrentChipGroup && address <= 1 && address + count > 1)
        OnCurrentChipStatusRead();
    if (answer == Answer::Done && group == kSelfTestGroup && address <= kSelfTestState &&
        address + count > kSelfTestState)
        OnSelfTestStateRead();
    const auto queued = m_queuedReads.find((std::uint64_t{group} << 32) | address);
    if (answer == Answer::Done && count >= 1 && queued != m_queuedReads.end() && !queued->second.empty()) {
        StoreRun(group, address, queued->second.data(), 1);
        queued->second.erase(queued->second.begin());
    }
    return answer;
}

bool BoardCore::IsUploadMode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return UploadMode();
}

bool BoardCore::IsUploading() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_uploading;
}

bool BoardCore::UploadMode() const
{
    return (m_runControl[0] & 0x0E) == 0x0A;
}

void BoardCore::StoreDescriptor(std::size_t index)
{
    const auto& d = m_spec.pageDescriptors[index];
    Store(kCaptureInfoGroup, 0, d.data(), d.size());
}

void BoardCore::EndCaptureRun()
{
    const CoreSpec::CaptureRun& run = m_spec.captureRun;
    m_running = false;
    const std::uint8_t bits = run.parallelPort ? 0x42 : 0x02;
    m_spec.status = static_cast<std::uint8_t>(m_spec.status | bits);
    StoreWord(kCaptureStateGroup, 128, run.trigger);
    StoreWord(kCaptureStateGroup, 132, run.write);
    const std::uint8_t flags = static_cast<std::uint8_t>((run.rolledOver ? 1 : 0) | (run.triggered ? 8 : 0));
    Store(kCaptureStateGroup, 136, &flags, 1);
    StoreWord(kCaptureStateGroup, 140, run.postTrigger);
    if (run.port2.recorded) {
        StoreWord(kPort2StateGroup, 0, run.port2.trigger);
        const std::uint8_t port2Flags =
            static_cast<std::uint8_t>((run.port2.rolledOver ? 1 : 0) | (run.port2.triggered ? 2 : 0));
        Store(kPort2StateGroup, 4, &port2Flags, 1);
        StoreWord(kPort2StateGroup, 20, run.port2.write);
    }
}

BoardCore::Answer BoardCore::Command(std::uint8_t command)
{
    return Write(kControlGroup, kCommandAddress, &command, 1);
}

BoardCore::Answer BoardCore::ReadDataLines()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Answer answer = Admit();
    Note(Op::DataLines, 0, 0, 1, nullptr, answer);
    return answer;
}

std::uint8_t BoardCore::DataLines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_view == View::Identity ? IdentityByte(m_spec.boardType, m_spec.boardVariant) : StatusByte();
}

void BoardCore::Peek(std::uint8_t group, std::uint32_t address, std::uint8_t* out, std::size_t count) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    PeekLocked(group, address, out, count);
}

void BoardCore::Poke(std::uint8_t group, std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    StoreRun(group, address, bytes.data(), bytes.size());
}

std::uint8_t BoardCore::IdentityByte() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return IdentityByte(m_spec.boardType, m_spec.boardVariant);
}

// --- state --------------------------------------------------------------------------------

CoreSpec BoardCore::Spec() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_spec;
}

void BoardCore::Edit(const std::function<void(CoreSpec&)>& change)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    change(m_spec);
    m_memories = Memories(m_spec.moduleCode);
}

std::uint8_t BoardCore::StatusByte() const
{
    return m_view == View::Config ? m_spec.configState : m_spec.status;
}

// --- the board's own memory tests ----------------------------------------------------------

void BoardCore::StoreWord(std::uint8_t group, std::uint32_t address, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                   std::uint8_t(value >> 24)};
    Store(group, address, bytes, 4);
}

void BoardCore::OnSelfTestWrite(std::uint8_t group, std::uint32_t address, std::uint8_t value)
{
    const SelfTestSpec& t = m_spec.selfTest;
    if (group == kSelfTestGroup && address == kSelfTestControl && value == 1) {
        if (m_runControl[1] & 1) {
            m_expansionPolls = t.pollsUntilDone;
            const std::uint8_t running = 1;
            Store(kSelfTestGroup, kSelfTestState, &running, 1);
        } else {
            StoreWord(kSelfTestGroup, kSelfTestSamplingMask, t.bank1Fails ? 1 : 0);
            StoreWord(kSelfTestGroup, kSelfTestErrorMask, t.errorFails ? 1 : 0);
        }
    }
    if (group == kBank2TestGroup && address == kBank2TestControl && value == 1)
        StoreWord(kBank2TestGroup, kBank2TestResult, t.bank2Fails ? 1 : 0);
}

void BoardCore::OnSelfTestStateRead()
{
    if (m_expansionPolls < 0)
        return;
    if (m_expansionPolls > 0) {
        --m_expansionPolls;
        return;
    }
    const SelfTestSpec& t = m_spec.selfTest;
    Store(kSelfTestGroup, kSelfTestState, &t.endState, 1);
    StoreWord(kSelfTestGroup, kSelfTestSamplingMask, t.samplingMask);
    StoreWord(kSelfTestGroup, kSelfTestErrorMask, t.errorMask);
    for (size_t k = 0; k < t.faults.size(); ++k)
        StoreWord(kSelfTestGroup, kSelfTestFaults + 4 * static_cast<std::uint32_t>(k), t.faults[k]);
    m_expansionPolls = -1;
}

// --- the current chip ---------------------------------------------------------------------

namespace {

constexpr std::uint8_t kInrushSelect = 18;
constexpr std::size_t kInrushDepth = 0x10000;

std::uint8_t CurrentChipReadyBit(std::uint8_t mode)
{
    switch (mode) {
    case 11: return 0x04;
    case 43: return 0x08;
    case 27:
    case 155: return 0x02;
    default: return 0x01;
    }
}

} // namespace

void BoardCore::OnCurrentChipMode(std::uint8_t mode)
{
    const CurrentChipSpec& chip = m_spec.currentChip;
    if (!chip.modelled)
        return;
    m_chipMode = mode;
    m_chipReady = false;
    m_chipReadsLeft = chip.readyAfterReads;
    const std::uint8_t status = 0;
    Store(kCurrentChipGroup, 1, &status, 1);
    FillCapture(mode);
    if (m_chipReadsLeft == 0) {
        const std::uint8_t ready = CurrentChipReadyBit(mode) | (chip.captures ? 1 : 0);
        Store(kCurrentChipGroup, 1, &ready, 1);
        m_chipReadsLeft = -1;
        m_chipReady = true;
    }
}

void BoardCore::OnCurrentChipStatusRead()
{
    if (!m_spec.currentChip.modelled)
        return;
    if (m_chipReadsLeft < 0) {
        // Before any mode was written the chip reports nothing ready.
        if (!m_chipReady) {
            const std::uint8_t none = 0;
            Store(kCurrentChipGroup, 1, &none, 1);
        }
        return;
    }
    if (--m_chipReadsLeft > 0)
        return;
    m_chipReadsLeft = -1;
    m_chipReady = true;
    const std::uint8_t ready = CurrentChipReadyBit(m_chipMode) | (m_spec.currentChip.captures ? 1 : 0);
    Store(kCurrentChipGroup, 1, &ready, 1);
}

void BoardCore::FillCapture(std::uint8_t mode)
{
    const CurrentChipSpec& chip = m_spec.currentChip;
    if (!chip.captures || (mode != 3 && mode != 7 && mode != 43))
        return;
    const int index = MemoryIndex(kInrushSelect);
    if (index < 0)
        return;
    const bool bytes = mode != 43 && m_spec.boardType < 2;
    const std::vector<int> samples = mode == 43
                                         ? DroopMemory(chip.droop, chip.captureAddress, kInrushDepth)
                                         : InrushMemory(chip.inrush, mode == 3, bytes, chip.captureAddress, kInrushDepth);
    std::vector<std::uint8_t> image;
    image.reserve(samples.size() * 2);
    for (int sample : samples) {
        image.push_back(static_cast<std::uint8_t>(sample));
        if (!bytes)
            image.push_back(static_cast<std::uint8_t>(sample >> 8));
    }
    Store(kMemorySpaces + static_cast<std::uint32_t>(index), 0, image.data(), image.size());
    const std::uint8_t address[2] = {std::uint8_t(chip.captureAddress), std::uint8_t(chip.captureAddress >> 8)};
    Store(kCurrentChipGroup, 2, address, 2);
}

void BoardCore::LatchCurrentReading(bool next)
{
    const CurrentChipSpec& chip = m_spec.currentChip;
    if (!chip.modelled || chip.readings.empty())
        return;
    if (!m_chipReady)
        return;
    // Without next, the reading latched last (the first before any).
    const size_t at = next ? m_chipNext : (m_chipNext > 0 ? m_chipNext - 1 : 0);
    const CurrentChipSpec::Reading& r = chip.readings[std::min(at, chip.readings.size() - 1)];
    if (next && m_chipNext < chip.readings.size())
        ++m_chipNext;
    if (m_spec.boardType < 2) {
        const std::uint8_t small[2] = {std::uint8_t(r.a), std::uint8_t(r.b)};
        Store(kCurrentChipGroup, 4, small, 2);
        return;
    }
    const std::uint8_t bytes[6] = {std::uint8_t(r.a), std::uint8_t(r.a >> 8), std::uint8_t(r.b),
                                   std::uint8_t(r.b >> 8),  std::uint8_t(r.c), std::uint8_t(r.c >> 8)};
    Store(kCurrentChipGroup, 8, bytes, 6);
}

std::uint32_t Chip2Count(int s, int i)
{
    return 0xA5000000u | static_cast<std::uint32_t>(s * 16 + i);
}

std::uint32_t Chip2Time(int s, int i)
{
    return 0xC0000000u | static_cast<std::uint32_t>(s * 1000 + i);
}

std::vector<std::uint8_t> BoardCore::Memory(std::uint8_t select, std::uint64_t offset, std::size_t count) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int index = MemoryIndex(select);
    if (index < 0)
        return {};
    std::vector<std::uint8_t> bytes(count);
    Load(kMemorySpaces + static_cast<std::uint32_t>(index), offset, bytes.data(), count);
    return bytes;
}

void BoardCore::SetMemory(std::uint8_t select, std::uint64_t offset, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int index = MemoryIndex(select);
    if (index >= 0)
        Store(kMemorySpaces + static_cast<std::uint32_t>(index), offset, bytes.data(), bytes.size());
}

std::vector<std::uint8_t> BoardCore::BoardBitstream() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boardBitstream;
}

std::vector<std::uint8_t> BoardCore::ExpansionBitstream() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_expansionBitstream;
}

int BoardCore::BitstreamLoads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loads;
}

// --- log ----------------------------------------------------------------------------------

std::vector<BoardCore::Access> BoardCore::Log() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

std::string BoardCore::Describe(const Access& a)
{
    char head[64];
    std::string text;
    switch (a.op) {
    case Op::Command: text = "command " + std::to_string(a.data.empty() ? 0 : a.data[0]); break;
    case Op::Status: text = "status"; break;
    case Op::Read:
        std::snprintf(head, sizeof head, "read (%u, %u) %zu", a.group, a.address, a.count);
        text = head;
        break;
    case Op::Write:
        std::snprintf(head, sizeof head, "write (%u, %u)", a.group, a.address);
        text = head;
        if (a.count <= 4) {
            for (std::uint8_t b : a.data) {
                std::snprintf(head, sizeof head, " %02X", b);
                text += head;
            }
        } else {
            text += " " + std::to_string(a.count) + " bytes";
        }
        break;
    case Op::BoardBitstream: text = "board bitstream " + std::to_string(a.count) + " bytes"; break;
    case Op::ExpansionBitstream: text = "expansion bitstream " + std::to_string(a.count) + " bytes"; break;
    case Op::DataLines: text = "data lines"; break;
    }
    if (a.answer == Answer::Failed)
        text += " failed";
    else if (a.answer == Answer::Unanswered)
        text += " unanswered";
    return text;
}

std::vector<std::string> BoardCore::LogText() const
{
    std::vector<std::string> lines;
    for (const Access& a : Log())
        lines.push_back(Describe(a));
    return lines;
}

void BoardCore::ClearLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.clear();
}

void BoardCore::KeepLog(bool keep)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keepLog = keep;
}

// --- faults -------------------------------------------------------------------------------

void BoardCore::FailAccess(int n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failIn = n;
}

void BoardCore::StickDataBit(std::uint8_t select, int bit, bool level)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int index = MemoryIndex(select);
    if (index < 0)
        return;
    m_faults[static_cast<size_t>(index)].stuckBit = bit;
    m_faults[static_cast<size_t>(index)].stuckLevel = level;
}

void BoardCore::TieAddressLine(std::uint8_t select, int line, bool level)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int index = MemoryIndex(select);
    if (index < 0)
        return;
    m_faults[static_cast<size_t>(index)].tiedLine = line;
    m_faults[static_cast<size_t>(index)].tiedLevel = level;
}

void BoardCore::StopAnswering(bool stopped)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = stopped;
}

void BoardCore::QueueReads(std::uint8_t group, std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queuedReads[(std::uint64_t{group} << 32) | address] = bytes;
}

void BoardCore::RefuseBitstreams(bool refuse)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refuseBitstreams = refuse;
}

void BoardCore::ClearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.assign(m_memories.size(), Fault{});
    m_failIn = 0;
    m_stopped = false;
    m_refuseBitstreams = false;
    m_queuedReads.clear();
}

void BoardCore::SetRunStartHook(std::function<void(BoardCore&)> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runStartHook = std::move(hook);
}

} // namespace boardsim
