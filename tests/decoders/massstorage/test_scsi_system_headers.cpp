// The SCSI decoder against the kernel's own headers: the CDB lengths of the
// operation codes that <scsi/scsi.h> names, by the group code of every
// code, and the fixed sense data as struct request_sense of
// <linux/cdrom.h> lays it out.
#include "ScsiTestSupport.h"

#include <linux/cdrom.h>
#include <scsi/scsi.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace kelvadectest;

TEST(ScsiSystemHeaders, CommandLengthFollowsTheGroupCode)
{
    // The 22 codes of the decoder that the kernel names; the other five
    // (83h, 84h, A0h, A3h, A4h) by their group code below.
    const BYTE named[] = {TEST_UNIT_READY, REQUEST_SENSE,   READ_6,          WRITE_6,
                          INQUIRY,         MODE_SELECT,     RESERVE,         RELEASE,
                          MODE_SENSE,      RECEIVE_DIAGNOSTIC, SEND_DIAGNOSTIC, ALLOW_MEDIUM_REMOVAL,
                          WRITE_BUFFER,    READ_BUFFER,     LOG_SELECT,      LOG_SENSE,
                          MODE_SELECT_10,  RESERVE_10,      RELEASE_10,      MODE_SENSE_10,
                          PERSISTENT_RESERVE_IN, PERSISTENT_RESERVE_OUT};
    for (BYTE code : named)
        EXPECT_NE(0, CSCSIProtocolSpec::GetCommandLength(code)) << int(code);
    int decoded = 0;
    for (int code = 0; code < 256; ++code) {
        const BYTE length = CSCSIProtocolSpec::GetCommandLength(static_cast<BYTE>(code));
        if (length == 0)
            continue;
        ++decoded;
        const int group = code >> 5;
        const BYTE byGroup = group == 0 ? 6 : group <= 2 ? 10 : group == 4 ? 16 : group == 5 ? 12 : 0;
        EXPECT_EQ(byGroup, length) << code;
        // Every CDB reads as many bits as its length.
        ScsiBytes cdb(length, 0);
        cdb[0] = static_cast<BYTE>(code);
        DWORD bits = 0;
        for (const FieldSeen& f : ScsiFields(ScsiDecode(cdb), RequestSide))
            bits += f.length;
        EXPECT_EQ(length * 8u, bits) << code;
    }
    EXPECT_EQ(27, decoded);
    for (BYTE unknown : {0x28, 0xA7, 0xB4, 0xFF, 0x38})
        EXPECT_EQ(0, CSCSIProtocolSpec::GetCommandLength(unknown)) << int(unknown);
    EXPECT_EQ(16, CSCSIProtocolPacket().GetCommandLength(0x84));
}

TEST(ScsiSystemHeaders, SenseDataAsTheKernelLaysItOut)
{
    request_sense sense;
    std::memset(&sense, 0, sizeof sense);
    sense.error_code = 0x71;
    sense.valid = 1;
    sense.segment_number = 0x09;
    sense.sense_key = 0x0B;
    sense.ili = 1;
    const BYTE information[4] = {0x11, 0x22, 0x33, 0x44};
    std::memcpy(sense.information, information, 4);
    sense.add_sense_len = 14;
    const BYTE commandInfo[4] = {0xA1, 0xA2, 0xA3, 0xA4};
    std::memcpy(sense.command_info, commandInfo, 4);
    sense.asc = 0x3A;
    sense.ascq = 0x02;
    sense.fruc = 0x05;
    sense.sks[0] = 0x80 | 0x12;
    sense.sks[1] = 0x34;
    sense.sks[2] = 0x56;
    sense.asb[0] = 0xC1;
    sense.asb[3] = 0xC4;

    ScsiBytes bytes = {0x03, 0, 0, 0, 22, 0};
    const auto* raw = reinterpret_cast<const BYTE*>(&sense);
    bytes.insert(bytes.end(), raw, raw + 8 + sense.add_sense_len);
    const CSCSIProtocolPacket packet = ScsiDecode(bytes);
    EXPECT_EQ(0x71u, ScsiValue(packet, ScsiResponseCode));
    EXPECT_EQ("Deferred Errors", std::string(packet.GetSpec()
                                                ->GetFieldOptionName(ScsiResponseCode, CAdvAnlzData(0x71, 7))
                                                .c_str()));
    EXPECT_EQ(1u, ScsiValue(packet, ScsiValid));
    EXPECT_EQ(0x09u, ScsiValue(packet, ScsiInquiryObsolete));
    EXPECT_EQ(0x0Bu, ScsiValue(packet, ScsiSenseKey));
    EXPECT_EQ(1u, ScsiValue(packet, ScsiILI));
    EXPECT_EQ(0x11223344u, ScsiValue(packet, ScsiInformation));
    EXPECT_EQ(14u, ScsiValue(packet, ScsiAdditionalSenseLength));
    EXPECT_EQ(0xA1A2A3A4u, ScsiValue(packet, ScsiCommandSpecificInformation));
    EXPECT_EQ(0x3Au, ScsiValue(packet, ScsiAdditionalSenseCode));
    EXPECT_EQ(0x02u, ScsiValue(packet, ScsiAdditionalSenseCodeQualifier));
    EXPECT_EQ(0x05u, ScsiValue(packet, ScsiFieldReplaceableUnitCode));
    EXPECT_EQ(1u, ScsiValue(packet, ScsiSKSV));
    EXPECT_EQ(0x123456u, ScsiValue(packet, ScsiSenseKeySpecific, 1) << 16 | ScsiValue(packet, ScsiSenseKeySpecific, 2));
    // The additional sense bytes: asb[], to byte 7 + the additional length.
    EXPECT_EQ(32u, packet.GetFieldLength(packet.GetNumberOfFields()));
    EXPECT_EQ(0xC40000C1u, ScsiValue(packet, ScsiAdditionalSenseBytes));
}

} // namespace
