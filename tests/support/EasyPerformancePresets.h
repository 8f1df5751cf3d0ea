// The ready-made measurements of the easy performance-analyzer projects:
// one advanced performance project (.app) per measurement and speed,
// shipped in the installation's "SystemData/Easy Performance" folder and
// read by the easy run. Each is written from one row of a table: its eight
// packet patterns, what its counters count and its timers time, the
// transaction matrix rows that open and close them, and its expressions
// with their names and units.
#pragma once

#include <string>
#include <vector>

namespace capture_test {

// The preset files' names, in table order.
std::vector<std::string> EasyPerformancePresetNames();
// Writes every preset into the folder (which must exist); false (the
// failing name in *failed) when one cannot be built or written.
bool WriteEasyPerformancePresets(const std::string& folder, std::string* failed = nullptr);

} // namespace capture_test
