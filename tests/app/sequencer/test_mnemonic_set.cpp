// The mnemonic set: its defaults, its record and files (bytes worked out
// field by field), copying, and which packets its enabled patterns match.
#include "app/sequencer/MnemonicSet.h"

#include "app/model/DataBlockList.h"
#include "app/model/USBPacket.h"
#include "platform/Archive.h"
#include "support/ArchiveBytes.h"
#include "support/CaptureBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;

Bytes Le64(ULONGLONG v)
{
    return Concat({Le32(static_cast<DWORD>(v)), Le32(static_cast<DWORD>(v >> 32))});
}

// The packet record of a new pattern of the set: an IN token of the
// defaults (high speed, address, endpoint and CRC5 don't care), version 7.
Bytes DefaultPatternRecord(const char* name)
{
    return Concat({
        {7},                           // record version
        testsupport::ShortString(name),
        Le32(0x0A20A460),              // flags: packet, host, the defaults, HSynch and don't care present
        Le32(0x96000000),              // PID 9, check 6
        Le32(0x80000000),              // HSynch
        Le64(0x00FFE01F00000000ULL),   // don't care: address, endpoint, CRC5
        {0x80},                        // sync
        Le64(0),                       // time
        Le32(0),                       // duration
        Le32(0),                       // keep bookmark comment
        {0},                           // raw trailer count
        Le64(0),                       // EOP length
        Le32(0),                       // sampling clock
        {0xFF},                        // spare
        Le32(0),                       // stored type
        Le32(0),                       // second flags
    });
}

Bytes Store(CMnemonicSet& set)
{
    return testsupport::StoreBytes([&](CArchive& ar) { set.Serialize(ar); });
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A captured packet from its wire bytes.
std::unique_ptr<CUSBPacket> Captured(const std::vector<BYTE>& wire)
{
    auto p = std::make_unique<CUSBPacket>();
    p->SetWireBytes(wire.data(), static_cast<int>(wire.size()), CUSBPacket::SpeedFull);
    return p;
}

TEST(MnemonicSet, ANewSetHoldsDisabledInTokensNamedInOrder)
{
    for (int count : {8, 31, 1}) {
        SCOPED_TRACE(count);
        CMnemonicSet set(count);
        ASSERT_EQ(set.GetCount(), count);
        CStringArray names;
        set.GetNames(names);
        ASSERT_EQ(names.GetSize(), count);
        for (int i = 0; i < count; ++i) {
            CString expected;
            expected.Format("Name%d", i + 1);
            EXPECT_EQ(names[i], expected);
            EXPECT_EQ(set.GetPatternPid(i), CUSBPacket::PidIn);
            EXPECT_EQ(set.IsEnabled(i), 0);
        }
        EXPECT_EQ(set.GetPattern(count), nullptr);
        EXPECT_FALSE(set.IsAnyEnabled());
        EXPECT_EQ(set.GetDataBlocks(), nullptr);
    }
    EXPECT_EQ(CMnemonicSet(40).GetCount(), CMnemonicSet::kMaxCount);

    // Nothing is enabled, so nothing matches, not even an IN token.
    CMnemonicSet set;
    WORD matches[CMnemonicSet::kMaxCount] = {};
    EXPECT_EQ(set.MatchPacket(*Captured(capture_test::TokenBytes(capture_test::kIn, 5, 1)), matches), 0);
}

TEST(MnemonicSet, TheRecordIsTheVersionTheFlagsAndThePatterns)
{
    CMnemonicSet set;
    Bytes expected = Concat({Le32(2), Bytes(8 * 4, 0)});
    for (int i = 1; i <= 8; ++i)
        expected = Concat({expected, DefaultPatternRecord(("Name" + std::to_string(i)).c_str())});
    EXPECT_EQ(Store(set), expected);

    // A set of 31 writes and reads 31 flags and 31 records.
    CMnemonicSet large(31);
    large.SetEnabled(0, 1);
    large.SetEnabled(30, 7);
    large.SetName(30, "Last");
    Bytes golden = Concat({Le32(2), Le32(1), Bytes(29 * 4, 0), Le32(7)});
    for (int i = 1; i <= 30; ++i)
        golden = Concat({golden, DefaultPatternRecord(("Name" + std::to_string(i)).c_str())});
    golden = Concat({golden, DefaultPatternRecord("Last")});
    const Bytes bytes = Store(large);
    EXPECT_EQ(bytes, golden);

    CMnemonicSet read(31);
    EXPECT_EQ(testsupport::LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); }), 0u);
    EXPECT_EQ(read.IsEnabled(0), 1);
    EXPECT_EQ(read.IsEnabled(30), 7);
    EXPECT_EQ(read.GetName(30), "Last");
    EXPECT_EQ(Store(read), bytes);
}

TEST(MnemonicSet, AnOldRecordKeepsTheReadersFlags)
{
    CMnemonicSet source;
    source.GetPattern(3)->SetPid(CUSBPacket::PidSetup);
    Bytes records = Store(source);
    records.erase(records.begin(), records.begin() + 4 + 8 * 4);

    for (DWORD version : {0u, 1u}) {
        SCOPED_TRACE(version);
        CMnemonicSet set;
        set.SetEnabled(2, 1);
        set.SetEnabled(5, 9);
        EXPECT_EQ(testsupport::LoadBytes(Concat({Le32(version), records}), [&](CArchive& ar) { set.Serialize(ar); }),
                  0u);
        EXPECT_EQ(set.IsEnabled(2), 1);
        EXPECT_EQ(set.IsEnabled(5), 9);
        EXPECT_EQ(set.GetPatternPid(3), CUSBPacket::PidSetup);
        // The set writes its own version again.
        const Bytes written = Store(set);
        EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), Le32(2));
    }

    // A record cut short is refused with the archive's exception.
    const Bytes whole = Store(source);
    CMnemonicSet set;
    EXPECT_THROW(testsupport::LoadBytes(Bytes(whole.begin(), whole.end() - 10), [&](CArchive& ar) { set.Serialize(ar); }),
                 CArchiveException);
}

TEST(MnemonicSet, FilesHoldTheRecordAndNothingElse)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.IsOk());
    CMnemonicSet set;
    set.SetEnabled(1, 1);
    ASSERT_TRUE(set.SetPatternAddressText(1, "000X101"));
    ASSERT_TRUE(set.SetPatternEndpointText(1, "0001"));
    EXPECT_FALSE(set.SetPatternAddressText(1, "12"));

    for (const char* name : {"Mnemonics.cfg", "trigger.mnc"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.Path(name);
        ASSERT_TRUE(set.SaveFile(path.c_str()));
        EXPECT_EQ(ReadBytes(path), Store(set));
        CMnemonicSet read;
        ASSERT_TRUE(read.LoadFile(path.c_str()));
        EXPECT_EQ(read.IsEnabled(1), 1);
        EXPECT_EQ(read.GetPattern(1)->GetFieldText(CUSBPacket::FieldAddress, 4), "000X101");
        EXPECT_EQ(read.GetPattern(1)->GetFieldText(CUSBPacket::FieldEndpoint, 4), "0001");
    }

    // Saving replaces the file in one step and keeps its permissions.
    const std::string path = folder.Path("Mnemonics.cfg");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    set.SetEnabled(7, 1);
    ASSERT_TRUE(set.SaveFile(path.c_str()));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(path), Store(set));

    // Files that cannot be opened or put in place give FALSE; nothing is left behind.
    CMnemonicSet other;
    EXPECT_FALSE(other.LoadFile(folder.Path("missing.mnc").c_str()));
    EXPECT_FALSE(other.SaveFile(folder.Path("no/such/folder.mnc").c_str()));
    fs::create_directory(folder.Path("taken.mnc"));
    EXPECT_FALSE(other.SaveFile(folder.Path("taken.mnc").c_str()));
    EXPECT_TRUE(fs::is_directory(folder.Path("taken.mnc")));
    for (const auto& entry : fs::directory_iterator(folder.Root()))
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

TEST(MnemonicSet, CopiesTakeThePatternsButNotTheFlags)
{
    CDataBlockList blocks;
    CMnemonicSet source;
    source.SetDataBlocks(&blocks);
    source.GetPattern(4)->SetPid(CUSBPacket::PidAck);
    source.SetName(4, "Handshake");
    source.SetEnabled(4, 1);

    CMnemonicSet target;
    target.SetEnabled(0, 1);
    target = source;
    EXPECT_EQ(target.GetDataBlocks(), &blocks);
    EXPECT_EQ(target.GetPatternPid(4), CUSBPacket::PidAck);
    EXPECT_EQ(target.GetName(4), "Handshake");
    EXPECT_NE(target.GetPattern(4), source.GetPattern(4));
    EXPECT_EQ(target.IsEnabled(0), 1);
    EXPECT_EQ(target.IsEnabled(4), 0);

    const CMnemonicSet copy(source);
    EXPECT_EQ(copy.GetCount(), 8);
    EXPECT_EQ(copy.GetName(4), "Handshake");
    EXPECT_FALSE(copy.IsAnyEnabled());

    // A larger set keeps its own patterns where the smaller one has none.
    CMnemonicSet large(31);
    large.SetName(20, "Kept");
    large = source;
    EXPECT_EQ(large.GetName(4), "Handshake");
    ASSERT_NE(large.GetPattern(20), nullptr);
    EXPECT_EQ(large.GetName(20), "Kept");
    EXPECT_FALSE(large.GetPatternBits(30).IsEmpty());
}

TEST(MnemonicSet, EnabledPatternsMatchInAscendingOrder)
{
    using namespace capture_test;
    CDataBlockList blocks;
    blocks.AddEmpty(2);
    blocks.GetAt(1)->InsertBits("1010101111001101", 16, 0);  // 0xAB 0xCD
    CMnemonicSet set;
    set.SetDataBlocks(&blocks);
    // 1 and 5: any IN token; 3: SETUP tokens; 6: an IN token to device 9;
    // 7: a DATA0 packet of the bytes of block 1.
    set.GetPattern(3)->SetPid(CUSBPacket::PidSetup);
    ASSERT_TRUE(set.SetPatternAddressText(6, "0001001"));
    CUSBPacket* data = set.GetPattern(7);
    data->SetPid(CUSBPacket::PidData0);
    data->GetPayload().SetDataBlock(1);
    for (int i : {1, 3, 5, 6, 7})
        set.SetEnabled(i, 1);

    const struct
    {
        const char* what;
        std::vector<BYTE> wire;
        std::vector<WORD> matches;
    } cases[] = {
        {"IN to device 5", TokenBytes(kIn, 5, 1), {1, 5}},
        {"IN to device 9", TokenBytes(kIn, 9, 2), {1, 5, 6}},
        {"SETUP", TokenBytes(kSetup, 9, 0), {3}},
        {"DATA0 of the block's bytes", DataBytes(kData0, {0xAB, 0xCD}), {7}},
        {"DATA0 of other bytes", DataBytes(kData0, {0xAB, 0xCE}), {}},
        {"DATA1 of the block's bytes", DataBytes(kData1, {0xAB, 0xCD}), {}},
        {"ACK", {kAck}, {}},
    };
    for (const auto& c : cases) {
        WORD matches[CMnemonicSet::kMaxCount] = {};
        const int n = set.MatchPacket(*Captured(c.wire), matches);
        EXPECT_EQ(std::vector<WORD>(matches, matches + n), c.matches) << c.what;
    }

    // The data block is the set's: another list with other bits does not match.
    CDataBlockList others;
    others.AddEmpty(2);
    others.GetAt(1)->InsertBits("0000000000000000", 16, 0);
    set.SetDataBlocks(&others);
    WORD matches[CMnemonicSet::kMaxCount] = {};
    EXPECT_EQ(set.MatchPacket(*Captured(DataBytes(kData0, {0xAB, 0xCD})), matches), 0);
}

} // namespace
