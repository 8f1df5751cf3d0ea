// The trace pane's filtering switch and idle-time column: what the two
// switches change in the display and filter settings, and how the pane's
// filtering buttons look afterwards. The pane's commands that use them are
// in TracePaneFiltering.cpp.
#pragma once

class CDisplaySettings;
class CSplitsFilterData;

namespace viewer {

// Button 2567's icons and the Filtering dialog's button.
constexpr int kFilteringOnIcon = 662;
constexpr int kFilteringOffIcon = 663;
constexpr int kFilteringSwitchButton = 2567;
constexpr int kFilteringDialogButton = 2566;
// The idle-time column's field of the filter settings.
constexpr int kIdleTimeField = 27;

struct SFilteringLook
{
    bool filtering = true;
    // The Filtering dialog's button is offered only while filtering is on.
    bool dialogButtonEnabled = true;
    int icon = kFilteringOnIcon;
};

SFilteringLook FilteringLook(bool filtering);
// Inverts the filtering flag of the pane's settings and, separately, of
// the application's; the pane's new look.
SFilteringLook ToggleFiltering(CDisplaySettings& pane, CDisplaySettings* app);
// Field 27 takes the opposite of the pane's state in both filters; TRUE
// when the column is hidden now.
bool ToggleIdleTimeColumn(CSplitsFilterData& pane, CSplitsFilterData* app);

} // namespace viewer
