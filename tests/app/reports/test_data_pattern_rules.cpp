// What the four data pattern generators put into a block: counter bytes,
// a defined pattern repeated, random bytes and a walking bit; the counter
// fields' limits, the two pattern boxes following each other, and the
// common last step that checks the range before anything goes in.
#include "app/reports/DataPatternRules.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

// Bit characters as byte values.
std::vector<int> PatternBytes(const std::string& bits)
{
    std::vector<int> bytes;
    for (size_t i = 0; i + 8 <= bits.size(); i += 8)
        bytes.push_back(std::stoi(bits.substr(i, 8), nullptr, 2));
    return bytes;
}

std::string PatternBits(const std::vector<int>& bytes)
{
    std::string bits;
    for (int b : bytes)
        for (int i = 7; i >= 0; --i)
            bits += (b >> i) & 1 ? '1' : '0';
    return bits;
}

CDataBlock PatternBlock(const std::vector<int>& bytes)
{
    CDataBlock block;
    const std::string bits = PatternBits(bytes);
    block.OverwriteBits(bits.data(), static_cast<DWORD>(bits.size()), 0);
    return block;
}

TEST(DataPatternRules, TheCounterRestartsAtZeroAfter255)
{
    EXPECT_EQ(PatternBytes(datapattern::CounterBits(250, 8)), (std::vector<int>{250, 251, 252, 253, 254, 255, 0, 1}));
    EXPECT_EQ(datapattern::CounterBits(0, 1), "00000000");
    EXPECT_EQ(PatternBytes(datapattern::CounterBits(255, 258)).back(), 0);
}

TEST(DataPatternRules, TheCounterFieldsRefuseWhatLiesOutsideTheirLimits)
{
    const struct
    {
        const char* text;
        datapattern::SCounterLimits limits;
        int value;
        const char* refusal;
    } cases[] = {
        {"1023", datapattern::kCounterAddress, 1023, ""},
        {"1024", datapattern::kCounterAddress, 0, "Please enter an integer between 0 and 1023."},
        {"0", datapattern::kCounterBytes, 0, "Please enter an integer between 1 and 1023."},
        {"0012", datapattern::kCounterBytes, 12, ""},
        {"255", datapattern::kCounterInitial, 255, ""},
        {"256", datapattern::kCounterInitial, 0, "Please enter an integer between 0 and 255."},
        {"", datapattern::kCounterInitial, 0, "Please enter an integer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const datapattern::SCounterField field = datapattern::ReadCounterField(c.text, c.limits);
        EXPECT_EQ(field.refusal, c.refusal);
        if (*c.refusal == 0) {
            EXPECT_EQ(field.value, c.value);
        }
    }
}

TEST(DataPatternRules, TheDefinedPatternIsWholeBytesAlignedToTheRight)
{
    const struct
    {
        const char* hexBox;
        const char* binBox;
        const char* bits;
        const char* hex;
    } cases[] = {
        {"A", "1010", "00001010", "0A"},
        {"?", "1X", "0000001X", "0?"},
        {"5", "101", "00000101", "05"},
        {"ABC", "101010111100", "0000101010111100", "0ABC"},
        {"X", "XXXX", "0000XXXX", "0X"},
        {"00", "00000000", "00000000", "00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.binBox);
        const auto pattern = datapattern::DefinedPattern(c.hexBox, c.binBox);
        ASSERT_TRUE(pattern.has_value());
        EXPECT_EQ(pattern->bits, c.bits);
        EXPECT_EQ(pattern->hex, c.hex);
    }
    // An empty Hex box, or bits that are not bits, make no pattern.
    EXPECT_FALSE(datapattern::DefinedPattern("", "0000").has_value());
    EXPECT_FALSE(datapattern::DefinedPattern("?", "????").has_value());
    EXPECT_EQ(datapattern::kDefineDataError, std::string("Data Error:\nEnter data into Data Box."));
    // A repeat count beyond what a count holds is not wrapped round.
    EXPECT_EQ(datapattern::DefinedPattern("ABC", "101010111100")->BytesRepeated(0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(datapattern::DefinedPattern("A", "1010")->BytesRepeated(3), 3u);
}

TEST(DataPatternRules, TheHexAndBinBoxesFollowEachOther)
{
    EXPECT_EQ(datapattern::BinBoxFromHex("A", "00000000"), "1010");
    EXPECT_EQ(datapattern::BinBoxFromHex("x1", ""), "XXXX0001");
    // A '?' the Hex box showed keeps the bits it stood for, whether the
    // user typed after it or before it.
    EXPECT_EQ(datapattern::HexBoxFromBin("1X"), "?");
    EXPECT_EQ(datapattern::BinBoxFromHex("?F", "1X"), "001X1111");
    EXPECT_EQ(datapattern::BinBoxFromHex("F?", "11X"), "1111011X");
    EXPECT_EQ(datapattern::BinBoxFromHex("?7?", "1X0X01"), "001X01110X01");
    // A '?' typed where none was shown stands for no bits.
    EXPECT_EQ(datapattern::BinBoxFromHex("A?", "1010"), "1010????");
    EXPECT_EQ(datapattern::HexBoxFromBin("XX"), "X");
    EXPECT_EQ(datapattern::HexBoxFromBin("10100101"), "A5");
}

TEST(DataPatternRules, RandomBytesAreUniformOverEveryBit)
{
    std::mt19937 generator(12345);
    constexpr DWORD kBytes = 40000;
    const std::string bits = datapattern::RandomBits(kBytes, generator);
    ASSERT_EQ(bits.size(), size_t{kBytes} * 8);
    std::array<int, 8> ones{};
    for (size_t i = 0; i < bits.size(); ++i) {
        ASSERT_TRUE(bits[i] == '0' || bits[i] == '1');
        ones[i % 8] += bits[i] == '1';
    }
    // Each bit, the most significant first, is 1 in about half the bytes
    // (a spread of 0.5% is about ten standard deviations).
    for (int b = 0; b < 8; ++b) {
        SCOPED_TRACE(b);
        EXPECT_NEAR(static_cast<double>(ones[static_cast<size_t>(b)]) / kBytes, 0.5, 0.025);
    }
    const std::vector<int> bytes = PatternBytes(bits);
    std::array<int, 256> seen{};
    for (int v : bytes)
        ++seen[static_cast<size_t>(v)];
    for (int v = 0; v < 256; ++v)
        EXPECT_GT(seen[static_cast<size_t>(v)], 0) << v;
}

TEST(DataPatternRules, TheWalkingBitMovesOnePlacePerByteAndWraps)
{
    const struct
    {
        int value;
        int startBit;
        int direction;
        DWORD repeat;
        std::vector<int> bytes;
    } cases[] = {
        {0, 0, datapattern::TowardsMsb, 9, {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F, 0xFE}},
        {1, 7, datapattern::TowardsLsb, 3, {0x80, 0x40, 0x20}},
        {1, 0, datapattern::TowardsLsb, 2, {0x01, 0x80}},
        {0, 7, datapattern::TowardsMsb, 2, {0x7F, 0xFE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " from " << c.startBit << " direction " << c.direction);
        EXPECT_EQ(PatternBytes(datapattern::WalkingBits(c.value, c.startBit, c.direction, c.repeat)), c.bytes);
    }
    EXPECT_EQ(datapattern::WalkingBitByte(0, datapattern::StartBitOfSlider(7)), "11111110");
    EXPECT_EQ(datapattern::WalkingBitByte(1, datapattern::StartBitOfSlider(0)), "10000000");
    EXPECT_STREQ(datapattern::DirectionText(datapattern::TowardsMsb), "Left <----- Right");
    EXPECT_STREQ(datapattern::DirectionText(datapattern::TowardsLsb), "Left -----> Right");
    EXPECT_STREQ(datapattern::ModeButtonText(datapattern::ModeInsert), "Insert Data");
    EXPECT_STREQ(datapattern::ModeButtonText(datapattern::ModeOverwrite), "Overwrite Data");
}

TEST(DataPatternRules, ThePatternGoesInOnlyAfterTheRangePassed)
{
    platform::ScriptedMessageBoxes boxes;
    int built = 0;
    const auto bitsOf = [&](const std::vector<int>& bytes) {
        return [&built, bytes] {
            ++built;
            return PatternBits(bytes);
        };
    };
    // A full block: inserting one byte is refused, writing over one is not.
    CDataBlock full = PatternBlock(std::vector<int>(1023, 0x11));
    EXPECT_FALSE(datapattern::PutPattern(full, 1, 0, datapattern::ModeInsert, bitsOf({0xAA})));
    EXPECT_EQ(built, 0);
    EXPECT_EQ(full.GetBitLength(), 1023u * 8);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Data Length Error :\nThe Maximum Length value should be 1023 .");
    EXPECT_TRUE(datapattern::PutPattern(full, 1, 0, datapattern::ModeOverwrite, bitsOf({0xAA})));
    EXPECT_EQ(PatternBytes(full.GetDataString().str().substr(0, 16)), (std::vector<int>{0xAA, 0x11}));
    EXPECT_EQ(full.GetBitLength(), 1023u * 8);

    // Inserted in the middle, and the count checked is the pattern's bytes
    // times the repeats: "A" three times fits 1020 bytes, not 1021.
    CDataBlock small = PatternBlock({1, 2, 3, 4});
    const auto pattern = datapattern::DefinedPattern("A", "1010");
    const auto threeTimes = [&] { return datapattern::Repeated(pattern->bits, 3); };
    ASSERT_TRUE(datapattern::PutPattern(small, pattern->BytesRepeated(3), 2, datapattern::ModeInsert, threeTimes));
    EXPECT_EQ(PatternBytes(small.GetDataString().str()), (std::vector<int>{1, 2, 0x0A, 0x0A, 0x0A, 3, 4}));
    CDataBlock almost = PatternBlock(std::vector<int>(1020, 0));
    EXPECT_TRUE(datapattern::PutPattern(almost, pattern->BytesRepeated(3), 0, datapattern::ModeInsert, threeTimes));
    CDataBlock over = PatternBlock(std::vector<int>(1021, 0));
    EXPECT_FALSE(datapattern::PutPattern(over, pattern->BytesRepeated(3), 0, datapattern::ModeInsert, threeTimes));
    // A position past the block.
    boxes.Clear();
    EXPECT_FALSE(datapattern::PutPattern(small, 1, 8, datapattern::ModeOverwrite, bitsOf({0})));
    EXPECT_EQ(boxes.Last().text, "Incorrect Position:\nThe position is out of range.");
}

} // namespace
