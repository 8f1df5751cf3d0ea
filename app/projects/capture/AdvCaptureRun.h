// CAdvCaptureRun: the run flow of an advanced capture project, below its
// window. It is the easy run's flow (timers, polls, auto-run series, Stop
// and Abort) with the advanced project's own preparation: the checks before
// a run, in order, and the run copy of the project's settings that the
// engine runs.
//
// Checks: the timing trigger (no SE1 at high speed; the timing analyzer
// page shown), a pending packets page edit ended, the application not busy,
// the sequencer page's text taken and checked, the output file, timers or
// counters on a board of type 0 or 1, the Start_Exerciser and non-standard
// clock questions (each asked until it is answered with Cancel once; OK
// ends the run), the high-speed program start, the loop markers of the
// program (the exerciser program page shown). A note on the SOFs or
// keep-alives generated between transactions is shown once per run flow.
#pragma once

#include "app/projects/capture/EasyCaptureRun.h"

class CAnalAdvCapSettings;
class CMnemonicSet;

namespace advrun
{
inline constexpr const char* kTextTimersCounters =
    "Timers/Counters are not supported in QELT-20. Please remove them from sequencer program";
inline constexpr const char* kTextStartExerciser =
    "Click on the ellipses to the right of State 0 of the Sequencer and select Start_Exerciser to start the "
    "Exerciser";
inline constexpr const char* kTextNonStandardClock =
    "Non-standard clock is enabled, start time of transactions in your Exerciser program has to be changed based "
    "on your Non-Standard clock.";
inline constexpr const char* kTextHighSpeedStart = "High speed program has to start with Reset and SOF(s).";
inline constexpr const char* kTextSofsBetween = "Some SOFs will generate between transactions of transfers.";
inline constexpr const char* kTextKeepAlivesBetween =
    "Some KeepAlives will generate between transactions of transfers.";
inline constexpr const char* kTextSofsBetweenSplits =
    "Some SOFs will generate between transactions/splits  of transfers.";

// The trigger event's text for a capture event code: codes 0 to 7 the name
// of that capture pattern, 32 to 39 "!" and the name of pattern code - 32,
// the other events by their names; "" for a code without a name.
CString TriggerEventText(int code, const CMnemonicSet& patterns);
// The note for an exerciser speed item code (100003, 100004, 100005); null
// for another code.
const char* BetweenTransactionsNote(DWORD speedItemCode);
// Resets and fills the capture description from the project's settings
// (the exerciser speed from its program).
void FillCaptureDescription(CCapturePatternSettings& description, CAnalPrjSettings& settings,
                            const easyrun::SBoardFacts& board);
} // namespace advrun

// What the advanced run asks of its window besides the easy run's needs.
// ShowTriggerPage shows the timing analyzer page.
class IAdvRunHost : public virtual IEasyRunHost
{
public:
    // The packets page's in-place editor ends a pending edit.
    virtual void EndPendingPageEdit() = 0;
    // The sequencer page takes its text into the settings' sequencer and
    // checks it; false (the page has said why) when the run must not start.
    virtual bool CheckSequencerPage() = 0;
    virtual void ShowProgramPage() = 0;
    // A message with the information icon.
    virtual void ShowInformation(const CString& text) = 0;
    // The application's keep-alive generation flag.
    virtual bool IsKeepAliveGenerationOn() const = 0;
    // Opens the written sample file as a new trace window that asks "Do you
    // want to save samples to NAME?" when it is closed; with save, it is
    // saved under its name again at once.
    virtual bool OpenCaptureAskingToSave(const CString& path, bool save) = 0;

protected:
    ~IAdvRunHost() = default;
};

class CAdvCaptureRun : public CEasyCaptureRun
{
public:
    CAdvCaptureRun(CAnalAdvCapSettings& settings, IAdvRunHost& host);
    ~CAdvCaptureRun() override;

    // The run copy of the project's settings.
    CAnalPrjSettings& GetRunCopy() { return GetRunSettings(); }
    bool WillAskStartExerciser() const { return m_bAskStartExerciser; }
    bool WillAskNonStandardClock() const { return m_bAskClock; }
    bool WasNoteShown() const { return m_bNoteShown; }

protected:
    bool prepareRun() override;
    bool isAutoRun() const override;
    int autoRunCount() const override;
    int requiredHardwareMode() const override { return 2; }
    bool attachAgainAfterCapture() const override { return false; }
    void openCapture(const CString& path) override;

private:
    CAnalAdvCapSettings& m_settings;
    IAdvRunHost& m_advHost;
    bool m_bAskStartExerciser = true;
    bool m_bAskClock = true;
    bool m_bNoteShown = false;
};
