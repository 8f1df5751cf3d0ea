/*
 * Shows a tree as rows of equal height under a column header, with selection, cell editing, check
 * boxes and dragging of rows. A body window below the header passes painting and mouse events to
 * the control, which keeps the keyboard. Window positions are turned into content coordinates,
 * where row i starts at i times the row height, before rows are found or painted. The selection
 * and the drag state are row indices, so changes to the rows go through ChangeRows or RefreshRows,
 * which look the selected record up again and reset the scroll range.
 */
#include "app/controls/TreeListCtrl.h"

#include "app/controls/InPlaceEdits.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/headerctrl.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/utils.h>

namespace {

const wxColour kLineColour(0xC0, 0xC0, 0xC0);
const wxColour kBoxColour(0xC6, 0xC6, 0xC6);
constexpr int kDragTimerMs = 300;
using treelist::kCheckBoxWidth;

// The header: its columns are the control's.
class CTreeListHeader : public wxHeaderCtrl
{
public:
    // Reordering by the user is switched off because the body paints and finds columns by their
    // place in the vector.
    CTreeListHeader(wxWindow* parent, const std::vector<wxHeaderColumnSimple>& columns)
        : wxHeaderCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHD_DEFAULT_STYLE & ~wxHD_ALLOW_REORDER),
          m_columns(columns)
    {
    }

protected:
    const wxHeaderColumn& GetColumn(unsigned int idx) const override { return m_columns[idx]; }

private:
    // A reference, not a copy: the control changes the vector first, then calls SetColumnCount or
    // UpdateColumn so that the header reads it again.
    const std::vector<wxHeaderColumnSimple>& m_columns;
};

} // namespace

// The window the rows are drawn in; it scrolls, the header follows it
// sideways. The keyboard stays with the control.
class CTreeListBody : public wxWindow
{
public:
    CTreeListBody(CTreeListCtrl* owner, wxHeaderCtrl* header)
        : wxWindow(owner, owner->GetId(), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
          m_owner(owner), m_header(header)
    {
        // wxAutoBufferedPaintDC needs this style. Nothing else erases the background, so PaintRows
        // has to fill the update area.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            // The origin moves with the scroll position, so PaintRows works in content coordinates
            // and needs the update box in them too. Scrolled down by 60, a box at y 10 becomes 70.
            m_owner->DoPrepareDC(dc);
            wxRect update = GetUpdateRegion().GetBox();
            update.SetPosition(m_owner->CalcUnscrolledPosition(update.GetPosition()));
            m_owner->PaintRows(dc, update);
        });
        Bind(wxEVT_LEFT_DOWN, &CTreeListCtrl::OnBodyMouse, m_owner);
        Bind(wxEVT_LEFT_UP, &CTreeListCtrl::OnBodyMouse, m_owner);
        Bind(wxEVT_LEFT_DCLICK, &CTreeListCtrl::OnBodyMouse, m_owner);
        Bind(wxEVT_MOTION, &CTreeListCtrl::OnBodyMouse, m_owner);
        Bind(wxEVT_RIGHT_DOWN, &CTreeListCtrl::OnBodyMouse, m_owner);
        Bind(wxEVT_MIDDLE_DOWN, &CTreeListCtrl::OnBodyMouse, m_owner);
        // wxWidgets requires a window that captures the mouse to handle losing it. A drag ends
        // without a move, and a press not yet a drag is forgotten.
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_owner->EndDrag(false); });
        Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_owner->SetFocus(); });
    }

    bool AcceptsFocus() const override { return false; }

    // Only sideways movement is passed on, so the header stays at the top while its columns keep
    // above their cells.
    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override
    {
        wxWindow::ScrollWindow(dx, dy, rect);
        if (dx)
            m_header->ScrollWindow(dx, 0);
    }

private:
    CTreeListCtrl* m_owner;
    wxHeaderCtrl* m_header;
};

CTreeListCtrl::CTreeListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxScrolled<wxWindow>(parent, id, pos, size, wxHSCROLL | wxVSCROLL | wxBORDER_THEME)
{
    m_header = new CTreeListHeader(this, m_columns);
    m_body = new CTreeListBody(this, m_header);
    // Scrolling then acts on the body alone; otherwise the header would scroll away with the rows.
    SetTargetWindow(m_body);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));

    wxClientDC dc(this);
    dc.SetFont(GetFont());
    int width = 0, height = 0, descent = 0, leading = 0;
    dc.GetTextExtent("Ag", &width, &height, &descent, &leading);
    m_nRowHeight = treelist::RowHeight(height, leading, m_nImageHeight);

    m_header->Bind(wxEVT_HEADER_RESIZING, [this](wxHeaderCtrlEvent& e) {
        SetColumnWidth(e.GetColumn(), e.GetWidth());
    });
    m_header->Bind(wxEVT_HEADER_END_RESIZE, [this](wxHeaderCtrlEvent& e) {
        SetColumnWidth(e.GetColumn(), e.GetWidth());
    });
    Bind(wxEVT_SIZE, &CTreeListCtrl::OnSize, this);
    Bind(wxEVT_KEY_DOWN, &CTreeListCtrl::OnKeyDown, this);
    Bind(EVT_LIST_END_LABEL_EDIT, &CTreeListCtrl::OnEndEdit, this);
    m_dragTimer.Bind(wxEVT_TIMER, &CTreeListCtrl::OnDragTimer, this);
    UpdateGeometry();
}

CTreeListCtrl::~CTreeListCtrl()
{
    // An edit still open ends without storing into a control that goes.
    Unbind(EVT_LIST_END_LABEL_EDIT, &CTreeListCtrl::OnEndEdit, this);
    // The timer calls back into this object, and wxWidgets expects a window to release the mouse
    // before it is destroyed.
    m_dragTimer.Stop();
    if (m_body && m_body->HasCapture())
        m_body->ReleaseMouse();
}

// --- columns and rows ------------------------------------------------------------------------

long CTreeListCtrl::AppendColumn(const wxString& heading, wxListColumnFormat format, int width)
{
    const wxAlignment align = format == wxLIST_FORMAT_RIGHT    ? wxALIGN_RIGHT
                              : format == wxLIST_FORMAT_CENTRE ? wxALIGN_CENTRE
                                                               : wxALIGN_LEFT;
    // A negative width becomes 80 pixels. The column is stored before SetColumnCount, because the
    // header may ask for it as soon as it knows the count.
    m_columns.emplace_back(heading, width < 0 ? 80 : width, align, wxCOL_RESIZABLE);
    m_header->SetColumnCount(unsigned(m_columns.size()));
    UpdateGeometry();
    return long(m_columns.size()) - 1;
}

int CTreeListCtrl::GetColumnWidth(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[size_t(column)].GetWidth() : 0;
}

bool CTreeListCtrl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetColumnCount())
        return false;
    m_columns[size_t(column)].SetWidth(std::max(0, width));
    m_header->UpdateColumn(unsigned(column));
    UpdateGeometry();
    m_body->Refresh();
    return true;
}

std::vector<int> CTreeListCtrl::ColumnWidths() const
{
    std::vector<int> widths;
    for (const auto& column : m_columns)
        widths.push_back(column.GetWidth());
    return widths;
}

int CTreeListCtrl::TotalWidth() const
{
    int total = 0;
    for (const auto& column : m_columns)
        total += column.GetWidth();
    return total;
}

void CTreeListCtrl::SetRowImages(wxImageList* images)
{
    // A null or empty list is stored too, but leaves the image size and the row height as they
    // were.
    m_rowImages = images;
    if (images && images->GetImageCount() > 0) {
        images->GetSize(0, m_nImageWidth, m_nImageHeight);
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        int width = 0, height = 0, descent = 0, leading = 0;
        dc.GetTextExtent("Ag", &width, &height, &descent, &leading);
        m_nRowHeight = treelist::RowHeight(height, leading, m_nImageHeight);
        UpdateGeometry();
    }
}

STreeListRow* CTreeListCtrl::AddRow(STreeListRow* parent, std::unique_ptr<STreeListRow> row)
{
    STreeListRow* added = m_rows.Add(parent, std::move(row));
    RefreshRows();
    return added;
}

void CTreeListCtrl::DeleteAllRows()
{
    m_rows.Clear();
    m_nSelected = -1;
    RefreshRows();
}

void CTreeListCtrl::RefreshRows()
{
    ChangeRows([this] { m_rows.Rebuild(); });
}

// Runs a change of the rows, then brings selection, scroll range and display in line. The change
// may shift indices, so the selected record is remembered by pointer: with two rows inserted above
// it, row 5 ends as row 7. A record no longer listed gives a negative index, meaning no selection.
// Code that destroys records has to clear m_nSelected before it gets here, as DeleteRow does.
void CTreeListCtrl::ChangeRows(const std::function<void()>& change)
{
    // The selection stays with its record.
    const STreeListRow* selected = m_rows.At(m_nSelected);
    change();
    m_nSelected = m_rows.IndexOf(selected);
    UpdateGeometry();
    m_body->Refresh();
}

wxString CTreeListCtrl::GetItemText(long row, int column) const
{
    const STreeListRow* data = m_rows.At(row);
    if (!data)
        return wxString();
    return column == 0 ? data->text : data->GetColumnText(column - 1);
}

bool CTreeListCtrl::SetItem(long row, int column, const wxString& text)
{
    STreeListRow* data = m_rows.At(row);
    if (!data || column < 0)
        return false;
    if (column == 0)
        data->text = text;
    else
        data->SetColumnText(column - 1, text);
    // Text changes neither the row height nor the number of rows, so repainting this row is
    // enough.
    RefreshRow(row);
    return true;
}

void CTreeListCtrl::SelectRow(long index)
{
    const long old = m_nSelected;
    m_nSelected = m_rows.At(index) ? index : -1;
    RefreshRow(old);
    RefreshRow(m_nSelected);
}

// Sets the state without calling the expand and collapse hooks; ToggleExpand is the path that
// does. A null row, a childless one or one already in the wanted state is left alone.
void CTreeListCtrl::Expand(STreeListRow* row, bool expand)
{
    if (!row || !row->HasChildren() || row->expanded == expand)
        return;
    ChangeRows([&] {
        if (expand)
            m_rows.Expand(row);
        else
            m_rows.Collapse(row);
    });
}

long CTreeListCtrl::ExpandAll(STreeListRow* row)
{
    long last = -1;
    ChangeRows([&] { last = m_rows.ExpandAll(row); });
    return last;
}

void CTreeListCtrl::DeleteRow(STreeListRow* row)
{
    if (m_rows.IndexOf(row) < 0)
        return;
    // The selection is dropped first, since RefreshRows would look up an index that no longer fits
    // the list. Delete names the row to select next; a negative result selects nothing.
    m_nSelected = -1;
    const long select = m_rows.Delete(row);
    RefreshRows();
    if (select >= 0) {
        SelectRow(select);
        EnsureVisible(select);
    }
}

void CTreeListCtrl::EnableCheckBoxes(bool enable)
{
    m_bCheckBoxes = enable;
    m_body->Refresh();
}

void CTreeListCtrl::SetCurrentColumn(int column)
{
    // With 4 columns, 9 becomes 3. With no columns the upper bound is -1, and the outer max still
    // gives 0.
    m_nCurrentColumn = std::max(0, std::min(column, GetColumnCount() - 1));
    RefreshRow(m_nSelected);
}

// --- geometry --------------------------------------------------------------------------------

wxSize CTreeListCtrl::GetSizeAvailableForScrollTarget(const wxSize& size)
{
    // wxScrolled works out its scroll range from this area, and the rows only have the space below
    // the header.
    return wxSize(size.x, std::max(0, size.y - m_header->GetBestSize().y));
}

void CTreeListCtrl::OnSize(wxSizeEvent& event)
{
    event.Skip();
    const wxSize client = GetClientSize();
    const int headerHeight = m_header->GetBestSize().y;
    m_header->SetSize(0, 0, client.x, headerHeight);
    m_body->SetSize(0, headerHeight, client.x, std::max(0, client.y - headerHeight));
    UpdateGeometry();
}

// One vertical scroll unit is one row, so the y of the view start is the index of the first row in
// view, which EnsureVisible and OnDragTimer rely on. Horizontal units are rounded up: with a unit
// of 10, a width of 205 needs 21. The old view start is passed back in to keep the scroll
// position.
void CTreeListCtrl::UpdateGeometry()
{
    if (!m_body)
        return;
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    const int width = TotalWidth();
    const int height = int(m_rows.GetCount()) * m_nRowHeight;
    SetScrollbars(kScrollUnitX, m_nRowHeight, (width + kScrollUnitX - 1) / kScrollUnitX,
                  (height + m_nRowHeight - 1) / m_nRowHeight, x, y, true);
}

// In content coordinates: with rows 20 high, row 3 starts at y 60. It is at least as wide as the
// window, so a repaint also covers the space right of the last column.
wxRect CTreeListCtrl::RowRect(long index) const
{
    return wxRect(0, int(index) * m_nRowHeight, std::max(TotalWidth(), m_body->GetClientSize().x), m_nRowHeight);
}

wxRect CTreeListCtrl::ToRowsWindow(const wxRect& rect) const
{
    return wxRect(rect.GetPosition() - m_body->GetPosition(), rect.GetSize());
}

// The result is in the control's coordinates and depends on the scroll position. With columns of
// 100 and 60, rows 20 high, a header of 24 and a scroll of 40 down, row 3, column 1 lies at x 100,
// y 60 - 40 + 24 = 44.
bool CTreeListCtrl::GetSubItemRect(long row, long column, wxRect& rect) const
{
    if (!m_rows.At(row) || column < 0 || column >= GetColumnCount())
        return false;
    int left = 0;
    for (long c = 0; c < column; ++c)
        left += m_columns[size_t(c)].GetWidth();
    const wxPoint position = CalcScrolledPosition(wxPoint(left, int(row) * m_nRowHeight)) + m_body->GetPosition();
    rect = wxRect(position, wxSize(m_columns[size_t(column)].GetWidth(), m_nRowHeight));
    return true;
}

long CTreeListCtrl::RowAtContent(const wxPoint& content, int* column) const
{
    // Integer division rounds toward zero, so without the sign test y -5 would count as row 0. The
    // column is reported even where there is no row.
    const long row = content.y >= 0 ? long(content.y / m_nRowHeight) : -1;
    if (column)
        *column = treelist::ColumnAt(ColumnWidths(), 0, content.x);
    return m_rows.At(row) ? row : -1;
}

long CTreeListCtrl::HitTest(const wxPoint& point, int* column) const
{
    // Without this test a point on the header of a scrolled list would unscroll to a row hidden
    // above the view.
    const wxPoint inBody = point - m_body->GetPosition();
    if (!wxRect(m_body->GetClientSize()).Contains(inBody)) {
        if (column)
            *column = -1;
        return -1;
    }
    return RowAtContent(CalcUnscrolledPosition(inBody), column);
}

bool CTreeListCtrl::EnsureVisible(long row)
{
    if (!m_rows.At(row))
        return false;
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    // Only whole rows count, and at least one. With 10 in view, a row 20 below them scrolls the
    // start to 20 - 10 + 1 = 11, which makes it the last row shown.
    const int rows = std::max(1, m_body->GetClientSize().y / m_nRowHeight);
    if (row < y)
        Scroll(-1, int(row));
    else if (row >= y + rows)
        Scroll(-1, int(row) - rows + 1);
    return true;
}

void CTreeListCtrl::EnsureColumnVisible(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    int left = 0;
    for (int c = 0; c < column; ++c)
        left += m_columns[size_t(c)].GetWidth();
    const int right = left + m_columns[size_t(column)].GetWidth();
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    const int start = x * kScrollUnitX;
    const int width = m_body->GetClientSize().x;
    // A column cut off on the right is scrolled in just far enough, rounded up to a unit. With a
    // unit of 10, a column from 300 to 400 and a window 250 wide, (400 - 250 + 9) / 10 is 15,
    // which shows 150 to 400. The min keeps the left edge in view when the column is wider than
    // the window.
    if (left < start)
        Scroll(left / kScrollUnitX, -1);
    else if (right > start + width)
        Scroll(std::min(left, right - width + kScrollUnitX - 1) / kScrollUnitX, -1);
}

// An index without a record, such as -1 for no selection or no drop target, is ignored, so callers
// need not test it.
void CTreeListCtrl::RefreshRow(long index)
{
    if (!m_rows.At(index))
        return;
    wxRect rect = RowRect(index);
    rect.SetPosition(CalcScrolledPosition(rect.GetPosition()));
    m_body->RefreshRect(rect);
}

// --- painting --------------------------------------------------------------------------------

void CTreeListCtrl::PaintRows(wxDC& dc, const wxRect& update)
{
    dc.SetFont(GetFont());
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    dc.SetBackground(wxBrush(window));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(window));
    dc.DrawRectangle(update);
    // Only rows touched by the update area are painted. With rows 20 high, an area at y 45 of
    // height 30 gives rows 45 / 20 = 2 to 75 / 20 = 3.
    const long first = std::max(0L, long(update.y / m_nRowHeight));
    const long last = std::min(m_rows.GetCount() - 1, long((update.y + update.height) / m_nRowHeight));
    for (long i = first; i <= last; ++i)
        PaintRow(dc, i, RowRect(i));
    if (m_bDragging && m_dragImage.IsOk())
        dc.DrawBitmap(m_dragImage, m_dragPoint, true);
}

void CTreeListCtrl::PaintRow(wxDC& dc, long index, const wxRect& rect)
{
    STreeListRow* row = m_rows.At(index);
    if (!row || m_columns.empty())
        return;
    const bool selected = index == m_nSelected || index == m_nDropTarget;
    const wxColour back = wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_WINDOW);
    const wxColour fore = wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_WINDOWTEXT);
    const int W = m_nImageWidth, H = m_nImageHeight;
    const int firstRight = rect.x + m_columns[0].GetWidth();
    const int level = row->level;
    const auto extent = [&dc](const wxString& text) { return dc.GetTextExtent(text).x; };
    const auto fill = [&dc](const wxRect& r, const wxColour& colour) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(colour));
        dc.DrawRectangle(r);
    };
    const auto focus = [&](const wxRect& r) {
        fill(r, GetFocusCellColor());
        wxRendererNative::Get().DrawFocusRect(m_body, dc, r);
    };
    const auto drawText = [&](const wxString& text, const wxRect& r, int align) {
        dc.SetTextForeground(fore);
        dc.DrawLabel(text, r, align | wxALIGN_CENTRE_VERTICAL);
    };

    // wxDC intersects a new clipping region with the one in force, so each is destroyed before the
    // next cell sets its own.
    dc.SetClippingRegion(wxRect(rect.x, rect.y, m_columns[0].GetWidth(), rect.height));
    // The item image, then the tree lines and the expand box.
    const int image = GetRowImage(*row);
    const int imageLeft = treelist::ImageLeft(rect, level, W);
    if (m_rowImages && image >= 0 && image < m_rowImages->GetImageCount() && imageLeft < firstRight)
        m_rowImages->Draw(image, dc, imageLeft, treelist::ImageTop(rect, H), wxIMAGELIST_DRAW_TRANSPARENT);
    dc.SetPen(wxPen(kLineColour));
    for (const treelist::SLine& line : treelist::TreeLines(*row, rect, W, H, firstRight))
        dc.DrawLine(line.from, line.to);
    if (row->HasChildren() && (level > 0 || image < 0 || !m_rowImages)) {
        const wxRect box = treelist::ExpandBox(rect, level, W, H);
        dc.SetPen(wxPen(kBoxColour));
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(box);
        // DrawLine leaves out its end point, so cx - 2 to cx + 3 is five pixels centred on cx. The
        // upright stroke makes a plus of the minus while the row is collapsed.
        const int cx = box.x + 5, cy = box.y + box.height / 2;
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(cx - 2, cy, cx + 3, cy);
        if (!row->expanded)
            dc.DrawLine(cx, cy - 2, cx, cy + 3);
    }
    if (row->expanded && !row->children.empty()) {
        // Down from the item to its first child's connector.
        const int x = W * (level + 1) - W / 2 + rect.x;
        dc.SetPen(wxPen(kBoxColour));
        dc.DrawLine(x, treelist::ImageTop(rect, H) + H, x, rect.y + rect.height);
    }

    // The first column's label: check box, then the text.
    wxRect label(treelist::LabelLeft(rect, level, W), rect.y, 0, rect.height);
    label.width = std::max(0, firstRight - label.x);
    if (m_bCheckBoxes && label.width > kCheckBoxWidth) {
        const wxRect check(label.x, rect.y + (rect.height - kCheckBoxWidth) / 2, kCheckBoxWidth, kCheckBoxWidth);
        wxRendererNative::Get().DrawCheckBox(m_body, dc, check, row->checked ? int(wxCONTROL_CHECKED) : 0);
        label.x += kCheckBoxWidth + 2;
        label.width -= kCheckBoxWidth + 2;
    }
    // Later fills cover earlier ones: the selection or window colour, then the record's own
    // colour, then the focus colour. During a drag no cell is drawn with focus.
    fill(label, back);
    if (row->itemColour.IsOk())
        fill(label, row->itemColour);
    if (index == m_nSelected && m_nCurrentColumn == 0 && !m_bDragging)
        focus(label);
    wxRect textRect = label;
    textRect.x += 2;
    textRect.width = std::max(0, textRect.width - 2);
    drawText(treelist::MakeShortString(row->text, label.width, 2, extent), textRect, wxALIGN_LEFT);
    dc.DestroyClippingRegion();

    // The further columns.
    int left = firstRight;
    for (int c = 1; c < GetColumnCount(); ++c) {
        const wxHeaderColumnSimple& column = m_columns[size_t(c)];
        const wxRect cell(left, rect.y, column.GetWidth(), rect.height);
        left += column.GetWidth();
        dc.SetClippingRegion(cell);
        fill(cell, back);
        // The record counts the further columns from 0, so column 1 is key 0.
        const int sub = c - 1;
        if (const auto colour = row->cellColours.find(sub); colour != row->cellColours.end() && colour->second.IsOk())
            fill(cell, colour->second);
        if (index == m_nSelected && c == m_nCurrentColumn && !m_bDragging)
            focus(wxRect(cell.x + 6, cell.y, std::max(0, cell.width - 6), cell.height));
        wxRect text = cell;
        if (const auto cellImage = row->cellImages.find(sub); cellImage != row->cellImages.end() && m_cellImages) {
            m_cellImages->Draw(cellImage->second, dc, cell.x, treelist::ImageTop(cell, H), wxIMAGELIST_DRAW_TRANSPARENT);
            text.x += W + 2;
            text.width -= W + 2;
        }
        const bool choice = [&] {
            const auto kind = row->choiceFlags.find(sub);
            return kind != row->choiceFlags.end() && kind->second == 1;
        }();
        // A cell flagged 1 has a drop button at its right, and the text gives way to it. A cell
        // 100 wide with a button of 17 and no image leaves 100 - 4 - 17 = 79.
        const int arrow = choice ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_body) : 0;
        text.x += 2;
        text.width = std::max(0, text.width - 4 - arrow);
        const wxString full = row->GetColumnText(sub);
        const wxString shown = treelist::MakeShortString(full, text.width, 2, extent);
        // Shortened text stays left-aligned so that its start is seen; the column's alignment
        // applies only when the text is shown whole.
        int align = wxALIGN_LEFT;
        if (shown == full && column.GetAlignment() == wxALIGN_RIGHT)
            align = wxALIGN_RIGHT;
        else if (shown == full && column.GetAlignment() == wxALIGN_CENTRE)
            align = wxALIGN_CENTRE_HORIZONTAL;
        drawText(shown, text, align);
        if (choice)
            wxRendererNative::Get().DrawComboBoxDropButton(m_body, dc,
                                                           wxRect(cell.x + cell.width - arrow, cell.y, arrow, cell.height));
        dc.DestroyClippingRegion();
    }
}

// --- hooks -----------------------------------------------------------------------------------

std::unique_ptr<STreeListRow> CTreeListCtrl::CopyRowData(const STreeListRow& row) const
{
    auto copy = std::make_unique<STreeListRow>();
    copy->text = row.text;
    copy->columnTexts = row.columnTexts;
    copy->image = row.image;
    copy->checked = row.checked;
    copy->itemColour = row.itemColour;
    copy->columnValues = row.columnValues;
    copy->cellColours = row.cellColours;
    copy->cellImages = row.cellImages;
    copy->childrenMark = row.childrenMark;
    copy->expanded = row.expanded;
    copy->level = row.level;
    return copy;
}

int CTreeListCtrl::GetRowImage(const STreeListRow& row) const
{
    return row.image;
}

void CTreeListCtrl::SetItemText(long row, int column, const wxString& text)
{
    SetItem(row, column, text);
}

void CTreeListCtrl::OnCellClick(long row, int column)
{
    EditSubItem(row, column);
}

// FALSE lets F2 or Enter go on to open the edit of the current cell; TRUE stops that.
BOOL CTreeListCtrl::OnCellKey()
{
    return FALSE;
}

wxWindow* CTreeListCtrl::EditSubItem(long row, int column)
{
    STreeListRow* data = m_rows.At(row);
    if (!data || column < 0 || column >= GetColumnCount())
        return nullptr;
    // Scrolling comes before the rectangle is taken, because GetSubItemRect depends on the scroll
    // position.
    EnsureVisible(row);
    EnsureColumnVisible(column);
    wxRect cell;
    GetSubItemRect(row, column, cell);
    cell = ToRowsWindow(cell);
    if (column == 0) {
        // The edit covers only the label and leaves the indentation and check box in view. A label
        // starting 50 into a column 120 wide gets an edit of 70.
        const int labelLeft = treelist::LabelLeft(wxRect(cell.x, cell.y, 0, 0), data->level, m_nImageWidth) +
                              (m_bCheckBoxes ? kCheckBoxWidth + 2 : 0);
        cell.width -= labelLeft - cell.x;
        cell.x = labelLeft;
    } else if (data->cellImages.count(column - 1) && m_cellImages) {
        cell.x += m_nImageWidth;
        cell.width -= m_nImageWidth;
    }
    // Cut at the window's right edge, but at least 10 pixels wide so that a narrow column still
    // gets an edit.
    cell.width = std::max(10, std::min(cell.width, m_body->GetClientSize().x - cell.x));
    auto* edit = new CCellEdit(m_body, column == 0 ? kLabelEditId : kCellEditId, cell, int(row), column,
                               platform::wx::FromWx(GetItemText(row, column)).c_str());
    if (column > 0) {
        const wxAlignment align = m_columns[size_t(column)].GetAlignment();
        if (align != wxALIGN_LEFT)
            edit->SetWindowStyleFlag(edit->GetWindowStyleFlag() |
                                     (align == wxALIGN_RIGHT ? long(wxTE_RIGHT) : long(wxTE_CENTRE)));
    }
    return edit;
}

void CTreeListCtrl::OnEndEdit(CCellEditEvent& event)
{
    if (event.m_bHasText)
        SetItemText(event.m_nRow, event.m_nColumn, platform::wx::ToWx(event.m_strText));
}

// Draws the image at the left without indentation, then the text. Without a row, a column or any
// width in the first column the bitmap is invalid, and StartDrag gives up the drag.
wxBitmap CTreeListCtrl::CreateDragImage(long index)
{
    STreeListRow* row = m_rows.At(index);
    if (!row || m_columns.empty() || m_columns[0].GetWidth() <= 0)
        return wxBitmap();
    wxBitmap bitmap(m_columns[0].GetWidth(), m_nRowHeight);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    dc.SetFont(GetFont());
    const int image = GetRowImage(*row);
    if (m_rowImages && image >= 0 && image < m_rowImages->GetImageCount())
        m_rowImages->Draw(image, dc, 0, 0, wxIMAGELIST_DRAW_TRANSPARENT);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    dc.DrawText(row->text, m_nImageWidth + 4, 0);
    // The bitmap has to leave the memory DC before it can be drawn into another one.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// --- mouse -----------------------------------------------------------------------------------

void CTreeListCtrl::ToggleExpand(STreeListRow* row, long index)
{
    if (!row || !row->HasChildren())
        return;
    // The first hook of each pair can refuse, and is asked before anything changes; the second
    // runs once the rows have changed.
    if (!row->expanded) {
        if (!OnItemExpanding(row, index))
            return;
        long last = -1;
        ChangeRows([&] { last = m_rows.Expand(row); });
        OnItemExpanded(row, index);
        // The row itself comes second, so that it stays in view when it and its newly shown rows
        // do not all fit.
        EnsureVisible(last);
        EnsureVisible(index);
    } else {
        if (!OnCollapsing(row))
            return;
        ChangeRows([&] { m_rows.Collapse(row); });
        OnItemCollapsed(row);
    }
}

// True means the check box or expand box has used up the click; false lets the caller go on with
// the selected cell.
bool CTreeListCtrl::ClickLogic(const wxPoint& content)
{
    const long index = RowAtContent(content, nullptr);
    STreeListRow* row = m_rows.At(index);
    if (!row || m_columns.empty())
        return false;
    switch (treelist::HitZone(*row, RowRect(index), content, m_nImageWidth, m_nImageHeight, m_columns[0].GetWidth(),
                              m_bCheckBoxes)) {
    case treelist::EHit::CheckBox:
        // The click is used up: it edits nothing.
        row->checked = !row->checked;
        RefreshRow(index);
        return true;
    case treelist::EHit::ExpandBox:
        ToggleExpand(row, index);
        return true;
    case treelist::EHit::Cell:
        break;
    }
    return false;
}

void CTreeListCtrl::OnBodyMouse(wxMouseEvent& event)
{
    const wxPoint content = CalcUnscrolledPosition(event.GetPosition());
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN) {
        SetFocus();
        int column = -1;
        const long row = RowAtContent(content, &column);
        if (!OnLButtonDownAllowed(row, column))
            return;
        m_bPressed = false;
        // ClickLogic goes first, so a click on a check box or expand box neither moves the
        // selection nor begins a drag.
        if (ClickLogic(content) || row < 0)
            return;
        if (column >= 0) {
            SetCurrentColumn(column);
            EnsureColumnVisible(column);
        }
        SelectRow(row);
        // The press is kept until a release makes it a cell click or movement makes it a drag. The
        // capture keeps those events coming when the mouse leaves the window.
        m_nPressRow = row;
        m_nPressColumn = column;
        m_pressPoint = content;
        m_bPressed = true;
        if (!m_body->HasCapture())
            m_body->CaptureMouse();
    } else if (type == wxEVT_LEFT_DCLICK) {
        SetFocus();
        if (ClickLogic(content))
            return;
        ToggleExpand(m_rows.At(m_nSelected), m_nSelected);
    } else if (type == wxEVT_MOTION) {
        if (m_bPressed && !m_bDragging && event.LeftIsDown()) {
            // A shift of 4 pixels in either direction is still a click; 5 makes it a drag.
            const wxPoint moved = content - m_pressPoint;
            if (std::abs(moved.x) > 4 || std::abs(moved.y) > 4)
                StartDrag(m_nPressRow, content);
        }
        if (!m_bDragging)
            return;
        // Each movement restarts the wait, so the timer fires only after the mouse has rested for
        // the whole pause.
        m_dragTimer.Stop();
        if (!m_body->HasCapture() || event.RightIsDown() || event.MiddleIsDown() || wxGetKeyState(WXK_ESCAPE)) {
            EndDrag(false);
            return;
        }
        m_dragPoint = content;
        const long target = RowAtContent(content, nullptr);
        if (target != m_nDropTarget) {
            RefreshRow(m_nDropTarget);
            m_nDropTarget = target;
        }
        m_body->Refresh();
        // The edge zones belong to the window, so the position within it is used, not the
        // content's. With images 16 high and a window of 200 they are y below 16 and y above 184.
        const int y = event.GetPosition().y;
        STreeListRow* over = m_rows.At(target);
        if (y < m_nImageHeight || y > m_body->GetClientSize().y - m_nImageHeight ||
            (over && over->HasChildren() && !over->expanded))
            m_dragTimer.StartOnce(kDragTimerMs);
    } else if (type == wxEVT_LEFT_UP) {
        if (m_bDragging) {
            EndDrag(true);
            return;
        }
        if (m_body->HasCapture())
            m_body->ReleaseMouse();
        if (!m_bPressed)
            return;
        m_bPressed = false;
        const long row = m_nPressRow;
        const int column = m_nPressColumn;
        // CallAfter lets this mouse event finish before the click is handled. A press that hit no
        // column has selected its row but brings no click.
        if (m_rows.At(row) && column >= 0)
            CallAfter([this, row, column] { OnCellClick(row, column); });
    } else if (type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN) {
        if (m_bDragging)
            EndDrag(false);
        else
            event.Skip();
    }
}

void CTreeListCtrl::StartDrag(long index, const wxPoint& content)
{
    // The release that follows must not count as a click, even if the drag cannot start.
    m_bPressed = false;
    m_dragImage = CreateDragImage(index);
    if (!m_dragImage.IsOk()) {
        if (m_body->HasCapture())
            m_body->ReleaseMouse();
        return;
    }
    m_nDragSource = index;
    m_nDropTarget = -1;
    m_dragPoint = content;
    m_bDragging = true;
    if (!m_body->HasCapture())
        m_body->CaptureMouse();
    m_body->Refresh();
}

void CTreeListCtrl::EndDrag(bool drop)
{
    m_bPressed = false;
    if (!m_bDragging)
        return;
    m_dragTimer.Stop();
    // Cleared before the mouse is released, so that a nested call from a capture event finds no
    // drag and returns.
    m_bDragging = false;
    m_dragImage = wxBitmap();
    if (m_body->HasCapture())
        m_body->ReleaseMouse();
    STreeListRow* source = m_rows.At(m_nDragSource);
    STreeListRow* target = m_rows.At(m_nDropTarget);
    m_nDragSource = -1;
    m_nDropTarget = -1;
    if (drop && CTreeListRows::CanMove(source, target)) {
        wxBusyCursor wait;
        // The move changes which record an index stands for. Afterwards the target is selected,
        // not the row that was moved.
        m_nSelected = -1;
        m_rows.Move(source, target, [this](const STreeListRow& from) { return CopyRowData(from); });
        RefreshRows();
        SelectRow(m_rows.IndexOf(target));
    }
    m_body->Refresh();
}

void CTreeListCtrl::OnDragTimer(wxTimerEvent&)
{
    if (!m_bDragging)
        return;
    if (!m_body->HasCapture()) {
        EndDrag(false);
        return;
    }
    const wxPoint mouse = m_body->ScreenToClient(wxGetMousePosition());
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    if (mouse.y < m_nImageHeight || mouse.y > m_body->GetClientSize().y - m_nImageHeight) {
        // At the top y - 1 is -1, which Scroll takes as no change. At either end the view start
        // stays the same, and the timer is then not started again.
        const int line = mouse.y < m_nImageHeight ? y - 1 : y + 1;
        Scroll(-1, line);
        int nx = 0, ny = 0;
        GetViewStart(&nx, &ny);
        if (ny != y) {
            // The mouse rests while the content moves beneath it, so the picture's content
            // position has to be worked out again.
            m_dragPoint = CalcUnscrolledPosition(mouse);
            m_body->Refresh();
            m_dragTimer.StartOnce(kDragTimerMs);
        }
        return;
    }
    STreeListRow* target = m_rows.At(m_nDropTarget);
    STreeListRow* source = m_rows.At(m_nDragSource);
    if (target && source && target->HasChildren() && !target->expanded && OnItemExpanding(target, m_nDropTarget)) {
        long last = -1;
        ChangeRows([&] { last = m_rows.Expand(target); });
        OnItemExpanded(target, m_nDropTarget);
        // The rows that appear push down those after the target, so the source is found again by
        // its record; the target keeps its own index.
        m_nDragSource = m_rows.IndexOf(source);
        EnsureVisible(last);
        m_body->Refresh();
    }
}

// --- keyboard --------------------------------------------------------------------------------

void CTreeListCtrl::MoveSelection(long index)
{
    if (m_rows.GetCount() == 0)
        return;
    // Callers may pass any index: a page up of 9 from row 2 gives -7 and lands on row 0.
    index = std::max(0L, std::min(index, m_rows.GetCount() - 1));
    SelectRow(index);
    EnsureVisible(index);
}

void CTreeListCtrl::OnKeyDown(wxKeyEvent& event)
{
    const long index = m_nSelected;
    STreeListRow* row = m_rows.At(index);
    // One row less than fits, so that a row of the old view stays in sight: 200 pixels with rows
    // 20 high give 9.
    const int page = std::max(1, m_body->GetClientSize().y / m_nRowHeight - 1);
    switch (event.GetKeyCode()) {
    case WXK_ESCAPE:
        if (m_bDragging)
            EndDrag(false);
        else
            event.Skip();
        return;
    case WXK_LEFT:
        if (m_nCurrentColumn == 0 && IsExpanded(row)) {
            ToggleExpand(row, index);
        } else if (m_nCurrentColumn > 0) {
            SetCurrentColumn(m_nCurrentColumn - 1);
            EnsureColumnVisible(m_nCurrentColumn);
        }
        return;
    case WXK_RIGHT:
        // In the first column one press opens a collapsed row, and the next press moves on to
        // column 1.
        if (m_nCurrentColumn == 0 && HasChildren(row) && !IsExpanded(row)) {
            ToggleExpand(row, index);
        } else if (m_nCurrentColumn < GetColumnCount() - 1) {
            SetCurrentColumn(m_nCurrentColumn + 1);
            EnsureColumnVisible(m_nCurrentColumn);
        }
        return;
    case WXK_UP:
        // Without a selection index is -1. Up and Page Down then go to row 0 by this test, while
        // Down gets there through -1 + 1.
        MoveSelection(index < 0 ? 0 : index - 1);
        return;
    case WXK_DOWN:
        MoveSelection(index + 1);
        return;
    case WXK_PAGEUP:
        MoveSelection(index - page);
        return;
    case WXK_PAGEDOWN:
        MoveSelection(index < 0 ? 0 : index + page);
        return;
    case WXK_HOME:
        MoveSelection(0);
        return;
    case WXK_END:
        MoveSelection(m_rows.GetCount() - 1);
        return;
    case WXK_F2:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (!OnCellKey() && row)
            EditSubItem(index, m_nCurrentColumn);
        return;
    case WXK_SPACE:
        if (m_bCheckBoxes && row) {
            row->checked = !row->checked;
            RefreshRow(index);
        }
        return;
    case WXK_DELETE:
        // The hook decides first; after DeleteRow the row pointer must not be used again.
        if (row && OnDeleteItem(row, index))
            DeleteRow(row);
        return;
    case WXK_MULTIPLY:
    case WXK_NUMPAD_MULTIPLY:
        if (row && OnVkMultiply(row, index)) {
            wxBusyCursor wait;
            EnsureVisible(ExpandAll(row));
        }
        return;
    case WXK_ADD:
    case WXK_NUMPAD_ADD:
        // Unlike ToggleExpand this does not collapse, and both OnVkAdd and OnItemExpanding have to
        // agree.
        if (row && OnVkAdd(row, index)) {
            wxBusyCursor wait;
            if (row->HasChildren() && !row->expanded && OnItemExpanding(row, index)) {
                long last = -1;
                ChangeRows([&] { last = m_rows.Expand(row); });
                OnItemExpanded(row, index);
                EnsureVisible(last);
            }
        }
        return;
    case WXK_SUBTRACT:
    case WXK_NUMPAD_SUBTRACT:
        // Only OnVkSubtract is asked, since Expand calls neither OnCollapsing nor OnItemCollapsed.
        if (row && OnVkSubtract(row, index)) {
            wxBusyCursor wait;
            Expand(row, false);
        }
        return;
    default:
        event.Skip();
    }
}
