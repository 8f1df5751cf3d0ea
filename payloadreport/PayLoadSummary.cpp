/*
 * Builds the summary pages and finds the payload behind a selected summary row. For each page
 * FillSummary turns the columns into flags, has the row builder collect statistics for them and
 * writes one row per item, with a total under the last column. GoToSelectedRow goes the other way:
 * it turns the row's cells into flags and a key, has the row builder locate the payload and works
 * out cursor and scroll position. Both build on items that hold values for flagged entries only,
 * in index order.
 */
#include "payloadreport/PayLoadSummary.h"

#include "payloadreport/PayLoadStatistics.h"

#include <algorithm>

namespace tallyrasummary {

namespace {

// The position of index among the flagged entries before it: where an
// item keeps that entry's value.
int flaggedPosition(const CByteArray& flags, int index)
{
    // With flags 1, 0, 1, 1 and index 3 the result is 2, as entries 0 and 2 are flagged before it.
    // The flag of index itself is not looked at.
    int position = 0;
    for (int i = 0; i < index && i < static_cast<int>(flags.GetSize()); ++i)
        position += flags[i] ? 1 : 0;
    return position;
}

int valueAt(const CDWordArray& values, int position)
{
    // The position comes from flaggedPosition and is never negative, so only the upper end is
    // checked; -1 stands for no value.
    return position < static_cast<int>(values.GetSize()) ? static_cast<int>(values[position]) : -1;
}

} // namespace

std::vector<DWORD> FillSummary(CSTRReportData& report, CTallyraDoc& doc, CPayLoadRowBuilder& builder, bool firstBuild)
{
    CStringArray cursorNames;
    CByteArray cursorIds;
    for (int c = 0; c < 3; ++c) {
        cursorNames.Add(kCursorNames[c]);
        // The ids equal the ECursor values, which is what lets GoToSelectedRow compare the
        // report's selected cursor with cursorX and cursorY.
        cursorIds.Add(static_cast<BYTE>(c));
    }
    report.DefineCursor(&cursorNames, &cursorIds, cursorX);

    const int pages = doc.GetSTRPageCount();
    CStringArray pageNames;
    CByteArray pageIds;
    for (int p = 0; p < pages; ++p) {
        pageNames.Add(doc.GetPageInfo(p)->m_strName);
        pageIds.Add(static_cast<BYTE>(p));
    }
    report.DefinePagesId(&pageNames, &pageIds);

    std::vector<DWORD> icons;
    for (int p = 0; p < pages; ++p) {
        const CTallyraPageInfo& page = *doc.GetPageInfo(p);
        // Only the low 16 bits of the stored value are returned as the icon id.
        icons.push_back(page.m_dwIcon & 0xFFFF);
        // The added columns stay in the document's page table, so a second pass here would add
        // them again. The column count is read afresh for each call: on a payload-counting page
        // with 2 columns, size goes to index 2 and count to index 3.
        if (firstBuild) {
            // Every page ends with a count; pages that count payloads show
            // their size before it.
            if (page.m_countBaseKind == ptPayloadSize)
                doc.SetPageColInfo(p, static_cast<int>(page.m_columns.size()), ptPayloadSize, -1);
            doc.SetPageColInfo(p, static_cast<int>(page.m_columns.size()), ptCount, -1);
        }
        CPayLoadStatRequest request;
        // The flag arrays span all the document's parameters and sub-parameters, not just the
        // page's columns; a negative maximum is taken as 0.
        request.m_paramFlags.SetSize(std::max(doc.GetMaxParam(), 0));
        request.m_subParamFlags.SetSize(std::max(doc.GetMaxSubParam(), 0));
        // Size and count columns set no flag, and an index out of range is passed over. Two
        // columns with the same index share one flag and so read the same value later.
        for (const STallyraColumnInfo& column : page.m_columns) {
            if (column.kind == ptParam && column.index >= 0 && column.index < doc.GetMaxParam())
                request.m_paramFlags[column.index] = 1;
            else if (column.kind == ptSubParam && column.index >= 0 && column.index < doc.GetMaxSubParam())
                request.m_subParamFlags[column.index] = 1;
        }
        request.m_countBaseKind = page.m_countBaseKind;
        request.m_nCountBaseIndex = page.m_nCountBaseIndex;
        // The flags and the count base must be set before this call; it fills m_items, whose size
        // then fixes the number of rows.
        builder.CollectStatistics(request);

        const int columns = static_cast<int>(page.m_columns.size());
        const int items = static_cast<int>(request.m_items.size());
        report.AddPage(p);
        // One extra row holds the total: 5 items take rows 0 to 4 and the total row 5.
        report.SetPageDimention(p, columns, items + 1);
        for (int j = 0; j < columns; ++j) {
            const STallyraColumnInfo& column = page.m_columns[static_cast<size_t>(j)];
            switch (column.kind) {
            case ptParam:
                // Registers the name of each id the parameter can have, so that the cells below
                // can store the id alone.
                for (int k = 0; k < doc.GetMaxParamID(column.index); ++k) {
                    const int id = doc.GetParamID(column.index, k);
                    report.AddColumnIDName(p, j, id, doc.GetParamName(column.index, id));
                }
                report.SetColumnHeader(p, j, doc.GetParamCaption(column.index), 1, "", 1, nullptr);
                break;
            case ptSubParam:
                for (int k = 0; k < doc.GetMaxSubParamID(column.index); ++k) {
                    const int id = doc.GetSubParamID(column.index, k);
                    report.AddColumnIDName(p, j, id, doc.GetSubParamName(column.index, id));
                }
                report.SetColumnHeader(p, j, doc.GetSubParamCaption(column.index), 1, "", 1, nullptr);
                break;
            case ptPayloadSize:
                report.SetColumnHeader(p, j, "Payload size", 0, "", 1, nullptr);
                break;
            default:
                report.SetColumnHeader(p, j, "Count", 0, "", 1, nullptr);
                break;
            }
        }
        for (int r = 0; r < items; ++r) {
            const CPayLoadStatItem& item = *request.m_items[static_cast<size_t>(r)];
            for (int j = 0; j < columns; ++j) {
                const STallyraColumnInfo& column = page.m_columns[static_cast<size_t>(j)];
                CellType type = ctPlain;
                int link = 0;
                int value = 0;
                switch (column.kind) {
                case ptParam:
                    // This matches the loop that registers the names: with no ids registered the
                    // cell stays a plain number.
                    type = doc.GetMaxParamID(column.index) > 0 ? ctIdName : ctPlain;
                    // An item has no slots for unflagged parameters. With parameters 0 and 3
                    // flagged, the value of parameter 3 is at position 1.
                    value = valueAt(item.m_paramValues, flaggedPosition(request.m_paramFlags, column.index));
                    break;
                case ptSubParam:
                    type = doc.GetMaxSubParamID(column.index) > 0 ? ctIdName : ctPlain;
                    value = valueAt(item.m_subParamValues, flaggedPosition(request.m_subParamFlags, column.index));
                    break;
                case ptPayloadSize:
                    value = static_cast<int>(item.m_dwPayLoadSize);
                    break;
                default:
                    type = ctComputed;
                    link = 1;
                    value = item.m_nCount;
                    break;
                }
                report.SetCellProperty(p, j, r, type, link, opAdd, "", unNone, 8);
                report.SetCellData(p, j, r, CCellValue(value), vtInteger);
            }
        }
        // Without this test a page with no columns would address column -1.
        if (columns > 0) {
            CCellData total;
            total.DeleteAll();
            total.SetCellValType(vtInteger);
            total.SetCellData(CCellValue(0));
            total.SetCellType(ctTotal);
            total.SetCommentString("Total Count");
            // The builds that add columns put the count last, so the total lands under it, in the
            // row after the last item.
            report.SetCellPropertyDirect(p, columns - 1, items, total);
            // Ties each cell of the last column to the total cell. The total is stored as 0 above;
            // no sum is worked out in this function.
            for (int r = 0; r < items; ++r)
                report.SetReportItemCellIndex(p, columns - 1, items, p, columns - 1, r);
        }
    }
    return icons;
}

std::optional<SGoTo> GoToSelectedRow(const CSTRReportData& report, const CTallyraDoc& doc,
                                     const CTallyraSetting& setting, CPayLoadRowBuilder& builder, int headerLines,
                                     int totalRows, int rowsPerPage)
{
    const auto& row = report.GetSearchSelectedRow();
    const CTallyraPageInfo* page = doc.GetPageInfo(report.GetSearchSelectedPage());
    // The report may name no row, or a page the document does not have.
    if (row.empty() || !page)
        return std::nullopt;

    const int params = std::max(doc.GetMaxParam(), 0);
    const int subParams = std::max(doc.GetMaxSubParam(), 0);
    // Values are gathered by index, with -1 for those the row does not give, so the key gets them
    // in index order even if the page shows parameter 3 before parameter 1.
    std::vector<int> paramValues(static_cast<size_t>(params), -1);
    std::vector<int> subParamValues(static_cast<size_t>(subParams), -1);
    CPayLoadStatRequest request;
    request.m_paramFlags.SetSize(params);
    request.m_subParamFlags.SetSize(subParams);
    CPayLoadStatItem key;
    BOOL compareSize = FALSE;
    for (size_t j = 0; j < row.size() && j < page->m_columns.size(); ++j) {
        const CCellData& cell = *row[j];
        // The copy of a hidden column does not narrow the search.
        if (cell.GetFilterPass() != 1)
            continue;
        const STallyraColumnInfo& column = page->m_columns[j];
        const int value = cell.GetCellData().m_nValue;
        if (column.kind == ptParam && column.index >= 0 && column.index < params) {
            // Only a parameter the rows show as a header item.
            if (column.index >= static_cast<int>(setting.m_paramFlags.GetSize()) || !setting.IsParamShown(column.index))
                continue;
            request.m_paramFlags[column.index] = 1;
            paramValues[static_cast<size_t>(column.index)] = value;
        } else if (column.kind == ptSubParam && column.index >= 0 && column.index < subParams) {
            request.m_subParamFlags[column.index] = 1;
            subParamValues[static_cast<size_t>(column.index)] = value;
        } else if (column.kind == ptPayloadSize) {
            // The size has no flag; it travels in a field of its own and counts in the search only
            // through compareSize. A count column matches none of the branches and adds nothing to
            // the key.
            compareSize = TRUE;
            key.m_dwPayLoadSize = static_cast<DWORD>(value);
        }
    }
    for (int v : paramValues)
        if (v != -1)
            key.m_paramValues.Add(static_cast<DWORD>(v));
    for (int v : subParamValues)
        if (v != -1)
            key.m_subParamValues.Add(static_cast<DWORD>(v));
    // In a search key m_nCount says which occurrence is wanted, not how many there are: 3 asks for
    // the third match, counted forward.
    key.m_nCount = report.GetSearchObjectNum();
    key.m_bForward = TRUE;
    request.m_countBaseKind = page->m_countBaseKind;
    request.m_nCountBaseIndex = page->m_nCountBaseIndex;

    const std::unique_ptr<CPayLoadPosition> located = builder.LocateStatItem(key, request, compareSize);
    // No payload of that occurrence: the view stays where it is.
    if (!located || located->m_nRow < 0)
        return std::nullopt;

    SGoTo to;
    to.located = *located;
    const int r = located->m_nRow;
    const int cursor = report.GetSelectedCursor();
    // An id other than X or Y, the report's "None" included, moves no cursor.
    to.cursor = cursor == cursorX || cursor == cursorY ? cursor : cursorNone;
    const PARAMTYPE base = page->m_countBaseKind;
    int target = r;
    // The count base decides how far above the payload the cursor lands and whether bytes are
    // selected. With r = 20 and headerLines = 3, the cursor goes to row 20, 19 or 16 in the three
    // branches, and the wanted top row is 18, 18 or 20.
    if (base == ptPayloadSize || (base == ptSubParam && page->m_nCountBaseIndex != 0)) {
        to.select = true;
        to.cursorRow = r;
        target = r - 2;
    } else if (base == ptSubParam) {
        to.cursorRow = r - 1;
        target = r - 2;
    } else {
        to.cursorRow = r - headerLines - 1;
    }
    // This is the last top row that still fills the view: 100 rows at 30 a page give 70. A payload
    // at row 70 or below it on the page uses 70; earlier ones use target, never less than 0.
    const int lastFirst = std::max(0, totalRows - rowsPerPage);
    to.firstRow = r > lastFirst - 1 ? lastFirst : std::max(target, 0);
    return to;
}

} // namespace tallyrasummary
