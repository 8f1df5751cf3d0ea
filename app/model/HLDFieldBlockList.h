// The decoded packets of one trace item laid out as field tables.
//
// Below a transfer, split or transaction row that carries a high-level
// caption, the viewer can show the item's decoded packets: one block per
// request or response part of each packet, with a caption, a header row and
// one row per decoded field (offset, name, size, value, description), or,
// for a HID report descriptor, one row per report item.
// CHLDFieldBlockList holds the blocks of one item and tells their size; the
// traffic model counts the viewer rows they take from that size.
//
// Sizes are in device units: the caller hands in the character width and
// the line height of the viewer's font.
#pragma once

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Geometry.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <memory>

class CReqRespProtocolPacket;
class CUDDScriptFieldFormats;

// What the blocks draw with: the window's device context with the
// viewer's font, as the renderer that shows the blocks hands it in.
class IHLDBlockPainter
{
public:
    virtual ~IHLDBlockPainter() = default;
    // The extent of a text in the current font.
    virtual CSize TextExtent(const CString& text) = 0;
    // The fill and text colours of what follows (COLORREF words).
    virtual void SetColours(COLORREF fill, COLORREF text) = 0;
    // A rectangle filled with the fill colour, outlined.
    virtual void Rectangle(const CRect& rect) = 0;
    // The text within the rectangle: broken at words onto its lines (one
    // line when singleLine, vertically centred), cut with an ellipsis where
    // it does not fit, centred horizontally when asked.
    virtual void DrawText(const CString& text, const CRect& rect, bool centred, bool singleLine) = 0;
    // One line centred in the rectangle and clipped by it at both ends
    // (no ellipsis). Painters without clipping draw it as DrawText does.
    virtual void DrawClippedText(const CString& text, const CRect& rect) { DrawText(text, rect, true, true); }
    // An edge inside the rectangle: raised on its right and bottom sides,
    // or sunken on all four. Painters without edges draw none.
    virtual void DrawEdge(const CRect& /*rect*/, bool /*raised*/) {}
    // The program's icon (130 collapsed, 900 expanded, 718 protocol
    // errors) at its natural size with its top left at (x, y).
    virtual void DrawIcon(int /*icon*/, int /*x*/, int /*y*/) {}
};

// The tables of a packet decoded by a user's script, as the block list
// holds them (app/hld builds them; CHLDFieldBlockList::SetFieldTreeMaker).
class IHLDFieldTree
{
public:
    virtual ~IHLDFieldTree() = default;
    // Width and height of the tables shown.
    virtual CSize Measure(int charWidth, int lineHeight) = 0;
    // The tables shown, from (x, y) down; (x, bottom of the last table).
    virtual CPoint Draw(IHLDBlockPainter& painter, int x, int y) = 0;
    // 0 nothing happened, 1 the protocol errors were shown, 2 the tables
    // changed and must be laid out and drawn again.
    virtual int OnClick(int x, int y) = 0;
    // The field whose value cell holds the point: its identifier, the
    // script's settings, whether it is a whole number of bytes above one.
    virtual BOOL FieldAtPoint(int x, int y, CString& fieldId, CUDDScriptFieldFormats*& formats, BOOL& multiByte) = 0;
};
using HLDFieldTreeMaker = IHLDFieldTree* (*)(CObject* packet, CUDDScriptFieldFormats* formats);

// Colours of the blocks: caption and header rows, then the field rows.
constexpr COLORREF kHLDHeaderFill = 0x00C864C8;  // RGB (200, 100, 200)
constexpr COLORREF kHLDHeaderText = 0x00FFFFFF;
constexpr COLORREF kHLDRowFill = 0x00FFFFFF;
constexpr COLORREF kHLDRowText = 0x00000000;

// One cell of text, wrapped to a number of characters per line.
class CHLDTextCell : public CObject
{
public:
    explicit CHLDTextCell(int charsPerLine = 1);
    ~CHLDTextCell() override;

    // n characters per line; 1 when n is 0 or negative.
    void SetCharsPerLine(int n);
    int GetCharsPerLine() const { return m_nCharsPerLine; }
    // Stores the text. Unless bKeepLines, the line count becomes the text
    // length divided by the characters per line, rounded up, and the text
    // counts as not wrapped yet.
    void SetText(CString text, BOOL bKeepLines);
    const CString& GetText() const { return m_strText; }
    int GetLineCount() const { return m_nLineCount; }
    void SetLineCount(int n) { m_nLineCount = n; }
    BOOL IsWrapped() const { return m_bWrapped; }

    // (characters per line x character width + 6, line count x line
    // height + 6).
    CSize GetExtent(int charWidth, int lineHeight) const;
    // Draws the cell at (x, y), width wide when width is not 0, else as
    // wide as its extent (with the character size of "X"): the rectangle,
    // then the text wrapped into it less 3 units a side. Words longer than
    // a line are broken into pieces that fit. The cell's bottom right.
    CPoint Draw(IHLDBlockPainter& painter, int x, int y, int width, BOOL centred);

protected:
    // The text with every word that does not fit the width broken into
    // pieces that do, joined with single spaces.
    CString wrapped(IHLDBlockPainter& painter, int width) const;

    int m_nCharsPerLine = 1;
    int m_nLineCount = 0;
    BOOL m_bWrapped = FALSE;
    CString m_strText;
};

// The cell that names a group of consecutive field rows ("bmRequestType"
// beside "Direction", "Type", "Recipient").
class CHLDGroupCell : public CHLDTextCell
{
public:
    explicit CHLDGroupCell(int charsPerLine = 1);
    ~CHLDGroupCell() override;

    void SetRowRange(int firstRow, int lastRow);
    int GetFirstRow() const { return m_nFirstRow; }
    int GetLastRow() const { return m_nLastRow; }
    void SetRect(int left, int top, int right, int bottom) { m_rect.SetRect(left, top, right, bottom); }
    const CRect& GetRect() const { return m_rect; }
    // The rectangle, then the text on one line, vertically centred, within
    // it less 3 units a side. The rectangle's bottom right.
    CPoint DrawInRect(IHLDBlockPainter& painter);

private:
    int m_nFirstRow = 0;
    int m_nLastRow = 0;
    CRect m_rect;
};

// One row of a block: the header row (index 0) or field n of the block's
// part.
class CHLDFieldRow : public CObject
{
public:
    // Row modes.
    enum Mode
    {
        FieldMode = 0,
        ReportItemMode = 1  // one item of a HID report descriptor
    };

    // The part the row or block shows: 0 request, 1 response.
    CHLDFieldRow(int rowIndex, int part);
    ~CHLDFieldRow() override;

    // Deletes the cells.
    void RemoveAll();
    // Builds the cells of the row from the packet: the column titles for
    // row 0, else the offset, name, size, value and description of the
    // field (a report item row: the item's text and its value in
    // hexadecimal); every cell then takes the row's line count, the
    // largest of its cells'.
    void Build(CReqRespProtocolPacket* packet, int mode);
    // (character width x the characters of the columns (103 for a field
    // row, 80 for a report item row) + 6 per column; line height x line
    // count + 6): the width the row draws.
    CSize GetExtent(int charWidth, int lineHeight) const;
    // The cells from left to right at (x, y). The row's bottom right.
    CPoint Draw(IHLDBlockPainter& painter, int x, int y);

    int GetRowIndex() const { return m_nRowIndex; }
    int GetPart() const { return m_nPart; }
    int GetMode() const { return m_nMode; }
    int GetLineCount() const;
    int GetCellCount() const { return m_nCellCount; }
    CHLDTextCell* GetCell(int i) const;
    CReqRespProtocolPacket* GetPacket() const { return m_pPacket; }

private:
    int m_nRowIndex;
    int m_nPart;
    // The cells by value: a block is rebuilt whenever its item is laid out
    // again, and five heap cells a row cost more than building the texts.
    static constexpr int kMaxCells = 5;
    CHLDTextCell m_cells[kMaxCells];
    int m_nCellCount = 0;
    CReqRespProtocolPacket* m_pPacket = nullptr;
    int m_nMode = FieldMode;
};

// The table of one part of one decoded packet.
class CHLDFieldBlock : public CObject
{
public:
    // The part the row or block shows: 0 request, 1 response.
    explicit CHLDFieldBlock(int part);
    ~CHLDFieldBlock() override;

    // Deletes rows and group cells.
    void RemoveAll();
    // The caption, the header row and one row per field of the part;
    // consecutive rows whose names share the text before a "-" get a group
    // cell and show only the rest of their names. A packet that lists
    // report items (GetNumberOfReportItems, a HID report descriptor's)
    // gives instead its request name, the header " Item" / "Value(Hex)"
    // and one row per item.
    void Build(CReqRespProtocolPacket* packet);
    // (the width of the header row, the caption's height + 3 + the rows'
    // heights).
    CSize GetExtent(int charWidth, int lineHeight) const;
    // The caption centred over the block (at least a third of its width),
    // the rows below it, the group cells beside the names of their rows.
    // The bottom right of the last row.
    CPoint Draw(IHLDBlockPainter& painter, int x, int y);

    int GetPart() const { return m_nPart; }
    int GetRowCount() const { return static_cast<int>(m_rows.GetSize()); }
    CHLDFieldRow* GetRow(int i) const;
    int GetGroupCount() const { return static_cast<int>(m_groups.GetSize()); }
    CHLDGroupCell* GetGroup(int i) const;
    const CHLDTextCell& GetCaptionCell() const { return m_caption; }

private:
    void buildGroups();

    int m_nPart;
    CTypedPtrArray<CObArray, CHLDFieldRow*> m_rows;
    CTypedPtrArray<CObArray, CHLDGroupCell*> m_groups;
    CReqRespProtocolPacket* m_pPacket = nullptr;
    CHLDTextCell m_caption;
};

class CHLDFieldBlockList : public CObject
{
public:
    // Modes of the list.
    enum Mode
    {
        BlockMode = 0,      // field blocks of request/response packets
        FieldTreeMode = 1   // the decoded-field tree of a user-defined packet
    };

    // Mode 0, no blocks.
    CHLDFieldBlockList();
    // Deletes the blocks.
    ~CHLDFieldBlockList() override;

    CHLDFieldBlockList(const CHLDFieldBlockList&) = delete;
    CHLDFieldBlockList& operator=(const CHLDFieldBlockList&) = delete;

    // Deletes the blocks.
    void RemoveAll();
    // Rebuilds the blocks from the decoded packets (not owned; they must
    // outlive the list): a request block for each packet with request
    // fields, then a response block when it has a response with fields (a
    // packet that lists report items gives its one block only). A
    // first packet that is not a request/response packet is a user-defined
    // packet, shown as a decoded-field tree with the script's field formats.
    void Build(const CObArray* packets, CUDDScriptFieldFormats* formats);

    void SetOrigin(int x, int y) { m_origin.SetPoint(x, y); }
    CPoint GetOrigin() const { return m_origin; }
    // Width and height of all blocks: the width of the last block and the
    // sum of the heights with 5 units between blocks; (0, 0) without
    // blocks. Remembers the two values for GetRect.
    CSize GetExtent(int charWidth, int lineHeight);
    // The rectangle at the origin with the extent of the values last
    // handed to GetExtent.
    CRect GetRect();
    // The blocks from the origin down, 5 units apart; the bottom right of
    // the last one (the origin without blocks).
    CPoint Draw(IHLDBlockPainter& painter);
    // A click in the blocks: 0 nothing happened (field blocks take no
    // clicks; a user-defined field tree answers later).
    int OnClick(int x, int y);
    // The field of a user-defined field tree under the point; FALSE for
    // field blocks.
    BOOL FieldAtPoint(int x, int y, WORD& fieldId, CUDDScriptFieldFormats*& formats, BOOL& multiByte);
    // The same with the field's identifier as a script names it.
    BOOL FieldAtPoint(int x, int y, CString& fieldId, CUDDScriptFieldFormats*& formats, BOOL& multiByte);
    // What makes the tree of a user-defined packet (set once by the
    // interpreters' library); without it such packets show nothing.
    static void SetFieldTreeMaker(HLDFieldTreeMaker maker);
    IHLDFieldTree* GetFieldTree() const { return m_pTree.get(); }

    int GetMode() const { return m_nMode; }
    int GetBlockCount() const { return static_cast<int>(m_blocks.GetSize()); }
    CHLDFieldBlock* GetBlock(int i) const;

private:
    BYTE m_nMode = BlockMode;
    CPoint m_origin;
    CTypedPtrArray<CObArray, CHLDFieldBlock*> m_blocks;
    int m_nCharWidth = 0;
    int m_nLineHeight = 0;
    std::unique_ptr<IHLDFieldTree> m_pTree;
};
