/*
 * Builds the settings and note pages of a project window and connects the main window's menus to
 * whichever page is in front. The settings page receives the board facts and a set of callbacks,
 * so that it reaches the hardware and the documents through the program's host object.
 * CPageCommandRoutes binds the commands once on the project window's frame and asks for the active
 * page at each event; its menu items come and go with Install. Export runs from the menu through
 * ExportPage to the page's own writer.
 */
#include "app/projects/ui/ProjectPages.h"

#include "app/controls/MorvenalFileDialog.h"
#include "app/projects/ui/NotePage.h"
#include "app/projects/ui/SettingPage.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/controls/CommandIds.h"
#include "app/projects/ui/ProjectWindowHost.h"
#include "platform/MessageBox.h"
#include "platform/wx/MenuPlaces.h"

#include <utility>
#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/frame.h>
#include <wx/menu.h>

namespace projectpages {

// The handler stays bound to the book, so whatever onShown refers to must last as long as the book
// sends events. Page changes of a book nested in a page travel up to this one as well, hence the
// check of the event's source.
void CallWhenShown(wxWindow* page, wxWindow* parent, std::function<void()> onShown)
{
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(parent))
        book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [page, book, onShown](wxBookCtrlEvent& event) {
            event.Skip();
            if (event.GetEventObject() == book && book->GetCurrentPage() == page)
                onShown();
        });
}

namespace {

CProjectPageActions* commandsOf(wxWindow* page)
{
    return dynamic_cast<CProjectPageActions*>(page);
}

} // namespace

wxWindow* MakeSettingPage(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings, int kind,
                          const CCustomPrjTemplateInfo* templateInfo, bool secondPortControls)
{
    if (!settings)
        return nullptr;
    const SProjectEnvironment& environment = settings->GetEnvironment();
    settingpage::SPageSetup setup;
    setup.projectKind = kind;
    setup.easyCapture = kind == settingpage::kindEasyCapture;
    setup.boardType = environment.boardType;
    setup.fixedSpeedBoard = environment.fixedSpeedBoard != FALSE;
    setup.templateInfo = templateInfo;
    setup.secondPortControls = secondPortControls;
    SSettingPageServices services;
    services.secondPortChanged = [](bool on) {
        IProjectWindowHost* app = projectwindowhost::Get();
        if (!app)
            return 0;
        CAnalyzerHardware& hardware = app->GetAnalyzerHardware();
        // The port mode is set before the size is asked for, so the answer belongs to the new
        // mode. A size of 0 or less falls back to the kept one; without the host object the
        // callback returns 0.
        hardware.SetPort2Mode(on ? TRUE : FALSE);
        const int size = hardware.GetSampleMemorySize(0);
        return size > 0 ? size : hardware.GetKeptSampleMemorySize();
    };
    // The hardware object's run-control word carries the test mode (bit
    // 12) from the click on; a run writes the word as the settings give it.
    services.testModeChanged = [](bool on) {
        if (IProjectWindowHost* app = projectwindowhost::Get())
            app->GetAnalyzerHardware().SetRunBit12(on ? TRUE : FALSE);
    };
    services.openDataBlocks = [](const CString& path) {
        if (IProjectDocuments* docs = projectwindowhost::Documents())
            docs->OpenDataBlocksFile(path);
    };
    return new CAnalSettingPage(parent, doc, settings, setup, std::move(services));
}

wxWindow* MakeNotePage(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings)
{
    return settings ? new CAnalNotePage(parent, doc, settings) : nullptr;
}

// The handlers capture this object and are not unbound by the destructor, so it has to last as
// long as the frame delivers menu events.
CPageCommandRoutes::CPageCommandRoutes(wxFrame* frame, std::function<wxWindow*()> activePage,
                                       std::function<void()> modified)
    : m_pFrame(frame), m_activePage(std::move(activePage)), m_modified(std::move(modified))
{
    const int exportId = commandids::WxId(kExportCommand);
    frame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { Export(); }, exportId);
    frame->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(CanExportPage(m_activePage())); }, exportId);
    // Any page that takes them: the exerciser program page pastes into its
    // program.
    for (const auto& [command, pageCommand] : {std::pair{commandids::ID_EDIT_COPY, pagecmd::Copy},
                                               std::pair{commandids::ID_EDIT_CUT, pagecmd::Cut},
                                               std::pair{commandids::ID_EDIT_PASTE, pagecmd::Paste}}) {
        // A plain copy for the lambda to capture: structured bindings cannot be captured before
        // C++20.
        const pagecmd::ECommand edit = pageCommand;
        frame->Bind(wxEVT_MENU, [this, edit](wxCommandEvent& e) {
            auto* page = dynamic_cast<IProjectPageCommands*>(m_activePage());
            // A page that does not take the command lets the event go on to other handlers instead
            // of swallowing it.
            if (!page || !page->CanDoPageCommand(edit)) {
                e.Skip();
                return;
            }
            page->DoPageCommand(edit);
            if (edit != pagecmd::Copy && m_modified)
                m_modified();
        }, commandids::WxId(command));
    }
}

// Takes the items out of the main window's menus, which outlast this project window's turn as the
// active one.
CPageCommandRoutes::~CPageCommandRoutes()
{
    Install(false);
}

// The print item doubles as the installed flag: a second Install(true) adds nothing, and
// Install(false) clears the flag. Without a File menu nothing happens and the kept pointers stay
// as they are.
void CPageCommandRoutes::Install(bool install)
{
    wxFrame* frame = projectwindowhost::FrameWindow();
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    wxMenu* file = platform::wx::MenuTitled(bar, "&File");
    if (!file)
        return;
    wxMenu* edit = platform::wx::MenuTitled(bar, "&Edit");
    if (install && !m_pPrintItem) {
        // Before the first separator (after the Save commands).
        size_t pos = platform::wx::FirstSeparator(*file);
        // Every insert uses the same position and so lands above the one before. With further
        // items A and B the menu reads Print, Print Preview, Export, B, A.
        for (SMenuItem& extra : m_fileItems)
            extra.item = file->Insert(pos, extra.id, extra.text, extra.help);
        m_pExportItem = file->Insert(pos, commandids::WxId(kExportCommand), "&Export...", "Export the page as text");
        // The view hands Print and Print Preview to the active page.
        m_pPreviewItem = file->Insert(pos, wxID_PREVIEW, "Print Pre&view", "Show the page as it prints");
        m_pPrintItem = file->Insert(pos, wxID_PRINT, "&Print...\tCtrl+P", "Print the page");
        if (edit && !m_editItems.empty()) {
            size_t at = 0;
            // Here the position advances, which keeps the order of adding: two items go to 0 and
            // 1, the separator to 2.
            for (SMenuItem& extra : m_editItems)
                extra.item = edit->Insert(at++, extra.id, extra.text, extra.help);
            m_pEditSeparator = edit->InsertSeparator(at);
        }
    } else if (!install) {
        auto take = [](wxMenu* menu, wxMenuItem*& item) {
            // The item is looked up by its address alone before it is destroyed, since it may have
            // left the menu already. The pointer is cleared in either case, ready for the next
            // install.
            if (menu && item && menu->GetMenuItems().IndexOf(item) != wxNOT_FOUND)
                menu->Destroy(item);
            item = nullptr;
        };
        for (wxMenuItem** item : {&m_pPrintItem, &m_pExportItem, &m_pPreviewItem})
            take(file, *item);
        for (SMenuItem& extra : m_fileItems)
            take(file, extra.item);
        for (SMenuItem& extra : m_editItems)
            take(edit, extra.item);
        take(edit, m_pEditSeparator);
    }
}

// Install(true) does nothing while the items are in, so a late item needs the full round of taking
// out and putting in. Text and help are kept as pointers, not copied, and must stay valid for
// later installs.
void CPageCommandRoutes::addItem(std::vector<SMenuItem>& items, int id, const char* text, const char* help)
{
    // Items already in the menus are put in again with the new one.
    const bool installed = m_pPrintItem != nullptr;
    if (installed)
        Install(false);
    items.push_back({id, text, help});
    if (installed)
        Install(true);
}

void CPageCommandRoutes::AddFileItem(int id, const char* text, const char* help)
{
    addItem(m_fileItems, id, text, help);
}

void CPageCommandRoutes::AddEditItem(int id, const char* text, const char* help)
{
    addItem(m_editItems, id, text, help);
}

void CPageCommandRoutes::Export()
{
    ExportPage(m_activePage(), m_pFrame);
}

bool CanExportPage(wxWindow* page)
{
    auto* commands = dynamic_cast<IProjectPageCommands*>(page);
    return commands && commands->CanDoPageCommand(pagecmd::Export);
}

void ExportPage(wxWindow* page, wxWindow* dialogParent)
{
    // Asked again here because the function can be called directly, not just from the enabled menu
    // item. It also proves that the page implements IProjectPageCommands, which the unchecked cast
    // below relies on.
    if (!CanExportPage(page))
        return;
    CMorvenalFileDialog dialog(FALSE, "*.txt", "New", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kExportFilter,
                               dialogParent);
    dialog.SetTitle("Export");
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    // The pages with a reason of their own give it.
    CString error;
    bool written = false;
    if (CProjectPageActions* actions = commandsOf(page))
        written = actions->SaveAsText(path, error);
    else
        written = dynamic_cast<IProjectPageCommands*>(page)->ExportPageText(path);
    // A page without CProjectPageActions leaves the reason empty, and so may one that has it; the
    // general message with the path then stands in.
    if (!written) {
        if (error.IsEmpty())
            error.Format("The file %s could not be written.", path.c_str());
        AfxMessageBox(error.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
}

} // namespace projectpages
