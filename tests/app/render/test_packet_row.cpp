// Packet rows: the cells a packet or bus event gets in each viewer, their
// texts, the row's geometry, and what an edit does to the packet.
#include "RowTestSupport.h"

#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"
#include "app/model/PidFieldTable.h"
#include "app/render/PacketRowRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace rowtest;

class PacketRowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table.Build();
        kind(100);
    }

    void kind(int viewerKind) { SetUpSettings(settings, viewerKind); }

    // A row bound to a packet, in the order the transaction row makes the
    // set-up calls.
    CPacketRowRenderer& bind(CUSBPacket& packet)
    {
        row = std::make_unique<CPacketRowRenderer>();
        row->SetViewWnd(&window);
        row->SetDisplaySettings(&settings);
        row->SetPidFieldTable(&table);
        row->SetEditControl(&edit);
        row->SetToolTip(&tip);
        row->SetOwnerWnd(&window);
        row->SetEditListener(&listener);
        row->SetPacket(&packet);
        row->SetComboBox(&list);
        row->Layout(0, 40);
        return *row;
    }

    // The header texts of the row's array cells, in order.
    std::vector<std::string> labels() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < row->GetCellCount(); ++i)
            out.push_back(row->GetCell(i)->GetHeaderText().str());
        return out;
    }

    std::string value(int fieldId) const
    {
        const CCellEditor* cell = row->FindOwnCell(fieldId);
        return cell ? cell->GetValueText().str() : "<none>";
    }

    // Types text into a cell through the shared edit control.
    void type(CCellEditor& cell, const char* text)
    {
        const CRect& v = cell.GetValueRect();
        edit.text = text;
        row->EndCellEdit(v.left + 2, v.top + 2);
    }

    CDisplaySettings settings;
    CPidFieldTable table;
    ScriptedEdit edit;
    ScriptedList list;
    ScriptedTip tip;
    ScriptedWindow window;
    ScriptedListener listener;
    std::unique_ptr<CPacketRowRenderer> row;
};

TEST_F(PacketRowTest, TokenRowInTheTraceViewer)
{
    // SETUP to address 0, endpoint 0, as it goes on the bus.
    auto setup = WirePacket({0x2D, 0x00, 0x10});
    setup->SetName("12");
    CPacketRowRenderer& r = bind(*setup);

    CTraceRowRenderer* level = nullptr;
    EXPECT_EQ(r.GetRowLevel(level), CTraceRowRenderer::LevelPacket);
    EXPECT_EQ(r.GetHeaderCell().GetValueText(), "12");
    EXPECT_EQ(r.GetHeaderCell().GetHeaderText(), "Packet");
    EXPECT_EQ(r.GetFieldEditor()->GetValueText(), "Setup");
    EXPECT_EQ(r.GetFieldEditor()->GetHeaderText(), "Packet Type");
    EXPECT_EQ(r.GetSpeedCell().GetValueText(), "F");
    EXPECT_EQ(r.GetSpeedCell().GetTipValue(), "Speed Type: Full");
    EXPECT_EQ(r.GetPortCell().GetValueText(), "1");
    EXPECT_EQ(labels().front(), "Start Time");
    EXPECT_EQ(value(4), "00");
    // The CRC5 0x02 in the order it goes on the bus.
    EXPECT_EQ(value(14), "01000");
    EXPECT_EQ(row->FindOwnCell(14)->GetTipValue(), "Cyclic Redundancy Check(CRC5): 01000  (Format: Binary)");
    EXPECT_EQ(r.GetEopCell(), nullptr) << "a full-speed packet has no EOP cell in the trace viewer";

    // Cells follow each other left to right from the port cell on.
    int right = r.GetPortCell().GetCellRect().right;
    EXPECT_EQ(r.GetHeaderCell().GetCellRect().left, right);
    EXPECT_EQ(r.GetFieldEditor()->GetCellRect().left, r.GetHeaderCell().GetCellRect().right);
    for (int i = 0; i < r.GetCellCount(); ++i)
        if (r.GetCell(i)->IsVisible()) {
            EXPECT_GE(r.GetCell(i)->GetCellRect().left, right);
            right = r.GetCell(i)->GetCellRect().right;
        }
}

TEST_F(PacketRowTest, PayloadTextsInAndOutsideTheTraceViewer)
{
    struct Case
    {
        int viewerKind;
        int bytes;
        const char* value;
    };
    const Case cases[] = {
        {100, 0, "No Data"},
        {100, 10, "00 01 02 03 04 05 06 07 08 09 "},
        {100, 11, "00 01 02 03 04 05 06 07 08 09 -->"},
        {101, 7, "00010203040506"},
        {101, 8, "8 Bytes"},
        {101, 0, "0 Bytes"},
    };
    for (const Case& c : cases) {
        kind(c.viewerKind);
        std::vector<BYTE> wire = {0xC3};
        for (int i = 0; i < c.bytes; ++i)
            wire.push_back(static_cast<BYTE>(i));
        wire.push_back(0);
        wire.push_back(0);
        CUSBPacket data;
        data.SetWireBytes(wire.data(), static_cast<int>(wire.size()), CUSBPacket::SpeedFull);
        bind(data);
        EXPECT_EQ(value(7), c.value) << c.viewerKind << " " << c.bytes;
    }
    // The trace viewer's label counts the bytes.
    kind(100);
    auto data = WirePacket({0xC3, 0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0xDD, 0x94});
    bind(*data);
    EXPECT_EQ(row->FindOwnCell(7)->GetHeaderText(), "Data(Hex),  8 Byte(s)");
}

TEST_F(PacketRowTest, ErrorCellNamesOneErrorAndListsSeveral)
{
    auto ack = WirePacket({0xD2});
    ack->AddErrors(1u << 5);
    bind(*ack);
    EXPECT_EQ(row->FindOwnCell(22)->GetValueText(), "#5 - CRC16 Error");
    EXPECT_EQ(row->FindOwnCell(22)->GetCell().m_nLength, std::string("#5 - CRC16 Error").size() + 2);
    ack->AddErrors(1u << 0);
    bind(*ack);
    EXPECT_EQ(row->FindOwnCell(22)->GetValueText(), "#0,#5");
    // Errors are the trace viewer's: the program editor shows none.
    kind(101);
    bind(*ack);
    EXPECT_EQ(row->FindOwnCell(22), nullptr);
}

TEST_F(PacketRowTest, SplitTokenLabelsItsEndBitByStartOrComplete)
{
    // SPLIT to hub 1 port 2: start split (SC 0), then complete split (SC 1).
    auto start = WirePacket({0x78, 0x01, 0x02, 0x00}, CUSBPacket::SpeedHigh);
    bind(*start);
    EXPECT_EQ(row->FindOwnCell(12)->GetHeaderText(), "E(Bin)");
    auto complete = WirePacket({0x78, 0x81, 0x02, 0x00}, CUSBPacket::SpeedHigh);
    bind(*complete);
    EXPECT_EQ(row->FindOwnCell(12)->GetHeaderText(), "U(Bin)");
}

TEST_F(PacketRowTest, HighSpeedPreambleIsAnErrorWithoutEopDuration)
{
    auto err = WirePacket({0x3C}, CUSBPacket::SpeedHigh);
    bind(*err);
    EXPECT_EQ(row->GetFieldEditor()->GetValueText(), "Error");
    EXPECT_EQ(row->FindOwnCell(25), nullptr);
    auto pre = WirePacket({0x3C}, CUSBPacket::SpeedFull);
    bind(*pre);
    EXPECT_EQ(row->GetFieldEditor()->GetValueText(), "Preamble");
}

TEST_F(PacketRowTest, BusEventRows)
{
    CUSBPacket idle(2, FALSE);
    idle.SetHNP(TRUE);
    CPacketRowRenderer& r = bind(idle);
    CTraceRowRenderer* level = nullptr;
    EXPECT_EQ(r.GetRowLevel(level), CTraceRowRenderer::LevelEvent);
    EXPECT_EQ(r.GetFieldEditor()->GetValueText(), "HNP");
    EXPECT_EQ(r.GetFieldEditor()->GetHeaderText(), "Event Type");
    EXPECT_EQ(labels(), std::vector<std::string>{"Start Time"}) << "no duration for host negotiation";
    EXPECT_EQ(settings.FindEventTypeCell(2)->m_strHeader, "Idle") << "the settings' cell keeps its caption";

    // A Connect event renames only its row's copy of the cell.
    CUSBPacket connect(14, FALSE);
    bind(connect);
    EXPECT_EQ(row->GetFieldEditor()->GetValueText(), "Connect");
    EXPECT_EQ(row->GetHeaderCell().GetCell().m_crBackground, 0xFFE7CEu);
    CUSBPacket other(7, FALSE);  // no Event Types cell of its own
    bind(other);
    EXPECT_EQ(row->GetFieldEditor()->GetValueText(), "Unknown");

    // Compact mode colours a chirp's icon cell and header cell alike.
    settings.m_nViewMode = 1;
    CUSBPacket chirp(26, FALSE);
    bind(chirp);
    EXPECT_EQ(row->GetCompactCell().GetCell().m_crBackground, 0xECA8D2u);
    EXPECT_EQ(row->GetHeaderCell().GetCell().m_crBackground, 0xECA8D2u);
    EXPECT_TRUE(row->GetCompactCell().IsVisible());
}

TEST_F(PacketRowTest, RowHeightsAndPayloadLines)
{
    settings.m_nDataBytesPerRow = 4;
    std::vector<BYTE> wire = {0xC3, 1, 2, 3, 4, 0, 0};
    CUSBPacket data;
    data.SetWireBytes(wire.data(), static_cast<int>(wire.size()), CUSBPacket::SpeedFull);
    data.SetRowExpanded(FALSE);
    bind(data);
    EXPECT_EQ(row->GetRect().Height(), 35 / 2) << "a collapsed row is half high";
    int lines = 2;
    EXPECT_EQ(row->GetRowsHeight(lines, &settings), 35 / 2 + 5) << "no data lines: the main row only";

    data.SetRowExpanded(TRUE);
    data.SetDataExpanded(TRUE);
    bind(data);
    ASSERT_EQ(row->GetDataLines().size(), 1u);
    EXPECT_EQ(row->GetDataLines()[0], "0000 : 01 02 03 04");
    // One line: 5 + half a row, and the odd-line extra of half a row + 1.
    EXPECT_EQ(row->GetRect().Height(), 35 + 5 + 17 + 18);

    wire = {0xC3, 1, 2, 3, 4, 5, 0, 0};
    data.SetWireBytes(wire.data(), static_cast<int>(wire.size()), CUSBPacket::SpeedFull);
    data.SetRowExpanded(TRUE);
    data.SetDataExpanded(TRUE);
    bind(data);
    ASSERT_EQ(row->GetDataLines().size(), 2u);
    EXPECT_EQ(row->GetDataLines()[1], "0004 : 05");
    EXPECT_EQ(row->GetRect().Height(), 35 + 5 + 34 + 6);
}

TEST_F(PacketRowTest, TipsOfCellsIdleTimeAndMarks)
{
    auto ack = WirePacket({0xD2});
    ack->SetBookmark(TRUE);
    ack->SetBookmarkComment("look here");
    CPacketRowRenderer& r = bind(*ack);
    const CRect& type = r.GetFieldEditor()->GetHeaderRect();
    r.ShowCellTip(0, type.left + 1, type.top + 1);
    ASSERT_FALSE(tip.tips.empty());
    EXPECT_EQ(tip.tips.back(), "Packet Type: ACK");
    const CRect idle = r.GetIdleTipRect();
    ASSERT_FALSE(idle.IsRectEmpty());
    r.ShowCellTip(0, idle.left + 1, idle.top + 1);
    EXPECT_NE(tip.tips.back().find(" :(Measured after the last EOP bit of one packet"), std::string::npos);
}

TEST_F(PacketRowTest, EditingAnAddressRecomputesTheCrc5LikeTheBus)
{
    kind(101);
    settings.MakePacketFieldsEditable();
    // OUT to address 0 endpoint 0, then typed to address 0x3A endpoint 0xA:
    // the bus carries E1 3A 3D for that token (CRC5 0x07); typing into the
    // CRC5 itself leaves it as typed.
    auto out = WirePacket({0xE1, 0x00, 0x10});
    CPacketRowRenderer& r = bind(*out);
    type(*r.FindOwnCell(4), "3A");
    type(*r.FindOwnCell(5), "1010");
    auto expected = WirePacket({0xE1, 0x3A, 0x3D});
    EXPECT_EQ(out->GetFieldText(14, 4), expected->GetFieldText(14, 4));
    EXPECT_EQ(value(14), expected->GetFieldText(14, 4).str());
    EXPECT_GE(listener.edits.size(), 2u);

    type(*r.FindOwnCell(14), "11111");
    EXPECT_EQ(out->GetFieldText(14, 4), "11111");

    // A don't-care digit in a field makes the CRC5 "XXXXX".
    type(*r.FindOwnCell(4), "3X");
    EXPECT_EQ(out->GetFieldText(14, 4), "XXXXX");
}

TEST_F(PacketRowTest, SofFrameNumberEditMatchesARealStartOfFrame)
{
    kind(101);
    settings.MakePacketFieldsEditable();
    // Start-of-frame tokens of frames 1, 0x710 and 0x32A as a host sends
    // them: A5 01 E8, A5 10 2F, A5 2A 2B.
    auto sof = WirePacket({0xA5, 0x00, 0x00});
    CPacketRowRenderer& r = bind(*sof);
    const struct
    {
        const char* frame;
        std::unique_ptr<CUSBPacket> real;
    } frames[] = {{"001", WirePacket({0xA5, 0x01, 0xE8})},
                  {"710", WirePacket({0xA5, 0x10, 0x2F})},
                  {"32A", WirePacket({0xA5, 0x2A, 0x2B})}};
    for (const auto& f : frames) {
        type(*r.FindOwnCell(6), f.frame);
        EXPECT_EQ(sof->GetFieldText(14, 4), f.real->GetFieldText(14, 4)) << f.frame;
        EXPECT_EQ(sof->GetFieldValue(6), f.real->GetFieldValue(6)) << f.frame;
    }
}

TEST_F(PacketRowTest, TypedPayloadSetsTheCrc16OfTheBus)
{
    kind(101);
    settings.MakePacketFieldsEditable();
    auto data = WirePacket({0xC3, 0x00, 0x00});
    data->GetPayload();
    CPacketRowRenderer& r = bind(*data);
    // Through the list's edit box, as the program editor commits a payload.
    const CRect& v = r.FindOwnCell(7)->GetValueRect();
    r.BeginCellEdit(0, v.left + 2, v.top + 2);
    ASSERT_TRUE(r.IsEditing());
    list.selected = -1;
    list.editText = "8006000100004000";
    EXPECT_EQ(r.OnSelectCommand(2), 1);
    auto real = WirePacket({0xC3, 0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0xDD, 0x94});
    EXPECT_EQ(data->GetFieldText(15, 2), real->GetFieldText(15, 2));
    EXPECT_EQ(value(15), real->GetFieldText(15, 2).str());
    EXPECT_EQ(r.ComputeDataCrc16("8006000100004000"), 0x94DD);
    EXPECT_EQ(r.ComputeDataCrc16("0"), r.ComputeDataCrc16("00")) << "an odd digit count makes whole bytes";

    list.editText = "1X";
    EXPECT_EQ(r.OnSelectCommand(2), 1);
    EXPECT_EQ(data->GetFieldText(15, 3), "XXXX");
}

TEST_F(PacketRowTest, PidChoicesFollowTheKindAndSpeed)
{
    kind(101);
    settings.SetEditorOption(0);
    auto ack = WirePacket({0xD2}, CUSBPacket::SpeedFull);
    bind(*ack);
    row->FillPidList();
    EXPECT_EQ(list.items, (std::vector<std::pair<std::string, int>>{{"ACK", 2}, {"NAK", 10}, {"Stall", 14},
                                                                   {"No Response", 19}}));
    EXPECT_EQ(list.selected, 2);
    auto data = WirePacket({0x4B, 0x00, 0x00}, CUSBPacket::SpeedFull);
    bind(*data);
    row->FillPidList();
    EXPECT_EQ(list.items, (std::vector<std::pair<std::string, int>>{{"Data0", 3}, {"Data1", 11}}));
    auto hsData = WirePacket({0x4B, 0x00, 0x00}, CUSBPacket::SpeedHigh);
    bind(*hsData);
    EXPECT_EQ(row->GetPidChoices().size(), 4u);
    auto token = WirePacket({0x69, 0x00, 0x10});
    bind(*token);
    EXPECT_TRUE(row->GetPidChoices().empty());
    EXPECT_FALSE(row->IsDataEditable()) << "a token's type is fixed";
}

TEST_F(PacketRowTest, ChoosingAnotherPidKeepsTheDataPayload)
{
    kind(101);
    auto data = WirePacket({0xC3, 0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0xDD, 0x94});
    CPacketRowRenderer& r = bind(*data);
    const CRect& v = r.GetFieldEditor()->GetValueRect();
    r.BeginCellEdit(0, v.left + 2, v.top + 2);
    ASSERT_TRUE(list.dropped);
    list.selected = CUSBPacket::PidData1;
    EXPECT_EQ(r.OnSelectCommand(0), 1);
    EXPECT_EQ(data->GetPid(), CUSBPacket::PidData1);
    EXPECT_EQ(data->GetDataText(2), "8006000100004000");
    EXPECT_EQ(data->GetFieldText(15, 2), WirePacket({0x4B, 0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0xDD,
                                                     0x94})->GetFieldText(15, 2));
    EXPECT_EQ(r.GetFieldEditor()->GetValueText(), "Data1") << "a host packet is named by its PID";
}

TEST_F(PacketRowTest, PortSpeedAndNameEdits)
{
    kind(101);
    auto ack = WirePacket({0xD2});
    CPacketRowRenderer& r = bind(*ack);
    type(r.GetPortCell(), "2");
    EXPECT_EQ(ack->GetPort(), 2);
    type(r.GetPortCell(), "7");
    EXPECT_EQ(ack->GetPort(), 2) << "other texts change nothing";
    type(r.GetSpeedCell(), "L");
    EXPECT_EQ(ack->GetSpeed(), CUSBPacket::SpeedLow);
    type(r.GetSpeedCell(), "Q");
    EXPECT_EQ(ack->GetSpeed(), CUSBPacket::SpeedLow);
    type(r.GetHeaderCell(), "7");
    EXPECT_EQ(ack->GetName(), "7");
}

TEST_F(PacketRowTest, TraceViewerClickOpensThePayloadAndChangesNothingElse)
{
    auto data = WirePacket({0xC3, 0x01, 0x02, 0x00, 0x00});
    data->SetRowExpanded(TRUE);
    CPacketRowRenderer& r = bind(*data);
    const CRect v = r.FindOwnCell(7)->GetValueRect();
    r.BeginCellEdit(0, v.left + 2, v.top + 2);
    EXPECT_TRUE(data->IsDataExpanded());
    EXPECT_EQ(window.relayouts, 1);
    EXPECT_EQ(listener.rowChanges, 1);
    EXPECT_EQ(r.FindOwnCell(7)->GetIcon(), CPacketRowRenderer::IconDataExpanded);
    type(*r.FindOwnCell(4 + 3), "FF");
    EXPECT_EQ(data->GetDataText(2), "0102") << "no cell of a trace is changed";
}

TEST_F(PacketRowTest, ContextCommandsToggleMarks)
{
    kind(101);
    auto ack = WirePacket({0xD2}, CUSBPacket::SpeedHigh);
    CPacketRowRenderer& r = bind(*ack);
    const int y = r.GetRect().top + 5;
    r.OnContextCommand(CPacketRowRenderer::CmdStartLoop, 0, y);
    EXPECT_TRUE(ack->IsLoopStart());
    const BOOL hadEop = ack->HasEOP();
    r.OnContextCommand(CPacketRowRenderer::CmdHasEOP, 0, y);
    EXPECT_NE(ack->HasEOP(), hadEop);
    ASSERT_NE(r.GetEopCell(), nullptr);
    EXPECT_EQ(r.GetEopCell()->IsVisible(), ack->HasEOP()) << "the EOP cell shows exactly with the flag";
    r.OnContextCommand(CPacketRowRenderer::CmdStartLoop, 0, 500);
    EXPECT_TRUE(ack->IsLoopStart()) << "a point outside the row is not this row's command";

    // Clearing a bookmark keeps its comment for the next time.
    CString offered;
    window.askBookmarkComment = [&](CString& c) {
        offered = c;
        c = "first";
        return TRUE;
    };
    r.OnContextCommand(CPacketRowRenderer::CmdBookmark, 0, y);
    EXPECT_TRUE(ack->HasBookmark());
    r.OnContextCommand(CPacketRowRenderer::CmdBookmark, 0, y);
    EXPECT_FALSE(ack->HasBookmark());
    r.OnContextCommand(CPacketRowRenderer::CmdBookmark, 0, y);
    EXPECT_EQ(offered, "first");
}

TEST_F(PacketRowTest, EditingMovesThroughTheEditableCellsInRowOrder)
{
    kind(101);
    settings.MakePacketFieldsEditable();
    for (int id : {16, 17, 18})  // port, name, speed
        settings.FindCell(id)->m_bReadOnly = FALSE;
    auto data = WirePacket({0xC3, 0x01, 0x02, 0x00, 0x00});
    CPacketRowRenderer& r = bind(*data);
    r.GetPortCell().GetCell().m_bReadOnly = FALSE;
    r.GetHeaderCell().GetCell().m_bReadOnly = FALSE;
    r.GetSpeedCell().GetCell().m_bReadOnly = FALSE;

    ASSERT_TRUE(r.EditFirstCell());
    EXPECT_EQ(r.GetEditedCell(), settings.FindCell(16)->GetIdWord()) << "the port cell comes first";
    auto next = [&](CCellEditor& from) {
        const CRect& c = from.GetCellRect();
        return r.EditNextCell(c.left + 1, c.top + 1);
    };
    ASSERT_TRUE(next(r.GetPortCell()));
    EXPECT_TRUE(edit.shown);
    EXPECT_EQ(edit.text, "") << "the name, typed in mixed case";
    EXPECT_FALSE(edit.upperCase);
    ASSERT_TRUE(next(r.GetHeaderCell()));
    EXPECT_TRUE(list.dropped) << "a data packet's type opens the PID list";
    ASSERT_TRUE(next(*r.GetFieldEditor()));
    EXPECT_EQ(r.GetEditedCell(), settings.FindCell(18)->GetIdWord());

    // From the last editable cell there is no next; the previous one of the
    // speed cell is the type cell.
    ASSERT_TRUE(r.EditFromLastCell());
    CCellEditor* last = nullptr;
    for (int i = 0; i < r.GetCellCount(); ++i)
        if (r.GetCell(i)->IsVisible() && !r.GetCell(i)->GetCell().m_bReadOnly)
            last = r.GetCell(i);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(r.GetEditedCell(), last->GetCell().GetIdWord());
    EXPECT_FALSE(next(*last));
    const CRect& speed = r.GetSpeedCell().GetCellRect();
    ASSERT_TRUE(r.EditPreviousCell(speed.left + 1, speed.top + 1));
    EXPECT_EQ(r.GetEditedCell() & 0xFF00, CDisplayCell::PacketTypeFlag);
}

TEST_F(PacketRowTest, DataBlocksUpToFiveKilobytesBecomeThePayload)
{
    kind(101);
    settings.MakePacketFieldsEditable();
    CDataBlockList blocks;
    blocks.AddEmpty(3);
    const std::string exact(5120 * 8, '0');
    const std::string over(5121 * 8, '0');
    // GET_DESCRIPTOR's setup bytes, most significant bit of each byte first.
    const std::string setupBits = "1000000000000110000000000000000100000000000000000100000000000000";
    blocks.GetAt(0)->InsertBits(exact.c_str(), static_cast<DWORD>(exact.size()), 0);
    blocks.GetAt(1)->InsertBits(over.c_str(), static_cast<DWORD>(over.size()), 0);
    blocks.GetAt(2)->InsertBits(setupBits.c_str(), static_cast<DWORD>(setupBits.size()), 0);
    auto data = WirePacket({0xC3, 0x00, 0x00});
    std::vector<std::string> messages;
    CPacketRowRenderer& r = bind(*data);
    r.SetDataBlockList(&blocks);
    window.showMessage = [&](const CString& m) { messages.push_back(m.str()); };
    const CRect v = r.FindOwnCell(7)->GetValueRect();
    r.BeginCellEdit(0, v.left + 2, v.top + 2);
    ASSERT_TRUE(list.dropped);
    EXPECT_EQ(list.items.size(), 3u);

    list.selected = 1;
    EXPECT_EQ(r.OnSelectCommand(0), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "You can not use large data block (length > 5K) for transactions.\n Large data blocks can "
                           "transmit only via Transfers.");
    EXPECT_FALSE(data->GetPayload().UsesDataBlock());

    list.selected = 0;
    EXPECT_EQ(r.OnSelectCommand(0), 1);
    EXPECT_TRUE(data->GetPayload().UsesDataBlock());
    EXPECT_EQ(messages.size(), 1u);

    list.selected = 2;
    EXPECT_EQ(r.OnSelectCommand(0), 1);
    EXPECT_EQ(data->GetFieldText(15, 2),
              WirePacket({0xC3, 0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0xDD, 0x94})->GetFieldText(15, 2));
}

TEST_F(PacketRowTest, TruncatedPayloadsAndTheTriggerPatternCell)
{
    // A trace whose payloads were cut when it was built labels the data
    // cell so and ignores the CRC16.
    struct TruncatingDocument : ScriptedListener
    {
        BOOL IsPayloadTruncation() const override { return TRUE; }
    } document;
    auto data = WirePacket({0xC3, 0x01, 0x02, 0x03, 0x00, 0x00});
    data->AddErrors(1u << 18);
    data->SetVBusFlag(TRUE);
    row = std::make_unique<CPacketRowRenderer>();
    row->SetViewWnd(&window);
    row->SetDisplaySettings(&settings);
    row->SetPidFieldTable(&table);
    row->SetEditListener(&document);
    row->SetPacket(data.get());
    row->Layout(0, 40);
    EXPECT_EQ(row->FindOwnCell(7)->GetHeaderText(), "Truncated Data(Hex), 3 Byte(s) ");
    EXPECT_EQ(value(15), "Ignored");

    // The data pattern the capture triggered on: its cell leads the row and
    // a click asks the view for the transactions.
    ASSERT_TRUE(row->GetTriggerCell().IsVisible());
    EXPECT_EQ(row->GetTriggerCell().GetValueText(), "Click to view Transactions");
    EXPECT_LT(row->GetTriggerCell().GetCellRect().right, row->GetPortCell().GetCellRect().left);
    const CRect& t = row->GetTriggerCell().GetValueRect();
    row->BeginCellEdit(0, t.left + 2, t.top + 2);
    EXPECT_EQ(window.posted, std::vector<CRowWindow::Message>{CRowWindow::ShowTriggerTransactions});
}

TEST(PacketRowHexDump, LinesOfWholeBytesWithOffsets)
{
    EXPECT_EQ(CPacketRowRenderer::FormatHexDump("", 8), "");
    EXPECT_EQ(CPacketRowRenderer::FormatHexDump("0102030405060708090A", 8),
              "000:  01 02 03 04 \r\n004:  05 06 07 08 \r\n008:  09 0A ");
    EXPECT_EQ(CPacketRowRenderer::FormatHexDump(CString(std::string(64, 'A').c_str()), 32).Left(12), "000:  AA AA ");
    EXPECT_NE(CPacketRowRenderer::FormatHexDump(CString(std::string(64, 'A').c_str()), 32).Find("010:  "), -1)
        << "offsets in lower-case hexadecimal bytes";
}

} // namespace
