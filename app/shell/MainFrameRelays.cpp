// The main frame's drop-downs for the trace view and the commands they send
// back: the Filtering bar's "Filter by Device Address" menu, built from the
// devices and endpoints of the active trace, and the relay of its entries
// (commands 34132..36308) to the viewer pane it was opened for.
#include "app/shell/MainFrame.h"

#include "app/capture/TraceInventory.h"
#include "app/render/DisplaySettings.h"
#include "app/search/SplitsFilterData.h"
#include "app/shell/ShellCommands.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TraceViewCommands.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/ViewerWiring.h"
#include "platform/wx/Text.h"

#include <wx/aui/auibar.h>
#include <wx/control.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>

using shellcmd::WxId;

namespace {

constexpr int kFilterByDevice = 33338;

// The mark of a device entry: a box, filled when the whole device is
// hidden, half filled when only some of its endpoints are.
wxBitmap deviceMark(framerules::ECheck check)
{
    wxBitmap mark(13, 13);
    wxMemoryDC dc(mark);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, 13, 13);
    dc.SetBrush(*wxBLACK_BRUSH);
    if (check == framerules::ECheck::Checked)
        dc.DrawRectangle(3, 3, 7, 7);
    else
        dc.DrawRectangle(3, 7, 7, 3);
    return mark;
}

// The trace pane of the active view, if the active view shows a trace.
CTraceViewerPane* activeTracePane(wxDocManager* docs)
{
    auto* view = dynamic_cast<CTransfersView*>(docs ? docs->GetCurrentView() : nullptr);
    return view ? view->GetPane() : nullptr;
}

} // namespace

CViewerPane* CMainFrame::GetViewerPane() const
{
    return dynamic_cast<CViewerPane*>(m_viewerPane.get());
}

void CMainFrame::ShowDeviceFilterMenu(CViewerPane* pane)
{
    m_viewerPane = pane;
    auto* trace = dynamic_cast<CTraceViewerPane*>(pane);
    CTransfersDoc* doc = trace ? trace->GetTraceDocument() : nullptr;
    wxAuiToolBar* bar = m_bars[mainframe::FilteringBar];
    if (!doc || !bar)
        return;
    const wxRect button = bar->GetToolRect(WxId(kFilterByDevice));
    if (button.IsEmpty())
        return;

    const CTraceInventory& inventory = doc->GetInventory();
    const CSplitsFilterData& filter = trace->GetFilterSettings();
    framerules::SFilterMenuSource source;
    source.addressPresent = [&](int a) { return inventory.IsAddressPresent(a) != FALSE; };
    source.endpointPresent = [&](int a, int e) { return inventory.IsEndpointPresent(a, e) != FALSE; };
    source.endpointHidden = [&](int a, int e) {
        return filter.IsEndpointFiltered(static_cast<BYTE>(a), static_cast<BYTE>(e)) != 0;
    };
    source.deviceHidden = [&](int a) { return filter.IsDeviceFiltered(static_cast<BYTE>(a), &inventory) != 0; };

    wxMenu menu;
    for (const framerules::SFilterMenuDevice& device : framerules::DeviceFilterMenu(source)) {
        auto* sub = new wxMenu;
        for (const framerules::SFilterMenuItem& item : device.items) {
            if (!item.command)
                sub->AppendSeparator();
            else
                sub->AppendCheckItem(WxId(item.command), platform::wx::ToWx(item.text))->Check(item.checked);
        }
        auto* entry = new wxMenuItem(&menu, wxID_ANY, platform::wx::ToWx(device.text), wxEmptyString,
                                     wxITEM_NORMAL, sub);
        if (device.check != framerules::ECheck::None)
            entry->SetBitmap(deviceMark(device.check));
        menu.Append(entry);
    }
    if (!menu.GetMenuItemCount())
        return;
    // Below the button, which stays down while the menu is open; the
    // chosen entry comes back to the frame as a menu command.
    bar->SetToolSticky(WxId(kFilterByDevice), true);
    bar->PopupMenu(&menu, button.GetBottomLeft());
    bar->SetToolSticky(WxId(kFilterByDevice), false);
}

void CMainFrame::OnViewerPaneCommand(wxCommandEvent& event)
{
    const int command = shellcmd::CommandOf(event.GetId());
    if (!framerules::IsViewerPaneCommand(command) || dynamic_cast<wxControl*>(event.GetEventObject())) {
        event.Skip();
        return;
    }
    CViewerPane* pane = GetViewerPane();
    CViewerTransfers* rows = pane ? pane->GetRowWindow() : nullptr;
    if (viewerwiring::CRowWindowController* controller = rows ? viewerwiring::RowControllerOf(*rows) : nullptr)
        controller->RunCommand(command);
}

void CMainFrame::BindRelays()
{
    Bind(wxEVT_MENU, &CMainFrame::OnViewerPaneCommand, this);
    // The Filtering bar's device drop-down, for the active trace.
    OnCommandRange(kFilterByDevice, [this] {
        if (CTraceViewerPane* pane = activeTracePane(GetDocumentManager()))
            ShowDeviceFilterMenu(pane);
    });
    Bind(wxEVT_UPDATE_UI,
         [this](wxUpdateUIEvent& e) {
             CTraceViewerPane* pane = activeTracePane(GetDocumentManager());
             viewer::STraceViewState state;
             state.filteringEnabled =
                 pane && pane->GetDisplaySettings() && pane->GetDisplaySettings()->m_nViewerFiltering != 0;
             e.Enable(pane && viewer::UpdateTraceViewCommand(kFilterByDevice, state).enabled);
         },
         WxId(kFilterByDevice));
}
