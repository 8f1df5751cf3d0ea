/*
 * Turns a packet's bit stream into a window of waveforms, with m_state as the one place that holds
 * scroll position, zoom and pointers. The input handlers first change m_state and then call
 * afterChange, which copies the result into the scroll bar, zoom buttons and distance label and
 * asks for a repaint. The repaint reaches DrawArea, which reads m_state again and draws from it.
 * The other status labels are refreshed separately by showStatus. Moving to another packet is a
 * round trip: a message is posted to the parent, and the picture follows when Setup is called.
 */
#include "app/render/BitViewDlg.h"

#include "app/model/ColourRef.h"
#include "app/model/DisplaySettings.h"
#include "platform/wx/Text.h"
#include "platform/wx/WindowMessage.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

using platform::wx::ToWx;

// A COLORREF holds its bytes as 0xBBGGRR, so 0xFF0000 is pure blue, not red.
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kBackground = 0xE1E1E1;
constexpr COLORREF kGrid = 0xC8C8C8;
// Vertical span, in pixels of the drawn picture, shared by the grid lines and both pointer lines.
constexpr int kAreaTop = 27;
constexpr int kAreaBottom = 140;

// The view's font at a pixel height, in the face the settings name for
// "Arial".
wxFont viewFont(const CDisplaySettings* settings, int height)
{
    LOGFONT font = settings ? settings->GetLogFont() : DefaultViewerLogFont();
    SetFaceName(font, "Arial");
    // A negative lfHeight asks for the height of the characters themselves; a positive one would
    // mean the cell height, which includes internal leading.
    font.lfHeight = -height;
    CViewerFont viewer;
    viewer.SetLogFont(font);
    return viewer.GetFont();
}

// A pointer's mark at the top of its line: a small filled triangle.
void drawPointerMark(wxDC& dc, int x, int top, const wxColour& colour)
{
    // The tip points down the pointer's line: x = 50 and top = 27 give corners (45,27), (55,27)
    // and (50,33). Only the brush is set here, so the outline takes the pen the caller has
    // selected.
    const wxPoint points[] = {{x - 5, top}, {x + 5, top}, {x, top + 6}};
    dc.SetBrush(wxBrush(colour));
    dc.DrawPolygon(3, points);
}

} // namespace

CBitViewDlg::CBitViewDlg(wxWindow* parent, CPacketBitStream* stream, const CDisplaySettings* settings)
    : wxDialog(parent, wxID_ANY, "Bit View", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxRESIZE_BORDER),
      m_state(stream), m_pSettings(settings)
{
    // The lines are changed in place inside the parent's stream, so the colour and names stay
    // there for other users of the same stream.
    if (stream) {
        for (auto* line : {&stream->GetFirstLine(), &stream->GetSecondLine()})
            line->m_crColour = kBlue;
        stream->GetFirstLine().m_strName = "D+";
        stream->GetSecondLine().m_strName = "D-";
    }
    // Has to come before Setup, which goes through afterChange and showStatus and uses the
    // controls created here.
    build();
    // The dialog lives as long as its pane: a close asks the pane to hide
    // it. Escape closes it as a dialog's Escape does.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        // A close that cannot be refused is left to the default handling; vetoing it is not
        // allowed.
        if (!e.CanVeto()) {
            e.Skip();
            return;
        }
        e.Veto();
        if (GetParent())
            platform::wx::PostWindowMessage(GetParent(), WM_BITVIEW_CLOSE, 0, 0, this);
        else
            Hide();
    });
    // The hook sees the key before the focused child does. Close() raises the close event bound
    // above, so Escape takes the same route as the close box; other keys, and Escape with a
    // modifier, pass on.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE && !e.HasAnyModifiers())
            Close();
        else
            e.Skip();
    });
    Setup();
}

void CBitViewDlg::build()
{
    auto label = [this](int id, const char* text) {
        auto* l = new wxStaticText(this, id, text);
        l->SetForegroundColour(ToWxColour(kBlue));
        return l;
    };
    auto button = [this](int id, const char* text, const char* tip) {
        auto* b = new wxButton(this, id, text, wxDefaultPosition, wxSize(32, -1), wxBU_EXACTFIT);
        b->SetToolTip(tip);
        return b;
    };

    auto* status = new wxBoxSizer(wxHORIZONTAL);
    m_zoomOut = button(IDC_ZOOM_OUT, "Z+", "Zoom Out");
    m_zoomIn = button(IDC_ZOOM_IN, "Z-", "Zoom In");
    status->Add(m_zoomOut, 0, wxRIGHT, 2);
    status->Add(m_zoomIn, 0, wxRIGHT, 2);
    status->Add(button(IDC_TO_X, "X", "Scroll To X Pointer Page"), 0, wxRIGHT, 2);
    status->Add(button(IDC_TO_Y, "Y", "Scroll To Y Pointer Page"), 0, wxRIGHT, 8);
    // Created empty: afterChange fills the distance, showStatus the other five.
    m_distance = label(IDC_DISTANCE, "");
    m_bit = label(IDC_BIT, "");
    m_byte = label(IDC_BYTE, "");
    m_field = label(IDC_FIELD, "");
    m_value = label(IDC_VALUE, "");
    m_sample = label(IDC_SAMPLE, "");
    for (wxStaticText* l : {m_distance, m_bit, m_byte, m_field, m_value, m_sample})
        status->Add(l, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);

    // The line names sit beside their waveforms.
    auto* names = new wxBoxSizer(wxVERTICAL);
    names->AddSpacer(55 - 4);
    for (auto [id, text] : {std::pair{int(IDC_LINE_PLUS), "D+"}, std::pair{int(IDC_LINE_MINUS), "D-"}}) {
        wxStaticText* l = label(id, text);
        l->SetFont(viewFont(m_pSettings, 20).Bold());
        names->Add(l, 0, wxBOTTOM, 16);
    }
    m_area = new wxPanel(this, IDC_AREA, wxDefaultPosition, wxSize(640, 146), wxBORDER_SUNKEN);
    // wxAutoBufferedPaintDC requires this style; it also stops the background being erased before
    // each paint, which would flicker.
    m_area->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_area->Bind(wxEVT_PAINT, &CBitViewDlg::onPaint, this);
    m_area->Bind(wxEVT_LEFT_DOWN, &CBitViewDlg::onMouse, this);
    m_area->Bind(wxEVT_RIGHT_DOWN, &CBitViewDlg::onMouse, this);
    // A new width changes how many bits fit, so the state must be told before the next paint.
    m_area->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        afterChange();
        e.Skip();
    });
    auto* picture = new wxBoxSizer(wxHORIZONTAL);
    picture->Add(names, 0, wxRIGHT, 4);
    picture->Add(m_area, 1, wxEXPAND);

    auto* scrollRow = new wxBoxSizer(wxHORIZONTAL);
    scrollRow->Add(button(IDC_PREVIOUS, "P", "Previous Packet"));
    m_scroll = new wxScrollBar(this, IDC_SCROLL);
    scrollRow->Add(m_scroll, 1, wxALIGN_CENTER_VERTICAL);
    scrollRow->Add(button(IDC_NEXT, "N", "Next Packet"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(status, 0, wxEXPAND | wxALL, 4);
    top->Add(picture, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);
    top->Add(scrollRow, 0, wxEXPAND | wxALL, 4);
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        platform::wx::PostWindowMessage(GetParent(), WM_BITVIEW_NEXT_PACKET, 0, 0, this);
    }, IDC_NEXT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        platform::wx::PostWindowMessage(GetParent(), WM_BITVIEW_PREVIOUS_PACKET, 0, 0, this);
    }, IDC_PREVIOUS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_state.ZoomOut();
        afterChange();
    }, IDC_ZOOM_OUT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_state.ZoomIn();
        afterChange();
    }, IDC_ZOOM_IN);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_state.CentreOnX())
            afterChange();
    }, IDC_TO_X);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_state.CentreOnY())
            afterChange();
    }, IDC_TO_Y);
    // Tracking and releasing the thumb share the handler with the line, page and end moves, so the
    // picture follows the thumb while it is dragged.
    m_scroll->Bind(wxEVT_SCROLL_LINEUP, &CBitViewDlg::onScroll, this);
    m_scroll->Bind(wxEVT_SCROLL_LINEDOWN, &CBitViewDlg::onScroll, this);
    m_scroll->Bind(wxEVT_SCROLL_PAGEUP, &CBitViewDlg::onScroll, this);
    m_scroll->Bind(wxEVT_SCROLL_PAGEDOWN, &CBitViewDlg::onScroll, this);
    m_scroll->Bind(wxEVT_SCROLL_THUMBTRACK, &CBitViewDlg::onScroll, this);
    m_scroll->Bind(wxEVT_SCROLL_THUMBRELEASE, &CBitViewDlg::onScroll, this);
    m_scroll->Bind(wxEVT_SCROLL_TOP, &CBitViewDlg::onScroll, this);
    m_scroll->Bind(wxEVT_SCROLL_BOTTOM, &CBitViewDlg::onScroll, this);
}

// Without a stream the state is left alone and the labels stay empty.
void CBitViewDlg::Setup()
{
    if (!m_state.GetStream())
        return;
    m_state.Setup();
    afterChange();
    showStatus();
}

void CBitViewDlg::afterChange()
{
    m_state.SetAreaWidth(m_area->GetClientSize().GetWidth());
    // The largest position a scroll bar reaches is its range minus its thumb size. With a thumb of
    // 1, a range end of 40 needs a range of 41 for position 40 to be reachable.
    m_scroll->SetScrollbar(m_state.GetPosition(), 1, m_state.GetRangeEnd() + 1, 10);
    m_zoomOut->Enable(m_state.CanZoomOut());
    m_zoomIn->Enable(m_state.CanZoomIn());
    // Kept here and not in showStatus because moving either pointer changes the distance, and a
    // right click calls only this method.
    m_distance->SetLabel(ToWx(m_state.GetDistanceText()));
    m_area->Refresh();
}

void CBitViewDlg::showStatus()
{
    m_bit->SetLabel(ToWx(m_state.GetBitText()));
    m_byte->SetLabel(ToWx(m_state.GetByteText()));
    m_field->SetLabel(ToWx(m_state.GetFieldText()));
    m_value->SetLabel(ToWx(m_state.GetValueText()));
    m_sample->SetLabel(ToWx(m_state.GetSampleText()));
    // The new texts may differ in width, so the row is laid out again.
    Layout();
}

void CBitViewDlg::onScroll(wxScrollEvent& event)
{
    // Thumb is the default and covers both tracking and release. The wx event types are not
    // compile-time constants, hence the chain of ifs instead of a switch.
    CBitViewState::ScrollRequest request = CBitViewState::Thumb;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLL_LINEUP)
        request = CBitViewState::LineLeft;
    else if (type == wxEVT_SCROLL_LINEDOWN)
        request = CBitViewState::LineRight;
    else if (type == wxEVT_SCROLL_PAGEUP)
        request = CBitViewState::PageLeft;
    else if (type == wxEVT_SCROLL_PAGEDOWN)
        request = CBitViewState::PageRight;
    else if (type == wxEVT_SCROLL_TOP)
        request = CBitViewState::Top;
    else if (type == wxEVT_SCROLL_BOTTOM)
        request = CBitViewState::Bottom;
    if (m_state.Scroll(request, event.GetPosition()))
        afterChange();
}

void CBitViewDlg::onMouse(wxMouseEvent& event)
{
    if (event.LeftDown())
        m_state.SetXPointerAt(event.GetX());
    else
        m_state.SetYPointerAt(event.GetX());
    // Both pointers need a redraw, but the bit, byte, field, value and sample texts follow the X
    // pointer alone.
    afterChange();
    if (event.LeftDown())
        showStatus();
}

void CBitViewDlg::onPaint(wxPaintEvent&)
{
    // Created before the early return because a paint handler must always make its paint DC, or
    // the area may stay marked as needing a paint.
    wxAutoBufferedPaintDC dc(m_area);
    dc.SetBackground(wxBrush(ToWxColour(kBackground)));
    dc.Clear();
    const wxSize size = m_area->GetClientSize();
    // One pixel is left free on each side, so a 300 by 146 area gives a 298 by 144 picture; at 2
    // or less no valid bitmap could be made.
    if (size.GetWidth() <= 2 || size.GetHeight() <= 2)
        return;
    // Composed off screen and copied inside the area's frame.
    wxBitmap picture(size.GetWidth() - 2, size.GetHeight() - 2);
    {
        // The inner scope ends the memory DC, which releases the bitmap before it is drawn to the
        // screen.
        wxMemoryDC memory(picture);
        DrawArea(memory, picture.GetSize());
    }
    dc.DrawBitmap(picture, 1, 1);
}

void CBitViewDlg::DrawArea(wxDC& dc, const wxSize& size)
{
    CPacketBitStream* stream = m_state.GetStream();
    const wxFont font = viewFont(m_pSettings, 11);
    dc.SetFont(font);
    dc.SetBackground(wxBrush(ToWxColour(kBackground)));
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    if (!stream || !stream->IsValid()) {
        dc.SetFont(viewFont(m_pSettings, 21));
        dc.SetTextForeground(*wxBLACK);
        dc.DrawLabel("This is a header field. These fields do not include any data to display.",
                     wxRect(wxPoint(0, 0), size), wxALIGN_CENTER);
        return;
    }
    wxCoord cx = 0;
    wxCoord cy = 0;
    // Measured with the 11-pixel font selected above and stored in the stream before the ruler and
    // traces are built on it.
    dc.GetTextExtent("D", &cx, &cy);
    stream->m_nCharWidth = cx;
    stream->m_nCharHeight = cy;

    CBitFieldRuler ruler(*stream);
    CSignalTrace first(*stream, stream->GetFirstLine());
    CSignalTrace second(*stream, stream->GetSecondLine());
    m_state.ConfigurePainters(ruler, first, second);
    ruler.Draw(dc);

    const int w = m_state.GetBitWidth();
    const int shown = m_state.GetPosition();
    dc.SetPen(wxPen(ToWxColour(kGrid), 1, wxPENSTYLE_DOT));
    // The grid stops at the ruler's last bit or the packet's end, whichever comes first. With
    // shown = 20, m_nLast = 60, 50 bits and w = 10, i runs from 0 to 30 and the last line is at x
    // = 301; the <= adds the closing edge. A negative result draws nothing.
    const int lastGrid = std::min(ruler.m_nLast, m_state.GetBitCount()) - shown;
    for (int i = 0; i <= lastGrid; ++i)
        dc.DrawLine(w * i + 1, kAreaTop, w * i + 1, kAreaBottom);

    // Drawn after the grid so that the waveforms lie over the dotted lines.
    first.Draw(dc);
    second.Draw(dc);

    dc.SetPen(*wxBLACK_PEN);
    const int y = m_state.GetYPointer();
    const int x = m_state.GetXPointer();
    if (m_state.IsShown(y)) {
        // Bit 25 with 20 as the first shown bit and 10 pixels a bit lands at (25 - 20) * 10 + 1 =
        // 51, exactly on that bit's grid line.
        const int px = (y - shown) * w + 1;
        dc.DrawLine(px, kAreaTop, px, kAreaBottom);
        drawPointerMark(dc, px, kAreaTop, *wxRED);
    }
    if (m_state.IsShown(x)) {
        // When both pointers share a bit, the green mark starts at 32 instead of 27. It is drawn
        // last, so without the shift it would cover the red one completely.
        const int top = x == y ? kAreaTop + 5 : kAreaTop;
        const int px = (x - shown) * w + 1;
        dc.DrawLine(px, top, px, kAreaBottom);
        drawPointerMark(dc, px, top, *wxGREEN);
    }
}
