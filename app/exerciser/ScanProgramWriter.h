// Writes the request program of a device-scan pass into a project's
// exerciser program through the standard-request generator.
#pragma once

#include "app/descriptors/ScanProgram.h"

class CAnalPrjSettings;
class CExrRequestGenerator;

// Empties the settings' program and writes the steps into it in order: the
// speed mode and target-device speed, bus resets, resumes, SOF and
// keep-alive waits, the standard and hub requests; the closing step
// recomputes the data toggles and times the list. A repeat count other than
// 0 becomes the settings' exerciser loop count; the keep-generating-SOFs
// step sets the settings' flag. The generator is attached to the settings'
// program.
void WriteScanProgram(CExrRequestGenerator& generator, CAnalPrjSettings& settings, const CScanProgram& program);
