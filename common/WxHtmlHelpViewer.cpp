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

namespace {

// Lays the help window out completely before it first shows: left to GTK's
// first allocation, the index page's list is given a negative size.
class HelpController : public wxHtmlHelpController
{
public:
    using wxHtmlHelpController::wxHtmlHelpController;

protected:
    wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override
    {
        wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
        LayOut(frame);
        return frame;
    }

private:
    static void LayOut(wxWindow* window)
    {
        window->Layout();
        for (wxWindow* child : window->GetChildren())
            LayOut(child);
    }
};

wxString PathToWx(const std::string& path)
{
    const wxString utf8 = wxString::FromUTF8(path.data(), path.size());
    return utf8.empty() && !path.empty() ? platform::wx::ToWx(path) : utf8;
}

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
        wxHtmlHelpController* controller = Controller();
        const wxHtmlBookRecord* book = LoadBook(parts.book);
        if (!book)
            return false;
        switch (request.command) {
        case HH_DISPLAY_TOC:
            return controller->DisplayContents();
        case HH_DISPLAY_TOPIC:
            // A page after "::" is a page of the book; a popup text file is
            // not one, and then the book's start page is shown.
            if (!parts.page.empty() && controller->Display(PathToWx(parts.page)))
                return true;
            return controller->Display(book->GetStart());
        case HH_HELP_CONTEXT:
            return controller->Display(static_cast<int>(request.data));
        case HH_TP_HELP_CONTEXTMENU:
        case HH_TP_HELP_WM_HELP:
            return request.ids.size() >= 2 && controller->Display(static_cast<int>(request.ids[1]));
        case HH_DISPLAY_INDEX:
            if (request.text.IsEmpty())
                return controller->DisplayIndex();
            return controller->KeywordSearch(platform::wx::ToWx(request.text.str()), wxHELP_SEARCH_INDEX);
        case HH_DISPLAY_SEARCH:
            return controller->KeywordSearch(platform::wx::ToWx(request.text.str()), wxHELP_SEARCH_ALL);
        default:
            return false;
        }
    }

private:
    wxHtmlHelpController* Controller()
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
            const wxFileName file(PathToWx(path));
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

    std::unique_ptr<wxHtmlHelpController> m_controller;
    std::map<std::string, size_t> m_books;
    wxString m_title;
};

} // namespace

std::unique_ptr<IHtmlHelpViewer> MakeWxHtmlHelpViewer()
{
    return std::make_unique<WxHtmlHelpViewer>();
}
