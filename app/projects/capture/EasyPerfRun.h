// CEasyPerfRun: the run of an easy performance-analyzer project, below its
// window. An easy project names one ready-made measurement; Run loads the
// matching ready-made advanced project (a preset .app of the easy
// performance folder) into a holder of its own, puts the easy project's
// choices into it (data blocks, speed, exerciser program, time interval)
// and runs it through CPerfSamplingRun, shown in a report of its
// expressions only. Each Run reloads the preset; the easy project itself
// is never changed by a run.
//
// A custom project with the easy performance option runs the same way,
// with its own exerciser rules: the easy exerciser's program generated
// into the preset, or else only the start-exerciser question; it has no
// show-report choice and no "Run Exerciser".
//
// The preset folder is given by the creator; the board, the run engine and
// the program's side (IPerfRunHost) as for the advanced run.
#pragma once

#include "app/projects/capture/AnalAdvPASettings.h"
#include "app/projects/capture/PerfSamplingRun.h"
#include "platform/CString.h"

#include <memory>

class CAnalPASettings;

namespace easyperf
{
inline constexpr const char* kTextNothingToReport = "Nothing to report";

// Whose run it is: an easy project's window, or a custom project with the
// easy performance option (with or without the easy exerciser).
struct SKind
{
    bool customProject = false;
    bool easyExerciser = false;
};
// The preset's path: the folder (ending with '/') and the file name.
CString PresetPath(const CString& folder, const CString& name);
} // namespace easyperf

class CEasyPerfRun
{
public:
    CEasyPerfRun(CAnalPASettings& project, CString presetDir, CRunEngine& engine, CAnalyzerHardware& hardware,
                 IPerfRunHost& host, easyperf::SKind kind = {});
    ~CEasyPerfRun();
    CEasyPerfRun(const CEasyPerfRun&) = delete;
    CEasyPerfRun& operator=(const CEasyPerfRun&) = delete;

    // The Run/Stop button.
    void OnRun();
    // One tick of the window's timer.
    void OnTimer() { m_sampling.OnTimer(); }
    // The window goes: a run that is on ends.
    void Cancel() { m_sampling.Cancel(); }

    bool IsRunning() const { return m_sampling.IsRunning() || m_sampling.IsUnpolled(); }
    CPerfSamplingRun& GetSampling() { return m_sampling; }
    // The preset as last loaded and prepared.
    CAnalAdvPASettings& GetPreset() { return m_preset; }

private:
    bool loadPreset(const CString& path);
    bool prepareExerciser();
    bool prepareCustomExerciser();

    CAnalPASettings& m_project;
    CString m_presetDir;
    IPerfRunHost& m_host;
    easyperf::SKind m_kind;
    CAnalAdvPASettings m_preset;
    CPerfSamplingRun m_sampling;
    // The exerciser question is asked once per window.
    bool m_bAskExerciser = true;
};
