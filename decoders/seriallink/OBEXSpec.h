// The OBEX decoder: one OBEX request or response (the object exchange
// protocol of IrDA and Bluetooth links) becomes a packet of fields.
//
//   CAdvAnlzOBEXSpec  the process-wide spec: field ids 5000 to 5013, their
//                     texts, the format names of the request and response
//                     codes, the names of opcodes and header identifiers,
//                     the decoding and the protocol check
//   COBEXPacket       one decoded message; constructing it from bytes
//                     decodes them
//
// A message is its opcode (or response code), its 16-bit length, the fields
// a Connect request, a Connect response (a Success response that carries
// them: its fourth octet is no header identifier) or a SetPath request carry
// after the length, then its headers one after another, each split by the
// encoding its identifier's top two bits give: text and byte sequences with
// a 16-bit length that counts the identifier and itself, a one-octet value
// (held in "Hdr Len"), a four-octet value (Count, Length and Connection Id
// as the numbers sent). Numbers arrive most significant octet first and are
// held byte-reversed, so a field's value is the number sent. A first octet
// that is no code, or a header identifier that is neither known nor
// user-defined, makes the rest of the data "UnExpeced Data"; so does the
// last field a packet holds when more data follows. Every field lies where
// its bits were read, end to end, so the fields joined are the data.
//
// The packet's format is its first octet for a code the decoder knows,
// 0x5F for any other. The check walks the fields as each code lays them
// out and records 0x35 (no field at all), 0x36 (another field than the
// layout's), 0x37 (another length), 0xA0 (a code without a layout), 0xA1
// (an unknown header identifier), 0xA2 (Connect flags equal to a request
// code) and 0xA3 (a Connect request's maximum length outside 255..63999).
// The last field of a packet is never examined, and neither are the
// headers after a user-defined one, of a Disconnect, or of a response.
//
// The decode keeps its state in the call; the spec keeps the attributes its
// packets point to without a lock: decode on one thread at a time.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "decoders/DecoderTables.h"

// The spec's field ids.
enum OBEXField : WORD
{
    ObexOpCode = 5000,
    ObexPacketLength = 5001,
    ObexVersion = 5002,
    ObexFlags = 5003,
    ObexMaxPacketLength = 5004,
    ObexHeaderId = 5005,
    ObexHeaderLength = 5006,
    ObexData = 5007,
    ObexCount = 5008,
    ObexObjectLength = 5009,
    ObexConnectionId = 5010,
    ObexSetPathFlags = 5011,
    ObexSetPathConstants = 5012,
    ObexUnexpectedData = 5013,
    ObexFirstField = ObexOpCode,
    ObexLastField = ObexUnexpectedData
};

// The protocol errors the check records.
enum OBEXError : WORD
{
    ObexErrorNoField = 0x35,
    ObexErrorOtherField = 0x36,
    ObexErrorFieldLength = 0x37,
    ObexErrorUnknownOpCode = 0xA0,
    ObexErrorUnknownHeader = 0xA1,
    ObexErrorConnectFlags = 0xA2,
    ObexErrorMaxPacketLength = 0xA3
};

// The format of a packet whose first octet is no code the decoder knows.
constexpr BYTE ObexUnknownFormat = 0x5F;

class CAdvAnlzOBEXSpec : public CFieldBlockSpec<CAdvAnlzOBEXSpec>
{
public:
    ~CAdvAnlzOBEXSpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes the data into any packet, then checks it; the int is not
    // used. 1 when the check found no broken rule, else 0 (empty data
    // included).
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;
    // Records the protocol errors of the decoded packet (see the top of
    // this file); the number of rules broken, each time it is broken.
    BYTE CheckProtocol(CProtocolPacket& packet) const;

    // The codes the decoder decodes as OBEX messages.
    static bool IsKnownCode(BYTE code);
    // The 17 header identifiers the decoder knows by name and layout.
    static bool IsKnownHeaderId(BYTE id);
    // A user-defined header identifier, of any encoding.
    static bool IsUserDefinedHeaderId(BYTE id) { return (id & 0x3F) >= 0x30; }

private:
    friend class CSingleProtocolSpec<CAdvAnlzOBEXSpec>;
    struct SDecoding;
    class CCheck;

    // Made by GetInstance only.
    CAdvAnlzOBEXSpec();

    void InitFormats();
    void InitOptions();

    void ReadElements(SDecoding& d);
    // Version, flags and maximum packet length of a Connect request or
    // response.
    void ReadConnectFields(SDecoding& d);
    // The headers to the end of the data.
    void ReadHeaders(SDecoding& d);
    // Appends a field of the next bits (fewer when the data ends first).
    // False when nothing more is to be read: the packet's last field then
    // holds the rest of the data as "UnExpeced Data".
    bool Append(SDecoding& d, WORD fieldId, DWORD bits, FieldByteOrder order = FieldBytesAsCaptured,
                ULONGLONG* number = nullptr);
};

class COBEXPacket : public CReqRespProtocolPacket
{
    DECLARE_DYNAMIC(COBEXPacket)

public:
    // An empty packet of the spec.
    COBEXPacket();
    // A packet decoded from the bits / from all bits of the bytes.
    explicit COBEXPacket(const CAdvAnlzData& data);
    explicit COBEXPacket(const CByteArray& bytes);
    // Copy everything: fields, errors and format.
    COBEXPacket(const COBEXPacket& other);
    COBEXPacket& operator=(const COBEXPacket& other);
    ~COBEXPacket() override;
};
