// Screen capture files: a picture (or a rectangle of it) written as a
// 256-colour run-length PCX file or as a Windows BMP file.
//
// The writers read the picture from a wxImage, which needs no display: the
// main frame copies what it captures into one.
#pragma once

#include "platform/Types.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

class wxImage;

// Results of CPcxWriter::WritePcx.
enum EPcxResult : int
{
    kPcxWritten = 0,
    kPcxCannotCreate = 1,      // the file cannot be created
    kPcxNoOutputBuffer = 2,    // the output buffer cannot be allocated
    kPcxNoProgress = 3,        // the progress window cannot be opened
    kPcxCancelled = 4,         // the user cancelled; no file is left behind
    kPcxWriteFailed = 5,       // writing failed (disk full, ...); the file is removed
    kPcxNoLineBuffer = 6,      // the line buffer cannot be allocated
};

// The 128-byte header of a PCX file (little-endian 16-bit values).
struct SPcxHeader
{
    BYTE manufacturer = 10;
    BYTE version = 5;
    BYTE encoding = 1;
    BYTE bitsPerPixel = 8;
    WORD xMin = 0;
    WORD yMin = 0;
    WORD xMax = 0;
    WORD yMax = 0;
    WORD hRes = 300;
    WORD vRes = 300;
    std::array<BYTE, 48> egaPalette{};
    BYTE reserved = 0;
    BYTE planes = 1;
    WORD bytesPerLine = 0;
    WORD paletteInfo = 1;
    WORD hScreenSize = 0;
    WORD vScreenSize = 0;

    // The header as it stands in the file.
    std::array<BYTE, 128> Bytes() const;
};

class CPcxWriter
{
public:
    CPcxWriter();
    virtual ~CPcxWriter();

    // Writes the rectangle spanned by the two corners (in either order; the
    // right and bottom edges excluded, the rectangle cut to the picture) as a
    // PCX file, with a cancellable progress window. An EPcxResult.
    int WritePcx(const std::string& path, const wxImage& picture, int x1, int y1, int x2, int y2);

    // Writes the rectangle as an uncompressed 24-bit BMP file; TRUE when the
    // whole file was written.
    BOOL SaveAsBmp(const std::string& path, const wxImage& picture, int left, int top, int right, int bottom);

    // The palette index of a colour: the colours met so far keep their
    // entries in order of first appearance, all 256 entries are used, and
    // once they are full a new colour takes the nearest entry.
    int PaletteIndex(BYTE red, BYTE green, BYTE blue);

    // Run-length encodes one line: runs of up to 63 equal bytes, and any byte
    // of value 64 or more, as (192 + run, byte); a single byte below 64 as
    // itself. Never longer than twice the line.
    static std::vector<BYTE> EncodeLine(const BYTE* line, size_t length);

    const SPcxHeader& GetHeader() const { return m_header; }
    const std::array<BYTE, 768>& GetPalette() const { return m_palette; }
    int GetColourCount() const { return m_nColours; }

private:
    void ClearPalette();

    SPcxHeader m_header;
    std::array<BYTE, 768> m_palette{};
    int m_nColours = 0;
};

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;

// A packed device-independent bitmap (40-byte info header, colour table,
// bottom-up rows padded to 32 bits) of a picture at 24 bits per pixel.
// Only uncompressed bitmaps are made: empty for any other compression or an
// empty picture.
std::vector<BYTE> BitmapToDib(const wxImage& picture, DWORD compression);

// Writes a BMP file: the 14-byte file header and the packed bitmap. FALSE
// when no bitmap is given, the file cannot be created or a write fails (the
// partial file is then removed).
BOOL WriteDibFile(const std::string& path, const std::vector<BYTE>& dib);
