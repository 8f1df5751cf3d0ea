#include "support/TimingSimulationFile.h"

#include "app/analysis/TADocument.h"
#include "app/analysis/TAExtractor.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/TimingBusScript.h"

namespace capture_test {

namespace {

constexpr int kIdleSamples = 400;
constexpr int kPackets = 6;
constexpr WORD kFirstFrame = 0x2A7;

} // namespace

SDemoTimingMemory MakeDemoTimingMemory()
{
    // Idle (J), then six start-of-frame packets, each after 400 samples of
    // idle; the trigger at the first packet's sync, which starts a record.
    CTimingBusScript bus;
    SDemoTimingMemory memory;
    for (int p = 0; p < kPackets; ++p) {
        bus.Hold(1, 0, kIdleSamples, 8);
        if (p == 0)
            memory.trigger = bus.Position() / 8;
        bus.Packet(CTimingBusScript::Sof(kFirstFrame + p));
    }
    bus.Hold(1, 0, kIdleSamples, 8);
    memory.records = bus.Records();
    memory.calibration = 0x8000;
    return memory;
}

bool WriteDemoTiming(const std::string& path)
{
    const SDemoTimingMemory demo = MakeDemoTimingMemory();
    STAMemory memory;
    memory.records = demo.records.data();
    memory.count = static_cast<int>(demo.records.size() / 4);
    memory.trigger = demo.trigger;
    memory.finalSampling = 1;
    memory.calibration = demo.calibration;
    CTADoc document;
    CTAExtractor::Extract(memory, document.GetExtractedData(), document.GetReportData());
    try {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store, 4096);
        document.Serialize(ar);
        ar.Close();
    } catch (const CException&) {
        return false;
    }
    return true;
}

} // namespace capture_test
