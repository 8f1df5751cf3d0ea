// CCellEditor: one cell of a drawn row. It holds a copy of a cell
// definition with the row's header and value texts and the cell's
// rectangles; it lays itself out, draws itself in its draw kind, shows its
// tip and starts and ends the in-place edit of its value in the row's
// shared edit control.
#pragma once

#include "app/model/DisplayCell.h"
#include "platform/CString.h"
#include "platform/Geometry.h"
#include "platform/Object.h"

#include <wx/gdicmn.h>

class wxDC;
class CDisplaySettings;
class CTraceRowRenderer;

class CCellEditor : public CObject
{
public:
    explicit CCellEditor(CTraceRowRenderer* owner = nullptr);
    ~CCellEditor() override = default;

    // Copies the definition and takes its header text.
    void SetCell(const CDisplayCell& cell);
    CDisplayCell& GetCell() { return m_cell; }
    const CDisplayCell& GetCell() const { return m_cell; }

    void SetValueText(const CString& text) { m_strValue = text; }
    const CString& GetValueText() const { return m_strValue; }
    void SetHeaderText(const CString& text) { m_strHeader = text; }
    const CString& GetHeaderText() const { return m_strHeader; }
    void SetTipValue(const CString& text) { m_strTip = text; }
    const CString& GetTipValue() const { return m_strTip; }

    void SetOwner(CTraceRowRenderer* owner) { m_pOwner = owner; }
    CTraceRowRenderer* GetOwner() const { return m_pOwner; }
    void SetHasHeader(BOOL on) { m_bHasHeader = on; }
    BOOL HasHeader() const { return m_bHasHeader; }

    // Icons by resource number (0: none).
    void SetIcon(UINT icon) { m_nIcon = icon; }
    void SetSecondIcon(UINT icon) { m_nSecondIcon = icon; }
    UINT GetIcon() const { return m_nIcon; }
    UINT GetSecondIcon() const { return m_nSecondIcon; }

    const CRect& GetCellRect() const { return m_rcCell; }
    const CRect& GetValueRect() const { return m_rcValue; }
    const CRect& GetHeaderRect() const { return m_rcHeader; }
    BOOL PtInCell(int x, int y) const { return ::PtInRect(&m_rcCell, CPoint(x, y)); }
    BOOL PtInValue(int x, int y) const { return ::PtInRect(&m_rcValue, CPoint(x, y)); }
    BOOL IsVisible() const { return m_cell.m_bVisible; }

    // Lays the cell out at (x, y): character width x length + 12 pixels
    // wide (82 for draw kind 5), a row height high with a header line, half
    // of it without; the header takes the upper half.
    void SetPosition(int x, int y);

    // Draws a visible cell: widens its rectangles so the texts fit, fills
    // and writes them by its draw kind, then frames it. Printing without
    // colours draws no fills and black texts.
    virtual void Draw(wxDC& dc);
    // The printing variant without colours.
    virtual void DrawPlain(wxDC& dc);
    void DrawFrame(wxDC& dc) const;
    void DrawFramePlain(wxDC& dc) const;

    // Starts the in-place edit when the point is in the value area of an
    // editable cell outside the trace viewer.
    void BeginEdit(UINT mouseFlags, int x, int y);
    // Ends it when the point is in the value area; TRUE then.
    BOOL EndEditAt(int x, int y);
    // Shows the cell's tip at the point.
    void ShowTip(UINT mouseFlags, int x, int y);

    // The longest text the edit control accepts in a format (255: the
    // cell's own); -1 when no limit is set.
    int GetMaxTextLength(int format = 255) const;

private:
    CDisplaySettings* settings() const;
    void widenToTexts(wxDC& dc);
    // Fills and writes the laid-out cell and frames it.
    void drawCell(wxDC& dc, COLORREF valueFill);
    void drawIcon(wxDC& dc, UINT icon, int x, int y) const;

    // Extents of the header and value texts, measured when drawn.
    wxSize m_szHeader;
    wxSize m_szValue;
    UINT m_nIcon = 0;
    UINT m_nSecondIcon = 0;
    CRect m_rcHeader;
    CTraceRowRenderer* m_pOwner = nullptr;
    CRect m_rcCell;
    CRect m_rcValue;
    CString m_strValue;
    CString m_strTip;
    BOOL m_bHasHeader = TRUE;
    CString m_strHeader;
    CDisplayCell m_cell;
    // Set by a draw that put an icon beyond the cell's rectangle.
    mutable bool m_bDrewOutside = false;
};
