#include "app/projects/capture/CustomCaptureRun.h"

#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/capture/EasyCaptureTranslator.h"
#include "app/exerciser/ExrRequestGenerator.h"
#include "app/hardware/CapturePatternSettings.h"
#include "app/hardware/CurrentChip.h"
#include "app/model/DataBlock.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/sequencer/SeqEventExpr.h"
#include "app/sequencer/Sequencer.h"

using namespace easyrun;
using customprj::EPage;

namespace customrun
{
const char* SofNoticeOf(DWORD speedItemCode)
{
    switch (speedItemCode) {
    case 100003:
        return kTextSofs;
    case 100004:
        return kTextKeepAlives;
    case 100005:
        return kTextSofsSplits;
    default:
        return nullptr;
    }
}
int DataTypeChoiceOfPid(int pid)
{
    switch (pid) {
    case 3:
        return 0;
    case 7:
        return 1;
    case 11:
        return 2;
    case 15:
        return 3;
    default:
        return 4;
    }
}

void FillEasyTriggerMembers(CCapturePatternSettings& d, const CAnalCapSettings& s)
{
    d.m_nValues[CCapturePatternSettings::ValueIndex(8)] = static_cast<int>(s.m_dwCurrentChipKind);
    if (s.GetTriggerType() != CAnalCapSettings::triggerDataPattern)
        return;
    // The data trigger as the trace keeps it: the trace's trigger
    // information looks for this pattern in the packets before the trigger.
    d.m_nValues[CCapturePatternSettings::ValueIndex(4)] = s.m_nTriggerDataBlock;
    d.m_nTriggerDataType = DataTypeChoiceOfPid(s.m_nTriggerDataPid);
    CString pattern = s.m_strTriggerDataPattern;
    if (s.m_nTriggerDataBlock >= 0) {
        pattern = CString();
        if (const CDataBlock* block = s.m_dataBlocks.GetAt(s.m_nTriggerDataBlock))
            pattern = block->GetDataString();
        if (pattern.GetLength() > 64)
            pattern = pattern.Left(64);
    }
    d.m_strTriggerPattern = pattern;
    d.m_strTriggerEndpoint = s.m_strEndpoint[0];
    d.m_strTriggerAddress = s.m_strAddress[0];
}
} // namespace customrun

using namespace customrun;

CCustomCaptureRun::CCustomCaptureRun(CAnalCapSettings& settings, bool withEasyExerciser, ICustomCaptureHost& host)
    : m_settings(settings), m_bEasyExerciser(withEasyExerciser), m_host(host),
      m_pCopy(std::make_unique<CAnalAdvCapDoc>(settings.GetEnvironment()))
{
}

CCustomCaptureRun::~CCustomCaptureRun() = default;

CAnalPrjSettings& CCustomCaptureRun::GetRunSettings()
{
    return m_pCopy->GetSettings();
}

void CCustomCaptureRun::ResetQuestions()
{
    m_bAskStartExerciser = m_bAskGenerated = m_bAskNonStandardClock = true;
    m_bSofNoticeGiven = false;
}

void CCustomCaptureRun::refuse()
{
    m_host.SetRunButtonText(kRunText);
}

void CCustomCaptureRun::OnRun(bool easy)
{
    if (!easy)
        m_host.CommitPageEdits();
    switch (m_state) {
    case State::Capturing:
        // Stop: the poll finishes this capture, opens it and ends the series.
        m_host.SetRunButtonText(kRunText);
        m_nRemainingRuns = 1;
        m_host.LockOperation();
        return;
    case State::Extracting:
        m_nRemainingRuns = 1;
        return;
    case State::BetweenRuns:
        m_host.KillTimer(TimerNextRun);
        m_nRemainingRuns = 0;
        toIdle();
        return;
    case State::Idle:
        break;
    }
    if (m_host.GetBusyCount() != 0)
        return;
    if (!(easy ? checksEasy() : checksAdvanced())) {
        refuse();
        return;
    }
    m_host.AttachSettings(&GetRunSettings());
    m_protocolName = SplitOutputName(m_settings.m_strSampleOutput);
    m_timingName = SplitOutputName(m_settings.m_strTimingOutput);
    if (easy)
        m_host.TakeControls();
    begin(m_settings.m_bAutoRun != 0, static_cast<int>(m_settings.m_nAutoRunCount));
}

bool CCustomCaptureRun::checksAdvanced()
{
    CAnalCapSettings& s = m_settings;
    m_host.SetRequiredHardwareMode(2);
    FillCaptureDescription(m_host.CaptureDescription(), s, m_host.GetBoardFacts());
    // The easy trigger's members belong to the easy procedure; the store
    // condition may name one of the project's capture patterns.
    CCapturePatternSettings& d = m_host.CaptureDescription();
    d.m_strTexts[description::kTriggerName] = "";
    const int code = s.m_secondPortCondition.GetCode(0);
    if (code >= 0 && code <= 7)
        d.m_strTexts[description::kTriggerEvent] = s.m_capturePatterns.GetName(code);
    else if (code >= 0x20 && code <= 0x27)
        d.m_strTexts[description::kTriggerEvent] = "!" + s.m_capturePatterns.GetName(code - 0x20);
    if (!IsTimingTriggerValid(s)) {
        m_host.ShowPage(customprj::PageTimingAnalyzer);
        m_host.ShowMessage(kTextSe1);
        return false;
    }
    if (m_host.HasNoRecordedData()) {
        m_host.ShowWaitNotice(kTextNoRecordedData);
        return false;
    }
    if (m_host.GetBusyCount() != 0 || !m_host.SequencerCanLeave() || !m_host.CheckOutputFiles(s))
        return false;
    if (m_host.GetBoardFacts().boardType < 2 && s.UsesTimersOrCounters()) {
        m_host.ShowMessage(kTextTimersNotSupported);
        return false;
    }
    if (!checkExerciser(false))
        return false;
    if (m_bAskNonStandardClock && s.m_bExternalClock && s.m_transfers.GetCount() > 0) {
        if (m_host.AskOkCancel(kTextNonStandardClock))
            return false;
        m_bAskNonStandardClock = false;
    }
    if (!checkHighSpeedProgram())
        return false;
    if (m_host.CheckLoops(s.m_transfers) != 0) {
        m_host.ShowPage(customprj::PageUsb2ExerciserProgram);
        return false;
    }
    m_pCopy = std::make_unique<CAnalAdvCapDoc>(s.GetEnvironment());
    GetRunSettings() = static_cast<const CAnalPrjSettings&>(s);
    sofNotice();
    return true;
}

bool CCustomCaptureRun::checksEasy()
{
    CAnalCapSettings& s = m_settings;
    m_host.SetRequiredHardwareMode(1);
    if (!IsTimingTriggerValid(s)) {
        m_host.ShowPage(customprj::PageEasyCapture);
        m_host.ShowMessage(kTextSe1);
        return false;
    }
    // The current chip's option is the run's own; the project's stored
    // custom transaction trigger is not touched.
    s.m_bVBusMeasurement = 0;
    s.m_bCurrentMeasurement = 0;
    s.m_dwCurrentChipOption = 0;
    FillCaptureDescription(m_host.CaptureDescription(), s, m_host.GetBoardFacts());
    FillEasyTriggerMembers(m_host.CaptureDescription(), s);
    if (std::optional<CString> refused = CheckTriggerLevel(s)) {
        m_host.ShowPage(customprj::PageEasyCapture);
        m_host.ShowMessage(*refused);
        return false;
    }
    if (s.GetTriggerType() == 29)
        s.m_bVBusMeasurement = 1;
    else if (s.GetTriggerType() == 30)
        s.m_bCurrentMeasurement = 1;
    else if (s.GetTriggerType() == CAnalCapSettings::triggerDataPattern) {
        s.m_dwCurrentChipOption = 1;
        FillDataTrigger(m_host.DataTrigger(), s);
    }
    if (m_host.GetBusyCount() != 0)
        return false;
    if (m_host.HasNoRecordedData()) {
        m_host.ShowWaitNotice(kTextNoRecordedData);
        return false;
    }
    if (m_host.GetBusyCount() != 0)
        return false;
    m_host.CommitPageEdits();
    m_pCopy = std::make_unique<CAnalAdvCapDoc>(s.GetEnvironment());
    CAnalPrjSettings& copy = GetRunSettings();
    copy = static_cast<const CAnalPrjSettings&>(s);
    const easycapture::STranslation translation = easycapture::TranslateToGeneral(s, copy);
    if (!translation.Complete()) {
        // A capture that lost states or statements would not be the one the
        // user set up.
        m_host.ShowMessage(easycapture::RefusedRunMessage(translation));
        return false;
    }
    if (s.m_bRunExerciser && copy.m_sequencer.GetStateCount() > 0) {
        if (CSeqState* first = s.m_sequencer.GetState(0))
            first->SetAction(CSeqState::StartExerciser, 1);
        if (CSeqState* first = copy.m_sequencer.GetState(0))
            first->SetAction(CSeqState::StartExerciser, 1);
    }
    if (m_bEasyExerciser) {
        if (!generateEasyProgram(true))
            return false;
        copy.SetExerciserSpeed(s.m_ExrCommandList.GetSpeed());
        copy.m_transfers.Copy(s.m_transfers);
        return true;
    }
    if (!checkExerciser(true))
        return false;
    if (m_host.CheckLoops(s.m_transfers) != 0) {
        m_host.ShowPage(customprj::PageUsb2ExerciserProgram);
        return false;
    }
    return checkHighSpeedProgram();
}

// The start-exerciser question of a project with its own program, or the
// generated program of one with the easy exerciser.
bool CCustomCaptureRun::checkExerciser(bool easy)
{
    if (m_bEasyExerciser)
        return generateEasyProgram(easy);
    if (m_bAskStartExerciser && m_settings.NeedsStartExerciser()) {
        if (m_host.AskOkCancel(easy ? kTextExerciserQuestion : kTextStartExerciserState0))
            return false;
        m_bAskStartExerciser = false;
    }
    return true;
}

bool CCustomCaptureRun::generateEasyProgram(bool easy)
{
    CAnalCapSettings& s = m_settings;
    if (s.m_ExrCommandList.GetCount() == 0) {
        s.m_transfers.RemoveAll();
        return true;
    }
    CExrRequestGenerator generator;
    generator.SetCommandList(s.m_ExrCommandList, &s.m_dataBlocks);
    generator.Attach(&s.m_transfers, &s.m_exrProgram, FALSE);
    const bool generated = generator.Generate() != FALSE;
    if (m_bAskGenerated && s.NeedsStartExerciser()) {
        if (m_host.AskOkCancel(easy ? kTextExerciserQuestion : kTextStartExerciserState0))
            return false;
        m_bAskGenerated = false;
    }
    return generated;
}

bool CCustomCaptureRun::checkHighSpeedProgram()
{
    if (m_host.SkipHighSpeedProgramCheck() || m_settings.CheckHighSpeedProgramStart())
        return true;
    m_host.ShowMessage(kTextHighSpeedProgram);
    return false;
}

void CCustomCaptureRun::sofNotice()
{
    CAnalCapSettings& s = m_settings;
    if (m_bSofNoticeGiven || s.m_dwProgramBuilder == 0 || !s.StartsExerciser() || !s.HasNonSofTransfers())
        return;
    if (const char* text = SofNoticeOf(s.m_dwSpeedItemCode)) {
        m_bSofNoticeGiven = true;
        m_host.ShowMessage(text);
    }
}

void CCustomCaptureRun::begin(bool autoRun, int count)
{
    m_bSeries = autoRun;
    if (autoRun) {
        m_nTotalRuns = count;
        m_nRemainingRuns = count;
    } else {
        m_nRemainingRuns = 1;
    }
    m_bAbort = false;
    if (m_nRemainingRuns > 0) {
        m_host.SetRunButtonText(kStopText);
        startCapture();
    } else {
        toIdle();
    }
}

void CCustomCaptureRun::startCapture()
{
    CAnalPrjSettings& run = GetRunSettings();
    if (m_bSeries) {
        const int n = m_nTotalRuns - m_nRemainingRuns + 1;
        if (run.m_bProtocolAnalyzer) {
            m_host.CloseTemplateDocuments(false);
            run.m_strSampleOutput = NumberedName(m_protocolName, n);
        }
        if (run.m_bTimingAnalyzer) {
            m_host.CloseTemplateDocuments(true);
            run.m_strTimingOutput = NumberedName(m_timingName, n);
        }
    } else if ((run.m_bProtocolAnalyzer && !m_host.CloseOutputFile(run.m_strSampleOutput, false)) ||
               (run.m_bTimingAnalyzer && !m_host.CloseOutputFile(run.m_strTimingOutput, true))) {
        toIdle();
        return;
    }
    if (!m_host.StartEngine()) {
        m_host.EnableRunButton(true);
        toIdle();
        m_host.ClearUsbDeviceOpen();
        if (m_host.GetEngineResultCode() != 1)
            m_host.ShowMessage(kTextHardwareNotFound);
        return;
    }
    m_state = State::Capturing;
    m_host.SetTimer(TimerPoll, kPollMs);
    m_host.ShowProgress(kTextSampling);
    m_host.BeginBusy();
    m_host.EnableAbort(true);
}

void CCustomCaptureRun::OnAbort()
{
    m_bAbort = true;
    m_host.SetRunButtonText(kRunText);
    m_nRemainingRuns = 1;
    if (m_state == State::BetweenRuns) {
        m_host.KillTimer(TimerNextRun);
        m_bAbort = false;
        m_nRemainingRuns = 0;
        toIdle();
    } else if (m_state != State::Idle) {
        m_host.LockOperation();
    } else {
        m_bAbort = false;
    }
    m_host.EnableAbort(false);
}

void CCustomCaptureRun::Cancel()
{
    for (int id : {TimerPoll, TimerNextRun, TimerSimulationNotice, TimerDocuments})
        m_host.KillTimer(id);
    if (m_state == State::Capturing) {
        m_host.HideProgress();
        m_host.StopEngine();
        m_host.EndBusy();
    }
    m_host.SetWaitCursor(false);
    m_nRemainingRuns = 0;
    m_bAbort = false;
    m_state = State::Idle;
}

void CCustomCaptureRun::OnTimer(int id)
{
    switch (id) {
    case TimerPoll:
        poll();
        break;
    case TimerNextRun:
        m_host.KillTimer(TimerNextRun);
        if (m_state != State::BetweenRuns)
            return;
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

void CCustomCaptureRun::poll()
{
    m_host.KillTimer(TimerPoll);
    if (m_state != State::Capturing)
        return;
    m_host.StepProgress();
    const bool stop = m_host.IsOperationLocked();
    if (!m_host.IsSimulationMode() && !m_host.IsHardwarePresent()) {
        m_host.HideProgress();
        m_host.EndBusy();
        toIdle();
        m_host.ShowMessage(kTextHardwareNotFound);
        return;
    }
    const CAnalPrjSettings& run = GetRunSettings();
    const int timing = m_host.GetTimingStatus();
    if (timing == -1) {
        // The timing analyzer failed: the board stops and the busy mark
        // ends, so that a next run is not refused for ever.
        m_host.HideProgress();
        m_host.StopEngine();
        m_host.EndBusy();
        m_nRemainingRuns = 0;
        toIdle();
        return;
    }
    if (!stop && ((run.m_bProtocolAnalyzer && !m_host.IsProtocolCaptureComplete()) ||
                  (run.m_bTimingAnalyzer && timing == 1))) {
        m_host.SetTimer(TimerPoll, kPollMs);
        m_host.SetRunButtonText(kStopText);
        return;
    }
    if (stop && m_nRemainingRuns > 1)
        m_nRemainingRuns = 1;
    m_host.HideProgress();
    m_host.SetRunButtonText(kRunText);
    m_host.StopEngine();
    m_host.EndBusy();
    if (!m_bAbort && run.m_bProtocolAnalyzer && run.m_bTimingAnalyzer)
        m_host.MinimiseChildren();
    m_state = State::Extracting;
    m_host.SetWaitCursor(true);
    m_host.SetTimer(TimerDocuments, kDocumentsMs);
}

void CCustomCaptureRun::makeDocuments()
{
    m_host.KillTimer(TimerDocuments);
    m_host.EnableAbort(false);
    const CAnalPrjSettings& run = GetRunSettings();
    const bool protocol = run.m_bProtocolAnalyzer != 0;
    const bool timing = run.m_bTimingAnalyzer != 0;
    if (m_host.IsSimulationMode()) {
        if (protocol) {
            m_host.OpenSimulatedSample();
            m_host.MaximiseActiveChild();
            m_host.SetTimer(TimerSimulationNotice, kNoticeMs);
        }
        if (timing) {
            m_host.OpenSimulatedTiming();
            m_host.SetTimer(TimerSimulationNotice, kNoticeTimingOnlyMs);
            if (protocol)
                m_host.TileHorizontally();
            else
                m_host.MaximiseActiveChild();
        }
        finishDocuments();
        return;
    }
    if (m_bAbort) {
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
            m_host.SetWaitCursor(false);
            if (m_bSeries)
                m_host.ShowMessage(kTextExtractionFailed);
            m_nRemainingRuns = 0;
            toIdle();
            return;
        }
        // The sample file stays at the output path: the trace opens from it
        // and is saved whole under that name at once, so the capture is on
        // disk even after the board records the next one.
        m_host.OpenCaptureDocument(run.m_strSampleOutput, true);
    }
    if (timing) {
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

void CCustomCaptureRun::finishDocuments()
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

void CCustomCaptureRun::toIdle()
{
    m_state = State::Idle;
    m_host.SetRunButtonText(kRunText);
    m_host.EnableAbort(false);
}
