/*
 * Shows one USB transfer as a line of cells, with its decoded tables and the rows of its splits
 * below, and writes the user's edits back into the transfer. SetTransfer binds the transfer and
 * builds the cells; Layout or LayoutRows then places them, and painting, hit testing and editing
 * work from the rectangles that pass left behind. Sub-rows exist just for a window of splits
 * around the scrolled position, so the other splits are measured from the model. Edits to the
 * setup or the counts end in rebind, which recreates the cells from the changed transfer. A
 * transfer of type TypeNone is a wrapper that draws no line of its own.
 */
#include "app/render/TransferRowRenderer.h"

#include "app/model/ExrClassReqCodes.h"

#include "app/hld/EndpointAlertDlg.h"

#include "app/exerciser/ExrProgramBuilder.h"
#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"
#include "app/model/DisplaySettings.h"
#include "app/model/EndpointTable.h"
#include "app/model/ExrClassReqCodes.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/ItemRowLayout.h"
#include "app/model/ProtocolErrorTexts.h"
#include "app/model/RowNameTables.h"
#include "app/model/TracePosition.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/BlockPainter.h"
#include "app/render/RowControls.h"
#include "app/render/RowRanges.h"

#include <wx/dc.h>

#include <algorithm>
#include <unordered_set>
#include <climits>

namespace {

// The decoded tables start this far to the right of the row's origin. Split rows are shifted by
// kSubIndent instead, and stay unshifted when the transfer draws no line of its own.
constexpr int kIndent = 51;
constexpr int kSubIndent = 30;
constexpr int kWrapperType = CUSBTransfer::TypeNone;

// Transfer Fields ids of the cells the row builds.
enum FieldId
{
    IdStartTime = 20,  // a packet field
    IdBytesTransferred = 27,
    // The order from here to IdLength matters: setupCellAt and opensList test IdDirection to
    // IdDescType as one range, EndCellEdit tests IdRequest to IdLength, and addSetupCell takes ids
    // from IdValue up, except IdDescType, as numbers.
    IdRequestType = 32,
    IdDirection = 33,
    IdType = 34,
    IdRecipient = 35,
    IdRequest = 36,
    IdValue = 37,
    IdDescType = 38,
    IdDescIndex = 39,
    IdIndex = 40,
    IdLength = 41,
    IdTransferData = 42,
    IdSplitCount = 43
};

// A cell's id word holds the field id in its low byte and flags in its high byte. This flag tells
// the transfer's cells from packet field cells, so a lookup needs both parts.
constexpr int kTransferFlag = CDisplayCell::TransferFieldFlag;

// A setup cell's bit range in the setup bit string.
struct SetupRange
{
    int id;
    // Positions count characters from the left of the 64-digit string, so 0 is the top bit of the
    // first setup byte. Both ends are inclusive: 8 to 15 is a width of 15 - 8 + 1 = 8.
    int first;
    int last;
};

// The 16-bit fields lie low byte first, so the descriptor type, the high byte of the value field,
// sits at 24 to 31, after the descriptor index at 16 to 23. Ranges overlap: writing IdValue
// replaces both of these, and writing IdRequestType replaces direction, type and recipient.
constexpr SetupRange kSetupRanges[] = {
    {IdRequestType, 0, 7}, {IdDirection, 0, 0},  {IdType, 1, 2},      {IdRecipient, 3, 7},  {IdRequest, 8, 15},
    {IdValue, 16, 31},     {IdDescType, 24, 31}, {IdDescIndex, 16, 23}, {IdIndex, 32, 47}, {IdLength, 48, 63}};

// Gives null for a field that is not part of the setup, such as IdBytesTransferred; callers then
// leave the transfer unchanged.
const SetupRange* findRange(int id)
{
    for (const SetupRange& r : kSetupRanges)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Default setups of the standard requests, the 8 bytes in wire order.
constexpr CodeText kDefaultSetups[] = {
    {0, "8000000000000200"},  {1, "0001010000000000"}, {3, "0003010000000000"}, {5, "0005020000000000"},
    {6, "8006000100001200"},  {7, "0007000100001200"}, {8, "8008000000000100"}, {9, "0009010000000000"},
    {10, "810A000001000100"}, {11, "010B010001000000"}, {12, "820C000001000200"}};


// Everything not listed gives false, control types included, so buildCells asks this just for
// transfers that are not control transfers and labels the rest "Out".
bool isInType(int type)
{
    switch (type) {
    case CUSBTransfer::TypeIsoIn:
    case CUSBTransfer::TypeBulkIn:
    case CUSBTransfer::TypeIntIn:
    case CUSBTransfer::TypeSplitIsoIn:
    case CUSBTransfer::TypeSplitBulkIn:
    case CUSBTransfer::TypeSplitIntIn:
        return true;
    default:
        return false;
    }
}

// Formats 0 and 1 are decimal, 4 and 5 binary, and any other format counts as hexadecimal.
int radixOf(int format)
{
    return format == 0 || format == 1 ? 10 : (format == 4 || format == 5) ? 2 : 16;
}

// Gives exactly the asked number of digits, highest bit first: 6 in 8 bits is "00000110". Bits
// above the width are dropped, so the result can be spliced into the setup string without shifting
// what follows.
CString binaryDigits(unsigned value, int bits)
{
    CString text;
    for (int i = bits - 1; i >= 0; --i)
        text += (value >> i) & 1 ? '1' : '0';
    return text;
}

// A number in a radix (10, 16 or 2), without prefix or padding.
CString radixText(unsigned value, int radix)
{
    if (radix == 10)
        return FormatString("%u", value);
    if (radix == 16)
        return FormatString("%X", value);
    CString digits;
    // The loop runs at least once, so 0 gives "0" and not an empty text. Digits are put in front
    // as they come: 5 grows from "1" to "01" to "101".
    do {
        digits = CString(value & 1 ? "1" : "0") + digits;
        value >>= 1;
    } while (value);
    return digits;
}

// Characters that are not hexadecimal digits are skipped, so "80 06" and "8006" both give the same
// 16 bits. The length of the result is four times the number of digits found.
CString hexToBits(const CString& hex)
{
    CString bits;
    for (int i = 0; i < hex.GetLength(); ++i) {
        const char c = hex[i];
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v >= 0)
            bits += binaryDigits(static_cast<unsigned>(v), 4);
    }
    return bits;
}

CString bitsToHex(const CString& bits)
{
    CString hex;
    // Works in whole groups of four; one to three bits left over at the end are dropped. Any
    // character other than '1' counts as 0.
    for (int i = 0; i + 4 <= bits.GetLength(); i += 4) {
        int v = 0;
        for (int j = 0; j < 4; ++j)
            v = v * 2 + (bits[i + j] == '1' ? 1 : 0);
        hex += "0123456789ABCDEF"[v];
    }
    return hex;
}

// Fits digits to a width: cut on the left, or padded with "0" on the left.
CString fitLeft(const CString& digits, int width)
{
    // Keeps the low-order digits when the text is too long: "110000001" cut to 8 is "10000001",
    // while "101" padded to 8 is "00000101".
    if (digits.GetLength() >= width)
        return digits.Right(width);
    return CString(std::string(static_cast<size_t>(width - digits.GetLength()), '0')) + digits;
}

// The value of a typed number: decimal, hexadecimal or binary; 0 for an
// empty or unreadable text.
unsigned long readNumber(const CString& text, int radix)
{
    CString t = text;
    t.Trim();
    if (radix == 16 && (t.Left(2) == "0x" || t.Left(2) == "0X"))
        t = t.Mid(2);
    // strtoul takes a 0x prefix in base 16 by itself, but older C libraries do not know 0b in base
    // 2: they would stop at the b and give 0.
    if (radix == 2 && (t.Left(2) == "0b" || t.Left(2) == "0B"))
        t = t.Mid(2);
    // Reading stops at the first character that is no digit of the radix, and a number too large
    // gives the largest unsigned long. The callers limit or mask the result, so this method does
    // not check the range.
    return std::strtoul(t.c_str(), nullptr, radix);
}

// The first packet of the first transaction of the first split.
CUSBPacket* firstPacket(const CUSBTransfer& t)
{
    // Split and transaction are each tested before they are used, and the caller has to test the
    // packet in turn: addStartTimeCell adds no cell without one.
    const CUSBSplit* split = t.GetSplitAt(0);
    const CUSBTransaction* transaction = split ? split->GetTransactionAt(0) : nullptr;
    return transaction ? transaction->GetPacketAt(0) : nullptr;
}

// The first packet of the first transaction of the first split that carries
// a packet field.
CUSBPacket* fieldPacket(const CUSBTransfer& t, int field)
{
    for (int i = 0; i < t.GetSplitCount(); ++i) {
        const CUSBSplit* split = t.GetSplitAt(i);
        const int index = split->FindTransactionWithField(field);
        // A split without such a transaction is passed over and does not end the search, so a
        // field that first turns up in a later split is still found.
        if (index < 0)
            continue;
        const CUSBTransaction* transaction = split->GetTransactionAt(index);
        const int packet = transaction->FindPacketWithField(field);
        if (packet >= 0)
            return transaction->GetPacketAt(packet);
    }
    return nullptr;
}

} // namespace

CTransferRowRenderer::CTransferRowRenderer()
{
    m_headerCell.SetIcon(IconTransfer);
    m_typeCell.SetOwner(this);
}

CTransferRowRenderer::~CTransferRowRenderer()
{
    // This has to run while the transfer still names this row, because DeleteSubRows clears the
    // splits' row pointers just under that condition. Detaching first would leave the splits
    // pointing at destroyed rows.
    DeleteSubRows();
    // Another renderer may have taken over the transfer in the meantime; its attachment must not
    // be undone here.
    if (m_pTransfer && m_pTransfer->GetRowRenderer() == this)
        m_pTransfer->AttachRowRenderer(nullptr);
}

ITransferProgram* CTransferRowRenderer::GetTransferProgram() const
{
    return m_pProgramBuilder;
}

CSplitRowRenderer* CTransferRowRenderer::AddSubRow()
{
    m_subRows.push_back(std::make_unique<CSplitRowRenderer>());
    // The index is read after the row has been appended, hence the minus one: the first row gets
    // 0. The row list owns the row, and the returned pointer ends with the next DeleteSubRows.
    m_subRows.back()->SetRecordIndex(GetSubRowCount() - 1);
    m_subRows.back()->SetParentRow(this);
    return m_subRows.back().get();
}

// Empties the row list and forces the next RebuildSubRows to make rows anew. If another renderer
// is attached to the transfer, the splits' pointers are left alone, since they may belong to that
// renderer's rows.
void CTransferRowRenderer::DeleteSubRows()
{
    // The splits keep pointers to their rows: they forget them first.
    if (m_pTransfer && m_pTransfer->GetRowRenderer() == this)
        for (int i = 0; i < m_pTransfer->GetSplitCount(); ++i)
            m_pTransfer->GetSplitAt(i)->SetRowRenderer(nullptr);
    m_subRows.clear();
    // A computed window starts at 0 or later, so -1 matches none and RebuildSubRows cannot take
    // its early exit.
    m_nPreviousFirst = m_nPreviousEnd = -1;
}

// --- state ---------------------------------------------------------------------------------

bool CTransferRowRenderer::wrapper() const
{
    // Such a transfer has no cells built for it; level, selection and closing lists are left to
    // the split rows.
    return m_pTransfer && m_pTransfer->GetType() == kWrapperType;
}

// Most methods branch on this first, since without an own line the split rows begin at the row's
// origin and take clicks directly. Missing settings count as showing the line; a wrapper does not
// show one whatever the settings say.
bool CTransferRowRenderer::ownLineShown() const
{
    return m_pTransfer && !wrapper() && (!m_pSettings || m_pSettings->IsTransferLevelVisible());
}

bool CTransferRowRenderer::expanded() const
{
    return m_pTransfer && m_pTransfer->IsExpanded();
}

// Chooses the editable setup cells of buildProgramControlCells over the decoded request fields
// that buildCells gives a control transfer elsewhere.
bool CTransferRowRenderer::programControl() const
{
    return m_pTransfer && CUSBTransfer::IsControlType(m_pTransfer->GetType()) && viewerKind() == 101;
}

// The open state is kept in the transfer, apart from the column's visibility. Hiding the
// interpreted data column therefore hides open decoding rows, and showing it again brings them
// back.
bool CTransferRowRenderer::decodingShown() const
{
    const CDisplayCell* interpreted = m_pSettings ? m_pSettings->GetInterpretedDataCell() : nullptr;
    return m_pTransfer && m_pTransfer->IsDecodingExpanded() && interpreted && interpreted->m_bVisible;
}

// The result leaves out empty slots, hidden splits and hidden split types, so a position in it is
// not a split index. Code that needs the split's index has to ask the row, as GetPosition does
// with GetRecordIndex.
std::vector<CSplitRowRenderer*> CTransferRowRenderer::shownSubRows() const
{
    std::vector<CSplitRowRenderer*> rows;
    for (const auto& row : m_subRows) {
        if (!row || !row->GetSplit() || row->IsFilteredOut())
            continue;
        // A split type without a display cell counts as visible. splitShown applies the same rule
        // to the model, and the two must agree, or heights and line numbers drift away from the
        // rows on screen.
        const CDisplayCell* def = m_pSettings ? m_pSettings->FindSplitTypeCell(row->GetSplit()->GetType()) : nullptr;
        if (def && !def->m_bVisible)
            continue;
        rows.push_back(row.get());
    }
    return rows;
}

std::vector<WORD> CTransferRowRenderer::errorCodes() const
{
    std::vector<WORD> codes(CUSBTransfer::kMaxErrorCodes);
    WORD count = 0;
    if (m_pTransfer)
        m_pTransfer->GetErrorCodes(codes.data(), count);
    // The buffer starts at its full capacity and is cut to the reported count. The minimum keeps a
    // larger count from growing it with zero entries that would pass for error codes.
    codes.resize(std::min<size_t>(count, codes.size()));
    return codes;
}

int CTransferRowRenderer::GetRowLevel(CTraceRowRenderer*& renderer)
{
    // A wrapper answers with the level of its first split's row. If that split has no row at the
    // moment, the transfer itself is given.
    if (wrapper())
        if (CSplitRowRenderer* row = GetSubRow(0))
            return row->GetRowLevel(renderer);
    renderer = this;
    return LevelTransfer;
}

void CTransferRowRenderer::SetRowExpanded(BOOL on)
{
    // The transfer's own state is set first, then that of the split rows that exist now; splits
    // outside the sub-row window are not touched.
    SetRowExpandedOnly(on);
    for (auto& row : m_subRows)
        if (row)
            row->SetRowExpanded(on);
}

void CTransferRowRenderer::SetRowExpandedOnly(BOOL on)
{
    if (!m_pTransfer)
        return;
    // Read before SetFullHeight, because the header rule below compares the state on both sides of
    // that call.
    const BOOL was = m_pTransfer->IsFullHeight();
    m_pTransfer->SetFullHeight(on);
    // Clearing the state of a transfer that still reports it set keeps the
    // headers.
    if (on || !was || !m_pTransfer->IsFullHeight())
        SetShowHeaders(on);
}

// On entry lines is the number of lines to measure, and on return the number still unused, not
// below 0. A collapsed transfer asked for 10 lines returns the height of its own line plus the gap
// of 5, and leaves 9.
int CTransferRowRenderer::GetRowsHeight(int& lines, const CDisplaySettings*)
{
    if (!m_pTransfer || !m_pSettings || lines <= 0)
        return 0;
    // The lines as Layout stacks them: the own line and the decoding rows,
    // then the splits, those outside the sub-row window by their own
    // measure, those in it by their rows.
    int height = 0;
    if (ownLineShown()) {
        height += ownLineHeight() + 5;
        --lines;
        // A collapsed transfer ends here, so its splits use up none of the caller's lines.
        if (!expanded()) {
            lines = std::max(lines, 0);
            return height;
        }
    }
    for (int i = 0; i < m_pTransfer->GetSplitCount() && lines > 0; ++i)
        if (splitShown(i))
            height += splitLinesHeight(i, lines);
    // splitLinesHeight takes off a split's whole line count even when just part of it fitted, so
    // the rest can be negative here.
    lines = std::max(lines, 0);
    return height;
}

// The offset decides which splits get rows, so the window is worked out again after a change. A
// collapsed transfer with its own line shows no split rows and skips this.
void CTransferRowRenderer::SetSkippedLines(int lines)
{
    SetLineOffset(lines);
    if (m_pTransfer && (!ownLineShown() || expanded()))
        RebuildSubRows();
}

// A line without headers draws just the value half of its cells, hence half the height.
int CTransferRowRenderer::ownLineHeight() const
{
    return m_bShowHeaders ? rowHeight() : rowHeight() / 2;
}

// The model's side of shownSubRows: it also answers for splits outside the window, which have no
// row to ask.
bool CTransferRowRenderer::splitShown(int index) const
{
    const CUSBSplit* split = m_pTransfer->GetSplitAt(index);
    if (!split || split->IsHidden())
        return false;
    const CDisplayCell* def = m_pSettings ? m_pSettings->FindSplitTypeCell(split->GetType()) : nullptr;
    return !def || def->m_bVisible;
}

// Measures at most the given lines of one split, then takes the split's whole count off. With 3
// lines left, a split of 5 lines is measured for 3 and leaves -2, which the callers read as used
// up.
int CTransferRowRenderer::splitLinesHeight(int index, int& lines) const
{
    if (CSplitRowRenderer* row = GetSubRow(index)) {
        const int count = row->GetRowCount();
        // A copy is passed because GetRowsHeight counts its argument down, while the amount taken
        // off lines must be the full count.
        int part = std::min(lines, count);
        const int height = row->GetRowsHeight(part, m_pSettings);
        lines -= count;
        return height;
    }
    CUSBSplit* split = m_pTransfer->GetSplitAt(index);
    // A split without a row is measured by the model with the same settings, so it takes its room
    // before a row has been made for it.
    const int count = split->GetRowCount(m_pSettings);
    int part = std::min(lines, count);
    int height = 0;
    split->GetRowOffset(part, height, m_pSettings, FALSE);
    lines -= count;
    return height;
}

// The room of the shown splits above the sub-row window. The layout leaves it free, so the first
// existing row lands where it would stand if each split had one.
int CTransferRowRenderer::heightBeforeWindow() const
{
    int height = 0;
    // Large enough that no split is cut short: the whole height above the window is wanted, not a
    // limited number of lines.
    int lines = INT_MAX;
    for (int i = 0; i < m_nWindowFirst && i < m_pTransfer->GetSplitCount(); ++i)
        if (splitShown(i))
            height += splitLinesHeight(i, lines);
    return height;
}

// The line number is counted down as lines are passed. When null comes back with line at 0 or
// more, this transfer is used up and line tells the caller how far to go on in what follows.
CTraceRowRenderer* CTransferRowRenderer::GetRowAtLine(int& line)
{
    if (!m_pTransfer)
        return nullptr;
    if (ownLineShown()) {
        if (line == 0)
            return this;
        --line;
        // The transfer's line has been taken off already, so a caller can go on counting with the
        // next transfer.
        if (!expanded())
            return nullptr;
    }
    // Splits outside the sub-row window have no row: their lines are
    // passed over.
    for (int i = 0; i < m_pTransfer->GetSplitCount(); ++i) {
        if (!splitShown(i))
            continue;
        if (CSplitRowRenderer* row = GetSubRow(i)) {
            // The split row counts the line down in the same manner, so after a miss the loop can
            // carry on with what is left.
            if (CTraceRowRenderer* found = row->GetRowAtLine(line))
                return found;
        } else {
            line -= m_pTransfer->GetSplitAt(i)->GetRowCount(m_pSettings);
        }
        // Below zero means the line lay within the split just passed. No row can be given for it,
        // and going on would answer with a row further down.
        if (line < 0)
            return nullptr;
    }
    return nullptr;
}

int CTransferRowRenderer::GetItemCount()
{
    return m_pTransfer ? m_pTransfer->GetPacketCount() : 0;
}

int CTransferRowRenderer::GetRowCount()
{
    return m_pTransfer ? m_pTransfer->GetRowCount(m_pSettings, &m_descriptorTable) : 0;
}

BOOL CTransferRowRenderer::IsFilteredOut()
{
    return m_pTransfer && m_pTransfer->IsHidden();
}

BOOL CTransferRowRenderer::IsSelected()
{
    // The first split's row holds the answer for a wrapper; without that row the wrapper counts as
    // not selected.
    if (wrapper())
        return GetSubRow(0) ? GetSubRow(0)->IsSelected() : FALSE;
    return m_pTransfer && m_pTransfer->IsSelected();
}

void CTransferRowRenderer::SetSelected(BOOL selected)
{
    if (!m_pTransfer)
        return;
    // Outside the trace viewer, and for a wrapper, the selection is handed to the first split's
    // row and the transfer's own flag is not set here.
    if (wrapper() || !traceViewer()) {
        if (CSplitRowRenderer* row = GetSubRow(0))
            row->SetSelected(selected);
        return;
    }
    m_pTransfer->SetSelected(selected);
}

// Flips the flag and nothing else. ExpandOrCollapse adds the sub-rows, the new layout and the
// notices to the owner.
void CTransferRowRenderer::ToggleExpanded()
{
    if (m_pTransfer)
        m_pTransfer->SetExpanded(!m_pTransfer->IsExpanded());
}

void CTransferRowRenderer::SetPidFieldTable(CPidFieldTable* table)
{
    // Kept here as well as handed down, because createSubRow passes the same table to rows made
    // later.
    m_pPidFieldTable = table;
    for (auto& row : m_subRows)
        if (row)
            row->SetPidFieldTable(table);
}

void CTransferRowRenderer::SetOwnerWnd(CRowWindow* window)
{
    CTraceRowRenderer::SetOwnerWnd(window);
    for (auto& row : m_subRows)
        if (row)
            row->SetOwnerWnd(window);
}

// Gives headers to the first row and to each row that follows an expanded one. Rows in an unbroken
// run of collapsed ones go without, since the header above still applies to them.
void CTransferRowRenderer::ArrangeRowHeights()
{
    // Starting as true is what gives the first row its headers.
    bool previousExpanded = true;
    for (auto& row : m_subRows) {
        if (!row || !row->GetSplit())
            continue;
        const BOOL full = previousExpanded ? TRUE : FALSE;
        // For a plain split the headers belong to its transaction's row, so the state is set
        // there, and that transaction's expansion decides about the next row.
        if (row->GetSplit()->GetType() == CUSBSplit::TypePlain) {
            CTransactionRowRenderer* inner = row->GetSubRow(0);
            if (inner) {
                inner->SetRowExpandedOnly(full);
                inner->ArrangeRowHeights();
            }
            // A plain split without a transaction row counts as collapsed, so the row after it
            // gets no headers.
            previousExpanded = inner && inner->GetTransaction() && inner->GetTransaction()->IsExpanded();
        } else {
            row->SetShowHeaders(full);
            row->ArrangeRowHeights();
            previousExpanded = row->GetSplit()->IsExpanded();
        }
    }
}

// --- binding -------------------------------------------------------------------------------

void CTransferRowRenderer::SetTransfer(CUSBTransfer* transfer)
{
    // Unbinding keeps the row objects but takes their splits away. The pointer is null afterwards,
    // so the next transfer bound differs from it and passes through Reset, which drops those rows.
    if (!transfer) {
        for (auto& row : m_subRows)
            if (row)
                row->SetSplit(nullptr);
        if (m_pTransfer && m_pTransfer->GetRowRenderer() == this)
            m_pTransfer->AttachRowRenderer(nullptr);
        m_pTransfer = nullptr;
        return;
    }
    // Reset has to run before the pointer changes: it clears the row pointers of the old
    // transfer's splits. Binding the same transfer again skips it and keeps the rows and the
    // scroll offset, which is why rebind sets the pointer to null first.
    if (m_pTransfer != transfer)
        Reset();
    m_pTransfer = transfer;
    CUSBTransfer& t = *transfer;
    t.SetTransferDataMode(viewerKind() == 101 ? TRUE : FALSE);
    t.MarkDataPackets();
    // The data stage is built before any cell, because the cells show split and byte counts that
    // depend on it. Clearing the flag keeps later bindings from building it again.
    if (t.IsDataBlockPending()) {
        t.RebuildDataStage(m_pDataBlocks, m_pEndpointTable, m_pProgramBuilder);
        t.SetDataBlockPending(FALSE);
    }
    // Set before buildCells, because buildProgramControlCells sets it back to FALSE.
    m_bBound = TRUE;
    if (!wrapper()) {
        SetShowHeaders(t.IsFullHeight());
        if (m_pSettings)
            buildCells();
    }
    // A collapsed transfer in the trace viewer needs no split rows. The program editors get them
    // even when collapsed, since selection there goes through the first split's row.
    if (!(ownLineShown() && traceViewer() && !t.IsExpanded()))
        RebuildSubRows();
    // RebuildSubRows attaches this row too, but it may have been skipped or have returned early,
    // so the link is made here in each case.
    t.AttachRowRenderer(this);
}

// Clears what depends on the shown transfer but leaves the transfer pointer itself, which the
// caller then replaces. DeleteSubRows comes first, while that pointer still leads to the splits.
void CTransferRowRenderer::Reset()
{
    DeleteSubRows();
    m_rcRow = CRect();
    m_nWindowFirst = m_nWindowEnd = 0;
    m_nLineOffset = 0;
    // An unbound table makes decodingHeight bind it again to whatever transfer is shown then.
    m_descriptorTable.SetTransfer(nullptr);
}

// The slot at index must exist already; RebuildSubRows sees to this by sizing the list to the
// number of splits. Row and split share the index, which is what lets GetSubRow take a split
// index.
CSplitRowRenderer* CTransferRowRenderer::createSubRow(int index)
{
    auto row = std::make_unique<CSplitRowRenderer>();
    row->SetParentRow(this);
    row->SetParentTransferType(m_pTransfer->GetType());
    // The split row shows its endpoint while this row shows a transfer,
    // whether or not the transfer draws a line of its own.
    row->SetParentShowsItem(m_pTransfer ? TRUE : FALSE);
    handDownTo(*row, m_pPidFieldTable);
    row->SetRecordIndex(index);
    row->SetSplit(m_pTransfer->GetSplitAt(index));
    row->SetRowState(m_nRowState);
    row->SetComboBox(m_pComboBox);
    row->SetEditControl(m_pEditControl);
    row->SetToolTip(m_pToolTip);
    row->SetPage(GetPage());
    m_subRows[static_cast<size_t>(index)] = std::move(row);
    return m_subRows[static_cast<size_t>(index)].get();
}

// Makes rows just for the splits near the screen, so that a transfer with thousands of splits
// stays cheap. The row list still has one slot for each split, null outside the window.
void CTransferRowRenderer::RebuildSubRows()
{
    if (!m_pTransfer)
        return;
    const int count = m_pTransfer->GetSplitCount();
    // Half a row and the gap of 5 is the pitch of a line without headers, so dividing by it
    // estimates high how many rows the window holds.
    const int pitch = rowHeight() / 2 + 5;
    // Without an owner window there is no screen to fill, and the window may cover each split.
    int fit = count;
    if (m_pOwnerWnd) {
        const int client = std::max(0, m_pOwnerWnd->GetClientRect().Height());
        // Rounds up so that a partly visible last line counts: with a pitch of 25, a client height
        // of 510 gives 21, not 20.
        fit = (client + pitch - 1) / pitch;
    }
    // Walks the lines scrolled away (the own line first) to the split that
    // holds the first line on screen.
    int lines = ownLineShown() ? 1 : 0;
    int i = 0;
    while (i < count && lines <= m_nLineOffset) {
        if (splitShown(i))
            lines += m_pTransfer->GetSplitAt(i)->GetRowCount(m_pSettings);
        ++i;
    }
    // One back for the split that holds the first visible line, and one more to keep a row above
    // the screen. In the example above this gives 0.
    const int first = std::max(i - 2, 0);
    int end = std::min(first + fit + 2, count);
    // With the same window and an unchanged split count the rows stay as they are, which keeps
    // their state and the pointers to them over repeated layouts.
    if (first == m_nPreviousFirst && end == m_nPreviousEnd && GetSubRowCount() == count)
        return;

    DeleteSubRows();
    m_subRows.resize(static_cast<size_t>(count));
    // The end is included here, so one row more than first to end - 1 is made where the transfer
    // has that many splits.
    for (int index = first; index <= end && index < count; ++index) {
        CUSBSplit* split = m_pTransfer->GetSplitAt(index);
        // A hidden split gets no row and pushes the end out by one, so hidden splits do not use up
        // the rows meant to fill the screen.
        if (split->IsHidden()) {
            if (end < count)
                ++end;
            continue;
        }
        createSubRow(index);
    }
    m_nWindowFirst = first;
    m_nWindowEnd = end;
    m_nPreviousFirst = first;
    m_nPreviousEnd = end;
    m_pTransfer->AttachRowRenderer(this);
}

// --- cells ---------------------------------------------------------------------------------

CCellEditor* CTransferRowRenderer::addTransferCell(int id)
{
    // Gives null when the settings have no cell for the field, and adds nothing to the row then.
    // Each caller has to test the result.
    const CDisplayCell* def = m_pSettings->FindTransferFieldCell(id);
    if (!def)
        return nullptr;
    CCellEditor* cell = AddCell(m_bShowHeaders);
    cell->SetCell(*def);
    return cell;
}

void CTransferRowRenderer::addStartTimeCell()
{
    // A transfer without any packet gets no time cell.
    if (const CUSBPacket* p = firstPacket(*m_pTransfer))
        addPacketTimeCell(*p);
}

void CTransferRowRenderer::addPacketFieldCell(int id)
{
    // The packet is looked up by its address field whatever id is asked for, so the address and
    // endpoint cells show values from one and the same packet.
    const CUSBPacket* p = fieldPacket(*m_pTransfer, CUSBPacket::FieldAddress);
    const CDisplayCell* def = m_pSettings->FindCell(id);
    if (!p || !def)
        return;
    CCellEditor* cell = AddCell(m_bShowHeaders);
    cell->SetCell(*def);
    const int fmt = def->m_nDataFormat;
    const CString value = p->GetFieldText(id, fmt, def->m_nBitOrdering ? TRUE : FALSE);
    cell->SetHeaderText(def->m_strHeader + GetRadixSuffix(fmt));
    cell->SetValueText(value);
    cell->SetTipValue(def->m_strTip + value + GetFormatNote(fmt));
}

void CTransferRowRenderer::buildCells()
{
    // The cells are rebuilt from scratch at each binding. Pointers and references to earlier cells
    // end here, which matters to EndCellEdit, whose loop runs over these cells.
    RemoveAllCells();
    if (programControl()) {
        buildProgramControlCells();
        return;
    }
    CDisplaySettings& s = *m_pSettings;
    CUSBTransfer& t = *m_pTransfer;
    const int type = t.GetType();
    const bool control = CUSBTransfer::IsControlType(type) != FALSE;

    // Hidden first and shown again just for view mode 1, so that nothing remains from a binding
    // made under another mode.
    m_compactCell.GetCell().m_bVisible = FALSE;
    if (s.m_nViewMode == 1) {
        m_compactCell.SetCell(*s.GetCompactModeCell());
        m_compactCell.GetCell().m_nDrawKind = 5;
        m_compactCell.GetCell().m_crBackground = s.GetTransferHeaderCell()->m_crBackground;
        m_compactCell.SetIcon(IconTransfer);
        m_compactCell.SetSecondIcon(IconCompactTransfer);
        m_compactCell.SetTipValue("Transfer Icon");
    }
    const CDisplayCell* number = s.GetTransferHeaderCell();
    m_headerCell.SetCell(*number);
    m_headerCell.GetCell().m_nDrawKind = 1;
    // The length goes into a byte, so a width below 5 has to stop at 0; a negative one would turn
    // into a large width.
    m_headerCell.GetCell().m_nLength = static_cast<BYTE>(std::max(0, number->m_nLength - 5));
    m_headerCell.SetIcon(IconTransfer);
    m_headerCell.SetValueText(t.GetName());
    m_headerCell.SetTipValue(number->m_strTip + t.GetName());

    // Hidden until a definition is found, or a type without one would keep showing the cell of the
    // type before.
    m_typeCell.GetCell().m_bVisible = FALSE;
    if (const CDisplayCell* typeDef = s.FindTransferTypeCell(type)) {
        m_typeCell.SetCell(*typeDef);
        m_typeCell.GetCell().m_nLength = static_cast<BYTE>(std::min(255, typeDef->m_nLength + 3));
        const CString value = control ? t.GetRequestName() : CString(isInType(type) ? "In" : "Out");
        // Request names can be longer than the column, so the cell grows with the text, up to the
        // 255 that a byte holds.
        if (value.GetLength() > m_typeCell.GetCell().m_nLength)
            m_typeCell.GetCell().m_nLength = static_cast<BYTE>(std::min(255, value.GetLength()));
        m_typeCell.SetValueText(value);
        m_typeCell.SetTipValue(typeDef->m_strTip + value);
    }
    fillSpeedCell(t.GetSpeed());
    fillPortCell(t.GetPort());

    if (!control) {
        addStartTimeCell();
        addPacketFieldCell(CUSBPacket::FieldAddress);
        addPacketFieldCell(CUSBPacket::FieldEndpoint);
        // The trace viewer shows the byte count as recorded. The program editors offer instead the
        // one count that the user can set for this kind of transfer.
        if (traceViewer()) {
            if (CCellEditor* cell = addTransferCell(IdBytesTransferred)) {
                const int fmt = cell->GetCell().m_nDataFormat;
                const CString value = t.GetBytesTransferredText(fmt);
                cell->SetHeaderText(cell->GetCell().m_strHeader + GetRadixSuffix(fmt));
                cell->SetValueText(value);
                cell->SetTipValue(cell->GetCell().m_strTip + value + GetFormatNote(fmt));
            }
        } else {
            const bool out = CUSBTransfer::IsOutProgramType(type) != FALSE;
            // With a data block the typed byte count governs the data stage, so that count is
            // editable. Without one, or for other types, the user sets the number of splits or
            // transactions.
            if (out && t.UsesDataBlock()) {
                if (CCellEditor* cell = addTransferCell(IdBytesTransferred)) {
                    cell->GetCell().m_bReadOnly = FALSE;
                    const int fmt = cell->GetCell().m_nDataFormat;
                    // A negative count is shown as 0; converted to unsigned as it is, it would
                    // come out as a huge number.
                    const unsigned length = static_cast<unsigned>(std::max(0, t.GetBytesTransferred()));
                    const CString value = radixText(length, radixOf(fmt));
                    cell->SetHeaderText(cell->GetCell().m_strHeader + GetRadixSuffix(fmt));
                    cell->SetValueText(value);
                    cell->SetTipValue(cell->GetCell().m_strTip + value + GetFormatNote(fmt));
                }
            } else if (CCellEditor* cell = addTransferCell(IdSplitCount)) {
                cell->GetCell().m_bReadOnly = FALSE;
                const int fmt = cell->GetCell().m_nDataFormat;
                const CString value = FormatString("%d", t.GetSplitCount());
                cell->SetValueText(value);
                const CUSBSplit* firstSplit = t.GetSplitAt(0);
                // A plain split stands for a transaction in this view, so the same count is then
                // captioned as transactions and the cell fitted to the longer caption.
                if (firstSplit && firstSplit->GetType() == CUSBSplit::TypePlain) {
                    const CString caption = CString("Transactions No") + GetRadixSuffix(fmt);
                    cell->SetHeaderText(caption);
                    cell->SetTipValue("Number of transfer's transactions: " + value + GetFormatNote(fmt));
                    cell->GetCell().m_nLength = static_cast<BYTE>(std::min(255, caption.GetLength()));
                } else {
                    cell->SetHeaderText(cell->GetCell().m_strHeader + GetRadixSuffix(fmt));
                    cell->SetTipValue(cell->GetCell().m_strTip + value + GetFormatNote(fmt));
                }
            }
            // Added even while the data block is off, because the icon in this cell is what
            // switches it back on.
            if (out)
                if (CCellEditor* cell = addTransferCell(IdTransferData)) {
                    cell->SetHasHeader(TRUE);
                    FillTransferDataCell(*cell);
                }
        }
        addInterpretedCells(false);
        return;
    }

    // A control transfer in the trace viewer: the decoded request fields.
    addPacketFieldCell(CUSBPacket::FieldAddress);
    // These kinds are used directly as transfer field ids, and the loop sets the cells' order.
    // HasSetupField leaves out the fields that this request does not carry.
    for (int id = CUSBTransfer::KindFeature; id <= CUSBTransfer::KindHubPort; ++id) {
        if (!t.HasSetupField(id))
            continue;
        CCellEditor* cell = addTransferCell(id);
        if (!cell)
            continue;
        const CDisplayCell& def = cell->GetCell();
        const int fmt = def.m_nDataFormat;
        const CString value = t.GetFieldText(id, fmt, def.m_nBitOrdering ? TRUE : FALSE);
        cell->SetValueText(value);
        // These two are shown without a radix suffix in the header or a format note in the tip,
        // unlike the number fields in the other branch.
        if (id == CUSBTransfer::KindFeature || id == CUSBTransfer::KindDescriptorType) {
            cell->SetTipValue(def.m_strTip + value);
        } else {
            cell->SetHeaderText(def.m_strHeader + GetRadixSuffix(fmt));
            cell->SetTipValue(def.m_strTip + value + GetFormatNote(fmt));
        }
        if (value.GetLength() > cell->GetCell().m_nLength)
            cell->GetCell().m_nLength = static_cast<BYTE>(std::min(255, value.GetLength()));
    }
    if (t.HasDecodingRows(m_pSettings))
        addInterpretedCells(true);
    const std::vector<WORD> codes = errorCodes();
    // The error cell comes last and needs three things: the plain control type, an error field
    // that is not hidden, and at least one error code.
    if (t.GetType() == CUSBTransfer::TypeControl && !s.IsFieldHidden(kErrorFieldId) && !codes.empty())
        addErrorCell(static_cast<int>(ErrorLevel::Transfer), codes);
}

// Adds up to two cells for a control transfer, the descriptor's caption and the decoded command,
// and at most one for other transfers. They share one field id, so toggleDecodingRows has to look
// for more than one cell.
void CTransferRowRenderer::addInterpretedCells(bool control)
{
    CDisplaySettings& s = *m_pSettings;
    CUSBTransfer& t = *m_pTransfer;
    const CDisplayCell* def = s.GetInterpretedDataCell();
    if (!def || !def->m_bVisible)
        return;
    // The first icon mirrors whether the decoding rows are open. toggleDecodingRows and
    // ExpandOrCollapse change it later without rebuilding the cells.
    const UINT firstIcon = t.IsDecodingExpanded() ? IconDecodingOpen : IconList;
    auto add = [&](const CString& caption, const CString& value, const CString& tip, int width) {
        CCellEditor* cell = AddCell(m_bShowHeaders);
        cell->SetCell(*def);
        cell->GetCell().m_nDrawKind = 4;
        // The width is stored in a byte; unclamped, 300 would wrap round to 44.
        cell->GetCell().m_nLength = static_cast<BYTE>(std::clamp(width, 0, 255));
        cell->SetIcon(firstIcon);
        cell->SetSecondIcon(IconInterpreted);
        cell->SetHeaderText(caption);
        cell->SetValueText(value);
        cell->SetTipValue(tip);
    };
    if (control) {
        const CString descriptor = t.GetDescriptorCaption();
        if (!descriptor.IsEmpty())
            add(def->m_strHeader, descriptor, def->m_strTip + descriptor,
                std::max(def->m_strHeader.GetLength(), descriptor.GetLength()) + 2);
    }
    const CHLDTransferInfo* info = t.GetDecodingResult();
    if (!info)
        return;
    // A decoding result without a protocol text adds no cell.
    const CString protocol = info->GetProtocolText();
    if (protocol.IsEmpty())
        return;
    const CString caption = "Interpreted " + protocol + " Data";
    const CString value = info->GetShortCommandName();
    const int longer = std::max(caption.GetLength(), value.GetLength());
    if (control)
        add(caption, value, caption + ": " + value, longer + 2);
    else
        add(caption, value, caption + value, longer - 2);
}

// Adds one editable setup field. The draw kind decides how it is edited: kind 3 opens a list,
// anything else is typed into, and the click and keyboard code both go by that.
void CTransferRowRenderer::addSetupCell(int id)
{
    CCellEditor* cell = addTransferCell(id);
    if (!cell)
        return;
    CUSBTransfer& t = *m_pTransfer;
    cell->SetHasHeader(TRUE);
    CDisplayCell& def = cell->GetCell();
    const int fmt = def.m_nDataFormat;
    const BYTE requestType = t.GetSetupRequestType();
    const BYTE request = t.GetSetupRequest();
    CString caption = def.m_strHeader;
    CString tip = def.m_strTip;
    // The captions made for particular requests apply to standard requests, setup type 0. Others
    // keep the general caption, as the same number means something else there.
    if (t.GetSetupType() == 0)
        if (const SetupCellLabel* label = FindSetupCellLabel(id, requestType, request)) {
            caption = label->caption;
            tip = label->tip;
        }
    CString value;
    bool list = false;
    switch (id) {
    case IdDirection:
        value = t.GetFieldText(CUSBTransfer::KindRequestDirection, fmt, FALSE);
        list = true;
        break;
    case IdType:
        value = t.GetFieldText(CUSBTransfer::KindRequestType, fmt, FALSE);
        list = true;
        break;
    case IdRecipient:
        value = t.GetFieldText(CUSBTransfer::KindRequestRecipient, fmt, FALSE);
        list = true;
        break;
    case IdRequest: {
        // Class codes are looked up for setup type 1 alone. They supply the request's name here
        // and the entries of the list in openSetupList.
        const CExrClassReqCodes* classCodes = t.GetSetupType() == 1 ? findClassCodes(t.GetClassId()) : nullptr;
        value = t.GetRequestText(fmt, classCodes);
        // A class request without known codes has no names to offer, so the number is typed
        // instead.
        list = t.GetSetupType() == 0 || classCodes;
        break;
    }
    case IdDescType:
        value = t.GetFieldText(CUSBTransfer::KindDescriptorType, fmt, FALSE);
        list = true;
        break;
    case IdDescIndex:
        value = t.GetFieldText(CUSBTransfer::KindDescriptorIndex, fmt, FALSE);
        break;
    case IdValue:
        value = t.GetFieldText(CUSBTransfer::KindValue, fmt, FALSE);
        break;
    case IdIndex:
        value = t.GetFieldText(CUSBTransfer::KindIndex, fmt, FALSE);
        break;
    case IdLength:
        value = t.GetFieldText(CUSBTransfer::KindLength, fmt, FALSE);
        break;
    default:
        break;
    }
    // True for value, descriptor index, index and length, which get a radix suffix and a format
    // note. The others show names or bit fields.
    const bool number = id == IdRequest ? false : (id >= IdValue && id != IdDescType);
    if (number) {
        caption += GetRadixSuffix(fmt);
        tip = tip + value + GetFormatNote(fmt);
    } else {
        tip = tip + value;
    }
    // A list cell opens its list on a click; the others are typed into.
    if (list) {
        cell->SetIcon(IconList);
        def.m_nDrawKind = 3;
    } else {
        // Kind 3 taken over from the settings has to go, or setupCellAt would try to open a list
        // on a cell meant for typing.
        if (def.m_nDrawKind == 3)
            def.m_nDrawKind = 0;
        def.m_bReadOnly = FALSE;
    }
    cell->SetHeaderText(caption);
    cell->SetValueText(value);
    cell->SetTipValue(tip);
    // Header and value share one width, so the longer one counts, with 2 added as margin.
    const int longer = std::max(caption.GetLength(), value.GetLength());
    if (longer > def.m_nLength - 2)
        def.m_nLength = static_cast<BYTE>(std::min(255, longer + 2));
}

// The setup's fields replace the decoded request here. Which cells appear depends on the request,
// so a change of request has to rebuild them; ApplySetupField does so through rebind.
void CTransferRowRenderer::buildProgramControlCells()
{
    CDisplaySettings& s = *m_pSettings;
    CUSBTransfer& t = *m_pTransfer;
    m_bBound = FALSE;
    m_compactCell.GetCell().m_bVisible = FALSE;
    const CDisplayCell* number = s.GetTransferHeaderCell();
    m_headerCell.SetCell(*number);
    m_headerCell.GetCell().m_nDrawKind = 7;
    m_headerCell.SetIcon(IconTransfer);
    m_headerCell.SetHeaderText("Ctrl Xfer");
    m_headerCell.SetValueText(t.GetName());
    m_headerCell.SetTipValue("Control " + number->m_strTip + t.GetName());
    // The type cell takes its definition but stays hidden, whether or not one is found.
    if (const CDisplayCell* typeDef = s.FindTransferTypeCell(t.GetType()))
        m_typeCell.SetCell(*typeDef);
    m_typeCell.GetCell().m_bVisible = FALSE;
    fillSpeedCell(t.GetSpeed());
    // The port cell shows 1 here and not the transfer's own port.
    fillPortCell(1);

    addStartTimeCell();
    addPacketFieldCell(CUSBPacket::FieldAddress);
    for (int id : {IdDirection, IdType, IdRecipient, IdRequest})
        addSetupCell(id);
    const BYTE request = t.GetSetupRequest();
    // Requests 6 and 7 of the standard type are GET_DESCRIPTOR and SET_DESCRIPTOR. Their value
    // field holds a descriptor type and an index, so it is edited as two cells in place of one.
    if (t.GetSetupType() == 0 && (request == 6 || request == 7)) {
        addSetupCell(IdDescType);
        addSetupCell(IdDescIndex);
    } else {
        addSetupCell(IdValue);
    }
    addSetupCell(IdIndex);
    addSetupCell(IdLength);
}

// Run when the cell is built and again after each change of its data, so it sets both icons, the
// read-only state and all texts anew each time.
void CTransferRowRenderer::FillTransferDataCell(CCellEditor& cell)
{
    if (!m_pTransfer)
        return;
    CUSBTransfer& t = *m_pTransfer;
    CDisplayCell& def = cell.GetCell();
    const int fmt = def.m_nDataFormat;
    cell.SetIcon(IconList);
    CString value;
    if (!t.UsesDataBlock()) {
        cell.SetSecondIcon(IconDataBlockOff);
        def.m_bReadOnly = TRUE;
        value = "Disabled Data Block Transfer";
    } else {
        cell.SetSecondIcon(IconDataBlockOn);
        def.m_bReadOnly = FALSE;
        const CDataPattern& data = t.GetDataPattern();
        const int block = data.GetDataBlockIndex();
        // A named data block goes before the literal data. An index that the list no longer knows
        // falls through to the data's own text.
        if (block >= 0 && m_pDataBlocks && m_pDataBlocks->GetAt(block)) {
            value = "[" + m_pDataBlocks->GetBlockName(block) + "]";
        } else {
            const int radix = radixOf(fmt);
            const CString text = radix == 16  ? data.GetHexText()
                                 : radix == 2 ? data.GetBinText()
                                              : data.GetDisplayText(7);
            // Text of 1 to 15 characters is shown as it is, and anything else by its size: 20
            // bytes in a binary format read "160 Bits".
            if (text.GetLength() >= 1 && text.GetLength() <= 15)
                value = text;
            else if (radix == 2)
                value = FormatString("%d Bits", data.GetLength() * 8);
            else if (fmt == 7)
                value = FormatString("%d Characters", data.GetLength());
            else
                value = FormatString("%d Bytes", data.GetLength());
        }
    }
    cell.SetHeaderText(def.m_strHeader + GetRadixSuffix(fmt));
    cell.SetValueText(value);
    cell.SetTipValue(def.m_strTip + value + GetFormatNote(fmt));
}

// --- layout and drawing ----------------------------------------------------------------------


void CTransferRowRenderer::offerExtraDescriptorNotice()
{
    // A standard GET_DESCRIPTOR or SET_DESCRIPTOR of a configuration whose
    // class-specific descriptors the assigned decoder leaves undecoded:
    // the user is told, unless the notice was turned off.
    if (!m_pTransfer || m_pTransfer->GetSetupType() != 0)
        return;
    // Together with the setup type tested above, this leaves GET_DESCRIPTOR and SET_DESCRIPTOR for
    // descriptor type 2, the configuration.
    const BYTE request = m_pTransfer->GetSetupRequest();
    if ((request != 6 && request != 7) || m_pTransfer->GetSetupDescriptorType() != 2)
        return;
    bool undecoded = false;
    // One undecoded class descriptor is enough, so the loop stops at the first. The table must
    // have been laid out for this transfer, and Paint therefore calls this after drawing it.
    for (int i = 0; i < m_descriptorTable.GetClassDescriptorCount() && !undecoded; ++i)
        undecoded = !m_descriptorTable.IsClassDecoded(i);
    if (!undecoded)
        return;
    // Each transfer is offered once in a session, however often its rows
    // are laid out again (the set is emptied when large).
    static std::unordered_set<const void*> offered;
    // Transfers are remembered by address. Once the set has been emptied, a transfer seen before
    // can be offered again.
    if (offered.size() > 4096)
        offered.clear();
    // The second part of the result says whether the entry is new, so one call both tests and
    // records.
    if (!offered.insert(m_pTransfer).second)
        return;
    CNotifyExtraDescriptorsDlg::Offer();
}

// Places the open decoding tables below the row's line and returns the height they add, or 0 when
// closed. The row's bottom must already include the own line, as the tables start 5 below it.
int CTransferRowRenderer::decodingHeight()
{
    // Cleared before the early return, because painting and hit testing go by these rectangles;
    // old ones would keep closed tables alive.
    m_rcDecoding = CRect();
    m_rcTables = CRect();
    m_rcBlocks = CRect();
    m_bTablesShown = false;
    if (!itemrows::kDecodingRowsDrawn || !decodingShown())
        return 0;
    CUSBTransfer& t = *m_pTransfer;
    const int x = m_ptOrigin.x + kIndent;
    int y = m_rcRow.bottom + 5;
    int height = 0;
    // The descriptor tables of a standard request's data stage first, then
    // the blocks of a decoding result below them.
    if (itemrows::kDescriptorTablesDrawn && t.GetSetupType() == 0 && !t.GetDescriptorCaption().IsEmpty()) {
        m_descriptorTable.SetDisplaySettings(m_pSettings);
        // Bound on first use after Reset, so a transfer whose tables are not opened does not pay
        // for them.
        if (!m_descriptorTable.IsValid())
            m_descriptorTable.SetTransfer(&t);
        m_descriptorTable.SetOrigin(x, y);
        const CSize size = m_descriptorTable.GetExtent(m_pSettings);
        // An empty table takes no room and is left out of painting, as m_bTablesShown stays false.
        if (size.cy > 0) {
            m_rcTables = CRect(x, y, x + size.cx, y + size.cy);
            m_bTablesShown = true;
            height += size.cy + 5;
            y += size.cy + 5;
        }
    }
    // A row made after the transfer was counted takes the transfer's
    // layout, or has the transfer build it.
    if (!m_pDecodedBlocks && t.GetDecodingResult()) {
        if (!t.GetDecodingLayout())
            t.GetDecodingRowCount(m_pSettings);
        m_pDecodedBlocks = t.GetDecodingLayout();
    }
    if (m_pDecodedBlocks) {
        int cw = 0;
        int ch = 0;
        m_pSettings->GetCharSize(cw, ch);
        m_pDecodedBlocks->SetOrigin(x, y);
        const CSize size = m_pDecodedBlocks->GetExtent(cw, ch);
        // The blocks are given whole lines of room, rounded up, while their rectangle keeps the
        // true size. With a pitch of 45, blocks 100 high take 3 lines and add 3 * 45 + 5 = 140.
        const int pitch = rowHeight() + 5;
        const int lines = (size.cy + pitch - 1) / pitch;
        if (lines > 0) {
            m_rcBlocks = CRect(x, y, x + size.cx, y + size.cy);
            height += lines * pitch + 5;
        }
    }
    // The combined rectangle is the tables' or the blocks' own when just one is there. With both
    // it runs from the top of the tables to the bottom of the blocks, as wide as the wider one.
    m_rcDecoding = m_rcTables;
    if (!m_rcBlocks.IsRectEmpty())
        m_rcDecoding = m_rcDecoding.IsRectEmpty() ? m_rcBlocks
                                                  : CRect(x, m_rcTables.top, std::max(m_rcTables.right, m_rcBlocks.right),
                                                          m_rcBlocks.bottom);
    return height;
}

// Places the line, then the decoding tables, then the split rows, since each part starts from the
// bottom of the one before.
int CTransferRowRenderer::Layout(int x, int y, BOOL)
{
    CTraceRowRenderer::Layout(x, y);
    if (!m_pTransfer || !m_pSettings)
        return y;
    LayoutExpandBox();
    const int h = m_bShowHeaders ? rowHeight() : rowHeight() / 2;
    m_rcRow = CRect(x, y, x, y + h);
    if (!ownLineShown()) {
        // Without an own line the rows are stacked just as far as the bottom of the window;
        // without a window there is no limit.
        const int limit = m_pOwnerWnd ? m_pOwnerWnd->GetClientRect().bottom : INT_MAX;
        return stackSubRows(shownSubRows(), x, y + heightBeforeWindow(), FALSE, limit);
    }
    CUSBTransfer& t = *m_pTransfer;
    m_ptSelectionMark = m_bShowHeaders ? CPoint(x, y) : CPoint(x + 11, y - 5);
    placeSummaryCells(x, y, true);
    placeLineMarks(marksOf(t));

    m_rcRow.bottom += decodingHeight();
    // HitTest first asks whether the point is in the row, so tables wider than the line have to
    // widen the row to be reached.
    if (!m_rcDecoding.IsRectEmpty())
        m_rcRow.right = std::max<int>(m_rcRow.right, m_rcDecoding.right);

    if (t.IsExpanded()) {
        // Done at each layout because a resized window or a changed offset moves the range of
        // splits that need rows. An unchanged range costs little.
        RebuildSubRows();
        // The splits above the sub-row window take their room without rows.
        stackSubRows(shownSubRows(), x + kSubIndent, m_rcRow.bottom + 5 + heightBeforeWindow());
    }
    return m_rcRow.bottom;
}

void CTransferRowRenderer::drawOwnLine(wxDC& dc, bool print)
{
    CUSBTransfer& t = *m_pTransfer;
    // Host to device: a control transfer whose setup says so, any other
    // transfer whose first split is OUT (a plain split by its transaction).
    bool toDevice = false;
    // Control transfers go by the setup's direction bit, where 0 means host to device.
    if (CUSBTransfer::IsControlType(t.GetType()))
        toDevice = t.GetSetupDirection() == 0;
    else if (const CUSBSplit* split = t.GetSplitAt(0))
        toDevice = split->GetDirection() == 2;
    drawItemLine(dc, marksOf(t), toDevice, print);
}


void CTransferRowRenderer::Paint(wxDC& dc, const CRect* clip)
{
    if (!m_pTransfer || !m_pSettings)
        return;
    // Just rows that start below the clip are skipped outright. A row that starts above may still
    // reach into view with its tables or splits, so those parts are tested one by one further on.
    if (clip && m_rcRow.top > clip->bottom)
        return;
    if (!ownLineShown()) {
        for (CSplitRowRenderer* row : shownSubRows())
            row->Paint(dc, clip);
        return;
    }
    // Parts that end above the client area are not drawn; without a window nothing is cut.
    const int top = m_pOwnerWnd ? m_pOwnerWnd->GetClientRect().top : INT_MIN;
    if (m_headerCell.GetCellRect().bottom >= top)
        drawOwnLine(dc, false);
    if (m_bTablesShown && m_rcTables.bottom >= top) {
        CWxBlockPainter painter(dc);
        m_descriptorTable.SetOrigin(m_rcTables.left, m_rcTables.top);
        m_descriptorTable.Draw(painter);
        m_descriptorTable.DrawBlocks(painter);
        // Tied to drawing the tables, so the notice comes up when the user has opened them and not
        // merely on binding the transfer.
        offerExtraDescriptorNotice();
    }
    if (m_pDecodedBlocks && !m_rcBlocks.IsRectEmpty() && m_rcBlocks.bottom >= top) {
        CWxBlockPainter painter(dc);
        // The layout object comes from the transfer, so another row showing the same transfer may
        // have moved it. This row's own rectangle puts it back before drawing.
        m_pDecodedBlocks->SetOrigin(m_rcBlocks.left, m_rcBlocks.top);
        m_pDecodedBlocks->Draw(painter);
    }
    if (m_pTransfer->IsExpanded())
        paintSubRowsWithLines(dc, clip, shownSubRows(), top);
    // Drawn last so that it lies on top of the cells and the split rows.
    if (m_pTransfer->IsSelected())
        DrawSelectionMark(dc);
}

void CTransferRowRenderer::LayoutRows(int x, int y, int first, int last)
{
    if (!beginRowsLayout(m_pTransfer != nullptr, x, y, first, last))
        return;
    if (!m_pTransfer->IsExpanded() || !ownLineShown())
        RebuildSubRows();
    const std::vector<CSplitRowRenderer*> rows = shownSubRows();
    const bool own = ownLineShown() && traceViewer();
    int ny = y;
    if (own && first == 0) {
        // The full height is used whether or not headers are set, unlike in Layout.
        const int h = rowHeight();
        m_rcRow.bottom = y + h;
        placeSummaryCells(x, y, false);
        m_rcRow.bottom += decodingHeight();
        ny = m_rcRow.bottom + 25;
    }
    if (own && !m_pTransfer->IsExpanded())
        return;
    // Numbering of the split lines starts at 1 when the own line takes number 0.
    layoutSubRowLines(rows, own ? 1 : 0, first, last, own ? x + kSubIndent : x, ny);
}

void CTransferRowRenderer::PaintRows(wxDC& dc, int first, int last)
{
    if (!m_pTransfer || !m_pSettings || last < 0)
        return;
    // A negative start counts as 0, or the test for the own line below would miss it.
    first = std::max(first, 0);
    const std::vector<CSplitRowRenderer*> rows = shownSubRows();
    const bool own = ownLineShown() && traceViewer();
    if (own && first == 0) {
        drawOwnLine(dc, true);
        PaintBlocks(dc, m_pDecodedBlocks, m_rcDecoding);
    }
    if (own && !m_pTransfer->IsExpanded())
        return;
    paintSubRowLines(dc, rows, own ? 1 : 0, first, last, own);
}

// --- expanding and decoding rows -------------------------------------------------------------

void CTransferRowRenderer::ExpandOrCollapse()
{
    if (!m_pTransfer)
        return;
    // A wrapper has no line to click, and it is toggled just while the interpreted data column is
    // visible.
    if (wrapper()) {
        const CDisplayCell* interpreted = m_pSettings ? m_pSettings->GetInterpretedDataCell() : nullptr;
        if (!interpreted || !interpreted->m_bVisible)
            return;
    }
    // The listener hears of it before the state changes, as in toggleDecodingRows.
    if (m_pEditListener)
        m_pEditListener->SetRowChanged();
    ToggleExpanded();
    const BOOL now = m_pTransfer->IsExpanded();
    if (now) {
        RebuildSubRows();
    } else {
        // Collapsing closes the decoding rows too. The owner gets a notice of its own for that,
        // before the one about the collapse.
        if (m_pTransfer->IsDecodingExpanded()) {
            m_pTransfer->SetDecodingExpanded(FALSE);
            notifyOwner(CRowWindow::NoteDecodingRows, 0);
        }
        if (m_pSettings) {
            // The id word is taken apart because FindCell wants the field id and the flags
            // separately.
            const int id = m_pSettings->GetInterpretedDataCell()->GetIdWord();
            if (CCellEditor* cell = FindCell(id & 0xFF, id & 0xFF00))
                cell->SetIcon(IconList);
        }
    }
    Layout(m_ptOrigin.x, m_ptOrigin.y);
    redraw();
    // Sent last, when the new layout is in place, so an owner that asks for sizes gets the new
    // ones.
    notifyOwner(CRowWindow::NoteExpanded, now);
}

void CTransferRowRenderer::toggleDecodingRows()
{
    // Needs a bound transfer and settings; neither is tested here.
    CUSBTransfer& t = *m_pTransfer;
    if (m_pEditListener)
        m_pEditListener->SetRowChanged();
    const BOOL open = t.IsDecodingExpanded() ? FALSE : TRUE;
    t.SetDecodingExpanded(open);
    const int id = m_pSettings->GetInterpretedDataCell()->GetIdWord();
    // Goes over all cells instead of using FindCell, because a control transfer can have two
    // interpreted data cells and both icons must change.
    for (auto& cell : m_cells)
        if (cell->GetCell().GetIdWord() == id)
            cell->SetIcon(open ? IconDecodingOpen : IconList);
    // For requests that are not standard, the transfer is asked for its decoding rows before
    // Layout, so that decodingHeight can find the layout to show.
    if (open && t.GetSetupType() != 0 && !m_pDecodedBlocks)
        t.GetDecodingRowCount(m_pSettings);
    Layout(m_ptOrigin.x, m_ptOrigin.y);
    redraw();
    notifyOwner(CRowWindow::NoteDecodingRows, open);
}

// --- interaction ---------------------------------------------------------------------------

BOOL CTransferRowRenderer::HitTest(int x, int y, CTraceRowRenderer*& renderer)
{
    renderer = nullptr;
    if (!m_pTransfer || !PtInRow(x, y))
        return FALSE;
    if (ownLineShown()) {
        // A hit in the base class counts just when it names this row. Otherwise the point may
        // still belong to the decoding tables or to a split row.
        if (CTraceRowRenderer::HitTest(x, y, renderer) && renderer == this)
            return TRUE;
        if (::PtInRect(&m_rcDecoding, CPoint(x, y))) {
            // The tables answer for the entry under the point; without one
            // the point hits nothing.
            m_strHitText.Empty();
            m_nHitCode = 0;
            renderer = nullptr;
            return FALSE;
        }
        // Drops the text and code that an earlier or a failed hit test left, so they are not taken
        // for the result of this one.
        m_strHitText.Empty();
        m_nHitCode = 0;
        if (!expanded())
            return FALSE;
    }
    return hitTestSubRows(shownSubRows(), x, y, renderer);
}

void CTransferRowRenderer::ShowCellTip(UINT flags, int x, int y)
{
    if (!m_pTransfer)
        return;
    if (!ownLineShown()) {
        if (CSplitRowRenderer* row = subRowAt(shownSubRows(), x, y))
            row->ShowCellTip(flags, x, y);
        return;
    }
    // A transfer's line tells only its bookmark.
    const LineMarks marks{false, false, false, m_pTransfer->HasBookmark() != FALSE};
    // Tried in this order, and the first that shows a tip ends the search: the fixed cells, then
    // the bookmark mark, then the field cells.
    if (showFixedCellTip(flags, x, y) || showMarkTip(x, y, marks, m_pTransfer->GetBookmarkComment()) ||
        showFieldCellTip(flags, x, y))
        return;
    if (expanded())
        if (CSplitRowRenderer* row = subRowAt(shownSubRows(), x, y)) {
            row->ShowCellTip(flags, x, y);
            return;
        }
    CTraceRowRenderer::ShowCellTip(flags, x, y);
}

// Finds the list cell among the setup fields under a point. Draw kind 3 is required, so fields
// that are typed into are passed over although their ids lie in the same range.
CCellEditor* CTransferRowRenderer::setupCellAt(int x, int y) const
{
    for (const auto& cell : m_cells) {
        const CDisplayCell& def = cell->GetCell();
        if (def.GetIdFlags() == kTransferFlag && def.GetId() >= IdDirection && def.GetId() <= IdDescType &&
            def.m_nDrawKind == 3 && cell->IsVisible() && cell->PtInCell(x, y))
            return cell.get();
    }
    return nullptr;
}

void CTransferRowRenderer::openSetupList(CCellEditor& cell)
{
    CUSBTransfer& t = *m_pTransfer;
    const int id = cell.GetCell().GetId();
    const CRect r = cell.GetValueRect();
    m_pComboBox->Place(r, FALSE);
    m_pComboBox->Clear();
    int selected = 0;
    auto fill = [&](std::span<const CodeText> table, size_t count, bool byCode) {
        // Each entry carries the field's code as its data, and OnComboClosed writes that number
        // into the setup bits. The entry's position in the list has no meaning there.
        for (size_t i = 0; i < std::min(count, table.size()); ++i)
            m_pComboBox->Add(table[i].text, byCode ? table[i].code : static_cast<int>(i));
    };
    switch (id) {
    case IdDirection:
        fill(RequestDirectionNames(), 2, true);
        selected = t.GetSetupDirection();
        break;
    case IdType:
        fill(RequestTypeNames(), 4, true);
        selected = t.GetSetupType();
        break;
    case IdRecipient:
        fill(RequestRecipientNames(), 5, true);
        // The recipient field has five bits and can hold up to 31, while five entries with codes
        // up to 4 are offered; larger values select the last one.
        selected = std::min<int>(t.GetSetupRecipient(), 4);
        break;
    case IdRequest: {
        const BYTE request = t.GetSetupRequest();
        if (const CExrClassReqCodes* classCodes =
                t.GetSetupType() == 1 ? findClassCodes(t.GetClassId()) : nullptr) {
            // A class's requests by their index in the class.
            selected = kOtherEntry;
            // The entries carry the index in the class, not the request code, because
            // OnComboClosed looks up the whole default setup by that index. If several entries
            // share the code, the first is selected.
            for (int i = 0; i < classCodes->GetRequestCount(); ++i) {
                m_pComboBox->Add(classCodes->GetRequestNameAt(i), i);
                if (selected == kOtherEntry && (classCodes->GetTypeCode(i) & 0xFF) == request)
                    selected = i;
            }
            m_pComboBox->Add("Other", kOtherEntry);
            break;
        }
        fill(StandardRequestNames(), StandardRequestNames().size(), true);
        m_pComboBox->Add("Other", kOtherEntry);
        // A request without a name in the table selects "Other", so the list does not show a wrong
        // name.
        selected = FindCodeText(StandardRequestNames(), request) ? request : kOtherEntry;
        break;
    }
    case IdDescType: {
        fill(DescriptorTypeNames(), kOfferedDescriptorTypes, true);
        m_pComboBox->Add("Other", kOtherEntry);
        const BYTE type = t.GetSetupDescriptorType();
        // The offered types are numbered from 1 without gaps; 0 and anything above the last one
        // select "Other".
        selected = type >= 1 && type <= kOfferedDescriptorTypes ? type : kOtherEntry;
        break;
    }
    default:
        return;
    }
    m_pComboBox->SelectData(selected);
    m_pComboBox->Drop();
    // Remembers which cell the open list belongs to. OnSelectCommand and OnComboClosed go by this
    // value, and 0 means that no cell of this row is being edited.
    m_nEditedCell = cell.GetCell().GetIdWord();
}

void CTransferRowRenderer::openDataList(CCellEditor& cell)
{
    CUSBTransfer& t = *m_pTransfer;
    const int fmt = cell.GetCell().m_nDataFormat;
    const CRect r = cell.GetValueRect();
    m_pComboBox->Place(r, TRUE);
    m_pComboBox->Clear();
    const CDataPattern& data = t.GetDataPattern();
    if (m_pDataBlocks)
        for (int i = 0; i < m_pDataBlocks->GetSize(); ++i) {
            const CDataBlock* block = m_pDataBlocks->GetAt(i);
            // Blocks with don't-care data are offered in viewer kind 102 alone. As some blocks may
            // be left out, each entry carries the block's index and not its position in the list.
            if (block && (!block->HasDontCare() || viewerKind() == 102))
                m_pComboBox->Add("[" + m_pDataBlocks->GetBlockName(i) + "]", i);
        }
    const int current = data.GetDataBlockIndex();
    if (current >= 0 && m_pDataBlocks && m_pDataBlocks->GetAt(current)) {
        m_pComboBox->SelectData(current);
    } else {
        // No entry is selected while the data is literal. On closing, a selection below 0 means
        // that the typed text is the data.
        m_pComboBox->SelectData(-1);
        const int radix = radixOf(fmt);
        m_pComboBox->SetEditText(radix == 16 ? data.GetHexText() : radix == 2 ? data.GetBinText() : data.GetDisplayText(7));
    }
    m_pComboBox->Drop();
    m_nEditedCell = cell.GetCell().GetIdWord();
}

// Tests the places in a fixed order: interpreted cell, list cells, decoding tables, the rest of
// the own line, the expand box and last the split rows. Each place that takes the click returns,
// so nothing below it reacts as well.
void CTransferRowRenderer::BeginCellEdit(UINT flags, int x, int y)
{
    if (!m_pTransfer)
        return;
    if (!ownLineShown()) {
        if (CSplitRowRenderer* row = subRowAt(shownSubRows(), x, y))
            row->BeginCellEdit(flags, x, y);
        return;
    }
    if (IsYInFirstCell(x, y)) {
        const int id = m_pSettings->GetInterpretedDataCell()->GetIdWord();
        CCellEditor* interpreted = FindCell(id & 0xFF, id & 0xFF00);
        if (interpreted && interpreted->IsVisible() && interpreted->PtInCell(x, y)) {
            // When the decoder's script reported errors, the click shows them and the rows stay as
            // they are.
            if (!showScriptErrors(m_pTransfer->GetErrorHandler()))
                toggleDecodingRows();
            return;
        }
        if (!traceViewer() && m_pComboBox) {
            if (CCellEditor* cell = setupCellAt(x, y)) {
                openSetupList(*cell);
                return;
            }
            CCellEditor* data = FindCell(IdTransferData, kTransferFlag);
            if (data && data->IsVisible() && data->PtInCell(x, y)) {
                // The last 18 pixels of the value belong to the second icon. This is tested before
                // the list, so the icon also works while the data block is off.
                if (data->GetSecondIcon() != 0 && x >= data->GetValueRect().right - 18) {
                    // The second icon flips whether the data come from a data block.
                    m_pTransfer->SetUseDataBlock(!m_pTransfer->UsesDataBlock());
                    if (m_pTransfer->UsesDataBlock()) {
                        m_pTransfer->AttachRowRenderer(this);
                        m_pTransfer->RebuildDataStage(m_pDataBlocks, m_pEndpointTable, m_pProgramBuilder);
                    }
                    FillTransferDataCell(*data);
                    m_nRebuildRequest = 1;
                    redraw();
                    modified();
                    return;
                }
                // With the data block off there is no data to choose, but the click is still used
                // up.
                if (m_pTransfer->UsesDataBlock())
                    openDataList(*data);
                return;
            }
        }
    }
    if (m_bTablesShown && ::PtInRect(&m_rcTables, CPoint(x, y))) {
        // The class blocks among the descriptor tables take their clicks.
        const CRect bounds = m_descriptorTable.GetBounds();
        if (::PtInRect(&bounds, CPoint(x, y)))
            tablesClicked(m_descriptorTable.OnClick(x, y));
        // A click between the blocks also ends here, so it does not reach the split rows or the
        // expand box.
        return;
    }
    if (::PtInRect(&m_rcDecoding, CPoint(x, y))) {
        // A script's tables open and close rows and tables, or show the
        // packet's protocol errors.
        tablesClicked(m_pDecodedBlocks ? m_pDecodedBlocks->OnClick(x, y) : 0);
        return;
    }
    auto indices = [this] { return errorListIndices(errorCodes(), CUSBTransfer::kFirstErrorCode); };
    auto show = [this](const std::vector<WORD>& list) {
        // The errors belong to the own line, so they are shown just while that line is not
        // scrolled away.
        if (m_nLineOffset == 0)
            showProtocolErrors(ErrorLevel::Transfer, list);
    };
    if (IsYInFirstCell(x, y) && pressOwnLine(flags, x, y, indices, show))
        return;
    if (!IsYInFirstCell(x, y) && ::PtInRect(&m_rcExpandBox, CPoint(x, y))) {
        ExpandOrCollapse();
        return;
    }
    if (expanded())
        if (CSplitRowRenderer* row = subRowAt(shownSubRows(), x, y))
            row->BeginCellEdit(flags, x, y);
}

int CTransferRowRenderer::OnSelectCommand(int reason)
{
    if (!m_pTransfer)
        return 0;
    // No list of this row is open, so the command concerns a split row, provided those are in use.
    if (!m_nEditedCell || !m_pComboBox)
        return (wrapper() || expanded()) ? selectCommandInSubRows(reason) : 0;
    const int id = m_nEditedCell & 0xFF;
    // Choosing the class type, code 1, while the transfer's class id is 0xFFFF asks for the class
    // first, because the request names depend on it.
    if (id == IdType && m_pComboBox->GetSelectedData() == 1 && m_pTransfer->GetClassId() == 0xFFFF) {
        int classId = -1;
        BOOL changed = FALSE;
        if (askClassId(classId, changed))
            takeClass(classId, changed);
        return 1;
    }
    if ((id == IdRequest || id == IdDescType) && m_pComboBox->GetSelectedData() == kOtherEntry) {
        const bool desc = id == IdDescType;
        int value = 0;
        // The value has to fit the one byte of either field. A cancelled dialog or a larger number
        // leaves the setup unchanged.
        if (askRequestValue(desc ? "Descriptor Type Dialog" : "Request Value Dialog",
                            desc ? "Enter Descriptor Type (Hex) :" : "Enter bRequest Value (Hex) :", value) &&
            value >= 0 && value <= 0xFF) {
            ApplySetupField(id, binaryDigits(static_cast<unsigned>(value), 8));
            // Cleared after the value is applied, so that OnComboClosed does not treat the closing
            // list as a second edit of the same field.
            m_nEditedCell = 0;
        }
    }
    return 1;
}

void CTransferRowRenderer::OnComboClosed()
{
    if (!m_pTransfer)
        return;
    if (wrapper()) {
        CSubRowOwner::OnComboClosed();
        return;
    }
    // A list that does not belong to one of this row's transfer cells is passed on to the split
    // rows.
    if (!m_nEditedCell || (m_nEditedCell & 0xFF00) != kTransferFlag || !m_pComboBox) {
        m_nEditedCell = 0;
        CSubRowOwner::OnComboClosed();
        return;
    }
    const int id = m_nEditedCell & 0xFF;
    // Cleared before anything is applied, so the early returns below also leave no cell marked as
    // edited.
    m_nEditedCell = 0;
    CUSBTransfer& t = *m_pTransfer;
    if (id == IdTransferData) {
        const int selected = m_pComboBox->GetSelectedData();
        if (selected >= 0) {
            t.GetDataPattern().SetDataBlock(selected);
        } else {
            const CCellEditor* cell = FindCell(IdTransferData, kTransferFlag);
            const int fmt = cell ? cell->GetCell().m_nDataFormat : 2;
            t.GetDataPattern().SetDisplayText(m_pComboBox->GetEditText(), fmt);
            // The block index is taken away after the text is set; otherwise the data would still
            // count as coming from the named block.
            t.GetDataPattern().SetDataBlock(-1);
        }
        t.AttachRowRenderer(this);
        // The byte count is brought into line with the new data before the data stage is built
        // again.
        t.SyncBytesTransferredFromData();
        t.RebuildDataStage(m_pDataBlocks, m_pEndpointTable, m_pProgramBuilder);
        m_nRebuildRequest = 1;
        if (CCellEditor* cell = FindCell(IdTransferData, kTransferFlag))
            FillTransferDataCell(*cell);
        redraw();
        modified();
        return;
    }
    const int value = m_pComboBox->GetSelectedData();
    m_pComboBox->HideList();
    const SetupRange* range = findRange(id);
    // "Other" has been dealt with in OnSelectCommand, and a value below 0 means that nothing was
    // chosen.
    if (value == kOtherEntry || value < 0 || !range)
        return;
    if (id == IdRequest && t.GetSetupType() == 1)
        if (const CExrClassReqCodes* classCodes = findClassCodes(t.GetClassId())) {
            // A class request chosen by name takes its whole default setup,
            // as a standard request does.
            CString name, setup;
            // The value is an index in the class here, matching what openSetupList put into the
            // entries. An index the class does not know changes nothing.
            if (classCodes->GetRequest(value, name, setup)) {
                t.SetSetupDataText(setup, 2);
                relinkAndUpdateStage();
                rebind();
            }
            return;
        }
    // The value is written at the field's own width: type 2 becomes the two digits "10" for bits 1
    // to 2, descriptor type 6 becomes "00000110".
    const int bits = range->last - range->first + 1;
    ApplySetupField(id, binaryDigits(static_cast<unsigned>(value), bits));
}

CString CTransferRowRenderer::TypedSetupBits(int fieldId, const CString& text, int format)
{
    // These three fields take 16 bits; the others that are typed take 8.
    const bool wide = fieldId == IdValue || fieldId == IdIndex || fieldId == IdLength;
    const int bits = wide ? 16 : 8;
    unsigned long value = 0;
    if (format == 4 || format == 5) {
        CString digits;
        // Other characters are left out, so a binary number may be typed in groups such as "0001
        // 0010".
        for (int i = 0; i < text.GetLength(); ++i)
            if (text[i] == '0' || text[i] == '1')
                digits += text[i];
        const CString fitted = fitLeft(digits, bits);
        for (int i = 0; i < fitted.GetLength(); ++i)
            value = value * 2 + (fitted[i] == '1' ? 1 : 0);
    } else {
        value = readNumber(text, format == 2 || format == 3 ? 16 : 10);
        // Fitted to the width: the digits beyond it on the left are cut.
        value &= (1ul << bits) - 1;
    }
    // One-byte fields have no byte order to turn. For a wide field, hexadecimal 1234 gives
    // "00110100" followed by "00010010", and 12345 is first cut to 2345.
    if (!wide)
        return binaryDigits(static_cast<unsigned>(value), 8);
    // The setup holds 16-bit fields low byte first.
    return binaryDigits(static_cast<unsigned>(value & 0xFF), 8) + binaryDigits(static_cast<unsigned>(value >> 8), 8);
}

// Commits the typed text to the cell found under the point and not to a remembered one, so the
// layout must be the same as when the edit began.
void CTransferRowRenderer::EndCellEdit(int x, int y)
{
    if (!m_pTransfer)
        return;
    if (endEditOffOwnLine(ownLineShown(), expanded(), shownSubRows(), x, y))
        return;
    // These cells stand outside the list of field cells, so the base class finishes their edits.
    if (fixedCellAt(x, y, {&m_typeCell, &m_compactCell, &m_portCell})) {
        CTraceRowRenderer::EndCellEdit(x, y);
        return;
    }
    // Typed values are committed only while the first split has its row.
    if (!GetSubRow(0) && m_pTransfer->GetSplitCount() > 0 && expanded())
        return;
    const CString text = m_pEditControl ? m_pEditControl->GetText(0) : CString();
    CUSBTransfer& t = *m_pTransfer;
    for (auto& cell : m_cells) {
        if (!cell->IsVisible() || !cell->PtInValue(x, y))
            continue;
        const CDisplayCell& def = cell->GetCell();
        const int id = def.GetId();
        const int fmt = def.m_nDataFormat;
        if (def.GetIdFlags() == CDisplayCell::PacketFieldFlag && id == IdStartTime) {
            cell->SetValueText(text);
            // One typed time goes to all packets of the first transaction and to the cells of the
            // rows showing them, so model and screen agree without a rebind.
            CSplitRowRenderer* split = GetSubRow(0);
            CTransactionRowRenderer* first = split ? split->GetSubRow(0) : nullptr;
            if (first && first->GetTransaction()) {
                if (CCellEditor* own = first->FindOwnCell(IdStartTime))
                    own->SetValueText(text);
                CUSBTransaction* transaction = first->GetTransaction();
                for (int i = 0; i < transaction->GetPacketCount(); ++i) {
                    transaction->GetPacketAt(i)->SetTimeText(text);
                    if (CPacketRowRenderer* packetRow = first->GetSubRow(i))
                        if (CCellEditor* own = packetRow->FindOwnCell(IdStartTime))
                            own->SetValueText(text);
                }
            } else if (CUSBPacket* p = firstPacket(t)) {
                // Without a transaction row, just the packet whose time the transfer's cell shows
                // takes the text.
                p->SetTimeText(text);
            }
            modified();
            return;
        }
        if (def.GetIdFlags() == CDisplayCell::PacketFieldFlag &&
            (id == CUSBPacket::FieldAddress || id == CUSBPacket::FieldEndpoint)) {
            ApplyPacketField(id, text);
            modified();
            return;
        }
        if (def.GetIdFlags() != kTransferFlag)
            return;
        if (id == IdBytesTransferred) {
            // Limited to 65535: a larger number, including one beyond the range of strtoul,
            // becomes 65535 and is not refused.
            const unsigned long n = std::min<unsigned long>(readNumber(text, radixOf(fmt)), 0xFFFF);
            t.SetBytesTransferred(static_cast<int>(n));
            t.AttachRowRenderer(this);
            // The packet size divides the bytes among transactions. It is looked up by device
            // address and endpoint, with the default taken when no table is set.
            const int mps = m_pEndpointTable
                                ? m_pEndpointTable->GetMaxPacketSize(t.GetDeviceAddress(), t.GetEndpoint())
                                : CEndpointTable::kDefaultMaxPacketSize;
            t.ApplyBytesTransferred(mps, TRUE, m_pProgramBuilder);
            t.RebuildDataStage(m_pDataBlocks, m_pEndpointTable, m_pProgramBuilder);
            // rebind replaces the list of cells that this loop runs over, so the method must
            // return without using the cell or its definition again. The same goes for the
            // branches below.
            rebind();
            modified();
            return;
        }
        if (id == IdSplitCount) {
            const unsigned long n = readNumber(text, 10);
            // Zero and anything above 65535 are not taken over; the rebind that follows puts the
            // old count back into the cell.
            if (n > 0 && n <= 0xFFFF)
                t.SetTransactionCount(static_cast<int>(n));
            rebind();
            modified();
            return;
        }
        if (id >= IdRequest && id <= IdLength) {
            // Ends in a rebind as well, hence the return right after.
            ApplySetupField(id, TypedSetupBits(id, text, fmt));
            modified();
            return;
        }
        return;
    }
}

// Binds the same transfer again from scratch. Reset runs while the pointer is still set, so the
// splits drop their rows; then the pointer is set to null to make SetTransfer treat the transfer
// as new. The line offset goes back to 0.
void CTransferRowRenderer::rebind()
{
    CUSBTransfer* t = m_pTransfer;
    const CPoint origin = m_ptOrigin;
    Reset();
    m_pTransfer = nullptr;
    SetTransfer(t);
    Layout(origin.x, origin.y);
    redraw();
}

// Adapts the data stage to a changed setup. This row is attached first, then the stage is updated
// with the endpoint's packet size, or the default without a table.
void CTransferRowRenderer::relinkAndUpdateStage()
{
    CUSBTransfer& t = *m_pTransfer;
    t.AttachRowRenderer(this);
    const int mps = m_pEndpointTable ? m_pEndpointTable->GetMaxPacketSize(t.GetDeviceAddress(), t.GetEndpoint())
                                     : CEndpointTable::kDefaultMaxPacketSize;
    t.UpdateDataStage(mps);
}

// The result has exactly 64 digits whatever the transfer holds, so ApplySetupField can cut at
// fixed positions. A setup of 2 bytes is filled up with 48 zeros.
CString CTransferRowRenderer::GetSetupBits(const CUSBTransfer& transfer)
{
    CString bits = hexToBits(transfer.GetSetupDataText(2));
    if (bits.GetLength() < 64)
        bits += CString(std::string(static_cast<size_t>(64 - bits.GetLength()), '0'));
    return bits.Left(64);
}

CString CTransferRowRenderer::GetDefaultSetupText(int request, int format)
{
    const char* text = FindCodeText(kDefaultSetups, request);
    // Requests without an entry in the table, such as 2, give an empty text, and ApplySetupField
    // then changes just the request byte.
    if (!text)
        return CString();
    return format == 4 || format == 5 ? hexToBits(text) : CString(text);
}

// Gives the transfer a class and records it for the device, so that later lookups by address find
// the same class.
void CTransferRowRenderer::takeClass(int classId, BOOL classesChanged)
{
    CUSBTransfer& t = *m_pTransfer;
    const WORD id = static_cast<WORD>(classId);
    t.SetClassId(id);
    if (m_pEndpointTable) {
        // The device's endpoint-0 entry carries its class.
        const BYTE address = static_cast<BYTE>(t.GetDeviceAddress());
        const int entry = m_pEndpointTable->Find(address, 0);
        if (entry < 0) {
            m_pEndpointTable->Add(address, 0, CEndpointTable::kDefaultMaxPacketSize, id);
        } else {
            BYTE a, e;
            WORD size, old;
            // The entry is read first so that its packet size goes back unchanged; just the class
            // is replaced.
            m_pEndpointTable->GetAt(entry, a, e, size, old);
            m_pEndpointTable->SetAt(entry, a, e, size, id);
        }
        m_nRebuildRequest = 1;
    }
    // When the classes themselves were changed, a rebuild is asked for and this row is not bound
    // again here.
    if (classesChanged) {
        m_nRebuildRequest = 1;
        return;
    }
    rebind();
}

// Writes one field into the setup: reads all 64 bits, replaces the field's range, stores the
// result as hexadecimal text and binds the row again. A field without a range changes nothing.
void CTransferRowRenderer::ApplySetupField(int fieldId, const CString& bits)
{
    if (!m_pTransfer)
        return;
    const SetupRange* range = findRange(fieldId);
    if (!range)
        return;
    CUSBTransfer& t = *m_pTransfer;
    CString setup = GetSetupBits(t);
    const int width = range->last - range->first + 1;
    const CString field = fitLeft(bits, width);
    // For the request field, 8 to 15, this joins the first 8 digits, the 8 new ones and everything
    // from 16 on. The field has been fitted to its width, so the length stays 64.
    setup = setup.Left(range->first) + field + setup.Mid(range->last + 1);
    // Digits 1 and 2 hold the request type, and "00" is standard. A standard request with a
    // default takes the whole default setup, so direction, value, index and length are replaced
    // with it.
    if (fieldId == IdRequest && setup.Mid(1, 2) == "00") {
        int code = 0;
        for (int i = 0; i < 8; ++i)
            code = code * 2 + (field[i] == '1' ? 1 : 0);
        const CString standard = GetDefaultSetupText(code, 4);
        if (!standard.IsEmpty())
            setup = standard;
    }
    t.SetSetupDataText(bitsToHex(setup), 2);
    // Direction, request and length can change the data stage; for the other fields it is left as
    // it is.
    if (fieldId == IdDirection || fieldId == IdRequest || fieldId == IdLength)
        relinkAndUpdateStage();
    rebind();
}

void CTransferRowRenderer::ApplyPacketField(int fieldId, const CString& text)
{
    if (!m_pTransfer || !m_pSettings)
        return;
    CCellEditor* own = FindOwnCell(fieldId);
    if (own)
        own->SetValueText(text);
    const CDisplayCell* def = m_pSettings->FindCell(fieldId);
    const int fmt = def ? def->m_nDataFormat : 2;
    // Where split rows are in use they write the text themselves, which keeps their own cells up
    // to date. The loop below serves the collapsed transfer and writes to the packets directly.
    if (expanded() || wrapper()) {
        for (CSplitRowRenderer* row : shownSubRows())
            row->SetFieldText(fieldId, text);
        redraw();
        return;
    }
    for (int s = 0; s < m_pTransfer->GetSplitCount(); ++s) {
        CUSBSplit* split = m_pTransfer->GetSplitAt(s);
        // In a plain split just the first transaction takes the text; in other splits each
        // transaction does.
        const int transactions = split->GetType() == CUSBSplit::TypePlain ? std::min(1, split->GetTransactionCount())
                                                                         : split->GetTransactionCount();
        for (int i = 0; i < transactions; ++i) {
            CUSBTransaction* transaction = split->GetTransactionAt(i);
            const int index = transaction->FindPacketWithField(fieldId);
            if (index < 0)
                continue;
            CPacketRowRenderer::WriteTypedField(*transaction->GetPacketAt(index), fieldId, text, fmt, own,
                                                m_pNotifyTarget);
        }
    }
    redraw();
}

// --- double click, menus, positions, data ------------------------------------------------------

void CTransferRowRenderer::OnRowDoubleClick(UINT flags, int x, int y)
{
    if (!m_pTransfer)
        return;
    doubleClickAt(*m_pTransfer, {ownLineShown(), expanded()}, m_rcBookmark, flags, x, y, shownSubRows(),
                  [this](CString& comment) { return askBookmarkComment(comment); });
}

void CTransferRowRenderer::OnContextCommand(int command, int x, int y)
{
    if (!m_pTransfer)
        return;
    contextCommandAt(*m_pTransfer, {ownLineShown(), expanded()}, command, x, y, shownSubRows(), [this](CString& comment) { return askBookmarkComment(comment); });
}

std::vector<int> CTransferRowRenderer::GetCheckedCommands(int x, int y) const
{
    std::vector<int> commands;
    if (!m_pTransfer)
        return commands;
    // Off the own line the split row under the point answers, unless the transfer is collapsed and
    // shows none.
    if (!ownLineShown() || !IsYInFirstCell(x, y)) {
        if (ownLineShown() && !expanded())
            return commands;
        for (CSplitRowRenderer* row : shownSubRows())
            if (row->IsYInRow(x, y))
                return row->GetCheckedCommands();
        return commands;
    }
    if (m_pTransfer->HasBookmark())
        commands.push_back(CTransactionRowRenderer::CmdBookmark);
    return commands;
}

int CTransferRowRenderer::GetAnchorPoint(const CTracePosition& position, int& y)
{
    if (!m_pTransfer) {
        // The point -20, -20 lies outside the window and tells the caller that there is nothing to
        // point at.
        y = -20;
        return -20;
    }
    const int index = position.GetSplitIndex();
    const bool splitsShown = !ownLineShown() || expanded();
    // A negative split index names the transfer itself. A split inside a collapsed transfer is not
    // visible, so the transfer's line stands in for it.
    if (index < 0 || !splitsShown) {
        // The middle of the line in both forms: with a row height of 40 it is 20 below the top
        // with headers, and 10 below the top of the half-height line without.
        y = m_rcRow.top + (m_bShowHeaders ? rowHeight() / 2 : rowHeight() / 4);
        return m_rcRow.left;
    }
    CSplitRowRenderer* row = GetSubRow(index);
    // The split may be hidden or outside the sub-row window; either way it has no place on screen.
    if (!row || row->IsFilteredOut()) {
        y = -20;
        return -20;
    }
    return row->GetAnchorPoint(position, y);
}

void CTransferRowRenderer::GetPosition(int x, int y, CTracePosition& position)
{
    if (!m_pTransfer)
        return;
    // All three indexes at -1 name the transfer itself. This needs the own line to be on screen,
    // so the offset must be 0.
    if (ownLineShown() && IsYInFirstCell(x, y) && m_nLineOffset == 0) {
        position.SetSplitIndex(-1);
        position.SetTransactionIndex(-1);
        position.SetPacketIndex(-1);
        return;
    }
    // The position is left as the caller passed it.
    if (ownLineShown() && !expanded())
        return;
    for (CSplitRowRenderer* row : shownSubRows())
        if (row->IsYInRow(x, y)) {
            // The split index comes from the row because the list of shown rows skips some splits.
            // Transaction and packet are set to -1 first, and the row then fills in what it finds
            // at the point.
            position.SetSplitIndex(row->GetRecordIndex());
            position.SetTransactionIndex(-1);
            position.SetPacketIndex(-1);
            row->GetPosition(x, y, position);
            return;
        }
}

CString CTransferRowRenderer::GetDataText(int x, int y, BOOL check)
{
    CString text;
    if (!m_pTransfer)
        return text;
    if (ownLineShown()) {
        if (check && !PtInRow(x, y))
            return text;
        // A point on the own line gives the data of the whole transfer: the payloads of its
        // visible data packets, in order and joined without a separator.
        if (IsYInFirstCell(x, y)) {
            const bool editor = viewerKind() == 101;
            for (int s = 0; s < m_pTransfer->GetSplitCount(); ++s) {
                const CUSBSplit* split = m_pTransfer->GetSplitAt(s);
                if (split->IsHidden())
                    continue;
                for (int i = 0; i < split->GetTransactionCount(); ++i) {
                    const CUSBTransaction* t = split->GetTransactionAt(i);
                    if (!t || t->IsHidden())
                        continue;
                    for (int j = 0; j < t->GetPacketCount(); ++j) {
                        const CUSBPacket* p = t->GetPacketAt(j);
                        if (!p || p->IsHidden() || !p->IsPacket() || !CUSBPacket::IsDataPid(p->GetPid()))
                            continue;
                        // In viewer kind 101 just the packets sent by the host count.
                        if (editor && !p->IsHostPacket())
                            continue;
                        // A payload that refers to a data block needs the block list to be turned
                        // into text; any other gives its bytes directly.
                        text += p->GetPayload().UsesDataBlock()
                                    ? p->GetPayload().GetDisplayText(2, FALSE, m_pDataBlocks)
                                    : p->GetDataText(2);
                    }
                }
            }
            return text;
        }
        if (!expanded())
            return text;
    }
    // With an own line just the row under the point answers. Without one each shown row is asked,
    // and their texts are joined.
    for (CSplitRowRenderer* row : shownSubRows())
        if (!ownLineShown() || row->PtInRow(x, y))
            text += row->GetDataText(x, y, check);
    return text;
}

BOOL CTransferRowRenderer::IsDataFieldAt(int x, int y, BOOL check)
{
    if (!m_pTransfer)
        return FALSE;
    // On the own line there is a data field where GetDataText finds some text, so both methods
    // agree on what can be copied.
    return dataFieldAtOwnOrSubRows(ownLineShown(), expanded(), shownSubRows(), x, y, check,
                                   [&] { return GetDataText(x, y, FALSE).IsEmpty() ? FALSE : TRUE; });
}

// --- edit navigation -----------------------------------------------------------------------------

std::vector<SubRowEditing> CTransferRowRenderer::editableSubRows() const
{
    // While the transfer is collapsed, the keyboard walk stays within its own line.
    if (ownLineShown() && !expanded())
        return {};
    return editingOf(shownSubRows());
}

std::vector<CCellEditor*> CTransferRowRenderer::walkedCells() const
{
    if (!ownLineShown())
        return {};
    // The typed cells, and in the program editors the cells that open a
    // list, in their order.
    std::vector<CCellEditor*> typed = editableFurtherCells();
    std::vector<CCellEditor*> cells;
    CRect area = m_pOwnerWnd ? m_pOwnerWnd->GetClientRect() : CRect(0, 0, INT_MAX / 2, INT_MAX / 2);
    area.left += 28;
    // Running over the cells, and not over the two kinds in turn, keeps the walk in the order
    // shown on screen.
    for (const auto& cell : m_cells) {
        const CRect& v = cell->GetValueRect();
        const bool inView =
            v.left >= area.left && v.top >= area.top && v.right <= area.right && v.bottom <= area.bottom;
        if (std::find(typed.begin(), typed.end(), cell.get()) != typed.end() ||
            (cell->IsVisible() && inView && opensList(*cell)))
            cells.push_back(cell.get());
    }
    return cells;
}

// Has to name the same cells that BeginCellEdit opens a list for, or the keyboard and the mouse
// would start different edits on one cell.
bool CTransferRowRenderer::opensList(const CCellEditor& cell) const
{
    if (traceViewer() || !m_pComboBox || cell.GetCell().GetIdFlags() != kTransferFlag)
        return false;
    const int id = cell.GetCell().GetId();
    if (id >= IdDirection && id <= IdDescType)
        return cell.GetCell().m_nDrawKind == 3;
    // With the data block off the cell has no list to open, so the walk does not stop at it for
    // that reason.
    return id == IdTransferData && m_pTransfer && m_pTransfer->UsesDataBlock();
}

void CTransferRowRenderer::startWalkedCell(CCellEditor& cell, int inset)
{
    // List cells are opened directly, since starting a text edit on them would skip the entries
    // and leave m_nEditedCell unset.
    if (opensList(cell)) {
        if (cell.GetCell().GetId() == IdTransferData)
            openDataList(cell);
        else
            openSetupList(cell);
        return;
    }
    // Any other cell is started as if it had been clicked, at a point just inside its value.
    const CRect& v = cell.GetValueRect();
    cell.BeginEdit(0, v.left + inset, v.top + inset);
}

BOOL CTransferRowRenderer::EditFirstCell()
{
    return EditFirstAcross(walkedCells(), editableSubRows(), walkStarter());
}

BOOL CTransferRowRenderer::EditLastCell()
{
    return EditLastAcross(walkedCells(), editableSubRows(), walkStarter());
}

// The cells are collected anew at each step, because committing the edit before may have bound the
// row again and replaced them. The current cell is therefore found by its point and not by a
// pointer.
BOOL CTransferRowRenderer::EditNextCell(int x, int y)
{
    return EditNextAcross(walkedCells(), editableSubRows(), x, y, walkStarter());
}

BOOL CTransferRowRenderer::EditPreviousCell(int x, int y)
{
    return EditPreviousAcross(walkedCells(), editableSubRows(), x, y, walkStarter());
}
