#include "app/viewer/RowEditControls.h"

#include "app/controls/NumericEdit.h"
#include "app/model/DisplaySettings.h"
#include "app/render/TraceRowRenderer.h"
#include "app/viewer/ViewerCommands.h"
#include "app/viewer/ViewerPane.h"
#include "app/viewer/ViewerTransfers.h"
#include "common/MorvenalEdit.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <wx/combobox.h>

using platform::wx::FromWx;
using platform::wx::ToWx;

namespace {

wxRect toWx(const CRect& r)
{
    return wxRect(r.left, r.top, r.Width(), r.Height());
}

CRect fromWx(const wxRect& r)
{
    return CRect(r.x, r.y, r.x + r.width, r.y + r.height);
}

// Pane buttons that the program editor's history enables.
constexpr int kUndoButton = 1099;
constexpr int kRedoButton = 1100;

} // namespace

// --- the edit box ------------------------------------------------------------------------------

void CRowEditBox::Create(wxWindow* parent)
{
    // Several lines, so that a long payload can be typed over its field;
    // Tab and Enter reach the row window's key hook.
    m_pEdit = new CNumericEdit(parent, viewer::CommandWxId(kControlId), wxEmptyString, wxPoint(0, 0), wxSize(10, 10),
                               wxTE_MULTILINE | wxTE_NO_VSCROLL | wxTE_PROCESS_TAB | wxBORDER_SIMPLE);
    m_pEdit->Hide();
    // Letters typed while the field asks for capitals become capitals.
    m_pEdit->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        event.Skip();
        if (!m_bUpperCase)
            return;
        const wxString text = m_pEdit->GetValue();
        const wxString upper = text.Upper();
        if (upper == text)
            return;
        const long at = m_pEdit->GetInsertionPoint();
        m_pEdit->ChangeValue(upper);
        m_pEdit->SetInsertionPoint(at);
    });
}

bool CRowEditBox::IsShown() const
{
    return m_pEdit && m_pEdit->IsShown();
}

bool CRowEditBox::IsReadOnly() const
{
    return m_pEdit && !m_pEdit->IsEditable();
}

CRect CRowEditBox::GetRect() const
{
    return m_pEdit ? fromWx(m_pEdit->GetRect()) : CRect();
}

void CRowEditBox::Initialize(int, int format, int textLimit)
{
    if (m_pEdit)
        m_pEdit->Initialize(format, textLimit);
}

void CRowEditBox::SetText(const CString& text)
{
    if (m_pEdit)
        m_pEdit->ChangeValue(ToWx(text));
}

CString CRowEditBox::GetText(int) const
{
    return m_pEdit ? CString(FromWx(m_pEdit->GetValue()).c_str()) : CString();
}

void CRowEditBox::Place(const CRect& rect)
{
    if (!m_pEdit)
        return;
    m_pEdit->SetEditable(true);
    m_pEdit->SetSize(toWx(rect));
    m_pEdit->Refresh();
}

void CRowEditBox::ShowAndFocus()
{
    if (!m_pEdit)
        return;
    m_pEdit->Show();
    m_pEdit->Raise();
    m_pEdit->SetFocus();
    m_pEdit->SelectAll();
    m_pEdit->ShowPosition(0);
    // The press that opened the box may still hand the focus to the row
    // window when the toolkit finishes it.
    CNumericEdit* edit = m_pEdit;
    edit->CallAfter([edit] {
        if (edit->IsShown() && !edit->HasFocus())
            edit->SetFocus();
    });
}

void CRowEditBox::Hide()
{
    if (m_pEdit)
        m_pEdit->Hide();
}

// --- the drop-down list ---------------------------------------------------------------------------

void CRowComboList::Create(wxWindow* parent, std::function<void(CMorvenalComboBox&)> bind)
{
    m_pParent = parent;
    m_bind = std::move(bind);
    make(false);
}

void CRowComboList::make(bool editable)
{
    // The toolkit fixes whether a list has an edit box when it is made, so
    // a row that asks for the other kind gets a new control.
    if (m_pCombo) {
        m_pCombo->Destroy();
        m_pCombo = nullptr;
    }
    m_bEditable = editable;
    m_bDropped = false;
    m_pCombo = new CMorvenalComboBox(m_pParent, kControlId, wxEmptyString, wxPoint(0, 0), wxSize(50, -1),
                                     wxArrayString(), editable ? 0 : wxCB_READONLY);
    m_pCombo->Hide();
    if (m_pParent)
        m_pCombo->SetFont(m_pParent->GetFont());
    if (m_bind)
        m_bind(*m_pCombo);
}

bool CRowComboList::IsShown() const
{
    return m_pCombo && m_pCombo->IsShown();
}

CRect CRowComboList::GetRect() const
{
    return m_pCombo ? fromWx(m_pCombo->GetRect()) : CRect();
}

void CRowComboList::HideAll()
{
    if (!m_pCombo)
        return;
    HideList();
    m_pCombo->Hide();
}

void CRowComboList::Clear()
{
    if (m_pCombo)
        m_pCombo->Clear();
}

void CRowComboList::Add(const CString& text, int data)
{
    if (!m_pCombo)
        return;
    const int index = m_pCombo->Append(ToWx(text));
    m_pCombo->SetItemData(index, static_cast<DWORD_PTR>(static_cast<DWORD>(data)));
}

void CRowComboList::SelectData(int data)
{
    if (!m_pCombo)
        return;
    m_pCombo->SetSelection(wxNOT_FOUND);
    m_pCombo->SetCurSelEx(static_cast<DWORD>(data));
}

int CRowComboList::GetSelectedData() const
{
    if (!m_pCombo || m_pCombo->GetSelection() == wxNOT_FOUND)
        return -1;
    return static_cast<int>(m_pCombo->GetCurSelEx());
}

CString CRowComboList::GetSelectedText() const
{
    if (!m_pCombo || m_pCombo->GetSelection() == wxNOT_FOUND)
        return CString();
    return CString(FromWx(m_pCombo->GetString(static_cast<unsigned>(m_pCombo->GetSelection()))).c_str());
}

CString CRowComboList::GetEditText() const
{
    return m_pCombo ? CString(FromWx(m_pCombo->GetValue()).c_str()) : CString();
}

void CRowComboList::SetEditText(const CString& text)
{
    if (m_pCombo && m_bEditable)
        m_pCombo->ChangeValue(ToWx(text));
}

void CRowComboList::Place(const CRect& rect, BOOL editable)
{
    if (!m_pCombo || (editable != FALSE) != m_bEditable)
        make(editable != FALSE);
    // As tall as the field: the rows below stay readable while the list,
    // which opens below the field, is closed.
    m_pCombo->SetSize(rect.left, rect.top, rect.Width(), std::max(rect.Height(), 1));
    m_pCombo->Show();
    m_pCombo->Raise();
}

void CRowComboList::Drop()
{
    if (!m_pCombo)
        return;
    m_pCombo->Show();
    m_pCombo->SetFocus();
    m_pCombo->Popup();
}

void CRowComboList::HideList()
{
    if (m_pCombo && m_bDropped)
        m_pCombo->Dismiss();
}

// --- the row window's side -------------------------------------------------------------------------

int CRowWindowEditHost::GetViewerKind() const
{
    const CDisplaySettings* s = m_window.GetDisplaySettings();
    return s ? s->GetViewerKind() : CViewerPane::kTraceViewer;
}

DWORD CRowWindowEditHost::GetLevelMask() const
{
    const CDisplaySettings* s = m_window.GetDisplaySettings();
    return s ? static_cast<DWORD>(s->m_nVisibleLevels) : 15;
}

std::vector<CTraceRowRenderer*> CRowWindowEditHost::GetEditRows()
{
    std::vector<CTraceRowRenderer*> rows;
    if (CViewerPane* pane = m_window.GetPane())
        for (auto& row : pane->GetRows())
            rows.push_back(row.get());
    return rows;
}

bool CRowWindowEditHost::IsEditBoxVisible() const
{
    return m_window.GetEditBox().IsShown();
}

bool CRowWindowEditHost::IsEditBoxReadOnly() const
{
    return m_window.GetEditBox().IsReadOnly();
}

CRect CRowWindowEditHost::GetEditBoxRect() const
{
    return m_window.GetEditBox().GetRect();
}

void CRowWindowEditHost::HideEditBox()
{
    m_window.GetEditBox().Hide();
    m_window.GetRowLink()->ReleaseMouse();
}

bool CRowWindowEditHost::IsComboVisible() const
{
    return m_window.GetComboList().IsShown();
}

CRect CRowWindowEditHost::GetComboRect() const
{
    return m_window.GetComboList().GetRect();
}

void CRowWindowEditHost::HideCombo()
{
    m_window.GetComboList().HideAll();
}

void CRowWindowEditHost::TakeFocus()
{
    m_window.SetFocus();
}

CTracePosition* CRowWindowEditHost::GetXCursor()
{
    return m_window.GetXCursor();
}

void CRowWindowEditHost::Redraw()
{
    m_window.Redraw();
}

void CRowWindowEditHost::FillRows()
{
    if (CViewerPane* pane = m_window.GetPane())
        pane->FillRows(TRUE, FALSE);
}

CExrEditHistory* CRowWindowEditHost::GetEditHistory()
{
    return m_window.GetEditHistory();
}

void CRowWindowEditHost::EnableUndoRedo(BOOL undo, BOOL redo)
{
    CViewerPane* pane = m_window.GetPane();
    if (!pane)
        return;
    if (wxWindow* button = pane->GetControl(kUndoButton))
        button->Enable(undo != FALSE);
    if (wxWindow* button = pane->GetControl(kRedoButton))
        button->Enable(redo != FALSE);
}

// --- the row window's editing operations ---------------------------------------------------------

void CViewerTransfers::EndTextEdit()
{
    rowedit::EndTextEdit(m_editHost);
}

BOOL CViewerTransfers::CommitEditAtPoint(int x, int y)
{
    return rowedit::CommitEditAtPoint(m_editHost, x, y);
}

void CViewerTransfers::ApplyComboSelection()
{
    rowedit::ApplyComboSelection(m_editHost);
}

void CViewerTransfers::EndComboEdit()
{
    rowedit::EndComboEdit(m_editHost);
}

void CViewerTransfers::CancelComboSelection()
{
    rowedit::CancelComboSelection(m_editHost);
}

void CViewerTransfers::EndEditing()
{
    // The list first, then the edit box; each through its virtual end.
    EndComboEdit();
    EndTextEdit();
}

BOOL CViewerTransfers::NextField()
{
    return rowedit::NextField(m_editHost);
}

BOOL CViewerTransfers::PreviousField()
{
    return rowedit::PreviousField(m_editHost);
}

void CViewerTransfers::HideDropDown()
{
    m_comboList.HideAll();
}

bool CViewerTransfers::EndEditsOnPress(const wxPoint& point)
{
    // A press on the window itself lies outside the drop-down list (a press
    // on the list goes to the list).
    if (m_comboList.IsShown())
        EndComboEdit();
    if (!m_editBox.IsShown())
        return false;
    if (m_editBox.GetRect().PtInRect(CPoint(point.x, point.y))) {
        // The window held the mouse while the box was opened: the box takes
        // its clicks from now on.
        m_link.ReleaseMouse();
        m_editBox.GetControl()->SetFocus();
        return true;
    }
    EndTextEdit();
    if (m_pPane)
        m_pPane->FillRows(TRUE, FALSE);
    return false;
}

void CViewerTransfers::OnEditKeys(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const bool editing = m_pSettings && m_pSettings->GetViewerKind() != CViewerPane::kTraceViewer;
    if (editing && key == WXK_TAB && !event.ControlDown() && !event.AltDown()) {
        // Tab past the last field (or before the first) leaves the rows.
        if (!(event.ShiftDown() ? PreviousField() : NextField()) && m_pPane)
            m_pPane->SetFocusIgnoringChildren();
        return;
    }
    CNumericEdit* edit = m_editBox.GetControl();
    if (edit && edit->IsShown() && edit->HasFocus()) {
        if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
            EndTextEdit();
            if (m_pPane)
                m_pPane->FillRows(TRUE, FALSE);
            SetFocus();
            return;
        }
        if (key == WXK_ESCAPE) {
            // Left without taking the typed text.
            m_editHost.HideEditBox();
            SetFocus();
            return;
        }
    }
    event.Skip();
}

void CViewerTransfers::BindComboEvents(CMorvenalComboBox& combo)
{
    combo.Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
        m_bComboChosen = true;
        ApplyComboSelection();
    });
    combo.Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent& event) {
        event.Skip();
        m_comboList.SetDropped(true);
        m_bComboChosen = false;
    });
    combo.Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent& event) {
        event.Skip();
        m_comboList.SetDropped(false);
        // The toolkit may report the choice after the list closed: a list
        // closed without one is cancelled once the events are in.
        CallAfter([this] {
            if (!m_bComboChosen && m_comboList.IsShown())
                CancelComboSelection();
        });
    });
    combo.Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        event.Skip();
        // Typing into the list's edit box closes the list.
        m_comboList.HideList();
    });
    combo.Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        OnComboFocus();
    });
    combo.Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        // The focus moves into the dropped list while the user chooses.
        if (m_comboList.IsDropped())
            return;
        CallAfter([this] {
            if (m_comboList.IsShown() && !m_comboList.IsDropped())
                EndComboEdit();
        });
    });
}
