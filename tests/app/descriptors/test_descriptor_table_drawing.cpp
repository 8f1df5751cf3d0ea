// What the descriptor tables draw: boxes, titles and cell texts in their
// places and colours, through a painter that records every call.
#include "app/model/DescriptorTable.h"
#include "app/model/DisplaySettings.h"
#include "app/model/HLDFieldBlockList.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::ByteVector;
using testsupport::MakeControlTransfer;

namespace {

const ByteVector kDescriptorTableDrawingStorageConfig = {0x09, 0x02, 0x20, 0x00, 0x01, 0x01, 0x00, 0x80, 0x32, 0x09, 0x04,
                                   0x00, 0x00, 0x02, 0x08, 0x06, 0x50, 0x00, 0x07, 0x05, 0x81, 0x02,
                                   0x00, 0x02, 0x00, 0x07, 0x05, 0x02, 0x02, 0x00, 0x02, 0x00};

struct DescriptorTableDrawingMetrics : CDisplaySettings
{
    DescriptorTableDrawingMetrics(int cw, int lh, int row)
    {
        m_nCharWidth = cw;
        m_nCharHeight = lh;
        m_nRowHeight = row;
    }
};

// Every box with the colours it was filled with, every text with its box.
class RecordingPainter : public IHLDBlockPainter
{
public:
    struct Box
    {
        CRect rect;
        COLORREF fill;
        COLORREF text;
    };
    struct Text
    {
        std::string text;
        CRect rect;
        bool title;
    };
    std::vector<Box> boxes;
    std::vector<Text> texts;
    int colourChanges = 0;
    COLORREF fill = 0x123456;
    COLORREF ink = 0x654321;

    CSize TextExtent(const CString&) override { return CSize(7, 10); }
    void SetColours(COLORREF f, COLORREF t) override
    {
        fill = f;
        ink = t;
        ++colourChanges;
    }
    void Rectangle(const CRect& rect) override { boxes.push_back({rect, fill, ink}); }
    void DrawText(const CString& text, const CRect& rect, bool, bool) override
    {
        texts.push_back({text.str(), rect, false});
    }
    void DrawClippedText(const CString& text, const CRect& rect) override
    {
        texts.push_back({text.str(), rect, true});
    }
    std::vector<Text> Titles() const
    {
        std::vector<Text> out;
        for (const Text& t : texts)
            if (t.title)
                out.push_back(t);
        return out;
    }
};

constexpr int kCw = 7;
constexpr int kLh = 10;
constexpr int kWidth = kCw * (6 + 20 + 6 + 7 + 55) + 50;

// A configuration of one interface with two endpoints: four tables one
// below the other, each 5 pixels below the one before, with the cell
// geometry of the columns and rows.
TEST(DescriptorTableDrawing, AConfigurationDrawsItsTablesInPlace)
{
    auto t = MakeControlTransfer({0x80, 6, 0, 2, 0, 0, 32, 0}, kDescriptorTableDrawingStorageConfig);
    CDescriptorTable table;
    ASSERT_TRUE(table.SetTransfer(t.get()));
    DescriptorTableDrawingMetrics m(kCw, kLh, 35);
    table.SetDisplaySettings(&m);
    table.SetOrigin(51, 100);
    RecordingPainter painter;
    const CPoint end = table.Draw(painter);

    const auto titles = painter.Titles();
    ASSERT_EQ(titles.size(), 4u);
    const std::vector<std::string> names = {"Configuration Descriptor", "Interface Descriptor",
                                            "Bulk IN Endpoint 1 Descriptor", "Bulk OUT Endpoint 2 Descriptor"};
    // Heights: title 13 + heading line, then per row its lines and 10.
    const std::vector<int> heights = {13 + kLh * (1 + 14) + 10 * 9, 13 + kLh * (1 + 10) + 10 * 10,
                                      13 + kLh * (1 + 15) + 10 * 7, 13 + kLh * (1 + 15) + 10 * 7};
    int top = 100;
    for (size_t i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(titles[i].text, names[i]);
        // 30 characters wide, centred on the table whatever the title.
        const int left = 51 + kWidth / 2 - (30 * kCw) / 2;
        EXPECT_EQ(titles[i].rect, CRect(left, top, left + 30 * kCw, top + kLh + 10)) << names[i];
        top += heights[i] + 5;
    }
    EXPECT_EQ(end, CPoint(51 + kWidth, top - 5));
    // Bounds measured with the letter "X" of the drawing's font, not
    // rounded to rows; measuring counts the gap after each alternate
    // setting of an interface too.
    EXPECT_EQ(table.GetBounds(), CRect(51, 100, 51 + kWidth, top - 5 + 5));

    // The configuration table's cells: heading row 3 below the title box,
    // columns of 6, 20, 6, 7 and 55 characters with 10 pixels each, the
    // bmAttributes row 5 lines high; texts 5 pixels inside.
    const RecordingPainter::Box& firstCell = painter.boxes[1];
    EXPECT_EQ(firstCell.rect, CRect(51, 100 + 13 + kLh, 51 + 6 * kCw + 10, 100 + 13 + 2 * kLh + 10));
    const RecordingPainter::Box& attributes = painter.boxes[1 + 5 * 7 + 4];
    const int attributesTop = 100 + 13 + kLh * (1 + 7) + 10 * 7;
    EXPECT_EQ(attributes.rect, CRect(51 + kWidth - 55 * kCw - 10, attributesTop, 51 + kWidth,
                                     attributesTop + 5 * kLh + 10));
    EXPECT_EQ(painter.texts[1].text, "Offset");
    EXPECT_EQ(painter.texts[1].rect, CRect(firstCell.rect.left + 5, firstCell.rect.top + 5, firstCell.rect.right - 5,
                                           firstCell.rect.bottom - 5));
    EXPECT_EQ(painter.texts[1 + 5 + 1].text, "bLength");
}

// The title and heading row in the accent, white text; the field rows black
// on white; printing without colours leaves the context's own.
TEST(DescriptorTableDrawing, ColoursOfTitlesHeadingsAndCells)
{
    auto t = MakeControlTransfer({0x82, 0, 0, 0, 0x81, 0, 2, 0}, {1, 0});
    CDescriptorTable table;
    ASSERT_TRUE(table.SetTransfer(t.get()));
    DescriptorTableDrawingMetrics m(kCw, kLh, 35);
    table.SetDisplaySettings(&m);
    RecordingPainter painter;
    table.Draw(painter);
    ASSERT_EQ(painter.Titles().size(), 1u);
    EXPECT_EQ(painter.Titles()[0].text, "Endpoint Status");
    ASSERT_GE(painter.boxes.size(), 1u + 3 * 2);
    for (size_t i = 0; i < painter.boxes.size(); ++i) {
        const bool accent = i <= 3;  // the title box and the three headings
        EXPECT_EQ(painter.boxes[i].fill, accent ? CDescriptorTable::kAccent : COLORREF(0x00FFFFFF)) << i;
        EXPECT_EQ(painter.boxes[i].text, accent ? COLORREF(0x00FFFFFF) : COLORREF(0)) << i;
    }
    // Three columns: 6, 7 and 55 characters.
    EXPECT_EQ(painter.boxes[3].rect.right - painter.boxes[1].rect.left, kCw * (6 + 7 + 55) + 30);

    RecordingPainter print;
    table.Draw(print, true);
    EXPECT_EQ(print.colourChanges, 0);
    for (const RecordingPainter::Box& box : print.boxes)
        EXPECT_EQ(box.fill, COLORREF(0x123456));
}

// Nothing without display settings or decoded data; a decoded descriptor
// without a table of its own draws nothing at the origin.
TEST(DescriptorTableDrawing, NothingToDraw)
{
    CDescriptorTable table;
    RecordingPainter painter;
    EXPECT_EQ(table.Draw(painter), CPoint(0, 0));
    auto t = MakeControlTransfer({0x80, 6, 0, 2, 0, 0, 32, 0}, kDescriptorTableDrawingStorageConfig);
    ASSERT_TRUE(table.SetTransfer(t.get()));
    EXPECT_EQ(table.Draw(painter), CPoint(0, 0)) << "no display settings";
    auto report = MakeControlTransfer({0x81, 6, 0, 0x22, 0, 0, 4, 0}, {5, 1, 9, 2});
    ASSERT_TRUE(table.SetTransfer(report.get()));
    DescriptorTableDrawingMetrics m(kCw, kLh, 35);
    table.SetDisplaySettings(&m);
    table.SetOrigin(40, 60);
    EXPECT_EQ(table.Draw(painter), CPoint(40, 60));
    EXPECT_TRUE(painter.boxes.empty());
    EXPECT_EQ(table.OnClick(45, 65), 0) << "no class blocks take clicks";
}

} // namespace
