// Decoding with compiled scripts: what each statement does to the packet,
// the position and the error list, the limits of fields and loops, and
// descriptor decoding with the interface's values.
#include "asl/CompileScripts.h"
#include "asl/PacketInterpreter.h"
#include "asl/Statements.h"
#include "asl/UDDPacket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kHead = "[ProductName = QELT]\nProtocolName = \"T\"\nEnd\n";

CAdvAnlzData Bytes(std::initializer_list<BYTE> bytes)
{
    CByteArray array;
    for (BYTE b : bytes)
        array.Add(b);
    return CAdvAnlzData(array);
}

// A script of kHead and a decoding section whose main block is body,
// starting on line 5.
class Decoder
{
public:
    explicit Decoder(const std::string& body, const std::string& more = "")
        : m_script(m_folder, kHead + "[Decoding]\n" + body + "\nEnd\n" + more)
    {
        EXPECT_EQ(m_script.Errors(), asltest::ErrorList{}) << body;
    }

    int Decode(const CAdvAnlzData& bytes, CUDDPacket& packet)
    {
        return m_script.Engine().InterpretPacket(bytes, packet);
    }
    asltest::ErrorList Errors() { return asltest::ErrorsOf(*m_script.Engine().GetErrorHandler()); }
    CUDDInterpreterEngine& Engine() { return m_script.Engine(); }

private:
    testsupport::TempFolder m_folder;
    asltest::CompiledScript m_script;
};

std::string Ids(const CFieldArray& fields)
{
    std::string out;
    for (const auto& f : fields)
        out += std::string(f->GetId().c_str()) + "@" + std::to_string(f->GetStartBit()) + "+" +
               std::to_string(f->GetLength()) + " ";
    return out;
}

TEST(AslDecoding, AnEmptyBlockDecodesToNoFields)
{
    Decoder decoder("{ }");
    CUDDPacket packet;
    EXPECT_EQ(decoder.Decode(Bytes({1, 2}), packet), 1);
    EXPECT_EQ(packet.GetNumberOfFileds(), 0);
}

TEST(AslDecoding, AddFieldTakesItsBitsAndMovesThePosition)
{
    Decoder decoder("{\n"
                    "a = AddField(0, 4, \"A %d\", curpos, \"a\", \"a\");\n"
                    "len = GetData(8, 8);\n"
                    "b = AddField(curpos, valueof(LEN), \"B\", \"b %x\", curpos, \"b\");\n"
                    "z = AddField(curpos, 0, \"Z\", \"z\", \"z\");\n"
                    "p = AddField(16, 16, \"P\", \"p\", \"p\", LSBLEFT);\n"
                    "}");
    CUDDPacket packet;
    EXPECT_EQ(decoder.Decode(Bytes({0xA5, 0x03, 0xC1}), packet), 1);
    // b: 3 bits from position 4; z: width 0 at 7; p: past the data's end,
    // its requested length kept with 0 bits.
    EXPECT_EQ(Ids(packet.GetArrayOfFields()), "a@0+4 b@4+3 z@7+0 p@16+16 ");
    EXPECT_EQ(decoder.Errors(), asltest::ErrorList{});
    EXPECT_EQ(std::string(packet.GetField(0)->GetName().c_str()), "A 0");
    EXPECT_EQ(std::string(packet.GetField(1)->GetDescription().c_str()), "b 0000000000000004");
    EXPECT_EQ(packet.GetField(1)->GetSubFieldData().Cast32Bits(), 0x2u);  // bits 4..6 of 0xA5
    EXPECT_EQ(packet.GetField(3)->GetSubFieldData().Cast32Bits(), 0xC1u);
    EXPECT_EQ(packet.GetField(3)->GetSubFieldData().GetLength(), 16u);
    EXPECT_EQ(packet.GetField(3)->GetBitOrder(), lsbleft);
}

TEST(AslDecoding, FieldLimitsAreRecordedAndTheBlockGoesOn)
{
    Decoder decoder("{\n"
                    "a = AddField(0, 80000, \"A\", \"a\", \"a\");\n"
                    "b = AddField(80000, 80001, \"B\", \"b\", \"b\");\n"
                    "c = AddField(0 - 1, 8, \"C\", \"c\", \"c\");\n"
                    "d = AddField(8, 0 - 8, \"D\", \"d\", \"d\");\n"
                    "m = GetData(0 - 1, 8);\n"
                    "e = AddField(curpos, 8, \"E\", \"e\", \"e\");\n"
                    "}");
    CUDDPacket packet;
    EXPECT_EQ(decoder.Decode(Bytes({1}), packet), 1);
    // The refused statements leave the position where a put it.
    EXPECT_EQ(Ids(packet.GetArrayOfFields()), "a@0+80000 e@80000+8 ");
    EXPECT_EQ(decoder.Errors(), (asltest::ErrorList{{15778, 7}, {15777, 8}, {15777, 9}, {15777, 10}}));
}

TEST(AslDecoding, CountedRepeatStopsAfter2000Passes)
{
    struct Case
    {
        const char* count;
        int fields;
        asltest::ErrorList errors;
    };
    const Case cases[] = {
        {"0", 0, {}},
        {"0 - 3", 0, {}},
        {"2", 2, {}},
        {"2000", 2000, {}},
        {"2001", 2000, {{15714, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Decoder decoder(std::string("{\nrepeat count = ") + c.count + " {\nf = AddField(curpos, 1, \"F\", \"f\", \"f\"); } }");
        CUDDPacket packet;
        EXPECT_EQ(decoder.Decode(Bytes({0xFF}), packet), 1);
        EXPECT_EQ(packet.GetNumberOfFileds(), c.fields);
        EXPECT_EQ(decoder.Errors(), c.errors);
        if (c.fields == 2) {
            EXPECT_EQ(Ids(packet.GetArrayOfFields()), "f@0+1 f.1@1+1 ");
        }
    }
}

TEST(AslDecoding, ConditionalRepeatAndIfBranches)
{
    Decoder decoder("{\n"
                    "repeat not eod { b = AddField(curpos, 8, \"B\", \"b\", \"b\"); }\n"
                    "repeat 1 = 0 { n = AddField(100, 1, \"N\", \"n\", \"n\"); }\n"
                    "if valueof(b) = 2 then { x = AddField(40, 1, \"X\", \"x\", \"x\"); }\n"
                    "else if valueof(b) = 3 then { y = AddField(41, 1, \"Y\", \"y\", \"y\"); }\n"
                    "else { z = AddField(42, 1, \"Z\", \"z\", \"z\"); }\n"
                    "if 1 = 0 then { w = AddField(43, 1, \"W\", \"w\", \"w\"); }\n"
                    "}");
    CUDDPacket packet;
    EXPECT_EQ(decoder.Decode(Bytes({1, 3}), packet), 1);
    EXPECT_EQ(Ids(packet.GetArrayOfFields()), "b@0+8 b.1@8+8 y@41+1 ");
    packet.RemoveAllFields();
    EXPECT_EQ(decoder.Decode(Bytes({7}), packet), 1);
    EXPECT_EQ(Ids(packet.GetArrayOfFields()), "b@0+8 z@42+1 ");
    EXPECT_EQ(decoder.Errors(), asltest::ErrorList{});
}

TEST(AslDecoding, ARepeatThatNeverEndsIsCut)
{
    Decoder decoder("{\nrepeat eod = eod {\ng = GetData(0, 1); } }");
    CUDDPacket packet;
    EXPECT_EQ(decoder.Decode(Bytes({1}), packet), 1);
    EXPECT_EQ(decoder.Errors(), (asltest::ErrorList{{15714, 6}}));
}

TEST(AslDecoding, SubFieldsArePlacedInTheirFieldWhileInputBuiltInsSeeTheWholeData)
{
    Decoder decoder("{\n"
                    "h = AddField(0, 8, \"H\", \"h\", \"h\");\n"
                    "p = AddField(8, 16, \"P\", \"p\", \"p\");\n"
                    "SubFieldOf(p, Separated) {\n"
                    "a = AddField(0, 4, \"A %d\", curpos, \"a\", \"a\");\n"
                    "b = AddField(curpos, 12, \"B %d\", lengthof(InputData), \"b %d\", find(0, 0xCD), \"b\");\n"
                    "if eod then { e = AddField(30, 1, \"E\", \"e\", \"e\"); }\n"
                    "}\n"
                    "after = AddField(curpos, 8, \"After\", \"x\", \"x\");\n"
                    "}");
    CUDDPacket packet;
    EXPECT_EQ(decoder.Decode(Bytes({0x11, 0xAB, 0xCD, 0xEF}), packet), 1);
    EXPECT_EQ(decoder.Errors(), asltest::ErrorList{});
    // The position is restored after the block.
    EXPECT_EQ(Ids(packet.GetArrayOfFields()), "h@0+8 p@8+16 after@24+8 ");
    const CField* p = packet.GetField(1);
    EXPECT_EQ(p->GetViewAsSeparatedTable(), 1);
    EXPECT_EQ(Ids(p->GetArrayOfSubfields()), "a@0+4 b@4+12 ");
    EXPECT_EQ(std::string(p->GetArrayOfSubfields()[0]->GetName().c_str()), "A 0");
    EXPECT_EQ(std::string(p->GetArrayOfSubfields()[1]->GetName().c_str()), "B 32");
    EXPECT_EQ(std::string(p->GetArrayOfSubfields()[1]->GetDescription().c_str()), "b 16");
    EXPECT_EQ(p->GetArrayOfSubfields()[1]->GetSubFieldData().Cast32Bits(), 0xCDAu);
}

TEST(AslDecoding, SubFieldsThatFallShortOrOverflowAreReported)
{
    Decoder decoder("{\n"
                    "p = AddField(0, 16, \"P\", \"p\", \"p\");\n"
                    "SubFieldOf(p) { a = AddField(0, 4, \"A\", \"a\", \"a\"); }\n"
                    "q = AddField(16, 8, \"Q\", \"q\", \"q\");\n"
                    "SubFieldOf(q) {\n"
                    "a = AddField(0, 4, \"A\", \"a\", \"a\");\n"
                    "b = AddField(4, 8, \"B\", \"b\", \"b\");\n"
                    "c = AddField(0, 1, \"C\", \"c\", \"c\"); }\n"
                    "never = AddField(24, 8, \"N\", \"n\", \"n\");\n"
                    "}");
    CUDDPacket packet;
    // The sub-field past q's end stops q's block, and the stop ends the
    // decoding.
    EXPECT_EQ(decoder.Decode(Bytes({1, 2, 3, 4}), packet), 0);
    EXPECT_EQ(decoder.Errors(), (asltest::ErrorList{{15717, 7}, {15759, 11}}));
    EXPECT_EQ(Ids(packet.GetArrayOfFields()), "p@0+16 q@16+8 ");
    // Identifiers stay unique over the whole tree.
    EXPECT_EQ(Ids(packet.GetField(1)->GetArrayOfSubfields()), "a.1@0+4 ");
}

TEST(AslDecoding, StatementsOnAFieldThatDidNotRunChangeNothing)
{
    Decoder decoder("{\n"
                    "if 1 = 0 then { x = AddField(0, 8, \"X\", \"x\", \"x\"); }\n"
                    "y = AddField(0, 8, \"Y\", \"y\", \"y\");\n"
                    "BitStuff(x, 5);\n"
                    "SetFieldTableHeader(x, \"Head\");\n"
                    "SubFieldOf(x) { s = AddField(0, 1, \"S\", \"s\", \"s\"); }\n"
                    "}");
    CUDDPacket packet;
    EXPECT_EQ(decoder.Decode(Bytes({0xFF}), packet), 0);
    EXPECT_EQ(decoder.Errors(), (asltest::ErrorList{{15779, 8}, {15779, 9}, {15779, 10}, {15779, 10}}));
    ASSERT_EQ(Ids(packet.GetArrayOfFields()), "y@0+8 ");
    EXPECT_EQ(packet.GetField(0)->GetSubFieldData().Cast32Bits(), 0xFFu);
    EXPECT_TRUE(packet.GetField(0)->GetHeader().IsEmpty());
}

TEST(AslDecoding, BitStuffDropsTheZeroAfterARunOfExactlyN)
{
    struct Case
    {
        const char* bits;  // first bit first
        int n;
        const char* expected;
    };
    const Case cases[] = {
        {"1111101111", 5, "111111111"},
        {"11111011111", 5, "1111111111"},
        // The run counts again after a dropped 0.
        {"1111101111101", 5, "11111111111"},
        // A 0 after more than N ones stays.
        {"1111110", 5, "1111110"},
        {"1011010", 1, "11101"},
        {"1100", 0, "1100"},
        {"", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const std::string in = c.bits;
        CAdvAnlzData data;
        data.Resize(static_cast<DWORD>(in.size()));
        for (size_t i = 0; i < in.size(); ++i)
            data.SetBits(in[i] == '1', static_cast<DWORD>(i), static_cast<DWORD>(i + 1));
        const CAdvAnlzData out = CBitStuffStatement::RemoveStuffedBits(data, c.n);
        std::string got;
        for (DWORD i = 0; i < out.GetLength(); ++i)
            got += out.GetBit(i) ? '1' : '0';
        EXPECT_EQ(got, c.expected);
    }
}

TEST(AslDecoding, BitStuffShortensTheFieldAndTheBlockGoesOn)
{
    Decoder decoder("{\n"
                    "s = AddField(0, 16, \"S\", \"s\", \"s\");\n"
                    "BitStuff(s, 5);\n"
                    "t = AddField(16, 8, \"T %d\", lengthof(s), \"t\", \"t\");\n"
                    "u = AddField(24, 8, \"U\", \"u\", \"u\");\n"
                    "BitStuff(u, 0x5);\n"
                    "}");
    CUDDPacket packet;
    // 0x07DF, first bit first: 11111 0 11111 0 0000: two stuffed zeros.
    EXPECT_EQ(decoder.Decode(Bytes({0xDF, 0x07, 0x00, 0xDF}), packet), 1);
    EXPECT_EQ(decoder.Errors(), asltest::ErrorList{});
    EXPECT_EQ(Ids(packet.GetArrayOfFields()), "s@0+14 t@16+8 u@24+8 ");
    EXPECT_EQ(packet.GetField(0)->GetSubFieldData().Cast32Bits(), 0x3FFu);
    EXPECT_EQ(std::string(packet.GetField(1)->GetName().c_str()), "T 14");
    EXPECT_EQ(packet.GetField(2)->GetSubFieldData().Cast32Bits(), 0xDFu);
}

TEST(AslDecoding, ASubFieldThatBitStuffShortensLeavesItsParentItsBits)
{
    Decoder decoder("{\n"
                    "p = AddField(0, 16, \"P\", \"p\", \"p\");\n"
                    "SubFieldOf(p) { q = AddField(0, 8, \"Q\", \"q\", \"q\"); r = AddField(8, 8, \"R\", \"r\", \"r\"); }\n"
                    "BitStuff(q, 3);\n"
                    "}");
    CUDDPacket packet;
    // 0x07: 111 then a stuffed 0, then four 0 bits.
    EXPECT_EQ(decoder.Decode(Bytes({0x07, 0xA5}), packet), 1);
    const CField& p = *packet.GetField(0);
    EXPECT_EQ(Ids(p.GetArrayOfSubfields()), "q@0+7 r@8+8 ");
    EXPECT_EQ(p.GetArrayOfSubfields()[0]->GetSubFieldData().Cast32Bits(), 0x07u);
    EXPECT_EQ(p.GetSubFieldData().GetLength(), 16u);
    EXPECT_EQ(p.GetSubFieldData().Cast32Bits(), 0xA507u);
}

// BitStuff on a field with sub-fields: a field whose sub-fields would end
// past its shortened length is refused (15759 at the statement's line) and
// keeps its length, data and sub-fields; otherwise it is shortened and its
// sub-fields take their bits of the new data.
TEST(AslDecoding, BitStuffNeverLeavesASubFieldPastItsField)
{
    struct Case
    {
        const char* what;
        const char* subFields;  // statements of p's SubFieldOf block
        std::vector<BYTE> data;
        asltest::ErrorList errors;
        const char* ids;  // p's sub-fields after BitStuff
        DWORD length;     // p's length after BitStuff
        DWORD value;      // p's data after BitStuff
        const char* tName;
    };
    // 1F 1F, first bit first: 11111 0 00 11111 0 00: two stuffed zeros.
    const Case cases[] = {
        {"two bytes tiling the field",
         "q = AddField(0, 8, \"Q\", \"q\", \"q\"); r = AddField(8, 8, \"R\", \"r\", \"r\");",
         {0x1F, 0x1F}, {{15759, 8}}, "q@0+8 r@8+8 ", 16, 0x1F1F, "T 16"},
        {"a sub-field ending at the new length",
         "q = AddField(0, 8, \"Q\", \"q\", \"q\"); r = AddField(8, 6, \"R\", \"r\", \"r\");",
         {0x1F, 0x1F}, {{15717, 7}}, "q@0+8 r@8+6 ", 14, 0xF9F, "T 14"},
        {"a sub-field within the new length", "q = AddField(0, 4, \"Q\", \"q\", \"q\");", {0x1F, 0x1F},
         {{15717, 7}}, "q@0+4 ", 14, 0xF9F, "T 14"},
        {"nothing stuffed",
         "q = AddField(0, 8, \"Q\", \"q\", \"q\"); r = AddField(8, 8, \"R\", \"r\", \"r\");",
         {0x0F, 0xF0}, {}, "q@0+8 r@8+8 ", 16, 0xF00F, "T 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Decoder decoder(std::string("{\n"
                                    "p = AddField(0, 16, \"P\", \"p\", \"p\");\n"
                                    "SubFieldOf(p) { ") +
                        c.subFields +
                        " }\n"
                        "BitStuff(p, 5);\n"
                        "t = AddField(16, 8, \"T %d\", lengthof(p), \"t\", \"t\");\n"
                        "}");
        CUDDPacket packet;
        CByteArray bytes;
        for (BYTE b : c.data)
            bytes.Add(b);
        bytes.Add(0x55);
        EXPECT_EQ(decoder.Decode(CAdvAnlzData(bytes), packet), 1) << "the block goes on";
        EXPECT_EQ(decoder.Errors(), c.errors);
        ASSERT_EQ(packet.GetNumberOfFileds(), 2);
        const CField& p = *packet.GetField(0);
        EXPECT_EQ(Ids(p.GetArrayOfSubfields()), c.ids);
        EXPECT_EQ(p.GetLength(), c.length);
        EXPECT_EQ(p.GetSubFieldData().GetLength(), c.length);
        EXPECT_EQ(p.GetSubFieldData().Cast32Bits(), c.value);
        for (const auto& sub : p.GetArrayOfSubfields()) {
            EXPECT_LE(sub->GetStartBit() + sub->GetLength(), p.GetLength()) << sub->GetId().c_str();
            // Each sub-field holds its bits of the field's data.
            EXPECT_EQ(sub->GetSubFieldData().Cast32Bits(),
                      (c.value >> sub->GetStartBit()) & ((1u << sub->GetLength()) - 1))
                << sub->GetId().c_str();
        }
        EXPECT_EQ(std::string(packet.GetField(1)->GetName().c_str()), c.tName);
    }
}

TEST(AslDecoding, TableHeadersComeFromTextOrOptions)
{
    Decoder decoder("DefineOptions k = (\"Kind one\", 1; \"Kind two\", 2); EndOptions\n"
                    "{\n"
                    "k = AddField(0, 8, \"K\", \"k\", \"k\");\n"
                    "d = AddField(8, 8, \"D\", \"d\", \"d\");\n"
                    "SetTableHeader(k);\n"
                    "SetFieldTableHeader(d, k);\n"
                    "}");
    CUDDPacket packet;
    EXPECT_EQ(decoder.Decode(Bytes({2, 0}), packet), 1);
    EXPECT_EQ(std::string(packet.GetPacketName().c_str()), "Kind two");
    EXPECT_EQ(std::string(packet.GetField(1)->GetHeader().c_str()), "Kind two");

    Decoder texts("{\nd = AddField(0, 8, \"D\", \"d\", \"d\");\nSetTableHeader(\"\");\nSetFieldTableHeader(d, \"Data\");\n}");
    CUDDPacket named;
    EXPECT_EQ(texts.Decode(Bytes({0}), named), 1);
    EXPECT_EQ(std::string(named.GetPacketName().c_str()), "No Name");
    EXPECT_EQ(std::string(named.GetField(0)->GetHeader().c_str()), "Data");
}

TEST(AslDecoding, ValidRangesGiveProtocolErrorsAfterAStop)
{
    Decoder decoder("ValidRanges v = (1, 5); EndValidRanges\n"
                    "{\n"
                    "v = AddField(0, 8, \"Value\", \"v\", \"v\");\n"
                    "p = AddField(8, 8, \"P\", \"p\", \"p\");\n"
                    "SubFieldOf(p) { s = AddField(4, 8, \"S\", \"s\", \"s\"); }\n"
                    "}");
    CUDDPacket packet;
    EXPECT_EQ(decoder.Decode(Bytes({9, 0}), packet), 0);
    ASSERT_EQ(packet.GetNumberOfProtocolError(), 1);
    EXPECT_EQ(packet.GetProtocolErrorCode(0), 15716);
}

TEST(AslDecoding, EachDecodingStartsWithEmptyErrorsAndMemoryValues)
{
    Decoder decoder("{\n"
                    "if lengthof(InputData) > 8 then { m = GetData(0, 8); }\n"
                    "v = AddField(0, 8, \"V %d\", valueof(M) / valueof(m), \"v\", \"v\");\n"
                    "}");
    CUDDPacket first;
    EXPECT_EQ(decoder.Decode(Bytes({4, 0}), first), 1);
    EXPECT_EQ(std::string(first.GetField(0)->GetName().c_str()), "V 1");
    EXPECT_EQ(decoder.Errors(), asltest::ErrorList{});
    CUDDPacket second;
    EXPECT_EQ(decoder.Decode(Bytes({4}), second), 1);
    EXPECT_EQ(decoder.Errors(), (asltest::ErrorList{{15454, 7}, {15454, 7}, {15715, 7}}));
    CUDDPacket third;
    EXPECT_EQ(decoder.Decode(Bytes({4, 1}), third), 1);
    EXPECT_EQ(decoder.Errors(), asltest::ErrorList{});
}

} // namespace
