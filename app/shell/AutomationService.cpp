#include "app/shell/AutomationService.h"

#include "app/automation/AutomationBus.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/DocumentClosing.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/docview.h>
#include <wx/evtloopsrc.h>
#include <wx/filename.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <poll.h>

#include <algorithm>
#include <ctime>

struct CAutomationService::Impl : public wxEventLoopSourceHandler
{
    explicit Impl(COstrelvaApp& owner) : app(owner), bus(owner) {}
    ~Impl() override
    {
        alive.reset();
        source.reset();
        deadline.Stop();
        quit.Stop();
    }

    void OnReadWaiting() override { process(); }
    void OnWriteWaiting() override { process(); }
    void OnExceptionWaiting() override { process(); }

    // Handles what waits, then watches the socket for what the connection
    // needs next: more input, room to write, or its deadline.
    void process()
    {
        const bool more = bus.Process();
        if (more) {
            std::weak_ptr<bool> guard = alive;
            wxTheApp->CallAfter([this, guard] {
                if (guard.lock())
                    process();
            });
        }
        watch();
    }

    void watch()
    {
        const automation::SPollData poll = bus.GetPollData();
        if (poll.fd < 0) {
            source.reset();
            deadline.Stop();
            return;
        }
        const int flags = wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION |
                          ((poll.events & POLLOUT) ? wxEVENT_SOURCE_OUTPUT : 0);
        if (!source || flags != watchedFlags) {
            source.reset();
            source.reset(wxEventLoopBase::AddSourceForFD(poll.fd, this, flags));
            watchedFlags = flags;
        }
        deadline.Stop();
        if (poll.deadlineUsec != UINT64_MAX) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const std::uint64_t nowUsec = static_cast<std::uint64_t>(now.tv_sec) * 1000000u + now.tv_nsec / 1000;
            const std::uint64_t waitMs = poll.deadlineUsec > nowUsec ? (poll.deadlineUsec - nowUsec + 999) / 1000 : 0;
            deadline.StartOnce(static_cast<int>(std::min<std::uint64_t>(waitMs, 60000)) + 1);
        }
    }

    COstrelvaApp& app;
    automation::CAutomationBus bus;
    std::unique_ptr<wxEventLoopSource> source;
    int watchedFlags = 0;
    wxTimer deadline;
    wxTimer quit;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

CAutomationService::CAutomationService(COstrelvaApp& app) : m_impl(std::make_unique<Impl>(app))
{
    Impl* impl = m_impl.get();
    impl->deadline.Bind(wxEVT_TIMER, [impl](wxTimerEvent&) { impl->process(); });
    impl->quit.Bind(wxEVT_TIMER, [impl](wxTimerEvent&) {
        if (!wxTheApp)
            return;
        // A program someone works in closes its window as the user would,
        // so that unsaved documents are asked about, not lost.
        wxWindow* top = wxTheApp->GetTopWindow();
        if (!impl->app.m_bAutomationStart && top && top->IsShown())
            top->Close();
        else
            wxTheApp->ExitMainLoop();
    });
    app.SetEmulationSwitchedHandler([] {
        if (auto* frame = wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr)
            frame->RefreshEmulationState();
    });
    app.SetAutomationHandlers(
        [](const CString& path) {
            // Only the windows showing the file about to be written; the
            // user's other traces, saved or not, stay. A trace whose file
            // is being saved stays too, and the caller is told.
            wxDocManager* docs = wxDocManager::GetDocumentManager();
            if (!docs || path.IsEmpty())
                return true;
            const wxFileName target(wxString::FromUTF8(path.c_str()));
            bool allClosed = true;
            for (wxDocument* doc : docs->GetDocumentsVector()) {
                if (!doc->GetFilename().empty() && wxFileName(doc->GetFilename()).SameAs(target) &&
                    !docclose::CloseUnlessSaving(*docs, doc))
                    allClosed = false;
            }
            return allClosed;
        },
        [impl](unsigned milliseconds) { impl->quit.StartOnce(static_cast<int>(milliseconds)); });
}

CAutomationService::~CAutomationService()
{
    m_impl->app.SetAutomationHandlers(nullptr, nullptr);
    m_impl->app.SetEmulationSwitchedHandler(nullptr);
}

bool CAutomationService::Start(bool quitWhenLastReleased, std::string& error)
{
    if (!m_impl->bus.Start(std::string(), error))
        return false;
    m_impl->bus.SetQuitWhenLastReleased(quitWhenLastReleased);
    // Messages read while the name was asked for wait in the connection.
    m_impl->process();
    return true;
}

automation::CAutomationBus* CAutomationService::GetBus() const
{
    return &m_impl->bus;
}
