// The SCSI spec: its field table and layer, the named values of its fields,
// the command names it registers as formats, and decoding on a derived spec.
#include "ScsiTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kelvadectest;

// Queries the spec object that GetInstance returns and compares the answers with literal tables,
// and in the last test decodes a packet on a subclass of it. Option lookups go through OptionName,
// which pairs a raw value with its bit width in a CAdvAnlzData and turns the result into a
// std::string that gtest can compare and print. The tests share that one spec object, so the last
// one measures the change in its count of field references instead of expecting a fixed number.
std::string OptionName(WORD id, ULONGLONG value, unsigned char bits)
{
    return CSCSIProtocolSpec::GetInstance()->GetFieldOptionName(id, CAdvAnlzData(value, bits)).c_str();
}

TEST(ScsiSpec, NamedValuesOfItsFields)
{
    // An empty name means that the lookup finds nothing, either because the value is a gap in the
    // list (0x38) or because the field has no options (ScsiSenseKey). "Unknown" and "Reserved" are
    // real entries, so they must not be mistaken for a failed lookup.
    const struct
    {
        WORD id;
        ULONGLONG value;
        unsigned char bits;
        const char* name;
    } cases[] = {
        {ScsiOperationCode, 0x3B, 8, "WRITE BUFFER"},  // named before the range that covers it
        {ScsiOperationCode, 0x47, 8, "Unknown"},
        {ScsiOperationCode, 0xA7, 8, "MOVE MEDIUM ATTACHED"},
        {ScsiOperationCode, 0x38, 8, ""},
        {ScsiOperationCode, 0x4E, 8, ""},
        {ScsiOperationCode, 0xA0, 8, "REPORT LUNS"},
        {ScsiOperationCode, 0xA3, 8, "REPORT DEVICE IDENTIFIER"},
        {ScsiOperationCode, 0x5A, 8, "MODE SNSE(10)"},
        {ScsiOperationCode, 0xFF, 8, "Unknown"},
        {ScsiPeripheralDeviceType, 11, 5, "Defined by ASC IT8"},
        {ScsiPeripheralDeviceType, 16, 5, "Reserved"},
        {ScsiPeripheralDeviceType, 20, 5, "Reserved"},
        {ScsiPeripheralDeviceType, 31, 5, "Unknown or no Device Type"},
        {ScsiResponseCode, 0x70, 7, "Current Errors"},
        {ScsiResponseCode, 0x72, 7, ""},
        {ScsiMode, 10, 4, "Echo buffer"},
        {ScsiMode, 9, 4, "Reserved"},
        {ScsiVersion, 0x05, 8, ""},
        {ScsiVersion, 0x04, 8, "The device complies to this standard."},
        {ScsiSenseKey, 5, 4, ""},  // a field without options
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.name), OptionName(c.id, c.value, c.bits)) << c.id << " " << c.value;
    // The same value 4 has a longer name in the table above; name and abbreviation are separate
    // texts of one option.
    EXPECT_EQ("Complies to this standard.",
              std::string(CSCSIProtocolSpec::GetInstance()->GetFieldOptionAbbr(ScsiVersion, CAdvAnlzData(4, 8)).c_str()));
    // Every operation code but the two gaps has a name.
    int unnamed = 0;
    // The counter is an int because a BYTE would wrap from 255 to 0 and the loop would not end.
    // Each empty name adds 1. The table above already shows 0x38 and 0x4E to be empty, so a total
    // of 2 proves that the other 254 codes are named.
    for (int code = 0; code < 256; ++code)
        unnamed += OptionName(ScsiOperationCode, static_cast<ULONGLONG>(code), 8).empty();
    EXPECT_EQ(2, unnamed);
    // These count list entries, not values: 48 entries name 254 codes, because one entry can cover
    // a range.
    EXPECT_EQ(48, CSCSIProtocolSpec::GetInstance()->GetNumberOfFieldOptions(ScsiOperationCode));
    EXPECT_EQ(19, CSCSIProtocolSpec::GetInstance()->GetNumberOfFieldOptions(ScsiPeripheralDeviceType));
}

TEST(ScsiSpec, FormatsNameTheCommandsInOrder)
{
    CSCSIProtocolSpec* spec = CSCSIProtocolSpec::GetInstance();
    CByteArray formats;
    // Asserted, since the loop below reads 29 elements and must not run on a shorter list.
    ASSERT_EQ(29, spec->GetAvailableFormats(formats));
    // The order is that of registration, not of the code values, so a format added in the middle
    // shifts all those behind it.
    const BYTE order[] = {0x83, 0x12, 0x4C, 0x4D, 0x15, 0x55, 0x1A, 0x5A, 0xA7, 0x5E, 0x5F, 0x1E, 0x3C, 0xB4, 0x84,
                          0x1C, 0x57, 0x17, 0xA3, 0xA0, 0x03, 0x56, 0x16, 0x1D, 0xA4, 0x00, 0x3B, 0x0A, 0x08};
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ(order[i], formats[i]) << i;
    EXPECT_EQ("MODE SENSE(10)", spec->GetFormatName(0x5A));
    EXPECT_EQ("PERSISTEN RESERVE OUT", spec->GetFormatName(0x5F));
    // Formats and options are separate lists: 0x28 has an option name, as it is not one of the two
    // gaps, but no format.
    EXPECT_EQ("", spec->GetFormatName(0x28));
}

TEST(ScsiSpec, LayerAndAttributesCoverTheBlock)
{
    CSCSIProtocolSpec* spec = CSCSIProtocolSpec::GetInstance();
    ASSERT_EQ(140, spec->GetNumberOfLayerFields());
    for (int i = 0; i < 140; ++i) {
        const WORD id = spec->GetLayerFieldId(i);
        // Ids follow the position in the layer without gaps, 22000 to 22139, so a field inserted
        // in the middle would renumber the later ones. 22140, checked below, is the first id past
        // the end.
        EXPECT_EQ(22000 + i, id);
        const SSpecFieldAttr* attr = spec->GetDefaultFieldAttr(id);
        // Stops the test here, because the next lines dereference the pointer.
        ASSERT_NE(nullptr, attr) << id;
        EXPECT_EQ(attr->m_strName, spec->GetLayerFieldName(id));
        EXPECT_FALSE(attr->m_strDescription.IsEmpty()) << id;
    }
    EXPECT_EQ("Service Action Available Data", spec->GetDefaultFieldAttr(ScsiAvailableData)->m_strAbbr);
    EXPECT_EQ("Sense-Key Specific Valid", spec->GetDefaultFieldAttr(ScsiSKSV)->m_strDescription);
    EXPECT_EQ(0u, spec->GetDefaultFieldAttr(ScsiSegmentDescriptors)->m_dwLength);
    EXPECT_EQ(nullptr, spec->GetDefaultFieldAttr(22140));
    // An id that the base class defines must still resolve through the SCSI spec's lookup.
    EXPECT_NE(nullptr, spec->GetDefaultFieldAttr(CProtocolSpec::UnexpectedFieldId));
}

// A spec built on the SCSI spec, as the RBC and ATAPI specs are, that names
// the SCSI ids otherwise.
class CDerivedScsiSpec : public CSCSIProtocolSpec
{
public:
    const SSpecFieldAttr* GetDefaultFieldAttr(WORD fieldId) const override
    {
        // All SCSI ids get the one m_Other entry, and other ids still reach the base lookup. A
        // decoder that asked this override for a SCSI field would therefore show "Other".
        return fieldId >= ScsiFirstField && fieldId <= ScsiLastField ? &m_Other : CSCSIProtocolSpec::GetDefaultFieldAttr(fieldId);
    }

private:
    SSpecFieldAttr m_Other{ScsiOperationCode, "Other", "Other", "Other", 0, 3};
};

TEST(ScsiSpec, DecodingOnADerivedSpecReadsTheScsiTableIntoItsOwnCopies)
{
    CDerivedScsiSpec derived;
    CSCSIProtocolSpec* single = CSCSIProtocolSpec::GetInstance();
    // Taken before the decode, so that the comparison at the end shows whether decoding on the
    // derived spec added copies to the shared one.
    const INT_PTR singleCopies = single->GetNumberOfFieldReferences();

    // A layout only this test decodes, so the program's spec would need new
    // copies for it.
    CSCSIProtocolPacket packet;
    // 0x1E has a 6-byte CDB; C4 C5 C6 lie behind it. In byte 4, 0x03 splits into the low two bits,
    // ScsiPrevent = 3, and six reserved bits of 0. The expected request fields add up to 8 + 24 +
    // 2 + 6 + 8 = 48 bits, which is the CDB alone.
    const CAdvAnlzData data = ScsiBits({0x1E, 0, 0, 0, 0x03, 0, 0xC4, 0xC5, 0xC6});
    ASSERT_EQ(1, derived.InterpretPacketData(data, packet, 0));
    EXPECT_EQ("", ScsiPacketFault(packet, data));
    EXPECT_EQ("PREVENT ALLOW MEDIUM REMOVAL", packet.GetRequestName());
    EXPECT_EQ(
        (std::vector<FieldSeen>{{ScsiOperationCode, 8, 0x1E}, {ScsiReserved, 24, 0}, {ScsiPrevent, 2, 3}, {ScsiReserved, 6, 0}, {ScsiControl, 8, 0}}),
        ScsiFields(packet, RequestSide));
    // Field numbers start at 1, so 3 is ScsiPrevent. "Prevent" instead of "Other" shows that the
    // name came from the SCSI table and not from the override.
    EXPECT_EQ("Prevent", packet.GetFieldName(3));
    EXPECT_EQ(5, derived.GetNumberOfFieldReferences());
    EXPECT_EQ(singleCopies, single->GetNumberOfFieldReferences());
    // The derived spec's option lists and formats are the SCSI spec's.
    EXPECT_EQ("INQUIRY", std::string(derived.GetFieldOptionName(ScsiOperationCode, CAdvAnlzData(0x12, 8)).c_str()));
    EXPECT_EQ("RECEIVE", derived.GetFormatName(0x08));
}

} // namespace
