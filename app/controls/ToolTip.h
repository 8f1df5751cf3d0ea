// The main program's tip window: the shared tip, but always one line, and
// placed 7 pixels right of and 9 below the resting point (before its border
// and offset), so that it clears the mouse pointer. Its window is named
// "CToolTip".
#pragma once

#include "common/MorvenalToolTip.h"

class CToolTip : public CMorvenalToolTip
{
public:
    static constexpr int kShiftX = 7;
    static constexpr int kShiftY = 9;

    BOOL Create(wxWindow* pParent) override;

    // One line as wide as the text, whatever the room.
    static TipLayout OneLine(int textWidth, int textHeight);

protected:
    TipLayout LayoutText(int textWidth, int textHeight, int textLength, int availableWidth) const override;
    CPoint AnchorShift() const override { return CPoint(kShiftX, kShiftY); }
};
