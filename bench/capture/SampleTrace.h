// Sample files of long traces for the capture benchmarks: a few distinct
// pages of scripted traffic are built once, then written in turn through
// the trace store (page memories, then the page table) until the trace
// holds the packets wanted, as a capture saved by the program would be.
#pragma once

#include "app/hardware/MemoryImages.h"
#include "platform/Types.h"

#include <memory>
#include <string>
#include <vector>

class CFile;
class CTransfersDoc;

namespace capture_bench {

// The traffic a page is scripted with.
enum class Traffic
{
    FullSpeed,  // capture_test::ScriptFullSpeedTraffic: about 4.3 records a packet
    Mixed,      // capture_test::ScriptTraffic: mostly high-speed, long packets
};

// One distinct page: its memories, and how far it moves each running
// number (transfers, splits, transactions, events, packets).
struct SPageSource
{
    std::unique_ptr<CSamplingRam> port1;
    std::unique_ptr<CProtocolErrorRam> errors;
    DWORD counts[5] = {};
    DWORD records = 0;
};

// `distinct` pages of pageRecords records of the traffic, seeds 1 on.
std::vector<SPageSource> MakePageSources(Traffic traffic, int pageRecords, int distinct);

// Writes a sample file at path holding at least `packets` packets, the
// sources taken in turn; returns the page table's offset.
DWORD WriteSampleTrace(const std::vector<SPageSource>& sources, int pageRecords, double packets,
                       const std::string& path);

// Opens the sample file in the document and reads its page table.
void OpenSampleTrace(CTransfersDoc& doc, CFile& file, const std::string& path, DWORD tableOffset);

// A value of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double StatusMegabytes(const char* key);

// A file name in the temporary folder, unique to the process.
std::string TempPath(const char* stem);

} // namespace capture_bench
