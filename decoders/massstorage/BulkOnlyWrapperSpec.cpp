/*
 * Splits one captured wrapper into fields, choosing between two layouts by the leading 32-bit
 * signature. InterpretPacketData prepares the packet and passes it to ReadElements, which walks a
 * list of field ids with one cursor and stores the field counts before it returns. The lists give
 * only the order; each field's width comes from its table row, so lists and rows must change
 * together.
 */
#include "decoders/massstorage/BulkOnlyWrapperSpec.h"

#include "decoders/DecoderTables.h"
#include "decoders/massstorage/BulkOnlyWrapperTexts.h"

namespace {

const CFieldBlock kBulkOnlyWrapperFieldBlock(BulkOnlyWrapperFieldRows());

// The fields after the signature, each of its default length.
constexpr WORD kCommandBlockWrapper[] = {BotTag,
                                         BotDataTransferLength,
                                         BotFlagsReserved,
                                         BotFlagsObsolete,
                                         BotFlagsDirection,
                                         BotLun,
                                         BotLunReserved,
                                         BotCommandBlockLength,
                                         BotCommandBlockLengthReserved,
                                         BotCommandBlock};
// With the 32-bit signature in front, the widths add up to 32 + 32 + 32 + 8 = 104 bits, the 13
// bytes of a CSW.
constexpr WORD kCommandStatusWrapper[] = {BotStatusTag, BotDataResidue, BotStatus};

} // namespace

// --- CMassStorageBulkOnlyWrapperSpec --------------------------------------------------

CMassStorageBulkOnlyWrapperSpec::CMassStorageBulkOnlyWrapperSpec() : CFieldBlockSpec(kBulkOnlyWrapperFieldBlock)
{
    InitOptions();
}

CMassStorageBulkOnlyWrapperSpec::~CMassStorageBulkOnlyWrapperSpec() = default;

void CMassStorageBulkOnlyWrapperSpec::InitOptions()
{
    for (const SOptionListRows& list : BulkOnlyWrapperOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

int CMassStorageBulkOnlyWrapperSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet,
                                                         int /*flag*/)
{
    CReqRespProtocolPacket* wrapper = StartDecoding(packet);
    if (!wrapper)
        return 0;
    ReadElements(data, *wrapper);
    wrapper->SetHasResponse(0);
    // The result is inverted: CheckProtocol's 0 becomes 1 for the caller.
    return CheckProtocol(*wrapper) == 0 ? 1 : 0;
}

DWORD CMassStorageBulkOnlyWrapperSpec::ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet)
{
    // The counts live in the call: decodings on other threads share the spec.
    SFieldCursor cursor(data, packet);
    int requestFields = 0;
    // Each exit of ReadElements goes through here, so the packet gets its counts even when the
    // data is empty or cut short.
    const auto finish = [&] {
        packet.SetNumberOfRequestFields(static_cast<BYTE>(requestFields));
        packet.SetNumberOfResponseFields(0);
        return cursor.startBit;
    };
    // One field; false when the decoding ends with it.
    const auto read = [&](WORD fieldId, ULONGLONG* number = nullptr) {
        if (!ReadNextField(cursor, fieldId, FieldBytesAsCaptured, number))
            return false;
        // Counted before the test for remaining data, so the field that uses the data up is
        // included although the lambda then returns false.
        ++requestFields;
        return cursor.DataRemains();
    };
    if (!cursor.DataRemains())
        return finish();

    ULONGLONG signature = 0;
    // A transfer of just the four signature bytes ends here with one field and no name, even if
    // the signature is a known one.
    if (!read(BotSignature, &signature))
        return finish();
    // Stays empty for an unknown signature, so the loop below reads nothing more and the count
    // remains 1.
    std::span<const WORD> fields;
    if (signature == BotCbwSignature) {
        packet.SetRequestName("Command Block Wrapper");
        fields = kCommandBlockWrapper;
    } else if (signature == BotCswSignature) {
        packet.SetRequestName("Command Status Wrapper");
        fields = kCommandStatusWrapper;
    }
    for (WORD id : fields)
        if (!read(id))
            break;
    return finish();
}

// --- CMassStorageBulkOnlyWrapperPacket ------------------------------------------------

CMassStorageBulkOnlyWrapperPacket::CMassStorageBulkOnlyWrapperPacket()
    : CReqRespProtocolPacket(CMassStorageBulkOnlyWrapperSpec::GetInstance())
{
}

CMassStorageBulkOnlyWrapperPacket::CMassStorageBulkOnlyWrapperPacket(const CAdvAnlzData& data)
    : CMassStorageBulkOnlyWrapperPacket()
{
    RestructBy(data);
}

CMassStorageBulkOnlyWrapperPacket::CMassStorageBulkOnlyWrapperPacket(const CByteArray& bytes)
    : CMassStorageBulkOnlyWrapperPacket()
{
    RestructBy(CAdvAnlzData(bytes));
}

CMassStorageBulkOnlyWrapperPacket::~CMassStorageBulkOnlyWrapperPacket() = default;
