// The main frame's side of the project selection pane.
#pragma once

class CCustomPrjTemplateInfo;
class CMainFrame;
class COstrelvaApp;
class CProjectSelectPane;

// Puts the pane into the frame's project bar, wired to the application
// (busy count, kept templates), the frame's commands and Alt+F1.
CProjectSelectPane* AttachProjectSelectPane(CMainFrame& frame, COstrelvaApp* app);
// The pane in the frame's project bar (null without the bar).
CProjectSelectPane* ProjectSelectPaneOf(CMainFrame& frame);
// Opens a new untitled custom project made from the template.
void OpenNewCustomProject(CMainFrame& frame, const CCustomPrjTemplateInfo& info);
