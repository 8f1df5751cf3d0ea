// The measurement projects the suspend and unconfigured current meters run
// on the board before they measure, shipped under the system-data folder:
// advanced capture projects whose exerciser program resets the device and
// sends SOFs. The suspend projects then stop the exerciser so the bus idles
// and the device suspends; the unconfigured ones keep the SOFs running and
// never configure the device.
#pragma once

#include <string>
#include <vector>

namespace capture_test {

// The files, relative to the system-data folder.
std::vector<std::string> MeasurementProjectNames();
// Writes them under the system-data folder (creating their folders); false
// (the failing name in *failed) when one cannot be written.
bool WriteMeasurementProjects(const std::string& systemDataFolder, std::string* failed = nullptr);

} // namespace capture_test
