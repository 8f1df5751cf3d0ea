// A device scan's request programs written into a project's exerciser
// program, compiled as a run compiles it, and read back from the memory
// image by the board simulator's device port (a reader of the memory format
// that shares nothing with the product): the requests come back in order,
// with their addresses, their IN packet counts and the low-speed preamble.
#include "app/exerciser/ExrRequestGenerator.h"
#include "app/exerciser/RunProgramMaker.h"
#include "app/exerciser/ScanProgramWriter.h"
#include "app/hardware/MemoryImages.h"
#include "app/projects/AnalAdvCapSettings.h"
#include "platform/MessageBox.h"
#include "support/boardsim/deviceport/SimDevicePort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The program compiled into a full memory image, as the board holds it.
std::vector<std::uint8_t> Compile(CAnalAdvCapSettings& settings)
{
    CExerciserProgramRam image;
    CTransferList expanded;
    CRunProgramMaker maker;
    maker.MakeProgram(settings, expanded, image, FALSE);
    const BYTE* bytes = image.GetBuffer();
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + image.GetMemorySize()) : std::vector<std::uint8_t>{};
}

std::vector<std::string> ReadBack(const CScanProgram& program, CAnalAdvCapSettings* out = nullptr)
{
    CAnalAdvCapSettings settings;
    CExrRequestGenerator generator;
    WriteScanProgram(generator, settings, program);
    if (out)
        *out = settings;
    std::vector<std::string> lines;
    boardsim::SimDevicePort::ReadProgram(Compile(settings), &lines);
    return lines;
}

CScanProgram Program(std::initializer_list<SScanStep> steps)
{
    CScanProgram p;
    p.steps = steps;
    return p;
}

using K = ScanStepKind;

TEST(ScanProgramWriter, RequestsReadBackFromTheCompiledProgram)
{
    platform::ScriptedMessageBoxes boxes;
    const struct
    {
        const char* what;
        CScanProgram program;
        std::vector<std::string> lines;
    } cases[] = {
        {"first device at full speed",
         Program({{K::SpeedMode, 1}, {K::TargetSpeed, 1}, {K::BusReset, 50}, {K::SOFs, 15}, {K::BusReset, 50},
                  {K::KeepGeneratingSOFs}, {K::SOFs, 15}, {K::GetDeviceDescriptor, 0, 0, 1}, {K::Close}}),
         {"reset", "reset", "8006000100001200 0 1"}},
        {"addressing: packets by the answer's size",
         Program({{K::SpeedMode, 1}, {K::TargetSpeed, 1}, {K::BusReset, 50}, {K::SOFs, 15},
                  {K::GetDeviceDescriptor, 0, 0, 3}, {K::SetAddress, 0, 2}, {K::SetConfiguration, 2, 1},
                  {K::Close}}),
         {"reset", "8006000100001200 0 3", "0005020000000000 0 0", "0009010000000000 2 0"}},
        {"hub requests",
         Program({{K::SpeedMode, 1}, {K::TargetSpeed, 1}, {K::Resume, 20}, {K::SOFs, 3},
                  {K::GetHubDescriptor, 2, 0, 1}, {K::SetPortFeature, 2, 3, PortPower},
                  {K::ClearPortFeature, 2, 5, CPortConnection}, {K::GetPortStatus, 2, 4}, {K::Close}}),
         {"A00600290000FF00 2 1", "2303080003000000 2 0", "2301100005000000 2 0", "A300000004000400 2 1"}},
        {"configurations",
         Program({{K::SpeedMode, 1}, {K::TargetSpeed, 1}, {K::GetConfiguration, 3},
                  {K::GetConfigurationDescriptor, 3, 1, 4}, {K::Close}}),
         {"8008000000000100 3 1", "800601020000FFFF 3 4"}},
        {"a low-speed device behind the hub",
         Program({{K::SpeedMode, 1}, {K::TargetSpeed, 2}, {K::GetDeviceDescriptor, 0, 0, 3}, {K::SetAddress, 0, 4},
                  {K::Close}}),
         {"8006000100001200 0 3 low", "0005040000000000 0 0 low"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadBack(c.program), c.lines) << c.what;
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(ScanProgramWriter, RepeatCountAndKeepGeneratingSOFsGoIntoTheSettings)
{
    CAnalAdvCapSettings settings;
    settings.m_dwLoopCounter = 7;
    CScanProgram program = Program({{K::SpeedMode, 2}, {K::KeepAlives, 3}, {K::KeepGeneratingSOFs}, {K::Close}});
    program.repeatCount = 25;
    CExrRequestGenerator generator;
    WriteScanProgram(generator, settings, program);
    EXPECT_EQ(settings.m_dwLoopCounter, 25u);
    EXPECT_EQ(settings.m_bKeepAliveAtEnd, 1u);
    EXPECT_EQ(settings.GetExerciserSpeed(), 2);
    // Written again, the program replaces the list; a repeat count of 0
    // keeps the loop count.
    const int before = settings.m_transfers.GetCount();
    EXPECT_GT(before, 0);
    program.repeatCount = 0;
    WriteScanProgram(generator, settings, program);
    EXPECT_EQ(settings.m_transfers.GetCount(), before);
    EXPECT_EQ(settings.m_dwLoopCounter, 25u);
}

// What the port reads of an image that is not a program, or whose packets
// are damaged: no request, so the devices do not answer.
TEST(ScanProgramWriter, ADamagedProgramAsksNothing)
{
    platform::ScriptedMessageBoxes boxes;
    CAnalAdvCapSettings settings;
    CExrRequestGenerator generator;
    WriteScanProgram(generator, settings,
                     Program({{K::SpeedMode, 1}, {K::TargetSpeed, 1}, {K::GetDeviceDescriptor, 0, 0, 1}, {K::Close}}));
    std::vector<std::uint8_t> image = Compile(settings);
    std::vector<std::string> lines;
    boardsim::SimDevicePort::ReadProgram(image, &lines);
    ASSERT_EQ(lines.size(), 1u);
    // Every line-state word of the lower lane flipped to the other symbol
    // (J and K swapped): no packet decodes.
    std::vector<std::uint8_t> swapped = image;
    for (size_t line = 1; line * 4 + 1 < swapped.size(); ++line) {
        const uint16_t w = static_cast<uint16_t>(swapped[4 * line] | (swapped[4 * line + 1] << 8));
        if (w & 0x2000)
            continue;
        uint16_t flipped = w;
        for (int k = 0; k < 5; ++k) {
            const int s = (w >> (2 * k)) & 3;
            if (s == 1 || s == 2)
                flipped = static_cast<uint16_t>((flipped & ~(3 << (2 * k))) | ((3 - s) << (2 * k)));
        }
        swapped[4 * line] = static_cast<std::uint8_t>(flipped);
        swapped[4 * line + 1] = static_cast<std::uint8_t>(flipped >> 8);
    }
    lines.clear();
    boardsim::SimDevicePort::ReadProgram(swapped, &lines);
    EXPECT_EQ(lines, std::vector<std::string>{});
    lines.clear();
    boardsim::SimDevicePort::ReadProgram(std::vector<std::uint8_t>(image.size(), 0xFF), &lines);
    EXPECT_EQ(lines, std::vector<std::string>{});
    lines.clear();
    boardsim::SimDevicePort::ReadProgram({}, &lines);
    EXPECT_EQ(lines, std::vector<std::string>{});
}

} // namespace

namespace {

std::vector<std::string> ReadBackHigh(const CScanProgram& program, std::vector<std::uint8_t>* compiled = nullptr)
{
    CAnalAdvCapSettings settings;
    CExrRequestGenerator generator;
    WriteScanProgram(generator, settings, program);
    const std::vector<std::uint8_t> image = Compile(settings);
    if (compiled)
        *compiled = image;
    std::vector<std::string> lines;
    boardsim::SimDevicePort::ReadHighSpeedProgram(image, &lines);
    return lines;
}

// High-speed programs come back from the upper lane: their resets, the
// requests with their addresses and IN packet counts.
TEST(ScanProgramWriter, HighSpeedRequestsReadBackFromTheUpperLane)
{
    platform::ScriptedMessageBoxes boxes;
    const struct
    {
        const char* what;
        CScanProgram program;
        std::vector<std::string> lines;
    } cases[] = {
        {"the speed probe",
         Program({{K::SpeedMode, 0}, {K::TargetSpeed, 0}, {K::SpeedProbe}, {K::Close}}),
         {"reset"}},
        {"first device at high speed",
         Program({{K::SpeedMode, 0}, {K::TargetSpeed, 0}, {K::BusReset, 50}, {K::SOFs, 15},
                  {K::GetDeviceDescriptor, 0, 0, 1}, {K::Close}}),
         {"reset", "8006000100001200 0 1 high"}},
        {"addressing and configurations",
         Program({{K::SpeedMode, 0}, {K::TargetSpeed, 0}, {K::GetDeviceDescriptor, 0, 0, 3}, {K::SetAddress, 0, 2},
                  {K::SetConfiguration, 2, 1}, {K::GetDeviceQualifier, 2, 0, 1},
                  {K::GetConfigurationDescriptor, 2, 0, 4}, {K::Close}}),
         {"8006000100001200 0 3 high", "0005020000000000 0 0 high", "0009010000000000 2 0 high",
          "8006000600000A00 2 1 high", "800600020000FFFF 2 4 high"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadBackHigh(c.program), c.lines) << c.what;
    EXPECT_EQ(boxes.Count(), 0u);
}

// A damaged high-speed program: a flipped bit in the request's data (its
// CRC no longer closes it), a cut image, garbage: no request is read.
TEST(ScanProgramWriter, ADamagedHighSpeedProgramAsksNothing)
{
    platform::ScriptedMessageBoxes boxes;
    std::vector<std::uint8_t> image;
    ASSERT_EQ(ReadBackHigh(Program({{K::SpeedMode, 0}, {K::TargetSpeed, 0}, {K::GetDeviceDescriptor, 0, 0, 1},
                                    {K::Close}}),
                           &image)
                  .size(),
              1u);
    // The setup bytes' words: the first upper-lane word holding 0x80 06 in
    // a row after the DATA0 PID.
    std::vector<std::uint8_t> flipped = image;
    bool changed = false;
    for (size_t line = 1; line + 1 < flipped.size() / 4 && !changed; ++line)
        if (flipped[4 * line + 2] == 0xC3 && flipped[4 * line + 6] == 0x80) {
            flipped[4 * line + 10] ^= 0x01;  // GET_DESCRIPTOR becomes 7
            changed = true;
        }
    ASSERT_TRUE(changed);
    for (const std::vector<std::uint8_t>& bad :
         {flipped, std::vector<std::uint8_t>(image.begin(), image.begin() + 60), std::vector<std::uint8_t>(4096, 0xFF),
          std::vector<std::uint8_t>(3, 0x20), std::vector<std::uint8_t>{}}) {
        std::vector<std::string> lines;
        boardsim::SimDevicePort::ReadHighSpeedProgram(bad, &lines);
        EXPECT_EQ(lines, std::vector<std::string>{}) << bad.size();
    }
}

} // namespace
