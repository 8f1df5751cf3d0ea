// The rows of the custom transaction pattern pane without a window: the
// pane's display settings, the cells each packet gets, where they lie and
// which one a point finds, the address written into every packet, and the
// bookmark command.
#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"
#include "app/model/DisplayCell.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransaction.h"
#include "app/render/CustomPatternRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using P = CUSBPacket;
namespace cp = custompattern;

class CustomPatternRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.ResetToDefaults();
        patternrows::AdjustSettings(settings);
        blocks.AddEmpty(1);
        blocks.GetAt(0)->SetName("Payload");
        blocks.GetAt(0)->OverwriteBits("00000001", 8, 0);
        cp::ApplyTransactionType(transaction, 0, P::SpeedHigh);
        row.SetTransaction(&transaction, &settings, &blocks);
        row.LayoutAt(6, 4);
    }

    // The field ids of a packet row's cells, in order.
    std::vector<int> fieldsOf(int packet)
    {
        std::vector<int> ids;
        for (const SPatternCell& cell : row.GetSubRow(packet)->GetCells())
            ids.push_back(cell.field);
        return ids;
    }

    CDisplaySettings settings;
    CDataBlockList blocks;
    CUSBTransaction transaction;
    CCustomTransactionRowRenderer row;
};

TEST_F(CustomPatternRows, TheSettingsOfThePane)
{
    const struct
    {
        int field;
        bool visible;
        bool readOnly;
    } cells[] = {
        {P::FieldHSynch, false, true}, {P::FieldPid, true, true},     {P::FieldCheck, true, false},
        {P::FieldAddress, true, false}, {P::FieldData, true, true},   {P::FieldCRC16, true, false},
        {P::FieldPort, false, true},    {20, false, true},
    };
    for (const auto& c : cells) {
        const CDisplayCell* cell = settings.FindCell(c.field);
        ASSERT_NE(cell, nullptr) << c.field;
        EXPECT_EQ(cell->m_bVisible != FALSE, c.visible) << c.field;
        if (c.visible) {
            EXPECT_EQ(cell->m_bReadOnly != FALSE, c.readOnly) << c.field;
        }
    }
    EXPECT_EQ(settings.FindCell(P::FieldData)->m_nDataFormat, 3);
    for (int field = 0; field < 20; ++field)
        EXPECT_EQ(patternrows::FormatsOffered(field),
                  field == 2 || field == 3 || field == 4 || field == 5 || field == 14 || field == 15)
            << field;
}

TEST_F(CustomPatternRows, CellsOfEachPacketAndWhereTheyLie)
{
    using S = SPatternCell;
    ASSERT_EQ(row.GetSubRowCount(), 3);
    EXPECT_EQ(fieldsOf(0), (std::vector<int>{S::kNameId, S::kTypeId, 2, 3, 4, 5, 14}));
    EXPECT_EQ(fieldsOf(1), (std::vector<int>{S::kNameId, S::kTypeId, 2, 3, 7, 15}));
    EXPECT_EQ(fieldsOf(2), (std::vector<int>{S::kNameId, S::kTypeId, 2, 3}));
    EXPECT_EQ(row.GetSubRow(1)->FindOwnCell(P::FieldData)->text, "[Payload]");
    EXPECT_EQ(row.FindOwnCell(S::kTypeId)->text, "Bulk IN");
    EXPECT_EQ(row.FindOwnCell(S::kSpeedId)->text, "H");

    // One row a line of 37 pixels; each cell found at its centre, nothing
    // between the cells.
    for (int i = 0; i < row.GetSubRowCount(); ++i) {
        CCustomPacketRowRenderer* packetRow = row.GetSubRow(i);
        EXPECT_EQ(packetRow->GetRect().top, 4 + patternrows::kRowHeight * (i + 1));
        for (SPatternCell& cell : packetRow->GetCells()) {
            CCustomPacketRowRenderer* found = nullptr;
            const CPoint centre((cell.rect.left + cell.rect.right) / 2, (cell.rect.top + cell.rect.bottom) / 2);
            EXPECT_EQ(row.CellAtPoint(centre, &found), &cell) << i << " " << cell.field;
            EXPECT_EQ(found, packetRow);
            const CPoint gap(cell.rect.right + patternrows::kCellGap / 2, centre.y);
            EXPECT_EQ(packetRow->CellAtPoint(gap), nullptr);
        }
    }
    CCustomPacketRowRenderer* none = nullptr;
    EXPECT_FALSE(row.PacketRowAtPoint(CPoint(10, 10), none));
    const SPatternCell* type = row.FindOwnCell(SPatternCell::kTypeId);
    EXPECT_EQ(row.CellAtPoint(CPoint(type->rect.left + 2, type->rect.top + 20), nullptr), type);
    // The transaction's type cell holds 30 characters.
    EXPECT_GE(type->rect.Width(), 30 * patternrows::kCharWidth);
}

TEST_F(CustomPatternRows, HandshakeAndCustomPatternsChangeTheCells)
{
    using S = SPatternCell;
    cp::ChoosePid(*transaction.GetPacketAt(2), P::PidNak, nullptr, &blocks);
    row.UpdateAfterPidChange();
    EXPECT_EQ(fieldsOf(1), (std::vector<int>{S::kNameId, S::kTypeId}));
    const SPatternCell* bare = row.GetSubRow(1)->FindOwnCell(S::kTypeId);
    EXPECT_EQ(bare->text, "Data");
    EXPECT_TRUE(bare->readOnly);

    cp::ChoosePid(*transaction.GetPacketAt(2), P::PidAck, nullptr, &blocks);
    cp::ApplyCustomPid(*transaction.GetPacketAt(2), "X010");
    row.UpdateAfterPidChange();
    row.LayoutAt(6, 4);
    const SPatternCell* custom = row.GetSubRow(2)->FindOwnCell(S::kTypeId);
    EXPECT_EQ(custom->text, "Custom Handshake");
    EXPECT_TRUE(custom->hasIcon);
    EXPECT_FALSE(custom->IconRect().IsRectEmpty());
    EXPECT_EQ(fieldsOf(2), (std::vector<int>{S::kNameId, S::kTypeId, 2, 3}));
    EXPECT_EQ(row.GetSubRow(2)->FindOwnCell(P::FieldPid)->text, "X010");
    EXPECT_EQ(fieldsOf(1), (std::vector<int>{S::kNameId, S::kTypeId, 2, 3, 7, 15}));

    // A custom data pattern keeps the cells of DATA0, its CRC16 among them:
    // the same CRC16 as the payload's under DATA0.
    const CString dataPattern = "X011";
    ASSERT_TRUE(cp::ChoosePid(*transaction.GetPacketAt(1), P::PidUserDefined, &dataPattern, &blocks));
    row.UpdateAfterPidChange();
    row.LayoutAt(6, 4);
    EXPECT_EQ(row.GetSubRow(1)->FindOwnCell(S::kTypeId)->text, "Custom Data");
    EXPECT_EQ(fieldsOf(1), (std::vector<int>{S::kNameId, S::kTypeId, 2, 3, 7, 15}));
    const SPatternCell* customCrc = row.GetSubRow(1)->FindOwnCell(P::FieldCRC16);
    ASSERT_NE(customCrc, nullptr);
    const CString crc = customCrc->text;
    ASSERT_TRUE(cp::ChoosePid(*transaction.GetPacketAt(1), P::PidData0, nullptr, &blocks));
    row.UpdateAfterPidChange();
    row.LayoutAt(6, 4);
    ASSERT_NE(row.GetSubRow(1)->FindOwnCell(P::FieldCRC16), nullptr);
    EXPECT_EQ(row.GetSubRow(1)->FindOwnCell(P::FieldCRC16)->text, crc);
}

TEST_F(CustomPatternRows, AddressIntoEveryPacketAndTheBookmark)
{
    EXPECT_TRUE(row.SetFieldTextOfPackets(P::FieldAddress, "0A", 3));
    EXPECT_EQ(transaction.GetPacketAt(0)->GetFieldValue(P::FieldAddress), 10);
    const SPatternCell* address = row.FindOwnCell(P::FieldAddress);
    EXPECT_EQ(address->text, transaction.GetPacketAt(0)->GetFieldText(P::FieldAddress, address->format));
    EXPECT_FALSE(row.SetFieldTextOfPackets(P::FieldAddress, "QQ", 3));
    EXPECT_EQ(transaction.GetPacketAt(0)->GetFieldValue(P::FieldAddress), 10);

    const CPoint point(10, 10);
    EXPECT_FALSE(row.OnRowCommand(point, CCustomTransactionRowRenderer::kBookmarkCommand,
                                  [](CString&) { return false; }));
    EXPECT_FALSE(transaction.HasBookmark());
    EXPECT_TRUE(row.OnRowCommand(point, CCustomTransactionRowRenderer::kBookmarkCommand, [](CString& comment) {
        comment = "watch";
        return true;
    }));
    EXPECT_TRUE(transaction.HasBookmark());
    EXPECT_EQ(transaction.GetBookmarkComment(), "watch");
    EXPECT_EQ(transaction.GetCommentPresent(), 1u);
    row.LayoutAt(6, 4);
    EXPECT_FALSE(row.GetBookmarkRect().IsRectEmpty());
    EXPECT_TRUE(row.OnRowCommand(point, CCustomTransactionRowRenderer::kBookmarkCommand, nullptr));
    EXPECT_FALSE(transaction.HasBookmark());
    EXPECT_FALSE(row.OnRowCommand(point, 1, nullptr));
}

} // namespace

namespace {

// A pattern read from a project file may hold anything: a "Bulk IN" of one
// packet, a bus event among the packets, a type outside the six. The rows
// are built without a fault, and the event has no field cells.
TEST(CustomPatternRowsOfStoredTransactions, OddTransactionsBuildRows)
{
    CDisplaySettings settings;
    settings.ResetToDefaults();
    patternrows::AdjustSettings(settings);
    const struct
    {
        int type;
        std::vector<std::pair<int, bool>> items;  // code, packet (else event)
    } cases[] = {
        {0, {{P::PidNak, true}}},
        {0, {{P::PidIn, true}, {3, false}, {P::PidData1, true}, {P::PidStall, true}}},
        {31, {{P::PidSof, true}}},
        {1, {}},
    };
    for (const auto& c : cases) {
        CUSBTransaction t(c.type, FALSE);
        for (const auto& [code, packet] : c.items)
            t.AddPacket(code, packet ? TRUE : FALSE);
        t.SetExpanded(TRUE);
        CCustomTransactionRowRenderer row;
        row.SetTransaction(&t, &settings, nullptr);
        row.LayoutAt(0, 0);
        ASSERT_EQ(row.GetSubRowCount(), static_cast<int>(c.items.size())) << c.type;
        for (int i = 0; i < row.GetSubRowCount(); ++i)
            if (!c.items[static_cast<size_t>(i)].second) {
                EXPECT_EQ(row.GetSubRow(i)->GetCells().size(), 2u);
            }
        CCustomPacketRowRenderer* found = nullptr;
        row.CellAtPoint(CPoint(40, 50), &found);
        cp::ApplySpeed(t, P::SpeedFull);
    }
}

} // namespace
