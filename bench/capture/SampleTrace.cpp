#include "SampleTrace.h"

#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/CaptureSessions.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace capture_bench {

std::vector<SPageSource> MakePageSources(Traffic traffic, int pageRecords, int distinct)
{
    std::vector<SPageSource> out;
    for (int i = 0; i < distinct; ++i) {
        capture_test::CCaptureBuilder b;
        if (traffic == Traffic::FullSpeed)
            capture_test::ScriptFullSpeedTraffic(b, static_cast<size_t>(pageRecords), static_cast<unsigned>(i + 1));
        else
            capture_test::ScriptTraffic(b, static_cast<size_t>(pageRecords), static_cast<unsigned>(i + 1));
        SPageSource s;
        s.port1 = std::make_unique<CSamplingRam>(pageRecords + 16);
        s.errors = std::make_unique<CProtocolErrorRam>(pageRecords + 16);
        b.Install(*s.port1, 1);
        b.InstallErrors(*s.errors);
        s.records = static_cast<DWORD>(b.Records(1).size());
        CSplitTransferBuilder builder(0, 0, 0, 0, 0);
        builder.BuildStored(nullptr, s.errors.get(), s.port1.get(), nullptr);
        // The numbers move as the transfers are taken.
        CUSBTransfer transfer;
        for (DWORD t = 0; t < builder.GetTransferCount(); ++t)
            builder.GetTransfer(static_cast<LONG>(t), &transfer);
        s.counts[0] = builder.GetNextControlNumber();
        s.counts[1] = builder.GetNextSplitNumber();
        s.counts[2] = builder.GetNextTransactionNumber();
        s.counts[3] = builder.GetNextEventNumber();
        s.counts[4] = builder.GetNextPacketNumber();
        out.push_back(std::move(s));
    }
    return out;
}

DWORD WriteSampleTrace(const std::vector<SPageSource>& sources, int pageRecords, double packets,
                       const std::string& path)
{
    CTransfersDoc doc;
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
    CTraceStore& store = doc.GetStore();
    DWORD numbers[5] = {};
    DWORD offset = 0;
    CArchive ar(&file, CArchive::store, 0x10000);
    for (size_t p = 0; numbers[4] < packets; ++p) {
        const SPageSource& s = sources[p % sources.size()];
        auto* page = new CTracePage;
        page->m_nTransfersBefore = static_cast<int>(numbers[0]);
        page->m_nSplitsBefore = static_cast<int>(numbers[1]);
        page->m_nTransactionsBefore = static_cast<int>(numbers[2]);
        page->m_nEventsBefore = static_cast<int>(numbers[3]);
        page->m_nPacketsBefore = static_cast<int>(numbers[4]);
        for (int k = 0; k < 5; ++k)
            numbers[k] += s.counts[k];
        page->m_nEndTransfer = static_cast<int>(numbers[0]);
        page->m_nEndSplit = static_cast<int>(numbers[1]);
        page->m_nEndTransaction = static_cast<int>(numbers[2]);
        page->m_nEndEvent = static_cast<int>(numbers[3]);
        page->m_nEndPacket = static_cast<int>(numbers[4]);
        page->m_nFirstItemIndex = page->m_nPacketsBefore + page->m_nEventsBefore;
        page->m_nLastItemIndex = page->m_nEndPacket + page->m_nEndEvent - 1;
        page->m_nPort1Start = static_cast<int>(p) * pageRecords;
        page->m_nPort1End = page->m_nPort1Start + s.port1->GetRecordCount() - 1;
        page->m_nState = CTracePage::StateReading;
        page->SetPort1Memory(s.port1.get());
        page->SetErrorMemory(s.errors.get());
        store.AddPage(page);
        store.WriteRawPage(page, &ar, &offset);
        page->m_nState = CTracePage::StateReleased;
        page->DetachPort1Memory();
        page->DetachErrorMemory();
    }
    store.WritePageTable(offset, &ar);
    ar.Close();
    file.Close();
    return offset;
}

void OpenSampleTrace(CTransfersDoc& doc, CFile& file, const std::string& path, DWORD tableOffset)
{
    file.Open(path.c_str(), CFile::modeReadWrite);
    doc.SetSampleFile(&file);
    doc.GetStore().ReadPageTable(tableOffset, nullptr);
}

double StatusMegabytes(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line)) {
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::strtod(line.c_str() + n + 1, nullptr) / 1024.0;
    }
    return 0.0;
}

std::string TempPath(const char* stem)
{
    return (std::filesystem::temp_directory_path() /
            (std::string(stem) + "-" + std::to_string(getpid()) + ".smp"))
        .string();
}

} // namespace capture_bench
