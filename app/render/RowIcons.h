// The small pictures the trace rows draw by resource number: the marks
// beside a row (selection, bookmark, loop start and end), the icons of the
// row-number cells of each level and of their compact-view cells, and the
// icons of cells that open a list, show errors, decoding, measurements or
// data blocks. They are drawn here, 16 by 16 pixels; a picture registered
// under the same number before (a PNG file of the installation) is kept.
#pragma once

#include "platform/Types.h"

#include <vector>

namespace rowicons {

// Registers every picture that has none yet; later calls do nothing.
void RegisterRowIcons();

// The numbers registered here.
std::vector<UINT> RowIconIds();

} // namespace rowicons
