/*
 * Shows a curve document in a scrolling canvas, and prints and exports it. The state shared by
 * nearly everything is m_window, the visible part of the curve and its cursor: input goes through
 * the curveplot functions, which change m_window, and then the scroll bars are set again and a
 * repaint is queued. Screen and picture export share one paint method, while the printout lays out
 * its own page from the same m_window. Commands from the bar, the menus and the context menu meet
 * in RunCommand. OnCreate builds the windows, and the first OnUpdate must fill m_window before
 * curves are drawn or commands enabled.
 */
#include "app/analysis/ui/CurveView.h"

#include "app/analysis/ui/CurveDoc.h"
#include "app/analysis/ui/CurveStrokes.h"
#include "app/analysis/ui/MeasureWindowHost.h"
#include "app/controls/ChildFrame.h"
#include "app/controls/CommandIds.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/controls/PcxWriter.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"
#include "platform/wx/MenuPlaces.h"
#include "platform/wx/PaperFont.h"
#include "platform/wx/Text.h"
#include "platform/wx/ViewFrame.h"

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/tabmdi.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/print.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

using namespace curveplot;

wxIMPLEMENT_DYNAMIC_CLASS(CCurveView, wxView);

const wxColour CCurveView::kBackground(0, 0, 0);
const wxColour CCurveView::kCurve(0, 200, 0);
const wxColour CCurveView::kAxis(200, 0, 0);
const wxColour CCurveView::kText(255, 255, 255);
const wxColour CCurveView::kGrid(120, 120, 120);
const wxColour CCurveView::kCursor(255, 255, 255);

namespace {

// May return null, and the callers check for it before they touch the bar or the menu.
ICurveFrame* curveMainFrame()
{
    return measurewindowhost::CurveFrame();
}

CRect rectOf(const wxSize& size)
{
    return CRect(0, 0, size.GetWidth(), size.GetHeight());
}

// The context menu, in order: what each entry does (the inrush view's
// command) and its text.
const std::pair<int, const char*> kCurveContextMenu[] = {
    {CCurveView::ID_ZOOM_IN, "Zoom In"},         {CCurveView::ID_ZOOM_OUT, "Zoom Out"},
    {CCurveView::ID_BEST_FIT, "Best Fit"},       {CCurveView::ID_SHOW_CURSOR, "Show Cursor"},
    {CCurveView::ID_SHOW_GRID, "Show Grid"},     {CCurveView::ID_SHOW_INFO, "Show Info."},
    {CCurveView::ID_SAVE_AS_TEXT, "Save As &Text"}, {CCurveView::ID_SAVE_AS_PCX, "Save as PCX"},
};

// The view's own id of a command, by the inrush view's.
int idOf(const CCurveView::SCommandIds& ids, int command)
{
    switch (command) {
    case CCurveView::ID_ZOOM_IN: return ids.zoomIn;
    case CCurveView::ID_ZOOM_OUT: return ids.zoomOut;
    case CCurveView::ID_BEST_FIT: return ids.bestFit;
    case CCurveView::ID_SHOW_CURSOR: return ids.showCursor;
    case CCurveView::ID_SHOW_GRID: return ids.showGrid;
    case CCurveView::ID_SHOW_INFO: return ids.showInfo;
    case CCurveView::ID_SAVE_AS_TEXT: return ids.saveAsText;
    case CCurveView::ID_SAVE_AS_PCX: return ids.saveAsPcx;
    // 0 stands for no command; baseCommand relies on this and refuses 0 before it compares.
    default: return 0;
    }
}

wxString todayText()
{
    const std::time_t now = std::time(nullptr);
    char text[64] = "";
    std::strftime(text, sizeof text, "%b %d, %Y", std::localtime(&now));
    return text;
}

} // namespace

// --- the canvas ------------------------------------------------------------------------

class CCurveView::CCanvas : public wxWindow
{
public:
    CCanvas(wxWindow* parent, CCurveView& view)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   wxHSCROLL | wxVSCROLL | wxALWAYS_SHOW_SB | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
          m_view(view)
    {
        // wxAutoBufferedPaintDC needs this style. It also stops the toolkit from erasing the
        // background first, which would flicker, so paint has to cover the whole client area.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            m_view.paint(dc, GetClientSize());
        });
        Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
            m_view.updateScrollBars();
            Refresh(false);
            e.Skip();
        });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            // The click is not skipped, so the canvas has to take the focus itself; without it the
            // keys would not arrive here.
            SetFocus();
            m_view.onLeftDown(e.GetPosition());
        });
        Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { m_view.onMotion(e.GetPosition()); });
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { m_view.onLeftUp(e.GetPosition()); });
        // The drag is dropped without a zoom. With the flag cleared, a button release that still
        // arrives is ignored by onLeftUp.
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_view.m_bDragging = false; });
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
            // Keys the view has no use for are skipped, so the toolkit can go on handling them.
            if (!m_view.onKey(e.GetKeyCode(), e.ControlDown()))
                e.Skip();
        });
        Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
            m_view.writeVerdict();
            if (m_view.m_bInitialized && m_view.m_bShowCursor)
                m_view.showCursorReadout();
            e.Skip();
        });
        Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) {
            wxPoint at = e.GetPosition();
            // A menu opened from the keyboard has no pointer position and appears at (5, 5).
            // Otherwise the event gives screen coordinates, while PopupMenu expects those of the
            // client area.
            at = at == wxDefaultPosition ? wxPoint(5, 5) : ScreenToClient(at);
            // PopupMenu does not take the menu over and returns once it is closed, so the pointer
            // may delete it at the end of this handler.
            std::unique_ptr<wxMenu> menu(m_view.MakeContextMenu());
            PopupMenu(menu.get(), at);
        });
        // The context menu's choices arrive at the window it was popped up on. Commands that are
        // not the view's are skipped and travel on to the parent windows.
        Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
            if (!m_view.RunCommand(commandids::CommandOf(e.GetId())))
                e.Skip();
        });
        // Dragging the thumb and letting it go both map to Track, so the final position is applied
        // the same way as those on the way.
        const std::pair<wxEventTypeTag<wxScrollWinEvent>, EScroll> scrolls[] = {
            {wxEVT_SCROLLWIN_LINEUP, EScroll::LineUp},       {wxEVT_SCROLLWIN_LINEDOWN, EScroll::LineDown},
            {wxEVT_SCROLLWIN_PAGEUP, EScroll::PageUp},       {wxEVT_SCROLLWIN_PAGEDOWN, EScroll::PageDown},
            {wxEVT_SCROLLWIN_THUMBTRACK, EScroll::Track},    {wxEVT_SCROLLWIN_THUMBRELEASE, EScroll::Track},
            {wxEVT_SCROLLWIN_TOP, EScroll::Top},             {wxEVT_SCROLLWIN_BOTTOM, EScroll::Bottom},
        };
        for (const auto& [type, action] : scrolls) {
            // A structured binding cannot be captured by a lambda before C++20, hence the named
            // copy.
            const EScroll a = action;
            Bind(type, [this, a](wxScrollWinEvent& e) { m_view.onScroll(e.GetOrientation(), a, e.GetPosition()); });
        }
    }

private:
    CCurveView& m_view;
};

// --- the printout ------------------------------------------------------------------------

// One page: the heading, the curve in black k by 7 times the view's size
// at (300, 100), the axes and the result lines, laid out on a page of 600
// units an inch that is fitted to the printer's page. Texts and lines are
// measured on the page's own DC (a printer's or a preview's), whose pixels
// an inch differ from the screen's: a font takes the height on paper that
// it has on the screen, and a line is at least one of the DC's pixels wide.
class CCurveView::CPrintout : public wxPrintout
{
public:
    static constexpr int kUnitsPerInch = 600;

    explicit CPrintout(const CCurveView& view) : wxPrintout("Inrush Current"), m_view(view) {}

    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override
    {
        *minPage = *maxPage = *from = *to = 1;
    }

    bool OnPrintPage(int) override
    {
        wxDC* dc = GetDC();
        const CCurveDoc* doc = m_view.GetCurveDocument();
        if (!dc || !doc || !m_view.m_pCanvas)
            return false;
        const CCurveData& curve = doc->m_curve;
        int mmWidth = 0;
        int mmHeight = 0;
        GetPageSizeMM(&mmWidth, &mmHeight);
        // A DC that reports no page size gets A4 in millimetres.
        if (mmWidth <= 0 || mmHeight <= 0)
            mmWidth = 210, mmHeight = 297;
        // Millimetres become page units in whole numbers: 210 mm gives 210 * 600 * 10 / 254 = 4960
        // units. Multiplying first keeps the precision that dividing first would lose.
        const int pageWidth = mmWidth * kUnitsPerInch * 10 / 254;
        // The size is read when the page is printed, so the page shows the same part of the curve
        // as the window does at that moment.
        const wxSize clientSize = m_view.m_pCanvas->GetClientSize();
        const CRect client = rectOf(clientSize);
        const CRect plot = PlotRect(client);
        const int k = PrintFactor(pageWidth - 300, client.Width());
        // The last result line starts at 7 * (plot height + 160), and 200 units are kept for it.
        // On A4 (7015 units high) a plot over 813 pixels needs more: 814 gives 7018, and the
        // taller page is then scaled down to fit.
        const int pageHeight = std::max(mmHeight * kUnitsPerInch * 10 / 254, 7 * (plot.Height() + 160) + 200);
        // This sets the DC's user scale, which lineWidth reads, so it has to come before the first
        // pen is made.
        FitThisSizeToPage(wxSize(pageWidth, pageHeight));
        // The page's white is drawn, not set as the DC's background: a
        // printer's DC fills the whole page for a background, under what
        // is drawn, and the job's page comes out black.
        dc->SetPen(*wxWHITE_PEN);
        dc->SetBrush(*wxWHITE_BRUSH);
        dc->DrawRectangle(0, 0, pageWidth, pageHeight);
        const wxPen black(*wxBLACK, lineWidth(*dc, std::max(k / 2, 1)));

        // The curve.
        if (CanMap(m_view.m_window, plot)) {
            dc->SetPen(black);
            // The offset (300, 100) and the factors k and 7 are those used for the axes below, and
            // the two must stay equal or the curve leaves its scale. With k = 4, the view's pixel
            // (10, 20) lands at (340, 240).
            CCurveDcStrokes strokes(*dc, false, 300, 100, k, 7);
            PlotCurve(curve, m_view.m_window, plot, strokes);
        }
        // The axes, in black at the page's scale.
        dc->SetFont(paperFont(*dc, 8));
        dc->SetTextForeground(*wxBLACK);
        dc->SetPen(black);
        const int left = 300 + k * plot.left;
        const int right = 300 + k * plot.right;
        const int top = 100 + 7 * plot.top;
        const int bottom = 100 + 7 * plot.bottom;
        dc->DrawLine(left, bottom, right, bottom);
        dc->DrawLine(left, top, left, bottom);
        // The time labels centred under their ticks, as on the screen; one
        // that would run into the label before it is left out.
        int labelsEnd = left - 300;
        for (const STick& tick : TimeTicks(curve, m_view.m_window, plot)) {
            const int x = 300 + k * tick.pixel;
            dc->DrawLine(x, bottom - 28, x, bottom + 28);
            const wxString label = platform::wx::ToWx(tick.label);
            const int width = dc->GetTextExtent(label).GetWidth();
            // With a character width of 40, a label 200 wide at x = 1000 covers 900 to 1100 and
            // sets labelsEnd to 1140. The next one at x = 1200 would start at 1100 and is left
            // out, though its tick is already drawn.
            if (x - width / 2 <= labelsEnd)
                continue;
            dc->DrawText(label, x - width / 2, bottom + 35);
            labelsEnd = x - width / 2 + width + dc->GetCharWidth();
        }
        for (const STick& tick : ValueTicks(curve, m_view.m_window, plot)) {
            const int y = 100 + 7 * tick.pixel;
            dc->DrawLine(left - 28, y, left + 28, y);
            const wxString label = platform::wx::ToWx(tick.label);
            // Right-aligned, so labels of different lengths end at the same distance from the
            // axis, and centred on the tick in height.
            dc->DrawText(label, left - 35 - dc->GetTextExtent(label).GetWidth(), y - dc->GetCharHeight() / 2);
        }
        dc->DrawText("(us)", right - 30 * k, bottom + 35 + 2 * dc->GetCharHeight());
        dc->DrawText(wxString::Format("(m%s)", platform::wx::ToWx(curve.m_strValueUnit)), left - 200, 100);

        // The heading and the results.
        dc->SetFont(paperFont(*dc, 12));
        dc->DrawText(platform::wx::ToWx(PrintHeading(platform::wx::FromWx(todayText()))), 0, 0);
        const int h = plot.Height();
        // Offsets below the plot's height in view pixels, 30 apart, which makes 210 page units
        // between lines. There are four places, and the loop below stops at four lines.
        const int rows[] = {70, 100, 130, 160};
        const std::vector<CString> lines = m_view.printedResults();
        for (size_t i = 0; i < lines.size() && i < 4; ++i)
            dc->DrawText(platform::wx::ToWx(lines[i]), 500, 7 * (h + rows[i]));
        return true;
    }

private:
    // An "Arial" of so many points on paper, measured on the page's DC.
    static wxFont paperFont(wxDC& dc, int points)
    {
        return platform::wx::PaperFont(dc, wxFont(wxFontInfo(points).Family(wxFONTFAMILY_SWISS).FaceName("Arial")),
                                       kUnitsPerInch);
    }

    // A line of so many page units, at least one of the DC's own pixels.
    static int lineWidth(const wxDC& dc, int units)
    {
        double scaleX = 1.0;
        double scaleY = 1.0;
        dc.GetUserScale(&scaleX, &scaleY);
        // The smaller scale decides, because one pen draws both horizontal and vertical lines. At
        // 0.15 pixels a unit, 1 / 0.15 is rounded up to 7 units, so a pen of 2 units becomes 7; a
        // scale of zero leaves the width as asked.
        const double scale = std::min(scaleX, scaleY);
        return scale > 0 ? std::max(units, static_cast<int>(std::ceil(1.0 / scale))) : units;
    }

    // Held by reference and read while the page is printed, so the view has to outlive the
    // printout.
    const CCurveView& m_view;
};

// --- the view ------------------------------------------------------------------------------

CCurveView::~CCurveView() = default;

wxWindow* CCurveView::GetCanvas() const
{
    return m_pCanvas;
}

CCurveDoc* CCurveView::GetCurveDocument() const
{
    // Null without a document or with one of another class; callers outside the painting helpers
    // check for it.
    return dynamic_cast<CCurveDoc*>(GetDocument());
}

bool CCurveView::OnCreate(wxDocument* doc, long)
{
    // A document of another class is refused before a frame is made, so nothing has to be undone.
    if (!dynamic_cast<CCurveDoc*>(doc))
        return false;
    wxFrame* frame = nullptr;
    // In a tabbed main window the view becomes one of its tabs; with any other top window it gets
    // a frame of its own, 800 by 600.
    if (auto* parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxAuiMDIParentFrame))
        frame = new CChildFrame(doc, this, parent, doc->GetUserReadableName());
    else
        frame = new wxDocChildFrame(doc, this, wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame), wxID_ANY,
                                    doc->GetUserReadableName(), wxDefaultPosition, wxSize(800, 600));
    SetFrame(frame);
    // The frame owns the canvas as its child window, so m_pCanvas is a plain pointer that is never
    // deleted here.
    m_pCanvas = new CCanvas(frame, *this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pCanvas, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Layout();
    frame->Show(true);
    // The bar's buttons and File > Save As Text, through the frame while
    // this view is the active one.
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
        if (!RunCommand(commandids::CommandOf(e.GetId())))
            e.Skip();
    });
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        // Turns the view's own id back into the inrush view's, so the comparisons below need only
        // one set of ids. 0 means the command is not the view's, and the event goes on.
        const int command = baseCommand(commandids::CommandOf(e.GetId()));
        if (command == 0) {
            e.Skip();
            return;
        }
        // The commands stay grey until the first OnUpdate has set m_window from the curve.
        e.Enable(m_bInitialized);
        // The bar's three switches show whether what they switch is shown.
        if (command == ID_SHOW_CURSOR)
            e.Check(m_bShowCursor);
        else if (command == ID_SHOW_GRID)
            e.Check(m_bShowGrid);
        else if (command == ID_SHOW_INFO)
            e.Check(m_bShowInfo);
    });
    // Leads to OnActivateView, which adds the File menu items. The verdict is not written on this
    // path, since initialUpdate has yet to run; it writes the verdict itself.
    Activate(true);
    return true;
}

void CCurveView::OnUpdate(wxView*, wxObject*)
{
    // The first update sets up the view. Later ones just renew the title, so the zoom and the
    // cursor stay as the user left them.
    if (!m_bInitialized)
        initialUpdate();
    if (auto* frame = dynamic_cast<CChildFrame*>(GetFrame()); frame && GetDocument())
        frame->SetTitle(GetDocument()->GetUserReadableName());
}

void CCurveView::initialUpdate()
{
    // Without a document or a canvas the view stays uninitialized, and the next OnUpdate tries
    // again.
    CCurveDoc* doc = GetCurveDocument();
    if (!doc || !m_pCanvas)
        return;
    m_window = InitialWindow(doc->m_curve);
    // The bar is shown before writeVerdict, which fills a box on it.
    if (ICurveFrame* frame = curveMainFrame())
        frame->ShowCurveBar(curveBar(), true);
    writeVerdict();
    m_bInitialized = true;
    BestFit();
}

bool CCurveView::OnClose(bool deleteWindow)
{
    // The document may refuse to close, for instance when the user cancels. Nothing has been taken
    // down by then, so the view works on.
    if (!wxView::OnClose(deleteWindow))
        return false;
    // The menu belongs to the main frame and outlives this view, so the view's items have to be
    // taken out of it here.
    installFileItems(false);
    // The bar goes with the last curve window.
    if (m_bInitialized) {
        int curves = 0;
        if (wxDocManager* docs = GetDocumentManager())
            for (wxDocument* doc : docs->GetDocumentsVector())
                curves += doc->GetDocumentTemplate() == GetDocument()->GetDocumentTemplate() ? 1 : 0;
        // The document being closed is still in the manager's list and counts as one, so a count
        // below 2 means no other document of its template is open.
        if (curves < 2)
            if (ICurveFrame* frame = curveMainFrame())
                frame->ShowCurveBar(curveBar(), false);
    }
    platform::wx::CloseViewFrame(*this, deleteWindow);
    // The canvas goes with its frame. With the pointer cleared, repaint, updateScrollBars and
    // GetPlotRect find no canvas and do nothing with it.
    m_pCanvas = nullptr;
    return true;
}

void CCurveView::OnActivateView(bool activate, wxView*, wxView*)
{
    // Runs on leaving the view too, so the File menu holds these items for the active curve view
    // and not once per window.
    installFileItems(activate);
    // The bar is shared by the windows of a kind: it shows the active one's
    // verdict and cursor.
    if (activate && m_bInitialized) {
        writeVerdict();
        if (m_bShowCursor)
            showCursorReadout();
    }
}

void CCurveView::installFileItems(bool install)
{
    ICurveFrame* frame = curveMainFrame();
    auto* window = dynamic_cast<wxFrame*>(frame);
    wxMenu* file = platform::wx::MenuTitled(window ? window->GetMenuBar() : nullptr, "&File");
    if (!file)
        return;
    // m_pSaveTextItem tells whether the items are in place, so activating the view twice does not
    // insert them twice.
    if (install && !m_pSaveTextItem) {
        // Before the first separator (the recent files and Exit follow).
        size_t pos = platform::wx::FirstSeparator(*file);
        // Each insertion moves the position on by one. With the first separator at 4, the new
        // separator and the three items take 4 to 7, and the old separator moves to 8.
        m_pFileSeparator = file->InsertSeparator(pos++);
        m_pSaveTextItem = file->Insert(pos++, commandids::WxId(ID_SAVE_AS_TEXT), "Save As &Text", "Export To Text");
        m_pPrintItem = file->Insert(pos++, wxID_PRINT, "&Print...\tCtrl+P", "Print the curve and its results");
        m_pPreviewItem = file->Insert(pos++, wxID_PREVIEW, "Print Pre&view", "Show the printed page");
    } else if (!install && m_pSaveTextItem) {
        for (wxMenuItem** item : {&m_pSaveTextItem, &m_pPrintItem, &m_pPreviewItem, &m_pFileSeparator}) {
            // An item is destroyed only if the menu still holds it. The pointer is cleared either
            // way, so the next activation can insert the items afresh.
            if (*item && file->GetMenuItems().IndexOf(*item) != wxNOT_FOUND)
                file->Destroy(*item);
            *item = nullptr;
        }
    }
}

wxPrintout* CCurveView::OnCreatePrintout()
{
    // Before the first update m_window has no curve to print, so no printout is offered. The
    // caller takes over the one returned.
    return m_bInitialized ? new CPrintout(*this) : nullptr;
}

CRect CCurveView::GetPlotRect() const
{
    return m_pCanvas ? PlotRect(rectOf(m_pCanvas->GetClientSize())) : CRect();
}

wxMenu* CCurveView::MakeContextMenu() const
{
    auto* menu = new wxMenu;
    for (const auto& [command, text] : kCurveContextMenu) {
        // The table above names the inrush view's commands, and idOf turns each into the id from
        // CommandIds(), so one table serves any set of ids.
        const int id = commandids::WxId(idOf(CommandIds(), command));
        const bool check = command == ID_SHOW_CURSOR || command == ID_SHOW_GRID || command == ID_SHOW_INFO;
        // The menu is built anew at each opening, so the check marks show the switches as they are
        // now.
        if (check)
            menu->AppendCheckItem(id, text)
                ->Check(command == ID_SHOW_CURSOR ? m_bShowCursor : command == ID_SHOW_GRID ? m_bShowGrid : m_bShowInfo);
        else
            menu->Append(id, text);
    }
    return menu;
}

const CCurveView::SCommandIds& CCurveView::CommandIds() const
{
    // Here each command maps to itself. The order must follow the members of SCommandIds, since
    // the values are matched by position.
    static const SCommandIds ids{ID_ZOOM_IN,   ID_ZOOM_OUT,  ID_BEST_FIT,     ID_SHOW_CURSOR,
                                 ID_SHOW_GRID, ID_SHOW_INFO, ID_SAVE_AS_TEXT, ID_SAVE_AS_PCX};
    return ids;
}

int CCurveView::baseCommand(int command) const
{
    // The reverse of idOf, found by trying each menu entry. Testing for 0 keeps a missing id from
    // matching an entry that has none.
    for (const auto& item : kCurveContextMenu)
        if (command != 0 && idOf(CommandIds(), item.first) == command)
            return item.first;
    return 0;
}

int CCurveView::curveBar() const
{
    return curvebar::Inrush;
}

CString CCurveView::valueUnit() const
{
    return "A";
}

bool CCurveView::RunCommand(int command)
{
    // True means the command is the view's, not that something changed: a zoom at its limit or a
    // cancelled export returns true as well, and the event is not passed on.
    switch (baseCommand(command)) {
    case ID_ZOOM_IN:
        ZoomIn();
        return true;
    case ID_ZOOM_OUT:
        ZoomOut();
        return true;
    case ID_BEST_FIT:
        BestFit();
        return true;
    case ID_SHOW_CURSOR:
        ToggleCursor();
        return true;
    case ID_SHOW_GRID:
        ToggleGrid();
        return true;
    case ID_SHOW_INFO:
        ToggleInfo();
        return true;
    case ID_SAVE_AS_TEXT:
        OnExportText();
        return true;
    case ID_SAVE_AS_PCX:
        OnSaveAsPicture();
        return true;
    default:
        return false;
    }
}

void CCurveView::updateScrollBars()
{
    // A curve without samples has no window to scroll, so the bars are left alone.
    if (!m_pCanvas || m_window.count <= 0)
        return;
    const SScrollBar h = HorzBar(m_window);
    const SScrollBar v = VertBar(m_window);
    // wx counts the range as positions plus the page: position 0 to hidden.
    m_pCanvas->SetScrollbar(wxHORIZONTAL, h.position, h.page, h.page + h.hidden);
    // With a page of 100 and 300 hidden, the range is 400 and the thumb stops at position 300.
    m_pCanvas->SetScrollbar(wxVERTICAL, v.position, v.page, v.page + v.hidden);
}

void CCurveView::repaint()
{
    // Refresh only queues a paint, so several calls in one handler end in a single drawing. False
    // skips erasing, because paint clears the area itself.
    if (m_pCanvas)
        m_pCanvas->Refresh(false);
}

void CCurveView::ZoomIn()
{
    // The curveplot prefix is needed, since the member of the same name hides the function. False
    // means the window did not change, and nothing is redrawn.
    if (curveplot::ZoomIn(m_window)) {
        updateScrollBars();
        repaint();
    }
}

void CCurveView::ZoomOut()
{
    if (curveplot::ZoomOut(m_window)) {
        updateScrollBars();
        repaint();
    }
}

void CCurveView::BestFit()
{
    if (m_window.count <= 0)
        return;
    curveplot::BestFit(m_window);
    updateScrollBars();
    repaint();
}

void CCurveView::ToggleCursor()
{
    // With no samples there is nothing for a cursor to stand on, so the switch stays as it is.
    if (m_window.count <= 0)
        return;
    m_bShowCursor = !m_bShowCursor;
    repaint();
}

void CCurveView::ToggleGrid()
{
    m_bShowGrid = !m_bShowGrid;
    repaint();
}

void CCurveView::ToggleInfo()
{
    m_bShowInfo = !m_bShowInfo;
    repaint();
}

void CCurveView::MoveCursor(int index)
{
    const CCurveDoc* doc = GetCurveDocument();
    if (!doc)
        return;
    // The curveplot function decides whether the index is acceptable and may shift the window to
    // keep the cursor in view; the scroll bars are set only after such a shift. The readout is
    // left to the callers.
    const SCursorMove move = curveplot::MoveCursor(m_window, doc->m_curve, index);
    if (!move.moved)
        return;
    if (move.shiftedTime || move.shiftedValue)
        updateScrollBars();
    repaint();
}

void CCurveView::showCursorReadout()
{
    const CCurveDoc* doc = GetCurveDocument();
    ICurveFrame* frame = curveMainFrame();
    wxAuiToolBar* bar = frame ? frame->GetCurveBar(curveBar()) : nullptr;
    // The bar may be hidden or gone, and the readout is then skipped without a message.
    if (!doc || !bar)
        return;
    // ChangeValue sets the text without sending a text event, unlike SetValue, so writing the
    // readout does not look like typing by the user.
    if (auto* x = dynamic_cast<wxTextCtrl*>(bar->FindWindow(IDC_READOUT_X)))
        x->ChangeValue(platform::wx::ToWx(CursorXText(doc->m_curve, m_window.cursor)));
    if (auto* y = dynamic_cast<wxTextCtrl*>(bar->FindWindow(IDC_READOUT_Y)))
        y->ChangeValue(platform::wx::ToWx(CursorYText(doc->m_curve, m_window.cursor, valueUnit().c_str())));
}

void CCurveView::writeVerdict()
{
    const CCurveDoc* doc = GetCurveDocument();
    ICurveFrame* frame = curveMainFrame();
    wxAuiToolBar* bar = frame ? frame->GetCurveBar(curvebar::Inrush) : nullptr;
    if (!doc || !bar)
        return;
    if (auto* box = dynamic_cast<wxTextCtrl*>(bar->FindWindow(IDC_VERDICT)))
        box->ChangeValue(platform::wx::ToWx(BarVerdictText(InrushVerdict(doc->m_curve))));
}

// --- input ---------------------------------------------------------------------------------

void CCurveView::onLeftDown(const wxPoint& at)
{
    // Where pixels cannot be mapped to samples no drag starts, and the motion and release that
    // follow are ignored.
    if (!CanMap(m_window, GetPlotRect()))
        return;
    m_ptDragStart = m_ptDragNow = at;
    m_bDragging = true;
    // With the mouse captured, the release arrives even when the button is let go outside the
    // canvas. HasCapture avoids a second capture, which would need a second release.
    if (m_pCanvas && !m_pCanvas->HasCapture())
        m_pCanvas->CaptureMouse();
}

void CCurveView::onMotion(const wxPoint& at)
{
    if (!m_bDragging)
        return;
    m_ptDragNow = at;
    repaint();
}

void CCurveView::onLeftUp(const wxPoint& at)
{
    if (!m_bDragging)
        return;
    // Cleared before the repaints below, so paint no longer draws the band.
    m_bDragging = false;
    if (m_pCanvas && m_pCanvas->HasCapture())
        m_pCanvas->ReleaseMouse();
    const CRect plot = GetPlotRect();
    // Checked again because the canvas may have changed size since the button went down.
    if (!CanMap(m_window, plot)) {
        repaint();
        return;
    }
    // The corners are passed in the order of the drag, not sorted: dragging from (200, 150) to
    // (80, 60) gives a left of 200 and a right of 80.
    const EBand band = ApplyRubberBand(m_window, plot, CRect(m_ptDragStart.x, m_ptDragStart.y, at.x, at.y));
    // A band that is too small ends here and leaves the cursor where it was. With any other
    // outcome the cursor, if shown, moves to the release point.
    if (band == EBand::TooSmall) {
        repaint();
        return;
    }
    if (band == EBand::Applied)
        updateScrollBars();
    if (m_bShowCursor) {
        // m_window already holds the new zoom if the band was applied, so the sample is the one
        // now under the pointer, not the one seen there during the drag.
        MoveCursor(SampleAtX(m_window, plot, at.x));
        showCursorReadout();
    }
    repaint();
}

void CCurveView::onScroll(int orient, EScroll action, int track)
{
    const SScrollBar bar = orient == wxHORIZONTAL ? HorzBar(m_window) : VertBar(m_window);
    // Turns the action into a position on the bar as it stands now; the event's own position is
    // passed along for Track. At the end of the range the move reports no change, and nothing is
    // redrawn.
    const int position = ScrollTarget(bar, action, track);
    const bool moved = orient == wxHORIZONTAL ? ScrollHorzTo(m_window, position) : ScrollVertTo(m_window, position);
    if (moved) {
        updateScrollBars();
        repaint();
    }
}

bool CCurveView::onKey(int keyCode, bool control)
{
    // The cursor's switch is passed in because it can change what a key does. None is the one
    // result that returns false and lets the canvas pass the key on.
    const EKeyAction action = KeyAction(keyCode, control, m_bShowCursor);
    switch (action) {
    case EKeyAction::None:
        return false;
    case EKeyAction::ToggleInfo:
        ToggleInfo();
        break;
    case EKeyAction::ToggleCursor:
        ToggleCursor();
        break;
    case EKeyAction::ToggleGrid:
        ToggleGrid();
        break;
    case EKeyAction::BestFit:
        BestFit();
        break;
    case EKeyAction::ZoomIn:
        ZoomIn();
        break;
    case EKeyAction::ZoomOut:
        ZoomOut();
        break;
    case EKeyAction::CursorLeft:
    case EKeyAction::CursorRight:
        // One sample to either side: from 100, left asks for 99. At the first sample it asks for
        // -1, which MoveCursor hands to curveplot to decide.
        MoveCursor(m_window.cursor + (action == EKeyAction::CursorLeft ? -1 : 1));
        showCursorReadout();
        break;
    default:
        // The remaining actions scroll the window, and KeyScroll tells whether it moved.
        if (KeyScroll(m_window, action)) {
            updateScrollBars();
            repaint();
        }
        break;
    }
    return true;
}

// --- painting ------------------------------------------------------------------------------

wxBitmap CCurveView::Render(const wxSize& size) const
{
    // A bitmap needs at least one pixel each way, so an empty size becomes 1 by 1.
    wxBitmap bitmap(std::max(size.GetWidth(), 1), std::max(size.GetHeight(), 1), 24);
    wxMemoryDC dc(bitmap);
    paint(dc, size);
    // The bitmap is released from the DC before it is returned, since a bitmap still selected into
    // a DC should not be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void CCurveView::paint(wxDC& dc, const wxSize& size) const
{
    const CRect client = rectOf(size);
    // Cleared before the checks, so a view without a document or before its first update shows a
    // plain black area.
    dc.SetBackground(wxBrush(kBackground));
    dc.Clear();
    const CCurveDoc* doc = GetCurveDocument();
    if (!doc || !m_bInitialized)
        return;
    const CCurveData& curve = doc->m_curve;
    const CRect plot = PlotRect(client);
    const bool mapped = CanMap(m_window, plot);
    if (mapped) {
        // One more than the width and height, so the right and bottom edges are included: a plot
        // from 60 to 660 has a width of 600 but 601 columns to draw.
        dc.SetClippingRegion(plot.left, plot.top, plot.Width() + 1, plot.Height() + 1);
        dc.SetPen(wxPen(kCurve, 1));
        CCurveDcStrokes strokes(dc);
        PlotCurve(curve, m_window, plot, strokes);
        // Called here because the destructor would run only at the end of this block, after the
        // grid and the crosshair had been drawn in other colours.
        strokes.Finish();
        // The grid below the crosshair, so the crosshair stays whole.
        if (m_bShowGrid) {
            dc.SetPen(wxPen(kGrid, 1, wxPENSTYLE_DOT));
            // Starts one step from the left edge, and the loop below one step above the bottom,
            // because the axes are drawn along those edges.
            for (int x = plot.left + kTickSpacing; x <= plot.right; x += kTickSpacing)
                dc.DrawLine(x, plot.top, x, plot.bottom);
            for (int y = plot.bottom - kTickSpacing; y >= plot.top; y -= kTickSpacing)
                dc.DrawLine(plot.left, y, plot.right, y);
        }
        // The index is checked against the curve before GetSample reads it, so a cursor outside
        // the samples is not drawn.
        if (m_bShowCursor && m_window.cursor >= 0 && m_window.cursor < curve.GetCount()) {
            const int x = XOf(m_window, plot, m_window.cursor);
            const int y = YOf(m_window, plot, curve.GetSample(m_window.cursor));
            dc.SetPen(wxPen(kCursor, 1));
            if (x >= kLeftMargin)
                dc.DrawLine(x, plot.top, x, plot.bottom + 1);
            // The end lies one pixel past the edge because DrawLine leaves out its last point.
            dc.DrawLine(plot.left, y, plot.right + 1, y);
        }
        // The axis labels and part of the tick marks lie outside the plot and would be cut off by
        // the clipping.
        dc.DestroyClippingRegion();
    }
    drawAxes(dc, client, plot);
    if (m_bShowInfo)
        drawInfoBox(dc, client);
    if (m_bDragging) {
        dc.SetPen(wxPen(kText, 1));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // Drawn last, on top of everything. wxRect sorts the two points itself, so the band is
        // right whichever way the mouse was dragged.
        dc.DrawRectangle(wxRect(m_ptDragStart, m_ptDragNow));
    }
}

void CCurveView::drawAxes(wxDC& dc, const CRect& client, const CRect& plot) const
{
    // The document is not checked here or in infoLines, as paint returns early without one; a new
    // caller has to check it first.
    const CCurveData& curve = GetCurveDocument()->m_curve;
    dc.SetFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS).FaceName("Arial"));
    dc.SetTextForeground(kText);
    dc.SetTextBackground(kBackground);
    // The time axis along the plot's bottom edge.
    dc.SetPen(wxPen(kAxis, 1, wxPENSTYLE_DOT));
    dc.DrawLine(plot.left, plot.bottom, plot.right, plot.bottom);
    dc.SetPen(wxPen(wxColour(255, 0, 0), 1));
    for (const STick& tick : TimeTicks(curve, m_window, plot)) {
        // The end point is left out, so the tick covers bottom - 4 to bottom + 4, nine pixels
        // centred on the axis.
        dc.DrawLine(tick.pixel, plot.bottom - 4, tick.pixel, plot.bottom + 5);
        const wxString label = platform::wx::ToWx(tick.label);
        dc.DrawText(label, tick.pixel - dc.GetTextExtent(label).GetWidth() / 2, plot.bottom + 5);
    }
    dc.DrawText("(us)", client.right - 30, client.bottom - 20);
    // The value axis along its left edge.
    dc.SetPen(wxPen(kAxis, 2));
    dc.DrawLine(plot.left - 1, plot.top, plot.left - 1, plot.bottom);
    dc.SetPen(wxPen(wxColour(255, 0, 0), 1));
    for (const STick& tick : ValueTicks(curve, m_window, plot)) {
        // Covers left - 5 to left + 3, which is four pixels to either side of the axis line at
        // left - 1.
        dc.DrawLine(plot.left - 5, tick.pixel, plot.left + 4, tick.pixel);
        const wxString label = platform::wx::ToWx(tick.label);
        const wxSize extent = dc.GetTextExtent(label);
        dc.DrawText(label, plot.left - 7 - extent.GetWidth(), tick.pixel - extent.GetHeight() / 2);
    }
    dc.DrawText(wxString::Format("(m%s)", platform::wx::ToWx(curve.m_strValueUnit)), client.left + 30,
                client.top + 5);
}

void CCurveView::drawInfoBox(wxDC& dc, const CRect& client) const
{
    dc.SetFont(wxFontInfo(9).Family(wxFONTFAMILY_SWISS));
    const int h = dc.GetTextExtent("H").GetHeight();
    // Six text rows and 10 pixels of margin: with h = 15 the box is 100 high. In a client area 800
    // wide it starts at 530 and leaves 20 free on the right.
    const wxRect box(client.right - 270, client.top + infoBoxTop(), 250, 4 * h + 10 + 2 * h);
    dc.SetPen(wxPen(wxColour(230, 230, 230), 3));
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(box);
    dc.SetPen(wxPen(wxColour(128, 128, 128), 1));
    dc.DrawLine(box.GetLeft() + 2, box.GetBottom() - 2, box.GetRight() - 2, box.GetBottom() - 2);
    dc.SetPen(wxPen(wxColour(150, 150, 150), 1));
    dc.DrawLine(box.GetRight() - 2, box.GetTop() + 2, box.GetRight() - 2, box.GetBottom() - 2);
    int y = box.GetTop() + 5;
    const int x = box.GetLeft() + 5;
    dc.SetTextBackground(*wxBLACK);
    for (const SInfoLine& line : infoLines()) {
        // Trimmed before the rows are counted, so a line break at the end does not add an empty
        // row: "a\nb\n" takes two rows, not three.
        const wxString text = platform::wx::ToWx(line.text).Trim();
        dc.SetTextForeground(line.colour);
        dc.DrawText(text, x, y);
        // A text of two lines takes two.
        y += h * (1 + static_cast<int>(text.Freq('\n')));
    }
}

std::vector<CCurveView::SInfoLine> CCurveView::infoLines() const
{
    const CCurveData& curve = GetCurveDocument()->m_curve;
    // Judged once, so the area line and the verdict line speak of the same result.
    const SVerdict verdict = InrushVerdict(curve);
    // The judged flag is tested before pass, so a curve that was not judged shows in white instead
    // of as passed or failed.
    return {
        {InfoAreaText(verdict), *wxWHITE},
        {InfoVerdictText(verdict),
         !verdict.judged ? *wxWHITE : verdict.pass ? wxColour(0, 255, 0) : wxColour(255, 0, 0)},
        {InfoExtremesText(curve), *wxWHITE},
    };
}

std::vector<CString> CCurveView::printedResults() const
{
    const CCurveDoc* doc = GetCurveDocument();
    return doc ? PrintedResults(doc->m_curve) : std::vector<CString>();
}

CString CCurveView::textHeading() const
{
    return InrushTextHeading();
}

// --- exports -------------------------------------------------------------------------------

void CCurveView::OnExportText()
{
    const CCurveDoc* doc = GetCurveDocument();
    if (!doc)
        return;
    // A name typed without an extension gets ".txt".
    CMorvenalFileDialog dialog(FALSE, "txt", "New", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                               "Text File (*.txt)|*.txt||", GetFrame());
    dialog.SetTitle("Export");
    if (dialog.DoModal() != IDOK)
        return;
    // The whole curve is exported, not just the visible part. The lines are joined without a
    // separator, so TextLine has to bring its own line end.
    std::string text = textHeading().str();
    for (int i = 0; i < doc->m_curve.GetCount(); ++i)
        text += doc->m_curve.TextLine(i).str();
    // Written under the name as chosen (names differ by case here), beside
    // any file of that name and renamed over it.
    const std::string path = dialog.GetPathName().str();
    // The text is complete in memory before the file is touched, and a failed write is reported
    // with the path below the message.
    if (!platform::WriteFileReplacing(path.c_str(), text.data(), text.size())) {
        std::string message = kTextExportFailed;
        message += "\n\n";
        message += path;
        AfxMessageBox(message.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
}

void CCurveView::OnSaveAsPicture()
{
    if (!m_pCanvas)
        return;
    // The view drawn into a bitmap of its size, not read from the screen.
    const wxImage picture = Render(m_pCanvas->GetClientSize()).ConvertToImage();
    CMorvenalFileDialog dialog(FALSE, ".pcx", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                               "PCX files(*.pcx) |*.pcx||", GetFrame());
    // Cancelling drops the picture, which was rendered before the dialog opened, and writes
    // nothing.
    if (dialog.DoModal() != IDOK)
        return;
    // Created after the dialog, so the busy cursor shows only during the writing and goes when the
    // function returns.
    wxBusyCursor wait;
    const std::string path = dialog.GetPathName().str();
    if (dialog.GetLowerCasePathName().str().find(".pcx") != std::string::npos) {
        CPcxWriter writer;
        writer.WritePcx(path, picture, 0, 0, picture.GetWidth(), picture.GetHeight());
    } else {
        WriteDibFile(path, BitmapToDib(picture, BI_RGB));
    }
}
