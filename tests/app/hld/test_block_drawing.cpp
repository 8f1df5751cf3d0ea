// Drawing of the decoded-field blocks through a painter that records what
// it is asked to draw, with a font of fixed width: the wrapping of a cell's
// text, the caption over the block and the colours of its parts.
#include "app/model/HLDFieldBlockList.h"
#include "common/ProtocolPacket.h"
#include "decoders/usbclass/CommunicationClassSpec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kCharWidth = 8;
constexpr int kLineHeight = 16;

struct SDrawn
{
    std::string text;
    CRect rect;
    COLORREF fill;
    bool centred;
};

class CRecordingPainter : public IHLDBlockPainter
{
public:
    CSize TextExtent(const CString& text) override { return CSize(kCharWidth * text.GetLength(), kLineHeight); }
    void SetColours(COLORREF fill, COLORREF) override { m_fill = fill; }
    void Rectangle(const CRect& rect) override { rectangles.push_back(rect); }
    void DrawText(const CString& text, const CRect& rect, bool centred, bool) override
    {
        texts.push_back({text.c_str(), rect, m_fill, centred});
    }

    std::vector<CRect> rectangles;
    std::vector<SDrawn> texts;

private:
    COLORREF m_fill = 0x123456;
};

TEST(BlockDrawing, WordsLongerThanALineAreBrokenIntoPiecesThatFit)
{
    struct Case
    {
        int chars;
        const char* text;
        const char* drawn;
    };
    const Case cases[] = {
        {6, "short", "short"},                            // fits as it is
        {6, "a verylongword x", "a verylo ngword x"},     // pieces as wide as the cell
        {4, "ab  cd", "ab cd"},                           // rejoined with single spaces
        {3, "abcdefgh", "abc def gh"},
        {6, "   Usage", "   Usage"},                       // an indent that fits
        {6, "   a verylongword", "   a verylo ngword"},   // an indent kept when the words are split
    };
    for (const Case& c : cases) {
        CRecordingPainter painter;
        CHLDTextCell cell(c.chars);
        cell.SetText(c.text, FALSE);
        const CPoint corner = cell.Draw(painter, 10, 20, 0, FALSE);
        ASSERT_EQ(painter.texts.size(), 1u);
        EXPECT_EQ(painter.texts[0].text, c.drawn) << c.text;
        // The text lies inside the cell, 3 units from each side.
        EXPECT_EQ(painter.texts[0].rect, CRect(13, 23, corner.x - 3, corner.y - 3));
        EXPECT_EQ(corner, CPoint(10 + c.chars * kCharWidth + 6, 20 + cell.GetLineCount() * kLineHeight + 6));
        EXPECT_TRUE(cell.IsWrapped());
    }
}

TEST(BlockDrawing, CaptionHeaderAndRowsOfARequestBlock)
{
    CByteArray bytes;
    for (BYTE b : {0x21, 0x20, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x80, 0x25, 0x00, 0x00, 0x00, 0x00, 0x08})
        bytes.Add(b);
    CCommunicationClassPacket packet(bytes);
    CObArray packets;
    packets.Add(&packet);
    CHLDFieldBlockList list;
    list.Build(&packets, nullptr);
    ASSERT_EQ(list.GetBlockCount(), 2) << "request and response";
    list.SetOrigin(5, 7);
    const CSize extent = list.GetExtent(kCharWidth, kLineHeight);
    CRecordingPainter painter;
    const CPoint corner = list.Draw(painter);
    EXPECT_EQ(corner, CPoint(5 + extent.cx, 7 + extent.cy)) << "it draws what it measures";

    // The caption first: a third of the block wide at least, centred over
    // it, in the header colour; then the header row's titles.
    const int width = extent.cx;
    const SDrawn& caption = painter.texts[0];
    EXPECT_EQ(caption.text, packet.GetRequestName().c_str());
    EXPECT_TRUE(caption.centred);
    EXPECT_EQ(caption.fill, kHLDHeaderFill);
    const CRect& box = painter.rectangles[0];
    EXPECT_GE(box.Width(), width / 3);
    EXPECT_NEAR(box.left + box.Width() / 2, 5 + width / 2, 1);
    EXPECT_EQ(box.top, 7);
    EXPECT_EQ(painter.texts[1].text, "Offset");
    EXPECT_EQ(painter.texts[1].fill, kHLDHeaderFill);
    EXPECT_EQ(painter.texts[1].rect.top, box.bottom + 3 + 3);
    EXPECT_EQ(painter.texts[5].text, "Description");
    // The field rows in white.
    EXPECT_EQ(painter.texts[6].text, "Byte 0");
    EXPECT_EQ(painter.texts[6].fill, kHLDRowFill);
    // The bmRequestType fields share one group cell, drawn after the rows.
    bool grouped = false;
    for (const SDrawn& d : painter.texts)
        grouped = grouped || d.text == "bmRequestType";
    EXPECT_TRUE(grouped);
}

} // namespace
