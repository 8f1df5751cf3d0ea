// The supported commands' request packets checked against tshark: the eight
// bytes each command's request packet carries, placed by its first block,
// are written as the SETUP of a usbmon control transfer, and what tshark
// reads of them must be the request the command was written with.
#include "app/emulation/AnalAdvDevModeCmdsData.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/ExrProgram.h"

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"

#include <gtest/gtest.h>

namespace {

// Builds four commands by hand, lets the command list copy out their request packets, and has
// tshark dissect those bytes as control transfers. The asked table drives the whole test: its
// numbers are packed into SETUP data, and the same numbers are compared with the dissected fields
// at the end. The block counts give the position at which a command's packet is expected, and the
// frame numbers kept while writing the capture lead back to the right dissected packet. The test
// is skipped where tshark is not installed.
struct OutsideRequest
{
    int requestType;
    int request;
    int value;
    int index;
    int length;
    int blocks;
};

int OutsideNumber(const std::string& text)
{
    // Base 0 lets stol take both "0x40" and "64". An empty text gives -1, which no row of the
    // table expects, so a field tshark did not report fails its comparison.
    return text.empty() ? -1 : static_cast<int>(std::stol(text, nullptr, 0));
}

TEST(DevEmRequestsOutside, TsharkReadsEachCommandsRequest)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the requests are not checked";

    // The block counts differ on purpose of the positions: 2, 1, 3, 1 put the four packets at
    // elements 2, 4, 5 and 8.
    const OutsideRequest asked[] = {
        {0xC0, 0x51, 0x1234, 0x0002, 0x0040, 2},
        {0x40, 0x01, 0x0000, 0x0100, 0x0000, 1},
        {0xA1, 0x01, 0x0100, 0x0000, 0x0008, 3},
        {0x21, 0x09, 0x0200, 0x0001, 0x0004, 1},
    };
    CAnalAdvDevModeCmdsData list;
    CExrProgram program(1);
    CExrProgramBuilder builder;
    builder.SetProgram(&program);
    for (const OutsideRequest& a : asked) {
        CAnalAdvDevModeCmdCellData* command = list.AddCommand("request");
        command->SetBlockCount(a.blocks);
        CUSBSplit* split = command->GetProgram().m_transfers.AddNew()->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
        split->AddTransaction(CUSBTransaction::TypeSetup, FALSE);
        CUSBTransaction* setup = split->GetTransactionAt(0);
        setup->AddPacket(CUSBPacket::PidSetup, TRUE);
        setup->AddPacket(CUSBPacket::PidData0, TRUE);
        CUSBPacket* data = setup->GetPacketAt(1);
        data->SetHostPacket(TRUE);
        // The 16-bit fields go low byte first, as USB sends them, so the first row becomes
        // C051341202004000.
        data->SetDataText(FormatString("%02X%02X%02X%02X%02X%02X%02X%02X", a.requestType, a.request, a.value & 0xFF,
                                       a.value >> 8, a.index & 0xFF, a.index >> 8, a.length & 0xFF, a.length >> 8),
                          2);
        builder.FillDataPacket(data);
    }
    // The list writes through plain pointers, so the vector has its full size before the addresses
    // are taken and must not grow afterwards.
    std::vector<CUSBPacket> packets(33);
    std::vector<CUSBPacket*> pointers;
    for (CUSBPacket& p : packets)
        pointers.push_back(&p);
    list.CopyRequestPackets(pointers.data());

    testsupport::UsbmonPcapWriter writer;
    std::vector<int> frames;
    int first = 0;
    for (const OutsideRequest& a : asked) {
        const CDataPattern& payload = packets[static_cast<size_t>(2 + first)].GetPayload();
        ASSERT_EQ(payload.GetLength(), 8) << "element " << 2 + first;
        const testsupport::UsbBytes setup(payload.GetBytes(), payload.GetBytes() + 8);
        // Bit 7 of the request type marks a device-to-host request. Only those get a data stage
        // here, filled with as many zeros as the length asks for.
        frames.push_back(writer.ControlTransfer(4, setup, testsupport::UsbBytes(a.requestType & 0x80 ? a.length : 0, 0)));
        first += a.blocks;
    }
    testsupport::TempFolder folder;
    const std::string capture = folder.Path("commands.pcap");
    ASSERT_TRUE(writer.Save(capture));
    const std::vector<testsupport::PdmlPacket> dissected = testsupport::DissectPdml(tshark, capture);
    ASSERT_EQ(static_cast<int>(dissected.size()), writer.Frames());
    for (size_t i = 0; i < std::size(asked); ++i) {
        SCOPED_TRACE(i);
        const OutsideRequest& a = asked[i];
        // Frame numbers count from 1, the dissected packets from 0.
        const testsupport::PdmlPacket& packet = dissected[static_cast<size_t>(frames[i] - 1)];
        EXPECT_EQ(OutsideNumber(testsupport::PdmlShow(packet, "usb.bmRequestType")), a.requestType);
        EXPECT_EQ(OutsideNumber(testsupport::PdmlShow(packet, "usb.setup.bRequest")), a.request);
        EXPECT_EQ(OutsideNumber(testsupport::PdmlShow(packet, "usb.setup.wValue")), a.value);
        EXPECT_EQ(OutsideNumber(testsupport::PdmlShow(packet, "usb.setup.wIndex")), a.index);
        EXPECT_EQ(OutsideNumber(testsupport::PdmlShow(packet, "usb.setup.wLength")), a.length);
    }
}

} // namespace
