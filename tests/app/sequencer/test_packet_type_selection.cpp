// PID patterns: building, classifying, narrowing to full speed, the PIDs a
// pattern matches, and the list of types the selection offers.
#include "app/sequencer/PacketTypeSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

TEST(PacketTypeSelection, PatternsOfPids)
{
    const struct
    {
        std::vector<int> pids;
        const char* pattern;
    } cases[] = {
        {{13, 11}, "1XX1"},
        {{3, 11}, "X011"},
        {{3, 15}, "XX11"},
        {{2, 14}, "XX10"},
        {{12}, "1100"},
        {{2, 10, 14, 6, 12}, "XXX0"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPacketTypeSelection::PatternOfPids(c.pids), c.pattern) << c.pattern;
    EXPECT_EQ(CPacketTypeSelection::PidText(16), "");
}

TEST(PacketTypeSelection, ClassifyingAndNarrowing)
{
    const struct
    {
        const char* pattern;
        int kind;
        const char* narrowed;
    } cases[] = {
        {"0011", 0, "0011"},
        {"0111", 0, "0011"},  // DATA2 alone
        {"XX11", 0, "X011"},  // every data PID: DATA0 and DATA1 stay
        {"1111", 0, "0011"},
        {"XXXX", 0, "X011"},  // data is tried first
        {"XX10", 1, "XX10"},  // ACK, NAK and STALL stay
        {"0110", 1, "0010"},  // NYET alone
        {"1100", 1, "0010"},  // ERR
        {"0001", 2, "0010"},  // an OUT token: neither kind
        {"", 2, "0010"},
    };
    for (const auto& c : cases) {
        CPacketTypeSelection fresh;
        EXPECT_EQ(fresh.ClassifyPattern(c.pattern), c.kind) << c.pattern;
        EXPECT_EQ(fresh.GetKind(), c.kind) << c.pattern;
        CPacketTypeSelection narrowing;
        EXPECT_EQ(narrowing.NarrowToFullSpeed(c.pattern), c.narrowed) << c.pattern;
    }
    // A pattern of neither kind leaves the kind found before.
    CPacketTypeSelection s;
    s.ClassifyPattern("XX11");
    EXPECT_EQ(s.ClassifyPattern("0101"), 0);
    EXPECT_EQ(s.NarrowToFullSpeed("0101"), "0011");
}

TEST(PacketTypeSelection, MatchingSetsOnlyTheEntriesOfDataAndHandshakePids)
{
    const struct
    {
        const char* pattern;
        std::set<int> pids;
    } cases[] = {
        {"XXXX", {2, 3, 6, 7, 10, 11, 12, 14, 15}},
        {"XX11", {3, 7, 11, 15}},
        {"0X10", {2, 6}},
        {"1001", {}},
        {"X", {}},
    };
    for (const auto& c : cases) {
        DWORD table[16];
        std::fill(std::begin(table), std::end(table), 7u);
        CPacketTypeSelection().GetMatchingPids(c.pattern, table);
        for (int pid = 0; pid < 16; ++pid)
            EXPECT_EQ(table[pid], c.pids.count(pid) ? 1u : 7u) << c.pattern << " PID " << pid;
    }
}

TEST(PacketTypeSelection, TheListFollowsKindAndSpeed)
{
    const struct
    {
        const char* pattern;
        int speed;
        const char* caption;
        std::vector<const char*> texts;
        std::vector<bool> marks;
    } cases[] = {
        {"X011", 0, "Data Packet Types", {"Data0", "Data1", "Data2", "MData"}, {true, true, false, false}},
        {"X011", 3, "Data Packet Types", {"Data0", "Data1", "Data2", "MData"}, {true, true, false, false}},
        {"XX11", 1, "Data Packet Types", {"Data0", "Data1"}, {true, true}},
        {"XX10", 0, "Handshake Packet Types", {"ACK", "NAK", "Stall", "NYet", "ERR"},
         {true, true, true, true, false}},
        {"XX10", 2, "Handshake Packet Types", {"ACK", "NAK", "Stall"}, {true, true, true}},
        {"1101", 0, "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " speed " + std::to_string(c.speed));
        CPacketTypeSelection s;
        s.SetPattern(c.pattern);
        s.SetSpeed(c.speed);
        s.LoadItems();
        EXPECT_STREQ(s.GetCaption(), c.caption);
        ASSERT_EQ(s.GetItemCount(), static_cast<int>(c.texts.size()));
        for (int i = 0; i < s.GetItemCount(); ++i) {
            EXPECT_STREQ(s.GetItemText(i), c.texts[static_cast<size_t>(i)]);
            EXPECT_EQ(s.IsMarked(i) != FALSE, c.marks[static_cast<size_t>(i)]) << i;
        }
    }

    // Marks build the pattern: the user's two checks, then all, then none.
    CPacketTypeSelection s;
    s.SetPattern("0010");
    s.SetSpeed(0);
    s.LoadItems();
    s.SetMark(2, TRUE);
    EXPECT_EQ(s.BuildPattern(), "XX10");
    s.CheckAll();
    EXPECT_EQ(s.BuildPattern(), "XXX0");
    s.ResetAll();
    EXPECT_EQ(s.BuildPattern(), "");
}

} // namespace

namespace {

// What OK makes of the user's checks: the pattern, the refusal and the
// overlap warning that lists every type the pattern takes.
TEST(PacketTypeSelection, ConfirmingTheChecks)
{
    const struct
    {
        const char* pattern;  // the list is loaded from it, then checked
        int speed;
        std::vector<int> checked;
        const char* result;
        const char* warning;  // "" when there is none
    } cases[] = {
        {"0011", 0, {0, 1}, "X011", ""},
        {"0011", 0, {0, 3}, "XX11",
         "Your selection automatically includes these packets: \n\n0 - Data0\n1 - Data1\n2 - Data2\n3 - MData\n"
         "\n Do you want to proceed?"},
        {"0010", 0, {0, 2}, "XX10",
         "Your selection automatically includes these packets: \n\n0 - ACK\n1 - NAK\n2 - Stall\n3 - NYet\n"
         "\n Do you want to proceed?"},
        {"0010", 1, {0, 2}, "XX10",
         "Your selection automatically includes these packets: \n\n0 - ACK\n1 - NAK\n2 - Stall\n"
         "\n Do you want to proceed?"},
        {"0010", 0, {}, "", ""},
    };
    for (const auto& c : cases) {
        CPacketTypeSelection s;
        s.SetPattern(c.pattern);
        s.SetSpeed(c.speed);
        s.LoadItems();
        s.ResetAll();
        for (int item : c.checked)
            s.SetMark(item, TRUE);
        const CPacketTypeSelection::SConfirmation confirm = s.Confirm();
        EXPECT_EQ(confirm.pattern, c.result) << c.result;
        EXPECT_EQ(confirm.refused, c.checked.empty());
        EXPECT_EQ(confirm.overlap, *c.warning != '\0') << c.result;
        EXPECT_EQ(confirm.warning, c.warning);
        // The marks stay as the user left them (Cancel on the warning).
        for (int i = 0; i < s.GetItemCount(); ++i)
            EXPECT_EQ(s.IsMarked(i) != FALSE,
                      std::find(c.checked.begin(), c.checked.end(), i) != c.checked.end());
    }
}

} // namespace
