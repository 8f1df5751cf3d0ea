// The timing capture's search and its dialog's rules: what a search finds
// forward and backward (packets at their PID field, speeds allowed, the
// ends of the capture), and what the Search dialog enables, checks and
// hands back.
#include "app/analysis/TADocument.h"
#include "app/analysis/TASearch.h"
#include "app/analysis/TASearchForm.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Samples 0..99 at full speed, 100..149 at low speed. Events: Idle 0..9,
// SOF 10..19 (SYNC 10..12, PID 13..15), EOP 20..24, Reset 25..39, Idle
// 40..99, Setup 100..119 (SYNC 100..104, PID 105..109), EOP 120..149.
// Bit-stuff errors at 30..32 and 110..112.
class TimingSearchCapture
{
public:
    TimingSearchCapture()
    {
        data.AddSamplingStretch(99, CTAExtractedData::SpeedFull);
        data.AddSamplingStretch(149, CTAExtractedData::SpeedLow);
        data.SetSampleCount(150);
        data.AddEvent(9, CTAEvent::Idle);
        data.AddPacketEvent(19, 5);
        data.AddEvent(24, CTAEvent::EOP);
        data.AddEvent(39, CTAEvent::Reset);
        data.AddEvent(99, CTAEvent::Idle);
        data.AddPacketEvent(119, 13);
        data.AddEvent(149, CTAEvent::EOP);
        data.AddPacketField(10, 12, CTAPacketField::FieldSynch);
        data.AddPacketField(13, 15, CTAPacketField::FieldPid);
        data.AddPacketField(100, 104, CTAPacketField::FieldSynch);
        data.AddPacketField(105, 109, CTAPacketField::FieldPid);
        data.AddError(30, 32, 3);
        data.AddError(110, 112, 3);
    }
    CTAExtractedData data;
};

struct SSearchCase
{
    const char* what;
    std::function<void(CTASearchCriteria&)> choose;
    int from;
    bool backward;
    int found;
};

TEST(TimingSearch, FindsWhatWasChosenInEitherDirection)
{
    TimingSearchCapture capture;
    const auto sof = [](CTASearchCriteria& c) { c.pids[5] = 1; };
    const auto setup = [](CTASearchCriteria& c) { c.pids[13] = 1; };
    const auto reset = [](CTASearchCriteria& c) { c.events[CTAEvent::Reset] = 1; };
    const auto bitStuff = [](CTASearchCriteria& c) { c.errors[3] = 1; };
    const auto pidField = [](CTASearchCriteria& c) { c.fields[CTAPacketField::FieldPid] = 1; };
    const auto all = [&](CTASearchCriteria& c) {
        sof(c), setup(c), reset(c), bitStuff(c), pidField(c);
    };
    const SSearchCase cases[] = {
        {"a packet is found at its PID field, not its SYNC", sof, -1, false, 13},
        {"backward too", sof, 150, true, 13},
        {"nothing after the last packet of its PID", sof, 13, false, -1},
        {"a low-speed packet", setup, -1, false, 105},
        {"a bus event at its start", reset, -1, false, 25},
        {"not from the event itself", reset, 25, false, -1},
        {"backward, strictly before", reset, 25, true, -1},
        {"backward from the next sample", reset, 26, true, 25},
        {"errors forward", bitStuff, 30, false, 110},
        {"errors backward", bitStuff, 110, true, 30},
        {"a packet field", pidField, 14, false, 105},
        {"a packet field backward", pidField, 105, true, 13},
        {"the nearest of several kinds", all, 14, false, 25},
        {"then the error", all, 25, false, 30},
        {"backward, the nearest of errors and packets", all, 150, true, 110},
        {"from the last sample forward", all, 149, false, -1},
        {"from sample 0 backward", all, 0, true, -1},
    };
    for (const SSearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTASearchCriteria criteria;
        c.choose(criteria);
        const CTASearcher searcher(&criteria, &capture.data);
        EXPECT_EQ(searcher.Find(c.from, c.backward ? TRUE : FALSE), c.found);
    }
}

TEST(TimingSearch, ASpeedNotAllowedHidesWhatLiesThere)
{
    TimingSearchCapture capture;
    CTASearchCriteria criteria;
    criteria.pids[13] = 1;
    criteria.errors[3] = 1;
    criteria.lowSpeed = 0;
    const CTASearcher searcher(&criteria, &capture.data);
    // The Setup packet and the second error lie in the low-speed stretch.
    EXPECT_EQ(searcher.Find(31, FALSE), -1);
    EXPECT_EQ(searcher.Find(100, TRUE), 30);
    criteria.errors[3] = 0;
    criteria.lowSpeed = 1;
    criteria.fullSpeed = criteria.highSpeed = 0;
    EXPECT_EQ(searcher.Find(-1, FALSE), 105);
    // A sample outside every sampling stretch has no speed to allow.
    EXPECT_FALSE(criteria.AllowsSpeed(CTAExtractedData::SpeedUnknown));
    EXPECT_FALSE(criteria.AllowsSpeed(255));
}

// A capture's summary: full speed only, SOF and Setup packets, Reset, bit
// stuffing.
void fillTimingSearchSummary(CTAReportData& report)
{
    report.SetSpeed(CTAExtractedData::SpeedFull, 1);
    report.SetPid(5, 1);
    report.SetPid(13, 1);
    report.SetEvent(CTAEvent::Reset, 1);
    report.SetError(3, 1);
    report.SetField(CTAPacketField::FieldPid, 1);
}

class TimingSearchSummary
{
public:
    TimingSearchSummary() { fillTimingSearchSummary(report); }
    CTAReportData report;
};

TEST(TimingSearchDialogRules, EnablesOnlyWhatTheCaptureHolds)
{
    CTASearchCriteria criteria;
    criteria.startPoint = CTASearchCriteria::StartSearchPointer;
    const CTASearchForm form(criteria, TimingSearchSummary().report, false);
    EXPECT_TRUE(form.SpeedEnabled(CTASearchForm::BoxFull));
    EXPECT_FALSE(form.SpeedEnabled(CTASearchForm::BoxHigh));
    EXPECT_FALSE(form.SpeedEnabled(CTASearchForm::BoxLow));
    // Packets list PIDs 1 to 15 by name; only those that occur are enabled.
    const auto& packets = form.Items(CTASearchForm::ListPackets);
    ASSERT_EQ(packets.size(), 15u);
    EXPECT_EQ(packets[0].text, "Token Out");
    EXPECT_EQ(packets[12].text, "Setup");
    EXPECT_TRUE(packets[12].enabled);
    EXPECT_TRUE(packets[4].enabled);
    EXPECT_FALSE(packets[0].enabled);
    EXPECT_EQ(form.Items(CTASearchForm::ListFields).size(), 16u);
    EXPECT_EQ(form.Items(CTASearchForm::ListErrors).size(), 10u);
    EXPECT_EQ(form.Items(CTASearchForm::ListEvents).size(), 13u);
    EXPECT_TRUE(form.Items(CTASearchForm::ListEvents)[CTAEvent::Reset].enabled);
    EXPECT_FALSE(form.Items(CTASearchForm::ListEvents)[CTAEvent::Suspend].enabled);
    // Without an earlier match the search pointer is not offered and the
    // start falls back to the capture's end.
    EXPECT_FALSE(form.SearchPointerOffered());
    EXPECT_EQ(form.StartPoint(), static_cast<DWORD>(CTASearchCriteria::StartEnds));
    EXPECT_FALSE(form.OkEnabled());
}

TEST(TimingSearchDialogRules, CheckAllResetAllAndOkFollowTheChoices)
{
    CTASearchForm form(CTASearchCriteria(), TimingSearchSummary().report, true);
    // "Check All" checks the enabled items only.
    form.SetCheckAll(CTASearchForm::ListPackets, true);
    const auto& packets = form.Items(CTASearchForm::ListPackets);
    EXPECT_TRUE(packets[4].checked && packets[12].checked);
    EXPECT_FALSE(packets[0].checked);
    EXPECT_TRUE(form.CheckAll(CTASearchForm::ListPackets));
    EXPECT_TRUE(form.OkEnabled());
    // Unchecking an item clears its list's box; checking it back sets it.
    form.SetItem(CTASearchForm::ListPackets, 4, false);
    EXPECT_FALSE(form.CheckAll(CTASearchForm::ListPackets));
    form.SetItem(CTASearchForm::ListPackets, 4, true);
    EXPECT_TRUE(form.CheckAll(CTASearchForm::ListPackets));
    // No speed checked: OK is disabled whatever the lists hold.
    for (int box : {CTASearchForm::BoxFull, CTASearchForm::BoxHigh, CTASearchForm::BoxLow})
        form.SetSpeed(box, false);
    EXPECT_FALSE(form.OkEnabled());
    form.SetSpeed(CTASearchForm::BoxFull, true);
    EXPECT_TRUE(form.OkEnabled());
    form.ResetAll();
    EXPECT_FALSE(form.OkEnabled());
    EXPECT_FALSE(form.CheckAll(CTASearchForm::ListPackets));
    // A list with no enabled item never shows "Check All".
    form.SetItem(CTASearchForm::ListFields, 0, true);
    EXPECT_FALSE(form.CheckAll(CTASearchForm::ListFields));

    EXPECT_STREQ(form.FirstStartCaption(), "&Start of Samples");
    form.SetDirection(CTASearchCriteria::Backward);
    EXPECT_STREQ(form.FirstStartCaption(), "&End  of Samples");
}

TEST(TimingSearchDialogRules, OkHandsTheChoicesBackToTheCriteria)
{
    CTASearchCriteria criteria;
    criteria.pids[2] = 1;  // a PID the capture lacks keeps its check
    CTASearchForm form(criteria, TimingSearchSummary().report, true);
    EXPECT_TRUE(form.SearchPointerOffered());
    form.SetItem(CTASearchForm::ListPackets, 12, true);
    form.SetItem(CTASearchForm::ListErrors, 3, true);
    form.SetSpeed(CTASearchForm::BoxLow, false);
    form.SetDirection(CTASearchCriteria::Backward);
    form.SetStartPoint(CTASearchCriteria::StartY);
    form.Apply(criteria);
    EXPECT_EQ(criteria.pids[13], 1u);
    EXPECT_EQ(criteria.pids[2], 1u);
    EXPECT_EQ(criteria.pids[0], 0u);
    EXPECT_EQ(criteria.errors[3], 1u);
    EXPECT_EQ(criteria.lowSpeed, 0u);
    EXPECT_EQ(criteria.fullSpeed, 1u);
    EXPECT_EQ(criteria.direction, static_cast<DWORD>(CTASearchCriteria::Backward));
    EXPECT_EQ(criteria.startPoint, static_cast<DWORD>(CTASearchCriteria::StartY));
}

} // namespace
