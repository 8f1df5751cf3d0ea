// The USB device library's requests on an attached board: descriptors,
// status, the speed and chip tests, vendor requests on endpoint 0.
#include "QuaskoTestSupport.h"

#include <algorithm>

namespace {

using namespace quaskotest;
using boardsim::ControlRequest;

struct DescriptorCase
{
    DescriptorSet set;
    int isUsb2, isFx2Chip;
    DWORD configSize;
    int statusResult;
};

class QuaskoDescriptors : public QuaskoFixture, public ::testing::WithParamInterface<DescriptorCase>
{
};

TEST_P(QuaskoDescriptors, TheSpeedAndChipTestsReadTheDescriptorsAsTheControllerKindHasThem)
{
    const DescriptorCase& c = GetParam();
    BoardSpec spec = BoardOf(c.set);
    spec.usbStatus = 0x0001;
    void* device = nullptr;
    auto board = PlugAttached("2-3", spec, &device);
    const bool fx2 = spec.Fx2();
    board->ClearLog();

    DWORD size = 0xDEAD;
    ASSERT_EQ(q.GetConfigSize(device, &size), 1);
    EXPECT_EQ(size, c.configSize);
    // The USB 2.0 controller's board is not asked.
    EXPECT_EQ(board->ControlLog().empty(), fx2);

    EXPECT_EQ(q.InterfaceIsUSB2(device), c.isUsb2);
    EXPECT_EQ(q.InterfaceIsFX2Chip(device), c.isFx2Chip);

    BYTE descriptor[18] = {};
    ASSERT_EQ(q.GetDeviceDescriptor(device, descriptor, 18), 1);
    EXPECT_EQ(Bytes(descriptor, descriptor + 18), board->DeviceDescriptor());

    Bytes config(256, 0xEE);
    ASSERT_EQ(q.GetConfig(device, config.data(), 256), 1);
    const Bytes expected = board->ConfigurationDescriptor();
    const size_t given = fx2 ? 9 : expected.size();
    EXPECT_EQ(Bytes(config.begin(), config.begin() + static_cast<long>(given)),
              Bytes(expected.begin(), expected.begin() + static_cast<long>(given)));
    EXPECT_EQ(config[given], 0xEE);

    board->ClearLog();
    DWORD status = 0xDEAD;
    EXPECT_EQ(q.ReadDeviceStatus(device, &status), c.statusResult);
    const std::vector<ControlRequest> requests = board->ControlLog();
    if (fx2) {
        EXPECT_EQ(status, 0xDEADu);
    } else {
        EXPECT_EQ(status, 0x0001u);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].requestType, 0x80);
        EXPECT_EQ(requests[0].request, 0x00);
        EXPECT_EQ(requests[0].length, 2);
    }

    DWORD a = 0, b = 1, cc = 1;
    EXPECT_EQ(q.GetDriverVersion(device, &a, &b, &cc), 1);
    EXPECT_EQ(a, 8u);
    EXPECT_TRUE(board->ProtocolErrors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sets, QuaskoDescriptors,
    ::testing::Values(
        DescriptorCase{kDescriptorSets[0], 0, 0, 46, 1},
        // The first interface has no bulk endpoint: the second's 512 bytes
        // decide.
        DescriptorCase{kDescriptorSets[1], 1, 0, 69, 1}, DescriptorCase{kDescriptorSets[2], 1, 1, 9, 1},
        DescriptorCase{kDescriptorSets[3], 0, 1, 9, 1},
        // The USB 2.0 controller's test looks at its first endpoint only;
        // its status is whether there is exactly one interface.
        DescriptorCase{kDescriptorSets[4], 0, 1, 9, 0}),
    [](const ::testing::TestParamInfo<DescriptorCase>& info) { return std::string(info.param.set.name); });

using QuaskoRequests = QuaskoFixture;

// The controller's RAM request (0xA0) and its CPU-reset register, restated
// from the board's side.
constexpr BYTE kRam = 0xA0;

TEST_F(QuaskoRequests, EndpointZeroCarriesVendorRequestsEachWayWithTheKindsLimits)
{
    for (bool fx2 : {false, true}) {
        SCOPED_TRACE(fx2 ? "USB 2.0 controller" : "other controller");
        void* device = nullptr;
        auto board = PlugAttached(fx2 ? "2-5" : "2-4", Board(fx2), &device);
        const WORD cpuReset = fx2 ? boardsim::kCpuResetUsb2 : boardsim::kCpuResetFullSpeed;
        BYTE hold = 1;
        ASSERT_EQ(q.DoEP0ControlTransfer(device, 1, kRam, cpuReset, 0, 1, &hold), 1);
        EXPECT_TRUE(board->CpuHeld());

        Bytes data(4097);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i * 13 + 1);
        board->ClearLog();
        // The other controller's requests take at most 4096 bytes to the
        // board: a longer one is refused before anything is sent.
        EXPECT_EQ(q.DoEP0ControlTransfer(device, 1, kRam, 0x1000, 0, 4097, data.data()), fx2 ? 1 : 0);
        EXPECT_EQ(board->ControlLog().size(), fx2 ? 1u : 0u);
        ASSERT_EQ(q.DoEP0ControlTransfer(device, 1, kRam, 0x1000, 0, 4096, data.data()), 1);

        Bytes back(4096);
        ASSERT_EQ(q.DoEP0ControlTransfer(device, 0, kRam, 0x1000, 0, 4096, back.data()), 1);
        EXPECT_EQ(back, Bytes(data.begin(), data.begin() + 4096));
        const ControlRequest last = board->ControlLog().back();
        EXPECT_EQ(last.requestType, 0xC0);
        EXPECT_EQ(last.value, 0x1000);
        EXPECT_EQ(last.index, 0);

        // Direction 3: the other controller's boards look at the lowest bit
        // (a write), the USB 2.0 controller's at the whole value (a read).
        BYTE one = 0x5A;
        EXPECT_EQ(q.DoEP0ControlTransfer(device, 3, kRam, 0x3000, 0, 1, &one), 1);
        EXPECT_EQ(board->ControlLog().back().requestType, fx2 ? 0xC0 : 0x40);
        EXPECT_EQ(board->Ram()[0x3000], fx2 ? 0x00 : 0x5A);

        // A request the board stalls fails.
        EXPECT_EQ(q.DoEP0ControlTransfer(device, 0, 0x33, 0, 0, 1, &one), 0);
        EXPECT_EQ(board->ProtocolErrors().size(), 1u);
    }
}

TEST_F(QuaskoRequests, ResetGoesToTheBoardAndNoPropertyPageIsOffered)
{
    void* device = nullptr;
    PlugAttached("2-6", Board(false), &device);
    ASSERT_EQ(q.ResetDevice(device), 1);
    EXPECT_EQ(m_bus.ResetCount(), 1);

    static int offered = 0;
    EXPECT_EQ(q.PropPages(nullptr, [](void*, std::intptr_t) { return ++offered; }, 42), 1);
    EXPECT_EQ(offered, 0);
}

TEST_F(QuaskoRequests, ANullRecordIsRefusedByEveryRequest)
{
    BYTE buffer[256];
    DWORD value = 0, b = 0, c = 0;
    EXPECT_EQ(q.GetDeviceDescriptor(nullptr, buffer, 18), 0);
    EXPECT_EQ(q.GetConfigSize(nullptr, &value), 0);
    EXPECT_EQ(q.GetConfig(nullptr, buffer, 256), 0);
    EXPECT_EQ(q.ReadDeviceStatus(nullptr, &value), 0);
    EXPECT_EQ(q.ResetDevice(nullptr), 0);
    EXPECT_EQ(q.GetDriverVersion(nullptr, &value, &b, &c), 0);
    EXPECT_EQ(q.DoEP0ControlTransfer(nullptr, 0, 0xA0, 0, 0, 1, buffer), 0);
    EXPECT_EQ(q.InterfaceIsUSB2(nullptr), 0);
    EXPECT_EQ(q.InterfaceIsFX2Chip(nullptr), 0);
    EXPECT_EQ(q.DownloadFirmware(nullptr, "/nonexistent.hex"), 0);
    EXPECT_EQ(q.DownloadFx2ChipFirmware(nullptr, "/nonexistent.img", nullptr), 0);
}

} // namespace
