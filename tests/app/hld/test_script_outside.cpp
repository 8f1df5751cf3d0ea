// The script interpreter held against tshark: the same traffic written as
// a usbmon capture, one URB per transaction, and as transfers for the
// interpreter. The data tshark shows for the URBs of each message, joined in
// order, must be the bytes the engine received; the setup fields tshark
// reads decide which control transfers a class-request script decodes.
// Without tshark the check is skipped.
#include "ScriptCaptures.h"

#include "support/ChildProcess.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace hldtest;
using testsupport::PdmlPacket;

// Brings tshark's colon-separated bytes into the form of SDecoded::bytes, so the two can be
// compared as text: "d0:0a" becomes "D0 0A".
std::string CapturedData(const PdmlPacket& frame)
{
    std::string data = testsupport::PdmlShow(frame, "usb.capdata");
    std::replace(data.begin(), data.end(), ':', ' ');
    // The lambda takes an unsigned char because std::toupper is undefined for negative values.
    std::transform(data.begin(), data.end(), data.begin(), [](unsigned char c) { return std::toupper(c); });
    return data;
}

// Empty parts are skipped so that they leave no doubled space: "28", "" and "53 02" join to "28 53
// 02".
std::string Joined(const std::vector<std::string>& parts)
{
    std::string all;
    for (const std::string& p : parts)
        if (!p.empty())
            all += (all.empty() ? "" : " ") + p;
    return all;
}

TEST(ScriptOutside, TsharkDataOfEachMessageIsWhatTheEngineReceives)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the script "
                        "interpreter is skipped";
    struct SStep
    {
        int message;  // the message the transaction belongs to
        int endpoint;
        bool in;
        ByteVector data;
    };
    // Message 0 splits its command (8 + 3 bytes) and its data (8 + 1) over two transactions each,
    // message 1 has no data stage, and message 2 has a command of one byte. With their two status
    // bytes they come to 22, 4 and 5 bytes.
    const std::vector<SStep> steps = {
        {0, 1, false, {0x28, 1, 2, 3, 4, 5, 6, 7}},
        {0, 1, false, {0x2A, 9, 9}},
        {0, 2, true, {0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7}},
        {0, 2, true, {0xE0}},
        {0, 3, true, {0x53, 0x00}},
        {1, 1, false, {0x2A, 0x10}},
        {1, 3, true, {0x53, 0x01}},
        {2, 1, false, {0x28}},
        {2, 2, true, {0xAA, 0xBB}},
        {2, 3, true, {0x53, 0x02}},
    };
    testsupport::UsbmonPcapWriter writer;
    CScriptTrace t;
    std::map<int, std::vector<int>> framesOf;
    std::map<int, int> firstTransferOf;
    for (const SStep& s : steps) {
        // Bit 7 of the endpoint address marks IN, so IN endpoint 2 is written as 0x82.
        const int frame = writer.BulkTransfer(CScriptTrace::kDevice, static_cast<uint8_t>(s.endpoint | (s.in ? 0x80 : 0)),
                                              testsupport::UsbBytes(s.data.begin(), s.data.end()));
        // The returned number is that of the transfer's first frame; IN data shows only in the
        // completion, one frame later.
        framesOf[s.message].push_back(frame + (s.in ? 1 : 0));
        // Count() is read before Add, so it is the index of the transfer about to be added, and
        // emplace keeps only the first one of a message: 0, 5 and 7 for the three messages.
        firstTransferOf.emplace(s.message, t.trace.Count());
        t.trace.Add(s.in ? BulkIn(s.endpoint, s.data) : BulkOut(s.endpoint, s.data));
    }
    const std::string pcap = t.Folder().Path("script.pcap");
    ASSERT_TRUE(writer.Save(pcap));
    const std::vector<PdmlPacket> packets = testsupport::DissectPdml(tshark, pcap);
    // Frames are looked up by number below, so tshark must show exactly as many as were written.
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size());

    t.Assign(StagedScript(kBulkEndpoints, "  ProtocolCommand = CmdOut MCS = 16\n  ProtocolData = DataIn\n"
                                          "  ProtocolStatus = StatIn\n"));
    const std::vector<SDecoded> decoded = t.DecodeAll();
    ASSERT_EQ(decoded.size(), framesOf.size());
    for (const SDecoded& d : decoded) {
        // A decoded message is recognised by the transfer it starts at. It stays -1 when no
        // message starts there, and the assertion then stops before framesOf[-1] would add an
        // empty entry.
        int message = -1;
        for (const auto& [m, first] : firstTransferOf)
            if (first == d.transfer)
                message = m;
        ASSERT_GE(message, 0) << d;
        std::vector<std::string> parts;
        for (int frame : framesOf[message])
            parts.push_back(CapturedData(packets[static_cast<size_t>(frame - 1)]));
        EXPECT_EQ(d.bytes, Joined(parts)) << "message " << message;
    }
}

TEST(ScriptOutside, TsharkSetupFieldsDecideWhichControlTransfersDecode)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the script "
                        "interpreter is skipped";
    // The types are 1, 2, 1, 0 and 1, so setups 0, 2 and 4 are expected. Their request numbers are
    // 9, 1 and 0x0B: the type alone decides here, although the script names request 9.
    const std::vector<ByteVector> setups = {
        {0x21, 0x09, 0x00, 0x02, 0x00, 0x00, 0x02, 0x00},  // class, interface
        {0x41, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00},  // vendor
        {0xA1, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00},  // class, device to host
        {0x00, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00},  // standard SET_CONFIGURATION
        {0x22, 0x0B, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00},  // class, endpoint
    };
    testsupport::UsbmonPcapWriter writer;
    CScriptTrace t;
    std::vector<int> frames;
    for (const ByteVector& setup : setups) {
        // Byte 6 is the low byte of wLength. The data is two bytes where it says 2 and empty where
        // it says 0, so setup and data agree.
        const ByteVector data = setup[6] ? ByteVector{0x2A, setup[1]} : ByteVector{};
        frames.push_back(writer.ControlTransfer(CScriptTrace::kDevice, testsupport::UsbBytes(setup.begin(), setup.end()),
                                                testsupport::UsbBytes(data.begin(), data.end())));
        // One transfer is added per setup, so a transfer's index is also its setup's index.
        t.trace.Add(Control(CScriptTrace::kDevice, setup, data));
    }
    const std::string pcap = t.Folder().Path("control.pcap");
    ASSERT_TRUE(writer.Save(pcap));
    const std::vector<PdmlPacket> packets = testsupport::DissectPdml(tshark, pcap);
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size());

    t.Assign(StagedScript("  USBControlTransfer { ControlType = Class ControlRequest = 9 }\n",
                          "  ProtocolCommand = USBControlTransfer\n"));
    const std::vector<SDecoded> decoded = t.DecodeAll();
    std::vector<int> expected;
    for (size_t i = 0; i < setups.size(); ++i) {
        const PdmlPacket& frame = packets[static_cast<size_t>(frames[i] - 1)];
        const std::string type = testsupport::PdmlShow(frame, "usb.bmRequestType.type");
        // std::stoul throws on an empty text, so a missing field is reported here with its setup's
        // index.
        ASSERT_FALSE(type.empty()) << i;
        // Type 1 is class, bits 5 and 6 of bmRequestType: 0xA1 gives 1, 0x41 gives 2.
        if (std::stoul(type, nullptr, 0) == 1)
            expected.push_back(static_cast<int>(i));
    }
    std::vector<int> got;
    for (const SDecoded& d : decoded)
        got.push_back(d.transfer);
    EXPECT_EQ(got, expected);
    // Fixes the count as well, so that two empty lists cannot pass as agreement.
    EXPECT_EQ(expected.size(), 3u);
}

} // namespace
