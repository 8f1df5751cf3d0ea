// What a custom project's window decides, without a window: which pages its
// sheet makes and in what order, what the shared settings page asks of the
// template, which run the Run button starts, which run controls each project
// kind shows, the time-interval scale of performance projects, and what each
// run control does to the project's settings (CCustomPrjForm).
//
// The shell's sheet and form view (app/shell) show what is decided here.
#pragma once

#include "app/projects/CustomPrjTemplateInfo.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class CAnalPrjSettings;
class CCustomPrjData;

namespace customprj {

// Component ids of a template.
enum EComponent : BYTE
{
    CompAdvancedCapture = 0,
    CompEasyCapture = 1,
    CompAdvancedExerciser = 2,
    CompEasyExerciser = 3,
    CompTimingAnalyzer = 4,
    CompNote = 5,
    CompAdvancedPerformance = 6,
    CompEasyPerformance = 7
};

// The page kinds of the sheet, in the order the sheet shows them.
enum EPage : int
{
    PagePacket = 0,
    PageSequencer,
    PageEasyCapture,
    PageEasyPerformanceSettings,
    PageExerciserProgram,
    PageUsb2ExerciserProgram,
    PageTimingAnalyzer,
    PageExpressions,
    PageAdvancedPerformanceSettings,
    PageSettings,
    PageNote,
    PageCount
};

// Modes of the settings page.
enum ESettingsMode : int
{
    ModeNone = 0,
    ModeEasyCapture = 1,
    ModeAdvancedCapture = 2,
    ModeEasyPerformance = 3,
    ModeAdvancedPerformance = 4
};

// Which settings the exerciser program page edits.
enum class EExerciserTarget
{
    Capture,
    AdvancedPerformance,
    EasyPerformance
};

// The pages a template makes. The settings and note pages are always made;
// a later component's page takes the place of an earlier one of the same
// kind (components 0 and 6 both make the packet page; the later keeps it).
struct SPagePlan
{
    std::array<bool, PageCount> made{};
    // The last mode written wins.
    int settingsMode = ModeNone;
    // The component whose packet page the sheet holds; -1 without one.
    int packetOwner = -1;
    EExerciserTarget exerciserTarget = EExerciserTarget::Capture;
};
SPagePlan PlanPages(const CCustomPrjTemplateInfo& info);

// The pages in the sheet's order: each page made, then the settings page,
// then the note page only when component 5 is enabled.
std::vector<EPage> PageOrder(const SPagePlan& plan, const CCustomPrjTemplateInfo& info);

// The index of the page active once the pages are in: the stored index when
// the sheet has a page there, else the settings page, else the first page;
// nothing for an empty sheet.
std::optional<size_t> ActivePageAfterAdd(const std::vector<EPage>& order, DWORD stored);

// --- the settings page's questions ------------------------------------------------------

// Component 2 or 3 enabled; false without a template.
bool HasExerciserComponent(const CCustomPrjTemplateInfo* info);
// Component 0 or 1 enabled; true without a template (other project kinds
// keep their capture controls).
bool HasCaptureComponent(const CCustomPrjTemplateInfo* info);

struct SSettingsPageControls
{
    // The exerciser loop, keep-alive and retry groups.
    bool exerciserEnabled = false;
    // The external trigger and second-port groups.
    bool captureGroupsEnabled = true;
    // In easy capture mode: whether "External_Bits" and its label are shown
    // and the edit enabled. Outside that mode the rule says nothing
    // (externalBitsRuled false).
    bool externalBitsRuled = false;
    bool externalBitsShown = true;
};
// What the settings page enables by the template: mode is the page's mode,
// triggerType the easy capture trigger type, chipOptionKind the project
// settings' current-chip option kind.
SSettingsPageControls EnableControlsByTemplate(const CCustomPrjTemplateInfo* info, int mode, int triggerType,
                                               DWORD chipOptionKind);

// --- runs ---------------------------------------------------------------------------------

enum class ERun
{
    None,
    EasyCapture,
    AdvancedCapture,
    EasyPerformance,
    AdvancedPerformance
};
// The run of the template's main component: 1, else 0, else 7, else 6.
ERun RunProcedureOf(const CCustomPrjTemplateInfo& info);
inline bool IsPerformanceRun(ERun run)
{
    return run == ERun::EasyPerformance || run == ERun::AdvancedPerformance;
}

inline constexpr const char* kRunText = "&Run";
inline constexpr const char* kStopText = "&Stop";

// What the frame's run-status indicator does once Run was handled.
enum class EPanel
{
    Show,
    Hide,
    Unchanged
};
// stopShown: the Run button reads "&Stop"; hardwareMode: the mode the
// project requires.
EPanel PanelAfterRun(bool stopShown, DWORD hardwareMode, bool performanceRun);

// --- the run controls ---------------------------------------------------------------------

// Which run controls a project shows (kind 0 capture, kind 1 performance).
struct SControls
{
    bool outputFile = false;    // "Output F&ile :", its edit and "..."
    bool preTrigger = false;    // caption and scroll bar
    bool memoryChoice = false;  // "Partial &Memory," and "E&ntire Memory"
    bool autoRun = false;       // "Aut&o Run", count, "times"
    bool timeInterval = false;  // caption and scroll bar
    bool saveIntoFile = false;  // "Save int&o file", its edit and "..."
    bool saveIntoFileEnabled = true;
    bool samplesLabel = true;
    bool samplesEdit = true;
    // Pixels the samples label and edit move down.
    int samplesShift = 0;
    bool runExerciser = false;
    bool abort = true;
};
SControls ControlsOf(const CCustomPrjTemplateInfo& info);

// The time-interval scale: 56 positions of microseconds.
inline constexpr int kTimeIntervalPositions = 56;
// The value of a position; a position outside 0 to 55 gives 0.
DWORD TimeIntervalValue(int position);
// The position of a value; a value not on the scale gives 0.
int TimeIntervalPosition(DWORD microseconds);
// "500 us", "1 msec", "1 Sec", "1 min" ...; "" outside the scale.
CString TimeIntervalLabel(int position);

inline constexpr DWORD kMinSamples = 10;
inline constexpr DWORD kPerformanceMaxSamples = 262144;
inline constexpr int kMinAutoRun = 1;
inline constexpr int kMaxAutoRun = 999999;
inline constexpr const char* kSamplesRefused = "Please enter an integer between 10 and ";
inline constexpr const char* kPreTriggerFormat = "Pre-Tri&gger ( %d %% )";
inline constexpr const char* kTimeIntervalCaption = "Ti&me Interval : ";
inline constexpr const char* kOutputFilter = "Sample Files (*.smp)|*.smp||";
inline constexpr const char* kPerformanceFilter = "Performance Analyzer Files (*.paf)|*.paf||";

// The largest sample count: 262144 for kind 1, else the board's sample
// memory in samples.
DWORD SampleCountMaximum(DWORD kind, DWORD memorySamples);
// Nothing when value lies in 10 to maximum, else the message.
std::optional<CString> CheckSampleCount(DWORD value, DWORD maximum);

// "Save int&o file": on sets options bit 4 and clears bit 5, off the
// opposite; the other bits stay.
void SetSaveIntoFile(CAnalPrjSettings& settings, bool on);

// Copy, Cut and Paste while a page is active: on the sequencer page
// always; on the USB 2 exerciser page Copy and Cut with a selection in its
// program, Paste with program data on the clipboard.
enum class EEdit
{
    Copy,
    Cut,
    Paste
};
bool EditCommandEnabled(std::optional<EPage> active, EEdit command, bool programSelection, bool programOnClipboard);

// How File > Print goes on the active page.
enum class EPrint
{
    Framework,  // the view's print flow, drawn by the page
    PageOwn,    // the page prints with its own dialog
    Nothing
};
EPrint PrintRouteOf(std::optional<EPage> active);

} // namespace customprj

// The run controls of a custom project's window and what each does to the
// project's settings. The view writes the members into its controls and
// hands each change here; every change marks the document modified.
class CCustomPrjForm
{
public:
    // The run's timers: 1 polls a capture, 7 and 8 a performance run.
    enum : int
    {
        TimerCapturePoll = 1,
        TimerPerformanceSample = 7,
        TimerPerformancePoll = 8
    };

    CCustomPrjForm(CCustomPrjData& data, std::function<void()> markModified);

    DWORD GetKind() const;
    const CCustomPrjTemplateInfo& GetTemplate() const;
    CAnalPrjSettings* GetSettings() const { return m_pSettings; }

    // The board's sample memory in samples (the kind-0 maximum).
    void SetMemorySize(DWORD samples) { m_dwMemorySize = samples; }
    DWORD GetMemorySize() const { return m_dwMemorySize; }
    // "E&ntire Memory (N Samples)".
    CString EntireMemoryText() const;
    // The decimal digits of the largest sample count.
    int SampleCountDigits() const;

    // Fills the members from the settings.
    void Load();

    // --- what the user does -------------------------------------------------------------
    void SetOutputFile(const CString& path);
    // A file chosen in the dialog: taken as chosen.
    void ChooseOutputFile(const CString& path);
    // Taken only while "Save int&o file" is on.
    void SetPerformanceOutput(const CString& path);
    void ChoosePerformanceOutput(const CString& path);
    void SetPreTrigger(int percent);
    void SetTimeIntervalPosition(int position);
    void SetAutoRun(bool on);
    // The count field lost the focus: true when the count is taken.
    bool LeaveAutoRunCount(long value);
    void SetEntireMemory(bool entire);
    // The samples field lost the focus: nothing when taken, else the message
    // (the setting stays). Kinds other than 0 and 1 take nothing.
    std::optional<CString> LeaveSampleCount(DWORD value);
    void SetRunExerciser(bool on);
    void SetSaveIntoFile(bool on);

    // --- the run's timers -----------------------------------------------------------------
    void TimerStarted(int id) { m_timers.insert(id); }
    void TimerStopped(int id) { m_timers.erase(id); }
    bool TimerRunning(int id) const { return m_timers.count(id) != 0; }
    // The window goes: a poll timer of its kind still running ends the
    // application's busy mark (kind 0 also hides the progress control).
    struct SCloseActions
    {
        bool endBusy = false;
        bool hideProgress = false;
    };
    SCloseActions Closing();

    // --- the members the controls show ------------------------------------------------------
    CString m_strOutputFile;
    CString m_strPreTriggerCaption;
    int m_nPreTrigger = 50;
    bool m_bAutoRun = false;
    bool m_bRunExerciser = false;
    int m_nAutoRunCount = 1;
    DWORD m_dwSamples = 100;
    bool m_bEntireMemory = false;
    int m_nTimeIntervalPosition = 0;
    CString m_strTimeIntervalCaption;
    CString m_strPerformanceOutput;
    bool m_bSaveIntoFile = false;

private:
    void modified()
    {
        if (m_markModified)
            m_markModified();
    }

    CCustomPrjData& m_data;
    CAnalPrjSettings* m_pSettings;
    std::function<void()> m_markModified;
    DWORD m_dwMemorySize = 0x40000;
    std::set<int> m_timers;
};
