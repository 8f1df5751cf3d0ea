#include "app/projects/capture/EasyPerfRun.h"

#include "app/exerciser/ExrRequestGenerator.h"
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/AnalPASettings.h"
#include "app/projects/capture/CustomCaptureRun.h"
#include "app/projects/capture/EasyCaptureRun.h"
#include "app/sequencer/Sequencer.h"
#include "common/MorvenalFile.h"

#include <utility>

namespace easyperf
{
CString PresetPath(const CString& folder, const CString& name)
{
    if (folder.IsEmpty() || folder.str().back() == '/')
        return folder + name;
    return folder + "/" + name;
}
} // namespace easyperf

CEasyPerfRun::CEasyPerfRun(CAnalPASettings& project, CString presetDir, CRunEngine& engine,
                           CAnalyzerHardware& hardware, IPerfRunHost& host, easyperf::SKind kind)
    : m_project(project), m_presetDir(std::move(presetDir)), m_host(host), m_kind(kind),
      m_preset(project.GetEnvironment()),
      m_sampling(m_preset, engine, hardware, host)
{
}

CEasyPerfRun::~CEasyPerfRun() = default;

void CEasyPerfRun::OnRun()
{
    m_host.SetRequiredHardwareMode(perfrun::kEasyHardwareMode);
    if (IsRunning()) {
        m_sampling.AskStop();
        return;
    }
    if (m_host.GetBusyCount() != 0)
        return;
    const CString name = m_project.GetPresetFileName();
    if (name.IsEmpty() || (!m_kind.customProject && m_project.m_bShowReport == 0)) {
        m_host.ShowMessage(easyperf::kTextNothingToReport);
        return;
    }
    if (!loadPreset(easyperf::PresetPath(m_presetDir, name)))
        return;

    // The easy project's choices replace the preset's; its counters,
    // timers and expressions stay as they are.
    m_preset.m_dataBlocks = m_project.m_dataBlocks;
    const BYTE speed = m_project.GetEnvironment().fixedSpeedBoard ? m_project.m_ExrCommandList.GetSpeed()
                                                                  : m_project.GetAnalyzerSpeed();
    m_preset.SetAnalyzerSpeed(speed);
    if (m_kind.customProject) {
        if (!prepareCustomExerciser())
            return;
    } else if (m_preset.m_sequencer.GetStateCount() > 0) {
        // Ticked, the first state starts the exerciser; unticked leaves the
        // preset's own choice.
        if (m_project.m_bRunExerciser)
            m_preset.m_sequencer.GetState(0)->SetAction(CSeqState::StartExerciser, 1);
        if (!prepareExerciser())
            return;
    }
    m_preset.m_dwTimeInterval = m_project.m_dwTimeInterval;

    perfrun::SEasyOutput output;
    output.report = true;
    CString first, second;
    m_project.GetSeriesNames(first, second);
    if (!first.IsEmpty())
        output.seriesNames.push_back(first);
    if (!second.IsEmpty())
        output.seriesNames.push_back(second);
    output.toFile = (m_project.GetOptions() & CAnalPrjSettings::optPerformanceFile) != 0;
    m_sampling.StartEasy(output);
}

// The preset read afresh: a file that cannot be opened shows why, one of
// another kind (or newer, or damaged) is refused with its message; the
// holder then keeps what it had and nothing runs.
bool CEasyPerfRun::loadPreset(const CString& path)
{
    {
        CMorvenalFile file;
        if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite, TRUE))
            return false;
    }
    CAnalAdvPADoc loaded(m_project.GetEnvironment());
    if (!loaded.OnOpenDocument(path.c_str()))
        return false;
    m_preset = loaded.GetSettings();
    return true;
}

// The easy project's exerciser commands become the preset's program; a
// program that no sequencer state starts is asked about once per window
// (OK abandons the run, Cancel runs without asking again).
bool CEasyPerfRun::prepareExerciser()
{
    CExrRequestGenerator generator;
    generator.SetCommandList(m_project.m_ExrCommandList, &m_preset.m_dataBlocks);
    generator.Attach(&m_preset.m_transfers, &m_preset.m_exrProgram, FALSE);
    const BOOL generated = generator.Generate();
    if (m_bAskExerciser && m_preset.NeedsStartExerciser()) {
        if (m_host.AskOkCancel(easyrun::kTextExerciserQuestion))
            return false;
        m_bAskExerciser = false;
    }
    return generated != FALSE;
}

// A custom project's exerciser: with the easy exerciser its commands become
// the preset's program; a program no state starts is then asked about
// once per window, as it is without the easy exerciser.
bool CEasyPerfRun::prepareCustomExerciser()
{
    const bool generated =
        !m_kind.easyExerciser || customrun::GenerateEasyProgram(m_preset, m_project.m_ExrCommandList);
    if (m_bAskExerciser && m_preset.NeedsStartExerciser()) {
        if (m_host.AskOkCancel(easyrun::kTextExerciserQuestion))
            return false;
        m_bAskExerciser = false;
    }
    return generated;
}
