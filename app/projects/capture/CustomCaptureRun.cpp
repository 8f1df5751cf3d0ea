/*
 * Decides whether a custom project's capture may start and prepares the settings it runs on. OnRun
 * notes which procedure is wanted, and prepareRun then goes through checksEasy or checksAdvanced,
 * where the first refusal ends the attempt. Both procedures fill the host's capture description
 * from the project's settings and copy those settings through newRunSettings, so the run works on
 * the copy. The place of that copy among the steps matters: what is generated into the project
 * before it goes along, what is generated later has to be carried over separately. The m_bAsk
 * flags and m_bSofNoticeGiven live across runs until ResetQuestions sets them back.
 */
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
// An empty list counts as success: the transfers are cleared and the generator is not used.
// Otherwise the generator works on the settings' own data blocks, transfers and program, so the
// caller's project is changed in place.
bool GenerateEasyProgram(CAnalPrjSettings& settings, const CExrCommandList& commands)
{
    if (commands.GetCount() == 0) {
        settings.m_transfers.RemoveAll();
        return true;
    }
    CExrRequestGenerator generator;
    generator.SetCommandList(commands, &settings.m_dataBlocks);
    generator.Attach(&settings.m_transfers, &settings.m_exrProgram, FALSE);
    return generator.Generate() != FALSE;
}

// Null makes sofNotice stay silent without using up its single showing. For instance, 100004 gives
// the keep-alive text, while 100006 falls to the default and gives null.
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

// Member 8 is written for every trigger type; the rest is left as it stands in d unless the
// trigger is a data pattern, so d has to be filled by FillCaptureDescription first.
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
    // An index of 0 or more means that a data block supplies the pattern and the typed one is
    // dropped. If the list has no block at that index, the pattern stays empty. Only a block's
    // string is shortened: one of 100 characters keeps its first 64, while a typed pattern is
    // stored at its full length.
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

// The base class gets the same settings and host that are kept here as references of the wider
// types, so both objects have to outlive the run.
CCustomCaptureRun::CCustomCaptureRun(CAnalCapSettings& settings, bool withEasyExerciser, ICustomCaptureHost& host)
    : CEasyCaptureRun(static_cast<CAnalPrjSettings&>(settings), host), m_settings(settings),
      m_bEasyExerciser(withEasyExerciser), m_customHost(host)
{
}

CCustomCaptureRun::~CCustomCaptureRun() = default;

void CCustomCaptureRun::ResetQuestions()
{
    m_bAskStartExerciser = m_bAskGenerated = m_bAskNonStandardClock = true;
    m_bSofNoticeGiven = false;
}

int CCustomCaptureRun::autoRunCount() const
{
    return static_cast<int>(m_settings.m_nAutoRunCount);
}

// m_bEasy has to be set before the base class takes over, since prepareRun and
// requiredHardwareMode read it. Only the advanced procedure commits page edits here; the easy one
// does so itself, shortly before it copies the settings.
void CCustomCaptureRun::OnRun(bool easy)
{
    m_bEasy = easy;
    if (!easy)
        m_customHost.CommitPageEdits();
    CEasyCaptureRun::OnRun();
}

// A busy host refuses without touching the Run button, whereas a failed check puts its run text
// back. The settings are attached only after the checks, because these make the copy that is
// attached. m_bSeries is latched here, so a later change of m_bAutoRun does not turn a running
// capture into a series or end one.
bool CCustomCaptureRun::prepareRun()
{
    if (m_customHost.GetBusyCount() != 0)
        return false;
    if (!(m_bEasy ? checksEasy() : checksAdvanced())) {
        m_customHost.SetRunButtonText(kRunText);
        return false;
    }
    m_customHost.AttachSettings(&GetRunSettings());
    m_bSeries = m_settings.m_bAutoRun != 0;
    return true;
}

// Each refusal returns before the settings are copied. The checks run from the plain ones to those
// that ask the user or generate a program.
bool CCustomCaptureRun::checksAdvanced()
{
    CAnalCapSettings& s = m_settings;
    FillCaptureDescription(m_customHost.CaptureDescription(), s, m_customHost.GetBoardFacts());
    // The easy trigger's members belong to the easy procedure; the store
    // condition may name one of the project's capture patterns.
    CCapturePatternSettings& d = m_customHost.CaptureDescription();
    d.m_strTexts[description::kTriggerName] = "";
    // Codes 0 to 7 name a capture pattern directly, and 0x20 to 0x27 name the same eight negated:
    // 0x23 gives "!" followed by the name of pattern 3. Other codes leave the text that
    // FillCaptureDescription produced.
    const int code = s.m_secondPortCondition.GetCode(0);
    if (code >= 0 && code <= 7)
        d.m_strTexts[description::kTriggerEvent] = s.m_capturePatterns.GetName(code);
    else if (code >= 0x20 && code <= 0x27)
        d.m_strTexts[description::kTriggerEvent] = "!" + s.m_capturePatterns.GetName(code - 0x20);
    if (!IsTimingTriggerValid(s)) {
        m_customHost.ShowPage(customprj::PageTimingAnalyzer);
        m_customHost.ShowMessage(kTextSe1);
        return false;
    }
    if (m_customHost.HasNoRecordedData()) {
        m_customHost.ShowWaitNotice(kTextNoRecordedData);
        return false;
    }
    // The conditions are evaluated left to right, so the output files are checked only when
    // nothing is busy and the sequencer page can be left. No message is added, as CheckOutputFiles
    // reports its own errors.
    if (m_customHost.GetBusyCount() != 0 || !m_customHost.SequencerCanLeave() || !m_customHost.CheckOutputFiles(s))
        return false;
    if (m_customHost.GetBoardFacts().boardType < 2 && s.UsesTimersOrCounters()) {
        m_customHost.ShowMessage(kTextTimersNotSupported);
        return false;
    }
    // Has to come before the copy further down: with the easy exerciser it generates the program
    // into the project's settings, and the checks of clock, start and loops after it look at those
    // transfers.
    if (!checkExerciser(false))
        return false;
    // A true result from AskOkCancel stops the run and leaves the question open for the next
    // attempt; a false one goes on and silences it until ResetQuestions.
    if (m_bAskNonStandardClock && s.m_bExternalClock && s.m_transfers.GetCount() > 0) {
        if (m_customHost.AskOkCancel(kTextNonStandardClock))
            return false;
        m_bAskNonStandardClock = false;
    }
    if (!checkHighSpeedProgram())
        return false;
    if (m_customHost.CheckLoops(s.m_transfers) != 0) {
        m_customHost.ShowPage(customprj::PageUsb2ExerciserProgram);
        return false;
    }
    newRunSettings() = static_cast<const CAnalPrjSettings&>(s);
    sofNotice();
    return true;
}

// Unlike the advanced procedure, this one copies the settings midway, because the translation into
// general sequencer states needs a copy to write to. A refusal after that point leaves a copy
// behind, but prepareRun does not attach it.
bool CCustomCaptureRun::checksEasy()
{
    CAnalCapSettings& s = m_settings;
    if (!IsTimingTriggerValid(s)) {
        m_customHost.ShowPage(customprj::PageEasyCapture);
        m_customHost.ShowMessage(kTextSe1);
        return false;
    }
    // The current chip's option is the run's own; the project's stored
    // custom transaction trigger is not touched.
    s.m_bVBusMeasurement = 0;
    s.m_bCurrentMeasurement = 0;
    s.m_dwCurrentChipOption = 0;
    FillCaptureDescription(m_customHost.CaptureDescription(), s, m_customHost.GetBoardFacts());
    FillEasyTriggerMembers(m_customHost.CaptureDescription(), s);
    // An empty optional means that the trigger level is accepted; otherwise it holds the message
    // to show.
    if (std::optional<CString> refused = CheckTriggerLevel(s)) {
        m_customHost.ShowPage(customprj::PageEasyCapture);
        m_customHost.ShowMessage(*refused);
        return false;
    }
    SetTriggerMeasurement(s, m_customHost.DataTrigger());
    if (m_customHost.GetBusyCount() != 0)
        return false;
    if (m_customHost.HasNoRecordedData()) {
        m_customHost.ShowWaitNotice(kTextNoRecordedData);
        return false;
    }
    if (m_customHost.GetBusyCount() != 0)
        return false;
    // Pending edits go into the project first, so that the copy and the translation include them.
    m_customHost.CommitPageEdits();
    CAnalPrjSettings& copy = newRunSettings();
    copy = static_cast<const CAnalPrjSettings&>(s);
    const easycapture::STranslation translation = easycapture::TranslateToGeneral(s, copy);
    if (!translation.Complete()) {
        // A capture that lost states or statements would not be the one the
        // user set up.
        m_customHost.ShowMessage(easycapture::RefusedRunMessage(translation));
        return false;
    }
    // The action is set in both places because the copy already exists: the exerciser checks below
    // question the project's settings, while the run uses the copy. Nothing is set when the
    // translation produced no states.
    if (s.m_bRunExerciser && copy.m_sequencer.GetStateCount() > 0) {
        if (CSeqState* first = s.m_sequencer.GetState(0))
            first->SetAction(CSeqState::StartExerciser, 1);
        if (CSeqState* first = copy.m_sequencer.GetState(0))
            first->SetAction(CSeqState::StartExerciser, 1);
    }
    if (m_bEasyExerciser) {
        if (!generateEasyProgram(true))
            return false;
        // The program was generated into the project after the copy was made, so its speed and
        // transfers are brought over here. Without this the copy would keep the transfers from
        // before the generation.
        copy.SetExerciserSpeed(s.m_ExrCommandList.GetSpeed());
        copy.m_transfers.Copy(s.m_transfers);
        return true;
    }
    if (!checkExerciser(true))
        return false;
    if (m_customHost.CheckLoops(s.m_transfers) != 0) {
        m_customHost.ShowPage(customprj::PageUsb2ExerciserProgram);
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
        if (m_customHost.AskOkCancel(easy ? kTextExerciserQuestion : kTextStartExerciserState0))
            return false;
        m_bAskStartExerciser = false;
    }
    return true;
}

// An empty command list skips the question, as there is no program to start. Otherwise the
// question comes even when the generation failed, and the failure is returned only after it.
bool CCustomCaptureRun::generateEasyProgram(bool easy)
{
    CAnalCapSettings& s = m_settings;
    if (s.m_ExrCommandList.GetCount() == 0)
        return GenerateEasyProgram(s, s.m_ExrCommandList);
    const bool generated = GenerateEasyProgram(s, s.m_ExrCommandList);
    if (m_bAskGenerated && s.NeedsStartExerciser()) {
        if (m_customHost.AskOkCancel(easy ? kTextExerciserQuestion : kTextStartExerciserState0))
            return false;
        m_bAskGenerated = false;
    }
    return generated;
}

// Either the host's skip flag or a valid program start is enough; the flag is asked first, so the
// program is not examined when it is set.
bool CCustomCaptureRun::checkHighSpeedProgram()
{
    if (m_customHost.SkipHighSpeedProgramCheck() || m_settings.CheckHighSpeedProgramStart())
        return true;
    m_customHost.ShowMessage(kTextHighSpeedProgram);
    return false;
}

// Called only at the end of checksAdvanced. The flag is set only when a text is shown, so a run
// with a speed code that has none leaves the notice available for a later run.
void CCustomCaptureRun::sofNotice()
{
    CAnalCapSettings& s = m_settings;
    if (m_bSofNoticeGiven || s.m_dwProgramBuilder == 0 || !s.StartsExerciser() || !s.HasNonSofTransfers())
        return;
    if (const char* text = SofNoticeOf(s.m_dwSpeedItemCode)) {
        m_bSofNoticeGiven = true;
        m_customHost.ShowMessage(text);
    }
}
