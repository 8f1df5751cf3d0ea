#include "app/controls/PanoramaBitmap.h"

#include "platform/MessageBox.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <vector>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

int MulDiv(int value, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = std::llabs(static_cast<long long>(denominator)) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(denominator));
    if (magnitude > 0x7FFFFFFFLL)
        return -1;
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int HimetricToPixels(int himetric)
{
    return MulDiv(himetric, 96, 2540);
}

int PixelsToHimetric(int pixels)
{
    return MulDiv(pixels, 2540, 96);
}

CPanoramaBitmap::CPanoramaBitmap() = default;

CPanoramaBitmap::~CPanoramaBitmap()
{
    FreePicture();
}

void CPanoramaBitmap::FreePicture()
{
    m_picture.reset();
    m_nWidth = 0;
    m_nHeight = 0;
}

BOOL CPanoramaBitmap::LoadFromFile(const std::string& path)
{
    FreePicture();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return FALSE;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!LoadFromBuffer(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()))
        return FALSE;
    return CreateFromPicture();
}

BOOL CPanoramaBitmap::LoadFromBuffer(const BYTE* bytes, size_t size)
{
    FreePicture();
    if (!bytes || size == 0)
        return FALSE;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxInitAllImageHandlers();
    std::unique_ptr<wxImage> picture;
    try {
        picture = std::make_unique<wxImage>();
    } catch (const std::bad_alloc&) {
        platform::ShowMessageBox("Can not allocate enough memory\t", "CPanoramaBitmap Error", MB_OK | MB_ICONHAND);
        return FALSE;
    }
    wxMemoryInputStream stream(bytes, size);
    wxLogNull quiet;  // a rejected picture is reported by the result
    if (!picture->LoadFile(stream, wxBITMAP_TYPE_ANY) || !picture->IsOk())
        return FALSE;
    m_picture = std::move(picture);
    // The picture's size in hundredths of a millimetre, shown at 96 pixels
    // per inch.
    m_nWidth = HimetricToPixels(PixelsToHimetric(m_picture->GetWidth()));
    m_nHeight = HimetricToPixels(PixelsToHimetric(m_picture->GetHeight()));
    return TRUE;
}

BOOL CPanoramaBitmap::CreateFromPicture()
{
    if (!m_picture)
        return FALSE;
    wxBitmap::operator=(wxBitmap(*m_picture));
    return IsOk() ? TRUE : FALSE;
}
