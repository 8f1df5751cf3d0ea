/*
 * Puts up the search window once a one-shot timer runs out and records whether the user cancelled.
 * ShowDelayed clears m_bCancelled and starts the timer, OnTimer shows the window, and OnShowWindow
 * starts the animation and lets it paint. The button, Escape and the close box all end in
 * cancel(), which hides the window without destroying it, so that it can serve the next search.
 */
#include "app/controls/SearchProgressDlg.h"

#include "platform/wx/Progress.h"
#include "platform/wx/Text.h"

#include <wx/activityindicator.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

CSearchProgressDlg::CSearchProgressDlg(wxWindow* parent)
    : wxDialog(parent, kDialogId, "Search", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, kWindowName),
      m_timer(this, 0)
{
    const wxSize area = ConvertDialogToPixels(wxSize(220, 50));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_animation = new wxActivityIndicator(this, kAnimationId);
    row->Add(m_animation, 0, wxALIGN_CENTER_VERTICAL | wxALL, 12);
    m_text = new wxStaticText(this, kTextId, "Search is in progress ...");
    row->Add(m_text, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    row->Add(new wxButton(this, wxID_CANCEL, "&Cancel"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    // Escape acts as a press of the Cancel button and so reaches OnCancel.
    SetEscapeId(wxID_CANCEL);
    SetSizer(row);
    SetMinSize(area);
    Fit();
    Centre();

    Bind(wxEVT_SHOW, &CSearchProgressDlg::OnShowWindow, this);
    Bind(wxEVT_TIMER, &CSearchProgressDlg::OnTimer, this);
    Bind(wxEVT_BUTTON, &CSearchProgressDlg::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CSearchProgressDlg::OnClose, this);
    // The search pumps events while it runs; the window's own get through.
    platform::wx::AddProgressWindow(this);
}

CSearchProgressDlg::~CSearchProgressDlg()
{
    // The destructor undoes the constructor's AddProgressWindow, which was given this pointer.
    m_timer.Stop();
    platform::wx::RemoveProgressWindow(this);
}

void CSearchProgressDlg::ShowDelayed(UINT ms)
{
    m_bCancelled = FALSE;
    m_timer.StartOnce(static_cast<int>(ms));
}

void CSearchProgressDlg::Hide()
{
    m_timer.Stop();
    // The qualified name is needed: a plain Hide() would call this method again.
    wxDialog::Hide();
}

void CSearchProgressDlg::SetText(const CString& text)
{
    m_text->SetLabel(platform::wx::ToWx(text));
}

CString CSearchProgressDlg::GetText() const
{
    return platform::wx::FromWx(m_text->GetLabel());
}

void CSearchProgressDlg::OnShowWindow(wxShowEvent& event)
{
    event.Skip();
    // A show by any route ends the wait, so IsWaiting() turns false.
    m_timer.Stop();
    if (!event.IsShown()) {
        m_animation->Stop();
        return;
    }
    // The cancelled flag is left as it is: a window manager may report a
    // show more than once, the last one after the user's Cancel. A new wait
    // (ShowDelayed) clears it.
    if (m_bCancelled)
        return;
    m_animation->Start();
    // Painted before the search goes on.
    platform::wx::YieldForPainting();
}

void CSearchProgressDlg::OnTimer(wxTimerEvent& event)
{
    if (event.GetId() != 0)
        return;
    m_timer.Stop();
    // A timer event handled after a cancel must not bring the window up.
    if (!m_bCancelled) {
        Show();
        Raise();
    }
}

void CSearchProgressDlg::cancel()
{
    // The flag is set before the handler runs, so IsCancelled() is already TRUE inside it.
    m_bCancelled = TRUE;
    m_timer.Stop();
    if (m_onCancel)
        m_onCancel(WM_SEARCH_CANCEL);
    wxDialog::Hide();
}

void CSearchProgressDlg::OnCancel(wxCommandEvent&)
{
    cancel();
}

void CSearchProgressDlg::OnClose(wxCloseEvent&)
{
    // The event is not skipped, so the default close handling does not run and the window
    // survives.
    cancel();
}
