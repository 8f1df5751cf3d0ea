// The push part of the library's drop-menu buttons.
//
// A push button with centred text. With the owner-draw style and both a
// pressed and a normal bitmap it shows the bitmap of its state stretched
// over itself instead; otherwise it shows the standard push-button face
// (with its image in place of the text when it has the bitmap or icon
// style and an image). The drop-menu button that creates it fills it in.
#pragma once

#include "common/OwnerDrawButton.h"
#include "common/WindowStyles.h"
#include "platform/CString.h"

#include <wx/bitmap.h>

class CButtonCtrl : public COwnerDrawButton
{
public:
    CButtonCtrl();
    // style: window style word with the push-button bits (BS_*).
    bool Create(wxWindow* parent, wxWindowID id, const CString& text, DWORD style, const wxPoint& pos,
                const wxSize& size);
    ~CButtonCtrl() override;

    // The button's text (kept as a copy) and window label.
    void SetButtonText(const CString& text);
    const CString& GetButtonText() const { return m_strText; }

    // The push-button style word; redraw repaints at once.
    void SetButtonStyle(DWORD style, bool redraw = true);
    DWORD GetButtonStyle() const { return m_dwStyle; }

    // The bitmaps (by resource number) drawn while pressed and otherwise.
    void SetBitmapIds(UINT nPressed, UINT nNormal);
    UINT GetPressedBitmapId() const { return m_nPressedBitmap; }
    UINT GetNormalBitmapId() const { return m_nNormalBitmap; }

    void SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_crText; }

    // A value the owner hands over; the button keeps it.
    void SetExtra(DWORD value) { m_dwExtra = value; }
    DWORD GetExtra() const { return m_dwExtra; }

    // The image shown with the bitmap or icon style.
    void SetImage(const wxBitmap& image);
    const wxBitmap& GetImage() const { return m_image; }

    // Draws the standard face that many pixels wider than the button, so
    // that its right end (border and corners) falls outside and the part
    // drawn beside the button continues the same face: the push part of a
    // split button. 0: the face fits the button.
    void SetFaceJoinedRight(int pixels);
    int GetFaceJoinedRight() const { return m_joinRight; }

    // The owner-drawn face shows the bitmaps only when both are given.
    bool DrawsBitmaps() const;

    // The inset of the focus rectangle over bitmaps: min(3, min(w, h) / 5),
    // counting width and height inclusively.
    static int FocusInset(int width, int height);

    // Draws the owner-drawn face.
    virtual void DrawItem(wxDC& dc, const CRect& rect, const ButtonDrawState& state);

protected:
    void PaintButton(wxDC& dc, const CRect& rect, const ButtonDrawState& state) override;
    wxSize DoGetBestSize() const override;

private:
    void DrawStandardFace(wxDC& dc, const CRect& rect, const ButtonDrawState& state, const wxColour& text);

    wxBitmap m_bitmap;  // the bitmap last drawn
    CString m_strText = "Buttun";
    DWORD m_dwStyle = WS_CHILD | WS_VISIBLE;
    UINT m_nID = 1001;
    UINT m_nPressedBitmap = 0;
    UINT m_nNormalBitmap = 0;
    COLORREF m_crText = RGB(0, 0, 0);
    DWORD m_dwExtra = 255;
    wxBitmap m_image;
    int m_joinRight = 0;
};
