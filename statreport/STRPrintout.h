// The statistical report printed: every page of the report drawn as one
// tall table (one logical unit a screen pixel, the form's font), cut into
// printer pages down and across, each with the header (maker, product,
// date) and the footer ("Page n") in frames.
#pragma once

#include "statreport/ReportData.h"
#include "statreport/ReportOutput.h"

#include <ctime>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/print.h>

class CSTRPrintout : public wxPrintout
{
public:
    // Takes what it prints from the report at once: a preview left open
    // keeps showing it after the report's form has gone. The date is the
    // one printed.
    CSTRPrintout(CSTRReportItems& report, const std::tm& date);

    // The font the table is printed in: Arial of 18 pixels.
    static wxFont PrintFont();

    void OnPreparePrinting() override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool HasPage(int page) override;
    bool OnBeginDocument(int startPage, int endPage) override;
    bool OnPrintPage(int page) override;

    // Whether the last preparation found no printer to measure pages on
    // (the user was told).
    bool NoPrinter() const { return m_noPrinter; }
    const strout::SPrintPages& Pages() const { return m_pages; }

private:
    // Maps one logical unit to a screen pixel and selects the font.
    void prepareDC(wxDC& dc);
    void drawTable(wxDC& dc, int page, const wxRect& area);
    void writeHeaderAndFooter(wxDC& dc, int page, const wxRect& area);

    std::tm m_date;
    std::vector<strout::SOutputPage> m_output;
    strout::SPrintExtent m_extent;
    std::string m_product;
    strout::SPrintPages m_pages;
    int m_firstPage = 1;
    int m_charW = 0;
    int m_charH = 0;
    bool m_noPrinter = false;
};
