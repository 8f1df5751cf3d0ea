// The easy exerciser program page as the project windows make it: the
// board facts, the device search through the application's scan host, and
// the simulation folder handed to the page.
#pragma once

class CAnalPrjSettings;
class wxDocument;
class wxWindow;

namespace projectpages {

// The page over the settings' command list; nothing for settings without
// one.
wxWindow* MakeExerciserProgramPage(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings);

} // namespace projectpages
