// Writes spreadsheet cells into a workbook of one sheet (.xlsx). The
// workbook is made beside the chosen file and renamed over it once whole,
// so a failed export leaves no part of a workbook behind and an old file
// as it was.
#pragma once

#include "statreport/ReportOutput.h"

#include <string>
#include <vector>

namespace strout {

// False with the reason (naming the file) in error when the workbook could
// not be written.
bool WriteWorkbook(const std::string& path, const std::vector<SSheetCell>& cells, std::string& error);

} // namespace strout
