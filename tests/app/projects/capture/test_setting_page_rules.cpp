// The analyzer projects' Settings page without a window: captions and
// limits by board, the store list, the clock and speed rules, the retry
// counters, the partial capture fields, the data-block file, and the text
// file byte for byte.
#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/capture/CustomPrjForm.h"
#include "app/projects/capture/SettingPageRules.h"
#include "app/projects/AnalPrjSettings.h"
#include "support/ArchiveBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using namespace settingpage;
using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;
using testsupport::ShortString;

// Opens in binary so that the mixed \r and \n\r endings reach the comparison unchanged. A file
// that cannot be opened gives an empty string, which then fails the caller's comparison rather
// than throwing.
std::string SettingPageRulesReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds a data-block file in memory with a single block called name, small enough to check by
// eye. The order and widths of the fields are the format, so a changed width shifts whatever
// follows it.
std::string OneBlockFile(const char* name)
{
    // Makes a fixed-width field: the text, then zero bytes up to size. The resize would also cut a
    // text longer than the field.
    auto field = [](const char* text, size_t size) {
        Bytes b(text, text + std::string(text).size());
        b.resize(size, 0);
        return b;
    };
    // Text fields of 64, 64 and 16 bytes and 64 zero bytes come first, then four little-endian
    // numbers, the length-prefixed name and the data. The last number, 8, equals the count of '1'
    // bytes that close the file, so change both together.
    const Bytes bytes = Concat({field("USB", 64), field("Data Blocks", 64), field("3", 16), Bytes(64, 0), Le32(1),
                                Le32(1), Le32(1), Le32(8), ShortString(name), Bytes(8, '1')});
    return std::string(bytes.begin(), bytes.end());
}

// A page over its own settings, counting the marks of the project.
struct Page
{
    // The callback captures this, so a Page has to stay where it was built; a copy would go on
    // counting into the old object.
    explicit Page(SPageSetup setup = {}, SPageServices services = {})
        : model(settings, setup, [this] { ++marks; }, std::move(services))
    {
        // Init comes before the first Activate. A test that writes to settings directly afterwards
        // has to call Activate again, because that is what carries the settings into the controls.
        model.Init();
        model.Activate();
    }
    // Members are built in declaration order, and the model works on settings and may call back
    // into marks. Both therefore stand before model, which also makes them outlive it.
    CAnalPrjSettings settings;
    int marks = 0;
    CSettingPageModel model;
};

TEST(SettingPageRules, ClockCaptionsFollowTheBoardAndTheClockSpeed)
{
    struct Case
    {
        int board;
        int speedCode;
        const char* first;
        const char* fourth;
    };
    // Boards 0 and 1 show the slow range in these rows whatever the speed code. Boards 2 and 3
    // start at 2 MHz except at code 2, which brings back 125 KHz; code 4, also a low clock, stays
    // in the fast range.
    const Case cases[] = {
        {0, 0, "125 KHz", "1   MHz"}, {1, 1, "125 KHz", "1   MHz"}, {1, 2, "125 KHz", "1   MHz"},
        {2, 0, "2   MHz", "7.5 MHz"}, {3, 1, "2   MHz", "7.5 MHz"}, {2, 4, "2   MHz", "7.5 MHz"},
        {2, 2, "125 KHz", "1   MHz"}, {3, 2, "125 KHz", "1   MHz"},
    };
    for (const Case& c : cases) {
        const auto captions = ClockCaptions(c.board, c.speedCode);
        EXPECT_STREQ(captions[0], c.first) << c.board << "/" << c.speedCode;
        EXPECT_STREQ(captions[3], c.fourth) << c.board << "/" << c.speedCode;
        EXPECT_STREQ(captions[4], "External");
    }
}

TEST(SettingPageRules, LoopLimitsAndTheRangeOfTheLoopField)
{
    // The digit count follows from the maximum: 255 needs three digits, and 1048575, which is 2^20
    // - 1, needs seven.
    EXPECT_EQ(LoopLimits(0).digits, 3);
    EXPECT_EQ(LoopLimits(1).maximum, 255u);
    EXPECT_EQ(LoopLimits(2).digits, 7);
    EXPECT_EQ(LoopLimits(3).maximum, 1048575u);

    SPageSetup fixed;
    fixed.boardType = 1;
    Page page(fixed);
    EXPECT_FALSE(page.model.Controls().retryGroupShown);
    // Leaving infinite has to put a real count in the settings, since 0 there means infinite. It
    // takes 2, the lowest count the field accepts.
    page.model.ChooseLoopInfinite(false);
    EXPECT_EQ(page.settings.m_dwLoopCounter, 2u);
    struct Case
    {
        DWORD typed;
        bool refused;
    };
    // The refused values lie just outside the range 2 to 255 and the accepted ones are its two
    // ends. The accepted 2 comes last, which is what the check after the loop relies on.
    for (const Case c : {Case{1, true}, Case{256, true}, Case{255, false}, Case{2, false}}) {
        page.model.TypeLoopNumber(c.typed);
        // The result is an optional message: empty means the number was accepted and stored,
        // otherwise it holds the text to show the user.
        const auto refusal = page.model.LeaveLoopNumber();
        EXPECT_EQ(refusal.has_value(), c.refused) << c.typed;
        if (refusal)
            EXPECT_EQ(*refusal, "Please enter an integer between 2 and 255.");
        else
            EXPECT_EQ(page.settings.m_dwLoopCounter, c.typed);
    }
    EXPECT_EQ(page.settings.m_dwLoopCounter, 2u);
    page.model.ChooseLoopInfinite(true);
    EXPECT_EQ(page.settings.m_dwLoopCounter, 0u);
    EXPECT_FALSE(page.model.Controls().loopNumberEnabled);
}

// The settings hold the number of retries plus one, which frees 0 to mean infinite. A stored 6 is
// shown as 5, and a typed 32766 is stored as 32767.
TEST(SettingPageRules, RetryCountsAreStoredOneMoreAndANewCounterStartsAtThree)
{
    Page page;
    page.settings.m_dwNakRetry = 0;
    page.settings.m_dwErrorRetry = 6;
    // The Page was already activated while being built, so the counters written since then need
    // this second call to reach the controls.
    page.model.Activate();
    EXPECT_TRUE(page.model.Controls().nakInfinite);
    EXPECT_FALSE(page.model.Controls().nakNumberEnabled);
    EXPECT_EQ(page.model.Controls().errorNumber, 5u);

    // This counter was infinite and has no earlier number to return to, so the field starts at 3
    // and the settings receive 3 + 1 = 4.
    page.model.ChooseRetryInfinite(CSettingPageModel::retryNak, false);
    EXPECT_EQ(page.settings.m_dwNakRetry, 4u);
    EXPECT_EQ(page.model.Controls().nakNumber, 3u);
    EXPECT_TRUE(page.model.Controls().nakNumberEnabled);

    // A counter that had a number keeps it.
    page.model.ChooseRetryInfinite(CSettingPageModel::retryError, false);
    EXPECT_EQ(page.settings.m_dwErrorRetry, 6u);

    // 32766 is the largest number accepted, because one more is stored and 32767 is the top of a
    // signed 16-bit value.
    page.model.TypeRetryNumber(CSettingPageModel::retryError, 32766);
    EXPECT_FALSE(page.model.LeaveRetryNumber(CSettingPageModel::retryError));
    EXPECT_EQ(page.settings.m_dwErrorRetry, 32767u);
    page.model.TypeRetryNumber(CSettingPageModel::retryError, 32767);
    EXPECT_EQ(page.model.LeaveRetryNumber(CSettingPageModel::retryError),
              CString("Please enter an integer between 0 and 32766."));
    // The refused 32767 would have been stored as 32768; the setting still holds the value from
    // the accepted 32766.
    EXPECT_EQ(page.settings.m_dwErrorRetry, 32767u);

    page.model.ChooseRetryInfinite(CSettingPageModel::retryError, true);
    EXPECT_EQ(page.settings.m_dwErrorRetry, 0u);
}

TEST(SettingPageRules, TheStoreListNamesTheMnemonicsOutsideEasyCapture)
{
    CAnalPrjSettings settings;
    settings.m_capturePatterns.SetName(0, "SETUP");
    const auto easy = StoreEntries(true, settings.m_capturePatterns);
    // Easy capture lists 9 entries and the full list 25. The 16 extra ones sit at indexes 3 to 18,
    // so Bus_Idle moves from index 3 to 19.
    ASSERT_EQ(easy.size(), 9u);
    EXPECT_EQ(easy[0].name, "Every_Event");
    EXPECT_EQ(easy[2].code, 132);
    EXPECT_EQ(easy[3].name, "Bus_Idle");
    EXPECT_EQ(easy[3].code, 66);
    EXPECT_EQ(easy[8].name, "Suspend");
    EXPECT_EQ(easy[8].code, 79);

    const auto full = StoreEntries(false, settings.m_capturePatterns);
    ASSERT_EQ(full.size(), 25u);
    EXPECT_EQ(full[3].name, "SETUP");
    EXPECT_EQ(full[3].code, 0);
    // The negated names follow eight places after the plain ones, with codes 32 higher: SETUP is
    // index 3 with code 0, !SETUP is index 11 with code 32, and the last negated entry is index 18
    // with code 39, or 32 + 7.
    EXPECT_EQ(full[11].name, "!SETUP");
    EXPECT_EQ(full[11].code, 32);
    EXPECT_EQ(full[18].code, 39);
    EXPECT_EQ(full[19].name, "Bus_Idle");

    // Choosing an entry makes its event the condition; activation selects
    // the entry of the condition's first event.
    SPageSetup setup;
    setup.easyCapture = false;
    Page page(setup);
    // Index 11 is the negated form of pattern 0, so the condition receives code 32. The count of 1
    // checked below shows that the choice replaces the condition instead of adding to it.
    page.model.ChooseStore(11);
    EXPECT_EQ(page.settings.m_secondPortCondition.GetCode(0), 32);
    EXPECT_EQ(page.settings.m_secondPortCondition.GetCodeCount(), 1);
    page.model.Activate();
    EXPECT_EQ(page.model.Controls().storeSelection, 11);
}

TEST(SettingPageRules, TheNonStandardClockFollowsSpeedBoardAndProject)
{
    struct Case
    {
        const char* what;
        int kind;
        int board;
        bool fixed;
        int speed;
        bool kept;
    };
    // In these rows the non-standard clock survives for a capture project at a definite speed.
    // High speed asks for more: board 2 keeps the clock there, while board 0 and the fixed-speed
    // board lose it.
    const Case cases[] = {
        {"advanced, full speed", kindAdvancedCapture, 2, false, speedFullLow, true},
        {"easy, high speed", kindEasyCapture, 2, false, speedHigh, true},
        {"auto speed", kindAdvancedCapture, 2, false, speedAuto, false},
        {"performance project", kindAdvancedPerformance, 2, false, speedFullLow, false},
        {"fixed-speed board at high speed", kindAdvancedCapture, 1, true, speedHigh, false},
        {"fixed-speed board at full speed", kindAdvancedCapture, 1, true, speedFullLow, true},
        {"board 0 at high speed", kindAdvancedCapture, 0, false, speedHigh, false},
    };
    for (const Case& c : cases) {
        SPageSetup setup;
        setup.projectKind = c.kind;
        setup.boardType = c.board;
        setup.fixedSpeedBoard = c.fixed;
        Page page(setup);
        // Speed and clock are written after the Page is built, so the Activate below is the one
        // that judges them and not the one in the constructor.
        page.settings.SetAnalyzerSpeed(static_cast<BYTE>(c.speed));
        page.settings.m_bExternalClock = 1;
        // Activation may clear the clock in the settings, but merely showing the page must not
        // mark the project as changed, so the count is compared across the call.
        const int before = page.marks;
        page.model.Activate();
        EXPECT_EQ(page.marks, before) << c.what << ": activation marked the project";
        EXPECT_EQ(page.settings.m_bExternalClock != 0, c.kept) << c.what;
        EXPECT_EQ(page.model.Controls().nonStandard, c.kept) << c.what;
        EXPECT_EQ(page.model.Controls().clocksEnabled, c.kept) << c.what;
        EXPECT_EQ(page.model.Controls().nonStandardEnabled, c.kept) << c.what;
    }
}

TEST(SettingPageRules, SpeedChoicesSetTheClockSpeedAndTheTestMode)
{
    SPageSetup setup;
    setup.projectKind = kindAdvancedCapture;
    Page page(setup);
    // A new project runs at auto speed, where no clock is offered.
    page.model.SetNonStandard(true);
    EXPECT_EQ(page.settings.m_bExternalClock, 0u);
    // A definite speed has to be chosen first; at auto speed the same SetNonStandard call left the
    // clock at 0.
    page.model.ChooseSpeed(speedFullLow);
    page.model.SetNonStandard(true);
    ASSERT_EQ(page.settings.m_bExternalClock, 1u);

    // Choosing a speed resets several things together: the bus speed code, the external clock, the
    // captions and whether test mode is offered.
    page.model.ChooseSpeed(speedHigh);
    EXPECT_EQ(page.settings.GetAnalyzerSpeed(), 0);
    EXPECT_EQ(page.settings.m_nBusSpeedCode, 0);
    EXPECT_EQ(page.settings.m_bExternalClock, 0u) << "a speed choice clears the clock";
    EXPECT_EQ(page.model.Controls().fullSpeedCaption, "Regular");
    EXPECT_EQ(page.model.Controls().lowSpeedCaption, "TTL Level");
    EXPECT_TRUE(page.model.Controls().testModeEnabled);
    page.model.SetTestMode(true);
    EXPECT_EQ(page.settings.m_bHighSpeedTestMode, 1u);

    // The speed choice cleared the clock, so it is switched on again before a clock speed is
    // picked. At high speed the bus speed code is 0 for the normal clock and 4 for the low one; at
    // full speed the pair is 1 and 2.
    page.model.SetNonStandard(true);
    page.model.ChooseClockSpeed(true);
    EXPECT_EQ(page.settings.m_nBusSpeedCode, 4) << "low clock at high speed";
    page.model.ChooseClockSpeed(false);
    EXPECT_EQ(page.settings.m_nBusSpeedCode, 0);

    // Test mode is still on from the high-speed steps above, so this change has to clear the
    // setting as well as disable the control.
    page.model.ChooseSpeed(speedFullLow);
    EXPECT_EQ(page.settings.m_nBusSpeedCode, 1);
    EXPECT_EQ(page.settings.m_bHighSpeedTestMode, 0u) << "test mode only at high speed";
    EXPECT_FALSE(page.model.Controls().testModeEnabled);
    EXPECT_EQ(page.model.Controls().fullSpeedCaption, "Full Speed");
    page.model.SetNonStandard(true);
    page.model.ChooseClockSpeed(true);
    EXPECT_EQ(page.settings.m_nBusSpeedCode, 2);
    EXPECT_STREQ(page.model.Controls().clockCaptions[0], "125 KHz");

    // Auto speed changes the stored speed and drops the clock but does not touch the captions, so
    // the full-speed wording from the previous choice stays.
    page.model.ChooseSpeed(speedAuto);
    EXPECT_EQ(page.settings.GetAnalyzerSpeed(), 3);
    EXPECT_EQ(page.settings.m_bExternalClock, 0u) << "Auto Speed clears the clock";
    EXPECT_FALSE(page.model.Controls().nonStandardEnabled);
    EXPECT_EQ(page.model.Controls().fullSpeedCaption, "Full Speed") << "auto keeps the last captions";
}

TEST(SettingPageRules, AnEasyPerformanceProjectNeverShowsAutoSpeed)
{
    SPageSetup setup;
    setup.projectKind = kindEasyPerformance;
    Page page(setup);
    // Auto speed is forced into the settings as a stored project could hold it. Activation
    // replaces it with full speed both in the control and in the settings, so the two cannot
    // disagree.
    page.settings.SetAnalyzerSpeed(speedAuto);
    page.model.Activate();
    EXPECT_EQ(page.model.Controls().speed, speedFullLow);
    EXPECT_EQ(page.settings.GetAnalyzerSpeed(), speedFullLow);
    EXPECT_FALSE(page.model.Controls().partialShown);
}

TEST(SettingPageRules, PartialCaptureFieldsWhenLeft)
{
    struct Case
    {
        const char* typed;
        const char* address;
    };
    // A hexadecimal address is held to seven bits, so FF becomes 7F and 80 becomes 00. A single
    // digit gains a leading zero and letters become capitals, while a text containing X passes
    // through unmasked.
    for (const Case c : {Case{"FF", "7F"}, Case{"80", "00"}, Case{"5", "05"}, Case{"7f", "7F"}, Case{"XX", "XX"},
                         Case{"1X", "1X"}})
        EXPECT_EQ(AddressLeft(c.typed), c.address) << c.typed;
    // Endpoints are filled with zeros on the left up to four places, and an X keeps its position
    // from the right.
    EXPECT_EQ(EndpointLeft("1"), "0001");
    EXPECT_EQ(EndpointLeft("X1"), "00X1");
    EXPECT_EQ(EndpointLeft("1010"), "1010");

    Page page;
    // Typing stores the raw text so that the user can finish the entry; the masking to 7F happens
    // when the field is left.
    page.model.TypeAddress("FF");
    EXPECT_EQ(page.settings.m_strPartialAddress, "FF");
    page.model.LeaveAddress();
    EXPECT_EQ(page.settings.m_strPartialAddress, "7F");
    page.model.ChoosePartialKind(2);
    EXPECT_EQ(page.settings.m_dwPartialListIndex, 2u) << "In Transaction";
    // A text that is not wholly a number counts as 0; the leading 12 is not picked out of it.
    page.model.TypeByteCount("12x");
    EXPECT_EQ(page.settings.m_dwPartialByteCount, 0u);
    page.model.TypeByteCount("512");
    EXPECT_EQ(page.settings.m_dwPartialByteCount, 512u);
}

TEST(SettingPageRules, TriggerModesCycleAndTheOutputTriggerKeepsEightDigits)
{
    Page page;
    // There are five modes, 0 to 4, so the fifth step wraps from 4 back to 0. The other trigger
    // bit keeps its own mode and must not move.
    for (DWORD expected : {1u, 2u, 3u, 4u, 0u}) {
        page.model.AdvanceTriggerMode(0);
        EXPECT_EQ(page.settings.m_externalTriggerModes[0], expected);
    }
    EXPECT_EQ(page.settings.m_externalTriggerModes[1], 0u);

    const int before = page.marks;
    page.model.TypeOutputTrigger(page.settings.m_strCustomPattern);
    EXPECT_EQ(page.marks, before) << "an unchanged text does not mark";
    // Typing cuts the text after eight digits, so the closing 11 is dropped. Leaving the field
    // fills a short text with zeros on the left, which turns 11 into 00000011.
    page.model.TypeOutputTrigger("1010101011");
    EXPECT_EQ(page.settings.m_strCustomPattern, "10101010");
    page.model.LeaveOutputTrigger("11");
    EXPECT_EQ(page.settings.m_strCustomPattern, "00000011");
    EXPECT_EQ(page.model.Controls().outputTrigger, "00000011");
}

TEST(SettingPageRules, SecondPortLowersTheSampleCountAndEasyTriggersNeedTheExternalTrigger)
{
    bool told = false;
    SPageServices services;
    // The service is told the new state and answers with a sample count. The model brings the
    // setting down to that answer, here from 100000 to 4096.
    services.secondPortChanged = [&](bool on) {
        told = on;
        return 4096;
    };
    Page page({}, services);
    page.settings.m_dwSampleCount = 100000;
    page.model.SetSecondPort(true);
    EXPECT_TRUE(told);
    EXPECT_EQ(page.settings.m_bSecondPort, 1u);
    EXPECT_TRUE(page.model.Controls().storeEnabled);
    EXPECT_EQ(page.settings.m_dwSampleCount, 4096u);

    // Page holds a CAnalPrjSettings, so the capture settings get a model of their own, with a
    // callback that ignores marks.
    CAnalCapSettings easy;
    SPageSetup setup;
    setup.easyCapture = true;
    CSettingPageModel model(easy, setup, [] {});
    model.Init();
    model.Activate();
    EXPECT_FALSE(model.Controls().triggerEnabled);
    // The trigger type is written behind the model's back, so the trigger group opens only after
    // the following Activate reads it.
    easy.m_nTriggerType = static_cast<int>(kExternalTriggerType);
    model.Activate();
    EXPECT_TRUE(model.Controls().triggerEnabled);
}

// In a custom project the template's components decide: the exerciser
// groups need component 2 or 3, the external trigger and second port need
// a capture component, the output trigger moves to the sequencer with
// component 0, and in easy capture mode the measurement triggers hide it.
TEST(SettingPageRules, ACustomTemplatesComponentsChooseTheControls)
{
    struct Case
    {
        const char* what;
        std::vector<BYTE> components;
        int mode;
        int triggerType;
        DWORD chipKind;
        bool exerciser;
        bool capture;
        bool outputShown;
        bool outputEnabled;
        bool sequencerNote;
    };
    // Shown and enabled are separate results for the output trigger. Components {4, 3} leave it
    // visible but disabled for want of a capture component, while {0, 2} hide it yet still report
    // it enabled. Trigger type 23 hides it with chip kind 1 and not with chip kind 3.
    const Case cases[] = {
        {"easy capture alone", {1, 5}, 1, 0, 3, false, true, true, true, false},
        {"easy capture and easy exerciser", {1, 3}, 1, 0, 3, true, true, true, true, false},
        {"advanced capture: output trigger in the sequencer", {0, 2}, 2, 0, 3, true, true, false, true, true},
        {"no capture component", {4, 3}, 0, 0, 3, true, false, true, false, false},
        {"easy performance", {7}, 3, 0, 3, false, false, true, false, false},
        {"VBus measurement trigger hides the output trigger", {1}, 1, 29, 3, false, true, false, false, false},
        {"data trigger with chip kind 1 hides it", {1}, 1, 23, 1, false, true, false, false, false},
        {"data trigger with chip kind 3 keeps it", {1}, 1, 23, 3, false, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCustomPrjTemplateInfo info;
        // Ids and states are parallel lists matched by position, with state 1 for a component in
        // the template and 2 for one that is not. Components {1, 5} give the states 2, 1, 2, 2, 2,
        // 1, 2, 2.
        const std::vector<BYTE> ids{0, 1, 2, 3, 4, 5, 6, 7};
        std::vector<BYTE> states;
        for (BYTE id : ids)
            states.push_back(std::find(c.components.begin(), c.components.end(), id) != c.components.end() ? 1 : 2);
        info.AddComponentIds(ids);
        info.AddComponentStates(states);
        CAnalCapSettings settings;
        settings.m_nTriggerType = c.triggerType;
        settings.m_dwCurrentChipKind = c.chipKind;
        // With the second port switched on in the settings, the store list depends on the capture
        // component alone.
        settings.m_bSecondPort = 1;
        SPageSetup setup;
        setup.projectKind = c.mode;
        setup.easyCapture = c.mode == kindEasyCapture;
        // The setup carries a pointer to info, which is declared earlier in the loop body and
        // therefore outlives the model.
        setup.templateInfo = &info;
        int marks = 0;
        CSettingPageModel model(settings, setup, [&marks] { ++marks; });
        model.Init();
        model.Activate();
        const SControls& k = model.Controls();
        EXPECT_EQ(k.exerciserEnabled, c.exerciser);
        // One open counter is enough, because a counter set to infinite closes its own number
        // field even when the group is enabled.
        EXPECT_EQ(k.loopNumberEnabled || k.errorNumberEnabled, c.exerciser) << "the counters go with their group";
        EXPECT_EQ(k.secondPortEnabled, c.capture);
        EXPECT_EQ(k.storeEnabled, c.capture) << "the second port is on in the settings";
        // The trigger is checked in one direction only: with a capture component it can still be
        // disabled, since easy capture also asks for the external trigger type.
        if (!c.capture) {
            EXPECT_FALSE(k.triggerEnabled);
        }
        EXPECT_EQ(k.outputTriggerShown, c.outputShown);
        EXPECT_EQ(k.outputTriggerEnabled, c.outputEnabled);
        EXPECT_EQ(k.sequencerNoteShown, c.sequencerNote);
        EXPECT_EQ(marks, 0);
    }
    // Without a template the page keeps every group.
    Page plain;
    EXPECT_TRUE(plain.model.Controls().exerciserEnabled);
    EXPECT_TRUE(plain.model.Controls().secondPortEnabled);
    EXPECT_TRUE(plain.model.Controls().outputTriggerEnabled);
}

TEST(SettingPageRules, ADataBlockFileIsTakenOnlyWhenItLoads)
{
    testsupport::TempFolder folder;
    Page page;
    const CString before = page.settings.m_strDataBlockFile;
    // A file that fails to load must leave the old name in place and the project unmarked, so a
    // wrong choice costs the user nothing.
    EXPECT_FALSE(page.model.ChooseDataBlockFile(folder.Write("bad.dat", "garbage").c_str()));
    EXPECT_EQ(page.settings.m_strDataBlockFile, before);
    EXPECT_EQ(page.marks, 0);
    // The name is kept as chosen: a lower-cased one names another file here.
    const std::string path = folder.Write("Blocks.DAT", OneBlockFile("Mine"));
    EXPECT_TRUE(page.model.ChooseDataBlockFile(path.c_str()));
    EXPECT_EQ(page.settings.m_strDataBlockFile, path.c_str());
    // The blocks are loaded by the same call that takes the name, so the block name can be read
    // back at once.
    EXPECT_EQ(page.settings.m_dataBlocks.GetBlockName(0), "Mine");
    EXPECT_EQ(page.model.Controls().dataBlockFile, path.c_str());
}

TEST(SettingPageRules, TheTextFileByteForByte)
{
    // A fixed time keeps the date line, weekday included, the same on each run.
    const CTime when(2026, 3, 4, 5, 6, 7);
    CAnalPrjSettings settings;
    settings.m_dwLoopCounter = 0;
    settings.m_bSecondPort = 0;
    settings.m_bExternalClock = 0;
    settings.m_externalTriggerModes = {0, 3};
    settings.m_strDataBlockFile = "/data/blocks.dat";
    const std::string rule(64, '-');
    // The line endings differ on purpose of the format: \r\n after the title, \n\r after the date
    // and a bare \r elsewhere. They are part of the expected bytes and must not be evened out.
    // With the clock and second port off, neither has a line.
    const std::string plain = "Tarvenel  -  Ostrelva Software  Text File For Exerciser Settings : \r\n" + rule + "\r" +
                              "Created On : Wednesday, March 04, 2026 at 05:06:07 \n\r" + rule + "\r" +
                              "Ostrelva Exerciser : \r\tLoop Counter : Infinite\r"
                              "External Trigger Bit 0 : Masked \r"
                              "External Trigger Bit 1 : Trigger on positive edge \r"
                              "Data Block File : /data/blocks.dat\r";
    EXPECT_EQ(SettingsText(settings, when).str(), plain);

    settings.m_dwLoopCounter = 25;
    settings.m_bExternalClock = 1;
    settings.m_bSecondPort = 1;
    settings.m_capturePatterns.SetName(1, "DATA");
    // The stored condition is event code 1, and the text prints the name of pattern 1, so the line
    // ends in DATA.
    settings.m_secondPortCondition.SetSingleEvent(1);
    const std::string full = SettingsText(settings, when).str();
    EXPECT_NE(full.find("\r\tLoop Counter : 25\rUses External Clock.\rSecond Port Enabled And Store =  DATA \r"),
              std::string::npos)
        << full;

    // Saved beside the old file and renamed over it, keeping its mode.
    testsupport::TempFolder folder;
    // An old file has to exist beforehand, since its mode is what the save must carry over to the
    // new one.
    const std::string path = folder.Write("settings.txt", "old");
    ::chmod(path.c_str(), 0640);
    CString error;
    ASSERT_TRUE(SaveSettingsText(path.c_str(), settings, when, error));
    EXPECT_EQ(SettingPageRulesReadAll(path), full);
    struct stat st{};
    ::stat(path.c_str(), &st);
    // The mask removes the file type bits, leaving the permissions to compare with the 0640 set
    // above.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The folder does not exist, so the save has to return false and explain itself through error.
    EXPECT_FALSE(SaveSettingsText(folder.Path("no/such/dir/x.txt").c_str(), settings, when, error));
    EXPECT_NE(error.Find("could not be written"), -1);
}

TEST(SettingPageRules, ThePrintedPageMovesUpWithoutTheClockLine)
{
    CAnalPrjSettings settings;
    settings.m_dwLoopCounter = 7;
    const CTime when(2026, 3, 4, 5, 6, 7);
    const SPrintPage without = PrintPage(settings, when);
    settings.m_bExternalClock = 1;
    const SPrintPage with = PrintPage(settings, when);
    // The clock line takes 200 units: the frame ends at 1860 instead of 1660 and the last text
    // moves from 1500 to 1700. The frame stays 160 below the last text in both cases.
    EXPECT_EQ(without.frameBottom, 1660);
    EXPECT_EQ(with.frameBottom, 1860);
    EXPECT_EQ(with.texts.size(), without.texts.size() + 1);
    EXPECT_EQ(with.texts.back().y, 1700);
    EXPECT_EQ(without.texts.back().y, 1500);
    EXPECT_EQ(without.texts[3].text, "Loop Counter : 7");
    // Without the clock line the second port text follows the loop counter directly, at index 4.
    EXPECT_EQ(without.texts[4].text, "Second Port Disabled.");
    EXPECT_EQ(PrintHeader(when).str(), "Tarvenel" + std::string(37, ' ') + "Ostrelva Software" +
                                           std::string(25, ' ') + "Mar 04, 2026");
}

} // namespace
