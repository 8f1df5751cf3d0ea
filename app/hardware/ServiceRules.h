// What the service windows of the hardware panel do, below the windows:
// the texts of their fields, the board operations of each chip dialog's
// "&Dump" and "&Program", the register dialog's file and listing texts and
// transfers, and the bits of the General Settings dialog. The windows only
// show these texts and call these operations.
#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <string>
#include <vector>

class CAnalyzerHardware;
class CHwInterface;

namespace service {

// The value in lower-case hexadecimal, padded with zeros to digits; a value
// with more digits shows its lowest ones (0x133 in two digits: "33").
std::string HexText(DWORD value, int digits);
// The value's lowest digits bits as binary digits.
std::string BinText(DWORD value, int digits);
// The digits of a field as a value: hexadecimal or binary; characters
// outside the radix count as 0.
DWORD ParseHex(const std::string& text);
DWORD ParseBin(const std::string& text);

// --- chip dialogs --------------------------------------------------------------------
// Each operation works on the chip's shadow and, outside simulation, on
// the board through the hardware object's interface; nonzero when every
// access went through (a failure leaves the later accesses undone).

// The port-1 dialog's refresh: (4, 140..143) read, the status read,
// command 165, (4, 140..143) read again, then the configuration state.
// triggered gets 1 or 0 from that state, -1 when it was not reached. In
// simulation nothing is read and triggered is 0.
BOOL Port1Refresh(CAnalyzerHardware& hw, int& triggered);
// Opening: (4, 140..143) read once (the values are not used), then the
// refresh.
BOOL Port1Open(CAnalyzerHardware& hw, int& triggered);
BOOL Port1Dump(CAnalyzerHardware& hw, int& triggered);
// WriteAll (the protocol-error mask inverted, as runs write it), ReadBack,
// refresh.
BOOL Port1Program(CAnalyzerHardware& hw, int& triggered);
BOOL Port2Dump(CAnalyzerHardware& hw);
BOOL Port2Program(CAnalyzerHardware& hw);
BOOL Chip2Dump(CAnalyzerHardware& hw);
BOOL Chip2Program(CAnalyzerHardware& hw);
BOOL InrushDump(CAnalyzerHardware& hw);
BOOL InrushProgram(CAnalyzerHardware& hw);
BOOL TimingDump(CAnalyzerHardware& hw);
BOOL TimingProgram(CAnalyzerHardware& hw);

// Chip2's fields: "Time Regs" 0..3, "Count Regs" 0..5 (4 and 5 always 0),
// "Update Interval Reg", eight hexadecimal digits each.
struct SChip2Texts
{
    std::string time[4];
    std::string count[6];
    std::string interval;
};
SChip2Texts Chip2Texts(CAnalyzerHardware& hw);

// The timing-analyzer dialog's text fields.
struct STimingTexts
{
    std::string postTrigger, triggerAddress, offsetAddress, fullToHigh, highToFull, clockRatio;
    std::string rolledOver, fullToHighValid, highToFullValid, speed, stopped;
};
STimingTexts TimingTexts(CAnalyzerHardware& hw);

// The inrush dialog's labels, each reading the status again: "... Is
// Ready" or "... Is not Ready".
struct SInrushLabels
{
    std::string inrush, suspend, operating;
};
SInrushLabels InrushLabels(CAnalyzerHardware& hw);

// --- the register dialog -------------------------------------------------------------

// The largest out file "&Write" sends.
constexpr std::uint64_t kMaxOutFileBytes = 2000000;
// The message for a larger one.
std::string OutFileTooLargeMessage(std::uint64_t bytes);
// Every two characters give a byte (htoi), a last single character one of
// its own.
std::vector<BYTE> BytesFromText(const std::string& text);
// Every byte as two upper-case hexadecimal digits, no separators.
std::string FileText(const std::vector<BYTE>& bytes);
// Sixteen bytes a line, each line after a line break (CR LF) and its
// offset as four lower-case digits and seven spaces; each byte two
// lower-case digits and two spaces.
std::string Listing(const std::vector<BYTE>& bytes);
// The self-test bitstream file of a board type and variant (empty for
// variant 3 and unknown types).
std::string SelfTestBitstream(int boardType, int variant);

// "&Write": the out file's bytes to registers addr, addr + 1, ... of the
// group. Empty on success, else the message to show ("Can not Open File",
// the size refusal, "Can not write Data"); nothing is written on a refusal.
std::string WriteFileToRegisters(CHwInterface* hw, BYTE group, DWORD address, const std::string& path);
// "&Read": length bytes of memory select from byte start into the in file
// (FileText) and listing. Empty on success, else "Can not Read Data" or
// "Can not Create File" (the listing is still made then).
std::string ReadMemoryToFile(CHwInterface* hw, BYTE select, DWORD start, DWORD length, const std::string& path,
                             std::string& listing);
// "Load Self-Test FPGA": the bitstream at path; when the board then has a
// memory module (code other than 3) the expansion memory's bitstream, its
// start and the module bit written with the run-control word. TRUE when
// everything that was tried went through.
BOOL LoadSelfTestFpga(CAnalyzerHardware& hw, const std::string& path);
// The default out and in file paths in the user's data folder.
std::string DefaultOutFile(const std::string& dataDir);
std::string DefaultInFile(const std::string& dataDir);

// --- the General Settings dialog -----------------------------------------------------

// The bits of the run-control word the dialog names.
constexpr DWORD kSecondAnalyzerBit = 1u << 0;
constexpr DWORD kDeviceBit = 1u << 1;
constexpr DWORD kPerformanceBit = 1u << 2;
constexpr DWORD kFullSpeedBit = 1u << 4;
constexpr DWORD kExternalClockBit = 1u << 5;
// The word as 24 binary digits, bit 23 first.
std::string RunWordText(DWORD word);

} // namespace service
