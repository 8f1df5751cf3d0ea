// CCurveView: the window of an inrush-current curve. It draws the curve in
// a plot with a time axis below and a value axis at the left, an optional
// dotted grid, a crosshair cursor on one sample and an information box,
// and lets the user zoom and scroll with the "Inrush Current" bar's
// buttons, the context menu, keys, scroll bars and a rubber-band rectangle.
// While it exists the main frame shows the "Inrush Current" bar, whose
// read-out boxes get the cursor's time and value and the pass/fail verdict
// of the charge the device drew. While it is the active window the File
// menu offers "Save As &Text", Print and Print Preview.
//
// A frame is composed off screen and copied to the window in one block;
// the crosshair and the rubber band are drawn over the composed plot (the
// toolkit has no inverting drawing). The arithmetic is curveplot's
// (app/analysis/CurvePlot.h).
#pragma once

#include "app/analysis/CurvePlot.h"

#include "platform/CString.h"

#include <vector>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/docview.h>

class CCurveDoc;
class wxDC;
class wxMenu;
class wxMenuItem;
class wxPrintout;
class wxWindow;

class CCurveView : public wxView
{
    wxDECLARE_DYNAMIC_CLASS(CCurveView);

public:
    // Commands of the bar, the context menu and the File menu.
    enum ECommand : int
    {
        ID_ZOOM_IN = 32772,
        ID_ZOOM_OUT = 32774,
        ID_BEST_FIT = 32785,
        ID_SHOW_CURSOR = 32781,
        ID_SHOW_GRID = 33134,
        ID_SHOW_INFO = 33177,
        ID_SAVE_AS_TEXT = 1003,
        ID_SAVE_AS_PCX = 33188,
    };
    // The read-out boxes of the "Inrush Current" bar.
    enum EReadOut : int
    {
        IDC_READOUT_X = 112,
        IDC_READOUT_Y = 113,
        IDC_VERDICT = 114,
    };
    static constexpr const char* kTextExportFailed = "The text file could not be written:";

    // Colours of the screen.
    static const wxColour kBackground;
    static const wxColour kCurve;
    static const wxColour kAxis;
    static const wxColour kText;
    static const wxColour kGrid;
    static const wxColour kCursor;

    CCurveView() = default;
    ~CCurveView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    void OnDraw(wxDC*) override {}
    bool OnClose(bool deleteWindow) override;
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
    wxPrintout* OnCreatePrintout() override;

    CCurveDoc* GetCurveDocument() const;
    wxWindow* GetCanvas() const;
    const curveplot::SWindow& GetPlotWindow() const { return m_window; }
    // The plot inside the canvas' client area.
    CRect GetPlotRect() const;
    bool IsCursorShown() const { return m_bShowCursor; }
    bool IsGridShown() const { return m_bShowGrid; }
    bool IsInfoShown() const { return m_bShowInfo; }

    // Runs a command of the bar, the context menu or the File menu; false
    // when it is none of the view's.
    bool RunCommand(int command);
    // The context menu's entries, in order, with their checks set.
    wxMenu* MakeContextMenu() const;

    // The view composed into a bitmap of a size, as the screen shows it
    // (the picture export's source).
    wxBitmap Render(const wxSize& size) const;

    // The view's command ids, by what they do: the inrush view's are the
    // enumerators above, the droop viewer's its own bar's.
    struct SCommandIds
    {
        int zoomIn, zoomOut, bestFit, showCursor, showGrid, showInfo, saveAsText, saveAsPcx;
    };
    virtual const SCommandIds& CommandIds() const;

    // --- the operations behind the commands and keys ---
    void ZoomIn();
    void ZoomOut();
    void BestFit();
    void ToggleCursor();
    void ToggleGrid();
    void ToggleInfo();
    void MoveCursor(int index);
    void OnExportText();
    void OnSaveAsPicture();

protected:
    // What the kinds of curve window do differently: the main frame's bar
    // they show and fill (curvebar::), the verdict written into it,
    // the unit of the value read-out, the information box (its top and its
    // lines with their colours), the printed result lines and the text
    // export's heading.
    virtual int curveBar() const;
    virtual void writeVerdict();
    virtual CString valueUnit() const;
    struct SInfoLine
    {
        CString text;
        wxColour colour;
    };
    virtual int infoBoxTop() const { return 20; }
    virtual std::vector<SInfoLine> infoLines() const;
    virtual std::vector<CString> printedResults() const;
    virtual CString textHeading() const;

private:
    class CCanvas;
    class CPrintout;
    friend class CCanvas;
    friend class CPrintout;

    // The enumerator of a command of this view; 0 for none of its own.
    int baseCommand(int command) const;
    void initialUpdate();
    void updateScrollBars();
    void repaint();
    void showCursorReadout();
    void installFileItems(bool install);
    void paint(wxDC& dc, const wxSize& size) const;
    void drawAxes(wxDC& dc, const CRect& client, const CRect& plot) const;
    void drawInfoBox(wxDC& dc, const CRect& client) const;

    // Input of the canvas.
    void onLeftDown(const wxPoint& at);
    void onMotion(const wxPoint& at);
    void onLeftUp(const wxPoint& at);
    void onScroll(int orient, curveplot::EScroll action, int track);
    bool onKey(int keyCode, bool control);

    CCanvas* m_pCanvas = nullptr;
    curveplot::SWindow m_window;
    bool m_bInitialized = false;
    // The information box starts hidden.
    bool m_bShowInfo = false;
    bool m_bShowCursor = true;
    bool m_bShowGrid = true;
    bool m_bDragging = false;
    wxPoint m_ptDragStart;
    wxPoint m_ptDragNow;
    wxMenuItem* m_pSaveTextItem = nullptr;
    wxMenuItem* m_pPrintItem = nullptr;
    wxMenuItem* m_pPreviewItem = nullptr;
    wxMenuItem* m_pFileSeparator = nullptr;
};
