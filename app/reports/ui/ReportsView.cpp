#include "app/reports/ui/ReportsView.h"

#include "app/model/ViewerFont.h"
#include "app/reports/ReportsDoc.h"
#include "app/reports/ui/ReportSurfaceDC.h"
#include "platform/MessageBox.h"
#include "platform/wx/ViewFrame.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>


#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(CReportsView, wxView);

using reportview::EScroll;

namespace {

CReportsView::FrameMaker& frameMaker()
{
    static CReportsView::FrameMaker maker;
    return maker;
}

EScroll requestOf(const wxScrollEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLL_LINEUP)
        return EScroll::LineUp;
    if (type == wxEVT_SCROLL_LINEDOWN)
        return EScroll::LineDown;
    if (type == wxEVT_SCROLL_PAGEUP)
        return EScroll::PageUp;
    if (type == wxEVT_SCROLL_PAGEDOWN)
        return EScroll::PageDown;
    if (type == wxEVT_SCROLL_THUMBTRACK || type == wxEVT_SCROLL_THUMBRELEASE)
        return EScroll::Thumb;
    if (type == wxEVT_SCROLL_TOP)
        return EScroll::Top;
    if (type == wxEVT_SCROLL_BOTTOM)
        return EScroll::Bottom;
    return EScroll::Other;
}

} // namespace

void CReportsView::SetFrameMaker(FrameMaker maker)
{
    frameMaker() = std::move(maker);
}

CReportsView::~CReportsView() = default;

CReportsDoc* CReportsView::GetReportsDoc() const
{
    return dynamic_cast<CReportsDoc*>(GetDocument());
}

bool CReportsView::OnCreate(wxDocument* doc, long)
{
    if (!dynamic_cast<CReportsDoc*>(doc))
        return false;
    wxFrame* frame = frameMaker() ? frameMaker()(doc, this) : nullptr;
    if (!frame)
        frame = new wxDocChildFrame(doc, this, wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame), wxID_ANY,
                                    doc->GetUserReadableName(), wxDefaultPosition, wxSize(800, 600));
    SetFrame(frame);
    m_pPanel = new wxPanel(frame, wxID_ANY);
    m_pArea = new wxWindow(m_pPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE);
    m_pArea->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_pVBar = new wxScrollBar(m_pPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    m_pHBar = new wxScrollBar(m_pPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pPanel, 1, wxEXPAND);
    frame->SetSizer(sizer);

    m_pPanel->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        layOutWindows();
        e.Skip();
    });
    m_pArea->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { onPaint(); });
    for (const auto& type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
                                   wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE,
                                   wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM}) {
        m_pVBar->Bind(type, [this](wxScrollEvent& e) { OnScroll(e, true); });
        m_pHBar->Bind(type, [this](wxScrollEvent& e) { OnScroll(e, false); });
    }
    frame->Layout();
    frame->Show(true);
    layOutWindows();
    return true;
}

bool CReportsView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow))
        return false;
    if (platform::wx::CloseViewFrame(*this, deleteWindow)) {
        m_pPanel = nullptr;
        m_pArea = nullptr;
        m_pVBar = nullptr;
        m_pHBar = nullptr;
    }
    return true;
}

void CReportsView::layOutWindows()
{
    if (!m_pPanel)
        return;
    const wxSize size = m_pPanel->GetClientSize();
    const int barWidth = std::max(m_pVBar->GetBestSize().x, 1);
    const int barHeight = std::max(m_pHBar->GetBestSize().y, 1);
    const int width = std::max(size.x - barWidth, 1);
    const int height = std::max(size.y - barHeight, 1);
    m_pArea->SetSize(0, 0, width, height);
    m_pVBar->SetSize(width, 0, barWidth, height);
    m_pHBar->SetSize(0, height, width, barHeight);
}

void CReportsView::OnInitialUpdate()
{
    if (!m_pArea)
        return;
    const wxSize client = m_pArea->GetClientSize();
    m_vBar = {0, client.y, client.y, 0};
    m_hBar = {0, client.x, client.x, 0};
    setBar(m_pVBar, m_vBar);
    setBar(m_pHBar, m_hBar);
    m_bInitialised = true;
}

void CReportsView::OnUpdate(wxView*, wxObject*)
{
    if (!m_bInitialised) {
        OnInitialUpdate();
        // The window shows the report once it is painted.
        if (m_pArea)
            m_pArea->Refresh(false);
        return;
    }
    if (CReportsDoc* doc = GetReportsDoc()) {
        doc->GetPageSetup().m_nExtentWidth = doc->GetTotalWidth();
        doc->GetPageSetup().m_nExtentHeight = doc->GetTotalHeight();
    }
    Redraw();
}

void CReportsView::OnDraw(wxDC*)
{
    CReportsDoc* doc = GetReportsDoc();
    if (!doc || doc->GetTableSet().GetTableCount() == 0)
        return;
    if (!m_pFont) {
        CViewerFont font;
        font.SetLogFont(doc->GetPageSetup().m_font);
        m_pFont = std::make_unique<wxFont>(font.GetFont());
        MeasureCharacter();
    }
    Redraw();
}

void CReportsView::MeasureCharacter()
{
    if (!m_pFont || !m_pArea)
        return;
    wxCoord w = 0;
    wxCoord h = 0;
    m_pArea->GetTextExtent("B", &w, &h, nullptr, nullptr, m_pFont.get());
    m_nCharWidth = w;
    m_nCharHeight = h;
}

void CReportsView::onPaint()
{
    wxAutoBufferedPaintDC dc(m_pArea);
    // A paint that follows a redraw shows its picture; any other one
    // redraws first.
    if (!m_bPictureShown) {
        m_bPainting = true;
        OnDraw(&dc);
        m_bPainting = false;
    }
    m_bPictureShown = false;
    if (m_picture.IsOk()) {
        dc.DrawBitmap(m_picture, 0, 0);
    } else {
        dc.SetBackground(wxBrush(m_pArea->GetBackgroundColour()));
        dc.Clear();
    }
}

reportview::SScrollBar CReportsView::barOf(const wxScrollBar* bar) const
{
    return bar == m_pVBar ? m_vBar : m_hBar;
}

void CReportsView::setBar(wxScrollBar* bar, const reportview::SScrollBar& state)
{
    if (!bar)
        return;
    const int page = std::max(state.page, 1);
    bar->SetScrollbar(state.position - state.minimum, page, state.maximum - state.minimum + 1, page, true);
}

void CReportsView::Redraw()
{
    CReportsDoc* doc = GetReportsDoc();
    if (!m_pFont || !doc || !m_pArea || !m_bInitialised)
        return;
    CReportTableSet& set = doc->GetTableSet();
    const CReportPageSetup& setup = set.GetPageSetup();
    const wxSize client = m_pArea->GetClientSize();
    MeasureCharacter();
    const reportview::SRowLocation rows = reportview::LocateRows(set, client.y, m_nCharHeight, m_vBar.position);
    m_nFixedRows = rows.fixedRows;

    const bool tell = m_tooSmall.ShouldTell(rows.fits);
    if (!rows.fits) {
        // The background alone; the user is told once, after the paint.
        m_picture.Create(std::max(client.x, 1), std::max(client.y, 1));
        {
            wxMemoryDC dc(m_picture);
            dc.SetBackground(wxBrush(CDCReportSurface::Colour(setup.m_backgroundColour)));
            dc.Clear();
        }
        showPicture();
        if (tell) {
            ++m_nToldTooSmall;
            m_pArea->CallAfter([] { platform::ShowMessageBox(reportview::kWindowTooSmall, nullptr, MB_OK); });
        }
        return;
    }

    m_vBar = reportview::VerticalBar(m_vBar.position, doc->GetTotalHeight(), rows);
    m_hBar = reportview::HorizontalBar(m_hBar.position, doc->GetTotalWidth(), client.x, m_nCharWidth,
                                       doc->m_bFirstShow);
    setBar(m_pVBar, m_vBar);
    setBar(m_pHBar, m_hBar);

    m_nRightMargin = setup.m_nRightMargin;
    reportview::LayOutColumns(set, m_hBar.position, client.x - m_nRightMargin, doc->m_bFirstShow);
    doc->GetPageSetup().m_nExtentWidth = doc->GetTotalWidth();
    doc->GetPageSetup().m_nExtentHeight = doc->GetTotalHeight();

    wxBitmap picture;
    if (!picture.Create(std::max(client.x, 1), std::max(client.y, 1)))
        return;
    {
        wxMemoryDC dc(picture);
        if (!dc.IsOk())
            return;
        dc.SetBackground(wxBrush(CDCReportSurface::Colour(setup.m_backgroundColour)));
        dc.Clear();
        dc.SetFont(*m_pFont);
        CDCReportSurface surface(dc, &m_texts);
        m_painter.DrawPage(surface, set, set.m_nFirstVisible, set.m_nLastVisible, m_nRowUnit, false);
    }
    m_picture = picture;
    showPicture();
}

void CReportsView::showPicture()
{
    // Inside a paint the picture is shown by that paint.
    if (m_bPainting)
        return;
    m_bPictureShown = true;
    m_pArea->Refresh(false);
}

void CReportsView::DrawTables(IReportSurface& surface, int first, int last, bool erase)
{
    if (CReportsDoc* doc = GetReportsDoc())
        m_painter.DrawPage(surface, doc->GetTableSet(), first, last, m_nRowUnit, erase);
}

void CReportsView::OnScroll(wxScrollEvent& event, bool vertical)
{
    CReportsDoc* doc = GetReportsDoc();
    reportview::SScrollBar& kept = vertical ? m_vBar : m_hBar;
    wxScrollBar* bar = vertical ? m_pVBar : m_pHBar;
    const std::optional<int> next = reportview::NewPosition(kept, requestOf(event), kept.minimum + event.GetPosition(),
                                                            vertical, doc ? doc->m_nLineStep : 1);
    if (!next) {
        // The toolkit may have moved the thumb itself.
        setBar(bar, kept);
        return;
    }
    kept.position = *next;
    setBar(bar, kept);
    Redraw();
}
