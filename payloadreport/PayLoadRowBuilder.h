// CPayLoadRowBuilder: the payloads of a report laid out as numbered display
// rows, and the conversions between rows and payload bytes.
//
// Rows, numbered from 0 over the whole report, group by group (in the
// engine's current order): H header lines; then the group's payloads in
// runs. A run begins at the group's first payload and at every payload
// whose first sub-parameter value differs from that of the last earlier
// payload of the group that had sub-parameter values (a payload without
// any joins the current run). A run whose first payload has sub-parameter
// values begins with a sub-header row. Then the data rows of W bytes:
// - separate layout: every payload begins a new row;
// - continuous layout: the bytes of a run's payloads run on end to end, so
//   a payload may begin and end in the middle of a row.
//
// The layout is computed in one walk over the payloads (Setup decides when)
// and kept per layout: one width per row (W + 1 for a header or sub-header
// row, else its byte count), the first row of every group and of every run
// (so a row is found by two binary searches, whatever the report's size),
// and each payload's layout fields (1-based, CDataPayLoadInfo).
#pragma once

#include "payloadreport/TallyraSetting.h"

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTallyraDoc;
class CDataReportEngine;
class CDataPayLoadInfo;
class CDataPayLoadRpt;
class CPayLoadStatItem;
class CPayLoadStatRequest;

// A place in the rows: row and column of a start and an end, and a status.
class CPayLoadPosition : public CObject
{
public:
    enum Status : int
    {
        statusFound = 0,
        statusNotFound = 1,
        statusCancelled = 2
    };
    CPayLoadPosition() = default;
    CPayLoadPosition(const CPayLoadPosition& o) : CObject() { *this = o; }
    CPayLoadPosition& operator=(const CPayLoadPosition& o)
    {
        m_nRow = o.m_nRow, m_nCol = o.m_nCol, m_nEndRow = o.m_nEndRow, m_nEndCol = o.m_nEndCol;
        m_nStatus = o.m_nStatus;
        return *this;
    }
    int m_nRow = 0;
    int m_nCol = 0;
    int m_nEndRow = 0;
    int m_nEndCol = 0;
    int m_nStatus = statusCancelled;
};

// One item of a window of rows.
class CPayLoadDrawItem : public CObject
{
public:
    enum Kind : int
    {
        kindHeader = 1,     // header lines of a group
        kindSubHeader = 2,  // the sub-header row of a run
        kindPayLoad = 3,    // payload bytes
        kindNoData = 4      // FetchRowAt found nothing
    };

    CPayLoadDrawItem() = default;
    CPayLoadDrawItem(const CPayLoadDrawItem& other) : CObject() { *this = other; }
    CPayLoadDrawItem& operator=(const CPayLoadDrawItem& other);

    int m_nKind = 0;
    std::unique_ptr<BYTE[]> m_pBytes;  // the shown bytes (kind 3)
    int m_nCount = 0;                  // bytes shown (kind 3); first header line (kind 1)
    int m_nLength = 0;                 // payload length (kind 3); last header line (kind 1)
    int m_nOffset = 0;                 // offset of the first shown byte in its payload
    CDWordArray m_paramIDs;            // the group's parameter values
    CDWordArray m_subParamIDs;         // the payload's sub-parameter values (kinds 2, 3)
    int m_nPayLoadNumber = 0;          // 1-based over the whole report (kind 3)
    ULONGLONG m_nStreamOffset = 0;     // offset of the first shown byte in its group's bytes
    int m_nFirstRow = 0;               // the group's first row (group-header list)
    int m_x = 0, m_y = 0, m_endX = 0, m_endY = 0;  // placed by the view
};

using CPayLoadDrawItemList = std::vector<std::unique_ptr<CPayLoadDrawItem>>;

// A selection of rows and the bytes it covers.
struct SPayLoadSelection
{
    int m_nStartRow = 0;
    int m_nStartCol = 0;
    int m_nEndRow = 0;  // inclusive
    int m_nEndCol = 0;  // inclusive
    ULONGLONG m_nByteCount = 0;
    std::unique_ptr<BYTE[]> m_pBytes;
};

class CPayLoadSearchRequest;
class IPayLoadSearchProgress;

class CPayLoadRowBuilder
{
public:
    enum ListKind : int
    {
        listPage = 0,
        listScratch = 1
    };

    CPayLoadRowBuilder();
    ~CPayLoadRowBuilder();
    CPayLoadRowBuilder(const CPayLoadRowBuilder&) = delete;
    CPayLoadRowBuilder& operator=(const CPayLoadRowBuilder&) = delete;

    // Keeps the document and its engine.
    void Attach(CTallyraDoc* doc);
    CTallyraDoc* GetDocument() const { return m_pDoc; }

    // Takes the settings and the header line count; regroups the engine when
    // the shown parameters changed, and lays the rows out again when
    // anything they depend on changed.
    void Setup(const CTallyraSetting& settings, int headerLines);

    // The row count of a layout (0 when it has none, or nothing is attached);
    // *lastColumn gets the width of its last row minus 1 (0 without rows).
    int CountRows(BOOL continuous, int* lastColumn = nullptr);
    // The width of a row of the current layout (W + 1 for header and
    // sub-header rows); 0 outside the rows.
    int GetRowWidth(int row) const;
    // Items the text export counts as its progress.
    int GetItemCount() const { return m_nItemCount; }

    int GetBytesPerRow() const { return m_nBytesPerRow; }
    int GetHeaderLines() const { return m_nHeaderLines; }
    BOOL IsContinuous() const { return m_bContinuous; }
    const CTallyraSetting& GetSetting() const { return m_setting; }

    // Fills the page or scratch list with the items of count rows from
    // firstRow.
    void LoadRows(int firstRow, int count, ListKind which = listPage);
    const CPayLoadDrawItemList& GetPageItems() const { return m_pageItems; }
    const CPayLoadDrawItemList& GetScratchItems() const { return m_scratchItems; }
    int GetLoadedRowCount() const { return m_nLoadedRows; }
    // One kind 1 item per group, with the group's first row.
    const CPayLoadDrawItemList& GetGroupHeaders() const { return m_groupHeaders; }

    // The bytes between the selection's ends, both included (ends on header
    // and sub-header rows move to the nearest data byte inward). FALSE when
    // no byte lies between them. With countOnly only the count is set.
    BOOL RowsToSelection(SPayLoadSelection& selection, BOOL countOnly);
    // The data item holding the byte at the start (forward) or the end
    // (backward) of range, its offset advanced to that byte; the item's kind
    // is returned (4 when there is none).
    int FetchRowAt(const CPayLoadPosition& range, BOOL forward, CPayLoadDrawItem& item);

    // --- statistics (PayLoadStatistics.cpp) ----------------------------------
    // Appends one item per distinct combination to the request's items.
    void CollectStatistics(CPayLoadStatRequest& request);
    // The rows of the item's count-th occurrence (row -1 when there is none).
    std::unique_ptr<CPayLoadPosition> LocateStatItem(CPayLoadStatItem& item, const CPayLoadStatRequest& request,
                                                     BOOL compareSize);

    // --- pattern search (PayLoadSearch.cpp) ------------------------------
    // Searches the request's pattern from its position in its direction:
    // status found with the hit's first and last byte, not found (row -1),
    // or cancelled (row -1) when progress said to stop.
    std::unique_ptr<CPayLoadPosition> Search(const CPayLoadSearchRequest& request,
                                             IPayLoadSearchProgress* progress = nullptr);
    // The bytes [from, to) of the report's payload stream.
    std::vector<BYTE> StreamBytes(ULONGLONG from, ULONGLONG to);
    ULONGLONG StreamLength() const { return m_globalOffsets.empty() ? 0 : m_globalOffsets.back(); }

private:
    // The row and column of a byte of the stream in the current layout.
    void StreamPlace(ULONGLONG at, int& row, int& column) const;
    struct SGroupIndex
    {
        int firstRow = 0;
        int payLoadBase = 0;  // global index of its first payload
        int runBegin = 0;
        int runEnd = 0;
    };
    struct SRunIndex
    {
        int group = 0;
        int firstPayLoad = 0;  // index within the group
        int endPayLoad = 0;
        int firstRow = 0;      // the sub-header row, or the first data row
        int dataFirstRow = 0;
        int dataRows = 0;
        bool subHeader = false;
        ULONGLONG streamStart = 0;  // offset of its first byte in the group's bytes
        ULONGLONG bytes = 0;
    };
    struct SLayout
    {
        bool valid = false;
        int rowCount = 0;
        int itemCount = 0;
        std::vector<std::uint16_t> widths;
        std::vector<SGroupIndex> groups;
        std::vector<SRunIndex> runs;
    };
    // What a row is.
    struct SRowPlace
    {
        enum What
        {
            none,
            header,
            subHeader,
            data
        } what = none;
        int group = 0;
        int run = 0;
        int payLoad = 0;   // index within the group (data and sub-header rows)
        int line = 0;      // header line
        int dataRow = 0;   // rows of the payload that begin with its own bytes, before this one
        int leading = 0;   // bytes of the payload in the row before (continuous)
    };
    // A byte of the report.
    struct SBytePlace
    {
        int global = -1;  // payload index over the report
        int offset = 0;   // in the payload
    };

    void Invalidate();
    void ComputeLayout(SLayout& layout, bool continuous);
    void BuildGroupHeaders();
    const SLayout& Current() const { return m_layouts[m_bContinuous ? 1 : 0]; }
    CDataPayLoadRpt* Group(int g) const;
    int GroupCount() const;
    SRowPlace Locate(int row) const;
    // The payload of run holding byte b of the run's data (continuous).
    int PayLoadAtRunByte(const SRunIndex& run, ULONGLONG b) const;
    // The byte at (row, column) of a data row, the column kept inside the row.
    SBytePlace LocateByte(int row, int column) const;
    void AddDataItems(CPayLoadDrawItemList& list, int runIndex, int fromDataRow, int rows);
    void AddPayLoadItem(CPayLoadDrawItemList& list, int group, int payLoad, int from, int count);
    bool IsDataRow(int row) const;

    CTallyraDoc* m_pDoc = nullptr;
    CDataReportEngine* m_pEngine = nullptr;
    CTallyraSetting m_setting;
    bool m_bSetUp = false;
    int m_nHeaderLines = 1;
    int m_nBytesPerRow = 15;
    int m_nDataFormat = 0;
    BOOL m_bContinuous = FALSE;
    int m_nItemCount = 0;
    SLayout m_layouts[2];
    // Over the whole report, in order: each payload's record and the offset
    // of its first byte among all payload bytes.
    std::vector<CDataPayLoadInfo*> m_payLoads;
    std::vector<ULONGLONG> m_globalOffsets;
    CPayLoadDrawItemList m_pageItems;
    CPayLoadDrawItemList m_groupHeaders;
    CPayLoadDrawItemList m_scratchItems;
    int m_nLoadedRows = 0;
};
