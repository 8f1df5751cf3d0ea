// The recorded files the program reads without a board, written from
// scripted captures: the demo samples "DemoSmp1.smp_" to "DemoSmp10.smp_"
// (RAM-image samples of port 1 and its protocol errors), the protocol-error
// image "RAMPE1.ram", the inrush-current image "RAMInrush1.ram" and the
// recorded Chip2 register sets "Chip2_1.reg" to "Chip2_10.reg", and the
// demonstration traces "DemoSmp1.smp" to "DemoSmp9.smp" (sample files of
// the first nine demo sessions) that a run without a board opens, and the
// scan files of a device search without a board (ScanSimulationFiles.h) and
// the timing document of a timing run without a board
// (TimingSimulationFile.h), and the demo curves of the inrush and VBus
// droop captures. The
// installation ships them in SystemData/Simulation; the program copies them
// into the user's simulation folder at start-up.
#pragma once

#include "app/analysis/CurveData.h"

#include <string>
#include <vector>

namespace capture_test {

// The curves the capture windows show without a board, "InrushDemo.irc"
// and "VBusDroopDemo.vbd": the simulated board's captures with their
// default models (boardsim::CurrentChipSpec), windowed and stored as the
// capture windows do.
CCurveData DemoInrushCurve();
CCurveData DemoDroopCurve();

// The names of the files, in the order they are written.
std::vector<std::string> SimulationFileNames();

// Writes every file into folder (which must exist); false, with the name in
// failed, when one cannot be written. Deterministic.
bool WriteSimulationFiles(const std::string& folder, std::string* failed = nullptr);

} // namespace capture_test
