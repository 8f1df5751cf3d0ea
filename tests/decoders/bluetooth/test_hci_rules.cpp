// The rules every HCI packet keeps (HciPacketChecks.h), over inputs made to
// reach each path, over the inputs fuzzing the class decoders kept, and on
// four threads at once.
#include "HciPacketChecks.h"
#include "HciTestSupport.h"
#include "decoders/bluetooth/HCIEventTexts.h"
#include "decoders/bluetooth/HCITexts.h"

#include "support/DecodeOnThreads.h"
#include "support/KeptInputs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

TEST(HciRules, KeptEveryWayThroughTheReaders)
{
    std::vector<HciBytes> inputs;
    // Every type byte with every opcode group, whole and cut, of lengths
    // around each layout's fields.
    for (int type = 0; type < 6; ++type)
        for (int ogf : {0, 1, 2, 3, 4, 6, 7, 0x3F})
            for (int ocf : {0x00, 0x01, 0x02, 0x05, 0x08, 0x0D, 0x19, 0x1F, 0x3FF})
                for (size_t length : {1u, 2u, 3u, 4u, 9u, 17u, 40u}) {
                    const WORD opcode = static_cast<WORD>(ogf << 10 | ocf);
                    HciBytes input = {static_cast<BYTE>(type | (length % 8) << 3), static_cast<BYTE>(opcode),
                                      static_cast<BYTE>(opcode >> 8)};
                    for (size_t i = 0; i < length; ++i)
                        input.push_back(static_cast<BYTE>(i * 37 + length));
                    inputs.push_back(input);
                }
    // Reserved handles and lengths of 0.
    inputs.push_back({1, 0x00, 0x0F, 0x00, 0x00, 0xAA});
    inputs.push_back({3, 0xFF, 0x0F, 0x00, 0xAA});
    inputs.push_back({2, 0x01, 0x00, 0x00, 0x00, 0xAA, 0xBB});
    for (const HciBytes& input : inputs)
        ASSERT_EQ("", HciInputFault(input.data(), input.size())) << testing::PrintToString(input);
}

TEST(HciRules, EventsKeptEveryWayThroughTheirLayouts)
{
    // Every event code, and Command Complete and Command Status of every
    // group's opcodes, whole and cut, of lengths around each layout's fields
    // and counts.
    std::vector<HciBytes> inputs;
    for (int code = 0; code < 256; ++code)
        for (size_t length : {0u, 1u, 2u, 3u, 5u, 9u, 15u, 17u, 24u, 40u, 300u}) {
            HciBytes input = {static_cast<BYTE>(HCIEventPacket | (length % 8) << 3), static_cast<BYTE>(code),
                              static_cast<BYTE>(length)};
            for (size_t i = 0; i < length; ++i)
                input.push_back(static_cast<BYTE>(i == 0 ? length % 4 : i * 37 + code));
            inputs.push_back(input);
        }
    for (BYTE code : {BYTE{0x0E}, BYTE{0x0F}})
        for (int ogf : {0, 1, 2, 3, 4, 5, 6, 7, 0x3F})
            for (int ocf : {0x00, 0x01, 0x03, 0x09, 0x14, 0x25, 0x39, 0x3FF})
                for (size_t length : {1u, 2u, 3u, 4u, 6u, 12u, 260u}) {
                    const WORD opcode = static_cast<WORD>(ogf << 10 | ocf);
                    HciBytes input = {static_cast<BYTE>(HCIEventPacket | (length % 8) << 3), code, 0x00, 0x01};
                    if (code == 0x0F)
                        input.push_back(0x01);
                    input.insert(input.end(), {static_cast<BYTE>(opcode), static_cast<BYTE>(opcode >> 8)});
                    for (size_t i = 0; i < length; ++i)
                        input.push_back(static_cast<BYTE>(i * 13 + ocf));
                    inputs.push_back(input);
                }
    for (const HciBytes& input : inputs)
        ASSERT_EQ("", HciInputFault(input.data(), input.size())) << testing::PrintToString(input);
}

TEST(HciRules, TheFuzzedInputsKeptForTheClassDecodersDecodeWithinTheRules)
{
    const int inputs = testsupport::ForEachKeptInput(
        "class-decoder-regressions", [](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            EXPECT_EQ("", HciInputFault(bytes.data(), bytes.size())) << path.filename().string();
        });
    ASSERT_GT(inputs, 0) << "no kept inputs under OSTRELVA_TEST_DATA/class-decoder-regressions";
}

// What a packet shows: name, counts, OCF field, and per field its id,
// position, value and description.
std::string HciShownOnThread(const HciBytes& bytes)
{
    const auto type = static_cast<HCIPacketType>(bytes[0] % 5);
    CHCIPacket packet(HciByteArray(HciBytes(bytes.begin() + 1, bytes.end())), type);
    std::string out = std::string(packet.GetRequestName()) + "|" + std::to_string(packet.GetNumberOfRequestFields()) +
                      "|" + std::to_string(packet.GetOpCodeOCF());
    for (BYTE n = 1; n <= packet.GetNumberOfFields(); ++n) {
        CAdvAnlzData value;
        packet.GetFieldData(n, value);
        const SSpecFieldAttr* attr = packet.GetFieldExtraAttr(n);
        out += ";" + std::to_string(attr->m_wFieldId) + "@" + std::to_string(attr->m_dwStartBit) + "+" +
               std::to_string(attr->m_dwLength) + "=" + std::to_string(value.Cast64Bits()) + " " +
               attr->m_strDescription.c_str();
    }
    return out;
}

TEST(DecodingThreads, TheHciDecoderOnFourThreadsAtOnce)
{
    // Commands of every link control OCF and of other groups, data packets
    // of many lengths: the threads make new kept copies (the commands' own
    // descriptions among them) while others look them up.
    std::vector<HciBytes> messages;
    for (size_t i = 0; i < 96; ++i) {
        const WORD opcode = static_cast<WORD>((i % 3 == 0 ? 0x0C00 : 0x0400) | (i % 0x21));
        HciBytes m = {static_cast<BYTE>(i % 4), static_cast<BYTE>(opcode), static_cast<BYTE>(opcode >> 8),
                      static_cast<BYTE>(i)};
        for (size_t k = 0; k < i; ++k)
            m.push_back(static_cast<BYTE>(i * 7 + k));
        messages.push_back(m);
    }
    // The commands of groups 2 to 6, whose parameters carry descriptions of
    // their own.
    for (const SHCICommandGroup& group : HCICommandGroups())
        for (const SHCICommand& command : group.commands) {
            const WORD opcode = static_cast<WORD>(group.ogf << 10 | command.ocf);
            HciBytes m = {HCICommandPacket, static_cast<BYTE>(opcode), static_cast<BYTE>(opcode >> 8), 0x10};
            m.resize(m.size() + 16 + command.ocf % 5, 0x02);
            messages.push_back(m);
        }
    // Events of every code and a Command Complete of every command with
    // return parameters.
    for (int code = 0; code < 256; code += 3) {
        HciBytes m = {HCIEventPacket, static_cast<BYTE>(code), static_cast<BYTE>(code % 40)};
        m.resize(m.size() + code % 40, static_cast<BYTE>(code));
        messages.push_back(m);
    }
    for (const SHCIReturnGroup& group : HCIReturnParameterGroups())
        for (const SHCIReturnParameters& command : group.commands) {
            const WORD opcode = static_cast<WORD>(group.ogf << 10 | command.ocf);
            HciBytes m = {HCIEventPacket, 0x0E, 0x0C, 0x01, static_cast<BYTE>(opcode), static_cast<BYTE>(opcode >> 8)};
            m.resize(m.size() + 9, static_cast<BYTE>(command.ocf));
            messages.push_back(m);
        }
    const std::vector<std::function<std::string(const HciBytes&)>> decoders = {HciShownOnThread};
    testsupport::ExpectSameOnFourThreads(messages, decoders);
}

} // namespace
