/*
 * Does the work behind the hardware panel's service windows with free functions that format field
 * texts, run chip operations and move files to and from the board. The chip operations mostly
 * forward to chip objects reached through the hardware object and return their success flag, and
 * the text builders format what those same objects report. Port 1 differs: its operations also go
 * through a refresh that talks to the board interface directly and yields the triggered state. The
 * register dialog's transfers return an empty string for success and otherwise the message to
 * show.
 */
#include "app/hardware/ServiceRules.h"

#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "common/ConvertBases.h"
#include "platform/ReplaceFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace service {

// Formats eight digits first, then pads or cuts on the left so that the low digits survive: 0x1A2B
// in three digits becomes "00001a2b", and substr(5) leaves "a2b".
std::string HexText(DWORD value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    const std::string all(text);
    // A count of zero or less gives an empty text; a negative one would otherwise ask substr for a
    // position past the end, which throws.
    if (digits <= 0)
        return {};
    if (digits >= 8)
        return std::string(static_cast<size_t>(digits - 8), '0') + all;
    return all.substr(static_cast<size_t>(8 - digits));
}

std::string BinText(DWORD value, int digits)
{
    std::string text;
    // The test for i < 32 has to come before the shift, because shifting a 32-bit value by 32 or
    // more is undefined; such positions show as 0. The value 5 in four digits gives "0101".
    for (int i = digits - 1; i >= 0; --i)
        text += (i < 32 && (value >> i & 1)) ? '1' : '0';
    return text;
}

DWORD ParseHex(const std::string& text)
{
    DWORD value = 0;
    for (char c : text) {
        int v = 0;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        // A character outside the radix still takes up a digit place, so "1g2" gives 0x102. Beyond
        // eight digits the highest ones fall out of the DWORD: "123456789" gives 0x23456789. An
        // empty text gives 0.
        value = value * 16 + static_cast<DWORD>(v);
    }
    return value;
}

DWORD ParseBin(const std::string& text)
{
    DWORD value = 0;
    // Every character shifts the value, but only '1' adds to it: "1021" counts as 1001, which is
    // 9. Past 32 characters only the last 32 matter.
    for (char c : text)
        value = value * 2 + (c == '1' ? 1u : 0u);
    return value;
}

// --- chip dialogs ----------------------------------------------------------------------

namespace {

// The values are dropped; callers only learn whether all four reads went through. The first
// failure ends the loop.
BOOL ReadPostTriggerRegisters(CHwInterface& hw)
{
    for (DWORD a = 140; a <= 143; ++a) {
        BYTE value = 0;
        if (!hw.ReadRegister(4, a, value))
            return FALSE;
    }
    return TRUE;
}

// Callers test this before they dereference GetInterface(), since the pointer may be null.
bool Board(CAnalyzerHardware& hw)
{
    return !hw.IsSimulationMode() && hw.GetInterface();
}

} // namespace

BOOL Port1Refresh(CAnalyzerHardware& hw, int& triggered)
{
    if (!Board(hw)) {
        triggered = 0;
        return TRUE;
    }
    // Set before the first access, so each early return below leaves -1 for "state not reached".
    triggered = -1;
    CHwInterface& board = *hw.GetInterface();
    // The short-circuit chain fixes the order: the registers are read on both sides of command
    // 165, and a failed step stops the ones after it.
    if (!ReadPostTriggerRegisters(board) || !board.ReadStatus() || !hw.SendCommand165() ||
        !ReadPostTriggerRegisters(board))
        return FALSE;
    // A negative state means the read failed and must not reach triggered, where -1 already
    // stands.
    const int state = board.ReadConfigState();
    if (state < 0)
        return FALSE;
    triggered = state;
    return TRUE;
}

BOOL Port1Open(CAnalyzerHardware& hw, int& triggered)
{
    // With a board, this read comes on top of the two inside the refresh. On failure the refresh
    // is skipped, so triggered has to be set here.
    if (Board(hw) && !ReadPostTriggerRegisters(*hw.GetInterface())) {
        triggered = -1;
        return FALSE;
    }
    return Port1Refresh(hw, triggered);
}

BOOL Port1Dump(CAnalyzerHardware& hw, int& triggered)
{
    const BOOL ok = hw.GetPort1Chip().ReadBack();
    // The refresh stands on the left of && so that it runs even after a failed read-back;
    // triggered is then current although the result is FALSE.
    return Port1Refresh(hw, triggered) && ok;
}

BOOL Port1Program(CAnalyzerHardware& hw, int& triggered)
{
    CPort1AnalyzerChip& chip = hw.GetPort1Chip();
    // A failed write skips the read-back, but the refresh below still runs and reports the
    // triggered state.
    const BOOL ok = chip.WriteAll() && chip.ReadBack();
    return Port1Refresh(hw, triggered) && ok;
}

BOOL Port2Dump(CAnalyzerHardware& hw)
{
    return hw.GetPort2Chip().ReadBack();
}

BOOL Port2Program(CAnalyzerHardware& hw)
{
    CPort2AnalyzerChip& chip = hw.GetPort2Chip();
    return chip.WriteAll() && chip.ReadBack();
}

BOOL Chip2Dump(CAnalyzerHardware& hw)
{
    return hw.GetChip2().ReadRegisters();
}

BOOL Chip2Program(CAnalyzerHardware& hw)
{
    return hw.GetChip2().WriteControl();
}

BOOL InrushDump(CAnalyzerHardware& hw)
{
    return hw.GetCurrentChip().ReadMeasurements();
}

BOOL InrushProgram(CAnalyzerHardware& hw)
{
    CCurrentChip& chip = hw.GetCurrentChip();
    // The mode goes out before the measurements are read; if it cannot be written, no measurements
    // are fetched.
    return chip.WriteMode() && chip.ReadMeasurements();
}

BOOL TimingDump(CAnalyzerHardware& hw)
{
    return hw.GetTimingChip().ReadBack();
}

BOOL TimingProgram(CAnalyzerHardware& hw)
{
    // WriteTrigger only sends values, so the address, speed and flag fields keep their contents
    // until the next TimingDump.
    return hw.GetTimingChip().WriteTrigger();
}

SChip2Texts Chip2Texts(CAnalyzerHardware& hw)
{
    CChip2& chip = hw.GetChip2();
    SChip2Texts texts;
    for (int i = 0; i < 4; ++i) {
        texts.time[i] = HexText(chip.GetTime(i), 8);
        texts.count[i] = HexText(chip.GetCount(i), 8);
    }
    texts.count[4] = HexText(0, 8);
    texts.count[5] = HexText(0, 8);
    texts.interval = HexText(chip.GetIntervalRegister(), 8);
    return texts;
}

STimingTexts TimingTexts(CAnalyzerHardware& hw)
{
    const CTimingAnalyzerChip& chip = hw.GetTimingChip();
    STimingTexts t;
    t.postTrigger = HexText(chip.GetPostTrigger(), 8);
    t.triggerAddress = HexText(chip.GetTriggerAddress(), 8);
    t.offsetAddress = HexText(chip.GetOffsetAddress(), 8);
    // A change position of -1 means none was seen; the cast shows it as "ffffffff", and the
    // matching valid field below says "No".
    t.fullToHigh = HexText(static_cast<DWORD>(chip.GetFullToHighChange()), 8);
    t.highToFull = HexText(static_cast<DWORD>(chip.GetHighToFullChange()), 8);
    t.clockRatio = HexText(chip.GetClockRatio(), 4);
    t.rolledOver = chip.GetRolledOver() ? "Yes" : "No";
    t.fullToHighValid = chip.GetFullToHighChange() == -1 ? "No" : "Yes";
    t.highToFullValid = chip.GetHighToFullChange() == -1 ? "No" : "Yes";
    switch (chip.GetSpeed()) {
    case 0:
        t.speed = "High";
        break;
    case 1:
        t.speed = "Full";
        break;
    case 2:
        t.speed = "Low";
        break;
    // Any other speed code leaves the speed text empty.
    default:
        break;
    }
    t.stopped = chip.GetStopped() ? "Yes" : "No";
    return t;
}

SInrushLabels InrushLabels(CAnalyzerHardware& hw)
{
    CCurrentChip& chip = hw.GetCurrentChip();
    SInrushLabels l;
    l.inrush = chip.IsInrushReady() ? "Inrush Current Is Ready" : "Inrush Current Is not Ready";
    l.suspend = chip.IsSuspendReady() ? "Suspend Current Is Ready" : "Suspend Current Is not Ready";
    l.operating = chip.IsOperatingReady() ? "Operating Current Is Ready" : "Operating Current Is not Ready";
    return l;
}

// --- the register dialog -----------------------------------------------------------------

std::string OutFileTooLargeMessage(std::uint64_t bytes)
{
    return "The file holds " + std::to_string(bytes) + " bytes, more than the " + std::to_string(kMaxOutFileBytes) +
           " bytes that can be written; nothing was written.";
}

std::vector<BYTE> BytesFromText(const std::string& text)
{
    std::vector<BYTE> bytes;
    bytes.reserve(text.size() / 2 + 1);
    // Pairs are taken purely by position, so the text must hold no separators. "1A2B3" splits into
    // "1A", "2B" and "3", three bytes, which is also what the reserve above allows for.
    for (size_t k = 0; k < text.size(); k += 2)
        bytes.push_back(static_cast<BYTE>(CConvertBases::htoi(CString(text.substr(k, 2).c_str()))));
    return bytes;
}

std::string FileText(const std::vector<BYTE>& bytes)
{
    std::string text;
    char digits[4];
    for (BYTE b : bytes) {
        // Two digits and the terminator fit the buffer. Without separators, the result has the
        // form BytesFromText takes.
        std::snprintf(digits, sizeof digits, "%.2X", b);
        text += digits;
    }
    return text;
}

std::string Listing(const std::vector<BYTE>& bytes)
{
    std::string text;
    char part[32];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Offset 0 also starts a line, so a non-empty listing begins with CR LF, while no bytes
        // give an empty text. Byte 20 stands in the line marked "0010". Offsets above 0xffff
        // simply take more digits.
        if (i % 16 == 0) {
            std::snprintf(part, sizeof part, "\r\n%.4x       ", static_cast<unsigned>(i));
            text += part;
        }
        std::snprintf(part, sizeof part, "%.2x  ", bytes[i]);
        text += part;
    }
    return text;
}

std::string SelfTestBitstream(int boardType, int variant)
{
    static const char* const table[4][4] = {
        {"QELT15B4TST.bpf", "QELT15B4TST.bpf", "QELT15B4TST.bpf", ""},
        {"QELT20B2TST.bpf", "QELT20B2TST.bpf", "QELT20B3TST.bpf", ""},
        {"QELT30B2TST.bpf", "QELT30B2TST.bpf", "QELT30B3TST.bpf", ""},
        {"QELT30B3TST.bpf", "QELT30B3TST.bpf", "QELT30B3TST.bpf", ""},
    };
    // Both indexes are checked before the table is used; out-of-range values get the same empty
    // name as the last column.
    if (boardType < 0 || boardType > 3 || variant < 0 || variant > 3)
        return {};
    return table[boardType][variant];
}

std::string WriteFileToRegisters(CHwInterface* hw, BYTE group, DWORD address, const std::string& path)
{
    // Binary mode keeps line ends untranslated, so the size found by seeking agrees with the bytes
    // read.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "Can not Open File";
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0)
        return "Can not Open File";
    // The limit applies to the text, before memory is taken for it. Two characters make one byte,
    // so the largest file gives 1000000 register bytes, which fits the int count below.
    if (static_cast<std::uint64_t>(size) > kMaxOutFileBytes)
        return OutFileTooLargeMessage(static_cast<std::uint64_t>(size));
    in.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), size);
    // After a short read this cuts the unread zero characters, which would otherwise be converted
    // and written as data.
    text.resize(static_cast<size_t>(in.gcount()));
    const std::vector<BYTE> bytes = BytesFromText(text);
    if (!hw || !hw->WriteRegisters(group, address, bytes.data(), static_cast<int>(bytes.size())))
        return "Can not write Data";
    return {};
}

std::string ReadMemoryToFile(CHwInterface* hw, BYTE select, DWORD start, DWORD length, const std::string& path,
                             std::string& listing)
{
    std::vector<BYTE> bytes(length, 0xFF);
    // A failed read returns before listing and the file are touched, so both keep their earlier
    // contents.
    if (!hw || !hw->ReadRam(select, start, length, bytes.data(), "", TRUE, ""))
        return "Can not Read Data";
    listing = Listing(bytes);
    // The user's file: written beside and renamed over, so a failed write
    // keeps the old one.
    const std::string text = FileText(bytes);
    if (!platform::WriteFileReplacing(path.c_str(), text.data(), text.size()))
        return "Can not Create File";
    return {};
}

BOOL LoadSelfTestFpga(CAnalyzerHardware& hw, const std::string& path)
{
    CHwInterface* board = hw.GetInterface();
    if (!board)
        return FALSE;
    // LoadFpga reports success as 0. The result is kept instead of returned, because the memory
    // module is still set up after a failed load.
    const BOOL loaded = board->LoadFpga(CString(path.c_str())) == 0;
    if (board->ReadMemoryModuleCode() == 3)
        return loaded;
    // The bitstream has to be loaded before the wait for readiness; if either fails, the module
    // bit is not set.
    if (!board->LoadExpansionMemoryBitstream() || !board->WaitExpansionMemoryReady())
        return FALSE;
    hw.SetMemoryModuleBit(TRUE);
    // The bit set above reaches the board only with this write, which stands first so that it
    // happens even when loaded is FALSE.
    return hw.WriteRunControl() && loaded;
}

std::string DefaultOutFile(const std::string& dataDir)
{
    std::string dir = dataDir;
    // A slash is added only when missing: "/data" and "/data/" give the same path. An empty folder
    // stays empty, leaving a bare name relative to the current folder.
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir + "TestOutFile.txt";
}

std::string DefaultInFile(const std::string& dataDir)
{
    std::string dir = dataDir;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir + "TestInFile.txt";
}

std::string RunWordText(DWORD word)
{
    // Bits 24 to 31 are not shown; 0x21 gives eighteen zeros followed by 100001.
    return BinText(word, 24);
}

} // namespace service
