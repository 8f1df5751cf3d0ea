// The HCI decoder's frame: its field table, the dispatch on the packet type,
// the counts and the kept attribute copies.
#include "HciTestSupport.h"

#include "decoders/bluetooth/HCITexts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace kelvadectest;

TEST(HciFieldTable, EveryIdOnceWithTheTextsUsersKnow)
{
    CHCISpec* spec = CHCISpec::GetInstance();
    // The ids run without a gap from 27000 to 27280, and the index is the distance from the first.
    // Adding or removing a field moves this count, the loop bound and the first id past the block,
    // so those numbers change together.
    ASSERT_EQ(281, spec->GetNumberOfLayerFields());
    std::set<std::string> descriptions;
    for (int i = 0; i < 281; ++i) {
        const WORD id = spec->GetLayerFieldId(i);
        ASSERT_EQ(27000 + i, id);
        const SSpecFieldAttr* attr = spec->GetDefaultFieldAttr(id);
        ASSERT_NE(nullptr, attr) << id;
        EXPECT_EQ(id, attr->m_wFieldId);
        EXPECT_EQ(spec->GetLayerFieldName(id), attr->m_strName) << id;
        EXPECT_EQ(attr->m_dwLength, attr->m_dwMinLength) << id;
        EXPECT_EQ(attr->m_dwLength, attr->m_dwMaxLength) << id;
        EXPECT_FALSE(attr->m_strDescription.IsEmpty()) << id;
        descriptions.insert(attr->m_strDescription.c_str());
    }
    // 281 ids share 254 texts, so 27 of them repeat a text that another id already has. A
    // description therefore cannot serve as a key back to its field.
    EXPECT_EQ(254u, descriptions.size());
    // Beyond the block the framework's common attributes answer.
    EXPECT_EQ(nullptr, spec->GetDefaultFieldAttr(26999));
    EXPECT_EQ(nullptr, spec->GetDefaultFieldAttr(27281));
    EXPECT_NE(nullptr, spec->GetDefaultFieldAttr(CProtocolSpec::UnexpectedFieldId));

    // Returns a copy and dereferences without a check, so it is for ids known to have an
    // attribute. The copy lives to the end of the calling expression, long enough for the string
    // made from it.
    const auto attr = [&](WORD id) { return *spec->GetDefaultFieldAttr(id); };
    EXPECT_EQ("Total_Length", std::string(spec->GetLayerFieldName(27013)));
    EXPECT_EQ("Total-Length", std::string(attr(27013).m_strAbbr));
    // The expected texts are those the table holds: an abbreviation that is the name plus a tab,
    // one that equals the next id's name, one that stops inside a word. Tidying such a text in the
    // table fails here.
    EXPECT_EQ(std::string(attr(27126).m_strName) + "\t", std::string(attr(27126).m_strAbbr));
    EXPECT_EQ(attr(27022).m_strName, attr(27021).m_strAbbr);
    EXPECT_EQ("ReadFailedContactCounterFailedContactCounte", std::string(attr(27256).m_strAbbr));
    EXPECT_EQ(0u, attr(27053).m_dwLength);
    EXPECT_EQ(255u, attr(27128).m_dwLength);
    EXPECT_EQ(65535u, attr(HCIUnexpected).m_dwLength);
    const std::pair<WORD, const char*> ownTexts[] = {
        {27266, "Error Message Code"}, {27267, "UnExpected Data Packet"}, {27268, "Vendor Data"},
        {27269, "BlueTooth Logo Testing Data"}, {27275, "HCI ACL Data"}, {27277, "Reserved"},
        {27279, "HCI SCO Data"}};
    for (const auto& [id, text] : ownTexts)
        EXPECT_EQ(text, std::string(attr(id).m_strDescription)) << id;
    // Start bits by block.
    EXPECT_EQ(10u, attr(HCIHostOgf).m_dwStartBit);
    // The OCF takes bits 0 to 9 of the 16-bit opcode and the OGF bits 10 to 15, so the OGF starts
    // at 10 and the total length right behind the opcode at 16.
    EXPECT_EQ(16u, attr(HCITotalLength).m_dwStartBit);
    EXPECT_EQ(48u, attr(27015).m_dwStartBit);
    EXPECT_EQ(56u, attr(27016).m_dwStartBit);
    EXPECT_EQ(8u, attr(27265).m_dwStartBit);
}

TEST(HciFrame, EmptyDataAndUnknownTypesLeaveAnEmptyPacketThatKeepsItsName)
{
    CHCIPacket packet;
    // Without a name set beforehand, an empty name afterwards would not tell whether the decoding
    // kept it or cleared it.
    packet.SetRequestName("before");
    CHCISpec* spec = CHCISpec::GetInstance();
    for (int type : {0, 1, 2, 3, 4}) {
        EXPECT_EQ(1, spec->InterpretPacketData(CAdvAnlzData(), packet, 0, static_cast<HCIPacketType>(type)));
        EXPECT_EQ(0, packet.GetNumberOfFields()) << type;
        EXPECT_EQ("before", std::string(packet.GetRequestName())) << type;
        EXPECT_EQ(0, packet.GetOpCodeOCF());
    }
    // A type no reader takes cleans the packet of an earlier decoding.
    packet.RestructBy(HciBits({0x01, 0x04, 0x00}), HCICommandPacket);
    // The packet must hold fields at this point, or the zeros below would prove nothing about the
    // cleaning.
    ASSERT_GT(packet.GetNumberOfFields(), 0);
    EXPECT_EQ(1, spec->InterpretPacketData(HciBits({0x01, 0x04, 0x00}), packet, 0, static_cast<HCIPacketType>(5)));
    EXPECT_EQ(0, packet.GetNumberOfFields());
    EXPECT_EQ(0, packet.GetNumberOfRequestFields());
    EXPECT_EQ(0, packet.GetOpCodeOCF());
}

TEST(HciFrame, TheDecodingWithoutATypeReadsACommandAndAnswersZero)
{
    CHCIPacket packet;
    // Low byte first, 02 04 is opcode 0x0402: the low ten bits give OCF 2, the high six OGF 1.
    // With the length byte that makes the three fields counted below.
    const CAdvAnlzData inquiryCancel = HciBits({0x02, 0x04, 0x00});
    EXPECT_EQ(0, CHCISpec::GetInstance()->InterpretPacketData(inquiryCancel, packet, 0));
    EXPECT_EQ("HCI_Inquiry_Cancel", std::string(packet.GetRequestName()));
    EXPECT_EQ(3, packet.GetNumberOfFields());
    // The packet's own rebuild without a type goes the same way and names
    // the command's OCF field.
    CHCIPacket acl(HciBits({0x01, 0x20, 0x00, 0x00}), HCIAclHostToControllerPacket);
    // The type the packet was built with is not used again: data given without a type turns the
    // ACL packet into a command packet.
    acl.RestructBy(inquiryCancel);
    EXPECT_EQ(HCILinkOcf, acl.GetOpCodeOCF());
    EXPECT_EQ("HCI_Inquiry_Cancel", HciCommandLabel(acl));
}

TEST(HciFrame, DecodingAgainGivesTheSameFieldsAndKeptAttributes)
{
    const HciBytes create = {0x05, 0x04, 0x0D, 1, 2, 3, 4, 5, 6, 0x18, 0xCC, 1, 0, 0x34, 0x92, 1};
    CHCIPacket packet(HciByteArray(create), HCICommandPacket);
    std::vector<const SSpecFieldAttr*> first;
    for (BYTE n = 1; n <= packet.GetNumberOfFields(); ++n)
        first.push_back(packet.GetFieldExtraAttr(n));
    const std::vector<HciField> fields = HciFieldsOf(packet);
    // Taken after the first decoding, which may add kept attributes. The two decodings that follow
    // must find the ones already there, so the number may not grow.
    const INT_PTR kept = CHCISpec::GetInstance()->GetNumberOfFieldReferences();

    packet.RestructBy(HciBits(create), HCICommandPacket);
    CHCIPacket other(HciByteArray(create), HCICommandPacket);
    EXPECT_EQ(fields, HciFieldsOf(packet));
    for (BYTE n = 1; n <= packet.GetNumberOfFields(); ++n) {
        // Addresses are compared, not contents: the rebuilt packet and a second one must refer to
        // the very same kept attribute. Fields count from 1 and the vector from 0, hence n - 1.
        EXPECT_EQ(first[n - 1], packet.GetFieldExtraAttr(n)) << int(n);
        EXPECT_EQ(first[n - 1], other.GetFieldExtraAttr(n)) << int(n);
    }
    EXPECT_EQ(kept, CHCISpec::GetInstance()->GetNumberOfFieldReferences());
}

TEST(HciFrame, EveryFieldIsARequestFieldAndTheCountsSayHowMany)
{
    const struct
    {
        HciBytes bytes;
        HCIPacketType type;
    } cases[] = {
        {{0x01, 0x04, 0x05, 0x33, 0x8B, 0x9E, 0x08, 0x00, 0xAA}, HCICommandPacket},
        {{0x01, 0x20, 0x03, 0x00, 1, 2, 3}, HCIAclControllerToHostPacket},
        {{0x02, 0x00, 0x02, 1, 2}, HCIScoDataPacket},
        {{0x01, 0xFC, 0x02, 1, 2}, HCICommandPacket},
    };
    for (const auto& c : cases) {
        CHCIPacket packet(HciByteArray(c.bytes), c.type);
        // The flag is raised by hand after the first decoding so that the second one has something
        // to clear; the constructor's result alone would not show it.
        packet.SetHasResponse(1);
        packet.RestructBy(HciBits(c.bytes), c.type);
        EXPECT_EQ(packet.GetNumberOfFields(), packet.GetNumberOfRequestFields());
        EXPECT_EQ(0, packet.GetNumberOfResponseFields());
        EXPECT_EQ(0, packet.GetHasResponse());
    }
}

TEST(HciFrame, DescriptionsKeepTheirOwnAttributeCopies)
{
    // Two commands whose BD_ADDR carries a description of its own: the field
    // of each shows its own text, not the other's nor the id's default,
    // though the layouts are the same.
    CHCIPacket create(HciByteArray({0x05, 0x04, 0x0D, 1, 2, 3, 4, 5, 6}), HCICommandPacket);
    CHCIPacket reject(HciByteArray({0x0A, 0x04, 0x07, 1, 2, 3, 4, 5, 6}), HCICommandPacket);
    const BYTE n = create.GetFieldIndex(HCIBdAddr);
    ASSERT_EQ(n, reject.GetFieldIndex(HCIBdAddr));
    // Attributes that compare equal can still show different texts, as the next check demands.
    // Sharing kept copies by this comparison alone would give one command the other's description.
    EXPECT_EQ(*create.GetFieldExtraAttr(n), *reject.GetFieldExtraAttr(n));
    EXPECT_NE(create.GetFieldDesc(n), reject.GetFieldDesc(n));
    EXPECT_NE(CHCISpec::GetInstance()->GetDefaultFieldAttr(HCIBdAddr)->m_strDescription, create.GetFieldDesc(n));
    EXPECT_EQ("BD_ADDR", std::string(create.GetFieldName(n)));
}

} // namespace
