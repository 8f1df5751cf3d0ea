// Compiled exerciser programs checked by outside decoders: the lower lane
// drawn as D+/D- samples (five a bit) and decoded by sigrok-cli's USB
// signalling and packet decoders; the upper lane's packets as a link-type
// 288 capture dissected by tshark. Each skips, saying why, without its tool.
#include "app/exerciser/ExrCompiler.h"
#include "support/ChildProcess.h"
#include "support/LinkPcap.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"
#include "tests/app/exerciser/ExrCompileFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using exrtest::CompiledProgram;
using P = CUSBPacket;


// SETUP to address 5 with a GET_DESCRIPTOR request, OUT to endpoint 2 with
// bytes that need stuffing, an SOF.
void WriteProgram(CompiledProgram& p)
{
    CUSBTransaction* setup = p.NewTransaction(0);
    p.Packet(setup, P::PidSetup, true, 5, 0);
    p.Data(setup, P::PidData0, true, "8006000100004000");
    p.Packet(setup, P::PidAck, false);
    CUSBTransaction* out = p.NewTransaction(1);
    p.Packet(out, P::PidOut, true, 5, 2);
    p.Data(out, P::PidData1, true, "FFFFFF01");
    p.Packet(out, P::PidAck, false);
    P* sof = p.Packet(p.NewTransaction(20), P::PidSof, true);
    sof->SetFieldValue(P::FieldFrame, 0x710);
    p.builder.SetTokenCRC5(sof);
}

TEST(ExrOutside, LowerLaneDecodesInSigrok)
{
    const std::string sigrok = testsupport::FindProgram("sigrok-cli");
    if (sigrok.empty())
        GTEST_SKIP() << "sigrok-cli is not installed";
    for (BYTE speed : {1, 2}) {
        CompiledProgram p(speed);
        WriteProgram(p);
        CExrCompiler compiler(&p.image, &p.list, &p.program, nullptr, FALSE);
        ASSERT_TRUE(compiler.Compile());
        // Every record's symbols after an idle J; J is D+ high at full
        // speed and D- high at low speed.
        std::string samples;
        const BYTE j = speed == 1 ? 1 : 2;
        const BYTE k = speed == 1 ? 2 : 1;
        for (const exrmem::FsRecord& record : exrmem::ParseLower(p.Lower(), 3, 3)) {
            if (record.symbols.empty())
                continue;
            samples.append(40, static_cast<char>(j));
            for (int s : record.symbols)
                samples.push_back(static_cast<char>(s == exrmem::J ? j : s == exrmem::K ? k : 0));
        }
        samples.append(40, static_cast<char>(j));
        testsupport::TempFolder temp;
        const std::string file = temp.Write("lines.bin", samples);
        std::string out;
        const std::string rate = speed == 1 ? "60000000" : "7500000";
        const std::string signalling = speed == 1 ? "full-speed" : "low-speed";
        ASSERT_EQ(testsupport::RunProgram({sigrok, "-I", "binary:numchannels=2:samplerate=" + rate, "-i", file,
                                           "-P", "usb_signalling:signalling=" + signalling + ":dp=0:dm=1,usb_packet",
                                           "-A", "usb_packet"},
                                          out),
                  0);
        // The decoder names a CRC that does not match ("CRC5 ERROR").
        const char* expected[] = {"SETUP ADDR 5 EP 0", "DATA0 [ 80 06 00 01 00 00 40 00 ]", "OUT ADDR 5 EP 2",
                                  "DATA1 [ FF FF FF 01 ]", "SOF 1808"};
        for (const char* text : expected)
            EXPECT_NE(out.find(text), std::string::npos) << text << " at speed " << int(speed) << "\n" << out;
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
        EXPECT_EQ(out.find("error"), std::string::npos) << out;
    }
}

TEST(ExrOutside, UpperLaneDissectsInTshark)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed";
    CompiledProgram p(0);
    WriteProgram(p);
    CExrCompiler compiler(&p.image, &p.list, &p.program, nullptr, FALSE);
    ASSERT_TRUE(compiler.Compile());
    // Each packet of the upper lane: the data words after its header (and
    // time words), the first four bytes the sync.
    const std::vector<uint16_t> upper = p.Upper();
    testsupport::LinkPcapWriter pcap(288);
    for (size_t i = 1; i < upper.size();) {
        const uint16_t header = upper[i] & 0x3FFF;
        if (!exrmem::IsHeader(header) || header == 0x3E01 || exrmem::HeaderDir(header)) {
            ++i;
            continue;
        }
        i += exrmem::HeaderType(header) == 0 ? 4 : 1;
        testsupport::LinkBytes bytes;
        while (i < upper.size() && !exrmem::IsHeader(upper[i] & 0x3FFF) && (upper[i] & 0x1000) == 0) {
            bytes.push_back(static_cast<uint8_t>(upper[i] & 0xFF));
            ++i;
        }
        // A zero word after an odd count of bytes (every packet here has
        // one), then the sync's four bytes.
        ASSERT_GE(bytes.size(), 6u);
        if (bytes.size() % 2 == 0 && bytes.back() == 0)
            bytes.pop_back();
        bytes.erase(bytes.begin(), bytes.begin() + 4);
        pcap.Packet(bytes);
    }
    testsupport::TempFolder temp;
    const std::string file = temp.Path("upper.pcap");
    ASSERT_TRUE(pcap.Save(file));
    const auto packets = testsupport::DissectPdml(tshark, file);
    ASSERT_EQ(packets.size(), 5u);
    std::string all;
    for (const auto& packet : packets)
        for (const auto& [name, values] : packet)
            all += name + "=" + values.front().show + "\n";
    EXPECT_EQ(testsupport::PdmlShow(packets[0], "usbll.pid"), "0x2d") << all;
    EXPECT_EQ(testsupport::PdmlShow(packets[0], "usbll.device_addr"), "5") << all;
    EXPECT_EQ(testsupport::PdmlShow(packets[1], "usbll.pid"), "0xc3") << all;
    EXPECT_EQ(testsupport::PdmlShow(packets[1], "usbll.crc16.status"), "1") << all;
    EXPECT_EQ(testsupport::PdmlShow(packets[2], "usbll.endp"), "2") << all;
    EXPECT_EQ(testsupport::PdmlShow(packets[3], "usbll.crc16.status"), "1") << all;
    EXPECT_EQ(testsupport::PdmlShow(packets[4], "usbll.frame_num"), "1808") << all;
    EXPECT_EQ(testsupport::PdmlShow(packets[4], "usbll.crc5.status"), "1") << all;
}

} // namespace
