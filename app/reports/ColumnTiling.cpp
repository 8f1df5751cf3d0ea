#include "app/reports/ColumnTiling.h"

#include "app/reports/ResultColumns.h"

#include <wx/aui/auibook.h>
#include <wx/aui/dockart.h>
#include <wx/aui/framemanager.h>
#include <wx/aui/tabmdi.h>

#include <algorithm>
#include <vector>

namespace columntiling {

void EqualizeColumns(wxAuiNotebook& book)
{
    // The notebook lays its tab groups out with its own manager; a group
    // split off gets a fixed narrow width once there are two groups, so the
    // columns are sized here.
    auto& manager = const_cast<wxAuiManager&>(book.GetAuiManager());
    wxAuiPaneInfoArray& panes = manager.GetAllPanes();
    std::vector<wxAuiPaneInfo*> left, right;
    int outermost = 0;
    for (size_t i = 0; i < panes.GetCount(); ++i) {
        wxAuiPaneInfo& pane = panes.Item(i);
        if (!pane.IsShown())
            continue;
        outermost = std::max(outermost, pane.dock_layer);
        if (pane.dock_direction == wxAUI_DOCK_LEFT)
            left.push_back(&pane);
        else if (pane.dock_direction == wxAUI_DOCK_RIGHT)
            right.push_back(&pane);
    }
    if (left.empty() && right.empty())
        return;
    // A dock of a layer it has not had yet takes its pane's best size: each
    // column gets a fresh layer, inner columns lower ones as before.
    const auto byLayer = [](const wxAuiPaneInfo* a, const wxAuiPaneInfo* b) { return a->dock_layer < b->dock_layer; };
    std::stable_sort(left.begin(), left.end(), byLayer);
    std::stable_sort(right.begin(), right.end(), byLayer);
    const int sash = manager.GetArtProvider() ? manager.GetArtProvider()->GetMetric(wxAUI_DOCKART_SASH_SIZE) : 0;
    const int columns = static_cast<int>(left.size() + right.size()) + 1;
    const std::vector<int> widths =
        resultcolumns::EqualWidths(book.GetClientSize().x - sash * (columns - 1), columns);
    size_t next = 1;
    int layer = outermost + 1;
    for (std::vector<wxAuiPaneInfo*>* side : {&left, &right})
        for (wxAuiPaneInfo* pane : *side)
            pane->Layer(layer++).Row(0).Position(0).BestSize(widths[next++], -1);
    manager.Update();
}

void TileVertically(wxAuiMDIParentFrame& frame)
{
    frame.Tile(wxVERTICAL);
    if (wxAuiNotebook* book = frame.GetNotebook())
        EqualizeColumns(*book);
}

} // namespace columntiling
