/*
 * Answers whether a capture project's settings contradict each other by first reducing them to a
 * flat set of facts and then testing a table of rules on those facts. factsOf reads the project
 * once, looks up the speed class of the trigger and of each capture, and under auto speed works
 * out which speed they imply together. CheckCaptureConsistency walks kRules from the top and stops
 * at the first rule that holds, so a rule may count on the earlier ones having failed. The project
 * is only read.
 */
#include "app/automation/CaptureConsistency.h"

#include "app/projects/CaptureVocabulary.h"
#include "app/projects/capture/AnalCapSettings.h"

#include <algorithm>
#include <array>

namespace automation {

namespace {

using namespace capturevocab;

// Codes as the project stores them, compared with m_nDataCaptureType and m_nTriggerType; they are
// not the list indexes that automation clients pass.
constexpr int kCaptureNone = 0;
constexpr int kCaptureEverything = 1;
constexpr int kCapturePing = 7;
constexpr int kTimingPatternsTrigger = 28;
// Under auto speed: no capture or trigger has fixed the bus speed yet.
constexpr int kSpeedOpen = -1;

// What the rows read, worked out once.
struct SFacts
{
    int speed = speedFull;
    bool testMode = false;
    bool nonStandardClock = false;
    bool timing = false;
    int trigger = 0;
    int triggerClass = classAny;
    std::array<int, 3> capture{};
    std::array<int, 3> captureClass{};
    bool excludeNak = false;
    bool excludeNyet = false;
    bool excludeKeepAlive = false;
    bool excludeSof = false;
    // Under auto speed: the speed the trigger and captures imply, and
    // whether two of them imply different speeds.
    int impliedSpeed = kSpeedOpen;
    bool impliedConflict = false;

    // A capture of classAny fits both speeds and never counts as off. The speed is compared
    // directly with the class, so the class codes must keep the same numbers as the speed codes.
    bool AnyCaptureClassOff(int wanted) const
    {
        return std::any_of(captureClass.begin(), captureClass.end(),
                           [wanted](int c) { return c != classAny && c != wanted; });
    }
    bool LaterCaptureSet() const { return capture[1] != kCaptureNone || capture[2] != kCaptureNone; }
    // The first capture is a high-speed-only kind other than ping.
    bool FirstCaptureSplit() const { return captureClass[0] == classHighOnly && capture[0] != kCapturePing; }
};

SFacts factsOf(const CAnalCapSettings& project)
{
    SFacts f;
    f.speed = project.GetAnalyzerSpeed();
    // The low-speed code is a full/low-speed capture as far as speed classes
    // go (the project lists offer it the full/low rows).
    if (f.speed == speedLow)
        f.speed = speedFull;
    f.testMode = project.m_bHighSpeedTestMode != 0;
    f.nonStandardClock = project.m_bExternalClock != 0;
    f.timing = project.m_bTimingAnalyzer != 0;
    f.trigger = project.m_nTriggerType;
    f.triggerClass = TriggerSpeedClass(f.trigger);
    for (size_t i = 0; i < 3; ++i) {
        f.capture[i] = project.m_nDataCaptureType[i];
        f.captureClass[i] = FilterSpeedClass(f.capture[i]);
    }
    f.excludeNak = project.m_bExcludeNAK != 0;
    f.excludeNyet = project.m_bExcludeNYET != 0;
    f.excludeKeepAlive = project.m_bExcludeKeepAlive != 0;
    f.excludeSof = project.m_bExcludeSOF != 0;
    // The first trigger or capture with a class fixes the implied speed and a later different one
    // raises the conflict. Trigger any with captures high, any, full gives high plus a conflict.
    // At a fixed speed both fields keep their defaults.
    if (f.speed == speedAuto) {
        f.impliedSpeed = f.triggerClass == classAny ? kSpeedOpen : f.triggerClass;
        for (int c : f.captureClass) {
            if (c == classAny)
                continue;
            if (f.impliedSpeed == kSpeedOpen)
                f.impliedSpeed = c;
            else if (c != f.impliedSpeed)
                f.impliedConflict = true;
        }
    }
    return f;
}

struct SRule
{
    int code;
    bool (*holds)(const SFacts&);
};

// Row order decides the answer when several rules hold. Rule 20 stands before 23 and 24, so these
// two see an implied speed on which the trigger and captures agree.
constexpr SRule kRules[] = {
    {15, [](const SFacts& f) { return f.speed == speedFull && f.testMode; }},
    {16, [](const SFacts& f) { return f.speed != speedFull && f.nonStandardClock; }},
    {17, [](const SFacts& f) { return f.trigger == kTimingPatternsTrigger && !f.timing; }},
    {18, [](const SFacts& f) { return f.speed != speedAuto && f.triggerClass != classAny && f.triggerClass != f.speed; }},
    {19, [](const SFacts& f) { return f.speed != speedAuto && f.AnyCaptureClassOff(f.speed); }},
    {20, [](const SFacts& f) { return f.speed == speedAuto && f.impliedConflict; }},
    {23, [](const SFacts& f) { return f.speed == speedAuto && f.impliedSpeed == classHighOnly && f.excludeKeepAlive; }},
    {24, [](const SFacts& f) { return f.speed == speedAuto && f.impliedSpeed == classFullLowOnly && f.excludeNyet; }},
    {21, [](const SFacts& f) { return f.speed == speedFull && f.excludeNyet; }},
    {22, [](const SFacts& f) { return f.speed == speedHigh && f.excludeKeepAlive; }},
    {25, [](const SFacts& f) { return f.triggerClass == classHighOnly && f.excludeNak; }},
    {26, [](const SFacts& f) { return f.triggerClass == classHighOnly && f.excludeNyet; }},
    {27,
     [](const SFacts& f) {
         // Both exclusions need "everything" as the sole capture: codes {1, 0, 0} with SOF
         // excluded pass, while {1, 2, 0} with SOF excluded give 27 here before rule 28 is
         // reached.
         const bool everythingAlone = f.capture[0] == kCaptureEverything && !f.LaterCaptureSet();
         return !everythingAlone && (f.excludeKeepAlive || f.excludeSof);
     }},
    {28, [](const SFacts& f) { return f.capture[0] == kCaptureEverything && f.LaterCaptureSet(); }},
    {29, [](const SFacts& f) { return f.capture[1] == kCaptureNone && f.capture[2] != kCaptureNone; }},
    {30,
     [](const SFacts& f) { return f.triggerClass == classHighOnly && f.FirstCaptureSplit() && f.LaterCaptureSet(); }},
    {31,
     [](const SFacts& f) {
         // A third capture is refused if either condition holds; rule 30 needs both together but
         // already objects to a second capture.
         return f.capture[2] != kCaptureNone && (f.triggerClass == classHighOnly || f.FirstCaptureSplit());
     }},
};

} // namespace

int CheckCaptureConsistency(const CAnalCapSettings& project)
{
    const SFacts facts = factsOf(project);
    for (const SRule& rule : kRules) {
        if (rule.holds(facts))
            return rule.code;
    }
    return 0;
}

} // namespace automation
