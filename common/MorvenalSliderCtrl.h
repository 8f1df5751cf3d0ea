// A slider drawn by itself in three chosen colours: the channel, the thumb
// and the selection range, with a bevelled thumb whose light and dark shades
// derive from the thumb colour. It behaves as wxSlider does: the same styles
// (wxSL_HORIZONTAL/VERTICAL, wxSL_AUTOTICKS, wxSL_TOP/LEFT/BOTTOM/RIGHT/BOTH
// for the side of the ticks, wxSL_SELRANGE), mouse and keyboard, and the
// same events (wxEVT_SCROLL_* and wxEVT_SLIDER).
//
// With ticks on both sides the thumb is a rounded rectangle; otherwise it
// points towards the ticks' side (bottom or right unless wxSL_TOP/LEFT).
#pragma once

#include "platform/Types.h"

#include <wx/control.h>
#include <wx/slider.h>

class CMorvenalSliderCtrl : public wxControl
{
public:
    // The colours derived from the thumb colour and the system colours.
    struct DerivedColors
    {
        COLORREF light1 = 0, light2 = 0, dark1 = 0, dark2 = 0;
        COLORREF outerGroove = 0, innerGroove = 0, highlight = 0;
    };

    // Where things are, in "along" (the channel's length) and "across"
    // coordinates: x/width along, y/height across.
    struct Layout
    {
        wxRect channel;
        wxRect thumb;
        int travelStart = 0;   // thumb centre at the minimum
        int travelEnd = 0;     // thumb centre at the maximum
        int nearTicks = -1;    // across position of the ticks before the thumb; -1: none
        int farTicks = -1;     // after the thumb; -1: none
    };

    CMorvenalSliderCtrl() = default;
    CMorvenalSliderCtrl(wxWindow* parent, wxWindowID id, int value, int minValue, int maxValue,
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                        long style = wxSL_HORIZONTAL);
    ~CMorvenalSliderCtrl() override;

    bool Create(wxWindow* parent, wxWindowID id, int value, int minValue, int maxValue,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxSL_HORIZONTAL);

    // --- colours ---
    // Stores the colour and rebuilds the derived ones; repaints with the
    // next paint.
    void SetChannelColor(COLORREF color);
    // Store the colour, rebuild the derived ones and repaint at once.
    void SetThumbColor(COLORREF color);
    void SetSelectionColor(COLORREF color);
    COLORREF GetChannelColor() const { return m_crChannel; }
    COLORREF GetThumbColor() const { return m_crThumb; }
    COLORREF GetSelectionColor() const { return m_crSelection; }
    const DerivedColors& GetDerivedColors() const { return m_derived; }

    // --- the slider ---
    void SetRange(int min, int max, BOOL redraw = FALSE);
    void GetRange(int& min, int& max) const
    {
        min = m_min;
        max = m_max;
    }
    int GetRangeMin() const { return m_min; }
    int GetRangeMax() const { return m_max; }
    void SetPos(int pos);
    int GetPos() const { return m_pos; }
    int GetValue() const { return m_pos; }
    void SetValue(int value) { SetPos(value); }
    void SetSelection(int start, int end);
    void GetSelection(int& start, int& end) const
    {
        start = m_selStart;
        end = m_selEnd;
    }
    void ClearSel(BOOL redraw = FALSE);
    void SetTicFreq(int freq);
    int GetTicFreq() const { return m_ticFreq; }
    int SetPageSize(int size);   // returns the previous size
    int GetPageSize() const { return m_pageSize; }
    int SetLineSize(int size);
    int GetLineSize() const { return m_lineSize; }
    bool IsThumbPressed() const { return m_pressed; }

    bool AcceptsFocus() const override { return IsEnabled(); }
    bool Enable(bool enable = true) override;

    // --- the arithmetic, reachable without a window ---
    // c with n added to each of red, green and blue that stays below 256
    // (a channel that would overflow stays as it is).
    static COLORREF LightenColor(COLORREF c, int n);
    // c with n taken from each channel that is at least n.
    static COLORREF DarkenColor(COLORREF c, int n);
    // The shades of the thumb, and the grooves from the button-shadow, 3-D
    // dark-shadow, button-face and button-highlight colours.
    static DerivedColors DeriveColors(COLORREF thumb, COLORREF shadow, COLORREF darkShadow, COLORREF face,
                                      COLORREF highlight);
    static Layout ComputeLayout(int along, int across, long style, int min, int max, int pos);
    // The thumb centre of pos, and the value nearest to a thumb centre.
    static int PixelFromValue(int travelStart, int travelEnd, int min, int max, int pos);
    static int ValueFromPixel(int travelStart, int travelEnd, int min, int max, int pixel);

protected:
    wxSize DoGetBestSize() const override;

private:
    bool IsVertical() const { return HasFlag(wxSL_VERTICAL); }
    Layout CurrentLayout() const;
    void GetColors();
    // The derived colours of a thumb colour with today's system colours.
    static DerivedColors ColorsFor(COLORREF thumb);
    // Sets the position as the user moved it and tells the owner.
    void MoveTo(int pos, wxEventType scrollType);
    void SendScroll(wxEventType type);

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    COLORREF m_crSelection = 0;
    COLORREF m_crChannel = 0;
    COLORREF m_crThumb = 0;
    DerivedColors m_derived;

    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    int m_selStart = 0;
    int m_selEnd = 0;
    int m_ticFreq = 1;
    int m_pageSize = 10;
    int m_lineSize = 1;
    bool m_pressed = false;
    int m_grabOffset = 0;   // mouse along position less thumb centre while dragging

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CMorvenalSliderCtrl);
};
