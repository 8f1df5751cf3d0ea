// The endpoint pane's rules without a display: the lists by speed, the
// controls an endpoint's type, direction, speed, project kind, Loop Back
// and handshake leave usable, the reply-time and number ranges, the number
// as typed and left, and the data blocks offered.
#include "app/emulation/DevEmEndpointRules.h"
#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace devemendpoint;

// Copies the texts in list order, so a test can compare a whole list in one assertion: a missing,
// extra or reordered entry fails, and the failure prints readable strings. Only the text is
// compared; an entry's data value has to be checked separately.
std::vector<std::string> EndpointRuleTexts(const std::vector<SEntry>& entries)
{
    std::vector<std::string> out;
    for (const SEntry& entry : entries)
        out.emplace_back(entry.text);
    return out;
}

// The error lines left usable, by text.
std::string EndpointRuleUsableErrors(const SControls& controls)
{
    std::string out;
    // The list's order gives the index into errorEnabled, so the two must keep the same order.
    // Reordering one alone would pair a flag with the wrong text.
    const std::vector<SEntry> lines = ErrorLines();
    for (size_t line = 0; line < lines.size(); ++line)
        if (controls.errorEnabled[line])
            out += std::string(out.empty() ? "" : ",") + lines[line].text;
    return out;
}

} // namespace

// The speed argument is a code: 0 is high speed, 1 is full speed and 2 is the remaining one, which
// offers no Isochronous. DirectionChoices takes no speed because Out and In are the same for each
// of them.
TEST(DevEmEndpointRules, ListsBySpeed)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(EndpointRuleTexts(TransferTypeChoices(0)), (V{"Isochronous", "Bulk", "Interrupt"}));
    EXPECT_EQ(EndpointRuleTexts(TransferTypeChoices(1)), (V{"Isochronous", "Bulk", "Interrupt"}));
    EXPECT_EQ(EndpointRuleTexts(TransferTypeChoices(2)), (V{"Bulk", "Interrupt"}));
    EXPECT_EQ(EndpointRuleTexts(DirectionChoices()), (V{"Out", "In"}));
    // NYet and Err are offered at speed 0 only. The other five answers keep the same relative
    // order at speeds 1 and 2, so a position in one list is not the same choice in the other:
    // Stall is fourth here and third below.
    EXPECT_EQ(EndpointRuleTexts(HandshakeChoices(0)),
              (V{"Auto Response", "No Response", "NYet", "Stall", "Nak", "Ack", "Err"}));
    for (int speed : {1, 2})
        EXPECT_EQ(EndpointRuleTexts(HandshakeChoices(speed)),
                  (V{"Auto Response", "No Response", "Stall", "Nak", "Ack"}));
    const std::vector<SEntry> lines = ErrorLines();
    // The size is asserted, not just expected, because front() and back() on an empty list would
    // be undefined.
    ASSERT_EQ(lines.size(), 11u);
    // The trailing space belongs to the text. Trimming it in the table breaks this check and the
    // error strings compared in the control-state test.
    EXPECT_STREQ(lines.front().text, "Synch ");
    // The last line sits at index 10, yet its data is 2048, which is 2 to the 11th. The data
    // therefore can't be computed as 1 shifted by the index; take it from the entry.
    EXPECT_EQ(lines.back().data, 2048u);
    const std::vector<SEntry> types = ErrorTypeChoices();
    ASSERT_EQ(types.size(), 11u);
    EXPECT_STREQ(types.front().text, "No Error");
    // EOP Length exists as an error line but not as an error type. Both lists still have eleven
    // entries, as the types add "No Error" at the front, so equal sizes don't mean equal indexes.
    for (const SEntry& entry : types)
        EXPECT_STRNE(entry.text, "EOP Length");
}

// The two checks correct a bad value differently. A reply time falls back to the low end of its
// range whichever side it missed, so 2001 at speed 0 becomes 400 and 50 at speed 1 becomes 8. An
// endpoint number goes to the nearest end, so 9 becomes 7 and -3 becomes 1.
TEST(DevEmEndpointRules, ReplyTimeAndNumberRanges)
{
    struct Row
    {
        int speed;
        long value;
        long kept;
        const char* message;
    };
    const Row rows[] = {
        {0, 400, 400, ""},
        {0, 2000, 2000, ""},
        {0, 399, 400, "Please enter value between 400 to 2000 for Endpoint Reply Time"},
        {0, 2001, 400, "Please enter value between 400 to 2000 for Endpoint Reply Time"},
        {1, 8, 8, ""},
        {1, 50, 8, "Please enter value between 8 to 30 for Endpoint Reply Time"},
        {1, 7, 8, "Please enter value between 8 to 30 for Endpoint Reply Time"},
        {2, 6, 6, ""},
        {2, 31, 6, "Please enter value between 6 to 30 for Endpoint Reply Time"},
    };
    for (const Row& row : rows) {
        const SChecked checked = CheckReplyTime(row.speed, row.value);
        EXPECT_EQ(checked.value, row.kept) << row.speed << " " << row.value;
        EXPECT_EQ(checked.message.str(), row.message) << row.speed << " " << row.value;
    }
    const std::pair<long, long> numbers[] = {{0, 1}, {-3, 1}, {1, 1}, {7, 7}, {8, 7}, {9, 7}};
    for (const auto& [typed, kept] : numbers) {
        const SChecked checked = CheckEndpointNumber(typed);
        EXPECT_EQ(checked.value, kept) << typed;
        // A message appears exactly when the number had to be changed, so callers can use an empty
        // message as the sign that the input was accepted.
        EXPECT_EQ(checked.message.IsEmpty(), typed == kept) << typed;
        if (!checked.message.IsEmpty()) {
            EXPECT_EQ(checked.message.str(), kNumberRange);
        }
    }
    // Transfer type 1 forces the ratio to 1 whatever was asked, while type 2 keeps the given 8.
    EXPECT_EQ(RatioForTransferType(1, 8), 1u);
    EXPECT_EQ(RatioForTransferType(2, 8), 8u);
}

// The number edit as the user types and leaves it, with endpoints 2 and 7
// of the configuration taken by others: the endpoint never holds a number
// outside 1 to 7 nor one of theirs.
TEST(DevEmEndpointRules, NumberTakenAsTypedAndLeft)
{
    // The predicate reports 7 as used even in the row where the endpoint itself holds 7. The rule
    // therefore has to let the endpoint's current number through regardless of what the predicate
    // says.
    const auto used = [](int number) { return number == 2 || number == 7; };
    struct Row
    {
        const char* text;
        int current;
        bool leaving;
        int number;
        // An empty string means the edit's text is left alone; otherwise it is the text to put
        // into the edit.
        const char* shown;
        bool outOfRange;
        int refused;  // 0: no address message
    };
    // While typing, unusable text changes nothing, so the user can clear the edit before entering
    // a digit. On leaving, the number is first clamped and then tested against the others. "8"
    // over 5 becomes 7, 7 is taken, so the endpoint returns to 5 and both outOfRange and the
    // refused 7 are reported. The eleven-digit row exceeds a 32-bit int and must still count as
    // too large, not wrap to some number in range.
    const Row rows[] = {
        {"5", 1, false, 5, "", false, 0},   // a free number is taken at once
        {"9", 1, false, 1, "", false, 0},   // out of range: it waits in the edit
        {"0", 3, false, 3, "", false, 0},
        {"", 3, false, 3, "", false, 0},    // an emptied edit waits for a digit
        {"x", 3, false, 3, "", false, 0},
        {"2", 1, false, 1, "1", false, 2},  // another's: refused, the edit shows the own
        {"1", 1, false, 1, "", false, 0},
        {"9", 1, true, 1, "1", true, 7},    // clamped to 7, which another has
        {"9", 3, true, 3, "3", true, 7},
        {"9", 7, true, 7, "7", true, 0},    // its own number: kept
        {"0", 3, true, 1, "1", true, 0},    // clamped to a free 1
        {"", 3, true, 1, "1", true, 0},
        {"8", 5, true, 5, "5", true, 7},
        {"4", 5, true, 4, "4", false, 0},   // in range: taken as typed
        {"2", 5, true, 5, "5", false, 2},
        {"99999999999", 5, true, 5, "5", true, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + (row.leaving ? " left" : " typed") + " over " +
                     std::to_string(row.current));
        const SNumberEntry entry = EnterEndpointNumber(row.text, row.current, row.leaving, used);
        EXPECT_EQ(entry.number, row.number);
        EXPECT_EQ(entry.shown.str(), row.shown);
        EXPECT_EQ(entry.outOfRange, row.outOfRange);
        EXPECT_EQ(entry.addressUsed, row.refused != 0);
        // The refused number is compared only when an address was refused; otherwise the test
        // leaves its value open.
        if (row.refused) {
            EXPECT_EQ(entry.refused, row.refused);
        }
        EXPECT_GE(entry.number, kMinNumber);
        EXPECT_LE(entry.number, kMaxNumber);
    }
}

// Each row fixes one combination of inputs and lists the whole resulting state, so a rule changed
// for one case shows up in its neighbours. Kinds 0 and 1 give the same states for bulk in; kind 2
// switches the controls off.
TEST(DevEmEndpointRules, ControlStatesByTypeDirectionSpeedKindLoopBackAndHandshake)
{
    const std::string all = "Synch ,PID Error,Invalid PID,Bit Stuff,CRC,EOP Length,Packet Length,Toggle,Time Out,"
                            "Babble,Loss Of Activity";
    struct Row
    {
        const char* what;
        DWORD type;
        bool in;
        int speed;
        int kind;
        bool loopBack;
        DWORD handshake;
        // ratio, data, packet size, reply time, handshake, loop back,
        // loop back unchecked
        bool ratio, data, packetSize, replyTime, handshakeOn, loopBackOn, loopBackUnchecked;
        std::string errors;
    };
    // Looping back an OUT endpoint frees its packet size and changes nothing else in the row.
    // Handshake 8 takes away the ratio. Bulk out loses Bit Stuff, CRC and Toggle, while bulk in at
    // high speed loses Synch, Bit Stuff and Loss Of Activity. In the advanced kind
    // loopBackUnchecked stays true, because it follows from type and direction even with
    // everything else off.
    const Row rows[] = {
        {"iso out", 1, false, 1, 0, false, 1, false, false, false, false, false, true, false, ""},
        {"iso out looped back keeps the packet size", 1, false, 1, 0, true, 1, false, false, true, false, false, true,
         false, ""},
        {"iso in", 1, true, 1, 0, false, 1, false, true, true, true, false, false, false, all},
        {"bulk out", 2, false, 1, 0, false, 1, true, false, false, true, true, true, false,
         "Synch ,PID Error,Invalid PID,EOP Length,Packet Length,Time Out,Babble,Loss Of Activity"},
        {"bulk out looped back", 2, false, 1, 0, true, 1, true, false, true, true, true, true, false,
         "Synch ,PID Error,Invalid PID,EOP Length,Packet Length,Time Out,Babble,Loss Of Activity"},
        {"bulk in", 2, true, 1, 0, false, 1, true, true, true, true, true, false, true, all},
        {"interrupt in with a Nak handshake has no ratio", 3, true, 1, 0, false, 8, false, true, true, true, true,
         false, true, all},
        {"bulk in at high speed", 2, true, 0, 0, false, 1, true, true, true, true, true, false, true,
         "PID Error,Invalid PID,CRC,EOP Length,Packet Length,Toggle,Time Out,Babble"},
        {"bulk in in the OTG kind", 2, true, 1, 1, false, 1, true, true, true, true, true, false, true, all},
        {"bulk in in the advanced kind", 2, true, 1, 2, false, 1, false, false, false, false, false, false, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const SControls c = ControlStates(row.type, row.in, row.speed, row.kind, row.loopBack, row.handshake);
        EXPECT_EQ(c.ratio, row.ratio);
        EXPECT_EQ(c.data, row.data);
        EXPECT_EQ(c.packetSize, row.packetSize);
        EXPECT_EQ(c.replyTime, row.replyTime);
        EXPECT_EQ(c.handshake, row.handshakeOn);
        EXPECT_EQ(c.loopBack, row.loopBackOn);
        EXPECT_EQ(c.loopBackUnchecked, row.loopBackUnchecked);
        EXPECT_EQ(EndpointRuleUsableErrors(c), row.errors);
        EXPECT_EQ(c.advanced, row.kind == 2);
        EXPECT_EQ(c.errorGroup, row.kind != 2);
        // A line made unusable by the endpoint's kind is also unchecked;
        // the advanced kind only greys them.
        if (row.kind != 2) {
            // Covers each line, usable or not: a usable line must not be cleared, or the user's
            // tick would be lost whenever the states are refreshed.
            for (size_t line = 0; line < kErrorLines; ++line) {
                EXPECT_EQ(c.errorCleared[line], !c.errorEnabled[line]) << line;
            }
        }
    }
}

// A choice's index is the block's position in the full list, not its position among the choices.
// With the middle block skipped, "Other" is choice 1 but keeps index 2, which is what a lookup in
// the block list needs.
TEST(DevEmEndpointRules, DataChoicesSkipBlocksWithDontCareBits)
{
    CDataBlockList blocks;
    auto add = [&](const char* name, const char* bits) {
        // AddNew returns the new block's position, which GetAt turns into a pointer. The list
        // keeps the block, so the pointer is only borrowed and isn't deleted here.
        CDataBlock* block = blocks.GetAt(blocks.AddNew());
        block->SetName(name);
        block->InsertBits(bits, 8, 0);
    };
    add("Plain", "00000001");
    add("Masked", "0000XX01");
    add("Other", "11111111");
    const std::vector<SDataChoice> choices = DataChoices(&blocks);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].name.str(), "Plain");
    EXPECT_EQ(choices[0].index, 0);
    EXPECT_EQ(choices[1].name.str(), "Other");
    EXPECT_EQ(choices[1].index, 2);
    // No block list at all is valid input and gives no choices.
    EXPECT_TRUE(DataChoices(nullptr).empty());
}
