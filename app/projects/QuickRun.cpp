/*
 * Picks the default project file for the board's speed and has the host close, open and run
 * projects in order; separately, scoped guards set a flag and are counted process-wide.
 */
#include "app/projects/QuickRun.h"

#include "platform/Paths.h"

#include <atomic>

namespace {
std::atomic<int> liveGuards{0};
}

CFlagGuard::CFlagGuard(std::int32_t* flag, std::int32_t value) : m_pFlag(flag), m_nValue(value)
{
    // A guard with a null flag is counted too.
    ++liveGuards;
    if (m_pFlag)
        *m_pFlag = value;
}

CFlagGuard::~CFlagGuard()
{
    // The flag's earlier content is not restored: a guard made with 1 leaves 0, one made with 0
    // leaves 1.
    if (m_pFlag)
        *m_pFlag = !m_nValue;
    --liveGuards;
}

int CFlagGuard::LiveCount()
{
    return liveGuards.load();
}

namespace quickrun
{
const char* DefaultProjectFileName(bool fixedSpeedBoard, int analyzerSpeed)
{
    if (!fixedSpeedBoard)
        return "DefaultPrjAutoSpeed.cpr";
    return analyzerSpeed == 0 ? "DefaultPrjHighSpeed.cpr" : "DefaultPrjFullSpeed.cpr";
}
} // namespace quickrun

CString CQuickRunDlg::DefaultProjectPath()
{
    const IQuickRunHost::SFacts facts = m_host.GetFacts();
    return platform::PathJoin(facts.easyRunDir.str(),
                              quickrun::DefaultProjectFileName(facts.fixedSpeedBoard, facts.analyzerSpeed))
        .c_str();
}

void CQuickRunDlg::RunDefaultProject()
{
    const CString path = DefaultProjectPath();
    // Closing comes before the file check, so the earlier project is closed even when the file is
    // missing.
    m_host.CloseLastProject();
    if (!platform::FileExists(path.str())) {
        m_host.ShowWarning(quickrun::kTextNoDefaultProject, quickrun::kWarningCaption);
        return;
    }
    if (!m_host.OpenProject(path))
        return;
    m_host.RunProject();
}
