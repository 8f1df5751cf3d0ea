// The display settings record and "Viewer.cfg": golden bytes of a cell and
// of the default settings, byte-for-byte round trips, the older versions of
// the record, and damaged files.
#include "app/model/DisplaySettings.h"

#include "SettingsRecordReader.h"
#include "platform/MessageBox.h"
#include "support/ArchiveBytes.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

using rendertest::CellRecord;
using rendertest::ReadSettings;
using rendertest::RecordOfVersion;
using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;
using testsupport::LoadBytes;
using testsupport::ShortString;
using testsupport::StoreBytes;

Bytes StoreSettings(CDisplaySettings& s)
{
    return StoreBytes([&](CArchive& ar) { s.Serialize(ar); });
}

// Settings with a value other than the default in every part of the record.
void Customise(CDisplaySettings& s)
{
    s.m_crFirst = 0x112233;
    s.m_crPort2 = 0x445566;
    s.SetTraceMode(FALSE);
    s.GetPacketFieldCell(7)->m_nDataFormat = CDisplayCell::String;
    s.GetPacketFieldCell(7)->m_strHeader = "Payload";
    s.GetPacketTypeCell(3)->m_bVisible = FALSE;
    s.GetEventTypeCell(0)->m_crText = 0x010203;
    s.GetTransactionTypeCell(30)->m_nLength = 40;
    s.GetSplitTypeCell(9)->m_strTip = "Split Type: ctl out";
    s.GetLowSpeedCell()->m_nGapSize = 3;
    s.GetProtocolErrorCell()->m_bHasTip = FALSE;
    LOGFONT font = s.GetLogFont();
    font.lfHeight = -15;
    font.lfWeight = 700;
    font.lfItalic = 1;
    SetFaceName(font, "Courier New");
    s.SetLogFont(font);
    s.GetTransferHeaderCell()->m_crBackground = 0x0A0B0C;
    s.GetTransferFieldCell(29)->m_bReadOnly = FALSE;
    s.GetMnemonicsCell()->m_strHeader = "Mnem";
    s.GetHandshakeCell()->m_nDrawKind = 2;
    s.m_nDataBytesPerRow = 32;
    s.m_nDurationUnit = 1;
    s.m_bSplitRowsExpanded = 1;
    s.m_bPrintWithoutColours = 1;
    s.m_bShowInrushToolbar = 0;
    s.m_nOptionWord25 = 7;
    s.GetOtherFieldCell(0)->m_nLength = 20;
    s.GetCompactModeCell()->m_strTip = "Compact";
    s.m_nViewMode = 2;
    s.GetIdleTimeCell()->m_bVisible = FALSE;
    s.m_bShowZuvSaveConfirm = 1;
    s.m_bBitOrderingAll = 1;
    s.m_nBitOrdering = 1;
    s.m_bShowSofKeepAliveToolbar = 0;
    s.m_bShowNonControlTransfers = 1;
}

TEST(DisplayCellRecord, DefaultPidCellMatchesGoldenBytesAndReadsBack)
{
    CDisplaySettings settings;
    CDisplayCell& pid = *settings.GetPacketFieldCell(2);
    const Bytes golden = Concat({Le32(2), Le32(0x0102), Le32(4), {0x00}, Le32(1), ShortString("PID"),
                                 {0xC0, 0xC0, 0xC0, 0x00}, {0x00, 0x80, 0x40, 0x00}, Le32(1),
                                 ShortString("Packet Identifier: "), Le32(1), {6, 0, 0}});
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { pid.Serialize(ar); }), golden);

    CDisplayCell read;
    EXPECT_EQ(LoadBytes(golden, [&](CArchive& ar) { read.Serialize(ar); }), 0u);
    EXPECT_EQ(read.GetIdWord(), 0x0102);
    EXPECT_EQ(read.m_strHeader, "PID");
    EXPECT_EQ(read.m_crText, 0x408000u);
    EXPECT_EQ(read.m_nLength, 6);
}

TEST(DisplayCellRecord, VersionOneRecordHasNoBitOrderingAndTheCellKeepsItsOwn)
{
    const Bytes v1 = Concat({Le32(1), Le32(0x0107), Le32(2), {0x00}, Le32(1), ShortString("Data"),
                             Le32(0xC0C0C0), Le32(0x400080), Le32(1), ShortString("Data Payload: "), Le32(1), {30, 0}});
    CDisplayCell cell;
    cell.m_nBitOrdering = 1;
    EXPECT_EQ(LoadBytes(v1, [&](CArchive& ar) { cell.Serialize(ar); }), 0u);
    EXPECT_EQ(cell.m_nBitOrdering, 1);
    EXPECT_EQ(cell.m_nLength, 30);
    // The cell keeps its own version: it writes the bit-ordering byte again.
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { cell.Serialize(ar); }).size(), v1.size() + 1);
}

TEST(DisplaySettingsRecord, DefaultRecordHasTheLayoutAndValuesOfVersion11)
{
    CDisplaySettings settings;
    const Bytes bytes = StoreSettings(settings);

    // Version, the seven colours and the trace-mode flag.
    const Bytes head = Concat({Le32(11), Le32(0x0000FF), Le32(0), Le32(0xE2E2E2), Le32(0), Le32(0xCEFFFF), Le32(0),
                               Le32(0xB7B7B7), Le32(1), Le32(23)});
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);

    const rendertest::SettingsRecord r = ReadSettings(bytes);
    EXPECT_EQ(r.groups[0].size(), 23u);
    EXPECT_EQ(r.groups[1].size(), 19u);
    EXPECT_EQ(r.groups[2].size(), 23u);
    EXPECT_EQ(r.groups[3].size(), 31u);
    EXPECT_EQ(r.groups[4].size(), 10u);
    EXPECT_EQ(r.transferFields.size(), 30u);
    EXPECT_EQ(r.otherFields.size(), 1u);

    // The fixed cells in their stored order.
    const char* fixedTips[] = {"Port Number: 1",  "Port Number: 2",      "Speed Type: High",
                               "Speed Type: Full", "Speed Type: Low",     "Packet Number: ",
                               "Event Number: ",   "Transaction Number: ", "Split Number: ",
                               "Protocol Error(s) Type: "};
    ASSERT_EQ(r.fixed.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(r.fixed[i].tip, fixedTips[i]) << i;
    EXPECT_EQ(r.transferNumber.header, "Transfer");
    EXPECT_EQ(r.mnemonics.header, "Mnemonics");
    EXPECT_EQ(r.handshake.header, "Handshake");
    EXPECT_EQ(r.interpretedData.length, 22);
    EXPECT_EQ(r.compactMode.header, "Compact Mode Type");
    EXPECT_EQ(r.compactMode.drawKind, 5);
    EXPECT_EQ(r.idleTime.idWord, 0x001B);
    EXPECT_EQ(r.otherFields[0].header, "Frame Numbers");

    // The font: -11, 0, 0, 0, 400; the eight bytes; "Arial" padded to 50.
    EXPECT_EQ(std::vector<int>(std::begin(r.fontWords), std::end(r.fontWords)), (std::vector<int>{-11, 0, 0, 0, 400}));
    EXPECT_EQ(Bytes(std::begin(r.fontBytes), std::end(r.fontBytes)), (Bytes{0, 0, 0, 0, 3, 2, 1, 0x22}));
    Bytes face(50, 0);
    std::copy_n("Arial", 5, face.begin());
    EXPECT_EQ(r.faceBytes, face);

    // Option words 1 to 29, 31 and 32, and the bit-ordering byte.
    EXPECT_EQ(r.options, (std::vector<int>{20, 1, 1, 0, 0, 2, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0,  // 1-21
                                           0, 1, 1, 1, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(r.bitOrderingByte, 0);
}

TEST(DisplaySettingsRecord, Version11RoundTripsByteForByte)
{
    CDisplaySettings original;
    Customise(original);
    const Bytes bytes = StoreSettings(original);

    CDisplaySettings loaded;
    EXPECT_EQ(LoadBytes(bytes, [&](CArchive& ar) { loaded.Serialize(ar); }), 0u);
    EXPECT_EQ(StoreSettings(loaded), bytes);
    EXPECT_EQ(loaded.GetLogFont(), original.GetLogFont());
    EXPECT_EQ(loaded.m_bShowNonControlTransfers, 1);
    EXPECT_EQ(loaded.GetMnemonicsCell()->m_strHeader, "Mnem");
}

TEST(DisplaySettingsRecord, EachOlderVersionReadsItsFieldsAndKeepsTheRest)
{
    CDisplaySettings custom;
    Customise(custom);
    const Bytes v11 = StoreSettings(custom);

    for (int version = 1; version <= 11; ++version) {
        SCOPED_TRACE(version);
        CDisplaySettings loaded;
        EXPECT_EQ(LoadBytes(RecordOfVersion(v11, version), [&](CArchive& ar) { loaded.Serialize(ar); }), 0u);
        // Every version holds the cells and words 1 to 21.
        EXPECT_EQ(loaded.m_crFirst, 0x112233u);
        EXPECT_EQ(loaded.GetPacketFieldCell(7)->m_strHeader, "Payload");
        EXPECT_EQ(loaded.m_nDataBytesPerRow, 32);
        EXPECT_EQ(loaded.m_bSplitRowsExpanded, 1);
        EXPECT_EQ(loaded.GetLogFont().lfHeight, -15);
        // The versioned words take the file's value from their version on.
        EXPECT_EQ(loaded.m_bPrintWithoutColours, version >= 4 ? 1 : 0);
        EXPECT_EQ(loaded.m_bShowInrushToolbar, version >= 5 ? 0 : 1);
        EXPECT_EQ(loaded.m_nOptionWord25, version >= 6 ? 7 : 1);
        EXPECT_EQ(loaded.GetOtherFieldCell(0)->m_nLength, version >= 6 ? 20 : 15);
        EXPECT_EQ(loaded.GetCompactModeCell()->m_strTip, version >= 6 ? "Compact" : "Type");
        EXPECT_EQ(loaded.m_nViewMode, version >= 6 ? 2 : 0);
        EXPECT_EQ(loaded.GetIdleTimeCell()->m_bVisible, version >= 6 ? FALSE : TRUE);
        EXPECT_EQ(loaded.m_bShowZuvSaveConfirm, version >= 7 ? 1 : 0);
        EXPECT_EQ(loaded.m_bBitOrderingAll, version >= 9 ? 1 : 0);
        EXPECT_EQ(loaded.m_nBitOrdering, version >= 9 ? 1 : 0);
        EXPECT_EQ(loaded.m_bShowSofKeepAliveToolbar, version >= 10 ? 0 : 1);
        EXPECT_EQ(loaded.m_bShowNonControlTransfers, version >= 11 ? 1 : 0);
        // Storing always writes version 11.
        EXPECT_EQ(ReadSettings(StoreSettings(loaded)).version, 11);
    }
}

TEST(DisplaySettingsRecord, LoadingSetsConfigurationModeTwoAndStoringWritesInterpretedDataLength22)
{
    CDisplaySettings source;
    source.m_nConfigMode = 5;
    source.GetInterpretedDataCell()->m_nLength = 40;
    const Bytes bytes = StoreSettings(source);
    const rendertest::SettingsRecord r = ReadSettings(bytes);
    EXPECT_EQ(r.options[5], 5);  // written as held
    EXPECT_EQ(r.interpretedData.length, 22);

    CDisplaySettings loaded;
    loaded.m_nConfigMode = 9;
    LoadBytes(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(loaded.m_nConfigMode, 2);
}

// --- files -------------------------------------------------------------------------

class ViewerConfigFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("ostrelva-render-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        m_path = (m_dir / "Viewer.cfg").string();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    void WriteFile(const Bytes& bytes) const
    {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes ReadFile() const
    {
        std::ifstream in(m_path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path m_dir;
    std::string m_path;
};

TEST_F(ViewerConfigFile, SavedFileIsTheRecordAndLoadsBack)
{
    CDisplaySettings original;
    Customise(original);
    ASSERT_TRUE(original.SaveToFile(m_path.c_str()));
    const Bytes written = ReadFile();
    EXPECT_EQ(written, StoreSettings(original));

    platform::ScriptedMessageBoxes boxes;
    CDisplaySettings loaded;
    EXPECT_TRUE(loaded.LoadFromFile(m_path.c_str()));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(StoreSettings(loaded), written);
}

// The main frame's commands save the file as soon as the user confirms: a
// save the disk cannot take keeps the user's file as it was.
TEST_F(ViewerConfigFile, ASaveThatCannotBeWrittenKeepsThePreviousFile)
{
    CDisplaySettings original;
    Customise(original);
    ASSERT_TRUE(original.SaveToFile(m_path.c_str()));
    const Bytes before = ReadFile();
    ASSERT_GT(before.size(), 100u);
    CDisplaySettings changed;
    {
        testsupport::CFileSizeLimit full(before.size() / 2);
        EXPECT_FALSE(changed.SaveToFile(m_path.c_str()));
    }
    EXPECT_EQ(ReadFile(), before);
    EXPECT_FALSE(std::filesystem::exists(m_path + ".part"));
}

TEST_F(ViewerConfigFile, MissingFileChangesNothingAndSaysNothing)
{
    platform::ScriptedMessageBoxes boxes;
    CDisplaySettings settings;
    settings.m_crFirst = 0x123456;
    EXPECT_FALSE(settings.LoadFromFile((m_dir / "none.cfg").c_str()));
    EXPECT_EQ(settings.m_crFirst, 0x123456u);
    EXPECT_EQ(boxes.Count(), 0u);
    // A folder that does not exist cannot take a file: skipped quietly.
    EXPECT_FALSE(settings.SaveToFile((m_dir / "no" / "Viewer.cfg").c_str()));
}

// A damaged or hand-made file: the settings fall back to the defaults and a
// message names the file; nothing is written past a cell group.
TEST_F(ViewerConfigFile, DamagedFilesGiveTheDefaultsAndAMessage)
{
    CDisplaySettings custom;
    Customise(custom);
    const Bytes good = StoreSettings(custom);
    const rendertest::SettingsRecord r = ReadSettings(good);

    // Offsets of the counts in the good record.
    const size_t packetTypesCount = [&] {
        size_t at = 4 * 9 + 4;  // version, colours, trace mode, packet fields count
        for (int i = 0; i < 23; ++i)
            at += StoreBytes([&](CArchive& ar) { custom.GetPacketFieldCell(i)->Serialize(ar); }).size();
        return at;
    }();
    size_t transferFieldsCount = 0;
    {
        // The transfer fields count follows the transfer number cell; find it
        // as the last offset where the count 30 precedes the first transfer
        // field's record.
        const Bytes firstTransfer = StoreBytes([&](CArchive& ar) { custom.GetTransferFieldCell(0)->Serialize(ar); });
        const Bytes needle = Concat({Le32(30), firstTransfer});
        const auto it = std::search(good.begin(), good.end(), needle.begin(), needle.end());
        ASSERT_NE(it, good.end());
        transferFieldsCount = static_cast<size_t>(it - good.begin());
    }
    const size_t otherFieldsCount = r.blockStart[2] + 4;
    // The face name lies before the transfer number cell's record.
    const size_t transferNumberSize =
        StoreBytes([&](CArchive& ar) { custom.GetTransferHeaderCell()->Serialize(ar); }).size();
    const size_t insideFace = transferFieldsCount - transferNumberSize - 25;

    auto wordAt = [&](size_t at) { return Bytes(good.begin() + static_cast<long>(at), good.begin() + static_cast<long>(at + 4)); };
    ASSERT_EQ(wordAt(packetTypesCount), Le32(19));
    ASSERT_EQ(wordAt(transferFieldsCount), Le32(30));
    ASSERT_EQ(wordAt(otherFieldsCount), Le32(1));

    auto withWord = [&](size_t at, int value) {
        Bytes b = good;
        const Bytes v = Le32(static_cast<DWORD>(value));
        std::copy(v.begin(), v.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"packet types count 18", withWord(packetTypesCount, 18)},
        {"packet types count 20", withWord(packetTypesCount, 20)},
        {"transfer fields count past the group", withWord(transferFieldsCount, 31)},
        {"transfer fields count huge", withWord(transferFieldsCount, 0x7FFFFFFF)},
        {"transfer fields count negative", withWord(transferFieldsCount, -1)},
        {"other field without a cell", withWord(otherFieldsCount, 2)},
        {"empty file", Bytes{}},
        {"only the version", Bytes(good.begin(), good.begin() + 4)},
        {"cut inside the packet fields", Bytes(good.begin(), good.begin() + 200)},
        {"cut inside the face name", Bytes(good.begin(), good.begin() + static_cast<long>(insideFace))},
        {"one byte short", Bytes(good.begin(), good.end() - 1)},
    };
    CDisplaySettings defaults;
    const Bytes defaultBytes = StoreSettings(defaults);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(c.bytes);
        platform::ScriptedMessageBoxes boxes;
        CDisplaySettings settings;
        Customise(settings);
        EXPECT_FALSE(settings.LoadFromFile(m_path.c_str()));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_NE(boxes.Last().text.find(m_path), std::string::npos);
        EXPECT_NE(boxes.Last().text.find("default display settings"), std::string::npos);
        EXPECT_EQ(StoreSettings(settings), defaultBytes);
    }
}

TEST(DisplaySettingsRecord, EmbeddedRecordThatDoesNotFitThrowsAndLeavesTheDefaults)
{
    CDisplaySettings custom;
    Customise(custom);
    Bytes bytes = StoreSettings(custom);
    const Bytes bad = Le32(22);  // packet fields count
    std::copy(bad.begin(), bad.end(), bytes.begin() + 36);

    CDisplaySettings settings;
    Customise(settings);
    EXPECT_THROW(LoadBytes(bytes, [&](CArchive& ar) { settings.Serialize(ar); }), CArchiveException);
    CDisplaySettings defaults;
    EXPECT_EQ(StoreSettings(settings), StoreSettings(defaults));
}

} // namespace
