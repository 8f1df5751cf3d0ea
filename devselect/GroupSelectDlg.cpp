#include "devselect/GroupSelectDlg.h"

#include "hal/ZEMDeviceManager.h"
#include "platform/MessageBox.h"

#include <wx/dcmemory.h>
#include <wx/sizer.h>

namespace devselect {

// The group list's rows as a tree: item ids are row numbers plus one.
class CGroupTreeModel : public wxDataViewModel
{
public:
    explicit CGroupTreeModel(CGroupDeviceList& list) : m_list(list) {}

    static wxDataViewItem Item(int row) { return wxDataViewItem(reinterpret_cast<void*>(static_cast<intptr_t>(row + 1))); }
    static int Row(const wxDataViewItem& item) { return static_cast<int>(reinterpret_cast<intptr_t>(item.GetID())) - 1; }

    unsigned int GetColumnCount() const override { return 5; }
    wxString GetColumnType(unsigned int col) const override { return col == 0 ? "wxDataViewIconText" : "string"; }

    void GetValue(wxVariant& value, const wxDataViewItem& item, unsigned int col) const override
    {
        const SGroupListRow* r = At(item);
        if (!r) {
            value = col == 0 ? wxVariant(wxDataViewIconText()) : wxVariant(wxString());
            return;
        }
        switch (col) {
        case 0: {
            wxDataViewIconText text(wxString::FromUTF8(r->FirstColumn().c_str()));
            if (!r->isGroup)
                text.SetBitmapBundle(DeviceBitmap(r->device.inUse ? 1 : 0));
            value << text;
            break;
        }
        case 1:
            value = wxString(r->device.InUseText());
            break;
        case 2:
            value = r->isGroup ? wxString() : wxString::FromUTF8(r->device.connection.c_str());
            break;
        case 3:
            value = wxString::FromUTF8(r->DeviceTypeText().c_str());
            break;
        default:
            value = r->isGroup ? wxString() : wxString::FromUTF8(r->device.alias.c_str());
            break;
        }
    }

    // Names are edited by the dialog's own in-place editor.
    bool SetValue(const wxVariant&, const wxDataViewItem&, unsigned int) override { return false; }

    wxDataViewItem GetParent(const wxDataViewItem& item) const override
    {
        const int row = Row(item);
        const auto& rows = m_list.Rows();
        if (row < 0 || row >= static_cast<int>(rows.size()) || rows[static_cast<size_t>(row)].topLevel)
            return wxDataViewItem();
        for (int r = row - 1; r >= 0; --r)
            if (rows[static_cast<size_t>(r)].isGroup)
                return Item(r);
        return wxDataViewItem();
    }

    bool IsContainer(const wxDataViewItem& item) const override
    {
        if (!item.IsOk())
            return true;
        const SGroupListRow* r = At(item);
        return r && r->isGroup;
    }
    bool HasContainerColumns(const wxDataViewItem&) const override { return true; }

    unsigned int GetChildren(const wxDataViewItem& parent, wxDataViewItemArray& children) const override
    {
        const auto& rows = m_list.Rows();
        if (!parent.IsOk()) {
            for (size_t r = 0; r < rows.size(); ++r)
                if (rows[r].topLevel)
                    children.Add(Item(static_cast<int>(r)));
            return static_cast<unsigned int>(children.size());
        }
        const int head = Row(parent);
        for (int r = head + 1; r < static_cast<int>(rows.size()) && !rows[static_cast<size_t>(r)].topLevel; ++r)
            children.Add(Item(r));
        return static_cast<unsigned int>(children.size());
    }

    const SGroupListRow* At(const wxDataViewItem& item) const
    {
        const int row = Row(item);
        if (!item.IsOk() || row < 0 || row >= static_cast<int>(m_list.Rows().size()))
            return nullptr;
        return &m_list.Rows()[static_cast<size_t>(row)];
    }

private:
    CGroupDeviceList& m_list;
};

namespace {

// The tool images: two boards joined (cascade), two boards apart (break),
// a pen (rename).
wxBitmap ToolBitmap(int kind)
{
    wxBitmap bitmap(16, 16, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(wxColour(40, 40, 40)));
    dc.SetBrush(wxBrush(wxColour(120, 160, 220)));
    if (kind == 0) {
        dc.DrawRectangle(1, 2, 9, 6);
        dc.DrawRectangle(6, 8, 9, 6);
    } else if (kind == 1) {
        dc.DrawRectangle(0, 1, 7, 6);
        dc.DrawRectangle(9, 9, 7, 6);
        dc.DrawLine(2, 14, 14, 2);
    } else {
        dc.SetPen(wxPen(wxColour(40, 40, 40), 2));
        dc.DrawLine(3, 13, 13, 3);
        dc.DrawLine(2, 14, 4, 14);
    }
    dc.SelectObject(wxNullBitmap);
    bitmap.SetMask(new wxMask(bitmap, *wxWHITE));
    return bitmap;
}

} // namespace

CGroupSelectDlg::CGroupSelectDlg(wxWindow* parent, CZEMDeviceManager& dm)
    : CRescanDialog(parent, [this] { m_list.Rescan(); }),
      m_list(dm)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_noDevice = new wxStaticText(this, kIdNoDevice, " No device found, Press 'Rescan Devices' to find new device(s)");
    top->Add(m_noDevice, 0, wxLEFT | wxRIGHT | wxTOP, 12);
    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    m_cascade = new wxBitmapButton(this, kIdCascade, ToolBitmap(0));
    m_cascade->SetToolTip("Press this button to cascade selected devices.");
    m_break = new wxBitmapButton(this, kIdBreak, ToolBitmap(1));
    m_break->SetToolTip("Press this button to break selected group to single devices.");
    m_rename = new wxBitmapButton(this, kIdRename, ToolBitmap(2));
    m_rename->SetToolTip("Press this button to edit the name of the selected group.");
    tools->Add(m_cascade, 0, wxRIGHT, 4);
    tools->Add(m_break, 0, wxRIGHT, 4);
    tools->Add(m_rename, 0, wxRIGHT, 4);
    top->Add(tools, 0, wxLEFT | wxRIGHT | wxTOP, 12);
    m_tree = new wxDataViewCtrl(this, kIdGroupList, wxDefaultPosition, wxSize(680, 200),
                                wxDV_MULTIPLE | wxDV_ROW_LINES | wxDV_HORIZ_RULES | wxDV_VERT_RULES);
    m_model = new CGroupTreeModel(m_list);
    m_tree->AssociateModel(m_model);
    m_model->DecRef();
    m_tree->AppendIconTextColumn("Device ID", 0, wxDATAVIEW_CELL_INERT, 170);
    m_tree->AppendTextColumn("In Use", 1, wxDATAVIEW_CELL_INERT, 55);
    m_tree->AppendTextColumn("Connection Type", 2, wxDATAVIEW_CELL_INERT, 125);
    m_tree->AppendTextColumn("Device Type", 3, wxDATAVIEW_CELL_INERT, 160);
    m_tree->AppendTextColumn("Alias Name", 4, wxDATAVIEW_CELL_INERT, 150);
    top->Add(m_tree, 1, wxEXPAND | wxALL, 12);
    top->Add(MakeHint(this, kIdGroupHint, "Please hold Ctrl + Left button of mouse for multi selection"), 0,
             wxLEFT | wxRIGHT, 12);
    // The sequencer choice is kept hidden, as the layout has it.
    m_single = new wxRadioButton(this, 24033, "Single Sequencer", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_multi = new wxRadioButton(this, 24004, "Multi Sequencer");
    m_single->SetValue(true);
    m_single->Hide();
    m_multi->Hide();
    auto* scanRow = new wxBoxSizer(wxHORIZONTAL);
    m_finding = new wxStaticText(this, kIdFinding, "Finding Device(s)...");
    m_progress = new wxGauge(this, kIdProgress, 100, wxDefaultPosition, wxSize(200, -1));
    scanRow->Add(m_finding, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    scanRow->Add(m_progress, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(scanRow, 0, wxEXPAND | wxALL, 12);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_rescanButton = new wxButton(this, kIdRescan, "Rescan Devices");
    m_ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(m_rescanButton);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);

    m_tree->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent&) { Evaluate(); });
    // Other notifications of the list (column clicks, right clicks, the
    // toolkit's own editing) change nothing.
    m_tree->Bind(wxEVT_DATAVIEW_ITEM_START_EDITING, [](wxDataViewEvent& e) { e.Veto(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_list.Cascade(SelectedRows(), m_single->GetValue() ? 0 : 1);
        Fill();
        SelectRow(m_list.LastGroupRow());
        m_cascade->Enable(false);
        m_break->Enable(true);
        m_rename->Enable(true);
    }, kIdCascade);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const std::vector<int> rows = SelectedRows();
        m_chosen.clear();
        if (!rows.empty())
            m_list.Break(rows.front());
        Fill();
        m_break->Enable(false);
        m_rename->Enable(false);
        m_ok->Enable(false);
    }, kIdBreak);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const std::vector<int> rows = SelectedRows();
        if (!rows.empty())
            StartRename(rows.front());
    }, kIdRename);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartRescan(); }, kIdRescan);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_rescan.Stop();
        m_chosen = m_list.ChosenGroups(SelectedRows());
        EndModal(wxID_OK);
    }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_rescan.Stop();
        EndModal(wxID_CANCEL);
    }, wxID_CANCEL);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        e.Skip();
        m_ok->Enable(false);
        m_cascade->Enable(false);
        m_break->Enable(false);
        m_rename->Enable(false);
        m_list.Fill();
        Fill();
        m_noDevice->Show(m_list.Rows().empty());
        SelectRow(m_list.Rows().empty() ? -1 : 0);
        m_progress->Hide();
        m_finding->Hide();
        Layout();
    });
    CentreOnParent();
}

CGroupSelectDlg::~CGroupSelectDlg() = default;

void CGroupSelectDlg::SetLastDeviceIds(const CArray<LONGLONG, LONGLONG>& ids)
{
    m_lastIds.RemoveAll();
    for (INT_PTR i = 0; i < ids.GetSize(); ++i)
        m_lastIds.Add(ids[i]);
}

wxDataViewItem CGroupSelectDlg::ItemOfRow(int row) const
{
    return CGroupTreeModel::Item(row);
}

std::vector<int> CGroupSelectDlg::SelectedRows() const
{
    wxDataViewItemArray items;
    m_tree->GetSelections(items);
    std::vector<int> rows;
    for (const wxDataViewItem& item : items)
        rows.push_back(CGroupTreeModel::Row(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CGroupSelectDlg::Fill()
{
    // The model's rows were rebuilt by the list: the view starts afresh.
    m_model->Cleared();
    for (int r = 0; r < static_cast<int>(m_list.Rows().size()); ++r)
        if (m_list.Rows()[static_cast<size_t>(r)].isGroup)
            m_tree->Expand(ItemOfRow(r));
    if (m_list.LastGroupRow() >= 0) {
        SelectRow(m_list.LastGroupRow());
        m_ok->Enable(true);
    }
}

void CGroupSelectDlg::SelectRow(int row)
{
    m_tree->UnselectAll();
    if (row >= 0 && row < static_cast<int>(m_list.Rows().size())) {
        m_tree->Select(ItemOfRow(row));
        m_tree->SetCurrentItem(ItemOfRow(row));
    }
    Evaluate();
}

void CGroupSelectDlg::Evaluate()
{
    const SGroupButtons b = m_list.Evaluate(SelectedRows());
    m_ok->Enable(b.ok);
    m_cascade->Enable(b.cascade);
    m_break->Enable(b.breakGroup);
    m_rename->Enable(b.rename);
}

void CGroupSelectDlg::StartRename(int row)
{
    if (m_editor || row < 0 || row >= static_cast<int>(m_list.Rows().size()))
        return;
    const SGroupListRow& r = m_list.Rows()[static_cast<size_t>(row)];
    wxRect rect = m_tree->GetItemRect(ItemOfRow(row), m_tree->GetColumn(0));
    // Past the expander and the image.
    rect.x += 20;
    rect.width = std::max(rect.width - 20, 80);
    // A child of the dialog laid over the cell: the toolkit's tree holds no
    // child windows of its own.
    const wxPoint at = ScreenToClient(m_tree->GetMainWindow()->ClientToScreen(rect.GetPosition()));
    m_editor = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(r.FirstColumn().c_str()), at,
                              wxSize(rect.width, rect.height + 4), wxTE_PROCESS_ENTER);
    m_editor->SelectAll();
    m_editor->SetFocus();
    m_editor->Bind(wxEVT_TEXT_ENTER, [this, row](wxCommandEvent&) { EndRename(row, false); });
    m_editor->Bind(wxEVT_CHAR_HOOK, [this, row](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE)
            EndRename(row, true);
        else
            e.Skip();
    });
    m_editor->Bind(wxEVT_KILL_FOCUS, [this, row](wxFocusEvent& e) {
        e.Skip();
        CallAfter([this, row] { EndRename(row, false); });
    });
    m_editor->Show();
}

void CGroupSelectDlg::EndRename(int row, bool cancelled)
{
    if (!m_editor)
        return;
    const wxString text = cancelled ? wxString() : m_editor->GetValue();
    // The editor goes once its own event is over, the focus back on the list.
    wxTextCtrl* editor = m_editor;
    m_editor = nullptr;
    m_tree->SetFocus();
    editor->Hide();
    CallAfter([editor] { editor->Destroy(); });
    FinishRename(row, text);
    m_model->ItemChanged(ItemOfRow(row));
}

bool CGroupSelectDlg::FinishRename(int row, const wxString& text)
{
    if (m_list.Rename(row, CString(text.utf8_str().data())))
        return true;
    // The group keeps its name.
    CallAfter([] { platform::ShowMessageBox("Group name should have a value.", nullptr, MB_OK); });
    return false;
}

void CGroupSelectDlg::StartRescan()
{
    if (m_rescan.IsScanning())
        return;
    m_chosen.clear();
    m_progress->SetRange(100);
    m_progress->SetValue(0);
    m_progress->Show();
    m_finding->Show();
    m_rescanButton->Enable(false);
    Layout();
    m_rescan.Start();
}

void CGroupSelectDlg::OnRound(int progress, bool last)
{
    Fill();
    m_progress->SetValue(progress);
    if (!last)
        return;
    m_progress->Hide();
    m_finding->Hide();
    m_rescanButton->Enable(true);
    m_noDevice->Show(m_list.Rows().empty());
    SelectRow(m_list.Rows().empty() ? -1 : 0);
    m_tree->SetFocus();
    Layout();
}

} // namespace devselect
