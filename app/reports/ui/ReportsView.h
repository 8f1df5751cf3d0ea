// CReportsView: the window of a table report. The header tables stay at
// the top, the other tables scroll by rows under the vertical bar and every
// table by columns under the horizontal one (fixed cells stay). Each
// redraw locates the rows, sets the bars, lays the columns out and draws
// the shown part into an off-screen picture, which the window then shows
// in one piece. Positions are character units of the report font (the
// width and height of "B").
//
// The views of the measuring projects' reports derive from it. Its frame
// is made by the frame maker the program sets (its MDI child frame);
// without one, a plain document frame.
#pragma once

#include "app/reports/ReportPainter.h"
#include "app/reports/ReportViewRules.h"
#include "app/reports/ui/ReportTextCache.h"

#include <wx/bitmap.h>
#include <wx/docview.h>
#include <wx/font.h>

#include <functional>
#include <memory>

class CReportsDoc;
class wxPanel;
class wxScrollBar;
class wxScrollEvent;
class wxWindow;

class CReportsView : public wxView
{
    wxDECLARE_DYNAMIC_CLASS(CReportsView);

public:
    using FrameMaker = std::function<wxFrame*(wxDocument* doc, wxView* view)>;
    static void SetFrameMaker(FrameMaker maker);

    CReportsView() = default;
    ~CReportsView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    // The first update is the initial one: the bars get the window's size.
    // Later ones write the total size into the page setup and redraw.
    void OnUpdate(wxView* sender, wxObject* hint) override;
    void OnDraw(wxDC* dc) override;
    bool OnClose(bool deleteWindow) override;

    // Locates, lays out and draws the report into the picture, and shows it.
    virtual void Redraw();
    // Draws tables first to last (and the header and bottom tables) with
    // the painter; erase draws everything in the background colour.
    virtual void DrawTables(IReportSurface& surface, int first, int last, bool erase);

    CReportsDoc* GetReportsDoc() const;
    // The window the report is drawn in, and its bars.
    wxWindow* GetArea() const { return m_pArea; }
    wxScrollBar* GetVScrollBar() const { return m_pVBar; }
    wxScrollBar* GetHScrollBar() const { return m_pHBar; }
    // What the last redraw composed (the window's size).
    const wxBitmap& GetPicture() const { return m_picture; }
    int GetCharWidth() const { return m_nCharWidth; }
    int GetCharHeight() const { return m_nCharHeight; }
    int GetRowUnit() const { return m_nRowUnit; }
    // How often the user was told that the window is too small.
    int GetTooSmallCount() const { return m_nToldTooSmall; }

protected:
    void OnInitialUpdate();
    void MeasureCharacter();
    void OnScroll(wxScrollEvent& event, bool vertical);

    int m_nRowUnit = 1;
    bool m_bInitialised = false;
    int m_nCharWidth = 0;
    int m_nCharHeight = 0;
    int m_nRightMargin = 0;
    int m_nFixedRows = 0;
    CReportPainter m_painter;
    std::unique_ptr<wxFont> m_pFont;

private:
    void layOutWindows();
    void onPaint();
    void showPicture();
    reportview::SScrollBar barOf(const wxScrollBar* bar) const;
    void setBar(wxScrollBar* bar, const reportview::SScrollBar& state);

    wxPanel* m_pPanel = nullptr;
    wxWindow* m_pArea = nullptr;
    wxScrollBar* m_pVBar = nullptr;
    wxScrollBar* m_pHBar = nullptr;
    wxBitmap m_picture;
    bool m_bPictureShown = false;
    bool m_bPainting = false;
    reportview::SScrollBar m_vBar;
    reportview::SScrollBar m_hBar;
    reportview::CTooSmallNotice m_tooSmall;
    int m_nToldTooSmall = 0;
    // The texts drawn, kept laid out from redraw to redraw.
    CReportTextCache m_texts;
};
