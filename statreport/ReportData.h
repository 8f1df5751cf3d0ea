// The statistical report: pages shown one per tab, each a table of
// columns holding one cell per row. The report computes nothing by
// itself: its owner fills it (pages, headers, id names, cells and the
// links of computed cells) and the form shows it.
#pragma once

#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Object.h"
#include "statreport/ReportCell.h"

#include <memory>
#include <vector>

class CSTRReportDataItem;
class CSTRReportItems;

// A column: its header and the id names of its id-name cells.
class CColumnData : public CObject
{
public:
    CColumnData() = default;
    ~CColumnData() override;

    void AddCell(CCellData* cell);
    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    CCellData* GetCell(int row) const;

    void AddIDName(int id, const CString& name);
    // The name of the id; empty when the column has none.
    CString GetIDName(int id) const;
    int GetIDNameCount() const { return static_cast<int>(m_ids.size()); }

    CString m_strHeader;
    CString m_strTip;
    int m_nFilterable = 1;
    int m_nHideable = 0;
    int m_nVisible = 1;
    // 0 decimal, 1 hexadecimal, 2 ASCII, 3 binary, 4 as filled.
    int m_nDisplayFormat = 4;
    CByteArray m_allowedFormats;
    CSTRReportDataItem* m_pParent = nullptr;
    // The distinct texts of the column's non-total cells, and whether each
    // passes the "Custom" filter.
    CStringArray m_filterValues;
    CByteArray m_filterChecks;
    // 0 "All", 1 "Custom", 2 the one value at m_nFilterValueIndex.
    int m_nFilterKind = 0;
    int m_nFilterValueIndex = 1;

private:
    std::vector<std::unique_ptr<CCellData>> m_cells;
    std::vector<WORD> m_ids;
    std::vector<CString> m_names;
};

// A page: one tab of the form.
class CSTRReportDataItem : public CObject
{
public:
    CSTRReportDataItem() = default;
    ~CSTRReportDataItem() override;

    void AddColumnItem(CColumnData* column);
    CColumnData* GetCloumnItem(int column) const;
    int GetColsCount() const { return static_cast<int>(m_columns.size()); }
    // The cell count of column 0.
    int GetRowsCount() const;
    // Whether row grouping shows the row; false outside the page.
    bool IsRowShown(int row) const;
    void SetRowShown(int row, bool shown);
    // Whether every column's cell in the row passes its filter.
    bool RowPasses(int row) const;
    // The rows that pass their filters and are shown, counted over every
    // display position but the last (where the totals row stands).
    int GetShowRowsCount() const;
    int GetShowColsCount() const;
    // Deletes every column and empties the row order, widths and shown
    // flags.
    void DeleteAll();
    void DeleteColumnItem(int column);
    void SetShowItem(bool show) { m_bShow = show; }
    // Stores the id and takes the header of the id from the report's list.
    void SetPageID(int id);
    int GetPageID() const { return m_nPageId; }
    void SetHeader(const CString& header) { m_strHeader = header; }
    const CString& GetHeader() const { return m_strHeader; }
    void SetParent(CSTRReportItems* parent) { m_pParent = parent; }
    CSTRReportItems* GetParent() const { return m_pParent; }

    // Set by the form when it shows the page, then by each header click.
    int m_nSortDirection = 1;
    int m_nSortColumn = -1;
    // Entry i: the data row shown at display position i. Ints rather than
    // 16-bit words, so that pages of more than 65535 rows keep their order.
    std::vector<int> m_rowOrder;
    // One per column: pixel width in the grid, characters in text outputs.
    std::vector<int> m_colWidths;
    std::vector<int> m_charWidths;
    // Indexed by data row: 0 when row grouping folded the row away.
    std::vector<BYTE> m_rowShown;

private:
    BYTE m_nPageId = 0;
    CSTRReportItems* m_pParent = nullptr;
    bool m_bShow = true;
    std::vector<std::unique_ptr<CColumnData>> m_columns;
    CString m_strHeader;
};

// The report proper.
class CSTRReportItems : public CObject
{
public:
    CSTRReportItems() = default;
    ~CSTRReportItems() override;

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CSTRReportDataItem* GetPage(int page) const;
    CSTRReportDataItem* AddPage(int id);
    // The cell at (page, column, row); nullptr outside the report.
    CCellData* GetCell(int page, int column, int row) const;
    // The name given to a page id; empty when there is none.
    CString GetPageName(int id) const;
    void RemovePages();

    CStringArray m_pageNames;
    CByteArray m_pageIds;
    CStringArray m_cursorNames;
    CByteArray m_cursorIds;
    int m_nSelectedCursor = 0;
    // The row of a page last clicked, and the object of it to go to.
    int m_nSelectedRowIndex = -1;
    int m_nSearchObjectNum = -1;
    int m_nSearchSelectedPage = -1;
    // Copies of the cells of the row last clicked, one per column; the copy
    // of a hidden column does not pass its filter.
    std::vector<std::unique_ptr<CCellData>> m_searchSelectedRow;
    // Where the form keeps the columns' choices; empty: nowhere.
    CString m_strCfgPath;
    // The starting folder of the outputs' file dialogs.
    CString m_strUserDataDir;
    // Replaces the product text of a printed page's header when not empty.
    CString m_strProductName;
    int m_windowRect[4] = {-1, -1, -1, -1};

private:
    std::vector<std::unique_ptr<CSTRReportDataItem>> m_pages;
};

// What an owner fills: every operation forwards to the report.
class CSTRReportData : public CObject
{
public:
    CSTRReportData() = default;

    void AddPage(int pageId);
    void SetPageDimention(int page, int columns, int rows);
    void AddColumnIDName(int page, int column, int id, const CString& name);
    // A null format list empties the column's list; otherwise its bytes are
    // appended.
    void SetColumnHeader(int page, int column, const CString& header, int filterable, const CString& tip,
                         int hideable, const CByteArray* formats);
    void SetCellData(int page, int column, int row, const CCellValue& value, ValueType type);
    // The text argument is not stored.
    void SetCellProperty(int page, int column, int row, CellType type, int hasLink, Operation op,
                         const CString& text, Units unit, int bitFracLen);
    void SetCellPropertyDirect(int page, int column, int row, const CCellData& cell);
    void SetReportItemCellIndex(int page, int column, int row, int linkPage, int linkColumn, int linkRow);
    // Nothing for a null or empty name list (the cursor choice is still
    // taken).
    void DefinePagesId(const CStringArray* names, const CByteArray* ids);
    void DefineCursor(const CStringArray* names, const CByteArray* ids, int selected);
    int GetSelectedCursor() const { return m_items.m_nSelectedCursor; }
    int GetPageId(int page) const;
    CString GetPageCaption(int page) const;
    int GetSearchObjectNum() const { return m_items.m_nSearchObjectNum; }
    int GetSearchSelectedPage() const { return m_items.m_nSearchSelectedPage; }
    int GetSelectedRowIndex() const { return m_items.m_nSelectedRowIndex; }
    const std::vector<std::unique_ptr<CCellData>>& GetSearchSelectedRow() const
    {
        return m_items.m_searchSelectedRow;
    }
    void SetPathNameCfgFile(const CString& path) { m_items.m_strCfgPath = path; }
    void SetUserDataDir(const CString& folder) { m_items.m_strUserDataDir = folder; }
    const CString& GetUserDataDir() const { return m_items.m_strUserDataDir; }
    void SetProductName(const CString& name) { m_items.m_strProductName = name; }
    // Stores the rectangle (0, 0, b, a).
    void SetRPTWindowSize(int a, int b);
    // Does nothing: the outputs are left as they were.
    void GetCellData(int, int, int, ValueType&, CCellValue&) const {}
    // Deletes every page and the search-row copies and empties the page-id
    // and cursor lists; the paths, product name and cursor choice stay.
    void EmptySTRData();

    CSTRReportItems& GetReportData() { return m_items; }
    const CSTRReportItems& GetReportData() const { return m_items; }

private:
    CCellData* cell(int page, int column, int row) const { return m_items.GetCell(page, column, row); }

    CSTRReportItems m_items;
};
