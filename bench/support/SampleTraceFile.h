// Sample files of long traces for the benchmarks: distinct pages of
// scripted capture records, each decoded once for the item counts it moves
// the trace's running numbers by, written page after page through the
// trace store (taken in turn) until the trace holds enough packets, then
// the page table, by a child process when the caller must hold only what a
// document that opens the trace holds. And the process's memory figures.
#pragma once

#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/CaptureBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench_support {

// A value of /proc/self/status in megabytes ("VmRSS", "VmHWM").
inline double StatusMegabytes(const char* key)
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

struct SPageSource
{
    std::unique_ptr<CSamplingRam> port1;
    std::unique_ptr<CProtocolErrorRam> errors;
    // How far the page moves each running number: transfers, splits,
    // transactions, events, packets.
    DWORD counts[5] = {};
    // What the page holds, as a saved trace keeps it with the page (none:
    // the page's summary stays empty).
    std::optional<CTraceContentSummary> summary;
};

// Which source writes page p (the default: the sources in turn).
using PagePicker = std::function<size_t(int page)>;

// A script of at most a number of records, for a seed.
using Script = std::function<void(capture_test::CCaptureBuilder&, size_t, unsigned)>;

// count distinct pages of records records each, seeds 1 to count.
inline std::vector<SPageSource> MakeSources(const Script& script, int count, int records)
{
    std::vector<SPageSource> out;
    for (int i = 0; i < count; ++i) {
        capture_test::CCaptureBuilder b;
        script(b, static_cast<size_t>(records), static_cast<unsigned>(i + 1));
        SPageSource s;
        s.port1 = std::make_unique<CSamplingRam>(records + 16);
        s.errors = std::make_unique<CProtocolErrorRam>(records + 16);
        b.Install(*s.port1, 1);
        b.InstallErrors(*s.errors);
        CSplitTransferBuilder builder(0, 0, 0, 0, 0);
        builder.BuildStored(nullptr, s.errors.get(), s.port1.get(), nullptr);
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

// Writes a sample file of at least `packets` packets from the sources, each
// page pageRecords apart in the ring: the page data, then the page table.
// The table's offset.
inline DWORD WriteTrace(CTransfersDoc& doc, CFile& file, double packets, const std::vector<SPageSource>& sources,
                        int pageRecords, const PagePicker& pick = {})
{
    CTraceStore& store = doc.GetStore();
    DWORD numbers[5] = {};
    DWORD offset = 0;
    CArchive ar(&file, CArchive::store, 0x10000);
    for (int p = 0; numbers[4] < packets; ++p) {
        const SPageSource& s = sources[(pick ? pick(p) : static_cast<size_t>(p)) % sources.size()];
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
        page->m_nPort1Start = p * pageRecords;
        page->m_nPort1End = page->m_nPort1Start + s.port1->GetRecordCount() - 1;
        page->m_nState = CTracePage::StateReading;
        if (s.summary)
            page->GetSummary() = *s.summary;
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
    return offset;
}

// Hands an open sample file to a document and reads the file's page table,
// as opening the trace does.
inline void AttachSampleFile(CTransfersDoc& doc, CFile& file, DWORD tableOffset)
{
    doc.SetSampleFile(&file);
    doc.GetStore().ReadPageTable(tableOffset, nullptr);
}

// A sample file's path in the temporary folder, named for the benchmark and
// this process.
inline std::string TemporaryTracePath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() /
            ("ostrelva-" + name + "-bench-" + std::to_string(getpid()) + ".smp"))
        .string();
}

// WriteTrace in a child process, so that none of the writing stays in this
// one: the child creates the file at path and hands the table's offset back
// through path + ".offset", which is removed after it is read.
inline DWORD WriteTraceInChild(const std::string& path, double packets, const std::vector<SPageSource>& sources,
                               int pageRecords, const PagePicker& pick = {})
{
    const std::string offsetPath = path + ".offset";
    const pid_t child = fork();
    if (child == 0) {
        CTransfersDoc writer;
        CFile out(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
        const DWORD offset = WriteTrace(writer, out, packets, sources, pageRecords, pick);
        out.Close();
        std::ofstream(offsetPath) << offset;
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    DWORD tableOffset = 0;
    std::ifstream(offsetPath) >> tableOffset;
    std::remove(offsetPath.c_str());
    return tableOffset;
}

} // namespace bench_support
