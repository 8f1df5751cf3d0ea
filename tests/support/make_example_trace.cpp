// Writes the program's example trace: the scripted example session (device
// enumeration, bulk and interrupt traffic, a split transaction) as the
// board records it, cut into pages and saved as a sample file through the
// trace document, exactly as a capture is saved.
//
//   make_example_trace resources/examples/example.smp
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "support/CaptureSessions.h"
#include "support/ScriptedTraceFile.h"
#include "support/ScriptedSystemFacts.h"

#include <cstdio>
#include <filesystem>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.smp\n", argv[0]);
        return 2;
    }
    const std::filesystem::path target = std::filesystem::absolute(argv[1]);
    COstrelvaApp app;
    app.GetAnalyzerHardware().SetSimulationMode(TRUE);
    // A high-speed capture: the trace keeps the analyzer's speed (it offers
    // the split level only at high speed).
    app.GetSettings().SetAnalyzerSpeed(0);
    // The header records a plain machine, not the one that made the file.
    testsupport::CScriptedSystemFacts facts;
    facts.cpuModel = "Example CPU";
    facts.osDescription = "Linux";
    facts.drives = {{"/", "ext4", 100ull << 30, 40ull << 30}};
    facts.programPath = "/usr/bin/ostrelva";
    platform::ConsoleMessageBoxes messages;
    platform::SetMessageBoxHandler(&messages);

    const std::string described = capture_test::WriteScriptedTrace(
        target, capture_test::ScriptExampleSession, 120, &app,
        "Example trace: a high-speed device enumerated, bulk and interrupt traffic, a split transaction.");
    if (described.empty()) {
        std::fprintf(stderr, "could not write %s\n", target.string().c_str());
        return 1;
    }
    std::printf("%s: %s\n", target.string().c_str(), described.c_str());
    platform::SetMessageBoxHandler(nullptr);
    return 0;
}
