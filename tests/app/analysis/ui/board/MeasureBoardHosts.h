// The program around the analyzer hardware and the run engine, as the
// measurements' tests on the simulated board need it: the board type, a
// board that already holds the capture configuration the measurements ask
// for (the engine only tests the board), and nothing shown.
#pragma once

#include "support/RunHosts.h"

namespace measureboard {

using AnalyzerHost = testsupport::CQuietAnalyzerHost;

// The program around the engine: the board already holds the capture
// configuration the meters ask for, so the engine only tests the board.
class RunHost : public testsupport::CRecordingRunHost
{
public:
    RunHost()
    {
        loaded = 1;
        loadedPath = "QELT30B2A.bpf";
        captureWarning = TRUE;
    }
};

} // namespace measureboard
