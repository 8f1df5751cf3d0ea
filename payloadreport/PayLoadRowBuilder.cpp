/*
 * Turns grouped payload records into numbered display rows and maps rows back to bytes. A group
 * gives its header lines, then runs of payloads, where a run may open with a sub-header row before
 * its data rows. Two layouts are kept: one starts every payload on a new row, the other lets the
 * payloads of a run flow on without a break, and m_bContinuous picks the current one. Attach comes
 * first, then Setup, which regroups the engine's data when needed and lays out the rows. Locate
 * finds a row's group, run and payload by binary search, and loading, selecting and stepping build
 * on it.
 */
#include "payloadreport/PayLoadRowBuilder.h"

#include "payloadreport/DataReportEngine.h"
#include "payloadreport/PayLoadRecords.h"
#include "payloadreport/TallyraDoc.h"

#include <algorithm>
#include <cstring>
#include <new>

// Makes a deep copy, so both items own separate byte buffers. FetchRowAt relies on this when it
// hands out a copy of a scratch item and then trims it.
CPayLoadDrawItem& CPayLoadDrawItem::operator=(const CPayLoadDrawItem& o)
{
    // Without this test, self-assignment would free the bytes at the reset below before they could
    // be copied.
    if (this == &o)
        return *this;
    m_nKind = o.m_nKind;
    m_nCount = o.m_nCount;
    m_nLength = o.m_nLength;
    m_nOffset = o.m_nOffset;
    m_pBytes.reset();
    // The kind matters here: in header items m_nCount holds a line number, not a buffer size, so
    // it must not drive an allocation.
    if (o.m_pBytes && m_nKind == kindPayLoad && m_nCount > 0) {
        m_pBytes = std::make_unique<BYTE[]>(static_cast<size_t>(m_nCount));
        std::memcpy(m_pBytes.get(), o.m_pBytes.get(), static_cast<size_t>(m_nCount));
    }
    m_paramIDs.Copy(o.m_paramIDs);
    m_subParamIDs.Copy(o.m_subParamIDs);
    m_nPayLoadNumber = o.m_nPayLoadNumber;
    m_nStreamOffset = o.m_nStreamOffset;
    m_nFirstRow = o.m_nFirstRow;
    m_x = o.m_x;
    m_y = o.m_y;
    m_endX = o.m_endX;
    m_endY = o.m_endY;
    return *this;
}

CPayLoadRowBuilder::CPayLoadRowBuilder() = default;
CPayLoadRowBuilder::~CPayLoadRowBuilder() = default;

// Clearing m_bSetUp and the stored flags makes the next Setup regroup, whatever flags it gets. A
// null doc leaves no engine, and the row queries then see zero groups.
void CPayLoadRowBuilder::Attach(CTallyraDoc* doc)
{
    m_pDoc = doc;
    m_pEngine = doc ? doc->GetDataReportEnginePtr() : nullptr;
    m_bSetUp = false;
    m_setting.m_paramFlags.RemoveAll();
    Invalidate();
}

// Drops both layouts and everything derived from them. m_payLoads holds plain pointers to the
// engine's records, so this has to run whenever the grouping changes.
void CPayLoadRowBuilder::Invalidate()
{
    for (SLayout& layout : m_layouts)
        layout = SLayout();
    m_payLoads.clear();
    m_globalOffsets.clear();
    m_groupHeaders.clear();
    m_pageItems.clear();
    m_scratchItems.clear();
    m_nLoadedRows = 0;
}

CDataPayLoadRpt* CPayLoadRowBuilder::Group(int g) const
{
    return m_pEngine ? m_pEngine->GetDataPayLoadTable()->GetAt(g) : nullptr;
}

int CPayLoadRowBuilder::GroupCount() const
{
    return m_pEngine ? static_cast<int>(m_pEngine->GetDataPayLoadTable()->GetSize()) : 0;
}

// Brings grouping, parameters and the current layout up to date, doing just the work the changed
// settings call for. Switching between the two views alone discards nothing, so a layout that was
// computed earlier is reused.
void CPayLoadRowBuilder::Setup(const CTallyraSetting& settings, int headerLines)
{
    const CByteArray& flags = settings.m_paramFlags;
    // An empty flag list on either side counts as a change, so the element loop below runs only
    // for two lists of equal, non-zero size.
    bool regroup = flags.IsEmpty() || m_setting.m_paramFlags.IsEmpty() ||
                   flags.GetSize() != m_setting.m_paramFlags.GetSize() || !m_bSetUp;
    for (INT_PTR i = 0; !regroup && i < flags.GetSize(); ++i)
        regroup = flags[i] != m_setting.m_paramFlags[i];
    const int width = settings.GetCurrentBytesPerRow();
    // Both layouts depend on these values. The view mode is left out on purpose, since it merely
    // selects between the layouts.
    const bool changed = regroup || headerLines != m_nHeaderLines || settings.m_nDataFormat != m_nDataFormat ||
                         width != m_nBytesPerRow;
    if (regroup && m_pEngine)
        m_pEngine->Regroup(flags);
    // This follows Regroup and precedes ComputeLayout, so that record pointers and offsets taken
    // from the former grouping are gone before new ones are gathered.
    if (changed)
        Invalidate();

    m_nHeaderLines = std::max(headerLines, 0);
    m_nDataFormat = settings.m_nDataFormat;
    // The width is a divisor throughout, and row widths are stored in 16 bits with W + 1 used for
    // header rows. The limits must therefore stay above zero and leave room for that extra one.
    m_nBytesPerRow = std::clamp(width, CTallyraSetting::kMinBytesPerRow, CTallyraSetting::kMaxBytesPerRow);
    m_bContinuous = settings.m_bContinuousView ? TRUE : FALSE;
    m_setting = settings;
    m_bSetUp = true;

    // m_bContinuous has to be set by now, because BuildGroupHeaders reads the current layout and
    // not the one passed to ComputeLayout.
    SLayout& layout = m_layouts[m_bContinuous ? 1 : 0];
    if (!layout.valid)
        ComputeLayout(layout, m_bContinuous);
    else
        // The records carry both layouts' fields; only the group headers'
        // rows differ.
        BuildGroupHeaders();
    m_nItemCount = layout.itemCount;
}

// Walks the groups once, numbering rows from 0 and adding one widths entry per row. It also
// rebuilds m_payLoads and m_globalOffsets, whose contents come out the same for both views, so
// computing one layout leaves the other usable. Row and column fields are written into the
// engine's records as a side effect.
void CPayLoadRowBuilder::ComputeLayout(SLayout& layout, bool continuous)
{
    layout = SLayout();
    const int W = m_nBytesPerRow;
    const int H = m_nHeaderLines;
    const int groups = GroupCount();
    m_payLoads.clear();
    m_globalOffsets.clear();
    layout.groups.reserve(static_cast<size_t>(groups));
    const size_t payLoadCount = m_pEngine ? static_cast<size_t>(m_pEngine->GetPayLoadCount()) : 0;
    m_payLoads.reserve(payLoadCount);
    m_globalOffsets.reserve(payLoadCount + 1);
    layout.widths.reserve(payLoadCount * 2 + static_cast<size_t>(groups) * static_cast<size_t>(H + 1));
    long long rows = 0;
    ULONGLONG globalOffset = 0;
    int items = 0;

    // Must add as many entries as rowsOf counts for the same bytes, or widths and row numbers
    // drift apart. With W = 16, 40 bytes give 16, 16, 8 and rowsOf gives 55 / 16 = 3. 32 bytes
    // give two full rows, and 0 bytes give no row at all.
    auto pushWidths = [&](ULONGLONG bytes) {
        while (bytes > static_cast<ULONGLONG>(W)) {
            layout.widths.push_back(static_cast<std::uint16_t>(W));
            bytes -= static_cast<ULONGLONG>(W);
        }
        if (bytes)
            layout.widths.push_back(static_cast<std::uint16_t>(bytes));
    };
    auto rowsOf = [W](ULONGLONG bytes) { return static_cast<long long>((bytes + W - 1) / W); };

    for (int g = 0; g < groups; ++g) {
        const CDataPayLoadRpt* group = Group(g);
        SGroupIndex gi;
        // Taken before the header lines are added, so a group's first row is its first header line
        // when there are any.
        gi.firstRow = static_cast<int>(rows);
        gi.payLoadBase = static_cast<int>(m_payLoads.size());
        gi.runBegin = static_cast<int>(layout.runs.size());
        rows += H;
        // W + 1 is wider than a data row can be. These entries keep widths indexable by row number
        // across header lines.
        layout.widths.insert(layout.widths.end(), static_cast<size_t>(H), static_cast<std::uint16_t>(W + 1));
        items += H;

        const int count = group->GetPayLoadCount();
        const CPayLoadArray& records = group->GetPayLoads();
        bool seenSub = false;
        DWORD lastFirstId = 0;
        ULONGLONG groupOffset = 0;
        SRunIndex run;
        bool open = false;
        // Fixes the number of data rows as the distance from the run's first data row to the
        // current row count. The rows of the run must have been added to rows before this is
        // called.
        auto closeRun = [&] {
            if (!open)
                return;
            run.dataRows = static_cast<int>(rows - run.dataFirstRow);
            layout.runs.push_back(run);
            open = false;
        };
        CDataPayLoadInfo* const* recordAt = records.GetData();
        for (int p = 0; p < count; ++p) {
            CDataPayLoadInfo* record = recordAt[p];
            // The records lie scattered in memory: ask for the ones ahead
            // while this one is laid out.
            if (p + 8 < count)
                __builtin_prefetch(recordAt[p + 8], 1);
            const bool hasSub = record->GetSubParamCount() > 0;
            const DWORD firstId = hasSub ? record->GetSubParamIDs()[0] : 0;
            // A run starts at the group's first payload and wherever the first sub-parameter ID
            // changes. Payloads without sub-parameters stay in the open run and do not reset the
            // last ID: first IDs 5, none, 5, 7 give two runs, the first holding three payloads.
            const bool begins = p == 0 || (hasSub && (!seenSub || firstId != lastFirstId));
            if (hasSub) {
                seenSub = true;
                lastFirstId = firstId;
            }
            if (begins) {
                // In the continuous view a run's rows are known only when its last payload has
                // been added, so they are counted here. In the separate view they were added
                // payload by payload.
                if (continuous && open)
                    rows += rowsOf(run.bytes), pushWidths(run.bytes);
                closeRun();
                run = SRunIndex();
                run.group = g;
                run.firstPayLoad = p;
                run.endPayLoad = p;
                run.firstRow = static_cast<int>(rows);
                run.subHeader = hasSub;
                // Offset of the run within its group's byte stream. PayLoadAtRunByte adds it to
                // turn a run position into a global one.
                run.streamStart = groupOffset;
                if (hasSub) {
                    rows += 1;
                    layout.widths.push_back(static_cast<std::uint16_t>(W + 1));
                    // In the continuous view a sub-header counts as one item per run. The separate
                    // view counts one extra item per payload that has sub-parameters, further
                    // down.
                    if (continuous)
                        ++items;
                }
                run.dataFirstRow = static_cast<int>(rows);
                open = true;
            }
            const ULONGLONG n = record->GetLength();
            if (continuous) {
                // The bytes of the record are [b, e) within the run, and the stored rows and
                // columns are 1-based. With W = 16, dataFirstRow = 3, b = 20 and n = 10, the
                // record runs from row 5, column 5 to row 5, column 14. When e is a multiple of W,
                // the last column is W rather than 0.
                const ULONGLONG b = run.bytes;
                const ULONGLONG e = b + n;
                const long long before = run.dataFirstRow;
                record->SetContFirstRow(static_cast<int>(before + static_cast<long long>(b / W) + 1));
                record->SetContFirstCol(static_cast<int>(b % W) + 1);
                record->SetContLastRow(static_cast<int>(before + rowsOf(e)));
                record->SetContLastCol(e % W ? static_cast<int>(e % W) : W);
            } else {
                // Stored 1-based, so the searches in Locate and AddDataItems subtract 1. An empty
                // payload adds no row and ends up with a last row one below its first.
                record->SetSepFirstRow(static_cast<int>(rows + 1));
                rows += rowsOf(n);
                pushWidths(n);
                record->SetSepLastRow(static_cast<int>(rows));
                if (hasSub)
                    ++items;
            }
            ++items;
            run.bytes += n;
            run.endPayLoad = p + 1;
            m_payLoads.push_back(record);
            m_globalOffsets.push_back(globalOffset);
            globalOffset += n;
            groupOffset += n;
        }
        // The last run of the group has no successor to trigger its closing, so the same two steps
        // are repeated here, in the same order.
        if (continuous && open)
            rows += rowsOf(run.bytes), pushWidths(run.bytes);
        closeRun();
        gi.runEnd = static_cast<int>(layout.runs.size());
        layout.groups.push_back(gi);
    }
    // One closing entry holds the total byte count, so the list is one longer than m_payLoads.
    m_globalOffsets.push_back(globalOffset);
    layout.rowCount = static_cast<int>(std::min<long long>(rows, 0x7FFFFFFF));
    layout.itemCount = items;
    layout.valid = true;
    BuildGroupHeaders();
}

// Makes one item per group spanning all its header lines: m_nCount is the first line and m_nLength
// the last, both counted from 0. It reads the current layout, so it has to be run again whenever
// the current layout changes.
void CPayLoadRowBuilder::BuildGroupHeaders()
{
    m_groupHeaders.clear();
    const SLayout& layout = Current();
    for (size_t g = 0; g < layout.groups.size(); ++g) {
        auto item = std::make_unique<CPayLoadDrawItem>();
        item->m_nKind = CPayLoadDrawItem::kindHeader;
        item->m_paramIDs.Copy(Group(static_cast<int>(g))->GetParamIDs());
        item->m_nFirstRow = layout.groups[g].firstRow;
        item->m_nCount = 0;
        item->m_nLength = m_nHeaderLines - 1;
        m_groupHeaders.push_back(std::move(item));
    }
}

// Returns the row count of either view, laying it out on demand once Setup has run. Before that
// the result is 0.
int CPayLoadRowBuilder::CountRows(BOOL continuous, int* lastColumn)
{
    SLayout& layout = m_layouts[continuous ? 1 : 0];
    if (!layout.valid && m_pEngine && m_bSetUp) {
        // Lay the other layout out without making it current.
        const BOOL current = m_bContinuous;
        // The flag is switched for the duration of the call because ComputeLayout ends by building
        // headers from the current layout. They are built again after it is restored, since first
        // rows can differ between the views.
        m_bContinuous = continuous;
        ComputeLayout(layout, continuous);
        m_bContinuous = current;
        BuildGroupHeaders();
    }
    const int rows = layout.valid ? layout.rowCount : 0;
    // The column is 0-based, hence the minus one; a last row of 8 bytes gives 7.
    if (lastColumn)
        *lastColumn = rows > 0 ? layout.widths[static_cast<size_t>(rows - 1)] - 1 : 0;
    return rows;
}

int CPayLoadRowBuilder::GetRowWidth(int row) const
{
    const SLayout& layout = Current();
    if (!layout.valid || row < 0 || row >= layout.rowCount)
        return 0;
    return layout.widths[static_cast<size_t>(row)];
}

bool CPayLoadRowBuilder::IsDataRow(int row) const
{
    return Locate(row).what == SRowPlace::data;
}

// Takes a byte position counted from the run's start and returns the payload's index within its
// group, not within the run. Empty payloads share their offset with the next one, and upper_bound
// steps past such ties: lengths 10, 0, 20 with b = 10 give the third payload, which really holds
// the byte. Expects b to be less than run.bytes.
int CPayLoadRowBuilder::PayLoadAtRunByte(const SRunIndex& run, ULONGLONG b) const
{
    const int base = Current().groups[static_cast<size_t>(run.group)].payLoadBase;
    const ULONGLONG groupStart = m_globalOffsets[static_cast<size_t>(base)];
    // The last payload of the run that starts at or before b.
    auto first = m_globalOffsets.begin() + base + run.firstPayLoad;
    auto last = m_globalOffsets.begin() + base + run.endPayLoad;
    auto it = std::upper_bound(first, last, groupStart + run.streamStart + b);
    return static_cast<int>(it - (m_globalOffsets.begin() + base)) - 1;
}

// Narrows a row down to group, then run, then payload. A row out of range, or an invalid layout,
// yields the default place.
CPayLoadRowBuilder::SRowPlace CPayLoadRowBuilder::Locate(int row) const
{
    SRowPlace place;
    const SLayout& layout = Current();
    if (!layout.valid || row < 0 || row >= layout.rowCount || layout.groups.empty())
        return place;
    // Finds the last group starting at or before the row. With first rows 0, 12 and 30, row 12
    // gives an iterator to the third group and so index 1. The first group starts at row 0, so the
    // index cannot drop below 0 here.
    auto git = std::upper_bound(layout.groups.begin(), layout.groups.end(), row,
                                [](int r, const SGroupIndex& g) { return r < g.firstRow; });
    const int g = static_cast<int>(git - layout.groups.begin()) - 1;
    const SGroupIndex& gi = layout.groups[static_cast<size_t>(g)];
    place.group = g;
    if (row < gi.firstRow + m_nHeaderLines) {
        place.what = SRowPlace::header;
        place.line = row - gi.firstRow;
        return place;
    }
    // Runs of all groups lie in one vector, so the search is kept to this group's slice. If two
    // runs start on the same row because the former has no rows, the later one wins, and that is
    // the one showing something there.
    auto rit = std::upper_bound(layout.runs.begin() + gi.runBegin, layout.runs.begin() + gi.runEnd, row,
                                [](int r, const SRunIndex& run) { return r < run.firstRow; });
    const int ri = static_cast<int>(rit - layout.runs.begin()) - 1;
    if (ri < gi.runBegin)
        return place;
    const SRunIndex& run = layout.runs[static_cast<size_t>(ri)];
    place.run = ri;
    if (run.subHeader && row == run.firstRow) {
        place.what = SRowPlace::subHeader;
        place.payLoad = run.firstPayLoad;
        return place;
    }
    const CDataPayLoadRpt* group = Group(g);
    place.what = SRowPlace::data;
    if (m_bContinuous) {
        // b is the run position of the row's first byte, and the place names the payload holding
        // that byte, even if others follow in the same row.
        const ULONGLONG b = static_cast<ULONGLONG>(row - run.dataFirstRow) * static_cast<ULONGLONG>(m_nBytesPerRow);
        const int p = PayLoadAtRunByte(run, b);
        const ULONGLONG start = m_globalOffsets[static_cast<size_t>(gi.payLoadBase + p)] -
                                m_globalOffsets[static_cast<size_t>(gi.payLoadBase)] - run.streamStart;
        const ULONGLONG length = group->GetPayLoad(p)->GetLength();
        const ULONGLONG intoRow = start % static_cast<ULONGLONG>(m_nBytesPerRow);
        // Bytes the payload puts into a row begun by an earlier one. With W = 16, a payload
        // starting at 20 has 12 leading bytes, so its own full-width rows count from byte 32 and
        // the row at b = 48 is its dataRow 1. As b lies on a row boundary at or after the start,
        // the subtraction below does not wrap.
        const ULONGLONG leading = intoRow ? std::min<ULONGLONG>(m_nBytesPerRow - intoRow, length) : 0;
        place.payLoad = p;
        place.leading = static_cast<int>(leading);
        place.dataRow = static_cast<int>((b - (start + leading)) / static_cast<ULONGLONG>(m_nBytesPerRow));
        return place;
    }
    // The last payload of the run whose first row is at or before the row.
    const CPayLoadArray& records = group->GetPayLoads();
    // Depends on first rows that never decrease within a run. An empty payload shares its first
    // row with the next one, and the search settles on the later of the two.
    auto pit = std::upper_bound(records.begin() + run.firstPayLoad, records.begin() + run.endPayLoad, row,
                                [](int r, const CDataPayLoadInfo* p) { return r < p->GetSepFirstRow() - 1; });
    const int p = static_cast<int>(pit - records.begin()) - 1;
    place.payLoad = p;
    place.dataRow = row - (records[p]->GetSepFirstRow() - 1);
    return place;
}

// Translates a row and column into a global payload index and an offset inside that payload.
// Header rows have no bytes and give the default place, while a column beyond the row is pulled to
// its nearest end.
CPayLoadRowBuilder::SBytePlace CPayLoadRowBuilder::LocateByte(int row, int column) const
{
    SBytePlace at;
    const SRowPlace place = Locate(row);
    if (place.what != SRowPlace::data)
        return at;
    const int width = GetRowWidth(row);
    column = std::clamp(column, 0, width - 1);
    const SLayout& layout = Current();
    const int base = layout.groups[static_cast<size_t>(place.group)].payLoadBase;
    if (!m_bContinuous) {
        at.global = base + place.payLoad;
        at.offset = place.dataRow * m_nBytesPerRow + column;
        return at;
    }
    // Several payloads may share the row: the one holding the column.
    const SRunIndex& run = layout.runs[static_cast<size_t>(place.run)];
    // With W = 16 and payloads of 10 and 30 bytes, row 0 column 12 is b = 12, which lies in the
    // second payload at offset 12 - 10 = 2.
    const ULONGLONG b = static_cast<ULONGLONG>(row - run.dataFirstRow) * static_cast<ULONGLONG>(m_nBytesPerRow) +
                        static_cast<ULONGLONG>(column);
    const int p = PayLoadAtRunByte(run, b);
    at.global = base + p;
    at.offset = static_cast<int>(m_globalOffsets[static_cast<size_t>(base)] + run.streamStart + b -
                                 m_globalOffsets[static_cast<size_t>(at.global)]);
    return at;
}

// Adds one item for count bytes of a payload, beginning at byte from. The payload index is
// relative to the group. m_nCount describes the piece, whereas m_nLength keeps the whole payload's
// length.
void CPayLoadRowBuilder::AddPayLoadItem(CPayLoadDrawItemList& list, int group, int payLoad, int from, int count)
{
    const CDataPayLoadRpt* rpt = Group(group);
    const CDataPayLoadInfo* record = rpt->GetPayLoad(payLoad);
    const int global = Current().groups[static_cast<size_t>(group)].payLoadBase + payLoad;
    auto item = std::make_unique<CPayLoadDrawItem>();
    item->m_nKind = CPayLoadDrawItem::kindPayLoad;
    item->m_pBytes = m_pEngine->GetDataPayLoadRecordData(record->GetOffset() + static_cast<DWORD>(from), count);
    item->m_nCount = count;
    item->m_nLength = static_cast<int>(record->GetLength());
    item->m_nOffset = from;
    item->m_paramIDs.Copy(rpt->GetParamIDs());
    item->m_subParamIDs.Copy(record->GetSubParamIDs());
    // Payload numbers start at 1 and run on across groups. The stream offset, in contrast,
    // restarts at 0 with each group.
    item->m_nPayLoadNumber = global + 1;
    item->m_nStreamOffset = m_globalOffsets[static_cast<size_t>(global)] -
                            m_globalOffsets[static_cast<size_t>(Current().groups[static_cast<size_t>(group)].payLoadBase)] +
                            static_cast<ULONGLONG>(from);
    list.push_back(std::move(item));
}

// Adds the payload pieces that cover a window of a run's data rows, counted from the run's first
// data row. The caller keeps the window inside the run and asks for at least one row.
void CPayLoadRowBuilder::AddDataItems(CPayLoadDrawItemList& list, int runIndex, int fromDataRow, int rows)
{
    const SLayout& layout = Current();
    const SRunIndex& run = layout.runs[static_cast<size_t>(runIndex)];
    const CDataPayLoadRpt* group = Group(run.group);
    const ULONGLONG W = static_cast<ULONGLONG>(m_nBytesPerRow);
    if (m_bContinuous) {
        const ULONGLONG b0 = static_cast<ULONGLONG>(fromDataRow) * W;
        // The window ends at a row's end, so a partial last row takes the
        // following payloads of the run that fit into it.
        const ULONGLONG bEnd = std::min(run.bytes, b0 + static_cast<ULONGLONG>(rows) * W);
        const ULONGLONG groupStart = m_globalOffsets[static_cast<size_t>(layout.groups[static_cast<size_t>(run.group)].payLoadBase)];
        // Starts at the payload holding the window's first byte and clips each one to [b0, bEnd).
        // With W = 16 and payloads of 10 and 30 bytes, row 0 gives pieces of 10 and 6 bytes, and
        // row 1 gives 16 bytes from offset 6 of the second. Empty payloads add nothing.
        for (int p = PayLoadAtRunByte(run, b0); p < run.endPayLoad; ++p) {
            const ULONGLONG start =
                m_globalOffsets[static_cast<size_t>(layout.groups[static_cast<size_t>(run.group)].payLoadBase + p)] -
                groupStart - run.streamStart;
            if (start >= bEnd)
                break;
            const ULONGLONG end = start + group->GetPayLoad(p)->GetLength();
            const ULONGLONG from = std::max(start, b0);
            const ULONGLONG to = std::min(end, bEnd);
            if (to > from)
                AddPayLoadItem(list, run.group, p, static_cast<int>(from - start), static_cast<int>(to - from));
        }
        return;
    }
    const CPayLoadArray& records = group->GetPayLoads();
    const int row = run.dataFirstRow + fromDataRow;
    auto pit = std::upper_bound(records.begin() + run.firstPayLoad, records.begin() + run.endPayLoad, row,
                                [](int r, const CDataPayLoadInfo* p) { return r < p->GetSepFirstRow() - 1; });
    int p = static_cast<int>(pit - records.begin()) - 1;
    // Rows of the first payload that lie above the window. The loop sets this back to 0 for the
    // payloads after it, including when an empty one is passed over.
    int skip = row - (records[p]->GetSepFirstRow() - 1);
    int left = rows;
    for (; p < run.endPayLoad && left > 0; ++p, skip = 0) {
        const ULONGLONG length = records[p]->GetLength();
        const ULONGLONG from = static_cast<ULONGLONG>(skip) * W;
        if (from >= length)
            continue;
        const ULONGLONG to = std::min(length, from + static_cast<ULONGLONG>(left) * W);
        AddPayLoadItem(list, run.group, p, static_cast<int>(from), static_cast<int>(to - from));
        // A partial last row still uses up a whole one. With W = 16, length 40, skip 1 and left 5,
        // bytes 16 to 39 are added and (24 + 15) / 16 = 2 rows are taken off.
        left -= static_cast<int>((to - from + W - 1) / W);
    }
}

// Fills the chosen list with the items for count rows from firstRow, first resolving where the
// window starts and then walking runs and groups forward. An earlier content of the list is
// dropped, except when there is no engine or count is not positive.
void CPayLoadRowBuilder::LoadRows(int firstRow, int count, ListKind which)
{
    if (!m_pEngine || count <= 0)
        return;
    CPayLoadDrawItemList& list = which == listScratch ? m_scratchItems : m_pageItems;
    list.clear();
    m_nLoadedRows = 0;
    const SRowPlace place = Locate(firstRow);
    if (place.what == SRowPlace::none)
        return;
    const SLayout& layout = Current();
    const int H = m_nHeaderLines;
    int left = count;
    int g = place.group;

    auto addHeader = [&](int group, int fromLine) {
        const int last = std::min(H - 1, fromLine + left - 1);
        auto item = std::make_unique<CPayLoadDrawItem>();
        item->m_nKind = CPayLoadDrawItem::kindHeader;
        item->m_nCount = fromLine;
        item->m_nLength = last;
        item->m_paramIDs.Copy(Group(group)->GetParamIDs());
        item->m_nFirstRow = layout.groups[static_cast<size_t>(group)].firstRow;
        list.push_back(std::move(item));
        left -= last - fromLine + 1;
    };

    int ri = 0;
    bool withSub = true;
    int fromDataRow = 0;
    switch (place.what) {
    case SRowPlace::header:
        addHeader(g, place.line);
        ri = layout.groups[static_cast<size_t>(g)].runBegin;
        break;
    case SRowPlace::subHeader:
        ri = place.run;
        break;
    // The window opens within a run's data, so its sub-header lies above the window and must not
    // be added.
    default:
        ri = place.run;
        withSub = false;
        fromDataRow = firstRow - layout.runs[static_cast<size_t>(ri)].dataFirstRow;
        break;
    }
    while (left > 0) {
        // The group's runs are used up, so move to the next group. The continue tests left again,
        // as the header may have filled the window, and also passes over groups without runs.
        if (ri >= layout.groups[static_cast<size_t>(g)].runEnd) {
            if (++g >= static_cast<int>(layout.groups.size()))
                break;
            if (H > 0)
                addHeader(g, 0);
            ri = layout.groups[static_cast<size_t>(g)].runBegin;
            withSub = true;
            fromDataRow = 0;
            continue;
        }
        const SRunIndex& run = layout.runs[static_cast<size_t>(ri)];
        if (withSub && run.subHeader) {
            auto item = std::make_unique<CPayLoadDrawItem>();
            item->m_nKind = CPayLoadDrawItem::kindSubHeader;
            item->m_paramIDs.Copy(Group(g)->GetParamIDs());
            item->m_subParamIDs.Copy(Group(g)->GetPayLoad(run.firstPayLoad)->GetSubParamIDs());
            list.push_back(std::move(item));
            if (--left == 0)
                break;
        }
        const int rows = std::min(left, run.dataRows - fromDataRow);
        if (rows > 0) {
            AddDataItems(list, ri, fromDataRow, rows);
            left -= rows;
        }
        // Later runs are shown from their start, so both the sub-header switch and the row offset
        // go back to their defaults.
        ++ri;
        withSub = true;
        fromDataRow = 0;
    }
    // Less than count when the rows end before the window does.
    m_nLoadedRows = count - left;
}

// Resolves a selection to one inclusive byte span over all payloads, in group order, and copies it
// out unless countOnly is set. Header and sub-header rows contribute no bytes. The caller's row
// and column fields are left as they were.
BOOL CPayLoadRowBuilder::RowsToSelection(SPayLoadSelection& selection, BOOL countOnly)
{
    selection.m_nByteCount = 0;
    selection.m_pBytes.reset();
    const SLayout& layout = Current();
    if (!m_pEngine || !layout.valid || layout.rowCount == 0)
        return FALSE;
    int startRow = selection.m_nStartRow, startCol = selection.m_nStartCol;
    int endRow = selection.m_nEndRow, endCol = selection.m_nEndCol;
    // The selection may have been made backwards, so the ends are put in order on local copies.
    if (endRow < startRow || (endRow == startRow && endCol < startCol)) {
        std::swap(startRow, endRow);
        std::swap(startCol, endCol);
    }
    startRow = std::max(startRow, 0);
    endRow = std::min(endRow, layout.rowCount - 1);
    // An end on a header row moves inwards to the nearest data row: the start to column 0 of a
    // later row, the end to the last column of an earlier one. If header rows are all that is
    // selected, the two cross over and the test below returns FALSE.
    if (!IsDataRow(startRow)) {
        while (startRow < layout.rowCount && !IsDataRow(startRow))
            ++startRow;
        startCol = 0;
    }
    if (!IsDataRow(endRow)) {
        while (endRow >= 0 && !IsDataRow(endRow))
            --endRow;
        endCol = endRow >= 0 ? GetRowWidth(endRow) - 1 : 0;
    }
    if (startRow >= layout.rowCount || endRow < 0 || startRow > endRow)
        return FALSE;
    const SBytePlace from = LocateByte(startRow, startCol);
    const SBytePlace to = LocateByte(endRow, endCol);
    // Global offsets are running sums of payload lengths, so the difference counts just payload
    // bytes. It also matches the total of the parts copied below, which keeps the copy within the
    // buffer.
    const ULONGLONG first = m_globalOffsets[static_cast<size_t>(from.global)] + static_cast<ULONGLONG>(from.offset);
    const ULONGLONG last = m_globalOffsets[static_cast<size_t>(to.global)] + static_cast<ULONGLONG>(to.offset);
    if (last < first)
        return FALSE;
    selection.m_nByteCount = last - first + 1;
    if (countOnly)
        return TRUE;
    // The nothrow form turns a failed allocation for a large selection into a FALSE result instead
    // of an exception.
    std::unique_ptr<BYTE[]> bytes(new (std::nothrow) BYTE[static_cast<size_t>(selection.m_nByteCount)]);
    if (!bytes)
        return FALSE;
    ULONGLONG at = 0;
    // Payloads are read one at a time at their own record offsets and joined here. The first may
    // begin and the last may end partway; the + 1 is there because to.offset names the last byte
    // itself.
    for (int n = from.global; n <= to.global; ++n) {
        const CDataPayLoadInfo* record = m_payLoads[static_cast<size_t>(n)];
        const ULONGLONG begin = n == from.global ? static_cast<ULONGLONG>(from.offset) : 0;
        const ULONGLONG end = n == to.global ? static_cast<ULONGLONG>(to.offset) + 1 : record->GetLength();
        if (end <= begin)
            continue;
        auto part = m_pEngine->GetDataPayLoadRecordData(record->GetOffset() + static_cast<DWORD>(begin),
                                                        static_cast<int>(end - begin));
        std::memcpy(bytes.get() + at, part.get(), static_cast<size_t>(end - begin));
        at += end - begin;
    }
    selection.m_pBytes = std::move(bytes);
    return TRUE;
}

// Finds the payload bytes at a position, starting from the range's start when going forward and
// from its end when going backward. The item stays kindNoData if no data row is found before the
// range or the layout ends.
int CPayLoadRowBuilder::FetchRowAt(const CPayLoadPosition& range, BOOL forward, CPayLoadDrawItem& item)
{
    item = CPayLoadDrawItem();
    item.m_nKind = CPayLoadDrawItem::kindNoData;
    const SLayout& layout = Current();
    if (!m_pEngine || !layout.valid)
        return item.m_nKind;
    int row, col;
    const int named = forward ? range.m_nRow : range.m_nEndRow;
    if (named < 0 || named >= layout.rowCount)
        return item.m_nKind;
    if (forward) {
        row = range.m_nRow;
        col = range.m_nCol;
        // A column past the row's end means the next row's first byte, so a caller can step on by
        // adding the count it received.
        if (col >= GetRowWidth(row))
            ++row, col = 0;
        else if (col < 0)
            col = 0;
    } else {
        row = range.m_nEndRow;
        col = range.m_nEndCol;
        // A negative column means the last byte of the row above. Above row 0 the width is 0, and
        // the range test below then ends the call.
        if (col < 0) {
            --row;
            col = GetRowWidth(row) - 1;
        } else if (col >= GetRowWidth(row)) {
            col = GetRowWidth(row) - 1;
        }
    }
    if (row < 0 || row >= layout.rowCount)
        return item.m_nKind;
    // Skips header and sub-header rows in the direction of travel, without leaving the range at
    // its far end. The column is reset because the old one belonged to another row.
    while (!IsDataRow(row)) {
        row += forward ? 1 : -1;
        if (row < 0 || row >= layout.rowCount || (forward ? row > range.m_nEndRow : row < range.m_nRow))
            return item.m_nKind;
        col = forward ? 0 : GetRowWidth(row) - 1;
    }
    // The scratch list is used so that the items in m_pageItems stay in place.
    LoadRows(row, 1, listScratch);
    int column = 0;
    for (const auto& shown : m_scratchItems) {
        if (shown->m_nKind != CPayLoadDrawItem::kindPayLoad)
            continue;
        // Items of the row lie side by side, with column as the start of the current one. For
        // pieces of 10 and 6 bytes and col 12, the second matches with skip = 2, leaving 4 bytes;
        // the offsets move on by the same 2.
        if (col < column + shown->m_nCount) {
            const int skip = col - column;
            item = *shown;
            item.m_nOffset += skip;
            item.m_nStreamOffset += static_cast<ULONGLONG>(skip);
            item.m_nCount -= skip;
            if (skip > 0) {
                // The copy still holds the whole piece, so the remaining bytes go into a new
                // buffer that begins at the wanted column and fits the reduced m_nCount.
                auto bytes = std::make_unique<BYTE[]>(static_cast<size_t>(item.m_nCount));
                std::memcpy(bytes.get(), shown->m_pBytes.get() + skip, static_cast<size_t>(item.m_nCount));
                item.m_pBytes = std::move(bytes);
            }
            return item.m_nKind;
        }
        column += shown->m_nCount;
    }
    return item.m_nKind;
}
