// The interpreter base: captions kept per transfer, sorted by position, and
// the caption texts.
#include "app/model/HLDInterpreter.h"
#include "app/model/HLDProtocolEndPoints.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CTracePosition At(int page, int transfer, int split = 0, int transaction = 0, DWORD mask = 15)
{
    CTracePosition position;
    position.SetLevelMask(mask);
    position.SetPage(page);
    position.SetTransferIndex(transfer);
    position.SetSplitIndex(split);
    position.SetTransactionIndex(transaction);
    return position;
}

TEST(HLDTransferInfo, ShortCommandName)
{
    CHLDTransferInfo info;
    EXPECT_EQ(info.GetShortCommandName(), "");
    const std::string fifty(50, 'c');
    info.SetCommand(fifty.c_str());
    EXPECT_EQ(info.GetShortCommandName(), fifty.c_str());
    const std::string fiftyOne = "A" + fifty;
    info.SetCommand(fiftyOne.c_str());
    EXPECT_EQ(info.GetShortCommandName(), (fiftyOne.substr(0, 47) + "-->").c_str());
}

TEST(HLDTransferInfo, ProtocolText)
{
    struct Case
    {
        int type;
        const char* command;
        const char* text;
    };
    const Case cases[] = {
        {-1, "Read", "My Protocol"},
        {0, "INQUIRY", "Mass Storage - SCSI (SPC-2)"},
        {14, "READ(10)", "Mass Storage - RBC (R10A)"},
        {7, "SEND_ENCAPSULATED_COMMAND ATZ", "Communication Class with AT Command"},
        {8, "GET_ENCAPSULATED_RESPONSE", "Communication Class with PPP"},
        {7, "SET_LINE_CODING", "Communication Class"},
        {15, "x", ""},
        {-2, "x", ""},
    };
    for (const Case& c : cases) {
        CHLDTransferInfo info;
        info.SetProtocolType(c.type);
        info.SetCommand(c.command);
        info.SetUserProtocolName("My Protocol");
        EXPECT_EQ(info.GetProtocolText(), c.text) << c.type << " " << c.command;
    }
}

TEST(HLDInterpreter, CaptionsAreKeptPerTransferInPositionOrder)
{
    CHLDProtocolEndPoints entry;
    entry.SetProtocolType(4);
    CHLDInterpreter interpreter;
    interpreter.SetProtocolEntry(&entry);

    interpreter.AddItem(At(2, 5), "C", "ignored");
    interpreter.AddItem(At(0, 9), "A", "");
    interpreter.AddItem(At(1, 0), "B", "");
    interpreter.AddItem(At(2, 1), "D", "");
    // A later caption of the same transfer does not replace the first.
    interpreter.AddItem(At(2, 5, 3, 1), "E", "");

    ASSERT_EQ(interpreter.GetItemCount(), 4);
    const char* order[] = {"A", "B", "D", "C"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(interpreter.GetItemAt(i)->GetCommand(), order[i]) << i;

    // Every split and transaction of a transfer finds the transfer's caption.
    const CHLDTransferInfo* caption = interpreter.FindItem(At(2, 5, 1, 2));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetCommand(), "C");
    EXPECT_EQ(caption->GetProtocolType(), 4);
    EXPECT_EQ(caption->GetUserProtocolName(), "");
    EXPECT_EQ(caption->GetKey().GetLevelMask(), 15u);
    EXPECT_EQ(interpreter.FindItem(At(2, 6)), nullptr);
    EXPECT_EQ(interpreter.FindItem(At(3, 5)), nullptr);
    EXPECT_EQ(interpreter.FindItem(At(2, -1)), nullptr);

    EXPECT_EQ(interpreter.FindInsertIndex(CTraceItemKey(3, 15, 1)), 2);
    EXPECT_EQ(interpreter.FindInsertIndex(CTraceItemKey(5, 15, 2)), 4);
    EXPECT_EQ(interpreter.FindItemIndex(CTraceItemKey(0, 15, 1)), 1);
    EXPECT_EQ(interpreter.FindItemIndex(CTraceItemKey(0, 7, 1)), -1);
}

TEST(HLDInterpreter, UserDefinedCaptionsCarryTheProtocolName)
{
    CHLDProtocolEndPoints entry;
    CHLDInterpreter interpreter;
    interpreter.SetProtocolEntry(&entry);
    interpreter.AddItem(At(0, 0), "Run Time Error", "My Protocol");
    ASSERT_EQ(interpreter.GetItemCount(), 1);
    EXPECT_EQ(interpreter.GetItemAt(0)->GetProtocolType(), -1);
    EXPECT_EQ(interpreter.GetItemAt(0)->GetProtocolText(), "My Protocol");

    // The base decodes nothing and maps positions to themselves.
    CObArray packets;
    interpreter.InterpretToPackets(At(0, 0), nullptr, &packets);
    EXPECT_TRUE(packets.IsEmpty());
    EXPECT_EQ(interpreter.MapPosition(At(4, 3)).GetTransferIndex(), 3);
}

} // namespace
