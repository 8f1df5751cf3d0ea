// A bitmap loaded from a picture file of any kind the toolkit reads (BMP,
// JPEG, PNG, GIF and the like), sized at 96 pixels per inch; the wait pop-up
// shows the splash picture with one.
#pragma once

#include "platform/Types.h"

#include <memory>
#include <string>
#include <wx/bitmap.h>

class wxImage;

// value * numerator / denominator rounded to the nearest integer, halves
// away from zero; -1 when the denominator is 0 or the result is beyond an
// int.
int MulDiv(int value, int numerator, int denominator);

// Picture sizes are kept in hundredths of a millimetre; at 96 pixels per
// inch 2540 of them are 96 pixels.
int HimetricToPixels(int himetric);
int PixelsToHimetric(int pixels);

class CPanoramaBitmap : public wxBitmap
{
public:
    CPanoramaBitmap();
    ~CPanoramaBitmap() override;

    // Releases a previous picture, reads the file and makes the bitmap.
    // TRUE when a bitmap was made.
    BOOL LoadFromFile(const std::string& path);
    // Loads the picture from bytes. FALSE when the bytes are no picture the
    // toolkit reads (the object then holds none); the user is told only of
    // a lack of memory.
    BOOL LoadFromBuffer(const BYTE* bytes, size_t size);
    // Makes the bitmap of the loaded picture; FALSE when there is none.
    BOOL CreateFromPicture();
    // Releases the picture; width and height become 0.
    void FreePicture();

    bool HasPicture() const { return m_picture != nullptr; }
    int GetPictureWidth() const { return m_nWidth; }
    int GetPictureHeight() const { return m_nHeight; }

private:
    int m_nHeight = 0;
    int m_nWidth = 0;
    std::unique_ptr<wxImage> m_picture;
};
