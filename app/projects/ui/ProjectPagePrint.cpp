/*
 * Converts page layouts given in 1/600 inch units into printer pixels and sends a finished
 * printout to the printer. BeginPage has to run first on each page: it sets the scale, the margins
 * and the font that the coordinate and drawing helpers then use. PrintProjectPage stands apart
 * from the layout and runs the whole job through the print dialog.
 */
#include "app/projects/ui/ProjectPagePrint.h"

#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/app.h>
#include <wx/dc.h>
#include <wx/window.h>

#include <algorithm>
#include <memory>

CProjectPagePrintout::CProjectPagePrintout()
    : wxPrintout(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Ostrelva"))
{
}

bool CProjectPagePrintout::BeginPage()
{
    wxDC* dc = GetDC();
    if (!dc)
        return false;
    int ppiX = 0;
    int ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    if (ppiX <= 0)
        ppiX = 72;
    int width = 0;
    int height = 0;
    dc->GetSize(&width, &height);
    // Device pixels per page unit. At 300 dpi the scale is 0.5 and the margin 150 pixels, so a
    // page 3300 pixels high holds (3300 - 300) / 0.5 = 6000 units.
    m_scale = ppiX / 600.0;
    // Half an inch of margin around the page.
    m_left = ppiX / 2;
    m_top = ppiX / 2;
    m_pageHeight = static_cast<int>((height - 2 * m_top) / m_scale);
    // Arial 12 point in the printer's units.
    const int pixels = std::max(1, ppiX * 12 / 72);
    wxFont font(wxFontInfo().Family(wxFONTFAMILY_SWISS).FaceName("Arial"));
    font.SetPixelSize(wxSize(0, pixels));
    dc->SetFont(font);
    dc->SetPen(*wxBLACK_PEN);
    dc->SetBrush(*wxTRANSPARENT_BRUSH);
    dc->SetTextForeground(*wxBLACK);
    return true;
}

int CProjectPagePrintout::X(int units) const
{
    return m_left + static_cast<int>(units * m_scale);
}

int CProjectPagePrintout::Y(int units) const
{
    return m_top + static_cast<int>(units * m_scale);
}

double CProjectPagePrintout::UnitsOf(int device) const
{
    return m_scale > 0 ? device / m_scale : device;
}

int CProjectPagePrintout::PageHeightUnits() const
{
    return m_pageHeight;
}

void CProjectPagePrintout::Text(int x, int y, const CString& text)
{
    if (wxDC* dc = GetDC())
        dc->DrawText(platform::wx::ToWx(text), X(x), Y(y));
}

void CProjectPagePrintout::HorizontalLine(int y, int x0, int x1)
{
    if (wxDC* dc = GetDC())
        dc->DrawLine(X(x0), Y(y), X(x1), Y(y));
}

void CProjectPagePrintout::Frame(int x0, int y0, int x1, int y1)
{
    // Width and height are differences of converted corners, so the edges fall on the same pixels
    // as lines drawn at these units.
    if (wxDC* dc = GetDC())
        dc->DrawRectangle(X(x0), Y(y0), X(x1) - X(x0), Y(y1) - Y(y0));
}

int CProjectPagePrintout::CharWidthUnits()
{
    wxDC* dc = GetDC();
    if (!dc)
        return 60;
    return std::max(1, static_cast<int>(UnitsOf(dc->GetTextExtent("X").x) + 0.5));
}

void PrintProjectPage(wxWindow* parent, wxPrintout* printout)
{
    // Takes ownership: the printout is deleted on every way out, so the caller must not use it
    // afterwards.
    std::unique_ptr<wxPrintout> owned(printout);
    if (!owned)
        return;
    int minPage = 1;
    int maxPage = 1;
    int from = 1;
    int to = 1;
    owned->GetPageInfo(&minPage, &maxPage, &from, &to);
    wxPrintDialogData data;
    data.SetMinPage(minPage);
    data.SetMaxPage(maxPage);
    data.SetFromPage(from);
    data.SetToPage(to);
    data.EnablePageNumbers(maxPage > 1);
    data.EnableSelection(false);
    data.SetNoCopies(1);
    wxPrinter printer(&data);
    // Print also returns false when the user cancels the dialog; the last error tells the two
    // apart, and a cancel stays silent.
    if (!printer.Print(parent, owned.get(), true) && wxPrinter::GetLastError() == wxPRINTER_ERROR)
        AfxMessageBox("Printing error occurred. Unable to find printer.", MB_OK | MB_ICONEXCLAMATION);
}
