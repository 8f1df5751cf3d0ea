// The ATAPI recording, playback and control commands held against tshark:
// each command goes with its data phase over the bulk-only transport in a
// usbmon capture, after an INQUIRY answered with peripheral type 05h, so
// that tshark reads them as MMC commands. Every value tshark splits out of
// a command block or its data must be ours. Without tshark the check is
// skipped.
#include "AtapiPacketChecks.h"
#include "AtapiPacking.h"
#include "ScsiTestSupport.h"

#include "decoders/massstorage/AtapiRecordingReaders.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;
using testsupport::PdmlPacket;
using testsupport::UsbBytes;

// Builds a capture from the byte strings in Exchanges(), has tshark dissect it, and parses the
// same bytes as CATAPIPacket objects. Pairs() then links each compared tshark field to the bits of
// our fields that should give the same number: Shown() turns tshark's text into that number and
// Ours() assembles it from our packet. Exchanges, frame numbers and parsed packets are joined only
// by their position in three parallel vectors. In the capture the order matters too: enumeration,
// then the INQUIRY, then the commands, so that tshark already knows the device when the first
// command block arrives.
constexpr BYTE kAtapiRecordingOutsideBulkIn = 0x81;
// Bit 7 of an endpoint address is the direction: set in 0x81 for device to host, clear here for
// host to device.
constexpr BYTE kAtapiRecordingOutsideBulkOut = 0x02;
constexpr BYTE kAtapiRecordingOutsideDevice = 5;

// One command and its data phase. Empty data means that the command has no data phase and is
// followed directly by its status.
struct AtapiRecordingOutsideExchange
{
    ScsiBytes cdb;
    ScsiBytes data;
    // Sets the direction flag of the wrapper, picks the endpoint for the data and decides which of
    // the transfer's frames is taken as the data frame.
    bool dataIn;
};

// Builds the 31-byte command block wrapper of the bulk-only transport: signature, tag, data
// length, flags, unit, block length and a 16-byte block. The tag must come back in the status
// wrapper of the same command.
UsbBytes CommandWrapper(uint32_t tag, const AtapiRecordingOutsideExchange& e)
{
    // The length announced is that of the data really sent, not the allocation length in the
    // command block: GET CONFIGURATION allows 20 bytes, but its wrapper says 16.
    const auto length = static_cast<uint32_t>(e.data.size());
    UsbBytes cbw = {'U', 'S', 'B', 'C'};
    // Tag and length go least significant byte first, unlike the numbers inside the command block:
    // tag 1 becomes 01 00 00 00.
    for (int i = 0; i < 4; ++i)
        cbw.push_back(static_cast<uint8_t>(tag >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        cbw.push_back(static_cast<uint8_t>(length >> (8 * i)));
    cbw.push_back(e.dataIn ? 0x80 : 0x00);
    cbw.push_back(0);
    // The real block length, 6, 10 or 12 here, tells the reader where the command ends and the
    // padding below begins.
    cbw.push_back(static_cast<uint8_t>(e.cdb.size()));
    // The block area is 16 bytes whatever the command, so a 10-byte command is followed by six
    // zeros; a shorter area would break the fixed wrapper size.
    for (size_t i = 0; i < 16; ++i)
        cbw.push_back(i < e.cdb.size() ? e.cdb[i] : 0);
    return cbw;
}

// Builds the 13-byte status wrapper that closes an exchange. It must carry the tag given to
// CommandWrapper() for the same command.
UsbBytes AtapiRecordingOutsideStatusWrapper(uint32_t tag)
{
    UsbBytes csw = {'U', 'S', 'B', 'S'};
    for (int i = 0; i < 4; ++i)
        csw.push_back(static_cast<uint8_t>(tag >> (8 * i)));
    // Four bytes of residue and one of status: zero residue says that all the announced data
    // moved, zero status that the command passed.
    csw.insert(csw.end(), {0, 0, 0, 0, 0});
    return csw;
}

// Takes ints so that the tables can list plain literals without narrowing errors. Only the low
// eight bits are kept, so a value above 0xFF would be cut without notice.
ScsiBytes Bytes(std::initializer_list<int> values)
{
    ScsiBytes out;
    for (int v : values)
        out.push_back(static_cast<BYTE>(v));
    return out;
}

// The exchanges of the capture: command blocks and data with every field
// set, multi-byte numbers most significant byte first, control bytes with
// vendor-specific bits.
std::vector<AtapiRecordingOutsideExchange> Exchanges()
{
    // The position in this list is the exchange number used in Pairs(), so a new entry belongs at
    // the end; one put in the middle would shift the pairs after it onto the wrong command.
    return {
        // 0: READ CAPACITY and its data.
        {Bytes({0x25, 0x00, 0x00, 0x12, 0x34, 0x56, 0x00, 0x00, 0x01, 0x40}),
         Bytes({0x00, 0x05, 0x43, 0x21, 0x00, 0x00, 0x08, 0x00}), true},
        // 1: WRITE(10) with FUA, DPO, FUA_NV, WRPROTECT 5 and group 5.
        {Bytes({0x2A, 0xBA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x00, 0x20, 0x80}), {}, false},
        // 2: SYNCHRONIZE CACHE, IMMED and RELADR.
        {Bytes({0x35, 0x03, 0x00, 0x0A, 0x0B, 0x0C, 0x00, 0x01, 0x02, 0xC0}), {}, false},
        // 3: CLOSE TRACK/SESSION: IMMED, close function 2 (session), track 7.
        {Bytes({0x5B, 0x01, 0x02, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x40}), {}, false},
        // 4: RESERVE TRACK.
        {Bytes({0x53, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x80}), {}, false},
        // 5: READ DISC INFORMATION and 34 bytes of it.
        {Bytes({0x51, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x22, 0x40}),
         Bytes({0x00, 0x20, 0x1E, 0x01, 0x02, 0x03, 0x04, 0xF7, 0x20, 0x01, 0x05, 0x06,
                0xCA, 0xFE, 0xF0, 0x0D, 0x00, 0x01, 0x3A, 0x20, 0x00, 0x47, 0x3B, 0x12,
                0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x00, 0x00}),
         true},
        // 6: GET CONFIGURATION and a header with one feature.
        {Bytes({0x46, 0x02, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x14, 0x80}),
         Bytes({0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x12, 0x00, 0x1F, 0x07, 0x04, 0x03, 0x00, 0x00, 0x00}),
         true},
        // 7: GET EVENT STATUS NOTIFICATION, polled, media class, and its data.
        {Bytes({0x4A, 0x01, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08, 0xC0}),
         Bytes({0x00, 0x06, 0x04, 0x5E, 0x02, 0x02, 0x00, 0x00}), true},
        // 8: GET PERFORMANCE: Except 0, Write, Tolerance 3; one descriptor.
        {Bytes({0xAC, 0x1C, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x40}),
         Bytes({0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x8C,
                0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00}),
         true},
        // 9: SET STREAMING and its performance descriptor (WRC 3).
        {Bytes({0xB6, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x80}),
         Bytes({0x1D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00,
                0x00, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x07, 0xD0}),
         false},
    };
}

// Where tshark's value stands in ours: bits [from, from + bits) of the
// occurrence of our field, moved to bit to of the number tshark shows.
struct Part
{
    WORD id;
    // Counted from 1 over the command block and data together, as both are parsed as one packet.
    // The address returned by READ CAPACITY is therefore occurrence 2 of AtapiBlockAddress, after
    // the one in the command.
    int occurrence;
    DWORD from;
    // 64 or more takes all that is left of the field above bit from, with no mask.
    DWORD bits;
    DWORD to;
};

// One value tshark splits: in the command's frame or its data frame.
struct Pair
{
    // Index into Exchanges(), and so also into the frames and our packets.
    size_t exchange;
    bool inData;
    const char* tsharkField;
    // The parts are ORed together, so their target bits must not overlap.
    std::vector<Part> parts;
};

// The usual case, where our field and tshark's hold the same number: no shift, no mask.
Part Whole(WORD id, int occurrence = 1)
{
    return {id, occurrence, 0, 64, 0};
}

// Some bits that tshark names are reserved fields in our split. They are reached by occurrence: in
// WRITE(10), byte 0xBA and the group byte give FUA_NV, WRPROTECT and the group number as reserved
// fields 1, 2 and 3.
const WORD kAtapiRecordingOutsideR = AtapiReserved;

const std::vector<Pair>& Pairs()
{
    // Parts join values that we split. The session count has low byte 0x02 and high byte 0x01
    // moved up by 8, giving 0x0102. For GET PERFORMANCE, Except 0, Write 1 at bit 2 and Tolerance
    // 3 at bit 3 give 0x1C. The feature descriptors are read with their first byte lowest, so the
    // feature code needs its two bytes swapped: 00 1F becomes 0x001F, and the byte 0x07 after it,
    // from bit 16, yields current 1, persistent 1 and version 1. In SET STREAMING the type is the
    // eighth byte of a reserved run, hence bit 56.
    static const std::vector<Pair> pairs = {
        {0, false, "scsi.cdb.control", {Whole(AtapiControlByte)}},
        {0, true, "scsi_sbc.returned_lba", {Whole(AtapiBlockAddress, 2)}},
        {0, true, "scsi_sbc.blocksize", {Whole(AtapiBlockLength)}},

        {1, false, "scsi_sbc.rdwr10.lba", {Whole(AtapiBlockAddress)}},
        {1, false, "scsi_sbc.rdwr10.xferlen", {Whole(AtapiTransferLength)}},
        {1, false, "scsi_sbc.dpo", {Whole(AtapiDpo)}},
        {1, false, "scsi_sbc.fua", {Whole(AtapiFua)}},
        {1, false, "scsi_sbc.fua_nv", {{kAtapiRecordingOutsideR, 1, 0, 1, 0}}},
        {1, false, "scsi_sbc.wrprotect", {{kAtapiRecordingOutsideR, 2, 0, 3, 0}}},
        {1, false, "scsi_sbc.group", {{kAtapiRecordingOutsideR, 3, 0, 5, 0}}},
        {1, false, "scsi.cdb.control", {Whole(AtapiControlByte)}},

        {2, false, "scsi_mmc.lba", {Whole(AtapiBlockAddress)}},
        {2, false, "scsi_mmc.num_blocks", {Whole(AtapiNumberOfBlocks)}},
        {2, false, "scsi_mmc.synccache.immed", {Whole(AtapiImmed)}},
        {2, false, "scsi_mmc.synccache.reladr", {Whole(AtapiRelAdr)}},
        {2, false, "scsi.cdb.control", {Whole(AtapiControlByte)}},

        {3, false, "scsi_mmc.closetrack.immed", {Whole(AtapiImmed)}},
        {3, false, "scsi_mmc.closetrack.func", {{AtapiTrack, 1, 0, 1, 0}, {AtapiSession, 1, 0, 1, 1}, {kAtapiRecordingOutsideR, 2, 0, 1, 2}}},
        {3, false, "scsi_mmc.track", {Whole(AtapiTrackNumber)}},
        {3, false, "scsi.cdb.control", {Whole(AtapiControlByte)}},

        {4, false, "scsi_mmc.reservation_size", {Whole(AtapiReservationSize)}},
        {4, false, "scsi.cdb.control", {Whole(AtapiControlByte)}},

        {5, false, "scsi.cdb.alloclen16", {Whole(AtapiAllocationLength)}},
        {5, false, "scsi.cdb.control", {Whole(AtapiControlByte)}},
        {5, true, "scsi_mmc.data_length", {Whole(AtapiDiscInfoLength)}},
        {5, true, "scsi_mmc.disc_info.disk_status", {Whole(AtapiDiscStatus)}},
        {5, true, "scsi_mmc.disc_info.state_of_last_session", {Whole(AtapiLastSessionState)}},
        {5, true, "scsi_mmc.disc_info.erasable", {Whole(AtapiErasable)}},
        {5, true, "scsi_mmc.first_track", {Whole(AtapiFirstTrack)}},
        {5, true, "scsi_mmc.disc_info.number_of_sessions", {Whole(AtapiSessionsLsb), {AtapiSessionsMsb, 1, 0, 8, 8}}},
        {5, true, "scsi_mmc.disc_info.first_track_in_last_session",
         {Whole(AtapiFirstTrackLastSessionLsb), {AtapiFirstTrackLastSessionMsb, 1, 0, 8, 8}}},
        {5, true, "scsi_mmc.disc_info.last_track_in_last_session",
         {Whole(AtapiLastTrackLastSessionLsb), {AtapiLastTrackLastSessionMsb, 1, 0, 8, 8}}},
        {5, true, "scsi_mmc.disc_info.bgfs", {{AtapiDiscReserved, 2, 0, 2, 0}}},
        {5, true, "scsi_mmc.disc_info.dbit", {{AtapiDiscReserved, 2, 2, 1, 0}}},
        {5, true, "scsi_mmc.disc_info.dac_v", {{AtapiDiscReserved, 2, 4, 1, 0}}},
        {5, true, "scsi_mmc.disc_info.uru", {Whole(AtapiUru)}},
        {5, true, "scsi_mmc.disc_info.dbc_v", {Whole(AtapiDbcV)}},
        {5, true, "scsi_mmc.disc_info.did_v", {Whole(AtapiDidV)}},
        {5, true, "scsi_mmc.disc_info.disc_type", {Whole(AtapiDiscType)}},
        {5, true, "scsi_mmc.disc_info.disc_identification", {Whole(AtapiDiscId)}},
        {5, true, "scsi_mmc.disc_info.last_session_lead_in_start_address", {Whole(AtapiLeadInStart)}},
        {5, true, "scsi_mmc.disc_info.last_possible_lead_out_start_address", {Whole(AtapiLeadOutStart)}},
        {5, true, "scsi_mmc.disc_info.disc_bar_code", {Whole(AtapiDiscBarCode)}},

        {6, false, "scsi_mmc.getconf.rt", {Whole(AtapiRt)}},
        {6, false, "scsi_mmc.getconf.starting_feature", {Whole(AtapiStartingFeature)}},
        {6, false, "scsi.cdb.alloclen16", {Whole(AtapiAllocationLength)}},
        {6, false, "scsi.cdb.control", {Whole(AtapiControlByte)}},
        {6, true, "scsi_mmc.data_length", {Whole(AtapiFeatureDataLength)}},
        {6, true, "scsi_mmc.getconf.current_profile", {Whole(AtapiCurrentProfile)}},
        // The feature descriptor inside "Feature Descriptor(s)", as captured.
        {6, true, "scsi_mmc.feature", {{AtapiFeatureDescriptors, 1, 0, 8, 8}, {AtapiFeatureDescriptors, 1, 8, 8, 0}}},
        {6, true, "scsi_mmc.feature.version", {{AtapiFeatureDescriptors, 1, 18, 4, 0}}},
        {6, true, "scsi_mmc.feature.persistent", {{AtapiFeatureDescriptors, 1, 17, 1, 0}}},
        {6, true, "scsi_mmc.feature.current", {{AtapiFeatureDescriptors, 1, 16, 1, 0}}},
        {6, true, "scsi_mmc.feature.additional_length", {{AtapiFeatureDescriptors, 1, 24, 8, 0}}},

        {7, false, "scsi_mmc.gesn.polled", {Whole(AtapiImmed)}},
        {7, false, "scsi_mmc.notification.flags", {Whole(AtapiNotificationClassRequest)}},
        {7, false, "scsi.cdb.alloclen16", {Whole(AtapiAllocationLength)}},
        {7, false, "scsi.cdb.control", {Whole(AtapiControlByte)}},

        {8, false, "scsi_mmc.getperformance.data_type",
         {Whole(AtapiExcept), {AtapiWrite, 1, 0, 1, 2}, {AtapiTolerance, 1, 0, 2, 3}}},
        {8, false, "scsi_mmc.getperformance.starting_lba", {Whole(AtapiStartingLba)}},
        {8, false, "scsi_mmc.getperformance.max_num_descriptors", {Whole(AtapiMaximumDescriptors)}},
        {8, false, "scsi_mmc.getperformance.type", {Whole(kAtapiRecordingOutsideR, 3)}},
        {8, false, "scsi.cdb.control", {Whole(AtapiControlByte)}},

        {9, false, "scsi_mmc.setstreaming.param_len", {Whole(AtapiParameterListLength)}},
        {9, false, "scsi_mmc.setstreaming.type", {{kAtapiRecordingOutsideR, 1, 56, 8, 0}}},
        {9, false, "scsi.cdb.control", {Whole(AtapiControlByte)}},
        {9, true, "scsi_mmc.setstreaming.ra", {Whole(AtapiStreamingRa)}},
        {9, true, "scsi_mmc.setstreaming.exact", {Whole(AtapiStreamingExact)}},
        {9, true, "scsi_mmc.setstreaming.rdd", {Whole(AtapiStreamingRdd)}},
        {9, true, "scsi_mmc.setstreaming.wrc", {{AtapiListReserved, 1, 0, 2, 0}}},
        {9, true, "scsi_mmc.setstreaming.start_lbs", {Whole(AtapiStreamingStartLba)}},
        {9, true, "scsi_mmc.setstreaming.end_lba", {Whole(AtapiStreamingEndLba)}},
        {9, true, "scsi_mmc.setstreaming.read_size", {Whole(AtapiStreamingReadSize)}},
        {9, true, "scsi_mmc.setstreaming.read_time", {Whole(AtapiStreamingReadTime)}},
        {9, true, "scsi_mmc.setstreaming.write_size", {Whole(AtapiStreamingWriteSize)}},
        {9, true, "scsi_mmc.setstreaming.write_time", {Whole(AtapiStreamingWriteTime)}},
    };
    return pairs;
}

// A number as tshark shows it: decimal or 0x hexadecimal.
ULONGLONG Shown(const std::string& show)
{
    // The base is chosen by prefix instead of being left to stoull, which would read a decimal
    // number with a leading zero as octal. Text that doesn't start with a number makes stoull
    // throw.
    return std::stoull(show, nullptr, show.rfind("0x", 0) == 0 ? 16 : 10);
}

// Puts together the number tshark should show by shifting, masking and placing each part. For
// CLOSE TRACK/SESSION with function 2, the track bit gives 0, the session bit 1 moves to bit 1 and
// the reserved bit gives 0, so the result is 2.
ULONGLONG Ours(const CProtocolPacket& packet, const std::vector<Part>& parts)
{
    ULONGLONG value = 0;
    for (const Part& p : parts) {
        const ULONGLONG field = ScsiValue(packet, p.id, p.occurrence) >> p.from;
        // Shifting a 64-bit one by 64 is undefined in C++, so whole fields bypass the mask. A
        // 3-bit part is masked with 7.
        value |= (p.bits >= 64 ? field : field & ((ULONGLONG{1} << p.bits) - 1)) << p.to;
    }
    return value;
}

class AtapiRecordingOutside : public testing::Test
{
protected:
    // A skip or a fatal failure here keeps the test body from running, so the body can rely on
    // having both a tshark path and a usable folder.
    void SetUp() override
    {
        m_tshark = testsupport::FindProgram("tshark");
        if (m_tshark.empty())
            GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the ATAPI "
                            "recording and control commands is skipped";
        ASSERT_TRUE(m_folder.IsOk());
    }

    std::string m_tshark;
    // Holds the capture file that the test writes and tshark reads.
    testsupport::TempFolder m_folder;
};

TEST_F(AtapiRecordingOutside, TsharkSplitsTheBlocksAndTheirDataAsWeDo)
{
    const std::vector<AtapiRecordingOutsideExchange> exchanges = Exchanges();
    testsupport::UsbmonPcapWriter writer;
    // The descriptors announce a mass storage interface (class 08h) with the bulk-only protocol
    // (50h) and the two bulk endpoints used below; from these tshark can tell how to read the
    // transfers.
    writer.Enumerate(kAtapiRecordingOutsideDevice, testsupport::DeviceDescriptor(0x1D6B, 0x0106),
                     testsupport::ConfigurationDescriptor(
                         1, {{0, 0, 0x08, 0x02, 0x50, {{kAtapiRecordingOutsideBulkIn, 2, 512, 0}, {kAtapiRecordingOutsideBulkOut, 2, 512, 0}}, {}}}));
    // A command and its status share one tag; the increment in the status call moves on to the
    // next exchange.
    uint32_t tag = 1;
    // INQUIRY first: peripheral type 05h.
    ScsiBytes inquiry(36, ' ');
    inquiry[0] = 0x05;
    inquiry[1] = 0x80;
    inquiry[2] = 0x02;
    inquiry[3] = 0x02;
    // Additional length counts the bytes after this one: 36 - 5 = 31.
    inquiry[4] = 31;
    writer.BulkTransfer(kAtapiRecordingOutsideDevice, kAtapiRecordingOutsideBulkOut, CommandWrapper(tag, {{0x12, 0, 0, 0, 36, 0}, inquiry, true}));
    writer.BulkTransfer(kAtapiRecordingOutsideDevice, kAtapiRecordingOutsideBulkIn, inquiry);
    writer.BulkTransfer(kAtapiRecordingOutsideDevice, kAtapiRecordingOutsideBulkIn, AtapiRecordingOutsideStatusWrapper(tag++));
    struct Frames
    {
        int command;
        // Zero can serve as the marker because frame numbers start at 1.
        int data;  // 0: no data phase
    };
    std::vector<Frames> frames;
    for (const AtapiRecordingOutsideExchange& e : exchanges) {
        // Keeps the number of the frame that carries the command wrapper; the data frame stays 0
        // until a data phase is written.
        Frames f{writer.BulkTransfer(kAtapiRecordingOutsideDevice, kAtapiRecordingOutsideBulkOut, CommandWrapper(tag, e)), 0};
        // Data to the device travels in the frame that submits the transfer, data from the device
        // in the completion one frame later, hence the added 1. Commands without data get no
        // transfer at all.
        if (!e.data.empty())
            f.data = writer.BulkTransfer(kAtapiRecordingOutsideDevice, e.dataIn ? kAtapiRecordingOutsideBulkIn : kAtapiRecordingOutsideBulkOut, e.data) + (e.dataIn ? 1 : 0);
        // The status comes from the device whatever the direction of the data, so it uses the IN
        // endpoint even after SET STREAMING.
        writer.BulkTransfer(kAtapiRecordingOutsideDevice, kAtapiRecordingOutsideBulkIn, AtapiRecordingOutsideStatusWrapper(tag++));
        frames.push_back(f);
    }
    const std::string pcap = m_folder.Path("atapi-recording.pcap");
    ASSERT_TRUE(writer.Save(pcap));
    const std::vector<PdmlPacket> packets = testsupport::DissectPdml(m_tshark, pcap);
    // The frame numbers kept above are used as indexes into packets, so a differing count has to
    // end the test before any lookup.
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size());

    // Filled in the order of the exchanges, so that a pair's exchange number finds its packet.
    std::vector<CATAPIPacket> ours;
    for (size_t i = 0; i < exchanges.size(); ++i) {
        const AtapiRecordingOutsideExchange& e = exchanges[i];
        const BYTE code = e.cdb[0];
        SCOPED_TRACE(testing::Message() << "opcode 0x" << std::hex << int(code));
        // The length we derive from the opcode alone must match the block as written: 10 bytes for
        // opcodes such as 0x25, 12 for 0xAC and 0xB6.
        EXPECT_EQ(CATAPISpec::GetCommandLength(code), e.cdb.size());
        EXPECT_EQ(code, Shown(testsupport::PdmlShow(packets[frames[i].command - 1], "scsi_mmc.opcode")));
        CByteArray bytes;
        // Our parser gets command block and data as one run of bytes, without the transport
        // wrappers that tshark sees.
        ScsiToArray(ScsiJoin(e.cdb, e.data), bytes);
        ours.emplace_back(bytes);
        // Checks our packet against its own bytes, apart from tshark. This also covers the GET
        // PERFORMANCE data, for which Pairs() has no entry.
        const std::string fault = AtapiPacketFault(ours.back(), CAdvAnlzData(bytes));
        EXPECT_TRUE(fault.empty()) << fault;
    }
    for (const Pair& pair : Pairs()) {
        SCOPED_TRACE(testing::Message() << "exchange " << pair.exchange << ", " << pair.tsharkField);
        const Frames& f = frames[pair.exchange];
        // A pair that asks for data of an exchange without a data phase would otherwise index
        // packets at -1.
        ASSERT_NE(0, pair.inData ? f.data : f.command);
        const PdmlPacket& frame = packets[(pair.inData ? f.data : f.command) - 1];
        const std::string shown = testsupport::PdmlShow(frame, pair.tsharkField);
        // A field that tshark doesn't show ends the test here, with exchange and field named by
        // the trace, before Shown() would throw on the empty text.
        ASSERT_FALSE(shown.empty());
        // Not fatal, so one run reports all the values that differ.
        EXPECT_EQ(Shown(shown), Ours(ours[pair.exchange], pair.parts));
    }
}

} // namespace
