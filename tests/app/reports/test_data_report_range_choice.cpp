// The choice behind the "Data Report Range Selection" dialog: the lists it
// offers for what the trace holds, the three-state checks and what a click
// or a Select All / Reset All does to the table of combinations, the range
// modes the combos switch to, and the item numbers OK accepts.
#include "app/reports/DataReportRangeChoice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Token kinds go in the third argument of SetPresent and IsSelected and handshake kinds in the
// fourth, after address and endpoint. Both sets are plain BYTEs with overlapping values (1 is
// SETUP as a token but NAK as a handshake), so swapped arguments would still compile.
constexpr BYTE kRangeSetupKind = 1, kRangeInKind = 2, kRangeOutKind = 3, kRangeEventKind = 4;
constexpr BYTE kRangeAckKind = 0, kRangeNakKind = 1, kRangeStallKind = 2, kRangeUnknownKind = 6;

// Device 5 (IN endpoint 1 ACKed and NAKed, OUT endpoint 2), device 3's
// control endpoint and the items outside transactions.
std::unique_ptr<CDataReportRangeChoice> RangeChoiceOfATrace()
{
    auto choice = std::make_unique<CDataReportRangeChoice>();
    choice->SetPresent(5, 1, kRangeInKind, kRangeAckKind, 1);
    choice->SetPresent(5, 1, kRangeInKind, kRangeNakKind, 1);
    choice->SetPresent(5, 2, kRangeOutKind, kRangeAckKind, 1);
    choice->SetPresent(5, 2, kRangeOutKind, kRangeStallKind, 1);
    choice->SetPresent(3, 0, kRangeSetupKind, kRangeAckKind, 1);
    choice->SetPresent(3, 0, kRangeOutKind, kRangeAckKind, 1);
    // Address 128 and endpoint 16 are the entries that the lists show as "Unknown".
    choice->SetPresent(128, 16, kRangeEventKind, kRangeUnknownKind, 1);
    // These counts bound the item numbers: 0 to 39 are accepted for level 1 and 0 to 11 for level
    // 2.
    choice->SetLevelCount(1, 40);
    choice->SetLevelCount(2, 12);
    // With one of the three flags off, the cursor list has two lines, so 0 and 1 are its valid
    // line indexes.
    choice->SetCursorsAvailable(TRUE, FALSE, TRUE);
    choice->Open();
    return choice;
}

// Flattens a list into one string, so that a single comparison covers the order, the texts and the
// checks. A check is 0 for clear, 1 for fully selected and 2 for indeterminate; an empty list
// gives an empty string.
std::string RangeChoiceLines(const std::vector<datareportrange::SListItem>& items)
{
    std::string text;
    for (const datareportrange::SListItem& item : items)
        text += std::string(item.text.c_str()) + "=" + std::to_string(item.check) + "; ";
    return text;
}

TEST(DataReportRangeChoice, OpeningListsTheAddressesAndTheChoicesOfTheRange)
{
    auto choice = RangeChoiceOfATrace();
    EXPECT_EQ(RangeChoiceLines(choice->GetAddressItems()),
              "Device Addr. 3=1; Device Addr. 5=1; Device Addr: Unknown=1; ");
    EXPECT_TRUE(choice->GetEndpointItems().empty()) << "no address is chosen yet";
    EXPECT_TRUE(choice->GetHandshakeItems().empty());
    EXPECT_EQ(choice->GetRangeMode(), datareportrange::kAllSamples);
    ASSERT_EQ(choice->GetCursorItems().size(), 2u);
    EXPECT_STREQ(choice->GetCursorItems()[0].text.c_str(), "T-Cursor");
    EXPECT_EQ(choice->GetCursorItems()[1].value, 1);
    ASSERT_EQ(choice->GetLevelItems().size(), 2u);
    EXPECT_STREQ(choice->GetLevelItems()[0].text.c_str(), "Packet");
    EXPECT_EQ(choice->GetLevelChoice(true), 1);

    choice->ChooseAddress(1, false);
    EXPECT_EQ(RangeChoiceLines(choice->GetEndpointItems()),
              "Endpoint No: 1 ( IN )=1; Endpoint No: 2 ( OUT )=1; ");
    choice->ChooseEndpoint(1, false);
    // Endpoint 2 was set present with two handshakes only, so no line for NAK appears.
    EXPECT_EQ(RangeChoiceLines(choice->GetHandshakeItems()), "Acknowledged=1; Stalled=1; ");
    choice->ChooseAddress(0, false);
    EXPECT_EQ(RangeChoiceLines(choice->GetEndpointItems()),
              "Endpoint No: 0 ( SETUP )=1; Endpoint No: 0 ( OUT )=1; ")
        << "one line per token kind of an endpoint";
    // Moving to another address drops the endpoint choice made under device 5, so the handshake
    // list is empty again until an endpoint of device 3 is chosen.
    EXPECT_TRUE(choice->GetHandshakeItems().empty());
    choice->ChooseAddress(2, false);
    EXPECT_EQ(RangeChoiceLines(choice->GetEndpointItems()), "Endpoint No: Unknown=1; ");
    choice->ChooseEndpoint(0, false);
    EXPECT_TRUE(choice->GetHandshakeItems().empty()) << "the unknown address lists no handshakes";

    CDataReportRangeChoice empty;
    empty.Open();
    EXPECT_FALSE(empty.CanChooseCursors()) << "no cursor set";
    EXPECT_FALSE(empty.CanChooseNumbers()) << "all level counts 0";
    EXPECT_TRUE(empty.GetAddressItems().empty());
}

TEST(DataReportRangeChoice, ClicksAndButtonsSetTheCombinationsAndTheChecksFollow)
{
    // Each case runs act on a newly built choice, then compares both what the lists show and what
    // the table holds, as a check could be drawn right over a wrong table, or the reverse.
    struct Case
    {
        const char* what;
        std::function<void(CDataReportRangeChoice&)> act;
        const char* addresses;
        // Cases that only call ToggleAddress also get an endpoint list, because the click chooses
        // the address as well.
        const char* endpoints;  // of the chosen address
        // The first three are combinations of device 5 and setup0 is device 3's SETUP with ACK,
        // which shows whether an action on device 5 spilled over to another device.
        bool in1Ack, in1Nak, out2Ack, setup0;
    } cases[] = {
        {"a fully checked address is cleared by one click", [](auto& c) { c.ToggleAddress(1); },
         "Device Addr. 3=1; Device Addr. 5=0; Device Addr: Unknown=1; ",
         "Endpoint No: 1 ( IN )=0; Endpoint No: 2 ( OUT )=0; ", false, false, false, true},
        {"a second click selects it all again",
         [](auto& c) {
             c.ToggleAddress(1);
             c.ToggleAddress(1);
         },
         "Device Addr. 3=1; Device Addr. 5=1; Device Addr: Unknown=1; ",
         "Endpoint No: 1 ( IN )=1; Endpoint No: 2 ( OUT )=1; ", true, true, true, true},
        {"one handshake reset leaves its endpoint and address indeterminate",
         [](auto& c) {
             c.ChooseAddress(1, false);
             c.ChooseEndpoint(0, false);
             c.ToggleHandshake(1);
         },
         "Device Addr. 3=1; Device Addr. 5=2; Device Addr: Unknown=1; ",
         "Endpoint No: 1 ( IN )=2; Endpoint No: 2 ( OUT )=1; ", true, false, true, true},
        {"a click on an indeterminate address clears it",
         [](auto& c) {
             c.ChooseAddress(1, false);
             c.ChooseEndpoint(0, false);
             c.ToggleHandshake(1);
             // The address stands at 2 here, and the click takes it to 0, not to 1, so the ACK
             // that was still selected is cleared too.
             c.ToggleAddress(1);
         },
         "Device Addr. 3=1; Device Addr. 5=0; Device Addr: Unknown=1; ",
         "Endpoint No: 1 ( IN )=0; Endpoint No: 2 ( OUT )=0; ", false, false, false, true},
        {"an endpoint click takes its handshakes only",
         [](auto& c) {
             c.ChooseAddress(1, false);
             c.ToggleEndpoint(1);
         },
         "Device Addr. 3=1; Device Addr. 5=2; Device Addr: Unknown=1; ",
         "Endpoint No: 1 ( IN )=1; Endpoint No: 2 ( OUT )=0; ", true, true, false, true},
        {"choosing a line without changing its check changes nothing",
         [](auto& c) {
             c.ChooseAddress(1, false);
             c.ChooseEndpoint(0, false);
             c.ChooseHandshake(0, false);
         },
         "Device Addr. 3=1; Device Addr. 5=1; Device Addr: Unknown=1; ",
         "Endpoint No: 1 ( IN )=1; Endpoint No: 2 ( OUT )=1; ", true, true, true, true},
        {"Reset All of the address group clears the whole table",
         [](auto& c) {
             // Resetting the addresses needs no chosen line; this one gives the endpoint list
             // something to show afterwards.
             c.ChooseAddress(1, false);
             c.SetAllAddresses(false);
         },
         "Device Addr. 3=0; Device Addr. 5=0; Device Addr: Unknown=0; ",
         "Endpoint No: 1 ( IN )=0; Endpoint No: 2 ( OUT )=0; ", false, false, false, false},
        {"Reset All of the endpoint group clears the chosen address",
         [](auto& c) {
             c.ChooseAddress(0, false);
             c.SetAllEndpoints(false);
             // The reset hit device 3, which was chosen at that moment. Switching to device 5 then
             // shows that its endpoints kept their checks.
             c.ChooseAddress(1, false);
         },
         "Device Addr. 3=0; Device Addr. 5=1; Device Addr: Unknown=1; ",
         "Endpoint No: 1 ( IN )=1; Endpoint No: 2 ( OUT )=1; ", true, true, true, false},
        {"Reset All then Select All of the handshake group",
         [](auto& c) {
             c.ChooseAddress(1, false);
             c.ChooseEndpoint(0, false);
             c.SetAllHandshakes(false);
             // Endpoint 1 is left cleared while endpoint 2 is cleared and selected again, so the
             // address ends at 2: the group buttons reach only the chosen endpoint's handshakes.
             c.ChooseEndpoint(1, false);
             c.SetAllHandshakes(false);
             c.SetAllHandshakes(true);
         },
         "Device Addr. 3=1; Device Addr. 5=2; Device Addr: Unknown=1; ",
         "Endpoint No: 1 ( IN )=0; Endpoint No: 2 ( OUT )=1; ", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto choice = RangeChoiceOfATrace();
        c.act(*choice);
        EXPECT_EQ(RangeChoiceLines(choice->GetAddressItems()), c.addresses);
        EXPECT_EQ(RangeChoiceLines(choice->GetEndpointItems()), c.endpoints);
        EXPECT_EQ(choice->IsSelected(5, 1, kRangeInKind, kRangeAckKind) != 0, c.in1Ack);
        EXPECT_EQ(choice->IsSelected(5, 1, kRangeInKind, kRangeNakKind) != 0, c.in1Nak);
        EXPECT_EQ(choice->IsSelected(5, 2, kRangeOutKind, kRangeAckKind) != 0, c.out2Ack);
        EXPECT_EQ(choice->IsSelected(3, 0, kRangeSetupKind, kRangeAckKind) != 0, c.setup0);
    }
}

TEST(DataReportRangeChoice, NeverPresentCombinationsStaySelectedUnlessResetAll)
{
    auto choice = RangeChoiceOfATrace();
    choice->ToggleAddress(1);
    // Device 9 never occurs in the trace and no list shows it, yet its combinations start out
    // selected, and a click on device 5 leaves them so.
    EXPECT_EQ(choice->IsSelected(9, 4, kRangeInKind, kRangeAckKind), 1u);
    EXPECT_EQ(choice->IsSelected(5, 7, kRangeInKind, kRangeAckKind), 0u) << "the click took the whole address";
    choice->SetAllAddresses(false);
    EXPECT_EQ(choice->IsSelected(9, 4, kRangeInKind, kRangeAckKind), 0u);
    EXPECT_EQ(choice->IsSelected(129, 0, 0, 0), 0u) << "outside the table";
}

TEST(DataReportRangeChoice, TheCombosSwitchTheRangeMode)
{
    auto choice = RangeChoiceOfATrace();
    choice->ChooseCursor(false, 1);
    EXPECT_EQ(choice->GetRangeMode(), datareportrange::kCursorRange) << "X-Cursor chosen while All Samples was";
    EXPECT_EQ(choice->GetCursorChoice(false), 1);
    EXPECT_EQ(choice->GetCursorChoice(true), 0);
    choice->ChooseLevel(true, 1);
    EXPECT_EQ(choice->GetRangeMode(), datareportrange::kNumberRange);
    EXPECT_EQ(choice->GetLevelChoice(true), 2);
    // Had this choice been accepted, the mode would have gone back to kCursorRange, so the
    // unchanged mode shows that it was ignored.
    choice->ChooseCursor(true, 5);  // no such line
    EXPECT_EQ(choice->GetRangeMode(), datareportrange::kNumberRange);
}

TEST(DataReportRangeChoice, ItemNumbersMustNameAnItemOfTheirLevel)
{
    // The numbers the trace view shows: 0 to the level's count minus 1.
    struct Case
    {
        int fromLine, toLine;  // of the level combos: 0 Packet (40), 1 Transaction (12)
        // The numbers are unsigned, so 0xFFFFFFFF is far above any count and is refused; read as a
        // signed -1 it would pass a plain "smaller than 40" test.
        DWORD from, to;
        const char* message;
        // Tells which side the message is about. When both are out of range, as with 40 and 12,
        // the from side is reported.
        bool failingFrom;
    } cases[] = {
        {0, 1, 0, 11, "", false},
        {0, 0, 39, 39, "", false},
        {1, 1, 0, 0, "", false},
        {0, 1, 40, 5, "Enter a non zero number smaller than 40", true},
        {1, 0, 12, 5, "Enter a non zero number smaller than 12", true},
        {0, 1, 3, 12, "Enter a non zero number smaller than 12", false},
        {0, 1, 0xFFFFFFFFu, 0, "Enter a non zero number smaller than 40", true},
        {0, 1, 40, 12, "Enter a non zero number smaller than 40", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        auto choice = RangeChoiceOfATrace();
        // Choosing a level also switches to the number range, without which CheckNumbers would
        // accept everything. Each side is measured against its own level: 12 fails as a
        // Transaction number but would pass as a Packet number.
        choice->ChooseLevel(true, c.fromLine);
        choice->ChooseLevel(false, c.toLine);
        choice->SetItemNumber(true, c.from);
        choice->SetItemNumber(false, c.to);
        bool failingFrom = false;
        EXPECT_STREQ(choice->CheckNumbers(&failingFrom).c_str(), c.message);
        // The flag is compared only when there is a message, as it has no meaning for accepted
        // numbers.
        if (*c.message) {
            EXPECT_EQ(failingFrom, c.failingFrom);
        }
        // The numbers stay as they were and only the mode changes, so even the refused pairs must
        // now pass.
        choice->SetRangeMode(datareportrange::kAllSamples);
        EXPECT_TRUE(choice->CheckNumbers().IsEmpty()) << "numbers count only in the number range";
    }
}

} // namespace
