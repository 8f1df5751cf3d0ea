// The scan files a device search reads without a board: "ScanFullSpeed.sdv"
// (a five-port full-speed hub with a mass-storage device on port 2 and a
// mouse on port 5), "ScanHighSpeed.sdv" (a high-speed mass-storage device)
// and "EasyExrDev.sdv" (the easy exerciser page's device, a full-speed
// mass-storage device). Each is the scanner's own search and configuration
// reads over a simulated device tree, saved as a scan document saves it.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CUSBDevScanner;
namespace scansim {
struct SimDevice;
}

namespace capture_test {

std::vector<std::string> ScanSimulationFileNames();
// Writes the files into folder; false, with the name in failed, when one
// cannot be written or its search fails. Deterministic.
bool WriteScanSimulationFiles(const std::string& folder, std::string* failed = nullptr);
// The scan project "Scan.acp" that start-up copies into the user's
// scan-descriptor folder: a new scan project with a fixed creation time.
bool WriteScanProject(const std::string& path);
// The device tree of "ScanFullSpeed.sdv".
std::unique_ptr<scansim::SimDevice> FullSpeedSimulationTree();
// The device tree of "ScanHighSpeed.sdv".
std::unique_ptr<scansim::SimDevice> HighSpeedSimulationTree();
// The search of the full-speed file, into scanner (which must have no host
// of its own): false when it fails.
bool ScanFullSpeedTree(CUSBDevScanner& scanner);

} // namespace capture_test
