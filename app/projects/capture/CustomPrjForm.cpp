/*
 * Turns a custom project's template into decisions about its window, and keeps the run controls in
 * step with the project's settings. The free functions compute their answers from their arguments
 * alone; SetSaveIntoFile is the one that also changes what it is given. CCustomPrjForm takes the
 * settings object from CCustomPrjData once, at construction, and Load copies its values into the
 * members the controls show. User changes then pass through the setters and Leave methods, which
 * update member and setting together and call the modified callback. The project kind decides
 * which part of the settings Load reads and where the exerciser choice is stored.
 */
#include "app/projects/capture/CustomPrjForm.h"

#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/projects/AnalPrjSettings.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace customprj {

namespace {

bool enabled(const CCustomPrjTemplateInfo& info, EComponent id)
{
    return info.IsComponentEnabled(id);
}

// One row covers the values unit * first to unit * last, both ends included. The label is the
// value divided by labelUnit in whole numbers, so labelUnit must divide each value of the row
// evenly: {10000, 1, 9, 1000, "msec"} gives 10 to 90 msec.
struct SScaleStep
{
    DWORD unit;        // microseconds of one step
    int first;         // the first multiple
    int last;          // the last multiple
    DWORD labelUnit;   // microseconds of the label's unit
    const char* name;  // the label's unit
};

// The scale in order: 500 to 900 us, 1 to 9, 10 to 90, 100 to 900 msec,
// 1 to 10 Sec, 20 to 50 Sec, 1 to 10 min.
constexpr SScaleStep kScale[] = {
    {100, 5, 9, 1, "us"},          {1000, 1, 9, 1000, "msec"},         {10000, 1, 9, 1000, "msec"},
    {100000, 1, 9, 1000, "msec"},  {1000000, 1, 10, 1000000, "Sec"},   {10000000, 2, 5, 1000000, "Sec"},
    {60000000, 1, 10, 60000000, "min"},
};

// The value and label of a position; false outside the scale.
bool scaleAt(int position, DWORD& value, CString& label)
{
    // Must come before the loop: a negative position would pass the first row's at < count test
    // and yield a value below the scale.
    if (position < 0)
        return false;
    int at = position;
    // at is the position relative to the current row. Position 14 skips the rows of 5 and 9
    // entries, arrives at the third row as 0 and gives 10000 * 1, labelled "10 msec".
    for (const SScaleStep& step : kScale) {
        const int count = step.last - step.first + 1;
        if (at < count) {
            value = step.unit * static_cast<DWORD>(step.first + at);
            label.Format("%u %s", static_cast<unsigned>(value / step.labelUnit), step.name);
            return true;
        }
        at -= count;
    }
    return false;
}

} // namespace

// The order of the tests matters, because settingsMode and packetOwner are overwritten by later
// matches. With components 0 and 1 both enabled, settingsMode ends as ModeEasyCapture while
// packetOwner stays CompAdvancedCapture, since component 1 makes no packet page.
SPagePlan PlanPages(const CCustomPrjTemplateInfo& info)
{
    SPagePlan plan;
    plan.made[PageSettings] = true;
    plan.made[PageNote] = true;
    if (enabled(info, CompAdvancedCapture)) {
        plan.made[PagePacket] = true;
        plan.made[PageSequencer] = true;
        plan.packetOwner = CompAdvancedCapture;
        plan.settingsMode = ModeAdvancedCapture;
    }
    if (enabled(info, CompEasyCapture)) {
        plan.made[PageEasyCapture] = true;
        plan.settingsMode = ModeEasyCapture;
    }
    if (enabled(info, CompAdvancedExerciser))
        plan.made[PageUsb2ExerciserProgram] = true;
    if (enabled(info, CompEasyExerciser))
        plan.made[PageExerciserProgram] = true;
    if (enabled(info, CompTimingAnalyzer))
        plan.made[PageTimingAnalyzer] = true;
    if (enabled(info, CompAdvancedPerformance)) {
        plan.made[PagePacket] = true;
        plan.made[PageAdvancedPerformanceSettings] = true;
        plan.made[PageExpressions] = true;
        plan.packetOwner = CompAdvancedPerformance;
        plan.settingsMode = ModeAdvancedPerformance;
    }
    if (enabled(info, CompEasyPerformance)) {
        plan.made[PageEasyPerformanceSettings] = true;
        plan.settingsMode = ModeEasyPerformance;
    }
    // The kind is tested first, so any kind but 1 edits the capture settings even if a performance
    // component is enabled. Within kind 1, EasyPerformance is the fallback and does not depend on
    // component 7.
    if (info.GetProjectKind() != CCustomPrjData::kPerformanceKind)
        plan.exerciserTarget = EExerciserTarget::Capture;
    else if (enabled(info, CompAdvancedPerformance))
        plan.exerciserTarget = EExerciserTarget::AdvancedPerformance;
    else
        plan.exerciserTarget = EExerciserTarget::EasyPerformance;
    return plan;
}

std::vector<EPage> PageOrder(const SPagePlan& plan, const CCustomPrjTemplateInfo& info)
{
    std::vector<EPage> order;
    // The EPage values double as the display order. A page kind numbered after PageSettings is not
    // reached by this loop and needs its own step below.
    for (int page = PagePacket; page < PageSettings; ++page)
        if (plan.made[page])
            order.push_back(static_cast<EPage>(page));
    order.push_back(PageSettings);
    // PlanPages marks the note page as made for every template, so for its plans the component
    // test is what decides.
    if (plan.made[PageNote] && enabled(info, CompNote))
        order.push_back(PageNote);
    return order;
}

// With the order packet, sequencer, settings, a stored 1 gives 1, while a stored 7 is past the end
// and gives 2, the settings page. Lists from PageOrder contain the settings page, so the closing 0
// serves only lists built another way.
std::optional<size_t> ActivePageAfterAdd(const std::vector<EPage>& order, DWORD stored)
{
    if (order.empty())
        return std::nullopt;
    if (stored < order.size())
        return static_cast<size_t>(stored);
    const auto settings = std::find(order.begin(), order.end(), PageSettings);
    if (settings != order.end())
        return static_cast<size_t>(settings - order.begin());
    return size_t{0};
}

bool HasExerciserComponent(const CCustomPrjTemplateInfo* info)
{
    return info && (enabled(*info, CompEasyExerciser) || enabled(*info, CompAdvancedExerciser));
}

bool HasCaptureComponent(const CCustomPrjTemplateInfo* info)
{
    return !info || enabled(*info, CompAdvancedCapture) || enabled(*info, CompEasyCapture);
}

SSettingsPageControls EnableControlsByTemplate(const CCustomPrjTemplateInfo* info, int mode, int triggerType,
                                               DWORD chipOptionKind)
{
    SSettingsPageControls controls;
    controls.exerciserEnabled = HasExerciserComponent(info);
    controls.captureGroupsEnabled = HasCaptureComponent(info);
    if (mode == ModeEasyCapture) {
        controls.externalBitsRuled = true;
        // Trigger types 29 and 30 hide the field whatever the chip option is; 23 and 31 hide it
        // only for option kinds 0 and 1. Type 23 with kind 1 is hidden, type 23 with kind 2 is
        // shown.
        const bool measured = triggerType == 29 || triggerType == 30;
        const bool currentChip = (triggerType == 23 || triggerType == 31) && chipOptionKind <= 1;
        controls.externalBitsShown = !(measured || currentChip);
    }
    return controls;
}

// The first match wins, so a capture component outranks a performance one and the easy form
// outranks the advanced one. The project kind is not consulted.
ERun RunProcedureOf(const CCustomPrjTemplateInfo& info)
{
    if (enabled(info, CompEasyCapture))
        return ERun::EasyCapture;
    if (enabled(info, CompAdvancedCapture))
        return ERun::AdvancedCapture;
    if (enabled(info, CompEasyPerformance))
        return ERun::EasyPerformance;
    if (enabled(info, CompAdvancedPerformance))
        return ERun::AdvancedPerformance;
    return ERun::None;
}

EPanel PanelAfterRun(bool stopShown, DWORD hardwareMode, bool performanceRun)
{
    // Tested first, so the indicator is hidden whenever no run is active, even for a performance
    // run or hardware modes 3 and 4.
    if (!stopShown)
        return EPanel::Hide;
    if (performanceRun || hardwareMode == 3 || hardwareMode == 4)
        return EPanel::Unchanged;
    return EPanel::Show;
}

SControls ControlsOf(const CCustomPrjTemplateInfo& info)
{
    SControls controls;
    const bool exerciser = enabled(info, CompAdvancedExerciser) || enabled(info, CompEasyExerciser);
    if (info.GetProjectKind() == CCustomPrjData::kPerformanceKind) {
        controls.timeInterval = true;
        controls.saveIntoFile = true;
        controls.samplesShift = 20;
        controls.runExerciser = exerciser;
        controls.abort = false;
        // Component 7 takes away the sample count and locks the file choice, while the "Save int&o
        // file" control itself stays visible.
        if (enabled(info, CompEasyPerformance)) {
            controls.samplesLabel = false;
            controls.samplesEdit = false;
            controls.saveIntoFileEnabled = false;
        }
        return controls;
    }
    controls.outputFile = true;
    controls.preTrigger = true;
    controls.memoryChoice = true;
    controls.autoRun = true;
    // In a capture project component 0 suppresses this control even when an exerciser component is
    // enabled.
    controls.runExerciser = !enabled(info, CompAdvancedCapture) && exerciser;
    return controls;
}

DWORD TimeIntervalValue(int position)
{
    DWORD value = 0;
    CString label;
    return scaleAt(position, value, label) ? value : 0;
}

// Only exact values match: 20000000 gives position 42, but 15000000 lies between two steps and
// gives 0. Since 0 is also the position of 500 us, the result alone does not tell the two cases
// apart.
int TimeIntervalPosition(DWORD microseconds)
{
    for (int position = 0; position < kTimeIntervalPositions; ++position)
        if (TimeIntervalValue(position) == microseconds)
            return position;
    return 0;
}

CString TimeIntervalLabel(int position)
{
    DWORD value = 0;
    CString label;
    return scaleAt(position, value, label) ? label : CString();
}

DWORD SampleCountMaximum(DWORD kind, DWORD memorySamples)
{
    return kind == CCustomPrjData::kPerformanceKind ? kPerformanceMaxSamples : memorySamples;
}

// Both limits are accepted. A value of 5 with maximum 262144 returns the text ending in "between
// 10 and 262144". A maximum below 10 refuses every value.
std::optional<CString> CheckSampleCount(DWORD value, DWORD maximum)
{
    if (value >= kMinSamples && value <= maximum)
        return std::nullopt;
    CString text;
    text.Format("%s%u", kSamplesRefused, static_cast<unsigned>(maximum));
    return text;
}

void SetSaveIntoFile(CAnalPrjSettings& settings, bool on)
{
    // The two option bits are opposites, so each call sets one and clears the other; changing just
    // one could leave both on or both off.
    if (on)
        settings.SetOptions(CAnalPrjSettings::optPerformanceFile, CAnalPrjSettings::optNoPerformanceFile);
    else
        settings.SetOptions(CAnalPrjSettings::optNoPerformanceFile, CAnalPrjSettings::optPerformanceFile);
}

bool EditCommandEnabled(std::optional<EPage> active, EEdit command, bool programSelection, bool programOnClipboard)
{
    if (!active)
        return false;
    if (*active == PageSequencer)
        return true;
    // Paste depends on the clipboard alone and needs no selection; Copy and Cut depend on the
    // selection alone.
    if (*active == PageUsb2ExerciserProgram)
        return command == EEdit::Paste ? programOnClipboard : programSelection;
    return false;
}

EPrint PrintRouteOf(std::optional<EPage> active)
{
    if (!active)
        return EPrint::Nothing;
    switch (*active) {
    case PageUsb2ExerciserProgram:
        return EPrint::Framework;
    case PagePacket:
    case PageSequencer:
    case PageTimingAnalyzer:
    case PageSettings:
    case PageNote:
        return EPrint::PageOwn;
    // Reached by the easy capture, plain exerciser program, expressions and both performance
    // settings pages, which have no print route.
    default:
        return EPrint::Nothing;
    }
}

} // namespace customprj

// --- the form ---------------------------------------------------------------------------------

using namespace customprj;

// GetSettings makes the settings at its first call from the template's kind, so the template must
// be filled in before the form is constructed. The pointer is borrowed: data must outlive the
// form, and replacing its settings through SetSettings would leave the pointer dangling. It is
// null for kind 1 without a performance maker, which is why the methods test it.
CCustomPrjForm::CCustomPrjForm(CCustomPrjData& data, std::function<void()> markModified)
    : m_data(data), m_pSettings(data.GetSettings()), m_markModified(std::move(markModified))
{
}

DWORD CCustomPrjForm::GetKind() const
{
    return m_data.GetTemplateInfo().GetProjectKind();
}

const CCustomPrjTemplateInfo& CCustomPrjForm::GetTemplate() const
{
    return m_data.GetTemplateInfo();
}

CString CCustomPrjForm::EntireMemoryText() const
{
    CString text;
    text.Format("%s (%u Samples)", "E&ntire Memory", static_cast<unsigned>(m_dwMemorySize));
    return text;
}

// A maximum of 262144 gives 6. Kind 1 gives 6 whatever the memory size, because its maximum is
// fixed.
int CCustomPrjForm::SampleCountDigits() const
{
    const DWORD maximum = SampleCountMaximum(GetKind(), m_dwMemorySize);
    return static_cast<int>(std::to_string(maximum).size());
}

// Only reads the settings and does not mark the document modified. Without settings the members
// keep the values they had.
void CCustomPrjForm::Load()
{
    if (!m_pSettings)
        return;
    CAnalPrjSettings& settings = *m_pSettings;
    m_dwSamples = settings.m_dwSampleCount;
    if (GetKind() == CCustomPrjData::kPerformanceKind) {
        m_nTimeIntervalPosition = TimeIntervalPosition(settings.m_dwTimeInterval);
        m_strTimeIntervalCaption = CString(kTimeIntervalCaption) + TimeIntervalLabel(m_nTimeIntervalPosition);
        m_bRunExerciser = false;
        // In kind 1 the exerciser choice is an action of the sequencer's first state, not a field
        // of its own. The count is checked before GetState(0) because the sequencer may have no
        // states.
        if (GetTemplate().IsComponentEnabled(CompAdvancedPerformance) && settings.m_sequencer.GetStateCount() > 0)
            m_bRunExerciser = settings.m_sequencer.GetState(0)->GetAction(CSeqState::StartExerciser) != 0;
        m_strPerformanceOutput = settings.m_strPerformanceOutput;
        m_bSaveIntoFile = (settings.GetOptions() & CAnalPrjSettings::optPerformanceFile) != 0;
        return;
    }
    m_nPreTrigger = static_cast<int>(settings.m_dwPreTrigger);
    m_strPreTriggerCaption.Format(kPreTriggerFormat, m_nPreTrigger);
    m_strOutputFile = settings.GetOutputFilePath(settings.GetOptions());
    m_bEntireMemory = settings.m_bWholeMemory != 0;
    // The auto run and exerciser fields exist only in CAnalCapSettings; for another settings class
    // these members stay as they were.
    if (auto* capture = dynamic_cast<CAnalCapSettings*>(m_pSettings)) {
        m_nAutoRunCount = static_cast<int>(capture->m_nAutoRunCount);
        m_bAutoRun = capture->m_bAutoRun != 0;
        m_bRunExerciser = capture->m_bRunExerciser != 0;
    }
}

void CCustomPrjForm::SetOutputFile(const CString& path)
{
    m_strOutputFile = path;
    if (m_pSettings)
        m_pSettings->m_strSampleOutput = path;
    modified();
}

void CCustomPrjForm::ChooseOutputFile(const CString& path)
{
    // Kept as chosen: names differing in case are different files here.
    SetOutputFile(path);
}

// While the option is off the call changes nothing, neither the shown path nor the modified mark.
void CCustomPrjForm::SetPerformanceOutput(const CString& path)
{
    if (!m_pSettings || !(m_pSettings->GetOptions() & CAnalPrjSettings::optPerformanceFile))
        return;
    m_strPerformanceOutput = path;
    m_pSettings->m_strPerformanceOutput = path;
    modified();
}

void CCustomPrjForm::ChoosePerformanceOutput(const CString& path)
{
    // Kept as chosen: names differing in case are different files here.
    SetPerformanceOutput(path);
}

void CCustomPrjForm::SetPreTrigger(int percent)
{
    // 0 becomes 1 and 120 becomes 99. Caption and setting both use the limited value, so they
    // cannot disagree.
    m_nPreTrigger = std::clamp(percent, 1, 99);
    m_strPreTriggerCaption.Format(kPreTriggerFormat, m_nPreTrigger);
    if (m_pSettings)
        m_pSettings->m_dwPreTrigger = static_cast<DWORD>(m_nPreTrigger);
    modified();
}

// The settings store microseconds, not the position; Load converts them back. Callers keep
// position within 0 to 55, as one outside stores 0 and leaves the caption without a value.
void CCustomPrjForm::SetTimeIntervalPosition(int position)
{
    m_nTimeIntervalPosition = position;
    m_strTimeIntervalCaption = CString(kTimeIntervalCaption) + TimeIntervalLabel(position);
    if (m_pSettings)
        m_pSettings->m_dwTimeInterval = TimeIntervalValue(position);
    modified();
}

void CCustomPrjForm::SetAutoRun(bool on)
{
    auto* capture = dynamic_cast<CAnalCapSettings*>(m_pSettings);
    if (GetKind() == CCustomPrjData::kPerformanceKind || !capture)
        return;
    m_bAutoRun = on;
    capture->m_bAutoRun = on ? 1 : 0;
    modified();
}

bool CCustomPrjForm::LeaveAutoRunCount(long value)
{
    auto* capture = dynamic_cast<CAnalCapSettings*>(m_pSettings);
    // The range is checked while value is still a long, so the casts below cannot lose anything.
    // On false the member and the setting keep the last accepted count.
    if (!capture || value < kMinAutoRun || value > kMaxAutoRun)
        return false;
    m_nAutoRunCount = static_cast<int>(value);
    capture->m_nAutoRunCount = static_cast<DWORD>(value);
    modified();
    return true;
}

// The sample count is left alone, so a partial count survives switching to the entire memory and
// back.
void CCustomPrjForm::SetEntireMemory(bool entire)
{
    m_bEntireMemory = entire;
    if (m_pSettings)
        m_pSettings->m_bWholeMemory = entire ? 1 : 0;
    modified();
}

// An empty result means either that the value was stored or that there was nothing to store it in;
// only a returned text is a refusal. A refused value changes neither member nor setting and does
// not mark the document.
std::optional<CString> CCustomPrjForm::LeaveSampleCount(DWORD value)
{
    const DWORD kind = GetKind();
    if (!m_pSettings || kind > CCustomPrjData::kPerformanceKind)
        return std::nullopt;
    const DWORD maximum = SampleCountMaximum(kind, m_dwMemorySize);
    if (auto refused = CheckSampleCount(value, maximum))
        return refused;
    m_dwSamples = value;
    m_pSettings->m_dwSampleCount = value;
    modified();
    return std::nullopt;
}

void CCustomPrjForm::SetRunExerciser(bool on)
{
    m_bRunExerciser = on;
    // Without settings the member still changes, but the document is not marked modified.
    if (!m_pSettings)
        return;
    // Mirrors Load: kind 1 stores the choice in the sequencer's first state, other kinds in the
    // capture settings. A change to one side needs the same change in the other.
    if (GetKind() == CCustomPrjData::kPerformanceKind) {
        if (m_pSettings->m_sequencer.GetStateCount() > 0)
            m_pSettings->m_sequencer.GetState(0)->SetAction(CSeqState::StartExerciser, on ? 1 : 0);
    } else if (auto* capture = dynamic_cast<CAnalCapSettings*>(m_pSettings)) {
        capture->m_bRunExerciser = on ? 1 : 0;
    }
    modified();
}

void CCustomPrjForm::SetSaveIntoFile(bool on)
{
    m_bSaveIntoFile = on;
    if (m_pSettings)
        customprj::SetSaveIntoFile(*m_pSettings, on);
    modified();
}

// The timers must be read before they are cleared. With timer 1 running in a capture project the
// first call returns both flags true; a second call finds no timers and returns both false, so the
// busy mark is not ended twice.
CCustomPrjForm::SCloseActions CCustomPrjForm::Closing()
{
    SCloseActions actions;
    if (GetKind() == CCustomPrjData::kPerformanceKind) {
        actions.endBusy = TimerRunning(TimerPerformancePoll) || TimerRunning(TimerPerformanceSample);
    } else {
        actions.endBusy = TimerRunning(TimerCapturePoll);
        actions.hideProgress = actions.endBusy;
    }
    m_timers.clear();
    return actions;
}
