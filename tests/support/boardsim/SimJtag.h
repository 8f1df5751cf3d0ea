// The JTAG side of the simulated boards: a TAP controller after IEEE 1149.1
// (the state machine, an instruction register, the IDCODE and BYPASS data
// registers) that keeps every IR and DR scan it sees, a recorder of the TCK,
// TMS, TDI and TDO lines that writes them as a VCD file, and a model of the
// USB 2.0 controller's firmware that runs the JTAG byte code arriving on its
// command pipe.
//
// The firmware's byte code: 0x00 begin, 0x01 end (then the firmware
// acknowledges with its 4-byte pattern on the reply pipe), 0x02/0x03 TMS high
// or low, 0x06 one TCK clock, 0x09 and 0x0A shift data (0x0A with TMS high on
// the last bit), 0x0B run-test count and 0x0D shift length (4 bytes, most
// significant first). Outside a program the single byte 0x10 asks for the
// version block: its bytes 4 to 8 carry the FPGA design's version word.
// Written from the firmware's side; it shares nothing with the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace boardsim {

enum class TapState : std::uint8_t
{
    TestLogicReset,
    RunTestIdle,
    SelectDrScan,
    CaptureDr,
    ShiftDr,
    Exit1Dr,
    PauseDr,
    Exit2Dr,
    UpdateDr,
    SelectIrScan,
    CaptureIr,
    ShiftIr,
    Exit1Ir,
    PauseIr,
    Exit2Ir,
    UpdateIr,
};

TapState NextTapState(TapState state, bool tms);
const char* TapStateName(TapState state);

// One scan: the bits shifted between entering Shift-IR/DR and the next
// Update, TDI and TDO bit k at bit k % 8 of byte k / 8; and the TCK clocks the
// TAP then stayed in Run-Test/Idle before the next scan.
struct JtagScan
{
    bool ir = false;
    std::uint64_t bits = 0;
    std::vector<std::uint8_t> tdi;
    std::vector<std::uint8_t> tdo;
    std::uint64_t idleClocks = 0;

    // The TDI value of a scan of at most 64 bits.
    std::uint64_t TdiValue() const;
    bool operator==(const JtagScan& other) const;
};

struct TapOptions
{
    int irLength = 6;
    std::uint32_t irCapture = 0x01;      // loaded into the IR shift register at Capture-IR
    std::uint32_t idcodeInstruction = 0x09;
    std::uint32_t idcode = 0x1E5C0A1B;  // bit 0 set, as IEEE 1149.1 asks
};

class TapModel
{
public:
    explicit TapModel(TapOptions options = {});

    // TDO as the chain presents it now: the shift register's first bit in a
    // shift state, else 0.
    bool Tdo() const;
    // One rising edge of TCK with these TMS and TDI levels; answers the TDO
    // level that was sampled.
    bool Clock(bool tms, bool tdi);
    // Many clocks with TMS low in a shift state, the bits not kept (long
    // streams when nothing is recorded).
    void ShiftUnrecorded(std::uint64_t bits);

    TapState State() const { return m_state; }
    std::uint32_t Instruction() const { return m_ir; }
    const std::vector<JtagScan>& Scans() const { return m_scans; }
    void KeepScans(bool keep) { m_keepScans = keep; }
    void ClearScans() { m_scans.clear(); }
    std::uint64_t Clocks() const { return m_clocks; }

private:
    void Enter(TapState next);

    TapOptions m_options;
    TapState m_state = TapState::TestLogicReset;
    std::uint32_t m_ir;
    std::uint64_t m_shift = 0;  // the shift register of the scan under way
    int m_shiftLength = 1;
    bool m_inScan = false;
    bool m_keepScans = true;
    std::vector<JtagScan> m_scans;
    std::uint64_t m_clocks = 0;
};

// The four JTAG lines, one sample a TCK clock, written as VCD: TCK low with
// the clock's TMS, TDI and TDO, then high.
class JtagWaveform
{
public:
    void Sample(bool tms, bool tdi, bool tdo)
    {
        m_samples.push_back(static_cast<std::uint8_t>(tms | tdi << 1 | tdo << 2));
    }
    std::size_t Size() const { return m_samples.size(); }
    void Clear() { m_samples.clear(); }
    std::string Vcd() const;
    bool Write(const std::string& path) const;

private:
    std::vector<std::uint8_t> m_samples;
};

class Fx2JtagFirmware
{
public:
    // The firmware's acknowledgement of a whole program.
    static constexpr std::uint8_t kAcknowledgement[4] = {0x4A, 0x54, 0x41, 0x4B};
    static constexpr std::uint8_t kVersionQuery = 0x10;

    explicit Fx2JtagFirmware(TapOptions options = {});

    // Whether bytes on the command pipe are the firmware's: a program's
    // chunks, or the version query.
    bool Takes(const std::uint8_t* data, int length) const;
    // Runs them; the replies for the reply pipe go to replies, departures
    // from the byte code to errors.
    void Receive(const std::uint8_t* data, int length, std::vector<std::vector<std::uint8_t>>& replies,
                 std::vector<std::string>& errors);

    // --- what the tests set and read ------------------------------------------------
    void SetVersion(std::uint32_t version) { m_version = version; }
    // The version block is this many bytes long (16 by default).
    void SetVersionAnswerSize(std::size_t size) { m_answerSize = size; }
    // The acknowledgement differs from the pattern in its last byte.
    void AcknowledgeWrongly(bool wrong) { m_wrongAck = wrong; }
    // Record the lines for the VCD file and keep the scans (on by default);
    // off for long streams.
    void Record(bool on);
    const TapModel& Tap() const { return m_tap; }
    const JtagWaveform& Waveform() const { return m_wave; }
    // Programs run to their end.
    int Programs() const { return m_programs; }
    // The bytes of the programs received, when recording.
    const std::vector<std::uint8_t>& Received() const { return m_received; }
    std::uint32_t RunTestCount() const { return m_runTest; }
    void Clear();
    // The board was opened anew: a program cut off before its end is dropped.
    void Abandon()
    {
        m_inProgram = false;
        m_operandLeft = 0;
    }

    // The version block for a version word: bits 0 to 31 of the word at byte
    // 8 bit 7, byte 7 bits 7 to 0, byte 6, byte 5, byte 4 bits 7 to 1.
    static std::vector<std::uint8_t> VersionBlock(std::uint32_t version, std::size_t size);

private:
    void Command(std::uint8_t byte, std::vector<std::vector<std::uint8_t>>& replies, std::vector<std::string>& errors);
    void ShiftByte(std::uint8_t byte);
    void Tick(bool tdi);

    TapModel m_tap;
    JtagWaveform m_wave;
    bool m_record = true;
    bool m_inProgram = false;
    bool m_tms = false;
    // An operand under way: the command and the bytes still to come.
    std::uint8_t m_operandOf = 0;
    std::uint64_t m_operandLeft = 0;
    std::uint32_t m_word = 0;
    std::uint32_t m_shiftLength = 0;
    std::uint64_t m_bitsLeft = 0;
    std::uint32_t m_runTest = 0;
    std::uint32_t m_version = 0x00000101;
    std::size_t m_answerSize = 16;
    bool m_wrongAck = false;
    int m_programs = 0;
    std::vector<std::uint8_t> m_received;
};

} // namespace boardsim
