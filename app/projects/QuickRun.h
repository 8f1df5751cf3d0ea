// The default project's quick run and the flag guard that lives beside it.
//
// Run > "Default Analyzer/Host Exerciser &Project" opens the user's default
// custom project for the board's speed from the EasyRun folder and runs it
// at once. CQuickRunDlg decides which file, closes the project an earlier
// quick run opened, refuses a missing file with a warning and hands the
// opening and the run to its host (the main frame), so that the decisions
// are tried without a display.
#pragma once

#include "platform/CString.h"

#include <cstdint>

// A scoped setting of a flag: the constructor stores the value into the
// flag, the destructor its logical negation. A process-wide count tells how
// many guards live. The frame's Save As holds one on its busy flag, so the
// flag is 1 exactly while the command runs.
class CFlagGuard
{
public:
    CFlagGuard(std::int32_t* flag, std::int32_t value);
    ~CFlagGuard();
    CFlagGuard(const CFlagGuard&) = delete;
    CFlagGuard& operator=(const CFlagGuard&) = delete;

    static int LiveCount();

private:
    std::int32_t* m_pFlag;
    std::int32_t m_nValue;
};

namespace quickrun
{
inline constexpr const char* kTextNoDefaultProject = "Please create new project and set it as default project.";
inline constexpr const char* kWarningCaption = "Warning";

// The default project's file name: a board whose speed the user chooses
// (board types 0 and 1) has a high-speed (analyzer speed 0) and a
// full/low-speed file, any other board one file for every speed.
const char* DefaultProjectFileName(bool fixedSpeedBoard, int analyzerSpeed);
} // namespace quickrun

// What the quick run needs of the program.
class IQuickRunHost
{
public:
    struct SFacts
    {
        CString easyRunDir;      // the EasyRun folder, with or without '/' at its end
        bool fixedSpeedBoard = true;
        int analyzerSpeed = 0;
    };
    virtual SFacts GetFacts() = 0;
    // Closes the project window the last quick run opened, when it is still
    // there; the host forgets a window the user closed.
    virtual void CloseLastProject() = 0;
    // A warning box with the exclamation icon.
    virtual void ShowWarning(const char* text, const char* caption) = 0;
    // Opens the file as a custom project and remembers its window; false when
    // no project resulted (the document's opening has said why).
    virtual bool OpenProject(const CString& path) = 0;
    // Presses Run of the project just opened.
    virtual void RunProject() = 0;

protected:
    ~IQuickRunHost() = default;
};

class CQuickRunDlg
{
public:
    explicit CQuickRunDlg(IQuickRunHost& host) : m_host(host) {}

    // The file the quick run would open now.
    CString DefaultProjectPath();
    void RunDefaultProject();

private:
    IQuickRunHost& m_host;
};
