// View > Performance Analyzer Review: a player file chosen, then the player
// control panel over it, its charts documents of the program's chart
// template in the frame's windows.
#pragma once

#include <functional>

class wxAuiMDIParentFrame;
class wxDocManager;
class wxDocument;
class CPlayerControlPanel;

// Opens a new untitled document of the program's chart template in its
// window; nullptr when none could be made. The program hands it in, as it
// keeps the templates.
using NewChartDocument = std::function<wxDocument*()>;

// Asks for a player file; nullptr when the user cancels. The panel finds
// and closes its charts among the manager's documents and tiles the frame's
// windows.
CPlayerControlPanel* OpenPlayerPanel(wxAuiMDIParentFrame* frame, wxDocManager* manager, NewChartDocument newChart);
