/*
 * Shows the progress of a long operation in a small dialog and lets the user cancel it. The
 * progress object and its window live separately: the object holds the window by weak reference,
 * and the two share the cancel flag through a shared pointer, so either may go first. Position and
 * text calls update the base class's state, then the window if it still exists, then yield so that
 * it can paint. Those yields are limited to one in 100 ms, except for the first one, made when the
 * window opens. After Close the position and text calls do nothing.
 */
#include "app/shell/ProgressDlg.h"

#include "platform/wx/Progress.h"
#include "platform/wx/Text.h"

#include <chrono>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

long long nowMs()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed, so the differences taken in
    // repaint stay meaningful.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The bar frame: white, filled from the left in dark blue up to the
// position's share of its width.
class CProgressBar : public wxWindow
{
public:
    explicit CProgressBar(wxWindow* parent, const wxSize& size)
        : wxWindow(parent, CProgressDlg::kBarId, wxDefaultPosition, size, wxBORDER_SUNKEN)
    {
        // With this style the system does not erase the background first. OnPaint covers the whole
        // client area itself, which avoids flicker.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &CProgressBar::OnPaint, this);
    }

    void SetFill(UINT position, UINT maximum)
    {
        // An unchanged pair causes no redraw, so a caller may repeat a position at little cost.
        if (position == m_position && maximum == m_maximum)
            return;
        m_position = position;
        m_maximum = maximum;
        Refresh(false);
    }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        const wxSize size = GetClientSize();
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(0, 0, size.x, size.y);
        // The white ground is already drawn, so an empty bar ends here. This also keeps a maximum
        // of 0 out of the division below.
        if (m_maximum == 0 || m_position == 0)
            return;
        // The product is taken in 64 bits, because 300 pixels times position 20,000,000 is
        // 6,000,000,000, more than 32 bits hold. A bar 200 pixels wide at position 50 of 200 is
        // filled for 50 pixels. SetPos wraps the position first, which keeps the fill within the
        // frame.
        const int width = static_cast<int>(static_cast<unsigned long long>(size.x) * m_position / m_maximum);
        dc.SetBrush(wxBrush(wxColour(CProgressDlg::kBarRed, CProgressDlg::kBarGreen, CProgressDlg::kBarBlue)));
        dc.DrawRectangle(0, 0, width, size.y);
    }

    UINT m_position = 0;
    UINT m_maximum = 1;
};

} // namespace

// The window: no title bar; the message line above the bar, Cancel beside
// it.
class CProgressDlg::CWindow : public wxDialog
{
public:
    // A caption in the options gives the dialog a title bar and a close box; without one it has
    // only a raised border. The cancel flag is shared and not referenced, because the window may
    // be deleted after the progress object is gone.
    CWindow(wxWindow* parent, const platform::ProgressOptions& options, std::shared_ptr<bool> cancelled)
        : wxDialog(parent, CProgressDlg::kDialogId, platform::wx::ToWx(options.caption), wxDefaultPosition,
                   wxDefaultSize,
                   options.caption.empty() ? wxBORDER_RAISED : wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU,
                   CProgressDlg::kWindowName),
          m_cancelAllowed(options.cancelAllowed), m_cancelled(std::move(cancelled))
    {
        // The size is in dialog units, so it follows the dialog's font. The message line and the
        // bar each ask for three quarters of the resulting width.
        const wxSize area = ConvertDialogToPixels(wxSize(280, 49));
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* column = new wxBoxSizer(wxVERTICAL);
        m_text = new wxStaticText(this, CProgressDlg::kTextId, platform::wx::ToWx(options.text), wxDefaultPosition,
                                  wxSize(area.x * 3 / 4, -1), wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
        column->Add(m_text, 0, wxEXPAND | wxBOTTOM, 8);
        m_bar = new CProgressBar(this, wxSize(area.x * 3 / 4, 16));
        column->Add(m_bar, 0, wxEXPAND);
        row->Add(column, 1, wxALIGN_CENTER_VERTICAL | wxALL, 12);
        auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
        row->Add(cancel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
        // Without a maximum the message line takes the bar's place; without
        // Cancel there is no button.
        m_bar->Show(options.maximum != 0);
        cancel->Show(options.cancelAllowed);
        // Without Cancel, Escape must do nothing either, hence wxID_NONE.
        SetEscapeId(options.cancelAllowed ? wxID_CANCEL : wxID_NONE);
        SetSizer(row);
        SetMinSize(wxSize(area.x, area.y));
        Fit();
        Centre();

        Bind(wxEVT_BUTTON, &CWindow::OnCancel, this, wxID_CANCEL);
        // This handler does not skip the event, so wxDialog's own close handling, which would act
        // as a press of Cancel, does not run.
        Bind(wxEVT_CLOSE_WINDOW, &CWindow::OnClose, this);
        platform::wx::AddProgressWindow(this);
    }

    ~CWindow() override { platform::wx::RemoveProgressWindow(this); }

    void SetMessage(const wxString& text) { m_text->SetLabel(text); }
    void SetFill(UINT position, UINT maximum) { m_bar->SetFill(position, maximum); }

private:
    // The Cancel button or Escape.
    void OnCancel(wxCommandEvent&)
    {
        if (!m_cancelAllowed)
            return;
        *m_cancelled = true;
        SetMessage(platform::kProgressCancelledText);
        Destroy();
    }

    // The close box: closes without cancelling where cancelling is allowed,
    // else does nothing.
    void OnClose(wxCloseEvent& event)
    {
        // A close that cannot be vetoed goes through even where cancelling is not allowed.
        if (!m_cancelAllowed && event.CanVeto()) {
            event.Veto();
            return;
        }
        Destroy();
    }

    bool m_cancelAllowed;
    std::shared_ptr<bool> m_cancelled;
    wxStaticText* m_text = nullptr;
    CProgressBar* m_bar = nullptr;
};

CProgressDlg::CProgressDlg(UINT maximum, BOOL cancelAllowed)
    : CProgressDlg(platform::ProgressOptions(std::string(), maximum, cancelAllowed != FALSE))
{
}

CProgressDlg::CProgressDlg(const platform::ProgressOptions& options)
    : InvisibleProgress(options), m_bCancelAllowed(options.cancelAllowed ? TRUE : FALSE)
{
    // The main frame keeps it in front; it belongs to no other window.
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    // A hidden main frame is not used as the parent, since a dialog owned by a hidden window may
    // not show properly.
    auto* window = new CWindow(top && top->IsShown() ? top : nullptr, options, m_cancelled);
    m_window = window;
    window->Show();
    window->Raise();
    repaint(true);
}

CProgressDlg::~CProgressDlg()
{
    // Inside a destructor the call reaches this class's own Close, which returns at once if the
    // caller has closed already.
    Close();
}

wxDialog* CProgressDlg::GetWindow() const
{
    return m_window.get();
}

void CProgressDlg::SetPos(UINT pos)
{
    // Once closed, the position stays as it was.
    if (m_closed)
        return;
    if (m_maximum == 0)
        m_maximum = 1;
    m_pos = platform::WrapProgressPos(pos, m_maximum);
    if (auto* window = static_cast<CWindow*>(m_window.get())) {
        window->SetFill(m_pos, m_maximum);
        repaint(false);
    }
}

void CProgressDlg::StepIt()
{
    // Stepping goes through SetPos and so wraps: with a maximum of 3, the step after position 3
    // gives 0 and an empty bar.
    SetPos(m_pos + 1);
}

void CProgressDlg::SetRange(UINT maximum)
{
    InvisibleProgress::SetRange(maximum);
}

void CProgressDlg::SetText(const char* text)
{
    if (m_closed)
        return;
    InvisibleProgress::SetText(text);
    if (auto* window = static_cast<CWindow*>(m_window.get())) {
        window->SetMessage(platform::wx::ToWx(m_text));
        repaint(false);
    }
}

void CProgressDlg::Close()
{
    if (m_closed)
        return;
    if (wxDialog* window = m_window.get()) {
        // Destroy on a top-level window defers the deletion, so the reference is cleared by hand
        // and GetWindow returns null at once.
        window->Destroy();
        m_window = nullptr;
    }
    InvisibleProgress::Close();
}

// Lets the window paint now and then: the operation may not pump at all.
void CProgressDlg::repaint(bool now)
{
    const long long t = nowMs();
    // With calls at 0, 40, 90 and 110 ms after a paint at 0, only the one at 110 ms yields again.
    // Skipped changes are not lost: the window is already marked for redraw and shows its latest
    // state at the next paint.
    if (!now && t - m_lastPaint < 100)
        return;
    // The time is noted before yielding, so a progress call made during the yield is held back by
    // the limit.
    m_lastPaint = t;
    platform::wx::YieldForPainting();
}

std::unique_ptr<platform::IProgress> CProgressDlg::Open(const platform::ProgressOptions& options)
{
    return std::make_unique<CProgressDlg>(options);
}
