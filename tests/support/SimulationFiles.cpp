#include "support/SimulationFiles.h"

#include "app/analysis/CurveCapture.h"
#include "app/analysis/CurveData.h"
#include "app/analysis/ui/CurveCaptureRun.h"
#include "app/hardware/MemoryImages.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/tracedoc/TxtViewerDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/Paths.h"
#include "support/CaptureBuilder.h"
#include "support/CaptureSessions.h"
#include "support/ScanSimulationFiles.h"
#include "support/TimingSimulationFile.h"
#include "support/BoardMemory.h"
#include "support/TestHosts.h"
#include "support/boardsim/BoardCore.h"

#include <functional>
#include <memory>

namespace capture_test {

namespace {

constexpr int kDemoFiles = 10;
// Records of the generated traffic of one demo sample: a few hundred
// packets, a sample a user pages through at once.
constexpr size_t kDemoRecords = 3000;
// Samples of the inrush curve: 4096 of the memory's 0x10000.
constexpr int kInrushSamples = 4096;
// The inrush memory's samples, and the demo curves' names.
constexpr int kInrushMemory = 0x10000;
const char* const kInrushDemoName = "InrushDemo.irc";
const char* const kDroopDemoName = "VBusDroopDemo.vbd";

// The session of demo sample n: the example session, the mixed session,
// then high-speed and full-speed traffic of varying seeds.
void scriptDemo(int n, CCaptureBuilder& b)
{
    if (n == 1)
        ScriptExampleSession(b);
    else if (n == 2)
        ScriptMixedSession(b);
    else if (n % 2 == 1)
        ScriptTraffic(b, kDemoRecords, static_cast<unsigned>(n));
    else
        ScriptFullSpeedTraffic(b, kDemoRecords, static_cast<unsigned>(n));
}

// The demonstration traces "DemoSmp1.smp" to "DemoSmp9.smp" that a run
// without a board opens in turn: the sessions of the first nine demo
// samples, saved as sample files.
constexpr int kDemoTraces = 9;
constexpr size_t kDemoTraceRecordsPerPage = 1000;

template <int N>
void demoTraceScript(CCaptureBuilder& b)
{
    scriptDemo(N, b);
}

using DemoScript = void (*)(CCaptureBuilder&);
constexpr DemoScript kDemoTraceScripts[kDemoTraces] = {
    demoTraceScript<1>, demoTraceScript<2>, demoTraceScript<3>, demoTraceScript<4>, demoTraceScript<5>,
    demoTraceScript<6>, demoTraceScript<7>, demoTraceScript<8>, demoTraceScript<9>};

std::string demoTraceName(int n)
{
    return "DemoSmp" + std::to_string(n) + ".smp";
}

std::string demoName(int n)
{
    return "DemoSmp" + std::to_string(n) + ".smp_";
}

std::string registerSetName(int n)
{
    return "Chip2_" + std::to_string(n) + ".reg";
}

// Register sets of Chip2 as a run samples them: set s of file n holds the
// four counters (24 bits) and the four timers (30 bits, 60 MHz ticks),
// all still counting. The record: u32 set count, the sets' counts, then
// their times.
bool writeRegisterSets(const std::string& path, int n)
{
    constexpr DWORD kSets = 20;
    try {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        ar << kSets;
        for (DWORD s = 0; s < kSets; ++s)
            for (DWORD i = 0; i < 4; ++i)
                ar << static_cast<DWORD>(((s + 1) * (10u * n + 3u * i + 1u)) & 0xFFFFFF);
        for (DWORD s = 0; s < kSets; ++s)
            for (DWORD i = 0; i < 4; ++i)
                ar << static_cast<DWORD>(((s + 1) * (60000u * (i + 1) + 1000u * n)) & 0x3FFFFFFF);
        ar.Close();
    } catch (const CException&) {
        return false;
    }
    return true;
}

} // namespace

CCurveData DemoInrushCurve()
{
    const boardsim::CurrentChipSpec chip;
    const std::vector<int> memory =
        boardsim::InrushMemory(chip.inrush, false, false, chip.captureAddress, kInrushMemory);
    std::vector<int> window;
    const int start = curvecapture::StartAddress(chip.captureAddress, curvecapture::kInrushBefore, kInrushMemory);
    for (int i = 0; i < curvecapture::kInrushSamples; ++i)
        window.push_back(memory[static_cast<size_t>((start + i) % kInrushMemory)]);
    CCurveData curve;
    curvecapture::FillInrushCurve(curve, window, curvecapture::ERange::Sensitive, false);
    return curve;
}

CCurveData DemoDroopCurve()
{
    const boardsim::CurrentChipSpec chip;
    const std::vector<int> memory = boardsim::DroopMemory(chip.droop, chip.captureAddress, kInrushMemory);
    std::vector<int> window;
    const int start = curvecapture::StartAddress(chip.captureAddress, curvecapture::kDroopBefore, kInrushMemory);
    for (int i = 0; i < curvecapture::kDroopSamples; ++i)
        window.push_back(memory[static_cast<size_t>((start + i) % kInrushMemory)]);
    CCurveData curve;
    curvecapture::FillDroopCurve(curve, window);
    return curve;
}

std::vector<std::string> SimulationFileNames()
{
    std::vector<std::string> names;
    for (int n = 1; n <= kDemoFiles; ++n)
        names.push_back(demoName(n));
    names.push_back("RAMPE1.ram");
    names.push_back("RAMInrush1.ram");
    for (int n = 1; n <= kDemoFiles; ++n)
        names.push_back(registerSetName(n));
    for (int n = 1; n <= kDemoTraces; ++n)
        names.push_back(demoTraceName(n));
    for (const std::string& name : ScanSimulationFileNames())
        names.push_back(name);
    names.push_back(kDemoTimingName);
    names.push_back(kInrushDemoName);
    names.push_back(kDroopDemoName);
    return names;
}

bool WriteSimulationFiles(const std::string& folder, std::string* failed)
{
    auto fail = [failed](const std::string& name) {
        if (failed)
            *failed = name;
        return false;
    };
    CProtocolErrorRam firstErrors;
    for (int n = 1; n <= kDemoFiles; ++n) {
        CCaptureBuilder script;
        scriptDemo(n, script);
        CTxtViewerDoc sample;
        CSampleRamImages& images = sample.GetImages();
        if (!script.Install(*images.GetFirstImage(), 1) || !script.InstallErrors(*images.GetErrorImage()))
            return fail(demoName(n));
        if (n == 1 && !script.InstallErrors(firstErrors))
            return fail("RAMPE1.ram");
        if (!sample.OnSaveDocument(platform::PathJoin(folder, demoName(n)).c_str()))
            return fail(demoName(n));
    }
    // The protocol errors of the first demo sample, as an image file.
    if (!firstErrors.DumpRange(platform::PathJoin(folder, "RAMPE1.ram").c_str(), 0, firstErrors.GetRecordCount()))
        return fail("RAMPE1.ram");

    // A device plugged in: the current jumps as its capacitors charge, then
    // settles at the device's idle current (16-bit samples).
    CInrushRam inrush;
    if (!inrush.Allocate())
        return fail("RAMInrush1.ram");
    // Integer steps only, so that every machine writes the same bytes.
    int excess = 0;
    for (int i = 0; i < kInrushSamples; ++i) {
        excess = i < 64 ? 50 * i : excess * 255 / 256;
        const int value = 400 + excess + (i % 7) * 3;
        inrush.GetBuffer()[2 * i] = static_cast<BYTE>(value);
        inrush.GetBuffer()[2 * i + 1] = static_cast<BYTE>(value >> 8);
    }
    if (!inrush.DumpRange(platform::PathJoin(folder, "RAMInrush1.ram").c_str(), 0, kInrushSamples))
        return fail("RAMInrush1.ram");
    for (int n = 1; n <= kDemoFiles; ++n)
        if (!writeRegisterSets(platform::PathJoin(folder, registerSetName(n)), n))
            return fail(registerSetName(n));
    // The curves a capture without a board shows: the simulated board's
    // captures with their default models, as the capture windows store
    // them.
    if (!curvecapture::WriteCurveFile(platform::PathJoin(folder, kInrushDemoName).c_str(), DemoInrushCurve()))
        return fail(kInrushDemoName);
    if (!curvecapture::WriteCurveFile(platform::PathJoin(folder, kDroopDemoName).c_str(), DemoDroopCurve()))
        return fail(kDroopDemoName);
    // The demonstration traces: the board's pages of each session written
    // with their records, without a header naming the machine or the time
    // (the same bytes on every machine).
    testsupport::CTraceHost host;
    host.hardware.SetSimulationMode(TRUE);
    host.quiet = true;
    host.silent = TRUE;
    for (int n = 1; n <= kDemoTraces; ++n) {
        const std::string path = platform::PathJoin(folder, demoTraceName(n));
        CCaptureBuilder script;
        scriptDemo(n, script);
        CBoardRunEngine engine;
        engine.SetCapture(script, 0, 0x40000);
        CTransfersDoc doc(&host);
        for (const auto& board : MakeBoardPages(script, engine, kDemoTraceRecordsPerPage)) {
            auto page = std::make_unique<CTracePage>();
            CopyBoardPage(*board, *page);
            doc.GetStore().AddPage(page.release());
        }
        doc.GetStore().SetRunEngine(&engine);
        doc.GetInventory().SetPageCount(doc.GetStore().GetPageCount());
        doc.GetStatistics().Reset(doc.GetStore().GetPageCount());
        const CTracePage* last = doc.GetStore().GetPage(doc.GetStore().GetPageCount() - 1);
        doc.GetNavigator().SetWord(0, static_cast<DWORD>(last->m_nLastItemIndex + 1));
        doc.GetNavigator().SetWord(1, static_cast<DWORD>(last->m_nEndTransaction));
        doc.GetNavigator().SetWord(2, static_cast<DWORD>(last->m_nEndSplit));
        doc.GetNavigator().SetWord(3, static_cast<DWORD>(last->m_nEndTransfer));
        CFile file;
        if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite))
            return fail(demoTraceName(n));
        BOOL written = FALSE;
        try {
            CArchive ar(&file, CArchive::store, 4096);
            written = doc.WriteFreshCapture(ar, TRUE);
            ar.Close();
            file.Close();
        } catch (const CException&) {
            file.Abort();
        }
        doc.GetStore().DeleteAllPages();
        if (!written)
            return fail(demoTraceName(n));
    }
    if (!WriteScanSimulationFiles(folder, failed))
        return false;
    if (!WriteDemoTiming(platform::PathJoin(folder, kDemoTimingName)))
        return fail(kDemoTimingName);
    return true;
}

} // namespace capture_test
