// What the data report window decides, as plain code: where its rows,
// bands and byte cells lie and what they say, how its first line moves
// under the scroll requests, keys and wheel, which byte the mouse is over,
// which bytes a selection holds, which trace packet a clicked byte came
// from, the pattern search forwards and backwards, the copied text, the
// text and binary exports and the printed page count. The window
// (app/viewer/DataReportView.h) only draws and forwards.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

class CDataReportDoc;
class CReportLineEntryArray;

namespace datareportview {

// --- geometry ------------------------------------------------------------------------------

inline constexpr int kTopMargin = 10;
inline constexpr int kRowGap = 5;
inline constexpr int kBandX = 30;
// One horizontal scroll unit moves the picture by this many pixels.
inline constexpr int kColumnPixels = 20;
inline constexpr int kPrintLinesPerPage = 55;
inline constexpr int kIconY = 8;
inline constexpr int kPreviousIconX = 25;
inline constexpr int kNextIconX = 55;
// Colours (0x00BBGGRR).
inline constexpr COLORREF kAddressBand = 0xBEAA96;
inline constexpr COLORREF kLabelBand = 0xF0D2B4;
inline constexpr COLORREF kBackground = 0xF0F0F0;
inline constexpr COLORREF kPrintBackground = 0xFFFFFF;
inline constexpr COLORREF kEvenEntry = 0xDC460A;
inline constexpr COLORREF kOddEntry = 0x000000;

inline constexpr const char* kNothingToSearch = "Nothing to search";
inline constexpr const char* kMatchNotFound = "Match not found for this pattern";
inline constexpr const char* kCannotOpenExport = "Can not open Export file";

// How the bytes of a data line are drawn: the document's data formats 0, 2
// and 3 in hexadecimal, 4 and 5 in binary, 7 in ASCII; 1 and 6 draw none.
enum class EDraw
{
    Hex,
    Binary,
    Ascii,
    None
};
EDraw DrawOf(int dataFormat);

// The top of row i for a character height cy.
inline int RowTop(int row, int cy)
{
    return (cy + kRowGap) * row + kTopMargin;
}
// The row a y falls on (may be negative above the first row).
int RowAt(int y, int cy);
// The width of the address and label bands.
int BandWidth(EDraw draw, int bytesPerRow, int cx);
// The left of byte j's text on a data line.
int ByteX(EDraw draw, int byte, int cx);
// The distance between two byte cells as the mouse counts it.
int BytePitch(EDraw draw, int cx);
// The byte under x with the picture moved firstColumn scroll units left.
int ByteAt(int x, int firstColumn, int cx, EDraw draw);
// The icon under x on a label row: 0 none, 1 previous block, 2 next block.
int HotIconAt(int lineKind, int x);
// Rows and columns a window of this client size shows.
int LinesPerPage(int clientHeight, int cy);
int ColumnsPerPage(int clientWidth, int cx);
// The horizontal scroll range's maximum.
int HorizontalMaximum(EDraw draw, int bytesPerRow);

// The centred text of an address line from its five field bytes.
CString AddressText(const char* fields, EDraw draw);
// A data line's offset in its block: 8 decimal digits.
CString OffsetText(int offset);
// A byte's drawn text: 2 upper-case hex digits, 8 binary digits or the
// byte itself.
CString ByteText(EDraw draw, BYTE byte);
// The text colour of each byte of a data line: blue for bytes of an entry
// with an even number, black for odd ones, starting with the entry current
// at the line's start and changing where a listed entry starts.
std::vector<COLORREF> ByteColours(int length, int entryNumberAtStart, const CReportLineEntryArray& entries);

// --- scrolling -----------------------------------------------------------------------------

enum class EScroll
{
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    Thumb,
    Top,
    Bottom,
    Jump  // the search's jump to a line (passed as position)
};
// The new first line (or column) of a range 0..maximum with a page.
int Scroll(EScroll request, int first, int maximum, int page, int position = 0);

// What a key asks: a request, vertical or horizontal; nullopt for a key
// the window does not take.
struct SKeyScroll
{
    EScroll request;
    bool vertical;
};
std::optional<SKeyScroll> KeyScroll(int wxKeyCode);
// A wheel turn of delta (120 a notch): the line requests it makes.
std::pair<EScroll, int> WheelScroll(int delta);

// --- selection -----------------------------------------------------------------------------

struct SSelection
{
    int startLine = -1;
    int startByte = 0;
    int endLine = -1;
    int endByte = 0;

    bool Exists() const { return startLine >= 0 && endLine >= startLine; }
};
bool IsSelected(const SSelection& selection, int line, int byte);

// --- the trace packet of a byte ------------------------------------------------------------

// The position {page, level mask 1, packet index} of the entry that holds
// byte of data line line: the last entry of the line starting at or before
// the byte, else the entry that started last on an earlier line. nullopt
// when the line is not a data line or no entry is found.
std::optional<CTracePosition> PacketOfByte(CDataReportDoc& doc, int line, int byte);

// --- search --------------------------------------------------------------------------------

// Search formats, as the search dialog's radios.
enum ESearchFormat
{
    SearchHex = 0,
    SearchBinary = 1,
    SearchAscii = 2
};
// The characters a byte takes in a line's text form.
int CharsPerByte(int searchFormat);
// The text form of a line: per byte 2 lower-case hex digits, 8 binary
// digits or the byte itself.
std::string TextForm(int searchFormat, const BYTE* bytes, int length);
// The first match of pattern in text from character from on, by the
// byte-boundary rules; the match's first and last byte.
std::optional<std::pair<int, int>> MatchInText(const std::string& text, const std::string& pattern, int searchFormat,
                                               int from);
// The last match that ends before byte limit of the text.
std::optional<std::pair<int, int>> LastMatchBefore(const std::string& text, const std::string& pattern,
                                                   int searchFormat, int limitByte);

class CDataReportSearch
{
public:
    enum EResult
    {
        Found,
        NotFound,
        Nothing  // nothing to search, or nothing to do
    };

    // Starts a search for pattern (as typed) in searchFormat from the
    // report's first data line. Nothing when the report has fewer than 2
    // lines.
    EResult Search(CDataReportDoc& doc, const CString& pattern, int searchFormat);
    // From the byte after the current match on.
    EResult Next(CDataReportDoc& doc);
    // The last match ending before the current match's start.
    EResult Previous(CDataReportDoc& doc);

    const CString& GetPattern() const { return m_strPattern; }
    int GetFormat() const { return m_nFormat; }
    // The match, as the view's selection.
    const SSelection& GetMatch() const { return m_match; }
    bool IsNextEnabled() const { return m_bNext; }
    bool IsPreviousEnabled() const { return m_bPrevious; }

private:
    EResult forwardFrom(CDataReportDoc& doc, int line, int byte);
    std::string comparedPattern() const;

    CString m_strPattern;
    int m_nFormat = SearchHex;
    SSelection m_match;
    bool m_bNext = false;
    bool m_bPrevious = false;
};

// --- copy, export, print -------------------------------------------------------------------

// The selected bytes of the data lines in the document's data format (2
// lower-case hex digits, 8 binary digits or the byte), no separators.
std::string CopyText(CDataReportDoc& doc, const SSelection& selection);
// Every data line's bytes, in report order: as upper-case hex digits
// (text) or as they are (binary).
std::string ExportContent(CDataReportDoc& doc, bool text);
// Writes the export beside path and puts it in place keeping the old
// file's mode. False when it cannot be written (the old file stays).
bool WriteExport(CDataReportDoc& doc, const char* path, bool text);
// Pages a report of lines prints on.
inline int PrintPageCount(int lines)
{
    return lines <= 0 ? 1 : (lines + kPrintLinesPerPage - 1) / kPrintLinesPerPage;
}

} // namespace datareportview
