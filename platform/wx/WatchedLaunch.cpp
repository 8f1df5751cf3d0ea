/*
 * Starts a program without a shell and reports a failing exit to the user. LaunchWatched resolves
 * the name, builds the argument array and hands wxExecute a CLaunchWatch, which waits for the end
 * of the process, shows the message if needed and deletes itself.
 */
#include "platform/wx/WatchedLaunch.h"

#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/process.h>
#include <wx/utils.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::wx {
namespace {

// The program's path: argv[0] itself when it names a folder, else the
// first executable of that name in an absolute folder of PATH.
std::string ProgramPath(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* variable = std::getenv("PATH");
    const std::string path = variable ? variable : "";
    size_t start = 0;
    // For "/usr/bin:/bin" the first folder ends at 8 and the next starts at 9; after it start is
    // 14, past the size of 13, and the loop ends. An unset PATH yields one empty folder, which is
    // skipped.
    while (start <= path.size()) {
        const size_t end = std::min(path.find(':', start), path.size());
        const std::string folder = path.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue;
        const std::string candidate = folder + "/" + program;
        struct stat st{};
        // Folders can carry the execute permission too, so a regular file is required.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

class CLaunchWatch : public wxProcess
{
public:
    CLaunchWatch(wxString program, wxString subject) : m_program(std::move(program)), m_subject(std::move(subject))
    {
    }
    void OnTerminate(int, int status) override
    {
        if (status != 0) {
            const wxString text = wxString::Format(
                "\"%s\" ended with an error (exit status %d) and did not show:\n\n%s", m_program, status, m_subject);
            platform::ShowMessageBox(FromWx(text).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        }
        delete this;
    }

private:
    wxString m_program;
    wxString m_subject;
};

} // namespace

bool LaunchWatched(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return false;
    const std::string program = ProgramPath(argv.front());
    if (program.empty())
        return false;
    std::vector<wxString> args;
    args.push_back(wxString::FromUTF8(program));
    for (size_t i = 1; i < argv.size(); ++i)
        args.push_back(wxString::FromUTF8(argv[i]));
    // These point into the strings of args, which must stay unchanged until wxExecute returns.
    std::vector<const wxChar*> pointers;
    for (const wxString& a : args)
        pointers.push_back(a.wc_str());
    // wxExecute finds the end of the array by this null.
    pointers.push_back(nullptr);
    auto* watch = new CLaunchWatch(wxString::FromUTF8(argv.front()), args.back());
    // Zero means nothing started, so OnTerminate will not run and the watch is deleted here.
    if (wxExecute(const_cast<wxChar**>(pointers.data()), wxEXEC_ASYNC, watch) == 0) {
        delete watch;
        return false;
    }
    return true;
}

} // namespace platform::wx
