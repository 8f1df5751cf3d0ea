#include "drivers/usb/JtagProgram.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

namespace quasko {

namespace {

// XSVF instruction numbers.
enum XsvfInstruction : BYTE
{
    XCOMPLETE = 0,
    XTDOMASK = 1,
    XSIR = 2,
    XSDR = 3,
    XRUNTEST = 4,
    XREPEAT = 7,
    XSDRSIZE = 8,
    XSDRTDO = 9,
    XSETSDRMASKS = 10,
    XSDRB = 12,
    XSDRC = 13,
    XSDRE = 14,
    XSDRTDOB = 15,
    XSDRTDOC = 16,
    XSDRTDOE = 17,
    XSTATE = 18,
    XENDIR = 19,
    XENDDR = 20,
    XCOMMENT = 22,
};

// The translation's state: where the chain's TAP stands (test-logic-reset or
// run-test/idle), the data-register shift length and the run-test value.
class Translator
{
public:
    Translator(const BYTE* xsvf, std::size_t size, Fx2JtagProgram& out, std::size_t maxProgram)
        : m_in(xsvf), m_size(size), m_out(out), m_maxProgram(maxProgram)
    {
    }

    bool Run()
    {
        if (m_size == 0)
            return Refuse(XsvfRefusal::Empty, "The XSVF file is empty.");
        Emit({jtag::kBegin, jtag::kTmsHigh});
        Repeat(jtag::kClock, 10);
        while (m_at < m_size) {
            m_instructionAt = m_at;
            if (!Instruction(m_in[m_at++]))
                return false;
            if (m_out.size() > m_maxProgram)
                return TooLarge();
        }
        Emit({jtag::kTmsHigh});
        Repeat(jtag::kClock, 6);
        Emit({jtag::kEnd});
        return true;
    }

    const XsvfError& Error() const { return m_error; }

private:
    bool Refuse(XsvfRefusal refusal, std::string message)
    {
        m_error.refusal = refusal;
        m_error.offset = m_instructionAt;
        m_error.message = std::move(message);
        return false;
    }
    bool Cut() { return Refuse(XsvfRefusal::Cut, "The XSVF file ends inside an instruction."); }
    bool TooLarge()
    {
        return Refuse(XsvfRefusal::ProgramTooLarge, "The XSVF file makes a program of more than " +
                                                        std::to_string(m_maxProgram) +
                                                        " bytes for the board's JTAG firmware.");
    }

    // Emits count clocks or TMS bytes, unless they would make the program
    // too large.
    bool Wait(BYTE command, std::size_t count)
    {
        if (count > m_maxProgram - std::min(m_maxProgram, m_out.size()))
            return TooLarge();
        Repeat(command, count);
        return true;
    }

    bool Instruction(BYTE code)
    {
        if (!Known(code))
            return Refuse(XsvfRefusal::UnknownInstruction, "Invalid Instruction in XSVF file");
        if (!Operands(code))
            return m_error.refusal == XsvfRefusal::None ? Cut() : false;
        return true;
    }

    static bool Known(BYTE code)
    {
        switch (code) {
        case XCOMPLETE:
        case XTDOMASK:
        case XSIR:
        case XSDR:
        case XRUNTEST:
        case XREPEAT:
        case XSDRSIZE:
        case XSDRTDO:
        case XSETSDRMASKS:
        case XSDRB:
        case XSDRC:
        case XSDRE:
        case XSDRTDOB:
        case XSDRTDOC:
        case XSDRTDOE:
        case XSTATE:
        case XENDIR:
        case XENDDR:
        case XCOMMENT:
            return true;
        default:
            // XSDRINC, XSIR2, XWAIT and the later ones, and unknown codes.
            return false;
        }
    }

    // Takes the operands of a known instruction and emits its byte code.
    // False when the file ends inside it, or with m_error set when it asks
    // for more than the bounds allow.
    bool Operands(BYTE code)
    {
        switch (code) {
        case XCOMPLETE:
            return true;
        case XTDOMASK:
            return Skip(m_bytes);
        case XSIR:
            return ShiftIr();
        case XSDR:
            if (!Data())
                return false;
            EnterShiftDr();
            ShiftData(jtag::kShiftExit);
            BackToIdle();
            return m_runTest == 0 || Wait(jtag::kClock, m_runTest / 20 + 20);
        case XRUNTEST:
            if (!Word(m_runTest))
                return false;
            if (m_runTest > kXsvfMaxRunTest)
                return Refuse(XsvfRefusal::RunTestTooLong,
                              "An XSVF run-test of " + std::to_string(m_runTest) + " clocks is longer than the " +
                                  std::to_string(kXsvfMaxRunTest) + " the board waits.");
            EmitWord(jtag::kRunTest, m_runTest);
            return true;
        case XREPEAT:
        case XENDIR:
        case XENDDR:
            return Skip(1);
        case XSDRSIZE:
            if (!Word(m_length))
                return false;
            if (m_length > kXsvfMaxShiftBits)
                return Refuse(XsvfRefusal::ShiftTooLong,
                              "An XSVF shift of " + std::to_string(m_length) + " bits is longer than the " +
                                  std::to_string(kXsvfMaxShiftBits) + " bits of the board's longest scan.");
            m_bytes = (static_cast<std::size_t>(m_length) + 7) / 8;
            EmitWord(jtag::kShiftLength, m_length);
            return true;
        case XSDRTDO:
            if (!Data() || !Skip(m_bytes))
                return false;
            EnterShiftDr();
            ShiftData(jtag::kShiftExit);
            BackToIdle();
            return Wait(jtag::kClock, m_runTest);
        case XSETSDRMASKS:
            return Skip(m_bytes) && Skip(m_bytes);
        case XSDRB:
        case XSDRTDOB:
            if (!Data() || (code == XSDRTDOB && !Skip(m_bytes)))
                return false;
            EnterShiftDr();
            ShiftData(jtag::kShift);
            return true;
        case XSDRC:
        case XSDRTDOC:
            if (!Data() || (code == XSDRTDOC && !Skip(m_bytes)))
                return false;
            ShiftData(jtag::kShift);
            return true;
        case XSDRE:
        case XSDRTDOE:
            if (!Data() || (code == XSDRTDOE && !Skip(m_bytes)))
                return false;
            ShiftData(jtag::kShiftExit);
            Emit({jtag::kTmsHigh, jtag::kClock});
            return true;
        case XSTATE: {
            if (m_at >= m_size)
                return false;
            if (m_in[m_at++] == 0) {
                Emit({jtag::kTmsHigh});
                Repeat(jtag::kClock, 6);
                m_idle = false;
            } else {
                Emit({jtag::kTmsLow, jtag::kClock});
                m_idle = true;
            }
            return true;
        }
        case XCOMMENT:
            while (m_at < m_size) {
                if (m_in[m_at++] == 0)
                    return true;
            }
            return false;
        default:
            return false;
        }
    }

    bool ShiftIr()
    {
        if (m_at >= m_size)
            return false;
        const BYTE length = m_in[m_at++];
        const std::size_t bytes = length > 8 ? (length + 7u) / 8 : 1;
        if (m_size - m_at < bytes)
            return false;
        if (!m_idle)
            Emit({jtag::kTmsLow, jtag::kClock});
        EmitWord(jtag::kShiftLength, length);
        Emit({jtag::kTmsHigh, jtag::kClock, jtag::kClock, jtag::kTmsLow, jtag::kClock, jtag::kClock,
              jtag::kShiftExit});
        Reversed(bytes);
        BackToIdle();
        if (!Wait(jtag::kTmsLow, m_runTest <= 100 ? m_runTest : m_runTest / 10 + 20))
            return false;
        EmitWord(jtag::kShiftLength, m_length);
        m_idle = true;
        return true;
    }

    // The TDI value of a data shift: B bytes, one at least.
    bool Data()
    {
        m_data = m_bytes > 1 ? m_bytes : 1;
        if (m_size - m_at < m_data)
            return false;
        m_dataAt = m_at;
        m_at += m_data;
        return true;
    }

    void ShiftData(BYTE command)
    {
        m_out.push_back(command);
        const std::size_t end = m_at;
        m_at = m_dataAt;
        Reversed(m_data);
        m_at = end;
    }

    // The next bytes of the file, last first.
    void Reversed(std::size_t count)
    {
        const BYTE* first = m_in + m_at;
        const std::size_t at = m_out.size();
        m_out.resize(at + count);
        std::reverse_copy(first, first + count, m_out.data() + at);
        m_at += count;
    }

    // From run-test/idle or update to shift-DR.
    void EnterShiftDr() { Emit({jtag::kTmsHigh, jtag::kClock, jtag::kTmsLow, jtag::kClock, jtag::kClock}); }
    // From exit-1 to run-test/idle through update.
    void BackToIdle() { Emit({jtag::kTmsHigh, jtag::kClock, jtag::kTmsLow, jtag::kClock}); }

    bool Skip(std::size_t count)
    {
        if (m_size - m_at < count)
            return false;
        m_at += count;
        return true;
    }

    bool Word(DWORD& value)
    {
        if (m_size - m_at < 4)
            return false;
        value = static_cast<DWORD>(m_in[m_at]) << 24 | static_cast<DWORD>(m_in[m_at + 1]) << 16 |
                static_cast<DWORD>(m_in[m_at + 2]) << 8 | m_in[m_at + 3];
        m_at += 4;
        return true;
    }

    void EmitWord(BYTE command, DWORD value)
    {
        Emit({command, static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8),
              static_cast<BYTE>(value)});
    }

    void Emit(std::initializer_list<BYTE> bytes) { m_out.insert(m_out.end(), bytes); }
    void Repeat(BYTE command, std::size_t count) { m_out.insert(m_out.end(), count, command); }

    const BYTE* m_in;
    std::size_t m_size;
    std::size_t m_at = 0;
    Fx2JtagProgram& m_out;
    std::size_t m_maxProgram;
    bool m_idle = false;   // the TAP stands in run-test/idle
    DWORD m_length = 0;    // data-register shift length in bits
    std::size_t m_bytes = 0;
    DWORD m_runTest = 0;
    std::size_t m_data = 0;  // the current data value: its size and offset
    std::size_t m_dataAt = 0;
    std::size_t m_instructionAt = 0;
    XsvfError m_error;
};

const Fx2JtagProgram kVersionProgram = {
    0x00, 0x02, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06,
    0x06, 0x06, 0x06, 0x03, 0x06, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x0D, 0x02, 0x06, 0x06,
    0x03, 0x06, 0x06, 0x0A, 0xFF, 0x1F, 0x02, 0x06, 0x03, 0x06, 0x0D, 0xCC, 0xCC, 0xCC, 0xCC, 0x0D, 0x00, 0x00,
    0x00, 0x0D, 0x02, 0x06, 0x06, 0x03, 0x06, 0x06, 0x0A, 0xDF, 0x1F, 0x02, 0x06, 0x03, 0x06, 0x0D, 0xCC, 0xCC,
    0xCC, 0xCC, 0x0D, 0x00, 0x00, 0x00, 0x21, 0x02, 0x06, 0x03, 0x06, 0x06, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x02, 0x06, 0x03, 0x06, 0x0B, 0x00, 0x01, 0xAD, 0xB0, 0x0D, 0x00, 0x00, 0x00, 0x0D, 0x02, 0x06, 0x06, 0x03,
    0x06, 0x06, 0x0A, 0x1F, 0x1E, 0x02, 0x06, 0x03, 0x06, 0x0D, 0x00, 0x00, 0x00, 0x21, 0x0B, 0x00, 0x00, 0x00,
    0x00, 0x0D, 0x00, 0x00, 0x00, 0x0D, 0x02, 0x06, 0x06, 0x03, 0x06, 0x06, 0x0A, 0xFF, 0x1F, 0x02, 0x06, 0x03,
    0x06, 0x0D, 0x00, 0x00, 0x00, 0x21, 0x0D, 0x00, 0x00, 0x00, 0x0D, 0x02, 0x06, 0x06, 0x03, 0x06, 0x06, 0x0A,
    0xFF, 0x1F, 0x02, 0x06, 0x03, 0x06, 0x0D, 0x00, 0x00, 0x00, 0x21, 0x0D, 0x00, 0x00, 0x00, 0x0D, 0x02, 0x06,
    0x06, 0x03, 0x06, 0x06, 0x0A, 0xBF, 0x1F, 0x02, 0x06, 0x03, 0x06, 0x0D, 0x00, 0x00, 0x00, 0x21, 0x02, 0x06,
    0x03, 0x06, 0x06, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x06, 0x03, 0x06, 0x0D, 0x00, 0x00, 0x00, 0x0D,
    0x02, 0x06, 0x06, 0x03, 0x06, 0x06, 0x0A, 0xFF, 0x1F, 0x02, 0x06, 0x03, 0x06, 0x0D, 0x00, 0x00, 0x00, 0x21,
    0x02, 0x06, 0x06, 0x06, 0x06, 0x06, 0x03, 0x06, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x0D,
    0x02, 0x06, 0x06, 0x03, 0x06, 0x06, 0x0A, 0xFF, 0x1F, 0x02, 0x06, 0x03, 0x06, 0x0D, 0x00, 0x00, 0x00, 0x21,
    0x0D, 0x00, 0x00, 0x00, 0x02, 0x02, 0x06, 0x03, 0x06, 0x06, 0x0A, 0x00, 0x02, 0x06, 0x03, 0x06, 0x01,
};

} // namespace

const Fx2JtagProgram& JtagVersionProgram()
{
    return kVersionProgram;
}

DWORD DecodeJtagVersion(const BYTE* answer)
{
    DWORD version = (answer[8] >> 7) & 1u;
    int bit = 1;
    for (int byte = 7; byte >= 4; --byte) {
        for (int b = 7; b >= (byte == 4 ? 1 : 0); --b)
            version |= static_cast<DWORD>((answer[byte] >> b) & 1u) << bit++;
    }
    return version;
}

bool TranslateXsvf(const BYTE* xsvf, std::size_t size, Fx2JtagProgram& program, XsvfError* error,
                   std::size_t maxProgram)
{
    program.clear();
    if (error)
        *error = XsvfError{};
    if (size > kXsvfMaxFile) {
        if (error)
            *error = XsvfError{XsvfRefusal::ProgramTooLarge, 0,
                               "The XSVF file is larger than " + std::to_string(kXsvfMaxFile >> 20) + " MiB."};
        return false;
    }
    program.reserve(size + size / 8 + 64);
    Translator translator(xsvf, size, program, maxProgram);
    if (translator.Run())
        return true;
    program.clear();
    program.shrink_to_fit();
    if (error)
        *error = translator.Error();
    return false;
}

std::string TranslationPathOf(const std::string& xsvfPath)
{
    const std::size_t slash = xsvfPath.find_last_of('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = xsvfPath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot >= nameAt;
    return (hasExtension ? xsvfPath.substr(0, dot) : xsvfPath) + ".hex";
}

bool WriteTranslationFile(const std::string& path, const Fx2JtagProgram& program)
{
    static const std::array<std::array<char, 4>, 256> lines = [] {
        std::array<std::array<char, 4>, 256> table{};
        static constexpr char digits[] = "0123456789ABCDEF";
        for (int v = 0; v < 256; ++v)
            table[static_cast<std::size_t>(v)] = {digits[v >> 4], digits[v & 15], '\r', '\n'};
        return table;
    }();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    char buffer[65536];
    std::size_t used = 0;
    bool ok = true;
    for (BYTE value : program) {
        const auto& line = lines[value];
        buffer[used] = line[0];
        buffer[used + 1] = line[1];
        buffer[used + 2] = line[2];
        buffer[used + 3] = line[3];
        used += 4;
        if (used == sizeof buffer) {
            ok = ok && std::fwrite(buffer, 1, used, out) == used;
            used = 0;
        }
    }
    ok = ok && std::fwrite(buffer, 1, used, out) == used;
    return std::fclose(out) == 0 && ok;
}

} // namespace quasko
