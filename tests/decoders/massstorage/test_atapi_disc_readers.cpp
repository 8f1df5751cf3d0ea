// The ATAPI commands that return the disc's structures: Read Format
// Capacities, Read Sub-channel, Read TOC/PMA/ATIP, Read Track Information,
// Report Key, Load/Unload Medium and Read DVD Structure, each with its
// command block and the data the device returned.
#include "AtapiTestSupport.h"

#include "decoders/massstorage/AtapiProtocolSpec.h"

#include <gtest/gtest.h>

#include <linux/cdrom.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

// One field expected: its id, which occurrence of the id, bits and value;
// bits kNone: there is no such field.
constexpr DWORD kNone = ~DWORD{0};

// Occurrences count from 1 over the whole packet, request fields first: in Report Key the id 26616
// is #1 in the command block and #2 in the returned data. The row order inside a case has no
// effect, since each row is looked up by id and occurrence.
struct Expect
{
    WORD id;
    int k;
    // The bits the field really got, not the width its layout gives it. A 32-bit address cut after
    // three bytes is expected with 24. Zero bits means the field exists but the data ended before
    // it, which is a different result from kNone.
    DWORD bits;
    // Only 64 bits fit here, so a longer field is compared by the low 64 bits of its number. Where
    // the first byte is the lowest, those are the first eight bytes; where the last byte is the
    // lowest, the last eight.
    ULONGLONG value;
};

// One decoding with everything expected of it. The field counts are those of the layout chosen, so
// they stay the same when the bytes stop early; only the bits of the single fields shrink.
struct DiscCase
{
    const char* what;
    // The command block with the returned data directly behind it, as one run of bytes. A block
    // cut short therefore has no data after it, or the data would be read as the rest of the
    // block.
    ScsiBytes bytes;
    int request;
    int response;
    // 1 when a response layout was chosen, even if the device sent nothing; 0 for commands and
    // formats that have none. With 0 the name below is not compared, so those cases leave it
    // empty.
    int flag;
    const char* responseName;  // checked when the flag is set
    std::vector<Expect> fields;
    // Last and defaulted, so a case with data can leave it out. Cases without data set it to prove
    // that the layout's fields were still created.
    bool responseEmpty = false;  // every response field got no bits
};

// Decodes one case and compares counts, flag, name and chosen fields. The checks are all EXPECT,
// so one wrong value does not hide the others in the same case or the cases after it.
void Check(const DiscCase& c)
{
    // The cases share these lines, so a failure's line number alone would not tell which one
    // broke; the trace adds the case's text to the message.
    SCOPED_TRACE(c.what);
    const CATAPIPacket packet = AtapiDecode(c.bytes);
    EXPECT_EQ(c.request, packet.GetNumberOfRequestFields());
    EXPECT_EQ(c.response, packet.GetNumberOfResponseFields());
    EXPECT_EQ(c.flag, packet.GetHasResponse());
    // Ties the two counts to the total, which the loop at the end relies on when it takes the
    // response fields to be those numbered after the request's.
    EXPECT_EQ(c.request + c.response, packet.GetNumberOfFields());
    if (c.flag) {
        EXPECT_EQ(std::string(c.responseName), std::string(packet.GetResponseName().c_str()));
    }
    for (const Expect& e : c.fields) {
        // A missing field is expected to come back as all zeros, including the id. A field that is
        // there without bits keeps its id, so the two cannot be mistaken for each other.
        const FieldSeen expected = e.bits == kNone ? FieldSeen{0, 0, 0} : FieldSeen{e.id, e.bits, e.value};
        EXPECT_EQ(expected, FieldOf(packet, e.id, e.k)) << "id " << e.id << " #" << e.k;
    }
    if (c.responseEmpty) {
        // Field numbers start at 1 and the request comes first, so with 7 request and 25 response
        // fields this visits 8 to 32. The counter is an int and is narrowed only for the call; a
        // total above 255 would no longer fit the BYTE.
        for (int n = c.request + 1; n <= packet.GetNumberOfFields(); ++n)
            EXPECT_EQ(0, packet.GetFieldLength(static_cast<BYTE>(n))) << "field " << n;
    }
}

// The size is the total wanted, not the number of bytes to add: five bytes filled to 28 gain 23. A
// size below the head's own would cut the head. The head is taken by value, so the caller's bytes
// stay unchanged.
ScsiBytes Filled(ScsiBytes head, size_t size, BYTE fill)
{
    head.resize(size, fill);
    return head;
}

// --- Read Track Information ----------------------------------------------------------------

const ScsiBytes kTrackInfoCommand = {0x52, 0x01, 0, 0, 0, 0x05, 0, 0x00, 0x24, 0};
// Track 3 of session 1: track mode 4 with copy set, data mode 1 with
// packet and RT set, NWA valid, then the addresses and sizes.
const ScsiBytes kTrackInfoData = {0x00, 0x22, 0x03, 0x01, 0x00, 0x14, 0xA1, 0x01, 0x00, 0x00, 0x12, 0x34,
                                  0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x10,
                                  0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00};

// The block asks for 24h, or 36, bytes, which is what the sample holds; its own length of 22h
// leaves out the two length bytes. Flags are read from the low bits up: A1h gives data mode 1 from
// the low four, then 0, 1, 0, 1 for the ids 26713 to 26716.
TEST(AtapiTrackInformation, ReadsTheBlockAndTheTrack)
{
    // The first case has a whole block and no data, the last a block of three bytes. Both must
    // still give 7 and 25 fields. In the last one the address 26705 gets the single byte left, 8
    // of its 32 bits, and the allocation length 26533 gets none.
    const DiscCase cases[] = {
        {"no data", kTrackInfoCommand, 7, 25, 1, "Track_Information",
         {{26704, 1, 2, 1}, {26705, 1, 32, 5}, {26533, 1, 16, 0x24}, {26505, 1, 8, 0}},
         true},
        {"a track", ScsiJoin(kTrackInfoCommand, kTrackInfoData), 7, 25, 1, "Track_Information",
         {{26706, 1, 16, 0x22},      {26707, 1, 8, 3},           {26708, 1, 8, 1},      {26709, 1, 4, 4},
          {26710, 1, 1, 1},          {26711, 1, 1, 0},           {26712, 1, 4, 1},      {26713, 1, 1, 0},
          {26714, 1, 1, 1},          {26715, 1, 1, 0},           {26716, 1, 1, 1},      {26717, 1, 1, 1},
          {26718, 1, 1, 0},          {26719, 1, 32, 0x1234},     {26720, 1, 32, 0x10000}, {26721, 1, 32, 0x20},
          {26722, 1, 32, 0x10},      {26723, 1, 32, 0x20000},    {26724, 1, 32, 0x1200}, {26725, 1, 8, 0},
          {26726, 1, 8, 0}}},
        // Cut inside the block: the fields behind are there, empty.
        {"cut inside the block", {0x52, 0x01, 0x00}, 7, 25, 1, "Track_Information",
         {{26704, 1, 2, 1}, {26705, 1, 8, 0}, {26533, 1, 0, 0}}, true},
    };
    for (const DiscCase& c : cases)
        Check(c);
}

// The kernel's own layout of the block reads the same values.
TEST(AtapiTrackInformation, AgreesWithTheKernelsTrackInformation)
{
    track_information info;
    // ASSERT and not EXPECT: it leaves the test at once, because the copy below would read past
    // the end of the sample if the kernel's structure were larger.
    ASSERT_LE(sizeof(info), kTrackInfoData.size());
    // Copied rather than cast, so neither the alignment of the byte buffer nor the aliasing rules
    // matter when the members are read.
    std::memcpy(&info, kTrackInfoData.data(), sizeof(info));
    const CATAPIPacket packet = AtapiDecode(ScsiJoin(kTrackInfoCommand, kTrackInfoData));
    // Numbers of several bytes arrive with the highest byte first and go through be16toh or
    // be32toh. Single bytes and bit fields have no byte order to turn and are taken as they are.
    const struct
    {
        WORD id;
        ULONGLONG kernel;
    } rows[] = {
        {26706, be16toh(info.track_information_length)},
        {26707, info.track_lsb},
        {26708, info.session_lsb},
        {26709, info.track_mode},
        {26710, info.copy},
        {26711, info.damage},
        {26712, info.data_mode},
        {26713, info.fp},
        {26714, info.packet},
        {26715, info.blank},
        {26716, info.rt},
        {26717, info.nwa_v},
        {26718, info.lra_v},
        {26719, be32toh(info.track_start)},
        {26720, be32toh(info.next_writable)},
        {26721, be32toh(info.free_blocks)},
        {26722, be32toh(info.fixed_packet_size)},
        {26723, be32toh(info.track_size)},
        {26724, be32toh(info.last_rec_address)},
    };
    // Compares values only. The bit lengths are checked by the test above, so a field of the wrong
    // width but the right value would show up there and not here.
    for (const auto& row : rows)
        EXPECT_EQ(row.kernel, FieldOf(packet, row.id).value) << row.id;
}

// --- Read TOC/PMA/ATIP ----------------------------------------------------------------------------

ScsiBytes TocCommand(BYTE format)
{
    // MSF set, track 1, allocation length 01 00.
    return {0x43, 0x02, format, 0, 0, 0, 0x01, 0x01, 0x00, 0};
}

// The format in byte 2 of the block picks the layout, and with it the response's count and name.
// Occurrences run on from the request, so AtapiReserved #4 in the PMA case is the first reserved
// field of the response: 24 bits, over the header's last two bytes and the descriptor's first.
TEST(AtapiReadToc, ReadsTheFormatAskedFor)
{
    // Two track descriptors: ADR 1, control 4, tracks 1 and 2.
    const ScsiBytes twoTracks = {0x00, 0x12, 0x01, 0x02, 0x00, 0x14, 0x01, 0x00, 0x00, 0x00, 0x00, 0x96,
                                 0x00, 0x14, 0x02, 0x00, 0x00, 0x00, 0x20, 0x00};
    const ScsiBytes session = {0x00, 0x0A, 0x01, 0x02, 0x00, 0x14, 0x03, 0x00, 0x00, 0x00, 0x40, 0x00};
    // Four header bytes and one descriptor of eleven. The length 0Dh is 13: the two header bytes
    // behind it and the eleven.
    const ScsiBytes fullToc = {0x00, 0x0D, 0x01, 0x01, 0x01, 0x14, 0x00, 0xA0,
                               0x00, 0x00, 0x00, 0x00, 0x01, 0x20, 0x00};
    const ScsiBytes pma = {0x00, 0x0D, 0x00, 0x00, 0x00, 0x14, 0x00, 0x05, 0x01, 0x02, 0x03, 0x00, 0x04, 0x05, 0x06};
    // The length 1Ah is 26, the 28 bytes less the two of the length itself. The data field takes
    // the 24 bytes behind the header, 192 bits. A5h differs from the fill so that the value shows
    // which end comes first: it is the lowest byte.
    const ScsiBytes atip = Filled({0x00, 0x1A, 0x00, 0x00, 0xA5}, 28, 0x11);
    // CD-TEXT is sized by the length the device sent: 6 gives 48 bits though eight bytes follow, 0
    // still gives one byte, and 256 with two bytes left gives 16 bits. In the format 0 case two
    // descriptors arrive but 26685 has no second occurrence.
    const DiscCase cases[] = {
        {"format 0 with two descriptors: the first is shown", ScsiJoin(TocCommand(0), twoTracks), 9, 9, 1,
         "TOSTrackDes",
         {{26663, 1, 1, 1},   {26678, 1, 4, 0},    {26679, 1, 8, 1},  {26533, 1, 16, 256}, {26680, 1, 16, 0x12},
          {26681, 1, 8, 1},   {26682, 1, 8, 2},    {26683, 1, 4, 4},  {26684, 1, 4, 1},    {26685, 1, 8, 1},
          {26686, 1, 32, 150}, {26685, 2, kNone, 0}}},
        {"format 1, session information", ScsiJoin(TocCommand(1), session), 9, 9, 1, "LogicalBlockAddress",
         {{26687, 1, 8, 3}, {26688, 1, 32, 0x4000}, {26686, 1, kNone, 0}}},
        {"format 2, full TOC", ScsiJoin(TocCommand(2), fullToc), 9, 15, 1, "Toc_Format_FullToc",
         {{26689, 1, 8, 1}, {26690, 1, 8, 0}, {26691, 1, 8, 0xA0}, {26696, 1, 8, 1}, {26697, 1, 8, 0x20},
          {26698, 1, 8, 0}}},
        {"format 3, PMA", ScsiJoin(TocCommand(3), pma), 9, 13, 1, "Toc_Format_Pma",
         {{26699, 1, 16, 0x0D}, {AtapiReserved, 4, 24, 0}, {26691, 1, 8, 5}, {26698, 1, 8, 6}}},
        {"format 4, ATIP", ScsiJoin(TocCommand(4), atip), 9, 3, 1, "Toc_Format_ATIP",
         {{26700, 1, 16, 0x1A}, {26701, 1, 192, 0x11111111111111A5}}},
        {"format 5, CD-TEXT of 6 bytes", ScsiJoin(TocCommand(5), {0x00, 0x06, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), 9, 4, 1,
         "Toc_Format_CD_Context", {{26702, 1, 16, 6}, {26703, 1, 48, 0x060504030201}}},
        {"format 5, CD-TEXT length 0 takes one byte", ScsiJoin(TocCommand(5), {0x00, 0x00, 0, 0, 0x8F, 0x90}), 9, 4,
         1, "Toc_Format_CD_Context", {{26703, 1, 8, 0x8F}}},
        {"format 5, CD-TEXT longer than the data", ScsiJoin(TocCommand(5), {0x01, 0x00, 0, 0, 0x8F, 0x90}), 9, 4, 1,
         "Toc_Format_CD_Context", {{26702, 1, 16, 256}, {26703, 1, 16, 0x908F}}},
        {"format 7 has no layout", ScsiJoin(TocCommand(7), {0, 2, 0, 0}), 9, 0, 0, "", {{26678, 1, 4, 7}}},
        {"format 15 has no layout", TocCommand(15), 9, 0, 0, "", {}},
        // The format lies in byte 2: a block cut behind it still hands it
        // on, one cut before it hands 0.
        {"cut behind the format", {0x43, 0x00, 0x02}, 9, 15, 1, "Toc_Format_FullToc", {{26678, 1, 4, 2}}, true},
        {"cut before the format", {0x43, 0x00}, 9, 9, 1, "TOSTrackDes", {{26678, 1, 0, 0}}, true},
    };
    for (const DiscCase& c : cases)
        Check(c);
}

// --- Read Sub-channel -------------------------------------------------------------------------------

ScsiBytes SubChannelCommand(BYTE subQ, BYTE format)
{
    // MSF set, track 3, allocation length 16.
    return {0x42, 0x02, static_cast<BYTE>(subQ << 6), format, 0, 0, 0x03, 0x00, 0x10, 0};
}

// Two values of the block steer the response: SUBQ decides whether anything follows the header,
// and the format code then picks the layout. The header makes 3 fields, the format code a fourth,
// and the layouts for formats 1, 2 and 3 bring the count to 10, 6 and 9.
TEST(AtapiSubChannel, ReadsTheHeaderAndTheFormatAskedFor)
{
    const ScsiBytes header = {0x00, 0x11, 0x00, 0x0C};
    // 80h and the fifteen bytes added below make the 16 bytes of the 128-bit field. They all
    // differ, so the value expected proves the byte order: read with the last byte lowest, the low
    // 64 bits are 08 to 0F and the 80h falls outside.
    ScsiBytes isrc = {0x03, 0x14, 0x02, 0x00, 0x80};
    for (BYTE b = 1; b < 16; ++b)
        isrc.push_back(b);
    // The same sixteen bytes behind a different head. Here the first byte is the lowest, so the
    // low 64 bits hold 80h and 01 to 07, and the value reads 0706050403020180h.
    ScsiBytes mcn = {0x02, 0x00, 0x00, 0x00, 0x80};
    for (BYTE b = 1; b < 16; ++b)
        mcn.push_back(b);
    // In the cut cases 40h in byte 2 is SUBQ 1, so a block ending right after the format byte
    // still picks the position layout with 10 empty fields. A block ending before byte 2 counts as
    // SUBQ 0 and leaves the 3 header fields.
    const DiscCase cases[] = {
        {"SUBQ 1, format 1: the current position",
         ScsiJoin(ScsiJoin(SubChannelCommand(1, 1), header),
                  {0x01, 0x14, 0x02, 0x01, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00}),
         11, 10, 1, "CDPosition",
         {{26663, 1, 1, 1},  {26664, 1, 1, 1},  {26665, 1, 8, 1},      {26666, 1, 8, 3},      {26533, 1, 16, 16},
          {26667, 1, 8, 0x11}, {26668, 1, 16, 0x0C}, {26669, 1, 8, 1}, {26670, 1, 4, 4},      {26671, 1, 4, 1},
          {26672, 1, 8, 2},  {26673, 1, 8, 1},  {26674, 1, 32, 0x1000}, {26675, 1, 32, 0x100}}},
        // The catalogue number is kept in stream order, the ISRC reversed.
        {"SUBQ 1, format 2: the media catalogue number", ScsiJoin(ScsiJoin(SubChannelCommand(1, 2), header), mcn),
         11, 6, 1, "MCN", {{26676, 1, 128, 0x0706050403020180}}},
        {"SUBQ 1, format 3: the track's ISRC", ScsiJoin(ScsiJoin(SubChannelCommand(1, 3), header), isrc), 11, 9, 1,
         "ISRC", {{26672, 1, 8, 2}, {26677, 1, 128, 0x08090A0B0C0D0E0F}}},
        // What the device sent is a response even where no layout follows.
        {"SUBQ 0: the header alone", ScsiJoin(SubChannelCommand(0, 1), header), 11, 3, 1, "SubchannelHeader",
         {{26667, 1, 8, 0x11}, {26668, 1, 16, 0x0C}, {26669, 1, kNone, 0}}},
        {"SUBQ 1, format 0: the header and the format code",
         ScsiJoin(ScsiJoin(SubChannelCommand(1, 0), header), {0x00, 0x14}), 11, 4, 1, "SubchannelHeader",
         {{26669, 1, 8, 0}, {26670, 1, kNone, 0}}},
        {"SUBQ 1, format F0", ScsiJoin(SubChannelCommand(1, 0xF0), header), 11, 4, 1, "SubchannelHeader", {}},
        {"SUBQ 0 with no data", SubChannelCommand(0, 1), 11, 3, 1, "SubchannelHeader", {}, true},
        {"cut behind the format", {0x42, 0x00, 0x40, 0x01}, 11, 10, 1, "CDPosition", {{26665, 1, 8, 1}}, true},
        {"cut before SUBQ", {0x42, 0x00}, 11, 3, 1, "SubchannelHeader", {{26664, 1, 0, 0}}, true},
    };
    for (const DiscCase& c : cases)
        Check(c);
}

// --- Read Format Capacities -------------------------------------------------------------------------------

ScsiBytes CapacityList(BYTE listLength, size_t descriptors)
{
    // 4096 blocks, formatted, block length bytes 01 02 03.
    ScsiBytes data = {0, 0, 0, listLength, 0x00, 0x00, 0x10, 0x00, 0x02, 0x01, 0x02, 0x03};
    // The number of descriptors appended is independent of the list length written in the header,
    // so a case can announce more or fewer than it sends. Block count and parameter both depend on
    // k, which lets a test tell the descriptors apart: the third has 2002h blocks and parameter 3.
    for (size_t k = 0; k < descriptors; ++k) {
        // Format type 4, parameter k + 1.
        const ScsiBytes d = {0x00, 0x00, 0x20, static_cast<BYTE>(k), 0x10, 0x00, 0x00, static_cast<BYTE>(k + 1)};
        data.insert(data.end(), d.begin(), d.end());
    }
    return data;
}

// The header and current descriptor give 6 fields, and each formattable one 4 more. Their number
// is the list length less 8, divided by 8 and rounded up: 16 gives one, 12 also gives one, and 255
// gives 247 / 8, so 31, for 6 + 31 x 4 = 130 fields.
TEST(AtapiFormatCapacities, WalksTheDescriptorsTheListLengthCounts)
{
    const ScsiBytes command = {0x23, 0, 0, 0, 0, 0, 0, 0x00, 0xFC, 0};
    // 26739 occurs in the current descriptor too, so its #4 belongs to the third formattable one,
    // while 26743 starts at #1 there. With length 8 a further descriptor is sent but must not be
    // read. With 255 the descriptors from the fourth on exist with 0 bits, since only three were
    // sent.
    const DiscCase cases[] = {
        {"list length 0", ScsiJoin(command, CapacityList(0, 0)), 4, 6, 1, "FormatCapacity",
         {{26533, 1, 16, 0xFC}, {26738, 1, 8, 0}, {26739, 1, 32, 0x1000}, {26740, 1, 2, 2},
          // The block length keeps the stream's byte order.
          {26741, 1, 24, 0x030201}}},
        {"list length 8: the current descriptor alone", ScsiJoin(command, CapacityList(8, 1)), 4, 6, 1,
         "FormatCapacity", {{26739, 2, kNone, 0}}},
        {"list length 16: one formattable descriptor", ScsiJoin(command, CapacityList(16, 1)), 4, 10, 1,
         "FormatCapacity", {{26739, 2, 32, 0x2000}, {26742, 1, 6, 4}, {26743, 1, 24, 1}}},
        {"list length 12 counts a started descriptor", ScsiJoin(command, CapacityList(12, 1)), 4, 10, 1,
         "FormatCapacity", {{26743, 1, 24, 1}}},
        {"list length 255: 31 descriptors, three of them sent", ScsiJoin(command, CapacityList(255, 3)), 4, 130, 1,
         "FormatCapacity",
         {{26739, 4, 32, 0x2002}, {26743, 3, 24, 3}, {26743, 4, 0, 0}, {26743, 31, 0, 0}, {26742, 31, 0, 0}}},
        {"no data", command, 4, 6, 1, "FormatCapacity", {}, true},
    };
    for (const DiscCase& c : cases)
        Check(c);
}

// --- Load/Unload Medium ---------------------------------------------------------------------------------------

TEST(AtapiLoadUnloadMedium, ReadsTheCommandBlock)
{
    // This command has no response layout, so flag and response count are 0. In the first case
    // byte 4 is 02h, so 26556 is 1 and 26555 is 0, and the slot is taken from byte 8. The opcode
    // alone still gives all 9 request fields, the later ones without bits.
    const DiscCase cases[] = {
        {"eject from slot 2", {0xA6, 0x01, 0, 0, 0x02, 0, 0, 0, 0x02, 0, 0, 0}, 9, 0, 0, "",
         {{26503, 1, 1, 1}, {26555, 1, 1, 0}, {26556, 1, 1, 1}, {26557, 1, 8, 2}, {AtapiControlByte, 1, 8, 0}}},
        {"alone", {0xA6}, 9, 0, 0, "", {{26503, 1, 0, 0}, {AtapiControlByte, 1, 0, 0}}},
    };
    for (const DiscCase& c : cases)
        Check(c);
}

// --- Read DVD Structure -------------------------------------------------------------------------------------------

ScsiBytes DvdCommand(BYTE format)
{
    // Address 0x12345678, layer 1, allocation length 08 04, AGID 1.
    return {0xAD, 0, 0x12, 0x34, 0x56, 0x78, 0x01, format, 0x08, 0x04, 0x40, 0};
}

// A layer descriptor of the data length given: DVD-ROM book 1, one layer,
// the data starting at sector 30000h; the third byte is the one given.
ScsiBytes LayerDescriptor(WORD dataLength, BYTE layerByte, size_t size)
{
    // These 21 bytes are the 4 of the header and the 17, or 136 bits, of the fixed fields. What
    // Filled adds behind them is media-specific data, so a size below 21 would cut into the fixed
    // part. The data length is written as given and need not match the size.
    ScsiBytes data = {static_cast<BYTE>(dataLength >> 8), static_cast<BYTE>(dataLength), 0, 0, 0x01, 0x0F,
                      layerByte, 0x10, 0x00, 0x03, 0x00, 0x00, 0x00, 0x0F, 0xFF, 0xFF,
                      0x00, 0x00, 0x00, 0x00, 0x80};
    return Filled(data, size, 0x5A);
}

TEST(AtapiDvdStructure, ReadsTheLayerDescriptor)
{
    // The last field, 26631, gets the data length x 8 less 136 bits, but no more than was sent.
    // Length 21 gives 32 bits, and 2050 gives 16264, or 632 when only 79 bytes are left. Exactly 0
    // becomes one byte, and a length below 17 takes all that remains: 9 bytes, 72 bits, for length
    // 10 in 30 bytes.
    const DiscCase cases[] = {
        {"format 0 with no data", DvdCommand(0), 9, 20, 1, "LayerDescriptor",
         {{26613, 1, 32, 0x12345678}, {26614, 1, 8, 1}, {26615, 1, 8, 0}, {26533, 1, 16, 0x0804}, {26616, 1, 2, 1}},
         true},
        // Byte 21h: layer type 1, track path 0, one layer more; the bit
        // above is skipped, and the density is the next byte.
        {"layer byte 21h", ScsiJoin(DvdCommand(0), LayerDescriptor(21, 0x21, 32)), 9, 20, 1, "LayerDescriptor",
         {{26617, 1, 16, 21}, {26618, 1, 4, 1},  {26619, 1, 4, 0},          {26620, 1, 4, 0x0F},
          {26621, 1, 4, 0},   {26622, 1, 4, 1},  {26623, 1, 1, 0},          {26624, 1, 2, 1},
          {26625, 1, 4, 0},   {26626, 1, 4, 1},  {26632, 1, 8, 0},          {26627, 1, 24, 0x030000},
          {26632, 2, 8, 0},   {26628, 1, 24, 0x0FFFFF}, {26629, 1, 24, 0}, {26630, 1, 1, 1},
          // 21 x 8 - 136 bits of media-specific data.
          {26631, 1, 32, 0x5A5A5A5A}}},
        {"the skipped bit set", ScsiJoin(DvdCommand(0), LayerDescriptor(21, 0xA1, 32)), 9, 20, 1, "LayerDescriptor",
         {{26624, 1, 2, 1}, {26625, 1, 4, 0}, {26626, 1, 4, 1}}},
        {"data length 2050 asks for 16264 bits", ScsiJoin(DvdCommand(0), LayerDescriptor(2050, 0x21, 2104)), 9, 20,
         1, "LayerDescriptor", {{26631, 1, 16264, 0x5A5A5A5A5A5A5A5A}}},
        {"data length 2050, fewer bits sent", ScsiJoin(DvdCommand(0), LayerDescriptor(2050, 0x21, 100)), 9, 20, 1,
         "LayerDescriptor", {{26631, 1, (100 - 21) * 8, 0x5A5A5A5A5A5A5A5A}}},
        // 17 x 8 is the fixed fields' 136 bits: the default byte.
        {"data length 17", ScsiJoin(DvdCommand(0), LayerDescriptor(17, 0x21, 30)), 9, 20, 1, "LayerDescriptor",
         {{26631, 1, 8, 0x5A}}},
        {"data length too small for the fixed fields takes the rest",
         ScsiJoin(DvdCommand(0), LayerDescriptor(10, 0x21, 30)), 9, 20, 1, "LayerDescriptor",
         {{26631, 1, (30 - 21) * 8, 0x5A5A5A5A5A5A5A5A}}},
        // The format lies in byte 7: a block cut before it hands 0 on.
        {"cut before the format", {0xAD, 0, 0x12, 0x34, 0x56}, 9, 20, 1, "LayerDescriptor",
         {{26613, 1, 24, 0x123456}, {26615, 1, 0, 0}}, true},
    };
    for (const DiscCase& c : cases)
        Check(c);
}

// Each format has its own layout, name and field count, while the 9 request fields stay the same.
// Format 06h stands for those without a layout: its data is sent, yet no response is reported.
TEST(AtapiDvdStructure, ReadsEveryOtherFormat)
{
    // Two entries of four bytes behind the header, so the length is 2 + 8 = 0Ah. Only the first is
    // read. Its FFh sets both flags, so the last case uses 40h to show which of the two is which.
    const ScsiBytes list = {0x00, 0x0A, 0, 0, 0x05, 0xFF, 0x08, 0x04, 0x0F, 0x40, 0x00, 0x0C};
    // 44 bytes are the header of 4, two numbers of 4 each and the 32 bytes of 26657, so the block
    // data begins exactly at the next byte added.
    ScsiBytes dcb = Filled({0x00, 0x40, 0, 0, 0x44, 0x56, 0x44, 0x00, 0x00, 0x00, 0x00, 0x01}, 44, 0x41);
    dcb.push_back(0x99);
    // A second, different byte, to show that 26658 stops after the first.
    dcb.push_back(0x98);
    // The data length counts bytes behind the header: 2050 gives a disc key of 16400 bits, and 0
    // in the DDS case still gives one byte. Format 0Dh first takes off the 4 bytes of 26642, so
    // length 6 leaves two bytes and E3h is not shown, while length 3 is too small and takes all
    // three.
    const DiscCase cases[] = {
        {"01h copyright", ScsiJoin(DvdCommand(0x01), {0x00, 0x06, 0, 0, 0x01, 0xFE, 0, 0}), 9, 5, 1, "DVDformation",
         {{26633, 1, 8, 1}, {26634, 1, 8, 0xFE}}},
        {"02h disc key of data length 2050", ScsiJoin(DvdCommand(0x02), Filled({0x08, 0x02, 0, 0}, 2104, 0xC3)), 9,
         3, 1, "Disc_Key", {{26617, 1, 16, 2050}, {26635, 1, 16400, 0xC3C3C3C3C3C3C3C3}}},
        {"03h BCA", ScsiJoin(DvdCommand(0x03), {0x00, 0x02, 0, 0, 0xB1, 0xB2, 0xB3}), 9, 3, 1, "BCAInformation",
         {{26636, 1, 16, 0xB2B1}}},
        {"04h manufacturing", ScsiJoin(DvdCommand(0x04), {0x00, 0x01, 0, 0, 0xB1}), 9, 3, 1,
         "DiscManufacturingInfo", {{26637, 1, 8, 0xB1}}},
        // The first reserved field covers the header's two bytes and the
        // low four bits of the first data byte.
        {"05h copyright management", ScsiJoin(DvdCommand(0x05), {0x00, 0x06, 0, 0, 0xA5, 0, 0, 0}), 9, 6, 1,
         "CopyRightManagementInfo", {{AtapiReserved, 3, 20, 0x50000}, {26638, 1, 2, 2}, {26639, 1, 1, 1}}},
        {"06h has no layout", ScsiJoin(DvdCommand(0x06), {0x00, 0x02, 0, 0, 1, 2}), 9, 0, 0, "", {}},
        {"08h DDS", ScsiJoin(DvdCommand(0x08), {0x00, 0x00, 0, 0, 0xD1, 0xD2}), 9, 3, 1, "DDSInfo",
         {{26640, 1, 8, 0xD1}}},
        {"0Ch RMD", ScsiJoin(DvdCommand(0x0C), {0x00, 0x01, 0, 0, 0xD1, 0xD2}), 9, 3, 1, "RMD",
         {{26641, 1, 8, 0xD1}}},
        {"0Dh recording management: the RMD less the RMA",
         ScsiJoin(DvdCommand(0x0D), {0x00, 0x06, 0, 0, 0, 0, 0x01, 0x00, 0xE1, 0xE2, 0xE3}), 9, 4, 1,
         "RecordingManagement", {{26642, 1, 32, 0x100}, {26643, 1, 16, 0xE2E1}}},
        {"0Dh data length too small takes the rest",
         ScsiJoin(DvdCommand(0x0D), {0x00, 0x03, 0, 0, 0, 0, 0x01, 0x00, 0xE1, 0xE2, 0xE3}), 9, 4, 1,
         "RecordingManagement", {{26643, 1, 24, 0xE3E2E1}}},
        {"0Eh pre-recorded", ScsiJoin(DvdCommand(0x0E), {0x00, 0x0A, 0, 0, 1, 2, 3, 0x01, 0x02, 0x03, 0}), 9, 7, 1,
         "PrerecordInfo", {{26644, 1, 8, 1}, {26646, 1, 8, 3}, {26647, 1, 24, 0x010203}}},
        {"0Fh unique disc id",
         ScsiJoin(DvdCommand(0x0F), {0x00, 0x16, 0, 0, 0, 0, 0x12, 0x34, 0x00, 0x00, 0x07, 0xEA, 0x00, 0x0C, 0x00,
                                     0x10, 0x00, 0x02, 0x00, 0x37, 0x00, 0x09}),
         9, 9, 1, "UniqueDiscId",
         {{AtapiReserved, 3, 32, 0}, {26648, 1, 16, 0x1234}, {26649, 1, 32, 2026}, {26650, 1, 16, 12},
          {26654, 1, 16, 9}}},
        // The block data shows its first byte whatever the data length.
        {"30h disc control block", ScsiJoin(DvdCommand(0x30), dcb), 9, 6, 1, "DiscControlBlock",
         {{26655, 1, 32, 0x44564400}, {26656, 1, 32, 1}, {26657, 1, 256, 0x4141414141414141}, {26658, 1, 8, 0x99}}},
        // The first entry: Format Code, RDS, SDS and Length at 32, 46, 47
        // and 48; the reserved bits between are skipped.
        {"FFh structure list", ScsiJoin(DvdCommand(0xFF), list), 9, 6, 1, "StuctureList",
         {{26659, 1, 8, 5}, {26660, 1, 1, 1}, {26661, 1, 1, 1}, {26662, 1, 16, 0x0804}, {26659, 2, kNone, 0}}},
        {"FFh with RDS alone", ScsiJoin(DvdCommand(0xFF), {0x00, 0x06, 0, 0, 0x0F, 0x40, 0x00, 0x0C}), 9, 6, 1,
         "StuctureList", {{26659, 1, 8, 0x0F}, {26660, 1, 1, 1}, {26661, 1, 1, 0}, {26662, 1, 16, 0x0C}}},
    };
    for (const DiscCase& c : cases)
        Check(c);
}

// --- Report Key ------------------------------------------------------------------------------------------------------

ScsiBytes ReportKeyCommand(BYTE keyFormat)
{
    // Logical block address 1234h, allocation length 12, AGID 2.
    return {0xA4, 0, 0x00, 0x00, 0x12, 0x34, 0, 0, 0x00, 0x0C, static_cast<BYTE>(0x80 | keyFormat), 0};
}

// The key format is the low six bits of byte 10 and shares that byte with the AGID in the top two:
// AGID 2 and format 63 make BFh. The format picks the response layout; with 3 or 63 there is none
// and the flag stays 0.
TEST(AtapiReportKey, ReadsTheKeyFormatAskedFor)
{
    // The answer's C0h gives AGID 3 while the command carries 2, so the two occurrences of 26616
    // cannot be confused. The ten challenge bytes are read with the last one lowest, so the low 64
    // bits are 03 to 0A. In the RPC case 4Dh is 01 001 101 in bits: 5 from the low three, then 1,
    // then 1.
    const DiscCase cases[] = {
        // The address is the command's own logical block address.
        {"0 AGID", ScsiJoin(ReportKeyCommand(0), {0x00, 0x06, 0, 0, 0, 0, 0, 0xC0}), 8, 4, 1,
         "Authentication_Grant_Id",
         {{26573, 1, 32, 0x1234}, {26686, 1, kNone, 0}, {26533, 1, 16, 12}, {26760, 1, 6, 0}, {26616, 1, 2, 2},
          {26727, 1, 16, 6}, {26616, 2, 2, 3}}},
        {"1 challenge", ScsiJoin(ReportKeyCommand(1), {0x00, 0x0E, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0}), 8, 4,
         1, "ChallengeKey", {{26728, 1, 80, 0x030405060708090A}}},
        {"2 KEY1", ScsiJoin(ReportKeyCommand(2), {0x00, 0x0A, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}), 8, 4, 1, "Key1_Value",
         {{26729, 1, 40, 0x0102030405}}},
        {"4 title key", ScsiJoin(ReportKeyCommand(4), {0x00, 0x0A, 0, 0, 0xF0, 1, 2, 3, 4, 5, 0, 0}), 8, 8, 1,
         "Title_Key", {{26638, 1, 2, 3}, {26730, 1, 1, 1}, {26639, 1, 1, 1}, {26731, 1, 40, 0x0102030405}}},
        {"5 success flag", ScsiJoin(ReportKeyCommand(5), {0x00, 0x06, 0, 0, 0, 0, 0, 0x01}), 8, 5, 1,
         "current state of Authentication_Success_Flag", {{26732, 1, 1, 1}}},
        // The RPC scheme twice: over the first reserved byte and in place.
        {"8 RPC state", ScsiJoin(ReportKeyCommand(8), {0x00, 0x06, 0x00, 0x00, 0x4D, 0xFE, 0x01, 0x00}), 8, 9, 1,
         "Logical_Unit_region_settings",
         {{26733, 1, 8, 0}, {26734, 1, 3, 5}, {26735, 1, 3, 1}, {26736, 1, 2, 1}, {26737, 1, 8, 0xFE},
          {26733, 2, 8, 1}}},
        {"63 invalidates the AGID: no layout", ScsiJoin(ReportKeyCommand(63), {0x00, 0x02, 0, 0}), 8, 0, 0, "",
         {{26760, 1, 6, 63}}},
        {"3 has no layout", ReportKeyCommand(3), 8, 0, 0, "", {}},
        {"cut before the key format", {0xA4, 0, 0, 0, 0x12}, 8, 4, 1, "Authentication_Grant_Id",
         {{26760, 1, 0, 0}}, true},
    };
    for (const DiscCase& c : cases)
        Check(c);
}

// --- every command together ---------------------------------------------------------------------------------

// The readers are named by the dispatch, and a second decoding of another
// command names its own response.
TEST(AtapiDiscReaders, NameTheRequestAndReplaceTheResponseName)
{
    // One packet object is kept for the whole test, since the point is what a later decoding
    // leaves of an earlier one. Two bytes of data are enough here: the response name follows from
    // the format, not from how much was sent.
    CATAPIPacket packet(ScsiBits(ScsiJoin(TocCommand(0), {0x00, 0x0A})));
    EXPECT_EQ("Read TOC/PMA/ATIP", std::string(packet.GetRequestName().c_str()));
    EXPECT_EQ("TOSTrackDes", std::string(packet.GetResponseName().c_str()));
    // RestructBy decodes new bytes into the same object, so both names must now be those of the
    // second command.
    packet.RestructBy(ScsiBits(ScsiJoin(DvdCommand(0xFF), {0x00, 0x02})));
    EXPECT_EQ("Read DVD Structure", std::string(packet.GetRequestName().c_str()));
    EXPECT_EQ("StuctureList", std::string(packet.GetResponseName().c_str()));
    // A command without a response comes last on purpose. The two before it had one, so a flag
    // left over from them would show in the final check.
    packet.RestructBy(ScsiBits({0xA6, 1}));
    EXPECT_EQ("Load/Unload Medium", std::string(packet.GetRequestName().c_str()));
    EXPECT_EQ(0, packet.GetHasResponse());
}

} // namespace
