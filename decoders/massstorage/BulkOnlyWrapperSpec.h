// The bulk-only transport wrapper decoder: the bytes of one bulk transfer
// of a USB mass-storage device become a packet holding the fields of a
// command block wrapper (CBW, 31 bytes) or a command status wrapper (CSW,
// 13 bytes), all on the request side.
//
//   CMassStorageBulkOnlyWrapperSpec    the process-wide spec: field ids
//                                      24500 to 24513, their texts and
//                                      named values, and the decoding
//   CMassStorageBulkOnlyWrapperPacket  one decoded wrapper; constructing it
//                                      from bytes decodes them
//
// The signature comes first; when bytes follow it, 55 53 42 43 reads a CBW
// ("Command Block Wrapper": tag, transfer length, the flags' bits, LUN, CB
// length and the 16 command-block bytes in the order of the wire) and
// 55 53 42 53 a CSW ("Command Status Wrapper": tag, residue, status). Any
// other signature leaves it alone, without a name. Numbers are
// little-endian as on the wire; the bit fields of a byte are read from bit
// 0 upwards. Decoding stops after any field that uses the data up, that
// field holding what was left; bytes after the wrapper are not read. The
// program reads the CBW's fields 24502, 24505, 24508 and 24510 by id on the
// request side. The decoder raises no protocol errors. Decoding is safe on
// several threads at once.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "decoders/DecoderTables.h"

// The spec's field ids.
enum BulkOnlyWrapperField : WORD
{
    BotSignature = 24500,
    BotTag = 24501,
    BotDataTransferLength = 24502,
    BotFlagsReserved = 24503,
    BotFlagsObsolete = 24504,
    BotFlagsDirection = 24505,
    BotLun = 24506,
    BotLunReserved = 24507,
    BotCommandBlockLength = 24508,
    BotCommandBlockLengthReserved = 24509,
    BotCommandBlock = 24510,
    BotStatusTag = 24511,
    BotDataResidue = 24512,
    BotStatus = 24513,
    BotFirstField = BotSignature,
    BotLastField = BotStatus
};

// The two signatures, as little-endian numbers.
constexpr DWORD BotCbwSignature = 0x43425355;
constexpr DWORD BotCswSignature = 0x53425355;

class CMassStorageBulkOnlyWrapperSpec : public CFieldBlockSpec<CMassStorageBulkOnlyWrapperSpec>
{
public:
    ~CMassStorageBulkOnlyWrapperSpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes the wrapper into the packet (see the top of this file); the
    // int is not used. Always 1: the decoder finds no protocol errors.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;

private:
    friend class CSingleProtocolSpec<CMassStorageBulkOnlyWrapperSpec>;

    // Made by GetInstance only.
    CMassStorageBulkOnlyWrapperSpec();

    // Appends the option lists of the spec's fields.
    void InitOptions();
    // Reads the wrapper into the (empty) packet, names it and counts its
    // fields. Returns the bits read.
    DWORD ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet);
};

class CMassStorageBulkOnlyWrapperPacket : public CReqRespProtocolPacket
{
public:
    // An empty packet of the spec.
    CMassStorageBulkOnlyWrapperPacket();
    // A packet decoded from the bits / from all bits of the bytes.
    explicit CMassStorageBulkOnlyWrapperPacket(const CAdvAnlzData& data);
    explicit CMassStorageBulkOnlyWrapperPacket(const CByteArray& bytes);
    // Copies the source whole, as assignment does.
    CMassStorageBulkOnlyWrapperPacket(const CMassStorageBulkOnlyWrapperPacket& other) = default;
    CMassStorageBulkOnlyWrapperPacket& operator=(const CMassStorageBulkOnlyWrapperPacket& other) = default;
    ~CMassStorageBulkOnlyWrapperPacket() override;
};
