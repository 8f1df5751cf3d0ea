/*
 * Moves values between the capture settings and the members a window displays. Load fills the
 * members. The Set and Leave methods go the other way, writing an accepted edit to the settings,
 * updating the display member where one exists, and then calling the modified callback. The
 * settings are held by reference, so they must outlive the form.
 */
#include "app/projects/capture/AnalAdvCapForm.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

CAnalAdvCapForm::CAnalAdvCapForm(CAnalAdvCapSettings& settings, std::function<void()> markModified)
    : m_settings(settings), m_markModified(std::move(markModified))
{
}

void CAnalAdvCapForm::Load()
{
    // Loading never calls modified(), so showing a project does not mark it changed.
    m_strPreTriggerCaption = CAnalCapForm::PreTriggerCaption(GetPreTrigger());
    m_strProtocolOutput = m_settings.GetOutputFilePath(m_settings.GetOptions());
    m_dwSampleCount = m_settings.m_dwSampleCount;
    m_nAutoRunCount = static_cast<int>(m_settings.m_nAutoRunCount);
    m_bAutoRun = m_settings.m_bAutoRun != 0;
}

CString CAnalAdvCapForm::EntireMemoryText() const
{
    char text[64];
    std::snprintf(text, sizeof text, "%s (%u Samples)", CAnalCapForm::kEntireMemory,
                  static_cast<unsigned>(m_dwMemorySize));
    return CString(text);
}

int CAnalAdvCapForm::SampleCountDigits() const
{
    // The default memory size 0x40000 is 262144, which gives 6 digits.
    return static_cast<int>(std::to_string(m_dwMemorySize).size());
}

void CAnalAdvCapForm::SetProtocolOutput(const CString& path)
{
    m_strProtocolOutput = path;
    m_settings.m_strSampleOutput = path;
    modified();
}

void CAnalAdvCapForm::ChooseProtocolOutputFile(const CString& path)
{
    // Kept as chosen: names differing in case are different files here.
    SetProtocolOutput(path);
}

void CAnalAdvCapForm::SetPreTrigger(int percent)
{
    // Clamping comes first so that the caption and the stored value agree: 0 becomes 1 and 150
    // becomes 99.
    percent = std::clamp(percent, CAnalCapForm::kMinPreTrigger, CAnalCapForm::kMaxPreTrigger);
    m_strPreTriggerCaption = CAnalCapForm::PreTriggerCaption(percent);
    m_settings.m_dwPreTrigger = static_cast<DWORD>(percent);
    modified();
}

void CAnalAdvCapForm::SetEntireMemory(bool entire)
{
    m_settings.m_bWholeMemory = entire ? 1 : 0;
    modified();
}

std::optional<CString> CAnalAdvCapForm::LeaveSampleCount(DWORD value)
{
    // Both bounds are inclusive. With the default memory size, 5 returns the message ending in "10
    // and 262144" and changes neither copy.
    if (value >= CAnalCapForm::kMinSampleCount && value <= m_dwMemorySize) {
        m_dwSampleCount = value;
        m_settings.m_dwSampleCount = value;
        modified();
        return std::nullopt;
    }
    return CString((std::string(CAnalCapForm::kSampleCountRefused) + std::to_string(m_dwMemorySize)).c_str());
}

bool CAnalAdvCapForm::LeaveAutoRunCount(long value)
{
    // The range is tested on the long, before the narrowing cast below. A refused value leaves
    // member and settings as they were.
    if (value < CAnalCapForm::kMinAutoRunCount || value > CAnalCapForm::kMaxAutoRunCount)
        return false;
    m_nAutoRunCount = static_cast<int>(value);
    m_settings.m_nAutoRunCount = static_cast<DWORD>(value);
    modified();
    return true;
}

void CAnalAdvCapForm::SetAutoRun(bool on)
{
    m_bAutoRun = on;
    m_settings.m_bAutoRun = on ? 1 : 0;
    modified();
}

void CAnalAdvCapForm::MemorySizeChanged(DWORD size)
{
    m_dwMemorySize = size;
    Load();
}
