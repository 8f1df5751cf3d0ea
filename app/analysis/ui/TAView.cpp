/*
 * Shows a record of sampled signals as a timing diagram and turns keys, mouse, scroll bars and
 * zoom into changes of what is shown. Input passes from the inner window to the view, which
 * changes a scroll position, a cursor or the zoom and asks for a repaint. A paint first brings the
 * layout up to date, then composes the frame in a bitmap and copies it to the window. Scroll
 * positions count columns while cursors count samples, with samplesPerColumn converting between
 * them. Until m_bBarsReady is set, scroll positions read as 0 and requests to set them are
 * dropped.
 */
#include "app/analysis/ui/TAView.h"

#include "app/analysis/TADocument.h"
#include "app/analysis/TANavigation.h"
#include "app/analysis/ui/TAControlBar.h"
#include "app/analysis/ui/TASearchDlg.h"
#include "app/analysis/ui/TASignalDlgs.h"
#include "app/controls/CommandIds.h"
#include "app/analysis/ui/TAFileDoc.h"
#include "app/controls/ScrollBarEx.h"
#include "app/render/RowIcons.h"
#include "common/ResourceImages.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"
#include "platform/wx/ViewFrame.h"

#include <wx/app.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <climits>
#include <cstdio>

wxIMPLEMENT_DYNAMIC_CLASS(CTAView, wxView);

namespace {

using tarules::kScrollBarSize;

// The maker lives in a function-local static, so it is constructed on first use and can be set
// from any static initialiser. While it is empty, OnCreate falls back to a plain document child
// frame.
CTAView::FrameMaker& frameMaker()
{
    static CTAView::FrameMaker maker;
    return maker;
}


const framlet::ImageResourceEntry kTimingViewImages[] = {
    {CTAView::IDB_MARKER, "timing/marker.png"},
    {CTAView::IDI_CURSOR_S, "timing/cursor-s.png"}, {CTAView::IDI_CURSOR_T, "timing/cursor-t.png"},
    {CTAView::IDI_CURSOR_X, "timing/cursor-x.png"}, {CTAView::IDI_CURSOR_Y, "timing/cursor-y.png"},
};
// A namespace-scope object: its constructor runs during static initialisation, after the table
// above it, so the table is ready when it is read. drawCursor later loads the four cursor images
// by their ids.
const framlet::ImageResourceRegistrar kTimingViewImagesRegistrar(kTimingViewImages);

const wxColour kBlue(0, 0, 255);
const wxColour kGreen(0, 255, 0);
const wxColour kRed(255, 0, 0);
const wxColour kMagenta(255, 0, 255);
const wxColour kLightGrey(192, 192, 192);
const wxColour kGrey(128, 128, 128);
const wxColour kBlack(0, 0, 0);

// A COLORREF keeps red in its lowest byte, so the parts are taken out one by one: 0x00FF0000
// becomes (0, 0, 255), which is blue.
wxColour colourOf(COLORREF c)
{
    return wxColour(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The bitmap font of the diagram's texts has no face below 8 points: its
// cell and name texts are both drawn at 8 points of the sans face.
const wxFont& cellFont()
{
    // Built on the first call and not at program start, because a wxFont needs the toolkit to be
    // running.
    static const wxFont font(wxFontInfo(8).FaceName("Liberation Sans"));
    return font;
}
const wxFont& nameFont()
{
    return cellFont();
}
// On paper the texts are drawn in the printer's fixed-pitch face.
const wxFont& printCellFont()
{
    static const wxFont font(wxFontInfo(8).Family(wxFONTFAMILY_TELETYPE).FaceName("Liberation Mono"));
    return font;
}

constexpr UINT kNameFormat = TA_DT_SINGLELINE | TA_DT_VCENTER | TA_DT_NOCLIP;

// A cell table's texts written on a device context.
class CTimingDcSurface : public ITACellTextSurface
{
public:
    // Keeps only a reference, so the surface must not outlive the device context. Text is measured
    // and drawn with whatever font and colours the context has at that moment, so callers select
    // them before each DrawCellText.
    explicit CTimingDcSurface(wxDC& dc) : m_dc(dc) {}
    SIZE GetTextExtent(const CString& text) override
    {
        wxCoord w = 0, h = 0;
        m_dc.GetTextExtent(platform::wx::ToWx(text), &w, &h);
        return SIZE{w, h};
    }
    void TextOut(int x, int y, const CString& text) override { m_dc.DrawText(platform::wx::ToWx(text), x, y); }
    // The format flags are not used here: the text starts at the rectangle's top left corner, is
    // shortened with an ellipsis to the rectangle's width, and is clipped to it. The width passed
    // on is at least 1, even for an empty rectangle.
    void DrawText(const CString& text, const CRect& rect, UINT) override
    {
        const wxString shown =
            wxControl::Ellipsize(platform::wx::ToWx(text), m_dc, wxELLIPSIZE_END, std::max(rect.Width(), 1));
        // The clipper lifts the clipping again when it goes out of scope, so it must stay a named
        // local until the text is drawn.
        wxDCClipper clip(m_dc, wxRect(rect.left, rect.top, rect.Width(), rect.Height()));
        m_dc.DrawText(shown, rect.left, rect.top);
    }

private:
    wxDC& m_dc;
};

} // namespace

// --- the window ------------------------------------------------------------------------------

class CTAView::CWindow : public wxWindow
{
public:
    // wxWANTS_CHARS lets the window receive keys such as the arrows, which a parent could
    // otherwise take for navigation. The full repaint on resize is needed because the whole frame
    // depends on the client size.
    CWindow(wxWindow* parent, CTAView& view)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
          m_view(view)
    {
        // Keeps the system from erasing the background before a paint, which would flicker.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &CWindow::onPaint, this);
        Bind(wxEVT_SIZE, &CWindow::onSize, this);
        // A key the view does not use is skipped, so that it goes on to the default handling,
        // accelerators and parents included.
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
            if (!m_view.OnKeyDown(e.GetKeyCode()))
                e.Skip();
        });
        Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
            if (e.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL)
                m_view.OnMouseWheelDelta(e.GetWheelRotation());
        });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { press(e, false); });
        // The toolkit reports the second press of a double click as this event and not as another
        // left-down, so the press is handled here as well; otherwise its release would have no
        // matching press.
        Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
            press(e, false);
            m_view.OnDoubleClick(e.GetPosition());
        });
        Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) { press(e, true); });
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { release(e, false); });
        // The capture is given back before the menu opens, as the menu needs the mouse for itself.
        Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) {
            release(e, true);
            // The signal menu follows the right button's release.
            m_view.ShowContextMenu(e.GetPosition());
        });
        Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { m_view.OnMouseMove(e.GetPosition(), e.LeftIsDown(), e.RightIsDown()); });
        // The toolkit requires a window that captures the mouse to handle the loss of the capture.
        // The view is told of a button release at (-1, -1), a point outside the window.
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_view.OnButtonUp(wxPoint(-1, -1), true); });
        Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) {
            // Only the keyboard's menu key comes here; the mouse's menu
            // opens on the right button's release.
            if (e.GetPosition() == wxDefaultPosition)
                m_view.ShowContextMenu(wxDefaultPosition);
        });
    }

    // Places the control bar across the top and the scroll-bar panels
    // under and right of the diagram.
    void PlaceBars()
    {
        const wxSize client = GetClientSize();
        if (client.x <= 0 || client.y <= 0 || !m_view.m_pBar)
            return;
        m_view.m_pBar->SetSize(0, 0, client.x, CTAControlBar::kHeight);
        const bool values = m_view.GetConfig().GetOption(CTAViewerConfig::OptionShowValues) != 0;
        const int left = tarules::DataLeft(values);
        // The length is at least 1, since a window narrower than the headings would otherwise give
        // a zero or negative size, and the toolkit reads -1 as "use the default".
        m_view.m_pHorz->SetSize(left, client.y - kScrollBarSize, std::max(client.x - kScrollBarSize - left, 1),
                                kScrollBarSize);
        m_view.m_pVert->SetSize(client.x - kScrollBarSize, tarules::kDataTop, kScrollBarSize,
                                std::max(client.y - kScrollBarSize - tarules::kDataTop, 1));
    }

private:
    void press(wxMouseEvent& e, bool right)
    {
        // A click brings the keyboard to the diagram. The capture is taken once only: with one
        // button already held, a press of the other finds it in place, and a second CaptureMouse
        // would have to be matched by a second release.
        SetFocus();
        if (!HasCapture())
            CaptureMouse();
        m_view.OnButtonDown(e.GetPosition(), right);
    }
    void release(wxMouseEvent& e, bool right)
    {
        // The first button to come up ends the capture, even if the other is still held; the later
        // release then finds no capture to give back.
        if (HasCapture())
            ReleaseMouse();
        m_view.OnButtonUp(e.GetPosition(), right);
    }

    // The first size with a real area runs onFirstShow, which needs the client size to count
    // visible cells and to centre the trigger. Later sizes only lay out again and keep the scroll
    // positions as far as the new limits allow.
    void onSize(wxSizeEvent& event)
    {
        event.Skip();
        PlaceBars();
        if (!m_view.m_bBarsReady && GetClientSize().x > 0 && GetClientSize().y > 0)
            m_view.onFirstShow();
        else
            m_view.RecalcLayout();
        Refresh(false);
    }

    void onPaint(wxPaintEvent&)
    {
        // The paint context is created before any early return: a paint handler must make one, or
        // some platforms keep sending the paint event.
        wxPaintDC dc(this);
        const wxSize client = GetClientSize();
        if (client.x <= kScrollBarSize || client.y <= kScrollBarSize + tarules::kControlBarHeight)
            return;
        if (!m_view.m_bBarsReady)
            m_view.onFirstShow();
        // The options are the program's, shared by every timing window: a
        // zoom or a setup in another window changed them meanwhile.
        m_view.LayOutForPaint();
        // Must follow LayOutForPaint, because drawAll relies on the visible row and column counts
        // set there.
        const wxBitmap& frame = m_view.ComposeFrame(client);
        // A bitmap can be selected into one memory context at a time, so ComposeFrame has already
        // let go of it. The cast is needed because the context's constructor takes a non-const
        // bitmap; it is only read here.
        wxMemoryDC source(const_cast<wxBitmap&>(frame));
        const int top = tarules::kControlBarHeight;
        // Leaves out the control bar's band at the top and the scroll bar strips at the right and
        // bottom, which the child windows and paintStrip cover.
        dc.Blit(0, top, client.x - kScrollBarSize, client.y - kScrollBarSize - top, &source, 0, top);
        // The strips no bar covers: face colour with a raised edge.
        const bool values = m_view.GetConfig().GetOption(CTAViewerConfig::OptionShowValues) != 0;
        for (const tarules::SStrip& strip : tarules::BarStrips(client.x, client.y, values))
            paintStrip(dc, strip);
        // Frees the bitmap for the next ComposeFrame, which selects it again.
        source.SelectObject(wxNullBitmap);
        // Comes after the drawing, because valueCursor may have pulled the cursors back into the
        // record while the frame was composed.
        if (m_view.m_pBar)
            m_view.m_pBar->UpdateCursorTexts();
        m_view.m_bPainted = true;
    }

    // Light grey then white along the top and left, grey along the bottom
    // and right.
    void paintStrip(wxDC& dc, const tarules::SStrip& strip)
    {
        if (strip.width <= 0 || strip.height <= 0)
            return;
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(m_view.m_face));
        dc.DrawRectangle(strip.left, strip.top, strip.width, strip.height);
        // These are the last pixels inside the strip, and DrawLine leaves out its end point. For
        // left 0 and width 10, right is 9 and the bottom line runs to 10 so that pixel 9 is drawn.
        // The light lines stop short of right and bottom, which leaves the grey edges whole.
        const int right = strip.left + strip.width - 1, bottom = strip.top + strip.height - 1;
        dc.SetPen(wxPen(wxColour(128, 128, 128)));
        dc.DrawLine(strip.left, bottom, right + 1, bottom);
        dc.DrawLine(right, strip.top, right, bottom);
        dc.SetPen(wxPen(wxColour(192, 192, 192)));
        dc.DrawLine(strip.left, strip.top, right, strip.top);
        dc.DrawLine(strip.left, strip.top, strip.left, bottom);
        // The inner white line needs a pixel between the two outer edges, so strips of 1 or 2
        // pixels go without it.
        if (strip.width > 2 && strip.height > 2) {
            dc.SetPen(*wxWHITE_PEN);
            dc.DrawLine(strip.left + 1, strip.top + 1, right, strip.top + 1);
            dc.DrawLine(strip.left + 1, strip.top + 1, strip.left + 1, bottom);
        }
    }

    CTAView& m_view;
};

// --- life cycle ------------------------------------------------------------------------------

void CTAView::SetFrameMaker(FrameMaker maker)
{
    // One maker serves the whole program. It is read in OnCreate, so a change affects views
    // created later and not those already open.
    frameMaker() = std::move(maker);
}

// Kept in a function-local static like the frame maker: one sink is shared by all views and exists
// from its first use.
CTAView::TraceLinkSink& CTAView::linkSink()
{
    static TraceLinkSink sink;
    return sink;
}

void CTAView::SetTraceLinkSink(TraceLinkSink sink)
{
    linkSink() = std::move(sink);
}

CTAView::~CTAView()
{
    // The timer sends its ticks to this view, so it must not run on while the view is being
    // destroyed. OnClose stops it too, but returns early when the base class refuses the close.
    m_scrollTimer.Stop();
}

wxWindow* CTAView::GetDiagram() const
{
    return m_pWindow;
}

CTADocument* CTAView::GetTADocument() const
{
    // Gives null when there is no document or it is of another class.
    return dynamic_cast<CTADocument*>(GetDocument());
}

// Dereferences the document without a test, so it needs an attached CTADocument. OnCreate refuses
// other documents, and RecalcLayout checks GetDocument first. GetConfig and GetDisplayer come
// through here and share the condition.
CTADoc& CTAView::GetRecord() const
{
    return GetTADocument()->GetRecord();
}

CTAViewerConfig& CTAView::GetConfig() const
{
    return GetRecord().GetDisplay().GetConfig();
}

CTASampleDisplayer& CTAView::GetDisplayer() const
{
    return GetRecord().GetDisplay();
}

bool CTAView::OnCreate(wxDocument* doc, long)
{
    if (!dynamic_cast<CTADocument*>(doc))
        return false;
    // A maker may return null, in which case the standard child frame is used just as when no
    // maker is set.
    wxFrame* frame = frameMaker() ? frameMaker()(doc, this) : nullptr;
    if (!frame)
        frame = new wxDocChildFrame(doc, this, wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame), wxID_ANY,
                                    doc->GetUserReadableName(), wxDefaultPosition, wxSize(900, 600));
    SetFrame(frame);
    // The two system colours are read once for the view: the window colour fills the sample area,
    // the face colour the headings and strips.
    m_window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    m_face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    // The toolkit makes a parent window delete its children: the frame owns the diagram, and the
    // diagram owns the bar and both scroll panels. The view therefore only keeps pointers and
    // never deletes them.
    m_pWindow = new CWindow(frame, *this);
    m_pBar = new CTAControlBar(m_pWindow, *this);
    m_pHorz = new CTAHorzScrollDlg(m_pWindow, *this);
    m_pVert = new CTAVertScrollDlg(m_pWindow, *this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pWindow, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Layout();
    frame->Show(true);
    // Both timers report to this view, so the ids 1 and 2 are what tells their events apart in the
    // two Bind calls.
    m_scrollTimer.SetOwner(this, 1);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnScrollTimer(); }, 1);
    m_printHintTimer.SetOwner(this, 2);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PrintNow(); }, 2);
    bindCommands();
    Activate(true);
    return true;
}

void CTAView::OnUpdate(wxView*, wxObject*)
{
    // The file was read: the displayer shows its bar in the face colour,
    // the zoom bar and the layout start from the record.
    GetDisplayer().SetBarColour(RGB(m_face.Red(), m_face.Green(), m_face.Blue()));
    if (m_pBar)
        m_pBar->ResetZoomBar();
    // Showing the frame may already have run onFirstShow, so the flag is cleared to start cursors
    // and scrolling again from the record just read. If the window has no size yet, the first size
    // or paint event does it instead.
    m_bBarsReady = false;
    if (m_pWindow && m_pWindow->GetClientSize().x > 0)
        onFirstShow();
    Redraw();
}

bool CTAView::OnClose(bool deleteWindow)
{
    // When the base class refuses the close, nothing has been torn down yet and the view goes on
    // working.
    if (!wxView::OnClose(deleteWindow))
        return false;
    m_scrollTimer.Stop();
    m_printHintTimer.Stop();
    if (m_pPrintHint)
        m_pPrintHint->Destroy();
    installFileItems(false);
    installGoToItems(false);
    platform::wx::CloseViewFrame(*this, deleteWindow);
    // The windows go with the frame, so the pointers are cleared; Redraw, PlaceBars,
    // ComputeVisibleCells and GetScrollLimitOf test for null and then do nothing or give 0.
    m_pWindow = nullptr;
    m_pBar = nullptr;
    m_pHorz = nullptr;
    m_pVert = nullptr;
    return true;
}

// Starts the view on a record: layout, bars, cursors and first scroll position. It does nothing
// until all four windows exist, so an early size event during OnCreate does no harm.
void CTAView::onFirstShow()
{
    if (!m_pWindow || !m_pBar || !m_pHorz || !m_pVert)
        return;
    // Set before the calls below, since RecalcLayout leaves the scroll bars alone and
    // SetScrollPosition returns at once while it is false.
    m_bBarsReady = true;
    RecalcLayout();
    m_pWindow->PlaceBars();
    ComputeVisibleCells();
    // Both cursors start on the trigger cursor, which stands in the middle
    // of the view.
    m_nXCursor = m_nYCursor = GetTriggerCursor();
    SetScrollPosition(wxHORIZONTAL, 0);
    SetScrollPosition(wxVERTICAL, 0);
    // Puts the trigger cursor in the middle. At one sample per column, with trigger 1000 and 80
    // visible columns, first is 1000 - 40 - 1 = 959, and the cursor at 999 stands 40 columns in.
    // The sum is 64-bit, so an extreme trigger cannot overflow, and a trigger near the start gives
    // 0.
    const long long first = static_cast<long long>(GetRecord().GetDisplayTrigger()) - m_nVisibleColumns / 2 - 1;
    SetScrollPosition(wxHORIZONTAL, static_cast<int>(std::clamp<long long>(first, 0, INT_MAX)));
}

// The record's trigger counts from 1 and cursors from 0, so 1000 becomes 999. The lower bound
// keeps the subtraction from overflowing when the trigger is INT_MIN. A trigger of 0 gives -1, a
// place before the first sample.
int CTAView::GetTriggerCursor() const
{
    return std::max(GetRecord().GetDisplayTrigger(), INT_MIN + 1) - 1;
}

// At least 1, because callers divide by it.
int CTAView::samplesPerColumn() const
{
    return std::max(GetDisplayer().GetSamplesPerColumn(), 1);
}

// Counts whole columns only: 1005 samples at 10 per column give 100 columns, and the last 5
// samples have no column of their own. A negative length counts as 0.
int CTAView::sampleColumns() const
{
    return std::max(GetRecord().GetDisplayLength(), 0) / samplesPerColumn();
}

// --- layout ----------------------------------------------------------------------------------

int CTAView::GetFirstDataRow() const
{
    // The rows above it are the time axis (0), the cursor marks (1) and, when it is shown, the
    // sampling clock (2).
    return tarules::FirstSignalRow(GetConfig().GetOption(CTAViewerConfig::OptionShowSamplingClock));
}

int CTAView::GetFirstDataColumn() const
{
    // Column 0 holds the signal names and column 1 the values when they are shown, so the samples
    // start after one or two headings.
    return tarules::FirstSampleColumn(GetConfig().GetOption(CTAViewerConfig::OptionShowValues) != 0);
}

namespace {

tarules::SGeometry screenGeometry(const CTAViewerConfig& config)
{
    tarules::SGeometry g;
    g.scale = 1.0;
    g.showValues = config.GetOption(CTAViewerConfig::OptionShowValues) != 0;
    g.samplingClock = config.GetOption(CTAViewerConfig::OptionShowSamplingClock);
    // Width and height are kept at 1 or more: the width is a divisor elsewhere, and the grid loops
    // advance by these sizes and would not end at 0.
    g.columnWidth = std::max(config.GetColumnWidth(), 1);
    g.rowHeight = std::max(config.GetRowHeight(), 1);
    return g;
}

} // namespace

void CTAView::RecalcLayout()
{
    // Without a document GetDisplayer would dereference null.
    if (!GetDocument())
        return;
    const CTASampleDisplayer& display = GetDisplayer();
    std::vector<bool> expanded;
    for (int i = 0; i < display.GetDisplayedCount(); ++i) {
        const CTASignal* signal = display.GetDisplayedSignal(i);
        // A missing signal still gets an entry, as a plain row, so that table rows and displayed
        // positions stay in step.
        expanded.push_back(signal && signal->expanded);
    }
    // The sample columns are counted, not sized one by one: a file may
    // claim any length, and the table would hold a width for each.
    tarules::LayOutTable(m_layoutTable, screenGeometry(GetConfig()), expanded, 0);
    // Added in 64 bits and capped, because the record's length can come close to INT_MAX and the
    // heading columns are added to it.
    m_nLayoutColumns =
        static_cast<int>(std::min<long long>(static_cast<long long>(GetFirstDataColumn()) + sampleColumns(), INT_MAX));
    // Before the first show only the table and the column count are needed; the bars are dealt
    // with once onFirstShow has set the flag.
    if (!m_bBarsReady || !m_pHorz || !m_pVert)
        return;
    ComputeVisibleCells();
    // Reads the thumb before the range is changed and then asks for it again, cut to the new
    // limit, so a layout change keeps the place where it can.
    const auto range = [](CTAScrollDlg* dlg, int limit) {
        CScrollBarEx* bar = dlg->GetBar();
        const int position = std::min(bar->GetScrollPos(), limit);
        bar->SetRange(0, limit, 10);
        bar->Request(scrollbarex::ERequest::Thumb, position);
    };
    range(m_pHorz, tarules::HorizontalLimit(m_nLayoutColumns, m_nVisibleColumns));
    range(m_pVert, tarules::VerticalLimit(m_layoutTable.GetRowCount(), GetFirstDataRow()));
    // The view's own positions are cut after the bars have their new ranges, since
    // GetScrollLimitOf reads the limits from the bars.
    m_nHorz = std::min(m_nHorz, GetScrollLimitOf(wxHORIZONTAL));
    m_nVert = std::min(m_nVert, GetScrollLimitOf(wxVERTICAL));
    if (m_pWindow)
        m_pWindow->PlaceBars();
}

// Gathers the settings the layout depends on, so that two keys can be compared to see whether it
// is stale. A new option that changes the rows, the columns or the space for them has to be added
// here, or a change made in another window would not be laid out at the next paint.
std::vector<int> CTAView::layoutKey() const
{
    const CTAViewerConfig& config = GetConfig();
    std::vector<int> key = {config.GetColumnWidth(),
                            config.GetRowHeight(),
                            static_cast<int>(config.GetOption(CTAViewerConfig::OptionShowValues)),
                            static_cast<int>(config.GetOption(CTAViewerConfig::OptionShowSamplingClock)),
                            samplesPerColumn(),
                            GetRecord().GetDisplayLength()};
    const CTASampleDisplayer& display = GetDisplayer();
    key.push_back(display.GetDisplayedCount());
    for (int i = 0; i < display.GetDisplayedCount(); ++i) {
        const CTASignal* signal = display.GetDisplayedSignal(i);
        key.push_back(signal && signal->expanded);
    }
    if (m_pWindow) {
        key.push_back(m_pWindow->GetClientSize().x);
        key.push_back(m_pWindow->GetClientSize().y);
    }
    return key;
}

// Runs at the start of each paint and lays out again only when the key has changed, which also
// catches options changed through another window.
void CTAView::LayOutForPaint()
{
    if (!m_bBarsReady)
        return;
    std::vector<int> key = layoutKey();
    if (key != m_layoutKey) {
        RecalcLayout();
        if (m_pBar)
            m_pBar->FollowZoom();
        // The key is taken a second time, so that whatever RecalcLayout and FollowZoom changed
        // themselves is not seen as a new change at the next paint.
        m_layoutKey = layoutKey();
    } else {
        // The scroll position is not part of the key, yet the number of visible rows depends on
        // it, so the cells are counted again even when the layout stands.
        ComputeVisibleCells();
    }
}

// Counts the rows and columns that fit from the current scroll position. Rows are added up one by
// one because expanded ones differ in height. If the headings end at 100, the room ends at 200 and
// the rows are 30, 30 and 60 high, y goes 130, 160, 220, so 2 rows are visible. A row that fits
// only in part is not counted.
void CTAView::ComputeVisibleCells()
{
    if (!m_pWindow)
        return;
    const wxSize client = m_pWindow->GetClientSize();
    const int firstRow = GetFirstDataRow();
    int y = m_layoutTable.GetOriginY();
    for (int r = 0; r < firstRow; ++r)
        y += m_layoutTable.GetRowHeight(r);
    m_nVisibleRows = 0;
    const int count = GetDisplayer().GetDisplayedCount();
    for (int i = GetScrollPosition(wxVERTICAL); i < count; ++i) {
        y += m_layoutTable.GetRowHeight(firstRow + i);
        if (y > client.y - kScrollBarSize)
            break;
        ++m_nVisibleRows;
    }
    const bool verticalShown = m_pVert && m_pVert->IsShown();
    m_nVisibleColumns =
        tarules::VisibleColumns(client.x, verticalShown ? kScrollBarSize : 0,
                                GetConfig().GetOption(CTAViewerConfig::OptionShowValues) != 0,
                                std::max(GetConfig().GetColumnWidth(), 1));
}

void CTAView::ReloadOptions()
{
    if (!m_pBar)
        return;
    // Both positions are saved first, because resetting the zoom bar and laying out again may move
    // them. SetScrollPosition then cuts them to the new limits.
    const int horz = GetScrollPosition(wxHORIZONTAL);
    const int vert = GetScrollPosition(wxVERTICAL);
    m_pBar->UpdateIcons();
    m_pBar->ResetZoomBar();
    RecalcLayout();
    SetScrollPosition(wxHORIZONTAL, horz);
    SetScrollPosition(wxVERTICAL, vert);
    Redraw();
}

void CTAView::Redraw()
{
    // The list's type is spelled out because the four pointers have different classes. Null ones
    // are passed over, so this may be called before the windows exist and after they are gone.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pWindow, m_pBar, m_pHorz, m_pVert})
        if (w)
            w->Refresh(false);
}

// --- scrolling -------------------------------------------------------------------------------

int CTAView::GetScrollPosition(int orient) const
{
    if (!m_bBarsReady)
        return 0;
    return orient == wxHORIZONTAL ? m_nHorz : m_nVert;
}

int CTAView::GetScrollLimitOf(int orient) const
{
    CTAScrollDlg* dlg = orient == wxHORIZONTAL ? static_cast<CTAScrollDlg*>(m_pHorz) : m_pVert;
    if (!m_bBarsReady || !dlg)
        return 0;
    const scrollbarex::SScrollInfo& info = dlg->GetBar()->GetScrollInfo();
    // The highest position that still shows a full page: with maximum 99 and page 10 it is 90,
    // which shows 90 to 99. A page larger than the range gives the minimum.
    return std::max(info.maximum - info.page + 1, info.minimum);
}

void CTAView::SetScrollPosition(int orient, int position)
{
    if (!m_bBarsReady)
        return;
    // Out-of-range requests are cut and not refused, so callers may pass any target. The view's
    // copy is stored before the bar is asked to move, and the bar is left alone if it already
    // stands there.
    const int clamped = tarules::ClampScroll(position, GetScrollLimitOf(orient));
    (orient == wxHORIZONTAL ? m_nHorz : m_nVert) = clamped;
    CTAScrollDlg* dlg = orient == wxHORIZONTAL ? static_cast<CTAScrollDlg*>(m_pHorz) : m_pVert;
    if (dlg && dlg->GetBar()->GetScrollPos() != clamped)
        dlg->GetBar()->Request(scrollbarex::ERequest::Thumb, clamped);
}

void CTAView::OnScroll(UINT codes, int position, bool redraw)
{
    // One value carries two scroll codes: the low byte for the horizontal bar, the next byte for
    // the vertical. 0x0300, for example, splits into horizontal 0 and vertical 3. Each code other
    // than ScrollNone becomes a distance from the current position; one that yields no step counts
    // as 0.
    const int horizontal = static_cast<int>(codes & 0xFF);
    const int vertical = static_cast<int>((codes >> 8) & 0xFF);
    long long dx = 0, dy = 0;
    if (horizontal != tarules::ScrollNone)
        dx = tarules::ScrollStep(horizontal, GetScrollPosition(wxHORIZONTAL), position).value_or(0);
    if (vertical != tarules::ScrollNone)
        dy = tarules::ScrollStep(vertical, GetScrollPosition(wxVERTICAL), position).value_or(0);
    // A step is computed in 64 bits but OnScrollBy takes an int, so it is cut to the int range
    // instead of wrapping to the other direction.
    const auto narrow = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -INT_MAX, INT_MAX)); };
    const bool moved = OnScrollBy(narrow(dx), narrow(dy), true);
    if (moved && redraw)
        Redraw();
}

// Returns whether the move changes a position after cutting to the limits; with scroll false it
// only answers and moves nothing. At 95 with limit 100, dx 10 goes to 100 and returns true; at 100
// the same call returns false. It does not redraw, which is left to the caller.
bool CTAView::OnScrollBy(int dx, int dy, bool scroll)
{
    const int horz = GetScrollPosition(wxHORIZONTAL);
    const int vert = GetScrollPosition(wxVERTICAL);
    const int newHorz = tarules::ClampScroll(static_cast<long long>(horz) + dx, GetScrollLimitOf(wxHORIZONTAL));
    const int newVert = tarules::ClampScroll(static_cast<long long>(vert) + dy, GetScrollLimitOf(wxVERTICAL));
    if (scroll) {
        SetScrollPosition(wxHORIZONTAL, newHorz);
        SetScrollPosition(wxVERTICAL, newVert);
        // Only a vertical move can change how many rows fit, because columns share one width while
        // row heights vary.
        if (newVert != vert)
            ComputeVisibleCells();
    }
    return newHorz != horz || newVert != vert;
}

void CTAView::ScrollByCells(int dx, int dy)
{
    if (OnScrollBy(dx, dy, true))
        Redraw();
}

void CTAView::OnMouseWheelDelta(int delta)
{
    // The vertical wheel moves the diagram along the time axis, not through the signals.
    ScrollByCells(tarules::WheelColumns(delta), 0);
}

// Returns true for a key it has used; CWindow passes the others on.
bool CTAView::OnKeyDown(int keyCode)
{
    static const struct
    {
        int code;
        tarules::EScrollKey key;
    } keys[] = {{WXK_LEFT, tarules::KeyLeft},       {WXK_RIGHT, tarules::KeyRight},
                {WXK_PAGEUP, tarules::KeyPageUp},   {WXK_PAGEDOWN, tarules::KeyPageDown},
                {WXK_HOME, tarules::KeyHome},       {WXK_END, tarules::KeyEnd},
                {WXK_NUMPAD_LEFT, tarules::KeyLeft}, {WXK_NUMPAD_RIGHT, tarules::KeyRight}};
    for (const auto& k : keys)
        if (k.code == keyCode) {
            const long long dx = tarules::KeyScrollColumns(k.key, GetScrollPosition(wxHORIZONTAL), m_nVisibleColumns,
                                                           GetRecord().GetDisplayLength());
            // The distance is cut to half the int range before it becomes an int, so even a jump
            // to the end of a huge record cannot wrap.
            ScrollByCells(static_cast<int>(std::clamp<long long>(dx, INT_MIN / 2, INT_MAX / 2)), 0);
            return true;
        }
    switch (keyCode) {
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
        DeleteSignal();
        return true;
    case WXK_INSERT:
    case WXK_NUMPAD_INSERT:
        InsertSignal();
        return true;
    case WXK_UP:
    case WXK_DOWN:
    case WXK_NUMPAD_UP:
    case WXK_NUMPAD_DOWN: {
        const bool up = keyCode == WXK_UP || keyCode == WXK_NUMPAD_UP;
        const tanav::SSelectMove move =
            tanav::MoveSelection(up ? tanav::SelectUp : tanav::SelectDown, m_nSelected,
                                 GetDisplayer().GetDisplayedCount(), GetScrollPosition(wxVERTICAL), m_nVisibleRows);
        m_nSelected = move.selected;
        // OnScrollBy is used here and not ScrollByCells, because the redraw below is needed even
        // without scrolling: the underline of the selected signal may have moved.
        if (move.scrollRows)
            OnScrollBy(0, move.scrollRows, true);
        Redraw();
        return true;
    }
    case WXK_F3:
        OnSearchNext();
        return true;
    case WXK_F4:
        OnSearchPrevious();
        return true;
    default:
        return false;
    }
}

// --- cursors and zoom ------------------------------------------------------------------------

BOOL CTAView::MakeSampleVisible(int position)
{
    // The position counts samples from 0. A place outside the record shows a message and leaves
    // the view where it is.
    if (position < 0 || position >= GetRecord().GetDisplayLength()) {
        AfxMessageBox("Invalid Jump Value", MB_OK);
        return FALSE;
    }
    // Centres the sample's column. Sample 5000 at 10 per column with 80 visible columns gives 500
    // - 40 = 460. OnScrollBy takes a distance, so the current position is subtracted, and near
    // either end its limits cut the move.
    const int target = position / samplesPerColumn() - m_nVisibleColumns / 2;
    OnScrollBy(target - GetScrollPosition(wxHORIZONTAL), 0, true);
    Redraw();
    return TRUE;
}

namespace {

// The sample columns between the headings and the vertical bar.
int stepWidth(const wxSize& client, bool verticalShown, bool values)
{
    // The result is in pixels: a client 900 wide with values shown and no vertical bar gives 700.
    // It can be negative in a very narrow window.
    return client.x - (verticalShown ? kScrollBarSize : 0) - (values ? 200 : 112);
}

} // namespace

void CTAView::NextSample()
{
    const int length = GetRecord().GetDisplayLength();
    if (length <= 0 || !m_pWindow)
        return;
    const bool x = GetConfig().GetOption(CTAViewerConfig::OptionWorkingCursor) == 1;
    // A reference, so the step below changes the member itself. Option value 1 stands for the X
    // cursor and any other for Y.
    int& cursor = x ? m_nXCursor : m_nYCursor;
    // The cursor stays on the last sample when it is already there, and a cursor that stood at -1
    // moves to 0.
    cursor = std::clamp(cursor + 1, 0, length - 1);
    const int spc = samplesPerColumn();
    const int w = stepWidth(m_pWindow->GetClientSize(), m_pVert && m_pVert->IsShown(),
                            GetConfig().GetOption(CTAViewerConfig::OptionShowValues) != 0);
    // The sample where the fitting columns end: 700 pixels at 7 per column are 100 columns; with
    // scroll position 20 and 10 samples per column, last is (100 + 20) * 10 = 1200.
    const int last = (w / std::max(GetConfig().GetColumnWidth(), 1) + GetScrollPosition(wxHORIZONTAL)) * spc;
    if (cursor > last) {
        // A cursor at most one column past the edge scrolls the view by one column, which keeps
        // stepping smooth. One farther away, perhaps because the user scrolled off, is brought to
        // the middle.
        if (cursor - last <= spc)
            OnScrollBy(1, 0, true);
        else
            MakeSampleVisible(cursor);
    }
    Redraw();
}

void CTAView::PreviousSample()
{
    const int length = GetRecord().GetDisplayLength();
    if (length <= 0)
        return;
    const bool x = GetConfig().GetOption(CTAViewerConfig::OptionWorkingCursor) == 1;
    int& cursor = x ? m_nXCursor : m_nYCursor;
    cursor = std::clamp(cursor - 1, 0, length - 1);
    const int spc = samplesPerColumn();
    // The first visible sample. At scroll position 20 with 10 samples per column it is 200, so a
    // step back to 199 scrolls one column, while a cursor at 150 is 50 samples away and is
    // centred.
    const int first = GetScrollPosition(wxHORIZONTAL) * spc;
    if (cursor < first) {
        if (first - cursor <= spc)
            OnScrollBy(-1, 0, true);
        else
            MakeSampleVisible(cursor);
    }
    Redraw();
}

void CTAView::ApplyZoomThumb(int thumb)
{
    const int length = GetRecord().GetDisplayLength();
    const auto zoom = tarules::ZoomForThumb(thumb, length);
    if (!zoom)
        return;
    // Half the view and the first column are taken under the old zoom, because RecalcLayout below
    // changes the visible column count.
    const int half = std::min(m_nVisibleColumns, length) / 2;
    const int first = GetScrollPosition(wxHORIZONTAL);
    GetConfig().SetColumnWidth(zoom->columnWidth);
    GetDisplayer().SetSamplesPerColumn(zoom->samplesPerColumn);
    // The new limits must be in place before SetScrollPosition, which would otherwise cut the
    // target to those of the old zoom.
    RecalcLayout();
    const int target = tarules::ZoomScrollTarget(GetConfig().GetZoomMode(), m_nXCursor, m_nYCursor, first, half,
                                                 zoom->samplesPerColumn);
    SetScrollPosition(wxHORIZONTAL, target);
    Redraw();
}

void CTAView::SetZoomMode(int mode)
{
    // Only stores the mode. It is read the next time the zoom thumb moves, to choose which place
    // the view is held on, so no redraw is needed now.
    GetConfig().SetZoomMode(mode);
}

// --- drawing ---------------------------------------------------------------------------------

const wxBitmap& CTAView::ComposeFrame(const wxSize& client)
{
    // The frame is composed in a bitmap of the window's own size, so that
    // a window of any size is painted whole.
    if (!m_backBuffer.IsOk() || m_backBuffer.GetWidth() != client.x || m_backBuffer.GetHeight() != client.y)
        m_backBuffer = wxBitmap(client.x, client.y, 24);
    // The bitmap is kept between paints and replaced only when the client size changes. The
    // returned reference is to this member, so the next call overwrites what it shows.
    wxMemoryDC dc(m_backBuffer);
    drawAll(dc, client);
    // Comes last, because drawAll lets cursor lines and cleared boxes run into the scroll bar
    // strips.
    finishFrame(dc, client);
    dc.SelectObject(wxNullBitmap);
    return m_backBuffer;
}

// Gives the sample whose values are shown, cut to the last one if the working cursor lies past the
// end. An empty record returns the cursor unchanged.
int CTAView::valueCursor()
{
    const int length = GetRecord().GetDisplayLength();
    const bool followsX = GetConfig().GetOption(CTAViewerConfig::OptionWorkingCursor) == 1;
    int cursor = followsX ? m_nXCursor : m_nYCursor;
    if (length > 0 && cursor >= length) {
        cursor = length - 1;
        // Not a pure query: with X as the working cursor, the cut place is stored in both cursors.
        // With Y only the returned value is cut.
        if (followsX)
            m_nXCursor = m_nYCursor = cursor;
    }
    return cursor;
}

// Colour numbers start at 1, so number 1 reads entry 0 of the configuration. Zero or less keeps
// the colours already selected. Pen, brush and text change together, and drawSignalRow relies on
// them lasting until the next stretch.
void CTAView::selectColour(wxDC& dc, int colourNumber)
{
    if (colourNumber <= 0)
        return;
    const wxColour colour = colourOf(GetConfig().GetColour(colourNumber - 1));
    dc.SetPen(wxPen(colour));
    dc.SetBrush(wxBrush(colour));
    dc.SetTextForeground(colour);
}

void CTAView::drawAll(wxDC& dc, const wxSize& client)
{
    const CTAViewerConfig& config = GetConfig();
    m_nHorz = GetScrollPosition(wxHORIZONTAL);
    m_nVert = GetScrollPosition(wxVERTICAL);
    const wxSize area(client.x - kScrollBarSize, client.y - kScrollBarSize);
    dc.SetPen(wxPen(kLightGrey));
    dc.SetBrush(wxBrush(m_window));
    dc.DrawRectangle(0, 0, client.x, client.y);
    dc.SetFont(m_bPrinting ? printCellFont() : cellFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);

    const CTASampleDisplayer& display = GetDisplayer();
    std::vector<bool> expanded;
    // Collects only the rows in view. m_drawTable therefore starts with the first visible signal,
    // and displayed position i is its row firstRow + i - m_nVert. m_layoutTable differs: it has
    // all rows but no sample columns.
    for (int i = m_nVert; i < display.GetDisplayedCount() && static_cast<int>(expanded.size()) < m_nVisibleRows; ++i) {
        const CTASignal* signal = display.GetDisplayedSignal(i);
        expanded.push_back(signal && signal->expanded);
    }
    tarules::LayOutTable(m_drawTable, screenGeometry(config), expanded, m_nVisibleColumns);

    // Headings and grid go first because they fill areas; texts, signals and finally the cursors
    // are drawn over them.
    drawHeadingsAndGrid(dc, area);
    dc.SetTextBackground(m_bPrinting ? m_window : m_face);
    drawTimeAxis(dc);

    CTimingDcSurface surface(dc);
    dc.SetFont(m_bPrinting ? printCellFont() : nameFont());
    if (config.GetOption(CTAViewerConfig::OptionShowSamplingClock))
        m_drawTable.DrawCellText(surface, CString("Sampling Clock"), 2, 0, kNameFormat);
    if (config.GetOption(CTAViewerConfig::OptionShowValues)) {
        const bool x = config.GetOption(CTAViewerConfig::OptionWorkingCursor) == 1;
        m_drawTable.DrawCellText(surface, CString(x ? "Value (X)" : "Value (Y)"), 0, 1, kNameFormat);
        drawValues(dc);
    }
    dc.SetPen(wxPen(kBlue));
    if (config.GetOption(CTAViewerConfig::OptionShowSamplingClock))
        drawSamplingClock(dc);
    dc.SetFont(m_bPrinting ? printCellFont() : nameFont());
    m_drawTable.DrawCellText(surface, CString("Signal Name"), 0, 0, kNameFormat);

    const int firstRow = GetFirstDataRow();
    // r walks the draw table and i the displayed signals; they advance together so that a row and
    // its signal stay paired.
    for (int r = firstRow, i = m_nVert; i < display.GetDisplayedCount() && r < firstRow + m_nVisibleRows; ++r, ++i)
        drawSignalRow(dc, r, i, area);

    // The selection is underlined in the name cell, and only while its row is in view. With
    // m_nVert 10 and signal 12 selected, the line is two rows below the first signal row.
    if (!m_bPrinting && m_nSelected >= m_nVert && m_nSelected < m_nVert + m_nVisibleRows) {
        CRect name;
        m_drawTable.GetCellRect(name, firstRow + m_nSelected - m_nVert, 0);
        dc.SetPen(wxPen(kBlue));
        dc.DrawLine(name.left + 4, name.bottom - 3, name.right - 4, name.bottom - 3);
    }

    drawCursor(dc, tarules::CursorX, m_nXCursor, client);
    drawCursor(dc, tarules::CursorY, m_nYCursor, client);
    drawCursor(dc, tarules::CursorT, GetTriggerCursor(), client);
    if (!m_bPrinting)
        drawCursor(dc, tarules::CursorS, m_nSearchMatch, client);
}

void CTAView::drawHeadingsAndGrid(wxDC& dc, const wxSize& area)
{
    const CTAViewerConfig& config = GetConfig();
    const bool values = config.GetOption(CTAViewerConfig::OptionShowValues) != 0;
    const int x0 = m_drawTable.GetOriginX();
    const int y0 = m_drawTable.GetOriginY();
    if (m_bPrinting) {
        // Paper has no heading fills and no grid.
        dc.SetBrush(wxBrush(m_window));
        dc.SetTextForeground(kBlack);
        dc.SetPen(*wxBLACK_PEN);
        return;
    }
    CRect heading;
    // The heading block ends at the right edge of the value column when values are shown,
    // otherwise at that of the names.
    m_drawTable.GetCellRect(heading, 0, values ? 1 : 0);
    dc.SetBrush(wxBrush(m_face));
    dc.SetPen(wxPen(kGrey));
    dc.DrawRectangle(x0, y0, heading.right - x0, area.y - y0);
    CRect axis;
    m_drawTable.GetCellRect(axis, 0, 0);
    dc.DrawRectangle(axis.left, axis.top, area.x - axis.left, axis.Height());
    dc.SetBrush(wxBrush(m_window));
    dc.SetTextForeground(kBlack);
    dc.SetPen(*wxBLACK_PEN);
    // Tested only after the brush, text colour and pen are set, since later drawing needs them
    // without a grid too.
    if (!config.GetOption(CTAViewerConfig::OptionShowGrid))
        return;

    dc.SetPen(wxPen(kLightGrey));
    CRect firstSample;
    m_drawTable.GetCellRect(firstSample, 0, GetFirstDataColumn());
    int y = y0;
    for (int r = 0; y <= area.y; ++r) {
        // Below the table's last row the grid goes on at the plain row height, so it fills the
        // area even when there are few signals. The vertical lines do the same with the column
        // width.
        y += r < m_drawTable.GetRowCount() ? m_drawTable.GetRowHeight(r) : std::max(config.GetRowHeight(), 1);
        dc.DrawLine(firstSample.left, y, area.x, y);
    }
    CRect top;
    m_drawTable.GetCellRect(top, GetFirstDataRow() == 4 ? 1 : 0, 0);
    int x = x0;
    for (int c = 0; x <= area.x; ++c) {
        x += c < m_drawTable.GetColumnCount() ? m_drawTable.GetColumnWidth(c) : std::max(config.GetColumnWidth(), 1);
        dc.DrawLine(x, top.top, x, area.y);
    }
}

// Puts back the vertical grid lines inside a box that has just been painted white. Nothing is
// drawn on paper or with the grid off, and the caller's pen is restored at the end.
void CTAView::redrawGridIn(wxDC& dc, int left, int right, int top, int bottom)
{
    if (m_bPrinting || !GetConfig().GetOption(CTAViewerConfig::OptionShowGrid))
        return;
    const int width = std::max(GetConfig().GetColumnWidth(), 1);
    CRect first;
    m_drawTable.GetCellRect(first, 0, GetFirstDataColumn());
    const wxPen previous = dc.GetPen();
    dc.SetPen(wxPen(kLightGrey));
    // The column boundaries inside the box, at the column spacing.
    int x = first.left + ((left - first.left + width - 1) / width) * width;
    // x starts on the first boundary at or right of the box's left edge. With samples from 112,
    // width 10 and left 125, (13 + 9) / 10 = 2 gives 132; a left edge of exactly 132 also gives
    // 132. The right edge is excluded.
    for (; x < right; x += width)
        dc.DrawLine(x, top, x, bottom);
    dc.SetPen(previous);
}

void CTAView::drawTimeAxis(wxDC& dc)
{
    CTimingDcSurface surface(dc);
    const int firstColumn = GetFirstDataColumn();
    const int last = firstColumn + m_nVisibleColumns - 1;
    const int columns = sampleColumns();
    const int width = std::max(GetConfig().GetColumnWidth(), 1);
    dc.SetPen(*wxBLACK_PEN);
    for (int c = firstColumn; c <= last; ++c) {
        // Turns the table column into a column of the whole record. The sum is 64-bit because
        // m_nHorz may be near INT_MAX; the loop ends where the record does.
        const long long wide = static_cast<long long>(c) - firstColumn + m_nHorz;
        if (wide >= columns)
            break;
        const int n = static_cast<int>(wide);
        CRect cell;
        m_drawTable.GetCellRect(cell, 0, c);
        const bool numbered = tarules::IsNumberedColumn(c, firstColumn, last, width, n, columns - 1);
        // A column with a number gets a tick of 10 pixels, the others one of 5.
        dc.DrawLine(cell.left, cell.bottom, cell.left, cell.bottom - (numbered ? 10 : 5));
        if (numbered)
            m_drawTable.DrawCellNumber(
                surface, tarules::AxisNumber(n, samplesPerColumn(), GetRecord().GetDisplayTrigger()), 0, c,
                kNameFormat);
    }
}

void CTAView::drawValues(wxDC& dc)
{
    CTimingDcSurface surface(dc);
    CTADoc& doc = GetRecord();
    const CTASampleDisplayer& display = GetDisplayer();
    // May move the cursors, and runs before drawAll draws them, so the cursor lines and the values
    // agree within one frame.
    const int cursor = valueCursor();
    const int firstRow = GetFirstDataRow();
    const int half = std::max(GetConfig().GetRowHeight(), 1) / 2;
    for (int r = firstRow, i = m_nVert; i < display.GetDisplayedCount() && r < firstRow + m_nVisibleRows; ++r, ++i) {
        const CTASignal* signal = display.GetDisplayedSignal(i);
        // i is the place in the displayed list, index the signal's number in the record. The
        // record's calls take index, the displayer's take i.
        const int index = display.GetDisplayedIndex(i);
        if (!signal)
            continue;
        if (signal->kind == CTASignal::KindLevel) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", doc.GetSignalLevel(index, cursor));
            m_drawTable.DrawCellText(surface, CString(text), r, 1, kNameFormat);
        } else {
            // In an expanded row the text is shifted by half the row height, 12 for a height of
            // 24, to line up with the signal that drawSignalRow draws.
            m_drawTable.DrawCellText(surface, doc.GetSignalText(index, cursor), r, 1, kNameFormat, false,
                                     signal->expanded ? half : 0);
        }
    }
}

void CTAView::drawSamplingClock(wxDC& dc)
{
    const int firstColumn = GetFirstDataColumn();
    const int columns = sampleColumns();
    for (int c = firstColumn; c < firstColumn + m_nVisibleColumns && static_cast<long long>(c) - firstColumn + m_nHorz < columns; ++c) {
        CRect cell;
        m_drawTable.GetCellRect(cell, 2, c);
        const int low = cell.bottom - 4;
        const int high = cell.top + 4;
        const int mid = (cell.left + cell.right) / 2;
        // One clock period fills each column: up at the left edge, high to the middle, low to the
        // right edge and up again, which meets the next cell's rise. For a cell from 100 to 110
        // across and 20 to 40 down, high is 24, low is 36 and the fall is at 105.
        const wxPoint pulse[] = {{cell.left, low}, {cell.left, high}, {mid, high}, {mid, low}, {cell.right, low},
                                 {cell.right, high}};
        dc.DrawLines(6, pulse);
    }
}

void CTAView::drawSignalRow(wxDC& dc, int row, int position, const wxSize& area)
{
    using E = CTAExtractedData;
    CTADoc& doc = GetRecord();
    const CTASampleDisplayer& display = GetDisplayer();
    const CTASignal* signal = display.GetDisplayedSignal(position);
    const int index = display.GetDisplayedIndex(position);
    if (!signal)
        return;
    CTimingDcSurface surface(dc);
    const int rowHeight = std::max(GetConfig().GetRowHeight(), 1);
    const int half = signal->expanded ? rowHeight / 2 : 0;

    dc.SetTextForeground(kBlack);
    dc.SetTextBackground(m_bPrinting ? m_window : m_face);
    dc.SetFont(m_bPrinting ? printCellFont() : nameFont());
    m_drawTable.DrawCellText(surface, CString(signal->name), row, 0, kNameFormat, false, half);
    dc.SetFont(m_bPrinting ? printCellFont() : cellFont());
    // Labels inside the cells must not paint a background over signal lines. Solid mode is set
    // again at the end of the method, as later texts in the frame expect it.
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

    const int k = 4;
    const int spc = samplesPerColumn();
    const int firstColumn = GetFirstDataColumn();
    const int columns = sampleColumns();
    const bool digital = signal->kind == CTASignal::KindLevel;
    // A stretch that began left of the view never shows its start cell, where the colour is
    // normally chosen. The colour is therefore taken here from the text at the first visible
    // sample.
    if (!digital)
        selectColour(dc, signal->kind == CTASignal::KindLineState  ? tarules::LineStateColour(
                                                                         doc.GetSignalText(index, m_nHorz * spc))
                         : signal->kind == CTASignal::KindNamedStretches
                             ? tarules::EventTextColour(doc.GetSignalText(index, m_nHorz * spc))
                             : tarules::ErrorColour(doc.GetSignalText(index, m_nHorz * spc)));
    else
        selectColour(dc, tarules::DigitalColour(index));

    // Starts at -1 so that the first visible column counts as a change and selects its colour.
    int previousFlags = -1;
    bool previousError = false;
    for (int c = firstColumn; c < firstColumn + m_nVisibleColumns; ++c) {
        const long long wide = static_cast<long long>(c) - firstColumn + m_nHorz;
        if (wide >= columns)
            break;
        const int n = static_cast<int>(wide);
        // The first sample of the column: column 3 at 10 samples per column is sample 30. Level
        // signals look at the whole column; the other kinds are read at this one sample.
        const int pos = n * spc;
        const bool firstVisible = c == firstColumn;
        CRect cell;
        m_drawTable.GetCellRect(cell, row, c);
        cell.top += half;
        const int top = cell.top + k;
        const int bottom = cell.bottom - k;

        switch (signal->kind) {
        case CTASignal::KindLevel: {
            auto level = [&](int p) { return doc.GetSignalLevel(index, p); };
            // The level just before the column decides whether an edge is drawn at its left side.
            // Sample 0 has nothing before it and is compared with itself.
            int previous = pos > 0 ? level(pos - 1) : level(pos);
            const int current = tarules::ColumnLevel(level, pos, spc, previous);
            // A negative previous level is no usable level, so the current one takes its place and
            // no edge is drawn.
            if (previous < 0)
                previous = current;
            const int y = current ? top : bottom;
            dc.DrawLine(cell.left, y, cell.right, y);
            // Going from 0 to 1 or from 1 to 0 joins the two levels with a vertical line at the
            // cell's left edge.
            if (previous == 0 && current == 1)
                dc.DrawLine(cell.left, bottom, cell.left, top);
            else if (previous == 1 && current == 0)
                dc.DrawLine(cell.left, top, cell.left, bottom);
            break;
        }
        case CTASignal::KindLineState: {
            const int flags = doc.GetEdgeFlags(index, pos);
            const CString text = doc.GetSignalText(index, pos);
            if (flags & E::FlagStart) {
                selectColour(dc, tarules::LineStateColour(text));
                // The box is painted without an outline, so the stretch's pen is kept aside and
                // selected again for the lines that follow.
                const wxPen pen = dc.GetPen();
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.SetBrush(*wxWHITE_BRUSH);
                // The box clears 100 pixels beyond the cell, so that a label wider than one column
                // stands on a clean ground. Later columns are drawn after it and go over the
                // cleared part.
                dc.DrawRectangle(cell.left, cell.top + 3, cell.Width() + 100, cell.Height() - 6);
                redrawGridIn(dc, cell.left, cell.right + 100, cell.top + 3, cell.bottom - 3);
                dc.SetPen(pen);
                dc.DrawLine(cell.left, top, cell.left, bottom);
            }
            // J and K get both the upper and the lower line, SE1 only the upper and SE0 only the
            // lower. Any other text gets neither.
            if (text == "J" || text == "K" || text == "SE1")
                dc.DrawLine(cell.left, top, cell.right, top);
            if (text == "J" || text == "K" || text == "SE0")
                dc.DrawLine(cell.left, bottom, cell.right, bottom);
            if (flags & E::FlagEnd)
                dc.DrawLine(cell.right - 1, top, cell.right - 1, bottom);
            // The label is repeated in the first visible column, so a stretch that began left of
            // the view still shows its name.
            if ((flags & E::FlagStart) || firstVisible)
                m_drawTable.DrawCellText(surface, text, row, c, kNameFormat, false, half);
            break;
        }
        case CTASignal::KindNamedStretches: {
            const int flags = doc.GetEdgeFlags(index, pos);
            const CString text = doc.GetSignalText(index, pos);
            if ((flags & E::FlagStart) || flags != previousFlags)
                selectColour(dc, tarules::EventTextColour(text));
            // Stored before the test for empty text, so that a gap counts as a change and the next
            // stretch selects its own colour.
            previousFlags = flags;
            if (text.IsEmpty())
                break;
            const int mid = (cell.top + cell.bottom) / 2;
            int left = cell.left;
            int right = cell.right;
            if (flags & E::FlagStart) {
                const wxPen pen = dc.GetPen();
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.SetBrush(*wxWHITE_BRUSH);
                // Clears up to the right edge of the drawing area and not just 100 pixels, so an
                // earlier label that ran on is cut off where this stretch begins.
                dc.DrawRectangle(cell.left, cell.top + 3, area.x - cell.left, cell.Height() - 6);
                redrawGridIn(dc, cell.left, area.x, cell.top + 3, cell.bottom - 3);
                dc.SetPen(pen);
                // Two slanted strokes from one point open the stretch, and mirrored ones close it
                // at its end. The straight lines are shortened by 3 pixels on those sides: a
                // stretch within one cell from 100 to 110 has them from 103 to 107.
                dc.DrawLine(cell.left, mid + k - 2, cell.left + 3, bottom);
                dc.DrawLine(cell.left, mid + k - 2, cell.left + 3, top);
                left += 3;
            }
            if (flags & E::FlagEnd) {
                dc.DrawLine(cell.right - 3, top, cell.right - 1, mid + k - 2);
                dc.DrawLine(cell.right - 3, bottom, cell.right - 1, mid + k - 2);
                right -= 3;
            }
            dc.DrawLine(left, top, right, top);
            dc.DrawLine(left, bottom, right, bottom);
            if ((flags & E::FlagStart) || firstVisible)
                m_drawTable.DrawCellText(surface, text, row, c, kNameFormat, false, half);
            break;
        }
        case CTASignal::KindError: {
            const int flags = doc.GetEdgeFlags(index, pos);
            // No flags means no error at this sample. Clearing previousError makes the next column
            // that has one begin anew, even without a start flag.
            if (flags == 0) {
                previousError = false;
                break;
            }
            const CString text = doc.GetSignalText(index, pos);
            const int h = cell.Height();
            const int a = 4 * h / 5;
            const int b = h / 5;
            // The line lies in the lower part of the cell, under the text. For a height of 20, a
            // is 16 and b is 4, so y is top + 16 + 4 - 4, 16 pixels down. In an expanded row the
            // height is already that of the reduced cell.
            const int y = cell.top + a + k - b;
            // Besides a flagged start, this catches an error whose start is out of view or falls
            // between the samples looked at, because previousError is then still false.
            if ((flags & E::FlagStart) || !previousError) {
                selectColour(dc, tarules::ErrorColour(text));
                const wxPen pen = dc.GetPen();
                const wxBrush brush = dc.GetBrush();
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.SetBrush(*wxWHITE_BRUSH);
                dc.DrawRectangle(cell.left, cell.top + 2, cell.Width() + 100, cell.Height() - 4);
                redrawGridIn(dc, cell.left, cell.right + 100, cell.top + 2, cell.bottom - 2);
                dc.SetPen(pen);
                // The brush must come back as well as the pen: the end triangle is filled with it
                // and would otherwise be white.
                dc.SetBrush(brush);
                dc.DrawLine(cell.left, y, cell.right, y);
                dc.DrawLine(cell.left, y - b / 2 - 1, cell.left, y + b);
                // The text is drawn only at one sample per column; with several samples in a
                // column the line alone marks the error.
                if (spc == 1)
                    m_drawTable.DrawCellText(surface, text, row, c, TA_DT_SINGLELINE | TA_DT_NOCLIP, false, half);
            } else if (firstVisible && spc == 1) {
                m_drawTable.DrawCellText(surface, text, row, c, TA_DT_SINGLELINE | TA_DT_NOCLIP, false, half);
            }
            if (flags & E::FlagContent)
                dc.DrawLine(cell.left, y, cell.right, y);
            if (flags & E::FlagEnd) {
                // The line stops where the arrow head begins. With b = 4 the head has its corners
                // at right - 4, 4 pixels above and below the line, and its tip at the cell's right
                // edge.
                dc.DrawLine(cell.left, y, cell.right - b, y);
                const wxPoint triangle[] = {{cell.right - b, y - b}, {cell.right, y}, {cell.right - b, y + b}};
                dc.DrawPolygon(3, triangle);
            }
            previousError = true;
            break;
        }
        case CTASignal::KindBookmark: {
            if (doc.GetSignalText(index, pos).IsEmpty())
                break;
            // The bookmark icon is the one the trace rows draw.
            rowicons::RegisterRowIcons();
            const wxBitmap icon = framlet::LoadBitmapResource(IDI_BOOKMARK);
            // The icon starts 8 pixels before the cell's middle but never before its left or top
            // edge: in a cell from 100 to 110 the middle is 105, and 97 is raised to 100.
            if (icon.IsOk())
                dc.DrawBitmap(icon, std::max((cell.left + cell.right) / 2 - 8, static_cast<int>(cell.left)),
                              std::max((cell.top + cell.bottom) / 2 - 8, static_cast<int>(cell.top)), true);
            break;
        }
        default:
            break;
        }
    }
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
}

void CTAView::drawCursor(wxDC& dc, tarules::ECursor cursor, int position, const wxSize& client)
{
    const auto at = tarules::CursorPosition(cursor, position, GetRecord().GetDisplayLength());
    if (!at)
        return;
    // From a sample to a column of the record: sample 1234 at 10 per column is column 123. With
    // m_nHorz at 100 it is the sample column at offset 23, and a column outside the visible range
    // is not drawn.
    const int column = *at / samplesPerColumn();
    if (column < m_nHorz || column >= m_nHorz + m_nVisibleColumns)
        return;
    static const struct
    {
        // Indexed directly by the cursor's enum value, so the order here and in the letters used
        // on paper must follow that of ECursor.
        wxColour colour;
        UINT icon;
    } looks[] = {{kBlack, IDI_CURSOR_X}, {kGreen, IDI_CURSOR_Y}, {kRed, IDI_CURSOR_T}, {kMagenta, IDI_CURSOR_S}};
    const auto& look = looks[cursor];
    CRect cell;
    m_drawTable.GetCellRect(cell, 1, column - m_nHorz + GetFirstDataColumn());
    dc.SetPen(wxPen(look.colour));
    dc.SetTextForeground(look.colour);
    if (m_bPrinting) {
        // On paper a small five-cornered marker with the cursor's letter,
        // and no line.
        const int x0 = cell.left + 2, y0 = cell.top + 3;
        const wxPoint marker[] = {{x0, y0}, {x0 + 5, y0 + 5}, {x0 + 5, y0 + 15}, {x0 - 5, y0 + 15}, {x0 - 5, y0 + 5}};
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawPolygon(5, marker);
        static const char* const letters[] = {"X", "Y", "T", "S"};
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawText(letters[cursor], x0 - 4, y0 + 4);
        return;
    }
    const wxBitmap icon = framlet::LoadBitmapResource(look.icon);
    // Without its image the cursor still gets its line.
    if (icon.IsOk())
        dc.DrawBitmap(icon, cell.left - 3, cell.top + 3, true);
    const int x = tarules::CursorLineX(cursor, cell.left);
    // Runs down to the bottom of the client area; finishFrame then covers the part in the scroll
    // bar strip.
    dc.DrawLine(x, cell.bottom, x, client.y);
}

void CTAView::finishFrame(wxDC& dc, const wxSize& client)
{
    // No pen, so the fills cover the strips exactly without an outline. onPaint leaves both strips
    // out when it copies the frame.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(m_face));
    dc.DrawRectangle(0, client.y - kScrollBarSize, client.x, kScrollBarSize);
    dc.DrawRectangle(client.x - kScrollBarSize, 0, kScrollBarSize, client.y);
}
