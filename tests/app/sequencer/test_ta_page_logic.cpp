// The Timing Analyzer page's rules without a window: never no analyzer, the
// external clock off while the timing analyzer records, the patterns kept
// padded and upper case, the controls by analyzer and speed, the settings
// text and the printed page's positions.
#include "app/sequencer/TAPageLogic.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace tapage;

namespace {

// The settings' fields as a project holds them.
struct Settings
{
    // As built, the fields hold a state that loading accepts unchanged: the protocol analyzer
    // alone, with the external clock on. A test therefore sets only the fields it is about.
    DWORD timing = 0;
    DWORD protocol = 1;
    DWORD option = 0;
    std::array<CString, 3> full{"XXXXXXXX", "XXXXXXXX", "XXXXXXXX"};
    std::array<CString, 2> high{"XXXX", "XXXX"};
    CString output;
    DWORD externalClock = 1;
    // The logic reads the speed through a callback, not through a pointer in Fields(), so it is
    // kept apart from the fields above.
    BYTE speed = 1;
    int modified = 0;
    // Logs the values passed to the last callback, in order, so a test can read the latest one
    // with back().
    std::vector<bool> protocolControls;

    // Returns pointers into this object, matched to the members of STimingFields by position. The
    // object must stay where it is and outlive any logic built on it.
    STimingFields Fields()
    {
        return {&timing, &protocol, &option, &full, &high, &output, &externalClock};
    }
    // The callbacks capture this, so the lifetime rule of Fields() holds for them too. No test
    // fills in the output field, so the path expected in the texts is the one returned here.
    CTAPageLogic Logic(int mode = modeAdvanced)
    {
        return CTAPageLogic(
            Fields(), mode, [this] { return speed; }, [] { return CString("/data/capture.tas"); },
            [this] { ++modified; }, [this](bool on) { protocolControls.push_back(on); });
    }
};

// A fixed moment, so that texts holding a date can be compared exactly. Formatting a tm does not
// work out the weekday from the date, so tm_wday has to agree by hand: 4 March 2026 is a
// Wednesday, day 3 counted from Sunday. Months count from 0, which makes March 2.
std::tm Fixed()
{
    // Day and month names follow the process locale; the expected texts need the English ones.
    std::setlocale(LC_TIME, "C");
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_wday = 3;
    t.tm_hour = 17;
    t.tm_min = 30;
    t.tm_sec = 0;
    return t;
}

} // namespace

TEST(TAPageRules, LoadingMendsTheAnalyzersAndTheClock)
{
    struct
    {
        DWORD timing, protocol, option;
        // The values after Load(). In the first row both analyzers are off and the pattern trigger
        // is on: the protocol flag becomes 1, and the option drops to 0 because no timing analyzer
        // is there to use it.
        DWORD wantProtocol, wantOption, wantClock;
        int radio, trigger;
    } cases[] = {
        {0, 0, 1, 1, 0, 1, radioProtocol, 0},  // both off: the protocol analyzer records
        {1, 0, 1, 0, 1, 0, radioTiming, 1},    // the timing analyzer clears the external clock
        {1, 1, 0, 1, 0, 0, radioBoth, 0},
        {0, 1, 1, 1, 0, 1, radioProtocol, 0},  // no timing analyzer, no pattern trigger
    };
    for (const auto& c : cases) {
        Settings s;
        s.timing = c.timing;
        s.protocol = c.protocol;
        s.option = c.option;
        CTAPageLogic logic = s.Logic();
        logic.Load();
        EXPECT_EQ(s.protocol, c.wantProtocol);
        EXPECT_EQ(s.option, c.wantOption);
        EXPECT_EQ(s.externalClock, c.wantClock);
        EXPECT_EQ(logic.GetAnalyzerRadio(), c.radio);
        EXPECT_EQ(logic.GetTriggerRadio(), c.trigger);
        EXPECT_EQ(logic.GetOutputText(), "/data/capture.tas");
        // Stops the test here if the callback never ran, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(s.protocolControls.empty());
        EXPECT_EQ(s.protocolControls.back(), c.wantProtocol != 0);
        // Load() may correct the fields, but that does not count as an edit by the user.
        EXPECT_EQ(s.modified, 0);
    }
}

TEST(TAPageRules, TheAnalyzerChoiceSetsTheFlagsAndTheControls)
{
    Settings s;
    // Speed 3 allows both pattern groups, so all four controls can be on below.
    s.speed = 3;
    CTAPageLogic logic = s.Logic();
    logic.Load();
    logic.ChooseAnalyzer(radioBoth);
    logic.ChooseTrigger(true);
    EXPECT_EQ(s.timing, 1u);
    EXPECT_EQ(s.protocol, 1u);
    EXPECT_EQ(s.externalClock, 0u);
    // The parentheses around SControls are needed: the preprocessor would take the commas inside
    // the braces as separators between macro arguments.
    EXPECT_EQ(logic.GetControls(), (SControls{true, true, true, true}));
    // Turned on again by hand, so that the zero checked below must come from the next choice and
    // not from the one before.
    s.externalClock = 1;
    logic.ChooseAnalyzer(radioTiming);
    EXPECT_EQ(s.protocol, 0u);
    EXPECT_EQ(s.externalClock, 0u);
    EXPECT_EQ(s.protocolControls.back(), false);
    // The protocol analyzer alone: no output file, no patterns, no trigger
    // on them.
    logic.ChooseAnalyzer(radioProtocol);
    EXPECT_EQ(s.timing, 0u);
    // ChooseTrigger(true) had asked for the pattern trigger; dropping the timing analyzer
    // withdraws it.
    EXPECT_EQ(s.option, 0u);
    EXPECT_EQ(logic.GetTriggerRadio(), 0);
    EXPECT_EQ(logic.GetControls(), SControls{});
    EXPECT_EQ(s.protocolControls.back(), true);
    // Three analyzer choices and one trigger choice. Load() and the direct write to externalClock
    // add nothing.
    EXPECT_EQ(s.modified, 4);
}

TEST(TAPageRules, TheSpeedChoosesThePatternGroups)
{
    struct
    {
        BYTE speed;
        bool full, high;
    } cases[] = {{0, false, true}, {1, true, false}, {2, true, false}, {3, true, true}};
    for (const auto& c : cases) {
        Settings s;
        // With the timing analyzer and the pattern trigger both on, the speed alone decides which
        // groups are enabled.
        s.timing = 1;
        s.option = 1;
        s.speed = c.speed;
        CTAPageLogic logic = s.Logic();
        logic.Load();
        // The cast makes a failure print a number; a BYTE would be streamed as a character.
        EXPECT_EQ(logic.GetControls(), (SControls{true, true, c.full, c.high})) << int(c.speed);
        // The trigger defined elsewhere: every pattern control off.
        logic.ChooseTrigger(false);
        EXPECT_EQ(logic.GetControls(), (SControls{true, true, false, false})) << int(c.speed);
    }
}

TEST(TAPageRules, APatternIsPaddedWithXAndUpperCasedWhenLeft)
{
    struct
    {
        // Fields 0 to 2 are the full speed patterns, eight characters wide; 3 and 4 are the high
        // speed ones, four wide. Padding goes in on the left: "0x" in field 4 gets two X in front
        // and becomes "XX0X".
        int field;
        const char* typed;
        const char* kept;
    } cases[] = {
        {0, "1", "XXXXXXX1"}, {4, "0x", "XX0X"}, {3, "", "XXXX"}, {2, "10x01x10", "10X01X10"}, {1, "x", "XXXXXXXX"},
    };
    for (const auto& c : cases) {
        Settings s;
        CTAPageLogic logic = s.Logic();
        logic.Load();
        logic.PatternChanged(c.field, c.typed);
        // The typing is what reports the change, before the text is padded.
        EXPECT_EQ(s.modified, 1);
        EXPECT_EQ(logic.PatternLeft(c.field), c.kept);
        EXPECT_EQ(logic.GetPatternText(c.field), c.kept);
        // Field 4 is high[1] and field 2 is full[2]; the settings hold the padded text too, not
        // just the page.
        EXPECT_EQ(c.field >= 3 ? s.high[c.field - 3] : s.full[c.field], c.kept);
        EXPECT_EQ(s.modified, 1);  // leaving the field changes nothing more
    }
    // These are C strings, so EXPECT_STREQ compares the characters where EXPECT_EQ would compare
    // addresses.
    EXPECT_STREQ(DefinedTriggerText(modeEasy), "Define Trigger On Data Capture and Trigger Page");
    EXPECT_STREQ(DefinedTriggerText(modeAdvanced), "Trigger On Protocol Analyzer Pattern");
    EXPECT_STREQ(DefinedTriggerText(modeCustom), "Trigger On Protocol Analyzer Pattern");
}

TEST(TAPageRules, TheSettingsTextIsWrittenToTheByte)
{
    // The part shared by all cases. The spaces before the line ends belong to the expected text.
    const std::string head = "Tarvenel  -  Ostrelva Software  Text File For Timing Analyzer Setting : \n" +
                             std::string(64, '-') + "\nCreated On : Wednesday, March 04, 2026 at 17:30:00 \n" +
                             std::string(64, '-') + "\nAnalyzers Status:\n";
    struct
    {
        DWORD timing, protocol, option;
        BYTE speed;
        int mode;
        const char* rest;
    } cases[] = {
        {0, 1, 0, 1, modeAdvanced,
         "\tProtocol Analyzer: Enable \n\tTiming Analyzer: Disable \nTigger: Use Defined Trigger On Sequencer Page \n"},
        {0, 1, 0, 1, modeEasy,
         "\tProtocol Analyzer: Enable \n\tTiming Analyzer: Disable \nTigger: Use Defined Trigger On Data Capture And "
         "Trigger Page \n"},
        {1, 0, 0, 1, modeCustom,
         "\tProtocol Analyzer: Disable \n\tTiming Analyzer: Enable \nTigger: ****Timing Analyzer Output File: "
         "/data/capture.tas\n"},
        {1, 1, 1, 3, modeAdvanced,
         "\tProtocol Analyzer: Enable \n\tTiming Analyzer: Enable \nTigger: Uses Below Pattern For Trigger:\n"
         "\t Full Speed D+ Pattern: XXXXXXX1\n\t Full Speed D- Pattern: XXXXXXXX\n\t Full Speed RCV Pattern: XXXXXXXX\n"
         "\t High Speed D+ Pattern: XX0X\n\t High Speed D- Pattern: XXXX\n"
         "Timing Analyzer Output File: /data/capture.tas\n"},
        {1, 0, 1, 0, modeAdvanced,
         "\tProtocol Analyzer: Disable \n\tTiming Analyzer: Enable \nTigger: Uses Below Pattern For Trigger:\n"
         "\t High Speed D+ Pattern: XX0X\n\t High Speed D- Pattern: XXXX\n"
         "Timing Analyzer Output File: /data/capture.tas\n"},
    };
    for (const auto& c : cases) {
        Settings s;
        s.timing = c.timing;
        s.protocol = c.protocol;
        s.option = c.option;
        s.speed = c.speed;
        // Only the first pattern of each group differs from plain X, so swapped D+ and D- lines
        // would fail the comparison.
        s.full[0] = "XXXXXXX1";
        s.high[0] = "XX0X";
        CTAPageLogic logic = s.Logic(c.mode);
        logic.Load();
        EXPECT_EQ(std::string(logic.SettingsText(Fixed()).c_str()), head + c.rest);
    }
}

TEST(TAPageRules, ThePrintedPagePlacesEachLine)
{
    const CString title = CString("Tarvenel") + CString(' ', 39) + "Ostrelva Software" + CString(' ', 25) + "Mar 04, 2026";
    // The lines below the trigger line for each choice, with the place of
    // the output file's label: 300 + 200 n.
    struct
    {
        // The protocol flag is not varied: it keeps its default of 1, which is why the expected
        // page below has "Protocol Analyzer: Enable" fixed.
        DWORD timing, option;
        BYTE speed;
        // Lines are 200 apart, so pattern lines push the output file down. Three full speed lines
        // after the trigger line at 1300 end at 1900; the label follows at 300 + 200 * 9 = 2100
        // and the path at 2300.
        std::vector<SPrintText> tail;
    } cases[] = {
        {0, 0, 1, {{300, 1300, "Tigger: Use Defined Trigger On Sequencer Page"}}},
        {1, 0, 1,
         {{300, 1300, "Tigger: Use Defined Trigger On Sequencer Page"},
          {150, 1500, "Timing Analyzer Output File: "},  // n = 6
          {300, 1700, "/data/capture.tas"}}},
        {1, 1, 0,
         {{300, 1300, "Trigger: Uses Below Pattern For Trigger:"},
          {450, 1500, "High Speed D+ Pattern: XXXX"},
          {450, 1700, "High Speed D- Pattern: XXXX"},
          {150, 1900, "Timing Analyzer Output File: "},  // n = 8
          {300, 2100, "/data/capture.tas"}}},
        {1, 1, 1,
         {{300, 1300, "Trigger: Uses Below Pattern For Trigger:"},
          {450, 1500, "Full Speed D+ Pattern: XXXXXXXX"},
          {450, 1700, "Full Speed D- Pattern: XXXXXXXX"},
          {450, 1900, "Full Speed RCV Pattern: XXXXXXXX"},
          {150, 2100, "Timing Analyzer Output File: "},  // n = 9
          {300, 2300, "/data/capture.tas"}}},
        {1, 1, 3,
         {{300, 1300, "Trigger: Uses Below Pattern For Trigger:"},
          {450, 1500, "Full Speed D+ Pattern: XXXXXXXX"},
          {450, 1700, "Full Speed D- Pattern: XXXXXXXX"},
          {450, 1900, "Full Speed RCV Pattern: XXXXXXXX"},
          {450, 2100, "High Speed D+ Pattern: XXXX"},
          {450, 2300, "High Speed D- Pattern: XXXX"},
          {150, 2500, "Timing Analyzer Output File: "},  // n = 11
          {300, 2700, "/data/capture.tas"}}},
    };
    for (const auto& c : cases) {
        Settings s;
        s.timing = c.timing;
        s.option = c.option;
        s.speed = c.speed;
        CTAPageLogic logic = s.Logic();
        logic.Load();
        // The first six lines keep their places in all cases; only the timing analyzer's state
        // changes a text here.
        std::vector<SPrintText> expected = {
            {0, 0, title},
            {5, 300, "Timing Analyzer Setting Page"},
            {150, 500, "Analyzers Status:"},
            {300, 700, "Protocol Analyzer: Enable"},
            {300, 900, c.timing ? "Timing Analyzer: Enable" : "Timing Analyzer: Disable"},
            {150, 1100, "Trigger Status:"},
        };
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        const std::vector<SPrintText> texts = logic.PrintTexts(Fixed());
        // A differing count must end the test, as the loop below indexes expected by the size of
        // texts.
        ASSERT_EQ(texts.size(), expected.size()) << int(c.speed);
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].x, expected[i].x) << i;
            EXPECT_EQ(texts[i].y, expected[i].y) << i;
            EXPECT_EQ(texts[i].text, expected[i].text) << i;
        }
    }
}
