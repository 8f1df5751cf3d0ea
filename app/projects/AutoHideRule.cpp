/*
 * Turns each mouse event into a verdict, remembering only the pin and the run of outside events.
 */
#include "app/projects/AutoHideRule.h"

CAutoHideRule::EVerdict CAutoHideRule::OnMouse(EMouse kind, bool onBar)
{
    if (m_bPinned)
        return PASS;
    if (kind == BORDER_PRESS) {
        if (onBar)
            return SWALLOW;
        m_nOutside = 0;
        return HIDE_AND_PASS;
    }
    if (onBar) {
        m_nOutside = 0;
        return PASS;
    }
    ++m_nOutside;
    // Twenty OTHER events pass; the 21st hides.
    if (m_nOutside >= kOutsideLimit || kind == LEFT_PRESS) {
        m_nOutside = 0;
        return HIDE_AND_PASS;
    }
    return PASS;
}
