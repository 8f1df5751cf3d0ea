// CSearchProgressDlg: the "Search" window that a search shows when it is
// still running after a delay its caller gives: a looping animation, the
// line "Search is in progress ..." and Cancel. Its owner (the trace viewer
// pane, the trigger information) creates it once and reuses it:
// Hidden -> ShowDelayed -> Waiting -> (delay over) -> Shown -> Hide or
// Cancel -> Hidden. A Hide or Cancel before the delay is over keeps it from
// showing at all. The search polls IsCancelled() between pages and lets the
// window's events through (platform::PumpBusy); Cancel also tells the
// cancel handler, through which a running hardware search is stopped.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <wx/dialog.h>
#include <wx/timer.h>

class wxActivityIndicator;
class wxStaticText;

class CSearchProgressDlg : public wxDialog
{
public:
    static constexpr int kDialogId = 923;
    static constexpr int kTextId = 3167;
    static constexpr int kAnimationId = 3090;
    // The message a cancel sends to a running hardware search.
    static constexpr UINT WM_SEARCH_CANCEL = 0x400 + 165;
    static constexpr const char* kWindowName = "ostrelva-search-progress";

    // Created hidden; parent only keeps it in front of the owner's window.
    explicit CSearchProgressDlg(wxWindow* parent = nullptr);
    ~CSearchProgressDlg() override;

    // Clears the cancelled flag and shows the window after ms unless it is
    // hidden or cancelled before.
    void ShowDelayed(UINT ms);
    // Stops the delay and hides the window.
    void Hide();
    void SetText(const CString& text);
    CString GetText() const;
    BOOL IsCancelled() const { return m_bCancelled; }
    // TRUE between ShowDelayed and the end of the delay.
    BOOL IsWaiting() const { return m_timer.IsRunning(); }

    // Called once per Cancel with WM_SEARCH_CANCEL (none: nothing to stop).
    void SetCancelHandler(std::function<void(UINT)> handler) { m_onCancel = std::move(handler); }

private:
    void OnShowWindow(wxShowEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void cancel();

    wxActivityIndicator* m_animation = nullptr;
    wxStaticText* m_text = nullptr;
    wxTimer m_timer;
    BOOL m_bCancelled = FALSE;
    std::function<void(UINT)> m_onCancel;
};
