// Printing of the analyzer project pages (the sequencer text, the timing
// analyzer settings) through the toolkit's printing: how a job ended and
// the message the user gets, the job run with the print dialog, and the
// page's units of 1/600 inch on any printer's DC.
#pragma once

#include <wx/font.h>
#include <wx/print.h>

#include <functional>

namespace pageprint {

inline constexpr const char* kNoPrinterMessage = "Can not find printer. Please check installed/default printers.";
inline constexpr const char* kPrintErrorMessage = "Printing error occurred. Unable to find printer.";

enum class EPrintResult
{
    Printed,
    Cancelled,  // the user closed the print dialog
    NoPrinter,  // no printer settings could be had
    Failed      // the job could not be started or a page not ended
};
// The message for a result; nullptr for none.
const char* PrintMessage(EPrintResult result);

// Runs a print job: a print dialog first; with onePage its page range is 1
// to 1, else it offers all pages without page numbers, selection or print
// to file.
EPrintResult PrintWithToolkit(wxWindow* parent, wxPrintout& printout, bool onePage);

// What a page prints with: the toolkit's printer, or in tests a runner of
// their own.
using PrintRunner = std::function<EPrintResult(wxPrintout& printout)>;

// Scales the printout's DC so that one logical unit is 1/600 inch on the
// printer (and the same share of a preview); the page's size in those
// units.
wxSize UseSixHundredthsOfAnInch(wxPrintout& printout, wxDC& dc);

// The 12-point "Arial" of the printed pages, in units of 1/600 inch (100
// units high); scaled by share when a page must fit more lines.
wxFont PrintFont(double share = 1.0);

} // namespace pageprint
