#include "app/exerciser/ExrProgramPrintLayout.h"

#include <algorithm>

namespace exrprint {

int DpiRatio(int printerDpi, int screenDpi)
{
    if (printerDpi <= 0 || screenDpi <= 0)
        return 1;
    return std::max(1, static_cast<int>(static_cast<double>(printerDpi) / screenDpi));
}

int PageSidePixels(int millimetres, int printerDpi)
{
    return static_cast<int>(millimetres * printerDpi * 0.03937007874015748);
}

SLayout CountPages(int pageWidth, int pageHeight, int rowPitch, int totalRows, int widestRow)
{
    SLayout layout;
    if (totalRows <= 0 || rowPitch <= 0 || pageWidth <= 0)
        return layout;
    // A page too short for one row still takes one.
    layout.rowsPerPage = std::max(1, (pageHeight - kKeptFree) / rowPitch);
    layout.pagesDown = (totalRows + layout.rowsPerPage - 1) / layout.rowsPerPage;
    layout.pagesAcross = std::max(1, (widestRow + pageWidth - 1) / pageWidth);
    return layout;
}

SBand BandOfPage(int page, const SLayout& layout)
{
    SBand band;
    if (page < 1 || layout.pagesAcross <= 0)
        return band;
    band.column = (page - 1) % layout.pagesAcross;
    const int down = (page - 1) / layout.pagesAcross;
    band.firstRow = down * layout.rowsPerPage;
    band.lastRow = band.firstRow + layout.rowsPerPage - 1;
    return band;
}

SItems ItemsOfBand(const std::vector<int>& rowCounts, int firstRow, int lastRow)
{
    SItems items;
    int before = 0;
    for (size_t i = 0; i < rowCounts.size(); ++i) {
        const int rows = std::max(0, rowCounts[i]);
        if (items.first < 0 && before + rows > firstRow) {
            items.first = static_cast<int>(i);
            items.offset = firstRow - before;
        }
        if (items.first >= 0 && before + rows > lastRow) {
            items.last = static_cast<int>(i);
            return items;
        }
        before += rows;
    }
    if (items.first >= 0)
        items.last = static_cast<int>(rowCounts.size()) - 1;
    return items;
}

CString PageNumberText(int page, int fromPage)
{
    CString text;
    text.Format(kPageFormat, page - fromPage + 1);
    return text;
}

} // namespace exrprint
