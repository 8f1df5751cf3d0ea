/*
 * Draws and edits one USB transaction of a trace as a table row, with its packets as rows of their
 * own beneath it. Binding a transaction fills the row's cells from the display settings and
 * creates the packet rows that are to be shown; layout then gives cells and rows their rectangles,
 * which painting, hit testing, tips and editing rely on. HasOwnLine decides the shape throughout:
 * without an own line the packet rows stand in for the transaction. Screen and print have separate
 * layout and paint pairs, so a layout has to come before its paint. Flags such as expanded,
 * selected and bookmarked live in the transaction, not in the row.
 */
#include "app/render/TransactionRowRenderer.h"


#include "app/model/DisplaySettings.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/ItemRowLayout.h"
#include "app/model/ProtocolErrorTexts.h"
#include "app/model/TracePosition.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransaction.h"
#include "app/render/BlockPainter.h"
#include "app/render/RowControls.h"
#include "app/render/RowRanges.h"
#include "app/render/SplitRowRenderer.h"

#include <wx/dc.h>

#include <algorithm>
#include <array>

namespace {

constexpr int kDurationId = 21;
constexpr int kDataLengthId = 31;
constexpr int kIndent = 51;

using F = TransactionRowFamily;

// The first entry doubles as the fallback of TransactionFamilyOf, so it has to stay the plain
// transaction style.
constexpr TransactionFamilyStyle kStyles[] = {
    {F::Transaction, "Transaction", "Transaction Type", "Transaction Icon", 504, 876, true, true},
    {F::Wrapper, "", "", "", 0, 0, false, false},
    {F::Hnp, "Event", "Event Type", "Event Icon", 514, 877, false, false},
    {F::Sofs, "Packet", "Packet Type", "Packet Icon", 502, 875, true, false},
    {F::BusEvents, "Event", "Event Type", "Event Icon", 514, 877, false, false},
};

// One row per transaction type code.
constexpr std::array<F, 32> kFamilyOfType = {
    F::Transaction, F::Transaction, F::Transaction, F::Transaction, F::Transaction, F::Transaction,  // 0-5
    F::Transaction, F::Transaction, F::Transaction, F::Transaction, F::Transaction, F::Transaction,  // 6-11
    F::Transaction, F::Transaction, F::Transaction, F::Transaction, F::Transaction, F::Transaction,  // 12-17
    F::Transaction, F::Transaction,                                                                  // 18-19
    F::Wrapper,                                                                                      // 20
    F::Transaction, F::Transaction, F::Transaction,                                                  // 21-23
    F::Transaction, F::Transaction, F::Transaction, F::Transaction,                                  // 24-27
    F::Hnp,                                                                                          // 28
    F::Sofs,                                                                                         // 29
    F::BusEvents, F::BusEvents                                                                       // 30-31
};


// A pid outside the five listed, whatever the reason for it, reads as "No Handshake", so callers
// need no check of their own.
const char* handshakeName(int pid)
{
    switch (pid) {
    case 2: return "Acknowledged";
    case 6: return "NYet";
    case 10: return "Not Acknowledged";
    case 12: return "Error";
    case 14: return "Stalled";
    default: return "No Handshake";
    }
}

// Indexed by the transaction's span unit, coarsest first; buildCells clamps that unit to 0-4 to
// stay inside the five entries.
const char* const kUnits[] = {"(s)", "(ms)", "(us)", "(ns)", "(ps)"};

} // namespace

const TransactionFamilyStyle& TransactionFamilyOf(int type)
{
    // Types outside 0-31 are treated as plain transactions instead of indexing past the table:
    // type 29 gives F::Sofs, type 40 gives F::Transaction.
    const F family = type >= 0 && type < 32 ? kFamilyOfType[static_cast<size_t>(type)] : F::Transaction;
    for (const TransactionFamilyStyle& s : kStyles)
        if (s.family == family)
            return s;
    return kStyles[0];
}

CTransactionRowRenderer::CTransactionRowRenderer()
{
    m_headerCell.SetIcon(IconTransaction);
    m_typeCell.SetOwner(this);
}

CTransactionRowRenderer::~CTransactionRowRenderer() = default;

// Without settings the width stays at the preset 2, so callers get a usable number in any case.
int CTransactionRowRenderer::charWidth() const
{
    int cx = 2;
    int cy = 2;
    if (m_pSettings)
        m_pSettings->GetCharSize(cx, cy);
    return cx;
}

bool CTransactionRowRenderer::expanded() const
{
    return m_pTransaction && m_pTransaction->IsExpanded();
}

// True only with a bound transaction, so code behind this test may use m_pTransaction without a
// null check. A transaction of TypeSingle has no line of its own, nor has any other once the
// settings hide the transaction level; missing settings count as visible.
bool CTransactionRowRenderer::HasOwnLine() const
{
    return m_pTransaction && m_pTransaction->GetType() != CUSBTransaction::TypeSingle &&
           (!m_pSettings || m_pSettings->IsTransactionLevelVisible());
}

// Returns borrowed pointers: m_subRows keeps the ownership, and the list is stale as soon as the
// sub rows are deleted or rebuilt. Fetch it anew for each operation.
std::vector<CPacketRowRenderer*> CTransactionRowRenderer::shownSubRows() const
{
    std::vector<CPacketRowRenderer*> rows;
    for (const auto& row : m_subRows)
        if (!row->IsFilteredOut())
            rows.push_back(row.get());
    return rows;
}

// --- binding and cells ---------------------------------------------------------------

void CTransactionRowRenderer::SetTransaction(CUSBTransaction* transaction)
{
    // Unbinding keeps the packet rows but takes their packets away, so none of them goes on
    // pointing into a transaction that may be gone.
    if (!transaction) {
        m_pTransaction = nullptr;
        for (auto& row : m_subRows)
            row->SetPacket(nullptr);
        return;
    }
    m_pTransaction = transaction;
    // The packet rows read the flag too, a lone packet's among them.
    m_nShowEndpoint = m_pParentRow ? m_pParentRow->GetShowEndpoint() : 1;
    // CreateSubRows only appends, so the rows of the former transaction have to go first or both
    // sets would show.
    DeleteSubRows();
    // A single packet is shown by its packet row alone, so no cells are built for this row.
    if (transaction->GetType() == CUSBTransaction::TypeSingle) {
        CreateSubRows();
        return;
    }
    SetShowHeaders(transaction->IsFullHeight());
    // buildCells dereferences the settings unchecked; this test is what allows it to.
    if (m_pSettings)
        buildCells();
    // Packet rows are made up front only where they show at once: when the packets stand in for
    // the transaction, or when it is already expanded. A collapsed one goes without, and
    // ExpandOrCollapse supplies the means to create them later.
    if (!m_pSettings || !m_pSettings->IsTransactionLevelVisible() || transaction->IsExpanded())
        CreateSubRows();
}

void CTransactionRowRenderer::buildCells()
{
    CDisplaySettings& s = *m_pSettings;
    CUSBTransaction& t = *m_pTransaction;
    const int type = t.GetType();
    const TransactionFamilyStyle& style = TransactionFamilyOf(type);
    // The wide families show texts of varying length, such as a pair of event names, so their
    // number cell is sized to its content and their type cell keeps the length of its definition.
    const bool wide = style.family == F::Hnp || style.family == F::Sofs || style.family == F::BusEvents;
    CDisplayCell* numberDef = style.numberIcon == IconEvent    ? s.GetEventHeaderCell()
                              : style.numberIcon == IconPacket ? s.GetPacketHeaderCell()
                                                               : s.GetTransactionHeaderCell();

    // Hidden first, as the row may be bound again after the view mode has changed; only mode 1
    // fills the cell below.
    m_compactCell.GetCell().m_bVisible = FALSE;
    if (s.m_nViewMode == 1) {
        m_compactCell.SetCell(*s.GetCompactModeCell());
        m_compactCell.GetCell().m_nDrawKind = 5;
        m_compactCell.GetCell().m_crBackground = numberDef->m_crBackground;
        m_compactCell.SetIcon(style.numberIcon);
        m_compactCell.SetSecondIcon(style.compactIcon);
        m_compactCell.SetTipValue(style.iconTip);
    }

    // Number cell: the caption, or for an event sequence its first and last
    // event.
    m_headerCell.SetCell(*numberDef);
    m_headerCell.GetCell().m_strHeader = style.numberCaption;
    m_headerCell.GetCell().m_nDrawKind = 1;
    m_headerCell.SetIcon(style.numberIcon);
    m_headerCell.SetHeaderText(style.numberCaption);
    CString number;
    // An event sequence is named after its ends, in the form "first -> last". A sequence of one
    // packet names the same event twice, and an event without a definition leaves its side empty.
    if (style.family == F::Hnp && t.GetPacketCount() > 0) {
        auto eventText = [&](const CUSBPacket* p) {
            const CDisplayCell* def = p ? s.FindEventTypeCell(p->GetEventCode()) : nullptr;
            return def ? def->m_strHeader : CString();
        };
        number = eventText(t.GetPacketAt(0)) + " -> " + eventText(t.GetPacketAt(t.GetPacketCount() - 1));
    } else {
        t.GetCaption(number);
    }
    m_headerCell.SetValueText(number);
    m_headerCell.SetTipValue(numberDef->m_strTip + number);
    // A wide cell gets the longest of header and value but no less than 12: a header of 5 and a
    // value of 20 characters give 20. The other families have a fixed length of 11.
    const int numberLength =
        wide ? std::max({12, m_headerCell.GetHeaderText().GetLength(), number.GetLength()}) : 11;
    // The length is stored in a BYTE, so it is capped before the cast; uncapped, 300 would wrap
    // round to 44.
    m_headerCell.GetCell().m_nLength = static_cast<BYTE>(std::min(255, numberLength));

    // Type cell, with the trace viewer's IN/OUT and the interrupt names.
    const CDisplayCell* typeDef = style.family == F::Hnp ? s.FindEventTypeCell(29) : s.FindTransactionTypeCell(type);
    // A type without a definition of its own borrows cell 20. If that is missing as well, the type
    // cell is left as it was.
    if (!typeDef)
        typeDef = s.FindCell(20);
    if (typeDef) {
        m_typeCell.SetCell(*typeDef);
        m_typeCell.SetHeaderText(style.typeCaption);
        m_typeCell.SetValueText(typeDef->m_strHeader);
        m_typeCell.SetTipValue(typeDef->m_strTip);
        if (!wide)
            m_typeCell.GetCell().m_nLength = 14;
    }
    // Replaces value and tip only, so it has to run after the definition has been applied, which
    // would overwrite both.
    auto overrideType = [&](const char* name) {
        m_typeCell.SetValueText(name);
        m_typeCell.SetTipValue(CString("Transaction Type: ") + name);
    };
    // Without a parent row the transfer type is -1, which matches neither value tested below, and
    // the name from the definition stays.
    const int transferType = m_pParentRow ? m_pParentRow->GetParentTransferType() : -1;
    // The trace viewer folds types 0 and 2 into "IN" and 1 and 3 into "OUT". Elsewhere only types
    // 0 and 1 are renamed, and only under a parent of transfer type 9 or 10.
    if (traceViewer()) {
        if (type == 0 || type == 2)
            overrideType("IN");
        else if (type == 1 || type == 3)
            overrideType("OUT");
    } else if (transferType == 9 || transferType == 10) {
        if (type == 0)
            overrideType("Int IN");
        else if (type == 1)
            overrideType("Int OUT");
    }

    // Speed and port.
    if (!style.speedShown) {
        m_speedCell.GetCell().m_bVisible = FALSE;
    } else {
        fillSpeedCell(t.GetSpeed());
    }
    fillPortCell(t.GetPort());

    // Further cells.
    RemoveAllCells();
    // Layout and LayoutRows place the further cells in the order m_cells holds them, after the
    // port, number, type and speed cells. The time comes from the first packet, so a transaction
    // without packets has no such cell.
    if (t.GetPacketCount() > 0)
        addPacketTimeCell(*t.GetPacketAt(0));
    // An F::Hnp row is a sequence of events and shows neither address nor endpoint. For the others
    // the endpoint also depends on the flag taken over from the parent row.
    if (style.family != F::Hnp) {
        addFieldCell(CUSBPacket::FieldAddress);
        if (m_nShowEndpoint)
            addFieldCell(CUSBPacket::FieldEndpoint);
    }
    // Of the styles in kStyles only the plain transaction sets this flag, so handshake, data
    // length, decoding and errors appear for no other family.
    if (style.transactionCells) {
        const CDisplayCell* handshake = s.GetHandshakeCell();
        if (handshake && handshake->m_bVisible) {
            CCellEditor* cell = AddCell(m_bShowHeaders);
            cell->SetCell(*handshake);
            cell->GetCell().m_nDrawKind = 2;
            cell->SetIcon(IconHandshake);
            const CString value = handshakeName(t.GetHandshakePid());
            cell->SetHeaderText(" Handshake");
            cell->SetValueText(value);
            cell->SetTipValue(handshake->m_strTip + value);
        }
        if (traceViewer() && t.HasDataPacket()) {
            if (const CDisplayCell* def = s.FindCell(kDataLengthId)) {
                CCellEditor* cell = AddCell(m_bShowHeaders);
                cell->SetCell(*def);
                cell->GetCell().m_nDrawKind = 2;
                cell->SetIcon(IconDataLength);
                CString value;
                value.Format("%i", t.GetDataLength());
                cell->SetHeaderText("Data Length");
                cell->SetValueText(value);
                cell->SetTipValue(def->m_strTip + " : " + value);
            }
        }
        addInterpretedCell(t.GetDecodingResult(), t.IsDecodingExpanded());
        // Fetched before the test because an empty list suppresses the cell: a transaction without
        // errors shows no error cell at all.
        const std::vector<WORD> codes = GetErrorCodes();
        if (traceViewer() && !s.IsFieldHidden(kErrorFieldId) && !codes.empty()) {
            addErrorCell(static_cast<int>(ErrorLevel::Transaction), codes);
        }
    }
    // The trace viewer sums up the run by its frame numbers, first and last packet joined as
    // "first -> last", both in the radix the definition asks for. With one packet both sides are
    // equal.
    if (style.family == F::Sofs && traceViewer() && t.GetPacketCount() > 0) {
        if (const CDisplayCell* def = s.FindOtherFieldCell(0)) {
            CCellEditor* cell = AddCell(m_bShowHeaders);
            cell->SetCell(*def);
            const int fmt = def->m_nDataFormat;
            const CString value = t.GetPacketAt(0)->GetFieldText(CUSBPacket::FieldFrame, fmt) + " -> " +
                                  t.GetPacketAt(t.GetPacketCount() - 1)->GetFieldText(CUSBPacket::FieldFrame, fmt);
            cell->SetHeaderText(def->m_strHeader + GetRadixSuffix(fmt));
            cell->SetValueText(value);
            cell->SetTipValue(def->m_strTip + value + GetFormatNote(fmt));
            // Sized to the longer of header and value, as a frame pair can outgrow the defined
            // length, and capped at 255 for the BYTE it is stored in.
            cell->GetCell().m_nLength =
                static_cast<BYTE>(std::min(255, std::max(cell->GetHeaderText().GetLength(), value.GetLength())));
        }
    }
    if (style.family == F::Hnp) {
        if (const CDisplayCell* def = s.FindCell(kDurationId)) {
            CCellEditor* cell = AddCell(m_bShowHeaders);
            cell->SetCell(*def);
            const bool bitTime = s.m_nDurationUnit == 1;
            // The display mode has to be set before GetSpanText is called, since the text is to be
            // in the mode chosen here. This writes to the transaction, not just to the cell.
            t.SetSpanDisplayMode(bitTime ? 1 : 0);
            CString value;
            t.GetSpanText(value);
            // Keeps the index within kUnits: a unit of 7 would be shown as the last entry, "(ps)".
            const int unit = std::clamp(t.GetSpanUnit(), 0, 4);
            cell->SetValueText(value);
            if (bitTime) {
                cell->SetHeaderText("Bit Time");
                cell->SetTipValue(def->m_strTip + value + "Bit(s)");
            } else {
                const CString header = CString("Duration Time") + kUnits[unit];
                cell->SetHeaderText(header);
                cell->SetTipValue(header + value + kUnits[unit]);
            }
        }
    }
}

// Adds a cell for one packet field, taking its value from the one packet that FindPacketWithField
// picks. A negative index or a missing definition adds nothing, so a transaction without the field
// has no empty cell. Transaction and settings must both be set.
void CTransactionRowRenderer::addFieldCell(int id)
{
    const int index = m_pTransaction->FindPacketWithField(id);
    const CDisplayCell* def = m_pSettings->FindCell(id);
    if (index < 0 || !def)
        return;
    CCellEditor* cell = AddCell(m_bShowHeaders);
    cell->SetCell(*def);
    const int fmt = def->m_nDataFormat;
    const CString value = m_pTransaction->GetPacketAt(index)->GetFieldText(id, fmt, def->m_nBitOrdering ? TRUE : FALSE);
    cell->SetHeaderText(def->m_strHeader + GetRadixSuffix(fmt));
    cell->SetValueText(value);
    cell->SetTipValue(def->m_strTip + value + GetFormatNote(fmt));
}

std::vector<WORD> CTransactionRowRenderer::GetErrorCodes() const
{
    // The checks append without a bound: give them room for every check a
    // transaction can fail, and show the transaction's room of them.
    std::vector<WORD> codes(16);
    // Stays 0 without a transaction, which makes the result an empty list.
    WORD count = 0;
    if (m_pTransaction)
        m_pTransaction->GetErrorCodes(codes.data(), count);
    // The smallest of three limits wins: the number of codes reported, the buffer's 16 and the
    // transaction's own maximum. Three reported codes thus leave a list of three, without the
    // unused zeros behind them.
    codes.resize(std::min<size_t>({count, codes.size(), size_t{CUSBTransaction::kMaxErrorCodes}}));
    return codes;
}

// Appends one row for each packet that isn't hidden and clears nothing; a caller that rebuilds has
// to delete the old rows first.
void CTransactionRowRenderer::CreateSubRows()
{
    if (!m_pTransaction)
        return;
    for (int i = 0; i < m_pTransaction->GetPacketCount(); ++i) {
        CUSBPacket* packet = m_pTransaction->GetPacketAt(i);
        // Skipped packets make the index in m_subRows differ from the packet index. With packets
        // 0, 1 and 2 and packet 1 hidden, sub row 1 belongs to packet 2; SetRecordIndex below
        // keeps the real index for GetPosition and GetAnchorPoint.
        if (!packet || packet->IsHidden())
            continue;
        auto row = std::make_unique<CPacketRowRenderer>();
        // Parent, tables, controls and the endpoint flag are handed over before SetPacket, so that
        // they are in place when the row takes its packet.
        row->SetParentRow(this);
        handDownTo(*row, m_pPidFieldTable);
        row->SetEditControl(m_pEditControl);
        row->SetToolTip(m_pToolTip);
        row->SetShowEndpoint(m_nShowEndpoint);
        row->SetPacket(packet);
        row->SetRowState(m_nRowState);
        row->SetComboBox(m_pComboBox);
        row->SetRecordIndex(i);
        m_subRows.push_back(std::move(row));
    }
}

// --- levels, heights, state ------------------------------------------------------------

int CTransactionRowRenderer::GetRowLevel(CTraceRowRenderer*& renderer)
{
    // A single packet reports the level of its packet row. If that row doesn't exist, for instance
    // because the packet is hidden, this row answers in its place but still at packet level.
    if (m_pTransaction && m_pTransaction->GetType() == CUSBTransaction::TypeSingle) {
        if (CPacketRowRenderer* row = GetSubRow(0))
            return row->GetRowLevel(renderer);
        renderer = this;
        return LevelPacket;
    }
    renderer = this;
    return LevelTransaction;
}

// Changes the height of the whole group, whereas SetRowExpandedOnly leaves the packet rows alone.
// Both are about full or half height with or without headers, not about showing the packets.
void CTransactionRowRenderer::SetRowExpanded(BOOL on)
{
    SetRowExpandedOnly(on);
    for (auto& row : m_subRows)
        row->SetRowExpanded(on);
}

void CTransactionRowRenderer::SetRowExpandedOnly(BOOL on)
{
    if (!m_pTransaction)
        return;
    m_pTransaction->SetFullHeightExplicit(on);
    // After switching off, the transaction may still report full height; the headers then stay, so
    // that row and transaction agree.
    if (on || !m_pTransaction->IsFullHeight())
        SetShowHeaders(on);
}

// lines is a budget of lines still to be filled, passed by reference and reduced as lines are used
// up. With a row height of 20, headers on, 3 lines left and 4 decoding rows, the own line takes
// 25, two decoding rows take 50, and the packets get nothing.
int CTransactionRowRenderer::GetRowsHeight(int& lines, const CDisplaySettings*)
{
    if (!m_pTransaction || lines <= 0)
        return 0;
    if (!HasOwnLine())
        return ownAndSubLinesHeight(false, m_pTransaction->IsExpanded() != FALSE, shownSubRows(), lines);
    // The own line, its decoding rows, then the packets' lines.
    int height = (m_bShowHeaders ? rowHeight() : rowHeight() / 2) + 5;
    --lines;
    const int decoding = std::min(lines, decodingRows());
    height += decoding * (rowHeight() + 5);
    lines -= decoding;
    if (!m_pTransaction->IsExpanded() || lines <= 0)
        return height;
    const std::vector<CPacketRowRenderer*> rows = shownSubRows();
    return height + linesHeightOf(rows, lines);
}

// Counts hidden packets too, unlike shownSubRows.
int CTransactionRowRenderer::GetItemCount()
{
    return m_pTransaction ? m_pTransaction->GetPacketCount() : 0;
}

CTraceRowRenderer* CTransactionRowRenderer::GetRowAtLine(int& line)
{
    if (!m_pTransaction)
        return nullptr;
    // The decoding rows belong to this row and are tested first, because the call below isn't told
    // of them. The count is passed as a function, so it is worked out only if it is asked for.
    if (lineOnDecodingRows(HasOwnLine(), line, [this] { return decodingRows(); }))
        return this;
    return ownOrSubRowAtLine(HasOwnLine(), m_pTransaction->IsExpanded() != FALSE, shownSubRows(), line);
}

// Counts rows the way LayoutRows and PaintRows number them: the own line, the decoding rows, then
// the packet rows.
int CTransactionRowRenderer::GetRowCount()
{
    return ownAndSubRowCount(HasOwnLine(), shownSubRows()) + decodingRows();
}

BOOL CTransactionRowRenderer::IsFilteredOut()
{
    return m_pTransaction && m_pTransaction->IsHidden();
}

BOOL CTransactionRowRenderer::IsSelected()
{
    // Without an own line the first packet row answers for the transaction, and with no such row
    // nothing is selected.
    if (!HasOwnLine())
        return GetSubRow(0) ? GetSubRow(0)->IsSelected() : FALSE;
    return m_pTransaction->IsSelected();
}

void CTransactionRowRenderer::SetSelected(BOOL selected)
{
    if (m_pTransaction)
        m_pTransaction->SetSelected(selected);
}

// Gives full height to the first packet of each run of like ones and half height to the rest,
// since the same headers needn't be repeated. PIDs 9, 9, 3 give full, half, full.
void CTransactionRowRenderer::ArrangeRowHeights()
{
    const CUSBPacket* previous = nullptr;
    for (auto& row : m_subRows) {
        const CUSBPacket* p = row->GetPacket();
        // Two neighbours that both aren't packets count as alike, otherwise the PIDs decide. The
        // first row has nothing to compare with and so is always full.
        bool alike = false;
        if (previous && p)
            alike = (!p->IsPacket() && !previous->IsPacket()) ||
                    (p->IsPacket() && previous->IsPacket() && p->GetPid() == previous->GetPid());
        row->SetRowExpandedOnly(alike ? FALSE : TRUE);
        previous = p;
    }
}

// --- expansion -----------------------------------------------------------------------

void CTransactionRowRenderer::ToggleExpanded()
{
    // Only flips the flag; no packet rows are created here, which is the difference from
    // ExpandOrCollapse.
    if (m_pTransaction)
        m_pTransaction->SetExpanded(!m_pTransaction->IsExpanded());
}

void CTransactionRowRenderer::ExpandOrCollapse()
{
    if (!m_pTransaction || m_pTransaction->GetType() == CUSBTransaction::TypeSingle)
        return;
    // The callback lets the shared code create the packet rows, which a transaction bound while
    // collapsed doesn't have yet.
    expandOrCollapseItem(*m_pTransaction, [this] { CreateSubRows(); });
}

// --- layout and painting ----------------------------------------------------------------

int CTransactionRowRenderer::Layout(int x, int y, BOOL)
{
    CTraceRowRenderer::Layout(x, y);
    if (!m_pTransaction)
        return y;
    LayoutExpandBox();
    const int h = m_bShowHeaders ? rowHeight() : rowHeight() / 2;
    // Starts with no width and is widened to the right edge of the last cell placed.
    m_rcRow = CRect(x, y, x, y + h);
    if (!HasOwnLine())
        return stackSubRows(shownSubRows(), x, y, FALSE);
    CUSBTransaction& t = *m_pTransaction;
    m_ptSelectionMark = m_bShowHeaders ? CPoint(x, y) : CPoint(x + 11, y - 5);
    placeLineMarks(lineMarks());

    int cursor = x + kIndent;
    // Lines the cells up edge to edge: each starts where the last visible one ended, and a hidden
    // cell leaves no gap. With x at 10 the first cell starts at 61, and if it is 80 wide the next
    // starts at 141.
    auto place = [&](CCellEditor& cell) {
        if (!cell.IsVisible())
            return;
        cell.SetPosition(cursor, y);
        cursor = cell.GetCellRect().right;
    };
    place(m_portCell);
    // The compact cell appears only in view mode 1 and on rows without headers, so the same
    // transaction loses it when set to full height.
    if (m_pSettings->m_nViewMode == 1 && !m_bShowHeaders)
        place(m_compactCell);
    place(m_headerCell);
    place(m_typeCell);
    place(m_speedCell);
    for (auto& cell : m_cells)
        place(*cell);
    m_rcRow.right = std::max<int>(m_rcRow.right, cursor);

    // Counting the rows fetches the blocks' layout.
    const int decoding = decodingRows();
    m_rcDecoding = PlaceBlocksUnderRow(m_pDecodedBlocks, m_pSettings, x + kIndent, decoding, rowHeight() + 5, m_rcRow);

    // Comes after the blocks have been placed, as the packets start 5 below the row's bottom edge
    // as it stands then.
    if (t.IsExpanded())
        stackSubRows(shownSubRows(), x + kIndent, m_rcRow.bottom + 5, TRUE);
    // The packets stacked below aren't part of this value: it is the bottom of the transaction's
    // own rectangle.
    return m_rcRow.bottom;
}

// ny is moved on only if there are blocks to print; otherwise the caller's position below the own
// line stands.
void CTransactionRowRenderer::placePrintedBlocks(int x, int& ny)
{
    // Counting the rows fetches the blocks.
    const int decoding = decodingRows();
    m_rcDecoding = PlacePrintedBlocks(m_pDecodedBlocks, m_pSettings, x + kIndent, decoding, m_rcRow);
    if (decoding > 0 && m_pDecodedBlocks)
        ny = m_rcDecoding.bottom + 25;
}

// Tells how many rows the decoded data takes, 0 whenever any condition for showing it fails.
// Besides counting it fetches the blocks, so it has to run before m_pDecodedBlocks is placed or
// painted.
int CTransactionRowRenderer::decodingRows()
{
    if (!itemrows::kTransactionBlocksDrawn || !m_pTransaction || !m_pSettings || !HasOwnLine() ||
        !m_pTransaction->IsDecodingExpanded() || !itemrows::IsDecodingCellShown(*m_pSettings))
        return 0;
    // The transaction builds its packets and layout and hands the layout
    // to this row.
    const int rows = m_pTransaction->GetDecodingRowCount(m_pSettings);
    // Asked for after the row count, because counting is what makes the transaction build the
    // layout. Once set, the pointer is kept and later calls don't fetch it again.
    if (!m_pDecodedBlocks)
        m_pDecodedBlocks = m_pTransaction->GetDecodingLayout();
    return rows;
}

// The values are given by position, in the order expanded, loop start, loop end, bookmark, and
// must follow the members of LineMarks. The transaction must be set.
CTraceRowRenderer::LineMarks CTransactionRowRenderer::lineMarks() const
{
    const CUSBTransaction& t = *m_pTransaction;
    return {t.IsExpanded() != FALSE, t.HasLoopStart() != FALSE, t.HasLoopEnd() != FALSE, t.HasBookmark() != FALSE};
}

void CTransactionRowRenderer::drawOwnLine(wxDC& dc, bool print)
{
    CUSBTransaction& t = *m_pTransaction;
    // The boxes take the current pen: cells leave theirs behind.
    dc.SetPen(*wxBLACK_PEN);
    if (t.IsExpanded())
        DrawMinusBox(dc);
    else
        DrawPlusBox(dc);
    // An expanded transaction gets no loop marks on its own line.
    if (!t.IsExpanded()) {
        if (t.HasLoopStart())
            DrawLoopStartMark(dc);
        if (t.HasLoopEnd())
            DrawLoopEndMark(dc);
    }
    const int mid = (m_rcExpandBox.top + m_rcExpandBox.bottom) / 2;
    // Set once more, so the connecting line doesn't depend on the pen the boxes and marks leave
    // selected.
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(m_rcExpandBox.right, mid, m_rcExpandBox.right + kIndent, mid);
    // On screen an F::Hnp row goes without the arrow, while in print every family has one. The
    // arrow covers the first 38 of the 51 units between box and cells.
    if (print || TransactionFamilyOf(t.GetType()).family != F::Hnp)
        DrawDirectionArrow(dc, CRect(m_rcExpandBox.right, mid, m_rcExpandBox.right + 38, mid),
                           t.IsHostDataType());
    if (t.HasBookmark())
        DrawBookmarkMark(dc);
    drawSummaryCells(dc, print);
}

// Connects the expand box with one packet row: down from the box to the middle of the row's line,
// then right to its cells. Both rectangles must have been laid out, and the settings must be set.
void CTransactionRowRenderer::drawTreeLine(wxDC& dc, CPacketRowRenderer& row, bool)
{
    const int cx = (m_rcExpandBox.left + m_rcExpandBox.right) / 2;
    const CRect r = row.GetRect();
    // Aims at the middle of the line: with a row height of 20 that is 10 below the top of a full
    // row and 5 below that of a half one.
    const int my = r.top + (row.GetShowHeaders() ? rowHeight() / 2 : rowHeight() / 4);
    int right = r.left + kIndent;
    // In the trace viewer a visible idle time shifts the row's cells to the right, so the line is
    // lengthened to match. A character width of 7 adds 13 * 7 - 27 = 64, for 115 in all.
    if (traceViewer() && !m_pSettings->IsIdleTimeHidden())
        right += 13 * charWidth() - 27;
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(cx, m_rcExpandBox.bottom, cx, my);
    dc.DrawLine(cx, my, right, my);
    const CUSBPacket* p = row.GetPacket();
    if (p && TransactionFamilyOf(m_pTransaction->GetType()).family != F::Hnp)
        DrawDirectionArrow(dc, CRect(cx, my, right, my), p->IsHostPacket());
}

// Paints at the rectangles of the last Layout. A null clip paints everything; otherwise parts that
// lie wholly outside are left out where that is cheap to tell.
void CTransactionRowRenderer::Paint(wxDC& dc, const CRect* clip)
{
    if (!m_pTransaction || !m_pSettings)
        return;
    if (clip && m_rcRow.top > clip->bottom)
        return;
    if (!HasOwnLine()) {
        // With no expand box drawn, a plain line across its place ties the packet to what lies to
        // its left.
        if (m_bConnectLine) {
            const int mid = (m_rcExpandBox.top + m_rcExpandBox.bottom) / 2;
            dc.SetPen(*wxBLACK_PEN);
            dc.DrawLine(m_rcExpandBox.left, mid, m_rcExpandBox.right + kIndent, mid);
        }
        for (CPacketRowRenderer* row : shownSubRows())
            row->DrawRow(dc, TRUE, clip);
        return;
    }
    // The own line may have scrolled out at the top while its decoding rows or packets are still
    // visible, so each part is tested by itself.
    if (!clip || m_headerCell.GetCellRect().bottom >= clip->top)
        drawOwnLine(dc, false);
    if (!clip || m_rcDecoding.bottom >= clip->top)
        PaintBlocks(dc, m_pDecodedBlocks, m_rcDecoding);
    if (m_pTransaction->IsExpanded()) {
        for (CPacketRowRenderer* row : shownSubRows()) {
            row->DrawRow(dc, FALSE, clip);
            const CRect r = row->GetRect();
            // The margins are generous because the tree line starts at the expand box: a row just
            // below the clip still has its vertical line running through the visible area. Only
            // rows more than 500 below it, or ending above -100, go without.
            if (clip && (r.top > clip->bottom + 500 || r.bottom < -100))
                continue;
            drawTreeLine(dc, *row, false);
        }
    }
    if (m_pTransaction->IsSelected())
        DrawSelectionMark(dc);
}

// Lays out only rows first to last of the transaction for printing, so that it can be split up.
// Row 0 is the own line, followed by the decoding rows and then the packet rows; y is where the
// first requested row goes.
void CTransactionRowRenderer::LayoutRows(int x, int y, int first, int last)
{
    CTraceRowRenderer::Layout(x, y);
    if (!m_pTransaction || last < 0)
        return;
    first = std::max(first, 0);
    LayoutExpandBox();
    // If the own line isn't in the range, the rectangle starts with no height and grows with the
    // packet rows placed.
    m_rcRow = CRect(x, y, x, first < 1 ? y + rowHeight() : y);
    int ny = y;
    std::vector<CPacketRowRenderer*> rows = shownSubRows();
    const std::vector<int> counts = rowCountsOf(rows);
    if (!HasOwnLine()) {
        // Without an own line the packet rows are numbered from 0; further down they start after
        // the own line and the decoding rows.
        for (const SubRowRange& part : WalkRowRange(counts, 0, first, last)) {
            CPacketRowRenderer* row = rows[static_cast<size_t>(part.index)];
            const int bottom = row->Layout(x, ny, FALSE);
            m_rcRow.bottom = std::max<int>(m_rcRow.bottom, bottom);
            m_rcRow.right = std::max<int>(m_rcRow.right, row->GetRowRight());
            ny = bottom + 25;
        }
        return;
    }
    if (first < 1) {
        // The printed marks sit a little further from the box.
        placeMarksBeside(m_rcExpandBox, 2, 20);
        int cursor = x + kIndent;
        // The same order as in Layout, but without the compact cell, which isn't printed.
        std::vector<CCellEditor*> cells = {&m_portCell, &m_headerCell, &m_typeCell, &m_speedCell};
        for (auto& cell : m_cells)
            cells.push_back(cell.get());
        for (CCellEditor* cell : cells) {
            if (!cell->IsVisible())
                continue;
            cell->SetPosition(cursor, y);
            cursor = cell->GetCellRect().right;
        }
        m_rcRow.right = cursor;
        ny = y + rowHeight() + 25;
        // The decoded blocks under the line, printed whole with the item.
        placePrintedBlocks(x, ny);
    }
    if (last < 2)
        return;
    // Leaves a line's height above the packets. With y at 100 and a row height of 20, packets
    // follow at 170 after an own line without decoding rows (145 + 25), and at 125 when the range
    // starts beyond the own line.
    ny += rowHeight() + 5;
    if (!m_pTransaction->IsExpanded())
        return;
    // With 3 decoding rows the first packet row is number 4. PaintRows has to use the same base,
    // or it would draw rows that weren't laid out for this range.
    for (const SubRowRange& part : WalkRowRange(counts, 1 + decodingRows(), first, last)) {
        CPacketRowRenderer* row = rows[static_cast<size_t>(part.index)];
        const int bottom = row->Layout(x + kIndent, ny, FALSE);
        m_rcRow.bottom = std::max<int>(m_rcRow.bottom, bottom);
        m_rcRow.right = std::max<int>(m_rcRow.right, row->GetRowRight());
        ny = bottom + 25;
    }
}

// Draws what LayoutRows placed, so it must be called with the same range and before another layout
// moves the rectangles. Both walk the rows in the same way.
void CTransactionRowRenderer::PaintRows(wxDC& dc, int first, int last)
{
    if (!m_pTransaction || !m_pSettings || last < 0)
        return;
    first = std::max(first, 0);
    std::vector<CPacketRowRenderer*> rows = shownSubRows();
    const std::vector<int> counts = rowCountsOf(rows);
    if (!HasOwnLine()) {
        if (m_bConnectLine) {
            const int mid = (m_rcExpandBox.top + m_rcExpandBox.bottom) / 2;
            dc.SetPen(*wxBLACK_PEN);
            dc.DrawLine(m_rcExpandBox.left, mid, m_rcExpandBox.right + kIndent, mid);
        }
        for (const SubRowRange& part : WalkRowRange(counts, 0, first, last))
            rows[static_cast<size_t>(part.index)]->DrawRowForPrint(dc, TRUE);
        return;
    }
    if (first < 1) {
        drawOwnLine(dc, true);
        PaintBlocks(dc, m_pDecodedBlocks, m_rcDecoding);
    }
    if (last < 2 || !m_pTransaction->IsExpanded())
        return;
    for (const SubRowRange& part : WalkRowRange(counts, 1 + decodingRows(), first, last)) {
        CPacketRowRenderer* row = rows[static_cast<size_t>(part.index)];
        row->DrawRowForPrint(dc, FALSE);
        drawTreeLine(dc, *row, true);
    }
}

// --- interaction -------------------------------------------------------------------------

BOOL CTransactionRowRenderer::HitTest(int x, int y, CTraceRowRenderer*& renderer)
{
    return hitTestOwnOrSubRows(HasOwnLine(), expanded(), shownSubRows(), x, y, renderer);
}

BOOL CTransactionRowRenderer::PtInRowHeader(int x, int y) const
{
    return ptInOwnOrSubRowHeader(HasOwnLine(), expanded(), x, y);
}

void CTransactionRowRenderer::ShowCellTip(UINT flags, int x, int y)
{
    if (!m_pTransaction)
        return;
    if (HasOwnLine()) {
        // Marks and field cells are tried only if no fixed cell answered, and a tip from one of
        // them ends the search. In the other cases the packet rows, if expanded, and the base
        // class get their turn.
        if (!showFixedCellTip(flags, x, y) &&
            (showMarkTip(x, y, lineMarks(), m_pTransaction->GetBookmarkComment()) || showFieldCellTip(flags, x, y)))
            return;
        if (!expanded()) {
            CTraceRowRenderer::ShowCellTip(flags, x, y);
            return;
        }
    }
    if (CPacketRowRenderer* row = subRowAt(shownSubRows(), x, y))
        row->ShowCellTip(flags, x, y);
    if (HasOwnLine())
        CTraceRowRenderer::ShowCellTip(flags, x, y);
}

void CTransactionRowRenderer::ToggleDecodedRows()
{
    if (!m_pTransaction)
        return;
    toggleDecodingRowsOf(*m_pTransaction);
}

void CTransactionRowRenderer::BeginCellEdit(UINT flags, int x, int y)
{
    if (!m_pTransaction)
        return;
    // Goes first, so that a press on the decoded blocks is used up there and doesn't reach the
    // cells or packet rows.
    if (HasOwnLine() && pressDecoding(*m_pTransaction, m_rcDecoding, m_pDecodedBlocks, x, y))
        return;
    if (HasOwnLine()) {
        // Both steps are passed as functions, so the error codes are gathered only when the press
        // calls for them.
        auto indices = [this] { return errorListIndices(GetErrorCodes(), 32); };
        auto show = [this](const std::vector<WORD>& list) { showProtocolErrors(ErrorLevel::Transaction, list); };
        // Stops if the own line took the press, and also if the packets are collapsed: their old
        // rectangles must not react to the mouse.
        if (pressOwnLine(flags, x, y, indices, show) || !expanded())
            return;
    }
    if (CPacketRowRenderer* row = subRowAt(shownSubRows(), x, y)) {
        row->BeginCellEdit(flags, x, y);
        return;
    }
}

void CTransactionRowRenderer::OnRowDoubleClick(UINT flags, int x, int y)
{
    if (!m_pTransaction)
        return;
    if (HasOwnLine()) {
        // The bookmark goes before the number header, and only the header expands or collapses.
        // Double clicks that hit neither pass on to the packet rows if those are shown.
        if (editBookmarkComment(*m_pTransaction, m_rcBookmark, x, y, [this](CString& comment) { return askBookmarkComment(comment); }))
            return;
        if (::PtInRect(&m_headerCell.GetHeaderRect(), CPoint(x, y))) {
            ExpandOrCollapse();
            return;
        }
        if (!expanded())
            return;
    }
    if (CPacketRowRenderer* row = subRowAt(shownSubRows(), x, y)) {
        row->OnRowDoubleClick(flags, x, y);
        return;
    }
}

void CTransactionRowRenderer::OnContextCommand(int command, int x, int y)
{
    if (!m_pTransaction || IsFilteredOut())
        return;
    // Below the own line the command is meant for a packet, not for the transaction. While
    // collapsed there is nothing there to take it.
    if (!HasOwnLine() || !IsYInFirstCell(x, y)) {
        if (HasOwnLine() && !expanded())
            return;
        // The 5 added to the bottom covers the gap between rows, so a click in the gap goes to the
        // row above it.
        for (CPacketRowRenderer* row : shownSubRows())
            if (y >= row->GetRect().top && y <= row->GetRect().bottom + 5) {
                row->OnContextCommand(command, x, y);
                return;
            }
        return;
    }
    CUSBTransaction& t = *m_pTransaction;
    switch (command) {
    case CmdStartLoop:
        t.SetLoopStart(!t.HasLoopStart());
        break;
    case CmdEndLoop:
        t.SetLoopEnd(!t.HasLoopEnd());
        break;
    case CmdBookmark:
        if (t.HasBookmark()) {
            t.SetBookmark(FALSE);
        } else {
            // The question starts out with the comment already stored. Cancelling returns at once,
            // leaving the bookmark unset and nothing redrawn or marked as modified.
            CString comment = t.GetBookmarkComment();
            if (!askBookmarkComment(comment))
                return;
            t.SetBookmarkComment(comment);
            t.SetBookmark(TRUE);
            if (m_pEditListener)
                m_pEditListener->SetRowChanged();
        }
        break;
    case CmdRetry:
        // Nothing is redrawn for this flag; the change is only reported.
        t.SetOptionFlag(!t.GetOptionFlag());
        modified();
        return;
    default:
        return;
    }
    redraw();
    modified();
}

void CTransactionRowRenderer::EndCellEdit(int x, int y)
{
    if (!m_pTransaction)
        return;
    // Edits outside the own line are passed to the packet rows first; what remains concerns this
    // row's own cells.
    if (endEditOffOwnLine(HasOwnLine(), expanded(), shownSubRows(), x, y))
        return;
    const CString text = m_pEditControl ? m_pEditControl->GetText(0) : CString();
    CUSBTransaction& t = *m_pTransaction;
    // Port and speed aren't among m_cells, so they are handled before the loop.
    if (commitPortOrSpeed(t, text, x, y))
        return;
    for (auto& cell : m_cells) {
        if (!cell->IsVisible() || !cell->PtInCell(x, y))
            continue;
        cell->SetValueText(text);
        const int id = cell->GetCell().GetId();
        // The start time is held in several places: here, in the first packet row's cell, in the
        // packet itself and in the parent row. All are brought up to date, or they would show
        // different times.
        if (id == kStartTimeFieldId) {
            if (CPacketRowRenderer* first = GetSubRow(0)) {
                if (CCellEditor* own = first->FindOwnCell(kStartTimeFieldId))
                    own->SetValueText(text);
            }
            if (CUSBPacket* p = t.GetPacketAt(0))
                p->SetTimeText(text);
            if (m_pParentRow)
                m_pParentRow->UpdateTimeCell();
        } else if (m_pParentRow) {
            // With a parent the edit goes up to it instead of being applied here; only a
            // transaction standing alone writes its packets directly.
            m_pParentRow->SetFieldText(id, text);
        } else {
            ApplyFieldEdit(id, text);
        }
        modified();
        return;
    }
}

// Writes an edited field to every packet row's packet that has the field, or straight to the
// packets while collapsed. Nothing happens if this row shows no cell for the field.
void CTransactionRowRenderer::ApplyFieldEdit(int fieldId, const CString& text)
{
    if (!m_pTransaction || m_pTransaction->GetType() == CUSBTransaction::TypeSingle || !m_pSettings)
        return;
    CCellEditor* own = FindOwnCell(fieldId);
    if (!own)
        return;
    own->SetValueText(text);
    const CDisplayCell* def = m_pSettings->FindCell(fieldId);
    const int fmt = def ? def->m_nDataFormat : own->GetCell().m_nDataFormat;
    // While collapsed there may be no packet rows, so the packets are written directly and this
    // row's own cell is passed along in place of theirs. A negative field value marks a packet
    // without the field.
    if (!expanded()) {
        for (int i = 0; i < m_pTransaction->GetPacketCount(); ++i) {
            CUSBPacket* p = m_pTransaction->GetPacketAt(i);
            if (!p || p->GetFieldValue(fieldId) < 0)
                continue;
            CPacketRowRenderer::WriteTypedField(*p, fieldId, text, fmt, own, m_pNotifyTarget);
        }
        return;
    }
    for (auto& row : m_subRows) {
        CUSBPacket* p = row->GetPacket();
        if (!p || p->GetFieldValue(fieldId) < 0)
            continue;
        CPacketRowRenderer::WriteTypedField(*p, fieldId, text, fmt, row->FindOwnCell(fieldId), m_pNotifyTarget);
        if (m_pNotifyTarget) {
            // A token's CRC5 covers its address and endpoint, so editing either can change it; the
            // cell's text is read again from the packet.
            if (CCellEditor* crc = row->FindOwnCell(CUSBPacket::FieldCRC5))
                crc->SetValueText(p->GetFieldText(CUSBPacket::FieldCRC5, crc->GetCell().m_nDataFormat));
        }
    }
}

// Refills a handshake cell that already exists and adds none. Its steps repeat those in
// buildCells, so a change to one belongs in the other.
void CTransactionRowRenderer::RefreshHandshakeCell()
{
    if (!m_pTransaction || !m_pSettings)
        return;
    const CDisplayCell* def = m_pSettings->GetHandshakeCell();
    CCellEditor* cell = def ? FindCell(def->GetId(), def->GetIdFlags()) : nullptr;
    if (!def || !def->m_bVisible || !cell)
        return;
    cell->SetCell(*def);
    cell->GetCell().m_nDrawKind = 2;
    cell->SetIcon(IconHandshake);
    const CString value = handshakeName(m_pTransaction->GetHandshakePid());
    cell->SetHeaderText(" Handshake");
    cell->SetValueText(value);
    cell->SetTipValue(def->m_strTip + value);
}

void CTransactionRowRenderer::RefreshTimeCell()
{
    if (!HasOwnLine() || !GetSubRow(0))
        return;
    // Takes the time from the first packet row, so a collapsed transaction without packet rows
    // keeps the text it has.
    if (CCellEditor* cell = FindOwnCell(kStartTimeFieldId))
        if (const CUSBPacket* p = GetSubRow(0)->GetPacket())
            cell->SetValueText(p->FormatTime(TRUE));
}

// --- data text ------------------------------------------------------------------------------

BOOL CTransactionRowRenderer::IsDataPacket(const CUSBPacket& p) const
{
    if (!p.IsPacket() || !CUSBPacket::IsDataPid(p.GetPid()))
        return FALSE;
    // In viewer kind 101 only data packets sent by the host count; elsewhere the direction doesn't
    // matter.
    return viewerKind() != 101 || p.IsHostPacket();
}

CString CTransactionRowRenderer::GetPacketDataText(const CUSBPacket& p) const
{
    if (!IsDataPacket(p))
        return CString();
    return p.GetDataText(2);
}

CString CTransactionRowRenderer::GetTransactionDataText() const
{
    CString text;
    if (!m_pTransaction)
        return text;
    // Reads the transaction's packets rather than the packet rows, so the data is complete even
    // while collapsed. Hidden packets and those without data add nothing.
    for (int i = 0; i < m_pTransaction->GetPacketCount(); ++i)
        if (const CUSBPacket* p = m_pTransaction->GetPacketAt(i); p && !p->IsHidden())
            text += GetPacketDataText(*p);
    return text;
}

BOOL CTransactionRowRenderer::HasDataPackets() const
{
    if (!m_pTransaction)
        return FALSE;
    for (int i = 0; i < m_pTransaction->GetPacketCount(); ++i)
        if (const CUSBPacket* p = m_pTransaction->GetPacketAt(i); p && !p->IsHidden() && IsDataPacket(*p))
            return TRUE;
    return FALSE;
}

BOOL CTransactionRowRenderer::IsDataFieldAt(int x, int y, BOOL check)
{
    if (!m_pTransaction)
        return FALSE;
    return dataFieldAtOwnOrSubRows(HasOwnLine(), expanded(), allSubRows(), x, y, check,
                                   [this] { return HasDataPackets(); });
}

CString CTransactionRowRenderer::GetDataText(int x, int y, BOOL check)
{
    CString text;
    if (!m_pTransaction)
        return text;
    if (HasOwnLine()) {
        if (check && !PtInRow(x, y))
            return text;
        // A point on the own line stands for the whole transaction; below it each packet row
        // decides for itself what it adds.
        if (IsYInFirstCell(x, y))
            return GetTransactionDataText();
        if (!expanded())
            return text;
    }
    for (auto& row : m_subRows)
        text += row->GetDataText(x, y, check);
    return text;
}

// --- edit navigation, anchors, positions, menu -------------------------------------------------

std::vector<SubRowEditing> CTransactionRowRenderer::editableSubRows() const
{
    std::vector<SubRowEditing> subs;
    // Collapsed packets offer nothing to edit, so moving between cells stays on the own line.
    if (HasOwnLine() && !expanded())
        return subs;
    // The functions are given by position, in the order hit test, first, last, next, previous.
    // They hold plain row pointers, so the list may not outlive the packet rows.
    for (CPacketRowRenderer* row : shownSubRows())
        subs.push_back({[row](int x, int y) { return row->PtInRow(x, y) != FALSE; }, [row] { return row->EditFirstCell(); },
                        [row] { return row->EditFromLastCell(); },
                        [row](int x, int y) { return row->EditNextCell(x, y); },
                        [row](int x, int y) { return row->EditPreviousCell(x, y); }});
    return subs;
}

BOOL CTransactionRowRenderer::EditFirstCell()
{
    // Own cells come before those of the packets. Without an own line the first list is empty and
    // the search starts in the packet rows, as it does in the three methods below.
    return EditFirstAcross(HasOwnLine() ? editableFurtherCells() : std::vector<CCellEditor*>(), editableSubRows());
}

BOOL CTransactionRowRenderer::EditLastCell()
{
    return EditLastAcross(HasOwnLine() ? editableFurtherCells() : std::vector<CCellEditor*>(), editableSubRows());
}

BOOL CTransactionRowRenderer::EditNextCell(int x, int y)
{
    return EditNextAcross(HasOwnLine() ? editableFurtherCells() : std::vector<CCellEditor*>(), editableSubRows(), x,
                          y);
}

BOOL CTransactionRowRenderer::EditPreviousCell(int x, int y)
{
    return EditPreviousAcross(HasOwnLine() ? editableFurtherCells() : std::vector<CCellEditor*>(), editableSubRows(),
                              x, y);
}

int CTransactionRowRenderer::GetAnchorPoint(const CTracePosition& position, int& y)
{
    const CRect& number = m_headerCell.GetCellRect();
    const int packet = position.GetPacketIndex();
    // Sets both coordinates to -20, the same answer as for a packet that is hidden or missing.
    if (!m_pTransaction)
        return y = -20;
    const bool ownLine = HasOwnLine();
    // The own line is the anchor when the position names no packet, or when the packet is one of
    // several folded away in a collapsed transaction.
    if (ownLine && (packet < 0 || (!expanded() && m_pTransaction->GetRealPacketCount() > 1))) {
        y = m_rcRow.top + (m_bShowHeaders ? rowHeight() / 2 : rowHeight() / 4);
        return m_rcRow.left;
    }
    const CUSBPacket* record = m_pTransaction->GetPacketAt(packet);
    if (!record || record->IsHidden()) {
        y = -20;
        return -20;
    }
    // Turns the packet index into a sub row index by counting the visible packets up to it. With
    // packet 1 hidden, packet 2 is the second one shown and so sub row 1.
    int shown = 0;
    for (int i = 0; i <= packet; ++i)
        if (!m_pTransaction->GetPacketAt(i)->IsHidden())
            ++shown;
    CPacketRowRenderer* row = GetSubRow(shown - 1);
    // Used only if the row really belongs to the packet; without a matching row the number cell
    // serves as anchor.
    const CRect& cell = row && row->GetRecordIndex() == packet ? row->GetHeaderCell().GetCellRect() : number;
    y = (cell.top + cell.bottom) / 2;
    return (cell.left + cell.right) / 2;
}

// The reverse of GetAnchorPoint: -1 stands for the transaction's own line, otherwise the packet's
// real index is stored, not its place among the shown rows. A point that hits nothing leaves the
// position unchanged.
void CTransactionRowRenderer::GetPosition(int x, int y, CTracePosition& position)
{
    if (!m_pTransaction)
        return;
    if (HasOwnLine() && IsYInFirstCell(x, y)) {
        position.SetPacketIndex(-1);
        position.SetPage(GetPage());
        return;
    }
    if (HasOwnLine() && !expanded())
        return;
    for (CPacketRowRenderer* row : shownSubRows())
        if (y >= row->GetRect().top && y <= row->GetRect().bottom + 5) {
            position.SetPacketIndex(row->GetRecordIndex());
            position.SetPage(GetPage());
            return;
        }
}

// Lists the commands whose flags are on, the same four that OnContextCommand toggles, so a new
// toggle has to be added in both places.
std::vector<int> CTransactionRowRenderer::GetCheckedCommands() const
{
    std::vector<int> commands;
    if (!m_pTransaction)
        return commands;
    if (m_pTransaction->HasLoopStart())
        commands.push_back(CmdStartLoop);
    if (m_pTransaction->HasLoopEnd())
        commands.push_back(CmdEndLoop);
    if (m_pTransaction->HasBookmark())
        commands.push_back(CmdBookmark);
    if (m_pTransaction->GetOptionFlag())
        commands.push_back(CmdRetry);
    return commands;
}

int CTransactionRowRenderer::OnSelectCommand(int reason)
{
    // Packet rows take part only while they are shown, that is, without an own line or when
    // expanded; otherwise the answer is 0.
    if (!(!HasOwnLine() || expanded()))
        return 0;
    return selectCommandInSubRows(reason);
}
