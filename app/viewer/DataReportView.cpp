/*
 * Shows a data report in a window of its own: a bar of buttons above a canvas that draws the
 * report document's lines by hand. The first update applies the settings and starts a one-shot
 * timer, which runs the builder on this same thread; the builder pumps events, so painting,
 * scrolling, Stop Report and closing can all run inside that call. Painting records the kind of
 * row it drew at each place, and the mouse code reads that record to find jump icons and data
 * bytes. Selection, search match and copying share one line and byte range. The document's
 * complete flag ties the build, the stop button and the closing of the frame together.
 */
#include "app/viewer/DataReportView.h"

#include "app/controls/CommandIds.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/controls/NumericEdit.h"
#include "app/model/DisplaySettings.h"
#include "app/reports/DataReportDlgs.h"
#include "app/reports/DataReportDoc.h"
#include "app/reports/DataReportSettings.h"
#include "app/search/SearchDataPatternDlg.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/viewer/DataReportBuilder.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/ViewerTransfers.h"
#include "app/viewer/ViewerSearch.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "platform/wx/Progress.h"
#include "platform/wx/ViewFrame.h"

#include <wx/app.h>
#include <wx/aui/tabmdi.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/print.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/aui/auibar.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <iterator>

// The class information lets the document framework create the view by its class, which needs a
// constructor without arguments.
wxIMPLEMENT_DYNAMIC_CLASS(CDataReportView, wxView);

using namespace datareportview;

namespace {

// The calls and settings the main program lends to report views, shared by all of them. Being a
// local static, it is made at first use and does not depend on the order in which source files are
// initialised. Until SetHost is called its members have their defaults, so users test a call
// before making it.
SDataReportHost& host()
{
    static SDataReportHost h;
    return h;
}

// A COLORREF holds red in its lowest byte, then green, then blue: 0x00FF8000 gives red 0, green
// 128, blue 255.
wxColour colourOf(COLORREF c)
{
    return wxColour(static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>((c >> 8) & 0xFF),
                    static_cast<unsigned char>((c >> 16) & 0xFF));
}

// The two block jump icons: an arrow to the left (previous block) and
// to the right (next block), 16 pixels square.
wxBitmap jumpIcon(bool next)
{
    // The tip of the left arrow is at x 3 and that of the right one at x 12; both are 7 pixels
    // down, midway between the corners at 1 and 13.
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colourOf(kLabelBand)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(0x20, 0x40, 0xA0)));
    dc.SetBrush(wxBrush(wxColour(0x20, 0x40, 0xA0)));
    const wxPoint left[] = {{3, 7}, {11, 1}, {11, 13}};
    const wxPoint right[] = {{12, 7}, {4, 1}, {4, 13}};
    dc.DrawPolygon(3, next ? right : left);
    // The bitmap has to be released from the memory DC before it is returned and drawn elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// The report bar's buttons: command, label, tip.
struct SReportButton
{
    int command;
    const char* label;
    const char* tip;
};
// The order here is the order on the bar, and buttonBitmap colours by index: the entry at index 0
// gets the red square, the others blue. Moving Stop Report from the first place would move the red
// away from it.
constexpr SReportButton kReportButtons[] = {
    {CDataReportView::kStopReport, "Stop Report", "Stop Report"},
    {CDataReportView::kSetting, "Setting", "Setting"},
    {CDataReportView::kSearch, "Search", "Search Pattern"},
    {CDataReportView::kPrevious, "Previous", "Previous"},
    {CDataReportView::kNext, "Next", "Next"},
};

wxBitmap buttonBitmap(int index)
{
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(wxColour(0x30, 0x30, 0x30)));
    dc.SetBrush(wxBrush(index == 0 ? wxColour(0xC0, 0x20, 0x20) : wxColour(0x20, 0x60, 0xC0)));
    dc.DrawRectangle(3, 3, 10, 10);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// The File menu items a report window adds while it is active.
struct SFileItem
{
    int command;
    const char* text;
    const char* help;
};
constexpr SFileItem kFileItems[] = {
    {CDataReportView::kSaveAsText, "Save As &Text", " Export To Text"},
    {CDataReportView::kSaveAsBinary, "Save As &Binary", " Export To Binary"},
    {57607, "&Print...\tCtrl+P", "Print the report"},
};

// Print goes by the toolkit's own print id, the other commands by the program's mapping. Both the
// menu items and the handlers bound in bindCommands take their ids from here, so that they agree.
int menuIdOf(int command)
{
    return command == 57607 ? wxID_PRINT : commandids::WxId(command);
}

// Printing: 55 lines a page drawn as on the screen, at the printer's
// resolution scaled from the screen's.
class CDataReportPrintout : public wxPrintout
{
public:
    explicit CDataReportPrintout(CDataReportView& view) : wxPrintout("Data Report"), m_view(view) {}

    void GetPageInfo(int* minPage, int* maxPage, int* selFrom, int* selTo) override
    {
        // The page count follows the document's line count at the moment of asking; without a
        // document it is worked out for 0 lines.
        const CDataReportDoc* doc = m_view.GetReportDoc();
        const int pages = PrintPageCount(doc ? doc->GetLineCount() : 0);
        *minPage = *selFrom = 1;
        *maxPage = *selTo = pages;
    }
    // The print loop asks this before each page, with page numbers that begin at 1.
    bool HasPage(int page) override
    {
        const CDataReportDoc* doc = m_view.GetReportDoc();
        return page >= 1 && page <= PrintPageCount(doc ? doc->GetLineCount() : 0);
    }
    bool OnPrintPage(int page) override
    {
        wxDC* dc = GetDC();
        if (!dc)
            return false;
        // Preset to equal values, so that the scale falls back to 1 should a resolution not be
        // filled in.
        int screenX = 96, screenY = 96, printerX = 96, printerY = 96;
        GetPPIScreen(&screenX, &screenY);
        GetPPIPrinter(&printerX, &printerY);
        // The rows are laid out in screen pixels and enlarged by a whole factor. The division is
        // an integer one: a printer of 600 dots an inch and a screen of 96 give 6, not 6.25. The
        // inner limit prevents a division by zero, the outer one a scale of 0 when the printer is
        // coarser than the screen.
        dc->SetUserScale(double(std::max(printerX / std::max(screenX, 1), 1)),
                         double(std::max(printerY / std::max(screenY, 1), 1)));
        // The paper is the rows' white: a background set on a printer's DC
        // fills the whole page under what is drawn, and it prints black.
        m_view.DrawRows(*dc, (page - 1) * kPrintLinesPerPage, kPrintLinesPerPage, true, nullptr);
        return true;
    }

private:
    CDataReportView& m_view;
};

} // namespace

void CDataReportView::SetHost(SDataReportHost h)
{
    host() = std::move(h);
}

const SDataReportHost& CDataReportView::Host()
{
    return host();
}

CDataReportView::~CDataReportView() = default;

// Null when the view has no document or one of another class; callers test for it.
CDataReportDoc* CDataReportView::GetReportDoc() const
{
    return dynamic_cast<CDataReportDoc*>(GetDocument());
}

// The trace window the report was made from, or null when there is no document or its source is
// not a trace pane. Without it the report still shows, but a click cannot move a trace cursor and
// no tiling is done.
CTraceViewerPane* CDataReportView::GetSourcePane() const
{
    CDataReportDoc* doc = GetReportDoc();
    return doc ? dynamic_cast<CTraceViewerPane*>(doc->GetSource()) : nullptr;
}

bool CDataReportView::OnCreate(wxDocument* doc, long)
{
    // Refusing here makes the creation of the view fail, before any window exists.
    if (!dynamic_cast<CDataReportDoc*>(doc))
        return false;
    // Make gives null when the main window is not a tabbed MDI parent; a plain document frame then
    // takes its place.
    wxFrame* frame = CDataReportChildWnd::Make(doc, this);
    if (!frame)
        frame = new wxDocChildFrame(doc, this, wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame), wxID_ANY,
                                    doc->GetUserReadableName(), wxDefaultPosition, wxSize(800, 600));
    SetFrame(frame);

    m_pBar = new wxAuiToolBar(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxAUI_TB_HORIZONTAL | wxAUI_TB_TEXT | wxAUI_TB_PLAIN_BACKGROUND);
    for (size_t i = 0; i < std::size(kReportButtons); ++i) {
        const SReportButton& b = kReportButtons[i];
        m_pBar->AddTool(commandids::WxId(b.command), b.label, buttonBitmap(int(i)), b.tip);
    }
    m_pBar->Realize();
    m_pCanvas = new wxWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxVSCROLL | wxHSCROLL | wxALWAYS_SHOW_SB | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE);
    // The buffered paint DC used in onPaint requires this style, and it keeps the system from
    // erasing the canvas before each paint, which would flicker.
    m_pCanvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pBar, 0, wxEXPAND);
    sizer->Add(m_pCanvas, 1, wxEXPAND);
    frame->SetSizer(sizer);

    m_pCanvas->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { onPaint(); });
    m_pCanvas->Bind(wxEVT_KEY_DOWN, &CDataReportView::onKey, this);
    // Ctrl+C before the main frame's accelerators take the key.
    m_pCanvas->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == 'C' && event.ControlDown() && !event.AltDown()) {
            OnCopySelection();
            return;
        }
        event.Skip();
    });
    m_pCanvas->Bind(wxEVT_MOUSEWHEEL, &CDataReportView::onWheel, this);
    m_pCanvas->Bind(wxEVT_MOTION, &CDataReportView::onMotion, this);
    m_pCanvas->Bind(wxEVT_LEFT_DOWN, &CDataReportView::onLeftDown, this);
    m_pCanvas->Bind(wxEVT_LEFT_UP, &CDataReportView::onLeftUp, this);
    m_pCanvas->Bind(wxEVT_RIGHT_UP, &CDataReportView::onContextMenu, this);
    // The system can take the capture away without a button release, so the selection and both
    // scroll timers are ended here as onLeftUp would. The toolkit also expects a window that
    // captures the mouse to handle this event.
    m_pCanvas->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        m_bSelecting = false;
        m_downTimer.Stop();
        m_upTimer.Stop();
    });
    for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        m_pCanvas->Bind(type, &CDataReportView::onScrollWin, this);
    m_buildTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { onBuildTimer(); });
    m_downTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { onAutoScroll(true); });
    m_upTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { onAutoScroll(false); });
    // Must come after the bar is created, since the handlers are bound on it.
    bindCommands();

    frame->Layout();
    frame->Show(true);
    // Makes this the active view, which brings OnActivateView and with it the extra File menu
    // items.
    Activate(true);
    return true;
}

void CDataReportView::bindCommands()
{
    struct SBound
    {
        int command;
        void (CDataReportView::*handler)();
    };
    static constexpr SBound kBar[] = {
        {kStopReport, &CDataReportView::OnStopReport}, {kSetting, &CDataReportView::OnSetting},
        {kSearch, &CDataReportView::OnSearch},         {kPrevious, &CDataReportView::OnSearchPrevious},
        {kNext, &CDataReportView::OnSearchNext},
    };
    // The bar's buttons are handled on the bar: the same numbers may mean
    // other commands of the main frame.
    for (const SBound& b : kBar)
        m_pBar->Bind(wxEVT_TOOL, [this, h = b.handler](wxCommandEvent&) { (this->*h)(); },
                     commandids::WxId(b.command));
    // The rules are asked again at every update event of the bar, so a button follows the state of
    // the document or the search without being told of a change. The rule is captured by value
    // because it outlives this function.
    auto enable = [this](int command, std::function<bool()> rule) {
        m_pBar->Bind(wxEVT_UPDATE_UI, [rule](wxUpdateUIEvent& e) { e.Enable(rule()); }, commandids::WxId(command));
    };
    enable(kStopReport, [this] { return IsStopEnabled(); });
    enable(kNext, [this] { return m_search.IsNextEnabled(); });
    enable(kPrevious, [this] { return m_search.IsPreviousEnabled(); });
    // The main frame's menus reach the active report through its frame.
    static constexpr SBound kMenus[] = {
        {kSaveAsText, &CDataReportView::OnSaveAsText},
        {kSaveAsBinary, &CDataReportView::OnSaveAsBinary},
        {57607, &CDataReportView::OnFilePrint},
        {kCopy, &CDataReportView::OnCopySelection},
    };
    // These are bound on the view, not on the bar, because the commands come from the main frame's
    // menus through the document framework.
    for (const SBound& b : kMenus)
        Bind(wxEVT_MENU, [this, h = b.handler](wxCommandEvent&) { (this->*h)(); }, menuIdOf(b.command));
}

// True from the start, even before the build timer has fired, until the document is marked
// complete by a finished build or by a stop.
bool CDataReportView::IsStopEnabled() const
{
    const CDataReportDoc* doc = GetReportDoc();
    return doc && !doc->IsComplete();
}

void CDataReportView::OnUpdate(wxView*, wxObject*)
{
    // Only the first update with a canvas does anything. Later ones must not reach ApplySettings,
    // which would throw the reader back to the first line and drop the selection.
    if (m_bInitialised || !m_pCanvas)
        return;
    m_bInitialised = true;
    ApplySettings();
    if (host().showReportBar)
        host().showReportBar();
    CDataReportDoc* doc = GetReportDoc();
    // A new report builds once its window has shown; one beside its trace
    // is tiled with it.
    if (doc && !doc->IsComplete())
        m_buildTimer.StartOnce(kBuildDelayMs);
}

// Brings format, row length and font from the settings into the document and the view. The
// document comes first, because the width of the horizontal bar is worked out from its format and
// bytes per row.
void CDataReportView::ApplySettings()
{
    CDataReportDoc* doc = GetReportDoc();
    const CDataReportSettings* settings = host().settings;
    if (doc && settings) {
        doc->SetDataFormat(settings->m_nDataFormat);
        doc->SetBytesPerRow(settings->m_nBytesPerRow);
    }
    m_font = settings ? settings->m_font.GetFont() : wxFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS));
    // Line and byte numbers belong to the old row length: byte 20 of a block is the fifth byte of
    // its second row at 16 bytes a row, but of its third row at 8. Position and selection are
    // therefore dropped rather than carried over.
    m_nFirstLine = 0;
    m_nFirstColumn = 0;
    m_selection = {};
    measure();
    updateBars();
    if (m_pCanvas)
        m_pCanvas->Refresh();
}

// Takes the cell size from the letter A in the report's font and works out how many lines and
// columns fit the canvas. Everything is kept at 1 or more, so that later divisions and page steps
// never work with 0, even while the window has no height.
void CDataReportView::measure()
{
    if (!m_pCanvas)
        return;
    wxCoord w = 0, h = 0;
    m_pCanvas->GetTextExtent("A", &w, &h, nullptr, nullptr, &m_font);
    m_nCharWidth = std::max(w, 1);
    m_nCharHeight = std::max(h, 1);
    const wxSize client = m_pCanvas->GetClientSize();
    m_nLinesPerPage = std::max(LinesPerPage(client.y, m_nCharHeight), 1);
    m_nColumnsPerPage = std::max(ColumnsPerPage(client.x, m_nCharWidth), 1);
}

// Sets both scroll bars from the document's present size; called again as lines are added, and at
// every paint. The range is never less than a page: 5 lines on a page of 20 give a range of 20 and
// a thumb of 20, which leaves nothing to scroll, and the top line goes back to 0.
void CDataReportView::updateBars()
{
    CDataReportDoc* doc = GetReportDoc();
    if (!m_pCanvas || !doc)
        return;
    const int lines = doc->GetLineCount();
    if (lines <= m_nLinesPerPage)
        m_nFirstLine = 0;
    m_pCanvas->SetScrollbar(wxVERTICAL, m_nFirstLine, m_nLinesPerPage, std::max(lines, m_nLinesPerPage));
    const int columns = HorizontalMaximum(DrawOf(doc->GetDataFormat()), doc->GetBytesPerRow());
    if (columns <= m_nColumnsPerPage)
        m_nFirstColumn = 0;
    m_pCanvas->SetScrollbar(wxHORIZONTAL, m_nFirstColumn, m_nColumnsPerPage, std::max(columns, m_nColumnsPerPage));
}

// Empty on purpose of the design: the canvas is painted by onPaint and paper by
// CDataReportPrintout, both through DrawRows.
void CDataReportView::OnDraw(wxDC*) {}

void CDataReportView::onPaint()
{
    wxAutoBufferedPaintDC dc(m_pCanvas);
    // Measured anew at each paint, so a resized window or a report that has grown is drawn with
    // the right number of rows.
    measure();
    updateBars();
    const wxSize client = m_pCanvas->GetClientSize();
    dc.SetBackground(wxBrush(colourOf(kBackground)));
    dc.Clear();
    // Horizontal scrolling moves the origin, so DrawRows can work in unscrolled positions for both
    // screen and paper. ByteAt gets the first column to undo the same shift for the mouse.
    dc.SetDeviceOrigin(-kColumnPixels * m_nFirstColumn, 0);
    DrawRows(dc, m_nFirstLine, m_nLinesPerPage, false, &m_rowKinds);
    dc.SetDeviceOrigin(0, 0);
    (void)client;
}

// Draws rows lines from firstLine on, for the screen and for paper. On the screen rowKinds
// receives the kind of each row for the mouse code; printing passes null, so that the kinds of the
// visible rows stay as they are.
void CDataReportView::DrawRows(wxDC& dc, int firstLine, int rows, bool print, std::vector<int>* rowKinds)
{
    CDataReportDoc* doc = GetReportDoc();
    // Filled with -1 before anything can return, so that rows below the last line, or rows that
    // could not be read, are not taken for data or for a label.
    if (rowKinds)
        rowKinds->assign(static_cast<size_t>(std::max(rows, 0)), -1);
    if (!doc)
        return;
    dc.SetFont(m_font);
    // Every text's background is drawn as a rectangle first. On paper the
    // texts go without one of their own: the toolkit's printer DC puts a
    // text with a solid background at the page's corner.
    dc.SetBackgroundMode(print ? wxBRUSHSTYLE_TRANSPARENT : wxBRUSHSTYLE_SOLID);
    const int cx = m_nCharWidth;
    const int cy = m_nCharHeight;
    const EDraw draw = DrawOf(doc->GetDataFormat());
    const int bandWidth = BandWidth(draw, doc->GetBytesPerRow(), cx);
    const wxColour background = colourOf(print ? kPrintBackground : kBackground);
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    const wxColour highlightText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    // Made once, at the first drawing, when the toolkit is running; bitmaps cannot be created
    // during static initialisation.
    static const wxBitmap previousIcon = jumpIcon(false);
    static const wxBitmap nextIcon = jumpIcon(true);
    char buffer[datareport::kLineBufferSize + 1];
    CReportLineEntryArray entries;
    for (int i = 0; i < rows; ++i) {
        const int line = firstLine + i;
        int kind = 0, length = 0, blockOffset = 0, entryNumber = 0;
        // Cleared for each row, with one byte more than a line can fill, because address and label
        // rows are read as zero-terminated text. Data rows go by length instead, as their bytes
        // may be zero themselves.
        std::fill(std::begin(buffer), std::end(buffer), 0);
        if (line < 0 || line >= doc->GetLineCount() ||
            !doc->GetLine(line, buffer, &kind, &length, &blockOffset, &entries, &entryNumber))
            continue;
        if (rowKinds)
            (*rowKinds)[static_cast<size_t>(i)] = kind;
        const int y = RowTop(i, cy);
        if (kind == ReportLineAddress || kind == ReportLineLabel) {
            const wxColour band = colourOf(kind == ReportLineAddress ? kAddressBand : kLabelBand);
            dc.SetPen(wxPen(band));
            dc.SetBrush(wxBrush(band));
            dc.DrawRectangle(kBandX, y, std::max(bandWidth - kBandX, 1), cy + kRowGap);
            dc.SetTextForeground(*wxBLACK);
            dc.SetTextBackground(band);
            const wxString text = kind == ReportLineAddress ? wxString::FromUTF8(AddressText(buffer, draw).c_str())
                                                            : wxString::FromUTF8(buffer);
            dc.DrawLabel(text, wxRect(kBandX, y, std::max(bandWidth - kBandX, 1), cy), wxALIGN_CENTER);
            if (kind == ReportLineLabel) {
                // The icons are 16 pixels high, so taking off 8 centres them on kIconY within the
                // row.
                dc.DrawBitmap(previousIcon, kPreviousIconX, y + kIconY - 8);
                dc.DrawBitmap(nextIcon, kNextIconX, y + kIconY - 8);
            }
            continue;
        }
        if (print) {
            dc.SetPen(wxPen(background));
            dc.SetBrush(wxBrush(background));
        }
        dc.SetTextForeground(*wxBLACK);
        dc.SetTextBackground(background);
        dc.DrawText(wxString::FromUTF8(OffsetText(blockOffset).c_str()), kBandX, y);
        dc.DrawText(":", 11 * cx, y);
        if (draw == EDraw::None)
            continue;
        // One colour for each byte of the row, indexed by j below; the entries returned with the
        // line tell which parts it is made of.
        const std::vector<COLORREF> colours = ByteColours(length, entryNumber, entries);
        const int pitch = BytePitch(draw, cx);
        // A byte is eight characters wide in binary and two in the other formats.
        const int textWidth = draw == EDraw::Binary ? 8 * cx : 2 * cx;
        for (int j = 0; j < length; ++j) {
            const int x = ByteX(draw, j, cx);
            const bool selected = !print && IsSelected(m_selection, line, j);
            const wxColour cell = selected ? highlight : background;
            dc.SetPen(wxPen(cell));
            dc.SetBrush(wxBrush(cell));
            // The cell takes in the gap to the left of the text, so that neighbouring selected
            // bytes join into one bar. With characters 8 pixels wide a two-character text takes
            // 16; at a pitch of 24 the rectangle would begin 8 pixels before it.
            dc.DrawRectangle(x - (pitch - textWidth), y, pitch, cy);
            dc.SetTextForeground(selected ? highlightText : colourOf(colours[static_cast<size_t>(j)]));
            dc.SetTextBackground(cell);
            dc.DrawText(wxString::FromUTF8(ByteText(draw, static_cast<BYTE>(buffer[j])).c_str()), x, y);
        }
    }
}

// The single way to move the view by a request: keys, wheel, bars, auto-scroll and search matches
// all come here. The free function of the same name works out the new position from the old one,
// the total and the page; position matters to requests that name a target, such as Thumb and Jump.
void CDataReportView::Scroll(EScroll request, bool vertical, int position)
{
    CDataReportDoc* doc = GetReportDoc();
    if (!doc || !m_pCanvas)
        return;
    if (vertical) {
        m_nFirstLine = std::max(datareportview::Scroll(request, m_nFirstLine, doc->GetLineCount(), m_nLinesPerPage,
                                                       position),
                                0);
        m_pCanvas->SetScrollPos(wxVERTICAL, m_nFirstLine);
    } else {
        const int maximum = HorizontalMaximum(DrawOf(doc->GetDataFormat()), doc->GetBytesPerRow());
        m_nFirstColumn =
            std::max(datareportview::Scroll(request, m_nFirstColumn, maximum, m_nColumnsPerPage, position), 0);
        m_pCanvas->SetScrollPos(wxHORIZONTAL, m_nFirstColumn);
    }
    // No background erase is asked for, as onPaint covers the whole canvas.
    m_pCanvas->Refresh(false);
}

void CDataReportView::onScrollWin(wxScrollWinEvent& event)
{
    const wxEventType t = event.GetEventType();
    // Dragging the thumb and releasing it are not tested for below; both keep this value and use
    // the event's position.
    EScroll request = EScroll::Thumb;
    if (t == wxEVT_SCROLLWIN_TOP)
        request = EScroll::Top;
    else if (t == wxEVT_SCROLLWIN_BOTTOM)
        request = EScroll::Bottom;
    else if (t == wxEVT_SCROLLWIN_LINEUP)
        request = EScroll::LineUp;
    else if (t == wxEVT_SCROLLWIN_LINEDOWN)
        request = EScroll::LineDown;
    else if (t == wxEVT_SCROLLWIN_PAGEUP)
        request = EScroll::PageUp;
    else if (t == wxEVT_SCROLLWIN_PAGEDOWN)
        request = EScroll::PageDown;
    Scroll(request, event.GetOrientation() == wxVERTICAL, event.GetPosition());
}

void CDataReportView::onKey(wxKeyEvent& event)
{
    if (event.GetKeyCode() == 'C' && event.ControlDown()) {
        OnCopySelection();
        return;
    }
    if (const auto scroll = KeyScroll(event.GetKeyCode())) {
        Scroll(scroll->request, scroll->vertical);
        return;
    }
    // Keys that do not scroll are passed on, so that the frame and its menus still get them.
    event.Skip();
}

void CDataReportView::onWheel(wxMouseEvent& event)
{
    // One wheel event can stand for several steps, each made as a scroll request of its own.
    const auto [request, count] = WheelScroll(event.GetWheelRotation());
    for (int i = 0; i < count; ++i)
        Scroll(request, true);
}

// Keeps the row, byte and jump icon under the pointer up to date, and stretches the selection
// while the button is held. The timers may start without a selection, but onAutoScroll then does
// nothing.
void CDataReportView::onMotion(wxMouseEvent& event)
{
    CDataReportDoc* doc = GetReportDoc();
    if (!doc || !m_pCanvas)
        return;
    const wxPoint p = event.GetPosition();
    const int height = m_pCanvas->GetClientSize().y;
    // Below or above the window while selecting: the lines scroll on.
    if (p.y > height) {
        // The timer is not restarted while it runs: frequent mouse movements would otherwise keep
        // putting off its next tick.
        if (!m_downTimer.IsRunning())
            m_downTimer.Start(kAutoScrollMs);
    } else {
        m_downTimer.Stop();
    }
    if (p.y < 0) {
        if (!m_upTimer.IsRunning())
            m_upTimer.Start(kAutoScrollMs);
    } else {
        m_upTimer.Stop();
    }
    m_nMouseRow = RowAt(p.y, m_nCharHeight);
    m_nMouseByte = ByteAt(p.x, m_nFirstColumn, m_nCharWidth, DrawOf(doc->GetDataFormat()));
    // The kind comes from the last paint. A row outside that record, such as one above or below
    // the window during a drag, counts as -1.
    const int kind = m_nMouseRow >= 0 && m_nMouseRow < int(m_rowKinds.size()) ? m_rowKinds[size_t(m_nMouseRow)] : -1;
    m_nHotIcon = HotIconAt(kind, p.x);
    m_pCanvas->SetCursor(m_nHotIcon ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
    if (m_bSelecting) {
        m_selection.endLine = m_nFirstLine + m_nMouseRow;
        m_selection.endByte = m_nMouseByte;
        m_pCanvas->Refresh(false);
    }
}

// Handles a press in this order: find what is under the pointer, jump if it is a block icon, move
// the trace's cursor if it is a data byte, then begin a selection.
void CDataReportView::onLeftDown(wxMouseEvent& event)
{
    CDataReportDoc* doc = GetReportDoc();
    if (!doc || !m_pCanvas)
        return;
    m_pCanvas->SetFocus();
    // The press is treated as a movement first, so that row, byte and icon are those of this very
    // point and not of the last movement seen.
    onMotion(event);
    // With the capture, movements outside the canvas still arrive here, and these are what start
    // the auto-scroll timers.
    if (!m_pCanvas->HasCapture())
        m_pCanvas->CaptureMouse();
    if (m_nHotIcon == 1 || m_nHotIcon == 2) {
        const int from = m_nFirstLine + m_nMouseRow + 1;
        m_nFirstLine = std::max(m_nHotIcon == 1 ? doc->FindPreviousBlock(from) : doc->FindNextBlock(from), 0);
        m_pCanvas->SetScrollPos(wxVERTICAL, m_nFirstLine);
        m_pCanvas->Refresh(false);
    }
    const int line = m_nFirstLine + m_nMouseRow;
    const int kind = m_nMouseRow >= 0 && m_nMouseRow < int(m_rowKinds.size()) ? m_rowKinds[size_t(m_nMouseRow)] : -1;
    // The trace is left alone until the report is complete, since the builder works on that same
    // trace while it pumps events.
    if (kind == ReportLineData && doc->IsComplete() && GetSourcePane())
        moveTraceCursor(line, m_nMouseByte);
    // Both ends start at the byte pressed; onMotion then moves the end and leaves the start.
    m_selection = {line, m_nMouseByte, line, m_nMouseByte};
    m_bSelecting = true;
    m_pCanvas->Refresh(false);
}

void CDataReportView::onLeftUp(wxMouseEvent&)
{
    m_bSelecting = false;
    if (m_pCanvas && m_pCanvas->HasCapture())
        m_pCanvas->ReleaseMouse();
    m_downTimer.Stop();
    m_upTimer.Stop();
    if (m_pCanvas)
        m_pCanvas->Refresh(false);
}

// One tick of a scroll timer while the pointer is held outside the window. The end of the
// selection moves with the lines, because no movement event comes from a still mouse. Upwards it
// gives back a line at a time and stops when the end has returned to the start line.
void CDataReportView::onAutoScroll(bool down)
{
    if (!m_bSelecting)
        return;
    if (down) {
        Scroll(EScroll::LineDown, true);
        ++m_selection.endLine;
    } else if (m_selection.endLine > m_selection.startLine) {
        Scroll(EScroll::LineUp, true);
        --m_selection.endLine;
    }
    if (m_pCanvas)
        m_pCanvas->Refresh(false);
}

// Puts the trace's cursor on the packet that a byte of the report came from and scrolls the trace
// to it. If no packet is found for the byte, or it has no place at the levels in use, the trace
// stays as it is.
void CDataReportView::moveTraceCursor(int line, int byte)
{
    CDataReportDoc* doc = GetReportDoc();
    CTraceViewerPane* pane = GetSourcePane();
    if (!doc || !pane || !pane->GetNavigator())
        return;
    // A click right of the last column counts as the last byte: with 16 bytes a row, 20 becomes
    // 15.
    const int last = std::max(doc->GetBytesPerRow() - 1, 0);
    const auto packet = PacketOfByte(*doc, line, std::clamp(byte, 0, last));
    if (!packet)
        return;
    // At the levels the trace shows, or in its filtered view.
    CTraceEngine* engine = pane->GetTraceEngine();
    const bool filtered = engine && viewersearch::engineview::IsFilterActive(*engine);
    CTracePosition position;
    pane->GetNavigator()->ConvertLevel(position, *packet, filtered ? 31u : DWORD(pane->GetVisibleLevels()));
    if (position.IsNull())
        return;
    pane->SetXCursor(position);
    pane->ShowPosition(position, 0);
    if (wxWindow* rows = pane->GetRowWindow())
        rows->Refresh(false);
}

void CDataReportView::onContextMenu(wxMouseEvent& event)
{
    if (!m_pCanvas)
        return;
    wxMenu menu;
    menu.Append(commandids::WxId(kCopy), "Copy Selection");
    menu.Append(commandids::WxId(kSetting), "Setting");
    // The choice is returned instead of being sent as a command, so the two ids cannot reach a
    // handler of the main frame. A dismissed menu matches neither test.
    const int chosen = m_pCanvas->GetPopupMenuSelectionFromUser(menu, event.GetPosition());
    if (chosen == commandids::WxId(kCopy))
        OnCopySelection();
    else if (chosen == commandids::WxId(kSetting))
        OnSetting();
}

// Runs the whole build inside this call. Since the builder pumps events, other methods of the view
// may run before Build returns, so the state they test has to be set before it.
void CDataReportView::onBuildTimer()
{
    m_bBuildStarted = true;
    CDataReportDoc* doc = GetReportDoc();
    // A report that was stopped before the timer fired is already complete and is not built; one
    // being built is not entered a second time.
    if (!doc || doc->IsComplete() || doc->IsBuilding())
        return;
    TileBesideTrace();
    CDataReportBuilder builder(*doc);
    if (CTraceViewerPane* pane = GetSourcePane())
        builder.SetTrace(DataReportTraceOf(*pane, doc->GetDisplaySettings()));
    builder.SetBusyCalls(host().beginBusy, host().endBusy);
    // The canvas is watched by a weak reference because events handled during the build can affect
    // its window. The callback and the last refresh below touch it only if it still exists.
    wxWeakRef<wxWindow> canvas(m_pCanvas);
    builder.SetLinesAdded([this, canvas] {
        if (canvas) {
            updateBars();
            canvas->Refresh(false);
        }
    });
    const BYTE levels =
        doc->GetDisplaySettings() ? static_cast<BYTE>(doc->GetDisplaySettings()->m_nVisibleLevels & 0xFF) : 15;
    // The report's window keeps working while the builder pumps: its bar's
    // Stop Report, its scrolling and its drawing.
    wxWindow* frame = GetFrame();
    // Registered around the build so that the pump serves this frame, and removed once the build
    // has returned.
    if (frame)
        platform::wx::AddProgressWindow(frame);
    wxBeginBusyCursor();
    doc->SetComplete(FALSE);
    m_bBuilding = true;
    const BOOL built = builder.Build(TRUE, levels);
    m_bBuilding = false;
    wxEndBusyCursor();
    if (frame)
        platform::wx::RemoveProgressWindow(frame);
    // Build gives FALSE for a stopped report too, but OnStopReport or the frame's onClose has
    // marked that one complete already.
    if (built)
        doc->SetComplete(TRUE);
    m_bBuildDone = true;
    if (canvas) {
        updateBars();
        canvas->Refresh(false);
    }
}

// Places the report and its trace one above the other. Nothing is changed when the main window is
// not a tabbed MDI frame or when either of the two has no page in it.
void CDataReportView::TileBesideTrace()
{
    CTraceViewerPane* pane = GetSourcePane();
    auto* parent = wxDynamicCast(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxAuiMDIParentFrame);
    if (!pane || !parent)
        return;
    wxAuiMDIClientWindow* tabs = parent->GetClientWindow();
    wxWindow* trace = pane;
    // The pane lies somewhere inside its MDI child; the climb ends at that child, or at null if
    // there is none.
    while (trace && !wxDynamicCast(trace, wxAuiMDIChildFrame))
        trace = trace->GetParent();
    wxWindow* report = GetFrame();
    if (!tabs || !trace || !report || tabs->GetPageIndex(trace) == wxNOT_FOUND ||
        tabs->GetPageIndex(report) == wxNOT_FOUND)
        return;
    // The trace and its report one above the other: the report's window is
    // split off the tabs, and the tabs left show the trace, whatever window
    // was in front of it (a click on a byte moves a cursor in the trace the
    // user must see). The report stays the active window.
    tabs->SetSelection(static_cast<size_t>(tabs->GetPageIndex(report)));
    // Tile splits off the page selected at that moment, which is why the report is selected just
    // before it. The page indices are asked for again afterwards instead of being kept across the
    // split.
    parent->Tile(wxHORIZONTAL);
    tabs->SetSelection(static_cast<size_t>(tabs->GetPageIndex(trace)));
    tabs->SetSelection(static_cast<size_t>(tabs->GetPageIndex(report)));
}

// --- commands --------------------------------------------------------------------------------

void CDataReportView::OnStopReport()
{
    CDataReportDoc* doc = GetReportDoc();
    if (!doc || doc->IsComplete())
        return;
    doc->RequestStop();
    doc->SetComplete(TRUE);
    if (host().endBusy)
        host().endBusy();
}

void CDataReportView::OnSetting()
{
    {
        // The dialog sits in a scope of its own and is gone before the settings it edits are
        // applied.
        CDataReportSettingDlg dialog(host().settings, GetFrame());
        dialog.ShowModal();
    }
    ApplySettings();
}

// Makes the match the selection, which highlights it and lets Copy Selection take it, and brings
// its first line into view.
void CDataReportView::showMatch()
{
    m_selection = m_search.GetMatch();
    Scroll(EScroll::Jump, true, m_selection.startLine);
}

void CDataReportView::OnSearch()
{
    CDataReportDoc* doc = GetReportDoc();
    if (!doc)
        return;
    // With fewer than two lines there is nothing to search, so the user is told before the dialog
    // opens.
    if (doc->GetLineCount() < 2) {
        AfxMessageBox(kNothingToSearch, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The dialog's entry types, indexed by the search's format. The way back below takes 4 as
    // binary, 7 as ASCII and any other value as hexadecimal, so a change here needs the same
    // change there.
    static constexpr int kEntryTypes[] = {2, 4, 7};
    CString pattern;
    int format = m_search.GetFormat();
    {
        CSearchDataPatternDlg dialog(GetFrame());
        dialog.SetEntryType(kEntryTypes[std::clamp(format, 0, 2)]);
        // Offers the last pattern again, in the form the dialog keeps for the entry type chosen.
        dialog.m_strHexPattern = datapattern::PatternHex(kEntryTypes[std::clamp(format, 0, 2)],
                                                         m_search.GetPattern(), CString());
        if (dialog.ShowModal() != wxID_OK)
            return;
        const int type = dialog.GetEntryType();
        format = type == 4 ? SearchBinary : type == 7 ? SearchAscii : SearchHex;
        pattern = CString(static_cast<const char*>(dialog.GetEdit().GetValue().utf8_str()));
    }
    // Results other than Found and NotFound bring no message here.
    const auto result = m_search.Search(*doc, pattern, format);
    if (result == CDataReportSearch::Found)
        showMatch();
    else if (result == CDataReportSearch::NotFound)
        AfxMessageBox(kMatchNotFound, MB_OK | MB_ICONINFORMATION);
}

void CDataReportView::OnSearchNext()
{
    CDataReportDoc* doc = GetReportDoc();
    // The old highlight goes before the search, so that none is left when there is no further
    // match. The search goes on from its own state in m_search, not from the selection.
    m_selection = {};
    if (m_pCanvas)
        m_pCanvas->Refresh(false);
    if (!doc || !m_search.IsNextEnabled())
        return;
    const auto result = m_search.Next(*doc);
    if (result == CDataReportSearch::Found)
        showMatch();
    else if (result == CDataReportSearch::NotFound)
        AfxMessageBox(kMatchNotFound, MB_OK | MB_ICONINFORMATION);
}

void CDataReportView::OnSearchPrevious()
{
    CDataReportDoc* doc = GetReportDoc();
    // As in OnSearchNext, clearing the highlight does not lose the place, which m_search keeps.
    m_selection = {};
    if (m_pCanvas)
        m_pCanvas->Refresh(false);
    if (!doc || !m_search.IsPreviousEnabled())
        return;
    const auto result = m_search.Previous(*doc);
    if (result == CDataReportSearch::Found)
        showMatch();
    else if (result == CDataReportSearch::NotFound)
        AfxMessageBox(kMatchNotFound, MB_OK | MB_ICONINFORMATION);
}

void CDataReportView::OnCopySelection()
{
    CDataReportDoc* doc = GetReportDoc();
    platform::IClipboard& clipboard = platform::GetClipboard();
    // Cleared before the test below, so copying without a selection leaves the clipboard empty.
    clipboard.Clear();
    if (!doc || !m_selection.Exists())
        return;
    platform::ClipboardContent content;
    content.text = CopyText(*doc, m_selection);
    clipboard.SetContent(content);
}

// Writes the whole report, not the selection, to a file the user names; cancelling writes nothing.
void CDataReportView::exportTo(bool text)
{
    CDataReportDoc* doc = GetReportDoc();
    if (!doc)
        return;
    CMorvenalFileDialog dialog(FALSE, text ? "txt" : "bin", "New", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                               text ? "Text File (*.txt)|*.txt||" : "Binary File (*.bin)|*.bin||", GetFrame());
    dialog.SetTitle(text ? "Save As Text" : "Save As Binary");
    if (dialog.DoModal() != IDOK)
        return;
    if (!WriteExport(*doc, dialog.GetPathName().c_str(), text))
        AfxMessageBox(kCannotOpenExport, MB_OK | MB_ICONEXCLAMATION);
}

void CDataReportView::OnSaveAsText()
{
    exportTo(true);
}

void CDataReportView::OnSaveAsBinary()
{
    exportTo(false);
}

wxPrintout* CDataReportView::OnCreatePrintout()
{
    // The caller owns the printout and must delete it, as OnFilePrint does through a unique_ptr.
    // It refers to this view, which must outlive it.
    return new CDataReportPrintout(*this);
}

void CDataReportView::OnFilePrint()
{
    static wxPrintDialogData data;
    wxPrinter printer(&data);
    std::unique_ptr<wxPrintout> printout(OnCreatePrintout());
    printer.Print(GetFrame(), printout.get(), true);
    // The window's title is the report's again after the print dialog.
    if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(GetFrame()); child && GetDocument())
        child->SetTitle(GetDocument()->GetUserReadableName());
}

// The print and save items are in the File menu while a report is active and leave with it, so
// that other windows do not show them.
void CDataReportView::OnActivateView(bool activate, wxView*, wxView*)
{
    installFileItems(activate);
}

void CDataReportView::installFileItems(bool install)
{
    wxMenu* file = host().fileMenu ? host().fileMenu() : nullptr;
    // The test for an empty list keeps repeated activations from adding the items twice.
    if (install && m_fileItems.empty() && file) {
        // After the file commands, before the recent files.
        size_t pos = 0;
        // Counts the items before the first separator. With 4 of them the new items go in at 4, 5
        // and 6, and the separator moves to 7; without a separator they go at the end.
        for (wxMenuItem* item : file->GetMenuItems()) {
            if (item->IsSeparator())
                break;
            ++pos;
        }
        for (const SFileItem& item : kFileItems) {
            // An item the menu already has is neither added nor remembered, so it is not destroyed
            // when the report is deactivated.
            if (file->FindChildItem(menuIdOf(item.command)))
                continue;
            m_fileItems.push_back(file->Insert(pos++, menuIdOf(item.command), item.text, item.help));
        }
    } else if (!install) {
        // An item is destroyed only if the menu still lists it; the menu may have dropped it, or
        // be gone altogether, in which case the pointers are just forgotten.
        for (wxMenuItem* item : m_fileItems)
            if (file && file->GetMenuItems().IndexOf(item) != wxNOT_FOUND)
                file->Destroy(item);
        m_fileItems.clear();
    }
}

bool CDataReportView::OnClose(bool deleteWindow)
{
    // The base class may refuse, for instance when the user cancels saving; nothing has been taken
    // down by then and the view goes on as before.
    if (!wxView::OnClose(deleteWindow))
        return false;
    // A tick after this point would reach a view that is being closed; stopping the build timer
    // also keeps a report not yet begun from starting.
    m_buildTimer.Stop();
    m_downTimer.Stop();
    m_upTimer.Stop();
    installFileItems(false);
    if (host().hideReportBar)
        host().hideReportBar(GetDocument());
    // Once the frame is closed the canvas and bar go with it, and the null pointers make the
    // methods that test them return early.
    if (platform::wx::CloseViewFrame(*this, deleteWindow)) {
        m_pCanvas = nullptr;
        m_pBar = nullptr;
    }
    return true;
}

// --- the frame -------------------------------------------------------------------------------

CDataReportChildWnd::CDataReportChildWnd(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent)
    : CChildFrame(doc, view, parent, doc->GetUserReadableName())
{
    Bind(wxEVT_CLOSE_WINDOW, &CDataReportChildWnd::onClose, this);
    // Repeats the close that onClose put off while the report was still being built.
    m_closeTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Close(); });
}

CDataReportChildWnd::~CDataReportChildWnd() = default;

wxFrame* CDataReportChildWnd::Make(wxDocument* doc, wxView* view)
{
    auto* parent = wxDynamicCast(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxAuiMDIParentFrame);
    // The new frame belongs to the MDI parent; null tells CDataReportView::OnCreate to make a
    // plain frame.
    return parent ? new CDataReportChildWnd(doc, view, parent) : nullptr;
}

void CDataReportChildWnd::onClose(wxCloseEvent& event)
{
    auto* doc = dynamic_cast<CDataReportDoc*>(GetDocument());
    if (!doc) {
        event.Skip();
        return;
    }
    // A build still running stops first (and the busy state ends once);
    // the window closes once the builder has returned.
    if (doc->IsBuilding() && event.CanVeto()) {
        // Done on the first attempt only. After Stop Report, or at a repeated attempt, both flags
        // are set and the busy state has been ended, so the close is merely put off again.
        if (!doc->IsStopRequested() || !doc->IsComplete()) {
            doc->RequestStop();
            doc->SetComplete(TRUE);
            if (CDataReportView::Host().endBusy)
                CDataReportView::Host().endBusy();
        }
        // The window cannot go while the builder is on the stack and using the document. The timer
        // tries again, as often as it takes for IsBuilding to turn false.
        event.Veto();
        m_closeTimer.StartOnce(kCloseDelayMs);
        return;
    }
    // Also reached by a close that cannot be refused, where a running builder has still to be told
    // to stop.
    doc->RequestStop();
    // A finished report that was never saved is offered for saving.
    if (doc->IsComplete() && !doc->IsSaved())
        doc->Modify(true);
    // Lets the inherited close handling run, which asks about a modified document and then closes
    // the view.
    event.Skip();
}
