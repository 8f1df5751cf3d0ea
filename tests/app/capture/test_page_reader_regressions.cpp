// The sample-file page reader over the inputs kept from fuzzing it: each
// loads, or raises a clear error of the file layer, and never crashes.
#include "platform/Exceptions.h"
#include "support/PageReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(PageReaderRegressions, EveryKeptInputLoadsOrGivesAClearError)
{
    const char* root = std::getenv("OSTRELVA_TEST_DATA");
    ASSERT_NE(root, nullptr);
    const std::filesystem::path folder = std::filesystem::path(root) / "page-reader-regressions";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    int inputs = 0;
    int loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".bin")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++inputs;
        try {
            testsupport::ReadPagePart(bytes.data(), bytes.size());
            ++loaded;
        } catch (const CArchiveException& e) {
            EXPECT_NE(e.m_cause, CArchiveException::none) << entry.path();
        } catch (const CUserException&) {
            // a page whose records are said to be on the board
        }
    }
    EXPECT_GT(inputs, 0);
    EXPECT_GT(loaded, 0);  // the valid traces among them load
}

} // namespace
