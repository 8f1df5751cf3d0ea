// CQELTTallyraMDIChildWnd: the window of a payload report, a child frame
// of the main frame holding the payload view's panel. The main frame's
// Data Report bar shows with the first such window and hides when the last
// payload report closes.
#pragma once

#include "app/controls/ChildFrame.h"

#include <optional>

class CQELTTallyraMDIChildWnd : public CChildFrame
{
public:
    CQELTTallyraMDIChildWnd(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent);
    ~CQELTTallyraMDIChildWnd() override;

    // The frame maker the payload view is given.
    static wxFrame* Make(wxDocument* doc, wxView* view);
    // Shows the main frame's Data Report bar, in the place the docking
    // order gives it (shown alone it would land past the end of a full
    // row, out of sight).
    static void ShowBar();
    // Hides the main frame's Data Report bar when no payload report or
    // viewer data report other than closing is open (the two kinds share
    // the bar).
    static void HideBarAfter(wxDocument* closing);
    // Where the view's drop-down menu of a bar command opens: below its
    // button on the Data Report bar, in screen coordinates.
    static std::optional<wxPoint> MenuPlace(int command);
};
