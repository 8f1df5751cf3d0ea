/*
 * Paints the trace rows of a viewer pane and turns mouse presses and expand keys into cursor moves
 * and row changes. The pane owns the row list, the cursors and the scroll state; this window
 * borrows them, lays the rows out, draws them off screen and puts the margin and cursor marks on
 * top. Hit testing reads the rectangles left by the last layout, so a layout has to come before
 * any question about what lies at a point. Rows call back through a link object, which may redraw
 * at once but merely notes a rebuild while a row is still handling a press. While the document is
 * being written in the background, painting shows the previous picture and an idle handler
 * repaints afterwards.
 */
#include "app/viewer/ViewerTransfers.h"

#include "app/controls/NumericEdit.h"
#include "app/model/ColourRef.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/PacketRowRenderer.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TraceRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"
#include "app/sequencer/ProtocolErrorListDlg.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/ViewerHost.h"
#include "app/viewer/BookmarkDlgs.h"
#include "app/viewer/RowInPlaceEdit.h"
#include "app/viewer/TriggeringTransactions.h"
#include "app/viewer/ViewerPane.h"
#include "common/MorvenalEdit.h"
#include "common/ResourceImages.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <climits>
#include <type_traits>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/combobox.h>
#include <wx/scrolbar.h>

namespace {

// The cursor marks: a small arrow pointing at the row, one colour a cursor.
struct SCursorIconLook
{
    UINT id;
    unsigned char r, g, b;
};

// Each icon id is given its own colour; all of them share the shape made by arrowImage.
constexpr SCursorIconLook kCursorIcons[] = {
    {viewer::IconYCursor, 0x00, 0x90, 0x00},
    {viewer::IconXCursor, 0xE0, 0x00, 0x00},
    {viewer::IconTriggerCursor, 0x00, 0x00, 0xE0},
    {viewer::IconSearchHit, 0xF0, 0x90, 0x00},
};

// An arrow of 12 by 16 pixels pointing right, its tip on the middle line
// (y 8), transparent around it.
wxImage arrowImage(const SCursorIconLook& look)
{
    wxImage image(12, 16);
    image.InitAlpha();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 12; ++x) {
            // The half height shrinks by integer division from the left edge to the tip: x 0 gives
            // 8 (the whole column), x 6 gives 4 (rows 4 to 12) and x 11 gives 0, which leaves the
            // single pixel at y 8.
            const int half = (12 - x) * 8 / 12;
            const bool inside = y >= 8 - half && y <= 8 + half;
            image.SetRGB(x, y, look.r, look.g, look.b);
            image.SetAlpha(x, y, inside ? 255 : 0);
        }
    return image;
}

void registerCursorIcons()
{
    // The static initialiser runs once per process, however many windows are created. An image
    // that already loads under an id is kept, and the drawn arrow fills in just for an id without
    // one.
    static const bool registered = [] {
        for (const SCursorIconLook& look : kCursorIcons)
            if (!framlet::LoadImageResource(look.id).IsOk())
                framlet::RegisterImageResource(look.id, arrowImage(look));
        return true;
    }();
    (void)registered;
}

int leftMarginOf(const CDisplaySettings* s)
{
    // The fourth layout word holds the left margin; the default stands in while no settings are
    // attached.
    return s ? s->m_nLayoutWords[3] : viewer::kDefaultLeftMargin;
}

} // namespace

CViewerTransfers::CViewerTransfers()
{
    // The application's settings are separate from the pane's, which AttachPane supplies later.
    // MeasureRows writes the character size to both.
    if (IViewerHost* app = viewerhost::Get())
        m_pAppSettings = app->GetDisplaySettings();
}

CViewerTransfers::~CViewerTransfers()
{
    // A window closed while a button is held (a rubber band under way)
    // still holds the mouse: give it back before the window goes.
    if (HasCapture())
        ReleaseMouse();
}

bool CViewerTransfers::Create(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style)
{
    // The window paints every pixel itself from its off-screen picture.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // wxWANTS_CHARS asks for keys such as Tab and Enter that wxWidgets may otherwise use for
    // dialog navigation. The handlers are bound after this succeeds, so a failed creation leaves
    // none behind.
    if (!wxWindow::Create(parent, id, pos, size, style | wxWANTS_CHARS))
        return false;
    Bind(wxEVT_PAINT, &CViewerTransfers::OnPaint, this);
    Bind(wxEVT_SIZE, &CViewerTransfers::OnSizeEvent, this);
    Bind(wxEVT_IDLE, &CViewerTransfers::OnIdleEvent, this);
    Bind(wxEVT_LEFT_DOWN, &CViewerTransfers::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CViewerTransfers::OnLeftDoubleClick, this);
    Bind(wxEVT_KEY_DOWN, &CViewerTransfers::OnKeyDown, this);
    // The char hook is raised before ordinary key handling and travels up from the focused child,
    // so keys typed in the in-place controls can be seen here first.
    Bind(wxEVT_CHAR_HOOK, &CViewerTransfers::OnEditKeys, this);
    return true;
}

// Settings and document are taken from the pane, so all three pointers change together. Passing
// nullptr detaches the window, and the other methods test these pointers before using them.
void CViewerTransfers::AttachPane(CViewerPane* pane)
{
    m_pPane = pane;
    m_pSettings = pane ? pane->GetDisplaySettings() : nullptr;
    m_pDocument = pane ? pane->GetDocument() : nullptr;
}

void CViewerTransfers::CreateChildControls()
{
    registerCursorIcons();
    // The edit box stands for both in-place controls, so a second call creates neither again,
    // while the search hit below is reset on every call.
    if (!m_editBox.GetControl()) {
        m_editBox.Create(this);
        m_comboList.Create(this, [this](CMorvenalComboBox& combo) { BindComboEvents(combo); });
        if (m_pSettings) {
            m_editBox.GetControl()->SetFont(m_pSettings->GetFont());
            m_comboList.GetControl()->SetFont(m_pSettings->GetFont());
        }
    }
    m_searchHit = CTracePosition();
    // The cleared hit still needs the level mask of the display.
    if (m_pSettings)
        m_searchHit.SetLevelMask(static_cast<DWORD>(m_pSettings->m_nVisibleLevels));
}

// --- drawing --------------------------------------------------------------------------------

void CViewerTransfers::Redraw()
{
    // The layout is done before the repaint, and Update paints at once instead of waiting for the
    // event loop, so the screen matches the new rectangles when this returns.
    LayoutRows();
    wxWindow::Refresh(false);
    Update();
}

void CViewerTransfers::OnPaint(wxPaintEvent&)
{
    // Composed off screen and copied in one step, so that rows, margin and
    // icons appear together without flicker.
    const wxSize size = GetClientSize();
    // The bitmap is replaced when either side is too small, and kept when the window shrinks. With
    // an 800 by 600 bitmap, a 700 by 500 window reuses it, and a 900 by 500 window gets a new one
    // of exactly that size.
    const bool grown = !m_buffer.IsOk() || m_buffer.GetWidth() < size.x || m_buffer.GetHeight() < size.y;
    // A bitmap needs at least one pixel each way, and the client area can be empty.
    if (grown)
        m_buffer = wxBitmap(std::max(size.x, 1), std::max(size.y, 1));
    wxBufferedPaintDC dc(this, m_buffer);
    // While the trace's file is written on a worker the trace is not read:
    // the rows drawn last are shown again (a grown window shows its
    // background until the next paint).
    if (auto* trace = dynamic_cast<CTransfersDoc*>(m_pDocument); trace && trace->IsWritingInBackground()) {
        // A new bitmap has no earlier picture to show, so it is filled with the background.
        // Otherwise the bitmap is left alone, and the paint DC copies it to the window when it is
        // destroyed on return.
        if (grown) {
            dc.SetBackground(wxBrush(ToWxColour(m_crBackground)));
            dc.Clear();
        }
        // Tells OnIdleEvent that this paint skipped the rows and that a full one is still owed.
        m_bPictureStale = true;
        return;
    }
    DrawAll(dc, size);
}

void CViewerTransfers::OnIdleEvent(wxIdleEvent& event)
{
    event.Skip();
    // The rows loaded or moved while the file was written were not drawn
    // (a fresh capture is saved as soon as its window opens): the whole
    // window is drawn again once the write has ended.
    if (!m_bPictureStale)
        return;
    // The flag stays set while the write goes on, so a later idle event tries again.
    if (auto* trace = dynamic_cast<CTransfersDoc*>(m_pDocument); trace && trace->IsWritingInBackground())
        return;
    m_bPictureStale = false;
    wxWindow::Refresh(false);
}

void CViewerTransfers::OnSizeEvent(wxSizeEvent& event)
{
    event.Skip();
    wxWindow::Refresh(false);
}

// Takes the cell size from the extent of "X" in the settings' font, so the font must be selected
// first. Row height and the pane's visible row count follow from it, which is why this has to run
// before the rows are laid out.
void CViewerTransfers::MeasureRows(wxDC& dc, int clientHeight)
{
    if (!m_pSettings)
        return;
    dc.SetFont(m_pSettings->GetFont());
    const wxSize x = dc.GetTextExtent("X");
    m_pSettings->SetCharSize(x.x, x.y);
    m_pSettings->m_nRowHeight = viewer::RowHeightOf(x.y);
    // The application's settings may be the same object as the pane's; they are updated separately
    // when they are not.
    if (m_pAppSettings && m_pAppSettings != m_pSettings)
        m_pAppSettings->SetCharSize(x.x, x.y);
    if (m_pPane)
        m_pPane->SetVisibleRowCount(viewer::VisibleRowCount(clientHeight, m_pSettings->m_nRowHeight));
}

// Measures outside a paint. Text extents need a DC but no drawing area, so a bitmap of one pixel
// is enough.
void CViewerTransfers::MeasureRows()
{
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    MeasureRows(dc, GetClientSize().y);
}

void CViewerTransfers::DrawAll(wxDC& dc, const wxSize& size)
{
    // Stored first because the row clipping and the height of the margin are taken from it.
    m_rcClient = CRect(0, 0, size.x, size.y);
    MeasureRows(dc, size.y);
    // An open edit box follows font changes.
    if (CNumericEdit* edit = m_editBox.GetControl(); edit && m_pSettings && edit->GetFont() != m_pSettings->GetFont())
        edit->SetFont(m_pSettings->GetFont());
    dc.SetBackground(wxBrush(ToWxColour(m_crBackground)));
    dc.Clear();
    dc.SetPen(CDisplaySettings::GetGreyPen());
    // The order is the stacking order: the margin covers whatever part of a row reaches beneath
    // it, and the cursor marks go over both.
    DrawRows(dc);
    DrawMargin(dc);
    DrawCursors(dc);
}

void CViewerTransfers::LayoutRows()
{
    if (!m_pPane)
        return;
    // Without a horizontal scroll bar the rows are laid out as if scrolled fully left.
    const int hpos = m_pPane->GetHScrollBar() ? m_pPane->GetHScrollBar()->GetThumbPosition() : 0;
    const int x0 = viewer::RowOriginX(leftMarginOf(m_pSettings), hpos);
    int y = 1;
    bool first = true;
    for (auto& row : m_pPane->GetRows()) {
        if (!row)
            continue;
        if (first) {
            // The lines of the first row scrolled above the window.
            const int skipped = std::max(0, m_pPane->GetFirstRowOffset());
            row->SetSkippedLines(skipped);
            int lines = skipped;
            // Moves the first row up by the height of its skipped lines. If those measure 60
            // pixels, the row starts at -59 and its first unskipped line lands at 1, where an
            // unscrolled row would begin.
            y = 1 - (lines > 0 ? row->GetRowsHeight(lines, m_pSettings) : 0);
            first = false;
        } else {
            // A row that was first before a scroll may still carry a skip count, so it is cleared
            // here.
            row->SetSkippedLines(0);
        }
        row->Layout(x0, y);
        // The next top comes from the rectangle Layout has just set, so the two calls cannot be
        // swapped.
        y = viewer::NextRowTop(y, row->GetRect());
    }
}

void CViewerTransfers::DrawRows(wxDC& dc)
{
    if (!m_pPane || !m_pSettings)
        return;
    // Cells drawn before are copied from the window's cache.
    CCellImageCache::CScope cells(m_cellImages, m_pSettings->GetFont());
    // Laid out again even after Redraw, because the measuring at the start of this paint may have
    // changed the row height.
    LayoutRows();
    const CRect clip = m_rcClient;
    // A mask of 1 shows packets alone. These rows are drawn through DrawRow with the clean-top
    // bookkeeping; the other masks go through Paint.
    const bool packets = m_pSettings->m_nVisibleLevels == 1;
    // Below the lowest line the rows drawn so far reached, the window holds
    // only its background.
    int drawnBottom = INT_MIN;
    for (auto& row : m_pPane->GetRows()) {
        if (!row)
            continue;
        // The match is marked before the row is painted, so that the highlight appears in this
        // same pass.
        if (!m_searchHit.IsNull())
            m_pPane->MarkSearchMatch(row.get());
        // Rows are stacked downwards, so once one starts below the window the rest do too.
        if (row->GetRect().top > clip.bottom)
            break;
        if (!packets) {
            row->Paint(dc, &clip);
            continue;
        }
        auto* packetRow = dynamic_cast<CPacketRowRenderer*>(row.get());
        // Hands the row the line below which nothing has been drawn yet. It starts at INT_MIN,
        // since DrawAll has just cleared the whole window.
        if (packetRow)
            packetRow->SetCleanTop(drawnBottom);
        row->DrawRow(dc, TRUE, &clip);
        // The maximum keeps the lowest line reached so far, even if a later row ends higher. A row
        // of another type reports no drawn bottom, so INT_MAX is used and no later row is told
        // that its area is still plain background.
        drawnBottom = packetRow ? std::max(drawnBottom, packetRow->GetDrawnBottom()) : INT_MAX;
    }
}

void CViewerTransfers::DrawMargin(wxDC& dc)
{
    if (!m_pPane)
        return;
    const CRect& band = m_pPane->GetLeftMarginRect();
    dc.SetBrush(wxBrush(ToWxColour(kMarginFill)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    // The band runs from its top to the bottom of the client area; the maximum avoids a negative
    // height when the window is shorter than the band's top.
    dc.DrawRectangle(band.left, band.top, band.Width(), std::max(0, m_rcClient.Height() - band.top));
    dc.SetPen(CDisplaySettings::GetGreyPen());
    dc.DrawLine(band.right, band.top, band.right, m_rcClient.bottom);
}

void CViewerTransfers::DrawCursors(wxDC& dc)
{
    if (!m_pPane || !m_pSettings)
        return;
    const bool traceMode = m_pSettings->IsTraceMode() != FALSE;
    CTracePosition* trigger = GetTriggerCursor();
    CTracePosition* x = GetXCursor();
    CTracePosition* y = GetYCursor();
    // Works on a copy, so a hit hidden by the view loses its mark for this paint while m_searchHit
    // keeps the position.
    CTracePosition hit = m_searchHit;
    if (!hit.IsNull() && m_pPane->IsPositionHidden(hit, 2, TRUE))
        hit = CTracePosition();
    const CPoint off(viewer::kOffScreenPoint.x, viewer::kOffScreenPoint.y);
    // The Y cursor gets a place in trace mode alone; elsewhere its point lies off screen.
    m_ptY = traceMode && y ? GetCursorPoint(*y) : off;
    m_ptX = x ? GetCursorPoint(*x) : off;
    m_ptTrigger = trigger ? GetCursorPoint(*trigger) : off;
    m_ptHit = hit.IsNull() ? off : GetCursorPoint(hit);

    viewer::SCursorMarks marks;
    marks.y = m_ptY;
    marks.x = m_ptX;
    marks.trigger = m_ptTrigger;
    marks.hit = m_ptHit;
    marks.traceMode = traceMode;
    marks.traceViewer = m_pSettings->GetViewerKind() == CViewerPane::kTraceViewer;
    // Two marks coincide when their positions name the same item. A missing cursor or a null first
    // position coincides with nothing.
    auto same = [](const CTracePosition* a, const CTracePosition* b) {
        return a && b && !a->IsNull() && a->IsSameItem(*b);
    };
    marks.yIsX = same(y, x);
    marks.yIsTrigger = same(y, trigger);
    marks.yIsHit = same(y, &hit);
    // Compares addresses, not positions: this is true when the pane returns one object for both
    // the X and the trigger cursor, not when two cursors merely sit on the same item.
    marks.xIsTriggerObject = x && x == trigger;
    marks.xIsHit = same(x, &hit);
    marks.triggerIsHit = same(trigger, &hit);
    for (const viewer::SIconPlacement& icon : viewer::PlaceCursorIcons(marks)) {
        // An icon is 16 pixels high, so one with its top at -17 lies wholly above the window and
        // is skipped, while one at -16 passes.
        if (icon.topLeft.y + 16 < 0)
            continue;
        const wxBitmap bitmap = framlet::LoadBitmapResource(icon.icon);
        if (bitmap.IsOk())
            dc.DrawBitmap(bitmap, icon.topLeft.x, icon.topLeft.y, true);
    }
}

// Copies key and rectangle of each loaded row in list order, for the geometry helpers that work
// without renderers. The rectangles are those of the last layout.
std::vector<viewer::SRowBox> CViewerTransfers::GetRowBoxes() const
{
    std::vector<viewer::SRowBox> boxes;
    if (!m_pPane)
        return boxes;
    for (const auto& row : m_pPane->GetRows())
        if (row)
            boxes.push_back({viewer::SRowKey{row->GetRecordIndex(), row->GetPage()}, row->GetRect()});
    return boxes;
}

// --- geometry -------------------------------------------------------------------------------

viewer::SRowKey CViewerTransfers::RowKeyAt(int, int y) const
{
    return viewer::RowKeyAt(GetRowBoxes(), y);
}

void CViewerTransfers::GetVisibleRowKeys(viewer::SRowKey& first, viewer::SRowKey& last) const
{
    // Falls back to the window's current size while the stored client rectangle has no height, as
    // DrawAll fills it in during a paint.
    viewer::VisibleRowKeys(GetRowBoxes(), m_rcClient.Height() > 0 ? m_rcClient.Height() : GetClientSize().y, first,
                           last);
}

// Returns the first row whose rectangle passes the vertical test, or nullptr when no row is there.
// The pointer belongs to the pane's list and should not be kept across a FillRows.
CTraceRowRenderer* CViewerTransfers::RowAt(int y) const
{
    if (!m_pPane)
        return nullptr;
    for (const auto& row : m_pPane->GetRows())
        if (row && viewer::HitTestY(row->GetRect(), y))
            return row.get();
    return nullptr;
}

// Finds where a position's mark belongs, or the off-screen point when its row is not loaded or the
// row has no anchor for it. The x is fixed at 1, so marks do not move with horizontal scrolling.
CPoint CViewerTransfers::GetCursorPoint(const CTracePosition& position) const
{
    const CPoint off(viewer::kOffScreenPoint.x, viewer::kOffScreenPoint.y);
    if (!m_pPane || !m_pSettings)
        return off;
    const DWORD mask = static_cast<DWORD>(m_pSettings->m_nVisibleLevels);
    // The levels are cumulative, so these four masks are the ones that have a row type.
    if (mask != 1 && mask != 3 && mask != 7 && mask != 15)
        return off;
    const viewer::SRowKey key = viewer::KeyOfPosition(position, mask);
    for (const auto& row : m_pPane->GetRows()) {
        // Both index and page must match, since the pair is what identifies a row.
        if (!row || row->GetRecordIndex() != key.index || row->GetPage() != key.page)
            continue;
        int y = 0;
        if (row->GetAnchorPoint(position, y) < 0)
            return off;
        return CPoint(1, y);
    }
    return off;
}

// Without a row at y the result carries just the level mask, and without settings it is a default
// position. With packet rows the record index is itself the packet index; on higher levels the
// row's top item is set first and the row then refines it from the point.
CTracePosition CViewerTransfers::PositionAt(int x, int y) const
{
    CTracePosition position;
    if (!m_pSettings)
        return position;
    const DWORD mask = static_cast<DWORD>(m_pSettings->m_nVisibleLevels);
    position.SetLevelMask(mask);
    CTraceRowRenderer* row = RowAt(y);
    if (!row)
        return position;
    switch (mask) {
    case 1:
        position.SetPage(row->GetPage());
        position.SetPacketIndex(row->GetRecordIndex());
        break;
    case 3:
    case 7:
    case 15:
        position.Set(row->GetPage(), row->GetRecordIndex(), mask);
        row->GetPosition(x, y, position);
        break;
    default:
        break;
    }
    return position;
}

// --- cursors --------------------------------------------------------------------------------

CTracePosition* CViewerTransfers::GetTriggerCursor() const
{
    return m_pPane ? m_pPane->GetTriggerCursor() : nullptr;
}

CTracePosition* CViewerTransfers::GetXCursor() const
{
    return m_pPane ? m_pPane->GetXCursor() : nullptr;
}

CTracePosition* CViewerTransfers::GetYCursor() const
{
    return m_pPane ? m_pPane->GetYCursor() : nullptr;
}

void CViewerTransfers::SetXCursor(const CTracePosition& position)
{
    if (m_pPane)
        m_pPane->SetXCursor(position);
}

void CViewerTransfers::SetYCursor(const CTracePosition& position)
{
    if (m_pPane)
        m_pPane->SetYCursor(position);
}

// --- selection ------------------------------------------------------------------------------

void CViewerTransfers::AddToSelection(const viewer::SRowKey& key)
{
    m_selection.Add(key.index, key.page);
}

void CViewerTransfers::RemoveFromSelection(const viewer::SRowKey& key)
{
    m_selection.Remove(key.index, key.page);
}

// The position is reduced to the key of its top-level row, so an item inside a selected row counts
// as selected too.
BOOL CViewerTransfers::IsInSelection(const CTracePosition& position, int levelMask) const
{
    const viewer::SRowKey key = viewer::KeyOfPosition(position, static_cast<DWORD>(levelMask));
    return m_selection.Contains(key.index, key.page) ? TRUE : FALSE;
}

// --- mouse and keys -------------------------------------------------------------------------

UINT CViewerTransfers::MouseFlags(const wxMouseEvent& event)
{
    UINT flags = 0;
    // The press and double-click tests set the left flag from the event itself, without relying on
    // the reported button state.
    if (event.LeftIsDown() || event.LeftDown() || event.LeftDClick())
        flags |= viewer::kMouseLeft;
    if (event.ControlDown())
        flags |= viewer::kMouseControl;
    if (event.ShiftDown())
        flags |= viewer::kMouseShift;
    return flags;
}

// OnLeftDown compares this total before and after a row reacts, to notice an expansion or
// collapse.
int CViewerTransfers::TotalRowLines() const
{
    int lines = 0;
    if (m_pPane)
        for (const auto& row : m_pPane->GetRows())
            if (row)
                lines += row->GetRowCount();
    return lines;
}

void CViewerTransfers::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    // A press that ends an in-place edit does nothing more: it moves no cursor and reaches no row.
    if (!m_pPane || EndEditsOnPress(event.GetPosition()))
        return;
    // Focus is taken so that the expand keys arrive at OnKeyDown after a click.
    SetFocus();
    const int x = event.GetX();
    const int y = event.GetY();
    CTraceRowRenderer* row = RowAt(y);
    if (!row)
        return;
    // The item under the press becomes the X cursor and the current
    // position.
    const CTracePosition position = PositionAt(x, y);
    SetXCursor(position);
    m_current = position;
    m_pPane->SyncTimingAnalyzer(position);
    const UINT flags = MouseFlags(event);
    bool redraw = false;
    // Redraws when the mark moves to another point; a second press on the same item leaves m_ptX
    // unchanged and saves the repaint.
    if (const CPoint point = GetCursorPoint(position); point != m_ptX) {
        m_ptX = point;
        redraw = true;
    }
    // With Control held the cursor still moves, but the row's expand box and fields do not react.
    if (!(flags & viewer::kMouseControl)) {
        // The row reacts (its expand box, its fields); a change of its lines
        // rebuilds the rows.
        const int before = TotalRowLines();
        // Cleared first so that the test below sees notes from this press alone. The row sets it
        // through CLink::OnRowNote while BeginCellEdit runs.
        m_bRowsNoted = false;
        row->BeginCellEdit(flags, x, y);
        if (m_bRowsNoted || TotalRowLines() != before) {
            m_bRowsNoted = false;
            // The rebuild waits until BeginCellEdit has returned, because it may replace the row
            // that was reacting. Nothing may use the row pointer after this, and the return also
            // leaves out the redraw below.
            m_pPane->FillRows(TRUE, TRUE);
            return;
        }
    }
    if (redraw)
        Redraw();
}

void CViewerTransfers::OnLeftDoubleClick(wxMouseEvent& event)
{
    OnDoubleClick(MouseFlags(event), CPoint(event.GetX(), event.GetY()));
}

void CViewerTransfers::OnKeyDown(wxKeyEvent& event)
{
    // A handled expand key stops here; other keys are skipped on to the default handling.
    if (OnExpandKey(event.GetKeyCode(), event.ControlDown()))
        return;
    event.Skip();
}

namespace {

// The split sub-row i of a transfer row, while transfer rows are trace rows.
template <class Row>
CTraceRowRenderer* splitSubRowOf(CTraceRowRenderer* row, int i)
{
    // The branch is chosen at compile time, so a Row type that is no trace row needs no GetSubRow
    // for this to build; the answer is then nullptr.
    if constexpr (std::is_base_of_v<CTraceRowRenderer, Row>) {
        auto* transfer = dynamic_cast<Row*>(row);
        return transfer ? transfer->GetSubRow(i) : nullptr;
    } else {
        (void)row;
        (void)i;
        return nullptr;
    }
}

// A row whose transaction, split or transfer is missing counts as collapsed, as does a row of any
// other type.
bool isExpanded(CTraceRowRenderer* row)
{
    if (auto* t = dynamic_cast<CTransactionRowRenderer*>(row))
        return t->GetTransaction() && t->GetTransaction()->IsExpanded();
    if (auto* s = dynamic_cast<CSplitRowRenderer*>(row))
        return s->GetSplit() && s->GetSplit()->IsExpanded();
    if (auto* x = dynamic_cast<CTransferRowRenderer*>(row))
        return x->GetTransfer() && x->GetTransfer()->IsExpanded();
    return false;
}

} // namespace

CTraceRowRenderer* CViewerTransfers::RowOfCursorItem(CTraceRowRenderer* row, const CTracePosition& position,
                                                      DWORD mask)
{
    // Down from the top item to the item the position names; a packet is
    // opened and closed through its transaction.
    CTraceRowRenderer* r = row;
    // The walk stops at the deepest item that can be reached. With mask 15, split 1 and
    // transaction 2, an open transfer leads to its split sub-row 1, and the search goes on there
    // as if the mask were 7. A closed transfer, or a split index of -1, gives the transfer itself.
    if (mask == 15) {
        if (position.GetSplitIndex() == -1 || !isExpanded(r))
            return r;
        CTraceRowRenderer* split = splitSubRowOf<CTransferRowRenderer>(r, position.GetSplitIndex());
        if (!split)
            return r;
        r = split;
        mask = 7;
    }
    if (mask == 7) {
        auto* split = dynamic_cast<CSplitRowRenderer*>(r);
        if (!split || position.GetTransactionIndex() == -1)
            return r;
        // A transparent split lets its transaction be reached without being expanded; an ordinary
        // one has to be open first.
        const bool wrapper = split->IsTransparent(false);
        if (!wrapper && !isExpanded(r))
            return r;
        // When the split has no sub-row for the transaction, the split itself stays the target.
        if (CTransactionRowRenderer* t = split->GetSubRowOf(position.GetTransactionIndex()))
            r = t;
    }
    return r;
}

// TRUE means the key was used, which holds even when there is no X cursor, its row is not loaded
// or the item is already in the wanted state. FALSE is for keys that are no expand keys, or a
// window without pane or settings.
BOOL CViewerTransfers::OnExpandKey(int keyCode, bool ctrl)
{
    const viewer::ExpandKey key = viewer::ExpandKeyOf(keyCode, ctrl);
    if (key == viewer::ExpandKey::None || !m_pPane || !m_pSettings)
        return FALSE;
    CTracePosition* x = GetXCursor();
    if (!x)
        return TRUE;
    const DWORD mask = static_cast<DWORD>(m_pSettings->m_nVisibleLevels);
    const viewer::SRowKey cursorKey = viewer::KeyOfPosition(*x, mask);
    for (auto& row : m_pPane->GetRows()) {
        if (!row || row->GetRecordIndex() != cursorKey.index || row->GetPage() != cursorKey.page)
            continue;
        CTraceRowRenderer* target = RowOfCursorItem(row.get(), *x, mask);
        // ExpandOrCollapse takes no direction, so the key is checked against the current state
        // first; without this, an expand key could close an item that is already open.
        if (!viewer::KeyChangesExpansion(key, isExpanded(target)))
            return TRUE;
        target->ExpandOrCollapse();
        // The rebuild changes the list this loop walks, so the method returns straight after it.
        m_pPane->FillRows(TRUE, TRUE);
        return TRUE;
    }
    return TRUE;
}

// --- what the rows borrow -------------------------------------------------------------------

CRect CViewerTransfers::CLink::GetClientRect() const
{
    const wxSize size = m_window.GetClientSize();
    return CRect(0, 0, size.x, size.y);
}

// Marks the window for a later repaint with the present layout; RelayoutRows is the call that lays
// the rows out again and paints at once.
void CViewerTransfers::CLink::Invalidate()
{
    m_window.wxWindow::Refresh(false);
}

// Capturing just when the window does not hold the mouse keeps captures from nesting, so that a
// single ReleaseMouse gives it back. The release has the matching test because wxWidgets asserts
// on releasing a mouse that is not held.
void CViewerTransfers::CLink::CaptureMouse()
{
    if (!m_window.HasCapture())
        m_window.wxWindow::CaptureMouse();
}

void CViewerTransfers::CLink::ReleaseMouse()
{
    if (m_window.HasCapture())
        m_window.wxWindow::ReleaseMouse();
}

// The event is queued, not handled on the spot, so the parent acts after the calling row has
// returned. wxQueueEvent takes ownership of the new event object.
void CViewerTransfers::CLink::Post(Message message)
{
    // The trigger-pattern mark: the pane shows the triggering transactions.
    // The duration message reaches the program editor, not built here.
    if (message == ShowTriggerTransactions && m_window.GetParent())
        wxQueueEvent(m_window.GetParent()->GetEventHandler(), new wxCommandEvent(EVT_SHOW_TRIGGERING_TRANSACTIONS));
}

void CViewerTransfers::CLink::RelayoutRows()
{
    m_window.Redraw();
}

void CViewerTransfers::CLink::OnRowNote(Note, int)
{
    // The row is still at work: the rows are built again once its
    // reaction is over.
    m_window.m_bRowsNoted = true;
}

// The caller's text is the starting value and is overwritten on OK alone; any other way of closing
// the dialog leaves it as it was.
BOOL CViewerTransfers::CLink::AskBookmarkComment(CString& comment)
{
    CBookmarkCommentDlg dialog(&m_window);
    dialog.SetComment(comment);
    if (dialog.ShowModal() != wxID_OK)
        return FALSE;
    comment = dialog.m_strComment;
    return TRUE;
}

void CViewerTransfers::CLink::ShowProtocolErrors(ErrorLevel level, const std::vector<WORD>& indices)
{
    // The two lists are filled in step, so one index finds an error's name and its description.
    // They are locals that outlast the modal dialog.
    std::vector<const char*> names;
    std::vector<const char*> descriptions;
    for (const ProtocolErrorText& error : ProtocolErrorsOf(level)) {
        names.push_back(error.name);
        descriptions.push_back(error.description);
    }
    CProtocolErrorListDlg dialog(&m_window);
    // The number offset is the first code of this level's range, while the lists themselves start
    // at zero.
    dialog.m_nNumberOffset = ErrorCodesOf(level).first;
    dialog.SetErrors(indices, names, descriptions);
    dialog.ShowModal();
}

void CViewerTransfers::CLink::ShowMessage(const CString& text)
{
    platform::ShowMessageBox(text);
}
