// What a transfer of an exerciser program asks of the program's builder
// (CExrProgramBuilder, app/exerciser) when the user edits it: to take the
// edited transfer into the program again, and to give a data packet its
// fields from the program. The transfer reaches the builder through its
// row (ITransferRows) or is handed it.
#pragma once

class CUSBPacket;
class CUSBTransfer;

class ITransferProgram
{
public:
    // Takes the edited transfer into the program again and re-times the
    // program: the transfer's items are renumbered, the program re-timed
    // (with the speed code's command where the editor re-times on its own)
    // and the data toggles recomputed.
    virtual void RetimeTransfer(CUSBTransfer* transfer) = 0;
    // Fills a data packet's CRC16 field from its payload or data block.
    virtual void FillDataPacket(CUSBPacket* packet) = 0;

protected:
    ~ITransferProgram() = default;
};
