#include "SampleTrace.h"

#include "app/capture/TraceStore.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/File.h"

#include <filesystem>
#include <unistd.h>

namespace capture_bench {

DWORD WriteSampleFile(const bench_support::Script& script, int pageRecords, int distinct, double packets,
                      const std::string& path)
{
    const auto sources = bench_support::MakeSources(script, distinct, pageRecords);
    CTransfersDoc writer;
    CFile out(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
    const DWORD offset = bench_support::WriteTrace(writer, out, packets, sources, pageRecords);
    out.Close();
    return offset;
}

void OpenSampleTrace(CTransfersDoc& doc, CFile& file, const std::string& path, DWORD tableOffset)
{
    file.Open(path.c_str(), CFile::modeReadWrite);
    doc.SetSampleFile(&file);
    doc.GetStore().ReadPageTable(tableOffset, nullptr);
}

std::string TempPath(const char* stem)
{
    return (std::filesystem::temp_directory_path() / (std::string(stem) + "-" + std::to_string(getpid()) + ".smp"))
        .string();
}

} // namespace capture_bench
