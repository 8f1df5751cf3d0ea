#include "common/NoteDlg.h"

#include "common/ResourceImages.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <ctime>
#include <wx/dcbuffer.h>
#include <wx/docview.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace framlet {

namespace {

const ImageResourceEntry kNoteImages[] = {
    {IDI_NOTE_CLOSE, "note-close.png"},
    {IDI_NOTE_PIN, "note-pin.png"},
};
const ImageResourceRegistrar kNoteImagesRegistrar(kNoteImages);

// Geometry of the note, in pixels of its client area.
constexpr int kStripTop = 2;
constexpr int kStripLeft = 20;
constexpr int kStripHeight = 11;
constexpr int kEditTop = 18;
constexpr int kFooter = 35;   // client height not taken by the text field
constexpr int kStampLine = 15; // the stamp's line, up from the bottom
constexpr int kCloseWidth = 15;
constexpr int kGrip = 12;

// "\r\n" line ends made "\n".
std::string withoutCarriageReturns(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

// "\n" line ends made "\r\n".
std::string withCarriageReturns(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

} // namespace

CString FormatNoteTimeStamp(const CTime& time)
{
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    std::tm tm{};
    if (!time.GetLocalTm(tm) || tm.tm_mon < 0 || tm.tm_mon > 11)
        return CString();
    return FormatString("%s %02d %d, %02d:%02d:%02d", kMonths[tm.tm_mon], tm.tm_mday, tm.tm_year + 1900, tm.tm_hour,
                        tm.tm_min, tm.tm_sec);
}

NoteHit NoteHitTest(CPoint point, CSize client)
{
    if (point.y >= 3 && point.y <= 14 && point.x >= client.cx - kCloseWidth && point.x < client.cx)
        return NoteHit::Close;
    if (point.y < 17 && point.x >= 18)
        return NoteHit::Move;
    if (point.x >= client.cx - kGrip && point.y >= client.cy - kGrip)
        return NoteHit::Size;
    return NoteHit::None;
}

bool StoreNoteText(const CString& edited, CString& text, CString& timeStamp, const CString& now)
{
    if (withoutCarriageReturns(edited.str()) == withoutCarriageReturns(text.str()))
        return false;
    text = CString(withCarriageReturns(edited.str()));
    timeStamp = now;
    return true;
}

namespace {

// The note's own colours, the same on every theme: dark ink on light
// yellow paper. The theme's tool-tip colours are no choice: many themes
// (the default GTK one among them) have near-black tool tips.
const wxColour kPaper(255, 250, 200);
const wxColour kInk(0, 0, 0);
const wxColour kRule(110, 110, 110);  // the stamp's line and the size grip

COLORREF colourRef(const wxColour& c)
{
    return RGB(c.Red(), c.Green(), c.Blue());
}

} // namespace

} // namespace framlet

CNoteDlg::CNoteDlg(wxWindow* parent, CString* text, CString* timeStamp, wxDocument* document)
    : m_pText(text), m_pTimeStamp(timeStamp), m_pDocument(document)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // A frame that can be resized, without a caption of its own.
    wxDialog::Create(parent, IDD, wxString(), wxDefaultPosition, wxDefaultSize, wxRESIZE_BORDER);
    SetClientSize(ConvertDialogToPixels(wxSize(375, 217)));
    SetMinClientSize(wxSize(120, 80));

    if (m_pTimeStamp->IsEmpty())
        *m_pTimeStamp = framlet::FormatNoteTimeStamp(CTime::GetCurrentTime());

    m_edit = new CMorvenalEdit(this, IDC_NOTE_EDIT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxBORDER_NONE);
    m_edit->Initialize(7, -1);
    m_edit->ChangeValue(platform::wx::ToWxMessage(*m_pText));
    m_edit->SetTextColor(framlet::colourRef(framlet::kInk));
    m_edit->SetBkgndColor(framlet::colourRef(framlet::kPaper));
    CallAfter([this] {
        m_edit->SetFocus();
        m_edit->SetInsertionPointEnd();
    });

    Bind(wxEVT_SIZE, &CNoteDlg::OnSize, this);
    Bind(wxEVT_PAINT, &CNoteDlg::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CNoteDlg::OnLeftDown, this);
    LayOut();
    Centre();
}

CNoteDlg::~CNoteDlg()
{
    // A note closed without ending its modal run keeps its edits too.
    StoreNote();
}

void CNoteDlg::LayOut()
{
    const wxSize client = GetClientSize();
    m_edit->SetSize(0, framlet::kEditTop, client.x, std::max(0, client.y - framlet::kFooter));
}

void CNoteDlg::EndModal(int code)
{
    StoreNote();
    wxDialog::EndModal(code);
}

void CNoteDlg::StoreNote()
{
    if (m_stored)
        return;
    m_stored = true;
    const CString edited(platform::wx::FromWx(m_edit->GetValue()));
    const CString now = framlet::FormatNoteTimeStamp(CTime::GetCurrentTime());
    if (framlet::StoreNoteText(edited, *m_pText, *m_pTimeStamp, now) && m_pDocument)
        m_pDocument->Modify(true);
}

void CNoteDlg::OnSize(wxSizeEvent&)
{
    // The note places its field itself (a window's only child would
    // otherwise be stretched over the whole note).
    LayOut();
    Refresh();
}

void CNoteDlg::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const int w = size.x;
    const int h = size.y;

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(framlet::kPaper));
    dc.DrawRectangle(0, 0, w, h);
    dc.SetBrush(wxBrush(wxColour(0, 0, 100)));
    dc.DrawRectangle(framlet::kStripLeft, framlet::kStripTop, std::max(0, w - 2 * framlet::kStripLeft),
                     framlet::kStripHeight);

    const wxPen line(framlet::kRule, 1);
    dc.SetPen(line);
    const wxBitmap close = framlet::LoadBitmapResource(framlet::IDI_NOTE_CLOSE);
    if (close.IsOk()) {
        dc.DrawBitmap(close, w - framlet::kCloseWidth, framlet::kStripTop, true);
    } else {
        // Without its icon the close mark is a plain cross.
        dc.DrawLine(w - 12, 4, w - 3, 13);
        dc.DrawLine(w - 12, 12, w - 3, 3);
    }
    const wxBitmap pin = framlet::LoadBitmapResource(framlet::IDI_NOTE_PIN);
    if (pin.IsOk())
        dc.DrawBitmap(pin, 0, framlet::kStripTop, true);

    dc.DrawLine(5, h - framlet::kStampLine, w - 5, h - framlet::kStampLine);
    // The size grip.
    dc.DrawLine(w, h - 8, w - 11, h);
    dc.DrawLine(w, h - 5, w - 8, h);
    dc.DrawLine(w, h - 3, w - 4, h);

    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(GetFont());
    dc.SetTextForeground(framlet::kInk);
    dc.DrawText(platform::wx::ToWx(*m_pTimeStamp), 0, h - framlet::kStampLine);
    m_edit->Refresh();
}

void CNoteDlg::OnLeftDown(wxMouseEvent& event)
{
    const wxSize size = GetClientSize();
    const framlet::NoteHit hit =
        framlet::NoteHitTest(CPoint(event.GetX(), event.GetY()), CSize(size.x, size.y));
    switch (hit) {
    case framlet::NoteHit::Close:
        if (IsModal())
            EndModal(wxID_CANCEL);
        else
            Close();
        return;
    case framlet::NoteHit::Move:
    case framlet::NoteHit::Size: {
#ifdef __WXGTK__
        // The window manager moves or resizes the note as it does a
        // decorated window.
        const wxPoint screen = ClientToScreen(event.GetPosition());
        GtkWindow* window = GTK_WINDOW(GetHandle());
        if (hit == framlet::NoteHit::Move)
            gtk_window_begin_move_drag(window, 1, screen.x, screen.y, gtk_get_current_event_time());
        else
            gtk_window_begin_resize_drag(window, GDK_WINDOW_EDGE_SOUTH_EAST, 1, screen.x, screen.y,
                                         gtk_get_current_event_time());
        return;
#else
        break;
#endif
    }
    case framlet::NoteHit::None:
        break;
    }
    event.Skip();
}
