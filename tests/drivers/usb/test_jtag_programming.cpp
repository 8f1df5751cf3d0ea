// FPGA programming and the FPGA version word through the USB 2.0 controller's
// firmware, against the simulated board's JTAG side.
#include "JtagTestSupport.h"
#include "QuaskoTestSupport.h"

#include "drivers/usb/JtagProgram.h"

#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quaskotest {
namespace {

using boardsim::kCommandOut;

std::vector<int> g_progress;
int Progress(int percent)
{
    g_progress.push_back(percent);
    return 0;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class JtagProgramming : public QuaskoFixture
{
protected:
    void SetUp() override
    {
        g_progress.clear();
        std::filesystem::create_directories(m_temp.Path("jtag.v2"));
    }

    std::string WriteXsvf(const XsvfWriter& w, const std::string& name = "jtag.v2/design.xsvf")
    {
        return m_temp.Write(name, w.Text());
    }

    std::vector<std::size_t> CommandWrites(const SimBoard& board) const
    {
        std::vector<std::size_t> sizes;
        for (const Bytes& w : board.Writes(kCommandOut))
            sizes.push_back(w.size());
        return sizes;
    }

    testsupport::TempFolder m_temp;
};

TEST_F(JtagProgramming, TheChainGetsTheScansOfTheFile)
{
    void* device = nullptr;
    auto board = PlugAttached("1-1", Board(true, true), &device);
    // A long DR scan makes the program longer than one chunk.
    const XsvfWriter w = CoveringXsvf(true, 5000);
    const std::string path = WriteXsvf(w);
    ASSERT_EQ(q.Fx2ChipXilinxProgram(device, path.c_str(), Progress), 1);

    Bytes program;
    ASSERT_TRUE(quasko::TranslateXsvf(w.Content().data(), w.Content().size(), program));
    const boardsim::Fx2JtagFirmware jtag = board->Jtag();
    EXPECT_EQ(jtag.Programs(), 1);
    EXPECT_EQ(jtag.Received(), program);
    EXPECT_EQ(Described(jtag.Tap().Scans()), Described(w.Scans()));
    EXPECT_EQ(board->ProtocolErrors(), std::vector<std::string>());

    // The boards of the USB 2.0 controller take chunks of 4096 bytes, also at
    // high speed; progress follows the chunks to 100.
    const std::size_t chunks = (program.size() + 4095) / 4096;
    ASSERT_GE(chunks, 2u);
    std::vector<std::size_t> expected(chunks, 4096);
    expected.back() = program.size() - 4096 * (chunks - 1);
    EXPECT_EQ(CommandWrites(*board), expected);
    ASSERT_EQ(g_progress.size(), chunks);
    EXPECT_EQ(g_progress.front(), static_cast<int>(4096 * 100 / program.size()));
    EXPECT_EQ(g_progress.back(), 100);

    // The translation stays beside the input, named after its last
    // extension only.
    std::string hex;
    for (std::uint8_t b : program) {
        char line[5];
        std::snprintf(line, sizeof line, "%02X\r\n", b);
        hex += line;
    }
    EXPECT_EQ(ReadFile(m_temp.Path("jtag.v2/design.hex")), hex);
    EXPECT_FALSE(std::filesystem::exists(m_temp.Path("jtag.hex")));
}

// After a stream broke off, the caller reprograms the board once it has
// attached it anew.
TEST_F(JtagProgramming, ABrokenStreamIsRepeatedAfterANewAttach)
{
    void* device = nullptr;
    auto board = PlugAttached("1-1", Board(true), &device);
    const XsvfWriter w = CoveringXsvf(false, 5000);
    const std::string path = WriteXsvf(w);
    board->FailTransfer(2);
    ASSERT_EQ(q.Fx2ChipXilinxProgram(device, path.c_str(), nullptr), 0);
    ASSERT_EQ(q.Detach(&device), 1);
    ASSERT_EQ(q.AttachDevice(&device, "1-1", nullptr), 1);
    m_attached.back().second = device;
    board->EditJtag([](boardsim::Fx2JtagFirmware& f) { f.Clear(); });
    ASSERT_EQ(q.Fx2ChipXilinxProgram(device, path.c_str(), nullptr), 1);
    EXPECT_EQ(Described(board->Jtag().Tap().Scans()), Described(w.Scans()));
    EXPECT_EQ(board->ProtocolErrors(), std::vector<std::string>());
}

// Paths longer than a fixed buffer, and shifts far longer than a small
// one: a shift is bounded only by the longest scan a board's FPGA takes.
TEST_F(JtagProgramming, LongPathsAndLongShiftsAreTaken)
{
    void* device = nullptr;
    auto board = PlugAttached("1-1", Board(true), &device);
    const std::string folder = "release." + std::string(150, 'f');
    std::filesystem::create_directories(m_temp.Path(folder));
    // 100,000 bits in one shift.
    const XsvfWriter w = CoveringXsvf(false, 12500);
    const std::string path = WriteXsvf(w, folder + "/" + std::string(120, 'd') + ".xsvf");
    ASSERT_EQ(q.Fx2ChipXilinxProgram(device, path.c_str(), nullptr), 1);
    EXPECT_TRUE(std::filesystem::exists(m_temp.Path(folder + "/" + std::string(120, 'd') + ".hex")));
    const auto scans = board->Jtag().Tap().Scans();
    ASSERT_FALSE(scans.empty());
    EXPECT_EQ(scans.back().bits, 100000u);
    EXPECT_EQ(Described(scans), Described(w.Scans()));
}

// The clocks in run-test/idle after each shift follow the run-test value:
// R / 20 + 20 after an XSDR, R after an XSDRTDO, none after an XSIR (its
// wait is 35 TMS-low commands for R = 150).
TEST_F(JtagProgramming, RunTestClocksFollowTheRunTestValue)
{
    void* device = nullptr;
    auto board = PlugAttached("1-1", Board(true), &device);
    XsvfWriter w;
    w.State(1).RunTest(150).Sir(6, 0x05).SdrSize(8).Sdr({0x11}).SdrTdo({0x22}, {0}).RunTest(0).Sdr({0x33}).Complete();
    ASSERT_EQ(q.Fx2ChipXilinxProgram(device, WriteXsvf(w).c_str(), nullptr), 1);
    const auto scans = board->Jtag().Tap().Scans();
    ASSERT_EQ(scans.size(), 4u);
    EXPECT_EQ(scans[0].idleClocks, 0u);
    EXPECT_EQ(scans[1].idleClocks, 27u);
    EXPECT_EQ(scans[2].idleClocks, 150u);
    EXPECT_EQ(scans[3].idleClocks, 0u);
    EXPECT_EQ(board->Jtag().RunTestCount(), 0u);
}

struct ProgramFailure
{
    const char* name;
    bool fx2;
    std::function<void(SimBoard&)> fault;
    bool refusedFile;  // the file is refused before anything is sent
    bool missingFile;
};

TEST_F(JtagProgramming, FailuresAnswerZero)
{
    const ProgramFailure cases[] = {
        {"otherController", false, [](SimBoard&) {}, false, false},
        {"missingFile", true, [](SimBoard&) {}, false, true},
        {"xwait", true, [](SimBoard&) {}, true, false},
        {"firstChunkFails", true, [](SimBoard& b) { b.FailTransfer(1); }, false, false},
        {"secondChunkFails", true, [](SimBoard& b) { b.FailTransfer(2); }, false, false},
        {"acknowledgementFails", true, [](SimBoard& b) { b.FailTransfer(3); }, false, false},
        {"wrongAcknowledgement", true,
         [](SimBoard& b) { b.EditJtag([](boardsim::Fx2JtagFirmware& f) { f.AcknowledgeWrongly(true); }); }, false,
         false},
        {"noAcknowledgement", true, [](SimBoard& b) { b.GoSilent(true); }, false, false},
    };
    int n = 0;
    for (const ProgramFailure& c : cases) {
        SCOPED_TRACE(c.name);
        void* device = nullptr;
        const std::string path = "2-" + std::to_string(++n);
        auto board = PlugAttached(path, Board(c.fx2), &device);
        XsvfWriter w;
        w.State(1).SdrSize(8 * 5000).Sdr(Bytes(5000, 0x11));
        if (c.refusedFile)
            w.Raw({23, 1, 1, 0, 0, 0, 5});
        w.Complete();
        const std::string name = std::string("jtag.v2/") + c.name + ".xsvf";
        const std::string file = c.missingFile ? m_temp.Path(name) : WriteXsvf(w, name);
        board->ClearLog();
        c.fault(*board);
        EXPECT_EQ(q.Fx2ChipXilinxProgram(device, file.c_str(), Progress), 0);
        if (!c.fx2 || c.refusedFile || c.missingFile) {
            EXPECT_TRUE(board->Writes(kCommandOut).empty());
            EXPECT_FALSE(std::filesystem::exists(m_temp.Path(std::string("jtag.v2/") + c.name + ".hex")));
        }
    }
    // An input named like its translation is not overwritten by it.
    {
        void* device = nullptr;
        PlugAttached("2-99", Board(true), &device);
        XsvfWriter w;
        w.State(1).Sir(6, 0x01).Complete();
        const std::string file = WriteXsvf(w, "jtag.v2/design.hex");
        EXPECT_EQ(q.Fx2ChipXilinxProgram(device, file.c_str(), nullptr), 1);
        EXPECT_EQ(ReadFile(file), w.Text());
    }
    // A null record or path.
    EXPECT_EQ(q.Fx2ChipXilinxProgram(nullptr, "x.xsvf", nullptr), 0);
}

// What the library refuses before sending anything, with the reason it
// keeps for its caller.
TEST_F(JtagProgramming, RefusedFilesSendNothingAndSayWhy)
{
    void* device = nullptr;
    auto board = PlugAttached("3-1", Board(true), &device);
    struct Case
    {
        const char* name;
        std::string file;
        int code;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", WriteXsvf(XsvfWriter(), "jtag.v2/empty.xsvf"), QUASKO_ERROR_XSVF, "The XSVF file is empty."},
        {"longShift", WriteXsvf(XsvfWriter().State(1).SdrSize(quasko::kXsvfMaxShiftBits + 8), "jtag.v2/shift.xsvf"),
         QUASKO_ERROR_XSVF, "An XSVF shift of 16000008 bits is longer than the 16000000 bits of the board's longest scan."},
        {"longWait", WriteXsvf(XsvfWriter().RunTest(0xFFFFFFFF).SdrSize(8).SdrTdo({1}, {0}), "jtag.v2/wait.xsvf"),
         QUASKO_ERROR_XSVF, "An XSVF run-test of 4294967295 clocks"},
        {"xwait", WriteXsvf(XsvfWriter().Raw({23, 1, 1, 0, 0, 0, 5}), "jtag.v2/xwait.xsvf"), QUASKO_ERROR_XSVF,
         "Invalid Instruction in XSVF file"},
        {"folder", m_temp.Path("jtag.v2"), QUASKO_ERROR_FILE, "is no XSVF file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board->ClearLog();
        EXPECT_EQ(q.Fx2ChipXilinxProgram(device, c.file.c_str(), Progress), 0);
        EXPECT_TRUE(board->Writes(kCommandOut).empty());
        const auto [code, text] = q.LastError();
        EXPECT_EQ(code, c.code);
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(m_temp.Path("jtag.v2/empty.hex")));
    // A program that goes through leaves no error behind.
    const std::string good = WriteXsvf(XsvfWriter().State(1).Sir(6, 0x01).Complete(), "jtag.v2/good.xsvf");
    EXPECT_EQ(q.Fx2ChipXilinxProgram(device, good.c_str(), nullptr), 1);
    EXPECT_EQ(q.LastError().first, QUASKO_ERROR_NONE);
}

TEST_F(JtagProgramming, TheVersionWordComesFromTheFirmwaresAnswer)
{
    void* device = nullptr;
    auto board = PlugAttached("1-1", Board(true, true), &device);
    DWORD version = 7;
    ASSERT_EQ(q.Fx2ChipXilinxVersion(device, &version), 1);
    EXPECT_EQ(version, 0x00000101u);
    // The built-in program went unchanged, then the query alone.
    EXPECT_EQ(board->Jtag().Received(), quasko::JtagVersionProgram());
    const auto writes = board->Writes(kCommandOut);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), Bytes({0x10}));
    EXPECT_EQ(board->ProtocolErrors(), std::vector<std::string>());

    board->EditJtag([](boardsim::Fx2JtagFirmware& f) { f.SetVersion(0xA5C31E07); });
    ASSERT_EQ(q.Fx2ChipXilinxVersion(device, &version), 1);
    EXPECT_EQ(version, 0xA5C31E07u);
    // The whole block of 256 bytes is taken too.
    board->EditJtag([](boardsim::Fx2JtagFirmware& f) { f.SetVersionAnswerSize(256); });
    ASSERT_EQ(q.Fx2ChipXilinxVersion(device, &version), 1);
    EXPECT_EQ(version, 0xA5C31E07u);
}

TEST_F(JtagProgramming, AVersionThatCannotBeReadAnswersZero)
{
    struct Case
    {
        const char* name;
        std::function<void(SimBoard&)> fault;
    };
    const Case cases[] = {
        {"shortAnswer",
         [](SimBoard& b) { b.EditJtag([](boardsim::Fx2JtagFirmware& f) { f.SetVersionAnswerSize(8); }); }},
        {"wrongAcknowledgement",
         [](SimBoard& b) { b.EditJtag([](boardsim::Fx2JtagFirmware& f) { f.AcknowledgeWrongly(true); }); }},
        {"programFails", [](SimBoard& b) { b.FailTransfer(1); }},
        {"answerFails", [](SimBoard& b) { b.FailTransfer(4); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* device = nullptr;
        auto board = PlugAttached("3-" + std::to_string(++n), Board(true), &device);
        c.fault(*board);
        DWORD version = 0;
        EXPECT_EQ(q.Fx2ChipXilinxVersion(device, &version), 0);
    }
    void* other = nullptr;
    PlugAttached("3-9", Board(false), &other);
    DWORD version = 0;
    EXPECT_EQ(q.Fx2ChipXilinxVersion(other, &version), 0);
    EXPECT_EQ(q.Fx2ChipXilinxVersion(nullptr, &version), 0);
}

} // namespace
} // namespace quaskotest
