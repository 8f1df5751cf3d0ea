/*
 * Drives the USB transport against a simulated board and checks the transfer sizes, the packets
 * that reach the board, the board's memories afterwards and the return codes. Attach plugs a board
 * at "1-1", then initializes, names and attaches a transport, in that order, and keeps the board
 * in m_board. Tests typically clear the board's log, make one call and look at what the log then
 * has. The speed of the connection decides how data is cut into packets; the kind and version of
 * the controller decide how an FPGA is loaded and a product id programmed.
 */
#include "hal/ZEMEppDevice.h"
#include "hal/ZEMUsbDevice.h"

#include "HalTestSupport.h"

#include <fstream>
#include <numeric>

namespace {

using namespace haltest;
using boardsim::kCommandOut;
using boardsim::kDataOut;
using Bytes = std::vector<std::uint8_t>;

class UsbTransport : public UsbFixture
{
protected:
    // A transport attached to the board plugged at "1-1".
    std::unique_ptr<CZEMUsbDevice> Attach(const BoardSpec& spec)
    {
        // Replaces the board of an earlier Attach in the same test, so TearDown looks at the
        // protocol errors of the last one.
        m_board = Plug("1-1", spec);
        auto transport = std::make_unique<CZEMUsbDevice>();
        transport->SetPortType(ZEM_PORT_USB);
        // EXPECT and not ASSERT, because a function that returns a value can't use the latter.
        EXPECT_EQ(transport->Initialize(nullptr, "", 0, 0, ""), 0u);
        transport->SetDeviceFileName("1-1");
        EXPECT_EQ(transport->AttachPort(), 0u);
        return transport;
    }
    void TearDown() override
    {
        // A test that never calls Attach has no board to ask.
        if (m_board) {
            EXPECT_EQ(m_board->ProtocolErrors(), std::vector<std::string>());
        }
    }

    std::shared_ptr<SimBoard> m_board;
};

struct SpeedCase
{
    const char* name;
    bool highSpeed;
    // A packet carries two bytes more than its data. A buffer is 16384 packets at either speed:
    // 0x800000 / 512 and 0x100000 / 64, with 16384 x 510 = 8355840 and 16384 x 62 = 0xF8000 bytes
    // of data.
    DWORD packet, packetData, buffer, data;
    Bytes identityRequest;
};

class UsbSpeeds : public UsbTransport, public ::testing::WithParamInterface<SpeedCase>
{
};

TEST_P(UsbSpeeds, AttachSizesTheTransfersAndAsksTheIdentityForTheSpeed)
{
    const SpeedCase& c = GetParam();
    auto usb = Attach(Fx2Board(c.highSpeed));
    EXPECT_EQ(usb->InterfaceIsUSB2(), c.highSpeed ? 1 : 0);
    // Listed in pairs of send and receive, in the same order as the expected values below, since
    // the comparison goes by position. Both directions have equal sizes.
    const DWORD sizes[10] = {usb->GetSendPacketSize(),   usb->GetRecvPacketSize(),     usb->GetSendPacketBufferSize(),
                             usb->GetRecvPacketBufferSize(), usb->GetSendPacketDataSize(), usb->GetRecvPacketDataSize(),
                             usb->GetSendBufferSize(),   usb->GetRecvBufferSize(),     usb->GetSendDataSize(),
                             usb->GetRecvDataSize()};
    const DWORD expected[10] = {c.packet, c.packet, c.packet, c.packet, c.packetData, c.packetData,
                                c.buffer, c.buffer, c.data,   c.data};
    EXPECT_TRUE(std::equal(sizes, sizes + 10, expected));
    EXPECT_EQ(usb->IsZEMDevice(), 1);
    EXPECT_EQ(usb->GetProductId(), 0x0210);
    EXPECT_EQ(usb->GetProductVersionNo(), 0x0120);

    // Drops what attaching wrote, so the first entry of the log is the request caused by
    // GetMacAddress.
    m_board->ClearLog();
    BYTE mac[6] = {};
    ASSERT_EQ(usb->GetMacAddress(mac), 1);
    EXPECT_EQ(Bytes(mac, mac + 6), Bytes({0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}));
    // The identity request, then (on this controller) the clock manager's
    // reset, then the EEPROM image.
    const auto writes = m_board->Writes(kDataOut);
    // Asserted, because the lines below index the first three writes; more may follow.
    ASSERT_GE(writes.size(), 3u);
    // The second byte tells the speed: 2 at high speed, 1 at full speed.
    EXPECT_EQ(writes[0], c.identityRequest);
    EXPECT_EQ(writes[1], Bytes({0x1F, 0x01}));
    EXPECT_EQ(writes[2], Bytes({0x15, 0x02}));
    EXPECT_EQ(m_board->ClockManagerResets(), 1);
    usb->DetachPort();
    usb->ShutDown();
}

INSTANTIATE_TEST_SUITE_P(Speeds, UsbSpeeds,
                         ::testing::Values(SpeedCase{"HighSpeed", true, 512, 510, 0x800000, 8355840, {0x01, 0x02}},
                                           SpeedCase{"FullSpeed", false, 64, 62, 0x100000, 0xF8000, {0x01, 0x01}}),
                         [](const ::testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.name); });

TEST_F(UsbTransport, TheEepromImageIsReadInOneExchangeOfPacketsOfTheSpeed)
{
    // The 128 bytes of the image travel with two extra bytes per packet. At full speed 62 + 62 + 4
    // bytes make packets of 64, 64 and 6; at high speed everything fits into one of 130.
    struct
    {
        bool highSpeed;
        std::vector<size_t> replyPackets;
    } cases[] = {{false, {64, 64, 6}}, {true, {130}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.highSpeed ? "high speed" : "full speed");
        auto usb = Attach(Fx2Board(c.highSpeed));
        // Called for its side effect: without it the exchange that reads the identity could land
        // in the log and the pauses counted below.
        usb->GetBoardId();  // the identity, read once per attachment
        m_board->ClearLog();
        m_pauses.Clear();
        BYTE image[128] = {};
        ASSERT_EQ(usb->GetSEEPROM(image, 128), 1);
        Bytes expected(128);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(Bytes(image, image + 128), expected);

        // One request and one read of n x 2 + 128 bytes, answered by the
        // board as n packets.
        const auto log = m_board->Log();
        size_t reads = 0;
        for (const auto& t : log) {
            // The top bit of a USB endpoint address marks the direction from the device to the
            // host. Every such transfer must ask for the whole reply, 3 x 2 + 128 = 134 or 1 x 2 +
            // 128 = 130 bytes.
            if (t.endpoint & 0x80) {
                ++reads;
                EXPECT_EQ(t.bytes.size(), c.replyPackets.size() * 2 + 128);
            }
        }
        // Without this, a log with no reads at all would pass the loop.
        EXPECT_GE(reads, 1u);
        EXPECT_EQ(m_pauses.Pauses().back(), 100u);
        usb->DetachPort();
        usb->ShutDown();
        // Frees the bus port, as the next round plugs a new board at the same place.
        m_bus.Unplug("1-1");
    }
}

TEST_F(UsbTransport, TheEepromImageIsWrittenPacketByPacketWithPauses)
{
    // The flag is 0 for the first packet, 1 for one in the middle and 2 for the last. A single
    // packet is the last one too, so at high speed the flag is 2 straight away.
    struct
    {
        bool highSpeed;
        std::vector<Bytes> heads;  // opcode and flag of each packet
        std::vector<size_t> sizes;
    } cases[] = {{false, {{0x17, 0}, {0x17, 1}, {0x17, 2}}, {64, 64, 6}}, {true, {{0x17, 2}}, {130}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.highSpeed ? "high speed" : "full speed");
        auto usb = Attach(Fx2Board(c.highSpeed));
        m_board->ClearLog();
        m_pauses.Clear();
        const BYTE alias[4] = {'L', 'A', 'B', '1'};
        ASSERT_EQ(usb->SetSEEPROM(alias, 4), 1);

        std::vector<Bytes> packets;
        for (const Bytes& w : m_board->Writes(kDataOut)) {
            // Other requests go to the same endpoint, such as the one that reads the old image
            // before the write; 0x17 picks out the write packets.
            if (w[0] == 0x17)
                packets.push_back(w);
        }
        ASSERT_EQ(packets.size(), c.sizes.size());
        for (size_t i = 0; i < packets.size(); ++i) {
            EXPECT_EQ(Bytes(packets[i].begin(), packets[i].begin() + 2), c.heads[i]);
            EXPECT_EQ(packets[i].size(), c.sizes[i]);
        }
        // The caller's bytes at the start; the board's other bytes kept.
        const auto eeprom = m_board->Eeprom();
        // Four bytes are given but all 128 are written: the image is read first and the new bytes
        // are laid over its start. Byte 4 still having the value 4 shows that the rest came from
        // the board.
        EXPECT_EQ(Bytes(eeprom.begin(), eeprom.begin() + 5), Bytes({'L', 'A', 'B', '1', 4}));
        EXPECT_EQ(eeprom[127], 127);
        const auto pauses = m_pauses.Pauses();
        // One pause of 500 ms per packet, so three at full speed and one at high speed.
        EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 500u), static_cast<long>(c.sizes.size()));
        usb->DetachPort();
        usb->ShutDown();
        m_bus.Unplug("1-1");
    }
}

TEST_F(UsbTransport, AnUnreadableImageIsNotWritten)
{
    auto usb = Attach(Fx2Board(true));
    BYTE image[128];
    // A good read first, so that the failure below comes from the silence and not from a board
    // that never worked.
    ASSERT_EQ(usb->GetSEEPROM(image, 128), 1);
    m_board->ClearLog();
    m_board->GoSilent(true);
    const BYTE alias[4] = {'L', 'A', 'B', '1'};
    // The bytes to keep can't be read, so nothing may be written; writing anyway would replace the
    // rest of the image with whatever the buffer had.
    EXPECT_EQ(usb->SetSEEPROM(alias, 4), 0);
    for (const Bytes& w : m_board->Writes(kDataOut))
        EXPECT_NE(w[0], 0x17);
    EXPECT_EQ(m_board->Eeprom()[0], 0);

    // Too long: refused with the buffer untouched.
    BYTE big[129];
    // One byte more than the image has. The marker shows that the length is checked before the
    // buffer is written.
    std::fill(big, big + 129, 0x5A);
    EXPECT_EQ(usb->GetSEEPROM(big, 129), 0);
    EXPECT_EQ(big[0], 0x5A);
    usb->ShutDown();
}

TEST_F(UsbTransport, AReadGathersAReplyThatArrivesInPieces)
{
    auto usb = Attach(Fx2Board(true));
    Bytes data(1000);
    // Counts up and wraps after 255, as the elements are bytes.
    std::iota(data.begin(), data.end(), 0);
    // The reply is 1000 bytes: 512 and 300 as set here, then the remaining 1000 - 812 = 188. Read
    // has to go on after each short piece until it has the full count.
    m_board->SplitNextReply({512, 300});
    m_board->SendData(data);
    m_board->ClearLog();
    BYTE buffer[1000] = {};
    DWORD done = 0;
    EXPECT_EQ(usb->Read(buffer, 1000, &done), 0u);
    EXPECT_EQ(done, 1000u);
    EXPECT_EQ(Bytes(buffer, buffer + 1000), data);
    std::vector<size_t> pieces;
    for (const auto& t : m_board->Log())
        pieces.push_back(t.bytes.size());
    EXPECT_EQ(pieces, std::vector<size_t>({512, 300, 188}));

    // A reply that stays short fails after five further reads, telling
    // what came.
    m_board->SendData(Bytes(10, 1));
    m_board->ClearLog();
    EXPECT_EQ(usb->Read(buffer, 20, &done), ZEM_USB_E_READ);
    // The failure still reports the ten bytes that arrived.
    EXPECT_EQ(done, 10u);
    usb->ShutDown();
}

TEST_F(UsbTransport, TheFpgaOfTheOtherControllerIsLoadedInPacketsOf64)
{
    auto usb = Attach(OtherBoard());
    EXPECT_EQ(usb->InterfaceIsFX2Chip(), 0);
    Bytes file(130);
    std::iota(file.begin(), file.end(), 7);
    const std::string path = m_temp.Write("spartan.bit", std::string(file.begin(), file.end()));
    m_board->ClearLog();
    m_board->ExpectRawLoad(true);
    // Static, because the callback is a plain function pointer and its lambda can't capture a
    // local variable. It lives on between calls and is therefore cleared first.
    static std::vector<int> progress;
    progress.clear();
    EXPECT_EQ(usb->LoadSpartan(const_cast<char*>(path.c_str()), [](int p) {
        progress.push_back(p);
        return 0;
    }),
              1);
    // Reported before each packet as the share of packets already sent: 0, 1 and 2 of 3, rounded
    // down. The callback does not get a 100 at the end.
    EXPECT_EQ(progress, std::vector<int>({0, 33, 66}));
    std::vector<size_t> writes;
    for (const Bytes& w : m_board->Writes(kDataOut))
        writes.push_back(w.size());
    // 130 bytes as two full packets and a rest of 2, sent as it is without filling up; the board
    // must end up with exactly the file.
    EXPECT_EQ(writes, std::vector<size_t>({64, 64, 2}));
    EXPECT_EQ(m_board->LoadedBytes(), file);

    // A packet the board does not acknowledge ends the load.
    m_board->ExpectRawLoad(true, 0x0001);
    EXPECT_EQ(usb->LoadSpartan(const_cast<char*>(path.c_str()), nullptr), 0);
    EXPECT_EQ(usb->LoadSpartan(const_cast<char*>((m_temp.Root() + "/none.bit").c_str()), nullptr), 0);
    usb->ShutDown();
}

TEST_F(UsbTransport, TheFpgaOfTheUsb2ControllerIsProgrammedFromXsvfThroughItsFirmware)
{
    auto usb = Attach(Fx2Board(true));
    ASSERT_EQ(usb->InterfaceIsFX2Chip(), 1);
    // XSTATE 0, XSTATE 1, XSIR of 6 bits, XSDRSIZE 8, XSDR, XCOMPLETE.
    const std::string xsvf("\x12\x00\x12\x01\x02\x06\x09\x08\x00\x00\x00\x08\x03\xA5\x00", 15);
    const std::string path = m_temp.Write("design.xsvf", xsvf);
    static std::vector<int> progress;
    progress.clear();
    EXPECT_EQ(usb->LoadSpartan(const_cast<char*>(path.c_str()), [](int p) {
        progress.push_back(p);
        return 0;
    }),
              1);
    // This way of loading reports once, with 100, unlike the packet count of the other controller.
    EXPECT_EQ(progress, std::vector<int>({100}));
    const auto scans = m_board->Jtag().Tap().Scans();
    // The two XSTATE instructions just move between states; XSIR and XSDR shift bits and give one
    // scan each, the six-bit 0x09 and then the eight-bit 0xA5.
    ASSERT_EQ(scans.size(), 2u);
    EXPECT_EQ(scans[0].TdiValue(), 0x09u);
    EXPECT_EQ(scans[1].TdiValue(), 0xA5u);

    // An instruction the library does not know fails the load like any
    // other failure, with no message and nothing sent.
    m_board->ClearLog();
    // The length is given because the bytes include zeros, at which a plain string would stop.
    const std::string wait = m_temp.Write("wait.xsvf", std::string("\x17\x01\x01\x00\x00\x00\x05", 7));
    EXPECT_EQ(usb->LoadSpartan(const_cast<char*>(wait.c_str()), nullptr), 0);
    EXPECT_TRUE(m_board->Writes(kCommandOut).empty());

    DWORD version = 0;
    EXPECT_EQ(usb->GetSpartanVerFX2Chip(&version), 0u);
    EXPECT_EQ(version, 0x101u);
    m_board->EditJtag([](boardsim::Fx2JtagFirmware& f) { f.AcknowledgeWrongly(true); });
    EXPECT_EQ(usb->GetSpartanVerFX2Chip(&version), ZEM_USB_E_FPGA_VERSION);
    // The file is the one that loaded well above, so the failure comes from the wrong
    // acknowledgement alone.
    EXPECT_EQ(usb->LoadSpartan(const_cast<char*>(path.c_str()), nullptr), 0);
    usb->ShutDown();
}

struct ProductIdCase
{
    const char* name;
    BoardSpec spec;
    std::uint16_t programmed;  // what the board was given
    // True when the id is expected to go out as a command starting with 0x5B.
    bool throughController;
};

// Takes the board by value and returns the changed copy, so the table of cases can build each
// variant in one expression.
BoardSpec WithVersion(BoardSpec spec, std::uint16_t bcdDevice)
{
    spec.bcdDevice = bcdDevice;
    return spec;
}

class UsbProductId : public UsbTransport, public ::testing::WithParamInterface<ProductIdCase>
{
};

TEST_P(UsbProductId, IsProgrammedByTheControllerKindAndCopiedToTheEeprom)
{
    const ProductIdCase& c = GetParam();
    auto usb = Attach(c.spec);
    // All cases ask for 0x4321. The newer versions have the top digit replaced, by 2 on the other
    // controller (0x2321) and by 3 on the FX2 (0x3321), and the lower twelve bits kept; the old
    // version gets the id unchanged. The EEPROM copy is 0x4321 in each case.
    ASSERT_EQ(usb->UpdateProductId(0x4321, 1), 1);
    EXPECT_EQ(m_board->ProgrammedProductIds(), std::vector<std::uint16_t>({c.programmed}));
    bool viaController = false;
    for (const Bytes& w : m_board->Writes(kCommandOut))
        viaController |= w[0] == 0x5B;
    EXPECT_EQ(viaController, c.throughController);
    // The EEPROM copy, most significant byte first.
    EXPECT_EQ(m_board->Eeprom()[118], 0x43);
    EXPECT_EQ(m_board->Eeprom()[119], 0x21);
    usb->ShutDown();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UsbProductId,
    ::testing::Values(ProductIdCase{"OtherControllerNewVersion", WithVersion(OtherBoard(), 0x0120), 0x2321, false},
                      ProductIdCase{"OtherControllerOldVersion", WithVersion(OtherBoard(), 0x0110), 0x4321, false},
                      ProductIdCase{"Fx2NewVersion", WithVersion(Fx2Board(true), 0x0120), 0x3321, true}),
    [](const ::testing::TestParamInfo<ProductIdCase>& info) { return std::string(info.param.name); });

TEST_F(UsbTransport, AnOldFx2BoardGetsItsBootImagePatchedWhereverTheIdsStand)
{
    BoardSpec spec = WithVersion(Fx2Board(true), 0x0100);
    // The vendor and product id as a descriptor stores them, at the very
    // first byte and further on.
    const Bytes ids = {0x08, 0x24, 0x10, 0x02};
    // A match at offset 0 catches a search that starts too late; the second copy catches one that
    // stops at the first match.
    std::copy(ids.begin(), ids.end(), spec.bootEeprom.begin());
    std::copy(ids.begin(), ids.end(), spec.bootEeprom.begin() + 1000);
    auto usb = Attach(spec);
    ASSERT_EQ(usb->UpdateProductId(0x0333, 1), 1);
    const Bytes boot = m_board->BootEeprom();
    EXPECT_EQ(Bytes(boot.begin(), boot.begin() + 4), Bytes({0x08, 0x24, 0x33, 0x03}));
    EXPECT_EQ(Bytes(boot.begin() + 1000, boot.begin() + 1004), Bytes({0x08, 0x24, 0x33, 0x03}));
    size_t blockReads = 0;
    for (const Bytes& w : m_board->Writes(kCommandOut))
        blockReads += w[0] == 0xF2;
    EXPECT_EQ(blockReads, 136u);
    // This board gets its new id through the boot image alone, not through the programming the
    // other kinds use.
    EXPECT_TRUE(m_board->ProgrammedProductIds().empty());

    // A boot image that cannot be read whole is left alone.
    m_board->ClearLog();
    m_board->FailTransfer(41);
    EXPECT_EQ(usb->UpdateProductId(0x0444, 1), 0);
    // Both places still have 0x0333: nothing is written until the whole image has been read, so a
    // failure on the way can't leave it half patched.
    EXPECT_EQ(m_board->BootEeprom(), boot);
    usb->ShutDown();
}

TEST_F(UsbTransport, FailuresHaveTheirCodes)
{
    CZEMUsbDevice idle;
    idle.SetPortType(ZEM_PORT_USB);
    // Neither call has a device to work on, as the transport is not even initialized. Each
    // operation answers with its own code.
    EXPECT_EQ(idle.DetachPort(), ZEM_USB_E_DETACH);
    EXPECT_EQ(idle.Reset(), ZEM_USB_E_RESET);
    // Initializing works without a board; it is the attach that fails, as nothing is plugged at
    // "9-9".
    ASSERT_EQ(idle.Initialize(nullptr, "", 0, 0, ""), 0u);
    idle.SetDeviceFileName("9-9");
    EXPECT_EQ(idle.AttachPort(), ZEM_USB_E_ATTACH);
    EXPECT_EQ(idle.ShutDown(), 0u);

    CZEMUsbDevice::SetDriverLibraryName("libquasko-missing.so");
    CZEMUsbDevice missing;
    EXPECT_EQ(missing.Initialize(nullptr, "", 0, 0, ""), ZEM_USB_E_LIBRARY);
    // The name is set on the class, so it has to be put back or the following tests would fail to
    // load their driver.
    CZEMUsbDevice::SetDriverLibraryName("libquasko.so");

    // Product-id programming belongs to USB boards.
    CZEMEppDevice epp;
    EXPECT_EQ(epp.UpdateProductId(0x0120, 1), 0);
}

TEST_F(UsbTransport, AnAttachedBoardIsPublishedAsBusy)
{
    auto usb = Attach(Fx2Board(true));
    BYTE mac[6] = {1, 2, 3, 4, 5, 6};
    WORD productId = 0;
    // Attaching alone publishes the board; the test made no call for it.
    EXPECT_EQ(BusyData("1-1", mac, &productId), 1);
    EXPECT_EQ(productId, 0x0210);
    // A second transport of this process cannot take it.
    CZEMUsbDevice second;
    second.SetPortType(ZEM_PORT_USB);
    ASSERT_EQ(second.Initialize(nullptr, "", 0, 0, ""), 0u);
    second.SetDeviceFileName("1-1");
    // The busy mark also holds within one process, whichever object took the board.
    EXPECT_EQ(second.AttachPort(), ZEM_USB_E_ATTACH);
    second.ShutDown();

    // Shutting down releases the board.
    EXPECT_EQ(usb->ShutDown(), 0u);
    EXPECT_EQ(BusyData("1-1", mac, &productId), 0);
}

} // namespace
