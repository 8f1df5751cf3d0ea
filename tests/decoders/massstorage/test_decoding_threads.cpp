// The SCSI decoder decoding on four threads at once, through the same spec:
// each packet is what the same command gives on one thread. The
// ThreadSanitizer build (OSTRELVA_SANITIZE_THREAD) runs it to find races on
// what the spec shares.
#include "ScsiTestSupport.h"
#include "WrapperPacketChecks.h"
#include "decoders/massstorage/AtapiProtocolSpec.h"

#include "support/DecodeOnThreads.h"
#include "support/PacketShown.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;
using testsupport::PacketShown;


TEST(ScsiDecodingThreads, OnFourThreadsAtOnce)
{
    // Every command code the decoder reads and some it does not, with data
    // of many lengths, so that the threads make new kept copies while
    // others look them up.
    const BYTE codes[] = {0x00, 0x03, 0x08, 0x0A, 0x12, 0x15, 0x16, 0x17, 0x1A, 0x1C, 0x1D, 0x1E,
                          0x3B, 0x3C, 0x4C, 0x4D, 0x55, 0x56, 0x57, 0x5A, 0x5E, 0x5F, 0x83, 0x84,
                          0xA0, 0xA3, 0xA4, 0x28, 0xC0};
    std::vector<CByteArray> messages(96);
    for (size_t i = 0; i < messages.size(); ++i) {
        const BYTE code = codes[i % std::size(codes)];
        messages[i].Add(code);
        const size_t length = 5 + i;
        for (size_t k = 1; k < length; ++k)
            messages[i].Add(static_cast<BYTE>(k == 1 ? i % 5 : (i * 7 + k) % 41));
    }
    const std::vector<std::function<std::string(const CByteArray&)>> decoders = {PacketShown<CSCSIProtocolPacket>};
    testsupport::ExpectSameOnFourThreads(messages, decoders);
}


TEST(WrapperRbcDecodingThreads, OnFourThreadsAtOnce)
{
    // The RBC commands it reads, those it hands to the SCSI decoder (WRITE
    // BUFFER renaming a field among them), unknown codes and both wrapper
    // signatures, with data of many lengths.
    const BYTE codes[] = {0x04, 0x1B, 0x25, 0x28, 0x2A, 0x2F, 0x35, 0x3B, 0x12, 0x00, 0x5E, 0xA8, 0x55};
    std::vector<CByteArray> messages(104);
    for (size_t i = 0; i < messages.size(); ++i) {
        const BYTE code = codes[i % std::size(codes)];
        messages[i].Add(code);
        if (code == 0x55)
            for (BYTE b : {0x53, 0x42, i % 2 ? 0x43 : 0x53})
                messages[i].Add(b);
        const size_t length = 3 + i;
        for (size_t k = 1; k < length; ++k)
            messages[i].Add(static_cast<BYTE>((i * 7 + k) % 41));
    }
    const std::vector<std::function<std::string(const CByteArray&)>> decoders = {
        PacketShown<CRBCProtocolPacket>, PacketShown<CMassStorageBulkOnlyWrapperPacket>};
    testsupport::ExpectSameOnFourThreads(messages, decoders);
}

TEST(AtapiDecodingThreads, OnFourThreadsAtOnce)
{
    // Named commands, commands handed to the SCSI decoder on the same spec
    // and unknown codes, with data of many lengths.
    const BYTE codes[] = {0x28, 0x46, 0xA1, 0xAC, 0xBD, 0x25, 0x12, 0x1B, 0x2F, 0x03, 0x5A, 0x02, 0xC0, 0xBF};
    std::vector<CByteArray> messages(112);
    for (size_t i = 0; i < messages.size(); ++i) {
        messages[i].Add(codes[i % std::size(codes)]);
        for (size_t k = 1; k < 2 + i; ++k)
            messages[i].Add(static_cast<BYTE>((i * 5 + k) % 37));
    }
    const std::vector<std::function<std::string(const CByteArray&)>> decoders = {PacketShown<CATAPIPacket>};
    testsupport::ExpectSameOnFourThreads(messages, decoders);
}

// The recording, playback and control commands with their parameter lists
// and returned data: lengths and counts taken from the bytes.
TEST(AtapiDecodingThreads, RecordingAndControlCommandsOnFourThreads)
{
    const BYTE codes[] = {0x04, 0x25, 0x2A, 0x2E, 0x35, 0x45, 0x46, 0x47, 0x4A, 0x4B, 0x4E, 0x51, 0x53, 0x54,
                          0x5B, 0x5D, 0xA1, 0xA2, 0xA3, 0xA5, 0xA7, 0xAC, 0xB6, 0xB9, 0xBA, 0xBD, 0xBE, 0xBF};
    std::vector<CByteArray> messages(168);
    for (size_t i = 0; i < messages.size(); ++i) {
        messages[i].Add(codes[i % std::size(codes)]);
        for (size_t k = 1; k < 4 + 3 * i; ++k)
            messages[i].Add(static_cast<BYTE>(k % 7 == 0 ? 0xFF : (i * 3 + k) % 23));
    }
    const std::vector<std::function<std::string(const CByteArray&)>> decoders = {PacketShown<CATAPIPacket>};
    testsupport::ExpectSameOnFourThreads(messages, decoders);
}

// The readers of the disc structures (capacities, sub-channel, TOC, track
// information, keys, medium, DVD structures), with each selector value they
// know and data of many lengths: the threads keep new copies of fields cut
// at every length while others look them up.
TEST(AtapiDecodingThreads, DiscReadersOnFourThreadsAtOnce)
{
    struct Selected
    {
        BYTE code;
        size_t at;  // the byte of the selector, 0: none
        std::vector<BYTE> values;
    };
    const Selected commands[] = {
        {0x23, 0, {0}},
        {0x42, 3, {0, 1, 2, 3, 9}},
        {0x43, 2, {0, 1, 2, 3, 4, 5, 7}},
        {0x52, 0, {0}},
        {0xA4, 10, {0x00, 0x41, 0x82, 0xC4, 0x05, 0x08, 0x3F}},
        {0xA6, 0, {0}},
        {0xAD, 7, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x0C, 0x0D, 0x0E, 0x0F, 0x30, 0xFF}},
    };
    std::vector<std::vector<BYTE>> bytes;
    for (const Selected& c : commands) {
        for (BYTE value : c.values) {
            for (size_t length : {size_t{5}, size_t{14}, size_t{40}, size_t{70}}) {
                std::vector<BYTE> message = {c.code};
                for (size_t k = 1; k < length + bytes.size() % 5; ++k)
                    message.push_back(static_cast<BYTE>(k == c.at ? value : (k * 29 + bytes.size()) % 251));
                // Sub-channel: SUBQ set in every other message.
                if (c.code == 0x42 && message.size() > 2)
                    message[2] = static_cast<BYTE>(bytes.size() % 2 ? 0x40 : 0);
                bytes.push_back(message);
            }
        }
    }
    std::vector<CByteArray> messages(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        for (BYTE b : bytes[i])
            messages[i].Add(b);
    const std::vector<std::function<std::string(const CByteArray&)>> decoders = {PacketShown<CATAPIPacket>};
    testsupport::ExpectSameOnFourThreads(messages, decoders);
}

} // namespace
