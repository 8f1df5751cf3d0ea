// CTraceRowRenderer: the base of the rows that lay out, draw, hit-test and
// edit one row of the trace viewer or of a program editor. A row is a line
// of cells: five fixed cells every row has (row number, type, compact-mode
// icon, speed, port) and an array of further cells that the derived row
// builds from its item and the display settings.
//
// The window that shows the rows lends them its controls (RowControls.h),
// binds each row to its item, lays it out at a point and paints it; mouse
// events reach the row through the virtual operations below.
#pragma once

#include "app/model/ProtocolErrorTexts.h"
#include "app/render/CellEditor.h"
#include "platform/CString.h"
#include "platform/Geometry.h"
#include "platform/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class wxDC;
class CDataBlockList;
class CDisplaySettings;
class CErrorHandler;
class CExrClassReqCodes;
class CHLDTransferInfo;
class CPidFieldTable;
class CRowEditControl;
class CRowEditListener;
class CRowToolTip;
class CRowValueList;
class CRowWindow;
class CTracePosition;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;

class CTraceRowRenderer : public CObject
{
public:
    // Level codes of GetRowLevel.
    enum RowLevel
    {
        LevelTransfer = 0,
        LevelSplit = 1,
        LevelTransaction = 2,
        LevelPacket = 3,
        LevelEvent = 4
    };

    CTraceRowRenderer();
    ~CTraceRowRenderer() override;
    CTraceRowRenderer(const CTraceRowRenderer&) = delete;
    CTraceRowRenderer& operator=(const CTraceRowRenderer&) = delete;

    // --- what the derived rows define ------------------------------------------------

    // The level of the first row that is not a wrapper, and its renderer.
    virtual int GetRowLevel(CTraceRowRenderer*& renderer) = 0;
    // Stores the full-height state in the item and applies it.
    virtual void SetRowExpanded(BOOL expanded) = 0;
    // Pixel height of the first `lines` lines of the row as it is laid out;
    // `lines` goes down by the lines the row has (not below 0).
    virtual int GetRowsHeight(int& lines, const CDisplaySettings* settings) = 0;
    // Lines of the row scrolled above the window (the window's first row
    // only; 0 for every other); a row that keeps sub-rows only for what can
    // be on screen chooses them from it.
    virtual void SetSkippedLines(int) {}
    // The row drawn on line `line` of this row (0: the own line): this row
    // or one of its sub-rows; nullptr past the row's lines, with `line`
    // gone down by the row's lines.
    virtual CTraceRowRenderer* GetRowAtLine(int& line);
    // The number of packets the row covers.
    virtual int GetItemCount() = 0;

    virtual int GetRowRight() { return 0; }
    virtual BOOL EditLastCell() { return FALSE; }
    virtual BOOL EditPreviousCell(int, int) { return FALSE; }
    virtual BOOL EditFirstCell() { return FALSE; }
    virtual BOOL EditNextCell(int, int) { return FALSE; }
    // TRUE with this row when the point lies in the occupied part of the row.
    virtual BOOL HitTest(int x, int y, CTraceRowRenderer*& renderer);
    virtual int OnSelectCommand(int) { return 0; }
    virtual void SetComboBox(CRowValueList* list) { m_pComboBox = list; }
    virtual void SetDataBlockList(CDataBlockList* list) { m_pDataBlocks = list; }
    virtual CDataBlockList* GetDataBlockList() const { return m_pDataBlocks; }
    virtual void SetComboShown(BOOL shown);
    virtual void SetToolTip(CRowToolTip* tip) { m_pToolTip = tip; }
    virtual void ShowCellTip(UINT mouseFlags, int x, int y);
    virtual void OnRowDoubleClick(UINT, int, int) {}
    virtual void BeginCellEdit(UINT mouseFlags, int x, int y);
    virtual void EndCellEdit(int x, int y);
    virtual void SetEditControl(CRowEditControl* edit) { m_pEditControl = edit; }
    virtual void OnComboClosed() {}
    virtual BOOL PtInRow(int x, int y) const { return ::PtInRect(&m_rcRow, CPoint(x, y)); }
    virtual void SetDisplaySettings(CDisplaySettings* settings) { m_pSettings = settings; }
    // Stores the origin; the derived rows place their cells from it.
    virtual int Layout(int x, int y, BOOL indent = FALSE);
    virtual void SetViewWnd(CRowWindow* window) { m_pViewWnd = window; }
    virtual CRowWindow* GetViewWnd() const { return m_pViewWnd; }
    virtual void DrawRow(wxDC&, BOOL /*connector*/ = FALSE, const CRect* /*clip*/ = nullptr) {}
    virtual void Paint(wxDC&, const CRect* /*clip*/ = nullptr) {}
    virtual void SetShowHeaders(BOOL show);
    virtual BOOL GetCellAt(int x, int y, CCellEditor*& cell);
    virtual void ExpandOrCollapse() {}
    virtual CString GetDataText(int, int, BOOL) { return CString(); }
    virtual BOOL IsDataFieldAt(int, int, BOOL) { return FALSE; }
    virtual BOOL IntersectsRect(int left, int top, int right, int bottom) const;
    virtual void PaintRows(wxDC&, int, int) {}
    virtual void LayoutRows(int, int, int, int) {}
    virtual void OnContextCommand(int, int, int) {}
    virtual BOOL IsSelected() { return TRUE; }
    // Flag 1 and the y of the row's middle line.
    virtual int GetAnchorPoint(const CTracePosition& position, int& y);
    virtual void GetPosition(int, int, CTracePosition&) {}
    virtual void SetSelected(BOOL) {}
    virtual void ToggleExpanded() {}
    virtual void SetPidFieldTable(CPidFieldTable*) {}
    virtual void SetTransfer(CUSBTransfer*) {}
    virtual void SetSplit(CUSBSplit*) {}
    virtual void SetTransaction(CUSBTransaction*) {}
    virtual void SetPacket(CUSBPacket*) {}
    virtual int GetRowCount() { return 1; }
    virtual BOOL IsFilteredOut() { return FALSE; }
    virtual void SetRowState(std::uintptr_t state) { m_nRowState = state; }
    virtual BOOL IsYInFirstCell(int x, int y) const;
    virtual BOOL IsYInRow(int x, int y) const;
    virtual BOOL PtInRowHeader(int x, int y) const;
    virtual void SetNotifyTarget(void* target) { m_pNotifyTarget = target; }
    virtual CRowEditListener* GetEditListener() const { return m_pEditListener; }
    virtual void SetEditListener(CRowEditListener* listener) { m_pEditListener = listener; }
    virtual CRowWindow* GetOwnerWnd() const { return m_pOwnerWnd; }
    virtual void SetOwnerWnd(CRowWindow* window) { m_pOwnerWnd = window; }

    // --- after an in-place edit (the row window asks) ---------------------------------

    // The transfer the row shows; nullptr for rows of other items, whose
    // edits no program history records.
    virtual CUSBTransfer* GetTransfer() const { return nullptr; }
    // Whether the rows must be rebuilt after the row's last reaction (its
    // rebuild request).
    virtual BOOL IsModified() const { return m_nRebuildRequest != 0 ? TRUE : FALSE; }
    // Drops what the row built from its item, and builds it again from a
    // transfer; rows that show no transfer keep what they have.
    virtual void Reset() {}
    virtual void RebuildFromTransfer(CUSBTransfer*) {}

    // --- cells ----------------------------------------------------------------------

    // Appends a new cell owned by the row, with or without a header line.
    CCellEditor* AddCell(BOOL showHeader);
    void RemoveAllCells() { m_cells.clear(); }
    CCellEditor* GetCell(int i) const
    {
        return i >= 0 && i < GetCellCount() ? m_cells[static_cast<size_t>(i)].get() : nullptr;
    }
    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    // The first array cell of a packet field id (id flags 0x100); of an id
    // with given flags.
    CCellEditor* FindOwnCell(int fieldId) const;
    CCellEditor* FindCell(int fieldId, int idFlags) const;

    CCellEditor& GetHeaderCell() { return m_headerCell; }
    CCellEditor* GetFieldEditor() { return &m_typeCell; }
    CCellEditor& GetCompactCell() { return m_compactCell; }
    CCellEditor& GetSpeedCell() { return m_speedCell; }
    CCellEditor& GetPortCell() { return m_portCell; }
    CRect GetRect() const { return m_rcRow; }
    // The index of the row's item within its parent item.
    void SetRecordIndex(int index) { m_nRecordIndex = index; }
    int GetRecordIndex() const { return m_nRecordIndex; }
    // The page of the trace the row's item was loaded from.
    void SetPage(int page) { m_nPage = page; }
    int GetPage() const { return m_nPage; }
    CPoint GetOrigin() const { return m_ptOrigin; }
    const CRect& GetExpandBox() const { return m_rcExpandBox; }

    // --- what the row borrows ------------------------------------------------------

    CDisplaySettings* GetDisplaySettings() const { return m_pSettings; }
    CRowEditControl* GetEditControl() const { return m_pEditControl; }
    CRowValueList* GetComboBox() const { return m_pComboBox; }
    CRowToolTip* GetToolTip() const { return m_pToolTip; }
    void* GetNotifyTarget() const { return m_pNotifyTarget; }
    std::uintptr_t GetRowState() const { return m_nRowState; }

    void SetDataEditable(BOOL on) { m_bDataEditable = on; }
    BOOL IsDataEditable() const { return m_bDataEditable; }
    void SetEditMode(int mode) { m_nEditMode = mode; }
    int GetEditMode() const { return m_nEditMode; }
    BOOL GetShowHeaders() const { return m_bShowHeaders; }
    int GetHitCode() const { return m_nHitCode; }
    const CString& GetHitText() const { return m_strHitText; }
    int GetHitFlag() const { return m_nHitFlag; }
    int GetRebuildRequest() const { return m_nRebuildRequest; }
    BOOL IsListShown() const { return m_bListShown; }

    // The fill of a cell's value area: the read-only colour for read-only
    // cells of the program editors, else the port colour of the row.
    COLORREF GetValueColour(BOOL readOnly) const;

    // --- drawing helpers -----------------------------------------------------------

    void LayoutExpandBox();
    void DrawPlusBox(wxDC& dc) const;
    void DrawMinusBox(wxDC& dc) const;
    void DrawLoopStartMark(wxDC& dc) const;
    void DrawLoopEndMark(wxDC& dc) const;
    void DrawBookmarkMark(wxDC& dc) const;
    void DrawSelectionMark(wxDC& dc) const;
    // A filled arrow head at the rectangle's left-top corner pointing left,
    // or at its right-bottom corner pointing right.
    static void DrawDirectionArrow(wxDC& dc, const CRect& rect, BOOL atRight);

    // "(Dec)", "(Hex)", "(Bin)", "(ASCII)" and the "  (Format: ...)" notes.
    static const char* GetRadixSuffix(int format);
    static const char* GetFormatNote(int format);

protected:
    // Field id of the protocol-error cell.
    static constexpr int kErrorFieldId = 22;
    // Field id of the start-time cell.
    static constexpr int kStartTimeFieldId = 20;

    // A press on the own line of a row that owns sub-rows: on the visible
    // error cell the row's protocol errors go to `show`; on the expand box
    // the row expands or collapses; elsewhere a cell edit starts. TRUE when
    // the error cell or the expand box took the press.
    bool pressOwnLine(UINT mouseFlags, int x, int y, const std::function<std::vector<WORD>()>& errors,
                      const std::function<void(const std::vector<WORD>&)>& show);
    // An item's protocol-error codes as places in the protocol-error list,
    // which starts at the item kind's first code.
    static std::vector<WORD> errorListIndices(std::vector<WORD> codes, int firstCode);

    // What the row asks of its owner window (the answers of a window that
    // offers nothing without one): a row notification, the bookmark
    // comment, the protocol-error list, a message, a request value.
    void notifyOwner(int note, int state);
    BOOL askBookmarkComment(CString& comment);
    void showProtocolErrors(ErrorLevel level, const std::vector<WORD>& indices);
    void showMessage(const CString& text);
    BOOL askRequestValue(const CString& caption, const CString& prompt, int& value);
    BOOL askClassId(int& classId, BOOL& classesChanged);
    const CExrClassReqCodes* findClassCodes(WORD classId) const;

    // The kind of window the row is drawn in (100 when no settings are
    // bound): 100 the trace viewer, 101 the program editor, 102 the pattern
    // editor.
    int viewerKind() const;
    bool traceViewer() const { return viewerKind() == 100; }
    // The settings' row height; the least one without settings.
    int rowHeight() const;
    // Asks the owner window to draw again.
    void redraw();
    // A click on the "Interpreted Data" cell of a script's decoding that
    // failed shows its run-time errors; false (nothing shown) when it ran
    // without errors.
    static bool showScriptErrors(const CErrorHandler& errors);
    // What a click on a row's decoded or descriptor tables answered (their
    // OnClick's value): a table opened or closed (2) lays the row out again,
    // draws it and tells the owner.
    void tablesClicked(int answer);
    // Draws the visible cells of a row that sums up sub-rows: port, the
    // compact cell (on screen in compact view without headers), header,
    // type, speed and the field cells; plain when printing.
    void drawSummaryCells(wxDC& dc, bool print);
    // Places the same cells one after another from 51 pixels right of x on
    // the row's top line (the compact cell only when asked, in compact view
    // without headers); the row's right edge follows the last one.
    void placeSummaryCells(int x, int y, bool withCompact);
    // Which marks a row's own line carries.
    struct LineMarks
    {
        bool expanded;
        bool loopStart;
        bool loopEnd;
        bool bookmark;
    };
    // The marks of a split or transfer.
    template <class Item>
    static LineMarks marksOf(const Item& item)
    {
        return {item.IsExpanded() != FALSE, item.IsLoopStart() != FALSE, item.IsLoopEnd() != FALSE,
                item.HasBookmark() != FALSE};
    }
    // Places the loop icons (a collapsed row only) and the bookmark icon
    // beside the expand box; a mark the row does not carry gets an empty
    // rectangle.
    void placeLineMarks(const LineMarks& marks);
    // The loop-start, loop-end and bookmark icons placed beside an anchor
    // (the expand box, a packet's connector): the loop icons `gap` pixels
    // above and below its middle, the bookmark `bookmarkOffset` pixels right
    // of it; their drawing points follow (pointMarksAtPlaces: at the
    // rectangles' corners).
    void placeMarksBeside(const CRect& anchor, int gap, int bookmarkOffset);
    void pointMarksAtPlaces();
    // Shows the tip of the mark under the point: "Bookmark : " with the
    // comment, "Start Loop" or "End Loop", for the marks the row carries;
    // TRUE when one held the point.
    bool showMarkTip(int x, int y, const LineMarks& marks, const CString& bookmarkComment);
    // Shows the tip of the visible field cell under the point; TRUE when one
    // held it.
    bool showFieldCellTip(UINT mouseFlags, int x, int y);
    // Draws a row's own line: the expand box (a minus when expanded, else a
    // plus with the loop icons), the line from the box with its direction
    // arrow (pointing right for host to device), the bookmark icon and the
    // summary cells.
    void drawItemLine(wxDC& dc, const LineMarks& marks, bool toDevice, bool print);
    // The tree line from the middle of the expand box down to a sub-row's
    // first line and right to its left edge.
    void drawTreeLineTo(wxDC& dc, const CTraceRowRenderer& row, bool print) const;

    // The further cells that in-place editing may walk through: visible,
    // editable and wholly inside the owner window's client area less a
    // 28-pixel band at the left.
    std::vector<CCellEditor*> editableFurtherCells() const;
    // The speed and port cells of a row that sums up packets: "H", "F" or
    // "L" with its word in the tip (left alone for other codes); "1" for
    // port 1, else "2".
    void fillSpeedCell(int speed);
    void fillPortCell(int port);
    // The speed code an edited speed text names: 0 "H", 1 "F", 2 "L", else -1.
    static int SpeedFromText(const CString& text);
    // Appends the protocol-error cell of a level's codes: one code with its
    // name (the cell widened to fit), several as "#n" joined by ",".
    void addErrorCell(int level, const std::vector<WORD>& codes);
    // Appends the "Interpreted Data" cell of a split or transaction that its
    // high-level decoding captions (trace viewer only; nothing without a
    // decoding record, a protocol text or a visible cell): the caption
    // "Interpreted " + protocol + " Data", the decoded command's short name,
    // the icon of the decoding rows' state. The cell, or nullptr.
    CCellEditor* addInterpretedCell(const CHLDTransferInfo* info, BOOL decodingShown);
    // The row's "Interpreted Data" cell; nullptr when it has none.
    CCellEditor* interpretedCell() const;
    // Whether a click lies on the visible "Interpreted Data" cell.
    bool isOnInterpretedCell(int x, int y) const;
    // Gives the "Interpreted Data" cell the icon of the decoding rows' state
    // (shown or hidden), when the row has that cell.
    void setInterpretedIcon(BOOL decodingShown);
    // Appends the start-time cell with the packet's time, when the settings
    // define the cell.
    void addPacketTimeCell(const CUSBPacket& packet);

    // Shows the tip of the visible fixed cell under the point (the compact
    // cell not in view mode 2); TRUE when one held the point.
    bool showFixedCellTip(UINT mouseFlags, int x, int y);
    // The candidates of a click or commit among the fixed cells, in order.
    CCellEditor* fixedCellAt(int x, int y, std::initializer_list<CCellEditor*> order) const;
    void drawBox(wxDC& dc, bool plus) const;

    CCellEditor m_headerCell;
    CRowWindow* m_pViewWnd = nullptr;
    CDisplaySettings* m_pSettings = nullptr;
    CPoint m_ptOrigin;
    CPoint m_ptSelectionMark;
    std::uintptr_t m_nRowState = 0;
    void* m_pNotifyTarget = nullptr;
    CRowEditListener* m_pEditListener = nullptr;
    CRowWindow* m_pOwnerWnd = nullptr;
    CRowValueList* m_pComboBox = nullptr;
    CRowEditControl* m_pEditControl = nullptr;
    CRowToolTip* m_pToolTip = nullptr;
    CDataBlockList* m_pDataBlocks = nullptr;
    BOOL m_bListShown = FALSE;
    CCellEditor m_typeCell;
    CCellEditor m_compactCell;
    CPoint m_ptBookmark;
    CCellEditor m_speedCell;
    CCellEditor m_portCell;
    CRect m_rcExpandBox;
    CPoint m_ptLoopEnd;
    CPoint m_ptLoopStart;
    // Where the own line's loop and bookmark icons are (empty when absent).
    CRect m_rcLoopStart;
    CRect m_rcLoopEnd;
    CRect m_rcBookmark;
    std::vector<std::unique_ptr<CCellEditor>> m_cells;
    CRect m_rcRow;
    BOOL m_bShowHeaders = TRUE;
    int m_nEditMode = 0;
    int m_nHitCode = 0;
    CString m_strHitText;
    int m_nHitFlag = 0;
    int m_nRebuildRequest = 0;
    BOOL m_bDataEditable = FALSE;
    int m_nRecordIndex = 0;
    int m_nPage = 0;
};
