// The user-defined packet pattern: merging the bit strings of the chosen
// packet kinds, the overlap warning, and the token's address and endpoint
// bits where the bus puts them.
#include "app/search/UserDefinedPacket.h"
#include "app/sequencer/PacketBitFormatter.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

struct Selection
{
    int pids[16] = {};
    Selection(std::initializer_list<int> chosen)
    {
        for (int pid : chosen)
            pids[pid] = 1;
    }
    int Count() const
    {
        int n = 0;
        for (int pid = 1; pid <= 15; ++pid)
            n += pids[pid] ? 1 : 0;
        return n;
    }
};

class UserDefinedPacketTest : public ::testing::Test
{
protected:
    CString Merged(const Selection& s)
    {
        CString out = "stale";
        pattern.BuildMergedPattern(out, s.pids);
        return out;
    }

    CPacketBitFormatter formatter;
    CUserDefinedPacketPattern pattern{formatter};
};

TEST_F(UserDefinedPacketTest, MergedPidBitsAndWhatTheyCover)
{
    enum
    {
        Out = 1, Data0 = 3, In = 9, Sof = 5, Setup = 13, Ack = 2, Nak = 10
    };
    const struct
    {
        Selection chosen;
        const char* pidBits;
        std::vector<int> covered;
    } cases[] = {
        {{In}, "1001", {In}},
        {{In, Out}, "X001", {Out, In}},
        {{Out, Setup}, "XX01", {Out, Sof, In, Setup}},
        {{Ack, Nak}, "X010", {Ack, Nak}},
    };
    for (const auto& c : cases) {
        const CString merged = Merged(c.chosen);
        ASSERT_GE(merged.GetLength(), 8) << c.pidBits;
        EXPECT_EQ(CString(c.pidBits), merged.Mid(4, 4));
        // The check nibble is the complement of the PID's bits.
        for (int i = 0; i < 4; ++i) {
            const char pidBit = merged[4 + i];
            const char check = merged[i];
            EXPECT_TRUE(pidBit == 'X' ? check == 'X' : check == (pidBit == '1' ? '0' : '1')) << c.pidBits;
        }
        EXPECT_EQ(c.covered, CUserDefinedPacketPattern::CoveredPids(merged)) << c.pidBits;
        // A warning is due exactly when more kinds are covered than chosen.
        EXPECT_EQ(c.covered.size() != static_cast<size_t>(c.chosen.Count()), c.pidBits == CString("XX01"));
    }
    EXPECT_EQ(24, Merged({In}).GetLength());
    EXPECT_EQ(8, Merged({Ack, Nak}).GetLength());
}

TEST_F(UserDefinedPacketTest, OverlapWarningListsEveryCoveredKind)
{
    const CString merged = Merged({1, 13});
    EXPECT_EQ(CString("Your selection automatically includes these packets: \n\n"
                      "1 - Token Out\n2 - SOF\n3 - Token In\n4 - Setup\n"
                      "\n Do you want to proceed?"),
              CUserDefinedPacketPattern::OverlapWarning(CUserDefinedPacketPattern::CoveredPids(merged)));
}

TEST_F(UserDefinedPacketTest, DataWithATokenIsDontCarePastTheToken)
{
    const CString data = Merged({3});
    const CString merged = Merged({9, 3});
    ASSERT_GT(data.GetLength(), 24 + 8 * 1024 - 1);
    EXPECT_EQ(data.GetLength(), merged.GetLength());
    EXPECT_EQ(CString("X0X1"), merged.Mid(4, 4));
    EXPECT_EQ(CString('X', merged.GetLength() - 24), merged.Mid(24));
}

TEST_F(UserDefinedPacketTest, EmptyAndSingleSelections)
{
    EXPECT_EQ(CString(), Merged({}));
    // One kind alone is its own bit string, don't-cares kept.
    CUSBPacket ack;
    ack.SetPid(CUSBPacket::PidAck);
    EXPECT_EQ(formatter.GetPacketBits(ack, CString()), Merged({2}));
}

TEST(UserDefinedPacketMerge, CharacterRules)
{
    const struct
    {
        std::vector<CString> texts;
        const char* merged;
    } cases[] = {
        {{"0101", "0101"}, "0101"},
        {{"0101", "0111"}, "01X1"},
        {{"01x1", "01X1"}, "01X1"},   // case ignored, still don't-care
        {{"0?01", "0?01"}, "0X01"},   // agreeing but not a bit
        {{"0101", "01"}, "01XX"},     // the shorter text's end makes the rest don't-care
        {{"11", "1111", "110"}, "11XX"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CString(c.merged), CUserDefinedPacketPattern::Merge(c.texts)) << c.merged;
}

TEST_F(UserDefinedPacketTest, AddressAndEndpointSitWhereTheBusPutsThem)
{
    // Address 0x5A (1011010) and endpoint 0xB (1011) on an IN token: the
    // second byte on the bus is ADDR0..6 then ENDP0, the third ENDP1..3 then
    // the CRC5, each byte written most significant bit first.
    pattern.SetAddress("5A");
    pattern.SetEndpoint("1011");
    const CString bits = Merged({9});
    ASSERT_EQ(24, bits.GetLength());
    EXPECT_EQ(CString("1") + "1011010", bits.Mid(8, 8));
    EXPECT_EQ(CString("101"), bits.Mid(21, 3));

    CString address, endpoint;
    ASSERT_TRUE(CUserDefinedPacketPattern::ReadAddressAndEndpoint(bits, address, endpoint));
    EXPECT_EQ(CString("5A"), address);
    EXPECT_EQ(CString("1011"), endpoint);
    EXPECT_FALSE(CUserDefinedPacketPattern::ReadAddressAndEndpoint(bits.Left(23), address, endpoint));

    // The same fields set on a real packet give the same header bits.
    CUSBPacket in;
    in.SetPid(CUSBPacket::PidIn);
    in.SetFieldText(CUSBPacket::FieldAddress, "5A", 2);
    in.SetFieldText(CUSBPacket::FieldEndpoint, "B", 2);
    const CString real = formatter.GetPacketBits(in, CString());
    EXPECT_EQ(real.Mid(0, 16), bits.Mid(0, 16));
    EXPECT_EQ(real.Mid(21, 3), bits.Mid(21, 3));
}

TEST(UserDefinedPacketAddress, SevenBitsAndWhenTheyApply)
{
    EXPECT_EQ(CString("7F"), CUserDefinedPacketPattern::NormaliseAddress("FF"));
    EXPECT_EQ(CString("12"), CUserDefinedPacketPattern::NormaliseAddress("12"));
    EXPECT_EQ(CString("XX"), CUserDefinedPacketPattern::NormaliseAddress("XX"));

    const struct
    {
        Selection chosen;
        BOOL applies;
    } cases[] = {
        {{}, TRUE}, {{1, 9, 13}, TRUE}, {{4}, TRUE}, {{1, 5}, FALSE}, {{3}, FALSE},
        {{2}, FALSE}, {{12}, FALSE}, {{8}, FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.applies, CUserDefinedPacketPattern::AddressAndEndpointApply(c.chosen.pids));
}

TEST(UserDefinedPacketPid, BitsAndNames)
{
    EXPECT_EQ(CString("0000"), CUserDefinedPacketPattern::GetPidBits(0));
    EXPECT_EQ(CString("1001"), CUserDefinedPacketPattern::GetPidBits(9));
    EXPECT_EQ(CString("1111"), CUserDefinedPacketPattern::GetPidBits(15));
    EXPECT_EQ(CString(), CUserDefinedPacketPattern::GetPidBits(16));
    EXPECT_STREQ("NYet", CUserDefinedPacketPattern::GetPidName(6));
    EXPECT_STREQ("Preamble", CUserDefinedPacketPattern::GetPidName(12));
}

} // namespace
