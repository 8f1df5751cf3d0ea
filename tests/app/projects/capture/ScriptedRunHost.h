// A host of the capture run flows for tests: window timers on a clock the
// test moves, a scripted board and engine, and a record of what the flow
// asked of the window, the frame and the engine.
#pragma once

#include "app/projects/capture/EasyCaptureRun.h"
#include "app/hardware/CapturePatternSettings.h"
#include "app/hardware/CurrentChip.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/sequencer/Sequencer.h"

#include <map>
#include <string>
#include <vector>

namespace runtest {

// Window timers on a clock the test moves: a timer fires every period
// until it is killed. Run: the flow whose OnTimer the timers call.
template <class Run>
class BasicScriptedRunHost : public virtual IEasyRunHost
{
public:
    // --- the clock
    long now = 0;
    std::map<int, std::pair<long, int>> timers;  // id -> (due, period)
    Run* run = nullptr;

    void SetTimer(int id, int ms) override { timers[id] = {now + ms, ms}; }
    void KillTimer(int id) override { timers.erase(id); }
    // Moves the clock by ms, firing the timers that fall due on the way.
    void Advance(long ms)
    {
        const long end = now + ms;
        for (;;) {
            int next = -1;
            long due = end + 1;
            for (const auto& [id, t] : timers)
                if (t.first < due) {
                    due = t.first;
                    next = id;
                }
            if (next < 0)
                break;
            now = due;
            timers[next].first += timers[next].second;
            run->OnTimer(next);
        }
        now = end;
    }

    // --- the script of the board and the engine
    int pollsUntilComplete = 3;
    int polls = 0;
    bool present = true;
    bool simulation = false;
    bool startResult = true;
    int resultCode = 0;
    int timingStatus = 0;
    bool extractResult = true;
    // Whether the demonstration is stored as the run's file.
    bool demoResult = true;
    bool answerOk = false;
    int busy = 0;
    bool locked = false;
    bool keepOutputOpen = false;
    // How many closes of the template's traces find one still being saved.
    int savingTraceCloses = 0;
    int boardType = 2;

    // --- what the flow did
    std::vector<std::string> log;
    std::vector<std::string> messages;
    std::vector<std::string> opened;
    std::string buttonText = "&Run";
    bool abortEnabled = false;
    bool waitCursor = false;
    bool progressShown = false;
    int tempWrites = 0;
    int sequencerStates = 0;
    int templateCloses = 0;
    int notices = 0;
    CAnalPrjSettings* attached = nullptr;
    CCapturePatternSettings description;
    CDataTriggerRecord dataTrigger;

    void SetRequiredHardwareMode(int mode) override { log.push_back("mode " + std::to_string(mode)); }
    void LockOperation() override { locked = true; }
    bool IsOperationLocked() const override { return locked; }
    int GetBusyCount() const override { return busy; }
    void BeginBusy() override { ++busy; }
    void EndBusy() override
    {
        if (busy > 0)
            --busy;
        locked = false;
    }
    void ShowMessage(const CString& text) override { messages.emplace_back(text.c_str()); }
    bool AskOkCancel(const CString& text) override
    {
        messages.emplace_back(text.c_str());
        return answerOk;
    }
    void ClearUsbDeviceOpen() override { log.push_back("usb closed"); }
    void SetRunButtonText(const char* text) override { buttonText = text; }
    void EnableRunButton(bool) override {}
    void EnableAbort(bool on) override { abortEnabled = on; }
    void ShowTriggerPage() override { log.push_back("trigger page"); }
    void StoreTriggerPageFields() override {}
    void TakeControls() override {}
    void SetWaitCursor(bool on) override { waitCursor = on; }
    void ShowProgress(const char* text) override
    {
        progressShown = true;
        log.push_back(std::string("progress ") + text);
    }
    void StepProgress() override {}
    void HideProgress() override { progressShown = false; }
    bool CloseOutputFile(const CString& path, bool) override
    {
        log.push_back(std::string("close ") + path.c_str());
        return !keepOutputOpen;
    }
    bool CloseTemplateDocuments(bool) override
    {
        ++templateCloses;
        if (savingTraceCloses > 0) {
            --savingTraceCloses;
            return false;
        }
        return true;
    }
    bool OpenCaptureDocument(const CString& path, bool save) override
    {
        opened.push_back(std::string(path.c_str()) + (save ? " saved" : ""));
        return true;
    }
    void MinimiseChildren() override {}
    void MaximiseActiveChild() override {}
    void TileHorizontally() override {}
    void ShowSimulationNotice() override { ++notices; }
    void YieldToPendingEvents() override {}
    bool IsSimulationMode() const override { return simulation; }
    bool IsHardwarePresent() override { return present; }
    easyrun::SBoardFacts GetBoardFacts() override { return {0x40000, boardType}; }
    CCapturePatternSettings& CaptureDescription() override { return description; }
    CDataTriggerRecord& DataTrigger() override { return dataTrigger; }
    bool WriteTempProject(CAnalAdvCapDoc& project) override
    {
        ++tempWrites;
        sequencerStates = project.GetSettings().m_sequencer.GetStateCount();
        return true;
    }
    void AttachSettings(CAnalPrjSettings* settings) override { attached = settings; }
    bool StartEngine() override
    {
        polls = 0;
        log.push_back("start");
        return startResult;
    }
    int GetEngineResultCode() const override { return resultCode; }
    int GetTimingStatus() override { return timingStatus; }
    bool IsProtocolCaptureComplete() override { return ++polls >= pollsUntilComplete; }
    void StopEngine() override { log.push_back("stop"); }
    void StopTimingCapture() override {}
    bool ExtractSample() override
    {
        log.push_back("extract");
        return extractResult;
    }
    bool SaveTimingSample() override { return false; }
    bool OpenSimulatedSample() override
    {
        opened.emplace_back("demo");
        return demoResult;
    }
    bool OpenSimulatedTiming() override { return false; }
};

using ScriptedRunHost = BasicScriptedRunHost<CEasyCaptureRun>;

} // namespace runtest
