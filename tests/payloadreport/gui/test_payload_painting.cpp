// The header painters drawing into a memory picture, read back pixel by
// pixel: the strips' colours, the value texts' colour, the white stroke
// behind each value and the lines a window asks for.
#include "payloadreport/PayLoadHeaderPainter.h"
#include "payloadreport/PayLoadRowBuilder.h"
#include "payloadreport/TallyraDoc.h"

#include "platform/wx/Text.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

// Each test gets its own document, font and white bitmap, which the fixture keeps selected in a
// memory DC. A painter is given the document and the font, gets its columns, arranges them and
// only then draws an item. Picture() then copies the bitmap into an image for At() and
// CountColour(). Flat areas are compared at single points or counted whole, while value texts are
// checked by a minimum count of their exact colour, since glyph shapes depend on the font.
// Expected places come from the painter's own columns and character sizes, plus its origin at x =
// 50.
struct SPaintedPixel
{
    int r, g, b;
    bool operator==(const SPaintedPixel&) const = default;
};

// googletest finds this operator because it sits in the type's own namespace, and prints both
// sides of a failed comparison with it instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const SPaintedPixel& p)
{
    return out << "RGB(" << p.r << ", " << p.g << ", " << p.b << ")";
}

class PayLoadPaintingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_doc.SetMaxParams(3);
        m_doc.SetMaxSubParams(2);
        m_doc.SetParamCaption(0, "Addr");
        m_doc.SetParamCaption(1, "Endpoint");
        m_doc.SetParamCaption(2, "Dir");
        m_doc.AddParamIDTypeName(2, "IN", 1);
        m_doc.SetSubParamCaption(0, "Transfer");
        m_font = CTallyraSetting::DefaultLogFont();
        // The tests count pixels of the exact text colour, so the glyphs are large and bold: thin
        // strokes could consist of blended edge pixels only.
        m_font.lfHeight = -40;
        m_font.lfWeight = 700;
        m_bitmap.Create(2000, 300, 24);
        m_dc.SelectObject(m_bitmap);
        // Clear() fills with the background brush, so the brush has to be set first.
        m_dc.SetBackground(*wxWHITE_BRUSH);
        m_dc.Clear();
    }
    void TearDown() override { m_dc.SelectObject(wxNullBitmap); }

    // The bitmap is taken out of the DC while it is read and put back afterwards, because the
    // tests go on measuring text with m_dc once they have the picture.
    wxImage Picture()
    {
        m_dc.SelectObject(wxNullBitmap);
        wxImage image = m_bitmap.ConvertToImage();
        m_dc.SelectObject(m_bitmap);
        return image;
    }
    static SPaintedPixel At(const wxImage& image, int x, int y)
    {
        return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
    }
    // Pixels of exactly that colour in a rectangle.
    static int CountColour(const wxImage& image, const wxRect& rect, SPaintedPixel colour)
    {
        int n = 0;
        // wxRect's GetBottom() and GetRight() name the last row and column inside the rectangle,
        // so with "<" these two are left out: a rectangle 700 wide and 40 high gives at most 699 *
        // 39 pixels.
        for (int y = rect.y; y < rect.GetBottom(); ++y)
            for (int x = rect.x; x < rect.GetRight(); ++x)
                n += At(image, x, y) == colour;
        return n;
    }
    // Goes by way of a temporary CTallyraSetting to get a font the DC takes from the log font, and
    // leaves that font set in m_dc.
    int TextWidth(const char* text)
    {
        CTallyraSetting holder;
        holder.SetLogFont(m_font);
        m_dc.SetFont(holder.GetFont());
        return m_dc.GetTextExtent(platform::wx::ToWx(text)).GetWidth();
    }

    CTallyraDoc m_doc;
    STallyraLogFont m_font;
    wxBitmap m_bitmap;
    wxMemoryDC m_dc;
};

constexpr SPaintedPixel kParamStrip{150, 170, 190};
constexpr SPaintedPixel kSubStrip{129, 213, 237};
constexpr SPaintedPixel kValueText{100, 0, 0};
// Also the colour of the cleared bitmap, so a white pixel outside a strip means nothing was drawn
// there, and one inside it means the stroke.
constexpr SPaintedPixel kWhite{255, 255, 255};

} // namespace

TEST_F(PayLoadPaintingTest, TheGroupHeaderDrawsItsStripsValuesAndStrokes)
{
    CPayLoadParamHeaderPainter painter;
    painter.SetDocument(&m_doc);
    painter.SetHeaderFont(m_font, m_dc);
    const int ch = painter.GetCharHeight();
    ASSERT_GT(ch, 30);
    painter.AddColumn("Addr", 5);
    painter.AddColumn("Endpoint", 5);
    painter.AddColumn("Dir", 5);
    painter.ArrangeColumns(1800, 3000);
    ASSERT_EQ(painter.GetLineCount(), 1);

    CPayLoadDrawItem item;
    item.m_nKind = CPayLoadDrawItem::kindHeader;
    // The third value, 1, has the name "IN" for parameter 2 in the fixture's document, so the last
    // column shows that name and not the number.
    for (DWORD v : {3u, 4u, 1u})
        item.m_paramIDs.Add(v);
    painter.DrawItem(0, 20, item, 0, 0, m_dc);
    const wxImage image = Picture();

    const int X = 50;  // the painter's origin
    EXPECT_EQ(At(image, X + 2, 22), kParamStrip);
    EXPECT_EQ(At(image, X + 1799, 20 + ch / 2), kParamStrip) << "as wide as the content";
    EXPECT_EQ(At(image, X + 1801, 20 + ch / 2), kWhite);
    EXPECT_EQ(At(image, X + 5, 20 + ch - 1), (SPaintedPixel{0, 0, 0})) << "the black line along its bottom";
    EXPECT_EQ(At(image, X + 5, 19), kWhite);

    // The value of the first caption ("3") in the value colour behind
    // "Addr : ", and the white stroke behind its room.
    const SPayLoadHeaderColumn& addr = painter.GetColumn(0);
    const int e = TextWidth("Addr : ");
    const int valueX = X + addr.x + e;
    EXPECT_GT(CountColour(image, wxRect(valueX, 20, TextWidth("3"), ch), kValueText), 10);
    EXPECT_EQ(CountColour(image, wxRect(X + addr.x, 20, e, ch), kValueText), 0) << "the caption is black";
    // The column was added with room for 5 characters, so the stroke starts five character widths
    // behind the value's start, however short the value is.
    const int strokeX = valueX + 5 * painter.GetCharWidth();
    EXPECT_EQ(At(image, strokeX + 17, 20 + ch / 2), kWhite) << "the middle of the slanted stroke";
    // The named value of the third parameter.
    const SPayLoadHeaderColumn& dir = painter.GetColumn(2);
    EXPECT_GT(CountColour(image, wxRect(X + dir.x + TextWidth("Dir : "), 20, TextWidth("IN"), ch), kValueText), 10);
}

TEST_F(PayLoadPaintingTest, AWindowDrawsOnlyTheHeaderLinesItAsksFor)
{
    CPayLoadParamHeaderPainter painter;
    painter.SetDocument(&m_doc);
    painter.SetHeaderFont(m_font, m_dc);
    const int ch = painter.GetCharHeight();
    painter.AddColumn("Addr", 5);
    painter.AddColumn("Endpoint", 5);
    painter.AddColumn("Dir", 5);
    painter.ArrangeColumns(1800, 400);  // one caption a line
    ASSERT_EQ(painter.GetLineCount(), 3);

    CPayLoadDrawItem item;
    item.m_nKind = CPayLoadDrawItem::kindHeader;
    for (DWORD v : {3u, 4u, 1u})
        item.m_paramIDs.Add(v);
    painter.DrawItem(0, 100, item, 1, 1, m_dc);
    const wxImage image = Picture();
    EXPECT_EQ(At(image, 52, 100 + 2), kParamStrip) << "line 1 at the item's place";
    EXPECT_EQ(At(image, 52, 100 - ch / 2), kWhite) << "line 0 is not drawn";
    EXPECT_EQ(At(image, 52, 100 + ch + ch / 2), kWhite) << "nor line 2";
    // Line 1 holds "Endpoint : 4".
    const int valueX = 50 + painter.GetColumn(1).x + TextWidth("Endpoint : ");
    EXPECT_GT(CountColour(image, wxRect(valueX, 100, TextWidth("4"), ch), kValueText), 10);
}

TEST_F(PayLoadPaintingTest, TheRunHeaderIsAStripWithItsValueOrEmpty)
{
    CPayLoadSubHeaderPainter painter;
    painter.SetDocument(&m_doc);
    painter.SetHeaderFont(m_font, m_dc);
    const int ch = painter.GetCharHeight();
    painter.AddColumn("Transfer", 8);
    painter.ArrangeColumns(700);

    CPayLoadDrawItem none;
    none.m_nKind = CPayLoadDrawItem::kindSubHeader;
    // An id of 0xFFFFFFFF means there is no value; the strip is then drawn without caption and
    // value.
    none.m_subParamIDs.Add(0xFFFFFFFF);
    painter.DrawItem(0, 10, none, 0, m_dc);
    CPayLoadDrawItem seven;
    seven.m_nKind = CPayLoadDrawItem::kindSubHeader;
    seven.m_subParamIDs.Add(7);
    painter.DrawItem(0, 150, seven, 0, m_dc);
    const wxImage image = Picture();

    const wxRect empty(50, 10, 700, ch);
    EXPECT_EQ(CountColour(image, empty, kSubStrip), (empty.width - 1) * (empty.height - 1)) << "an empty strip";
    EXPECT_EQ(At(image, 50 + 701, 10 + ch / 2), kWhite);
    const int valueX = 50 + painter.GetColumn(0).x + TextWidth("Transfer : ");
    EXPECT_GT(CountColour(image, wxRect(valueX, 150, TextWidth("7"), ch), kValueText), 10);
    EXPECT_EQ(At(image, 52, 152), kSubStrip);
}
