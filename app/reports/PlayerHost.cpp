/*
 * Connects a player session to the document framework: once a file is chosen, a panel is built
 * over a host that makes, finds, closes and tiles windows. The host keeps no list of its charts.
 * Each lookup by id walks the manager's current documents, so a chart the user has closed is
 * simply not found. Frame and manager are borrowed pointers, tested for null before use, and must
 * outlive the host.
 */
#include "app/reports/PlayerHost.h"

#include "app/analysis/ChartDoc.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/reports/ColumnTiling.h"
#include "app/reports/PlayerControlPanel.h"

#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

namespace {

// The charts of the player: documents of the program's chart template
// among the frame's documents.
class CPlayerHostOfFrame final : public IPlayerHost
{
public:
    CPlayerHostOfFrame(wxAuiMDIParentFrame* frame, wxDocManager* manager, NewChartDocument newChart)
        : m_frame(frame), m_manager(manager), m_newChart(std::move(newChart))
    {
    }

    CChartDoc* NewChart(const CString& title) override
    {
        auto* chart = dynamic_cast<CChartDoc*>(m_newChart ? m_newChart() : nullptr);
        if (!chart)
            return nullptr;
        // The window's tab shows the title.
        chart->SetTitle(title.c_str());
        // SetTitle only stores the text; OnChangeFilename is what makes a view put it on its
        // frame.
        for (wxView* view : chart->GetViewsVector())
            view->OnChangeFilename();
        return chart;
    }
    CChartDoc* FindChart(int chartId) override
    {
        if (!m_manager || chartId < 0)
            return nullptr;
        for (wxDocument* doc : m_manager->GetDocumentsVector())
            if (auto* chart = dynamic_cast<CChartDoc*>(doc); chart && chart->GetChartId() == chartId)
                return chart;
        return nullptr;
    }
    // A chart is closed as the program's own closes are, without asking (it
    // is never a trace written in the background).
    void CloseChart(CChartDoc* chart) override
    {
        if (chart && m_manager)
            m_manager->CloseDocument(chart, true);
    }
    void CloseAllCharts() override
    {
        if (!m_manager)
            return;
        // GetDocumentsVector returns a copy, so closing a document, which takes it off the
        // manager's own list, leaves this loop intact. Charts the player did not make are closed
        // too.
        for (wxDocument* doc : m_manager->GetDocumentsVector())
            if (dynamic_cast<CChartDoc*>(doc))
                m_manager->CloseDocument(doc, true);
    }
    void TileWindows() override
    {
        if (m_frame)
            columntiling::TileVertically(*m_frame);
    }

private:
    wxAuiMDIParentFrame* m_frame;
    wxDocManager* m_manager;
    NewChartDocument m_newChart;
};

} // namespace

CPlayerControlPanel* OpenPlayerPanel(wxAuiMDIParentFrame* frame, wxDocManager* manager, NewChartDocument newChart)
{
    CMorvenalFileDialog chooser(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "Play File (*.paf)|*.paf|", frame);
    if (chooser.DoModal() != IDOK)
        return nullptr;
    auto* panel = new CPlayerControlPanel(
        frame, std::make_unique<CPlayerHostOfFrame>(frame, manager, std::move(newChart)), chooser.GetPathName());
    panel->Show();
    return panel;
}
