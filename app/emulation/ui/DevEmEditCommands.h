// The Edit menu's commands on a device-emulation window's program editor
// (the advanced window's command traffic, the OTG window's host traffic):
// their menu ids, when the editor allows them, carrying them out, and the
// Undo and Redo items the window puts into the program's Edit menu while
// it is the active window.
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
    Redo
};
inline constexpr ECommand kCommands[] = {Cut, Copy, Paste, Undo, Redo};
inline constexpr int kUndoCommand = 57643;
inline constexpr int kRedoCommand = 57644;

int MenuId(ECommand command);
// Whether the editor (null: none) allows the command.
bool CanDo(CExrProgramPane* pane, ECommand command);
void Do(CExrProgramPane* pane, ECommand command);

// The Undo and Redo items of the main frame's Edit menu: put in (once)
// while install is set, taken out otherwise.
using MenuItems = std::vector<std::pair<wxMenu*, wxMenuItem*>>;
void InstallItems(MenuItems& items, bool install);

// Binds the commands on a window's frame: they act while active() names
// the editor to act on.
template <class PaneOf>
void BindCommands(wxWindow* frame, PaneOf paneOf);

} // namespace devemedit

#include <wx/event.h>
#include <wx/window.h>

template <class PaneOf>
void devemedit::BindCommands(wxWindow* frame, PaneOf paneOf)
{
    for (ECommand command : kCommands) {
        frame->Bind(wxEVT_MENU, [paneOf, command](wxCommandEvent&) { Do(paneOf(), command); }, MenuId(command));
        frame->Bind(wxEVT_UPDATE_UI, [paneOf, command](wxUpdateUIEvent& e) { e.Enable(CanDo(paneOf(), command)); },
                    MenuId(command));
    }
}
