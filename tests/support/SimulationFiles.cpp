#include "support/SimulationFiles.h"

#include "app/hardware/MemoryImages.h"
#include "app/tracedoc/TxtViewerDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/Paths.h"
#include "support/CaptureBuilder.h"
#include "support/CaptureSessions.h"

#include <functional>

namespace capture_test {

namespace {

constexpr int kDemoFiles = 10;
// Records of the generated traffic of one demo sample: a few hundred
// packets, a sample a user pages through at once.
constexpr size_t kDemoRecords = 3000;
// Samples of the inrush curve: 4096 of the memory's 0x10000.
constexpr int kInrushSamples = 4096;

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

std::vector<std::string> SimulationFileNames()
{
    std::vector<std::string> names;
    for (int n = 1; n <= kDemoFiles; ++n)
        names.push_back(demoName(n));
    names.push_back("RAMPE1.ram");
    names.push_back("RAMInrush1.ram");
    for (int n = 1; n <= kDemoFiles; ++n)
        names.push_back(registerSetName(n));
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
    return true;
}

} // namespace capture_test
