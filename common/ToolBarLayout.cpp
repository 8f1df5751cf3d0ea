/*
 * Breaks tool bar buttons into rows and measures or places the result. The wrap bits in the
 * records are the state the functions share: WrapToolBar sets them for one width, CalcSize and
 * PlaceButtons read them, and SizeToolBar wraps and measures in turn to find a width that suits.
 * CalcLayout picks the width or height for the bar's mode, leaves the wrapping to SizeToolBar and
 * adds margins and borders.
 */
#include "common/ToolBarLayout.h"

#include <algorithm>

namespace toolbar_layout {

namespace {

bool isHidden(const TBBUTTON& b)
{
    return (b.fsState & TBSTATE_HIDDEN) != 0;
}

bool isWrapped(const TBBUTTON& b)
{
    return (b.fsState & TBSTATE_WRAP) != 0;
}

bool isSeparator(const TBBUTTON& b)
{
    return (b.fsStyle & TBSTYLE_SEP) != 0;
}

} // namespace

CSize LayoutSize(const TBBUTTON& button, CSize item)
{
    if (isWrapped(button)) {
        if (isSeparator(button))
            return CSize(0, item.cx);
        if (button.fsStyle & TBSTYLE_DROPDOWN)
            return CSize(0, item.cy);
    }
    return item;
}

CSize CalcSize(const std::vector<TBBUTTON>& buttons, const ButtonSizeFn& size)
{
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    CSize result(0, 0);
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
        const TBBUTTON& b = buttons[i];
        if (isHidden(b))
            continue;
        const CSize s = size(b, i);
        rowHeight = std::max(rowHeight, int(s.cy));
        result.cx = std::max(result.cx, LONG(x + s.cx));
        result.cy = std::max(result.cy, LONG(y + s.cy));
        x += s.cx;
        if (isWrapped(b)) {
            // With a row 22 high and a separator counted as (0, 8), the next row starts at 22 + 8
            // = 30.
            y += rowHeight;
            x = 0;
            rowHeight = 0;
            if (isSeparator(b))
                y += s.cy;
        }
    }
    return result;
}

int WrapToolBar(std::vector<TBBUTTON>& buttons, int width, const ButtonSizeFn& size)
{
    const int n = static_cast<int>(buttons.size());
    int count = 0;
    int x = 0;
    for (int i = 0; i < n; ++i) {
        // Cleared before measuring, so that the button is sized as one inside a row. Marks further
        // on may be left from an earlier wrap, but the scans below only look back.
        buttons[i].fsState &= ~TBSTATE_WRAP;
        if (isHidden(buttons[i]))
            continue;
        x += size(buttons[i], i).cx;
        if (x <= width)
            continue;
        // The last plain separator of the row, this button included.
        int found = -1;
        // The scan stops at the button that ended the previous row, so each new break lies past
        // the last one and the outer loop comes to an end.
        for (int j = i; j >= 0 && !isWrapped(buttons[j]); --j) {
            if (isSeparator(buttons[j]) && buttons[j].idCommand == 0 && !isHidden(buttons[j])) {
                found = j;
                break;
            }
        }
        // Else the last button before this one that is shown and is not a
        // control's place.
        if (found < 0) {
            for (int j = i - 1; j >= 0 && !isWrapped(buttons[j]); --j) {
                if (isHidden(buttons[j]) || (isSeparator(buttons[j]) && buttons[j].idCommand != 0))
                    continue;
                found = j;
                break;
            }
        }
        // With no place to break, the row runs over and the next shown button tries again with x
        // still counting from the row's start.
        if (found >= 0) {
            buttons[found].fsState |= TBSTATE_WRAP;
            ++count;
            x = 0;
            i = found;  // go on after the button that ends the row
        }
    }
    return count + 1;
}

void SizeToolBar(std::vector<TBBUTTON>& buttons, int length, bool vertical, const ButtonSizeFn& size)
{
    if (!vertical) {
        int maxWidth = length;
        const int target = WrapToolBar(buttons, maxWidth, size);
        int minWidth = 0;
        // The search keeps maxWidth at a width that gives target rows and minWidth at one that
        // does not. Four buttons of width 23 and a length of 60 make two rows; the trials 30, 45,
        // 52, 48, 46 and 45 end with 46 as the narrowest width.
        if (WrapToolBar(buttons, minWidth, size) != target) {
            while (minWidth < maxWidth) {
                const int mid = (minWidth + maxWidth) / 2;
                if (WrapToolBar(buttons, mid, size) == target) {
                    maxWidth = mid;
                } else if (minWidth == mid) {
                    // The two widths are neighbours now. The trial just made left the marks of the
                    // too narrow one, so the wider is wrapped again.
                    WrapToolBar(buttons, maxWidth, size);
                    break;
                } else {
                    minWidth = mid;
                }
            }
        }
        const CSize s = CalcSize(buttons, size);
        WrapToolBar(buttons, s.cx, size);
        return;
    }

    // The narrowest and the widest layout are the ends of the search, and widths between them are
    // tried for their height. Four buttons of 23 by 22 and a length of 44 start from (23, 88) and
    // (92, 22); the trial width 57 gives (46, 44), which matches at once.
    WrapToolBar(buttons, 0, size);
    CSize sizeMin = CalcSize(buttons, size);
    WrapToolBar(buttons, 32767, size);
    CSize sizeMax = CalcSize(buttons, size);
    // The widths halve their distance each round; the bound only guards
    // against layouts whose width does not shrink with the wrap width.
    for (int round = 0; round < 64 && sizeMin.cx < sizeMax.cx; ++round) {
        WrapToolBar(buttons, (sizeMin.cx + sizeMax.cx) / 2, size);
        const CSize sizeMid = CalcSize(buttons, size);
        if (length < sizeMid.cy) {
            if (sizeMid == sizeMin) {
                WrapToolBar(buttons, sizeMax.cx, size);
                return;
            }
            sizeMin = sizeMid;
        } else if (length > sizeMid.cy) {
            // A middle width that gives the widest layout again would never
            // end the search: take the narrow one.
            if (sizeMid == sizeMax) {
                WrapToolBar(buttons, sizeMin.cx, size);
                return;
            }
            sizeMax = sizeMid;
        } else {
            return;
        }
    }
}

std::vector<CRect> PlaceButtons(const std::vector<TBBUTTON>& buttons, const ButtonSizeFn& itemSize, int barWidth)
{
    std::vector<CRect> rects(buttons.size());
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
        const TBBUTTON& b = buttons[i];
        if (isHidden(b))
            continue;
        const CSize item = itemSize(b, i);
        // The rectangle keeps the full item size while the row advances by the counted one, so a
        // drop-down button that ends a row still gets its whole rectangle.
        const CSize counted = LayoutSize(b, item);
        rowHeight = std::max(rowHeight, int(counted.cy));
        if (isWrapped(b) && isSeparator(b)) {
            // The band between this row and the next.
            y += rowHeight;
            rects[i] = CRect(0, y, std::max(barWidth, 0), y + counted.cy);
            // Row height and band are added as in CalcSize; if the two differed, the buttons would
            // not match the size reported for the bar.
            y += counted.cy;
            x = 0;
            rowHeight = 0;
            continue;
        }
        rects[i] = CRect(x, y, x + item.cx, y + item.cy);
        x += counted.cx;
        if (isWrapped(b)) {
            y += rowHeight;
            x = 0;
            rowHeight = 0;
        }
    }
    return rects;
}

CSize FixedBarSize(const LayoutContext& context, bool stretch, bool horizontal)
{
    CSize size = context.fixedSize;
    if (stretch) {
        if (horizontal)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    return size;
}

// The wrap marks in buttons may change even without LM_COMMIT, so a caller that must keep its
// marks has to pass a copy.
CSize CalcLayout(std::vector<TBBUTTON>& buttons, DWORD mode, int length, LayoutContext& context,
                 const ButtonSizeFn& size)
{
    CSize result(0, 0);
    if (!buttons.empty()) {
        const bool horizontal = (mode & LM_HORZ) != 0;
        // Tested first, so it wins over the dynamic style when both bits are set.
        if (context.barStyle & CBRS_SIZE_FIXED) {
            // A fixed bar keeps the rows it has.
        } else if (!(context.barStyle & CBRS_SIZE_DYNAMIC)) {
            SizeToolBar(buttons, horizontal ? 32767 : 0, false, size);
        } else if (mode & LM_MRUWIDTH) {
            SizeToolBar(buttons, context.mruWidth, false, size);
        } else if (mode & LM_HORZDOCK) {
            SizeToolBar(buttons, 32767, false, size);
        } else if (mode & LM_VERTDOCK) {
            SizeToolBar(buttons, 0, false, size);
        } else if (length != -1) {
            // The length is the bar's outside length: the buttons get what
            // the inside margins leave of it.
            const bool lengthIsHeight = (mode & LM_LENGTHY) != 0;
            const int inside = length - (lengthIsHeight ? context.insideMargins.cy : context.insideMargins.cx);
            SizeToolBar(buttons, inside, lengthIsHeight, size);
        } else if (context.floating) {
            SizeToolBar(buttons, context.mruWidth, false, size);
        } else {
            SizeToolBar(buttons, horizontal ? 32767 : 0, false, size);
        }
        result = CalcSize(buttons, size);
        // Taken before the margins are added, so that it can go back to SizeToolBar as a width for
        // the buttons alone.
        if ((mode & LM_COMMIT) && context.floating && (context.barStyle & CBRS_SIZE_DYNAMIC))
            context.mruWidth = result.cx;
    }

    result.cx += context.insideMargins.cx;
    result.cy += context.insideMargins.cy;
    const CSize fixed = FixedBarSize(context, (mode & LM_STRETCH) != 0, (mode & LM_HORZ) != 0);
    result.cx = std::max(result.cx, fixed.cx);
    result.cy = std::max(result.cy, fixed.cy);
    return result;
}

} // namespace toolbar_layout
