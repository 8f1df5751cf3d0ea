// The ATAPI (MMC-2) decoder: its field table, command-block lengths, the
// dispatch on the operation code, the field reader and the option lists.
#include "AtapiPacketChecks.h"
#include "ScsiTestSupport.h"

#include "decoders/massstorage/AtapiProtocolSpec.h"
#include "decoders/massstorage/AtapiTexts.h"

#include <gtest/gtest.h>

#include <linux/cdrom.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

// Checks the ATAPI command decoder against fixed tables: the rows of its field table, the length
// of each command block, the choice between its own decoding and the SCSI decoder, the reading of
// single fields, and the texts given to field values. The tests either ask the shared CATAPISpec
// instance directly or decode bytes through this helper, which turns them into a bit array, builds
// the packet and reports a broken packet rule without ending the test. Packets share that one
// spec, and a packet numbers its fields from 1.
CATAPIPacket AtapiDecode(const ScsiBytes& bytes)
{
    CByteArray array;
    ScsiToArray(bytes, array);
    CATAPIPacket packet(array);
    const std::string fault = AtapiPacketFault(packet, CAdvAnlzData(array));
    EXPECT_TRUE(fault.empty()) << fault;
    return packet;
}

std::string Text(const CString& s)
{
    return s.c_str();
}

// Looks the row up in the shared spec. A missing id is reported but does not stop the test, so the
// function still has to return a valid reference: the static empty row stands in, and the caller's
// own comparisons then fail on it instead of reading through a null pointer.
const SSpecFieldAttr& Attr(WORD id)
{
    const SSpecFieldAttr* attr = CATAPISpec::GetInstance()->GetDefaultFieldAttr(id);
    EXPECT_NE(nullptr, attr) << id;
    static const SSpecFieldAttr none;
    return attr ? *attr : none;
}

// --- the field table ------------------------------------------------------------------

TEST(AtapiFieldTable, HoldsOneRowPerIdAndEveryIdIsALayerField)
{
    CATAPISpec* spec = CATAPISpec::GetInstance();
    // The ids run from 26500 to 26782 without a gap, which makes 26782 - 26500 + 1 = 283 rows. The
    // check ends the test on a mismatch because the loop below indexes by this number.
    ASSERT_EQ(283, spec->GetNumberOfLayerFields());
    std::set<WORD> seen;
    for (int i = 0; i < 283; ++i) {
        const WORD id = spec->GetLayerFieldId(i);
        EXPECT_EQ(26500 + i, id);
        // The second member of insert's result is false for an id met before, so a repeated row is
        // named by its id.
        EXPECT_TRUE(seen.insert(id).second) << id;
        // The name is fetched on two paths, through the default row and through the layer field
        // list, and both must give the same text.
        EXPECT_EQ(Text(Attr(id).m_strName), Text(spec->GetLayerFieldName(id))) << id;
    }
    struct Layer
    {
        int index;
        WORD id;
    };
    // Spot checks written out by hand, so that they do not depend on the 26500 + i formula of the
    // loop above: index 147, for example, must give 26647.
    for (const Layer& l : {Layer{0, 26500}, Layer{50, 26550}, Layer{147, 26647}, Layer{282, 26782}})
        EXPECT_EQ(l.id, spec->GetLayerFieldId(l.index));
}

TEST(AtapiFieldTable, KeepsItsNamesAndTextsByteForByte)
{
    struct Row
    {
        WORD id;
        const char* name;
        const char* abbr;
        const char* description;  // null: not checked
        DWORD start;
        DWORD length;
    };
    // The texts are compared exactly, so spellings such as "Opration Code" and "Contorl Byte" and
    // the trailing space of "Format List Header_Reserved " are part of what is expected. Start and
    // length are in bits: the control byte's row starts at bit 13 and is 8 bits long.
    const Row rows[] = {
        {26500, "Opration Code", "Op Code", "Op Code", 0, 8},
        {26502, "Reserved", "Reserved", "Reserved", 11, 1},
        {26505, "Control Byte", "Ctrl Byte", "Contorl Byte", 13, 8},
        {26513, "Format List Header_Reserved ", "Reserved ", nullptr, 0, 8},
        {26516, "Format List Header_Try-Out", "Try-Out", nullptr, 10, 1},
        {26531, "RT", "RT", nullptr, 8, 2},
        {26551, "Performance Header_Except", "Except", nullptr, 32, 1},
        {26568, "Slot table", "Slot table", "Slot table", 160, 0},
        {26587, "Sub-channel Selection Bits", "Sub-channel Selection Bits", nullptr, 80, 3},
        {26600, "DBC_V", "DBC_V", nullptr, 62, 1},
        {26631, "Layer Descriptor-Media Specific", "Media Specific", nullptr, 264, 8},
        {26686, "TOC Track Descriptor-Logical Block Address", "First Complete session number(Hex)", nullptr, 16, 32},
        {26717, "Track Information Block-NWA_V", "NWA_V", nullptr, 56, 1},
        {26754, "Header_Reserved", "Header_Reserved", nullptr, 19, 13},
        {26780, "Data", "Data", "Data", 40, 32},
        {26781, "Data", "Data", "Data", 40, 32},
        {26782, "Length", "Length", "Length", 40, 8},
    };
    for (const Row& r : rows) {
        const SSpecFieldAttr& a = Attr(r.id);
        EXPECT_EQ(r.name, Text(a.m_strName)) << r.id;
        EXPECT_EQ(r.abbr, Text(a.m_strAbbr)) << r.id;
        // The null has to be skipped before the comparison, because comparing a null character
        // pointer with a std::string is undefined.
        if (r.description) {
            EXPECT_EQ(r.description, Text(a.m_strDescription)) << r.id;
        }
        EXPECT_EQ(r.start, a.m_dwStartBit) << r.id;
        EXPECT_EQ(r.length, a.m_dwLength) << r.id;
    }
}

// An abbreviation is the text after the name's first "-" or "_", or the
// whole name; these rows are the exceptions.
TEST(AtapiFieldTable, AbbreviationsFollowTheRuleOutsideItsExceptions)
{
    // Ids whose abbreviation is not what the rule yields. 26600 is one: its name "DBC_V" would be
    // cut to "V", but its abbreviation is the whole "DBC_V". 26587 is another, where the hyphen of
    // "Sub-channel" would leave "channel Selection Bits".
    const std::set<WORD> exceptions = {26500, 26504, 26505, 26523, 26587, 26600, 26601, 26607, 26608, 26642, 26643,
                                       26644, 26645, 26646, 26647, 26648, 26649, 26650, 26651, 26652, 26653, 26654,
                                       26655, 26656, 26657, 26658, 26659, 26660, 26661, 26662, 26665, 26668, 26669,
                                       26677, 26680, 26685, 26686, 26687, 26701, 26702, 26727, 26754, 26762};
    // A set drops repeated entries silently, so the size check catches an id typed twice in the
    // list.
    ASSERT_EQ(43u, exceptions.size());
    for (WORD id = 26500; id <= 26782; ++id) {
        const std::string name = Text(Attr(id).m_strName);
        // Finds whichever of the two characters comes first, and only that one cuts. "Track
        // Information Block-NWA_V" is cut at the hyphen and keeps "NWA_V" whole; "Format List
        // Header_Try-Out" is cut at the underscore and keeps "Try-Out". A name with neither, such
        // as "RT", stays as it is.
        const size_t cut = name.find_first_of("-_");
        const std::string rule = cut == std::string::npos ? name : name.substr(cut + 1);
        // Compares two truth values, so the test works in both directions: an id outside the list
        // must follow the rule, and an id in the list must break it. An exception whose text is
        // changed to fit the rule therefore has to leave the list too.
        EXPECT_EQ(exceptions.count(id) == 0, Text(Attr(id).m_strAbbr) == rule) << id << " " << name;
    }
}

TEST(AtapiFieldTable, OnlyTheNineVariableFieldsRunFromNoneTo65535Bits)
{
    // These rows have a nominal length as well, 8 bits for 26631, but their limits allow anything
    // from 0 to 65535 bits. For the remaining rows minimum, maximum and nominal length are one
    // number.
    const std::set<WORD> variable = {26631, 26635, 26636, 26637, 26640, 26641, 26643, 26658, 26703};
    for (WORD id = 26500; id <= 26782; ++id) {
        const SSpecFieldAttr& a = Attr(id);
        if (variable.count(id)) {
            EXPECT_EQ(0u, a.m_dwMinLength) << id;
            EXPECT_EQ(65535u, a.m_dwMaxLength) << id;
        } else {
            EXPECT_EQ(a.m_dwLength, a.m_dwMinLength) << id;
            EXPECT_EQ(a.m_dwLength, a.m_dwMaxLength) << id;
        }
        // Holds for the variable rows too: it limits the nominal length, not the maximum.
        EXPECT_LE(a.m_dwLength, 256u) << id;
        EXPECT_FALSE(Text(a.m_strDescription).empty()) << id;
    }
}

// Probes the ids directly below and above the block, 26499 and 26783, where an off-by-one in the
// lookup would show. The SCSI operation code must not be answered here either, although the
// packets hand some commands to the SCSI decoder. UnexpectedFieldId is the id in this test that
// has to be found.
TEST(AtapiFieldTable, AnswersNoIdOutsideItsBlockNotEvenTheScsiOnes)
{
    CATAPISpec* spec = CATAPISpec::GetInstance();
    EXPECT_EQ(nullptr, spec->GetDefaultFieldAttr(26499));
    EXPECT_EQ(nullptr, spec->GetDefaultFieldAttr(26783));
    EXPECT_EQ(nullptr, spec->GetDefaultFieldAttr(ScsiOperationCode));
    EXPECT_NE(nullptr, spec->GetDefaultFieldAttr(CProtocolSpec::UnexpectedFieldId));
}

// --- command-block lengths -------------------------------------------------------------

TEST(AtapiCommandLength, GivesTheLengthOfEachCodeAndNoneAbove0xBF)
{
    struct Case
    {
        BYTE code;
        BYTE length;
    };
    // A length of 0 means that this table gives none. It occurs between codes that have one, as
    // for 0x28 and 0xA8, so 0 is not confined to the range above 0xBF. These cases ask through a
    // packet, the loop below through the spec's static function.
    for (const Case& c : {Case{0xA2, 12}, Case{0x2E, 10}, Case{0x3C, 10}, Case{0x1B, 6}, Case{0x28, 0}, Case{0xAA, 0},
                          Case{0x2B, 0}, Case{0x2C, 0}, Case{0xA8, 0}, Case{0x01, 0}, Case{0xBF, 12}})
        EXPECT_EQ(c.length, CATAPIPacket().GetCommandLength(c.code)) << int(c.code);
    // The counter is an int because a BYTE would wrap from 0xFF to 0 and the loop would not end.
    for (int code = 0xC0; code <= 0xFF; ++code)
        EXPECT_EQ(0, CATAPISpec::GetCommandLength(static_cast<BYTE>(code))) << code;
}

// The kernel's packet command codes, their names in the operation-code
// list and their command-block lengths (0 where the transport's holds).
TEST(AtapiCommandLength, AgreesWithTheKernelsPacketCommands)
{
    struct Case
    {
        int code;
        const char* name;
        BYTE length;
    };
    // Name and length are independent: "Read(10)" has a name and length 0, while "Start Play Unit"
    // has length 6 although its decoding is handed to the SCSI decoder. The last two rows are
    // codes the kernel defines and the list answers with "Unknown". The names are compared
    // exactly, "Resd Sub Channel" and "Request send" included.
    const Case cases[] = {
        {GPCMD_BLANK, "Blank", 12},
        {GPCMD_CLOSE_TRACK, "Close Track/Session", 10},
        {GPCMD_FLUSH_CACHE, "Synchronize Cache", 10},
        {GPCMD_FORMAT_UNIT, "Format Unit", 6},
        {GPCMD_GET_CONFIGURATION, "Get Configuration", 10},
        {GPCMD_GET_EVENT_STATUS_NOTIFICATION, "Get Event/Status Notification", 10},
        {GPCMD_GET_PERFORMANCE, "Get Performance", 12},
        {GPCMD_INQUIRY, "Inquiry", 6},
        {GPCMD_LOAD_UNLOAD, "Load/Unload Medium", 12},
        {GPCMD_MECHANISM_STATUS, "Mechanism Status", 12},
        {GPCMD_MODE_SELECT_10, "Mode Select(10)", 10},
        {GPCMD_MODE_SENSE_10, "Mode Sense(10)", 10},
        {GPCMD_PAUSE_RESUME, "Pause Resume", 10},
        {GPCMD_PLAY_AUDIO_10, "Play Audio(10)", 10},
        {GPCMD_PLAY_AUDIO_MSF, "Play Audio MSF", 10},
        {GPCMD_PLAY_CD, "Play CD", 12},
        {GPCMD_PREVENT_ALLOW_MEDIUM_REMOVAL, "Prevent Allow Medium Removal", 6},
        {GPCMD_READ_10, "Read(10)", 0},
        {GPCMD_READ_12, "Read(12)", 0},
        {GPCMD_READ_BUFFER, "Read Buffer", 10},
        {GPCMD_READ_BUFFER_CAPACITY, "Read Buffer Capacity", 10},
        {GPCMD_READ_CDVD_CAPACITY, "Read Capacity", 10},
        {GPCMD_READ_CD, "Read CD", 12},
        {GPCMD_READ_CD_MSF, "Read CD MSF", 12},
        {GPCMD_READ_DISC_INFO, "Read Disk Information", 10},
        {GPCMD_READ_DVD_STRUCTURE, "Read DVD Structure", 12},
        {GPCMD_READ_FORMAT_CAPACITIES, "Read Format Capacities", 10},
        {GPCMD_READ_HEADER, "Read Header", 10},
        {GPCMD_READ_TRACK_RZONE_INFO, "Read Track Information", 10},
        {GPCMD_READ_SUBCHANNEL, "Resd Sub Channel", 10},
        {GPCMD_READ_TOC_PMA_ATIP, "Read TOC/PMA/ATIP", 10},
        {GPCMD_REPAIR_RZONE_TRACK, "Repair track", 10},
        {GPCMD_REPORT_KEY, "Report Key", 12},
        {GPCMD_REQUEST_SENSE, "Request send", 6},
        {GPCMD_RESERVE_RZONE_TRACK, "Reserve Track", 10},
        {GPCMD_SEND_CUE_SHEET, "Send CUE Sheet", 10},
        {GPCMD_SCAN, "Scan", 12},
        {GPCMD_SEEK, "Seek", 0},
        {GPCMD_SEND_DVD_STRUCTURE, "Send DVD Structure", 12},
        {GPCMD_SEND_EVENT, "Send Event", 12},
        {GPCMD_SEND_KEY, "Send Key", 12},
        {GPCMD_SEND_OPC, "Send OPC Information", 10},
        {GPCMD_SET_READ_AHEAD, "Set Read Ahead", 12},
        {GPCMD_SET_STREAMING, "Set Streaming", 12},
        {GPCMD_START_STOP_UNIT, "Start Play Unit", 6},
        {GPCMD_STOP_PLAY_SCAN, "Stop Play Unit", 10},
        {GPCMD_TEST_UNIT_READY, "Test Unit Ready", 6},
        {GPCMD_VERIFY_10, "Verify", 10},
        {GPCMD_WRITE_10, "Write(10)", 10},
        {GPCMD_WRITE_12, "Write(12)", 0},
        {GPCMD_WRITE_AND_VERIFY_10, "Write And Verify(10)", 10},
        {GPCMD_WRITE_BUFFER, "Write Buffer", 10},
        {GPCMD_SET_SPEED, "Set CD Speed", 12},
        {GPCMD_PLAY_AUDIO_TI, "Unknown", 0},
        {GPCMD_GET_MEDIA_STATUS, "Unknown", 0},
    };
    CATAPISpec* spec = CATAPISpec::GetInstance();
    for (const Case& c : cases) {
        // The kernel's macros are plain ints, while the length lookup takes a BYTE and the option
        // lookup a value of 8 bits.
        const auto code = static_cast<BYTE>(c.code);
        EXPECT_EQ(c.name, Text(spec->GetFieldOptionName(AtapiOperationCode, CAdvAnlzData(ULONGLONG{code}, 8))))
            << c.code;
        EXPECT_EQ(c.length, CATAPISpec::GetCommandLength(code)) << c.code;
    }
}

// --- the dispatch -------------------------------------------------------------------------

struct AtapiCase
{
    // Printed in place of the whole case when a test fails, see PrintTo.
    const char* what;
    ScsiBytes bytes;
    const char* requestName;
    const char* responseName;
    int hasResponse;
    // The request's fields in packet order, each as id, length in bits and value. The first byte
    // sent is the lowest of the value, so the bytes 22 33 appear as 0x3322, and a field over 64
    // bits shows its first eight bytes.
    std::vector<FieldSeen> request;
    // Only the number of response fields is compared, not their ids or values.
    int responseFields;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of AtapiCase. Without it a failing case would be printed as a dump of its bytes.
void PrintTo(const AtapiCase& c, std::ostream* os)
{
    *os << c.what;
}

class AtapiDispatch : public testing::TestWithParam<AtapiCase>
{
};

// Runs once per row of the list below. AtapiDecode applies the general packet rules first; the
// comparisons here then fix names, response flag and fields for that row.
TEST_P(AtapiDispatch, ReadsTheCommand)
{
    const AtapiCase& c = GetParam();
    const CATAPIPacket packet = AtapiDecode(c.bytes);
    EXPECT_EQ(std::string(c.requestName), Text(packet.GetRequestName()));
    EXPECT_EQ(std::string(c.responseName), Text(packet.GetResponseName()));
    EXPECT_EQ(c.hasResponse, packet.GetHasResponse());
    EXPECT_EQ(c.request, ScsiFields(packet, RequestSide));
    EXPECT_EQ(c.responseFields, packet.GetNumberOfResponseFields());
}

// A command sent as its operation code alone still gets its data field, with a length of 0 bits.
// Dropping empty fields would change the field count.
const FieldSeen kEmptyData{AtapiCommandData, 0, 0};

// An unknown code takes its second byte as a length, but the data is whatever was sent: 0x11
// announces 17 bytes and the field holds the 2 that follow. In the commands handed over, the SCSI
// length is instead the number of bytes after the code, 2 for 1B 05 AA and 0 for 2F alone. Get
// Configuration and Mechanism Status show no response here, while Get Performance and Read
// Capacity have response fields even though no data follows the command.
INSTANTIATE_TEST_SUITE_P(
    Atapi, AtapiDispatch,
    testing::Values(
        AtapiCase{"empty", {}, "", "", 0, {}, 0},
        AtapiCase{"unknown 02", {0x02, 0x11, 0x22, 0x33}, "Unknown", "", 0,
                  {{AtapiOperationCode, 8, 0x02}, {AtapiUnknownLength, 8, 0x11}, {AtapiUnknownData, 16, 0x3322}}, 0},
        AtapiCase{"unknown C0", {0xC0, 0x11, 0x22, 0x33}, "Unknown", "", 0,
                  {{AtapiOperationCode, 8, 0xC0}, {AtapiUnknownLength, 8, 0x11}, {AtapiUnknownData, 16, 0x3322}}, 0},
        AtapiCase{"unknown FF alone", {0xFF}, "Unknown", "", 0,
                  {{AtapiOperationCode, 8, 0xFF}, {AtapiUnknownLength, 0, 0}, {AtapiUnknownData, 0, 0}}, 0},
        AtapiCase{"read 10 with nine bytes", {0x28, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "Read(10)", "", 0,
                  {{AtapiOperationCode, 8, 0x28}, {AtapiCommandData, 72, 0x0807060504030201}}, 0},
        AtapiCase{"read 10 alone", {0x28}, "Read(10)", "", 0, {{AtapiOperationCode, 8, 0x28}, kEmptyData}, 0},
        AtapiCase{"blank alone", {0xA1}, "Blank", "", 0,
                  {{AtapiOperationCode, 8, 0xA1}, {26501, 0, 0}, {AtapiReserved, 0, 0}, {26503, 0, 0},
                   {AtapiReserved, 0, 0}, {26504, 0, 0}, {AtapiReserved, 0, 0}, {AtapiControlByte, 0, 0}},
                  0},
        AtapiCase{"get configuration, allocation length 0",
                  {0x46, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Get Configuration", "", 0,
                  {{AtapiOperationCode, 8, 0x46}, {26531, 2, 0}, {AtapiReserved, 6, 0}, {26532, 16, 0},
                   {AtapiReserved, 24, 0}, {26533, 16, 0}, {AtapiControlByte, 8, 0}},
                  0},
        // The performance header is read (empty) even with no data.
        AtapiCase{"get performance alone", {0xAC}, "Get Performance", "Performance", 1,
                  {{AtapiOperationCode, 8, 0xAC}, {26545, 0, 0}, {26546, 0, 0}, {26547, 0, 0}, {AtapiReserved, 0, 0},
                   {26548, 0, 0}, {AtapiReserved, 0, 0}, {26549, 0, 0}, {AtapiReserved, 0, 0},
                   {AtapiControlByte, 0, 0}},
                  4},
        AtapiCase{"read capacity", {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Read Capacity", "Capacity", 1,
                  {{AtapiOperationCode, 8, 0x25}, {26570, 1, 0}, {AtapiReserved, 7, 0}, {26573, 32, 0},
                   {AtapiReserved, 16, 0}, {26588, 1, 0}, {AtapiReserved, 7, 0}, {AtapiControlByte, 8, 0}},
                  2},
        AtapiCase{"mechanism status, no allocation length", {0xBD}, "Mechanism Status", "", 0,
                  {{AtapiOperationCode, 8, 0xBD}, {AtapiReserved, 0, 0}, {26533, 0, 0}, {AtapiReserved, 0, 0},
                   {AtapiControlByte, 0, 0}},
                  0},
        AtapiCase{"start stop unit goes to the SCSI decoder", {0x1B, 0x05, 0xAA}, "Unknown", "", 0,
                  {{ScsiOperationCode, 8, 0x1B}, {ScsiLength, 8, 0x02}, {ScsiData, 16, 0xAA05}}, 0},
        AtapiCase{"verify 10 goes to the SCSI decoder", {0x2F}, "Unknown", "", 0,
                  {{ScsiOperationCode, 8, 0x2F}, {ScsiLength, 8, 0x00}, {ScsiData, 0, 0}}, 0}));

TEST(AtapiDispatchScsi, InquiryIsTheScsiDecodersOnTheSameSpec)
{
    const CATAPIPacket packet = AtapiDecode({0x12, 0, 0, 0, 36, 0});
    // Ends the test before field 1 is asked for in a packet that has none.
    ASSERT_GE(packet.GetNumberOfFields(), 1);
    EXPECT_EQ(ScsiOperationCode, packet.GetFieldId(1));
    // The capitals show whose name this is: the ATAPI operation-code list calls the same code
    // "Inquiry".
    EXPECT_EQ("INQUIRY", Text(packet.GetRequestName()));
    // The SCSI fields' copies are kept in the ATAPI spec.
    EXPECT_EQ(CATAPISpec::GetInstance(), packet.GetSpec());
}

TEST(AtapiDispatchScsi, EveryHandedCodeStartsWithTheScsiOperationCode)
{
    for (BYTE code : {0x00, 0x03, 0x12, 0x1B, 0x1E, 0x2F, 0x3B, 0x3C, 0x55, 0x5A}) {
        // Ten bytes are sent whatever the command's own length, so the check covers only who
        // decodes the code, not how its block is split.
        const CATAPIPacket packet = AtapiDecode({code, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        ASSERT_GE(packet.GetNumberOfFields(), 1) << int(code);
        EXPECT_EQ(ScsiOperationCode, packet.GetFieldId(1)) << int(code);
    }
}

// Every code outside the hand-over starts with "Opration Code", and a named
// command is named as the dispatch table says.
TEST(AtapiDispatchScsi, EveryOtherCodeStartsWithTheOwnOperationCode)
{
    for (int code = 0; code <= 0xFF; ++code) {
        const auto b = static_cast<BYTE>(code);
        if (CATAPISpec::IsHandedToScsi(b))
            continue;
        // Twelve bytes fill the longest command block of the length table, so no field is left
        // empty merely because the input was short.
        const CATAPIPacket packet = AtapiDecode({b, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        ASSERT_GE(packet.GetNumberOfFields(), 2) << code;
        EXPECT_EQ(AtapiOperationCode, packet.GetFieldId(1)) << code;
        const CATAPISpec::SCommandRow* row = CATAPISpec::FindCommand(b);
        // A code without a row in the dispatch table must still be decoded, under the name
        // "Unknown".
        EXPECT_EQ(row ? row->request : "Unknown", Text(packet.GetRequestName())) << code;
    }
}

// A second decoding keeps a response name it does not set; the flag and
// the count say there is no response.
TEST(AtapiDispatchState, ASecondDecodingKeepsAnEarlierResponseName)
{
    // Get Performance is used because its operation code alone already sets a response name and a
    // response.
    CATAPIPacket packet(ScsiBits({0xAC}));
    ASSERT_EQ("Performance", Text(packet.GetResponseName()));
    packet.RestructBy(ScsiBits({0x28, 1, 2}));
    EXPECT_EQ("Read(10)", Text(packet.GetRequestName()));
    EXPECT_EQ("Performance", Text(packet.GetResponseName()));
    EXPECT_EQ(0, packet.GetHasResponse());
    EXPECT_EQ(0, packet.GetNumberOfResponseFields());
    // The count starts afresh with each decoding: the operation code and one data field for the
    // two bytes after it, with nothing left from the first command.
    EXPECT_EQ(2, packet.GetNumberOfFields());
    packet.RestructBy(ScsiBits({}));
    EXPECT_EQ(0, packet.GetNumberOfFields());
    // Empty input clears the fields but leaves the request name of the decoding before it. A new
    // packet built from empty input has an empty name instead, as the dispatch case "empty" shows.
    EXPECT_EQ("Read(10)", Text(packet.GetRequestName()));
}

TEST(AtapiDispatchState, PacketsShareOneSpecThatIsBuiltOnce)
{
    const CATAPIPacket first(ScsiBits({0xBC}));
    const CATAPIPacket second(ScsiBits({0x47}));
    EXPECT_EQ(first.GetSpec(), second.GetSpec());
    EXPECT_EQ(CATAPISpec::GetInstance(), first.GetSpec());
    EXPECT_EQ(0, CATAPIPacket(ScsiBits({})).GetNumberOfFields());
}

// --- the field reader --------------------------------------------------------------------

TEST(AtapiFieldReader, ReadsWidthsAndByteOrdersWhereThePacketHasReached)
{
    CATAPISpec* spec = CATAPISpec::GetInstance();
    const CAdvAnlzData data = ScsiBits({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
    CATAPIPacket packet;
    // The cursor carries the position from one ReadField call to the next and adds each field to
    // the packet, so the order of the calls below decides which bytes they see.
    SFieldCursor cursor(data, packet);
    ULONGLONG value = 0;
    EXPECT_EQ(16u, spec->ReadField(cursor, 26532, FieldBytesReversed, 16, &value));
    // Reversed means that the first byte is the most significant: 12 34 reads as 0x1234.
    EXPECT_EQ(0x1234u, value);
    EXPECT_EQ(8u, spec->ReadField(cursor, 26557, FieldBytesReversed, 8, &value));
    EXPECT_EQ(0x56u, value);
    // Width 0: the table's default, 32 bits for "Logical Block Address".
    EXPECT_EQ(32u, spec->ReadField(cursor, 26573, FieldBytesAsCaptured, 0, &value));
    // In captured order the first byte is the lowest, so 78 9A BC DE gives 0xDEBC9A78.
    EXPECT_EQ(0xDEBC9A78u, value);
    // Only 8 bits are left for a 16-bit big-endian field: stored as captured.
    EXPECT_EQ(8u, spec->ReadField(cursor, 26533, FieldBytesReversed, 16, &value));
    EXPECT_EQ(0xF0u, value);
    // All 64 bits are used up by now (16 + 8 + 32 + 8). The call returns 0 but still adds a field,
    // which is why five are expected below. The value pointer may be left out.
    EXPECT_EQ(0u, spec->ReadField(cursor, AtapiControlByte));
    ASSERT_EQ(5, packet.GetNumberOfFields());
    // The running sum of the lengths actually read, not of those asked for: the fourth field took
    // 8 bits instead of 16, so the empty fifth starts at 64, the end of the data.
    const DWORD starts[] = {0, 16, 24, 56, 64};
    for (BYTE n = 1; n <= 5; ++n)
        EXPECT_EQ(starts[n - 1], packet.GetFieldExtraAttr(n)->m_dwStartBit) << int(n);
    EXPECT_EQ(0, packet.GetFieldLength(5));
}

// A big-endian number cut inside a byte by the end of the data keeps its
// bits as captured: reversing would pad it to whole bytes and show bits
// that were never sent.
TEST(AtapiFieldReader, KeepsANumberCutInsideAByteAsCaptured)
{
    CATAPISpec* spec = CATAPISpec::GetInstance();
    // Twelve bits are stored as the bytes BC 0A with the top four bits unused. Swapping them would
    // yield 0xBC0A, a 16-bit number; the field has to stay 0xABC.
    const CAdvAnlzData data(ULONGLONG{0xABC}, 12);
    CATAPIPacket packet;
    SFieldCursor cursor(data, packet);
    ULONGLONG value = 0;
    EXPECT_EQ(12u, spec->ReadField(cursor, 26533, FieldBytesReversed, 16, &value));
    EXPECT_EQ(0xABCu, value);
    ASSERT_EQ(1, packet.GetNumberOfFields());
    EXPECT_EQ(12, packet.GetFieldLength(1));
    // The packet's own attribute must carry the shortened length as well, not the 16 bits that
    // were asked for.
    EXPECT_EQ(12u, packet.GetFieldExtraAttr(1)->m_dwLength);
}

// --- the option lists ----------------------------------------------------------------------

struct OptionCase
{
    WORD id;
    ULONGLONG value;
    // Width of the value handed in, which may differ from the field's: value 5 of 26501 is looked
    // up with 16 bits and still finds its text.
    DWORD bits;
    const char* name;
    const char* abbr;
};

TEST(AtapiOptions, NameTheValuesOfTheirFields)
{
    // Covers named values, values inside a list that read "Reserved" or "Undefined", and two
    // lookups that give an empty text: value 0 of 26712, and the control byte 26505. Name and
    // abbreviation are separate texts, as "Mode 1(mandatory)" and "Mode 1" show.
    const OptionCase cases[] = {
        {AtapiOperationCode, 0xBC, 8, "Play CD", "Play CD"},
        {AtapiOperationCode, 0x47, 8, "Play Audio MSF", "Play Audio MSF"},
        {AtapiOperationCode, 0x1E, 8, "Prevent Allow Medium Removal", "Prevent/Allow Medium Removal"},
        {AtapiOperationCode, 0x42, 8, "Resd Sub Channel", "Resd Sub_channel"},
        {AtapiOperationCode, 0xFF, 8, "Unknown", "Unknown"},
        {26501, 1, 3, "Minimally blank the disc", "Minimally blank the disc"},
        {26501, 7, 3, "Reserved", "Reserved"},
        {26501, 5, 16, "Unclose the last session", "Unclose the last session"},
        {26540, 7, 3, "Reserved", "Reserved"},
        {26602, 17, 8, "Reserved", "Reserved"},
        {26602, 255, 8, "Undefined", "Undefined"},
        {26580, 2, 3, "Mode 1(mandatory)", "Mode 1"},
        {26750, 15, 8, "Send Timestamp data to the RMD cache", "Send Timestamp data to the RMD cache"},
        {26750, 48, 8, "Send a Disc Control Block", "Send a Disc Control Block"},
        {26750, 47, 8, "Reserved", "Reserved"},
        {26615, 13, 8, "The recording management data of the given field is returned.", "Returned Data: RMD "},
        {26712, 0, 4, "", ""},
        {26712, 9, 4, "Reserved", "Reserved"},
        {26712, 15, 4, "Data Block Type unknown (no track descriptor block)", "Data Block Type unknown"},
        {26582, 3, 2, "Reserved for future enhancement.", "Reserved"},
        {26505, 3, 8, "", ""},
    };
    CATAPISpec* spec = CATAPISpec::GetInstance();
    for (const OptionCase& c : cases) {
        const CAdvAnlzData value(c.value, c.bits);
        EXPECT_EQ(c.name, Text(spec->GetFieldOptionName(c.id, value))) << c.id << " " << c.value;
        EXPECT_EQ(c.abbr, Text(spec->GetFieldOptionAbbr(c.id, value))) << c.id << " " << c.value;
    }
}

// Every operation code has one entry: a named command's name or "Unknown",
// the names of the 56 named codes all different.
TEST(AtapiOptions, TheOperationCodeListCoversEveryCodeOnce)
{
    CATAPISpec* spec = CATAPISpec::GetInstance();
    std::set<std::string> named;
    int unknown = 0;
    for (int code = 0; code <= 0xFF; ++code) {
        const std::string name = Text(spec->GetFieldOptionName(AtapiOperationCode, CAdvAnlzData(ULONGLONG(code), 8)));
        ASSERT_FALSE(name.empty()) << code;
        if (name == "Unknown")
            ++unknown;
        else
            EXPECT_TRUE(named.insert(name).second) << name;
        const CATAPISpec::SCommandRow* row = CATAPISpec::FindCommand(static_cast<BYTE>(code));
        // Checked in one direction only: a code that is dispatched or handed over must have a name
        // in the list, but a named code is not required to have a row.
        if (row || CATAPISpec::IsHandedToScsi(static_cast<BYTE>(code))) {
            EXPECT_NE("Unknown", name) << code;
        }
    }
    // With the 200 unknown codes this makes 256, one answer for each possible byte. Naming a
    // further code moves one from the second count to the first.
    EXPECT_EQ(56u, named.size());
    EXPECT_EQ(200, unknown);
}

TEST(AtapiOptions, TheSpecHoldsTheTwentyFourListsAfterTheScsiOnes)
{
    EXPECT_EQ(24u, AtapiOptionLists().size());
    std::set<WORD> ids;
    for (const SOptionListRows& list : AtapiOptionLists()) {
        EXPECT_TRUE(ids.insert(list.fieldId).second) << list.fieldId;
        const SSpecFieldAttr& a = Attr(list.fieldId);
        // A list's width must equal the nominal length of its field in the table, so changing one
        // means changing the other.
        EXPECT_EQ(a.m_dwLength, list.width) << list.fieldId;
    }
}

} // namespace
