// What a GUI program does with a failed toolkit assertion when a test
// started it. Under the environment switch OSTRELVA_ASSERT_EXIT (set to
// anything but "" or "0") a failed wxASSERT, wxFAIL or wxCHECK is written
// on the error output, one line naming the program, the condition, the
// function, the place and the message, and the program ends at once with
// kAssertExitCode; without the switch the toolkit's own handling stays. A
// test that starts the program sets the switch and checks the exit status
// and the error output, so that no assertion passes unseen or waits in the
// toolkit's "An assertion failed!" box for an answer nobody gives.
#pragma once

#include <string>

namespace platform::wx {

constexpr const char* kAssertExitVariable = "OSTRELVA_ASSERT_EXIT";
// The exit status of a program ended by a failed assertion.
constexpr int kAssertExitCode = 70;

// The line written for a failed assertion (without its newline).
std::string AssertReportLine(const std::string& program, const std::string& file, int line, const std::string& func,
                             const std::string& cond, const std::string& msg);

// Installs the handler when the switch is set; whether it did. Call it
// first thing in main() or the application object's constructor.
bool InstallAssertExitFromEnvironment();

} // namespace platform::wx
