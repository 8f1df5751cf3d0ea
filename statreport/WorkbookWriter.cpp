/*
 * Turns a list of cells into an .xlsx file: WriteWorkbook opens a replacement file, has
 * fillWorkbook write to its part path through libxlsxwriter, then commits the result or discards
 * it.
 */
#include "statreport/WorkbookWriter.h"

#include "platform/Exceptions.h"
#include "platform/ReplaceFile.h"

#include <xlsxwriter.h>

namespace strout {

namespace {

// libxlsxwriter makes the file only when the workbook closes; the cells
// are taken in before that.
bool fillWorkbook(const std::string& path, const std::vector<SSheetCell>& cells, std::string& reason)
{
    lxw_workbook* workbook = workbook_new(path.c_str());
    if (!workbook) {
        reason = "the workbook could not be made";
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    // A missing sheet counts as an error here, so no cell is written but the workbook is still
    // closed below.
    lxw_error failed = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    for (const SSheetCell& cell : cells) {
        if (failed != LXW_NO_ERROR)
            break;
        // Skipping a cell outside the sheet does not fail the export, and keeps the unsigned
        // indexes below from wrapping.
        if (cell.column < 1 || cell.column > kLastSheetColumn || cell.row < 1)
            continue;
        // Cells count from 1, the library from 0: row 3, column 2 goes to 2, 1.
        const auto row = static_cast<lxw_row_t>(cell.row - 1);
        const auto column = static_cast<lxw_col_t>(cell.column - 1);
        failed = cell.number ? worksheet_write_number(sheet, row, column, cell.value, nullptr)
                             : worksheet_write_string(sheet, row, column, cell.text.c_str(), nullptr);
    }
    // Closing also frees the workbook, so it runs even after a failed cell, whose error is kept
    // over this one.
    const lxw_error closed = workbook_close(workbook);
    if (failed == LXW_NO_ERROR)
        failed = closed;
    if (failed != LXW_NO_ERROR)
        reason = lxw_strerror(failed);
    return failed == LXW_NO_ERROR;
}

} // namespace

bool WriteWorkbook(const std::string& path, const std::vector<SSheetCell>& cells, std::string& error)
{
    try {
        platform::CReplacementFile out(path.c_str());
        out.ReleaseForWriter();
        std::string reason;
        if (!fillWorkbook(out.PartPath(), cells, reason)) {
            out.Discard();
            error = "The workbook " + path + " could not be written: " + reason + ".";
            return false;
        }
        out.Commit();
        return true;
    } catch (CFileException& failure) {
        error = std::string(static_cast<const char*>(failure.GetErrorMessage()));
        return false;
    }
}

} // namespace strout
