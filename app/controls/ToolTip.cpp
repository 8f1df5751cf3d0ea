/*
 * Creates the tip through its base class before naming the window, and answers every layout
 * request from OneLine, which ignores the length and room given.
 */
#include "app/controls/ToolTip.h"

BOOL CToolTip::Create(wxWindow* pParent)
{
    if (!CMorvenalToolTip::Create(pParent))
        return FALSE;
    if (wxWindow* window = GetTipWindow())
        window->SetName("CToolTip");
    return TRUE;
}

CMorvenalToolTip::TipLayout CToolTip::OneLine(int textWidth, int textHeight)
{
    TipLayout layout;
    layout.lines = 1;
    // A negative width counts as 0.
    layout.lineWidth = textWidth > 0 ? textWidth : 0;
    layout.linePitch = textHeight;
    return layout;
}

CMorvenalToolTip::TipLayout CToolTip::LayoutText(int textWidth, int textHeight, int, int) const
{
    return OneLine(textWidth, textHeight);
}
