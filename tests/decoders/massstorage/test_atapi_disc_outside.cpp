// The ATAPI readers of returned disc structures held against tshark: each
// command goes as a bulk-only command wrapper with its data-in stage in a
// usbmon capture, after an INQUIRY answered with peripheral type 05h (a
// CD/DVD device), so that tshark reads them as MMC commands. Every value
// tshark splits out of Read TOC/PMA/ATIP, Read Track Information, Report
// Key and Read DVD Structure must be the value of our field at that place.
#include "AtapiTestSupport.h"

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;
using testsupport::PdmlPacket;
using testsupport::UsbBytes;

// Writes USB mass-storage traffic into a capture file, lets tshark dissect it and compares the
// numbers it shows with the fields of the ATAPI decoder. OutsideCases supplies commands, returned
// data and the pairs of fields to compare; Dissect turns the exchanges into frames and gives back
// two dissected frames for each. The test then decodes command and data joined together and checks
// both ways: each listed value must agree, and a value tshark splits must be listed or excused by
// NotSplitByUs. Without tshark the test is skipped.
constexpr BYTE kBulkIn = 0x81;
// Bit 7 of a USB endpoint address is the direction: 0x81 is endpoint 1 towards the host, 0x02 is
// endpoint 2 towards the device. The configuration descriptor in Dissect announces the same two.
constexpr BYTE kBulkOut = 0x02;
constexpr BYTE kDevice = 4;

// Builds the 31 bytes of a bulk-only command wrapper: signature, tag, data length, direction flag,
// unit number, command length and a 16-byte command area. The command must not be longer than 16
// bytes, as the area holds no more.
UsbBytes CommandWrapper(uint32_t tag, const ScsiBytes& cdb, uint32_t dataLength, bool dataIn)
{
    UsbBytes cbw = {'U', 'S', 'B', 'C'};
    for (int i = 0; i < 4; ++i)
        cbw.push_back(static_cast<uint8_t>(tag >> (8 * i)));
    // Lowest byte first, as USB sends its numbers: a length of 20 becomes 14 00 00 00. The tag
    // above is written the same way, unlike the big-endian numbers inside the command.
    for (int i = 0; i < 4; ++i)
        cbw.push_back(static_cast<uint8_t>(dataLength >> (8 * i)));
    cbw.push_back(dataIn ? 0x80 : 0x00);
    cbw.push_back(0);
    cbw.push_back(static_cast<uint8_t>(cdb.size()));
    // The area has a fixed size, so a 10-byte command is followed by six zeros.
    for (size_t i = 0; i < 16; ++i)
        cbw.push_back(i < cdb.size() ? cdb[i] : 0);
    return cbw;
}

// Builds the 13 bytes of a command status wrapper. The tag must be that of the command it answers.
UsbBytes StatusWrapper(uint32_t tag)
{
    UsbBytes csw = {'U', 'S', 'B', 'S'};
    for (int i = 0; i < 4; ++i)
        csw.push_back(static_cast<uint8_t>(tag >> (8 * i)));
    // Four bytes of residue and the status byte, all zero: the whole data was transferred and the
    // command passed.
    csw.insert(csw.end(), {0, 0, 0, 0, 0});
    return csw;
}

// One command with the data the device returned.
struct Exchange
{
    const char* what;
    ScsiBytes cdb;
    // Its size is also the data length announced in the command wrapper.
    ScsiBytes data;
};

// The frames tshark dissected for each exchange: the command's and the
// data's.
struct Dissected
{
    PdmlPacket command;
    PdmlPacket data;
};

class AtapiDiscOutside : public testing::Test
{
protected:
    // Both a skip and a fatal failure in SetUp keep the test body from running, so Dissect can
    // rely on a program path and a folder.
    void SetUp() override
    {
        m_tshark = testsupport::FindProgram("tshark");
        if (m_tshark.empty())
            GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the ATAPI "
                            "disc readers is skipped";
        ASSERT_TRUE(m_folder.IsOk());
    }

    // Returns one entry per exchange, in their order, or an empty list if the capture cannot be
    // saved or tshark gives another number of packets than were written. The caller's size check
    // turns the empty list into a failure.
    std::vector<Dissected> Dissect(const std::vector<Exchange>& exchanges)
    {
        testsupport::UsbmonPcapWriter writer;
        // Interface class 0x08 with protocol 0x50 is mass storage over bulk-only transport. The
        // descriptors come first so that tshark knows how to read the bulk frames that follow.
        writer.Enumerate(kDevice, testsupport::DeviceDescriptor(0x1D6B, 0x0105),
                         testsupport::ConfigurationDescriptor(
                             1, {{0, 0, 0x08, 0x02, 0x50, {{kBulkIn, 2, 512, 0}, {kBulkOut, 2, 512, 0}}, {}}}));
        uint32_t tag = 1;
        // The spaces leave the text parts of the inquiry data blank; the first five bytes are then
        // set one by one. The last of these counts the bytes after itself: 36 - 5 = 31.
        ScsiBytes inquiry(36, ' ');
        inquiry[0] = 0x05;
        inquiry[1] = 0x80;
        inquiry[2] = 0x02;
        inquiry[3] = 0x02;
        inquiry[4] = 31;
        writer.BulkTransfer(kDevice, kBulkOut, CommandWrapper(tag, {0x12, 0, 0, 0, 36, 0}, 36, true));
        writer.BulkTransfer(kDevice, kBulkIn, inquiry);
        // The tag goes up only after the status, so that command and status of one exchange carry
        // the same number.
        writer.BulkTransfer(kDevice, kBulkIn, StatusWrapper(tag++));
        std::vector<std::pair<int, int>> frames;
        for (const Exchange& e : exchanges) {
            const int command = writer.BulkTransfer(
                kDevice, kBulkOut, CommandWrapper(tag, e.cdb, static_cast<uint32_t>(e.data.size()), true));
            // An IN transfer's data rides in its completion, the frame after.
            const int data = writer.BulkTransfer(kDevice, kBulkIn, UsbBytes(e.data.begin(), e.data.end())) + 1;
            writer.BulkTransfer(kDevice, kBulkIn, StatusWrapper(tag++));
            frames.emplace_back(command, data);
        }
        const std::string pcap = m_folder.Path("atapi-disc.pcap");
        std::vector<Dissected> out;
        if (!writer.Save(pcap))
            return out;
        const std::vector<PdmlPacket> packets = testsupport::DissectPdml(m_tshark, pcap);
        // The frames are found by their position, so a differing count could pair an exchange with
        // another's frame or index past the end.
        if (packets.size() != static_cast<size_t>(writer.Frames()))
            return out;
        // The writer's frame numbers start at 1, the vector's indexes at 0.
        for (const auto& [command, data] : frames)
            out.push_back({packets[command - 1], packets[data - 1]});
        return out;
    }

    std::string m_tshark;
    testsupport::TempFolder m_folder;
};

// One value tshark splits: its field and which occurrence in the frame (the
// command's or the data's), and our field with its occurrence.
struct Compared
{
    const char* tshark;
    bool inData;
    // Counts from 0, while k below defaults to 1 for the first.
    int occurrence;
    WORD id;
    int k = 1;
    // Our value shifted right by this many bits, then its low byte (tshark's
    // key class is the high byte of our 16 reserved bits).
    int shift = -1;
    // Compared only where tshark shows it (the AGID of a key format that
    // has one).
    bool whenShown = false;
};

struct OutsideCase
{
    Exchange exchange;
    std::vector<Compared> compared;
};

// What tshark shows that is not a value of one of our fields: the opcode
// (held in test_atapi_outside.cpp), its notes on formats it cannot read,
// its summaries of a flag byte whose bits are compared one by one, and the
// fields it reads inside the layer descriptor's media-specific data, which
// we show whole as captured.
bool NotSplitByUs(const std::string& name)
{
    static const std::set<std::string> names = {"scsi_mmc.opcode",          "scsi_mmc.unknown_read_toc_format",
                                                "scsi_mmc.unknown_read_dvd_format",
                                                "scsi_mmc.unknown_format_class", "scsi_mmc.data.flags",
                                                "scsi_mmc.track.flags",     "scsi_mmc.disk_application_code"};
    // The last two tests look at the start of the name. rfind with position 0 can match only
    // there, so "scsi_mmc.adip." excuses a whole group and anything outside "scsi_mmc.", such as a
    // USB field, is excused too. "scsi_mmc.agid" passes none of the tests and has to be compared.
    return names.count(name) || name.rfind("scsi_mmc.adip.", 0) == 0 || name.rfind("scsi_mmc.", 0) != 0;
}

// Returns 36 bytes whose length field 0x0022 counts the 34 after it. The two calls choose flag
// bytes that turn each one-bit flag around: 0x14 sets copy and clears damage, 0x27 does the
// reverse, and the third byte changes from 0x01 to 0x02. A flag read from the wrong bit would then
// differ in at least one case.
ScsiBytes TrackInfo(BYTE flags5, BYTE flags6, BYTE flags7)
{
    return {0x00, 0x22, 0x03, 0x01, 0x00, flags5, flags6, flags7, 0x00, 0x00, 0x12, 0x34,
            0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x10,
            0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00};
}

// The top two bits of byte10 are the AGID and the lower six the key format: 0x81 is AGID 2 with
// format 1, 0xC4 is AGID 3 with format 4. The allocation length is 16 throughout, the size of the
// longest answer used. The address byte differs from case to case.
ScsiBytes KeyCommand(BYTE byte10, BYTE lba)
{
    return {0xA4, 0, 0x00, 0x00, 0x00, lba, 0, 0x00, 0x00, 0x10, byte10, 0};
}

std::vector<OutsideCase> OutsideCases()
{
    // The number the command asks for is a track's or a session's, as the
    // address type says.
    auto trackInfo = [](const char* number) {
        // Our decoder has one field, 26705, for the number asked for, whichever of its two names
        // tshark uses, so only that name is a parameter.
        return std::vector<Compared>{
        {"scsi_mmc.rti.address_type", false, 0, 26704},  {number, false, 0, 26705},
        {"scsi_mmc.data_length", true, 0, 26706},        {"scsi_mmc.track", true, 0, 26707},
        {"scsi_mmc.session", true, 0, 26708},            {"scsi_mmc.rti.track_mode", true, 0, 26709},
        {"scsi_mmc.rti.copy", true, 0, 26710},           {"scsi_mmc.rti.damage", true, 0, 26711},
        {"scsi_mmc.rti.data_mode", true, 0, 26712},      {"scsi_mmc.rti.fp", true, 0, 26713},
        {"scsi_mmc.rti.packet", true, 0, 26714},         {"scsi_mmc.rti.blank", true, 0, 26715},
        {"scsi_mmc.rti.rt", true, 0, 26716},             {"scsi_mmc.rti.nwa_v", true, 0, 26717},
        {"scsi_mmc.rti.lra_v", true, 0, 26718},          {"scsi_mmc.track_start_address", true, 0, 26719},
        {"scsi_mmc.next_writable_address", true, 0, 26720}, {"scsi_mmc.free_blocks", true, 0, 26721},
        {"scsi_mmc.fixed_packet_size", true, 0, 26722},  {"scsi_mmc.track_size", true, 0, 26723},
        {"scsi_mmc.last_recorded_address", true, 0, 26724},
        };
    };
    // The key class has no field of its own here. It is the second byte of the second reserved
    // field, and as the first byte is the lowest, shifting the 16 bits right by 8 leaves it.
    const std::vector<Compared> keyCommand = {
        {"scsi_mmc.lba", false, 0, 26573},
        {"scsi_mmc.key_format", false, 0, 26760},
        {"scsi_mmc.key_class", false, 0, AtapiReserved, 2, 8},
        {"scsi_mmc.agid", false, 0, 26616, 1, -1, true},
    };
    auto withKey = [&](std::vector<Compared> more) {
        more.insert(more.begin(), keyCommand.begin(), keyCommand.end());
        return more;
    };
    // tshark shows the format in the data frame as well. The returned data does not contain it, so
    // the last entry compares that value with the field of the command once more.
    const std::vector<Compared> dvdCommand = {
        {"scsi_mmc.read_dvd.address", false, 0, 26613},
        {"scsi_mmc.read_dvd.layer_number", false, 0, 26614},
        {"scsi_mmc.read_dvd.format", false, 0, 26615},
        {"scsi_mmc.read_dvd.agid", false, 0, 26616},
        {"scsi_mmc.read_dvd.format", true, 0, 26615},
    };
    ScsiBytes layer = {0x08, 0x02, 0, 0, 0x25, 0x1A, 0x21, 0x21, 0x00, 0x03, 0x00, 0x00, 0x00, 0x0F, 0xFF, 0xFF,
                       0x00, 0x01, 0x02, 0x03, 0x80};
    // Fills the descriptor up to the 2052 bytes the command allows (0x0804). Its length field
    // 0x0802 is 2050, the bytes after the field itself. The filler 5A lies behind the fields that
    // are compared.
    layer.resize(2052, 0x5A);
    ScsiBytes layer2 = {0x00, 0x13, 0, 0, 0x10, 0x02, 0x5E, 0x34, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02,
                        0x00, 0x00, 0x00, 0x03, 0x00, 0x77, 0x66};
    std::vector<Compared> dvdWithLength = dvdCommand;
    dvdWithLength.push_back({"scsi_mmc.data_length", true, 0, 26617});
    std::vector<Compared> layerFields = dvdCommand;
    const std::vector<Compared> layerData = {
        {"scsi_mmc.data_length", true, 0, 26617},
        {"scsi_mmc.book.version", true, 0, 26618},
        {"scsi_mmc.book.type", true, 0, 26619},
        {"scsi_mmc.disc.rate", true, 0, 26620},
        {"scsi_mmc.disc.size", true, 0, 26621},
        {"scsi_mmc.disc.structure", true, 0, 26622},
        {"scsi_mmc.disk.track_path", true, 0, 26623},
        {"scsi_mmc.disk.num_layers", true, 0, 26624},
        {"scsi_mmc.density.average_track_pitch", true, 0, 26625},
        {"scsi_mmc.density.channel_bit_length", true, 0, 26626},
        {"scsi_mmc.first_physical", true, 0, 26627},
        {"scsi_mmc.last_physical", true, 0, 26628},
        {"scsi_mmc.last_physical_layer0", true, 0, 26629},
    };
    layerFields.insert(layerFields.end(), layerData.begin(), layerData.end());
    // The session information case below takes entries 0 and 1 by index, so the track number has
    // to stay last.
    const std::vector<Compared> tocCommand = {
        {"scsi_mmc.readtoc.time", false, 0, 26663},
        {"scsi_mmc.readtoc.format", false, 0, 26678},
        {"scsi_mmc.track", false, 0, 26679},
    };
    // tshark names the address a time when MSF is asked for.
    auto tocFields = [&](const char* address) {
        std::vector<Compared> fields = tocCommand;
        const std::vector<Compared> tocData = {
        {"scsi_mmc.data_length", true, 0, 26680},       {"scsi_mmc.first_track", true, 0, 26681},
        {"scsi_mmc.readtoc.last_track", true, 0, 26682}, {"scsi_mmc.q.subchannel.control", true, 0, 26683},
        {"scsi_mmc.q.subchannel.adr", true, 0, 26684},  {"scsi_mmc.track", true, 0, 26685},
            {address, true, 0, 26686},
        };
        fields.insert(fields.end(), tocData.begin(), tocData.end());
        return fields;
    };
    // The data has the size of the allocation length in its command, except for the Report Key
    // answers, which may be shorter than their fixed 16. Pairs of cases use opposite bits where a
    // byte is split: the RPC states 0x4D and 0xB2 are complements, with type code 1, 1 vendor
    // reset and 5 user changes against 2, 6 and 2. A wrong boundary inside the byte would change
    // at least one of these numbers.
    return {
        // The first descriptor: tshark reads the others too.
        {{"TOC, two tracks", {0x43, 0x02, 0x00, 0, 0, 0, 0x01, 0x00, 0x14, 0},
          {0x00, 0x12, 0x01, 0x02, 0x00, 0x14, 0x01, 0x00, 0x00, 0x00, 0x00, 0x96, 0x00, 0x14, 0x02, 0x00, 0x00,
           0x00, 0x20, 0x00}},
         tocFields("scsi_mmc.track_start_time")},
        {{"TOC, one data track of ADR 2", {0x43, 0x00, 0x00, 0, 0, 0, 0x05, 0x00, 0x0C, 0},
          {0x00, 0x0A, 0x05, 0x05, 0x00, 0x27, 0x05, 0x00, 0x00, 0x01, 0x02, 0x03}},
         tocFields("scsi_mmc.track_start_address")},
        {{"TOC, session information", {0x43, 0x00, 0x01, 0, 0, 0, 0x00, 0x00, 0x0C, 0},
          {0x00, 0x0A, 0x01, 0x02, 0x00, 0x14, 0x03, 0x00, 0x00, 0x00, 0x40, 0x00}},
         // tshark reads the track number of format 0 only.
         {tocCommand[0], tocCommand[1], {"scsi_mmc.data_length", true, 0, 26680}}},
        {{"track information", {0x52, 0x01, 0, 0, 0, 0x05, 0, 0x00, 0x24, 0}, TrackInfo(0x14, 0xA1, 0x01)},
         trackInfo("scsi_mmc.track")},
        {{"track information, the other bits", {0x52, 0x02, 0, 0, 0x01, 0x00, 0, 0x00, 0x24, 0},
          TrackInfo(0x27, 0x5F, 0x02)},
         trackInfo("scsi_mmc.session")},
        {{"key 0, AGID", KeyCommand(0x80, 0x34), {0x00, 0x06, 0, 0, 0, 0, 0, 0xC0}}, keyCommand},
        {{"key 1, challenge", KeyCommand(0x81, 0x35), {0x00, 0x0E, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0}},
         keyCommand},
        {{"key 2, KEY1", KeyCommand(0x42, 0x36), {0x00, 0x0A, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}}, keyCommand},
        {{"key 4, title key", KeyCommand(0xC4, 0x37), {0x00, 0x0A, 0, 0, 0xF0, 1, 2, 3, 4, 5, 0, 0}}, keyCommand},
        {{"key 5, success flag", KeyCommand(0x05, 0x38), {0x00, 0x06, 0, 0, 0, 0, 0, 0x01}}, keyCommand},
        {{"key 8, RPC state", KeyCommand(0x08, 0x39), {0x00, 0x06, 0x00, 0x00, 0x4D, 0xFE, 0x01, 0x00}},
         withKey({{"scsi_mmc.data_length", true, 0, 26727},
                  {"scsi_mmc.report_key.user_changes", true, 0, 26734},
                  {"scsi_mmc.report_key.vendor_resets", true, 0, 26735},
                  {"scsi_mmc.report_key.type_code", true, 0, 26736},
                  {"scsi_mmc.report_key.region_mask", true, 0, 26737},
                  {"scsi_mmc.report_key.rpc_scheme", true, 0, 26733, 2}})},
        {{"key 8, other RPC state", KeyCommand(0x48, 0x3A), {0x00, 0x06, 0x00, 0x00, 0xB2, 0x7F, 0x00, 0x00}},
         withKey({{"scsi_mmc.data_length", true, 0, 26727},
                  {"scsi_mmc.report_key.user_changes", true, 0, 26734},
                  {"scsi_mmc.report_key.vendor_resets", true, 0, 26735},
                  {"scsi_mmc.report_key.type_code", true, 0, 26736},
                  {"scsi_mmc.report_key.region_mask", true, 0, 26737},
                  {"scsi_mmc.report_key.rpc_scheme", true, 0, 26733, 2}})},
        {{"DVD layer descriptor", {0xAD, 0, 0x12, 0x34, 0x56, 0x78, 0x01, 0x00, 0x08, 0x04, 0x40, 0}, layer},
         layerFields},
        {{"DVD layer descriptor, other bits", {0xAD, 0, 0, 0, 0, 0x10, 0x00, 0x00, 0x00, 0x17, 0xC0, 0}, layer2},
         layerFields},
        {{"DVD copyright", {0xAD, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x08, 0x00, 0}, {0x00, 0x06, 0, 0, 0x01, 0xFE, 0, 0}},
         dvdWithLength},
        {{"DVD structure list", {0xAD, 0, 0, 0, 0, 0, 0, 0xFF, 0x00, 0x0C, 0x00, 0},
          {0x00, 0x0A, 0, 0, 0x05, 0xFF, 0x08, 0x04, 0x0F, 0x40, 0x00, 0x0C}},
         dvdWithLength},
    };
}

TEST_F(AtapiDiscOutside, TsharkSplitsTheValuesOfOurFields)
{
    const std::vector<OutsideCase> cases = OutsideCases();
    std::vector<Exchange> exchanges;
    for (const OutsideCase& c : cases)
        exchanges.push_back(c.exchange);
    const std::vector<Dissected> dissected = Dissect(exchanges);
    // Must come before the loop, which indexes both lists with the same i.
    ASSERT_EQ(cases.size(), dissected.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const OutsideCase& c = cases[i];
        SCOPED_TRACE(c.exchange.what);
        // Shows that the frame belongs to this command before any value is compared. tshark prints
        // the code as 0x and two lower-case digits, which the lambda builds; the buffer holds the
        // two and the ending zero.
        ASSERT_EQ("0x" + [&] {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", c.exchange.cdb[0]);
            return std::string(hex);
        }(), testsupport::PdmlShow(dissected[i].command, "scsi_mmc.opcode"));
        // The decoder takes command and returned data as one run of bytes, while tshark sees them
        // in two frames.
        const CATAPIPacket packet = AtapiDecode(ScsiJoin(c.exchange.cdb, c.exchange.data));
        std::set<std::string> compared;
        for (const Compared& v : c.compared) {
            const PdmlPacket& frame = v.inData ? dissected[i].data : dissected[i].command;
            const auto shown = frame.find(v.tshark);
            // Recorded before the optional case is left, so the name counts as covered whether or
            // not tshark shows it.
            compared.insert(v.tshark);
            if (v.whenShown && shown == frame.end())
                continue;
            ASSERT_TRUE(shown != frame.end() && static_cast<int>(shown->second.size()) > v.occurrence) << v.tshark;
            // Base 0 lets stoull accept both notations tshark uses, 0x with hexadecimal digits and
            // plain decimal.
            const ULONGLONG theirs = std::stoull(shown->second[v.occurrence].show, nullptr, 0);
            ULONGLONG ours = FieldOf(packet, v.id, v.k).value;
            if (v.shift >= 0)
                ours = (ours >> v.shift) & 0xFF;
            EXPECT_EQ(theirs, ours) << v.tshark << " against " << v.id << " #" << v.k;
            // An id of 0 stands for a field that was not found. Without this check a missing field
            // could pass if its value happened to equal tshark's.
            EXPECT_NE(0, FieldOf(packet, v.id, v.k).id) << v.id;
        }
        // Every value tshark splits is one we compared.
        for (const PdmlPacket* frame : {&dissected[i].command, &dissected[i].data})
            for (const auto& [name, values] : *frame) {
                // The reverse direction: a value that tshark shows and no entry covers fails here,
                // so a new name in its output needs either an entry in the case or a place in
                // NotSplitByUs.
                if (!NotSplitByUs(name)) {
                    EXPECT_TRUE(compared.count(name)) << "tshark splits " << name << " = " << values.front().show;
                }
            }
    }
}

} // namespace
