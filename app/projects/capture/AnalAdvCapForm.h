// CAnalAdvCapForm: what the advanced capture project's window shows above
// its pages and what each of its controls does to the project's settings,
// without a window. The fields follow the easy window's rules
// (CAnalCapForm's limits and texts) with these differences: there is no
// analyzer choice, timing output file or Run Exerciser; the output file is
// the one of the project's output kind; the sample count marks the project
// when it is taken; the auto-run choice is the advanced settings' own.
#pragma once

#include "app/projects/capture/AnalCapForm.h"
#include "app/projects/AnalAdvCapSettings.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <optional>

class CAnalAdvCapForm
{
public:
    // The auto-run count field: decimal, at most 6 characters.
    static constexpr int kAutoRunCountChars = 6;

    CAnalAdvCapForm(CAnalAdvCapSettings& settings, std::function<void()> markModified);

    // The board's sample memory, in samples: the sample count's upper bound.
    void SetMemorySize(DWORD size) { m_dwMemorySize = size; }
    DWORD GetMemorySize() const { return m_dwMemorySize; }

    // Fills the members from the settings.
    void Load();

    bool IsEntireMemory() const { return m_settings.m_bWholeMemory == 1; }
    bool SampleCountEnabled() const { return !IsEntireMemory(); }
    bool AutoRunCountEnabled() const { return m_bAutoRun; }
    int GetPreTrigger() const { return static_cast<int>(m_settings.m_dwPreTrigger); }
    CString EntireMemoryText() const;
    int SampleCountDigits() const;

    // The output file field's text changed (the protocol sample file).
    void SetProtocolOutput(const CString& path);
    // A file chosen in the file dialog: taken as chosen.
    void ChooseProtocolOutputFile(const CString& path);
    void SetPreTrigger(int percent);
    void SetEntireMemory(bool entire);
    // Nothing when the value is taken (the project marked), else the
    // message the user is shown.
    std::optional<CString> LeaveSampleCount(DWORD value);
    // True when 1 to 999999 was taken.
    bool LeaveAutoRunCount(long value);
    void SetAutoRun(bool on);
    void MemorySizeChanged(DWORD size);

    CString m_strProtocolOutput;
    CString m_strPreTriggerCaption;
    DWORD m_dwSampleCount = 0;
    int m_nAutoRunCount = 0;
    bool m_bAutoRun = false;

private:
    void modified()
    {
        if (m_markModified)
            m_markModified();
    }

    CAnalAdvCapSettings& m_settings;
    std::function<void()> m_markModified;
    DWORD m_dwMemorySize = 0x40000;
};
