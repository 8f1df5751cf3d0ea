// CEasyCaptureRun: the run flow of an easy capture project, below its
// window. Run translates the project into a temporary advanced project
// ("CD&TTemp.acp"), starts the capture and polls it on timers; a finished
// capture becomes a sample file and an open trace; an auto-run series
// starts its next capture after a pause. Stop ends the series after the
// capture that runs (it is opened); Abort ends it without opening anything.
//
// States: idle, capturing (timer 1 polls every 100 ms), extracting (timer 6
// turns the capture into documents), between runs (timer 2 starts the next
// capture). In simulation mode timer 3 shows the simulation notice.
//
// Everything outside the flow (the window's controls, the application's
// busy count and operation lock, the run engine, the board, the frame's
// documents and the timers) goes through IEasyRunHost, so the flow runs on
// a test clock without a display.
#pragma once

#include "app/hardware/CapturePatternSettings.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <optional>

class CAnalAdvCapDoc;
class CAnalCapSettings;
class CAnalPrjSettings;
class CDataTriggerRecord;

namespace easyrun
{
enum TimerId : int
{
    TimerPoll = 1,
    TimerNextRun = 2,
    TimerSimulationNotice = 3,
    TimerDocuments = 6
};
inline constexpr int kPollMs = 100;
inline constexpr int kNextRunMs = 500;
// How often a series' next capture tries again while a trace it must close
// is still being saved.
inline constexpr int kSaveWaitMs = 100;
inline constexpr int kNoticeMs = 800;
inline constexpr int kNoticeTimingOnlyMs = 500;
inline constexpr int kDocumentsMs = 200;
inline constexpr int kNoticeShownMs = 1500;

inline constexpr const char* kRunText = "&Run";
inline constexpr const char* kStopText = "&Stop";
inline constexpr const char* kTextSe1 = "Ostrelva can not trig on SE1 in high speed.";
inline constexpr const char* kTextVBus = "Please enter value between 0.1 and 7.5 for VBus measurement value.";
inline constexpr const char* kTextCurrentFormat =
    "Please enter value between %.2f and %.2f for Operating Current value.";
inline constexpr const char* kTextHardwareNotFound = "Hardware not found.";
inline constexpr const char* kTextExerciserQuestion = "Select Run Exerciser to enable exercising ";
inline constexpr const char* kTextSampling = "Sampling in progress...  <STOP> to see captured data.";
inline constexpr const char* kTextSimulation =
    "The simulation mode shows pre-captured data and does not necessarily indicate current selections.";
inline constexpr const char* kTextExtractionFailed =
    "The capture could not be written to its sample file. The auto run series ends here.";

enum class State
{
    Idle,
    Capturing,
    Extracting,
    BetweenRuns
};

// The board facts the capture description reads.
struct SBoardFacts
{
    int memorySize = 0;
    int boardType = 2;
};

// Whether a timing trigger can be set: it cannot trigger on SE1 (both
// high-speed D+ and D- patterns '1' at one position) at high or auto speed.
bool IsTimingTriggerValid(const CAnalPrjSettings& settings);
// The check of a VBus (29) or operating-current (30) trigger's level; the
// message when it is out of range.
std::optional<CString> CheckTriggerLevel(const CAnalCapSettings& settings);
// The easy trigger's name for a trigger type code; null when it has none.
const char* TriggerName(int code);
// Resets and fills the capture description from the settings.
void FillCaptureDescription(CCapturePatternSettings& description, const CAnalCapSettings& settings,
                            const SBoardFacts& board);
// Resets and fills the capture description from the common project
// settings, with the exerciser speed code and the trigger event's text
// (nothing written for an empty one) that the project kind gives.
void FillCommonDescription(CCapturePatternSettings& description, const CAnalPrjSettings& settings,
                           const SBoardFacts& board, int exerciserSpeed, const CString& triggerEvent);
// The name of a capture event code: 130 "Every_Event", 131 "Every_Packet",
// 132 "NONE", and the bus events (64 + their number); null for others.
const char* CaptureEventName(int code);
// Resets and fills the data-trigger record (trigger code 31).
void FillDataTrigger(CDataTriggerRecord& record, const CAnalCapSettings& settings);
// Sets what the trigger has the board measure: VBus (29), the operating
// current (30), or a data pattern through the current chip (the record
// then filled as above).
void SetTriggerMeasurement(CAnalCapSettings& settings, CDataTriggerRecord& dataTrigger);
// An output name split at the last '.' of its file name (the part after it
// empty without one), and the name of run n of a series: before + n + "." +
// after.
struct SNameParts
{
    CString before;
    CString after;
};
SNameParts SplitOutputName(const CString& path);
CString NumberedName(const SNameParts& parts, int run);

// Where the description's members lie in the record's arrays.
namespace description
{
// Texts.
inline constexpr int kTriggerName = CCapturePatternSettings::TextIndex(14);
inline constexpr int kMemorySize = CCapturePatternSettings::TextIndex(15);
inline constexpr int kPreTrigger = CCapturePatternSettings::TextIndex(16);
inline constexpr int kAnalyzers = CCapturePatternSettings::TextIndex(17);
inline constexpr int kAnalyzerSpeed = CCapturePatternSettings::TextIndex(18);
inline constexpr int kTimingRate = CCapturePatternSettings::TextIndex(19);
inline constexpr int kTriggerEvent = CCapturePatternSettings::TextIndex(20);
inline constexpr int kExternalTrigger = CCapturePatternSettings::TextIndex(21);
inline constexpr int kExerciserLoop = CCapturePatternSettings::TextIndex(22);
inline constexpr int kExerciserSpeed = CCapturePatternSettings::TextIndex(23);
inline constexpr int kSampleCount = CCapturePatternSettings::TextIndex(32);
// Values.
inline constexpr int kStartsExerciser = CCapturePatternSettings::ValueIndex(26);
inline constexpr int kExternalClock = CCapturePatternSettings::ValueIndex(27);
inline constexpr int kSecondPort = CCapturePatternSettings::ValueIndex(28);
inline constexpr int kHighSpeedTestMode = CCapturePatternSettings::ValueIndex(29);
inline constexpr int kKeepAliveAtEnd = CCapturePatternSettings::ValueIndex(30);
} // namespace description
} // namespace easyrun

class IEasyRunHost
{
public:
    // --- timers of the window
    virtual void SetTimer(int id, int ms) = 0;
    virtual void KillTimer(int id) = 0;

    // --- the application
    virtual void SetRequiredHardwareMode(int mode) = 0;
    virtual void LockOperation() = 0;
    virtual bool IsOperationLocked() const = 0;
    virtual int GetBusyCount() const = 0;
    virtual void BeginBusy() = 0;
    // Releases the busy count and the operation lock.
    virtual void EndBusy() = 0;
    virtual void ShowMessage(const CString& text) = 0;
    // OK and Cancel; true for OK.
    virtual bool AskOkCancel(const CString& text) = 0;
    virtual void ClearUsbDeviceOpen() = 0;

    // --- the window
    virtual void SetRunButtonText(const char* text) = 0;
    virtual void EnableRunButton(bool on) = 0;
    virtual void EnableAbort(bool on) = 0;
    virtual void ShowTriggerPage() = 0;
    // The trigger page's entry fields into the settings.
    virtual void StoreTriggerPageFields() = 0;
    // The view's members from its controls (output files, auto run).
    virtual void TakeControls() = 0;
    virtual void SetWaitCursor(bool on) = 0;
    virtual void ShowProgress(const char* text) = 0;
    virtual void StepProgress() = 0;
    virtual void HideProgress() = 0;

    // --- the frame's documents
    // Closes an open trace of the output file, asking to save it; false
    // when the user kept it.
    virtual bool CloseOutputFile(const CString& path, bool timing) = 0;
    // Closes every open trace of the protocol (or timing) template; false
    // when one stays open because its file is being saved (the save has
    // not ended yet: the caller tries again later).
    virtual bool CloseTemplateDocuments(bool timing) = 0;
    // Opens the written sample file as a new trace window: the engine
    // serves its pages, the run's id goes to the document; with save, the
    // document is saved under its name again. False when it did not open.
    virtual bool OpenCaptureDocument(const CString& path, bool save) = 0;
    virtual void MinimiseChildren() = 0;
    virtual void MaximiseActiveChild() = 0;
    virtual void TileHorizontally() = 0;
    // The simulation notice popup for kNoticeShownMs.
    virtual void ShowSimulationNotice() = 0;
    // Lets events that wait be handled (one pass).
    virtual void YieldToPendingEvents() = 0;

    // --- the board and the run engine
    virtual bool IsSimulationMode() const = 0;
    virtual bool IsHardwarePresent() = 0;
    virtual easyrun::SBoardFacts GetBoardFacts() = 0;
    virtual CCapturePatternSettings& CaptureDescription() = 0;
    virtual CDataTriggerRecord& DataTrigger() = 0;
    // Writes the temporary project "CD&TTemp.acp"; false (the error shown)
    // when it cannot be written.
    virtual bool WriteTempProject(CAnalAdvCapDoc& project) = 0;
    virtual void AttachSettings(CAnalPrjSettings* settings) = 0;
    // CRunEngine::Run; its result code when it failed (1: it has told the
    // user).
    virtual bool StartEngine() = 0;
    virtual int GetEngineResultCode() const { return 0; }
    // -1 failure, 0 done, 1 capturing.
    virtual int GetTimingStatus() = 0;
    virtual bool IsProtocolCaptureComplete() = 0;
    virtual void StopEngine() = 0;
    virtual void StopTimingCapture() = 0;
    virtual bool ExtractSample() = 0;
    virtual bool SaveTimingSample() = 0;
    // Simulation: the next demonstration stored as the run's sample file
    // and open; false when it could not be stored (the user has been told,
    // and no demonstration is left open), which ends the run.
    virtual bool OpenSimulatedSample() = 0;
    virtual bool OpenSimulatedTiming() = 0;

protected:
    ~IEasyRunHost() = default;
};

class CEasyCaptureRun
{
public:
    CEasyCaptureRun(CAnalCapSettings& settings, IEasyRunHost& host);
    virtual ~CEasyCaptureRun();
    CEasyCaptureRun(const CEasyCaptureRun&) = delete;
    CEasyCaptureRun& operator=(const CEasyCaptureRun&) = delete;

    // The Run button (Run and Stop) and Run > Stop.
    void OnRun();
    // The Abort button.
    void OnAbort();
    void OnTimer(int id);
    // The window goes: a capture that runs is stopped on the board and the
    // busy count released; nothing is opened and no further run starts.
    void Cancel();

    easyrun::State GetState() const { return m_state; }
    int GetTotalRuns() const { return m_nTotalRuns; }
    int GetRemainingRuns() const { return m_nRemainingRuns; }
    bool IsAborted() const { return m_bAbort; }
    // The run's temporary project (its settings are the run settings).
    CAnalAdvCapDoc& GetTempProject() { return *m_pTemp; }
    CAnalPrjSettings& GetRunSettings();

protected:
    // For the runs of other project kinds: the project's settings, whose
    // output names a series numbers.
    CEasyCaptureRun(CAnalPrjSettings& project, IEasyRunHost& host);

    // The checks and the run settings before the first capture of a run,
    // ending with the run settings attached to the engine; false: no run.
    virtual bool prepareRun();
    virtual bool isAutoRun() const;
    virtual int autoRunCount() const;
    virtual int requiredHardwareMode() const { return 1; }
    // Whether the run settings are attached again when a capture ends.
    virtual bool attachAgainAfterCapture() const { return true; }
    // Whether a failed timing analyzer stops the board and ends the series.
    virtual bool stopsBoardOnTimingFailure() const { return false; }
    // Whether the simulation notice after a simulated timing capture waits
    // the timing-only delay with the protocol analyzer too.
    virtual bool timingNoticeWithProtocol() const { return false; }
    // Opens the trace of a written sample file (not in simulation).
    virtual void openCapture(const CString& path);
    // A fresh temporary project for the next run; its settings are the run
    // settings.
    CAnalPrjSettings& newRunSettings();

    CAnalPrjSettings& m_project;
    IEasyRunHost& m_host;

private:
    bool checkExerciserStart();
    void startCapture();
    void poll();
    void makeDocuments();
    void finishDocuments();
    void toIdle();

    // The easy project's settings; null for other kinds.
    CAnalCapSettings* m_pSettings = nullptr;
    std::unique_ptr<CAnalAdvCapDoc> m_pTemp;
    easyrun::SNameParts m_protocolName;
    easyrun::SNameParts m_timingName;
    easyrun::State m_state = easyrun::State::Idle;
    int m_nTotalRuns = 1;
    int m_nRemainingRuns = 0;
    bool m_bAbort = false;
    bool m_bAskExerciser = true;
    bool m_bRunning = false;
};
