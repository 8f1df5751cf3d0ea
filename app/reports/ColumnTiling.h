// Result windows in equal columns of the documents area's notebook.
#pragma once

class wxAuiNotebook;
class wxAuiMDIParentFrame;

namespace columntiling {

// Gives every column of the notebook (its middle tab group and the groups
// split off to its left and right) an equal share of its width, in the
// order they stand. Groups split off above or below are left as they are.
void EqualizeColumns(wxAuiNotebook& book);
// The frame's window in front split off into a column of its own on the
// left, then every column made equal.
void TileVertically(wxAuiMDIParentFrame& frame);

} // namespace columntiling
