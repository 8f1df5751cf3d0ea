// The sequencer's event patterns and the images of its memories.
#include "app/hardware/MemoryImages.h"
#include "app/hardware/SeqEventPattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the sequencer's 13-character event patterns and the images of its memories. A pattern is
// built from a one-byte event code; its characters are 0, 1 or X, where X leaves the position
// open. Four of them can be read back as a number, and two patterns can be merged into one that
// satisfies both. The image tests fix the geometry of the event, state and unit memories and the
// contents Clear gives the event memory, which has to be allocated first.
TEST(SeqEventPattern, TextOfEveryKindOfCode)
{
    struct SCase
    {
        int code;
        const char* text;
    };
    const SCase cases[] = {
        {0, "X0000XXXXXXX1"},  {3, "X0000XXXX1XXX"},   {7, "X00001XXXXXXX"},   {32, "X0000XXXXXXX0"},
        {35, "X0000XXXX0XXX"}, {39, "X00000XXXXXXX"},  {64, "X0000XXXXXXXX"},  {69, "X0101XXXXXXXX"},
        {79, "X1111XXXXXXXX"}, {80, "X0000000000XX"},  {93, "X1110000100XX"},  {100, "X0000000000XX"},
        {128, "10000XXXXXXXX"}, {129, "00000XXXXXXXX"}, {130, "XXXXXXXXXXXXX"}, {131, "X0000XXXXXXXX"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(CSeqEventPattern(static_cast<BYTE>(c.code)).GetText(), c.text);
    }
    // Codes without an event address leave the text as it was.
    for (int code : {8, 31, 40, 63, 101, 127, 132, 164, 184, 255}) {
        // Starting from code 128 gives the pattern a known text, so a code that wrote anything
        // would show.
        CSeqEventPattern pattern(128);
        pattern.BuildFromCode(static_cast<BYTE>(code));
        EXPECT_STREQ(pattern.GetText(), "10000XXXXXXXX") << code;
    }
    EXPECT_STREQ(CSeqEventPattern().GetText(), "");
}

TEST(SeqEventPattern, TypeValueIsTheBusEventNumber)
{
    // The value is characters 1 to 4 read as a binary number: code 69 gives X0101..., so 5. Where
    // those characters are X, as for code 130, it is 0.
    EXPECT_EQ(CSeqEventPattern(69).GetTypeValue(), 5);
    EXPECT_EQ(CSeqEventPattern(79).GetTypeValue(), 15);
    EXPECT_EQ(CSeqEventPattern(93).GetTypeValue(), 14);  // HNP shares Connect's number
    EXPECT_EQ(CSeqEventPattern(3).GetTypeValue(), 0);
    EXPECT_EQ(CSeqEventPattern(130).GetTypeValue(), 0);
}

TEST(SeqEventPattern, MergeIntersectsOrRefuses)
{
    struct SCase
    {
        const char* ours;
        const char* theirs;
        BOOL result;
        const char* after;
    };
    // An X gives way to the other side's digit, equal digits stay, and 0 against 1 refuses the
    // merge. In the last case character 0 takes the 1, then character 2 is 1 against 0 and the
    // merge stops there.
    const SCase cases[] = {
        {"X0000XXXXXXXX", "10000XXX1XXXX", TRUE, "10000XXX1XXXX"},
        {"10000XXX1XXXX", "X0000XXXXXXXX", TRUE, "10000XXX1XXXX"},
        {"XXXXXXXXXXXXX", "X0110XXXXXXX0", TRUE, "X0110XXXXXXX0"},
        {"X0000XXXX1XXX", "X0000XXXX0XXX", FALSE, nullptr},
        // The positions before the conflict are already taken: the caller
        // drops the pattern.
        {"X0101XXXXXXXX", "10000XXXXXXXX", FALSE, "10101XXXXXXXX"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.ours) + " with " + c.theirs);
        CSeqEventPattern ours, theirs;
        std::string a = c.ours, b = c.theirs;
        for (int i = 0; i < CSeqEventPattern::kLength; ++i) {
            ours.SetAt(i, a[i]);
            theirs.SetAt(i, b[i]);
        }
        EXPECT_EQ(ours.Merge(theirs), c.result);
        if (c.after) {
            EXPECT_STREQ(ours.GetText(), c.after);
        }
    }
    // A pattern whose text was never set cannot be merged in.
    CSeqEventPattern any(130);
    EXPECT_FALSE(any.Merge(CSeqEventPattern()));

    CSeqEventPattern copy;
    copy.Assign(CSeqEventPattern(35));
    EXPECT_STREQ(copy.GetText(), "X0000XXXX0XXX");
}

TEST(SequencerImages, GeometryAndIdentity)
{
    CSequencerEventRam events;
    EXPECT_EQ(events.GetDepth(), 0x40000);
    EXPECT_EQ(events.GetRecordSize(), 1);
    EXPECT_EQ(events.GetAddressBits(), 18);
    EXPECT_EQ(events.GetName(), "Sequencer Event");
    EXPECT_EQ(events.GetSelectCode(), 2);

    CSequencerStateRam states;
    EXPECT_EQ(states.GetDepth(), 32);
    EXPECT_EQ(states.GetRecordSize(), 4);
    EXPECT_EQ(states.GetAddressBits(), 5);
    EXPECT_EQ(states.GetName(), "Sequencer State");
    EXPECT_EQ(states.GetSelectCode(), 4);

    CSequencerUnitRam unit;
    EXPECT_EQ(unit.GetDepth(), 32);
    EXPECT_EQ(unit.GetRecordSize(), 4);
    EXPECT_EQ(unit.GetSelectCode(), 4);
}

TEST(SequencerImages, ClearedEventMemoryKeepsEveryStateWhereItIs)
{
    CSequencerEventRam events;
    EXPECT_FALSE(events.Clear());  // no buffer yet
    ASSERT_TRUE(events.Allocate());
    // A stray byte, so that the zero expected at index 5 below has to come from Clear.
    events.GetBuffer()[5] = 0x07;
    ASSERT_TRUE(events.Clear());
    EXPECT_EQ(events.GetUsedBytes(), 0);
    const BYTE* entries = events.GetBuffer();
    EXPECT_EQ(entries[0], 0x00);
    EXPECT_EQ(entries[5], 0x00);
    EXPECT_EQ(entries[8191], 0x00);
    // Each state has 8192 entries, and a cleared entry holds its own state number shifted left by
    // three. Index 3 * 8192 + 100 belongs to state 3, so 3 << 3 = 0x18; the last index belongs to
    // state 31, so 0xF8.
    EXPECT_EQ(entries[8192], 0x08);
    EXPECT_EQ(entries[3 * 8192 + 100], 0x18);
    EXPECT_EQ(entries[262143], 0xF8);
}

} // namespace
