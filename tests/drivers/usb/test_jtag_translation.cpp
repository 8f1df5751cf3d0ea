// The translation of XSVF files into the FX2 firmware's JTAG byte code, and
// the pieces around it, without a board.
#include "drivers/usb/JtagProgram.h"

#include "support/TempFolder.h"
#include "support/XsvfWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::XsvfWriter;

Bytes Translate(const XsvfWriter& w)
{
    Bytes program;
    EXPECT_TRUE(quasko::TranslateXsvf(w.Content().data(), w.Content().size(), program));
    return program;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Times(std::uint8_t b, std::size_t n)
{
    return Bytes(n, b);
}

const Bytes kStart = Cat({{0x00, 0x02}, Times(0x06, 10)});
const Bytes kFinish = Cat({{0x02}, Times(0x06, 6), {0x01}});

TEST(JtagTranslation, TheWorkedExampleByteForByte)
{
    XsvfWriter w;
    w.State(0).Sir(6, 0x09).RunTest(0).SdrSize(32).SdrTdo(XsvfWriter::Value(0x12345678, 4), Bytes(4, 0)).Complete();
    const Bytes expected = Cat({kStart,
                                {0x02}, Times(0x06, 6),
                                {0x03, 0x06, 0x0D, 0x00, 0x00, 0x00, 0x06, 0x02, 0x06, 0x06, 0x03, 0x06, 0x06,
                                 0x0A, 0x09, 0x02, 0x06, 0x03, 0x06, 0x0D, 0x00, 0x00, 0x00, 0x00},
                                {0x0B, 0x00, 0x00, 0x00, 0x00},
                                {0x0D, 0x00, 0x00, 0x00, 0x20},
                                {0x02, 0x06, 0x03, 0x06, 0x06, 0x0A, 0x78, 0x56, 0x34, 0x12, 0x02, 0x06, 0x03, 0x06},
                                kFinish});
    EXPECT_EQ(Translate(w), expected);
}

// XRUNTEST 150: after an IR shift 150 / 10 + 20 = 35 bytes 0x03 (no clocks),
// after an XSDR 150 / 20 + 20 = 27 clocks, after an XSDRTDO 150 clocks.
TEST(JtagTranslation, RunTestCountsAfterEachKindOfShift)
{
    const Bytes ir = Translate(XsvfWriter().State(1).RunTest(150).Sir(6, 0x01));
    const Bytes irTail = Cat({{0x0A, 0x01, 0x02, 0x06, 0x03, 0x06}, Times(0x03, 35), {0x0D, 0, 0, 0, 0}, kFinish});
    ASSERT_GE(ir.size(), irTail.size());
    EXPECT_EQ(Bytes(ir.end() - static_cast<long>(irTail.size()), ir.end()), irTail);

    const Bytes sdr = Translate(XsvfWriter().RunTest(150).SdrSize(8).Sdr({0xA5}));
    EXPECT_EQ(sdr, Cat({kStart, {0x0B, 0, 0, 0, 150, 0x0D, 0, 0, 0, 8, 0x02, 0x06, 0x03, 0x06, 0x06, 0x0A, 0xA5, 0x02,
                                 0x06, 0x03, 0x06},
                        Times(0x06, 27), kFinish}));

    const Bytes tdo = Translate(XsvfWriter().RunTest(150).SdrSize(8).SdrTdo({0xA5}, {0xFF}));
    EXPECT_EQ(tdo, Cat({kStart, {0x0B, 0, 0, 0, 150, 0x0D, 0, 0, 0, 8, 0x02, 0x06, 0x03, 0x06, 0x06, 0x0A, 0xA5, 0x02,
                                 0x06, 0x03, 0x06},
                        Times(0x06, 150), kFinish}));

    // Up to 100 the IR's count is taken as it is; an XSDR without run-test
    // time gets no clocks.
    const Bytes small = Translate(XsvfWriter().State(1).RunTest(100).Sir(4, 0x5));
    // TMS low: XSTATE 1, on the way to shift-IR and back to idle, and 100 times.
    EXPECT_EQ(std::count(small.begin(), small.end(), 0x03), 3 + 100);
    const Bytes none = Translate(XsvfWriter().SdrSize(8).Sdr({1}));
    EXPECT_EQ(none, Cat({kStart, {0x0D, 0, 0, 0, 8, 0x02, 0x06, 0x03, 0x06, 0x06, 0x0A, 0x01, 0x02, 0x06, 0x03, 0x06},
                         kFinish}));
}

TEST(JtagTranslation, DataGoesLeastSignificantByteFirstAcrossByteBoundaries)
{
    // 20 bits: three bytes in the file, most significant first.
    const Bytes program = Translate(XsvfWriter().SdrSize(20).Sdr({0x01, 0x02, 0x0C}));
    const Bytes shift = {0x0A, 0x01, 0x02, 0x0C};
    EXPECT_NE(std::search(program.begin(), program.end(), shift.begin(), shift.end()), program.end());
    // An IR of 13 bits takes two bytes, reversed too.
    const Bytes ir = Translate(XsvfWriter().State(1).Sir(13, 0x1FDF));
    const Bytes irShift = {0x0D, 0, 0, 0, 13, 0x02, 0x06, 0x06, 0x03, 0x06, 0x06, 0x0A, 0xDF, 0x1F};
    EXPECT_NE(std::search(ir.begin(), ir.end(), irShift.begin(), irShift.end()), ir.end());
}

TEST(JtagTranslation, EveryInstructionOfTheTable)
{
    XsvfWriter w;
    w.Comment("made by the tests").Repeat(0).EndIr(0).EndDr(0).State(0).State(1).SdrSize(16)
        .TdoMask({0xFF, 0xFF}).SetSdrMasks({1, 0}, {2, 0})
        .SdrBegin({0x11, 0x22}).SdrContinue({0x33, 0x44}).SdrEnd({0x55, 0x66})
        .SdrTdoBegin({0x77, 0x88}, {0, 0}).SdrTdoContinue({0x99, 0xAA}, {0, 0}).SdrTdoEnd({0xBB, 0xCC}, {0, 0})
        .Complete();
    const Bytes expected = Cat({kStart,
                                {0x02}, Times(0x06, 6), {0x03, 0x06},
                                {0x0D, 0, 0, 0, 16},
                                {0x02, 0x06, 0x03, 0x06, 0x06, 0x09, 0x11, 0x22},
                                {0x09, 0x33, 0x44},
                                {0x0A, 0x55, 0x66, 0x02, 0x06},
                                {0x02, 0x06, 0x03, 0x06, 0x06, 0x09, 0x77, 0x88},
                                {0x09, 0x99, 0xAA},
                                {0x0A, 0xBB, 0xCC, 0x02, 0x06},
                                kFinish});
    EXPECT_EQ(Translate(w), expected);
}

struct Refused
{
    const char* name;
    Bytes xsvf;
    quasko::XsvfRefusal refusal;
    std::size_t offset;  // of the refused instruction
};

// Refused files give no program, and say which instruction and why.
TEST(JtagTranslation, RefusesEmptyUnknownCutAndOversizedPrograms)
{
    using R = quasko::XsvfRefusal;
    const Bytes longShift = XsvfWriter().State(1).SdrSize(quasko::kXsvfMaxShiftBits + 1).Content();
    const Bytes longWait = XsvfWriter().State(1).RunTest(quasko::kXsvfMaxRunTest + 1).Content();
    // Waits of 3000 clocks after each shift: the fourth passes a bound of
    // 10,000 bytes.
    constexpr std::size_t kSmallBound = 10000;
    XsvfWriter waits;
    waits.RunTest(3000).SdrSize(1);
    for (int i = 0; i < 4; ++i)
        waits.SdrTdo({1}, {0});
    const Refused cases[] = {
        {"empty", {}, R::Empty, 0},
        {"XWAIT", XsvfWriter().State(0).Raw({23, 0, 1, 0, 0, 0, 10}).Content(), R::UnknownInstruction, 2},
        {"XSIR2", XsvfWriter().Raw({21, 0, 6, 0x09}).Content(), R::UnknownInstruction, 0},
        {"five", {5}, R::UnknownInstruction, 0},
        {"six", {6}, R::UnknownInstruction, 0},
        {"XSDRINC", XsvfWriter().SdrSize(8).Raw({11, 0x01, 0x01, 0x02}).Content(), R::UnknownInstruction, 5},
        {"beyondTheTable", {0x30}, R::UnknownInstruction, 0},
        {"cutXSIR", {2, 16, 0x01}, R::Cut, 0},
        {"cutXRUNTEST", {4, 0, 0}, R::Cut, 0},
        {"cutXSDR", XsvfWriter().SdrSize(24).Raw({3, 1, 2}).Content(), R::Cut, 5},
        {"cutExpectedTdo", XsvfWriter().SdrSize(8).Raw({9, 1}).Content(), R::Cut, 5},
        {"cutXSTATE", {18}, R::Cut, 0},
        {"unendedComment", {22, 'a', 'b'}, R::Cut, 0},
        {"shiftLongerThanTheLongestScan", longShift, R::ShiftTooLong, 2},
        {"runTestLongerThanTheLongestWait", longWait, R::RunTestTooLong, 2},
        {"programTooLarge", waits.Content(), R::ProgramTooLarge, 10 + 3 * 3},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes program = {0xEE};
        quasko::XsvfError error;
        EXPECT_FALSE(quasko::TranslateXsvf(c.xsvf.data(), c.xsvf.size(), program, &error, kSmallBound));
        EXPECT_TRUE(program.empty());
        EXPECT_EQ(error.refusal, c.refusal);
        EXPECT_EQ(error.offset, c.offset);
        EXPECT_FALSE(error.message.empty());
    }
    // The bounds themselves are taken, and the program's own bound is the
    // library's.
    Bytes program;
    const Bytes threeWaits(waits.Content().begin(), waits.Content().end() - 3);
    EXPECT_TRUE(quasko::TranslateXsvf(threeWaits.data(), threeWaits.size(), program, nullptr, kSmallBound));
    EXPECT_TRUE(quasko::TranslateXsvf(waits.Content().data(), waits.Content().size(), program));
    const Bytes longest =
        XsvfWriter().SdrSize(quasko::kXsvfMaxShiftBits).RunTest(quasko::kXsvfMaxRunTest).Complete().Content();
    quasko::XsvfError error;
    EXPECT_TRUE(quasko::TranslateXsvf(longest.data(), longest.size(), program, &error));
    EXPECT_EQ(error.refusal, quasko::XsvfRefusal::None);
}

TEST(JtagTranslation, TheTranslationFileBesideTheInput)
{
    EXPECT_EQ(quasko::TranslationPathOf("/boards/jtag.v2/design.xsvf"), "/boards/jtag.v2/design.hex");
    EXPECT_EQ(quasko::TranslationPathOf("/boards/jtag.v2/design.v1.xsvf"), "/boards/jtag.v2/design.v1.hex");
    EXPECT_EQ(quasko::TranslationPathOf("/boards/jtag.v2/design"), "/boards/jtag.v2/design.hex");
    EXPECT_EQ(quasko::TranslationPathOf("design.xsvf"), "design.hex");

    testsupport::TempFolder temp;
    const std::string path = temp.Path("out.hex");
    ASSERT_TRUE(quasko::WriteTranslationFile(path, {0x00, 0x0A, 0xFF, 0x5c}));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "00\r\n0A\r\nFF\r\n5C\r\n");
    EXPECT_FALSE(quasko::WriteTranslationFile(temp.Path("missing/out.hex"), {0x00}));
}

TEST(JtagTranslation, VersionProgramAndItsAnswer)
{
    const Bytes& program = quasko::JtagVersionProgram();
    ASSERT_EQ(program.size(), 287u);
    EXPECT_EQ(program.front(), 0x00);
    EXPECT_EQ(program.back(), 0x01);
    const std::uint8_t answer[9] = {0x10, 0, 0, 0, 0x00, 0x00, 0x00, 0x01, 0x80};
    EXPECT_EQ(quasko::DecodeJtagVersion(answer), 0x00000101u);
    const std::uint8_t top[9] = {0, 0, 0, 0, 0x02, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(quasko::DecodeJtagVersion(top), 0x80000000u);
    const std::uint8_t ignored[9] = {0, 0, 0, 0, 0x01, 0x00, 0x00, 0x00, 0x7F};
    EXPECT_EQ(quasko::DecodeJtagVersion(ignored), 0u);

    EXPECT_EQ(quasko::JtagChunkSize(true, true), 32768u);
    EXPECT_EQ(quasko::JtagChunkSize(true, false), 4096u);
    EXPECT_EQ(quasko::JtagChunkSize(false, true), 4096u);
}

} // namespace
