// The interpreter of a mass-storage device on the bulk-only transport: its
// command block wrappers are captioned with the command of the assigned
// command set (SCSI, ATAPI or RBC), its status wrappers with their status,
// and a command's decoded packet carries the data stage gathered from the
// transfers that follow it.
#pragma once

#include "app/model/HLDInterpreter.h"
#include "platform/CString.h"

#include <memory>

class CReqRespProtocolPacket;

class CHLDMassStorageInterpreter : public CHLDInterpreter
{
public:
    // At most this many data stage bytes are gathered for a command, plus
    // the rest of the chunk that crosses the limit.
    static constexpr DWORD kDataStageLimit = 550;

    // Captions the wrapper the transfer of the position carries. Device and
    // endpoint are not checked again: the list chose the interpreter.
    void Interpret(CTracePosition position) override;
    // The wrapper's packet, and for a command block wrapper the command's
    // packet over the command block and its data stage.
    void InterpretToPackets(CTracePosition position, CTracePosition* second, CObArray* packets) override;

    // A new packet of the assigned command set decoded from the bytes;
    // nullptr for a command set without a decoder.
    CReqRespProtocolPacket* NewCommandPacket(const CByteArray& bytes) const;
    // The wrapper packet of the item at the position (at its own level);
    // for a command block wrapper (isCommand) also the command's bytes: the
    // command block followed by the data stage gathered after it. nullptr
    // for an item of neither direction or of no known level.
    std::unique_ptr<CReqRespProtocolPacket> DecodeItem(const CTracePosition& position, CByteArray& command,
                                                       BOOL& isCommand) const;

private:
    // The data stage of a command: the acknowledged chunks on the endpoint
    // in the direction after the position, until the limit, a STALL, the
    // next wrapper or other traffic of the device.
    void gatherDataStage(const CTracePosition& position, int direction, int endpoint, int otherEndpoint,
                         DWORD limit, CByteArray& gathered) const;
};
