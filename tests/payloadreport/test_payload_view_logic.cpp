// The payload view's logic without a window: the status panes' and item
// info's texts, the movement of the first visible row, the copy forms, and
// the data writer over a small report (columns, hit codes, cursors and a
// mouse selection as the status panes then read).
#include "payloadreport/PayLoadDataWriter.h"
#include "payloadreport/PayLoadStatusPanes.h"
#include "payloadreport/PayLoadViewRules.h"

#include "PayLoadReportFixture.h"

#include "platform/Clipboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using tallyratest::CReportUnderTest;
using tallyratest::PatternBytes;
using tallyratest::SPayLoadSpec;

namespace {

// The description the program gives its payload reports, as far as the
// panes read it.
void DescribeViewLogicDoc(CTallyraDoc& doc)
{
    // The index ties a caption to a value's place in the lists of ViewLogicItem and of the
    // fixture's payloads: {5, 1, 1} is device address 5, endpoint 1, direction 1. Reordering
    // either side labels the wrong value.
    doc.SetParamCaption(0, "Device Address");
    doc.SetParamCaption(1, "Endpoint");
    doc.SetParamCaption(2, "Direction");
    doc.AddParamIDTypeName(2, "In", 1);
    doc.SetSubParamCaption(0, "Transfer");
    doc.SetSubParamCaption(1, "Transaction");
    doc.SetSubParamCaption(2, "Handshake");
    doc.SetSubParamCaption(3, "Transaction Type");
    // Only values 2 and 14 of the handshake get a name. The item info test uses 14 to get
    // "Stalled" and the unnamed 19 to see the bare number.
    doc.AddSubParamIDTypeName(2, "Acknowledged", 2);
    doc.AddSubParamIDTypeName(2, "Stalled", 14);
    doc.AddSubParamIDTypeName(3, "In", 0);
    doc.SetSubParamShowInside(2);
}

// Builds an item by hand, without a row builder or payload bytes: the pane texts need only the
// values, in index order, and the length. DWORD(-1) in either list stands for a value that is not
// there.
CPayLoadDrawItem ViewLogicItem(std::vector<DWORD> params, std::vector<DWORD> subs, int length)
{
    CPayLoadDrawItem item;
    item.m_nKind = CPayLoadDrawItem::kindPayLoad;
    for (DWORD p : params)
        item.m_paramIDs.Add(p);
    for (DWORD s : subs)
        item.m_subParamIDs.Add(s);
    item.m_nLength = length;
    return item;
}

// Stands in for the status panes and the item info at once. It runs each call through the real
// text functions and keeps the latest result, so a test drives the writer and then reads texts or
// info. It holds the document by reference, so the report has to outlive it.
class ViewLogicSink : public IPayLoadSelectionSink, public IPayLoadItemInfo
{
public:
    explicit ViewLogicSink(const CTallyraDoc& doc) : m_doc(doc) {}
    void ShowSelection(const CPayLoadDrawItem& start, const CPayLoadDrawItem& end, int startOffset, int endOffset,
                       unsigned long long length) override
    {
        texts = payloadpanes::SelectionTexts(payloadpanes::StatusEntries(), m_doc, start, end, startOffset, endOffset,
                                             length);
    }
    // Overwrites the same vector as ShowSelection, so texts holds whichever of the two was called
    // last.
    void ShowCaptions() override { texts = payloadpanes::CaptionTexts(payloadpanes::StatusEntries(), m_doc); }
    // The only place that sets info. As long as the writer has not called it, info stays empty,
    // which the last test on the writer relies on.
    void ShowItem(const CPayLoadDrawItem& item, int offset, int, int) override
    {
        info = payloadpanes::ItemInfoText(payloadpanes::ItemInfoEntries(), m_doc, item, offset);
    }

    std::vector<std::string> texts;
    std::string info;

private:
    const CTallyraDoc& m_doc;
};

} // namespace

TEST(PayLoadStatusPanes, SelectionTextsNameEachEndAndTheBytes)
{
    CReportUnderTest report({}, 3, 4);
    DescribeViewLogicDoc(report.Doc());
    const auto& entries = payloadpanes::StatusEntries();
    const CPayLoadDrawItem a = ViewLogicItem({5, 1, 1}, {7, 2, 2, 0}, 20);
    // Differs from a in address and transfer and has no transaction number. With a as the start,
    // this gives ranges in the panes and an "X" where the number is missing.
    const CPayLoadDrawItem b = ViewLogicItem({6, 1, 1}, {8, DWORD(-1), 2, 0}, 4);
    struct Case
    {
        // The start is a in each case; the end is a again or b. Values equal at both ends collapse
        // to one, as in "Endpoint No. : 1", and differing ones show as "5 - 6". Equal offsets
        // collapse too: 3 and 3 give "Offset : 3".
        const CPayLoadDrawItem* end;
        int startOffset, endOffset;
        // Printed as passed and not worked out from the offsets: bytes 18 and 19 of a with 0 to 2
        // of b would make 5, yet the third case expects the 7 it hands in.
        unsigned long long length;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {&a, 0, 15, 16,
         {"Device Address : 5", " Endpoint No. : 1", " Transfer No. : 7", " Transaction No. : 2", " Offset : 0 - 15",
          " Selection Length : 16 Byte(s)"}},
        {&a, 3, 3, 1,
         {"Device Address : 5", " Endpoint No. : 1", " Transfer No. : 7", " Transaction No. : 2", " Offset : 3",
          " Selection Length : 1 Byte(s)"}},
        {&b, 18, 2, 7,
         {"Device Address : 5 - 6", " Endpoint No. : 1", " Transfer No. : 7 - 8", " Transaction No. : 2 - X",
          " Offset : 18 - 2", " Selection Length : 7 Byte(s)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(payloadpanes::SelectionTexts(entries, report.Doc(), a, *c.end, c.startOffset, c.endOffset, c.length),
                  c.texts);
    // Without a selection the labels stay and the values are blank. The fifth caption reads
    // "Payload Offset" here but only "Offset" once there is a selection.
    EXPECT_EQ(payloadpanes::CaptionTexts(entries, report.Doc()),
              (std::vector<std::string>{"Device Address : ", " Endpoint No. : ", " Transfer No. : ",
                                        " Transaction No. : ", "Payload Offset : ", "Selection Length : "}));
    // The total is shared out without a remainder: 60 + 60 + 70 + 80 + 50 + 100 = 420.
    EXPECT_EQ(payloadpanes::PaneWidths(entries, 420), (std::vector<int>{60, 60, 70, 80, 50, 100}));
    EXPECT_TRUE(payloadpanes::PaneWidths({}, 420).empty());
}

TEST(PayLoadStatusPanes, ItemInfoLeavesOutASubParameterWithoutValue)
{
    CReportUnderTest report({}, 3, 4);
    DescribeViewLogicDoc(report.Doc());
    const auto& entries = payloadpanes::ItemInfoEntries();
    // Offset 9 is passed on its own, next to the item. The type line comes first although it is
    // sub-parameter 3, so the order follows the entries and not the indexes.
    EXPECT_EQ(payloadpanes::ItemInfoText(entries, report.Doc(), ViewLogicItem({5, 1, 1}, {7, 2, 14, 0}, 20), 9),
              "Transaction Type : In\nDevice Address : 5\nEndpoint No. : 1\nTransfer No. : 7\nTransaction No. : 2\n"
              "Handshake : Stalled\nOffset within payload : 9\nPayload Length : 20\n");
    // A missing parameter still gets its line, as "Unknown", while the missing transaction number
    // drops its line altogether. Handshake 19 and type 5 have no name in the description and show
    // as numbers.
    EXPECT_EQ(payloadpanes::ItemInfoText(entries, report.Doc(),
                                         ViewLogicItem({DWORD(-1), 1, 1}, {7, DWORD(-1), 19, 5}, 3), 0),
              "Transaction Type : 5\nDevice Address : Unknown\nEndpoint No. : 1\nTransfer No. : 7\n"
              "Handshake : 19\nOffset within payload : 0\nPayload Length : 3\n");
}

TEST(PayLoadViewMovement, KeysWheelAndBarsMoveTheFirstRowAsTabled)
{
    using payloadview::EMove;
    // A height that is an exact multiple of the row height counts one row less: 400 / 16 is 25 but
    // gives 24, and one pixel more gives 25. A height of 0 on either side gives 0.
    EXPECT_EQ(payloadview::RowsPerPage(400, 16), 24);
    EXPECT_EQ(payloadview::RowsPerPage(401, 16), 25);
    EXPECT_EQ(payloadview::RowsPerPage(0, 16), 0);
    EXPECT_EQ(payloadview::RowsPerPage(100, 0), 0);
    // 100 rows, 24 a page: M = 76.
    struct Case
    {
        int first;
        EMove move;
        // No value means the first row stays where it is, for instance LineUp at row 0.
        std::optional<int> to;
    };
    // The steps and limits differ by move. PageUp goes 23 rows (30 to 7) and PageDown 22 (10 to
    // 32). LineDown ends at M = 76, while Bottom and a PageDown that would overshoot end at 77.
    const Case cases[] = {
        {0, EMove::LineUp, std::nullopt},    {5, EMove::LineUp, 4},          {75, EMove::LineDown, 76},
        {76, EMove::LineDown, std::nullopt}, {10, EMove::PageUp, 0},         {30, EMove::PageUp, 7},
        {10, EMove::PageDown, 32},           {60, EMove::PageDown, 77},      {0, EMove::Top, std::nullopt},
        {40, EMove::Top, 0},                 {40, EMove::Bottom, 77},        {77, EMove::Bottom, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(payloadview::Move({c.first, 100, 24}, c.move), c.to) << "from " << c.first;
    // One wheel notch is 120 and moves one row, upward when positive: 240 takes 10 to 8, -360
    // takes it to 13. Less than a notch does nothing. A move past an end is refused, not
    // shortened: two rows up from row 1 gives no value instead of row 0.
    EXPECT_EQ(payloadview::Wheel({10, 100, 24}, 240), 8);
    EXPECT_EQ(payloadview::Wheel({10, 100, 24}, -360), 13);
    EXPECT_EQ(payloadview::Wheel({10, 100, 24}, 100), std::nullopt);
    EXPECT_EQ(payloadview::Wheel({1, 100, 24}, 240), std::nullopt);
    EXPECT_EQ(payloadview::Wheel({77, 100, 24}, -120), std::nullopt);

    using payloadview::EBar;
    // Unlike Move, this always yields a position, held between 0 and the maximum, even when
    // nothing changes. Only the Thumb case passes the fourth argument, the place the thumb was
    // dragged to.
    EXPECT_EQ(payloadview::BarPosition(0, 76, EBar::LineBack), 0);
    EXPECT_EQ(payloadview::BarPosition(5, 76, EBar::PageBack), 0);
    EXPECT_EQ(payloadview::BarPosition(70, 76, EBar::PageForward), 76);
    EXPECT_EQ(payloadview::BarPosition(70, 76, EBar::Thumb, 33), 33);
    EXPECT_EQ(payloadview::BarPosition(7, 76, EBar::End), 76);
    // The rows that do not fit on a page, 100 - 24 = 76, and 0 rather than a negative number when
    // all of them fit.
    EXPECT_EQ(payloadview::VerticalMaximum(100, 24), 76);
    EXPECT_EQ(payloadview::VerticalMaximum(20, 24), 0);
    // 1000 in a window of 590 leaves 410 over but gives 20, so the horizontal bar counts in steps
    // coarser than the widths.
    EXPECT_EQ(payloadview::HorizontalMaximum(1000, 590), 20);
    EXPECT_EQ(payloadview::HorizontalMaximum(500, 590), 0);
}

TEST(PayLoadCopyForms, TextsOfEachFormAndDataFormat)
{
    // 31 bytes at 15 a row make two full rows and one single byte, A0 to BE, so the text shows
    // both a finished and an unfinished row.
    std::vector<BYTE> bytes(31);
    for (int i = 0; i < 31; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<BYTE>(0xA0 + i);
    const std::string formatted =
        CPayLoadDataWriter::CopyText(bytes.data(), bytes.size(), CPayLoadDataWriter::copyFormatted, 0, 15);
    // Each cell carries a blank behind it, the last of a row too. The line break comes only after
    // a full row, so "BE " has none.
    EXPECT_EQ(formatted, "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE \r\n"
                         "AF B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD \r\nBE ");
    const std::string continuous =
        CPayLoadDataWriter::CopyText(bytes.data(), 3, CPayLoadDataWriter::copyContinuous, 0, 15);
    EXPECT_EQ(continuous, "A0A1A2");
    const BYTE mixed[] = {0x41, 0x20, 0x1F, 0x05};
    // The blank 0x20 is what tells the two forms apart in text format: formatted keeps it as a
    // blank, continuous shows a dot. Control bytes are dots in both, and a blank follows each
    // character even in the continuous form.
    EXPECT_EQ(CPayLoadDataWriter::CopyText(mixed, 4, CPayLoadDataWriter::copyFormatted, 2, 50), "A   . . ");
    EXPECT_EQ(CPayLoadDataWriter::CopyText(mixed, 4, CPayLoadDataWriter::copyContinuous, 2, 50), "A . . . ");
    // With one byte a row every row is full, so the last one ends in a line break as well.
    EXPECT_EQ(CPayLoadDataWriter::CopyText(mixed, 2, CPayLoadDataWriter::copyFormatted, 1, 1),
              "01000001 \r\n00100000 \r\n");
    EXPECT_EQ(CPayLoadDataWriter::CopyText(mixed, 2, CPayLoadDataWriter::copyContinuous, 1, 8), "0100000100100000");
    EXPECT_EQ(CPayLoadDataWriter::CopyText(mixed, 4, CPayLoadDataWriter::copyRaw, 0, 8),
              std::string("\x41\x20\x1F\x05", 4));
    EXPECT_EQ(CPayLoadDataWriter::OffsetText(15, CTallyraSetting::radixHex), "0000000F");
    EXPECT_EQ(CPayLoadDataWriter::OffsetText(15, CTallyraSetting::radixDecimal), "00000015");
    // A radix that is neither hex nor decimal gives eight blanks, the same width as the eight
    // digits above.
    EXPECT_EQ(CPayLoadDataWriter::OffsetText(15, 1), "        ");
}

namespace {

// A report of two groups: 20 and 16 bytes of one group, then 3 bytes of
// another; the writer measured as 10 x 16 cells, W = 15, no text panel.
class PayLoadWriterTest : public ::testing::Test
{
protected:
    // Declared before m_sink because members are built in this order and the sink takes a
    // reference to this report's document.
    CReportUnderTest m_report{{
                                  {{1, 1, 1}, {7, 1, 2, 0}, PatternBytes(1, 20)},
                                  {{1, 1, 1}, {7, 2, 14, 0}, PatternBytes(2, 16)},
                                  {{2, 1, 1}, {9, 3, 2, 0}, PatternBytes(3, 3)},
                              },
                              3, 4};
    CPayLoadRowBuilder m_builder;
    CPayLoadDataWriter m_writer;
    ViewLogicSink m_sink{m_report.Doc()};

    // Brings the writer to the state it has after a paint. The order matters: the builder needs
    // its document and settings before it can count rows, and PlaceItems works on the items that
    // LoadRows has just fetched.
    void SetUp() override
    {
        DescribeViewLogicDoc(m_report.Doc());
        m_builder.Attach(&m_report.Doc());
        CTallyraSetting setting;
        // Must equal the writer's SetBytesPerRow below, or hit columns and builder rows no longer
        // match. At 15, the payload of 20 bytes takes rows of 15 and 5, the one of 16 rows of 15
        // and 1.
        setting.m_nHexBytesPerRow = 15;
        for (int i = 0; i < 3; ++i)
            setting.m_paramFlags.Add(1);
        m_builder.Setup(setting, 1);
        m_writer.SetDocument(&m_report.Doc());
        m_writer.SetRowBuilder(&m_builder);
        m_writer.SetSelectionSink(&m_sink);
        m_writer.SetItemInfo(&m_sink);
        m_writer.SetCellMetrics({{{10, 16}, {40, 16}, {5, 16}}}, 50, 6, 30);
        m_writer.SetBytesPerRow(15);
        m_writer.SetFormat(0, 0, FALSE, TRUE);
        m_writer.SetOrigin(20, 0);
        const int rows = m_builder.CountRows(FALSE);
        // 20 rows from row 0, the same window LoadRows fetches next. The report is shorter than
        // that, so all its rows are loaded.
        m_writer.SetRowWindow(20, 0, rows);
        m_builder.LoadRows(0, 20);
        m_writer.PlaceItems(m_builder.GetPageItems(), 16, 16, 1000);
    }
    const CPayLoadDrawItemList& Items() const { return m_builder.GetPageItems(); }
    // The centre of byte column c on row r.
    int ByteX(int c) const { return m_writer.GetDataX() + c * 10 + 5; }
    // Holds only while the first visible row is 0, when a row's number is also its place on the
    // screen.
    static int RowY(int r) { return r * 16 + 8; }
};

} // namespace

TEST_F(PayLoadWriterTest, ColumnsAndHitCodes)
{
    EXPECT_EQ(m_writer.GetOffsetX(), 35);
    EXPECT_EQ(m_writer.GetDataX(), 95);
    // 95 is the data's left edge and 150 its 15 columns of 10; the rest is space between data and
    // panel.
    EXPECT_EQ(m_writer.GetPanelX(), 150 + 30 + 95 + 75);
    EXPECT_EQ(m_writer.GetDataWidth(), m_writer.GetPanelX() - 20);
    // Rows (separate layout): 0 header, 1 sub-header, 2-3 payload 1, 4-5 payload 2, 6 the next group's header.
    struct Case
    {
        int x, y, code, row, byte;
    };
    // For a byte hit the last number is the offset in the payload, not the column: column 4 of row
    // 3 is 15 + 4 = 19. Column 6 of that row lies behind its five bytes. A point below the window
    // reports the window's last row, 19.
    const Case cases[] = {
        {ByteX(0), RowY(2), CPayLoadDataWriter::hitByte, 2, 0},
        {ByteX(14), RowY(2), CPayLoadDataWriter::hitByte, 2, 14},
        {ByteX(4), RowY(3), CPayLoadDataWriter::hitByte, 3, 19},
        {ByteX(6), RowY(3), CPayLoadDataWriter::hitBeyond, 3, 0},
        {ByteX(2), RowY(0), CPayLoadDataWriter::hitNotData, 0, 0},
        {25, RowY(5), CPayLoadDataWriter::hitMargin, 5, 0},
        {60, RowY(5), CPayLoadDataWriter::hitOffset, 5, 0},
        {ByteX(1), RowY(30), CPayLoadDataWriter::hitNone, 19, 0},
    };
    for (const Case& c : cases) {
        const CPayLoadDataWriter::SHit hit = m_writer.HitTest(Items(), c.x, c.y);
        EXPECT_EQ(hit.code, c.code) << c.x << "," << c.y;
        EXPECT_EQ(hit.row, c.row) << c.x << "," << c.y;
        // Only a byte hit promises an offset, so the 0 in the other cases is a filler and not
        // compared.
        if (c.code == CPayLoadDataWriter::hitByte) {
            EXPECT_EQ(hit.byte, c.byte) << c.x << "," << c.y;
        }
    }
    EXPECT_EQ(m_writer.HitTest({}, 1, 1).code, CPayLoadDataWriter::hitNone);
    // Switches on the text panel, which the fixture leaves off. Its area begins left of
    // GetPanelX(), and a press there starts no selection and no drag.
    m_writer.SetFormat(0, 0, TRUE, TRUE);
    EXPECT_EQ(m_writer.HitTest(Items(), m_writer.GetPanelX() - 49, RowY(2)).code, CPayLoadDataWriter::hitPanel);
    EXPECT_EQ(m_writer.BeginSelection(Items(), m_writer.GetPanelX() - 49, RowY(2)), 0);
    EXPECT_FALSE(m_writer.IsDragging());
}

TEST_F(PayLoadWriterTest, ClicksSetCursorsAndADragSelectsAcrossPayloads)
{
    // Both cursors start on the same row, so each click below shows which of the two it moves:
    // left the X-cursor, right the Y-cursor, and right only outside the data. The clicks that move
    // a cursor return 0, the menu click 1.
    m_writer.SetCursorRows(2, 2);
    EXPECT_EQ(m_writer.ClickRow(Items(), ByteX(3), RowY(5), CPayLoadDataWriter::buttonLeft), 0);
    EXPECT_EQ(m_writer.GetXCursorRow(), 5);
    EXPECT_EQ(m_writer.ClickRow(Items(), ByteX(3), RowY(6), CPayLoadDataWriter::buttonRight), 1)
        << "a right click on data opens the menu";
    EXPECT_EQ(m_writer.GetYCursorRow(), 2);
    EXPECT_EQ(m_writer.ClickRow(Items(), 25, RowY(6), CPayLoadDataWriter::buttonRight), 0);
    EXPECT_EQ(m_writer.GetYCursorRow(), 6);
    // Row 40 is below the loaded window, so there is no row for the cursor to go to.
    EXPECT_EQ(m_writer.ClickRow(Items(), ByteX(3), RowY(40), CPayLoadDataWriter::buttonLeft), 1);

    // From byte 2 of payload 1 to the next group's header: the end moves
    // back to payload 2's last byte.
    ASSERT_EQ(m_writer.BeginSelection(Items(), ByteX(2), RowY(2)), 1);
    m_writer.ExtendSelection(Items(), ByteX(1), RowY(6));
    m_writer.EndDrag();
    ASSERT_TRUE(m_writer.HasSelection());
    // Start row and column, then end row and column, kept as dragged, with the header row still in
    // them. Only what the sink receives is moved back to a byte: offset 15 of payload 2, and 18 +
    // 16 = 34 bytes.
    EXPECT_EQ(m_writer.GetSelection(), (std::array<int, 4>{2, 2, 6, 1}));
    EXPECT_EQ(m_sink.texts, (std::vector<std::string>{"Device Address : 1", " Endpoint No. : 1", " Transfer No. : 7",
                                                      " Transaction No. : 1 - 2", " Offset : 2 - 15",
                                                      " Selection Length : 34 Byte(s)"}));
    // Dragging back before the anchor selects from the point to the anchor.
    m_writer.BeginSelection(Items(), ByteX(5), RowY(3));
    m_writer.ExtendSelection(Items(), ByteX(1), RowY(2));
    // The two points are put in report order. The anchor in column 5 is one past the last byte of
    // row 3 and stays so here, while the texts take it as byte 19: 1 to 19 is 19 bytes.
    EXPECT_EQ(m_writer.GetSelection(), (std::array<int, 4>{2, 1, 3, 5}));
    EXPECT_EQ(m_sink.texts[4], " Offset : 1 - 19");
    EXPECT_EQ(m_sink.texts[5], " Selection Length : 19 Byte(s)");

    platform::ScopedClipboard clipboard;
    ASSERT_TRUE(m_writer.CopySelection(CPayLoadDataWriter::copyContinuous));
    std::string expected;
    for (BYTE b : PatternBytes(1, 20))
        expected += CPayLoadDataWriter::CellText(b, 0);
    // The selection starts at byte 1, so the two hex digits of byte 0 are cut off. This works
    // because the continuous form puts nothing between the bytes.
    EXPECT_EQ(clipboard.Get().GetText(), expected.substr(2));

    m_writer.ClearSelection();
    EXPECT_FALSE(m_writer.CopySelection(CPayLoadDataWriter::copyFormatted));
    // Row 6 is a header with no byte under the point, so info still has the empty text it started
    // with.
    m_writer.ShowItemInfo(Items(), ByteX(3), RowY(6), 0, 0);
    EXPECT_EQ(m_sink.info, "") << "right of the payload's last byte";
    // Row 4 is the first row of payload 2, so column 3 is also offset 3.
    m_writer.ShowItemInfo(Items(), ByteX(3), RowY(4), 0, 0);
    EXPECT_EQ(m_sink.info, "Transaction Type : In\nDevice Address : 1\nEndpoint No. : 1\nTransfer No. : 7\n"
                           "Transaction No. : 2\nHandshake : Stalled\nOffset within payload : 3\n"
                           "Payload Length : 16\n");
}

// The text panel shows the bytes without a glyph (the control characters
// of both halves of Latin-1) as ".", the printable ones as themselves.
TEST(PayLoadPanelText, ControlCharactersShowAsDots)
{
    const struct
    {
        // The values sit on both sides of each edge: 1F and 20, 7E and 7F, 9F and A0.
        BYTE byte;
        // The casts in the table are needed where char is signed: 0xA0 does not fit, and a braced
        // list rejects the narrowing.
        char shown;
    } cases[] = {{0x00, '.'}, {0x1F, '.'}, {0x20, ' '}, {0x41, 'A'}, {0x7E, '~'}, {0x7F, '.'},
                 {0x80, '.'}, {0x9F, '.'}, {0xA0, static_cast<char>(0xA0)}, {0xE9, static_cast<char>(0xE9)}};
    // The message casts to int because a BYTE would be streamed as a character, unreadable for the
    // control codes tested here.
    for (const auto& c : cases)
        EXPECT_EQ(CPayLoadDataWriter::PanelChar(c.byte), c.shown) << "byte " << int(c.byte);
}
