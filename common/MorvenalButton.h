// The library's image button: an icon or a bitmap beside or above its text.
//
// In automatic layout the image stands `image offset` pixels from the left
// edge, centred vertically (centred both ways when there is no text), and
// the text is centred in the room right of the image. In stored-position
// layout both stand where the caller put them, a coordinate of -1 centring
// them on that axis. A pressed button shifts its content one pixel right
// and down. It can show a default-button frame and a small coloured tab in
// its top-left corner.
#pragma once

#include "common/OwnerDrawButton.h"

#include <wx/bitmap.h>

// What the layout of an image button depends on.
struct MorvenalButtonLayoutInput
{
    CSize client;            // the button's size
    bool automatic = true;   // automatic layout, else stored positions
    CPoint imagePos;         // stored positions (-1 centres)
    CPoint textPos;
    int imageOffset = 4;
    int textOffset = 8;
    bool hasImage = false;
    CSize image;
    bool hasText = false;
    CSize text;              // extent of the text
    bool pressed = false;
};

// Top-left corners of the image and the text.
struct MorvenalButtonLayout
{
    CPoint image;
    CPoint text;
};

MorvenalButtonLayout LayOutMorvenalButton(const MorvenalButtonLayoutInput& in);

class CMorvenalButton : public COwnerDrawButton
{
public:
    CMorvenalButton();
    CMorvenalButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);
    ~CMorvenalButton() override;

    // The icon of resource `id` at cx by cy; FALSE (nothing changed) when it
    // cannot be loaded. The bitmap is no longer shown.
    BOOL SetIcon(UINT id, int cx, int cy);
    // The bitmap of resource `id` at cx by cy; the icon is no longer shown.
    BOOL SetBitmap(UINT id, int cx, int cy);
    // As SetBitmap, with the colour `mask` showing the button face (and
    // white in the disabled look).
    BOOL SetMaskedBitmap(UINT id, int cx, int cy, COLORREF mask);

    void SetColorTab(COLORREF color);
    // Makes this button its window's default button (or no longer);
    // returns the previous flag.
    BOOL SetDefaultButton(BOOL isDefault = TRUE);
    // Gaps of the automatic layout; each switches to automatic layout and
    // returns the previous gap.
    int SetImageOffset(int offset);
    int SetTextOffset(int offset);
    // Stored positions; each switches to stored-position layout and returns
    // the previous position.
    CPoint SetImagePos(CPoint pos);
    CPoint SetTextPos(CPoint pos);
    // Repaints without erasing.
    void SetTextColor(COLORREF color);

    bool HasIcon() const { return m_icon.IsOk(); }
    bool HasBitmap() const { return m_bitmap.IsOk(); }
    CSize GetImageSize() const { return CSize(m_cxImage, m_cyImage); }
    BOOL IsDefaultButton() const { return m_bDefaultButton; }
    // Where image and text stand at the button's current size.
    MorvenalButtonLayout GetLayout(bool pressed = false) const;

    // A coordinate of -1 centred in the client area for an item of w by h.
    static CPoint CheckPointForCentering(CPoint point, int w, int h, CSize client);

    virtual void DrawItem(wxDC& dc, const CRect& rect, const ButtonDrawState& state);

protected:
    void PaintButton(wxDC& dc, const CRect& rect, const ButtonDrawState& state) override;
    wxSize DoGetBestSize() const override;

private:
    void Redraw();
    // Sets one layout value and the layout kind, repaints, and returns the
    // previous value.
    template <class T>
    T ChangeLayout(T& field, T value, BOOL automatic);
    // Takes the images and their size, and repaints.
    void UseImages(const wxBitmap& icon, const wxBitmap& bitmap, const wxBitmap& disabled, int cx, int cy);
    MorvenalButtonLayoutInput LayoutInput(const wxDC& dc, CSize client, bool pressed) const;
    wxString DisplayText() const;

    BOOL m_bAutoLayout = TRUE;
    CPoint m_ptImage;
    CPoint m_ptText;
    int m_nImageOffset = 4;
    int m_nTextOffset = 8;
    wxBitmap m_icon;
    wxBitmap m_bitmap;          // the bitmap as shown
    wxBitmap m_bitmapDisabled;  // the bitmap of the disabled look
    int m_cxImage = 0;
    int m_cyImage = 0;
    BOOL m_bColorTab = FALSE;
    COLORREF m_crTab = 0;
    BOOL m_bDefaultButton = FALSE;
    bool m_bTextColorSet = false;  // else the theme's button text colour
    COLORREF m_crText = 0;
};
