#include "app/controls/PcxWriter.h"

#include "platform/Progress.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <wx/image.h>

namespace {

void PutWord(BYTE* out, unsigned value)
{
    out[0] = static_cast<BYTE>(value & 0xFF);
    out[1] = static_cast<BYTE>((value >> 8) & 0xFF);
}

void PutDword(BYTE* out, DWORD value)
{
    PutWord(out, value & 0xFFFF);
    PutWord(out + 2, value >> 16);
}

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The rectangle of two corners in either order, cut to the picture.
struct Span
{
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

Span OrderedSpan(const wxImage& picture, int x1, int y1, int x2, int y2)
{
    auto clampX = [&](int x) { return std::clamp(x, 0, picture.IsOk() ? picture.GetWidth() : 0); };
    auto clampY = [&](int y) { return std::clamp(y, 0, picture.IsOk() ? picture.GetHeight() : 0); };
    return {clampX(std::min(x1, x2)), clampY(std::min(y1, y2)), clampX(std::max(x1, x2)), clampY(std::max(y1, y2))};
}

} // namespace

std::array<BYTE, 128> SPcxHeader::Bytes() const
{
    std::array<BYTE, 128> out{};
    out[0] = manufacturer;
    out[1] = version;
    out[2] = encoding;
    out[3] = bitsPerPixel;
    PutWord(&out[4], xMin);
    PutWord(&out[6], yMin);
    PutWord(&out[8], xMax);
    PutWord(&out[10], yMax);
    PutWord(&out[12], hRes);
    PutWord(&out[14], vRes);
    std::copy(egaPalette.begin(), egaPalette.end(), out.begin() + 16);
    out[64] = reserved;
    out[65] = planes;
    PutWord(&out[66], bytesPerLine);
    PutWord(&out[68], paletteInfo);
    PutWord(&out[70], hScreenSize);
    PutWord(&out[72], vScreenSize);
    return out;
}

CPcxWriter::CPcxWriter() = default;

CPcxWriter::~CPcxWriter() = default;

void CPcxWriter::ClearPalette()
{
    m_palette.fill(0);
    m_nColours = 0;
}

int CPcxWriter::PaletteIndex(BYTE red, BYTE green, BYTE blue)
{
    for (int i = 0; i < m_nColours; ++i) {
        const BYTE* entry = &m_palette[static_cast<size_t>(i) * 3];
        if (entry[0] == red && entry[1] == green && entry[2] == blue)
            return i;
    }
    if (m_nColours < 256) {
        BYTE* entry = &m_palette[static_cast<size_t>(m_nColours) * 3];
        entry[0] = red;
        entry[1] = green;
        entry[2] = blue;
        return m_nColours++;
    }
    // A full palette: the nearest colour rather than a wrong one.
    int best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (int i = 0; i < m_nColours; ++i) {
        const BYTE* entry = &m_palette[static_cast<size_t>(i) * 3];
        const long dr = long(entry[0]) - red, dg = long(entry[1]) - green, db = long(entry[2]) - blue;
        const long distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

std::vector<BYTE> CPcxWriter::EncodeLine(const BYTE* line, size_t length)
{
    std::vector<BYTE> out;
    out.reserve(length * 2);
    size_t i = 0;
    while (i < length) {
        const BYTE c = line[i];
        size_t run = 1;
        while (i + run < length && run < 63 && line[i + run] == c)
            ++run;
        if (run >= 2 || c >= 64) {
            out.push_back(static_cast<BYTE>(192 + run));
            out.push_back(c);
        } else {
            out.push_back(c);
        }
        i += run;
    }
    return out;
}

int CPcxWriter::WritePcx(const std::string& path, const wxImage& picture, int x1, int y1, int x2, int y2)
{
    const Span span = OrderedSpan(picture, x1, y1, x2, y2);
    const int width = span.Width();
    const int height = span.Height();

    std::unique_ptr<platform::IProgress> progress =
        platform::OpenProgress({"Make PCX File...", static_cast<UINT>(height + 2), true});
    if (!progress)
        return kPcxNoProgress;

    m_header = SPcxHeader();
    m_header.xMax = static_cast<WORD>(width - 1);
    m_header.yMax = static_cast<WORD>(height - 1);
    m_header.bytesPerLine = static_cast<WORD>(width);

    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        progress->Close();
        return kPcxCannotCreate;
    }
    std::vector<BYTE> line;
    try {
        line.resize(static_cast<size_t>(width));
    } catch (const std::bad_alloc&) {
        progress->Close();
        file.reset();
        std::remove(path.c_str());
        return kPcxNoLineBuffer;
    }

    const std::array<BYTE, 128> header = m_header.Bytes();
    bool ok = std::fwrite(header.data(), 1, header.size(), file.get()) == header.size();
    ClearPalette();

    bool cancelled = false;
    for (int y = span.top; ok && y < span.bottom; ++y) {
        for (int x = span.left; x < span.right; ++x)
            line[static_cast<size_t>(x - span.left)] =
                static_cast<BYTE>(PaletteIndex(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)));
        platform::PumpBusy();
        progress->SetPos(static_cast<UINT>(y - span.top + 2));
        platform::PumpBusy();
        if (progress->IsCancelled()) {
            cancelled = true;
            break;
        }
        const std::vector<BYTE> encoded = EncodeLine(line.data(), line.size());
        ok = std::fwrite(encoded.data(), 1, encoded.size(), file.get()) == encoded.size();
    }
    progress->Close();

    if (ok && !cancelled) {
        ok = std::fputc(12, file.get()) == 12 &&
             std::fwrite(m_palette.data(), 1, m_palette.size(), file.get()) == m_palette.size();
    }
    const bool closed = std::fclose(file.release()) == 0;
    if (cancelled || !ok || !closed) {
        std::remove(path.c_str());
        return cancelled ? kPcxCancelled : kPcxWriteFailed;
    }
    return kPcxWritten;
}

BOOL CPcxWriter::SaveAsBmp(const std::string& path, const wxImage& picture, int left, int top, int right,
                           int bottom)
{
    const Span span = OrderedSpan(picture, left, top, right, bottom);
    if (span.Width() <= 0 || span.Height() <= 0)
        return FALSE;
    const wxImage part = picture.GetSubImage(wxRect(span.left, span.top, span.Width(), span.Height()));
    return WriteDibFile(path, BitmapToDib(part, BI_RGB));
}

std::vector<BYTE> BitmapToDib(const wxImage& picture, DWORD compression)
{
    if (compression != BI_RGB || !picture.IsOk() || picture.GetWidth() <= 0 || picture.GetHeight() <= 0)
        return {};
    const DWORD width = static_cast<DWORD>(picture.GetWidth());
    const DWORD height = static_cast<DWORD>(picture.GetHeight());
    const WORD bitCount = 24;
    const DWORD stride = ((width * bitCount + 31) / 32) * 4;
    const DWORD imageSize = stride * height;
    // No colour table above 8 bits per pixel.
    std::vector<BYTE> dib(40 + imageSize, 0);
    PutDword(&dib[0], 40);
    PutDword(&dib[4], width);
    PutDword(&dib[8], height);
    PutWord(&dib[12], 1);
    PutWord(&dib[14], bitCount);
    PutDword(&dib[16], compression);
    PutDword(&dib[20], imageSize);
    // Rows bottom-up, each pixel blue, green, red.
    const unsigned char* rgb = picture.GetData();
    for (DWORD y = 0; y < height; ++y) {
        BYTE* row = &dib[40 + (height - 1 - y) * stride];
        const unsigned char* src = rgb + static_cast<size_t>(y) * width * 3;
        for (DWORD x = 0; x < width; ++x) {
            row[x * 3] = src[x * 3 + 2];
            row[x * 3 + 1] = src[x * 3 + 1];
            row[x * 3 + 2] = src[x * 3];
        }
    }
    return dib;
}

BOOL WriteDibFile(const std::string& path, const std::vector<BYTE>& dib)
{
    if (dib.size() < 40)
        return FALSE;
    const DWORD headerSize = dib[0] | (DWORD(dib[1]) << 8) | (DWORD(dib[2]) << 16) | (DWORD(dib[3]) << 24);
    const WORD bitCount = static_cast<WORD>(dib[14] | (dib[15] << 8));
    const DWORD usedColours = dib[32] | (DWORD(dib[33]) << 8) | (DWORD(dib[34]) << 16) | (DWORD(dib[35]) << 24);
    const DWORD tableEntries = bitCount <= 8 ? (usedColours ? usedColours : (1u << bitCount)) : 0;

    std::array<BYTE, 14> fileHeader{};
    fileHeader[0] = 'B';
    fileHeader[1] = 'M';
    PutDword(&fileHeader[2], static_cast<DWORD>(dib.size() + 14));
    PutDword(&fileHeader[10], 14 + headerSize + 4 * tableEntries);

    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return FALSE;
    bool ok = std::fwrite(fileHeader.data(), 1, fileHeader.size(), file.get()) == fileHeader.size() &&
              std::fwrite(dib.data(), 1, dib.size(), file.get()) == dib.size();
    ok = (std::fclose(file.release()) == 0) && ok;
    if (!ok)
        std::remove(path.c_str());
    return ok ? TRUE : FALSE;
}
