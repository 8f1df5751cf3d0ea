// CBalloonTipWnd: a borderless pop-up in the shape of a speech balloon,
// its pointer at the lower right corner. It shows lines of an optional
// icon, a title and a text in two colours, has a small close button and
// can refresh itself periodically. Subclasses (the hardware status panel)
// fill the lines in RefreshBalloon. The geometry is plain arithmetic, reachable
// without a display.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <vector>
#include <wx/frame.h>
#include <wx/timer.h>

class wxButton;

namespace balloon {

struct SLine
{
    CString title;
    CString text;
    COLORREF textColour = 0;
    COLORREF titleColour = 0;
    UINT icon = 0;  // resource number; 0: none
};

// The measured columns of a showing.
struct SGeometry
{
    int titleColumn = 0;  // widest title + 5
    int textColumn = 0;   // widest text + 10
    int lineHeight = 0;   // title height + 5
    int width = 0;        // title column + text column + 45
    int height = 0;       // line height x lines + 40
};

// The geometry from the measured extents of each line's title and text
// (the line height from the titles' height).
SGeometry Measure(const std::vector<wxSize>& titles, const std::vector<wxSize>& texts);
// The window's rectangle for a pointer tip at (x, y): its lower right
// corner is the tip.
wxRect WindowRect(const SGeometry& geometry, int x, int y);
// The top-left corner MoveTo gives for (x, y).
wxPoint MovedCorner(const SGeometry& geometry, size_t lines, int x, int y);
// The window's outline: a rounded rectangle and the pointer triangle.
std::vector<wxPoint> PointerTriangle(const SGeometry& geometry);

} // namespace balloon

class CBalloonTipWnd : public wxFrame
{
public:
    enum
    {
        IDC_CLOSE = 1130,
        kRefreshTimer = 1
    };

    CBalloonTipWnd();
    ~CBalloonTipWnd() override;

    // Creates the window hidden, owned by the parent, with its close button
    // and font.
    bool Create(wxWindow* parent);

    int AddLine(const CString& title, COLORREF titleColour, const CString& text, COLORREF textColour, UINT icon);
    // Replaces a line; an index beyond the last line is ignored.
    void SetLine(int index, const CString& title, COLORREF titleColour, const CString& text, COLORREF textColour,
                 UINT icon);
    virtual void RemoveAllLines();
    const std::vector<balloon::SLine>& GetLines() const { return m_lines; }
    void SetRefreshPeriod(int milliseconds) { m_nRefreshPeriod = milliseconds; }
    int GetRefreshPeriod() const { return m_nRefreshPeriod; }

    // Shows the balloon with its pointer's tip at the screen point; nothing
    // when it is visible already.
    virtual void ShowAt(int x, int y);
    // Moves the shown balloon without resizing it.
    void MoveTo(int x, int y);
    // Repaints; subclasses rebuild their lines first.
    virtual void RefreshBalloon();
    virtual void Hide();
    BOOL IsShownFlag() const { return m_bShown; }
    const balloon::SGeometry& GetGeometry() const { return m_geometry; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnCloseButton(wxCommandEvent& event);

    BOOL m_bShown = FALSE;
    wxFont m_font;
    wxButton* m_closeButton = nullptr;
    int m_nRefreshPeriod = 0;
    balloon::SGeometry m_geometry;
    std::vector<balloon::SLine> m_lines;
    wxTimer m_timer;
};
