// Sample files of the capture chain benchmarks: scripted pages written
// through the trace store into a file of their own (support/SampleTraceFile.h),
// and opened again as a document opens a saved trace.
#pragma once

#include "platform/Types.h"
#include "support/CaptureSessions.h"
#include "support/SampleTraceFile.h"

#include <string>

class CFile;
class CTransfersDoc;

namespace capture_bench {

// Writes a sample file at path of at least `packets` packets: `distinct`
// pages of pageRecords records scripted by script (seeds 1 on), taken in
// turn. The page table's offset.
DWORD WriteSampleFile(const bench_support::Script& script, int pageRecords, int distinct, double packets,
                      const std::string& path);

// Opens the sample file in the document and reads its page table.
void OpenSampleTrace(CTransfersDoc& doc, CFile& file, const std::string& path, DWORD tableOffset);

// A file name in the temporary folder, unique to the process.
std::string TempPath(const char* stem);

} // namespace capture_bench
