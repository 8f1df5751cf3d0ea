/*
 * Stacks one or two panes in a wxSplitterWindow and lets a row be hidden and brought back at its
 * former height. CSplitterRows does the bookkeeping: which actual rows are shown, in what logical
 * order, and their sizes. CSplitterWndEx holds the pane windows by actual row, and renumber()
 * brings the splitter into line after each change. CreateStatic must succeed before CreateView can
 * add a pane, since it sizes the pane list.
 */
#include "app/controls/SplitterWndEx.h"

#include <algorithm>
#include <iterator>

// --- the rows' bookkeeping -------------------------------------------------------------------

CSplitterRows::CSplitterRows(int rows, int columns)
    : m_maxRows(std::max(rows, 1)), m_maxColumns(std::max(columns, 1)), m_shownSizes(static_cast<size_t>(m_maxRows)),
      m_savedRowSizes(static_cast<size_t>(m_maxRows))
{
    // Each row and column starts shown in its own place, so logical and actual numbers agree until
    // a row is hidden.
    for (int r = 0; r < m_maxRows; ++r)
        m_shownRows.push_back(r);
    for (int c = 0; c < m_maxColumns; ++c)
        m_shownColumns.push_back(c);
}

bool CSplitterRows::IsRowShown(int row) const
{
    return std::find(m_shownRows.begin(), m_shownRows.end(), row) != m_shownRows.end();
}

// Logical numbers run through the shown rows from the top, then through the hidden ones in the
// order they were hidden. With row 1 of three hidden, logical 0, 1 and 2 are the actual rows 0, 2
// and 1.
int CSplitterRows::ActualRow(int logical) const
{
    if (logical < 0)
        return -1;
    if (logical < RowCount())
        return *std::next(m_shownRows.begin(), logical);
    const int behind = logical - RowCount();
    if (behind < static_cast<int>(m_hiddenRows.size()))
        return *std::next(m_hiddenRows.begin(), behind);
    return -1;
}

int CSplitterRows::ActualColumn(int logical) const
{
    if (logical < 0 || logical >= static_cast<int>(m_shownColumns.size()))
        return -1;
    return *std::next(m_shownColumns.begin(), logical);
}

// The inverse of ActualRow, found by trying each logical number. A hidden row has one too; only a
// row outside the splitter gives -1.
int CSplitterRows::LogicalRow(int actual) const
{
    for (int logical = 0; logical < m_maxRows; ++logical)
        if (ActualRow(logical) == actual)
            return logical;
    return -1;
}

int CSplitterRows::PaneId(int row, int column) const
{
    const int logical = LogicalRow(row);
    // The identifier follows the logical place: with row 0 of two hidden, row 1 has kFirstPaneId
    // and row 0 has kFirstPaneId + 16.
    return logical < 0 ? -1 : kFirstPaneId + 16 * logical + column;
}

bool CSplitterRows::HideRow(int row, int* activeRow)
{
    const auto it = std::find(m_shownRows.begin(), m_shownRows.end(), row);
    if (it == m_shownRows.end())
        return false;
    // p also indexes m_shownSizes, which holds one entry for each shown row in the same order.
    const int p = static_cast<int>(std::distance(m_shownRows.begin(), it));
    // The active pane moves to the next logical row, or to row 0 after the
    // last one.
    if (activeRow && *activeRow == row)
        *activeRow = ActualRow(p + 1 < RowCount() ? p + 1 : 0);
    // The active row is chosen before this erase, while p still counts the row being hidden.
    // Hiding row 1 of rows 0 and 1 gives p + 1 = 2, past the end, so row 0 becomes active.
    m_shownRows.erase(it);
    m_hiddenRows.push_back(row);
    // The size moves from a list indexed by shown place to one indexed by actual row, so ShowRow
    // finds it whatever else is hidden meanwhile. It must be copied before the entry is erased.
    m_savedRowSizes[static_cast<size_t>(row)] = m_shownSizes[static_cast<size_t>(p)];
    m_shownSizes.erase(m_shownSizes.begin() + p);
    return true;
}

bool CSplitterRows::ShowRow(int row)
{
    if (row < 0 || row >= m_maxRows || IsRowShown(row))
        return false;
    // The number of shown rows above this one is the place the sort will give it: with 0 and 2
    // shown, row 1 gets p = 1. Its size goes in at the same index, which keeps both lists in step.
    const int p = static_cast<int>(std::count_if(m_shownRows.begin(), m_shownRows.end(), [row](int r) { return r < row; }));
    m_shownRows.push_back(row);
    m_shownRows.sort();
    m_hiddenRows.remove(row);
    m_shownSizes.insert(m_shownSizes.begin() + p, m_savedRowSizes[static_cast<size_t>(row)]);
    return true;
}

// --- the window ------------------------------------------------------------------------------

CSplitterWndEx::CSplitterWndEx() = default;

CSplitterWndEx::~CSplitterWndEx() = default;

bool CSplitterWndEx::CreateStatic(wxWindow* parent, int rows, int columns, long style, int id)
{
    // The bookkeeping takes any number of rows, but a wxSplitterWindow holds two windows at most.
    if (rows < 1 || rows > 2 || columns != 1)
        return false;
    // The pane identifiers of the splitter's places are above the range of
    // toolkit window ids; they are kept in the rows' bookkeeping
    // (CSplitterRows::PaneId) and the windows take ids of their own.
    (void)id;
    if (!wxSplitterWindow::Create(parent, wxID_ANY, wxDefaultPosition, parent ? parent->GetClientSize() : wxDefaultSize,
                                  style | wxSP_LIVE_UPDATE | wxSP_3DSASH | wxCLIP_CHILDREN))
        return false;
    // With a minimum above 0, dragging the sash to the edge cannot unsplit the window behind the
    // bookkeeping's back.
    SetMinimumPaneSize(1);
    // The upper row keeps its height when the frame is resized.
    SetSashGravity(1.0);
    m_rows = CSplitterRows(rows, columns);
    m_panes.assign(static_cast<size_t>(rows), nullptr);
    return true;
}

bool CSplitterWndEx::CreateView(int row, int column, wxWindow* pane, int height)
{
    if (!pane || column != 0 || row < 0 || row >= static_cast<int>(m_panes.size()))
        return false;
    m_panes[static_cast<size_t>(row)] = pane;
    // Sizes are indexed by shown place, so the row has to be a shown one here.
    CSplitterRows::SSize& size = m_rows.ShownSizes()[static_cast<size_t>(m_rows.LogicalRow(row))];
    size.ideal = height;
    size.current = height;
    renumber();
    return true;
}

wxWindow* CSplitterWndEx::GetPane(int row, int column) const
{
    if (column != 0 || row < 0 || row >= static_cast<int>(m_panes.size()))
        return nullptr;
    return m_panes[static_cast<size_t>(row)];
}

void CSplitterWndEx::SetActivePane(int row, int column)
{
    if (wxWindow* pane = GetPane(row, column)) {
        m_nActiveRow = row;
        // A hidden pane becomes the active one without taking the focus.
        if (pane->IsShown())
            pane->SetFocus();
    }
}

int CSplitterWndEx::rowHeight(int row) const
{
    wxWindow* pane = GetPane(row, 0);
    return pane ? pane->GetSize().y : 0;
}

void CSplitterWndEx::HideRow(int row)
{
    if (!m_rows.IsRowShown(row))
        return;
    // The row's current height is what ShowRow brings back.
    const int logical = m_rows.LogicalRow(row);
    // Measured only while split, since a lone pane fills the window and its height says nothing
    // about the row's. This must come before m_rows.HideRow, which stores the size away.
    if (IsSplit())
        m_rows.ShownSizes()[static_cast<size_t>(logical)].current = rowHeight(row);
    m_rows.HideRow(row, &m_nActiveRow);
    renumber();
}

void CSplitterWndEx::ShowRow(int row)
{
    if (m_rows.IsRowShown(row))
        return;
    m_rows.ShowRow(row);
    renumber();
}

void CSplitterWndEx::renumber()
{
    // Two panes shown: split at the upper row's height; one: it alone.
    std::vector<wxWindow*> shown;
    // Rows without a pane yet are passed over, so after the first CreateView of two the splitter
    // shows that pane alone.
    for (int logical = 0; logical < m_rows.RowCount(); ++logical)
        if (wxWindow* pane = GetPane(m_rows.ActualRow(logical), 0))
            shown.push_back(pane);
    for (wxWindow* pane : m_panes)
        if (pane && std::find(shown.begin(), shown.end(), pane) == shown.end())
            pane->Hide();
    if (shown.size() == 2) {
        const int total = GetClientSize().y;
        const int lower = m_rows.ShownSizes()[1].current;
        // The lower row gets its stored height and the upper one the rest: 400 pixels in all, 100
        // below and a sash of 5 put the sash at 295. The upper row's stored height serves when the
        // window has no height yet, the lower height is not known, or nothing would be left above.
        int sash = total > 0 && lower > 0 ? total - lower - GetSashSize() : m_rows.ShownSizes()[0].current;
        if (sash <= 0)
            sash = m_rows.ShownSizes()[0].current;
        if (IsSplit()) {
            if (GetWindow1() != shown[0] || GetWindow2() != shown[1]) {
                // SplitHorizontally refuses to work on a window that is already split, so the old
                // pair is taken apart first.
                Unsplit();
                SplitHorizontally(shown[0], shown[1], sash);
            } else {
                SetSashPosition(sash);
            }
        } else {
            // When row 0 returns while row 1 stands alone, row 1's pane is the first window and
            // has to give up that place before the split.
            if (GetWindow1() && GetWindow1() != shown[0])
                ReplaceWindow(GetWindow1(), shown[0]);
            shown[0]->Show();
            shown[1]->Show();
            SplitHorizontally(shown[0], shown[1], sash);
        }
    } else if (shown.size() == 1) {
        // Unsplit takes the window to remove, so it is given the one that is not to stay. If that
        // was the upper one, the lower becomes the first window and the check below finds it in
        // place.
        if (IsSplit())
            Unsplit(GetWindow1() == shown[0] ? GetWindow2() : GetWindow1());
        if (GetWindow1() != shown[0]) {
            if (GetWindow1())
                ReplaceWindow(GetWindow1(), shown[0]);
            else
                Initialize(shown[0]);
        }
        shown[0]->Show();
    }
    // Carries out the pending sizing at once instead of leaving it to idle time.
    UpdateSize();
}
