// The timing display configuration: "TA.cfg" read at start and saved at
// exit; and the display-setting files that embed it with the other display
// records, written in their order and read back whole or not at all.
#include "app/analysis/TADocument.h"
#include "app/shell/USBSetting.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Tests how the timing display configuration is kept between runs in TA.cfg, and how the larger
// display-setting files that contain it are saved and loaded. Files are compared as raw bytes:
// fileBytes reads them from disk, storedBytes serializes one object in memory, and appendU32
// builds expected numbers by hand. TA.cfg is read in Start and written when the CUSBSetting is
// destroyed, so a test must put its file in place before Start and end the object's life before
// looking for a saved one.
std::vector<BYTE> fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Works for any type with a Serialize taking an archive, which lets the tests compare whole
// objects without an equality operator.
template <class Object>
std::vector<BYTE> storedBytes(Object& object)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
        // Closing empties the archive's buffer into the memory file. Without it the bytes read
        // below could be incomplete.
        ar.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

void appendU32(std::vector<BYTE>& bytes, DWORD v)
{
    // Lowest byte first, so 0x1234 becomes 34 12 00 00.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(BYTE(v >> (8 * i)));
}

class TimingConfigAtStart : public testing::Test
{
protected:
    void SetUp() override
    {
        m_install = m_home.Root() / "share/ostrelva";
        fs::create_directories(m_install);
        // Tests write TA.cfg here before Start has had a chance to make the folder, and a stream
        // does not create folders.
        fs::create_directories(m_home.Cfg());
    }
    fs::path Path() const { return m_home.Cfg() / "TA.cfg"; }
    void Start(CUSBSetting& s) const { s.Start(m_install.string(), m_home.UserRoot().string()); }

    testsupport::CTempHome m_home;
    fs::path m_install;
};

TEST_F(TimingConfigAtStart, AChangedConfigurationSurvivesARestart)
{
    platform::ScriptedMessageBoxes boxes;
    {
        // The first object must be destroyed before the second one starts, because its destructor
        // writes TA.cfg. None of the three values set here is the default, so finding them again
        // proves they went through the file.
        CUSBSetting s;
        Start(s);
        EXPECT_EQ(s.GetTAViewerConfig().GetDisplayedCount(), 8);
        s.GetTAViewerConfig().SetDisplayedCount(2);
        s.GetTAViewerConfig().SetColour(3, 0x0000FF);
        s.GetTAViewerConfig().SetRowHeight(41);
    }
    ASSERT_TRUE(fs::exists(Path()));
    {
        CUSBSetting s;
        Start(s);
        EXPECT_EQ(s.GetTAViewerConfig().GetDisplayedCount(), 2);
        EXPECT_EQ(s.GetTAViewerConfig().GetColour(3), 0x0000FFu);
        EXPECT_EQ(s.GetTAViewerConfig().GetRowHeight(), 41);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(TimingConfigAtStart, ThirteenSignalsAreNamedAndTheRestKept)
{
    std::vector<BYTE> bytes;
    // The first word of the file is the number of displayed signals, and 13 is refused. The zeros
    // after it make the file long enough that the count is the reason for the message and not a
    // missing end.
    appendU32(bytes, 13);
    bytes.resize(300, 0);
    std::ofstream(Path(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    platform::ScriptedMessageBoxes boxes;
    CUSBSetting s;
    Start(s);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Invalid Sample file");
    EXPECT_EQ(boxes.Last().icon(), MB_ICONSTOP);
    // Both values are the defaults of a fresh configuration; neither the 13 nor a zero from the
    // rest of the file was taken over.
    EXPECT_EQ(s.GetTAViewerConfig().GetDisplayedCount(), 8);
    EXPECT_EQ(s.GetTAViewerConfig().GetColumnWidth(), 60);
}

TEST_F(TimingConfigAtStart, ACutFileLeavesTheDefaultsAndIsKept)
{
    std::vector<BYTE> bytes;
    // The file announces two displayed signals but holds only the first, 5, and then ends.
    appendU32(bytes, 2);
    appendU32(bytes, 5);
    std::ofstream(Path(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    platform::ScriptedMessageBoxes boxes;
    CUSBSetting s;
    Start(s);
    EXPECT_EQ(s.GetTAViewerConfig().GetDisplayedCount(), 8);
    // The 5 was there to be read before the data ran out, so seeing 0 shows that a partly read
    // configuration is dropped as a whole.
    EXPECT_EQ(s.GetTAViewerConfig().GetDisplayedEntry(0), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("TA.cfg (kept as TA.cfg.bad)"), std::string::npos) << boxes.Last().text;
    EXPECT_EQ(fileBytes(m_home.Cfg() / "TA.cfg.bad"), bytes);
}

// The file's items in their order: the display settings, the view filter,
// the timing configuration (worked out by hand), the exerciser classes, the
// mnemonics, the endpoint configuration, the decoder assignments, then the
// protocol-error mask as one word.
TEST_F(TimingConfigAtStart, TheDisplaySettingFileInItsOrder)
{
    platform::ScriptedMessageBoxes boxes;
    CUSBSetting s;
    Start(s);
    CTAViewerConfig& ta = s.GetTAViewerConfig();
    ta.SetDisplayedCount(1);
    ta.SetDisplayedEntry(0, 11);
    s.SetProtocolErrorMask(0x00001234);
    const fs::path path = m_home.Root() / "mine.cfg";
    ASSERT_TRUE(s.SaveDisplaySettingsAs(path.string().c_str()));
    const std::vector<BYTE> bytes = fileBytes(path);

    std::vector<BYTE> want = storedBytes(s.GetDisplaySettings());
    const std::vector<BYTE> filter = storedBytes(s.GetViewFilter());
    want.insert(want.end(), filter.begin(), filter.end());
    // One displayed signal, so exactly one entry, 11, follows the count.
    appendU32(want, 1);
    appendU32(want, 11);
    for (DWORD v : {1u, 0u, 60u, 30u, 1u, 1u, 1u, 0u, 0u})  // options 5, 6; sizes; options 1, 4, 7, 2, 3
        appendU32(want, v);
    // The zoom mode takes a single byte, so everything after it is no longer aligned to four.
    want.push_back(0);  // zoom mode
    // The colours are taken from the object itself, so this checks their place and number in the
    // file and not their values.
    for (int i = 0; i < CTAViewerConfig::kColours; ++i)
        appendU32(want, ta.GetColour(i));
    for (int i = 0; i < 12; ++i)
        appendU32(want, 0);
    // Four further items lie between the timing configuration and the four bytes of the mask, so
    // the file must be longer than both together.
    ASSERT_GT(bytes.size(), want.size() + 4);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + long(want.size())), want);
    const std::vector<BYTE> mask(bytes.end() - 4, bytes.end());
    EXPECT_EQ(mask, (std::vector<BYTE>{0x34, 0x12, 0, 0}));

    // The middle items, written after the first three in one archive.
    CMemFile rest;
    {
        CArchive ar(&rest, CArchive::store);
        s.GetDisplaySettings().Serialize(ar);
        s.GetViewFilter().Serialize(ar);
        ta.Serialize(ar);
        s.GetExrClasses().Serialize(ar);
        s.GetMnemonics().Serialize(ar);
        s.GetEndpointConfig().Serialize(ar);
        s.GetDecoderAssignments().Serialize(ar);
        ar.Close();
    }
    // The seven items and the 4-byte mask account for the whole file, which leaves no room for a
    // header or for anything between the items.
    EXPECT_EQ(bytes.size(), size_t(rest.GetLength()) + 4);
}

TEST_F(TimingConfigAtStart, LoadingTakesTheWholeFileOrNothing)
{
    platform::ScriptedMessageBoxes boxes;
    CUSBSetting s;
    Start(s);
    s.GetTAViewerConfig().SetDisplayedCount(3);
    s.GetTAViewerConfig().SetColour(0, 0x010203);
    s.GetExrClasses().AddClass("Audio");
    s.SetProtocolErrorMask(0xFFFFFFFF);  // bit 12 stays in these files
    const fs::path path = m_home.Root() / "saved.cfg";
    ASSERT_TRUE(s.SaveDisplaySettingsAs(path.string().c_str()));

    CUSBSetting other;
    Start(other);
    // Taken before any loading, since the failed attempts are measured against this state.
    const DWORD maskBefore = other.GetProtocolErrorMask();
    const std::vector<BYTE> taBefore = storedBytes(other.GetTAViewerConfig());
    // A file cut short changes nothing.
    std::vector<BYTE> bytes = fileBytes(path);
    // The last cut removes only two bytes of the mask at the very end. All the other items can be
    // read by then, so a loader that applied each item as it went would be caught here.
    for (size_t cut : {size_t(10), bytes.size() / 2, bytes.size() - 2}) {
        const fs::path part = m_home.Root() / "part.cfg";
        std::ofstream(part, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(cut));
        EXPECT_FALSE(other.LoadDisplaySettings(part.string().c_str())) << cut;
        EXPECT_EQ(storedBytes(other.GetTAViewerConfig()), taBefore) << cut;
        // A fresh object has one class. The saved file has "Audio" as well, so a count of 2 would
        // mean that the cut file had been taken over.
        EXPECT_EQ(other.GetExrClasses().GetCount(), 1) << cut;
        EXPECT_EQ(other.GetProtocolErrorMask(), maskBefore) << cut;
    }
    EXPECT_FALSE(other.LoadDisplaySettings((m_home.Root() / "none.cfg").string().c_str()));

    ASSERT_TRUE(other.LoadDisplaySettings(path.string().c_str()));
    EXPECT_EQ(other.GetTAViewerConfig().GetDisplayedCount(), 3);
    EXPECT_EQ(other.GetTAViewerConfig().GetColour(0), 0x010203u);
    EXPECT_EQ(other.GetExrClasses().GetCount(), 2);
    EXPECT_EQ(other.GetProtocolErrorMask(), 0xFFFFFFFFu);
    // The display settings refer to a view filter by pointer. After loading, that pointer must
    // still lead to this object's own filter and not to one that was used only for reading.
    EXPECT_EQ(other.GetDisplaySettings().GetFilterData(), static_cast<const IViewFilter*>(&other.GetViewFilter()));
}

} // namespace
