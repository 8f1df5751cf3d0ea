/*
 * Paints a push button as a bitmap, an image on the native face or a text on the native face,
 * choosing afresh from the style word at each paint. The setters only store a value and ask for a
 * repaint, and PaintButton later reads those fields. It sends the owner-draw type to DrawItem,
 * which falls back to DrawStandardFace unless both bitmap numbers are set.
 */
#include "common/ButtonCtrl.h"

#include "common/ResourceImages.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>

using platform::wx::ToWx;

CButtonCtrl::CButtonCtrl() = default;

bool CButtonCtrl::Create(wxWindow* parent, wxWindowID id, const CString& text, DWORD style, const wxPoint& pos,
                         const wxSize& size)
{
    m_strText = text;
    m_dwStyle = style;
    m_nID = static_cast<UINT>(id);
    if (!COwnerDrawButton::Create(parent, id, ToWx(text), pos, size, wxTAB_TRAVERSAL, "Button"))
        return false;
    // The base is created without the style word, so its visible and disabled bits have to be
    // applied here. SetButtonStyle does not look at them later.
    if (!(style & WS_VISIBLE))
        Hide();
    if (style & WS_DISABLED)
        Disable();
    return true;
}

CButtonCtrl::~CButtonCtrl() = default;

void CButtonCtrl::SetButtonText(const CString& text)
{
    m_strText = text;
    SetLabel(ToWx(text));
    Refresh(false);
}

void CButtonCtrl::SetButtonStyle(DWORD style, bool redraw)
{
    m_dwStyle = style;
    if (redraw)
        Refresh(false);
}

void CButtonCtrl::SetBitmapIds(UINT nPressed, UINT nNormal)
{
    m_nPressedBitmap = nPressed;
    m_nNormalBitmap = nNormal;
    Refresh(false);
}

void CButtonCtrl::SetTextColor(COLORREF color)
{
    m_crText = color;
    Refresh(false);
}

void CButtonCtrl::SetImage(const wxBitmap& image)
{
    m_image = image;
    Refresh(false);
}

void CButtonCtrl::SetFaceJoinedRight(int pixels)
{
    // A negative value counts as 0, so the face is never narrower than the button.
    m_joinRight = std::max(0, pixels);
    Refresh(false);
}

bool CButtonCtrl::DrawsBitmaps() const
{
    // The button type is a number held in the masked bits, not a flag, so it is compared whole.
    return (m_dwStyle & BS_TYPEMASK) == BS_OWNERDRAW && m_nPressedBitmap != 0 && m_nNormalBitmap != 0;
}

int CButtonCtrl::FocusInset(int width, int height)
{
    // A 12 by 40 button gives 13 / 5 = 2; once the shorter side reaches 14 the inset stays at 3.
    return std::min(3, std::min(width + 1, height + 1) / 5);
}

void CButtonCtrl::PaintButton(wxDC& dc, const CRect& rect, const ButtonDrawState& state)
{
    if ((m_dwStyle & BS_TYPEMASK) == BS_OWNERDRAW) {
        DrawItem(dc, rect, state);
        return;
    }
    const bool showsImage = (m_dwStyle & (BS_BITMAP | BS_ICON)) && m_image.IsOk();
    if (!showsImage) {
        DrawStandardFace(dc, rect, state, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        return;
    }
    const wxRect r(rect.left, rect.top, rect.Width(), rect.Height());
    wxRendererNative::Get().DrawPushButton(this, dc, wxRect(r.x, r.y, r.width + m_joinRight, r.height),
                                           state.RendererFlags());
    const wxBitmap image = state.disabled ? m_image.ConvertToDisabled() : m_image;
    // Centred in the button itself, not in the face widened by m_joinRight.
    int x = rect.left + (rect.Width() - image.GetWidth()) / 2;
    int y = rect.top + (rect.Height() - image.GetHeight()) / 2;
    if (state.selected) {
        ++x;
        ++y;
    }
    dc.DrawBitmap(image, x, y, true);
}

void CButtonCtrl::DrawStandardFace(wxDC& dc, const CRect& rect, const ButtonDrawState& state, const wxColour& text)
{
    const wxRect r(rect.left, rect.top, rect.Width(), rect.Height());
    wxRendererNative::Get().DrawPushButton(this, dc, wxRect(r.x, r.y, r.width + m_joinRight, r.height),
                                           state.RendererFlags());
    // One line, centred.
    wxString label = wxControl::RemoveMnemonics(GetLabel());
    label.Replace("\n", " ");
    dc.SetTextForeground(state.disabled ? wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT) : text);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    wxRect textRect = r;
    if (state.selected)
        textRect.Offset(1, 1);
    dc.DrawLabel(label, textRect, wxALIGN_CENTER);
}

void CButtonCtrl::DrawItem(wxDC& dc, const CRect& rect, const ButtonDrawState& state)
{
    // Only this path uses m_crText; a button of another type takes the system's button text
    // colour.
    if (!DrawsBitmaps()) {
        DrawStandardFace(dc, rect, state, framlet::ColourFromRef(m_crText));
        return;
    }
    const UINT id = state.selected ? m_nPressedBitmap : m_nNormalBitmap;
    // Loaded at every paint for the current size, so a resize or a press needs no other update. If
    // loading fails, the focus rectangle is still drawn.
    m_bitmap = framlet::LoadBitmapResource(id, wxSize(rect.Width(), rect.Height()));
    if (m_bitmap.IsOk())
        dc.DrawBitmap(m_bitmap, rect.left, rect.top, true);
    if (state.focused) {
        const int inset = FocusInset(rect.Width(), rect.Height());
        wxRect focus(rect.left, rect.top, rect.Width(), rect.Height());
        focus.Deflate(inset);
        wxRendererNative::Get().DrawFocusRect(this, dc, focus);
    }
}

wxSize CButtonCtrl::DoGetBestSize() const
{
    wxClientDC dc(const_cast<CButtonCtrl*>(this));
    dc.SetFont(GetFont());
    // Measures the label even when a picture is shown: a 50 by 13 text gives 66 by 23.
    const wxSize text = dc.GetTextExtent(wxControl::RemoveMnemonics(GetLabel()));
    return wxSize(text.x + 16, text.y + 10);
}
