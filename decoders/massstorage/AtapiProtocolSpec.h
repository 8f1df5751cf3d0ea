// The ATAPI (MMC-2) command decoder: one command of an optical drive on the
// USB mass-storage transport, its command block followed by the bytes of
// its data phase, becomes a packet whose request side holds the command's
// fields (with any parameter list sent) and whose response side the data
// the device returned.
//
//   CATAPISpec    the process-wide spec, built on the SCSI spec: field ids
//                 26500 to 26782, their texts, the 24 option lists appended
//                 after the SCSI ones, the command-block lengths and the
//                 dispatch on the operation code
//   CATAPIPacket  one decoded command; constructing it from bytes decodes
//                 them
//
// The dispatch: ten codes MMC-2 shares with SPC-2 (00h, 03h, 12h, 1Bh, 1Eh,
// 2Fh, 3Bh, 3Ch, 55h, 5Ah) are decoded by the SCSI decoder on this spec,
// with the SCSI ids and names (it knows neither 1Bh nor 2Fh and shows them
// as its "Unknown" command). The 46 MMC-2 commands of the dispatch table
// start with "Opration Code" (26500); a command whose reader the decoder
// has not got shows the rest of its bytes as one "Data" field (26780) of
// the request. Any other code is "Unknown": "Opration Code", "Length"
// (26782, the next byte) and "Data" (26781, the rest). A decoding writes
// the names its command has and keeps the others (a response name of an
// earlier decoding stays while the flag and count say there is no
// response). The decoder raises no protocol errors; decoding is safe on
// several threads at once.
#pragma once

#include "decoders/massstorage/AtapiDiscReaders.h"
#include "decoders/massstorage/ScsiProtocolSpec.h"

#include <mutex>

// The field ids the dispatch itself reads.
enum AtapiField : WORD
{
    AtapiOperationCode = 26500,
    AtapiReserved = 26502,
    AtapiControlByte = 26505,
    AtapiCommandData = 26780,
    AtapiUnknownData = 26781,
    AtapiUnknownLength = 26782,
    AtapiFirstField = AtapiOperationCode,
    AtapiLastField = AtapiUnknownLength
};

class CATAPISpec : public CSCSIProtocolSpec
{
public:
    // The spec, created on first use; it lives until the process ends
    // unless KillInstance deletes it (packets that still point to it must
    // not be used then).
    static CATAPISpec* GetInstance();
    static void KillInstance();

    ~CATAPISpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes one command with its data into the packet (see the top of
    // this file); the int is not used. Always 1.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;

    // The ATAPI rows for 26500 to 26782, the base's for 2005 and 2006, null
    // for every other id (the SCSI ids included).
    const SSpecFieldAttr* GetDefaultFieldAttr(WORD fieldId) const override;
    // The ids 26500 to 26782 and their names.
    int GetNumberOfLayerFields() const override;
    WORD GetLayerFieldId(int index) const override;
    CString GetLayerFieldName(WORD fieldId) const override;

    // The command-block length in bytes of the operation code: 6, 10 or 12;
    // 0 where the decoder gives none and the transport's length holds.
    static BYTE GetCommandLength(BYTE operationCode);

    // How a dispatch row sets the packet's counts: the rest of the command
    // is one "Data" field; the dispatch counts the fields of the command
    // reader (and of a response reader when it runs); the command's own
    // reader counts and names them.
    enum class Counts : BYTE
    {
        Rest,
        Dispatch,
        Reader
    };
    // When a row's response reader runs: never, always, or when the value
    // the command reader hands out is above 0.
    enum class Response : BYTE
    {
        None,
        Always,
        WhenReported
    };
    struct SCommandRow
    {
        BYTE code;
        const char* request;
        Counts counts;
        // Null when the command has no response part.
        const char* response = nullptr;
        Response when = Response::None;
        // The command's own reader, which sets the counts, the flag and the
        // response name; null: the row's counts say how it is read.
        atapidisc::EntryReader reader = nullptr;
    };
    // The 46 commands the decoder names itself, in code order; null for a
    // code that is not one of them.
    static const SCommandRow* FindCommand(BYTE operationCode);
    // True for the codes the SCSI decoder reads on this spec.
    static bool IsHandedToScsi(BYTE operationCode);

    // Reads one field at the cursor: width bits (0: the field's default
    // length), fewer or none when the data ends first; with
    // FieldBytesReversed a value of whole bytes longer than one byte is
    // stored with its bytes reversed (a value cut inside a byte stays as
    // captured). number, when given, receives the value. Returns the bits
    // read.
    DWORD ReadField(SFieldCursor& cursor, WORD fieldId, FieldByteOrder order = FieldBytesAsCaptured,
                    DWORD width = 0, ULONGLONG* number = nullptr);


private:
    // Made by GetInstance only.
    CATAPISpec();

    void InitOptions();
    // The dispatch on the operation code. Returns the bits read.
    DWORD ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet);

    static std::mutex s_lock;
    static CATAPISpec* s_instance;
};

class CATAPIPacket : public CReqRespProtocolPacket
{
public:
    // An empty packet of the spec.
    CATAPIPacket();
    // A packet decoded from the bits / from all bits of the bytes.
    explicit CATAPIPacket(const CAdvAnlzData& data);
    explicit CATAPIPacket(const CByteArray& bytes);
    // Copies the source whole, as assignment does.
    CATAPIPacket(const CATAPIPacket& other) = default;
    CATAPIPacket& operator=(const CATAPIPacket& other) = default;
    ~CATAPIPacket() override;

    // The command-block length of the operation code (CATAPISpec::GetCommandLength).
    BYTE GetCommandLength(BYTE operationCode) const;
};
