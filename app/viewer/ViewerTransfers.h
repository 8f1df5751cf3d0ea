// CViewerTransfers: the row window of the viewers. It fills the rows
// rectangle of its pane (CViewerPane) and draws the rows that the pane
// keeps as row renderers: background, rows, the grey margin band at the
// left and the cursor icons, composed off screen and copied to the screen
// at once. It turns presses and keys into cursor moves and expansion
// changes, and keeps the selection list of row keys. It has no document of
// its own: everything it shows or changes it reaches through its pane.
//
// Abstract: the trace's row window (CViewerTransfersBorder) and the
// exerciser's program canvas derive from it; what only a trace needs lives
// in the former.
#pragma once

#include "app/model/TracePosition.h"
#include "app/render/CellImageCache.h"
#include "app/render/RowControls.h"
#include "app/viewer/RowEditControls.h"
#include "app/viewer/RowLayout.h"
#include "app/viewer/RowSelection.h"
#include "platform/Geometry.h"
#include "platform/Types.h"

#include <vector>
#include <wx/bitmap.h>
#include <wx/window.h>

class CDisplaySettings;
namespace rowmenus {
class CMenuModel;
}
class CExrClassReqCodes;
class CExrEditHistory;
class CTraceRowRenderer;
class CViewerPane;
class wxDC;
class wxDocument;

class CViewerTransfers : public wxWindow
{
public:
    // The background of the rows.
    static constexpr COLORREF kBackground = 0xF0F0F0;
    // The margin band's fill.
    static constexpr COLORREF kMarginFill = 0xD2D2D2;

    CViewerTransfers();
    ~CViewerTransfers() override;
    CViewerTransfers(const CViewerTransfers&) = delete;
    CViewerTransfers& operator=(const CViewerTransfers&) = delete;

    // Creates the window as a child of the pane.
    bool Create(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style);

    // --- binding to the pane ----------------------------------------------------------

    // Keeps the pane and what it borrows of it (its rows, settings,
    // document). Called right after the window is made.
    virtual void AttachPane(CViewerPane* pane);
    // Creates the in-place editors and the tip of the rows; called once
    // after AttachPane.
    virtual void CreateChildControls();
    CViewerPane* GetPane() const { return m_pPane; }
    CDisplaySettings* GetDisplaySettings() const { return m_pSettings; }
    wxDocument* GetDocument() const { return m_pDocument; }
    // What the rows borrow of the window (invalidation, mouse capture,
    // messages to the view, relayout).
    CRowWindow* GetRowLink() { return &m_link; }

    // --- drawing ------------------------------------------------------------------------

    // Lays out the rows, then repaints the window from an off-screen
    // picture.
    virtual void Redraw();
    // The whole picture of a client area of the given size: background,
    // rows, margin band and cursor icons (what Redraw shows).
    void DrawAll(wxDC& dc, const wxSize& size);
    void DrawRows(wxDC& dc);
    void DrawMargin(wxDC& dc);
    void DrawCursors(wxDC& dc);
    // Measures "X" with the settings' font and sets the character size,
    // the row height and the pane's visible-row count.
    void MeasureRows(wxDC& dc, int clientHeight);
    // The same without a paint: what row loading needs before it counts the
    // rows that fit.
    void MeasureRows();
    // Places the rows from the top (without drawing).
    void LayoutRows();
    // The rows as laid out last: keys and rectangles.
    std::vector<viewer::SRowBox> GetRowBoxes() const;

    // --- geometry -----------------------------------------------------------------------

    viewer::SRowKey RowKeyAt(int x, int y) const;
    void GetVisibleRowKeys(viewer::SRowKey& first, viewer::SRowKey& last) const;
    // Where an item's cursor icon goes; (-1, -8) when it is not on screen.
    CPoint GetCursorPoint(const CTracePosition& position) const;
    // The item under a point (the first row holding its y); a position
    // without indices when none.
    CTracePosition PositionAt(int x, int y) const;
    // The renderer of the first row holding y; nullptr.
    CTraceRowRenderer* RowAt(int y) const;

    // --- cursors and the search hit -------------------------------------------------------

    CTracePosition* GetTriggerCursor() const;
    CTracePosition* GetXCursor() const;
    CTracePosition* GetYCursor() const;
    void SetXCursor(const CTracePosition& position);
    void SetYCursor(const CTracePosition& position);
    CTracePosition& GetSearchHit() { return m_searchHit; }
    CTracePosition& GetCurrentPosition() { return m_current; }
    void ResetCurrentPosition() { m_current = CTracePosition(); }

    // --- selection ------------------------------------------------------------------------

    const std::vector<viewer::SRowKey>& GetSelection() const { return m_selection.Keys(); }
    CRowSelection& GetRowSelection() { return m_selection; }
    // Adds or removes a key, keeping the list sorted by page then index.
    void AddToSelection(const viewer::SRowKey& key);
    void RemoveFromSelection(const viewer::SRowKey& key);
    BOOL IsInSelection(const CTracePosition& position, int levelMask) const;
    BOOL HasSelection() const { return m_selection.HasSelection() ? TRUE : FALSE; }

    // --- editing (the in-place editors) ----------------------------------------------------

    // Commits and hides the edit box (a read-only one is only hidden).
    virtual void EndTextEdit();
    // The drop-down list's selection changed.
    virtual void ApplyComboSelection();
    // Commits the drop-down list's choice and hides it.
    virtual void EndComboEdit();
    virtual void OnComboFocus() {}
    // The drop-down list closed without a choice.
    void CancelComboSelection();
    // The row under a point takes the edit box's text; a change of its
    // transfer becomes one step of the edit history. TRUE when recorded.
    BOOL CommitEditAtPoint(int x, int y);
    // Commits whichever editor is open; called before rows change.
    void EndEditing();
    // Tab and Shift+Tab outside the trace viewer: TRUE when a field opened.
    BOOL NextField();
    BOOL PreviousField();
    // Hides an open drop-down list; its last choice stays applied.
    void HideDropDown();
    // The program editor's edit history; nullptr where edits are not
    // recorded.
    virtual CExrEditHistory* GetEditHistory() { return nullptr; }
    // A command of the context menus after the viewer's own handling (the
    // program editor's editing commands); TRUE when the window took it.
    virtual bool OnMenuCommand(int) { return false; }
    // Sets the entries of a context menu the window owns (the program
    // editor's 769 and 770) before it is shown.
    virtual void PrepareOwnMenu(int, rowmenus::CMenuModel&) {}
    // What the program editor's rows ask (CRowWindow): the request value
    // and select-class dialogs and the class of an id.
    virtual BOOL AskRequestValue(const CString&, const CString&, int&) { return FALSE; }
    virtual BOOL AskClassId(int&, BOOL&) { return FALSE; }
    virtual const CExrClassReqCodes* FindClassCodes(WORD) { return nullptr; }
    CRowEditBox& GetEditBox() { return m_editBox; }
    const CRowEditBox& GetEditBox() const { return m_editBox; }
    CRowComboList& GetComboList() { return m_comboList; }
    const CRowComboList& GetComboList() const { return m_comboList; }
    // What the rows borrow of the editors.
    CRowEditControl* GetEditControl() { return &m_editBox; }
    CRowValueList* GetValueList() { return &m_comboList; }

    // --- what the derived windows add -------------------------------------------------------

    virtual void MarkItem(int, BOOL, const CTracePosition*) {}
    virtual void OnDoubleClick(UINT flags, const CPoint& point) = 0;
    // A key that opens or closes the item at the X cursor; TRUE when the key
    // was one of them.
    virtual BOOL OnExpandKey(int keyCode, bool ctrl);
    // The row of the item a position names inside a top row: the top row,
    // or the split or transaction sub-row below it (a packet's
    // transaction).
    static CTraceRowRenderer* RowOfCursorItem(CTraceRowRenderer* row, const CTracePosition& position, DWORD mask);

protected:
    void OnPaint(wxPaintEvent& event);
    void OnSizeEvent(wxSizeEvent& event);
    void OnIdleEvent(wxIdleEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    // Tab, Shift+Tab, and Enter and Escape in the edit box.
    void OnEditKeys(wxKeyEvent& event);
    // A press on the window while an editor is open ends the edit first;
    // true when the press belongs to the edit box.
    bool EndEditsOnPress(const wxPoint& point);
    void BindComboEvents(CMorvenalComboBox& combo);
    // Flags of a mouse event as the rows read them (viewer::kMouseLeft,
    // kMouseControl, kMouseShift).
    static UINT MouseFlags(const wxMouseEvent& event);
    // Lines of all rows, to see whether a row's reaction changed them.
    int TotalRowLines() const;

    // What the rows borrow of the window.
    class CLink : public CRowWindow
    {
    public:
        explicit CLink(CViewerTransfers& window) : m_window(window) {}
        CRect GetClientRect() const override;
        void Invalidate() override;
        void CaptureMouse() override;
        void ReleaseMouse() override;
        void Post(Message message) override;
        void RelayoutRows() override;
        void OnRowNote(Note note, int state) override;
        BOOL AskBookmarkComment(CString& comment) override;
        void ShowProtocolErrors(ErrorLevel level, const std::vector<WORD>& indices) override;
        void ShowMessage(const CString& text) override;
        BOOL AskRequestValue(const CString& caption, const CString& prompt, int& value) override
        {
            return m_window.AskRequestValue(caption, prompt, value);
        }
        BOOL AskClassId(int& classId, BOOL& changed) override { return m_window.AskClassId(classId, changed); }
        const CExrClassReqCodes* FindClassCodes(WORD classId) override { return m_window.FindClassCodes(classId); }

    private:
        CViewerTransfers& m_window;
    };

    CLink m_link{*this};
    // A row changed its lines or its decoding rows since the flag was last
    // cleared: the rows are built again after its reaction.
    bool m_bRowsNoted = false;
    CRowSelection m_selection;
    CTracePosition m_searchHit;
    wxDocument* m_pDocument = nullptr;
    CDisplaySettings* m_pSettings = nullptr;
    // The application's display settings (the measured character size is
    // copied into them); nullptr without an application.
    CDisplaySettings* m_pAppSettings = nullptr;
    // Cursor points of the last drawing: X, Y, trigger, search hit.
    CPoint m_ptX{-1, -8};
    CPoint m_ptY{-1, -8};
    CPoint m_ptTrigger{-1, -8};
    CPoint m_ptHit{-1, -8};
    CTracePosition m_current;
    COLORREF m_crBackground = kBackground;
    CViewerPane* m_pPane = nullptr;
    CRect m_rcClient;
    viewer::SRowKey m_markStart;
    viewer::SRowKey m_markEnd;
    // The off-screen picture, kept between paints and remade on resizes.
    wxBitmap m_buffer;
    // A paint showed the last picture instead of the rows (the trace's file
    // was being written): the rows are drawn once the write has ended.
    bool m_bPictureStale = false;
    // The cells as drawn before (DrawRows).
    CCellImageCache m_cellImages;
    // The in-place editors and the editing's view of this window.
    CRowEditBox m_editBox;
    CRowComboList m_comboList;
    CRowWindowEditHost m_editHost{*this};
    // Whether a choice was made since the list last dropped down.
    bool m_bComboChosen = false;
};
