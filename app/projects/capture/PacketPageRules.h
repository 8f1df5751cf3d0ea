// What the "Packet" page of the advanced and custom projects prepares for
// its packet editor, without a window: display settings of its own for
// editing the project's eight packet patterns, and the speed the patterns
// are shown at. CAnalPacketsPage (app/projects/ui/PacketsPage.h) is its window.
#pragma once

#include "platform/Types.h"

class CDisplaySettings;

namespace packetpage {

// The page's display settings from the viewer's: pattern fields take
// don't-care digits (hexadecimal and binary), the PID stays read-only,
// every other packet field and the packet types are editable, the cells
// that say nothing of a pattern are hidden (port, speed, sync, the
// end-of-packet events, start and duration time), trace mode off, the
// default font, viewer kind 102.
void PrepareDisplaySettings(CDisplaySettings& page, const CDisplaySettings& viewer);

// The speed the patterns are shown at for the project's analyzer speed:
// when the page is made an automatic speed (3) shows as high speed (0);
// later (a display-settings change, a data-block reload) the code passes
// as it is.
BYTE PatternSpeed(BYTE analyzerSpeed, bool atCreation);

} // namespace packetpage
