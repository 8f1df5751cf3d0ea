// The row-range walk of printing: a parent row hands each sub-row the part
// of a range of printed rows that falls on it. Rows are numbered from the
// parent's first row; a sub-row takes as many numbers as its row count.
#pragma once

#include <vector>

struct SubRowRange
{
    int index;  // the sub-row's position in the list
    int first;  // the range handed to it, in its own row numbers
    int last;
};

// Walks sub-rows of the given row counts, numbered from `start` on (1 after
// the parent's own line, 0 when it has none), for the rows first to last - 1:
// a negative first counts as 0, a negative last gives nothing. A sub-row
// takes part when one of its rows lies in the range, and gets the range in
// its own numbers, its first row being 0 (a first below 0 means from its
// start). The walk ends at the first sub-row that starts at or after last.
std::vector<SubRowRange> WalkRowRange(const std::vector<int>& rowCounts, int start, int first, int last);
