// CQELTTallyraMDIChildWnd: the window of a payload report, a child frame
// of the main frame holding the payload view's panel. The main frame's
// Data Report bar, which the viewer's data reports share, shows with the
// first such window (through the program's SDataReportHost); the program
// hides it again when the last report closes.
#pragma once

#include "app/controls/ChildFrame.h"

class CQELTTallyraMDIChildWnd : public CChildFrame
{
public:
    CQELTTallyraMDIChildWnd(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent);
    ~CQELTTallyraMDIChildWnd() override;

    // The frame maker the payload view is given: a window in the top
    // window when that is the program's MDI frame.
    static wxFrame* Make(wxDocument* doc, wxView* view);
};
