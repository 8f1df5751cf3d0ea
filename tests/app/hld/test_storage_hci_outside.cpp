// The mass-storage and HCI interpreters held against tshark: the session
// of a storage device and a Bluetooth controller written as a usbmon
// capture for tshark and as transfers for the interpreters. The wrapper
// fields, the SCSI operation, the status and the size of the gathered data
// stage must be tshark's; so must the HCI command, the reassembled ACL
// packet's length and the reassembled events' codes and lengths. Without
// tshark the check is skipped.
#include "app/hld/HCIInterpreter.h"
#include "app/hld/MassStorageInterpreter.h"

#include "HLDTestTrace.h"
#include "common/AdvAnlzData.h"
#include "common/ProtocolPacket.h"
#include "decoders/massstorage/BulkOnlyWrapperSpec.h"
#include "support/ChildProcess.h"
#include "support/StorageSession.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace hldtest;
using testsupport::PdmlPacket;

// Base 0 lets the prefix decide, so "0x0c03" and "3075" give the same number. A text without a
// number throws, which fails the test instead of comparing as 0.
unsigned long long Number(const std::string& shown)
{
    return std::stoull(shown, nullptr, 0);
}

// Names are compared in capitals because tshark and the interpreters' captions may differ in case.
// The unsigned char keeps std::toupper defined for bytes above 0x7F.
std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Looks the field up by its id and reads it as a number, to be held against what Number makes of
// tshark's text. Index 0 stands for a field the packet does not have; nothing is then read into
// data.
ULONGLONG FieldValue(const CReqRespProtocolPacket& packet, WORD id)
{
    CAdvAnlzData data;
    if (const BYTE index = packet.GetFieldIndex(id))
        packet.GetFieldData(index, data, RequestSide);
    return data.Cast64Bits();
}

// Each step is written to the capture and added to the trace, then tshark's frame and the
// interpreter's result for that step are compared. The branch is chosen by device, endpoint and
// direction; steps that fit none, such as enumeration requests, only have to be there.
TEST(StorageAndHciOutside, TsharkReadsTheInterpretedTrafficAsWeDo)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the "
                        "interpreters is skipped";
    using namespace storagesession;
    const std::vector<SStep> steps = Steps();

    // The capture for tshark and the same transfers for the interpreters;
    // per step the frame that shows its data (IN data: the completion).
    testsupport::UsbmonPcapWriter writer;
    CPageTrace trace;
    // Both lists run parallel to steps: frames[i] is a frame number counted from 1, transfers[i]
    // an index into the trace counted from 0.
    std::vector<int> frames;
    std::vector<int> transfers;
    for (const SStep& s : steps) {
        const testsupport::UsbBytes data(s.data.begin(), s.data.end());
        if (s.endpoint == 0) {
            // No frame is added for control transfers: the checks below read the host's command,
            // which shows in the first frame.
            frames.push_back(writer.ControlTransfer(s.device, testsupport::UsbBytes(s.setup.begin(), s.setup.end()), data));
            transfers.push_back(trace.Count());
            trace.Add(Control(s.device, s.setup, s.data));
            continue;
        }
        // IN endpoints get address bit 7, and their data is looked for one frame later, in the
        // completion.
        frames.push_back(writer.BulkTransfer(s.device, static_cast<uint8_t>(s.endpoint | (s.in ? 0x80 : 0)), data) +
                         (s.in ? 1 : 0));
        // A refused IN attempt goes into the trace only, since a usbmon capture holds URBs and no
        // handshakes. The interpreter has to pass over it to arrive at tshark's data.
        if (s.nakFirst) {
            auto nak = Lone(s.device, s.endpoint, CUSBTransaction::TypeAsyncIn, {});
            SetHandshake(*nak, CUSBPacket::PidNak);
            trace.Add(std::move(nak));
        }
        // Taken after the NAK was added, so the index points at the transaction with the data.
        // From here on transfer and step numbers can differ, which is why transfers is kept.
        transfers.push_back(trace.Count());
        trace.Add(Lone(s.device, s.endpoint, s.in ? CUSBTransaction::TypeAsyncIn : CUSBTransaction::TypeAsyncOut,
                       s.data));
    }
    testsupport::TempFolder folder;
    const std::string pcap = folder.Path("storage.pcap");
    ASSERT_TRUE(writer.Save(pcap));
    const std::vector<PdmlPacket> packets = testsupport::DissectPdml(tshark, pcap);
    // A differing count would make frames[i] - 1 point at the wrong packet in every check below.
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size());

    CHLDAssginProtocolsData set;
    // The last list holds the direction of each endpoint: 1 for IN, 2 for OUT, 0 for the control
    // endpoint.
    Assign(set, kStorage, 0, {kBulkIn, kBulkOut}, {1, 2});
    Assign(set, kBluetooth, 9, {0}, {0});
    Assign(set, kBluetooth, 11, {kBulkOut}, {2});
    CHLDInterpreterList list;
    list.SetTrace(&trace);
    list.SetAssignments(&set);
    // The list has its interpreters in the order of the Assign calls, so the indices 0, 1 and 2
    // must follow them. A wrong type gives null and stops at the assertion.
    auto* storage = dynamic_cast<CHLDMassStorageInterpreter*>(list.GetAt(0));
    auto* commands = dynamic_cast<CHLDHCIInterpreter*>(list.GetAt(1));
    auto* acl = dynamic_cast<CHLDHCIInterpreter*>(list.GetAt(2));
    ASSERT_TRUE(storage && commands && acl);

    // Count the wrappers met, to be checked after the loop.
    int wrappers = 0;
    int statuses = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const SStep& s = steps[i];
        const PdmlPacket& frame = packets[static_cast<size_t>(frames[i] - 1)];
        const CTracePosition at = TransferAt(transfers[i]);
        SCOPED_TRACE(testing::Message() << "step " << i);
        // Every OUT transfer of the storage device must be a command wrapper here; a step with OUT
        // data would fail the isCommand assertion.
        if (s.device == kStorage && s.endpoint == kBulkOut) {
            CByteArray command;
            // Starts as the opposite of what is expected, so the assertion shows that DecodeItem
            // has set it.
            BOOL isCommand = FALSE;
            const auto wrapper = storage->DecodeItem(at, command, isCommand);
            ASSERT_TRUE(wrapper && isCommand);
            EXPECT_EQ(Number(testsupport::PdmlShow(frame, "usbms.dCBWDataTransferLength")),
                      FieldValue(*wrapper, BotDataTransferLength));
            // The direction is bit 7 of the flags byte: 0x80 >> 7 is 1 for data to the host, 0x00
            // gives 0.
            EXPECT_EQ(Number(testsupport::PdmlShow(frame, "usbms.dCBWFlags")) >> 7,
                      FieldValue(*wrapper, BotFlagsDirection));
            // Kept for the check of the data stage, where it separates the command block from the
            // data behind it.
            const unsigned long long cbLength = Number(testsupport::PdmlShow(frame, "usbms.dCBWCBLength"));
            EXPECT_EQ(cbLength, FieldValue(*wrapper, BotCommandBlockLength));
            // The operation tshark names is the caption.
            storage->Interpret(at);
            // Looked up only after Interpret, which is what leaves an item for this position.
            const CHLDTransferInfo* info = storage->FindItem(at);
            ASSERT_NE(info, nullptr);
            // A block device's opcodes: tshark names them in its block
            // command field when it has them there.
            std::string opcode = Upper(testsupport::PdmlShowName(frame, "scsi_sbc.opcode"));
            // Commands common to all device types have their opcode in the general SCSI field
            // instead.
            if (opcode.empty())
                opcode = Upper(testsupport::PdmlShowName(frame, "scsi.spc.opcode"));
            ASSERT_FALSE(opcode.empty());
            // The caption may join its words with underscores where tshark has spaces. It is
            // searched for inside tshark's text, not compared with it, because that text also
            // holds the field's label and the code.
            std::string caption = Upper(info->GetCommand().c_str());
            std::replace(caption.begin(), caption.end(), '_', ' ');
            EXPECT_NE(opcode.find(caption), std::string::npos) << opcode << " / " << caption;
            // The data stage gathered is the data tshark shows after the
            // wrapper, byte for byte in count.
            const unsigned long long length = Number(testsupport::PdmlShow(frame, "usbms.dCBWDataTransferLength"));
            if (length > 0) {
                // The data stage is the step right after its command, so a command with a length
                // above 0 needs its data at i + 1 in the session.
                const PdmlPacket& data = packets[static_cast<size_t>(frames[i + 1] - 1)];
                // The gathered bytes are the command block followed by the data: a block of 6
                // bytes with 36 bytes of data gives 42, and 42 - 6 is what tshark must count.
                EXPECT_EQ(static_cast<unsigned long long>(command.GetSize()) - cbLength,
                          Number(testsupport::PdmlShow(data, "usb.data_len")));
            } else {
                // Without a data stage nothing but the command block may have been gathered.
                EXPECT_EQ(static_cast<unsigned long long>(command.GetSize()), cbLength);
            }
            ++wrappers;
        } else if (s.device == kStorage && s.in && s.data.size() == 13) {
            // An IN transfer of 13 bytes is taken as a status wrapper, which has that fixed
            // length. Data stages of the session must therefore have another length, or they would
            // be checked as a status.
            storage->Interpret(at);
            const CHLDTransferInfo* info = storage->FindItem(at);
            ASSERT_NE(info, nullptr);
            const std::string status = info->GetCommand().c_str();
            // The prefix is 8 characters long, so substr(8) below leaves the bare status name. The
            // assertion also guarantees that the text is long enough for that call.
            ASSERT_EQ(status.rfind("Status: ", 0), 0u);
            const std::string line = testsupport::PdmlShowName(frame, "usbms.dCSWStatus");
            EXPECT_NE(Upper(line).find(Upper(status.substr(8))), std::string::npos) << line;
            CByteArray none;
            // Starts as TRUE so that the check below shows DecodeItem clearing it for a status
            // wrapper.
            BOOL isCommand = TRUE;
            const auto wrapper = storage->DecodeItem(at, none, isCommand);
            ASSERT_TRUE(wrapper);
            EXPECT_FALSE(isCommand);
            // The number is compared besides the name, so that the decoded field is checked and
            // not only the caption.
            EXPECT_EQ(Number(testsupport::PdmlShow(frame, "usbms.dCSWStatus")), FieldValue(*wrapper, BotStatus));
            ++statuses;
        } else if (s.device == kBluetooth && s.endpoint == 0 && s.setup[0] == 0x20) {
            // Request type 0x20, a class request to the device, carries HCI commands; the standard
            // requests of the enumeration do not come here.
            CByteArray bytes;
            // Three bytes are an opcode of two and a parameter length of one, so the session's
            // commands have no parameters.
            ASSERT_EQ(commands->GetCommandData(at, bytes), 3);
            // The opcode is stored low byte first: 0x03, 0x0C is 0x0C03.
            EXPECT_EQ(Number(testsupport::PdmlShow(frame, "bthci_cmd.opcode")),
                      static_cast<unsigned long long>(bytes[0] | bytes[1] << 8));
            commands->Interpret(at);
            const CHLDTransferInfo* info = commands->FindItem(at);
            ASSERT_NE(info, nullptr);
            EXPECT_NE(Upper(testsupport::PdmlShowName(frame, "bthci_cmd.opcode")).find(Upper(info->GetCommand().c_str())),
                      std::string::npos);
        } else if (s.device == kBluetooth && s.endpoint == kBulkOut) {
            CByteArray bytes;
            // The total includes the header of 4 bytes, two for the handle and flags and two for
            // the length. It must exceed 4, so that there is a payload, and tshark's length is the
            // total less 4.
            const int total = acl->GatherACL(at, bytes);
            ASSERT_GT(total, 4);
            EXPECT_EQ(Number(testsupport::PdmlShow(frame, "bthci_acl.length")),
                      static_cast<unsigned long long>(total - 4));
        }
    }
    // The loop would also pass if no step had reached a storage branch; the counts require two
    // commands and two statuses to have been compared.
    EXPECT_EQ(wrappers, 2);
    EXPECT_EQ(statuses, 2);
}

// Events of the controller on its interrupt endpoint (16 bytes a packet):
// tshark sees each event as one transfer, the interpreter reassembles it
// from the packets of the endpoint. The code, the parameter length and the
// event's name must agree (two names tshark shortens aside).
TEST(StorageAndHciOutside, TsharkReadsTheReassembledEventsAsWeDo)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the "
                        "interpreters is skipped";
    using namespace storagesession;
    // The endpoint number without its direction bit; the capture uses 0x80 | 1, which is the 0x81
    // of the descriptor below.
    constexpr BYTE kEvents = 1;
    // Must equal the packet size given for endpoint 0x81 in the configuration descriptor below.
    constexpr size_t kPacketSize = 16;
    // The second byte of each event is the number of bytes after it, so it must be the size less
    // 2: 0x0F = 15 for the event of 17 bytes. That is the only one longer than a packet, and so
    // the only one that needs two.
    const std::vector<std::vector<BYTE>> events = {
        {0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00},                                      // Command Complete of Reset
        {0x0F, 0x04, 0x00, 0x01, 0x05, 0x04},                                      // Command Status
        {0x03, 0x0B, 0x00, 0x2A, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x01, 0x00},  // Connection Complete
        {0x13, 0x09, 0x02, 0x2A, 0x00, 0x2B, 0x00, 0x01, 0x00, 0x02, 0x00},       // Number Of Completed Packets
        // Inquiry Result of one device: 16 + 1 bytes.
        {0x02, 0x0F, 0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x01, 0x00, 0x00, 0x0C, 0x02, 0x5A, 0x34, 0x12},
        // Disconnection Complete.
        {0x05, 0x04, 0x00, 0x2A, 0x00, 0x13},
    };

    testsupport::UsbmonPcapWriter writer;
    CPageTrace trace;
    // The enumeration comes first so that tshark knows the device by its descriptors: class 0xE0
    // with subclass and protocol 1 is a Bluetooth controller, and the interrupt data is then
    // dissected as HCI events. The same requests go into the trace, so the events do not start at
    // transfer 0.
    for (const SStep& s : Enumeration(kBluetooth, Bytes(testsupport::DeviceDescriptor(0x1D6B, 0x0109, 0xE0, 0x01, 0x01, 64)),
                                      Bytes(testsupport::ConfigurationDescriptor(
                                          1, {{0, 0, 0xE0, 0x01, 0x01,
                                               {{0x81, 3, 16, 1}, {0x82, 2, 64, 0}, {0x02, 2, 64, 0}}, {}}})))) {
        writer.ControlTransfer(s.device, testsupport::UsbBytes(s.setup.begin(), s.setup.end()),
                               testsupport::UsbBytes(s.data.begin(), s.data.end()));
        trace.Add(Control(s.device, s.setup, s.data));
    }
    std::vector<int> frames;
    std::vector<int> transfers;
    for (const std::vector<BYTE>& event : events) {
        // The completion shows the data.
        frames.push_back(writer.InterruptTransfer(kBluetooth, 0x80 | kEvents,
                                                  testsupport::UsbBytes(event.begin(), event.end())) + 1);
        // The index of the event's first packet, where the gathering starts; its further packets
        // follow directly.
        transfers.push_back(trace.Count());
        // Cuts the event into packets as the bus would carry them: 17 bytes become 16 + 1, the
        // shorter events stay whole. No empty packet is added at the end, and none of these sizes
        // is a multiple of 16.
        for (size_t at = 0; at < event.size(); at += kPacketSize) {
            const size_t n = std::min(kPacketSize, event.size() - at);
            trace.Add(Lone(kBluetooth, kEvents, CUSBTransaction::TypeAsyncIn,
                           ByteVector(event.begin() + static_cast<std::ptrdiff_t>(at),
                                      event.begin() + static_cast<std::ptrdiff_t>(at + n))));
        }
    }
    testsupport::TempFolder folder;
    const std::string pcap = folder.Path("events.pcap");
    ASSERT_TRUE(writer.Save(pcap));
    const std::vector<PdmlPacket> packets = testsupport::DissectPdml(tshark, pcap);
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size());

    CHLDAssginProtocolsData set;
    // Only the interrupt endpoint is assigned, in direction 1 (IN), so the list's first
    // interpreter is the one for events.
    Assign(set, kBluetooth, 10, {kEvents}, {1});
    CHLDInterpreterList list;
    list.SetTrace(&trace);
    list.SetAssignments(&set);
    auto* interpreter = dynamic_cast<CHLDHCIInterpreter*>(list.GetAt(0));
    ASSERT_NE(interpreter, nullptr);
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "event " << i);
        const PdmlPacket& frame = packets[static_cast<size_t>(frames[i] - 1)];
        const CTracePosition at = TransferAt(transfers[i]);
        CByteArray bytes;
        // For the Inquiry Result this has to return 17, although the transfer at this position
        // holds only 16 bytes.
        const int total = interpreter->GatherEvent(at, bytes);
        ASSERT_EQ(total, static_cast<int>(events[i].size()));
        EXPECT_EQ(Number(testsupport::PdmlShow(frame, "bthci_evt.code")), static_cast<unsigned long long>(bytes[0]));
        // The parameter length leaves out the event code and the length byte itself: 17 - 2 = 15.
        EXPECT_EQ(Number(testsupport::PdmlShow(frame, "bthci_evt.param_length")),
                  static_cast<unsigned long long>(total - 2));
        // The caption names the event as tshark does, less its last word.
        interpreter->Interpret(at);
        const CHLDTransferInfo* info = interpreter->FindItem(at);
        ASSERT_NE(info, nullptr);
        std::string caption = Upper(info->GetCommand().c_str());
        const std::string suffix = " EVENT";
        // Strictly longer than the suffix, so that a name remains after the cut and the
        // subtraction of the unsigned sizes cannot wrap.
        ASSERT_GT(caption.size(), suffix.size());
        ASSERT_EQ(caption.substr(caption.size() - suffix.size()), suffix);
        caption.resize(caption.size() - suffix.size());
        // Names tshark shortens (reviewed).
        const std::pair<const char*, const char*> shortened[] = {{"CONNECTION COMPLETE", "CONNECT COMPLETE"},
                                                                 {"DISCONNECTION COMPLETE", "DISCONNECT COMPLETE"}};
        // Only a caption equal to the whole name is replaced, and a replacement is not itself a
        // name on the left side, so at most one entry applies.
        for (const auto& [ours, theirs] : shortened)
            if (caption == ours)
                caption = theirs;
        const std::string shown = Upper(testsupport::PdmlShowName(frame, "bthci_evt.code"));
        // Searched for inside tshark's text, which also holds the field's label and the event
        // code.
        EXPECT_NE(shown.find(caption), std::string::npos) << shown << " / " << caption;
    }
}

} // namespace
