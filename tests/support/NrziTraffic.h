// Scripted traffic for the NRZI export's tests, and the outside check of
// its D+ and D- line files: sigrok-cli's usb_signalling and usb_packet
// decoders must read every packet back, with its CRC.
#pragma once

#include "support/CaptureBuilder.h"
#include "support/ChildProcess.h"
#include "support/NrziLineReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// Full-speed traffic with idle of 20 bit times before each packet: a SETUP
// with its data and ACK, an IN answered with data that needs stuffing, an
// OUT, SOFs.
inline void NrziFullSpeedTraffic(capture_test::CCaptureBuilder& b)
{
    b.SetGap(60, 100, 800);
    for (int i = 0; i < 6; ++i) {
        b.Sof(100 + i, capture_test::kFull);
        b.Transaction(capture_test::kSetup, 5, 0, capture_test::kData0, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00},
                      capture_test::kAck, capture_test::kFull);
        b.Transaction(capture_test::kIn, 5, 2, capture_test::kData1, {0xFF, 0xFF, 0x7E, 0x3F, static_cast<BYTE>(i)},
                      capture_test::kAck, capture_test::kFull);
        b.Transaction(capture_test::kOut, 5, 1, capture_test::kNak, capture_test::kFull);
    }
    b.Finish();
}

inline void NrziLowSpeedTraffic(capture_test::CCaptureBuilder& b)
{
    b.SetGap(60, 100, 800);
    b.Transaction(capture_test::kIn, 3, 1, capture_test::kData0, {0xFF, 0x01, 0xFE}, capture_test::kAck,
                  capture_test::kLow);
    b.Transaction(capture_test::kOut, 3, 1, capture_test::kData1, {0x55}, capture_test::kNak, capture_test::kLow);
    b.Finish();
}

// The wire bytes of the packets of a script's port 1, in order.
inline std::vector<std::vector<BYTE>> NrziWirePackets(const capture_test::CCaptureBuilder& script)
{
    std::vector<std::vector<BYTE>> wire;
    for (const auto& item : script.Items(1))
        if (!item.wire.empty())
            wire.push_back(item.wire);
    return wire;
}

// Hands the two line files, as written, to sigrok-cli (four samples a bit
// time) and expects every packet of wire in order: its PID, a token's
// address and endpoint, a SOF's frame number, a data packet's bytes and
// CRC16; no error. speed 1
// full, 2 low. Skips when sigrok-cli is not installed.
inline void ExpectSigrokReadsLineFiles(const std::string& dPlusFile, const std::string& dMinusFile, int speed,
                                       const std::vector<std::vector<BYTE>>& wire, const std::string& folder)
{
    const std::string sigrok = FindProgram("sigrok-cli");
    if (sigrok.empty())
        GTEST_SKIP() << "sigrok-cli is not installed (Debian package \"sigrok-cli\"): the outside check is skipped";
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string logic = folder + "/lines.logic";
    std::ofstream(logic, std::ios::binary) << NrziLogicSamples(NrziLevelsOf(read(dPlusFile), read(dMinusFile)));
    const char* signalling = speed == 2 ? "low-speed" : "full-speed";
    const char* rate = speed == 2 ? "6000000" : "48000000";
    std::string out;
    ASSERT_EQ(RunProgram({sigrok, "-I", std::string("binary:numchannels=2:samplerate=") + rate, "-i", logic, "-P",
                          std::string("usb_signalling:signalling=") + signalling + ":dp=0:dm=1,usb_packet", "-A",
                          "usb_packet"},
                         out),
              0)
        << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
    size_t at = 0;
    for (const auto& w : wire) {
        std::vector<std::string> expected;
        const BYTE pid = w[0];
        if (pid == capture_test::kSetup || pid == capture_test::kIn || pid == capture_test::kOut) {
            expected.push_back(pid == capture_test::kSetup ? "PID: SETUP" : pid == capture_test::kIn ? "PID: IN" : "PID: OUT");
            expected.push_back("Address: " + std::to_string(w[1] & 0x7F));
            expected.push_back("Endpoint: " + std::to_string(((w[1] >> 7) | (w[2] << 1)) & 0x0F));
        } else if (pid == capture_test::kData0 || pid == capture_test::kData1) {
            expected.push_back(pid == capture_test::kData0 ? "PID: DATA0" : "PID: DATA1");
            for (size_t i = 1; i + 2 < w.size(); ++i) {
                char text[32];
                std::snprintf(text, sizeof text, "Databyte: %02X", w[i]);
                expected.push_back(text);
            }
            char crc[32];
            std::snprintf(crc, sizeof crc, "CRC16: 0x%04X", capture_test::UsbCrc16(w.data() + 1, w.size() - 3));
            expected.push_back(crc);
        } else if (pid == capture_test::kSof) {
            expected.push_back("PID: SOF");
            expected.push_back("Frame: " + std::to_string(w[1] | ((w[2] & 0x07) << 8)));
        } else if (pid == capture_test::kAck || pid == capture_test::kNak) {
            expected.push_back(pid == capture_test::kAck ? "PID: ACK" : "PID: NAK");
        }
        for (const std::string& line : expected) {
            const size_t found = out.find(line, at);
            ASSERT_NE(found, std::string::npos) << signalling << ": " << line << " after " << at << "\n" << out;
            at = found + line.size();
        }
    }
}

} // namespace testsupport
