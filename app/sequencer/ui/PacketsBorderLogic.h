// What the packet byte editor does without a display: the keys it takes,
// Tab and Shift+Tab across its eight packet rows, the plain-text export of
// the eight packets and the one-packet clipboard record.
#pragma once

#include "platform/CString.h"
#include "platform/Clipboard.h"
#include "platform/Geometry.h"

#include <ctime>
#include <memory>
#include <vector>

class CDisplayCell;
class CDisplaySettings;
class CTraceRowRenderer;
class CUSBPacket;

namespace packetsborder {

inline constexpr int kRowCount = 8;
// Space between two rows.
inline constexpr int kRowGap = 2;
// The background of the window (red, green and blue 226).
inline constexpr unsigned kBackground = 0xE2E2E2;

// What a key press does.
enum class EKey
{
    NextField,      // Tab
    PreviousField,  // Shift+Tab
    HideEditor,     // Escape with the edit box open
    CloseCombo,     // Escape with the list open
    Swallow,        // Escape with nothing open
    Commit,         // Enter with the edit box open
    PassOn          // anything else: the usual handling
};
EKey KeyAction(int keyCode, bool shift, bool editorShown, bool comboShown);

// The row height the settings take for a character height: two lines of at
// least 18 pixels.
int RowHeightFor(int charHeight);

// The open editor the walk starts from.
enum class EOpen
{
    None,
    EditBox,
    List
};

struct SWalk
{
    bool stays = true;   // FALSE: Tab left the last field; the focus goes to the parent
    int activeRow = -1;  // the row that took the field (or the fall-back row)
};

// Tab (forward) or Shift+Tab from the field at point of the open editor.
// The row holding the point commits its field (or closes its list) and
// opens its next (previous) field; failing that the rows after it open
// their first (last) field. A walk that passed the point's row without
// finding a field leaves the window; one that never found the row falls
// back to the first row's first field (the last row's last field).
SWalk Walk(const std::vector<CTraceRowRenderer*>& rows, bool forward, EOpen open, CPoint point);
// The field point of an open edit box: inside its top left corner when the
// active row has a cell there, else inside its bottom left corner.
CPoint EditBoxPoint(const CRect& box, bool cellAtTopLeft);

// The type name of a PID in the text export.
const char* TypeName(int pid);
// The text export of the eight packets (a null packet counts as a row
// without fields), headed by the time given.
CString PacketsText(const std::vector<const CUSBPacket*>& packets, const std::tm& now);

// The clipboard format of items and packets.
inline constexpr const char* kClipboardFormat = "Byte";
// One packet's image: the whole clipboard record.
platform::ClipboardBytes PacketRecord(const CUSBPacket& packet);
// Reads a record back into a new packet. The record is outside input:
// every size is checked against the bytes present. A record that is not
// one whole packet image gives nullptr and the reason in error.
std::unique_ptr<CUSBPacket> ReadPacketRecord(const platform::ClipboardBytes& record, CString& error);

// The context menu of a cell: "Co&lor" and the "&Format" submenu.
enum EMenuCommand : int
{
    kColor = 33417,
    kBinary = 33419,
    kHex = 33420,
    kDecimal = 33421,
    kAscii = 33422
};
struct SMenuModel
{
    bool color = false;   // "Co&lor" offered
    bool format = false;  // the Format submenu offered
    int checked = 0;      // the format command marked, 0 for none
    bool IsEnabled(int command) const;
    bool IsChecked(int command) const { return command == checked; }
};
// The menu for the display cell a row cell resolves to.
SMenuModel MenuFor(const CDisplayCell& cell);
// The data format a format command sets; -1 for any other command.
int FormatOfCommand(int command);
// The cell of the settings that a row's cell stands for: a packet field's
// cell, a packet type's cell (then shown by name), or the row's cell itself
// (then shown by name). nullptr when the settings have no such cell.
CDisplayCell* ResolveMenuCell(CDisplaySettings& settings, CDisplayCell& rowCell);
// A colour chosen for a row's cell: the owner's cell and the program's
// viewer cell take it; in the program's settings a SOF type, a bus reset
// and a suspend also colour their transaction types.
void ApplyColour(CDisplaySettings& settings, CDisplaySettings* viewerSettings, CDisplayCell& rowCell,
                 unsigned colour);
// A format chosen for a row's cell, in both settings.
void ApplyFormat(CDisplaySettings& settings, CDisplaySettings* viewerSettings, CDisplayCell& rowCell, int format);

// The printed page, in printer pixels: the rows' font is 75 pixels high,
// the first row starts at 400, rows are 25 apart, and a row's height is
// that of the screen for the printed character height plus 100.
inline constexpr int kPrintFontHeight = 75;
inline constexpr int kPrintTop = 400;
inline constexpr int kPrintRowGap = 25;
int PrintRowHeightFor(int charHeight);
// The line at the top of the printed page: maker, product and the date.
CString PrintHeadLine(const std::tm& today);

inline constexpr const char* kNoPrinterMessage = "Can not find printer. Please check installed/default printers.";
inline constexpr const char* kPrintErrorMessage = "Printing error occurred. Unable to find printer.";
// How a print job ended.
enum class EPrintResult
{
    Printed,
    Cancelled,  // the user closed the print dialog
    NoPrinter,  // no printer settings could be had
    Failed      // the job could not be started
};
// The message the user gets for a result; nullptr for none.
const char* PrintMessage(EPrintResult result);

} // namespace packetsborder
