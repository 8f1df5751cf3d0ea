/*
 * Simulates a JTAG test access port clock by clock, together with the firmware that drives it from
 * a byte-coded program. Receive splits the incoming bytes into commands and operands, Command and
 * ShiftByte turn them into clocks, and Tick passes each one to the TapModel, whose Enter applies
 * what a new state does to the registers. While recording is on, scans, waveform samples and
 * program bytes are kept. While it is off, whole bytes shifted in a shift state only add to the
 * clock count.
 */
#include "support/boardsim/SimJtag.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace boardsim {

namespace {

constexpr std::uint8_t kBegin = 0x00;
constexpr std::uint8_t kEnd = 0x01;
constexpr std::uint8_t kTmsHigh = 0x02;
constexpr std::uint8_t kTmsLow = 0x03;
constexpr std::uint8_t kClock = 0x06;
constexpr std::uint8_t kShift = 0x09;
constexpr std::uint8_t kShiftExit = 0x0A;
constexpr std::uint8_t kRunTest = 0x0B;
constexpr std::uint8_t kShiftLength = 0x0D;

std::string Hex(std::uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

bool IsShift(TapState s)
{
    return s == TapState::ShiftDr || s == TapState::ShiftIr;
}

} // namespace

TapState NextTapState(TapState state, bool tms)
{
    using S = TapState;
    // IEEE 1149.1's diagram: the next state with TMS low, then with TMS high.
    static constexpr S next[16][2] = {
        {S::RunTestIdle, S::TestLogicReset}, // TestLogicReset
        {S::RunTestIdle, S::SelectDrScan},   // RunTestIdle
        {S::CaptureDr, S::SelectIrScan},     // SelectDrScan
        {S::ShiftDr, S::Exit1Dr},            // CaptureDr
        {S::ShiftDr, S::Exit1Dr},            // ShiftDr
        {S::PauseDr, S::UpdateDr},           // Exit1Dr
        {S::PauseDr, S::Exit2Dr},            // PauseDr
        {S::ShiftDr, S::UpdateDr},           // Exit2Dr
        {S::RunTestIdle, S::SelectDrScan},   // UpdateDr
        {S::CaptureIr, S::TestLogicReset},   // SelectIrScan
        {S::ShiftIr, S::Exit1Ir},            // CaptureIr
        {S::ShiftIr, S::Exit1Ir},            // ShiftIr
        {S::PauseIr, S::UpdateIr},           // Exit1Ir
        {S::PauseIr, S::Exit2Ir},            // PauseIr
        {S::ShiftIr, S::UpdateIr},           // Exit2Ir
        {S::RunTestIdle, S::SelectDrScan},   // UpdateIr
    };
    // The state's number picks the row, so the table must keep the order of the enum; TapStateName
    // relies on the same order.
    return next[static_cast<int>(state)][tms ? 1 : 0];
}

const char* TapStateName(TapState state)
{
    static constexpr const char* names[16] = {"RESET",   "IDLE",    "DRSELECT", "DRCAPTURE", "DRSHIFT", "DREXIT1",
                                              "DRPAUSE", "DREXIT2", "DRUPDATE", "IRSELECT",  "IRCAPTURE",
                                              "IRSHIFT", "IREXIT1", "IRPAUSE",  "IREXIT2",   "IRUPDATE"};
    return names[static_cast<int>(state)];
}

// The first bit shifted becomes bit 0, and bits past the 64th are left out. Nine bits held as 05
// 01 give 0x105.
std::uint64_t JtagScan::TdiValue() const
{
    std::uint64_t value = 0;
    for (std::uint64_t k = 0; k < bits && k < 64; ++k)
        value |= static_cast<std::uint64_t>(tdi[k / 8] >> (k % 8) & 1) << k;
    return value;
}

bool JtagScan::operator==(const JtagScan& other) const
{
    return ir == other.ir && bits == other.bits && tdi == other.tdi && tdo == other.tdo &&
           idleClocks == other.idleClocks;
}

// Starts with the IDCODE instruction selected, as after a TAP reset.
TapModel::TapModel(TapOptions options) : m_options(options), m_ir(options.idcodeInstruction) {}

bool TapModel::Tdo() const
{
    return IsShift(m_state) && (m_shift & 1) != 0;
}

// Returns TDO as it stood before this clock. It is taken first because the shift below discards
// that bit.
bool TapModel::Clock(bool tms, bool tdi)
{
    ++m_clocks;
    const bool tdo = Tdo();
    if (IsShift(m_state)) {
        // TDI enters at the top of the current register. With the one-bit register it lands in bit
        // 0 and so comes out on the next clock.
        m_shift = m_shift >> 1 | static_cast<std::uint64_t>(tdi) << (m_shiftLength - 1);
        if (m_keepScans && !m_scans.empty() && m_inScan) {
            JtagScan& scan = m_scans.back();
            // Scan bits are packed lowest bit first, a new byte being opened at every eighth: bit
            // 8 goes to bit 0 of the second byte.
            const std::uint64_t k = scan.bits++;
            if (k % 8 == 0) {
                scan.tdi.push_back(0);
                scan.tdo.push_back(0);
            }
            scan.tdi.back() |= static_cast<std::uint8_t>(tdi << (k % 8));
            scan.tdo.back() |= static_cast<std::uint8_t>(tdo << (k % 8));
        }
    } else if (m_state == TapState::RunTestIdle && !tms && m_keepScans && !m_scans.empty()) {
        // Only clocks that stay in Run-Test/Idle count, credited to the latest scan; the clock
        // that enters or leaves it does not.
        ++m_scans.back().idleClocks;
    }
    Enter(NextTapState(m_state, tms));
    return tdo;
}

// Adds to the clock count alone: the shift register and the state keep their values. Callers use
// it only in a shift state with TMS low, where clocking would not change the state.
void TapModel::ShiftUnrecorded(std::uint64_t bits)
{
    m_clocks += bits;
}

// Applies the effects of arriving in a state, so a capture has loaded the register before the
// first shift clock.
void TapModel::Enter(TapState next)
{
    switch (next) {
    case TapState::TestLogicReset:
        // Reset selects IDCODE again, so a data scan right after it reads the ID without an
        // instruction scan.
        m_ir = m_options.idcodeInstruction;
        m_inScan = false;
        break;
    case TapState::CaptureIr:
        m_shift = m_options.irCapture;
        m_shiftLength = m_options.irLength;
        break;
    case TapState::CaptureDr:
        if (m_ir == m_options.idcodeInstruction) {
            m_shift = m_options.idcode;
            m_shiftLength = 32;
        } else {
            m_shift = 0;  // BYPASS and every other instruction: one bit
            m_shiftLength = 1;
        }
        break;
    case TapState::ShiftDr:
    case TapState::ShiftIr:
        // The flag stays set through the exit and pause states, so a scan that is paused and
        // resumed remains one record. Update or reset ends it.
        if (!m_inScan) {
            m_inScan = true;
            if (m_keepScans)
                m_scans.push_back(JtagScan{next == TapState::ShiftIr, 0, {}, {}, 0});
        }
        break;
    case TapState::UpdateIr:
        // The new instruction counts from here on, not while it is shifted in. The mask keeps
        // irLength bits, for example 0x3F for a length of 6.
        m_ir = static_cast<std::uint32_t>(m_shift & ((std::uint64_t{1} << m_options.irLength) - 1));
        m_inScan = false;
        break;
    case TapState::UpdateDr:
        m_inScan = false;
        break;
    default:
        break;
    }
    m_state = next;
}

// Each sample takes two time steps: TCK falls at 2k, where the other signals change, and rises at
// 2k + 1. Bits 0, 1 and 2 of a sample are TMS, TDI and TDO, in the order of ids.
std::string JtagWaveform::Vcd() const
{
    std::string out = "$timescale 1 us $end\n$scope module jtag $end\n"
                      "$var wire 1 ! tck $end\n$var wire 1 \" tms $end\n"
                      "$var wire 1 # tdi $end\n$var wire 1 $ tdo $end\n"
                      "$upscope $end\n$enddefinitions $end\n";
    out.reserve(out.size() + m_samples.size() * 24);
    static constexpr char ids[3] = {'"', '#', '$'};
    int last = -1;
    char line[32];
    for (std::size_t k = 0; k < m_samples.size(); ++k) {
        const int s = m_samples[k];
        std::snprintf(line, sizeof line, "#%zu\n0!\n", 2 * k);
        out += line;
        for (int line_ = 0; line_ < 3; ++line_) {
            const int bit = s >> line_ & 1;
            // Only changes are written, except that the first sample sets all three signals. After
            // sample 1, a sample 3 writes just the TDI line.
            if (last < 0 || (last >> line_ & 1) != bit) {
                out += static_cast<char>('0' + bit);
                out += ids[line_];
                out += '\n';
            }
        }
        last = s;
        std::snprintf(line, sizeof line, "#%zu\n1!\n", 2 * k + 1);
        out += line;
    }
    std::snprintf(line, sizeof line, "#%zu\n0!\n", 2 * m_samples.size());
    out += line;
    return out;
}

bool JtagWaveform::Write(const std::string& path) const
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << Vcd();
    // A file that could not be opened leaves the stream failed, so this gives false.
    return static_cast<bool>(file);
}

Fx2JtagFirmware::Fx2JtagFirmware(TapOptions options) : m_tap(options) {}

// Inside a program every transfer belongs to it, whatever its first byte. Outside one, the version
// query must stand alone in its transfer.
bool Fx2JtagFirmware::Takes(const std::uint8_t* data, int length) const
{
    if (m_inProgram)
        return true;
    return length >= 1 && (data[0] == kBegin || (length == 1 && data[0] == kVersionQuery));
}

void Fx2JtagFirmware::Record(bool on)
{
    m_record = on;
    m_tap.KeepScans(on);
}

// Leaves a program in progress and the TAP's state untouched.
void Fx2JtagFirmware::Clear()
{
    m_tap.ClearScans();
    m_wave.Clear();
    m_received.clear();
    m_programs = 0;
}

// Stores the version with its bits reversed, from the top of byte 8 backwards: bit 0 goes to bit 7
// of byte 8, bits 1 to 8 to bits 7 to 0 of byte 7, and so on to bit 31 in bit 1 of byte 4. Version
// 3 gives 0x80 in bytes 7 and 8. At least nine bytes are built, then cut to the size asked for.
std::vector<std::uint8_t> Fx2JtagFirmware::VersionBlock(std::uint32_t version, std::size_t size)
{
    std::vector<std::uint8_t> block(std::max<std::size_t>(size, 9), 0);
    block[0] = kVersionQuery;
    block[8] = static_cast<std::uint8_t>((version & 1) << 7);
    int bit = 1;
    for (int byte = 7; byte >= 4; --byte) {
        for (int b = 7; b >= (byte == 4 ? 1 : 0); --b)
            block[static_cast<std::size_t>(byte)] |= static_cast<std::uint8_t>((version >> bit++ & 1) << b);
    }
    block.resize(size);
    return block;
}

// The parser's state lives in members, so a program may be split between transfers at any byte,
// even within an operand.
void Fx2JtagFirmware::Receive(const std::uint8_t* data, int length, std::vector<std::vector<std::uint8_t>>& replies,
                              std::vector<std::string>& errors)
{
    if (!m_inProgram && length == 1 && data[0] == kVersionQuery) {
        replies.push_back(VersionBlock(m_version, m_answerSize));
        return;
    }
    for (int i = 0; i < length; ++i) {
        const std::uint8_t byte = data[i];
        if (!m_inProgram) {
            if (byte != kBegin) {
                // The rest of the transfer is dropped along with the stray byte.
                errors.push_back("JTAG byte " + Hex(byte) + " outside a program");
                return;
            }
            m_inProgram = true;
            m_operandLeft = 0;
            if (m_record)
                m_received.push_back(byte);
            continue;
        }
        if (m_record)
            m_received.push_back(byte);
        if (m_operandLeft == 0) {
            Command(byte, replies, errors);
        } else if ((m_operandOf == kShift || m_operandOf == kShiftExit) && !m_record && m_operandLeft > 1 &&
                   IsShift(m_tap.State())) {
            // Whole bytes before the last one, nothing recorded: the TAP
            // stays in its shift state.
            const std::uint64_t run =
                std::min<std::uint64_t>(m_operandLeft - 1, static_cast<std::uint64_t>(length - i));
            m_tap.ShiftUnrecorded(8 * run);
            m_bitsLeft -= 8 * run;
            m_operandLeft -= run;
            // One less than the run, because the loop's own increment adds the last step.
            i += static_cast<int>(run) - 1;
        } else if (m_operandOf == kShift || m_operandOf == kShiftExit) {
            --m_operandLeft;
            ShiftByte(byte);
        } else {
            // Count operands arrive highest byte first: 00 00 03 E8 gives 1000.
            m_word = m_word << 8 | byte;
            if (--m_operandLeft == 0) {
                if (m_operandOf == kRunTest)
                    m_runTest = m_word;
                else
                    m_shiftLength = m_word;
            }
        }
    }
}

void Fx2JtagFirmware::Command(std::uint8_t byte, std::vector<std::vector<std::uint8_t>>& replies,
                              std::vector<std::string>& errors)
{
    switch (byte) {
    case kBegin:
        break;
    case kEnd: {
        m_inProgram = false;
        ++m_programs;
        std::vector<std::uint8_t> ack(kAcknowledgement, kAcknowledgement + 4);
        if (m_wrongAck)
            ack[3] ^= 0xFF;
        replies.push_back(ack);
        break;
    }
    case kTmsHigh:
        m_tms = true;
        break;
    case kTmsLow:
        m_tms = false;
        break;
    case kClock:
        // Clocks once with TDI low and TMS at the level last set.
        Tick(false);
        break;
    case kShift:
    case kShiftExit:
        // The operand is still consumed after this error, which keeps the parser in step with the
        // program.
        if (m_tap.State() != TapState::ShiftDr && m_tap.State() != TapState::ShiftIr)
            errors.push_back(std::string("shift in state ") + TapStateName(m_tap.State()));
        m_operandOf = byte;
        m_bitsLeft = m_shiftLength;
        // Rounds up to whole bytes, so 10 bits take two. A length of 0 still takes one operand
        // byte, which causes no clocks.
        m_operandLeft = std::max<std::uint64_t>(1, (static_cast<std::uint64_t>(m_shiftLength) + 7) / 8);
        m_tms = false;
        break;
    case kRunTest:
    case kShiftLength:
        m_operandOf = byte;
        m_operandLeft = 4;
        m_word = 0;
        break;
    default:
        errors.push_back("JTAG command " + Hex(byte));
        break;
    }
}

void Fx2JtagFirmware::ShiftByte(std::uint8_t byte)
{
    const int bits = static_cast<int>(std::min<std::uint64_t>(8, m_bitsLeft));
    // True for the byte that ends an exiting shift. Of 10 bits, the second byte holds two, and TMS
    // rises with the last of them. It then stays high until a command changes it.
    const bool exits = m_operandOf == kShiftExit && m_bitsLeft == static_cast<std::uint64_t>(bits);
    if (!m_record && bits == 8 && !exits && IsShift(m_tap.State())) {
        m_tap.ShiftUnrecorded(8);
        m_bitsLeft -= 8;
        return;
    }
    for (int b = 0; b < bits; ++b) {
        if (exits && b == bits - 1)
            m_tms = true;
        Tick((byte >> b & 1) != 0);
    }
    m_bitsLeft -= static_cast<std::uint64_t>(bits);
}

void Fx2JtagFirmware::Tick(bool tdi)
{
    // Sampled before the clock, so the waveform shows the TDO bit that this clock shifts out.
    if (m_record)
        m_wave.Sample(m_tms, tdi, m_tap.Tdo());
    m_tap.Clock(m_tms, tdi);
}

} // namespace boardsim
