/*
 * Mediates between the easy capture settings and the values its window displays. Load pulls
 * settings into the members, while the user actions push changes back and, apart from the sample
 * count, call the modified callback. The analyzer choice is held in the settings as two flags and
 * shown as one radio value, which UpdateAnalyzerChoice derives again after a change. The settings
 * are referenced, not owned, and must outlive the form.
 */
#include "app/projects/capture/AnalCapForm.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

CAnalCapForm::CAnalCapForm(CAnalCapSettings& settings, std::function<void()> markModified)
    : m_settings(settings), m_markModified(std::move(markModified))
{
}

void CAnalCapForm::Load()
{
    // This repair goes into the settings without calling modified(). It must precede
    // UpdateAnalyzerChoice, so that the radio value and the protocol flag agree.
    if (!m_settings.m_bProtocolAnalyzer && !m_settings.m_bTimingAnalyzer)
        m_settings.m_bProtocolAnalyzer = 1;
    // Only the shown text: the settings take it when the field reports it.
    m_strTimingOutput = m_settings.GetTimingFilePath();
    UpdateAnalyzerChoice();
    m_strPreTriggerCaption = PreTriggerCaption(GetPreTrigger());
    m_strProtocolOutput = m_settings.GetOutputFilePath(m_settings.GetOptions());
    m_dwSampleCount = m_settings.m_dwSampleCount;
    m_nAutoRunCount = static_cast<int>(m_settings.m_nAutoRunCount);
    m_bAutoRun = m_settings.m_bAutoRun != 0;
    m_bRunExerciser = m_settings.m_bRunExerciser != 0;
}

void CAnalCapForm::UpdateAnalyzerChoice()
{
    // Both flags are tested first, because the timing branch alone would also match when both are
    // set.
    if (m_settings.m_bProtocolAnalyzer && m_settings.m_bTimingAnalyzer)
        m_nAnalyzer = analyzerBoth;
    else if (m_settings.m_bTimingAnalyzer)
        m_nAnalyzer = analyzerTiming;
    else
        m_nAnalyzer = analyzerProtocol;
}

CString CAnalCapForm::EntireMemoryText() const
{
    char text[64];
    // The largest 32-bit size has ten digits, so the text stays well inside the 64 characters.
    std::snprintf(text, sizeof text, "%s (%u Samples)", kEntireMemory, static_cast<unsigned>(m_dwMemorySize));
    return CString(text);
}

int CAnalCapForm::SampleCountDigits() const
{
    return static_cast<int>(std::to_string(m_dwMemorySize).size());
}

CString CAnalCapForm::PreTriggerCaption(int percent)
{
    char text[64];
    // A percent of 50 gives "Pre-Tri&gger ( 50 % )"; the doubled percent sign in the format prints
    // one.
    std::snprintf(text, sizeof text, kPreTriggerFormat, percent);
    return CString(text);
}

void CAnalCapForm::ChooseAnalyzers(int choice)
{
    // Each flag is cleared only by the opposite single choice: protocol gives 1 and 0, timing
    // gives 0 and 1, both gives 1 and 1.
    m_settings.m_bProtocolAnalyzer = choice != analyzerTiming ? 1 : 0;
    m_settings.m_bTimingAnalyzer = choice != analyzerProtocol ? 1 : 0;
    if (choice == analyzerBoth)
        m_settings.m_bExternalClock = 0;
    // The callback runs once the settings are complete, but before the display members are
    // refreshed by the two calls below.
    modified();
    UpdateAnalyzerChoice();
    Load();
}

void CAnalCapForm::SetProtocolOutput(const CString& path)
{
    m_strProtocolOutput = path;
    m_settings.m_strSampleOutput = path;
    modified();
}

void CAnalCapForm::SetTimingOutput(const CString& path)
{
    m_strTimingOutput = path;
    m_settings.m_strTimingOutput = path;
    modified();
}

void CAnalCapForm::ChooseProtocolOutputFile(const CString& path)
{
    // Kept as chosen: names differing in case are different files here.
    SetProtocolOutput(path);
}

void CAnalCapForm::ChooseTimingOutputFile(const CString& path)
{
    SetTimingOutput(path);
}

void CAnalCapForm::SetPreTrigger(int percent)
{
    // The limited value is used for caption and settings alike, so a position of 0 shows and
    // stores 1.
    percent = std::clamp(percent, kMinPreTrigger, kMaxPreTrigger);
    m_strPreTriggerCaption = PreTriggerCaption(percent);
    m_settings.m_dwPreTrigger = static_cast<DWORD>(percent);
    modified();
}

void CAnalCapForm::SetEntireMemory(bool entire)
{
    m_settings.m_bWholeMemory = entire ? 1 : 0;
    modified();
}

std::optional<CString> CAnalCapForm::LeaveSampleCount(DWORD value)
{
    // A refused value reaches neither the member nor the settings, so the last accepted count
    // survives.
    if (value >= kMinSampleCount && value <= m_dwMemorySize) {
        m_dwSampleCount = value;
        m_settings.m_dwSampleCount = value;
        return std::nullopt;
    }
    return CString((std::string(kSampleCountRefused) + std::to_string(m_dwMemorySize)).c_str());
}

bool CAnalCapForm::LeaveAutoRunCount(int value)
{
    // The field itself can hold 1000000, which is refused here because the largest accepted count
    // is 999999.
    if (value < kMinAutoRunCount || value > kMaxAutoRunCount)
        return false;
    m_nAutoRunCount = value;
    m_settings.m_nAutoRunCount = static_cast<DWORD>(value);
    modified();
    return true;
}

void CAnalCapForm::SetRunExerciser(bool on)
{
    m_bRunExerciser = on;
    m_settings.m_bRunExerciser = on ? 1 : 0;
    modified();
}

void CAnalCapForm::SetAutoRun(bool on)
{
    m_bAutoRun = on;
    m_settings.m_bAutoRun = on ? 1 : 0;
    modified();
}

void CAnalCapForm::MemorySizeChanged(DWORD size)
{
    m_dwMemorySize = size;
    m_dwSampleCount = m_settings.m_dwSampleCount;
    // The reload replaces every displayed member with the settings' value, including text not yet
    // handed to the form.
    Load();
}
