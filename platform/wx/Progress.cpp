/*
 * Shows the progress of long operations and keeps the interface alive while they run. WxProgress
 * drives a modeless ProgressDialog; the two share a cancel flag that the dialog sets and the
 * operation polls. Updates yield for painting at intervals, while PumpBusyWx runs all pending
 * events behind a filter that drops input unless its window lies inside a registered one. The list
 * of registered windows links the two halves: a dialog adds itself when built and removes itself
 * when destroyed.
 */
#include "platform/wx/Progress.h"

#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <chrono>
#include <vector>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/thread.h>
#include <wx/weakref.h>

namespace platform::wx {
namespace {

// Open progress dialogs; the busy pump lets their input through.
std::vector<const wxWindow*>& openDialogs()
{
    // Holds plain pointers that are compared and not owned, so a window must be removed before its
    // address can be reused.
    static std::vector<const wxWindow*> dialogs;
    return dialogs;
}

class ProgressDialog : public wxDialog
{
public:
    // The cancel flag is shared with WxProgress, so it stays readable after the dialog is gone.
    ProgressDialog(wxWindow* parent, const ProgressOptions& options, std::shared_ptr<bool> cancelled)
        : wxDialog(parent, wxID_ANY,
                   ToWx(options.caption.empty() ? GetApplicationTitle().str() : options.caption),
                   wxDefaultPosition, wxDefaultSize,
                   wxCAPTION | (options.cancelAllowed ? wxCLOSE_BOX | wxSYSTEM_MENU : 0),
                   kProgressDialogName),
          m_cancelled(std::move(cancelled))
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_text = new wxStaticText(this, wxID_ANY, ToWx(options.text), wxDefaultPosition, wxSize(420, -1),
                                  wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
        sizer->Add(m_text, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
        // The range is kept at 1 or more even for a maximum of 0, where the bar is hidden instead.
        m_gauge = new wxGauge(this, wxID_ANY, static_cast<int>(std::max<UINT>(options.maximum, 1)),
                              wxDefaultPosition, wxSize(420, 18));
        sizer->Add(m_gauge, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
        m_gauge->Show(options.maximum != 0);
        auto* cancel = new wxButton(this, wxID_CANCEL);
        sizer->Add(cancel, 0, wxALIGN_RIGHT | wxALL, 12);
        cancel->Show(options.cancelAllowed);
        m_cancelAllowed = options.cancelAllowed;
        // With wxID_NONE Escape does nothing, so a dialog without Cancel cannot be dismissed by
        // key.
        SetEscapeId(options.cancelAllowed ? wxID_CANCEL : wxID_NONE);
        SetSizerAndFit(sizer);
        CentreOnParent();

        Bind(wxEVT_BUTTON, &ProgressDialog::OnCancel, this, wxID_CANCEL);
        Bind(wxEVT_CLOSE_WINDOW, &ProgressDialog::OnClose, this);
        AddProgressWindow(this);
    }

    // Destroy() deletes a top-level window later, so the dialog stays registered until it is
    // really deleted.
    ~ProgressDialog() override { RemoveProgressWindow(this); }

    void SetMessage(const wxString& text) { m_text->SetLabel(text); }
    void SetBar(UINT pos, UINT maximum)
    {
        const int range = static_cast<int>(std::max<UINT>(maximum, 1));
        if (m_gauge->GetRange() != range)
            m_gauge->SetRange(range);
        // Clamped to the range: position 120 of 100 shows a full bar.
        m_gauge->SetValue(static_cast<int>(std::min<UINT>(pos, static_cast<UINT>(range))));
    }
private:
    void OnCancel(wxCommandEvent&)
    {
        if (!m_cancelAllowed)
            return;
        *m_cancelled = true;
        SetMessage(kProgressCancelledText);
        Hide();
    }

    // Closing only hides the window; the object lives on until WxProgress::Close destroys it, and
    // the cancel flag is left alone.
    void OnClose(wxCloseEvent& event)
    {
        if (!m_cancelAllowed && event.CanVeto()) {
            event.Veto();
            return;
        }
        Hide();
    }

    wxStaticText* m_text = nullptr;
    wxGauge* m_gauge = nullptr;
    bool m_cancelAllowed = false;
    std::shared_ptr<bool> m_cancelled;
};

class WxProgress : public InvisibleProgress
{
public:
    explicit WxProgress(const ProgressOptions& options) : InvisibleProgress(options)
    {
        wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        // A hidden main window is not used as parent.
        m_dialog = new ProgressDialog(parent && parent->IsShown() ? parent : nullptr, options, m_cancelled);
        m_dialog->Show();
        m_dialog->Raise();
        Repaint(true);
    }

    ~WxProgress() override { Close(); }

    // The base class keeps the position and the dialog displays it. The dialog is tested
    // separately from m_closed because the weak reference turns null if something else, such as
    // its parent, destroys it first.
    void SetPos(UINT pos) override
    {
        if (m_closed)
            return;
        InvisibleProgress::SetPos(pos);
        if (m_dialog) {
            m_dialog->SetBar(m_pos, m_maximum);
            Repaint(false);
        }
    }

    void SetText(const char* text) override
    {
        if (m_closed)
            return;
        InvisibleProgress::SetText(text);
        if (m_dialog) {
            m_dialog->SetMessage(ToWx(m_text));
            Repaint(false);
        }
    }

    // Only reads the flag. The click that sets it has to be delivered by an event pump such as
    // PumpBusyWx, so an operation that polls here must also let events run.
    bool IsCancelled() const override { return *m_cancelled; }

    void Close() override
    {
        if (m_closed)
            return;
        if (m_dialog) {
            m_dialog->Destroy();
            // Cleared at once, because the weak reference would otherwise stay valid until the
            // delayed deletion.
            m_dialog = nullptr;
        }
        InvisibleProgress::Close();
    }

private:
    // Lets the dialog paint now and then: the operation may not pump at all.
    void Repaint(bool now)
    {
        const auto t = std::chrono::steady_clock::now();
        // At most one yield per 100 ms: after a paint at 0 ms, updates at 40 and 99 ms change the
        // controls without yielding, and one at 100 ms yields again.
        if (!now && t - m_lastPaint < std::chrono::milliseconds(100))
            return;
        // Stamped before yielding, so an update made by a handler during the yield is measured
        // against this one and does not normally yield again.
        m_lastPaint = t;
        YieldForPainting();
    }

    std::shared_ptr<bool> m_cancelled = std::make_shared<bool>(false);
    wxWeakRef<ProgressDialog> m_dialog;
    std::chrono::steady_clock::time_point m_lastPaint{};
};

bool isBlockedInput(wxEventType t)
{
    // wx assigns event type numbers at run time, so they are searched in a table and cannot be
    // switch cases. Types not listed, such as painting, timers and window closing, pass the
    // filter.
    static const wxEventType blocked[] = {
        wxEVT_MENU, wxEVT_BUTTON, wxEVT_TOGGLEBUTTON, wxEVT_CHECKBOX, wxEVT_RADIOBUTTON,
        wxEVT_CHOICE, wxEVT_COMBOBOX, wxEVT_LISTBOX, wxEVT_LISTBOX_DCLICK, wxEVT_CHECKLISTBOX,
        wxEVT_SLIDER, wxEVT_TEXT_ENTER,
        wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOUSEWHEEL,
        wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
        wxEVT_MOTION, wxEVT_CONTEXT_MENU,
        wxEVT_KEY_DOWN, wxEVT_KEY_UP, wxEVT_CHAR, wxEVT_CHAR_HOOK,
        wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
        wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
        wxEVT_SCROLLWIN_THUMBRELEASE,
        wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
        wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE,
        wxEVT_SCROLL_CHANGED,
    };
    return std::find(std::begin(blocked), std::end(blocked), t) != std::end(blocked);
}

// Active only while the busy pump runs.
class BusyInputFilter : public wxEventFilter
{
public:
    BusyInputFilter() { wxEvtHandler::AddFilter(this); }
    ~BusyInputFilter() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if (!isBlockedInput(event.GetEventType()))
            return Event_Skip;
        // An event whose object is null or not a window, such as a menu, gives null here and is
        // dropped.
        const auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        if (window && IsInsideProgressDialog(window))
            return Event_Skip;
        // Taken as handled, so that neither the program nor the native
        // control acts on it.
        return Event_Processed;
    }
};

} // namespace

void AddProgressWindow(const wxWindow* window)
{
    openDialogs().push_back(window);
}

void RemoveProgressWindow(const wxWindow* window)
{
    auto& dialogs = openDialogs();
    // Removes every entry for the window; one that was not registered changes nothing.
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), window), dialogs.end());
}

void YieldForPainting()
{
    // Without a running event loop there is nothing to yield to, and the call does nothing.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_UI);
}

bool IsInsideProgressDialog(const wxWindow* window)
{
    // A registered window anywhere up the chain: a progress dialog, or a
    // window inside the main frame that works while it pumps (a report
    // being built, whose Stop must be heard).
    const auto& dialogs = openDialogs();
    // The climb ends at the first top-level window: a button in a progress dialog counts as
    // inside, but a separate dialog whose parent is that progress dialog does not.
    for (const wxWindow* w = window; w; w = w->IsTopLevel() ? nullptr : w->GetParent())
        if (std::find(dialogs.begin(), dialogs.end(), w) != dialogs.end())
            return true;
    return false;
}

std::unique_ptr<IProgress> OpenWxProgress(const ProgressOptions& options)
{
    return std::make_unique<WxProgress>(options);
}

void PumpBusyWx()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // Events may be dispatched only on the main thread; a call from a worker returns without
    // effect.
    if (!loop || !wxThread::IsMain())
        return;
    // Must live across the YieldFor call; its destructor lifts the block even when a handler
    // throws. Blocked events are consumed, not kept for later.
    BusyInputFilter filter;
    loop->YieldFor(wxEVT_CATEGORY_ALL);
}

} // namespace platform::wx
