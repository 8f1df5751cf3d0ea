#include "decoders/usbclass/PrinterClassSpec.h"

#include "decoders/DecoderTables.h"
#include "decoders/usbclass/PrinterClassTexts.h"

namespace {

const CFieldBlock kPrinterClassFieldBlock(PrinterClassFieldRows());

// The SETUP fields before wLength; decoding stops after any of them that
// uses the data up.
constexpr WORD kSetupHead[] = {PrinterRecipient, PrinterType,  PrinterDirection,
                               PrinterRequest,   PrinterValue, PrinterIndex};

// The port status byte, low bit first.
constexpr WORD kPortStatus[] = {PrinterStatusLowReserved, PrinterError, PrinterSelect, PrinterPaper,
                                PrinterStatusHighReserved};

// A device ID of no announced length: whole bytes, 32 at most.
constexpr DWORD kDeviceIdDefaultBits = 32 * 8;

} // namespace

// A decoding under way: where it reads, and the fields it has counted on
// each side.
struct CPrinterClassSpec::SDecoding
{
    SFieldCursor cursor;
    bool dataStage = false;
    int requestFields = 0;
    int responseFields = 0;
};

// --- CPrinterClassSpec ------------------------------------------------------------------

CPrinterClassSpec::CPrinterClassSpec() : CFieldBlockSpec(kPrinterClassFieldBlock)
{
    InitOptions();
}

CPrinterClassSpec::~CPrinterClassSpec() = default;

void CPrinterClassSpec::InitOptions()
{
    for (const SOptionListRows& list : PrinterClassOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

int CPrinterClassSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int /*flag*/)
{
    CReqRespProtocolPacket* request = StartDecoding(packet);
    if (!request)
        return 0;
    ReadElements(data, *request);
    return CheckProtocol(*request) == 0 ? 1 : 0;
}

bool CPrinterClassSpec::Read(SDecoding& decoding, WORD fieldId, ULONGLONG* number, DWORD length)
{
    const BYTE added = length ? ReadNextField(decoding.cursor, fieldId, length, FieldBytesAsCaptured, number)
                              : ReadNextField(decoding.cursor, fieldId, FieldBytesAsCaptured, number);
    if (!added)
        return false;
    ++(decoding.dataStage ? decoding.responseFields : decoding.requestFields);
    return true;
}

DWORD CPrinterClassSpec::ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet)
{
    SDecoding decoding{SFieldCursor(data, packet)};
    SFieldCursor& cursor = decoding.cursor;
    const DWORD startBit = cursor.startBit;
    const auto finish = [&] {
        packet.SetNumberOfRequestFields(static_cast<BYTE>(decoding.requestFields));
        packet.SetNumberOfResponseFields(static_cast<BYTE>(decoding.responseFields));
        return cursor.startBit - startBit;
    };
    if (!cursor.DataRemains())
        return finish();

    ULONGLONG code = 0;
    for (WORD id : kSetupHead)
        if (!Read(decoding, id, id == PrinterRequest ? &code : nullptr) || !cursor.DataRemains())
            return finish();
    ULONGLONG length = 0;
    Read(decoding, PrinterLength, &length);

    decoding.dataStage = true;
    switch (static_cast<BYTE>(code)) {
    case PrinterGetDeviceId: {
        packet.SetRequestName("GET_DEVICE_ID");
        packet.SetResponseName("DEVICE_ID");
        packet.SetHasResponse(1);
        // The whole stage, its length prefix included; what is there when
        // less came.
        const DWORD bits = static_cast<WORD>(length) ? 8u * static_cast<WORD>(length) : kDeviceIdDefaultBits;
        if (cursor.DataRemains())
            Read(decoding, PrinterDeviceId, nullptr, bits);
        break;
    }
    case PrinterGetPortStatus:
        packet.SetRequestName("GET_PORT_STATUS");
        packet.SetResponseName("PORT_STATUS");
        packet.SetHasResponse(1);
        for (WORD id : kPortStatus)
            if (!cursor.DataRemains() || !Read(decoding, id))
                break;
        break;
    case PrinterSoftReset:
        packet.SetRequestName("SOFT_RESET");
        packet.SetHasResponse(0);
        break;
    default:
        break;
    }
    return finish();
}

// --- CPrinterClassPacket ----------------------------------------------------------------

CPrinterClassPacket::CPrinterClassPacket() : CReqRespProtocolPacket(CPrinterClassSpec::GetInstance())
{
}

CPrinterClassPacket::CPrinterClassPacket(const CAdvAnlzData& data) : CPrinterClassPacket()
{
    RestructBy(data);
}

CPrinterClassPacket::CPrinterClassPacket(const CByteArray& bytes) : CPrinterClassPacket()
{
    RestructBy(CAdvAnlzData(bytes));
}

CPrinterClassPacket::~CPrinterClassPacket() = default;
