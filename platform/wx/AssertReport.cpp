#include "platform/wx/AssertReport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <wx/debug.h>
#include <wx/string.h>

namespace platform::wx {

namespace {

// The program's own name, as it was started.
std::string AssertingProgram()
{
    return program_invocation_short_name ? program_invocation_short_name : "program";
}

void ReportAndExit(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    const std::string text = AssertReportLine(AssertingProgram(), file.utf8_string(), line, func.utf8_string(),
                                              cond.utf8_string(), msg.utf8_string()) +
                             "\n";
    // Straight to the descriptor: nothing buffered is lost, and no lock a
    // stream may hold in the asserting thread is taken.
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    // No destructors: the state that asserted may assert again on the way
    // out, or wait for a window.
    ::_exit(kAssertExitCode);
}

} // namespace

std::string AssertReportLine(const std::string& program, const std::string& file, int line, const std::string& func,
                             const std::string& cond, const std::string& msg)
{
    std::string text = program + ": toolkit assertion \"" + cond + "\" failed in " + func + " (" + file + ":" +
                       std::to_string(line) + ")";
    if (!msg.empty())
        text += ": " + msg;
    // One line whatever the message holds.
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

bool InstallAssertExitFromEnvironment()
{
    const char* value = std::getenv(kAssertExitVariable);
    if (!value || !*value || std::strcmp(value, "0") == 0)
        return false;
    wxSetAssertHandler(&ReportAndExit);
    return true;
}

} // namespace platform::wx
