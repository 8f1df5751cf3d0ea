// The SCSI decoder's data records: what follows the CDB in the same buffer,
// read by the operation code alone.
#include "ScsiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

// Joins a data record directly behind a CDB, decodes the buffer and compares the response side of
// the packet. Cdb and Counting build the bytes and ScsiJoin puts them together, so the decoder
// gets no separate hint where the data start. The table covers one record layout per row; the
// tests after it set single bytes in larger records to check offsets, lengths that disagree with
// the data, and the limit on the number of fields. Numbers in the records are big-endian, while
// opaque content such as LUNs, identifiers and inline data keeps wire order with the first byte
// lowest.
ScsiBytes Cdb(std::initializer_list<BYTE> bytes)
{
    return ScsiBytes(bytes);
}

// Bytes from..from+count-1.
ScsiBytes Counting(BYTE from, size_t count)
{
    ScsiBytes bytes(count);
    // The cast wraps after 255, so a count above 256 repeats the sequence: Counting(0, 544) holds
    // 0 to 255 twice and then 0 to 31.
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<BYTE>(from + i);
    return bytes;
}

// One record layout: the buffer to decode and what its response side must show. The request side
// is left to the command tests.
struct DataCase
{
    const char* label;
    // CDB and record in one buffer. The lengths in the CDB need not match the bytes supplied;
    // several rows announce more than they carry.
    ScsiBytes bytes;
    const char* responseName;
    // Every response field in order, reserved ones included. An empty field has to be listed as
    // well, such as the segment descriptors of width 0 in the extended copy row.
    std::vector<FieldSeen> response;
};

// Lets GoogleTest name a failing row by its label, which says more than a dump of the struct.
void PrintTo(const DataCase& c, std::ostream* os)
{
    *os << c.label;
}

class ScsiDataRecords : public testing::TestWithParam<DataCase>
{
};

TEST_P(ScsiDataRecords, ShowTheRecordAsResponseFields)
{
    const DataCase& c = GetParam();
    const CSCSIProtocolPacket packet = ScsiDecode(c.bytes);
    EXPECT_EQ(std::string(c.responseName), packet.GetResponseName().c_str());
    // Checked apart from the field list, because the decoder can set this flag for a command that
    // yields no response field.
    EXPECT_EQ(1, packet.GetHasResponse());
    // Compares the two lists as wholes, so an additional field at the end fails as surely as a
    // wrong value.
    EXPECT_EQ(c.response, ScsiFields(packet, ResponseSide));
}

// Service action 0 in byte 1 makes the bytes after the 8-byte header a list of 8-byte keys.
const ScsiBytes kReadKeys = Cdb({0x5E, 0x00, 0, 0, 0, 0, 0, 0x00, 0x20, 0});
// Differs from kReadKeys only in service action 1, which makes the same bytes a 16-byte
// descriptor: key, scope address, type and scope.
const ScsiBytes kReadReservation = Cdb({0x5E, 0x01, 0, 0, 0, 0, 0, 0x00, 0x20, 0});
// Announces an allocation length of 0x100 bytes, more than any use supplies, so the number of LUNs
// follows from the list length and the data present.
const ScsiBytes kReportLuns = Cdb({0xA0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0, 0});
// Bytes 10 to 13 announce a parameter list of 0x100 bytes. The table row supplies 16 + 64 + 2 =
// 82, and the record still splits by the lengths in its own header.
const ScsiBytes kExtendedCopy = Cdb({0x83, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0, 0});
// The allocation length is 18, yet the table row supplies 20 sense bytes and expects the last two
// as additional sense bytes. They are covered by the record's own length: byte 7 holds 12, and 8 +
// 12 = 20.
const ScsiBytes kRequestSense = Cdb({0x03, 0, 0, 0, 0x12, 0});

// Counts in the records come from lengths in the data or the CDB. In the extended copy row the
// target length 0x40 is 64 bytes, two descriptors of 32 bytes or 256 bits each. In the SEND row
// the transfer length 14 less 12 gives two sense data types, so the third byte, 0x72, is not
// expected. Bits run from bit 0 up: sense byte 2 is 0x25, which gives key 5, a clear reserved bit
// and ILI set.
INSTANTIATE_TEST_SUITE_P(
    Records, ScsiDataRecords,
    testing::Values(
        DataCase{"fixed sense data: SKSV in bit 7 of byte 15, the additional bytes from byte 18",
                 ScsiJoin(kRequestSense, {0xF0, 0x00, 0x25, 0x00, 0x00, 0x01, 0x02, 0x0C, 0xAA, 0xBB, 0xCC, 0xDD,
                                          0x24, 0x01, 0x07, 0x85, 0x12, 0x34, 0x5E, 0x6F}),
                 "Sense Data",
                 {{ScsiResponseCode, 7, 0x70},
                  {ScsiValid, 1, 1},
                  {ScsiInquiryObsolete, 8, 0},
                  {ScsiSenseKey, 4, 5},
                  {ScsiDataReserved, 1, 0},
                  {ScsiILI, 1, 1},
                  {ScsiEOM, 1, 0},
                  {ScsiFileMark, 1, 0},
                  {ScsiInformation, 32, 0x00000102},
                  {ScsiAdditionalSenseLength, 8, 0x0C},
                  {ScsiCommandSpecificInformation, 32, 0xAABBCCDD},
                  {ScsiAdditionalSenseCode, 8, 0x24},
                  {ScsiAdditionalSenseCodeQualifier, 8, 0x01},
                  {ScsiFieldReplaceableUnitCode, 8, 0x07},
                  {ScsiSenseKeySpecific, 7, 0x05},
                  {ScsiSKSV, 1, 1},
                  {ScsiSenseKeySpecific, 16, 0x1234},
                  {ScsiAdditionalSenseBytes, 16, 0x6F5E}}},
        DataCase{"report luns: two LUNs in the order of the wire",
                 ScsiJoin(kReportLuns, {0, 0, 0, 16, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x40, 2, 0, 0, 0, 0, 0, 0}),
                 "Report Luns Parameter List",
                 {{ScsiLunsListLength, 32, 16},
                  {ScsiParameterReserved, 32, 0},
                  {ScsiLun, 64, 0x0100},
                  {ScsiLun, 64, 0x0240}}},
        DataCase{"report luns: the list ends with the data",
                 ScsiJoin(kReportLuns, {0, 0, 0, 16, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}),
                 "Report Luns Parameter List",
                 {{ScsiLunsListLength, 32, 16}, {ScsiParameterReserved, 32, 0}, {ScsiLun, 64, 0x0100}}},
        DataCase{"read keys: each key a Reservation Key",
                 ScsiJoin(kReadKeys, {0, 0, 0, 5, 0, 0, 0, 8, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}),
                 "Persistent Reserve in Parameter Data",
                 {{ScsiGeneration, 32, 5}, {ScsiAdditionalLength, 32, 8}, {ScsiReservationKey, 64, 0x1122334455667788}}},
        DataCase{"read reservation: one 16-byte descriptor field by field",
                 ScsiJoin(kReadReservation, {0, 0, 0, 7, 0, 0, 0, 16, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                             0x88, 0, 0, 0x01, 0x02, 0, 0x05, 0, 0}),
                 "Persistent Reserve in Parameter Data",
                 {{ScsiGeneration, 32, 7},
                  {ScsiAdditionalLength, 32, 16},
                  {ScsiReservationKey, 64, 0x1122334455667788},
                  {ScsiServiceScopeSpecificAddress, 32, 0x0102},
                  {ScsiParameterReserved, 8, 0},
                  {ScsiType, 4, 5},
                  {ScsiScope, 4, 0},
                  {ScsiParameterObsolete, 16, 0}}},
        DataCase{"persistent reserve out parameter list",
                 ScsiJoin(Cdb({0x5F, 0x00, 0x03, 0, 0, 0, 0, 0, 24, 0}),
                          {0, 0, 0, 0, 0, 0, 0, 0xAB, 0, 0, 0, 0, 0, 0, 0xCD, 0xEF, 0, 0, 0, 0, 0x01, 0, 0, 0}),
                 "Persistent Reserve Out Parameter List",
                 {{ScsiReservationKey, 64, 0xAB},
                  {ScsiServiceActionReservationKey, 64, 0xCDEF},
                  {ScsiServiceScopeSpecificAddress, 32, 0},
                  {ScsiAPTPL, 1, 1},
                  {ScsiParameterReserved, 15, 0},
                  {ScsiParameterObsolete, 16, 0}}},
        DataCase{"extended copy: two target descriptors, no segment descriptors, inline data",
                 ScsiJoin(ScsiJoin(kExtendedCopy, {0x01, 0x00, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}),
                          ScsiJoin(ScsiBytes(64, 0xE4), {0x12, 0x34})),
                 "Extended Copy Parameter List",
                 {{ScsiCopyListIdentifier, 8, 1},
                  {ScsiPeriority, 3, 0},
                  {ScsiCopyReserved, 1, 0},
                  {ScsiNRCR, 1, 0},
                  {ScsiSTR, 1, 0},
                  {ScsiCopyReserved, 2, 0},
                  {ScsiTargetDescriptorLength, 16, 0x40},
                  {ScsiCopyReserved, 32, 0},
                  {ScsiSegmentDescriptorLength, 32, 0},
                  {ScsiInlineDataLength, 32, 2},
                  {ScsiTargetDescriptor, 256, 0xE4E4E4E4E4E4E4E4},
                  {ScsiTargetDescriptor, 256, 0xE4E4E4E4E4E4E4E4},
                  {ScsiSegmentDescriptors, 0, 0},
                  {ScsiInlineData, 16, 0x3412}}},
        DataCase{"read buffer mode 0: combined header",
                 ScsiJoin(Cdb({0x3C, 0x00, 0, 0, 0, 0, 0, 0, 4, 0}), {0, 0x01, 0x02, 0x03}),
                 "Read Buffer Data",
                 {{ScsiBufferReserved, 8, 0}, {ScsiBufferCapacity, 24, 0x010203}}},
        DataCase{"read buffer mode 3: descriptor",
                 ScsiJoin(Cdb({0x3C, 0x03, 0, 0, 0, 0, 0, 0, 4, 0}), {0x09, 0x00, 0x10, 0x00}),
                 "Read Buffer Data",
                 {{ScsiOffsetBoundary, 8, 9}, {ScsiBufferCapacity, 24, 0x1000}}},
        DataCase{"read buffer mode 0Bh: echo buffer descriptor, EBOS in bit 0 of byte 0",
                 ScsiJoin(Cdb({0x3C, 0x0B, 0, 0, 0, 0, 0, 0, 4, 0}), {0x01, 0x00, 0x01, 0x02}),
                 "Read Buffer Data",
                 {{ScsiEBOS, 1, 1}, {ScsiBufferReserved, 7, 0}, {ScsiBufferReserved, 8, 0}, {ScsiBufferCapacity, 16, 0x0102}}},
        DataCase{"receive copy results: copy status",
                 ScsiJoin(Cdb({0x84, 0x00, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0C, 0, 0}),
                          {0, 0, 0, 8, 0x81, 0x00, 0x03, 0x02, 0, 0, 0x10, 0x00}),
                 "Copy Status",
                 {{ScsiAvailableData, 32, 8},
                  {ScsiStatus, 7, 1},
                  {ScsiHDD, 1, 1},
                  {ScsiSegmentProcessed, 16, 3},
                  {ScsiTransferCountUnits, 8, 2},
                  {ScsiTransferCount, 32, 0x1000}}},
        DataCase{"receive copy results: receive data",
                 ScsiJoin(Cdb({0x84, 0x01, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0C, 0, 0}), {0, 0, 0, 2, 0xAA, 0xBB}),
                 "Receive Data",
                 {{ScsiAvailableData, 32, 2}, {ScsiHeld, 16, 0xBBAA}}},
        DataCase{"report device identifier",
                 ScsiJoin(Cdb({0xA3, 0x05, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0}), {0, 0, 0, 3, 'a', 'b', 'c'}),
                 "Report Device Identifier Parameter List",
                 {{ScsiIdentifierLength, 32, 3}, {ScsiIdentifier, 24, 0x636261}}},
        DataCase{"send: header, then one byte per sense data type, transfer length less 12 of them",
                 ScsiJoin(Cdb({0x0A, 0x00, 0x00, 0x00, 14, 0}), {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0x70, 0x71, 0x72}),
                 "Send Data",
                 {{ScsiDataReserved, 7, 0},
                  {ScsiSCSI3, 1, 1},
                  {ScsiDataReserved, 16, 0},
                  {ScsiSendLun, 64, 3},
                  {ScsiSenseDataType, 8, 0x70},
                  {ScsiSenseDataType, 8, 0x71}}},
        DataCase{"reserve(10) with 3rdPty: the third party device id follows",
                 ScsiJoin(Cdb({0x56, 0x10, 0, 0x07, 0, 0, 0, 0, 8, 0}), {1, 2, 3, 4, 5, 6, 7, 8}),
                 "Reserve 10 Parameter List",
                 {{ScsiThirdPartyDeviceIdData, 64, 0x0807060504030201}}}));

TEST(ScsiData, FailedSegmentDetailsReadTheirSenseData)
{
    // The fixed part of the record is 60 bytes; the sense data are appended behind it.
    ScsiBytes data(60, 0);
    // Low byte of the big-endian available data count, which excludes its own four bytes: 56 more
    // fixed bytes and 4 of sense data make 60, and 64 with the count itself, the allocation length
    // in the CDB below.
    data[3] = 60;
    data[56] = 0x02;
    // Low byte of the sense data length, directly before the sense data; it must equal the four
    // bytes appended next.
    data[59] = 4;
    data = ScsiJoin(data, {0x70, 0, 5, 0});
    const CSCSIProtocolPacket packet =
        ScsiDecode(ScsiJoin(Cdb({0x84, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0}), data));
    EXPECT_EQ("Failed Segment Details", packet.GetResponseName());
    EXPECT_EQ(2u, ScsiValue(packet, ScsiExtendedCopyCommandStatus));
    EXPECT_EQ(4u, ScsiValue(packet, ScsiSenseDataLength));
    // The sense data stay one opaque field here, first byte lowest: 70 00 05 00 reads 0x00050070.
    EXPECT_EQ(0x00050070u, ScsiValue(packet, ScsiSenseData));
}

// The operating parameters read the maximum stream device transfer size once
// (bytes 28 to 31); bytes 32 to 35 are reserved, the counts and
// granularities bytes 36 to 39, the descriptor list length byte 43.
TEST(ScsiData, OperatingParametersKeepTheirByteOffsets)
{
    // Each byte holds its own offset, so a value tells where it was read: 0x1C1D1E1F can only come
    // from bytes 28 to 31. A field shifted by one byte would show at once.
    ScsiBytes data = Counting(0x00, 44);
    // Bytes after the four-byte count: 44 + 2 - 4 = 42.
    data[3] = 42;
    // Replaces the offset pattern, because this byte is the number of type codes appended next.
    data[43] = 2;
    data = ScsiJoin(data, {0x02, 0x04});
    const CSCSIProtocolPacket packet =
        ScsiDecode(ScsiJoin(Cdb({0x84, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 48, 0, 0}), data));
    EXPECT_EQ("Operating Parameters", packet.GetResponseName());
    // A second field with this id would push every later field four bytes on.
    EXPECT_EQ(1, ScsiCount(packet, ScsiMaxStreamDeviceTransferSize));
    EXPECT_EQ(0x1C1D1E1Fu, ScsiValue(packet, ScsiMaxStreamDeviceTransferSize));
    // The last argument picks the occurrence, counted from 1. Reserved bytes keep wire order, so
    // bytes 4 to 7 read 0x07060504, the reverse of the big-endian counts.
    EXPECT_EQ(0x07060504u, ScsiValue(packet, ScsiCopyResultReserved, 1));
    EXPECT_EQ(0x23222120u, ScsiValue(packet, ScsiCopyResultReserved, 2));
    EXPECT_EQ(0x24u, ScsiValue(packet, ScsiMaxConcurrentCopies));
    EXPECT_EQ(0x27u, ScsiValue(packet, ScsiHeldDataGranularity));
    // This id holds the length of the list; the codes themselves are in the field checked next.
    EXPECT_EQ(2u, ScsiValue(packet, ScsiImplementedDescriptorTypeCodes));
    EXPECT_EQ(0x0402u, ScsiValue(packet, ScsiListOfImplementedDescriptorTypeCodes));
    // Bytes 8 and 9 as one big-endian number, directly after the first reserved field.
    EXPECT_EQ(0x0809u, ScsiValue(packet, ScsiMaxTargetDescriptorCount));
    EXPECT_EQ(0x0A0Bu, ScsiValue(packet, ScsiMaxSegmentDescriptorCount));
}

TEST(ScsiData, StandardInquiryDataStopsWhereTheAllocationLengthSays)
{
    // Large enough for the complete record; the cases below pass slices of it or change its
    // additional length.
    ScsiBytes data(96, 0);
    data[0] = 0x00;
    data[1] = 0x80;
    data[2] = 0x04;
    data[3] = 0x02;
    // The additional length counts from byte 5: 5 + 91 = 96, the size of the record.
    data[4] = 91;
    // Three space-padded texts of 8, 16 and 4 characters. Copied to byte 8 they end at byte 35, so
    // an allocation length of 36 cuts exactly behind the revision.
    const char* text = "VENDOR  PRODUCT NAME    1.00";
    for (int i = 0; i < 28; ++i)
        data[8 + i] = static_cast<BYTE>(text[i]);

    // 36: the last field is the product revision, read big-endian.
    const CSCSIProtocolPacket short36 =
        ScsiDecode(ScsiJoin(Cdb({0x12, 0, 0, 0, 36, 0}), ScsiBytes(data.begin(), data.begin() + 36)));
    EXPECT_EQ("Standard Inquiry Data", short36.GetResponseName());
    // Field numbers start at 1, so the number of fields is also the number of the last one.
    EXPECT_EQ(ScsiProductVersionLevel, short36.GetFieldId(short36.GetNumberOfFields()));
    // The characters "1.00" with the first in the highest byte; text fields are read big-endian,
    // unlike the opaque ones.
    EXPECT_EQ(0x312E3030u, ScsiValue(short36, ScsiProductVersionLevel));
    EXPECT_EQ(0x56454E444F522020u, ScsiValue(short36, ScsiVendorIdentification));
    EXPECT_EQ(1u, ScsiValue(short36, ScsiRMB));
    EXPECT_EQ(4u, ScsiValue(short36, ScsiVersion));

    // 4: the first four bytes only.
    const CSCSIProtocolPacket short4 = ScsiDecode(ScsiJoin(Cdb({0x12, 0, 0, 0, 4, 0}), ScsiBytes(data.begin(), data.begin() + 4)));
    // The field that ends the fourth byte is the last one: the allocation length stops the record
    // without adding empty fields for the rest.
    EXPECT_EQ(ScsiAERC, short4.GetFieldId(short4.GetNumberOfFields()));
    EXPECT_EQ(10, short4.GetNumberOfResponseFields());

    // 96 with an additional length of 91: the record is complete and the
    // last vendor-specific field empty.
    const CSCSIProtocolPacket full = ScsiDecode(ScsiJoin(Cdb({0x12, 0, 0, 0, 96, 0}), data));
    const std::vector<FieldSeen> response = ScsiFields(full, ResponseSide);
    // Guards the two reads from the end of the list below.
    ASSERT_EQ(10u + 22u + 5u + 8u + 2u, response.size());
    EXPECT_EQ((FieldSeen{ScsiVendorSpecific, 0, 0}), response.back());
    // 176 bits are 22 bytes, bytes 74 to 95, which completes the 96 and leaves nothing for the
    // vendor-specific field.
    EXPECT_EQ((FieldSeen{ScsiDataReserved, 176, 0}), response[response.size() - 2]);

    // An additional length below 4 wraps the last field's length: it takes
    // all that is left.
    data[4] = 2;
    // The buffer is now 100 bytes with four behind the full record, so the last field has
    // something to take: 01 02 03 04 in wire order reads 0x04030201.
    const CSCSIProtocolPacket wrapped = ScsiDecode(ScsiJoin(Cdb({0x12, 0, 0, 0, 100, 0}), ScsiJoin(data, {1, 2, 3, 4})));
    EXPECT_EQ((FieldSeen{ScsiVendorSpecific, 32, 0x04030201}), ScsiFields(wrapped, ResponseSide).back());
}

TEST(ScsiData, SetDeviceIdentifierCountsTheIdentifierAsRequest)
{
    // A parameter list length of 0 reads the default 8 bits.
    const CSCSIProtocolPacket packet =
        ScsiDecode(ScsiJoin(Cdb({0xA4, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), {0x41, 0x42}));
    // The identifier is the tenth field. It travels to the device, so it counts on the request
    // side although it lies behind the CDB.
    EXPECT_EQ(10, packet.GetNumberOfRequestFields());
    EXPECT_EQ(0, packet.GetNumberOfResponseFields());
    EXPECT_EQ(0, packet.GetHasResponse());
    // Only the first of the two bytes supplied is read, 0x41; the field would be 16 bits wide if
    // it took all the data.
    EXPECT_EQ((FieldSeen{ScsiIdentifier, 8, 0x41}), ScsiFields(packet, RequestSide).back());
}

TEST(ScsiData, CountsFromTheDataNeverOutrunTheData)
{
    // A LUN list of 2^32 - 8 bytes over two LUNs: two LUN fields.
    const CSCSIProtocolPacket luns = ScsiDecode(ScsiJoin(kReportLuns, ScsiJoin({0xFF, 0xFF, 0xFF, 0xF8, 0, 0, 0, 0}, ScsiBytes(16, 1))));
    // The announced length stands for 536870911 LUNs of 8 bytes; the 16 bytes present must bound
    // the loop.
    EXPECT_EQ(2, ScsiCount(luns, ScsiLun));
    // 64 reservation keys announced, none there: one empty key.
    const CSCSIProtocolPacket keys = ScsiDecode(ScsiJoin(kReadKeys, {0, 0, 0, 1, 0, 0, 2, 0}));
    // The header announces 0x200 = 512 bytes, 64 keys of 8 bytes. Reading stops at the first key
    // that finds no data.
    ASSERT_EQ(1, ScsiCount(keys, ScsiReservationKey));
    EXPECT_EQ(0u, keys.GetFieldLength(keys.GetNumberOfFields()));
    // A segment descriptor length whose bits do not fit 32 bits takes all
    // that is left, not the few bits its product wraps to.
    const CSCSIProtocolPacket copy = ScsiDecode(ScsiJoin(
        ScsiJoin(kExtendedCopy, {0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 1, 0, 0, 0, 0}), ScsiBytes(40, 0x5C)));
    // The length is 0x20000001 bytes; times 8 that is 0x100000008, which 32 bits would cut to 8.
    // The field before the last is checked because the inline data field still follows it.
    EXPECT_EQ(40u * 8u, copy.GetFieldLength(copy.GetNumberOfFields() - 1));
    EXPECT_EQ(ScsiSegmentDescriptors, copy.GetFieldId(copy.GetNumberOfFields() - 1));
}

// Data capped at 550 bytes: a SEND record of one-byte fields reaches the
// packet's limit, and its last field holds all that is left.
TEST(ScsiData, LongSendDataEndsWithOneFieldHoldingTheRest)
{
    // The transfer length 0x0220 is 544, the size of the data; with the 6-byte CDB that makes 550.
    // Less 12, it asks for 532 one-byte fields, more than a BYTE can number.
    ScsiBytes bytes = ScsiJoin(Cdb({0x0A, 0x00, 0x00, 0x02, 0x20, 0}), Counting(0, 544));
    const CSCSIProtocolPacket packet = ScsiDecode(bytes);
    ASSERT_EQ(CAdvAnlzPacket::MaxFields, packet.GetNumberOfFields());
    EXPECT_EQ(5, packet.GetNumberOfRequestFields());
    EXPECT_EQ(CAdvAnlzPacket::MaxFields - 5, packet.GetNumberOfResponseFields());
    const BYTE last = packet.GetNumberOfFields();
    // The remainder gets the id for unexpected data, not that of a sense data type, so a reader
    // can tell it from a regular field.
    EXPECT_EQ(CProtocolSpec::UnexpectedFieldId, packet.GetFieldId(last));
    DWORD bits = 0;
    for (BYTE n = 1; n <= last; ++n)
        bits += packet.GetFieldLength(n);
    // The widths add up to every bit of the input, 4400, so reaching the limit neither drops data
    // nor counts any twice.
    EXPECT_EQ(550u * 8u, bits);
}

TEST(ScsiData, ReleaseTenReadsTheThirdPartyIdOnlyWith3rdPty)
{
    // Long Id alone: RESERVE(10) reads the id, RELEASE(10) does not.
    const ScsiBytes id = {1, 2, 3, 4, 5, 6, 7, 8};
    // Byte 1 is 0x02 here, Long Id without 3rdPty; the table row for RESERVE(10) sets 3rdPty with
    // 0x10. Either bit makes RESERVE(10) read the id.
    EXPECT_EQ(1, ScsiCount(ScsiDecode(ScsiJoin(Cdb({0x56, 0x02, 0, 0, 0, 0, 0, 0, 8, 0}), id)), ScsiThirdPartyDeviceIdData));
    const CSCSIProtocolPacket release = ScsiDecode(ScsiJoin(Cdb({0x57, 0x02, 0, 0, 0, 0, 0, 0, 8, 0}), id));
    EXPECT_EQ(0, ScsiCount(release, ScsiThirdPartyDeviceIdData));
    // The flag and the name follow from the opcode even though the id is not read.
    EXPECT_EQ(1, release.GetHasResponse());
    EXPECT_EQ("Release 10 Parameter List", release.GetResponseName());
}

} // namespace
