#include "app/viewer/RowDisplayHost.h"

#include "app/model/ColourRef.h"
#include "app/viewer/ViewerHost.h"
#include "app/model/DisplaySettings.h"
#include "app/capture/SplitsFilterData.h"
#include "app/viewer/TraceViewerPane.h"

#include <wx/colordlg.h>

namespace {

IViewerFrame* mainFrame()
{
    return viewerhost::Frame();
}

} // namespace

CPaneDisplayHost::CPaneDisplayHost(CViewerPane& pane, itemclipboard::IItemSource& items, wxWindow* dialogParent)
    : m_pane(pane), m_items(items), m_pDialogParent(dialogParent)
{
}

CDisplaySettings& CPaneDisplayHost::PaneSettings()
{
    return *m_pane.GetDisplaySettings();
}

CDisplaySettings* CPaneDisplayHost::GlobalSettings()
{
    IViewerHost* app = viewerhost::Get();
    return app ? app->GetDisplaySettings() : nullptr;
}

CSplitsFilterData& CPaneDisplayHost::PaneFilter()
{
    return m_pane.GetFilterSettings();
}

CSplitsFilterData* CPaneDisplayHost::GlobalFilter()
{
    IViewerHost* app = viewerhost::Get();
    return app ? app->GetViewFilter() : nullptr;
}

std::optional<COLORREF> CPaneDisplayHost::ChooseColour(COLORREF initial)
{
    if (m_chooseColour)
        return m_chooseColour(initial);
    wxColourData data;
    data.SetColour(ToWxColour(initial));
    wxColourDialog dialog(m_pDialogParent, &data);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return FromWxColour(dialog.GetColourData().GetColour());
}

void CPaneDisplayHost::FillRows(bool keepOffset)
{
    m_pane.FillRows(TRUE, keepOffset ? TRUE : FALSE);
}

void CPaneDisplayHost::SetHeaderMode(int mode)
{
    if (auto* trace = dynamic_cast<CTraceViewerPane*>(&m_pane)) {
        trace->SetHeaderMode(mode);
        return;
    }
    PaneSettings().m_nHeaderMode = mode;
    m_pane.FillRows(TRUE, FALSE);
}

void CPaneDisplayHost::SetRedecodeOnce()
{
    if (auto* trace = dynamic_cast<CTraceViewerPane*>(&m_pane))
        trace->SetRedecodeOnce(TRUE);
}

void CPaneDisplayHost::ApplyDisplaySettings()
{
    if (IViewerFrame* frame = mainFrame())
        frame->ApplyDisplaySettings(nullptr);
}

void CPaneDisplayHost::RefreshAllTraceViews()
{
    if (IViewerFrame* frame = mainFrame())
        frame->RefreshAllTraceViews();
    else
        m_pane.FillRows(TRUE, FALSE);
}
