// The easy capture trigger page's rules without a window: the rows each box
// offers, what a choice stores, shows and refuses, the messages, and the
// value fields' checks; then the Advanced Trigger and Transaction Window
// dialogs' choices.
#include "app/projects/capture/CaptureTriggerPage.h"

#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace capturepage;

namespace {

struct CRecordingPrompts : IPrompts
{
    void Message(const CString& text, bool info, const char* title) override
    {
        messages.push_back(text.str());
        infos.push_back(info);
        titles.push_back(title ? title : "");
    }
    bool AskOkCancel(const CString& text) override
    {
        questions.push_back(text.str());
        return answerOk;
    }
    bool RunAdvancedTrigger(CAnalCapSettings&) override
    {
        ++advancedRuns;
        return true;
    }
    std::vector<std::string> messages, titles, questions;
    std::vector<bool> infos;
    bool answerOk = true;
    int advancedRuns = 0;
};

class TriggerPage : public testing::Test
{
protected:
    // A page over the settings as they stand, at a speed, on a board.
    CCaptureTriggerPage& Open(int speed, bool multiSpeed = true)
    {
        settings.SetAnalyzerSpeed(static_cast<BYTE>(speed));
        page = std::make_unique<CCaptureTriggerPage>(settings, multiSpeed, prompts, [this] { ++modified; });
        page->Init();
        return *page;
    }
    static int Row(const SBox& box, int code) { return box.Find(code); }
    static bool Holds(const SBox& box, int code) { return box.Find(code) >= 0; }
    void AddBlock(int bytes)
    {
        const int i = settings.m_dataBlocks.GetSize();
        settings.m_dataBlocks.AddEmpty(1);
        const std::string bits(static_cast<size_t>(bytes) * 8, '1');
        settings.m_dataBlocks.GetAt(i)->InsertBits(bits.c_str(), static_cast<DWORD>(bits.size()), 0);
    }

    CAnalCapSettings settings;
    CRecordingPrompts prompts;
    int modified = 0;
    std::unique_ptr<CCaptureTriggerPage> page;
};

// The trigger list of each speed, leaving out what the board or the
// analyzer choice cannot do; the filter boxes of each speed, the first
// without "None" and without "Custom Transaction" on a fixed-speed board.
TEST_F(TriggerPage, TheBoxesOfferTheRowsOfSpeedBoardAndTimingAnalyzer)
{
    struct SCase
    {
        int speed;
        bool multi;
        bool timing;
        size_t triggers;
        std::vector<int> absent;
        size_t first, later;
    };
    const SCase cases[] = {
        {3, true, true, 31, {}, 17, 8},
        {3, true, false, 30, {28}, 17, 8},
        {0, true, true, 28, {19, 20, 21}, 14, 5},
        {1, false, false, 16, {24, 11, 12, 25, 26, 27, 30, 34, 28}, 8, 10},
        {2, false, true, 17, {25, 26, 27, 30, 34}, 8, 10},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " multi " << c.multi << " timing " << c.timing);
        settings.m_bTimingAnalyzer = c.timing;
        CCaptureTriggerPage& p = Open(c.speed, c.multi);
        EXPECT_EQ(p.TriggerBox().rows.size(), c.triggers);
        for (int code : c.absent)
            EXPECT_FALSE(Holds(p.TriggerBox(), code)) << code;
        EXPECT_EQ(p.FilterBox(0).rows.size(), c.first);
        EXPECT_FALSE(Holds(p.FilterBox(0), 0)) << "the first filter never offers None";
        EXPECT_EQ(Holds(p.FilterBox(0), 19), c.multi);
        EXPECT_EQ(p.FilterBox(1).rows.size(), c.later);
        EXPECT_EQ(p.FilterBox(2).rows.size(), c.later);
        EXPECT_EQ(std::string(p.TriggerBox().rows[0].text), "Snap Shot");
    }
}

// A stored choice the lists do not hold is replaced and the project becomes
// modified; a choice they hold opens the project unmodified.
TEST_F(TriggerPage, StoredChoicesTheListsLackAreReplacedAndMarkTheProject)
{
    struct SCase
    {
        const char* what;
        int speed;
        bool multi;
        int trigger;
        int first;
        int expectTrigger;
        std::array<int, 3> expectFilters;
        bool expectModified;
    };
    const SCase cases[] = {
        {"ping at full speed", 1, true, 11, 1, 22, {1, 0, 0}, true},
        {"split at low speed", 2, true, 12, 1, 22, {1, 0, 0}, true},
        {"custom transaction on a fixed-speed board", 1, false, 7, 19, 7, {1, 0, 0}, true},
        {"data pattern trigger", 1, true, 31, 1, 31, {1, 0, 0}, false},
        {"in transaction at high speed", 0, true, 7, 3, 7, {3, 0, 0}, false},
        {"plain project", 3, true, 0, 1, 0, {1, 0, 0}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // As the page saved them: rows 2 and 3 are on unless "Everything" or
        // "Any Transactions" captures all.
        const DWORD later = c.first == 1 || c.first == 18 || c.first == 19 ? 0 : 1;
        settings.m_bDataCaptureOn = {1, later, later};
        settings.m_nTriggerType = c.trigger;
        settings.m_nDataTriggerKind = c.trigger == 31 ? 0 : 2;
        settings.m_nDataCaptureType = {c.first, 0, 0};
        modified = 0;
        CCaptureTriggerPage& p = Open(c.speed, c.multi);
        EXPECT_EQ(settings.m_nTriggerType, c.expectTrigger);
        EXPECT_EQ(settings.m_nDataCaptureType, c.expectFilters);
        EXPECT_EQ(modified > 0, c.expectModified);
        if (c.trigger == 31) {
            EXPECT_EQ(p.TriggerBox().Code(), 23) << "a stored 31 shows on the Data row";
        }
        EXPECT_TRUE(prompts.messages.empty());
    }
}

// Auto speed on a multi-speed board: a filter of the other speed class is
// refused with the speed message; a trigger of the other class silently
// resets the filter rows that do not fit.
TEST_F(TriggerPage, AutoSpeedRefusesMixedSpeedsAndResetsFiltersSilently)
{
    settings.m_nTriggerType = 11; // Ping
    settings.m_nDataCaptureType = {3, 0, 0};
    CCaptureTriggerPage& p = Open(3);
    for (int row = 0; row < 3; ++row) {
        prompts.messages.clear();
        const std::array<int, 3> before = settings.m_nDataCaptureType;
        p.ChooseFilter(row, Row(p.FilterBox(row), 15));
        ASSERT_EQ(prompts.messages.size(), 1u) << row;
        EXPECT_EQ(prompts.messages[0], kTextSpeedMismatch);
        EXPECT_FALSE(prompts.infos[0]);
        EXPECT_EQ(settings.m_nDataCaptureType, before);
        EXPECT_EQ(p.FilterBox(row).Code(), before[row]);
    }
    prompts.messages.clear();

    // A Ping filter in the second row, then a preamble trigger.
    p.ChooseFilter(1, Row(p.FilterBox(1), 7));
    ASSERT_EQ(settings.m_nDataCaptureType[1], 7);
    p.ChooseTrigger(Row(p.TriggerBox(), 20));
    EXPECT_EQ(settings.m_nTriggerType, 20);
    EXPECT_EQ(settings.m_nDataCaptureType, (std::array<int, 3>{3, 0, 0}));
    EXPECT_EQ(p.FilterBox(1).Code(), 0);

    // A Ping first filter: the first row becomes Everything, the others None.
    p.ChooseTrigger(Row(p.TriggerBox(), 7));
    p.ChooseFilter(0, Row(p.FilterBox(0), 7));
    ASSERT_EQ(settings.m_nDataCaptureType[0], 7);
    p.ChooseTrigger(Row(p.TriggerBox(), 21));
    EXPECT_EQ(settings.m_nDataCaptureType, (std::array<int, 3>{1, 0, 0}));
    EXPECT_TRUE(prompts.messages.empty());
}

// At full speed nothing is checked for speed: a preamble filter stays
// whatever trigger is chosen.
TEST_F(TriggerPage, SpeedClassesOnlyMatterAtAutoSpeedOnAMultiSpeedBoard)
{
    settings.m_nDataCaptureType = {15, 16, 0};
    CCaptureTriggerPage& p = Open(1);
    p.ChooseTrigger(Row(p.TriggerBox(), 7));
    p.ChooseFilter(2, Row(p.FilterBox(2), 17));
    EXPECT_EQ(settings.m_nDataCaptureType, (std::array<int, 3>{15, 16, 17}));
    EXPECT_TRUE(prompts.messages.empty());
}

// Split transactions in the trigger and the first filter take the second and
// third filter rows away.
TEST_F(TriggerPage, SplitTransactionsDisableTheLaterFilterRows)
{
    struct SCase
    {
        int trigger, first;
        bool second, third;
    };
    const SCase cases[] = {{13, 10, false, false}, {13, 3, true, false}, {7, 9, true, false}, {7, 3, true, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.trigger << " with " << c.first);
        settings.m_nTriggerType = c.trigger;
        settings.m_nDataCaptureType = {c.first, 2, 3};
        CCaptureTriggerPage& p = Open(0);
        EXPECT_EQ(p.Enabled(kFilterBox[1]), c.second);
        EXPECT_EQ(p.Enabled(kFilterAddr[1]), c.second);
        EXPECT_EQ(p.Enabled(kFilterBox[2]), c.third);
        EXPECT_EQ(p.Enabled(kFilterEp[2]), c.third);
        EXPECT_EQ(settings.m_bDataCaptureOn[1] != 0, c.second);
        EXPECT_EQ(settings.m_bDataCaptureOn[2] != 0, c.third);
        EXPECT_EQ(settings.m_nDataCaptureType[2], 3) << "a disabled row keeps its code";
    }
}

// The custom transaction's refusals both ways, and the capture-gap warning
// once in the page's life.
TEST_F(TriggerPage, CustomTransactionRefusalsAndTheCaptureGapWarning)
{
    settings.m_nDataCaptureType = {19, 0, 0};
    settings.m_nTriggerType = 7;
    CCaptureTriggerPage& p = Open(0);
    EXPECT_TRUE(p.Shown(idCustomCapture));
    EXPECT_FALSE(p.Shown(kFilterBox[1]));
    EXPECT_FALSE(p.Shown(idExcludeNak));
    p.ChooseTrigger(Row(p.TriggerBox(), 13));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], kTextCustomTrig);
    EXPECT_TRUE(prompts.infos[0]);
    EXPECT_EQ(settings.m_nTriggerType, 7);
    EXPECT_EQ(p.TriggerBox().Code(), 7);

    p.ChooseFilter(0, Row(p.FilterBox(0), 1));
    EXPECT_FALSE(p.Shown(idCustomCapture));
    EXPECT_TRUE(p.Shown(kFilterBox[1]));
    p.ChooseTrigger(Row(p.TriggerBox(), 13));
    prompts.messages.clear();
    p.ChooseFilter(0, Row(p.FilterBox(0), 19));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], kTextCustomTrig);
    EXPECT_EQ(settings.m_nDataCaptureType[0], 1);

    prompts.messages.clear();
    p.ChooseTrigger(Row(p.TriggerBox(), 0));
    p.ChooseFilter(0, Row(p.FilterBox(0), 18));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], kTextCaptureGap);
    p.ChooseFilter(0, Row(p.FilterBox(0), 1));
    p.ChooseTrigger(Row(p.TriggerBox(), 22));
    p.ChooseTrigger(Row(p.TriggerBox(), 0));
    p.ChooseFilter(0, Row(p.FilterBox(0), 18));
    EXPECT_EQ(prompts.messages.size(), 1u) << "the warning shows once";
}

// Exclude SOF at high speed with a handshake excluded and a transaction
// trigger; the NYET and Keep Alive question both ways.
TEST_F(TriggerPage, ExclusionBoxesAndTheNyetKeepAliveQuestion)
{
    for (int speed : {0, 1}) {
        settings.m_nTriggerType = 7;
        settings.m_nDataCaptureType = {1, 0, 0};
        settings.m_bExcludeNAK = 0;
        CCaptureTriggerPage& p = Open(speed);
        p.ClickExclude(idExcludeNak, true);
        EXPECT_EQ(p.Enabled(idExcludeSof), speed != 0) << speed;
        EXPECT_TRUE(p.Enabled(idExcludeKeepAlive));
        EXPECT_EQ(p.Enabled(idExcludeNyet), speed == 0);
    }

    struct SCase
    {
        int ticked, other;
        const char* question;
        bool ok;
    };
    const SCase cases[] = {{idExcludeKeepAlive, idExcludeNyet, kTextKeepAliveOverNyet, false},
                           {idExcludeKeepAlive, idExcludeNyet, kTextKeepAliveOverNyet, true},
                           {idExcludeNyet, idExcludeKeepAlive, kTextNyetOverKeepAlive, false},
                           {idExcludeNyet, idExcludeKeepAlive, kTextNyetOverKeepAlive, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.question);
        SCOPED_TRACE(c.ok);
        const bool keepAliveTicked = c.ticked == idExcludeKeepAlive;
        settings.m_bExcludeNYET = keepAliveTicked;
        settings.m_bExcludeKeepAlive = !keepAliveTicked;
        prompts.questions.clear();
        prompts.answerOk = c.ok;
        CCaptureTriggerPage& p = Open(0);
        p.ClickExclude(c.ticked, true);
        ASSERT_EQ(prompts.questions.size(), 1u);
        EXPECT_EQ(prompts.questions[0], c.question);
        EXPECT_EQ(p.Checked(c.ticked), c.ok);
        EXPECT_EQ(p.Checked(c.other), !c.ok);
        EXPECT_EQ(settings.m_bExcludeNYET != 0, keepAliveTicked ? !c.ok : c.ok);
        EXPECT_EQ(settings.m_bExcludeKeepAlive != 0, keepAliveTicked ? c.ok : !c.ok);
    }
}

// "External" tells of the mask only when the user picks it.
TEST_F(TriggerPage, ExternalTellsOfTheMaskOnlyOnTheUsersPick)
{
    settings.m_bManualTrig = 1;
    settings.m_nTriggerSource = 1;
    settings.m_nTriggerType = 33;
    CCaptureTriggerPage& p = Open(1);
    EXPECT_EQ(p.TriggerBox().Code(), 33);
    p.Activate();
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_FALSE(p.Enabled(idTrigAddr));
    EXPECT_FALSE(p.Enabled(idMultiple));
    p.ChooseTrigger(Row(p.TriggerBox(), 22));
    EXPECT_EQ(settings.m_bManualTrig, 0u);
    p.ChooseTrigger(Row(p.TriggerBox(), 33));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], kTextExternal);
    EXPECT_EQ(prompts.titles[0], kTitleInformation);
    EXPECT_EQ(settings.m_bManualTrig, 1u);
    EXPECT_EQ(settings.m_nTriggerSource, 1);
}

// The timing analyzer switched off: the trigger list loses "Timing
// Patterns", the first row is taken and the timing trigger flag cleared.
// The trigger's address and endpoint take input only for triggers that
// name a device: so when the page opens on a stored trigger, and after
// the trigger details are shown again on each activation.
TEST_F(TriggerPage, TheTriggerFieldsFollowTheAddressRuleWhenThePageOpens)
{
    const std::pair<int, bool> triggers[] = {{0, false}, {1, false}, {4, false}, {22, false}, {23, false},
                                             {6, true},  {7, true},  {8, true},  {29, true},  {32, false}};
    for (const auto& [trigger, editable] : triggers) {
        SCOPED_TRACE(trigger);
        settings.m_nTriggerType = trigger;
        settings.m_bManualTrig = trigger == 32 ? 1 : 0;
        settings.m_nDataTriggerKind = CAnalCapSettings::dataKindPacket;
        CCaptureTriggerPage& p = Open(3);
        ASSERT_EQ(settings.m_nTriggerType, trigger);
        for (int id : {idTrigAddr, idTrigEp, idTrigAddrBase, idTrigEpBase})
            EXPECT_EQ(p.Enabled(id), editable) << id;
        p.Activate();
        for (int id : {idTrigAddr, idTrigEp, idTrigAddrBase, idTrigEpBase})
            EXPECT_EQ(p.Enabled(id), editable) << "activated again " << id;
    }
}

TEST_F(TriggerPage, TheTimingTriggerLosesItsRowWithTheTimingAnalyzer)
{
    settings.m_bTimingAnalyzer = 1;
    settings.m_nTriggerType = 28;
    CCaptureTriggerPage& p = Open(3);
    EXPECT_EQ(settings.m_dwTimingOption, 1u);
    EXPECT_TRUE(p.Shown(idHighDPlus));
    EXPECT_TRUE(p.Enabled(idHighDPlus));
    EXPECT_TRUE(p.Enabled(idFullDPlus));
    settings.m_bTimingAnalyzer = 0;
    p.RefreshTriggerList();
    EXPECT_FALSE(Holds(p.TriggerBox(), 28));
    EXPECT_EQ(p.TriggerBox().sel, 0);
    EXPECT_EQ(settings.m_nTriggerType, 22);
    EXPECT_EQ(settings.m_dwTimingOption, 0u);
    EXPECT_FALSE(p.Shown(idHighDPlus));
}

// The data trigger's three layouts and what each stores.
TEST_F(TriggerPage, TheDataTriggersThreeModes)
{
    settings.m_nTriggerType = 23;
    settings.m_nDataTriggerKind = 2;
    settings.m_nTriggerDataPid = 3;
    settings.m_bMultipleTransaction = 1;
    CCaptureTriggerPage& p = Open(3);
    struct SLook
    {
        int id;
        bool shown;
    };
    const auto expectLook = [&](std::initializer_list<SLook> look) {
        for (const SLook& l : look)
            EXPECT_EQ(p.Shown(l.id), l.shown) << l.id;
    };
    EXPECT_TRUE(p.Checked(idPacket));
    expectLook({{idTypeBox, true}, {idPatternBox, true}, {idTrigAddr, false}, {idMultiple, false},
                {idAdvanced, false}, {idLengthField, false}});
    p.ChooseDataType(Row(p.TypeBox(), 16));
    EXPECT_EQ(settings.m_nTriggerDataPid, 16);
    EXPECT_FALSE(p.Shown(idPatternBox)) << "Any Data has no pattern";

    p.ClickPattern();
    EXPECT_EQ(settings.m_nTriggerType, 31);
    EXPECT_EQ(settings.m_nDataTriggerKind, 0u);
    EXPECT_TRUE(p.Checked(idPattern));
    EXPECT_TRUE(p.DataPatternTrigger());
    expectLook({{idTypeBox, false}, {idPatternBox, true}, {idMultiple, true}, {idAdvanced, true},
                {idMultiAddr, true}, {idTrigAddr, false}, {idLengthField, false}});
    EXPECT_TRUE(p.Enabled(idMultiple));

    p.ClickLength();
    EXPECT_EQ(settings.m_nDataTriggerKind, 1u);
    EXPECT_EQ(settings.m_bMultipleTransaction, 0u);
    EXPECT_TRUE(p.Checked(idLength));
    expectLook({{idPatternBox, false}, {idLengthField, true}, {idConditionBox, true}, {idTrigAddr, true},
                {idMultiAddr, false}});
    EXPECT_FALSE(p.Enabled(idMultiple));

    p.ClickPacket();
    EXPECT_EQ(settings.m_nTriggerType, 23);
    EXPECT_EQ(settings.m_nDataTriggerKind, 2u);
    EXPECT_FALSE(p.DataPatternTrigger());

    // A fixed-speed board has no pattern or length trigger.
    CCaptureTriggerPage& fixed = Open(1, false);
    EXPECT_FALSE(fixed.Enabled(idPattern));
    EXPECT_FALSE(fixed.Enabled(idLength));
}

// Multiple Transaction: the fixed address and endpoint start from the
// trigger's with X taken as 0, in the trigger fields' bases, and the
// Advanced Trigger dialog opens; unticking leaves the trigger fields as
// they were.
TEST_F(TriggerPage, MultipleTransactionCopiesTheTriggerFieldsWithXAsZero)
{
    settings.m_nTriggerType = 31;
    settings.m_nDataTriggerKind = 0;
    settings.m_strEndpoint[0] = "X1X1";
    settings.m_strAddress[0] = "1X0000X";
    settings.m_nAddressRadix[0] = 3;
    CCaptureTriggerPage& p = Open(3);
    modified = 0;
    p.ClickMultipleTransaction(true);
    EXPECT_EQ(settings.m_strSecondEndpoint, "0101");
    EXPECT_EQ(settings.m_strSecondAddress, "1000000");
    EXPECT_EQ(settings.m_nSecondAddressRadix, 3);
    EXPECT_EQ(settings.m_nSecondEndpointRadix, 5);
    EXPECT_EQ(prompts.advancedRuns, 1);
    EXPECT_TRUE(p.Shown(idMultiEp));
    EXPECT_FALSE(p.Shown(idTrigEp));
    EXPECT_GT(modified, 0);
    p.ClickMultipleTransaction(false);
    EXPECT_EQ(settings.m_strEndpoint[0], "X1X1");
    EXPECT_EQ(settings.m_strAddress[0], "1X0000X");
    EXPECT_TRUE(p.Shown(idTrigEp));
    EXPECT_FALSE(p.Shown(idMultiEp));
}

// Base buttons: each click marks the project, two bring the base back, the
// stored bits never change; the captions name the base.
TEST_F(TriggerPage, BaseButtonsToggleTheShownBaseOnly)
{
    CCaptureTriggerPage& p = Open(1);
    settings.m_strAddress[0] = "10X0001";
    modified = 0;
    p.ToggleAddressBase(0, false);
    EXPECT_EQ(settings.m_nAddressRadix[0], 3);
    EXPECT_STREQ(BaseCaption(settings.m_nAddressRadix[0]), "(Hex)");
    p.ToggleAddressBase(0, false);
    EXPECT_EQ(settings.m_nAddressRadix[0], 5);
    EXPECT_STREQ(BaseCaption(settings.m_nAddressRadix[0]), "(Bin)");
    EXPECT_EQ(modified, 2);
    EXPECT_EQ(settings.m_strAddress[0], "10X0001");

    const std::vector<int> patternBases = {8, 5, 3, 8};
    for (int expected : patternBases) {
        p.TogglePatternBase();
        EXPECT_EQ(settings.m_nPatternRadix, expected);
    }
    EXPECT_STREQ(BaseCaption(8), "(ASCII)");
    p.ToggleMultipleBase(false);
    EXPECT_EQ(settings.m_nSecondAddressRadix, 2);
    EXPECT_STREQ(BaseCaption(4), "(Bin)");
    p.ToggleMultipleBase(false);
    EXPECT_EQ(settings.m_nSecondAddressRadix, 4);

    // Typed values are cut to their width and mark the project only when
    // they change.
    modified = 0;
    p.EditAddress(2, true, "0101XX");
    EXPECT_EQ(settings.m_strEndpoint[2], "0101");
    p.EditAddress(2, true, "0101");
    EXPECT_EQ(modified, 1);
}

// Data blocks: 2K in packet mode, the first 8 bytes of a larger one in
// pattern mode; a typed pattern over 8 bytes is cut with its message.
TEST_F(TriggerPage, DataBlocksAndTypedPatternsKeepTheirLimits)
{
    AddBlock(4);
    AddBlock(3000);
    settings.m_nTriggerType = 23;
    settings.m_nDataTriggerKind = 2;
    settings.m_nTriggerDataBlock = 0;
    settings.m_strTriggerDataPattern = "1010";
    CCaptureTriggerPage& p = Open(3);
    EXPECT_FALSE(p.ChooseDataBlock(1));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], kTextBlockTooLarge);
    EXPECT_EQ(settings.m_nTriggerDataBlock, 0);

    p.ClickPattern();
    prompts.messages.clear();
    EXPECT_TRUE(p.ChooseDataBlock(1));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], "Large Data Block! Only first 8 bytes will be considered.");
    EXPECT_EQ(settings.m_nTriggerDataBlock, 1);

    prompts.messages.clear();
    struct SCase
    {
        BYTE base;
        int cut;
    };
    for (const SCase c : {SCase{8, 8}, SCase{5, 64}, SCase{3, 16}}) {
        settings.m_nPatternRadix = c.base;
        const std::optional<int> cut = p.TypePattern(CString(std::string(72, '1')));
        ASSERT_TRUE(cut.has_value());
        EXPECT_EQ(*cut, c.cut);
        EXPECT_EQ(settings.m_nTriggerDataBlock, -1);
    }
    p.PatternCut(CString(std::string(64, '1')));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], "Maximum length of data is 8 bytes.");
    EXPECT_EQ(settings.m_strTriggerDataPattern.GetLength(), 64);
    EXPECT_FALSE(p.TypePattern(CString(std::string(64, '0'))).has_value());

    // In packet mode a pattern has no length limit.
    p.ClickPacket();
    EXPECT_FALSE(p.TypePattern(CString(std::string(200, '0'))).has_value());
}

// The data-block file read again: the rows follow the file, the stored
// block becomes the first; a file that cannot be read keeps the blocks, and
// without any block nothing is stored as chosen.
TEST_F(TriggerPage, ReloadedDataBlocksRefillTheRowsAndChooseTheFirst)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Path("blocks.dat");
    auto write = [&](std::initializer_list<const char*> names) {
        CDataBlockList blocks;
        blocks.AddEmpty(static_cast<int>(names.size()));
        int i = 0;
        for (const char* name : names) {
            blocks.GetAt(i)->SetName(name);
            blocks.GetAt(i++)->InsertBits("1010XXXX", 8, 0);
        }
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        blocks.SerializeFile(ar);
        ar.Close();
    };
    auto rows = [&](const CCaptureTriggerPage& p) {
        std::vector<std::string> texts;
        for (const CString& row : p.DataBlockRows())
            texts.push_back(row.str());
        return texts;
    };

    AddBlock(2);
    settings.m_nTriggerDataBlock = 0;
    CCaptureTriggerPage& p = Open(1);
    write({"Setup", "Bulk Out", "Tail"});
    settings.m_strDataBlockFile = path.c_str();
    settings.m_nTriggerDataBlock = 2;
    EXPECT_TRUE(p.ReloadDataBlocks());
    EXPECT_EQ(rows(p), (std::vector<std::string>{"[Setup]", "[Bulk Out]", "[Tail]"}));
    EXPECT_EQ(settings.m_nTriggerDataBlock, 0);

    // A damaged file: the blocks read before stay.
    folder.Write("blocks.dat", "not a data-block file");
    settings.m_nTriggerDataBlock = 1;
    EXPECT_FALSE(p.ReloadDataBlocks());
    EXPECT_EQ(rows(p).size(), 3u);
    EXPECT_EQ(settings.m_nTriggerDataBlock, 0);

    // A file of no blocks: the typed pattern is what the trigger uses.
    write({});
    EXPECT_TRUE(p.ReloadDataBlocks());
    EXPECT_TRUE(rows(p).empty());
    EXPECT_EQ(settings.m_nTriggerDataBlock, -1);
}

// Payload length, VBus and current fields: their ranges, messages and the
// texts they show.
TEST_F(TriggerPage, NumberFieldsKeepTheirRangesAndTexts)
{
    settings.m_nTriggerType = 29;
    CCaptureTriggerPage& p = Open(3);
    EXPECT_TRUE(p.Shown(idVBusField));
    EXPECT_EQ(p.VBusText(), "5.00");
    EXPECT_EQ(settings.m_bVBusMeasurement, 1u);

    EXPECT_EQ(p.LeaveLength("5000"), "4096");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], "Maximum valid length is 4096 bytes.");
    EXPECT_EQ(settings.m_nLengthValue, 4096);
    EXPECT_EQ(p.LeaveLength("12"), "12");
    prompts.messages.clear();

    EXPECT_EQ(p.EditVBus("4.5", "4.5a"), "4.5");
    EXPECT_EQ(p.EditVBus("4.5", "4.5.1"), "4.5");
    EXPECT_EQ(p.EditVBus("4.55", "4.555"), "4.55");
    EXPECT_EQ(p.LeaveVBus("7.6"), "5.0");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], kTextVBusRange);
    EXPECT_EQ(p.LeaveVBus("3.3"), "3.3");
    EXPECT_FLOAT_EQ(settings.m_fVBusThreshold, 3.3f);
    EXPECT_EQ(p.LeaveVBus("0.1"), "0.1");
    prompts.messages.clear();

    const std::string currentMessage = "Please enter value between 3.00 and 760.00 for Operating Current value.";
    p.ChooseTrigger(Row(p.TriggerBox(), 30));
    EXPECT_TRUE(p.Shown(idCurrentField));
    EXPECT_FALSE(p.Shown(idVBusField));
    EXPECT_EQ(settings.m_bVBusMeasurement, 0u);
    EXPECT_EQ(p.CurrentText(), "5.0");
    EXPECT_EQ(p.EditCurrent("5.0", "800"), "5.0");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], currentMessage);
    EXPECT_EQ(p.EditCurrent("5.0", "45.2512"), "45.251") << "cut to six characters";
    EXPECT_FLOAT_EQ(settings.m_fCurrentThreshold, 45.251f);
    EXPECT_EQ(p.EditCurrent("45.251", "45.25a"), "45.251");
    prompts.messages.clear();
    p.LeaveCurrent("12.5");
    EXPECT_FLOAT_EQ(settings.m_fCurrentThreshold, 12.5f);
    // A current below 3 typed is not stored; leaving the field brings the
    // last good one back.
    EXPECT_EQ(p.EditCurrent("12.5", "2.5"), "2.5");
    EXPECT_FLOAT_EQ(settings.m_fCurrentThreshold, 12.5f);
    EXPECT_EQ(p.LeaveCurrent("2.5"), "12.5");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], currentMessage);
}

// Timing patterns are padded on the left with X and upper-cased.
TEST_F(TriggerPage, TimingPatternsArePaddedWithX)
{
    CCaptureTriggerPage& p = Open(3);
    struct SCase
    {
        int field;
        const char* typed;
        const char* stored;
    };
    for (const SCase c : {SCase{3, "1", "XXX1"}, SCase{4, "x0", "XXX0"}, SCase{0, "10x", "XXXXX10X"},
                          SCase{2, "", "XXXXXXXX"}, SCase{1, "01010101", "01010101"}}) {
        EXPECT_EQ(p.LeaveTimingPattern(c.field, c.typed), c.stored);
        const CString& stored =
            c.field < 3 ? settings.m_timingPatterns[c.field] : settings.m_highSpeedTimingPatterns[c.field - 3];
        EXPECT_EQ(stored, c.stored);
    }
}

// The Advanced Trigger dialog's lists.
TEST_F(TriggerPage, AdvancedTriggerChoices)
{
    settings.m_bMultipleTransaction = 1;
    settings.m_nDataOption1 = 1;
    settings.m_nDataOption2 = 4;
    CAdvTriggerChoice choice(settings);
    ASSERT_EQ(choice.transactionTypes.rows.size(), 3u);
    EXPECT_EQ(std::string(choice.transactionTypes.rows[choice.transactionTypes.sel].text), "In");
    EXPECT_EQ(std::string(choice.dataTypes.rows[choice.dataTypes.sel].text), "Any Data");
    choice.Store(settings);
    EXPECT_EQ(settings.m_nDataOption1, 2);
    EXPECT_EQ(settings.m_nDataOption2, 4);

    // A stored data type no row holds: nothing selected, nothing stored.
    settings.m_bMultipleTransaction = 0;
    settings.m_nDataOption1 = 3;
    settings.m_nDataOption2 = 9;
    CAdvTriggerChoice odd(settings);
    EXPECT_EQ(odd.transactionTypes.rows.size(), 4u);
    EXPECT_EQ(odd.transactionTypes.Code(), 3);
    EXPECT_EQ(odd.dataTypes.sel, -1);
    odd.Store(settings);
    EXPECT_EQ(settings.m_nDataOption2, 9);
}

// The Transaction Window's State cells.
TEST(TransactionWindow, StatesCycleAndNoneStays)
{
    CTransWindowStates states({0, 1, 2, 3, 0, 0, 0, 0, 3}, true);
    for (int row : {0, 1, 2, 3, 8})
        states.ClickState(row);
    EXPECT_EQ(states.States(), (std::array<BYTE, 9>{0, 2, 3, 1, 0, 0, 0, 0, 1}));
    EXPECT_STREQ(states.StateText(0), "None");
    EXPECT_STREQ(states.StateText(3), "Start");
    states.ClickState(8);
    EXPECT_STREQ(states.StateText(8), "Next");
    states.SetEnabled(false);
    states.ClickState(8);
    EXPECT_EQ(states.State(8), 2) << "a disabled window takes no clicks";
    states.ClickState(9);
    states.ClickState(-1);
}

} // namespace
