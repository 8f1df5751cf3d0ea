// CProjectPageActions: a page of a project window that prints, exports or
// takes the Edit commands, each as a member of its own; the project
// window's page commands reach them through IProjectPageCommands.
#pragma once

#include "app/sequencer/ProjectPageCommands.h"
#include "platform/CString.h"

class wxPrintout;

class CProjectPageActions : public IProjectPageCommands
{
public:
    virtual ~CProjectPageActions() = default;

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

    bool CanDoPageCommand(pagecmd::ECommand command) const override
    {
        switch (command) {
        case pagecmd::Print:
            return CanPrint();
        case pagecmd::Export:
            return CanExport();
        case pagecmd::Cut:
        case pagecmd::Copy:
        case pagecmd::Paste:
            return CanEdit();
        default:
            return false;
        }
    }
    void DoPageCommand(pagecmd::ECommand command) override
    {
        switch (command) {
        case pagecmd::Print:
            Print();
            break;
        case pagecmd::Cut:
            Cut();
            break;
        case pagecmd::Copy:
            Copy();
            break;
        case pagecmd::Paste:
            Paste();
            break;
        default:
            break;
        }
    }
    bool ExportPageText(const CString& path) override
    {
        CString error;
        return SaveAsText(path, error);
    }
};
