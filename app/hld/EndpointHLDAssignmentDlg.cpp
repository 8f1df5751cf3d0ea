/*
 * Builds and runs a modal dialog over one assignment model: the grids and lists show what the
 * model holds, an edit goes to the model, and the affected control is then refilled where it has
 * to change. The constructor creates the controls and binds the handlers; TransferDataToWindow
 * later collects the devices and fills the grids, so the inventory and the assignments have to be
 * set before it. The current device row decides which endpoints are shown, and m_endpointRows maps
 * endpoint rows back to the model. Script rows in the protocol list correspond to registry records
 * by position, so both have to change together.
 */
#include "app/hld/EndpointHLDAssignmentDlg.h"

#include "app/controls/MorvenalFileDialog.h"
#include "app/hld/EndpointGridCtrl.h"
#include "app/hld/UDDScriptList.h"
#include "asl/UDDInterpreterEngine.h"
#include "common/ResourceImages.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"

#include <algorithm>
#include <initializer_list>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/statbox.h>

using namespace hldassign;

namespace {

// The script buttons' own pictures.
const framlet::ImageResourceEntry kScriptButtonImages[] = {
    {CEndpointHLDAssignmentDlg::IDB_ADD_SCRIPT, "script-add.png"},
    {CEndpointHLDAssignmentDlg::IDB_REMOVE_SCRIPT, "script-remove.png"},
    {CEndpointHLDAssignmentDlg::IDB_REMOVE_ALL_SCRIPTS, "script-remove-all.png"},
};
// A namespace-scope object, so it is constructed with the table before code of this file first
// runs; the dialog's constructor later loads the pictures by the same ids.
const framlet::ImageResourceRegistrar kScriptButtonImagesRegistrar(kScriptButtonImages);

// The first three number the device grid's columns and the last three the endpoint grid's, which
// is why 1 and 2 occur twice. They have to match the order of the column lists given to makeGrid
// in the constructor.
constexpr int kZuvColumn = 0;
constexpr int kAddressColumn = 1;
constexpr int kBreakColumn = 2;
constexpr int kTypeColumn = 1;
constexpr int kSizeColumn = 2;
constexpr int kIntXferColumn = 3;

// Room beside a column's text: the grid's cells and labels draw theirs 2
// pixels in from each side, the list's headers 5 and items 4; the rest keeps
// the text off the cell's edge.
constexpr int kGridTextRoom = 12;
constexpr int kListTextRoom = 18;

// The widest of the texts in the font.
int widestText(wxWindow* window, const wxFont& font, const std::vector<wxString>& texts)
{
    int widest = 0;
    for (const wxString& text : texts) {
        int w = 0;
        int h = 0;
        // The font is passed in because a grid draws its labels and its cells in different fonts,
        // so the window's own font could give the wrong width. With no texts the result stays 0.
        window->GetTextExtent(text, &w, &h, nullptr, nullptr, &font);
        widest = std::max(widest, w);
    }
    return widest;
}

// Column c becomes as wide as its label and texts (extra: texts it may
// show besides its cells) need, never narrower than it is; the grid as wide
// as its columns with a vertical scroll bar.
void fitGrid(wxGrid* grid, const std::vector<std::vector<wxString>>& extra)
{
    int total = 0;
    for (int c = 0; c < grid->GetNumberCols(); ++c) {
        // extra may be shorter than the number of columns; a column beyond its end is measured by
        // its label and cells alone.
        std::vector<wxString> texts = c < static_cast<int>(extra.size()) ? extra[static_cast<size_t>(c)]
                                                                         : std::vector<wxString>{};
        for (int r = 0; r < grid->GetNumberRows(); ++r)
            texts.push_back(grid->GetCellValue(r, c));
        const int label = widestText(grid, grid->GetLabelFont(), {grid->GetColLabelValue(c)});
        const int cells = widestText(grid, grid->GetDefaultCellFont(), texts);
        // The present width takes part in the maximum, so repeated calls can only widen. With a
        // width of 85, a label of 80 and a widest cell of 60, the column becomes max(85, 80 + 12)
        // = 92.
        grid->SetColSize(c, std::max(grid->GetColSize(c), std::max(label, cells) + kGridTextRoom));
        total += grid->GetColSize(c);
    }
    const int width = total + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, grid) + 4;
    // Only the minimum width is raised, and never below an earlier one; the minimum height stays
    // as it was. The sizers take this minimum into account when the dialog is laid out.
    grid->SetMinSize(wxSize(std::max(width, grid->GetMinSize().x), grid->GetMinSize().y));
}

// The same for a report list: its header and items in its font.
void fitList(wxListCtrl* list, const std::vector<std::vector<wxString>>& extra)
{
    int total = 0;
    for (int c = 0; c < list->GetColumnCount(); ++c) {
        std::vector<wxString> texts = c < static_cast<int>(extra.size()) ? extra[static_cast<size_t>(c)]
                                                                         : std::vector<wxString>{};
        wxListItem column;
        // GetColumn fills in only the fields the mask names, so without this the header text would
        // come back empty and not count towards the width.
        column.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(c, column);
        texts.push_back(column.GetText());
        for (long i = 0; i < list->GetItemCount(); ++i)
            texts.push_back(list->GetItemText(i, c));
        const int needed = widestText(list, list->GetFont(), texts) + kListTextRoom;
        if (list->GetColumnWidth(c) < needed)
            list->SetColumnWidth(c, needed);
        total += list->GetColumnWidth(c);
    }
    const int width = total + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list) + 4;
    list->SetMinSize(wxSize(std::max(width, list->GetMinSize().x), list->GetMinSize().y));
}

// Starts with no rows, as the fill methods append them. Selection goes by whole rows because
// AddToAssignedList works with selected rows, not cells.
CEndpointGridCtrl* makeGrid(wxWindow* parent, int id, int mode, const std::vector<std::pair<const char*, int>>& columns)
{
    auto* grid = new CEndpointGridCtrl(parent, id, wxSize(300, 180));
    grid->SetMode(mode);
    grid->CreateGrid(0, static_cast<int>(columns.size()), wxGrid::wxGridSelectRows);
    grid->HideRowLabels();
    grid->EnableGridLines(false);
    grid->DisableDragColSize();
    for (size_t c = 0; c < columns.size(); ++c) {
        grid->SetColLabelValue(static_cast<int>(c), columns[c].first);
        grid->SetColSize(static_cast<int>(c), columns[c].second);
    }
    grid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    return grid;
}

// Single selection is what lets the dialog take the first selected item as the only one, both for
// protocols and for assigned rows.
wxListCtrl* makeList(wxWindow* parent, int id, const std::vector<std::pair<const char*, int>>& columns)
{
    auto* list = new wxListCtrl(parent, id, wxDefaultPosition, wxSize(300, 150), wxLC_REPORT | wxLC_SINGLE_SEL);
    for (const auto& [title, width] : columns)
        list->AppendColumn(title, wxLIST_FORMAT_LEFT, width);
    return list;
}

wxArrayString choices(std::initializer_list<const char*> texts)
{
    wxArrayString out;
    for (const char* text : texts)
        out.Add(text);
    return out;
}

wxSizer* group(wxWindow* parent, const char* title, wxWindow* content)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, title);
    box->Add(content, 1, wxEXPAND | wxALL, 4);
    return box;
}

} // namespace

// The order matters: the controls come first, then the layout, then the protocol list's contents
// and last the handlers, so that filling the list does not yet run the selection handlers.
CEndpointHLDAssignmentDlg::CEndpointHLDAssignmentDlg(wxWindow* parent)
    : wxDialog(parent, IDD, kCaption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // The widths are the least each column takes; fitColumns widens them
    // to what their texts need in the program's font.
    m_pDevices = makeGrid(this, IDC_DEVICE_GRID, CEndpointGridCtrl::DeviceMode, {{"ZUV", 30}, {"No.", 40}, {"BreakOnNoneInt", 100}});
    m_pEndpoints = makeGrid(this, IDC_ENDPOINT_GRID, CEndpointGridCtrl::EndpointMode,
                            {{"EP No.", 71}, {"Type", 67}, {"Max Pkt. Size", 85}, {"Int Xfer", 58}});
    m_pProtocols = makeList(this, IDC_PROTOCOL_LIST, {{"Protocol Name", 147}, {"Type", 60}, {"Status", 47}});
    m_pAssigned = makeList(this, IDC_ASSIGNED_LIST,
                           {{"Device Address", 90}, {"Endpoint(s)", 150}, {"Protocol(s)", 381}, {"Type", 143}});
    // No sizer is set yet, so this call sets only column widths and minimum sizes; SetSizerAndFit
    // below then sizes the dialog by them.
    fitColumns();

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* upper = new wxBoxSizer(wxHORIZONTAL);
    upper->Add(group(this, "Device Addr.(s)", m_pDevices), 0, wxEXPAND | wxALL, 4);
    upper->Add(group(this, "Endpoint(s)", m_pEndpoints), 1, wxEXPAND | wxALL, 4);
    auto* protocols = new wxBoxSizer(wxVERTICAL);
    protocols->Add(group(this, "Protocol(s)", m_pProtocols), 1, wxEXPAND);
    auto* scriptButtons = new wxBoxSizer(wxHORIZONTAL);
    // Returns the new button so that the caller can change it further, as is done for Remove. The
    // picture is set only if it could be loaded.
    auto iconButton = [this, scriptButtons](int id, const char* label, UINT image, const char* tip) {
        auto* button = new wxButton(this, id, label);
        const wxBitmap bitmap = framlet::LoadBitmapResource(image);
        if (bitmap.IsOk())
            button->SetBitmap(bitmap);
        button->SetToolTip(tip);
        scriptButtons->Add(button, 0, wxRIGHT, 4);
        return button;
    };
    iconButton(IDC_ADD_SCRIPT, "Add", IDB_ADD_SCRIPT, "Add script files");
    // Disabled from the start, since row 0, a built-in protocol, gets selected first;
    // updateScriptButtons enables it once a script row is selected.
    iconButton(IDC_REMOVE_SCRIPT, "Remove", IDB_REMOVE_SCRIPT, "Remove the selected script")->Disable();
    iconButton(IDC_REMOVE_ALL_SCRIPTS, "", IDB_REMOVE_ALL_SCRIPTS, "Remove all scripts");
    protocols->Add(scriptButtons, 0, wxTOP, 4);
    protocols->Add(new wxButton(this, IDC_ADD_TO_ASSIGNED, "Add To Assigned List"), 0, wxEXPAND | wxTOP, 4);
    upper->Add(protocols, 1, wxEXPAND | wxALL, 4);
    top->Add(upper, 1, wxEXPAND);
    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    lower->Add(group(this, "Assigned Protocol(s)", m_pAssigned), 1, wxEXPAND | wxALL, 4);
    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(new wxButton(this, IDC_REMOVE, "Remove"), 0, wxEXPAND | wxBOTTOM, 4);
    side->Add(new wxButton(this, IDC_REMOVE_ALL, "Remove All"), 0, wxEXPAND);
    lower->Add(side, 0, wxALL, 8);
    top->Add(lower, 1, wxEXPAND);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    fillProtocolList();
    // Both selection events are needed: a click into the empty part of the list can deselect
    // without selecting another row, and Remove then has to go grey. Skip lets the list's own
    // handling go on.
    m_pProtocols->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
        event.Skip();
        updateScriptButtons();
    });
    m_pProtocols->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& event) {
        event.Skip();
        updateScriptButtons();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onAddScript(); }, IDC_ADD_SCRIPT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onRemoveScript(); }, IDC_REMOVE_SCRIPT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onRemoveAllScripts(); }, IDC_REMOVE_ALL_SCRIPTS);

    m_pDevices->Bind(wxEVT_GRID_SELECT_CELL, &CEndpointHLDAssignmentDlg::onDeviceChanged, this);
    m_pDevices->Bind(wxEVT_GRID_CELL_CHANGED, &CEndpointHLDAssignmentDlg::onDeviceCell, this);
    m_pEndpoints->Bind(wxEVT_GRID_CELL_CHANGED, &CEndpointHLDAssignmentDlg::onEndpointCell, this);
    // A type or size change of an endpoint that a script assignment uses
    // asks first; the assignment goes when the user agrees.
    m_pEndpoints->SetChangeGuard([this](int r) {
        // A row that m_endpointRows does not hold has no endpoint to ask the model about, so it
        // gets its answer here, without a question.
        if (r < 0 || r >= static_cast<int>(m_endpointRows.size()))
            return 2;
        // The question is handed to the model as a callback, so the model decides whether it has
        // to be asked at all. After the answer 0 the assigned list is refilled from the model.
        const int answer = m_model.IsEndpointChangeAllowed(GetCurrentDevice(), m_endpointRows[static_cast<size_t>(r)], [] {
            return platform::ShowMessageBox(SMessages::kEndpointUsed, nullptr, MB_OKCANCEL) == IDOK;
        });
        if (answer == 0)
            fillAssignedList();
        return answer;
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // An empty text means the assignment was made. One refusal is shown as a piece of
        // information with an icon, the others as plain messages.
        const CString refusal = AddToAssignedList();
        if (!refusal.IsEmpty())
            platform::ShowMessageBox(refusal, nullptr,
                                     refusal == SMessages::kSelectScriptEndpoint ? MB_OK | MB_ICONINFORMATION : MB_OK);
    }, IDC_ADD_TO_ASSIGNED);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const long row = m_pAssigned->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (row < 0)
            return;
        // The list's row number serves directly as the model's row number, which holds because
        // fillAssignedList inserts the rows in the model's order.
        m_model.RemoveAssignedRow(static_cast<int>(row));
        fillAssignedList();
        const long count = m_pAssigned->GetItemCount();
        // Keeps the selection at the same position so that Remove can be pressed repeatedly. If
        // row 2 of three goes, two are left and min(2, 1) selects row 1. This replaces the
        // selection of row 0 that fillAssignedList has just made.
        if (count > 0)
            m_pAssigned->SetItemState(std::min(row, count - 1), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }, IDC_REMOVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_model.RemoveAllAssignments();
        fillAssignedList();
    }, IDC_REMOVE_ALL);
    // The handler does not skip the event, so wxDialog's own OK handling, with its validation and
    // data transfer, does not run; onOk has to do all that is needed and end the dialog itself.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
}

// Defined here and not in the header, because the header only forward-declares
// CUDDInterpreterEngine and destroying the unique_ptr needs the complete type.
CEndpointHLDAssignmentDlg::~CEndpointHLDAssignmentDlg() = default;

// The script rows mirror the registry, so a new registry means a new protocol list, and its names
// may need wider columns. With a null pointer only the built-in protocols are listed.
void CEndpointHLDAssignmentDlg::SetScriptList(CUDDScriptList* scripts)
{
    m_model.SetScriptList(scripts);
    fillProtocolList();
    fitColumns();
}

void CEndpointHLDAssignmentDlg::fitColumns()
{
    // Besides what the controls hold now: the texts their cells and
    // editors can take, the widest endpoint label and address, and every
    // protocol name.
    std::vector<wxString> protocols;
    for (const int type : kProtocolOrder)
        protocols.push_back(CEndpointAssignment::ProtocolName(type).c_str());
    const std::vector<wxString> kinds = {"Pre-Def", "User-Def"};
    // The inner lists go by column. An empty one, as for the mark column here, leaves the width to
    // the label and the present cells.
    fitGrid(m_pDevices, {{}, {"0x7F", "0xFF"}, {"Yes", "No", "---"}});
    fitGrid(m_pEndpoints, {{"0x00(CTRL)", "0x0F(OUT)", "0x0F(IN)"},
                           {kTypeNames[0], kTypeNames[1], kTypeNames[2], kTypeNames[3]},
                           {"1024", "---"},
                           {kIntXferNames[0], kIntXferNames[1], "---"}});
    fitList(m_pProtocols, {protocols, kinds, {"Ok", "Error"}});
    // The endpoints column gets no sample texts, since its text depends on what the user combines;
    // it is measured by its header and the rows it holds.
    fitList(m_pAssigned, {{"0x7F"}, {}, protocols, kinds});
    // The constructor's first call comes before there is a sizer. Later calls lay the dialog out
    // anew and raise its minimum size, so that widened columns are not cut off.
    if (GetSizer()) {
        Layout();
        GetSizer()->SetSizeHints(this);
    }
}

// Changes only the model. The assigned list shows the copied assignments after
// TransferDataToWindow has rebuilt the rows from them.
void CEndpointHLDAssignmentDlg::SetAssignments(const CHLDAssginProtocolsData& assignments)
{
    m_model.GetAssignments().CopyFrom(assignments);
}

// wxWidgets calls this when the dialog is initialised for showing. Each step uses the one before:
// Collect supplies the devices, fillDeviceGrid puts the cursor on the first, fillEndpointGrid
// reads that cursor, and the assigned rows are rebuilt before they are listed. Fitting comes last
// so that it measures the real cells.
bool CEndpointHLDAssignmentDlg::TransferDataToWindow()
{
    m_model.Collect(m_pInventory);
    fillDeviceGrid();
    fillEndpointGrid();
    m_model.RebuildAssignedRows();
    fillAssignedList();
    fitColumns();
    return wxDialog::TransferDataToWindow();
}

// Goes by the grid's cursor, not by its selection. A grid row and the model's device have the same
// index, and the range check covers an empty grid, whose cursor row is -1.
int CEndpointHLDAssignmentDlg::GetCurrentDevice() const
{
    const int row = m_pDevices->GetGridCursorRow();
    return row >= 0 && row < m_model.GetDeviceCount() ? row : -1;
}

void CEndpointHLDAssignmentDlg::SelectDevice(int device)
{
    if (device < 0 || device >= m_model.GetDeviceCount())
        return;
    m_pDevices->SetGridCursor(device, kAddressColumn);
    m_pDevices->SelectRow(device);
    // Filled directly, because the handler for the cursor move fills the grid only later, and not
    // at all if the row was current already. The caller can thus rely on m_endpointRows at once.
    fillEndpointGrid();
}

// Row d stands for the model's device d; the cell handler and GetCurrentDevice depend on that. The
// cell editors and renderers are handed over to the grid, which releases them.
void CEndpointHLDAssignmentDlg::fillDeviceGrid()
{
    if (m_pDevices->GetNumberRows() > 0)
        m_pDevices->DeleteRows(0, m_pDevices->GetNumberRows());
    const int count = m_model.GetDeviceCount();
    m_pDevices->AppendRows(count);
    for (int d = 0; d < count; ++d) {
        const int mark = m_model.GetZuvMark(d);
        // A device without a mark gets an empty read-only cell, the others a check box.
        if (mark == kMarkNone) {
            m_pDevices->SetReadOnly(d, kZuvColumn);
        } else {
            m_pDevices->SetCellRenderer(d, kZuvColumn, new wxGridCellBoolRenderer);
            m_pDevices->SetCellEditor(d, kZuvColumn, new wxGridCellBoolEditor);
            // "1" and the empty string are the values wxWidgets' check box editor uses for on and
            // off by default; onDeviceCell compares with the same "1".
            m_pDevices->SetCellValue(d, kZuvColumn, mark == kMarkOn ? "1" : "");
        }
        CString address;
        // At least two hexadecimal digits: address 5 becomes 0x05 and address 18 becomes 0x12.
        address.Format("0x%.2X", m_model.GetDeviceAddress(d));
        m_pDevices->SetCellValue(d, kAddressColumn, address.c_str());
        m_pDevices->SetReadOnly(d, kAddressColumn);
        if (m_model.HasDataEndpoints(d)) {
            m_pDevices->SetCellEditor(d, kBreakColumn, new wxGridCellChoiceEditor(choices({"Yes", "No"})));
            // IsNoBreak is shown as "Yes", and onDeviceCell turns "Yes" back into true for
            // SetNoBreak. Both places have to keep the same pairing.
            m_pDevices->SetCellValue(d, kBreakColumn, m_model.IsNoBreak(d) ? "Yes" : "No");
        } else {
            m_pDevices->SetCellValue(d, kBreakColumn, "---");
            m_pDevices->SetReadOnly(d, kBreakColumn);
        }
    }
    if (count > 0) {
        m_pDevices->SetGridCursor(0, kAddressColumn);
        m_pDevices->SelectRow(0);
    }
}

// Discards the grid's rows and builds them anew for the current device. It must not run while the
// grid is still handling an edit of one of those rows, which is why onEndpointCell defers it.
void CEndpointHLDAssignmentDlg::fillEndpointGrid()
{
    if (m_pEndpoints->GetNumberRows() > 0)
        m_pEndpoints->DeleteRows(0, m_pEndpoints->GetNumberRows());
    const int device = GetCurrentDevice();
    // Replaced together with the grid's rows, because the handlers, the change guard and
    // AddToAssignedList use a grid row as an index into it. Without endpoints the grid is left
    // empty and disabled.
    m_endpointRows = m_model.EndpointRows(device);
    m_pEndpoints->Enable(!m_endpointRows.empty());
    if (m_endpointRows.empty())
        return;
    m_pEndpoints->AppendRows(static_cast<int>(m_endpointRows.size()));
    CEndpointConfig& config = m_model.GetConfig();
    const int address = m_model.GetDeviceAddress(device);
    // Name 0 is left out, as it is the type shown for endpoint 0; the user can choose among types
    // 1 to 3 for the others.
    const wxArrayString types = choices({kTypeNames[1], kTypeNames[2], kTypeNames[3]});
    for (int r = 0; r < static_cast<int>(m_endpointRows.size()); ++r) {
        const SEndpointRow& row = m_endpointRows[static_cast<size_t>(r)];
        m_pEndpoints->SetCellValue(r, 0, row.label.c_str());
        m_pEndpoints->SetCellAlignment(r, 0, wxALIGN_LEFT, wxALIGN_CENTRE);
        m_pEndpoints->SetReadOnly(r, 0);
        // Endpoint 0 is always the control endpoint in USB, so its type is fixed, its other cells
        // show dashes and the whole row is read-only.
        if (row.endpoint == 0) {
            m_pEndpoints->SetCellValue(r, kTypeColumn, kTypeNames[0]);
            m_pEndpoints->SetCellValue(r, kSizeColumn, "---");
            m_pEndpoints->SetCellValue(r, kIntXferColumn, "---");
            for (int c = 1; c < 4; ++c)
                m_pEndpoints->SetReadOnly(r, c);
            continue;
        }
        const int type = config.FindType(address, row.endpoint, row.direction);
        m_pEndpoints->SetCellEditor(r, kTypeColumn, new wxGridCellChoiceEditor(types));
        // A type outside 0 to 3 leaves the cell empty and keeps the index within the name table.
        m_pEndpoints->SetCellValue(r, kTypeColumn, type >= 0 && type <= 3 ? kTypeNames[type] : "");
        // Four characters are enough for 1024, the widest size that fitColumns reckons with.
        m_pEndpoints->SetCellEditor(r, kSizeColumn, new wxGridCellTextEditor(4));
        m_pEndpoints->SetCellValue(r, kSizeColumn,
                                   wxString::Format("%d", config.FindMaxPacketSize(address, row.endpoint, row.direction)));
        // The transfer choice applies to interrupt endpoints only. Name 0 stands for a single
        // transaction and name 1 for the other case; onEndpointCell passes 0 or 1 back in the same
        // sense.
        if (type == CEndpointConfig::kTypeInterrupt) {
            m_pEndpoints->SetCellEditor(r, kIntXferColumn,
                                        new wxGridCellChoiceEditor(choices({kIntXferNames[0], kIntXferNames[1]})));
            m_pEndpoints->SetCellValue(
                r, kIntXferColumn,
                kIntXferNames[config.IsSingleTransaction(address, row.endpoint, row.direction) ? 0 : 1]);
        } else {
            m_pEndpoints->SetCellValue(r, kIntXferColumn, "---");
            m_pEndpoints->SetReadOnly(r, kIntXferColumn);
        }
    }
}

// Rebuilds the list in the order of the model's rows, so that a list position can be used as a
// model row. The first row gets selected, so Remove has a target straight away.
void CEndpointHLDAssignmentDlg::fillAssignedList()
{
    m_pAssigned->DeleteAllItems();
    const std::vector<SAssignedRow>& rows = m_model.GetAssignedRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const long row = m_pAssigned->InsertItem(static_cast<long>(i), rows[i].addressText.c_str());
        m_pAssigned->SetItem(row, 1, rows[i].endpointsText.c_str());
        m_pAssigned->SetItem(row, 2, rows[i].protocol.c_str());
        m_pAssigned->SetItem(row, 3, rows[i].kind.c_str());
    }
    if (!rows.empty())
        m_pAssigned->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// The grid sends this event before it moves the cursor: the event holds the new row, while
// GetGridCursorRow still gives the old one. Equal rows mean that only the column changes. The
// refill is deferred because it reads the cursor, which would still name the previous device here.
void CEndpointHLDAssignmentDlg::onDeviceChanged(wxGridEvent& event)
{
    event.Skip();
    if (event.GetRow() == m_pDevices->GetGridCursorRow())
        return;
    CallAfter([this] { fillEndpointGrid(); });
}

void CEndpointHLDAssignmentDlg::onDeviceCell(wxGridEvent& event)
{
    const int device = event.GetRow();
    if (event.GetCol() == kZuvColumn) {
        m_model.SetZuvMark(device, m_pDevices->GetCellValue(device, kZuvColumn) == "1");
        // A changed mark can alter which endpoint rows the model gives for the device, so the grid
        // is refilled if it shows that device.
        if (device == GetCurrentDevice())
            fillEndpointGrid();
    } else if (event.GetCol() == kBreakColumn) {
        m_model.SetNoBreak(device, m_pDevices->GetCellValue(device, kBreakColumn) == "Yes");
    }
}

void CEndpointHLDAssignmentDlg::onEndpointCell(wxGridEvent& event)
{
    const int r = event.GetRow();
    const int device = GetCurrentDevice();
    if (r < 0 || r >= static_cast<int>(m_endpointRows.size()) || device < 0)
        return;
    const SEndpointRow& row = m_endpointRows[static_cast<size_t>(r)];
    const wxString value = m_pEndpoints->GetCellValue(r, event.GetCol());
    switch (event.GetCol()) {
    case kTypeColumn:
        // Finds the type number by its name; a text matching none of the three leaves the model
        // unchanged.
        for (int type = 1; type <= 3; ++type)
            if (value == kTypeNames[type])
                m_model.SetEndpointType(device, row, type);
        // The refill is needed because the transfer cell can be edited only for the interrupt
        // type. It is deferred since it deletes the rows the grid is still working on and replaces
        // m_endpointRows, into which row refers.
        CallAfter([this] { fillEndpointGrid(); });
        break;
    case kSizeColumn: {
        long size = 0;
        // Text that is not entirely a number, such as an empty cell or "64a", is not passed on,
        // and the model keeps its size.
        if (value.ToLong(&size))
            m_model.SetEndpointMaxPacketSize(device, row, static_cast<int>(size));
        break;
    }
    case kIntXferColumn:
        m_model.SetEndpointIntXfer(device, row, value == kIntXferNames[1] ? 1 : 0);
        break;
    default:
        break;
    }
}

// Turns the selection of both controls into one request to the model. The model decides whether
// the combination is acceptable and returns the refusal's text.
CString CEndpointHLDAssignmentDlg::AddToAssignedList()
{
    const long row = protocolSelection();
    // The grid's rows, last selected first.
    std::vector<SEndpointRow> selected;
    for (const int r : m_pEndpoints->GetSelectedRowsLastFirst())
        if (r >= 0 && r < static_cast<int>(m_endpointRows.size()))
            selected.push_back(m_endpointRows[static_cast<size_t>(r)]);
    CString refusal;
    if (row >= kFirstScriptRow && m_pProtocols->GetItemText(row, 1) == "User-Def") {
        // The row becomes a registry index by subtracting the first script row: list row 17 is
        // record 17 - 15 = 2.
        refusal = m_model.AssignUserDefined(GetCurrentDevice(), static_cast<int>(row - kFirstScriptRow), selected);
    } else {
        // A built-in row carries its protocol type as item data. With nothing selected -1 is
        // passed on, and the answer is left to the model.
        const int type = row < 0 ? -1 : static_cast<int>(m_pProtocols->GetItemData(row));
        refusal = m_model.AssignPreDefined(GetCurrentDevice(), type, selected);
    }
    if (refusal.IsEmpty())
        fillAssignedList();
    return refusal;
}

// A value still being typed exists only in the cell editor. Saving it raises the cell-changed
// event, whose handler passes it to the model; this has to happen before the marks are summed up
// and the dialog closes.
void CEndpointHLDAssignmentDlg::onOk()
{
    if (m_pDevices->IsCellEditControlEnabled())
        m_pDevices->SaveEditControlValue();
    if (m_pEndpoints->IsCellEditControlEnabled())
        m_pEndpoints->SaveEditControlValue();
    m_bShowNonControl = m_model.GetZuvSummary() ? TRUE : FALSE;
    EndModal(wxID_OK);
}

// --- scripts --------------------------------------------------------------------------------

void CEndpointHLDAssignmentDlg::fillProtocolList()
{
    m_pProtocols->DeleteAllItems();
    for (int i = 0; i < static_cast<int>(std::size(kProtocolOrder)); ++i) {
        const int type = kProtocolOrder[i];
        const long row = m_pProtocols->InsertItem(i, CEndpointAssignment::ProtocolName(type).c_str());
        m_pProtocols->SetItem(row, 1, "Pre-Def");
        m_pProtocols->SetItem(row, 2, "Ok");
        // The item data lets AddToAssignedList get the type without knowing the display order.
        // Script rows hold -1 instead.
        m_pProtocols->SetItemData(row, type);
    }
    const CUDDScriptList* scripts = m_model.GetScriptList();
    for (int i = 0; scripts && i < scripts->GetCount(); ++i) {
        const CUDDScriptInfo* record = scripts->GetAt(i);
        // Record i goes to row kFirstScriptRow + i. This fits only while kProtocolOrder has
        // exactly kFirstScriptRow entries, so a change to one calls for a change to the other.
        const long row = m_pProtocols->InsertItem(kFirstScriptRow + i, record->m_strProtocolName.c_str());
        m_pProtocols->SetItem(row, 1, "User-Def");
        m_pProtocols->SetItem(row, 2, record->m_bCompiled ? "Ok" : "Error");
        m_pProtocols->SetItemData(row, -1);
    }
    selectProtocolRow(0);
}

void CEndpointHLDAssignmentDlg::selectProtocolRow(long row)
{
    const long count = m_pProtocols->GetItemCount();
    // An empty list has no row to select, and std::clamp must not be called with an upper bound
    // below the lower one.
    if (count == 0)
        return;
    // Lets a caller pass the row it has just deleted. If row 16, the last of 17, is gone, 16 rows
    // remain and the selection moves to row 15.
    row = std::clamp(row, 0L, count - 1);
    m_pProtocols->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pProtocols->EnsureVisible(row);
    // Called explicitly because the first selection is made in the constructor, before the
    // selection events are bound.
    updateScriptButtons();
}

long CEndpointHLDAssignmentDlg::protocolSelection() const
{
    return m_pProtocols->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void CEndpointHLDAssignmentDlg::updateScriptButtons()
{
    // Built-in protocols cannot be removed. With no selection the row is -1, which also disables
    // the button.
    if (wxWindow* remove = FindWindow(IDC_REMOVE_SCRIPT))
        remove->Enable(protocolSelection() >= kFirstScriptRow);
}

void CEndpointHLDAssignmentDlg::onAddScript()
{
    CMorvenalFileDialog chooser(TRUE, "*.asl", nullptr,
                                OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kScriptFilter,
                                this);
    chooser.SetTitle(kScriptChooserTitle);
    if (chooser.DoModal() != IDOK)
        return;
    AddScriptFiles(chooser.GetPathNames());
}

// Handles the files one after another; one that fails shows its message and the loop goes on with
// the next. Without a registry nothing happens, as there is nowhere to add a script.
void CEndpointHLDAssignmentDlg::AddScriptFiles(const std::vector<CString>& paths)
{
    if (!m_model.GetScriptList())
        return;
    // Created when scripts are first added and then kept, so later additions in the same dialog
    // use the same engine.
    if (!m_pEngine)
        m_pEngine = std::make_unique<CUDDInterpreterEngine>(ZEMProductUSB);
    std::unique_ptr<platform::IProgress> progress;
    for (const CString& path : paths) {
        // Opened when a file needs it, so one window serves successive files until a message
        // closes it.
        if (!progress && m_bShowProgress)
            progress = platform::OpenProgress({"", 2, false});
        if (progress) {
            const int slash = path.ReverseFind('/');
            const CString name = path.Mid(slash);
            CString text;
            // Drops the last four characters, the length of ".asl", from the text shown.
            text.Format(CUDDScriptList::kLoadingText, name.Left(name.GetLength() - 4).c_str());
            progress->SetText(text);
            progress->SetPos(1);
        }
        const SScriptAdded added = m_model.AddScript(*m_pEngine, path);
        if (progress)
            progress->StepIt();
        // A negative record means there is no list row to add. A script that did not compile can
        // still have a record, and its row then says "Error".
        if (added.record >= 0) {
            const CUDDScriptInfo* record = m_model.GetScriptList()->GetAt(added.record);
            // Appending keeps rows and records aligned only as long as a new record is also the
            // registry's last.
            const long row = m_pProtocols->InsertItem(m_pProtocols->GetItemCount(), record->m_strProtocolName.c_str());
            m_pProtocols->SetItem(row, 1, "User-Def");
            m_pProtocols->SetItem(row, 2, added.compiled ? "Ok" : "Error");
            m_pProtocols->SetItemData(row, -1);
        }
        if (!added.message.IsEmpty()) {
            // A message interrupts the progress: the next file opens it anew.
            if (progress) {
                progress->Close();
                progress.reset();
            }
            platform::ShowMessageBox(added.message, nullptr, MB_OK);
        }
    }
    // Null here if the last file ended with a message or no window was wanted.
    if (progress)
        progress->Close();
}

void CEndpointHLDAssignmentDlg::onRemoveScript()
{
    CUDDScriptList* scripts = m_model.GetScriptList();
    const long selected = protocolSelection();
    if (!scripts || selected < kFirstScriptRow)
        return;
    const int record = static_cast<int>(selected - kFirstScriptRow);
    if (!scripts->GetAt(record))
        return;
    // The question comes up only if assignments use the script. The path is read from the record
    // while it still exists, before RemoveScript.
    if (!m_model.CollectScriptRows(scripts->GetAt(record)->m_strScriptPath).empty() &&
        platform::ShowMessageBox(SMessages::kRemoveUsedScript, nullptr, MB_OKCANCEL) != IDOK)
        return;
    m_model.RemoveScript(record);
    // The record and its list row go together; otherwise the rows after it would point to the
    // wrong records.
    m_pProtocols->DeleteItem(selected);
    fillAssignedList();
    // The next script has moved up into this row and gets selected; after the last one, the
    // selection goes to the row above.
    selectProtocolRow(selected);
}

void CEndpointHLDAssignmentDlg::onRemoveAllScripts()
{
    CUDDScriptList* scripts = m_model.GetScriptList();
    if (!scripts)
        return;
    if (platform::ShowMessageBox(SMessages::kRemoveAllScripts, "Notify", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return;
    // Looks for the first script in use, as one is enough to need the second question. Nothing has
    // been changed up to then, so cancelling either question leaves everything as it was.
    bool used = false;
    for (int i = 0; i < scripts->GetCount() && !used; ++i)
        used = !m_model.CollectScriptRows(scripts->GetAt(i)->m_strScriptPath).empty();
    if (used && platform::ShowMessageBox(SMessages::kRemoveAllUsed, nullptr, MB_OKCANCEL) != IDOK)
        return;
    m_model.RemoveAllScripts();
    // Rebuilt from the emptied registry, which leaves the built-in rows with the first one
    // selected.
    fillProtocolList();
    fillAssignedList();
}
