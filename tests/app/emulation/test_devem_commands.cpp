// The supported commands: their replies encoded into emulation memory words
// (worked out by hand from the records' layout, with the packets' CRCs
// computed here), the command mask and the request packets placed by
// first block, the stored records, and the refusals of block counts and
// replies that would run past the board's 31 blocks.
#include "app/emulation/AnalAdvDevModeCmdsData.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/ExrProgram.h"
#include "app/sequencer/MnemonicSet.h"
#include "platform/Exceptions.h"

#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using Words = std::vector<DWORD>;

// USB CRC16 of data bytes, as sent (low byte first).
std::vector<BYTE> CommandsCrc16(const std::vector<BYTE>& data)
{
    // The CRC runs over reflected bits, lowest bit of each byte first, from an all-ones start;
    // 0xA001 is the CRC16 polynomial in that bit order.
    WORD crc = 0xFFFF;
    for (BYTE b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<WORD>((crc >> 1) ^ 0xA001) : static_cast<WORD>(crc >> 1);
    }
    // The complement is what goes on the bus. An empty payload leaves the start value untouched,
    // so its CRC bytes come out as 00 00.
    crc ^= 0xFFFF;
    return {static_cast<BYTE>(crc), static_cast<BYTE>(crc >> 8)};
}

// A token's two bytes after its PID: address, endpoint and CRC5.
std::vector<BYTE> CommandsTokenBytes(int address, int endpoint)
{
    // Address in bits 0 to 6, endpoint in bits 7 to 10: eleven bits, the range the CRC loop below
    // walks from the lowest up.
    const DWORD field = static_cast<DWORD>(address) | static_cast<DWORD>(endpoint) << 7;
    BYTE crc = 0x1F;
    for (int i = 0; i < 11; ++i) {
        const bool bit = (field >> i) & 1;
        const bool top = (crc >> 4) & 1;
        crc = static_cast<BYTE>((crc << 1) & 0x1F);
        if (bit != top)
            crc ^= 0x05;
    }
    // The register was kept with its top bit first, so after the complement the five bits are
    // reversed into sending order. For address 0, endpoint 0 the register ends at 0x17, the
    // complement is 0x08, reversed 0x02, and the token bytes are 00 10.
    crc = static_cast<BYTE>(~crc & 0x1F);
    DWORD sent = 0;
    for (int i = 0; i < 5; ++i)
        sent |= ((crc >> (4 - i)) & 1u) << i;
    const DWORD value = field | sent << 11;
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
}

BYTE CommandsPidByte(int pid)
{
    // The high nibble is the complement of the PID: 1 gives 0xE1, 9 gives 0x69 and 2 gives 0xD2.
    // The mask keeps the inverted bits above the nibble out of the result.
    return static_cast<BYTE>(pid | ((~pid & 0xF) << 4));
}

// A host record's body: one word a byte with a full compare mask, bit 31 on
// the last.
Words CommandsHostBody(const std::vector<BYTE>& bytes)
{
    Words out;
    // A single byte 0xD2 is also the last one and becomes 0x8000FFD2. An empty list gives no
    // words, hence no end mark.
    for (size_t i = 0; i < bytes.size(); ++i)
        out.push_back(bytes[i] | 0xFF00u | (i + 1 == bytes.size() ? 0x80000000u : 0u));
    return out;
}

// A device record's body: four bytes a word.
Words CommandsDeviceBody(const std::vector<BYTE>& bytes)
{
    // The count is rounded up and the words start at zero, so unused bytes of the last word stay
    // 0. The first byte goes into the lowest bits: 4B 01 02 03 becomes 0x0302014B.
    Words out((bytes.size() + 3) / 4, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i / 4] |= static_cast<DWORD>(bytes[i]) << (8 * (i % 4));
    return out;
}

std::vector<BYTE> CommandsDataBytes(int pid, const std::vector<BYTE>& payload)
{
    std::vector<BYTE> out{CommandsPidByte(pid)};
    out.insert(out.end(), payload.begin(), payload.end());
    // The CRC covers the payload without the PID, so a packet is the payload plus three bytes.
    const std::vector<BYTE> crc = CommandsCrc16(payload);
    out.insert(out.end(), crc.begin(), crc.end());
    return out;
}

std::vector<BYTE> CommandsJoin(std::vector<BYTE> a, const std::vector<BYTE>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Words CommandsConcat(std::initializer_list<Words> parts)
{
    Words out;
    for (const Words& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Writes a command's traffic transaction by transaction.
class CommandsProgram
{
public:
    // Binds to the command's own transfer list, so the command must outlive this helper. The
    // builder works on the helper's separate program and serves only to fill in packets.
    explicit CommandsProgram(CAnalAdvDevModeCmdCellData& command) : list(command.GetProgram().m_transfers)
    {
        builder.SetProgram(&program);
    }
    CUSBTransaction* Transaction(int type, bool newTransfer = true)
    {
        // With newTransfer false the traffic joins the last transfer; an empty list still gets a
        // new one, since there would be no last transfer to take.
        CUSBTransfer* transfer = newTransfer || list.GetCount() == 0 ? list.AddNew() : list.GetLast();
        CUSBSplit* split = transfer->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
        split->AddTransaction(type, FALSE);
        return split->GetTransactionAt(split->GetTransactionCount() - 1);
    }
    CUSBPacket* Packet(CUSBTransaction* transaction, int pid, bool host, int endpoint = 0)
    {
        transaction->AddPacket(pid, TRUE);
        CUSBPacket* p = transaction->GetPacketAt(transaction->GetPacketCount() - 1);
        p->SetSpeed(CUSBPacket::SpeedFull);
        p->SetHostPacket(host);
        // Only packets with an address field take the endpoint; for data and handshakes the
        // argument has no effect. The CRC5 covers address and endpoint, so it is set after both.
        if (p->HasField(CUSBPacket::FieldAddress)) {
            p->SetFieldValue(CUSBPacket::FieldAddress, 0);
            p->SetFieldValue(CUSBPacket::FieldEndpoint, static_cast<DWORD>(endpoint));
            builder.SetTokenCRC5(p);
        }
        return p;
    }
    CUSBPacket* Data(CUSBTransaction* transaction, int pid, bool host, const char* hex)
    {
        CUSBPacket* p = Packet(transaction, pid, host);
        // The text is hex, two digits a byte. It has to be in place before FillDataPacket
        // completes the packet from it.
        p->SetDataText(hex, 2);
        builder.FillDataPacket(p);
        return p;
    }
    // A control transfer's SETUP transaction with its eight request bytes.
    void Setup(const char* request, int endpoint = 0)
    {
        // Starts a new transfer, so transactions added afterwards with newTransfer false belong to
        // this request.
        CUSBTransaction* x = Transaction(CUSBTransaction::TypeSetup);
        Packet(x, CUSBPacket::PidSetup, true, endpoint);
        Data(x, CUSBPacket::PidData0, true, request);
        Packet(x, CUSBPacket::PidAck, false);
    }

    CTransferList& list;
    CExrProgram program{1};
    CExrProgramBuilder builder;
};

const std::vector<BYTE> kCommandsAck{0xD2};

struct CommandsReplyRow
{
    const char* name;
    int startWord;
    // Adds the traffic that follows the SETUP transaction; the test has written that one before
    // calling this.
    std::function<void(CommandsProgram&)> write;
    Words expected; // the records and the end word
};

std::vector<CommandsReplyRow> CommandsReplyRows()
{
    const std::vector<BYTE> outToken = CommandsJoin({CommandsPidByte(1)}, CommandsTokenBytes(0, 2));
    const std::vector<BYTE> inToken = CommandsJoin({CommandsPidByte(9)}, CommandsTokenBytes(0, 1));
    const std::vector<BYTE> outData = CommandsDataBytes(3, {0xA1, 0xB2});
    const std::vector<BYTE> inData = CommandsDataBytes(11, {1, 2, 3, 4, 5});
    // The device's ACK of the SETUP, a header word and the PID byte. The host's SETUP token and
    // request data have no words of their own in the reply, so each expected list begins here.
    const Words setupAck = {0x2u, 0xD2u};
    // Host headers carry in bits 8 and up the word index where the next record starts (own index,
    // plus one for the header, plus the body length) and the loop counter 7 from bit 24. The
    // indexes count from the start of the memory, not of the command, which is why the row
    // starting at 2048 has that added.
    return {
        {"SetupWithAck", 0, [](CommandsProgram&) {}, CommandsConcat({setupAck, {0xFFFFFFFFu}})},
        {"OutTokenPointsAtItsData", 2048,
         [](CommandsProgram& p) {
             // The token record begins at word 2050 and has a three-word body, so it points at
             // 2054, where the data record begins. That one has five body words (PID, two bytes,
             // CRC) and points at 2060, the device's ACK.
             CUSBTransaction* x = p.Transaction(CUSBTransaction::TypeAsyncOut);
             p.Packet(x, CUSBPacket::PidOut, true, 2);
             p.Data(x, CUSBPacket::PidData0, true, "A1B2");
             p.Packet(x, CUSBPacket::PidAck, false);
         },
         CommandsConcat({setupAck, {0x10u | (2048u + 2 + 1 + 3) << 8 | 7u << 24}, CommandsHostBody(outToken),
                         {(2048u + 6 + 1 + 5) << 8 | 7u << 24}, CommandsHostBody(outData), setupAck, {0xFFFFFFFFu}})},
        {"DeviceDataOfAnAcknowledgedIn", 0,
         [](CommandsProgram& p) {
             // Here the device sends the data, so its record has four bytes a word and the payload
             // length 5 from bit 19. It fills words 6 to 8; the host's ACK follows at 9 and points
             // at 11, the end word.
             CUSBTransaction* x = p.Transaction(CUSBTransaction::TypeAsyncIn);
             p.Packet(x, CUSBPacket::PidIn, true, 1);
             p.Data(x, CUSBPacket::PidData1, false, "0102030405");
             p.Packet(x, CUSBPacket::PidAck, true);
         },
         CommandsConcat({setupAck, {0x10u | (2u + 1 + 3) << 8 | 7u << 24}, CommandsHostBody(inToken),
                         {0x2u | 0x10u | 5u << 19}, CommandsDeviceBody(inData), {(9u + 1 + 1) << 8 | 7u << 24},
                         CommandsHostBody(kCommandsAck), {0xFFFFFFFFu}})},
        {"DataOfANakEndedTransactionSkipped", 0,
         [](CommandsProgram& p) {
             // Same traffic as the row above but closed by a NAK: the data packet leaves no words,
             // and only the NAK byte 0x5A is expected after the token.
             CUSBTransaction* x = p.Transaction(CUSBTransaction::TypeAsyncIn);
             p.Packet(x, CUSBPacket::PidIn, true, 1);
             p.Data(x, CUSBPacket::PidData1, false, "0102030405");
             p.Packet(x, CUSBPacket::PidNak, false);
         },
         CommandsConcat({setupAck, {0x10u | (2u + 1 + 3) << 8 | 7u << 24}, CommandsHostBody(inToken),
                         {0x2u, 0x5Au}, {0xFFFFFFFFu}})},
    };
}

// Compiles the SETUP plus each row's traffic into a filled memory and compares the words written,
// the counts and the first word behind them.
TEST(DevEmCommands, ReplyWordsByCase)
{
    for (const CommandsReplyRow& row : CommandsReplyRows()) {
        SCOPED_TRACE(row.name);
        CAnalAdvDevModeCmdCellData command;
        CommandsProgram program(command);
        program.Setup("8006000100004000");
        row.write(program);
        // A value unlike the default of 2, so the 7 in the expected host headers must come from
        // this call.
        command.SetLoopCounter(7);
        // The filler differs from the end word and from zero, so a stray write behind the reply
        // shows up.
        Words memory(CAnalAdvDevModeCmdCellData::kAreaWords, 0xABABABABu);
        int blocks = 0;
        ASSERT_TRUE(command.CompileResponse(memory.data(), row.startWord, blocks));
        EXPECT_EQ(blocks, 1);
        // The block count is handed back through the argument and also kept in the command, where
        // the mask and the placing of requests use it.
        EXPECT_EQ(command.GetBlockCount(), 1);
        EXPECT_EQ(command.GetStartWord(), row.startWord);
        EXPECT_EQ(command.GetWordsWritten(), static_cast<int>(row.expected.size()));
        EXPECT_EQ(Words(memory.begin() + row.startWord, memory.begin() + row.startWord + static_cast<long>(row.expected.size())),
                  row.expected);
        EXPECT_EQ(memory[static_cast<size_t>(row.startWord) + row.expected.size()], 0xABABABABu) << "nothing after the end word";
    }
}

// Covers both limits of the encoder, the 31 blocks and the size of the memory given, and checks
// that a record is left out whole rather than cut.
TEST(DevEmCommands, RepliesStopAtThirtyOneBlocks)
{
    // Host OUT data of 1000 bytes: 1,004 words a record.
    CAnalAdvDevModeCmdCellData command;
    CommandsProgram program(command);
    program.Setup("4001000000000000");
    // Two hex digits a byte, so 1000 bytes of 0xEE. With the PID and two CRC bytes that is 1003
    // body words, plus one header word.
    const std::string payload(2000, 'E');
    // One record more than the 64 that are expected, so the encoder has something left to refuse.
    // The transactions all join the SETUP's transfer.
    for (int i = 0; i < 65; ++i) {
        CUSBTransaction* x = program.Transaction(CUSBTransaction::TypeAsyncOut, false);
        program.Data(x, CUSBPacket::PidData0, true, payload.c_str());
    }
    // In a memory larger than the reply area: 2 words of the SETUP's ACK and
    // 64 records reach block 31, where the encoding stops before the next.
    Words memory(CAnalAdvDevModeCmdCellData::kAreaWords + 8192, 0);
    int blocks = 0;
    // Set to a small value first, so the 31 read back below must come from the failed compile.
    command.SetBlockCount(1);
    EXPECT_FALSE(command.CompileResponse(memory.data(), 0, blocks, static_cast<int>(memory.size())));
    EXPECT_EQ(blocks, 31);
    EXPECT_EQ(command.GetBlockCount(), 31);
    // 64,258 words; at 2048 words a block that is past 31 full blocks, while 63 records (63,254
    // words) are not.
    EXPECT_EQ(command.GetWordsWritten(), 2 + 64 * 1004);
    EXPECT_EQ(memory[2 + 64 * 1004], 0u) << "no end word";

    // In the reply area the record that would pass its end is not written.
    std::fill(memory.begin(), memory.end(), 0u);
    // Without a size argument the limit is the reply area, although the vector is larger. The 64th
    // record would end at word 64,258, so writing stops after the 63rd.
    EXPECT_FALSE(command.CompileResponse(memory.data(), 0, blocks));
    EXPECT_EQ(blocks, 31);
    EXPECT_EQ(command.GetWordsWritten(), 2 + 63 * 1004);
    // The header of the 63rd record is there, and the place where the 64th would begin is still
    // zero.
    EXPECT_NE(memory[2 + 62 * 1004], 0u);
    EXPECT_EQ(memory[2 + 63 * 1004], 0u);

    // One record larger than what is left of the memory is not written.
    CAnalAdvDevModeCmdCellData large;
    CommandsProgram one(large);
    one.Setup("4001000000000000");
    CUSBTransaction* x = one.Transaction(CUSBTransaction::TypeAsyncOut);
    // 3000 bytes make 3004 words. From word 2048, after the two words of the ACK, the record would
    // end at 5054, beyond the 4096 allowed.
    one.Data(x, CUSBPacket::PidData0, true, std::string(2 * 3000, '5').c_str());
    // Eight guard words lie behind the size passed to the encoder, so an overrun is seen without
    // leaving the vector.
    Words small(4096 + 8, 0);
    EXPECT_FALSE(large.CompileResponse(small.data(), 2048, blocks, 4096));
    // A refused reply reports 31 blocks whatever was written; here that is little more than the
    // ACK.
    EXPECT_EQ(blocks, 31);
    EXPECT_EQ(Words(small.begin() + 4096, small.end()), Words(8, 0u)) << "nothing past the memory";
    EXPECT_TRUE(large.CompileResponse(memory.data(), 0, blocks));
    EXPECT_EQ(blocks, 2) << "3,006 words from block 0";
}

// Three commands of the block counts; a count of 0 makes a command without
// transfers.
struct CommandsList
{
    CAnalAdvDevModeCmdsData list;
    // The bool of each pair decides whether a command gets a SETUP; the block count is stored as
    // given, without compiling, so counts such as 0 can be tried.
    explicit CommandsList(const std::vector<std::pair<int, bool>>& commands)
    {
        int n = 0;
        for (const auto& [blocks, withTransfers] : commands) {
            CAnalAdvDevModeCmdCellData* command = list.AddCommand(FormatString("Cmd%d", n));
            command->SetBlockCount(blocks);
            if (withTransfers) {
                CommandsProgram program(*command);
                // The command's number n is both the second request byte and the token's endpoint,
                // which lets the tests tell which command was placed and ask for the mask of
                // endpoint 2.
                program.Setup(FormatString("C0%02X000000000000", n).c_str(), n);
            }
            ++n;
        }
    }
};

std::vector<int> CommandsPlacedRequests(const CAnalAdvDevModeCmdsData& list)
{
    // Elements 0 to 32, as a command starting at block b goes to element b + 2 and the highest one
    // tested starts at block 30.
    std::vector<CUSBPacket> packets(33);
    std::vector<CUSBPacket*> pointers;
    for (CUSBPacket& p : packets)
        pointers.push_back(&p);
    list.CopyRequestPackets(pointers.data());
    std::vector<int> placed;
    // A packet counts as placed once it has the DATA0 PID. The result joins position and command:
    // 502 is element 5 holding command 2.
    for (int i = 0; i < 33; ++i)
        if (packets[static_cast<size_t>(i)].GetPid() == CUSBPacket::PidData0)
            placed.push_back(i * 100 + packets[static_cast<size_t>(i)].GetPayload().GetBytes()[1]);
    return placed;
}

// The first block of a command is the sum of the counts before it; mask bits and packet positions
// both follow from that sum.
TEST(DevEmCommands, MaskAndRequestPacketsByFirstBlock)
{
    struct Row
    {
        const char* name;
        std::vector<std::pair<int, bool>> commands;
        DWORD mask;
        std::vector<int> placed; // element * 100 + the command's number
        DWORD endpointTwo;
    };
    // In the first row the commands start at blocks 0, 2 and 3, giving mask 0xD and elements 2, 4
    // and 5. A command without transfers gets no bit but still takes up its block. A stored 0 ends
    // the walk after its own command: bits 0 and 1 are set, the third command is not reached.
    const Row rows[] = {
        {"TwoOneThree", {{2, true}, {1, true}, {3, true}}, 0xD, {200, 401, 502}, 0x8},
        {"CommandWithoutTransfers", {{2, true}, {1, false}, {3, true}}, 0x9, {200, 502}, 0x8},
        {"WalkStopsAtBlock31", {{30, true}, {1, true}, {1, true}}, 1u | 1u << 30, {200, 3201}, 0},
        {"StoredCountZeroStops", {{1, true}, {0, true}, {1, true}}, 0x3, {200, 301}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommandsList commands(row.commands);
        EXPECT_EQ(commands.list.GetCommandMask(), row.mask);
        EXPECT_EQ(commands.list.GetActiveCommandMask(), row.mask);
        EXPECT_EQ(CommandsPlacedRequests(commands.list), row.placed);
        EXPECT_EQ(commands.list.GetEndpointCommandMask(2), row.endpointTwo);
    }
    CAnalAdvDevModeCmdsData empty;
    EXPECT_EQ(empty.GetCommandMask(), 0u);
    // With no commands nothing is placed, so the array pointer is not used and may be null.
    empty.CopyRequestPackets(nullptr);

    // The compiler's pattern slots are the array's elements from 2 on.
    CommandsList commands(std::vector<std::pair<int, bool>>{{2, true}, {1, true}});
    CMnemonicSet patterns(31);
    commands.list.FillMatchPatterns(patterns);
    // Pattern i is element i + 2. The commands start at blocks 0 and 2, so pattern 1, the second
    // block of the first command, gets no request.
    EXPECT_EQ(patterns.GetPattern(0)->GetDataText(2), "C000000000000000");
    EXPECT_EQ(patterns.GetPattern(2)->GetDataText(2), "C001000000000000");
    EXPECT_NE(patterns.GetPattern(1)->GetPid(), CUSBPacket::PidData0);
}

// Fixes the stored layout of the command list, reloads it over an existing entry, and damages
// single fields to see them refused.
TEST(DevEmCommands, StoredListAndRefusedBlockCounts)
{
    CAnalAdvDevModeCmdsData empty;
    const testsupport::Bytes none = testsupport::StoreBytes([&empty](CArchive& ar) { empty.Serialize(ar); });
    EXPECT_EQ(none, testsupport::Concat({testsupport::Le32(0), testsupport::Le32(0)}));

    CommandsList commands(std::vector<std::pair<int, bool>>{{3, true}});
    CAnalAdvDevModeCmdCellData& command = *commands.list.GetAt(0);
    const testsupport::Bytes program =
        testsupport::StoreBytes([&command](CArchive& ar) { command.GetProgram().Serialize(ar); });
    const testsupport::Bytes stored = testsupport::StoreBytes([&commands](CArchive& ar) { commands.list.Serialize(ar); });
    // A zero word, the number of commands, then for each command a zero word, its name, its block
    // count and its program.
    EXPECT_EQ(stored, testsupport::Concat({testsupport::Le32(0), testsupport::Le32(1), testsupport::Le32(0),
                                           testsupport::ShortString("Cmd0"), testsupport::Le32(3), program}));

    CAnalAdvDevModeCmdsData copy;
    // Loading replaces the list: the size check below would give 2 if this entry survived.
    copy.AddCommand("old");
    testsupport::LoadBytes(stored, [&copy](CArchive& ar) { copy.Serialize(ar); });
    ASSERT_EQ(copy.GetSize(), 1);
    EXPECT_EQ(copy.GetAt(0)->GetName(), "Cmd0");
    EXPECT_EQ(copy.GetAt(0)->GetBlockCount(), 3);
    ASSERT_NE(copy.GetAt(0)->GetRequestPacket(), nullptr);

    // Stored counts must lie in 1 to 31. SetBlockCount accepts a 0 in memory, but a file with one
    // does not load.
    for (int blocks : {0, -1, 32}) {
        SCOPED_TRACE(blocks);
        testsupport::Bytes crafted = stored;
        const testsupport::Bytes word = testsupport::Le32(static_cast<DWORD>(blocks));
        // Offset 17 is the block count: three words make 12 bytes, then the length byte and four
        // letters of the name.
        std::copy(word.begin(), word.end(), crafted.begin() + 17);
        EXPECT_THROW(testsupport::LoadBytes(crafted, [&copy](CArchive& ar) { copy.Serialize(ar); }), CArchiveException);
    }
    // A count the file cannot hold is refused before anything is made.
    const testsupport::Bytes huge = testsupport::Concat({testsupport::Le32(0), testsupport::Le32(0x10000000)});
    EXPECT_THROW(testsupport::LoadBytes(huge, [&copy](CArchive& ar) { copy.Serialize(ar); }), CArchiveException);
}

// Defaults of a new command and how the list answers indexes and commands it does not hold.
TEST(DevEmCommands, ListOperations)
{
    CAnalAdvDevModeCmdsData list;
    CAnalAdvDevModeCmdCellData* a = list.AddCommand("A");
    list.AddCommand("B");
    EXPECT_EQ(a->GetBlockCount(), 1);
    EXPECT_EQ(a->GetLoopCounter(), 2);
    // An index outside the list gives null, on either side; RemoveAt answers false for the same
    // index 2.
    EXPECT_EQ(list.GetAt(2), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    list.SetLoopCounter(9);
    EXPECT_EQ(list.GetAt(1)->GetLoopCounter(), 9);
    EXPECT_FALSE(list.RemoveAt(2));
    EXPECT_TRUE(list.RemoveCommand(a));
    // The command has left the list, so the second removal finds nothing and reports false.
    EXPECT_FALSE(list.RemoveCommand(a));
    EXPECT_EQ(list.GetName(0), "B");
    EXPECT_TRUE(list.RemoveAll());
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace
