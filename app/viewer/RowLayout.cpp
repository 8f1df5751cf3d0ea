/*
 * Works out in plain integer arithmetic where rows, cursor icons and scroll offsets fall, and how
 * keys and commands act on the expansion state. No function keeps state between calls except for
 * one constant command table, so results depend on the arguments alone. Laid-out boxes are
 * searched by y, in order, to name a row by item index and page. The same kind of key is built
 * from a position and a level mask, which is how a cursor is matched with a row.
 */
#include "app/viewer/RowLayout.h"

#include <wx/defs.h>

#include <algorithm>

namespace viewer {

int LineHeight(int charHeight)
{
    return std::max(charHeight + 2, kMinLineHeight);
}

int RowHeightOf(int charHeight)
{
    return 2 * LineHeight(charHeight);
}

int VisibleRowCount(int clientHeight, int rowHeight)
{
    const int step = rowHeight + kRowGap;
    // A negative height counts as 0, so the answer is at least 1. Rows of 42 pixels in a client
    // height of 100: 100 / 47 + 1 = 3.
    return (step > 0 ? std::max(clientHeight, 0) / step : 0) + 1;
}

int RowsThatFit(int clientHeight, int rowHeight)
{
    const int step = rowHeight + kRowGap;
    const int h = std::max(clientHeight, 0);
    int n = step > 0 ? h / step : 0;
    // Height 100 with step 47: 2 whole rows, a remainder makes 3, the return makes 4. Height 94
    // divides evenly, so 2 becomes 3.
    if (n == 0 || (step > 0 && h % step != 0))
        ++n;
    return n + 1;
}

int RowOriginX(int leftMargin, int horizontalPosition)
{
    return leftMargin + 1 - kHorizontalUnit * horizontalPosition;
}

int NextRowTop(int top, const CRect& rect)
{
    return rect.right > rect.left ? rect.bottom + kRowGap : top;
}

bool HitTestY(const CRect& row, int y)
{
    // Both ends count. The y at bottom + 5 is also the top of the next row, and RowIndexAt settles
    // it in favour of the upper row by taking the first match.
    return row.top <= y && y <= row.bottom + kRowGap;
}

std::optional<size_t> RowIndexAt(const std::vector<SRowBox>& rows, int y)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (HitTestY(rows[i].rect, y))
            return i;
    return std::nullopt;
}

SRowKey RowKeyAt(const std::vector<SRowBox>& rows, int y)
{
    const auto i = RowIndexAt(rows, y);
    return i ? rows[*i].key : SRowKey{};
}

void VisibleRowKeys(const std::vector<SRowBox>& rows, int clientHeight, SRowKey& first, SRowKey& last)
{
    first = SRowKey{};
    last = SRowKey{};
    if (rows.empty())
        return;
    first = rows.front().key;
    // No early exit: the last match wins, and last stays none when no top lies inside the client
    // area. The first key is not tested, since that row may start above the window.
    for (const SRowBox& row : rows)
        if (row.rect.top >= 0 && row.rect.top < clientHeight)
            last = row.key;
}

int PositionLevel(const CTracePosition& position)
{
    // The highest level is tested first because a position can carry lower indices as well.
    if (position.GetTransferIndex() != -1)
        return 15;
    if (position.GetSplitIndex() != -1)
        return 7;
    if (position.GetTransactionIndex() != -1)
        return 3;
    return 1;
}

int TopIndexOf(const CTracePosition& position, DWORD mask)
{
    switch (mask) {
    case 1:
        return position.GetPacketIndex();
    case 3:
        return position.GetTransactionIndex();
    case 7:
        return position.GetSplitIndex();
    case 15:
    case 31:
        return position.GetTransferIndex();
    default:
        return -1;
    }
}

SRowKey KeyOfPosition(const CTracePosition& position, DWORD mask)
{
    return SRowKey{TopIndexOf(position, mask), position.GetPage()};
}

std::vector<SIconPlacement> PlaceCursorIcons(const SCursorMarks& m)
{
    std::vector<SIconPlacement> icons;
    auto place = [&icons](UINT icon, int x, const CPoint& at) { icons.push_back({icon, CPoint(x, at.y - 8)}); };
    if (m.traceMode) {
        int x = 1;
        if (m.yIsX || m.y == m.x)
            x = 4;
        // Each shared mark adds 3: on the X cursor's row Y starts at 4, with the trigger there too
        // at 7, with the hit as well at 10.
        if (m.yIsTrigger || m.y == m.trigger)
            x += 3;
        if (m.yIsHit || m.y == m.hit)
            x += 3;
        place(IconYCursor, x, m.y);
    }
    {
        int x = 1;
        if (m.xIsTriggerObject || m.x == m.trigger)
            x = 4;
        if (m.xIsHit || m.x == m.hit)
            x += 3;
        place(IconXCursor, x, m.x);
    }
    if (m.traceViewer) {
        const int x = (m.triggerIsHit || m.trigger == m.hit) ? 4 : 1;
        place(IconTriggerCursor, x, m.trigger);
    }
    place(IconSearchHit, 1, m.hit);
    return icons;
}

bool ShowsLoadingProgress(int workEstimate)
{
    return workEstimate > kProgressThreshold;
}

int ClampFirstItem(int scrollPosition, int total)
{
    if (total <= 0)
        return -1;
    return std::clamp(scrollPosition, 0, total - 1);
}

int FirstRowOffset(int rows, int scrollItem, int firstItem, int span)
{
    // Keeps the division below from a zero span.
    if (span <= 0 || rows <= 0)
        return 0;
    // Multiplying as double before dividing avoids integer overflow and early truncation: 12
    // lines, 5 items in, span 20 gives 5 * 12 / 20 = 3.
    const int offset = static_cast<int>(static_cast<double>(scrollItem - firstItem) * rows / span);
    return offset > 0 && offset < rows ? offset : 0;
}

const std::vector<SExpandCommand>& ExpandCommands()
{
    static const std::vector<SExpandCommand> commands = {
        {2584, ExpandTransfers, "Expand/Close Transfers"},
        {2575, ExpandSplits, "Expand/Close Splits"},
        {2576, ExpandTransactions, "Expand/Close Transactions"},
        {2581, ExpandDataFields, "Expand/Close All Data Fields"},
    };
    return commands;
}

BYTE ExpandBitOf(int command)
{
    for (const SExpandCommand& c : ExpandCommands())
        if (c.command == command)
            return c.bit;
    return 0;
}

BYTE ToggleExpandBit(BYTE flags, BYTE bit)
{
    // Flips one level and leaves the others: 0xA0 with bit 0x20 becomes 0x80. A bit of 0, as
    // ExpandBitOf gives for an unknown command, changes nothing.
    return static_cast<BYTE>(flags ^ bit);
}

ExpandKey ExpandKeyOf(int keyCode, bool ctrl)
{
    switch (keyCode) {
    case '+':
    case '=':
    case WXK_ADD:
    case WXK_NUMPAD_ADD:
        return ExpandKey::Expand;
    case '-':
    case WXK_SUBTRACT:
    case WXK_NUMPAD_SUBTRACT:
        return ExpandKey::Collapse;
    case WXK_RIGHT:
        return ctrl ? ExpandKey::Expand : ExpandKey::None;
    case WXK_LEFT:
        return ctrl ? ExpandKey::Collapse : ExpandKey::None;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE:
        return ExpandKey::Toggle;
    default:
        return ExpandKey::None;
    }
}

bool KeyChangesExpansion(ExpandKey key, bool expanded)
{
    switch (key) {
    case ExpandKey::Expand:
        return !expanded;
    case ExpandKey::Collapse:
        return expanded;
    case ExpandKey::Toggle:
        return true;
    default:
        return false;
    }
}

} // namespace viewer
