// Two tool bars that fill their image lists themselves: from one bitmap
// strip per list (COOBmpToolBar), or icon by icon with a grey copy made for
// the disabled look when no disabled icon is given (CMorvenalIconToolBar).
// Images come from the resource image table (common/ResourceImages.h).
#pragma once

#include "common/MorvenalToolBar.h"

#include <wx/bitmap.h>
#include <wx/image.h>

class COOBmpToolBar : public CMorvenalToolBar
{
    wxDECLARE_CLASS(COOBmpToolBar);

public:
    // A bitmap strip by resource number and the colour that shows as
    // transparent (0x00BBGGRR).
    struct CExBitmap
    {
        UINT nBitmapID = 0;  // the low 16 bits name the resource
        COLORREF crMask = 0;
    };

    COOBmpToolBar() = default;
    COOBmpToolBar(wxWindow* parent, wxWindowID id = wxID_ANY, DWORD barStyle = CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~COOBmpToolBar() override;

    // Stores the strip of a list: in the table the lists are built from
    // (bBuild), or in the second table, which is kept for the caller.
    void SetBitmap(UINT nBitmapID, ImageMode_ mode, DWORD crMask, bool bBuild = true);
    const CExBitmap& GetBuildBitmap(ImageMode_ mode) const { return m_build[mode]; }
    const CExBitmap& GetSecondBitmap(ImageMode_ mode) const { return m_second[mode]; }

    // Builds the six lists from the build table, then shows those of the
    // current mode.
    void InitImageList() override;

private:
    void BuildImageList(ImageMode_ mode, const CExBitmap& bitmap);

    CExBitmap m_build[6];
    CExBitmap m_second[6];
};

class CMorvenalIconToolBar : public CMorvenalToolBar
{
    wxDECLARE_CLASS(CMorvenalIconToolBar);

public:
    CMorvenalIconToolBar() = default;
    CMorvenalIconToolBar(wxWindow* parent, wxWindowID id = wxID_ANY,
                         DWORD barStyle = CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC, const wxPoint& pos = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize);
    ~CMorvenalIconToolBar() override;

    // Appends one button's images to all six lists, at the small and the
    // large size: the icon to the normal lists, the hot icon (the icon when
    // 0) to the hot lists, and the disabled icon (a grey copy of the icon
    // when 0) to the disabled lists. An icon that cannot be loaded adds
    // nothing to its list.
    void SetIcon(UINT nIconID, UINT nDisabledIconID = 0, UINT nHotIconID = 0);

    // The grey level of a colour: the integer part of the root of the mean
    // of the squared components, kept to 8 bits.
    static BYTE GrayLevel(BYTE r, BYTE g, BYTE b);
    // The image with every pixel at its grey level; transparency stays.
    static wxImage ConvertImageToGrayScale(const wxImage& image);

private:
    static wxBitmap ConvertIconToGrayScale(const wxBitmap& icon, CSize size);
    wxImageList* ListFor(ImageMode_ mode);
};
