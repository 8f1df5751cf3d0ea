// The AT decoder on four threads at once, through the one spec: each packet
// is what the same text gives on one thread. The ThreadSanitizer build
// (OSTRELVA_SANITIZE_THREAD) runs it to find races on what the spec shares.
#include "AtTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kelvadectest;

// What a packet shows: names, counts, format, command list, and per field
// its id, position, length and name.
std::string Shown(const std::string& text)
{
    const CATCommandPacket packet{TextBytes(text)};
    std::string out = std::string(packet.GetRequestName().c_str()) + "|" + packet.GetResponseName().c_str() + "|" +
                      std::to_string(packet.GetNumberOfFields()) + "/" + std::to_string(packet.GetATPacketFormat()) +
                      "/" + std::to_string(packet.GetNumberOfPErrors());
    for (WORD entry : CommandList(packet))
        out += "," + std::to_string(entry);
    for (BYTE n = 1; n <= packet.GetNumberOfFields(); ++n) {
        const SSpecFieldAttr* attr = packet.GetFieldExtraAttr(n);
        out += ";" + std::to_string(attr->m_wFieldId) + "@" + std::to_string(attr->m_dwStartBit) + "+" +
               std::to_string(attr->m_dwLength) + " " + attr->m_strName.c_str();
    }
    return out;
}

TEST(AtThreads, FourThreadsDecodeAsOne)
{
    const std::vector<std::string> pieces = {"ATE0V1\r", "ATD5551234;\r", "\r\nOK\r\n", "\r\nCONNECT 9600\r\n",
                                             "AT+CGMI\r", "+++",          "A/",       "\r\nRING\r\n",
                                             "ATS0=1\r",  "hello",        "ATA\r",    "\r\nNO CARRIER\r\n"};
    // Texts of many lengths and mixes, so that the threads make new kept
    // copies while others look them up.
    std::vector<std::string> messages;
    for (size_t i = 0; i < 64; ++i) {
        std::string text;
        for (size_t k = 0; k <= i % 5; ++k)
            text += pieces[(i * 7 + k * 3) % pieces.size()];
        text += std::string(i % 9, static_cast<char>('0' + i % 10));
        messages.push_back(text);
    }

    constexpr int kThreads = 4;
    std::vector<std::vector<std::pair<size_t, std::string>>> shown(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (size_t j = 0; j < messages.size(); ++j) {
                const size_t i = (j * (2 * t + 1) + t * 13) % messages.size();
                shown[t].emplace_back(i, Shown(messages[i]));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(messages.size(), shown[t].size());
        for (const auto& [i, line] : shown[t])
            EXPECT_EQ(line, Shown(messages[i])) << "thread " << t << ", message " << i;
    }
}

} // namespace
