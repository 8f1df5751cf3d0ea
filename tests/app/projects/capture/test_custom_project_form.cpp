// What a custom project's window decides without a display: the pages of
// each template and their order, the settings page's questions, the run of
// the main component, the run controls of each kind, the time-interval
// scale, and what the run controls do to the project's settings.
#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/projects/capture/CustomPrjForm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace customprj;

// A template of a kind whose listed components carry the given states.
CCustomPrjTemplateInfo Template(DWORD kind, const std::vector<BYTE>& ids, const std::vector<BYTE>& states)
{
    // States belong to ids by position: the first state is that of the first listed id, and so on.
    // Lists of unequal length are passed on as they are, which the row with a missing state relies
    // on.
    CCustomPrjTemplateInfo info;
    info.SetProjectKind(kind);
    info.AddComponentIds(ids);
    info.AddComponentStates(states);
    return info;
}

// Kind 0 lists 0, 1, 2, 3, 4, 5; kind 1 lists 6, 7, 2, 3, 5. The selected
// components get state 1, the others 2.
CCustomPrjTemplateInfo Selecting(DWORD kind, const std::vector<BYTE>& selected)
{
    const std::vector<BYTE> ids = kind == 1 ? std::vector<BYTE>{6, 7, 2, 3, 5} : std::vector<BYTE>{0, 1, 2, 3, 4, 5};
    std::vector<BYTE> states;
    // The states follow the kind's own list, not the order of the selection. Selecting(1, {7})
    // walks 6, 7, 2, 3, 5 and gives the states 2, 1, 2, 2, 2. A selected id the kind does not list
    // is dropped without notice, so a row must name components of its kind.
    for (BYTE id : ids)
        states.push_back(std::find(selected.begin(), selected.end(), id) != selected.end() ? 1 : 2);
    return Template(kind, ids, states);
}

// One selection and the plan expected of it. The packet owner is the id of the component that
// holds the packet page, or -1 where the sheet has no such page.
struct SPlanCase
{
    const char* name;
    DWORD kind;
    std::vector<BYTE> selected;
    std::vector<EPage> order;
    int mode;
    int packetOwner;
    EExerciserTarget target;
};

TEST(CustomProjectPages, EachTemplateGetsItsPagesInTheSheetsOrder)
{
    // The page order is not the component order. With 6, 2 and 5 selected, the USB 2 exerciser
    // page stands between the packet page and the expressions page. With 0 and 1 both selected,
    // the mode becomes that of component 1 while the packet page still belongs to component 0. The
    // settings page is there even when nothing is selected.
    const SPlanCase cases[] = {
        {"easy capture with a note", 0, {1, 5}, {PageEasyCapture, PageSettings, PageNote}, ModeEasyCapture, -1,
         EExerciserTarget::Capture},
        {"easy capture without a note", 0, {1}, {PageEasyCapture, PageSettings}, ModeEasyCapture, -1,
         EExerciserTarget::Capture},
        {"advanced capture, exerciser, timing, note",
         0,
         {0, 3, 4, 5},
         {PagePacket, PageSequencer, PageExerciserProgram, PageTimingAnalyzer, PageSettings, PageNote},
         ModeAdvancedCapture,
         0,
         EExerciserTarget::Capture},
        {"both capture options: the later mode wins", 0, {0, 1}, {PagePacket, PageSequencer, PageEasyCapture,
         PageSettings}, ModeEasyCapture, 0, EExerciserTarget::Capture},
        {"easy performance only", 1, {7}, {PageEasyPerformanceSettings, PageSettings}, ModeEasyPerformance, -1,
         EExerciserTarget::EasyPerformance},
        {"easy performance with the exerciser", 1, {7, 3}, {PageEasyPerformanceSettings, PageExerciserProgram,
         PageSettings}, ModeEasyPerformance, -1, EExerciserTarget::EasyPerformance},
        {"advanced performance, USB 2 exerciser, note",
         1,
         {6, 2, 5},
         {PagePacket, PageUsb2ExerciserProgram, PageExpressions, PageAdvancedPerformanceSettings, PageSettings,
          PageNote},
         ModeAdvancedPerformance,
         6,
         EExerciserTarget::AdvancedPerformance},
        {"nothing selected", 0, {}, {PageSettings}, ModeNone, -1, EExerciserTarget::Capture},
    };
    for (const SPlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CCustomPrjTemplateInfo info = Selecting(c.kind, c.selected);
        const SPagePlan plan = PlanPages(info);
        // The order needs the template as well as the plan. The plan marks the note page as made
        // in each row, yet the rows list it just where component 5 is selected.
        EXPECT_EQ(PageOrder(plan, info), c.order);
        EXPECT_EQ(plan.settingsMode, c.mode);
        EXPECT_EQ(plan.packetOwner, c.packetOwner);
        EXPECT_EQ(plan.exerciserTarget, c.target);
        EXPECT_TRUE(plan.made[PageNote]) << "the note page is made even when the sheet leaves it out";
    }
}

// Components 0 and 6 in one template (a hand-made file): the packet page is
// made once, and the later component keeps it and the mode.
TEST(CustomProjectPages, TheLaterOfComponentsZeroAndSixKeepsThePacketPage)
{
    // Built with Template directly because Selecting cannot list 0 and 6 together: each belongs to
    // the list of a different kind.
    const CCustomPrjTemplateInfo info = Template(0, {0, 6}, {1, 1});
    const SPagePlan plan = PlanPages(info);
    EXPECT_EQ(plan.packetOwner, 6);
    // The template is of kind 0 and still gets a performance mode, so the mode comes from the
    // components and not from the kind.
    EXPECT_EQ(plan.settingsMode, ModeAdvancedPerformance);
    const auto order = PageOrder(plan, info);
    EXPECT_EQ(std::count(order.begin(), order.end(), PagePacket), 1);
}

TEST(CustomProjectPages, TheStoredIndexIsActiveWhenTheSheetHasIt)
{
    // Three pages have the indexes 0 to 2, so 3 is the first value beyond the sheet. The fallback
    // is the place of the settings page, here 1.
    const std::vector<EPage> three{PageEasyCapture, PageSettings, PageNote};
    EXPECT_EQ(ActivePageAfterAdd(three, 0), size_t{0});
    EXPECT_EQ(ActivePageAfterAdd(three, 2), size_t{2});
    EXPECT_EQ(ActivePageAfterAdd(three, 3), size_t{1}) << "beyond the sheet: the settings page stays";
    // The bit pattern of a stored -1 counts as beyond the sheet too and must not pass as a valid
    // index.
    EXPECT_EQ(ActivePageAfterAdd(three, 0xFFFFFFFFu), size_t{1});
    // Without a settings page to fall back on, the first page becomes active.
    EXPECT_EQ(ActivePageAfterAdd({PageEasyCapture, PageNote}, 7), size_t{0});
    // An empty sheet has no active page, not even for index 0, so the caller must be ready for an
    // empty result.
    EXPECT_EQ(ActivePageAfterAdd({}, 0), std::nullopt);
}

// One template with the page's mode, trigger type and chip kind, and the four answers expected. In
// the rows where the external bits are not ruled they are expected to be shown.
struct SQuestionCase
{
    const char* name;
    std::vector<BYTE> ids;
    std::vector<BYTE> states;
    // Passes a null pointer in place of the template, which is a different question from a
    // template with empty lists.
    bool noTemplate;
    int mode;
    int triggerType;
    DWORD chipKind;
    bool exerciser;
    bool capture;
    bool ruled;
    bool externalBits;
};

TEST(CustomProjectPages, TheSettingsPageAsksTheTemplate)
{
    // Trigger types 29 and 30 hide the external bits even with chip kind 3. Types 23 and 31 hide
    // them with chip kinds 0 and 1 but not with 2 and 3. The advanced capture row has type 29 and
    // chip kind 0 and still shows them, since the rule applies in the easy capture mode. The last
    // row is ruled although its capture component does not count, so the rule goes by the mode.
    const SQuestionCase cases[] = {
        {"no template", {}, {}, true, ModeAdvancedCapture, 0, 3, false, true, false, true},
        {"easy exerciser", {3}, {1}, false, ModeNone, 0, 3, true, false, false, true},
        {"USB 2 exerciser", {2}, {1}, false, ModeNone, 0, 3, true, false, false, true},
        {"exerciser listed but not selected", {3, 2}, {2, 0}, false, ModeNone, 0, 3, false, false, false, true},
        {"advanced capture", {0}, {1}, false, ModeAdvancedCapture, 29, 0, false, true, false, true},
        {"easy capture, plain trigger", {1}, {1}, false, ModeEasyCapture, 0, 3, false, true, true, true},
        {"easy capture, VBus trigger", {1}, {1}, false, ModeEasyCapture, 29, 3, false, true, true, false},
        {"easy capture, current trigger", {1}, {1}, false, ModeEasyCapture, 30, 3, false, true, true, false},
        {"type 23, chip kind 0", {1}, {1}, false, ModeEasyCapture, 23, 0, false, true, true, false},
        {"type 31, chip kind 1", {1}, {1}, false, ModeEasyCapture, 31, 1, false, true, true, false},
        {"type 31, chip kind 2", {1}, {1}, false, ModeEasyCapture, 31, 2, false, true, true, true},
        {"type 23, chip kind 3", {1}, {1}, false, ModeEasyCapture, 23, 3, false, true, true, true},
        {"state missing for the capture id", {1, 3}, {}, false, ModeEasyCapture, 0, 3, false, false, true, true},
    };
    for (const SQuestionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CCustomPrjTemplateInfo info = Template(0, c.ids, c.states);
        const CCustomPrjTemplateInfo* given = c.noTemplate ? nullptr : &info;
        // A null template has no exerciser but does count as a capture. An id without a state
        // counts as not selected, which makes both answers false in the last row.
        EXPECT_EQ(HasExerciserComponent(given), c.exerciser);
        EXPECT_EQ(HasCaptureComponent(given), c.capture);
        const SSettingsPageControls controls = EnableControlsByTemplate(given, c.mode, c.triggerType, c.chipKind);
        EXPECT_EQ(controls.exerciserEnabled, c.exerciser);
        EXPECT_EQ(controls.captureGroupsEnabled, c.capture);
        EXPECT_EQ(controls.externalBitsRuled, c.ruled);
        EXPECT_EQ(controls.externalBitsShown, c.externalBits);
    }
}

TEST(CustomProjectRuns, TheMainComponentChoosesTheRun)
{
    // Where two main components are selected, 1 wins over 0 and over 7, 7 wins over 6, and 0 wins
    // over 6. The last differs from the page plan, where 0 and 6 together give the advanced
    // performance mode.
    const struct
    {
        std::vector<BYTE> ids;
        ERun run;
    } cases[] = {
        {{0, 1}, ERun::EasyCapture},      {{0}, ERun::AdvancedCapture},          {{1, 7}, ERun::EasyCapture},
        {{6, 7}, ERun::EasyPerformance},  {{6}, ERun::AdvancedPerformance},      {{0, 6}, ERun::AdvancedCapture},
        {{2, 3, 4, 5}, ERun::None},
    };
    for (const auto& c : cases) {
        // Each listed component is selected and the kind stays 0, so the performance runs in the
        // table come from the ids alone.
        const CCustomPrjTemplateInfo info = Template(0, c.ids, std::vector<BYTE>(c.ids.size(), 1));
        EXPECT_EQ(RunProcedureOf(info), c.run) << "components " << testing::PrintToString(c.ids);
    }
}

TEST(CustomProjectRuns, TheRunStatusIndicatorFollowsTheRunButton)
{
    // With stop false the panel is hidden whatever the mode. With stop true it is shown for modes
    // 1 and 2 of a capture, and left as it is for modes 3 and 4 and for a performance project.
    const struct
    {
        bool stop;
        DWORD mode;
        bool performance;
        EPanel panel;
    } cases[] = {
        {true, 1, false, EPanel::Show},       {true, 2, false, EPanel::Show},
        {true, 3, false, EPanel::Unchanged},  {true, 4, false, EPanel::Unchanged},
        {true, 1, true, EPanel::Unchanged},   {false, 1, false, EPanel::Hide},
        {false, 3, false, EPanel::Hide},      {false, 1, true, EPanel::Hide},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PanelAfterRun(c.stop, c.mode, c.performance), c.panel)
            << "stop " << c.stop << " mode " << c.mode << " performance " << c.performance;
}

TEST(CustomProjectControls, EachKindShowsItsRunControls)
{
    const SControls capture = ControlsOf(Selecting(0, {1, 5}));
    EXPECT_TRUE(capture.outputFile && capture.preTrigger && capture.memoryChoice && capture.autoRun);
    EXPECT_FALSE(capture.timeInterval || capture.saveIntoFile);
    EXPECT_TRUE(capture.samplesLabel && capture.samplesEdit);
    EXPECT_EQ(capture.samplesShift, 0);
    EXPECT_TRUE(capture.abort);
    EXPECT_FALSE(capture.runExerciser) << "no exerciser component";

    // In a capture project the run-exerciser control needs an exerciser component and an easy
    // capture. The next line swaps component 1 for 0 and the control goes away.
    EXPECT_TRUE(ControlsOf(Selecting(0, {1, 3})).runExerciser);
    EXPECT_FALSE(ControlsOf(Selecting(0, {0, 3})).runExerciser) << "the advanced capture starts its own exerciser";

    const SControls advanced = ControlsOf(Selecting(1, {6, 2}));
    EXPECT_FALSE(advanced.outputFile || advanced.preTrigger || advanced.memoryChoice || advanced.autoRun);
    EXPECT_TRUE(advanced.timeInterval && advanced.saveIntoFile && advanced.saveIntoFileEnabled);
    EXPECT_TRUE(advanced.samplesLabel && advanced.samplesEdit);
    // The sample count moves by 20 in this layout, while the capture layout above leaves it in
    // place.
    EXPECT_EQ(advanced.samplesShift, 20);
    EXPECT_TRUE(advanced.runExerciser);
    EXPECT_FALSE(advanced.abort);

    // The easy performance drops the sample count altogether. Its save-into-file control stays
    // visible but is disabled, so being shown and being enabled are separate answers.
    const SControls easy = ControlsOf(Selecting(1, {7}));
    EXPECT_FALSE(easy.samplesLabel || easy.samplesEdit || easy.saveIntoFileEnabled || easy.runExerciser);
    EXPECT_TRUE(easy.saveIntoFile);
}

TEST(CustomProjectControls, TheTimeIntervalScaleHasFiftySixPositions)
{
    // The marks stand at the ends of the stretches. Positions 0 to 4 run from 500 to 900, 5 to 13
    // from 1000 to 9000, 14 to 22 from 10000 to 90000 and 23 to 31 from 100000 to 900000. Seconds
    // begin at 32 and minutes at 46. The values are microseconds.
    const struct
    {
        int position;
        DWORD value;
        const char* label;
    } marks[] = {
        {0, 500, "500 us"},         {4, 900, "900 us"},          {5, 1000, "1 msec"},
        {13, 9000, "9 msec"},       {14, 10000, "10 msec"},      {22, 90000, "90 msec"},
        {23, 100000, "100 msec"},   {31, 900000, "900 msec"},    {32, 1000000, "1 Sec"},
        {41, 10000000, "10 Sec"},   {42, 20000000, "20 Sec"},    {45, 50000000, "50 Sec"},
        {46, 60000000, "1 min"},    {55, 600000000, "10 min"},
    };
    for (const auto& m : marks) {
        EXPECT_EQ(TimeIntervalValue(m.position), m.value) << m.position;
        EXPECT_EQ(TimeIntervalLabel(m.position).str(), m.label) << m.position;
        // The way back from value to position works because no two positions share a value, which
        // the loop below checks.
        EXPECT_EQ(TimeIntervalPosition(m.value), m.position) << m.value;
    }
    // Every position a value of its own, rising.
    for (int p = 1; p < kTimeIntervalPositions; ++p)
        EXPECT_GT(TimeIntervalValue(p), TimeIntervalValue(p - 1)) << p;
    // Off the scale.
    EXPECT_EQ(TimeIntervalPosition(750), 0);
    // A value that is not on the scale gives position 0, which is also the position of 500. A
    // caller cannot tell the two apart from the result.
    EXPECT_EQ(TimeIntervalPosition(0), 0);
    // Positions outside 0 to 55 give 0, a value the scale itself never has, since it starts at
    // 500.
    EXPECT_EQ(TimeIntervalValue(-1), 0u);
    EXPECT_EQ(TimeIntervalValue(56), 0u);
    EXPECT_EQ(TimeIntervalLabel(56).str(), "");
}

TEST(CustomProjectControls, SampleCountsLieBetweenTenAndTheMaximum)
{
    // With the same memory size, kind 1 stops at its own fixed maximum while kind 0 may use the
    // whole memory.
    EXPECT_EQ(SampleCountMaximum(1, 33554432), kPerformanceMaxSamples);
    EXPECT_EQ(SampleCountMaximum(0, 33554432), 33554432u);
    // An empty result means the count is accepted. Both limits belong to the range.
    EXPECT_EQ(CheckSampleCount(10, 262144), std::nullopt);
    EXPECT_EQ(CheckSampleCount(262144, 262144), std::nullopt);
    // Must be an ASSERT: the next line dereferences the result, which is undefined for an empty
    // optional.
    ASSERT_TRUE(CheckSampleCount(9, 262144));
    EXPECT_EQ(CheckSampleCount(9, 262144)->str(), "Please enter an integer between 10 and 262144");
    ASSERT_TRUE(CheckSampleCount(262145, 262144));
    EXPECT_TRUE(CheckSampleCount(0xFFFFFFFFu, 262144));
}

TEST(CustomProjectControls, EditAndPrintGoToTheActivePage)
{
    // The sequencer page offers all three commands even with both flags false. The easy capture
    // page, or no active page, offers none even with both flags true.
    for (EEdit command : {EEdit::Copy, EEdit::Cut, EEdit::Paste}) {
        EXPECT_TRUE(EditCommandEnabled(PageSequencer, command, false, false));
        EXPECT_FALSE(EditCommandEnabled(PageEasyCapture, command, true, true));
        EXPECT_FALSE(EditCommandEnabled(std::nullopt, command, true, true));
    }
    // On this page the first flag decides about Copy and the second about Paste. The second flag
    // alone does not enable Cut.
    EXPECT_TRUE(EditCommandEnabled(PageUsb2ExerciserProgram, EEdit::Copy, true, false));
    EXPECT_FALSE(EditCommandEnabled(PageUsb2ExerciserProgram, EEdit::Cut, false, true));
    EXPECT_TRUE(EditCommandEnabled(PageUsb2ExerciserProgram, EEdit::Paste, false, true));
    EXPECT_FALSE(EditCommandEnabled(PageUsb2ExerciserProgram, EEdit::Paste, true, false));

    EXPECT_EQ(PrintRouteOf(PageUsb2ExerciserProgram), EPrint::Framework);
    for (EPage page : {PagePacket, PageSequencer, PageTimingAnalyzer, PageSettings, PageNote})
        EXPECT_EQ(PrintRouteOf(page), EPrint::PageOwn) << page;
    for (EPage page : {PageEasyCapture, PageExerciserProgram, PageExpressions, PageEasyPerformanceSettings})
        EXPECT_EQ(PrintRouteOf(page), EPrint::Nothing) << page;
    EXPECT_EQ(PrintRouteOf(std::nullopt), EPrint::Nothing);
}

// --- the form on a project's settings ---------------------------------------------------------

class CustomProjectForm : public testing::Test
{
protected:
    // A project of the kind with the components selected; kind 1 gets plain
    // settings of the base class.
    void Make(DWORD kind, const std::vector<BYTE>& selected)
    {
        // A kind-1 project has no settings unless it is given a way to make them, and Settings()
        // would then dereference null. The maker ignores which performance class is asked for.
        data = std::make_unique<CCustomPrjData>(SProjectEnvironment{}, [](bool) {
            return std::make_unique<CAnalPrjSettings>();
        });
        // The template must be set before anything asks for the settings. Their class is fixed at
        // the first GetSettings call, so a later kind 1 would still find capture settings.
        data->SetTemplateInfo(Selecting(kind, selected));
        // The form works on the project held here and reports each change through the callback.
        // Make does not reset the counter, so a test that calls it twice goes on counting.
        form = std::make_unique<CCustomPrjForm>(*data, [this] { ++modified; });
    }
    CAnalPrjSettings& Settings() { return *data->GetSettings(); }

    // Declared before the form so that it is destroyed after it: members go in reverse order, and
    // the form refers to this project.
    std::unique_ptr<CCustomPrjData> data;
    std::unique_ptr<CCustomPrjForm> form;
    int modified = 0;
};

TEST_F(CustomProjectForm, SaveIntoFileSwapsBitsFourAndFiveAndKeepsTheOthers)
{
    Make(1, {6});
    const struct
    {
        DWORD before;
        bool on;
        DWORD after;
    } cases[] = {
        {0x00, true, 0x10},  {0x20, true, 0x10},  {0x25, true, 0x15},  {0x10, false, 0x20},
        {0x15, false, 0x25}, {0x30, true, 0x10},  {0x30, false, 0x20}, {0xFFFFFFFF, false, 0xFFFFFFEF},
    };
    for (const auto& c : cases) {
        // The first argument sets bits and the second clears them. Passing the complement makes
        // the options exactly the row's start value, whatever the row before left.
        Settings().SetOptions(c.before, ~c.before);
        ASSERT_EQ(Settings().GetOptions(), c.before);
        // Turning it on sets bit 4 and clears bit 5, and turning it off does the reverse. From
        // 0x25, on clears 0x20 and sets 0x10, giving 0x15. From 0x30, where both bits are set, off
        // leaves 0x20.
        form->SetSaveIntoFile(c.on);
        EXPECT_EQ(Settings().GetOptions(), c.after) << std::hex << c.before << " " << c.on;
    }
    // One report for each of the eight rows. The start values written straight into the settings
    // add none.
    EXPECT_EQ(modified, 8);
}

TEST_F(CustomProjectForm, ThePerformanceFileIsTakenOnlyWhileSavingIntoAFile)
{
    Make(1, {6});
    form->SetSaveIntoFile(false);
    // Compared with whatever the settings hold now, so the test does not depend on the default
    // path.
    const std::string before = Settings().m_strPerformanceOutput.str();
    form->SetPerformanceOutput("/tmp/a.paf");
    EXPECT_EQ(Settings().m_strPerformanceOutput.str(), before);
    form->SetSaveIntoFile(true);
    // The path is stored as chosen, with its capitals kept.
    form->ChoosePerformanceOutput("/tmp/Run.PAF");
    EXPECT_EQ(Settings().m_strPerformanceOutput.str(), "/tmp/Run.PAF");
}

TEST_F(CustomProjectForm, TheIntervalBarStoresTheScalesValue)
{
    Make(1, {6});
    // 750 lies between two marks of the scale, so the bar goes to its start and the caption names
    // the value of that position, not the stored one.
    Settings().m_dwTimeInterval = 750;
    form->Load();
    EXPECT_EQ(form->m_nTimeIntervalPosition, 0);
    EXPECT_EQ(form->m_strTimeIntervalCaption.str(), "Ti&me Interval : 500 us");
    form->SetTimeIntervalPosition(46);
    EXPECT_EQ(Settings().m_dwTimeInterval, 60000000u);
    EXPECT_EQ(form->m_strTimeIntervalCaption.str(), "Ti&me Interval : 1 min");
    // One past the last position stores 0, the scale's answer for a position it does not have.
    form->SetTimeIntervalPosition(56);
    EXPECT_EQ(Settings().m_dwTimeInterval, 0u);
    // Position 32 is one second, so two seconds is the next one, 33.
    Settings().m_dwTimeInterval = 2000000;
    form->Load();
    EXPECT_EQ(form->m_nTimeIntervalPosition, 33);
}

TEST_F(CustomProjectForm, SampleCountsAreCheckedAgainstTheKindsMaximum)
{
    Make(0, {1});
    form->SetMemorySize(33554432);
    Settings().m_dwSampleCount = 1000;
    // The result is the message to show, or empty when the count was taken. A refused count
    // changes neither the settings nor the modified mark.
    auto refused = form->LeaveSampleCount(9);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->str(), "Please enter an integer between 10 and 33554432");
    EXPECT_EQ(Settings().m_dwSampleCount, 1000u);
    EXPECT_EQ(modified, 0);
    EXPECT_FALSE(form->LeaveSampleCount(33554432));
    EXPECT_EQ(Settings().m_dwSampleCount, 33554432u);
    // The digits are those of the maximum: 33554432 has eight, and 262144 further down has six.
    EXPECT_EQ(form->SampleCountDigits(), 8);

    Make(1, {6});
    // Make has built a new form, so the memory size has to be given again. It is far above 262144,
    // which shows that the kind's own maximum is what refuses the next count.
    form->SetMemorySize(33554432);
    refused = form->LeaveSampleCount(262145);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->str(), "Please enter an integer between 10 and 262144");
    EXPECT_FALSE(form->LeaveSampleCount(262144));
    EXPECT_EQ(Settings().m_dwSampleCount, 262144u);
    EXPECT_EQ(form->SampleCountDigits(), 6);

    Make(2, {});
    // 3 is below the minimum of 10 and still brings no message. An empty result here does not mean
    // that the value was stored.
    EXPECT_FALSE(form->LeaveSampleCount(3)) << "other kinds take no value";
    EXPECT_NE(Settings().m_dwSampleCount, 3u);
}

TEST_F(CustomProjectForm, TheAutoRunCountKeepsToOneTo999999)
{
    Make(0, {1});
    // The cast to a reference throws if the settings are of another class. The result is the
    // project's own object, so it shows what the form writes.
    auto& capture = dynamic_cast<CAnalCapSettings&>(Settings());
    capture.m_nAutoRunCount = 7;
    // 0 and 1000000 are the nearest values outside the range.
    for (long refused : {0L, -1L, 1000000L}) {
        EXPECT_FALSE(form->LeaveAutoRunCount(refused)) << refused;
        EXPECT_EQ(capture.m_nAutoRunCount, 7u);
    }
    EXPECT_EQ(modified, 0);
    // True means taken here, the opposite sense of LeaveSampleCount, whose result is empty when
    // the count is taken.
    EXPECT_TRUE(form->LeaveAutoRunCount(1));
    EXPECT_TRUE(form->LeaveAutoRunCount(999999));
    EXPECT_EQ(capture.m_nAutoRunCount, 999999u);
}

TEST_F(CustomProjectForm, LoadShowsTheCaptureSettingsAndTheControlsWriteThrough)
{
    Make(0, {1, 3});
    auto& capture = dynamic_cast<CAnalCapSettings&>(Settings());
    capture.m_dwPreTrigger = 30;
    capture.m_bWholeMemory = 1;
    capture.m_bAutoRun = 1;
    capture.m_nAutoRunCount = 12;
    capture.m_bRunExerciser = 1;
    capture.m_strSampleOutput = "/data/out.smp";
    // The values above went straight into the settings, so the form learns of them through Load.
    form->Load();
    EXPECT_EQ(form->m_strPreTriggerCaption.str(), "Pre-Tri&gger ( 30 % )");
    EXPECT_TRUE(form->m_bEntireMemory && form->m_bAutoRun && form->m_bRunExerciser);
    EXPECT_EQ(form->m_nAutoRunCount, 12);
    EXPECT_EQ(form->m_strOutputFile.str(), "/data/out.smp");

    form->SetPreTrigger(75);
    form->SetEntireMemory(false);
    form->SetAutoRun(false);
    form->SetRunExerciser(false);
    form->ChooseOutputFile("/Data/Next.SMP");
    EXPECT_EQ(capture.m_dwPreTrigger, 75u);
    EXPECT_EQ(capture.m_bWholeMemory, 0u);
    EXPECT_EQ(capture.m_bAutoRun, 0u);
    EXPECT_EQ(capture.m_bRunExerciser, 0u);
    EXPECT_EQ(capture.m_strSampleOutput.str(), "/Data/Next.SMP");
    // One report for each of the five controls used. Load and the direct writes before it add
    // none.
    EXPECT_EQ(modified, 5);
}

TEST_F(CustomProjectForm, RunExerciserOfAPerformanceProjectIsTheFirstStatesAction)
{
    Make(1, {6, 3});
    // Two states are added so that the second can show that the action goes to the first alone.
    Settings().m_sequencer.AddState();
    Settings().m_sequencer.AddState();
    form->SetRunExerciser(true);
    EXPECT_NE(Settings().m_sequencer.GetState(0)->GetAction(CSeqState::StartExerciser), 0u);
    EXPECT_EQ(Settings().m_sequencer.GetState(1)->GetAction(CSeqState::StartExerciser), 0u);
    // Load must find the choice again in the sequencer's first state, where a performance project
    // keeps it.
    form->Load();
    EXPECT_TRUE(form->m_bRunExerciser);
    form->SetRunExerciser(false);
    EXPECT_EQ(Settings().m_sequencer.GetState(0)->GetAction(CSeqState::StartExerciser), 0u);
}

TEST_F(CustomProjectForm, ClosingWhileAPollTimerRunsEndsTheBusyMark)
{
    Make(0, {1});
    EXPECT_FALSE(form->Closing().endBusy);
    // The form learns which timer runs from these calls, so starting and stopping must both be
    // reported for Closing to answer correctly.
    form->TimerStarted(CCustomPrjForm::TimerCapturePoll);
    const auto capture = form->Closing();
    EXPECT_TRUE(capture.endBusy);
    EXPECT_TRUE(capture.hideProgress);
    // Closing forgets the running timer as it answers, so a second call does not end the busy mark
    // again.
    EXPECT_FALSE(form->Closing().endBusy) << "ended once";
    form->TimerStarted(CCustomPrjForm::TimerCapturePoll);
    form->TimerStopped(CCustomPrjForm::TimerCapturePoll);
    EXPECT_FALSE(form->Closing().endBusy);

    Make(1, {7});
    form->TimerStarted(CCustomPrjForm::TimerCapturePoll);
    EXPECT_FALSE(form->Closing().endBusy) << "timer 1 is no performance timer";
    // Either performance timer ends the busy mark, but without hiding the progress as a capture
    // does. Closing clears the mark in each round, so the second timer is tested on its own.
    for (int timer : {CCustomPrjForm::TimerPerformanceSample, CCustomPrjForm::TimerPerformancePoll}) {
        form->TimerStarted(timer);
        const auto performance = form->Closing();
        EXPECT_TRUE(performance.endBusy) << timer;
        EXPECT_FALSE(performance.hideProgress);
    }
}

} // namespace
