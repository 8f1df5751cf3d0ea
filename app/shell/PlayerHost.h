// View > Performance Analyzer Review: a player file chosen, then the player
// control panel over it, its charts documents of the program's chart
// template in the main frame's windows.
#pragma once

class wxAuiMDIParentFrame;
class wxDocManager;
class CPlayerControlPanel;

// Asks for a player file; nullptr when the user cancels.
CPlayerControlPanel* OpenPlayerPanel(wxAuiMDIParentFrame* frame, wxDocManager* manager);
