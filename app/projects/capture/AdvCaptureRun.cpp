/*
 * Takes an advanced capture project from the run request to settings the engine can use.
 * prepareRun fills the capture description, passes through a chain of checks and leaves at the
 * first that fails; only after the last one are the settings copied and attached to the host. The
 * order matters, because the page edits are taken in before the checks that read the settings.
 * Members remember which questions and notes are done with, so they last as long as the run
 * object.
 */
#include "app/projects/capture/AdvCaptureRun.h"

#include "app/projects/capture/AnalCapSettings.h"
#include "app/hardware/CapturePatternSettings.h"
#include "app/projects/AnalAdvCapSettings.h"
#include "app/sequencer/MnemonicSet.h"

namespace advrun
{
CString TriggerEventText(int code, const CMnemonicSet& patterns)
{
    if (code >= 0 && code <= 7)
        return patterns.GetName(code);
    // Code 33, for instance, gives "!" followed by the name of pattern 1.
    if (code >= 32 && code <= 39)
        return "!" + patterns.GetName(code - 32);
    const char* name = easyrun::CaptureEventName(code);
    return name ? CString(name) : CString();
}

const char* BetweenTransactionsNote(DWORD speedItemCode)
{
    switch (speedItemCode) {
    case 100003:
        return kTextSofsBetween;
    case 100004:
        return kTextKeepAlivesBetween;
    case 100005:
        return kTextSofsBetweenSplits;
    default:
        return nullptr;
    }
}

void FillCaptureDescription(CCapturePatternSettings& description, CAnalPrjSettings& settings,
                            const easyrun::SBoardFacts& board)
{
    const int speed = settings.GetExerciserSpeed();
    easyrun::FillCommonDescription(description, settings, board, speed,
                                   TriggerEventText(settings.m_secondPortCondition.GetCode(0),
                                                    settings.m_capturePatterns));
}
} // namespace advrun

using namespace advrun;

CAdvCaptureRun::CAdvCaptureRun(CAnalAdvCapSettings& settings, IAdvRunHost& host)
    : CEasyCaptureRun(settings, host), m_settings(settings), m_advHost(host)
{
}

CAdvCaptureRun::~CAdvCaptureRun() = default;

bool CAdvCaptureRun::isAutoRun() const
{
    return m_settings.m_bAutoRun != 0;
}

int CAdvCaptureRun::autoRunCount() const
{
    return static_cast<int>(m_settings.m_nAutoRunCount);
}

void CAdvCaptureRun::openCapture(const CString& path)
{
    m_advHost.OpenCaptureAskingToSave(path, isAutoRun());
}

bool CAdvCaptureRun::prepareRun()
{
    CAnalAdvCapSettings& s = m_settings;
    // Filled before any check, so a refused run leaves the new description behind too.
    FillCaptureDescription(m_host.CaptureDescription(), s, m_host.GetBoardFacts());
    if (!easyrun::IsTimingTriggerValid(s)) {
        m_host.SetRunButtonText(easyrun::kRunText);
        m_host.ShowTriggerPage();
        m_host.ShowMessage(easyrun::kTextSe1);
        return false;
    }
    m_advHost.EndPendingPageEdit();
    if (m_host.GetBusyCount() != 0)
        return false;
    // Stands before the timer and Start_Exerciser checks because it takes the page's text into the
    // settings; placed later, those checks would judge the previous text.
    if (!m_advHost.CheckSequencerPage())
        return false;
    if (!s.CheckOutputFiles())
        return false;
    if (m_host.GetBoardFacts().boardType < 2 && s.UsesTimersOrCounters()) {
        m_advHost.ShowInformation(kTextTimersCounters);
        return false;
    }
    if (m_bAskStartExerciser && s.NeedsStartExerciser()) {
        if (m_host.AskOkCancel(kTextStartExerciser))
            return false;
        m_bAskStartExerciser = false;
    }
    if (m_bAskClock && s.m_bExternalClock && s.m_transfers.GetCount() > 0) {
        if (m_host.AskOkCancel(kTextNonStandardClock))
            return false;
        m_bAskClock = false;
    }
    if (!m_advHost.IsKeepAliveGenerationOn() && !s.m_bHighSpeedTestMode &&
        !ProgramStartsRightForSpeed(s, s.GetExerciserSpeed())) {
        m_host.ShowMessage(kTextHighSpeedStart);
        return false;
    }
    if (s.m_transfers.CheckLoops(TRUE) != 0) {
        m_advHost.ShowProgramPage();
        return false;
    }

    // Only the common base part is copied. The engine can change what it runs, as LoadSampleCount
    // does when it lowers the sample count, and such changes then stay out of the project's own
    // settings.
    CAnalPrjSettings& run = newRunSettings();
    run = static_cast<const CAnalPrjSettings&>(s);
    if (!m_bNoteShown && s.m_bKeepAliveAtEnd && s.StartsExerciser() && s.HasNonSofTransfers()) {
        // Shown once, even when the code has no note.
        m_bNoteShown = true;
        if (const char* note = BetweenTransactionsNote(s.m_dwSpeedItemCode))
            m_host.ShowMessage(note);
    }
    m_host.AttachSettings(&run);
    return true;
}
