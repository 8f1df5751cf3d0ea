// The timing analyzer's time link: which record the X cursor goes to for a
// time and a code.
#include "app/viewer/PaneViewCommands.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace paneview;

// Pages of records in time order.
class FakeWalk : public IRecordWalk
{
public:
    std::vector<std::vector<SRecord>> pages;

    std::optional<SRecord> At(const CTracePosition& p) override
    {
        if (p.GetPage() < 0 || p.GetPage() >= static_cast<int>(pages.size()) || p.GetPacketIndex() < 0 ||
            p.GetPacketIndex() >= static_cast<int>(pages[p.GetPage()].size()))
            return std::nullopt;
        return pages[p.GetPage()][p.GetPacketIndex()];
    }
    std::optional<CTracePosition> Next(const CTracePosition& p) override
    {
        int page = p.GetPage();
        int index = p.GetPacketIndex() + 1;
        for (; page < static_cast<int>(pages.size()); ++page, index = 0)
            if (index < static_cast<int>(pages[page].size()))
                return Pos(page, index);
        return std::nullopt;
    }
    std::optional<CTracePosition> Previous(const CTracePosition& p) override
    {
        int page = p.GetPage();
        int index = p.GetPacketIndex() - 1;
        while (page >= 0) {
            if (index >= 0)
                return Pos(page, index);
            --page;
            index = page >= 0 ? static_cast<int>(pages[page].size()) - 1 : -1;
        }
        return std::nullopt;
    }
    std::optional<CTracePosition> FirstOfTrace() override { return Next(Pos(0, -1)); }
    std::optional<CTracePosition> LastOfTrace() override
    {
        const int last = static_cast<int>(pages.size()) - 1;
        return Previous(Pos(last, static_cast<int>(pages[last].size())));
    }
    static CTracePosition Pos(int page, int index)
    {
        CTracePosition p;
        p.Reset();
        p.Set(page, index, 1);
        return p;
    }
};

SRecord Event(int code, double t)
{
    return {false, code, t};
}
SRecord Packet(int pid, double t)
{
    return {true, pid, t};
}

std::pair<int, int> Where(const std::optional<CTracePosition>& p)
{
    return p ? std::make_pair(p->GetPage(), p->GetPacketIndex()) : std::make_pair(-1, -1);
}

TEST(TimeLink, RecordBeforeTheTimeAcrossAPageBoundary)
{
    FakeWalk walk;
    walk.pages = {{Packet(5, 0.1), Event(16, 0.2)}, {Packet(9, 0.3), Packet(9, 0.4)}};
    const CTracePosition trigger = FakeWalk::Pos(0, 0);
    // The first record at or after 0.25 is page 1's first; the one before
    // it, the last record of page 0, is taken: an event 16 at once.
    EXPECT_EQ(Where(SyncToTime(walk, trigger, 0.25, 0x10)), std::make_pair(0, 1));
    // A PID code: the packet before the time found at once.
    EXPECT_EQ(Where(SyncToTime(walk, trigger, 0.35, 0x0169)), std::make_pair(1, 0));
    // A record that does not agree with the code: the link message.
    EXPECT_FALSE(SyncToTime(walk, trigger, 0.35, 0x0105));
    // No trigger cursor.
    EXPECT_FALSE(SyncToTime(walk, FakeWalk::Pos(0, -1), 0.35, 0x0169));
    // Past the end: the last record of the trace.
    EXPECT_EQ(Where(SyncToTime(walk, trigger, 9.0, 0x0109)), std::make_pair(1, 1));
    // Backward with no record below the time: the first record of the
    // trace.
    EXPECT_EQ(Where(SyncToTime(walk, FakeWalk::Pos(1, 1), -0.5, 0x0105)), std::make_pair(0, 0));
}

TEST(TimeLink, EventGroupsGoToTheNearerNeighbour)
{
    FakeWalk walk;
    // Code 3: the record by time must be event 3; its neighbours of codes
    // 17 to 19 are looked at, the nearer taken.
    walk.pages = {{Event(17, 0.10), Event(3, 0.20), Event(18, 0.26), Event(2, 0.40)}};
    const CTracePosition trigger = FakeWalk::Pos(0, 0);
    EXPECT_EQ(Where(SyncToTime(walk, trigger, 0.25, 3)), std::make_pair(0, 2));
    // Equally far: the previous one.
    walk.pages = {{Event(17, 0.25), Event(3, 0.375), Event(18, 0.75), Event(2, 1.0)}};
    EXPECT_EQ(Where(SyncToTime(walk, trigger, 0.5, 3)), std::make_pair(0, 0));
    // Neither neighbour in the group: the record stays.
    walk.pages = {{Event(2, 0.10), Event(3, 0.20), Event(2, 0.30), Event(2, 0.40)}};
    EXPECT_EQ(Where(SyncToTime(walk, trigger, 0.25, 3)), std::make_pair(0, 1));
    // An event 26 never satisfies code 8.
    walk.pages = {{Event(2, 0.10), Event(26, 0.20), Event(2, 0.30)}};
    EXPECT_FALSE(SyncToTime(walk, trigger, 0.25, 8));
}

// A click on a trace record asks a linked timing view for its middle and
// its code; the code is one the trace's own time link reads back as that
// record.
TEST(TimeLink, AClickedRecordGivesItsMiddleAndItsCode)
{
    const struct
    {
        SRecord record;
        double duration;
        double time;
        int code;
    } cases[] = {
        {Packet(5, 0.25), 0.1, 0.30, 0x105},  // SOF
        {Packet(9, 1.0), 0.0, 1.0, 0x109},    // IN, no duration
        {Event(16, 2.0), 0.5, 2.25, 16},      // a bus event by its code
        {Event(3, -0.5), 0.25, -0.375, 3},    // before the trigger
    };
    for (const auto& c : cases) {
        const STimingLink link = TimingLinkOf(c.record, c.duration);
        EXPECT_DOUBLE_EQ(link.time, c.time);
        EXPECT_EQ(link.code, c.code);
        EXPECT_TRUE(MatchesCode(c.record, link.code, false));
        FakeWalk walk;
        walk.pages = {{c.record}};
        EXPECT_EQ(Where(SyncToTime(walk, FakeWalk::Pos(0, 0), link.time, link.code)), std::make_pair(0, 0));
    }
}

} // namespace
