/*
 * Routes one set of run controls to either an easy performance run or a plain sampling run. Each
 * constructor fills exactly one of the two pointers, and the other methods choose by whether
 * m_easy is set. Run goes to the chosen object itself, while timer ticks and cancelling go
 * straight to its sampling.
 */
#include "app/projects/capture/CustomPerfRun.h"

#include "app/projects/capture/AnalAdvPASettings.h"
#include "app/projects/capture/AnalPASettings.h"
#include "app/projects/capture/CustomCaptureRun.h"
#include "app/projects/capture/EasyCaptureRun.h"
#include "app/projects/capture/EasyPerfRun.h"
#include "app/projects/capture/PerfSamplingRun.h"

CCustomPerfRun::CCustomPerfRun(CAnalPASettings& settings, bool easyExerciser, const CString& presetDir,
                               CRunEngine& engine, CAnalyzerHardware& hardware, IPerfRunHost& host)
    : m_easy(std::make_unique<CEasyPerfRun>(settings, presetDir, engine, hardware, host,
                                            easyperf::SKind{true, easyExerciser}))
{
}

CCustomPerfRun::CCustomPerfRun(CAnalAdvPASettings& settings, bool easyExerciser, CRunEngine& engine,
                               CAnalyzerHardware& hardware, IPerfRunHost& host)
    : m_advanced(std::make_unique<CPerfSamplingRun>(settings, engine, hardware, host))
{
    // The easy option receives this flag through its SKind instead; here the generation is added
    // as a preparation step of the sampling run.
    if (!easyExerciser)
        return;
    // The program is generated into the project's settings (the run copies
    // them); a program that no state starts is asked about once.
    m_advanced->SetExerciserPreparation([this, &settings, &host] {
        const bool generated = customrun::GenerateEasyProgram(settings, settings.m_ExrCommandList);
        if (m_bAskGenerated && settings.NeedsStartExerciser()) {
            if (host.AskOkCancel(easyrun::kTextExerciserQuestion))
                return false;
            m_bAskGenerated = false;
        }
        return generated;
    });
}

// Defined here because the header only forward-declares the two run classes, and unique_ptr needs
// their complete types to delete them.
CCustomPerfRun::~CCustomPerfRun() = default;

void CCustomPerfRun::OnRun()
{
    if (m_easy)
        m_easy->OnRun();
    else
        m_advanced->OnRun();
}

void CCustomPerfRun::OnTimer()
{
    GetSampling().OnTimer();
}

void CCustomPerfRun::Cancel()
{
    GetSampling().Cancel();
}

bool CCustomPerfRun::IsRunning() const
{
    return m_easy ? m_easy->IsRunning() : m_advanced->IsRunning();
}

CPerfSamplingRun& CCustomPerfRun::GetSampling()
{
    return m_easy ? m_easy->GetSampling() : *m_advanced;
}
