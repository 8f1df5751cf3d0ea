/*
 * Connects the player control panel to the main frame's documents and windows. OpenPlayerPanel
 * asks for a file, then gives the panel a host object, through which the panel makes, finds and
 * closes charts and tiles the frame's windows. The host owns neither the frame nor the document
 * manager: it keeps plain pointers to both, so they must outlive it.
 */
#include "app/shell/PlayerHost.h"

#include "app/analysis/ChartDoc.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/reports/ColumnTiling.h"
#include "app/reports/PlayerControlPanel.h"
#include "app/shell/DocManager.h"
#include "app/tracedoc/DocumentClosing.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/MessageBox.h"

#include <wx/aui/tabmdi.h>

namespace {

// The charts of the player through the program's chart template.
class CShellPlayerHost final : public IPlayerHost
{
public:
    CShellPlayerHost(wxAuiMDIParentFrame* frame, wxDocManager* manager) : m_frame(frame), m_manager(manager) {}

    CChartDoc* NewChart(const CString& title) override
    {
        // Charts can be made only when the manager is a COstrelvaDocManager, since
        // OpenWithTemplate is called on that class.
        auto* docs = dynamic_cast<COstrelvaDocManager*>(m_manager);
        if (!docs)
            return nullptr;
        // The cast gives null both when no document was made and when it is of another class.
        auto* chart = dynamic_cast<CChartDoc*>(docs->OpenWithTemplate(ostrelva::TemplateChart, wxString(), wxDOC_NEW));
        if (!chart)
            return nullptr;
        // The window's tab shows the title.
        chart->SetTitle(title.c_str());
        // Setting a document's title does not tell its views, so each one is told here.
        for (wxView* view : chart->GetViewsVector())
            view->OnChangeFilename();
        return chart;
    }
    CChartDoc* FindChart(int chartId) override
    {
        COstrelvaApp* app = COstrelvaApp::Get();
        return app && chartId >= 0 ? app->FindChartDocument(chartId) : nullptr;
    }
    void CloseChart(CChartDoc* chart) override
    {
        if (chart)
            docclose::CloseUnlessSaving(*m_manager, chart);
    }
    void CloseAllCharts() override
    {
        // GetDocumentsVector returns a copy of the list, so closing a document does not disturb
        // the loop.
        for (wxDocument* doc : m_manager->GetDocumentsVector())
            if (dynamic_cast<CChartDoc*>(doc))
                docclose::CloseUnlessSaving(*m_manager, doc);
    }
    void TileWindows() override
    {
        if (m_frame)
            columntiling::TileVertically(*m_frame);
    }

private:
    wxAuiMDIParentFrame* m_frame;
    wxDocManager* m_manager;
};

} // namespace

CPlayerControlPanel* OpenPlayerPanel(wxAuiMDIParentFrame* frame, wxDocManager* manager)
{
    CMorvenalFileDialog chooser(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "Play File (*.paf)|*.paf|", frame);
    if (chooser.DoModal() != IDOK)
        return nullptr;
    auto* panel = new CPlayerControlPanel(frame, std::make_unique<CShellPlayerHost>(frame, manager),
                                          chooser.GetPathName());
    panel->Show();
    return panel;
}
