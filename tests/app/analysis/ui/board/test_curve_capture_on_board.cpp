// The inrush-current and VBus-droop captures on the simulated board: the
// run engine, the analyzer hardware object, its current chip and inrush
// memory are the real ones; the board's chip is the simulator's, which
// captures a modelled pulse (a capacitor charged through a resistor and a
// steady load) or a VBus load step into the inrush memory around its
// capture address. What reaches the board is read from its access log,
// what the capture tells its window is written down by the host, the
// curve written is read back, and the board's waits go to a clock that
// only counts them.
#include "app/analysis/CurveCapture.h"
#include "app/analysis/CurveData.h"
#include "app/analysis/ui/CurveCaptureRun.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/CurrentChip.h"
#include "app/model/HeaderFile.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"
#include "platform/Archive.h"
#include "platform/File.h"

#include "app/analysis/ui/board/MeasureBoardHosts.h"
#include "app/hardware/HwTestSupport.h"
#include "support/ChildProcess.h"
#include "support/boardsim/CurrentCaptureModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using boardsim::CoreSpec;
using boardsim::CurrentChipSpec;
using hwtest::Lines;

// The capture's window and the program as a test sees them.
class RecordingCurveCaptureHost : public ICurveCaptureHost
{
public:
    int busy = 0;
    bool fixedSpeed = false;
    std::string simulationDir;
    Lines events;

    int GetBusyCount() const override { return busy; }
    bool IsFixedSpeedBoard() const override { return fixedSpeed; }
    int GetAnalyzerSpeed() const override { return 1; }
    CString GetSimulationDir() const override { return simulationDir.c_str(); }
    void ShowMessage(const CString& text) override { events.push_back("message " + text.str()); }
    void HideStatusProgress() override { events.push_back("progress hidden"); }
    void ShowPrompt() override { events.push_back("prompt"); }
    void StartTimer(int ms) override { events.push_back("timer " + std::to_string(ms)); }
    void StopTimer() override { events.push_back("timer stopped"); }
    void Finish() override { events.push_back("finish"); }
    void Cancel() override { events.push_back("cancel"); }
    void OpenCurve(ECurveKind kind, const CString& path, bool maximize) override
    {
        events.push_back(std::string("open ") + (kind == ECurveKind::Inrush ? "inrush " : "droop ") + path.str() +
                         (maximize ? " maximized" : ""));
    }
};

std::string curveCaptureFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CurveCaptureOnBoard : public ::testing::Test
{
public:
    // The chip captures, ready at the third status read after its mode.
    static CurrentChipSpec Chip(double peakAmps = 2.0, std::uint16_t captureAddress = 3000)
    {
        CurrentChipSpec chip;
        chip.modelled = true;
        chip.captures = true;
        chip.readyAfterReads = 3;
        chip.captureAddress = captureAddress;
        chip.inrush.peakAmps = peakAmps;
        return chip;
    }
    void Connect(ECurveKind kind, int boardType) { Connect(kind, boardType, Chip(2.0, 3000)); }
    void Connect(ECurveKind kind, int boardType, const CurrentChipSpec& chip)
    {
        run.reset();
        engine.reset();
        analyzer.reset();
        board.reset();
        host.events.clear();
        CoreSpec core;
        core.boardType = boardType;
        core.currentChip = chip;
        board = std::make_unique<hwtest::UsbBoard>(core);
        ASSERT_TRUE(board->Ready());
        for (const char* name : {"QELT15B4HE.bpf", "QELT15B4FE.bpf", "QELT30B2A.bpf", "QELT30B4A.bpf"})
            temp.Write(name, std::string(1000, 'b'));
        board->Host().systemDataDir = (temp.Root() + "/").c_str();
        board->Host().boardType = boardType;
        analyzerHost.boardType = boardType;
        runHost.boardType = boardType;
        runHost.loadedPath = boardType < 2 ? "QELT15B4FE.bpf" : "QELT30B2A.bpf";
        host.fixedSpeed = boardType < 2;
        analyzer = std::make_unique<CAnalyzerHardware>();
        analyzer->SetInterface(&board->Interface());
        analyzer->SetHost(&analyzerHost, &board->Clock());
        analyzer->SetSimulationMode(FALSE);
        engine = std::make_unique<CRunEngine>(analyzer.get());
        engine->SetRunHost(&runHost, &board->Clock());
        run = CCurveCaptureRun::Make(kind, *analyzer, *engine, board->Clock(), host);
        board->Core().ClearLog();
        board->Clock().waits.clear();
    }
    // Ticks until the poll ends (at most ten).
    void TickUntilStopped()
    {
        for (int i = 0; i < 10 && run->IsWaiting(); ++i)
            run->Tick();
    }
    CCurveData ReadCurve(const std::string& path)
    {
        CCurveData curve;
        CFile file;
        EXPECT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        ostrelva::CHeaderFile header;
        EXPECT_TRUE(header.Serialize(ar));
        EXPECT_TRUE(header.Check("Curve", "1"));
        curve.Serialize(ar);
        return curve;
    }
    std::string Out(const char* name = "Out.irc") const { return temp.Root() + "/" + name; }
    bool Logged(const std::string& line) const
    {
        const Lines log = board->Core().LogText();
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    testsupport::TempFolder temp;
    std::unique_ptr<hwtest::UsbBoard> board;
    measureboard::AnalyzerHost analyzerHost;
    measureboard::RunHost runHost;
    RecordingCurveCaptureHost host;
    std::unique_ptr<CAnalyzerHardware> analyzer;
    std::unique_ptr<CRunEngine> engine;
    std::unique_ptr<CCurveCaptureRun> run;
};

TEST_F(CurveCaptureOnBoard, InrushDischargesCapturesAndWritesTheWindowAroundTheCaptureAddress)
{
    Connect(ECurveKind::Inrush, 2);
    run->Run(Out().c_str());
    EXPECT_TRUE(run->IsWaiting());
    EXPECT_EQ(host.events, (Lines{"message Attach the device to 'Inrush' port to discharge the device",
                                  "message Device has been discharged, detach the device", "prompt", "timer 100"}));
    Lines log = board->Core().LogText();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(Lines(log.end() - 4, log.end()),
              (Lines{"command 150", "command 165", "write (17, 0) 40", "write (17, 0) 07"}));
    // (The engine's own waits come first.)
    ASSERT_FALSE(board->Clock().waits.empty());
    EXPECT_EQ(board->Clock().waits.back(), 1000u);
    board->Clock().waits.clear();

    // The first two polls find the capture running.
    host.events.clear();
    board->Core().ClearLog();
    run->Tick();
    run->Tick();
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(board->Core().LogText(), (Lines{"read (17, 1) 1", "read (17, 1) 1"}));
    run->Tick();
    EXPECT_FALSE(run->IsWaiting());
    EXPECT_EQ(host.events, (Lines{"timer stopped", "open inrush " + Out() + " maximized", "finish"}));
    // The capture address (3000) then the window from 63536 on, wrapping.
    EXPECT_TRUE(Logged("read (17, 2) 1"));
    EXPECT_TRUE(Logged("read (17, 3) 1"));
    EXPECT_EQ(board->Clock().waits, (std::vector<DWORD>{500, 500}));
    EXPECT_EQ(analyzer->GetCurrentChip().GetInrushRange(), 0);

    const CCurveData curve = ReadCurve(Out());
    ASSERT_EQ(curve.GetCount(), curvecapture::kInrushSamples);
    EXPECT_EQ(curve.m_dValueScale, 1.0 / 408.0);
    EXPECT_EQ(curve.m_dValueOffset, -0.09803921568627451);
    // Before the plug-in no current (40 counts), then the peak of 2.05 A
    // at sample 5000 and the charge dying away to the load's 50 mA.
    EXPECT_EQ(curve.GetSample(0), 40);
    EXPECT_EQ(curve.GetSample(4999), 40);
    EXPECT_EQ(curve.GetSample(5000), 876);
    EXPECT_NEAR(curve.ValueOf(curve.GetSample(5000)), 2.05, 0.003);
    EXPECT_NEAR(curve.ValueOf(curve.GetSample(5000 + 200)), 2.0 * std::exp(-1.0) + 0.05, 0.003);
    EXPECT_NEAR(curve.ValueOf(curve.GetSample(49999)), 0.05, 0.003);
}

// The measuring range as a user meets it: a saturated capture asks again
// and the next one runs in the wide range; a capture too small for the
// wide range asks again in the sensitive one. The chosen file is kept
// until a capture replaces it.
TEST_F(CurveCaptureOnBoard, TheRangeSwitchesBetweenRunsAndAnAskedAgainCaptureKeepsTheFile)
{
    struct Step
    {
        double peakAmps;
        const char* mode;
        bool written;
        int rangeAfter;
        double scale;
    };
    const Step steps[] = {
        {6.0, "write (17, 0) 07", false, 1, 0},
        {6.0, "write (17, 0) 03", true, 1, 1.0 / 204.0},
        {2.0, "write (17, 0) 03", false, 0, 0},
        {2.0, "write (17, 0) 07", true, 0, 1.0 / 408.0},
    };
    int range = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mode + std::to_string(step.peakAmps));
        temp.Write("Out.irc", "the earlier curve");
        Connect(ECurveKind::Inrush, 2, Chip(step.peakAmps));
        analyzer->GetCurrentChip().SetInrushRange(range);
        run->Run(Out().c_str());
        EXPECT_TRUE(Logged(step.mode));
        TickUntilStopped();
        range = analyzer->GetCurrentChip().GetInrushRange();
        EXPECT_EQ(range, step.rangeAfter);
        if (!step.written) {
            EXPECT_EQ(host.events.back(), "message Please try again");
            EXPECT_EQ(curveCaptureFile(Out()), "the earlier curve");
            continue;
        }
        EXPECT_EQ(host.events.back(), "finish");
        EXPECT_EQ(ReadCurve(Out()).m_dValueScale, step.scale);
    }
}

TEST_F(CurveCaptureOnBoard, FixedSpeedBoardsCaptureBytesWithTheirOwnScale)
{
    Connect(ECurveKind::Inrush, 0);
    run->Run(Out().c_str());
    TickUntilStopped();
    ASSERT_EQ(host.events.back(), "finish");
    const CCurveData curve = ReadCurve(Out());
    ASSERT_EQ(curve.GetCount(), curvecapture::kInrushSamples);
    EXPECT_EQ(curve.m_dValueScale, 1.0 / 51.0);
    EXPECT_EQ(curve.GetSample(0), 5);
    EXPECT_EQ(curve.GetSample(5000), 110);  // (2.05 + 1/10.2) x 51
}

TEST_F(CurveCaptureOnBoard, DroopMeasuresTheBusAcrossTheLoadStep)
{
    // Capture address 500: the window starts at 65036 and wraps.
    Connect(ECurveKind::VBusDroop, 2, Chip(2.0, 500));
    run->Run(Out("Out.vbd").c_str());
    EXPECT_EQ(host.events, (Lines{"message Attach the host and suitable standard load to main Analyzer port.",
                                  "prompt", "timer 100"}));
    Lines log = board->Core().LogText();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(Lines(log.end() - 3, log.end()), (Lines{"command 150", "command 165", "write (17, 0) 2B"}));
    ASSERT_FALSE(board->Clock().waits.empty());
    EXPECT_EQ(board->Clock().waits.back(), 1000u);
    host.events.clear();
    board->Core().ClearLog();
    TickUntilStopped();
    EXPECT_EQ(host.events, (Lines{"timer stopped", "open droop " + Out("Out.vbd") + " maximized", "finish"}));
    EXPECT_TRUE(Logged("write (17, 0) 2A"));

    const CCurveData curve = ReadCurve(Out("Out.vbd"));
    ASSERT_EQ(curve.GetCount(), curvecapture::kDroopSamples);
    EXPECT_EQ(curve.m_strValueUnit, "v");
    // 5.0 V before the step (1360 counts stored as 680), 4.7 V right after
    // it (trunc(4.7 x 272) = 1278), recovering towards 4.95 V.
    EXPECT_EQ(curve.GetSample(0), 680);
    EXPECT_EQ(curve.GetSample(999), 680);
    EXPECT_EQ(curve.GetSample(1000), 598);
    EXPECT_NEAR(curve.ValueOf(curve.GetSample(1000)), 4.7, 0.004);
    EXPECT_NEAR(curve.ValueOf(curve.GetSample(9999)), 4.95, 0.01);
}

TEST_F(CurveCaptureOnBoard, RefusalsAndFailuresLeaveTheBoardAndTheFileAsTheyWere)
{
    for (ECurveKind kind : {ECurveKind::Inrush, ECurveKind::VBusDroop}) {
        SCOPED_TRACE(kind == ECurveKind::Inrush ? "inrush" : "droop");
        // Another operation keeps the application busy: nothing happens.
        Connect(kind, 2);
        host.busy = 1;
        run->Run(Out().c_str());
        EXPECT_TRUE(host.events.empty());
        EXPECT_TRUE(board->Core().LogText().empty());
        host.busy = 0;

        // A board that is gone.
        board->Bus().Unplug(hwtest::UsbBoard::PathOf(0));
        run->Run(Out().c_str());
        EXPECT_EQ(host.events, (Lines{"progress hidden", "message Hardware not found."}));
        EXPECT_FALSE(run->IsWaiting());

        // A board that cannot be programmed cancels the window.
        Connect(kind, 2);
        runHost.loaded = 0;
        for (const char* name : {"QELT15B4HE.bpf", "QELT15B4FE.bpf", "QELT30B2A.bpf", "QELT30B4A.bpf"})
            std::filesystem::remove(temp.Path(name));
        run->Run(Out().c_str());
        EXPECT_EQ(host.events.back(), "cancel");
        EXPECT_FALSE(run->IsWaiting());
        runHost.loaded = 1;

        // A board that refuses the chip's mode (the first write of group
        // 17): no prompt, no poll.
        Connect(kind, 2);
        run->Run(Out().c_str());
        const Lines armed = board->Core().LogText();
        const auto mode = std::find_if(armed.begin(), armed.end(),
                                       [](const std::string& line) { return line.rfind("write (17, 0)", 0) == 0; });
        ASSERT_NE(mode, armed.end());
        Connect(kind, 2);
        board->Core().FailAccess(static_cast<int>(mode - armed.begin()) + 1);
        run->Run(Out().c_str());
        EXPECT_FALSE(run->IsWaiting());
        EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "prompt"), 0);
        ASSERT_FALSE(board->Core().LogText().empty());
        EXPECT_NE(board->Core().LogText().back().find("failed"), std::string::npos) << board->Core().LogText().back();

        // An output file that cannot be written: said, naming it; the
        // window stays open.
        Connect(kind, 2);
        const std::string missing = temp.Root() + "/missing/Out.irc";
        run->Run(missing.c_str());
        TickUntilStopped();
        ASSERT_GE(host.events.size(), 2u);
        EXPECT_EQ(host.events[host.events.size() - 2], "timer stopped");
        EXPECT_EQ(host.events.back(), "message The output file cannot be written:\n\n" + missing);
    }

    // A board that stops answering during the inrush capture: its status
    // counts as done, the capture address cannot be read: asked again.
    Connect(ECurveKind::Inrush, 2);
    run->Run(Out().c_str());
    board->Core().StopAnswering(true);
    host.events.clear();
    run->Tick();
    EXPECT_EQ(host.events, (Lines{"timer stopped", "message Please try again"}));
    EXPECT_FALSE(run->IsWaiting());
}

TEST_F(CurveCaptureOnBoard, SimulationModeShowsTheDemoCurveAtTheChosenPath)
{
    for (ECurveKind kind : {ECurveKind::Inrush, ECurveKind::VBusDroop}) {
        const char* demo = kind == ECurveKind::Inrush ? "InrushDemo.irc" : "VBusDroopDemo.vbd";
        SCOPED_TRACE(demo);
        Connect(kind, 2);
        analyzer->SetSimulationMode(TRUE);
        host.simulationDir = temp.Root() + "/Simulation";
        std::filesystem::create_directories(host.simulationDir);
        temp.Write(std::string("Simulation/") + demo, "demo curve bytes");
        temp.Write("Out.irc", "the earlier curve");
        run->Run(Out().c_str());
        ASSERT_TRUE(run->IsWaiting());
        host.events.clear();
        run->Tick();
        EXPECT_EQ(host.events, (Lines{"timer stopped",
                                      std::string("open ") + (kind == ECurveKind::Inrush ? "inrush " : "droop ") + Out(),
                                      "finish"}));
        EXPECT_EQ(curveCaptureFile(Out()), "demo curve bytes");

        // An output file in a folder that is missing: said, naming the
        // file; the window stays open.
        const std::string missing = temp.Root() + "/missing/Out.irc";
        run->Run(missing.c_str());
        host.events.clear();
        run->Tick();
        EXPECT_EQ(host.events, (Lines{"timer stopped", "message The output file cannot be written:\n\n" + missing}));
        EXPECT_FALSE(run->IsWaiting());

        // Without the demo file: its message, and the window closes.
        std::filesystem::remove(temp.Path(std::string("Simulation/") + demo));
        run->Run(Out().c_str());
        host.events.clear();
        run->Tick();
        EXPECT_EQ(host.events, (Lines{"timer stopped",
                                      std::string("message ") + (kind == ECurveKind::Inrush
                                                                     ? "Can not find inrush demo sample file"
                                                                     : "Can not find VBus droop demo sample file"),
                                      "finish"}));
    }
}

// The written curves against outside readers: /usr/bin/python3 reads each
// file's layout on its own; scipy's curve_fit gives back the modelled
// pulse's peak and time constant from the inrush curve, its trapezoid the
// charge above 100 mA that the model works out to; numpy gives the droop's
// baseline and depth as the model has them.
constexpr const char* kCurveCaptureOracle = R"(
import struct, sys
import numpy as np
from scipy.integrate import trapezoid
from scipy.optimize import curve_fit
def read(path):
    data = open(path, 'rb').read()
    assert data[64:128].split(b'\0')[0] == b'Curve'
    n = struct.unpack_from('<i', data, 212)[0]
    origin, offset, step, scale = struct.unpack_from('<4d', data, 220)
    raw = np.frombuffer(data, dtype='<i4', count=n, offset=252).astype(float)
    return np.arange(n) * step + origin, raw * scale + offset
t, amps = read(sys.argv[1])
t0 = 5000 * 2e-7
after = t >= t0
model = lambda t, peak, tau, load: peak * np.exp(-(t - t0) / tau) + load
(peak, tau, load), _ = curve_fit(model, t[after], amps[after], p0=(1.0, 1e-5, 0.0))
charge = trapezoid(np.clip(amps - 0.1, 0.0, None), t)
t, volts = read(sys.argv[2])
print(repr(peak), repr(tau), repr(load), repr(charge))
print(repr(volts[:900].mean()), repr(volts.max() - volts.min()), repr(volts[-1]))
)";

TEST_F(CurveCaptureOnBoard, ScipyAndNumpyRecoverTheModelsFromTheWrittenCurves)
{
    const std::string python = "/usr/bin/python3";
    std::string probe;
    if (::access(python.c_str(), X_OK) != 0 ||
        testsupport::RunProgram({python, "-c", "import scipy.optimize, scipy.integrate"}, probe) != 0)
        GTEST_SKIP() << "no " << python << " with scipy (python3-scipy)";
    Connect(ECurveKind::Inrush, 2);
    run->Run(Out().c_str());
    TickUntilStopped();
    ASSERT_EQ(host.events.back(), "finish");
    Connect(ECurveKind::VBusDroop, 2);
    run->Run(Out("Out.vbd").c_str());
    TickUntilStopped();
    ASSERT_EQ(host.events.back(), "finish");

    std::string out;
    ASSERT_EQ(testsupport::RunProgram({python, "-c", kCurveCaptureOracle, Out(), Out("Out.vbd")}, out), 0) << out;
    std::istringstream lines(out);
    double peak = 0, tau = 0, load = 0, charge = 0, baseline = 0, depth = 0, last = 0;
    lines >> peak >> tau >> load >> charge >> baseline >> depth >> last;
    const boardsim::InrushPulse pulse;
    EXPECT_NEAR(peak, pulse.peakAmps, 0.01);
    EXPECT_NEAR(tau, pulse.tauMicros * 1e-6, 0.2e-6);
    EXPECT_NEAR(load, pulse.loadAmps, 0.003);
    // Above 100 mA until peak x exp(-t / tau) + load falls to it.
    const double tauSeconds = pulse.tauMicros * 1e-6;
    const double excess = 0.1 - pulse.loadAmps;
    const double until = tauSeconds * std::log(pulse.peakAmps / excess);
    const double expected = pulse.peakAmps * tauSeconds * (1.0 - excess / pulse.peakAmps) - excess * until;
    EXPECT_NEAR(charge, expected, expected * 0.02) << out;
    const boardsim::DroopStep step;
    EXPECT_NEAR(baseline, step.idleVolts, 1.0 / 272.0);
    EXPECT_NEAR(depth, step.dropVolts + step.dipVolts, 1.0 / 272.0);
    EXPECT_NEAR(last, step.idleVolts - step.dropVolts - step.dipVolts * std::exp(-9000 * 0.2 / step.tauMicros),
                1.0 / 272.0);
}

} // namespace
