#include "app/controls/CmdTreeListCtrl.h"

#include "app/controls/InPlaceListCombo.h"

#include <algorithm>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>

namespace {

// A 28 by 16 row image: a closed or open branch box, or a leaf dot.
wxBitmap RowImage(wxWindow* window, int kind)
{
    wxBitmap bitmap(28, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(0, 255, 255)));
    dc.Clear();
    if (kind == CCmdTreeListCtrl::kLeafImage) {
        dc.SetBrush(*wxBLUE_BRUSH);
        dc.SetPen(*wxBLUE_PEN);
        dc.DrawCircle(14, 8, 3);
    } else {
        wxRendererNative::Get().DrawTreeItemButton(window, dc, wxRect(8, 2, 12, 12),
                                                   kind == CCmdTreeListCtrl::kExpandedImage ? int(wxCONTROL_EXPANDED) : 0);
    }
    dc.SelectObject(wxNullBitmap);
    bitmap.SetMask(new wxMask(bitmap, wxColour(0, 255, 255)));
    return bitmap;
}

} // namespace

CCmdTreeListCtrl::CCmdTreeListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : CTreeListCtrl(parent, id, pos, size)
{
    m_rowImages = std::make_unique<wxImageList>(28, 16, true, 3);
    for (int kind : {kCollapsedImage, kExpandedImage, kLeafImage})
        m_rowImages->Add(RowImage(this, kind));
    SetRowImages(m_rowImages.get());
    int width = 0, height = 0;
    m_rowImages->GetSize(0, width, height);
    m_iconSize = wxSize(width, height);
    Bind(EVT_INPLACE_LIST_CHOICE, &CCmdTreeListCtrl::OnChoice, this);
}

CCmdTreeListCtrl::~CCmdTreeListCtrl() = default;

wxBitmap CCmdTreeListCtrl::CreateDragImage(long index)
{
    return m_bDragEnabled ? CTreeListCtrl::CreateDragImage(index) : wxBitmap();
}

std::unique_ptr<STreeListRow> CCmdTreeListCtrl::CopyRowData(const STreeListRow& row) const
{
    std::unique_ptr<STreeListRow> copy = CTreeListCtrl::CopyRowData(row);
    copy->choiceFlags = row.choiceFlags;
    copy->choiceLists = row.choiceLists;  // lists of their own
    return copy;
}

int CCmdTreeListCtrl::GetRowImage(const STreeListRow& row) const
{
    if (row.image >= 0)
        return row.image;
    if (row.children.empty())
        return kLeafImage;
    return row.expanded ? kExpandedImage : kCollapsedImage;
}

bool CCmdTreeListCtrl::IsChoiceCell(long row, int column) const
{
    const STreeListRow* data = GetRowData(row);
    if (!data || column < 1)
        return false;
    const auto flag = data->choiceFlags.find(column - 1);
    return flag != data->choiceFlags.end() && flag->second == 1;
}

void CCmdTreeListCtrl::OnCellClick(long row, int column)
{
    if (IsChoiceCell(row, column))
        ShowChoiceList(row, column, GetRowData(row)->choiceLists[column - 1]);
}

BOOL CCmdTreeListCtrl::OnCellKey()
{
    // The commands' texts are not edited: the key opens a choice list or
    // does nothing.
    const long row = GetSelectedRow();
    const int column = GetCurrentColumn();
    if (IsChoiceCell(row, column))
        ShowChoiceList(row, column, GetRowData(row)->choiceLists[column - 1]);
    return TRUE;
}

CInPlaceListCombo* CCmdTreeListCtrl::ShowChoiceList(long row, int column, const std::vector<wxString>& choices)
{
    const wxString text = GetItemText(row, column);
    if (!EnsureVisible(row))
        return nullptr;
    wxRect cell;
    if (!GetSubItemRect(row, column, cell))
        return nullptr;
    wxRect inRows = ToRowsWindow(cell);
    if (inRows.x < 0) {
        // Bring the cell's left edge into view (scrolling by whole units).
        int unitX = 0, unitY = 0;
        GetScrollPixelsPerUnit(&unitX, &unitY);
        int startX = 0, startY = 0;
        GetViewStart(&startX, &startY);
        Scroll(unitX > 0 ? std::max(0, startX + (inRows.x - unitX + 1) / unitX) : 0, -1);
        GetSubItemRect(row, column, cell);
        inRows = ToRowsWindow(cell);
    }
    inRows.width = std::min(GetColumnWidth(column), GetRowsWindow()->GetClientSize().x - inRows.x);

    if (wxWindow* old = FindWindow(kChoiceListId))
        old->Destroy();
    auto* combo = new CInPlaceListCombo(int(row), column, choices);
    if (!combo->Create(GetRowsWindow(), kChoiceListId, wxRect(inRows.x, inRows.y, inRows.width, -1),
                       wxVSCROLL | wxHSCROLL)) {
        delete combo;
        return nullptr;
    }
    m_originalText = text;
    const auto found = std::find(choices.begin(), choices.end(), text);
    combo->SetSelection(found == choices.end() ? wxNOT_FOUND : int(found - choices.begin()));
    combo->SetFocus();
    combo->Popup();
    return combo;
}

void CCmdTreeListCtrl::OnChoice(wxCommandEvent& event)
{
    auto* combo = dynamic_cast<CInPlaceListCombo*>(event.GetEventObject());
    if (!combo)
        return;
    STreeListRow* data = GetRowData(combo->GetRow());
    if (!data)
        return;
    const int column = combo->GetColumn();
    const wxString text = event.GetInt() == CInPlaceListCombo::kCancelled ? m_originalText : event.GetString();
    if (text.empty() && event.GetInt() != CInPlaceListCombo::kCancelled)
        return;
    SetItem(combo->GetRow(), column, text);
}
