#include "app/controls/NotePopup.h"

#include "app/controls/NumericEdit.h"
#include "platform/wx/Text.h"

#include <array>
#include <cstdio>
#include <wx/dcclient.h>
#include <wx/docview.h>
#include <wx/settings.h>

using platform::wx::FromWx;
using platform::wx::ToWx;

namespace notepopup {

CString FormatStamp(std::time_t when)
{
    static constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",
                                                            "May",     "June",     "July",      "August",
                                                            "September", "October", "November", "December"};
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%s %02d %04d, %02d:%02d:%02d", kMonths[static_cast<size_t>(local.tm_mon) % 12],
                  local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return CString(text);
}

bool TakeOver(const CString& edited, CString& note, CString& stamp, const CString& now)
{
    if (edited == note)
        return false;
    note = edited;
    stamp = now;
    return true;
}

EClick ClassifyClick(int x, int y, int clientRight)
{
    if (y >= 3 && y <= 14 && x > clientRight - 15 && x < clientRight)
        return EClick::Close;
    if (y < 17 && x >= 18)
        return EClick::Drag;
    return EClick::None;
}

} // namespace notepopup

namespace {

// The note's paper: the system's tooltip background, unless the theme's
// tooltips are dark (the note's text is black), then the light yellow of a
// sticky note.
wxColour NotePaper()
{
    const wxColour tip = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK);
    const int luminance = (299 * tip.Red() + 587 * tip.Green() + 114 * tip.Blue()) / 1000;
    return luminance >= 128 ? tip : wxColour(255, 255, 225);
}

} // namespace

CNotePopupDlg::CNotePopupDlg(wxWindow* parent)
    : wxDialog(parent, kDialogId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxRESIZE_BORDER | wxBORDER_SIMPLE | wxWANTS_CHARS)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetSize(ConvertDialogToPixels(wxSize(375, 217)));
    m_edit = new CNumericEdit(this, kEditId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxBORDER_NONE);
    Bind(wxEVT_PAINT, &CNotePopupDlg::OnPaint, this);
    Bind(wxEVT_SIZE, &CNotePopupDlg::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CNotePopupDlg::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CNotePopupDlg::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CNotePopupDlg::OnLeftUp, this);
    Bind(wxEVT_CHAR_HOOK, &CNotePopupDlg::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &CNotePopupDlg::OnClose, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_dragging = false; });
    CentreOnParent();
}

void CNotePopupDlg::SetNote(CString* note, CString* stamp)
{
    m_pNote = note;
    m_pStamp = stamp;
}

int CNotePopupDlg::ShowModal()
{
    OnInitDialog();
    return wxDialog::ShowModal();
}

void CNotePopupDlg::OnInitDialog()
{
    m_finished = false;
    if (m_pStamp && m_pStamp->IsEmpty())
        *m_pStamp = notepopup::FormatStamp(std::time(nullptr));
    m_edit->m_nEntryType = 7;
    m_edit->SetBackgroundColour(NotePaper());
    m_edit->SetForegroundColour(*wxBLACK);
    m_edit->ChangeValue(m_pNote ? ToWx(*m_pNote) : wxString());
    Layout2();
    m_edit->SetFocus();
}

CString CNotePopupDlg::GetShownStamp() const
{
    return m_pStamp ? *m_pStamp : CString();
}

void CNotePopupDlg::Layout2()
{
    const wxSize client = GetClientSize();
    m_edit->SetSize(0, 18, client.x, std::max(0, client.y - 35));
}

// Not skipped: a top-level window's default size handling would stretch
// its only child over the caption strip and the foot.
void CNotePopupDlg::OnSize(wxSizeEvent&)
{
    Layout2();
    Refresh(false);
}

void CNotePopupDlg::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize client = GetClientSize();
    const int right = client.x;
    const int bottom = client.y;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(NotePaper()));
    dc.DrawRectangle(0, 0, right, bottom);
    // The caption strip.
    dc.SetBrush(wxBrush(wxColour(0, 0, 100)));
    dc.DrawRectangle(20, 2, std::max(0, right - 40), 11);
    // The close box and the note symbol.
    dc.SetPen(wxPen(*wxBLACK, 1));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(right - 15, 2, 12, 12);
    dc.DrawLine(right - 12, 5, right - 6, 11);
    dc.DrawLine(right - 6, 5, right - 12, 11);
    dc.SetBrush(wxBrush(wxColour(255, 235, 120)));
    dc.DrawRectangle(2, 2, 12, 12);
    dc.DrawLine(4, 6, 12, 6);
    dc.DrawLine(4, 9, 12, 9);
    // The rule above the foot and the size grip.
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT), 1));
    dc.DrawLine(5, bottom - 15, right - 5, bottom - 15);
    dc.DrawLine(right, bottom - 8, right - 11, bottom);
    dc.DrawLine(right, bottom - 5, right - 8, bottom);
    dc.DrawLine(right, bottom - 3, right - 4, bottom);
    // The time of the last change.
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_MENUTEXT));
    dc.DrawText(ToWx(GetShownStamp()), 0, bottom - 15);
}

void CNotePopupDlg::PressAt(const wxPoint& point)
{
    switch (notepopup::ClassifyClick(point.x, point.y, GetClientSize().x)) {
    case notepopup::EClick::Drag:
        m_dragging = true;
        m_dragOffset = point;
        if (!HasCapture())
            CaptureMouse();
        break;
    case notepopup::EClick::Close:
        Finish(true);
        break;
    case notepopup::EClick::None:
        break;
    }
}

void CNotePopupDlg::OnLeftDown(wxMouseEvent& event)
{
    PressAt(event.GetPosition());
    event.Skip();
}

void CNotePopupDlg::OnMotion(wxMouseEvent& event)
{
    if (m_dragging && event.LeftIsDown())
        Move(ClientToScreen(event.GetPosition()) - m_dragOffset);
    event.Skip();
}

void CNotePopupDlg::OnLeftUp(wxMouseEvent& event)
{
    if (m_dragging) {
        m_dragging = false;
        if (HasCapture())
            ReleaseMouse();
    }
    event.Skip();
}

void CNotePopupDlg::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE) {
        Cancel();
        return;
    }
    event.Skip();
}

void CNotePopupDlg::OnClose(wxCloseEvent&)
{
    Finish(true);
}

void CNotePopupDlg::Cancel()
{
    Finish(false);
}

void CNotePopupDlg::Finish(bool commit)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_dragging && HasCapture())
        ReleaseMouse();
    m_dragging = false;
    if (commit && m_pNote && m_pStamp) {
        const CString edited(FromWx(m_edit->GetValue()));
        if (notepopup::TakeOver(edited, *m_pNote, *m_pStamp, notepopup::FormatStamp(std::time(nullptr))) &&
            m_pDocument)
            m_pDocument->Modify(true);
    }
    if (IsModal())
        EndModal(commit ? wxID_OK : wxID_CANCEL);
    else
        Hide();
}
