// The class-specific descriptors inside a configuration answer, decoded for
// the descriptor tables of the trace by the decoder assigned to the device:
// the HID decoder takes the HID descriptor (type 0x21) and nothing else, a
// user's script the descriptor types it defines. A decoded descriptor gets
// a block and room in the tables; an undecoded one neither.
#include "app/hld/ClassInterpreters.h"
#include "app/hld/UDDHLDInterpreter.h"
#include "app/model/DescriptorTable.h"
#include "app/model/DisplaySettings.h"
#include "app/model/HLDProtocolEndPoints.h"
#include "asl/UDDPacket.h"
#include "decoders/usbclass/HIDReportSpec.h"
#include "platform/MessageBox.h"
#include "support/TempFolder.h"

#include "HLDTestTrace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using namespace hldtest;

constexpr BYTE kDescriptorClassBlocksDevice = 6;

// A keyboard's configuration: the interface (class 3), its HID descriptor
// (type 0x21) and a vendor's class descriptor (type 0x24) in it, then the
// interrupt endpoint.
const ByteVector kKeyboard = {0x09, 0x02, 0x27, 0x00, 0x01, 0x01, 0x00, 0xA0, 0x32, 0x09, 0x04, 0x00, 0x00,
                              0x01, 0x03, 0x01, 0x01, 0x00, 0x09, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, 0x3F,
                              0x00, 0x05, 0x24, 0x07, 0x01, 0x02, 0x07, 0x05, 0x81, 0x03, 0x08, 0x00, 0x0A};
const ByteVector kGetConfiguration = {0x80, 0x06, 0x00, 0x02, 0x00, 0x00, 0x27, 0x00};

struct Metrics : CDisplaySettings
{
    Metrics()
    {
        m_nCharWidth = 7;
        m_nCharHeight = 13;
        m_nRowHeight = 16;
    }
};

// The table of the trace's transfer 0 after the interpreter decoded it:
// which class descriptors got a block, and the rows the tables take.
struct STable
{
    std::vector<bool> decoded;
    int blocks = 0;
    int lines = 0;
};

STable TableOf(CUSBTransfer& transfer, CHLDInterpreter* interpreter)
{
    if (interpreter)
        transfer.DecodeHighLevel(interpreter, TransferAt(0), TRUE);
    CDescriptorTable table;
    EXPECT_TRUE(table.SetTransfer(&transfer));
    STable out;
    for (int i = 0; i < 3; ++i)
        out.decoded.push_back(table.IsClassDecoded(i) != FALSE);
    out.blocks = table.GetClassBlockCount();
    Metrics m;
    out.lines = table.GetLineCount(&m);
    return out;
}

TEST(DescriptorClassBlocks, TheHidDecoderTakesTheHidDescriptorOnly)
{
    platform::ScriptedMessageBoxes boxes;
    CPageTrace plain;
    const STable undecoded = TableOf(*plain.Add(Control(kDescriptorClassBlocksDevice, kGetConfiguration, kKeyboard)), nullptr);
    EXPECT_EQ(undecoded.decoded, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(undecoded.blocks, 0);

    CPageTrace trace;
    CUSBTransfer* transfer = trace.Add(Control(kDescriptorClassBlocksDevice, kGetConfiguration, kKeyboard));
    CHLDAssginProtocolsData set;
    Assign(set, kDescriptorClassBlocksDevice, 13, {0}, {0});
    CHLDInterpreterList list;
    list.SetTrace(&trace);
    list.SetAssignments(&set);
    CHLDInterpreter* hid = list.FindInterpreter(TransferAt(0), 15);
    ASSERT_NE(hid, nullptr);
    const STable decoded = TableOf(*transfer, hid);
    EXPECT_EQ(decoded.decoded, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(decoded.blocks, 1);
    EXPECT_GT(decoded.lines, undecoded.lines) << "the block takes room in the tables";
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(DescriptorClassBlocks, AScriptDecodesTheTypesItDefines)
{
    platform::ScriptedMessageBoxes boxes;
    testsupport::TempFolder folder;
    const std::string script = folder.Write("Vendor.asl", "[ProductName = QELT]\nProtocolName = \"V\"\nEnd\n"
                                                          "[USB Descriptors]\n"
                                                          "Cls = GetInterfaceClass;\n"
                                                          "Descriptor(0x24) {\n"
                                                          "len = AddField(0, 8, \"Length %d\", valueof(cls), \"l\", \"l\");\n"
                                                          "}\nEnd\n");
    CPageTrace trace;
    CUSBTransfer* transfer = trace.Add(Control(kDescriptorClassBlocksDevice, kGetConfiguration, kKeyboard));
    CUDDHLDInterpreter udd(script.c_str());
    CHLDProtocolEndPoints entry;
    entry.SetProtocolType(CHLDProtocolEndPoints::kUserDefined);
    udd.SetProtocolEntry(&entry);
    udd.SetTrace(&trace);
    udd.SetDeviceAddress(kDescriptorClassBlocksDevice);
    const STable decoded = TableOf(*transfer, &udd);
    EXPECT_EQ(decoded.decoded, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(decoded.blocks, 1);

    // What the script made of it: the interface class of the descriptor's
    // interface (3).
    CByteArray bytes;
    for (BYTE b : {0x05, 0x24, 0x07, 0x01, 0x02})
        bytes.Add(b);
    CObArray packets;
    udd.DecodeClassDescriptor(bytes, 0x24, 3, 1, 1, packets);
    ASSERT_EQ(packets.GetSize(), 1);
    auto* packet = dynamic_cast<CUDDPacket*>(packets[0]);
    ASSERT_NE(packet, nullptr);
    ASSERT_EQ(packet->GetNumberOfFileds(), 1);
    EXPECT_EQ(std::string(packet->GetField(0)->GetName().c_str()), "Length 3");
    delete packets[0];
    packets.RemoveAll();
    udd.DecodeClassDescriptor(bytes, 0x21, 3, 1, 1, packets);
    EXPECT_EQ(packets.GetSize(), 0) << "a type the script does not define";
}

} // namespace
