// CHAP frames: challenges, responses and results as fields, and their check.
#include "PppTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

PppBytes Text(const std::string& text, size_t repeat = 1)
{
    PppBytes out;
    for (size_t i = 0; i < repeat; ++i)
        out.insert(out.end(), text.begin(), text.end());
    return out;
}

// A Challenge or Response: Value size, value, name.
PppBytes ChapValue(BYTE code, BYTE id, const PppBytes& value, const PppBytes& name)
{
    PppBytes data = {static_cast<BYTE>(value.size())};
    data.insert(data.end(), value.begin(), value.end());
    data.insert(data.end(), name.begin(), name.end());
    return PppFrame(PppProtocolChap, PppControl(code, id, data));
}

PppBytes ChapResult(BYTE code, BYTE id, const PppBytes& message)
{
    return PppFrame(PppProtocolChap, PppControl(code, id, message));
}

struct ChapCase
{
    const char* name;
    PppBytes bytes;
    // The fields after the protocol number: id and width (the header's
    // values are checked apart).
    std::vector<std::pair<WORD, DWORD>> fields;
    std::vector<WORD> errors;
};

std::vector<ChapCase> ChapCases()
{
    const PppBytes lcp = PppFrame(PppProtocolLcp, PppControl(9, 1, {0, 0, 0, 0}));
    const std::pair<WORD, DWORD> code{PppChapCode, 8}, id{PppChapIdentifier, 8}, length{PppChapLength, 16},
        size{PppChapValueSize, 8};
    return {
        {"ChallengeWithName", ChapValue(1, 7, {0xDE, 0xAD, 0xBE, 0xEF}, Text("a")),
         {code, id, length, size, {PppChapValue, 32}, {PppChapName, 8}}, {}},
        {"ResponseOf16WithName", ChapValue(2, 7, PppBytes(16, 0x5A), Text("client")),
         {code, id, length, size, {PppChapValue, 128}, {PppChapName, 48}}, {}},
        // Without a name there is no Name field where the check wants one.
        {"ResponseWithoutNameLast", ChapValue(2, 1, {1, 2}, {}),
         {code, id, length, size, {PppChapValue, 16}}, {PppErrorMissingField}},
        {"ResponseWithoutNameThenLcp", Joined({ChapValue(2, 1, {1, 2}, {}), lcp}),
         {code, id, length, size, {PppChapValue, 16}}, {PppErrorOtherField}},
        {"SuccessWithoutMessage", ChapResult(3, 1, {}), {code, id, length}, {}},
        {"FailureOf40", ChapResult(4, 1, Text("0123456789", 4)),
         {code, id, length, {PppChapMessage, 320}}, {}},
        {"CodeFive", ChapResult(5, 1, {}), {code, id, length}, {PppErrorChapCode}},
        {"CodeZero", ChapResult(0, 1, {}), {code, id, length}, {PppErrorChapCode}},
        // Names and messages of 256 octets and more take their whole
        // length.
        {"NameOf300", ChapValue(1, 1, {1, 2, 3, 4}, Text("n", 300)),
         {code, id, length, size, {PppChapValue, 32}, {PppChapName, 2400}}, {}},
        {"MessageOf256", ChapResult(3, 1, Text("m", 256)), {code, id, length, {PppChapMessage, 2048}}, {}},
        // A Value size of 0 takes one octet all the same.
        {"ValueSizeZero", ChapValue(1, 1, {}, Text("ab")),
         {code, id, length, size, {PppChapValue, 8}, {PppChapName, 8}}, {PppErrorWidth}},
        // A frame cut after its Length: what is missing is missing.
        {"CutAfterLength", PppFrame(PppProtocolChap, {1, 1, 0, 20}), {code, id, length, {PppChapValueSize, 0}, {PppChapValue, 0},
                                                                       {PppChapName, 0}},
         {PppErrorWidth}},
        // No whole header: the data is not examined.
        {"OnlyCode", PppFrame(PppProtocolChap, {1}), {{PppUnexpectedField, 8}}, {PppErrorOtherField}},
    };
}

TEST(PppChap, FramesTheirFieldsAndChecks)
{
    for (const ChapCase& c : ChapCases()) {
        const auto packet = DecodePpp(c.bytes);
        const std::vector<PppField> fields = PppFields(*packet);
        ASSERT_GT(fields.size(), c.fields.size()) << c.name;
        EXPECT_EQ((PppField{PppHeader, 16, PppProtocolChap}), fields[0]) << c.name;
        for (size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(c.fields[i].first, fields[i + 1].id) << c.name << " field " << i + 2;
            EXPECT_EQ(c.fields[i].second, fields[i + 1].width) << c.name << " field " << i + 2;
        }
        if (c.fields.size() >= 3 && c.fields[2].first == PppChapLength) {
            EXPECT_EQ(c.bytes[2], fields[1].value) << c.name;
            EXPECT_EQ(c.bytes[3], fields[2].value) << c.name;
            EXPECT_EQ((c.bytes[4] << 8) | c.bytes[5], static_cast<int>(fields[3].value)) << c.name;
        }
        EXPECT_EQ(c.errors, PppErrors(*packet)) << c.name;
        EXPECT_EQ(PppMaskChap, packet->GetProtocolsMask() & ~PppMaskLcp) << c.name;
    }
}

TEST(PppChap, ValuesAndNamesHoldTheOctetsSent)
{
    const auto packet = DecodePpp(ChapValue(1, 7, {0x01, 0x02, 0x03, 0x04}, Text("ab")));
    const std::vector<PppField> fields = PppFields(*packet);
    ASSERT_EQ(7u, fields.size());
    EXPECT_EQ((PppField{PppChapValueSize, 8, 4}), fields[4]);
    // Numbers sent most significant octet first.
    EXPECT_EQ(0x01020304u, fields[5].value);
    EXPECT_EQ(0x6162u, fields[6].value);
    EXPECT_EQ(1, PppResult(ChapValue(1, 7, {0x01, 0x02, 0x03, 0x04}, Text("ab"))));
}

TEST(PppChap, CodesHaveTheirNames)
{
    const CAdvAnlzPPPSpec& spec = *CAdvAnlzPPPSpec::GetInstance();
    const char* kNames[] = {"", "Challenge", "Response", "Success", "Failure", ""};
    for (BYTE code = 0; code <= 5; ++code) {
        EXPECT_EQ(kNames[code], std::string(spec.GetFieldOptionName(PppChapCode, CAdvAnlzData(code, 8)).c_str()));
        EXPECT_EQ(kNames[code], std::string(spec.GetFieldOptionAbbr(PppChapCode, CAdvAnlzData(code, 8)).c_str()));
    }
}

} // namespace
