// Outside check of the bulk-only wrapper and RBC decoders. RBC commands go
// over the bulk-only transport of a mass-storage interface (08h, 01h, 50h)
// in a usbmon capture that tshark reads: the command block wrapper, the
// data stage, the status wrapper. No INQUIRY answer comes first, so that
// tshark takes the device for a block device, as it does by default. Every
// wrapper's fields must be tshark's, and the status names; tshark's opcode
// and the fields of its block-command dissection must be our RBC packet's;
// the commands handed to the SCSI decoder must carry tshark's names.
// Without tshark the check is skipped.
#include "ScsiTestSupport.h"

#include "decoders/massstorage/BulkOnlyWrapperSpec.h"
#include "decoders/massstorage/RbcProtocolSpec.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;
using testsupport::PdmlPacket;
using testsupport::UsbBytes;

// Compares two readings of the same bytes, tshark's and ours. A first loop wraps each entry of
// Commands(), writes its frames to the capture and notes their numbers and wrapper bytes; tshark
// then dissects the saved file once, and a second loop decodes the noted bytes and looks up
// tshark's values by frame number. Both loops use the same index, which also determines the LUN,
// residue and status, so moving a command changes its wrapper values. The enumeration has to be
// written before the transfers, and the capture saved before tshark runs.
constexpr BYTE kBulkIn = 0x81;
// Bit 7 of a USB endpoint address gives the direction, so 0x81 is IN endpoint 1 and 0x02 is OUT
// endpoint 2. The configuration descriptor and the transfers must use the same addresses.
constexpr BYTE kBulkOut = 0x02;
constexpr BYTE kDevice = 4;

struct Command
{
    // Held without padding, because its size becomes the length byte of the wrapper.
    ScsiBytes cdb;
    ScsiBytes data;
    // Sets the direction flag even when data is empty: MODE SENSE (0x1A) here goes out with flag
    // 0x80 and length 0.
    bool dataIn;
};

// Builds the 31 bytes of a command block wrapper: signature, tag and data length of 4 bytes each,
// then flags, LUN and CDB length of 1 byte each, then 16 bytes of CDB.
UsbBytes CommandWrapper(uint32_t tag, BYTE lun, const Command& command)
{
    const auto length = static_cast<uint32_t>(command.data.size());
    UsbBytes cbw = {'U', 'S', 'B', 'C'};
    // Least significant byte first, as USB requires: tag 0x11223300 becomes 00 33 22 11, so cbw[4]
    // is the low byte of the tag.
    for (int i = 0; i < 4; ++i)
        cbw.push_back(static_cast<uint8_t>(tag >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        cbw.push_back(static_cast<uint8_t>(length >> (8 * i)));
    cbw.push_back(command.dataIn ? 0x80 : 0x00);
    cbw.push_back(lun);
    cbw.push_back(static_cast<uint8_t>(command.cdb.size()));
    // The CDB field has a fixed size of 16, so a 10-byte command is followed by six zeros while
    // the length byte before it still says 10.
    for (size_t i = 0; i < 16; ++i)
        cbw.push_back(i < command.cdb.size() ? command.cdb[i] : 0);
    return cbw;
}

// Builds the 13 bytes of a command status wrapper. Tag and residue go out in that order, both
// little-endian like those of the command wrapper.
UsbBytes StatusWrapper(uint32_t tag, uint32_t residue, BYTE status)
{
    UsbBytes csw = {'U', 'S', 'B', 'S'};
    for (uint32_t value : {tag, residue})
        for (int i = 0; i < 4; ++i)
            csw.push_back(static_cast<uint8_t>(value >> (8 * i)));
    csw.push_back(status);
    return csw;
}

// Turns the text of a tshark field into a number, whether shown as a boolean, as hex with 0x or as
// decimal. The base is chosen explicitly because automatic detection would read a leading zero as
// octal. std::stoull throws on empty text, so callers assert first that the field was found.
ULONGLONG ShownNumber(const std::string& show)
{
    if (show == "True")
        return 1;
    if (show == "False")
        return 0;
    return std::stoull(show, nullptr, show.rfind("0x", 0) == 0 ? 16 : 10);
}

std::string Upper(std::string text)
{
    // The cast to unsigned char is needed because std::toupper is undefined for negative char
    // values.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A field of tshark's block-command dissection and ours: in the command's
// frame (the CDB) or its data frame.
struct FieldPair
{
    BYTE opcode;
    // Selects tshark's frame and nothing else; on our side one packet holds the CDB with the data
    // behind it, so both kinds of field are read from there.
    bool inData;
    const char* tsharkField;
    WORD id;
};

// Commands without a row, such as 0x35 and 0x04, have just their opcode compared. A row added here
// also changes the total expected at the end of the test.
const FieldPair kFieldPairs[] = {
    {0x28, false, "scsi_sbc.rdwr10.lba", RbcLogicalBlockAddress},
    {0x28, false, "scsi_sbc.rdwr10.xferlen", RbcTransferLength},
    {0x2A, false, "scsi_sbc.rdwr10.lba", RbcLogicalBlockAddress},
    {0x2A, false, "scsi_sbc.rdwr10.xferlen", RbcTransferLength},
    {0x2A, false, "scsi_sbc.fua", RbcFua},
    {0x25, true, "scsi_sbc.returned_lba", RbcReturnedLogicalBlockAddress},
    {0x25, true, "scsi_sbc.blocksize", RbcBlockLength},
    {0x1B, false, "scsi_sbc.ssu.immediate", RbcImmed},
    {0x1B, false, "scsi_sbc.ssu.start", RbcStart},
    {0x1B, false, "scsi_sbc.ssu.loej", RbcLoej},
    {0x1B, false, "scsi_sbc.ssu.pwr", RbcPowerConditions},
    {0x2F, false, "scsi_sbc.verify.lba", RbcLogicalBlockAddress},
    {0x2F, false, "scsi_sbc.verify.vlen", RbcVerificationLength},
};

// Handed-over names that differ from tshark's beyond case, as in the SCSI
// decoder's own check.
const std::map<BYTE, std::pair<const char*, const char*>> kReviewedNames = {
    {0x1E, {"PREVENT ALLOW MEDIUM REMOVAL", "Prevent/Allow Medium Removal"}},
};

// Bytes 1, 8, 15 and so on, modulo 256. As 7 is odd, all 256 values occur before the pattern
// repeats, so 512 bytes hold it twice.
ScsiBytes Pattern(size_t n)
{
    ScsiBytes bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<BYTE>(i * 7 + 1);
    return bytes;
}

std::vector<Command> Commands()
{
    // The operands are chosen to tell fields apart. The two 0x1B commands differ in byte 4: 0x13
    // gives power condition 1 with both LOEJ and START set, while 0x02 sets LOEJ alone. The two
    // 0x2A commands have FUA set (0x08 in byte 1) and clear. The 0x25 answer reads as last block
    // 0x003AFFFF and block length 0x200, which is 512.
    return {
        {{0x28, 0x00, 0x00, 0x01, 0x10, 0x20, 0x00, 0x00, 0x01, 0x00}, Pattern(512), true},
        {{0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x00, 0x3A, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x00}, true},
        {{0x1B, 0x01, 0x00, 0x00, 0x13, 0x00}, {}, false},
        {{0x1B, 0x00, 0x00, 0x00, 0x02, 0x00}, {}, false},
        {{0x2F, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x00, 0x01, 0x02, 0x00}, {}, false},
        {{0x2A, 0x08, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x01, 0x00}, Pattern(512), false},
        {{0x2A, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x01, 0x00}, Pattern(512), false},
        {{0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, false},
        {{0x04, 0, 0, 0, 0, 0}, {}, false},
        // Handed to the SCSI decoder.
        {{0x00, 0, 0, 0, 0, 0}, {}, false},
        {{0x03, 0, 0, 0, 18, 0}, {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x24, 0, 0, 0, 0, 0}, true},
        {{0x15, 0x11, 0, 0, 0x0C, 0}, {}, false},
        {{0x16, 0, 0, 0, 0, 0}, {}, false},
        {{0x17, 0, 0, 0, 0, 0}, {}, false},
        {{0x1A, 0x08, 0x3F, 0, 0xC0, 0}, {}, true},
        {{0x1E, 0, 0, 0, 0x01, 0}, {}, false},
        {{0x3B, 0x02, 0x07, 0x00, 0x01, 0x20, 0x00, 0x00, 0x10, 0x00}, {}, false},
        {{0x5E, 0x00, 0, 0, 0, 0, 0, 0x00, 0x20, 0}, {}, true},
        {{0x5F, 0x01, 0x03, 0, 0, 0, 0, 0, 0x18, 0}, {}, false},
        // Last: an INQUIRY answer would change how tshark reads the others.
        {{0x12, 0, 0, 0, 36, 0}, {}, true},
    };
}

class WrapperRbcOutside : public testing::Test
{
protected:
    void SetUp() override
    {
        m_tshark = testsupport::FindProgram("tshark");
        // A skip in SetUp keeps the test body from running, so the body can rely on m_tshark being
        // set.
        if (m_tshark.empty())
            GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the "
                            "wrapper and RBC decoders is skipped";
        ASSERT_TRUE(m_folder.IsOk());
    }

    std::string m_tshark;
    testsupport::TempFolder m_folder;
};

TEST_F(WrapperRbcOutside, TsharkReadsTheWrappersAndCommandsAsWeDo)
{
    const std::vector<Command> commands = Commands();
    testsupport::UsbmonPcapWriter writer;
    // tshark learns from these descriptors that the two bulk endpoints belong to a mass-storage
    // interface; without them it could not tell that the transfers carry wrappers.
    writer.Enumerate(kDevice, testsupport::DeviceDescriptor(0x1D6B, 0x0104),
                     testsupport::ConfigurationDescriptor(
                         1, {{0, 0, 0x08, 0x01, 0x50, {{kBulkIn, 2, 512, 0}, {kBulkOut, 2, 512, 0}}, {}}}));
    // Frame numbers start at 1, which leaves 0 free to mean no data stage and is why the lookups
    // below subtract 1. The wrapper bytes are kept so that our decoder gets exactly what went into
    // the capture.
    struct Frames
    {
        int command;
        int data;  // 0: no data stage
        int status;
        UsbBytes cbw;
        UsbBytes csw;
    };
    std::vector<Frames> frames;
    // Counts up by one per command. With 20 commands it reaches 0x11223313, so the low byte alone
    // tells the tags apart.
    uint32_t tag = 0x11223300;
    for (size_t i = 0; i < commands.size(); ++i) {
        const Command& command = commands[i];
        Frames f;
        f.cbw = CommandWrapper(tag, static_cast<BYTE>(i % 3), command);
        // i % 3 runs through the status values 0, 1 and 2, so each status name is compared with
        // tshark's.
        f.csw = StatusWrapper(tag, static_cast<uint32_t>(i * 0x01010101u), static_cast<BYTE>(i % 3));
        f.command = writer.BulkTransfer(kDevice, kBulkOut, f.cbw);
        f.data = 0;
        // BulkTransfer returns the number of the submission frame. OUT data travels in that frame,
        // IN data in the completion frame right after it, hence the added 1.
        if (!command.data.empty())
            f.data = writer.BulkTransfer(kDevice, command.dataIn ? kBulkIn : kBulkOut, command.data) +
                     (command.dataIn ? 1 : 0);
        // The status wrapper comes from the device, so it too is found in the completion frame.
        f.status = writer.BulkTransfer(kDevice, kBulkIn, f.csw) + 1;
        frames.push_back(f);
        ++tag;
    }
    const std::string pcap = m_folder.Path("rbc.pcap");
    ASSERT_TRUE(writer.Save(pcap));
    const std::vector<PdmlPacket> packets = testsupport::DissectPdml(m_tshark, pcap);
    // One packet per written frame is what makes frame number minus 1 a valid index; a missing
    // packet would shift all the lookups after it.
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size());
    const std::map<int, std::string> names = ScsiOpcodeNames(m_tshark);
    ASSERT_FALSE(names.empty());
    const CMassStorageBulkOnlyWrapperSpec* wrapperSpec = CMassStorageBulkOnlyWrapperSpec::GetInstance();

    int pairsChecked = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        const Command& command = commands[i];
        const BYTE code = command.cdb[0];
        SCOPED_TRACE(testing::Message() << "opcode 0x" << std::hex << int(code));
        const PdmlPacket& cdbFrame = packets[frames[i].command - 1];
        const PdmlPacket& statusFrame = packets[frames[i].status - 1];

        // The wrappers.
        CByteArray array;
        ScsiToArray(ScsiBytes(frames[i].cbw.begin(), frames[i].cbw.end()), array);
        const CMassStorageBulkOnlyWrapperPacket cbw(array);
        EXPECT_EQ("Command Block Wrapper", std::string(cbw.GetRequestName().c_str()));
        // tshark shows the flags as one byte while our decoder splits it, so the parts are put
        // back together: reserved in bits 0 to 5, obsolete in bit 6, direction in bit 7. A command
        // with IN data gives 0x80.
        const auto flags = ScsiValue(cbw, BotFlagsReserved) | ScsiValue(cbw, BotFlagsObsolete) << 6 |
                           ScsiValue(cbw, BotFlagsDirection) << 7;
        const std::pair<const char*, ULONGLONG> cbwPairs[] = {
            {"usbms.dCBWSignature", ScsiValue(cbw, BotSignature)},
            {"usbms.dCBWTag", ScsiValue(cbw, BotTag)},
            {"usbms.dCBWDataTransferLength", ScsiValue(cbw, BotDataTransferLength)},
            {"usbms.dCBWFlags", flags},
            {"usbms.dCBWLUN", ScsiValue(cbw, BotLun)},
            {"usbms.dCBWCBLength", ScsiValue(cbw, BotCommandBlockLength)},
        };
        for (const auto& [field, ours] : cbwPairs) {
            const std::string shown = testsupport::PdmlShow(cdbFrame, field);
            // An empty text means that tshark has no such field in this frame; it has to stop
            // here, before ShownNumber parses it.
            ASSERT_FALSE(shown.empty()) << field;
            EXPECT_EQ(ShownNumber(shown), ours) << field;
        }
        ScsiToArray(ScsiBytes(frames[i].csw.begin(), frames[i].csw.end()), array);
        const CMassStorageBulkOnlyWrapperPacket csw(array);
        EXPECT_EQ("Command Status Wrapper", std::string(csw.GetRequestName().c_str()));
        const std::pair<const char*, ULONGLONG> cswPairs[] = {
            {"usbms.dCSWSignature", ScsiValue(csw, BotSignature)},
            {"usbms.dCSWDataResidue", ScsiValue(csw, BotDataResidue)},
            {"usbms.dCSWStatus", ScsiValue(csw, BotStatus)},
        };
        for (const auto& [field, ours] : cswPairs) {
            const std::string shown = testsupport::PdmlShow(statusFrame, field);
            ASSERT_FALSE(shown.empty()) << field;
            EXPECT_EQ(ShownNumber(shown), ours) << field;
        }
        // Ties the status wrapper to its command: cbw[4] is the low byte of the tag that was sent,
        // and that byte differs for each command.
        EXPECT_EQ(frames[i].cbw[4], ScsiValue(csw, BotStatusTag) & 0xFF);
        const std::string statusLine = testsupport::PdmlShowName(statusFrame, "usbms.dCSWStatus");
        const CString statusName =
            wrapperSpec->GetFieldOptionName(BotStatus, CAdvAnlzData(ScsiValue(csw, BotStatus), 8));
        // tshark's line holds more than the name, so ours is searched for within it.
        EXPECT_NE(std::string::npos, statusLine.find(statusName.c_str())) << statusLine;

        // The command: the CDB cut to its length, then the data stage.
        std::string shownCode = testsupport::PdmlShow(cdbFrame, "scsi_sbc.opcode");
        // tshark files the opcode under its block-command field or its primary-command field,
        // depending on the command, so the second is tried when the first is absent.
        if (shownCode.empty())
            shownCode = testsupport::PdmlShow(cdbFrame, "scsi.spc.opcode");
        ASSERT_FALSE(shownCode.empty());
        EXPECT_EQ(code, ShownNumber(shownCode));
        const BYTE length = CRBCProtocolPacket().GetCommandLength(code);
        // A length of 0 would leave the packet below without its CDB.
        ASSERT_NE(0, length);
        ScsiBytes bytes(command.cdb.begin(), command.cdb.begin() + length);
        bytes.insert(bytes.end(), command.data.begin(), command.data.end());
        CByteArray commandBytes;
        ScsiToArray(bytes, commandBytes);
        const CRBCProtocolPacket packet(commandBytes);

        // The id of the first field shows which decoder took the command: ScsiOperationCode for
        // one handed over, RbcOperationCode for one the RBC decoder reads itself.
        if (ScsiValue(packet, ScsiOperationCode) == code && packet.GetFieldId(1) == ScsiOperationCode) {
            // Handed over: the SCSI decoder's name, which is tshark's.
            const std::string ours = packet.GetRequestName().c_str();
            // For these codes both names are pinned, ours and tshark's, so that a change on either
            // side is noticed.
            if (const auto reviewed = kReviewedNames.find(code); reviewed != kReviewedNames.end()) {
                EXPECT_EQ(reviewed->second.first, ours);
                EXPECT_EQ(reviewed->second.second, names.count(code) ? names.at(code) : std::string());
            } else {
                ASSERT_TRUE(names.count(code));
                EXPECT_EQ(Upper(names.at(code)), Upper(ours));
            }
            // The field pairs belong to RBC's own commands. Should one of those be handed over by
            // mistake, it would skip its pairs and the total at the end would fall short.
            continue;
        }
        EXPECT_EQ(code, ScsiValue(packet, RbcOperationCode));
        for (const FieldPair& pair : kFieldPairs) {
            if (pair.opcode != code)
                continue;
            // Without a data stage the frame number is 0, and the index on the next line would
            // fall before the first packet.
            ASSERT_TRUE(!pair.inData || frames[i].data);
            const PdmlPacket& frame = pair.inData ? packets[frames[i].data - 1] : cdbFrame;
            const std::string shown = testsupport::PdmlShow(frame, pair.tsharkField);
            ASSERT_FALSE(shown.empty()) << pair.tsharkField;
            EXPECT_EQ(ShownNumber(shown), ScsiValue(packet, pair.id)) << pair.tsharkField;
            // Counting guards against a loop that compares nothing. The total must come to 20,
            // eight of them from the two START STOP UNIT commands with four pairs each.
            ++pairsChecked;
        }
    }
    // Every pair of every command that has them: READ, READ CAPACITY, two
    // START STOP UNIT, VERIFY, two WRITE.
    EXPECT_EQ(2 + 2 + 2 * 4 + 2 + 2 * 3, pairsChecked);
}

} // namespace
