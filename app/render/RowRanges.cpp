/*
 * Shares out a range of rows by a running sum of the sub-rows' counts.
 */
#include "app/render/RowRanges.h"

#include <algorithm>
#include <cstddef>

std::vector<SubRowRange> WalkRowRange(const std::vector<int>& rowCounts, int start, int first, int last)
{
    std::vector<SubRowRange> out;
    if (last < 0)
        return out;
    first = std::max(first, 0);
    int b = start;
    for (int i = 0; i < static_cast<int>(rowCounts.size()) && b < last; ++i) {
        const int c = rowCounts[static_cast<std::size_t>(i)];
        // Counts {2, 3}, start 1, first 0, last 4 give {0, -1, 2} and {1, -3, 1}.
        if (b + c > first)
            out.push_back({i, first - b, std::min(c, last - b)});
        b += c;
    }
    return out;
}
