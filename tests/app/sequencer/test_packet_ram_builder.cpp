// The packet-recognition memory builder: every entry of every row checked
// against the patterns' byte texts, and the lengths, cuts, the PING entry,
// the address clearing, the data match and the filtered build.
#include "app/sequencer/PacketRamBuilder.h"

#include "app/capture/SplitsFilterData.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/DataBlockList.h"
#include "app/model/USBPacket.h"
#include "app/sequencer/MnemonicSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A memory of 32-bit records, as the data match is built into.
class CWordRam : public CHwRam
{
public:
    explicit CWordRam(int rows) { SetGeometry(rows * 256, 4, 20, "Words", 0); }
};

template <typename Ram>
std::unique_ptr<Ram> ClearedImage(std::unique_ptr<Ram> ram)
{
    EXPECT_TRUE(ram->Allocate());
    EXPECT_TRUE(ram->Clear());
    return ram;
}

// Whether the byte text (8 characters, most significant bit first) takes
// the value.
bool Accepts(const CString& text, int value)
{
    for (int k = 0; k < 8; ++k) {
        const int bit = (value >> (7 - k)) & 1;
        if (text[k] != 'X' && text[k] - '0' != bit)
            return false;
    }
    return true;
}

// The pattern bit of entry (row, value) of an image of entries of a width.
bool BitOf(const CHwRam& ram, int width, int row, int value, int pattern)
{
    const BYTE* entry = ram.GetBuffer() + (static_cast<size_t>(row) * 256 + value) * width;
    return (entry[pattern / 8] >> (pattern % 8)) & 1;
}

// Checks every entry of every row of the image: a pattern's bit is set
// exactly where its row text takes the value. texts[i] lists pattern i's
// row texts (empty for a pattern not built).
void ExpectEntries(const CHwRam& ram, int width, const std::vector<std::vector<CString>>& texts)
{
    const int rows = ram.GetDepth() / 256;
    int wrong = 0;
    for (size_t i = 0; i < texts.size(); ++i)
        for (int row = 0; row < rows; ++row)
            for (int value = 0; value < 256; ++value) {
                const bool expected =
                    row < static_cast<int>(texts[i].size()) && Accepts(texts[i][static_cast<size_t>(row)], value);
                if (BitOf(ram, width, row, value, static_cast<int>(i)) != expected && ++wrong <= 5)
                    ADD_FAILURE() << "pattern " << i << " row " << row << " value " << value << " expected "
                                  << expected;
            }
    EXPECT_EQ(wrong, 0);
}

// The row texts of a bit string, padded with 128 don't-cares or cut to
// whole bytes, at most capacity rows.
std::vector<CString> RowTexts(CString bits, bool padded, int capacity)
{
    if (padded)
        bits += CString('X', 128);
    std::vector<CString> rows;
    for (int j = 0; 8 * j + 8 <= bits.GetLength() && j < capacity; ++j)
        rows.push_back(bits.Mid(8 * j, 8));
    return rows;
}

// Eight patterns of every kind: tokens with and without don't-care bits,
// SOF, handshake, data with a masked payload and from a data block, SPLIT,
// a bus event.
void MakeMixedSet(CMnemonicSet& set, CDataBlockList& blocks)
{
    blocks.AddEmpty(1);
    blocks.GetAt(0)->InsertBits("1100XX0110101", 13, 0);
    set.SetDataBlocks(&blocks);
    // 0: any IN token, as new.
    CUSBPacket* p = set.GetPattern(1);
    p->SetPid(CUSBPacket::PidOut);
    p->SetFieldText(CUSBPacket::FieldAddress, "00001X1", 4);
    p->SetFieldText(CUSBPacket::FieldEndpoint, "0001", 4);
    set.GetPattern(2)->SetPid(CUSBPacket::PidSof);
    set.GetPattern(3)->SetPid(CUSBPacket::PidNak);
    p = set.GetPattern(4);
    p->SetPid(CUSBPacket::PidData1);
    p->GetPayload().SetBinText("0000X00111111111X0X0X0X0");
    p = set.GetPattern(5);
    p->SetPid(CUSBPacket::PidData0);
    p->GetPayload().SetDataBlock(0);
    set.GetPattern(6)->SetPid(CUSBPacket::PidSplit);
    set.GetPattern(7)->SetEvent(3);
}

TEST(PacketRamBuilder, EveryEntryOfEveryRowFollowsThePatterns)
{
    CDataBlockList blocks;
    CMnemonicSet set;
    MakeMixedSet(set, blocks);
    for (bool padded : {true, false}) {
        SCOPED_TRACE(padded ? "padded" : "unpadded");
        auto ram = ClearedImage(std::make_unique<CPort1PacketRam>());
        CPacketRamBuilder builder(set, *ram);
        ASSERT_EQ(builder.GetCapacity(), 2048);
        if (padded)
            builder.Build();
        else
            builder.BuildUnpadded();
        std::vector<std::vector<CString>> texts;
        size_t longest = 0;
        for (int i = 0; i < set.GetCount(); ++i) {
            texts.push_back(RowTexts(set.GetPatternBits(i), padded, 2048));
            longest = std::max(longest, texts.back().size());
        }
        ExpectEntries(*ram, 1, texts);
        EXPECT_EQ(ram->GetUsedBytes(), static_cast<int>(longest) * 256);
    }
}

TEST(PacketRamBuilder, TheDataMatchTakesDataPatternsInWords)
{
    // 31 patterns: every third one a data pattern of its own payload.
    CMnemonicSet set(31);
    std::vector<std::vector<CString>> texts;
    for (int i = 0; i < 31; ++i) {
        CUSBPacket* p = set.GetPattern(i);
        const int pids[] = {CUSBPacket::PidData0, CUSBPacket::PidData1, CUSBPacket::PidData2, CUSBPacket::PidMData};
        if (i % 3 == 0) {
            p->SetPid(pids[(i / 3) % 4]);
            CString hex;
            hex.Format("%02X", i * 7);
            p->GetPayload().SetHexText(hex + (i % 2 ? "XF" : "0X1"));
            std::vector<CString> rows = RowTexts(set.GetPatternBits(i), true, 64);
            rows[0] = "XX00XX11";
            texts.push_back(rows);
        } else {
            p->SetPid(i % 2 ? CUSBPacket::PidAck : CUSBPacket::PidSetup);
            texts.emplace_back();
        }
    }
    auto ram = ClearedImage(std::make_unique<CWordRam>(64));
    CPacketRamBuilder builder(set, *ram);
    builder.BuildDataMatch();
    ExpectEntries(*ram, 4, texts);
    // Patterns 24 to 31 use the high byte of the little-endian word: here
    // the data patterns 24, 27 and 30.
    EXPECT_EQ(ram->GetBuffer()[0xC3 * 4 + 3], 0x49);
    EXPECT_EQ(ram->GetUsedBytes(), 4 * 21 * 256);

    // Without a data pattern nothing is built.
    CMnemonicSet tokens;
    auto empty = ClearedImage(std::make_unique<CWordRam>(64));
    CPacketRamBuilder none(tokens, *empty);
    none.BuildDataMatch();
    EXPECT_EQ(empty->GetUsedBytes(), 0);
    const BYTE* b = empty->GetBuffer();
    EXPECT_TRUE(std::all_of(b, b + empty->GetMemorySize(), [](BYTE v) { return v == 0; }));
}

TEST(PacketRamBuilder, LengthsCutsAndPadding)
{
    CDataBlockList blocks;
    blocks.AddEmpty(1);
    blocks.GetAt(0)->InsertBits("0101010111001100101", 19, 0);
    const struct
    {
        const char* what;
        std::function<std::unique_ptr<CMnemonicSet>()> make;
        std::function<std::unique_ptr<CHwRam>()> image;
        bool padded;
        int rows;
    } cases[] = {
        {"the default set: 3 token rows and 16 of padding", [] { return std::make_unique<CMnemonicSet>(); },
         [] { return std::make_unique<CPort1PacketRam>(); }, true, 19},
        {"a 19-character string: 2 whole rows, 1 completed, 15 of padding",
         [&] {
             auto set = std::make_unique<CMnemonicSet>(1);
             set->SetDataBlocks(&blocks);
             set->GetPattern(0)->SetPid(CUSBPacket::PidUserDefined);
             set->GetPattern(0)->GetPayload().SetDataBlock(0);
             return set;
         },
         [] { return std::make_unique<CPort1PacketRam>(); }, true, 18},
        {"the same unpadded: the partial byte dropped",
         [&] {
             auto set = std::make_unique<CMnemonicSet>(1);
             set->SetDataBlocks(&blocks);
             set->GetPattern(0)->SetPid(CUSBPacket::PidUserDefined);
             set->GetPattern(0)->GetPayload().SetDataBlock(0);
             return set;
         },
         [] { return std::make_unique<CPort1PacketRam>(); }, false, 2},
        {"an empty string: 16 rows of padding",
         [] {
             auto set = std::make_unique<CMnemonicSet>(1);
             set->GetPattern(0)->SetEvent(2);
             return set;
         },
         [] { return std::make_unique<CPort1PacketRam>(); }, true, 16},
        {"an empty string unpadded: nothing",
         [] {
             auto set = std::make_unique<CMnemonicSet>(1);
             set->GetPattern(0)->SetEvent(2);
             return set;
         },
         [] { return std::make_unique<CPort1PacketRam>(); }, false, 0},
        {"1023 payload bytes in the port-2 image: cut at 512 rows",
         [] {
             auto set = std::make_unique<CMnemonicSet>(1);
             set->GetPattern(0)->SetPid(CUSBPacket::PidData1);
             set->GetPattern(0)->GetPayload().Fill('X', 1023);
             return set;
         },
         [] { return std::make_unique<CPort2PacketRam>(); }, true, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto set = c.make();
        auto ram = c.image();
        ASSERT_TRUE(ram->Allocate());
        ASSERT_TRUE(ram->Clear());
        CPacketRamBuilder builder(*set, *ram);
        if (c.padded)
            builder.Build();
        else
            builder.BuildUnpadded();
        EXPECT_EQ(ram->GetUsedBytes(), c.rows * 256);
        std::vector<std::vector<CString>> texts;
        for (int i = 0; i < set->GetCount(); ++i)
            texts.push_back(RowTexts(set->GetPatternBits(i), c.padded, builder.GetCapacity()));
        ExpectEntries(*ram, 1, texts);
    }
}

TEST(PacketRamBuilder, ThePingFlagOpensRowZeroToPingForPatternTwoOnly)
{
    CMnemonicSet set;
    set.GetPattern(2)->SetPid(CUSBPacket::PidOut);
    for (DWORD flag : {0u, 1u}) {
        auto ram = ClearedImage(std::make_unique<CPort1PacketRam>());
        CPacketRamBuilder builder(set, *ram);
        builder.SetPingFlag(flag);
        builder.Build();
        const BYTE* row0 = ram->GetBuffer();
        EXPECT_EQ(row0[CPacketRamBuilder::kPingPidByte], flag ? 0x04 : 0x00);
        EXPECT_EQ(row0[0xE1], 0x04);  // OUT: pattern 2's own PID byte
        EXPECT_EQ(row0[0x69], 0xFB);  // IN: the other seven
        // Only that one entry differs between the two builds.
        int marked = 0;
        for (int v = 0; v < 256; ++v)
            marked += row0[v] != 0;
        EXPECT_EQ(marked, flag ? 3 : 2);
    }
}

TEST(PacketRamBuilder, ClearingAnAddressTouchesTwoEntriesOfRowOne)
{
    CMnemonicSet set;
    auto ram = ClearedImage(std::make_unique<CPort1PacketRam>());
    CPacketRamBuilder builder(set, *ram);
    builder.Build();
    const std::vector<BYTE> before(ram->GetBuffer(), ram->GetBuffer() + ram->GetMemorySize());
    builder.ClearAddressBits(5, 1);
    builder.ClearAddressBits(128, 1);  // no such address
    builder.ClearAddressBits(5, 8);    // no such pattern bit
    const BYTE* after = ram->GetBuffer();
    for (int i = 0; i < ram->GetMemorySize(); ++i) {
        const BYTE expected = (i == 256 + 5 || i == 256 + 133) ? static_cast<BYTE>(before[i] & ~0x02) : before[i];
        ASSERT_EQ(after[i], expected) << "entry " << i;
    }
    EXPECT_EQ(after[256 + 5], 0xFD);
}

TEST(PacketRamBuilder, TheFilterLeavesOutTheTransactionsItHides)
{
    CMnemonicSet set;
    // Pattern 3 is the longest, so the used length follows it whatever
    // the filter.
    set.GetPattern(3)->SetPid(CUSBPacket::PidData0);
    set.GetPattern(3)->GetPayload().Fill('X', 10);
    const struct
    {
        DWORD in, out, setup;
        BYTE row0;  // the bits of pattern 0 to 7 in entry (0, IN PID)
    } cases[] = {
        {0, 0, 0, 0xF7},
        {1, 0, 0, 0xF6},
        {0, 1, 1, 0xF1},
        {1, 1, 1, 0xF0},
    };
    for (const auto& c : cases) {
        CSplitsFilterData filter;
        filter.SetHideInTransactions(c.in);
        filter.SetHideOutTransactions(c.out);
        filter.SetHideSetupTransactions(c.setup);
        auto ram = ClearedImage(std::make_unique<CPort1PacketRam>());
        CPacketRamBuilder builder(set, *ram);
        builder.BuildFiltered(filter);
        EXPECT_EQ(ram->GetBuffer()[0x69], c.row0) << c.in << c.out << c.setup;
        EXPECT_EQ(ram->GetBuffer()[0xC3], 0x08);
        EXPECT_EQ(ram->GetUsedBytes(), (13 + 16) * 256);
        // Row 19 lies past the tokens' padding: pattern 3 alone.
        EXPECT_EQ(ram->GetBuffer()[19 * 256 + 0x55], 0x08);
    }
}

} // namespace
