/*
 * Builds the trigger and filter choices for a speed from constant row tables, keeping table order.
 * Because rows drop out, FindRow looks a code up in the list actually built. The speed class
 * functions use code ranges alone.
 */
#include "app/projects/CaptureVocabulary.h"

namespace capturevocab {

namespace {

bool isFullLow(int speed)
{
    return speed == speedFull || speed == speedLow;
}

} // namespace

std::vector<SChoice> TriggerList(int speed)
{
    std::vector<SChoice> list;
    for (const STriggerRow& row : kTriggerRows) {
        // Speeds other than high, full and low get every row, so auto needs no column.
        const bool offered = speed == speedHigh ? row.highSpeed : isFullLow(speed) ? row.fullLowSpeed : true;
        if (offered)
            list.push_back({row.text, row.code});
    }
    return list;
}

std::vector<SChoice> FilterList(int speed, bool first)
{
    std::vector<SChoice> list;
    for (const SFilterRow& row : kFilterRows) {
        bool offered = false;
        if (speed == speedHigh)
            offered = first ? row.firstHigh : row.laterHigh;
        else if (isFullLow(speed))
            offered = first ? row.firstFullLow : row.laterFullLow;
        else
            offered = first ? row.firstAuto : row.laterAuto;
        if (offered)
            list.push_back({row.text, row.code});
    }
    return list;
}

int FindRow(std::span<const SChoice> list, int code, bool triggerList)
{
    // Code 31 has no row of its own, so it is looked up as 23.
    if (triggerList && code == kDataPatternTrigger)
        code = kDataTrigger;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].code == code)
            return static_cast<int>(i);
    }
    return -1;
}

int TriggerSpeedClass(int code)
{
    if (code >= 11 && code <= 18)
        return classHighOnly;
    if (code >= 19 && code <= 21)
        return classFullLowOnly;
    return classAny;
}

int FilterSpeedClass(int code)
{
    // Filters number the same transactions differently from triggers: Ping is 7 here but 11 there.
    if (code >= 7 && code <= 14)
        return classHighOnly;
    if (code >= 15 && code <= 17)
        return classFullLowOnly;
    return classAny;
}

} // namespace capturevocab
