/*
 * Runs print jobs through the toolkit and gives pages a printer-independent coordinate system.
 * PrintWithToolkit reduces a job to one result, which PrintMessage turns into text. A page calls
 * UseSixHundredthsOfAnInch on its DC before drawing, lays itself out within the returned size and
 * takes its font from PrintFont, whose height is in the same units.
 */
#include "app/sequencer/PagePrinting.h"

#include <wx/dc.h>

#include <algorithm>
#include <cmath>

namespace pageprint {

const char* PrintMessage(EPrintResult result)
{
    switch (result) {
    case EPrintResult::NoPrinter:
        return kNoPrinterMessage;
    case EPrintResult::Failed:
        return kPrintErrorMessage;
    // Printed and Cancelled need no message, so callers must expect nullptr.
    default:
        return nullptr;
    }
}

EPrintResult PrintWithToolkit(wxWindow* parent, wxPrintout& printout, bool onePage)
{
    wxPrintData data;
    if (!data.IsOk())
        return EPrintResult::NoPrinter;
    wxPrintDialogData dialogData(data);
    if (onePage) {
        dialogData.SetMinPage(1);
        dialogData.SetMaxPage(1);
        dialogData.SetFromPage(1);
        dialogData.SetToPage(1);
    } else {
        dialogData.SetAllPages(true);
        dialogData.EnablePageNumbers(false);
        dialogData.EnableSelection(false);
    }
    dialogData.EnablePrintToFile(false);
    wxPrinter printer(&dialogData);
    if (printer.Print(parent, &printout, true))
        return EPrintResult::Printed;
    // Print returns false both for a cancelled dialog and for an error; only the last error, read
    // right after the job, tells them apart.
    return wxPrinter::GetLastError() == wxPRINTER_CANCELLED ? EPrintResult::Cancelled : EPrintResult::Failed;
}

wxSize UseSixHundredthsOfAnInch(wxPrintout& printout, wxDC& dc)
{
    int ppiX = 0;
    int ppiY = 0;
    printout.GetPPIPrinter(&ppiX, &ppiY);
    if (ppiX <= 0 || ppiY <= 0)
        ppiX = ppiY = 600;
    int pageW = 0;
    int pageH = 0;
    printout.GetPageSizePixels(&pageW, &pageH);
    int dcW = 0;
    int dcH = 0;
    dc.GetSize(&dcW, &dcH);
    if (pageW <= 0 || pageH <= 0) {
        pageW = dcW;
        pageH = dcH;
    }
    // A preview draws the page smaller than the printer would.
    const double shrinkX = pageW > 0 && dcW > 1 ? static_cast<double>(dcW) / pageW : 1.0;
    const double shrinkY = pageH > 0 && dcH > 1 ? static_cast<double>(dcH) / pageH : 1.0;
    const double scaleX = ppiX / 600.0;
    const double scaleY = ppiY / 600.0;
    dc.SetMapMode(wxMM_TEXT);
    // With 300 ppi, a page 2400 pixels wide and a preview 600 wide, the scale is 0.5 x 0.25 =
    // 0.125. The returned width is 2400 / 0.5 = 4800 units, the same as on the printer, so the
    // layout does not change in a preview.
    dc.SetUserScale(scaleX * shrinkX, scaleY * shrinkY);
    dc.SetDeviceOrigin(0, 0);
    return wxSize(static_cast<int>(pageW / scaleX), static_cast<int>(pageH / scaleY));
}

wxFont PrintFont(double share)
{
    wxFont font(wxFontInfo().FaceName("Arial").Family(wxFONTFAMILY_SWISS));
    // Width 0 leaves the character width to the toolkit. A share of 0.05 would give 5 units and is
    // raised to 10.
    font.SetPixelSize(wxSize(0, std::max(10, static_cast<int>(std::lround(100 * share)))));
    return font;
}

} // namespace pageprint
