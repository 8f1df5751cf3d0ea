/*
 * Shows one USB split as a trace row: a line of cells, decoded blocks under it and a row for each
 * transaction. SetSplit binds the item and builds cells and sub-rows. Layout must run before
 * Paint, and LayoutRows before PaintRows when printing, since painting and the mouse methods use
 * the rectangles that layout stores. A split can also be transparent, with its transactions
 * standing in for its own line, so many methods branch on that first and then on whether the split
 * is expanded. Edits are written back to the packets.
 */
#include "app/render/SplitRowRenderer.h"

#include "app/model/DisplaySettings.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/ItemRowLayout.h"
#include "app/model/ProtocolErrorTexts.h"
#include "app/model/TracePosition.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/render/BlockPainter.h"
#include "app/render/RowControls.h"
#include "app/render/RowRanges.h"

#include <wx/dc.h>

#include <algorithm>

namespace {

constexpr int kDataLengthId = 31;
// Pixels from the split's x to its decoded blocks; kSubIndent is the same for its transaction
// rows.
constexpr int kIndent = 51;
constexpr int kSubIndent = 30;
// The split type without a line of its own; its cell also stands in for types that the settings
// don't know.
constexpr int kPlainSplitType = 9;


} // namespace

CSplitRowRenderer::CSplitRowRenderer()
{
    m_headerCell.SetIcon(IconSplit);
    m_typeCell.SetOwner(this);
}

CSplitRowRenderer::~CSplitRowRenderer() = default;

// Also false while no split is bound, so callers need no null test of their own.
bool CSplitRowRenderer::expanded() const
{
    return m_pSplit && m_pSplit->IsExpanded();
}

// Tells whether the transactions take the place of the split's own line. A plain split is
// transparent for every purpose. A split whose level the settings hide is so only for drawing:
// layout and painting leave its line out, while hit tests, selection and editing still treat it as
// a row of its own.
bool CSplitRowRenderer::IsTransparent(bool forDrawing) const
{
    if (!m_pSplit)
        return false;
    if (m_pSplit->GetType() == kPlainSplitType)
        return true;
    return forDrawing && m_pSettings && !m_pSettings->IsSplitLevelVisible();
}

// The sub-rows that take part in drawing: bound, not filtered out and of a type the settings show.
// A type without a definition counts as shown. m_subRows owns the rows, so the pointers last only
// until DeleteSubRows, and a place in this list need not match the index GetSubRow takes.
std::vector<CTransactionRowRenderer*> CSplitRowRenderer::shownSubRows() const
{
    std::vector<CTransactionRowRenderer*> rows;
    for (const auto& row : m_subRows) {
        const CUSBTransaction* t = row->GetTransaction();
        if (!t || row->IsFilteredOut())
            continue;
        const CDisplayCell* def = m_pSettings ? m_pSettings->FindTransactionTypeCell(t->GetType()) : nullptr;
        if (def && !def->m_bVisible)
            continue;
        rows.push_back(row.get());
    }
    return rows;
}

std::vector<WORD> CSplitRowRenderer::GetErrorCodes(int room) const
{
    // The split appends at most `room` codes however many its transactions
    // could produce.
    std::vector<WORD> codes(static_cast<size_t>(std::max(room, 0)));
    WORD count = 0;
    if (m_pSplit && room > 0)
        m_pSplit->GetErrorCodes(codes.data(), count, room);
    // Drops the unused slots: 3 codes found with room for 10 leave 3 entries. A room of 0 or less
    // gives an empty list without asking the split.
    codes.resize(std::min<size_t>(count, codes.size()));
    return codes;
}

// --- binding and cells ---------------------------------------------------------------------

void CSplitRowRenderer::SetSplit(CUSBSplit* split)
{
    // Unbinding keeps the sub-row objects and unbinds each of them in turn.
    if (!split) {
        m_pSplit = nullptr;
        for (auto& row : m_subRows)
            row->SetTransaction(nullptr);
        return;
    }
    // Has to be set before buildCells, which adds the endpoint cell only when this is not 0. It
    // becomes 0 only under a parent row that does not show the item.
    m_nShowEndpoint = m_pParentRow ? (m_bParentShowsItem ? 1 : 0) : 1;
    m_pSplit = split;
    // Asked with false on purpose: a split hidden only for drawing still gets its cells.
    if (!IsTransparent(false)) {
        SetShowHeaders(split->IsFullHeight());
        DeleteSubRows();
        if (m_pSettings)
            buildCells();
    } else {
        DeleteSubRows();
    }
    // A transparent split needs its sub-rows even while collapsed, because nothing else of it is
    // drawn.
    if (IsTransparent(true) || split->IsExpanded())
        CreateSubRows();
}

void CSplitRowRenderer::CreateSubRows()
{
    for (int i = 0; i < m_pSplit->GetTransactionCount(); ++i) {
        CUSBTransaction* t = m_pSplit->GetTransactionAt(i);
        if (!t || t->IsHidden())
            continue;
        CTransactionRowRenderer* row = AddSubRow();
        row->SetParentRow(this);
        handDownTo(*row, m_pPidFieldTable);
        row->SetEditControl(m_pEditControl);
        row->SetToolTip(m_pToolTip);
        row->SetTransaction(t);
        row->SetRowState(m_nRowState);
        row->SetComboBox(m_pComboBox);
        // The place within the split, hidden transactions counted. With transaction 1 hidden, the
        // first two sub-rows carry 0 and 2; GetAnchorPoint and GetPosition depend on this.
        row->SetRecordIndex(i);
    }
}

void CSplitRowRenderer::buildCells()
{
    CDisplaySettings& s = *m_pSettings;
    CUSBSplit& sp = *m_pSplit;
    // Hidden first, so that a compact cell from an earlier build does not linger in other view
    // modes.
    m_compactCell.GetCell().m_bVisible = FALSE;
    if (s.m_nViewMode == 1) {
        m_compactCell.SetCell(*s.GetCompactModeCell());
        m_compactCell.GetCell().m_nDrawKind = 5;
        m_compactCell.GetCell().m_crBackground = s.GetSplitHeaderCell()->m_crBackground;
        m_compactCell.SetIcon(IconSplit);
        m_compactCell.SetSecondIcon(IconCompactSplit);
        m_compactCell.SetTipValue("Split Icon");
    }
    const CDisplayCell* number = s.GetSplitHeaderCell();
    m_headerCell.SetCell(*number);
    m_headerCell.GetCell().m_strHeader = "Split";
    m_headerCell.SetIcon(IconSplit);
    m_headerCell.SetHeaderText(number->m_strHeader);
    m_headerCell.SetValueText(sp.GetCaption());
    m_headerCell.SetTipValue(number->m_strTip + sp.GetCaption());

    const CDisplayCell* type = s.FindSplitTypeCell(sp.GetType());
    // An unknown type borrows the plain type's cell; if that is missing too, the type cell is left
    // as it was.
    if (!type)
        type = s.FindSplitTypeCell(kPlainSplitType);
    if (type) {
        m_typeCell.SetCell(*type);
        m_typeCell.SetHeaderText("Split Type");
        m_typeCell.SetValueText(type->m_strHeader);
        m_typeCell.SetTipValue(type->m_strTip);
    }
    fillSpeedCell(sp.GetSpeed());
    fillPortCell(sp.GetPort());

    // The further cells are made anew on each build and added in this order: time, address,
    // endpoint, data length, decoding, errors.
    RemoveAllCells();
    const CUSBTransaction* first = sp.GetTransactionAt(0);
    if (first && first->GetPacketAt(0))
        addPacketTimeCell(*first->GetPacketAt(0));
    addFieldCell(CUSBPacket::FieldAddress);
    if (m_nShowEndpoint)
        addFieldCell(CUSBPacket::FieldEndpoint);

    // One visible data packet is enough, so both loops stop at the first. Hidden transactions and
    // packets do not count, and for viewer kind 101 the packet must also come from the host.
    bool hasData = false;
    for (int i = 0; i < sp.GetTransactionCount() && !hasData; ++i) {
        const CUSBTransaction* t = sp.GetTransactionAt(i);
        if (!t || t->IsHidden())
            continue;
        for (int j = 0; j < t->GetPacketCount() && !hasData; ++j) {
            const CUSBPacket* p = t->GetPacketAt(j);
            hasData = p && !p->IsHidden() && p->IsPacket() && CUSBPacket::IsDataPid(p->GetPid()) &&
                      (viewerKind() != 101 || p->IsHostPacket());
        }
    }
    if (hasData) {
        if (CDisplayCell* def = s.FindCell(kDataLengthId)) {
            // def points into the settings, so the draw kind is changed there, before the cell
            // takes the definition over.
            def->m_nDrawKind = 2;
            CCellEditor* cell = AddCell(m_bShowHeaders);
            cell->SetCell(*def);
            CByteArray bytes;
            sp.GetDataBytes(bytes, TRUE);
            CString value;
            value.Format("%i", static_cast<int>(bytes.GetSize()));
            cell->SetIcon(IconDataLength);
            cell->SetHeaderText("Data Length");
            cell->SetValueText(value);
            cell->SetTipValue(def->m_strTip + " : " + value);
        }
    }
    addInterpretedCell(sp.GetDecodingResult(), sp.IsDecodingExpanded());
    // The codes are limited to the cell's own room; with no codes, no error cell is added.
    const std::vector<WORD> codes = GetErrorCodes(kCellErrorRoom);
    if (traceViewer() && !s.IsFieldHidden(kErrorFieldId) && !codes.empty()) {
        addErrorCell(static_cast<int>(ErrorLevel::Split), codes);
    }
}

void CSplitRowRenderer::addFieldCell(int id)
{
    // The value comes from a single packet: the split names a transaction that has the field, and
    // the transaction names the packet. If either search gives -1, or the settings have no cell
    // for the field, nothing is added.
    const int index = m_pSplit->FindTransactionWithField(id);
    const CDisplayCell* def = m_pSettings->FindCell(id);
    const CUSBTransaction* t = index >= 0 ? m_pSplit->GetTransactionAt(index) : nullptr;
    const int packet = t ? t->FindPacketWithField(id) : -1;
    if (!def || packet < 0)
        return;
    CCellEditor* cell = AddCell(m_bShowHeaders);
    cell->SetCell(*def);
    // One format number drives the value, the radix suffix in the header and the note in the tip,
    // so the three agree.
    const int fmt = def->m_nDataFormat;
    const CString value = t->GetPacketAt(packet)->GetFieldText(id, fmt, def->m_nBitOrdering ? TRUE : FALSE);
    cell->SetHeaderText(def->m_strHeader + GetRadixSuffix(fmt));
    cell->SetValueText(value);
    cell->SetTipValue(def->m_strTip + value + GetFormatNote(fmt));
}

// --- levels, counts, state ---------------------------------------------------------------------

int CSplitRowRenderer::GetRowLevel(CTraceRowRenderer*& renderer)
{
    // A plain split passes the question to its first transaction row, which then also sets
    // renderer. Without sub-rows it answers for itself.
    if (IsTransparent(false) && GetSubRow(0))
        return GetSubRow(0)->GetRowLevel(renderer);
    renderer = this;
    return LevelSplit;
}

void CSplitRowRenderer::SetRowExpanded(BOOL on)
{
    if (!m_pSplit)
        return;
    m_pSplit->SetFullHeightExplicit(on);
    // When collapsing, the split is asked again: if it still reports full height after the call
    // above, the headers stay. The sub-rows are told in either case.
    if (on || !m_pSplit->IsFullHeight())
        SetShowHeaders(on);
    for (auto& row : m_subRows)
        row->SetRowExpanded(on);
}

int CSplitRowRenderer::GetRowsHeight(int& lines, const CDisplaySettings*)
{
    // lines is a budget shared with the caller: it comes in as the lines still wanted and is
    // reduced by those used here.
    if (!m_pSplit || lines <= 0)
        return 0;
    const int decoding = IsTransparent(true) ? 0 : decodingRows();
    if (decoding == 0)
        return ownAndSubLinesHeight(!IsTransparent(true), m_pSplit->IsExpanded() != FALSE, shownSubRows(), lines);
    // The own line, its decoding rows, then the transactions' lines.
    int height = (m_bShowHeaders ? rowHeight() : rowHeight() / 2) + 5;
    --lines;
    // With a row height of 40, headers on, 3 decoding rows and lines at 2, the own line takes 45
    // and one decoding row another 45; the budget is then used up and 90 is returned.
    const int shown = std::min(lines, decoding);
    height += shown * (rowHeight() + 5);
    lines -= shown;
    if (!m_pSplit->IsExpanded() || lines <= 0)
        return height;
    return height + linesHeightOf(shownSubRows(), lines);
}

// Counts the decoded rows under the own line: 0 for a plain split, while decoding is closed or
// when its cell is not shown. It also fills m_pDecodedBlocks, which layout and painting use.
int CSplitRowRenderer::decodingRows()
{
    if (!itemrows::kSubItemBlocksDrawn || !m_pSplit || !m_pSettings || IsTransparent(false) ||
        !m_pSplit->IsDecodingExpanded() || !itemrows::IsDecodingCellShown(*m_pSettings))
        return 0;
    const int rows = m_pSplit->GetDecodingRowCount(m_pSettings);
    // Fetched after the rows were counted, then kept, so later calls reuse the same layout.
    if (!m_pDecodedBlocks)
        m_pDecodedBlocks = m_pSplit->GetDecodingLayout();
    return rows;
}

int CSplitRowRenderer::GetItemCount()
{
    // Counts packets, not transactions.
    return m_pSplit ? m_pSplit->GetPacketCount() : 0;
}

CTraceRowRenderer* CSplitRowRenderer::GetRowAtLine(int& line)
{
    if (!m_pSplit)
        return nullptr;
    // The count goes in as a callable, so the helper can work it out only when it needs it.
    if (lineOnDecodingRows(!IsTransparent(true), line, [this] { return decodingRows(); }))
        return this;
    return ownOrSubRowAtLine(!IsTransparent(true), m_pSplit->IsExpanded() != FALSE, shownSubRows(), line);
}

int CSplitRowRenderer::GetRowCount()
{
    if (!m_pSplit)
        return 0;
    return ownAndSubRowCount(!IsTransparent(true), shownSubRows()) + (IsTransparent(true) ? 0 : decodingRows());
}

BOOL CSplitRowRenderer::IsFilteredOut()
{
    return m_pSplit && m_pSplit->IsHidden();
}

BOOL CSplitRowRenderer::IsSelected()
{
    // A plain split keeps no selection of its own; its first transaction row answers. SetSelected
    // writes to the same place, and the two must stay in step.
    if (IsTransparent(false))
        return GetSubRow(0) ? GetSubRow(0)->IsSelected() : FALSE;
    return m_pSplit && m_pSplit->IsSelected();
}

void CSplitRowRenderer::SetSelected(BOOL selected)
{
    if (IsTransparent(false)) {
        if (GetSubRow(0))
            GetSubRow(0)->SetSelected(selected);
    } else if (m_pSplit) {
        m_pSplit->SetSelected(selected);
    }
}

void CSplitRowRenderer::ArrangeRowHeights()
{
    const CTransactionRowRenderer* previous = nullptr;
    for (auto& row : m_subRows) {
        // The first row, and any row after an expanded transaction, is set to TRUE. If only the
        // first of three is expanded, the rows get TRUE, TRUE, FALSE. Filtered rows count as
        // predecessors too, since the loop runs over m_subRows.
        const BOOL full = !previous || (previous->GetTransaction() && previous->GetTransaction()->IsExpanded());
        row->SetRowExpandedOnly(full);
        row->ArrangeRowHeights();
        previous = row.get();
    }
}

void CSplitRowRenderer::ToggleExpanded()
{
    // Flips the flag only; no sub-rows are made here, unlike in ExpandOrCollapse, which hands
    // CreateSubRows along.
    if (m_pSplit)
        m_pSplit->SetExpanded(!m_pSplit->IsExpanded());
}

void CSplitRowRenderer::ExpandOrCollapse()
{
    // The transactions of a plain split are shown whatever its flag says, so there is nothing to
    // open or close.
    if (!m_pSplit || m_pSplit->GetType() == kPlainSplitType)
        return;
    expandOrCollapseItem(*m_pSplit, [this] { CreateSubRows(); });
}

// --- layout and painting ------------------------------------------------------------------------


int CSplitRowRenderer::Layout(int x, int y, BOOL)
{
    CTraceRowRenderer::Layout(x, y);
    if (!m_pSplit || !m_pSettings)
        return y;
    LayoutExpandBox();
    // Without headers the line is half as high: 40 becomes 20.
    const int h = m_bShowHeaders ? rowHeight() : rowHeight() / 2;
    m_rcRow = CRect(x, y, x, y + h);
    // With no line of its own, the split gives its x and y straight to the transactions, without
    // the indent used further down.
    if (IsTransparent(true))
        return stackSubRows(shownSubRows(), x, y);
    CUSBSplit& sp = *m_pSplit;
    m_ptSelectionMark = CPoint(x, y);
    placeSummaryCells(x, y, true);
    placeLineMarks(marksOf(sp));

    // Counting the rows fetches the blocks' layout.
    const int decoding = decodingRows();
    m_rcDecoding = PlaceBlocksUnderRow(m_pDecodedBlocks, m_pSettings, x + kIndent, decoding, rowHeight() + 5, m_rcRow);

    if (!sp.IsExpanded())
        return m_rcRow.bottom;
    const std::vector<CTransactionRowRenderer*> rows = shownSubRows();
    // No null test is needed: shownSubRows leaves out rows without a transaction.
    for (CTransactionRowRenderer* row : rows)
        if (row->GetTransaction()->GetType() == CUSBTransaction::TypeSingle)
            row->SetConnectLine(TRUE);
    // Measured from the row's rectangle as it stands after the blocks were placed, hence the order
    // of these steps.
    return stackSubRows(rows, x + kSubIndent, m_rcRow.bottom + 5);
}

// Needs a bound split; Paint and PaintRows check that before they call.
void CSplitRowRenderer::drawOwnLine(wxDC& dc, bool print)
{
    CUSBSplit& sp = *m_pSplit;
    drawItemLine(dc, marksOf(sp), sp.IsHostDataType() != FALSE, print);
}


void CSplitRowRenderer::Paint(wxDC& dc, const CRect* clip)
{
    if (!m_pSplit || !m_pSettings)
        return;
    // Everything of this row lies at or below its top, so a row starting under the clip area can
    // be skipped whole.
    if (clip && m_rcRow.top > clip->bottom)
        return;
    if (IsTransparent(true)) {
        for (CTransactionRowRenderer* row : shownSubRows())
            row->Paint(dc, clip);
        return;
    }
    drawOwnLine(dc, false);
    // The blocks are left out only when they end above the clip area.
    if (!clip || m_rcDecoding.bottom >= clip->top)
        PaintBlocks(dc, m_pDecodedBlocks, m_rcDecoding);
    if (m_pSplit->IsExpanded())
        paintSubRowsWithLines(dc, clip, shownSubRows());
    // Drawn after the rest, so that nothing of the row covers it.
    if (m_pSplit->IsSelected())
        DrawSelectionMark(dc);
}

void CSplitRowRenderer::LayoutRows(int x, int y, int first, int last)
{
    // Printed rows are numbered from the own line, which is row 0; the decoding rows follow, then
    // the transactions' rows. Only rows first to last - 1 are placed.
    if (!beginRowsLayout(m_pSplit != nullptr, x, y, first, last))
        return;
    const std::vector<CTransactionRowRenderer*> rows = shownSubRows();
    // Without an own line the transactions' rows are numbered from 0.
    if (IsTransparent(true)) {
        int ny = y;
        layoutSubRowLines(rows, 0, first, last, x, ny);
        return;
    }
    const int h = rowHeight();
    int p = y;
    const bool ownRow = first == 0;
    if (ownRow) {
        m_rcRow.bottom = y + h;
        placeSummaryCells(x, y, false);
        // The printed marks sit a little further from the box.
        placeMarksBeside(m_rcExpandBox, 2, 20);
        p = y + h + 25;
        // The decoded blocks under the line, printed whole with the item.
        const int decodingLines = decodingRows();
        m_rcDecoding = PlacePrintedBlocks(m_pDecodedBlocks, m_pSettings, x + kIndent, decodingLines, m_rcRow);
    }
    const int decoding = IsTransparent(true) ? 0 : decodingRows();
    // The first transaction row has the number decoding + 1. With 3 decoding rows, a range with
    // last 4 ends at row 3 and reaches no transaction.
    if (last <= decoding + 1 || !m_pSplit->IsExpanded())
        return;
    // When the range starts after the own line, the rows begin at y + h + 5; otherwise they follow
    // 5 pixels under the own line's rectangle.
    int ny = p + h + 5;
    if (ownRow)
        ny = m_rcRow.bottom + 5;
    layoutSubRowLines(rows, 1 + decoding, first, last, x + kSubIndent, ny, [](CTransactionRowRenderer& row) {
        if (row.GetTransaction()->GetType() == CUSBTransaction::TypeSingle)
            row.SetConnectLine(TRUE);
    });
}

void CSplitRowRenderer::PaintRows(wxDC& dc, int first, int last)
{
    if (!m_pSplit || !m_pSettings || last < 0)
        return;
    // WalkRowRange hands out negative values for a row that begins inside the range; made 0 here,
    // they pass the test for the own line.
    first = std::max(first, 0);
    const std::vector<CTransactionRowRenderer*> rows = shownSubRows();
    if (IsTransparent(true)) {
        paintSubRowLines(dc, rows, 0, first, last, false);
        return;
    }
    const bool ownRow = first == 0;
    if (ownRow) {
        drawOwnLine(dc, true);
        PaintBlocks(dc, m_pDecodedBlocks, m_rcDecoding);
    }
    // The numbering has to match LayoutRows, or rows would be painted that it never placed.
    const int decoding = decodingRows();
    if (last <= decoding + 1 || !m_pSplit->IsExpanded())
        return;
    paintSubRowLines(dc, rows, 1 + decoding, first, last, true);
}

// --- interaction --------------------------------------------------------------------------------

BOOL CSplitRowRenderer::HitTest(int x, int y, CTraceRowRenderer*& renderer)
{
    // Cleared first, so the caller also gets null when no split is bound.
    renderer = nullptr;
    if (!m_pSplit)
        return FALSE;
    return hitTestOwnOrSubRows(!IsTransparent(false), expanded(), shownSubRows(), x, y, renderer);
}

BOOL CSplitRowRenderer::PtInRowHeader(int x, int y) const
{
    return m_pSplit && ptInOwnOrSubRowHeader(!IsTransparent(false), expanded(), x, y);
}

void CSplitRowRenderer::ShowCellTip(UINT flags, int x, int y)
{
    if (!m_pSplit)
        return;
    if (IsTransparent(false)) {
        for (CTransactionRowRenderer* row : shownSubRows())
            if (row->PtInRow(x, y))
                row->ShowCellTip(flags, x, y);
        return;
    }
    // The first of these to show a tip ends the search: fixed cells, then marks, then the further
    // cells. After them the sub-row under the pointer is asked, and the base class gets its turn
    // as well.
    if (showFixedCellTip(flags, x, y) || showMarkTip(x, y, marksOf(*m_pSplit), m_pSplit->GetBookmarkComment()) ||
        showFieldCellTip(flags, x, y))
        return;
    if (expanded())
        if (CTransactionRowRenderer* row = subRowAt(shownSubRows(), x, y))
            row->ShowCellTip(flags, x, y);
    CTraceRowRenderer::ShowCellTip(flags, x, y);
}

void CSplitRowRenderer::ToggleDecodedRows()
{
    if (!m_pSplit)
        return;
    toggleDecodingRowsOf(*m_pSplit);
}

void CSplitRowRenderer::BeginCellEdit(UINT flags, int x, int y)
{
    if (!m_pSplit)
        return;
    // The decoding area is offered the press first; a press it takes must not reach the cells or
    // the sub-rows.
    if (!IsTransparent(false) && pressDecoding(*m_pSplit, m_rcDecoding, m_pDecodedBlocks, x, y))
        return;
    if (!IsTransparent(false)) {
        // The list has room for more codes than the cell.
        auto indices = [this] { return errorListIndices(GetErrorCodes(kListErrorRoom), 39); };
        // Both steps are passed as callables, so the longer code list is gathered only if the
        // helper asks for it.
        auto show = [this](const std::vector<WORD>& list) { showProtocolErrors(ErrorLevel::Split, list); };
        if (pressOwnLine(flags, x, y, indices, show) || !expanded())
            return;
    }
    if (CTransactionRowRenderer* row = subRowAt(shownSubRows(), x, y)) {
        row->BeginCellEdit(flags, x, y);
        return;
    }
}

void CSplitRowRenderer::EndCellEdit(int x, int y)
{
    if (!m_pSplit)
        return;
    // When this returns true the edit is settled, and the own cells stay as they are.
    if (endEditOffOwnLine(!IsTransparent(false), expanded(), shownSubRows(), x, y))
        return;
    const CString text = m_pEditControl ? m_pEditControl->GetText(0) : CString();
    // Port and speed are written to the split itself, whereas the cells in the loop below write to
    // packets.
    if (commitPortOrSpeed(*m_pSplit, text, x, y))
        return;
    for (auto& cell : m_cells) {
        if (!cell->IsVisible() || !cell->PtInCell(x, y))
            continue;
        cell->SetValueText(text);
        const int id = cell->GetCell().GetId();
        // The start time belongs to the first packet of the first transaction but can be on
        // display in three places: this row, the first transaction row and its first packet row.
        // Each cell that exists gets the text, so they agree without a rebuild.
        if (id == kStartTimeFieldId) {
            if (CTransactionRowRenderer* first = GetSubRow(0)) {
                if (CCellEditor* own = first->FindOwnCell(kStartTimeFieldId))
                    own->SetValueText(text);
                if (CPacketRowRenderer* packetRow = first->GetSubRow(0))
                    if (CCellEditor* own = packetRow->FindOwnCell(kStartTimeFieldId))
                        own->SetValueText(text);
            }
            // Outside the sub-row test, so the packet is also written when the split has no
            // sub-rows.
            if (CUSBTransaction* t = m_pSplit->GetTransactionAt(0))
                if (CUSBPacket* p = t->GetPacketAt(0))
                    p->SetTimeText(text);
        } else {
            SetFieldText(id, text);
        }
        modified();
        return;
    }
}

void CSplitRowRenderer::SetFieldText(int fieldId, const CString& text)
{
    if (!m_pSplit || !m_pSettings)
        return;
    CCellEditor* own = FindOwnCell(fieldId);
    if (own)
        own->SetValueText(text);
    const CDisplayCell* def = m_pSettings->FindCell(fieldId);
    // The text must be read in the format in which the cell shows it; 2 applies when the settings
    // have no such cell.
    const int fmt = def ? def->m_nDataFormat : 2;
    // While collapsed, the value goes directly into the packets. Each transaction with the field
    // receives it, hidden ones included, except those of TypeSingle; one edit can thus change
    // several packets.
    if (!IsTransparent(false) && !expanded()) {
        for (int i = 0; i < m_pSplit->GetTransactionCount(); ++i) {
            CUSBTransaction* t = m_pSplit->GetTransactionAt(i);
            if (!t || t->GetType() == CUSBTransaction::TypeSingle)
                continue;
            const int index = t->FindPacketWithField(fieldId);
            if (index < 0)
                continue;
            CPacketRowRenderer::WriteTypedField(*t->GetPacketAt(index), fieldId, text, fmt, own, m_pNotifyTarget);
        }
        return;
    }
    // Runs over all sub-rows, not just the shown ones, so a transaction type switched off in the
    // settings is still kept up to date.
    for (auto& row : m_subRows) {
        CUSBTransaction* t = row->GetTransaction();
        if (!t || t->FindPacketWithField(fieldId) < 0)
            continue;
        row->ApplyFieldEdit(fieldId, text);
        // Takes back the text the sub-row shows after the edit, so both rows read the same even if
        // it differs from what was typed.
        if (own)
            if (const CCellEditor* cell = row->FindOwnCell(fieldId))
                own->SetValueText(cell->GetValueText());
    }
}

void CSplitRowRenderer::UpdateTimeCell()
{
    // Copies the time upwards, from the first transaction row to this one, the opposite way to
    // EndCellEdit. Nothing happens when either cell is missing.
    CTransactionRowRenderer* first = GetSubRow(0);
    if (!first || !first->GetTransaction() || first->GetTransaction()->GetType() == CUSBTransaction::TypeSingle)
        return;
    CCellEditor* own = FindOwnCell(kStartTimeFieldId);
    const CCellEditor* theirs = first->FindOwnCell(kStartTimeFieldId);
    if (own && theirs)
        own->SetValueText(theirs->GetValueText());
}

CString CSplitRowRenderer::GetDataText(int x, int y, BOOL check)
{
    CString text;
    if (!m_pSplit)
        return text;
    if (!IsTransparent(false)) {
        // check adds a full hit test; without it, IsYInFirstCell alone decides whether the own
        // line is meant.
        if (check && !PtInRow(x, y))
            return text;
        if (IsYInFirstCell(x, y)) {
            // The own line stands for all visible packets of the split. They are read from the
            // model through a temporary row that gets only the display settings, so this works
            // without sub-rows.
            CTransactionRowRenderer probe;
            probe.SetDisplaySettings(m_pSettings);
            for (int i = 0; i < m_pSplit->GetTransactionCount(); ++i) {
                CUSBTransaction* t = m_pSplit->GetTransactionAt(i);
                if (!t || t->IsHidden())
                    continue;
                for (int j = 0; j < t->GetPacketCount(); ++j)
                    if (const CUSBPacket* p = t->GetPacketAt(j); p && !p->IsHidden())
                        text += probe.GetPacketDataText(*p);
            }
            return text;
        }
        if (!expanded())
            return text;
    }
    for (auto& row : m_subRows)
        text += row->GetDataText(x, y, check);
    return text;
}

BOOL CSplitRowRenderer::IsDataFieldAt(int x, int y, BOOL check)
{
    if (!m_pSplit)
        return FALSE;
    // On the own line, a point counts as data when GetDataText finds text there. FALSE skips the
    // hit test in that call.
    return dataFieldAtOwnOrSubRows(!IsTransparent(false), expanded(), allSubRows(), x, y, check,
                                   [&] { return GetDataText(x, y, FALSE).IsEmpty() ? FALSE : TRUE; });
}

// --- edit navigation, anchors, positions, menu ----------------------------------------------------

std::vector<SubRowEditing> CSplitRowRenderer::editableSubRows() const
{
    // While collapsed, the walk has only the split's own cells to visit.
    if (!IsTransparent(false) && !expanded())
        return {};
    return editingOf(shownSubRows());
}

BOOL CSplitRowRenderer::EditFirstCell()
{
    // A plain split gives no own cells, so the walk goes straight to its sub-rows; the other three
    // edit methods choose their lists the same way.
    return EditFirstAcross(IsTransparent(false) ? std::vector<CCellEditor*>() : editableFurtherCells(),
                           editableSubRows());
}

BOOL CSplitRowRenderer::EditLastCell()
{
    return EditLastAcross(IsTransparent(false) ? std::vector<CCellEditor*>() : editableFurtherCells(),
                          editableSubRows());
}

BOOL CSplitRowRenderer::EditNextCell(int x, int y)
{
    return EditNextAcross(IsTransparent(false) ? std::vector<CCellEditor*>() : editableFurtherCells(),
                          editableSubRows(), x, y);
}

BOOL CSplitRowRenderer::EditPreviousCell(int x, int y)
{
    return EditPreviousAcross(IsTransparent(false) ? std::vector<CCellEditor*>() : editableFurtherCells(),
                              editableSubRows(), x, y);
}

int CSplitRowRenderer::GetAnchorPoint(const CTracePosition& position, int& y)
{
    // Returns x and sets y. The pair -20, -20 means there is no place to point at, such as for a
    // hidden transaction.
    const CRect& number = m_headerCell.GetCellRect();
    const int index = position.GetTransactionIndex();
    auto centre = [&] {
        y = (number.top + number.bottom) / 2;
        return (number.left + number.right) / 2;
    };
    if (!m_pSplit) {
        y = -20;
        return -20;
    }
    if (IsTransparent(false)) {
        CTransactionRowRenderer* row = GetSubRow(0);
        if (!row)
            return centre();
        // Only the first sub-row stands for a plain split, so no other index has an anchor.
        if (index != 0) {
            y = -20;
            return -20;
        }
        return row->GetAnchorPoint(position, y);
    }
    // A negative index means the split itself, and a collapsed split answers for its transactions.
    // The anchor is the middle of the line's left edge: with a row height of 40, 20 below the top,
    // or 10 without headers.
    if (index < 0 || !expanded()) {
        y = m_rcRow.top + (m_bShowHeaders ? rowHeight() / 2 : rowHeight() / 4);
        return m_rcRow.left;
    }
    if (index >= m_pSplit->GetTransactionCount())
        return centre();
    if (m_pSplit->GetTransactionAt(index)->IsHidden()) {
        y = -20;
        return -20;
    }
    // Hidden transactions get no sub-row, so the index is turned into a sub-row place by counting.
    // With transaction 1 hidden, index 3 counts 0, 2 and 3 and leads to GetSubRow(2).
    int shown = 0;
    for (int i = 0; i <= index; ++i)
        if (!m_pSplit->GetTransactionAt(i)->IsHidden())
            ++shown;
    CTransactionRowRenderer* row = GetSubRow(shown - 1);
    // Guards against sub-rows made before the hidden flags changed, when the counted place holds
    // another transaction.
    if (!row || row->GetRecordIndex() != index) {
        y = -20;
        return -20;
    }
    return row->GetAnchorPoint(position, y);
}

void CSplitRowRenderer::GetPosition(int x, int y, CTracePosition& position)
{
    if (!m_pSplit)
        return;
    if (!IsTransparent(false) && IsYInFirstCell(x, y)) {
        // -1 for both stands for the split itself, which GetAnchorPoint reads the same way.
        position.SetTransactionIndex(-1);
        position.SetPacketIndex(-1);
        return;
    }
    if (!IsTransparent(false) && !expanded())
        return;
    for (CTransactionRowRenderer* row : shownSubRows())
        if (row->IsYInRow(x, y)) {
            // The record index, not the place in the list, so rows left out do not shift it. The
            // page is set after the sub-row's call, so this row's page is the one that stands.
            position.SetTransactionIndex(row->GetRecordIndex());
            row->GetPosition(x, y, position);
            position.SetPage(GetPage());
            return;
        }
}

std::vector<int> CSplitRowRenderer::GetCheckedCommands() const
{
    std::vector<int> commands;
    if (!m_pSplit)
        return commands;
    // The command numbers are those of the transaction row, so both kinds of row share them.
    if (m_pSplit->IsLoopStart())
        commands.push_back(CTransactionRowRenderer::CmdStartLoop);
    if (m_pSplit->IsLoopEnd())
        commands.push_back(CTransactionRowRenderer::CmdEndLoop);
    if (m_pSplit->HasBookmark())
        commands.push_back(CTransactionRowRenderer::CmdBookmark);
    return commands;
}

void CSplitRowRenderer::OnContextCommand(int command, int x, int y)
{
    if (!m_pSplit || IsFilteredOut())
        return;
    contextCommandAt(*m_pSplit, {!IsTransparent(false), expanded()}, command, x, y, shownSubRows(), [this](CString& comment) { return askBookmarkComment(comment); });
}

void CSplitRowRenderer::OnRowDoubleClick(UINT flags, int x, int y)
{
    if (!m_pSplit)
        return;
    doubleClickAt(*m_pSplit, {!IsTransparent(false), expanded()}, m_rcBookmark, flags, x, y, shownSubRows(),
                  [this](CString& comment) { return askBookmarkComment(comment); });
}

int CSplitRowRenderer::OnSelectCommand(int reason)
{
    // A collapsed split with its own line returns 0 without asking its sub-rows.
    if (!(IsTransparent(false) || expanded()))
        return 0;
    return selectCommandInSubRows(reason);
}
