// CCustomPerfRun: the performance run of a custom project whose template
// holds the easy performance option (component 7) or the advanced one
// (component 6), below its window. The easy option runs as an easy
// project's window does (CEasyPerfRun: the ready-made measurement into a
// report); the advanced option as an advanced project's window does
// (CPerfSamplingRun: its checks, charts and report). With the easy
// exerciser (component 3) the exerciser program is generated from the
// project's commands before each run, as for the custom captures
// (customrun::GenerateEasyProgram).
#pragma once

#include "platform/CString.h"

#include <memory>

class CAnalAdvPASettings;
class CAnalPASettings;
class CAnalyzerHardware;
class CEasyPerfRun;
class CPerfSamplingRun;
class CRunEngine;
class IPerfRunHost;

class CCustomPerfRun
{
public:
    // The easy option's run.
    CCustomPerfRun(CAnalPASettings& settings, bool easyExerciser, const CString& presetDir, CRunEngine& engine,
                   CAnalyzerHardware& hardware, IPerfRunHost& host);
    // The advanced option's run.
    CCustomPerfRun(CAnalAdvPASettings& settings, bool easyExerciser, CRunEngine& engine, CAnalyzerHardware& hardware,
                   IPerfRunHost& host);
    ~CCustomPerfRun();
    CCustomPerfRun(const CCustomPerfRun&) = delete;
    CCustomPerfRun& operator=(const CCustomPerfRun&) = delete;

    // The Run/Stop button.
    void OnRun();
    // One tick of the run's timer.
    void OnTimer();
    // The window goes: the timer stops and a run's busy mark is released.
    void Cancel();

    bool IsRunning() const;
    bool IsEasy() const { return m_easy != nullptr; }
    // The sampling of either option.
    CPerfSamplingRun& GetSampling();
    // The easy option's run (null for the advanced option).
    CEasyPerfRun* GetEasyRun() const { return m_easy.get(); }

private:
    std::unique_ptr<CEasyPerfRun> m_easy;
    std::unique_ptr<CPerfSamplingRun> m_advanced;
    bool m_bAskGenerated = true;
};
