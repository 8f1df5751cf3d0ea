#include "app/viewer/RowDisplayHost.h"

#include "app/model/ColourRef.h"
#include "app/shell/GuiApp.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/viewer/TraceViewerPane.h"

#include <wx/colordlg.h>

namespace {

CMainFrame* mainFrame()
{
    COstrelvaWxApp* app = COstrelvaWxApp::Get();
    return app ? app->GetMainFrame() : nullptr;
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
    COstrelvaApp* app = COstrelvaApp::Get();
    return app ? &app->GetSettings().GetDisplaySettings() : nullptr;
}

CSplitsFilterData& CPaneDisplayHost::PaneFilter()
{
    return m_pane.GetFilterSettings();
}

CSplitsFilterData* CPaneDisplayHost::GlobalFilter()
{
    COstrelvaApp* app = COstrelvaApp::Get();
    return app ? &app->GetSettings().GetViewFilter() : nullptr;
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
    if (CMainFrame* frame = mainFrame())
        frame->ApplyDisplaySettings(nullptr);
}

void CPaneDisplayHost::RefreshAllTraceViews()
{
    if (CMainFrame* frame = mainFrame())
        frame->RefreshAllTraceViews();
    else
        m_pane.FillRows(TRUE, FALSE);
}
