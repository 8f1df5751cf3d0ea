#include "app/hld/EndpointGridCtrl.h"

#include "platform/MessageBox.h"

#include <algorithm>
#include <wx/utils.h>

namespace endpointgrid {

int ParseMaxPacketSize(const CString& text)
{
    const std::string& digits = text.str();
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
}

std::vector<int> CEndpointGridCtrl::GetSelectedRowsLastFirst() const
{
    const wxArrayInt rows = GetSelectedRows();
    std::vector<int> out;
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
