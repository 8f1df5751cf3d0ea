/*
 * Loads button images from resources and sorts them into the six image lists of a tool bar, three
 * for small and three for large buttons. One class cuts prepared strips into pieces when its lists
 * are initialised; the other adds the images of one button per call and derives a grey one where
 * no disabled icon is named. Both fill the lists first and then call AssignImageList.
 */
#include "common/ImageToolBars.h"

#include "common/OwnerDrawButton.h"
#include "common/ResourceImages.h"

#include <cmath>

// --- COOBmpToolBar ------------------------------------------------------------------------

wxIMPLEMENT_CLASS(COOBmpToolBar, CMorvenalToolBar);

COOBmpToolBar::COOBmpToolBar(wxWindow* parent, wxWindowID id, DWORD barStyle, const wxPoint& pos,
                             const wxSize& size)
    : CMorvenalToolBar(parent, id, barStyle, pos, size)
{
}

COOBmpToolBar::~COOBmpToolBar() = default;

// Only records the strip; images are made from the build table when InitImageList runs. A mode
// outside the six is ignored before it can index a table.
void COOBmpToolBar::SetBitmap(UINT nBitmapID, ImageMode_ mode, DWORD crMask, bool bBuild)
{
    if (mode < SmallHot || mode > LargeDisabled)
        return;
    CExBitmap& entry = bBuild ? m_build[mode] : m_second[mode];
    entry.nBitmapID = nBitmapID;
    entry.crMask = crMask;
}

void COOBmpToolBar::InitImageList()
{
    for (int mode = SmallHot; mode <= LargeDisabled; ++mode)
        BuildImageList(static_cast<ImageMode_>(mode), m_build[mode]);
    AssignImageList();
}

void COOBmpToolBar::BuildImageList(ImageMode_ mode, const CExBitmap& bitmap)
{
    const CSize size = mode < LargeHot ? GetSmallImageSize() : GetLargeImageSize();
    // A list that already exists is reused, and new images go behind those it holds.
    wxImageList* list = GetImageList(mode);
    if (!list) {
        SetImageList(mode, std::make_unique<wxImageList>(size.cx, size.cy, true, 0));
        list = GetImageList(mode);
    }
    wxImage strip = framlet::LoadImageResource(LOWORD(bitmap.nBitmapID));
    if (!strip.IsOk())
        return;
    // Scales to the list's height and keeps the proportions: a 160 by 20 strip for 16-pixel images
    // becomes 128 by 16, which gives eight images 16 wide.
    if (strip.GetHeight() != size.cy)
        strip.Rescale(strip.GetWidth() * size.cy / std::max(1, strip.GetHeight()), size.cy, wxIMAGE_QUALITY_HIGH);
    const wxColour mask = framlet::ColourFromRef(bitmap.crMask);
    // One image per image width of the strip.
    for (int x = 0; x + size.cx <= strip.GetWidth(); x += size.cx) {
        wxImage piece = strip.GetSubImage(wxRect(x, 0, size.cx, size.cy));
        // Transparency carried by the image itself wins; the colour from crMask is used only when
        // the piece has neither alpha nor a mask.
        if (piece.HasAlpha())
            piece.ConvertAlphaToMask();
        if (!piece.HasMask())
            piece.SetMaskColour(mask.Red(), mask.Green(), mask.Blue());
        list->Add(wxBitmap(piece));
    }
}

// --- CMorvenalIconToolBar -------------------------------------------------------------------

wxIMPLEMENT_CLASS(CMorvenalIconToolBar, CMorvenalToolBar);

CMorvenalIconToolBar::CMorvenalIconToolBar(wxWindow* parent, wxWindowID id, DWORD barStyle, const wxPoint& pos,
                                           const wxSize& size)
    : CMorvenalToolBar(parent, id, barStyle, pos, size)
{
}

CMorvenalIconToolBar::~CMorvenalIconToolBar() = default;

BYTE CMorvenalIconToolBar::GrayLevel(BYTE r, BYTE g, BYTE b)
{
    // Pure red gives 65025 / 3 = 21675, whose root is 147.2, so the level is 147.
    const double sum = double(r) * r + double(g) * g + double(b) * b;
    return static_cast<BYTE>(static_cast<unsigned>(std::sqrt(sum * 0.3333333333333333)) & 0xFF);
}

wxImage CMorvenalIconToolBar::ConvertImageToGrayScale(const wxImage& image)
{
    if (!image.IsOk())
        return wxImage();
    wxImage grey = image.Copy();
    unsigned char* p = grey.GetData();
    const long n = static_cast<long>(grey.GetWidth()) * grey.GetHeight();
    for (long i = 0; i < n; ++i, p += 3) {
        const BYTE level = GrayLevel(p[0], p[1], p[2]);
        p[0] = p[1] = p[2] = level;
    }
    if (image.HasMask()) {
        // The mask colour was turned grey with the rest: keep the same
        // pixels transparent.
        grey.SetMask(false);
        const unsigned char mr = image.GetMaskRed(), mg = image.GetMaskGreen(), mb = image.GetMaskBlue();
        if (!grey.HasAlpha())
            grey.InitAlpha();
        // Compares the untouched source, since different colours can share one grey level and the
        // copy no longer tells them apart.
        const unsigned char* src = image.GetData();
        unsigned char* alpha = grey.GetAlpha();
        for (long i = 0; i < n; ++i, src += 3)
            if (src[0] == mr && src[1] == mg && src[2] == mb)
                alpha[i] = 0;
    }
    return grey;
}

wxBitmap CMorvenalIconToolBar::ConvertIconToGrayScale(const wxBitmap& icon, CSize size)
{
    if (!icon.IsOk())
        return wxBitmap();
    wxImage image = icon.ConvertToImage();
    if (image.GetWidth() != size.cx || image.GetHeight() != size.cy)
        image.Rescale(size.cx, size.cy, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(ConvertImageToGrayScale(image));
}

// Creates the list on first use, so SetIcon works without a prior InitImageList.
wxImageList* CMorvenalIconToolBar::ListFor(ImageMode_ mode)
{
    if (!GetImageList(mode)) {
        const CSize size = mode < LargeHot ? GetSmallImageSize() : GetLargeImageSize();
        SetImageList(mode, std::make_unique<wxImageList>(size.cx, size.cy, true, 0));
    }
    return GetImageList(mode);
}

void CMorvenalIconToolBar::SetIcon(UINT nIconID, UINT nDisabledIconID, UINT nHotIconID)
{
    const CSize sizes[2] = {GetSmallImageSize(), GetLargeImageSize()};
    const ImageMode_ firsts[2] = {SmallHot, LargeHot};
    for (int k = 0; k < 2; ++k) {
        const wxSize size(sizes[k].cx, sizes[k].cy);
        const wxBitmap normal = framlet::LoadBitmapResource(nIconID, size);
        const wxBitmap hot = framlet::LoadBitmapResource(nHotIconID ? nHotIconID : nIconID, size);
        // The grey copy is made from the normal icon, not the hot one; if the normal icon did not
        // load, the copy is invalid too and is skipped below.
        const wxBitmap disabled = nDisabledIconID ? framlet::LoadBitmapResource(nDisabledIconID, size)
                                                  : ConvertIconToGrayScale(normal, sizes[k]);
        // Relies on the modes running hot, normal, disabled within each size, so first + 1 is the
        // normal list and first + 2 the disabled one.
        const int first = firsts[k];
        if (hot.IsOk())
            ListFor(static_cast<ImageMode_>(first))->Add(hot);
        if (normal.IsOk())
            ListFor(static_cast<ImageMode_>(first + 1))->Add(normal);
        if (disabled.IsOk())
            ListFor(static_cast<ImageMode_>(first + 2))->Add(disabled);
    }
    AssignImageList();
}
