/*
 * Works out the packet window's decisions as functions that keep nothing between calls: what they
 * need comes in as arguments, and what they decide goes back as a value or into the cells they are
 * given. Walk is the one that drives the rows, closing the open field and opening another. On the
 * menu side, MenuFor describes a cell, FormatOfCommand turns a command into a data format, and
 * ApplyFormat and ApplyColour write the choice. Both writers find their target through
 * ResolveMenuCell, which may itself change the cell's format, so they write after it.
 */
#include "app/sequencer/ui/PacketsBorderLogic.h"

#include "app/model/DisplayCell.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/render/TraceRowRenderer.h"
#include "app/viewer/ItemClipboard.h"

#include <algorithm>
#include <wx/defs.h>

namespace packetsborder {

EKey KeyAction(int keyCode, bool shift, bool editorShown, bool comboShown)
{
    switch (keyCode) {
    case WXK_TAB:
        return shift ? EKey::PreviousField : EKey::NextField;
    case WXK_ESCAPE:
        // Escape never reaches the dialog: it would close it.
        if (editorShown)
            return EKey::HideEditor;
        // The edit box is asked first: with both controls shown, one Escape yields HideEditor and
        // not CloseCombo.
        return comboShown ? EKey::CloseCombo : EKey::Swallow;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // With only the list open, Enter is passed on and commits nothing here.
        return editorShown ? EKey::Commit : EKey::PassOn;
    default:
        return EKey::PassOn;
    }
}

int RowHeightFor(int charHeight)
{
    // A height of 12 is raised to 18 and gives 36; a height of 20 gives 40.
    return 2 * std::max(charHeight, 18);
}

CPoint EditBoxPoint(const CRect& box, bool cellAtTopLeft)
{
    // Both points lie 2 pixels inside the box. For left 5, top 10 and bottom 30 they are (7, 12)
    // and (7, 28). Walk looks up the row and its field by such a point.
    return cellAtTopLeft ? CPoint(box.left + 2, box.top + 2) : CPoint(box.left + 2, box.bottom - 2);
}

SWalk Walk(const std::vector<CTraceRowRenderer*>& rows, bool forward, EOpen open, CPoint point)
{
    const int n = static_cast<int>(rows.size());
    // Step k counts in walking direction: with eight rows, step 0 is row 0 forward and row 7
    // backward. The index helper turns the step back into the real row number for the result.
    auto at = [&](int k) { return rows[static_cast<size_t>(forward ? k : n - 1 - k)]; };
    auto index = [&](int k) { return forward ? k : n - 1 - k; };
    auto openEdge = [&](CTraceRowRenderer* row) { return forward ? row->EditFirstCell() : row->EditLastCell(); };
    if (open == EOpen::None || n == 0) {
        // No editor is open, so nothing has to be committed. The edge row is reported as active
        // whether or not it opened a field; with no rows the result is -1, and the walk still
        // counts as staying.
        if (n > 0)
            openEdge(at(0));
        return SWalk{true, n > 0 ? index(0) : -1};
    }
    bool passed = false;
    for (int k = 0; k < n; ++k) {
        CTraceRowRenderer* row = at(k);
        // Past the starting row, the first row that opens a field ends the walk; a row that opens
        // none is skipped.
        if (passed) {
            if (openEdge(row))
                return SWalk{true, index(k)};
            continue;
        }
        if (!row->PtInRow(point.x, point.y))
            continue;
        passed = true;
        // The open field is finished before its neighbour is opened. This has happened even when
        // the walk then leaves the window.
        if (open == EOpen::EditBox)
            row->EndCellEdit(point.x, point.y);
        else
            row->OnComboClosed();
        if (forward ? row->EditNextCell(point.x, point.y) : row->EditPreviousCell(point.x, point.y))
            return SWalk{true, index(k)};
    }
    // The starting row was found, but neither it nor a row after it opened a field.
    if (passed)
        return SWalk{false, -1};
    // No row holds the point, so no field was committed and no list closed. The walk starts again
    // at the edge row, which is reported even if it opens nothing.
    openEdge(at(0));
    return SWalk{true, index(0)};
}

const char* TypeName(int pid)
{
    static const char* const kNames[17] = {"",      "Token Out", "ACK",   "DATA0",  "PING",           "SOF",
                                           "NYET",  "DATA2",     "SPLIT", "TOKEN IN", "NAK",           "DATA1",
                                           "PREAMBLE & ERR", "SETUP", "STALL", "MDATA", "USER DEFINED"};
    // Slot 0 only makes the PID usable as the index; the range check keeps it from being returned.
    // PacketsText relies on this by passing 0 for a null packet, which reads UNKNOWN.
    return pid >= 1 && pid <= 16 ? kNames[pid] : "UNKNOWN";
}

namespace {

struct SFieldLine
{
    const char* label;
    // Passed to HasField and GetFieldText. It can't be derived from the position in the table, as
    // 17 is left out: Speed stands at index 16 with id 18.
    int id;
};

// The fields of the export in order, each label 16 characters. The
// packet's name (17) is not exported.
const SFieldLine kFields[] = {
    {"Sync            ", 1},  {"PID             ", 2},  {"Check           ", 3},  {"Device Address  ", 4},
    {"End Point       ", 5},  {"Frame Number    ", 6},  {"Data            ", 7},  {"Hub Address     ", 8},
    {"Start Complete  ", 9},  {"Hub Port        ", 10}, {"Start           ", 11}, {"End             ", 12},
    {"P_F_ET          ", 13}, {"CRC5            ", 14}, {"CRC16           ", 15}, {"Port Number     ", 16},
    {"Speed           ", 18}, {"Type            ", 19}, {"Start Time      ", 20}, {"Duration Time   ", 21},
    {"Protocol Errors ", 22},
};

// The field's text in its own notation.
constexpr int kOwnNotation = 5;

} // namespace

CString PacketsText(const std::vector<const CUSBPacket*>& packets, const std::tm& now)
{
    const CString rule = CString('-', 105) + "\r\n";
    CString text = CString("Tarvenel  -  ") + "Ostrelva Software" + "  Text File For Packets Border. : \r\n\r\n\r\n";
    text += rule;
    char stamp[128] = {};
    // The buffer must hold the whole line, since strftime leaves its contents unspecified when the
    // text does not fit. Day and month names follow the C locale in force.
    std::strftime(stamp, sizeof stamp, "%A, %B %d, %Y at %H:%M:%S\r\n", &now);
    text += stamp;
    text += rule;
    for (size_t i = 0; i < packets.size(); ++i) {
        const CUSBPacket* packet = packets[i];
        CString head;
        head.Format("Packet Number %d : \r\nPacketType : %s\r\n", static_cast<int>(i + 1),
                    TypeName(packet ? packet->GetPid() : 0));
        text += head;
        // A null packet still gets its number, type line and closing rule, so the numbering keeps
        // matching the rows.
        if (packet)
            for (const SFieldLine& field : kFields)
                if (packet->HasField(field.id))
                    text += CString(field.label) + " : " + packet->GetFieldText(field.id, kOwnNotation) + "\r\n";
        text += rule;
    }
    return text;
}

platform::ClipboardBytes PacketRecord(const CUSBPacket& packet)
{
    // CopyToBuffer is given no length, so the buffer must have the full GetBufferSize before the
    // call.
    platform::ClipboardBytes record(packet.GetBufferSize());
    packet.CopyToBuffer(record.data());
    return record;
}

std::unique_ptr<CUSBPacket> ReadPacketRecord(const platform::ClipboardBytes& record, CString& error)
{
    // The item reader checks every size; it reads the record as a list of
    // one item.
    platform::ClipboardBytes list(4 + record.size());
    // The four bytes in front hold the item count, low byte first. A 20-byte record thus becomes a
    // 24-byte list.
    list[0] = 1;
    std::copy(record.begin(), record.end(), list.begin() + 4);
    itemclipboard::SReadResult read = itemclipboard::ReadItems(list);
    if (!read.ok) {
        error = read.error;
        return nullptr;
    }
    // A successful read is not enough: the record may hold another kind of item, or not exactly
    // one.
    if (read.items.size() != 1 || read.items.front().kind != itemclipboard::kPacketImage) {
        error = "The clipboard does not hold a packet.";
        return nullptr;
    }
    error.Empty();
    // The packet is moved out of the local result, so the caller owns it.
    return std::move(read.items.front().packet);
}

int PrintRowHeightFor(int charHeight)
{
    // A printed character height of 60 gives 120 + 100 = 220.
    return RowHeightFor(charHeight) + 100;
}

CString PrintHeadLine(const std::tm& today)
{
    CString line = "Tarvenel";
    // Pads to a fixed column: the 8-character name gets 37 spaces, so the next text starts at
    // column 45. The name must not be longer than 45 characters, or the count turns negative.
    line += CString(' ', 45 - line.GetLength());
    line += "Ostrelva Software";
    line += CString(' ', 25);
    char date[64] = {};
    std::strftime(date, sizeof date, "%b %d, %Y", &today);
    line += date;
    return line;
}

const char* PrintMessage(EPrintResult result)
{
    switch (result) {
    case EPrintResult::NoPrinter:
        return kNoPrinterMessage;
    case EPrintResult::Failed:
        return kPrintErrorMessage;
    default:
        // Printed and Cancelled both end here, so a cancelled job is as silent as a finished one.
        return nullptr;
    }
}

bool SMenuModel::IsEnabled(int command) const
{
    switch (command) {
    case kColor:
        return color;
    case kBinary:
    case kHex:
        return format;
    default:
        return false;  // "&Decimal" and "&ASCII" are never offered here
    }
}

SMenuModel MenuFor(const CDisplayCell& cell)
{
    SMenuModel menu;
    const int flags = cell.GetIdFlags();
    // Colour needs a packet type or packet field cell whose draw kind is not 1; other cells get no
    // colour entry.
    menu.color = cell.m_nDrawKind != 1 && (flags == CDisplayCell::PacketTypeFlag || flags == CDisplayCell::PacketFieldFlag);
    const int format = cell.m_nDataFormat;
    menu.format = format != CDisplayCell::Float && format != CDisplayCell::Name;
    // The mark is independent of what is enabled: a Decimal or String cell shows its entry marked
    // although IsEnabled refuses that command.
    switch (format) {
    case CDisplayCell::Decimal:
        menu.checked = kDecimal;
        break;
    case CDisplayCell::Hex:
    case CDisplayCell::HexDontCare:
        menu.checked = kHex;
        break;
    case CDisplayCell::Binary:
    case CDisplayCell::BinaryDontCare:
        menu.checked = kBinary;
        break;
    case CDisplayCell::String:
        menu.checked = kAscii;
        break;
    default:
        menu.checked = 0;
    }
    return menu;
}

int FormatOfCommand(int command)
{
    // Binary and hex give the DontCare variants, which MenuFor maps back to the same commands.
    // Check for -1 before calling ApplyFormat, which stores the value as it comes.
    switch (command) {
    case kAscii:
        return CDisplayCell::String;
    case kBinary:
        return CDisplayCell::BinaryDontCare;
    case kHex:
        return CDisplayCell::HexDontCare;
    case kDecimal:
        return CDisplayCell::Decimal;
    default:
        return -1;
    }
}

CDisplayCell* ResolveMenuCell(CDisplaySettings& settings, CDisplayCell& rowCell)
{
    // The lookup also writes: a type cell and the row's own cell are set to Name, a field cell is
    // left alone. The default case ignores the settings, so it returns the same cell whichever
    // settings are passed.
    switch (rowCell.GetIdFlags()) {
    case CDisplayCell::PacketFieldFlag:
        return settings.FindCell(rowCell.GetId());
    case CDisplayCell::PacketTypeFlag:
        if (CDisplayCell* type = settings.FindPacketTypeCell(rowCell.GetId())) {
            type->m_nDataFormat = CDisplayCell::Name;
            return type;
        }
        return nullptr;
    default:
        rowCell.m_nDataFormat = CDisplayCell::Name;
        return &rowCell;
    }
}

void ApplyColour(CDisplaySettings& settings, CDisplaySettings* viewerSettings, CDisplayCell& rowCell,
                 unsigned colour)
{
    if (CDisplayCell* cell = ResolveMenuCell(settings, rowCell))
        cell->m_crBackground = colour;
    if (!viewerSettings)
        return;
    CDisplayCell* cell = ResolveMenuCell(*viewerSettings, rowCell);
    if (!cell)
        return;
    cell->m_crBackground = colour;
    int transactionType = 0;
    // The two event cases can only come from the row's own cell, through the default case of
    // ResolveMenuCell. A packet type cell with id 5 also colours transaction type 29; 0 means
    // there is no companion to colour.
    if (cell->GetIdFlags() == CDisplayCell::PacketTypeFlag && cell->GetId() == 5)
        transactionType = 29;
    else if (cell->GetIdFlags() == CDisplayCell::EventTypeFlag && cell->GetId() == 12)
        transactionType = 30;
    else if (cell->GetIdFlags() == CDisplayCell::EventTypeFlag && cell->GetId() == 6)
        transactionType = 31;
    if (transactionType)
        if (CDisplayCell* type = viewerSettings->FindTransactionTypeCell(transactionType))
            type->m_crBackground = colour;
}

void ApplyFormat(CDisplaySettings& settings, CDisplaySettings* viewerSettings, CDisplayCell& rowCell, int format)
{
    // Resolving may have just set Name, so the chosen format has to be written afterwards, here
    // and for the viewer's settings.
    if (CDisplayCell* cell = ResolveMenuCell(settings, rowCell))
        cell->m_nDataFormat = format;
    if (viewerSettings)
        if (CDisplayCell* cell = ResolveMenuCell(*viewerSettings, rowCell))
            cell->m_nDataFormat = format;
}

} // namespace packetsborder
