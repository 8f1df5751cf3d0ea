// CBitViewDlg: the modeless bit view of the packet under the trace viewer's
// X cursor: the field ruler and the two data-line waveforms of the pane's
// bit stream, with zoom, scrolling, two pointers and the bit, byte, field
// and value under the X pointer. Its "P" and "N" buttons post the window
// messages below to the parent, which moves its cursor and calls Setup.
#pragma once

#include "app/render/BitViewState.h"

#include <wx/dialog.h>

class CDisplaySettings;
class wxButton;
class wxPanel;
class wxScrollBar;
class wxStaticText;

class CBitViewDlg : public wxDialog
{
public:
    // Posted to the parent (EVT_WINDOW_MESSAGE) with no parameters.
    static constexpr UINT WM_BITVIEW_NEXT_PACKET = 2958;
    static constexpr UINT WM_BITVIEW_PREVIOUS_PACKET = 2959;
    // Posted when the user closes the window (its close box, the window
    // manager's close, Escape): the parent hides it, as its Show\Hide
    // command does, and keeps it for the next showing.
    static constexpr UINT WM_BITVIEW_CLOSE = 2960;

    // Control ids of the dialog.
    enum
    {
        IDC_SCROLL = 1001,
        IDC_NEXT = 1002,
        IDC_PREVIOUS = 1003,
        IDC_ZOOM_IN = 2577,   // "Z-": wider bits
        IDC_ZOOM_OUT = 2578,  // "Z+": narrower bits
        IDC_TO_X = 2581,
        IDC_TO_Y = 2582,
        IDC_DISTANCE = 2667,
        IDC_BYTE = 2668,
        IDC_BIT = 2669,
        IDC_AREA = 2670,
        IDC_LINE_PLUS = 2671,
        IDC_LINE_MINUS = 2672,
        IDC_FIELD = 2673,
        IDC_VALUE = 2674,
        IDC_SAMPLE = 2676
    };

    // The stream and settings stay the parent's; either may be null, and
    // then the dialog shows nothing of a packet.
    CBitViewDlg(wxWindow* parent, CPacketBitStream* stream, const CDisplaySettings* settings);

    // The parent attached another packet to the stream.
    void Setup();

    CBitViewState& GetState() { return m_state; }
    wxPanel* GetArea() const { return m_area; }
    // Draws the view of a drawing area of the size (also what a paint shows).
    void DrawArea(wxDC& dc, const wxSize& size);

private:
    void build();
    void afterChange();
    void showStatus();
    void onPaint(wxPaintEvent& event);
    void onScroll(wxScrollEvent& event);
    void onMouse(wxMouseEvent& event);

    CBitViewState m_state;
    const CDisplaySettings* m_pSettings;
    wxPanel* m_area = nullptr;
    wxScrollBar* m_scroll = nullptr;
    wxButton* m_zoomOut = nullptr;
    wxButton* m_zoomIn = nullptr;
    wxStaticText* m_distance = nullptr;
    wxStaticText* m_bit = nullptr;
    wxStaticText* m_byte = nullptr;
    wxStaticText* m_field = nullptr;
    wxStaticText* m_value = nullptr;
    wxStaticText* m_sample = nullptr;
};
