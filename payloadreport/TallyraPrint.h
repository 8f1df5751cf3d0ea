// Printing a payload report: the rows in bands of a printed page's height,
// each band over as many pages side by side as the data is wide, with a
// header band (title, maker, date) and a footer ("Page n", n from 0). The
// page arithmetic is plain logic (payloadprint::); CTallyraPrintout runs it
// for the toolkit's printer and preview, one logical unit a screen pixel.
#pragma once

#include <string>

#include <wx/cmndata.h>
#include <wx/print.h>

class CTallyraView;

namespace payloadprint {

inline constexpr const char* kTitle = "Ostrelva Suite - Data Report";
inline constexpr const char* kMaker = "Tarvenel";

struct SLayout
{
    int rowsPerPage = 0;  // rows of a printed page
    int across = 1;       // pages side by side in a band
    int down = 0;         // bands
    int pages = 0;        // across x down
};
// Pages of pageWidth x pageHeight logical units: 100 units of each page
// are the header and the footer, 20 units the data's right margin.
SLayout Layout(int pageWidth, int pageHeight, int rowHeight, int dataWidth, int totalRows);

struct SPage
{
    int band = 0;    // the band of rows
    int column = 0;  // the page within the band, from its left
};
SPage PageOf(int n, int across);

// The header strips of a printed page: as wide as the data (dataEnd) or
// the page, whichever is wider; the sub-header's caption centred in the
// page's part right of the painter's left edge (painterLeft), so that it
// prints on the page and not where a wider screen would centre it.
struct SStrips
{
    int content = 0;
    int centre = 0;
};
SStrips PrintStrips(int dataEnd, int pageWidth, int painterLeft);
// "Page n", n counted from 0.
std::string PageText(int n);

} // namespace payloadprint

class CTallyraPrintout : public wxPrintout
{
public:
    explicit CTallyraPrintout(CTallyraView& view);

    void OnPreparePrinting() override;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool OnPrintPage(int page) override;
    void OnEndPrinting() override;

    const payloadprint::SLayout& GetLayout() const { return m_layout; }
    // The printer's data (sharing the print job it will hold), so that a
    // page range of the print dialog prints the pages it names.
    void SetSystemPrintData(const wxPrintData& data) { m_systemPrintData = data; }

private:
    void mapPage(int& width, int& height);
    void keepSystemPageRanges();

    CTallyraView& m_view;
    payloadprint::SLayout m_layout;
    wxPrintData m_systemPrintData;
};
