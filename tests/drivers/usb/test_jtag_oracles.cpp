// Outside checks of the JTAG byte code: sigrok-cli's JTAG decoder reads the
// simulated board's lines from a VCD file, and OpenOCD plays the same XSVF
// file through its remote_bitbang adapter to a TAP model of our own. Both
// must see the scans the file asks for. The tests skip, saying why, where a
// tool is missing.
#include "JtagTestSupport.h"
#include "QuaskoTestSupport.h"

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/boardsim/SimRemoteBitbang.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace quaskotest {
namespace {

class JtagOracles : public QuaskoFixture
{
protected:
    testsupport::TempFolder m_temp;
};

// The scans in sigrok's bit strings: "IR TDI: 001001 (0x9), 6 bits", most
// significant bit first.
std::vector<std::string> SigrokScans(const std::string& text)
{
    std::vector<std::string> scans;
    static const std::regex line(R"((IR|DR) TDI: ([01]+)(?: \(0x[0-9a-f]+\))?, (\d+) bits)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
        const std::string bits = (*it)[2];
        const std::uint64_t count = std::stoull((*it)[3]);
        std::vector<std::uint8_t> tdi((count + 7) / 8, 0);
        for (std::uint64_t k = 0; k < count && k < bits.size(); ++k) {
            if (bits[bits.size() - 1 - k] == '1')
                tdi[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
        }
        scans.push_back(Describe((*it)[1] == "IR", count, tdi));
    }
    return scans;
}

TEST_F(JtagOracles, SigrokSeesTheScansOfTheFileOnTheLines)
{
    const std::string sigrok = testsupport::FindProgram("sigrok-cli");
    if (sigrok.empty())
        GTEST_SKIP() << "sigrok-cli is not installed (Debian package \"sigrok-cli\"): the lines are not decoded";
    void* device = nullptr;
    auto board = PlugAttached("1-1", Board(true), &device);
    const XsvfWriter w = CoveringXsvf(true);
    const std::string xsvf = m_temp.Write("design.xsvf", w.Text());
    ASSERT_EQ(q.Fx2ChipXilinxProgram(device, xsvf.c_str(), nullptr), 1);
    const std::string vcd = m_temp.Path("jtag.vcd");
    ASSERT_TRUE(board->Jtag().Waveform().Write(vcd));

    std::string out;
    ASSERT_EQ(testsupport::RunProgram({sigrok, "-I", "vcd", "-i", vcd, "-P", "jtag:tdi=tdi:tdo=tdo:tck=tck:tms=tms",
                                       "-A", "jtag=bitstring-tdi"},
                                      out),
              0);
    EXPECT_EQ(SigrokScans(out), Described(w.Scans())) << out;
}

TEST_F(JtagOracles, OpenOcdPlaysTheFileToTheSameScans)
{
    const std::string openocd = testsupport::FindProgram("openocd");
    if (openocd.empty())
        GTEST_SKIP() << "openocd is not installed (Debian package \"openocd\"): the file is not played";
    // OpenOCD's player knows neither the XSDRB/C/E pieces nor XSETSDRMASKS.
    const XsvfWriter w = CoveringXsvf(false);
    const std::string xsvf = m_temp.Write("design.xsvf", w.Text());

    void* device = nullptr;
    auto board = PlugAttached("1-1", Board(true), &device);
    ASSERT_EQ(q.Fx2ChipXilinxProgram(device, xsvf.c_str(), nullptr), 1);
    const auto ours = board->Jtag().Tap().Scans();

    boardsim::RemoteBitbangTap tap;
    ASSERT_TRUE(tap.Start()) << tap.Error();
    const boardsim::TapOptions options;
    char idcode[16];
    std::snprintf(idcode, sizeof idcode, "0x%08X", options.idcode);
    std::string out;
    const int status = testsupport::RunProgram(
        {openocd, "-c", "adapter driver remote_bitbang", "-c", "remote_bitbang host 127.0.0.1", "-c",
         "remote_bitbang port " + std::to_string(tap.Port()), "-c", "transport select jtag", "-c",
         "jtag newtap chip tap -irlen " + std::to_string(options.irLength) + " -expected-id " + idcode, "-c", "init",
         "-c", "xsvf plain " + xsvf, "-c", "shutdown"},
        out);
    tap.Stop();
    EXPECT_EQ(status, 0) << out;

    // OpenOCD's own scans at start-up (the IDCODE and the IR check) come
    // first; the file's follow. Run-test waits are OpenOCD's own, so only
    // the shifts are compared.
    const auto theirs = tap.Scans();
    ASSERT_GT(theirs.size(), ours.size());
    std::vector<boardsim::JtagScan> tail(theirs.end() - static_cast<long>(ours.size()), theirs.end());
    EXPECT_EQ(Described(tail), Described(ours));
    for (std::size_t i = 0; i < ours.size() && i < tail.size(); ++i)
        EXPECT_EQ(tail[i].tdo, ours[i].tdo) << "scan " << i;
    EXPECT_EQ(Described(ours), Described(w.Scans()));
}

} // namespace
} // namespace quaskotest
