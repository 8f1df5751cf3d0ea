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
    // Whether row grouping shows the row (all rows until grouping exists).
    bool IsRowShown(int row) const;
    // Stores the id and takes the header of the id from the report's list.
    void SetPageID(int id);
    int GetPageID() const { return m_nPageId; }
    void SetHeader(const CString& header) { m_strHeader = header; }
    const CString& GetHeader() const { return m_strHeader; }
    void SetParent(CSTRReportItems* parent) { m_pParent = parent; }
    CSTRReportItems* GetParent() const { return m_pParent; }

private:
    BYTE m_nPageId = 0;
    CSTRReportItems* m_pParent = nullptr;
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
    // Deletes every page and empties the page-id and cursor lists.
    void EmptySTRData();

    CSTRReportItems& GetReportData() { return m_items; }
    const CSTRReportItems& GetReportData() const { return m_items; }

private:
    CCellData* cell(int page, int column, int row) const { return m_items.GetCell(page, column, row); }

    CSTRReportItems m_items;
};
