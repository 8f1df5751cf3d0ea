// Firmware downloads: Intel HEX files into the RAM of the full-speed
// controller, boot images into the USB 2.0 controller's EEPROM.
#include "drivers/usb/FirmwareFiles.h"

#include "QuaskoTestSupport.h"

#include "support/TempFolder.h"

#include <cstring>
#include <tuple>

namespace {

using namespace quaskotest;
using boardsim::ControlRequest;
using quasko::HexRecord;

// type, address, length of a record.
using RecordSummary = std::tuple<int, int, int>;

std::vector<RecordSummary> Summaries(const std::vector<HexRecord>& records)
{
    std::vector<RecordSummary> out;
    for (const HexRecord& r : records)
        out.emplace_back(r.type, r.Address(), r.length);
    return out;
}

TEST(HexRecords, AThreeLineFileIsOneArrayOf66BytesEndOfFileLast)
{
    const std::string text = ":0300300002337A1E\r\n"
                             ":10123400101112131415161718191A1B1C1D1E1F32\r\n"
                             ":00000001FF\r\n";
    std::vector<HexRecord> records;
    ASSERT_TRUE(quasko::ParseHexRecords(text, records));
    ASSERT_EQ(records.size() * sizeof(HexRecord), 66u);
    Bytes bytes(66);
    std::memcpy(bytes.data(), records.data(), 66);
    // length, 0, address low and high, type, 16 data bytes, 0.
    Bytes expected = {0x03, 0x00, 0x30, 0x00, 0x00, 0x02, 0x33, 0x7A};
    expected.resize(22, 0x00);
    const Bytes second = {0x10, 0x00, 0x34, 0x12, 0x00, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                          0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x00};
    expected.insert(expected.end(), second.begin(), second.end());
    const Bytes end = {0x00, 0x00, 0x00, 0x00, 0x01};
    expected.insert(expected.end(), end.begin(), end.end());
    expected.resize(66, 0x00);
    EXPECT_EQ(bytes, expected);
}

struct ParseCase
{
    const char* name;
    const char* text;
    bool ok;
    std::vector<RecordSummary> records;
};

class HexParsing : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(HexParsing, RecordsAreCheckedAndFittedBeforeAnythingIsSent)
{
    const ParseCase& c = GetParam();
    std::vector<HexRecord> records{HexRecord{}};
    EXPECT_EQ(quasko::ParseHexRecords(c.text, records), c.ok);
    EXPECT_EQ(Summaries(records), c.records);
}

const char* const kEnd = ":00000001FF\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, HexParsing,
    ::testing::Values(
        // 20 data bytes on one line: two records, the second 16 bytes on.
        ParseCase{"LongLineSplits", ":14010000C2C2C2C2C2C2C2C2C2C2C2C2C2C2C2C2C2C2C2C2C3\n:00000001FF\n", true,
                  {{0, 0x100, 16}, {0, 0x110, 4}, {1, 0, 0}}},
        ParseCase{"StartAddressesSkipped", ":0400000500000100F6\n:0400000300000000F9\n:0300300002337a1e\n:00000001FF",
                  true, {{0, 0x30, 3}, {1, 0, 0}}},
        ParseCase{"ZeroExtendedAddressesAccepted", ":020000040000FA\n:020000020000FC\n:0300300002337A1E\n:00000001FF",
                  true, {{0, 0x30, 3}, {1, 0, 0}}},
        ParseCase{"ReadingEndsAtEndOfFile", ":0300300002337A1E\n:00000001FF\n:zz not a record", true,
                  {{0, 0x30, 3}, {1, 0, 0}}},
        ParseCase{"NoEndOfFileKeepsTheData", ":0300300002337A1E\n", true, {{0, 0x30, 3}}},
        ParseCase{"NonZeroExtendedLinearRefused", ":020000040001F9\n:0300300002337A1E\n:00000001FF", false, {}},
        ParseCase{"NonZeroExtendedSegmentRefused", ":020000021000EC\n:0300300002337A1E\n:00000001FF", false, {}},
        ParseCase{"BadChecksumRefused", ":0300300002337A1E\n:0300330002337A1F\n:00000001FF", false, {}},
        ParseCase{"NonHexDigitRefused", ":03003000023G7A1E\n:00000001FF", false, {}},
        ParseCase{"TruncatedRecordRefused", ":0300300002", false, {}},
        ParseCase{"UnknownTypeRefused", ":00000006FA\n:00000001FF", false, {}},
        ParseCase{"PastTheAddressSpaceRefused", ":02FFFF000102FD\n:00000001FF", false, {}},
        ParseCase{"NoRecordRefused", "no record here\n", false, {}},
        ParseCase{"OnlyAStartAddressRefused", ":0400000500000100F6\n", false, {}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// The RAM requests a board received, in order.
std::vector<ControlRequest> RamRequests(const SimBoard& board)
{
    std::vector<ControlRequest> out;
    for (const ControlRequest& r : board.ControlLog()) {
        if (r.request == boardsim::kRamRequest)
            out.push_back(r);
    }
    return out;
}

class HexDownload : public QuaskoFixture
{
protected:
    std::string File(const std::string& text) { return m_temp.Write("firmware.hex", text); }
    testsupport::TempFolder m_temp;
};

const std::string kThreeLines = ":0300300002337A1E\n:10123400101112131415161718191A1B1C1D1E1F32\n:00000001FF\n";

TEST_F(HexDownload, TheRecordsGoToTheFullSpeedControllersRamWithItsCpuHeld)
{
    for (std::uint16_t bcdUSB : {0x0110, 0x0200}) {
        SCOPED_TRACE(bcdUSB);
        BoardSpec spec = Board(bcdUSB >= 0x0200);
        spec.bcdUSB = bcdUSB;
        void* device = nullptr;
        auto board = PlugAttached(bcdUSB == 0x0110 ? "4-1" : "4-2", spec, &device);
        ASSERT_EQ(q.DownloadFirmware(device, File(kThreeLines).c_str()), 1);
        const std::vector<ControlRequest> requests = RamRequests(*board);
        if (bcdUSB == 0x0200) {
            // The USB 2.0 controller boots from its own EEPROM.
            EXPECT_TRUE(requests.empty());
            continue;
        }
        // Hold the CPU, one request per data record, let the CPU run.
        ASSERT_EQ(requests.size(), 4u);
        const std::vector<std::pair<std::uint16_t, Bytes>> expected = {
            {boardsim::kCpuResetFullSpeed, {0x01}},
            {0x0030, {0x02, 0x33, 0x7A}},
            {0x1234, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F}},
            {boardsim::kCpuResetFullSpeed, {0x00}}};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(requests[i].requestType, 0x40) << i;
            EXPECT_EQ(requests[i].value, expected[i].first) << i;
            EXPECT_EQ(requests[i].index, 0) << i;
            EXPECT_EQ(requests[i].data, expected[i].second) << i;
        }
        const Bytes ram = board->Ram();
        EXPECT_EQ(Bytes(ram.begin() + 0x30, ram.begin() + 0x33), Bytes({0x02, 0x33, 0x7A}));
        EXPECT_EQ(board->CpuResetWrites(), Bytes({0x01, 0x00}));
        EXPECT_TRUE(board->ProtocolErrors().empty());
    }
}

TEST_F(HexDownload, ABadFileSendsNothingAndAFailedLoadLeavesTheCpuHeld)
{
    void* device = nullptr;
    auto board = PlugAttached("4-3", Board(false), &device);
    // The bad record is the last: nothing has been sent before it is found.
    EXPECT_EQ(q.DownloadFirmware(device, File(":0300300002337A1E\n:0300330002337A1F\n:00000001FF\n").c_str()), 0);
    EXPECT_EQ(q.DownloadFirmware(device, m_temp.Path("missing.hex").c_str()), 0);
    EXPECT_EQ(q.DownloadFirmware(device, File("").c_str()), 0);
    // Only a regular file is read, and only up to the HEX text of the
    // controller's whole RAM: not a folder, a device, nor a good file with
    // more than that behind its end record.
    EXPECT_EQ(q.DownloadFirmware(device, m_temp.Root().c_str()), 0);
    EXPECT_EQ(q.LastError().first, QUASKO_ERROR_FILE);
    EXPECT_EQ(q.DownloadFirmware(device, "/dev/zero"), 0);
    const std::string padded = m_temp.Write("padded.hex", kThreeLines + std::string(quasko::kHexFileLimit, '\n'));
    EXPECT_EQ(q.DownloadFirmware(device, padded.c_str()), 0);
    EXPECT_EQ(q.LastError().first, QUASKO_ERROR_FILE);
    EXPECT_TRUE(RamRequests(*board).empty());

    // The second record's load fails: the half-loaded program is not run.
    board->FailTransfer(3);
    EXPECT_EQ(q.DownloadFirmware(device, File(kThreeLines).c_str()), 0);
    EXPECT_EQ(RamRequests(*board).size(), 2u);
    EXPECT_EQ(board->CpuResetWrites(), Bytes({0x01}));
    EXPECT_TRUE(board->CpuHeld());
}

// Boot images of the USB 2.0 controller.
std::vector<int> g_progress;

int RecordProgress(int percent)
{
    g_progress.push_back(percent);
    return 0;
}

class BootImage : public QuaskoFixture
{
protected:
    // A board whose EEPROM holds an older image (0xC2 first, 0x11 after).
    std::shared_ptr<SimBoard> Attach(void** device)
    {
        BoardSpec spec = Board(true, true);
        spec.bootEeprom.assign(8192, 0x11);
        spec.bootEeprom[0] = 0xC2;
        g_progress.clear();
        return PlugAttached("4-4", spec, device);
    }
    std::string TenBytes()
    {
        return m_temp.Write("boot.img", std::string("\xC0\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10));
    }
    testsupport::TempFolder m_temp;
};

TEST_F(BootImage, ATenByteFileGoesOutIn137PacketsTheFirstByteInTheClosingOne)
{
    void* device = nullptr;
    auto board = Attach(&device);
    ASSERT_EQ(q.DownloadFx2ChipFirmware(device, TenBytes().c_str(), RecordProgress), 1);
    const std::vector<Bytes> packets = board->Writes(boardsim::kCommandOut);
    ASSERT_EQ(packets.size(), 138u);
    Bytes image(8192, 0xFF);
    for (int k = 1; k < 10; ++k)
        image[static_cast<size_t>(k)] = static_cast<std::uint8_t>(k);
    for (size_t p = 0; p < 137; ++p) {
        const size_t offset = p * 60;
        const size_t n = p < 136 ? 60 : 32;
        Bytes expected(4 + n);
        expected[0] = 0xF1;
        expected[1] = static_cast<std::uint8_t>(n);
        expected[2] = static_cast<std::uint8_t>(offset >> 8);
        expected[3] = static_cast<std::uint8_t>(offset);
        std::copy_n(image.begin() + static_cast<long>(offset), n, expected.begin() + 4);
        ASSERT_EQ(packets[p], expected) << "packet " << p;
    }
    EXPECT_EQ(packets[137], Bytes({0xF1, 0x02, 0x00, 0x00, 0xC0, 0x01}));
    image[0] = 0xC0;
    EXPECT_EQ(board->BootEeprom(), image);
    // Every packet is answered by 2 bytes on the reply pipe.
    EXPECT_EQ(board->Writes(boardsim::kResponseIn).size(), 138u);

    // After each image packet; none for the closing one.
    ASSERT_EQ(g_progress.size(), 137u);
    EXPECT_EQ(g_progress.front(), 0);
    EXPECT_EQ(std::count(g_progress.begin(), g_progress.end(), 100), 1);
    EXPECT_EQ(g_progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(g_progress.begin(), g_progress.end()));
    EXPECT_TRUE(board->ProtocolErrors().empty());
}

struct BootFailure
{
    const char* name;
    int failTransfer;  // the n-th transfer fails (packet p: write 2p-1, answer 2p)
    bool shortAnswer;  // or the first answer lacks a byte
    std::uint8_t firstByte;
    size_t progressCalls;
};

class BootImageFailures : public BootImage, public ::testing::WithParamInterface<BootFailure>
{
};

TEST_P(BootImageFailures, AFailedPacketEndsTheDownloadWithTheImageUnbootable)
{
    const BootFailure& c = GetParam();
    void* device = nullptr;
    auto board = Attach(&device);
    if (c.shortAnswer)
        board->AnswerShort(1);
    else
        board->FailTransfer(c.failTransfer);
    EXPECT_EQ(q.DownloadFx2ChipFirmware(device, TenBytes().c_str(), RecordProgress), 0);
    EXPECT_EQ(board->BootEeprom()[0], c.firstByte);
    EXPECT_EQ(g_progress.size(), c.progressCalls);
}

INSTANTIATE_TEST_SUITE_P(Cases, BootImageFailures,
                         ::testing::Values(
                             // Nothing written: the old image stays whole.
                             BootFailure{"FirstWrite", 1, false, 0xC2, 0},
                             BootFailure{"FirstAnswer", 2, false, 0xFF, 0},
                             BootFailure{"FirstAnswerShort", 0, true, 0xFF, 0},
                             BootFailure{"FiftiethWrite", 99, false, 0xFF, 49},
                             BootFailure{"LastImageAnswer", 274, false, 0xFF, 136},
                             BootFailure{"ClosingWrite", 275, false, 0xFF, 137},
                             BootFailure{"ClosingAnswer", 276, false, 0xC0, 137}),
                         [](const ::testing::TestParamInfo<BootFailure>& info) { return std::string(info.param.name); });

TEST_F(BootImage, AFileWithoutAFirstByteOrABoardOfTheOtherControllerIsRefused)
{
    void* device = nullptr;
    auto board = Attach(&device);
    EXPECT_EQ(q.DownloadFx2ChipFirmware(device, m_temp.Write("empty.img", "").c_str(), RecordProgress), 0);
    EXPECT_EQ(q.DownloadFx2ChipFirmware(device, m_temp.Path("missing.img").c_str(), nullptr), 0);
    EXPECT_EQ(q.DownloadFx2ChipFirmware(device, m_temp.Root().c_str(), nullptr), 0);
    EXPECT_EQ(q.LastError().first, QUASKO_ERROR_FILE);
    EXPECT_TRUE(board->Writes(boardsim::kCommandOut).empty());

    void* other = nullptr;
    auto otherBoard = PlugAttached("4-5", Board(false), &other);
    EXPECT_EQ(q.DownloadFx2ChipFirmware(other, TenBytes().c_str(), nullptr), 0);
    EXPECT_TRUE(otherBoard->Log().empty());
}

} // namespace
