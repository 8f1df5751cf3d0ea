// The information header as a text table, compared character for character
// with a golden text laid out by hand (tabs, bars, rules, wraps of 62 and
// 30 characters, CR LF line ends).
#include "fileinfo/HdrHeaderFileInfo.h"

#include "fileinfo/HeaderTestBytes.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "support/ScriptedSystemFacts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using headertest::SHeaderTexts;

namespace {

std::string testData(const char* name)
{
    const char* root = std::getenv("OSTRELVA_TEST_DATA");
    return std::string(root ? root : "tests/data") + "/fileinfo/" + name;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A header recorded on another machine, with values at the edges of the
// layout: an empty value, values of exactly 62 and 63 characters, a group
// value of exactly 30, a value with leading blanks, a drive whose name
// starts with letters of " Name:", and a project-setting title wider than
// the left column.
SHeaderTexts recordedTexts()
{
    SHeaderTexts t;
    t.netId = "---";
    t.connectionType = "USB";
    t.timeDate = "Monday, March 02, 2026, 10:15AM, recorded on the bench analyzer";
    t.fileName = "enumeration-of-a-composite-device-with-two-interfaces-v001.smp";
    t.pcb = "";
    t.dateCode = "   ---";
    t.firmware = "---";
    t.modules = "2 Module  of 256M Bytes, Total Available Memory = 512M Bytes";
    t.product = "Ostrelva";
    t.swVersion = "0.1.0";
    t.mode = "";
    t.binRevision = "QELT 20, Base 3 ";
    t.binOrBpf = "usb_analyzer_fpga_image_v3.bin";
    t.osInfo = "Debian GNU/Linux 12 (bookworm), Linux 6.1.0 x86_64\\ English ";
    t.date = "Mar 02, 2026 at 10:15:00";
    t.partitions = {" Name: / Type: ext4  Total: 100 MB Free: 40 MB", " Name: emmc Type: ext4  Total: 8 MB Free: 1 MB"};
    t.osPartition = "/";
    t.curPartition = "/usr/bin/ostrelva";
    t.totalVirtual = "10240 MB";
    t.availVirtual = "4096 MB";
    t.speed = "2100 MHz";
    t.types = "Recorder CPU";
    t.cpuName = "Recorder CPU";
    t.totalPhysical = "8192 MB";
    t.availPhysical = "3072 MB";
    t.projects = {{"Project Mode", "Analyzer"}, {"Partial Data payload Capture Type", "Any Transaction"}};
    return t;
}

class TextExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousLauncher = garnice::SetDocumentLauncher([this](const CString& path) {
            m_launched.push_back(path);
            return true;
        });
        m_dir = std::filesystem::temp_directory_path() / ("ostrelva-header-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        garnice::SetDocumentLauncher(m_previousLauncher);
        std::filesystem::remove_all(m_dir);
    }

    // The exporting machine differs from the recording one.
    testsupport::CScriptedSystemFacts m_facts;
    std::vector<CString> m_launched;
    garnice::DocumentLauncher m_previousLauncher;
    std::filesystem::path m_dir;
};

TEST_F(TextExport, RecordedHeaderMatchesTheGoldenText)
{
    CHdrHeaderFileInfo header;
    headertest::LoadHeader(header, recordedTexts());
    header.SetIsOldVersion(1);

    const std::string golden = readFile(testData("header-export.txt"));
    ASSERT_FALSE(golden.empty());
    const std::string text = header.ExportText().str();
    if (text != golden) {
        std::ofstream(testData("header-export.actual.txt"), std::ios::binary) << text;
        ADD_FAILURE() << "the export differs from header-export.txt; see header-export.actual.txt beside it";
    }
    // The recording machine's processor, not the one running the export.
    EXPECT_EQ(std::string::npos, text.find("Test CPU 3000"));

    // Written to a file, the same text; opened in the viewer on request only.
    const std::string path = (m_dir / "HeaderInfo.txt").string();
    header.ExportToText(path.c_str(), 0);
    EXPECT_EQ(golden, readFile(path));
    EXPECT_TRUE(m_launched.empty());
    header.ExportToText(path.c_str(), 1);
    EXPECT_EQ(golden, readFile(path));
    ASSERT_EQ(1u, m_launched.size());
    EXPECT_EQ(path, m_launched[0].str());
}

TEST_F(TextExport, FreshHeaderHasFiveSectionsAndEveryValueEmpty)
{
    CHdrHeaderFileInfo header;
    const std::string text = header.ExportText().str();
    for (const char* section : {"GENERAL INFORMATION", "FILE INFORMATION", "HOST CONNECTION INFORMATION",
                                "HARDWARE INFORMATION", "OPERATING ENVIRONMENT INFORMATION"})
        EXPECT_NE(std::string::npos, text.find(std::string("\r\n\r\n\r\n\t\t\t\t") + section)) << section;
    EXPECT_EQ(std::string::npos, text.find("PROJECT SETTING INFORMATION"));
    EXPECT_EQ(std::string::npos, text.find("NOTE:"));
    EXPECT_EQ(0u, text.find(" \t\t\tTarvenel\r\n"));
    // An empty section row: two spaces, eight tabs and the bar.
    EXPECT_NE(std::string::npos, text.find("|PRODUCT NAME:\t\t|  \t\t\t\t\t\t\t\t|\r\n"));
    // No drives: the hard-disk group's first line alone, then its rule.
    EXPECT_NE(std::string::npos,
              text.find("|HARD DISK INFORMATION:\t|\t\t\t\t\t\t\t\t|\r\n|\t\t\t|" + std::string(63, '-') + "|"));
    // Every line ends with CR LF and no bare LF is written.
    size_t lf = 0;
    while ((lf = text.find('\n', lf + 1)) != std::string::npos)
        ASSERT_EQ('\r', text[lf - 1]);
}

TEST_F(TextExport, WideProjectTitleWidensOnlyThatExport)
{
    CHdrHeaderFileInfo header;
    header.m_ProjectSetting.Add(CString('T', 30), "x");
    std::string text = header.ExportText().str();
    const std::string wideRule = "|" + std::string(95, '-') + "|";
    EXPECT_NE(std::string::npos, text.find("PROJECT SETTING INFORMATION\r\n" + wideRule));
    EXPECT_NE(std::string::npos, text.find("|" + std::string(30, 'T') + "\t|"));
    // Sections before it keep the default width.
    EXPECT_EQ(0u, text.find(" \t\t\tTarvenel"));
    EXPECT_NE(std::string::npos, text.find("GENERAL INFORMATION\r\n|" + std::string(87, '-') + "|"));

    // The next export starts again from the defaults.
    header.m_ProjectSetting.m_aTitles.RemoveAll();
    header.m_ProjectSetting.m_aValues.RemoveAll();
    text = header.ExportText().str();
    EXPECT_EQ(std::string::npos, text.find(wideRule));
    EXPECT_EQ(0u, text.find(" \t\t\tTarvenel"));
}

TEST_F(TextExport, FileThatCannotBeOpenedIsReportedAndNothingIsLaunched)
{
    platform::ScriptedMessageBoxes boxes;
    CHdrHeaderFileInfo header;
    const std::string path = (m_dir / "missing-folder" / "HeaderInfo.txt").string();
    header.ExportToText(path.c_str(), 1);
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Error", boxes.Last().caption);
    EXPECT_EQ(MB_ICONSTOP, boxes.Last().icon());
    EXPECT_FALSE(boxes.Last().text.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(m_launched.empty());
}

TEST_F(TextExport, RowAcrossTheWholeTable)
{
    CHdrHeaderFileInfo header;
    CMemFile file;
    header.WriteRowInFile(&file, "Note");  // "|Note": 5 characters, 5 spaces, 10 tabs
    header.WriteRowInFile(&file, std::string(100, 'x').c_str());  // too wide for tabs: 5 spaces only
    const std::string written(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
    const std::string rule = "\r\n|" + std::string(87, '-') + "|";
    EXPECT_EQ("\r\n|Note     " + std::string(10, '\t') + "|" + rule + "\r\n|" + std::string(100, 'x') + "     |" + rule,
              written);
}

TEST(HeaderTitles, LabelTableByIndex)
{
    CHdrHeaderFileInfo header;
    EXPECT_EQ("GENERAL INFORMATION", header.GetTitles(0));
    EXPECT_EQ("BIN OR BPF FILE LOADED :", header.GetTitles(5));
    EXPECT_EQ("AVAILABLE VIRTUAL RAM: ", header.GetTitles(21));
    EXPECT_EQ("PCB/HARDWARE VERSION:", header.GetTitles(32));
    EXPECT_EQ("MANUFACTURED DATE CODE:", header.GetTitles(35));
    EXPECT_EQ("", header.GetTitles(36));
    EXPECT_EQ("", header.GetTitles(-1));
}

} // namespace
