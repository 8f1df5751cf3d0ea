// Before a run the project's output files are checked: a missing name is
// asked for, and an old performance output file stays until the run's
// results replace it (a run that fails must not lose the last results).
// The name comes from the project file: nothing is removed, no link is
// followed, nothing write-protected is made writable.
#include "app/projects/AnalPrjSettings.h"
#include "platform/MessageBox.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// A performance project that writes its results to the output file.
void MakePerformanceProject(CAnalPrjSettings& s, const std::string& output)
{
    s.SetOptions(CAnalPrjSettings::optPerformance | CAnalPrjSettings::optPerformanceFile, CAnalPrjSettings::optCapture);
    s.m_strPerformanceOutput = output.c_str();
}

TEST(OutputFiles, MissingNamesAreAskedFor)
{
    struct Case
    {
        const char* what;
        DWORD options;
        const char* performance;
        const char* sample;
        DWORD protocolAnalyzer;
        bool passes;
    };
    const Case cases[] = {
        {"performance file without a name", 0x11, "", "/d/out.smp", 1, false},
        {"performance results not to a file", 0x21, "", "/d/out.smp", 1, true},
        {"capture without a sample file", 0x04, "", "", 1, false},
        {"capture with the protocol analyzer off", 0x04, "", "", 0, true},
        {"capture with a sample file", 0x04, "", "/d/out.smp", 1, true},
    };
    for (const Case& c : cases) {
        CAnalPrjSettings s;
        s.SetOptions(c.options, ~c.options);
        s.m_strPerformanceOutput = c.performance;
        s.m_strSampleOutput = c.sample;
        s.m_bProtocolAnalyzer = c.protocolAnalyzer;
        platform::ScriptedMessageBoxes boxes;
        EXPECT_EQ(s.CheckOutputFiles(), c.passes ? TRUE : FALSE) << c.what;
        ASSERT_EQ(boxes.Count(), c.passes ? 0u : 1u) << c.what;
        if (!c.passes) {
            EXPECT_EQ(boxes.Last().text, "Enter output file.") << c.what;
        }
    }
}

TEST(OutputFiles, AnOldOutputFileStaysUntilTheRunReplacesIt)
{
    testsupport::TempFolder folder;
    const std::string output = folder.Path("run.paf");
    const std::string elsewhere = folder.Write("precious.txt", "keep me");
    struct Case
    {
        const char* what;
        std::function<void()> make;
        bool replaced;              // the run may start (and will replace what is there)
        const char* shown;          // part of the message naming the file
    };
    const Case cases[] = {
        {"no old file", [] {}, true, nullptr},
        {"an old file", [&] { folder.Write("run.paf", "old results"); }, true, nullptr},
        {"a link to another file", [&] { fs::create_symlink(elsewhere, output); }, true, nullptr},
        {"a dangling link", [&] { fs::create_symlink(folder.Path("none"), output); }, true, nullptr},
        {"a write-protected file",
         [&] {
             folder.Write("run.paf", "old results");
             fs::permissions(output, fs::perms::owner_read | fs::perms::group_read);
         },
         false, "is write-protected"},
        {"a folder",
         [&] {
             fs::create_directory(output);
             folder.Write("run.paf/inside", "x");
         },
         false, "is a folder"},
        {"a pipe", [&] { ::mkfifo(output.c_str(), 0644); }, false, "is not an ordinary file"},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        fs::remove_all(output, ec);
        c.make();
        const fs::file_status before = fs::symlink_status(output, ec);
        CAnalPrjSettings s;
        MakePerformanceProject(s, output);
        platform::ScriptedMessageBoxes boxes;
        EXPECT_EQ(s.CheckOutputFiles(), c.replaced ? TRUE : FALSE) << c.what;
        if (c.replaced) {
            // Nothing is removed before the run has its results.
            EXPECT_EQ(fs::symlink_status(output, ec).type(), before.type()) << c.what;
            EXPECT_EQ(boxes.Count(), 0u) << c.what;
        } else {
            // Refused with a message naming the file; the file as it was.
            ASSERT_EQ(boxes.Count(), 1u) << c.what;
            EXPECT_NE(boxes.Last().text.find(output), std::string::npos) << boxes.Last().text;
            EXPECT_NE(boxes.Last().text.find(c.shown), std::string::npos) << boxes.Last().text;
            const fs::file_status after = fs::symlink_status(output, ec);
            EXPECT_EQ(after.type(), before.type()) << c.what;
            EXPECT_EQ(after.permissions(), before.permissions()) << c.what;
        }
        // What a link pointed at stays as it was.
        EXPECT_TRUE(fs::exists(elsewhere)) << c.what;
    }
}

TEST(OutputFiles, ANameWithWildcardsRemovesOnlyAFileOfThatName)
{
    testsupport::TempFolder folder;
    const std::string a = folder.Write("a.paf", "a");
    const std::string b = folder.Write("b.paf", "b");
    CAnalPrjSettings s;
    MakePerformanceProject(s, folder.Path("*.paf"));
    platform::ScriptedMessageBoxes boxes;
    EXPECT_TRUE(s.CheckOutputFiles());
    EXPECT_TRUE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
}

} // namespace
