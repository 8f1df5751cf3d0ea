/*
 * Runs captures as a timer-driven state machine, with hardware, windows and messages reached
 * through the host interface. OnRun checks and translates the settings into a temporary project,
 * and startCapture starts the engine. From there timer ticks lead on: poll waits for the end,
 * makeDocuments opens the results, and finishDocuments either schedules the next capture or goes
 * idle. m_state, m_nRemainingRuns and m_bAbort are what the button handlers and the timer handlers
 * share, so a stop is mostly a changed count or flag that the next tick acts on. The free
 * functions before the class prepare texts, file names and the trigger record.
 */
#include "app/projects/capture/EasyCaptureRun.h"

#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/capture/EasyCaptureTranslator.h"
#include "app/exerciser/ExrRequestGenerator.h"
#include "app/hardware/CapturePatternSettings.h"
#include "app/hardware/CurrentChip.h"
#include "app/model/DataBlock.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/CaptureVocabulary.h"
#include "app/projects/ProjectTexts.h"
#include "app/sequencer/SeqEventExpr.h"
#include "app/sequencer/Sequencer.h"

#include <string>

namespace easyrun
{
namespace
{
// The long long parameter widens smaller integers to the size that "%lld" reads from the variable
// arguments.
CString number(const char* format, long long value)
{
    CString text;
    text.Format(format, value);
    return text;
}

// A code outside 0 to 3 gives an empty text, not a null pointer.
const char* analyzerSpeedText(int code)
{
    static const char* const kTexts[] = {"High", "Full/Low", "Low", "Auto"};
    return code >= 0 && code < 4 ? kTexts[code] : "";
}

} // namespace

// Codes 130 to 132 are handled apart; the rest are looked up as code minus 64. Code 70 gives 6,
// found at index 3, hence "Bus_Reset". The two arrays are parallel, so an entry must be added to
// both at the same place. An unknown code returns nullptr, which callers must test.
const char* CaptureEventName(int code)
{
    switch (code) {
    case 130:
        return "Every_Event";
    case 131:
        return "Every_Packet";
    case 132:
        return "NONE";
    default:
        break;
    }
    static const int kNumbers[] = {1, 2, 4, 6, 11, 12, 15, 7, 3, 8, 14, 29};
    static const char* const kNames[] = {"End_Of_Packet", "Bus_Idle", "Resume", "Bus_Reset", "Disconnect", "Keep_Alive",
                                         "Suspend",       "Chirp",    "Session", "SRP",      "Connect",    "HNP"};
    for (size_t i = 0; i < std::size(kNumbers); ++i)
        if (code - 64 == kNumbers[i])
            return kNames[i];
    return nullptr;
}

// Refuses a trigger that asks for 1 on both lines at the same position, which matters only for
// speed codes 0 and 3 with the timing option on. "0100" with "0110" fails at index 1. Only the
// first four positions count, and one missing from either text is passed over.
bool IsTimingTriggerValid(const CAnalPrjSettings& s)
{
    if (!s.m_bTimingAnalyzer || !s.m_dwTimingOption)
        return true;
    const int speed = s.GetAnalyzerSpeed();
    if (speed != 0 && speed != 3)
        return true;
    const CString& plus = s.m_highSpeedTimingPatterns[0];
    const CString& minus = s.m_highSpeedTimingPatterns[1];
    for (int i = 0; i < 4; ++i)
        if (i < plus.GetLength() && i < minus.GetLength() && plus[i] == '1' && minus[i] == '1')
            return false;
    return true;
}

// An empty result means the level is acceptable or the trigger has none; otherwise it holds the
// message to show.
std::optional<CString> CheckTriggerLevel(const CAnalCapSettings& s)
{
    if (s.GetTriggerType() == 29) {
        const float v = s.m_fVBusThreshold;
        // The negated range test also refuses NaN, for which both comparisons are false.
        if (!(v >= 0.1f && v <= 7.5f))
            return CString(kTextVBus);
    } else if (s.GetTriggerType() == 30) {
        const float v = s.m_fCurrentThreshold;
        if (!(v >= 3.0f && v <= 760.0f)) {
            CString text;
            // The limits in the message are written out again here and must follow the ones tested
            // above.
            text.Format(kTextCurrentFormat, 3.0, 760.0);
            return text;
        }
    }
    return std::nullopt;
}

// Returns the text of the first row with this code, or nullptr when the table has none.
const char* TriggerName(int code)
{
    for (const capturevocab::STriggerRow& row : capturevocab::kTriggerRows)
        if (row.code == code)
            return row.text;
    return nullptr;
}

// The trigger name is written after the common part because FillCommonDescription starts by
// resetting the whole description. An unknown event becomes an empty text, which the common part
// leaves out.
void FillCaptureDescription(CCapturePatternSettings& d, const CAnalCapSettings& s, const SBoardFacts& board)
{
    const char* event = CaptureEventName(s.m_secondPortCondition.GetCode(0));
    FillCommonDescription(d, s, board, s.GetExerciserListSpeed(), event ? CString(event) : CString());
    if (const char* name = TriggerName(s.GetTriggerType()))
        d.m_strTexts[description::kTriggerName] = name;
}

void FillCommonDescription(CCapturePatternSettings& d, const CAnalPrjSettings& s, const SBoardFacts& board,
                           int exerciserSpeed, const CString& triggerEvent)
{
    using namespace description;
    d.Reset();
    d.m_strTexts[kExerciserSpeed] = projecttexts::ExerciserSpeedName(exerciserSpeed);
    d.m_strTexts[kAnalyzerSpeed] = analyzerSpeedText(s.GetAnalyzerSpeed());
    d.m_strTexts[kMemorySize] = number("%lld", board.memorySize);
    const bool timing = s.m_bTimingAnalyzer != 0;
    const bool protocol = s.m_bProtocolAnalyzer != 0;
    // The last text also covers the case where neither analyzer is on.
    d.m_strTexts[kAnalyzers] = timing && !protocol   ? "Timing Analyzer"
                               : protocol && !timing ? "Protocol Analyzer"
                                                     : "Timing & Protocol Analyzer";
    d.m_strTexts[kPreTrigger] = number("%lld", s.m_dwPreTrigger);
    // The timing analyzer's speed and rate are the bus speed code (4
    // counting as 0) and the clock choice.
    const int speedIndex = s.m_nBusSpeedCode == 4 ? 0 : s.m_nBusSpeedCode;
    d.m_strTexts[kTimingRate] = projecttexts::TimingRateText(board.boardType, speedIndex, s.m_nClockChoice);
    CString external = "Bit 0: " + s.GetExternalTriggerModeText(0);
    // Only board types 0 and 1 get the second bit's mode, which is appended straight after the
    // first.
    if (board.boardType < 2)
        external += "Bit 1: " + s.GetExternalTriggerModeText(1);
    d.m_strTexts[kExternalTrigger] = external;
    if (!triggerEvent.IsEmpty())
        d.m_strTexts[kTriggerEvent] = triggerEvent;
    // A loop counter of 0 reads "Infinite", and 5 reads "Number (5)".
    d.m_strTexts[kExerciserLoop] =
        s.m_dwLoopCounter == 0 ? CString("Infinite") : "Number (" + number("%lld", s.m_dwLoopCounter) + ")";
    d.m_strTexts[kSampleCount] = number("%lld", s.m_dwSampleCount);
    d.m_nValues[kStartsExerciser] = s.StartsExerciser() ? 1 : 0;
    d.m_nValues[kExternalClock] = static_cast<int>(s.m_bExternalClock);
    d.m_nValues[kSecondPort] = static_cast<int>(s.m_bSecondPort);
    d.m_nValues[kHighSpeedTestMode] = static_cast<int>(s.m_bHighSpeedTestMode);
    d.m_nValues[kKeepAliveAtEnd] = static_cast<int>(s.m_bKeepAliveAtEnd);
    d.m_nPartialEnabled = static_cast<int>(s.m_bPartialPayload);
    d.m_nPartialBytes = static_cast<int>(s.m_dwPartialByteCount);
    d.m_nPartialOffset = static_cast<int>(s.m_dwPartialOffset);
    d.m_nPartialTransaction = static_cast<int>(s.m_dwPartialListIndex);
    d.m_strPartialAddress = s.m_strPartialAddress;
    d.m_strPartialEndpoint = s.m_strPartialEndpoint;
}

// Copies the trigger settings into a freshly reset record. A block index of 0 or more takes the
// pattern from the data block, and from the typed text otherwise; an index without a block gives
// an empty pattern.
void FillDataTrigger(CDataTriggerRecord& r, const CAnalCapSettings& s)
{
    r.Reset();
    r.m_bEnabled = 1;
    r.m_nKind = static_cast<DWORD>(s.GetTriggerType());
    r.m_nDataPid = static_cast<DWORD>(s.m_nTriggerDataPid);
    r.m_nDataBlockIndex = s.m_nTriggerDataBlock;
    if (s.m_nTriggerDataBlock >= 0) {
        CString bits;
        if (const CDataBlock* block = s.m_dataBlocks.GetAt(s.m_nTriggerDataBlock))
            bits = block->GetDataString();
        // The block's text has one digit per bit, so the record holds at most the first 8 bytes. A
        // block of 12 bytes, 96 digits, is cut to 64, while the block index above still names the
        // whole block.
        r.m_strDataPattern = bits.GetLength() > 64 ? bits.Left(64) : bits;
    } else {
        r.m_strDataPattern = s.m_strTriggerDataPattern;
    }
    r.m_nLengthCondition = static_cast<DWORD>(s.m_nLengthCondition);
    r.m_nLengthValue = static_cast<DWORD>(s.m_nLengthValue);
    r.m_nDataMode = s.m_nDataTriggerKind;
    r.m_bMultipleTransaction = s.m_bMultipleTransaction;
    r.m_nLowBits = static_cast<DWORD>(s.m_nDataOption1);
    r.m_nSelector = static_cast<DWORD>(s.m_nDataOption2);
    r.m_strAddress = s.m_strAddress[0];
    r.m_strEndpoint = s.m_strEndpoint[0];
    r.m_strSecondAddress = s.m_strSecondAddress;
    r.m_strSecondEndpoint = s.m_strSecondEndpoint;
}

// Only switches things on. prepareRun clears both measurement flags and the chip option first;
// without that, a previous run's trigger would still be in force. It has to run before the
// translation, which reads the same settings.
void SetTriggerMeasurement(CAnalCapSettings& s, CDataTriggerRecord& dataTrigger)
{
    if (s.GetTriggerType() == 29)
        s.m_bVBusMeasurement = 1;
    else if (s.GetTriggerType() == 30)
        s.m_bCurrentMeasurement = 1;
    else if (s.GetTriggerType() == CAnalCapSettings::triggerDataPattern) {
        s.m_dwCurrentChipOption = 1;
        FillDataTrigger(dataTrigger, s);
    }
}

// "out/cap.v1/trace.usb" gives "out/cap.v1/trace" and "usb". In "cap.v1/trace" the last dot lies
// before the file name, so the whole path is returned with an empty second part. Only '/'
// separates folders here.
SNameParts SplitOutputName(const CString& path)
{
    // Only the file name has an extension: a dot in a folder's name is not one.
    const std::string text(static_cast<const char*>(path));
    const size_t slash = text.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return {path, CString()};
    return {CString(text.substr(0, dot)), CString(text.substr(dot + 1))};
}

// The run number goes between name and extension without padding: "trace" and "usb" with run 2
// give "trace2.usb".
CString NumberedName(const SNameParts& parts, int run)
{
    CString text;
    text.Format("%s%d.%s", static_cast<const char*>(parts.before), run, static_cast<const char*>(parts.after));
    return text;
}
} // namespace easyrun

using namespace easyrun;

// m_project and m_pSettings refer to the same settings object, which is held by reference and must
// outlive this one, as must the host.
CEasyCaptureRun::CEasyCaptureRun(CAnalCapSettings& settings, IEasyRunHost& host)
    : m_project(settings), m_host(host), m_pSettings(&settings),
      m_pTemp(std::make_unique<CAnalAdvCapDoc>(settings.GetEnvironment()))
{
}

// Takes a general project and sets no easy-capture settings. With m_pSettings null there is no
// auto run, the run count is 1 and prepareRun as written here refuses.
CEasyCaptureRun::CEasyCaptureRun(CAnalPrjSettings& project, IEasyRunHost& host)
    : m_project(project), m_host(host), m_pTemp(std::make_unique<CAnalAdvCapDoc>(project.GetEnvironment()))
{
}

// Defaulted here, where CAnalAdvCapDoc is a complete type, which unique_ptr needs to delete it.
CEasyCaptureRun::~CEasyCaptureRun() = default;

// Replaces the temporary document, so references got earlier from GetRunSettings or m_pTemp no
// longer point to a live object.
CAnalPrjSettings& CEasyCaptureRun::newRunSettings()
{
    m_pTemp = std::make_unique<CAnalAdvCapDoc>(m_project.GetEnvironment());
    return m_pTemp->GetSettings();
}

bool CEasyCaptureRun::isAutoRun() const
{
    return m_pSettings && m_pSettings->m_bAutoRun;
}

int CEasyCaptureRun::autoRunCount() const
{
    return m_pSettings ? static_cast<int>(m_pSettings->m_nAutoRunCount) : 1;
}

void CEasyCaptureRun::openCapture(const CString& path)
{
    // The sample file stays: the trace is opened from it and saved whole
    // under its name at once, so the capture is on disk even after the
    // board records the next one.
    m_host.OpenCaptureDocument(path, true);
}

CAnalPrjSettings& CEasyCaptureRun::GetRunSettings()
{
    return m_pTemp->GetSettings();
}

// One button both starts and stops, so the meaning of a press depends on m_state. Only an idle
// press goes on to prepare a run, and a failed preparation leaves the state idle.
void CEasyCaptureRun::OnRun()
{
    m_host.SetRequiredHardwareMode(requiredHardwareMode());
    switch (m_state) {
    case State::Capturing:
        // Stop: the poll finishes this capture, opens it and starts no
        // further one.
        m_host.SetRunButtonText(kRunText);
        // The count is set to 1 and not 0 because finishDocuments still takes one off for the
        // capture in progress, which then ends the series. The poll learns of the stop through the
        // operation lock.
        m_nRemainingRuns = 1;
        m_host.LockOperation();
        return;
    case State::Extracting:
        // The capture is being opened: no further run of the series.
        m_nRemainingRuns = 1;
        return;
    case State::BetweenRuns:
        // The series stops before its next capture.
        m_host.KillTimer(TimerNextRun);
        // No capture is in progress to be counted off, so the count goes straight to 0.
        m_nRemainingRuns = 0;
        toIdle();
        return;
    case State::Idle:
        break;
    }

    if (!prepareRun())
        return;
    // The names are split once from the project's own paths, and numbered names are built from
    // these parts each time. That gives trace1 then trace2, not a number added to an already
    // numbered name.
    m_protocolName = SplitOutputName(m_project.m_strSampleOutput);
    m_timingName = SplitOutputName(m_project.m_strTimingOutput);
    m_host.TakeControls();
    if (isAutoRun()) {
        m_nTotalRuns = autoRunCount();
        m_nRemainingRuns = m_nTotalRuns;
    } else {
        m_nTotalRuns = 1;
        m_nRemainingRuns = 1;
    }
    m_bAbort = false;
    // An auto-run count of 0 starts nothing and leaves the state idle.
    if (m_nRemainingRuns != 0) {
        m_host.SetRunButtonText(kStopText);
        startCapture();
    }
}

// Checks first, then builds the temporary project, and attaches it last. A false return at any
// step means no capture starts, but the description, measurement flags and trigger record may
// already have been changed by then.
bool CEasyCaptureRun::prepareRun()
{
    if (!m_pSettings)
        return false;
    CAnalCapSettings& s = *m_pSettings;
    if (!IsTimingTriggerValid(s)) {
        m_host.SetRunButtonText(kRunText);
        m_host.ShowTriggerPage();
        m_host.ShowMessage(kTextSe1);
        return false;
    }
    // The data trigger is the current chip's option for this run; the
    // project's stored custom transaction trigger is the user's.
    s.m_bVBusMeasurement = 0;
    s.m_bCurrentMeasurement = 0;
    s.m_dwCurrentChipOption = 0;
    FillCaptureDescription(m_host.CaptureDescription(), s, m_host.GetBoardFacts());
    if (std::optional<CString> refused = CheckTriggerLevel(s)) {
        m_host.SetRunButtonText(kRunText);
        m_host.ShowTriggerPage();
        m_host.ShowMessage(*refused);
        return false;
    }
    SetTriggerMeasurement(s, m_host.DataTrigger());
    // Returns without a message while the host is still busy, for example with a capture that has
    // not reached its EndBusy.
    if (m_host.GetBusyCount() != 0)
        return false;
    m_host.StoreTriggerPageFields();

    // A fresh temporary project each run: what an earlier translation made
    // does not linger.
    CAnalPrjSettings& run = newRunSettings();
    // The cast copies only the general-project part of the settings; the translation below then
    // works from the easy-capture part into this copy.
    run = static_cast<const CAnalPrjSettings&>(s);
    const easycapture::STranslation translation = easycapture::TranslateToGeneral(s, run);
    if (!translation.Complete()) {
        m_host.ShowMessage(easycapture::RefusedRunMessage(translation));
        return false;
    }
    if (run.m_sequencer.GetStateCount() > 0) {
        // The start action goes into the first state before checkExerciserStart, so that the run
        // already holds it when NeedsStartExerciser is asked.
        if (s.m_bRunExerciser)
            if (CSeqState* first = run.m_sequencer.GetState(0))
                first->SetAction(CSeqState::StartExerciser, 1);
        if (!checkExerciserStart())
            return false;
    }
    if (!m_host.WriteTempProject(*m_pTemp))
        return false;
    // Attached only once the project has been written. run lives inside m_pTemp, so it stays valid
    // after this method returns, until the next newRunSettings.
    m_host.AttachSettings(&run);
    return true;
}

// Generates the exerciser program from the command list into the run's transfers before asking the
// user, and returns the result of that generation afterwards. It needs m_pSettings, which
// prepareRun has already tested.
bool CEasyCaptureRun::checkExerciserStart()
{
    CAnalPrjSettings& run = m_pTemp->GetSettings();
    CExrRequestGenerator generator;
    generator.SetCommandList(m_pSettings->m_ExrCommandList, &run.m_dataBlocks);
    generator.Attach(&run.m_transfers, &run.m_exrProgram, FALSE);
    const BOOL generated = generator.Generate();
    if (m_bAskExerciser && run.NeedsStartExerciser()) {
        // A true answer gives up the start and leaves m_bAskExerciser set, so the next run asks
        // again. Otherwise the question is not repeated by this object.
        if (m_host.AskOkCancel(kTextExerciserQuestion))
            return false;
        m_bAskExerciser = false;
    }
    return generated != FALSE;
}

// Needs a prepared m_pTemp and, in a series, at least one remaining run. It is entered from OnRun
// for the first capture and from the next-run timer for later ones.
void CEasyCaptureRun::startCapture()
{
    CAnalPrjSettings& run = m_pTemp->GetSettings();
    if (isAutoRun()) {
        // The series' earlier traces close before each capture. One whose
        // file is still being saved stays until the save has ended: the
        // capture waits for it and tries again shortly.
        if ((run.m_bProtocolAnalyzer && !m_host.CloseTemplateDocuments(false)) ||
            (run.m_bTimingAnalyzer && !m_host.CloseTemplateDocuments(true))) {
            // Waiting for a save uses the same state and timer as the pause between captures, so
            // the tick simply calls startCapture again, and Run or Abort can end the series
            // meanwhile. The run count is not touched.
            m_state = State::BetweenRuns;
            m_host.SetTimer(TimerNextRun, kSaveWaitMs);
            return;
        }
        // Counts up as the remaining runs go down: of 3 runs, 3 remaining gives number 1 and 1
        // remaining gives number 3.
        const int n = m_nTotalRuns - m_nRemainingRuns + 1;
        if (run.m_bProtocolAnalyzer)
            run.m_strSampleOutput = NumberedName(m_protocolName, n);
        if (run.m_bTimingAnalyzer)
            run.m_strTimingOutput = NumberedName(m_timingName, n);
    } else {
        // A single run writes to the names as they stand, so an open output file must be closed
        // first; if it cannot be, the run ends here.
        if ((run.m_bProtocolAnalyzer && !m_host.CloseOutputFile(run.m_strSampleOutput, false)) ||
            (run.m_bTimingAnalyzer && !m_host.CloseOutputFile(run.m_strTimingOutput, true))) {
            toIdle();
            return;
        }
    }
    if (!m_host.StartEngine()) {
        m_host.EnableRunButton(true);
        toIdle();
        m_host.ClearUsbDeviceOpen();
        // Engine result code 1 ends the start without the hardware message.
        if (m_host.GetEngineResultCode() != 1)
            m_host.ShowMessage(kTextHardwareNotFound);
        return;
    }
    m_state = State::Capturing;
    m_host.SetTimer(TimerPoll, kPollMs);
    m_bRunning = true;
    m_host.ShowProgress(kTextSampling);
    m_host.EnableAbort(true);
    // prepareRun refuses while the host's busy count is not zero, so the ways out of the Capturing
    // state, three in poll and one in Cancel, must call EndBusy.
    m_host.BeginBusy();
}

// Unlike a stop through the Run button, this sets m_bAbort, which makes makeDocuments drop a
// hardware capture instead of opening it. During a capture or extraction the work is not cut off
// at once; the pending timer tick completes it.
void CEasyCaptureRun::OnAbort()
{
    m_bAbort = true;
    m_host.SetRunButtonText(kRunText);
    m_nRemainingRuns = 1;
    if (m_state == State::BetweenRuns) {
        // Nothing runs: the series ends here.
        m_host.KillTimer(TimerNextRun);
        m_bAbort = false;
        m_nRemainingRuns = 0;
        toIdle();
    } else if (m_state != State::Idle) {
        m_host.LockOperation();
    } else {
        // With nothing running, the flag is taken back at once so that it cannot affect a later
        // run.
        m_bAbort = false;
    }
    m_host.EnableAbort(false);
}

// Ends everything at once instead of waiting for a tick: the timers go first, a running engine is
// stopped, and no document is opened. It sets the state itself and does not go through toIdle, so
// the button texts are left alone.
void CEasyCaptureRun::Cancel()
{
    for (int id : {TimerPoll, TimerNextRun, TimerSimulationNotice, TimerDocuments})
        m_host.KillTimer(id);
    if (m_state == State::Capturing) {
        m_host.HideProgress();
        m_host.StopEngine();
        m_host.EndBusy();
        m_bRunning = false;
    }
    m_host.SetWaitCursor(false);
    m_nRemainingRuns = 0;
    m_bAbort = false;
    m_state = State::Idle;
}

// The handlers kill their timer before doing anything else, so a tick fires once and whoever wants
// another must set the timer again.
void CEasyCaptureRun::OnTimer(int id)
{
    switch (id) {
    case TimerPoll:
        poll();
        break;
    case TimerNextRun:
        m_host.KillTimer(TimerNextRun);
        // A tick that arrives after the series has ended must not start a capture.
        if (m_state != State::BetweenRuns)
            return;
        // The button was put back to its run text when the previous capture ended, so it has to
        // show stop again.
        m_host.SetRunButtonText(kStopText);
        startCapture();
        break;
    case TimerSimulationNotice:
        m_host.KillTimer(TimerSimulationNotice);
        m_host.ShowSimulationNotice();
        break;
    case TimerDocuments:
        makeDocuments();
        break;
    default:
        break;
    }
}

// One look at the running capture: it ends the run on lost hardware or a timing failure, sets the
// timer again while there is more to wait for, or closes the capture down and hands over to
// makeDocuments.
void CEasyCaptureRun::poll()
{
    m_host.KillTimer(TimerPoll);
    if (m_state != State::Capturing)
        return;
    m_host.StepProgress();
    // Read once at the top, so the waiting test and the series test below act on the same answer.
    const bool stop = m_host.IsOperationLocked();
    if (!m_host.IsSimulationMode() && !m_host.IsHardwarePresent()) {
        m_host.HideProgress();
        m_host.EndBusy();
        m_bRunning = false;
        toIdle();
        m_host.ShowMessage(kTextHardwareNotFound);
        return;
    }
    const CAnalPrjSettings& run = m_pTemp->GetSettings();
    const int timing = m_host.GetTimingStatus();
    // Status -1 is a failure, and no document is made. The hook decides both whether the board is
    // stopped and whether the remaining runs are dropped.
    if (timing == -1) {
        m_host.HideProgress();
        if (stopsBoardOnTimingFailure())
            m_host.StopEngine();
        m_host.EndBusy();
        m_bRunning = false;
        if (stopsBoardOnTimingFailure())
            m_nRemainingRuns = 0;
        toIdle();
        return;
    }
    // Waits while any switched-on analyzer is unfinished; for timing, status 1 means still
    // running. A stop overrides both and goes on with what has been captured so far.
    if (!stop && ((run.m_bProtocolAnalyzer && !m_host.IsProtocolCaptureComplete()) ||
                  (run.m_bTimingAnalyzer && timing == 1))) {
        m_host.SetTimer(TimerPoll, kPollMs);
        m_host.SetRunButtonText(kStopText);
        return;
    }
    // A stop asked for elsewhere (Run > Stop) ends the series too.
    if (stop && m_nRemainingRuns > 1)
        m_nRemainingRuns = 1;
    m_host.HideProgress();
    m_host.SetRunButtonText(kRunText);
    m_host.StopEngine();
    m_host.EndBusy();
    m_bRunning = false;
    // Attaches the same temporary project again for runs whose hook asks for it, once the engine
    // has stopped.
    if (attachAgainAfterCapture())
        m_host.AttachSettings(&m_pTemp->GetSettings());
    if (!m_bAbort && run.m_bProtocolAnalyzer && run.m_bTimingAnalyzer)
        m_host.MinimiseChildren();
    // The documents are made on a later tick, not from here. Until then Abort can still discard
    // the capture and Run can still end the series.
    m_state = State::Extracting;
    m_host.SetWaitCursor(true);
    m_host.SetTimer(TimerDocuments, kDocumentsMs);
}

// Opens the results of the capture that poll has just closed. Simulation takes its own branch; a
// hardware capture is dropped on abort, or else extracted and opened with the protocol trace
// before the timing one. Failures and aborts clear the wait cursor and the count themselves, as
// they do not reach finishDocuments.
void CEasyCaptureRun::makeDocuments()
{
    m_host.KillTimer(TimerDocuments);
    m_host.EnableAbort(false);
    const CAnalPrjSettings& run = m_pTemp->GetSettings();
    const bool protocol = run.m_bProtocolAnalyzer != 0;
    const bool timing = run.m_bTimingAnalyzer != 0;
    if (m_host.IsSimulationMode()) {
        if (protocol) {
            if (!m_host.OpenSimulatedSample()) {
                // The demonstration could not be stored as the run's file:
                // the run and its series end here.
                m_host.SetWaitCursor(false);
                m_nRemainingRuns = 0;
                toIdle();
                return;
            }
            m_host.MaximiseActiveChild();
            m_host.SetTimer(TimerSimulationNotice, kNoticeMs);
        }
        if (timing) {
            m_host.OpenSimulatedTiming();
            // The notice has a single timer. With the protocol analyzer on it was already set
            // above, and the hook decides whether it is set again with the timing-only delay.
            if (!protocol || timingNoticeWithProtocol())
                m_host.SetTimer(TimerSimulationNotice, kNoticeTimingOnlyMs);
            if (!protocol)
                m_host.MaximiseActiveChild();
            else
                m_host.TileHorizontally();
        } else {
            m_host.MaximiseActiveChild();
        }
        finishDocuments();
        return;
    }
    if (m_bAbort) {
        // No document, and the series ends.
        m_bAbort = false;
        m_nRemainingRuns = 0;
        m_host.SetWaitCursor(false);
        toIdle();
        return;
    }
    if (timing)
        m_host.StopTimingCapture();
    if (protocol) {
        if (!m_host.ExtractSample()) {
            // The series ends here, and the user is told why.
            m_host.SetWaitCursor(false);
            // This message is shown only in an auto run; a single run goes idle without it.
            if (isAutoRun())
                m_host.ShowMessage(kTextExtractionFailed);
            m_nRemainingRuns = 0;
            toIdle();
            return;
        }
        openCapture(run.m_strSampleOutput);
        m_host.MaximiseActiveChild();
    }
    if (timing) {
        // Lets waiting events be handled after the protocol trace is opened and before the timing
        // sample is saved. The state is still Extracting, so a Run press handled here only sets
        // the remaining count to 1.
        if (protocol)
            m_host.YieldToPendingEvents();
        m_host.SaveTimingSample();
        if (protocol)
            m_host.TileHorizontally();
        else
            m_host.MaximiseActiveChild();
    } else {
        m_host.MaximiseActiveChild();
    }
    finishDocuments();
}

// Counts off the finished capture and chooses what follows. With 3 runs the count drops to 2 and
// the next capture is scheduled; after a stop it was set to 1, drops to 0 and the series ends. The
// first test keeps a count of 0 from going negative.
void CEasyCaptureRun::finishDocuments()
{
    m_host.SetWaitCursor(false);
    if (m_nRemainingRuns > 0)
        --m_nRemainingRuns;
    if (m_nRemainingRuns > 0) {
        m_state = State::BetweenRuns;
        m_host.SetTimer(TimerNextRun, kNextRunMs);
    } else {
        toIdle();
    }
}

// Resets only the state and the two buttons. m_nRemainingRuns, m_bRunning, the busy count and the
// wait cursor are left to the caller, which must settle them as its case requires.
void CEasyCaptureRun::toIdle()
{
    m_state = State::Idle;
    m_host.SetRunButtonText(kRunText);
    m_host.EnableAbort(false);
}
