// The payload view's settings and "TallyraSetting.cfg": golden bytes worked
// out from the file layout by hand, loading a file a stranger hands over,
// and saving without losing the old file.
#include "payloadreport/TallyraSetting.h"

#include "support/ArchiveBytes.h"
#include "support/TempFolder.h"

#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <cerrno>

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le16;
using testsupport::Le32;

namespace {

// Gives an empty array for a file that cannot be opened, which then differs from any expected
// content.
Bytes SettingFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the string from iterators so that zero bytes are kept, and returns the path for the
// loader.
std::string SettingWrite(const testsupport::TempFolder& folder, const char* name, const Bytes& bytes)
{
    return folder.Write(name, std::string(bytes.begin(), bytes.end()));
}

// n bytes: the text, then zeros.
Bytes SettingText(const char* text, size_t n)
{
    // Text of n or more characters fills the field and leaves no terminator, a case the long face
    // test needs.
    Bytes b(n, 0);
    for (size_t i = 0; text[i] && i < n; ++i)
        b[i] = static_cast<BYTE>(text[i]);
    return b;
}

// The font record of the default font: -13 pixels (ten points at 96 dots an
// inch), weight 400, no effects, "Times New Roman".
Bytes DefaultFontRecord()
{
    // 0xFFFFFFF3 is -13 as a 32-bit two's complement number. The record takes 5 * 4 + 8 + 32 = 60
    // bytes.
    return Concat({Le32(0xFFFFFFF3), Le32(0), Le32(0), Le32(0), Le32(400), {0, 0, 0, 0, 0, 0, 0, 0},
                   SettingText("Times New Roman", 32)});
}

// A whole file with the default values, the given flag list bytes behind.
Bytes DefaultSettingFile(const Bytes& flagLists)
{
    // Offsets that the tests patch follow from this order: format at 0, radix at 4, font record at
    // 8, face name at 68, three switches from 118, the three row widths at 130, 134 and 138, and
    // the flag lists from 142. A change to the layout moves the numbers used below.
    return Concat({Le32(0), Le32(0), DefaultFontRecord(), SettingText("Times New Roman", 50), Le32(1), Le32(1),
                   Le32(0), Le32(15), Le32(8), Le32(50), flagLists});
}

class TallyraSettingTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.IsOk()); }

    testsupport::TempFolder m_folder;
    platform::ScriptedMessageBoxes m_boxes;
};

} // namespace

TEST_F(TallyraSettingTest, TheDefaultsAreWrittenAsWorkedOutByHand)
{
    CTallyraSetting setting;
    setting.m_paramFlags.Add(1);
    setting.m_paramFlags.Add(0);
    setting.m_paramFlags.Add(1);
    const std::string path = m_folder.Path(CTallyraSetting::kFileName);
    ASSERT_TRUE(setting.SaveToFile(path.c_str()));

    // Each list is a 16-bit count followed by one byte per flag; the second, reserved list is
    // empty and still takes its two count bytes.
    const Bytes expected = DefaultSettingFile(Concat({Le16(3), {1, 0, 1}, Le16(0)}));
    // 142 bytes of fixed fields, 5 for the three flags with their count and 2 for the empty list
    // make 149.
    EXPECT_EQ(expected.size(), 4u + 4 + 60 + 50 + 6 * 4 + 5 + 2);
    EXPECT_EQ(SettingFileBytes(path), expected);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(TallyraSettingTest, EveryFieldGoesToItsPlaceAndReadsBack)
{
    CTallyraSetting setting;
    // Every value set here differs from the default, so a field that loading passes over would
    // show its default below.
    setting.m_nDataFormat = CTallyraSetting::formatAscii;
    setting.m_nOffsetRadix = CTallyraSetting::radixDecimal;
    setting.m_bShowTextPanel = FALSE;
    setting.m_bShowOffset = FALSE;
    setting.m_bContinuousView = TRUE;
    setting.m_nHexBytesPerRow = 16;
    setting.m_nBinaryBytesPerRow = 4;
    setting.m_nAsciiBytesPerRow = 2048;
    STallyraLogFont font;
    font.lfHeight = -20;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfUnderline = 1;
    font.lfStrikeOut = 1;
    font.SetFaceName("Liberation Mono");
    setting.SetLogFont(font);
    for (int i = 0; i < 4; ++i)
        setting.m_paramFlags.Add(static_cast<BYTE>(i % 2));

    const Bytes bytes = testsupport::StoreBytes([&](CArchive& ar) { setting.Serialize(ar); });
    // 0xFFFFFFEC is the height -20. The face name appears twice, in the 32-byte field of the font
    // record and again in the 50-byte field behind it, though SetLogFont was called once.
    const Bytes expected = Concat({Le32(2), Le32(3),
                                   Le32(0xFFFFFFEC), Le32(0), Le32(0), Le32(0), Le32(700), {1, 1, 1, 0, 0, 0, 0, 0},
                                   SettingText("Liberation Mono", 32), SettingText("Liberation Mono", 50),
                                   Le32(0), Le32(0), Le32(1), Le32(16), Le32(4), Le32(2048),
                                   Le16(4), {0, 1, 0, 1}, Le16(0)});
    EXPECT_EQ(bytes, expected);

    // A file with four flags read for a document of four parameters gives
    // exactly those checks back, and every other field.
    const std::string path = SettingWrite(m_folder, "four.cfg", bytes);
    CTallyraSetting loaded;
    loaded.LoadFromFile(path.c_str(), 4);
    EXPECT_EQ(loaded.m_nDataFormat, 2);
    EXPECT_EQ(loaded.m_nOffsetRadix, 3);
    EXPECT_FALSE(loaded.m_bShowTextPanel);
    EXPECT_FALSE(loaded.m_bShowOffset);
    EXPECT_TRUE(loaded.m_bContinuousView);
    EXPECT_EQ(loaded.GetBytesPerRow(0), 16);
    EXPECT_EQ(loaded.GetBytesPerRow(1), 4);
    // The current width follows the data format: format 2 picks the ASCII width 2048, while
    // indexes 0 and 1 ask for the hexadecimal and binary widths.
    EXPECT_EQ(loaded.GetCurrentBytesPerRow(), 2048);
    EXPECT_TRUE(loaded.GetLogFont() == font);
    // Fatal, because the flags are read by index below.
    ASSERT_EQ(loaded.m_paramFlags.GetSize(), 4);
    EXPECT_FALSE(loaded.IsParamShown(0));
    EXPECT_TRUE(loaded.IsParamShown(1));
    EXPECT_FALSE(loaded.IsParamShown(2));
    EXPECT_TRUE(loaded.IsParamShown(3));
}

TEST_F(TallyraSettingTest, LongListsTakeTheWideCountAndTheReservedListIsKept)
{
    CTallyraSetting setting;
    // 0x10000 flags no longer fit a 16-bit count, which forces the escape 0xFFFF and a 32-bit
    // count.
    setting.m_paramFlags.SetSize(0x10000);
    const Bytes bytes = testsupport::StoreBytes([&](CArchive& ar) { setting.Serialize(ar); });
    const size_t at = 142;  // where the first list begins
    // The lists begin at 142: 2 bytes of escape, 4 of count, 65,536 flags and 2 for the empty
    // reserved list, 65,686 bytes in all.
    ASSERT_EQ(bytes.size(), at + 2 + 4 + 0x10000 + 2);
    EXPECT_EQ(Bytes(bytes.begin() + at, bytes.begin() + at + 6), Concat({Le16(0xFFFF), Le32(0x10000)}));

    // A reserved list someone wrote is read and written again as it was.
    const Bytes withReserved = DefaultSettingFile(Concat({Le16(0xFFFF), Le32(1), {1}, Le16(2), {7, 9}}));
    CTallyraSetting loaded;
    // The temporary path string lives until the end of this statement, so its c_str() is valid for
    // the whole call.
    loaded.LoadFromFile(SettingWrite(m_folder, "reserved.cfg", withReserved).c_str(), 1);
    ASSERT_EQ(loaded.m_reservedFlags.GetSize(), 2);
    EXPECT_EQ(loaded.m_reservedFlags[1], 9);
    // The file gave the wide count for a single flag. It is accepted, but saving writes the short
    // form again, while the reserved 7 and 9 come back unchanged.
    EXPECT_EQ(testsupport::StoreBytes([&](CArchive& ar) { loaded.Serialize(ar); }),
              DefaultSettingFile(Concat({Le16(1), {1}, Le16(2), {7, 9}})));
}

TEST_F(TallyraSettingTest, AFileThatDoesNotLoadGivesTheDefaultsWithEveryParameterShown)
{
    // Both flags are 0 here, so parameters shown afterwards cannot have come from the file.
    const Bytes good = DefaultSettingFile(Concat({Le16(2), {0, 0}, Le16(0)}));
    // Overwrites four bytes of a copy of the good file at a given offset, so each case differs
    // from a loadable file in one field.
    auto withWord = [&](size_t at, DWORD value) {
        Bytes b = good;
        const Bytes w = Le32(value);
        std::copy(w.begin(), w.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // The cuts fall where they are named: byte 40 lies within the font record at 8 to 67, and
    // dropping 3 of the 148 bytes leaves a count of 2 with one flag. The two counts past the file
    // cover the 32-bit and the 16-bit form.
    const Case cases[] = {
        {"empty", {}},
        {"cut inside the font record", Bytes(good.begin(), good.begin() + 40)},
        {"cut inside the flags", Bytes(good.begin(), good.end() - 3)},
        {"a count past the file", DefaultSettingFile(Concat({Le16(0xFFFF), Le32(0x7FFFFFFF), {1}}))},
        {"a 16-bit count past the file", DefaultSettingFile(Concat({Le16(0x4000), {1, 1}}))},
        {"data format 3", withWord(0, 3)},
        {"radix 1", withWord(4, 1)},
        {"no bytes per row", withWord(130, 0)},
        {"2049 bytes per row", withWord(134, 2049)},
        {"negative bytes per row", withWord(138, 0xFFFFFFFF)},
        {"a font a mile high", withWord(8, 0x80000000)},
    };
    for (const Case& c : cases) {
        CTallyraSetting setting;
        // Values other than the defaults go in first, so a loader that merely left the object
        // alone would fail the checks.
        setting.m_nDataFormat = 1;
        setting.m_bContinuousView = TRUE;
        // The 3 is the number of parameters in the document, and it decides the length of the flag
        // list whatever the file says.
        setting.LoadFromFile(SettingWrite(m_folder, "bad.cfg", c.bytes).c_str(), 3);
        EXPECT_EQ(setting.m_nDataFormat, 0) << c.what;
        EXPECT_EQ(setting.m_nOffsetRadix, 0) << c.what;
        EXPECT_FALSE(setting.m_bContinuousView) << c.what;
        EXPECT_EQ(setting.GetCurrentBytesPerRow(), 15) << c.what;
        EXPECT_TRUE(setting.GetLogFont() == CTallyraSetting::DefaultLogFont()) << c.what;
        ASSERT_EQ(setting.m_paramFlags.GetSize(), 3) << c.what;
        EXPECT_TRUE(setting.IsParamShown(0) && setting.IsParamShown(1) && setting.IsParamShown(2)) << c.what;
    }

    // No file, and a folder where the file should be.
    CTallyraSetting none;
    none.LoadFromFile(m_folder.Path("missing.cfg").c_str(), 2);
    EXPECT_EQ(none.m_paramFlags.GetSize(), 2);
    EXPECT_TRUE(none.m_bShowTextPanel && none.m_bShowOffset);
    // Loading again into the same object replaces the list: two flags become one, not three.
    none.LoadFromFile(m_folder.Root().c_str(), 1);
    EXPECT_EQ(none.m_paramFlags.GetSize(), 1);
    EXPECT_EQ(m_boxes.Count(), 0u) << "no message";
}

TEST_F(TallyraSettingTest, ALongFaceIsCutAndAShortFlagListShowsTheParametersItLacks)
{
    Bytes bytes = DefaultSettingFile(Concat({Le16(1), {0}, Le16(0)}));
    // 50 characters and no terminator in the face field.
    const Bytes longFace = SettingText("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx", 50);
    // 68 is 4 + 4 + 60, the start of the 50-byte face field. The font record in front still says
    // "Times New Roman", so the name checked below comes from this field.
    std::copy(longFace.begin(), longFace.end(), bytes.begin() + 68);
    CTallyraSetting setting;
    setting.LoadFromFile(SettingWrite(m_folder, "face.cfg", bytes).c_str(), 3);
    // The face in the font record holds 32 bytes, so 31 characters stay: the 26 capitals and
    // "abcde", then the terminator.
    EXPECT_STREQ(setting.GetLogFont().lfFaceName, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
    ASSERT_EQ(setting.m_paramFlags.GetSize(), 3);
    // The file has one flag for three parameters: its 0 hides the first, and the two it lacks are
    // filled in as shown.
    EXPECT_FALSE(setting.IsParamShown(0)) << "as stored";
    EXPECT_TRUE(setting.IsParamShown(1));
    EXPECT_TRUE(setting.IsParamShown(2));
}

TEST_F(TallyraSettingTest, ASaveThatCannotWriteSaysSoAndLeavesTheOldFile)
{
    const std::string path = m_folder.Write(CTallyraSetting::kFileName, "old content");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    CTallyraSetting setting;
    ASSERT_TRUE(setting.SaveToFile(path.c_str()));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the mode is kept";
    // With both lists empty the file is 142 + 2 + 2 bytes long, which shows the old text was
    // replaced whole.
    EXPECT_EQ(SettingFileBytes(path).size(), 146u);

    // The new content cannot be put in place: the save fails and the file
    // stays as it was.
    const Bytes before = SettingFileBytes(path);
    // Only the rename step is made to fail, so the new content has been written by then. The
    // previous hook is kept to be put back.
    platform::ReplaceFault previous = platform::SetReplaceFault(
        [](platform::ReplaceStep step, const std::string&) { return step == platform::ReplaceStep::Rename ? EIO : 0; });
    // Changes a field, so that new content reaching the file would differ from the bytes kept in
    // before.
    setting.m_nDataFormat = 1;
    // The result is held until the hook is put back, because the assertions after it may leave the
    // test early.
    const BOOL saved = setting.SaveToFile(path.c_str());
    platform::SetReplaceFault(previous);
    EXPECT_FALSE(saved);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().text, "Can not save setting");
    // The mask leaves the button set alone, so an icon in the same value does not matter.
    EXPECT_EQ(m_boxes.Last().type & MB_TYPEMASK, MB_OK);
    EXPECT_EQ(SettingFileBytes(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    // A folder that does not exist.
    EXPECT_FALSE(setting.SaveToFile(m_folder.Path("no/such/folder.cfg").c_str()));
    EXPECT_EQ(m_boxes.Count(), 2u);
}
