// Entries of a data report gathered in one walk of the trace, held per
// block until the walk ends, then handed back block by block.
//
// A report lists every payload of one device address and endpoint
// together, so a walk that meets all endpoints at once cannot write them
// as it goes. The spool keeps each block's entries in memory and moves
// them to a spill file of its own (unnamed, owner-only, in the report's
// temporary folder) when the memory it holds passes its limit. Without a
// spill file (none can be made, or the disk is full) everything stays in
// memory: no entry is lost.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CDataReportSpool
{
public:
    // One entry: where its data packet lies and its payload.
    struct SEntry
    {
        DWORD page = 0;
        DWORD packet = 0;
        const BYTE* data = nullptr;
        DWORD length = 0;
    };
    // Visits the entries of one block in the order they were added; FALSE
    // stops the replay.
    using Visitor = std::function<bool(int block, const SEntry& entry)>;

    static constexpr size_t kDefaultMemoryLimit = size_t{32} << 20;

    // folder: where the spill file goes (with its trailing slash, as the
    // report's temporary folder is given).
    explicit CDataReportSpool(std::string folder, size_t memoryLimit = kDefaultMemoryLimit);
    ~CDataReportSpool();
    CDataReportSpool(const CDataReportSpool&) = delete;
    CDataReportSpool& operator=(const CDataReportSpool&) = delete;

    void Add(int block, const SEntry& entry);
    // Every block in ascending number, each block's entries in the order
    // added. FALSE when the visitor stopped or the spill file could not be
    // read back.
    bool Replay(const Visitor& visit) const;

    bool IsEmpty() const { return m_blocks.empty(); }
    // How many times the memory went to the spill file.
    int GetSpillCount() const { return m_nSpills; }

private:
    struct SChunk
    {
        long long offset = 0;
        size_t size = 0;
    };
    struct SBlockData
    {
        std::vector<SChunk> spilled;
        std::vector<BYTE> bytes;  // entries not spilled yet
    };

    void spill();
    bool openSpillFile();
    static bool replayBytes(int block, const BYTE* bytes, size_t size, const Visitor& visit);

    std::string m_folder;
    size_t m_nMemoryLimit;
    size_t m_nInMemory = 0;
    std::map<int, SBlockData> m_blocks;
    int m_fd = -1;
    bool m_bSpillFailed = false;
    long long m_nSpillEnd = 0;
    int m_nSpills = 0;
};
