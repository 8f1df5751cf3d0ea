// The advanced device emulation: the request-matching table and the
// commands' blocks in the descriptor memory, the dump of the image, and a
// command area that overflows.
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/hardware/HwRam.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/model/USBPacket.h"
#include "app/sequencer/MnemonicSet.h"
#include "support/TempFolder.h"
#include "tests/app/exerciser/board/DevEmFixture.h"

#include <fstream>
#include <sstream>

namespace {

using namespace devemtest;

// Commands whose compile writes a mark into their first record and takes a
// given number of blocks; command i's request is a data packet whose first
// byte is its own value.
class Commands : public IDevEmCommands
{
public:
    struct Command
    {
        std::string name;
        // Size in blocks of 2048 four-byte records; Compile passes it back so that the next
        // command starts after it.
        int blocks;
        BYTE request;
    };
    std::vector<Command> list;
    BYTE loopCounter = 0;
    // First block of each command that fitted, in compile order. Entry i belongs to list[i], which
    // holds while commands compile from 0 upward and a refused one comes last. Nothing empties it,
    // so one instance serves a single compile with commands.
    std::vector<int> firstBlocks;

    int GetCount() override { return static_cast<int>(list.size()); }
    CString GetName(int i) override { return list[static_cast<size_t>(i)].name.c_str(); }
    void SetLoopCounter(BYTE value) override { loopCounter = value; }
    void SetDataBlocks(int, CDataBlockList*) override {}
    // offset counts records from the start of the command area at record 32768, hence the factor 4
    // to reach bytes in the image. The mark 0xA0 + i in byte 0 and 0xC0 in byte 3 let a test tell
    // from the memory which command landed where.
    BOOL Compile(int i, CHwRam& image, int offset, int& blocks) override
    {
        blocks = list[static_cast<size_t>(i)].blocks;
        // The command area holds 31 blocks. A command of 12 blocks after one of 20 would end at
        // 32, so it is refused, and blocks is set to 31, the size of the whole area.
        if (offset / 2048 + blocks > 31) {
            blocks = 31;
            return FALSE;
        }
        BYTE* record = image.GetBuffer() + 4 * static_cast<size_t>(32768 + offset);
        record[0] = static_cast<BYTE>(0xA0 + i);
        record[3] = 0xC0;
        firstBlocks.push_back(offset / 2048);
        return TRUE;
    }
    // The slot of a pattern is the first block of its command, not the index of the command: with
    // sizes 2 and 3 the slots are 0 and 2.
    void FillMatchPatterns(CMnemonicSet& patterns) override
    {
        for (size_t i = 0; i < firstBlocks.size(); ++i) {
            CUSBPacket* p = patterns.GetPattern(firstBlocks[i]);
            p->SetPid(CUSBPacket::PidData0);
            p->SetDataText(FormatString("%02X", list[i].request), 2);
        }
    }
    // One bit per command at its first block, so blocks 0 and 2 give 0x5. A command of at least
    // one block starts at block 30 or lower, which keeps the shift inside 32 bits.
    DWORD GetActiveCommandMask() override
    {
        DWORD mask = 0;
        for (int b : firstBlocks)
            mask |= 1u << b;
        return mask;
    }
    DWORD GetEndpointCommandMask(int endpoint) override { return endpoint == 2 ? GetActiveCommandMask() : 0; }
};

class AdvancedDocument : public Document
{
public:
    Commands commands;
    IDevEmCommands* GetCommands() override { return &commands; }
};

class DeviceModeFolder : public Program
{
public:
    CString folder;
    CString GetDeviceModeDir() const override { return folder; }
};

class AdvancedEmulation : public DevEmBoard
{
protected:
    // Compiles the advanced document with a fresh device and keeps the used size in records. An
    // overflowing command area still compiles and activates, so the message box is what tells the
    // two outcomes apart. The box count adds up over a test, which is why a call expecting none
    // has to come before one expecting a message.
    void Compile(bool expectMessage)
    {
        advanced.first = FullSpeedDevice();
        advanced.first->SetOtgDeviceType(2);
        advanced.autoToggle = TRUE;
        host.folder = temp.Root().c_str();
        CAdvDevEmCompiler compiler(hardware, host);
        compiler.SetSource(&advanced);
        ASSERT_TRUE(compiler.CompileAndActivate());
        EXPECT_EQ(boxes.Count(), expectMessage ? 1u : 0u);
        EXPECT_TRUE(CDevEmCompiler::IsAdvancedEmulationCompiled());
        used = compiler.GetEmulationImage()->GetUsedBytes() / 4;
    }
    // Reads a little-endian record back from the board, where the image starts at 0x20000; record
    // 32768 is therefore at 0x40000. The top byte is made unsigned before the shift because 0xC0
    // << 24 does not fit a signed int.
    unsigned Record(int i)
    {
        const Bytes b = Descriptors(0x20000 + 4 * static_cast<std::uint32_t>(i), 4);
        return b[0] | b[1] << 8 | b[2] << 16 | static_cast<unsigned>(b[3]) << 24;
    }

    testsupport::TempFolder temp;
    AdvancedDocument advanced;
    DeviceModeFolder host;
    int used = 0;
};

TEST_F(AdvancedEmulation, MatchingTableCommandBlocksAndDump)
{
    advanced.loopCounter = 7;
    advanced.commands.list = {{"GetStatus", 2, 0x80}, {"Vendor", 3, 0x40}};
    Compile(false);
    EXPECT_EQ(advanced.commands.loopCounter, 7);
    // The matching table takes 16 blocks (32768 records) and the commands 2 + 3.
    EXPECT_EQ(used, (5 + 16) * 2048);
    // Row 1 is the first data byte: command 0's pattern sits in slot 0 (its
    // first block), command 1's in slot 2.
    EXPECT_EQ(Record(256 + 0x80) & 0x5u, 0x1u);
    // A row has one record per byte value, and bit n of a record says that slot n accepts that
    // value. The mask 0x5 keeps the two slots in use; 0x41 belongs to neither request and leaves
    // both clear.
    EXPECT_EQ(Record(256 + 0x40) & 0x5u, 0x4u);
    EXPECT_EQ(Record(256 + 0x41) & 0x5u, 0x0u);
    EXPECT_EQ(Record(32768), 0xC00000A0u);
    // The second command follows the two blocks of the first.
    EXPECT_EQ(Record(32768 + 2 * 2048), 0xC00000A1u);
    // The advanced flags and the commands' masks per slot.
    EXPECT_EQ(Registers(2, 1)[0], 0x01 | 0x10 | 0x20);
    EXPECT_EQ(Registers(0x1c, 4), (Bytes{0x05, 0, 0, 0}));
    EXPECT_EQ(Register16(0x1c0 + 4), 0x05u) << "endpoint 2's commands in slot 2";

    // Binary mode keeps the \r\n pairs as written, which the size check below counts.
    std::ifstream in(temp.Path("MatchingRam.txt"), std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    const std::string dump = text.str();
    const std::string head = "Line Address (Hex)  Ram\r\n--------------------------\r\n00000000\t00000000 \t\r\n";
    EXPECT_EQ(dump.substr(0, head.size()), head);
    // Address 0x180 is record 256 + 0x80 of the table; here the whole record is compared, so no
    // other slot may accept the byte.
    EXPECT_NE(dump.find("00000180\t00000001 \t\r\n"), std::string::npos);
    EXPECT_NE(dump.find("00008000\tc00000a0 \t\r\n"), std::string::npos);
    // The title line has 25 characters and the rule 28, line ends included. A record line has 21:
    // eight digits, a tab, eight digits, a space, a tab and the line end.
    EXPECT_EQ(dump.size(), 25 + 28 + static_cast<size_t>(used) * 21);
}

TEST_F(AdvancedEmulation, CommandAreaSizes)
{
    // Without commands: the matching table alone.
    Compile(false);
    EXPECT_EQ(used, 32768);
    // 20 blocks and then 12 more: the second command does not fit.
    advanced.commands.list = {{"Big", 20, 1}, {"Bigger", 12, 2}};
    Compile(true);
    // The command that did not fit is counted too, so the note speaks of two commands.
    EXPECT_EQ(boxes.Last().text, "\nAdvanced Device Emulation memory is filled.\nOnly part of command named \" Bigger \" is "
                                 "compiled (Cmd#2). \n\n\n\r Note: First 2 command(s) are\\is activated.");
    // The 16 blocks of the table plus the 31 reported for the full command area: 47 * 2048.
    EXPECT_EQ(used, 96256);
}

// A command of a real advanced document: its SETUP transaction with the
// request, then an IN transaction whose device data is acknowledged.
void AddDocumentCommand(CAnalAdvAdvDevModeDoc& doc, const char* name, const char* request, const char* reply)
{
    CAnalAdvDevModeCmdCellData* command = doc.GetCommandList().AddCommand(name);
    CTransferList& list = command->GetProgram().m_transfers;
    // A scratch program, needed because the builder works on one while it fills in the packets;
    // the packets themselves go into the command's own transfer list.
    CExrProgram program(1);
    CExrProgramBuilder builder;
    builder.SetProgram(&program);
    // Appends a packet and completes it. Tokens get their CRC5 here; a null hex leaves a token or
    // handshake without data, and the data is set before FillDataPacket runs on it.
    auto packet = [&builder](CUSBTransaction* x, int pid, bool host, const char* hex = nullptr) {
        x->AddPacket(pid, TRUE);
        CUSBPacket* p = x->GetPacketAt(x->GetPacketCount() - 1);
        p->SetSpeed(CUSBPacket::SpeedFull);
        p->SetHostPacket(host);
        if (p->HasField(CUSBPacket::FieldCRC5))
            builder.SetTokenCRC5(p);
        if (hex) {
            p->SetDataText(hex, 2);
            builder.FillDataPacket(p);
        }
    };
    CUSBTransfer* transfer = list.AddNew();
    CUSBSplit* split = transfer->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
    split->AddTransaction(CUSBTransaction::TypeSetup, FALSE);
    CUSBTransaction* setup = split->GetTransactionAt(0);
    packet(setup, CUSBPacket::PidSetup, true);
    packet(setup, CUSBPacket::PidData0, true, request);
    packet(setup, CUSBPacket::PidAck, false);
    split->AddTransaction(CUSBTransaction::TypeAsyncIn, FALSE);
    CUSBTransaction* in = split->GetTransactionAt(1);
    packet(in, CUSBPacket::PidIn, true);
    // The first data packet after SETUP carries DATA1, as USB control transfers require.
    packet(in, CUSBPacket::PidData1, false, reply);
    packet(in, CUSBPacket::PidAck, true);
}

TEST_F(AdvancedEmulation, DocumentAndItsFileCompileAlike)
{
    CAnalAdvAdvDevModeDoc doc;
    doc.LoadDefaultDevice(1);
    *doc.GetFirstDevice() = *FullSpeedDevice();
    doc.GetFirstDevice()->SetOtgDeviceType(2);
    doc.GetSettings().m_dwLoopCounter = 7;
    // Leaves the two commands added below as the whole list, so their indexes and blocks are
    // known.
    doc.GetCommandList().RemoveAll();
    // The request ends in wLength 4, low byte first, which matches the four reply bytes.
    AddDocumentCommand(doc, "Vendor read", "C051000000000400", "01020304");
    AddDocumentCommand(doc, "Vendor write", "4001000000000000", "");
    host.folder = temp.Root().c_str();
    // Reconnecting first gives both compiles the same starting board, without which their logs
    // could not be compared. The log is copied before the tests read records back. EXPECT is used
    // because ASSERT cannot return from a lambda that yields a value.
    auto compile = [this](IDevEmSource& source) {
        Reconnect();
        CAdvDevEmCompiler compiler(hardware, host);
        compiler.SetSource(&source);
        EXPECT_TRUE(compiler.CompileAndActivate());
        return Core().LogText();
    };
    const std::vector<std::string> fromDocument = compile(doc);
    // Row 1 is the first request byte: command 0 in slot 0, command 1 in
    // slot 1 (command 0 took one block).
    EXPECT_EQ(Record(256 + 0xC0) & 0x3u, 0x1u);
    EXPECT_EQ(Record(256 + 0x40) & 0x3u, 0x2u);
    EXPECT_EQ(Record(32768), 0x2u) << "command 0's reply: the SETUP's ACK";
    EXPECT_EQ(Record(32768 + 2) & 0xFFu, 0x10u) << "then the IN token";
    EXPECT_EQ(Record(32768 + 2048), 0x2u) << "command 1 from block 1";
    EXPECT_EQ(boxes.Count(), 0u);

    const std::string path = temp.Path("Advance Device Emulation.ade");
    ASSERT_TRUE(doc.SaveFile(path.c_str()));
    CAnalAdvAdvDevModeDoc loaded;
    ASSERT_TRUE(loaded.LoadFile(path.c_str()));
    // Comparing the logs covers the order of the accesses as well as what they write, so a setting
    // lost in saving shows up if it reaches the board.
    EXPECT_EQ(compile(loaded), fromDocument) << "the same board accesses from the file";
}

} // namespace
