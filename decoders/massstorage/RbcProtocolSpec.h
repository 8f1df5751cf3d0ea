// The reduced block command (RBC) decoder: one command of a USB
// mass-storage device whose command set is RBC, its command descriptor
// block (CDB) followed by the data of its data stage, becomes a packet
// whose request side holds the CDB's fields and whose response side the
// fields of the data.
//
//   CRBCProtocolSpec    the process-wide spec, built on the SCSI spec:
//                       field ids 28000 to 28018, their texts, the named
//                       operation codes and power conditions, the command
//                       names as formats after the SCSI ones, and the
//                       decoding
//   CRBCProtocolPacket  one decoded command; constructing it from bytes
//                       decodes them
//
// The decoder reads seven commands itself: FORMAT UNIT (04h), READ (10)
// (28h), READ CAPACITY (25h), START STOP UNIT (1Bh), SYNCHRONIZE CACHE
// (35h), WRITE (10) (2Ah) and VERIFY (10) (2Fh). Their multi-byte numbers
// arrive most significant byte first and are stored with their bytes
// reversed, so that a field's value is the number; the bit fields of a
// byte are read from bit 0 upwards. The data of READ, WRITE and VERIFY is
// one "Command Data Block" and READ CAPACITY's the returned address and
// block length, all response fields. Bytes after the last field are shown
// as "UnExpected Data", on the side the decoding has reached, in pieces of
// at most 65535 bits. The eleven primary commands RBC shares with SCSI
// (00h, 03h, 12h, 15h, 16h, 17h, 1Ah, 1Eh, 3Bh, 5Eh, 5Fh) are decoded by
// the SCSI decoder on this spec, whose kept attribute copies they join;
// WRITE BUFFER's "Buffer Id" is shown as "Reserved". Any other code is
// "UnKnnown": its operation code, then its bytes as "UnExpected Data".
// Decoding stops after any field that uses the data up, that field holding
// what was left. The decoder raises no protocol errors. Decoding is safe
// on several threads at once.
#pragma once

#include "decoders/massstorage/ScsiProtocolSpec.h"

#include <mutex>

// The spec's field ids. The five reserved ids differ in their width.
enum RbcField : WORD
{
    RbcOperationCode = 28000,
    RbcReserved2 = 28001,
    RbcReserved3 = 28002,
    RbcReserved4 = 28003,
    RbcReserved7 = 28004,
    RbcReserved8 = 28005,
    RbcControl = 28006,
    RbcLogicalBlockAddress = 28007,
    RbcTransferLength = 28008,
    RbcVerificationLength = 28009,
    RbcReturnedLogicalBlockAddress = 28010,
    RbcBlockLength = 28011,
    RbcImmed = 28012,
    RbcPowerConditions = 28013,
    RbcLoej = 28014,
    RbcStart = 28015,
    RbcFua = 28016,
    RbcCommandDataBlock = 28017,
    RbcUnexpectedData = 28018,
    RbcFirstField = RbcOperationCode,
    RbcLastField = RbcUnexpectedData
};

class CRBCProtocolSpec : public CSCSIProtocolSpec
{
public:
    // The spec, created on first use; it lives until the process ends
    // unless KillInstance deletes it (packets that still point to it must
    // not be used then).
    static CRBCProtocolSpec* GetInstance();
    static void KillInstance();

    ~CRBCProtocolSpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes one command with its data into the packet (see the top of
    // this file); the int is not used. Always 1: the decoder finds no
    // protocol errors.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;

    // The RBC rows for 28000 to 28018, the base's for 2005 and 2006, null
    // for every other id (the SCSI ids included).
    const SSpecFieldAttr* GetDefaultFieldAttr(WORD fieldId) const override;
    // The ids 28000 to 28018 and their names.
    int GetNumberOfLayerFields() const override;
    WORD GetLayerFieldId(int index) const override;
    CString GetLayerFieldName(WORD fieldId) const override;

    // The CDB length in bytes of the operation code: 6 or 10 for the
    // eighteen commands of the set, 0 for every other code.
    static BYTE GetCommandLength(BYTE operationCode);

private:
    struct SDecoding;

    // Made by GetInstance only.
    CRBCProtocolSpec();

    void InitOptions();
    void InitFormats();

    // Reads one command into the packet. Returns the bits read.
    DWORD ReadCommand(const CAdvAnlzData& data, CReqRespProtocolPacket& packet);
    // One RBC field of its default length; number, when given, receives its
    // value. False when the decoding ends with it.
    bool Read(SDecoding& decoding, WORD fieldId, FieldByteOrder order = FieldBytesAsCaptured,
              ULONGLONG* number = nullptr);
    // All that is left, as "UnExpected Data" fields.
    void ReadRest(SDecoding& decoding);
    // A command of the SCSI primary set, decoded by the SCSI decoder.
    void HandOver(const CAdvAnlzData& data, CReqRespProtocolPacket& packet, BYTE operationCode);

    static std::mutex s_lock;
    static CRBCProtocolSpec* s_instance;
};

class CRBCProtocolPacket : public CReqRespProtocolPacket
{
public:
    // An empty packet of the spec.
    CRBCProtocolPacket();
    // A packet decoded from the bits / from all bits of the bytes.
    explicit CRBCProtocolPacket(const CAdvAnlzData& data);
    explicit CRBCProtocolPacket(const CByteArray& bytes);
    // Copies the source whole, as assignment does.
    CRBCProtocolPacket(const CRBCProtocolPacket& other) = default;
    CRBCProtocolPacket& operator=(const CRBCProtocolPacket& other) = default;
    ~CRBCProtocolPacket() override;

    // The CDB length of the operation code (CRBCProtocolSpec::GetCommandLength).
    BYTE GetCommandLength(BYTE operationCode) const;
};
