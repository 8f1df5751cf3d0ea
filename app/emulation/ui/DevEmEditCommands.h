// The Edit menu's commands on a device-emulation window's program editor
// (the advanced window's command traffic, the OTG window's host traffic):
// their menu ids, when the editor allows them, carrying them out, and the
// Undo, Redo and search items the window puts into the program's Edit menu
// while it is the active window.
#pragma once

#include <utility>
#include <vector>

class CExrProgramPane;
class wxMenu;
class wxMenuItem;
class wxWindow;

namespace devemedit {

enum ECommand
{
    Cut,
    Copy,
    Paste,
    Undo,
    Redo,
    Search,
    SearchNext,
    SearchPrevious
};
inline constexpr ECommand kEditCommands[] = {Cut, Copy, Paste, Undo, Redo};
inline constexpr ECommand kSearchCommands[] = {Search, SearchNext, SearchPrevious};
inline constexpr int kUndoCommand = 57643;
inline constexpr int kRedoCommand = 57644;
inline constexpr int kSearchCommand = 33240;
inline constexpr int kSearchNextCommand = 33241;
inline constexpr int kSearchPreviousCommand = 33242;

int MenuId(ECommand command);
// Whether the editor (null: none) allows the command.
bool CanDo(CExrProgramPane* pane, ECommand command);
void Do(CExrProgramPane* pane, ECommand command);

// The Undo and Redo items of the main frame's Edit menu: put in (once)
// while install is set, taken out otherwise.
using MenuItems = std::vector<std::pair<wxMenu*, wxMenuItem*>>;
void InstallItems(MenuItems& items, bool install);

// Binds the commands on a window's frame: the edit commands act on the
// editor editPaneOf() names, the search commands on the one searchPaneOf()
// names (null: the command is off).
template <class EditPaneOf, class SearchPaneOf>
void BindCommands(wxWindow* frame, EditPaneOf editPaneOf, SearchPaneOf searchPaneOf);

} // namespace devemedit

#include <wx/event.h>
#include <wx/window.h>

template <class EditPaneOf, class SearchPaneOf>
void devemedit::BindCommands(wxWindow* frame, EditPaneOf editPaneOf, SearchPaneOf searchPaneOf)
{
    auto bind = [frame](ECommand command, auto paneOf) {
        frame->Bind(wxEVT_MENU, [paneOf, command](wxCommandEvent&) { Do(paneOf(), command); }, MenuId(command));
        frame->Bind(wxEVT_UPDATE_UI, [paneOf, command](wxUpdateUIEvent& e) { e.Enable(CanDo(paneOf(), command)); },
                    MenuId(command));
    };
    for (ECommand command : kEditCommands)
        bind(command, editPaneOf);
    for (ECommand command : kSearchCommands)
        bind(command, searchPaneOf);
}
