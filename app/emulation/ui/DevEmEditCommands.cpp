#include "app/emulation/ui/DevEmEditCommands.h"

#include "app/controls/CommandIds.h"
#include "app/exerciser/ExrProgramEditing.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "app/viewer/ViewerWiring.h"
#include "app/viewer/ViewerCommands.h"
#include "platform/wx/MenuPlaces.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>

namespace devemedit {

int MenuId(ECommand command)
{
    switch (command) {
    case Cut:
        return commandids::WxId(commandids::ID_EDIT_CUT);
    case Copy:
        return commandids::WxId(commandids::ID_EDIT_COPY);
    case Paste:
        return commandids::WxId(commandids::ID_EDIT_PASTE);
    case Undo:
        return viewer::CommandWxId(kUndoCommand);
    case Redo:
        return viewer::CommandWxId(kRedoCommand);
    case Search:
        return viewer::CommandWxId(kSearchCommand);
    case SearchNext:
        return viewer::CommandWxId(kSearchNextCommand);
    case SearchPrevious:
        return viewer::CommandWxId(kSearchPreviousCommand);
    }
    return wxID_NONE;
}

bool CanDo(CExrProgramPane* pane, ECommand command)
{
    CExrProgramWnd* canvas = pane && pane->IsShown() ? pane->GetCanvas() : nullptr;
    if (!canvas)
        return false;
    // Search is always there; Next and Previous once a search has matched.
    if (command == Search)
        return true;
    if (command == SearchNext || command == SearchPrevious) {
        viewerwiring::CPaneController* controller = viewerwiring::PaneControllerOf(*pane);
        return controller && controller->GetSearch().AreMatchButtonsEnabled();
    }
    CExrEditHistory* history = canvas->GetEditHistory();
    switch (command) {
    case Cut:
    case Copy: {
        // Rows selected, or the cursor on an item of the program.
        const CTracePosition* cursor = pane->GetXCursor();
        return canvas->HasSelection() ||
               (cursor && pane->GetProgramList() && exreditor::CanDeleteAt(*pane->GetProgramList(), *cursor));
    }
    case Paste:
        // Asking the system clipboard at every menu update re-enters the
        // toolkit's clipboard wait; a paste without items does nothing.
        return true;
    case Undo:
        return history && history->CanUndo();
    case Redo:
        return history && history->CanRedo();
    default:
        return false;
    }
}

void Do(CExrProgramPane* pane, ECommand command)
{
    if (!CanDo(pane, command))
        return;
    CExrProgramWnd* canvas = pane->GetCanvas();
    // Without rows selected, Cut and Copy take the item at the program's
    // cursor (what their enable rule looked at).
    if ((command == Cut || command == Copy) && !canvas->HasSelection())
        if (const CTracePosition* cursor = pane->GetXCursor())
            canvas->GetCurrentPosition() = *cursor;
    switch (command) {
    case Cut:
        // The selection (or the item at the cursor) to the clipboard, then
        // out of the program.
        if (viewerwiring::CRowWindowController* rows = viewerwiring::RowControllerOf(*canvas); rows && rows->CopySelection())
            canvas->DeleteSelection();
        break;
    case Copy:
        if (viewerwiring::CRowWindowController* rows = viewerwiring::RowControllerOf(*canvas))
            rows->CopySelection();
        break;
    case Paste:
        canvas->Paste(TRUE);
        break;
    case Undo:
        pane->Undo();
        break;
    case Redo:
        pane->Redo();
        break;
    case Search:
    case SearchNext:
    case SearchPrevious: {
        viewerwiring::CPaneController* controller = viewerwiring::PaneControllerOf(*pane);
        // One search at a time: a command that comes while one runs (its
        // progress window pumps the events) does nothing.
        if (!controller || pane->IsSearchCommandRunning())
            break;
        pane->SetSearchCommandRunning(TRUE);
        if (command == Search)
            controller->OnSearch();
        else if (command == SearchNext)
            controller->OnSearchNext();
        else
            controller->OnSearchPrevious();
        pane->SetSearchCommandRunning(FALSE);
        break;
    }
    }
}

void InstallItems(MenuItems& items, bool install)
{
    auto* frame = wxTheApp ? wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame) : nullptr;
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    if (!install) {
        for (auto& [menu, item] : items)
            if (bar && menu->GetMenuItems().IndexOf(item) != wxNOT_FOUND)
                menu->Destroy(item);
        items.clear();
        return;
    }
    if (!bar || !items.empty())
        return;
    if (wxMenu* edit = platform::wx::MenuTitled(bar, "&Edit")) {
        items.emplace_back(edit, edit->Insert(0, MenuId(Undo), "&Undo"));
        items.emplace_back(edit, edit->Insert(1, MenuId(Redo), "&Redo"));
        items.emplace_back(edit, edit->InsertSeparator(2));
        items.emplace_back(edit, edit->AppendSeparator());
        items.emplace_back(edit, edit->Append(MenuId(Search), "&Search\tCtrl+R"));
        items.emplace_back(edit, edit->Append(MenuId(SearchNext), "&Next Search\tF3"));
        items.emplace_back(edit, edit->Append(MenuId(SearchPrevious), "Pre&vious Search\tF4"));
    }
}

} // namespace devemedit
