// CAnalCapForm: what the easy capture project's window shows at its top and
// what each of its controls does to the project's settings, without a
// window. The shell's form view holds one, writes its members into the
// controls and hands it each change the user makes.
//
// Every change but the sample count marks the document modified (through
// the function handed in); the sample count is taken silently, as the run
// reads it anyway.
#pragma once

#include "app/projects/capture/AnalCapSettings.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <optional>

class CAnalCapForm
{
public:
    // Analyzer choice (the radio group's value).
    enum : int
    {
        analyzerProtocol = 0,
        analyzerTiming = 1,
        analyzerBoth = 2
    };

    static constexpr DWORD kMinSampleCount = 10;
    static constexpr int kMinAutoRunCount = 1;
    static constexpr int kMaxAutoRunCount = 999999;
    // The count field's own range reaches one more.
    static constexpr int kMaxAutoRunField = 1000000;
    static constexpr int kMinPreTrigger = 1;
    static constexpr int kMaxPreTrigger = 99;
    static constexpr int kPreTriggerPage = 10;
    static constexpr const char* kSampleCountRefused = "Please enter an integer between 10 and ";
    static constexpr const char* kPreTriggerFormat = "Pre-Tri&gger ( %d %% )";
    static constexpr const char* kEntireMemory = "E&ntire Memory";

    CAnalCapForm(CAnalCapSettings& settings, std::function<void()> markModified);

    // The board's sample memory, in samples: the sample count's upper bound.
    void SetMemorySize(DWORD size) { m_dwMemorySize = size; }
    DWORD GetMemorySize() const { return m_dwMemorySize; }

    // Fills the members from the settings (turning the protocol analyzer on
    // when neither analyzer is).
    void Load();
    // The analyzer radio value from the settings.
    void UpdateAnalyzerChoice();

    // --- what the controls show -------------------------------------------------------

    bool ProtocolOutputEnabled() const { return m_settings.m_bProtocolAnalyzer != 0; }
    bool TimingOutputEnabled() const { return m_settings.m_bTimingAnalyzer != 0; }
    bool IsEntireMemory() const { return m_settings.m_bWholeMemory == 1; }
    bool SampleCountEnabled() const { return !IsEntireMemory(); }
    bool AutoRunCountEnabled() const { return m_bAutoRun; }
    int GetPreTrigger() const { return static_cast<int>(m_settings.m_dwPreTrigger); }
    // "E&ntire Memory (N Samples)" of the memory size.
    CString EntireMemoryText() const;
    // How many characters the sample count field takes: the memory size's
    // decimal digits.
    int SampleCountDigits() const;
    static CString PreTriggerCaption(int percent);

    // --- what the user does -------------------------------------------------------------

    // One of the three analyzer radio buttons. Both analyzers clear the
    // settings' non-standard clock.
    void ChooseAnalyzers(int choice);
    // The output file fields' text changed.
    void SetProtocolOutput(const CString& path);
    void SetTimingOutput(const CString& path);
    // An output file chosen in the file dialog: taken as chosen.
    void ChooseProtocolOutputFile(const CString& path);
    void ChooseTimingOutputFile(const CString& path);
    // The pre-trigger bar moved to a position (kept within 1 to 99).
    void SetPreTrigger(int percent);
    // Partial memory (false) or entire memory (true).
    void SetEntireMemory(bool entire);
    // The sample count field lost the focus holding value: nothing when it
    // is taken, else the message the user is shown (the value stays out).
    std::optional<CString> LeaveSampleCount(DWORD value);
    // The auto-run count field lost the focus holding value: true when it
    // is taken.
    bool LeaveAutoRunCount(int value);
    void SetRunExerciser(bool on);
    void SetAutoRun(bool on);
    // The board's memory size changed: the sample count is read again.
    void MemorySizeChanged(DWORD size);

    // --- the members the controls show ------------------------------------------------

    CString m_strProtocolOutput;
    CString m_strPreTriggerCaption;
    DWORD m_dwSampleCount = 0;
    bool m_bRunExerciser = false;
    int m_nAutoRunCount = 0;
    bool m_bAutoRun = false;
    int m_nAnalyzer = analyzerProtocol;
    CString m_strTimingOutput;

private:
    void modified()
    {
        if (m_markModified)
            m_markModified();
    }

    CAnalCapSettings& m_settings;
    std::function<void()> m_markModified;
    DWORD m_dwMemorySize = 0x40000;
};
