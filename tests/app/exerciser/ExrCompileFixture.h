// Small exerciser programs written packet by packet for the compiler tests.
#pragma once

#include "app/capture/TransferList.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"
#include "platform/MessageBox.h"
#include "tests/support/ExrMemoryReader.h"

#include <cstdio>
#include <string>
#include <vector>

namespace exrtest {

class CompiledProgram
{
public:
    explicit CompiledProgram(BYTE speed = 1) : program(speed) { builder.SetProgram(&program); }

    // A new transfer with one split holding one transaction.
    CUSBTransaction* NewTransaction(int transactionType = 0, int splitType = 9)
    {
        CUSBTransfer* transfer = list.AddNew();
        CUSBSplit* split = transfer->AppendNewSplit(splitType, FALSE);
        split->AddTransaction(transactionType, FALSE);
        CUSBTransaction* transaction = split->GetTransactionAt(split->GetTransactionCount() - 1);
        transaction->SetOptionFlag(FALSE);
        return transaction;
    }
    // A packet of the program's speed, sent by the host or the device.
    CUSBPacket* Packet(CUSBTransaction* transaction, int pid, bool host, int address = 0, int endpoint = 0)
    {
        transaction->AddPacket(pid, TRUE);
        CUSBPacket* p = transaction->GetPacketAt(transaction->GetPacketCount() - 1);
        p->SetSpeed(program.GetSpeed());
        p->SetHostPacket(host);
        if (p->HasField(CUSBPacket::FieldAddress)) {
            p->SetFieldValue(CUSBPacket::FieldAddress, static_cast<DWORD>(address));
            p->SetFieldValue(CUSBPacket::FieldEndpoint, static_cast<DWORD>(endpoint));
        }
        if (p->HasField(CUSBPacket::FieldCRC5))
            builder.SetTokenCRC5(p);
        return p;
    }
    CUSBPacket* Data(CUSBTransaction* transaction, int pid, bool host, const char* hex)
    {
        CUSBPacket* p = Packet(transaction, pid, host);
        p->SetDataText(hex, 2);
        builder.FillDataPacket(p);
        return p;
    }
    CUSBPacket* Event(CUSBTransaction* transaction, int code, double duration)
    {
        transaction->AddPacket(code, FALSE);
        CUSBPacket* e = transaction->GetPacketAt(transaction->GetPacketCount() - 1);
        e->SetDuration(duration);
        return e;
    }

    // The lanes as far as the image's used bytes reach.
    std::vector<uint16_t> Lower() const { return exrmem::Lane(image.GetBuffer(), 0, image.GetUsedBytes() / 4, false); }
    std::vector<uint16_t> Upper() const { return exrmem::Lane(image.GetBuffer(), 0, image.GetUsedBytes() / 4, true); }

    CTransferList list;
    CExrProgram program;
    CExerciserProgramRam image;
    CExrProgramBuilder builder;
    platform::ScriptedMessageBoxes boxes;
};

// Bytes of a hexadecimal text.
inline std::vector<uint8_t> Bytes(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The words of a lane from line 1 up to (not including) its end word.
inline std::vector<uint16_t> Body(const std::vector<uint16_t>& lane)
{
    std::vector<uint16_t> body;
    for (size_t i = 1; i < lane.size() && (lane[i] & 0x3FFF) != 0x3E01; ++i)
        body.push_back(lane[i]);
    return body;
}

} // namespace exrtest
