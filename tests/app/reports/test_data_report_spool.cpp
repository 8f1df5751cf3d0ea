// The spool a data report's one-pass build gathers its entries in: blocks
// handed back in ascending order with each block's entries in the order
// they came, whether they stayed in memory or went to the spill file in
// several rounds, and nothing lost when no spill file can be made.
#include "app/reports/DataReportSpool.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct SSpoolRecord
{
    int block;
    DWORD page;
    DWORD packet;
    std::vector<BYTE> payload;
    bool operator==(const SSpoolRecord&) const = default;
};

// Entries of three blocks, interleaved as a walk meets them: block 2048
// (the lone packets) first, then blocks 37 and 5 alternating, with
// payloads of 0 to 40 bytes.
std::vector<SSpoolRecord> SpoolWalk(int count)
{
    std::vector<SSpoolRecord> walk;
    const int blocks[] = {2048, 37, 5, 37, 5, 5};
    for (int i = 0; i < count; ++i) {
        SSpoolRecord r{blocks[i % 6], static_cast<DWORD>(i / 7), static_cast<DWORD>(i), {}};
        for (int b = 0; b < i % 41; ++b)
            r.payload.push_back(static_cast<BYTE>(i + b));
        walk.push_back(r);
    }
    return walk;
}

std::vector<SSpoolRecord> SpoolReplay(const CDataReportSpool& spool, bool& ok)
{
    std::vector<SSpoolRecord> out;
    ok = spool.Replay([&](int block, const CDataReportSpool::SEntry& e) {
        out.push_back({block, e.page, e.packet, std::vector<BYTE>(e.data, e.data + e.length)});
        return true;
    });
    return out;
}

// What the replay must give: the walk sorted by block, stable.
std::vector<SSpoolRecord> SpoolExpected(std::vector<SSpoolRecord> walk)
{
    std::stable_sort(walk.begin(), walk.end(),
                     [](const SSpoolRecord& a, const SSpoolRecord& b) { return a.block < b.block; });
    return walk;
}

} // namespace

TEST(DataReportSpool, BlocksComeBackInOrderFromMemoryAndFromTheSpillFile)
{
    testsupport::TempFolder folder;
    const std::vector<SSpoolRecord> walk = SpoolWalk(600);
    struct SSpoolCase
    {
        size_t limit;
        bool spills;
    } cases[] = {{size_t{1} << 20, false}, {500, true}, {1, true}};
    for (const SSpoolCase& c : cases) {
        SCOPED_TRACE(c.limit);
        CDataReportSpool spool(folder.Root() + "/", c.limit);
        EXPECT_TRUE(spool.IsEmpty());
        for (const SSpoolRecord& r : walk)
            spool.Add(r.block, {r.page, r.packet, r.payload.data(), static_cast<DWORD>(r.payload.size())});
        EXPECT_EQ(spool.GetSpillCount() > 0, c.spills);
        if (c.spills) {
            EXPECT_GT(spool.GetSpillCount(), 3);
        }
        bool ok = false;
        EXPECT_EQ(SpoolReplay(spool, ok), SpoolExpected(walk));
        EXPECT_TRUE(ok);
        // The spill file has no name: the folder stays empty.
        EXPECT_TRUE(std::filesystem::is_empty(folder.Root()));
    }
}

TEST(DataReportSpool, WithoutASpillFileEverythingStaysInMemory)
{
    const std::vector<SSpoolRecord> walk = SpoolWalk(200);
    CDataReportSpool spool("/nonexistent-folder-of-the-spool/", 16);
    for (const SSpoolRecord& r : walk)
        spool.Add(r.block, {r.page, r.packet, r.payload.data(), static_cast<DWORD>(r.payload.size())});
    EXPECT_EQ(spool.GetSpillCount(), 0);
    bool ok = false;
    EXPECT_EQ(SpoolReplay(spool, ok), SpoolExpected(walk));
    EXPECT_TRUE(ok);

    // A visitor that stops ends the replay.
    int seen = 0;
    EXPECT_FALSE(spool.Replay([&](int, const CDataReportSpool::SEntry&) { return ++seen < 3; }));
    EXPECT_EQ(seen, 3);
}
