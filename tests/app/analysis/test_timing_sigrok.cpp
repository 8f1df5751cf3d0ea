// The timing extraction against an outside decoder: the D+ and D- lines of
// an extracted full- or low-speed bus are written as a two-channel capture
// (180 or 22.5 MHz) and decoded by sigrok-cli (usb_signalling, usb_packet);
// its packets, PIDs,
// addresses, endpoints, frame numbers, data bytes, CRCs and ends of packet
// must be those of the timing document.
#include "app/analysis/TADocument.h"
#include "app/analysis/TAExtractor.h"
#include "support/SigrokUsb.h"
#include "support/TempFolder.h"
#include "support/TimingBusScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using capture_test::CTimingBusScript;

using testsupport::kSigrokCli;
using SSigrokLine = testsupport::SSigrokUsbLine;

BYTE reversedBits(BYTE b)
{
    BYTE r = 0;
    for (int i = 0; i < 8; ++i)
        r = static_cast<BYTE>(r | (((b >> i) & 1) << (7 - i)));
    return r;
}

// The field of an id starting at the sample (one sample either way).
const CTAPacketField* fieldAt(const CTAExtractedData& data, BYTE id, int start)
{
    for (int i = 0; i < data.GetFieldCount(); ++i) {
        const CTAPacketField* f = data.GetField(i);
        if (f->GetFieldId() == id && std::abs(f->GetStart() - start) <= 1)
            return f;
    }
    return nullptr;
}

// The bus extracted as the program extracts the board's timing memory,
// its D+ and D- decoded by sigrok: the same packets, fields and ends of
// packet; packets: how many sigrok found.
void sigrokAgreesWithTheExtraction(const CTimingBusScript& bus, const char* rate, const char* signalling,
                                   int& packets)
{
    const std::vector<BYTE> records = bus.Records();
    CTAExtractedData data;
    CTAReportData report;
    CTAExtractor::Extract(CTimingBusScript::Memory(records, 0), data, report);
    EXPECT_EQ(data.GetErrorCount(0) + data.GetErrorCount(2) + data.GetErrorCount(3) + data.GetErrorCount(4), 0);

    testsupport::TempFolder folder;
    const std::string capture = folder.Path("lines.bin");
    {
        std::ofstream out(capture, std::ios::binary);
        for (int i = 0; i < data.GetSampleCount(); ++i)
            out.put(static_cast<char>(data.GetDPlus(i) | data.GetDMinus(i) << 1));
    }
    const std::vector<SSigrokLine> lines = testsupport::RunSigrokUsb(capture, rate, signalling);
    ASSERT_FALSE(lines.empty()) << "sigrok-cli gave nothing";

    packets = 0;
    std::set<int> sigrokEops;
    std::vector<int> dataBytes;
    int dataStart = -1;
    for (const SSigrokLine& line : lines) {
        SCOPED_TRACE(testing::Message() << line.start << "-" << line.end << " " << line.text);
        if (line.decoder == "usb_signalling") {
            sigrokEops.insert(line.start);
            continue;
        }
        const size_t colon = line.text.find(": ");
        if (colon == std::string::npos) {
            // A whole packet.
            ++packets;
            continue;
        }
        const std::string name = line.text.substr(0, colon), value = line.text.substr(colon + 2);
        if (name == "SYNC") {
            const CTAPacketField* f = fieldAt(data, 1, line.start);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->GetValue()[0], 0x80);
        } else if (name == "PID") {
            const CTAPacketField* f = fieldAt(data, 2, line.start);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->GetValue()[0], testsupport::SigrokPidOfName(value));
        } else if (name == "Address") {
            const CTAPacketField* f = fieldAt(data, 4, line.start);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->GetValue()[0], std::stoi(value));
        } else if (name == "Endpoint") {
            const CTAPacketField* f = fieldAt(data, 5, line.start);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->GetValue()[0], std::stoi(value));
        } else if (name == "Frame") {
            const CTAPacketField* f = fieldAt(data, 6, line.start);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->GetValue()[0] << 8 | f->GetValue()[1], std::stoi(value));
        } else if (name == "CRC5") {
            const CTAPacketField* f = fieldAt(data, 14, line.start);
            ASSERT_NE(f, nullptr);
            // sigrok reads the CRC's bits as received, first bit lowest;
            // the field holds the first bit as 0x10.
            EXPECT_EQ(f->GetValue()[0], reversedBits(static_cast<BYTE>(std::stoi(value, nullptr, 16))) >> 3);
        } else if (name == "Databyte") {
            if (dataBytes.empty())
                dataStart = line.start;
            dataBytes.push_back(std::stoi(value, nullptr, 16));
        } else if (name == "CRC16") {
            // The data before it: the field holds the bytes last first.
            const CTAPacketField* d = fieldAt(data, 7, dataStart);
            ASSERT_NE(d, nullptr);
            std::vector<int> ours;
            for (INT_PTR k = d->GetValue().GetSize() - 1; k >= 0; --k)
                ours.push_back(d->GetValue()[k]);
            EXPECT_EQ(ours, dataBytes);
            dataBytes.clear();
            const int crc = std::stoi(value, nullptr, 16);
            const CTAPacketField* f = fieldAt(data, 15, line.start);
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(f->GetValue().GetSize(), 2);
            EXPECT_EQ(f->GetValue()[0], reversedBits(static_cast<BYTE>(crc & 0xFF)));
            EXPECT_EQ(f->GetValue()[1], reversedBits(static_cast<BYTE>(crc >> 8)));
        }
    }
    int ourPackets = 0;
    std::set<int> ourEops;
    for (int i = 0; i < data.GetEventCount(); ++i) {
        ourPackets += data.GetEvent(i)->IsPacket() ? 1 : 0;
        if (data.GetEvent(i)->GetCode() == CTAEvent::EOP)
            ourEops.insert(data.GetEventStart(i));
    }
    EXPECT_EQ(ourPackets, packets);
    // sigrok may place an end of packet one sample early (its bit clock's
    // phase); the document's starts at the first SE0 sample.
    EXPECT_EQ(ourEops.size(), sigrokEops.size());
    for (auto a = ourEops.begin(), b = sigrokEops.begin(); a != ourEops.end() && b != sigrokEops.end(); ++a, ++b)
        EXPECT_LE(std::abs(*a - *b), 1) << *a << " against " << *b;
}

// The same traffic at full and at low speed (J on D- for a low-speed
// device).
TEST(TimingSigrokOracle, PacketsFieldsAndEndsOfPacketAgreeWithSigrok)
{
    ASSERT_TRUE(std::filesystem::exists(kSigrokCli)) << "sigrok-cli is part of the development set-up";
    const struct
    {
        bool full;
        const char* rate;
        const char* signalling;
    } speeds[] = {{true, "180000000", "full-speed"}, {false, "22500000", "low-speed"}};
    for (const auto& speed : speeds) {
        SCOPED_TRACE(speed.signalling);
        CTimingBusScript bus(speed.full);
        bus.Idle(27);
        bus.Packet(CTimingBusScript::Sof(0x2A7));
        bus.Idle(10);
        bus.Packet(CTimingBusScript::Token(9, 5, 1));
        bus.Idle(3);
        bus.Packet(CTimingBusScript::DataPacket(11, {0x12, 0x34}));
        bus.Idle(3);
        bus.Packet(CTimingBusScript::Handshake(2));
        bus.Idle(10);
        bus.Packet(CTimingBusScript::Token(13, 0x7F, 0));
        bus.Idle(3);
        // Runs of ones that take stuffed bits.
        bus.Packet(CTimingBusScript::DataPacket(3, {0x80, 0x06, 0xFF, 0xFF, 0x00, 0x01, 0xFE, 0x7F}));
        bus.Idle(3);
        bus.Packet(CTimingBusScript::Handshake(10));
        bus.Idle(10);
        bus.Packet(CTimingBusScript::Token(1, 0x42, 0xF));
        bus.Idle(20);
        int packets = 0;
        sigrokAgreesWithTheExtraction(bus, speed.rate, speed.signalling, packets);
        EXPECT_EQ(packets, 8);
    }
}

} // namespace
