/*
 * Follows a protocol packet from raw bits to fields and on to its two stored forms. RestructBy
 * passes the data to the packet's spec, which adds the fields and records errors; the tests then
 * look fields up by number, id or side, show and edit them as text, and copy the packet. Field
 * numbers start at 1, and 0 means no field. The stream form holds a version, a one-byte count, the
 * error codes and the packet format, while the archive form holds only the count and codes.
 * Neither form carries the fields.
 */
#include "common/ProtocolPacket.h"

#include "TestDecoder.h"
#include "support/FailingStream.h"

#include "platform/File.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
using namespace testdecoder;

// The codes keep the order in which they were recorded, so comparisons with this result check the
// order as well.
std::vector<WORD> errorsOf(const CProtocolPacket& packet)
{
    CWordArray codes;
    packet.GetPErrors(codes);
    return std::vector<WORD>(codes.GetData(), codes.GetData() + codes.GetSize());
}

// --- decoding through the spec -----------------------------------------------------

TEST(ProtocolPacket, RebuiltByItsSpec)
{
    CTestPacket packet;
    EXPECT_EQ(CTestSpec::GetInstance(), packet.GetSpec());
    CByteArray bytes;
    // The length field says 2 but three payload bytes follow: AA and BB form the payload, and CC
    // becomes a field of its own without counting as an error.
    MessageBytes(bytes, 0x01, 0x0002, 0x00, {0xAA, 0xBB, 0xCC});
    ASSERT_TRUE(packet.RestructBy(bytes));
    ASSERT_EQ(5, packet.GetNumberOfFields());  // code, length, status, payload, one unexpected byte
    EXPECT_TRUE(errorsOf(packet).empty());

    struct Expected
    {
        WORD id;
        const char* name;
        DWORD start, length;
    };
    // Each field starts where the one before it ends: 0 + 8 = 8, 8 + 16 = 24, 24 + 8 = 32 and 32 +
    // 16 = 48.
    const Expected expected[] = {{kCodeId, "Request Code", 0, 8},
                                 {kLengthId, "Length", 8, 16},
                                 {kStatusId, "Status", 24, 8},
                                 {kPayloadId, "Payload", 32, 16},
                                 {CProtocolSpec::UnexpectedFieldId, "Unexpeced Field", 48, 8}};
    for (BYTE n = 1; n <= 5; ++n) {
        const Expected& e = expected[n - 1];
        EXPECT_EQ(e.id, packet.GetFieldId(n));
        EXPECT_STREQ(e.name, packet.GetFieldName(n));
        EXPECT_EQ(e.start, packet.GetFieldStartBit(n));
        EXPECT_EQ(e.length, packet.GetFieldLength(n));
    }
    CAdvAnlzData value;
    EXPECT_EQ(16u, packet.FindFieldData(kLengthId, value));
    EXPECT_EQ(2u, value.Cast16Bits());  // turned into the library's byte order
    EXPECT_EQ(16u, packet.FindFieldData(kPayloadId, value));
    // The first payload byte, AA, is the low one.
    EXPECT_EQ(0xBBAAu, value.Cast16Bits());
    EXPECT_EQ(0u, packet.FindFieldData(4242, value));
    // value still held the payload from the search before, so this shows that a search without a
    // match empties the output.
    EXPECT_TRUE(value.IsClean());
    EXPECT_STREQ("Get Status", static_cast<const CReqRespProtocolPacket&>(packet).GetRequestName());

    // The attributes are the spec's kept copies: a second packet of the same
    // shape points to the same ones.
    CTestPacket other;
    other.RestructBy(Message(0x02, 0x0002, 0x05, {1, 2}));
    for (BYTE n = 1; n <= 4; ++n)
        EXPECT_EQ(packet.GetFieldExtraAttr(n), other.GetFieldExtraAttr(n));

    // Errors the spec finds.
    EXPECT_FALSE(packet.RestructBy(Message(0x01, 0x0004, 0x00, {1})));
    // The length field asks for four payload bytes and only one is there.
    EXPECT_EQ((std::vector<WORD>{kErrorShortPayload}), errorsOf(packet));
    // Sixteen bits cannot fill the 32 bits of code, length and status. The short payload error
    // from the rebuild before must be gone, as each rebuild starts its error list afresh.
    EXPECT_FALSE(packet.RestructBy(CAdvAnlzData(0x0001, 16)));
    EXPECT_EQ((std::vector<WORD>{kErrorShortHeader}), errorsOf(packet));
    // The fields of the former message are gone too; only what fitted from the new bits remains.
    EXPECT_EQ(1, packet.GetNumberOfFields());
}

TEST(ProtocolPacket, FieldsById)
{
    CTestPacket packet;
    const SSpecFieldAttr* code = packet.GetSpec()->GetDefaultFieldAttr(kCodeId);
    const SSpecFieldAttr* status = packet.GetSpec()->GetDefaultFieldAttr(kStatusId);
    packet.AddField(CAdvAnlzData(1, 8), status);     // field 1
    packet.AddField(CAdvAnlzData(2, 8), code);       // field 2
    packet.AddField(CAdvAnlzData(3, 8), status);     // field 3
    packet.AddField(CAdvAnlzData(4, 8), nullptr);    // field 4, no attribute
    // The last argument is the place in the layout. The field number still follows the order of
    // adding, so number 5 comes first in the sequence.
    packet.AddField(CAdvAnlzData(5, 8), status, 1);  // field 5, laid out first

    EXPECT_EQ(5, packet.GetFieldIndex(kStatusId));  // first in sequence order
    CByteArray numbers;
    // A leftover entry that the search has to drop: the result is exactly 5, 1, 3.
    numbers.Add(99);
    ASSERT_EQ(3, packet.GetFieldIndex(kStatusId, numbers));
    EXPECT_EQ(5, numbers[0]);
    EXPECT_EQ(1, numbers[1]);
    EXPECT_EQ(3, numbers[2]);
    EXPECT_EQ(0, packet.GetFieldIndex(kLengthId));
    EXPECT_EQ(0, packet.GetFieldIndex(kLengthId, numbers));
    // No match leaves the list empty rather than holding the numbers of the former search.
    EXPECT_EQ(0, numbers.GetSize());

    CAdvAnlzData value;
    EXPECT_EQ(8u, packet.FindFieldData(kStatusId, value));
    // The search by id takes the first match in sequence order as well, so it finds field 5 and
    // not field 1.
    EXPECT_EQ(5, value.Cast8Bits());

    // A field without attribute, or a number that names no field.
    for (BYTE n : {BYTE(4), BYTE(0), BYTE(9)}) {
        EXPECT_STREQ("", packet.GetFieldName(n));
        EXPECT_STREQ("", packet.GetFieldAbbr(n));
        EXPECT_STREQ("", packet.GetFieldDesc(n));
        EXPECT_EQ(0, packet.GetFieldId(n));
        EXPECT_EQ(0u, packet.GetFieldStartBit(n));
        EXPECT_FALSE(packet.IsFieldOptional(n));
    }
    EXPECT_TRUE(packet.IsFieldOptional(2));
    EXPECT_STREQ("code", packet.GetFieldAbbr(2));
}

TEST(ProtocolPacket, SymbolicRadixShowsTheOptionOrHex)
{
    CTestPacket packet;
    ASSERT_TRUE(packet.RestructBy(Message(0x41, 0x0001, 0x07, {0x5A})));
    DWORD bytes = 0;
    // Radix 6 asks for the symbolic text. A value that matches an option shows the option's
    // abbreviation; one without a match falls back to hex, with as many digits as the field's
    // width needs.
    EXPECT_STREQ("VND", packet.GetFieldBriefPattern(1, 6, bytes));           // 0x41 in the vendor range
    EXPECT_STREQ("07", packet.GetFieldBriefPattern(3, 6, bytes));            // no status option for 7
    EXPECT_STREQ("0001", packet.GetFieldPattern(2, 6));                      // no options at all
    EXPECT_STREQ("01011010", packet.GetFieldPattern(4, 4));                  // other radixes as the field shows them
    EXPECT_STREQ("", packet.GetFieldBriefPattern(9, 6, bytes));

    packet.RestructBy(Message(0x02, 0x0000, 0x00, {}));
    EXPECT_STREQ("Set Feature", packet.GetFieldPattern(1, 6));  // the name stands for a missing abbreviation
    EXPECT_STREQ("OK", packet.GetFieldPattern(3, 6));

    CProtocolPacket bare;  // no spec
    // The attribute is the spec's own one for the request code, but without a spec the packet
    // finds no option for 0x41 and shows hex.
    bare.AddField(CAdvAnlzData(0x41, 8), CTestSpec::GetInstance()->GetDefaultFieldAttr(kCodeId));
    EXPECT_STREQ("41", bare.GetFieldPattern(1, 6));
}

TEST(ProtocolPacket, EditedFieldText)
{
    CTestPacket packet;
    ASSERT_TRUE(packet.RestructBy(Message(0x01, 0x0000, 0x00, {})));
    // The answer is the number of bits set, and 0 means that the text was refused.
    EXPECT_EQ(8u, packet.SetFieldPattern(3, "5A", 2, BitTextMsbLeft, 8, 8));
    CAdvAnlzData value;
    packet.GetFieldData(3, value);
    EXPECT_EQ(0x5A, value.Cast8Bits());

    // Text that does not parse, a radix the parser does not take, field 0:
    // nothing changes.
    EXPECT_EQ(0u, packet.SetFieldPattern(3, "5G", 2, BitTextMsbLeft, 8, 8));
    EXPECT_EQ(0u, packet.SetFieldPattern(3, "5A", 3, BitTextMsbLeft, 8, 8));
    EXPECT_EQ(0u, packet.SetFieldPattern(0, "5A", 2, BitTextMsbLeft, 8, 8));
    packet.GetFieldData(3, value);
    EXPECT_EQ(0x5A, value.Cast8Bits());
    // The answer follows the last argument: 12 bits, although the field had 8 before.
    EXPECT_EQ(12u, packet.SetFieldPattern(3, "300", 0, BitTextMsbLeft, 0, 12));
}

TEST(ProtocolPacket, RebuildByFormatAndWithoutSpec)
{
    CTestPacket packet;
    // The cast to BYTE selects the overload that takes a packet format rather than data.
    EXPECT_EQ(0, packet.RestructBy(BYTE(3)));  // the spec suggests nothing
    // The format is stored even though the spec suggested no data for it and the call returned 0.
    EXPECT_EQ(3, packet.GetPacketFormat());

    CProtocolPacket bare;
    EXPECT_EQ(0, bare.RestructBy(BYTE(3)));
    // Without a spec not even the format is stored, in contrast to the packet above.
    EXPECT_EQ(0, bare.GetPacketFormat());
    EXPECT_EQ(0, bare.RestructBy(CAdvAnlzData(0xFF, 8)));
    EXPECT_EQ(0, bare.GetNumberOfFields());
}

TEST(ProtocolPacket, ErrorsAreRecordedOnce)
{
    CProtocolPacket packet;
    EXPECT_EQ(1, packet.AddPError(7));
    EXPECT_EQ(1, packet.AddPError(3));
    // Adding a known code still answers 1; only the list and the count below show that it was not
    // stored a second time.
    EXPECT_EQ(1, packet.AddPError(7));
    EXPECT_EQ((std::vector<WORD>{7, 3}), errorsOf(packet));
    EXPECT_EQ(2, packet.GetNumberOfPErrors());
    packet.ClearPErrors();
    EXPECT_EQ(0, packet.GetNumberOfPErrors());
}

// --- copies ------------------------------------------------------------------------------

TEST(ProtocolPacket, CopiesOwnTheirFields)
{
    CTestPacket original;
    ASSERT_TRUE(original.RestructBy(Message(0x01, 0x0001, 0x00, {0x11})));
    original.AddPError(9);
    original.SetPacketFormat(3);
    original.SetResponseName("Status Stage");

    CTestPacket copy(original);
    CTestPacket assigned;
    // The target first gets different content, so the checks below show that assignment replaces
    // the fields and names instead of adding to them.
    assigned.RestructBy(Message(0x02, 0x0000, 0x00, {}));
    assigned = original;
    for (const CTestPacket* p : {&copy, &assigned}) {
        EXPECT_EQ(original.GetSpec(), p->GetSpec());
        EXPECT_EQ(3, p->GetPacketFormat());
        EXPECT_EQ((std::vector<WORD>{9}), errorsOf(*p));
        EXPECT_EQ(4, p->GetNumberOfFields());
        // The copies share the spec's attribute objects by pointer; only the field data is their
        // own.
        EXPECT_EQ(original.GetFieldExtraAttr(2), p->GetFieldExtraAttr(2));
        // The four fields split in two: code and length belong to the request, status and payload
        // to the response.
        EXPECT_EQ(2, p->GetNumberOfRequestFields());
        EXPECT_EQ(2, p->GetNumberOfResponseFields());
        EXPECT_EQ(1, p->GetHasResponse());
        EXPECT_STREQ("Get Status", p->GetRequestName());
        EXPECT_STREQ("Status Stage", p->GetResponseName());
    }
    // Changes the payload in the copy only. If the two packets shared field data, the original
    // would no longer read 0x11.
    copy.SetFieldData(4, CAdvAnlzData(0x22, 8));
    CAdvAnlzData value;
    original.GetFieldData(4, value);
    EXPECT_EQ(0x11, value.Cast8Bits());

    // Copied through the base too.
    CProtocolPacket base(original);
    // The derived part is cut off by this copy, but fields and spec belong to the base and come
    // along.
    EXPECT_EQ(4, base.GetNumberOfFields());
    EXPECT_EQ(original.GetSpec(), base.GetSpec());
}

// --- request and response sides -------------------------------------------------------

TEST(ReqRespPacket, ResponseFieldsCountAfterTheRequest)
{
    CTestPacket packet;
    ASSERT_TRUE(packet.RestructBy(Message(0x01, 0x0002, 0x00, {0xAA, 0xBB})));
    ASSERT_EQ(2, packet.GetNumberOfRequestFields());

    // The request has two fields, so field 1 of the response is field 3 of the packet and field 2
    // is field 4.
    EXPECT_STREQ("Status", packet.GetFieldName(1, ResponseSide));
    EXPECT_STREQ("Request Code", packet.GetFieldName(1, RequestSide));
    EXPECT_STREQ("data", packet.GetFieldAbbr(2, ResponseSide));
    EXPECT_EQ(kPayloadId, packet.GetFieldId(2, ResponseSide));
    EXPECT_EQ(16u, packet.GetFieldLength(2, ResponseSide));
    EXPECT_TRUE(packet.IsFieldOptional(1, ResponseSide));
    CAdvAnlzData value;
    EXPECT_EQ(16u, packet.GetFieldData(2, value, ResponseSide));
    DWORD bytes = 0;
    EXPECT_STREQ("OK", packet.GetFieldBriefPattern(1, 6, bytes, ResponseSide));
    EXPECT_STREQ("BBAA", packet.GetFieldPattern(2, 2, BitTextMsbLeft, 0, 0, ResponseSide));

    // Start bits: within the packet on the request side, within the
    // response on the response side.
    EXPECT_EQ(8u, packet.GetFieldStartBit(2, RequestSide));
    EXPECT_EQ(0u, packet.GetFieldStartBit(1, ResponseSide));
    EXPECT_EQ(packet.GetFieldLength(3), packet.GetFieldStartBit(2, ResponseSide));

    // Sides and numbers that name no field.
    const auto other = static_cast<FieldSide>(2);
    // The start bit has its own answer for no field, all bits set, because 0 is a valid start.
    EXPECT_EQ(0xFFFFFFFFu, packet.GetFieldStartBit(1, other));
    EXPECT_STREQ("", packet.GetFieldName(1, other));
    EXPECT_EQ(0xFFFFFFFFu, packet.GetFieldStartBit(9, ResponseSide));
    // 255 on the response side would be packet field 2 + 255 = 257. Cut to 8 bits that is 1, the
    // request code, so the sum has to be checked before it is narrowed.
    EXPECT_EQ(0, packet.GetSideFieldNumber(255, ResponseSide));  // past the 8-bit numbers
    EXPECT_EQ(nullptr, packet.GetFieldExtraAttr(255, ResponseSide));
}

// --- stream form ----------------------------------------------------------------------------

TEST(PacketStream, SaveByteForByte)
{
    CProtocolPacket packet;
    packet.SetPacketFormat(3);
    CMemoryStream empty;
    ASSERT_EQ(S_OK, packet.Save(&empty));
    // Version 2 in four bytes with the low one first, an error count of 0, and the format 3.
    EXPECT_EQ((Bytes{0x02, 0x00, 0x00, 0x00, 0x00, 0x03}), empty.GetBytes());
    EXPECT_EQ(6u, packet.GetSavedBytes());

    packet.AddPError(3);
    packet.AddPError(0x1234);
    CMemoryStream s;
    DWORD count = 0;
    ASSERT_EQ(S_OK, packet.SaveAndCount(&s, 0, count));
    // After the version come the count 2, the codes 0x0003 and 0x1234 with their low bytes first,
    // and the format: 4 + 1 + 2 + 2 + 1 = 10 bytes.
    const Bytes expected = {0x02, 0x00, 0x00, 0x00, 0x02, 0x03, 0x00, 0x34, 0x12, 0x03};
    EXPECT_EQ(expected, s.GetBytes());
    EXPECT_EQ(10u, count);

    // Every write that fails stops the save; the count holds what was
    // written whole before it.
    const DWORD itemEnds[] = {4, 5, 7, 9, 10};
    for (ULONG limit = 0; limit < expected.size(); ++limit) {
        // The stream takes limit bytes and then fails. With a limit of 6 the version and count are
        // whole and the first code is cut in half, so the count must be 5, not 6.
        CFailingStream out(limit, STG_E_MEDIUMFULL);
        EXPECT_EQ(STG_E_MEDIUMFULL, packet.SaveAndCount(&out, 0, count)) << limit;
        DWORD whole = 0;
        for (DWORD end : itemEnds)
            if (end <= limit)
                whole = end;
        EXPECT_EQ(whole, count) << limit;
    }
}

TEST(PacketStream, LoadsBothVersions)
{
    CProtocolPacket packet;
    packet.AddPError(99);
    // Version 1 stores each code in a single byte: count 2, codes 03 and 07, then the format 05.
    // Version 2 below uses two bytes for a code.
    CMemoryStream v1(Bytes{0x01, 0x00, 0x00, 0x00, 0x02, 0x03, 0x07, 0x05});
    ASSERT_EQ(S_OK, packet.Load(&v1));
    // The 99 recorded before is gone: a successful load replaces the errors.
    EXPECT_EQ((std::vector<WORD>{0x0003, 0x0007}), errorsOf(packet));
    EXPECT_EQ(5, packet.GetPacketFormat());
    EXPECT_EQ(1u, packet.GetSaveVersion());

    CMemoryStream v2(Bytes{0x02, 0x00, 0x00, 0x00, 0x01, 0x34, 0x12, 0x09});
    ASSERT_EQ(S_OK, packet.Load(&v2));
    EXPECT_EQ((std::vector<WORD>{0x1234}), errorsOf(packet));
    EXPECT_EQ(9, packet.GetPacketFormat());

    // A loaded version-1 packet is written back in the current version.
    CMemoryStream out;
    ASSERT_EQ(S_OK, packet.Save(&out));
    EXPECT_EQ(2u, packet.GetSaveVersion());
}

TEST(PacketStream, DamagedRecordsFailAndKeepTheErrors)
{
    const Bytes record = {0x02, 0x00, 0x00, 0x00, 0x02, 0x03, 0x00, 0x34, 0x12, 0x03};
    // Tries every length from nothing up to one byte short of the record; none may pass as a whole
    // one.
    for (size_t cut = 0; cut < record.size(); ++cut) {
        CProtocolPacket packet;
        packet.AddPError(99);
        CMemoryStream s(Bytes(record.begin(), record.begin() + cut));
        EXPECT_NE(S_OK, packet.Load(&s)) << cut;
        // With nine bytes the version, count and both codes are complete and only the format is
        // missing. The load still fails, but what the error list then holds is left open here.
        if (cut < 9) {  // the codes were not all there
            EXPECT_EQ((std::vector<WORD>{99}), errorsOf(packet)) << cut;
        }
    }

    // A version this library does not know is not taken for a record.
    CProtocolPacket packet;
    packet.AddPError(99);
    CMemoryStream unknown(Bytes{0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    EXPECT_EQ(CProtocolPacket::UnknownVersionResult, packet.Load(&unknown));
    // Only the four bytes of the version have been read; the rest of the record is still in the
    // stream.
    EXPECT_EQ(4u, unknown.GetPosition());
    EXPECT_EQ((std::vector<WORD>{99}), errorsOf(packet));

    // Fails after six bytes, between the two halves of the code. The stream's own error has to
    // reach the caller.
    CFailingStream failing(Bytes{0x02, 0x00, 0x00, 0x00, 0x01, 0x34, 0x12, 0x09}, 6, STG_E_READFAULT);
    EXPECT_EQ(STG_E_READFAULT, packet.Load(&failing));
}

// More distinct errors than the one-byte count can say: the record holds
// as many codes as its count, and reads back whole.
TEST(PacketStream, CountAndCodesAgreeBeyond255Errors)
{
    CProtocolPacket packet;
    for (WORD code = 1; code <= 300; ++code)
        packet.AddPError(code);
    packet.SetPacketFormat(4);
    // The list stops at 255, the most the count byte can say. Without that limit 300 would be
    // written as 44, and a reader would take the first byte of the 45th code for the format.
    EXPECT_EQ(255, packet.GetNumberOfPErrors());

    CMemoryStream s;
    ASSERT_EQ(S_OK, packet.Save(&s));
    ASSERT_EQ(4u + 1 + 2 * 255 + 1, s.GetSize());
    EXPECT_EQ(0xFF, s.GetBytes()[4]);
    EXPECT_EQ(4, s.GetBytes().back());
    EXPECT_EQ(s.GetSize(), packet.GetSavedBytes());

    s.SeekToBegin();
    CProtocolPacket loaded;
    ASSERT_EQ(S_OK, loaded.Load(&s));
    const auto codes = errorsOf(loaded);
    ASSERT_EQ(255u, codes.size());
    EXPECT_EQ(1, codes.front());
    // The first 255 codes are the ones kept; those added after the list was full are dropped.
    EXPECT_EQ(255, codes.back());
    EXPECT_EQ(4, loaded.GetPacketFormat());

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // The archive's destructor at the end of this block writes its buffer out, so the file
        // length is read only after it.
        packet.Serialize(ar);
    }
    EXPECT_EQ(1u + 2 * 255, file.GetLength());
}

// --- archive form ----------------------------------------------------------------------------

TEST(PacketArchive, ErrorsByteForByte)
{
    CProtocolPacket packet;
    packet.AddPError(3);
    packet.AddPError(0xABCD);
    packet.SetPacketFormat(7);  // not part of the archive form
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        packet.Serialize(ar);
    }
    // The count, then each code with its low byte first. Unlike the stream form there is no
    // version in front and no format behind.
    const Bytes expected = {0x02, 0x03, 0x00, 0xCD, 0xAB};
    EXPECT_EQ(expected, Bytes(file.GetData(), file.GetData() + file.GetLength()));

    file.SeekToBegin();
    CProtocolPacket loaded;
    loaded.AddPError(99);
    {
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
    }
    EXPECT_EQ((std::vector<WORD>{3, 0xABCD}), errorsOf(loaded));
    // The format stays at what the loading packet had, since the archive does not carry it.
    EXPECT_EQ(0, loaded.GetPacketFormat());

    // A record cut short throws and keeps what the packet had.
    CMemFile cut;
    // Four of the five bytes: the second code lacks its high byte.
    cut.Write(expected.data(), 4);
    cut.SeekToBegin();
    CArchive ar(&cut, CArchive::load);
    EXPECT_THROW(loaded.Serialize(ar), CArchiveException);
    // The first code was whole in the cut record, yet the list is unchanged, so codes are not
    // taken over one at a time.
    EXPECT_EQ((std::vector<WORD>{3, 0xABCD}), errorsOf(loaded));
}

TEST(ProtocolPacket, RuntimeClasses)
{
    CTestPacket packet;
    EXPECT_TRUE(packet.IsKindOf(RUNTIME_CLASS(CReqRespProtocolPacket)));
    EXPECT_TRUE(packet.IsKindOf(RUNTIME_CLASS(CProtocolPacket)));
    // The test's packet class reports the runtime class of its base, as it has none of its own.
    EXPECT_STREQ("CReqRespProtocolPacket", packet.GetRuntimeClass()->m_lpszClassName);
    EXPECT_EQ(0xFFFFu, RUNTIME_CLASS(CProtocolPacket)->m_wSchema);
    // The class can be recognised at run time but not created through its runtime class, so
    // CreateObject gives null.
    EXPECT_EQ(nullptr, RUNTIME_CLASS(CProtocolPacket)->CreateObject());
}

} // namespace
