#include "app/controls/ChoiceGridCtrl.h"

#include "app/controls/InPlaceListCombo.h"
#include "platform/wx/Text.h"

#include <algorithm>

using platform::wx::FromWx;
using platform::wx::ToWx;

CChoiceGridCtrl::CChoiceGridCtrl(wxWindow* parent, wxWindowID id) : CInPlaceGridCtrl(parent, id)
{
    Bind(EVT_INPLACE_LIST_CHOICE, &CChoiceGridCtrl::OnChoice, this);
    // The grid's own editors never open: an edit that would start opens
    // the choice list instead.
    Bind(wxEVT_GRID_EDITOR_SHOWN, &CChoiceGridCtrl::OnEditorShown, this);
}

CInPlaceListCombo* CChoiceGridCtrl::GetChoiceList() const
{
    return dynamic_cast<CInPlaceListCombo*>(GetGridWindow()->FindWindow(kChoiceListId));
}

void CChoiceGridCtrl::OnEditorShown(wxGridEvent& event)
{
    event.Veto();
    const int row = event.GetRow(), col = event.GetCol();
    CallAfter([this, row, col] { OnEditCell(row, col, 0); });
}

void CChoiceGridCtrl::OnEditCell(int row, int col, UINT /*key*/)
{
    if (!m_pRowList || row > int(m_pRowList->GetSize()) || !IsEditable() || row < 0 || col < 0 ||
        row >= GetNumberRows() || col >= GetNumberCols() || !IsVisible(row, col, false) || IsReadOnly(row, col))
        return;
    const wxRect rect = CellToRect(row, col);
    if (rect.IsEmpty())
        return;
    // The owner hears that an edit starts.
    wxGridEvent begin(GetId(), wxEVT_GRID_EDITOR_SHOWN, this, row, col);
    if (wxWindow* owner = GetParent())
        owner->GetEventHandler()->ProcessEvent(begin);
    if (col != kChoiceColumn || !m_pChoices)
        return;

    if (CInPlaceListCombo* open = GetChoiceList())
        open->Destroy();
    std::vector<wxString> choices;
    for (INT_PTR i = 0; i < m_pChoices->GetSize(); ++i)
        choices.push_back(ToWx(m_pChoices->GetAt(i)));
    const wxString text = GetCellValue(row, col);
    m_strOriginal = FromWx(text).c_str();
    auto* list = new CInPlaceListCombo(row, col, choices);
    const wxPoint at = CalcScrolledPosition(rect.GetPosition());
    if (!list->Create(GetGridWindow(), kChoiceListId, wxRect(at.x, at.y, rect.width, -1), wxVSCROLL)) {
        delete list;
        return;
    }
    list->EndOnCtrlMoves(true);
    const auto found = std::find(choices.begin(), choices.end(), text);
    list->SetSelection(found == choices.end() ? wxNOT_FOUND : int(found - choices.begin()));
    // The list opens closed, with the keyboard: while its drop-down is
    // open the toolkit's menu holds the keys, and the key that ends the
    // choice could not be read. Alt+Down or a click drops it down.
    list->SetFocus();
}

void CChoiceGridCtrl::OnEndEditCell(int row, int col, const CString& text)
{
    if (col != kChoiceColumn || row < 0 || row >= GetNumberRows() || CString(FromWx(GetCellValue(row, col)).c_str()) == text)
        return;
    if (GetNumberRows() < 3)
        return;
    for (int c = kChoiceColumn; c <= 5 && c < GetNumberCols(); ++c) {
        const wxString first = GetCellValue(1, c);
        SetCellValue(1, c, GetCellValue(2, c));
        SetCellValue(2, c, first);
        ReportChanged(1, c);
        ReportChanged(2, c);
    }
    ForceRefresh();
}

void CChoiceGridCtrl::ReportChanged(int row, int col)
{
    wxGridEvent changed(GetId(), wxEVT_GRID_CELL_CHANGED, this, row, col);
    if (wxWindow* owner = GetParent())
        owner->GetEventHandler()->ProcessEvent(changed);
}

void CChoiceGridCtrl::OnChoice(wxCommandEvent& event)
{
    auto* list = dynamic_cast<CInPlaceListCombo*>(event.GetEventObject());
    if (!list || event.GetInt() == CInPlaceListCombo::kChanged || IsBeingDeleted())
        return;
    const int row = list->GetRow(), col = list->GetColumn();
    const int key = list->GetEndKey();
    const CString text = event.GetInt() == CInPlaceListCombo::kCancelled || event.GetString().empty()
                             ? m_strOriginal
                             : CString(FromWx(event.GetString()).c_str());
    OnEndEditCell(row, col, text);
    RefreshBlock(row, col, row, col);
    ReportChanged(row, col);
    // The key that ended the choice moves on, and the next cell's list
    // opens when that cell takes one.
    const bool moves = key == WXK_TAB || key == WXK_LEFT || key == WXK_RIGHT || key == WXK_UP || key == WXK_DOWN ||
                       key == WXK_PAGEUP || key == WXK_PAGEDOWN || key == WXK_HOME || key == WXK_END;
    if (!moves)
        return;
    const bool shift = wxGetKeyState(WXK_SHIFT);
    // After the ended list has handed the keyboard back to the grid.
    CallAfter([this, key, shift] {
        CallAfter([this, key, shift] {
            MoveWithKey(key, shift);
            OnEditCell(GetGridCursorRow(), GetGridCursorCol(), UINT(key));
        });
    });
}

void CChoiceGridCtrl::MoveWithKey(int key, bool shift)
{
    switch (key) {
    case WXK_TAB:
        if (shift)
            MoveCursorLeft(false);
        else
            MoveCursorRight(false);
        break;
    case WXK_LEFT:
        MoveCursorLeft(false);
        break;
    case WXK_RIGHT:
        MoveCursorRight(false);
        break;
    case WXK_UP:
        MoveCursorUp(false);
        break;
    case WXK_DOWN:
        MoveCursorDown(false);
        break;
    case WXK_PAGEUP:
        MovePageUp();
        break;
    case WXK_PAGEDOWN:
        MovePageDown();
        break;
    case WXK_HOME:
        GoToCell(GetGridCursorRow(), 0);
        break;
    case WXK_END:
        GoToCell(GetGridCursorRow(), GetNumberCols() - 1);
        break;
    default:
        break;
    }
}
