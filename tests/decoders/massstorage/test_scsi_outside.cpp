// Outside check of the SCSI decoder. Each command goes over the bulk-only
// transport of a mass-storage interface (08h, 06h, 50h) in a usbmon capture
// that tshark reads: the command block wrapper, the data stage, the status
// wrapper; an INQUIRY answer of peripheral type 0 comes first, so that
// tshark takes the device for a direct-access one. For every command,
// tshark's opcode and its name for it (tshark -G values, case aside) must
// be ours, the CDB fields tshark splits must hold our values, and so must
// the standard inquiry data, the fixed sense data, the LUN list, the
// persistent reservation keys and descriptors and the copy operating
// parameters. Names that differ beyond case are a reviewed list here.
// Without tshark the check is skipped.
#include "ScsiTestSupport.h"

#include "common/AdvAnlzTools.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;
using testsupport::PdmlPacket;
using testsupport::UsbBytes;

// Writes a capture of bulk-only transactions, has tshark dissect it, and compares each field shown
// with the field our decoder reads from the same CDB and data. Commands supplies the transactions,
// CommandWrapper and StatusWrapper frame them, and the main test keeps the frame numbers so that
// it can find the matching dissection later. ShownNumber and FieldText bring both sides to a
// common form. The first test walks kFieldPairs for every command and at the end demands that each
// pair was used exactly once; the second repeats the comparison for a reservation descriptor.
constexpr BYTE kBulkIn = 0x81;
// Bit 7 of an endpoint address gives the direction: clear for data to the device, set in kBulkIn.
// Both must match the endpoints in the configuration descriptor written to the capture.
constexpr BYTE kBulkOut = 0x02;
constexpr BYTE kDevice = 3;

// One transaction as it is written to the capture and, without its wrappers, decoded by us.
struct Command
{
    // At most 16 bytes, the room in the wrapper, and at least the decoder's command length for its
    // code, since the test cuts it to that length.
    ScsiBytes cdb;
    // Empty means that no data stage is written, whatever allocation length the CDB asks for.
    ScsiBytes data;
    // Sets the direction bit of the wrapper and chooses the endpoint of the data stage; it also
    // decides which frame of the transfer carries the data.
    bool dataIn;
};

// Builds the 31-byte command block wrapper: signature, tag, data length, flags, LUN, CDB length
// and a 16-byte command block.
UsbBytes CommandWrapper(uint32_t tag, const Command& command)
{
    // The size of the data really sent, not the allocation length in the CDB, so the wrapper
    // agrees with the data stage that follows.
    const auto length = static_cast<uint32_t>(command.data.size());
    UsbBytes cbw = {'U', 'S', 'B', 'C'};
    // USB numbers are little-endian, unlike those inside the CDB: tag 1 becomes 01 00 00 00.
    for (int i = 0; i < 4; ++i)
        cbw.push_back(static_cast<uint8_t>(tag >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        cbw.push_back(static_cast<uint8_t>(length >> (8 * i)));
    cbw.push_back(command.dataIn ? 0x80 : 0x00);
    cbw.push_back(0);
    // The real CDB length goes here because the block after it always takes 16 bytes.
    cbw.push_back(static_cast<uint8_t>(command.cdb.size()));
    // Pads with zeros: a 6-byte CDB is followed by ten of them.
    for (size_t i = 0; i < 16; ++i)
        cbw.push_back(i < command.cdb.size() ? command.cdb[i] : 0);
    return cbw;
}

// Builds the 13-byte status wrapper. The tag must be that of the command it answers, since the tag
// pairs the two.
UsbBytes StatusWrapper(uint32_t tag)
{
    UsbBytes csw = {'U', 'S', 'B', 'S'};
    for (int i = 0; i < 4; ++i)
        csw.push_back(static_cast<uint8_t>(tag >> (8 * i)));
    // Four bytes of residue and one of status, all 0: everything was transferred and the command
    // passed.
    csw.insert(csw.end(), {0, 0, 0, 0, 0});
    return csw;
}

// A number as tshark shows it: decimal, 0x hexadecimal, or bytes
// "01:02:03" most significant first.
ULONGLONG ShownNumber(const std::string& show)
{
    // Bytes are shown most significant first, so each one shifts the earlier ones up: "01:02:03"
    // becomes 0x010203. The result holds eight bytes at most, enough for the 64-bit keys compared
    // here.
    if (show.find(':') != std::string::npos) {
        ULONGLONG value = 0;
        std::stringstream bytes(show);
        std::string byte;
        while (std::getline(bytes, byte, ':'))
            value = value << 8 | std::stoull(byte, nullptr, 16);
        return value;
    }
    // The base is chosen by hand because automatic detection would take a decimal number with a
    // leading zero for octal. Text without a number throws, so callers first check that tshark
    // showed the field.
    return std::stoull(show, nullptr, show.rfind("0x", 0) == 0 ? 16 : 10);
}

std::string Upper(std::string text)
{
    // The cast to unsigned char is required: toupper is undefined for a negative char.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The text a field of whole bytes holds, first byte first (text fields are
// read big-endian, so their bytes are reversed back).
std::string FieldText(const CProtocolPacket& packet, WORD id)
{
    // Field numbers start at 1, and the first field with the id is the one used.
    for (BYTE n = 1; n <= packet.GetNumberOfFields(); ++n) {
        if (packet.GetFieldId(n) != id)
            continue;
        CAdvAnlzData value;
        packet.GetFieldData(n, value);
        const CAdvAnlzData wire = CAdvAnlzTools().RevertByteOrder(value);
        std::string text;
        // Advances a byte at a time, so the field must be a whole number of bytes, as the inquiry
        // texts are.
        for (DWORD bit = 0; bit < wire.GetLength(); bit += 8)
            text += static_cast<char>(wire.GetBits(bit, 8).Cast64Bits());
        return text;
    }
    // A packet without the field gives an empty text, which then fails the comparison with
    // tshark's.
    return {};
}

// A field tshark shows and ours: in the command's frame (the CDB) or its
// data frame, the k-th occurrence of each.
struct FieldPair
{
    // Selects the command the pair belongs to; a pair is looked up only in frames of that opcode.
    BYTE opcode;
    // False looks in the frame of the command wrapper, true in the frame that carries the data
    // stage. Our side needs no such split, as one packet holds both.
    bool inData;
    const char* tsharkField;
    WORD id;
    // Counted from 1 on both sides, so tshark and our decoder must list repeated fields in the
    // same order; the two reservation keys rely on this.
    int occurrence = 1;
};

// Each row must be met exactly once, because the main test compares its count of checks with the
// size of this table. A row whose opcode has no command, or a data row whose command has no data
// stage, makes that total fall short; a second command with the same opcode makes it too large.
const FieldPair kFieldPairs[] = {
    // CDB fields.
    {0x03, false, "scsi.cdb.alloclen", ScsiAllocationLength},
    {0x03, false, "scsi.cdb.control", ScsiControl},
    {0x12, false, "scsi.cdb.alloclen16", ScsiAllocationLength},
    {0x15, false, "scsi.cdb.paramlen", ScsiParameterListLength},
    {0x1A, false, "scsi.mode.pc", ScsiPC},
    {0x1A, false, "scsi.mode.spc.pagecode", ScsiPageCode},
    {0x1A, false, "scsi.cdb.alloclen", ScsiAllocationLength},
    {0x1D, false, "scsi.spc.senddiag.code", ScsiSelfTestCode},
    {0x1D, false, "scsi.spc.senddiag.pf", ScsiPF},
    {0x1D, false, "scsi.spc.senddiag.st", ScsiSelfTest},
    {0x1D, false, "scsi.spc.senddiag.devoff", ScsiDevOffL},
    {0x1D, false, "scsi.spc.senddiag.unitoff", ScsiUnitOffL},
    {0x1D, false, "scsi.cdb.paramlen16", ScsiParameterListLength},
    {0x1E, false, "scsi.prevent_allow.prevent", ScsiPrevent},
    {0x3B, false, "scsi.spc.wb.mode", ScsiMode},
    {0x3B, false, "scsi.spc.sb.bufid", ScsiBufferId},
    {0x3B, false, "scsi.spc.wb.bufoff", ScsiBufferOffset},
    {0x3B, false, "scsi.cdb.paramlen24", ScsiAllocationLength},
    {0x4C, false, "scsi.log.pcr", ScsiPCR},
    {0x4C, false, "scsi.log.sp", ScsiSP},
    {0x4C, false, "scsi.cdb.paramlen16", ScsiParameterListLength},
    {0x4D, false, "scsi.log.sp", ScsiSP},
    {0x4D, false, "scsi.log.ppc", ScsiPPC},
    {0x4D, false, "scsi.log.pc", ScsiPC},
    {0x4D, false, "scsi.log.pagecode", ScsiPageCode},
    {0x4D, false, "scsi.cdb.alloclen16", ScsiAllocationLength},
    {0x55, false, "scsi.cdb.paramlen16", ScsiParameterListLength},
    {0x5A, false, "scsi.mode.pc", ScsiPC},
    {0x5A, false, "scsi.mode.spc.pagecode", ScsiPageCode},
    {0x5A, false, "scsi.cdb.alloclen16", ScsiAllocationLength},
    {0x5E, false, "scsi.persresvin.svcaction", ScsiServiceAction},
    {0x5E, false, "scsi.cdb.alloclen16", ScsiAllocationLength},
    {0x5F, false, "scsi.persresvout.svcaction", ScsiServiceAction},
    {0x5F, false, "scsi.persresv.scope", ScsiScope},
    {0x5F, false, "scsi.cdb.paramlen16", ScsiParameterListLength},
    {0x83, false, "scsi.extcopy.param_list_len", ScsiParameterListLength},
    {0x84, false, "scsi.recv_copy.service_action", ScsiServiceAction},
    {0x84, false, "scsi.cdb.alloclen32", ScsiAllocationLength},
    {0xA0, false, "scsi.cdb.alloclen32", ScsiAllocationLength},
    {0xA3, false, "scsi.mpi.service_action", ScsiServiceAction},
    // The standard inquiry data.
    {0x12, true, "scsi.inquiry.qualifier", ScsiPeripheralQualifier},
    {0x12, true, "scsi.inquiry.removable", ScsiRMB},
    {0x12, true, "scsi.inquiry.version", ScsiVersion},
    {0x12, true, "scsi.inquiry.rdf", ScsiResponseDataFormat},
    {0x12, true, "scsi.inquiry.hisup", ScsiHiSup},
    {0x12, true, "scsi.inquiry.normaca", ScsiNormACA},
    {0x12, true, "scsi.inquiry.aerc", ScsiAERC},
    {0x12, true, "scsi.inquiry.add_len", ScsiInquiryAdditionalLength},
    {0x12, true, "scsi.inquiry.sccs", ScsiSCCS},
    {0x12, true, "scsi.inquiry.bque", ScsiBQUE},
    {0x12, true, "scsi.inquiry.encserv", ScsiEncServ},
    {0x12, true, "scsi.inquiry.multip", ScsiMultiP},
    {0x12, true, "scsi.inquiry.mchngr", ScsiMChngr},
    {0x12, true, "scsi.inquiry.reladr", ScsiRelAdr},
    {0x12, true, "scsi.inquiry.linked", ScsiLinked},
    {0x12, true, "scsi.inquiry.cmdque", ScsiCmdQue},
    // Fixed sense data.
    {0x03, true, "scsi.sns.errtype", ScsiResponseCode},
    {0x03, true, "scsi.sns.filemark", ScsiFileMark},
    {0x03, true, "scsi.sns.eom", ScsiEOM},
    {0x03, true, "scsi.sns.ili", ScsiILI},
    {0x03, true, "scsi.sns.key", ScsiSenseKey},
    {0x03, true, "scsi.sns.info", ScsiInformation},
    {0x03, true, "scsi.sns.addlen", ScsiAdditionalSenseLength},
    {0x03, true, "scsi.sns.command_specific_information", ScsiCommandSpecificInformation},
    {0x03, true, "scsi.sns.asc", ScsiAdditionalSenseCode},
    {0x03, true, "scsi.sns.ascq", ScsiAdditionalSenseCodeQualifier},
    {0x03, true, "scsi.sns.fru", ScsiFieldReplaceableUnitCode},
    {0x03, true, "scsi.sns.sksv", ScsiSKSV},
    // REPORT LUNS.
    {0xA0, true, "scsi.reportluns.lun_list_length", ScsiLunsListLength},
    // PERSISTENT RESERVE IN: READ KEYS (two keys) and READ RESERVATION.
    {0x5E, true, "scsi.persresvin.generation_number", ScsiGeneration},
    {0x5E, true, "scsi.persresvin.additional_length", ScsiAdditionalLength},
    {0x5E, true, "scsi.spc.resv.key", ScsiReservationKey, 1},
    {0x5E, true, "scsi.spc.resv.key", ScsiReservationKey, 2},
    // PERSISTENT RESERVE OUT's parameter list.
    {0x5F, true, "scsi.persresv.reskey", ScsiReservationKey},
    {0x5F, true, "scsi.persresv.sareskey", ScsiServiceActionReservationKey},
    {0x5F, true, "scsi.persresv.control.aptpl", ScsiAPTPL},
    // RECEIVE COPY RESULTS: operating parameters.
    {0x84, true, "scsi.recv_copy.avail_data", ScsiAvailableData},
    {0x84, true, "scsi.recv_copy.max_cscd_desc_count", ScsiMaxTargetDescriptorCount},
    {0x84, true, "scsi.recv_copy.max_seg_desc_count", ScsiMaxSegmentDescriptorCount},
    {0x84, true, "scsi.recv_copy.max_desc_list_len", ScsiMaxDescriptorListLength},
    {0x84, true, "scsi.recv_copy.max_seg_len", ScsiMaxSegmentLength},
    {0x84, true, "scsi.recv_copy.max_inline_data_len", ScsiMaxInlineDataLength},
    {0x84, true, "scsi.recv_copy.max_held_data_limit", ScsiMaxHeldDataLimit},
    {0x84, true, "scsi.recv_copy.max_stream_dev_trans_size", ScsiMaxStreamDeviceTransferSize},
    {0x84, true, "scsi.recv_copy.max_con_copies", ScsiMaxConcurrentCopies},
    {0x84, true, "scsi.recv_copy.data_seg_gran", ScsiDataSegmentGranularity},
    {0x84, true, "scsi.recv_copy.inline_data_gran", ScsiInlineDataGranularity},
    {0x84, true, "scsi.recv_copy.held_data_gran", ScsiHeldDataGranularity},
    {0x84, true, "scsi.recv_copy.implemented_desc_list_len", ScsiImplementedDescriptorTypeCodes},
};

// Our names that differ from tshark's beyond case, reviewed one by one.
const std::map<BYTE, std::pair<const char*, const char*>> kReviewedNames = {
    {0x1C, {"DIAGNOSTIC RESULT", "Receive Diagnostics Results"}},
    {0x1E, {"PREVENT ALLOW MEDIUM REMOVAL", "Prevent/Allow Medium Removal"}},
    {0x5A, {"MODE SNSE(10)", "Mode Sense(10)"}},
    {0x84, {"RECEIVE COPY RESULTS", "Receive Copy"}},
    {0xA3, {"REPORT DEVICE IDENTIFIER", "Mgmt Protocol In"}},
};
// Checked by opcode only: tshark's READ(6) and WRITE(6) of a direct-access
// device, and a code it does not decode.
const std::set<BYTE> kOpcodeOnly = {0x08, 0x0A, 0xA4};

// Returns the transactions in capture order. The values aim at fields that differ from their
// neighbours, so that a shifted read does not pass unnoticed.
std::vector<Command> Commands()
{
    // Filled with spaces, the padding of the inquiry texts; the header bytes are then set one by
    // one.
    ScsiBytes inquiry(36, ' ');
    inquiry[0] = 0x00;
    inquiry[1] = 0x80;
    inquiry[2] = 0x04;
    // 0x12 sets two fields at once: response data format 2 in the low bits and HiSup in bit 4.
    inquiry[3] = 0x12;
    // The additional length counts from byte 5: 36 - 5 = 31.
    inquiry[4] = 31;
    inquiry[5] = 0x80;
    // 0x58 is 0101 1000: EncServ, MultiP and MChngr set, BQue clear, so set and clear flags are
    // both compared within one byte.
    inquiry[6] = 0x58;
    // 0x8A is 1000 1010, which sets RelAdr, Linked and CmdQue.
    inquiry[7] = 0x8A;
    // Exactly 8 + 16 + 4 = 28 characters, so the copy to byte 8 ends at the last of the 36 bytes.
    const std::string text = "ACME    WIDGET DISK     1.0b";
    std::copy(text.begin(), text.end(), inquiry.begin() + 8);

    ScsiBytes parameters(48, 0);
    parameters[3] = 44;
    // Gives each byte from 8 on a value of its own, three times its offset: bytes 8 and 9 hold
    // 0x18 and 0x1B. The largest product, 43 * 3 = 129, still fits a byte.
    for (int i = 8; i < 44; ++i)
        parameters[i] = static_cast<BYTE>(i * 3);
    // Has to follow the loop, which also writes this byte; it is the length of the descriptor type
    // list and makes both sides read four codes.
    parameters[43] = 4;
    parameters.insert(parameters.end(), {0x02, 0x03, 0xE0, 0xE1});
    // Taken from the final size, so it must come after the insert: 52 - 4 = 48 bytes behind the
    // count itself.
    parameters[3] = static_cast<BYTE>(parameters.size() - 4);

    // Each opcode occurs once, as the count of checked pairs requires. The INQUIRY stays first
    // because its answer settles the device type tshark assumes for the later commands. A command
    // with empty data is compared by its CDB alone. In the sense data 0xE5 sets file mark, EOM and
    // ILI above sense key 5.
    return {
        {{0x12, 0, 0, 0, 36, 0}, inquiry, true},
        {{0x00, 0, 0, 0, 0, 0}, {}, false},
        {{0x03, 0, 0, 0, 18, 0},
         {0x70, 0, 0xE5, 0x01, 0x02, 0x03, 0x04, 0x0A, 0x05, 0x06, 0x07, 0x08, 0x24, 0x01, 0x3C, 0x80, 0x12, 0x34},
         true},
        {{0x08, 0, 0, 0, 1, 0}, {}, true},
        {{0x0A, 0, 0, 0, 0, 0}, {}, false},
        {{0x15, 0x11, 0, 0, 0x0C, 0}, {}, false},
        {{0x16, 0, 0, 0, 0, 0}, {}, false},
        {{0x17, 0, 0, 0, 0, 0}, {}, false},
        {{0x1A, 0x08, 0x7F, 0, 0xC0, 0}, {}, true},
        {{0x1C, 0x01, 0x80, 0x00, 0x20, 0x00}, {}, true},
        {{0x1D, 0x15, 0, 0x00, 0x08, 0}, {}, false},
        {{0x1E, 0, 0, 0, 0x01, 0}, {}, false},
        {{0x3B, 0x02, 0x07, 0x00, 0x01, 0x20, 0x00, 0x00, 0x10, 0x00}, {}, false},
        {{0x3C, 0x00, 0x05, 0, 0x01, 0x02, 0, 0, 4, 0}, {0, 1, 2, 3}, true},
        {{0x4C, 0x02, 0x40, 0, 0, 0, 0, 0, 0x10, 0}, {}, false},
        {{0x4D, 0x01, 0x4D, 0, 0, 0x12, 0x34, 0x01, 0x00, 0}, {}, true},
        {{0x55, 0x11, 0, 0, 0, 0, 0, 0, 0x0C, 0}, {}, false},
        {{0x56, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}, {}, false},
        {{0x57, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}, {}, false},
        {{0x5A, 0x08, 0x3F, 0, 0, 0, 0, 0x00, 0xFF, 0}, {}, true},
        {{0x5E, 0x00, 0, 0, 0, 0, 0, 0x00, 0x20, 0},
         {0, 0, 0, 5, 0, 0, 0, 16, 1, 2, 3, 4, 5, 6, 7, 8, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18},
         true},
        {{0x5F, 0x01, 0x03, 0, 0, 0, 0, 0, 0x18, 0},
         {0, 0, 0, 0, 0, 0, 0, 0xAB, 0, 0, 0, 0, 0, 0, 0xCD, 0xEF, 0, 0, 0, 0, 1, 0, 0, 0},
         false},
        {{0x83, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0}, {}, false},
        {{0x84, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 52, 0, 0}, parameters, true},
        {{0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0, 0},
         {0, 0, 0, 16, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x40, 0x22, 0, 0, 0, 0, 0, 0},
         true},
        {{0xA3, 0x05, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0}, {}, true},
        {{0xA4, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, false},
    };
}

class ScsiOutside : public testing::Test
{
protected:
    // Runs before each test; a skip or a fatal failure here keeps the test body from running, so
    // the bodies can rely on the program path and the folder.
    void SetUp() override
    {
        m_tshark = testsupport::FindProgram("tshark");
        // Skipping also leaves SetUp at once, so the folder is checked only when tshark is there.
        if (m_tshark.empty())
            GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the SCSI "
                            "decoder is skipped";
        ASSERT_TRUE(m_folder.IsOk());
    }

    std::string m_tshark;
    testsupport::TempFolder m_folder;
};

TEST_F(ScsiOutside, TsharkReadsTheCommandsAndTheirDataAsWeDo)
{
    const std::vector<Command> commands = Commands();
    testsupport::UsbmonPcapWriter writer;
    // The descriptors declare the mass-storage interface and its two endpoints; from them tshark
    // learns to read the later bulk frames as SCSI. They therefore have to be written before any
    // command.
    writer.Enumerate(kDevice, testsupport::DeviceDescriptor(0x1D6B, 0x0104),
                     testsupport::ConfigurationDescriptor(
                         1, {{0, 0, 0x08, 0x06, 0x50, {{kBulkIn, 2, 512, 0}, {kBulkOut, 2, 512, 0}}, {}}}));
    struct Frames
    {
        // Frame number of the command wrapper, counted from 1, so the dissected packet is at this
        // number less 1.
        int command;
        int data;  // 0: no data stage
    };
    std::vector<Frames> frames;
    // Every transaction gets its own tag, so tshark can join command, data and status.
    uint32_t tag = 1;
    for (const Command& command : commands) {
        // BulkTransfer returns the number of the transfer's first frame, the submission. Data
        // going out lie in that frame.
        Frames f{writer.BulkTransfer(kDevice, kBulkOut, CommandWrapper(tag, command)), 0};
        // Data coming in lie in the completion, one frame after the submission, hence the 1 added
        // for them. Without it the data pairs would be looked up in a frame that carries none.
        if (!command.data.empty())
            f.data = writer.BulkTransfer(kDevice, command.dataIn ? kBulkIn : kBulkOut, command.data) +
                     (command.dataIn ? 1 : 0);
        // The tag moves on only after the status wrapper has used it, so both wrappers of a
        // command carry the same one.
        writer.BulkTransfer(kDevice, kBulkIn, StatusWrapper(tag++));
        frames.push_back(f);
    }
    const std::string pcap = m_folder.Path("scsi.pcap");
    ASSERT_TRUE(writer.Save(pcap));
    const std::vector<PdmlPacket> packets = testsupport::DissectPdml(m_tshark, pcap);
    // Frame numbers serve as indexes from here on, so there must be exactly one dissected packet
    // per frame written.
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size());
    // Maps each opcode to tshark's name for it; an empty map would leave nothing to compare with,
    // so the test stops.
    const std::map<int, std::string> names = ScsiOpcodeNames(m_tshark);
    ASSERT_FALSE(names.empty());

    int pairsChecked = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        const Command& command = commands[i];
        const BYTE code = command.cdb[0];
        // Adds the opcode to every failure message of this round, since the checks below are
        // shared by all commands.
        SCOPED_TRACE(testing::Message() << "opcode 0x" << std::hex << int(code));
        const PdmlPacket& cdbFrame = packets[frames[i].command - 1];
        // The opcode tshark reads: the SBC table's for a direct-access
        // device, the SPC table's for a code that table lacks.
        std::string shownCode = testsupport::PdmlShow(cdbFrame, "scsi_sbc.opcode");
        // The fallback runs only when the first field is absent, so a code known to both tables is
        // read from the direct-access one.
        if (shownCode.empty())
            shownCode = testsupport::PdmlShow(cdbFrame, "scsi.spc.opcode");
        // Has to stop the test, because ShownNumber throws on an empty text.
        ASSERT_FALSE(shownCode.empty());
        EXPECT_EQ(code, ShownNumber(shownCode));

        // Our packet: the CDB cut to its length, then the data stage.
        ScsiBytes bytes(command.cdb.begin(), command.cdb.begin() + CSCSIProtocolSpec::GetCommandLength(code));
        // Puts the data directly behind the CDB, without wrapper or padding, which is the form the
        // decoder expects.
        bytes.insert(bytes.end(), command.data.begin(), command.data.end());
        const CSCSIProtocolPacket packet = ScsiDecode(bytes);
        EXPECT_EQ(code, ScsiValue(packet, ScsiOperationCode));

        const std::string ours = packet.GetRequestName().c_str();
        // Names are settled in one of three ways. A reviewed code checks both spellings, so a
        // change on either side shows; a code in kOpcodeOnly gets no name check; for the others
        // the two names must agree apart from case.
        if (const auto reviewed = kReviewedNames.find(code); reviewed != kReviewedNames.end()) {
            EXPECT_EQ(reviewed->second.first, ours);
            // Looks before reading, since at() throws for a missing code; an absent name becomes
            // an empty text and fails the comparison.
            EXPECT_EQ(reviewed->second.second, names.count(code) ? names.at(code) : std::string());
        } else if (!kOpcodeOnly.count(code)) {
            ASSERT_TRUE(names.count(code));
            EXPECT_EQ(Upper(names.at(code)), Upper(ours));
        }

        for (const FieldPair& pair : kFieldPairs) {
            // Passes over pairs of other opcodes, and data pairs of a command without a data
            // stage, which has no frame to look in.
            if (pair.opcode != code || (pair.inData && !frames[i].data))
                continue;
            const PdmlPacket& frame = pair.inData ? packets[frames[i].data - 1] : cdbFrame;
            const auto it = frame.find(pair.tsharkField);
            // Confirms that tshark shows the field often enough before the occurrence is used as
            // an index; it is counted from 1, the list from 0.
            ASSERT_TRUE(it != frame.end() && static_cast<int>(it->second.size()) >= pair.occurrence)
                << pair.tsharkField;
            // READ KEYS and READ RESERVATION both answer 5Eh: the keys
            // belong to the first, whose data the capture carries.
            EXPECT_EQ(ShownNumber(it->second[pair.occurrence - 1].show), ScsiValue(packet, pair.id, pair.occurrence))
                << pair.tsharkField;
            // Counts pairs that were really compared, so that one passed over in silence is
            // noticed at the end.
            ++pairsChecked;
        }

        // The checks by opcode from here on use the data frame without testing for one, so
        // Commands must keep data for 0x12, 0x03, 0xA0 and 0x84.
        if (code == 0x12) {
            const PdmlPacket& data = packets[frames[i].data - 1];
            // FieldText puts the bytes back in reading order and keeps the padding, so the spaces
            // at the end count in the comparison.
            EXPECT_EQ(testsupport::PdmlShow(data, "scsi.inquiry.vendor_id"), FieldText(packet, ScsiVendorIdentification));
            EXPECT_EQ(testsupport::PdmlShow(data, "scsi.inquiry.product_id"), FieldText(packet, ScsiProductIdentification));
            EXPECT_EQ(testsupport::PdmlShow(data, "scsi.inquiry.product_rev"), FieldText(packet, ScsiProductVersionLevel));
            // The device type: the data frame's own line (the CBW frames
            // carry the type tshark assumes for the command set).
            const auto types = data.find("scsi.inquiry.devtype");
            ASSERT_TRUE(types != data.end());
            EXPECT_EQ(ShownNumber(types->second.front().show), ScsiValue(packet, ScsiPeripheralDeviceType));
        }
        if (code == 0x03) {
            // The sense-key-specific field around SKSV: 23 bits.
            const std::string sks = testsupport::PdmlShow(packets[frames[i].data - 1], "scsi.sns.sks_info");
            ASSERT_FALSE(sks.empty());
            // Our decoder gives the 7 bits below SKSV and the two bytes after them as separate
            // fields; shifted by 16 and joined they form the 23 bits. The bytes 80 12 34 give 0
            // and 0x1234, so 0x001234.
            EXPECT_EQ(ShownNumber(sks),
                      ScsiValue(packet, ScsiSenseKeySpecific, 1) << 16 | ScsiValue(packet, ScsiSenseKeySpecific, 2));
        }
        if (code == 0xA0) {
            // tshark shows each LUN's simple address (the first two bytes);
            // our LUN fields keep the eight bytes in wire order.
            const auto luns = packets[frames[i].data - 1].find("scsi.lun");
            ASSERT_TRUE(luns != packets[frames[i].data - 1].end());
            // The frame's first LUN is the wrapper's; the list's come last.
            ASSERT_GE(luns->second.size(), 2u);
            // Index of the first of the last two entries, which belong to the list.
            const size_t first = luns->second.size() - 2;
            for (int k = 1; k <= 2; ++k) {
                const ULONGLONG lun = ScsiValue(packet, ScsiLun, k);
                // The low byte of our value is the first on the wire: 40 22 reads 0x2240. Masking
                // off its top two bits leaves 0, and the second byte gives 0x22, so the LUN is 34.
                EXPECT_EQ(ShownNumber(luns->second[first + k - 1].show), (lun & 0x3F) << 8 | (lun >> 8 & 0xFF)) << k;
            }
        }
        if (code == 0x84) {
            const auto types = packets[frames[i].data - 1].find("scsi.cscd_desc_type_code");
            ASSERT_TRUE(types != packets[frames[i].data - 1].end());
            // The list is one field with the first code in the lowest byte, so code k is found by
            // shifting right by 8 * k.
            const ULONGLONG list = ScsiValue(packet, ScsiListOfImplementedDescriptorTypeCodes);
            // Four codes, the list length set in Commands; the loop below indexes exactly that
            // many.
            ASSERT_EQ(4u, types->second.size());
            for (size_t k = 0; k < 4; ++k)
                EXPECT_EQ(ShownNumber(types->second[k].show), list >> (8 * k) & 0xFF) << k;
        }
    }
    // Proves that the table and the commands fit together: a pair that no command reached would
    // otherwise pass unseen.
    EXPECT_EQ(static_cast<int>(std::size(kFieldPairs)), pairsChecked);
}

// READ RESERVATION's descriptor, field by field, as tshark reads it.
TEST_F(ScsiOutside, TsharkReadsAReservationDescriptorAsWeDo)
{
    // A test of its own because the main one allows a single 0x5E command, and that one reads
    // keys. The byte 0x35 holds scope 3 above type 5, so swapped halves would show.
    const Command command{{0x5E, 0x01, 0, 0, 0, 0, 0, 0x00, 0x20, 0},
                          {0, 0, 0, 9, 0, 0, 0, 16, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0x01, 0x02, 0x03,
                           0x04, 0, 0x35, 0, 0},
                          true};
    testsupport::UsbmonPcapWriter writer;
    writer.Enumerate(kDevice, testsupport::DeviceDescriptor(0x1D6B, 0x0104),
                     testsupport::ConfigurationDescriptor(
                         1, {{0, 0, 0x08, 0x06, 0x50, {{kBulkIn, 2, 512, 0}, {kBulkOut, 2, 512, 0}}, {}}}));
    writer.BulkTransfer(kDevice, kBulkOut, CommandWrapper(1, command));
    // As in the main test, the data of an IN transfer are in the frame after the returned one.
    const int data = writer.BulkTransfer(kDevice, kBulkIn, command.data) + 1;
    writer.BulkTransfer(kDevice, kBulkIn, StatusWrapper(1));
    const std::string pcap = m_folder.Path("reservation.pcap");
    ASSERT_TRUE(writer.Save(pcap));
    const std::vector<PdmlPacket> packets = testsupport::DissectPdml(m_tshark, pcap);
    // Only the data frame is needed, so it is enough that the dissection reaches it.
    ASSERT_GE(packets.size(), static_cast<size_t>(data));
    const PdmlPacket& frame = packets[data - 1];

    // The CDB is exactly the ten bytes of its command, so it needs no cutting before the data are
    // joined on.
    const CSCSIProtocolPacket packet = ScsiDecode(ScsiJoin(command.cdb, command.data));
    const std::pair<const char*, WORD> pairs[] = {
        {"scsi.persresvin.generation_number", ScsiGeneration},
        {"scsi.persresvin.additional_length", ScsiAdditionalLength},
        {"scsi.spc.resv.key", ScsiReservationKey},
        {"scsi.spc.resv.scopeaddr", ScsiServiceScopeSpecificAddress},
        {"scsi.persresv.scope", ScsiScope},
        {"scsi.persresv.type", ScsiType},
    };
    for (const auto& [field, id] : pairs) {
        const std::string shown = testsupport::PdmlShow(frame, field);
        // Stops at a field tshark does not show, naming it, before its text is turned into a
        // number.
        ASSERT_FALSE(shown.empty()) << field;
        EXPECT_EQ(ShownNumber(shown), ScsiValue(packet, id)) << field;
    }
}

} // namespace
