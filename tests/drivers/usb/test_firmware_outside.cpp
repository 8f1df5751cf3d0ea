// HEX firmware checked against outside readers: files written by srec_cat
// leave the simulated controller's RAM equal, at every address the file
// defines, to python3-intelhex's reading and to srec_cat's own binary.
#include "QuaskoTestSupport.h"

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace quaskotest;
using testsupport::FindProgram;
using testsupport::RunProgram;

// Debian's Python, which has the intelhex module when python3-intelhex is
// installed.
const char* const kPython = "/usr/bin/python3";

bool PythonHasIntelHex()
{
    std::string out;
    return RunProgram({kPython, "-c", "import intelhex"}, out) == 0;
}

// The bytes python3-intelhex reads from a file, by address.
std::map<unsigned, std::uint8_t> ReadWithIntelHex(const std::string& file)
{
    std::string out;
    std::map<unsigned, std::uint8_t> bytes;
    if (RunProgram({kPython, "-c",
                    "import sys, intelhex\n"
                    "ih = intelhex.IntelHex(sys.argv[1])\n"
                    "for a in ih.addresses(): print(a, ih[a])\n",
                    file},
                   out) != 0)
        return bytes;
    std::istringstream lines(out);
    unsigned address = 0, value = 0;
    while (lines >> address >> value)
        bytes[address] = static_cast<std::uint8_t>(value);
    return bytes;
}

struct Segment
{
    unsigned address;
    size_t length;
};

struct OutsideCase
{
    const char* name;
    int lineLength;  // srec_cat's data bytes per line
    std::vector<Segment> segments;
};

class HexOutside : public QuaskoFixture, public ::testing::WithParamInterface<OutsideCase>
{
protected:
    void SetUp() override
    {
        m_srecCat = FindProgram("srec_cat");
        if (m_srecCat.empty())
            GTEST_SKIP() << "srec_cat (Debian package srecord) is not installed";
        if (!PythonHasIntelHex())
            GTEST_SKIP() << "/usr/bin/python3 has no intelhex module (Debian package python3-intelhex)";
    }

    std::string m_srecCat;
    testsupport::TempFolder m_temp;
};

TEST_P(HexOutside, TheRamHoldsWhatOutsideReadersReadFromTheFile)
{
    const OutsideCase& c = GetParam();
    // srec_cat joins the segments, each from a binary file at its address.
    std::vector<std::string> args = {m_srecCat};
    std::uint32_t seed = 12345;
    for (size_t i = 0; i < c.segments.size(); ++i) {
        std::string bytes(c.segments[i].length, '\0');
        for (char& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<char>(seed >> 16);
        }
        const std::string file = m_temp.Write("part" + std::to_string(i) + ".bin", bytes);
        args.insert(args.end(), {file, "-binary", "-offset", std::to_string(c.segments[i].address)});
    }
    const std::string hex = m_temp.Path("firmware.hex");
    args.insert(args.end(), {"-o", hex, "-intel", "-Output_Block_Size", std::to_string(c.lineLength)});
    std::string out;
    ASSERT_EQ(RunProgram(args, out), 0);
    std::ifstream in(hex);
    std::string first;
    std::getline(in, first);
    // srec_cat's first record sets the upper address to zero.
    EXPECT_EQ(first.substr(0, 15), ":020000040000FA");

    const std::map<unsigned, std::uint8_t> python = ReadWithIntelHex(hex);
    size_t defined = 0;
    for (const Segment& s : c.segments)
        defined += s.length;
    ASSERT_EQ(python.size(), defined);
    std::string binary;
    ASSERT_EQ(RunProgram({m_srecCat, hex, "-intel", "-o", "-", "-binary"}, binary), 0);

    void* device = nullptr;
    auto board = PlugAttached("8-1", Board(false), &device);
    ASSERT_EQ(q.DownloadFirmware(device, hex.c_str()), 1);
    const Bytes ram = board->Ram();
    for (const auto& [address, value] : python) {
        ASSERT_LT(address, binary.size());
        ASSERT_EQ(ram[address], value) << "address " << address;
        ASSERT_EQ(ram[address], static_cast<std::uint8_t>(binary[address])) << "address " << address;
    }
    // The gaps are left as they were.
    for (unsigned a = 0; a < ram.size(); ++a) {
        if (!python.count(a)) {
            ASSERT_EQ(ram[a], 0) << "address " << a;
        }
    }
    EXPECT_FALSE(board->CpuHeld());
    EXPECT_TRUE(board->ProtocolErrors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, HexOutside,
    ::testing::Values(OutsideCase{"SixteenBytesWithGaps", 16, {{0x0100, 40}, {0x0900, 21}, {0x1FF0, 16}}},
                      OutsideCase{"ShortLines", 5, {{0x0000, 33}, {0x0400, 1}}},
                      // Longer lines than a record holds are split.
                      OutsideCase{"LongLines", 32, {{0x0080, 100}, {0x7F00, 64}}},
                      OutsideCase{"UpToTheLastAddress", 16, {{0xFFC0, 64}}}),
    [](const ::testing::TestParamInfo<OutsideCase>& info) { return std::string(info.param.name); });

} // namespace
