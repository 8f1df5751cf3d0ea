// The printout of an exerciser program: the program's rows as the editor
// shows them, laid out by exrprint (app/exerciser/ExrProgramPrintLayout.h)
// in screen-sized units on the printer, with the header band and the page
// number on each page. The rows are measured and drawn with a copy of the
// editor's display settings, so that printing leaves the screen's character
// size and row height as they were.
#pragma once

#include "app/exerciser/ExrProgramPrintLayout.h"
#include "app/model/DisplaySettings.h"

#include <memory>
#include <vector>

#include <wx/print.h>
#include <wx/weakref.h>

class CExrProgramPane;
class CTraceRowRenderer;
class CUSBTransfer;

class CExrProgramPrintout : public wxPrintout
{
public:
    explicit CExrProgramPrintout(CExrProgramPane* pane, const wxString& title = "Exerciser Program");
    ~CExrProgramPrintout() override;

    void OnPreparePrinting() override;
    bool OnBeginDocument(int startPage, int endPage) override;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) override;
    bool OnPrintPage(int page) override;

    // The number of pages; 0 when there is nothing to print.
    int GetPageCount() const { return m_layout.PageCount(); }
    const exrprint::SLayout& GetLayout() const { return m_layout; }

private:
    // Scales the DC so that a logical unit is a screen pixel on the
    // printer; the page's size in those units.
    void prepareDC(wxDC& dc, int& width, int& height);
    std::unique_ptr<CTraceRowRenderer> rowFor(CUSBTransfer* transfer, int index);
    void drawFrame(wxDC& dc, int width, int height, int page);

    wxWeakRef<CExrProgramPane> m_pPane;
    CDisplaySettings m_settings;
    exrprint::SLayout m_layout;
    std::vector<int> m_rowCounts;
    int m_nPageWidth = 0;
    int m_nFirstPage = 1;
};
