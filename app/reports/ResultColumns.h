// The arrangement of result windows (a run's report and charts, the
// player's charts) side by side: equal columns across the documents area.
#pragma once

#include <vector>

namespace resultcolumns {

// The widths of count columns filling total pixels: each total / count,
// the pixels left over going one each to the first columns. Empty for no
// column; a negative total counts as 0.
std::vector<int> EqualWidths(int total, int count);

} // namespace resultcolumns
