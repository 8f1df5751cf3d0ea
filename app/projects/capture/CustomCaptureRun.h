// CCustomCaptureRun: the capture run of a custom project whose template
// holds the easy capture (component 1) or the advanced capture (component
// 0), below its window. Run checks the project in a fixed order, copies its
// settings, hands the copy to the run engine and polls the capture on
// window timers; a finished capture becomes a sample file and an open
// trace; an auto-run series numbers its sample files and starts its next
// capture after a pause. Stop ends the series after the capture that runs
// (it is opened); Abort ends it without opening anything.
//
// The capture loop is the easy capture run's (EasyCaptureRun.h), from
// which it derives: timer 1 polls every 100 ms, timer 6 makes the
// documents, timer 2 starts the next capture of a series, timer 3 shows the
// simulation notice.
//
// Everything outside the flow goes through ICustomCaptureHost, so the flow
// runs on a test clock without a display.
#pragma once

#include "app/projects/capture/CustomPrjForm.h"
#include "app/projects/capture/EasyCaptureRun.h"

#include <memory>

class CAnalCapSettings;
class CAnalPrjSettings;
class CCapturePatternSettings;
class CExrCommandList;
class CTransferList;

namespace customrun
{
inline constexpr const char* kTextTimersNotSupported =
    "Timers/Counters are not supported in QELT-20. Please remove them from sequencer program";
inline constexpr const char* kTextStartExerciserState0 =
    "Click on the ellipses to the right of State 0 of the Sequencer and select Start_Exerciser to start the "
    "Exerciser";
inline constexpr const char* kTextNonStandardClock =
    "Non-standard clock is enabled, start time of transactions in your Exerciser program has to be changed based on "
    "your Non-Standard clock.";
inline constexpr const char* kTextHighSpeedProgram = "High speed program has to start with Reset and SOF(s).";
inline constexpr const char* kTextNoRecordedData =
    "\nNo Pre_Recorded Data is Available for Software Rev 2.01; Please check the web site in a few days.";
inline constexpr const char* kTextSofs = "Some SOFs will generate between transactions of transfers.";
inline constexpr const char* kTextKeepAlives = "Some KeepAlives will generate between transactions of transfers.";
inline constexpr const char* kTextSofsSplits = "Some SOFs will generate between transactions/splits  of transfers.";

// The easy exerciser program of a project whose template holds the easy
// exerciser (component 3): generated from the command list into the
// settings' program over their data blocks; an empty list leaves no
// program. False when the generation failed.
bool GenerateEasyProgram(CAnalPrjSettings& settings, const CExrCommandList& commands);
// The SOF/keep-alive notice for a speed item code; null for other codes.
const char* SofNoticeOf(DWORD speedItemCode);
// The data-type choice the capture description keeps for a data PID (3
// DATA0, 7 DATA2, 11 DATA1, 15 MDATA give 0 to 3; any other, 4 any data).
int DataTypeChoiceOfPid(int pid);
// The capture description's members that only the easy procedure fills:
// the current chip's option kind (member 8) and, for the data trigger, the
// data block index (4), the data type (13), the pattern (10, a data
// block's bits cut to 64), the endpoint (24) and the device address (25).
void FillEasyTriggerMembers(CCapturePatternSettings& d, const CAnalCapSettings& s);
} // namespace customrun

// What the custom capture run asks of its window and the program beyond
// what the easy capture run asks.
class ICustomCaptureHost : public virtual IEasyRunHost
{
public:
    // Activates a page of the project's sheet (when it has one).
    virtual void ShowPage(customprj::EPage page) = 0;
    // The pages finish their pending edits (the exerciser program pane, the
    // packet page's editor, the easy capture page's pattern fields).
    virtual void CommitPageEdits() = 0;
    // The sequencer page accepts being left.
    virtual bool SequencerCanLeave() = 0;
    // The settings object's no-recorded-data flag.
    virtual bool HasNoRecordedData() = 0;
    // A popup without buttons for 1.5 s.
    virtual void ShowWaitNotice(const CString& text) = 0;
    // The application's flag that skips the high-speed program check.
    virtual bool SkipHighSpeedProgramCheck() = 0;
    // CAnalPrjSettings::CheckOutputFiles (it reports its own errors).
    virtual bool CheckOutputFiles(CAnalPrjSettings& settings) = 0;
    // CTransferList::CheckLoops with reporting: nonzero when refused.
    virtual int CheckLoops(CTransferList& program) = 0;

protected:
    ~ICustomCaptureHost() = default;
};

class CCustomCaptureRun : public CEasyCaptureRun
{
public:
    CCustomCaptureRun(CAnalCapSettings& settings, bool withEasyExerciser, ICustomCaptureHost& host);
    ~CCustomCaptureRun() override;

    // The Run button (Run and Stop) and Run > Stop; easy tells the
    // procedure (component 1) from the advanced one (component 0). Abort,
    // the timers and the window's end are the easy run's.
    void OnRun(bool easy);
    // The view prepares its kind again: the questions are asked again.
    void ResetQuestions();

protected:
    // The checks of the procedure in their order, the run copy of the
    // settings attached to the engine.
    bool prepareRun() override;
    // A series runs as it was set when it started.
    bool isAutoRun() const override { return m_bSeries; }
    int autoRunCount() const override;
    int requiredHardwareMode() const override { return m_bEasy ? 1 : 2; }
    bool attachAgainAfterCapture() const override { return false; }
    bool stopsBoardOnTimingFailure() const override { return true; }
    bool timingNoticeWithProtocol() const override { return true; }

private:
    bool checksAdvanced();
    bool checksEasy();
    bool checkExerciser(bool easy);
    bool generateEasyProgram(bool easy);
    bool checkHighSpeedProgram();
    void sofNotice();

    CAnalCapSettings& m_settings;
    const bool m_bEasyExerciser;
    ICustomCaptureHost& m_customHost;
    bool m_bEasy = false;
    bool m_bSeries = false;
    bool m_bAskStartExerciser = true;
    bool m_bAskGenerated = true;
    bool m_bAskNonStandardClock = true;
    bool m_bSofNoticeGiven = false;
};
