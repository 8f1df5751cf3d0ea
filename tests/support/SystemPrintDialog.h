// Printing through the system's print dialog as the user does. The dialog
// a command opens (the toolkit's printer shows GTK's own) is found on
// screen by the clock, on a GLib timer, and answered with real clicks: the
// "Print to File" printer's row, the "PDF" output format, the "File:"
// button and its chooser (the name given as the file chooser helpers give
// it), the range ("All Pages", "Pages:" with the pages typed, or
// "Selection"), the copies and Print. The toolkit then writes the PDF, which is
// waited for until it is whole. A preview window the program opens is
// found on screen and its page read back as pixels.
#pragma once

#include "support/PrintedPages.h"

#include <wx/gdicmn.h>
#include <wx/image.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class wxPreviewFrame;

namespace testsupport {

// How the dialog is answered.
struct SPrintChoice
{
    std::filesystem::path pdf;  // the file "Print to File" writes (PDF)
    std::string pages;          // typed into "Pages:" ("2-4"); empty: "All Pages"
    bool selection = false;     // "Selection" instead (fails when the dialog offers none)
    int copies = 1;             // typed into "Copies:" when not 1
    bool cancel = false;        // Cancel, instead of all the above
};

// What became of one dialog.
struct SPrintDialogOutcome
{
    bool seen = false;       // a print dialog came on screen
    bool printed = false;    // its Print button took the click and it closed
    bool cancelled = false;  // its Cancel button took the click and it closed
    bool asked = false;      // a question came up (and was turned down)
    bool over = false;       // the answer has ended, one way or another
    std::string failure;     // what went wrong, when something did
};

// Looks for the system print dialog on a GLib timer and answers it with
// `choice` once it is on screen. May be called before the click, key or
// menu command that opens the dialog: the timer leaves the loop free to
// take it. `before`, when given, runs on every look until it returns true
// (a dialog of the program's own ahead of the system's). A dialog not on
// screen within `waitMs`, or one that does not take the answer within a
// minute, is cancelled and the outcome says why: a test never stands in
// the dialog's loop. A question asked meanwhile (a file to replace) is
// turned down.
std::shared_ptr<SPrintDialogOutcome> WhenPrintDialogOpen(const SPrintChoice& choice,
                                                        std::function<bool()> before = {},
                                                        int waitMs = 60000);

// Runs print (the user's command) and answers the dialog it opens with
// choice; then waits until the PDF is whole. True when the dialog was
// answered, nothing was asked and the file holds the pages; a failure says
// what went wrong.
bool PrintThroughSystemDialog(const std::function<void()>& print, const SPrintChoice& choice,
                              const std::function<bool()>& before = {});

// Runs print and answers the dialog it opens with a real click on Cancel;
// true when a dialog came and closed so.
bool CancelSystemPrintDialog(const std::function<void()>& print);

// Runs command and watches for a print dialog for waitMs; true when none
// came (one that did is cancelled).
bool NoSystemPrintDialogComes(const std::function<void()>& command, int waitMs = 3000);

// The same with the pages as "first-last" (all when empty).
bool PrintToFileThroughSystemDialog(const std::function<void()>& print, const std::filesystem::path& file,
                                    const std::string& pages = {}, const std::function<bool()>& before = {});

// Whether the system's print dialog is on screen; when cancel, it is
// answered with Cancel.
bool SystemPrintDialogShown(bool cancel);

// The preview window on screen, waited for by the clock (nullptr when none
// came within timeoutMs).
wxPreviewFrame* ShownPreviewFrame(int timeoutMs = 30000);

// The page the preview window shows, as the screen shows it: the paper of
// its canvas, read back once the canvas has drawn something dark on it. A
// page taller or wider than the canvas is first made smaller with the
// window's Zoom Out button. An empty image when the window shows no paper
// within 30 s.
wxImage CapturePreviewPage(wxPreviewFrame* preview);

// The same page, for the band checks of a printed page; fails the test
// when the window showed none, or a blank or all-black page.
CRenderedPage ReadPreviewPage(wxPreviewFrame* preview);

// A real click on the preview window's Print button (the dialog it opens
// is answered by WhenPrintDialogOpen or PrintThroughSystemDialog).
bool ClickPreviewPrint(wxPreviewFrame* preview);

// Closes the preview window with a real click on its Close button, and
// waits for it to go.
bool ClosePreview(wxPreviewFrame* preview);

} // namespace testsupport
