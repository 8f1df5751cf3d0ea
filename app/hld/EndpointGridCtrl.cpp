/*
 * Extends a wxGrid with row picking by mouse and keyboard, and with checks on edits before they
 * are stored. A plain press in endpoint mode records a start row, motion reselects the block
 * between it and the pointer, and release ends the drag. An edit to a type or size cell passes the
 * owner's guard, then the size check, and a veto at either keeps the old text.
 */
#include "app/hld/EndpointGridCtrl.h"

#include "platform/MessageBox.h"

#include <algorithm>
#include <wx/utils.h>

namespace endpointgrid {

int ParseMaxPacketSize(const CString& text)
{
    const std::string& digits = text.str();
    // Four digits at most keep the value within 9999, so the sum below can't overflow; "0064"
    // gives 64, but "01024" is refused for its length.
    if (digits.empty() || digits.size() > 4)
        return -1;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 1024 ? value : -1;
}

} // namespace endpointgrid

CEndpointGridCtrl::CEndpointGridCtrl(wxWindow* parent, int id, const wxSize& size)
    : wxGrid(parent, id, wxDefaultPosition, size)
{
    Bind(wxEVT_GRID_CELL_CHANGING, &CEndpointGridCtrl::onCellChanging, this);
    Bind(wxEVT_GRID_EDITOR_SHOWN, &CEndpointGridCtrl::onEditorShown, this);
    Bind(wxEVT_KEY_DOWN, &CEndpointGridCtrl::onKeyDown, this);
    // Mouse events go to the inner cell window and don't propagate to the grid, so they are bound
    // there.
    wxWindow* cells = GetGridWindow();
    cells->Bind(wxEVT_LEFT_DOWN, &CEndpointGridCtrl::onLeftDown, this);
    // A press soon after a click on the same row arrives as a double click.
    cells->Bind(wxEVT_LEFT_DCLICK, &CEndpointGridCtrl::onLeftDown, this);
    cells->Bind(wxEVT_MOTION, &CEndpointGridCtrl::onMotion, this);
    cells->Bind(wxEVT_LEFT_UP, &CEndpointGridCtrl::onLeftUp, this);
}

int CEndpointGridCtrl::rowAt(const wxPoint& client) const
{
    // The event position ignores scrolling, so it is converted first; a point below the last row
    // gives a negative result.
    return YToRow(CalcUnscrolledPosition(client).y);
}

void CEndpointGridCtrl::onLeftDown(wxMouseEvent& event)
{
    // A plain press starts picking rows by dragging; Ctrl and Shift add to
    // the rows picked already.
    event.Skip();
    m_pressRow = rowAt(event.GetPosition());
    m_dragRow = m_pressRow;
    m_dragging = m_mode == EndpointMode && m_pressRow >= 0 && !event.ControlDown() && !event.ShiftDown();
}

void CEndpointGridCtrl::onMotion(wxMouseEvent& event)
{
    if (!m_dragging || !event.LeftIsDown()) {
        event.Skip();
        return;
    }
    const int row = rowAt(event.GetPosition());
    // Returning without Skip keeps wxGrid's own drag selection from competing with this one.
    if (row < 0 || row == m_dragRow)
        return;
    m_dragRow = row;
    // Clearing first lets a shrinking drag drop rows; min and max allow dragging upwards, so a
    // press on row 5 moved to row 2 selects 2 to 5.
    ClearSelection();
    SelectBlock(std::min(m_pressRow, row), 0, std::max(m_pressRow, row), GetNumberCols() - 1);
}

void CEndpointGridCtrl::onLeftUp(wxMouseEvent& event)
{
    event.Skip();
    m_dragging = false;
}

void CEndpointGridCtrl::onKeyDown(wxKeyEvent& event)
{
    event.Skip();
    // A key that moves the cell without Shift or Ctrl picks the new cell's
    // row alone, as a click would.
    switch (event.GetKeyCode()) {
    case WXK_UP:
    case WXK_DOWN:
    case WXK_HOME:
    case WXK_END:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
        if (event.ShiftDown() || event.ControlDown())
            return;
        // The grid moves its cursor only after this handler returns, so the row is read later,
        // once it is the new one.
        CallAfter([this] {
            const int row = GetGridCursorRow();
            if (row >= 0 && !IsCellEditControlShown())
                SelectRow(row);
        });
        break;
    default:
        break;
    }
}

std::vector<int> CEndpointGridCtrl::GetSelectedRowsLastFirst() const
{
    const wxArrayInt rows = GetSelectedRows();
    std::vector<int> out;
    // Walks backwards and keeps the first occurrence met: 1, 4, 4, 2 becomes 2, 4, 1. An empty
    // selection skips the loop.
    for (size_t i = rows.size(); i-- > 0;)
        if (std::find(out.begin(), out.end(), rows[i]) == out.end())
            out.push_back(rows[i]);
    return out;
}

void CEndpointGridCtrl::onEditorShown(wxGridEvent& event)
{
    // Ctrl held means the user is picking rows, not editing one.
    if (wxGetKeyState(WXK_CONTROL)) {
        event.Veto();
        return;
    }
    event.Skip();
}

void CEndpointGridCtrl::onCellChanging(wxGridEvent& event)
{
    const int row = event.GetRow();
    const int col = event.GetCol();
    if (m_mode != EndpointMode || (col != kTypeColumn && col != kSizeColumn)) {
        event.Skip();
        return;
    }
    const wxString typed = event.GetString();
    // Unchanged text must not reach the guard, which can remove a script's assignment.
    if (typed == GetCellValue(row, col)) {
        event.Skip();
        return;
    }
    if (m_guard && m_guard(row) == 1) {
        event.Veto();
        return;
    }
    if (col == kSizeColumn && endpointgrid::ParseMaxPacketSize(CString(typed.utf8_str().data())) < 0) {
        platform::ShowMessageBox(endpointgrid::kInvalidMaxPacketSize, endpointgrid::kErrorCaption, MB_OK | MB_ICONSTOP);
        event.Veto();
        return;
    }
    event.Skip();
}
