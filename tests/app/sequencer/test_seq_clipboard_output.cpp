// A sequencer state through the clipboard (Copy, Cut, Paste with their
// limits and refusals, a damaged block), and the sequencer text as printed
// and exported: the cleaning, the pages of 60 lines, the file's bytes.
#include "app/sequencer/SeqPageLogic.h"
#include "app/sequencer/SeqTextOutput.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace seqpage;

namespace {

struct NoIndex : IPageUi
{
    int AskStateIndex(int) override { return -1; }
};

// A page over a sequencer of its own whose states are numbered as given.
struct Page
{
    // sequencer and changes stand before logic because members are built in the order they are
    // declared: logic takes the sequencer by reference, and its callback counts into changes.
    CSequencer sequencer;
    int changes = 0;
    CSeqPageLogic logic;

    // The callback holds this Page's address, so a copied or moved Page would go on counting into
    // the old one; the tests build each Page in place.
    explicit Page(std::initializer_list<int> numbers = {0, 1}) : logic(sequencer, 2, [this] { ++changes; })
    {
        sequencer.RemoveAllStates();
        for (int n : numbers)
            sequencer.AddStateNumbered(n);
        logic.SetPatternNames({"Name1", "Name2", "Name3", "Name4", "Name5", "Name6", "Name7", "Name8"});
        // The states were added straight to the sequencer, so the page's texts have to be rebuilt
        // to match, and the count is cleared afterwards so that a test sees its own changes alone.
        logic.Rebuild();
        changes = 0;
    }
    // Looks a state up by its number, which differs from its index once the numbers have gaps. The
    // tests ask only for numbers they gave to the constructor.
    CSeqState* State(int number) const { return sequencer.GetState(sequencer.FindState(number)); }
};

// State3 with something in every part an image holds.
void Furnish(CSeqState& state)
{
    state.SetAction(CSeqState::SetTrigger, 1);
    state.SetAction(CSeqState::SetCounter1, 1);
    state.SetCounterText(1, "1234");
    state.SetTimer(2, "5", "us");
    state.GetCaptureCondition().SetMnemonic(4);
    state.GetIfStatement().SetNextState(1);
    state.GetIfStatement().GetCondition().SetMnemonic(2);
    state.AddStatement()->SetNextState(7);  // a state the target project lacks
    // Index 0 is the Else If rule just added, because the If rule is kept apart and not counted.
    state.GetStatement(0)->GetCondition().SetBusEvent(3);
}

platform::ClipboardBytes ImageOf(const CSeqState& state)
{
    platform::ClipboardBytes image(state.GetImageSize());
    // WriteImage must fill exactly the size GetImageSize announced. EXPECT is used because ASSERT
    // returns without a value and so cannot stand in a function that returns one.
    EXPECT_EQ(state.WriteImage(image.data(), static_cast<UINT>(image.size())), image.size());
    return image;
}

} // namespace

TEST(SeqClipboard, CopyOfState3PastesIntoAProjectOfThreeStatesAsState3)
{
    platform::ScopedClipboard clipboard;
    Page source({0, 1, 2, 3});
    Furnish(*source.State(3));
    source.logic.Rebuild();
    source.logic.SetCurrentState(3);
    ASSERT_TRUE(source.logic.CopyState());
    // Exactly the state's image, under the page's format and no other.
    const auto data = clipboard.Get().GetData("Sequencer Page");
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, ImageOf(*source.State(3)));
    EXPECT_FALSE(clipboard.Get().HasText());

    Page target({0, 1, 2});
    platform::ScriptedMessageBoxes boxes;
    EXPECT_EQ(target.logic.PasteState(), EPaste::Pasted);
    EXPECT_EQ(boxes.Count(), 0u);
    ASSERT_EQ(target.sequencer.GetStateCount(), 4);
    // This 3 is an index: the pasted state is appended as the fourth, and its number is checked on
    // its own.
    const CSeqState* pasted = target.sequencer.GetState(3);
    EXPECT_EQ(pasted->GetNumber(), 3);
    EXPECT_EQ(ImageOf(*pasted), *data);
    EXPECT_EQ(pasted->GetCounterText(1), "1234");
    EXPECT_EQ(pasted->GetStatement(0)->GetNextState(), 7);
    EXPECT_EQ(target.logic.GetStateTextCount(), 4);
    EXPECT_NE(target.logic.LayoutText().Find("State3 {"), -1);
    EXPECT_EQ(target.changes, 1);
    // The rule to State7 is kept and named when the page is left.
    EXPECT_NE(target.logic.FindMissingTarget().Find("State7"), -1);
}

TEST(SeqClipboard, PasteRefusesWhatItCannotAppend)
{
    struct
    {
        const char* name;
        // The copied state is number 5, which is free in every case. Number 3 is what counts for
        // the first one: a page of three states would append State3, and {0, 1, 3} already has it.
        std::initializer_list<int> numbers;
        bool withData;
        bool damaged;
        EPaste result;
        const char* message;  // "" none
    } cases[] = {
        {"number taken", {0, 1, 3}, true, false, EPaste::NumberTaken, ""},
        {"nothing copied", {0, 1}, false, false, EPaste::NoData, ""},
        {"damaged block", {0, 1}, true, true, EPaste::Damaged, kPasteDamagedMessage},
    };
    for (const auto& c : cases) {
        platform::ScopedClipboard clipboard;
        if (c.withData) {
            CSeqState state(5);
            Furnish(state);
            platform::ClipboardBytes image = ImageOf(state);
            // Half an image still lies under the right format, so the page finds data and has to
            // notice for itself that it is incomplete.
            if (c.damaged)
                image.resize(image.size() / 2);
            clipboard.Get().SetData("Sequencer Page", image);
        } else {
            clipboard.Get().SetText("State3");
        }
        Page page(c.numbers);
        platform::ScriptedMessageBoxes boxes;
        EXPECT_EQ(page.logic.PasteState(), c.result) << c.name;
        EXPECT_EQ(page.sequencer.GetStateCount(), static_cast<int>(c.numbers.size())) << c.name;
        EXPECT_EQ(page.logic.GetStateTextCount(), page.sequencer.GetStateCount()) << c.name;
        EXPECT_EQ(page.changes, 0) << c.name;
        if (*c.message) {
            ASSERT_EQ(boxes.Count(), 1u) << c.name;
            EXPECT_EQ(boxes.Last().text, c.message);
        } else {
            EXPECT_EQ(boxes.Count(), 0u) << c.name;
        }
    }
}

TEST(SeqClipboard, PasteInto32StatesShowsTheLimit)
{
    platform::ScopedClipboard clipboard;
    Page page({0});
    // Numbers 0 to 31 leave 32 free, so the refusal can come only from the count.
    for (int n = 1; n < 32; ++n)
        page.sequencer.AddStateNumbered(n);
    page.logic.Rebuild();
    page.logic.SetCurrentState(5);
    ASSERT_TRUE(page.logic.CopyState());
    platform::ScriptedMessageBoxes boxes;
    EXPECT_EQ(page.logic.PasteState(), EPaste::Full);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Maximum number of available states is 32 ");
    EXPECT_EQ(boxes.Last().caption, "Over Flow");
    EXPECT_EQ(page.sequencer.GetStateCount(), 32);
}

TEST(SeqClipboard, CutRefusesState0AndLinkedStatesAndRemovesOthersWithoutAQuestion)
{
    struct
    {
        int state;  // index of the current state
        const char* message;
        bool cut;
        // An index as well. Cutting index 2 of four leaves three states, and index 2 is then the
        // former index 3; cutting index 3 leaves nothing at 3, so the selection falls back to 2.
        int current;  // the current state after
    } cases[] = {
        {0, "You cannot delete State0", false, 0},
        {1, "You cannot delete linked states", false, 1},  // State0's If rule goes to State1
        {2, "", true, 2},                                  // the next state takes its place
        {3, "", true, 2},                                  // the last: the new last one
    };
    for (const auto& c : cases) {
        platform::ScopedClipboard clipboard;
        clipboard.Get().SetText("before");
        Page page({0, 1, 2, 3});
        page.State(0)->GetIfStatement().SetNextState(1);
        page.State(3)->SetCounterText(2, "77");
        page.logic.SetCurrentState(c.state);
        const platform::ClipboardBytes image = ImageOf(*page.sequencer.GetState(c.state));
        platform::ScriptedMessageBoxes boxes;
        EXPECT_EQ(page.logic.CutState() != FALSE, c.cut) << c.state;
        if (c.cut) {
            EXPECT_EQ(boxes.Count(), 0u);
            EXPECT_EQ(page.sequencer.GetStateCount(), 3);
            EXPECT_EQ(clipboard.Get().GetData("Sequencer Page"), image);
            EXPECT_EQ(page.changes, 1);
        } else {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, c.message);
            EXPECT_EQ(boxes.Last().caption, "Delete Alert");
            EXPECT_EQ(page.sequencer.GetStateCount(), 4);
            EXPECT_EQ(clipboard.Get().GetText(), "before");  // the clipboard as it was
            EXPECT_EQ(page.changes, 0);
        }
        EXPECT_EQ(page.logic.GetStateTextCount(), page.sequencer.GetStateCount());
        EXPECT_EQ(page.logic.GetCurrentState(), c.current) << c.state;
    }
}

// A clipboard that cannot be written.
struct LockedClipboard : platform::InProcessClipboard
{
    // Writing alone fails; the rest is inherited from the in-process clipboard.
    bool SetContent(const platform::ClipboardContent&) override { return false; }
};

TEST(SeqClipboard, ACutThatCannotReachTheClipboardKeepsTheState)
{
    LockedClipboard locked;
    // SetClipboard hands back the clipboard in use before. It must be put back at the end, as
    // locked dies with this test and would leave a dangling pointer; the checks between are
    // EXPECTs, which do not leave the function early.
    platform::IClipboard* previous = platform::SetClipboard(&locked);
    Page page({0, 1, 2});
    page.logic.SetCurrentState(2);
    EXPECT_FALSE(page.logic.CutState());
    EXPECT_EQ(page.sequencer.GetStateCount(), 3);
    platform::SetClipboard(previous);
}

// ---------------------------------------------------------------------------
// Print and export

TEST(SeqTextOutput, CleaningReplacesMarkersTabsAndEmptyItems)
{
    struct
    {
        // The blank after \xBC ends the hex escape, which would otherwise swallow any hex digits
        // that follow. In the first case "Q S" loses its Q and \xBC turns into a blank, so two
        // blanks, the marker and one blank come out as four.
        const char* in;
        const char* out;
    } cases[] = {
        {" Q State0 {  \xBC Set_Trigger", "  State0 {    Set_Trigger"},
        {" \xC5 State1 {}   ", "   State1 {}   "},
        {"\tIf \"Name1\" Occurs \"...\" Then", "     If \"Name1\" Occurs  Then"},
        {"\"Q Start\"", "\" Start\""},  // every "Q S", as the marker is found
        {"Q\tS", "Q     S"},             // tabs come after the marker
        {"\"..\" \"....\"", "\"..\" \"....\""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(seqtext::CleanText(c.in), c.out) << c.in;
}

TEST(SeqTextOutput, PagesHoldSixtyLinesEachLineOnce)
{
    struct
    {
        int lines;
        std::vector<int> pages;
    } cases[] = {{130, {60, 60, 10}}, {120, {60, 60}}, {1, {1}}, {61, {60, 1}}};
    for (const auto& c : cases) {
        CString text;
        // Every third line ends in a carriage return and line feed, the others in a line feed
        // alone. A leftover carriage return would break the comparison below, and the last line
        // end must not produce an extra empty line.
        for (int i = 0; i < c.lines; ++i)
            text += FormatString("line %d%s", i, i % 3 == 0 ? "\r\n" : "\n");
        const std::vector<CString> lines = seqtext::SplitLines(text);
        ASSERT_EQ(static_cast<int>(lines.size()), c.lines);
        ASSERT_EQ(seqtext::PageCount(c.lines), static_cast<int>(c.pages.size())) << c.lines;
        // Runs on across the pages, so a line that is dropped or printed twice shifts the
        // comparisons after it.
        int next = 0;
        for (size_t p = 0; p < c.pages.size(); ++p) {
            const std::vector<CString> page = seqtext::SplitLines(seqtext::PageText(lines, static_cast<int>(p) + 1));
            ASSERT_EQ(static_cast<int>(page.size()), c.pages[p]) << c.lines << " page " << p + 1;
            for (const CString& line : page)
                EXPECT_EQ(line, FormatString("line %d", next++));
        }
        EXPECT_EQ(next, c.lines);
        EXPECT_EQ(seqtext::PageText(lines, static_cast<int>(c.pages.size()) + 1), "");
    }
}

TEST(SeqTextOutput, TheExportFileIsWrittenToTheByte)
{
    // The expected text has English day and month names, so the time locale is fixed.
    std::setlocale(LC_TIME, "C");
    std::tm now{};
    // tm counts years from 1900 and months from 0, so 11 is December. The weekday is set by hand,
    // as nothing here derives it from the date.
    now.tm_year = 2026 - 1900;
    now.tm_mon = 11;
    now.tm_mday = 6;
    now.tm_wday = 0;
    now.tm_hour = 9;
    now.tm_min = 5;
    now.tm_sec = 7;
    // Holds both kinds of line end; in the file each comes out as one carriage return and line
    // feed, while the blanks after the closing brace stay.
    const CString text = " Q State0 {  \xBC Set_Trigger\n\tIf \"Name1\" Occurs \"...\" Then\r\n}   \n";
    const std::string hyphens(105, '-');
    const std::string expected = "Tarvenel  -  Ostrelva Software  Text File For Sequencer. : \r\n\r\n\r\n" + hyphens +
                                 "\r\nSunday, December 06, 2026 at 09:05:07\r\n" + hyphens +
                                 "\r\n  State0 {    Set_Trigger\r\n     If \"Name1\" Occurs  Then\r\n}   \r\n";
    const CString bytes = seqtext::ExportBytes(text, now);
    EXPECT_EQ(std::string(bytes.c_str(), static_cast<size_t>(bytes.GetLength())), expected);
    EXPECT_EQ(seqtext::PrintHeader(now), "Tarvenel            Ostrelva Software - Sequencer              Dec 06, 2026");
}
