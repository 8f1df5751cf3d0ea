// A failed toolkit assertion never passes unseen: inside a GUI test program
// it fails the running test, from a window's call as from another thread;
// a program a test starts with the assertion switch writes it on its error
// output and ends with the assertion's exit status.
#include "platform/wx/AssertReport.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <wx/frame.h>
#include <wx/listbox.h>

namespace {

// A list window asked for a row it does not have: the toolkit's own check
// of the index fails.
TEST(ToolkitAssertion, AWindowThatAssertsFailsItsTest)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "asserting");
    auto* list = new wxListBox(frame, wxID_ANY);
    list->Append("only row");
    frame->Show();
    wxString row = "untouched";
    EXPECT_NONFATAL_FAILURE(row = list->GetString(5), "toolkit assertion");
    EXPECT_TRUE(row.empty()) << "the check answered for the missing row";
    // An index the list has asserts nothing.
    EXPECT_EQ(list->GetString(0), "only row");
    EXPECT_TRUE(testsupport::DestroyAndWait(frame));
}

TEST(ToolkitAssertion, OneOnAnotherThreadFailsTheTestToo)
{
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(std::thread([] { wxFAIL_MSG("raised on a worker"); }).join(),
                                           "raised on a worker");
}

// The switch a test sets for a program it starts: the report on the error
// output, the program gone with the assertion's status, not waiting in a
// box. The statement runs in a child started anew, which has no switch
// until it sets one.
TEST(ToolkitAssertion, UnderTheSwitchAProgramReportsTheAssertionAndEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto assertUnderSwitch = [] {
        ::setenv(platform::wx::kAssertExitVariable, "1", 1);
        if (!platform::wx::InstallAssertExitFromEnvironment())
            std::exit(0);
        const int rows = 2;
        wxASSERT_MSG(rows == 3, "three rows\nwanted");
        std::exit(0);
    };
    EXPECT_EXIT(assertUnderSwitch(), testing::ExitedWithCode(platform::wx::kAssertExitCode),
                "platform_wx_tests: toolkit assertion \"rows == 3\" failed in .*test_assert_report\\.cpp:[0-9]+\\): "
                "three rows wanted");
}

TEST(ToolkitAssertion, WithoutTheSwitchNothingIsInstalled)
{
    const char* given = std::getenv(platform::wx::kAssertExitVariable);
    const std::string before = given ? given : "";
    for (const char* value : {"", "0"}) {
        ::setenv(platform::wx::kAssertExitVariable, value, 1);
        EXPECT_FALSE(platform::wx::InstallAssertExitFromEnvironment()) << '"' << value << '"';
    }
    ::unsetenv(platform::wx::kAssertExitVariable);
    EXPECT_FALSE(platform::wx::InstallAssertExitFromEnvironment());
    // The test program's own handling stays: the next assertion fails a
    // test, it does not end the program.
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("still a test failure"), "still a test failure");
    if (given)
        ::setenv(platform::wx::kAssertExitVariable, before.c_str(), 1);
}

} // namespace
