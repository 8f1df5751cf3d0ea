// Printing of the project pages that print themselves (settings, note):
// pages laid out in units of 1/600 inch from the page's printable corner,
// Arial 12 point, and the print dialog that sends them to the printer.
#pragma once

#include "platform/CString.h"

#include <wx/print.h>

class wxWindow;

class CProjectPagePrintout : public wxPrintout
{
public:
    CProjectPagePrintout();

protected:
    // Prepares the page's DC; false without one.
    bool BeginPage();
    // Page units (1/600 inch) to the DC's units, and back.
    int X(int units) const;
    int Y(int units) const;
    double UnitsOf(int device) const;
    // The page's height in page units below its top margin.
    int PageHeightUnits() const;
    void Text(int x, int y, const CString& text);
    void HorizontalLine(int y, int x0, int x1);
    void Frame(int x0, int y0, int x1, int y1);
    // The width of "X" in page units.
    int CharWidthUnits();

private:
    double m_scale = 1.0;
    int m_left = 0;
    int m_top = 0;
    int m_pageHeight = 0;
};

// The print dialog for the printout's pages, then the print job. A job
// that cannot start tells the user.
void PrintProjectPage(wxWindow* parent, wxPrintout* printout);
