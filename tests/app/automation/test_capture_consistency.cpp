// The agreement of an easy capture project's settings before a run: each
// contradiction answers its own code, and the first one found wins.
#include "app/automation/CaptureConsistency.h"
#include "app/projects/capture/AnalCapSettings.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// One bit for each exclusion, so that a row can combine them in one number: exSof | exKeepAlive is
// 12.
enum CaptureConsistencyExclusion : unsigned
{
    exNak = 1,
    exNyet = 2,
    exKeepAlive = 4,
    exSof = 8
};

// One row of the table. The flags at the end default to false so that plain rows can leave them
// out; a row that sets a later flag has to spell out the ones before it.
struct CaptureConsistencyCase
{
    const char* name;
    // As the row names show: 0 high speed, 1 full speed, 2 low speed, 3 automatic. With 3 the
    // speed is implied by the trigger and the captures, so a ping capture counts as high speed and
    // a preamble capture as full speed.
    int speed;
    int trigger;
    std::array<int, 3> captures;
    unsigned exclusions;
    // 0 means that the settings agree; another value is the code of the first contradiction.
    int expected;
    bool testMode = false;
    bool nonStandardClock = false;
    bool timing = false;
};

// Trigger codes: 0 any transaction, 11 ping, 12 split setup, 19 setup with
// preamble, 28 timing patterns. Capture codes: 0 none, 1 everything, 2
// setup, 3 in, 7 ping, 8 split setup, 15 and 16 with preamble.
const CaptureConsistencyCase kCaptureConsistencyCases[] = {
    {"plain full speed", 1, 0, {1, 0, 0}, 0, 0},
    {"plain high speed", 0, 0, {2, 3, 0}, 0, 0},
    {"test mode at full speed", 1, 0, {1, 0, 0}, 0, 15, true},
    {"test mode at high speed", 0, 0, {1, 0, 0}, 0, 0, true},
    {"non-standard clock at high speed", 0, 0, {1, 0, 0}, 0, 16, false, true},
    {"non-standard clock at full speed", 1, 0, {1, 0, 0}, 0, 0, false, true},
    {"timing trigger without the timing analyzer", 1, 28, {1, 0, 0}, 0, 17},
    {"timing trigger with the timing analyzer", 1, 28, {1, 0, 0}, 0, 0, false, false, true},
    {"ping trigger at full speed", 1, 11, {1, 0, 0}, 0, 18},
    {"preamble trigger at high speed", 0, 19, {1, 0, 0}, 0, 18},
    {"ping trigger at high speed", 0, 11, {1, 0, 0}, 0, 0},
    {"ping trigger at low speed", 2, 11, {1, 0, 0}, 0, 18},
    {"preamble trigger at low speed", 2, 19, {1, 0, 0}, 0, 0},
    {"split capture at full speed", 1, 0, {8, 0, 0}, 0, 19},
    {"preamble capture at high speed", 0, 0, {2, 15, 0}, 0, 19},
    {"auto: ping trigger and preamble capture", 3, 11, {15, 0, 0}, 0, 20},
    {"auto: ping capture and preamble capture", 3, 0, {7, 16, 0}, 0, 20},
    {"auto: ping trigger and split capture", 3, 11, {8, 0, 0}, 0, 0},
    {"auto: high speed implied, keep-alive excluded", 3, 0, {7, 0, 0}, exKeepAlive, 23},
    {"auto: full speed implied, NYET excluded", 3, 0, {15, 0, 0}, exNyet, 24},
    {"auto: nothing implied, NYET excluded", 3, 0, {2, 0, 0}, exNyet, 0},
    {"full speed, NYET excluded", 1, 0, {1, 0, 0}, exNyet, 21},
    {"high speed, keep-alive excluded", 0, 0, {1, 0, 0}, exKeepAlive, 22},
    {"ping trigger, NAK excluded", 0, 11, {1, 0, 0}, exNak, 25},
    {"ping trigger, NYET excluded", 0, 11, {1, 0, 0}, exNyet, 26},
    {"setup capture, SOF excluded", 1, 0, {2, 0, 0}, exSof, 27},
    {"everything alone, SOF and keep-alive excluded", 1, 0, {1, 0, 0}, exSof | exKeepAlive, 0},
    {"everything and a second capture", 1, 0, {1, 2, 0}, 0, 28},
    {"third capture without a second", 1, 0, {2, 0, 3}, 0, 29},
    {"ping trigger, split first capture, second capture", 0, 11, {8, 2, 0}, 0, 30},
    {"ping trigger, ping first capture, second capture", 0, 11, {7, 2, 0}, 0, 0},
    {"ping trigger and a third capture", 0, 11, {7, 2, 3}, 0, 31},
    {"split first capture and a third capture", 0, 0, {8, 2, 3}, 0, 31},
    {"three plain captures", 0, 0, {2, 3, 2}, 0, 0},
    // Several contradictions: the first in order answers.
    {"test mode and ping trigger at full speed", 1, 11, {1, 2, 0}, exNyet, 15, true},
    {"ping trigger at full speed and NYET excluded", 1, 11, {1, 0, 0}, exNyet, 18},
};

TEST(CaptureConsistency, EachContradictionAnswersItsCodeAndTheFirstWins)
{
    for (const CaptureConsistencyCase& c : kCaptureConsistencyCases) {
        SCOPED_TRACE(c.name);
        // A new project for each row, so no setting of an earlier row can cause or hide a
        // contradiction. What the row does not set keeps the constructor's value.
        CAnalCapSettings project;
        project.SetAnalyzerSpeed(static_cast<BYTE>(c.speed));
        project.m_nTriggerType = c.trigger;
        for (size_t i = 0; i < 3; ++i)
            project.m_nDataCaptureType[i] = c.captures[i];
        // Turns the row's bits into the project's separate flags. A new exclusion needs a bit in
        // the enum and a line here, or its rows would test nothing.
        project.m_bExcludeNAK = (c.exclusions & exNak) != 0;
        project.m_bExcludeNYET = (c.exclusions & exNyet) != 0;
        project.m_bExcludeKeepAlive = (c.exclusions & exKeepAlive) != 0;
        project.m_bExcludeSOF = (c.exclusions & exSof) != 0;
        project.m_bHighSpeedTestMode = c.testMode;
        project.m_bExternalClock = c.nonStandardClock;
        project.m_bTimingAnalyzer = c.timing;
        // The order of the checks is part of what is tested. The row with test mode, a ping
        // trigger, an excluded NYET and a second capture at full speed contradicts itself four
        // times, with 15, 18, 21 and 28, and must answer 15. Changing the order in
        // CheckCaptureConsistency changes the codes that scripts see.
        EXPECT_EQ(automation::CheckCaptureConsistency(project), c.expected);
    }
}

} // namespace
