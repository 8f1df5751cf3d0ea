#include "app/render/CustomTransactionDlg.h"

#include "app/model/DataBlockList.h"
#include "app/model/DisplayCell.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransaction.h"
#include "app/render/PacketRowRenderer.h"
#include "app/sequencer/PacketTypeDlg.h"
#include "platform/MessageBox.h"

#include <wx/combobox.h>
#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/tooltip.h>

using P = CUSBPacket;
namespace cp = custompattern;


CCustomTransactionDlg::CCustomTransactionDlg(wxWindow* parent)
    : wxPanel(parent, ID_PANE, wxDefaultPosition, wxSize(690, 4 * patternrows::kRowHeight + 12),
              wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE, "CCustomTransactionDlg"),
      m_pSettings(std::make_unique<CDisplaySettings>())
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(wxFont(wxFontInfo(wxSize(0, 14)).FaceName("Arial")));
    m_pEdit = new wxTextCtrl(this, ID_NUMERIC_EDIT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxTE_PROCESS_ENTER | wxBORDER_SIMPLE);
    m_pEdit->Hide();
    m_pEdit->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { commitEdit(); });
    m_pEdit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        CallAfter([this] { commitEdit(); });
    });
    m_askComment = [this](CString& comment) {
        wxTextEntryDialog dialog(this, "Comment:", "Bookmark Comment", wxString::FromUTF8(comment.c_str()));
        if (dialog.ShowModal() != wxID_OK)
            return false;
        comment = dialog.GetValue().utf8_str().data();
        return true;
    };

    Bind(wxEVT_PAINT, &CCustomTransactionDlg::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CCustomTransactionDlg::onLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CCustomTransactionDlg::onLeftDouble, this);
    Bind(wxEVT_RIGHT_DOWN, &CCustomTransactionDlg::onRightDown, this);
    Bind(wxEVT_MOTION, &CCustomTransactionDlg::onMotion, this);
    Bind(wxEVT_MENU, &CCustomTransactionDlg::onMenu, this, ID_BOOKMARK, ID_DEC);
}

CCustomTransactionDlg::~CCustomTransactionDlg() = default;

void CCustomTransactionDlg::Init(const CDisplaySettings* viewerSettings)
{
    if (viewerSettings)
        m_pSettings->Copy(*viewerSettings);
    else
        m_pSettings->ResetToDefaults();
    m_pSettings->SetViewerKind(103);
    m_pSettings->SetTraceMode(FALSE);
    patternrows::AdjustSettings(*m_pSettings);
    if (m_pTransaction == nullptr)
        return;
    // A transaction not of the six types becomes the first of them.
    const int code = cp::TypeIndex(m_pTransaction->GetType()) >= 0 ? m_pTransaction->GetType() : 0;
    // The default pattern of an empty transaction is what the project meant
    // already: building it does not mark the document modified.
    cp::ApplyTransactionType(*m_pTransaction, code, m_nSpeed);
    m_pTransaction->SetCommentPresent(1);
    m_row.SetTransaction(m_pTransaction, m_pSettings.get(), m_pBlocks);
    Rebuild();
}

void CCustomTransactionDlg::SetSpeed(int analyzerSpeed)
{
    m_nSpeed = cp::PacketSpeed(analyzerSpeed);
    if (m_pTransaction == nullptr)
        return;
    CUSBTransaction before;
    before = *m_pTransaction;
    m_pTransaction->SetSpeed(m_nSpeed);
    cp::ApplySpeed(*m_pTransaction, m_nSpeed);
    m_row.UpdateAfterPidChange();
    Rebuild();
    if (!m_pTransaction->IsEqual(before))
        changed();
}

void CCustomTransactionDlg::Rebuild()
{
    m_row.LayoutAt(6, 4);
    const CRect r = m_row.GetRect();
    SetVirtualSize(r.right + 8, r.bottom + 8);
    Refresh();
}

void CCustomTransactionDlg::changed()
{
    if (m_modified)
        m_modified();
}

void CCustomTransactionDlg::applyTransactionType(int code)
{
    if (m_pTransaction == nullptr)
        return;
    if (cp::ApplyTransactionType(*m_pTransaction, code, m_nSpeed))
        m_row.SetTransaction(m_pTransaction, m_pSettings.get(), m_pBlocks);
    Rebuild();
    changed();
}

int CCustomTransactionDlg::packetIndexOf(const CCustomPacketRowRenderer* row) const
{
    if (row == nullptr || m_pTransaction == nullptr)
        return -1;
    for (int i = 0; i < m_pTransaction->GetPacketCount(); ++i)
        if (m_pTransaction->GetPacketAt(i) == row->GetPacket())
            return i;
    return -1;
}

// --- the in-place controls ---------------------------------------------------------------------

void CCustomTransactionDlg::placeCombo(const CRect& rect, bool editable)
{
    // The combo box is made again on the cell: a list, or a list with an
    // edit field.
    if (m_pCombo) {
        m_pCombo->Destroy();
        m_pCombo = nullptr;
    }
    const long style = editable ? (wxCB_DROPDOWN | wxTE_PROCESS_ENTER) : wxCB_READONLY;
    m_pCombo = new wxComboBox(this, ID_COMBO, wxEmptyString, wxPoint(rect.left, rect.top),
                              wxSize(std::max(rect.Width(), 90), -1), 0, nullptr, style);
    m_pCombo->SetFont(GetFont());
    m_pCombo->Hide();
    m_pCombo->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { endComboEdit(0); });
    m_pCombo->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { endComboEdit(0); });
    // Focus lost to the combo box's own list, or by a combo box made again
    // since, ends nothing.
    const int generation = ++m_nComboGeneration;
    m_bListOpen = false;
    m_pCombo->Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent& event) {
        event.Skip();
        m_bListOpen = true;
    });
    m_pCombo->Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent& event) {
        event.Skip();
        m_bListOpen = false;
    });
    m_pCombo->Bind(wxEVT_KILL_FOCUS, [this, generation](wxFocusEvent& event) {
        event.Skip();
        CallAfter([this, generation] {
            if (generation != m_nComboGeneration || m_bListOpen || !m_pCombo || !m_pCombo->IsShown())
                return;
            const wxWindow* focus = FindFocus();
            if (focus == m_pCombo || (focus && focus->GetParent() == m_pCombo))
                return;
            endComboEdit(2);
        });
    });
}

void CCustomTransactionDlg::showCombo(bool openList)
{
    m_pCombo->Show();
    m_pCombo->Raise();
    m_pCombo->SetFocus();
    // The lists of the type cells open at once; the data cell's waits for
    // typing or its arrow.
    if (openList) {
        const int generation = m_nComboGeneration;
        CallAfter([this, generation] {
            if (generation == m_nComboGeneration && m_pCombo && m_pCombo->IsShown())
                m_pCombo->Popup();
        });
    }
}

void CCustomTransactionDlg::showTypeCombo()
{
    const SPatternCell* cell = m_row.FindOwnCell(SPatternCell::kTypeId);
    if (cell == nullptr)
        return;
    placeCombo(cell->ValueRect(), false);
    m_bTypeCombo = true;
    m_edit = SEdit();
    int selected = 0;
    const auto& types = cp::TransactionTypes();
    for (size_t i = 0; i < types.size(); ++i) {
        m_pCombo->Append(types[i].text);
        if (m_pTransaction && types[i].code == m_pTransaction->GetType())
            selected = static_cast<int>(i);
    }
    m_pCombo->SetSelection(selected);
    showCombo(true);
}

void CCustomTransactionDlg::placeEdit(const SPatternCell& cell, const CString& text, bool upperCase)
{
    const CRect r = cell.ValueRect();
    m_pEdit->SetSize(r.left, r.top, std::max(r.Width(), 40), r.Height());
    m_pEdit->ChangeValue(wxString::FromUTF8(text.c_str()));
    m_pEdit->SetMaxLength(upperCase ? 32 : 64);
    m_pEdit->Show();
    m_pEdit->Raise();
    m_pEdit->SetFocus();
    m_pEdit->SelectAll();
}

void CCustomTransactionDlg::commitEdit()
{
    if (!m_pEdit->IsShown() || m_bEnding)
        return;
    m_bEnding = true;
    const SEdit edit = m_edit;
    m_edit = SEdit();
    m_pEdit->Hide();
    CString text = m_pEdit->GetValue().utf8_str().data();
    text.Trim();
    bool done = false;
    CUSBPacket* packet = edit.packet >= 0 && m_pTransaction ? m_pTransaction->GetPacketAt(edit.packet) : nullptr;
    if (edit.kind == SEdit::OwnField) {
        done = m_row.SetFieldTextOfPackets(edit.field, text, edit.format);
        if (done)
            for (int i = 0; i < m_pTransaction->GetPacketCount(); ++i)
                CPacketRowRenderer::UpdateCrc5(*m_pTransaction->GetPacketAt(i));
    } else if (edit.kind == SEdit::PacketName && packet) {
        packet->SetName(text.MakeUpper());
        done = true;
    } else if (edit.kind == SEdit::PacketField && packet) {
        done = packet->SetFieldText(edit.field, text, edit.format) != FALSE;
        if (done && edit.field != P::FieldCRC5)
            CPacketRowRenderer::UpdateCrc5(*packet);
    }
    if (done) {
        m_row.UpdateAfterPidChange();
        Rebuild();
        changed();
    }
    m_bEnding = false;
}

void CCustomTransactionDlg::beginEdit(const CPoint& point)
{
    // A click elsewhere ends the edit in progress: typed text lands first.
    commitEdit();
    if (m_pCombo && m_pCombo->IsShown())
        endComboEdit(2);
    CCustomPacketRowRenderer* row = nullptr;
    SPatternCell* cell = m_row.CellAtPoint(point, &row);
    if (cell == nullptr || m_pTransaction == nullptr)
        return;
    if (row == nullptr) {
        if (cell->kind == SPatternCell::KindType) {
            showTypeCombo();
        } else if (cell->kind == SPatternCell::KindField && !cell->readOnly) {
            m_edit = SEdit{SEdit::OwnField, -1, cell->field, cell->format};
            placeEdit(*cell, cell->text, false);
        }
        return;
    }
    const int index = packetIndexOf(row);
    CUSBPacket& packet = *row->GetPacket();
    m_bTypeCombo = false;
    if (cell->kind == SPatternCell::KindType) {
        if (cell->hasIcon && cell->IconRect().PtInRect(point)) {
            openPacketTypeDialog(packet);
            return;
        }
        if (!row->IsDataEditable() || cell->readOnly)
            return;
        const std::vector<cp::SPidChoice> choices = cp::PidChoices(cp::KindOf(packet), m_nSpeed);
        if (choices.empty())
            return;
        placeCombo(cell->ValueRect(), false);
        m_edit = SEdit{SEdit::PacketType, index, SPatternCell::kTypeId, 0};
        for (size_t i = 0; i < choices.size(); ++i) {
            m_pCombo->Append(wxString::FromUTF8(choices[i].text.c_str()));
            if (choices[i].pid == packet.GetPid())
                m_pCombo->SetSelection(static_cast<int>(i));
        }
        showCombo(true);
    } else if (cell->kind == SPatternCell::KindCaption) {
        m_edit = SEdit{SEdit::PacketName, index, SPatternCell::kNameId, 0};
        placeEdit(*cell, packet.GetName(), true);
    } else if (cell->field == P::FieldData) {
        if (!row->IsDataEditable())
            return;
        placeCombo(cell->ValueRect(), true);
        m_edit = SEdit{SEdit::PacketData, index, P::FieldData, cell->format};
        if (!packet.GetPayload().UsesDataBlock())
            m_pCombo->ChangeValue(wxString::FromUTF8(packet.GetDataText(cell->format).c_str()));
        for (int i = 0; m_pBlocks && i < m_pBlocks->GetSize(); ++i) {
            const CString item = "[" + m_pBlocks->GetBlockName(i) + "]";
            m_pCombo->Append(wxString::FromUTF8(item.c_str()));
            if (item == cell->text)
                m_pCombo->SetSelection(i);
        }
        showCombo(false);
    } else if (cell->kind == SPatternCell::KindField && !cell->readOnly) {
        m_edit = SEdit{SEdit::PacketField, index, cell->field, cell->format};
        placeEdit(*cell, cell->text, false);
    }
}

void CCustomTransactionDlg::endComboEdit(int reason)
{
    if (m_bEnding || m_pCombo == nullptr || !m_pCombo->IsShown())
        return;
    m_bEnding = true;
    if (m_bTypeCombo) {
        m_bTypeCombo = false;
        if (reason == 0)
            chooseType();
    } else if (m_edit.kind == SEdit::PacketType) {
        choosePid(reason);
    } else if (m_edit.kind == SEdit::PacketData) {
        chooseData(reason);
    }
    m_edit = SEdit();
    // Hidden once its events are through, unless made again meanwhile.
    const int generation = m_nComboGeneration;
    CallAfter([this, generation] {
        if (generation == m_nComboGeneration && m_pCombo)
            m_pCombo->Hide();
    });
    m_bEnding = false;
}

void CCustomTransactionDlg::chooseType()
{
    const int selected = m_pCombo->GetSelection();
    const auto& types = cp::TransactionTypes();
    const int code = selected >= 0 && selected < static_cast<int>(types.size())
                         ? types[static_cast<size_t>(selected)].code
                         : 0;
    applyTransactionType(code);
}

void CCustomTransactionDlg::choosePid(int reason)
{
    CUSBPacket* packet = m_pTransaction ? m_pTransaction->GetPacketAt(m_edit.packet) : nullptr;
    const int selected = m_pCombo->GetSelection();
    if (packet == nullptr || reason != 0 || selected < 0)
        return;
    const std::vector<cp::SPidChoice> choices = cp::PidChoices(cp::KindOf(*packet), m_nSpeed);
    if (selected >= static_cast<int>(choices.size()))
        return;
    const int code = choices[static_cast<size_t>(selected)].pid;
    bool done = false;
    if (code == P::PidUserDefined) {
        const int pid = packet->GetPid();
        const CString pattern = pid == P::PidUserDefined ? cp::PidPatternOf(*packet) : CPacketTypeSelection::PidText(pid);
        CPacketTypeDlg dialog(this, pattern, m_nSpeed);
        if (dialog.ShowModal() == wxID_OK) {
            const CString chosen = dialog.GetPattern();
            done = cp::ChoosePid(*packet, code, &chosen, m_pBlocks);
        }
    } else {
        done = cp::ChoosePid(*packet, code, nullptr, m_pBlocks);
    }
    m_row.UpdateAfterPidChange();
    Rebuild();
    if (done)
        changed();
}

void CCustomTransactionDlg::chooseData(int reason)
{
    CUSBPacket* packet = m_pTransaction ? m_pTransaction->GetPacketAt(m_edit.packet) : nullptr;
    if (packet == nullptr)
        return;
    const int selected = m_pCombo->GetSelection();
    const wxString typed = m_pCombo->GetValue();
    const bool blockChosen =
        selected != wxNOT_FOUND && typed == m_pCombo->GetString(static_cast<unsigned>(selected));
    bool done = false;
    if (blockChosen) {
        done = cp::UseDataBlock(*packet, selected, m_pBlocks);
        if (!done && reason == 0)
            platform::ShowMessageBox(cp::kLargeBlockMessage, nullptr, MB_OK | MB_ICONEXCLAMATION);
    } else {
        const CString text = typed.utf8_str().data();
        if (packet->GetPayload().UsesDataBlock() || text != packet->GetDataText(m_edit.format))
            done = cp::SetPayloadText(*packet, text, m_edit.format, m_pBlocks);
    }
    m_row.UpdateAfterPidChange();
    Rebuild();
    if (done)
        changed();
}

void CCustomTransactionDlg::openPacketTypeDialog(CUSBPacket& packet)
{
    CPacketTypeDlg dialog(this, cp::PidPatternOf(packet), m_nSpeed);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const CString before = cp::PidPatternOf(packet);
    cp::ApplyCustomPid(packet, dialog.GetPattern());
    m_row.UpdateAfterPidChange();
    Rebuild();
    if (before != cp::PidPatternOf(packet))
        changed();
}

// --- window events -----------------------------------------------------------------------------

void CCustomTransactionDlg::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxColour((kBackground >> 16) & 0xFF, (kBackground >> 8) & 0xFF, kBackground & 0xFF)));
    dc.Clear();
    dc.SetFont(GetFont());
    m_row.Draw(dc);
}

void CCustomTransactionDlg::onLeftDown(wxMouseEvent& event)
{
    event.Skip();
    SetFocus();
    m_bTipsEnabled = true;
    beginEdit(CPoint(event.GetX(), event.GetY()));
}

void CCustomTransactionDlg::onLeftDouble(wxMouseEvent& event)
{
    const CPoint point(event.GetX(), event.GetY());
    if (m_pTransaction && m_pTransaction->HasBookmark() && m_row.GetBookmarkRect().PtInRect(point)) {
        CString comment = m_pTransaction->GetBookmarkComment();
        if (m_askComment && m_askComment(comment)) {
            m_pTransaction->SetBookmarkComment(comment);
            changed();
            Refresh();
        }
        return;
    }
    onLeftDown(event);
}

void CCustomTransactionDlg::onRightDown(wxMouseEvent& event)
{
    commitEdit();
    const CPoint point(event.GetX(), event.GetY());
    CCustomPacketRowRenderer* row = nullptr;
    if (!m_row.PacketRowAtPoint(point, row))
        return;
    const SPatternCell* cell = row->CellAtPoint(point);
    if (cell == nullptr)
        return;
    m_menuPoint = point;
    m_nMenuPacket = packetIndexOf(row);
    m_nMenuField = cell->field;
    wxMenu menu;
    menu.Append(ID_BOOKMARK, "Bookmark");
    auto* format = new wxMenu;
    format->Append(ID_HEX, "Hex");
    format->Append(ID_BIN, "Bin");
    format->Append(ID_DEC, "Dec");
    menu.AppendSubMenu(format, "Format");
    const bool formats = cell->kind == SPatternCell::KindField && patternrows::FormatsOffered(cell->field);
    for (int id : {ID_HEX, ID_BIN, ID_DEC})
        menu.Enable(id, formats);
    m_bTipsEnabled = false;
    wxToolTip::Enable(false);
    PopupMenu(&menu, event.GetPosition());
    wxToolTip::Enable(true);
    m_bTipsEnabled = true;
}

void CCustomTransactionDlg::onMenu(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == ID_BOOKMARK) {
        if (m_row.OnRowCommand(m_menuPoint, CCustomTransactionRowRenderer::kBookmarkCommand, m_askComment)) {
            Rebuild();
            changed();
        }
        return;
    }
    const int format = id == ID_HEX ? 3 : id == ID_BIN ? 5 : 0;
    if (!patternrows::FormatsOffered(m_nMenuField))
        return;
    if (CDisplayCell* cell = m_pSettings->FindCell(m_nMenuField))
        cell->m_nDataFormat = format;
    m_row.SetTransaction(m_pTransaction, m_pSettings.get(), m_pBlocks);
    Rebuild();
}

void CCustomTransactionDlg::onMotion(wxMouseEvent& event)
{
    event.Skip();
    if (!m_bTipsEnabled)
        return;
    CCustomPacketRowRenderer* row = nullptr;
    const SPatternCell* cell = m_row.CellAtPoint(CPoint(event.GetX(), event.GetY()), &row);
    const CString tip = cell ? cell->tip : CString();
    if (tip == m_strTip)
        return;
    m_strTip = tip;
    if (tip.IsEmpty())
        UnsetToolTip();
    else
        SetToolTip(wxString::FromUTF8(tip.c_str()));
}
