// A small trace built by hand, every value known: a bulk IN transfer at
// full speed (IN, DATA0 with two bytes and an EOP, ACK), a lone SOF and a
// lone keep-alive, all in one page's transfer list.
#pragma once

#include "app/capture/TransferList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace testsupport {

inline CUSBPacket* AddWirePacket(CUSBTransaction& transaction, std::initializer_list<BYTE> bytes, int speed, double time,
                          const char* name, bool eop)
{
    transaction.AddPacket(CUSBPacket::PidAck, TRUE);
    CUSBPacket* p = transaction.GetPacketAt(transaction.GetPacketCount() - 1);
    const std::vector<BYTE> wire(bytes);
    p->SetWireBytes(wire.data(), static_cast<int>(wire.size()), speed);
    p->SetTime(time);
    p->SetName(name);
    p->SetEOP(eop ? TRUE : FALSE);
    return p;
}

// Three transfers: a bulk IN at full speed (IN, DATA0 with two bytes and an
// EOP, ACK), a lone SOF and a lone keep-alive.
inline std::unique_ptr<CTransferList> SmallTrace()
{
    auto list = std::make_unique<CTransferList>();

    CUSBTransfer* bulk = list->AddNew();
    bulk->SetType(CUSBTransfer::TypeBulkIn, FALSE);
    bulk->SetDefaultName("1");
    bulk->SetBytesTransferred(2);
    CUSBSplit* split = bulk->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
    split->AddTransaction(CUSBTransaction::TypeAsyncIn, FALSE);
    CUSBTransaction* in = split->GetTransactionAt(0);
    in->SetCaption("1");
    AddWirePacket(*in, {0x69, 0x83, 0xA0}, CUSBPacket::SpeedFull, 0.001, "1", false);
    CUSBPacket* data = AddWirePacket(*in, {0xC3, 0x12, 0x34, 0xAB, 0xCD}, CUSBPacket::SpeedFull, 0.001001, "2", true);
    data->SetEOPLength(83333);
    AddWirePacket(*in, {0xD2}, CUSBPacket::SpeedFull, 0.001003, "3", false);

    CUSBTransfer* sof = list->AddNew();
    sof->SetType(CUSBTransfer::TypeNone, FALSE);
    CUSBSplit* sofSplit = sof->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
    sofSplit->AddTransaction(CUSBTransaction::TypeSingle, FALSE);
    AddWirePacket(*sofSplit->GetTransactionAt(0), {0xA5, 0x23, 0xF9}, CUSBPacket::SpeedFull, 0.002, "4", false);

    CUSBTransfer* idle = list->AddNew();
    idle->SetType(CUSBTransfer::TypeNone, FALSE);
    CUSBSplit* idleSplit = idle->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
    idleSplit->AddTransaction(CUSBTransaction::TypeSingle, FALSE);
    CUSBTransaction* lone = idleSplit->GetTransactionAt(0);
    lone->AddPacket(12, FALSE);
    CUSBPacket* keepAlive = lone->GetPacketAt(0);
    keepAlive->SetTime(0.003);
    keepAlive->SetDuration(0.000000250);
    keepAlive->SetName("5");
    return list;
}

} // namespace testsupport
