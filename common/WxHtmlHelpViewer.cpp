// The help viewer over wxHtmlHelpController: the help path names a help book
// (its .hhp project file) with its topics; context ids are the "ID" values
// of the book's contents entries.
#include "common/MorvenalHtmlHelp.h"

#include "platform/wx/Text.h"

#include <map>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/tipwin.h>
#include <wx/dialog.h>

#include <gtk/gtk.h>

namespace {

// The help book's window. It is its own top-level window that stays usable
// beside a modal dialog and keeps that dialog usable: the toolkit's own way
// (an input grab of the help window, with an event loop of its own while a
// dialog is modal) left the dialog deaf to Escape and Cancel while help was
// open, and the help window could go behind the main window.
class HelpController : public wxHtmlHelpController
{
public:
    using wxHtmlHelpController::wxHtmlHelpController;

    bool ShowTopic(int id)
    {
        return Show([&](wxHtmlHelpWindow& help) { return help.Display(id); });
    }
    bool ShowPage(const wxString& page)
    {
        return Show([&](wxHtmlHelpWindow& help) { return help.Display(page); });
    }
    bool ShowContents()
    {
        return Show([](wxHtmlHelpWindow& help) { return help.DisplayContents(); });
    }
    bool ShowIndex()
    {
        return Show([](wxHtmlHelpWindow& help) { return help.DisplayIndex(); });
    }
    bool Search(const wxString& keyword, wxHelpSearchMode mode)
    {
        return Show([&](wxHtmlHelpWindow& help) { return help.KeywordSearch(keyword, mode); });
    }

protected:
    wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override
    {
        wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
        LayOut(frame);
        // A window group of its own: a modal dialog's grab covers the
        // windows of its group only, so the help window takes clicks and
        // keys while a dialog is modal.
        GtkWindowGroup* group = gtk_window_group_new();
        gtk_window_group_add_window(group, GTK_WINDOW(frame->GetHandle()));
        g_object_unref(group);
        return frame;
    }

private:
    // Lays the help window out completely before it first shows: left to
    // GTK's first allocation, the index page's list is given a negative
    // size.
    static void LayOut(wxWindow* window)
    {
        window->Layout();
        for (wxWindow* child : window->GetChildren())
            LayOut(child);
    }

    // The modal dialog the user works in (the last one shown), if any.
    static wxDialog* ModalDialog()
    {
        wxDialog* found = nullptr;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal() && dialog->IsShown())
                found = dialog;
        return found;
    }

    // Shows what show puts into the help window, which then stands above
    // the modal dialog open (a child of it for the window manager) and
    // takes input beside it; the dialog keeps its keys and buttons.
    template <class Put>
    bool Show(Put show)
    {
        CreateHelpWindow();
        if (!m_helpWindow)
            return false;
        const bool shown = show(*m_helpWindow);
        if (wxHtmlHelpFrame* frame = GetFrame()) {
            wxDialog* dialog = ModalDialog();
            gtk_window_set_transient_for(GTK_WINDOW(frame->GetHandle()),
                                         dialog ? GTK_WINDOW(dialog->GetHandle()) : nullptr);
            // A dialog opened after the help window disabled it with the
            // other windows; it is the one window beside the dialog that
            // stays usable.
            if (dialog && !frame->IsEnabled())
                frame->Enable();
            frame->Raise();
        }
        return shown;
    }
};

class WxHtmlHelpViewer : public IHtmlHelpViewer
{
public:
    bool Perform(const HtmlHelpRequest& request) override
    {
        if (!wxTheApp || !wxTheApp->IsGUI())
            return false;
        switch (request.command) {
        case HH_DISPLAY_TEXT_POPUP:
            return ShowPopup(request);
        case HH_SET_WIN_TYPE:
            m_title = platform::wx::ToWx(request.windowType.caption.str());
            if (m_controller && !m_title.empty())
                m_controller->SetTitleFormat(m_title + ": %s");
            return true;
        default:
            break;
        }

        const HtmlHelpPathParts parts = SplitHtmlHelpPath(request.file.str());
        HelpController* controller = Controller();
        const wxHtmlBookRecord* book = LoadBook(parts.book);
        if (!book)
            return false;
        switch (request.command) {
        case HH_DISPLAY_TOC:
            return controller->ShowContents();
        case HH_DISPLAY_TOPIC:
            // A page after "::" is a page of the book; a popup text file is
            // not one, and then the book's start page is shown.
            if (!parts.page.empty() && controller->ShowPage(platform::wx::PathToWx(parts.page)))
                return true;
            return controller->ShowPage(book->GetStart());
        case HH_HELP_CONTEXT:
            return controller->ShowTopic(static_cast<int>(request.data));
        case HH_TP_HELP_CONTEXTMENU:
        case HH_TP_HELP_WM_HELP:
            return request.ids.size() >= 2 && controller->ShowTopic(static_cast<int>(request.ids[1]));
        case HH_DISPLAY_INDEX:
            if (request.text.IsEmpty())
                return controller->ShowIndex();
            return controller->Search(platform::wx::ToWx(request.text.str()), wxHELP_SEARCH_INDEX);
        case HH_DISPLAY_SEARCH:
            return controller->Search(platform::wx::ToWx(request.text.str()), wxHELP_SEARCH_ALL);
        default:
            return false;
        }
    }

private:
    HelpController* Controller()
    {
        if (!m_controller) {
            m_controller = std::make_unique<HelpController>(wxHF_DEFAULT_STYLE);
            m_controller->SetShouldPreventAppExit(false);
            // Room for the contents beside the page from the start.
            m_controller->SetFrameParameters("Help: %s", wxSize(860, 620));
            if (!m_title.empty())
                m_controller->SetTitleFormat(m_title + ": %s");
        }
        return m_controller.get();
    }

    const wxHtmlBookRecord* LoadBook(const std::string& path)
    {
        if (path.empty())
            return nullptr;
        auto found = m_books.find(path);
        if (found == m_books.end()) {
            const wxFileName file(platform::wx::PathToWx(path));
            if (file.GetExt().Lower() != "hhp" || !file.FileExists() || !m_controller->AddBook(file, false))
                return nullptr;
            const size_t index = m_controller->GetHelpData()->GetBookRecArray().size() - 1;
            found = m_books.emplace(path, index).first;
        }
        return &m_controller->GetHelpData()->GetBookRecArray()[found->second];
    }

    static bool ShowPopup(const HtmlHelpRequest& request)
    {
        wxWindow* parent = request.owner ? request.owner : wxTheApp->GetTopWindow();
        if (!parent)
            return false;
        // The tip places itself at the mouse and closes on the next click.
        new wxTipWindow(parent, platform::wx::ToWx(request.text.str()), 320);
        return true;
    }

    std::unique_ptr<HelpController> m_controller;
    std::map<std::string, size_t> m_books;
    wxString m_title;
};

} // namespace

std::unique_ptr<IHtmlHelpViewer> MakeWxHtmlHelpViewer()
{
    return std::make_unique<WxHtmlHelpViewer>();
}
