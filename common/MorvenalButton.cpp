/*
 * Paints an owner-drawn push button with an optional image, text, default frame and corner tab,
 * and works out where its content goes. The setters store values and ask for a repaint; nothing is
 * positioned until LayoutInput gathers the stored fields and the measured text, and
 * LayOutMorvenalButton turns them into two corners. Painting (PaintButton, then DrawItem) and
 * GetLayout share that path, so a queried position follows the same arithmetic as a drawn one. One
 * flag, m_bAutoLayout, picks the kind of layout for image and text together.
 */
#include "common/MorvenalButton.h"

#include "common/ResourceImages.h"

#include <algorithm>
#include <wx/dcclient.h>
#include <wx/nonownedwnd.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

// Pure arithmetic on its input, with no window or DC involved. The corner of an absent image or
// text carries no meaning, so callers check hasImage or hasText before using it.
MorvenalButtonLayout LayOutMorvenalButton(const MorvenalButtonLayoutInput& in)
{
    MorvenalButtonLayout out;
    const int w = in.client.cx;
    const int h = in.client.cy;
    if (in.hasImage) {
        if (!in.automatic) {
            out.image = CMorvenalButton::CheckPointForCentering(in.imagePos, in.image.cx, in.image.cy, in.client);
        } else if (in.hasText) {
            out.image = CPoint(in.imageOffset, (h - in.image.cy) / 2);
        } else {
            out.image = CPoint((w - in.image.cx) / 2, (h - in.image.cy) / 2);
        }
    }
    if (in.hasText) {
        if (!in.automatic) {
            out.text = CMorvenalButton::CheckPointForCentering(in.textPos, in.text.cx, in.text.cy, in.client);
        } else {
            int x;
            if (in.hasImage) {
                // With w 100, imageOffset 4, an image 16 wide, textOffset 8 and text 40 wide,
                // start is 28 and x is 28 + (100 - 28 - 40) / 2 = 44. The max keeps text that is
                // too wide starting at 28 instead of sliding left over the image.
                const int start = in.imageOffset + in.image.cx + in.textOffset;
                x = start + std::max(0, (w - start - in.text.cx) / 2);
            } else {
                x = (w - in.text.cx) / 2;
            }
            // One pixel above the centre: h 30 and text 13 high give 8 - 1 = 7.
            out.text = CPoint(x, (h - in.text.cy) / 2 - 1);
        }
    }
    if (in.pressed) {
        out.image.Offset(1, 1);
        out.text.Offset(1, 1);
    }
    return out;
}

CMorvenalButton::CMorvenalButton() = default;

CMorvenalButton::CMorvenalButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    Create(parent, id, label, pos, size, style);
}

bool CMorvenalButton::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                             const wxSize& size, long style)
{
    if (!COwnerDrawButton::Create(parent, id, label, pos, size, style, "MorvenalButton"))
        return false;
    // Has to follow the base Create: a default width or height is filled in from DoGetBestSize,
    // which measures the label on a DC of this window.
    SetInitialSize(size);
    return true;
}

CMorvenalButton::~CMorvenalButton() = default;

// Handles the axes separately, and just the exact value -1 centres; other negative values are
// kept. For an item 16 wide in a client 100 wide, (-1, 5) becomes (42, 5). An item larger than the
// client gets a negative coordinate and overhangs both edges.
CPoint CMorvenalButton::CheckPointForCentering(CPoint point, int w, int h, CSize client)
{
    if (point.x == -1)
        point.x = (client.cx - w) / 2;
    if (point.y == -1)
        point.y = (client.cy - h) / 2;
    return point;
}

// The handle test lets setters run on a default-constructed button before Create; they then just
// store their values.
void CMorvenalButton::Redraw()
{
    if (GetHandle())
        Refresh(true);
}

// field refers to the member itself, so the old value must be copied before the assignment. The
// flag covers both parts: SetImagePos alone also sends the text to its stored position. Values of
// the other layout kind are kept for a later switch.
template <class T>
T CMorvenalButton::ChangeLayout(T& field, T value, BOOL automatic)
{
    const T previous = field;
    field = value;
    m_bAutoLayout = automatic;
    Redraw();
    return previous;
}

// Replaces all three images at once, so an icon and a bitmap are not held together. Layout works
// from cx and cy as the caller gave them, not from the bitmaps' own sizes.
void CMorvenalButton::UseImages(const wxBitmap& icon, const wxBitmap& bitmap, const wxBitmap& disabled, int cx,
                                int cy)
{
    m_icon = icon;
    m_bitmap = bitmap;
    m_bitmapDisabled = disabled;
    m_cxImage = cx;
    m_cyImage = cy;
    Redraw();
}

BOOL CMorvenalButton::SetIcon(UINT id, int cx, int cy)
{
    const wxBitmap icon = framlet::LoadBitmapResource(id, wxSize(cx, cy));
    if (!icon.IsOk())
        return FALSE;
    UseImages(icon, wxBitmap(), wxBitmap(), cx, cy);
    return TRUE;
}

BOOL CMorvenalButton::SetBitmap(UINT id, int cx, int cy)
{
    const wxBitmap bitmap = framlet::LoadBitmapResource(id, wxSize(cx, cy));
    if (!bitmap.IsOk())
        return FALSE;
    // One bitmap serves both looks here; DrawItem greys it when the button is disabled.
    UseImages(wxBitmap(), bitmap, bitmap, cx, cy);
    return TRUE;
}

BOOL CMorvenalButton::SetMaskedBitmap(UINT id, int cx, int cy, COLORREF mask)
{
    const wxBitmap loaded = framlet::LoadBitmapResource(id, wxSize(cx, cy));
    if (!loaded.IsOk())
        return FALSE;
    const wxColour maskColour = framlet::ColourFromRef(mask);
    // The shown copy lets the face show through the mask colour; the
    // disabled copy has white there.
    wxImage shown = loaded.ConvertToImage();
    if (shown.HasAlpha())
        shown.ConvertAlphaToMask();
    // Copied before SetMaskColour, so the mask colour can become transparent in one image and
    // opaque white in the other.
    wxImage disabled = shown.Copy();
    shown.SetMaskColour(maskColour.Red(), maskColour.Green(), maskColour.Blue());
    disabled.Replace(maskColour.Red(), maskColour.Green(), maskColour.Blue(), 255, 255, 255);
    UseImages(wxBitmap(), wxBitmap(shown), wxBitmap(disabled), cx, cy);
    return TRUE;
}

void CMorvenalButton::SetColorTab(COLORREF color)
{
    m_bColorTab = TRUE;
    m_crTab = color;
    Redraw();
}

// Two things change: the top-level window's default item, which wx activates on Enter, and the
// flag that makes DrawItem add the frame. Clearing resets the window's default item only if it is
// this button, so another button keeps that role.
BOOL CMorvenalButton::SetDefaultButton(BOOL isDefault)
{
    const BOOL previous = m_bDefaultButton;
    if (wxTopLevelWindow* top = wxDynamicCast(wxGetTopLevelParent(this), wxTopLevelWindow)) {
        if (isDefault)
            top->SetDefaultItem(this);
        else if (top->GetDefaultItem() == this)
            top->SetDefaultItem(nullptr);
    }
    m_bDefaultButton = isDefault;
    Redraw();
    return previous;
}

int CMorvenalButton::SetImageOffset(int offset)
{
    return ChangeLayout(m_nImageOffset, offset, TRUE);
}

int CMorvenalButton::SetTextOffset(int offset)
{
    return ChangeLayout(m_nTextOffset, offset, TRUE);
}

CPoint CMorvenalButton::SetImagePos(CPoint pos)
{
    return ChangeLayout(m_ptImage, pos, FALSE);
}

CPoint CMorvenalButton::SetTextPos(CPoint pos)
{
    return ChangeLayout(m_ptText, pos, FALSE);
}

void CMorvenalButton::SetTextColor(COLORREF color)
{
    m_crText = color;
    // A separate flag is needed because every COLORREF, including 0 for black, is a colour a
    // caller may want.
    m_bTextColorSet = true;
    if (GetHandle())
        Refresh(false);
}

// Both measuring and drawing use this form, so "&Open" is sized and shown as "Open", without an
// underlined letter.
wxString CMorvenalButton::DisplayText() const
{
    return wxControl::RemoveMnemonics(GetLabel());
}

// The text extent comes from dc, so the font the text is drawn in must already be selected there.
MorvenalButtonLayoutInput CMorvenalButton::LayoutInput(const wxDC& dc, CSize client, bool pressed) const
{
    MorvenalButtonLayoutInput in;
    in.client = client;
    in.automatic = m_bAutoLayout;
    in.imagePos = m_ptImage;
    in.textPos = m_ptText;
    in.imageOffset = m_nImageOffset;
    in.textOffset = m_nTextOffset;
    in.hasImage = m_icon.IsOk() || m_bitmap.IsOk();
    in.image = CSize(m_cxImage, m_cyImage);
    const wxString text = DisplayText();
    in.hasText = !text.empty();
    if (in.hasText) {
        const wxSize extent = dc.GetMultiLineTextExtent(text);
        in.text = CSize(extent.x, extent.y);
    }
    in.pressed = pressed;
    return in;
}

MorvenalButtonLayout CMorvenalButton::GetLayout(bool pressed) const
{
    // wxClientDC wants a non-const window; the DC is used here only to measure.
    wxClientDC dc(const_cast<CMorvenalButton*>(this));
    dc.SetFont(GetFont());
    const wxSize size = GetClientSize();
    return LayOutMorvenalButton(LayoutInput(dc, CSize(size.x, size.y), pressed));
}

void CMorvenalButton::PaintButton(wxDC& dc, const CRect& rect, const ButtonDrawState& state)
{
    DrawItem(dc, rect, state);
}

// Paints from back to front: frame, face, tab, image, text, focus rectangle. A later step draws
// over an earlier one, so the order matters.
void CMorvenalButton::DrawItem(wxDC& dc, const CRect& item, const ButtonDrawState& state)
{
    const int shift = state.selected ? 1 : 0;
    CRect rect = item;

    if (m_bDefaultButton) {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(rect.left, rect.top, rect.Width(), rect.Height());
        // The face is drawn inside the frame, which it would otherwise cover.
        rect.DeflateRect(1, 1);
    }

    ButtonDrawState face = state;
    face.focused = false;  // drawn below, inset as this button wants it
    wxRendererNative::Get().DrawPushButton(this, dc, wxRect(rect.left, rect.top, rect.Width(), rect.Height()),
                                           face.RendererFlags());

    if (m_bColorTab) {
        // A small triangle in the top-left corner, one row shorter each line.
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(framlet::ColourFromRef(m_crTab)));
        const int x = rect.left + 1 + shift;
        const int y = rect.top + 1 + shift;
        // Row widths run 7, 6, down to 1; the last pass would have width 0 and is skipped.
        for (int i = 0; i < 8; ++i)
            if (7 - i > 0)
                dc.DrawRectangle(x, y + i, 7 - i, 1);
    }

    // Uses the whole item, not the deflated rect, so image and text stay put when the default
    // frame is switched on or off.
    const MorvenalButtonLayout layout = LayOutMorvenalButton(LayoutInput(dc, CSize(item.Width(), item.Height()),
                                                                         state.selected));
    if (m_icon.IsOk() || m_bitmap.IsOk()) {
        wxBitmap image = m_icon.IsOk() ? m_icon : m_bitmap;
        if (state.disabled)
            image = (m_icon.IsOk() ? m_icon : m_bitmapDisabled).ConvertToDisabled();
        dc.DrawBitmap(image, item.left + layout.image.x, item.top + layout.image.y, true);
    }

    const wxString text = DisplayText();
    if (!text.empty()) {
        wxColour colour = m_bTextColorSet ? framlet::ColourFromRef(m_crText)
                                          : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
        // The disabled grey wins over a colour set with SetTextColor.
        if (state.disabled)
            colour = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
        dc.SetTextForeground(colour);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        // Measured again because the layout returns corners without sizes.
        const wxSize extent = dc.GetMultiLineTextExtent(text);
        dc.DrawLabel(text, wxRect(item.left + layout.text.x, item.top + layout.text.y, extent.x, extent.y),
                     wxALIGN_LEFT | wxALIGN_TOP);
    }

    if (state.focused && !state.disabled) {
        // Small buttons get a smaller inset so that the focus rectangle does not collapse: 100 by
        // 30 gives 3, 40 by 8 gives 2.
        const int inset = std::min(3, std::min(item.Width(), item.Height()) / 4);
        wxRect focus(item.left, item.top, item.Width(), item.Height());
        focus.Deflate(inset);
        wxRendererNative::Get().DrawFocusRect(this, dc, focus);
    }
}

// Adds 16 pixels to the width and 10 to the height as margins. Text of 40 by 13 with a 16 by 16
// image and the default gaps gives a width of 16 + 40 + 4 + 16 + 8 = 84 and a height of max(23,
// 26) = 26.
wxSize CMorvenalButton::DoGetBestSize() const
{
    wxClientDC dc(const_cast<CMorvenalButton*>(this));
    dc.SetFont(GetFont());
    const wxString text = DisplayText();
    const wxSize extent = text.empty() ? wxSize(0, 0) : dc.GetMultiLineTextExtent(text);
    const bool hasImage = m_icon.IsOk() || m_bitmap.IsOk();
    int width = 16 + extent.x;
    int height = 10 + extent.y;
    if (hasImage) {
        width += m_nImageOffset + m_cxImage + (text.empty() ? 0 : m_nTextOffset);
        height = std::max(height, m_cyImage + 10);
    }
    return wxSize(width, height);
}
