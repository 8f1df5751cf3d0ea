// Packet rows and the bit view drawn into a bitmap: fills, frames, texts and
// waveforms where the layout put them. With OSTRELVA_TEST_CAPTURE_DIR set the
// pictures are saved as PNG files to be looked at.
#include "../RowTestSupport.h"

#include "app/model/PidFieldTable.h"
#include "app/render/CellImageCache.h"
#include "app/render/PacketBitStream.h"
#include "app/render/PacketRowRenderer.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransferRowRenderer.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

using namespace rowtest;

wxColour colourOf(COLORREF c)
{
    return wxColour(GetRValue(c), GetGValue(c), GetBValue(c));
}

bool pixelIs(const wxImage& image, int x, int y, const wxColour& c)
{
    return image.GetRed(x, y) == c.Red() && image.GetGreen(x, y) == c.Green() && image.GetBlue(x, y) == c.Blue();
}

// Pixels inside a rectangle darker than mid grey: the strokes of its text.
int darkPixels(const wxImage& image, const CRect& r)
{
    int n = 0;
    for (int y = r.top + 2; y < r.bottom - 2; ++y)
        for (int x = r.left + 2; x < r.right - 2; ++x)
            if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 100)
                ++n;
    return n;
}

void saveCapture(const wxImage& image, const char* name)
{
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        image.SaveFile(wxString(dir) + "/" + name, wxBITMAP_TYPE_PNG);
}

class RowDrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wxInitAllImageHandlers();
        table.Build();
        SetUpSettings(settings, 100);
    }

    CPacketRowRenderer& addRow(CUSBPacket& packet, int y)
    {
        auto row = std::make_unique<CPacketRowRenderer>();
        row->SetViewWnd(&window);
        row->SetDisplaySettings(&settings);
        row->SetPidFieldTable(&table);
        row->SetOwnerWnd(&window);
        row->SetPacket(&packet);
        row->Layout(10, y);
        rows.push_back(std::move(row));
        return *rows.back();
    }

    wxImage draw(int width, int height)
    {
        wxBitmap bitmap(width, height, 24);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        for (auto& row : rows)
            row->DrawRow(dc, TRUE);
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }

    CDisplaySettings settings;
    CPidFieldTable table;
    ScriptedWindow window;
    std::vector<std::unique_ptr<CPacketRowRenderer>> rows;
};

TEST_F(RowDrawingTest, PacketRowsFillFrameAndWriteTheirCells)
{
    auto setup = WirePacket({0x2D, 0x00, 0x10});
    setup->SetName("1");
    setup->SetRowExpanded(TRUE);
    auto data = WirePacket({0xC3, 0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0xDD, 0x94});
    data->SetName("2");
    data->SetRowExpanded(TRUE);
    data->SetDataExpanded(TRUE);
    data->SetHostPacket(TRUE);
    auto ack = WirePacket({0xD2});
    ack->SetHostPacket(FALSE);
    ack->SetPort(2);
    ack->SetName("3");
    ack->AddErrors(1u << 5);
    ack->SetRowExpanded(TRUE);

    CPacketRowRenderer& setupRow = addRow(*setup, 10);
    CPacketRowRenderer& dataRow = addRow(*data, 60);
    CPacketRowRenderer& ackRow = addRow(*ack, 60 + dataRow.GetRect().Height() + 10);
    const wxImage image = draw(1400, 260);
    saveCapture(image, "packet-rows.png");

    // The row-number cell's header in its colour, the type cell's header in
    // the Packet Types grey, the value areas in the port colours.
    const CRect& number = setupRow.GetHeaderCell().GetHeaderRect();
    EXPECT_TRUE(pixelIs(image, number.left + 3, number.top + 3, colourOf(0x87C2C2)));
    const CRect& typeHeader = setupRow.GetFieldEditor()->GetHeaderRect();
    EXPECT_TRUE(pixelIs(image, typeHeader.left + 3, typeHeader.top + 3, colourOf(0xC0C0C0)));
    const CRect& setupValue = setupRow.FindOwnCell(7) ? setupRow.FindOwnCell(7)->GetValueRect()
                                                      : setupRow.GetCell(0)->GetValueRect();
    EXPECT_TRUE(pixelIs(image, setupValue.left + 3, setupValue.top + 3, colourOf(settings.m_crPort1)));
    const CRect& ackValue = ackRow.GetFieldEditor()->GetValueRect();
    EXPECT_TRUE(pixelIs(image, ackValue.left + 3, ackValue.top + 3, colourOf(settings.m_crPort2)));
    // The raised frame: light top-left, grey bottom-right.
    EXPECT_TRUE(pixelIs(image, typeHeader.left + 1, typeHeader.top + 4, colourOf(0xE1E1E1)));
    EXPECT_TRUE(pixelIs(image, typeHeader.right - 1, typeHeader.top + 4, colourOf(0x808080)));

    // Texts are written where the cells are: type names, the payload's
    // units, the error cell's name.
    EXPECT_GT(darkPixels(image, setupRow.GetFieldEditor()->GetValueRect()), 10);
    EXPECT_GT(darkPixels(image, dataRow.FindOwnCell(7)->GetValueRect()), 40);
    ASSERT_NE(ackRow.FindOwnCell(22), nullptr);
    EXPECT_GT(darkPixels(image, ackRow.FindOwnCell(22)->GetValueRect()), 40);
    // A value wider than its cell widens the whole cell, both lines alike.
    const CCellEditor* error = ackRow.FindOwnCell(22);
    EXPECT_EQ(error->GetHeaderRect().right, error->GetValueRect().right);
    EXPECT_EQ(error->GetCellRect().right, error->GetValueRect().right);

    // The expanded payload's line is boxed and written below the row.
    ASSERT_EQ(dataRow.GetDataLines().size(), 1u);
    const int lineTop = dataRow.GetHeaderCell().GetCellRect().bottom + 5;
    EXPECT_GT(darkPixels(image, CRect(40, lineTop, 400, lineTop + 18)), 40);

    // The direction arrow: the host's packet points right, the device's
    // answer left, on the connector line.
    int onLine = 0;
    const int mid = setupRow.GetRect().top + setupRow.GetRect().Height() / 2;
    for (int y = mid - 2; y <= mid + 2; ++y)
        onLine += pixelIs(image, 10 + 13 + 5, y, *wxBLACK) ? 1 : 0;
    EXPECT_EQ(onLine, 1) << "a one-pixel connector line";
}

// Rows drawn through the cell cache look exactly as rows drawn directly,
// the first time (cells drawn into the cache and copied) and again (every
// cell copied from the cache); a cell that changes colour is drawn anew.
TEST_F(RowDrawingTest, RowsDrawnThroughTheCellCacheLookTheSame)
{
    auto setup = WirePacket({0x2D, 0x00, 0x10});
    setup->SetName("1");
    setup->SetRowExpanded(TRUE);
    auto data = WirePacket({0xC3, 0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0xDD, 0x94});
    data->SetName("2");
    data->SetRowExpanded(TRUE);
    data->SetDataExpanded(TRUE);
    data->SetHostPacket(TRUE);
    auto ack = WirePacket({0xD2});
    ack->SetHostPacket(FALSE);
    ack->SetPort(2);
    ack->SetName("3");
    ack->AddErrors(1u << 5);
    ack->SetRowExpanded(TRUE);
    auto again = WirePacket({0xD2});
    again->SetName("3");
    again->SetRowExpanded(TRUE);
    addRow(*setup, 10);
    CPacketRowRenderer& dataRow = addRow(*data, 60);
    CPacketRowRenderer& ackRow = addRow(*ack, 60 + dataRow.GetRect().Height() + 10);
    addRow(*again, ackRow.GetRect().bottom + 10);

    const wxImage direct = draw(1400, 320);
    CCellImageCache cache;
    wxImage first;
    {
        CCellImageCache::CScope scope(cache, settings.GetFont());
        first = draw(1400, 320);
    }
    const size_t cells = cache.GetCellCount();
    ASSERT_GT(cells, 10u);
    EXPECT_GT(cache.GetHits(), 0u) << "the two acknowledgements share cells";
    const size_t missesBefore = cache.GetMisses();
    wxImage second;
    {
        CCellImageCache::CScope scope(cache, settings.GetFont());
        second = draw(1400, 320);
    }
    EXPECT_EQ(cache.GetMisses(), missesBefore) << "every cell drawn again comes from the cache";
    EXPECT_EQ(cache.GetCellCount(), cells);
    EXPECT_EQ(CCellImageCache::Current(), nullptr);
    saveCapture(direct, "cache-direct.png");
    saveCapture(first, "cache-first.png");
    saveCapture(second, "cache-second.png");
    for (const wxImage* image : {&first, &second}) {
        ASSERT_EQ(image->GetWidth(), direct.GetWidth());
        ASSERT_EQ(image->GetHeight(), direct.GetHeight());
        EXPECT_EQ(0, memcmp(image->GetData(), direct.GetData(),
                            static_cast<size_t>(direct.GetWidth()) * direct.GetHeight() * 3));
    }

    // The second port's colour on the acknowledgement: its cells are new
    // pictures, drawn as the direct drawing draws them.
    settings.m_crPort2 = 0x40A0F0;
    const wxImage recoloured = draw(1400, 320);
    wxImage cached;
    {
        CCellImageCache::CScope scope(cache, settings.GetFont());
        cached = draw(1400, 320);
    }
    EXPECT_GT(cache.GetMisses(), missesBefore);
    EXPECT_EQ(0, memcmp(cached.GetData(), recoloured.GetData(),
                        static_cast<size_t>(direct.GetWidth()) * direct.GetHeight() * 3));
}

// The connector, direction arrow and idle-time arrow of packet rows copied
// from the cell cache look exactly as drawn directly, on the window's own
// background: full and half-height rows, host and device packets, and rows
// just below a half-height row whose loop-end mark hangs into them (a row
// there draws its marks directly, as its picture would cover the mark).
TEST_F(RowDrawingTest, LineMarksCopiedFromTheCellCacheLookAsDrawnDirectly)
{
    std::vector<std::unique_ptr<CUSBPacket>> packets;
    const auto add = [&](std::initializer_list<BYTE> bytes, BOOL host, BOOL full) -> CUSBPacket& {
        packets.push_back(WirePacket(bytes));
        CUSBPacket& p = *packets.back();
        p.SetName(std::to_string(packets.size()).c_str());
        p.SetHostPacket(host);
        p.SetRowExpanded(full);
        return p;
    };
    add({0x2D, 0x00, 0x10}, TRUE, TRUE);
    add({0xC3, 0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0xDD, 0x94}, TRUE, TRUE);
    add({0xD2}, FALSE, FALSE).SetLoopEnd(TRUE);
    add({0x69, 0x00, 0x10}, TRUE, FALSE);
    add({0xD2}, FALSE, FALSE).SetBookmark(TRUE);
    add({0x5A}, FALSE, FALSE).SetSelected(TRUE);
    add({0xD2}, FALSE, TRUE);
    add({0xD2}, FALSE, TRUE);
    int y = 3;
    for (auto& packet : packets) {
        auto row = std::make_unique<CPacketRowRenderer>();
        row->SetViewWnd(&window);
        row->SetDisplaySettings(&settings);
        row->SetPidFieldTable(&table);
        row->SetOwnerWnd(&window);
        row->SetPacket(packet.get());
        row->SetShowHeaders(packet->IsRowExpanded());
        row->Layout(10, y);
        y = row->GetRect().bottom + 5;
        rows.push_back(std::move(row));
    }
    ASSERT_LT(rows[2]->GetRect().Height(), rows[1]->GetRect().Height()) << "half-height rows";
    ASSERT_GT(rows[2]->GetDrawnBottom(), rows[3]->GetRect().top) << "the loop-end mark reaches the next row";

    const wxColour background(0xF8, 0xF4, 0xE0);
    CCellImageCache cache;
    // Draws the rows as the row window does: each learns where the rows
    // before it stopped drawing.
    const auto paint = [&](bool cached) {
        wxBitmap bitmap(900, y + 20, 24);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        std::unique_ptr<CCellImageCache::CScope> scope;
        if (cached)
            scope = std::make_unique<CCellImageCache::CScope>(cache, settings.GetFont());
        int drawnBottom = INT_MIN;
        for (auto& row : rows) {
            row->SetCleanTop(cached ? drawnBottom : INT_MAX);
            row->DrawRow(dc, TRUE);
            drawnBottom = std::max(drawnBottom, row->GetDrawnBottom());
        }
        scope.reset();
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    };
    const wxImage direct = paint(false);
    const wxImage first = paint(true);
    const size_t misses = cache.GetMisses();
    const wxImage second = paint(true);
    EXPECT_EQ(cache.GetMisses(), misses) << "the repaint copies every picture";
    saveCapture(direct, "line-marks-direct.png");
    saveCapture(second, "line-marks-cached.png");
    for (const wxImage* image : {&first, &second})
        EXPECT_EQ(0, memcmp(image->GetData(), direct.GetData(),
                            static_cast<size_t>(direct.GetWidth()) * direct.GetHeight() * 3));

    // The marks do come from the cache: without knowing what lies above
    // them the rows keep fewer pictures.
    CCellImageCache cellsOnly;
    {
        wxBitmap bitmap(900, y + 20, 24);
        wxMemoryDC dc(bitmap);
        CCellImageCache::CScope scope(cellsOnly, settings.GetFont());
        for (auto& row : rows) {
            row->SetCleanTop(INT_MAX);
            row->DrawRow(dc, TRUE);
        }
    }
    EXPECT_GT(cache.GetCellCount(), cellsOnly.GetCellCount());
}

// A picture that fills up while a screen draws keeps that screen's cells:
// the screen's next repaint copies every one, exactly as drawn.
TEST_F(RowDrawingTest, AFullCellPictureKeepsTheCellsOfTheScreenBeingDrawn)
{
    // Cells of 200 x 100: the picture holds 200 of them.
    constexpr int kW = 200, kH = 100;
    const auto colourOf = [](int screen, int i) {
        return wxColour(static_cast<unsigned char>(i * 2), static_cast<unsigned char>(255 - i * 2),
                        static_cast<unsigned char>(screen * 90 + i % 50));
    };
    wxBitmap target(10 * kW, 10 * kH, 24);
    CCellImageCache cache;
    const auto drawScreen = [&](int screen, int count) {
        wxMemoryDC dc(target);
        CCellImageCache::CScope scope(cache, settings.GetFont());
        for (int i = 0; i < count; ++i) {
            const CRect cell((i % 10) * kW, (i / 10) * kH, (i % 10 + 1) * kW, (i / 10 + 1) * kH);
            CCellImageCache::SKey key;
            key.value = std::to_string(screen) + ":" + std::to_string(i);
            key.width = kW;
            key.valueHeight = kH;
            cache.Draw(dc, key, cell, [&](wxDC& into) {
                into.SetPen(*wxTRANSPARENT_PEN);
                into.SetBrush(wxBrush(colourOf(screen, i)));
                into.DrawRectangle(cell.left, cell.top, kW, kH);
                return true;
            });
        }
    };
    drawScreen(1, 150);
    // The second screen's hundred cells fill the picture half-way through.
    drawScreen(2, 100);
    const size_t misses = cache.GetMisses();
    EXPECT_EQ(misses, 250u);
    EXPECT_EQ(cache.GetCellCount(), 100u) << "the first screen's cells made room";
    target = wxBitmap(10 * kW, 10 * kH, 24);
    drawScreen(2, 100);
    EXPECT_EQ(cache.GetMisses(), misses) << "every cell of the repaint comes from the picture";
    const wxImage image = target.ConvertToImage();
    for (int i = 0; i < 100; ++i) {
        const int x = (i % 10) * kW + kW / 2, y = (i / 10) * kH + kH / 2;
        EXPECT_TRUE(pixelIs(image, x, y, colourOf(2, i))) << "cell " << i;
    }
}

// An expanded split with an expanded transaction: the split's line, tree
// lines down to its transaction rows, their own lines and packet rows.
TEST_F(RowDrawingTest, SplitRowDrawsItsLineTreeAndSubRows)
{
    CUSBSplit split(0, TRUE);
    split.SetCaption("7");
    split.SetExpanded(TRUE);
    split.SetFullHeight(TRUE);
    ASSERT_GE(split.GetTransactionCount(), 2);
    for (int i = 0; i < split.GetTransactionCount(); ++i) {
        CString caption;
        caption.Format("%d", 20 + i);
        split.GetTransactionAt(i)->SetCaption(caption);
        split.GetTransactionAt(i)->SetFullHeight(TRUE);
    }
    split.GetTransactionAt(0)->SetExpanded(TRUE);
    CSplitRowRenderer row;
    row.SetViewWnd(&window);
    row.SetDisplaySettings(&settings);
    row.SetPidFieldTable(&table);
    row.SetOwnerWnd(&window);
    row.SetSplit(&split);
    row.Layout(10, 10);
    CTransactionRowRenderer* first = row.GetSubRow(0);
    CTransactionRowRenderer* second = row.GetSubRow(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_GT(first->GetSubRowCount(), 0);

    const int height = row.GetRect().bottom + 20;
    wxBitmap bitmap(1400, height, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    row.Paint(dc);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    saveCapture(image, "split-rows.png");

    // The number cells' headers in the split's and the transaction's colours.
    const CRect& splitNumber = row.GetHeaderCell().GetHeaderRect();
    EXPECT_TRUE(pixelIs(image, splitNumber.left + 3, splitNumber.top + 3,
                        colourOf(settings.GetSplitHeaderCell()->m_crBackground)));
    const CRect& transactionNumber = first->GetHeaderCell().GetHeaderRect();
    EXPECT_TRUE(pixelIs(image, transactionNumber.left + 3, transactionNumber.top + 3,
                        colourOf(settings.GetTransactionHeaderCell()->m_crBackground)));
    EXPECT_GT(darkPixels(image, row.GetFieldEditor()->GetValueRect()), 10) << "the split type's name";
    EXPECT_GT(darkPixels(image, first->GetFieldEditor()->GetValueRect()), 10) << "IN";

    // The tree line runs down from the split's box to the second
    // transaction's middle, then right to its row.
    const CRect& box = row.GetExpandBox();
    const int cx = (box.left + box.right) / 2;
    const int my = second->GetRect().top + settings.m_nRowHeight / 2;
    for (int y = box.bottom + 2; y < my; y += 7)
        EXPECT_LT(image.GetRed(cx, y), 100) << "vertical line at y " << y;
    EXPECT_LT(image.GetRed((cx + second->GetRect().left) / 2, my), 100);

    // The expanded transaction's packet rows hang off its own box.
    const CRect& tbox = first->GetExpandBox();
    const int tx = (tbox.left + tbox.right) / 2;
    EXPECT_LT(image.GetRed(tx, tbox.bottom + 3), 100);
    EXPECT_GT(darkPixels(image, first->GetSubRow(0)->GetFieldEditor()->GetValueRect()), 10) << "packet type";

    // Both transactions draw their box, framed in black: the collapsed
    // second a plus, the expanded first a minus (no vertical arm).
    const CRect& sbox = second->GetExpandBox();
    EXPECT_LT(image.GetRed(tbox.left, tbox.top + 4), 100);
    EXPECT_LT(image.GetRed(sbox.left, sbox.top + 4), 100);
    EXPECT_LT(image.GetRed((sbox.left + sbox.right) / 2, sbox.top + 4), 100);
    EXPECT_GT(image.GetRed(tx, tbox.top + 4), 200);
}

TEST_F(RowDrawingTest, TransferRowsDrawTheirRequestArrowAndSplits)
{
    // A GET_DESCRIPTOR (device to host) expanded into its three stages, and
    // a bulk OUT transfer (host to device) under it, collapsed.
    auto control = testsupport::MakeControlTransfer({0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00},
                                                    std::vector<BYTE>(18, 0x11));
    control->SetDefaultName("1");
    control->SetFullHeight(TRUE);
    control->SetExpanded(TRUE);
    auto bulk = std::make_unique<CUSBTransfer>();
    testsupport::AppendPlain(*bulk, CUSBTransaction::TypeAsyncOut, {1, 2, 3});
    bulk->SetType(CUSBTransfer::TypeBulkOut, FALSE);
    bulk->SetDefaultName("2");
    bulk->SetFullHeight(TRUE);
    window.client = CRect(0, 0, 1400, 600);

    CTransferRowRenderer first;
    CTransferRowRenderer second;
    for (CTransferRowRenderer* row : {&first, &second}) {
        row->SetViewWnd(&window);
        row->SetDisplaySettings(&settings);
        row->SetPidFieldTable(&table);
        row->SetOwnerWnd(&window);
    }
    first.SetTransfer(control.get());
    const int firstBottom = first.Layout(10, 10);
    second.SetTransfer(bulk.get());
    second.Layout(10, firstBottom + 10);
    ASSERT_NE(first.GetSubRow(2), nullptr);

    wxBitmap bitmap(1400, second.GetRect().bottom + 20, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    first.Paint(dc);
    second.Paint(dc);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    saveCapture(image, "transfer-rows.png");

    // The number cells' headers in the transfer's colour; the request name,
    // the decoded descriptor type and index written in their cells.
    const CRect& number = first.GetHeaderCell().GetHeaderRect();
    EXPECT_TRUE(pixelIs(image, number.left + 3, number.top + 3,
                        colourOf(settings.GetTransferHeaderCell()->m_crBackground)));
    EXPECT_EQ(first.GetFieldEditor()->GetValueText(), "Get Descriptor");
    EXPECT_GT(darkPixels(image, first.GetFieldEditor()->GetValueRect()), 10);
    const CCellEditor* descType = first.FindCell(2, CDisplayCell::TransferFieldFlag);
    ASSERT_NE(descType, nullptr);
    EXPECT_GT(darkPixels(image, descType->GetValueRect()), 10) << "Device";
    EXPECT_GT(darkPixels(image, first.FindCell(3, CDisplayCell::TransferFieldFlag)->GetValueRect()), 3);

    // The direction arrow: its head at the box for the IN request, 38
    // pixels right of it for the OUT transfer.
    auto headAt = [&](const CTransferRowRenderer& row, int dx) {
        const CRect& box = row.GetExpandBox();
        const int my = (box.top + box.bottom) / 2;
        int dark = 0;
        for (int x = box.right + dx - 4; x <= box.right + dx + 4; ++x)
            for (int y = my - 3; y <= my + 3; ++y)
                dark += image.GetRed(x, y) < 100 ? 1 : 0;
        return dark;
    };
    EXPECT_GT(headAt(first, 7), headAt(first, 31)) << "device to host points left";
    EXPECT_GT(headAt(second, 31), headAt(second, 7)) << "host to device points right";

    // The tree line runs from the transfer's box down to the last stage's
    // middle and right to its row, which draws its own cells.
    CSplitRowRenderer* status = first.GetSubRow(2);
    const CRect& box = first.GetExpandBox();
    const int cx = (box.left + box.right) / 2;
    const int my = status->GetRect().top + settings.m_nRowHeight / 2;
    for (int y = box.bottom + 2; y < my; y += 9)
        EXPECT_LT(image.GetRed(cx, y), 100) << "vertical line at y " << y;
    EXPECT_LT(image.GetRed((cx + status->GetRect().left) / 2, my), 100);
    CTraceRowRenderer* inner = nullptr;
    status->GetRowLevel(inner);
    ASSERT_NE(inner, nullptr);
    EXPECT_GT(darkPixels(image, inner->GetFieldEditor()->GetValueRect()), 10) << "the status stage's type";
    // The collapsed bulk transfer draws a plus in its box and no sub-rows.
    const CRect& sbox = second.GetExpandBox();
    EXPECT_LT(image.GetRed((sbox.left + sbox.right) / 2, sbox.top + 4), 100);
    EXPECT_EQ(second.GetSubRowCount(), 0);
}

TEST_F(RowDrawingTest, BitViewDrawsRulerAndWaveforms)
{
    CPacketBitStream stream;
    stream.SetDisplaySettings(&settings);
    auto ack = WirePacket({0xD2});
    stream.SetPacket(ack.get());
    stream.m_nBitWidth = 20;
    stream.m_nCharHeight = 14;

    wxBitmap bitmap(260, 140, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    CBitFieldRuler ruler(stream);
    ruler.m_nX = 10;
    ruler.m_nY = 5;
    ruler.m_nFirst = 0;
    ruler.m_nLast = 8;
    ruler.Draw(dc);
    CSignalLine& dplus = stream.GetFirstLine();
    dplus.m_crColour = 0x0000FF;
    CSignalTrace trace(stream, dplus);
    trace.m_nX = 10;
    trace.m_nY = 50;
    trace.m_nFirst = 0;
    trace.m_nLast = 8;
    trace.Draw(dc);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    saveCapture(image, "bit-view.png");

    // Each bit's level is a horizontal stroke at the top (1) or 35 below (0).
    const wxColour red(0xFF, 0, 0);
    for (int i = 0; i < 8; ++i) {
        const int x = 10 + i * 20 + 10;
        const int y = dplus.GetLevel(i) ? 50 : 85;
        EXPECT_TRUE(pixelIs(image, x, y, red)) << "bit " << i;
        EXPECT_FALSE(pixelIs(image, x, y == 50 ? 85 : 50, red)) << "bit " << i;
    }
    // The ruler's base line and the segment boundary after the PID.
    EXPECT_TRUE(pixelIs(image, 15, 5 + 25, *wxBLACK));
    EXPECT_TRUE(pixelIs(image, 10 + 4 * 20, 5 + 2, *wxBLACK));
    // The bit values are written in each bit's box.
    EXPECT_GT(darkPixels(image, CRect(10, 5 + 12, 10 + 160, 5 + 27)), 20);
}

} // namespace
