// IProjectPageCommands: the commands of the main frame that a project
// window hands to the active page of its sheet (Edit > Cut, Copy, Paste,
// Undo, Redo; Export; File > Import Program From .SMP File; View > Full
// Screen; File > Print and Print Preview). A page that does some of them
// implements this; the window enables each menu item only while the active
// page says it can do the command, and leaves it disabled otherwise.
#pragma once

#include "platform/CString.h"

namespace pagecmd {

enum ECommand : int
{
    Cut,
    Copy,
    Paste,
    Undo,
    Redo,
    Print,
    PrintPreview,
    FullScreen,
    ImportProgram,
    Export
};

} // namespace pagecmd

class IProjectPageCommands
{
public:
    // Whether the page does the command now.
    virtual bool CanDoPageCommand(pagecmd::ECommand command) const = 0;
    // Does the command (Export: see ExportPageText). Cut copies, then
    // deletes without asking.
    virtual void DoPageCommand(pagecmd::ECommand command) = 0;
    // Export: writes the page as text to the path; false when it could not
    // be written.
    virtual bool ExportPageText(const CString& path)
    {
        (void)path;
        return false;
    }
    // The project closes: its settings go at once, the page's window only
    // when the program is next idle; the page lets go of whatever points
    // into them.
    virtual void ReleaseProject() {}

protected:
    ~IProjectPageCommands() = default;
};
