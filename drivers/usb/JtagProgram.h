// FPGA programming over the USB 2.0 controller: the firmware on the board
// drives the JTAG chain from a byte code of its own. The library translates
// XSVF files into that byte code, streams it on pipe 0 and reads the
// firmware's acknowledgement on pipe 1; a built-in program of the same byte
// code reads the FPGA design's version word.
//
// The byte code: 0x00 begin (the first byte of every program), 0x01 end,
// 0x02 TMS high, 0x03 TMS low, 0x06 one TCK clock, 0x09 and 0x0A shift data
// into TDI (0x0A raises TMS with the last bit), 0x0B run-test count and 0x0D
// shift length in bits (4 bytes each, most significant first). The data of
// 0x09 and 0x0A is the value least significant byte first, ceil(length / 8)
// bytes, one at least.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quasko {

using Fx2JtagProgram = std::vector<BYTE>;

namespace jtag {
constexpr BYTE kBegin = 0x00;
constexpr BYTE kEnd = 0x01;
constexpr BYTE kTmsHigh = 0x02;
constexpr BYTE kTmsLow = 0x03;
constexpr BYTE kClock = 0x06;
constexpr BYTE kShift = 0x09;
constexpr BYTE kShiftExit = 0x0A;
constexpr BYTE kRunTest = 0x0B;
constexpr BYTE kShiftLength = 0x0D;
} // namespace jtag

// What the firmware answers on pipe 1 after the end of a whole program; the
// board's firmware sends the same four bytes.
constexpr BYTE kJtagAcknowledgement[4] = {0x4A, 0x54, 0x41, 0x4B};

// The version query: after the version program the single byte 0x10 on pipe
// 0; the firmware answers with a block of up to 256 bytes on pipe 1, read in
// one transfer. Bytes 4 to 8 carry the version word, so an answer of fewer
// than 9 bytes is refused.
constexpr BYTE kJtagVersionQuery = 0x10;
constexpr int kJtagVersionAnswerLimit = 256;
constexpr int kJtagVersionAnswerMinimum = 9;

// The built-in program that reads the FPGA design's version word.
const Fx2JtagProgram& JtagVersionProgram();

// The version word of a version answer (at least 9 bytes): the bits of
// byte 8 bit 7, byte 7 bits 7 to 0, byte 6, byte 5, byte 4 bits 7 to 1, in
// that order, become bits 0 to 31.
DWORD DecodeJtagVersion(const BYTE* answer);

// What a translation is bounded by. A data-register scan is at most as
// long as the largest configuration a board's FPGA takes (its bitstream is
// at most 2,000,000 bytes); a run-test wait at most half a minute of TCK
// clocks at 1 MHz, longer than any erase of the chain's devices; the whole
// program (held in memory, and written beside the input at four bytes a
// byte) at most 256 MiB.
constexpr DWORD kXsvfMaxShiftBits = 2000000u * 8u;
constexpr DWORD kXsvfMaxRunTest = 30000000u;
constexpr std::size_t kXsvfMaxProgram = std::size_t{256} << 20;
// The largest XSVF file the library reads.
constexpr std::size_t kXsvfMaxFile = std::size_t{64} << 20;

// Why a translation was refused.
enum class XsvfRefusal
{
    None,
    Empty,               // the file holds no instruction
    UnknownInstruction,  // XSDRINC, XSIR2, XWAIT, later ones and unknown codes
    Cut,                 // an instruction cut off by the end of the file
    ShiftTooLong,        // XSDRSIZE above kXsvfMaxShiftBits
    RunTestTooLong,      // XRUNTEST above kXsvfMaxRunTest
    ProgramTooLarge,     // the byte code would pass kXsvfMaxProgram
};

struct XsvfError
{
    XsvfRefusal refusal = XsvfRefusal::None;
    std::size_t offset = 0;  // of the refused instruction in the file
    std::string message;     // for the user, one sentence
};

// Translates an XSVF file's bytes into the firmware's byte code. False, with
// program empty and the reason in *error (when given), for an empty file, an
// instruction the translation does not know, one cut off by the end of the
// file, or sizes beyond the bounds above (maxProgram in place of
// kXsvfMaxProgram).
bool TranslateXsvf(const BYTE* xsvf, std::size_t size, Fx2JtagProgram& program, XsvfError* error = nullptr,
                   std::size_t maxProgram = kXsvfMaxProgram);

// The translation file kept beside an XSVF file: its path with the file
// name's last extension replaced by ".hex" (".hex" appended to a name without
// one); dots in folder names change nothing.
std::string TranslationPathOf(const std::string& xsvfPath);

// Writes the program as text, one byte a line: two upper-case hexadecimal
// digits and CR LF. False when the file cannot be written.
bool WriteTranslationFile(const std::string& path, const Fx2JtagProgram& program);

// The chunk size of the stream: 32,768 bytes for a board of the own driver on
// a high-speed link, else 4096.
inline std::size_t JtagChunkSize(bool ownDriver, bool highSpeed)
{
    return ownDriver && highSpeed ? 32768 : 4096;
}

} // namespace quasko
