#include "app/reports/ResultColumns.h"

#include <algorithm>

namespace resultcolumns {

std::vector<int> EqualWidths(int total, int count)
{
    if (count <= 0)
        return {};
    total = std::max(total, 0);
    std::vector<int> widths(static_cast<size_t>(count), total / count);
    for (int k = 0; k < total % count; ++k)
        ++widths[static_cast<size_t>(k)];
    return widths;
}

} // namespace resultcolumns
