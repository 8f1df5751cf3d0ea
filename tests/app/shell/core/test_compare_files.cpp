// Comparing two files byte for byte, and the status texts of the dialog.
#include "app/shell/CompareFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>


namespace {

class CompareFilesTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.IsOk()); }
    std::string Write(const std::string& name, const std::string& bytes) const { return m_folder.Write(name, bytes); }
    std::string Path(const std::string& name) const { return m_folder.Path(name); }

    testsupport::TempFolder m_folder;
};

std::string Pattern(size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = char((i * 31 + 7) & 0xFF);
    return s;
}

TEST_F(CompareFilesTest, ContentsDecideAndBlocksOfTheTwoFilesMeet)
{
    const std::string big = Pattern(5000);  // more than two blocks of 2048
    std::string changedLate = big;
    changedLate[4097] ^= 1;  // in the third block
    struct Case
    {
        const char* what;
        std::string first;
        std::string second;
        ECompareResult result;
    };
    const std::vector<Case> cases = {
        {"two copies under different names", big, big, ECompareResult::Identical},
        {"two empty files", "", "", ECompareResult::Identical},
        {"a copy with one byte appended", big, big + "x", ECompareResult::Different},
        {"a copy one block shorter", big, big.substr(0, 2048), ECompareResult::Different},
        {"an empty file and a file", "", "a", ECompareResult::Different},
        {"one byte changed in the third block", big, changedLate, ECompareResult::Different},
        {"short files differing in their last byte", "abc", "abd", ECompareResult::Different},
    };
    for (const Case& c : cases) {
        const SCompareOutcome outcome = CompareFileContents(Write("a.ecp", c.first), Write("b.ecp", c.second));
        EXPECT_EQ(outcome.result, c.result) << c.what;
        EXPECT_TRUE(outcome.error.empty()) << c.what;
    }
}

TEST_F(CompareFilesTest, TheSamePathTwiceIsStillOpenedAndAMissingFileIsAnError)
{
    const std::string file = Write("trace.smp", "trace");
    EXPECT_EQ(CompareFileContents(file, file).result, ECompareResult::Identical);

    const std::string missing = Path("missing.smp");
    for (const auto& [first, second] : {std::pair{missing, missing}, {file, missing}, {missing, file}}) {
        const SCompareOutcome outcome = CompareFileContents(first, second);
        EXPECT_EQ(outcome.result, ECompareResult::Failed) << first << " / " << second;
        EXPECT_NE(outcome.error.find("missing.smp"), std::string::npos) << outcome.error;
    }
    // A folder is no file to compare either.
    EXPECT_EQ(CompareFileContents(m_folder.Root(), m_folder.Root()).result, ECompareResult::Failed);
}

TEST(CompareFilesTexts, StatusAndMessagesFollowWhatIsFilledIn)
{
    using namespace comparefiles;
    EXPECT_STREQ(StatusAfterBrowse(true, true), "Status : First File Selected, Select The Second File.");
    EXPECT_STREQ(StatusAfterBrowse(false, true), "Status : Second File Selected, Select The First File.");
    EXPECT_STREQ(StatusAfterBrowse(true, false), "Status : First File and second File Selected .");
    EXPECT_STREQ(StatusAfterBrowse(false, false), "Status : First File and second File Selected .");
    EXPECT_STREQ(StatusAfterTyping(false, false), "Status : First File and second File Selected .");
    EXPECT_STREQ(StatusAfterTyping(true, false), "Status : Select The Files.");
    EXPECT_STREQ(StatusAfterTyping(false, true), "Status : Select The Files.");
    EXPECT_STREQ(MissingPathMessage(true, true), "Select files that you wish to compare");
    EXPECT_STREQ(MissingPathMessage(true, false), "Select first file that you wish to compare");
    EXPECT_STREQ(MissingPathMessage(false, true), "Select second file that you wish to compare");
    EXPECT_EQ(MissingPathMessage(false, false), nullptr);
}

} // namespace
