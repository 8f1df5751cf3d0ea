/*
 * Shows a payload report as rows on a canvas, with scrolling, mouse selection and a status bar.
 * Drawing goes through an off-screen picture: prepareDrawItems loads the rows of the page,
 * updateOffScreen draws them into the picture, and the paint handler copies it to the window. The
 * first update of the view initialises it and loads the settings, and closing saves them. Layout
 * runs in a fixed order, because the header line count feeds the row count, which sets the
 * vertical scroll range. Positions are in logical units, and GetScale relates them to pixels.
 */
#include "payloadreport/TallyraView.h"

#include "payloadreport/PayLoadStatusBar.h"
#include "payloadreport/TallyraDoc.h"

#include "statreport/STRFormView.h"

#include <algorithm>
#include <cstdlib>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

wxIMPLEMENT_DYNAMIC_CLASS(CTallyraView, wxView);

namespace {

// A static inside the function is built on first use, so a maker can be set before any view
// exists. All views share it.
CTallyraView::FrameMaker& tallyraFrameMaker()
{
    static CTallyraView::FrameMaker maker;
    return maker;
}

constexpr int kDragDownTimer = 1;
constexpr int kDragUpTimer = 2;

// The event types of wxWidgets are not compile-time constants, which rules out a switch. Thumb
// tracking and thumb release both fall through to Thumb.
payloadview::EBar barActionOf(wxEventType type)
{
    if (type == wxEVT_SCROLLWIN_LINEUP)
        return payloadview::EBar::LineBack;
    if (type == wxEVT_SCROLLWIN_LINEDOWN)
        return payloadview::EBar::LineForward;
    if (type == wxEVT_SCROLLWIN_PAGEUP)
        return payloadview::EBar::PageBack;
    if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        return payloadview::EBar::PageForward;
    if (type == wxEVT_SCROLLWIN_TOP)
        return payloadview::EBar::Start;
    if (type == wxEVT_SCROLLWIN_BOTTOM)
        return payloadview::EBar::End;
    return payloadview::EBar::Thumb;
}

} // namespace

// --- the canvas ---------------------------------------------------------------------------

CTallyraCanvas::CTallyraCanvas(wxWindow* parent, CTallyraView& view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxHSCROLL | wxWANTS_CHARS),
      m_view(view)
{
    SetName("CTallyraView");
    // Tells the toolkit not to erase the background, which avoids flicker. The paint handler
    // therefore has to cover the whole window itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { m_view.OnPaintCanvas(); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        m_view.OnSizeCanvas();
        e.Skip();
    });
    // Keys that OnKey does not swallow are skipped, so they go on to the toolkit's further
    // handling.
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (!m_view.OnKey(e.GetKeyCode(), e.ControlDown()))
            e.Skip();
    });
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) { m_view.OnWheel(e.GetWheelRotation()); });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        SetFocus();
        m_view.OnLeftDown(e.GetPosition());
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { m_view.OnLeftUp(); });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { m_view.OnMotion(e.GetPosition()); });
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) { m_view.OnRightDown(e.GetPosition()); });
    // The context menu, when the right button went down where it is offered.
    Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) { m_view.ShowContextMenu(e.GetPosition()); });
    // wxWidgets requires a window that captures the mouse to handle losing it. The loss ends the
    // drag just as releasing the button does.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_view.OnLeftUp(); });
    for (const wxEventTypeTag<wxScrollWinEvent>& type : {wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP,
                             wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, [this](wxScrollWinEvent& e) {
            m_view.OnScrollBar(e.GetOrientation(), barActionOf(e.GetEventType()), e.GetPosition());
        });
}

// --- the panel ------------------------------------------------------------------------------

CTallyraPanel::CTallyraPanel(wxWindow* parent, CTallyraView& view) : wxPanel(parent, wxID_ANY)
{
    SetName("CTallyraPanel");
    m_pSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE);
    // A minimum above zero keeps the user from closing a pane by dragging the sash to the edge.
    m_pSplitter->SetMinimumPaneSize(20);
    m_pCanvas = new CTallyraCanvas(m_pSplitter, view);
    // The form is created once and hidden. ShowForm splits it in and out, so it lives as long as
    // the splitter.
    m_pForm = new CSTRFormView(m_pSplitter);
    m_pForm->Hide();
    m_pSplitter->Initialize(m_pCanvas);
    m_pStatus = new CPayLoadStatusBar(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pSplitter, 1, wxEXPAND);
    sizer->Add(m_pStatus, 0, wxEXPAND);
    SetSizer(sizer);
    // The form asks to close its row, or to go to the row's object.
    Bind(EVT_STR_CLOSE, [this](wxCommandEvent&) { ShowForm(false); });
    Bind(EVT_STR_GOTO, [this](wxCommandEvent&) {
        if (m_goTo)
            m_goTo();
    });
}

void CTallyraPanel::ShowForm(bool show)
{
    if (show == IsFormShown())
        return;
    if (show) {
        const int height = m_pSplitter->GetClientSize().y;
        // The canvas keeps the upper 70 percent: a splitter 600 pixels high puts the sash at 420.
        m_pSplitter->SplitHorizontally(m_pCanvas, m_pForm, height * 70 / 100);
    } else {
        // Unsplit hides the form and does not destroy it, so it can be shown again.
        m_pSplitter->Unsplit(m_pForm);
    }
}

bool CTallyraPanel::IsFormShown() const
{
    return m_pSplitter->IsSplit();
}

// --- the view ------------------------------------------------------------------------------

void CTallyraView::SetFrameMaker(FrameMaker maker)
{
    tallyraFrameMaker() = std::move(maker);
}

CTallyraView::CTallyraView()
{
    // Both timers send their events to the view, and the id tells dragStep the direction.
    m_dragDown.SetOwner(this, kDragDownTimer);
    m_dragUp.SetOwner(this, kDragUpTimer);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { dragStep(true); }, kDragDownTimer);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { dragStep(false); }, kDragUpTimer);
}

CTallyraView::~CTallyraView()
{
    m_dragDown.Stop();
    m_dragUp.Stop();
}

// Gives null for a missing document or one of another class, so callers test the result.
CTallyraDoc* CTallyraView::GetTallyraDoc() const
{
    return dynamic_cast<CTallyraDoc*>(GetDocument());
}

CTallyraCanvas* CTallyraView::GetCanvas() const
{
    return m_pPanel ? m_pPanel->GetCanvas() : nullptr;
}

// Empty without a document or a configuration folder. A slash is added where the folder lacks one:
// "/home/cfg" gives "/home/cfg/TallyraSetting.cfg".
std::string CTallyraView::SettingPath() const
{
    const CTallyraDoc* doc = GetTallyraDoc();
    if (!doc || doc->GetCfgPath().IsEmpty())
        return std::string();
    std::string path = doc->GetCfgPath().str();
    if (path.back() != '/')
        path += '/';
    return path + CTallyraSetting::kFileName;
}

bool CTallyraView::OnCreate(wxDocument* doc, long)
{
    if (!dynamic_cast<CTallyraDoc*>(doc))
        return false;
    // A maker may be unset or may return null. Both cases fall back to an ordinary child frame of
    // the application's top window.
    wxFrame* frame = tallyraFrameMaker() ? tallyraFrameMaker()(doc, this) : nullptr;
    if (!frame)
        frame = new wxDocChildFrame(doc, this, wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame), wxID_ANY,
                                    doc->GetUserReadableName());
    SetFrame(frame);
    m_pPanel = new CTallyraPanel(frame, *this);
    m_pPanel->SetGoToHandler([this] { OnSTSGoTO(); });
    bindCommands();
    // A frame that already has a sizer keeps it, and placing the panel is then left to whoever
    // made the frame.
    if (!frame->GetSizer()) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_pPanel, 1, wxEXPAND);
        frame->SetSizer(sizer);
    }
    frame->Show(true);
    frame->Layout();
    return true;
}

void CTallyraView::OnUpdate(wxView* sender, wxObject* hint)
{
    // The first update sets the view up, and later ones just redraw. If initialise finds no
    // document or canvas, the flag stays false and the next update tries again.
    if (!m_bInitialised) {
        initialise();
        return;
    }
    wxView::OnUpdate(sender, hint);
    Redraw();
}

// wxView declares this pure virtual, so it needs a body. The canvas paints from the picture
// instead.
void CTallyraView::OnDraw(wxDC*) {}

bool CTallyraView::OnClose(bool deleteWindow)
{
    // The base class may refuse to close. Nothing has been stopped or saved by then, so the view
    // carries on as before.
    if (!wxView::OnClose(deleteWindow))
        return false;
    m_dragDown.Stop();
    m_dragUp.Stop();
    // A view that was not initialised has not loaded its file, and saving would replace the stored
    // settings with defaults.
    if (m_bInitialised) {
        const std::string path = SettingPath();
        if (!path.empty())
            m_setting.SaveToFile(path.c_str());
    }
    m_tip.DestroyWindow();
    Activate(false);
    if (deleteWindow && GetFrame()) {
        GetFrame()->Destroy();
        SetFrame(nullptr);
        // The panel goes with the frame. Clearing the pointer makes GetCanvas return null, which
        // the drawing and scrolling methods test.
        m_pPanel = nullptr;
        m_pGoToHeaders = nullptr;  // went with the canvas
    }
    return true;
}

double CTallyraView::GetScale() const
{
    return m_nLogicalWidth > 0 && m_nScreenWidth > 0 ? static_cast<double>(m_nScreenWidth) / m_nLogicalWidth : 1.0;
}

void CTallyraView::SetLogicalWidth(int width)
{
    // At least 1, because GetScale divides by it.
    m_nLogicalWidth = std::max(width, 1);
    if (!m_bInitialised)
        return;
    // The order matters. The client size depends on the scale, the headers on the client size, the
    // row count on the header lines, and the vertical range on the row count.
    readClient();
    setHorizontalScrollInfo();
    m_nTotalRows = m_builder.CountRows(m_bContinuous, &m_nLastColumn);
    setVerticalScrollInfo();
    Redraw();
}

// Divides by the scale and drops the fraction: at scale 2.0 the pixel (300, 41) becomes (150, 20).
wxPoint CTallyraView::logical(const wxPoint& pixel) const
{
    const double s = GetScale();
    return wxPoint(static_cast<int>(pixel.x / s), static_cast<int>(pixel.y / s));
}

void CTallyraView::readClient()
{
    CTallyraCanvas* canvas = GetCanvas();
    if (!canvas)
        return;
    const wxSize size = canvas->GetClientSize();
    const double s = GetScale();
    m_nClientWidth = static_cast<int>(size.x / s);
    m_nClientHeight = static_cast<int>(size.y / s);
    m_nRowsPerPage = payloadview::RowsPerPage(m_nClientHeight, m_paramPainter.GetCharHeight());
}

// Places the four painters from one corner. In the separate layout the data starts to the right of
// the left column, and sub-headers and data stand in by the marker margin. Horizontal scrolling
// passes a smaller x, which moves them all together.
void CTallyraView::computeBasePoints(int x, int y)
{
    m_leftPainter.SetOrigin(x, y);
    const int dataLeft = m_bContinuous ? x + 2 : x + kLeftColumnWidth + 2;
    m_paramPainter.SetOrigin(dataLeft, y);
    m_subPainter.SetOrigin(dataLeft + CPayLoadDataWriter::kMarkerMargin, y);
    m_writer.SetOrigin(dataLeft + CPayLoadDataWriter::kMarkerMargin, y);
}

int CTallyraView::endDataRowX() const
{
    return m_writer.GetDataWidth() + 20 + (m_bContinuous ? 0 : kLeftColumnWidth);
}

void CTallyraView::setSelectedFont()
{
    // A memory DC needs a bitmap before it can measure text. This small one lets the fonts be
    // measured without drawing in the window.
    wxBitmap scratch(8, 8);
    wxMemoryDC dc(scratch);
    m_writer.MeasureFonts(m_setting.GetLogFont(), dc);
    m_paramPainter.SetHeaderFont(m_setting.GetLogFont(), dc);
    m_subPainter.SetHeaderFont(m_setting.GetLogFont(), dc);
    m_leftPainter.SetHeaderFont(m_setting.GetLogFont(), dc);
    // The character height may have changed with the font, and with it the number of rows that
    // fit.
    m_nRowsPerPage = payloadview::RowsPerPage(m_nClientHeight, m_paramPainter.GetCharHeight());
}

void CTallyraView::configDataWriter()
{
    // Compares with the old layout, so it has to come before m_bContinuous is assigned. A new
    // layout or row width moves the bytes to other places, so the selection and the found marker
    // are dropped. A change of format alone keeps them if the width is the same.
    if (m_setting.m_bContinuousView != m_bContinuous) {
        m_writer.ClearSelection();
        m_writer.ShowFoundMarker(FALSE);
    }
    m_writer.SetFormat(m_setting.m_nDataFormat, m_setting.m_nOffsetRadix, m_setting.m_bShowTextPanel,
                       m_setting.m_bShowOffset);
    m_bContinuous = m_setting.m_bContinuousView;
    m_writer.SetContinuous(m_bContinuous);
    const int n = m_setting.GetCurrentBytesPerRow();
    if (n != m_nBytesPerRow) {
        m_writer.ClearSelection();
        m_writer.ShowFoundMarker(FALSE);
        m_nBytesPerRow = n;
        m_writer.SetBytesPerRow(n);
    }
}

void CTallyraView::initialise()
{
    CTallyraDoc* doc = GetTallyraDoc();
    CTallyraCanvas* canvas = GetCanvas();
    if (!doc || !canvas)
        return;
    // Set before the rest, because the Redraw at the end returns at once while it is false.
    m_bInitialised = true;
    CPayLoadStatusBar* status = m_pPanel->GetStatusBar();
    m_paramPainter.SetDocument(doc);
    m_subPainter.SetDocument(doc);
    m_leftPainter.SetDocument(doc);
    m_writer.SetDocument(doc);
    status->SetDocument(doc);
    m_tip.SetDocument(doc);

    // A window on no known display falls back to the first one.
    const int display = wxDisplay::GetFromWindow(canvas);
    const wxRect desktop = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetGeometry();
    m_nScreenWidth = desktop.width;
    m_nLogicalWidth = desktop.width;
    computeBasePoints(0, 0);
    // The header shows the first three parameters; a document describing
    // fewer gets columns for those it has.
    for (int p = 0; p < std::min(3, doc->GetMaxParam()); ++p)
        m_paramPainter.AddColumn(doc->GetParamCaption(p), 5);
    m_subPainter.AddColumn(doc->GetSubParamCaption(0), 8);
    m_leftPainter.AddColumn("Trans. No", 10);
    m_nFirstRow = 0;
    readClient();
    m_builder.Attach(doc);

    const std::string path = SettingPath();
    m_setting.LoadFromFile(path.c_str(), doc);
    m_bContinuous = !m_setting.m_bContinuousView;  // so the writer takes the layout
    // The writer and the fonts are set from the loaded settings before any row is counted, since
    // the scroll ranges below depend on the data width and the character height.
    configDataWriter();
    setSelectedFont();
    // IsParamShown does not check its index, so the flag count is tested first. A column without a
    // flag is left as it was added.
    for (int c = 0; c < m_paramPainter.GetColumnCount(); ++c)
        if (c < static_cast<int>(m_setting.m_paramFlags.GetSize()))
            m_paramPainter.SetColumnShown(c, m_setting.IsParamShown(c));

    m_tip.Create(canvas);
    m_tip.Enable(true);
    m_writer.SetItemInfo(&m_tip);
    m_writer.SetSelectionSink(status);
    m_writer.SetRowBuilder(&m_builder);
    status->ResizePanes(status->GetClientSize().x);

    setHorizontalScrollInfo();
    m_nTotalRows = m_builder.CountRows(m_bContinuous, &m_nLastColumn);
    setVerticalScrollInfo();
    status->ShowCaptions();
    // Needs the header line count that setHorizontalScrollInfo has just worked out.
    m_writer.SetCursorRows(m_nHeaderLines + 1, m_nHeaderLines + 1);
    Redraw();
}

void CTallyraView::setHorizontalScrollInfo()
{
    // The content is at least as wide as the window, so the headers fill it even when the data is
    // narrow.
    const int content = std::max(endDataRowX(), m_nClientWidth);
    arrangeHeaders(content, content);
    m_nHeaderLines = std::max(m_paramPainter.GetLineCount(), 1);
    // The builder takes the header line count here, so CountRows has to be called after this
    // method whenever the layout changes.
    m_builder.Setup(m_setting, m_nHeaderLines);
    const int maximum = payloadview::HorizontalMaximum(content, m_nClientWidth);
    m_nHPos = std::min(m_nHPos, maximum);
    // A thumb of 1 with a range of maximum + 1 lets the position run from 0 to the maximum: 12
    // gives a range of 13.
    if (CTallyraCanvas* canvas = GetCanvas())
        canvas->SetScrollbar(wxHORIZONTAL, m_nHPos, 1, maximum + 1);
    computeBasePoints(m_nBaseX - m_nHPos * payloadview::kHorizontalUnit, m_nBaseY);
}

void CTallyraView::arrangeHeaders(int content, int captionWidth)
{
    // The lines break at the screen's width whatever the content: the
    // header's line count is part of the row layout.
    m_paramPainter.SetContentWidth(content);
    m_paramPainter.ArrangeColumns(content, m_nLogicalWidth);
    m_subPainter.SetContentWidth(content);
    m_subPainter.ArrangeColumnsCentredIn(content, captionWidth);
}

void CTallyraView::setVerticalScrollInfo()
{
    const int maximum = payloadview::VerticalMaximum(m_nTotalRows, m_nRowsPerPage);
    // A smaller report or a taller window can leave the first row past the end, so it is pulled
    // back. The total has to be counted beforehand.
    m_nFirstRow = std::min(m_nFirstRow, payloadview::LastFirstRow(m_nTotalRows, m_nRowsPerPage));
    if (CTallyraCanvas* canvas = GetCanvas())
        canvas->SetScrollbar(wxVERTICAL, std::min(m_nFirstRow, maximum), 1, maximum + 1);
}

// Has to run after m_nFirstRow changes and before drawing, as the picture is drawn from the items
// loaded here. It also moves the vertical thumb, so callers need not.
void CTallyraView::prepareDrawItems()
{
    m_writer.SetRowWindow(m_nRowsPerPage, m_nFirstRow, m_nTotalRows);
    if (CTallyraCanvas* canvas = GetCanvas())
        canvas->SetScrollPos(wxVERTICAL, m_nFirstRow);
    m_builder.LoadRows(m_nFirstRow, m_nRowsPerPage);
}

void CTallyraView::updateOffScreen(int bandTop, int bandBottom)
{
    CTallyraCanvas* canvas = GetCanvas();
    if (!canvas)
        return;
    const wxSize size = canvas->GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    // The picture always has the size of the canvas in pixels. A new bitmap has no useful content,
    // which shiftPicture avoids by refusing when the sizes differ.
    if (!m_picture.IsOk() || m_picture.GetSize() != size)
        m_picture.Create(size, 24);
    wxMemoryDC dc(m_picture);
    const double s = GetScale();
    dc.SetUserScale(s, s);
    // A band: only what lies in it is drawn again.
    const bool band = bandBottom > bandTop;
    if (band)
        dc.SetClippingRegion(0, bandTop, m_nLogicalWidth + 1, bandBottom - bandTop);
    // The added 1 makes up for the fraction dropped by the division: 1001 pixels at scale 2.0 give
    // 500, and 501 covers the last one.
    drawRows(dc, m_nLogicalWidth, static_cast<int>(size.y / s) + 1, m_nClientWidth, band, bandTop, bandBottom);
    m_writer.DrawMarkers(dc);
}

void CTallyraView::drawRows(wxDC& dc, int width, int height, int right, bool band, int bandTop, int bandBottom)
{
    // Without a pen the rectangles have no outline.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, width + 1, height);
    if (m_writer.IsPanelShown()) {
        dc.SetBrush(wxBrush(wxColour(0xE6, 0xE6, 0xE6)));
        const int x = m_writer.GetPanelX() - 50;
        dc.DrawRectangle(x, 0, std::max(width - x, 0) + 1, height);
    }
    if (!m_bContinuous)
        m_leftPainter.DrawColumnFrame(0, 0, height, dc);

    const CPayLoadDrawItemList& items = m_builder.GetPageItems();
    // Comes before the loop, which reads the positions of the items to skip and draw them.
    m_writer.PlaceItems(items, m_paramPainter.GetCharHeight(), m_subPainter.GetCharHeight(), right);
    for (const auto& item : items) {
        // With a band from 100 to 120, an item ending at 99 or starting at 120 is skipped, while
        // one ending at 100 is drawn.
        if (band && (item->m_endY < bandTop || item->m_y >= bandBottom))
            continue;
        switch (item->m_nKind) {
        case CPayLoadDrawItem::kindHeader:
            if (!m_bContinuous)
                m_leftPainter.DrawHeaderCell(0, item->m_y, dc);
            m_paramPainter.DrawItem(0, item->m_y, *item, item->m_nCount, item->m_nLength, dc);
            break;
        case CPayLoadDrawItem::kindSubHeader:
            m_subPainter.DrawItem(0, item->m_y, *item, 0, dc);
            break;
        case CPayLoadDrawItem::kindPayLoad: {
            if (!m_bContinuous)
                m_leftPainter.DrawTransferNumber(0, item->m_y, *item, dc);
            int x = item->m_x, y = item->m_y;
            m_writer.DrawDataItem(x, y, *item, dc);
            break;
        }
        default:
            break;
        }
    }
}

void CTallyraView::Redraw()
{
    if (!m_bInitialised)
        return;
    prepareDrawItems();
    updateOffScreen();
    if (CTallyraCanvas* canvas = GetCanvas()) {
        // Refresh without erasing marks the canvas, and Update paints it now instead of when the
        // event loop gets to it.
        canvas->Refresh(false);
        canvas->Update();
    }
}

// Only the lower end is limited here, so the caller has to keep the row within the report. When
// the picture cannot be shifted, or the row is the current one, the whole page is drawn again.
void CTallyraView::ScrollToRow(int row)
{
    row = std::max(row, 0);
    const int delta = row - m_nFirstRow;
    if (delta == 0 || !shiftPicture(delta)) {
        m_nFirstRow = row;
        Redraw();
    }
}

bool CTallyraView::shiftPicture(int delta)
{
    // Rows of one height at the screen's own scale: the picture moves by
    // whole rows and only the rows that come in are drawn. The top rows are
    // drawn again too, since a payload cut there names its value in its
    // first row shown.
    CTallyraCanvas* canvas = GetCanvas();
    const int rh = m_writer.GetRowHeight();
    // All tests come before any change, so a false return leaves the first row for ScrollToRow to
    // set. The scale has to be 1.0 because the same numbers serve as pixels and as logical units
    // below.
    if (!canvas || !m_picture.IsOk() || m_picture.GetSize() != canvas->GetClientSize() || GetScale() != 1.0 ||
        rh <= 0 || m_paramPainter.GetCharHeight() != rh || m_subPainter.GetCharHeight() != rh ||
        std::abs(delta) >= m_nRowsPerPage)
        return false;
    const wxSize size = m_picture.GetSize();
    const int moved = std::abs(delta) * rh;
    if (moved >= size.y)
        return false;
    m_nFirstRow += delta;
    prepareDrawItems();
    {
        // The kept part is copied first, because source and target overlap in the same picture.
        // The inner block ends the memory DC before updateOffScreen selects the picture into its
        // own, as a bitmap can be in one DC at a time.
        const wxBitmap kept = m_picture.GetSubBitmap(wxRect(0, delta > 0 ? moved : 0, size.x, size.y - moved));
        wxMemoryDC dc(m_picture);
        dc.DrawBitmap(kept, 0, delta > 0 ? 0 : moved);
    }
    // Moving down, rows come in at the bottom; moving up, at the top, and
    // the bottom loses what passes the last row of the window.
    updateOffScreen(0, delta > 0 ? rh : moved + rh);
    // With rows of 16, a height of 480 and 3 rows down, 48 pixels come in. The bands drawn are 0
    // to 16 and 416 to 480. Moving 3 rows up draws 0 to 64 and the same lower band.
    updateOffScreen(size.y - moved - rh, size.y);
    canvas->Refresh(false);
    canvas->Update();
    return true;
}

void CTallyraView::OnPaintCanvas()
{
    CTallyraCanvas* canvas = GetCanvas();
    // A paint handler has to create this DC even when there is no picture yet. Clear then covers
    // the background that the toolkit does not erase.
    wxPaintDC dc(canvas);
    if (m_picture.IsOk())
        dc.DrawBitmap(m_picture, 0, 0);
    else
        dc.Clear();
}

void CTallyraView::OnSizeCanvas()
{
    if (!m_bInitialised)
        return;
    readClient();
    CTallyraCanvas* canvas = GetCanvas();
    if (!canvas || !canvas->IsShown())
        return;
    // The width may change how the headers are arranged, so everything after them is worked out
    // again in the order of SetLogicalWidth. The canvas is only marked here and paints with the
    // next paint event.
    setHorizontalScrollInfo();
    m_nTotalRows = m_builder.CountRows(m_bContinuous, &m_nLastColumn);
    setVerticalScrollInfo();
    prepareDrawItems();
    updateOffScreen();
    canvas->Refresh(false);
}

bool CTallyraView::OnKey(int key, bool ctrl)
{
    // Commands come before movement. A swallowed key stops here, while a command that does not
    // swallow its key still lets it scroll.
    const payloadcmd::SKeyAction action = payloadcmd::KeyAction(key, ctrl, m_bNextAllowed, m_bPreviousAllowed);
    if (action.command)
        RunCommand(action.command);
    if (action.swallow)
        return true;
    using payloadview::EMove;
    std::optional<EMove> move;
    switch (key) {
    case WXK_UP:
        move = EMove::LineUp;
        break;
    case WXK_DOWN:
        move = EMove::LineDown;
        break;
    case WXK_PAGEUP:
        move = EMove::PageUp;
        break;
    case WXK_PAGEDOWN:
        move = EMove::PageDown;
        break;
    case WXK_HOME:
        // Home and End go to the ends of the report with Ctrl and to the ends of the row without
        // it.
        if (ctrl)
            move = EMove::Top;
        else
            OnScrollBar(wxHORIZONTAL, payloadview::EBar::Start, 0);
        break;
    case WXK_END:
        if (ctrl)
            move = EMove::Bottom;
        else
            OnScrollBar(wxHORIZONTAL, payloadview::EBar::End, 0);
        break;
    case WXK_LEFT:
        OnScrollBar(wxHORIZONTAL, payloadview::EBar::LineBack, 0);
        break;
    case WXK_RIGHT:
        OnScrollBar(wxHORIZONTAL, payloadview::EBar::LineForward, 0);
        break;
    default:
        break;
    }
    if (!move)
        return false;
    if (const std::optional<int> to = payloadview::Move({m_nFirstRow, m_nTotalRows, m_nRowsPerPage}, *move))
        ScrollToRow(*to);
    // Scrolling keys also return false, so the canvas skips the event after the view has moved.
    return false;
}

void CTallyraView::OnWheel(int delta)
{
    if (const std::optional<int> to = payloadview::Wheel({m_nFirstRow, m_nTotalRows, m_nRowsPerPage}, delta))
        ScrollToRow(*to);
}

void CTallyraView::OnScrollBar(int orientation, payloadview::EBar action, int thumb)
{
    if (orientation == wxVERTICAL) {
        const int maximum = payloadview::VerticalMaximum(m_nTotalRows, m_nRowsPerPage);
        const int to = payloadview::BarPosition(m_nFirstRow, maximum, action, thumb);
        if (to != m_nFirstRow)
            m_nFirstRow = to;
        // The vertical thumb is set by prepareDrawItems inside Redraw. The horizontal one has no
        // such step and is set by hand below.
        Redraw();
        return;
    }
    const int content = std::max(endDataRowX(), m_nClientWidth);
    const int maximum = payloadview::HorizontalMaximum(content, m_nClientWidth);
    const int to = payloadview::BarPosition(m_nHPos, maximum, action, thumb);
    if (to != m_nHPos) {
        m_nHPos = to;
        if (CTallyraCanvas* canvas = GetCanvas())
            canvas->SetScrollPos(wxHORIZONTAL, m_nHPos);
        // Horizontal scrolling loads no other rows. It moves the origins, to the left as the
        // position grows.
        computeBasePoints(m_nBaseX - m_nHPos * payloadview::kHorizontalUnit, m_nBaseY);
    }
    Redraw();
}

void CTallyraView::OnLeftDown(const wxPoint& pixel)
{
    CTallyraCanvas* canvas = GetCanvas();
    if (!m_bInitialised || !canvas)
        return;
    // Capturing the mouse keeps motion and release events coming while the pointer is outside the
    // canvas, which scrolling by dragging depends on.
    if (!canvas->HasCapture())
        canvas->CaptureMouse();
    m_bDragging = true;
    m_writer.ClearSelection();
    m_tip.Hide();
    m_tip.Enable(false);
    const wxPoint p = logical(pixel);
    m_writer.ClickRow(m_builder.GetPageItems(), p.x, p.y, CPayLoadDataWriter::buttonLeft);
    // Without a selection to start there is no drag, but the capture stays until OnLeftUp releases
    // it and enables the tip again.
    if (!m_writer.BeginSelection(m_builder.GetPageItems(), p.x, p.y))
        m_bDragging = false;
    Redraw();
}

void CTallyraView::OnLeftUp()
{
    CTallyraCanvas* canvas = GetCanvas();
    // ReleaseMouse may be called only by the window holding the capture. After a lost capture this
    // test is false and the rest still ends the drag.
    if (canvas && canvas->HasCapture())
        canvas->ReleaseMouse();
    m_dragDown.Stop();
    m_dragUp.Stop();
    if (m_bDragging) {
        m_writer.EndDrag();
        Redraw();
    }
    m_bDragging = false;
    m_tip.Enable(true);
}

void CTallyraView::OnMotion(const wxPoint& pixel)
{
    if (!m_bInitialised)
        return;
    const wxPoint p = logical(pixel);
    if (!m_bDragging) {
        // The hit test uses logical units, and the pixel position is passed along beside them.
        m_writer.ShowItemInfo(m_builder.GetPageItems(), p.x, p.y, pixel.x, pixel.y);
        return;
    }
    m_dragPoint = p;
    if (p.y >= m_nClientHeight) {
        // Starting a running timer would restart its interval, so steady mouse movement could hold
        // the steps back. Outside the canvas the selection grows in dragStep, not here.
        if (!m_dragDown.IsRunning())
            m_dragDown.Start(kDragScrollMs);
        return;
    }
    if (p.y < 0) {
        if (!m_dragUp.IsRunning())
            m_dragUp.Start(kDragScrollMs);
        return;
    }
    m_dragDown.Stop();
    m_dragUp.Stop();
    m_writer.ExtendSelection(m_builder.GetPageItems(), p.x, p.y);
    Redraw();
}

void CTallyraView::dragStep(bool down)
{
    if (!m_bDragging)
        return;
    if (down) {
        // Stops at the end of the report: with 100 rows and 20 to a page, row 79 still moves to
        // 80, and at 80 the sum is 101 and nothing happens.
        if (m_nFirstRow + m_nRowsPerPage + 1 > m_nTotalRows)
            return;
        ++m_nFirstRow;
        prepareDrawItems();
        // The rows just loaded have to be placed before ExtendSelection looks for the one under
        // its point. Drawing would place them too late. The point is on the bottom line here and
        // near the top when scrolling up.
        m_writer.PlaceItems(m_builder.GetPageItems(), m_paramPainter.GetCharHeight(), m_subPainter.GetCharHeight(),
                            m_nClientWidth);
        m_writer.ExtendSelection(m_builder.GetPageItems(), 0, m_nClientHeight - 1);
    } else {
        if (m_nFirstRow <= 0)
            return;
        --m_nFirstRow;
        prepareDrawItems();
        m_writer.PlaceItems(m_builder.GetPageItems(), m_paramPainter.GetCharHeight(), m_subPainter.GetCharHeight(),
                            m_nClientWidth);
        m_writer.ExtendSelection(m_builder.GetPageItems(), 10, 1);
    }
    Redraw();
}

void CTallyraView::OnRightDown(const wxPoint& pixel)
{
    if (!m_bInitialised)
        return;
    const wxPoint p = logical(pixel);
    const int result = m_writer.ClickRow(m_builder.GetPageItems(), p.x, p.y, CPayLoadDataWriter::buttonRight);
    // Remembers whether the click landed where the writer reports a result other than 0. A result
    // of 0 redraws the page instead.
    m_bContextMenu = result != 0;
    if (result == 0)
        Redraw();
}
