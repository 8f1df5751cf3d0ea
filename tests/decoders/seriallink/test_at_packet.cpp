// The AT command packet as the main program uses it: built from the bytes
// of a data stage, its format name, its command list, copies.
#include "AtTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

std::string FormatName(const CATCommandPacket& packet)
{
    return packet.GetATFormatName().c_str();
}

TEST(AtPacket, BuiltFromBytes)
{
    const CATCommandPacket one(TextBytes("ATE0\r"));
    EXPECT_EQ(3, one.GetNumberOfFields());
    EXPECT_EQ(3, one.GetNumberOfRequestFields());
    EXPECT_EQ(0, one.GetNumberOfResponseFields());
    EXPECT_EQ("AT Command", std::string(one.GetRequestName().c_str()));
    EXPECT_EQ(std::vector<WORD>{182}, CommandList(one));
    EXPECT_EQ("ATE0", FormatName(one));

    EXPECT_EQ("Multy ATCommand", FormatName(CATCommandPacket(TextBytes("ATE0\rATV1\r"))));
    const CATCommandPacket unknown(TextBytes("hello"));
    EXPECT_EQ("Unknown Command", FormatName(unknown));
    EXPECT_EQ(std::vector<WORD>{AtUnknownCommand}, CommandList(unknown));
    EXPECT_EQ("Unknown Response", FormatName(CATCommandPacket(TextBytes("\r\nhello\r\n"))));

    const CATCommandPacket empty{CByteArray()};
    EXPECT_EQ(0, empty.GetNumberOfFields());
    EXPECT_EQ(0, empty.GetNumberOfPErrors());
    EXPECT_EQ(0, empty.GetCommandCount());
    EXPECT_EQ("", FormatName(empty));
    EXPECT_EQ("", std::string(empty.GetRequestName().c_str()));
}

TEST(AtPacket, IsOfItsOwnClass)
{
    const CATCommandPacket packet;
    EXPECT_STREQ("CATCommandPacket", packet.GetRuntimeClass()->m_lpszClassName);
    EXPECT_TRUE(packet.IsKindOf(RUNTIME_CLASS(CReqRespProtocolPacket)));
    EXPECT_EQ(CAdvAnlzATCommandSpec::GetInstance(), packet.GetSpec());
}

TEST(AtPacket, TheCommandListIsAppendedToTheCallersArray)
{
    const CATCommandPacket packet(TextBytes("ATE0V1\r"));
    CWordArray list;
    list.Add(7);
    packet.GetCommandList(list);
    EXPECT_EQ((std::vector<WORD>{7, 182, 221}), std::vector<WORD>(list.begin(), list.end()));
    EXPECT_EQ(2, packet.GetCommandCount());
}

TEST(AtPacket, ACopyHoldsEverything)
{
    const CATCommandPacket original(TextBytes("ATH\r\r\nOK\r\nxyz"));
    const CATCommandPacket copy(original);
    EXPECT_EQ(DecodingOf(original), DecodingOf(copy));
    EXPECT_EQ(FormatName(original), FormatName(copy));
    CATCommandPacket assigned(TextBytes("ATE0\r"));
    assigned = original;
    EXPECT_EQ(DecodingOf(original), DecodingOf(assigned));
    EXPECT_EQ(original.GetATPacketFormat(), assigned.GetATPacketFormat());
    // And owes nothing to it afterwards.
    assigned.RestructBy(BitsOf("ATZ\r"));
    EXPECT_EQ("ATH\r\r\nOK\r\nxyz", [&] {
        CAdvAnlzData data;
        copy.GetPacketData(data);
        return TextOf(data);
    }());
}

TEST(AtPacket, ASuggestedFormatChangesNothing)
{
    CATCommandPacket packet(TextBytes("ATE0\r"));
    EXPECT_EQ(0, packet.RestructBy(BYTE{3}));
    EXPECT_EQ(3, packet.GetPacketFormat());
    EXPECT_EQ(3, packet.GetNumberOfFields());
    EXPECT_EQ("ATE0", FormatName(packet));
}

TEST(AtPacket, FieldsShowTheNamesOfTheirValues)
{
    const CATCommandPacket packet(TextBytes("ATE0\r"));
    DWORD bytes = 0;
    EXPECT_EQ("This command tells the modem that a command follows it",
              std::string(packet.GetFieldBriefPattern(1, RadixBCD, bytes).c_str()));
    EXPECT_EQ("Echo Disabled", std::string(packet.GetFieldBriefPattern(2, RadixBCD, bytes).c_str()));
    EXPECT_TRUE(packet.IsFieldOptional(2));
    EXPECT_FALSE(packet.IsFieldOptional(3));
    EXPECT_EQ("Command Body", std::string(packet.GetFieldName(2).c_str()));
}

} // namespace
