// Screen capture files: PCX and BMP bytes worked out by hand, the run-length
// code and the palette, and what outside readers (Pillow, netpbm) decode from
// the files we write.
#include "app/controls/PcxWriter.h"
#include "platform/Progress.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <unistd.h>
#include <wx/image.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;

class CaptureFileTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.IsOk()); }
    std::string Path(const char* name) const { return m_folder.Path(name); }

    static Bytes ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    testsupport::TempFolder m_folder;
};

wxImage Filled(int width, int height, BYTE r, BYTE g, BYTE b)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), r, g, b);
    return image;
}

// 128 header bytes of an 8-bit PCX picture of the given size, as the format
// lays them out.
Bytes PcxHeader(int width, int height)
{
    Bytes h(128, 0);
    h[0] = 10;                       // manufacturer
    h[1] = 5;                        // version
    h[2] = 1;                        // run-length
    h[3] = 8;                        // bits per pixel
    h[8] = BYTE(width - 1);          // x max
    h[9] = BYTE((width - 1) >> 8);
    h[10] = BYTE(height - 1);        // y max
    h[11] = BYTE((height - 1) >> 8);
    h[12] = 0x2C;                    // 300 dpi
    h[13] = 0x01;
    h[14] = 0x2C;
    h[15] = 0x01;
    h[65] = 1;                       // one plane
    h[66] = BYTE(width);             // bytes per line
    h[67] = BYTE(width >> 8);
    h[68] = 1;                       // colour palette
    return h;
}

TEST_F(CaptureFileTest, OneColourLineIsTheHeaderOneRunAndThePalette)
{
    const wxImage picture = Filled(3, 1, 0x12, 0x34, 0x56);
    CPcxWriter writer;
    // Corners in the other order name the same rectangle.
    ASSERT_EQ(writer.WritePcx(Path("a.pcx"), picture, 3, 1, 0, 0), kPcxWritten);

    Bytes expected = PcxHeader(3, 1);
    expected.insert(expected.end(), {195, 0, 12, 0x12, 0x34, 0x56});
    expected.resize(128 + 2 + 1 + 768, 0);
    EXPECT_EQ(ReadAll(Path("a.pcx")), expected);
}

TEST(PcxRunLength, LinesEncodeAsTheFormatAsks)
{
    struct Case
    {
        const char* what;
        Bytes line;
        Bytes encoded;
    };
    const std::vector<Case> cases = {
        {"100 equal bytes below 64", Bytes(100, 7), {255, 7, 229, 7}},
        {"a single byte of 64 or more is a run of one", {70}, {193, 70}},
        {"a single byte below 64 stands for itself", {5}, {5}},
        {"runs stop at a different byte", {1, 1, 2, 64, 3, 3, 3}, {194, 1, 2, 193, 64, 195, 3}},
        {"a byte that looks like a count is escaped", {200}, {193, 200}},
        {"a run of 63 fills one count", Bytes(63, 200), {255, 200}},
        {"a run of 64 needs a second count", Bytes(64, 9), {255, 9, 9}},
        {"empty line", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPcxWriter::EncodeLine(c.line.data(), c.line.size()), c.encoded) << c.what;

    // Never longer than twice the line, even for the worst case.
    Bytes alternating;
    for (int i = 0; i < 500; ++i)
        alternating.push_back(i % 2 ? 200 : 201);
    EXPECT_EQ(CPcxWriter::EncodeLine(alternating.data(), alternating.size()).size(), 1000u);
}

TEST(PcxPalette, ColoursKeepTheirOrderAndAFullPaletteTakesTheNearest)
{
    CPcxWriter writer;
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(writer.PaletteIndex(BYTE(i), BYTE(255 - i), 0), i);
    EXPECT_EQ(writer.PaletteIndex(10, 245, 0), 10);  // met before
    EXPECT_EQ(writer.GetColourCount(), 256);
    // Every entry holds a colour of the picture; none is left black.
    EXPECT_EQ(writer.GetPalette()[255 * 3], 255);
    // A 257th colour takes the entry nearest to it, never a wrong black.
    EXPECT_EQ(writer.PaletteIndex(101, 154, 2), 101);
    EXPECT_EQ(writer.PaletteIndex(255, 0, 3), 255);
    EXPECT_EQ(writer.GetColourCount(), 256);
}

TEST_F(CaptureFileTest, CancelIsToldApartAndLeavesNoFile)
{
    platform::ScriptedProgress progress;
    progress.CancelAfter(2);
    CPcxWriter writer;
    EXPECT_EQ(writer.WritePcx(Path("c.pcx"), Filled(8, 8, 1, 2, 3), 0, 0, 8, 8), kPcxCancelled);
    EXPECT_FALSE(fs::exists(Path("c.pcx")));
    ASSERT_EQ(progress.OpenCount(), 1u);
    const platform::ProgressRecord record = progress.Record(0);
    EXPECT_EQ(record.options.text, "Make PCX File...");
    EXPECT_EQ(record.options.maximum, 10u);  // height + 2
    EXPECT_TRUE(record.options.cancelAllowed);
    EXPECT_TRUE(record.closed);
}

TEST_F(CaptureFileTest, FilesThatCannotBeWrittenAreReported)
{
    CPcxWriter writer;
    const wxImage picture = Filled(4, 4, 9, 9, 9);
    EXPECT_EQ(writer.WritePcx(Path("missing/a.pcx"), picture, 0, 0, 4, 4), kPcxCannotCreate);
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(writer.WritePcx("/dev/full", picture, 0, 0, 4, 4), kPcxWriteFailed);
    }
    EXPECT_FALSE(writer.SaveAsBmp(Path("missing/a.bmp"), picture, 0, 0, 4, 4));
    EXPECT_FALSE(WriteDibFile(Path("b.bmp"), {}));
    EXPECT_FALSE(fs::exists(Path("b.bmp")));
    EXPECT_TRUE(BitmapToDib(picture, BI_BITFIELDS).empty());
}

TEST_F(CaptureFileTest, BmpIsTheFileHeaderInfoHeaderAndBottomUpPaddedRows)
{
    // 3 by 2: rows of 9 bytes padded to 12, the bottom row first.
    wxImage picture(3, 2);
    const BYTE rgb[2][3][3] = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{10, 11, 12}, {13, 14, 15}, {16, 17, 18}}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            picture.SetRGB(x, y, rgb[y][x][0], rgb[y][x][1], rgb[y][x][2]);
    CPcxWriter writer;
    ASSERT_TRUE(writer.SaveAsBmp(Path("a.bmp"), picture, 0, 0, 3, 2));

    const Bytes expected = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header: size 78, bits at 54
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, // info header: 3 x 2, 1 plane, 24 bits
        0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // uncompressed, 24 bytes of bits
        0, 0, 0, 0, 0, 0, 0, 0,                           // no colours listed
        12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0,      // bottom row, blue green red
        3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0,               // top row
    };
    EXPECT_EQ(ReadAll(Path("a.bmp")), expected);
}

// --- outside readers --------------------------------------------------------------

struct Decoded
{
    int width = 0;
    int height = 0;
    Bytes rgb;
};

// A binary PPM (P6, maxval 255) as netpbm writes it.
bool ParsePpm(const std::string& data, Decoded& out)
{
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    in >> magic >> out.width >> out.height >> maxval;
    if (magic != "P6" || maxval != 255)
        return false;
    in.get();
    out.rgb.assign(std::istreambuf_iterator<char>(in), {});
    return out.rgb.size() == size_t(out.width) * size_t(out.height) * 3;
}

// A Python with Pillow: the system's first (Pillow is a distribution package).
std::string PythonWithPillow()
{
    for (const std::string& candidate : {std::string("/usr/bin/python3"), testsupport::FindProgram("python3")}) {
        if (candidate.empty() || ::access(candidate.c_str(), X_OK) != 0)
            continue;
        std::string out;
        if (testsupport::RunProgram({candidate, "-c", "import PIL"}, out) == 0)
            return candidate;
    }
    return {};
}

// Decodes every file with one run of Python (its start is the slow part).
bool DecodeWithPillow(const std::vector<std::string>& paths, std::vector<Decoded>& out)
{
    const std::string python = PythonWithPillow();
    if (python.empty())
        return false;
    const char* script = "import sys\n"
                         "from PIL import Image\n"
                         "for path in sys.argv[1:]:\n"
                         "    rgb = Image.open(path).convert('RGB')\n"
                         "    sys.stdout.buffer.write(b'P6 %d %d 255\\n' % rgb.size + rgb.tobytes())\n";
    std::vector<std::string> args = {python, "-c", script};
    args.insert(args.end(), paths.begin(), paths.end());
    std::string data;
    if (testsupport::RunProgram(args, data) != 0)
        return false;
    out.clear();
    size_t at = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        // Each picture: its header line, then width * height * 3 bytes.
        const size_t eol = data.find('\n', at);
        if (eol == std::string::npos)
            return false;
        Decoded d;
        std::istringstream header(data.substr(at, eol - at));
        std::string magic;
        header >> magic >> d.width >> d.height;
        const size_t size = size_t(d.width) * size_t(d.height) * 3;
        if (magic != "P6" || eol + 1 + size > data.size())
            return false;
        d.rgb.assign(data.begin() + long(eol + 1), data.begin() + long(eol + 1 + size));
        out.push_back(std::move(d));
        at = eol + 1 + size;
    }
    return at == data.size();
}

bool DecodeWithNetpbm(const char* program, const std::string& path, Decoded& out)
{
    const std::string tool = testsupport::FindProgram(program);
    std::string data;
    return !tool.empty() && testsupport::RunProgram({tool, path}, data) == 0 && ParsePpm(data, out);
}

// A picture of the given size whose pixels run through `colours` colours.
wxImage Patterned(int width, int height, int colours)
{
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = (y * width + x) % colours;
            image.SetRGB(x, y, BYTE(c * 7), BYTE(255 - c % 256), BYTE(c / 256 * 90 + (c % 3) * 40));
        }
    return image;
}

Bytes PixelsOf(const wxImage& image)
{
    return Bytes(image.GetData(), image.GetData() + size_t(image.GetWidth()) * image.GetHeight() * 3);
}

// What a PCX file of the picture must show: the picture itself while it has
// at most 256 colours, else each further colour as its palette entry.
Bytes ExpectedPcxPixels(const wxImage& image, const CPcxWriter& writer)
{
    Bytes pixels = PixelsOf(image);
    CPcxWriter palette;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
        const int index = palette.PaletteIndex(pixels[i], pixels[i + 1], pixels[i + 2]);
        for (int k = 0; k < 3; ++k)
            pixels[i + k] = writer.GetPalette()[size_t(index) * 3 + k];
    }
    return pixels;
}

TEST_F(CaptureFileTest, OutsideReadersDecodeWhatWeWrite)
{
    if (PythonWithPillow().empty() || testsupport::FindProgram("pcxtoppm").empty() ||
        testsupport::FindProgram("bmptopnm").empty())
        GTEST_SKIP() << "python3-pil or netpbm is not installed (scripts/ostrelva-dev deps)";

    struct Case
    {
        const char* what;
        wxImage picture;
    };
    const std::vector<Case> cases = {
        {"odd width, few colours", Patterned(7, 5, 4)},
        {"one pixel", Patterned(1, 1, 1)},
        {"long runs and bytes of 64 and more", Patterned(131, 3, 90)},
        {"256 colours, odd width", Patterned(23, 12, 256)},
        {"300 colours", Patterned(20, 15, 300)},
    };
    std::vector<std::string> files;
    std::vector<Bytes> expected;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const int w = c.picture.GetWidth();
        const int h = c.picture.GetHeight();
        const std::string pcx = Path(("t" + std::to_string(i) + ".pcx").c_str());
        const std::string bmp = Path(("t" + std::to_string(i) + ".bmp").c_str());
        CPcxWriter writer;
        ASSERT_EQ(writer.WritePcx(pcx, c.picture, 0, 0, w, h), kPcxWritten);
        const Bytes pcxPixels = ExpectedPcxPixels(c.picture, writer);
        if (w * h <= 256) {
            EXPECT_EQ(pcxPixels, PixelsOf(c.picture)) << "a picture of 256 colours or fewer is kept exactly";
        }
        ASSERT_TRUE(writer.SaveAsBmp(bmp, c.picture, 0, 0, w, h));

        Decoded netpbm;
        ASSERT_TRUE(DecodeWithNetpbm("pcxtoppm", pcx, netpbm));
        EXPECT_EQ(netpbm.width, w);
        EXPECT_EQ(netpbm.height, h);
        EXPECT_EQ(netpbm.rgb, pcxPixels);
        ASSERT_TRUE(DecodeWithNetpbm("bmptopnm", bmp, netpbm));
        EXPECT_EQ(netpbm.width, w);
        EXPECT_EQ(netpbm.height, h);
        EXPECT_EQ(netpbm.rgb, PixelsOf(c.picture));

        files.insert(files.end(), {pcx, bmp});
        expected.insert(expected.end(), {pcxPixels, PixelsOf(c.picture)});
    }
    std::vector<Decoded> pillow;
    ASSERT_TRUE(DecodeWithPillow(files, pillow));
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const wxImage& picture = cases[i / 2].picture;
        EXPECT_EQ(pillow[i].width, picture.GetWidth());
        EXPECT_EQ(pillow[i].height, picture.GetHeight());
        EXPECT_EQ(pillow[i].rgb, expected[i]);
    }

    // A rectangle inside a larger picture is what is written.
    const wxImage big = Patterned(40, 30, 50);
    CPcxWriter writer;
    ASSERT_EQ(writer.WritePcx(Path("r.pcx"), big, 25, 20, 8, 5), kPcxWritten);
    Decoded part;
    ASSERT_TRUE(DecodeWithNetpbm("pcxtoppm", Path("r.pcx"), part));
    EXPECT_EQ(part.width, 17);
    EXPECT_EQ(part.height, 15);
    EXPECT_EQ(part.rgb, PixelsOf(big.GetSubImage(wxRect(8, 5, 17, 15))));
}

} // namespace
