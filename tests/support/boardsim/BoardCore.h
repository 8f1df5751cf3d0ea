// The analyzer board as the main program sees it, behind whatever wire
// reaches it: one byte space per group (a register bank, a chip, or a
// memory, whose select code doubles as its group), command bytes, the
// status byte, the capture-information block, the FPGA bitstream loads, the
// memory-module code and the identity byte of its board type and variant.
//
// - Registers: one byte at (group, address); a byte never written reads
//   FreshByte(group, address).
// - Memories: the bytes 0 to depth x width - 1 of their select code's group,
//   records little-endian. The two capture memories are paged: the sampled
//   data at groups page << 4 (pages 0 to 15) and ((page << 4) + 0x0E) mod
//   256 (pages 16 to 31), the protocol errors at (page << 4) | 0x0C, each
//   page holding the records of its page size from address 0 on; the pages
//   and page size follow the memory-module code. A byte never written reads
//   FreshByte(select code, byte offset in the memory).
// - (40, 0) takes command bytes: 135 makes the status byte read the
//   configuration state and 225 puts the identity byte on the data lines
//   until command 0; 150, 165 and 120 in this order select the serial
//   EEPROM, whose word i then reads at (129, i) (high byte) and (137, i)
//   (low byte) until another command; 180 latches the live capture
//   information into registers (24, 0) to (24, 63).
// - (40, 2) reads the status byte. (41, 0) and (42, 0) take the board and the
//   expansion-memory bitstreams: their bytes are kept, and the status byte
//   gets 0x10 or 0x40 (configured), unless the board refuses bitstreams.
// - (4, 148) to (4, 150) read back the run-control word written to (15, 0)
//   to (15, 2) (0 until written), except that the low two bits of (4, 150)
//   are the memory-module code (a write there is kept but not read back):
//   the two overlap in bits 16 and 17 of the word.
// - Group 5 holds the timer and counter registers; see sampleReadyAfter.
// - The board's own memory tests (SelfTestSpec) start on (4, 176) := 1: the
//   on-board banks' test while the memory-module bit of the run-control word
//   (bit 8, (15, 1) bit 0) is clear, the expansion memory's while it is set.
// - Group 17 is the current chip when CoreSpec::currentChip.modelled: see
//   CurrentChipSpec.
//
// Every access is logged in order, and faults can be injected: the n-th
// access fails, a memory has a data bit stuck or an address line tied, the
// board stops answering.
//
// Wire forms (the command layer's general read and write, the direct USB
// packets, the parallel-port lines) turn what they receive into Read and
// Write calls and take the bytes from Peek. The simulator is test code: it
// shares nothing with the product.
#pragma once

#include "support/boardsim/CurrentCaptureModel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace boardsim {

// What the board's own memory tests find.
struct SelfTestSpec
{
    // The on-board banks: bit 0 of (4, 188) (bank 1) and of (4, 184) (the
    // protocol-error memory) once their test started, bit 0 of (8, 12) (bank
    // 2) once (8, 28) := 1.
    bool bank1Fails = false;
    bool bank2Fails = false;
    bool errorFails = false;
    // The expansion memory: its state (4, 180) reads 1 (running) for this
    // many reads, then endState; the sampling-bank and protocol-error-bank
    // masks then read at (4, 188..191) and (4, 184..187), the fault words at
    // (4, 192) on, four bytes each, low byte first.
    int pollsUntilDone = 3;
    std::uint8_t endState = 2;
    std::uint32_t samplingMask = 0;
    std::uint32_t errorMask = 0;
    std::array<std::uint32_t, 16> faults{};
};

// The current and VBus measurement chip (group 17). A write of the mode
// byte (17, 0) clears the status (17, 1); its ready bit (bit 2 for the
// operating-current mode 11, bit 3 for the VBus mode 43, bit 1 for the
// suspend modes 27 and 155, bit 0 for the others) rises at the
// readyAfterReads-th read of the status after the write (never when
// negative). While the mode's bit is up, each command 165 latches the next
// readings of the series (the last one stays), and each command 0 (which
// leaves a running capture alone) the ones latched last, or the first:
// A (suspend) at (17, 8..9), B (operating) at (17, 10..11), C (VBus) at
// (17, 12..13), little-endian;
// the one-byte boards (types 0 and 1) show the low bytes of A and B at
// (17, 4) and (17, 5) instead.
//
// With captures on, the chip also captures (CurrentCaptureModel.h): the
// inrush modes 7 (sensitive) and 3 (wide) fill the inrush memory (select
// 18) with the plugged device's current, in 16-bit words, or in bytes (one
// a sample) on the boards of types 0 and 1; the VBus mode 43 fills it with
// the bus voltage in 16-bit words; the capture address then reads at
// (17, 2..3) and status bit 0 rises with the mode's ready bit.
struct CurrentChipSpec
{
    bool modelled = false;
    int readyAfterReads = 1;
    bool captures = false;
    std::uint16_t captureAddress = 3000;
    InrushPulse inrush;
    DroopStep droop;
    struct Reading
    {
        std::uint16_t a = 0;
        std::uint16_t b = 0;
        std::uint16_t c = 0;
    };
    std::vector<Reading> readings;
};

struct CoreSpec
{
    int boardType = 2;
    int boardVariant = 0;
    // The low two bits read at (4, 150); the capture memories' pages follow
    // it.
    std::uint8_t moduleCode = 3;
    // The status byte (bit 0x02 run ended, 0x04 sample ready; 0x10 and 0x40
    // follow the bitstream loads).
    std::uint8_t status = 0;
    // What the status byte reads while command 135 is in force (bit 0x20).
    std::uint8_t configState = 0;
    // The live capture information, latched by command 180.
    std::array<std::uint8_t, 64> captureInfo{};
    // The serial EEPROM as its register words show it, word i in bytes 2i
    // (low) and 2i + 1 (high).
    std::array<std::uint8_t, 128> eeprom{};
    // Timer and counter sampling: when nonzero, each command 180 latches
    // sample s (1, 2, ...) into the counter and timer registers (Chip2Count,
    // Chip2Time) and takes the sample-ready bit (0x04) down until this many
    // status reads have passed.
    int sampleReadyAfter = 0;
    SelfTestSpec selfTest;
    // A capture the board records. Command 180, outside an upload, starts
    // it: the run-ended bit (0x02; 0x40 as well with parallelPort, whose
    // status lines read that bit) is clear while it runs, for statusReads
    // status reads or until command 165. Then its capture state stands where
    // the port-1 chip reads it: the trigger address at (4, 128..131), the
    // write address at (4, 132..135), (4, 136) bit 0 rolled over and bit 3
    // triggered, the post-trigger count at (4, 140..143).
    struct CaptureRun
    {
        bool armed = false;
        int statusReads = 3;
        std::uint32_t write = 0;
        std::uint32_t trigger = 0;
        std::uint32_t postTrigger = 0;
        bool triggered = false;
        bool rolledOver = false;
        bool parallelPort = false;
        // The second port's capture, when it recorded too: its state
        // stands where the port-2 chip reads it, the trigger address at
        // (8, 0..3), (8, 4) bit 0 rolled over and bit 1 triggered, the write
        // address at (8, 20..23).
        struct Port2
        {
            bool recorded = false;
            std::uint32_t write = 0;
            std::uint32_t trigger = 0;
            bool triggered = false;
            bool rolledOver = false;
        };
        Port2 port2;
    };
    CaptureRun captureRun;
    // The page descriptors of the capture in the sample memory. Command 180
    // while the run-control word asks for an upload (run-kind bits 1 and 3
    // set, bit 2 clear) puts the first into the capture-information block
    // (24, 0..63); each read of the block that starts at address 0 after a
    // read reached its byte 59 (the descriptor's last) moves on to the next.
    // The last stays once all were handed out.
    std::vector<std::array<std::uint8_t, 64>> pageDescriptors;
    CurrentChipSpec currentChip;
};

// What the board latches into counter i and timer i at sample s, all 32
// bits of each register: the product keeps 24 and 30 of them.
std::uint32_t Chip2Count(int s, int i);
std::uint32_t Chip2Time(int s, int i);

class BoardCore
{
public:
    static constexpr std::uint8_t kControlGroup = 40;
    static constexpr std::uint32_t kCommandAddress = 0;
    static constexpr std::uint32_t kStatusAddress = 2;
    static constexpr std::uint8_t kBoardBitstreamGroup = 41;
    static constexpr std::uint8_t kExpansionBitstreamGroup = 42;
    static constexpr std::uint8_t kCaptureInfoGroup = 24;
    static constexpr std::uint8_t kCaptureStateGroup = 4;
    static constexpr std::uint8_t kPort2StateGroup = 8;
    // The last byte of a page descriptor in the capture-information block.
    static constexpr std::uint32_t kDescriptorLast = 59;
    static constexpr std::uint8_t kModuleGroup = 4;
    static constexpr std::uint32_t kModuleAddress = 150;
    static constexpr std::uint32_t kRunControlReadFirst = 148;
    static constexpr std::uint8_t kRunControlGroup = 15;
    static constexpr std::uint8_t kChip2Group = 5;
    static constexpr std::uint8_t kSampleReady = 0x04;
    static constexpr std::uint8_t kBoardConfigured = 0x10;
    static constexpr std::uint8_t kExpansionConfigured = 0x40;
    static constexpr std::uint8_t kSamplingSelect = 0;
    static constexpr std::uint8_t kErrorSelect = 12;
    static constexpr std::uint8_t kEepromHighGroup = 129;
    static constexpr std::uint8_t kEepromLowGroup = 137;
    // The board's own memory tests.
    static constexpr std::uint8_t kSelfTestGroup = 4;
    static constexpr std::uint32_t kSelfTestControl = 176;
    static constexpr std::uint32_t kSelfTestState = 180;
    static constexpr std::uint32_t kSelfTestErrorMask = 184;
    static constexpr std::uint32_t kSelfTestSamplingMask = 188;
    static constexpr std::uint32_t kSelfTestFaults = 192;
    static constexpr std::uint8_t kBank2TestGroup = 8;
    static constexpr std::uint32_t kBank2TestControl = 28;
    static constexpr std::uint32_t kBank2TestResult = 12;
    static constexpr std::uint8_t kCurrentChipGroup = 17;

    // One memory of the board.
    struct MemoryInfo
    {
        std::uint8_t select;
        const char* name;
        std::uint64_t depth;  // records (the capture memories: by module code)
        int width;            // bytes of a record
        int addressBits;
    };
    // Every memory of the board with the module code's capture memories.
    static std::vector<MemoryInfo> Memories(std::uint8_t moduleCode);
    // Pages and page size (records) of a capture memory.
    struct Paging
    {
        int pages;
        std::uint64_t pageRecords;
    };
    static Paging SamplingPaging(std::uint8_t moduleCode);
    static Paging ErrorPaging(std::uint8_t moduleCode);

    // The identity byte of a board type and variant (0 when unknown).
    static std::uint8_t IdentityByte(int boardType, int boardVariant);
    // A byte never written.
    static std::uint8_t FreshByte(std::uint32_t group, std::uint32_t address);

    explicit BoardCore(CoreSpec spec = {});
    BoardCore(const BoardCore&) = delete;
    BoardCore& operator=(const BoardCore&) = delete;

    // --- the accesses of a wire form ----------------------------------------------
    enum class Answer
    {
        Done,
        Failed,      // the access failed (an injected fault)
        Unanswered,  // the board does not answer
    };
    // Writes count bytes from (group, address) on.
    Answer Write(std::uint8_t group, std::uint32_t address, const std::uint8_t* data, std::size_t count);
    // A read of count bytes from (group, address) on: logged, and decided.
    // The bytes come from Peek (right after, before anything else reaches
    // the board).
    Answer Read(std::uint8_t group, std::uint32_t address, std::size_t count);
    Answer Command(std::uint8_t command);
    // A read of the data lines without an address (the parallel port's):
    // logged, and decided; the byte comes from DataLines.
    Answer ReadDataLines();
    // What the board drives onto its data lines: the identity byte while
    // command 225 is in force, the status byte otherwise.
    std::uint8_t DataLines() const;
    // The bytes a read of (group, address) on gives; nothing is logged.
    void Peek(std::uint8_t group, std::uint32_t address, std::uint8_t* out, std::size_t count) const;
    // Puts bytes at (group, address) on as a write would, but unlogged and
    // never failing: a test's set-up of registers.
    void Poke(std::uint8_t group, std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    std::uint8_t IdentityByte() const;

    // --- what the board holds -------------------------------------------------------
    CoreSpec Spec() const;
    void Edit(const std::function<void(CoreSpec&)>& change);
    std::uint8_t StatusByte() const;
    // Whether the run-control word asks for an upload (run-kind bits 1 and
    // 3 set, bit 2 clear), and whether the page descriptors are being
    // handed out.
    bool IsUploadMode() const;
    bool IsUploading() const;
    // Bytes of a memory by its select code (the capture memories by 0 and
    // 12, the offset counted over every page) as its cells hold them, faults
    // aside: what a test puts there before the product reads it, or finds
    // there after the product wrote it. Nothing for an unknown select code.
    std::vector<std::uint8_t> Memory(std::uint8_t select, std::uint64_t offset, std::size_t count) const;
    void SetMemory(std::uint8_t select, std::uint64_t offset, const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> BoardBitstream() const;
    std::vector<std::uint8_t> ExpansionBitstream() const;
    int BitstreamLoads() const;

    // --- the access log ---------------------------------------------------------------
    enum class Op
    {
        Read,
        Write,
        Command,
        Status,
        BoardBitstream,
        ExpansionBitstream,
        DataLines,
    };
    struct Access
    {
        Op op;
        std::uint8_t group;
        std::uint32_t address;
        std::size_t count;
        std::vector<std::uint8_t> data;  // the bytes of a write or command (not of a bitstream)
        Answer answer;
    };
    std::vector<Access> Log() const;
    // The log as text, one access a line: "command 135", "status",
    // "read (4, 150) 2", "write (11, 2) 5A", "write (3, 0) 4096 bytes",
    // "board bitstream 1000 bytes", "data lines"; " failed" or " unanswered" behind an
    // access that did not go through.
    std::vector<std::string> LogText() const;
    static std::string Describe(const Access& access);
    void ClearLog();
    // Off: nothing is logged (long runs).
    void KeepLog(bool keep);

    // --- what is attached to the exerciser port ------------------------------------------
    // Called when command 180 starts a run (not an upload), after the
    // command took effect and outside the board's lock: what is attached
    // answers the exerciser's program and sets the capture up.
    void SetRunStartHook(std::function<void(BoardCore&)> hook);

    // --- faults -------------------------------------------------------------------------
    // The n-th access from now (1 the next) fails.
    void FailAccess(int n);
    // Data bit `bit` of every record of a memory reads and stores as level.
    void StickDataBit(std::uint8_t select, int bit, bool level);
    // Address line `line` of a memory's records is tied to level: two
    // records share one cell.
    void TieAddressLine(std::uint8_t select, int line, bool level);
    void StopAnswering(bool stopped);
    // The next reads of a register answer these bytes in turn (a
    // register that settles late); it then keeps the last.
    void QueueReads(std::uint8_t group, std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    // Bitstream loads are taken but leave the configured bit clear.
    void RefuseBitstreams(bool refuse);
    void ClearFaults();

private:
    struct Fault
    {
        int stuckBit = -1;
        bool stuckLevel = false;
        int tiedLine = -1;
        bool tiedLevel = false;
        bool Any() const { return stuckBit >= 0 || tiedLine >= 0; }
    };
    // Where a byte run of (group, address) lies: a memory (its index in
    // m_memories and the byte offset in it) or a register group; and how
    // many bytes of the run stay there.
    struct Place
    {
        int memory = -1;
        std::uint64_t offset = 0;
        std::uint64_t room = 0;
    };
    Place Locate(std::uint8_t group, std::uint32_t address) const;
    int MemoryIndex(std::uint8_t select) const;
    Answer Admit();
    void Note(Op op, std::uint8_t group, std::uint32_t address, std::size_t count, const std::uint8_t* data,
              Answer answer);
    void OnCommand(std::uint8_t command);
    void StoreRun(std::uint8_t group, std::uint32_t address, const std::uint8_t* data, std::size_t count);
    // The board's own tests: a register write that starts one, and a read
    // of the expansion memory's state.
    void OnSelfTestWrite(std::uint8_t group, std::uint32_t address, std::uint8_t value);
    void OnSelfTestStateRead();
    void StoreWord(std::uint8_t group, std::uint32_t address, std::uint32_t value);
    // The current chip: a mode written, a status read, a conversion latched.
    void OnCurrentChipMode(std::uint8_t mode);
    void OnCurrentChipStatusRead();
    // The series' next reading (next), or the one latched last, into the
    // chip's registers.
    void LatchCurrentReading(bool next);
    void FillCapture(std::uint8_t mode);

    // Bytes of a space: a register group (space = group) or a memory
    // (space = 256 + index), stored in chunks made when first written.
    void Load(std::uint32_t space, std::uint64_t offset, std::uint8_t* out, std::size_t count) const;
    void Store(std::uint32_t space, std::uint64_t offset, const std::uint8_t* data, std::size_t count);
    std::uint8_t FreshOf(std::uint32_t space, std::uint64_t offset) const;
    // A memory's cell for a byte offset, with its tied address line.
    std::uint64_t Cell(int memory, std::uint64_t offset) const;
    std::uint8_t Stuck(int memory, std::uint64_t offset, std::uint8_t value) const;
    void PeekLocked(std::uint8_t group, std::uint32_t address, std::uint8_t* out, std::size_t count) const;

    mutable std::mutex m_mutex;
    CoreSpec m_spec;
    std::vector<MemoryInfo> m_memories;
    std::vector<Fault> m_faults;
    std::unordered_map<std::uint64_t, std::unique_ptr<std::uint8_t[]>> m_chunks;
    // What command bytes put in force.
    enum class View
    {
        Plain,
        Config,    // 135
        Identity,  // 225
        Eeprom,    // 150, 165, 120
    };
    View m_view = View::Plain;
    int m_eepromSteps = 0;  // how much of 150, 165, 120 came in order
    std::vector<std::uint8_t> m_boardBitstream;
    std::vector<std::uint8_t> m_expansionBitstream;
    int m_loads = 0;
    std::vector<Access> m_log;
    bool m_keepLog = true;
    int m_failIn = 0;
    bool m_stopped = false;
    bool m_refuseBitstreams = false;
    // Run-control bytes as written to (15, 0..2).
    std::array<std::uint8_t, 3> m_runControl{};
    // Samples latched by command 180, and status reads until the next is
    // ready.
    std::unordered_map<std::uint64_t, std::vector<std::uint8_t>> m_queuedReads;
    int m_samples = 0;
    int m_sampleWait = 0;
    // The capture run and the upload of its page descriptors.
    bool m_running = false;
    int m_runReads = 0;
    bool m_uploading = false;
    std::size_t m_uploadNext = 0;
    bool m_uploadAdvance = false;
    bool UploadMode() const;
    void StoreDescriptor(std::size_t index);
    void EndCaptureRun();
    // State reads left until the expansion memory's test ends; -1 when none
    // runs.
    int m_expansionPolls = -1;
    // The current chip's mode, status reads left until its ready bit rises
    // (-1: never), and the next reading of its series.
    std::uint8_t m_chipMode = 0;
    int m_chipReadsLeft = -1;
    std::size_t m_chipNext = 0;
    bool m_chipReady = false;
    std::function<void(BoardCore&)> m_runStartHook;
};

} // namespace boardsim
