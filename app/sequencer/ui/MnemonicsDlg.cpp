/*
 * Builds a dialog that pairs eight packet rows with eight check boxes, for editing the patterns of
 * a mnemonic set. The constructor prepares its own display settings and the patterns first, then
 * creates the border window, and binds the rows last. ApplySettingsToRows ties each row to a
 * pattern record, so it has to run again whenever those records are replaced, as after Load and
 * Cancel. Check states go straight to m_editing, which also does the work behind Save, Load, OK
 * and Cancel.
 */
#include "app/sequencer/ui/MnemonicsDlg.h"

#include "app/controls/MorvenalFileDialog.h"
#include "app/model/DisplayCell.h"
#include "app/model/USBPacket.h"
#include "platform/MessageBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

CMnemonicsDlg::CMnemonicsDlg(wxWindow* parent, CMnemonicSet& set, const CString& configPath,
                             const CDisplaySettings& viewerSettings, int analyzerSpeed, CDataBlockList* blocks)
    : wxDialog(parent, kDialogId, "Mnemonics ", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_editing(set, configPath)
{
    // The dialog works on a copy, so hiding cells for pattern editing does not change the trace
    // display of the caller.
    m_settings.Copy(viewerSettings);
    AdjustForPatterns(m_settings);
    set.SetDataBlocks(blocks);
    // Both limits matter: a set of five patterns stops the loop at 5, and a longer one stops at
    // the eight rows.
    for (int i = 0; i < set.GetCount() && i < kRowCount; ++i)
        if (CUSBPacket* pattern = set.GetPattern(i)) {
            pattern->SetSpeed(analyzerSpeed);
            pattern->SetDataBlockList(blocks);
        }

    auto* checks = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < kRowCount; ++i) {
        wxString label;
        label.Printf("&%d", i);
        auto* box = new wxCheckBox(this, kFirstCheckId + i, label);
        box->SetValue(m_editing.GetCheck(i) != 0);
        // The index is captured by value because the loop variable is gone by the time a box is
        // clicked.
        box->Bind(wxEVT_CHECKBOX, [this, i](wxCommandEvent& event) { m_editing.SetCheck(i, event.IsChecked() ? 1 : 0); });
        m_checks[static_cast<size_t>(i)] = box;
        checks->Add(box, 0, wxBOTTOM, 4);
    }

    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, wxEmptyString);
    // The border takes an array of pointers while the rows are held by value. The pointers stay
    // valid because the elements of a member std::array do not move.
    for (int i = 0; i < kRowCount; ++i)
        m_rowPtrs[static_cast<size_t>(i)] = &m_rows[static_cast<size_t>(i)];
    m_border = new CPacketsBorder;
    m_border->Create(group->GetStaticBox(), CPacketsBorder::kWindowId);
    m_border->SetMinSize(wxSize(900, 360));
    m_border->SetRows(m_rowPtrs.data(), &m_settings);
    m_border->CreateChildControls();
    m_border->SetOwner(this);
    m_border->SetViewerSettings(nullptr);
    group->Add(m_border, 1, wxEXPAND | wxALL, 2);
    // SetRows must have run by now, since ConnectRow hands each row the settings stored there.
    ApplySettingsToRows();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kSaveId, "&Save"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, kLoadId, "&Load"), 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "&Cancel"), 0);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(checks, 0, wxALL, 6);
    body->Add(group, 1, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 6);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND);
    top->Add(buttons, 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onSave(); }, kSaveId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onLoad(); }, kLoadId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onCancel(); }, wxID_CANCEL);
    // The window's close box and Escape are Cancel too.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { onCancel(); });
    // The border gives the rows their rectangles while it paints, so the boxes are aligned after
    // the show event has been dealt with.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown())
            CallAfter([this] { placeChecks(); });
    });
    m_border->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        CallAfter([this] { placeChecks(); });
    });
}

CMnemonicsDlg::~CMnemonicsDlg()
{
    // The rows point into the window: it goes first.
    if (m_border) {
        // With the owner cleared, the border cannot call ApplySettingsToRows on a dialog that is
        // being destroyed. Destroy deletes a child window at once, before the member rows go.
        m_border->SetOwner(nullptr);
        m_border->Destroy();
        m_border = nullptr;
    }
}

void CMnemonicsDlg::AdjustForPatterns(CDisplaySettings& settings)
{
    for (int i = 0; i < settings.GetPacketTypeCellCount(); ++i)
        if (CDisplayCell* cell = settings.GetPacketTypeCell(i))
            cell->m_bVisible = 3;
    settings.SetTraceMode(FALSE);
    // Pattern fields take don't-care digits and are typed into.
    settings.SetDontCareFormats();
    settings.MakePacketFieldsEditable();
    // HSynch, Synch, port, speed and the cells 20 and 21 say nothing of a pattern.
    for (int id : {int(CUSBPacket::FieldHSynch), int(CUSBPacket::FieldSynch), 16, int(CUSBPacket::FieldSpeed), 20, 21})
        if (CDisplayCell* cell = settings.FindCell(id))
            cell->m_bVisible = FALSE;
    // The search does not stop at the first match, so several event cells with the same id are all
    // hidden.
    for (int id : {9, 1, 5, 13})
        for (int i = 0; i < settings.GetEventTypeCellCount(); ++i)
            if (CDisplayCell* cell = settings.GetEventTypeCell(i); cell && cell->GetId() == id)
                cell->m_bVisible = FALSE;
    settings.SetViewerKind(CDisplaySettings::PacketPatternViewer);
}

// The border calls this too, after a colour or format change. A row beyond the end of the set gets
// a null packet: with six patterns, rows 6 and 7 have none.
void CMnemonicsDlg::ApplySettingsToRows()
{
    CMnemonicSet& set = m_editing.GetSet();
    for (int i = 0; i < kRowCount; ++i) {
        CPacketRowRenderer& row = m_rows[static_cast<size_t>(i)];
        m_border->ConnectRow(row);
        row.SetPidFieldTable(&m_table);
        row.SetPacket(i < set.GetCount() ? set.GetPattern(i) : nullptr);
    }
    m_border->Redraw();
}

void CMnemonicsDlg::placeChecks()
{
    if (!m_border)
        return;
    // Each box's middle on its row's middle.
    for (int i = 0; i < kRowCount; ++i) {
        const CRect rc = m_rows[static_cast<size_t>(i)].GetRect();
        // A row without height has no middle to align with, so its box stays where it is.
        if (rc.bottom <= rc.top)
            continue;
        wxCheckBox* box = m_checks[static_cast<size_t>(i)];
        // Row rectangles are in the border's coordinates and boxes in the dialog's, so the point
        // goes through screen coordinates. A row from 40 to 60 has its middle at 50; if the border
        // starts 10 lower than the dialog, that becomes 60, and a box 20 high is moved to 50.
        const wxPoint middle = ScreenToClient(m_border->ClientToScreen(wxPoint(0, (rc.top + rc.bottom) / 2)));
        const wxPoint at = box->GetPosition();
        box->Move(at.x, middle.y - box->GetSize().GetHeight() / 2);
    }
}

CString CMnemonicsDlg::chooseFile(bool save)
{
    if (m_chooseFile)
        return m_chooseFile(save);
    // Only saving can replace a file, so only saving asks before overwriting.
    const DWORD flags = save ? (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT) : OFN_HIDEREADONLY;
    CMorvenalFileDialog dialog(save ? FALSE : TRUE, CMnemonicsEditing::kDefaultExtension, nullptr, flags,
                               CMnemonicSet::kFileFilter, this);
    if (dialog.DoModal() != IDOK)
        return CString();
    // Linux file names are case-sensitive: the path keeps its case.
    return dialog.GetPathName();
}

void CMnemonicsDlg::onSave()
{
    const CString path = chooseFile(true);
    if (!path.IsEmpty())
        m_editing.SaveTo(path);
}

void CMnemonicsDlg::onLoad()
{
    const CString path = chooseFile(false);
    // The rows are bound again only after a load that succeeded.
    if (path.IsEmpty() || !m_editing.LoadFrom(path))
        return;
    // The set's patterns are new records: the rows bind to them again.
    ApplySettingsToRows();
}

void CMnemonicsDlg::onOk()
{
    // An open field is committed first.
    m_border->SetFocus();
    m_editing.Ok();
    EndModal(wxID_OK);
}

void CMnemonicsDlg::onCancel()
{
    m_editing.Cancel();
    // The rows must not keep the records Cancel replaced.
    ApplySettingsToRows();
    // EndModal is valid only while a modal loop runs; a dialog shown without one is just hidden.
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}
