// In-place editing walked across a row's own further cells and its sub-rows
// (the program editors' Tab and Shift+Tab): own cells first going forward,
// sub-rows first going backward.
#pragma once

#include "platform/Types.h"

#include <functional>
#include <vector>

class CCellEditor;

// What the walk asks of one sub-row.
struct SubRowEditing
{
    std::function<bool(int x, int y)> holds;
    std::function<BOOL()> first;
    std::function<BOOL()> last;
    std::function<BOOL(int x, int y)> next;
    std::function<BOOL(int x, int y)> previous;
};

// How the walk starts editing one of the row's own cells, a pixel inside
// its value area by `inset`; without one, the cell's own in-place edit.
using OwnCellStarter = std::function<void(CCellEditor& cell, int inset)>;

// `own` are the row's qualifying cells in order; `subs` the sub-rows that
// take part (none while collapsed). Each returns TRUE when editing started.
BOOL EditFirstAcross(const std::vector<CCellEditor*>& own, const std::vector<SubRowEditing>& subs,
                     const OwnCellStarter& start = {});
BOOL EditLastAcross(const std::vector<CCellEditor*>& own, const std::vector<SubRowEditing>& subs,
                    const OwnCellStarter& start = {});
BOOL EditNextAcross(const std::vector<CCellEditor*>& own, const std::vector<SubRowEditing>& subs, int x, int y,
                    const OwnCellStarter& start = {});
BOOL EditPreviousAcross(const std::vector<CCellEditor*>& own, const std::vector<SubRowEditing>& subs, int x, int y,
                        const OwnCellStarter& start = {});
