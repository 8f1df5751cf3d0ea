/*
 * Holds a report as a tree of pages, columns and cells, each level owning the next and each child
 * pointing back to its parent. Owners fill it through CSTRReportData, which addresses everything
 * by position and ignores positions that do not exist. Page names have to be defined before pages
 * are added, and a page needs its dimensions before headers, cells or links can be set. Row
 * filters and row visibility are kept apart: the first lie in the cells, the second in flags of
 * the page.
 */
#include "statreport/ReportData.h"

// --- columns ----------------------------------------------------------------------------------------

CColumnData::~CColumnData() = default;

// Takes ownership, so the cell must come from new and not be null. The parent set here is what
// lets the cell find its links and its display format.
void CColumnData::AddCell(CCellData* cell)
{
    cell->SetParent(this);
    m_cells.emplace_back(cell);
}

CCellData* CColumnData::GetCell(int row) const
{
    if (row < 0 || row >= GetCellCount())
        return nullptr;
    return m_cells[static_cast<size_t>(row)].get();
}

// Ids are cut to 16 bits here and in GetIDName alike, so -1 is stored as 65535 and still found.
// When an id is added twice, the first name wins.
void CColumnData::AddIDName(int id, const CString& name)
{
    m_ids.push_back(static_cast<WORD>(id));
    m_names.push_back(name);
}

CString CColumnData::GetIDName(int id) const
{
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == static_cast<WORD>(id))
            return m_names[i];
    return CString();
}

// --- pages ------------------------------------------------------------------------------------------

CSTRReportDataItem::~CSTRReportDataItem() = default;

// Takes ownership, as AddCell does; the page pointer is the next step on a cell's way up to the
// report.
void CSTRReportDataItem::AddColumnItem(CColumnData* column)
{
    column->m_pParent = this;
    m_columns.emplace_back(column);
}

CColumnData* CSTRReportDataItem::GetCloumnItem(int column) const
{
    if (column < 0 || column >= GetColsCount())
        return nullptr;
    return m_columns[static_cast<size_t>(column)].get();
}

// The first column speaks for the page, so the columns are expected to be of equal length.
// RowPasses rejects a row that a shorter column lacks.
int CSTRReportDataItem::GetRowsCount() const
{
    return m_columns.empty() ? 0 : m_columns.front()->GetCellCount();
}

bool CSTRReportDataItem::IsRowShown(int row) const
{
    if (row < 0 || row >= GetRowsCount())
        return false;
    // Rows beyond the flags (a page not yet shown) count as shown.
    return static_cast<size_t>(row) >= m_rowShown.size() || m_rowShown[static_cast<size_t>(row)] != 0;
}

void CSTRReportDataItem::SetRowShown(int row, bool shown)
{
    if (row < 0 || row >= GetRowsCount())
        return;
    // The flags are created when first needed, with 1 for the rows not yet set: hiding row 2 of
    // five gives 1, 1, 0, 1, 1.
    if (m_rowShown.size() < static_cast<size_t>(GetRowsCount()))
        m_rowShown.resize(static_cast<size_t>(GetRowsCount()), 1);
    m_rowShown[static_cast<size_t>(row)] = shown ? 1 : 0;
}

// Columns the user has hidden are tested too, so their filters still apply. Whether the row itself
// is shown is not considered here.
bool CSTRReportDataItem::RowPasses(int row) const
{
    if (row < 0 || row >= GetRowsCount())
        return false;
    for (const auto& column : m_columns) {
        const CCellData* cell = column->GetCell(row);
        if (!cell || !cell->GetFilterPass())
            return false;
    }
    return true;
}

int CSTRReportDataItem::GetShowRowsCount() const
{
    const int rows = GetRowsCount();
    int shown = 0;
    // The last position is left out of the count: ten rows that all pass and are shown give 9, and
    // a page of one row gives 0.
    for (int position = 0; position + 1 < rows; ++position) {
        // m_rowOrder turns a display position into a row number; positions it does not cover stand
        // for themselves.
        const int row = position < static_cast<int>(m_rowOrder.size()) ? m_rowOrder[static_cast<size_t>(position)]
                                                                        : position;
        if (RowPasses(row) && IsRowShown(row))
            ++shown;
    }
    return shown;
}

int CSTRReportDataItem::GetShowColsCount() const
{
    int shown = 0;
    for (const auto& column : m_columns)
        shown += column->m_nVisible ? 1 : 0;
    return shown;
}

// Frees the cells with their columns, so pointers obtained from GetCell are invalid afterwards.
// Page id, header and parent remain.
void CSTRReportDataItem::DeleteAll()
{
    m_columns.clear();
    m_rowOrder.clear();
    m_colWidths.clear();
    m_charWidths.clear();
    m_rowShown.clear();
}

// The columns behind it move down by one, while links keep the column numbers they were given.
void CSTRReportDataItem::DeleteColumnItem(int column)
{
    if (column >= 0 && column < GetColsCount())
        m_columns.erase(m_columns.begin() + column);
}

// The header is looked up only now, so names defined later do not reach this page. Without a
// parent the header stays as it was.
void CSTRReportDataItem::SetPageID(int id)
{
    m_nPageId = static_cast<BYTE>(id);
    if (m_pParent)
        m_strHeader = m_pParent->GetPageName(id);
}

// --- the report -------------------------------------------------------------------------------------

CSTRReportItems::~CSTRReportItems() = default;

// Takes the position in the report, not the page id.
CSTRReportDataItem* CSTRReportItems::GetPage(int page) const
{
    if (page < 0 || page >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(page)].get();
}

CSTRReportDataItem* CSTRReportItems::AddPage(int id)
{
    auto page = std::make_unique<CSTRReportDataItem>();
    // The parent has to be set before the id, because SetPageID asks it for the page name.
    page->SetParent(this);
    page->SetPageID(id);
    m_pages.push_back(std::move(page));
    // The pointer stays valid while more pages are added, since the vector moves only the owning
    // pointers; RemovePages ends its life.
    return m_pages.back().get();
}

CCellData* CSTRReportItems::GetCell(int page, int column, int row) const
{
    const CSTRReportDataItem* item = GetPage(page);
    const CColumnData* col = item ? item->GetCloumnItem(column) : nullptr;
    return col ? col->GetCell(row) : nullptr;
}

// Walks names and ids in step up to the shorter list. The first match counts, and an unknown id
// gives an empty name.
CString CSTRReportItems::GetPageName(int id) const
{
    for (INT_PTR i = 0; i < m_pageIds.GetSize() && i < m_pageNames.GetSize(); ++i)
        if (m_pageIds[i] == static_cast<BYTE>(id))
            return m_pageNames[i];
    return CString();
}

void CSTRReportItems::RemovePages()
{
    m_pages.clear();
}

// --- what owners call -------------------------------------------------------------------------------

void CSTRReportData::AddPage(int pageId)
{
    m_items.AddPage(pageId);
}

// Adds to the columns already there: calling it twice with 3 columns leaves 6. The new cells have
// the defaults of CCellData, an integer of -1.
void CSTRReportData::SetPageDimention(int page, int columns, int rows)
{
    CSTRReportDataItem* item = m_items.GetPage(page);
    if (!item)
        return;
    for (int c = 0; c < columns; ++c) {
        auto* column = new CColumnData;
        for (int r = 0; r < rows; ++r)
            column->AddCell(new CCellData);
        item->AddColumnItem(column);
    }
}

void CSTRReportData::AddColumnIDName(int page, int column, int id, const CString& name)
{
    CSTRReportDataItem* item = m_items.GetPage(page);
    if (CColumnData* col = item ? item->GetCloumnItem(column) : nullptr)
        col->AddIDName(id, name);
}

void CSTRReportData::SetColumnHeader(int page, int column, const CString& header, int filterable,
                                     const CString& tip, int hideable, const CByteArray* formats)
{
    CSTRReportDataItem* item = m_items.GetPage(page);
    CColumnData* col = item ? item->GetCloumnItem(column) : nullptr;
    if (!col)
        return;
    col->m_strHeader = header;
    col->m_nFilterable = filterable;
    col->m_strTip = tip;
    col->m_nHideable = hideable;
    // No formats clears the list; formats given are appended to those it already has.
    if (!formats)
        col->m_allowedFormats.RemoveAll();
    else
        for (INT_PTR i = 0; i < formats->GetSize(); ++i)
            col->m_allowedFormats.Add((*formats)[i]);
}

void CSTRReportData::SetCellData(int page, int column, int row, const CCellValue& value, ValueType type)
{
    if (CCellData* target = cell(page, column, row)) {
        // The type goes first because the cell's SetCellData uses it to choose which part of the
        // value to store.
        target->SetCellValType(type);
        target->SetCellData(value);
    }
}

// Value and value type are untouched, so this may come before or after SetCellData.
void CSTRReportData::SetCellProperty(int page, int column, int row, CellType type, int hasLink, Operation op,
                                     const CString&, Units unit, int bitFracLen)
{
    if (CCellData* target = cell(page, column, row)) {
        target->SetCellType(type);
        target->SetCellHasLink(hasLink);
        target->SetCellOperation(op);
        target->SetCellUnit(unit);
        target->SetBitFracLen(bitFracLen);
    }
}

// The target keeps its own links and its place in the column; the source's cached result and dirty
// flag come along.
void CSTRReportData::SetCellPropertyDirect(int page, int column, int row, const CCellData& source)
{
    if (CCellData* target = cell(page, column, row))
        *target = source;
}

// The linked cell need not exist yet, as it is looked up on evaluation. The order of calls matters
// for percentages, which use the first and the last link.
void CSTRReportData::SetReportItemCellIndex(int page, int column, int row, int linkPage, int linkColumn, int linkRow)
{
    if (CCellData* target = cell(page, column, row))
        target->AddCellIndexs(new CCellIndex(linkColumn, linkRow, linkPage));
}

// Appends in pairs, so three names with two ids define two pages. Has to run before AddPage for
// the pages to get their captions.
void CSTRReportData::DefinePagesId(const CStringArray* names, const CByteArray* ids)
{
    if (!names || names->IsEmpty() || !ids)
        return;
    for (INT_PTR i = 0; i < names->GetSize() && i < ids->GetSize(); ++i) {
        m_items.m_pageNames.Add((*names)[i]);
        m_items.m_pageIds.Add((*ids)[i]);
    }
}

void CSTRReportData::DefineCursor(const CStringArray* names, const CByteArray* ids, int selected)
{
    // Taken over even when no cursor lists are given; LoadCfgData may replace it later with the
    // stored choice.
    m_items.m_nSelectedCursor = selected;
    if (!names || names->IsEmpty() || !ids)
        return;
    for (INT_PTR i = 0; i < names->GetSize() && i < ids->GetSize(); ++i) {
        m_items.m_cursorNames.Add((*names)[i]);
        m_items.m_cursorIds.Add((*ids)[i]);
    }
}

int CSTRReportData::GetPageId(int page) const
{
    const CSTRReportDataItem* item = m_items.GetPage(page);
    return item ? item->GetPageID() : -1;
}

CString CSTRReportData::GetPageCaption(int page) const
{
    const CSTRReportDataItem* item = m_items.GetPage(page);
    return item ? item->GetHeader() : CString();
}

// The second argument goes before the first: 600 and 800 give 0, 0, 800, 600.
void CSTRReportData::SetRPTWindowSize(int a, int b)
{
    m_items.m_windowRect[0] = 0;
    m_items.m_windowRect[1] = 0;
    m_items.m_windowRect[2] = b;
    m_items.m_windowRect[3] = a;
}

// Names and ids must go along with the pages, because DefinePagesId and DefineCursor append and
// would otherwise leave the old entries in front. The selected cursor and the window rectangle are
// kept.
void CSTRReportData::EmptySTRData()
{
    m_items.RemovePages();
    m_items.m_searchSelectedRow.clear();
    m_items.m_pageNames.RemoveAll();
    m_items.m_pageIds.RemoveAll();
    m_items.m_cursorNames.RemoveAll();
    m_items.m_cursorIds.RemoveAll();
}
