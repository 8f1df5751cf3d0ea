// The analyzer hardware object and its chips against the simulated board,
// over every back-end: what each operation sends and reads is compared,
// access by access, with the register sequence the board expects, and what
// it reads back lands in the chips' shadows. Without hardware only the few
// operations that always reach the board do.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/AnalyzerHost.h"
#include "app/hardware/HwInterface.h"

#include "HwTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

using namespace hwtest;
using boardsim::BoardCore;
using boardsim::CoreSpec;

// Builds the text the board log is compared with, so its format has to match BoardCore::Describe
// to the character. The value is cut to its low byte and printed as two hex digits: W(10, 7, 10)
// gives "write (10, 7) 0A".
std::string W(int group, int address, int value)
{
    // Two ints of up to 11 characters, two hex digits and the fixed text come to 35 characters at
    // the longest, so 48 leaves room for the terminator.
    char text[48];
    std::snprintf(text, sizeof text, "write (%d, %d) %02X", group, address, value & 0xFF);
    return text;
}

// Writes of a value's bytes, low byte first.
Lines Ws(int group, int first, std::uint32_t value, int bytes = 4)
{
    Lines lines;
    // Each step shifts the next byte down and W masks off the rest: Ws(4, 156, 0x38, 2) gives 38
    // at address 156 and 00 at 157. The byte count must not exceed 4, because shifting a 32-bit
    // value by 32 or more is undefined.
    for (int i = 0; i < bytes; ++i)
        lines.push_back(W(group, first + i, static_cast<int>(value >> (8 * i))));
    return lines;
}

std::string R(int group, int address)
{
    // The trailing 1 is the byte count, which matches because Run sets the count of every logged
    // read to 1.
    return "read (" + std::to_string(group) + ", " + std::to_string(address) + ") 1";
}

// A multi-byte register read is expected as one line for each byte at rising addresses, whatever
// the back-end fetches in one go.
Lines Rs(int group, int first, int bytes = 4)
{
    Lines lines;
    for (int i = 0; i < bytes; ++i)
        lines.push_back(R(group, first + i));
    return lines;
}

std::string C(int command)
{
    return "command " + std::to_string(command);
}

// Joins expected sequences in order. A braced single line such as {R(4, 136)} also counts as a
// part, so lone accesses and whole registers can be mixed in one call.
Lines Cat(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// What the analyzer tells the program, in order.
class RecordingAnalyzerHost : public IAnalyzerHost
{
public:
    int boardType = 2;
    CString simulationDir;
    BOOL locked = FALSE;
    // Calls are kept as text in the order they arrive, so a test can compare both which
    // notifications came and their sequence. The list is not cleared by Run; tests that need a
    // fresh start clear it themselves.
    Lines events;

    int GetBoardType() const override { return boardType; }
    void SetHardwareProgramming(BOOL on) override { events.push_back(on ? "programming" : "programming done"); }
    CString GetSimulationDir() const override { return simulationDir; }
    void SetKeepAlive(BOOL on) override { events.push_back(on ? "keep-alive on" : "keep-alive off"); }
    void EndBusy() override { events.push_back("busy ended"); }
    BOOL IsOperationLocked() const override { return locked; }
    void ShowProgress(int range, const char* text) override
    {
        events.push_back("progress " + std::to_string(range) + " " + text);
    }
    // Steps are counted apart from the events, so an expected event list stays the same however
    // many steps an operation takes.
    void StepProgress() override { ++steps; }
    void HideProgress() override { events.push_back("progress hidden"); }
    int steps = 0;
};

class AnalyzerRegisters : public ::testing::TestWithParam<Backend>
{
protected:
    // Builds a fresh board and analyzer, and may be called several times in one test, as the loops
    // over board types do. The recording host is a plain member and keeps its events from one call
    // to the next.
    void Connect(const CoreSpec& core = {})
    {
        // The old analyzer goes before the old board, because it was handed pointers to that
        // board's interface and clock.
        analyzer.reset();
        board.reset();
        board = GetParam().connect(core);
        ASSERT_TRUE(board->Ready());
        // The board type goes to the interface's host here and to the analyzer's host below. Both
        // have to agree with the simulated core, or the two layers would choose registers for
        // different boards.
        board->Host().boardType = core.boardType;
        board->Host().boardVariant = core.boardVariant;
        host.boardType = core.boardType;
        analyzer = std::make_unique<CAnalyzerHardware>();
        analyzer->SetInterface(&board->Interface());
        analyzer->SetHost(&host, &board->Clock());
        // The port-1 chip starts in simulation, where a write succeeds without reaching the board,
        // so the flag has to be cleared before any access can be compared.
        analyzer->SetSimulationMode(FALSE);
        // Drops whatever connecting and setting up sent, so that the log starts empty for the
        // test.
        board->Core().ClearLog();
    }
    BoardCore& Core() { return board->Core(); }
    // The accesses of one operation; a read without its byte count (the
    // wires fetch one or two bytes for one register).
    Lines Run(const std::function<BOOL(CAnalyzerHardware&)>& op, BOOL expected = TRUE)
    {
        // The log holds the accesses of this operation alone. Anything a test does directly on the
        // analyzer beforehand is discarded here.
        Core().ClearLog();
        // Both sides are reduced to true or false, since a BOOL may carry any non-zero value for
        // success.
        EXPECT_EQ(op(*analyzer) != FALSE, expected != FALSE);
        Lines lines;
        for (const BoardCore::Access& a : Core().Log()) {
            BoardCore::Access shown = a;
            if (a.op == BoardCore::Op::Read)
                shown.count = 1;
            lines.push_back(BoardCore::Describe(shown));
        }
        return lines;
    }

    // Members are destroyed in reverse order of declaration, so the analyzer goes first, then the
    // host, then the board. Moving the analyzer above the others would let it outlive the objects
    // it points to.
    std::unique_ptr<BoardConnection> board;
    RecordingAnalyzerHost host;
    std::unique_ptr<CAnalyzerHardware> analyzer;
};

// --- the analyzer chips ------------------------------------------------------------------------

TEST_P(AnalyzerRegisters, Port1ChipWritesItsShadowWithTheMaskInvertedAndReadsBack26Bits)
{
    Connect();
    CPort1AnalyzerChip& chip = analyzer->GetPort1Chip();
    // Inverted over 16 bits, 0x00FF becomes 0xFF00, which goes out low byte first as 00 at address
    // 2 and FF at address 3.
    chip.SetPeMask(0x00FF);
    chip.SetTriggerAddress(0x04030201);
    chip.SetOffsetAddress(0x14131211);
    // Roll-over and the flag set on the next line share the register at (4, 136) as bits 0 and 1,
    // hence the value 3 in the writes below.
    chip.SetRollOver(1);
    chip.SetFlag1(1);
    chip.SetPostTriggerCount(0x24232221);
    chip.SetMemorySize(0x00400000);
    chip.SetInputMode(1, 3);
    // Mode 3 for input 1 sets the three bits from bit 3 upwards, giving 0x38.
    EXPECT_EQ(chip.GetInputModes(), 7 << 3);
    // Every run and WritePeMask send the mask inverted; Program does too.
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.WriteAll(); }),
              Cat({{W(10, 2, 0x00), W(10, 3, 0xFF), W(10, 4, 0), W(10, 5, 0)}, Ws(4, 128, 0x04030201),
                   Ws(4, 132, 0x14131211), Ws(4, 136, 3), Ws(4, 140, 0x24232221), Ws(4, 144, 0x00400000),
                   Ws(4, 156, 7 << 3, 2)}));
    // On its own the mask takes two writes; the zeros at addresses 4 and 5 belong to WriteAll.
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.WritePeMask(0x00FF); }), Lines({W(10, 2, 0x00), W(10, 3, 0xFF)}));
    // The same word is sent as four bytes here but as two at the end of WriteAll.
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.WriteInputModes(); }), Ws(4, 156, 7 << 3));
    // The count is read back straight after it is written, so the operation makes eight accesses.
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.WritePostTriggerCount(); }),
              Cat({Ws(4, 140, 0x24232221), Rs(4, 140)}));

    // The nine bytes fill the trigger address with ones, set the offset address to 0x04000001 and
    // the flag register at 136 to 0x0A.
    Core().Poke(4, 128, {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x04, 0x0A});
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.ReadBack(); }),
              Cat({Rs(4, 128), Rs(4, 132), Rs(4, 140), Rs(4, 144), {R(4, 136)}}));
    // All 32 bits were ones on the board; the shadow keeps the low 26.
    EXPECT_EQ(chip.GetTriggerAddress(), 0x3FFFFFFu);
    EXPECT_EQ(chip.GetOffsetAddress(), 0x0000001u);  // bit 26 dropped
    EXPECT_EQ(chip.GetRollOver(), 0u);
    EXPECT_EQ(chip.GetFlag1(), 1u);
    // 0x0A has bits 1 and 3 set: bit 0 clear means no roll-over, bit 1 is the flag, and bit 3 is
    // returned in place, as 8 and not as 1.
    EXPECT_EQ(chip.GetTriggered(), 8u);

    Core().Poke(4, 160, {0x78, 0x56, 0x34, 0xF2});
    Core().Poke(4, 138, {0x10});
    // The hit bit is taken from address 138, the third byte of the flag register, before the four
    // bytes of the result are read.
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.ReadSearchResult(); }), Cat({{R(4, 138)}, Rs(4, 160)}));
    // The board holds 0xF2345678. The top two bits are dropped, so the leading byte F2 becomes 32.
    EXPECT_EQ(chip.GetSearchResult(), 0x32345678u);
    EXPECT_NE(chip.IsSearchHit(), 0u);
}

TEST_P(AnalyzerRegisters, Port2ChipKeeps20BitsOfWhatItReadsBack)
{
    Connect();
    CPort2AnalyzerChip& chip = analyzer->GetPort2Chip();
    // The value has a bit above the 20 that survive reading back. WriteAll still sends it whole;
    // ReadBack then leaves 0x23456 in the shadow.
    chip.SetTriggerAddress(0x123456);
    chip.SetRollOver(1);
    chip.SetPostTriggerCount(0x800);
    chip.SetOffsetAddress(0x0FFFFF);
    chip.SetMemorySize(0x100000);
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.WriteAll(); }),
              Cat({Ws(8, 0, 0x123456), Ws(8, 4, 1), Ws(8, 8, 0x800), Ws(8, 20, 0x0FFFFF), Ws(8, 24, 0x100000)}));
    // No bytes are poked in between: the simulated registers return what WriteAll has just stored
    // in them.
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.ReadBack(); }),
              Cat({Rs(8, 0), Rs(8, 4), Rs(8, 8), Rs(8, 20), Rs(8, 24)}));
    EXPECT_EQ(chip.GetTriggerAddress(), 0x23456u);
    EXPECT_EQ(chip.GetOffsetAddress(), 0x0FFFFFu);
    // The size is exactly bit 20, the first one outside the kept range. After a ReadBack the
    // shadow therefore no longer tells the memory size.
    EXPECT_EQ(chip.GetMemorySize(), 0u);  // 0x100000 reads back as 0
    EXPECT_EQ(chip.GetRollOver(), 1u);
}

TEST_P(AnalyzerRegisters, Chip2IntervalControlAndRegisters)
{
    Connect();
    CChip2& chip = analyzer->GetChip2();
    // 4 and 1 give 14 and 2, which both fit four times the value less 2. Zero does not follow that
    // pattern and gives a register with all bits set.
    for (auto [value, reg] : {std::pair<DWORD, DWORD>{4, 14}, {1, 2}, {0, 0xFFFFFFFF}}) {
        chip.SetInterval(value);
        chip.SetControlByte(0x81);
        EXPECT_EQ(chip.GetIntervalRegister(), reg) << value;
        // The interval takes four bytes from address 32, and the control byte goes out last, at
        // 63.
        EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.WriteControl(); }),
                  Cat({Ws(5, 32, reg), {W(5, 63, 0x81)}}));
    }
    for (int i = 0; i < 4; ++i) {
        // The top byte AB lies outside the 24 bits of a count, and the C0000000 below outside the
        // 30 bits of a time. Both must be gone after reading, leaving 1 to 4 and 1000 to 4000.
        const std::uint32_t count = 0xAB000000u | static_cast<std::uint32_t>(i + 1);
        const std::uint32_t time = 0xC0000000u | static_cast<std::uint32_t>(1000 * (i + 1));
        Core().Poke(5, static_cast<std::uint32_t>(4 * i),
                    {std::uint8_t(count), std::uint8_t(count >> 8), std::uint8_t(count >> 16), std::uint8_t(count >> 24)});
        Core().Poke(5, static_cast<std::uint32_t>(36 + 4 * i),
                    {std::uint8_t(time), std::uint8_t(time >> 8), std::uint8_t(time >> 16), std::uint8_t(time >> 24)});
    }
    // The counts occupy addresses 0 to 15 and the times 36 to 51. All counts are read before the
    // first time, and the interval register at 32 to 35 is left out.
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.ReadRegisters(); }),
              Cat({Rs(5, 0), Rs(5, 4), Rs(5, 8), Rs(5, 12), Rs(5, 36), Rs(5, 40), Rs(5, 44), Rs(5, 48)}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chip.GetCount(i), static_cast<DWORD>(i + 1));      // 24 bits
        EXPECT_EQ(chip.GetTime(i), static_cast<DWORD>(1000 * (i + 1)));  // 30 bits
    }
}

// --- the measurement chip ----------------------------------------------------------------------

TEST_P(AnalyzerRegisters, ThresholdsAreWrittenAsCounts)
{
    Connect();
    CCurrentChip& chip = analyzer->GetCurrentChip();
    chip.SetVBusThreshold(5.0f);
    // 5.0 becomes 0x0550, or 1360 counts, sent low byte first.
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.WriteVBusThreshold(); }), Lines({W(17, 4, 0x50), W(17, 5, 0x05)}));
    struct Case
    {
        float threshold;
        int count;
    };
    // The current threshold goes to the same two registers as the VBus threshold, so on the board
    // the later write replaces the earlier one. Both counts here fit in one byte, yet the high
    // byte is still written, as 0.
    for (const Case& c : {Case{5.0f, 13}, Case{1.5f, 4}}) {
        chip.SetCurrentThreshold(c.threshold);
        EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.WriteCurrentThreshold(); }),
                  Lines({W(17, 4, c.count), W(17, 5, 0)}))
            << c.threshold;
    }
}

TEST_P(AnalyzerRegisters, DataPatternTriggerTakesWholeBytesFromTheRight)
{
    Connect();
    CCurrentChip& chip = analyzer->GetCurrentChip();
    CDataTriggerRecord& t = chip.GetTriggerRecord();
    t.Reset();
    t.m_bEnabled = 1;
    // Characters 1-4 are ignored; 5-12 are byte 1 and 13-20 byte 0.
    t.m_strDataPattern = "1111" "1010XX01" "0000111x";
    t.m_strAddress = "000X101";
    t.m_strEndpoint = "1X01";
    t.m_strSecondAddress = "1111111";
    t.m_strSecondEndpoint = "0000";
    t.m_nSelector = 4;
    // The pattern supplies only bytes 0 and 1. The six positions it does not reach hold FF in both
    // the value and the mask.
    const Lines values = {W(17, 32, 0x0E), W(17, 33, 0xA1), W(17, 34, 0xFF), W(17, 35, 0xFF),
                          W(17, 36, 0xFF), W(17, 37, 0xFF), W(17, 38, 0xFF), W(17, 39, 0xFF)};
    const Lines masks = {W(17, 40, 0x01), W(17, 41, 0x0C), W(17, 42, 0xFF), W(17, 43, 0xFF),
                         W(17, 44, 0xFF), W(17, 45, 0xFF), W(17, 46, 0xFF), W(17, 47, 0xFF)};
    // The address 000X101 gives value 05 and mask 08. The endpoint 1X01 shares one register
    // between the two, mask in the high half and value in the low half: 4 and 9 make 0x49.
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.ProgramTrigger(); }),
              Cat({values, masks, {W(17, 50, 0x05), W(17, 51, 0x08), W(17, 52, 0x49), W(17, 48, 4), W(17, 49, 0x31)}}));
    // A multiple-transaction trigger takes the second address and endpoint.
    t.m_bMultipleTransaction = 1;
    t.m_nSelector = 2;
    // The data bytes and masks stay as they were. Address 1111111 becomes 7F and endpoint 0000
    // becomes 0, both with an empty mask since neither contains an X.
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.ProgramTrigger(); }),
              Cat({values, masks, {W(17, 50, 0x7F), W(17, 51, 0), W(17, 52, 0), W(17, 48, 5), W(17, 49, 0x09)}}));
    t.m_bEnabled = 0;
    // A disabled record makes ProgramTrigger return FALSE before anything is sent, so callers
    // cannot take FALSE alone as a failed transfer.
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.ProgramTrigger(); }, FALSE), Lines{});
}

TEST_P(AnalyzerRegisters, PayloadLengthTriggerWritesTheSameOnEveryRun)
{
    Connect();
    CCurrentChip& chip = analyzer->GetCurrentChip();
    CDataTriggerRecord& t = chip.GetTriggerRecord();
    t.Reset();
    t.m_bEnabled = 1;
    // In this data mode the length value and condition are sent in place of the pattern bytes and
    // their masks: none of the registers 32 to 47 is written.
    t.m_nDataMode = 1;
    t.m_nLengthValue = 0x1234;
    t.m_strAddress = "0000011";
    t.m_strEndpoint = "0010";
    // The length 0x1234 goes out low byte first at 53 and 54, followed by address 3, an empty mask
    // and endpoint 2. The 8 at (17, 48) is the length condition 4 doubled.
    const Lines once = {W(17, 53, 0x34), W(17, 54, 0x12), W(17, 50, 3), W(17, 51, 0), W(17, 52, 2),
                        W(17, 48, 8),    W(17, 49, 0x31)};
    // Condition 4 (greater than) goes to the board doubled, run after run.
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.ProgramTrigger(); }), once);
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.ProgramTrigger(); }), once);
    // The doubling must be done on a copy. If it were stored back, the second run would send 16
    // and the record would no longer hold the condition it was given.
    EXPECT_EQ(t.m_nLengthCondition, 4u);
}

TEST_P(AnalyzerRegisters, MeasurementsByBoardTypeAndReadiness)
{
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        CoreSpec core;
        core.boardType = type;
        Connect(core);
        CCurrentChip& chip = analyzer->GetCurrentChip();
        // Bits 1 and 2 are set and bits 0 and 3 clear, which is what the readiness checks further
        // down rest on.
        Core().Poke(17, 1, {0x06});
        // Low byte first from address 2: the trigger value is 0x1234. Narrow boards take 0x21 and
        // 0x43 from addresses 4 and 5; wide ones take 0x8765, 0x2211 and 0xCBA9 from 8, 10 and 12.
        Core().Poke(17, 2, {0x34, 0x12, 0x21, 0x43, 0, 0, 0x65, 0x87, 0x11, 0x22, 0xA9, 0xCB});
        // The operating current of the wide boards is a two-byte memory read
        // at (17, 10), which each wire reads its own way: its value tells.
        const Lines readings = type < 2 ? Lines{R(17, 4), R(17, 5)} : Cat({Rs(17, 8, 2), Rs(17, 12, 2)});
        Lines log = Run([&](CAnalyzerHardware&) { return chip.ReadMeasurements(); });
        std::erase_if(log, [](const std::string& line) { return line == R(17, 10) || line == R(17, 11); });
        EXPECT_EQ(log, Cat({{R(17, 1)}, Rs(17, 2, 2), readings}));
        EXPECT_EQ(chip.GetTriggerValue(), 0x1234u);
        if (type < 2) {
            // A one-byte register is the whole reading: nothing of the
            // defaults (307, 37) stays.
            EXPECT_EQ(chip.GetSuspendCurrent(), 0x21);
            EXPECT_EQ(chip.GetOperatingCurrent(), 0x43);
            // The narrow board makes no VBus read, so 173 does not come from the poked bytes.
            EXPECT_EQ(chip.GetVBusValue(), 173);
        } else {
            EXPECT_EQ(chip.GetSuspendCurrent(), 0x8765);
            EXPECT_EQ(chip.GetOperatingCurrent(), 0x2211);
            EXPECT_EQ(chip.GetVBusValue(), 0xCBA9);
        }
        EXPECT_FALSE(chip.IsInrushReady());
        EXPECT_TRUE(chip.IsSuspendReady());
        EXPECT_TRUE(chip.IsOperatingReady());
        EXPECT_FALSE(chip.IsVBusReady());
        EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.StartVBusMeasurement(); }), Lines{W(17, 0, 43)});
    }
    // A status that cannot be read is no ready measurement, the inrush
    // current's included.
    Core().Poke(17, 1, {0x0F});
    // The status just poked has its low four bits set, so a FALSE below comes from the failed read
    // and not from clear bits.
    Core().StopAnswering(true);
    for (auto ready : {&CCurrentChip::IsInrushReady, &CCurrentChip::IsSuspendReady, &CCurrentChip::IsOperatingReady,
                       &CCurrentChip::IsVBusReady, &CCurrentChip::IsVBusDroopReady})
        EXPECT_FALSE((analyzer->GetCurrentChip().*ready)());
}

// --- the timing analyzer and the test chip ------------------------------------------------------

TEST_P(AnalyzerRegisters, TimingChipTriggerByModeAndReadBack)
{
    Connect();
    CTimingAnalyzerChip& chip = analyzer->GetTimingChip();
    chip.SetPostTrigger(0x01020304);
    for (int i = 0; i < 10; ++i)
        chip.SetTriggerByte(i, static_cast<BYTE>(0x10 * i + i));
    // With the trigger not yet enabled, the post-trigger count is the whole of the write and the
    // ten trigger bytes stay in the shadow.
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.WriteTrigger(); }), Ws(33, 12, 0x01020304));
    chip.SetTriggerEnabled(1);
    // The filling gives byte i the value i in both hex digits, so each line shows which byte went
    // where: bytes 0 to 5 go in pairs to 20, 24 and 28.
    const Lines bytes = {W(33, 20, 0x00), W(33, 21, 0x11), W(33, 24, 0x22),
                         W(33, 25, 0x33), W(33, 28, 0x44), W(33, 29, 0x55)};
    // Here two trigger bytes share one register, a half of each: 0x66 and 0x77 combine to 0x76,
    // and 0x88 and 0x99 to 0x98.
    const Lines lines = {W(33, 16, 0x76), W(33, 18, 0x98)};
    struct Case
    {
        BYTE mode;
        Lines expected;
    };
    // Mode 0 sends the shared registers, mode 1 the six whole bytes, and mode 3 both, bytes first.
    // The post-trigger count leads in each case.
    for (const Case& c : {Case{0, lines}, Case{1, bytes}, Case{3, Cat({bytes, lines})}}) {
        chip.SetTriggerMode(c.mode);
        EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.WriteTrigger(); }), Cat({Ws(33, 12, 0x01020304), c.expected}))
            << int(c.mode);
    }

    // Read as words, these are 0xF4332211 and 0xC8776655. The addresses keep 30 bits, so F4
    // becomes 34 and C8 becomes 08. The last byte has bits 0 and 1 set, for rolled over and
    // stopped.
    Core().Poke(33, 0, {0x11, 0x22, 0x33, 0xF4, 0x55, 0x66, 0x77, 0xC8, 0x03});
    // The word at address 32 is read twice, once for each of the two speed changes, so both come
    // out as 0x10. The 0x20 in its top byte shows up in neither.
    Core().Poke(33, 32, {0x10, 0x00, 0x00, 0x20});
    Core().Poke(33, 48, {0x34, 0x12});
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.ReadBack(); }),
              Cat({Rs(33, 0), Rs(33, 4), {R(33, 8)}, Rs(33, 32), Rs(33, 32), Rs(33, 48, 2)}));
    EXPECT_EQ(chip.GetTriggerAddress(), 0x34332211u);
    EXPECT_EQ(chip.GetOffsetAddress(), 0x08776655u);
    EXPECT_EQ(chip.GetSpeed(), 0);  // bits 30..31 = 3: high speed
    EXPECT_EQ(chip.GetRolledOver(), 1u);
    EXPECT_EQ(chip.GetStopped(), 1u);
    EXPECT_EQ(chip.GetFullToHighChange(), 0x10);
    EXPECT_EQ(chip.GetHighToFullChange(), 0x10);
    EXPECT_EQ(chip.GetClockRatio(), 0x1234);
    EXPECT_TRUE(chip.MatchesSpeed(1));  // a change was seen
    EXPECT_FALSE(chip.MatchesSpeed(2));
}

TEST_P(AnalyzerRegisters, LowLevelTestChip)
{
    Connect();
    CLowLevelTestChip& chip = analyzer->GetLowLevelTestChip();
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.Start(); }), Lines{W(4, 176, 1)});
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.Stop(); }), Lines{W(4, 176, 0)});
    Lines results;
    for (int k = 0; k < 16; ++k) {
        // Result k carries its index in the lowest and the highest byte, the latter with bit 7
        // set, so a swapped result or a lost top bit is visible: result 15 reads 0x8F00000F.
        Core().Poke(4, static_cast<std::uint32_t>(192 + 4 * k), {std::uint8_t(k), 0, 0, std::uint8_t(0x80 | k)});
        results = Cat({results, Rs(4, 192 + 4 * k)});
    }
    // Address 184 holds 2 and 188 holds 1. The higher address is read first and becomes value A,
    // the lower one value B.
    Core().Poke(4, 184, {2, 0, 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(Run([&](CAnalyzerHardware&) { return chip.ReadResults(); }), Cat({Rs(4, 188), Rs(4, 184), results}));
    EXPECT_EQ(chip.GetValueA(), 1u);
    EXPECT_EQ(chip.GetValueB(), 2u);
    EXPECT_EQ(chip.GetResult(15), 0x8F00000Fu);
    Core().Poke(4, 180, {0x5C});
    BOOL failed = TRUE;
    EXPECT_EQ(chip.ReadState(failed), 0x5C);
    EXPECT_FALSE(failed);
    // The next access fails, and ReadState then returns 0. As 0 could also be a state read from
    // the board, callers have to look at the flag.
    Core().FailAccess(1);
    EXPECT_EQ(chip.ReadState(failed), 0);
    EXPECT_TRUE(failed);
}

// --- run control ---------------------------------------------------------------------------------

TEST_P(AnalyzerRegisters, RunControlSettersBuildTheWord)
{
    Connect();
    CAnalyzerHardware& a = *analyzer;
    struct Case
    {
        const char* name;
        std::function<void(CAnalyzerHardware&)> set;
        // The starting words hold bits a setter has to clear as well as bits it must leave alone.
        // SetSearchMode turns 0x46 into 0x08, dropping bits 1, 2 and 6 and setting bit 3;
        // ClearModeBits turns 0xFF into 0xF1, losing bits 1 to 3 alone.
        DWORD before;
        DWORD after;
    };
    const Case cases[] = {
        {"EnablePort2Analyzer", [](CAnalyzerHardware& h) { h.EnablePort2Analyzer(TRUE); }, 0, 0x1},
        {"ClearModeBits", [](CAnalyzerHardware& h) { h.ClearModeBits(); }, 0xFF, 0xF1},
        {"SetDevicePerformanceMode", [](CAnalyzerHardware& h) { h.SetDevicePerformanceMode(); }, 0x08, 0x06},
        {"SetDeviceCaptureMode", [](CAnalyzerHardware& h) { h.SetDeviceCaptureMode(); }, 0x0C, 0x02},
        {"SetDeviceReadoutMode", [](CAnalyzerHardware& h) { h.SetDeviceReadoutMode(); }, 0x04, 0x0A},
        {"SetSearchMode", [](CAnalyzerHardware& h) { h.SetSearchMode(); }, 0x46, 0x08},
        {"SetSequencerSearchMode", [](CAnalyzerHardware& h) { h.SetSequencerSearchMode(); }, 0x06, 0x48},
        {"SetSelfTestMode on", [](CAnalyzerHardware& h) { h.SetSelfTestMode(TRUE); }, 0, 0x0E},
        {"SetSelfTestMode off", [](CAnalyzerHardware& h) { h.SetSelfTestMode(FALSE); }, 0x0F, 0x01},
        {"SetExerciserSpeedBit 0", [](CAnalyzerHardware& h) { h.SetExerciserSpeedBit(0); }, 0, 0x10},
        {"SetExerciserSpeedBit 1", [](CAnalyzerHardware& h) { h.SetExerciserSpeedBit(1); }, 0x10, 0},
        {"SetExternalClockBit", [](CAnalyzerHardware& h) { h.SetExternalClockBit(TRUE, 1); }, 0, 0x20},
        {"SetExternalClockBit kind 4", [](CAnalyzerHardware& h) { h.SetExternalClockBit(TRUE, 4); }, 0, 0x100000},
        {"SetMemoryModuleBit", [](CAnalyzerHardware& h) { h.SetMemoryModuleBit(TRUE); }, 0, 0x100},
        {"SetTimingAnalyzerBit", [](CAnalyzerHardware& h) { h.SetTimingAnalyzerBit(TRUE); }, 0, 0x200},
        {"SetRunBit10", [](CAnalyzerHardware& h) { h.SetRunBit10(TRUE); }, 0, 0x400},
        {"SetRunBit12", [](CAnalyzerHardware& h) { h.SetRunBit12(FALSE); }, 0x1000, 0},
        {"SetRunBit13", [](CAnalyzerHardware& h) { h.SetRunBit13(TRUE); }, 0, 0x2000},
        {"SetSpeedBits 0", [](CAnalyzerHardware& h) { h.SetSpeedBits(0); }, 0x4000, 0x8000},
        {"SetSpeedBits 2", [](CAnalyzerHardware& h) { h.SetSpeedBits(2); }, 0x8000, 0x4000},
        {"SetSpeedBits 3", [](CAnalyzerHardware& h) { h.SetSpeedBits(3); }, 0xC000, 0},
        {"SetRunBit16", [](CAnalyzerHardware& h) { h.SetRunBit16(TRUE); }, 0, 0x10000},
        {"SetRunBits17And18 0", [](CAnalyzerHardware& h) { h.SetRunBits17And18(TRUE, 0); }, 0, 0x20000},
        {"SetRunBits17And18 1", [](CAnalyzerHardware& h) { h.SetRunBits17And18(TRUE, 1); }, 0, 0x40000},
        {"SetRunBits17And18 2", [](CAnalyzerHardware& h) { h.SetRunBits17And18(TRUE, 2); }, 0x20000, 0x20000},
        {"SetRunBits17And18 off", [](CAnalyzerHardware& h) { h.SetRunBits17And18(FALSE, 0); }, 0x60000, 0},
        {"SetRunBit19", [](CAnalyzerHardware& h) { h.SetRunBit19(TRUE); }, 0, 0x80000},
    };
    for (const Case& c : cases) {
        // With a full mask the whole word is replaced, so no row depends on the one before it.
        a.SetRunBits(0xFFFFFFFF, c.before);
        c.set(a);
        EXPECT_EQ(a.GetRunControlWord(), c.after) << c.name;
    }
    a.SetRunBits(0xFFFFFFFF, 0x21);
    // The setter returns the previous state of its bit in place: bit 5 was set in 0x21, so the
    // result is 0x20 and the word is left at 0x01.
    EXPECT_EQ(a.SetExternalClockBit(FALSE, 1), 0x20u);
    // Unlike the external clock setter, this one hands back bit 0 and not the bit it changes; bit
    // 13 was clear at this point.
    EXPECT_EQ(a.SetRunBit13(TRUE), 1u);  // the old bit 0
    EXPECT_EQ(a.EnablePort2Analyzer(FALSE), 1u);
    a.SetResyncPending(FALSE);
    // 255 is also what GetBusSpeed returns when its read fails. It must not raise the
    // resynchronisation request, whereas speed 3 below does.
    a.SetSpeedBits(255);
    EXPECT_FALSE(a.GetResyncPending());
    a.SetSpeedBits(3);
    EXPECT_TRUE(a.GetResyncPending());
}

TEST_P(AnalyzerRegisters, RunControlWaitsOnlyWhenTheTimingAnalyzerIsSwitchedOn)
{
    Connect();
    CAnalyzerHardware& a = *analyzer;
    FakeClock& clock = board->Clock();
    // Waits are recorded by the fake clock and no time passes. Clearing the list drops any wait
    // made during Connect.
    clock.waits.clear();
    a.SetRunBits(0xFFFFFFFF, 0xFC1034);
    // Three bytes go out, 34, 10 and FC. Bit 9 is clear in 0x1034, so no wait follows.
    EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.WriteRunControl(); }), Ws(15, 0, 0xFC1034, 3));
    EXPECT_TRUE(clock.waits.empty());
    a.SetTimingAnalyzerBit(TRUE);
    ASSERT_TRUE(a.WriteRunControl());
    // Setting bit 9 makes it 1 where the last written word had 0, and that change causes the
    // single wait of 1000.
    EXPECT_EQ(clock.waits, std::vector<DWORD>{1000});
    a.SetRunBit10(TRUE);
    ASSERT_TRUE(a.WriteRunControl());  // bit 9 stays set: no wait
    EXPECT_EQ(clock.waits, std::vector<DWORD>{1000});
    // The comparison that decides on a wait needs the last written word, so a successful write has
    // to record it.
    EXPECT_EQ(a.GetLastWrittenRunControl(), a.GetRunControlWord());

    // The board reads the word back at (4, 148..150), the memory-module code
    // (3 here) over bits 16 and 17.
    a.SetRunBits(0xFFFFFFFF, 0);
    // The shadow was cleared just before, so what it holds afterwards comes from the board. The
    // last word written was 0xFC1634, and code 3 over bits 16 and 17 turns FC into FF.
    EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.ReadRunControlWord(); }), Rs(4, 148, 3));
    EXPECT_EQ(a.GetRunControlWord(), 0xFF1634u);
    // A failed write stops the word there.
    Core().FailAccess(2);
    // The second of the three writes fails, so the third byte, FF, is not sent and the operation
    // returns FALSE.
    EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.WriteRunControl(); }, FALSE),
              Lines({W(15, 0, 0x34), W(15, 1, 0x16) + " failed"}));
}

// --- registers set before a run ------------------------------------------------------------------

TEST_P(AnalyzerRegisters, RegistersBeforeARunByBoardType)
{
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        CoreSpec core;
        core.boardType = type;
        Connect(core);
        const bool wide = type >= 2;
        // A wide board takes all three bytes from address 9. A narrow one gets just the low byte,
        // 56, at address 1.
        EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.WriteControl11A(0x123456); }),
                  wide ? Ws(11, 9, 0x123456, 3) : Lines{W(11, 1, 0x56)});
        // Bit 15 is set in what is sent even though the argument is 0. On a narrow board the call
        // succeeds without any access.
        EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.WriteControl11B(0); }),
                  wide ? Ws(11, 14, 0x8000, 2) : Lines{});
        EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.WriteControl11C(0x1234); }),
                  wide ? Ws(11, 12, 0x1234, 2) : Lines{});
        // The speed itself goes to (11, 4) on both board types, and the second register at (10, 7)
        // exists for the wide ones alone. Its value depends on both arguments: 10, 17 and 0 in the
        // three calls.
        EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.WriteBusSpeed(2, 1); }),
                  wide ? Lines({W(11, 4, 2), W(10, 7, 10)}) : Lines({W(11, 4, 2)}));
        EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.WriteBusSpeed(1, 4); }),
                  wide ? Lines({W(11, 4, 1), W(10, 7, 17)}) : Lines({W(11, 4, 1)}));
        EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.WriteBusSpeed(0, 2); }),
                  wide ? Lines({W(11, 4, 0), W(10, 7, 0)}) : Lines({W(11, 4, 0)}));
    }
    // From here on the analyzer is the one connected last in the loop, the wide board of type 2.
    EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.WriteRegister39(0x42); }), Lines{W(39, 1, 0x42)});
    // The list index keeps to two bits: bit 26 is the flag alone.
    EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.WriteGroup5Window(FALSE, 5, 0x1234, 0x1FF, 3, 4); }),
              Cat({Ws(5, 0, (9u << 16) | 4), Ws(5, 4, 0x011234FF)}));
    // Index 2 with the flag set gives a top byte of 2 + 4 = 6.
    EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.WriteGroup5Window(TRUE, 2, 0, 1, 0, 0); }),
              Cat({Ws(5, 0, 2u << 16), Ws(5, 4, 0x06000001)}));
    // The size is limited to 26 bits, so the top byte FF is sent as 03, and the register is read
    // back afterwards.
    EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.WriteMemorySizeRegister(0xFF123456); }),
              Cat({Ws(4, 144, 0x03123456), Rs(4, 144)}));
    EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.WriteRegister32At164(0x0A0B0C0D); }), Ws(4, 164, 0x0A0B0C0D));
    // Nothing to arm counts as success and makes no access.
    EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.ArmTimingTrigger(FALSE); }), Lines{});
    EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.ArmTimingTrigger(TRUE); }), Ws(33, 32, 1));
    // Bit 16 is set in the word held by the analyzer; none of the operations logged above writes
    // it to (15, 0..2), so that is left to a later WriteRunControl.
    EXPECT_EQ(analyzer->GetRunControlWord() & 0x10000, 0x10000u);
}

// --- commands, status and tests -------------------------------------------------------------------

TEST_P(AnalyzerRegisters, CommandsAndBoardStatus)
{
    Connect();
    // The code 165 is sent twice, first as a command and then through the register at (10, 0),
    // with a 0 written in between so that the register sees a change.
    EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.ResynchronizeBoard(); }),
              Lines({C(165), W(10, 0, 0), W(10, 0, 165)}));
    EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.SendCommand150() && h.SendCommand180(); }),
              Lines({C(150), C(180)}));

    struct Speed
    {
        int reg;  // -1: the read fails
        int speed;
    };
    // Bit 1 alone means speed 1 and no bits mean speed 2, while 0x06 and 0x80 both give 0. A
    // failed read gives 255, which cannot be mistaken for one of these.
    for (const Speed& s : {Speed{0x02, 1}, Speed{0x00, 2}, Speed{0x06, 0}, Speed{0x80, 0}, Speed{-1, 255}}) {
        if (s.reg < 0)
            Core().FailAccess(1);
        else
            Core().Poke(10, 1, {std::uint8_t(s.reg)});
        EXPECT_EQ(analyzer->GetBusSpeed(), s.speed) << s.reg;
    }
    struct VBus
    {
        int bits;
        int state;
    };
    // The four bits count as a level when they fill up from the bottom without a gap: 0, 1, 3, 7
    // and 15 are returned as they are. Patterns such as 2 and 8 have a gap and give 16.
    for (const VBus& v : {VBus{0, 0}, VBus{1, 1}, VBus{3, 3}, VBus{7, 7}, VBus{15, 15}, VBus{2, 16}, VBus{8, 16}}) {
        // The state sits in bits 3 to 6. Bits 0 and 7 are set around it, so a missing shift or
        // mask would change the result.
        Core().Poke(10, 8, {std::uint8_t(v.bits << 3 | 0x81)});
        EXPECT_EQ(analyzer->GetVBusStatus(), v.state) << v.bits;
    }
    Core().Poke(33, 8, {0x01});
    // There are three answers, 1 for running, 0 for not running and -1 for a failed read, so the
    // result must not be used as a plain true or false.
    EXPECT_EQ(analyzer->IsTimingAnalyzerRunning(), 1);
    Core().Poke(33, 8, {0x02});
    EXPECT_EQ(analyzer->IsTimingAnalyzerRunning(), 0);
    Core().FailAccess(1);
    EXPECT_EQ(analyzer->IsTimingAnalyzerRunning(), -1);

    // (11, 8): bit 0 keep-alive, bit 1 exerciser status, bit 2 scan.
    Core().Poke(11, 8, {0x42});
    // The bit is returned in place, as 2. Bit 6 of the register is also set and has to survive the
    // writes that follow.
    EXPECT_EQ(analyzer->GetExerciserStatusBit(), 2u);
    // The register is read, changed and written back: 0x42 gains bit 0 and becomes 0x43, and the
    // scan bit then makes it 0x47.
    EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.SetKeepAliveGeneration(TRUE); }),
              Lines({R(11, 8), W(11, 8, 0x43)}));
    EXPECT_EQ(host.events, Lines{"keep-alive on"});
    EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.SetExerciserScanBit(); }), Lines({R(11, 8), W(11, 8, 0x47)}));
    // A failed read starts from 0 (the direct USB wire reconnects in
    // between).
    Core().FailAccess(1);
    const Lines cleared = Run([](CAnalyzerHardware& h) { return h.ClearExerciserScanBit(); });
    // Calling front or back on an empty list is undefined, so the test stops here if nothing was
    // logged.
    ASSERT_FALSE(cleared.empty());
    EXPECT_EQ(cleared.front(), R(11, 8) + " failed");
    // Had the read succeeded, clearing bit 2 of 0x47 would have given 0x43. The failed read leaves
    // 0 as the starting value, so the other bits are written as 0 too.
    EXPECT_EQ(cleared.back(), W(11, 8, 0x00));

    // The module code: a failed read is a failure, not a 16 MB module.
    Core().FailAccess(1);
    // Only the next access fails, so the same call on the following line succeeds and returns the
    // board's code.
    EXPECT_EQ(analyzer->GetMemoryModuleCode(), -1);
    EXPECT_EQ(analyzer->GetMemoryModuleCode(), 3);
}

TEST_P(AnalyzerRegisters, BoardAccessTestComparesOnlyTheFifthRead)
{
    Connect();
    const Lines fiveWrites = {W(11, 2, 0x5A), W(11, 2, 0x5A), W(11, 2, 0x5A), W(11, 2, 0x5A), W(11, 2, 0x5A)};
    const Lines fiveReads = {R(11, 2), R(11, 2), R(11, 2), R(11, 2), R(11, 2)};
    Lines fiveWritesA5;
    for (int i = 0; i < 5; ++i)
        fiveWritesA5.push_back(W(11, 2, 0xA5));
    // Reads 1 to 4 may answer anything.
    Core().QueueReads(11, 2, {0x00, 0x11, 0x22, 0x33, 0x5A});
    // The queue answers the first five reads. Those after the A5 writes come from the register
    // itself, so their fifth one matches. The module code is read once both patterns have passed.
    EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.TestBoardAccess(); }),
              Cat({{C(0)}, fiveWrites, fiveReads, fiveWritesA5, fiveReads, {R(4, 150)}}));
    // The fifth decides.
    Core().QueueReads(11, 2, {0x5A, 0x5A, 0x5A, 0x5A, 0x00});
    // The first pattern fails on its last read, so the A5 round is not started and no module code
    // is read.
    EXPECT_EQ(Run([](CAnalyzerHardware& h) { return h.TestRegisterAccess(); }, FALSE),
              Cat({{C(0)}, fiveWrites, fiveReads}));
}

TEST_P(AnalyzerRegisters, ProgrammingTheBoardWithAndWithoutAnExpansionModule)
{
    // Code 3 stands for no expansion module here, and code 1 for a board with one, which needs a
    // second bitstream.
    for (std::uint8_t code : {3, 1}) {
        SCOPED_TRACE(int(code));
        CoreSpec core;
        core.moduleCode = code;
        Connect(core);
        testsupport::TempFolder temp;
        temp.Write("QELT30B2A.bpf", std::string(3000, 'b'));
        std::filesystem::create_directories(temp.Path("UMem"));
        temp.Write("UMem/umem.bpf", std::string(2000, 'u'));
        board->Host().systemDataDir = (temp.Root() + "/").c_str();
        Core().Poke(26, 1, {0x01});  // the expansion memory is ready
        analyzer->SetRunBits(0xFFFFFFFF, 0);
        host.events.clear();
        // ProgramFpga returns a load code and not a BOOL, so it is compared with kLoadOk for Run.
        const Lines log = Run([](CAnalyzerHardware& h) { return h.ProgramFpga(0, 0) == kLoadOk; });
        // Past the bitstream loads: the module code, then the memory size
        // and the resynchronisation.
        const Lines tail = {R(4, 150), C(165), W(10, 0, 0), W(10, 0, 165)};
        // Guards the iterator arithmetic below, which would step before the start of a shorter
        // log.
        ASSERT_GE(log.size(), tail.size());
        EXPECT_EQ(Lines(log.end() - static_cast<long>(tail.size()), log.end()), tail);
        const bool expansion = code != 3;
        EXPECT_EQ(!Core().ExpansionBitstream().empty(), expansion);
        EXPECT_FALSE(Core().BoardBitstream().empty());
        // 0x100 is the bit SetMemoryModuleBit controls. It starts cleared, so programming the
        // board is what sets it.
        EXPECT_EQ(analyzer->GetRunControlWord(), expansion ? 0x100u : 0u);
        EXPECT_EQ(analyzer->GetKeptSampleMemorySize(), expansion ? 0x2000000 : 0x40000);
        // A successful load does not report the progress hidden or the busy state ended; those two
        // notifications belong to the failure case below.
        EXPECT_EQ(host.events, Lines({"programming", "keep-alive off", "programming done"}));
    }
    // A failed load, and a failed expansion memory, both end the busy state
    // and clear the programming flag.
    for (bool boardFails : {true, false}) {
        SCOPED_TRACE(boardFails);
        CoreSpec core;
        // Any code other than 3 will do to reach the expansion step; 0 is another such value.
        core.moduleCode = 0;
        Connect(core);
        testsupport::TempFolder temp;
        temp.Write("QELT30B2A.bpf", std::string(3000, 'b'));
        std::filesystem::create_directories(temp.Path("UMem"));
        temp.Write("UMem/umem.bpf", std::string(2000, 'u'));
        board->Host().systemDataDir = (temp.Root() + "/").c_str();
        if (boardFails)
            Core().StopAnswering(true);
        // Otherwise the expansion memory never reports ready.
        Core().Poke(26, 1, {0x00});
        host.events.clear();
        // Both failures return the same code and give the same notifications, so a caller cannot
        // tell from them which of the two loads went wrong.
        EXPECT_EQ(analyzer->ProgramFpga(0, 0), kLoadTransferFailed);
        EXPECT_EQ(host.events,
                  Lines({"programming", "keep-alive off", "progress hidden", "busy ended", "programming done"}));
    }
}

// --- Chip2 sampling --------------------------------------------------------------------------------

TEST_P(AnalyzerRegisters, SamplingTakesOneSetEachTimeTheFlagRises)
{
    CoreSpec core;
    core.status = BoardCore::kSampleReady;
    core.sampleReadyAfter = 3;
    Connect(core);
    CChip2& chip = analyzer->GetChip2();
    ASSERT_TRUE(chip.Sample(3));
    ASSERT_EQ(chip.GetSetCount(), 3u);
    for (int s = 0; s < 3; ++s) {
        for (int i = 0; i < 4; ++i) {
            // The sets lie one after another in a flat list, value i of set s at s * 4 + i. The
            // simulated board numbers its samples from 1, and its values are cut to the 24 and 30
            // bits that the chip keeps.
            EXPECT_EQ(chip.GetCountSets()[static_cast<size_t>(s * 4 + i)], boardsim::Chip2Count(s + 1, i) & 0xFFFFFF);
            EXPECT_EQ(chip.GetTimeSets()[static_cast<size_t>(s * 4 + i)], boardsim::Chip2Time(s + 1, i) & 0x3FFFFFFF);
        }
    }
    // One command 180 per set, each after the flag came up again.
    const Lines log = Core().LogText();
    EXPECT_EQ(std::count(log.begin(), log.end(), C(180)), 3);
    EXPECT_EQ(host.events, Lines({"progress 3 Sampling...", "progress hidden"}));
    // One progress step is made for each set taken.
    EXPECT_EQ(host.steps, 3);

    // A flag that never comes up again ends the sampling at the time limit,
    // the sets taken kept; so does the operation lock.
    Core().Edit([](CoreSpec& s) { s.sampleReadyAfter = 1000000; });
    EXPECT_FALSE(chip.Sample(5));
    // A new Sample starts from an empty list: the three sets taken before are gone and the one
    // counted here is new.
    EXPECT_EQ(chip.GetSetCount(), 1u);
    // The lock is passed by address, so Sample can look at its current value. With it already set,
    // no access is made and the earlier set is still dropped.
    const BYTE locked = 1;
    Core().ClearLog();
    EXPECT_FALSE(chip.Sample(5, &locked));
    EXPECT_EQ(chip.GetSetCount(), 0u);
    EXPECT_TRUE(Core().Log().empty());
}

// --- the serial EEPROM -----------------------------------------------------------------------------

TEST_P(AnalyzerRegisters, EepromReadChangesOnlyTheBytesReadAndAFailedReadNothing)
{
    CoreSpec core;
    for (int i = 0; i < 128; ++i)
        core.eeprom[static_cast<size_t>(i)] = static_cast<std::uint8_t>(0x30 + i);
    Connect(core);
    // What the board's EEPROM holds, as the interface reads it (the
    // hardware access layer reads the USB board's own EEPROM).
    BYTE board64[64] = {};
    // Serves as the reference for all comparisons below, in place of the bytes given to the core,
    // because the back-ends may read different EEPROMs.
    ASSERT_TRUE(board->Interface().ReadSerialEeprom(board64, 64));
    CSerialEepromChip& eeprom = analyzer->GetSerialEeprom();
    // The marker fills the whole image, so any byte written beyond the requested 16 shows up as
    // something other than EE.
    std::fill(eeprom.GetImage(), eeprom.GetImage() + CSerialEepromChip::kImageSize, BYTE{0xEE});
    BYTE buffer[16] = {};
    ASSERT_TRUE(eeprom.Read(buffer, 16));
    for (int i = 0; i < CSerialEepromChip::kImageSize; ++i)
        EXPECT_EQ(eeprom.GetByte(i), i < 16 ? board64[i] : 0xEE) << i;
    EXPECT_EQ(buffer[15], board64[15]);
    // The image itself as the buffer, as the dialog reads.
    ASSERT_TRUE(eeprom.ReadFirst64(eeprom.GetImage()));
    EXPECT_EQ(eeprom.GetByte(63), board64[63]);
    EXPECT_EQ(eeprom.GetByte(64), 0xEE);
    // The board gone from the interface: the read fails.
    std::fill(eeprom.GetImage(), eeprom.GetImage() + 64, BYTE{0x11});
    // The fresh 0x11 marker has to survive the failure. As the image is also the buffer, the read
    // must not clear or partly fill it before it knows that it succeeded.
    board->Interface().SetKind(CHwInterface::KindNone);
    EXPECT_FALSE(eeprom.ReadFirst64(eeprom.GetImage()));
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(eeprom.GetByte(i), 0x11) << i;
}

// --- without hardware ----------------------------------------------------------------------------

// In simulation nothing reaches the board but the accesses that are made
// whatever the flag.
TEST_P(AnalyzerRegisters, InSimulationOnlyTheAlwaysMadeAccessesReachTheBoard)
{
    Connect();
    analyzer->SetSimulationMode(TRUE);
    CDataTriggerRecord& trigger = analyzer->GetCurrentChip().GetTriggerRecord();
    // A disabled record would make ProgramTrigger return FALSE without a write. With data mode 1,
    // the first access is the low byte of the length at (17, 53).
    trigger.m_bEnabled = 1;
    trigger.m_nDataMode = 1;
    trigger.m_strAddress = "0000001";
    trigger.m_strEndpoint = "0001";
    // A row expects one of three things: an exact first access, "*" for at least one access of
    // whatever kind, or the empty text for none. Run also requires every operation to return TRUE,
    // so simulation has to report success and not merely stay silent.
    struct Row
    {
        const char* name;
        std::function<BOOL(CAnalyzerHardware&)> op;
        // The first access; "" none at all.
        std::string first;
    };
    // Static storage lets the lambdas use the buffer without capturing it.
    static BYTE buffer[4096];
    BOOL failed = FALSE;
    const Row rows[] = {
        {"WriteRegister32At164", [](CAnalyzerHardware& h) { return h.WriteRegister32At164(7); }, W(4, 164, 7)},
        {"ArmTimingTrigger", [](CAnalyzerHardware& h) { return h.ArmTimingTrigger(TRUE); }, W(33, 32, 1)},
        {"WriteMemorySizeRegister", [](CAnalyzerHardware& h) { return h.WriteMemorySizeRegister(0x40000); },
         W(4, 144, 0)},
        {"ProgramTrigger", [](CAnalyzerHardware& h) { return h.GetCurrentChip().ProgramTrigger(); }, W(17, 53, 0)},
        {"capture information",
         [](CAnalyzerHardware& h) { return h.LatchCaptureInfo() && h.ReadCaptureInfo(buffer); }, "*"},
        {"ReadMemory35", [](CAnalyzerHardware& h) { return h.ReadMemory35(buffer); }, "*"},
        {"test chip Start", [](CAnalyzerHardware& h) { return h.GetLowLevelTestChip().Start(); }, W(4, 176, 1)},
        {"test chip ReadState",
         [&failed](CAnalyzerHardware& h) {
             // ReadState returns the state byte, which says nothing about success, so the row
             // turns the failure flag into the result.
             h.GetLowLevelTestChip().ReadState(failed);
             return !failed;
         },
         R(4, 180)},
        {"test chip ReadResults", [](CAnalyzerHardware& h) { return h.GetLowLevelTestChip().ReadResults(); }, R(4, 188)},
        {"TestBoardAccess", [](CAnalyzerHardware& h) { return h.TestBoardAccess(); }, ""},
        {"ResynchronizeBoard", [](CAnalyzerHardware& h) { return h.ResynchronizeBoard(); }, ""},
        {"SendCommand165", [](CAnalyzerHardware& h) { return h.SendCommand165(); }, ""},
        {"WriteRunControl",
         [](CAnalyzerHardware& h) {
             // On a real board, switching this bit on would bring the 1000 wait after the write.
             // The row expects neither the write nor the wait.
             h.SetTimingAnalyzerBit(TRUE);
             return h.WriteRunControl();
         },
         ""},
        {"ReadRunControlWord", [](CAnalyzerHardware& h) { return h.ReadRunControlWord(); }, ""},
        {"WriteBusSpeed", [](CAnalyzerHardware& h) { return h.WriteBusSpeed(0, 0); }, ""},
        {"WriteGroup5Window", [](CAnalyzerHardware& h) { return h.WriteGroup5Window(TRUE, 1, 2, 3, 4, 5); }, ""},
        {"WriteControl11A", [](CAnalyzerHardware& h) { return h.WriteControl11A(1); }, ""},
        {"SetKeepAliveGeneration", [](CAnalyzerHardware& h) { return h.SetKeepAliveGeneration(TRUE); }, ""},
        {"ProgramFpga", [](CAnalyzerHardware& h) { return h.ProgramFpga(0, 0) == kLoadOk; }, ""},
        {"GetBusSpeed", [](CAnalyzerHardware& h) { return h.GetBusSpeed() == 1; }, ""},
        {"GetVBusStatus", [](CAnalyzerHardware& h) { return h.GetVBusStatus() == 15; }, ""},
        {"port-1 WriteAll", [](CAnalyzerHardware& h) { return h.GetPort1Chip().WriteAll(); }, ""},
        {"port-1 SetAddressRange", [](CAnalyzerHardware& h) { return h.GetPort1Chip().SetAddressRange(1, 2); }, ""},
        {"port-2 ReadBack", [](CAnalyzerHardware& h) { return h.GetPort2Chip().ReadBack(); }, ""},
        {"Chip2 WriteControl", [](CAnalyzerHardware& h) { return h.GetChip2().WriteControl(); }, ""},
        {"Chip2 Sample", [](CAnalyzerHardware& h) { return h.GetChip2().Sample(4); }, ""},
        {"current WriteCurrentThreshold",
         [](CAnalyzerHardware& h) { return h.GetCurrentChip().WriteCurrentThreshold(); }, ""},
        {"current ReadMeasurements", [](CAnalyzerHardware& h) { return h.GetCurrentChip().ReadMeasurements(); }, ""},
        {"timing WriteTrigger", [](CAnalyzerHardware& h) { return h.GetTimingChip().WriteTrigger(); }, ""},
        {"timing ReadBack", [](CAnalyzerHardware& h) { return h.GetTimingChip().ReadBack(); }, ""},
    };
    FakeClock& clock = board->Clock();
    for (const Row& row : rows) {
        // Cleared for each row, so a wait is charged to the operation that made it.
        clock.waits.clear();
        const Lines log = Run(row.op);
        if (row.first.empty()) {
            EXPECT_EQ(log, Lines{}) << row.name;
            EXPECT_TRUE(clock.waits.empty()) << row.name;
        }
        else if (row.first == "*")
            EXPECT_FALSE(log.empty()) << row.name;
        else
            EXPECT_TRUE(!log.empty() && log.front() == row.first) << row.name;
    }
    // Depends on the table having run: the row that samples asked for four sets, and simulation
    // must supply them without the board.
    EXPECT_EQ(analyzer->GetChip2().GetSampleCounts().size(), 4u * CChip2::kValues);
    EXPECT_EQ(analyzer->GetCurrentChip().GetUnconfiguredCurrent(), 23);
}

// Runs every test above once for each back-end. The back-end's name becomes part of the test name,
// so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Backends, AnalyzerRegisters, ::testing::ValuesIn(Backends()),
                         [](const ::testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });

} // namespace
