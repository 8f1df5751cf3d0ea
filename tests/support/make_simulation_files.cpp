// Writes the recorded files the program reads without a board (demo
// samples, protocol-error and inrush-current images, scan files) into a
// folder, and the device searches' scan project into the ScanDescriptor
// folder beside it, and the current meters' measurement projects under the
// system-data folder, and the easy performance projects' ready-made
// measurements into its "Easy Performance" folder.
//
//   make_simulation_files resources/SystemData/Simulation
#include "platform/MessageBox.h"
#include "support/EasyPerformancePresets.h"
#include "support/MeasurementProjects.h"
#include "support/ScanSimulationFiles.h"
#include "support/SimulationFiles.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    platform::ConsoleMessageBoxes messages;
    platform::SetMessageBoxHandler(&messages);
    std::filesystem::create_directories(argv[1]);
    std::string failed;
    if (!capture_test::WriteSimulationFiles(argv[1], &failed)) {
        std::fprintf(stderr, "could not write %s\n", failed.c_str());
        return 1;
    }
    for (const std::string& name : capture_test::SimulationFileNames())
        std::printf("%s\n", name.c_str());
    const std::filesystem::path scan = std::filesystem::path(argv[1]).parent_path() / "ScanDescriptor";
    std::filesystem::create_directories(scan);
    if (!capture_test::WriteScanProject((scan / "Scan.acp").string())) {
        std::fprintf(stderr, "could not write %s\n", (scan / "Scan.acp").string().c_str());
        return 1;
    }
    std::printf("../ScanDescriptor/Scan.acp\n");
    const std::filesystem::path systemData = std::filesystem::path(argv[1]).parent_path();
    if (!capture_test::WriteMeasurementProjects(systemData.string(), &failed)) {
        std::fprintf(stderr, "could not write %s\n", failed.c_str());
        return 1;
    }
    for (const std::string& name : capture_test::MeasurementProjectNames())
        std::printf("../%s\n", name.c_str());
    const std::filesystem::path presets = systemData / "Easy Performance";
    std::filesystem::create_directories(presets);
    if (!capture_test::WriteEasyPerformancePresets(presets.string(), &failed)) {
        std::fprintf(stderr, "could not write %s\n", failed.c_str());
        return 1;
    }
    for (const std::string& name : capture_test::EasyPerformancePresetNames())
        std::printf("../Easy Performance/%s\n", name.c_str());
    return 0;
}
