// A forward search through 1 GB of payload bytes for a pattern no payload
// holds (goal: 200 MB/s or more on one core): the stream read window by
// window from the report file and every position tested.
//
//   taskset -c 2 build/bin/payloadreport_search_bench
//
// The report is a high-speed device's bulk traffic: transfers of 512-byte
// payloads with a short last one, IN and OUT on two endpoints of one
// address (2.1 million payloads). It is written into the temporary folder
// once (it takes about 1 GB there) and removed at the end.
#include "payloadreport/PayLoadRowBuilder.h"
#include "payloadreport/PayLoadSearch.h"
#include "payloadreport/TallyraDoc.h"

#include "platform/File.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned long long kSearchBenchBytes = 1ull << 30;

class CSearchBenchReport
{
public:
    CSearchBenchReport()
    {
        m_path = (std::filesystem::temp_directory_path() /
                  ("ostrelva-bench-" + std::to_string(::getpid()) + "-search.rpt"))
                     .string();
        m_file = std::make_unique<CFile>(m_path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
        m_doc.SetMaxParams(3);
        m_doc.SetMaxSubParams(2);
        CDataReportEngine* engine = m_doc.GetDataReportEnginePtr();
        engine->SetFile(m_file.get());
        CDWordArray params, subParams;
        params.SetSize(3);
        subParams.SetSize(2);
        std::mt19937 random(112);
        std::vector<BYTE> bytes(512);
        unsigned long long written = 0;
        DWORD transfer = 0, transaction = 0;
        while (written < kSearchBenchBytes) {
            const DWORD in = random() % 2;
            const int count = 1 + static_cast<int>(random() % 128);
            ++transfer;
            for (int i = 0; i < count && written < kSearchBenchBytes; ++i) {
                const DWORD n = i + 1 == count ? 1 + random() % 512 : 512;
                for (BYTE& b : bytes)
                    b = static_cast<BYTE>(random() & 0x7F);  // the pattern's 0xFF never occurs
                params[0] = in;
                params[1] = 3;
                params[2] = in ? 1 : 2;
                subParams[0] = transfer;
                subParams[1] = ++transaction;
                engine->AddDataPayLoad(params, subParams, bytes.data(), n);
                written += n;
            }
        }
        engine->Finish();
        engine->Open(m_file.get());
        CTallyraSetting setting;
        for (int p = 0; p < 3; ++p)
            setting.m_paramFlags.Add(1);
        m_builder.Attach(&m_doc);
        m_builder.Setup(setting, 1);
        m_builder.CountRows(FALSE);
    }
    ~CSearchBenchReport()
    {
        m_doc.GetDataReportEnginePtr()->SetFile(nullptr);
        m_file.reset();
        std::filesystem::remove(m_path);
    }
    CPayLoadRowBuilder& Builder() { return m_builder; }

private:
    std::string m_path;
    std::unique_ptr<CFile> m_file;
    CTallyraDoc m_doc;
    CPayLoadRowBuilder m_builder;
};

CSearchBenchReport& SearchReport()
{
    static CSearchBenchReport report;
    return report;
}

void BM_ForwardSearchThroughAGigabyte(benchmark::State& state)
{
    CPayLoadRowBuilder& builder = SearchReport().Builder();
    CPayLoadSearchRequest request;
    request.m_pattern = {0xFF, 0x00, 0xFF, 0x00};
    request.m_mask = {0, 0, 0, 0};
    request.m_position.m_nRow = 0;
    request.m_position.m_nCol = -1;
    for (auto _ : state) {
        const std::unique_ptr<CPayLoadPosition> hit = builder.Search(request);
        if (hit->m_nStatus != CPayLoadPosition::statusNotFound)
            state.SkipWithError("a pattern no payload holds was found");
    }
    state.SetBytesProcessed(static_cast<int64_t>(builder.StreamLength()) * state.iterations());
}
BENCHMARK(BM_ForwardSearchThroughAGigabyte)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
