// Whether an easy capture project's settings agree with each other before a
// run: the analyzer speed against the speed classes of the trigger and the
// three data captures, the exclusions that only make sense at one speed,
// and the captures' order. Each code is one row, tested in the rows' order;
// the first that holds is the answer.
#pragma once

class CAnalCapSettings;

namespace automation {

// 0 when the settings agree, else the code (15 to 31) of the first
// contradiction.
int CheckCaptureConsistency(const CAnalCapSettings& project);

} // namespace automation
