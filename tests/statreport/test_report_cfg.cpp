// STSReport.cfg: the columns a user shows and their formats per page, and
// the cursor chosen, in the file's own bytes; records matched to the pages
// in order; a damaged file refused with the defaults left.
#include "statreport/ReportCfg.h"
#include "statreport/ReportData.h"
#include "support/SmallStatReport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

namespace {

// Little-endian 32-bit words as file bytes.
std::string CfgWords(std::initializer_list<long long> words)
{
    std::string bytes;
    for (long long w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((static_cast<unsigned long long>(w) >> (8 * i)) & 0xFF));
    return bytes;
}

std::string CfgFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A report of pages "Events" (id 1) and "Others" (id 3) of five columns
// each; the page-id table also names "Packets" (id 2), which has no page.
class ReportCfgFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsOk());
        CStringArray names;
        CByteArray ids;
        for (auto [name, id] : {std::pair{"Events", 1}, {"Packets", 2}, {"Others", 3}}) {
            names.Add(name);
            ids.Add(static_cast<BYTE>(id));
        }
        m_data.DefinePagesId(&names, &ids);
        testsupport::FillPortPage(m_data, 1);
        testsupport::FillPortPage(m_data, 3);
        m_path = m_folder.Path("STSReport.cfg");
        m_data.SetPathNameCfgFile(m_path.c_str());
    }
    CSTRReportItems& Items() { return m_data.GetReportData(); }
    CColumnData* Column(int page, int column) { return Items().GetPage(page)->GetCloumnItem(column); }

    testsupport::TempFolder m_folder;
    CSTRReportData m_data;
    std::string m_path;
    CSTRReportCfg m_cfg;
};

TEST_F(ReportCfgFile, SavedChoicesHaveTheFilesBytes)
{
    Items().m_nSelectedCursor = 2;
    Column(0, 1)->m_nVisible = 0;
    Column(1, 1)->m_nDisplayFormat = 1;
    ASSERT_FALSE(strcfg::LoadCfgData(m_cfg, Items())) << "no file yet";
    ASSERT_TRUE(strcfg::SaveCfgData(m_cfg, Items()));
    // The "Packets" record matches no page in order: it stays empty.
    EXPECT_EQ(CfgFileBytes(m_path), CfgWords({0, 2, 3,                                         //
                                              1, 5, 1, 4, 0, 4, 1, 4, 1, 4, 1, 4,              //
                                              2, 0,                                            //
                                              3, 5, 1, 4, 1, 1, 1, 4, 1, 4, 1, 4}));
    EXPECT_FALSE(std::ifstream(m_path + ".part").good());
}

TEST_F(ReportCfgFile, LoadingMatchesRecordsToPagesInOrder)
{
    // A skipped record (id 2), a page whose column count changed (id 1, four
    // columns) and a format outside the codes (7), then a record beyond the
    // pages known.
    m_folder.Write("STSReport.cfg", CfgWords({0, 1, 4,                                  //
                                              1, 4, 0, 1, 0, 1, 0, 1, 0, 1,             //
                                              2, 1, 0, 0,                               //
                                              3, 5, 1, 0, 0, 7, 1, 3, 1, 2, 1, 1,       //
                                              3, 1, 0, 0}));
    ASSERT_TRUE(strcfg::LoadCfgData(m_cfg, Items()));
    EXPECT_EQ(Items().m_nSelectedCursor, 1);
    EXPECT_EQ(Column(0, 0)->m_nVisible, 1) << "a page of another column count keeps its defaults";
    EXPECT_EQ(Column(0, 0)->m_nDisplayFormat, 4);
    const int visible[] = {1, 0, 1, 1, 1};
    const int formats[] = {0, 4, 3, 2, 1};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(Column(1, c)->m_nVisible, visible[c]) << c;
        EXPECT_EQ(Column(1, c)->m_nDisplayFormat, formats[c]) << c;
    }
    EXPECT_EQ(m_cfg.m_records.size(), 3u) << "records beyond the page ids are dropped";
}

TEST_F(ReportCfgFile, ADamagedFileIsRefusedAndTheDefaultsStay)
{
    const std::string good = CfgWords({0, 1, 1, 1, 5, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1});
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated", good.substr(0, good.size() - 3)},
        {"record count beyond the file", CfgWords({0, 1, 0x7FFFFFFF, 1, 5})},
        {"column count beyond the file", CfgWords({0, 1, 1, 1, 0x40000000, 0, 0})},
        {"negative count", CfgWords({0, 1, -1})},
        {"bytes after the records", good + "x"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        m_folder.Write("STSReport.cfg", c.bytes);
        CString error;
        EXPECT_FALSE(m_cfg.LoadFromFile(m_path.c_str(), &error)) << c.what;
        EXPECT_FALSE(error.IsEmpty()) << c.what;
        EXPECT_FALSE(strcfg::LoadCfgData(m_cfg, Items())) << c.what;
        EXPECT_EQ(Column(0, 0)->m_nVisible, 1) << c.what;
        EXPECT_EQ(Items().m_nSelectedCursor, 0) << c.what;
    }
    m_folder.Write("STSReport.cfg", good);
    EXPECT_TRUE(strcfg::LoadCfgData(m_cfg, Items()));
    EXPECT_EQ(Column(0, 0)->m_nVisible, 0);
}

TEST_F(ReportCfgFile, WithoutAPathNothingIsLoadedOrSaved)
{
    m_data.SetPathNameCfgFile("");
    EXPECT_FALSE(strcfg::LoadCfgData(m_cfg, Items()));
    EXPECT_FALSE(strcfg::SaveCfgData(m_cfg, Items()));
    CSTRReportData empty;
    empty.SetPathNameCfgFile(m_path.c_str());
    EXPECT_FALSE(strcfg::SaveCfgData(m_cfg, empty.GetReportData())) << "a report without pages";
    EXPECT_FALSE(std::ifstream(m_path).good());
}

} // namespace
