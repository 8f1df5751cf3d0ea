#include "support/MeasurementProjects.h"

#include "app/descriptors/ScanProgram.h"
#include "app/exerciser/ExrRequestGenerator.h"
#include "app/exerciser/ScanProgramWriter.h"
#include "app/projects/AnalAdvCapDoc.h"

#include <filesystem>

namespace capture_test {

namespace {

struct SMeasurementProject
{
    const char* name;
    int speed;  // 0 high, 1 full
    bool keepSOFs;
};

const SMeasurementProject kProjects[] = {
    {"SuspendCur/SusCurFs.acp", 1, false},
    {"SuspendCur/SusCurHs.acp", 0, false},
    {"UnConfigCur/FullSpeed.acp", 1, true},
    {"UnConfigCur/HighSpeed.acp", 0, true},
};

bool writeProject(const std::filesystem::path& path, const SMeasurementProject& p)
{
    CAnalAdvCapDoc project;
    CAnalAdvCapSettings& settings = project.GetSettings();
    settings.m_strProjectName = path.stem().string().c_str();
    settings.m_creationTime = CTime(2026, 1, 1, 0, 0, 0);
    // A short recording of the reset and the first frames.
    settings.m_bWholeMemory = 0;
    settings.m_dwSampleCount = 0x1000;
    settings.m_dwPreTrigger = 0;
    CScanProgram program;
    program.Add(ScanStepKind::SpeedMode, p.speed);
    program.Add(ScanStepKind::TargetSpeed, p.speed);
    program.Add(ScanStepKind::BusReset, 50);
    program.Add(ScanStepKind::SOFs, 100);
    if (p.keepSOFs)
        program.Add(ScanStepKind::KeepGeneratingSOFs);
    program.Add(ScanStepKind::Close);
    CExrRequestGenerator generator;
    WriteScanProgram(generator, settings, program);
    return project.OnSaveDocument(path.string().c_str()) != FALSE;
}

} // namespace

std::vector<std::string> MeasurementProjectNames()
{
    std::vector<std::string> names;
    for (const SMeasurementProject& p : kProjects)
        names.emplace_back(p.name);
    return names;
}

bool WriteMeasurementProjects(const std::string& systemDataFolder, std::string* failed)
{
    for (const SMeasurementProject& p : kProjects) {
        const std::filesystem::path path = std::filesystem::path(systemDataFolder) / p.name;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (!writeProject(path, p)) {
            if (failed)
                *failed = p.name;
            return false;
        }
    }
    return true;
}

} // namespace capture_test
