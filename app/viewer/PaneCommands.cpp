/*
 * Decides what the pane does, without touching a window or keeping anything between calls.
 * DecideKey turns a key and a snapshot of the pane's state into an action, and the order of its
 * tests settles which meaning of a key wins. ZoomIn and ZoomOut step a font height, CheckCount
 * reads the count box, and RefreshMenu builds the menu afresh from the refresh state.
 */
#include "app/viewer/PaneCommands.h"

#include <cstdlib>
#include <string>

namespace panecommands {

SKeyDecision DecideKey(const SKeyState& s)
{
    SKeyDecision d;
    // Returns a copy of d, so refreshFirst and loadWaveForm have to be set before it is called, as
    // the Up and Down cases do.
    auto handled = [&](EKeyAction action) {
        d.action = action;
        d.handled = true;
        return d;
    };
    // Ctrl+F4 never closes the window while it is full screen, nor in the
    // pane at all.
    if (s.ctrl && s.key == kKeyF4)
        return handled(EKeyAction::Swallow);
    // Comes before the switch so that in full screen Escape leaves it even while the edit box or
    // drop-down is shown.
    if (s.key == kKeyEscape && s.fullScreen)
        return handled(EKeyAction::LeaveFullScreen);
    switch (s.key) {
    case kKeyEscape:
        if (s.editBoxShown)
            d.action = EKeyAction::HideEditBox;
        else if (s.dropDownShown)
            d.action = EKeyAction::CloseDropDown;
        return d;
    case kKeyEnter:
        if (s.editBoxShown)
            d.action = EKeyAction::CommitEdit;
        return d;
    default:
        break;
    }
    // With the edit box or drop-down open these keys match no case further down either, so they go
    // out as PassOn and the dialog's own handling gets them.
    if (!s.editBoxShown && !s.dropDownShown) {
        switch (s.key) {
        case kKeyPageUp:
            return handled(EKeyAction::PageUp);
        case kKeyPageDown:
            return handled(EKeyAction::PageDown);
        case kKeyEnd:
            return handled(EKeyAction::Bottom);
        case kKeyHome:
            return handled(EKeyAction::Top);
        case kKeyLeft:
            return handled(EKeyAction::LineLeft);
        case kKeyRight:
            return handled(EKeyAction::LineRight);
        case kKeyUp:
            d.refreshFirst = s.verticalScrollPosition == 0;
            d.loadWaveForm = s.viewerKind == 100;
            return handled(EKeyAction::LineUp);
        case kKeyDown:
            d.loadWaveForm = s.viewerKind == 100;
            return handled(EKeyAction::LineDown);
        default:
            break;
        }
    }
    switch (s.key) {
    case kKeyR:
        return handled(s.ctrl ? EKeyAction::Search : EKeyAction::Swallow);
    case kKeyU:
        if (s.ctrl && s.viewerKind == 101 && s.ownerMode != 1)
            d.action = EKeyAction::FullView;
        return d;
    case kKeyPlus:
        if (s.ctrl && s.viewerKind == 101)
            d.action = EKeyAction::ZoomIn;
        return d;
    case kKeyMinus:
        if (s.ctrl && s.viewerKind == 101)
            d.action = EKeyAction::ZoomOut;
        return d;
    case kKeyF3:
        if (s.nextMatchEnabled)
            d.action = EKeyAction::NextMatch;
        return d;
    // Plain F4 only: the Ctrl form has already been swallowed above.
    case kKeyF4:
        if (s.previousMatchEnabled)
            d.action = EKeyAction::PreviousMatch;
        return d;
    default:
        return d;
    }
}

namespace {

// The limits work on the size without its sign: -16 zoomed in gives -18 and turns zoom in off, -7
// zoomed out gives -5 and turns zoom out off.
SZoom zoomResult(int height)
{
    SZoom z;
    z.height = height;
    const int size = std::abs(height);
    z.zoomInEnabled = size < 18;
    z.zoomOutEnabled = size > 5;
    return z;
}

} // namespace

SZoom ZoomIn(int height)
{
    return zoomResult(height - 2);
}

SZoom ZoomOut(int height)
{
    int next = height + 2;
    // Stops at -1: a step from -2 would reach 0, which LOGFONT takes as the default height, and a
    // positive height would mean the cell height instead.
    if (next >= -1)
        return SZoom{-1, true, false};
    return zoomResult(next);
}

SCount CheckCount(const CString& text)
{
    SCount c;
    const std::string s = text.str();
    // Empty text raises the message but gives no text to put back.
    if (s.empty()) {
        c.message = true;
        c.value = 0;
        return c;
    }
    // strtol stops at the first character that is no digit, so "12x" counts as 12. It clamps on
    // overflow, so a very long number still lands in the branch for 1000 and above.
    const long value = std::strtol(s.c_str(), nullptr, 10);
    if (value >= 1000) {
        c.message = true;
        c.value = 999;
        c.putBack = CString("999");
    } else if (value < 0) {
        c.message = true;
        c.value = 1;
        c.putBack = CString("1");
    } else {
        c.value = static_cast<int>(value);
    }
    return c;
}

rowmenus::CMenuModel RefreshMenu(const SRefreshState& s)
{
    using rowmenus::Item;
    rowmenus::CMenuModel menu({Item(kAutoRefresh, "&Auto Refresh"), Item(kManualRefresh, "&Manual Refresh"),
                               Item(kFullSpeedRefresh, "&Full Speed Refresh"),
                               Item(kLowSpeedRefresh, "&Low Speed Refresh"),
                               Item(kHighSpeedRefresh, "&High Speed Refresh"),
                               Item(kAutoGenerateSofs, "Auto Generate SOFs"), Item(kRefreshAutoToggle, "Auto Toggle")});
    if (!s.notHighSpeed) {
        menu.Remove(kFullSpeedRefresh);
        menu.Remove(kLowSpeedRefresh);
        menu.Check(kHighSpeedRefresh, s.refreshMode == 100005);
    } else {
        menu.Remove(kHighSpeedRefresh);
        menu.Check(kFullSpeedRefresh, s.refreshMode == 100003);
        menu.Check(kLowSpeedRefresh, s.refreshMode == 100004);
    }
    menu.Check(s.autoRefresh ? kAutoRefresh : kManualRefresh, true);
    menu.Check(kRefreshAutoToggle, s.initialised);
    // Only the text changes, not the command. Neither branch above removes this item, and the use
    // of Find's result relies on that.
    if (s.refreshMode == 100004)
        menu.Find(kAutoGenerateSofs)->text = "Auto Generate KeepAlives";
    menu.Check(kAutoGenerateSofs, s.autoGenerate);
    return menu;
}

} // namespace panecommands
