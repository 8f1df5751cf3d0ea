// The item numbers the range dialogs take: the numbers the trace view shows
// its items by, which run from 0 to the level's count minus 1 (the first
// item of a trace is number 0).
#pragma once

#include "platform/CString.h"

namespace itemnumbercheck {

// Whether number names an item of a level that holds count items.
inline bool NamesAnItem(long long number, long long count)
{
    return number >= 0 && number < count;
}

// The refusal of a number that names no item of a level holding count
// items.
inline CString Refusal(long long count)
{
    CString text;
    text.Format("Enter a non zero number smaller than %lld", count < 0 ? 0LL : count);
    return text;
}

} // namespace itemnumbercheck
