/*
 * Shows the boards in a grid and lets the user either pick one row or, in multilink mode, give the
 * boards an order in a fifth column. The list object holds the entries, orders and current row;
 * the grid is only a view, refilled from it after each change. Opening the dialog, ticking the box
 * and a change of availability during a rescan all pass through SetMultilinkMode, SetupGrid and
 * FillGrid in that order. OK depends on the current row in single mode and on the orders in
 * multilink mode.
 */
#include "devselect/MultilinkSelectDlg.h"

#include "hal/ZEMDeviceManager.h"

#include <wx/dc.h>
#include <wx/combobox.h>
#include <wx/sizer.h>

#include <functional>

namespace devselect {

namespace {

// This column exists only in multilink mode; with four columns the last index is 3.
constexpr int kOrderColumn = 4;

// "Device ID" cells: the board's image, then its MAC.
class CDeviceCellRenderer : public wxGridCellStringRenderer
{
public:
    explicit CDeviceCellRenderer(int image) : m_bitmap(DeviceBitmap(image)) {}
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool selected) override
    {
        // The text starts 18 pixels in, to clear the image drawn 1 pixel from the left edge. In a
        // cell 20 pixels high the image sits 2 pixels below the top.
        wxRect textRect = rect;
        textRect.x += 18;
        textRect.width -= 18;
        // Calls the base class two levels up, which paints just the background; the string
        // renderer's own Draw would also put the text at the left edge, under the image.
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, selected);
        dc.DrawBitmap(m_bitmap, rect.x + 1, rect.y + (rect.height - 16) / 2, true);
        SetTextColoursAndFont(grid, attr, dc, selected);
        grid.DrawTextRectangle(dc, grid.GetCellValue(row, col), textRect, wxALIGN_LEFT, wxALIGN_CENTRE);
    }
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override
    {
        // Adds the same 18 pixels as Draw, so that a column sized to its content does not cut off
        // the MAC.
        wxSize size = wxGridCellStringRenderer::GetBestSize(grid, attr, dc, row, col);
        size.x += 18;
        return size;
    }
    wxGridCellRenderer* Clone() const override { return new CDeviceCellRenderer(*this); }

private:
    wxBitmap m_bitmap;
};

// The Order drop list: one editor for the column, its options built for the
// row it opens on.
class COrderEditor : public wxGridCellChoiceEditor
{
public:
    using Options = std::function<wxArrayString(int row)>;
    explicit COrderEditor(Options options) : wxGridCellChoiceEditor(wxArrayString()), m_options(std::move(options)) {}
    void BeginEdit(int row, int col, wxGrid* grid) override
    {
        // The choices must be in place before the base call, which looks up the cell's present
        // text among them to preselect it.
        Combo()->Set(m_options(row));
        wxGridCellChoiceEditor::BeginEdit(row, col, grid);
    }
    wxGridCellEditor* Clone() const override { return new COrderEditor(m_options); }

private:
    Options m_options;
};

} // namespace

// The scan callback given to the base class uses m_dm, which is initialised after the base, so it
// must not run before construction has got past the member list.
CMultilinkSelectDlg::CMultilinkSelectDlg(wxWindow* parent, CZEMDeviceManager& dm)
    : CRescanDialog(parent, [this] { m_dm.ScanDevices(); }),
      m_dm(dm),
      m_list(dm)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_grid = new wxGrid(this, kIdGrid, wxDefaultPosition, wxSize(520, 170));
    m_grid->CreateGrid(0, 5);
    m_grid->SetRowLabelSize(0);
    m_grid->EnableDragRowSize(false);
    m_grid->SetSelectionMode(wxGrid::wxGridSelectRows);
    m_grid->SetSelectionBackground(CurrentRowColour());
    m_grid->SetSelectionForeground(*wxWHITE);
    m_grid->SetCellHighlightPenWidth(0);
    top->Add(m_grid, 1, wxEXPAND | wxALL, 12);
    auto* scanRow = new wxBoxSizer(wxHORIZONTAL);
    m_finding = new wxStaticText(this, kIdFinding, "Finding device(s)...");
    m_progress = new wxGauge(this, kIdProgress, 100, wxDefaultPosition, wxSize(200, -1));
    auto* unready = new wxStaticText(this, 24045, "-- slave board(s) not ready,");
    unready->Hide();
    scanRow->Add(m_finding, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    scanRow->Add(m_progress, 1, wxALIGN_CENTER_VERTICAL);
    scanRow->Add(unready, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(scanRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_rescanButton = new wxButton(this, kIdRescan, "Rescan Devices");
    m_box = new wxCheckBox(this, kIdMultilinkBox, "Multilink Analyzer");
    m_ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(m_rescanButton, 0, wxRIGHT, 8);
    buttons->Add(m_box, 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    top->Add(buttons, 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);

    m_box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_checked = m_box->GetValue();
        SetMultilinkMode(m_checked);
    });
    // The work is put off until the grid has finished with its own edit event, because
    // OnOrderChanged rewrites the whole Order column. The row is copied since the event object is
    // gone by then.
    m_grid->Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent& e) {
        if (e.GetCol() == kOrderColumn)
            CallAfter([this, row = e.GetRow()] { OnOrderChanged(row); });
    });
    m_grid->Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent& e) {
        e.Skip();
        const int old = m_list.CurrentRow();
        const int row = e.GetRow();
        // The "no device" line is a grid row without an entry, so selecting it must not reach the
        // list.
        if (row < 0 || row >= static_cast<int>(m_list.Entries().size()))
            return;
        // The old row may lie beyond the entries after a rebuild, hence its own range check. It is
        // painted back to normal only when the selection really moves.
        if (old >= 0 && old < static_cast<int>(m_list.Entries().size()) && old != row)
            PaintRow(old, false);
        m_list.SetCurrentRow(row);
        PaintRow(row, true);
        m_grid->MakeCellVisible(row, 0);
        m_grid->ForceRefresh();
        // In multilink mode OK depends on the orders, so moving between rows leaves it alone.
        if (!m_multilink)
            EnableOk(m_list.CurrentUsable());
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartRescan(); }, kIdRescan);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The rescan is stopped before the orders are written and the dialog ends. Cancel stops it
        // too but leaves the orders unwritten.
        m_rescan.Stop();
        m_list.WriteOrders();
        EndModal(wxID_OK);
    }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_rescan.Stop();
        EndModal(wxID_CANCEL);
    }, wxID_CANCEL);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        e.Skip();
        // The list has to be built first, since SetMultilinkMode ends by filling the grid from its
        // entries.
        m_list.Build();
        // The window opens in the wide layout with multilink on; it narrows
        // when multilink is not available.
        SetMultilinkMode(m_list.MultilinkAvailable());
        m_progress->Hide();
        m_finding->Hide();
    });
    CentreOnParent();
}

// Brings the check box, window width and grid into line with the requested mode. Setting the box
// from code sends no checkbox event, so this does not call itself again. When multilink is
// available and false is passed, the box keeps its value, which the user has just cleared.
void CMultilinkSelectDlg::SetMultilinkMode(bool multilink)
{
    const bool available = m_list.MultilinkAvailable();
    m_box->Enable(available);
    if (!available)
        m_box->SetValue(false);
    else if (multilink)
        m_box->SetValue(true);
    m_checked = m_box->GetValue();
    // The width changes only when the mode does, so repeated calls do not make the window creep.
    // The 100 pixels match the width of the Order column: 560 becomes 460 and later 560 again.
    if (multilink != m_multilink) {
        m_multilink = multilink;
        const int change = multilink ? 100 : -100;
        SetSize(GetSize().x + change, GetSize().y);
        Layout();
    }
    SetupGrid();
}

void CMultilinkSelectDlg::SetupGrid()
{
    const int columns = m_multilink ? 5 : 4;
    // Columns are removed or added at the right end, so the first four keep their place in both
    // modes.
    if (m_grid->GetNumberCols() > columns)
        m_grid->DeleteCols(columns, m_grid->GetNumberCols() - columns);
    else if (m_grid->GetNumberCols() < columns)
        m_grid->AppendCols(columns - m_grid->GetNumberCols());
    static const char* headings[] = {"Device ID", "In Use", "Connection Type", "Device Type", "Order"};
    static const int widths[] = {140, 55, 120, 100, 100};  // room for GTK's font
    for (int c = 0; c < columns; ++c) {
        m_grid->SetColLabelValue(c, headings[c]);
        m_grid->SetColSize(c, widths[c]);
    }
    if (m_multilink) {
        auto* attr = new wxGridCellAttr;
        // The choices are asked from the list each time the editor opens, so they follow the
        // orders set so far. The grid takes over the attribute and the attribute the editor;
        // neither is deleted here.
        attr->SetEditor(new COrderEditor([this](int row) {
            wxArrayString choices;
            for (const OrderOption& o : m_list.OrderOptions(row))
                choices.Add(wxString(o.first.c_str()));
            return choices;
        }));
        m_grid->SetColAttr(kOrderColumn, attr);
    }
    FillGrid();
}

void CMultilinkSelectDlg::FillGrid()
{
    // Each way out of this method needs its own Thaw, including the early return for an empty
    // list, or the grid would stay frozen.
    m_grid->Freeze();
    if (m_grid->GetNumberRows() > 0)
        m_grid->DeleteRows(0, m_grid->GetNumberRows());
    const auto& entries = m_list.Entries();
    if (entries.empty()) {
        m_grid->AppendRows(1);
        m_grid->SetCellValue(0, 0, wxString::FromUTF8(m_dm.GetErrorMessage("IDS_NO_DEVICE_FOUND").c_str()));
        m_grid->SetCellBackgroundColour(0, 0, *wxWHITE);
        for (int c = 0; c < m_grid->GetNumberCols(); ++c)
            m_grid->SetReadOnly(0, c);
        m_grid->Thaw();
        EnableOk(false);
        return;
    }
    m_grid->AppendRows(static_cast<int>(entries.size()));
    for (int r = 0; r < static_cast<int>(entries.size()); ++r) {
        const SMultilinkEntry& e = entries[static_cast<size_t>(r)];
        m_grid->SetCellValue(r, 0, wxString(e.row.mac.c_str()));
        // A second board that is not ready takes precedence over one in use: with both true the
        // image is 3, not 1. The grid takes over the renderer.
        m_grid->SetCellRenderer(r, 0, new CDeviceCellRenderer(e.unreadySecond ? 3 : e.row.inUse ? 1 : 0));
        m_grid->SetCellValue(r, 1, e.row.InUseText());
        m_grid->SetCellValue(r, 2, wxString::FromUTF8(e.row.connection.c_str()));
        m_grid->SetCellValue(r, 3, wxString::FromUTF8(e.row.deviceType.c_str()));
        for (int c = 0; c < 4; ++c)
            m_grid->SetReadOnly(r, c);
    }
    FillOrderCells();
    m_grid->Thaw();
    EvaluateOk();
}

// Goes over all rows, not just the edited one, so that every Order cell shows what the list holds
// now. The read-only state is set before PaintRow, which reads it to choose the colour.
void CMultilinkSelectDlg::FillOrderCells()
{
    const auto& entries = m_list.Entries();
    for (int r = 0; r < static_cast<int>(entries.size()); ++r) {
        if (m_multilink) {
            m_grid->SetCellValue(r, kOrderColumn, wxString(m_list.OrderText(r).c_str()));
            m_grid->SetReadOnly(r, kOrderColumn, !entries[static_cast<size_t>(r)].Eligible());
        }
        PaintRow(r, r == m_list.CurrentRow());
    }
}

void CMultilinkSelectDlg::PaintRow(int row, bool current)
{
    for (int c = 0; c < m_grid->GetNumberCols(); ++c) {
        if (current) {
            m_grid->SetCellBackgroundColour(row, c, CurrentRowColour());
            m_grid->SetCellTextColour(row, c, *wxWHITE);
        } else {
            // Only the Order column gets the read-only colour, although the first four columns
            // cannot be edited either. The current row's colours override it.
            const bool readOnly = c == kOrderColumn && m_grid->IsReadOnly(row, c);
            m_grid->SetCellBackgroundColour(row, c, readOnly ? ReadOnlyColour() : *wxWHITE);
            m_grid->SetCellTextColour(row, c, *wxBLACK);
        }
    }
}

void CMultilinkSelectDlg::EvaluateOk()
{
    if (m_multilink)
        EnableOk(m_list.OrdersComplete());
    else
        EnableOk(m_list.CurrentUsable());
    const int current = m_list.CurrentRow();
    // SetGridCursor sends a cell selection event, so the handler bound in the constructor runs for
    // this row; as the list already has it as current, no other row is repainted.
    if (current >= 0 && current < m_grid->GetNumberRows())
        m_grid->SetGridCursor(current, 0);
}

void CMultilinkSelectDlg::OnOrderChanged(int row)
{
    const wxString text = m_grid->GetCellValue(row, kOrderColumn);
    DWORD value = 0;
    // Turns the chosen text back into its value. The options must be read before SetOrder stores
    // the new order, and a text that matches none of them gives 0.
    for (const OrderOption& o : m_list.OrderOptions(row))
        if (text == wxString(o.first.c_str()))
            value = o.second;
    m_list.SetOrder(row, value);
    FillOrderCells();
    m_grid->ForceRefresh();
    // OK is set directly because EvaluateOk would also move the cursor back to the first column.
    EnableOk(m_list.OrdersComplete());
}

void CMultilinkSelectDlg::EnableOk(bool enable)
{
    m_ok->Enable(enable);
}

void CMultilinkSelectDlg::StartRescan()
{
    // A second press during a scan is ignored, so the progress already shown is not reset.
    if (m_rescan.IsScanning())
        return;
    m_progress->SetRange(100);
    m_progress->SetValue(0);
    m_progress->Show();
    m_finding->Show();
    m_rescanButton->Enable(false);
    Layout();
    m_rescan.Start();
}

void CMultilinkSelectDlg::OnRound(int progress, bool last)
{
    // Availability has to be read before Build replaces the entries. If it changed,
    // SetMultilinkMode switches the layout and refills the grid itself; if not, FillGrid alone is
    // enough and the mode the user chose stays.
    const bool wasAvailable = m_list.MultilinkAvailable();
    m_list.Build();
    if (m_list.MultilinkAvailable() != wasAvailable)
        SetMultilinkMode(m_list.MultilinkAvailable());
    else
        FillGrid();
    m_progress->SetValue(progress);
    if (last) {
        m_progress->Hide();
        m_finding->Hide();
        m_rescanButton->Enable(true);
        Layout();
    }
}

} // namespace devselect
