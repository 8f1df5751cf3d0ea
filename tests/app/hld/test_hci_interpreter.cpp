// The Bluetooth HCI interpreter over small traces: command captions on the
// control endpoint, and events, ACL and SCO packets reassembled from the
// transfers of their endpoint.
#include "app/hld/HCIInterpreter.h"

#include "HLDTestTrace.h"
#include "common/AdvAnlzData.h"
#include "decoders/bluetooth/HCISpec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace hldtest;

constexpr BYTE kDevice = 7;
constexpr BYTE kEvents = 1;  // interrupt IN
constexpr BYTE kAcl = 2;     // bulk IN and OUT
constexpr BYTE kSco = 3;

ByteVector Acl(size_t length, BYTE fill)
{
    ByteVector b = {0x2A, 0x20, static_cast<BYTE>(length), static_cast<BYTE>(length >> 8)};
    b.resize(4 + length, fill);
    return b;
}

ByteVector Slice(const ByteVector& b, size_t from, size_t n)
{
    return ByteVector(b.begin() + static_cast<std::ptrdiff_t>(from),
                      b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), from + n)));
}

std::unique_ptr<CUSBTransfer> In(BYTE endpoint, const ByteVector& data, int handshake = CUSBPacket::PidAck,
                                 BYTE device = kDevice)
{
    auto t = Lone(device, endpoint, CUSBTransaction::TypeAsyncIn, data);
    if (handshake != CUSBPacket::PidAck)
        SetHandshake(*t, handshake);
    return t;
}

std::unique_ptr<CUSBTransfer> Out(BYTE endpoint, const ByteVector& data)
{
    return Lone(kDevice, endpoint, CUSBTransaction::TypeAsyncOut, data);
}

// A trace and one HCI interpreter of the protocol type on the endpoint.
class HCITrace
{
public:
    HCITrace(int type, BYTE endpoint)
    {
        Assign(m_set, kDevice, type, {endpoint}, {0});
        m_list.SetTrace(&m_trace);
        m_list.SetAssignments(&m_set);
    }
    CPageTrace& Trace() { return m_trace; }
    CHLDHCIInterpreter& Interpreter() { return *dynamic_cast<CHLDHCIInterpreter*>(m_list.GetAt(0)); }
    std::string Caption(int transfer) { return CaptionOf(m_list, transfer); }

private:
    CPageTrace m_trace;
    CHLDAssginProtocolsData m_set;
    CHLDInterpreterList m_list;
};

TEST(HCIInterpreter, CommandCaptions)
{
    HCITrace t(9, 0);
    auto command = [](const ByteVector& bytes) {
        return Control(kDevice, {0x20, 0x00, 0x00, 0x00, 0x00, 0x00, static_cast<BYTE>(bytes.size()), 0x00}, bytes);
    };
    t.Trace().Add(command({0x03, 0x0C, 0x00}));                     // 0: Reset
    t.Trace().Add(command({0xFF, 0x0F, 0x00}));                     // 1: unknown OCF of group 3
    t.Trace().Add(Control(kDevice, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00}));  // 2: standard
    t.Trace().Add(command({}));                                     // 3: no data stage
    EXPECT_EQ(t.Caption(0), "Reset");
    EXPECT_EQ(t.Caption(1), "UnKnown");
    EXPECT_EQ(t.Caption(2), "-");
    EXPECT_EQ(t.Caption(3), "-");
    // A split of a command transfer is no way to caption it.
    HCITrace s(9, 0);
    s.Trace().Add(command({0x03, 0x0C, 0x00}));
    s.Interpreter().Interpret(SplitAt(0));
    EXPECT_EQ(s.Interpreter().FindItem(TransferAt(0)), nullptr);

    // An unknown command on a non-control transfer is not captioned.
    HCITrace lone(9, 0);
    lone.Trace().Add(Out(0, {0xFF, 0x0F, 0x00}));
    lone.Interpreter().Interpret(TransferAt(0));
    EXPECT_EQ(lone.Interpreter().FindItem(TransferAt(0)), nullptr);
}

// Reassembly of one packet from the transfer at index 0 and those after it:
// the length gathered, 0 when it fails.
TEST(HCIInterpreter, Reassembly)
{
    const ByteVector acl = Acl(100, 0x5C);
    struct Case
    {
        const char* what;
        int type;
        BYTE endpoint;
        std::vector<ByteVector> fragments;  // on the endpoint, IN, in order
        int gathered;
        std::vector<int> naked = {};         // fragments answered NAK
    };
    const std::vector<Case> cases = {
        {"event complete in its first transfer", 10, kEvents, {{0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00}}, 6},
        {"event shorter than its first transfer", 10, kEvents, {{0x0E, 0x01, 0x01, 0x03, 0x0C, 0x00}}, 0},
        {"event over two transfers", 10, kEvents,
         {{0x0F, 0x06, 0x00, 0x01}, {0x05, 0x04, 0x11, 0x22}}, 8},
        {"event header cut short", 10, kEvents, {{0x0E, 0x04}}, 0},
        {"ACL 4 + 100 bytes over 64 and 40", 11, kAcl, {Slice(acl, 0, 64), Slice(acl, 64, 40)}, 104},
        {"ACL over 64, 20 and 20: a short fragment before the end", 11, kAcl,
         {Slice(acl, 0, 64), Slice(acl, 64, 20), Slice(acl, 84, 20)}, 0},
        {"ACL with a NAK between its fragments", 11, kAcl,
         {Slice(acl, 0, 64), {}, Slice(acl, 64, 40)}, 104, {1}},
        {"ACL overrun by its last fragment", 11, kAcl, {Slice(acl, 0, 64), Slice(Acl(101, 0x5C), 64, 41)}, 0},
        {"ACL whose last fragment is longer than the first", 11, kAcl,
         {Slice(acl, 0, 30), Slice(acl, 30, 74)}, 0},
        {"ACL cut by the end of the trace", 11, kAcl, {Slice(acl, 0, 64)}, 0},
        {"ACL header cut short", 11, kAcl, {{0x2A, 0x20, 0x64}}, 0},
        {"SCO in one transfer", 12, kSco, {{0x2B, 0x00, 0x03, 0x01, 0x02, 0x03}}, 6},
        {"SCO over two transfers", 12, kSco, {{0x2B, 0x00, 0x04, 0x01}, {0x02, 0x03, 0x04}}, 7},
    };
    for (const Case& c : cases) {
        HCITrace t(c.type, c.endpoint);
        for (size_t i = 0; i < c.fragments.size(); ++i) {
            const bool nak = std::find(c.naked.begin(), c.naked.end(), static_cast<int>(i)) != c.naked.end();
            t.Trace().Add(In(c.endpoint, c.fragments[i], nak ? CUSBPacket::PidNak : CUSBPacket::PidAck));
            // Traffic of another device in between is passed over.
            t.Trace().Add(In(c.endpoint, {0xEE, 0xEE, 0xEE, 0xEE}, CUSBPacket::PidAck, kDevice + 1));
        }
        CByteArray bytes;
        const int gathered = c.type == 10   ? t.Interpreter().GatherEvent(TransferAt(0), bytes)
                             : c.type == 11 ? t.Interpreter().GatherACL(TransferAt(0), bytes)
                                            : t.Interpreter().GatherSCO(TransferAt(0), bytes);
        EXPECT_EQ(gathered, c.gathered) << c.what;
        EXPECT_EQ(bytes.GetSize(), c.gathered) << c.what;
        ByteVector expected;
        for (size_t i = 0; i < c.fragments.size() && c.gathered > 0; ++i)
            expected.insert(expected.end(), c.fragments[i].begin(), c.fragments[i].end());
        if (c.gathered > 0) {
            EXPECT_EQ(ByteVector(bytes.GetData(), bytes.GetData() + bytes.GetSize()), expected) << c.what;
        }

        // The decoded packet holds the reassembled bytes, or none (the
        // decoder reads no fields of events).
        SPackets packets;
        t.Interpreter().InterpretToPackets(TransferAt(0), nullptr, &packets.array);
        ASSERT_EQ(packets.array.GetSize(), 1) << c.what;
        if (c.type != 10) {
            EXPECT_EQ(static_cast<CHCIPacket*>(packets.array[0])->GetPacketLength(), 8u * c.gathered) << c.what;
        }
    }
}

TEST(HCIInterpreter, CaptionsOfDataAndEvents)
{
    HCITrace acl(11, kAcl);
    acl.Trace().Add(In(kAcl, Acl(8, 1)));
    acl.Trace().Add(Out(kAcl, Acl(8, 2)));
    acl.Trace().Add(In(kAcl, Slice(Acl(100, 3), 0, 64)));  // cut by the end of the trace
    EXPECT_EQ(acl.Caption(0), "HCI ACL Data Packet");
    EXPECT_EQ(acl.Caption(1), "HCI ACL Data Packet");
    EXPECT_EQ(acl.Caption(2), "-");
    // An OUT transfer carries ACL data from the host to the controller, an
    // IN transfer data from the controller to the host: the broadcast flag
    // is read under the name of its direction.
    EXPECT_EQ(acl.Interpreter().PacketKind(CUSBTransaction::DirectionOut), HCIAclHostToControllerPacket);
    EXPECT_EQ(acl.Interpreter().PacketKind(CUSBTransaction::DirectionIn), HCIAclControllerToHostPacket);
    for (int transfer : {0, 1}) {
        SPackets packets;
        acl.Interpreter().InterpretToPackets(TransferAt(transfer), nullptr, &packets.array);
        ASSERT_EQ(packets.array.GetSize(), 1);
        const auto* packet = static_cast<CHCIPacket*>(packets.array[0]);
        const WORD present = transfer == 0 ? HCIAclControllerBroadcastFlag : HCIAclHostBroadcastFlag;
        const WORD absent = transfer == 0 ? HCIAclHostBroadcastFlag : HCIAclControllerBroadcastFlag;
        EXPECT_NE(packet->GetFieldIndex(present), 0) << "transfer " << transfer;
        EXPECT_EQ(packet->GetFieldIndex(absent), 0) << "transfer " << transfer;
    }

    HCITrace sco(12, kSco);
    sco.Trace().Add(In(kSco, {0x2B, 0x00, 0x01, 0x7F}));
    EXPECT_EQ(sco.Caption(0), "HCI SCO Data Packet");
    EXPECT_EQ(sco.Interpreter().PacketKind(1), HCIScoDataPacket);

    EXPECT_EQ(HCITrace(10, kEvents).Interpreter().PacketKind(1), HCIEventPacket);

    // Commands travel only on the control endpoint.
    HCITrace commands(9, kAcl);
    commands.Trace().Add(In(kAcl, Acl(8, 1)));
    EXPECT_EQ(commands.Caption(0), "-");
}

// Events take the event decoder's name of their code as caption, also when
// they span transfers; an event code 0, a malformed or cut event has none.
TEST(HCIInterpreter, EventCaptions)
{
    struct Case
    {
        const char* what;
        std::vector<ByteVector> fragments;  // IN on the event endpoint, in order
        const char* caption;                // "-": none
    };
    const std::vector<Case> cases = {
        {"Command Complete of Reset", {{0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00}}, "Command Complete Event"},
        {"Command Status", {{0x0F, 0x04, 0x00, 0x01, 0x05, 0x04}}, "Command Status Event"},
        {"Disconnection Complete", {{0x05, 0x04, 0x00, 0x2A, 0x00, 0x13}}, "Disconnection Complete Event"},
        {"Number Of Completed Packets over two transfers",
         {{0x13, 0x05, 0x01, 0x2A}, {0x00, 0x02, 0x00}}, "Number Of Completed Packets Event"},
        {"Page Scan Repetition Mode Change, the last code", {{0x20, 0x07, 1, 2, 3, 4, 5, 6, 1}},
         "Page Scan Repetition Mode Change Event"},
        {"a code past the known ones", {{0x21, 0x01, 0x00}}, "UnKnown"},
        {"a vendor event", {{0xFF, 0x02, 0xAB, 0xCD}}, "Vendor Event"},
        {"event code 0", {{0x00, 0x01, 0x00}}, "-"},
        {"length shorter than the transfer", {{0x0E, 0x01, 0x01, 0x03, 0x0C, 0x00}}, "-"},
        {"cut by the end of the trace", {{0x0E, 0x04, 0x01}}, "-"},
        {"header alone", {{0x0E, 0x04}}, "-"},
    };
    for (const Case& c : cases) {
        HCITrace t(10, kEvents);
        for (const ByteVector& fragment : c.fragments)
            t.Trace().Add(In(kEvents, fragment));
        EXPECT_EQ(t.Caption(0), c.caption) << c.what;
    }
}

} // namespace
