// The mass-storage interpreter over small traces of a bulk-only device:
// which wrappers get captions, and which transfers after a command block
// wrapper make up the data stage of its decoded command.
#include "app/hld/MassStorageInterpreter.h"

#include "HLDTestTrace.h"
#include "common/AdvAnlzData.h"
#include "common/ProtocolPacket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace hldtest;

constexpr BYTE kMassStorageInterpreterDevice = 5;
constexpr BYTE kIn = 1;   // bulk IN endpoint
constexpr BYTE kOut = 2;  // bulk OUT endpoint

ByteVector Cbw(DWORD length, bool dataIn, BYTE cbLength, const ByteVector& block)
{
    ByteVector b = {'U', 'S', 'B', 'C', 0x11, 0x22, 0x33, 0x44};
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<BYTE>(length >> (8 * i)));
    b.push_back(dataIn ? 0x80 : 0x00);
    b.push_back(0);  // LUN
    b.push_back(cbLength);
    ByteVector padded = block;
    padded.resize(16, 0);
    b.insert(b.end(), padded.begin(), padded.end());
    return b;
}

ByteVector Cut(ByteVector bytes, size_t n)
{
    bytes.resize(n);
    return bytes;
}

ByteVector Csw(BYTE status)
{
    return {'U', 'S', 'B', 'S', 0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0, status};
}

const ByteVector kInquiry = {0x12, 0x00, 0x00, 0x00, 0x24, 0x00};
const ByteVector kRead10 = {0x28, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x01, 0x00};
const ByteVector kWrite10 = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x01, 0x00};

ByteVector Chunk(size_t n, BYTE fill)
{
    return ByteVector(n, fill);
}

std::unique_ptr<CUSBTransfer> Bulk(BYTE endpoint, bool in, const ByteVector& data, int handshake = CUSBPacket::PidAck)
{
    auto transfer = Lone(kMassStorageInterpreterDevice, endpoint, in ? CUSBTransaction::TypeAsyncIn : CUSBTransaction::TypeAsyncOut, data);
    if (handshake != CUSBPacket::PidAck)
        SetHandshake(*transfer, handshake);
    return transfer;
}

class MassStorage : public testing::Test
{
protected:
    // Endpoints of the assignment: both bulk endpoints by default.
    void Build(int type, const ByteVector& endpoints, const ByteVector& directions)
    {
        Assign(m_set, kMassStorageInterpreterDevice, type, endpoints, directions);
        m_list.SetTrace(&m_trace);
        m_list.SetAssignments(&m_set);
    }

    CHLDMassStorageInterpreter* Interpreter() { return dynamic_cast<CHLDMassStorageInterpreter*>(m_list.GetAt(0)); }

    CPageTrace m_trace;
    CHLDAssginProtocolsData m_set;
    CHLDInterpreterList m_list;
};

TEST_F(MassStorage, CaptionsOfWrappers)
{
    Build(0, {kIn, kOut}, {1, 2});
    struct Case
    {
        const char* what;
        BYTE endpoint;
        bool in;
        ByteVector data;
        std::string caption;
    };
    const std::vector<Case> cases = {
        {"INQUIRY wrapper", kOut, false, Cbw(36, true, 6, kInquiry), "INQUIRY"},
        {"wrapper with no command block", kOut, false, Cbw(0, false, 0, {}), "-"},
        {"command block length beyond the wrapper", kOut, false, Cbw(0, false, 31, kRead10), "-"},
        {"wrapper cut inside the command block", kOut, false, Cut(Cbw(512, true, 10, kRead10), 20), "-"},
        {"status passed", kIn, true, Csw(0), "Status: Command Passed"},
        {"status failed", kIn, true, Csw(1), "Status: Command Failed"},
        {"data stage", kIn, true, Chunk(64, 0xAB), "-"},
        {"command wrapper sent IN", kIn, true, Cbw(0, false, 10, kRead10), "-"},
        {"status wrapper sent OUT", kOut, false, Csw(0), "-"},
        {"signature alone", kIn, true, {'U', 'S', 'B'}, "-"},
    };
    for (const Case& c : cases)
        m_trace.Add(Bulk(c.endpoint, c.in, c.data));
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(CaptionOf(m_list, static_cast<int>(i)), cases[i].caption) << cases[i].what;
}

TEST_F(MassStorage, RbcDecodesItsOwnCommands)
{
    Build(14, {kIn, kOut}, {1, 2});
    m_trace.Add(Bulk(kOut, false, Cbw(0, false, 6, {0x1B, 0, 0, 0, 0x01, 0})));  // START STOP UNIT
    EXPECT_EQ(CaptionOf(m_list, 0), "START_STOP_UNIT");
}

// An ATAPI drive's commands are named by the ATAPI decoder; a command it
// hands over to SCSI by the SCSI field; a code no command set has is
// "Unknown".
TEST_F(MassStorage, AtapiNamesItsOwnCommandsAndTheSharedOnes)
{
    Build(1, {kIn, kOut}, {1, 2});
    m_trace.Add(Bulk(kOut, false, Cbw(0x0800, true, 12, {0xBE, 0, 0, 0, 0, 0x10, 0, 0, 1, 0xF8, 0, 0})));
    m_trace.Add(Bulk(kOut, false, Cbw(36, true, 6, kInquiry)));
    m_trace.Add(Bulk(kOut, false, Cbw(0, false, 12, {0xC5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
    EXPECT_EQ(CaptionOf(m_list, 0), "Read CD");
    EXPECT_EQ(CaptionOf(m_list, 1), "INQUIRY");
    EXPECT_EQ(CaptionOf(m_list, 2), "Unknown");
}

// The data stage of a Data-In READ(10) or Data-Out WRITE(10): which of the
// transfers after the wrapper it takes.
TEST_F(MassStorage, DataStageGathering)
{
    struct SFollow
    {
        BYTE endpoint;
        bool in;
        ByteVector data;
        int handshake = CUSBPacket::PidAck;
        bool control = false;
    };
    struct Case
    {
        const char* what;
        ByteVector endpoints;
        ByteVector directions;
        DWORD length;
        bool dataIn;
        BYTE wrapperEndpoint;
        std::vector<SFollow> follow;
        size_t gathered;
    };
    const ByteVector both = {kIn, kOut};
    const ByteVector bothDirections = {1, 2};
    const std::vector<Case> cases = {
        {"two endpoints: IN data on the other one", both, bothDirections, 128, true, kOut,
         {{kIn, true, Chunk(64, 1)}, {kIn, true, Chunk(64, 2)}, {kIn, true, Csw(0)}}, 128},
        {"NAKs are passed over", both, bothDirections, 128, true, kOut,
         {{kIn, true, {}, CUSBPacket::PidNak}, {kIn, true, Chunk(64, 1)}, {kIn, true, {}, CUSBPacket::PidNak},
          {kIn, true, Chunk(64, 2)}},
         128},
        {"a STALL ends it", both, bothDirections, 512, true, kOut,
         {{kIn, true, Chunk(64, 1)}, {kIn, true, {}, CUSBPacket::PidStall}, {kIn, true, Chunk(64, 2)}}, 64},
        {"the next wrapper ends it", both, bothDirections, 512, true, kOut,
         {{kIn, true, Chunk(64, 1)}, {kIn, true, Csw(1)}, {kIn, true, Chunk(64, 2)}}, 64},
        {"the other endpoint ends it", both, bothDirections, 512, true, kOut,
         {{kIn, true, Chunk(64, 1)}, {kOut, false, Cbw(0, false, 10, kRead10)}, {kIn, true, Chunk(64, 2)}}, 64},
        {"a control transfer of the device ends it", both, bothDirections, 512, true, kOut,
         {{kIn, true, Chunk(64, 1)}, {0, false, {0x21, 0xFF, 0, 0, 0, 0, 0, 0}, CUSBPacket::PidAck, true},
          {kIn, true, Chunk(64, 2)}},
         64},
        {"at most 550 bytes and the rest of the last chunk", both, bothDirections, 4096, true, kOut,
         std::vector<SFollow>(12, SFollow{kIn, true, Chunk(64, 7)}), 576},
        {"the transfer length limits it", both, bothDirections, 100, true, kOut,
         std::vector<SFollow>(4, SFollow{kIn, true, Chunk(64, 7)}), 128},
        {"no data stage announced", both, bothDirections, 0, true, kOut, {{kIn, true, Chunk(64, 1)}}, 0},
        {"one endpoint: IN data on the wrapper's own endpoint", {kIn}, {0}, 128, true, kIn,
         {{kIn, true, Chunk(64, 1)}, {kIn, true, Chunk(64, 2)}}, 128},
        {"Data-Out on the wrapper's endpoint", both, bothDirections, 128, false, kOut,
         {{kIn, true, Chunk(64, 9)}, {kOut, false, Chunk(64, 1)}, {kOut, false, Chunk(64, 2)}}, 0},
        {"Data-Out after the data of another direction", both, bothDirections, 128, false, kOut,
         {{kOut, false, Chunk(64, 1)}, {kOut, false, Chunk(64, 2)}}, 128},
        {"a chunk too short for a signature is data", both, bothDirections, 66, true, kOut,
         {{kIn, true, Chunk(64, 1)}, {kIn, true, Chunk(2, 2)}}, 66},
        {"the end of the trace ends it", both, bothDirections, 512, true, kOut, {{kIn, true, Chunk(64, 1)}}, 64},
    };
    for (const Case& c : cases) {
        CPageTrace trace;
        CHLDAssginProtocolsData set;
        Assign(set, kMassStorageInterpreterDevice, 0, c.endpoints, c.directions);
        CHLDInterpreterList list;
        list.SetTrace(&trace);
        list.SetAssignments(&set);
        const ByteVector& block = c.dataIn ? kRead10 : kWrite10;
        trace.Add(Bulk(c.wrapperEndpoint, false, Cbw(c.length, c.dataIn, 10, block)));
        for (const SFollow& f : c.follow) {
            if (f.control)
                trace.Add(Control(kMassStorageInterpreterDevice, f.data));
            else
                trace.Add(Bulk(f.endpoint, f.in, f.data, f.handshake));
        }
        ASSERT_EQ(list.GetCount(), 1);
        auto* interpreter = dynamic_cast<CHLDMassStorageInterpreter*>(list.GetAt(0));
        CByteArray command;
        BOOL isCommand = FALSE;
        ASSERT_NE(interpreter->DecodeItem(TransferAt(0), command, isCommand), nullptr) << c.what;
        EXPECT_TRUE(isCommand);
        // The command block, then the acknowledged chunks of the data stage
        // as they came.
        ByteVector expected = block;
        for (const SFollow& f : c.follow)
            if (!f.control && f.in == c.dataIn && f.handshake == CUSBPacket::PidAck && expected.size() < block.size() + c.gathered)
                expected.insert(expected.end(), f.data.begin(), f.data.end());
        expected.resize(std::min(expected.size(), block.size() + c.gathered));
        EXPECT_EQ(ByteVector(command.GetData(), command.GetData() + command.GetSize()), expected) << c.what;
        // The decoded packets: the wrapper and the command.
        SPackets packets;
        interpreter->InterpretToPackets(TransferAt(0), nullptr, &packets.array);
        EXPECT_EQ(packets.array.GetSize(), 2) << c.what;
    }
}

TEST_F(MassStorage, PacketsOfStatusAndOtherItems)
{
    Build(0, {kIn, kOut}, {1, 2});
    m_trace.Add(Bulk(kIn, true, Csw(0)));                                       // 0
    m_trace.Add(Bulk(kOut, false, Cbw(64, true, 10, kRead10)));                 // 1
    m_trace.Add(Bulk(kIn, true, Chunk(64, 0x5A)));                              // 2
    m_trace.Add(Bulk(kOut, false, Cut(Cbw(64, true, 10, kRead10), 17)));  // 3: cut
    SPackets packets;
    Interpreter()->InterpretToPackets(TransferAt(0), nullptr, &packets.array);
    ASSERT_EQ(packets.array.GetSize(), 1) << "a status wrapper is one packet";
    // The same command seen as its split and as its transaction.
    CByteArray command;
    BOOL isCommand = FALSE;
    for (const CTracePosition& at : {SplitAt(1), TransactionAt(1)}) {
        ASSERT_NE(Interpreter()->DecodeItem(at, command, isCommand), nullptr);
        EXPECT_EQ(command.GetSize(), static_cast<INT_PTR>(kRead10.size() + 64));
        Interpreter()->InterpretToPackets(at, nullptr, &packets.array);
        EXPECT_EQ(packets.array.GetSize(), 2);
    }
    // A wrapper cut inside its command block keeps what it holds of it.
    ASSERT_NE(Interpreter()->DecodeItem(TransferAt(3), command, isCommand), nullptr);
    ASSERT_GE(command.GetSize(), 2);
    EXPECT_EQ(command[0], 0x28);
    EXPECT_EQ(command[1], 0x00);
    EXPECT_NE(command.GetSize(), 10) << "the command block was cut after two bytes";
    // A position of no known level gives nothing.
    CTracePosition none;
    Interpreter()->InterpretToPackets(none, nullptr, &packets.array);
    EXPECT_EQ(packets.array.GetSize(), 0);
}

} // namespace
