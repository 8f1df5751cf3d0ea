// CPayLoadDataWriter: the payload bytes of the payload view. It draws one
// data item at a time (hexadecimal, binary or ASCII cells, the offset
// column at the left, the text panel at the right), the cursor and search
// markers, turns points into rows and bytes, keeps the mouse selection and
// copies it to the clipboard.
//
// Positions handed in and out of DrawDataItem are relative to the first
// data cell (x) and the view's top (y); points given to HitTest and the
// selection calls are logical units of the view. The measures of the cells
// come from MeasureFonts (or SetCellMetrics where no window measures them).
#pragma once

#include "payloadreport/PayLoadRowBuilder.h"

#include "platform/Types.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CTallyraDoc;
struct STallyraLogFont;
class wxDC;
class wxFont;

// Where the writer shows a selection's facts (the status panes).
class IPayLoadSelectionSink
{
public:
    virtual ~IPayLoadSelectionSink() = default;
    virtual void ShowSelection(const CPayLoadDrawItem& start, const CPayLoadDrawItem& end, int startOffset,
                               int endOffset, unsigned long long length) = 0;
    virtual void ShowCaptions() = 0;
};

// Where the writer shows the facts of the byte under the mouse.
class IPayLoadItemInfo
{
public:
    virtual ~IPayLoadItemInfo() = default;
    // windowX, windowY: the mouse in the view's window coordinates.
    virtual void ShowItem(const CPayLoadDrawItem& item, int offset, int windowX, int windowY) = 0;
};

class CPayLoadDataWriter
{
public:
    // What a point is on.
    enum EHit : int
    {
        hitNotData = 1,   // a header or sub-header row
        hitByte = 2,      // a payload byte
        hitPanel = 3,     // the text panel and its margin
        hitBeyond = 4,    // right of a row's bytes
        hitOffset = 5,    // the offset column
        hitMargin = 6,    // the cursor margin
        hitNone = 7       // no rows, or below the last
    };
    struct SHit
    {
        int code = hitNone;
        int item = -1;
        int row = 0;
        int byte = 0;
        int column = 0;
    };
    enum EButton : int
    {
        buttonLeft = 0,
        buttonRight = 1
    };
    // The copy forms: formatted (blanks, a line break after every row),
    // the bytes themselves, or continuous digits.
    enum ECopyForm : int
    {
        copyFormatted = 0,
        copyRaw = 1,
        copyContinuous = 2
    };

    // Colours (0x00BBGGRR).
    static constexpr COLORREF kBackground = 0xFFFFFF;
    static constexpr COLORREF kOddText = 0x000000;
    static constexpr COLORREF kEvenText = 0xC80000;
    static constexpr COLORREF kPanelBackground = 0xE6E6E6;
    static constexpr COLORREF kSelectedText = 0xFFFFFF;
    static constexpr COLORREF kSelectedBackground = 0x960000;
    static constexpr COLORREF kNameText = 0x000048;
    // Logical units between the markers' left edge and the data.
    static constexpr int kMarkerMargin = 18;

    CPayLoadDataWriter();
    ~CPayLoadDataWriter();
    CPayLoadDataWriter(const CPayLoadDataWriter&) = delete;
    CPayLoadDataWriter& operator=(const CPayLoadDataWriter&) = delete;

    void SetDocument(const CTallyraDoc* doc) { m_pDoc = doc; }
    void SetRowBuilder(CPayLoadRowBuilder* builder) { m_pBuilder = builder; }
    void SetSelectionSink(IPayLoadSelectionSink* sink) { m_pSink = sink; }
    void SetItemInfo(IPayLoadItemInfo* info) { m_pInfo = info; }

    // Makes the main font from the description and measures the cells,
    // the offset column, the panel pitch and the widest name of the
    // shown-inside sub-parameter in dc; then lays the columns out.
    void MeasureFonts(const STallyraLogFont& font, wxDC& dc);
    // The measures without a font: the cell of each format (width,
    // height), the offset column, the panel pitch and the name width.
    void SetCellMetrics(const std::array<std::pair<int, int>, 3>& cells, int offsetWidth, int panelPitch,
                        int nameWidth);

    void SetBytesPerRow(int n);
    int GetBytesPerRow() const { return m_nBytesPerRow; }
    void SetFormat(int dataFormat, int offsetRadix, BOOL showPanel, BOOL showOffset);
    void SetContinuous(BOOL continuous) { m_bContinuous = continuous; }
    void SetOrigin(int x, int y);
    void SetRowWindow(int rowsPerPage, int firstVisible, int totalRows);
    void LayoutColumns();

    int GetCellWidth() const { return m_nCellWidth; }
    int GetRowHeight() const { return m_nRowHeight; }
    int GetOffsetX() const { return m_nOffsetX; }
    int GetDataX() const { return m_nDataX; }
    int GetPanelX() const { return m_nPanelX; }
    int GetOriginX() const { return m_nOriginX; }
    int GetOriginY() const { return m_nOriginY; }
    BOOL IsPanelShown() const { return m_bShowPanel; }
    int GetFormat() const { return m_nDataFormat; }
    int GetDataWidth() const;

    // Draws a data item at (x, y) (relative, see above); x and y come back
    // where the item ended.
    void DrawDataItem(int& x, int& y, const CPayLoadDrawItem& item, wxDC& dc);
    // Where a data item of count bytes drawn from (x, y) ends, as
    // DrawDataItem moves.
    void AdvanceDataItem(int& x, int& y, int count) const;
    // Gives every item of a window its start and end position, as the view
    // draws them: header items take lines x lineHeight, sub-headers
    // subHeaderHeight, data items their rows (in the continuous layout a
    // run's payloads go on in the same row); header ends lie at clientRight.
    void PlaceItems(const CPayLoadDrawItemList& items, int lineHeight, int subHeaderHeight, int clientRight) const;
    // The cursor and search markers of the visible rows.
    void DrawMarkers(wxDC& dc);

    SHit HitTest(const CPayLoadDrawItemList& items, int x, int y) const;
    // Sets a cursor from a click: 0 when it set one, 1 otherwise.
    int ClickRow(const CPayLoadDrawItemList& items, int x, int y, int button);
    int BeginSelection(const CPayLoadDrawItemList& items, int x, int y);
    void ExtendSelection(const CPayLoadDrawItemList& items, int x, int y);
    void EndDrag() { m_bDragging = false; }
    void SetSelection(int startRow, int startColumn, int endRow, int endColumn);
    void ClearSelection();
    void ShowFoundMarker(BOOL on) { m_bHitMarker = on != FALSE; }
    void SetFoundRow(int row) { m_nHitRow = row; }
    void ShowItemInfo(const CPayLoadDrawItemList& items, int x, int y, int windowX, int windowY);

    // The selection's text in a copy form (empty without a selection).
    std::string SelectionText(int form);
    // Puts that text on the program's clipboard; FALSE without a selection.
    BOOL CopySelection(int form);

    bool HasSelection() const { return m_bHasSelection; }
    bool IsDragging() const { return m_bDragging; }
    // start row, start column, end row, end column.
    std::array<int, 4> GetSelection() const { return m_selection; }
    int GetXCursorRow() const { return m_nXCursor; }
    int GetYCursorRow() const { return m_nYCursor; }
    void SetCursorRows(int x, int y) { m_nXCursor = x, m_nYCursor = y; }

    // The text of bytes in a copy form (the clipboard's text).
    static std::string CopyText(const BYTE* bytes, size_t count, int form, int dataFormat, int bytesPerRow);
    // The offset column's digits (8, upper case, zero-filled; eight blanks
    // for a radix other than hexadecimal and decimal).
    static std::string OffsetText(unsigned long long offset, int radix);
    // A cell's text in a data format.
    static std::string CellText(BYTE byte, int dataFormat);
    // A byte as the text panel shows it: the control characters (below
    // 0x20, and 0x7F to 0x9F, which have no glyph) as ".", the others as
    // their Latin-1 character.
    static char PanelChar(BYTE byte);

private:
    bool selected(int row, int column) const;

    const CTallyraDoc* m_pDoc = nullptr;
    CPayLoadRowBuilder* m_pBuilder = nullptr;
    IPayLoadSelectionSink* m_pSink = nullptr;
    IPayLoadItemInfo* m_pInfo = nullptr;

    std::array<std::pair<int, int>, 3> m_cells{{{16, 16}, {64, 16}, {8, 16}}};
    int m_nCellWidth = 16;
    int m_nRowHeight = 16;
    int m_nBytesPerRow = 0;
    int m_nRowsPerPage = 0;
    int m_nFirstVisible = 0;
    int m_nTotalRows = 0;
    int m_nXCursor = 0;
    int m_nYCursor = 0;
    int m_nHitRow = 0;
    BOOL m_bContinuous = FALSE;
    int m_nDataFormat = 0;
    int m_nOffsetRadix = 0;
    BOOL m_bShowPanel = TRUE;
    BOOL m_bShowOffset = TRUE;
    std::unique_ptr<wxFont> m_pMainFont;
    std::unique_ptr<wxFont> m_pPanelFont;
    int m_nOriginX = 0;
    int m_nOriginY = 0;
    int m_nOffsetX = 0;
    int m_nDataX = 0;
    int m_nPanelX = 0;
    int m_nOffsetWidth = 64;
    int m_nPanelPitch = 9;
    int m_nNameWidth = 0;
    bool m_bDragging = false;
    bool m_bHitMarker = false;
    int m_anchor[2] = {0, 0};
    int m_current[2] = {0, 0};
    std::array<int, 4> m_selection{{-1, -1, -1, -1}};
    bool m_bHasSelection = false;
    CPayLoadDrawItem m_startItem;
    CPayLoadDrawItem m_endItem;
};
