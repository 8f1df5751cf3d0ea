// The HDLC-like framing decoder on octet-stuffed and bit-stuffed framing:
// the fields of each frame, what comes before the first flag and after the
// last, the escapes, the FCS as sent, and the codes the check records.
#include "HdlcTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kelvadectest;

struct HdlcCase
{
    const char* name;
    const char* hex;
    std::vector<HdlcField> fields;
    std::vector<WORD> errors;
};

void PrintTo(const HdlcCase& c, std::ostream* os)
{
    *os << c.hex;
}

class HdlcOctetFrames : public testing::TestWithParam<HdlcCase>
{
};

TEST_P(HdlcOctetFrames, DecodeAndCheck)
{
    const HdlcCase& c = GetParam();
    int result = -1;
    const auto packet = DecodeHdlc(ObexBits(c.hex), HdlcOctetStuffed, &result);
    EXPECT_EQ(c.fields, HdlcFields(*packet));
    EXPECT_EQ(c.errors, ObexErrors(*packet));
    EXPECT_EQ(c.errors.empty() ? 1 : 0, result);
}

const HdlcCase kOctetCases[] = {
    {"Frame", "7E FF 03 C0 21 01 01 00 04 12 34 7E",
     {Flag(), Address(), Control(), Info("C0 21 01 01 00 04"), Fcs("12 34"), Flag()}, {}},
    {"EscapedControl", "7E FF 7D 23 C0 21 12 34 7E", {Flag(), Address(), Control(), Info("C0 21"), Fcs("12 34"), Flag()},
     {}},
    // An escaped flag or escape is data: it neither ends the frame nor
    // escapes the next octet.
    {"EscapedFlagAndEscape", "7E FF 03 7D 5E 7D 5D 41 12 34 7E",
     {Flag(), Address(), Control(), Info("7E 7D 41"), Fcs("12 34"), Flag()}, {}},
    {"EscapedFcs", "7E FF 03 C0 21 7D 5E 7D 31 7E", {Flag(), Address(), Control(), Info("C0 21"), Fcs("7E 11"), Flag()},
     {}},
    {"DataBeforeTheFirstFlag", "41 42 7E FF 03 C0 21 12 34 7E",
     {Before("41 42"), Flag(), Address(), Control(), Info("C0 21"), Fcs("12 34"), Flag()}, {}},
    {"NoAddressAndControl", "7E C0 21 01 12 34 7E", {Flag(), Info("C0 21 01"), Fcs("12 34"), Flag()}, {}},
    {"BackToBackFlags", "7E 7E FF 03 C0 21 12 34 7E",
     {Flag(), Flag(), Address(), Control(), Info("C0 21"), Fcs("12 34"), Flag()}, {}},
    {"OneOctetBetweenFlags", "7E 05 7E", {Flag(), Info("05"), Flag()}, {HdlcErrorNoFcs}},
    {"NoClosingFlag", "7E FF 03 C0 21 01 12 34", {Flag(), Address(), Control(), Info("C0 21 01"), Fcs("12 34")}, {}},
    {"NoClosingFlagTwoOctets", "7E FF 03 12 34", {Flag(), Address(), Control(), Fcs("12 34")}, {}},
    {"NoClosingFlagOneOctet", "7E FF 03 12", {Flag(), Address(), Control(), Info("12")}, {HdlcErrorNoFcs}},
    {"FlagAlone", "7E", {Flag()}, {HdlcErrorLastField, HdlcErrorNoFcs}},
    {"AddressLast", "7E FF", {Flag(), Address()}, {HdlcErrorLastField, HdlcErrorNoFcs}},
    // A control of 0x00 is no control: the octets from it on are
    // information.
    {"Control00", "7E FF 00 C0 21 12 34 7E", {Flag(), Address(), Info("00 C0 21"), Fcs("12 34"), Flag()},
     {HdlcErrorOtherField, HdlcErrorFieldLength}},
    {"NoFlag", "41 42 43", {Info("41 42 43")}, {HdlcErrorNoFlag, HdlcErrorNoFcs}},
    {"Empty", "", {}, {HdlcErrorNoFlag, HdlcErrorNoFcs}},
    // An octet-stuffed frame is never bit de-stuffed: 0x1F and 0x3E hold
    // five 1 bits and a 0.
    {"FiveOnesInData", "7E FF 03 1F 3E F8 12 34 7E",
     {Flag(), Address(), Control(), Info("1F 3E F8"), Fcs("12 34"), Flag()}, {}},
    {"EscapeLast", "7E FF 03 41 42 7D", {Flag(), Address(), Control(), Info("41"), Fcs("42 7D")}, {}},
    {"TwoFramesShareAFlag", "7E FF 03 C0 21 12 34 7E FF 03 80 21 56 78 7E",
     {Flag(), Address(), Control(), Info("C0 21"), Fcs("12 34"), Flag(), Address(), Control(), Info("80 21"),
      Fcs("56 78"), Flag()},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Hdlc, HdlcOctetFrames, testing::ValuesIn(kOctetCases),
                         [](const testing::TestParamInfo<HdlcCase>& info) { return std::string(info.param.name); });

TEST(HdlcFraming, FcsOfRfc1662)
{
    const std::string check = "123456789";
    EXPECT_EQ(0x906E, Fcs16(Octets(check.begin(), check.end())));
    // The FCS over a frame and its own FCS leaves the good residue.
    const Octets frame = WithFcs({0xFF, 0x03, 0xC0, 0x21, 0x01, 0x01, 0x00, 0x04});
    uint16_t fcs = 0xFFFF;
    for (uint8_t octet : frame) {
        fcs ^= octet;
        for (int bit = 0; bit < 8; ++bit)
            fcs = static_cast<uint16_t>(fcs & 1 ? (fcs >> 1) ^ 0x8408 : fcs >> 1);
    }
    EXPECT_EQ(0xF0B8, fcs);
}

TEST(HdlcFraming, StuffingInsertsAZeroAfterFiveOnes)
{
    EXPECT_EQ((Bits{1, 1, 1, 1, 1, 0}), Stuffed({1, 1, 1, 1, 1}));
    EXPECT_EQ((Bits{0, 1, 1, 1, 1, 1, 0, 1, 0}), Stuffed({0, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ((Bits{1, 1, 1, 1, 0}), Stuffed({1, 1, 1, 1, 0}));
}

// Bit-stuffed framing: the flags found wherever they lie, a 0 after five
// 1 bits removed, nothing un-escaped.
TEST(HdlcBitStuffed, FramesOfStuffedBits)
{
    const Octets first = WithFcs({0xFF, 0x03, 0xC0, 0x21, 0x01, 0x01, 0x00, 0x04});
    const Octets second = WithFcs({0xFF, 0x03, 0x7D, 0x7E, 0x3F, 0xFF, 0x1F});
    const Bits stuffed = BitStuffedFrames({first, second});
    // FF and 3F need stuffing: the frames do not end on octets.
    ASSERT_NE(0u, stuffed.size() % 8);
    int result = -1;
    const auto packet = DecodeHdlc(DataOfBits(stuffed), HdlcBitStuffed, &result);
    const auto hex = [](const Octets& o, size_t from, size_t to) {
        CByteArray a;
        for (size_t i = from; i < to; ++i)
            a.Add(o[i]);
        return HexOf(CAdvAnlzData(a));
    };
    EXPECT_EQ((std::vector<HdlcField>{Flag(), Address(), Control(), Info(hex(first, 2, first.size() - 2)),
                                      Fcs(hex(first, first.size() - 2, first.size())), Flag(), Address(), Control(),
                                      Info(hex(second, 2, second.size() - 2)),
                                      Fcs(hex(second, second.size() - 2, second.size())), Flag()}),
              HdlcFields(*packet));
    EXPECT_EQ(1, result);

    // The octet-stuffed reading of the same bits un-escapes and finds no
    // such frames.
    const auto octets = DecodeHdlc(DataOfBits(stuffed), HdlcOctetStuffed);
    EXPECT_NE(HdlcFields(*packet), HdlcFields(*octets));
}

// Every octet value, runs of 1 bits across octets among them, comes back
// from its stuffed bits wherever they start; a frame is taken eight bits at
// a time where no 0 follows five 1 bits and bit by bit elsewhere.
TEST(HdlcBitStuffed, EveryOctetComesBackAtEveryBitOffset)
{
    Octets body = {0xFF, 0x03};
    for (int v = 0; v < 256; ++v)
        body.push_back(static_cast<uint8_t>(v));
    for (uint8_t v : {0xFF, 0xFF, 0x7E, 0x7E, 0x3F, 0xF8, 0x1F, 0xFC, 0x0F, 0xF0, 0x7C, 0x3E})
        body.push_back(v);
    const Octets frame = WithFcs(body);
    const auto hex = [&](size_t from, size_t to) {
        CByteArray a;
        for (size_t i = from; i < to; ++i)
            a.Add(frame[i]);
        return HexOf(CAdvAnlzData(a));
    };
    const std::vector<HdlcField> expected = {Flag(), Address(), Control(), Info(hex(2, frame.size() - 2)),
                                             Fcs(hex(frame.size() - 2, frame.size())), Flag()};
    const Bits stuffed = BitStuffedFrames({frame});
    for (size_t offset = 0; offset < 8; ++offset) {
        Bits bits(offset, 0);
        bits.insert(bits.end(), stuffed.begin(), stuffed.end());
        int result = -1;
        const auto packet = DecodeHdlc(DataOfBits(bits), HdlcBitStuffed, &result);
        std::vector<HdlcField> fields = HdlcFields(*packet);
        if (offset > 0 && !fields.empty())
            fields.erase(fields.begin());  // the bits before the first flag
        EXPECT_EQ(expected, fields) << offset;
        EXPECT_EQ(1, result) << offset;
    }
}

TEST(HdlcBitStuffed, TheBitsOfTheExamples)
{
    // In a frame, 1 1 1 1 1 0 loses its 0; 0 1 1 1 1 1 1 0 is a flag, kept
    // whole.
    Bits bits = BitsOf(Octets{0x7E});
    for (uint8_t b : {1, 1, 1, 1, 1, 0, 0, 0, 0})
        bits.push_back(b);
    const Bits flag = BitsOf(Octets{0x7E});
    bits.insert(bits.end(), flag.begin(), flag.end());
    const auto packet = DecodeHdlc(DataOfBits(bits), HdlcBitStuffed);
    EXPECT_EQ((std::vector<HdlcField>{Flag(), Info("1F"), Flag()}), HdlcFields(*packet));

    // Data before the first flag stays as it is, whatever its bits; a flag
    // need not start on an octet.
    Bits before = {1, 1, 1, 1, 1, 0, 1};
    before.insert(before.end(), flag.begin(), flag.end());
    const auto shifted = DecodeHdlc(DataOfBits(before), HdlcBitStuffed);
    const std::vector<HdlcField> expected = {{HdlcData, "5F"}, Flag()};
    EXPECT_EQ(expected, HdlcFields(*shifted));
    EXPECT_EQ(7u, shifted->GetFieldLength(1));
}

TEST(HdlcBitStuffed, FlagsThatShareTheirZerosLengthenTheFrames)
{
    // 0 1111110 1111110 ...: each flag of seven bits becomes eight, and a
    // bit or two between flags an octet of its own.
    Bits bits = {0};
    for (int i = 0; i < 150; ++i)
        for (uint8_t b : {1, 1, 1, 1, 1, 1, 0})
            bits.push_back(b);
    const auto shared = DecodeHdlc(DataOfBits(bits), HdlcBitStuffed);
    ASSERT_EQ(150, shared->GetNumberOfFields());
    for (int n = 1; n <= 150; ++n)
        EXPECT_EQ(Flag(), HdlcFields(*shared)[static_cast<size_t>(n - 1)]);

    Bits apart;
    for (int i = 0; i < 100; ++i)
        for (uint8_t b : {1, 0, 0, 1, 1, 1, 1, 1, 1, 0})
            apart.push_back(b);
    const auto between = DecodeHdlc(DataOfBits(apart), HdlcBitStuffed);
    ASSERT_EQ(200, between->GetNumberOfFields());
    EXPECT_EQ((HdlcField{HdlcData, "01"}), HdlcFields(*between)[0]);
    EXPECT_EQ(2u, between->GetFieldLength(1));
    EXPECT_EQ(Flag(), HdlcFields(*between)[1]);
    EXPECT_EQ(Info("01"), HdlcFields(*between)[2]);
}

TEST(HdlcBitStuffed, EscapesAreData)
{
    const Octets frame = WithFcs({0xFF, 0x03, 0x7D, 0x5E, 0x41});
    const auto packet = DecodeHdlc(DataOfBits(BitStuffedFrames({frame})), HdlcBitStuffed);
    ASSERT_EQ(6, packet->GetNumberOfFields());
    EXPECT_EQ(Info("7D 5E 41"), HdlcFields(*packet)[3]);
}

// A decoding depends on nothing before it: a run of 1 bits at the end of
// one decoding is not carried into the next, whichever framing either
// reads.
TEST(HdlcDecoding, DecodingAgainShowsNothingOfTheLastDecoding)
{
    // Five 1 bits at the end, and data whose first bits are 1 0: counted
    // on, they would make a flag.
    Bits ones = BitsOf(Octets{0x7E});
    for (int i = 0; i < 5; ++i)
        ones.push_back(1);
    const std::vector<CAdvAnlzData> inputs = {
        DataOfBits(ones),
        DataOfOctets({0x05, 0x41, 0x7E}),
        DataOfBits(BitStuffedFrames({WithFcs({0xFF, 0x03, 0x01, 0x3E})})),
        ObexBits("7E FF 03 1F 3E 12 34 7E"),
        ObexBits("41 7E 05 7E 7D"),
        CAdvAnlzData(),
    };
    CProtocolPacket reused;
    CAdvAnlzHDLCSpec& spec = *CAdvAnlzHDLCSpec::GetInstance();
    for (const CAdvAnlzData& first : inputs) {
        for (const CAdvAnlzData& second : inputs) {
            for (int framing : {HdlcOctetStuffed, HdlcBitStuffed}) {
                spec.InterpretPacketData(first, reused, HdlcBitStuffed);
                const int result = spec.InterpretPacketData(second, reused, framing);
                int fresh = -1;
                const auto alone = DecodeHdlc(second, framing, &fresh);
                EXPECT_EQ(HdlcFields(*alone), HdlcFields(reused));
                EXPECT_EQ(ObexErrors(*alone), ObexErrors(reused));
                EXPECT_EQ(fresh, result);
            }
        }
    }
}

TEST(HdlcDecoding, TheLastFieldAPacketHoldsTakesTheRest)
{
    // 300 flags, and a frame of 5000 escaped flags.
    std::string flags;
    for (int i = 0; i < 300; ++i)
        flags += "7E ";
    const auto packet = DecodeHdlc(ObexBits(flags), HdlcOctetStuffed);
    ASSERT_EQ(CAdvAnlzPacket::MaxFields, packet->GetNumberOfFields());
    EXPECT_EQ(HdlcInformation, packet->CProtocolPacket::GetFieldId(254));
    EXPECT_EQ(47u * 8u, packet->GetFieldLength(254));

    std::string escapes = "7E FF 03";
    for (int i = 0; i < 5000; ++i)
        escapes += " 7D 5E";
    const auto escaped = DecodeHdlc(ObexBits(escapes + " 7E"), HdlcOctetStuffed);
    ASSERT_EQ(6, escaped->GetNumberOfFields());
    EXPECT_EQ(4998u * 8u, escaped->GetFieldLength(4));

    // Frames of bit-stuffed framing, 100 of them.
    const std::vector<Octets> frames(100, WithFcs({0xFF, 0x03, 0xC0, 0x21}));
    const auto many = DecodeHdlc(DataOfBits(BitStuffedFrames(frames)), HdlcBitStuffed);
    ASSERT_EQ(CAdvAnlzPacket::MaxFields, many->GetNumberOfFields());
    EXPECT_EQ(HdlcInformation, many->CProtocolPacket::GetFieldId(254));
}

} // namespace
