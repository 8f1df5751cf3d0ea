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

// Walks sub-rows of the given row counts, numbered from `start` on (1 when
// the parent's own line is row 0 and in range, else 0), for the range
// [first, last]: a negative first counts as 0, a negative last gives
// nothing. A sub-row takes part when any of its rows reaches first; it gets
// (first - b, c) when it lies wholly before last, else (first - b, last - b
// + lastExtra). The walk ends once the counted rows reach last.
std::vector<SubRowRange> WalkRowRange(const std::vector<int>& rowCounts, int start, int first, int last,
                                      int lastExtra = 0);
