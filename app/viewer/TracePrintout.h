// The printout of a trace: the rows of the trace pane's visible level,
// with the pane's levels, expansions and header mode, drawn through the
// rows' print path (outlines and black text, no fills, no selection
// marks), page after page through the toolkit's
// printing framework (print, print preview, print to PDF), each page with
// its framed header (maker, product, date) and footer ("Page %d"). The page
// layout itself is CPrintPaginator's (TracePrinting.h).
#pragma once

#include "app/model/DisplaySettings.h"
#include "app/viewer/PrintSetupDlg.h"
#include "app/viewer/TracePrinting.h"

#include <memory>
#include <vector>

#include <wx/print.h>
#include <wx/weakref.h>

class CTraceRowRenderer;
class CViewerPane;

namespace viewer {

class CTracePrintout : public wxPrintout
{
public:
    // Prints the range of the pane's trace: from start to end (swapped
    // when start lies after end), or the rows selected in the pane's row
    // window when selection is set.
    CTracePrintout(CViewerPane* pane, const SPrintRange& range, bool fitToPage, const wxString& title);
    ~CTracePrintout() override;

    void OnPreparePrinting() override;
    bool OnBeginDocument(int startPage, int endPage) override;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) override;
    bool OnPrintPage(int page) override;
    void OnEndPrinting() override;

    // The print data of the system printer that prints this printout: its
    // print dialog's page ranges then print the pages they name.
    void SetSystemPrintData(const wxPrintData& data) { m_systemPrintData = data; }

    // The number of pages; 0 when nothing is to be printed.
    int GetPageCount() const { return m_nPageCount; }
    // The first and last item, after the begin step.
    const CTracePosition& GetStart() const { return m_start; }
    const CTracePosition& GetEnd() const { return m_end; }

private:
    class CItems;

    // The begin step: the range of a selection, a filtered-out first item
    // skipped; false when nothing is left to print.
    bool beginRange();
    // The DC's scale for the device and the page's size in logical units;
    // with measure, the rows' character size and height as well.
    void prepareDC(wxDC& dc, int& width, int& height, bool measure);
    void drawBands(wxDC& dc, int width, int height, int pageNumber);
    // Gives the system printer the document's page count once it is known.
    void keepSystemPageRanges();

    wxWeakRef<CViewerPane> m_pPane;
    SPrintRange m_range;
    bool m_bFitToPage;
    CTracePosition m_start;
    CTracePosition m_end;
    // The selected items in order, when printing the selection.
    std::vector<CTracePosition> m_selected;
    CDisplaySettings m_settings;
    std::unique_ptr<CItems> m_items;
    CPrintPaginator m_pages;
    int m_nPageCount = 0;
    int m_nFirstPage = 1;
    wxPrintData m_systemPrintData;
};

} // namespace viewer
