// What a page of a project window offers to its window's File and Edit
// commands: the window hands Print, Export, Copy, Cut and Paste to its
// active page when the page takes them.
#pragma once

#include "platform/CString.h"

class wxPrintout;

class IProjectPageCommands
{
public:
    virtual ~IProjectPageCommands() = default;

    // File > Print: the page prints itself (print dialog of its own).
    virtual bool CanPrint() const { return false; }
    virtual void Print() {}
    // What Print sends to the printer (the caller owns it).
    virtual wxPrintout* MakePrintout() { return nullptr; }

    // Export: the page writes itself as text to path. False, with the
    // reason in error, when the file could not be written.
    virtual bool CanExport() const { return false; }
    virtual bool SaveAsText(const CString& /*path*/, CString& /*error*/) { return false; }

    // Edit > Copy, Cut and Paste on what the page shows.
    virtual bool CanEdit() const { return false; }
    virtual void Copy() {}
    virtual void Cut() {}
    virtual void Paste() {}
};
