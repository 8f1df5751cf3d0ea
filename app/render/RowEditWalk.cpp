/*
 * Moves the in-place editor from cell to cell through a row and the rows below it. Each entry
 * point offers the edit to its candidates in walking order and stops at the first that takes it;
 * begin opens one of the row's own cells. No position is kept between calls: the next and previous
 * walks find their place again from x and y, through ownIndexAt and each sub-row's holds.
 */
#include "app/render/RowEditWalk.h"

#include "app/render/CellEditor.h"

namespace {

void begin(CCellEditor& cell, int inset, const OwnCellStarter& start)
{
    if (start) {
        start(cell, inset);
        return;
    }
    // A value area starting at (40, 10) with inset 1 puts the edit at (41, 11).
    const CRect& v = cell.GetValueRect();
    cell.BeginEdit(0, v.left + inset, v.top + inset);
}

int ownIndexAt(const std::vector<CCellEditor*>& own, int x, int y)
{
    for (size_t i = 0; i < own.size(); ++i)
        if (own[i]->PtInCell(x, y))
            return static_cast<int>(i);
    return -1;
}

} // namespace

BOOL EditFirstAcross(const std::vector<CCellEditor*>& own, const std::vector<SubRowEditing>& subs,
                     const OwnCellStarter& start)
{
    if (!own.empty()) {
        begin(*own.front(), 0, start);
        return TRUE;
    }
    for (const SubRowEditing& sub : subs)
        if (sub.first())
            return TRUE;
    return FALSE;
}

BOOL EditLastAcross(const std::vector<CCellEditor*>& own, const std::vector<SubRowEditing>& subs,
                    const OwnCellStarter& start)
{
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (it->last())
            return TRUE;
    if (own.empty())
        return FALSE;
    begin(*own.back(), 1, start);
    return TRUE;
}

BOOL EditNextAcross(const std::vector<CCellEditor*>& own, const std::vector<SubRowEditing>& subs, int x, int y,
                    const OwnCellStarter& start)
{
    const int i = ownIndexAt(own, x, y);
    if (i >= 0 && i + 1 < static_cast<int>(own.size())) {
        begin(*own[static_cast<size_t>(i) + 1], 1, start);
        return TRUE;
    }
    // From the last own cell into the first sub-row that can edit; from a
    // sub-row's cell to its next one, else into the sub-rows after it.
    bool after = i >= 0;
    for (const SubRowEditing& sub : subs) {
        if (after) {
            if (sub.first())
                return TRUE;
        } else if (sub.holds(x, y)) {
            if (sub.next(x, y))
                return TRUE;
            after = true;
        }
    }
    return FALSE;
}

BOOL EditPreviousAcross(const std::vector<CCellEditor*>& own, const std::vector<SubRowEditing>& subs, int x, int y,
                        const OwnCellStarter& start)
{
    const int i = ownIndexAt(own, x, y);
    // Going back from the first own cell leaves the row, so no sub-row is asked.
    if (i >= 0) {
        if (i == 0)
            return FALSE;
        begin(*own[static_cast<size_t>(i) - 1], 1, start);
        return TRUE;
    }
    bool before = false;
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (before) {
            if (it->last())
                return TRUE;
        } else if (it->holds(x, y)) {
            if (it->previous(x, y))
                return TRUE;
            before = true;
        }
    }
    // before is set only once a sub-row held the point; a point outside the row therefore starts
    // nothing instead of jumping to the last own cell.
    if (before && !own.empty()) {
        begin(*own.back(), 1, start);
        return TRUE;
    }
    return FALSE;
}
